#include "qx_private/qx_system/qxsys_devbridge.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "products/common/src/vimo_stubs/qx_assistant_sim.h"
#include "products/common/src/vimo_stubs/qx_websocket_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qx_jsonrpc.h"
#include "qx_private/qx_system/qxsys_devbridge_debug.h"
#include "qx_private/qx_system/qxsys_devbridge_install.h"
#include "qx_private/qx_system/qxsys_devbridge_protocol.h"
#include "qx_private/qx_system/qxsys_init_tracking.h"
#include "qx_private/qx_util/qxutil_string.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"

static constexpr char kQxSource[] = "qx_private/qx_system/qxsys_devbridge";
static constexpr char kQueueName[] = "DBridge";
// The relay a connect uses when nobody gave a URL; a setting of this build.
static constexpr char kProductionUrl[] = "wss://relay.quorix.invalid:443/dbridge/";
static constexpr uint32_t QX_DEVBRIDGE_ASSERT_TYPE = 85;
// A delay in seconds whose milliseconds still fit the timer's 32 bits.
static constexpr uint32_t QX_DEVBRIDGE_DELAY_MAX_S = 0xFFFFFFFFu / 1000u;

static const char* const kStateNames[QX_DEVBRIDGE_STATE_NAMES] = {
    "Unauthorized",
    "Reconnect backoff",
    "Wifi connection preempted",
    "Wifi not configured",
    "Battery too low for Wifi",
    "Wifi connection failed",
    "Websocket connection failed",
    "Disconnected",
    "WifiConnecting",
    "WebsocketConnecting",
    "Connected",
    "Initialized",
};

// Read from any thread without a lock: single aligned words.
static std::atomic<int32_t> s_state{kqx_devbridge_disconnected};
static std::atomic<uint16_t> s_close_code{0};
static std::atomic<uint32_t> s_initialized_at{0};
static std::atomic<tQxVosMsgQueueHandle> s_queue{0};
static std::atomic<tQxDevBridgeRetryHookFn> s_retry_hook{nullptr};

// "DBridgeMtx" guards the URL override and the client registration.
static std::once_flag s_mutex_once;
static tQxVosMutex s_mutex;
static char* s_url_override = nullptr;
static tQxVosMsgChannelHandle s_client_channel = 0;

// Bridge thread only.
static tQxJsonRpcCtx* s_endpoint = nullptr;
static sQxWebSocket* s_websocket = nullptr;
static tQxDevBridgeContext s_context = {0, Qx_Json_ReadField, 0};
static tQxVosTimerHandle s_initialize_timeout_handle = 0;
static tQxVosTimerHandle s_socket_activity_timeout_handle = 0;
static tQxVosTimerHandle s_socket_activity_keep_alive_handle = 0;
static tQxVosTimerHandle s_retry_handle = 0;
static std::atomic<uint32_t> s_timer_due[4] = {};
static uint32_t s_failure_run_ms = 0;
static uint32_t s_next_backoff_s = 0;
static char s_value_buf[QX_DEVBRIDGE_BUFFER_SIZE];
static char s_params_buf[QX_DEVBRIDGE_BUFFER_SIZE];
// One more byte than the largest message the transport lets through, for the terminator.
static char s_receive_buf[QX_DEVBRIDGE_BUFFER_SIZE + 1];
// How long an answer waits for room in the link's frame queue.
static constexpr uint32_t QX_DEVBRIDGE_SEND_WAIT_MS = 10000;

static void prv_init_mutex() {
    std::call_once(s_mutex_once, [] { Qx_Vos_MutexCreate(&s_mutex, "DBridgeMtx"); });
}

static void prv_lock() {
    prv_init_mutex();
    QX_CHECK_AT(Qx_Vos_MutexLock(&s_mutex, QX_VOS_WAIT_FOREVER) == kqx_ok, kQxSource, 1);
}

static void prv_unlock() { QX_CHECK_AT(Qx_Vos_MutexUnlock(&s_mutex) == kqx_ok, kQxSource, __LINE__); }

const char* Qx_DeveloperBridge_StateName(int32_t state) {
    if (state < QX_DEVBRIDGE_STATE_MIN || state > QX_DEVBRIDGE_STATE_MAX) {
        return nullptr;
    }
    return kStateNames[state - QX_DEVBRIDGE_STATE_MIN];
}

