#pragma once
// The websocket transport: every websocket connection's input and output. One
// thread, "SimWebSocket", runs the library; owners on other threads open, send,
// read and close through the functions below and learn about their connections
// from kqx_msg_websocket messages posted to their queues.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

// A connection record: a client connection, a listening server or an accepted
// client. Owned by the transport; the owner holds it until Qx_WebSocket_Close.
struct sQxWebSocket;

// Subtypes of kqx_msg_websocket.
enum eQxWebSocketEvent : uint16_t {
    kqx_ws_event_data = 0,       // a complete message waits: Qx_WebSocket_Read
    kqx_ws_event_closed = 3,     // payload tQxWebSocketClose
    kqx_ws_event_connected = 4,  // client: no payload; server: the accepted sQxWebSocket* (8 bytes)
};

constexpr uint32_t QX_WS_REASON_CLOSED = 1;
constexpr uint32_t QX_WS_REASON_UNAUTHORIZED = 5;  // HTTP 401 at the handshake
constexpr uint32_t QX_WS_RETRY_AT_OVERFLOW = 0xFFFFFFFFu;

constexpr uint32_t QX_WS_MAX_PENDING_FRAMES = 100;
constexpr uint32_t QX_WS_CLIENT_PIECE_SIZE = 64000;
constexpr uint32_t QX_WS_FRAME_HEADROOM = 48;
constexpr uint32_t QX_WS_RX_BUFFER_SIZE = 16384;
constexpr uint32_t QX_WS_URL_PART_SIZE = 128;

struct tQxWebSocketClose {
    uint32_t reason;
    uint16_t close_code;  // from the peer's close frame, else 0
    uint16_t reserved;
    uint32_t retry_at;  // seconds since 1970; 0 none
};
static_assert(sizeof(tQxWebSocketClose) == 12, "the close record is 12 bytes");

// The close event of a client accepted by a server carries the connection after
// the record, so that an owner serving one client after another can tell a
// replaced client's late close from the current one's.
struct tQxWebSocketServerClose {
    tQxWebSocketClose close;
    sQxWebSocket* connection;
};
static_assert(sizeof(tQxWebSocketServerClose) <= 32, "the close event fits a queue message");

struct tQxWebSocketConnectRequest {
    const char* url;    // "ws://" or "wss://"
    const char* text1;  // optional, kept with the record
    const char* text2;  // optional, kept with the record
    tQxVosMsgQueueHandle owner;
    uint64_t user_value;
    // A longer incoming message closes the connection; 0 means no limit.
    uint32_t max_message_size;
};

struct tQxWebSocketServerRequest {
    const char* address;  // interface address, e.g. "127.0.0.1"
    uint16_t port;
    tQxVosMsgQueueHandle owner;
    uint32_t max_message_size;  // per accepted client, as for a connection
};

// Creates the library context once; later calls reuse it. 0, or kqx_error.
eQxStatus Qx_WebSocket_Init();
// Opens a client connection; null when the record cannot be made or the URL
// does not parse. The handshake's outcome arrives as event 4 or 3.
sQxWebSocket* Qx_WebSocket_Connect(const tQxWebSocketConnectRequest* request);
// 0; kqx_error when the listening host cannot be made; kqx_no_resources when
// the record cannot be allocated. Accepted clients arrive as event 4.
eQxStatus Qx_WebSocket_CreateServer(const tQxWebSocketServerRequest* request);
// The same, and the port the server listens on in *bound_port: port 0 in the
// request lets the system choose a free one.
eQxStatus Qx_WebSocket_CreateServerOnPort(const tQxWebSocketServerRequest* request, uint16_t* bound_port);
// Starts closing and hands the record back; no event about it follows.
void Qx_WebSocket_Close(sQxWebSocket* ws);
// Queues one frame: the length, or 0 when not queued (not open, no memory, or
// 100 frames already waiting).
uint32_t Qx_WebSocket_SendText(sQxWebSocket* ws, const void* bytes, uint32_t length);
uint32_t Qx_WebSocket_SendBinary(sQxWebSocket* ws, const void* bytes, uint32_t length);
// Room for one more frame: 0; 256 (queue full) while 100 frames wait; 14 when
// the connection is not open. A sender that must not lose a frame waits for room.
eQxStatus Qx_WebSocket_SendRoom(sQxWebSocket* ws);
// As Qx_WebSocket_SendText, for the one thread that owns the record: while
// the frame queue is full it waits, up to limit_ms, for the transport to write.
uint32_t Qx_WebSocket_SendTextWithin(sQxWebSocket* ws, const void* bytes, uint32_t length, uint32_t limit_ms);
// Takes the oldest received message: bytes copied (no terminator), 0 when none.
uint32_t Qx_WebSocket_Read(sQxWebSocket* ws, void* buffer, uint32_t size);
// As Qx_WebSocket_Read, but tells an empty message from none: true when a
// message was taken. One data event announces every message that arrives
// until a read finds none, so an owner reads until then.
bool Qx_WebSocket_ReadMessage(sQxWebSocket* ws, void* buffer, uint32_t size, uint32_t* copied);
// The user value given at connect.
uint64_t Qx_WebSocket_GetUserValue(const sQxWebSocket* ws);

// Test seam: while held, queued frames stay queued (closes still go out).
void Qx_WebSocket_SetWritesHeld(bool held);

// Body of "SimWebSocket": waits, a second at a time, for the websocket context, then services it.
void Qx_WebSocket_Thread(void* arg);
