#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <js/Equality.h>
#include <js/Interrupt.h>
#include <js/Array.h>
#include <js/ArrayBuffer.h>
#include <js/BuildId.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/Date.h>
#include <js/Debug.h>
#include <js/Exception.h>
#include <js/GCAPI.h>
#include <js/Initialization.h>
#include <js/MemoryCallbacks.h>
#include <js/MemoryFunctions.h>
#include <js/MemoryMetrics.h>
#include <js/Object.h>
#include <js/Promise.h>
#include <js/PropertyAndElement.h>
#include <js/Realm.h>
#include <js/Proxy.h>
#include <js/SavedFrameAPI.h>
#include <js/SourceText.h>
#include <js/Stack.h>
#include <js/String.h>
#include <js/Transcoding.h>
#include <js/UbiNode.h>
#include <js/UbiNodeBreadthFirst.h>
#include <js/experimental/JSStencil.h>
#include <js/experimental/TypedData.h>
#include <jsapi.h>
#include <jsfriendapi.h>

#include "qx_libs/plumojs/src/api/plumo_magic_str_table.h"

namespace {

// Fixed handles, never freed.
constexpr tQxJsValue kUndefined = 1;
constexpr tQxJsValue kNull = 2;
constexpr tQxJsValue kTrue = 3;
constexpr tQxJsValue kFalse = 4;
constexpr tQxJsValue kGlobal = 5;
constexpr tQxJsValue kFirstFree = 6;
constexpr uint32_t kChunk = 1024;
constexpr uint32_t kPinned = 0xFFFFFFFFu;
// The part of the budget a settled context holds as room for the
// application's code to load before its first collection.
constexpr uint64_t kLoadRoomShare = 4;

struct tSlot {
    JS::Heap<JS::Value> value;
    uint32_t refs;  // 0 free; kPinned for the fixed handles
    bool error;
    uint32_t next_free;
};

// A weak reference: not traced, updated after each collection (moved or, when
// the object died, cleared).
struct tWeakSlot {
    JS::Heap<JSObject*> object;
    bool used;
    uint32_t next_free;
};

enum : uint32_t { kNativeSlotPointer = 0, kNativeSlotInfo = 1, kNativeSlotCount = 2 };
enum : uint32_t { kFnSlotHandler = 0, kFnSlotAccessorSetter = 1 };

class tJobQueue;

struct tEngine {
    JSContext* cx = nullptr;
    JS::PersistentRootedObject* global = nullptr;
    std::deque<std::unique_ptr<tSlot[]>> chunks;
    uint32_t slot_count = 0;
    uint32_t free_head = 0;
    uint32_t live = 0;
    tQxJsEngineHooks hooks = {};
    std::unique_ptr<tJobQueue> jobs;
    JSString* names[kPlumoMagicStringCount + 1 + kPlumoEngineNameCount] = {};
    uint32_t malloc_threshold_base = 0;  // the engine's default, before the budget's setting
    std::unordered_map<JSString*, uint32_t> name_ids;
    std::unordered_map<std::string, uint32_t> name_text_ids;
    uint64_t budget = 0;
    uint64_t baseline = 0;       // the collected heap's size once the context was made
    bool base_due = true;        // the engine's own part is not measured yet (prv_take_base)
    uint64_t held = 0;           // what the scripts could hold, at the last measurement (prv_held_bytes)
    uint64_t held_base = 0;      // the engine's own part of it: realm, built-ins, the API and its modules
    uint64_t gc_at_measure = 0;  // the collected heap's size at that measurement
    uint64_t unmeasured = 0;     // bytes native code took for the scripts since
    uint32_t system_depth = 0;   // the API is making its objects (Qx_JsEngine_BeginSystemWork)
    uint64_t system_from = 0;    // the scripts' share when it began
    bool measure_due = false;
    uint64_t peak = 0;
    bool limit_gc = false;
    bool budget_paused = false;    // the engine's own work for a heap snapshot runs in the context
    bool ran_script = false;       // the outermost call ran script code
    bool budget_armed = false;     // the C heap trigger follows the scripts (see prv_arm_budget)
    uint64_t load_room = 0;        // held by the global until the scripts run (see Qx_JsEngine_SettleBudget)
    uint64_t natives_pending = 0;  // objects whose native pointer waits for its free function
    uint64_t gc_trigger = 0;       // scripts' bytes that start a limit-triggered collection
    bool out_of_memory = false;
    tQxJsFreeUnusedMemoryCallback free_unused = nullptr;
    std::atomic<bool> stop_requested{false};
    std::atomic<bool> stopped{false};  // for good: every later script ends at once
    bool fatal_reported = false;
    uint32_t depth = 0;  // native calls in progress
    // Weak references; slot 0 is never used, so 0 means none.
    std::deque<std::unique_ptr<tWeakSlot[]>> weak_chunks;
    uint32_t weak_count = 0;
    uint32_t weak_free = 0;
    uint64_t gc_major_base = 0;
    uint64_t gc_minor_base = 0;
};

thread_local tEngine* t_engine = nullptr;
std::once_flag s_init_once;

// The runtimes of all threads, counted from before a runtime starts (the
// engine's start included) until it has ended, and whether the process has
// ended the engine. The process's end tears the engine down, and then the
// library's own locks go with the library: neither may happen under a thread
// that is inside the engine, or it destroys locks that thread holds.
std::mutex s_runtimes_lock;
uint32_t s_runtimes = 0;
bool s_engine_ended = false;

// False once the process is ending: no runtime starts any more.
bool prv_runtime_starting() {
    std::lock_guard<std::mutex> lock(s_runtimes_lock);
    if (s_engine_ended) {
        return false;
    }
    ++s_runtimes;
    return true;
}

void prv_runtime_ended() {
    std::lock_guard<std::mutex> lock(s_runtimes_lock);
    --s_runtimes;
}

// At the process's end (a return from main, an exit): with no runtime left,
// the engine ends and releases its locks before the library unloads. With a
// thread still in a runtime (an application starting, running or ending),
// the process leaves at once, as the simulator's own ends do: its persistent
// state is already on disk.
void prv_process_end(int status, void*) {
    s_runtimes_lock.lock();
    s_engine_ended = true;
    if (s_runtimes != 0) {
        fflush(nullptr);
        _exit(status);
    }
    s_runtimes_lock.unlock();
    JS_ShutDown();
}

constexpr uint32_t kNameSlots = kPlumoMagicStringCount + 1 + kPlumoEngineNameCount;

// The runtime of the thread's last context, emptied when that context ended:
// its engine, self-hosted code and pinned names, and no object of the scripts
// that ran in it. The thread's next context takes it and builds a new global
// (a realm of its own with fresh built-ins) in it instead of starting a
// runtime. It ends with its thread.
struct tKeptRuntime {
    JSContext* cx = nullptr;
    JSString* names[kNameSlots] = {};
    std::unordered_map<JSString*, uint32_t> name_ids;
    std::unordered_map<std::string, uint32_t> name_text_ids;
    uint32_t malloc_threshold_base = 0;  // the engine's own setting, restored for the next start
    ~tKeptRuntime() {
        if (cx != nullptr) {
            JS_DestroyContext(cx);
            prv_runtime_ended();
        }
    }
};
thread_local tKeptRuntime t_kept;

tSlot& prv_slot(tEngine* e, uint32_t index) { return e->chunks[index / kChunk][index % kChunk]; }

// The handle and weak reference tables: chunks of kChunk items, the free ones
// chained through next_free from a head (0 ends the chain). Takes the first
// free item, or one past the last (in a new chunk when the last is full).
template <typename tItem>
uint32_t prv_take_slot(std::deque<std::unique_ptr<tItem[]>>* chunks, uint32_t* count, uint32_t* free_head) {
    uint32_t index = *free_head;
    if (index != 0) {
        *free_head = (*chunks)[index / kChunk][index % kChunk].next_free;
    } else {
        if (*count % kChunk == 0) {
            chunks->emplace_back(new tItem[kChunk]());
        }
        index = (*count)++;
    }
    (*chunks)[index / kChunk][index % kChunk].next_free = 0;
    return index;
}

// Puts an item back at the head of its table's free chain.
template <typename tItem>
void prv_give_slot(std::deque<std::unique_ptr<tItem[]>>* chunks, uint32_t* free_head, uint32_t index) {
    (*chunks)[index / kChunk][index % kChunk].next_free = *free_head;
    *free_head = index;
}

bool prv_build_id(JS::BuildIdCharVector* id) {
    static const char kId[] = "quorix-js-mozjs102-1";
    return id->append(kId, sizeof(kId) - 1);
}

// Date reads the time through this: the context's own clock when it has one.
double prv_date_now(double host_us, JSContext*) {
    tEngine* e = t_engine;
    return e != nullptr && e->hooks.now_ms != nullptr ? e->hooks.now_ms() * 1000.0 : host_us;
}

// The engine's self-hosted code as the first context of the process compiled
// it: every later context decodes this instead of compiling it again. Set
// once and never changed or freed after, so contexts on any thread read it
// without a lock.
std::atomic<const std::vector<uint8_t>*> s_self_hosted{nullptr};

bool prv_keep_self_hosted(JSContext*, JS::SelfHostedCache cache) {
    auto* kept = new std::vector<uint8_t>(cache.begin(), cache.end());
    const std::vector<uint8_t>* none = nullptr;
    if (!s_self_hosted.compare_exchange_strong(none, kept)) {
        delete kept;  // another context's copy came first
    }
    return true;
}

bool prv_init_self_hosted(JSContext* cx) {
    const std::vector<uint8_t>* kept = s_self_hosted.load();
    if (kept != nullptr) {
        return JS::InitSelfHostedCode(cx, JS::SelfHostedCache(kept->data(), kept->size()));
    }
    return JS::InitSelfHostedCode(cx, nullptr, prv_keep_self_hosted);
}

// Every context's scripts run in a zone of their own, where the baseline
// interpreter would compile its inline caches' code anew for each application,
// nearly all of it for code that runs a few times while the application starts
// (and each piece of code made costs the process two changes of page
// protection). Code that runs often is still compiled by the baseline compiler,
// and beyond. The option is the process's: it is set on a bare context of its
// own before the first runtime starts, so that no runtime reads it meanwhile.
void prv_set_jit_options() {
    JSContext* cx = JS_NewContext(JS::DefaultHeapMaxBytes);
    if (cx != nullptr) {
        JS_SetGlobalJitCompilerOption(cx, JSJITCOMPILER_BASELINE_INTERPRETER_ENABLE, 0);
        JS_DestroyContext(cx);
    }
}

void prv_process_init() {
    std::call_once(s_init_once, [] {
        JS::SetProcessBuildIdOp(prv_build_id);
        JS_Init();
        prv_set_jit_options();
        JS::SetReduceMicrosecondTimePrecisionCallback(prv_date_now);
        // The exit status is wanted for a process that ends under a runtime.
        on_exit(prv_process_end, nullptr);
    });
}

void prv_trace(JSTracer* trc, void* data) {
    tEngine* e = static_cast<tEngine*>(data);
    for (uint32_t i = 1; i < e->slot_count; ++i) {
        tSlot& s = prv_slot(e, i);
        if (s.refs != 0) {
            JS::TraceEdge(trc, &s.value, "qx handle");
        }
    }
}

tWeakSlot& prv_weak_slot(tEngine* e, uint32_t index) { return e->weak_chunks[index / kChunk][index % kChunk]; }

// Runs once the marking of a collection is done and again after a compacting
// collection moved objects: every weak reference follows its object or, when
// the object is about to be finalised, is cleared.
void prv_weak_update(JSTracer* trc, void* data) {
    tEngine* e = static_cast<tEngine*>(data);
    for (uint32_t i = 1; i < e->weak_count; ++i) {
        tWeakSlot& w = prv_weak_slot(e, i);
        if (w.used && w.object.unbarrieredGet() != nullptr) {
            JS_UpdateWeakPointerAfterGC(trc, &w.object);
        }
    }
}

tQxJsValue prv_new(const JS::Value& v, bool error = false) {
    tEngine* e = t_engine;
    if (e == nullptr) {
        return kQxJsNoValue;
    }
    if (!error) {
        if (v.isUndefined()) return kUndefined;
        if (v.isNull()) return kNull;
        if (v.isBoolean()) return v.toBoolean() ? kTrue : kFalse;
    }
    const uint32_t index = prv_take_slot(&e->chunks, &e->slot_count, &e->free_head);
    tSlot& s = prv_slot(e, index);
    s.value = v;
    s.refs = 1;
    s.error = error;
    ++e->live;
    return index;
}

bool prv_valid(tQxJsValue h) {
    tEngine* e = t_engine;
    return e != nullptr && h != 0 && h < e->slot_count && prv_slot(e, h).refs != 0;
}

JS::Value prv_get(tQxJsValue h) {
    if (!prv_valid(h)) {
        return JS::UndefinedValue();
    }
    return prv_slot(t_engine, h).value;
}

JSObject* prv_object(tQxJsValue h) {
    JS::Value v = prv_get(h);
    return v.isObject() ? &v.toObject() : nullptr;
}

// The pending exception as an error value; an uncatchable stop (out of memory,
// no exception) becomes an Error of its own.
tQxJsValue prv_take_exception() {
    tEngine* e = t_engine;
    JSContext* cx = e->cx;
    JS::RootedValue exc(cx);
    if (JS_IsExceptionPending(cx) && JS_GetPendingException(cx, &exc)) {
        JS_ClearPendingException(cx);
        return prv_new(exc, true);
    }
    JS_ClearPendingException(cx);
    JS::RootedString msg(cx, JS_NewStringCopyZ(cx, e->stopped.load() ? "script stopped" : "out of memory"));
    return prv_new(msg ? JS::StringValue(msg) : JS::UndefinedValue(), true);
}

size_t prv_malloc_size_of(const void* block) {
    return block != nullptr ? malloc_usable_size(const_cast<void*>(block)) : 0;
}

// A typed array made without a buffer of its own keeps its elements beside
// the object (inline in it up to this size, else in the C heap), where the
// engine's own measurement does not look; one with a buffer is measured
// through that buffer.
constexpr size_t kTypedArrayInlineBytes = 96;
constexpr uint32_t kTypedArrayBufferSlot = 0;

// The bytes of the array buffers the measurement walked by (their contents
// are counted among the objects' storage).
thread_local uint64_t t_buffer_bytes = 0;

// Called for every object the measurement walks: a typed array's own
// elements are reported as the object's private storage, and array buffers'
// contents are added up.
class tTypedArrayVisitor : public JS::ObjectPrivateVisitor {
public:
    tTypedArrayVisitor() : JS::ObjectPrivateVisitor(prv_own_storage) {}
    size_t sizeOfIncludingThis(nsISupports* object) override {
        return JS_GetArrayBufferViewByteLength(reinterpret_cast<JSObject*>(object));
    }

private:
    static bool prv_own_storage(JSObject* obj, nsISupports** object) {
        if (!js::IsProxy(obj) && JS::IsArrayBufferObject(obj)) {
            t_buffer_bytes += JS::GetArrayBufferByteLength(obj);
            return false;
        }
        if (js::IsProxy(obj) || !JS_IsTypedArrayObject(obj) ||
            JS::GetReservedSlot(obj, kTypedArrayBufferSlot).isObject() ||
            JS_GetArrayBufferViewByteLength(obj) <= kTypedArrayInlineBytes) {
            return false;
        }
        *object = reinterpret_cast<nsISupports*>(obj);
        return true;
    }
};

class tHeapStats : public JS::RuntimeStats {
public:
    tHeapStats() : JS::RuntimeStats(prv_malloc_size_of) {}
    void initExtraRealmStats(JS::Realm*, JS::RealmStats*, const JS::AutoRequireNoGC&) override {}
    void initExtraZoneStats(JS::Zone*, JS::ZoneStats*, const JS::AutoRequireNoGC&) override {}
};

// What the scripts can hold, as the runtime holds it now: objects with their
// slots, elements and buffers (typed arrays' own storage included), strings,
// and the shapes and property tables that name the objects' properties. Not
// counted: compiled code and its scopes, the compiler's code and caches, the
// cells a collection left free inside the heap's arenas, and the runtime's
// own tables; those are the engine's, which the scripts neither see nor
// choose. Only outside a collection: it walks the heap, which does not hold
// the young generation's objects (see prv_measure_live).
//
// Objects and the tables of their properties count at half their size here:
// this engine's values and references take 8 bytes where those of the
// watch's engine take 4, so an application's objects take about twice the
// room they take on the watch. Strings, buffers and typed arrays count whole.
uint64_t prv_held_bytes(JSContext* cx) {
    tHeapStats stats;
    tTypedArrayVisitor typed_arrays;
    t_buffer_bytes = 0;
    if (!JS::CollectRuntimeStats(cx, &stats, &typed_arrays, false)) {
        return 0;
    }
    JS::TabSizes kinds;
    stats.realmTotals.classInfo.addToTabSizes(&kinds);
    stats.zTotals.stringInfo.addToTabSizes(&kinds);
    const JS::ZoneStats& z = stats.zTotals;
    const JS::ShapeInfo& shapes = z.shapeInfo;
    const uint64_t buffers = t_buffer_bytes < kinds.objects_ ? t_buffer_bytes : kinds.objects_;
    const uint64_t objects = kinds.objects_ - buffers + shapes.shapesGCHeapShared + shapes.shapesGCHeapDict +
                             shapes.shapesGCHeapBase + shapes.shapesMallocHeapCache + z.compactPropMapsGCHeap +
                             z.normalPropMapsGCHeap + z.dictPropMapsGCHeap + z.propMapChildren + z.propMapTables +
                             z.shapeTables + z.getterSettersGCHeap;
    return objects / 2 + buffers + kinds.strings_ + stats.realmTotals.objectsPrivate + z.symbolsGCHeap +
           z.bigIntsGCHeap + z.bigIntsMallocHeap;
}

// A collection of the context's own zone: it also empties the young
// generation, whose objects and strings the measurement does not see.
void prv_collect_zone(tEngine* e) {
    JS::PrepareZoneForGC(e->cx, JS::GetObjectZone(*e->global));
    JS::NonIncrementalGC(e->cx, JS::GCOptions::Normal, JS::GCReason::API);
}

// Takes the measurement: what the scripts hold is exact from here until the
// heap grows again.
void prv_measure(tEngine* e) {
    e->held = prv_held_bytes(e->cx);
    e->gc_at_measure = JS_GetGCParameter(e->cx, JSGC_BYTES);
    e->unmeasured = 0;
}

// The measurement of what is alive now, the young generation's objects
// included: after a collection of the context's zone.
void prv_measure_live(tEngine* e) {
    prv_collect_zone(e);
    e->measure_due = false;
    prv_measure(e);
}

// The engine's own part of what the scripts could hold: the realm and its
// built-ins, and the API made before the first script. Measured once, when
// the context's set-up is settled (Qx_JsEngine_SettleBudget) or else before
// the first script runs or anything asks for the share.
void prv_set_heap_limit(tEngine* e);
void prv_take_base(tEngine* e) {
    if (!e->base_due) {
        return;
    }
    e->base_due = false;
    prv_measure_live(e);
    e->held_base = e->held;
    e->peak = 0;
    prv_set_heap_limit(e);
}

// The scripts' share: what they held at the last measurement above the
// engine's own part of it, and what the collected heap grew by since, and
// what native code took for them since. Reading it costs nothing; it is
// exact at each measurement, which each collection asks for.
uint64_t prv_used(tEngine* e) {
    const uint64_t gc = JS_GetGCParameter(e->cx, JSGC_BYTES);
    const uint64_t held = e->held > e->held_base ? e->held - e->held_base : 0;
    return held + (gc > e->gc_at_measure ? gc - e->gc_at_measure : 0) + e->unmeasured;
}

// Measures when a collection asked for it; true when the scripts are over
// their budget, which is then the engine's out-of-memory.
bool prv_check_budget(tEngine* e) {
    if (!e->measure_due || e->budget_paused) {
        return false;
    }
    if (e->base_due) {
        prv_take_base(e);
        return false;
    }
    e->measure_due = false;
    prv_measure(e);
    uint64_t used = prv_used(e);
    if (used > e->budget) {
        // The measurement comes at a safe point after the collection that
        // asked for it, so it may count garbage made since: the heap is only
        // exhausted when a collection cannot make room.
        JS_GC(e->cx);
        e->measure_due = false;
        prv_measure(e);
        used = prv_used(e);
    }
    if (used > e->peak) {
        e->peak = used;
    }
    if (used > e->budget) {
        // Whoever measured, the scripts are out: the outermost call reports it.
        e->out_of_memory = true;
        return true;
    }
    return false;
}

// The engine collects when its C heap grows past a threshold near what survived
// the last collection (see Qx_JsEngine_Create), so every large allocation is
// followed by a collection; the share is then measured at the next safe point.
void prv_on_gc(JSContext* cx, JSGCStatus status, JS::GCReason, void* data) {
    tEngine* e = static_cast<tEngine*>(data);
    if (status == JSGC_END) {
        e->measure_due = true;
        JS_RequestInterruptCallback(cx);
    }
}

// The collected heap holds more than the budget counts (the scripts'
// compiled code, the cells collections leave free in the arenas): its hard
// limit, a last stop that the budget's own check comes well before, leaves
// room for this many budgets above what the engine holds now.
constexpr uint64_t kHeapLimitBudgets = 4;

void prv_set_heap_limit(tEngine* e) {
    const uint64_t limit = JS_GetGCParameter(e->cx, JSGC_BYTES) + e->budget * kHeapLimitBudgets;
    JS_SetGCParameter(e->cx, JSGC_MAX_BYTES, static_cast<uint32_t>(limit < 0xFFFFFFFFu ? limit : 0xFFFFFFFFu));
}

// Compiling a source takes memory the budget does not see as the scripts'
// (the parser's work, the compiled code): a source is compiled only while
// the scripts' share leaves room for this many times its bytes, as the
// parser of a small engine needs about that much of its heap.
constexpr uint64_t kCompileBytesPerSourceByte = 2;
const char kCompileRefused[] = "Out of memory: Source too large to compile";

bool prv_room_to_compile(tEngine* e, uint64_t source_bytes) {
    return prv_used(e) + source_bytes * kCompileBytesPerSourceByte <= e->budget;
}

// eval and the Function constructors ask here before they compile what the
// script hands them (a string doubled up costs next to nothing until it is
// compiled): a source without room ends the scripts as running out of memory
// does, before the engine flattens or parses any of it. The engine's own
// refusal that follows is no error a script could go on from: the stop is
// checked at the script's next step.
bool prv_allow_code(JSContext* cx, JS::RuntimeCode kind, JS::HandleString code) {
    tEngine* e = t_engine;
    if (e == nullptr || kind != JS::RuntimeCode::JS || !code) {
        return true;
    }
    const uint64_t bytes = JS_GetStringLength(code) * (JS::StringHasLatin1Chars(code) ? 1u : 2u);
    if (prv_room_to_compile(e, bytes)) {
        return true;
    }
    e->out_of_memory = true;
    JS_RequestInterruptCallback(cx);
    return false;
}

const JSSecurityCallbacks kSecurityCallbacks = {prv_allow_code, nullptr};

// Gives back the room the context's set-up left for the application's code
// to load in (Qx_JsEngine_SettleBudget): the trigger already set stays until
// the next collection, which then sets it from what the scripts hold.
void prv_release_load_room(tEngine* e) {
    if (e->load_room != 0) {
        JS::RemoveAssociatedMemory(*e->global, e->load_room, JS::MemoryUse::Embedding1);
        e->load_room = 0;
    }
}

// The C heap trigger sits at what survived the last collection times the
// engine's growth factor, with no floor: its default floor of tens of
// megabytes would let a script far past its budget unseen. It is set when
// script code first runs in the context, unless the context was settled
// before (Qx_JsEngine_SettleBudget): the runtime's own objects, made while
// the context is set up, would otherwise cost a collection each few
// kilobytes before the application has run a line, and they are counted at
// the first measurement all the same.
void prv_arm_budget(tEngine* e) {
    prv_take_base(e);
    e->ran_script = true;
    if (!e->budget_armed) {
        e->budget_armed = true;
        JS_SetGCParameter(e->cx, JSGC_MALLOC_THRESHOLD_BASE, 0);
    }
    prv_release_load_room(e);
}

// After a call from the runtime into the engine: the out-of-memory stop is
// reported to the fatal hook once the outermost call is back.
void prv_after_entry() {
    tEngine* e = t_engine;
    if (e == nullptr) {
        return;
    }
    if (e->depth == 0) {
        // A large allocation asks for a collection, which the engine runs at
        // the script's next check; a callback that returns first (a timer's
        // that takes buffers and only keeps them) leaves it asked for: once
        // the main script has run, it runs when the callback is back, so
        // that its measurement follows.
        if (e->ran_script && e->limit_gc) {
            JS_MaybeGC(e->cx);
        }
        e->ran_script = false;
        // Native code (a file read, a sensor batch) may have taken the
        // scripts over as well.
        prv_check_budget(e);
    }
    uint64_t used = prv_used(e);
    if (used > e->peak) {
        e->peak = used;
    }
    // The budget is far below the sizes the engine's own triggers are made
    // for, so waiting for them ends in running out of memory: collect once
    // the scripts' share passes the trigger, which then sits halfway between
    // what survived and the budget.
    if (e->depth == 0 && e->limit_gc && used > e->gc_trigger) {
        JS_GC(e->cx);
        e->measure_due = true;
        prv_check_budget(e);
        used = prv_used(e);
        uint64_t room = used < e->budget ? e->budget - used : 0;
        e->gc_trigger = used + room / 2 > e->budget / 2 ? used + room / 2 : e->budget / 2;
    }
    if (e->depth == 0 && e->out_of_memory && !e->fatal_reported) {
        e->fatal_reported = true;
        if (e->hooks.on_fatal != nullptr) {
            e->hooks.on_fatal(kqx_js_fatal_out_of_memory);
        }
    }
}

bool prv_on_interrupt(JSContext* cx) {
    tEngine* e = t_engine;
    if (e == nullptr) {
        return true;
    }
    if (prv_check_budget(e) || e->out_of_memory) {
        // The allocation that crossed the budget fails as running out does,
        // and no catch block of the script runs after it.
        JS_ClearPendingException(cx);
        return false;
    }
    if (e->stopped.load()) {
        // The next script is stopped at its first check too.
        JS_RequestInterruptCallback(cx);
        return false;
    }
    return !e->stop_requested.exchange(false);
}

void prv_on_oom(JSContext*, void* data) {
    tEngine* e = static_cast<tEngine*>(data);
    e->out_of_memory = true;
    if (e->free_unused != nullptr) {
        e->free_unused(1);
    }
}

class tJobQueue : public JS::JobQueue {
public:
    explicit tJobQueue(JSContext* cx) : cx_(cx) {}
    JSObject* getIncumbentGlobal(JSContext* cx) override { return JS::CurrentGlobalOrNull(cx); }
    bool enqueuePromiseJob(JSContext* cx, JS::HandleObject, JS::HandleObject job, JS::HandleObject,
                           JS::HandleObject) override {
        jobs_.emplace_back(new JS::PersistentRootedObject(cx, job));
        if (t_engine != nullptr && t_engine->hooks.on_job_enqueued != nullptr) {
            t_engine->hooks.on_job_enqueued();
        }
        return true;
    }
    void runJobs(JSContext*) override {
        while (!jobs_.empty()) {
            tQxJsValue r = runOne();
            Qx_JsEngine_Release(r);
        }
    }
    bool empty() const override { return jobs_.empty(); }
    tQxJsValue runOne() {
        if (jobs_.empty()) {
            return kUndefined;
        }
        std::unique_ptr<JS::PersistentRootedObject> job(jobs_.front().release());
        jobs_.pop_front();
        JS::RootedObject fn(cx_, *job);
        job.reset();
        JSAutoRealm ar(cx_, fn);
        JS::RootedValue rv(cx_);
        if (!JS::Call(cx_, JS::UndefinedHandleValue, fn, JS::HandleValueArray::empty(), &rv)) {
            return prv_take_exception();
        }
        return prv_new(rv);
    }
    void clear() { jobs_.clear(); }

private:
    class tSaved : public SavedJobQueue {};
    js::UniquePtr<SavedJobQueue> saveJobQueue(JSContext*) override { return js::MakeUnique<tSaved>(); }
    JSContext* cx_;
    std::deque<std::unique_ptr<JS::PersistentRootedObject>> jobs_;
};

void prv_native_finalize(JS::GCContext*, JSObject* obj) {
    JS::Value info = JS::GetReservedSlot(obj, kNativeSlotInfo);
    JS::Value ptr = JS::GetReservedSlot(obj, kNativeSlotPointer);
    if (info.isUndefined() || ptr.isUndefined()) {
        return;
    }
    if (t_engine != nullptr && t_engine->natives_pending != 0) {
        --t_engine->natives_pending;
    }
    const tQxJsNativeInfo* type = static_cast<const tQxJsNativeInfo*>(info.toPrivate());
    if (type != nullptr && type->free_cb != nullptr) {
        type->free_cb(ptr.toPrivate());
    }
}

const JSClassOps kNativeOps = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, prv_native_finalize,
                               nullptr, nullptr, nullptr};
