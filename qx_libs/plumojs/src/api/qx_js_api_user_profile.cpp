// The "user-profile" and "user-settings" modules over the profile and settings
// ports: every property reads its source again.
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/api/qx_js_api_user.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_sensor.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_settings.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_small.h"

// Version tested before the profile module gains its "default" property.
static const tQxJsApiVersion kV2 = {2, 0, 0, ""};
// Version tested before User gains its "maxHeartRate" accessor.
static const tQxJsApiVersion kV7 = {7, 0, 0, ""};
// Permission number asked for in Qx_JsAPI_UserProfile_Get.
static constexpr int32_t kPermUserProfile = 1;

// The class and property calls below take a numeric name id, so the readable names in this code
// are looked up here first.
static uint32_t prv_id(const char* name) { return plumo_magic_id_of(name); }

// The shared native handler signature. The first parameter stays unnamed because no handler body
// here uses it; bodies cast the named ones they ignore to void.
#define QX_HANDLER(name) \
    static tQxJsValue name(tQxJsValue, tQxJsValue this_value, const tQxJsValue* args, uint32_t argc)

// A failed port read becomes undefined rather than the zero v started with. Callers store the port
// result in ok before passing v, because C++ does not fix the order of argument evaluation and v
// could otherwise be read before the port wrote it.
static tQxJsValue prv_u32(bool ok, uint32_t v) { return ok ? Qx_JsEngine_Number(v) : Qx_JsEngine_Undefined(); }
static tQxJsValue prv_f64(bool ok, double v) { return ok ? Qx_JsEngine_Number(v) : Qx_JsEngine_Undefined(); }
// The text is chosen even when ok is false and is then ignored, so callers must pass a valid
// terminated string in both cases.
static tQxJsValue prv_text(bool ok, const char* text) {
    return ok ? Qx_JsEngine_StringZ(text) : Qx_JsEngine_Undefined();
}

// A data property holding a new instance of a registered class.
static void prv_define_instance(tQxJsValue object, const char* property, const char* cls) {
    // The class is looked up by name at this moment, so its registration must have run before the
    // owning object is constructed.
    tQxJsValue v = plumo_construct(prv_id(cls), nullptr, 0);
    plumo_define_data_property(object, prv_id(property), v, false);
    // The local handle is given back once the property has been defined.
    Qx_JsEngine_Release(v);
}

// The null setter leaves the property without a write path. The getter sits on the prototype, so
// instances carry no copy of the value that could go stale.
static void prv_accessor(tQxJsValue proto, const char* name, tQxJsNativeHandler getter) {
    plumo_define_accessor(proto, prv_id(name), getter, nullptr);
}

// ==== user profile ====

#define QX_PROFILE_U32(name, op)                  \
    QX_HANDLER(name) {                            \
        (void)this_value, (void)args, (void)argc; \
        uint32_t v = 0;                           \
        bool ok = op(&v);                         \
        return prv_u32(ok, v);                    \
    }
// Differs from the U32 form in the type handed to the port: op must take a double pointer here and
// a uint32_t pointer there.
#define QX_PROFILE_F64(name, op)                  \
    QX_HANDLER(name) {                            \
        (void)this_value, (void)args, (void)argc; \
        double v = 0;                             \
        bool ok = op(&v);                         \
        return prv_f64(ok, v);                    \
    }

// Each line expands to a full getter. They ignore this_value, so the result does not depend on
// which User or Stride instance is read.
QX_PROFILE_U32(prv_age, Qx_Plumoport_UserProfile_GetAge)
QX_PROFILE_F64(prv_height, Qx_Plumoport_UserProfile_GetHeight)
QX_PROFILE_F64(prv_weight, Qx_Plumoport_UserProfile_GetWeight)
QX_PROFILE_U32(prv_bmr, Qx_Plumoport_UserProfile_GetBmr)
QX_PROFILE_U32(prv_resting, Qx_Plumoport_UserProfile_GetRestingHeartRate)
QX_PROFILE_U32(prv_max, Qx_Plumoport_UserProfile_GetMaxHeartRate)
QX_PROFILE_F64(prv_walk, Qx_Plumoport_UserProfile_GetWalkStride)
QX_PROFILE_F64(prv_run, Qx_Plumoport_UserProfile_GetRunStride)

