#pragma once
// One JSON-RPC 2.0 endpoint over a connection its owner keeps: it tells
// requests, notifications, results and errors apart, calls the owner's handler
// for each, answers a handler's failure with an error, and builds outgoing
// messages into the owner's buffer. It remembers no outstanding request. Fields
// are read through the owner's reader slot (JSON or CBOR); writing is JSON text.
// An endpoint belongs to one thread.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_util/qx_field_reader.h"

struct tQxJsonRpcCtx;

constexpr int32_t QX_JSONRPC_PARSE_ERROR = -32700;
constexpr int32_t QX_JSONRPC_INVALID_REQUEST = -32600;
constexpr int32_t QX_JSONRPC_METHOD_NOT_FOUND = -32601;
constexpr int32_t QX_JSONRPC_INVALID_PARAMS = -32602;
constexpr int32_t QX_JSONRPC_INTERNAL_ERROR = -32603;

// id: the request's id in its JSON form (digits, or a quoted string).
typedef int32_t (*tQxJsonRpcRequestFn)(tQxJsonRpcCtx* ep, const char* id, const char* method, const char* params,
                                       uint32_t params_length, void* user);
typedef int32_t (*tQxJsonRpcNotificationFn)(tQxJsonRpcCtx* ep, const char* method, const char* params,
                                            uint32_t params_length, void* user);
typedef int32_t (*tQxJsonRpcResultFn)(tQxJsonRpcCtx* ep, int32_t id, const char* result, uint32_t result_length,
                                      void* user);
// id: JSON form, or null when the error carried none.
typedef int32_t (*tQxJsonRpcErrorFn)(tQxJsonRpcCtx* ep, const char* id, int32_t code, const char* message,
                                     const char* data, uint32_t data_length, void* user);
typedef void (*tQxJsonRpcSendFn)(tQxJsonRpcCtx* ep, const char* message, uint32_t length, void* user);

// The owner's six words; any handler may be null.
struct tQxJsonRpcTemplate {
    tQxJsonRpcRequestFn request;
    tQxJsonRpcNotificationFn notification;
    tQxJsonRpcResultFn result;
    tQxJsonRpcErrorFn error;
    tQxJsonRpcSendFn send;
    void* user;
};

struct tQxJsonRpcCtx {
    tQxJsonRpcRequestFn request;
    tQxJsonRpcNotificationFn notification;
    tQxJsonRpcResultFn result;
    tQxJsonRpcErrorFn error;
    tQxJsonRpcSendFn send;
    void* user;
    // Read through on every use, so the owner may switch readers while the endpoint lives.
    const tQxFieldReaderFn* reader;
    uint32_t next_id;
    char* value_buf;    // every field read, and every outgoing message while it is built
    char* params_buf;   // the params of an incoming request or notification
    uint32_t buf_size;  // of each buffer
};

// Null when out of memory or an argument is missing. The buffers stay the owner's.
tQxJsonRpcCtx* Qx_JsonRpc_Create(const tQxJsonRpcTemplate* tmpl, const tQxFieldReaderFn* reader, char* value_buf,
                                 char* params_buf, uint32_t buf_size);
void Qx_JsonRpc_Destroy(tQxJsonRpcCtx* ep);
// message[length] must be readable (the JSON reader wants the terminator there).
void Qx_JsonRpc_Receive(tQxJsonRpcCtx* ep, const char* message, uint32_t length);
// Each Send gives the length of the message handed to the send operation.
uint32_t Qx_JsonRpc_SendRequest(tQxJsonRpcCtx* ep, const char* method, const char* params, uint32_t* id_out);
uint32_t Qx_JsonRpc_SendNotification(tQxJsonRpcCtx* ep, const char* method, const char* params);
uint32_t Qx_JsonRpc_SendResult(tQxJsonRpcCtx* ep, const char* id, const char* result);
uint32_t Qx_JsonRpc_SendError(tQxJsonRpcCtx* ep, const char* id, int32_t code, const char* message, const char* data);
// The message the endpoint attaches to an error status.
const char* Qx_JsonRpc_ErrorMessage(int32_t status);
