#pragma once
// The user tutorial service: relays tutorial events (a button shortcut ran, a
// notification was acted on) to the screens that subscribed to them.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr uint16_t QX_USER_TUTORIAL_CLIENT_COUNT = 2;

// Creates the "user tutorial lock".
eQxStatus Qx_ServiceUserTutorial_Init();
// Subscribes the queue to every event; the message manager's status
// (kqx_no_resources when both client slots are taken).
eQxStatus Qx_ServiceUserTutorial_Register(tQxVosMsgQueueHandle queue);
// kqx_invalid_param when the queue was not registered.
eQxStatus Qx_ServiceUserTutorial_Unregister(tQxVosMsgQueueHandle queue);
// Sends the 4 bytes at value (subtype = the event bits) to every matching client.
eQxStatus Qx_ServiceUserTutorial_SendEvent(const void* value, uint16_t events);
// The same with a payload of any length.
eQxStatus Qx_ServiceUserTutorial_SendEventData(uint16_t events, const void* data, uint32_t length);
