/*
 * Reports engine heap and native memory use to scripts, derives a pressure level from it, and
 * launches or looks up other applications. The level changes by two paths: the periodic poll
 * compares usage percentages with thresholds, and the engine's low-memory callback records
 * critical directly. Both end in one delivery routine that runs the script's handler and
 * listeners, the callback's path by way of the application's queue. Init allocates the shared
 * state before Get builds the module, and Deinit restores the engine's earlier callback before
 * freeing it.
 */
#include "qx_libs/plumojs/src/api/qx_js_api_system.h"

#include <atomic>
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/qx_js_api_events.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_system.cpp";
// Includes the terminating zero, so the JSON text can have at most 127 bytes.
static constexpr uint32_t kLaunchArgsSize = 128;
// 36 characters of UUID text and a terminating zero.
static constexpr uint32_t kUuidTextSize = 37;

static const tQxJsApiVersion kV4 = {4, 0, 0, ""};
static const tQxJsApiVersion kV71 = {7, 1, 0, ""};
static const char* const kPressureNames[3] = {"normal", "high", "critical"};

struct tSystemState {
    tQxJsValue module;
    // The callback that was registered before this module's own. It is still called from there,
    // and Deinit puts it back.
    tQxJsFreeUnusedMemoryCallback prior_free_unused_memory_callback;
    uint32_t level;
    // Poll ticks since the level was last set; a failed allocation restarts it even when the level
    // was critical already.
    uint32_t count;
    // Nonzero while scripts run for a pressure event, so that one delivery cannot start inside
    // another.
    uint8_t dispatching;
};

static std::atomic<void (*)(tQxJsHeapStats*)> s_heap_source{nullptr};

void Qx_JsAPI_System_SetHeapStatsSource(void (*source)(tQxJsHeapStats* stats)) { s_heap_source = source; }

static tSystemState* prv_state() { return static_cast<tSystemState*>(Qx_JsAPI_ModuleState_Get(kqx_jsapi_slot_system)); }

static void prv_heap_stats(tQxJsHeapStats* stats) {
    *stats = {};
    // Loaded once into a local, so that the null test and the call use the same pointer even if
    // the source is replaced in between.
    auto source = s_heap_source.load();
    if (source != nullptr) {
        source(stats);
    } else {
        Qx_JsEngine_GetHeapStats(stats);
    }
}

uint32_t Qx_JsAPI_System_GetPressure() {
    tSystemState* s = prv_state();
    return s != nullptr ? s->level : kqx_js_memory_pressure_normal;
}

// ---- the pressure level ----

static void prv_deliver(tSystemState* s) {
    // A level recorded during a delivery or before the module object exists is kept but gets no
    // event of its own; scripts can still read it from the monitor.
    if (s->dispatching != 0 || s->module == kQxJsNoValue) {
        return;
    }
    tQxJsValue memory = plumo_get_property(s->module, plumo_magic_id_of("memory"));
    // The monitor is reached through the module's properties at each delivery. If "memory" is not
    // an object, undefined stands in, so the test below and the releases at the end need no
    // special case.
    tQxJsValue monitor = Qx_JsEngine_IsObject(memory) ? plumo_get_property(memory, plumo_magic_id_of("monitor"))
                                                      : Qx_JsEngine_Undefined();
    if (Qx_JsEngine_IsObject(monitor)) {
        s->dispatching = 1;
        tQxJsValue undefined = Qx_JsEngine_Undefined();
        tQxJsValue handler = plumo_get_property(monitor, plumo_magic_id_of("onmemorypressurechange"));
        if (Qx_JsEngine_IsFunction(handler)) {
            // The onmemorypressurechange handler runs before the listeners and gets undefined
            // instead of an event, so it has to read the level from the monitor's "pressure".
            plumo_call_and_report(handler, monitor, &undefined, 1);
        }
        Qx_JsEngine_Release(handler);
        Qx_JsEngine_Release(undefined);
        Qx_JsAPI_Events_Emit(monitor, plumo_magic_id_of("memorypressurechange"), kQxJsNoValue);
        // The state may be gone when a handler ended the context.
        tSystemState* now = prv_state();
        if (now != nullptr) {
            now->dispatching = 0;
        }
    }
    Qx_JsEngine_Release(monitor);
    Qx_JsEngine_Release(memory);
}

// Stores the level before delivering it, so that a handler reading "pressure" sees the new value.
// The restarted count makes the poll skip its next two ticks.
static void prv_set_level(tSystemState* s, uint32_t level) {
    s->level = level;
    s->count = 0;
    prv_deliver(s);
}

