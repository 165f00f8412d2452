#include "qx_private/qx_system/qxsys_devbridge_protocol.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "qx_libs/plumojs/src/api/qx_js_api_version.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_devbridge_debug.h"
#include "qx_private/qx_system/qxsys_devbridge_install.h"
#include "qx_private/qx_util/qx_json.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_util/qxutil_app_info.h"
#include "qx_private/qx_util/qxutil_version.h"

#ifndef QX_SOURCE_REVISION
#define QX_SOURCE_REVISION "0000000000"
#endif

static constexpr char kQxSource[] = "qx_private/qx_system/qxsys_devbridge_protocol";
static constexpr char kCodeName[] = "Kestar";
static constexpr char kSourcePrefix[] = "app:///";
static constexpr uint32_t QX_DEVBRIDGE_MAX_ENCODINGS = 64;
static constexpr uint32_t QX_DEVBRIDGE_BUILD_ID_SIZE = 17;
static constexpr uint32_t QX_DEVBRIDGE_FRAME_SIZE = 160;

static const char* const kConsoleKinds[] = {"log", "info", "warn", "error"};
static const char* const kTraceKinds[] = {"trace", "assert", "exception"};
static const char* const kLifecycleMethods[] = {
    "experimental.lifecycle.appRunning",
    "experimental.lifecycle.appClosed",
    "experimental.lifecycle.serviceRunning",
    "experimental.lifecycle.serviceClosed",
};

void Qx_DeveloperBridge_VersionText(char* buffer, uint32_t size) {
    tQxutilVersion v = QXUTIL_VERSION_DEFAULT;
    Qxutil_Version_Get(&v);
    char text[QX_DEVBRIDGE_VERSION_TEXT_MAX + 1] = {};
    snprintf(text, sizeof(text), "%u.%u.%u-sim-%.10s", v.major, v.minor, v.patch, QX_SOURCE_REVISION);
    snprintf(buffer, size, "%s", text);
}

void Qx_DeveloperBridge_DeviceText(char* buffer, uint32_t size) {
    char version[QX_DEVBRIDGE_VERSION_TEXT_MAX + 1] = {};
    Qx_DeveloperBridge_VersionText(version, sizeof(version));
    char text[QX_DEVBRIDGE_DEVICE_TEXT_MAX + 1] = {};
    snprintf(text, sizeof(text), "%s %u.%s", kCodeName, QXUTIL_VERSION_PRODUCT_CODE, version);
    snprintf(buffer, size, "%s", text);
}

// ---- requests from the host ----

static eQxStatus prv_read(tQxDevBridgeContext* ctx, const char* params, uint32_t length, const char* key, int32_t index,
                          char* buf, uint32_t size, int32_t* written) {
    int32_t n = 0;
    eQxStatus rc = ctx->reader(params, static_cast<int32_t>(length), key, index, buf, static_cast<int32_t>(size), &n);
    if (written != nullptr) {
        *written = n;
    }
    return rc;
}

// An encoded array value: JSON text opening with "[", or a CBOR array head.
static bool prv_is_array(tQxDevBridgeContext* ctx, const char* value, int32_t length) {
    if (length <= 0) {
        return false;
    }
    if (ctx->reader == Qx_Json_ReadField) {
        while (*value == ' ' || *value == '\t' || *value == '\r' || *value == '\n') {
            ++value;
        }
        return *value == '[';
    }
    return (static_cast<uint8_t>(value[0]) & 0xE0u) == 0x80u;
}

static void prv_read_encodings(tQxDevBridgeContext* ctx, const char* params, uint32_t length) {
    char value[QX_DEVBRIDGE_ENCODING_SIZE] = {};
    int32_t n = 0;
    if (prv_read(ctx, params, length, "additionalEncodings", -1, value, sizeof(value), &n) != kqx_ok) {
        return;
    }
    if (!prv_is_array(ctx, value, n)) {
        // A lone value counts as one element.
        if (prv_read(ctx, params, length, "additionalEncodings", 0, value, sizeof(value), nullptr) == kqx_ok &&
            strcmp(value, "none") == 0) {
            ctx->flags |= QX_DEVBRIDGE_FLAG_ENCODING_NONE;
        }
        return;
    }
    for (uint32_t i = 0; i < QX_DEVBRIDGE_MAX_ENCODINGS; ++i) {
        if (prv_read(ctx, params, length, "additionalEncodings", static_cast<int32_t>(i), value, sizeof(value),
                     nullptr) != kqx_ok) {
            break;
        }
        if (strcmp(value, "none") == 0) {
            ctx->flags |= QX_DEVBRIDGE_FLAG_ENCODING_NONE;
        }
    }
}