// ---- public functions ----

static tQxVosMsgQueueHandle prv_queue() {
    tQxVosMsgQueueHandle q = s_queue.load();
    if (q == 0) {
        q = Qx_Vos_MsgQueueFind(kQueueName);
        if (q == QX_VOS_MSG_QUEUE_NOT_FOUND) {
            q = 0;
        }
    }
    return q;
}

static eQxStatus prv_post(uint16_t subtype, const void* data, uint32_t length) {
    tQxVosMsgQueueHandle q = prv_queue();
    if (q == 0) {
        return kqx_object_unavailable;
    }
    return Qx_Vos_MsgQueueSend(q, kqx_msg_devbridge, subtype, 0, data, length);
}

eQxStatus Qxpub_DeveloperBridge_Connect() { return prv_post(kqx_devbridge_msg_connect, nullptr, 0); }
eQxStatus Qxpub_DeveloperBridge_Disconnect() { return prv_post(kqx_devbridge_msg_disconnect, nullptr, 0); }
eQxStatus Qxpub_DeveloperBridge_InitializeDone() { return prv_post(kqx_devbridge_msg_initialize_done, nullptr, 0); }

eQxStatus Qxpub_DeveloperBridge_SetUrl(const char* url) {
    char* copy = nullptr;
    if (url != nullptr) {
        if (strncmp(url, "ws://", 5) != 0 && strncmp(url, "wss://", 6) != 0) {
            return kqx_invalid_param;
        }
        size_t with_terminator = strlen(url) + 1;
        if (with_terminator >= QX_DEVBRIDGE_URL_SIZE + 1) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Dev bridge URL too long, got %u characters, expected max of %u.",
                        static_cast<unsigned>(with_terminator), QX_DEVBRIDGE_URL_SIZE);
            return kqx_invalid_param;
        }
        copy = static_cast<char*>(malloc(with_terminator));
        if (copy == nullptr) {
            return kqx_no_resources;
        }
        memcpy(copy, url, with_terminator);
    }
    // Swapped under the lock: the bridge thread copies the URL under it too.
    prv_lock();
    char* old = s_url_override;
    s_url_override = copy;
    prv_unlock();
    free(old);
    return kqx_ok;
}

uint32_t Qxpub_DeveloperBridge_GetUrl(char* buffer, uint32_t size) {
    uint32_t length = 0;
    prv_lock();
    if (s_url_override != nullptr) {
        length = static_cast<uint32_t>(strlen(s_url_override));
        if (buffer != nullptr && size != 0) {
            Qxutil_String_Copy(buffer, s_url_override, size);
        }
        prv_unlock();
        return length;
    }
    prv_unlock();
    char site[QX_DEVBRIDGE_BUFFER_SIZE] = {};
    if (Qx_DevBridge_GetStoredSiteValue(site, sizeof(site)) == kqx_ok && site[0] != '\0') {
        length = static_cast<uint32_t>(strnlen(site, sizeof(site)));
        if (length >= QX_DEVBRIDGE_URL_SIZE) {
            Qx_DebugLog(kQxDebugLogLevel_Error,
                        "Dev bridge URL from site is too long, got %u characters, expected max of %u.", length,
                        QX_DEVBRIDGE_URL_SIZE);
        } else {
            if (buffer != nullptr && size != 0) {
                Qxutil_String_Copy(buffer, site, size);
            }
            return length;
        }
    }
    Qx_DebugLog(kQxDebugLogLevel_Always, "No devbridge URL found, falling back to prod!");
    if (buffer != nullptr && size != 0) {
        Qxutil_String_Copy(buffer, kProductionUrl, size);
    }
    return static_cast<uint32_t>(strlen(kProductionUrl));
}

eQxStatus Qxpub_DeveloperBridge_GetState(int32_t* state) {
    if (state != nullptr) {
        *state = s_state.load();
    }
    return kqx_ok;
}

eQxStatus Qxpub_DeveloperBridge_GetCloseCode(uint16_t* code) {
    if (code != nullptr) {
        *code = s_close_code.load();
    }
    return kqx_ok;
}

bool Qxpub_DeveloperBridge_IsInitialized() { return s_state.load() == kqx_devbridge_initialized; }

