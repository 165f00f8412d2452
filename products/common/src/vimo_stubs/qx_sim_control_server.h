#pragma once
// The simulator control server: test tools drive the simulated watch over a
// websocket and may stream its display.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// What the control server's client is doing.
enum eQxSimCtlChannelState : uint32_t {
    kqx_simctl_no_client = 0,
    kqx_simctl_client_connected = 1,
    kqx_simctl_streaming_frames = 2,
};

// Read by the window shell under its display and GL locks.
eQxSimCtlChannelState Qx_SimControlServer_GetChannelState();
// Sends one display frame (336 x 336 pixels of red, green, blue, 255) to the
// streaming client.
eQxStatus Qx_SimControlServer_SendFrame(const uint8_t* pixels, uint64_t byte_count);

// Starts the server on host:port; main calls it at most once, after start-up.
// kqx_not_implemented while this build has no server.
eQxStatus Qx_SimControlServer_Start(const char* host, uint16_t port);
// Body of "SimControlServer": queue "SimControl", start-up stage 6, then serves requests.
void Qx_SimControlServer_Thread(void* arg);
// Body of "SimControlServerNotification": queue "SimControlNotif", stage 7, then sends notifications.
void Qx_SimControlServer_NotifyThread(void* arg);

// An application staged a file for the phone: the control client is offered it
// as an "appcomm.file" request. Until a client can be served nothing is sent.
void Qx_SimControlServer_NotifyAppCommFile(uint32_t app_id, uint32_t file_id, const char* path, const char* file_name);

// The always-on display was entered (20) or left (21): posted as kqx_msg_window
// with the code as subtype to "SimControlNotif" when it exists; the post's status,
// or the code when there is no queue.
eQxStatus Qx_SimControlServer_NotifyDisplay(uint32_t code);
