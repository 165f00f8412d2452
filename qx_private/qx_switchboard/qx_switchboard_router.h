#pragma once
// The notification-record router: event ids registered with the queues of the
// components that act on them, routing of a record's events with a reference on
// the record, forwarding of record-store changes, dispatch of event lists stored
// in records, and the subsystem's start-up sequence.
#include <cstddef>
#include <cstdint>

#include <pb.h>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr uint32_t QX_SWB_ROUTER_SLOTS = 12;
constexpr uint32_t QX_SWB_CHANGE_MASK_REMOVED = 1;
constexpr uint32_t QX_SWB_CHANGE_MASK_ADDED = 2;

// Subtypes of kqx_msg_switchboard (94).
constexpr uint16_t QX_SWB_ENDPOINT_EVENT = 1;
constexpr uint16_t QX_SWB_ENDPOINT_RECORD_REMOVED = 2;
constexpr uint16_t QX_SWB_ENDPOINT_RECORD_ADDED = 3;

struct tQxSwbRouterSlot {
    uint32_t event_id;
    uint32_t queue;
    uint32_t channel;
    uint32_t change_mask;
    uint8_t in_use;
};

// The 12-byte payload of every message the router posts.
struct tQxSwbEndpointMsg {
    uint32_t record_id;
    uint32_t event_id;
    uint32_t context;
};
static_assert(sizeof(tQxSwbEndpointMsg) == 12, "endpoint messages carry 12 bytes");

// Where an event list lies inside a record file.
struct tQxSwbEventListRef {
    uint64_t offset;
    uint16_t byte_count;
    uint16_t field_number;
};

void Qx_Switchboard_Router_Init();
// 17 the id is registered; 18 no free slot; a failed channel open negated; else 0.
eQxStatus Qx_Switchboard_Router_Register(uint32_t event_id, tQxVosMsgQueueHandle queue, uint32_t change_mask);
eQxStatus Qx_Switchboard_Router_Unregister(uint32_t event_id);
void Qx_Switchboard_Router_Deinit();
// 14 when nobody registered the id, else the channel send's status.
eQxStatus Qx_Switchboard_Router_SendEvent(uint32_t record_id, uint32_t event_id, uint32_t context);
eQxStatus Qx_Switchboard_Router_HandleRecordStoreChange(uint32_t change_type, uint32_t record_id);

eQxStatus Qx_Switchboard_Util_GetEventListRef(const pb_istream_t* stream, uint16_t field_number,
                                              tQxSwbEventListRef* out);
eQxStatus Qx_Switchboard_DispatchEvents(uint32_t record_id, const tQxSwbEventListRef* ref);

// The service thread's handler of type 94.
eQxStatus Qx_Switchboard_ServiceEndpointMsg(uint16_t type, uint16_t subtype, uint32_t time, const void* payload);

void Qx_Switchboard_EarlyInit();
eQxStatus Qx_Switchboard_Init();
// Tests: undoes the start-up (the router's channels, the scheduler's, snooze and
// time-to-live timers, the snoozed records), so the next start-up is a first one.
void Qx_Switchboard_ResetForTest();
