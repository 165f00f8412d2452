#include "products/common/src/vimo_stubs/qx_sim_control_server.h"

#include <arpa/inet.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_app_comm_sim.h"
#include "products/common/src/vimo_stubs/qx_heart_rate_sim.h"
#include "products/common/src/vimo_stubs/qx_service_alt_sim.h"
#include "products/common/src/vimo_stubs/qx_service_conn_gps_sim.h"
#include "products/common/src/vimo_stubs/qx_service_offwrist_sim.h"
#include "products/common/src/vimo_stubs/qx_service_sensorhub_sim.h"
#include "products/common/src/vimo_stubs/qx_sim_control_protocol.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qx_websocket_sim.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr_notify.h"
#include "qx_private/qx_system/qxsys_devbridge.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_system/qxsys_init_tracking.h"
#include "qx_private/qx_util/qx_field_reader.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_sim_control_server.cpp";

static constexpr uint32_t QX_SIMCTL_BUFFER_SIZE = 524288;
// How long the request thread waits at a time for a client's answers to go
// out before it reads the client's next request, looking for a new client meanwhile.
static constexpr int32_t QX_SIMCTL_ROOM_POLL_MS = 10;
static constexpr uint32_t QX_SIMCTL_QUEUE_DEPTH = 64;
static constexpr uint32_t QX_SIMCTL_QUEUE_MSG_SIZE = 32;
static constexpr uint16_t QX_SIMCTL_LAUNCHER_STATUS = 101;
static constexpr uint16_t QX_SIMCTL_APPCOMM_FILE = 0xFFFF;
static constexpr uint32_t QX_SIMCTL_APP_STARTED = 5;
static constexpr uint8_t QX_SIMCTL_LAST_APP_ID = 126;

static std::atomic<tQxVosMsgQueueHandle> s_request_queue{0};  // "SimControl"
static std::atomic<tQxVosMsgQueueHandle> s_notify_queue{0};   // "SimControlNotif"
static tQxVosMutex s_client_mutex;                            // "SimCtlSrvCl": the three below
static sQxWebSocket* s_client = nullptr;
static std::atomic<uint32_t> s_channel_state{kqx_simctl_no_client};
static std::atomic<uint16_t> s_port{0};

// Answers on the request thread and messages of the notification thread never share a buffer.
static tQxJsonRpcCtx* s_receiving = nullptr;
static tQxJsonRpcCtx* s_sending = nullptr;
static char s_rx_values[QX_SIMCTL_BUFFER_SIZE];
static char s_rx_params[QX_SIMCTL_BUFFER_SIZE];
static char s_tx_values[QX_SIMCTL_BUFFER_SIZE];
static char s_tx_params[QX_SIMCTL_BUFFER_SIZE];
static char s_receive_buffer[QX_SIMCTL_BUFFER_SIZE + 1];
static int32_t s_display_handle = 0;

static int32_t prv_ignore_error(tQxJsonRpcCtx* ep, const char* id, int32_t code, const char* message, const char* data,
                                uint32_t data_length, void* user) {
    (void)ep;
    (void)id;
    (void)code;
    (void)message;
    (void)data;
    (void)data_length;
    (void)user;
    return 0;
}

static void prv_send_text(tQxJsonRpcCtx* ep, const char* message, uint32_t length, void* user) {
    (void)user;
    Qx_SimControlServer_SendText(ep, message, length);
}

static const tQxJsonRpcTemplate kQxSimCtlEndpoint = {
    Qx_SimControlProtocol_HandleRequest,
    Qx_SimControlProtocol_HandleNotification,
    Qx_SimControlProtocol_HandleResult,
    prv_ignore_error,
    prv_send_text,
    nullptr,
};

static void prv_lock() {
    QX_CHECK_AT(Qx_Vos_MutexLock(&s_client_mutex, QX_VOS_WAIT_FOREVER) == kqx_ok, kQxSource, __LINE__);
}
static void prv_unlock() { QX_CHECK_AT(Qx_Vos_MutexUnlock(&s_client_mutex) == kqx_ok, kQxSource, __LINE__); }

