#include "qx_private/qx_system/qxsys_devbridge_install.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_app_mgr_notify.h"
#include "qx_private/qx_system/qxsys_pkg_mgr.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_util/qxutil_base64.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

static constexpr char kBridgeQueueName[] = "DBridge";
static constexpr uint32_t QX_DEVBRIDGE_BUILD_ID_TEXT_SIZE = 17;

static constexpr char kTextTooManyStreams[] = "Too many installations in progress; finish or abort one and try again.";
static constexpr char kTextTooLarge[] = "Application bundle too large; reduce size and try again.";
static constexpr char kTextGallery[] =
    "Cannot replace an application installed via the gallery; uninstall the application and try again.";
static constexpr char kTextRefused[] =
    "Cannot install application. Either this is a Quorix application or you used an internal only permission.";
static constexpr char kTextNoRoom[] = "Too many applications installed; uninstall an application and try again.";
static constexpr char kTextQuota[] =
    "Exceeded filesystem quota while installing application; uninstall this application and try again.";
static constexpr char kTextPartialOverMissing[] =
    "Files of the installed application are missing or changed; install the whole application, not a partial "
    "update, and try again.";

// The list of streams: the bridge thread edits it, and an install job that
// cannot hand its result back releases its stream from the service thread.
static tQxVosLazyMutex s_streams_lock = {{}, {}, "DBInstall"};
using tPrvStreamsLock = tQxVosLazyLock<&s_streams_lock>;
static tQxDevBridgeInstallStream* s_streams = nullptr;
static uint32_t s_next_stream_id = 0;
static uint32_t s_staging_limit = QX_DEVBRIDGE_STAGING_LIMIT;
// One "io.write" data field at a time, with its terminator.
static char s_data_buf[QX_DEVBRIDGE_BUFFER_SIZE];

static void prv_staging_path(uint32_t stream_id, char* out) {
    snprintf(out, QX_DEVBRIDGE_STAGING_PATH_SIZE, "%s%d", QX_DEVBRIDGE_STAGING_PREFIX, static_cast<int>(stream_id));
}

static void prv_stream_write(const void* data, uint32_t length, FILE* file) {
    size_t written = file != nullptr && length != 0 ? fwrite(data, 1, length, file) : 0;
    if (written < length) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed writing data to file");
    }
}

static void prv_stream_close(tQxDevBridgeInstallStream* stream) {
    if (stream->file != nullptr) {
        Qx_Vfs_Fclose(stream->file);
        stream->file = nullptr;
    }
}

static void prv_stream_free(tQxDevBridgeInstallStream* stream) {
    // A stream freed on a failure path may still hold its file open.
    prv_stream_close(stream);
    char path[QX_DEVBRIDGE_STAGING_PATH_SIZE] = {};
    prv_staging_path(stream->stream_id, path);
    Qx_Vfs_Remove(path);
    tPrvStreamsLock lock;
    for (tQxDevBridgeInstallStream** link = &s_streams; *link != nullptr; link = &(*link)->next) {
        if (*link == stream) {
            *link = stream->next;
            break;
        }
    }
    free(stream);
}

static uint32_t prv_stream_count() {
    tPrvStreamsLock lock;
    uint32_t n = 0;
    for (tQxDevBridgeInstallStream* s = s_streams; s != nullptr; s = s->next) {
        ++n;
    }
    return n;
}

// Streams whose install has started belong to the install job: requests that
// name one find nothing.
static tQxDevBridgeInstallStream* prv_find_stream(uint32_t stream_id) {
    tPrvStreamsLock lock;
    for (tQxDevBridgeInstallStream* s = s_streams; s != nullptr; s = s->next) {
        if (s->stream_id == stream_id) {
            return s->being_installed != 0 ? nullptr : s;
        }
    }
    return nullptr;
}

static eQxStatus prv_read(tQxDevBridgeContext* ctx, const char* params, uint32_t length, const char* key, char* buf,
                          uint32_t size, int32_t* written) {
    int32_t n = 0;
    tQxFieldReaderFn reader = ctx->reader != nullptr ? ctx->reader : Qx_Json_ReadField;
    eQxStatus rc = reader(params, static_cast<int32_t>(length), key, 0, buf, static_cast<int32_t>(size), &n);
    if (written != nullptr) {
        *written = rc == kqx_ok ? n : 0;
    }
    return rc;
}

