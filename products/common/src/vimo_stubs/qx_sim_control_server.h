#pragma once
// The simulator control server: test tools drive the simulated watch over a
// websocket and may stream its display.
#include <cstdint>

#include "products/common/src/vimo_stubs/qx_sim_control_server_notify.h"
#include "qx_private/qx_include/qx_status.h"

struct tQxJsonRpcCtx;

// An application's file for the phone: heap-allocated, its address posted to
// "SimControlNotif"; the notification thread frees it.
struct tQxSimCtlAppFileNotice {
    uint32_t app_id;
    uint32_t file_id;
    char host_path[1024];
    char file_name[65];
    char terminator;
};
static_assert(sizeof(tQxSimCtlAppFileNotice) == 1100, "the file notice is 1100 bytes");

// One display frame: 336 rows of 336 four-byte pixels.
constexpr uint64_t QX_SIMCTL_FRAME_BYTES = 336ull * 336ull * 4ull;

// What the control server's client is doing.
enum eQxSimCtlChannelState : uint32_t {
    kqx_simctl_no_client = 0,
    kqx_simctl_client_connected = 1,
    kqx_simctl_streaming_frames = 2,
};

// Pixels of red, green, blue, alpha as the client reads them: blue, green, red, alpha.
void Qx_SimControlServer_ToWireOrder(const uint8_t* pixels, uint8_t* out, uint64_t byte_count);

// Read by the window shell under its display and GL locks.
eQxSimCtlChannelState Qx_SimControlServer_GetChannelState();
// Sends one display frame (336 x 336 pixels of red, green, blue, 255) to the
// streaming client.
eQxStatus Qx_SimControlServer_SendFrame(const uint8_t* pixels, uint64_t byte_count);

// "initialize": from now on every presented frame goes to the client.
void Qx_SimControlServer_EnableFrames();
// Queue a text (the endpoints' send function) or binary message for the
// client; with no client the text is dropped with a log line, the binary silently.
void Qx_SimControlServer_SendText(tQxJsonRpcCtx* ep, const char* bytes, uint32_t length);
eQxStatus Qx_SimControlServer_SendBinary(const uint8_t* bytes, uint64_t length);

// Starts the server on host:port (port 0: the system picks one, see GetPort);
// main calls it once, after start-up. Not listening: the transport's status.
eQxStatus Qx_SimControlServer_Start(const char* host, uint16_t port);
// The port the server listens on; 0 before it does.
uint16_t Qx_SimControlServer_GetPort();
// Body of "SimControlServer": queue "SimControl", start-up stage 6, then serves requests.
void Qx_SimControlServer_Thread(void* arg);
// Body of "SimControlServerNotification": queue "SimControlNotif", stage 7, then sends notifications.
void Qx_SimControlServer_NotifyThread(void* arg);

// An application staged a file for the phone: the control client is offered it
// as an "appcomm.file" request.
void Qx_SimControlServer_NotifyAppCommFile(uint32_t app_id, uint32_t file_id, const char* path, const char* file_name);

// The launcher's state record {app id, state, animation, termination reason
// index}: posted to "SimControlNotif" when it exists. Null is fatal.
void Qx_SimControlServer_NotifyAppStatus(const uint32_t* record);
