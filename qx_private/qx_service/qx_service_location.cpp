/*
 * Keeps the latest GPS fix and the platform's system-fix record, and tells up to five subscribers
 * about changes through message channels. GPS callbacks enter at OnGpsFix and OnGpsStatus; both
 * pass through UpdateFix, which stores the record and reports a changed status, and OnGpsFix then
 * derives the position and serves position subscribers. OnSystemFix serves the distance, velocity
 * and live-pace subscribers from the other record. Subscribing takes a slot and may start GPS;
 * closing the channel, by whatever route, frees the slot in prv_on_close and may stop GPS. The
 * queries copy out of the same shared state. Init must run first, because it creates the two locks
 * that nearly all other calls take.
 */
#include "qx_private/qx_service/qx_service_location.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "products/common/src/vimo_stubs/qx_service_conn_gps_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_init_tracking.h"
#include "qx_private/qx_util/qx_math.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_private/qx_service/qx_service_location";
static constexpr uint32_t kAssertType = 2;

// "LocSvc": the slots and flags. "LocDat": the fix, the snapshot and the system
// fix. Where both are held, "LocDat" is taken first (a status change holds it
// while its subscribers are told), so no path takes "LocDat" under "LocSvc".
static tQxVosMutex s_svc_lock;
static tQxVosMutex s_dat_lock;

namespace {
// One subscription. Position, distance, velocity and live-pace slots are all paced by the
// system-fix distance, so last_value and sent_value hold that distance whatever the kind.
struct Slot {
    tQxVosMsgChannelHandle channel;  // 0: free
    uint32_t kind;
    uint32_t mode;
    // The distance at the latest update that looked at this slot, sent or not; sent_value moves
    // only when a message goes out.
    uint32_t last_value;
    uint32_t sent_value;
    // Starts at the time of subscribing, so the first message also waits for min_interval:
    // subscribed at second 100 with an interval of 5, the slot is first due at 105.
    uint32_t sent_time;
    uint32_t min_distance;
    uint32_t min_interval;
    // The subscriber's own buffer, or null. Updates write into it until the channel closes, so it
    // must stay valid for as long as the subscription does.
    void* result;
};

struct Flags {
    bool gps_on;
    // Set only by OnGpsFix, while have_fix is also set by a bare status report, since that goes
    // through UpdateFix too.
    bool have_position;
    bool have_fix;
    // The number of taken slots with mode 1 or 2. GPS is stopped when it falls back to 0.
    uint8_t gps_users;
};

// A slot's index is the context given to its channel, so a slot must not move while its channel is
// open.
Slot s_slots[QX_LOCATION_SLOTS];
Flags s_flags;
std::atomic<bool> s_stop_loop{false};

tQxGpsFix s_fix;
tQxLocationPosition s_position;
tQxLocationSystemFix s_system_fix;

// Reads four bytes in the machine's own byte order. memcpy is used because the record is a plain
// byte array with no promise of alignment for a uint32_t. The offset must be at most 76 in the
// 80-byte record.
uint32_t prv_system_u32(const tQxLocationSystemFix& record, size_t offset) {
    uint32_t v;
    memcpy(&v, record.bytes + offset, sizeof v);
    return v;
}

bool prv_counts_as_gps_user(uint32_t mode) { return mode == 1 || mode == 2; }

tQxLocationCoordinates prv_coordinates(const tQxGpsFix& fix) {
    tQxLocationCoordinates c = {};
    c.latitude = {fix.lat_south, fix.lat_degrees, 0, fix.lat_minutes_q14};
    c.longitude = {fix.lon_west, fix.lon_degrees, 0, fix.lon_minutes_q14};
    return c;
}

// The interval and distance rule of every subscription.
bool prv_due(const Slot& slot, uint32_t value, uint32_t now) {
    // The unsigned difference stays right when the seconds counter wraps between two sends.
    const bool interval_passed = slot.min_interval == 0 || now - slot.sent_time >= slot.min_interval;
    // A value at or below the last sent one passes, which also keeps the subtraction from
    // wrapping. With min_distance 10 and 100 last sent, 105 waits, while 110 and 100 both pass.
    const bool moved =
        slot.min_distance < 1 || value <= slot.sent_value || value - slot.sent_value >= slot.min_distance;
    return interval_passed && moved;
}

// Under "LocSvc".
void prv_send(Slot& slot, uint32_t now, const char* func) {
    // The message carries the address of the subscriber's buffer, not the data, so a reader that
    // is slow to take it finds whatever the latest update wrote there. Without a buffer the
    // message has no payload and only its kind and time count.
    uint64_t pointer = reinterpret_cast<uintptr_t>(slot.result);
    const eQxStatus rc =
        Qx_Vos_MsgChannelSend(slot.channel, kqx_msg_location, static_cast<uint16_t>(slot.kind), now,
                              slot.result != nullptr ? &pointer : nullptr, slot.result != nullptr ? sizeof pointer : 0);
    // A failed send is logged and not reported to the caller. The callers that pace by prv_due
    // still move sent_time and sent_value on, so the next attempt waits until the slot is due
    // again.
    if (rc != kqx_ok) {
        ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&prv_send), kQxSource, __LINE__, func,
                   "kqx_ok == Qx_Vos_MsgChannelSend(rq->chan, kqx_msg_location, rq->type, now, &rq->buf, "
                   "sizeof(rq->buf))");
    }
}