QX_HANDLER(prv_gender) {
    (void)this_value, (void)args, (void)argc;
    // The flag starts at 0, which would read as "male", but a failed call returns undefined, so
    // that default is not reported as a gender.
    uint32_t female = 0;
    bool ok = Qx_Plumoport_UserProfile_GetGender(&female);
    return prv_text(ok, female != 0 ? "female" : "male");
}

// Maps a heart rate to a zone name. The port's zone number is translated through one of two
// tables, depending on whether the user has custom zones.
QX_HANDLER(prv_heart_rate_zone) {
    (void)this_value;
    uint8_t rate = 0;
    // One required argument converted to uint8: 255.4 is stored as 255, while 256 is refused. The
    // false passed below marks an argument list, not a property setter.
    tPlumoArgDesc desc[1] = {{&rate, kqx_plumo_arg_uint8, 0, 0}};
    tQxJsValue error = plumo_args_parse(argc, args, desc, 1, false);
    // Undefined means the argument was accepted; anything else is the error value and goes
    // straight back to the script, before rate is used.
    if (!Qx_JsEngine_IsUndefined(error)) {
        return error;
    }
    uint8_t zone = Qx_Plumoport_HeartRate_GetZone(rate);
    // Zones 0 and 5 have no name in either table. They must be dropped first, since the last
    // branch of both chains below would otherwise name them "above-custom" or "peak".
    if (zone == 0 || zone == 5) {
        return Qx_JsEngine_Undefined();
    }
    // With custom zones, 3 and 4 both become "above-custom"; without them, 3 is "cardio" and 4 is
    // "peak".
    if (Qx_Plumoport_UserProfile_HasCustomZones()) {
        return Qx_JsEngine_StringZ(zone == 1 ? "below-custom" : zone == 2 ? "custom" : "above-custom");
    }
    return Qx_JsEngine_StringZ(zone == 1 ? "out-of-range" : zone == 2 ? "fat-burn" : zone == 3 ? "cardio" : "peak");
}

// Nothing to set up: walk and run are accessors on the prototype.
QX_HANDLER(prv_stride_ctor) {
    (void)this_value, (void)args, (void)argc;
    return Qx_JsEngine_Undefined();
}

// Gives every User its own Stride instance as a data property.
QX_HANDLER(prv_user_ctor) {
    (void)args, (void)argc;
    prv_define_instance(this_value, "stride", "Stride");
    return Qx_JsEngine_Undefined();
}

QX_HANDLER(prv_profile_module_ctor) {
    (void)args, (void)argc;
    // One User serves both property names, so "user" and "default" are the same object. Its handle
    // is needed until the second definition and is released after it.
    tQxJsValue user = plumo_construct(prv_id("User"), nullptr, 0);
    plumo_define_data_property(this_value, prv_id("user"), user, false);
    if (Qx_JsAPI_Version_IsSupportedByApp(&kV2)) {
        plumo_define_data_property(this_value, prv_id("default"), user, false);
    }
    Qx_JsEngine_Release(user);
    return Qx_JsEngine_Undefined();
}

