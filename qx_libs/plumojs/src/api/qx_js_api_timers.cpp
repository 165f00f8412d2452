/*
 * Runs script callbacks after a delay, once or repeatedly, on top of a single port timer. Pending
 * timers sit in a list sorted by due time, and the port timer is armed when a new timer becomes
 * the head and again when an expiry leaves later timers waiting. An expiry runs the due timers
 * from the head, puts repeating ones back in order and frees the others. Callbacks may create or
 * clear timers or end the context, so the state is looked up afresh after each one.
 */
#include "qx_libs/plumojs/src/api/qx_js_api_timers.h"

#include <cstdlib>
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_timer.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_timers.cpp";

struct tTimer {
    tTimer* next;
    uint64_t id;
    uint64_t interval;
    // Absolute time on the port's millisecond clock, and the key the list is sorted by.
    uint64_t due;
    uint8_t repeat;
    tQxJsValue callback;
    uint32_t argc;
    // The allocation is extended past the struct to hold the rest.
    tQxJsValue args[1];  // argc values
};

struct tTimersState {
    tTimer* first;
    uint32_t next_id;
};

static tTimersState* prv_state() { return static_cast<tTimersState*>(Qx_JsAPI_ModuleState_Get(kqx_jsapi_slot_timers)); }

// Behind every timer due at the same time or earlier.
static void prv_insert(tTimersState* s, tTimer* t) {
    tTimer** at = &s->first;
    while (*at != nullptr && (*at)->due <= t->due) {
        at = &(*at)->next;
    }
    t->next = *at;
    *at = t;
}

static void prv_unlink(tTimersState* s, tTimer* t) {
    for (tTimer** at = &s->first; *at != nullptr; at = &(*at)->next) {
        if (*at == t) {
            *at = t->next;
            t->next = nullptr;
            return;
        }
    }
}

static tTimer* prv_find(tTimersState* s, uint64_t id) {
    for (tTimer* t = s->first; t != nullptr; t = t->next) {
        if (t->id == id) {
            return t;
        }
    }
    return nullptr;
}

static void prv_release(tTimer* t) {
    Qx_JsEngine_Release(t->callback);
    for (uint32_t i = 0; i < t->argc; ++i) {
        Qx_JsEngine_Release(t->args[i]);
    }
    Qx_Plumoport_Free(t);
}

// The delay argument as a non-negative whole number of milliseconds.
static uint64_t prv_delay(const tQxJsValue* args, uint32_t argc) {
    // The delay is the second argument; without it the timer is due at once.
    if (argc < 2) {
        return 0;
    }
    double d = 0;
    if (Qx_JsEngine_IsNumber(args[1])) {
        d = Qx_JsEngine_GetNumber(args[1]);
    } else if (Qx_JsEngine_IsString(args[1])) {
        char text[32] = {};
        plumo_value_to_cstring(args[1], text, sizeof(text));
        // Takes the leading number of the text: "250ms" gives 250, and "abc" gives 0.
        d = strtod(text, nullptr);
    }
    if (!(d > 0)) {  // negative and not-a-number
        return 0;
    }
    // Values near 2^64 cannot be converted, and half the range still leaves room to add the
    // current time without wrapping. Fractions are cut off, so 2.9 gives 2.
    return d >= 1.8e19 ? UINT64_MAX / 2 : static_cast<uint64_t>(d);
}

static tQxJsValue prv_create(const tQxJsValue* args, uint32_t argc, bool repeat) {
    if (argc == 0) {
        return plumo_error_not_enough_args();
    }
    if (!Qx_JsEngine_IsFunction(args[0]) && !Qx_JsEngine_IsString(args[0])) {
        // 0 is never a timer's id, so a script can tell that nothing was created.
        return Qx_JsEngine_Number(0);
    }
    tTimersState* s = prv_state();
    Qx_Plumoport_Assert(s != nullptr, "timers state", kQxSource, __LINE__);
    uint32_t extra = argc > 2 ? argc - 2 : 0;
    // The struct already holds one argument: a call with four arguments has two extra values and
    // needs room for one more.
    uint32_t size = static_cast<uint32_t>(sizeof(tTimer) + (extra > 0 ? extra - 1 : 0) * sizeof(tQxJsValue));
    tTimer* t = static_cast<tTimer*>(Qx_Plumoport_Alloc(size));
    if (t == nullptr) {
        return Qx_JsEngine_Undefined();
    }
    memset(t, 0, size);
    // Skips 0 on first use and after the counter wraps.
    if (s->next_id == 0) {
        s->next_id = 1;
    }
    t->id = s->next_id++;
    t->interval = prv_delay(args, argc);
    t->due = Qx_Plumoport_Timer_NowMs() + t->interval;
    t->repeat = repeat ? 1 : 0;
    t->callback = Qx_JsEngine_Copy(args[0]);
    t->argc = extra;
    for (uint32_t i = 0; i < extra; ++i) {
        t->args[i] = Qx_JsEngine_Copy(args[2 + i]);
    }
    prv_insert(s, t);
    // Only a new head needs the port timer moved forward. A wait too long for 32 bits is cut to
    // the maximum, and the expiry then arms the remainder.
    if (s->first == t) {
        Qx_Plumoport_Timer_Start(static_cast<uint32_t>(t->interval > UINT32_MAX ? UINT32_MAX : t->interval), 0);
    }
    return Qx_JsEngine_Number(static_cast<double>(t->id));
}

