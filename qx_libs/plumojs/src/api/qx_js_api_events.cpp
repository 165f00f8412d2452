#include "qx_libs/plumojs/src/api/qx_js_api_events.h"

#include <cstdio>
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_events.cpp";

struct tEventsState {
    tQxJsValue event_target;
    tQxJsValue event;
};

static void prv_free_flag(void* native) { Qx_Plumoport_Free(native); }
static const tQxJsNativeInfo kEventInfo = {prv_free_flag};

static uint32_t prv_id(const char* text) { return plumo_magic_id_of(text); }

static tEventsState* prv_state() { return static_cast<tEventsState*>(Qx_JsAPI_ModuleState_Get(kqx_jsapi_slot_events)); }

// The target's array for a type string (a new reference); created when asked.
static tQxJsValue prv_listener_array(tQxJsValue target, tQxJsValue type, bool create) {
    tQxJsValue store;
    if (!plumo_get_defined_property(target, prv_id("listeners"), &store)) {
        if (!create) {
            return Qx_JsEngine_Undefined();
        }
        store = Qx_JsEngine_Object();
        plumo_set_property(target, prv_id("listeners"), store);
    }
    tQxJsValue array = Qx_JsEngine_Get(store, type);
    if ((Qx_JsEngine_IsError(array) || Qx_JsEngine_IsUndefined(array)) && create) {
        Qx_JsEngine_Release(array);
        array = Qx_JsEngine_Array(0);
        Qx_JsEngine_Release(Qx_JsEngine_Set(store, type, array));
    } else if (Qx_JsEngine_IsError(array)) {
        Qx_JsEngine_Release(array);
        array = Qx_JsEngine_Undefined();
    }
    Qx_JsEngine_Release(store);
    return array;
}