eQxStatus Qxpub_DeveloperBridge_GetTimestamp(uint32_t* seconds, uint16_t* milliseconds) {
    if (!Qxpub_DeveloperBridge_IsInitialized()) {
        return kqx_wm_hidden;
    }
    uint32_t elapsed = Qx_Vos_GetTicksMs() - s_initialized_at.load();
    if (seconds != nullptr) {
        *seconds = elapsed / 1000;
    }
    if (milliseconds != nullptr) {
        *milliseconds = static_cast<uint16_t>(elapsed % 1000);
    }
    return kqx_ok;
}

static void prv_client_closed(void* ctx) {
    (void)ctx;
    prv_lock();
    s_client_channel = 0;
    prv_unlock();
}

eQxStatus Qxpub_DeveloperBridge_Register(tQxVosMsgQueueHandle queue) {
    prv_lock();
    if (s_client_channel != 0) {
        prv_unlock();
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s : Already have client so rejecting registration.",
                    "Qxpub_DeveloperBridge_Register");
        return kqx_not_available;
    }
    tQxVosMsgChannelHandle channel = Qx_Vos_MsgChannelOpen(queue, kqx_msg_devbridge, prv_client_closed, nullptr);
    eQxStatus rc = kqx_error;
    if (channel > 0) {
        s_client_channel = channel;
        rc = kqx_ok;
    }
    prv_unlock();
    return rc;
}

eQxStatus Qxpub_DeveloperBridge_Unregister(tQxVosMsgQueueHandle queue) {
    prv_lock();
    tQxVosMsgChannelHandle channel = s_client_channel;
    bool ours = channel != 0 && Qx_Vos_MsgChannelGetQueue(channel, kqx_msg_devbridge) == queue;
    prv_unlock();
    if (!ours) {
        return kqx_invalid_param;
    }
    // The close callback takes the lock to forget the registration.
    return Qx_Vos_MsgChannelClose(channel);
}

static char* prv_copy_text(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    char* copy = static_cast<char*>(malloc(QX_DEVBRIDGE_TEXT_SIZE));
    if (copy != nullptr) {
        // A cut never splits a character: the host reads every message as UTF-8
        // and closes a connection that sends it a broken sequence.
        Qxutil_Utf8_CopyWhole(copy, text, QX_DEVBRIDGE_TEXT_SIZE);
    }
    return copy;
}

static void prv_free_console(tQxDevBridgeQueuedConsole* q) {
    free(const_cast<char*>(q->msg.source));
    free(const_cast<char*>(q->msg.message));
}

static void prv_free_trace(tQxDevBridgeQueuedTrace* q) {
    free(const_cast<char*>(q->msg.message));
    if (q->msg.frame_sources != nullptr) {
        for (uint64_t i = 0; i < q->msg.frame_count; ++i) {
            free(const_cast<char*>(q->msg.frame_sources[i]));
        }
    }
    free(const_cast<char**>(q->msg.frame_sources));
    free(const_cast<int32_t*>(q->msg.frame_lines));
    free(const_cast<int32_t*>(q->msg.frame_columns));
}

eQxStatus Qxpub_DeveloperBridge_SendConsoleMessage(const tQxDevBridgeConsoleMsg* msg) {
    if (!Qxpub_DeveloperBridge_IsInitialized()) {
        return kqx_wm_hidden;
    }
    if (msg == nullptr) {
        return kqx_invalid_param;
    }
    tQxDevBridgeQueuedConsole q = {};
    q.process_id = Qx_Vos_GetCurrentProcessId();
    q.msg = *msg;
    q.msg.source = prv_copy_text(msg->source);
    q.msg.message = prv_copy_text(msg->message);
    if ((msg->source != nullptr && q.msg.source == nullptr) || (msg->message != nullptr && q.msg.message == nullptr) ||
        prv_post(kqx_devbridge_msg_console, &q, sizeof(q)) != kqx_ok) {
        prv_free_console(&q);
        return kqx_error;
    }
    return kqx_ok;
}

