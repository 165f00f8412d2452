#pragma once
// The phone-link indicator of the status area and the watch model's name. The
// simulated link is always in state 2.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr uint32_t QX_COMMS_INDICATOR_STATE = 2;
// What Qxpub_Device_GetName reports.
constexpr char QX_DEVICE_NAME[] = "Arvok";

// 0 when stored; kqx_invalid_param (logged) when a queue is already registered.
eQxStatus Qxpub_CommsIndicator_Register(tQxVosMsgQueueHandle queue);
// 0 when it was the registered queue; kqx_invalid_param (logged) otherwise.
eQxStatus Qxpub_CommsIndicator_Unregister(tQxVosMsgQueueHandle queue);
eQxStatus Qxpub_CommsIndicator_GetState(uint32_t* out);
// Posts kqx_msg_comms_indicator {u32 state} to the registered queue; the post's
// status, or kqx_no_registered_queue (logged) without one.
eQxStatus Qxsys_CommsIndicator_NotifyState();

// Copies the name, cut to size - 1 characters and always terminated.
eQxStatus Qxpub_Device_GetName(char* buffer, size_t size);
// The watch case's colour index (1 to 12); the simulated watch has none: 0 and status 0.
eQxStatus Qxpub_Device_GetBodyColor(uint8_t* index);
// Epoch seconds of the last sync with the phone; there is no phone: 9 (not implemented).
eQxStatus Qxpub_Device_GetLastSyncTime(uint32_t* seconds);