eQxSimCtlChannelState Qx_SimControlServer_GetChannelState() {
    return static_cast<eQxSimCtlChannelState>(s_channel_state.load());
}

// The frame the client was sent last, in wire order, so that a presented frame
// that changed nothing is not sent again. Cleared (s_last_sent_length 0) when
// the stream starts, so a client's first frame always goes out. GUI thread, and
// the client lock for the clearing.
static uint8_t s_last_sent[QX_SIMCTL_FRAME_BYTES];
static uint64_t s_last_sent_length = 0;

void Qx_SimControlServer_EnableFrames() {
    prv_lock();
    s_last_sent_length = 0;
    prv_unlock();
    s_channel_state = kqx_simctl_streaming_frames;
}

uint16_t Qx_SimControlServer_GetPort() { return s_port.load(); }

// Never waits: a client that does not read must not hold up the thread that
// sends (and with it the next client). A full frame queue drops the message;
// the request thread reads a client's next request only once there is room
// for its answer (prv_wait_for_room), so a client that reads loses none.
void Qx_SimControlServer_SendText(tQxJsonRpcCtx* ep, const char* bytes, uint32_t length) {
    (void)ep;
    prv_lock();
    if (s_client == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Sending while the simulator control channel is disconnected");
    } else if (Qx_WebSocket_SendText(s_client, bytes, length) == 0 && length != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Warning, "Simulator control client not reading: a message was dropped");
    }
    prv_unlock();
}

eQxStatus Qx_SimControlServer_SendBinary(const uint8_t* bytes, uint64_t length) {
    prv_lock();
    if (s_client != nullptr) {
        Qx_WebSocket_SendBinary(s_client, bytes, static_cast<uint32_t>(length));
    }
    prv_unlock();
    return kqx_ok;
}

// The window shell hands red, green, blue, 255 pixels; the client reads each as
// a little-endian ARGB word: blue, green, red, alpha.
void Qx_SimControlServer_ToWireOrder(const uint8_t* pixels, uint8_t* out, uint64_t byte_count) {
    for (uint64_t i = 0; i + 3 < byte_count; i += 4) {
        out[i] = pixels[i + 2];
        out[i + 1] = pixels[i + 1];
        out[i + 2] = pixels[i];
        out[i + 3] = pixels[i + 3];
    }
}

// Only the GUI thread sends frames, so one buffer serves. A frame whose bytes
// are those the client has already been sent is not sent again.
eQxStatus Qx_SimControlServer_SendFrame(const uint8_t* pixels, uint64_t byte_count) {
    static uint8_t s_frame[QX_SIMCTL_FRAME_BYTES];
    if (pixels == nullptr || byte_count > sizeof(s_frame)) {
        return kqx_invalid_param;
    }
    Qx_SimControlServer_ToWireOrder(pixels, s_frame, byte_count);
    prv_lock();
    const bool same = s_last_sent_length == byte_count && memcmp(s_last_sent, s_frame, byte_count) == 0;
    if (!same && s_client != nullptr &&
        Qx_WebSocket_SendBinary(s_client, s_frame, static_cast<uint32_t>(byte_count)) != 0) {
        memcpy(s_last_sent, s_frame, byte_count);
        s_last_sent_length = byte_count;
    }
    prv_unlock();
    return kqx_ok;
}

static bool prv_is_loopback(const char* host) {
    in_addr address = {};
    if (inet_pton(AF_INET, host, &address) == 1) {
        return (ntohl(address.s_addr) >> 24) == 127;
    }
    return strcmp(host, "localhost") == 0 || strcmp(host, "::1") == 0;
}

