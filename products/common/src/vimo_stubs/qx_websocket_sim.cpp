#include "products/common/src/vimo_stubs/qx_websocket_sim.h"

#include <arpa/inet.h>
#include <libwebsockets.h>
#include <netdb.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "products/common/src/vimo_stubs/qx_assistant_sim.h"
#include "qx_private/qx_http/qx_http_utils.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qxutil_version.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

#ifndef QX_SOURCE_REVISION
#define QX_SOURCE_REVISION "0000000000"
#endif

static constexpr char kQxSource[] = "products/common/src/vimo_stubs/qx_websocket_sim";
static constexpr char kProtocolName[] = "generic";
static constexpr char kCaFile[] = "Resources/cacert.pem";
static constexpr uint32_t QX_WS_HEADER_VALUE_SIZE = 128;
static constexpr uint32_t QX_WS_AUTH_SIZE = 1024;
static constexpr uint8_t kFrameText = 0;
static constexpr uint8_t kFrameBinary = 1;
// The most bytes of one incoming message read before the connection is closed
// as too large (1009): past the owner's limit a message is cut, but a peer
// whose frame header claims more than this would keep it reading for ever.
static constexpr uint64_t QX_WS_MAX_MESSAGE_READ = 16u << 20;
// Complete messages held for the owner before the connection stops being read;
// it is read again once the owner has taken half of them.
static constexpr uint32_t QX_WS_MAX_QUEUED_MESSAGES = 1024;
// After a close frame of its own the transport goes on reading, and drops what
// it reads, until the peer answers with its close, for at most this long.
static constexpr int QX_WS_CLOSE_DRAIN_S = 10;
// A closed connection whose peer takes nothing more (its socket stays full)
// has no writable turn to close in: it is hung up after this long.
static constexpr int QX_WS_STUCK_CLOSE_S = 2;
// The one websocket version a handshake may ask for (RFC 6455).
static constexpr char kWsVersion[] = "13";
// The library's write kind for a close frame, which its header keeps to itself.
static constexpr int QX_WS_WRITE_CLOSE = 4;
static_assert(LWS_PRE <= QX_WS_FRAME_HEADROOM, "the library's headroom fits in front of a frame's data");

enum eQxWsState : uint32_t { kWsClosed = 0, kWsConnecting = 1, kWsOpen = 2 };

// Where a client's host name lookup stands: it runs on a thread of its own,
// so a slow name server never holds up the other connections.
enum eQxWsLookup : uint8_t { kLookupNone = 0, kLookupRunning = 1, kLookupDone = 2, kLookupFailed = 3 };

struct tQxWsMessage {
    tQxWsMessage* next;
    uint64_t length;
    uint8_t* bytes;
};

struct tQxWsFrame {
    tQxWsFrame* next;
    uint8_t type;
    uint64_t length;
    uint64_t sent;
    // data follows at QX_WS_FRAME_HEADROOM bytes from the frame's start
};

struct sQxWebSocket {
    sQxWebSocket* next;
    uint32_t state;
    char* url;
    char* text1;
    char* text2;
    tQxVosMsgQueueHandle owner;
    uint64_t user_value;
    struct lws* wsi;
    tQxVosMutex mutex;  // "WSMtx"
    // Taken, without the record's lock, to post a data event, and by a close
    // with it: owner_gone is written under both, so no event follows a close.
    pthread_mutex_t announce_lock;
    uint8_t* assembly;
    uint64_t assembly_length;
    uint64_t assembly_read;  // bytes of the message read so far, the cut ones included
    tQxWsMessage* received;
    tQxWsMessage* received_tail;
    uint32_t received_count;
    uint16_t hang_up_status;  // a close the next writable turn carries out (0: none)
    bool draining;            // that close frame is out: input is dropped until the peer's close
    bool close_timeout_set;   // a closed record's connection is hung up if it stays stuck
    bool rx_paused;           // the connection is not read until the owner catches up
    bool rx_resume_wanted;    // ... and the owner has: the service thread reads it again
    tQxWsFrame* frames;
    uint32_t frame_count;
    uint8_t close_requested;
    // Below: the transport's own bookkeeping.
    uint32_t max_message_size;
    bool is_client;
    bool is_listener;
    bool owner_gone;       // the owner closed it: nothing more is posted
    bool connect_pending;  // the service thread still has to ask the library
    bool want_write;
    bool kill_pending;
    bool data_announced;             // a data event is out that no read has answered with "none" yet
    bool assembly_cut;               // the message being assembled outgrew the owner's limit
    bool close_unsent;               // the closing event found the owner's queue full
    tQxWebSocketClose unsent_close;  // ... and waits here for room
    char host[QX_WS_URL_PART_SIZE];
    char path[QX_WS_URL_PART_SIZE];
    uint16_t port;
    bool tls;
    uint64_t serial;                 // tells a lookup's record from a later one at the same address
    uint8_t lookup;                  // eQxWsLookup
    char address[INET6_ADDRSTRLEN];  // the host's numeric address once looked up
};

// A finished host name lookup, waiting for the service thread.
struct tQxWsLookupResult {
    uint64_t serial;
    bool found;
    char address[INET6_ADDRSTRLEN];
};

// A server request handed to the service thread, which alone may touch the library.
struct tQxWsServerOp {
    tQxWebSocketServerRequest request;
    sQxWebSocket* listener;
    bool done;
    eQxStatus result;
    uint16_t bound_port;  // the port the host listens on (port 0 asks the system for one)
};

static std::atomic<struct lws_context*> s_context{nullptr};
static struct lws_vhost* s_client_vhost = nullptr;
static pthread_mutex_t s_create_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t s_ops_cond = PTHREAD_COND_INITIALIZER;
static tQxVosMutex s_sys_mutex;  // "WSSysMtx": the lists and the pending operations
static sQxWebSocket* s_live = nullptr;
static sQxWebSocket* s_to_free = nullptr;
// Server creations waiting for the service thread; CreateServer waits for its own.
static constexpr uint32_t QX_WS_MAX_SERVER_OPS = 4;
static tQxWsServerOp* s_server_ops[QX_WS_MAX_SERVER_OPS];
static uint32_t s_server_op_count = 0;
static std::atomic<bool> s_writes_held{false};
static std::atomic<uint64_t> s_next_serial{1};
static pthread_mutex_t s_lookup_lock = PTHREAD_MUTEX_INITIALIZER;  // s_lookups
// Made once and never destroyed: the service thread and a lookup's thread can
// still reach it while the process's static objects are torn down at its end.
static std::vector<tQxWsLookupResult>& s_lookups = *new std::vector<tQxWsLookupResult>;
static std::atomic<bool> s_service_running{false};
// The library's service call sleeps until its next event, whatever the time
// asked: while a close waits for room in its owner's queue, this timer wakes
// the service thread to try again. Service thread only.
static lws_sorted_usec_list_t s_unsent_close_timer;
static constexpr lws_usec_t QX_WS_UNSENT_CLOSE_RETRY_US = 10 * LWS_US_PER_MS;

