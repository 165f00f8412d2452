/*
 * Simulates a workout's statistics in a record that hangs off the port context. Init allocates the
 * record, Configure picks the speed model, Start and Resume set the running flag, and while it is
 * set Update turns the time since the previous update into distance, steps, calories and speed.
 * Statistics getters go through prv_updated, whereas heart-rate getters read what has been stored
 * from the samples. After Deinit the record pointer is null, which Update and the getters tolerate
 * but Configure asserts against.
 */
#include "qx_libs/plumojs/src/port/generic/qx_plumoport_exercise.h"

#include <cmath>
#include <cstring>

#include "products/common/src/qx_apps/lib/qx_apps_lib_exercise_annot.h"
#include "qx_libs/plumojs/src/api/qx_js_api_system.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_sensor.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_small.h"
#include "qx_private/qx_util/qxutil_units.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/port/generic/qx_plumoport_exercise.cpp";
static constexpr int32_t kPermActivity = 0;
static constexpr int32_t kPermHeartRate = 2;
static constexpr int32_t kPermLocation = 3;
// Bytes of the library's heart-rate sample: the rate and its validity.
static constexpr uint32_t kSampleBpm = 4;
// OnHeartRate writes the sample at these two offsets, and the speed model and the heart-rate
// getters read it back at the same ones.
static constexpr uint32_t kSampleValid = 5;
// Average rate assumed for the calories while no heart rate has been counted.
static constexpr uint8_t kDefaultHeartRate = 100;

// Asserts that there is a port context, so callers use the result unchecked. The exercise_stats
// pointer inside it can still be null and needs its own test.
static tQxPlumoportExerciseCtx* prv_ctx() {
    tQxPlumoportCtx* port = Qx_Plumoport_GetContext();
    Qx_Plumoport_Assert(port != nullptr, "Qx_Plumoport_GetContext()", kQxSource, __LINE__);
    return &port->exercise;
}

static tQxExerciseWorkout* prv_stats() { return prv_ctx()->exercise_stats; }

// Milliseconds since the epoch on the 32-bit scale the record keeps.
static uint32_t prv_now_ms() { return static_cast<uint32_t>(Qx_Plumoport_System_GetTimeMs()); }

// Scales the model's speed relative to running at 1.0. A value outside the enum counts as running.
static double prv_speed_factor(uint8_t alg) {
    switch (alg) {
        case kqx_exercise_alg_other: return 0.1;
        case kqx_exercise_alg_walk: return 0.5;
        case kqx_exercise_alg_run: return 1.0;
        case kqx_exercise_alg_cycle: return 2.0;
        case kqx_exercise_alg_swim: return 0.33;
        default: return 1.0;
    }
}

void Qx_Plumoport_Exercise_Init() {
    tQxPlumoportExerciseCtx* ctx = prv_ctx();
    // Permissions are asked for once; the rest of the port looks at these flags, so a later change
    // goes unnoticed until the next Init.
    ctx->can_activity = Qx_Plumoport_HasPermission(kPermActivity) ? 1 : 0;
    ctx->can_heart_rate = Qx_Plumoport_HasPermission(kPermHeartRate) ? 1 : 0;
    ctx->can_location = Qx_Plumoport_HasPermission(kPermLocation) ? 1 : 0;
    ctx->alg_type = kqx_exercise_alg_other;
    // With 1, Update's swim_lengths simply counts whole metres.
    ctx->swim_pool_length = 1;
    auto* stats = static_cast<tQxExerciseWorkout*>(Qx_Plumoport_Alloc(sizeof(tQxExerciseWorkout)));
    Qx_Plumoport_Assert(stats != nullptr, "get_exercise_stats()", kQxSource, __LINE__);
    // The zeros carry meaning: running at 0 keeps Update idle, and hr_count and hr_max_set at 0
    // say that there is no average or maximum heart rate yet.
    memset(stats, 0, sizeof(*stats));
    ctx->exercise_stats = stats;
}