// The stream named by the params' "stream"; an unusable value counts as 0.
static tQxDevBridgeInstallStream* prv_params_stream(tQxDevBridgeContext* ctx, const char* params, uint32_t length) {
    char text[QX_DEVBRIDGE_STREAM_FIELD_SIZE] = {};
    if (prv_read(ctx, params, length, "stream", text, sizeof(text), nullptr) != kqx_ok) {
        text[0] = '\0';
    }
    return prv_find_stream(static_cast<uint32_t>(strtoul(text, nullptr, 10)));
}

static int32_t prv_refuse(tQxJsonRpcCtx* ep, const char* id, const char* text) {
    Qx_JsonRpc_SendError(ep, id, -1, text, nullptr);
    return 0;
}

int32_t Qx_DeveloperBridgeProtocol_InstallStreamBegin(tQxJsonRpcCtx* ep, const char* id, const char* method,
                                                      const char* params, uint32_t params_length, void* context) {
    (void)method;
    tQxDevBridgeContext* ctx = static_cast<tQxDevBridgeContext*>(context);
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Got app.install.stream.begin request");
    if (params == nullptr) {
        return QX_JSONRPC_INVALID_PARAMS;
    }
    char component[QX_DEVBRIDGE_COMPONENT_SIZE] = {};
    if (prv_read(ctx, params, params_length, "componentBundle", component, sizeof(component), nullptr) != kqx_ok ||
        strcmp(component, "app") != 0) {
        return QX_JSONRPC_INVALID_PARAMS;
    }
    uint32_t count = prv_stream_count();
    if (count >= QX_DEVBRIDGE_MAX_STREAMS) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Refusing install stream: %u already open", count);
        return prv_refuse(ep, id, kTextTooManyStreams);
    }
    uint32_t stream_id = s_next_stream_id++;
    char path[QX_DEVBRIDGE_STAGING_PATH_SIZE] = {};
    prv_staging_path(stream_id, path);
    FILE* file = Qx_Vfs_Fopen(path, "w");
    if (file == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to open staging file %s", path);
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    // Unbuffered: each "io.write" reaches the file in one write call, so what the
    // host was told is written is on disk.
    setvbuf(file, nullptr, _IONBF, 0);
    tQxDevBridgeInstallStream* stream =
        static_cast<tQxDevBridgeInstallStream*>(calloc(1, sizeof(tQxDevBridgeInstallStream)));
    if (stream == nullptr) {
        Qx_Vfs_Fclose(file);
        Qx_Vfs_Remove(path);
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    if (count != 0 && Qxpub_DeveloperBridge_IsInitialized()) {
        tQxDevBridgeConsoleMsg warning = {1, nullptr, 0, 0, 2, "Another installation is already in progress."};
        Qxpub_DeveloperBridge_SendConsoleMessage(&warning);
    }
    stream->stream_id = stream_id;
    stream->file = file;
    stream->being_installed = 0;
    stream->write = prv_stream_write;
    stream->free = prv_stream_free;
    stream->close = prv_stream_close;
    {
        tPrvStreamsLock lock;
        stream->next = s_streams;
        s_streams = stream;
    }
    char result[QX_DEVBRIDGE_STREAM_RESULT_SIZE] = {};
    snprintf(result, sizeof(result), "{\"stream\":%u}", stream_id);
    Qx_JsonRpc_SendResult(ep, id, result);
    return 0;
}

int32_t Qx_DeveloperBridgeProtocol_IoWrite(tQxJsonRpcCtx* ep, const char* id, const char* method, const char* params,
                                           uint32_t params_length, void* context) {
    (void)method;
    tQxDevBridgeContext* ctx = static_cast<tQxDevBridgeContext*>(context);
    if (params == nullptr) {
        return QX_JSONRPC_INVALID_PARAMS;
    }
    tQxDevBridgeInstallStream* stream = prv_params_stream(ctx, params, params_length);
    if (stream == nullptr) {
        return QX_JSONRPC_INVALID_PARAMS;
    }
    char encoding[QX_DEVBRIDGE_ENCODING_FIELD_SIZE] = {};
    eQxStatus rc = prv_read(ctx, params, params_length, "encoding", encoding, sizeof(encoding), nullptr);
    bool raw = false;
    if (rc == kqx_ok) {
        if (strcmp(encoding, "none") == 0) {
            raw = true;
        } else if (strcmp(encoding, "base64") != 0) {
            return QX_JSONRPC_INVALID_PARAMS;
        }
    } else if (rc != kqx_json_key_not_found) {
        return QX_JSONRPC_INVALID_PARAMS;
    }
    memset(s_data_buf, 0, sizeof(s_data_buf));
    int32_t n = 0;
    rc = prv_read(ctx, params, params_length, "data", s_data_buf, sizeof(s_data_buf), &n);
    if (rc != kqx_ok && rc != kqx_json_key_not_found) {
        // Writing nothing and answering success would corrupt the upload unseen.
        return QX_JSONRPC_INVALID_PARAMS;
    }
    uint32_t length = static_cast<uint32_t>(n);
    if (!raw && length != 0) {
        length = static_cast<uint32_t>(Qxutil_Base64_DecodeInPlace(s_data_buf, length));
        if (length == 0) {
            return QX_JSONRPC_INVALID_PARAMS;
        }
    }
    if (length > s_staging_limit || stream->bytes_written > s_staging_limit - length) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Install stream %u passes the bundle limit; dropped", stream->stream_id);
        stream->free(stream);
        return prv_refuse(ep, id, kTextTooLarge);
    }
    stream->write(s_data_buf, length, stream->file);
    stream->bytes_written += length;
    Qx_JsonRpc_SendResult(ep, id, nullptr);
    return 0;
}

