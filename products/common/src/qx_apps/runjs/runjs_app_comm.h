#pragma once
// The JavaScript application host's side of the phone link: the link's messages
// to the application (session states, packets, "may send again") turned into
// the messaging module's socket events, and the registration of the product
// widgets' event handlers on the application's glue context.
#include <cstdint>

// kqx_msg_appcomm (61) while the application runs.
void Qxapp_RunJs_HandleAppCommMsg(uint16_t subtype, const void* payload);
// Once, while the application's JavaScript context is prepared.
void Qxapp_RunJs_RegisterWidgets(void* glue_context);
