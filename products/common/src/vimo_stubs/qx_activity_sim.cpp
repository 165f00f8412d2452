/*
 * Serves simulated activity figures, active zone minutes and heart-rate zones. The activity
 * getters choose by s_injected between a stored value and one derived from the local time, the
 * elapsed ticks and a repeating heart-rate pattern. Setters store under s_lock, release it and
 * then call the goal hook, which may read the new values back through the same getters. Zone
 * minutes build up in Qxsys_ActivitySim_UpdateAzm, which credits the time since its last run to
 * the zone of the current heart rate. Its thresholds need the maximum heart rate that
 * Qx_HeartRateZones_Init or Qx_HeartRateZones_SetConfig puts into s_zones.
 */
#include "products/common/src/vimo_stubs/qx_activity_sim.h"

#include <atomic>

#include "products/common/src/vimo_stubs/qx_heart_rate_sim.h"
#include "products/common/src/vimo_stubs/qx_user_profile_sim.h"
#include "qx_private/qx_include/qx_goal_types.h"
#include "qx_private/qx_system/qx_hr_zones.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr uint32_t kMsPerMinute = 60000;

// One local/adjusted pair of a quantity.
template <typename T>
struct tQxActivityPair {
    T local;
    T adjusted;
    T get(uint8_t adjusted_flag) const { return adjusted_flag != 0 ? adjusted : local; }
};

// The control server and the console write, the goals service and applications
// read; every field below is guarded by s_lock. The goals service reads the
// values back while it recomputes, so it is never called with the lock held.
static tQxVosLazyMutex s_lock = {{}, {}, "ActivitySim"};

// One flag for the whole set: once a setter raises it, quantities nobody has set read as their
// stored value, 0 at first, instead of a derived one.
static bool s_injected = false;
static tQxActivityPair<uint32_t> s_distance{};
static tQxActivityPair<uint32_t> s_steps{};
static tQxActivityPair<uint16_t> s_calories{};
static tQxActivityPair<uint16_t> s_goal_calories{};
static tQxActivityPair<uint16_t> s_elevation{};
static tQxActivityPair<uint16_t> s_active_minutes{};

static uint16_t s_azm_zone[3] = {};  // fat burn, cardio, peak
// The total is the sum of the three zones. s_azm_adjust is a signed offset that counts only when
// the adjusted total is read; the copy serves Qxsys_ActivitySim_GetAzmTotal.
static uint16_t s_azm_total = 0;
static uint16_t s_azm_total_copy = 0;
static int16_t s_azm_adjust = 0;
static bool s_azm_started = false;
static uint32_t s_azm_last_ms = 0;
// Milliseconds short of a whole minute, kept per zone so that frequent runs lose no time.
static uint32_t s_azm_remainder_ms[3] = {};

// State of the derived distance: s_base_last_ms is the tick count of the last advance, s_active_ms
// the time spent at a heart rate that burns.
static bool s_base_started = false;
static uint32_t s_base_last_ms = 0;
static uint32_t s_base_distance = 0;
static uint32_t s_active_ms = 0;

static tQxHrZoneConfig s_zones{};
static tQxHrZoneDefaults s_defaults{};

// Both atomics are read without s_lock, so the hook can be fetched and called while the lock is
// free.
static std::atomic<uint32_t> s_scenario{0};
static std::atomic<tQxActivityGoalHook> s_goal_hook{nullptr};

void Qxsys_ActivitySim_SetGoalHook(tQxActivityGoalHook hook) { s_goal_hook = hook; }

