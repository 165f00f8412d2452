#include "qx_libs/plumojs/src/api/qx_js_api_geolocation.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/common/plumo_list.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_geolocation.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_small.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_timer.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_geolocation.cpp";
static constexpr int32_t kPermLocation = 3;
static const tQxJsApiVersion kV2 = {2, 0, 0, ""};

enum eQxJsGeoError : uint32_t {
    kqx_geo_error_permission_denied = 1,
    kqx_geo_error_position_unavailable = 2,
    kqx_geo_error_timeout = 3,
};
static const char* const kErrorMessages[4] = {"", "Permission Denied", "Position Unavailable", "Timeout"};

struct tQxJsGeoRequest {
    tQxJsGeoRequest* next;
    int32_t id;
    tQxJsValue this_value;
    tQxJsValue success;
    tQxJsValue error;
    int32_t timeout;    // ms; 0: none
    uint64_t deadline;  // ms since the epoch; 0: none
    uint8_t watch;
    uint8_t removed;  // callbacks released; unlinked once no callback runs
};

struct tQxJsGeoState {
    tPlumoList requests;  // oldest first
    int32_t last_id;
    tQxJsGeoPosition cached;  // the last position read successfully
    uint64_t cached_ms;       // when it was read; 0: none
    uint32_t dispatching;     // callbacks of an update or a time-out are running
    uint8_t subscribed;
    uint8_t port_ready;
};

static uint32_t prv_id(const char* name) { return plumo_magic_id_of(name); }

static tQxJsGeoState* prv_state() {
    return static_cast<tQxJsGeoState*>(Qx_JsAPI_ModuleState_Get(kqx_jsapi_slot_geolocation));
}

static tQxJsGeoRequest* prv_first(tQxJsGeoState* s) { return reinterpret_cast<tQxJsGeoRequest*>(s->requests.first); }

static bool prv_has_live(tQxJsGeoState* s) {
    for (tQxJsGeoRequest* r = prv_first(s); r != nullptr; r = r->next) {
        if (r->removed == 0) {
            return true;
        }
    }
    return false;
}

static void prv_release_callbacks(tQxJsGeoRequest* r) {
    Qx_JsEngine_Release(r->this_value);
    Qx_JsEngine_Release(r->success);
    Qx_JsEngine_Release(r->error);
    r->this_value = r->success = r->error = kQxJsNoValue;
}

// Frees the removed requests unless callbacks still walk the list.
static void prv_sweep(tQxJsGeoState* s) {
    if (s->dispatching != 0) {
        return;
    }
    tQxJsGeoRequest* r = prv_first(s);
    while (r != nullptr) {
        tQxJsGeoRequest* next = r->next;
        if (r->removed != 0) {
            plumo_list_remove(&s->requests, reinterpret_cast<tPlumoListNode*>(r));
            Qx_Plumoport_Free(r);
        }
        r = next;
    }
}

static void prv_remove(tQxJsGeoState* s, tQxJsGeoRequest* r) {
    if (r->removed != 0) {
        return;
    }
    r->removed = 1;
    prv_release_callbacks(r);
    if (s->subscribed != 0 && !prv_has_live(s)) {
        Qx_Plumoport_Geolocation_StopUpdates();
        s->subscribed = 0;
    }
    prv_sweep(s);
}

static void prv_rearm(tQxJsGeoState* s) {
    Qx_Plumoport_Geolocation_StopTimeout();
    uint64_t earliest = 0;
    for (tQxJsGeoRequest* r = prv_first(s); r != nullptr; r = r->next) {
        if (r->removed == 0 && r->deadline != 0 && (earliest == 0 || r->deadline < earliest)) {
            earliest = r->deadline;
        }
    }
    if (earliest != 0) {
        // A deadline already past fires at once.
        auto diff = static_cast<int32_t>(static_cast<uint32_t>(earliest - Qx_Plumoport_Timer_NowMs()));
        Qx_Plumoport_Geolocation_StartTimeout(diff > 0 ? static_cast<uint32_t>(diff) : 0u);
    }
}

// ---- values handed to scripts ----

static void prv_set_number(tQxJsValue object, const char* name, double value) {
    tQxJsValue v = Qx_JsEngine_Number(value);
    plumo_set_property(object, prv_id(name), v);
    Qx_JsEngine_Release(v);
}

