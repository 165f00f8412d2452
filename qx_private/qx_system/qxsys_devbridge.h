#pragma once
// The developer bridge: JSON-RPC over a websocket to a relay. The thread
// "DeveloperBridge" owns the connection, its state machine, timers and back-off;
// every other thread reaches it through the Qxpub_DeveloperBridge_ functions,
// which post to its queue "DBridge".
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_util/qx_field_reader.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

enum eQxDevBridgeState : int32_t {
    kqx_devbridge_unauthorized = -7,
    kqx_devbridge_reconnect_backoff = -6,
    kqx_devbridge_wifi_preempted = -5,
    kqx_devbridge_wifi_not_configured = -4,
    kqx_devbridge_battery_too_low = -3,
    kqx_devbridge_wifi_failed = -2,
    kqx_devbridge_websocket_failed = -1,
    kqx_devbridge_disconnected = 0,
    kqx_devbridge_wifi_connecting = 1,
    kqx_devbridge_websocket_connecting = 2,
    kqx_devbridge_connected = 3,
    kqx_devbridge_initialized = 4,
};

// Subtypes of kqx_msg_devbridge on "DBridge"; subtype 0 is also the state-change
// notice to the registered client.
enum eQxDevBridgeMsgType : uint16_t {
    kqx_devbridge_msg_connect = 0,
    kqx_devbridge_msg_initialize_done = 1,
    kqx_devbridge_msg_disconnect = 2,
    kqx_devbridge_msg_console = 3,
    kqx_devbridge_msg_trace = 4,
    kqx_devbridge_msg_eval_result = 5,
    kqx_devbridge_msg_lifecycle = 6,
    kqx_devbridge_msg_install_result = 7,
    kqx_devbridge_msg_heap_snapshot = 8,
};

// Subtypes of the bridge's four kqx_msg_timer timers.
enum eQxDevBridgeTimer : uint16_t {
    kqx_devbridge_timer_initialize = 0,
    kqx_devbridge_timer_inactivity = 1,
    kqx_devbridge_timer_keep_alive = 2,
    kqx_devbridge_timer_retry = 3,
};

enum eQxDevBridgeLifecycle : uint32_t {
    kqx_devbridge_app_running = 1,
    kqx_devbridge_app_closed = 2,
    kqx_devbridge_service_running = 3,
    kqx_devbridge_service_closed = 4,
};

constexpr int32_t QX_DEVBRIDGE_STATE_MIN = -7;
constexpr int32_t QX_DEVBRIDGE_STATE_MAX = 4;
constexpr uint32_t QX_DEVBRIDGE_STATE_NAMES = 12;
constexpr uint32_t QX_DEVBRIDGE_QUEUE_DEPTH = 64;
constexpr uint32_t QX_DEVBRIDGE_MSG_SIZE = 56;
constexpr uint32_t QX_DEVBRIDGE_BUFFER_SIZE = 8192;
constexpr uint32_t QX_DEVBRIDGE_URL_MAX = 128;  // characters
constexpr uint32_t QX_DEVBRIDGE_URL_SIZE = QX_DEVBRIDGE_URL_MAX + 1;
constexpr uint32_t QX_DEVBRIDGE_TEXT_SIZE = 256;             // queued copies, terminator included
constexpr uint32_t QX_DEVBRIDGE_KEEP_ALIVE_PERIOD_CODE = 3;  // 30 s on the clock
constexpr uint32_t QX_DEVBRIDGE_INACTIVITY_MS = 60000;
constexpr uint32_t QX_DEVBRIDGE_INITIALIZE_TIMEOUT_MS = 30000;
constexpr uint32_t QX_DEVBRIDGE_BACKOFF_CAP_S = 15;
constexpr uint32_t QX_DEVBRIDGE_EVAL_VALUE_SIZE = 135;

struct tQxDevBridgeConsoleMsg {
    uint8_t from_host;
    const char* source;  // script path, or null
    int32_t line;
    int32_t column;
    uint32_t kind;  // 0 log, 1 info, 2 warn, 3 error
    const char* message;
};
static_assert(sizeof(tQxDevBridgeConsoleMsg) == 40, "the queued console record is 40 bytes");

