/*
 * Gives scripts an exercise object that starts, pauses, resumes and stops a workout on the port
 * and reads its figures back live. Init allocates one state record in a module slot and registers
 * the global classes; Get then constructs the module, whose constructor makes the Exercise object
 * and stores it in that record. Script calls and the platform's automatic pauses both go through
 * prv_transition, which checks a table, drives the port, records the new state and then tells the
 * script. The statistics objects hold getters that ask the port, while a split lap returns plain
 * values. Permissions are read once in Init and decide which figures a script can see.
 */
#include "qx_libs/plumojs/src/api/qx_js_api_exercise.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/qx_js_api_events.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_sensor.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_small.h"
#include "qx_libs/plumojs/src/port/generic/qx_plumoport_exercise.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_exercise.cpp";
static constexpr int32_t kPermActivity = 0;
static constexpr int32_t kPermHeartRate = 2;
static constexpr int32_t kPermLocation = 3;
static constexpr int32_t kPermExercise = 6;
static constexpr uint32_t kSensorAltimeter = 1;
static constexpr uint32_t kSensorGyroscope = 3;
// Longest custom name in characters; buffers that hold one are a byte larger, 26, for the
// terminating zero.
static constexpr uint32_t kNameSize = 25;
// Compared with the version the app supports in prv_has_swim_lengths, where it decides whether a
// gyroscope is required.
static const tQxJsApiVersion kV6 = {6, 0, 0, ""};

static constexpr char kBadTransition[] = "Invalid exercise state transition";

enum eQxJsExerciseState : int32_t {
    kqx_js_exercise_stopped = 0,
    kqx_js_exercise_started = 1,
    kqx_js_exercise_paused = 2,
};

// The values index kTransitions, so a new operation needs its row at the same position and a case
// in prv_transition's switch.
enum eQxJsExerciseOp : uint32_t {
    kqx_js_exercise_op_stop = 0,
    kqx_js_exercise_op_start = 1,
    kqx_js_exercise_op_pause = 2,
    kqx_js_exercise_op_auto_pause = 3,
    kqx_js_exercise_op_resume = 4,
    kqx_js_exercise_op_auto_resume = 5,
};

// One record per module slot, allocated in Init and freed in Deinit. It owns a reference to both
// script values, which Deinit releases.
struct tQxJsExerciseState {
    tQxJsValue module;    // undefined until the first get
    tQxJsValue exercise;  // the module's Exercise object
    // Written by Init and prv_transition; the other functions read it or ask for a transition.
    int32_t state;        // eQxJsExerciseState
    int32_t type;         // eQxPlumoportExerciseType
    // This and the next three fields hold the options of the latest start. Each start that gets
    // past its argument checks resets them to defaults before it reads the script's options, so
    // nothing carries over from an earlier exercise.
    uint8_t gps;
    uint8_t autopause;
    uint8_t disable_touch;
    int32_t pool_length;
    char name[kNameSize + 1];  // a custom exercise's name
    // Tells a pause the script asked for from an automatic one: pause sets it, start and resume
    // clear it, and while it is set OnAutoPause does not resume.
    uint8_t user_paused;
    // The three permission answers are taken once in Init, so the statistics getters, the lap
    // values and the GPS check agree for the life of the module.
    uint8_t can_activity;
    uint8_t can_heart_rate;
    uint8_t can_location;
};

// The type table in the order of eQxPlumoportExerciseType; any other text is a
// custom exercise.
static const tPlumoEnumRow kTypes[] = {
    {"run", 0},        {"treadmill", 1}, {"hiking", 2},      {"weight", 3},        {"cycling", 4},
    {"elliptical", 5}, {"spinning", 6},  {"yoga", 7},        {"stair-climber", 8}, {"circuit-training", 9},
    {"bootcamp", 10},  {"pilates", 11},  {"kickboxing", 12}, {"tennis", 13},       {"martial-arts", 14},
    {"golf", 15},      {"walk", 16},     {"workout", 17},    {"swim", 18},         {nullptr, kqx_exercise_custom},
};

static uint32_t prv_id(const char* name) { return plumo_magic_id_of(name); }

// Null when Init returned early for lack of permission, or after Deinit. Platform callbacks must
// check for that; script handlers use prv_checked_state, since they are registered after the
// record exists.
static tQxJsExerciseState* prv_state() {
    return static_cast<tQxJsExerciseState*>(Qx_JsAPI_ModuleState_Get(kqx_jsapi_slot_exercise));
}

// The signature the engine expects of a native handler. Its first parameter is left unnamed
// because no handler here uses it; the others are named so that bodies can use them or cast them
// to void.
#define QX_HANDLER(name) \
    static tQxJsValue name(tQxJsValue, tQxJsValue this_value, const tQxJsValue* args, uint32_t argc)

// ---- statistics getters: every read asks the port ----

#define QX_NUMBER_GETTER(name, op)                            \
    QX_HANDLER(name) {                                        \
        (void)this_value, (void)args, (void)argc;             \
        return Qx_JsEngine_Number(static_cast<double>(op())); \
    }