static void prv_report_running_app() {
    uint8_t app_id = QXAPPID_INVALID;
    if (Qx_Gui_Launcher_GetRunningAppId(0, &app_id) != kqx_ok || app_id < 1 || app_id > QXAPPID_LAST_SYSTEM) {
        return;
    }
    bool is_js = false;
    if (Qxsys_Appmgr_IsJsApp(app_id, &is_js) == kqx_ok && is_js) {
        Qxpub_DeveloperBridge_NotifyLifecycle(app_id, kqx_devbridge_app_running);
    }
}

static int32_t prv_initialize(tQxJsonRpcCtx* ep, const char* id, const char* params, uint32_t length,
                              tQxDevBridgeContext* ctx) {
    if (params == nullptr) {
        return QX_JSONRPC_INVALID_PARAMS;
    }
    ctx->flags = QX_DEVBRIDGE_FLAG_INITIALIZED;
    prv_read_encodings(ctx, params, length);
    Qxpub_DeveloperBridge_InitializeDone();
    prv_report_running_app();
    char device[QX_DEVBRIDGE_DEVICE_TEXT_MAX + 1] = {};
    Qx_DeveloperBridge_DeviceText(device, sizeof(device));
    char version[QX_DEVBRIDGE_VERSION_TEXT_MAX + 1] = {};
    Qx_DeveloperBridge_VersionText(version, sizeof(version));
    char api[QX_JSAPI_VERSION_TEXT_SIZE] = {};
    Qx_JsAPI_Version_ToString(Qx_JsAPI_Version_GetCurrent(), api, sizeof(api));
    char result[QX_DEVBRIDGE_INIT_RESULT_SIZE] = {};
    snprintf(result, sizeof(result),
             "{\"device\":\"%s\",\"hostKind\":\"device\",\"capabilities\":{"
             "\"protocol\":{\"batchRequest\":false,\"maxMessageSize\":%u,"
             "\"additionalSerializations\":[\"cbor-definite\"]},"
             "\"io\":{\"write\":true,\"additionalEncodings\":[\"none\"]},"
             "\"appHost\":{\"install\":{\"sideloadStream\":true,\"appBundle\":true,\"companionBundle\":false,"
             "\"partialBundle\":true,\"appCompatibility\":[{\"family\":\"%s\",\"version\":\"%s\","
             "\"maxAPIVersion\":\"%s\"}]},"
             "\"launch\":{\"appComponent\":{\"canLaunch\":true}},"
             "\"screenshot\":{\"stream\":true,\"imageFormats\":[\"P6.sRGB\"]},"
             "\"debug\":{\"app\":{\"evalToString\":{\"supported\":true},"
             "\"heapSnapshot\":{\"supported\":true,\"formats\":[\"jerryscript-1\"]}}}},"
             "\"experimental\":{\"appLifecycle\":true},"
             "\"hardware\":{\"screenSize\":{\"width\":336,\"height\":336}}}}",
             device, QX_DEVBRIDGE_BUFFER_SIZE, kCodeName, version, api);
    Qx_JsonRpc_SendResult(ep, id, result);
    return 0;
}