int Qx_WebSocket_Callback(struct lws* wsi, enum lws_callback_reasons reason, void* user, void* in, size_t len);

static const struct lws_protocols kProtocols[] = {
    {kProtocolName, Qx_WebSocket_Callback, 0, QX_WS_RX_BUFFER_SIZE, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

static void prv_lock(tQxVosMutex* m) { QX_CHECK_AT(Qx_Vos_MutexLock(m, QX_VOS_WAIT_FOREVER) == kqx_ok, kQxSource, 1); }
static void prv_unlock(tQxVosMutex* m) { QX_CHECK_AT(Qx_Vos_MutexUnlock(m) == kqx_ok, kQxSource, __LINE__); }

static char* prv_strdup(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(n));
    if (copy != nullptr) {
        memcpy(copy, text, n);
    }
    return copy;
}

static void prv_wake() {
    struct lws_context* ctx = s_context.load();
    if (ctx != nullptr) {
        lws_cancel_service(ctx);
    }
}

// ---- context ----

eQxStatus Qx_WebSocket_Init() {
    if (s_context.load() != nullptr) {
        return kqx_ok;
    }
    tQxVosLock lock(&s_create_lock);
    eQxStatus rc = kqx_ok;
    if (s_context.load() == nullptr) {
        Qx_Vos_MutexCreate(&s_sys_mutex, "WSSysMtx");
        // The library's own chatter would reach the log with every header it
        // handles, credentials included: only its warnings and errors.
        lws_set_log_level(LLL_ERR | LLL_WARN, nullptr);
        struct lws_context_creation_info info;
        memset(&info, 0, sizeof(info));
        info.port = CONTEXT_PORT_NO_LISTEN;
        info.protocols = kProtocols;
        info.gid = -1;
        info.uid = -1;
        info.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT | LWS_SERVER_OPTION_EXPLICIT_VHOSTS;
        struct stat st;
        if (stat(kCaFile, &st) == 0) {
            info.client_ssl_ca_filepath = kCaFile;
        }
        struct lws_context* ctx = lws_create_context(&info);
        if (ctx == nullptr) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Websocket context creation failed");
            rc = kqx_error;
        } else {
            info.vhost_name = "client";
            s_client_vhost = lws_create_vhost(ctx, &info);
            if (s_client_vhost == nullptr) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "Websocket client host creation failed");
            }
            s_context.store(ctx);
            pthread_cond_broadcast(&s_ops_cond);
        }
    }
    return rc;
}

// ---- records ----

static void prv_push(sQxWebSocket** list, sQxWebSocket* ws) {
    ws->next = *list;
    *list = ws;
}

static bool prv_unlink(sQxWebSocket** list, sQxWebSocket* ws) {
    for (sQxWebSocket** p = list; *p != nullptr; p = &(*p)->next) {
        if (*p == ws) {
            *p = ws->next;
            ws->next = nullptr;
            return true;
        }
    }
    return false;
}

static sQxWebSocket* prv_new_record(tQxVosMsgQueueHandle owner, uint32_t state, uint32_t max_size) {
    sQxWebSocket* ws = static_cast<sQxWebSocket*>(calloc(1, sizeof(sQxWebSocket)));
    if (ws == nullptr) {
        return nullptr;
    }
    ws->state = state;
    ws->owner = owner;
    ws->max_message_size = max_size;
    ws->serial = s_next_serial.fetch_add(1);
    Qx_Vos_MutexCreate(&ws->mutex, "WSMtx");
    pthread_mutex_init(&ws->announce_lock, nullptr);
    return ws;
}

// On the service thread whenever the record still has a connection.
static void prv_free_record(sQxWebSocket* ws) {
    if (ws->wsi != nullptr) {
        // Nobody owns the connection any more: hang it up.
        lws_set_wsi_user(ws->wsi, nullptr);
        lws_set_timeout(ws->wsi, PENDING_TIMEOUT_CLOSE_SEND, LWS_TO_KILL_ASYNC);
        ws->wsi = nullptr;
    }
    for (tQxWsFrame* f = ws->frames; f != nullptr;) {
        tQxWsFrame* next = f->next;
        free(f);
        f = next;
    }
    for (tQxWsMessage* m = ws->received; m != nullptr;) {
        tQxWsMessage* next = m->next;
        free(m->bytes);
        free(m);
        m = next;
    }
    free(ws->assembly);
    Qx_Vos_MutexDelete(&ws->mutex);
    pthread_mutex_destroy(&ws->announce_lock);
    free(ws->url);
    free(ws->text1);
    free(ws->text2);
    free(ws);
}

// Events go to the owner until it closes the record.
static eQxStatus prv_post(sQxWebSocket* ws, uint16_t subtype, const void* data, uint32_t length) {
    if (ws->owner_gone) {
        return kqx_ok;
    }
    return Qx_Vos_MsgQueueSend(ws->owner, kqx_msg_websocket, subtype, 0, data, length);
}

// A close of an accepted client names its connection (tQxWebSocketServerClose).
static eQxStatus prv_post_close_record(sQxWebSocket* ws, const tQxWebSocketClose* record) {
    if (ws->is_client || ws->is_listener) {
        return prv_post(ws, kqx_ws_event_closed, record, sizeof(*record));
    }
    tQxWebSocketServerClose event = {*record, ws};
    return prv_post(ws, kqx_ws_event_closed, &event, sizeof(event));
}

// The first closing event wins; later ones post nothing. A connection dropped
// because the owner's queue is full would lose its close in that same queue,
// and the owner would go on using a dead link: the close is kept aside and the
// service thread delivers it once the queue has room (prv_post_unsent_close).
static void prv_post_closed(sQxWebSocket* ws, uint32_t reason, uint16_t code, uint32_t retry_at) {
    if (ws->state == kWsClosed) {
        return;
    }
    ws->state = kWsClosed;
    tQxWebSocketClose record = {reason, code, 0, retry_at};
    if (prv_post_close_record(ws, &record) != kqx_ok) {
        ws->unsent_close = record;
        ws->close_unsent = true;
    }
}

// Under the record's lock: a close kept aside is tried again.
static void prv_post_unsent_close(sQxWebSocket* ws) {
    if (!ws->close_unsent) {
        return;
    }
    if (ws->owner_gone || prv_post_close_record(ws, &ws->unsent_close) == kqx_ok) {
        ws->close_unsent = false;
    }
}

