/*
 * Posts exercise-detection events and swim laps to queues that clients hand in. A detection event
 * passes through its enable switch and the registered mask before it is sent. For swimming, Start
 * sets the queue and zeroes the count, each Lap posts a record and moves the time mark, and Stop
 * drops the queue. The pool length setting feeds the lap distance. Detection and pool settings are
 * separate atomics, while the lap fields change together under s_swim_lock.
 */
#include "products/common/src/vimo_stubs/qx_exercise_sim.h"

#include <atomic>

#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

// Here 0 means no queue, and sends go only to handles above 0.
static std::atomic<tQxVosMsgQueueHandle> s_detect_queue{0};
static std::atomic<uint32_t> s_detect_mask{0};
static std::atomic<uint8_t> s_pause_enabled{0};
static std::atomic<uint8_t> s_stop_enabled{0};

// The lap state changes as a whole on the console's thread and is read by the
// control server's; one lock keeps a report consistent.
static tQxVosLazyMutex s_swim_lock = {{}, {}, "ExerciseSwim"};
static tQxVosMsgQueueHandle s_lap_queue = 0;
static uint16_t s_laps = 0;
static uint32_t s_lap_mark_s = 0;

// Held in 1/128 metre whichever unit was set; the metric flag only decides how GetPoolLength
// reports it.
static std::atomic<uint32_t> s_pool_length_q7{QX_POOL_LENGTH_Q7_INITIAL};
static std::atomic<uint32_t> s_pool_metric{1};

static uint32_t prv_now_s() { return Qx_Vos_GetTicksMs() / 1000u; }

eQxStatus Qxsys_ExerciseDetect_Register(tQxVosMsgQueueHandle queue, uint32_t mask) {
    // The mask goes in before the queue because Inject loads the queue first: an event that finds
    // the newly stored queue also finds its mask.
    s_detect_mask.store(mask);
    s_detect_queue.store(queue);
    return kqx_ok;
}

eQxStatus Qxsys_ExerciseDetect_Unregister(tQxVosMsgQueueHandle queue) {
    (void)queue;
    s_detect_queue.store(0);
    s_detect_mask.store(0);
    return kqx_ok;
}

eQxStatus Qxsys_ExerciseDetect_SetPauseEnabled(uint8_t enabled) {
    s_pause_enabled.store(enabled);
    return kqx_ok;
}

eQxStatus Qxsys_ExerciseDetect_SetStopEnabled(uint8_t enabled) {
    s_stop_enabled.store(enabled);
    return kqx_ok;
}

eQxStatus Qxsys_ExerciseDetect_Inject(uint32_t event) {
    bool enabled = false;
    // Pause and unpause share one switch, stop and resume the other, and run needs none. Other
    // values are dropped.
    switch (event) {
        case kqx_exercise_detect_pause:
        case kqx_exercise_detect_unpause: enabled = s_pause_enabled.load() != 0; break;
        case kqx_exercise_detect_stop:
        case kqx_exercise_detect_resume: enabled = s_stop_enabled.load() != 0; break;
        case kqx_exercise_detect_run: enabled = true; break;
        default: return kqx_ok;
    }
    tQxVosMsgQueueHandle queue = s_detect_queue.load();
    // Event values double as mask bits. A filtered event also returns kqx_ok, so the status does
    // not tell whether anything was posted.
    if (!enabled || queue <= 0 || (s_detect_mask.load() & event) == 0) {
        return kqx_ok;
    }
    return Qx_Vos_MsgQueueSend(queue, kqx_msg_exercise_detect, static_cast<uint16_t>(event), 0, nullptr, 0);
}

eQxStatus Qx_ExerciseSim_TriggerAutodetect(uint32_t event) { return Qxsys_ExerciseDetect_Inject(event); }

eQxStatus Qxsys_ExerciseDetect_RegisterClient(tQxVosMsgQueueHandle queue, uint32_t mask) {
    return Qxsys_ExerciseDetect_Register(queue, mask);
}

eQxStatus Qxsys_ExerciseDetect_UnregisterClient(tQxVosMsgQueueHandle queue) {
    return Qxsys_ExerciseDetect_Unregister(queue);
}

