#include "qx_private/qx_service/qx_service_display.h"

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_init_tracking.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

eQxStatus Qx_ServiceDisplay_Init() { return kqx_ok; }
bool Qxpub_Display_IsOn() { return true; }
void Qx_ServiceDisplay_thread(void* arg) {
    static tQxVosMutex s_mutex;
    Qx_Vos_MutexCreate(&s_mutex, "DISPSVC");
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("dispsvQ", 8, 4);
    QX_CHECK_AT(queue > 0, "qx_service_display.cpp", __LINE__);
    Qxsys_InitTracking_SetStage(kqx_init_stage_display);
    Qxsys_InitTracking_WaitAll();
    for (;;) {
        uint8_t payload[4];
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint32_t time = 0;
        Qx_Vos_MsgQueueReceive(queue, -1, &type, &subtype, &time, payload, sizeof(payload), nullptr);
    }
}
