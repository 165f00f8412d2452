#include "qx_private/qx_system/qxsys_mftest.h"

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_init_tracking.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

void Qx_Mftest_RunRxThread(void* arg) {
    Qxsys_InitTracking_SetStage(kqx_init_stage_mftest);
    Qxsys_InitTracking_WaitAllTimeout(60000);
    for (;;) {
        Qx_Vos_Sleep(1000);
    }
}

void Qx_Mftest_RunTxThread(void* arg) {
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("MftstTx", 2, 48);
    QX_CHECK_AT(queue > 0, "qxsys_mftest.cpp", __LINE__);
    for (;;) {
        uint8_t payload[48];
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint32_t time = 0;
        Qx_Vos_MsgQueueReceive(queue, -1, &type, &subtype, &time, payload, sizeof(payload), nullptr);
    }
}
