/*
 * Delivers record events to the components registered for them, through a small table that maps an
 * event id to a message channel. A stored event list is decoded from its record file one event at
 * a time; an event is looked up in the table and posted with its record id, and messages arriving
 * on the service queue are switched by event id to an endpoint handler. The same table carries
 * added and removed announcements to slots whose mask asks for them. One mutex guards the table.
 * Router initialisation empties it, so it has to come before the registrations.
 */
#include "qx_private/qx_switchboard/qx_switchboard_router.h"

#include <cerrno>
#include <cstring>

#include <pb_decode.h>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_switchboard_local_id_generator_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_switchboard/qx_switchboard_data_access.h"
#include "qx_private/qx_switchboard/qx_switchboard_endpoints.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_scheduler.h"
#include "qx_private/qx_switchboard/qx_switchboard_snooze.h"
#include "qx_private/qx_switchboard/qx_switchboard_ttl.h"
#include "qx_private/qx_switchboard/qx_switchboard_util.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_notification.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_private/qx_switchboard/qx_switchboard_router";

namespace {
// Guards s_slots. Code that also needs the record store takes the store lock first: the
// scheduler's timer pass already holds that lock when its events reach the router, so the opposite
// order could deadlock two threads.
tQxVosLazyMutex s_router_lock = {{}, {}, "SwitchboardRouter"};
using tRouterLock = tQxVosLazyLock<&s_router_lock>;
// A zeroed slot is a free one. Unregistering can leave gaps between live slots, so a lookup scans
// the whole array and tests in_use first; without that test, id 0 would match a free slot.
tQxSwbRouterSlot s_slots[QX_SWB_ROUTER_SLOTS];

// Close callback of a slot's channel. ctx is the slot passed in at registration, and it stays
// valid because the table is static. The callback takes the router lock itself, which is why the
// closing functions release it before they close.
void prv_slot_closed(void* ctx) {
    tQxSwbRouterSlot* slot = static_cast<tQxSwbRouterSlot*>(ctx);
    tRouterLock lock;
    memset(slot, 0, sizeof(*slot));
}

// The caller holds the router lock for as long as it uses the returned pointer, since a close
// callback on another thread may zero the slot.
tQxSwbRouterSlot* prv_find(uint32_t event_id) {
    for (tQxSwbRouterSlot& slot : s_slots) {
        if (slot.in_use != 0 && slot.event_id == event_id) {
            return &slot;
        }
    }
    return nullptr;
}

eQxStatus prv_send(const tQxSwbRouterSlot* slot, uint16_t subtype, const tQxSwbEndpointMsg& msg) {
    return Qx_Vos_MsgChannelSend(slot->channel, kqx_msg_switchboard, subtype, Qx_Vos_GetTicksMs(), &msg, sizeof(msg));
}

// Carried through the decoding callbacks. last holds the status of the latest event sent,
// including a kqx_not_found that did not stop the list.
struct tDispatchCtx {
    uint32_t record_id;
    eQxStatus last;
};

bool prv_dispatch_one(pb_istream_t* stream, tDispatchCtx* ctx) {
    tQxSwbEvent event;
    if (!Qx_Switchboard_Util_DecodeEvent(stream, &event)) {
        return false;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Dispatching event %lu (context %lu)", static_cast<unsigned long>(event.id),
                static_cast<unsigned long>(event.context));
    eQxStatus rc = Qx_Switchboard_Router_SendEvent(ctx->record_id, event.id, event.context);
    ctx->last = rc;
    // An event nobody registered for is skipped, so that later events in the list still go out.
    // Any other failure returns false and ends the decoding, with an error text on the stream for
    // DispatchEvents to log.
    if (rc == kqx_not_found) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "No handler for event, skipping");
    } else if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to dispatch event, err=%d", rc);
        PB_RETURN_ERROR(stream, "Failed to dispatch event");
    }
    return true;
}

bool prv_dispatch_range(pb_istream_t* stream, uint16_t field_number, tDispatchCtx* ctx) {
    // The callback answers 0 for a field it left unread, 1 for an event it consumed and -1 for a
    // failure. Events are length-delimited submessages, so another wire type under the wanted
    // number is treated as malformed data.
    return Qx_Switchboard_Util_WalkFields(stream, [&](uint32_t tag, pb_wire_type_t wire_type) {
        if (tag != field_number) {
            return 0;
        }
        if (wire_type != PB_WT_STRING) {
            stream->errmsg = "Unexpected wire type (expected WT_STRING)";
            return -1;
        }
        return Qx_Switchboard_Util_InSubstream(stream, [&](pb_istream_t* sub) { return prv_dispatch_one(sub, ctx); })
                   ? 1
                   : -1;
    });
}
}  // namespace

