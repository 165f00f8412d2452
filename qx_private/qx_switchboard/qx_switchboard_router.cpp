#include "qx_private/qx_switchboard/qx_switchboard_router.h"

void Qx_Switchboard_Router_Init() {}
eQxStatus Qx_Switchboard_Init() { return kqx_ok; }
eQxStatus Qx_Switchboard_ServiceEndpointMsg(uint16_t type, uint16_t subtype, uint32_t time, const void* payload) { return kqx_ok; }
