/*
 * Turns sensor and counter readings into the running totals of a workout, cuts those totals into
 * laps and packs them into fixed-size event records. The counter updates compare a reading with
 * the one kept in last, add the growth to totals, as a rule only while running is set, and store
 * the new reading. A lap is the difference between totals and the copy in lap_start, so a lap has
 * to be ended before its record is written. Qxapps_Lib_ExerciseAnnotWrite does not refresh the
 * totals, so its caller updates them beforehand. All state lives in the workout passed in.
 */
#include "products/common/src/qx_apps/lib/qx_apps_lib_exercise_annot.h"

#include <cstring>

#include "products/common/src/vimo_stubs/qx_exercise_sim.h"
#include "products/common/src/vimo_stubs/qx_flash_ring_sim.h"
#include "qx_private/qx_public_api/qxpub_activity.h"
#include "qx_private/qx_service/qx_service_location.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_exercise_history.h"
#include "qx_private/qx_util/qxutil_units.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_vos/qx_vos_timer_utils.h"

static constexpr char kQxSource[] = "qx_apps_lib_exercise_annot.cpp";

namespace {

// These values go into byte 4 of a record. Codes 3 to 6 have no name here and are passed as plain
// numbers by Qxapps_Lib_ExerciseAnnotWrite.
constexpr uint8_t kCodeStart = 1;
constexpr uint8_t kCodeEndSummary = 2;
constexpr uint8_t kCodeLap = 7;
constexpr uint8_t kCodeSplit = 8;
constexpr uint8_t kCodeEnd = 9;
constexpr uint8_t kCodeSwim = 10;
constexpr uint8_t kCodeExtra = 11;

// A record under construction: the template with its code.
struct tPrvRecord {
    uint8_t bytes[QX_EXERCISE_ANNOT_SIZE];
};

// Copies the whole template, so the header and the type in bytes 0 to 7 are the same in each
// record apart from the code. With clear the 29 bytes from 8 on start at zero; without it they
// keep the template's content wherever the caller writes nothing.
tPrvRecord prv_record(const tQxExerciseWorkout* w, uint8_t code, bool clear) {
    tPrvRecord r;
    std::memcpy(r.bytes, w->annotation, sizeof(r.bytes));
    r.bytes[4] = code;
    if (clear) {
        std::memset(r.bytes + 8, 0, sizeof(r.bytes) - 8);
    }
    return r;
}

void prv_put8(tPrvRecord* r, uint32_t at, uint32_t v) { r->bytes[at] = static_cast<uint8_t>(v); }
// Low byte first. None of the put helpers checks the offset: the caller must leave room before
// byte 37, as the split record does with its last field in bytes 35 and 36.
void prv_put16(tPrvRecord* r, uint32_t at, uint32_t v) {
    r->bytes[at] = static_cast<uint8_t>(v);
    r->bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Low byte first by shifting, so the layout does not depend on the processor: 0x12345678 is stored
// as 78 56 34 12.
void prv_put32(tPrvRecord* r, uint32_t at, uint32_t v) {
    for (uint32_t i = 0; i < 4; ++i) {
        r->bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

uint16_t prv_type(const tQxExerciseWorkout* w) {
    return static_cast<uint16_t>(w->annotation[5] | (w->annotation[6] << 8));
}

bool prv_metric(const tQxExerciseWorkout* w) { return w->unit == 1; }

// Per kilometre or mile; pool swims per 100 metres or 100 yards.
tQxutilPace prv_pace(const tQxExerciseWorkout* w, uint32_t mm_per_s) {
    tQxutilPace pace{};
    if (prv_type(w) == QX_EXERCISE_TYPE_POOL_SWIM) {
        if (prv_metric(w)) {
            Qxutil_Units_PacePerMeters(&pace, mm_per_s, 100);
        } else {
            Qxutil_Units_PacePerYards(&pace, mm_per_s, 100);
        }
    } else if (prv_metric(w)) {
        Qxutil_Units_PacePerKm(&pace, mm_per_s);
    } else {
        Qxutil_Units_PacePerMile(&pace, mm_per_s);
    }
    return pace;
}

// Takes four bytes: 16 bits of minutes, then 16 bits of seconds.
void prv_put_pace(tPrvRecord* r, uint32_t at, const tQxutilPace& pace) {
    prv_put16(r, at, pace.minutes);
    prv_put16(r, at + 2, pace.seconds);
}

uint32_t prv_mm(uint32_t q7) { return Qxutil_Units_Q7MetersToMm(q7); }

// The division drops the fraction: a sum of 301 over 2 samples gives 150. A lap or workout without
// heart-rate samples gives 0 instead of dividing by zero.
uint8_t prv_average(uint32_t sum, uint32_t count) { return count == 0 ? 0 : static_cast<uint8_t>(sum / count); }

// While running a reading adds what it grew by; every reading becomes the last.
template <typename T, typename R>
void prv_count(const tQxExerciseWorkout* w, T* total, R* last, uint32_t reading) {
    // A reading below the last one adds nothing but still becomes the new base. With last at 100,
    // a reading of 130 adds 30; if the source then falls to 5 nothing is added, and a following 12
    // adds 7.
    if (w->running != 0 && reading > *last) {
        *total = static_cast<T>(*total + (reading - *last));
    }
    *last = static_cast<R>(reading);
}

// The slot of the lap finished last, which is one behind the slot in use: 3 finished laps give
// slot 2. From the eleventh lap on it stays at slot 10, and with no finished lap it is slot 0.
const tQxExerciseLap& prv_last_lap(const tQxExerciseWorkout* w) {
    const uint32_t index = w->laps == 0 ? 0 : w->laps - 1;
    return w->lap[index < QX_EXERCISE_LAST_LAP ? index : QX_EXERCISE_LAST_LAP];
}

eQxStatus prv_write(const tQxExerciseWorkout* w, const tPrvRecord& r) {
    return Qx_FlashRing_Write(w->ring_id, r.bytes, QX_EXERCISE_ANNOT_SIZE);
}

// Codes 3 and 5, and code 2 at the end: the active time and the distance.
eQxStatus prv_write_progress(const tQxExerciseWorkout* w, uint8_t code) {
    // The template is not cleared, so bytes 16 to 36 go out as the owner set them.
    tPrvRecord r = prv_record(w, code, false);
    prv_put32(&r, 8, w->totals.active_ms);
    prv_put32(&r, 12, prv_mm(w->totals.distance));
    return prv_write(w, r);
}

eQxStatus prv_write_start(const tQxExerciseWorkout* w, bool with_time) {
    tPrvRecord r = prv_record(w, kCodeStart, false);
    if (with_time) {
        prv_put32(&r, 8, w->start_time);
    }
    // The extension fills the record exactly to its end, 12 + 25 = 37 bytes, and leaves the start
    // time in bytes 8 to 11 alone.
    if (prv_type(w) == QX_EXERCISE_TYPE_EXTENDED_START) {
        std::memcpy(r.bytes + 12, w->extension, QX_EXERCISE_ANNOT_EXTENSION);
    }
    return prv_write(w, r);
}

// Describes the lap finished last, so Qxapps_Lib_ExerciseAnnotEndLap must have run before. The
// fields end at byte 34; bytes 35 and 36 stay zero.
eQxStatus prv_write_lap(const tQxExerciseWorkout* w) {
    const tQxExerciseLap& lap = prv_last_lap(w);
    tPrvRecord r = prv_record(w, kCodeLap, true);
    // Divides by the active time up to the last distance update, not by the full duration, so that
    // time after that update does not lower the speed.
    const uint32_t speed = Qxutil_Units_SpeedFromDistance(lap.distance, lap.active_ms_at_distance);
    prv_put8(&r, 8, w->mode);
    prv_put32(&r, 9, lap.duration_ms);
    prv_put32(&r, 13, prv_mm(lap.distance));
    // Modes 1 and 3 force 0 and modes 2 and 4 force 1; with any other mode the workout's own unit
    // is sent.
    const uint32_t flag = (w->mode == 1 || w->mode == 3) ? 0 : (w->mode == 2 || w->mode == 4) ? 1 : w->unit;
    prv_put8(&r, 17, flag);
    prv_put8(&r, 18, prv_average(lap.hr_sum, lap.hr_count));
    prv_put16(&r, 19, lap.calories);
    prv_put16(&r, 21, lap.steps);
    prv_put_pace(&r, 23, prv_pace(w, speed));
    prv_put32(&r, 27, speed);
    prv_put16(&r, 31, lap.elevation);
    prv_put16(&r, 33, lap.swim_lengths);
    return prv_write(w, r);
}

// Has the lap record's layout from byte 9 to byte 34, but byte 8 comes from the owner's words, the
// speed is taken over the full duration, and a split number follows at byte 35.
eQxStatus prv_write_split(const tQxExerciseWorkout* w) {
    const tQxExerciseLap& lap = prv_last_lap(w);
    tPrvRecord r = prv_record(w, kCodeSplit, true);
    const uint32_t speed = Qxutil_Units_SpeedFromDistance(lap.distance, lap.duration_ms);
    const uint8_t first = static_cast<uint8_t>(lap.owner_words[0]);
    const uint8_t second = static_cast<uint8_t>(lap.owner_words[0] >> 8);
    prv_put8(&r, 8, first);
    prv_put32(&r, 9, lap.duration_ms);
    prv_put32(&r, 13, prv_mm(lap.distance));
    prv_put8(&r, 17, w->unit);
    prv_put8(&r, 18, prv_average(lap.hr_sum, lap.hr_count));
    prv_put16(&r, 19, lap.calories);
    prv_put16(&r, 21, lap.steps);
    prv_put_pace(&r, 23, prv_pace(w, speed));
    prv_put32(&r, 27, speed);
    prv_put16(&r, 31, lap.elevation);
    prv_put16(&r, 33, lap.swim_lengths);
    // A split of no lengths would divide by zero: count each length as a split.
    const uint32_t per_split = w->lengths_per_split != 0 ? w->lengths_per_split : 1;
    // Rounds a length number counted from 1 up to its split: with 2 lengths per split, lengths 1
    // and 2 give split 1, and length 5 gives (5 - 1) / 2 + 1 = 3.
    prv_put16(&r, 35, (static_cast<uint32_t>(second) - 1) / per_split + 1);
    return prv_write(w, r);
}

// Writes the summary record and the end record, adds the history entry, then writes one more
// record for a pool swim or for some other types. A failed write does not hold back the steps
// after it.
eQxStatus prv_write_end(tQxExerciseWorkout* w) {
    eQxStatus status = prv_write_progress(w, kCodeEndSummary);
    const tQxExerciseTotals& t = w->totals;
    const uint32_t distance_mm = prv_mm(t.distance);
    const uint32_t avg_speed = Qxutil_Units_SpeedFromDistance(t.distance, t.active_ms);
    const tQxutilPace pace = prv_pace(w, avg_speed);
    // The maximum is kept in 1/128 metre per second, so the distance conversion also serves for
    // speed: 128 becomes 1000 mm/s, which is 3600 metres per hour. The average speed, in contrast,
    // stays in mm/s in both the record and the history.
    const uint32_t max_mm_per_s = prv_mm(t.max_speed);
    const uint32_t max_speed = prv_metric(w) ? Qxutil_Units_MmPerSecToMetersPerHour(max_mm_per_s)
                                             : Qxutil_Units_MmPerSecToMilliMph(max_mm_per_s);
    const uint8_t avg_hr = prv_average(t.hr_sum, t.hr_count);
    tPrvRecord r = prv_record(w, kCodeEnd, true);
    prv_put8(&r, 8, w->unit);
    prv_put32(&r, 9, distance_mm);
    prv_put8(&r, 13, avg_hr);
    prv_put8(&r, 14, t.hr_max);
    prv_put16(&r, 15, t.elevation);
    prv_put16(&r, 17, t.calories);
    prv_put16(&r, 19, t.steps);
    prv_put_pace(&r, 21, pace);
    prv_put32(&r, 25, avg_speed);
    prv_put32(&r, 29, max_speed);
    status = prv_write(w, r);

    // Built from the same computed values as the end record, so that the history and the log agree
    // on distance, pace, heart rate and speeds.
    tQxExerciseHistoryEntry entry{};
    entry.start_time = w->start_time;
    entry.active_ms = t.active_ms;
    entry.type = prv_type(w);
    entry.avg_hr = avg_hr;
    entry.peak_hr = t.hr_max;
    entry.distance_mm = distance_mm;
    entry.elevation = t.elevation;
    entry.calories = t.calories;
    entry.steps = static_cast<uint16_t>(t.steps);
    entry.unit = w->unit;
    entry.pace_min = pace.minutes;
    entry.pace_sec = pace.seconds;
    entry.max_speed = static_cast<int32_t>(max_speed);
    entry.avg_speed = static_cast<int32_t>(avg_speed);
    Qxsys_ExerciseHistory_Add(&entry);

    const uint16_t type = prv_type(w);
    // The pool swim type is not among the types tested below, so a workout gets at most one of
    // these two additional records.
    if (type == QX_EXERCISE_TYPE_POOL_SWIM) {
        uint8_t pool = 0;
        uint8_t metric = 0;
        Qxpub_UserSettings_GetPoolLength(&pool, &metric);
        tPrvRecord swim = prv_record(w, kCodeSwim, true);
        prv_put16(&swim, 8, t.swim_lengths);
        prv_put16(&swim, 10, pool);
        prv_put8(&swim, 12, metric);
        status = prv_write(w, swim);
    }
    if ((type == 2 || type == 4 || type == 21 || type == 37) && w->extra_annotation != 0) {
        // The two profile values are 0 in this system.
        status = prv_write(w, prv_record(w, kCodeExtra, true));
    }
    return status;
}

}  // namespace

// Clears the template, the unit and the ring id too, so the owner fills them in afterwards. The
// last readings also become 0: run the updates once before setting running, or the first counted
// update adds each source's whole reading to the totals.
void Qxapps_Lib_ExerciseAnnotReset(tQxExerciseWorkout* workout) {
    if (workout != nullptr) {
        std::memset(workout, 0, sizeof(*workout));
    }
}

void Qxapps_Lib_ExerciseAnnotUpdateSteps(tQxExerciseWorkout* w) {
    if (w != nullptr) {
        prv_count(w, &w->totals.steps, &w->last.steps, Qxpub_Activity_GetSteps(0));
    }
}

void Qxapps_Lib_ExerciseAnnotUpdateCalories(tQxExerciseWorkout* w) {
    if (w != nullptr) {
        prv_count(w, &w->totals.calories, &w->last.calories, Qxpub_Activity_GetCalories(0));
    }
}

void Qxapps_Lib_ExerciseAnnotUpdateElevation(tQxExerciseWorkout* w) {
    int32_t altitude = 0;
    if (w == nullptr || !Qx_ServiceLocation_GetAltitude(&altitude)) {
        return;
    }
    // The stored readings are 16 bits wide, so the altitude is limited to 0 to 65535 before it is
    // compared. Through prv_count only climbing counts: 100, 90, 95 adds 5.
    const uint32_t reading = altitude < 0 ? 0 : altitude > 65535 ? 65535 : static_cast<uint32_t>(altitude);
    prv_count(w, &w->totals.elevation, &w->last.elevation, reading);
}

// Adds the ticks since the previous call, so it should run just before running changes; otherwise
// the interval is counted, or left out, according to the new state.
void Qxapps_Lib_ExerciseAnnotUpdateTime(tQxExerciseWorkout* w) {
    if (w == nullptr) {
        return;
    }
    const uint32_t now = Qx_Vos_GetTicksMs();
    if (w->running != 0) {
        w->totals.active_ms += static_cast<uint32_t>(Qx_Vos_TimeSub(now, w->last.ms));
    }
    // Moved on during a pause as well, which keeps the paused time out of the first addition after
    // resuming.
    w->last.ms = now;
}

void Qxapps_Lib_ExerciseAnnotUpdateAzm(tQxExerciseWorkout* w) {
    tQxAzmRecord azm{};
    if (w == nullptr || Qxpub_Activity_GetAzmRecord(0, &azm) != kqx_ok || azm.total == 0) {
        return;
    }
    const struct {
        uint16_t* total;
        uint16_t* last;
        uint16_t reading;
    } values[] = {{&w->totals.azm_fat_burn, &w->last.azm_fat_burn, azm.fat_burn},
                  {&w->totals.azm_cardio, &w->last.azm_cardio, azm.cardio},
                  {&w->totals.azm_peak, &w->last.azm_peak, azm.peak},
                  {&w->totals.azm_total, &w->last.azm_total, azm.total}};
    for (const auto& v : values) {
        // A zero reading is passed over, so both the total and the last reading stay; prv_count
        // would have made zero the new base.
        if (v.reading != 0) {
            prv_count(w, v.total, v.last, v.reading);
        }
    }
}

// Distance, speed, heart rate and swim lengths are not part of this; they come in through their
// own functions. Null is handled by each function called.
void Qxapps_Lib_ExerciseAnnotUpdate(tQxExerciseWorkout* w) {
    Qxapps_Lib_ExerciseAnnotUpdateSteps(w);
    Qxapps_Lib_ExerciseAnnotUpdateCalories(w);
    Qxapps_Lib_ExerciseAnnotUpdateElevation(w);
    Qxapps_Lib_ExerciseAnnotUpdateTime(w);
    Qxapps_Lib_ExerciseAnnotUpdateAzm(w);
}

void Qxapps_Lib_ExerciseAnnotUpdateGpsDistance(tQxExerciseWorkout* w) {
    uint32_t distance = 0;
    if (w == nullptr || !Qx_ServiceLocation_GetDistance(&distance)) {
        return;
    }
    prv_count(w, &w->totals.distance, &w->last.distance, distance);
    // The active time must be current before it is noted as the time of this distance, since the
    // lap record divides one by the other.
    Qxapps_Lib_ExerciseAnnotUpdateTime(w);
    w->totals.active_ms_at_distance = w->totals.active_ms;
}

void Qxapps_Lib_ExerciseAnnotUpdateSpeed(tQxExerciseWorkout* w, uint32_t speed, bool only_while_running) {
    if (w == nullptr || (only_while_running && w->running == 0)) {
        return;
    }
    // The limit of 2620 is about 20.5 metres per second. It is applied before the maxima are
    // compared, so a single wild reading cannot raise them beyond it.
    const uint32_t s = speed > QX_EXERCISE_MAX_SPEED ? QX_EXERCISE_MAX_SPEED : speed;
    w->totals.speed = s;
    if (s > w->totals.max_speed) {
        w->totals.max_speed = s;
    }
    if (s > w->lap_start.max_speed) {
        w->lap_start.max_speed = s;
    }
}

void Qxapps_Lib_ExerciseAnnotUpdateHeartRate(tQxExerciseWorkout* w, const uint8_t* sample) {
    if (w == nullptr || sample == nullptr) {
        return;
    }
    // Copies 16 bytes, so the sample must be at least that long. This happens during a pause too,
    // which keeps the latest sample readable; only the statistics below need a running workout and
    // a valid sample.
    std::memcpy(w->totals.hr_sample, sample, sizeof(w->totals.hr_sample));
    if (w->running == 0 || sample[5] == 0) {
        return;
    }
    const uint8_t hr = sample[4];
    // A lap's maximum cannot be had by subtracting totals, so it is tracked separately in
    // lap_start. Sum and count can be subtracted and are therefore kept in totals only.
    for (tQxExerciseTotals* t : {&w->totals, &w->lap_start}) {
        if (hr > t->hr_max) {
            t->hr_max = hr;
            t->hr_max_set = 1;
        }
    }
    w->totals.hr_sum += hr;
    w->totals.hr_count += 1;
}

void Qxapps_Lib_ExerciseAnnotUpdateSwim(tQxExerciseWorkout* w, const tQxExerciseSwimSample* sample) {
    if (w == nullptr || sample == nullptr) {
        return;
    }
    uint8_t pool = 0;
    uint8_t metric = 0;
    Qxpub_UserSettings_GetPoolLength(&pool, &metric);
    // Pool length in 1/128 metre: a metre is 128 units and a yard 116.992. A pool of 25 metres
    // gives 3200, one of 25 yards 2924 after the fraction is dropped.
    const uint32_t one_length = (metric != 0 ? 128000u : 116992u) * pool / 1000u;
    if (sample->lengths > w->last.swim_lengths) {
        w->totals.swim_lengths =
            static_cast<uint16_t>(w->totals.swim_lengths + (sample->lengths - w->last.swim_lengths));
        // Worked out afresh from all lengths instead of added to, so this replaces whatever
        // distance was there before.
        w->totals.distance = w->totals.swim_lengths * one_length;
        const uint32_t index = w->laps < QX_EXERCISE_LAST_LAP ? w->laps : QX_EXERCISE_LAST_LAP;
        w->lap[index].distance = w->totals.distance - w->lap_start.distance;
    }
    w->last.swim_lengths = sample->lengths;
    Qxapps_Lib_ExerciseAnnotUpdate(w);
    w->totals.active_ms_at_distance = w->totals.active_ms;
    // A negative speed becomes 0 first; cast directly it would be a huge unsigned number and end
    // up as the maximum speed.
    Qxapps_Lib_ExerciseAnnotUpdateSpeed(w, sample->speed < 0 ? 0 : static_cast<uint32_t>(sample->speed), true);
}

void Qxapps_Lib_ExerciseAnnotEndLap(tQxExerciseWorkout* w, bool next) {
    if (w == nullptr) {
        return;
    }
    // Brings the totals up to now, so that the time and counts since the last update belong to the
    // lap being closed and not to the next one.
    Qxapps_Lib_ExerciseAnnotUpdate(w);
    const tQxExerciseTotals& t = w->totals;
    const tQxExerciseTotals& s = w->lap_start;
    // Laps from the eleventh on share slot 10, each overwriting the one before, while the lap
    // count goes on rising.
    tQxExerciseLap& lap = w->lap[w->laps < QX_EXERCISE_LAST_LAP ? w->laps : QX_EXERCISE_LAST_LAP];
    lap.duration_ms = t.active_ms - s.active_ms;
    lap.steps = t.steps - s.steps;
    lap.calories = static_cast<uint16_t>(t.calories - s.calories);
    lap.elevation = static_cast<uint16_t>(t.elevation - s.elevation);
    lap.distance = t.distance - s.distance;
    lap.active_ms_at_distance = t.active_ms_at_distance - s.active_ms_at_distance;
    lap.hr_sum = t.hr_sum - s.hr_sum;
    lap.hr_count = t.hr_count - s.hr_count;
    lap.swim_lengths = static_cast<uint16_t>(t.swim_lengths - s.swim_lengths);
    // Taken over as they are, because lap_start holds the lap's own maxima and not values from its
    // start.
    lap.max_hr = s.hr_max;
    lap.max_speed = s.max_speed;
    lap.speed = Qxutil_Units_SpeedFromDistance(lap.distance, lap.duration_ms);
    if (lap.hr_count != 0) {
        lap.avg_hr = prv_average(lap.hr_sum, lap.hr_count);
        lap.avg_valid = 1;
    }
    std::memcpy(lap.owner_words, t.owner_words, sizeof(lap.owner_words));
    lap.owner_word = t.owner_word;
    w->laps += 1;
    if (next) {
        // Copying the totals makes the next lap's differences begin at zero. The maxima have to be
        // cleared after the copy, or the new lap would inherit those of the whole workout.
        w->lap_start = w->totals;
        w->lap_start.hr_max = 0;
        w->lap_start.hr_max_set = 0;
        w->lap_start.max_speed = 0;
    }
}

eQxStatus Qxapps_Lib_ExerciseAnnotEndLapAndAnnotate(tQxExerciseWorkout* w, bool next) {
    if (w == nullptr) {
        return kqx_invalid_param;
    }
    Qxapps_Lib_ExerciseAnnotEndLap(w, next);
    return Qxapps_Lib_ExerciseAnnotWrite(w, QX_EXERCISE_ANNOT_KIND_LAP);
}

// The slot the current lap will be stored in: 0 before any lap is finished, 10 after 10 laps and
// still 10 after 14.
uint32_t Qxapps_Lib_ExerciseAnnotGetLapIndex(const tQxExerciseWorkout* w) {
    if (w == nullptr) {
        return 0;
    }
    return w->laps < QX_EXERCISE_LAST_LAP ? w->laps : QX_EXERCISE_LAST_LAP;
}

uint32_t Qxapps_Lib_ExerciseAnnotGetLapCount(const tQxExerciseWorkout* w) { return w == nullptr ? 0 : w->laps; }

eQxStatus Qxapps_Lib_ExerciseAnnotWrite(tQxExerciseWorkout* w, uint32_t kind) {
    // Tested before the workout pointer, so a kind that is out of range is caught even with a null
    // workout.
    QX_CHECK_AT(kind <= QX_EXERCISE_ANNOT_KIND_LAST, kQxSource, __LINE__);
    if (w == nullptr) {
        return kqx_invalid_param;
    }
    eQxStatus status = kqx_ok;
    switch (kind) {
        case 0: status = prv_write_start(w, false); break;
        case 8: status = prv_write_start(w, true); break;
        case 1: status = prv_write_progress(w, 3); break;
        case 3: status = prv_write_progress(w, 5); break;
        case 2: status = prv_write(w, prv_record(w, 4, false)); break;
        case 4: status = prv_write(w, prv_record(w, 6, false)); break;
        case QX_EXERCISE_ANNOT_KIND_LAP: status = prv_write_lap(w); break;
        case QX_EXERCISE_ANNOT_KIND_SPLIT: status = prv_write_split(w); break;
        // Only kind 6, the end of the workout, arrives here: the check above rules out larger
        // kinds and the others have their own case.
        default: status = prv_write_end(w); break;
    }
    if (status != kqx_ok) {
        ASSERT_Log_Brief(1, reinterpret_cast<uintptr_t>(&Qxapps_Lib_ExerciseAnnotWrite));
    }
    return status;
}

uint32_t Qxapps_Lib_ExerciseAnnotGetCurrentPace(const tQxExerciseWorkout* w) {
    if (w == nullptr || w->totals.speed == 0) {
        return 0;
    }
    const bool swim = prv_type(w) == QX_EXERCISE_TYPE_POOL_SWIM;
    // Millimetres divided by mm/s give seconds. At a speed of 384, which is 3 metres per second, a
    // kilometre takes 1000000 / 3000 = 333 seconds.
    const uint32_t length = swim ? (prv_metric(w) ? 100000u : 91400u) : (prv_metric(w) ? 1000000u : 1609344u);
    // The speed is kept in 1/128 metre per second, as the distance is in 1/128
    // metre; the pace is worked out from whole millimetres per second, like the
    // average pace, so that both agree at a steady speed.
    return length / prv_mm(w->totals.speed);
}

uint32_t Qxapps_Lib_ExerciseAnnotGetAveragePace(const tQxExerciseWorkout* w, uint32_t* remainder) {
    // Cleared first, so that the early returns leave a defined remainder. At 3000 mm/s over a
    // kilometre the result is 333 with a remainder of 1000.
    if (remainder != nullptr) {
        *remainder = 0;
    }
    if (w == nullptr) {
        return 0;
    }
    const uint32_t speed = Qxutil_Units_SpeedFromDistance(w->totals.distance, w->totals.active_ms);
    if (speed == 0) {
        return 0;
    }
    const bool swim = prv_type(w) == QX_EXERCISE_TYPE_POOL_SWIM;
    const uint32_t length = swim ? (prv_metric(w) ? 100000u : 91400u) : (prv_metric(w) ? 1000000u : 1609344u);
    if (remainder != nullptr) {
        *remainder = length % speed;
    }
    return length / speed;
}

uint32_t Qxapps_Lib_ExerciseAnnotGetPluralCategory(uint32_t distance, uint32_t decimals) {
    // Converts 1/128 units to hundredths, rounded to nearest: 192 gives 150, that is 1.50. The
    // product needs 64 bits, as it passes 32 bits from a distance of about 21.5 million.
    const uint64_t hundredths = (static_cast<uint64_t>(distance) * 200 + 128) >> 8;
    uint64_t whole = hundredths / 100;
    uint64_t rest = hundredths % 100;
    uint64_t tenths = rest / 10 + (rest % 10 > 4 ? 1 : 0);
    bool fraction = rest != 0;
    if (decimals == 1) {
        // Rounding can carry into the whole number: 1.99 gives ten tenths and is treated as 2.0.
        // Without the carry it would count as 1 with a fraction.
        if (tenths == 10) {
            ++whole;
            tenths = 0;
        }
        fraction = tenths != 0;
    } else if (decimals == 0) {
        if (rest > 49) {
            ++whole;
        }
        fraction = false;
    }
    if (fraction) {
        return 2;
    }
    // The category follows the rounded number as displayed: 1.50 with no decimals has become 2 and
    // gives 2, while 0.04 with one decimal is shown as 0.0 and gives 0.
    return whole == 0 ? 0 : whole == 1 ? 1 : 2;
}