// ---- public operations ----

sQxWebSocket* Qx_WebSocket_Connect(const tQxWebSocketConnectRequest* request) {
    if (request == nullptr || request->url == nullptr || Qx_WebSocket_Init() != kqx_ok) {
        return nullptr;
    }
    sQxWebSocket* ws = prv_new_record(request->owner, kWsConnecting, request->max_message_size);
    if (ws == nullptr) {
        return nullptr;
    }
    ws->is_client = true;
    ws->user_value = request->user_value;
    ws->url = prv_strdup(request->url);
    ws->text1 = prv_strdup(request->text1);
    ws->text2 = prv_strdup(request->text2);
    char scheme[QX_WS_URL_PART_SIZE] = {};
    if (ws->url == nullptr ||
        Qx_Http_ParseUrl(ws->url, scheme, ws->host, &ws->port, ws->path, sizeof(ws->path)) != kqx_ok ||
        ws->host[0] == '\0') {
        prv_free_record(ws);
        return nullptr;
    }
    ws->tls = strcmp(scheme, "wss") == 0;
    ws->connect_pending = true;
    prv_lock(&s_sys_mutex);
    prv_push(&s_live, ws);
    prv_unlock(&s_sys_mutex);
    prv_wake();
    return ws;
}

eQxStatus Qx_WebSocket_CreateServer(const tQxWebSocketServerRequest* request) {
    return Qx_WebSocket_CreateServerOnPort(request, nullptr);
}

eQxStatus Qx_WebSocket_CreateServerOnPort(const tQxWebSocketServerRequest* request, uint16_t* bound_port) {
    if (request == nullptr || Qx_WebSocket_Init() != kqx_ok) {
        return kqx_error;
    }
    sQxWebSocket* listener = prv_new_record(request->owner, kWsClosed, request->max_message_size);
    if (listener == nullptr) {
        return kqx_no_resources;
    }
    listener->is_listener = true;
    tQxWsServerOp op = {*request, listener, false, kqx_error, 0};
    {
        tQxVosLock lock(&s_create_lock);
        while (s_server_op_count >= QX_WS_MAX_SERVER_OPS) {
            Qx_Vos_CondTimedWait(&s_ops_cond, &s_create_lock, QX_VOS_WAIT_FOREVER, nullptr);
        }
        s_server_ops[s_server_op_count++] = &op;
        prv_wake();
        while (!op.done) {
            Qx_Vos_CondTimedWait(&s_ops_cond, &s_create_lock, QX_VOS_WAIT_FOREVER, nullptr);
        }
    }
    if (op.result != kqx_ok) {
        prv_free_record(listener);
        return op.result;
    }
    if (bound_port != nullptr) {
        *bound_port = op.bound_port;
    }
    prv_lock(&s_sys_mutex);
    prv_push(&s_live, listener);
    prv_unlock(&s_sys_mutex);
    return kqx_ok;
}

void Qx_WebSocket_Close(sQxWebSocket* ws) {
    if (ws == nullptr) {
        return;
    }
    prv_lock(&ws->mutex);
    {
        tQxVosLock announcing(&ws->announce_lock);
        ws->owner_gone = true;
    }
    if (ws->wsi != nullptr && ws->state != kWsClosed && ws->close_requested == 0) {
        ws->close_requested = 1;
        ws->want_write = true;
    }
    prv_unlock(&ws->mutex);
    prv_lock(&s_sys_mutex);
    prv_unlink(&s_live, ws);
    prv_push(&s_to_free, ws);
    prv_unlock(&s_sys_mutex);
    prv_wake();
}

static uint32_t prv_send(sQxWebSocket* ws, uint8_t type, const void* bytes, uint32_t length) {
    if (ws == nullptr || (bytes == nullptr && length != 0)) {
        return 0;
    }
    prv_lock(&ws->mutex);
    uint32_t result = 0;
    if (ws->state == kWsOpen && ws->wsi != nullptr && ws->frame_count < QX_WS_MAX_PENDING_FRAMES) {
        tQxWsFrame* frame = static_cast<tQxWsFrame*>(calloc(1, QX_WS_FRAME_HEADROOM + static_cast<size_t>(length)));
        if (frame != nullptr) {
            frame->type = type;
            frame->length = length;
            if (length != 0) {
                memcpy(reinterpret_cast<uint8_t*>(frame) + QX_WS_FRAME_HEADROOM, bytes, length);
            }
            tQxWsFrame** tail = &ws->frames;
            while (*tail != nullptr) {
                tail = &(*tail)->next;
            }
            *tail = frame;
            ++ws->frame_count;
            ws->want_write = true;
            result = length;
        }
    }
    prv_unlock(&ws->mutex);
    if (result != 0 || length == 0) {
        prv_wake();
    }
    return result;
}

uint32_t Qx_WebSocket_SendText(sQxWebSocket* ws, const void* bytes, uint32_t length) {
    return prv_send(ws, kFrameText, bytes, length);
}

uint32_t Qx_WebSocket_SendBinary(sQxWebSocket* ws, const void* bytes, uint32_t length) {
    return prv_send(ws, kFrameBinary, bytes, length);
}

eQxStatus Qx_WebSocket_SendRoom(sQxWebSocket* ws) {
    if (ws == nullptr) {
        return kqx_not_found;
    }
    prv_lock(&ws->mutex);
    eQxStatus status = kqx_ok;
    if (ws->state != kWsOpen || ws->wsi == nullptr) {
        status = kqx_not_found;
    } else if (ws->frame_count >= QX_WS_MAX_PENDING_FRAMES) {
        status = kqx_queue_full;
    }
    prv_unlock(&ws->mutex);
    return status;
}

uint32_t Qx_WebSocket_SendTextWithin(sQxWebSocket* ws, const void* bytes, uint32_t length, uint32_t limit_ms) {
    for (uint32_t waited_ms = 0; waited_ms < limit_ms && Qx_WebSocket_SendRoom(ws) == kqx_queue_full; ++waited_ms) {
        (void)Qx_Vos_Yield();
    }
    return Qx_WebSocket_SendText(ws, bytes, length);
}

