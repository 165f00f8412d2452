#include "tests/support/fake_launcher.h"

#include <atomic>

#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

namespace {
std::atomic<tQxVosMsgQueueHandle> s_queue{0};
std::atomic<uint32_t> s_stops{0};
}  // namespace

void FakeLauncher_SetQueue(tQxVosMsgQueueHandle queue) { s_queue = queue; }

uint32_t FakeLauncher_StopRequests() { return s_stops.load(); }

eQxStatus Qx_Gui_Launcher_Init(tQxVosMsgQueueHandle owner_queue) {
    s_queue = owner_queue;
    return kqx_ok;
}

eQxStatus Qx_Gui_Launcher_RequestStop() {
    ++s_stops;
    const tQxVosMsgQueueHandle queue = s_queue.load();
    if (queue == 0) {
        return kqx_ok;
    }
    return Qx_Vos_MsgQueueSend(queue, kqx_msg_launcher, kqx_launcher_msg_stop, Qx_Vos_GetTicksMs(), nullptr, 0);
}

// No application runs under the fake: the same answers as an idle launcher, kept
// here so the real launcher's object is never pulled in beside this one.
uint8_t Qx_Gui_Launcher_GetForegroundAppId() { return 127; }

eQxStatus Qx_Gui_Launcher_GetRunningAppId(uint8_t reserved, uint8_t* app_id) {
    if (app_id == nullptr) {
        return kqx_error;
    }
    return reserved != 0 ? kqx_invalid_param : QxStatus(8);
}

eQxStatus Qx_Gui_Launcher_GetAppQueue(uint32_t app_id, tQxVosMsgQueueHandle* queue) {
    (void)app_id;
    if (queue != nullptr) {
        *queue = 0;
    }
    return kqx_object_unavailable;
}
