#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

#include <atomic>

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos/qx_vos_timer_utils.h"

namespace {
std::atomic<tQxVosTimeSourceFn> s_time_source{nullptr};
}  // namespace

static void prv_host_time(struct timespec* out) { clock_gettime(CLOCK_REALTIME, out); }

void Qx_Vos_SetTimeSource(tQxVosTimeSourceFn source) { s_time_source.store(source); }

void Qx_Vos_GetTimeSpec(struct timespec* out) {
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
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

uint32_t Qx_Vos_GetTimeMs() { return Qx_Vos_GetTicksMs(); }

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
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u);
}

uint32_t Qx_Vos_GetTimeSec() { return Qx_Vos_GetRtcSeconds(nullptr); }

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

eQxStatus Qx_Vos_GetLocalDateTime(uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* hour, uint8_t* minute,
                                  uint8_t* second) {
    struct timespec now;
    Qx_Vos_GetTimeSpec(&now);
    time_t secs = now.tv_sec;
    struct tm t {};
    localtime_r(&secs, &t);
    prv_store_fields(t, year, month, day, hour, minute, second);
    return kqx_ok;
}

eQxStatus Qx_Vos_GetUtcDateTime(uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* hour, uint8_t* minute,
                                uint8_t* second) {
    struct timespec now;
    Qx_Vos_GetTimeSpec(&now);
    time_t secs = now.tv_sec;
    struct tm t {};
    gmtime_r(&secs, &t);
    prv_store_fields(t, year, month, day, hour, minute, second);
    return kqx_ok;
}

uint32_t Qx_Vos_GetLocalSeconds(uint16_t* ms) {
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    Qx_Vos_GetLocalDateTime(&year, &month, &day, &hour, &minute, &second);
    if (ms != nullptr) {
        *ms = 0;
    }
    return Qx_Vos_DateTimeToSeconds(year, month, day, hour, minute, second, nullptr);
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
    uint32_t local_secs = Qx_Vos_DateTimeToSeconds(static_cast<uint16_t>(2000 + local.tm_year % 100),
                                                   static_cast<uint8_t>(local.tm_mon + 1),
                                                   static_cast<uint8_t>(local.tm_mday),
                                                   static_cast<uint8_t>(local.tm_hour),
                                                   static_cast<uint8_t>(local.tm_min),
                                                   static_cast<uint8_t>(local.tm_sec), nullptr);
    uint32_t utc_secs = Qx_Vos_DateTimeToSeconds(static_cast<uint16_t>(2000 + utc.tm_year % 100),
                                                 static_cast<uint8_t>(utc.tm_mon + 1), static_cast<uint8_t>(utc.tm_mday),
                                                 static_cast<uint8_t>(utc.tm_hour), static_cast<uint8_t>(utc.tm_min),
                                                 static_cast<uint8_t>(utc.tm_sec), nullptr);
    return static_cast<int32_t>(local_secs - utc_secs);
}

bool Qx_Vos_IsDst() {
    struct timespec now;
    Qx_Vos_GetTimeSpec(&now);
    time_t secs = now.tv_sec;
    struct tm local {};
    localtime_r(&secs, &local);
    return local.tm_isdst > 0;
}

eQxStatus Qx_Vos_SetRtcTime(uint32_t seconds, uint32_t precision, uint32_t flags) {
    // The host owns its clock. A console command reaches this, so refusing it is
    // an error the caller reports rather than the end of the simulator.
    Qx_DebugLog(kQxDebugLogLevel_Warning, "Qx_Vos_SetRtcTime: setting the clock is not supported (%u)", seconds);
    return kqx_error;
}

eQxStatus Qx_Vos_SetUtcOffset(int32_t seconds, uint32_t second_argument) { return kqx_ok; }
