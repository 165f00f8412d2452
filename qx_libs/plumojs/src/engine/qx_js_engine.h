#pragma once
// The JavaScript engine layer: the one module that sees the engine. The runtime
// above it works with 32-bit value handles, each a reference of its own that the
// holder releases; an error value is a handle whose error flag is set and which
// carries the thrown value. One engine context per thread; every call below
// works on the calling thread's context.
#include <cstdint>
#include <vector>

#include "qx_private/qx_include/qx_status.h"

typedef uint32_t tQxJsValue;

constexpr tQxJsValue kQxJsNoValue = 0;  // never a live handle

// A native function: its own function object, this, the arguments. Returns a new
// reference; an error value makes the call throw.
typedef tQxJsValue (*tQxJsNativeHandler)(tQxJsValue function, tQxJsValue this_value, const tQxJsValue* args,
                                         uint32_t argc);

// The type of a native pointer carried by an object; the free function runs when
// the object is collected (or the context ends).
struct tQxJsNativeInfo {
    void (*free_cb)(void* native);
};

enum eQxJsErrorKind : uint32_t {
    kqx_js_error_common = 1,
    kqx_js_error_eval = 2,
    kqx_js_error_range = 3,
    kqx_js_error_reference = 4,
    kqx_js_error_syntax = 5,
    kqx_js_error_type = 6,
    kqx_js_error_uri = 7,
};

// Fatal codes the engine hands to its fatal hook.
enum eQxJsFatalCode : uint32_t {
    kqx_js_fatal_out_of_memory = 10,
    kqx_js_fatal_syscall = 11,
    kqx_js_fatal_ref_count_limit = 12,
    kqx_js_fatal_failed_internal_assertion = 120,
};

struct tQxJsEngineHooks {
    void (*on_fatal)(uint32_t code);  // after the engine ran out of memory
    void (*on_job_enqueued)();        // a promise job was queued
    double (*now_ms)();               // the clock Date reads (null: the host's)
};

// The scripts' share counts what they can hold (objects, their slots,
// elements and buffers, strings, property tables), not compiled code or the
// engine's own realm, built-ins and API, which it holds for every application.
// Objects and property tables count at half their size, as this engine's
// values take twice the room of the watch's; strings and buffers count whole.
struct tQxJsHeapStats {
    uint64_t budget;    // bytes the scripts may use
    uint64_t used;      // the scripts' share: exact at each collection, grown by what was made since
    uint64_t peak;      // highest "used" seen
    uint64_t baseline;  // the collected heap's bytes once the context was made
    uint64_t limit;     // the collected heap's hard limit (code included)
};

struct tQxJsFrame {
    char resource[128];  // "" when the frame has no source name
    uint32_t line;       // 1-based
    uint32_t column;     // 1-based
};

// Creates the calling thread's engine context with a heap budget in bytes. The
// process-wide engine start happens once, on the first call. A thread's later
// contexts run in the runtime its last context left (see Destroy), each with a
// new global of its own.
eQxStatus Qx_JsEngine_Create(uint32_t budget_bytes, const tQxJsEngineHooks* hooks);
// Ends the calling thread's context; every handle it gave becomes invalid and
// every object it made is finalised before this returns. The runtime stays
// with the thread for its next context, unless it ran out of memory or was
// stopped, and ends with the thread.
void Qx_JsEngine_Destroy();
bool Qx_JsEngine_Exists();

// Handles.
tQxJsValue Qx_JsEngine_Copy(tQxJsValue value);
void Qx_JsEngine_Release(tQxJsValue value);

tQxJsValue Qx_JsEngine_Undefined();
tQxJsValue Qx_JsEngine_Null();
tQxJsValue Qx_JsEngine_Boolean(bool value);
tQxJsValue Qx_JsEngine_Number(double value);
tQxJsValue Qx_JsEngine_String(const char* utf8, uint32_t size);
tQxJsValue Qx_JsEngine_StringZ(const char* utf8);
tQxJsValue Qx_JsEngine_Global();
tQxJsValue Qx_JsEngine_Object();
tQxJsValue Qx_JsEngine_Array(uint32_t length);
tQxJsValue Qx_JsEngine_ArrayBuffer(uint32_t size);
// A zero-filled Float32Array of count elements (an error value when it cannot
// be made). Its data may move when the engine allocates: take the pointer
// (Qx_JsEngine_TypedArrayData) after the last allocation.
tQxJsValue Qx_JsEngine_Float32Array(uint32_t count);
tQxJsValue Qx_JsEngine_Promise();
// A native function; it can also be called with new, and then gets a fresh
// object (one that can carry a native pointer) as this.
tQxJsValue Qx_JsEngine_Function(tQxJsNativeHandler handler);