bool Qx_WebSocket_ReadMessage(sQxWebSocket* ws, void* buffer, uint32_t size, uint32_t* copied) {
    *copied = 0;
    if (ws == nullptr || buffer == nullptr) {
        return false;
    }
    prv_lock(&ws->mutex);
    tQxWsMessage* m = ws->received;
    const bool taken = ws->state == kWsOpen && m != nullptr;
    bool resume = false;
    if (taken) {
        ws->received = m->next;
        if (ws->received == nullptr) {
            ws->received_tail = nullptr;
        }
        --ws->received_count;
        if (ws->rx_paused && !ws->rx_resume_wanted && ws->received_count <= QX_WS_MAX_QUEUED_MESSAGES / 2) {
            ws->rx_resume_wanted = true;
            resume = true;
        }
        *copied = m->length < size ? static_cast<uint32_t>(m->length) : size;
        // An empty message has no bytes at all.
        if (*copied != 0) {
            memcpy(buffer, m->bytes, *copied);
        }
        free(m->bytes);
        free(m);
    } else {
        // The owner has read everything: the next message is announced again.
        ws->data_announced = false;
    }
    prv_unlock(&ws->mutex);
    if (resume) {
        prv_wake();
    }
    return taken;
}

uint32_t Qx_WebSocket_Read(sQxWebSocket* ws, void* buffer, uint32_t size) {
    uint32_t copied = 0;
    (void)Qx_WebSocket_ReadMessage(ws, buffer, size, &copied);
    return copied;
}

uint64_t Qx_WebSocket_GetUserValue(const sQxWebSocket* ws) { return ws != nullptr ? ws->user_value : 0; }

void Qx_WebSocket_SetWritesHeld(bool held) {
    s_writes_held.store(held);
    prv_wake();
}

// ---- service thread ----

// On a thread of its own: the host's address, handed to the service thread.
static void prv_look_up(uint64_t serial, std::string host) {
    tQxWsLookupResult result = {serial, false, {}};
    struct addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found != nullptr) {
        const void* at = found->ai_family == AF_INET6
                             ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(found->ai_addr)->sin6_addr)
                             : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr);
        result.found = inet_ntop(found->ai_family, at, result.address, sizeof(result.address)) != nullptr;
    }
    if (found != nullptr) {
        freeaddrinfo(found);
    }
    {
        tQxVosLock lock(&s_lookup_lock);
        s_lookups.push_back(result);
    }
    prv_wake();
}

// Under the record's lock: true when the record has an address to connect
// to; otherwise a lookup is under way, or has failed and the owner was told.
static bool prv_address_ready(sQxWebSocket* ws) {
    if (ws->lookup == kLookupDone) {
        return true;
    }
    if (ws->lookup == kLookupNone) {
        unsigned char probe[sizeof(struct in6_addr)];
        if (inet_pton(AF_INET, ws->host, probe) == 1 || inet_pton(AF_INET6, ws->host, probe) == 1) {
            snprintf(ws->address, sizeof(ws->address), "%s", ws->host);
            ws->lookup = kLookupDone;
            return true;
        }
        ws->lookup = kLookupRunning;
        std::thread(prv_look_up, ws->serial, std::string(ws->host)).detach();
    } else if (ws->lookup == kLookupFailed) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Websocket client connection to %s: no such host", ws->host);
        prv_post_closed(ws, QX_WS_REASON_CLOSED, 0, 0);
    }
    return false;
}

// The lookups that ended since the last pass, each given to its record, whose
// connect is then issued; a record closed meanwhile has nothing to do.
static void prv_take_lookups(const std::vector<sQxWebSocket*>& records) {
    std::vector<tQxWsLookupResult> done;
    {
        tQxVosLock lock(&s_lookup_lock);
        done.swap(s_lookups);
    }
    for (const tQxWsLookupResult& r : done) {
        for (sQxWebSocket* ws : records) {
            if (ws->serial != r.serial) {
                continue;
            }
            prv_lock(&ws->mutex);
            ws->lookup = r.found ? kLookupDone : kLookupFailed;
            snprintf(ws->address, sizeof(ws->address), "%s", r.address);
            ws->connect_pending = true;
            prv_unlock(&ws->mutex);
        }
    }
}

static void prv_issue_connect(sQxWebSocket* ws) {
    prv_lock(&ws->mutex);
    const bool ready = ws->state == kWsConnecting && prv_address_ready(ws);
    prv_unlock(&ws->mutex);
    if (!ready) {
        return;
    }
    struct lws_client_connect_info info;
    memset(&info, 0, sizeof(info));
    info.context = s_context.load();
    info.vhost = s_client_vhost;
    // The address is numeric, so the library looks nothing up here; the Host
    // header and the certificate check keep the name.
    info.address = ws->address;
    info.host = ws->host;
    info.port = ws->port;
    info.path = ws->path;
    info.ssl_connection = ws->tls ? LCCSCF_USE_SSL : 0;
    info.userdata = ws;
    struct lws* wsi = nullptr;
    info.pwsi = &wsi;
    lws_client_connect_via_info(&info);
    prv_lock(&ws->mutex);
    if (wsi == nullptr) {
        // Refused at once: tell the owner rather than leaving it waiting for ever.
        Qx_DebugLog(kQxDebugLogLevel_Error, "Websocket client connection to %s refused", ws->host);
        ws->wsi = nullptr;
        prv_post_closed(ws, QX_WS_REASON_CLOSED, 0, 0);
    } else if (ws->state != kWsClosed) {
        // pwsi is cleared by the library when the connection died during the call.
        ws->wsi = wsi;
    }
    prv_unlock(&ws->mutex);
}

static void prv_run_server_ops() {
    tQxVosLock lock(&s_create_lock);
    for (uint32_t i = 0; i < s_server_op_count; ++i) {
        tQxWsServerOp* op = s_server_ops[i];
        struct lws_context_creation_info info;
        memset(&info, 0, sizeof(info));
        info.port = op->request.port;
        info.iface = op->request.address;
        info.protocols = kProtocols;
        info.gid = -1;
        info.uid = -1;
        info.options = LWS_SERVER_OPTION_VALIDATE_UTF8;
        info.vhost_name = "server";
        info.user = op->listener;
        struct lws_vhost* vh = lws_create_vhost(s_context.load(), &info);
        op->result = vh != nullptr ? kqx_ok : kqx_error;
        if (vh != nullptr) {
            op->bound_port = static_cast<uint16_t>(lws_get_vhost_listen_port(vh));
        }
        op->done = true;
    }
    s_server_op_count = 0;
    pthread_cond_broadcast(&s_ops_cond);
}

static void prv_unsent_close_timer_fired(lws_sorted_usec_list_t* sul) { (void)sul; }