eQxStatus Qx_SimControlServer_Start(const char* host, uint16_t port) {
    QX_CHECK_AT(host != nullptr, kQxSource, __LINE__);
    Qx_SimControlProtocol_Init();
    QX_CHECK_AT(Qx_Vos_MutexCreate(&s_client_mutex, "SimCtlSrvCl") == kqx_ok, kQxSource, __LINE__);
    QX_CHECK_AT(s_request_queue.load() > 0, kQxSource, __LINE__);
    if (!prv_is_loopback(host)) {
        Qx_DebugLog(kQxDebugLogLevel_Warning,
                    "Simulator control server bound to %s: anyone who can reach it controls the simulator", host);
    }
    tQxWebSocketServerRequest request = {host, port, s_request_queue.load(), QX_SIMCTL_BUFFER_SIZE};
    uint16_t bound = 0;
    eQxStatus created = Qx_WebSocket_CreateServerOnPort(&request, &bound);
    if (created != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Simulator control server cannot listen on %s:%u", host,
                    static_cast<unsigned>(port));
        return created;
    }
    s_port = bound;
    s_receiving =
        Qx_JsonRpc_Create(&kQxSimCtlEndpoint, &kQxJsonFieldReader, s_rx_values, s_rx_params, QX_SIMCTL_BUFFER_SIZE);
    QX_CHECK_AT(s_receiving != nullptr, kQxSource, __LINE__);
    s_sending =
        Qx_JsonRpc_Create(&kQxSimCtlEndpoint, &kQxJsonFieldReader, s_tx_values, s_tx_params, QX_SIMCTL_BUFFER_SIZE);
    QX_CHECK_AT(s_sending != nullptr, kQxSource, __LINE__);

    tQxVosMsgQueueHandle notify = s_notify_queue.load();
    QX_CHECK_AT(Qxpub_DeveloperBridge_Register(notify) == kqx_ok, kQxSource, __LINE__);
    s_display_handle = Qxpub_Display_Register(notify);
    QX_CHECK_AT(s_display_handle > 0, kQxSource, __LINE__);
    QX_CHECK_AT(Qxpub_Display_Start(s_display_handle) == kqx_ok, kQxSource, __LINE__);
    uint8_t foreground = Qx_Gui_Launcher_GetForegroundAppId();
    if (foreground >= 1 && foreground <= QX_SIMCTL_LAST_APP_ID) {
        uint32_t record[4] = {foreground, QX_SIMCTL_APP_STARTED, 0, 0};
        Qx_Vos_MsgQueueSend(notify, kqx_msg_launcher, QX_SIMCTL_LAUNCHER_STATUS, Qx_Vos_GetTimeMs(), record,
                            sizeof(record));
    }
    QX_CHECK_AT(Qxsys_Appmgr_RegisterListener(notify) == kqx_ok, kQxSource, __LINE__);
    QX_CHECK_AT(Qx_AppComm_RegisterPeerQueue(notify) == kqx_ok, kQxSource, __LINE__);
    QX_CHECK_AT(Qx_ServiceConnGps_SetNotifyQueue(notify) == kqx_ok, kQxSource, __LINE__);
    QX_CHECK_AT(Qx_HeartRateSim_SetNotifyQueue(notify) == kqx_ok, kQxSource, __LINE__);
    QX_CHECK_AT(Qx_ServiceSensorHub_SetNotifyQueue(notify) == kqx_ok, kQxSource, __LINE__);
    QX_CHECK_AT(Qx_ServiceAlt_SetNotifyQueue(notify) == kqx_ok, kQxSource, __LINE__);
    QX_CHECK_AT(Qx_ServiceOffWrist_SetNotifyQueue(notify) == kqx_ok, kQxSource, __LINE__);
    return kqx_ok;
}