bool Qx_JsEngine_IsError(tQxJsValue value);
bool Qx_JsEngine_IsUndefined(tQxJsValue value);
bool Qx_JsEngine_IsNull(tQxJsValue value);
bool Qx_JsEngine_IsBoolean(tQxJsValue value);
bool Qx_JsEngine_IsNumber(tQxJsValue value);
bool Qx_JsEngine_IsString(tQxJsValue value);
bool Qx_JsEngine_IsObject(tQxJsValue value);
bool Qx_JsEngine_IsFunction(tQxJsValue value);
bool Qx_JsEngine_IsConstructor(tQxJsValue value);
bool Qx_JsEngine_IsArray(tQxJsValue value);
bool Qx_JsEngine_IsArrayBuffer(tQxJsValue value);
bool Qx_JsEngine_IsTypedArray(tQxJsValue value);
bool Qx_JsEngine_IsFloat32Array(tQxJsValue value);
// A typed array of 8-, 16- or 32-bit integers (clamped bytes included).
bool Qx_JsEngine_IsIntegerTypedArray(tQxJsValue value);
bool Qx_JsEngine_IsPromise(tQxJsValue value);
// The two values are the same under ===.
bool Qx_JsEngine_StrictEquals(tQxJsValue a, tQxJsValue b);

double Qx_JsEngine_GetNumber(tQxJsValue value);  // 0 for a non-number
bool Qx_JsEngine_GetBoolean(tQxJsValue value);   // the value's truth
// The string value's UTF-8 size (0 for a non-string).
uint32_t Qx_JsEngine_StringSize(tQxJsValue value);
// Copies a string's UTF-8 bytes (not terminated); returns the bytes copied, 0
// when the string does not fit.
uint32_t Qx_JsEngine_StringCopy(tQxJsValue value, char* buffer, uint32_t size);
// The value's string form as a new string value (an error value when it throws).
tQxJsValue Qx_JsEngine_ToString(tQxJsValue value);
// Number of characters (UTF-16 units) of a string value.
uint32_t Qx_JsEngine_StringLength(tQxJsValue value);
// The first count characters of a string value.
tQxJsValue Qx_JsEngine_Substring(tQxJsValue value, uint32_t count);

// Errors.
tQxJsValue Qx_JsEngine_Error(eQxJsErrorKind kind, const char* message);
// Wraps a value as an error value (a new reference).
tQxJsValue Qx_JsEngine_ErrorFrom(tQxJsValue thrown);
// The thrown value of an error value (a new reference).
tQxJsValue Qx_JsEngine_ErrorValue(tQxJsValue error);

// Properties; a property name is a string value or a name id.
tQxJsValue Qx_JsEngine_Get(tQxJsValue object, tQxJsValue name);
tQxJsValue Qx_JsEngine_GetById(tQxJsValue object, uint32_t id);
tQxJsValue Qx_JsEngine_GetIndex(tQxJsValue object, uint32_t index);
tQxJsValue Qx_JsEngine_Set(tQxJsValue object, tQxJsValue name, tQxJsValue value);  // true or an error
tQxJsValue Qx_JsEngine_SetById(tQxJsValue object, uint32_t id, tQxJsValue value);
tQxJsValue Qx_JsEngine_SetIndex(tQxJsValue object, uint32_t index, tQxJsValue value);
bool Qx_JsEngine_HasById(tQxJsValue object, uint32_t id);
// Deletes an own property; false when it cannot be deleted.
bool Qx_JsEngine_DeleteById(tQxJsValue object, uint32_t id);
uint32_t Qx_JsEngine_ArrayLength(tQxJsValue value);
// Defines a data property (enumerable as asked, configurable never).
tQxJsValue Qx_JsEngine_DefineData(tQxJsValue object, uint32_t id, tQxJsValue value, bool writable, bool enumerable);
// Defines an enumerable accessor from native handlers (either may be null).
tQxJsValue Qx_JsEngine_DefineAccessor(tQxJsValue object, uint32_t id, tQxJsNativeHandler getter,
                                      tQxJsNativeHandler setter);