eQxStatus Qxpub_DeveloperBridge_SendTraceMessage(const tQxDevBridgeTraceMsg* msg) {
    if (!Qxpub_DeveloperBridge_IsInitialized()) {
        return kqx_wm_hidden;
    }
    if (msg == nullptr) {
        return kqx_invalid_param;
    }
    tQxDevBridgeQueuedTrace q = {};
    q.process_id = Qx_Vos_GetCurrentProcessId();
    q.msg.kind = msg->kind;
    q.msg.message = prv_copy_text(msg->message);
    bool ok = msg->message == nullptr || q.msg.message != nullptr;
    uint64_t count = msg->frame_count;
    if (ok && count != 0) {
        char** sources = static_cast<char**>(calloc(count, sizeof(char*)));
        int32_t* lines = static_cast<int32_t*>(calloc(count, sizeof(int32_t)));
        int32_t* columns = static_cast<int32_t*>(calloc(count, sizeof(int32_t)));
        q.msg.frame_sources = sources;
        q.msg.frame_lines = lines;
        q.msg.frame_columns = columns;
        q.msg.frame_count = count;
        ok = sources != nullptr && lines != nullptr && columns != nullptr;
        for (uint64_t i = 0; ok && i < count; ++i) {
            lines[i] = msg->frame_lines != nullptr ? msg->frame_lines[i] : 0;
            columns[i] = msg->frame_columns != nullptr ? msg->frame_columns[i] : 0;
            const char* src = msg->frame_sources != nullptr ? msg->frame_sources[i] : nullptr;
            sources[i] = prv_copy_text(src != nullptr ? src : "");
            ok = sources[i] != nullptr;
        }
        if (sources == nullptr) {
            q.msg.frame_count = 0;
        }
    }
    if (!ok || prv_post(kqx_devbridge_msg_trace, &q, sizeof(q)) != kqx_ok) {
        prv_free_trace(&q);
        return kqx_error;
    }
    return kqx_ok;
}

eQxStatus Qxpub_DeveloperBridge_SendEvalResult(bool success, const char* value, uint64_t eval_token) {
    if (success && value == nullptr) {
        return kqx_invalid_param;
    }
    // Even when the host has gone the result travels to the bridge thread: the
    // token the application hands back is freed there.
    const bool initialized = Qxpub_DeveloperBridge_IsInitialized();
    tQxDevBridgeEvalResult* result = static_cast<tQxDevBridgeEvalResult*>(calloc(1, sizeof(*result)));
    if (result == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Not enough memory to send a eval response");
        return kqx_error;
    }
    result->eval_token = eval_token;
    result->success = success ? 1 : 0;
    if (value != nullptr) {
        Qxutil_Utf8_CopyWhole(result->value, value, 128);
    }
    eQxStatus rc = prv_post(kqx_devbridge_msg_eval_result, &result, sizeof(result));
    if (rc != kqx_ok) {
        free(result);
        return rc;
    }
    return initialized ? kqx_ok : kqx_wm_hidden;
}

eQxStatus Qxpub_DeveloperBridge_HeapSnapshotReady(bool success, tQxHandle request) {
    const int32_t ready[2] = {success ? 1 : 0, request};
    if (!Qxpub_DeveloperBridge_IsInitialized()) {
        // Nobody to stream to: the thread only releases the request.
        prv_post(kqx_devbridge_msg_heap_snapshot, ready, sizeof(ready));
        return kqx_wm_hidden;
    }
    return prv_post(kqx_devbridge_msg_heap_snapshot, ready, sizeof(ready));
}

eQxStatus Qxpub_DeveloperBridge_NotifyLifecycle(uint32_t app_id, uint32_t kind) {
    if (kind < kqx_devbridge_app_running || kind > kqx_devbridge_service_closed) {
        return kqx_error;
    }
    uint32_t payload[2] = {app_id, kind};
    return prv_post(kqx_devbridge_msg_lifecycle, payload, sizeof(payload));
}

void Qx_DeveloperBridge_SetRetryHook(tQxDevBridgeRetryHookFn hook) { s_retry_hook.store(hook); }

uint32_t Qx_DeveloperBridge_GetTimerDue(eQxDevBridgeTimer timer) {
    return timer <= kqx_devbridge_timer_retry ? s_timer_due[timer].load() : 0;
}

// ---- the bridge thread ----

static tQxVosTimerHandle* prv_timer_slot(uint16_t subtype) {
    switch (subtype) {
        case kqx_devbridge_timer_initialize: return &s_initialize_timeout_handle;
        case kqx_devbridge_timer_inactivity: return &s_socket_activity_timeout_handle;
        case kqx_devbridge_timer_keep_alive: return &s_socket_activity_keep_alive_handle;
        default: return &s_retry_handle;
    }
}

