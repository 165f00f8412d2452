/*
 * Holds one simulated bpm and pushes it to a single subscriber queue, while start and stop reports
 * go to a separate notify queue. Registering replaces the previous subscriber and posts the
 * current value, and each SetValue posts again, even for an unchanged value. The shared values are
 * separate atomics, so calls may come from different threads without a lock.
 */
#include "products/common/src/vimo_stubs/qx_heart_rate_sim.h"

#include <atomic>

#include "products/common/src/vimo_stubs/qx_activity_sim.h"
#include "products/common/src/vimo_stubs/qx_sim_device_report.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "products/common/src/vimo_stubs/qx_heart_rate_sim";
static constexpr int32_t kHeartRateHandle = 1;

static std::atomic<tQxVosMsgQueueHandle> s_subscriber{0};
static std::atomic<tQxVosMsgQueueHandle> s_notify_queue{0};
static std::atomic<uint8_t> s_bpm{QX_HEART_RATE_INITIAL_BPM};

static eQxStatus prv_post_reading(tQxVosMsgQueueHandle queue, uint8_t bpm) {
    tQxHeartRateReading reading = Qx_HeartRateSim_MakeReading(bpm);
    return Qx_Vos_MsgQueueSend(queue, kqx_msg_hrm, QX_HEART_RATE_SUBTYPE_READING, Qx_Vos_GetRtcSeconds(nullptr),
                               &reading, sizeof(reading));
}

tQxHeartRateReading Qx_HeartRateSim_MakeReading(uint8_t bpm) {
    tQxHeartRateReading reading{bpm, 2, 0x11, 0};
    // Tested before the low range. 255 gives {255, 0, 0x01, 0}, 49 gives {49, 1, 0x09, 0} and 50
    // keeps the defaults {50, 2, 0x11, 0}.
    if (bpm == QX_HEART_RATE_NO_READING) {
        reading.confidence = 0;
        reading.status = 0x01;
    } else if (bpm < 50) {
        reading.confidence = 1;
        reading.status = 0x09;
    }
    return reading;
}

eQxStatus Qxpub_HeartRate_Register(tQxVosMsgQueueHandle queue, int32_t* handle) {
    if (handle != nullptr) {
        *handle = kHeartRateHandle;
    }
    // The queue is stored before the bpm is read, while SetValue stores the bpm before reading the
    // queue. With both in this order, a change made during registration is seen by at least one
    // side.
    s_subscriber.store(queue);
    if (queue > 0) {
        eQxStatus status = prv_post_reading(queue, s_bpm.load());
        if (status != kqx_ok) {
            // A failed first post is only logged; the registration stands and later values are
            // still sent.
            Qx_DebugLog(kQxDebugLogLevel_Warning, "HeartRate: first reading to queue %d not posted (%d)",
                        static_cast<int>(queue), static_cast<int>(status));
        }
    }
    return kqx_ok;
}

eQxStatus Qxpub_HeartRate_Unregister(int32_t handle) {
    (void)handle;
    // There is one subscriber slot, so any handle clears it.
    s_subscriber.store(0);
    return kqx_ok;
}

eQxStatus Qxpub_HeartRate_Start(int32_t handle) {
    (void)handle;
    return Qx_SimDevice_Report(s_notify_queue.load(), kqx_msg_hrm, 0, nullptr, 0, kQxSource);
}

eQxStatus Qxpub_HeartRate_Stop(int32_t handle) {
    (void)handle;
    return Qx_SimDevice_Report(s_notify_queue.load(), kqx_msg_hrm, 1, nullptr, 0, kQxSource);
}

uint8_t Qxpub_HeartRate_GetResting() { return Qx_HeartRateZones_GetMaxHeartRate(); }

eQxStatus Qx_HeartRateSim_SetValue(uint8_t bpm) {
    s_bpm.store(bpm);
    tQxVosMsgQueueHandle subscriber = s_subscriber.load();
    // Without a subscriber the value is still kept, and the next registration posts it.
    if (subscriber <= 0) {
        return kqx_ok;
    }
    return prv_post_reading(subscriber, bpm);
}

uint8_t Qx_HeartRateSim_GetValue() { return s_bpm.load(); }

eQxStatus Qx_HeartRateSim_SetNotifyQueue(tQxVosMsgQueueHandle queue) {
    s_notify_queue.store(queue);
    return kqx_ok;
}

void Qx_Hrm_ApplySetting(uint8_t value) { (void)value; }

void Qx_HeartRateSim_ResetForTest() {
    s_subscriber.store(0);
    s_notify_queue.store(0);
    s_bpm.store(QX_HEART_RATE_INITIAL_BPM);
}
