/*
 * Turns time updates into tick events on a script's clock object. Setting the granularity stores
 * an index and starts the port's clock with it; Qx_JsAPI_Clock_Tick then uses that index to cut
 * the local time before calling the ontick handler and after it the tick listeners. Init must come
 * before Get, and Get may run once per state, because ticks are delivered to the object it stores.
 * Depending on the app's API version that object is either the clock itself or a wrapper that
 * holds it.
 */
#include <cstring>
#include <ctime>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api_display.h"
#include "qx_libs/plumojs/src/api/qx_js_api_events.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/api/qx_js_api_timers.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_libc.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_timer.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_clock.cpp";

struct tClockState {
    tQxJsValue module;
    // Index into kGranularity; 0 is "off" and makes Qx_JsAPI_Clock_Tick return early.
    uint32_t granularity;
    // Second of the latest tick that got through, used to drop repeats.
    uint32_t last_second;
};

// The order matters: the index is stored, passed to the port and compared as a number in
// Qx_JsAPI_Clock_Tick.
static const char* const kGranularity[4] = {"off", "seconds", "minutes", "hours"};

static tClockState* prv_state() { return static_cast<tClockState*>(Qx_JsAPI_ModuleState_Get(kqx_jsapi_slot_clock)); }

static tQxJsValue prv_nothing(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) { return Qx_JsEngine_Undefined(); }

static tQxJsValue prv_get_granularity(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    tClockState* s = prv_state();
    // Without state, or with an index outside the table, the script reads "off".
    return Qx_JsEngine_StringZ(kGranularity[s != nullptr && s->granularity < 4 ? s->granularity : 0]);
}

static tQxJsValue prv_set_granularity(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    tQxJsValue value = argc > 0 ? args[0] : kQxJsNoValue;
    char text[9] = {};
    // The longest names have 7 characters, so a text above 8 bytes cannot match and is not copied.
    // The ninth byte of text stays zero and ends the string for strcmp.
    bool fits = value != kQxJsNoValue && Qx_JsEngine_IsString(value) && Qx_JsEngine_StringSize(value) <= 8;
    if (fits) {
        Qx_JsEngine_StringCopy(value, text, 8);
    }
    // 4 is one past the last index and means no match. "minutes" ends with found at 2.
    uint32_t found = 4;
    for (uint32_t i = 0; fits && i < 4 && found == 4; ++i) {
        if (strcmp(text, kGranularity[i]) == 0) {
            found = i;
        }
    }
    if (found == 4) {
        // A missing argument gets its own error; a value of the wrong type or an unknown name
        // shares the other.
        if (value == kQxJsNoValue) {
            return plumo_error_not_enough_args();
        }
        return plumo_error_property_value(value, "Unknown tick granularity");
    }
    tClockState* s = prv_state();
    if (s != nullptr) {
        s->granularity = found;
        Qx_Plumoport_Clock_Start(found);
    }
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_clock_module_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    tQxJsValue clock = plumo_construct(plumo_magic_id_of("Clock"), nullptr, 0);
    // The same object is published under both names, and Qx_JsAPI_Clock_Tick looks it up again as
    // "clock".
    plumo_define_data_property(this_value, plumo_magic_id_of("clock"), clock, false);
    plumo_define_data_property(this_value, plumo_magic_id_of("default"), clock, false);
    Qx_JsEngine_Release(clock);
    return Qx_JsEngine_Undefined();
}

void Qx_JsAPI_Clock_Init() {
    tClockState* s = static_cast<tClockState*>(Qx_JsAPI_ModuleState_Alloc(kqx_jsapi_slot_clock, sizeof(tClockState)));
    Qx_Plumoport_Assert(s != nullptr, "clock state", kQxSource, __LINE__);
    // The no-value mark means not required yet: Get asserts it, while Tick and Deinit test it.
    s->module = kQxJsNoValue;
    Qx_JsEngine_Release(plumo_create_class_on_global(plumo_magic_id_of("ClockModule"), prv_clock_module_ctor));
    tQxJsValue proto = plumo_create_class_on_global(plumo_magic_id_of("Clock"), prv_nothing);
    Qx_JsAPI_Events_InheritEventTarget(proto);
    plumo_define_accessor(proto, plumo_magic_id_of("granularity"), prv_get_granularity, prv_set_granularity);
    Qx_JsEngine_Release(proto);
    Qx_Plumoport_Display_Register();
}

