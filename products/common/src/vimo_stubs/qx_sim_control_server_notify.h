#pragma once
// Display notices for the control server, posted to its notification queue: the
// display side sits below the server and never calls it.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// The always-on display was entered (20) or left (21): posted as kqx_msg_window
// with the code as subtype to "SimControlNotif" when it exists; the post's status,
// or the code when there is no queue.
eQxStatus Qx_SimControlServer_NotifyDisplay(uint32_t code);
