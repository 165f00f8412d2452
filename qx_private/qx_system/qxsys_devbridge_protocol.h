#pragma once
// What the developer bridge says to the host: the answers to its requests
// ("ping", "initialize"), the serialization switch it asks for, and the device's
// own messages (console output, traces, lifecycle notices, keep-alive). Bridge
// thread only.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qx_jsonrpc.h"
#include "qx_private/qx_system/qxsys_devbridge.h"

constexpr uint32_t QX_DEVBRIDGE_INIT_RESULT_SIZE = 800;
constexpr uint32_t QX_DEVBRIDGE_ENCODING_SIZE = 800;
constexpr uint32_t QX_DEVBRIDGE_SERIALIZATION_SIZE = 16;
constexpr uint32_t QX_DEVBRIDGE_NOTIFY_SIZE = 512;
constexpr uint32_t QX_DEVBRIDGE_LIFECYCLE_SIZE = 128;
constexpr uint32_t QX_DEVBRIDGE_SOURCE_SIZE = 64;
constexpr uint32_t QX_DEVBRIDGE_DEVICE_TEXT_MAX = 75;
constexpr uint32_t QX_DEVBRIDGE_VERSION_TEXT_MAX = 63;

// The records the thread dequeues: sender's process id, then the copy.
struct tQxDevBridgeQueuedConsole {
    uint32_t process_id;
    uint32_t reserved;
    tQxDevBridgeConsoleMsg msg;
};
struct tQxDevBridgeQueuedTrace {
    uint32_t process_id;
    uint32_t reserved;
    tQxDevBridgeTraceMsg msg;
};
static_assert(sizeof(tQxDevBridgeQueuedConsole) <= QX_DEVBRIDGE_MSG_SIZE, "fits a DBridge message");
static_assert(sizeof(tQxDevBridgeQueuedTrace) <= QX_DEVBRIDGE_MSG_SIZE, "fits a DBridge message");

int32_t Qx_DeveloperBridge_HandleRequest(tQxJsonRpcCtx* ep, const char* id, const char* method, const char* params,
                                         uint32_t params_length, void* context);
int32_t Qx_DeveloperBridge_HandleNotification(tQxJsonRpcCtx* ep, const char* method, const char* params,
                                              uint32_t params_length, void* context);
// The firmware version text "255.2.9999-sim-<revision>" and the device text
// "Kestar 44.<version text>" that "initialize" reports.
void Qx_DeveloperBridge_VersionText(char* buffer, uint32_t size);
void Qx_DeveloperBridge_DeviceText(char* buffer, uint32_t size);

eQxStatus Qx_DeveloperBridgeProtocol_SendConsoleMessage(tQxJsonRpcCtx* ep, const tQxDevBridgeQueuedConsole* msg);
eQxStatus Qx_DeveloperBridgeProtocol_SendTraceMessage(tQxJsonRpcCtx* ep, const tQxDevBridgeQueuedTrace* msg);
eQxStatus Qx_DeveloperBridgeProtocol_SendLifecycle(tQxJsonRpcCtx* ep, uint32_t app_id, uint32_t kind);
eQxStatus Qx_DeveloperBridgeProtocol_SendPing(tQxJsonRpcCtx* ep);
// Opens the params object at *cursor and writes "timestamp" and "emittedBy";
// 3 when the message must not be sent.
eQxStatus Qx_DeveloperBridgeProtocol_WriteEmittedBy(char* buffer, uint32_t size, bool from_host, uint32_t app_id);
eQxStatus Qx_DeveloperBridgeProtocol_SendNotification(tQxJsonRpcCtx* ep, const char* method, const char* params);