// The port reports through its return value whether there is a reading. Without one the script
// gets undefined and not 0, so a missing heart rate can't be mistaken for a measured one.
#define QX_HEART_RATE_GETTER(name, op)                                       \
    QX_HANDLER(name) {                                                       \
        (void)this_value, (void)args, (void)argc;                            \
        uint8_t bpm = 0;                                                     \
        return op(&bpm) ? Qx_JsEngine_Number(bpm) : Qx_JsEngine_Undefined(); \
    }

QX_NUMBER_GETTER(prv_active_time, Qx_Plumoport_Exercise_GetActiveTime)
QX_NUMBER_GETTER(prv_calories, Qx_Plumoport_Exercise_GetCalories)
QX_NUMBER_GETTER(prv_steps, Qx_Plumoport_Exercise_GetSteps)
QX_NUMBER_GETTER(prv_distance, Qx_Plumoport_Exercise_GetDistance)
QX_NUMBER_GETTER(prv_elevation, Qx_Plumoport_Exercise_GetElevationGain)
QX_NUMBER_GETTER(prv_speed_current, Qx_Plumoport_Exercise_GetCurrentSpeed)
QX_NUMBER_GETTER(prv_speed_max, Qx_Plumoport_Exercise_GetMaxSpeed)
QX_NUMBER_GETTER(prv_speed_average, Qx_Plumoport_Exercise_GetAverageSpeed)
QX_NUMBER_GETTER(prv_pace_current, Qx_Plumoport_Exercise_GetCurrentPace)
QX_NUMBER_GETTER(prv_pace_average, Qx_Plumoport_Exercise_GetAveragePace)
QX_NUMBER_GETTER(prv_swim_lengths, Qx_Plumoport_Exercise_GetSwimLengths)
QX_HEART_RATE_GETTER(prv_hr_current, Qx_Plumoport_Exercise_GetCurrentHeartRate)
QX_HEART_RATE_GETTER(prv_hr_max, Qx_Plumoport_Exercise_GetMaxHeartRate)
QX_HEART_RATE_GETTER(prv_hr_average, Qx_Plumoport_Exercise_GetAverageHeartRate)

QX_NUMBER_GETTER(prv_lap_active_time, Qx_Plumoport_Exercise_GetLapActiveTime)
QX_NUMBER_GETTER(prv_lap_calories, Qx_Plumoport_Exercise_GetLapCalories)
QX_NUMBER_GETTER(prv_lap_steps, Qx_Plumoport_Exercise_GetLapSteps)
QX_NUMBER_GETTER(prv_lap_distance, Qx_Plumoport_Exercise_GetLapDistance)
QX_NUMBER_GETTER(prv_lap_elevation, Qx_Plumoport_Exercise_GetLapElevationGain)
QX_NUMBER_GETTER(prv_lap_speed_current, Qx_Plumoport_Exercise_GetLapCurrentSpeed)
QX_NUMBER_GETTER(prv_lap_speed_max, Qx_Plumoport_Exercise_GetLapMaxSpeed)
QX_NUMBER_GETTER(prv_lap_speed_average, Qx_Plumoport_Exercise_GetLapAverageSpeed)
QX_NUMBER_GETTER(prv_lap_pace_current, Qx_Plumoport_Exercise_GetLapCurrentPace)
QX_NUMBER_GETTER(prv_lap_pace_average, Qx_Plumoport_Exercise_GetLapAveragePace)
QX_HEART_RATE_GETTER(prv_lap_hr_current, Qx_Plumoport_Exercise_GetLapCurrentHeartRate)
QX_HEART_RATE_GETTER(prv_lap_hr_max, Qx_Plumoport_Exercise_GetLapMaxHeartRate)
QX_HEART_RATE_GETTER(prv_lap_hr_average, Qx_Plumoport_Exercise_GetLapAverageHeartRate)

struct tStatsGetters {
    tQxJsNativeHandler active_time, calories, steps, distance, elevation;
    tQxJsNativeHandler speed_current, speed_max, speed_average, pace_current, pace_average;
    tQxJsNativeHandler hr_current, hr_max, hr_average;
};

// The initialisers are positional and the members share one type, so the compiler can't notice two
// swapped entries. Keep the order of tStatsGetters here and in kLap.
static const tStatsGetters kWhole = {prv_active_time,  prv_calories,      prv_steps,      prv_distance,
                                     prv_elevation,    prv_speed_current, prv_speed_max,  prv_speed_average,
                                     prv_pace_current, prv_pace_average,  prv_hr_current, prv_hr_max,
                                     prv_hr_average};
static const tStatsGetters kLap = {
    prv_lap_active_time,   prv_lap_calories,  prv_lap_steps,         prv_lap_distance,     prv_lap_elevation,
    prv_lap_speed_current, prv_lap_speed_max, prv_lap_speed_average, prv_lap_pace_current, prv_lap_pace_average,
    prv_lap_hr_current,    prv_lap_hr_max,    prv_lap_hr_average};