// A start over registrations already made closes their channels: clearing
// the slots alone would leave those channels open, out of the router's reach.
void Qx_Switchboard_Router_Init() { Qx_Switchboard_Router_Deinit(); }

// Drops existing registrations by way of Router_Init, so a call after the endpoints have
// registered would cut them off.
void Qx_Switchboard_EarlyInit() { Qx_Switchboard_Router_Init(); }

// Binds an event id to a queue. A change_mask of 0 receives events alone, 1 adds removed records,
// 2 adds added records and 3 adds both; 4 or more fails the check.
eQxStatus Qx_Switchboard_Router_Register(uint32_t event_id, tQxVosMsgQueueHandle queue, uint32_t change_mask) {
    QX_CHECK_AT(change_mask <= (QX_SWB_CHANGE_MASK_REMOVED | QX_SWB_CHANGE_MASK_ADDED), kQxSource, __LINE__);
    tRouterLock lock;
    tQxSwbRouterSlot* free_slot = nullptr;
    for (tQxSwbRouterSlot& slot : s_slots) {
        if (slot.in_use == 0) {
            free_slot = &slot;
            break;
        }
        if (slot.event_id == event_id) {
            return kqx_busy;
        }
    }
    if (free_slot == nullptr) {
        return kqx_not_available;
    }
    // The slot is filled in after the channel is open, so a failed open leaves it free for the
    // next caller. The lock is held throughout, which keeps two callers from picking the same
    // slot.
    tQxVosMsgChannelHandle channel = Qx_Vos_MsgChannelOpen(queue, kqx_msg_switchboard, prv_slot_closed, free_slot);
    // A negative handle is a negated status: -18 is returned as status 18. A handle of 0 would
    // read as success if it were passed on, so it is turned into kqx_no_resources.
    if (channel < 0) {
        return QxStatus(-channel);
    }
    if (channel == 0) {
        return kqx_no_resources;
    }
    free_slot->event_id = event_id;
    free_slot->queue = static_cast<uint32_t>(queue);
    free_slot->channel = static_cast<uint32_t>(channel);
    free_slot->change_mask = change_mask;
    free_slot->in_use = 1;
    return kqx_ok;
}

eQxStatus Qx_Switchboard_Router_Unregister(uint32_t event_id) {
    uint32_t channel = 0;
    {
        tRouterLock lock;
        tQxSwbRouterSlot* slot = prv_find(event_id);
        if (slot == nullptr) {
            return kqx_not_found;
        }
        // The channel is copied out because the slot may be cleared or reused as soon as the lock
        // is released.
        channel = slot->channel;
    }
    // The close callback clears the slot.
    eQxStatus rc = Qx_Vos_MsgChannelClose(static_cast<tQxVosMsgChannelHandle>(channel));
    tRouterLock lock;
    // Looks again by id and compares the channel: if the id was registered anew with another
    // channel during the close, that newer slot must survive.
    tQxSwbRouterSlot* slot = prv_find(event_id);
    if (slot != nullptr && slot->channel == channel) {
        memset(slot, 0, sizeof(*slot));
    }
    return rc;
}

// Closes the channels one at a time and holds the lock just long enough to read each slot, so that
// the close callback can take it. The final memset leaves the table empty even where a close did
// not clear its slot.
void Qx_Switchboard_Router_Deinit() {
    for (uint32_t i = 0; i < QX_SWB_ROUTER_SLOTS; ++i) {
        uint32_t channel = 0;
        {
            tRouterLock lock;
            if (s_slots[i].in_use != 0) {
                channel = s_slots[i].channel;
            }
        }
        if (channel != 0) {
            Qx_Vos_MsgChannelClose(static_cast<tQxVosMsgChannelHandle>(channel));
        }
    }
    tRouterLock lock;
    memset(s_slots, 0, sizeof(s_slots));
}

// The reference taken here goes with the message and protects the record while the message waits
// in its queue. After a successful send nothing in this function gives it back, so releasing it
// falls to the receiving side.
eQxStatus Qx_Switchboard_Router_SendEvent(uint32_t record_id, uint32_t event_id, uint32_t context) {
    tQxSwbStoreLock store_lock;
    tRouterLock lock;
    const tQxSwbRouterSlot* slot = prv_find(event_id);
    if (slot == nullptr) {
        return kqx_not_found;
    }
    bool referenced = false;
    // Record id 0 means an event without a record and takes no reference. If a reference is
    // refused the event is still sent, and referenced stays false so that a failed send does not
    // release a count that was never taken.
    if (record_id != 0) {
        referenced = Qx_Switchboard_RecordStore_TakeReference(record_id, kqx_swb_client_router) == kqx_ok;
        if (!referenced) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Router cannot take reference on record %d",
                        static_cast<int>(record_id));
        }
    }
    tQxSwbEndpointMsg msg = {record_id, event_id, context};
    eQxStatus rc = prv_send(slot, QX_SWB_ENDPOINT_EVENT, msg);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Router cannot send message for event_id %d", static_cast<int>(event_id));
        if (referenced && Qx_Switchboard_RecordStore_ReleaseReference(record_id, kqx_swb_client_router) != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Router cannot release reference on record %d",
                        static_cast<int>(record_id));
        }
    }
    return rc;
}

