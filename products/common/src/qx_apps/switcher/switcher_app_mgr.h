#pragma once
// The switcher as a listener of the application manager: it answers the
// announcements the manager waits for, after ending an application that is about
// to be replaced or removed.
#include <cstdint>

#include "products/common/src/qx_apps/switcher/switcher_main.h"

// 0 (left to the JavaScript service manager) or kqx_msg_handled (8).
eQxStatus Switcher_AppMgr_HandleMesssage(tQxGuiAppContext* context, uint16_t event, const void* payload);
// Every application that ends (launcher states 7 and 8).
void Switcher_AppMgr_AppTerminated(tQxGuiAppContext* context, uint32_t app_id);
bool Switcher_AppMgr_IsAwaitingTermination(tQxGuiAppContext* context, uint32_t app_id);
