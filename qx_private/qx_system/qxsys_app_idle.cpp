#include "qx_private/qx_system/qxsys_app_idle.h"

eQxStatus Qxsys_AppIdle_Init(tQxVosMsgQueueHandle service_queue) { return kqx_ok; }
eQxStatus Qxsys_AppIdle_HandleAppIdleMsg(int16_t subtype, uint32_t value) { return kqx_ok; }
void Qxsys_AppIdle_SystemUp() {}
