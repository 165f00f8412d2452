#pragma once
// The notification-record router and the subsystem's start-up sequence.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Creates the mutex "SwitchboardRouter" and clears the endpoint table.
void Qx_Switchboard_Router_Init();
// Starts the record store, data access, scheduler, endpoints, snooze and time to live.
eQxStatus Qx_Switchboard_Init();
// An endpoint event for a record (type 94).
eQxStatus Qx_Switchboard_ServiceEndpointMsg(uint16_t type, uint16_t subtype, uint32_t time, const void* payload);
