/*
 * Models an altimeter with one subscriber slot and one stored reading. Starting claims the slot
 * and stopping frees it, and each reports to a separate notify queue. An injected reading is
 * stored first; the subscriber then gets a message without payload and fetches the values with
 * Qx_ServiceAlt_GetReading.
 */
#include "products/common/src/vimo_stubs/qx_service_alt_sim.h"

#include <atomic>

#include "products/common/src/vimo_stubs/qx_sim_device_report.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

static constexpr char kQxSource[] = "products/common/src/vimo_stubs/qx_service_alt_sim";

static std::atomic<tQxVosMsgQueueHandle> s_subscriber{0};
static std::atomic<tQxVosMsgQueueHandle> s_notify_queue{0};
// The reading is three words written on the control server's thread and read on
// the application's, so it is copied whole under a lock.
static tQxVosLazyMutex s_reading_lock = {{}, {}, "AltReading"};
static tQxAltimeterReading s_reading{};

eQxStatus Qx_ServiceAlt_Start(tQxVosMsgQueueHandle queue) {
    tQxVosMsgQueueHandle expected = 0;
    // Claims the slot only if it still holds 0, in one step, so two simultaneous starts cannot
    // both succeed.
    if (!s_subscriber.compare_exchange_strong(expected, queue)) {
        return kqx_busy;
    }
    // The status returned is the report's; the subscriber stays stored whatever it is.
    return Qx_SimDevice_Report(s_notify_queue.load(), kqx_msg_altimeter, 0, nullptr, 0, kQxSource);
}

eQxStatus Qx_ServiceAlt_Stop() {
    // Reading and clearing in one step lets only one of two simultaneous stops go on to report.
    if (s_subscriber.exchange(0) == 0) {
        return kqx_object_unavailable;
    }
    return Qx_SimDevice_Report(s_notify_queue.load(), kqx_msg_altimeter, 1, nullptr, 0, kQxSource);
}

// A device without an altimeter is a test's choice; the simulator has one.
static std::atomic<uint8_t> s_available{1};

eQxStatus Qx_ServiceAlt_IsAvailable(uint8_t* available) {
    if (available == nullptr) {
        return kqx_object_unavailable;
    }
    *available = s_available.load();
    return kqx_ok;
}

void Qx_ServiceAlt_SetAvailable(bool available) { s_available.store(available ? 1 : 0); }

eQxStatus Qx_ServiceAlt_GetReading(tQxAltimeterReading* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    tQxVosLock lock(&s_reading_lock);
    *out = s_reading;
    return kqx_ok;
}

eQxStatus Qx_ServiceAlt_InjectReading(const tQxAltimeterReading* reading) {
    if (reading == nullptr) {
        return kqx_invalid_param;
    }
    {
        // The lock covers just the copy and is released before the post, so a woken subscriber can
        // read at once.
        tQxVosLock lock(&s_reading_lock);
        s_reading = *reading;
    }
    tQxVosMsgQueueHandle subscriber = s_subscriber.load();
    if (subscriber <= 0) {
        return kqx_ok;
    }
    // Only the last reading is kept: after two quick injections, both messages may lead to the
    // second one.
    return Qx_Vos_MsgQueueSend(subscriber, kqx_msg_altimeter, 0, 0, nullptr, 0);
}

eQxStatus Qx_ServiceAlt_SetNotifyQueue(tQxVosMsgQueueHandle queue) {
    s_notify_queue.store(queue);
    return kqx_ok;
}

eQxStatus Qx_ServiceAlt_Calibrate() { return kqx_ok; }

// Clears the subscriber without the subtype 1 report that stopping sends.
void Qx_ServiceAlt_ResetForTest() {
    s_subscriber.store(0);
    s_notify_queue.store(0);
    {
        tQxVosLock lock(&s_reading_lock);
        s_reading = {};
    }
    s_available.store(1);
}
