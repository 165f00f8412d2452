#pragma once
// Fixed-point conversions of exercise distances, speeds and paces. Distances are
// millimetres or 1/128 units, speeds mm/s, durations ms; arithmetic is unsigned
// 64-bit and truncating, results 32-bit.
#include <cstdint>

struct tQxutilPace {
    uint16_t minutes;
    uint16_t seconds;
};

// Above this, a count of 1/128 m no longer converts to mm in 32 bits.
constexpr uint32_t QXUTIL_UNITS_Q7M_MAX = 549755776u;

uint32_t Qxutil_Units_MmToQ7Meters(uint32_t mm);
uint32_t Qxutil_Units_Q7MetersToMm(uint32_t q7_meters);
uint32_t Qxutil_Units_MmToQ7Yards(uint32_t mm);
uint32_t Qxutil_Units_MmToQ7Km(uint32_t mm);
uint32_t Qxutil_Units_MmToQ7Miles(uint32_t mm);
// The distance of the day's activity in 1/128 km and 1/128 mi (the tiles' names).
uint32_t Qxutil_Distance_MmToKmFixed(uint32_t mm);
uint32_t Qxutil_Distance_MmToMiFixed(uint32_t mm);
// mm/s over a distance in 1/128 m and a duration in ms; 0 for a duration of 0.
uint32_t Qxutil_Units_SpeedFromDistance(uint32_t q7_meters, uint32_t duration_ms);
uint32_t Qxutil_Units_MmPerSecToMetersPerHour(uint32_t mm_per_s);
uint32_t Qxutil_Units_MmPerSecToMilliMph(uint32_t mm_per_s);
// Time per unit distance at a speed; a null out does nothing, speed 0 gives {0, 0}.
void Qxutil_Units_PacePerKm(tQxutilPace* out, uint32_t mm_per_s);
void Qxutil_Units_PacePerMile(tQxutilPace* out, uint32_t mm_per_s);
void Qxutil_Units_PacePerYards(tQxutilPace* out, uint32_t mm_per_s, uint32_t yards);
void Qxutil_Units_PacePerMeters(tQxutilPace* out, uint32_t mm_per_s, uint32_t meters);