// Work the owners asked for from their threads, done here where the library lives.
static void prv_run_pending() {
    prv_run_server_ops();
    std::vector<sQxWebSocket*> work;
    prv_lock(&s_sys_mutex);
    for (sQxWebSocket* ws = s_live; ws != nullptr; ws = ws->next) {
        work.push_back(ws);
    }
    for (sQxWebSocket* ws = s_to_free; ws != nullptr; ws = ws->next) {
        work.push_back(ws);
    }
    prv_unlock(&s_sys_mutex);
    // Only this thread frees records, so the pointers stay valid without the list lock.
    prv_take_lookups(work);
    bool close_waits = false;
    for (sQxWebSocket* ws : work) {
        prv_lock(&ws->mutex);
        if (ws->rx_resume_wanted) {
            ws->rx_resume_wanted = false;
            ws->rx_paused = false;
            if (ws->wsi != nullptr) {
                lws_rx_flow_control(ws->wsi, 1);
            }
        }
        prv_post_unsent_close(ws);
        close_waits = close_waits || ws->close_unsent;
        bool connect = ws->connect_pending && !ws->owner_gone;
        ws->connect_pending = false;
        if (ws->owner_gone && ws->wsi != nullptr && ws->state == kWsConnecting && !ws->kill_pending) {
            // A handshake still in flight has no writable turn to close in.
            ws->kill_pending = true;
            lws_set_timeout(ws->wsi, PENDING_TIMEOUT_CLOSE_SEND, LWS_TO_KILL_ASYNC);
        } else if (ws->want_write && ws->wsi != nullptr && (!s_writes_held.load() || ws->close_requested != 0)) {
            ws->want_write = false;
            lws_callback_on_writable(ws->wsi);
        }
        if (ws->owner_gone && ws->close_requested != 0 && ws->wsi != nullptr && !ws->close_timeout_set) {
            // A peer that stopped reading leaves the socket full, and a close
            // waits for a writable turn: it gets a little while, then the
            // connection is hung up, so the record and its frames do not stay.
            ws->close_timeout_set = true;
            lws_set_timeout(ws->wsi, PENDING_TIMEOUT_CLOSE_SEND, QX_WS_STUCK_CLOSE_S);
        }
        prv_unlock(&ws->mutex);
        if (connect) {
            prv_issue_connect(ws);
        }
    }
    if (close_waits) {
        lws_sul_schedule(s_context.load(), 0, &s_unsent_close_timer, prv_unsent_close_timer_fired,
                         QX_WS_UNSENT_CLOSE_RETRY_US);
    }
}

// Takes the to-free list whole, so a record's lock is never taken under the
// list lock; records whose close is still pending go back on the list.
static void prv_free_closed() {
    prv_lock(&s_sys_mutex);
    sQxWebSocket* list = s_to_free;
    s_to_free = nullptr;
    prv_unlock(&s_sys_mutex);
    sQxWebSocket* keep = nullptr;
    while (list != nullptr) {
        sQxWebSocket* ws = list;
        list = ws->next;
        prv_lock(&ws->mutex);
        // A hang-up still to go out keeps the record too, so the peer hears why.
        bool done = ws->close_requested == 0 && ws->hang_up_status == 0 && !ws->draining;
        prv_unlock(&ws->mutex);
        if (done) {
            prv_free_record(ws);
        } else {
            prv_push(&keep, ws);
        }
    }
    if (keep != nullptr) {
        prv_lock(&s_sys_mutex);
        while (keep != nullptr) {
            sQxWebSocket* ws = keep;
            keep = ws->next;
            prv_push(&s_to_free, ws);
        }
        prv_unlock(&s_sys_mutex);
    }
}

void Qx_WebSocket_Thread(void* arg) {
    (void)arg;
    // Every message in or out passes through here, often on its way to an
    // answer someone waits for: woken, the loop should run at once.
    (void)Qx_Vos_ThreadAskPromptWakeups();
    {
        tQxVosLock lock(&s_create_lock);
        while (s_context.load() == nullptr) {
            Qx_Vos_CondTimedWait(&s_ops_cond, &s_create_lock, 1000, nullptr);
        }
    }
    s_service_running.store(true);
    struct lws_context* ctx = s_context.load();
    for (;;) {
        prv_run_pending();
        lws_service(ctx, 10);
        prv_free_closed();
    }
}

// ---- library callback ----

static sQxWebSocket* prv_find_record(struct lws* wsi, bool want_listener) {
    if (want_listener) {
        return static_cast<sQxWebSocket*>(lws_get_vhost_user(lws_get_vhost(wsi)));
    }
    sQxWebSocket* ws = static_cast<sQxWebSocket*>(lws_wsi_user(wsi));
    if (ws != nullptr) {
        return ws;
    }
    prv_lock(&s_sys_mutex);
    for (sQxWebSocket* p = s_live; p != nullptr; p = p->next) {
        if (p->wsi == wsi) {
            ws = p;
            break;
        }
    }
    prv_unlock(&s_sys_mutex);
    return ws;
}

static uint32_t prv_retry_at(struct lws* wsi) {
    char text[QX_WS_HEADER_VALUE_SIZE] = {};
    if (lws_hdr_copy(wsi, text, sizeof(text), WSI_TOKEN_HTTP_RETRY_AFTER) <= 0) {
        return 0;
    }
    const char* p = text;
    while (*p == ' ') {
        ++p;
    }
    if (*p >= '0' && *p <= '9') {
        errno = 0;
        unsigned long long seconds = strtoull(p, nullptr, 10);
        unsigned long long at = static_cast<unsigned long long>(Qx_Vos_GetRtcSeconds(nullptr)) + seconds;
        if (errno != 0 || at > 0xFFFFFFFFull) {
            return QX_WS_RETRY_AT_OVERFLOW;
        }
        return static_cast<uint32_t>(at);
    }
    return Qx_Http_ParseDate(p);
}

static void prv_source_revision(char* out, size_t size) { snprintf(out, size, "%.10s", QX_SOURCE_REVISION); }

static bool prv_add_header(struct lws* wsi, const char* name, const char* value, unsigned char** p,
                           unsigned char* end) {
    return lws_add_http_header_by_name(wsi, reinterpret_cast<const unsigned char*>(name),
                                       reinterpret_cast<const unsigned char*>(value), static_cast<int>(strlen(value)),
                                       p, end) == 0;
}

