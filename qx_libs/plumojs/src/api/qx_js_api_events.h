#pragma once
// The event model: the global EventTarget class (listeners kept per event type
// in the target's own "listeners" object), the global Event class with its
// default-prevented flag, and the entries with which modules raise events on
// their objects. Event types are given as name ids; kQxJsNameNone means "take
// the event's own \"type\"". An argument that may be left out takes
// kQxJsNoValue.
#include <cstdint>

#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

// Creates both classes on the global object; releases them.
void Qx_JsAPI_Events_Init();
void Qx_JsAPI_Events_Deinit();

// The EventTarget class (a new reference).
tQxJsValue Qx_JsAPI_Events_GetEventTarget();
// Chains a class prototype to EventTarget's prototype, so that its instances
// take addEventListener, removeEventListener and dispatchEvent.
void Qx_JsAPI_Events_InheritEventTarget(tQxJsValue prototype);

// Calls each listener (the given array, or the target's array for the type) in
// order with the target as this and the event as the argument; exceptions are
// printed and the next listener runs. Undefined, or the error when the type is
// not a string.
tQxJsValue Qx_JsAPI_Events_Dispatch(tQxJsValue target, tQxJsValue event, uint32_t type_id, tQxJsValue listeners);
tQxJsValue Qx_JsAPI_Events_DispatchByType(tQxJsValue target, tQxJsValue event);
// Sets the event's (or a new plain object's) "type" to the id's name and
// dispatches it to the type's listeners.
void Qx_JsAPI_Events_Emit(tQxJsValue target, uint32_t type_id, tQxJsValue event);
// The given object (a new reference) or a new one, with "type" set.
tQxJsValue Qx_JsAPI_Events_CreateEvent(uint32_t type_id, tQxJsValue object);
bool Qx_JsAPI_Events_HasListeners(tQxJsValue target, uint32_t type_id);
// The target's listener array for a type given as a string value (a new
// reference; undefined when there is none).
tQxJsValue Qx_JsAPI_Events_GetListeners(tQxJsValue target, tQxJsValue type);
// Calls a handler property ("on..."): the given handler, or the target's
// property of that name id. Undefined or null does nothing; another non-function
// value prints "Found a non-function type in field: <name>".
void Qx_JsAPI_Events_CallHandler(tQxJsValue target, uint32_t property_id, tQxJsValue argument, tQxJsValue handler);
// The flag of an Event object; false (and the illegal-invocation line) for any
// other value.
bool Qx_JsAPI_Events_IsDefaultPrevented(tQxJsValue event);