// Runs inside a failed engine allocation, where no script may run and no engine
// value may be touched: "critical" is recorded here and delivered from the
// application's queue.
static void prv_free_unused_memory_callback(uint32_t severity) {
    tSystemState* s = prv_state();
    if (s == nullptr) {
        return;
    }
    if (s->prior_free_unused_memory_callback != nullptr) {
        s->prior_free_unused_memory_callback(severity);
    }
    // Severity 0 leaves the level alone; any other value records critical, whatever the usage
    // figures say.
    if (severity == 0) {
        return;
    }
    s->level = kqx_js_memory_pressure_critical;
    // Keeps the poll from lowering the critical level on the very next tick.
    s->count = 0;
    // The message does not carry the level: the delivery announces whatever level is current when
    // the queue reaches it.
    Qx_Vos_MsgQueueSend(Qx_Plumoport_GetAppQueue(), kqx_msg_js_port, kQxJsPortMemoryCritical, 0, nullptr, 0);
    if (s->prior_free_unused_memory_callback != nullptr) {
        s->prior_free_unused_memory_callback(severity);
    }
}

void Qx_JsAPI_System_OnMemoryCritical() {
    tSystemState* s = prv_state();
    // The message can still be waiting in the queue when Deinit has already freed the state.
    if (s != nullptr) {
        prv_deliver(s);
    }
}

void Qx_JsAPI_System_PollMemoryPressure() {
    tSystemState* s = prv_state();
    if (s == nullptr) {
        return;
    }
    // The first two ticks after the start and after every change are skipped.
    if (s->count++ < 2) {
        return;
    }
    tQxJsHeapStats heap;
    prv_heap_stats(&heap);
    // A budget of 0 would divide by zero; the native total below gets the same replacement by 1.
    uint64_t budget = heap.budget != 0 ? heap.budget : 1;
    // Whole percent, rounded down: 859 used of a budget of 1000 gives 85, which does not yet
    // exceed the limit of 85 below.
    uint8_t js_use = static_cast<uint8_t>(heap.used * 100 / budget);
    uint32_t native_total = Qx_Plumoport_System_GetNativeMemoryTotal();
    uint8_t native_use = static_cast<uint8_t>(static_cast<uint64_t>(Qx_Plumoport_System_GetNativeMemoryUsed()) * 100 /
                                              (native_total != 0 ? native_total : 1));
    uint32_t level = s->level;
    switch (s->level) {
        case kqx_js_memory_pressure_normal:
            // Either figure can raise the level, but both must be under 80 to lower it again. The
            // gap keeps usage near the limit from toggling the level: 86 raises it, 82 then leaves
            // it high, and 79 lowers it.
            if (js_use > 85 || native_use > 85) {
                level = kqx_js_memory_pressure_high;
            }
            break;
        case kqx_js_memory_pressure_high:
            if (js_use < 80 && native_use < 80) {
                level = kqx_js_memory_pressure_normal;
            }
            break;
        default:
            // Critical is left on the engine heap's figure alone: 79 goes straight to normal, 85
            // goes to high, and 90 or more stays critical. The poll itself never sets critical;
            // that comes from the allocation callback.
            if (js_use < 80) {
                level = kqx_js_memory_pressure_normal;
            } else if (js_use < 90) {
                level = kqx_js_memory_pressure_high;
            }
            break;
    }
    // An unchanged level raises no event and does not restart the count.
    if (level != s->level) {
        prv_set_level(s, level);
    }
}

// ---- memory figures ----

static tQxJsValue prv_js_total(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    tQxJsHeapStats heap;
    prv_heap_stats(&heap);
    // The total is the heap's budget, the same figure the poll divides by, so scripts can work out
    // the percentage the poll sees.
    return Qx_JsEngine_Number(static_cast<double>(heap.budget));
}
static tQxJsValue prv_js_used(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    tQxJsHeapStats heap;
    prv_heap_stats(&heap);
    return Qx_JsEngine_Number(static_cast<double>(heap.used));
}
static tQxJsValue prv_js_peak(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    tQxJsHeapStats heap;
    prv_heap_stats(&heap);
    return Qx_JsEngine_Number(static_cast<double>(heap.peak));
}
static tQxJsValue prv_native_total(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Number(Qx_Plumoport_System_GetNativeMemoryTotal());
}
static tQxJsValue prv_native_used(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Number(Qx_Plumoport_System_GetNativeMemoryUsed());
}
static tQxJsValue prv_native_peak(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Number(Qx_Plumoport_System_GetNativeMemoryPeak());
}
static tQxJsValue prv_pressure(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    uint32_t level = Qx_JsAPI_System_GetPressure();
    // The bound keeps the index inside the table; a level outside it would read as "normal".
    return Qx_JsEngine_StringZ(kPressureNames[level < 3 ? level : 0]);
}