// Clearing the two started flags makes the next reads seed themselves from the time of day again.
// The zone record is zeroed as well, so the maximum heart rate stays 0 until
// Qx_HeartRateZones_Init or a config brings one.
void Qxsys_ActivitySim_ResetForTest() {
    tQxVosLock lock(&s_lock);
    s_injected = false;
    s_distance = {};
    s_steps = {};
    s_calories = {};
    s_goal_calories = {};
    s_elevation = {};
    s_active_minutes = {};
    for (uint32_t i = 0; i < 3; ++i) {
        s_azm_zone[i] = 0;
        s_azm_remainder_ms[i] = 0;
    }
    s_azm_total = 0;
    s_azm_total_copy = 0;
    s_azm_adjust = 0;
    s_azm_started = false;
    s_azm_last_ms = 0;
    s_base_started = false;
    s_base_last_ms = 0;
    s_base_distance = 0;
    s_active_ms = 0;
    s_zones = {};
    s_defaults = {};
    s_scenario = 0;
}

static void prv_update_goal(uint32_t goal) {
    // Loaded once, so that the null test and the call use the same pointer even if the hook is
    // replaced in between.
    tQxActivityGoalHook hook = s_goal_hook.load();
    if (hook != nullptr) {
        hook(goal);
    }
}

static void prv_local_time(uint8_t* hour, uint8_t* minute, uint8_t* second) {
    Qx_Vos_GetLocalDateTime(nullptr, nullptr, nullptr, hour, minute, second);
}

// Stores a value under the lock, marks the values injected, then recomputes the goal.
template <typename Fn>
static eQxStatus prv_set(bool mark_injected, uint32_t goal, Fn store) {
    {
        // Value and flag change in one locked section, so no reader sees the flag without the
        // value. The block ends before the goal is recomputed, which releases the lock for the
        // hook.
        tQxVosLock lock(&s_lock);
        store();
        if (mark_injected) {
            s_injected = true;
        }
    }
    prv_update_goal(goal);
    return kqx_ok;
}

// The goals service reads the active zone minutes back through the getters,
// which must not start another accumulation meanwhile: the values count as
// injected for the call, and as derived again after it.
static void prv_update_goal_as_injected(uint32_t goal) {
    {
        tQxVosLock lock(&s_lock);
        s_injected = true;
    }
    prv_update_goal(goal);
    tQxVosLock lock(&s_lock);
    s_injected = false;
}

// The caller holds s_lock. Must follow each change of a zone, or the total and its copy go stale;
// the sum is cut to 16 bits.
static void prv_recompute_azm_total() {
    s_azm_total = static_cast<uint16_t>(s_azm_zone[0] + s_azm_zone[1] + s_azm_zone[2]);
    s_azm_total_copy = s_azm_total;
}

// Advances the derived distance to the present and returns it. The first call seeds it from the
// local time; later ones add the elapsed time multiplied by the burn rate at this moment, so a
// single rate covers the whole gap since the last read.
static uint32_t prv_base_distance() {
    tQxVosLock lock(&s_lock);
    uint32_t now = Qx_Vos_GetTicksMs();
    if (!s_base_started) {
        uint8_t hour = 0, minute = 0, second = 0;
        prv_local_time(&hour, &minute, &second);
        uint32_t s = hour * 3600u + minute * 60u + second;
        // One step per 8 seconds of the day: at 08:00:00 s is 28800, which gives 3600 steps and a
        // distance of 2880000. Dividing first makes the seed a whole number of steps.
        s_base_distance = (s / 8) * QX_ACTIVITY_DISTANCE_PER_STEP;
        // One active minute per 40 minutes of the day: 480 minutes at 08:00 give 12.
        s_active_ms = ((hour * 60u + minute) / 40) * kMsPerMinute;
        s_base_last_ms = now;
        s_base_started = true;
        return s_base_distance;
    }
    // Unsigned subtraction stays right when the tick count wraps: from 4294967000 to 704 it yields
    // 1000.
    uint32_t elapsed = now - s_base_last_ms;
    uint32_t rate = Qx_HeartRateSim_GetBurnRate();
    // The rate is 0 below 66 bpm, so resting time adds neither distance nor active time.
    if (rate != 0) {
        s_active_ms += elapsed;
    }
    // In 64 bits: the product passes 2^32 after a few minutes between reads.
    s_base_distance += static_cast<uint32_t>(static_cast<uint64_t>(elapsed) * rate / 1000u);
    s_base_last_ms = now;
    return s_base_distance;
}

