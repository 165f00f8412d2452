#include "qx_private/qx_system/qxsys_devbridge_debug.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_display_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_libs/plumojs/src/api/qx_js_api_promises.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_asset_manifest.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_pkg_mgr.h"
#include "qx_private/qx_system/qxsys_service_launcher.h"
#include "qx_private/qx_util/qx_json.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_util/qxutil_base64.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_private/qx_system/qxsys_devbridge_debug";
static constexpr uint32_t kComponentSize = 10;
static constexpr uint32_t kLaunchUuidSize = 38;
static constexpr uint32_t kUuidSize = 37;
static constexpr uint32_t kFormatSize = 8;
static constexpr uint32_t kSnapshotFormatSize = 14;
static constexpr uint32_t kCmdSize = 128;
static constexpr uint32_t kLaunchResultSize = 128;
static constexpr uint32_t kEvalResultSize = 256;
static constexpr uint32_t kImageHeaderSize = 16;
static constexpr uint32_t kServiceType = 20;
// Evaluations handed out and not yet come back (the pending one among them).
static constexpr uint32_t kMaxTokens = 8;

static constexpr char kTextConcurrentEval[] = "Concurrent eval requests are not supported.";
static constexpr char kTextEvalNotAllowed[] = "Eval requests are permitted only for sideloaded JS applications.";
static constexpr char kTextSnapshotNotAllowed[] =
    "Snapshot requests are permitted only for sideloaded JS applications.";
static constexpr char kTextConcurrentSnapshot[] = "Concurrent snapshot requests are not supported.";
static constexpr char kTextNoQueue[] = "Application queue not found - is the app running?";

// Bridge thread state.
static char s_text_msg[QX_DEVBRIDGE_TEXT_STREAM_SIZE];
static uint32_t s_text_data_start = 0;  // where the current text message's data begins
static char s_file_msg[QX_DEVBRIDGE_FILE_MSG_SIZE];
static uint8_t s_file_read[QX_DEVBRIDGE_FILE_READ_SIZE];
static bool s_eval_pending = false;
static char* s_pending_token = nullptr;
static char* s_tokens[kMaxTokens];
// The application each token went to: one that closes never sends its token back.
static uint32_t s_token_apps[kMaxTokens];
// The capture handed to an application and not yet answered, so that the host
// hears the stream's end when the application closes without answering.
static struct {
    bool outstanding;
    tQxHandle handle;
    uint32_t app_id;
    uint32_t generation;
    char stream_id[QX_DEVBRIDGE_STREAM_ID_SIZE];
} s_snapshot_out;

static tQxHandleTable s_snapshots;
static tQxHandleEntry s_snapshot_entries[1];

// ---- fields ----

static eQxStatus prv_read(tQxDevBridgeContext* ctx, const char* params, uint32_t length, const char* key, char* buf,
                          uint32_t size) {
    int32_t n = 0;
    tQxFieldReaderFn reader = ctx->reader != nullptr ? ctx->reader : Qx_Json_ReadField;
    return reader(params, static_cast<int32_t>(length), key, 0, buf, static_cast<int32_t>(size), &n);
}

static int32_t prv_refuse(tQxJsonRpcCtx* ep, const char* id, const char* text) {
    Qx_JsonRpc_SendError(ep, id, -1, text, nullptr);
    return 0;
}

// The application index of a uuid text; false (logged) when none is installed.
static bool prv_app_of_uuid(const char* text, uint8_t* index) {
    uint8_t uuid[QX_UUID_SIZE] = {};
    if (!Qx_Uuid_FromString(text, uuid) || Qxsys_Appmgr_GetAppIndexByUuid(uuid, index) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to find local ID for uuid: %s", text);
        return false;
    }
    return true;
}

static bool prv_is_js_app(uint32_t index) {
    bool is_js = false;
    return Qxsys_Appmgr_IsJsApp(index, &is_js) == kqx_ok && is_js;
}

// Debugging reaches only what a developer put on the watch: sideloaded
// JavaScript applications.
static bool prv_is_debuggable(uint32_t index) {
    bool sideloaded = false;
    return prv_is_js_app(index) && Qxsys_Appmgr_IsSideloaded(index, &sideloaded) == kqx_ok && sideloaded;
}

