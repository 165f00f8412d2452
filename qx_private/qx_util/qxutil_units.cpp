#include "qx_private/qx_util/qxutil_units.h"

#include "qx_private/qx_system/qx_debug_log.h"

// Records an input too large for mm in 32 bits; the conversion goes on and
// truncates, as every caller expects a value.
static void prv_check_q7_meters(uint32_t q7_meters) {
    if (q7_meters > QXUTIL_UNITS_Q7M_MAX) {
        ASSERT_Log_Brief(2, reinterpret_cast<uintptr_t>(&prv_check_q7_meters));
    }
}

uint32_t Qxutil_Units_MmToQ7Meters(uint32_t mm) { return static_cast<uint32_t>(static_cast<uint64_t>(mm) * 16 / 125); }

uint32_t Qxutil_Units_Q7MetersToMm(uint32_t q7_meters) {
    prv_check_q7_meters(q7_meters);
    return static_cast<uint32_t>((static_cast<uint64_t>(q7_meters) * 1000) >> 7);
}

uint32_t Qxutil_Units_MmToQ7Yards(uint32_t mm) { return static_cast<uint32_t>(static_cast<uint64_t>(mm) * 64 / 457); }

uint32_t Qxutil_Units_MmToQ7Km(uint32_t mm) { return static_cast<uint32_t>(static_cast<uint64_t>(mm) * 16 / 125000); }

uint32_t Qxutil_Units_MmToQ7Miles(uint32_t mm) {
    // 1609344 mm per mile / 128.
    return mm / 12573;
}

uint32_t Qxutil_Distance_MmToKmFixed(uint32_t mm) { return Qxutil_Units_MmToQ7Km(mm); }

uint32_t Qxutil_Distance_MmToMiFixed(uint32_t mm) { return Qxutil_Units_MmToQ7Miles(mm); }

uint32_t Qxutil_Units_SpeedFromDistance(uint32_t q7_meters, uint32_t duration_ms) {
    if (duration_ms == 0) {
        return 0;
    }
    prv_check_q7_meters(q7_meters);
    uint32_t mm = static_cast<uint32_t>(static_cast<uint64_t>(q7_meters) * 125 / 16);
    return static_cast<uint32_t>(static_cast<uint64_t>(mm) * 1000 / duration_ms);
}

uint32_t Qxutil_Units_MmPerSecToMetersPerHour(uint32_t mm_per_s) {
    return static_cast<uint32_t>(static_cast<uint64_t>(mm_per_s) * 3600 / 1000);
}

uint32_t Qxutil_Units_MmPerSecToMilliMph(uint32_t mm_per_s) {
    return static_cast<uint32_t>(static_cast<uint64_t>(mm_per_s) * 3600000 / 1609344);
}

// Time to cover unit_mm at mm_per_s, as whole minutes and the seconds beyond them.
static void prv_pace(tQxutilPace* out, uint32_t mm_per_s, uint64_t unit_mm) {
    if (out == nullptr) {
        return;
    }
    if (mm_per_s == 0) {
        *out = {0, 0};
        return;
    }
    uint64_t speed = mm_per_s;
    out->minutes = static_cast<uint16_t>(unit_mm / (speed * 60));
    out->seconds = static_cast<uint16_t>((unit_mm / speed) % 60);
}

void Qxutil_Units_PacePerKm(tQxutilPace* out, uint32_t mm_per_s) { prv_pace(out, mm_per_s, 1000000); }

void Qxutil_Units_PacePerMile(tQxutilPace* out, uint32_t mm_per_s) { prv_pace(out, mm_per_s, 1609344); }

void Qxutil_Units_PacePerYards(tQxutilPace* out, uint32_t mm_per_s, uint32_t yards) {
    prv_pace(out, mm_per_s, static_cast<uint64_t>(yards) * 914);
}

void Qxutil_Units_PacePerMeters(tQxutilPace* out, uint32_t mm_per_s, uint32_t meters) {
    prv_pace(out, mm_per_s, static_cast<uint64_t>(meters) * 1000);
}
