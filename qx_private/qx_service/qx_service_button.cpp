#include "qx_private/qx_service/qx_service_button.h"

eQxStatus Qx_ServiceButton_Init(uint32_t process_id, tQxVosMsgQueueHandle service_queue) { return kqx_ok; }
eQxStatus Qx_ServiceButton_HandleMsg(uint16_t type, uint16_t subtype, uint32_t time, const void* payload) {
    return kqx_ok;
}
