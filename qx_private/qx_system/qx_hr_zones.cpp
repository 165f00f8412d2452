/*
 * Turns a resting and a maximum heart rate into three zone thresholds, and sorts the average of a
 * period's samples into zones 0 to 3 with a matching credit. Init clears an accumulator and copies
 * the thresholds in, AddSample builds up the sum and the count, and Evaluate classifies their
 * average and starts both again. Until Init has succeeded AddSample refuses samples and Evaluate
 * answers zone 0.
 */
#include "qx_private/qx_system/qx_hr_zones.h"

static uint32_t prv_threshold(float rest, float reserve, float share) {
    float value = rest + share * reserve;
    // Converting a negative float to an unsigned integer is undefined in C++, so the value is
    // clamped first.
    return value <= 0.0f ? 0u : static_cast<uint32_t>(value);
}

uint32_t Qx_HrZones_ComputeThresholds(uint8_t resting_bpm, uint8_t max_bpm) {
    float rest = static_cast<float>(resting_bpm);
    float reserve = static_cast<float>(max_bpm) - rest;
    uint32_t zone1 = prv_threshold(rest, reserve, 0.40f);
    uint32_t zone2 = prv_threshold(rest, reserve, 0.60f);
    uint32_t zone3 = prv_threshold(rest, reserve, 0.85f);
    // Rest 60 and max 190 leave a reserve of 130: the thresholds are 112, 138 and 170 (170.5
    // truncated), packed as 0xAA8A70.
    return (zone1 & 0xFFu) | ((zone2 & 0xFFu) << 8) | (zone3 << 16);
}

static tQxHrZoneAccumulator s_accumulator;

tQxHrZoneAccumulator* Qx_HrZones_GetAccumulator() { return &s_accumulator; }

int32_t Qx_HrZones_Init(tQxHrZoneAccumulator* accumulator, const uint8_t* thresholds) {
    if (accumulator == nullptr) {
        return -2;
    }
    *accumulator = {};
    if (thresholds == nullptr) {
        return -2;
    }
    for (int i = 0; i < 3; ++i) {
        accumulator->thresholds[i] = thresholds[i];
    }
    accumulator->valid = 1;
    return 0;
}

int32_t Qx_HrZones_SetThresholds(tQxHrZoneAccumulator* accumulator, const uint8_t* thresholds) {
    if (accumulator == nullptr || thresholds == nullptr) {
        return -2;
    }
    for (int i = 0; i < 3; ++i) {
        accumulator->thresholds[i] = thresholds[i];
    }
    return 0;
}

int32_t Qx_HrZones_AddSample(tQxHrZoneAccumulator* accumulator, uint8_t bpm, bool counted) {
    if (accumulator == nullptr || accumulator->valid == 0) {
        return -1;
    }
    if (counted) {
        accumulator->sample_sum = static_cast<uint16_t>(accumulator->sample_sum + bpm);
        accumulator->sample_count = static_cast<uint8_t>(accumulator->sample_count + 1);
    }
    return 0;
}

tQxHrZoneResult Qx_HrZones_Evaluate(tQxHrZoneAccumulator* accumulator, bool first, bool second) {
    tQxHrZoneResult result = {0, 0};
    if (accumulator == nullptr) {
        return result;
    }
    // Cleared first, so an unclassified period does not keep the previous average.
    accumulator->average = 0;
    if (accumulator->valid != 0) {
        if ((first || second) && accumulator->sample_count >= QX_HR_ZONES_MIN_SAMPLES) {
            const uint16_t average = static_cast<uint16_t>(accumulator->sample_sum / accumulator->sample_count);
            accumulator->average = average;
            // Highest threshold first: with 112, 138 and 170, an average of 140 falls through to
            // zone 2.
            if (average >= accumulator->thresholds[2]) {
                result = {2, 3};
            } else if (average >= accumulator->thresholds[1]) {
                result = {2, 2};
            } else if (average >= accumulator->thresholds[0]) {
                result = {1, 1};
            }
        }
        // Also runs for an unclassified period: 29 samples are dropped, not carried over.
        accumulator->sample_count = 0;
        accumulator->sample_sum = 0;
    }
    accumulator->credit = result.credit;
    accumulator->zone = result.zone;
    return result;
}
