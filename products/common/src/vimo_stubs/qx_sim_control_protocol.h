#pragma once
// What the simulator control server says: the answers to the client's requests
// (run on "SimControlServer") and the notifications and requests it sends on
// its own (run on "SimControlServerNotification").
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qx_jsonrpc.h"

// Creates "SimCtlRespHdl" on the first call; later calls forget every request
// still waiting for the client's result.
void Qx_SimControlProtocol_Init();

// The endpoint's handlers: 0 when an answer was sent, else the code the endpoint answers with.
int32_t Qx_SimControlProtocol_HandleRequest(tQxJsonRpcCtx* ep, const char* id, const char* method,
                                            const char* params, uint32_t params_length, void* user);
int32_t Qx_SimControlProtocol_HandleNotification(tQxJsonRpcCtx* ep, const char* method, const char* params,
                                                 uint32_t params_length, void* user);
int32_t Qx_SimControlProtocol_HandleResult(tQxJsonRpcCtx* ep, int32_t id, const char* result,
                                           uint32_t result_length, void* user);

// One message of the notification queue, turned into what the client is told.
void Qx_SimControlProtocol_Dispatch(tQxJsonRpcCtx* ep, uint16_t type, uint16_t subtype, const uint8_t* payload,
                                    uint32_t length);

// The current bridge and display state as "devbridge.status" and "display.status".
void Qx_SimControlProtocol_NotifyDevBridgeStatus(tQxJsonRpcCtx* ep);
void Qx_SimControlProtocol_NotifyDisplayStatus(tQxJsonRpcCtx* ep);
