#pragma once
// Application install streams of the developer bridge: "app.install.stream.begin"
// opens a stream backed by a staging file, "io.write" appends the bundle's bytes,
// "app.install.stream.finalize" opens the upload as a bundle and runs the install
// job under the package-manager lock, "app.install.stream.abort" throws it away.
// Everything runs on the bridge thread; the request handlers have the shape of the
// bridge's request dispatch and take its tQxDevBridgeContext as the user context.
#include <cstdint>
#include <cstdio>

#include "qx_private/qx_app_bundle/qx_app_bundle.h"
#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qx_jsonrpc.h"
#include "qx_private/qx_system/qxsys_devbridge.h"

constexpr char QX_DEVBRIDGE_STAGING_PREFIX[] = "/system/staging/app_install.tmp";
constexpr uint32_t QX_DEVBRIDGE_STAGING_PATH_SIZE = 127;
constexpr uint32_t QX_DEVBRIDGE_COMPONENT_SIZE = 16;
constexpr uint32_t QX_DEVBRIDGE_STREAM_FIELD_SIZE = 8;
constexpr uint32_t QX_DEVBRIDGE_ENCODING_FIELD_SIZE = 8;
constexpr uint32_t QX_DEVBRIDGE_STREAM_RESULT_SIZE = 32;
constexpr uint32_t QX_DEVBRIDGE_INSTALL_RESULT_SIZE = 256;
// A host must not fill the disk: streams open at once (being installed included),
// and bytes one staging file may take (the largest bundle the reader accepts).
constexpr uint32_t QX_DEVBRIDGE_MAX_STREAMS = 4;
constexpr uint32_t QX_DEVBRIDGE_STAGING_LIMIT = QX_APP_BUNDLE_MAX_LENGTH;

struct tQxDevBridgeInstallStream;
typedef void (*tQxDevBridgeStreamWriteFn)(const void* data, uint32_t length, FILE* file);
typedef void (*tQxDevBridgeStreamFn)(tQxDevBridgeInstallStream* stream);

// One upload; the list is newest first.
struct tQxDevBridgeInstallStream {
    tQxDevBridgeInstallStream* next;
    uint32_t stream_id;
    FILE* file;               // null once closed
    uint8_t being_installed;  // set by finalize: the install job owns the stream, a disconnect keeps it
    tQxDevBridgeStreamWriteFn write;
    tQxDevBridgeStreamFn free;  // removes the staging file, unlinks and frees the stream
    tQxDevBridgeStreamFn close;
    uint32_t bytes_written;
};

struct tQxDevBridgeInstallJob {
    uint32_t generation;  // the connection the finalize came on
    char* request_id;
    tQxDevBridgeInstallStream* stream;
    tQxAppBundle* bundle;  // its path is a heap copy the job owns
    uint8_t installed;
    const char* error_text;  // a constant text, or null
};

// The request methods (status 0 when answered or to be answered later, else the
// JSON-RPC code the endpoint answers with).
int32_t Qx_DeveloperBridgeProtocol_InstallStreamBegin(tQxJsonRpcCtx* ep, const char* id, const char* method,
                                                      const char* params, uint32_t params_length, void* context);
int32_t Qx_DeveloperBridgeProtocol_IoWrite(tQxJsonRpcCtx* ep, const char* id, const char* method, const char* params,
                                           uint32_t params_length, void* context);
int32_t Qx_DeveloperBridgeProtocol_InstallStreamFinalize(tQxJsonRpcCtx* ep, const char* id, const char* method,
                                                         const char* params, uint32_t params_length, void* context);
int32_t Qx_DeveloperBridgeProtocol_InstallStreamAbort(tQxJsonRpcCtx* ep, const char* id, const char* method,
                                                      const char* params, uint32_t params_length, void* context);
// Runs one of the four methods above when method names one; *handled says whether it did.
int32_t Qx_DeveloperBridgeProtocol_HandleInstallRequest(tQxJsonRpcCtx* ep, const char* id, const char* method,
                                                        const char* params, uint32_t params_length, void* context,
                                                        bool* handled);

// The install job (service-thread job shape: the job comes as user); ends by
// queuing the result to the bridge thread.
void Qx_DeveloperBridgeProtocol_RunInstallJob(void* job, void* job_again, uint32_t value, void* data);
// Bridge thread, kqx_msg_devbridge subtype 7: answers the finalize when the job
// belongs to the current connection and releases the job. A null endpoint means
// the bridge is not Initialized: the job is released without an answer.
eQxStatus Qx_DeveloperBridgeProtocol_SendInstallResult(tQxDevBridgeContext* context, tQxJsonRpcCtx* ep,
                                                       tQxDevBridgeInstallJob* job);
// Closes and frees every stream that is not being installed; the id counter
// starts again at 0 when no stream is left. Disconnect and websocket close.
void Qx_DeveloperBridgeProtocol_DropStreams();
// Posts kqx_msg_devbridge subtype 7 with the job pointer to "DBridge".
eQxStatus Qxpub_DeveloperBridge_SendInstallResult(tQxDevBridgeInstallJob* job);

// Test seams: the open streams, and a smaller staging limit (0 restores the real one).
uint32_t Qx_DeveloperBridgeProtocol_OpenStreamCount();
void Qx_DeveloperBridgeProtocol_SetStagingLimit(uint32_t bytes);