static void prv_getter(tQxJsValue object, const char* name, tQxJsNativeHandler getter) {
    plumo_define_accessor(object, prv_id(name), getter, nullptr);
}

// An object property that is always there, with its getters where granted.
static tQxJsValue prv_group(tQxJsValue object, const char* name) {
    tQxJsValue group = Qx_JsEngine_Object();
    plumo_define_data_property(object, prv_id(name), group, false);
    return group;
}

// Shared by both statistics constructors, which differ in the getter table they pass. A figure
// without permission gets no accessor at all, so reading it gives undefined, while activeTime
// needs no permission beyond the module's own.
static void prv_define_stats(tQxJsValue object, const tStatsGetters& g) {
    tQxJsExerciseState* s = prv_state();
    Qx_Plumoport_Assert(s != nullptr, "state", kQxSource, __LINE__);
    prv_getter(object, "activeTime", g.active_time);
    if (s->can_activity != 0) {
        prv_getter(object, "calories", g.calories);
        prv_getter(object, "steps", g.steps);
        prv_getter(object, "distance", g.distance);
        // Elevation needs the altimeter as well as the activity permission; without the sensor the
        // property is left out.
        if (Qx_Plumoport_Sensor_IsAvailable(kSensorAltimeter)) {
            prv_getter(object, "elevationGain", g.elevation);
        }
    }
    // The groups are made before the permission is looked at, so a script that reads
    // stats.speed.current without the permission gets undefined instead of a TypeError for reading
    // a property of undefined.
    tQxJsValue speed = prv_group(object, "speed");
    tQxJsValue pace = prv_group(object, "pace");
    if (s->can_activity != 0) {
        prv_getter(speed, "current", g.speed_current);
        prv_getter(speed, "max", g.speed_max);
        prv_getter(speed, "average", g.speed_average);
        prv_getter(pace, "current", g.pace_current);
        prv_getter(pace, "average", g.pace_average);
    }
    // prv_group returns a reference that belongs to the caller. The groups stay alive through the
    // properties that hold them.
    Qx_JsEngine_Release(speed);
    Qx_JsEngine_Release(pace);
    tQxJsValue heart_rate = prv_group(object, "heartRate");
    if (s->can_heart_rate != 0) {
        prv_getter(heart_rate, "current", g.hr_current);
        prv_getter(heart_rate, "max", g.hr_max);
        prv_getter(heart_rate, "average", g.hr_average);
    }
    Qx_JsEngine_Release(heart_rate);
}

QX_HANDLER(prv_stats_ctor) {
    (void)args, (void)argc;
    prv_define_stats(this_value, kWhole);
    return Qx_JsEngine_Undefined();
}

QX_HANDLER(prv_lap_stats_ctor) {
    (void)args, (void)argc;
    prv_define_stats(this_value, kLap);
    return Qx_JsEngine_Undefined();
}

// ---- the state machine ----

struct tTransition {
    // An operation is allowed when the current state equals required or also_required, and it
    // leads to next. The states start at 0, so -1 in also_required matches none of them.
    int32_t required;
    int32_t also_required;  // or -1
    int32_t next;
};

// Indexed by eQxJsExerciseOp. The automatic rows equal their manual ones; the difference lies in
// the flag prv_transition passes to the port. Stop is the one operation allowed from two states:
// from paused (2) it matches also_required and leads to stopped (0).
static const tTransition kTransitions[6] = {
    {kqx_js_exercise_started, kqx_js_exercise_paused, kqx_js_exercise_stopped},  // stop
    {kqx_js_exercise_stopped, -1, kqx_js_exercise_started},                      // start
    {kqx_js_exercise_started, -1, kqx_js_exercise_paused},                       // pause
    {kqx_js_exercise_started, -1, kqx_js_exercise_paused},                       // automatic pause
    {kqx_js_exercise_paused, -1, kqx_js_exercise_started},                       // resume
    {kqx_js_exercise_paused, -1, kqx_js_exercise_started},                       // automatic resume
};

