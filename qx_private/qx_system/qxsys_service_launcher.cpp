#include "qx_private/qx_system/qxsys_service_launcher.h"

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_init_tracking.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

void Qx_JsServices_Thread(void* arg) {
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("service", 20, 8);
    QX_CHECK_AT(queue > 0, "qxsys_service_launcher.cpp", __LINE__);
    Qxsys_InitTracking_SetStage(kqx_init_stage_js_services);
    Qxsys_InitTracking_WaitAll();
    for (;;) {
        uint8_t payload[8];
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint32_t time = 0;
        Qx_Vos_MsgQueueReceive(queue, -1, &type, &subtype, &time, payload, sizeof(payload), nullptr);
    }
}