void Qx_Plumoport_Exercise_Deinit() {
    tQxPlumoportExerciseCtx* ctx = prv_ctx();
    Qx_Plumoport_Free(ctx->exercise_stats);
    // Update, OnHeartRate and the getters take null as the sign that there is no record.
    ctx->exercise_stats = nullptr;
}

void Qx_Plumoport_Exercise_Configure(int32_t type, const tQxPlumoportExerciseOptions* options) {
    tQxPlumoportExerciseCtx* ctx = prv_ctx();
    tQxExerciseWorkout* w = ctx->exercise_stats;
    Qx_Plumoport_Assert(w != nullptr, "get_exercise_stats()", kQxSource, __LINE__);
    // Has its counterpart in Qx_Plumoport_Exercise_Stop, which tests the same cached flag.
    if (ctx->can_heart_rate != 0) {
        Qx_Plumoport_HeartRate_StartForExercise();
    }
    // Keeps the time between Configure and Start from being counted, since Update returns at once
    // while this is 0.
    w->running = 0;
    w->totals.active_ms = 0;
    // The distance step measures the active time since the last update: it
    // starts again with the active time.
    w->totals.active_ms_at_distance = 0;
    switch (type) {
        case kqx_exercise_hiking:
        case kqx_exercise_golf:
        case kqx_exercise_walk: ctx->alg_type = kqx_exercise_alg_walk; break;
        case kqx_exercise_cycling: ctx->alg_type = kqx_exercise_alg_cycle; break;
        case kqx_exercise_swim:
            ctx->alg_type = kqx_exercise_alg_swim;
            // A swim without options gets a pool of 25 m. Other types leave the previous length in
            // place, which does not show, because GetSwimLengths answers 0 for them.
            ctx->swim_pool_length = static_cast<uint16_t>(options != nullptr ? options->pool_length : 25);
            break;
        case kqx_exercise_run:
        case kqx_exercise_treadmill: ctx->alg_type = kqx_exercise_alg_run; break;
        // Types without a model of their own, such as yoga or tennis, move at a tenth of the
        // running speed.
        default: ctx->alg_type = kqx_exercise_alg_other; break;
    }
}

void Qx_Plumoport_Exercise_Start() {
    tQxExerciseWorkout* w = prv_stats();
    if (w == nullptr) {
        return;
    }
    // One clock reading serves both fields: start_time takes whole seconds, last.ms the low 32
    // bits of the milliseconds. last.ms has to be set before the first Update, which counts active
    // time from it.
    uint64_t now = Qx_Plumoport_System_GetTimeMs();
    w->start_time = static_cast<uint32_t>(now / 1000);
    w->last.ms = static_cast<uint32_t>(now);
    w->running = 1;
}

void Qx_Plumoport_Exercise_Pause(bool) {
    tQxExerciseWorkout* w = prv_stats();
    if (w == nullptr) {
        return;
    }
    // Must run while the flag is still set; once running is 0, Update does nothing and the time up
    // to the pause would be lost.
    Qx_Plumoport_Exercise_Update();
    w->running = 0;
}

void Qx_Plumoport_Exercise_Resume(bool) {
    tQxExerciseWorkout* w = prv_stats();
    if (w == nullptr) {
        return;
    }
    w->running = 1;
    // Moves the reference point to now, so that the paused time stays out of active_ms.
    w->last.ms = prv_now_ms();
}

void Qx_Plumoport_Exercise_Stop() {
    tQxPlumoportExerciseCtx* ctx = prv_ctx();
    tQxExerciseWorkout* w = ctx->exercise_stats;
    if (w == nullptr) {
        return;
    }
    // Counts the last stretch before the flag is cleared. After a pause this call changes nothing,
    // because Pause has already done the counting.
    Qx_Plumoport_Exercise_Update();
    if (ctx->can_heart_rate != 0) {
        Qx_Plumoport_HeartRate_StopForExercise();
    }
    w->running = 0;
}

void Qx_Plumoport_Exercise_SplitLap() {}
void Qx_Plumoport_Exercise_SetAutopause(bool) {}
void Qx_Plumoport_Exercise_SetTouchDisabled(bool) {}

