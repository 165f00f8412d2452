#pragma once
// Heart-rate zone thresholds by the heart-rate reserve method.
#include <cstdint>

// Byte 0 the zone 1 threshold, byte 1 zone 2, bits 16 and up zone 3 (bpm):
// rest + 0.40, 0.60 and 0.85 of (max - rest), each truncated toward zero.
uint32_t Qx_HrZones_ComputeThresholds(uint8_t resting_bpm, uint8_t max_bpm);

// Averages heart-rate samples over a period and classifies the average into a
// zone with its active-zone-minute credit.
struct tQxHrZoneAccumulator {
    uint8_t valid;          // thresholds set by Qx_HrZones_Init
    uint8_t thresholds[3];  // zone 1, 2 and 3 (bpm)
    uint8_t sample_count;
    uint16_t sample_sum;
    uint16_t average;  // of the last classified period, 0 otherwise
    uint32_t credit;   // 1 for zone 1, 2 for zones 2 and 3, 0 below zone 1
    uint32_t zone;     // 0..3
};

struct tQxHrZoneResult {
    uint32_t credit;
    uint32_t zone;
};

// A period needs this many samples to be classified.
constexpr uint8_t QX_HR_ZONES_MIN_SAMPLES = 30;

// The system's one accumulator.
tQxHrZoneAccumulator* Qx_HrZones_GetAccumulator();
// Zeroes it and, with thresholds, copies them and makes it valid; -2 for a null
// accumulator or null thresholds (then zeroed but not valid).
int32_t Qx_HrZones_Init(tQxHrZoneAccumulator* accumulator, const uint8_t* thresholds);
// Copies the thresholds, valid unchanged; -2 when either is null.
int32_t Qx_HrZones_SetThresholds(tQxHrZoneAccumulator* accumulator, const uint8_t* thresholds);
// -1 when not valid; a counted sample joins the period.
int32_t Qx_HrZones_AddSample(tQxHrZoneAccumulator* accumulator, uint8_t bpm, bool counted);
// Classifies the period when either flag is set and it has 30 samples, then
// starts a new period.
tQxHrZoneResult Qx_HrZones_Evaluate(tQxHrZoneAccumulator* accumulator, bool first, bool second);