// Registers the classes that Qx_JsAPI_UserProfile_Get constructs, so it has to run first.
void Qx_JsAPI_UserProfile_Init() {
    // No accessors are added to this class, so the returned handle is released at once.
    Qx_JsEngine_Release(plumo_create_global_class(prv_id("UserProfileModule"), prv_profile_module_ctor));
    tQxJsValue user = plumo_create_global_class(prv_id("User"), prv_user_ctor);
    prv_accessor(user, "age", prv_age);
    prv_accessor(user, "height", prv_height);
    prv_accessor(user, "gender", prv_gender);
    prv_accessor(user, "weight", prv_weight);
    prv_accessor(user, "bmr", prv_bmr);
    prv_accessor(user, "restingHeartRate", prv_resting);
    if (Qx_JsAPI_Version_IsSupportedByApp(&kV7)) {
        prv_accessor(user, "maxHeartRate", prv_max);
    }
    // A function value rather than an accessor, because the script calls it with a heart rate.
    tQxJsValue fn = Qx_JsEngine_Function(prv_heart_rate_zone);
    plumo_define_data_property(user, prv_id("heartRateZone"), fn, false);
    Qx_JsEngine_Release(fn);
    Qx_JsEngine_Release(user);
    // Registering Stride after User works because prv_user_ctor looks "Stride" up when a User is
    // constructed, not when the class is registered.
    tQxJsValue stride = plumo_create_global_class(prv_id("Stride"), prv_stride_ctor);
    prv_accessor(stride, "walk", prv_walk);
    prv_accessor(stride, "run", prv_run);
    Qx_JsEngine_Release(stride);
}

tQxJsValue Qx_JsAPI_UserProfile_Get() {
    // A missing permission prints a message and the module is still constructed, so the caller
    // gets an object either way.
    if (!Qx_Plumoport_HasPermission(kPermUserProfile)) {
        plumo_print_no_permission("user profile");
    }
    return plumo_construct(prv_id("UserProfileModule"), nullptr, 0);
}

// ==== user settings ====

QX_HANDLER(prv_distance) {
    (void)this_value, (void)args, (void)argc;
    uint32_t v = 0;
    bool ok = Qx_Plumoport_Settings_GetDistanceUnits(&v);
    // Zero is "us" and any other value is "metric".
    return prv_text(ok, v != 0 ? "metric" : "us");
}
QX_HANDLER(prv_temperature) {
    (void)this_value, (void)args, (void)argc;
    uint32_t fahrenheit = 0;
    bool ok = Qx_Plumoport_Settings_GetTemperatureUnits(&fahrenheit);
    return prv_text(ok, fahrenheit != 0 ? "F" : "C");
}
// Has two answers where prv_body_weight has three: a port value of 2 reads as "metric" here and as
// "stone" there, while 0 is "us" in both.
QX_HANDLER(prv_weight_units) {
    (void)this_value, (void)args, (void)argc;
    uint32_t v = 0;
    bool ok = Qx_Plumoport_Settings_GetWeightUnits(&v);
    return prv_text(ok, v == 0 ? "us" : "metric");
}
QX_HANDLER(prv_body_weight) {
    (void)this_value, (void)args, (void)argc;
    uint32_t v = 0;
    bool ok = Qx_Plumoport_Settings_GetWeightUnits(&v);
    return prv_text(ok, v == 0 ? "us" : v == 2 ? "stone" : "metric");
}
QX_HANDLER(prv_volume) {
    (void)this_value, (void)args, (void)argc;
    uint32_t v = 0;
    bool ok = Qx_Plumoport_Settings_GetVolumeUnits(&v);
    return prv_text(ok, v != 0 ? "metric" : "us");
}
QX_HANDLER(prv_pool_length) {
    (void)this_value, (void)args, (void)argc;
    double v = 0;
    bool ok = Qx_Plumoport_Settings_GetPoolLength(&v);
    return prv_f64(ok, v);
}
QX_HANDLER(prv_language) {
    (void)this_value, (void)args, (void)argc;
    // Room for five characters and the terminator. Zero filling keeps the text terminated even if
    // the port call writes nothing.
    char text[6] = {};
    bool ok = Qx_Plumoport_Settings_GetLocale(text);
    return prv_text(ok, text);
}
QX_HANDLER(prv_airplane) {
    (void)this_value, (void)args, (void)argc;
    uint32_t v = 0;
    // The condition is complete before either branch is evaluated, so v is read after the port has
    // had its chance to write it.
    return Qx_Plumoport_Settings_GetAirplaneMode(&v) ? Qx_JsEngine_Boolean(v != 0) : Qx_JsEngine_Undefined();
}
QX_HANDLER(prv_clock_display) {
    (void)this_value, (void)args, (void)argc;
    // Room for three characters and the terminator, zero-filled for the same reason as in
    // prv_language.
    char text[4] = {};
    bool ok = Qx_Plumoport_Settings_GetClockDisplay(text);
    return prv_text(ok, text);
}
QX_HANDLER(prv_first_day) {
    (void)this_value, (void)args, (void)argc;
    int32_t v = 0;
    return Qx_Plumoport_Settings_GetFirstDayOfWeek(&v) ? Qx_JsEngine_Number(v) : Qx_JsEngine_Undefined();
}

