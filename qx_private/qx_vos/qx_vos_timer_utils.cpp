/*
 * Converts between seconds since 1970 and calendar dates, compares times on a wrapping 32-bit
 * clock and finds the next day named by a weekday mask. Date arithmetic without a zone goes
 * through the Julian day number, which also gives the weekday. The mask searches read the current
 * local weekday from the clock and walk forward, moving weekday and result together.
 */
#include "qx_private/qx_vos/qx_vos_timer_utils.h"

#include <ctime>

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_vos_timer_utils.cpp";
static constexpr uint32_t kSecondsPerDay = 86400;
static constexpr uint32_t kJulianDay1970 = 2440588;

uint32_t Qx_Vos_TimeAdd(uint32_t a, uint32_t b) { return a + b; }
uint32_t Qx_Vos_TimeSub(uint32_t a, uint32_t b) { return a - b; }

// a is later when the way forward from b to a is under half the range: 5 is later than 0xFFFFFFF0,
// being 21 steps on. At exactly 2^31 apart the smaller number counts as later, so for unequal
// values just one of TimeGt and TimeLt holds.
bool Qx_Vos_TimeGt(uint32_t a, uint32_t b) { return (a > b && a - b < 0x80000000u) || (a < b && b - a >= 0x80000000u); }
bool Qx_Vos_TimeLt(uint32_t a, uint32_t b) { return Qx_Vos_TimeGt(b, a); }
bool Qx_Vos_TimeGe(uint32_t a, uint32_t b) { return a == b || Qx_Vos_TimeGt(a, b); }
bool Qx_Vos_TimeLe(uint32_t a, uint32_t b) { return a == b || Qx_Vos_TimeLt(a, b); }
bool Qx_Vos_TimeEq(uint32_t a, uint32_t b) { return a == b; }

eQxStatus Qx_Vos_SecondsToDateTime(uint32_t seconds, uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* hour,
                                   uint8_t* minute, uint8_t* second) {
    uint32_t j = seconds / kSecondsPerDay + kJulianDay1970;
    // Years are taken to start on 1 March, which puts the leap day last. b counts centuries
    // (146097 days per 400 years), d years (1461 days per 4) and m months from March. For
    // 951782400, j is 2451604, b 67, d 99, e 365 and m 11, which gives 29 February 2000.
    uint32_t a = j + 32044;
    uint32_t b = (4 * a + 3) / 146097;
    uint32_t c = a - 146097 * b / 4;
    uint32_t d = (4 * c + 3) / 1461;
    uint32_t e = c - 1461 * d / 4;
    uint32_t m = (5 * e + 2) / 153;
    uint32_t rest = seconds % kSecondsPerDay;
    if (day != nullptr) *day = static_cast<uint8_t>(e - (153 * m + 2) / 5 + 1);
    // Months 10 and 11 are January and February, so m / 10 is 1 for them and also moves them into
    // the next calendar year below.
    if (month != nullptr) *month = static_cast<uint8_t>(m + 3 - 12 * (m / 10));
    if (year != nullptr) *year = static_cast<uint16_t>(100 * b + d - 4800 + m / 10);
    if (hour != nullptr) *hour = static_cast<uint8_t>(rest / 3600);
    if (minute != nullptr) *minute = static_cast<uint8_t>(rest % 3600 / 60);
    if (second != nullptr) *second = static_cast<uint8_t>(rest % 60);
    return kqx_ok;
}

eQxStatus Qx_Vos_SecondsToLocalDateTime(uint32_t seconds, uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* hour,
                                        uint8_t* minute, uint8_t* second) {
    time_t secs = static_cast<time_t>(seconds);
    struct tm t {};
    localtime_r(&secs, &t);
    if (year != nullptr) *year = static_cast<uint16_t>(t.tm_year + 1900);
    if (month != nullptr) *month = static_cast<uint8_t>(t.tm_mon + 1);
    if (day != nullptr) *day = static_cast<uint8_t>(t.tm_mday);
    if (hour != nullptr) *hour = static_cast<uint8_t>(t.tm_hour);
    if (minute != nullptr) *minute = static_cast<uint8_t>(t.tm_min);
    if (second != nullptr) *second = static_cast<uint8_t>(t.tm_sec);
    return kqx_ok;
}

static int64_t prv_julian_day(uint16_t year, uint8_t month, uint8_t day) {
    // shift is 1 for January and February, which count as months 10 and 11 of the year before,
    // matching the March start above. 1970-01-01 gives 2440588.
    int64_t shift = (14 - static_cast<int64_t>(month)) / 12;
    int64_t a = static_cast<int64_t>(year) + 4800 - shift;
    int64_t m = static_cast<int64_t>(month) + 12 * shift - 3;
    return static_cast<int64_t>(day) + (153 * m + 2) / 5 + 365 * a + a / 4 - a / 100 + a / 400 - 32045;
}