tQxJsValue Qx_JsAPI_Clock_Get() {
    tClockState* s = prv_state();
    Qx_Plumoport_Assert(s != nullptr && s->module == kQxJsNoValue, "clock module once", kQxSource, __LINE__);
    static const tQxJsApiVersion kV2 = {2, 0, 0, ""};
    // Apps at API 2.0.0 or above get the wrapper from prv_clock_module_ctor; for older ones the
    // module is the Clock object itself.
    bool newer = Qx_JsAPI_Version_IsSupportedByApp(&kV2);
    s->module = plumo_construct(plumo_magic_id_of(newer ? "ClockModule" : "Clock"), nullptr, 0);
    return Qx_JsEngine_Copy(s->module);
}

void Qx_JsAPI_Clock_Deinit() {
    tClockState* s = prv_state();
    // The port's clock and display registration are ended before the state goes, and also when
    // there is no state.
    Qx_Plumoport_Clock_Stop();
    Qx_Plumoport_Display_Unregister();
    if (s == nullptr) {
        return;
    }
    if (s->module != kQxJsNoValue) {
        Qx_JsEngine_Release(s->module);
    }
    Qx_JsAPI_ModuleState_Free(kqx_jsapi_slot_clock);
}

void Qx_JsAPI_Clock_Tick(uint64_t seconds, bool forced) {
    tClockState* s = prv_state();
    if (s == nullptr || s->granularity == 0 || s->module == kQxJsNoValue) {
        return;
    }
    // While the display is off, ordinary ticks are dropped; forced ones pass.
    if (!forced && !Qx_JsAPI_Display_IsOn()) {
        return;
    }
    // A second that was already delivered is not delivered again, not even when forced.
    if (seconds <= s->last_second) {
        return;
    }
    s->last_second = static_cast<uint32_t>(seconds);
    int64_t when = static_cast<int64_t>(seconds);
    struct tm local = {};
    Qx_localtime(&when, &local);
    // At 14:37:25, "minutes" gives 14:37:00 and "hours" gives 14:00:00, while "seconds" keeps the
    // time as it is.
    if (s->granularity >= 2) {
        local.tm_sec = 0;
    }
    if (s->granularity == 3) {
        local.tm_min = 0;
    }
    tQxJsValue event = Qx_JsEngine_Object();
    tQxJsValue date = plumo_create_date(&local);
    plumo_set_property(event, plumo_magic_id_of("date"), date);
    Qx_JsEngine_Release(date);
    tQxJsValue target = s->module;
    tQxJsValue clock = kQxJsNoValue;
    // With the wrapper the event goes to its inner clock; without a "clock" property the module
    // object is the target.
    if (plumo_get_defined_property(s->module, plumo_magic_id_of("clock"), &clock)) {
        target = clock;
    }
    tQxJsValue held = Qx_JsEngine_Copy(target);  // the handler may drop the module's other references
    tQxJsValue handler = plumo_get_property(held, plumo_magic_id_of("ontick"));
    if (Qx_JsEngine_IsFunction(handler)) {
        plumo_call_and_report(handler, held, &event, 1);
    }
    Qx_JsEngine_Release(handler);
    // Listeners get the same event object as ontick, so they see any change the handler made to
    // it.
    if (Qx_JsAPI_Events_HasListeners(held, plumo_magic_id_of("tick"))) {
        Qx_JsAPI_Events_Emit(held, plumo_magic_id_of("tick"), event);
    }
    Qx_JsEngine_Release(held);
    if (clock != kQxJsNoValue) {
        Qx_JsEngine_Release(clock);
    }
    Qx_JsEngine_Release(event);
}
