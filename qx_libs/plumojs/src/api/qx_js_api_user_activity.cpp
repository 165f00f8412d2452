// The "user-activity" module: today's totals, the goals, the active-zone-minute
// breakdown, the minute and day histories, the weekly active zone minutes and
// the "reachgoal" event. Nothing is cached: every property read asks the
// activity port again.
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/qx_js_api_events.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/api/qx_js_api_user.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_activity.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_sensor.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_small.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_user_activity.cpp";

static const tQxJsApiVersion kV41 = {4, 1, 0, ""};
static const tQxJsApiVersion kV5 = {5, 0, 0, ""};
static const tQxJsApiVersion kV51 = {5, 1, 0, ""};
static const tQxJsApiVersion kV6 = {6, 0, 0, ""};
static const tQxJsApiVersion kV81 = {8, 1, 0, ""};
static constexpr int32_t kPermActivity = 0;
static constexpr int32_t kPermHeartRate = 2;

struct tUserActivityState {
    tQxJsValue module;
};

static uint32_t prv_id(const char* name) { return plumo_magic_id_of(name); }
static bool prv_since(const tQxJsApiVersion& v) { return Qx_JsAPI_Version_IsSupportedByApp(&v); }

static tUserActivityState* prv_state() {
    return static_cast<tUserActivityState*>(Qx_JsAPI_ModuleState_Get(kqx_jsapi_slot_user_activity));
}

#define QX_HANDLER(name) \
    static tQxJsValue name(tQxJsValue, tQxJsValue this_value, const tQxJsValue* args, uint32_t argc)

static tQxJsValue prv_value(bool ok, uint32_t v) { return ok ? Qx_JsEngine_Number(v) : Qx_JsEngine_Undefined(); }

// The object's own "adjusted", true only when it is exactly true.
static bool prv_adjusted(tQxJsValue object) {
    tQxJsValue v = plumo_get_property(object, prv_id("adjusted"));
    bool adjusted = Qx_JsEngine_IsBoolean(v) && Qx_JsEngine_GetBoolean(v);
    Qx_JsEngine_Release(v);
    return adjusted;
}

static bool prv_no_altimeter() { return prv_since(kV41) && !Qx_Plumoport_Sensor_IsAvailable(1); }

static void prv_accessor(tQxJsValue object, const char* name, tQxJsNativeHandler getter) {
    plumo_define_accessor(object, prv_id(name), getter, nullptr);
}

static void prv_data(tQxJsValue object, const char* name, tQxJsValue value) {
    plumo_define_data_property(object, prv_id(name), value, false);
}

static void prv_instance(tQxJsValue object, const char* name, const char* cls, tQxJsValue arg = kQxJsNoValue) {
    tQxJsValue v =
        arg != kQxJsNoValue ? plumo_construct(prv_id(cls), &arg, 1) : plumo_construct(prv_id(cls), nullptr, 0);
    prv_data(object, name, v);
    Qx_JsEngine_Release(v);
}

// ---- getters ----

#define QX_ADJUSTED_GETTER(name, op)              \
    QX_HANDLER(name) {                            \
        (void)args, (void)argc;                   \
        bool adjusted = prv_adjusted(this_value); \
        uint32_t v = 0;                           \
        bool ok = op(&v, adjusted);               \
        return prv_value(ok, v);                  \
    }
#define QX_PLAIN_GETTER(name, op)                 \
    QX_HANDLER(name) {                            \
        (void)this_value, (void)args, (void)argc; \
        uint32_t v = 0;                           \
        bool ok = op(&v);                         \
        return prv_value(ok, v);                  \
    }

QX_ADJUSTED_GETTER(prv_steps, Qx_Plumoport_Activity_GetSteps)
QX_ADJUSTED_GETTER(prv_distance, Qx_Plumoport_Activity_GetDistance)
QX_ADJUSTED_GETTER(prv_active_minutes, Qx_Plumoport_Activity_GetActiveMinutes)
QX_ADJUSTED_GETTER(prv_azm_total, Qx_Plumoport_Activity_GetActiveZoneMinutes)
QX_ADJUSTED_GETTER(prv_week_azm, Qx_Plumoport_Activity_GetWeekActiveZoneMinutes)
QX_PLAIN_GETTER(prv_fat_burn, Qx_Plumoport_Activity_GetFatBurnMinutes)
QX_PLAIN_GETTER(prv_cardio, Qx_Plumoport_Activity_GetCardioMinutes)
QX_PLAIN_GETTER(prv_peak, Qx_Plumoport_Activity_GetPeakMinutes)
QX_PLAIN_GETTER(prv_goal_steps, Qx_Plumoport_Goals_GetSteps)
QX_PLAIN_GETTER(prv_goal_distance, Qx_Plumoport_Goals_GetDistance)
QX_PLAIN_GETTER(prv_goal_calories, Qx_Plumoport_Goals_GetCalories)
QX_PLAIN_GETTER(prv_goal_active_minutes, Qx_Plumoport_Goals_GetActiveMinutes)
QX_PLAIN_GETTER(prv_goal_azm, Qx_Plumoport_Goals_GetActiveZoneMinutes)
QX_PLAIN_GETTER(prv_goal_week_azm, Qx_Plumoport_Goals_GetWeekActiveZoneMinutes)