static void prv_timer_create(uint16_t subtype, const char* expr) {
    tQxVosTimerHandle* slot = prv_timer_slot(subtype);
    if (*slot != 0) {
        ASSERT_Log(QX_DEVBRIDGE_ASSERT_TYPE, reinterpret_cast<uintptr_t>(&prv_timer_create), kQxSource, __LINE__,
                   "prv_connect", expr);
        Qx_Vos_TimerDelete(*slot);
        *slot = 0;
    }
    if (Qx_Vos_TimerCreate(slot, s_queue.load(), subtype) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Developer bridge timer %u could not be created", subtype);
        *slot = 0;
    }
    s_timer_due[subtype].store(0);
}

static void prv_timer_delete(uint16_t subtype) {
    tQxVosTimerHandle* slot = prv_timer_slot(subtype);
    if (*slot != 0) {
        Qx_Vos_TimerDelete(*slot);
        *slot = 0;
    }
    s_timer_due[subtype].store(0);
}

static void prv_timer_arm_once(uint16_t subtype, uint32_t ms) {
    tQxVosTimerHandle* slot = prv_timer_slot(subtype);
    if (*slot != 0 && Qx_Vos_TimerEnableRelNow(*slot, ms) == kqx_ok) {
        s_timer_due[subtype].store(Qx_Vos_TimerGetExpiryMs(*slot));
    }
}

static void prv_timer_disarm(uint16_t subtype) {
    tQxVosTimerHandle* slot = prv_timer_slot(subtype);
    if (*slot != 0) {
        Qx_Vos_TimerDisable(*slot);
    }
    s_timer_due[subtype].store(0);
}

static void prv_notify_client() {
    prv_lock();
    tQxVosMsgChannelHandle channel = s_client_channel;
    prv_unlock();
    if (channel != 0) {
        Qx_Vos_MsgChannelSend(channel, kqx_msg_devbridge, kqx_devbridge_msg_connect, Qx_Vos_GetTicksMs(), nullptr, 0);
    }
}

static void prv_set_state(int32_t state) {
    s_state.store(state);
    s_close_code.store(0);
    prv_notify_client();
}

static void prv_send(tQxJsonRpcCtx* ep, const char* message, uint32_t length, void* user) {
    (void)ep;
    (void)user;
    int32_t state = s_state.load();
    if ((state == kqx_devbridge_connected || state == kqx_devbridge_initialized) && s_websocket != nullptr) {
        // A burst of requests (screenshots stream many frames each) fills the
        // frame queue: the answer waits for room rather than being lost.
        if (Qx_WebSocket_SendTextWithin(s_websocket, message, length, QX_DEVBRIDGE_SEND_WAIT_MS) == 0 && length != 0) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Bridge relay not reading: a message was dropped");
        }
    } else {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Sending while the bridge is disconnected");
    }
}

static int32_t prv_accept_result(tQxJsonRpcCtx*, int32_t, const char*, uint32_t, void*) { return 0; }
static int32_t prv_accept_error(tQxJsonRpcCtx*, const char*, int32_t, const char*, const char*, uint32_t, void*) {
    return 0;
}

static void prv_disconnect(int32_t new_state) {
    // Uploads of this connection can never be finished: their staging files go.
    Qx_DeveloperBridgeProtocol_DropStreams();
    Qx_DeveloperBridgeProtocol_ForgetEval();
    if (s_websocket != nullptr) {
        Qx_WebSocket_Close(s_websocket);
        s_websocket = nullptr;
    }
    if (s_endpoint != nullptr) {
        Qx_JsonRpc_Destroy(s_endpoint);
        s_endpoint = nullptr;
    }
    prv_timer_delete(kqx_devbridge_timer_initialize);
    prv_timer_delete(kqx_devbridge_timer_keep_alive);
    prv_timer_delete(kqx_devbridge_timer_inactivity);
    s_initialized_at.store(0);
    s_state.store(new_state);
    if (new_state != kqx_devbridge_websocket_failed) {
        s_close_code.store(0);
    }
    prv_notify_client();
}