uint32_t Qxsys_ActivitySim_GetBaseDistance() { return prv_base_distance(); }

bool Qxsys_ActivitySim_IsInjected() {
    tQxVosLock lock(&s_lock);
    return s_injected;
}

eQxStatus Qxsys_ActivitySim_SetDistance(uint32_t distance) {
    return prv_set(true, kqx_goal_distance, [&] { s_distance.local = distance; });
}

eQxStatus Qxsys_ActivitySim_SetDistanceAdjusted(uint32_t distance) {
    return prv_set(true, kqx_goal_distance, [&] { s_distance.adjusted = distance; });
}

// Without injected values the adjusted flag makes no difference. prv_base_distance takes s_lock
// again while it is held here, as in several getters below, so the lock has to allow nesting
// within one thread.
uint32_t Qxsys_ActivitySim_GetDistance(uint8_t adjusted) {
    tQxVosLock lock(&s_lock);
    return s_injected ? s_distance.get(adjusted) : prv_base_distance();
}

eQxStatus Qxsys_ActivitySim_SetSteps(uint32_t steps) {
    return prv_set(true, kqx_goal_step, [&] { s_steps.local = s_steps.adjusted = steps; });
}

eQxStatus Qxsys_ActivitySim_SetStepsAdjusted(uint32_t steps) {
    return prv_set(true, kqx_goal_step, [&] { s_steps.adjusted = steps; });
}

// The derived steps follow the distance: 2880000 / 800 is 3600.
uint32_t Qxsys_ActivitySim_GetSteps(uint8_t adjusted) {
    tQxVosLock lock(&s_lock);
    return s_injected ? s_steps.get(adjusted) : prv_base_distance() / QX_ACTIVITY_DISTANCE_PER_STEP;
}

eQxStatus Qxsys_ActivitySim_SetCalories(uint16_t calories) {
    return prv_set(true, kqx_goal_calorie, [&] { s_calories.local = calories; });
}

eQxStatus Qxsys_ActivitySim_SetCaloriesAdjusted(uint16_t calories) {
    return prv_set(true, kqx_goal_calorie, [&] { s_calories.adjusted = calories; });
}

// Reads the s_calories pair, while Qxsys_ActivitySim_GetCalories reads s_goal_calories. A derived
// distance of 2880000 gives 2880 * 28 / 100 = 806.
uint16_t Qxsys_ActivitySim_GetCaloriesTotal(uint8_t adjusted) {
    tQxVosLock lock(&s_lock);
    if (s_injected) {
        return s_calories.get(adjusted);
    }
    // 0.28 calories per thousand distance units, kept exact in integers.
    return static_cast<uint16_t>((prv_base_distance() / 1000u) * 28u / 100u);
}

eQxStatus Qxsys_ActivitySim_SetGoalCalories(uint16_t calories) {
    return prv_set(true, kqx_goal_calorie, [&] { s_goal_calories.local = calories; });
}

eQxStatus Qxsys_ActivitySim_SetGoalCaloriesAdjusted(uint16_t calories) {
    return prv_set(true, kqx_goal_calorie, [&] { s_goal_calories.adjusted = calories; });
}

uint32_t Qxsys_ActivitySim_GetReferenceValue() { return 70; }

// The derived figure does not accumulate: it rises and falls with the heart-rate pattern. At 120
// bpm it is (8400 - 4550) / 115 + 10 = 43, at 180 bpm 80.
uint16_t Qxsys_ActivitySim_GetCalories(uint8_t adjusted) {
    {
        tQxVosLock lock(&s_lock);
        if (s_injected) {
            return s_goal_calories.get(adjusted);
        }
    }
    uint16_t h = Qx_HeartRateSim_GetDefault();
    // The formula turns negative below 65 bpm, and the cast to 16 bits would make that a large
    // number; the floor of 10 also equals the result at 66.
    if (h < 66) {
        return 10;
    }
    return static_cast<uint16_t>(static_cast<uint16_t>(h * 70 - 4550) / 115 + 10);
}