// Calling this during a swim replaces the queue and restarts the count and the time mark.
eQxStatus Qxsys_SwimSim_Start(tQxVosMsgQueueHandle queue) {
    tQxVosLock lock(&s_swim_lock);
    s_lap_queue = queue;
    s_laps = 0;
    s_lap_mark_s = prv_now_s();
    return kqx_ok;
}

eQxStatus Qxsys_SwimSim_Stop() {
    tQxVosLock lock(&s_swim_lock);
    s_lap_queue = 0;
    return kqx_ok;
}

eQxStatus Qxsys_SwimSim_Lap(uint16_t subtype) {
    // Held until after the send, so records are posted in the order of their lap numbers.
    tQxVosLock lock(&s_swim_lock);
    if (s_lap_queue <= 0) {
        return kqx_ok;
    }
    uint32_t now = prv_now_s();
    uint32_t seconds = now - s_lap_mark_s;
    s_laps = static_cast<uint16_t>(s_laps + 1);
    // The distance is the total since Start, in 1/128 metre: three laps of a 25 m pool give 3 x
    // 3200 = 9600, which is 75 m. The cast comes first so that the product is formed in 64 bits.
    uint64_t distance = static_cast<uint64_t>(s_laps) * s_pool_length_q7.load();
    tQxSwimLapRecord record{};
    // Time is in whole seconds, so a lap ending in the second it began has 0 of them; the test
    // avoids dividing by zero.
    record.speed = seconds == 0 ? 0 : static_cast<uint32_t>(distance / seconds);
    record.distance = static_cast<uint32_t>(distance);
    record.mark_s = s_lap_mark_s;
    record.seconds = static_cast<uint16_t>(seconds);
    record.laps = s_laps;
    record.kind = 32;
    record.one = 1;
    // Moved only after the record has taken the old mark, and before the send: a lap that fails to
    // post still counts, and the next one is timed from here.
    s_lap_mark_s = now;
    eQxStatus status = Qx_Vos_MsgQueueSend(s_lap_queue, kqx_msg_exercise_stats, subtype, 0, &record, sizeof(record));
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Warning, "SwimSim: lap %u not posted (%d)", static_cast<unsigned>(s_laps),
                    static_cast<int>(status));
    }
    return status;
}

eQxStatus Qxsys_SwimSim_LapEnd() { return Qxsys_SwimSim_Lap(QX_SWIM_SUBTYPE_LAP_END); }

eQxStatus Qx_ExerciseSim_TriggerSwimLap(uint16_t subtype) { return Qxsys_SwimSim_Lap(subtype); }

// 25 yards become 25 x 116992 / 1000 = 2924, cut from 2924.8, while 25 metres become exactly 3200.
eQxStatus Qxpub_UserSettings_SetPoolLength(uint8_t length, uint8_t metric) {
    // A yard is 0.914 m: 116992 / 1000 is 128 x 0.914.
    uint32_t q7 = metric != 0 ? length * 128u : length * 116992u / 1000u;
    s_pool_length_q7.store(q7);
    s_pool_metric.store(metric != 0 ? 1 : 0);
    return kqx_ok;
}

eQxStatus Qxpub_UserSettings_GetPoolLength(uint8_t* length, uint8_t* metric) {
    // With either pointer null nothing is written, yet the status is still kqx_ok.
    if (length == nullptr || metric == nullptr) {
        return kqx_ok;
    }
    // Adding half of 128 rounds to the nearest metre. For 25 yards, 2924 gives 23 metres, and 23 x
    // 1000 / 914 gives 25 again.
    uint32_t metres = (s_pool_length_q7.load() + 64u) / 128u;
    uint32_t is_metric = s_pool_metric.load();
    *length = static_cast<uint8_t>(is_metric != 0 ? metres : metres * 1000u / 914u);
    *metric = static_cast<uint8_t>(is_metric);
    return kqx_ok;
}

void Qx_ExerciseSim_ResetForTest() {
    s_detect_queue = 0;
    s_detect_mask = 0;
    s_pause_enabled = 0;
    s_stop_enabled = 0;
    {
        // The lap fields are reset together under the lock, so no lap can see them half cleared.
        tQxVosLock lock(&s_swim_lock);
        s_lap_queue = 0;
        s_laps = 0;
        s_lap_mark_s = 0;
    }
    s_pool_length_q7 = QX_POOL_LENGTH_Q7_INITIAL;
    s_pool_metric = 1;
}
