/*
 * Reads the wall clock through gettimeofday and turns a count of seconds into UTC calendar fields
 * by integer arithmetic. The conversion shifts the count to start at 0001-01-01, splits off the
 * time of day, then takes out 400-, 100-, 4- and 1-year cycles until a day within one year is
 * left. Results go into the caller's struct, so no buffer is shared between calls.
 */
#include "source/pelu/libpelu/pelulib/pelu_time.h"

#include <sys/time.h>

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"

uint64_t pelu_time_us() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<uint64_t>(tv.tv_sec) * 1000000u + static_cast<uint64_t>(tv.tv_usec);
}

uint64_t pelu_time_ms() { return pelu_time_us() / 1000u; }

namespace {
constexpr int64_t kSecondsTo1970 = 62135596800;  // from 0001-01-01, a Monday
constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t k400Years = 12622780800;
constexpr int64_t k100Years = 3155673600;
constexpr int64_t k4Years = 126230400;
constexpr int64_t kYear = 31536000;

bool prv_leap(int64_t year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }
}  // namespace

struct tm* pelu_gmtime_r(const int64_t* seconds, struct tm* out) {
    // The lower bound keeps the shifted count at zero or more, so the divisions and remainders
    // below do not meet negative values.
    if (seconds == nullptr || out == nullptr || *seconds < -kSecondsTo1970) {
        glueReportError(PELU_ERR_INVALID, "pelu_gmtime_r", __LINE__);
        return nullptr;
    }
    memset(out, 0, sizeof(*out));
    int64_t a = *seconds + kSecondsTo1970;
    int64_t days = a / kSecondsPerDay;
    int64_t rest = a % kSecondsPerDay;
    // Day 0 is a Monday and tm_wday counts from Sunday, hence the 1: 1970-01-01 is day 719162, and
    // 719163 % 7 = 4, a Thursday.
    out->tm_wday = static_cast<int>((days + 1) % 7);
    out->tm_hour = static_cast<int>(rest / 3600);
    out->tm_min = static_cast<int>(rest % 3600 / 60);
    out->tm_sec = static_cast<int>(rest % 60);
    // Whole cycles first; the 100- and 1-year steps stop at three, so the last
    // day of a long cycle stays in its leap year.
    int64_t years = a / k400Years * 400;
    a %= k400Years;
    for (int i = 0; i < 3 && a >= k100Years; ++i) {
        a -= k100Years;
        years += 100;
    }
    years += a / k4Years * 4;
    a %= k4Years;
    // On 2000-12-31, 1460 days are left here; three steps leave 365, the last day of a leap year,
    // where a fourth would give day 0 of 2001.
    for (int i = 0; i < 3 && a >= kYear; ++i) {
        a -= kYear;
        years += 1;
    }
    int64_t year = years + 1;
    int yday = static_cast<int>(a / kSecondsPerDay);
    out->tm_year = static_cast<int>(year - 1900);
    out->tm_yday = yday;
    int month_days[12] = {31, prv_leap(year) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    // Day 59 is 29 February in 2000 (59 - 31 = 28, below 29) but 1 March in 2100.
    while (month < 11 && yday >= month_days[month]) {
        yday -= month_days[month];
        ++month;
    }
    out->tm_mon = month;
    out->tm_mday = yday + 1;
    return out;
}