eQxStatus Qx_Switchboard_Router_HandleRecordStoreChange(uint32_t change_type, uint32_t record_id) {
    uint32_t mask = 0;
    uint16_t subtype = 0;
    switch (change_type) {
        case kqx_swb_change_added:
            if (record_id == 0) {
                return kqx_invalid_param;
            }
            mask = QX_SWB_CHANGE_MASK_ADDED;
            subtype = QX_SWB_ENDPOINT_RECORD_ADDED;
            break;
        // A removal is forwarded even with record id 0, while an added record needs a real id.
        case kqx_swb_change_removed:
            mask = QX_SWB_CHANGE_MASK_REMOVED;
            subtype = QX_SWB_ENDPOINT_RECORD_REMOVED;
            break;
        // Updates and rescans have no mask bit and post nothing; an update with id 0 is still
        // refused.
        case kqx_swb_change_updated: return record_id == 0 ? kqx_invalid_param : kqx_ok;
        case kqx_swb_change_rescan: return kqx_ok;
        default: return kqx_invalid_param;
    }
    tRouterLock lock;
    eQxStatus result = kqx_ok;
    // No event is involved, so event_id and context are 0. No reference is taken either, so a
    // receiver cannot count on the record still being there when it reads the message.
    tQxSwbEndpointMsg msg = {record_id, 0, 0};
    for (const tQxSwbRouterSlot& slot : s_slots) {
        if (slot.in_use == 0 || (slot.change_mask & mask) == 0) {
            continue;
        }
        // A failed send is remembered and the loop goes on, so one queue that refuses the message
        // does not silence the other subscribers. The caller gets kqx_error whatever the channel
        // reported.
        if (prv_send(&slot, subtype, msg) != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Router cannot send message for subtype %d to msg_q %u", subtype,
                        slot.queue);
            result = kqx_error;
        }
    }
    return result;
}

// Captures the stream's position and the bytes left, so that the events can be read later through
// another file handle. The span is everything left in the stream, not just the events;
// field_number picks them out during dispatch.
eQxStatus Qx_Switchboard_Util_GetEventListRef(const pb_istream_t* stream, uint16_t field_number,
                                              tQxSwbEventListRef* out) {
    if (stream == nullptr || out == nullptr) {
        return kqx_invalid_param;
    }
    out->offset = Qx_Switchboard_Util_StreamTell(stream);
    out->byte_count = static_cast<uint16_t>(stream->bytes_left);
    out->field_number = field_number;
    return kqx_ok;
}

eQxStatus Qx_Switchboard_DispatchEvents(uint32_t record_id, const tQxSwbEventListRef* ref) {
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Dispatching events for record %lu", static_cast<unsigned long>(record_id));
    if (ref == nullptr) {
        return kqx_invalid_param;
    }
    if (ref->byte_count == 0) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "No events to dispatch");
        return kqx_ok;
    }
    FILE* file = nullptr;
    uint32_t size = 0;
    // The reference counted for kqx_swb_client_util is released at the end, and each path after a
    // successful open reaches both fclose and that release. Whatever made the open fail, the
    // caller sees kqx_not_found.
    eQxStatus rc = Qx_Switchboard_RecordStore_OpenRecord(record_id, &file, &size, kqx_swb_client_util);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to get record %lu for event dispatching, err:%d",
                    static_cast<unsigned long>(record_id), rc);
        return kqx_not_found;
    }
    eQxStatus result = kqx_ok;
    if (fseeko(file, static_cast<off_t>(ref->offset), SEEK_SET) != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to seek to event offset %lu within record %lu, err:%d",
                    static_cast<unsigned long>(ref->offset), static_cast<unsigned long>(record_id), errno);
        result = kqx_not_found;
    } else {
        pb_istream_t stream;
        Qx_Switchboard_Util_FileInputStream(file, ref->byte_count, &stream);
        tDispatchCtx ctx = {record_id, kqx_ok};
        if (!prv_dispatch_range(&stream, ref->field_number, &ctx)) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Error while parsing stream for record %lu offset %lu size %lu [%s]",
                        static_cast<unsigned long>(record_id), static_cast<unsigned long>(ref->offset),
                        static_cast<unsigned long>(ref->byte_count), Qx_Switchboard_Util_ErrText(&stream));
            result = kqx_object_unavailable;
        } else {
            // The last event decides the result. A sent event followed by an unregistered one
            // gives kqx_not_found, while the reverse order gives kqx_ok. A span without a matching
            // field keeps the initial kqx_ok.
            result = ctx.last;
        }
    }
    fclose(file);
    Qx_Switchboard_RecordStore_ReleaseReference(record_id, kqx_swb_client_util);
    return result;
}