// A new client always replaces the old one and must send "initialize" again.
static void prv_client_connected(sQxWebSocket* connection) {
    prv_lock();
    if (s_client != nullptr) {
        Qx_WebSocket_Close(s_client);
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Simulator control websocket client connected");
    s_client = connection;
    s_last_sent_length = 0;
    s_channel_state = kqx_simctl_client_connected;
    prv_unlock();
}

// The transport names the closed connection: a replaced client's late close
// leaves the current one in place. A close with no client is ignored.
static void prv_client_closed(const uint8_t* payload, uint32_t length) {
    sQxWebSocket* connection = nullptr;
    if (length >= sizeof(tQxWebSocketServerClose)) {
        tQxWebSocketServerClose event;
        memcpy(&event, payload, sizeof(event));
        connection = event.connection;
    }
    prv_lock();
    if (s_client == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Warning, "Simulator control close event with no client");
    } else if (connection == s_client) {
        Qx_WebSocket_Close(s_client);
        s_client = nullptr;
        s_channel_state = kqx_simctl_no_client;
    }
    prv_unlock();
}

static bool prv_receive(tQxVosMsgQueueHandle queue, int32_t limit_ms, const char* error_line, uint16_t* type,
                        uint16_t* subtype, uint8_t* payload, uint32_t* length);

// A connect or a close; false for any other message (a data event, which the
// reading loop answers by reading).
static bool prv_connection_event(uint16_t type, uint16_t subtype, const uint8_t* payload, uint32_t length) {
    if (type != kqx_msg_websocket) {
        return true;
    }
    if (subtype == kqx_ws_event_connected && length >= sizeof(sQxWebSocket*)) {
        sQxWebSocket* connection = nullptr;
        memcpy(&connection, payload, sizeof(connection));
        prv_client_connected(connection);
        return true;
    }
    if (subtype == kqx_ws_event_closed) {
        prv_client_closed(payload, length);
        return true;
    }
    return false;
}

// While the client's frame queue is full, its next request is not read: its
// answer would have no room. The client's own sends back up meanwhile, as when
// it reads slowly; a client that never reads is simply not served. Connects and
// closes go on being handled here, so a new client replaces it at once.
static void prv_wait_for_room(tQxVosMsgQueueHandle queue) {
    for (;;) {
        prv_lock();
        const bool full = s_client != nullptr && Qx_WebSocket_SendRoom(s_client) == kqx_queue_full;
        prv_unlock();
        if (!full) {
            return;
        }
        uint8_t payload[QX_SIMCTL_QUEUE_MSG_SIZE];
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint32_t length = 0;
        if (prv_receive(queue, QX_SIMCTL_ROOM_POLL_MS, nullptr, &type, &subtype, payload, &length)) {
            (void)prv_connection_event(type, subtype, payload, length);
        }
    }
}

// One data event stands for every message that arrived until a read finds
// none, so each is read and answered here, in order.
static void prv_client_data(tQxVosMsgQueueHandle queue) {
    for (;;) {
        prv_wait_for_room(queue);
        prv_lock();
        sQxWebSocket* client = s_client;
        uint32_t n = 0;
        const bool taken =
            client != nullptr && Qx_WebSocket_ReadMessage(client, s_receive_buffer, QX_SIMCTL_BUFFER_SIZE, &n);
        prv_unlock();
        if (!taken) {
            return;
        }
        s_receive_buffer[n] = '\0';
        if (n > 0 && s_receiving != nullptr) {
            Qx_JsonRpc_Receive(s_receiving, s_receive_buffer, n);
        }
    }
}

// The queue is published before its stage is marked: the start, which waits
// for the stages, reads it at once (published after, a loaded machine saw the
// start find no queue and end the process).
static tQxVosMsgQueueHandle prv_open_queue(const char* name, uint32_t stage,
                                           std::atomic<tQxVosMsgQueueHandle>* published) {
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate(name, QX_SIMCTL_QUEUE_DEPTH, QX_SIMCTL_QUEUE_MSG_SIZE);
    QX_CHECK_AT(queue > 0, kQxSource, __LINE__);
    published->store(queue);
    QX_CHECK_AT(Qxsys_InitTracking_SetStage(stage) == kqx_ok, kQxSource, __LINE__);
    return queue;
}