// The pseudo rate is taken from last.ms, not from the present time, so calls between two updates
// agree. With last.ms at 1075 the remainder is 25, which gives 75 bpm.
double Qx_Plumoport_Exercise_ModelSpeed() {
    tQxPlumoportExerciseCtx* ctx = prv_ctx();
    const tQxExerciseWorkout* w = ctx->exercise_stats;
    if (w == nullptr) {
        return 0.0;
    }
    // Without a valid sample a pseudo rate of 50 to 199 bpm from the clock.
    uint32_t bpm = w->totals.hr_sample[kSampleValid] != 0 ? w->totals.hr_sample[kSampleBpm] : w->last.ms % 150u + 50u;
    // The test keeps the unsigned subtraction from wrapping to a huge value for rates below 50.
    uint32_t excess = bpm >= 50 ? bpm - 50 : 0;
    // 1 m/s up to 50 bpm, then 11 m/s more over the next 150 beats, times the factor. At 125 bpm
    // this is 1 + 75 * 11 / 150 = 6.5 m/s for a run and 3.25 for a walk.
    return (1.0 + excess * 11.0 / 150.0) * prv_speed_factor(ctx->alg_type);
}

// Advances the totals by one step. For a run at a valid 125 bpm with 2000 ms since the last
// update, the speed is 6.5 m/s, so 13 metres are added, along with 13 * 1000 / 800 = 16 steps and
// 13 * 128 = 1664 units of distance.
void Qx_Plumoport_Exercise_Update() {
    tQxPlumoportExerciseCtx* ctx = prv_ctx();
    tQxExerciseWorkout* w = ctx->exercise_stats;
    if (w == nullptr || w->running == 0) {
        return;
    }
    tQxExerciseTotals& t = w->totals;
    const uint32_t now = prv_now_ms();
    // Unsigned subtraction stays right when the 32-bit clock wraps: from 4294967000 to 200 it
    // gives 496 ms.
    t.active_ms += now - w->last.ms;
    const uint8_t average = t.hr_count != 0 ? static_cast<uint8_t>(t.hr_sum / t.hr_count) : kDefaultHeartRate;
    // Computed afresh from the whole active time, not added up: 1800 s at an average of 100 bpm
    // give 90.
    t.calories = static_cast<uint16_t>(static_cast<double>(t.active_ms / 1000) * average * 0.0005);
    // The previous update left both fields equal, so the difference is the time just added, here
    // in seconds.
    const double dt = (t.active_ms - t.active_ms_at_distance) / 1000.0;
    const double speed = Qx_Plumoport_Exercise_ModelSpeed();
    const uint32_t metres = static_cast<uint32_t>(speed * dt);
    t.steps += metres * 1000u / 800u;
    t.elevation = static_cast<uint16_t>(t.elevation + static_cast<uint16_t>(metres * 0.00125));
    // Fixed point in units of 1/128 m/s, the scale the distance uses for metres: 6.5 m/s is stored
    // as 832.
    t.speed = static_cast<uint32_t>(static_cast<int32_t>(speed * 128.0));
    t.distance += metres * 128u;
    if (static_cast<int32_t>(t.speed) > static_cast<int32_t>(t.max_speed)) {
        t.max_speed = t.speed;
    }
    // A pool length of 0 counts no lengths.
    t.swim_lengths = ctx->swim_pool_length != 0
                         ? static_cast<uint16_t>(Qxutil_Units_Q7MetersToMm(t.distance) / 1000u / ctx->swim_pool_length)
                         : 0;
    // Moved only now, because ModelSpeed above may derive its pseudo rate from the old value. The
    // next update counts from here.
    w->last.ms = now;
    t.active_ms_at_distance = t.active_ms;
}

void Qx_Plumoport_Exercise_OnLocationUpdate() { Qx_Plumoport_Exercise_Update(); }
void Qx_Plumoport_Exercise_OnLocationEvent() { Qx_Plumoport_Exercise_Update(); }
void Qx_Plumoport_Exercise_OnStats() { Qx_Plumoport_Exercise_Update(); }

