/*
 * Gives scripts a display object for power, brightness and always-on mode, and passes display
 * changes back to them. Initialisation allocates one state record in a module slot and builds the
 * classes; the getter may then run once and keeps a reference to the module, which the change
 * notification uses to find the display object. Setters check their argument, then update the
 * record, the port or both. The always-on setting is cached in the record and refreshed by its own
 * notification. Teardown releases the module before freeing the slot.
 */
#include "qx_libs/plumojs/src/api/qx_js_api_display.h"

#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api_events.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_small.h"
#include "qx_private/qx_gui/qx_gui_wm.h"
#include "qx_private/qx_service/qx_service_display.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_display.cpp";

// Lives in the module slot from initialisation to teardown; functions that can run outside that
// span check for a null record.
struct tDisplayState {
    // Holds kQxJsNoValue until the getter runs; the reference kept afterwards is released at
    // teardown.
    tQxJsValue module;
    // Brightness from 0 to 1, used when the version check for 5.0.0 fails; otherwise preset is
    // used instead.
    double override_value;
    uint32_t preset;
    // Guards both brightness fields: while it is 0 their contents are stale and must not be read.
    uint8_t override_set;
    // What the script asked for, kept apart from aod_enabled, the cached system setting.
    uint8_t aod_allowed;
    uint8_t aod_enabled;
};

static const tQxJsApiVersion kV2 = {2, 0, 0, ""};
static const tQxJsApiVersion kV5 = {5, 0, 0, ""};
static const tQxJsApiVersion kV51 = {5, 1, 0, ""};
// The index is both the stored preset and the number handed to the port, so the order matters:
// "normal" is 1.
static const char* const kPresetNames[3] = {"dim", "normal", "max"};

static tDisplayState* prv_state() {
    return static_cast<tDisplayState*>(Qx_JsAPI_ModuleState_Get(kqx_jsapi_slot_display));
}

static bool prv_wm_aod_active() {
    bool active = false;
    Qx_WM_GetAodActive(&active);
    return active;
}

// The application's flag in setting 37: a clock face shows its always-on face
// only when the user enabled it.
static void prv_publish_app_aod(tDisplayState* s) {
    bool flag = s->aod_allowed != 0;
    // Only the published flag is masked; aod_allowed keeps the script's wish. With allowed 1 and
    // enabled 0, a clock face publishes false and any other process type true, and a clock face
    // publishes true again once the setting returns.
    if (Qx_Plumoport_GetProcessType() == kqx_plumoport_process_clockface && s->aod_enabled == 0) {
        flag = false;
    }
    Qx_Plumoport_Display_SetAppAod(flag);
}

// On failure out is untouched and error holds the value the setter must return to the engine; on
// success error is left alone.
static bool prv_bool_arg(const tQxJsValue* args, uint32_t argc, bool* out, tQxJsValue* error) {
    if (argc == 0 || !Qx_JsEngine_IsBoolean(args[0])) {
        *error = argc == 0 ? plumo_error_not_enough_args() : plumo_error_property_type(args[0], "Boolean");
        return false;
    }
    *out = Qx_JsEngine_GetBoolean(args[0]);
    return true;
}