// The end request of a device-to-host stream: {"stream": id}.
static void prv_send_end(tQxJsonRpcCtx* ep, const char* method, const char* stream_id) {
    char params[48] = {};
    snprintf(params, sizeof(params), "{\"stream\":%s}", stream_id);
    Qx_JsonRpc_SendRequest(ep, method, params, nullptr);
}

// The stream id text as the host gave it, made an integer ("007" is 7).
static bool prv_stream_id(tQxDevBridgeContext* ctx, const char* params, uint32_t length, char* out) {
    char text[QX_DEVBRIDGE_STREAM_ID_SIZE] = {};
    if (prv_read(ctx, params, length, "stream", text, sizeof(text)) != kqx_ok) {
        return false;
    }
    char* end = nullptr;
    unsigned long value = strtoul(text, &end, 10);
    if (end == text) {
        return false;
    }
    snprintf(out, QX_DEVBRIDGE_STREAM_ID_SIZE, "%lu", value);
    return true;
}

// ---- app.launchComponent ----

static int32_t prv_launch(tQxJsonRpcCtx* ep, const char* id, const char* params, uint32_t length,
                          tQxDevBridgeContext* ctx) {
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Got app.launchComponent request");
    if (params == nullptr) {
        return QX_JSONRPC_INVALID_PARAMS;
    }
    char component[kComponentSize] = {};
    if (prv_read(ctx, params, length, "component", component, sizeof(component)) != kqx_ok ||
        strcmp(component, "app") != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to parse field 'component', %s", params);
        return QX_JSONRPC_INVALID_PARAMS;
    }
    char uuid[kLaunchUuidSize] = {};
    if (prv_read(ctx, params, length, "uuid", uuid, sizeof(uuid)) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to parse field 'uuid', %s", params);
        return QX_JSONRPC_INVALID_PARAMS;
    }
    uint8_t index = 0;
    if (!prv_app_of_uuid(uuid, &index)) {
        return QX_JSONRPC_INVALID_PARAMS;
    }
    uint32_t type = 0;
    if (Qxsys_Appmgr_GetAppType(index, &type) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to find app type for local ID: %u", index);
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    if (type == kServiceType) {
        if (Qxsys_ServiceLauncher_Start(index, nullptr, 0) != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to launch service with local ID: %u", index);
            return QX_JSONRPC_INTERNAL_ERROR;
        }
    } else {
        Qxpub_Backlight_Poke();
        eQxStatus rc = Qx_Gui_Launcher_Launch(index, 0, QX_DEVBRIDGE_LAUNCH_ANIMATION, 0, nullptr);
        if (rc == kqx_pending) {
            // Another application is in front: it is asked to end, and the
            // launch waiting in the pending slot follows.
            uint8_t running = QXAPPID_INVALID;
            rc = Qx_Gui_Launcher_GetRunningAppId(0, &running);
            if (rc == kqx_ok) {
                rc = Qx_Gui_Launcher_RequestTerminateApp(running, 5);
            }
        }
        if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to launch app with local ID: %d", index);
            return QX_JSONRPC_INTERNAL_ERROR;
        }
    }
    uint64_t build_id = 0;
    if (Qxsys_Appmgr_GetBuildId(index, &build_id) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to obtain build ID with local ID: %d", index);
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    char build[17] = {};
    snprintf(build, sizeof(build), "%016" PRIX64, build_id);
    char result[kLaunchResultSize] = {};
    Qx_Json_OpenObject(result, sizeof(result), nullptr, false);
    Qx_Json_WriteString(result, sizeof(result), "component", "app", false);
    Qx_Json_WriteString(result, sizeof(result), "uuid", uuid, true);
    Qx_Json_WriteString(result, sizeof(result), "buildID", build, true);
    Qx_Json_CloseObject(result, sizeof(result));
    Qx_JsonRpc_SendResult(ep, id, result);
    return 0;
}

// ---- device-to-host streams ----

bool Qx_DeveloperBridgeProtocol_StreamWrite(tQxJsonRpcCtx* ep, FILE* file, int64_t expected_size, const uint8_t* prefix,
                                            uint32_t prefix_length, const char* stream_id) {
    const long here = ftell(file);
    if (here < 0 || fseek(file, 0, SEEK_END) != 0) {
        return false;
    }
    const long end = ftell(file);
    if (end < here || fseek(file, here, SEEK_SET) != 0) {
        return false;
    }
    const uint64_t remaining = static_cast<uint64_t>(end - here);
    if (expected_size >= 0 && static_cast<uint64_t>(expected_size) != remaining) {
        return false;
    }
    const uint64_t total = remaining + prefix_length;
    if (total == 0) {
        return true;
    }
    char head[64] = {};
    const int head_length = snprintf(head, sizeof(head), "{\"stream\":%s,\"encoding\":\"base64\",", stream_id);
    if (head_length <= 0 || static_cast<uint32_t>(head_length) >= sizeof(head)) {
        return false;
    }
    // Whole groups of three bytes per message, as many as the buffer takes.
    uint32_t per_message = (QX_DEVBRIDGE_FILE_MSG_SIZE - 12 - static_cast<uint32_t>(head_length)) / 4 * 3;
    if (per_message > QX_DEVBRIDGE_FILE_READ_SIZE) {
        per_message = QX_DEVBRIDGE_FILE_READ_SIZE;
    }
    if (prefix_length > per_message) {
        return false;
    }
    uint64_t sent = 0;
    bool prefix_pending = prefix != nullptr && prefix_length > 0;
    while (sent < total) {
        const uint8_t* data = nullptr;
        size_t count = 0;
        if (prefix_pending) {
            // The prefix travels alone in the first message.
            data = prefix;
            count = prefix_length;
            prefix_pending = false;
        } else {
            const uint64_t left = total - sent;
            const size_t want = left < per_message ? static_cast<size_t>(left) : per_message;
            count = fread(s_file_read, 1, want, file);
            if (count != want) {
                return false;
            }
            data = s_file_read;
        }
        memset(s_file_msg, 0, sizeof(s_file_msg));
        int n = snprintf(s_file_msg, sizeof(s_file_msg), "%s\"data\":\"", head);
        char* text = s_file_msg + n;
        size_t appended = 0;
        if (Qxutil_Base64_EncodeAppend(text, sizeof(s_file_msg) - static_cast<size_t>(n) - 2, text, &appended, data,
                                       count) != 0) {
            return false;
        }
        memcpy(text + appended, "\"}", 3);
        Qx_JsonRpc_SendRequest(ep, "io.write", s_file_msg, nullptr);
        sent += count;
    }
    return true;
}

// Starts a text message: {"stream":id,["encoding":"none",]"data":"
static uint32_t prv_text_begin(tQxDevBridgeContext* ctx, const char* stream_id) {
    memset(s_text_msg, 0, sizeof(s_text_msg));
    const bool raw = (ctx->flags & QX_DEVBRIDGE_FLAG_ENCODING_NONE) != 0;
    int n = snprintf(s_text_msg, sizeof(s_text_msg), "{\"stream\":%s,%s\"data\":\"", stream_id,
                     raw ? "\"encoding\":\"none\"," : "");
    s_text_data_start = static_cast<uint32_t>(n);
    return s_text_data_start;
}

static void prv_text_send(tQxJsonRpcCtx* ep, uint32_t position) {
    memcpy(s_text_msg + position, "\"}", 3);
    Qx_JsonRpc_SendRequest(ep, "io.write", s_text_msg, nullptr);
}

// Appends a piece at position; false when it has no room before the data limit.
static bool prv_text_append(tQxDevBridgeContext* ctx, uint32_t* position, const char* text) {
    if ((ctx->flags & QX_DEVBRIDGE_FLAG_ENCODING_NONE) != 0) {
        const uint32_t escaped = Qx_Json_WriteEscaped(nullptr, 0, text);
        if (*position + escaped > QX_DEVBRIDGE_TEXT_DATA_LIMIT) {
            return false;
        }
        s_text_msg[*position] = '\0';
        *position += Qx_Json_WriteEscaped(s_text_msg, QX_DEVBRIDGE_TEXT_DATA_LIMIT + 1, text);
        return true;
    }
    // Base64 of the message's pieces together: an open group is refilled first,
    // so count four characters more than the piece alone needs.
    const size_t length = strlen(text);
    const size_t worst = (length + 2) / 3 * 4 + 4;
    if (*position + worst > QX_DEVBRIDGE_TEXT_DATA_LIMIT) {
        return false;
    }
    char* start = s_text_msg + s_text_data_start;
    size_t appended = 0;
    if (Qxutil_Base64_EncodeAppend(start, QX_DEVBRIDGE_TEXT_DATA_LIMIT + 1 - s_text_data_start, s_text_msg + *position,
                                   &appended, reinterpret_cast<const uint8_t*>(text), length) != 0) {
        return false;
    }
    *position += static_cast<uint32_t>(appended);
    return true;
}

uint32_t Qx_DeveloperBridgeProtocol_StreamText(tQxDevBridgeContext* context, tQxJsonRpcCtx* ep, const char* stream_id,
                                               uint32_t position, const char* text, bool last) {
    if (position == 0) {
        position = prv_text_begin(context, stream_id);
    }
    if (!prv_text_append(context, &position, text)) {
        prv_text_send(ep, position);
        position = prv_text_begin(context, stream_id);
        // Every piece fits an empty message.
        QX_CHECK_AT(prv_text_append(context, &position, text), kQxSource, __LINE__);
    }
    if (last) {
        prv_text_send(ep, position);
        return 0;
    }
    return position;
}

// ---- app.screenshot.stream.capture ----

static int32_t prv_screenshot(tQxJsonRpcCtx* ep, const char* id, const char* params, uint32_t length,
                              tQxDevBridgeContext* ctx) {
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Got app.screenshot.stream.capture request");
    if (params == nullptr) {
        return QX_JSONRPC_INVALID_PARAMS;
    }
    char stream_id[QX_DEVBRIDGE_STREAM_ID_SIZE] = {};
    char format[kFormatSize] = {};
    if (!prv_stream_id(ctx, params, length, stream_id) ||
        prv_read(ctx, params, length, "imageFormat", format, sizeof(format)) != kqx_ok ||
        strcmp(format, "P6.sRGB") != 0) {
        return QX_JSONRPC_INVALID_PARAMS;
    }
    FILE* file = nullptr;
    if (Qx_Display_WriteRawScreenshot(QX_DEVBRIDGE_SCREENSHOT_PATH, &file) != kqx_ok || file == nullptr) {
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    uint16_t width = 0;
    uint16_t height = 0;
    char header[kImageHeaderSize] = {};
    int header_length = -1;
    if (Qx_Display_ReadRawScreenshotHeader(file, &width, &height) == kqx_ok) {
        header_length = snprintf(header, sizeof(header), "P6\n%d %d\n255\n", width, height);
    }
    if (header_length <= 0 || header_length > static_cast<int>(kImageHeaderSize) - 1) {
        Qx_Vfs_Fclose(file);
        Qx_Vfs_Remove(QX_DEVBRIDGE_SCREENSHOT_PATH);
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    const int64_t image_bytes = static_cast<int64_t>(width) * height * 3;
    char result[48] = {};
    snprintf(result, sizeof(result), "{\"length\":%" PRId64 "}", image_bytes + header_length);
    Qx_JsonRpc_SendResult(ep, id, result);
    // The raw file holds R, G, B per pixel, the order of the image format.
    const bool sent =
        Qx_DeveloperBridgeProtocol_StreamWrite(ep, file, image_bytes, reinterpret_cast<const uint8_t*>(header),
                                               static_cast<uint32_t>(header_length), stream_id);
    Qx_Vfs_Fclose(file);
    // Nothing else reads the picture: it does not stay behind on the watch.
    Qx_Vfs_Remove(QX_DEVBRIDGE_SCREENSHOT_PATH);
    prv_send_end(ep, sent ? "app.screenshot.stream.finalize" : "app.screenshot.stream.abort", stream_id);
    return 0;
}

// ---- app.contents.stream.list ----

static int32_t prv_contents(tQxJsonRpcCtx* ep, const char* id, const char* params, uint32_t length,
                            tQxDevBridgeContext* ctx) {
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Got app.contents.stream.list request");
    if (params == nullptr) {
        return QX_JSONRPC_INVALID_PARAMS;
    }
    char uuid[kUuidSize] = {};
    char stream_id[QX_DEVBRIDGE_STREAM_ID_SIZE] = {};
    if (prv_read(ctx, params, length, "uuid", uuid, sizeof(uuid)) != kqx_ok ||
        !prv_stream_id(ctx, params, length, stream_id)) {
        return QX_JSONRPC_INVALID_PARAMS;
    }
    uint8_t index = 0;
    if (!prv_app_of_uuid(uuid, &index)) {
        return QX_JSONRPC_INVALID_PARAMS;
    }
    Qxsys_PkgMgr_Lock();
    tQxAppAssetManifest* manifest = nullptr;
    if (Qxsys_AppAssetManifest_Open(index, &manifest) != kqx_ok) {
        Qxsys_PkgMgr_Unlock();
        return -1;
    }
    Qx_JsonRpc_SendResult(ep, id, nullptr);
    uint32_t position = Qx_DeveloperBridgeProtocol_StreamText(ctx, ep, stream_id, 0, "{\"files\":{", false);
    bool first = true;
    eQxStatus rc = kqx_ok;
    for (;;) {
        char name[QX_DEVBRIDGE_LIST_PIECE_SIZE] = {};
        uint8_t digest[32] = {};
        rc = Qxsys_AppAssetManifest_Next(manifest, name, digest);
        if (rc != kqx_ok) {
            break;
        }
        char hex[65] = {};
        for (uint32_t i = 0; i < 32; ++i) {
            snprintf(hex + i * 2, 3, "%02x", digest[i]);
        }
        char piece[QX_DEVBRIDGE_LIST_PIECE_SIZE] = {};
        bool ok = Qx_Json_OpenObject(piece, sizeof(piece), name, !first) != 0;
        ok = ok && Qx_Json_WriteString(piece, sizeof(piece), "sha256", hex, false) != 0;
        ok = ok && Qx_Json_CloseObject(piece, sizeof(piece)) != 0;
        if (!ok) {
            rc = kqx_error;
            break;
        }
        position = Qx_DeveloperBridgeProtocol_StreamText(ctx, ep, stream_id, position, piece, false);
        first = false;
    }
    const bool complete = rc == kqx_msg_handled;
    if (complete) {
        Qx_DeveloperBridgeProtocol_StreamText(ctx, ep, stream_id, position, "}}", true);
    }
    Qxsys_AppAssetManifest_Close(manifest);
    Qxsys_PkgMgr_Unlock();
    prv_send_end(ep, complete ? "app.contents.stream.finalize" : "app.contents.stream.abort", stream_id);
    return 0;
}

// ---- the target application of an evaluation or snapshot ----

eQxStatus Qx_DeveloperBridgeProtocol_FindAppQueue(tQxDevBridgeContext* ctx, tQxJsonRpcCtx* ep, const char* id,
                                                  const char* params, uint32_t params_length, const char* failure_text,
                                                  int32_t* status, tQxVosMsgQueueHandle* queue, uint32_t* app_id) {
    char uuid[kUuidSize] = {};
    eQxStatus read = prv_read(ctx, params, params_length, "uuid", uuid, sizeof(uuid));
    uint32_t index = QXAPPID_INVALID;
    if (read == kqx_ok) {
        uint8_t found = 0;
        if (!prv_app_of_uuid(uuid, &found)) {
            *status = QX_JSONRPC_INVALID_PARAMS;
            return kqx_error;
        }
        index = found;
    } else if (read == kqx_json_key_not_found) {
        uint8_t running = QXAPPID_INVALID;
        if (Qx_Gui_Launcher_GetRunningAppId(0, &running) == kqx_ok) {
            index = running;
        }
    } else {
        *status = QX_JSONRPC_INVALID_PARAMS;
        return kqx_error;
    }
    if (index == QXAPPID_INVALID || !prv_is_debuggable(index)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Request failed: %s", failure_text);
        *status = prv_refuse(ep, id, failure_text);
        return kqx_error;
    }
    uint32_t type = 0;
    if (Qxsys_Appmgr_GetAppType(index, &type) != kqx_ok) {
        *status = QX_JSONRPC_INTERNAL_ERROR;
        return kqx_error;
    }
    // A JavaScript service keeps no queue the bridge can reach yet.
    eQxStatus rc = type == kServiceType ? kqx_error : Qx_Gui_Launcher_GetAppQueue(index, queue);
    if (rc != kqx_ok || *queue <= 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Eval request failed: %s", kTextNoQueue);
        *status = prv_refuse(ep, id, kTextNoQueue);
        return kqx_error;
    }
    *app_id = index;
    *status = 0;
    return kqx_ok;
}

// ---- app.debug.evalToString ----

static bool prv_token_slot(char* token, char*** slot) {
    for (char*& t : s_tokens) {
        if (t == token) {
            *slot = &t;
            return true;
        }
    }
    return false;
}

static int32_t prv_eval(tQxJsonRpcCtx* ep, const char* id, const char* params, uint32_t length,
                        tQxDevBridgeContext* ctx) {
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Got app.debug.evalToString request");
    if (params == nullptr) {
        return QX_JSONRPC_INVALID_PARAMS;
    }
    if (s_eval_pending) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Eval request failed: %s", kTextConcurrentEval);
        return prv_refuse(ep, id, kTextConcurrentEval);
    }
    char cmd[kCmdSize] = {};
    const eQxStatus read = prv_read(ctx, params, length, "cmd", cmd, sizeof(cmd));
    if (read == kqx_json_no_room) {
        // The application takes at most 127 characters: a longer expression
        // is refused whole, never evaluated as an empty one.
        static const char kTextTooLong[] = "Expressions longer than 127 characters are not supported.";
        Qx_DebugLog(kQxDebugLogLevel_Error, "Eval request failed: %s", kTextTooLong);
        return prv_refuse(ep, id, kTextTooLong);
    }
    if (read != kqx_ok) {
        cmd[0] = '\0';
    }
    int32_t status = 0;
    tQxVosMsgQueueHandle queue = 0;
    uint32_t app_id = 0;
    if (Qx_DeveloperBridgeProtocol_FindAppQueue(ctx, ep, id, params, length, kTextEvalNotAllowed, &status, &queue,
                                                &app_id) != kqx_ok) {
        return status;
    }
    char** slot = nullptr;
    if (!prv_token_slot(nullptr, &slot)) {
        // Every earlier token is still out with an application that has not answered.
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    // The hand-over waits for an application still busy with an earlier
    // expression, but not for ever: a hung application must not stop the bridge.
    if (Qx_JsRepl_Acquire() != kqx_ok) {
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    Qx_JsRepl_SetExpression(cmd);
    // The token keeps the whole request id, so the answer names the request.
    char* token = strdup(id);
    if (token == nullptr) {
        Qx_JsRepl_Release();
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    s_eval_pending = true;
    s_pending_token = token;
    *slot = token;
    s_token_apps[slot - s_tokens] = app_id;
    const uint64_t payload = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(token));
    eQxStatus rc = Qx_Vos_MsgQueueSend(queue, kqx_msg_js_eval, 0, Qx_Vos_GetTicksMs(), &payload, sizeof(payload));
    if (rc != kqx_ok) {
        const char* text = rc == kqx_queue_full ? "Application queue is full, cannot initiate eval."
                                                : "Eval request failed to enqueue - app may have closed.";
        Qx_DebugLog(kQxDebugLogLevel_Error, "Eval request failed: %s", text);
        Qx_JsonRpc_SendError(ep, id, -1, text, nullptr);
        Qx_JsRepl_Release();
        *slot = nullptr;
        free(token);
        s_pending_token = nullptr;
        s_eval_pending = false;
    }
    return 0;
}

// Answers the pending evaluation (when ep is there) and ends it.
static void prv_answer_eval(tQxJsonRpcCtx* ep, const char* token, bool success, const char* value) {
    if (ep != nullptr) {
        char answer[kEvalResultSize] = {};
        Qx_Json_OpenObject(answer, sizeof(answer), nullptr, false);
        Qx_Json_WriteBool(answer, sizeof(answer), "success", success, false);
        if (success) {
            Qx_Json_WriteString(answer, sizeof(answer), "value", value, true);
        }
        Qx_Json_CloseObject(answer, sizeof(answer));
        Qx_JsonRpc_SendResult(ep, token, answer);
    }
    s_pending_token = nullptr;
    s_eval_pending = false;
}

void Qx_DeveloperBridgeProtocol_SendEvalResult(tQxJsonRpcCtx* ep, const tQxDevBridgeEvalResult* result) {
    char* token = reinterpret_cast<char*>(static_cast<uintptr_t>(result->eval_token));
    char** slot = nullptr;
    if (token == nullptr || !prv_token_slot(token, &slot)) {
        return;
    }
    if (token == s_pending_token) {
        prv_answer_eval(ep, token, result->success != 0, result->value);
    }
    *slot = nullptr;
    free(token);
}

void Qx_DeveloperBridgeProtocol_AppClosed(tQxDevBridgeContext* context, tQxJsonRpcCtx* ep, uint32_t app_id) {
    // The application has ended, so whatever still waited in its queue is gone
    // with it: its evaluation fails and its tokens are no longer out.
    for (uint32_t i = 0; i < kMaxTokens; ++i) {
        char* token = s_tokens[i];
        if (token == nullptr || s_token_apps[i] != app_id) {
            continue;
        }
        if (token == s_pending_token) {
            prv_answer_eval(ep, token, false, nullptr);
        }
        s_tokens[i] = nullptr;
        s_token_apps[i] = 0;
        free(token);
    }
    if (s_snapshot_out.outstanding && s_snapshot_out.app_id == app_id) {
        s_snapshot_out.outstanding = false;
        if (ep != nullptr && context != nullptr && context->generation == s_snapshot_out.generation) {
            prv_send_end(ep, "app.debug.heapSnapshot.abort", s_snapshot_out.stream_id);
        }
        // The application's clean-up normally took its request already.
        const uint32_t self = Qx_Vos_GetCurrentProcessId();
        if (Qx_Handle_Get(&s_snapshots, s_snapshot_out.handle, self, QX_DEVBRIDGE_SNAPSHOT_HANDLE_TYPE) != nullptr) {
            Qx_Handle_Delete(&s_snapshots, s_snapshot_out.handle, self);
        }
    }
}

void Qx_DeveloperBridgeProtocol_ForgetEval() {
    // The token stays listed: the application still holds it and sends it back.
    s_pending_token = nullptr;
    s_eval_pending = false;
}

bool Qx_DeveloperBridgeProtocol_EvalPending() { return s_eval_pending; }

// ---- app.debug.heapSnapshot.capture ----

static eQxStatus prv_free_snapshot(void* object) {
    free(object);
    return kqx_ok;
}

eQxStatus Qx_DeveloperBridgeProtocol_Init() {
    eQxStatus rc = Qx_Handle_Init(&s_snapshots, s_snapshot_entries, 1, 1, 0, 0, "JsHpSnp");
    QX_CHECK_AT(rc == kqx_ok, kQxSource, __LINE__);
    return rc;
}

static int32_t prv_snapshot(tQxJsonRpcCtx* ep, const char* id, const char* params, uint32_t length,
                            tQxDevBridgeContext* ctx) {
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Got app.debug.heapSnapshot.capture request");
    if (params == nullptr) {
        return QX_JSONRPC_INVALID_PARAMS;
    }
    char format[kSnapshotFormatSize] = {};
    char stream_id[QX_DEVBRIDGE_STREAM_ID_SIZE] = {};
    if (prv_read(ctx, params, length, "format", format, sizeof(format)) != kqx_ok ||
        strcmp(format, "jerryscript-1") != 0 || !prv_stream_id(ctx, params, length, stream_id)) {
        return QX_JSONRPC_INVALID_PARAMS;
    }
    int32_t status = 0;
    tQxVosMsgQueueHandle queue = 0;
    uint32_t app_id = 0;
    if (Qx_DeveloperBridgeProtocol_FindAppQueue(ctx, ep, id, params, length, kTextSnapshotNotAllowed, &status, &queue,
                                                &app_id) != kqx_ok) {
        return status;
    }
    auto* request = static_cast<tQxDevBridgeSnapshotRequest*>(calloc(1, sizeof(tQxDevBridgeSnapshotRequest)));
    if (request == nullptr) {
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    snprintf(request->stream_id, sizeof(request->stream_id), "%s", stream_id);
    request->app_id = app_id;
    tQxHandle handle =
        Qx_Handle_Create(&s_snapshots, request, app_id, QX_DEVBRIDGE_SNAPSHOT_HANDLE_TYPE, 0, prv_free_snapshot);
    if (handle == kqx_handle_err_full) {
        free(request);
        Qx_DebugLog(kQxDebugLogLevel_Error, "Snapshot request failed: %s", kTextConcurrentSnapshot);
        return prv_refuse(ep, id, kTextConcurrentSnapshot);
    }
    if (handle <= 0) {
        free(request);
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    const int32_t payload = handle;
    eQxStatus rc = Qx_Vos_MsgQueueSend(queue, kqx_msg_heap_snapshot, 0, Qx_Vos_GetTicksMs(), &payload, sizeof(payload));
    if (rc != kqx_ok) {
        const char* text = rc == kqx_queue_full ? "Application queue is full, cannot capture snapshot."
                                                : "Snapshot request failed to enqueue - app may have closed.";
        Qx_DebugLog(kQxDebugLogLevel_Error, "Snapshot request failed: %s", text);
        Qx_JsonRpc_SendError(ep, id, -1, text, nullptr);
        Qx_Handle_Delete(&s_snapshots, handle, app_id);
        return 0;
    }
    s_snapshot_out.outstanding = true;
    s_snapshot_out.handle = handle;
    s_snapshot_out.app_id = app_id;
    s_snapshot_out.generation = ctx->generation;
    snprintf(s_snapshot_out.stream_id, sizeof(s_snapshot_out.stream_id), "%s", stream_id);
    Qx_JsonRpc_SendResult(ep, id, nullptr);
    return 0;
}

void Qx_DeveloperBridgeProtocol_SendHeapSnapshot(tQxDevBridgeContext* context, tQxJsonRpcCtx* ep, bool success,
                                                 tQxHandle handle) {
    (void)context;
    const uint32_t self = Qx_Vos_GetCurrentProcessId();
    auto* request = static_cast<tQxDevBridgeSnapshotRequest*>(
        Qx_Handle_Get(&s_snapshots, handle, self, QX_DEVBRIDGE_SNAPSHOT_HANDLE_TYPE));
    if (request == nullptr) {
        return;
    }
    if (s_snapshot_out.handle == handle) {
        s_snapshot_out.outstanding = false;
    }
    if (ep != nullptr) {
        const char* end = "app.debug.heapSnapshot.abort";
        if (success) {
            char path[QX_DEVBRIDGE_SNAPSHOT_PATH_SIZE] = {};
            snprintf(path, sizeof(path), "/system/apps/%u/assets/cache/heapsnapshot.cbor", request->app_id);
            FILE* file = Qx_Vfs_Fopen(path, "rb");
            if (file != nullptr) {
                if (Qx_DeveloperBridgeProtocol_StreamWrite(ep, file, -1, nullptr, 0, request->stream_id)) {
                    end = "app.debug.heapSnapshot.finalize";
                }
                Qx_Vfs_Fclose(file);
            }
        }
        prv_send_end(ep, end, request->stream_id);
    }
    Qx_Handle_Delete(&s_snapshots, handle, self);
}

uint32_t Qx_DeveloperBridgeProtocol_SnapshotRequests() { return s_snapshots.in_use; }

// ---- dispatch ----

int32_t Qx_DeveloperBridgeProtocol_HandleDebugRequest(tQxJsonRpcCtx* ep, const char* id, const char* method,
                                                      const char* params, uint32_t params_length, void* context,
                                                      bool* handled) {
    typedef int32_t (*tHandler)(tQxJsonRpcCtx*, const char*, const char*, uint32_t, tQxDevBridgeContext*);
    static const struct {
        const char* method;
        tHandler handler;
    } kMethods[] = {
        {"app.launchComponent", prv_launch},
        {"app.screenshot.stream.capture", prv_screenshot},
        {"app.contents.stream.list", prv_contents},
        {"app.debug.evalToString", prv_eval},
        {"app.debug.heapSnapshot.capture", prv_snapshot},
    };
    for (const auto& m : kMethods) {
        if (strcmp(method, m.method) == 0) {
            *handled = true;
            return m.handler(ep, id, params, params_length, static_cast<tQxDevBridgeContext*>(context));
        }
    }
    *handled = false;
    return 0;
}
