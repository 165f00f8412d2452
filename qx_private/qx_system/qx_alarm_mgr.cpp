#include "qx_private/qx_system/qx_alarm_mgr.h"

eQxStatus Qx_AlarmMgr_Init(uint32_t app_id, tQxVosMsgQueueHandle service_queue) { return kqx_ok; }
eQxStatus Qx_AlarmMgr_driver_service(uint16_t type, uint16_t subtype, uint32_t time, uint64_t payload) {
    return kqx_ok;
}
