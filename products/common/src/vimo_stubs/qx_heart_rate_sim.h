#pragma once
// The simulated heart-rate sensor: one value set by the test tool, pushed to the
// one application that samples it.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr uint8_t QX_HEART_RATE_INITIAL_BPM = 65;
// A bpm of this value means no reading.
constexpr uint8_t QX_HEART_RATE_NO_READING = 255;
constexpr uint16_t QX_HEART_RATE_SUBTYPE_READING = 128;

// The 4-byte payload of a reading; receivers treat a non-zero confidence as valid.
struct tQxHeartRateReading {
    uint8_t bpm;
    uint8_t confidence;  // 2 normally, 1 below 50 bpm, 0 for no reading
    uint8_t status;      // 0x11 normally, 0x09 below 50 bpm, 0x01 for no reading
    uint8_t reserved;
};
static_assert(sizeof(tQxHeartRateReading) == 4, "heart-rate readings are 4 bytes");

// Writes handle 1, stores the queue and, when it is valid, posts the current
// reading at once; 0.
eQxStatus Qxpub_HeartRate_Register(tQxVosMsgQueueHandle queue, int32_t* handle);
eQxStatus Qxpub_HeartRate_Unregister(int32_t handle);
// Report subtype 0 / 1 to the notify queue.
eQxStatus Qxpub_HeartRate_Start(int32_t handle);
eQxStatus Qxpub_HeartRate_Stop(int32_t handle);
// The maximum heart rate of the zone module, which the zone defaults take as
// their upper end.
uint8_t Qxpub_HeartRate_GetResting();

// The reading a bpm is posted as.
tQxHeartRateReading Qx_HeartRateSim_MakeReading(uint8_t bpm);
// Stores it; posts the reading to the subscriber and returns that status, else 0.
eQxStatus Qx_HeartRateSim_SetValue(uint8_t bpm);
uint8_t Qx_HeartRateSim_GetValue();
eQxStatus Qx_HeartRateSim_SetNotifyQueue(tQxVosMsgQueueHandle queue);

// The heart-rate monitor setting's low byte, handed over whenever the setting
// changes; the simulated sensor has no modes, so it is not kept.
void Qx_Hrm_ApplySetting(uint8_t value);

// No subscriber, no notify queue, the initial reading. For tests.
void Qx_HeartRateSim_ResetForTest();