static void prv_set_optional(tQxJsValue object, const char* name, uint8_t present, double value) {
    tQxJsValue v = present != 0 ? Qx_JsEngine_Number(value) : Qx_JsEngine_Null();
    plumo_set_property(object, prv_id(name), v);
    Qx_JsEngine_Release(v);
}

static tQxJsValue prv_position_object(const tQxJsGeoPosition& p) {
    tQxJsValue coords = Qx_JsEngine_Object();
    prv_set_number(coords, "accuracy", p.accuracy);
    prv_set_number(coords, "latitude", p.latitude);
    prv_set_number(coords, "longitude", p.longitude);
    prv_set_optional(coords, "altitude", p.has_altitude, p.altitude);
    prv_set_optional(coords, "altitudeAccuracy", 0, 0.0);
    prv_set_optional(coords, "heading", p.has_heading, p.heading);
    prv_set_optional(coords, "speed", p.has_speed, p.speed);
    tQxJsValue position = Qx_JsEngine_Object();
    plumo_set_property(position, prv_id("coords"), coords);
    Qx_JsEngine_Release(coords);
    prv_set_number(position, "timestamp", static_cast<double>(p.timestamp));
    return position;
}

static tQxJsValue prv_error_object(uint32_t code) {
    tQxJsValue error = Qx_JsEngine_Object();
    prv_set_number(error, "code", code);
    tQxJsValue message = Qx_JsEngine_StringZ(kErrorMessages[code < 4 ? code : 0]);
    plumo_set_property(error, prv_id("message"), message);
    Qx_JsEngine_Release(message);
    return error;
}

static void prv_call(tQxJsValue function, tQxJsValue this_value, tQxJsValue argument) {
    plumo_call_and_report(function, this_value, &argument, 1);
}

// ---- requests ----

// An option rounded to an integer: 0 for a value that is not a number; false
// when it lies outside the 32-bit range.
static bool prv_option_int(tQxJsValue options, const char* name, int32_t* out) {
    tQxJsValue v = plumo_get_property(options, prv_id(name));
    double d = Qx_JsEngine_IsNumber(v) ? Qx_JsEngine_GetNumber(v) : 0.0;
    Qx_JsEngine_Release(v);
    if (std::isnan(d)) {
        d = 0.0;
    }
    d = std::round(d);
    if (d > static_cast<double>(INT32_MAX) || d < static_cast<double>(INT32_MIN)) {
        return false;
    }
    *out = static_cast<int32_t>(d);
    return true;
}

static bool prv_cache_usable(const tQxJsGeoState* s, tQxJsValue options, uint64_t now) {
    if (!Qx_JsEngine_IsObject(options)) {
        return false;
    }
    int32_t max_age = 0;
    if (!prv_option_int(options, "maximumAge", &max_age)) {
        return s->cached_ms > 0;  // unlimited
    }
    return max_age > 0 && s->cached_ms > now - static_cast<uint64_t>(max_age);
}

