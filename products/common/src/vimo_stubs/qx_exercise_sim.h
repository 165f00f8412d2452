#pragma once
// Simulated automatic exercise detection, swim-lap statistics and the swimming
// pool length. The console's tracker commands trigger detections and laps.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

// Detection events; also the subtype posted and the subscriber's mask bit.
enum eQxExerciseDetectEvent : uint32_t {
    kqx_exercise_detect_pause = 1,
    kqx_exercise_detect_unpause = 2,
    kqx_exercise_detect_stop = 4,
    kqx_exercise_detect_resume = 8,
    kqx_exercise_detect_run = 16,
};

constexpr uint16_t QX_SWIM_SUBTYPE_LAP = 1;
constexpr uint16_t QX_SWIM_SUBTYPE_LAP_END = 2;
// Pool lengths in metres x 128.
constexpr uint32_t QX_POOL_LENGTH_Q7_INITIAL = 3200;  // 25 m

// One lap report (21 bytes, no padding).
struct __attribute__((packed)) tQxSwimLapRecord {
    uint32_t speed;     // laps x pool length / seconds since the mark; 0 within the first second
    uint32_t distance;  // laps x pool length (metres x 128)
    uint32_t mark_s;    // tick-clock seconds of the previous report
    uint16_t seconds;   // since the mark
    uint16_t laps;
    uint8_t kind;  // 32
    uint8_t one;   // 1
    uint8_t reserved[3];
};
static_assert(sizeof(tQxSwimLapRecord) == 21, "lap reports are 21 bytes");

eQxStatus Qxsys_ExerciseDetect_Register(tQxVosMsgQueueHandle queue, uint32_t mask);
eQxStatus Qxsys_ExerciseDetect_Unregister(tQxVosMsgQueueHandle queue);
// Pause/unpause and stop/resume detections each need their flag; nothing in the
// system sets them, so only run detections reach a subscriber.
eQxStatus Qxsys_ExerciseDetect_SetPauseEnabled(uint8_t enabled);
eQxStatus Qxsys_ExerciseDetect_SetStopEnabled(uint8_t enabled);
// Posts type 68 with the event as subtype when it is enabled and in the
// subscriber's mask; other values are ignored.
eQxStatus Qxsys_ExerciseDetect_Inject(uint32_t event);
// The names the console and the system application use for the same operations.
eQxStatus Qx_ExerciseSim_TriggerAutodetect(uint32_t event);
eQxStatus Qxsys_ExerciseDetect_RegisterClient(tQxVosMsgQueueHandle queue, uint32_t mask);
eQxStatus Qxsys_ExerciseDetect_UnregisterClient(tQxVosMsgQueueHandle queue);

// Starts counting laps for queue.
eQxStatus Qxsys_SwimSim_Start(tQxVosMsgQueueHandle queue);
eQxStatus Qxsys_SwimSim_Stop();
// Counts a lap and posts its report with the subtype; nothing before a start.
eQxStatus Qxsys_SwimSim_Lap(uint16_t subtype);
eQxStatus Qxsys_SwimSim_LapEnd();
// The console's name for Lap.
eQxStatus Qx_ExerciseSim_TriggerSwimLap(uint16_t subtype);

// metric 1: length in metres; 0: in yards.
eQxStatus Qxpub_UserSettings_SetPoolLength(uint8_t length, uint8_t metric);
// Writes nothing unless both outs are given.
eQxStatus Qxpub_UserSettings_GetPoolLength(uint8_t* length, uint8_t* metric);

// Back to the start-up state: no subscriber, no swim, pause and stop detection
// off, the initial pool length. For tests.
void Qx_ExerciseSim_ResetForTest();