static void prv_schedule_reconnect(uint32_t reason, uint32_t retry_at) {
    if (reason == QX_WS_REASON_UNAUTHORIZED) {
        prv_disconnect(kqx_devbridge_unauthorized);
        return;
    }
    if (s_failure_run_ms == 0) {
        s_failure_run_ms = Qx_Vos_GetTicksMs() | 1u;
        s_next_backoff_s = 0;
    }
    uint32_t now = Qx_Vos_GetRtcSeconds(nullptr);
    uint32_t delay = retry_at >= now ? retry_at - now : s_next_backoff_s;
    if (delay > QX_DEVBRIDGE_DELAY_MAX_S) {
        delay = QX_DEVBRIDGE_DELAY_MAX_S;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Retrying developer bridge connection in %d sec...", static_cast<int>(delay));
    prv_disconnect(kqx_devbridge_reconnect_backoff);
    if (s_retry_handle == 0) {
        prv_timer_create(kqx_devbridge_timer_retry, "s_retry_handle == QXPUB_TIMERS_NULL_HANDLE");
    }
    uint32_t ms = delay * 1000u;
    tQxDevBridgeRetryHookFn hook = s_retry_hook.load();
    if (hook != nullptr) {
        ms = hook(delay);
    }
    prv_timer_arm_once(kqx_devbridge_timer_retry, ms);
    s_next_backoff_s = s_next_backoff_s == 0 ? 1 : s_next_backoff_s * 2;
    if (s_next_backoff_s > QX_DEVBRIDGE_BACKOFF_CAP_S) {
        s_next_backoff_s = QX_DEVBRIDGE_BACKOFF_CAP_S;
    }
}

static void prv_connect() {
    if (s_state.load() > 0) {
        return;
    }
    prv_timer_delete(kqx_devbridge_timer_retry);
    prv_set_state(kqx_devbridge_wifi_connecting);
    prv_timer_create(kqx_devbridge_timer_initialize, "s_initialize_timeout_handle == QXPUB_TIMERS_NULL_HANDLE");
    prv_timer_create(kqx_devbridge_timer_keep_alive, "s_socket_activity_keep_alive_handle == QXPUB_TIMERS_NULL_HANDLE");
    prv_timer_create(kqx_devbridge_timer_inactivity, "s_socket_activity_timeout_handle == QXPUB_TIMERS_NULL_HANDLE");
    prv_set_state(kqx_devbridge_websocket_connecting);
    ++s_context.generation;
    s_context.reader = Qx_Json_ReadField;
    s_context.flags = 0;
    char url[QX_DEVBRIDGE_URL_SIZE] = {};
    Qxpub_DeveloperBridge_GetUrl(url, sizeof(url));
    Qx_DebugLog(kQxDebugLogLevel_Always, "Connecting to \"%s\"", url);
    tQxJsonRpcTemplate tmpl = {Qx_DeveloperBridge_HandleRequest,
                               Qx_DeveloperBridge_HandleNotification,
                               prv_accept_result,
                               prv_accept_error,
                               prv_send,
                               &s_context};
    s_endpoint = Qx_JsonRpc_Create(&tmpl, &s_context.reader, s_value_buf, s_params_buf, QX_DEVBRIDGE_BUFFER_SIZE);
    if (s_endpoint == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "JsonRpc create error");
    } else {
        tQxWebSocketConnectRequest request = {
            url, nullptr, nullptr, s_queue.load(), s_context.generation, QX_DEVBRIDGE_BUFFER_SIZE};
        s_websocket = Qx_WebSocket_Connect(&request);
        if (s_websocket == nullptr) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Websocket create / connect error");
        }
    }
    if (s_endpoint == nullptr || s_websocket == nullptr) {
        prv_disconnect(kqx_devbridge_websocket_failed);
        prv_schedule_reconnect(kqx_error, 0);
    }
}

static bool prv_timer_is_current(uint16_t subtype, const uint8_t* payload, uint32_t length) {
    uint32_t id = 0;
    if (length >= sizeof(id)) {
        memcpy(&id, payload, sizeof(id));
        return id == *prv_timer_slot(subtype);
    }
    return true;
}