static tQxJsValue prv_register(tQxJsValue this_value, const tQxJsValue* args, uint32_t argc, bool add) {
    tQxJsValue type = kQxJsNoValue;
    tQxJsValue listener = kQxJsNoValue;
    const tPlumoArgDesc descs[2] = {{&type, kqx_plumo_arg_string, 0, 0}, {&listener, kqx_plumo_arg_function, 0, 0}};
    tQxJsValue err = plumo_args_parse(argc, args, descs, 2, false);
    if (!Qx_JsEngine_IsUndefined(err)) {
        return err;
    }
    Qx_JsEngine_Release(err);
    tQxJsValue array = prv_listener_array(this_value, type, true);
    uint32_t length = Qx_JsEngine_ArrayLength(array);
    uint32_t found = length;
    for (uint32_t i = 0; i < length && found == length; ++i) {
        tQxJsValue item = Qx_JsEngine_GetIndex(array, i);
        if (Qx_JsEngine_StrictEquals(item, listener)) {
            found = i;
        }
        Qx_JsEngine_Release(item);
    }
    if (add && found == length) {
        Qx_JsEngine_Release(Qx_JsEngine_SetIndex(array, length, listener));
    } else if (!add && found < length) {
        plumo_array_splice(array, found, 1);
    }
    Qx_JsEngine_Release(array);
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_add(tQxJsValue, tQxJsValue this_value, const tQxJsValue* args, uint32_t argc) {
    return prv_register(this_value, args, argc, true);
}
static tQxJsValue prv_remove(tQxJsValue, tQxJsValue this_value, const tQxJsValue* args, uint32_t argc) {
    return prv_register(this_value, args, argc, false);
}
static tQxJsValue prv_dispatch(tQxJsValue, tQxJsValue this_value, const tQxJsValue* args, uint32_t argc) {
    tQxJsValue event = argc > 0 ? args[0] : Qx_JsEngine_Undefined();
    tQxJsValue r = Qx_JsAPI_Events_DispatchByType(this_value, event);
    if (argc == 0) {
        Qx_JsEngine_Release(event);
    }
    return r;
}
static tQxJsValue prv_target_ctor(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_event_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    uint8_t* flag = static_cast<uint8_t*>(Qx_Plumoport_Alloc(1));
    if (flag == nullptr) {
        return plumo_error_create(kqx_js_error_common, "allocating event memory");
    }
    *flag = 0;
    if (!Qx_JsEngine_SetNative(this_value, flag, &kEventInfo)) {
        Qx_Plumoport_Free(flag);
    }
    return Qx_JsEngine_Undefined();
}

static uint8_t* prv_flag_of(tQxJsValue value, const char* member) {
    void* native = nullptr;
    if (!Qx_JsEngine_IsObject(value) || !Qx_JsEngine_GetNative(value, &kEventInfo, &native)) {
        plumo_tracef(0,
                     "TypeError: Illegal invocation. '%s' called on an object that does not implement interface Event",
                     member);
        return nullptr;
    }
    return static_cast<uint8_t*>(native);
}

static tQxJsValue prv_prevent_default(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    uint8_t* flag = prv_flag_of(this_value, "preventDefault");
    if (flag != nullptr) {
        *flag = 1;
    }
    return Qx_JsEngine_Undefined();
}
static tQxJsValue prv_default_prevented(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Boolean(Qx_JsAPI_Events_IsDefaultPrevented(this_value));
}

void Qx_JsAPI_Events_Init() {
    tEventsState* s =
        static_cast<tEventsState*>(Qx_JsAPI_ModuleState_Alloc(kqx_jsapi_slot_events, sizeof(tEventsState)));
    Qx_Plumoport_Assert(s != nullptr, "events state", kQxSource, __LINE__);
    tQxJsValue proto = plumo_create_class_on_global(prv_id("EventTarget"), prv_target_ctor);
    plumo_add_function_if_absent(proto, prv_id("addEventListener"), prv_add);
    plumo_add_function_if_absent(proto, prv_id("removeEventListener"), prv_remove);
    plumo_add_function_if_absent(proto, prv_id("dispatchEvent"), prv_dispatch);
    Qx_JsEngine_Release(proto);
    proto = plumo_create_class_on_global(prv_id("Event"), prv_event_ctor);
    plumo_add_function_if_absent(proto, prv_id("preventDefault"), prv_prevent_default);
    plumo_define_accessor(proto, prv_id("defaultPrevented"), prv_default_prevented, nullptr);
    Qx_JsEngine_Release(proto);
    s->event_target = plumo_get_property(plumo_get_global(), prv_id("EventTarget"));
    s->event = plumo_get_property(plumo_get_global(), prv_id("Event"));
}

void Qx_JsAPI_Events_Deinit() {
    tEventsState* s = prv_state();
    if (s == nullptr) {
        return;
    }
    Qx_JsEngine_Release(s->event_target);
    Qx_JsEngine_Release(s->event);
    Qx_JsAPI_ModuleState_Free(kqx_jsapi_slot_events);
}

tQxJsValue Qx_JsAPI_Events_GetEventTarget() {
    tEventsState* s = prv_state();
    Qx_Plumoport_Assert(s != nullptr, "events state", kQxSource, __LINE__);
    return Qx_JsEngine_Copy(s->event_target);
}

void Qx_JsAPI_Events_InheritEventTarget(tQxJsValue prototype) {
    tQxJsValue target = Qx_JsAPI_Events_GetEventTarget();
    tQxJsValue base = plumo_get_property(target, prv_id("prototype"));
    plumo_set_prototype(prototype, base);
    Qx_JsEngine_Release(base);
    Qx_JsEngine_Release(target);
}

tQxJsValue Qx_JsAPI_Events_Dispatch(tQxJsValue target, tQxJsValue event, uint32_t type_id, tQxJsValue listeners) {
    tQxJsValue type =
        type_id == kQxJsNameNone
            ? (Qx_JsEngine_IsObject(event) ? plumo_get_property(event, prv_id("type")) : Qx_JsEngine_Undefined())
            : plumo_magic_id_to_string(type_id);
    if (!Qx_JsEngine_IsString(type)) {
        Qx_JsEngine_Release(type);
        return plumo_throw_invalid_argument("Event does not have a string type field");
    }
    tQxJsValue array =
        listeners != kQxJsNoValue ? Qx_JsEngine_Copy(listeners) : prv_listener_array(target, type, false);
    Qx_JsEngine_Release(type);
    uint32_t length = Qx_JsEngine_IsArray(array) ? Qx_JsEngine_ArrayLength(array) : 0;
    for (uint32_t i = 0; i < length; ++i) {
        tQxJsValue fn = Qx_JsEngine_GetIndex(array, i);
        if (Qx_JsEngine_IsFunction(fn)) {
            plumo_call_and_report(fn, target, &event, 1);
        }
        Qx_JsEngine_Release(fn);
    }
    Qx_JsEngine_Release(array);
    return Qx_JsEngine_Undefined();
}

tQxJsValue Qx_JsAPI_Events_DispatchByType(tQxJsValue target, tQxJsValue event) {
    return Qx_JsAPI_Events_Dispatch(target, event, kQxJsNameNone, kQxJsNoValue);
}

tQxJsValue Qx_JsAPI_Events_CreateEvent(uint32_t type_id, tQxJsValue object) {
    tQxJsValue e = object != kQxJsNoValue ? Qx_JsEngine_Copy(object) : Qx_JsEngine_Object();
    tQxJsValue name = plumo_magic_id_to_string(type_id);
    plumo_set_property(e, prv_id("type"), name);
    Qx_JsEngine_Release(name);
    return e;
}

void Qx_JsAPI_Events_Emit(tQxJsValue target, uint32_t type_id, tQxJsValue event) {
    tQxJsValue e = Qx_JsAPI_Events_CreateEvent(type_id, event);
    Qx_JsEngine_Release(Qx_JsAPI_Events_Dispatch(target, e, type_id, kQxJsNoValue));
    Qx_JsEngine_Release(e);
}

bool Qx_JsAPI_Events_HasListeners(tQxJsValue target, uint32_t type_id) {
    tQxJsValue type = plumo_magic_id_to_string(type_id);
    tQxJsValue array = prv_listener_array(target, type, false);
    bool has = Qx_JsEngine_IsArray(array) && Qx_JsEngine_ArrayLength(array) > 0;
    Qx_JsEngine_Release(array);
    Qx_JsEngine_Release(type);
    return has;
}

tQxJsValue Qx_JsAPI_Events_GetListeners(tQxJsValue target, tQxJsValue type) {
    return prv_listener_array(target, type, false);
}

void Qx_JsAPI_Events_CallHandler(tQxJsValue target, uint32_t property_id, tQxJsValue argument, tQxJsValue handler) {
    tQxJsValue fn = handler != kQxJsNoValue ? Qx_JsEngine_Copy(handler) : plumo_get_property(target, property_id);
    if (Qx_JsEngine_IsFunction(fn)) {
        plumo_call_and_report(fn, target, &argument, 1);
    } else if (!Qx_JsEngine_IsUndefined(fn) && !Qx_JsEngine_IsNull(fn) && !Qx_JsEngine_IsError(fn)) {
        char line[64];
        snprintf(line, sizeof(line), "Found a non-function type in field: %s", plumo_magic_id_to_cstring(property_id));
        plumo_log(4, line);
    }
    Qx_JsEngine_Release(fn);
}

bool Qx_JsAPI_Events_IsDefaultPrevented(tQxJsValue event) {
    uint8_t* flag = prv_flag_of(event, "defaultPrevented");
    return flag != nullptr && *flag != 0;
}
