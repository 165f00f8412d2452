#pragma once
// Named message queues of fixed-size slots, one receiving thread each, and
// channels: registrations on a queue for one message type that a publisher keeps
// and sends through. Queue and channel handles are generational handles owned by
// the process (application id) that made them and checked on every use.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qx_handle.h"

// A slot's size is kept in one byte: message size + 12 <= 255.
constexpr uint32_t QX_VOS_MSG_HEADER_SIZE = 12;
constexpr uint32_t QX_VOS_MSG_MAX_SIZE = 243;
constexpr uint32_t QX_VOS_MSG_QUEUE_NAME_SIZE = 16;  // at most 15 characters
constexpr uint32_t QX_VOS_MAX_MSG_QUEUES = 37;
constexpr uint32_t QX_VOS_MSG_QUEUES_PER_APP = 1;
constexpr uint32_t QX_VOS_MSG_QUEUES_SYSTEM = 37;
constexpr uint32_t QX_VOS_MAX_MSG_CHANNELS = 80;
constexpr uint32_t QX_VOS_MSG_CHANNELS_PER_APP = 20;
constexpr uint32_t QX_VOS_MSG_CHANNELS_SYSTEM = 80;
// Answer of Qx_Vos_MsgQueueFind when no queue has the name.
constexpr int32_t QX_VOS_MSG_QUEUE_NOT_FOUND = -1;  // 0xFFFFFFFF

// One queue slot: the message header, then up to the queue's message size of payload.
struct tQxVosMsg {
    uint16_t type;     // eQxMsgType
    uint16_t subtype;  // meaning set by the type
    uint32_t time;     // set by the sender, as a rule Qx_Vos_GetTicksMs
    uint8_t length;    // payload bytes
    uint8_t reserved[3];
    uint8_t payload[QX_VOS_MSG_MAX_SIZE];
};
static_assert(offsetof(tQxVosMsg, payload) == QX_VOS_MSG_HEADER_SIZE, "payload follows a 12-byte header");

typedef tQxHandle tQxVosMsgQueueHandle;
typedef tQxHandle tQxVosMsgChannelHandle;

// Tells a subscriber that its channel was closed (by its publisher, or because
// the publisher's application ended).
typedef void (*tQxVosMsgChannelCloseFn)(void* ctx);

// Creates the "MQueue" and "Chan" handle tables and the channel block pool.
eQxStatus Qx_Vos_MsgQueueInit();

// handle > 0; -3 for a bad name, depth or message size, a full queue table or no
// memory; otherwise the handle table's negative result (-2: this process already
// has its queue).
tQxVosMsgQueueHandle Qx_Vos_MsgQueueCreate(const char* name, int16_t depth, uint32_t message_size);
// 0; kqx_error for handle 0. Only the owning thread deletes a queue; receivers
// still waiting on it are woken and get kqx_invalid_param.
eQxStatus Qx_Vos_MsgQueueDelete(tQxVosMsgQueueHandle handle);
// Never blocks: 0, kqx_queue_full, or kqx_invalid_param (bad handle, payload
// longer than the queue's message size).
eQxStatus Qx_Vos_MsgQueueSend(tQxVosMsgQueueHandle handle, uint16_t type, uint16_t subtype, uint32_t time,
                              const void* data, uint32_t length);
// timeout_ms -1 waits without end, 0 polls. 0, kqx_queue_empty (timeout 0),
// kqx_timeout, kqx_error (handle 0, or buffer shorter than the message, which
// then stays queued), kqx_invalid_param (null outs, or the queue deleted during
// the wait). buffer_size 0 takes the message without its payload. length (optional) gets the payload's length.
eQxStatus Qx_Vos_MsgQueueReceive(tQxVosMsgQueueHandle handle, int32_t timeout_ms, uint16_t* type, uint16_t* subtype,
                                 uint32_t* time, void* buffer, uint32_t buffer_size, uint32_t* length);
// Exact, case-sensitive; QX_VOS_MSG_QUEUE_NOT_FOUND when none.
tQxVosMsgQueueHandle Qx_Vos_MsgQueueFind(const char* name);
// True when the handle is not 0.
bool Qx_Vos_MsgQueueIsValid(tQxVosMsgQueueHandle handle);
// True when the calling process can see the queue and process_id is a system
// process or the queue's owner.
bool Qx_Vos_MsgQueueIsAccessible(tQxVosMsgQueueHandle handle, uint32_t process_id);
bool Qx_Vos_MsgQueueCheckAccess(tQxVosMsgQueueHandle handle, uint32_t process_id);
// The queue's message size; 0 for handle 0.
uint32_t Qx_Vos_MsgQueueGetMaxMsgSize(tQxVosMsgQueueHandle handle);
// 0; kqx_invalid_param for handle 0 or an unknown handle. Either out may be null.
eQxStatus Qx_Vos_MsgQueueGetCounts(tQxVosMsgQueueHandle handle, uint32_t* used, uint32_t* free_slots);

// channel > 0; -6 when the calling process may not reach the queue; 0 when the
// queue is gone or no channel block is left; other handle-table results.
tQxVosMsgChannelHandle Qx_Vos_MsgChannelOpen(tQxVosMsgQueueHandle queue, uint32_t message_type,
                                             tQxVosMsgChannelCloseFn on_close, void* ctx);
// The queue is found by its name at each send, so a queue made again under the
// same name keeps receiving. kqx_object_unavailable for an unknown channel or
// type; kqx_invalid_param when no queue has the name; else the send's status.
eQxStatus Qx_Vos_MsgChannelSend(tQxVosMsgChannelHandle channel, uint32_t message_type, uint16_t subtype, uint32_t time,
                                const void* data, uint32_t length);
// The queue's handle (QX_VOS_MSG_QUEUE_NOT_FOUND when none has the name); 0 for
// an unknown channel.
tQxVosMsgQueueHandle Qx_Vos_MsgChannelGetQueue(tQxVosMsgChannelHandle channel, uint32_t message_type);
// 0 or the handle table's delete status; the close callback runs once.
eQxStatus Qx_Vos_MsgChannelClose(tQxVosMsgChannelHandle channel);
bool Qx_Vos_MsgChannelIsValidFor(tQxVosMsgChannelHandle channel, uint32_t message_type, uint32_t process_id);
bool Qx_Vos_MsgChannelIsValid(tQxVosMsgChannelHandle channel, uint32_t message_type);

// The tables themselves, for the clean-up of an ended application and for dumps.
tQxHandleTable* Qx_Vos_MsgQueueHandleTable();
tQxHandleTable* Qx_Vos_MsgChannelHandleTable();