static void prv_on_timer(uint16_t subtype, const uint8_t* payload, uint32_t length) {
    if (subtype > kqx_devbridge_timer_retry || !prv_timer_is_current(subtype, payload, length)) {
        return;
    }
    if (subtype != kqx_devbridge_timer_keep_alive) {
        s_timer_due[subtype].store(0);
    }
    switch (subtype) {
        case kqx_devbridge_timer_initialize:
            Qx_DebugLog(kQxDebugLogLevel_Error, "Developer bridge host did not initialize in time");
            prv_schedule_reconnect(0, 0);
            break;
        case kqx_devbridge_timer_inactivity:
            Qx_DebugLog(kQxDebugLogLevel_Error, "Developer bridge disconnecting due to server inactivity timeout");
            prv_schedule_reconnect(0, 0);
            break;
        case kqx_devbridge_timer_keep_alive:
            if (s_endpoint != nullptr && s_state.load() == kqx_devbridge_initialized) {
                Qx_DeveloperBridgeProtocol_SendPing(s_endpoint);
            }
            s_timer_due[subtype].store(Qx_Vos_TimerGetExpiryMs(s_socket_activity_keep_alive_handle));
            break;
        default: prv_connect(); break;
    }
}

static void prv_on_bridge_msg(uint16_t subtype, uint8_t* payload, uint32_t length) {
    bool initialized = s_state.load() == kqx_devbridge_initialized;
    switch (subtype) {
        case kqx_devbridge_msg_connect:
            s_failure_run_ms = 0;
            prv_timer_delete(kqx_devbridge_timer_retry);
            prv_connect();
            break;
        case kqx_devbridge_msg_initialize_done:
            prv_timer_disarm(kqx_devbridge_timer_initialize);
            if (s_state.load() == kqx_devbridge_connected) {
                s_initialized_at.store(Qx_Vos_GetTicksMs());
                prv_set_state(kqx_devbridge_initialized);
                s_failure_run_ms = 0;
            } else {
                Qx_DebugLog(kQxDebugLogLevel_Error, "Initialize request while in wrong state");
            }
            break;
        case kqx_devbridge_msg_disconnect:
            s_failure_run_ms = 0;
            prv_timer_delete(kqx_devbridge_timer_retry);
            prv_disconnect(kqx_devbridge_disconnected);
            break;
        case kqx_devbridge_msg_console: {
            tQxDevBridgeQueuedConsole q = {};
            memcpy(&q, payload, length < sizeof(q) ? length : sizeof(q));
            if (initialized && s_endpoint != nullptr) {
                Qx_DeveloperBridgeProtocol_SendConsoleMessage(s_endpoint, &q);
            }
            prv_free_console(&q);
            break;
        }
        case kqx_devbridge_msg_trace: {
            tQxDevBridgeQueuedTrace q = {};
            memcpy(&q, payload, length < sizeof(q) ? length : sizeof(q));
            if (initialized && s_endpoint != nullptr) {
                Qx_DeveloperBridgeProtocol_SendTraceMessage(s_endpoint, &q);
            }
            prv_free_trace(&q);
            break;
        }
        case kqx_devbridge_msg_eval_result: {
            tQxDevBridgeEvalResult* result = nullptr;
            memcpy(&result, payload, sizeof(result));
            if (result != nullptr) {
                Qx_DeveloperBridgeProtocol_SendEvalResult(initialized ? s_endpoint : nullptr, result);
            }
            free(result);
            break;
        }
        case kqx_devbridge_msg_install_result: {
            tQxDevBridgeInstallJob* job = nullptr;
            memcpy(&job, payload, length < sizeof(job) ? length : sizeof(job));
            // Answered only on the connection that is still initialized;
            // otherwise the job is released without an answer.
            Qx_DeveloperBridgeProtocol_SendInstallResult(&s_context, initialized ? s_endpoint : nullptr, job);
            break;
        }
        case kqx_devbridge_msg_heap_snapshot: {
            int32_t ready[2] = {};
            memcpy(ready, payload, length < sizeof(ready) ? length : sizeof(ready));
            Qx_DeveloperBridgeProtocol_SendHeapSnapshot(&s_context, initialized ? s_endpoint : nullptr, ready[0] != 0,
                                                        ready[1]);
            break;
        }
        case kqx_devbridge_msg_lifecycle: {
            uint32_t pair[2] = {};
            memcpy(pair, payload, length < sizeof(pair) ? length : sizeof(pair));
            if (initialized && s_endpoint != nullptr) {
                Qx_DeveloperBridgeProtocol_SendLifecycle(s_endpoint, pair[0], pair[1]);
            }
            if (pair[1] == kqx_devbridge_app_closed) {
                Qx_DeveloperBridgeProtocol_AppClosed(&s_context, initialized ? s_endpoint : nullptr, pair[0]);
            }
            break;
        }
        default: Qx_DebugLog(kQxDebugLogLevel_Error, "Unhandled Developer Bridge msg_type: %d", subtype); break;
    }
}