// ---- launches ----

static tQxJsValue prv_parse_uuid(uint32_t argc, const tQxJsValue* args, char* uuid, tQxJsValue* rest, bool with_rest) {
    const tPlumoArgDesc descs[2] = {
        {uuid, kqx_plumo_arg_string_buffer, 0, kUuidTextSize - 1},
        {rest, kqx_plumo_arg_any, 1, 0},
    };
    // Without with_rest only the first descriptor is counted, so the null rest pointer is left out
    // of the parse. The caller must return the result if it is an error and release it otherwise.
    return plumo_args_parse(argc, args, descs, with_rest ? 2 : 1, false);
}

static tQxJsValue prv_launch_app(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    char uuid[kUuidTextSize] = {};
    tQxJsValue launch_args = kQxJsNoValue;
    tQxJsValue err = prv_parse_uuid(argc, args, uuid, &launch_args, true);
    if (Qx_JsEngine_IsError(err)) {
        return err;
    }
    Qx_JsEngine_Release(err);
    // A missing second argument and an explicit undefined both launch without arguments, whereas
    // an explicit null goes on to be serialised.
    bool has_args = argc >= 2 && !Qx_JsEngine_IsUndefined(args[1]);
    char* buffer = nullptr;
    if (has_args) {
        tQxJsValue text = plumo_json_stringify(args[1]);
        if (Qx_JsEngine_IsError(text)) {
            Qx_JsEngine_Release(text);
            text = kQxJsNoValue;
        }
        buffer = static_cast<char*>(Qx_Plumoport_Alloc(kLaunchArgsSize));
        if (buffer == nullptr) {
            Qx_JsEngine_Release(text);
            return plumo_error_create(kqx_js_error_common, "No heap left");
        }
        memset(buffer, 0, kLaunchArgsSize);
        // A value with no JSON form (a function) is refused as too large.
        uint32_t size = Qx_JsEngine_IsString(text) ? Qx_JsEngine_StringSize(text) : kLaunchArgsSize;
        // A text of 127 bytes passes and one of 128 is refused. The copy below writes at most 127
        // bytes, so the zero fill above leaves a terminator at the end.
        if (size >= kLaunchArgsSize) {
            Qx_JsEngine_Release(text);
            Qx_Plumoport_Free(buffer);
            return plumo_error_create(kqx_js_error_common, "Arguments too large. Limit: %d bytes",
                                      static_cast<int>(kLaunchArgsSize));
        }
        Qx_JsEngine_StringCopy(text, buffer, kLaunchArgsSize - 1);
        Qx_JsEngine_Release(text);
    }
    bool launched = Qx_Plumoport_System_LaunchApp(uuid, has_args, buffer);
    // The buffer stays owned by this function: it is freed whether or not the launch succeeded,
    // and before the error is built.
    if (buffer != nullptr) {
        Qx_Plumoport_Free(buffer);
    }
    if (!launched) {
        return plumo_error_create(kqx_js_error_common, "Unable to launch app with uuid: \"%s\"", uuid);
    }
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_is_app_installed(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    char uuid[kUuidTextSize] = {};
    tQxJsValue err = prv_parse_uuid(argc, args, uuid, nullptr, false);
    if (Qx_JsEngine_IsError(err)) {
        return err;
    }
    Qx_JsEngine_Release(err);
    return Qx_JsEngine_Boolean(Qx_Plumoport_System_IsAppInstalled(uuid));
}

// ---- classes ----

static tQxJsValue prv_empty_ctor(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Undefined();
}

// Constructs an instance of a registered class by name and attaches it to the object. The class
// must exist by then, so this is called from constructors, which run only after Init has
// registered all of them.
static void prv_define_new(tQxJsValue object, const char* member, const char* class_name) {
    tQxJsValue value = plumo_construct(plumo_magic_id_of(class_name), nullptr, 0);
    plumo_define_data_property(object, plumo_magic_id_of(member), value, false);
    Qx_JsEngine_Release(value);
}

// The single construct call in Get builds the whole tree: System's constructor creates Memory, and
// this one adds the three objects below it.
static tQxJsValue prv_memory_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    prv_define_new(this_value, "js", "JSMemory");
    prv_define_new(this_value, "native", "NativeMemory");
    prv_define_new(this_value, "monitor", "MemoryPressureMonitor");
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_system_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    prv_define_new(this_value, "memory", "Memory");
    return Qx_JsEngine_Undefined();
}

