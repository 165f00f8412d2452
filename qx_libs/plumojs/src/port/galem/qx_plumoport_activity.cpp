/*
 * Gives the runtime activity totals, goal thresholds and history, and keeps the goal subscription
 * of the current context. Readers that deliver user data check the permission and return false
 * without it, leaving the output untouched. On the way out, raw values are turned into the
 * caller's units, and gaps in the history become -1. Subscribing stores the goal masks in the
 * context, and the event handler later uses them to sort incoming goals into daily and weekly.
 */
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_activity.h"

#include <cstring>

#include "products/common/src/vimo_stubs/qx_user_profile_sim.h"
#include "qx_libs/plumojs/src/api/qx_js_api_user.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_small.h"
#include "qx_private/qx_public_api/qxpub_activity.h"
#include "qx_private/qx_system/qxsys_goals.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/port/galem/qx_plumoport_activity.cpp";
static constexpr int32_t kPermActivity = 0;
static constexpr uint32_t kMinuteMax = 60;
// Also the length of each series buffer in the day history, so raising it enlarges the arrays on
// the stack.
static constexpr uint32_t kDayMax = 14;
// Offsets read below: stamp at 0 (4 bytes), steps at 4, calories at 5, heart rate at 6, distance
// at 8 (2 bytes) and elevation at 10.
static constexpr uint32_t kMinuteRecordSize = 12;
// Bit 6, matching threshold index 6 of the weekly goal. The daily goals use bits 0 to 5.
static constexpr uint32_t kWeeklyGoal = 64;

static bool prv_allowed() { return Qx_Plumoport_HasPermission(kPermActivity); }

// Returns true so that it can end an && chain: the value is stored only after the permission check
// has passed. A null output is allowed and still succeeds.
static bool prv_out(uint32_t* out, uint32_t value) {
    if (out != nullptr) {
        *out = value;
    }
    return true;
}

static uint8_t prv_day(bool adjusted) { return adjusted ? 1 : 0; }

bool Qx_Plumoport_Activity_GetSteps(uint32_t* out, bool adjusted) {
    return prv_allowed() && prv_out(out, Qxpub_Activity_GetSteps(prv_day(adjusted)));
}
bool Qx_Plumoport_Activity_GetDistance(uint32_t* out, bool adjusted) {
    // Whole-number division drops the rest: 2999 gives 2. The distance goal uses the same divisor,
    // so the two can be compared.
    return prv_allowed() && prv_out(out, Qxpub_Activity_GetDistance(prv_day(adjusted)) / 1000u);
}
bool Qx_Plumoport_Activity_GetCalories(uint32_t* out, bool adjusted) {
    // Cut to 16 bits and then sign-extended: a raw 0xFFFF becomes -1 and reaches the caller as
    // 0xFFFFFFFF. Unlike in the other getters, the query runs before the permission check.
    int16_t calories = static_cast<int16_t>(Qxpub_Activity_GetCalories(prv_day(adjusted)));
    return prv_allowed() && prv_out(out, static_cast<uint32_t>(static_cast<int32_t>(calories)));
}
bool Qx_Plumoport_Activity_GetElevationGain(uint32_t* out, bool adjusted) {
    return prv_allowed() &&
           prv_out(out, Qxpub_Activity_ElevationToFloors(Qxpub_Activity_GetElevation(prv_day(adjusted))));
}
bool Qx_Plumoport_Activity_GetActiveMinutes(uint32_t* out, bool adjusted) {
    return prv_allowed() && prv_out(out, Qxpub_Activity_GetActiveMinutes(prv_day(adjusted)));
}
bool Qx_Plumoport_Activity_GetActiveZoneMinutes(uint32_t* out, bool adjusted) {
    return prv_allowed() && prv_out(out, Qxpub_Activity_GetActiveZoneMinutes(prv_day(adjusted)));
}
bool Qx_Plumoport_Activity_GetWeekActiveZoneMinutes(uint32_t* out, bool adjusted) {
    return prv_allowed() && prv_out(out, Qxpub_Activity_GetAzmTotal(prv_day(adjusted)));
}
bool Qx_Plumoport_Activity_GetFatBurnMinutes(uint32_t* out) {
    return prv_allowed() && prv_out(out, Qxpub_Activity_GetFatBurnMinutes());
}
bool Qx_Plumoport_Activity_GetCardioMinutes(uint32_t* out) {
    return prv_allowed() && prv_out(out, Qxpub_Activity_GetCardioMinutes());
}
bool Qx_Plumoport_Activity_GetPeakMinutes(uint32_t* out) {
    return prv_allowed() && prv_out(out, Qxpub_Activity_GetPeakMinutes());
}