static tQxJsValue prv_get_on(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Boolean(Qx_JsAPI_Display_IsOn());
}
static tQxJsValue prv_set_on(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    bool on = false;
    tQxJsValue err = kQxJsNoValue;
    if (!prv_bool_arg(args, argc, &on, &err)) {
        return err;
    }
    // Switching on pokes the backlight only if the display is off or in always-on mode. Setting
    // true on a fully lit display does nothing, so it does not count as a poke.
    if (!on) {
        Qxpub_Display_SetOn(false);
    } else if (!Qxpub_Display_IsOn() || prv_wm_aod_active()) {
        Qxpub_Backlight_Poke();
    }
    return Qx_JsEngine_Undefined();
}
static tQxJsValue prv_get_auto_off(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Boolean(!Qxpub_Display_IsStayOn());
}
static tQxJsValue prv_set_auto_off(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    bool auto_off = false;
    tQxJsValue err = kQxJsNoValue;
    if (!prv_bool_arg(args, argc, &auto_off, &err)) {
        return err;
    }
    // Script and port use opposite senses: autoOff false overrides the timeout with true. In the
    // other branch nothing changes and the script sees no error, only a console message.
    if (!Qxpub_Display_TypeQuerySupported()) {
        Qxpub_Display_OverrideTimeout(!auto_off);
    } else {
        Qx_Plumoport_SendHostConsoleMessage(2, "Device display type does not support disabling \"autoOff\"\n");
    }
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_get_override(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    tDisplayState* s = prv_state();
    if (s == nullptr || s->override_set == 0) {
        return Qx_JsEngine_Undefined();
    }
    // The setter makes the same version check, so the field read here is the one it wrote.
    if (Qx_JsAPI_Version_IsSupportedByApp(&kV5)) {
        // Keeps the index inside the three-entry name table.
        if (s->preset > 2) {
            return plumo_error_create(kqx_js_error_common, "display brightness value is invalid");
        }
        return Qx_JsEngine_StringZ(kPresetNames[s->preset]);
    }
    return Qx_JsEngine_Number(s->override_value);
}

static tQxJsValue prv_set_override(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    tDisplayState* s = prv_state();
    Qx_Plumoport_Assert(s != nullptr, "display state", kQxSource, __LINE__);
    // A missing argument counts as undefined: the override is dropped and the port goes back to
    // its own brightness.
    if (argc == 0 || Qx_JsEngine_IsUndefined(args[0])) {
        s->override_set = 0;
        Qx_Plumoport_Display_ResetBrightness();
        return Qx_JsEngine_Undefined();
    }
    if (Qx_JsAPI_Version_IsSupportedByApp(&kV5)) {
        for (uint32_t i = 0; i < 3; ++i) {
            if (plumo_string_equals(args[0], kPresetNames[i])) {
                s->preset = i;
                s->override_set = 1;
                Qx_Plumoport_Display_SetBrightnessPreset(i);
                return Qx_JsEngine_Undefined();
            }
        }
        // Reached when no name matched; the previous override and the port's brightness stay as
        // they were.
        return plumo_error_create(kqx_js_error_common, "display brightness value is invalid");
    }
    if (!Qx_JsEngine_IsNumber(args[0])) {
        return plumo_error_property_type(args[0], "Number or undefined");
    }
    double v = Qx_JsEngine_GetNumber(args[0]);
    // 1.7 becomes 1, -0.2 becomes 0 and 0.4 is kept; the clamped value is what the getter later
    // returns.
    v = v > 1 ? 1 : (v >= 0 ? v : 0);  // not-a-number is 0
    s->override_value = v;
    s->override_set = 1;
    Qx_Plumoport_Display_SetBrightness(v);
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_poke(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    Qxpub_Backlight_Poke();
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_get_aod_active(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    tDisplayState* s = prv_state();
    return Qx_JsEngine_Boolean(prv_wm_aod_active() && s != nullptr && s->aod_allowed != 0);
}
static tQxJsValue prv_get_aod_allowed(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    tDisplayState* s = prv_state();
    return Qx_JsEngine_Boolean(s != nullptr && s->aod_allowed != 0);
}
static tQxJsValue prv_set_aod_allowed(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    bool allowed = false;
    tQxJsValue err = kQxJsNoValue;
    if (!prv_bool_arg(args, argc, &allowed, &err)) {
        return err;
    }
    // Checked after the argument type, so a wrong type is still an error, while a missing
    // permission is only logged and leaves the flag unchanged for true and false alike.
    if (!Qx_Plumoport_HasPermission(9)) {
        plumo_log(4, "Cannot enable app AOD mode since permission was not granted");
        return Qx_JsEngine_Undefined();
    }
    tDisplayState* s = prv_state();
    Qx_Plumoport_Assert(s != nullptr, "display state", kQxSource, __LINE__);
    s->aod_allowed = allowed ? 1 : 0;
    prv_publish_app_aod(s);
    return Qx_JsEngine_Undefined();
}
static tQxJsValue prv_get_aod_available(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Boolean(Qxpub_Display_TypeQuerySupported());
}
static tQxJsValue prv_get_aod_enabled(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    tDisplayState* s = prv_state();
    return Qx_JsEngine_Boolean(s != nullptr && s->aod_enabled != 0);
}

static tQxJsValue prv_display_ctor(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Undefined();
}
static tQxJsValue prv_module_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    tQxJsValue display = plumo_construct(plumo_magic_id_of("Display"), nullptr, 0);
    plumo_define_data_property(this_value, plumo_magic_id_of("display"), display, false);
    if (Qx_JsAPI_Version_IsSupportedByApp(&kV2)) {
        plumo_define_data_property(this_value, plumo_magic_id_of("default"), display, false);
    }
    Qx_JsEngine_Release(display);
    return Qx_JsEngine_Undefined();
}

void Qx_JsAPI_Display_Init() {
    // Comes before the flag is read back below, so aod_allowed starts from the port's answer after
    // this reset.
    Qx_Plumoport_Display_SetAppAod(false);
    tDisplayState* s =
        static_cast<tDisplayState*>(Qx_JsAPI_ModuleState_Alloc(kqx_jsapi_slot_display, sizeof(tDisplayState)));
    Qx_Plumoport_Assert(s != nullptr, "display state", kQxSource, __LINE__);
    // The getter, the change notification and teardown all compare against this marker.
    s->module = kQxJsNoValue;
    s->aod_allowed = Qx_Plumoport_Display_GetAppAod() ? 1 : 0;
    s->aod_enabled = Qx_Plumoport_Display_IsAodEnabled() ? 1 : 0;
    Qx_JsEngine_Release(plumo_create_class_on_global(plumo_magic_id_of("DisplayModule"), prv_module_ctor));
    tQxJsValue proto = plumo_create_class_on_global(plumo_magic_id_of("Display"), prv_display_ctor);
    // Joins the prototype to the event target, because change events are emitted on the display
    // object.
    Qx_JsAPI_Events_InheritEventTarget(proto);
    plumo_define_accessor(proto, plumo_magic_id_of("on"), prv_get_on, prv_set_on);
    plumo_define_accessor(proto, plumo_magic_id_of("autoOff"), prv_get_auto_off, prv_set_auto_off);
    plumo_define_accessor(proto, plumo_magic_id_of("brightnessOverride"), prv_get_override, prv_set_override);
    plumo_add_function_if_absent(proto, plumo_magic_id_of("poke"), prv_poke);
    if (Qx_JsAPI_Version_IsSupportedByApp(&kV51)) {
        plumo_define_accessor(proto, plumo_magic_id_of("aodActive"), prv_get_aod_active, nullptr);
        plumo_define_accessor(proto, plumo_magic_id_of("aodAllowed"), prv_get_aod_allowed, prv_set_aod_allowed);
        plumo_define_accessor(proto, plumo_magic_id_of("aodAvailable"), prv_get_aod_available, nullptr);
        plumo_define_accessor(proto, plumo_magic_id_of("aodEnabled"), prv_get_aod_enabled, nullptr);
    }
    Qx_JsEngine_Release(proto);
    Qx_Plumoport_Display_Register();
}

tQxJsValue Qx_JsAPI_Display_Get() {
    tDisplayState* s = prv_state();
    // A second call would overwrite the stored reference without releasing it, so the getter is
    // limited to one call per initialisation.
    Qx_Plumoport_Assert(s != nullptr && s->module == kQxJsNoValue, "display module once", kQxSource, __LINE__);
    s->module = plumo_construct(plumo_magic_id_of("DisplayModule"), nullptr, 0);
    // The caller gets its own reference; the record's stays valid until teardown.
    return Qx_JsEngine_Copy(s->module);
}

void Qx_JsAPI_Display_Deinit() {
    // Done before the null check, so the port is unregistered even when there is no record.
    Qx_Plumoport_Display_Unregister();
    tDisplayState* s = prv_state();
    if (s == nullptr) {
        return;
    }
    if (s->module != kQxJsNoValue) {
        Qx_JsEngine_Release(s->module);
    }
    Qx_JsAPI_ModuleState_Free(kqx_jsapi_slot_display);
}

// In always-on mode with the setting enabled, the display counts as on only if the script allowed
// that mode: a lit panel with enabled 1 and allowed 0 reads as false. Otherwise the system's
// answer is passed through.
bool Qx_JsAPI_Display_IsOn() {
    bool on = Qxpub_Display_IsOn();
    tDisplayState* s = prv_state();
    if (s != nullptr && prv_wm_aod_active() && s->aod_enabled != 0) {
        on = on && s->aod_allowed != 0;
    }
    return on;
}

// Runs the onchange handler first, then the listeners for "change". Does nothing until the module
// has been handed out, since no script can hold the display object before that.
void Qx_JsAPI_Display_OnChange() {
    tDisplayState* s = prv_state();
    if (s == nullptr || s->module == kQxJsNoValue) {
        return;
    }
    // Looked up through the module on every change; the reference is held until both the handler
    // and the listeners have run.
    tQxJsValue display = plumo_get_property(s->module, plumo_magic_id_of("display"));
    if (!Qx_JsEngine_IsObject(display)) {
        Qx_JsEngine_Release(display);
        return;
    }
    tQxJsValue undefined = Qx_JsEngine_Undefined();
    tQxJsValue handler = plumo_get_property(display, plumo_magic_id_of("onchange"));
    if (Qx_JsEngine_IsFunction(handler)) {
        plumo_call_and_report(handler, display, &undefined, 1);
    }
    Qx_JsEngine_Release(handler);
    Qx_JsEngine_Release(undefined);
    Qx_JsAPI_Events_Emit(display, plumo_magic_id_of("change"), kQxJsNoValue);
    Qx_JsEngine_Release(display);
}

void Qx_JsAPI_Display_OnAodSettingChanged() {
    tDisplayState* s = prv_state();
    if (s == nullptr) {
        return;
    }
    // Cache first, then the published flag, then the scripts, so a handler that reads aodEnabled
    // or on already sees the new setting.
    s->aod_enabled = Qx_Plumoport_Display_IsAodEnabled() ? 1 : 0;
    prv_publish_app_aod(s);
    Qx_JsAPI_Display_OnChange();
}