// Leaves s_injected as it is, so Qxsys_ActivitySim_GetFloors returns the stored elevation only
// while something else has set the flag. The goal is recomputed either way.
eQxStatus Qxsys_ActivitySim_SetElevation(uint16_t elevation) {
    return prv_set(false, kqx_goal_altitude, [&] { s_elevation.local = elevation; });
}

eQxStatus Qxsys_ActivitySim_SetElevationAdjusted(uint16_t elevation) {
    return prv_set(false, kqx_goal_altitude, [&] { s_elevation.adjusted = elevation; });
}

// Derived from the distance like the calories: 2880000 gives 2880 * 3 / 100 = 86.
uint16_t Qxsys_ActivitySim_GetFloors(uint8_t adjusted) {
    tQxVosLock lock(&s_lock);
    if (s_injected) {
        return s_elevation.get(adjusted);
    }
    return static_cast<uint16_t>((prv_base_distance() / 1000u) * 3u / 100u);
}

eQxStatus Qxsys_ActivitySim_SetActiveMinutes(uint16_t minutes) {
    return prv_set(true, kqx_goal_activeMin, [&] { s_active_minutes.local = minutes; });
}

eQxStatus Qxsys_ActivitySim_SetActiveMinutesAdjusted(uint16_t minutes) {
    return prv_set(true, kqx_goal_activeMin, [&] { s_active_minutes.adjusted = minutes; });
}

uint16_t Qxsys_ActivitySim_GetActiveMinutes(uint8_t adjusted) {
    tQxVosLock lock(&s_lock);
    if (s_injected) {
        return s_active_minutes.get(adjusted);
    }
    return Qxsys_ActivitySim_GetActiveMinutesBase();
}

uint16_t Qxsys_ActivitySim_GetActiveMinutesBase() {
    tQxVosLock lock(&s_lock);
    // Called for its side effect of bringing s_active_ms up to date; the distance itself is not
    // needed.
    prv_base_distance();
    return static_cast<uint16_t>(s_active_ms / kMsPerMinute);
}

// The caller holds s_lock. The first three kinds double as indexes into s_azm_zone, so their enum
// values must stay 0 to 2. The adjusted flag changes only the total, and an unknown kind reads as
// 0.
static uint16_t prv_azm_value(uint32_t kind, uint8_t adjusted) {
    switch (kind) {
        case kqx_azm_fat_burn:
        case kqx_azm_cardio:
        case kqx_azm_peak: return s_azm_zone[kind];
        case kqx_azm_total: return static_cast<uint16_t>(s_azm_total + (adjusted != 0 ? s_azm_adjust : 0));
        default: return 0;
    }
}

uint16_t Qxsys_ActivitySim_GetAzm(uint32_t kind, uint8_t adjusted) {
    // The flag is tested in its own short lock, and UpdateAzm runs without an outer one: it calls
    // the goal hook, and its Unlock would not free a lock that this function held too.
    if (!Qxsys_ActivitySim_IsInjected()) {
        Qxsys_ActivitySim_UpdateAzm();
    }
    tQxVosLock lock(&s_lock);
    return prv_azm_value(kind, adjusted);
}

eQxStatus Qxsys_ActivitySim_GetAzmAll(uint8_t adjusted, tQxAzmRecord* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    if (!Qxsys_ActivitySim_IsInjected()) {
        Qxsys_ActivitySim_UpdateAzm();
    }
    // A single lock around the four reads keeps the zones and their total consistent with each
    // other.
    tQxVosLock lock(&s_lock);
    out->fat_burn = prv_azm_value(kqx_azm_fat_burn, adjusted);
    out->cardio = prv_azm_value(kqx_azm_cardio, adjusted);
    out->peak = prv_azm_value(kqx_azm_peak, adjusted);
    out->total = prv_azm_value(kqx_azm_total, adjusted);
    return kqx_ok;
}