// Threshold indexes do not follow the order of these functions: calories is 1 and distance is 2.
bool Qx_Plumoport_Goals_GetSteps(uint32_t* out) { return prv_allowed() && prv_out(out, Qxpub_Goals_GetThreshold(0)); }
bool Qx_Plumoport_Goals_GetDistance(uint32_t* out) {
    return prv_allowed() && prv_out(out, Qxpub_Goals_GetThreshold(2) / 1000u);
}
bool Qx_Plumoport_Goals_GetCalories(uint32_t* out) {
    // The stored threshold is a raw figure, scaled by the user's profile just like the calories in
    // the history.
    return prv_allowed() && prv_out(out, Qxpub_UserProfile_ScaleByBmr(Qxpub_Goals_GetThreshold(1)));
}
bool Qx_Plumoport_Goals_GetElevationGain(uint32_t* out) {
    return prv_allowed() && prv_out(out, Qxpub_Goals_GetThreshold(3) / 10u);
}
bool Qx_Plumoport_Goals_GetActiveMinutes(uint32_t* out) {
    return prv_allowed() && prv_out(out, Qxpub_Goals_GetThreshold(4));
}
bool Qx_Plumoport_Goals_GetActiveZoneMinutes(uint32_t* out) {
    return prv_allowed() && prv_out(out, Qxpub_Goals_GetThreshold(5));
}
bool Qx_Plumoport_Goals_GetWeekActiveZoneMinutes(uint32_t* out) {
    return prv_allowed() && prv_out(out, Qxpub_Goals_GetThreshold(6));
}
bool Qx_Plumoport_Goals_GetPrimary(uint32_t* out) {
    if (!prv_allowed()) {
        return false;
    }
    uint32_t goal = Qxpub_Goals_GetPrimary();
    // Only the daily goals 0 to 5 are reported. For a higher value the result is false and the
    // output is not written.
    return goal <= 5 && prv_out(out, goal);
}

uint32_t Qx_Plumoport_Activity_MinuteHistoryMax() { return kMinuteMax; }
uint32_t Qx_Plumoport_Activity_DayHistoryMax() { return kDayMax; }

// Every byte becomes 0xFF, so signed fields read as -1, the same mark used below for a missing
// heart rate.
static void prv_absent(tQxActivityHistoryRecord* r) { memset(r, 0xFF, sizeof(*r)); }

// Fills at most 60 records and leaves those beyond that untouched, so the caller must not read
// past the maximum. A count of 0 succeeds without using the records pointer.
bool Qx_Plumoport_Activity_ReadMinuteHistory(tQxActivityHistoryRecord* records, uint32_t count) {
    if (!prv_allowed()) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    uint32_t n = count < kMinuteMax ? count : kMinuteMax;
    uint8_t* buffer = static_cast<uint8_t*>(Qx_Plumoport_Alloc(n * kMinuteRecordSize));
    if (buffer == nullptr) {
        return false;
    }
    // The port's allocations are zero-filled: a minute the source leaves alone
    // reads as absent.
    memset(buffer, 0, n * kMinuteRecordSize);
    if (Qxpub_Activity_GetMinuteRecords(static_cast<uint8_t>(n), buffer,
                                        static_cast<uint16_t>(n * kMinuteRecordSize)) != kqx_ok) {
        Qx_Plumoport_Free(buffer);
        return false;
    }
    for (uint32_t i = 0; i < n; ++i) {
        // The source order is reversed: with n = 3, records[0] comes from byte 24, the last source
        // record, and records[2] from byte 0.
        const uint8_t* in = buffer + (n - 1 - i) * kMinuteRecordSize;
        tQxActivityHistoryRecord* r = &records[i];
        uint32_t stamp = 0;
        // Copied out because the buffer is plain bytes, which may not be read directly as a wider
        // type.
        memcpy(&stamp, in, sizeof(stamp));
        if (stamp == 0) {
            prv_absent(r);
            continue;
        }
        uint16_t distance_cm = 0;
        memcpy(&distance_cm, in + 8, sizeof(distance_cm));
        // Centimetres to whole metres: 250 gives 2.
        r->distance = distance_cm / 100;
        r->calories = static_cast<int32_t>(Qxpub_UserProfile_ScaleByBmr(in[5]));
        r->steps = in[4];
        r->elevation_gain = in[10] / 10;
        // A rate of 0 means no measurement. Minute records carry no resting rate, so that field is
        // always -1.
        r->average_heart_rate = in[6] != 0 ? in[6] : -1;
        r->resting_heart_rate = -1;
    }
    Qx_Plumoport_Free(buffer);
    return true;
}