// The own enumerable property names as an array value.
tQxJsValue Qx_JsEngine_Keys(tQxJsValue object);
tQxJsValue Qx_JsEngine_SetPrototype(tQxJsValue object, tQxJsValue prototype);  // true or an error
tQxJsValue Qx_JsEngine_InstanceOf(tQxJsValue value, tQxJsValue constructor);

// Native pointers on objects made by constructors or Qx_JsEngine_NativeObject.
tQxJsValue Qx_JsEngine_NativeObject();
bool Qx_JsEngine_SetNative(tQxJsValue object, void* native, const tQxJsNativeInfo* info);
// True and the pointer when the object carries one of exactly that type.
bool Qx_JsEngine_GetNative(tQxJsValue object, const tQxJsNativeInfo* info, void** native);

// Weak references to objects: they do not keep the object alive and follow it
// when a collection moves it. A collected object reads back as undefined.
typedef uint32_t tQxJsWeak;
constexpr tQxJsWeak kQxJsNoWeak = 0;
// kQxJsNoWeak for a value that is no object.
tQxJsWeak Qx_JsEngine_WeakCreate(tQxJsValue object);
// The object (a new reference), or undefined once it was collected.
tQxJsValue Qx_JsEngine_WeakGet(tQxJsWeak weak);
// Safe from a native free callback, and after the context ended.
void Qx_JsEngine_WeakRelease(tQxJsWeak weak);

// Typed arrays of one element kind.
enum eQxJsTypedArrayKind : uint32_t {
    kqx_js_typed_float32 = 0,
    kqx_js_typed_uint32 = 1,
    kqx_js_typed_uint8 = 2,
};
tQxJsValue Qx_JsEngine_TypedArray(eQxJsTypedArrayKind kind, uint32_t count);
// True with the elements when the value is a typed array of that kind. The
// pointer is good until the engine runs again (a collection may move small
// arrays' elements).
bool Qx_JsEngine_TypedArrayOfKind(tQxJsValue value, eQxJsTypedArrayKind kind, uint8_t** data, uint32_t* count);

// Calls (the result, or an error value).
tQxJsValue Qx_JsEngine_Call(tQxJsValue function, tQxJsValue this_value, const tQxJsValue* args, uint32_t argc);
tQxJsValue Qx_JsEngine_Construct(tQxJsValue function, const tQxJsValue* args, uint32_t argc);
// Sources compile only while the scripts' share leaves room for twice
// their bytes: otherwise these give the RangeError "Out of memory: Source too
// large to compile", and eval or a Function constructor in a script ends the
// scripts as running out of memory does.
tQxJsValue Qx_JsEngine_Eval(const char* source, uint32_t size, const char* resource);
// Compiles source without running it: a function that runs it when called
// (its declarations are the function's own), or the SyntaxError.
tQxJsValue Qx_JsEngine_Parse(const char* source, uint32_t size);
tQxJsValue Qx_JsEngine_ResolvePromise(tQxJsValue promise, tQxJsValue value, bool resolve);

// Buffers: the ArrayBuffer's data, or a typed array's whole underlying buffer.
bool Qx_JsEngine_BufferData(tQxJsValue value, uint8_t** data, uint32_t* size);
// A typed array's own elements.
bool Qx_JsEngine_TypedArrayData(tQxJsValue value, uint8_t** data, uint32_t* byte_length, uint32_t* count);

// Compiled script images, bound to this engine build. A failed compile gives
// its exception in error when asked for (else no value).
eQxStatus Qx_JsEngine_Compile(const char* source, uint32_t size, const char* resource, std::vector<uint8_t>* image,
                              tQxJsValue* error = nullptr);
