#pragma once
// The switcher as the GUI core sees it: the system application's descriptor,
// its queue while it runs, and whether an application is a clock face.
#include <cstdint>

#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_include/qx_status.h"

// The switcher's descriptor, with its hooks.
const tQxGuiAppDescriptor* Switcher_GetAppDescriptor();
// 0 and the switcher's queue while it runs, 3 otherwise.
eQxStatus Switcher_GetAppQueue(tQxVosMsgQueueHandle* queue);
#include "products/common/src/qx_apps/switcher/switcher_clock.h"