// The single place where the state changes after Init. Returns undefined on success or an error
// value the caller must return or release. For example, pause while paused compares state 2 with
// required 1 and also_required -1, matches neither and is refused before the port is touched.
static tQxJsValue prv_transition(tQxJsExerciseState* s, uint32_t op) {
    // The range test must come first, because op is used as an index into the six rows right after
    // it.
    if (op > kqx_js_exercise_op_auto_resume ||
        (s->state != kTransitions[op].required && s->state != kTransitions[op].also_required)) {
        return plumo_error_create(kqx_js_error_common, "%s", kBadTransition);
    }
    switch (op) {
        case kqx_js_exercise_op_stop: Qx_Plumoport_Exercise_Stop(); break;
        case kqx_js_exercise_op_start: Qx_Plumoport_Exercise_Start(); break;
        case kqx_js_exercise_op_pause: Qx_Plumoport_Exercise_Pause(false); break;
        case kqx_js_exercise_op_auto_pause: Qx_Plumoport_Exercise_Pause(true); break;
        case kqx_js_exercise_op_resume: Qx_Plumoport_Exercise_Resume(false); break;
        // The range test above leaves automatic resume as the one value that can arrive here.
        default: Qx_Plumoport_Exercise_Resume(true); break;
    }
    // Stored before any script code runs, so a handler that reads the state sees the new one, and
    // a handler that calls start, pause or stop is judged against it.
    s->state = kTransitions[op].next;
    // The handlers may drop the script's last reference to the exercise.
    tQxJsValue exercise = Qx_JsEngine_Copy(s->exercise);
    // The onstatechange property is called before the listeners of the statechange event, and both
    // happen before the script's own start, pause, resume or stop call returns. From here on the
    // function works with its copied reference and no longer touches s.
    tQxJsValue handler = plumo_get_property(exercise, prv_id("onstatechange"));
    if (Qx_JsEngine_IsFunction(handler)) {
        tQxJsValue undefined = Qx_JsEngine_Undefined();
        // An exception in the handler is dealt with inside this call, so it doesn't turn a
        // completed transition into a failed one and the event below is still emitted.
        plumo_call_and_report(handler, exercise, &undefined, 1);
    }
    Qx_JsEngine_Release(handler);
    Qx_JsAPI_Events_Emit(exercise, prv_id("statechange"), kQxJsNoValue);
    Qx_JsEngine_Release(exercise);
    return Qx_JsEngine_Undefined();
}

// The automatic transitions drop a refusal.
static void prv_auto_transition(tQxJsExerciseState* s, uint32_t op) { Qx_JsEngine_Release(prv_transition(s, op)); }

static tQxJsExerciseState* prv_checked_state() {
    tQxJsExerciseState* s = prv_state();
    Qx_Plumoport_Assert(s != nullptr, "state", kQxSource, __LINE__);
    return s;
}

static bool prv_takes_gps(int32_t type) {
    switch (type) {
        case kqx_exercise_run:
        case kqx_exercise_hiking:
        case kqx_exercise_cycling:
        case kqx_exercise_golf:
        case kqx_exercise_walk:
        case kqx_exercise_custom: return true;
        default: return false;
    }
}

static bool prv_takes_autopause(int32_t type) { return type == kqx_exercise_run || type == kqx_exercise_cycling; }

// The option's value, or false when it is absent or undefined.
static bool prv_option(tQxJsValue options, const char* name, bool* truthy) {
    tQxJsValue v = plumo_get_property(options, prv_id(name));
    // Reports presence apart from the value, so that an explicit false can override a default. For
    // a swim, disableTouch: false clears the default of 1, while leaving the option out keeps it.
    bool given = !Qx_JsEngine_IsUndefined(v);
    *truthy = given && Qx_JsEngine_GetBoolean(v);
    Qx_JsEngine_Release(v);
    return given;
}

// Needs s->type and the defaults already in place, since the type decides which options apply and
// an option that is absent leaves its field alone.
static void prv_read_options(tQxJsExerciseState* s, tQxJsValue options) {
    bool on = false;
    if (prv_option(options, "gps", &on)) {
        // An unsupported option is logged and ignored, not refused. Yoga with gps: true keeps gps
        // at 0, so the location permission check in prv_start isn't reached by that request.
        if (prv_takes_gps(s->type)) {
            s->gps = on ? 1 : 0;
        } else if (on) {
            plumo_log(3, "Exercise type does not support GPS");
        }
    }
    if (prv_option(options, "autopause", &on)) {
        if (prv_takes_autopause(s->type)) {
            s->autopause = on ? 1 : 0;
        } else if (on) {
            plumo_log(3, "Exercise type does not support autopause");
        }
    }
    if (prv_option(options, "disableTouch", &on)) {
        s->disable_touch = on ? 1 : 0;
    }
    if (s->type == kqx_exercise_swim) {
        tQxJsValue v = plumo_get_property(options, prv_id("poolLength"));
        if (!Qx_JsEngine_IsUndefined(v)) {
            // Rounds to a whole number with halves away from zero, so 33.3 becomes 33 and 24.5
            // becomes 25.
            double d = std::round(Qx_JsEngine_GetNumber(v));
            // NaN has to be replaced before the clamp: its comparisons are all false, so it would
            // pass through unchanged into the integer conversion.
            if (std::isnan(d)) {
                d = 0.0;
            }
            // Converting a double outside the int32_t range is undefined behaviour in C++, so the
            // value is clamped first; 1e10 becomes 2147483647, and so does Infinity.
            d = d > INT32_MAX ? INT32_MAX : (d < INT32_MIN ? INT32_MIN : d);
            s->pool_length = static_cast<int32_t>(d);
        }
        Qx_JsEngine_Release(v);
    }
}

static bool prv_has_swim_lengths() {
    // An app that doesn't support version 6.0.0 gets the property whatever the hardware; an app
    // that does gets it only where there is a gyroscope.
    return !Qx_JsAPI_Version_IsSupportedByApp(&kV6) || Qx_Plumoport_Sensor_IsAvailable(kSensorGyroscope);
}