// An image of another engine build runs as the TypeError "Invalid snapshot
// version or unsupported features present"; bytes that are no image as
// "Invalid snapshot format".
tQxJsValue Qx_JsEngine_RunImage(const uint8_t* image, uint32_t size, const char* resource);
// An image decoded ahead of its run: the engine's own description of the code,
// which belongs to no global and no heap, so making it early changes nothing a
// script sees. kqx_error for an image the engine cannot read (RunImage says
// why). Run it at most once, on the thread that decoded it; free it in any case.
struct tQxJsDecodedImage;
eQxStatus Qx_JsEngine_DecodeImage(const uint8_t* image, uint32_t size, tQxJsDecodedImage** out);
tQxJsValue Qx_JsEngine_RunDecoded(tQxJsDecodedImage* decoded, const char* resource);
void Qx_JsEngine_FreeDecoded(tQxJsDecodedImage* decoded);

// Promise jobs.
bool Qx_JsEngine_HasPendingJobs();
// Runs the oldest job: its result or an error value; undefined when none.
tQxJsValue Qx_JsEngine_RunOneJob();

// Frames of the running code, innermost first.
uint32_t Qx_JsEngine_FrameCount();
bool Qx_JsEngine_GetFrame(uint32_t index, tQxJsFrame* frame);
// The backtrace stored in a thrown error object when it was made.
uint32_t Qx_JsEngine_ErrorFrameCount(tQxJsValue error);
bool Qx_JsEngine_GetErrorFrame(tQxJsValue error, uint32_t index, tQxJsFrame* frame);

// Heap.
void Qx_JsEngine_GetHeapStats(tQxJsHeapStats* stats);
// The memory-release callback of the calling thread's context: called with
// severity 1 when an allocation failed, before the failure is reported. It runs
// inside the engine and must not touch engine values. Registering returns the
// callback it replaces, so that callbacks chain.
typedef void (*tQxJsFreeUnusedMemoryCallback)(uint32_t severity);
tQxJsFreeUnusedMemoryCallback Qx_JsEngine_RegisterFreeUnusedMemoryCallback(tQxJsFreeUnusedMemoryCallback callback);
// Stopping a script from another thread: the handle of the calling thread's
// context (null without one), and a request that makes the script the context
// runs now (or next) end as if by an uncatchable error. The caller keeps the
// context alive while it asks.
typedef void* tQxJsEngineHandle;
tQxJsEngineHandle Qx_JsEngine_GetHandle();
void Qx_JsEngine_RequestInterrupt(tQxJsEngineHandle handle);
// The same for good: the script running now and every later one end at their
// first check, so that a process being killed runs no more script.
void Qx_JsEngine_RequestStop(tQxJsEngineHandle handle);
// Before native code takes bytes for the scripts (a whole file read): false
// when they would take the scripts past their budget, which then ends them as
// an allocation past it does (the native call that asked ends its script
// uncatchably, and the outermost call reports running out). A small constant
// cost while the bytes fit the share as last measured; only a close call
// measures again.
bool Qx_JsEngine_HasRoomFor(uint64_t bytes);
// Around the API's making of its own objects while the scripts run (a
// module's first require): what it makes counts as the engine's, not as the
// scripts'. Pairs nest; the outermost end gives the bytes it counted (each
// side collects the context's zone and measures).
void Qx_JsEngine_BeginSystemWork();
uint64_t Qx_JsEngine_EndSystemWork();
// Counts bytes the API is making now as the engine's, as a measured pair
// found them for the same making before.
void Qx_JsEngine_CountAsSystem(uint64_t bytes);
// Calls the registered callback as a failed allocation does (tests).
void Qx_JsEngine_ForceFreeUnusedMemoryCallback(uint32_t severity);
void Qx_JsEngine_CollectGarbage();
// A full collection that also compacts the heap (objects move).
void Qx_JsEngine_CollectGarbageCompacting();
// Collections since the context started: major and minor.
void Qx_JsEngine_GetGcCounts(uint64_t* major, uint64_t* minor);
// Once the context is set up, before any application code: collects what the
// set-up left, takes the first measurement and sets the C heap trigger,
// leaving room for the application's code to load, so that the application's
// start runs no collection that would find nothing to collect. What the
// set-up made (the API) counts as the engine's from here.
eQxStatus Qx_JsEngine_SettleBudget();
// From now on the engine collects when the scripts cross their budget.
void Qx_JsEngine_EnableLimitGc();
bool Qx_JsEngine_LimitGcEnabled();
// Walks the heap graph: one call per node with its outgoing edge count.
eQxStatus Qx_JsEngine_WalkHeap(void (*visit)(void* data, uint64_t id, const char16_t* type, uint32_t edges), void* data,
                               uint32_t* node_count);