static tQxJsValue prv_set_timeout(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_create(args, argc, false);
}
static tQxJsValue prv_set_interval(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_create(args, argc, true);
}
static tQxJsValue prv_clear(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    tTimersState* s = prv_state();
    if (s != nullptr && argc > 0 && Qx_JsEngine_IsNumber(args[0])) {
        double d = Qx_JsEngine_GetNumber(args[0]);
        // Negative numbers and not-a-number match no timer, and a fraction is cut off, so 3.7
        // clears timer 3.
        tTimer* t = d >= 0 ? prv_find(s, static_cast<uint64_t>(d)) : nullptr;
        if (t != nullptr) {
            // The port timer is left running even if this was the head; the early expiry finds
            // nothing due and arms itself for the next timer.
            prv_unlink(s, t);
            prv_release(t);
        }
    }
    return Qx_JsEngine_Undefined();
}

void Qx_JsAPI_Timers_Init() {
    void* s = Qx_JsAPI_ModuleState_Alloc(kqx_jsapi_slot_timers, sizeof(tTimersState));
    Qx_Plumoport_Assert(s != nullptr, "timers state", kQxSource, __LINE__);
    plumo_add_global_function(plumo_magic_id_of("setTimeout"), prv_set_timeout);
    plumo_add_global_function(plumo_magic_id_of("setInterval"), prv_set_interval);
    // Both clear functions share one handler, so either of them clears either kind of timer.
    plumo_add_global_function(plumo_magic_id_of("clearTimeout"), prv_clear);
    plumo_add_global_function(plumo_magic_id_of("clearInterval"), prv_clear);
}

// The timers' port timer posts to the application's queue: it is made once the
// context belongs to its application.
void Qx_JsAPI_Timers_Start() { Qx_Plumoport_Timer_Create(0); }

void Qx_JsAPI_Timers_Deinit() {
    tTimersState* s = prv_state();
    // Deleted before the list is freed, and also when there is no state.
    Qx_Plumoport_Timer_Delete(0);
    if (s == nullptr) {
        return;
    }
    while (s->first != nullptr) {
        tTimer* t = s->first;
        s->first = t->next;
        prv_release(t);
    }
    Qx_JsAPI_ModuleState_Free(kqx_jsapi_slot_timers);
}

void Qx_JsAPI_Timers_Expire() {
    tTimersState* s = prv_state();
    if (s == nullptr) {
        return;
    }
    // Read once, so that every timer in this run is judged against the same moment and slow
    // callbacks do not make more timers due.
    const uint64_t start = Qx_Plumoport_Timer_NowMs();
    while (s->first != nullptr) {
        tTimer* t = s->first;
        if (t->due > start) {
            uint64_t wait = t->due - start;
            Qx_Plumoport_Timer_Start(static_cast<uint32_t>(wait > UINT32_MAX ? UINT32_MAX : wait), 0);
            return;
        }
        // Saved because the callback may clear its own timer, after which t is freed.
        uint64_t id = t->id;
        if (Qx_JsEngine_IsFunction(t->callback)) {
            tQxJsValue self = Qx_JsEngine_Undefined();
            // The timer stays in the list while it runs, so the callback can clear it; this extra
            // reference keeps the function alive if it does.
            tQxJsValue callback = Qx_JsEngine_Copy(t->callback);
            plumo_call_and_report(callback, self, t->argc > 0 ? t->args : nullptr, t->argc);
            Qx_JsEngine_Release(callback);
            Qx_JsEngine_Release(self);
        } else {
            char* source = plumo_string_dup(t->callback);
            if (source != nullptr) {
                plumo_eval_and_report(source, strlen(source));
                Qx_Plumoport_Free(source);
            }
        }
        s = prv_state();
        t = s != nullptr ? prv_find(s, id) : nullptr;
        // The callback cleared its own timer, or ended the context, in which case there is no list
        // left to walk.
        if (t == nullptr) {
            if (s == nullptr) {
                return;
            }
            continue;
        }
        prv_unlink(s, t);
        if (t->repeat != 0) {
            // Due strictly after this run began: an interval of 0 runs once per
            // expiry, however fast its callback returns.
            uint64_t due = Qx_Plumoport_Timer_NowMs() + t->interval;
            // The interval counts from the callback's end: started at 1000 with interval 10 and
            // finished at 1025, it is next due at 1035. With interval 0 and no time passed, 1001
            // is used.
            t->due = due > start ? due : start + 1;
            prv_insert(s, t);
        } else {
            prv_release(t);
        }
    }
}