// Does not run UpdateAzm, so it returns the total as of the last change to a zone.
uint16_t Qxsys_ActivitySim_GetAzmTotal(uint8_t day) {
    (void)day;
    tQxVosLock lock(&s_lock);
    return s_azm_total_copy;
}

eQxStatus Qxsys_ActivitySim_SetAzmZone(uint32_t zone, uint16_t minutes) {
    return prv_set(true, kqx_goal_activeZoneMinDaily, [&] {
        // A zone above 2 stores nothing, but the values still become injected and the goal is
        // recomputed.
        if (zone < 3) {
            s_azm_zone[zone] = minutes;
        }
        prv_recompute_azm_total();
    });
}

eQxStatus Qxsys_ActivitySim_SetAzmMinutes(uint32_t zone, uint16_t minutes) {
    return Qxsys_ActivitySim_SetAzmZone(zone, minutes);
}

eQxStatus Qxsys_ActivitySim_SetAzmAdjustedTotal(uint32_t kind, uint16_t minutes) {
    return prv_set(true, kqx_goal_activeZoneMinDaily, [&] {
        if (kind == kqx_azm_total) {
            // Keeps the difference rather than the wanted total: with a total of 30, a request for
            // 25 stores -5. If the zones later grow by 10, the adjusted total follows to 35.
            s_azm_adjust = static_cast<int16_t>(minutes - s_azm_total);
        }
    });
}

// Adds to what the zone already holds. Afterwards the values count as derived, so UpdateAzm goes
// on crediting the same counters.
eQxStatus Qxsys_ActivitySim_AddAzmZone(uint32_t zone, uint16_t minutes) {
    {
        tQxVosLock lock(&s_lock);
        if (zone < 3) {
            s_azm_zone[zone] = static_cast<uint16_t>(s_azm_zone[zone] + minutes);
        }
        prv_recompute_azm_total();
    }
    prv_update_goal_as_injected(kqx_goal_activeZoneMinDaily);
    return kqx_ok;
}

// Adds the minutes of elapsed time (plus what was left over last time) to a
// zone, credit minutes per whole minute, keeping the rest for the next run.
static void prv_credit_zone(uint32_t zone, uint32_t elapsed, uint32_t credit) {
    // Summed in 64 bits because elapsed time plus remainder can pass 2^32. With 90000 ms elapsed,
    // 40000 left over and a credit of 2, the total of 130000 adds 4 minutes and leaves 10000 ms.
    uint64_t total = static_cast<uint64_t>(elapsed) + s_azm_remainder_ms[zone];
    s_azm_zone[zone] = static_cast<uint16_t>(s_azm_zone[zone] + credit * (total / kMsPerMinute));
    s_azm_remainder_ms[zone] = static_cast<uint32_t>(total % kMsPerMinute);
}