// The heap as a graph of typed nodes and edges, for heap snapshots. Every live
// item is reported once as a node, before any edge that leads to it; then each
// of its outgoing edges. Ids are 32-bit numbers given in the order items are
// first met: the same item keeps its id through one walk, and ids never repeat
// within it (they mean nothing across walks). Edge names that are not items of
// the heap themselves (the engine keeps them as text) are reported once as
// String nodes of size 0 and referred to by their id.
enum eQxJsHeapNodeType : uint32_t {
    kqx_js_heap_node_hidden = 0,  // engine records: environments, shapes, plain objects
    kqx_js_heap_node_array = 1,   // arrays, arguments objects, typed arrays
    kqx_js_heap_node_string = 2,
    kqx_js_heap_node_object = 3,  // objects of a class (the class name as repr)
    kqx_js_heap_node_code = 4,    // compiled code
    kqx_js_heap_node_sourcemap = 5,
    kqx_js_heap_node_closure = 6,  // functions of script code
    kqx_js_heap_node_native = 7,   // functions of native code
};
enum eQxJsHeapEdgeType : uint32_t {
    kqx_js_heap_edge_hidden = 0,
    kqx_js_heap_edge_lexenv = 1,
    kqx_js_heap_edge_prototype = 2,
    kqx_js_heap_edge_bind = 3,
    kqx_js_heap_edge_this = 4,
    kqx_js_heap_edge_bindargs = 5,
    kqx_js_heap_edge_element = 6,  // array elements, typed arrays' buffers, Map and Set entries
    kqx_js_heap_edge_property = 7,
    kqx_js_heap_edge_propertyname = 8,
    kqx_js_heap_edge_propertyget = 9,
    kqx_js_heap_edge_propertyset = 10,
    kqx_js_heap_edge_promiseresult = 11,
    kqx_js_heap_edge_promisefulfill = 12,
    kqx_js_heap_edge_promisereject = 13,
    kqx_js_heap_edge_scope = 15,
};
struct tQxJsHeapNode {
    uint32_t id;
    uint32_t type;       // eQxJsHeapNodeType
    uint32_t size;       // bytes the item occupies, 0 outside the heap
    const char* repr;    // UTF-8, not terminated; null when none
    uint32_t repr_size;  // at most kQxJsHeapReprMax, cut on a character boundary
    uint32_t source_id;  // a function's resource name (a String node), 0 when none
    uint32_t line;       // of the function's code, 1-based (0 unknown)
    uint32_t column;     // 0: the engine does not record it
};
struct tQxJsHeapEdge {
    uint32_t from;
    uint32_t to;
    uint32_t type;     // eQxJsHeapEdgeType
    uint32_t name_id;  // the property name's String node, 0 when none
};
struct tQxJsHeapSink {
    void (*node)(void* data, const tQxJsHeapNode* node);
    void (*edge)(void* data, const tQxJsHeapEdge* edge);
    void* data;
};
constexpr uint32_t kQxJsHeapReprMax = 64;
// No script runs and nothing is collected meanwhile; the sink must not call the
// engine. Counts may be null.
eQxStatus Qx_JsEngine_WalkHeapGraph(const tQxJsHeapSink* sink, uint32_t* node_count, uint32_t* edge_count);

// Property-name ids: 0 to 686 the runtime's names, 688 to 957 the engine's.
constexpr uint32_t kQxJsNameNone = 0xFFFF;
bool Qx_JsEngine_IsNameId(uint32_t id);
// The pinned string of an id (a new reference); undefined for an unknown id.
tQxJsValue Qx_JsEngine_NameValue(uint32_t id);
// The id of a string value equal to a name, else kQxJsNameNone.
uint32_t Qx_JsEngine_NameId(tQxJsValue value);
const char* Qx_JsEngine_NameText(uint32_t id);

// Live handles of the calling thread's context (leak checks and tests).
uint32_t Qx_JsEngine_LiveHandles();