static int prv_append_headers(struct lws* wsi, void* in, size_t len) {
    unsigned char** p = static_cast<unsigned char**>(in);
    unsigned char* end = *p + len;
    prv_add_header(wsi, "X-Relay-Host-Roles:", "APP_HOST", p, end);
    prv_add_header(wsi, "X-Relay-Host-ID:", "Arvok Simulator", p, end);
    prv_add_header(wsi, "X-Relay-Host-Display-Name:", "Arvok Simulator", p, end);
    tQxutilVersion version = QXUTIL_VERSION_DEFAULT;
    Qxutil_Version_Get(&version);
    char revision[16] = {};
    prv_source_revision(revision, sizeof(revision));
    char agent[QX_WS_HEADER_VALUE_SIZE] = {};
    snprintf(agent, sizeof(agent), "Quorix Kestar/%d.%d.%d.%d-sim-%s", QXUTIL_VERSION_PRODUCT_CODE, version.major,
             version.minor, version.patch, revision);
    prv_add_header(wsi, "User-Agent:", agent, p, end);
    char auth[QX_WS_AUTH_SIZE] = {};
    bool have = Qx_DevBridge_GetAuthorization(auth, sizeof(auth)) && auth[0] != '\0';
    if (!have) {
        const char* env = getenv("QX_DEVBRIDGE_AUTHORIZATION");
        if (env != nullptr && env[0] != '\0' && strlen(env) < sizeof(auth)) {
            snprintf(auth, sizeof(auth), "%s", env);
            have = true;
        }
    }
    if (have) {
        prv_add_header(wsi, "Authorization:", auth, p, end);
        memset(auth, 0, sizeof(auth));
    } else {
        Qx_DebugLog(kQxDebugLogLevel_Error,
                    "QX_DEVBRIDGE_AUTHORIZATION not set - developer bridge connection will fail!");
    }
    return 0;
}

// Appends one fragment; false when memory ran out. A message longer than the
// owner reads is cut to that length: the rest is never kept, and the owner
// answers what it got (a cut request is malformed), the peer staying connected.
// remaining: what the frame's header says is still to come of this frame. A
// message that would pass QX_WS_MAX_MESSAGE_READ fails at once.
static bool prv_append_fragment(sQxWebSocket* ws, const void* in, size_t len, uint64_t remaining) {
    ws->assembly_read += len;
    if (ws->assembly_read > QX_WS_MAX_MESSAGE_READ || remaining > QX_WS_MAX_MESSAGE_READ - ws->assembly_read) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Websocket message longer than %llu bytes from the peer: closing",
                    static_cast<unsigned long long>(QX_WS_MAX_MESSAGE_READ));
        return false;
    }
    if (ws->max_message_size != 0 && ws->assembly_length + len > ws->max_message_size) {
        if (!ws->assembly_cut) {
            Qx_DebugLog(kQxDebugLogLevel_Error,
                        "Websocket message longer than %u bytes from the peer: cut to that length",
                        ws->max_message_size);
        }
        ws->assembly_cut = true;
        len = static_cast<size_t>(ws->max_message_size - ws->assembly_length);
    }
    uint64_t total = ws->assembly_length + len;
    if (len == 0) {
        return true;
    }
    uint8_t* grown = static_cast<uint8_t*>(realloc(ws->assembly, static_cast<size_t>(total)));
    if (grown == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Websocket message of %llu bytes does not fit in memory",
                    static_cast<unsigned long long>(total));
        return false;
    }
    memcpy(grown + ws->assembly_length, in, len);
    ws->assembly = grown;
    ws->assembly_length = total;
    return true;
}

// The message is complete: queue it and, unless a data event is already out,
// have the owner told. The owner reads until no message is left, so a burst of
// messages costs one event and never fills the owner's queue. False when
// memory ran out. The event itself is posted by prv_announce once the record's
// lock is released: the owner, woken by it, reads at once and would otherwise
// find the lock still held and have to wait for this thread a second time.
static bool prv_finish_message(sQxWebSocket* ws, bool* announce) {
    tQxWsMessage* m = static_cast<tQxWsMessage*>(calloc(1, sizeof(tQxWsMessage)));
    if (m == nullptr) {
        return false;
    }
    m->length = ws->assembly_length;
    m->bytes = ws->assembly;
    ws->assembly = nullptr;
    ws->assembly_length = 0;
    ws->assembly_read = 0;
    ws->assembly_cut = false;
    if (ws->received_tail != nullptr) {
        ws->received_tail->next = m;
    } else {
        ws->received = m;
    }
    ws->received_tail = m;
    ++ws->received_count;
    if (ws->received_count >= QX_WS_MAX_QUEUED_MESSAGES && !ws->rx_paused && ws->wsi != nullptr) {
        // The owner is behind: the peer waits (its sends back up) rather than
        // the messages piling up here without end.
        ws->rx_paused = true;
        lws_rx_flow_control(ws->wsi, 0);
    }
    if (!ws->data_announced) {
        ws->data_announced = true;
        *announce = true;
    }
    return true;
}

// Outside the record's lock: the data event prv_finish_message asked for,
// unless the owner has closed the record. A read between the two finds the
// message itself; the event then finds none, which owners take as the end of
// a burst.
static void prv_announce(sQxWebSocket* ws) {
    eQxStatus posted = kqx_ok;
    {
        tQxVosLock announcing(&ws->announce_lock);
        posted = prv_post(ws, kqx_ws_event_data, nullptr, 0);
    }
    if (posted == kqx_ok) {
        return;
    }
    // The message waits; the next one to arrive announces both.
    prv_lock(&ws->mutex);
    ws->data_announced = false;
    prv_unlock(&ws->mutex);
    Qx_DebugLog(kQxDebugLogLevel_Error, "Websocket owner queue full: the message waits for the next");
}

// Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF);
// a cut message may end inside a character.
static bool prv_valid_utf8(const uint8_t* p, uint64_t n, bool cut) {
    uint64_t i = 0;
    while (i < n) {
        const uint8_t c = p[i];
        uint32_t extra = 0;
        uint8_t lo = 0x80;
        uint8_t hi = 0xBF;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            lo = c == 0xE0 ? 0xA0 : 0x80;
            hi = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            lo = c == 0xF0 ? 0x90 : 0x80;
            hi = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        for (uint32_t k = 1; k <= extra; ++k) {
            if (i + k >= n) {
                return cut;
            }
            const uint8_t b = p[i + k];
            if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) {
                return false;
            }
        }
        i += extra + 1;
    }
    return true;
}

static void prv_discard_assembly(sQxWebSocket* ws) {
    ws->assembly_cut = false;
    ws->assembly_read = 0;
    free(ws->assembly);
    ws->assembly = nullptr;
    ws->assembly_length = 0;
}

// Closing from a callback: the library sends the close frame with the status
// and hangs up, so the record lets go of the connection before the owner hears
// of the close. An owner that closes the record at once must not find the
// connection still on it: freeing the record would kill it before the close
// frame is out, and the peer would see the link just drop.
static int prv_drop(sQxWebSocket* ws, struct lws* wsi, uint16_t status) {
    prv_discard_assembly(ws);
    lws_close_reason(wsi, static_cast<enum lws_close_status>(status), nullptr, 0);
    lws_set_wsi_user(wsi, nullptr);
    if (ws->wsi == wsi) {
        ws->wsi = nullptr;
    }
    prv_post_closed(ws, QX_WS_REASON_CLOSED, 0, 0);
    return -1;
}