// Refreshes the default thresholds first, so that the zone lookup further down uses the current
// profile. The first run credits the day so far, later runs the time since the previous one.
eQxStatus Qxsys_ActivitySim_UpdateAzm() {
    uint32_t packed = Qx_HrZones_ComputeThresholds(static_cast<uint8_t>(Qxpub_UserProfile_GetRestingHeartRate()),
                                                   Qx_HeartRateZones_GetMaxHeartRate());
    // The thresholds come packed: zone 1 in the low byte, zone 2 in the next, zone 3 in the upper
    // 16 bits. Zone 3 can therefore exceed a byte and is capped at 255.
    uint32_t zone3 = packed >> 16;
    tQxHrZoneDefaults defaults{static_cast<uint8_t>(packed & 0xFF), static_cast<uint8_t>((packed >> 8) & 0xFF),
                               static_cast<uint8_t>(zone3 > 0xFF ? 0xFF : zone3)};
    Qx_HeartRateZones_SetDefaults(&defaults);

    uint8_t h = Qx_HeartRateSim_GetValue();
    uint32_t now = Qx_Vos_GetTicksMs();

    tQxVosLock lock(&s_lock);
    if (!s_azm_started) {
        s_azm_started = true;
        s_azm_last_ms = now;
        for (uint32_t& remainder : s_azm_remainder_ms) {
            remainder = 0;
        }
        // Credit the part of the day that passed before the simulator started.
        uint8_t hour = 0, minute = 0, second = 0;
        prv_local_time(&hour, &minute, &second);
        // One unit per two hours: at 08:00 m is 4, and the zones get 4, 2 and 1 minutes.
        uint32_t m = (hour * 60u + minute) / 120u;
        const uint32_t credits[3] = {m, m / 2, m / 4};
        for (uint32_t zone = 0; zone < 3; ++zone) {
            s_azm_zone[zone] = static_cast<uint16_t>(s_azm_zone[zone] + credits[zone]);
            prv_recompute_azm_total();
            // The hook must run with the lock free. It runs once per zone, so in the 08:00
            // example, starting from empty zones, it sees totals of 4, 6 and 7.
            lock.Unlock();
            prv_update_goal_as_injected(kqx_goal_activeZoneMinDaily);
            lock.Lock();
        }
        return kqx_ok;
    }

    uint32_t elapsed = now - s_azm_last_ms;
    // Moved on before the zone is known, so time spent below zone 1 is used up and never credited
    // to a later zone.
    s_azm_last_ms = now;
    // Goes by the default thresholds even when custom zones are active. Cardio and peak count
    // double: 90 seconds in zone 2 add 2 minutes and leave 30000 ms for the next run.
    switch (Qx_HeartRateZones_DefaultZoneOf(h)) {
        case 1: prv_credit_zone(kqx_azm_fat_burn, elapsed, 1); break;
        case 2: prv_credit_zone(kqx_azm_cardio, elapsed, 2); break;
        case 3: prv_credit_zone(kqx_azm_peak, elapsed, 2); break;
        // Below zone 1 no minutes change, so the goal needs no recomputing.
        default: return kqx_ok;
    }
    prv_recompute_azm_total();
    lock.Unlock();
    prv_update_goal_as_injected(kqx_goal_activeZoneMinDaily);
    return kqx_ok;
}

void Qxsys_ActivitySim_Lock() {}
void Qxsys_ActivitySim_Unlock() {}
bool Qxsys_ActivitySim_IsTodayValid() { return true; }
bool Qxsys_ActivitySim_IsReady() { return true; }

// The caller holds s_lock. Flags and maximum heart rate are left alone.
static void prv_defaults_to_active() {
    s_zones.zone1 = s_defaults.default1;
    s_zones.zone2 = s_defaults.default2;
    s_zones.zone3 = s_defaults.default3;
}

// Clearing the flags also ends custom zones, so the defaults can become the active thresholds at
// once. They last until UpdateAzm computes new defaults.
void Qx_HeartRateZones_Init() {
    tQxVosLock lock(&s_lock);
    s_zones.flags = 0;
    s_zones.max_hr = static_cast<uint8_t>(220 - Qxpub_UserProfile_GetAge());
    uint32_t packed = Qx_HrZones_ComputeThresholds(static_cast<uint8_t>(Qxpub_UserProfile_GetRestingHeartRate()),
                                                   Qxpub_HeartRate_GetResting());
    uint32_t zone3 = packed >> 16;
    s_defaults = {static_cast<uint8_t>(packed & 0xFF), static_cast<uint8_t>((packed >> 8) & 0xFF),
                  static_cast<uint8_t>(zone3 > 0xFF ? 0xFF : zone3)};
    prv_defaults_to_active();
}

