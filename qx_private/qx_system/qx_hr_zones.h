#pragma once
// Heart-rate zone thresholds by the heart-rate reserve method.
#include <cstdint>

// Byte 0 the zone 1 threshold, byte 1 zone 2, bits 16 and up zone 3 (bpm):
// rest + 0.40, 0.60 and 0.85 of (max - rest), each truncated toward zero.
uint32_t Qx_HrZones_ComputeThresholds(uint8_t resting_bpm, uint8_t max_bpm);