QX_HANDLER(prv_calories) {
    (void)args, (void)argc;
    bool adjusted = prv_adjusted(this_value);
    uint32_t v = 0;
    bool ok = Qx_Plumoport_Activity_GetCalories(&v, adjusted);
    return ok ? Qx_JsEngine_Number(static_cast<int32_t>(v)) : Qx_JsEngine_Undefined();
}

QX_HANDLER(prv_elevation) {
    (void)args, (void)argc;
    if (prv_no_altimeter()) {
        return Qx_JsEngine_Undefined();
    }
    bool adjusted = prv_adjusted(this_value);
    uint32_t v = 0;
    bool ok = Qx_Plumoport_Activity_GetElevationGain(&v, adjusted);
    return prv_value(ok, v);
}

QX_HANDLER(prv_goal_elevation) {
    (void)this_value, (void)args, (void)argc;
    if (prv_no_altimeter()) {
        return Qx_JsEngine_Undefined();
    }
    uint32_t v = 0;
    bool ok = Qx_Plumoport_Goals_GetElevationGain(&v);
    return prv_value(ok, v);
}

QX_HANDLER(prv_primary_goal) {
    (void)this_value, (void)args, (void)argc;
    uint32_t goal = 0;
    if (!Qx_Plumoport_Goals_GetPrimary(&goal)) {
        return Qx_JsEngine_Undefined();
    }
    static const char* const kNames[4] = {"steps", "calories", "distance", "elevationGain"};
    if (goal < 4) {
        return Qx_JsEngine_StringZ(kNames[goal]);
    }
    bool v6 = prv_since(kV6);
    if (goal == 4 && v6) {
        plumo_log(3, "Active Minutes is deprecated. Use Active Zone Minutes instead.");
        return Qx_JsEngine_StringZ("activeZoneMinutes");
    }
    if (goal == 5 && !v6) {
        plumo_log(3, "You need to have SDK 4.2 or later in order to use Active Zone Minutes.");
        return Qx_JsEngine_StringZ("activeMinutes");
    }
    return Qx_JsEngine_StringZ(goal == 4 ? "activeMinutes" : "activeZoneMinutes");
}

// ---- history records ----

static void prv_record_free(void* native) { Qx_Plumoport_Free(native); }
static const tQxJsNativeInfo kRecordInfo = {prv_record_free};

static const tQxActivityHistoryRecord* prv_record(tQxJsValue this_value) {
    void* native = nullptr;
    if (!Qx_JsEngine_IsObject(this_value) || !plumo_object_has_native_type(this_value, &native, &kRecordInfo)) {
        return nullptr;
    }
    return static_cast<const tQxActivityHistoryRecord*>(native);
}

static tQxJsValue prv_field(tQxJsValue this_value, int32_t tQxActivityHistoryRecord::*field) {
    const tQxActivityHistoryRecord* r = prv_record(this_value);
    if (r == nullptr || r->*field == -1) {
        return Qx_JsEngine_Undefined();
    }
    return Qx_JsEngine_Number(r->*field);
}

QX_HANDLER(prv_rec_steps) {
    (void)args, (void)argc;
    return prv_field(this_value, &tQxActivityHistoryRecord::steps);
}
QX_HANDLER(prv_rec_distance) {
    (void)args, (void)argc;
    return prv_field(this_value, &tQxActivityHistoryRecord::distance);
}
QX_HANDLER(prv_rec_calories) {
    (void)args, (void)argc;
    return prv_field(this_value, &tQxActivityHistoryRecord::calories);
}
QX_HANDLER(prv_rec_elevation) {
    (void)args, (void)argc;
    return prv_field(this_value, &tQxActivityHistoryRecord::elevation_gain);
}
QX_HANDLER(prv_rec_average_hr) {
    (void)args, (void)argc;
    return prv_field(this_value, &tQxActivityHistoryRecord::average_heart_rate);
}
QX_HANDLER(prv_rec_resting_hr) {
    (void)args, (void)argc;
    return prv_field(this_value, &tQxActivityHistoryRecord::resting_heart_rate);
}

