/*
 * Serves two separate clocks. The monotonic functions read the host directly, so an installed time
 * source never reaches them; the wall-clock readings all start from Qx_Vos_GetTimeSpec, which
 * calls that source or, when none is set, the host's real-time clock. Counters are computed
 * straight from that reading. Calendar fields pass through prv_now_tm and prv_store_fields, and
 * the local seconds are rebuilt from those fields, so both share the two-digit year.
 */
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

#include <atomic>

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos/qx_vos_timer_utils.h"

namespace {
// Atomic because one thread may swap the source while others read the time.
std::atomic<tQxVosTimeSourceFn> s_time_source{nullptr};
}  // namespace

static void prv_host_time(struct timespec* out) { clock_gettime(CLOCK_REALTIME, out); }

// A reader that loaded the previous source may still be inside it when this returns, so the old
// function must stay callable.
void Qx_Vos_SetTimeSource(tQxVosTimeSourceFn source) { s_time_source.store(source); }

uint64_t Qx_Vos_MonotonicUs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

struct timespec Qx_Vos_MonotonicDeadlineMs(uint32_t ms) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    ts.tv_sec += static_cast<time_t>(ms / 1000u);
    ts.tv_nsec += static_cast<long>(ms % 1000u) * 1000000L;
    // Clock waits reject a nanosecond part of a full second or more. One carry is enough, as both
    // parts are below a second: 1500 ms added to 10 s 700000000 ns gives 11 s 1200000000 ns, then
    // 12 s 200000000 ns.
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_sec++;
        ts.tv_nsec -= 1000000000L;
    }
    return ts;
}

void Qx_Vos_GetTimeSpec(struct timespec* out) {
    // Loaded once: a second load for the call could return null if the source were removed after
    // the test.
    tQxVosTimeSourceFn source = s_time_source.load();
    if (source != nullptr) {
        source(out);
    } else {
        prv_host_time(out);
    }
}

uint32_t Qx_Vos_GetRtcSeconds(uint16_t* ms) {
    struct timespec now;
    Qx_Vos_GetTimeSpec(&now);
    if (ms != nullptr) {
        *ms = static_cast<uint16_t>(now.tv_nsec / 1000000);
    }
    return static_cast<uint32_t>(now.tv_sec);
}

uint32_t Qx_Vos_GetTicksMs() {
    struct timespec now;
    Qx_Vos_GetTimeSpec(&now);
    // Computed in 64 bits, then cut to the low 32: 1700000000 s gives 3487918080. It wraps about
    // every 49.7 days, so compare stamps by unsigned difference.
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

uint32_t Qx_Vos_GetTimeMs() { return Qx_Vos_GetTicksMs(); }

// Keeps all 64 bits, so it does not wrap like the tick count; a null out still returns kqx_ok.
eQxStatus Qx_Vos_GetTimeMs64(uint64_t* out) {
    struct timespec now;
    Qx_Vos_GetTimeSpec(&now);
    if (out != nullptr) {
        *out = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    }
    return kqx_ok;
}

uint32_t Qx_Vos_GetTimeUs() {
    struct timespec now;
    Qx_Vos_GetTimeSpec(&now);
    // Wraps after about 71.6 minutes, which limits the spans it can measure.
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000u);
}

uint32_t Qx_Vos_GetTimeSec() { return Qx_Vos_GetRtcSeconds(nullptr); }

// tm_year counts from 1900: 2024 arrives as 124 and is stored as 2024, while 1999 arrives as 99
// and becomes 2099.
static void prv_store_fields(const struct tm& t, uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* hour,
                             uint8_t* minute, uint8_t* second) {
    // The device's clock keeps a two-digit year, so only 2000..2099 read back right.
    if (year != nullptr) *year = static_cast<uint16_t>(2000 + (t.tm_year % 100));
    if (month != nullptr) *month = static_cast<uint8_t>(t.tm_mon + 1);
    if (day != nullptr) *day = static_cast<uint8_t>(t.tm_mday);
    if (hour != nullptr) *hour = static_cast<uint8_t>(t.tm_hour);
    if (minute != nullptr) *minute = static_cast<uint8_t>(t.tm_min);
    if (second != nullptr) *second = static_cast<uint8_t>(t.tm_sec);
}

typedef struct tm* (*tPrvHostConvertFn)(const time_t* seconds, struct tm* out);

static struct tm prv_now_tm(tPrvHostConvertFn convert) {
    struct timespec now;
    Qx_Vos_GetTimeSpec(&now);
    time_t secs = now.tv_sec;
    // Cleared first so that a failed conversion cannot leave uninitialised fields.
    struct tm t {};
    convert(&secs, &t);
    return t;
}

// The broken-down time as seconds the way the device's two-digit-year clock counts them.
static uint32_t prv_device_seconds(const struct tm& t) {
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    prv_store_fields(t, &year, &month, &day, &hour, &minute, &second);
    return Qx_Vos_DateTimeToSeconds(year, month, day, hour, minute, second, nullptr);
}

eQxStatus Qx_Vos_GetLocalDateTime(uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* hour, uint8_t* minute,
                                  uint8_t* second) {
    prv_store_fields(prv_now_tm(localtime_r), year, month, day, hour, minute, second);
    return kqx_ok;
}

eQxStatus Qx_Vos_GetUtcDateTime(uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* hour, uint8_t* minute,
                                uint8_t* second) {
    prv_store_fields(prv_now_tm(gmtime_r), year, month, day, hour, minute, second);
    return kqx_ok;
}

uint32_t Qx_Vos_GetLocalSeconds(uint16_t* ms) {
    if (ms != nullptr) {
        *ms = 0;
    }
    return prv_device_seconds(prv_now_tm(localtime_r));
}

int32_t Qx_Vos_GetUtcOffsetSec() {
    // Both sides read one instant so that a second boundary between two clock
    // reads cannot show up as a one-second zone offset.
    struct timespec now;
    Qx_Vos_GetTimeSpec(&now);
    time_t secs = now.tv_sec;
    struct tm local {};
    struct tm utc {};
    localtime_r(&secs, &local);
    gmtime_r(&secs, &utc);
    // The unsigned difference wraps west of UTC and the cast restores the sign: local 1000 minus
    // UTC 4600 is 4294963696, read as -3600.
    return static_cast<int32_t>(prv_device_seconds(local) - prv_device_seconds(utc));
}

// A negative tm_isdst means the host does not know, which counts as no daylight saving.
bool Qx_Vos_IsDst() { return prv_now_tm(localtime_r).tm_isdst > 0; }

eQxStatus Qx_Vos_SetRtcTime(uint32_t seconds, uint32_t precision, uint32_t flags) {
    // The host owns its clock. A console command reaches this, so refusing it is
    // an error the caller reports rather than the end of the simulator.
    Qx_DebugLog(kQxDebugLogLevel_Warning, "Qx_Vos_SetRtcTime: setting the clock is not supported (%u)", seconds);
    return kqx_error;
}

eQxStatus Qx_Vos_SetUtcOffset(int32_t seconds, uint32_t second_argument) { return kqx_ok; }
