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
int32_t Qx_SimControlProtocol_HandleRequest(tQxJsonRpcCtx* ep, const char* id, const char* method, const char* params,
                                            uint32_t params_length, void* user);
int32_t Qx_SimControlProtocol_HandleNotification(tQxJsonRpcCtx* ep, const char* method, const char* params,
                                                 uint32_t params_length, void* user);
int32_t Qx_SimControlProtocol_HandleResult(tQxJsonRpcCtx* ep, int32_t id, const char* result, uint32_t result_length,
                                           void* user);

// One message of the notification queue, turned into what the client is told.
void Qx_SimControlProtocol_Dispatch(tQxJsonRpcCtx* ep, uint16_t type, uint16_t subtype, const uint8_t* payload,
                                    uint32_t length);

// The current bridge and display state as "devbridge.status" and "display.status".
void Qx_SimControlProtocol_NotifyDevBridgeStatus(tQxJsonRpcCtx* ep);
void Qx_SimControlProtocol_NotifyDisplayStatus(tQxJsonRpcCtx* ep);

// A number member (index selects an array element, -1 none): false after
// answering -32602 when it is missing, too long or not a whole number.
bool Qx_SimControlProtocol_ParseNumberFields(tQxJsonRpcCtx* ep, const char* id, const char* text, const char* name,
                                             int32_t index, double* number);

// Application objects: full {"uuid","buildID","name","isBuiltin"} and reference
// {"uuid","buildID","name"}; status 3 when a property cannot be read or out is too short.
eQxStatus Qx_SimControlProtocol_WriteAppInfo(uint32_t app_index, char* out, uint32_t size);
eQxStatus Qx_SimControlProtocol_WriteAppRef(uint32_t app_index, char* out, uint32_t size);

// One sensor's reader of "sensor.update": takes one element of "readings";
// false after it has answered the request with an error.
typedef bool (*tQxSimCtlSensorReader)(tQxJsonRpcCtx* ep, const char* id, const char* reading);
// The reader of "hrm", "gps", "orientation", "gyroscope", "accelerometer",
// "barometer" or "bodypresence"; null for any other name.
tQxSimCtlSensorReader Qx_SimControlProtocol_FindSensorReader(const char* sensor);

// The readers' fixed-point rules: value x 100 rounded, scaled by 2^k; degrees as
// hemisphere flag, whole degrees and minutes x 16384.
int32_t Qx_SimControlProtocol_FixedPoint(double value, uint32_t k);
void Qx_SimControlProtocol_Degrees(double value, uint8_t* negative, uint8_t* degrees, uint32_t* minutes_q14);