int32_t Qx_DeveloperBridge_HandleRequest(tQxJsonRpcCtx* ep, const char* id, const char* method, const char* params,
                                         uint32_t params_length, void* context) {
    tQxDevBridgeContext* ctx = static_cast<tQxDevBridgeContext*>(context);
    if (strcmp(method, "ping") == 0) {
        Qx_JsonRpc_SendResult(ep, id, nullptr);
        return 0;
    }
    if (strcmp(method, "initialize") == 0) {
        return prv_initialize(ep, id, params, params_length, ctx);
    }
    bool handled = false;
    const int32_t installed =
        Qx_DeveloperBridgeProtocol_HandleInstallRequest(ep, id, method, params, params_length, context, &handled);
    if (handled) {
        return installed;
    }
    const int32_t debugged =
        Qx_DeveloperBridgeProtocol_HandleDebugRequest(ep, id, method, params, params_length, context, &handled);
    if (handled) {
        return debugged;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Unknown method: %s %s", method, params != nullptr ? params : "");
    return QX_JSONRPC_METHOD_NOT_FOUND;
}

int32_t Qx_DeveloperBridge_HandleNotification(tQxJsonRpcCtx* ep, const char* method, const char* params,
                                              uint32_t params_length, void* context) {
    (void)ep;
    tQxDevBridgeContext* ctx = static_cast<tQxDevBridgeContext*>(context);
    if (strcmp(method, "protocol.serialization.change") != 0) {
        return QX_JSONRPC_METHOD_NOT_FOUND;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Got protocol.serialization.change request");
    if (params == nullptr) {
        return QX_JSONRPC_INVALID_PARAMS;
    }
    char value[QX_DEVBRIDGE_SERIALIZATION_SIZE] = {};
    if (prv_read(ctx, params, params_length, "serialization", 0, value, sizeof(value), nullptr) != kqx_ok) {
        return QX_JSONRPC_INVALID_PARAMS;
    }
    if (strcmp(value, "json") == 0) {
        ctx->reader = Qx_Json_ReadField;
    } else if (strcmp(value, "cbor-definite") == 0) {
        ctx->reader = Qx_Cbor_ReadField;
    } else {
        return QX_JSONRPC_INVALID_PARAMS;
    }
    return 0;
}

// ---- messages to the host ----

static bool prv_identity(uint32_t app_id, char* uuid_text, char* build_text) {
    uint8_t uuid[QX_UUID_SIZE] = {};
    uint64_t build_id = 0;
    if (Qxutil_AppInfo_GetUuid(app_id, uuid) != kqx_ok || Qxsys_Appmgr_GetBuildId(app_id, &build_id) != kqx_ok) {
        return false;
    }
    Qx_Uuid_ToString(uuid, uuid_text);
    snprintf(build_text, QX_DEVBRIDGE_BUILD_ID_SIZE, "%016" PRIX64, build_id);
    return true;
}

static bool prv_is_js_app(uint32_t app_id) {
    bool is_js = false;
    return Qxsys_Appmgr_IsJsApp(app_id, &is_js) == kqx_ok && is_js;
}

eQxStatus Qx_DeveloperBridgeProtocol_WriteEmittedBy(char* buffer, uint32_t size, bool from_host, uint32_t app_id) {
    if (!from_host && !prv_is_js_app(app_id)) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Not starting a console message: app installed from gallery");
        return kqx_error;
    }
    char uuid[QX_UUID_STRING_SIZE] = {};
    char build[QX_DEVBRIDGE_BUILD_ID_SIZE] = {};
    if (!prv_identity(app_id, uuid, build)) {
        return kqx_error;
    }
    uint32_t seconds = 0;
    uint16_t ms = 0;
    Qxpub_DeveloperBridge_GetTimestamp(&seconds, &ms);
    char stamp[24] = {};
    snprintf(stamp, sizeof(stamp), "%u.%03u", seconds, ms);
    bool ok = Qx_Json_OpenObject(buffer, size, nullptr, false) != 0;
    ok = ok && Qx_Json_WriteRaw(buffer, size, "timestamp", stamp, false) != 0;
    ok = ok && Qx_Json_OpenObject(buffer, size, "emittedBy", true) != 0;
    ok = ok && Qx_Json_WriteString(buffer, size, "uuid", uuid, false) != 0;
    ok = ok && Qx_Json_WriteString(buffer, size, "buildID", build, true) != 0;
    ok = ok && Qx_Json_WriteString(buffer, size, "component", "app", true) != 0;
    ok = ok && Qx_Json_CloseObject(buffer, size) != 0;
    return ok ? kqx_ok : kqx_error;
}

static void prv_source(char* out, const char* source) {
    snprintf(out, QX_DEVBRIDGE_SOURCE_SIZE, "%s%s", kSourcePrefix, source != nullptr ? source : "");
}

static eQxStatus prv_send(tQxJsonRpcCtx* ep, const char* method, const char* params) {
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Sending notification of type: %s", method);
    return Qx_JsonRpc_SendNotification(ep, method, params) != 0 ? kqx_ok : kqx_error;
}

eQxStatus Qx_DeveloperBridgeProtocol_SendConsoleMessage(tQxJsonRpcCtx* ep, const tQxDevBridgeQueuedConsole* q) {
    const tQxDevBridgeConsoleMsg* m = &q->msg;
    QX_CHECK_AT(m->kind < 4, kQxSource, 1);
    char buf[QX_DEVBRIDGE_NOTIFY_SIZE] = {};
    if (Qx_DeveloperBridgeProtocol_WriteEmittedBy(buf, sizeof(buf), m->from_host != 0, q->process_id) != kqx_ok) {
        return kqx_error;
    }
    bool ok = Qx_Json_WriteBool(buf, sizeof(buf), "fromHost", m->from_host != 0, true) != 0;
    if (ok && m->source != nullptr) {
        char source[QX_DEVBRIDGE_SOURCE_SIZE] = {};
        prv_source(source, m->source);
        ok = Qx_Json_OpenObject(buf, sizeof(buf), "position", true) != 0 &&
             Qx_Json_WriteString(buf, sizeof(buf), "source", source, false) != 0 &&
             Qx_Json_WriteInt(buf, sizeof(buf), "line", m->line, true) != 0 &&
             Qx_Json_WriteInt(buf, sizeof(buf), "column", m->column, true) != 0 &&
             Qx_Json_CloseObject(buf, sizeof(buf)) != 0;
    }
    ok = ok && Qx_Json_WriteString(buf, sizeof(buf), "kind", kConsoleKinds[m->kind], true) != 0;
    ok = ok && Qx_Json_OpenArray(buf, sizeof(buf), "message", true) != 0;
    if (!ok) {
        return kqx_error;
    }
    // Leave room for "]}" behind the cut text.
    Qx_Json_WriteArrayStringCut(buf, sizeof(buf) - 2, m->message != nullptr ? m->message : "", false);
    Qx_Json_CloseArray(buf, sizeof(buf));
    Qx_Json_CloseObject(buf, sizeof(buf));
    return prv_send(ep, "console.message", buf);
}

eQxStatus Qx_DeveloperBridgeProtocol_SendTraceMessage(tQxJsonRpcCtx* ep, const tQxDevBridgeQueuedTrace* q) {
    const tQxDevBridgeTraceMsg* m = &q->msg;
    QX_CHECK_AT(m->kind < 3, kQxSource, 2);
    char buf[QX_DEVBRIDGE_NOTIFY_SIZE] = {};
    if (Qx_DeveloperBridgeProtocol_WriteEmittedBy(buf, sizeof(buf), false, q->process_id) != kqx_ok) {
        return kqx_error;
    }
    bool ok = Qx_Json_WriteString(buf, sizeof(buf), "kind", kTraceKinds[m->kind], true) != 0;
    ok = ok && Qx_Json_OpenArray(buf, sizeof(buf), "message", true) != 0;
    if (ok && m->message != nullptr) {
        // Whole or not at all; the closers need their room.
        Qx_Json_WriteArrayString(buf, sizeof(buf) - 16, m->message, false);
    }
    ok = ok && Qx_Json_CloseArray(buf, sizeof(buf)) != 0;
    ok = ok && Qx_Json_OpenArray(buf, sizeof(buf), "stack", true) != 0;
    if (!ok) {
        return kqx_error;
    }
    bool first = true;
    for (uint64_t i = 0; i < m->frame_count; ++i) {
        char source[QX_DEVBRIDGE_SOURCE_SIZE] = {};
        prv_source(source, m->frame_sources != nullptr ? m->frame_sources[i] : nullptr);
        char frame[QX_DEVBRIDGE_FRAME_SIZE] = {};
        Qx_Json_OpenObject(frame, sizeof(frame), nullptr, !first);
        Qx_Json_WriteString(frame, sizeof(frame), "source", source, false);
        Qx_Json_WriteInt(frame, sizeof(frame), "line", m->frame_lines != nullptr ? m->frame_lines[i] : 0, true);
        Qx_Json_WriteInt(frame, sizeof(frame), "column", m->frame_columns != nullptr ? m->frame_columns[i] : 0, true);
        Qx_Json_CloseObject(frame, sizeof(frame));
        // A frame that does not fit whole, with "]}" after it, ends the stack.
        size_t used = strlen(buf);
        if (used + strlen(frame) + 3 > sizeof(buf)) {
            break;
        }
        memcpy(buf + used, frame, strlen(frame) + 1);
        first = false;
    }
    Qx_Json_CloseArray(buf, sizeof(buf));
    Qx_Json_CloseObject(buf, sizeof(buf));
    return prv_send(ep, "console.traceMessage", buf);
}

eQxStatus Qx_DeveloperBridgeProtocol_SendLifecycle(tQxJsonRpcCtx* ep, uint32_t app_id, uint32_t kind) {
    char uuid[QX_UUID_STRING_SIZE] = {};
    char build[QX_DEVBRIDGE_BUILD_ID_SIZE] = {};
    if (!prv_is_js_app(app_id) || !prv_identity(app_id, uuid, build)) {
        return kqx_error;
    }
    if (kind < kqx_devbridge_app_running || kind > kqx_devbridge_service_closed) {
        return kqx_ok;
    }
    char params[QX_DEVBRIDGE_LIFECYCLE_SIZE] = {};
    Qx_Json_OpenObject(params, sizeof(params), nullptr, false);
    Qx_Json_WriteString(params, sizeof(params), "uuid", uuid, false);
    Qx_Json_WriteString(params, sizeof(params), "buildID", build, true);
    Qx_Json_CloseObject(params, sizeof(params));
    return prv_send(ep, kLifecycleMethods[kind - 1], params);
}

eQxStatus Qx_DeveloperBridgeProtocol_SendPing(tQxJsonRpcCtx* ep) {
    return Qx_JsonRpc_SendRequest(ep, "ping", nullptr, nullptr) != 0 ? kqx_ok : kqx_error;
}

eQxStatus Qx_DeveloperBridgeProtocol_SendNotification(tQxJsonRpcCtx* ep, const char* method, const char* params) {
    return prv_send(ep, method, params);
}
