#include "qx_private/qx_gui/qx_gui_app_common.h"

#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "qx_private/qx_gui/qx_gui_app_common";

int32_t Qx_Gui_App_GetSettingsHandle(const tQxGuiAppContext* context) {
    QX_CHECK_AT(context != nullptr, kQxSource, __LINE__);
    return context->settings_h;
}