// Closing from inside a frame's payload: the library still holds the rest of
// the frame and must not be told to close while it parses it, so the close
// goes out at the next writable turn, and until then nothing more is read.
static void prv_hang_up_later(sQxWebSocket* ws, struct lws* wsi, uint16_t status) {
    prv_discard_assembly(ws);
    prv_post_closed(ws, QX_WS_REASON_CLOSED, 0, 0);
    ws->hang_up_status = status;
    if (ws->rx_paused) {
        // What is left of the peer's input is read, and dropped, until its close.
        ws->rx_paused = false;
        lws_rx_flow_control(wsi, 1);
    }
    lws_callback_on_writable(wsi);
}

// The close frame of a hang-up goes out on its own and the connection stays
// open, its input read and dropped, until the peer's close answers it: a peer
// still sending (the rest of a message too long to read) would otherwise have
// the socket reset under it, and a reset throws away what the peer has not
// read yet, the close frame with it. The library's own close would hang up at
// once. A peer that never answers is hung up after QX_WS_CLOSE_DRAIN_S.
static int prv_send_close_and_drain(sQxWebSocket* ws, struct lws* wsi, uint16_t status) {
    uint8_t frame[LWS_PRE + 2];
    frame[LWS_PRE] = static_cast<uint8_t>(status >> 8);
    frame[LWS_PRE + 1] = static_cast<uint8_t>(status & 0xFF);
    if (lws_write(wsi, frame + LWS_PRE, 2, static_cast<enum lws_write_protocol>(QX_WS_WRITE_CLOSE)) < 0) {
        return -1;
    }
    ws->draining = true;
    lws_set_timeout(wsi, PENDING_TIMEOUT_CLOSE_ACK, QX_WS_CLOSE_DRAIN_S);
    return 0;
}

static int prv_writable(sQxWebSocket* ws, struct lws* wsi) {
    if (ws->draining) {
        // Nothing follows a close frame.
        return 0;
    }
    if (ws->hang_up_status != 0) {
        const uint16_t status = ws->hang_up_status;
        ws->hang_up_status = 0;
        return prv_send_close_and_drain(ws, wsi, status);
    }
    if (ws->close_requested != 0) {
        lws_set_wsi_user(wsi, nullptr);
        ws->wsi = nullptr;
        ws->close_requested = 0;
        lws_close_reason(wsi, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
        return -1;
    }
    tQxWsFrame* frame = ws->frames;
    if (frame == nullptr) {
        return 0;
    }
    if (lws_send_pipe_choked(wsi)) {
        lws_callback_on_writable(wsi);
        return 0;
    }
    uint64_t rest = frame->length - frame->sent;
    uint64_t piece = rest;
    if (ws->is_client && piece > QX_WS_CLIENT_PIECE_SIZE) {
        piece = QX_WS_CLIENT_PIECE_SIZE;
    }
    int flags =
        frame->sent == 0 ? (frame->type == kFrameBinary ? LWS_WRITE_BINARY : LWS_WRITE_TEXT) : LWS_WRITE_CONTINUATION;
    if (piece < rest) {
        flags |= LWS_WRITE_NO_FIN;
    }
    uint8_t* data = reinterpret_cast<uint8_t*>(frame) + QX_WS_FRAME_HEADROOM + frame->sent;
    int n = lws_write(wsi, data, static_cast<size_t>(piece), static_cast<enum lws_write_protocol>(flags));
    if (n < 0) {
        return prv_drop(ws, wsi, LWS_CLOSE_STATUS_ABNORMAL_CLOSE);
    }
    frame->sent += piece;
    if (frame->sent >= frame->length) {
        ws->frames = frame->next;
        --ws->frame_count;
        free(frame);
    }
    if (ws->frames != nullptr) {
        lws_callback_on_writable(wsi);
    }
    return 0;
}

static int prv_accept(sQxWebSocket* listener, struct lws* wsi) {
    sQxWebSocket* client = prv_new_record(listener->owner, kWsOpen, listener->max_message_size);
    if (client == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Could not allocate sQxWebSocket for new client");
        return -1;
    }
    client->wsi = wsi;
    lws_set_wsi_user(wsi, client);
    prv_lock(&s_sys_mutex);
    prv_push(&s_live, client);
    prv_unlock(&s_sys_mutex);
    if (prv_post(client, kqx_ws_event_connected, &client, sizeof(client)) != kqx_ok) {
        // The owner will never hear of this client: hand it straight to the free list.
        Qx_DebugLog(kQxDebugLogLevel_Error, "Websocket owner queue full: refusing the new client");
        lws_set_wsi_user(wsi, nullptr);
        client->wsi = nullptr;
        client->owner_gone = true;
        prv_lock(&s_sys_mutex);
        prv_unlink(&s_live, client);
        prv_push(&s_to_free, client);
        prv_unlock(&s_sys_mutex);
        return -1;
    }
    return 0;
}

// RFC 6455: a handshake for any other version than 13 (or for none) is
// answered 426 with the version the server speaks; the library itself would
// accept it. True when the handshake was refused.
static bool prv_refuse_version(struct lws* wsi) {
    char version[16] = {};
    const int length = lws_hdr_copy(wsi, version, sizeof(version), WSI_TOKEN_VERSION);
    if (length > 0 && strcmp(version, kWsVersion) == 0) {
        return false;
    }
    Qx_DebugLog(kQxDebugLogLevel_Warning, "WS handshake for version \"%s\" refused (426): only %s is served",
                length > 0 ? version : "", kWsVersion);
    uint8_t response[LWS_PRE + 128];
    const int n = snprintf(reinterpret_cast<char*>(response + LWS_PRE), sizeof(response) - LWS_PRE,
                           "HTTP/1.1 426 Upgrade Required\r\nSec-WebSocket-Version: %s\r\n"
                           "Content-Length: 0\r\nConnection: close\r\n\r\n",
                           kWsVersion);
    (void)lws_write(wsi, response + LWS_PRE, static_cast<size_t>(n), LWS_WRITE_HTTP_HEADERS);
    return true;
}

// A browser sends an Origin header, a test tool does not: a web page must not
// drive the simulator, so such a handshake needs the configured URI.
static int prv_filter_uri(struct lws* wsi) {
    if (prv_refuse_version(wsi)) {
        return 1;
    }
    const char* expected = getenv("QX_SIMCONTROL_URI");
    bool has_origin = lws_hdr_total_length(wsi, WSI_TOKEN_ORIGIN) > 0;
    if (expected == nullptr) {
        if (has_origin) {
            Qx_DebugLog(kQxDebugLogLevel_Warning,
                        "WS connection with an Origin header refused (QX_SIMCONTROL_URI not set)");
            return 1;
        }
        return 0;
    }
    char uri[QX_WS_URL_PART_SIZE] = {};
    lws_hdr_copy(wsi, uri, sizeof(uri), WSI_TOKEN_GET_URI);
    if (strcmp(uri, expected) != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Warning, "WS connection with incorrect URI: %s", uri);
        return 1;
    }
    return 0;
}

