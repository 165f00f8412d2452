#pragma once
// The "messaging" module (row "messaging"): one socket, peerSocket, to the
// application's companion on the phone over the phone link's interactive
// session. Values travel as CBOR of at most 1027 bytes; sends the link cannot
// take at once wait in a queue that is flushed when the link is ready again, and
// a session that cannot be created is retried every 20 seconds.
#include <cstdint>

#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

constexpr uint32_t kQxJsMessagingMaxMessage = 1027;
constexpr uint32_t kQxJsMessagingRetryMs = 20000;

void Qx_JsAPI_Messaging_Init();
tQxJsValue Qx_JsAPI_Messaging_Get();
void Qx_JsAPI_Messaging_Deinit();

// Opens the session unless it exists; a failure starts the retry timer.
void Qx_JsAPI_Messaging_CreateSession();
// The retry timer fired (kqx_msg_timer, subtype kqx_msg_js_messaging_timer).
void Qx_JsAPI_Messaging_OnRetryTimer();
// The port's data-sent notice (kqx_msg_js_port, subtype 0).
void Qx_JsAPI_Messaging_OnDataSent();
// The link may take messages again: the queue goes out in order.
void Qx_JsAPI_Messaging_Flush();
// A session state of the link (2 open, 3 error, 0 closed) with its reason index.
void Qx_JsAPI_Messaging_OnSessionState(uint32_t state, uint32_t reason);
// A packet from the phone in an application data object; the handle is released.
void Qx_JsAPI_Messaging_OnPacket(int32_t handle);
// The text of a session close reason index.
const char* Qx_JsAPI_Messaging_ReasonText(uint32_t reason);
