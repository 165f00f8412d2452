/*
 * Keeps a small locked table of client callbacks and reports location starts and stops to a notify
 * queue. Stopping also calls the clients' status callbacks; the fix callbacks are stored but not
 * called here, as the last fix is a constant zero record.
 */
#include "products/common/src/vimo_stubs/qx_service_conn_gps_sim.h"

#include <array>
#include <atomic>

#include "products/common/src/vimo_stubs/qx_sim_device_report.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

static constexpr char kQxSource[] = "products/common/src/vimo_stubs/qx_service_conn_gps_sim";

static tQxVosLazyMutex s_slots_lock = {{}, {}, "ConnGpsSlots"};
static std::array<tQxConnGpsCallbacks, QX_CONN_GPS_SLOTS> s_slots{};
static std::atomic<tQxVosMsgQueueHandle> s_notify_queue{0};
static const tQxConnGpsFix s_last_fix{};

eQxStatus Qx_ServiceConnGps_SetCallbacks(const tQxConnGpsCallbacks* pair, uint32_t slot) {
    if (slot >= QX_CONN_GPS_SLOTS) {
        return kqx_invalid_param;
    }
    tQxVosLock lock(&s_slots_lock);
    // Clearing stores a pair of null pointers, which the stop loop skips.
    s_slots[slot] = pair != nullptr ? *pair : tQxConnGpsCallbacks{};
    return kqx_ok;
}

eQxStatus Qx_ServiceConnGps_NotifyStart() {
    return Qx_SimDevice_Report(s_notify_queue.load(), kqx_msg_gps, 0, nullptr, 0, kQxSource);
}

eQxStatus Qx_ServiceConnGps_NotifyStop() {
    std::array<tQxConnGpsCallbacks, QX_CONN_GPS_SLOTS> slots;
    {
        // Works from a copy, so a slot cleared on another thread after this point may still get
        // its call.
        tQxVosLock lock(&s_slots_lock);
        slots = s_slots;
    }
    // Outside the lock: a callback may set its slot again.
    for (const tQxConnGpsCallbacks& slot : slots) {
        if (slot.status != nullptr) {
            slot.status(0);
        }
    }
    return Qx_SimDevice_Report(s_notify_queue.load(), kqx_msg_gps, 1, nullptr, 0, kQxSource);
}

eQxStatus Qx_ServiceConnGps_SetNotifyQueue(tQxVosMsgQueueHandle queue) {
    tQxVosMsgQueueHandle expected = 0;
    // Succeeds only while the queue is 0; the reset for tests puts it back to 0, after which it
    // can be set again.
    QX_CHECK_AT(s_notify_queue.compare_exchange_strong(expected, queue), kQxSource, __LINE__);
    return kqx_ok;
}

void Qx_ServiceConnGps_ResetForTest() {
    {
        tQxVosLock lock(&s_slots_lock);
        s_slots.fill({});
    }
    s_notify_queue.store(0);
}

// Points to static storage, so the pointer stays valid and is the same on each call.
const tQxConnGpsFix* Qx_ServiceConnGps_GetLastFix() { return &s_last_fix; }

void Qx_ServiceConnGps_FixHook(const tQxConnGpsFix* fix) { (void)fix; }