int Qx_WebSocket_Callback(struct lws* wsi, enum lws_callback_reasons reason, void* user, void* in, size_t len) {
    (void)user;
    switch (reason) {
        case LWS_CALLBACK_GET_THREAD_ID: return static_cast<int>(Qx_Vos_ThreadGetCurrent());
        case LWS_CALLBACK_CLIENT_APPEND_HANDSHAKE_HEADER:
        case LWS_CALLBACK_ESTABLISHED:
        case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION:
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        case LWS_CALLBACK_CLIENT_ESTABLISHED:
        case LWS_CALLBACK_RECEIVE:
        case LWS_CALLBACK_CLIENT_RECEIVE:
        case LWS_CALLBACK_CLIENT_WRITEABLE:
        case LWS_CALLBACK_SERVER_WRITEABLE:
        case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE:
        case LWS_CALLBACK_CLIENT_CLOSED:
        case LWS_CALLBACK_CLOSED:
        case LWS_CALLBACK_WSI_DESTROY: break;
        default: return 0;
    }
    if (wsi == nullptr) {
        return 0;
    }
    bool listener_side = reason == LWS_CALLBACK_ESTABLISHED || reason == LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION;
    sQxWebSocket* ws = prv_find_record(wsi, listener_side);
    if (ws == nullptr) {
        QX_CHECK_AT(reason != LWS_CALLBACK_ESTABLISHED, kQxSource, 4);
        return 0;
    }
    prv_lock(&ws->mutex);
    int rc = 0;
    bool announce = false;
    switch (reason) {
        case LWS_CALLBACK_CLIENT_APPEND_HANDSHAKE_HEADER: rc = prv_append_headers(wsi, in, len); break;
        case LWS_CALLBACK_ESTABLISHED: rc = prv_accept(ws, wsi); break;
        case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION: rc = prv_filter_uri(wsi); break;
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR: {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Websocket client connection error: %s\n",
                        in != nullptr ? static_cast<const char*>(in) : "(null)");
            uint32_t retry_at = prv_retry_at(wsi);
            uint32_t why = lws_http_client_http_response(wsi) == 401 ? QX_WS_REASON_UNAUTHORIZED : QX_WS_REASON_CLOSED;
            prv_post_closed(ws, why, 0, retry_at);
            break;
        }
        case LWS_CALLBACK_CLIENT_ESTABLISHED:
            ws->state = kWsOpen;
            prv_post(ws, kqx_ws_event_connected, nullptr, 0);
            break;
        case LWS_CALLBACK_RECEIVE:
        case LWS_CALLBACK_CLIENT_RECEIVE:
            if (ws->state != kWsOpen) {
                break;
            }
            if (!prv_append_fragment(ws, in, len, lws_remaining_packet_payload(wsi))) {
                prv_hang_up_later(ws, wsi, LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE);
            } else if (lws_is_final_fragment(wsi) && lws_remaining_packet_payload(wsi) == 0) {
                // A text message must be UTF-8: anything else ends the connection
                // with the status the websocket standard gives it.
                if (!lws_frame_is_binary(wsi) && !prv_valid_utf8(ws->assembly, ws->assembly_length, ws->assembly_cut)) {
                    Qx_DebugLog(kQxDebugLogLevel_Error,
                                "Websocket text message that is not UTF-8: closing the connection");
                    rc = prv_drop(ws, wsi, LWS_CLOSE_STATUS_INVALID_PAYLOAD);
                } else if (!prv_finish_message(ws, &announce)) {
                    rc = prv_drop(ws, wsi, LWS_CLOSE_STATUS_GOINGAWAY);
                }
            }
            break;
        case LWS_CALLBACK_CLIENT_WRITEABLE:
        case LWS_CALLBACK_SERVER_WRITEABLE: rc = prv_writable(ws, wsi); break;
        case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE: {
            if (ws->draining) {
                // The answer to the close frame sent: the connection ends here.
                rc = -1;
                break;
            }
            const uint8_t* payload = static_cast<const uint8_t*>(in);
            uint16_t code = 0;
            if (len >= 2) {
                code = static_cast<uint16_t>((payload[0] << 8) | payload[1]);
                Qx_DebugLog(kQxDebugLogLevel_Error, "Websocket peer initiated close - reason: %.*s\n",
                            static_cast<int>(len - 2), reinterpret_cast<const char*>(payload + 2));
            } else {
                Qx_DebugLog(kQxDebugLogLevel_Error, "Websocket peer initiated close - no close code given!");
            }
            prv_post_closed(ws, QX_WS_REASON_CLOSED, code, 0);
            // The library answers the peer's close with its own and then hangs
            // up: the record lets go of the connection, so that the owner's
            // close, which frees the record, does not kill it before the answer is out.
            lws_set_wsi_user(wsi, nullptr);
            if (ws->wsi == wsi) {
                ws->wsi = nullptr;
            }
            break;
        }
        case LWS_CALLBACK_CLIENT_CLOSED:
        case LWS_CALLBACK_CLOSED:
        case LWS_CALLBACK_WSI_DESTROY:
            if (ws->wsi == wsi || ws->wsi == nullptr) {
                if (reason == LWS_CALLBACK_WSI_DESTROY && ws->state != kWsClosed) {
                    Qx_DebugLog(kQxDebugLogLevel_Error, "Websocket client destroyed: %s\n",
                                ws->url != nullptr ? ws->url : "(server client)");
                }
                ws->wsi = nullptr;
                // Nothing is left to close: the record may be freed.
                ws->close_requested = 0;
                ws->hang_up_status = 0;
                ws->draining = false;
                lws_set_wsi_user(wsi, nullptr);
                prv_post_closed(ws, QX_WS_REASON_CLOSED, 0, 0);
            }
            break;
        default: break;
    }
    prv_unlock(&ws->mutex);
    if (announce) {
        // The record stays: only this thread frees records.
        prv_announce(ws);
    }
    return rc;
}