const JSClass kNativeClass = {"Object",    JSCLASS_HAS_RESERVED_SLOTS(kNativeSlotCount) | JSCLASS_FOREGROUND_FINALIZE,
                              &kNativeOps, nullptr,
                              nullptr,     nullptr};
const JSClass kGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps, nullptr, nullptr, nullptr};

// Calls a native handler with handles for this and the arguments; an error
// result becomes the pending exception.
bool prv_invoke(JSContext* cx, tQxJsNativeHandler handler, JSObject* callee, JS::HandleValue this_v,
                const JS::CallArgs& args) {
    tEngine* e = t_engine;
    tQxJsValue fn = prv_new(JS::ObjectValue(*callee));
    tQxJsValue self = prv_new(this_v);
    tQxJsValue small[8];
    std::unique_ptr<tQxJsValue[]> big;
    tQxJsValue* argv = small;
    if (args.length() > 8) {
        big.reset(new tQxJsValue[args.length()]);
        argv = big.get();
    }
    for (unsigned i = 0; i < args.length(); ++i) {
        argv[i] = prv_new(args[i]);
    }
    ++e->depth;
    tQxJsValue r = handler(fn, self, argv, args.length());
    --e->depth;
    for (unsigned i = 0; i < args.length(); ++i) {
        Qx_JsEngine_Release(argv[i]);
    }
    Qx_JsEngine_Release(fn);
    bool ok = true;
    if (e->out_of_memory) {
        // The native code found the scripts over their budget (or refused
        // them room): the script ends here, uncatchably (no exception), as at
        // any allocation past the budget.
        JS_ClearPendingException(cx);
        ok = false;
    } else if (prv_valid(r) && prv_slot(e, r).error) {
        JS::RootedValue exc(cx, prv_get(r));
        JS_SetPendingException(cx, exc);
        ok = false;
    } else if (args.isConstructing()) {
        JS::Value out = prv_get(r);
        args.rval().set(out.isObject() ? out : JS::Value(this_v));
    } else {
        args.rval().set(prv_get(r));
    }
    Qx_JsEngine_Release(r);
    Qx_JsEngine_Release(self);
    return ok;
}