void Qx_Plumoport_Exercise_OnHeartRate(const tQxPlumoportHeartRateSample* sample) {
    // Fetched directly instead of through prv_ctx, so that a sample arriving without a context is
    // dropped and does not assert.
    tQxPlumoportCtx* port = Qx_Plumoport_GetContext();
    if (sample == nullptr || port == nullptr || port->exercise.exercise_stats == nullptr) {
        return;
    }
    uint8_t record[16] = {};
    const double rate = sample->heart_rate;
    // The rate truncated to an integer and to 8 bits; no number counts as 0.
    const int64_t whole = std::isfinite(rate) && std::fabs(rate) < 1e15 ? static_cast<int64_t>(rate) : 0;
    // 72.9 is stored as 72, and 300 as 44, its low 8 bits. The finite and 1e15 tests above are
    // needed because converting a double outside the integer's range is undefined in C++.
    record[kSampleBpm] = static_cast<uint8_t>(whole);
    record[kSampleValid] = sample->confidence != 0.0f ? 1 : 0;  // NaN is not 0 either
    Qxapps_Lib_ExerciseAnnotUpdateHeartRate(port->exercise.exercise_stats, record);
}

// ---- getters ----

static const tQxExerciseTotals* prv_updated() {
    // While paused or stopped this changes nothing, so the getters go on returning the last
    // totals. The result is null only when there is no record.
    Qx_Plumoport_Exercise_Update();
    const tQxExerciseWorkout* w = prv_stats();
    return w != nullptr ? &w->totals : nullptr;
}

// The distance helper serves for speeds too, since both are kept in 1/128 units; the division
// turns thousandths into m/s.
static double prv_q7_speed(uint32_t q7) { return Qxutil_Units_Q7MetersToMm(q7) / 1000.0; }

// Whole seconds per kilometre, rounded down: 6.5 m/s gives 153. The test also keeps a speed of 0
// out of the division.
static uint32_t prv_pace(double speed) { return speed > 0.0 ? static_cast<uint32_t>(1000.0 / speed) : 0; }

uint32_t Qx_Plumoport_Exercise_GetActiveTime() {
    const tQxExerciseTotals* t = prv_updated();
    return t != nullptr ? t->active_ms : 0;
}

uint32_t Qx_Plumoport_Exercise_GetCalories() {
    const tQxExerciseTotals* t = prv_updated();
    return t != nullptr ? t->calories : 0;
}

uint32_t Qx_Plumoport_Exercise_GetSteps() {
    const tQxExerciseTotals* t = prv_updated();
    return t != nullptr ? t->steps : 0;
}

uint32_t Qx_Plumoport_Exercise_GetDistance() {
    const tQxExerciseTotals* t = prv_updated();
    return t != nullptr ? (t->distance + 64u) / 128u : 0;  // the nearest metre, halves up
}

uint32_t Qx_Plumoport_Exercise_GetElevationGain() {
    const tQxExerciseTotals* t = prv_updated();
    return t != nullptr ? t->elevation : 0;
}

double Qx_Plumoport_Exercise_GetCurrentSpeed() {
    const tQxExerciseTotals* t = prv_updated();
    return t != nullptr ? prv_q7_speed(t->speed) : 0.0;
}

double Qx_Plumoport_Exercise_GetMaxSpeed() {
    const tQxExerciseTotals* t = prv_updated();
    return t != nullptr ? prv_q7_speed(t->max_speed) : 0.0;
}

double Qx_Plumoport_Exercise_GetAverageSpeed() {
    const tQxExerciseTotals* t = prv_updated();
    return t != nullptr ? Qxutil_Units_SpeedFromDistance(t->distance, t->active_ms) / 1000.0 : 0.0;
}

uint32_t Qx_Plumoport_Exercise_GetCurrentPace() { return prv_pace(Qx_Plumoport_Exercise_GetCurrentSpeed()); }
uint32_t Qx_Plumoport_Exercise_GetAveragePace() { return prv_pace(Qx_Plumoport_Exercise_GetAverageSpeed()); }