static void prv_job_free(tQxDevBridgeInstallJob* job) {
    if (job == nullptr) {
        return;
    }
    free(job->request_id);
    free(job);
}

// The bundle record, its path and the stream, on every path out of a finalize or
// an install result. The bundle keeps a pointer to its path until it is closed.
static void prv_release(tQxAppBundle* bundle, char* path, tQxDevBridgeInstallStream* stream) {
    if (bundle != nullptr) {
        if (bundle->type != kqx_app_bundle_type_none) {
            Qx_AppBundle_Close(bundle);
        }
        free(bundle);
    }
    free(path);
    if (stream != nullptr) {
        stream->free(stream);
    }
}

int32_t Qx_DeveloperBridgeProtocol_InstallStreamFinalize(tQxJsonRpcCtx* ep, const char* id, const char* method,
                                                         const char* params, uint32_t params_length, void* context) {
    (void)ep;
    (void)method;
    tQxDevBridgeContext* ctx = static_cast<tQxDevBridgeContext*>(context);
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Got app.install.stream.finalize request");
    if (params == nullptr) {
        return QX_JSONRPC_INVALID_PARAMS;
    }
    tQxDevBridgeInstallStream* stream = prv_params_stream(ctx, params, params_length);
    if (stream == nullptr) {
        return QX_JSONRPC_INVALID_PARAMS;
    }
    tQxAppBundle* bundle = static_cast<tQxAppBundle*>(calloc(1, sizeof(tQxAppBundle)));
    char* path = static_cast<char*>(calloc(1, QX_DEVBRIDGE_STAGING_PATH_SIZE));
    if (bundle == nullptr || path == nullptr) {
        prv_release(bundle, path, stream);
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    prv_staging_path(stream->stream_id, path);
    stream->close(stream);
    stream->being_installed = 1;
    if (Qx_AppBundle_Open(path, bundle) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to read bundle %s", path);
        prv_release(bundle, path, stream);
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    tQxDevBridgeInstallJob* job = static_cast<tQxDevBridgeInstallJob*>(calloc(1, sizeof(tQxDevBridgeInstallJob)));
    char* id_copy = id != nullptr ? strdup(id) : nullptr;
    if (job == nullptr || id_copy == nullptr) {
        free(id_copy);
        free(job);
        prv_release(bundle, path, stream);
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    job->generation = ctx->generation;
    job->request_id = id_copy;
    job->stream = stream;
    job->bundle = bundle;
    job->installed = 0;
    job->error_text = nullptr;
    if (!Qxsys_ServiceThread_RunJob(Qx_DeveloperBridgeProtocol_RunInstallJob, job, 0, nullptr)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Could not initiate service thread install for app");
        prv_job_free(job);
        prv_release(bundle, path, stream);
        return QX_JSONRPC_INTERNAL_ERROR;
    }
    return 0;
}

int32_t Qx_DeveloperBridgeProtocol_InstallStreamAbort(tQxJsonRpcCtx* ep, const char* id, const char* method,
                                                      const char* params, uint32_t params_length, void* context) {
    (void)method;
    tQxDevBridgeContext* ctx = static_cast<tQxDevBridgeContext*>(context);
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Got app.install.stream.abort request");
    if (params == nullptr) {
        return QX_JSONRPC_INVALID_PARAMS;
    }
    tQxDevBridgeInstallStream* stream = prv_params_stream(ctx, params, params_length);
    if (stream == nullptr) {
        return QX_JSONRPC_INVALID_PARAMS;
    }
    stream->close(stream);
    stream->free(stream);
    Qx_JsonRpc_SendResult(ep, id, nullptr);
    return 0;
}

int32_t Qx_DeveloperBridgeProtocol_HandleInstallRequest(tQxJsonRpcCtx* ep, const char* id, const char* method,
                                                        const char* params, uint32_t params_length, void* context,
                                                        bool* handled) {
    struct tRow {
        const char* method;
        tQxJsonRpcRequestFn fn;
    };
    static const tRow kRows[] = {
        {"io.write", Qx_DeveloperBridgeProtocol_IoWrite},
        {"app.install.stream.begin", Qx_DeveloperBridgeProtocol_InstallStreamBegin},
        {"app.install.stream.finalize", Qx_DeveloperBridgeProtocol_InstallStreamFinalize},
        {"app.install.stream.abort", Qx_DeveloperBridgeProtocol_InstallStreamAbort},
    };
    for (const tRow& row : kRows) {
        if (method != nullptr && strcmp(method, row.method) == 0) {
            if (handled != nullptr) {
                *handled = true;
            }
            return row.fn(ep, id, method, params, params_length, context);
        }
    }
    if (handled != nullptr) {
        *handled = false;
    }
    return QX_JSONRPC_METHOD_NOT_FOUND;
}

void Qx_DeveloperBridgeProtocol_RunInstallJob(void* user, void* user_again, uint32_t value, void* data) {
    (void)user_again;
    (void)value;
    (void)data;
    tQxDevBridgeInstallJob* job = static_cast<tQxDevBridgeInstallJob*>(user);
    Qxsys_PkgMgr_Lock();
    job->installed = 0;
    const char* error_text = nullptr;
    uint8_t uuid[QX_UUID_SIZE] = {};
    uint8_t index = 0;
    bool go_on = true;
    if (Qx_AppBundle_GetUuid(job->bundle, uuid) == kqx_ok && Qxsys_Appmgr_GetAppIndexByUuid(uuid, &index) == kqx_ok) {
        bool sideloaded = false;
        if (Qxsys_Appmgr_IsSideloaded(index, &sideloaded) != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to check sideloaded flag on installed app");
            go_on = false;
        } else if (!sideloaded) {
            error_text = kTextGallery;
            go_on = false;
        }
    }
    if (go_on) {
        eQxStatus rc = Qxsys_PkgMgr_InstallBundle(job->bundle, &qxsys_pkg_mgr_app_steps, QXSYS_PKG_CLIENT_NONE);
        switch (static_cast<int32_t>(rc)) {
            case 0: {
                uint8_t new_index = 0;
                if (Qx_AppBundle_GetUuid(job->bundle, uuid) == kqx_ok &&
                    Qxsys_Appmgr_GetAppIndexByUuid(uuid, &new_index) == kqx_ok &&
                    Qxsys_Appmgr_SetSideloaded(new_index, true) == kqx_ok) {
                    job->installed = 1;
                } else {
                    Qx_DebugLog(kQxDebugLogLevel_Error, "Error marking app as sideloaded");
                }
                break;
            }
            case kqx_pkg_already_installed: job->installed = 1; break;
            case 6: error_text = kTextRefused; break;
            case 22: error_text = kTextTooLarge; break;
            case 1281: error_text = kTextNoRoom; break;
            case 2851: error_text = kTextQuota; break;
            case kqx_file_copy_source_failed: error_text = kTextPartialOverMissing; break;
            default: break;
        }
    }
    job->error_text = error_text;
    Qxsys_PkgMgr_Unlock();
    Qxsys_Appmgr_BroadcastAppsChanged();
    if (Qxpub_DeveloperBridge_SendInstallResult(job) != kqx_ok) {
        // Nobody will answer or release it: the bridge thread is gone.
        Qx_DebugLog(kQxDebugLogLevel_Error, "Could not queue the install result");
        tQxAppBundle* bundle = job->bundle;
        char* path = const_cast<char*>(bundle->path);
        tQxDevBridgeInstallStream* stream = job->stream;
        prv_job_free(job);
        prv_release(bundle, path, stream);
    }
}

eQxStatus Qx_DeveloperBridgeProtocol_SendInstallResult(tQxDevBridgeContext* context, tQxJsonRpcCtx* ep,
                                                       tQxDevBridgeInstallJob* job) {
    if (job == nullptr) {
        return kqx_invalid_param;
    }
    tQxAppBundle* bundle = job->bundle;
    char* path = const_cast<char*>(bundle->path);
    eQxStatus status = kqx_ok;
    // The answer is worked out first and sent only once the stream and its
    // staging file are gone, so a host that begins again on the answer finds
    // the stream count already down.
    enum { kNoAnswer, kAnswerResult, kAnswerError, kAnswerInternal } answer = kNoAnswer;
    const char* error_text = job->error_text;
    char result[QX_DEVBRIDGE_INSTALL_RESULT_SIZE] = {};
    if (ep != nullptr && context != nullptr) {
        bool ok = job->installed != 0;
        uint8_t uuid[QX_UUID_SIZE] = {};
        uint64_t build_id = 0;
        if (ok) {
            Qx_DebugLog(kQxDebugLogLevel_Info, "Successfully sideloaded bundle %s", path != nullptr ? path : "");
            if (Qx_AppBundle_GetUuid(bundle, uuid) != kqx_ok || Qx_AppBundle_GetBuildId(bundle, &build_id) != kqx_ok) {
                ok = false;
                error_text = nullptr;
            }
        }
        const bool current = job->generation == context->generation;
        if (!ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Error installing app: %s",
                        error_text != nullptr ? error_text : "unkown error");
            if (current) {
                answer = error_text != nullptr ? kAnswerError : kAnswerInternal;
            }
        } else if (current) {
            char uuid_text[QX_UUID_STRING_SIZE] = {};
            Qx_Uuid_ToString(uuid, uuid_text);
            char build_text[QX_DEVBRIDGE_BUILD_ID_TEXT_SIZE] = {};
            snprintf(build_text, sizeof(build_text), "%016" PRIX64, build_id);
            const bool partial = Qx_AppBundle_ForEachPartialDelete(bundle, nullptr, nullptr) == kqx_ok;
            snprintf(result, sizeof(result),
                     "{\"app\":{\"uuid\":\"%s\",\"buildID\":\"%s\"},\"components\":[\"app\"],\"installType\":\"%s\"}",
                     uuid_text, build_text, partial ? "partial" : "full");
            answer = kAnswerResult;
        }
        if (!current) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Install result for an earlier connection dropped");
            status = kqx_error;
        }
    } else {
        status = kqx_wm_hidden;
    }
    char* request_id = job->request_id;
    job->request_id = nullptr;
    tQxDevBridgeInstallStream* stream = job->stream;
    prv_job_free(job);
    prv_release(bundle, path, stream);
    switch (answer) {
        case kAnswerResult: Qx_JsonRpc_SendResult(ep, request_id, result); break;
        case kAnswerError: Qx_JsonRpc_SendError(ep, request_id, -1, error_text, nullptr); break;
        case kAnswerInternal:
            Qx_JsonRpc_SendError(ep, request_id, QX_JSONRPC_INTERNAL_ERROR,
                                 Qx_JsonRpc_ErrorMessage(QX_JSONRPC_INTERNAL_ERROR), nullptr);
            break;
        case kNoAnswer: break;
    }
    free(request_id);
    return status;
}

void Qx_DeveloperBridgeProtocol_DropStreams() {
    // The mutex is recursive: freeing a stream takes it again to unlink it.
    tPrvStreamsLock lock;
    tQxDevBridgeInstallStream* s = s_streams;
    while (s != nullptr) {
        tQxDevBridgeInstallStream* next = s->next;
        if (s->being_installed == 0) {
            s->close(s);
            s->free(s);
        }
        s = next;
    }
    if (s_streams == nullptr) {
        s_next_stream_id = 0;
    }
}

// The post the install job needs.
eQxStatus Qxpub_DeveloperBridge_SendInstallResult(tQxDevBridgeInstallJob* job) {
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueFind(kBridgeQueueName);
    if (queue == QX_VOS_MSG_QUEUE_NOT_FOUND || queue == 0) {
        return kqx_object_unavailable;
    }
    return Qx_Vos_MsgQueueSend(queue, kqx_msg_devbridge, kqx_devbridge_msg_install_result, 0, &job, sizeof(job));
}

uint32_t Qx_DeveloperBridgeProtocol_OpenStreamCount() { return prv_stream_count(); }

void Qx_DeveloperBridgeProtocol_SetStagingLimit(uint32_t bytes) {
    s_staging_limit = bytes != 0 ? bytes : QX_DEVBRIDGE_STAGING_LIMIT;
}