// Shared by the five settings group classes, whose instances hold no state of their own.
QX_HANDLER(prv_plain_ctor) {
    (void)this_value, (void)args, (void)argc;
    return Qx_JsEngine_Undefined();
}

// Builds the five groups along with the settings object. The class names must match those
// registered in Qx_JsAPI_UserSettings_Init, since the name is the sole link between them.
QX_HANDLER(prv_settings_ctor) {
    (void)args, (void)argc;
    prv_define_instance(this_value, "units", "UnitSettings");
    prv_define_instance(this_value, "exercise", "ExerciseSettings");
    prv_define_instance(this_value, "locale", "LocaleSettings");
    prv_define_instance(this_value, "device", "DeviceSettings");
    prv_define_instance(this_value, "preferences", "PreferencesSettings");
    return Qx_JsEngine_Undefined();
}

void Qx_JsAPI_UserSettings_Init() {
    Qx_JsEngine_Release(plumo_create_global_class(prv_id("UserSettings"), prv_settings_ctor));
    tQxJsValue units = plumo_create_global_class(prv_id("UnitSettings"), prv_plain_ctor);
    prv_accessor(units, "distance", prv_distance);
    // Speed and height reuse the distance getter, so these three properties follow the same
    // setting.
    prv_accessor(units, "speed", prv_distance);
    prv_accessor(units, "height", prv_distance);
    prv_accessor(units, "temperature", prv_temperature);
    prv_accessor(units, "weight", prv_weight_units);
    prv_accessor(units, "bodyWeight", prv_body_weight);
    prv_accessor(units, "volume", prv_volume);
    Qx_JsEngine_Release(units);
    tQxJsValue exercise = plumo_create_global_class(prv_id("ExerciseSettings"), prv_plain_ctor);
    prv_accessor(exercise, "poolLength", prv_pool_length);
    Qx_JsEngine_Release(exercise);
    tQxJsValue locale = plumo_create_global_class(prv_id("LocaleSettings"), prv_plain_ctor);
    prv_accessor(locale, "language", prv_language);
    Qx_JsEngine_Release(locale);
    tQxJsValue device = plumo_create_global_class(prv_id("DeviceSettings"), prv_plain_ctor);
    prv_accessor(device, "airplaneModeEnabled", prv_airplane);
    Qx_JsEngine_Release(device);
    tQxJsValue preferences = plumo_create_global_class(prv_id("PreferencesSettings"), prv_plain_ctor);
    prv_accessor(preferences, "clockDisplay", prv_clock_display);
    prv_accessor(preferences, "firstDayOfWeek", prv_first_day);
    Qx_JsEngine_Release(preferences);
}

// Unlike the user profile, this asks for no permission. Qx_JsAPI_UserSettings_Init must have
// registered the classes before.
tQxJsValue Qx_JsAPI_UserSettings_Get() { return plumo_construct(prv_id("UserSettings"), nullptr, 0); }
