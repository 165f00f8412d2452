#pragma once
// The websocket transport: every websocket connection's input and output.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Body of "SimWebSocket": waits, a second at a time, for the websocket context, then services it.
void Qx_WebSocket_Thread(void* arg);