// The statistics objects of the exercise, made at its first start.
static void prv_ensure_stats(tQxJsExerciseState* s, tQxJsValue exercise) {
    // Later starts find the objects already on the exercise and keep them. That works because
    // their getters ask the port at each read, so nothing in them has to be reset.
    tQxJsValue stats = plumo_get_property(exercise, prv_id("stats"));
    if (Qx_JsEngine_IsUndefined(stats)) {
        stats = plumo_construct(prv_id("ExerciseStats"), nullptr, 0);
        plumo_define_data_property(exercise, prv_id("stats"), stats, false);
    }
    // Checked at each start and not only when stats is made, because the first exercise may be a
    // run and a later one a swim. The HasById test keeps a second swim from defining the accessor
    // again.
    if (s->type == kqx_exercise_swim && prv_has_swim_lengths() && Qx_JsEngine_IsObject(stats) &&
        !Qx_JsEngine_HasById(stats, prv_id("swimLengths"))) {
        prv_getter(stats, "swimLengths", prv_swim_lengths);
    }
    Qx_JsEngine_Release(stats);
    tQxJsValue lap = plumo_get_property(exercise, prv_id("currentLapStats"));
    if (Qx_JsEngine_IsUndefined(lap)) {
        lap = plumo_construct(prv_id("ExerciseLapStats"), nullptr, 0);
        plumo_define_data_property(exercise, prv_id("currentLapStats"), lap, false);
    }
    Qx_JsEngine_Release(lap);
}

// Validates the arguments, stores the type and options, prepares the script objects, configures
// the port and then makes the transition. The state is tested up front as well as in
// prv_transition, so that a start during a running exercise can't overwrite the options that
// exercise is using.
QX_HANDLER(prv_start) {
    (void)this_value;
    tQxJsExerciseState* s = prv_checked_state();
    if (s->state != kqx_js_exercise_stopped) {
        return plumo_error_create(kqx_js_error_common, "%s", kBadTransition);
    }
    uint8_t type = kqx_exercise_custom;
    tQxJsValue options = Qx_JsEngine_Undefined();
    // The first argument is parsed twice: here as a type from kTypes, and below as text. "cycling"
    // gives type 4, while "rowing" has no row of its own and falls to the last one,
    // kqx_exercise_custom, where the text serves as the name.
    tPlumoArgDesc d[2] = {{&type, kqx_plumo_arg_enum, 0, reinterpret_cast<uintptr_t>(kTypes)},
                          {&options, kqx_plumo_arg_any, 1, 0}};
    tQxJsValue parsed = plumo_args_parse(argc, args, d, 2, false);
    if (!Qx_JsEngine_IsUndefined(parsed)) {
        return parsed;
    }
    char name[kNameSize + 1] = {};
    // The limit is one less than the buffer, which leaves room for the terminator.
    tPlumoArgDesc n[1] = {{name, kqx_plumo_arg_string_buffer, 0, kNameSize}};
    parsed = plumo_args_parse(argc, args, n, 1, false);
    if (!Qx_JsEngine_IsUndefined(parsed)) {
        return parsed;
    }
    if (type == kqx_exercise_custom && name[0] == '\0') {
        return plumo_error_create(kqx_js_error_common,
                                  "Invalid exercise name, string empty or longer than 25 characters");
    }
    memcpy(s->name, name, sizeof(s->name));
    s->type = type;
    s->gps = 0;
    s->autopause = 0;
    // Touch is off by default for a swim; the script's options, read next, can change that.
    s->disable_touch = type == kqx_exercise_swim ? 1 : 0;
    s->pool_length = 25;
    s->user_paused = 0;
    if (!Qx_JsEngine_IsUndefined(options)) {
        prv_read_options(s, options);
    }
    // Runs after the options, when gps is set only if the script asked for it and the type
    // supports it.
    if (s->gps != 0 && s->can_location == 0) {
        return plumo_error_create(kqx_js_error_common, "No permission to access location");
    }
    tQxJsValue exercise = Qx_JsEngine_Copy(s->exercise);
    tQxJsValue date = plumo_create_date(nullptr);
    plumo_set_property(exercise, prv_id("startDate"), date);
    Qx_JsEngine_Release(date);
    // The start date and the statistics are put on the exercise before the transition, so an
    // onstatechange handler for the start already finds them.
    prv_ensure_stats(s, exercise);
    Qx_JsEngine_Release(exercise);
    Qx_Plumoport_App_SetTimeoutEnabled(false);
    // The port gets its configuration, autopause and touch settings before prv_transition calls
    // its Start.
    tQxPlumoportExerciseOptions port = {s->gps, s->autopause, s->disable_touch, s->pool_length};
    Qx_Plumoport_Exercise_Configure(s->type, &port);
    Qx_Plumoport_Exercise_SetAutopause(s->autopause != 0);
    Qx_Plumoport_Exercise_SetTouchDisabled(s->disable_touch != 0);
    return prv_transition(s, kqx_js_exercise_op_start);
}

