#include "qx_private/qx_system/qx_hr_zones.h"

static uint32_t prv_threshold(float rest, float reserve, float share) {
    float value = rest + share * reserve;
    return value <= 0.0f ? 0u : static_cast<uint32_t>(value);
}

uint32_t Qx_HrZones_ComputeThresholds(uint8_t resting_bpm, uint8_t max_bpm) {
    float rest = static_cast<float>(resting_bpm);
    float reserve = static_cast<float>(max_bpm) - rest;
    uint32_t zone1 = prv_threshold(rest, reserve, 0.40f);
    uint32_t zone2 = prv_threshold(rest, reserve, 0.60f);
    uint32_t zone3 = prv_threshold(rest, reserve, 0.85f);
    return (zone1 & 0xFFu) | ((zone2 & 0xFFu) << 8) | (zone3 << 16);
}