static void prv_on_websocket(uint16_t subtype, const uint8_t* payload, uint32_t length) {
    if (s_websocket == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Got a websocket message but we don't have a websocket");
        return;
    }
    switch (subtype) {
        case kqx_ws_event_connected:
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Developer bridge websocket connected");
            // Timers first: whoever sees Connected finds them armed.
            if (s_socket_activity_keep_alive_handle != 0 &&
                Qx_Vos_TimerEnableRelClock(s_socket_activity_keep_alive_handle, QX_DEVBRIDGE_KEEP_ALIVE_PERIOD_CODE) ==
                    kqx_ok) {
                s_timer_due[kqx_devbridge_timer_keep_alive].store(
                    Qx_Vos_TimerGetExpiryMs(s_socket_activity_keep_alive_handle));
            }
            // A relay that never initializes must not hold the link for ever.
            prv_timer_arm_once(kqx_devbridge_timer_initialize, QX_DEVBRIDGE_INITIALIZE_TIMEOUT_MS);
            prv_set_state(kqx_devbridge_connected);
            break;
        case kqx_ws_event_data: {
            // One event stands for every message that came until a read finds
            // none: each is read and answered, in order.
            uint32_t n = 0;
            while (s_websocket != nullptr) {
                memset(s_receive_buf, 0, sizeof(s_receive_buf));
                if (!Qx_WebSocket_ReadMessage(s_websocket, s_receive_buf, QX_DEVBRIDGE_BUFFER_SIZE, &n)) {
                    break;
                }
                if (n != 0 && s_endpoint != nullptr) {
                    Qx_JsonRpc_Receive(s_endpoint, s_receive_buf, n);
                }
            }
            if (s_websocket != nullptr) {
                prv_timer_arm_once(kqx_devbridge_timer_inactivity, QX_DEVBRIDGE_INACTIVITY_MS);
            }
            break;
        }
        case kqx_ws_event_closed: {
            tQxWebSocketClose record = {};
            memcpy(&record, payload, length < sizeof(record) ? length : sizeof(record));
            Qx_DebugLog(kQxDebugLogLevel_Error, "Developer bridge websocket closed (reason %d code %d)",
                        static_cast<int>(record.reason), static_cast<int>(record.close_code));
            s_close_code.store(record.close_code);
            if (record.reason != 0) {
                prv_schedule_reconnect(record.reason, record.retry_at);
            } else {
                prv_schedule_reconnect(0, 0);
            }
            break;
        }
        default: break;
    }
}

// The UI library's document errors, as console messages of the device.
static eQxStatus prv_send_glue_console(const char* source, int32_t line, int32_t column, uint32_t kind,
                                       const char* message) {
    tQxDevBridgeConsoleMsg msg = {0, source, line, column, kind, message};
    return Qxpub_DeveloperBridge_SendConsoleMessage(&msg);
}

void Qx_DeveloperBridge_Thread(void* arg) {
    (void)arg;
    prv_init_mutex();
    QxGuiGlue_SetConsoleHook(prv_send_glue_console);
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate(kQueueName, QX_DEVBRIDGE_QUEUE_DEPTH, QX_DEVBRIDGE_MSG_SIZE);
    QX_CHECK_AT(queue > 0, kQxSource, 2);
    s_queue.store(queue);
    QX_CHECK_AT(Qxsys_InitTracking_SetStage(kqx_init_stage_devbridge) == kqx_ok, kQxSource, 3);
    for (;;) {
        uint8_t payload[QX_DEVBRIDGE_MSG_SIZE] = {};
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint32_t time = 0;
        uint32_t length = 0;
        eQxStatus rc = Qx_Vos_MsgQueueReceive(queue, -1, &type, &subtype, &time, payload, sizeof(payload), &length);
        if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Developer Bridge thread error: %d", static_cast<int>(rc));
            continue;
        }
        switch (type) {
            case kqx_msg_timer: prv_on_timer(subtype, payload, length); break;
            case kqx_msg_devbridge: prv_on_bridge_msg(subtype, payload, length); break;
            case kqx_msg_websocket: prv_on_websocket(subtype, payload, length); break;
            default: break;
        }
    }
}