uint32_t Qx_Plumoport_Exercise_GetSwimLengths() {
    const tQxExerciseTotals* t = prv_updated();
    // Update fills swim_lengths for every kind of exercise, so the model is checked here. Only
    // full lengths count: 110 m in a 25 m pool give 4.
    return t != nullptr && prv_ctx()->alg_type == kqx_exercise_alg_swim ? t->swim_lengths : 0;
}

// The output is written only when the result is true; the maximum and average getters below keep
// to the same rule.
bool Qx_Plumoport_Exercise_GetCurrentHeartRate(uint8_t* bpm) {
    const tQxExerciseWorkout* w = prv_stats();
    if (w == nullptr || w->totals.hr_sample[kSampleValid] == 0) {
        return false;
    }
    *bpm = w->totals.hr_sample[kSampleBpm];
    return true;
}

bool Qx_Plumoport_Exercise_GetMaxHeartRate(uint8_t* bpm) {
    const tQxExerciseWorkout* w = prv_stats();
    if (w == nullptr || w->totals.hr_max_set == 0) {
        return false;
    }
    *bpm = w->totals.hr_max;
    return true;
}

bool Qx_Plumoport_Exercise_GetAverageHeartRate(uint8_t* bpm) {
    const tQxExerciseWorkout* w = prv_stats();
    // Also keeps the division below from dividing by zero.
    if (w == nullptr || w->totals.hr_count == 0) {
        return false;
    }
    *bpm = static_cast<uint8_t>(w->totals.hr_sum / w->totals.hr_count);
    return true;
}

uint32_t Qx_Plumoport_Exercise_GetSwimLengthStart() { return 0; }
uint32_t Qx_Plumoport_Exercise_GetSwimLengthDuration() { return 0; }
uint32_t Qx_Plumoport_Exercise_GetSwimLengthStrokes() { return 0; }
const char* Qx_Plumoport_Exercise_GetSwimLengthDominantStroke() { return nullptr; }

// SplitLap records nothing, so there is no lap data to read and each lap getter forwards to its
// whole-exercise counterpart, including the update where that one makes it.
uint32_t Qx_Plumoport_Exercise_GetLapActiveTime() { return Qx_Plumoport_Exercise_GetActiveTime(); }
uint32_t Qx_Plumoport_Exercise_GetLapCalories() { return Qx_Plumoport_Exercise_GetCalories(); }
uint32_t Qx_Plumoport_Exercise_GetLapSteps() { return Qx_Plumoport_Exercise_GetSteps(); }
uint32_t Qx_Plumoport_Exercise_GetLapDistance() { return Qx_Plumoport_Exercise_GetDistance(); }
uint32_t Qx_Plumoport_Exercise_GetLapElevationGain() { return Qx_Plumoport_Exercise_GetElevationGain(); }
double Qx_Plumoport_Exercise_GetLapCurrentSpeed() { return Qx_Plumoport_Exercise_GetCurrentSpeed(); }
double Qx_Plumoport_Exercise_GetLapMaxSpeed() { return Qx_Plumoport_Exercise_GetMaxSpeed(); }
double Qx_Plumoport_Exercise_GetLapAverageSpeed() { return Qx_Plumoport_Exercise_GetAverageSpeed(); }
uint32_t Qx_Plumoport_Exercise_GetLapCurrentPace() { return Qx_Plumoport_Exercise_GetCurrentPace(); }
uint32_t Qx_Plumoport_Exercise_GetLapAveragePace() { return Qx_Plumoport_Exercise_GetAveragePace(); }
bool Qx_Plumoport_Exercise_GetLapCurrentHeartRate(uint8_t* bpm) {
    return Qx_Plumoport_Exercise_GetCurrentHeartRate(bpm);
}
bool Qx_Plumoport_Exercise_GetLapMaxHeartRate(uint8_t* bpm) { return Qx_Plumoport_Exercise_GetMaxHeartRate(bpm); }
bool Qx_Plumoport_Exercise_GetLapAverageHeartRate(uint8_t* bpm) {
    return Qx_Plumoport_Exercise_GetAverageHeartRate(bpm);
}