static void prv_memory_class(const char* name, tQxJsNativeHandler total, tQxJsNativeHandler used,
                             tQxJsNativeHandler peak) {
    tQxJsValue proto = plumo_create_global_class(plumo_magic_id_of(name), prv_empty_ctor);
    // Accessors without a setter: each read asks for the current figure, where a data property
    // would freeze the value from construction.
    plumo_define_accessor(proto, plumo_magic_id_of("total"), total, nullptr);
    plumo_define_accessor(proto, plumo_magic_id_of("used"), used, nullptr);
    plumo_define_accessor(proto, plumo_magic_id_of("peak"), peak, nullptr);
    Qx_JsEngine_Release(proto);
}

void Qx_JsAPI_System_Init() {
    tSystemState* s =
        static_cast<tSystemState*>(Qx_JsAPI_ModuleState_Alloc(kqx_jsapi_slot_system, sizeof(tSystemState)));
    Qx_Plumoport_Assert(s != nullptr, "system state", kQxSource, __LINE__);
    s->module = kQxJsNoValue;
    s->level = kqx_js_memory_pressure_normal;
    s->count = 0;
    tQxJsValue system = plumo_create_global_class(plumo_magic_id_of("System"), prv_system_ctor);
    // Each function is defined only if the application supports the API version that goes with it,
    // so a script can test for its presence.
    if (Qx_JsAPI_Version_IsSupportedByApp(&kV4)) {
        plumo_add_function_if_absent(system, plumo_magic_id_of("launchApp"), prv_launch_app);
    }
    if (Qx_JsAPI_Version_IsSupportedByApp(&kV71)) {
        plumo_add_function_if_absent(system, plumo_magic_id_of("isAppInstalled"), prv_is_app_installed);
    }
    Qx_JsEngine_Release(system);
    Qx_JsEngine_Release(plumo_create_global_class(plumo_magic_id_of("Memory"), prv_memory_ctor));
    prv_memory_class("JSMemory", prv_js_total, prv_js_used, prv_js_peak);
    prv_memory_class("NativeMemory", prv_native_total, prv_native_used, prv_native_peak);
    tQxJsValue monitor = plumo_create_global_class(plumo_magic_id_of("MemoryPressureMonitor"), prv_empty_ctor);
    Qx_JsAPI_Events_InheritEventTarget(monitor);
    plumo_define_accessor(monitor, plumo_magic_id_of("pressure"), prv_pressure, nullptr);
    Qx_JsEngine_Release(monitor);
    // Registered only once the state exists, because the callback looks it up. The call returns
    // the callback it replaces, which is kept for chaining and for Deinit.
    s->prior_free_unused_memory_callback =
        Qx_JsEngine_RegisterFreeUnusedMemoryCallback(prv_free_unused_memory_callback);
    Qx_Plumoport_System_StartMemoryPoll();
}

tQxJsValue Qx_JsAPI_System_Get() {
    tSystemState* s = prv_state();
    // Only one module object is made per state. The state's own reference lets deliveries find the
    // monitor and is released by Deinit; the caller gets a separate one.
    Qx_Plumoport_Assert(s != nullptr && s->module == kQxJsNoValue, "jerry_value_is_undefined(state->module)", kQxSource,
                        __LINE__);
    s->module = plumo_construct(plumo_magic_id_of("System"), nullptr, 0);
    return Qx_JsEngine_Copy(s->module);
}

void Qx_JsAPI_System_Deinit() {
    tSystemState* s = prv_state();
    if (s == nullptr) {
        return;
    }
    // The condition itself does the restoring: registering the earlier callback returns the one it
    // replaces, which must be this module's. Anything that registers a callback later therefore
    // has to remove it before this runs.
    Qx_Plumoport_Assert(prv_free_unused_memory_callback ==
                            Qx_JsEngine_RegisterFreeUnusedMemoryCallback(s->prior_free_unused_memory_callback),
                        "prv_free_unused_memory_callback == "
                        "jmem_register_free_unused_memory_callback(state->prior_free_unused_memory_callback)",
                        kQxSource, __LINE__);
    // With the callback replaced and the poll stopped, nothing new is set off while the state is
    // torn down.
    Qx_Plumoport_System_StopMemoryPoll();
    if (s->module != kQxJsNoValue) {
        Qx_JsEngine_Release(s->module);
    }
    Qx_JsAPI_ModuleState_Free(kqx_jsapi_slot_system);
}