QX_HANDLER(prv_stop) {
    (void)this_value, (void)args, (void)argc;
    tQxJsExerciseState* s = prv_checked_state();
    // Undoes what start set: the app timeout comes back, and autopause and the touch lock go off.
    // This happens ahead of the transition, so handlers told of the stop run with the normal
    // settings.
    Qx_Plumoport_App_SetTimeoutEnabled(true);
    Qx_Plumoport_Exercise_SetAutopause(false);
    if (s->disable_touch != 0) {
        Qx_Plumoport_Exercise_SetTouchDisabled(false);
    }
    return prv_transition(s, kqx_js_exercise_op_stop);
}

// A pause by the script also suspends automatic pausing and the touch lock on the port. The
// autopause and disable_touch fields keep their values, which is how resume knows what to switch
// on again.
QX_HANDLER(prv_pause) {
    (void)this_value, (void)args, (void)argc;
    tQxJsExerciseState* s = prv_checked_state();
    // The second case is a script's pause during an automatic one. Setting user_paused then stops
    // the platform's next automatic resume from restarting the exercise.
    if (s->state == kqx_js_exercise_started || (s->state == kqx_js_exercise_paused && s->user_paused == 0)) {
        s->user_paused = 1;
        if (s->autopause != 0) {
            Qx_Plumoport_Exercise_SetAutopause(false);
        }
        if (s->disable_touch != 0) {
            Qx_Plumoport_Exercise_SetTouchDisabled(false);
        }
    }
    return prv_transition(s, kqx_js_exercise_op_pause);
}

// Clears the mark of a script's pause and puts the port's autopause and touch lock back to what
// the exercise was started with, before the transition informs the script.
QX_HANDLER(prv_resume) {
    (void)this_value, (void)args, (void)argc;
    tQxJsExerciseState* s = prv_checked_state();
    s->user_paused = 0;
    Qx_Plumoport_Exercise_SetAutopause(s->autopause != 0);
    if (s->disable_touch != 0) {
        Qx_Plumoport_Exercise_SetTouchDisabled(true);
    }
    return prv_transition(s, kqx_js_exercise_op_resume);
}

// Takes over the caller's reference to value and releases it once the property is set, so a
// freshly made value can be passed directly and must not be used afterwards.
static void prv_set_value(tQxJsValue object, const char* name, tQxJsValue value) {
    plumo_set_property(object, prv_id(name), value);
    Qx_JsEngine_Release(value);
}

// The value argument is evaluated before the call whatever present says. Callers therefore guard
// the port read with their own conditional, so that the port isn't asked without permission.
static tQxJsValue prv_number_if(bool present, double value) {
    return present ? Qx_JsEngine_Number(value) : Qx_JsEngine_Undefined();
}

// The && keeps read from being called without permission; a refused or missing reading both give
// undefined.
static tQxJsValue prv_heart_rate_value(bool granted, bool (*read)(uint8_t*)) {
    uint8_t bpm = 0;
    return granted && read(&bpm) ? Qx_JsEngine_Number(bpm) : Qx_JsEngine_Undefined();
}

// Returns the finished lap as fixed values, which stay as they are while currentLapStats moves on.
// It has no current speed, pace or heart rate, and unlike the statistics objects it has a property
// for an ungranted figure, set to undefined.
QX_HANDLER(prv_split_lap) {
    (void)this_value, (void)args, (void)argc;
    tQxJsExerciseState* s = prv_checked_state();
    if (s->state == kqx_js_exercise_stopped) {
        return plumo_error_create(kqx_js_error_common, "Exercise is stopped");
    }
    const bool activity = s->can_activity != 0;
    const bool heart_rate = s->can_heart_rate != 0;
    tQxJsValue lap = Qx_JsEngine_Object();
    prv_set_value(lap, "activeTime", Qx_JsEngine_Number(Qx_Plumoport_Exercise_GetLapActiveTime()));
    prv_set_value(lap, "calories", prv_number_if(activity, activity ? Qx_Plumoport_Exercise_GetLapCalories() : 0));
    prv_set_value(lap, "steps", prv_number_if(activity, activity ? Qx_Plumoport_Exercise_GetLapSteps() : 0));
    prv_set_value(lap, "distance", prv_number_if(activity, activity ? Qx_Plumoport_Exercise_GetLapDistance() : 0));
    const bool elevation = activity && Qx_Plumoport_Sensor_IsAvailable(kSensorAltimeter);
    prv_set_value(lap, "elevationGain",
                  prv_number_if(elevation, elevation ? Qx_Plumoport_Exercise_GetLapElevationGain() : 0));
    tQxJsValue speed = Qx_JsEngine_Object();
    prv_set_value(speed, "max", prv_number_if(activity, activity ? Qx_Plumoport_Exercise_GetLapMaxSpeed() : 0));
    prv_set_value(speed, "average", prv_number_if(activity, activity ? Qx_Plumoport_Exercise_GetLapAverageSpeed() : 0));
    // Hands the filled group over to prv_set_value, so speed is no longer this function's to
    // release; pace and rates follow the same pattern.
    prv_set_value(lap, "speed", speed);
    tQxJsValue pace = Qx_JsEngine_Object();
    prv_set_value(pace, "average", prv_number_if(activity, activity ? Qx_Plumoport_Exercise_GetLapAveragePace() : 0));
    prv_set_value(lap, "pace", pace);
    tQxJsValue rates = Qx_JsEngine_Object();
    prv_set_value(rates, "max", prv_heart_rate_value(heart_rate, Qx_Plumoport_Exercise_GetLapMaxHeartRate));
    prv_set_value(rates, "average", prv_heart_rate_value(heart_rate, Qx_Plumoport_Exercise_GetLapAverageHeartRate));
    prv_set_value(lap, "heartRate", rates);
    // Must follow all the reads above, which ask for the current lap's figures; after the split
    // the port would answer for another lap.
    Qx_Plumoport_Exercise_SplitLap();
    return lap;
}

