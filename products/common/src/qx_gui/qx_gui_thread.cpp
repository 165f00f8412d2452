#include "products/common/src/qx_gui/qx_gui_thread.h"

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_init_tracking.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

void Qx_Gui_ThreadMain(void* arg) {
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("GUIQ", 20, 32);
    QX_CHECK_AT(queue > 0, "qx_gui_thread.cpp", __LINE__);
    Qxsys_InitTracking_SetStage(kqx_init_stage_gui);
    Qxsys_InitTracking_WaitAll();
    for (;;) {
        uint8_t payload[32];
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint32_t time = 0;
        Qx_Vos_MsgQueueReceive(queue, -1, &type, &subtype, &time, payload, sizeof(payload), nullptr);
    }
}
