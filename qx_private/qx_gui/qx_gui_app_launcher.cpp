#include "qx_private/qx_gui/qx_gui_app_launcher.h"

#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

namespace {
tQxVosMsgQueueHandle s_owner_queue = 0;
}

eQxStatus Qx_Gui_Launcher_Init(tQxVosMsgQueueHandle owner_queue) {
    s_owner_queue = owner_queue;
    return kqx_ok;
}

eQxStatus Qx_Gui_Launcher_RequestStop() {
    return Qx_Vos_MsgQueueSend(s_owner_queue, kqx_msg_launcher, kqx_launcher_msg_stop, Qx_Vos_GetTicksMs(), nullptr,
                               0);
}

// Nothing is launched yet: the slot stays idle.
uint8_t Qx_Gui_Launcher_GetForegroundAppId() { return 127; }

eQxStatus Qx_Gui_Launcher_GetRunningAppId(uint8_t reserved, uint8_t* app_id) {
    if (app_id == nullptr) {
        return kqx_error;
    }
    if (reserved != 0) {
        return kqx_invalid_param;
    }
    return QxStatus(8);
}

eQxStatus Qx_Gui_Launcher_GetAppQueue(uint32_t app_id, tQxVosMsgQueueHandle* queue) {
    (void)app_id;
    if (queue != nullptr) {
        *queue = 0;
    }
    return kqx_object_unavailable;
}

// Nothing can run an application yet: every valid launch finds the launcher stopped.
eQxStatus Qx_Gui_Launcher_Launch(uint32_t app_id, uint32_t mode, uint32_t source, uint32_t animation,
                                 char** argv) {
    (void)source;
    (void)animation;
    (void)argv;
    if (app_id < 1 || app_id > 126 || mode > 1) {
        return kqx_invalid_param;
    }
    return kqx_not_available;
}

eQxStatus Qx_Gui_Launcher_RequestTerminateApp(uint32_t app_id, uint32_t reason) {
    uint32_t payload[2] = {app_id, reason};
    return Qx_Vos_MsgQueueSend(s_owner_queue, kqx_msg_launcher, kqx_launcher_msg_terminate, Qx_Vos_GetTicksMs(),
                               payload, sizeof(payload));
}