eQxStatus Qx_Switchboard_ServiceEndpointMsg(uint16_t type, uint16_t subtype, uint32_t time, const void* payload) {
    QX_CHECK_AT(type == kqx_msg_switchboard, kQxSource, __LINE__);
    tQxSwbEndpointMsg msg = {};
    // A null payload leaves the message all zero. Any other payload must hold at least 12 bytes,
    // because its length is not passed in and cannot be checked here.
    if (payload != nullptr) {
        memcpy(&msg, payload, sizeof(msg));
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Received endpoint message subtype %d with record %lu event %lu context %lu",
                subtype, static_cast<unsigned long>(msg.record_id), static_cast<unsigned long>(msg.event_id),
                static_cast<unsigned long>(msg.context));
    // Added and removed announcements end here, after the log line; the handlers below run for
    // events alone.
    if (subtype != QX_SWB_ENDPOINT_EVENT) {
        return kqx_ok;
    }
    eQxStatus rc = kqx_ok;
    switch (msg.event_id) {
        case SWBID_EVENT_RESPONSE_MESSAGE: rc = Qx_Switchboard_EndpointResponse_Handle(&msg); break;
        case SWBID_EVENT_RECORD_DELETE: rc = Qx_Switchboard_EndpointRecordDelete_HandleRecordDelete(&msg); break;
        case SWBID_EVENT_RECORD_DELETE_BY_SECTION_TYPE:
            rc = Qx_Switchboard_EndpointRecordDelete_HandleDeleteBySectionType(&msg);
            break;
        case SWBID_EVENT_DISMISS_ALL: rc = Qx_Notifications_EndpointDismissAll_Handle(&msg); break;
        case SWBID_EVENT_APP_LAUNCH: rc = Qx_Switchboard_EndpointAppLaunch_Handle(&msg); break;
        case SWBID_EVENT_GENERATED_RESPONSE: rc = Qx_Switchboard_EndpointGeneratedResponse_Handle(&msg); break;
        case SWBID_EVENT_SNOOZE: rc = Qx_Switchboard_EndpointSnooze_Handle(&msg); break;
        // An event id registered on the service queue needs a case in this switch, because an id
        // without one is fatal and not an error status.
        default: QX_FATAL_AT(kQxSource, __LINE__);
    }
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed servicing Switchboard endpoint: event=%lu, err=%d",
                    static_cast<unsigned long>(msg.event_id), rc);
    }
    return rc;
}

eQxStatus Qx_Switchboard_Init() {
    typedef eQxStatus (*tStep)();
    // Run from top to bottom. Captureless lambdas give the initialisers that return nothing the
    // status the table expects.
    static const tStep kSteps[] = {
        Qx_Swb_Init,
        [] {
            Qx_Swb_LocalIdGen_Init();
            return kqx_ok;
        },
        Qx_Switchboard_Scheduler_Init,
        Qx_Switchboard_RecordStore_Init,
        [] {
            Qx_Switchboard_DataAccess_Init();
            Qx_Swb_InitDone();
            return kqx_ok;
        },
        Qx_Switchboard_EndpointResponse_Init,
        Qx_Switchboard_EndpointGeneratedResponse_Init,
        Qx_Switchboard_EndpointRecordDelete_Init,
        Qx_Notifications_EndpointDismissAll_Init,
        Qx_Switchboard_EndpointAppLaunch_Init,
        Qx_Switchboard_EndpointSnooze_Init,
        Qx_Switchboard_Ttl_Init,
    };
    // The first failing step ends the start-up with its status. Earlier steps are not undone, and
    // the route hook below is not installed, so dismiss-all requests are not routed into a
    // half-started subsystem.
    for (tStep step : kSteps) {
        eQxStatus rc = step();
        if (rc != kqx_ok) {
            return rc;
        }
    }
    // The notification store's dismiss all reaches the dismiss-all endpoint here.
    Qxsys_Notif_SetRouteHook(Qx_Switchboard_Router_SendEvent);
    return kqx_ok;
}

void Qx_Switchboard_ResetForTest() {
    Qx_Switchboard_Router_Deinit();
    Qx_Switchboard_Scheduler_Deinit();
    Qx_Switchboard_EndpointSnooze_ResetForTest();
    Qx_Switchboard_Ttl_ResetForTest();
}