// Fills at most 14 records, in the order of the source series and not reversed as the minute
// history is.
bool Qx_Plumoport_Activity_ReadDayHistory(tQxActivityHistoryRecord* records, uint32_t count) {
    if (!prv_allowed()) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    uint32_t n = count < kDayMax ? count : kDayMax;
    for (uint32_t i = 0; i < n; ++i) {
        // Done before the series are read, so that a failure below leaves absent records behind
        // and not stale ones.
        prv_absent(&records[i]);
    }
    // Distance (cm), raw calories, steps, elevation (tenths), an unused series,
    // resting heart rate.
    static eQxStatus (*const kSeries[6])(int32_t*, uint32_t) = {
        Qxpub_Activity_GetDailyHistory2, Qxpub_Activity_GetDailyHistory1, Qxpub_Activity_GetDailyHistory0,
        Qxpub_Activity_GetDailyHistory3, Qxpub_Activity_GetDailyHistory4, Qxpub_Activity_GetDailyHistory5,
    };
    // Each series is read at its full 14 days even when fewer are wanted; only the first n are
    // copied out.
    int32_t series[6][kDayMax] = {};
    for (uint32_t s = 0; s < 6; ++s) {
        // One failing series fails the whole call, and that includes the one whose values are not
        // used.
        if (kSeries[s](series[s], kDayMax) != kqx_ok) {
            return false;
        }
    }
    for (uint32_t i = 0; i < n; ++i) {
        tQxActivityHistoryRecord* r = &records[i];
        r->distance = series[0][i] / 100;
        r->calories = static_cast<int32_t>(Qxpub_UserProfile_ScaleByBmr(static_cast<uint32_t>(series[1][i])));
        r->steps = series[2][i];
        // Only the low 16 bits count, as an unsigned number of tenths: 125 gives 12.
        r->elevation_gain = static_cast<int32_t>(static_cast<uint16_t>(series[3][i] & 0xFFFF) / 10);
        r->average_heart_rate = -1;
        r->resting_heart_rate = series[5][i] != 0 ? series[5][i] : -1;
    }
    return true;
}

static tQxPlumoportActivityCtx* prv_ctx() {
    tQxPlumoportCtx* ctx = Qx_Plumoport_GetContext();
    Qx_Plumoport_Assert(ctx != nullptr, "ctx", kQxSource, __LINE__);
    return &ctx->activity;
}

// The new handle replaces the stored one, so an earlier subscription has to be ended first with
// Qx_Plumoport_Goals_Unsubscribe.
void Qx_Plumoport_Goals_Subscribe(uint32_t daily_mask, bool weekly) {
    tQxPlumoportActivityCtx* ctx = prv_ctx();
    // Keeps bits 0 to 5, so the weekly goal can be requested only through the flag: a mask of 0x7F
    // is stored as 0x3F.
    ctx->daily_mask = daily_mask & 0x3Fu;
    ctx->weekly_mask = weekly ? kWeeklyGoal : 0;
    ctx->goals_handle = Qxpub_Goals_Register(Qx_Plumoport_GetAppQueue(), ctx->daily_mask | ctx->weekly_mask);
}

// May be called without a subscription or twice, since a handle below 1 is not passed on. The
// masks stay as they were.
void Qx_Plumoport_Goals_Unsubscribe() {
    tQxPlumoportActivityCtx* ctx = prv_ctx();
    if (ctx->goals_handle >= 1) {
        Qxpub_Goals_Unregister(ctx->goals_handle);
    }
    ctx->goals_handle = 0;
}

// Sorts the reported goals by the stored masks: 0x41 with daily mask 0x01 and no weekly goal
// reports daily true and weekly false. The callback runs even if neither matches.
void Qx_Plumoport_Goals_HandleEvent(uint32_t mask) {
    tQxPlumoportActivityCtx* ctx = prv_ctx();
    Qx_JsAPI_UserActivity_OnGoals((mask & ctx->daily_mask) != 0, (mask & ctx->weekly_mask) != 0);
}
