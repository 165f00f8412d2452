/*
 * Shows the charger and the battery to scripts and passes their changes on as events. Init defines
 * the classes, and Get then constructs the one module object, whose constructor creates the
 * charger and battery objects and registers with the power port. The getters query the system at
 * each read, so no level or flag is stored. Both change entry points share one routine that finds
 * its target as a property of the stored module object, and Deinit releases that object together
 * with the state block.
 */
#include "qx_libs/plumojs/src/api/qx_js_api_power.h"

#include "products/common/src/vimo_stubs/qx_power_sim.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api_events.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_power.cpp";

// The module holds one reference of its own to the module object; kQxJsNoValue stands for not
// constructed yet.
struct tPowerState {
    tQxJsValue module;
};

// The module object's native pointer: releasing the object unregisters.
static const tQxJsNativeInfo kPowerNative = {Qx_Plumoport_Power_Unregister};

static tPowerState* prv_state() { return static_cast<tPowerState*>(Qx_JsAPI_ModuleState_Get(kqx_jsapi_slot_power)); }

static tQxJsValue prv_get_connected(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Boolean(Qxpub_Charger_IsConnected());
}
static tQxJsValue prv_get_charge_level(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Number(Qxpub_Battery_GetLevel());
}
static tQxJsValue prv_get_charging(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Boolean(Qxpub_Charger_IsCharging());
}

static tQxJsValue prv_empty_ctor(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_module_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    // No data is attached, only the free callback. It is set before the registration below, so the
    // object already carries its way to unregister.
    Qx_JsEngine_SetNative(this_value, nullptr, &kPowerNative);
    // The class is looked up by name, so Init must have defined Charger and Battery before the
    // module is constructed. The property keeps the object alive once the local reference is
    // released.
    tQxJsValue charger = plumo_construct(plumo_magic_id_of("Charger"), nullptr, 0);
    plumo_define_data_property(this_value, plumo_magic_id_of("charger"), charger, false);
    Qx_JsEngine_Release(charger);
    tQxJsValue battery = plumo_construct(plumo_magic_id_of("Battery"), nullptr, 0);
    plumo_define_data_property(this_value, plumo_magic_id_of("battery"), battery, false);
    Qx_JsEngine_Release(battery);
    Qx_Plumoport_Power_Register();
    return Qx_JsEngine_Undefined();
}

void Qx_JsAPI_Power_Init() {
    tPowerState* s = static_cast<tPowerState*>(Qx_JsAPI_ModuleState_Alloc(kqx_jsapi_slot_power, sizeof(tPowerState)));
    Qx_Plumoport_Assert(s != nullptr, "power state", kQxSource, __LINE__);
    s->module = kQxJsNoValue;
    Qx_JsEngine_Release(plumo_create_global_class(plumo_magic_id_of("PowerModule"), prv_module_ctor));
    tQxJsValue charger = plumo_create_global_class(plumo_magic_id_of("Charger"), prv_empty_ctor);
    Qx_JsAPI_Events_InheritEventTarget(charger);
    plumo_define_accessor(charger, plumo_magic_id_of("connected"), prv_get_connected, nullptr);
    // Both names share one getter and so give the same answer.
    plumo_define_accessor(charger, plumo_magic_id_of("powerIsGood"), prv_get_connected, nullptr);
    Qx_JsEngine_Release(charger);
    tQxJsValue battery = plumo_create_global_class(plumo_magic_id_of("Battery"), prv_empty_ctor);
    Qx_JsAPI_Events_InheritEventTarget(battery);
    plumo_define_accessor(battery, plumo_magic_id_of("chargeLevel"), prv_get_charge_level, nullptr);
    plumo_define_accessor(battery, plumo_magic_id_of("charging"), prv_get_charging, nullptr);
    Qx_JsEngine_Release(battery);
}

tQxJsValue Qx_JsAPI_Power_Get() {
    tPowerState* s = prv_state();
    // A second Get without a new Init trips this assertion. The require code caches the first
    // result, so it calls Get once per load.
    Qx_Plumoport_Assert(s != nullptr && s->module == kQxJsNoValue, "jerry_value_is_undefined(state->module)", kQxSource,
                        __LINE__);
    s->module = plumo_construct(plumo_magic_id_of("PowerModule"), nullptr, 0);
    // The state keeps its reference and the caller receives a separate one to release.
    return Qx_JsEngine_Copy(s->module);
}

void Qx_JsAPI_Power_Deinit() {
    // Unregistering can happen again when the last reference to the module object goes, through
    // its free callback, so the call has to bear repetition. It comes before the state check and
    // runs even without state.
    Qx_Plumoport_Power_Unregister();
    tPowerState* s = prv_state();
    if (s == nullptr) {
        return;
    }
    if (s->module != kQxJsNoValue) {
        Qx_JsEngine_Release(s->module);
    }
    Qx_JsAPI_ModuleState_Free(kqx_jsapi_slot_power);
}

static void prv_notify(const char* member) {
    tPowerState* s = prv_state();
    // A change that arrives before Get has stored the module, or after Deinit, is dropped.
    if (s == nullptr || s->module == kQxJsNoValue) {
        return;
    }
    tQxJsValue target = plumo_get_property(s->module, plumo_magic_id_of(member));
    if (Qx_JsEngine_IsObject(target)) {
        tQxJsValue undefined = Qx_JsEngine_Undefined();
        // The handler is read anew for each change, so a script may replace or remove it at any
        // time. It runs before the "change" listeners, and the target's reference is held until
        // both are done.
        tQxJsValue handler = plumo_get_property(target, plumo_magic_id_of("onchange"));
        if (Qx_JsEngine_IsFunction(handler)) {
            plumo_call_and_report(handler, target, &undefined, 1);
        }
        Qx_JsEngine_Release(handler);
        Qx_JsEngine_Release(undefined);
        Qx_JsAPI_Events_Emit(target, plumo_magic_id_of("change"), kQxJsNoValue);
    }
    Qx_JsEngine_Release(target);
}

// The name must be the property that prv_module_ctor defined.
void Qx_JsAPI_Power_OnChargerChange() { prv_notify("charger"); }
void Qx_JsAPI_Power_OnBatteryChange() { prv_notify("battery"); }
