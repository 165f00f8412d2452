/*
 * Gives scripts an object that reports the sleep port's state and announces its changes. Init
 * registers the classes and, with the permission, records the current state and subscribes to the
 * port; Get then builds the module object through which scripts reach the sleep object. A change
 * notification re-reads the port, compares the result with the recorded state and runs the
 * script's onchange handler and "change" listeners. Deinit unsubscribes and drops the held module
 * reference.
 */
#include "qx_libs/plumojs/src/api/qx_js_api_sleep.h"

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api_events.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_small.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_sleep.cpp";
static constexpr int32_t kSleepPermission = 11;  // "access_sleep"

struct tSleepState {
    tQxJsValue module;
    // Updated even while no module object exists, so a change that came before the module was
    // loaded is not announced later.
    uint32_t last_state;
};

static const char* const kStateNames[3] = {"unknown", "awake", "asleep"};

static tSleepState* prv_state() { return static_cast<tSleepState*>(Qx_JsAPI_ModuleState_Get(kqx_jsapi_slot_sleep)); }

static tQxJsValue prv_get_state(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    uint32_t state = Qx_Plumoport_Sleep_GetState();
    // A port value of 3 or more would index past the table, so it reads as "unknown".
    return Qx_JsEngine_StringZ(kStateNames[state < 3 ? state : 0]);
}

static tQxJsValue prv_sleep_ctor(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_module_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    // Without the permission the module object gets neither property; the change handler then
    // finds no "sleep" object and stops.
    if (Qx_Plumoport_HasPermission(kSleepPermission)) {
        tQxJsValue sleep = plumo_construct(plumo_magic_id_of("Sleep"), nullptr, 0);
        plumo_define_data_property(this_value, plumo_magic_id_of("sleep"), sleep, false);
        plumo_define_data_property(this_value, plumo_magic_id_of("default"), sleep, false);
        Qx_JsEngine_Release(sleep);
    }
    return Qx_JsEngine_Undefined();
}

void Qx_JsAPI_Sleep_Init() {
    tSleepState* s = static_cast<tSleepState*>(Qx_JsAPI_ModuleState_Alloc(kqx_jsapi_slot_sleep, sizeof(tSleepState)));
    Qx_Plumoport_Assert(s != nullptr, "sleep state", kQxSource, __LINE__);
    s->module = kQxJsNoValue;
    Qx_JsEngine_Release(plumo_create_global_class(plumo_magic_id_of("SleepModule"), prv_module_ctor));
    tQxJsValue proto = plumo_create_global_class(plumo_magic_id_of("Sleep"), prv_sleep_ctor);
    Qx_JsAPI_Events_InheritEventTarget(proto);
    plumo_define_accessor(proto, plumo_magic_id_of("state"), prv_get_state, nullptr);
    Qx_JsEngine_Release(proto);
    if (Qx_Plumoport_HasPermission(kSleepPermission)) {
        // Read before subscribing, so that a first notification with the same state announces
        // nothing.
        s->last_state = Qx_Plumoport_Sleep_GetState();
        Qx_Plumoport_Sleep_Register();
    } else {
        plumo_print_no_permission("sleep");
    }
}

tQxJsValue Qx_JsAPI_Sleep_Get() {
    tSleepState* s = prv_state();
    // One module object per state: a second call trips the assert. The state keeps one reference
    // for Deinit to release and the caller receives another.
    Qx_Plumoport_Assert(s != nullptr && s->module == kQxJsNoValue, "jerry_value_is_undefined(state->module)", kQxSource,
                        __LINE__);
    s->module = plumo_construct(plumo_magic_id_of("SleepModule"), nullptr, 0);
    return Qx_JsEngine_Copy(s->module);
}

void Qx_JsAPI_Sleep_Deinit() {
    Qx_Plumoport_Sleep_Unregister();
    tSleepState* s = prv_state();
    if (s == nullptr) {
        return;
    }
    if (s->module != kQxJsNoValue) {
        Qx_JsEngine_Release(s->module);
    }
    Qx_JsAPI_ModuleState_Free(kqx_jsapi_slot_sleep);
}

void Qx_JsAPI_Sleep_HandleStateChange() {
    tSleepState* s = prv_state();
    if (s == nullptr) {
        return;
    }
    uint32_t state = Qx_Plumoport_Sleep_GetState();
    // Repeated notifications end here: with last_state 1, a reading of 2 goes on, and a second 2
    // returns.
    if (state == s->last_state) {
        return;
    }
    s->last_state = state;
    if (s->module == kQxJsNoValue) {
        return;
    }
    tQxJsValue sleep = plumo_get_property(s->module, plumo_magic_id_of("sleep"));
    if (!Qx_JsEngine_IsObject(sleep)) {
        Qx_JsEngine_Release(sleep);
        return;
    }
    // The handler sees the event before the emission gives it its type.
    tQxJsValue event = Qx_JsEngine_Object();
    tQxJsValue handler = plumo_get_property(sleep, plumo_magic_id_of("onchange"));
    if (Qx_JsEngine_IsFunction(handler)) {
        // The same event object serves the handler and then the listeners. The module state is not
        // read again after this call.
        plumo_call_and_report(handler, sleep, &event, 1);
    }
    Qx_JsEngine_Release(handler);
    if (Qx_JsAPI_Events_HasListeners(sleep, plumo_magic_id_of("change"))) {
        Qx_JsAPI_Events_Emit(sleep, plumo_magic_id_of("change"), event);
    }
    Qx_JsEngine_Release(event);
    Qx_JsEngine_Release(sleep);
}