QX_HANDLER(prv_get_state) {
    (void)this_value, (void)args, (void)argc;
    static const char* const kStates[3] = {"stopped", "started", "paused"};
    tQxJsExerciseState* s = prv_checked_state();
    return Qx_JsEngine_StringZ(kStates[s->state >= 0 && s->state < 3 ? s->state : 0]);
}

QX_HANDLER(prv_get_type) {
    (void)this_value, (void)args, (void)argc;
    tQxJsExerciseState* s = prv_checked_state();
    // Gives undefined for a custom exercise, whose row has no text. The test also keeps the index
    // below within the named rows, which works because row n of kTypes holds type n: cycling is 4
    // and stands at index 4.
    if (s->type < 0 || s->type >= kqx_exercise_custom) {
        return Qx_JsEngine_Undefined();
    }
    return Qx_JsEngine_StringZ(kTypes[s->type].text);
}

QX_HANDLER(prv_plain_ctor) {
    (void)this_value, (void)args, (void)argc;
    return Qx_JsEngine_Undefined();
}

// Runs when Get constructs ExerciseModule. The same Exercise object is published as both
// "exercise" and "default", so either way of importing it reaches one state.
QX_HANDLER(prv_module_ctor) {
    (void)args, (void)argc;
    tQxJsExerciseState* s = prv_checked_state();
    tQxJsValue exercise = plumo_construct(prv_id("Exercise"), nullptr, 0);
    if (Qx_JsEngine_IsError(exercise)) {
        return exercise;
    }
    plumo_define_data_property(this_value, prv_id("exercise"), exercise, false);
    plumo_define_data_property(this_value, prv_id("default"), exercise, false);
    // The state takes over the reference from plumo_construct, so it isn't released here; the
    // value held before is released first.
    Qx_JsEngine_Release(s->exercise);
    s->exercise = exercise;
    return Qx_JsEngine_Undefined();
}

// ---- the module ----

void Qx_JsAPI_Exercise_Init() {
    // Without this permission no state is allocated and no class is registered, so Get returns
    // undefined and the platform callbacks return at once.
    if (!Qx_Plumoport_HasPermission(kPermExercise)) {
        plumo_print_no_permission("exercise");
        return;
    }
    auto* s = static_cast<tQxJsExerciseState*>(
        Qx_JsAPI_ModuleState_Alloc(kqx_jsapi_slot_exercise, sizeof(tQxJsExerciseState)));
    Qx_Plumoport_Assert(s != nullptr, "state", kQxSource, __LINE__);
    // Both values must be valid engine values from the start: Get asserts that module is
    // undefined, and the module constructor and Deinit release what they find here.
    s->module = Qx_JsEngine_Undefined();
    s->exercise = Qx_JsEngine_Undefined();
    s->state = kqx_js_exercise_stopped;
    s->type = kqx_exercise_none;
    s->pool_length = 25;
    s->can_activity = Qx_Plumoport_HasPermission(kPermActivity) ? 1 : 0;
    s->can_heart_rate = Qx_Plumoport_HasPermission(kPermHeartRate) ? 1 : 0;
    s->can_location = Qx_Plumoport_HasPermission(kPermLocation) ? 1 : 0;
    if (s->can_activity == 0) {
        plumo_log(3,
                  "No permission to access user activity. The following stats will not be available: calories, "
                  "steps, elevation, distance, speed and pace.");
    }
    if (s->can_heart_rate == 0) {
        plumo_log(3, "No permission to access heart rate. Heart rate stats will not be available.");
    }
    if (s->can_location == 0) {
        plumo_log(3,
                  "No permission to access location. GPS cannot be used to have more accurate stats and position "
                  "tracking.");
    }
    // The class is registered under its global name, by which plumo_construct looks it up later,
    // so the handle isn't needed any longer.
    Qx_JsEngine_Release(plumo_create_global_class(prv_id("ExerciseModule"), prv_module_ctor));
    tQxJsValue exercise = plumo_create_global_class(prv_id("Exercise"), prv_plain_ctor);
    Qx_JsAPI_Events_InheritEventTarget(exercise);
    prv_getter(exercise, "state", prv_get_state);
    prv_getter(exercise, "type", prv_get_type);
    plumo_add_function_if_absent(exercise, prv_id("start"), prv_start);
    plumo_add_function_if_absent(exercise, prv_id("stop"), prv_stop);
    plumo_add_function_if_absent(exercise, prv_id("pause"), prv_pause);
    plumo_add_function_if_absent(exercise, prv_id("resume"), prv_resume);
    plumo_add_function_if_absent(exercise, prv_id("splitLap"), prv_split_lap);
    Qx_JsEngine_Release(exercise);
    Qx_JsEngine_Release(plumo_create_global_class(prv_id("ExerciseStats"), prv_stats_ctor));
    Qx_JsEngine_Release(plumo_create_global_class(prv_id("ExerciseLapStats"), prv_lap_stats_ctor));
    Qx_Plumoport_Exercise_Init();
}

