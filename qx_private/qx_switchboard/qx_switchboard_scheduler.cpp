#include "qx_private/qx_switchboard/qx_switchboard_scheduler.h"

eQxStatus Qx_Switchboard_Scheduler_HandleTimer(uint16_t type, uint16_t subtype, uint32_t time, const void* payload) { return kqx_ok; }