// The record is viewed in place as a tQxGpsFix, so the two types must keep the same layout.
void prv_on_fix(const tQxConnGpsFix* fix) { Qx_ServiceLocation_OnGpsFix(reinterpret_cast<const tQxGpsFix*>(fix)); }

const tQxConnGpsCallbacks kCallbacks = {Qx_ServiceLocation_OnGpsStatus, prv_on_fix};

// The close step of a slot however its channel closed. The last GPS user stops
// GPS after "LocSvc" is released: the stop report comes back as a status change,
// which takes "LocDat" and then "LocSvc".
void prv_on_close(void* context) {
    const uintptr_t index = reinterpret_cast<uintptr_t>(context);
    bool stop = false;
    {
        tQxVosLock svc(&s_svc_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
        Slot& slot = s_slots[index];
        // The slot's mode decides whether it was counted, by the same test that prv_subscribe
        // used, so it has to be read before the slot is cleared.
        if (prv_counts_as_gps_user(slot.mode) && s_flags.gps_users > 0) {
            --s_flags.gps_users;
            if (s_flags.gps_users == 0) {
                // These flags gate the queries. The stored fix and position keep their old values,
                // but GetPosition and the fix queries refuse them until a new record sets the
                // flags again.
                s_flags.gps_on = false;
                s_flags.have_position = false;
                s_flags.have_fix = false;
                stop = true;
            }
        }
        // Zeroing the channel is what marks the slot as free for the next subscriber.
        slot = {};
    }
    if (stop) {
        Qx_ServiceConnGps_NotifyStop();
    }
}

// Takes the first free slot; false (with the kind's console message) when none
// is free or the channel does not open.
bool prv_subscribe(uint32_t kind, uint32_t mode, uint32_t min_interval, uint32_t min_distance,
                   tQxVosMsgQueueHandle queue, void* result, const char* full_message) {
    bool start = false;
    {
        tQxVosLock svc(&s_svc_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
        uintptr_t index = 0;
        while (index < QX_LOCATION_SLOTS && s_slots[index].channel != 0) {
            ++index;
        }
        if (index == QX_LOCATION_SLOTS) {
            Qx_Print_String(full_message);
            return false;
        }
        // Opened with "LocSvc" still held, so no other subscriber can pick the same free slot
        // between the search and the store below.
        const tQxVosMsgChannelHandle channel =
            Qx_Vos_MsgChannelOpen(queue, kqx_msg_location, prv_on_close, reinterpret_cast<void*>(index));
        if (channel <= 0) {
            return false;
        }
        s_slots[index] = {channel, kind, mode, 0, 0, Qx_Vos_GetTimeSec(), min_distance, min_interval, result};
        // Each new GPS user asks for a start, not just the first one. The request is made after
        // the lock is released, as with the stop in prv_on_close.
        if (prv_counts_as_gps_user(mode)) {
            ++s_flags.gps_users;
            s_flags.gps_on = true;
            start = true;
        }
    }
    if (start) {
        Qx_ServiceConnGps_NotifyStart();
    }
    return true;
}

// Copies a fix field when there is a fix record (and, when asked, its status is set).
template <typename T>
bool prv_fix_field(T* out, T tQxGpsFix::*field, bool needs_status) {
    if (out == nullptr) {
        return false;
    }
    {
        tQxVosLock svc(&s_svc_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
        if (!s_flags.have_fix) {
            return false;
        }
    }
    tQxVosLock dat(&s_dat_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
    // A fix record can exist while its status is 0, for example after a status report of 0. The
    // measured values are refused then, but the status itself can still be read.
    if (needs_status && s_fix.status == 0) {
        return false;
    }
    *out = s_fix.*field;
    return true;
}

// Turns a Q7 number into a double with two decimals: 192 is 1.5, split into 1 and 50 and joined
// again as 1.50.
double prv_hundredths_value(int32_t q7) {
    uint32_t whole = 0;
    uint32_t hundredths = 0;
    Qx_Math_Q7ToHundredths(q7, &whole, &hundredths);
    return whole + hundredths / 100.0;
}

double prv_degrees(uint8_t negative, uint8_t degrees, uint32_t minutes_q14) {
    uint32_t minutes = 0;
    uint32_t ten_thousandths = 0;
    Qx_Math_Q14ToTenThousandths(static_cast<int32_t>(minutes_q14), &minutes, &ten_thousandths);
    const double value = degrees + (minutes + ten_thousandths / 10000.0) / 60.0;
    return negative ? -value : value;
}
}  // namespace

uint32_t Qx_ServiceLocation_GetGpsMode() { return 2; }

eQxStatus Qx_ServiceLocation_Init() {
    // Init may run again to reset the state, but the locks are created only on the first call.
    static std::once_flag s_created;
    std::call_once(s_created, [] {
        QX_CHECK_AT(Qx_Vos_MutexCreate(&s_svc_lock, "LocSvc") == kqx_ok, kQxSource, __LINE__);
        QX_CHECK_AT(Qx_Vos_MutexCreate(&s_dat_lock, "LocDat") == kqx_ok, kQxSource, __LINE__);
    });
    // Registered after the locks exist, because the callbacks take them as soon as a fix or status
    // arrives.
    Qx_ServiceConnGps_SetCallbacks(&kCallbacks, QX_CONN_GPS_SLOT_LOCATION);
    {
        // A start knows no fix yet, and so no GPS status.
        tQxVosLock dat(&s_dat_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
        s_fix = {};
    }
    tQxVosLock svc(&s_svc_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
    for (Slot& slot : s_slots) {
        slot = {};
    }
    s_flags = {};
    return kqx_ok;
}

// Stores any new record and tells the status subscribers only when the status differs from the one
// before. They are not held back by prv_due: a status change goes out at once.
void Qx_ServiceLocation_UpdateFix(const tQxGpsFix* fix) {
    if (fix == nullptr) {
        return;
    }
    uint8_t old_status;
    {
        tQxVosLock dat(&s_dat_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
        // Read under the same lock that replaces the record, so two updates at once cannot both
        // compare with the same old status.
        old_status = s_fix.status;
        s_fix = *fix;
    }
    tQxVosLock svc(&s_svc_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
    // Set before the status comparison, so a first record whose status equals the cleared 0 still
    // opens the queries.
    s_flags.have_fix = true;
    if (old_status == fix->status) {
        return;
    }
    const uint32_t now = Qx_Vos_GetTimeSec();
    for (Slot& slot : s_slots) {
        if (slot.channel != 0 && slot.kind == kqx_location_gps_status) {
            if (slot.result != nullptr) {
                *static_cast<uint8_t*>(slot.result) = fix->status;
            }
            prv_send(slot, now, "GpsSystemFixUpdate");
        }
    }
}

void Qx_ServiceLocation_OnGpsFix(const tQxGpsFix* fix) {
    if (fix == nullptr) {
        return;
    }
    // Comes first so that status subscribers hear of a change before position subscribers get the
    // new coordinates.
    Qx_ServiceLocation_UpdateFix(fix);
    tQxLocationCoordinates coordinates;
    uint32_t distance;
    {
        tQxVosLock dat(&s_dat_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
        s_position.heading_q7 = fix->heading_q7;
        // 66/128 approximates the factor from knots to metres per second in whole numbers. 10
        // knots is 1280; 1280 * 66 >> 7 is 660, about 5.16 m/s. The 64-bit product cannot
        // overflow.
        s_position.speed_q7 = static_cast<int32_t>((static_cast<int64_t>(fix->speed_q7) * 66) >> 7);
        s_position.accuracy_q7 = fix->accuracy_q7;
        s_position.coordinates = prv_coordinates(*fix);
        // The fix counts milliseconds within the minute, so whole seconds are split off here:
        // 01:02 with 3500 ms gives 3600 + 120 + 3 = 3723 and leaves 500 ms.
        s_position.time_of_day = fix->hour * 3600u + fix->minute * 60u + fix->milliseconds / 1000u;
        s_position.milliseconds = static_cast<uint16_t>(fix->milliseconds % 1000u);
        // Copied out so that the loop below can run under "LocSvc" alone; taking "LocDat" there
        // would break the lock order.
        coordinates = s_position.coordinates;
        distance = prv_system_u32(s_system_fix, 8);
    }
    Qx_ServiceConnGps_FixHook(reinterpret_cast<const tQxConnGpsFix*>(fix));
    tQxVosLock svc(&s_svc_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
    // Set whatever the status is, so GetPosition answers even for a record without a fix, while
    // the subscribers below are told only when there is one.
    s_flags.have_position = true;
    if (fix->status == 0) {
        return;
    }
    const uint32_t now = Qx_Vos_GetTimeSec();
    for (Slot& slot : s_slots) {
        // Position slots with a mode above 2 are never served here, though subscribing with such a
        // mode succeeds.
        if (slot.channel == 0 || slot.kind != kqx_location_position || slot.mode > 2) {
            continue;
        }
        slot.last_value = distance;
        if (!prv_due(slot, slot.last_value, now)) {
            continue;
        }
        if (slot.result != nullptr) {
            memcpy(slot.result, &coordinates, sizeof coordinates);
        }
        prv_send(slot, now, "Qx_ServiceLocation_OnGpsFix");
        slot.sent_value = slot.last_value;
        slot.sent_time = now;
    }
}

void Qx_ServiceLocation_InjectFix(const tQxGpsFix* fix) { Qx_ServiceLocation_OnGpsFix(fix); }

// A switch of its own: it neither follows nor changes the status in s_fix.
static std::atomic<bool> s_fix_available{false};

eQxStatus Qx_ServiceLocation_SetFixAvailable(bool available) {
    s_fix_available.store(available);
    return kqx_ok;
}

bool Qx_ServiceLocation_IsFixAvailable() { return s_fix_available.load(); }

void Qx_ServiceLocation_OnGpsStatus(int32_t status) {
    // Held from the copy to the end of the update. Otherwise a fix arriving in between would be
    // overwritten by the older copy. UpdateFix takes "LocDat" again on this thread, so the lock
    // must allow nested locking.
    tQxVosLock dat(&s_dat_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
    tQxGpsFix copy = s_fix;
    copy.status = static_cast<uint8_t>(status);
    Qx_ServiceLocation_UpdateFix(&copy);
}

void Qx_ServiceLocation_OnSystemFix() {
    tQxLocationSystemFix record;
    {
        tQxVosLock dat(&s_dat_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
        const tQxConnGpsFix* last = Qx_ServiceConnGps_GetLastFix();
        // Without a last fix the earlier record stays, and subscribers that are due are served
        // from it.
        if (last != nullptr) {
            memcpy(s_system_fix.bytes, last->bytes, sizeof s_system_fix.bytes);
        }
        record = s_system_fix;
    }
    const uint32_t velocity = prv_system_u32(record, 4);
    const uint32_t distance = prv_system_u32(record, 8);
    const uint32_t now = Qx_Vos_GetTimeSec();
    tQxVosLock svc(&s_svc_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
    for (Slot& slot : s_slots) {
        // These two kinds are served by OnGpsFix and UpdateFix.
        if (slot.channel == 0 || slot.kind == kqx_location_position || slot.kind == kqx_location_gps_status) {
            continue;
        }
        // Distance drives the pacing for all kinds here. Velocity and live-pace slots have a
        // min_distance of 0, so only their interval limits them.
        slot.last_value = distance;
        if (!prv_due(slot, distance, now)) {
            continue;
        }
        if (slot.result != nullptr) {
            // The kind fixes how much is written: live pace gets the whole 80-byte record, the
            // others four bytes, so each subscriber's buffer must fit its kind.
            if (slot.kind == kqx_location_live_pace) {
                memcpy(slot.result, &record, sizeof record);
            } else if (slot.kind == kqx_location_velocity) {
                *static_cast<uint32_t*>(slot.result) = velocity;
            } else {
                *static_cast<uint32_t*>(slot.result) = distance;
            }
        }
        prv_send(slot, now, "Qx_ServiceLocation_OnSystemFix");
        slot.sent_value = distance;
        slot.sent_time = now;
    }
}

// ---- subscriptions ----

bool Qx_ServiceLocation_SubscribeGpsStatus(tQxVosMsgQueueHandle queue, uint8_t* status) {
    if (status == nullptr) {
        return false;
    }
    bool have_fix;
    {
        tQxVosLock svc(&s_svc_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
        have_fix = s_flags.have_fix;
    }
    {
        // The first value is written before the slot exists, so it cannot overwrite one delivered
        // by an update. It stays written even if no slot is free.
        tQxVosLock dat(&s_dat_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
        *status = have_fix ? s_fix.status : 0;
    }
    return prv_subscribe(kqx_location_gps_status, 2, 0, 0, queue, status,
                         "No available queue for GPS system fix updates.\r\n");
}

bool Qx_ServiceLocation_SubscribePosition(uint32_t mode, uint32_t min_interval, uint32_t min_distance,
                                          tQxVosMsgQueueHandle queue, tQxLocationCoordinates* position) {
    // On failure the caller's buffer is left untouched; on success it gets the current position,
    // or zeros when there is none yet.
    if (!prv_subscribe(kqx_location_position, mode, min_interval, min_distance, queue, position,
                       "No available location queue.\r\n")) {
        return false;
    }
    if (position != nullptr) {
        *position = {};
        bool have_position;
        {
            tQxVosLock svc(&s_svc_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
            have_position = s_flags.have_position;
        }
        if (have_position) {
            tQxVosLock dat(&s_dat_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
            *position = s_position.coordinates;
        }
    }
    return true;
}

bool Qx_ServiceLocation_SubscribeVelocity(uint32_t mode, uint32_t min_interval, tQxVosMsgQueueHandle queue,
                                          uint32_t* velocity) {
    if (!prv_subscribe(kqx_location_velocity, mode, min_interval, 0, queue, velocity,
                       "No available velocity queue slot.\r\n")) {
        return false;
    }
    if (velocity != nullptr) {
        tQxVosLock dat(&s_dat_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
        *velocity = prv_system_u32(s_system_fix, 4);
    }
    return true;
}

bool Qx_ServiceLocation_SubscribeLivePace(uint32_t mode, uint32_t min_interval, tQxVosMsgQueueHandle queue,
                                          tQxLocationSystemFix* record) {
    // The null test comes first, so a missing buffer never takes a slot.
    if (record == nullptr || !prv_subscribe(kqx_location_live_pace, mode, min_interval, 0, queue, record,
                                            "No available livepace queue slot.\r\n")) {
        return false;
    }
    tQxVosLock dat(&s_dat_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
    *record = s_system_fix;
    return true;
}

// Mode 3 keeps this from counting as a GPS user, and with no buffer the message only signals that
// the distance is due to be read, for instance with GetDistance.
bool Qx_ServiceLocation_SubscribeDistance(uint32_t min_interval, uint32_t min_distance, tQxVosMsgQueueHandle queue) {
    return prv_subscribe(kqx_location_distance, 3, min_interval, min_distance, queue, nullptr,
                         "No available queue for location updates.\r\n");
}

bool Qx_ServiceLocation_SubscribeVelocityOnly(uint32_t min_interval, tQxVosMsgQueueHandle queue) {
    return Qx_ServiceLocation_SubscribeVelocity(3, min_interval, queue, nullptr);
}

// Closes, outside "LocSvc", the channels of the slots that lead to queue (and
// are of kind, unless kind is 0); how many there were.
static uint32_t prv_close_matching(tQxVosMsgQueueHandle queue, uint32_t kind) {
    // The handles are gathered under the lock and closed after it, because closing leads to
    // prv_on_close, which takes "LocSvc" itself.
    tQxVosMsgChannelHandle channels[QX_LOCATION_SLOTS] = {};
    uint32_t found = 0;
    {
        tQxVosLock svc(&s_svc_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
        for (const Slot& slot : s_slots) {
            if (slot.channel != 0 && (kind == 0 || slot.kind == kind) &&
                Qx_Vos_MsgChannelGetQueue(slot.channel, kqx_msg_location) == queue) {
                channels[found++] = slot.channel;
                // A given kind gives up one slot per call: a queue subscribed twice to velocity
                // needs two calls. Kind 0 collects all the queue's slots.
                if (kind != 0) {
                    break;
                }
            }
        }
    }
    for (uint32_t i = 0; i < found; ++i) {
        Qx_Vos_MsgChannelClose(channels[i]);
    }
    return found;
}

bool Qx_ServiceLocation_Unsubscribe(tQxVosMsgQueueHandle queue, uint32_t kind) {
    // Kind 0 is refused here, although prv_close_matching would read it as all kinds;
    // UnsubscribeAll is the way to ask for that.
    if (kind != 0 && prv_close_matching(queue, kind) != 0) {
        return true;
    }
    Qx_Print_String("Attempt to unregister queue not registered.");
    return false;
}

bool Qx_ServiceLocation_UnsubscribeDistance(tQxVosMsgQueueHandle queue) {
    return Qx_ServiceLocation_Unsubscribe(queue, kqx_location_distance);
}

bool Qx_ServiceLocation_UnsubscribeVelocity(tQxVosMsgQueueHandle queue) {
    return Qx_ServiceLocation_Unsubscribe(queue, kqx_location_velocity);
}

bool Qx_ServiceLocation_UnsubscribeAll(tQxVosMsgQueueHandle queue) { return prv_close_matching(queue, 0) != 0; }

// ---- queries ----

eQxStatus Qx_ServiceLocation_GetPosition(tQxLocationPosition* snapshot) {
    {
        tQxVosLock svc(&s_svc_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
        // A null snapshot gives the same status as a position that is not there yet.
        if (!s_flags.have_position || snapshot == nullptr) {
            return kqx_object_unavailable;
        }
    }
    tQxVosLock dat(&s_dat_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
    *snapshot = s_position;
    return kqx_ok;
}

bool Qxpub_Location_GetGpsStatus(uint8_t* status) { return prv_fix_field(status, &tQxGpsFix::status, false); }

// Timestamp and coordinates are copied under one lock, so they belong to the same fix. The status
// is not looked at: after a loss of fix the stored coordinates are still returned.
bool Qx_ServiceLocation_GetCoordinates(uint32_t* timestamp, tQxLocationCoordinates* coordinates) {
    if (timestamp == nullptr || coordinates == nullptr) {
        return false;
    }
    {
        tQxVosLock svc(&s_svc_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
        if (!s_flags.have_fix) {
            return false;
        }
    }
    tQxVosLock dat(&s_dat_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
    *timestamp = s_fix.timestamp;
    *coordinates = prv_coordinates(s_fix);
    return true;
}

// A null timestamp is caught by GetCoordinates, so nothing is written unless all three pointers
// are given.
bool Qx_ServiceLocation_GetDegrees(uint32_t* timestamp, double* latitude, double* longitude) {
    tQxLocationCoordinates c;
    if (latitude == nullptr || longitude == nullptr || !Qx_ServiceLocation_GetCoordinates(timestamp, &c)) {
        return false;
    }
    *latitude = prv_degrees(c.latitude.south_or_west, c.latitude.degrees, c.latitude.minutes_q14);
    *longitude = prv_degrees(c.longitude.south_or_west, c.longitude.degrees, c.longitude.minutes_q14);
    return true;
}

bool Qx_ServiceLocation_GetAccuracy(int32_t* value) { return prv_fix_field(value, &tQxGpsFix::accuracy_q7, true); }
bool Qx_ServiceLocation_GetAltitude(int32_t* value) { return prv_fix_field(value, &tQxGpsFix::altitude_q4, true); }
bool Qx_ServiceLocation_GetSpeed(int32_t* value) { return prv_fix_field(value, &tQxGpsFix::speed_q7, true); }
bool Qx_ServiceLocation_GetHeading(int32_t* value) { return prv_fix_field(value, &tQxGpsFix::heading_q7, true); }

bool Qx_ServiceLocation_GetAccuracyValue(double* value) {
    int32_t raw = 0;
    if (value == nullptr || !Qx_ServiceLocation_GetAccuracy(&raw)) {
        return false;
    }
    *value = prv_hundredths_value(raw);
    return true;
}

bool Qx_ServiceLocation_GetAltitudeValue(double* value) {
    int32_t raw = 0;
    if (value == nullptr || !Qx_ServiceLocation_GetAltitude(&raw)) {
        return false;
    }
    uint32_t whole = 0;
    uint32_t tenths = 0;
    Qx_Math_Q4ToTenths(raw, &whole, &tenths);
    *value = whole + tenths / 10.0;
    return true;
}

// Uses the factor 0.514444, finer than the 66/128 in OnGpsFix: 10 knots gives 5.144 here, but
// about 5.16 in the position snapshot.
bool Qx_ServiceLocation_GetSpeedValue(double* value) {
    int32_t raw = 0;
    if (value == nullptr || !Qx_ServiceLocation_GetSpeed(&raw)) {
        return false;
    }
    // Knots to metres per second.
    *value = prv_hundredths_value(raw) * 128611.0 / 250000.0;
    return true;
}

bool Qx_ServiceLocation_GetHeadingValue(double* value) {
    int32_t raw = 0;
    if (value == nullptr || !Qx_ServiceLocation_GetHeading(&raw)) {
        return false;
    }
    *value = prv_hundredths_value(raw);
    return true;
}

// Asks for no flag, so before the first system fix it succeeds with 0.
static bool prv_system_value(uint32_t* value, size_t offset, uint32_t shift) {
    if (value == nullptr) {
        return false;
    }
    tQxVosLock dat(&s_dat_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
    *value = prv_system_u32(s_system_fix, offset) >> shift;
    return true;
}

bool Qx_ServiceLocation_GetVelocity(uint32_t* value) { return prv_system_value(value, 4, 0); }
bool Qx_ServiceLocation_GetDistance(uint32_t* value) { return prv_system_value(value, 8, 0); }
// The shift drops the low 14 bits: a raw 32768 is returned as 2.
bool Qx_ServiceLocation_GetSystemValue(uint32_t* value) { return prv_system_value(value, 52, 14); }

bool Qx_ServiceLocation_GetFixField20(uint32_t* value) { return prv_fix_field(value, &tQxGpsFix::field20, false); }

// The field is signed in the record and returned as the same 32 bits, so -1 comes out as
// 4294967295.
bool Qx_ServiceLocation_GetFixField24(uint32_t* value) {
    int32_t raw = 0;
    if (value == nullptr || !prv_fix_field(&raw, &tQxGpsFix::field24, false)) {
        return false;
    }
    *value = static_cast<uint32_t>(raw);
    return true;
}

bool Qx_ServiceLocation_IsGpsOn() {
    tQxVosLock svc(&s_svc_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
    return s_flags.gps_on;
}

uint32_t Qx_ServiceLocation_GetMode() { return 2; }

eQxStatus Qx_ServiceLocation_GetSignal(uint8_t* first, uint8_t* second) {
    if (first != nullptr) {
        *first = 0;
    }
    if (second != nullptr) {
        *second = 0;
    }
    return kqx_ok;
}

// Works on the caller's record alone and takes no lock. Each output may be null and is then
// skipped; a negative altitude keeps its sign, so -40 gives -2.5.
void Qx_ServiceLocation_ToDegrees(const tQxGpsFix* fix, float* latitude, float* longitude, float* altitude) {
    if (fix == nullptr) {
        return;
    }
    if (latitude != nullptr) {
        *latitude = static_cast<float>(prv_degrees(fix->lat_south, fix->lat_degrees, fix->lat_minutes_q14));
    }
    if (longitude != nullptr) {
        *longitude = static_cast<float>(prv_degrees(fix->lon_west, fix->lon_degrees, fix->lon_minutes_q14));
    }
    if (altitude != nullptr) {
        *altitude = static_cast<float>(fix->altitude_q4 * 0.0625);
    }
}

void Qx_ServiceLocation_FormatCoordinate(uint8_t degrees, uint32_t minutes_q14, char* buffer, uint32_t length) {
    if (buffer == nullptr || length == 0) {
        return;
    }
    const int n = snprintf(buffer, length, "%u ", static_cast<unsigned>(degrees));
    // snprintf returns the length it wanted, so this holds only if the degrees fitted with their
    // terminator. With 52 and a length of 3 the buffer keeps "52" and no minutes follow.
    if (n > 0 && static_cast<uint32_t>(n) < length) {
        Qx_Math_Q14ToString(static_cast<int32_t>(minutes_q14), length - static_cast<uint32_t>(n), buffer + n);
    }
}

void Qx_ServiceLocation_RunQueueLoop() {
    {
        tQxVosLock dat(&s_dat_lock, QX_VOS_WAIT_FOREVER, kQxSource, __LINE__);
        s_fix = {};
        s_position = {};
        s_system_fix = {};
    }
    const tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("qxlocQ", 16, 4);
    QX_CHECK_AT(queue > 0, kQxSource, __LINE__);
    // Reported only once the queue exists.
    QX_CHECK_AT(Qxsys_InitTracking_SetStage(4) == kqx_ok, kQxSource, __LINE__);
    // The flag is looked at between receives, so a stop takes effect when the current receive
    // returns. Nothing here clears it again.
    while (!s_stop_loop.load()) {
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint32_t time = 0;
        uint8_t payload[4];
        uint32_t length = 0;
        Qx_Vos_MsgQueueReceive(queue, 100, &type, &subtype, &time, payload, sizeof payload, &length);
    }
    Qx_Vos_MsgQueueDelete(queue);
}

void Qx_ServiceLocation_StopQueueLoop() { s_stop_loop.store(true); }