static tQxJsValue prv_request(tQxJsValue this_value, const tQxJsValue* args, uint32_t argc, bool watch) {
    tQxJsGeoState* s = prv_state();
    Qx_Plumoport_Assert(s != nullptr, "state", kQxSource, __LINE__);
    tQxJsValue success = Qx_JsEngine_Undefined();
    tQxJsValue error = Qx_JsEngine_Undefined();
    tQxJsValue options = Qx_JsEngine_Undefined();
    tPlumoArgDesc d[3] = {
        {&success, kqx_plumo_arg_any, 0, 0}, {&error, kqx_plumo_arg_any, 1, 0}, {&options, kqx_plumo_arg_any, 1, 0}};
    tQxJsValue parsed = plumo_args_parse(argc, args, d, 3, false);
    if (!Qx_JsEngine_IsUndefined(parsed)) {
        return parsed;
    }
    // A success callback followed by the options alone.
    if (Qx_JsEngine_IsUndefined(options) && !Qx_JsEngine_IsFunction(error)) {
        options = error;
    }
    const uint64_t now = Qx_Plumoport_Timer_NowMs();
    if (prv_cache_usable(s, options, now)) {
        tQxJsValue position = prv_position_object(s->cached);
        prv_call(success, this_value, position);
        Qx_JsEngine_Release(position);
        if (!watch) {
            return Qx_JsEngine_Undefined();
        }
    }
    auto* r = static_cast<tQxJsGeoRequest*>(Qx_Plumoport_Alloc(sizeof(tQxJsGeoRequest)));
    if (r == nullptr) {
        return plumo_error_out_of_memory("Couldn't register geolocation callback to get current position");
    }
    memset(r, 0, sizeof(*r));
    r->id = ++s->last_id;
    r->this_value = Qx_JsEngine_Copy(this_value);
    r->success = Qx_JsEngine_Copy(success);
    r->error = Qx_JsEngine_Copy(error);
    r->watch = watch ? 1 : 0;
    int32_t timeout = 0;
    if (Qx_JsEngine_IsObject(options) && prv_option_int(options, "timeout", &timeout) && timeout > 0) {
        r->timeout = timeout;
        r->deadline = now + static_cast<uint64_t>(timeout);
    }
    if (s->subscribed == 0) {
        Qx_Plumoport_Geolocation_StartUpdates();
        s->subscribed = 1;
    }
    plumo_list_append(&s->requests, reinterpret_cast<tPlumoListNode*>(r));
    prv_rearm(s);
    return watch ? Qx_JsEngine_Number(r->id) : Qx_JsEngine_Undefined();
}

static tQxJsValue prv_get_current_position(tQxJsValue, tQxJsValue this_value, const tQxJsValue* args, uint32_t argc) {
    return prv_request(this_value, args, argc, false);
}

static tQxJsValue prv_watch_position(tQxJsValue, tQxJsValue this_value, const tQxJsValue* args, uint32_t argc) {
    return prv_request(this_value, args, argc, true);
}

static tQxJsValue prv_clear_watch(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    tQxJsGeoState* s = prv_state();
    Qx_Plumoport_Assert(s != nullptr, "state", kQxSource, __LINE__);
    int32_t id = 0;
    tPlumoArgDesc d[1] = {{&id, kqx_plumo_arg_int32, 0, 0}};
    tQxJsValue parsed = plumo_args_parse(argc, args, d, 1, false);
    if (!Qx_JsEngine_IsUndefined(parsed)) {
        return parsed;
    }
    for (tQxJsGeoRequest* r = prv_first(s); r != nullptr; r = r->next) {
        if (r->removed == 0 && r->id == id) {
            prv_remove(s, r);
            break;
        }
    }
    prv_rearm(s);
    return Qx_JsEngine_Undefined();
}

// Runs visit on each request pending when it starts; requests that callbacks
// add wait for the next round, and those they remove stay linked (marked) until
// the round ends.
static void prv_each_pending(tQxJsGeoState* s, void (*visit)(tQxJsGeoState*, tQxJsGeoRequest*, uint64_t)) {
    const uint64_t now = Qx_Plumoport_Timer_NowMs();
    unsigned count = plumo_list_count(s->requests.first);
    ++s->dispatching;
    tQxJsGeoRequest* r = prv_first(s);
    for (unsigned i = 0; i < count && r != nullptr; ++i) {
        tQxJsGeoRequest* next = r->next;
        if (r->removed == 0) {
            visit(s, r, now);
        }
        r = next;
    }
    --s->dispatching;
    prv_sweep(s);
    prv_rearm(s);
}

static void prv_answer(tQxJsGeoState* s, tQxJsGeoRequest* r, uint64_t now) {
    tQxJsGeoPosition p = {};
    uint32_t code = Qx_Plumoport_Geolocation_GetPosition(&p);
    if (code == kqx_geo_read_ok) {
        s->cached = p;
        s->cached_ms = now;
        tQxJsValue position = prv_position_object(p);
        prv_call(r->success, r->this_value, position);
        Qx_JsEngine_Release(position);
    } else if (r->timeout == 0 && Qx_JsEngine_IsFunction(r->error)) {
        tQxJsValue error = prv_error_object(code);
        prv_call(r->error, r->this_value, error);
        Qx_JsEngine_Release(error);
    }
    if (r->removed != 0) {
        return;  // its callback cleared it
    }
    if (r->watch != 0) {
        if (r->timeout != 0) {
            r->deadline = now + static_cast<uint64_t>(r->timeout);
        }
    } else if (code == kqx_geo_read_ok || r->timeout == 0) {
        // A one-shot request with a time-out waits past a failed read for a
        // fix or its deadline.
        prv_remove(s, r);
    }
}

