#pragma once
// Simulated phone-application communication: the control server plays the phone.
// The one application holding the link and the control server's queue exchange
// messages as application data objects, with the link's flow control: one
// application message in flight at a time, and a "may send again" message when
// a refused sender may retry.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

// kqx_msg_appcomm subtypes.
constexpr uint16_t QX_APPCOMM_SESSION_STATE = 0;  // to the application
constexpr uint16_t QX_APPCOMM_MESSAGE = 2;        // either way
constexpr uint16_t QX_APPCOMM_MAY_SEND = 3;       // to the application, no payload

// The only link handle.
constexpr int32_t QX_APPCOMM_HANDLE = 1;
// Owner of the data objects of messages from the application (the phone side).
constexpr uint32_t QX_APPCOMM_PHONE_APP_ID = 126;
// Poll's sleep: one flow-control period.
constexpr uint32_t QX_APPCOMM_POLL_MS = 10;

struct tQxAppCommSessionMsg {
    uint64_t zero;
    uint64_t session_state;
    uint8_t reserved[16];
};
static_assert(sizeof(tQxAppCommSessionMsg) == 32, "session messages carry 32 bytes");

struct tQxAppCommDataMsg {
    uint32_t zero0;
    uint32_t reserved0;
    uint32_t zero1;
    uint32_t reserved1;
    uint64_t size;
    int32_t handle;  // the application data object holding the bytes
    uint32_t reserved2;
};
static_assert(sizeof(tQxAppCommDataMsg) == 32, "data messages carry 32 bytes");

// Creates "ICOMMtx" and starts with no link, no phone and nothing in flight;
// called once by main.
eQxStatus Qx_AppComm_Init();
// handle gets QX_APPCOMM_HANDLE; kqx_busy while another application holds the
// link; kqx_invalid_param for a queue that is not one.
eQxStatus Qx_AppComm_Open(tQxVosMsgQueueHandle app_queue, int32_t* handle);
// A handle other than QX_APPCOMM_HANDLE, or no open link, ends the process;
// kqx_busy, the link kept, when an application that does not hold it closes.
eQxStatus Qx_AppComm_Close(int32_t handle);
// The control server's queue; a second registration ends the process.
eQxStatus Qx_AppComm_RegisterPeerQueue(tQxVosMsgQueueHandle queue);
eQxStatus Qx_AppComm_GetSessionState(int32_t handle, uint64_t* out);
// Stores it and, with a link open, tells the application; 0 or the post's status.
eQxStatus Qx_AppComm_SetSessionState(const uint64_t* state);
// Application to phone: kqx_busy while a message is in flight; kqx_object_unavailable
// without a peer queue (the message still counts as in flight); else the post's status.
eQxStatus Qx_AppComm_Send(int32_t handle, uint64_t size, const void* bytes);
// Phone to application, the data object owned by owner: kqx_object_unavailable
// when no link is open; else the post's status.
eQxStatus Qx_AppComm_Deliver(uint32_t owner, uint64_t size, const void* bytes);
// Flow-control tick, called repeatedly by the control server: sleeps one period,
// lets one message out of flight and tells a refused sender it may retry.
eQxStatus Qx_AppComm_Poll();
// Tell the phone that an application started or stopped: nothing to tell here.
eQxStatus Qx_AppComm_NotifyAppStarted(uint32_t app_id);
eQxStatus Qx_AppComm_NotifyAppStopped(uint32_t app_id);
