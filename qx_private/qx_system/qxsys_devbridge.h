#pragma once
// The developer bridge: JSON-RPC over a websocket to a relay.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Creates the heap-snapshot handle table "JsHpSnp".
eQxStatus Qx_DeveloperBridgeProtocol_Init();
// Body of "DeveloperBridge": queue "DBridge", stage 3, then serves its queue.
void Qx_DeveloperBridge_Thread(void* arg);