QX_HANDLER(prv_record_ctor) {
    (void)args, (void)argc;
    auto* r = static_cast<tQxActivityHistoryRecord*>(Qx_Plumoport_Alloc(sizeof(tQxActivityHistoryRecord)));
    if (r == nullptr) {
        return plumo_error_out_of_memory("Couldn't create ActivityHistoryRecord");
    }
    memset(r, 0xFF, sizeof(*r));
    if (!Qx_JsEngine_SetNative(this_value, r, &kRecordInfo)) {
        Qx_Plumoport_Free(r);
    }
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_query(uint32_t argc, const tQxJsValue* args, uint32_t max,
                            bool (*reader)(tQxActivityHistoryRecord*, uint32_t)) {
    tQxJsValue options = Qx_JsEngine_Undefined();
    tPlumoArgDesc any[1] = {{&options, kqx_plumo_arg_any, 1, 0}};
    tQxJsValue error = plumo_args_parse(argc, args, any, 1, false);
    if (!Qx_JsEngine_IsUndefined(error)) {
        return error;
    }
    uint32_t count = max;
    if (!Qx_JsEngine_IsUndefined(options)) {
        tQxJsValue limit =
            Qx_JsEngine_IsObject(options) ? plumo_get_property(options, prv_id("limit")) : Qx_JsEngine_Undefined();
        uint32_t value = 0;
        tPlumoArgDesc desc[1] = {{&value, kqx_plumo_arg_uint32, 0, 0}};
        error = plumo_args_parse(1, &limit, desc, 1, false);
        Qx_JsEngine_Release(limit);
        if (!Qx_JsEngine_IsUndefined(error)) {
            return error;
        }
        count = value < max ? value : max;
    }
    if (count == 0) {
        return Qx_JsEngine_Array(0);
    }
    auto* records =
        static_cast<tQxActivityHistoryRecord*>(Qx_Plumoport_Alloc(count * sizeof(tQxActivityHistoryRecord)));
    if (records == nullptr) {
        return plumo_error_out_of_memory("Couldn't create ActivityHistoryRecord");
    }
    memset(records, 0, count * sizeof(tQxActivityHistoryRecord));
    if (!reader(records, count)) {
        Qx_Plumoport_Free(records);
        return plumo_error_create(kqx_js_error_common, "Could not read history");
    }
    bool activity = Qx_Plumoport_HasPermission(kPermActivity);
    bool heart_rate = Qx_Plumoport_HasPermission(kPermHeartRate);
    tQxJsValue array = Qx_JsEngine_Array(count);
    for (uint32_t i = 0; i < count; ++i) {
        tQxJsValue object = plumo_construct(prv_id("ActivityHistoryRecord"), nullptr, 0);
        void* native = nullptr;
        bool valid = plumo_object_has_native_type(object, &native, &kRecordInfo);
        Qx_Plumoport_Assert(valid, "valid", kQxSource, __LINE__);
        auto* r = static_cast<tQxActivityHistoryRecord*>(native);
        if (activity) {
            r->distance = records[i].distance;
            r->calories = records[i].calories;
            r->steps = records[i].steps;
            r->elevation_gain = records[i].elevation_gain;
        }
        if (heart_rate) {
            r->average_heart_rate = records[i].average_heart_rate;
            r->resting_heart_rate = records[i].resting_heart_rate;
        }
        Qx_JsEngine_Release(Qx_JsEngine_SetIndex(array, i, object));
        Qx_JsEngine_Release(object);
    }
    Qx_Plumoport_Free(records);
    return array;
}

QX_HANDLER(prv_minute_query) {
    (void)this_value;
    return prv_query(argc, args, Qx_Plumoport_Activity_MinuteHistoryMax(), Qx_Plumoport_Activity_ReadMinuteHistory);
}
QX_HANDLER(prv_day_query) {
    (void)this_value;
    return prv_query(argc, args, Qx_Plumoport_Activity_DayHistoryMax(), Qx_Plumoport_Activity_ReadDayHistory);
}

static tQxJsValue prv_history(uint32_t max, tQxJsNativeHandler query) {
    tQxJsValue history = Qx_JsEngine_Object();
    tQxJsValue n = Qx_JsEngine_Number(max);
    prv_data(history, "maxRecordCount", n);
    Qx_JsEngine_Release(n);
    tQxJsValue fn = Qx_JsEngine_Function(query);
    prv_data(history, "query", fn);
    Qx_JsEngine_Release(fn);
    return history;
}

// ---- constructors ----

// The boolean an Activity-like constructor was given: true only when exactly true.
static tQxJsValue prv_adjusted_arg(uint32_t argc, const tQxJsValue* args) {
    bool adjusted = argc > 0 && Qx_JsEngine_IsBoolean(args[0]) && Qx_JsEngine_GetBoolean(args[0]);
    return Qx_JsEngine_Boolean(adjusted);
}

QX_HANDLER(prv_azm_ctor) {
    tQxJsValue adjusted = prv_adjusted_arg(argc, args);
    prv_data(this_value, "adjusted", adjusted);
    if (!Qx_JsEngine_GetBoolean(adjusted)) {
        prv_accessor(this_value, "fatBurn", prv_fat_burn);
        prv_accessor(this_value, "cardio", prv_cardio);
        prv_accessor(this_value, "peak", prv_peak);
    }
    return Qx_JsEngine_Undefined();
}

QX_HANDLER(prv_activity_ctor) {
    tQxJsValue adjusted = prv_adjusted_arg(argc, args);
    prv_data(this_value, "adjusted", adjusted);
    if (prv_since(kV6) && Qx_Plumoport_HasPermission(kPermActivity)) {
        prv_instance(this_value, "activeZoneMinutes", "ActiveZoneMinutes", adjusted);
    }
    return Qx_JsEngine_Undefined();
}

QX_HANDLER(prv_today_ctor) {
    (void)args, (void)argc;
    prv_instance(this_value, "local", "Activity");
    prv_instance(this_value, "adjusted", "Activity", Qx_JsEngine_Boolean(true));
    return Qx_JsEngine_Undefined();
}

QX_HANDLER(prv_goals_ctor) {
    (void)args, (void)argc;
    if (prv_since(kV6) && Qx_Plumoport_HasPermission(kPermActivity)) {
        prv_instance(this_value, "activeZoneMinutes", "ActiveZoneMinutesGoals");
    }
    return Qx_JsEngine_Undefined();
}

QX_HANDLER(prv_plain_ctor) {
    (void)this_value, (void)args, (void)argc;
    return Qx_JsEngine_Undefined();
}

QX_HANDLER(prv_week_activity_ctor) {
    prv_data(this_value, "adjusted", prv_adjusted_arg(argc, args));
    return Qx_JsEngine_Undefined();
}

QX_HANDLER(prv_week_ctor) {
    (void)args, (void)argc;
    prv_instance(this_value, "local", "WeekActivity");
    prv_instance(this_value, "adjusted", "WeekActivity", Qx_JsEngine_Boolean(true));
    return Qx_JsEngine_Undefined();
}

QX_HANDLER(prv_module_ctor) {
    (void)args, (void)argc;
    prv_instance(this_value, "today", "Today");
    prv_instance(this_value, "goals", "Goals");
    if (prv_since(kV5)) {
        tQxJsValue minutes = prv_history(Qx_Plumoport_Activity_MinuteHistoryMax(), prv_minute_query);
        prv_data(this_value, "minuteHistory", minutes);
        Qx_JsEngine_Release(minutes);
        tQxJsValue days = prv_history(Qx_Plumoport_Activity_DayHistoryMax(), prv_day_query);
        prv_data(this_value, "dayHistory", days);
        Qx_JsEngine_Release(days);
    }
    if (prv_since(kV81)) {
        prv_instance(this_value, "week", "Week");
        prv_instance(this_value, "weekGoals", "WeekGoals");
    }
    return Qx_JsEngine_Undefined();
}

// ---- the module ----

static tQxJsValue prv_class(const char* name, tQxJsNativeHandler ctor) {
    return plumo_create_global_class(prv_id(name), ctor);
}

void Qx_JsAPI_UserActivity_Init() {
    tUserActivityState* state = static_cast<tUserActivityState*>(
        Qx_JsAPI_ModuleState_Alloc(kqx_jsapi_slot_user_activity, sizeof(tUserActivityState)));
    state->module = Qx_JsEngine_Undefined();
    bool v6 = prv_since(kV6);

    tQxJsValue module = prv_class("UserActivityModule", prv_module_ctor);
    if (prv_since(kV51)) {
        prv_accessor(module, "primaryGoal", prv_primary_goal);
    }
    Qx_JsEngine_Release(module);
    Qx_JsEngine_Release(prv_class("Today", prv_today_ctor));

    tQxJsValue activity = prv_class("Activity", prv_activity_ctor);
    prv_accessor(activity, "steps", prv_steps);
    prv_accessor(activity, "distance", prv_distance);
    prv_accessor(activity, "calories", prv_calories);
    prv_accessor(activity, "elevationGain", prv_elevation);
    if (!v6) {
        prv_accessor(activity, "activeMinutes", prv_active_minutes);
    }
    Qx_JsEngine_Release(activity);

    tQxJsValue goals = prv_class("Goals", prv_goals_ctor);
    prv_accessor(goals, "steps", prv_goal_steps);
    prv_accessor(goals, "distance", prv_goal_distance);
    prv_accessor(goals, "calories", prv_goal_calories);
    prv_accessor(goals, "elevationGain", prv_goal_elevation);
    if (!v6) {
        prv_accessor(goals, "activeMinutes", prv_goal_active_minutes);
    }
    Qx_JsAPI_Events_InheritEventTarget(goals);
    Qx_JsEngine_Release(goals);

    if (v6) {
        tQxJsValue azm = prv_class("ActiveZoneMinutes", prv_azm_ctor);
        prv_accessor(azm, "total", prv_azm_total);
        Qx_JsEngine_Release(azm);
        tQxJsValue azm_goals = prv_class("ActiveZoneMinutesGoals", prv_plain_ctor);
        prv_accessor(azm_goals, "total", prv_goal_azm);
        Qx_JsEngine_Release(azm_goals);
    }
    if (prv_since(kV5)) {
        tQxJsValue record = prv_class("ActivityHistoryRecord", prv_record_ctor);
        prv_accessor(record, "steps", prv_rec_steps);
        prv_accessor(record, "distance", prv_rec_distance);
        prv_accessor(record, "calories", prv_rec_calories);
        prv_accessor(record, v6 ? "elevationGain" : "floors", prv_rec_elevation);
        prv_accessor(record, "averageHeartRate", prv_rec_average_hr);
        prv_accessor(record, "restingHeartRate", prv_rec_resting_hr);
        Qx_JsEngine_Release(record);
    }
    if (prv_since(kV81)) {
        Qx_JsEngine_Release(prv_class("Week", prv_week_ctor));
        tQxJsValue week_activity = prv_class("WeekActivity", prv_week_activity_ctor);
        prv_accessor(week_activity, "activeZoneMinutes", prv_week_azm);
        Qx_JsEngine_Release(week_activity);
        tQxJsValue week_goals = prv_class("WeekGoals", prv_plain_ctor);
        prv_accessor(week_goals, "activeZoneMinutes", prv_goal_week_azm);
        Qx_JsAPI_Events_InheritEventTarget(week_goals);
        Qx_JsEngine_Release(week_goals);
    }
    Qx_Plumoport_Goals_Subscribe(v6 ? 0x2Fu : 0x1Fu, true);
}

tQxJsValue Qx_JsAPI_UserActivity_Get() {
    if (!Qx_Plumoport_HasPermission(kPermActivity)) {
        plumo_print_no_permission("user activity");
    }
    tUserActivityState* state = prv_state();
    Qx_Plumoport_Assert(state != nullptr && Qx_JsEngine_IsUndefined(state->module),
                        "jerry_value_is_undefined(state->module)", kQxSource, __LINE__);
    state->module = plumo_construct(prv_id("UserActivityModule"), nullptr, 0);
    return Qx_JsEngine_Copy(state->module);
}

void Qx_JsAPI_UserActivity_Deinit() {
    Qx_Plumoport_Goals_Unsubscribe();
    tUserActivityState* state = prv_state();
    if (state != nullptr) {
        Qx_JsEngine_Release(state->module);
    }
    Qx_JsAPI_ModuleState_Free(kqx_jsapi_slot_user_activity);
}

static void prv_deliver(tQxJsValue module, const char* name) {
    tQxJsValue target = plumo_get_property(module, prv_id(name));
    if (Qx_JsEngine_IsObject(target)) {
        tQxJsValue handler = plumo_get_property(target, prv_id("onreachgoal"));
        if (Qx_JsEngine_IsFunction(handler)) {
            tQxJsValue undefined = Qx_JsEngine_Undefined();
            plumo_call_and_report(handler, target, &undefined, 1);
        }
        Qx_JsEngine_Release(handler);
        Qx_JsAPI_Events_Emit(target, prv_id("reachgoal"), kQxJsNoValue);
    }
    Qx_JsEngine_Release(target);
}

void Qx_JsAPI_UserActivity_OnGoals(bool daily, bool weekly) {
    tUserActivityState* state = prv_state();
    if (state == nullptr || !Qx_JsEngine_IsObject(state->module)) {
        return;
    }
    if (daily) {
        prv_deliver(state->module, "goals");
    }
    if (weekly && prv_since(kV81)) {
        prv_deliver(state->module, "weekGoals");
    }
}