struct tQxDevBridgeTraceMsg {
    uint32_t kind;  // 0 trace, 1 assert, 2 exception
    const char* message;
    uint64_t frame_count;
    const char* const* frame_sources;
    const int32_t* frame_lines;
    const int32_t* frame_columns;
};
static_assert(sizeof(tQxDevBridgeTraceMsg) == 48, "the queued trace record is 48 bytes");

struct tQxDevBridgeEvalResult {
    uint64_t eval_token;
    uint8_t success;
    char value[QX_DEVBRIDGE_EVAL_VALUE_SIZE];
};

// The endpoint's user context.
struct tQxDevBridgeContext {
    uint32_t generation;      // one more at every connect attempt
    tQxFieldReaderFn reader;  // JSON at each connect; CBOR after the host asks
    uint32_t flags;
};
constexpr uint32_t QX_DEVBRIDGE_FLAG_INITIALIZED = 1u << 0;
constexpr uint32_t QX_DEVBRIDGE_FLAG_ENCODING_NONE = 1u << 1;

// The display name of a state ("Connected"); null outside -7..4.
const char* Qx_DeveloperBridge_StateName(int32_t state);

eQxStatus Qxpub_DeveloperBridge_Connect();
eQxStatus Qxpub_DeveloperBridge_Disconnect();
eQxStatus Qxpub_DeveloperBridge_InitializeDone();
// Null clears the override. 1 unless "ws://" or "wss://" and at most 128
// characters; 2 when the copy cannot be made.
eQxStatus Qxpub_DeveloperBridge_SetUrl(const char* url);
// The URL a connect would use, bounded by size; gives the source text's length.
uint32_t Qxpub_DeveloperBridge_GetUrl(char* buffer, uint32_t size);
eQxStatus Qxpub_DeveloperBridge_GetState(int32_t* state);
eQxStatus Qxpub_DeveloperBridge_GetCloseCode(uint16_t* code);
bool Qxpub_DeveloperBridge_IsInitialized();
// Time since the bridge became Initialized; 15 unless it is.
eQxStatus Qxpub_DeveloperBridge_GetTimestamp(uint32_t* seconds, uint16_t* milliseconds);
// The one client told of every state change (kqx_msg_devbridge subtype 0). 18
// while another is registered; 3 when its channel cannot be opened.
eQxStatus Qxpub_DeveloperBridge_Register(tQxVosMsgQueueHandle queue);
eQxStatus Qxpub_DeveloperBridge_Unregister(tQxVosMsgQueueHandle queue);
eQxStatus Qxpub_DeveloperBridge_SendConsoleMessage(const tQxDevBridgeConsoleMsg* msg);
eQxStatus Qxpub_DeveloperBridge_SendTraceMessage(const tQxDevBridgeTraceMsg* msg);
eQxStatus Qxpub_DeveloperBridge_SendEvalResult(bool success, const char* value, uint64_t eval_token);
eQxStatus Qxpub_DeveloperBridge_NotifyLifecycle(uint32_t app_id, uint32_t kind);

// Creates the heap-snapshot handle table "JsHpSnp".
eQxStatus Qx_DeveloperBridgeProtocol_Init();
// Body of "DeveloperBridge": queue "DBridge", stage 3, then serves its queue.
void Qx_DeveloperBridge_Thread(void* arg);

// Test seams. The retry hook sees every back-off delay the bridge schedules and
// gives the milliseconds to arm the retry timer for.
typedef uint32_t (*tQxDevBridgeRetryHookFn)(uint32_t delay_seconds);
void Qx_DeveloperBridge_SetRetryHook(tQxDevBridgeRetryHookFn hook);
// Due time (ms since 1970, 32 bits) of one of the bridge's timers; 0 when it is not armed.
uint32_t Qx_DeveloperBridge_GetTimerDue(eQxDevBridgeTimer timer);