eQxStatus Qx_HeartRateZones_SetConfig(const tQxHrZoneConfig* config) {
    if (config == nullptr) {
        return kqx_invalid_param;
    }
    tQxVosLock lock(&s_lock);
    // Saved before the whole record is overwritten, as it is needed again when the new one carries
    // 0.
    uint8_t max_hr = s_zones.max_hr;
    s_zones = *config;
    // The control server's zone requests carry no maximum (0); the defaults would
    // then be computed against a maximum below the resting heart rate.
    if (s_zones.max_hr == 0) {
        s_zones.max_hr = max_hr;
    }
    // Without the custom bit the thresholds in the given record are discarded, and only its other
    // fields take effect.
    if ((s_zones.flags & QX_HR_ZONE_FLAG_CUSTOM) == 0) {
        prv_defaults_to_active();
    }
    return kqx_ok;
}

eQxStatus Qx_HeartRateZones_GetConfig(tQxHrZoneConfig* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    tQxVosLock lock(&s_lock);
    *out = s_zones;
    return kqx_ok;
}

eQxStatus Qx_HeartRateZones_SetDefaults(const tQxHrZoneDefaults* defaults) {
    if (defaults == nullptr) {
        return kqx_invalid_param;
    }
    tQxVosLock lock(&s_lock);
    s_defaults = *defaults;
    // Custom thresholds stay in force; the new defaults are stored all the same, for
    // Qx_HeartRateZones_DefaultZoneOf.
    if ((s_zones.flags & QX_HR_ZONE_FLAG_CUSTOM) == 0) {
        prv_defaults_to_active();
    }
    return kqx_ok;
}

eQxStatus Qx_HeartRateZones_GetDefaults(tQxHrZoneDefaults* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    tQxVosLock lock(&s_lock);
    *out = s_defaults;
    return kqx_ok;
}

bool Qx_HeartRateZones_IsCustom() {
    tQxVosLock lock(&s_lock);
    return (s_zones.flags & QX_HR_ZONE_FLAG_CUSTOM) != 0;
}

uint8_t Qx_HeartRateZones_GetMaxHeartRate() {
    tQxVosLock lock(&s_lock);
    return s_zones.max_hr;
}

// Each threshold belongs to the zone it opens: with 110, 144 and 180, a rate of 109 is zone 0, 110
// is 1, 144 is 2 and 180 is 3.
uint8_t Qx_HeartRateZones_ZoneOf(uint8_t bpm) {
    tQxVosLock lock(&s_lock);
    if (bpm < s_zones.zone1) {
        return 0;
    }
    if (bpm < s_zones.zone2) {
        return 1;
    }
    // Custom zones never consult zone3, so 180 in the same example stays in zone 2.
    if ((s_zones.flags & QX_HR_ZONE_FLAG_CUSTOM) != 0) {
        return 2;
    }
    return bpm < s_zones.zone3 ? 2 : 3;
}

uint8_t Qx_HeartRateZones_DefaultZoneOf(uint8_t bpm) {
    tQxVosLock lock(&s_lock);
    if (bpm < s_defaults.default1) {
        return 0;
    }
    if (bpm < s_defaults.default2) {
        return 1;
    }
    return bpm < s_defaults.default3 ? 2 : 3;
}

// Depends on the local time alone and keeps no state. At minute 21, second 30, the base is 30 / 2
// + 120 = 135 and the jitter of -1 makes it 134.
uint8_t Qx_HeartRateSim_GetDefault() {
    uint8_t minute = 0, second = 0;
    prv_local_time(nullptr, &minute, &second);
    int32_t s = second;
    static constexpr int32_t kJitter[10] = {-2, -1, -2, -1, +1, -2, +1, +2, +2, -1};
    int32_t d = minute % 10;
    int32_t value = 0;
    switch (d) {
        case 0: value = s + 60; break;
        case 1: value = s / 2 + 120; break;
        case 2: value = 150 + s / 4; break;
        case 3: value = 165 + s / 4; break;
        case 4: value = 180 - s / 4; break;
        case 5: value = 165 - s / 4; break;
        case 6: value = 150 - s / 3; break;
        case 7: value = 135 - s / 3; break;
        case 8: value = 120 - s; break;
        default: value = 60; break;
    }
    // Every third second is shifted by the jitter of its minute. Over the whole cycle the result
    // stays between 58 and 181, which fits the return type.
    if (s % 3 == 0) {
        value += kJitter[d];
    }
    return static_cast<uint8_t>(value);
}