uint32_t Qx_Vos_DateTimeToSeconds(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                                  uint8_t second, uint32_t* out) {
    int64_t j = prv_julian_day(year, month, day);
    // Fields are not checked but added up, so hour 24 equals hour 0 of the next day; the cast
    // keeps the sum modulo 2^32.
    uint32_t seconds =
        static_cast<uint32_t>((j - kJulianDay1970) * kSecondsPerDay + hour * 3600 + minute * 60 + second);
    if (out != nullptr) {
        *out = seconds;
    }
    return seconds;
}

uint8_t Qx_Vos_DayOfWeek(uint16_t year, uint8_t month, uint8_t day) {
    // Monday is remainder 0: 2440588 % 7 is 3, and 1970-01-01 was a Thursday.
    return static_cast<uint8_t>(prv_julian_day(year, month, day) % 7);
}

bool Qx_Vos_IsSameDay(uint32_t a, uint32_t b) {
    uint16_t ya = 0, yb = 0;
    uint8_t ma = 0, mb = 0, da = 0, db = 0;
    Qx_Vos_SecondsToDateTime(a, &ya, &ma, &da, nullptr, nullptr, nullptr);
    Qx_Vos_SecondsToDateTime(b, &yb, &mb, &db, nullptr, nullptr, nullptr);
    return ya == yb && ma == mb && da == db;
}

bool Qx_Vos_IsValidDayMask(uint16_t mask) {
    if (mask == kQxVosDayMaskOnce) {
        return true;
    }
    // Zero has to be refused here, as it would pass the one-bit test at the end.
    if (mask == 0 || mask > 0xFF) {
        return false;
    }
    if ((mask & kQxVosDayMaskRepeat) != 0) {
        return true;
    }
    // Without the repeat bit exactly one day may be named.
    return (mask & (mask - 1)) == 0;
}

static uint8_t prv_today_weekday(uint32_t* second_of_day) {
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    Qx_Vos_GetLocalDateTime(&year, &month, &day, &hour, &minute, &second);
    if (second_of_day != nullptr) {
        *second_of_day = hour * 3600u + minute * 60u + second;
    }
    return Qx_Vos_DayOfWeek(year, month, day);
}

eQxStatus Qx_Vos_NextTimeOfDay(uint32_t second_of_day, uint16_t mask, uint32_t* out) {
    // These refusals leave out unwritten, while a one-time request whose time has passed stores 0.
    if (second_of_day >= kSecondsPerDay || out == nullptr || !Qx_Vos_IsValidDayMask(mask)) {
        return kqx_invalid_param;
    }
    uint32_t now = Qx_Vos_GetRtcSeconds(nullptr);
    uint32_t s = 0;
    uint8_t weekday = prv_today_weekday(&s);
    uint32_t candidate = 0;
    if (s < second_of_day) {
        candidate = now + (second_of_day - s);
        if (mask == kQxVosDayMaskOnce) {
            *out = candidate;
            return kqx_ok;
        }
    } else {
        if (mask == kQxVosDayMaskOnce) {
            *out = 0;
            return kqx_invalid_param;
        }
        // Adding the day before taking off s keeps the unsigned sum from going below zero: 09:00
        // seen at 10:00 is 32400 + 86400 - 36000 = 82800 seconds ahead.
        candidate = now + (second_of_day + kSecondsPerDay - s);
        weekday = static_cast<uint8_t>((weekday + 1) % 7);
    }
    uint8_t start = weekday;
    // weekday is at most 6, so the repeat bit 7 is not taken for a day.
    while ((mask & (1u << weekday)) == 0) {
        weekday = static_cast<uint8_t>((weekday + 1) % 7);
        candidate += kSecondsPerDay;
        // A repeating mask that names no day has no next occurrence at all.
        QX_CHECK_AT(weekday != start, kQxSource, 99);
    }
    *out = candidate;
    return kqx_ok;
}

eQxStatus Qx_Vos_AdvanceToNextMaskedDay(uint16_t mask, uint32_t* ms) {
    if (ms == nullptr) {
        return kqx_invalid_param;
    }
    uint8_t today = prv_today_weekday(nullptr);
    uint8_t weekday = today;
    // Starts with tomorrow, so a mask naming only today adds seven days.
    for (int step = 1; step <= 7; ++step) {
        weekday = static_cast<uint8_t>((weekday + 1) % 7);
        *ms += 86400000u;
        if ((mask & (1u << weekday)) != 0) {
            return kqx_ok;
        }
    }
    // Seven days on without a named day: the mask names none.
    QX_FATAL_AT(kQxSource, 99);
}
