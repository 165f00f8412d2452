// Display notices for the control server's notification thread. Kept apart from
// the server so that a stand-in server (tests) still gets them.
#include "products/common/src/vimo_stubs/qx_sim_control_server_notify.h"

#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

eQxStatus Qx_SimControlServer_NotifyDisplay(uint32_t code) {
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueFind("SimControlNotif");
    if (queue <= 0) {
        return QxStatus(static_cast<int32_t>(code));
    }
    return Qx_Vos_MsgQueueSend(queue, kqx_msg_window, static_cast<uint16_t>(code), Qx_Vos_GetTimeMs(), nullptr, 0);
}