static void prv_expire(tQxJsGeoState* s, tQxJsGeoRequest* r, uint64_t now) {
    if (r->deadline == 0 || r->deadline > now) {
        return;
    }
    tQxJsValue error = prv_error_object(kqx_geo_error_timeout);
    prv_call(r->error, r->this_value, error);
    Qx_JsEngine_Release(error);
    if (r->removed != 0) {
        return;
    }
    if (r->watch != 0) {
        r->deadline = now + static_cast<uint64_t>(r->timeout);
    } else {
        prv_remove(s, r);
    }
}

void Qx_JsAPI_Geolocation_OnLocation() {
    tQxJsGeoState* s = prv_state();
    if (s != nullptr) {
        prv_each_pending(s, prv_answer);
    }
}

void Qx_JsAPI_Geolocation_OnTimeout() {
    tQxJsGeoState* s = prv_state();
    if (s != nullptr) {
        prv_each_pending(s, prv_expire);
    }
}

// ---- the module ----

static tQxJsValue prv_module_ctor(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    tQxJsGeoState* s = prv_state();
    if (s != nullptr && s->port_ready == 0) {
        Qx_Plumoport_Geolocation_Init();
        s->port_ready = 1;
    }
    return Qx_JsEngine_Undefined();
}

void Qx_JsAPI_Geolocation_Init() {
    auto* s =
        static_cast<tQxJsGeoState*>(Qx_JsAPI_ModuleState_Alloc(kqx_jsapi_slot_geolocation, sizeof(tQxJsGeoState)));
    Qx_Plumoport_Assert(s != nullptr, "state", kQxSource, __LINE__);
    tQxJsValue proto = plumo_create_global_class(prv_id("GeolocationModule"), prv_module_ctor);
    tQxJsValue geolocation = Qx_JsEngine_Object();
    plumo_add_function_if_absent(geolocation, prv_id("getCurrentPosition"), prv_get_current_position);
    plumo_add_function_if_absent(geolocation, prv_id("watchPosition"), prv_watch_position);
    plumo_add_function_if_absent(geolocation, prv_id("clearWatch"), prv_clear_watch);
    plumo_set_property(proto, prv_id("geolocation"), geolocation);
    if (Qx_JsAPI_Version_IsSupportedByApp(&kV2)) {
        plumo_set_property(proto, prv_id("default"), geolocation);
    }
    Qx_JsEngine_Release(geolocation);
    tQxJsValue errors = Qx_JsEngine_Object();
    prv_set_number(errors, "PERMISSION_DENIED", kqx_geo_error_permission_denied);
    prv_set_number(errors, "POSITION_UNAVAILABLE", kqx_geo_error_position_unavailable);
    prv_set_number(errors, "TIMEOUT", kqx_geo_error_timeout);
    plumo_set_property(proto, prv_id("PositionError"), errors);
    Qx_JsEngine_Release(errors);
    Qx_JsEngine_Release(proto);
}

tQxJsValue Qx_JsAPI_Geolocation_Get() {
    if (!Qx_Plumoport_HasPermission(kPermLocation)) {
        plumo_print_no_permission("location");
    }
    return plumo_construct(prv_id("GeolocationModule"), nullptr, 0);
}

void Qx_JsAPI_Geolocation_Deinit() {
    tQxJsGeoState* s = prv_state();
    if (s == nullptr) {
        return;
    }
    tQxJsGeoRequest* r = prv_first(s);
    while (r != nullptr) {
        tQxJsGeoRequest* next = r->next;
        prv_release_callbacks(r);
        Qx_Plumoport_Free(r);
        r = next;
    }
    s->requests.first = nullptr;
    if (s->port_ready != 0) {
        Qx_Plumoport_Geolocation_Deinit();
    }
    if (s->subscribed != 0) {
        Qx_Plumoport_Geolocation_StopUpdates();
    }
    Qx_JsAPI_ModuleState_Free(kqx_jsapi_slot_geolocation);
}