// One message of a server queue, waiting up to limit_ms (-1: without end); a
// receive error is logged when error_line is given.
static bool prv_receive(tQxVosMsgQueueHandle queue, int32_t limit_ms, const char* error_line, uint16_t* type,
                        uint16_t* subtype, uint8_t* payload, uint32_t* length) {
    uint32_t time = 0;
    eQxStatus rc =
        Qx_Vos_MsgQueueReceive(queue, limit_ms, type, subtype, &time, payload, QX_SIMCTL_QUEUE_MSG_SIZE, length);
    if (rc != kqx_ok) {
        if (error_line != nullptr) {
            Qx_DebugLog(kQxDebugLogLevel_Error, error_line, static_cast<int>(rc));
        }
        return false;
    }
    return true;
}

void Qx_SimControlServer_Thread(void* arg) {
    (void)arg;
    // A test tool waits for each answer: a request should not wait for a processor.
    (void)Qx_Vos_ThreadAskPromptWakeups();
    tQxVosMsgQueueHandle queue = prv_open_queue("SimControl", kqx_init_stage_sim_control, &s_request_queue);
    for (;;) {
        uint8_t payload[QX_SIMCTL_QUEUE_MSG_SIZE];
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint32_t length = 0;
        if (!prv_receive(queue, -1, "Simulator control thread error: %d", &type, &subtype, payload, &length)) {
            continue;
        }
        if (!prv_connection_event(type, subtype, payload, length) && subtype == kqx_ws_event_data) {
            prv_client_data(queue);
        }
    }
}

void Qx_SimControlServer_NotifyThread(void* arg) {
    (void)arg;
    tQxVosMsgQueueHandle queue = prv_open_queue("SimControlNotif", kqx_init_stage_sim_control_notif, &s_notify_queue);
    for (;;) {
        uint8_t payload[QX_SIMCTL_QUEUE_MSG_SIZE];
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint32_t length = 0;
        if (!prv_receive(queue, -1, "Simulator control event proxy thread error: %d", &type, &subtype, payload,
                         &length)) {
            continue;
        }
        if (s_sending == nullptr) {
            continue;
        }
        Qx_SimControlProtocol_Dispatch(s_sending, type, subtype, payload, length);
    }
}

void Qx_SimControlServer_NotifyAppStatus(const uint32_t* record) {
    QX_CHECK_AT(record != nullptr, kQxSource, __LINE__);
    tQxVosMsgQueueHandle queue = s_notify_queue.load();
    if (queue > 0) {
        Qx_Vos_MsgQueueSend(queue, kqx_msg_launcher, QX_SIMCTL_LAUNCHER_STATUS, Qx_Vos_GetTimeMs(), record,
                            4 * sizeof(uint32_t));
    }
}

void Qx_SimControlServer_NotifyAppCommFile(uint32_t app_id, uint32_t file_id, const char* path, const char* file_name) {
    tQxSimCtlAppFileNotice* notice = static_cast<tQxSimCtlAppFileNotice*>(calloc(1, sizeof(tQxSimCtlAppFileNotice)));
    QX_CHECK_AT(notice != nullptr, kQxSource, __LINE__);
    notice->app_id = app_id;
    notice->file_id = file_id;
    eQxVfsAccess access;
    if (path == nullptr || Qx_Vfs_ResolveHostPath(path, notice->host_path, &access) != kqx_ok) {
        notice->host_path[0] = '\0';
    }
    if (file_name != nullptr) {
        memcpy(notice->file_name, file_name, strnlen(file_name, sizeof(notice->file_name)));
    }
    notice->terminator = '\0';
    tQxVosMsgQueueHandle queue = s_notify_queue.load();
    if (queue <= 0 || Qx_Vos_MsgQueueSend(queue, kqx_msg_appcomm, QX_SIMCTL_APPCOMM_FILE, Qx_Vos_GetTimeMs(), &notice,
                                          sizeof(notice)) != kqx_ok) {
        free(notice);
    }
}