// Expects to be called at most once with success after Init, as the assertion on module shows. If
// construction fails the error is returned and module stays undefined.
tQxJsValue Qx_JsAPI_Exercise_Get() {
    tQxJsExerciseState* s = prv_state();
    if (s == nullptr) {
        return Qx_JsEngine_Undefined();
    }
    Qx_Plumoport_Assert(Qx_JsEngine_IsUndefined(s->module), "jerry_value_is_undefined(state->module)", kQxSource,
                        __LINE__);
    tQxJsValue module = plumo_construct(prv_id("ExerciseModule"), nullptr, 0);
    if (Qx_JsEngine_IsError(module)) {
        return module;
    }
    s->module = module;
    // The state keeps one reference for Deinit to release, and the caller gets its own.
    return Qx_JsEngine_Copy(module);
}

void Qx_JsAPI_Exercise_Deinit() {
    tQxJsExerciseState* s = prv_state();
    if (s == nullptr) {
        return;
    }
    // A running or paused exercise is stopped while the state and the exercise object still exist,
    // because the transition uses both and calls the script's handlers. The references and the
    // slot are given up after that.
    if (s->state != kqx_js_exercise_stopped) {
        prv_auto_transition(s, kqx_js_exercise_op_stop);
    }
    Qx_JsEngine_Release(s->module);
    Qx_JsEngine_Release(s->exercise);
    Qx_Plumoport_Exercise_Deinit();
    Qx_JsAPI_ModuleState_Free(kqx_jsapi_slot_exercise);
}

// Called with false for an automatic pause and true for an automatic resume. Ignored unless the
// exercise was started with autopause; a request that doesn't fit the state, such as a pause while
// already paused, is refused by the table without effect.
void Qx_JsAPI_Exercise_OnAutoPause(bool resume) {
    tQxJsExerciseState* s = prv_state();
    if (s == nullptr || s->autopause == 0) {
        return;
    }
    if (!resume) {
        prv_auto_transition(s, kqx_js_exercise_op_auto_pause);
    } else if (s->user_paused == 0) {
        prv_auto_transition(s, kqx_js_exercise_op_auto_resume);
    }
}

// Builds one object for the finished length and passes that same object to the onswimlength
// handler and then to the swimlength listeners, so a change the handler makes to it is visible to
// them.
void Qx_JsAPI_Exercise_OnSwimLength() {
    tQxJsExerciseState* s = prv_state();
    if (s == nullptr || !Qx_JsEngine_IsObject(s->exercise)) {
        return;  // the platform sends lengths only to a registered exercise
    }
    tQxJsValue length = Qx_JsEngine_Object();
    prv_set_value(length, "lengthStart", Qx_JsEngine_Number(Qx_Plumoport_Exercise_GetSwimLengthStart()));
    prv_set_value(length, "lengthDuration", Qx_JsEngine_Number(Qx_Plumoport_Exercise_GetSwimLengthDuration()));
    prv_set_value(length, "strokes", Qx_JsEngine_Number(Qx_Plumoport_Exercise_GetSwimLengthStrokes()));
    // The port may give no stroke; the script then gets an empty string, so the property is a
    // string in either case.
    const char* stroke = Qx_Plumoport_Exercise_GetSwimLengthDominantStroke();
    prv_set_value(length, "dominantStroke", Qx_JsEngine_StringZ(stroke != nullptr ? stroke : ""));
    // Holds the exercise for the handler and the event, as in prv_transition, since script code
    // may drop its other references meanwhile.
    tQxJsValue exercise = Qx_JsEngine_Copy(s->exercise);
    tQxJsValue handler = plumo_get_property(exercise, prv_id("onswimlength"));
    if (Qx_JsEngine_IsFunction(handler)) {
        plumo_call_and_report(handler, exercise, &length, 1);
    }
    Qx_JsEngine_Release(handler);
    Qx_JsAPI_Events_Emit(exercise, prv_id("swimlength"), length);
    Qx_JsEngine_Release(length);
    Qx_JsEngine_Release(exercise);
}