uint32_t Qx_HeartRateSim_GetBurnRate() {
    uint32_t h = Qx_HeartRateSim_GetDefault();
    // The product equals 357500 at 65 bpm, so any lower rate would wrap the unsigned subtraction.
    // At 66 bpm the rate is 47, at 120 bpm 2630, at 180 bpm 5500.
    if (h < 66) {
        return 0;
    }
    return (h * 5500u - 357500u) / 115u;
}

bool Qxsys_HourlyActivity_IsAvailable() { return true; }

bool Qxsys_HourlyActivity_CycleSimScenario() {
    uint32_t current = s_scenario.load();
    uint32_t next = 0;
    do {
        next = (current + 1) % 3;
    } while (!s_scenario.compare_exchange_weak(current, next));
    return next == 2;
}

uint32_t Qxsys_HourlyActivity_GetHoursMet() {
    static constexpr uint32_t kHoursMet[3] = {5, 9, 14};
    // The index stays in range because s_scenario is only ever set to 0 or to a remainder of 3.
    return kHoursMet[s_scenario.load()];
}

uint32_t Qxsys_HourlyActivity_GetHourState(uint32_t hour) {
    static constexpr uint8_t kScenario0[QX_HOURLY_ACTIVITY_HOURS] = {0, 1, 0, 1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3};
    if (hour >= QX_HOURLY_ACTIVITY_HOURS) {
        return 0;
    }
    // Only scenario 0 varies by hour; scenario 1 reports state 1 for each valid hour and scenario
    // 2 state 0.
    switch (s_scenario.load()) {
        case 0: return kScenario0[hour];
        case 1: return 1;
        default: return 0;
    }
}

// Gives 123, 143 or 163, depending on the scenario.
uint32_t Qxsys_HourlyActivity_GetStepsThisHour() { return 123 + 20 * s_scenario.load(); }

uint32_t Qxsys_HourlyActivity_GetHourlyStepGoal() { return 250; }

eQxStatus Qx_ActivitySim_GetDailyHistory(uint32_t kind, int32_t* values, uint32_t count) {
    static constexpr struct {
        int32_t start;
        int32_t step;
    } kHistory[QX_ACTIVITY_HISTORY_KINDS] = {{1000, 500}, {1500, 150}, {100000, 50000}, {0, 1000},
                                             {10, 20},    {50, 5},     {22, 22}};
    if (values == nullptr || kind >= QX_ACTIVITY_HISTORY_KINDS || count == 0) {
        return kqx_invalid_param;
    }
    // A count of 20 fills 14 entries and leaves the other 6 untouched, still with kqx_ok. For kind
    // 1 the values run from 1500 to 1500 + 13 * 150 = 3450.
    uint32_t days = count < QX_ACTIVITY_HISTORY_DAYS ? count : QX_ACTIVITY_HISTORY_DAYS;
    for (uint32_t i = 0; i < days; ++i) {
        values[i] = kHistory[kind].start + static_cast<int32_t>(i) * kHistory[kind].step;
    }
    return kqx_ok;
}

// kqx_ok says nothing about the buffer, so a caller that needs defined contents has to set them
// beforehand; the same holds for the series below.
eQxStatus Qx_ActivitySim_GetMinuteRecord(uint32_t minute, uint32_t kind, void* buffer, uint32_t length) {
    (void)minute;
    (void)kind;
    (void)buffer;
    (void)length;
    return kqx_ok;
}

eQxStatus Qx_ActivitySim_GetSeries(uint32_t kind, void* buffer, uint32_t bytes) {
    (void)kind;
    (void)buffer;
    (void)bytes;
    return kqx_ok;
}
