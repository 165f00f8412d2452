#pragma once
// The developer bridge's requests beyond installing: launching an application,
// a screenshot of the display, the list of an application's files with their
// digests, evaluating an expression in the running JavaScript application, and
// capturing its heap snapshot. Results travel back to the host as device-to-host
// streams ("io.write" requests ending with a finalize or abort of their kind);
// the evaluation result and the snapshot come late, through the bridge's queue.
// Bridge thread only, but for the Qxpub_ senders.
#include <cstdint>
#include <cstdio>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qx_handle.h"
#include "qx_private/qx_system/qx_jsonrpc.h"
#include "qx_private/qx_system/qxsys_devbridge.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr char QX_DEVBRIDGE_SCREENSHOT_PATH[] = "bridge_screenshot.dat";
constexpr uint32_t QX_DEVBRIDGE_TEXT_STREAM_SIZE = 8192;  // one text-stream message
constexpr uint32_t QX_DEVBRIDGE_TEXT_DATA_LIMIT = 8064;   // where its data must end
constexpr uint32_t QX_DEVBRIDGE_FILE_MSG_SIZE = 7936;     // one file-stream message
constexpr uint32_t QX_DEVBRIDGE_FILE_READ_SIZE = 5952;    // bytes read at a time
constexpr uint32_t QX_DEVBRIDGE_LIST_PIECE_SIZE = 842;    // one file of the contents list
constexpr uint32_t QX_DEVBRIDGE_STREAM_ID_SIZE = 16;
constexpr uint32_t QX_DEVBRIDGE_SNAPSHOT_PATH_SIZE = 1024;
constexpr uint8_t QX_DEVBRIDGE_SNAPSHOT_HANDLE_TYPE = 29;
constexpr uint16_t QX_DEVBRIDGE_LAUNCH_ANIMATION = 3;

// One heap-snapshot capture, from its request until its file is streamed.
struct tQxDevBridgeSnapshotRequest {
    char stream_id[QX_DEVBRIDGE_STREAM_ID_SIZE];
    uint32_t app_id;
};

// Runs one of the five methods when method names one; *handled says whether it did.
int32_t Qx_DeveloperBridgeProtocol_HandleDebugRequest(tQxJsonRpcCtx* ep, const char* id, const char* method,
                                                      const char* params, uint32_t params_length, void* context,
                                                      bool* handled);

// The target of an evaluation or snapshot: 0 with its queue and id, else 3 with
// *status the request's answer status (0 when the request was already answered).
eQxStatus Qx_DeveloperBridgeProtocol_FindAppQueue(tQxDevBridgeContext* context, tQxJsonRpcCtx* ep, const char* id,
                                                  const char* params, uint32_t params_length, const char* failure_text,
                                                  int32_t* status, tQxVosMsgQueueHandle* queue, uint32_t* app_id);
// Sends the rest of file (after a prefix, when given) as "io.write" requests in
// base64; expected_size -1 takes whatever is left. True when everything was sent.
bool Qx_DeveloperBridgeProtocol_StreamWrite(tQxJsonRpcCtx* ep, FILE* file, int64_t expected_size, const uint8_t* prefix,
                                            uint32_t prefix_length, const char* stream_id);
// Appends text to the text-stream message at position (0 starts a message),
// sending full messages; with last, sends what is there. The new position.
uint32_t Qx_DeveloperBridgeProtocol_StreamText(tQxDevBridgeContext* context, tQxJsonRpcCtx* ep, const char* stream_id,
                                               uint32_t position, const char* text, bool last);
// Bridge thread, kqx_msg_devbridge subtype 5: answers the evaluation whose token
// the result carries when it is still the pending one and ep is not null (the
// bridge is Initialized); frees the token either way. A token this bridge did
// not hand out is left alone.
void Qx_DeveloperBridgeProtocol_SendEvalResult(tQxJsonRpcCtx* ep, const tQxDevBridgeEvalResult* result);
// Bridge thread, kqx_msg_devbridge subtype 8: streams the application's snapshot
// file when it succeeded and ep is not null, then releases the request.
void Qx_DeveloperBridgeProtocol_SendHeapSnapshot(tQxDevBridgeContext* context, tQxJsonRpcCtx* ep, bool success,
                                                 tQxHandle request);
// A connection ends: no evaluation is pending any more (a late result is only freed).
void Qx_DeveloperBridgeProtocol_ForgetEval();
// Bridge thread, kqx_msg_devbridge subtype 6 of kind appClosed, in every state:
// the application's thread has ended, so the evaluation and the snapshot it was
// asked for never come back. The pending evaluation is answered as failed and a
// capture of this connection ends with its abort (when ep is not null); the
// tokens it held are freed.
void Qx_DeveloperBridgeProtocol_AppClosed(tQxDevBridgeContext* context, tQxJsonRpcCtx* ep, uint32_t app_id);

// Application side: the snapshot asked for with handle is in the application's
// cache folder (or failed). 15 when the bridge is not Initialized: the request
// is released at once.
eQxStatus Qxpub_DeveloperBridge_HeapSnapshotReady(bool success, tQxHandle request);

// Tests: whether an evaluation waits, and whether the snapshot table holds a request.
bool Qx_DeveloperBridgeProtocol_EvalPending();
uint32_t Qx_DeveloperBridgeProtocol_SnapshotRequests();