bool prv_trampoline(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSObject* callee = &args.callee();
    tQxJsNativeHandler handler =
        reinterpret_cast<tQxJsNativeHandler>(js::GetFunctionNativeReserved(callee, kFnSlotHandler).toPrivate());
    JS::RootedValue this_v(cx);
    if (args.isConstructing()) {
        // The constructor makes its own this: an object that can carry a native
        // pointer, whose prototype is that of new.target.
        JS::RootedObject self(cx, JS_NewObjectForConstructor(cx, &kNativeClass, args));
        if (!self) {
            return false;
        }
        this_v.setObject(*self);
    } else {
        this_v = args.thisv();
    }
    return prv_invoke(cx, handler, callee, this_v, args);
}

JSFunction* prv_new_function(JSContext* cx, tQxJsNativeHandler handler, unsigned flags) {
    JSFunction* f = js::NewFunctionWithReserved(cx, prv_trampoline, 0, flags, nullptr);
    if (f != nullptr) {
        js::SetFunctionNativeReserved(JS_GetFunctionObject(f), kFnSlotHandler,
                                      JS::PrivateValue(reinterpret_cast<void*>(handler)));
    }
    return f;
}

bool prv_intern_names(tEngine* e) {
    JSContext* cx = e->cx;
    for (uint32_t id = 0; id < kNameSlots; ++id) {
        const char* text = Qx_JsEngine_NameText(id);
        if (text == nullptr) {
            continue;
        }
        JSString* s = JS_AtomizeAndPinString(cx, text);
        if (s == nullptr) {
            return false;
        }
        e->names[id] = s;
        e->name_ids.emplace(s, id);
        e->name_text_ids.emplace(text, id);
    }
    return true;
}

bool prv_key(JSContext* cx, uint32_t id, JS::MutableHandleId key) {
    tEngine* e = t_engine;
    if (!Qx_JsEngine_IsNameId(id)) {
        return false;
    }
    key.set(JS::PropertyKey::fromPinnedString(e->names[id]));
    return true;
}

bool prv_key_of(JSContext* cx, tQxJsValue name, JS::MutableHandleId key) {
    JS::RootedValue v(cx, prv_get(name));
    return JS_ValueToId(cx, v, key);
}

tQxJsValue prv_bool(bool b) { return b ? kTrue : kFalse; }

// Enters the global's realm for one call; the realm is left before the fatal
// hook may run, since that hook may end the context.
struct tEntry {
    tEngine* e;
    mozilla::Maybe<JSAutoRealm> realm;
    explicit tEntry(tEngine* engine) : e(engine) { realm.emplace(engine->cx, *engine->global); }
    ~tEntry() {
        realm.reset();
        prv_after_entry();
    }
};

bool prv_fill_frame(JSContext* cx, JS::HandleObject frame, tQxJsFrame* out) {
    JS::RootedString src(cx);
    uint32_t line = 0;
    uint32_t column = 0;
    if (JS::GetSavedFrameSource(cx, nullptr, frame, &src) != JS::SavedFrameResult::Ok ||
        JS::GetSavedFrameLine(cx, nullptr, frame, &line) != JS::SavedFrameResult::Ok ||
        JS::GetSavedFrameColumn(cx, nullptr, frame, &column) != JS::SavedFrameResult::Ok) {
        return false;
    }
    out->resource[0] = '\0';
    if (src) {
        JS::UniqueChars chars = JS_EncodeStringToUTF8(cx, src);
        if (chars) {
            snprintf(out->resource, sizeof(out->resource), "%s", chars.get());
        }
    }
    out->line = line;
    out->column = column;
    return true;
}

// Walks a saved-frame chain to the index'th frame; counts when frame is null.
uint32_t prv_walk_frames(JSContext* cx, JS::HandleObject first, uint32_t index, tQxJsFrame* frame, bool* found) {
    JS::RootedObject cur(cx, first);
    uint32_t n = 0;
    while (cur) {
        if (frame != nullptr && n == index) {
            *found = prv_fill_frame(cx, cur, frame);
            return n;
        }
        ++n;
        JS::RootedObject parent(cx);
        if (JS::GetSavedFrameParent(cx, nullptr, cur, &parent) != JS::SavedFrameResult::Ok) {
            break;
        }
        cur = parent;
    }
    return n;
}

}  // namespace

// A full collection that also compacts the heap and gives the young generation
// back its starting size.
static void prv_collect_shrinking(JSContext* cx) {
    JS::PrepareForFullGC(cx);
    JS::NonIncrementalGC(cx, JS::GCOptions::Shrink, JS::GCReason::API);
}

// Ends a runtime for good (one that failed to start a context, or one that
// stopped in a way that leaves it unfit for another context).
static void prv_end_runtime(JSContext* cx) {
    JS_DestroyContext(cx);
    prv_runtime_ended();
}

// Takes the thread's kept runtime, or starts one: the engine, its self-hosted
// code and the pinned names. Null when the engine cannot start (or the
// process is ending).
static JSContext* prv_take_runtime(tEngine* e, bool* reused) {
    *reused = false;
    if (t_kept.cx != nullptr) {
        JSContext* cx = t_kept.cx;
        t_kept.cx = nullptr;
        memcpy(e->names, t_kept.names, sizeof(e->names));
        e->name_ids = std::move(t_kept.name_ids);
        e->name_text_ids = std::move(t_kept.name_text_ids);
        e->malloc_threshold_base = t_kept.malloc_threshold_base;
        t_kept.name_ids.clear();
        t_kept.name_text_ids.clear();
        *reused = true;
        return cx;
    }
    if (!prv_runtime_starting()) {
        return nullptr;
    }
    prv_process_init();
    JSContext* cx = JS_NewContext(JS::DefaultHeapMaxBytes);
    if (cx == nullptr) {
        prv_runtime_ended();
        return nullptr;
    }
    if (!prv_init_self_hosted(cx)) {
        prv_end_runtime(cx);
        return nullptr;
    }
    e->malloc_threshold_base = JS_GetGCParameter(cx, JSGC_MALLOC_THRESHOLD_BASE);
    JS_AddInterruptCallback(cx, prv_on_interrupt);
    JS_SetSecurityCallbacks(cx, &kSecurityCallbacks);
    return cx;
}

eQxStatus Qx_JsEngine_Create(uint32_t budget_bytes, const tQxJsEngineHooks* hooks) {
    if (t_engine != nullptr) {
        return kqx_busy;
    }
    std::unique_ptr<tEngine> e(new tEngine());
    if (hooks != nullptr) {
        e->hooks = *hooks;
    }
    bool reused = false;
    e->cx = prv_take_runtime(e.get(), &reused);
    if (e->cx == nullptr) {
        return kqx_no_resources;
    }
    JSContext* cx = e->cx;
    // What the last context set for its budget does not hold for this one.
    JS_SetGCParameter(cx, JSGC_MAX_BYTES, 0xFFFFFFFFu);
    JS_SetGCParameter(cx, JSGC_MALLOC_THRESHOLD_BASE, e->malloc_threshold_base);
    // Objects count against the budget once they leave the young generation,
    // so a young generation larger than the budget would let a script run that
    // far past it unseen (the engine grows it to 16 MB for a script that makes
    // much garbage): it grows no larger than the budget, or the engine's
    // smallest young generation.
    const uint32_t nursery_min = JS_GetGCParameter(cx, JSGC_MIN_NURSERY_BYTES);
    JS_SetGCParameter(cx, JSGC_MAX_NURSERY_BYTES, budget_bytes > nursery_min ? budget_bytes : nursery_min);
    e->jobs.reset(new tJobQueue(cx));
    JS::SetJobQueue(cx, e->jobs.get());
    e->chunks.emplace_back(new tSlot[kChunk]());
    e->slot_count = kFirstFree;
    for (tQxJsValue h = kUndefined; h < kFirstFree; ++h) {
        prv_slot(e.get(), h).refs = kPinned;
    }
    prv_slot(e.get(), kUndefined).value = JS::UndefinedValue();
    prv_slot(e.get(), kNull).value = JS::NullValue();
    prv_slot(e.get(), kTrue).value = JS::TrueValue();
    prv_slot(e.get(), kFalse).value = JS::FalseValue();
    JS_AddExtraGCRootsTracer(cx, prv_trace, e.get());
    JS_AddWeakPointerZonesCallback(cx, prv_weak_update, e.get());
    e->weak_chunks.emplace_back(new tWeakSlot[kChunk]());
    e->weak_count = 1;
    JS::SetOutOfMemoryCallback(cx, prv_on_oom, e.get());
    auto fail = [&]() {
        JS_RemoveExtraGCRootsTracer(cx, prv_trace, e.get());
        JS_RemoveWeakPointerZonesCallback(cx, prv_weak_update);
        JS::SetOutOfMemoryCallback(cx, nullptr, nullptr);
        JS::SetJobQueue(cx, nullptr);
        prv_end_runtime(cx);
        return kqx_no_resources;
    };
    // Every context gets a global of its own in a new compartment and zone:
    // nothing a former context's scripts made or changed is reachable from it.
    JS::RealmOptions options;
    options.creationOptions().setNewCompartmentAndZone();
    JS::RootedObject global(cx, JS_NewGlobalObject(cx, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
    if (!global) {
        return fail();
    }
    e->global = new JS::PersistentRootedObject(cx, global);
    prv_slot(e.get(), kGlobal).value = JS::ObjectValue(*global);
    {
        // The realm's built-ins are made now, not when a script first names
        // one: they are the engine's, the same for every application, and
        // belong to the state its budget is counted from.
        JSAutoRealm ar(cx, global);
        if (!JS::InitRealmStandardClasses(cx)) {
            delete e->global;
            e->global = nullptr;
            return fail();
        }
    }
    if (!reused) {
        JSAutoRealm ar(cx, global);
        if (!prv_intern_names(e.get())) {
            delete e->global;
            e->global = nullptr;
            return fail();
        }
    }
    // The budget is for the scripts: the engine's own start-up heap comes on
    // top. A kept runtime was collected when its last context ended, and the
    // new global leaves no garbage, so only a new runtime needs a collection
    // first. The scripts' share is counted from the first measurement (see
    // prv_take_base).
    if (!reused) {
        JS_GC(cx);
    }
    e->budget = budget_bytes;
    e->baseline = JS_GetGCParameter(cx, JSGC_BYTES);
    e->gc_major_base = JS_GetGCParameter(cx, JSGC_MAJOR_GC_NUMBER);
    e->gc_minor_base = JS_GetGCParameter(cx, JSGC_MINOR_GC_NUMBER);
    e->gc_at_measure = e->baseline;
    prv_set_heap_limit(e.get());
    JS_SetGCCallback(cx, prv_on_gc, e.get());
    t_engine = e.release();
    return kqx_ok;
}

void Qx_JsEngine_Destroy() {
    tEngine* e = t_engine;
    if (e == nullptr) {
        return;
    }
    JSContext* cx = e->cx;
    e->jobs->clear();
    for (uint32_t i = kFirstFree; i < e->slot_count; ++i) {
        tSlot& s = prv_slot(e, i);
        s.refs = 0;
        s.value = JS::UndefinedValue();
    }
    prv_release_load_room(e);
    prv_slot(e, kGlobal).value = JS::UndefinedValue();
    delete e->global;
    e->global = nullptr;
    JS_SetGCCallback(cx, nullptr, nullptr);
    JS_RemoveExtraGCRootsTracer(cx, prv_trace, e);
    // The weak references forget their objects now; the finalisers that run in
    // the context's teardown may still release theirs.
    for (uint32_t i = 1; i < e->weak_count; ++i) {
        prv_weak_slot(e, i).object = nullptr;
    }
    JS_RemoveWeakPointerZonesCallback(cx, prv_weak_update);
    JS::SetJobQueue(cx, nullptr);
    JS::SetOutOfMemoryCallback(cx, nullptr, nullptr);
    JS_ClearPendingException(cx);
    // A runtime that ran out of memory or was stopped for good is not trusted
    // with another context; nor is one when the thread already keeps one.
    const bool keep =
        !e->out_of_memory && !e->fatal_reported && !e->stopped.load() && e->depth == 0 && t_kept.cx == nullptr;
    if (keep) {
        // With no root left, a full collection finalises every object of the
        // context (the native finalisers may still release handles) and
        // removes its compartment and zone. A shrinking one also takes the
        // young generation back to its starting size, which the next context
        // would otherwise inherit from this one's scripts.
        JS_SetGCParameter(cx, JSGC_MAX_BYTES, 0xFFFFFFFFu);
        prv_collect_shrinking(cx);
    }
    // An object that outlived the collection would be finalised later, when
    // the port its free function uses is gone: such a runtime ends now.
    if (keep && e->natives_pending == 0) {
        t_kept.cx = cx;
        memcpy(t_kept.names, e->names, sizeof(t_kept.names));
        t_kept.name_ids = std::move(e->name_ids);
        t_kept.name_text_ids = std::move(e->name_text_ids);
        t_kept.malloc_threshold_base = e->malloc_threshold_base;
    } else {
        // The finalisers of native objects may still release handles.
        prv_end_runtime(cx);
    }
    t_engine = nullptr;
    delete e;
}

bool Qx_JsEngine_Exists() { return t_engine != nullptr; }

tQxJsValue Qx_JsEngine_Copy(tQxJsValue value) {
    if (!prv_valid(value)) {
        return kUndefined;
    }
    tSlot& s = prv_slot(t_engine, value);
    if (s.refs != kPinned) {
        ++s.refs;
    }
    return value;
}

void Qx_JsEngine_Release(tQxJsValue value) {
    if (!prv_valid(value)) {
        return;
    }
    tEngine* e = t_engine;
    tSlot& s = prv_slot(e, value);
    if (s.refs == kPinned || --s.refs != 0) {
        return;
    }
    s.value = JS::UndefinedValue();
    s.error = false;
    prv_give_slot(&e->chunks, &e->free_head, value);
    --e->live;
}

uint32_t Qx_JsEngine_LiveHandles() { return t_engine != nullptr ? t_engine->live : 0; }

tQxJsValue Qx_JsEngine_Undefined() { return kUndefined; }
tQxJsValue Qx_JsEngine_Null() { return kNull; }
tQxJsValue Qx_JsEngine_Boolean(bool value) { return prv_bool(value); }
tQxJsValue Qx_JsEngine_Number(double value) { return prv_new(JS::NumberValue(value)); }

tQxJsValue Qx_JsEngine_String(const char* utf8, uint32_t size) {
    tEntry in(t_engine);
    JS::RootedString s(t_engine->cx, JS_NewStringCopyUTF8N(t_engine->cx, JS::UTF8Chars(utf8, size)));
    if (!s) {
        return prv_take_exception();
    }
    return prv_new(JS::StringValue(s));
}

tQxJsValue Qx_JsEngine_StringZ(const char* utf8) {
    return Qx_JsEngine_String(utf8, utf8 != nullptr ? static_cast<uint32_t>(strlen(utf8)) : 0);
}

tQxJsValue Qx_JsEngine_Global() { return kGlobal; }

tQxJsValue Qx_JsEngine_Object() {
    tEntry in(t_engine);
    JSObject* o = JS_NewPlainObject(t_engine->cx);
    return o != nullptr ? prv_new(JS::ObjectValue(*o)) : prv_take_exception();
}

tQxJsValue Qx_JsEngine_NativeObject() {
    tEntry in(t_engine);
    JSObject* o = JS_NewObject(t_engine->cx, &kNativeClass);
    return o != nullptr ? prv_new(JS::ObjectValue(*o)) : prv_take_exception();
}

tQxJsValue Qx_JsEngine_Array(uint32_t length) {
    tEntry in(t_engine);
    JSObject* o = JS::NewArrayObject(t_engine->cx, length);
    return o != nullptr ? prv_new(JS::ObjectValue(*o)) : prv_take_exception();
}

tQxJsValue Qx_JsEngine_ArrayBuffer(uint32_t size) {
    tEntry in(t_engine);
    JSObject* o = JS::NewArrayBuffer(t_engine->cx, size);
    return o != nullptr ? prv_new(JS::ObjectValue(*o)) : prv_take_exception();
}

tQxJsValue Qx_JsEngine_Float32Array(uint32_t count) {
    tEntry in(t_engine);
    JSObject* o = JS_NewFloat32Array(t_engine->cx, count);
    return o != nullptr ? prv_new(JS::ObjectValue(*o)) : prv_take_exception();
}

tQxJsValue Qx_JsEngine_Promise() {
    tEntry in(t_engine);
    JSObject* o = JS::NewPromiseObject(t_engine->cx, nullptr);
    return o != nullptr ? prv_new(JS::ObjectValue(*o)) : prv_take_exception();
}

tQxJsValue Qx_JsEngine_Function(tQxJsNativeHandler handler) {
    tEntry in(t_engine);
    JSFunction* f = prv_new_function(t_engine->cx, handler, JSFUN_CONSTRUCTOR);
    return f != nullptr ? prv_new(JS::ObjectValue(*JS_GetFunctionObject(f))) : prv_take_exception();
}

bool Qx_JsEngine_IsError(tQxJsValue value) { return prv_valid(value) && prv_slot(t_engine, value).error; }
bool Qx_JsEngine_IsUndefined(tQxJsValue value) { return !Qx_JsEngine_IsError(value) && prv_get(value).isUndefined(); }
bool Qx_JsEngine_IsNull(tQxJsValue value) { return !Qx_JsEngine_IsError(value) && prv_get(value).isNull(); }
bool Qx_JsEngine_IsBoolean(tQxJsValue value) { return !Qx_JsEngine_IsError(value) && prv_get(value).isBoolean(); }
bool Qx_JsEngine_IsNumber(tQxJsValue value) { return !Qx_JsEngine_IsError(value) && prv_get(value).isNumber(); }
bool Qx_JsEngine_IsString(tQxJsValue value) { return !Qx_JsEngine_IsError(value) && prv_get(value).isString(); }
bool Qx_JsEngine_IsObject(tQxJsValue value) { return !Qx_JsEngine_IsError(value) && prv_get(value).isObject(); }

bool Qx_JsEngine_IsFunction(tQxJsValue value) {
    JSObject* o = Qx_JsEngine_IsError(value) ? nullptr : prv_object(value);
    return o != nullptr && JS::IsCallable(o);
}

bool Qx_JsEngine_IsConstructor(tQxJsValue value) {
    JSObject* o = Qx_JsEngine_IsError(value) ? nullptr : prv_object(value);
    return o != nullptr && JS::IsConstructor(o);
}

bool Qx_JsEngine_StrictEquals(tQxJsValue a, tQxJsValue b) {
    if (Qx_JsEngine_IsError(a) || Qx_JsEngine_IsError(b)) {
        return false;
    }
    tEntry in(t_engine);
    JS::RootedValue va(t_engine->cx, prv_get(a));
    JS::RootedValue vb(t_engine->cx, prv_get(b));
    bool same = false;
    return JS::StrictlyEqual(t_engine->cx, va, vb, &same) && same;
}

bool Qx_JsEngine_IsArray(tQxJsValue value) {
    if (Qx_JsEngine_IsError(value) || prv_object(value) == nullptr) {
        return false;
    }
    tEntry in(t_engine);
    JS::RootedValue v(t_engine->cx, prv_get(value));
    bool is = false;
    return JS::IsArrayObject(t_engine->cx, v, &is) && is;
}

bool Qx_JsEngine_IsArrayBuffer(tQxJsValue value) {
    JSObject* o = Qx_JsEngine_IsError(value) ? nullptr : prv_object(value);
    return o != nullptr && JS::IsArrayBufferObject(o);
}

bool Qx_JsEngine_IsTypedArray(tQxJsValue value) {
    JSObject* o = Qx_JsEngine_IsError(value) ? nullptr : prv_object(value);
    return o != nullptr && JS_IsTypedArrayObject(o);
}

bool Qx_JsEngine_IsFloat32Array(tQxJsValue value) {
    JSObject* o = Qx_JsEngine_IsError(value) ? nullptr : prv_object(value);
    return o != nullptr && JS_IsFloat32Array(o);
}

bool Qx_JsEngine_IsIntegerTypedArray(tQxJsValue value) {
    JSObject* o = Qx_JsEngine_IsError(value) ? nullptr : prv_object(value);
    if (o == nullptr || !JS_IsTypedArrayObject(o)) {
        return false;
    }
    switch (JS_GetArrayBufferViewType(o)) {
        case js::Scalar::Int8:
        case js::Scalar::Uint8:
        case js::Scalar::Uint8Clamped:
        case js::Scalar::Int16:
        case js::Scalar::Uint16:
        case js::Scalar::Int32:
        case js::Scalar::Uint32: return true;
        default: return false;
    }
}

bool Qx_JsEngine_IsPromise(tQxJsValue value) {
    JSObject* o = Qx_JsEngine_IsError(value) ? nullptr : prv_object(value);
    return o != nullptr && JS::IsPromiseObject(JS::HandleObject::fromMarkedLocation(&o));
}

double Qx_JsEngine_GetNumber(tQxJsValue value) {
    JS::Value v = prv_get(value);
    return v.isNumber() ? v.toNumber() : 0.0;
}

bool Qx_JsEngine_GetBoolean(tQxJsValue value) {
    JS::Value v = prv_get(value);
    if (v.isBoolean()) return v.toBoolean();
    if (v.isNumber()) return v.toNumber() != 0 && v.toNumber() == v.toNumber();
    if (v.isString()) return JS_GetStringLength(v.toString()) != 0;
    return v.isObject() || v.isSymbol() || v.isBigInt();
}

uint32_t Qx_JsEngine_StringSize(tQxJsValue value) {
    JS::Value v = prv_get(value);
    if (Qx_JsEngine_IsError(value) || !v.isString()) {
        return 0;
    }
    tEntry in(t_engine);
    JS::RootedString s(t_engine->cx, v.toString());
    return static_cast<uint32_t>(JS::GetDeflatedUTF8StringLength(JS_EnsureLinearString(t_engine->cx, s)));
}

uint32_t Qx_JsEngine_StringCopy(tQxJsValue value, char* buffer, uint32_t size) {
    JS::Value v = prv_get(value);
    if (Qx_JsEngine_IsError(value) || !v.isString() || buffer == nullptr) {
        return 0;
    }
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::RootedString s(cx, v.toString());
    JSLinearString* linear = JS_EnsureLinearString(cx, s);
    if (linear == nullptr) {
        JS_ClearPendingException(cx);
        return 0;
    }
    size_t need = JS::GetDeflatedUTF8StringLength(linear);
    if (need > size) {
        return 0;
    }
    return static_cast<uint32_t>(JS::DeflateStringToUTF8Buffer(linear, mozilla::Span<char>(buffer, size)));
}

tQxJsValue Qx_JsEngine_ToString(tQxJsValue value) {
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::RootedValue v(cx, prv_get(value));
    JS::RootedString s(cx, JS::ToString(cx, v));
    if (!s) {
        return prv_take_exception();
    }
    return prv_new(JS::StringValue(s));
}

uint32_t Qx_JsEngine_StringLength(tQxJsValue value) {
    JS::Value v = prv_get(value);
    return v.isString() ? static_cast<uint32_t>(JS_GetStringLength(v.toString())) : 0;
}

tQxJsValue Qx_JsEngine_Substring(tQxJsValue value, uint32_t count) {
    JS::Value v = prv_get(value);
    if (!v.isString()) {
        return Qx_JsEngine_Copy(value);
    }
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::RootedString s(cx, v.toString());
    size_t len = JS_GetStringLength(s);
    JSString* sub = JS_NewDependentString(cx, s, 0, count < len ? count : len);
    return sub != nullptr ? prv_new(JS::StringValue(sub)) : prv_take_exception();
}

tQxJsValue Qx_JsEngine_Error(eQxJsErrorKind kind, const char* message) {
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JSExnType type = JSEXN_ERR;
    switch (kind) {
        case kqx_js_error_eval: type = JSEXN_EVALERR; break;
        case kqx_js_error_range: type = JSEXN_RANGEERR; break;
        case kqx_js_error_reference: type = JSEXN_REFERENCEERR; break;
        case kqx_js_error_syntax: type = JSEXN_SYNTAXERR; break;
        case kqx_js_error_type: type = JSEXN_TYPEERR; break;
        case kqx_js_error_uri: type = JSEXN_URIERR; break;
        default: break;
    }
    JS::RootedString msg(cx, JS_NewStringCopyUTF8Z(cx, JS::ConstUTF8CharsZ(message != nullptr ? message : "",
                                                                           strlen(message != nullptr ? message : ""))));
    JS::RootedObject stack(cx);
    JS::CaptureCurrentStack(cx, &stack, JS::StackCapture(JS::AllFrames()));
    JS::RootedString file(cx, JS_GetEmptyString(cx));
    JS::RootedValue err(cx);
    if (!msg || !JS::CreateError(cx, type, stack, file, 0, 0, nullptr, msg, JS::NothingHandleValue, &err)) {
        return prv_take_exception();
    }
    return prv_new(err, true);
}

tQxJsValue Qx_JsEngine_ErrorFrom(tQxJsValue thrown) { return prv_new(prv_get(thrown), true); }
tQxJsValue Qx_JsEngine_ErrorValue(tQxJsValue error) { return prv_new(prv_get(error)); }

tQxJsValue Qx_JsEngine_Get(tQxJsValue object, tQxJsValue name) {
    JSObject* o = prv_object(object);
    if (o == nullptr) {
        return Qx_JsEngine_Error(kqx_js_error_type, "not an object");
    }
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::RootedObject obj(cx, o);
    JS::RootedId key(cx);
    JS::RootedValue out(cx);
    if (!prv_key_of(cx, name, &key) || !JS_GetPropertyById(cx, obj, key, &out)) {
        return prv_take_exception();
    }
    return prv_new(out);
}

tQxJsValue Qx_JsEngine_GetById(tQxJsValue object, uint32_t id) {
    JSObject* o = prv_object(object);
    if (o == nullptr || !Qx_JsEngine_IsNameId(id)) {
        return Qx_JsEngine_Error(kqx_js_error_type, "not an object");
    }
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::RootedObject obj(cx, o);
    JS::RootedId key(cx);
    JS::RootedValue out(cx);
    prv_key(cx, id, &key);
    if (!JS_GetPropertyById(cx, obj, key, &out)) {
        return prv_take_exception();
    }
    return prv_new(out);
}

tQxJsValue Qx_JsEngine_GetIndex(tQxJsValue object, uint32_t index) {
    JSObject* o = prv_object(object);
    if (o == nullptr) {
        return Qx_JsEngine_Error(kqx_js_error_type, "not an object");
    }
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::RootedObject obj(cx, o);
    JS::RootedValue out(cx);
    if (!JS_GetElement(cx, obj, index, &out)) {
        return prv_take_exception();
    }
    return prv_new(out);
}

tQxJsValue Qx_JsEngine_Set(tQxJsValue object, tQxJsValue name, tQxJsValue value) {
    JSObject* o = prv_object(object);
    if (o == nullptr) {
        return Qx_JsEngine_Error(kqx_js_error_type, "not an object");
    }
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::RootedObject obj(cx, o);
    JS::RootedId key(cx);
    JS::RootedValue v(cx, prv_get(value));
    if (!prv_key_of(cx, name, &key) || !JS_SetPropertyById(cx, obj, key, v)) {
        return prv_take_exception();
    }
    return kTrue;
}

tQxJsValue Qx_JsEngine_SetById(tQxJsValue object, uint32_t id, tQxJsValue value) {
    JSObject* o = prv_object(object);
    if (o == nullptr || !Qx_JsEngine_IsNameId(id)) {
        return Qx_JsEngine_Error(kqx_js_error_type, "not an object");
    }
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::RootedObject obj(cx, o);
    JS::RootedId key(cx);
    JS::RootedValue v(cx, prv_get(value));
    prv_key(cx, id, &key);
    if (!JS_SetPropertyById(cx, obj, key, v)) {
        return prv_take_exception();
    }
    return kTrue;
}

tQxJsValue Qx_JsEngine_SetIndex(tQxJsValue object, uint32_t index, tQxJsValue value) {
    JSObject* o = prv_object(object);
    if (o == nullptr) {
        return Qx_JsEngine_Error(kqx_js_error_type, "not an object");
    }
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::RootedObject obj(cx, o);
    JS::RootedValue v(cx, prv_get(value));
    if (!JS_SetElement(cx, obj, index, v)) {
        return prv_take_exception();
    }
    return kTrue;
}

bool Qx_JsEngine_DeleteById(tQxJsValue object, uint32_t id) {
    JSObject* o = prv_object(object);
    if (o == nullptr || !Qx_JsEngine_IsNameId(id)) {
        return false;
    }
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::RootedObject obj(cx, o);
    JS::RootedId key(cx);
    prv_key(cx, id, &key);
    JS::ObjectOpResult result;
    if (!JS_DeletePropertyById(cx, obj, key, result)) {
        JS_ClearPendingException(cx);
        return false;
    }
    return result.ok();
}

bool Qx_JsEngine_HasById(tQxJsValue object, uint32_t id) {
    JSObject* o = prv_object(object);
    if (o == nullptr || !Qx_JsEngine_IsNameId(id)) {
        return false;
    }
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::RootedObject obj(cx, o);
    JS::RootedId key(cx);
    prv_key(cx, id, &key);
    bool found = false;
    if (!JS_HasPropertyById(cx, obj, key, &found)) {
        JS_ClearPendingException(cx);
        return false;
    }
    return found;
}

uint32_t Qx_JsEngine_ArrayLength(tQxJsValue value) {
    JSObject* o = prv_object(value);
    if (o == nullptr) {
        return 0;
    }
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::RootedObject obj(cx, o);
    uint32_t len = 0;
    if (!JS::GetArrayLength(cx, obj, &len)) {
        JS_ClearPendingException(cx);
        return 0;
    }
    return len;
}

tQxJsValue Qx_JsEngine_DefineData(tQxJsValue object, uint32_t id, tQxJsValue value, bool writable, bool enumerable) {
    JSObject* o = prv_object(object);
    if (o == nullptr || !Qx_JsEngine_IsNameId(id)) {
        return Qx_JsEngine_Error(kqx_js_error_type, "not an object");
    }
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::RootedObject obj(cx, o);
    JS::RootedId key(cx);
    JS::RootedValue v(cx, prv_get(value));
    prv_key(cx, id, &key);
    unsigned attrs = (writable ? 0 : JSPROP_READONLY) | (enumerable ? JSPROP_ENUMERATE : 0) | JSPROP_PERMANENT;
    if (!JS_DefinePropertyById(cx, obj, key, v, attrs)) {
        return prv_take_exception();
    }
    return kTrue;
}

tQxJsValue Qx_JsEngine_DefineAccessor(tQxJsValue object, uint32_t id, tQxJsNativeHandler getter,
                                      tQxJsNativeHandler setter) {
    JSObject* o = prv_object(object);
    if (o == nullptr || !Qx_JsEngine_IsNameId(id)) {
        return Qx_JsEngine_Error(kqx_js_error_type, "not an object");
    }
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::RootedObject obj(cx, o);
    JS::RootedId key(cx);
    prv_key(cx, id, &key);
    JS::RootedObject get(cx);
    JS::RootedObject set(cx);
    if (getter != nullptr) {
        JSFunction* f = prv_new_function(cx, getter, 0);
        if (f == nullptr) return prv_take_exception();
        get = JS_GetFunctionObject(f);
    }
    if (setter != nullptr) {
        JSFunction* f = prv_new_function(cx, setter, 0);
        if (f == nullptr) return prv_take_exception();
        set = JS_GetFunctionObject(f);
    }
    if (!JS_DefinePropertyById(cx, obj, key, get, set, JSPROP_ENUMERATE)) {
        return prv_take_exception();
    }
    return kTrue;
}

tQxJsValue Qx_JsEngine_Keys(tQxJsValue object) {
    JSObject* o = prv_object(object);
    if (o == nullptr) {
        return Qx_JsEngine_Error(kqx_js_error_type, "not an object");
    }
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::RootedObject obj(cx, o);
    JS::Rooted<JS::IdVector> ids(cx, JS::IdVector(cx));
    if (!JS_Enumerate(cx, obj, &ids)) {
        return prv_take_exception();
    }
    JS::RootedObject arr(cx, JS::NewArrayObject(cx, ids.length()));
    if (!arr) {
        return prv_take_exception();
    }
    for (size_t i = 0; i < ids.length(); ++i) {
        // Property names are strings even where the engine keeps them as
        // indexes ({1: 'a'} has the name "1"), as Object.keys gives them.
        JS::RootedValue k(cx);
        if (!JS_IdToValue(cx, ids[i], &k)) {
            return prv_take_exception();
        }
        if (!k.isString()) {
            JSString* text = JS::ToString(cx, k);
            if (text == nullptr) {
                return prv_take_exception();
            }
            k.setString(text);
        }
        if (!JS_SetElement(cx, arr, static_cast<uint32_t>(i), k)) {
            return prv_take_exception();
        }
    }
    return prv_new(JS::ObjectValue(*arr));
}

tQxJsValue Qx_JsEngine_SetPrototype(tQxJsValue object, tQxJsValue prototype) {
    JSObject* o = prv_object(object);
    if (o == nullptr) {
        return Qx_JsEngine_Error(kqx_js_error_type, "not an object");
    }
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::RootedObject obj(cx, o);
    JS::RootedObject proto(cx, prv_object(prototype));
    if (!JS_SetPrototype(cx, obj, proto)) {
        return prv_take_exception();
    }
    return kTrue;
}

tQxJsValue Qx_JsEngine_InstanceOf(tQxJsValue value, tQxJsValue constructor) {
    JSObject* c = prv_object(constructor);
    if (c == nullptr) {
        return Qx_JsEngine_Error(kqx_js_error_type, "not a constructor");
    }
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::RootedObject ctor(cx, c);
    JS::RootedValue v(cx, prv_get(value));
    bool is = false;
    if (!JS_HasInstance(cx, ctor, v, &is)) {
        return prv_take_exception();
    }
    return prv_bool(is);
}

bool Qx_JsEngine_SetNative(tQxJsValue object, void* native, const tQxJsNativeInfo* info) {
    JSObject* o = prv_object(object);
    if (o == nullptr || JS::GetClass(o) != &kNativeClass) {
        return false;
    }
    const bool first = JS::GetReservedSlot(o, kNativeSlotInfo).isUndefined() ||
                       JS::GetReservedSlot(o, kNativeSlotPointer).isUndefined();
    JS::SetReservedSlot(o, kNativeSlotPointer, JS::PrivateValue(native));
    JS::SetReservedSlot(o, kNativeSlotInfo, JS::PrivateValue(const_cast<tQxJsNativeInfo*>(info)));
    if (first && t_engine != nullptr) {
        ++t_engine->natives_pending;
    }
    return true;
}

bool Qx_JsEngine_GetNative(tQxJsValue object, const tQxJsNativeInfo* info, void** native) {
    JSObject* o = prv_object(object);
    if (o == nullptr || JS::GetClass(o) != &kNativeClass) {
        return false;
    }
    JS::Value type = JS::GetReservedSlot(o, kNativeSlotInfo);
    if (type.isUndefined() || type.toPrivate() != info) {
        return false;
    }
    if (native != nullptr) {
        *native = JS::GetReservedSlot(o, kNativeSlotPointer).toPrivate();
    }
    return true;
}

tQxJsValue Qx_JsEngine_Call(tQxJsValue function, tQxJsValue this_value, const tQxJsValue* args, uint32_t argc) {
    tEntry in(t_engine);
    prv_arm_budget(t_engine);
    JSContext* cx = t_engine->cx;
    JS::RootedValue fn(cx, prv_get(function));
    JS::RootedValue self(cx, prv_get(this_value));
    JS::RootedValueVector argv(cx);
    for (uint32_t i = 0; i < argc; ++i) {
        if (!argv.append(prv_get(args[i]))) {
            return prv_take_exception();
        }
    }
    JS::RootedValue out(cx);
    if (!JS::Call(cx, self, fn, argv, &out)) {
        return prv_take_exception();
    }
    return prv_new(out);
}

tQxJsValue Qx_JsEngine_Construct(tQxJsValue function, const tQxJsValue* args, uint32_t argc) {
    tEntry in(t_engine);
    prv_arm_budget(t_engine);
    JSContext* cx = t_engine->cx;
    JS::RootedValue fn(cx, prv_get(function));
    if (!fn.isObject() || !JS::IsConstructor(&fn.toObject())) {
        return Qx_JsEngine_Error(kqx_js_error_type, "not a constructor");
    }
    JS::RootedValueVector argv(cx);
    for (uint32_t i = 0; i < argc; ++i) {
        if (!argv.append(prv_get(args[i]))) {
            return prv_take_exception();
        }
    }
    JS::RootedObject out(cx);
    if (!JS::Construct(cx, fn, argv, &out)) {
        return prv_take_exception();
    }
    return prv_new(JS::ObjectValue(*out));
}

tQxJsValue Qx_JsEngine_Eval(const char* source, uint32_t size, const char* resource) {
    if (t_engine != nullptr && !prv_room_to_compile(t_engine, size)) {
        return Qx_JsEngine_Error(kqx_js_error_range, kCompileRefused);
    }
    tEntry in(t_engine);
    prv_arm_budget(t_engine);
    JSContext* cx = t_engine->cx;
    JS::CompileOptions opts(cx);
    opts.setFileAndLine(resource != nullptr ? resource : "", 1);
    JS::SourceText<mozilla::Utf8Unit> src;
    if (!src.init(cx, source, size, JS::SourceOwnership::Borrowed)) {
        return prv_take_exception();
    }
    JS::RootedValue out(cx);
    if (!JS::Evaluate(cx, opts, src, &out)) {
        return prv_take_exception();
    }
    return prv_new(out);
}

tQxJsValue Qx_JsEngine_Parse(const char* source, uint32_t size) {
    if (t_engine != nullptr && !prv_room_to_compile(t_engine, size)) {
        return Qx_JsEngine_Error(kqx_js_error_range, kCompileRefused);
    }
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::CompileOptions opts(cx);
    opts.setFileAndLine("", 1);
    JS::SourceText<mozilla::Utf8Unit> src;
    if (!src.init(cx, source, size, JS::SourceOwnership::Borrowed)) {
        return prv_take_exception();
    }
    JS::RootedObjectVector env(cx);
    JSFunction* fn = JS::CompileFunction(cx, env, opts, "", 0, nullptr, src);
    if (fn == nullptr) {
        return prv_take_exception();
    }
    return prv_new(JS::ObjectValue(*JS_GetFunctionObject(fn)));
}

tQxJsValue Qx_JsEngine_ResolvePromise(tQxJsValue promise, tQxJsValue value, bool resolve) {
    JSObject* p = prv_object(promise);
    if (p == nullptr) {
        return Qx_JsEngine_Error(kqx_js_error_type, "not a promise");
    }
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::RootedObject obj(cx, p);
    JS::RootedValue v(cx, prv_get(value));
    bool ok = resolve ? JS::ResolvePromise(cx, obj, v) : JS::RejectPromise(cx, obj, v);
    return ok ? kTrue : prv_take_exception();
}

bool Qx_JsEngine_BufferData(tQxJsValue value, uint8_t** data, uint32_t* size) {
    JSObject* o = prv_object(value);
    if (o == nullptr) {
        return false;
    }
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::RootedObject obj(cx, o);
    if (JS_IsTypedArrayObject(obj)) {
        bool shared = false;
        JSObject* buffer = JS_GetArrayBufferViewBuffer(cx, obj, &shared);
        if (buffer == nullptr) {
            JS_ClearPendingException(cx);
            return false;
        }
        obj = buffer;
    }
    if (!JS::IsArrayBufferObject(obj)) {
        return false;
    }
    size_t len = 0;
    bool shared = false;
    uint8_t* ptr = nullptr;
    JS::GetArrayBufferLengthAndData(obj, &len, &shared, &ptr);
    *data = ptr;
    *size = static_cast<uint32_t>(len);
    return true;
}

bool Qx_JsEngine_TypedArrayData(tQxJsValue value, uint8_t** data, uint32_t* byte_length, uint32_t* count) {
    JSObject* o = prv_object(value);
    if (o == nullptr || !JS_IsTypedArrayObject(o)) {
        return false;
    }
    size_t len = 0;
    bool shared = false;
    uint8_t* ptr = nullptr;
    js::GetArrayBufferViewLengthAndData(o, &len, &shared, &ptr);
    *data = ptr;
    *byte_length = static_cast<uint32_t>(len);
    *count = static_cast<uint32_t>(JS_GetTypedArrayLength(o));
    return true;
}

eQxStatus Qx_JsEngine_Compile(const char* source, uint32_t size, const char* resource, std::vector<uint8_t>* image,
                              tQxJsValue* error) {
    if (error != nullptr) {
        *error = kQxJsNoValue;
    }
    if (t_engine == nullptr || image == nullptr) {
        return kqx_invalid_param;
    }
    if (!prv_room_to_compile(t_engine, size)) {
        if (error != nullptr) {
            *error = Qx_JsEngine_Error(kqx_js_error_range, kCompileRefused);
        }
        return kqx_no_resources;
    }
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::CompileOptions opts(cx);
    opts.setFileAndLine(resource != nullptr ? resource : "", 1);
    // The image holds every function's code, as a snapshot does: a start from
    // it compiles nothing, not even the functions it calls first.
    opts.setForceFullParse();
    JS::SourceText<mozilla::Utf8Unit> src;
    if (!src.init(cx, source, size, JS::SourceOwnership::Borrowed)) {
        JS_ClearPendingException(cx);
        return kqx_error;
    }
    RefPtr<JS::Stencil> stencil = JS::CompileGlobalScriptToStencil(cx, opts, src);
    if (!stencil) {
        if (error != nullptr) {
            *error = prv_take_exception();
        } else {
            JS_ClearPendingException(cx);
        }
        return kqx_error;
    }
    JS::TranscodeBuffer buffer;
    if (JS::EncodeStencil(cx, stencil, buffer) != JS::TranscodeResult::Ok) {
        JS_ClearPendingException(cx);
        return kqx_error;
    }
    image->assign(buffer.begin(), buffer.end());
    return kqx_ok;
}

// Instantiates a decoded image in the global's realm and runs it.
static tQxJsValue prv_run_stencil(JSContext* cx, JS::Stencil* stencil, const char* resource) {
    JS::CompileOptions copts(cx);
    copts.setFileAndLine(resource != nullptr ? resource : "", 1);
    JS::InstantiateOptions iopts(copts);
    JS::RootedScript script(cx, JS::InstantiateGlobalStencil(cx, iopts, stencil));
    if (!script) {
        return prv_take_exception();
    }
    // The loader's copy of the image is counted like any other code; from
    // here on the application's own script runs.
    prv_arm_budget(t_engine);
    JS::RootedValue out(cx);
    if (!JS_ExecuteScript(cx, script, &out)) {
        return prv_take_exception();
    }
    return prv_new(out);
}

static JS::TranscodeResult prv_decode(JSContext* cx, const uint8_t* image, uint32_t size, RefPtr<JS::Stencil>* out) {
    JS::DecodeOptions dopts;
    JS::TranscodeRange range(image, size);
    JS::TranscodeResult decoded = JS::DecodeStencil(cx, dopts, range, getter_AddRefs(*out));
    if (decoded != JS::TranscodeResult::Ok || !*out) {
        JS_ClearPendingException(cx);
        *out = nullptr;
        if (decoded == JS::TranscodeResult::Ok) {
            decoded = JS::TranscodeResult::Failure_BadDecode;
        }
    }
    return decoded;
}

tQxJsValue Qx_JsEngine_RunImage(const uint8_t* image, uint32_t size, const char* resource) {
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    RefPtr<JS::Stencil> stencil;
    JS::TranscodeResult decoded = prv_decode(cx, image, size, &stencil);
    if (!stencil) {
        // Another engine build's image, or bytes that are no image at all.
        return Qx_JsEngine_Error(kqx_js_error_type, decoded == JS::TranscodeResult::Failure_BadBuildId
                                                        ? "Invalid snapshot version or unsupported features present"
                                                        : "Invalid snapshot format");
    }
    return prv_run_stencil(cx, stencil, resource);
}

struct tQxJsDecodedImage {
    RefPtr<JS::Stencil> stencil;
};

eQxStatus Qx_JsEngine_DecodeImage(const uint8_t* image, uint32_t size, tQxJsDecodedImage** out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    *out = nullptr;
    if (t_engine == nullptr || image == nullptr) {
        return kqx_invalid_param;
    }
    tEntry in(t_engine);
    std::unique_ptr<tQxJsDecodedImage> decoded(new tQxJsDecodedImage());
    if (prv_decode(t_engine->cx, image, size, &decoded->stencil) != JS::TranscodeResult::Ok) {
        return kqx_error;
    }
    *out = decoded.release();
    return kqx_ok;
}

tQxJsValue Qx_JsEngine_RunDecoded(tQxJsDecodedImage* decoded, const char* resource) {
    if (decoded == nullptr || !decoded->stencil) {
        return Qx_JsEngine_Error(kqx_js_error_type, "Invalid snapshot format");
    }
    tEntry in(t_engine);
    RefPtr<JS::Stencil> stencil = std::move(decoded->stencil);
    return prv_run_stencil(t_engine->cx, stencil, resource);
}

void Qx_JsEngine_FreeDecoded(tQxJsDecodedImage* decoded) { delete decoded; }

bool Qx_JsEngine_HasPendingJobs() { return t_engine != nullptr && !t_engine->jobs->empty(); }

tQxJsValue Qx_JsEngine_RunOneJob() {
    tEntry in(t_engine);
    prv_arm_budget(t_engine);
    return t_engine->jobs->runOne();
}

uint32_t Qx_JsEngine_FrameCount() {
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::RootedObject stack(cx);
    if (!JS::CaptureCurrentStack(cx, &stack, JS::StackCapture(JS::AllFrames()))) {
        JS_ClearPendingException(cx);
        return 0;
    }
    return prv_walk_frames(cx, stack, 0, nullptr, nullptr);
}

bool Qx_JsEngine_GetFrame(uint32_t index, tQxJsFrame* frame) {
    if (frame == nullptr) {
        return false;
    }
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::RootedObject stack(cx);
    if (!JS::CaptureCurrentStack(cx, &stack, JS::StackCapture(JS::AllFrames()))) {
        JS_ClearPendingException(cx);
        return false;
    }
    bool found = false;
    prv_walk_frames(cx, stack, index, frame, &found);
    return found;
}

uint32_t Qx_JsEngine_ErrorFrameCount(tQxJsValue error) {
    JSObject* o = prv_object(error);
    if (o == nullptr) {
        return 0;
    }
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::RootedObject obj(cx, o);
    JS::RootedObject stack(cx, JS::ExceptionStackOrNull(obj));
    return stack ? prv_walk_frames(cx, stack, 0, nullptr, nullptr) : 0;
}

bool Qx_JsEngine_GetErrorFrame(tQxJsValue error, uint32_t index, tQxJsFrame* frame) {
    JSObject* o = prv_object(error);
    if (o == nullptr || frame == nullptr) {
        return false;
    }
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::RootedObject obj(cx, o);
    JS::RootedObject stack(cx, JS::ExceptionStackOrNull(obj));
    bool found = false;
    if (stack) {
        prv_walk_frames(cx, stack, index, frame, &found);
    }
    return found;
}

tQxJsEngineHandle Qx_JsEngine_GetHandle() { return t_engine; }

void Qx_JsEngine_RequestInterrupt(tQxJsEngineHandle handle) {
    tEngine* e = static_cast<tEngine*>(handle);
    if (e == nullptr || e->cx == nullptr) {
        return;
    }
    e->stop_requested = true;
    JS_RequestInterruptCallback(e->cx);
}

void Qx_JsEngine_RequestStop(tQxJsEngineHandle handle) {
    tEngine* e = static_cast<tEngine*>(handle);
    if (e == nullptr || e->cx == nullptr) {
        return;
    }
    e->stopped = true;
    JS_RequestInterruptCallback(e->cx);
}

tQxJsFreeUnusedMemoryCallback Qx_JsEngine_RegisterFreeUnusedMemoryCallback(tQxJsFreeUnusedMemoryCallback callback) {
    if (t_engine == nullptr) {
        return nullptr;
    }
    tQxJsFreeUnusedMemoryCallback prior = t_engine->free_unused;
    t_engine->free_unused = callback;
    return prior;
}

void Qx_JsEngine_ForceFreeUnusedMemoryCallback(uint32_t severity) {
    if (t_engine != nullptr && t_engine->free_unused != nullptr) {
        t_engine->free_unused(severity);
    }
}

void Qx_JsEngine_GetHeapStats(tQxJsHeapStats* stats) {
    tEngine* e = t_engine;
    if (stats == nullptr) {
        return;
    }
    *stats = {};
    if (e == nullptr) {
        return;
    }
    if (e->base_due) {
        prv_take_base(e);
    } else {
        prv_collect_zone(e);
        e->measure_due = true;
        prv_check_budget(e);
    }
    stats->budget = e->budget;
    stats->baseline = e->baseline;
    stats->used = prv_used(e);
    if (stats->used > e->peak) {
        e->peak = stats->used;
    }
    stats->peak = e->peak;
    stats->limit = JS_GetGCParameter(e->cx, JSGC_MAX_BYTES);
}

bool Qx_JsEngine_HasRoomFor(uint64_t bytes) {
    tEngine* e = t_engine;
    if (e == nullptr) {
        return true;
    }
    prv_take_base(e);
    if (!e->out_of_memory && bytes > e->budget) {
        e->out_of_memory = true;
    }
    // The share as last measured and grown since is enough while the bytes
    // fit it; only a close call (or a collection since) takes a measurement.
    if (!e->out_of_memory && (e->measure_due || prv_used(e) + bytes > e->budget)) {
        if (!e->measure_due) {
            prv_collect_zone(e);
        }
        e->measure_due = true;
        prv_check_budget(e);
        if (!e->out_of_memory && prv_used(e) + bytes > e->budget) {
            e->out_of_memory = true;
        }
    }
    if (!e->out_of_memory) {
        // They count from now on, until the next measurement finds them.
        e->unmeasured += bytes;
    }
    return !e->out_of_memory;
}

void Qx_JsEngine_CollectGarbage() {
    if (t_engine != nullptr) {
        JS_GC(t_engine->cx);
    }
}

void Qx_JsEngine_CollectGarbageCompacting() {
    if (t_engine != nullptr) {
        prv_collect_shrinking(t_engine->cx);
    }
}

void Qx_JsEngine_GetGcCounts(uint64_t* major, uint64_t* minor) {
    tEngine* e = t_engine;
    if (major != nullptr) {
        *major = e != nullptr ? JS_GetGCParameter(e->cx, JSGC_MAJOR_GC_NUMBER) - e->gc_major_base : 0;
    }
    if (minor != nullptr) {
        *minor = e != nullptr ? JS_GetGCParameter(e->cx, JSGC_MINOR_GC_NUMBER) - e->gc_minor_base : 0;
    }
}

tQxJsWeak Qx_JsEngine_WeakCreate(tQxJsValue object) {
    tEngine* e = t_engine;
    JSObject* o = Qx_JsEngine_IsError(object) ? nullptr : prv_object(object);
    if (e == nullptr || o == nullptr) {
        return kQxJsNoWeak;
    }
    const uint32_t index = prv_take_slot(&e->weak_chunks, &e->weak_count, &e->weak_free);
    tWeakSlot& w = prv_weak_slot(e, index);
    w.used = true;
    w.object = o;
    return index;
}

tQxJsValue Qx_JsEngine_WeakGet(tQxJsWeak weak) {
    tEngine* e = t_engine;
    if (e == nullptr || weak == kQxJsNoWeak || weak >= e->weak_count) {
        return kUndefined;
    }
    tWeakSlot& w = prv_weak_slot(e, weak);
    if (!w.used || w.object.unbarrieredGet() == nullptr) {
        return kUndefined;
    }
    // get() is the read barrier: an incremental collection in progress must see
    // the object as live once the runtime holds it again.
    return prv_new(JS::ObjectValue(*w.object.get()));
}

void Qx_JsEngine_WeakRelease(tQxJsWeak weak) {
    tEngine* e = t_engine;
    if (e == nullptr || weak == kQxJsNoWeak || weak >= e->weak_count) {
        return;
    }
    tWeakSlot& w = prv_weak_slot(e, weak);
    if (!w.used) {
        return;
    }
    if (JS::RuntimeHeapIsBusy()) {
        // From a finaliser: the collection owns the heap and the nursery is
        // empty, so there is no barrier to keep.
        w.object.unbarrieredSet(nullptr);
    } else {
        w.object = nullptr;
    }
    w.used = false;
    prv_give_slot(&e->weak_chunks, &e->weak_free, weak);
}

tQxJsValue Qx_JsEngine_TypedArray(eQxJsTypedArrayKind kind, uint32_t count) {
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JSObject* o = nullptr;
    switch (kind) {
        case kqx_js_typed_float32: o = JS_NewFloat32Array(cx, count); break;
        case kqx_js_typed_uint32: o = JS_NewUint32Array(cx, count); break;
        case kqx_js_typed_uint8: o = JS_NewUint8Array(cx, count); break;
    }
    return o != nullptr ? prv_new(JS::ObjectValue(*o)) : prv_take_exception();
}

bool Qx_JsEngine_TypedArrayOfKind(tQxJsValue value, eQxJsTypedArrayKind kind, uint8_t** data, uint32_t* count) {
    JSObject* o = Qx_JsEngine_IsError(value) ? nullptr : prv_object(value);
    if (o == nullptr) {
        return false;
    }
    bool match = false;
    switch (kind) {
        case kqx_js_typed_float32: match = JS_IsFloat32Array(o); break;
        case kqx_js_typed_uint32: match = JS_IsUint32Array(o); break;
        case kqx_js_typed_uint8: match = JS_IsUint8Array(o); break;
    }
    if (!match) {
        return false;
    }
    size_t len = 0;
    bool shared = false;
    uint8_t* ptr = nullptr;
    js::GetArrayBufferViewLengthAndData(o, &len, &shared, &ptr);
    *data = ptr;
    *count = static_cast<uint32_t>(JS_GetTypedArrayLength(o));
    return true;
}

void Qx_JsEngine_BeginSystemWork() {
    tEngine* e = t_engine;
    if (e == nullptr || e->system_depth++ != 0) {
        return;
    }
    prv_take_base(e);
    // Exact on both sides: what the scripts made just before is theirs.
    prv_measure_live(e);
    e->system_from = e->held;
}

uint64_t Qx_JsEngine_EndSystemWork() {
    tEngine* e = t_engine;
    if (e == nullptr || e->system_depth == 0 || --e->system_depth != 0) {
        return 0;
    }
    const uint64_t gc_before = e->gc_at_measure;
    prv_measure_live(e);
    const uint64_t made = e->held > e->system_from ? e->held - e->system_from : 0;
    e->held_base += made;
    // The hard limit moves up by what the API's objects took of it.
    if (e->gc_at_measure > gc_before) {
        const uint64_t limit = JS_GetGCParameter(e->cx, JSGC_MAX_BYTES) + (e->gc_at_measure - gc_before);
        JS_SetGCParameter(e->cx, JSGC_MAX_BYTES, static_cast<uint32_t>(limit < 0xFFFFFFFFu ? limit : 0xFFFFFFFFu));
    }
    return made;
}

void Qx_JsEngine_CountAsSystem(uint64_t bytes) {
    tEngine* e = t_engine;
    if (e != nullptr) {
        prv_take_base(e);
        e->held_base += bytes;
        const uint64_t limit = JS_GetGCParameter(e->cx, JSGC_MAX_BYTES) + bytes;
        JS_SetGCParameter(e->cx, JSGC_MAX_BYTES, static_cast<uint32_t>(limit < 0xFFFFFFFFu ? limit : 0xFFFFFFFFu));
    }
}

eQxStatus Qx_JsEngine_SettleBudget() {
    tEngine* e = t_engine;
    if (e == nullptr) {
        return kqx_invalid_param;
    }
    if (e->budget_armed) {
        return kqx_ok;
    }
    // What survives this collection sets the first trigger: the set-up's own
    // objects and the room held for loading. The collection also asks for the
    // first measurement, taken here as well. It is of the context's own zone,
    // as the collection the first allocation would have asked for is.
    e->load_room = e->budget / kLoadRoomShare;
    JS::AddAssociatedMemory(*e->global, e->load_room, JS::MemoryUse::Embedding1);
    JS::PrepareZoneForGC(e->cx, JS::GetObjectZone(*e->global));
    JS::NonIncrementalGC(e->cx, JS::GCOptions::Normal, JS::GCReason::API);
    e->measure_due = false;
    prv_measure(e);
    // What the API made is the system's, as the realm and its built-ins are:
    // the application's share starts here.
    e->base_due = false;
    e->held_base = e->held;
    e->peak = 0;
    prv_set_heap_limit(e);
    e->budget_armed = true;
    JS_SetGCParameter(e->cx, JSGC_MALLOC_THRESHOLD_BASE, 0);
    // The context's collections count from here, its start as an application's.
    e->gc_major_base = JS_GetGCParameter(e->cx, JSGC_MAJOR_GC_NUMBER);
    e->gc_minor_base = JS_GetGCParameter(e->cx, JSGC_MINOR_GC_NUMBER);
    return kqx_ok;
}

void Qx_JsEngine_EnableLimitGc() {
    if (t_engine != nullptr) {
        t_engine->limit_gc = true;
        t_engine->gc_trigger = t_engine->budget * 3 / 4;
        prv_arm_budget(t_engine);
    }
}

bool Qx_JsEngine_LimitGcEnabled() { return t_engine != nullptr && t_engine->limit_gc; }

namespace {
struct tWalkHandler {
    using NodeData = int;
    void (*visit)(void*, uint64_t, const char16_t*, uint32_t);
    void* data;
    uint32_t nodes = 0;
    bool operator()(JS::ubi::BreadthFirst<tWalkHandler>& traversal, JS::ubi::Node origin, const JS::ubi::Edge& edge,
                    NodeData*, bool first) {
        (void)traversal;
        (void)origin;
        if (first) {
            ++nodes;
            uint32_t edges = 0;
            js::UniquePtr<JS::ubi::EdgeRange> range = edge.referent.edges(t_engine->cx, false);
            if (range) {
                for (; !range->empty(); range->popFront()) ++edges;
            }
            if (visit != nullptr) {
                visit(data, edge.referent.identifier(), edge.referent.typeName(), edges);
            }
        }
        return true;
    }
};
}  // namespace

eQxStatus Qx_JsEngine_WalkHeap(void (*visit)(void* data, uint64_t id, const char16_t* type, uint32_t edges), void* data,
                               uint32_t* node_count) {
    if (t_engine == nullptr) {
        return kqx_invalid_param;
    }
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    JS::ubi::RootList roots(cx, false);
    auto [ok, nogc] = roots.init();
    if (!ok) {
        return kqx_no_resources;
    }
    tWalkHandler handler{visit, data};
    JS::ubi::BreadthFirst<tWalkHandler> walk(cx, handler, nogc);
    if (!walk.addStart(JS::ubi::Node(&roots)) || !walk.traverse()) {
        return kqx_no_resources;
    }
    if (node_count != nullptr) {
        *node_count = handler.nodes;
    }
    return kqx_ok;
}

namespace {

bool prv_is(const char16_t* a, const char16_t* b) {
    return a != nullptr && std::char_traits<char16_t>::compare(a, b, std::char_traits<char16_t>::length(b) + 1) == 0;
}
bool prv_starts(const char* text, const char* prefix) {
    return text != nullptr && strncmp(text, prefix, strlen(prefix)) == 0;
}

// Appends one UTF-16 unit sequence as UTF-8 while whole characters fit.
struct tUtf8Cut {
    char* out;
    uint32_t size = 0;
    uint32_t room;
    bool full = false;
    char16_t high = 0;  // a leading surrogate waiting for its pair
    void Put(uint32_t c) {
        char b[4];
        uint32_t n = 0;
        if (c < 0x80) {
            b[n++] = static_cast<char>(c);
        } else if (c < 0x800) {
            b[n++] = static_cast<char>(0xC0 | (c >> 6));
            b[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            b[n++] = static_cast<char>(0xE0 | (c >> 12));
            b[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            b[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            b[n++] = static_cast<char>(0xF0 | (c >> 18));
            b[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            b[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            b[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
        if (size + n > room) {
            full = true;
            return;
        }
        memcpy(out + size, b, n);
        size += n;
    }
    void Unit(char16_t u) {
        if (full) return;
        if (high != 0) {
            char16_t h = high;
            high = 0;
            if (u >= 0xDC00 && u <= 0xDFFF) {
                Put(0x10000u + ((static_cast<uint32_t>(h) - 0xD800u) << 10) + (u - 0xDC00u));
                return;
            }
            Put(0xFFFD);
        }
        if (u >= 0xD800 && u <= 0xDBFF) {
            high = u;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            Put(0xFFFD);
        } else {
            Put(u);
        }
    }
};

// The start of a string's text. A rope is read through its children (a walk
// must not flatten it: that allocates).
void prv_string_text(JSContext* cx, const JS::AutoRequireNoGC& nogc, JSString* s, tUtf8Cut* cut, uint32_t depth) {
    if (cut->full || s == nullptr) return;
    if (JS_StringIsLinear(s)) {
        JSLinearString* l = JS_ASSERT_STRING_IS_LINEAR(s);
        size_t n = JS::GetLinearStringLength(l);
        if (JS::LinearStringHasLatin1Chars(l)) {
            const JS::Latin1Char* c = JS::GetLatin1LinearStringChars(nogc, l);
            for (size_t i = 0; i < n && !cut->full; ++i) cut->Put(c[i]);
        } else {
            const char16_t* c = JS::GetTwoByteLinearStringChars(nogc, l);
            for (size_t i = 0; i < n && !cut->full; ++i) cut->Unit(c[i]);
        }
        return;
    }
    if (depth == 0) return;
    js::UniquePtr<JS::ubi::EdgeRange> range = JS::ubi::Node(s).edges(cx, false);
    for (; range && !range->empty() && !cut->full; range->popFront()) {
        const JS::ubi::Node& child = range->front().referent;
        if (child.is<JSString>()) prv_string_text(cx, nogc, child.as<JSString>(), cut, depth - 1);
    }
}

bool prv_environment_class(const char* c) {
    static const char* const kNames[] = {"Call",
                                         "Var",
                                         "LexicalEnvironment",
                                         "BlockLexicalEnvironment",
                                         "NonSyntacticLexicalEnvironment",
                                         "NonSyntacticVariablesObject",
                                         "WithEnvironmentObject",
                                         "With",
                                         "ModuleEnvironmentObject",
                                         "RuntimeLexicalErrorObject",
                                         "WasmInstance",
                                         "WasmFunctionCall"};
    for (const char* n : kNames) {
        if (c != nullptr && strcmp(c, n) == 0) return true;
    }
    return false;
}

bool prv_array_class(const char* c) {
    if (c == nullptr) return false;
    if (strcmp(c, "Array") == 0 || strcmp(c, "Arguments") == 0) return true;
    size_t n = strlen(c);
    // The typed arrays: Int8Array to BigUint64Array (their prototypes end otherwise).
    return n > 5 && strcmp(c + n - 5, "Array") == 0 && strcmp(c, "Array Iterator") != 0;
}

struct tGraphWalk {
    using NodeData = int;
    JSContext* cx;
    const JS::AutoRequireNoGC* nogc;
    const tQxJsHeapSink* sink;
    JS::ubi::Node root;
    const std::unordered_map<JSObject*, uint32_t>* columns;  // script functions' first columns, 1-based
    std::unordered_map<uint64_t, uint32_t> ids;              // items written, with their ids
    std::unordered_map<std::string, uint32_t> texts;         // names and resource names written as strings
    uint32_t next_id = 1;
    uint32_t nodes = 0;
    uint32_t edges = 0;

    void Node(const tQxJsHeapNode& n) {
        ++nodes;
        if (sink->node != nullptr) sink->node(sink->data, &n);
    }
    void Edge(uint32_t from, uint32_t to, uint32_t type, uint32_t name) {
        ++edges;
        tQxJsHeapEdge e = {from, to, type, name};
        if (sink->edge != nullptr) sink->edge(sink->data, &e);
    }
    // A text the engine keeps outside its heap, as a String node of its own.
    uint32_t TextId(const std::string& text) {
        auto it = texts.find(text);
        if (it != texts.end()) return it->second;
        uint32_t id = next_id++;
        texts.emplace(text, id);
        // At most the repr's room, back to the start of a character.
        uint32_t n = static_cast<uint32_t>(text.size());
        if (n > kQxJsHeapReprMax) {
            n = kQxJsHeapReprMax;
            while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
        }
        Node({id, kqx_js_heap_node_string, 0, text.data(), n, 0, 0, 0});
        return id;
    }
    // An edge name as UTF-8; an unpaired surrogate becomes U+FFFD.
    static std::string Utf8(const char16_t* name) {
        std::string out;
        auto put = [&out](uint32_t c) {
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (c < 0x800) {
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                out += static_cast<char>(0xE0 | (c >> 12));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (c >> 18));
                out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        };
        for (; name != nullptr && *name != 0; ++name) {
            const uint32_t u = *name;
            if (u >= 0xD800 && u <= 0xDBFF && name[1] >= 0xDC00 && name[1] <= 0xDFFF) {
                put(0x10000u + ((u - 0xD800u) << 10) + (static_cast<uint32_t>(name[1]) - 0xDC00u));
                ++name;
            } else if (u >= 0xD800 && u <= 0xDFFF) {
                put(0xFFFD);
            } else {
                put(u);
            }
        }
        return out;
    }
    // The id of an item, writing its node when it is met for the first time.
    uint32_t Id(const JS::ubi::Node& item) {
        auto it = ids.find(item.identifier());
        if (it != ids.end()) return it->second;
        uint32_t id = next_id++;
        ids.emplace(item.identifier(), id);
        Describe(item, id);
        return id;
    }
    void Describe(const JS::ubi::Node& item, uint32_t id) {
        tQxJsHeapNode n = {id, kqx_js_heap_node_hidden, 0, nullptr, 0, 0, 0, 0};
        uint64_t size = item.size(prv_malloc_size_of);
        n.size = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
        char text[kQxJsHeapReprMax];
        tUtf8Cut cut{text};
        cut.room = sizeof(text);
        JSObject* proto = nullptr;
        if (item.is<JSString>()) {
            n.type = kqx_js_heap_node_string;
            prv_string_text(cx, *nogc, item.as<JSString>(), &cut, 16);
            n.repr = text;
        } else if (item.is<JSObject>()) {
            JSObject* object = item.as<JSObject>();
            const char* cls = item.jsObjectClassName();
            if (!js::IsProxy(object)) proto = js::GetStaticPrototype(object);
            if (JS_ObjectIsFunction(object)) {
                n.type = kqx_js_heap_node_native;
                JSString* name = JS_GetFunctionDisplayId(JS_GetObjectFunction(object));
                if (name != nullptr) {
                    prv_string_text(cx, *nogc, name, &cut, 0);
                    n.repr = text;
                }
                // Script code makes it a closure, with its code's place; a
                // bound function is a closure whose code is the engine's own.
                const bool bound = JS_GetBoundFunctionTarget(JS_GetObjectFunction(object)) != nullptr;
                if (bound) n.type = kqx_js_heap_node_closure;
                js::UniquePtr<JS::ubi::EdgeRange> range = item.edges(cx, false);
                for (; !bound && range && !range->empty(); range->popFront()) {
                    const JS::ubi::Node& code = range->front().referent;
                    if (prv_is(code.typeName(), u"js::BaseScript")) {
                        n.type = kqx_js_heap_node_closure;
                        const char* file = code.scriptFilename();
                        if (file != nullptr) {
                            n.line =
                                JS_GetScriptBaseLineNumber(cx, reinterpret_cast<JSScript*>(code.as<js::BaseScript>()));
                            auto column = columns->find(object);
                            n.column = column != columns->end() ? column->second : 0;
                            n.source_id = TextId(file);
                        }
                        break;
                    }
                }
            } else if (cls == nullptr || strcmp(cls, "Object") == 0 || prv_environment_class(cls)) {
                n.type = kqx_js_heap_node_hidden;
            } else if (prv_array_class(cls)) {
                n.type = kqx_js_heap_node_array;
            } else if (strcmp(cls, "ScriptSource") == 0) {
                n.type = kqx_js_heap_node_sourcemap;
            } else {
                n.type = kqx_js_heap_node_object;
                for (const char* c = cls; *c != 0 && !cut.full; ++c) cut.Put(static_cast<unsigned char>(*c));
                n.repr = text;
            }
        } else {
            const char16_t* t = item.typeName();
            if (prv_is(t, u"js::BaseScript") || prv_is(t, u"JSScript") || prv_is(t, u"js::jit::JitCode")) {
                n.type = kqx_js_heap_node_code;
            }
        }
        n.repr_size = cut.size;
        Node(n);
        if (proto != nullptr) {
            uint32_t to = Id(JS::ubi::Node(proto));
            Edge(id, to, kqx_js_heap_edge_prototype, 0);
        }
        if (item.is<JSObject>() && JS_ObjectIsFunction(item.as<JSObject>())) {
            Bound(item, id);
        }
    }
    // The first edge of item named name (or of any name when null) to an
    // object of class cls (any object when null); an empty node when none.
    JS::ubi::Node Child(const JS::ubi::Node& item, const char* name, const char* cls) {
        js::UniquePtr<JS::ubi::EdgeRange> range = item.edges(cx, true);
        for (; range && !range->empty(); range->popFront()) {
            const JS::ubi::Edge& edge = range->front();
            if (!edge.referent.is<JSObject>()) continue;
            if (name != nullptr && Utf8(edge.name.get()) != name) continue;
            const char* c = edge.referent.jsObjectClassName();
            if (cls == nullptr || (c != nullptr && strcmp(c, cls) == 0)) return edge.referent;
        }
        return JS::ubi::Node();
    }
    // A bound function's target, its bound this and the arguments bound with
    // it. The engine keeps this and the arguments in the environment of the
    // function that calls the target.
    void Bound(const JS::ubi::Node& item, uint32_t id) {
        JSObject* target = JS_GetBoundFunctionTarget(JS_GetObjectFunction(item.as<JSObject>()));
        if (target == nullptr) return;
        Edge(id, Id(JS::ubi::Node(target)), kqx_js_heap_edge_bind, 0);
        JS::ubi::Node env = Child(item, nullptr, "Call");
        if (!env) return;
        uint32_t bound = 0;
        JS::ubi::Node args = Child(env, "boundArgs", "Array");
        if (args) {
            // A plain array's length is read without running any script.
            JS::Rooted<JSObject*> array(cx, args.as<JSObject>());
            if (!JS::GetArrayLength(cx, array, &bound)) bound = 0;
            js::UniquePtr<JS::ubi::EdgeRange> range = args.edges(cx, true);
            for (; range && !range->empty(); range->popFront()) {
                const JS::ubi::Edge& edge = range->front();
                if (edge.referent.is<JSObject>() && prv_starts(Utf8(edge.name.get()).c_str(), "objectElements")) {
                    Edge(id, Id(edge.referent), kqx_js_heap_edge_bindargs, 0);
                }
            }
        }
        JS::ubi::Node self = Child(env, "thisArg", nullptr);
        if (self) Edge(id, Id(self), kqx_js_heap_edge_this, 0);
    }
    // A pending promise's reactions: its fulfil and reject handlers, from each
    // reaction record (one alone, or a list of them).
    void Reactions(const JS::ubi::Node& list, uint32_t promise) {
        const char* cls = list.jsObjectClassName();
        if (cls != nullptr && strcmp(cls, "Array") == 0) {
            js::UniquePtr<JS::ubi::EdgeRange> range = list.edges(cx, true);
            for (; range && !range->empty(); range->popFront()) {
                const JS::ubi::Node& record = range->front().referent;
                const char* c = record.is<JSObject>() ? record.jsObjectClassName() : nullptr;
                if (c != nullptr && strcmp(c, "PromiseReactionRecord") == 0) Reactions(record, promise);
            }
            return;
        }
        static const struct {
            const char* slot;
            uint32_t type;
        } kHandlers[] = {{"**UNKNOWN SLOT 1**", kqx_js_heap_edge_promisefulfill},
                         {"**UNKNOWN SLOT 2**", kqx_js_heap_edge_promisereject}};
        for (const auto& h : kHandlers) {
            JS::ubi::Node handler = Child(list, h.slot, "Function");
            if (handler) Edge(promise, Id(handler), h.type, 0);
        }
    }
    // The kind of an edge, and whether its name is a property's.
    uint32_t EdgeType(const JS::ubi::Node& origin, const JS::ubi::Edge& edge, std::string* name, bool* reactions) {
        const JS::ubi::Node& to = edge.referent;
        const std::string text = Utf8(edge.name.get());
        const char* n = text.c_str();
        if (origin.is<JSObject>()) {
            const char* cls = origin.jsObjectClassName();
            const char* to_cls = to.is<JSObject>() ? to.jsObjectClassName() : nullptr;
            const bool value = to.is<JSObject>() || to.is<JSString>() || prv_is(to.typeName(), u"js::GetterSetter");
            if (strcmp(n, "shape") == 0 || !value) return kqx_js_heap_edge_hidden;
            if (cls != nullptr && (strcmp(cls, "Map") == 0 || strcmp(cls, "Set") == 0 || strcmp(cls, "WeakMap") == 0 ||
                                   strcmp(cls, "WeakSet") == 0)) {
                return kqx_js_heap_edge_element;  // the entries the collection keeps
            }
            if (prv_starts(n, "objectElements")) return kqx_js_heap_edge_element;
            if (to_cls != nullptr && (strcmp(to_cls, "ArrayBuffer") == 0 || strcmp(to_cls, "SharedArrayBuffer") == 0)) {
                return kqx_js_heap_edge_element;
            }
            if (strcmp(n, "enclosing_environment") == 0 || strcmp(n, "enclosing environment") == 0) {
                return kqx_js_heap_edge_lexenv;
            }
            if (prv_starts(n, "**UNKNOWN SLOT")) {
                if (cls != nullptr && strcmp(cls, "Promise") == 0) {
                    // The slot of the reactions, which a settled promise
                    // holds its result in; the others are the engine's.
                    if (strcmp(n, "**UNKNOWN SLOT 1**") != 0) return kqx_js_heap_edge_hidden;
                    JS::Rooted<JSObject*> promise(cx, origin.as<JSObject>());
                    if (JS::GetPromiseState(promise) == JS::PromiseState::Pending) {
                        *reactions = true;
                        return kqx_js_heap_edge_hidden;
                    }
                    return kqx_js_heap_edge_promiseresult;
                }
                if (prv_environment_class(to_cls) || (to_cls != nullptr && strcmp(to_cls, "global") == 0)) {
                    return JS_ObjectIsFunction(origin.as<JSObject>()) ? kqx_js_heap_edge_scope
                                                                      : kqx_js_heap_edge_lexenv;
                }
                return kqx_js_heap_edge_hidden;
            }
            if (prv_starts(n, "global-") || prv_starts(n, "self-hosting") || prv_starts(n, "ForOfPIC") ||
                strstr(n, "::") != nullptr || n[0] == '\0') {
                return kqx_js_heap_edge_hidden;
            }
            if (strcmp(n, "**SYMBOL KEY**") != 0) *name = text;
            return kqx_js_heap_edge_property;
        }
        const char16_t* t = origin.typeName();
        if (prv_is(t, u"js::GetterSetter")) {
            if (strcmp(n, "gettersetter_getter") == 0) return kqx_js_heap_edge_propertyget;
            if (strcmp(n, "gettersetter_setter") == 0) return kqx_js_heap_edge_propertyset;
        }
        if (prv_is(t, u"js::PropMap") && strcmp(n, "propmap_key") == 0) return kqx_js_heap_edge_propertyname;
        return kqx_js_heap_edge_hidden;
    }
    bool operator()(JS::ubi::BreadthFirst<tGraphWalk>& traversal, JS::ubi::Node origin, const JS::ubi::Edge& edge,
                    NodeData*, bool) {
        (void)traversal;
        uint32_t to = Id(edge.referent);
        if (origin == root) {
            return true;  // a root: no parent
        }
        std::string name;
        bool reactions = false;
        uint32_t type = EdgeType(origin, edge, &name, &reactions);
        uint32_t from = Id(origin);
        uint32_t name_id = name.empty() ? 0 : TextId(name);
        Edge(from, to, type, name_id);
        if (reactions && edge.referent.is<JSObject>()) Reactions(edge.referent, from);
        return true;
    }
};

// Gathers the functions of script code that belong to one realm.
struct tFunctionWalk {
    using NodeData = int;
    JSContext* cx;
    JS::Realm* realm;
    std::vector<JSObject*>* functions;
    bool operator()(JS::ubi::BreadthFirst<tFunctionWalk>&, JS::ubi::Node, const JS::ubi::Edge& edge, NodeData*,
                    bool first) {
        if (!first || !edge.referent.is<JSObject>()) return true;
        JSObject* o = edge.referent.as<JSObject>();
        if (js::IsProxy(o) || !JS_ObjectIsFunction(o) || JS::GetObjectRealmOrNull(o) != realm) return true;
        js::UniquePtr<JS::ubi::EdgeRange> range = edge.referent.edges(cx, false);
        for (; range && !range->empty(); range->popFront()) {
            if (prv_is(range->front().referent.typeName(), u"js::BaseScript")) {
                functions->push_back(o);
                break;
            }
        }
        return true;
    }
};

// Asks the engine's debugger, from a global of its own, for the first column
// of each script function of the context: the engine records it with the
// function's code, where nothing else reads it. The functions must be
// rooted; lazily compiled ones are compiled on the way. Columns are 1-based,
// 0 for a function the debugger cannot place.
bool prv_function_columns(JSContext* cx, JS::HandleObject app, JS::HandleObjectVector functions,
                          std::vector<uint32_t>* columns) {
    static const char kAsk[] =
        "(function (app, list) { var dbg = new Debugger(); var g = dbg.addDebuggee(app); var out = [];"
        " var text = Function.prototype.toString;"
        " for (var i = 0; i < list.length; i++) { var s = null, column = 0;"
        "   try { s = g.makeDebuggeeValue(list[i]).script; } catch (e) {}"
        "   if (s) { column = s.startColumn + 1;"
        // The script starts at the parameters: the function starts with its
        // keyword and name, which its text holds before them.
        "     try { var t = text.call(list[i]); var before = t.length - s.sourceLength;"
        "       if (before > 0 && before < column && t.lastIndexOf('\\n', before - 1) < 0) column -= before;"
        "     } catch (e) {} }"
        "   out.push(column); }"
        " dbg.removeAllDebuggees(); return out; })";
    JS::RealmOptions options;
    options.creationOptions().setNewCompartmentAndZone().setInvisibleToDebugger(true);
    JS::RootedObject global(cx, JS_NewGlobalObject(cx, &kGlobalClass, nullptr, JS::DontFireOnNewGlobalHook, options));
    if (!global) return false;
    JSAutoRealm ar(cx, global);
    JS::RootedObject list(cx, JS::NewArrayObject(cx, functions.length()));
    JS::RootedObject target(cx, app);
    if (!list || !JS_DefineDebuggerObject(cx, global) || !JS_WrapObject(cx, &target)) return false;
    for (size_t i = 0; i < functions.length(); ++i) {
        JS::RootedObject f(cx, functions[i]);
        if (!JS_WrapObject(cx, &f) || !JS_SetElement(cx, list, static_cast<uint32_t>(i), f)) return false;
    }
    JS::CompileOptions opts(cx);
    opts.setFileAndLine("", 1);
    JS::SourceText<mozilla::Utf8Unit> src;
    JS::RootedValue ask(cx);
    if (!src.init(cx, kAsk, sizeof(kAsk) - 1, JS::SourceOwnership::Borrowed) || !JS::Evaluate(cx, opts, src, &ask)) {
        return false;
    }
    JS::RootedValueArray<2> args(cx);
    args[0].setObject(*target);
    args[1].setObject(*list);
    JS::RootedValue out(cx);
    if (!JS::Call(cx, JS::UndefinedHandleValue, ask, args, &out) || !out.isObject()) return false;
    JS::RootedObject found(cx, &out.toObject());
    columns->assign(functions.length(), 0);
    for (size_t i = 0; i < functions.length(); ++i) {
        JS::RootedValue v(cx);
        if (JS_GetElement(cx, found, static_cast<uint32_t>(i), &v) && v.isNumber()) {
            (*columns)[i] = static_cast<uint32_t>(v.toNumber());
        }
    }
    return true;
}

// The first columns of the context's script functions, by function.
void prv_heap_columns(tEngine* e, std::unordered_map<JSObject*, uint32_t>* out) {
    JSContext* cx = e->cx;
    JS::RootedObjectVector functions(cx);
    {
        std::vector<JSObject*> found;
        JS::ubi::RootList roots(cx, false);
        auto [ok, nogc] = roots.init();
        if (!ok) return;
        tFunctionWalk gather{cx, JS::GetObjectRealmOrNull(*e->global), &found};
        JS::ubi::BreadthFirst<tFunctionWalk> traversal(cx, gather, nogc);
        if (!traversal.addStart(JS::ubi::Node(&roots)) || !traversal.traverse()) return;
        // Rooted before anything can run a collection.
        if (!functions.reserve(found.size())) return;
        for (JSObject* f : found) functions.infallibleAppend(f);
    }
    std::vector<uint32_t> columns;
    JS::RootedObject app(cx, *e->global);
    // The debugger's global and its work are no part of the scripts' share.
    e->budget_paused = true;
    const bool asked = prv_function_columns(cx, app, functions, &columns);
    JS_ClearPendingException(cx);
    // Gone again before the walk: the debugger's global, and with it the
    // garbage of its work.
    JS_GC(cx);
    e->budget_paused = false;
    if (!asked) {
        return;
    }
    // Where the functions are now: nothing moves them again before the walk.
    for (size_t i = 0; i < functions.length(); ++i) {
        out->emplace(functions[i], columns[i]);
    }
}

}  // namespace

eQxStatus Qx_JsEngine_WalkHeapGraph(const tQxJsHeapSink* sink, uint32_t* node_count, uint32_t* edge_count) {
    if (t_engine == nullptr || sink == nullptr) {
        return kqx_invalid_param;
    }
    tEntry in(t_engine);
    JSContext* cx = t_engine->cx;
    std::unordered_map<JSObject*, uint32_t> columns;
    prv_heap_columns(t_engine, &columns);
    JS::ubi::RootList roots(cx, false);
    auto [ok, nogc] = roots.init();
    if (!ok) {
        return kqx_no_resources;
    }
    tGraphWalk walk{cx, &nogc, sink, JS::ubi::Node(&roots), &columns};
    JS::ubi::BreadthFirst<tGraphWalk> traversal(cx, walk, nogc);
    traversal.wantNames = true;
    if (!traversal.addStart(JS::ubi::Node(&roots)) || !traversal.traverse()) {
        return kqx_no_resources;
    }
    if (node_count != nullptr) *node_count = walk.nodes;
    if (edge_count != nullptr) *edge_count = walk.edges;
    return kqx_ok;
}

bool Qx_JsEngine_IsNameId(uint32_t id) {
    return id < kPlumoMagicStringCount ||
           (id > kPlumoMagicStringCount && id <= kPlumoMagicStringCount + kPlumoEngineNameCount);
}

const char* Qx_JsEngine_NameText(uint32_t id) {
    if (id < kPlumoMagicStringCount) {
        return kPlumoMagicStrings[id];
    }
    if (id > kPlumoMagicStringCount && id <= kPlumoMagicStringCount + kPlumoEngineNameCount) {
        return kPlumoEngineNames[id - kPlumoMagicStringCount - 1];
    }
    return nullptr;
}

tQxJsValue Qx_JsEngine_NameValue(uint32_t id) {
    if (t_engine == nullptr || !Qx_JsEngine_IsNameId(id)) {
        return kUndefined;
    }
    return prv_new(JS::StringValue(t_engine->names[id]));
}

uint32_t Qx_JsEngine_NameId(tQxJsValue value) {
    tEngine* e = t_engine;
    JS::Value v = prv_get(value);
    if (e == nullptr || Qx_JsEngine_IsError(value) || !v.isString()) {
        return kQxJsNameNone;
    }
    auto it = e->name_ids.find(v.toString());
    if (it != e->name_ids.end()) {
        return it->second;
    }
    // A string built at run time is not the pinned atom: match its text.
    char buffer[64];
    uint32_t n = Qx_JsEngine_StringCopy(value, buffer, sizeof(buffer) - 1);
    if (n == 0) {
        return kQxJsNameNone;
    }
    auto text = e->name_text_ids.find(std::string(buffer, n));
    return text != e->name_text_ids.end() ? text->second : kQxJsNameNone;
}
