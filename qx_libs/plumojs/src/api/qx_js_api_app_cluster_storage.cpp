/*
 * Gives scripts a key-value store over the port's cluster storage service, in two layers: a module
 * object whose get() checks the permission and the cluster name, and one storage object, made on
 * the first successful get() and handed out as copies. Item calls go straight to the service, with
 * values wrapped in small records that carry their kind, and its result codes become script values
 * or errors. Both objects live in one state slot, so Init must run before Get, and Deinit releases
 * them before freeing the slot. HandleChange turns service messages into events on the storage
 * object.
 */
#include "qx_libs/plumojs/src/api/qx_js_api_app_cluster_storage.h"

#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/qx_js_api_events.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_clusterstorage.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_small.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_app_cluster_storage.cpp";
// Used both for the empty-key check here and for the service's InvalidKey result, so a script gets
// the same type error whichever of them refused the key.
static constexpr char kInvalidKey[] = "Invalid key (check length and allowed characters)";
static constexpr char kNoBuffer[] = "Couldn't allocate cluster storage buffer";
// The key buffers are declared one byte larger, 65, which leaves room for the terminating zero.
static constexpr uint32_t kKeyCapacity = 64;
// Byte 0 is the kind; the other three are written as zero and not read here. The string "abc"
// takes 4 + 3 + 1 = 8 bytes, an ArrayBuffer of three bytes 4 + 3 = 7.
static constexpr uint32_t kRecordHeader = 4;
// The kinds are stored in the records, so changing a number would make existing records unreadable
// or read as the other kind.
static constexpr uint8_t kKindString = 0;
static constexpr uint8_t kKindBuffer = 1;

// Each member is a reference owned by the state, or kQxJsNoValue while that object has not been
// made.
struct tClusterState {
    tQxJsValue module;
    tQxJsValue storage;
};

static uint32_t prv_id(const char* text) { return plumo_magic_id_of(text); }

static tClusterState* prv_state() {
    return static_cast<tClusterState*>(Qx_JsAPI_ModuleState_Get(kqx_jsapi_slot_app_cluster_storage));
}

// A service failure the script can see; the application goes on.
static tQxJsValue prv_service_error(uint32_t result) {
    return plumo_error_create(kqx_js_error_common, "Cluster storage error %d", static_cast<int>(result));
}

// Parses the key argument (and whatever follows) into key; an error value when
// the arguments are refused.
static tQxJsValue prv_parse_key(uint32_t argc, const tQxJsValue* args, char* key, tPlumoArgDesc* rest,
                                uint32_t rest_count) {
    // The key is the first argument. There is room for one more descriptor, so rest_count must be
    // 0 or 1; with 0 the second entry stays empty and is not counted in the call below.
    tPlumoArgDesc d[2] = {{key, kqx_plumo_arg_string_buffer, 0, kKeyCapacity}, {}};
    if (rest_count > 0) {
        d[1] = rest[0];
    }
    tQxJsValue r = plumo_args_parse(argc, args, d, 1 + rest_count, false);
    if (Qx_JsEngine_IsError(r)) {
        return r;
    }
    Qx_JsEngine_Release(r);
    // An empty key, and one too long for the buffer (which comes out empty),
    // are refused before the service is asked.
    if (key[0] == '\0') {
        return plumo_error_create(kqx_js_error_type, "%s", kInvalidKey);
    }
    // kQxJsNoValue means accepted. The callers compare with it and return anything else to the
    // script unchanged.
    return kQxJsNoValue;
}

// ---- storage object ----

static tQxJsValue prv_get_item(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    char key[kKeyCapacity + 1] = {};
    tQxJsValue refused = prv_parse_key(argc, args, key, nullptr, 0);
    if (refused != kQxJsNoValue) {
        return refused;
    }
    uint8_t* record = nullptr;
    uint32_t size = 0;
    uint32_t result = Qx_Plumoport_ClusterStorage_GetItem(key, &record, &size);
    // Only OK leaves the switch, so the record has a single place below where it is freed. A key
    // without a record gives null, not an error.
    switch (result) {
        case eQxPlumoportClusterResult_OK: break;
        case eQxPlumoportClusterResult_InvalidKey: return plumo_error_create(kqx_js_error_type, "%s", kInvalidKey);
        case eQxPlumoportClusterResult_NotFound: return Qx_JsEngine_Null();
        case eQxPlumoportClusterResult_NoMemory: return plumo_error_out_of_memory(kNoBuffer);
        default: return prv_service_error(result);
    }
    tQxJsValue value = kQxJsNoValue;
    // The size is tested first because the kind byte exists only when the header is complete. A
    // record of just the header gives an empty ArrayBuffer.
    if (size >= kRecordHeader && record[0] == kKindBuffer) {
        uint32_t n = size - kRecordHeader;
        value = Qx_JsEngine_ArrayBuffer(n);
        uint8_t* data = nullptr;
        uint32_t capacity = 0;
        // When the engine could not make the buffer, value is already the error; the copy is
        // skipped and the error is returned once the record is freed.
        if (!Qx_JsEngine_IsError(value) && n > 0 && Qx_JsEngine_BufferData(value, &data, &capacity) && capacity >= n) {
            memcpy(data, record + kRecordHeader, n);
        }
    } else if (size >= kRecordHeader && record[0] == kKindString) {
        uint32_t n = size - kRecordHeader;
        // Drops the terminator prv_set_item adds: "abc" is stored in 8 bytes, so n starts at 4 and
        // becomes 3. A record without a final zero keeps its full length.
        if (n > 0 && record[size - 1] == '\0') {
            --n;  // the trailing zero
        }
        value = Qx_JsEngine_String(reinterpret_cast<const char*>(record + kRecordHeader), n);
    } else {
        // Another writer's record that is none of ours: the script hears of it.
        plumo_logf(4, "Unknown cluster storage record of %u bytes for key %s", static_cast<unsigned>(size), key);
        value = prv_service_error(eQxPlumoportClusterResult_Failure);
    }
    Qx_Plumoport_Free(record);
    return value;
}

// Builds the record in a temporary buffer and hands it to the service. An ArrayBuffer keeps its
// bytes, while any other value is stored in its string form, so the number 5 comes back from
// prv_get_item as "5".
static tQxJsValue prv_set_item(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    char key[kKeyCapacity + 1] = {};
    tQxJsValue value = kQxJsNoValue;
    tPlumoArgDesc rest[1] = {{&value, kqx_plumo_arg_any, 0, 0}};
    tQxJsValue refused = prv_parse_key(argc, args, key, rest, 1);
    if (refused != kQxJsNoValue) {
        return refused;
    }
    uint8_t kind = kKindString;
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    uint32_t tail = 1;  // a string's terminating zero
    tQxJsValue text = kQxJsNoValue;
    if (Qx_JsEngine_IsArrayBuffer(value)) {
        uint8_t* data = nullptr;
        tQxJsValue error = kQxJsNoValue;
        bool ok = plumo_buffer_get_buffer_and_length(value, &data, &length, &error);
        Qx_Plumoport_Assert(ok, "success", kQxSource, __LINE__);
        bytes = data;
        kind = kKindBuffer;
        tail = 0;
    } else {
        // Copying a string gives text a reference of its own, just as the conversion does, so both
        // cases are released alike. A conversion that fails ends the call before anything is
        // allocated.
        text = Qx_JsEngine_IsString(value) ? Qx_JsEngine_Copy(value) : Qx_JsEngine_ToString(value);
        if (Qx_JsEngine_IsError(text)) {
            return text;
        }
        length = Qx_JsEngine_StringSize(text);
    }
    uint32_t size = kRecordHeader + length + tail;
    uint8_t* record = size >= kRecordHeader + length ? static_cast<uint8_t*>(Qx_Plumoport_Alloc(size)) : nullptr;
    if (record == nullptr) {
        // The usual release of text comes after the copy into the record, which this path does not
        // reach.
        if (text != kQxJsNoValue) {
            Qx_JsEngine_Release(text);
        }
        return plumo_error_out_of_memory(kNoBuffer);
    }
    // The zeros fill the unused header bytes and also supply the string's terminator, since the
    // copy below is limited to length bytes.
    memset(record, 0, size);
    record[0] = kind;
    if (text != kQxJsNoValue) {
        if (length > 0) {
            Qx_JsEngine_StringCopy(text, reinterpret_cast<char*>(record + kRecordHeader), length);
        }
        Qx_JsEngine_Release(text);
    } else if (length > 0) {
        memcpy(record + kRecordHeader, bytes, length);
    }
    uint32_t result = Qx_Plumoport_ClusterStorage_SetItem(key, record, size);
    // Freed before the result is examined, so none of the returns below has to do it.
    Qx_Plumoport_Free(record);
    switch (result) {
        case eQxPlumoportClusterResult_OK: return Qx_JsEngine_Undefined();
        case eQxPlumoportClusterResult_InvalidKey: return plumo_error_create(kqx_js_error_type, "%s", kInvalidKey);
        case eQxPlumoportClusterResult_QuotaExceeded:
            return plumo_error_create(kqx_js_error_common, "Write would exceed allowed cluster storage quota");
        default: return prv_service_error(result);
    }
}

static tQxJsValue prv_remove_item(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    char key[kKeyCapacity + 1] = {};
    tQxJsValue refused = prv_parse_key(argc, args, key, nullptr, 0);
    if (refused != kQxJsNoValue) {
        return refused;
    }
    uint32_t result = Qx_Plumoport_ClusterStorage_RemoveItem(key);
    switch (result) {
        case eQxPlumoportClusterResult_OK:
        // Removing a key that has no record counts as success.
        case eQxPlumoportClusterResult_NotFound: return Qx_JsEngine_Undefined();
        case eQxPlumoportClusterResult_InvalidKey: return plumo_error_create(kqx_js_error_type, "%s", kInvalidKey);
        default: return prv_service_error(result);
    }
}

static tQxJsValue prv_key(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    int32_t index = 0;
    tPlumoArgDesc d[1] = {{&index, kqx_plumo_arg_int32, 0, 0}};
    tQxJsValue r = plumo_args_parse(argc, args, d, 1, false);
    if (Qx_JsEngine_IsError(r)) {
        return r;
    }
    Qx_JsEngine_Release(r);
    // This test has to precede the cast below, which would turn -1 into 4294967295.
    if (index < 0) {
        return Qx_JsEngine_Null();
    }
    char name[kQxPlumoportClusterKeySize] = {};
    uint32_t result = Qx_Plumoport_ClusterStorage_GetKey(static_cast<uint32_t>(index), name, sizeof(name));
    switch (result) {
        // Qx_JsEngine_StringZ takes no length, so the name must end inside the buffer whatever the
        // service wrote.
        case eQxPlumoportClusterResult_OK: name[sizeof(name) - 1] = '\0'; return Qx_JsEngine_StringZ(name);
        case eQxPlumoportClusterResult_NotFound:
        case eQxPlumoportClusterResult_InvalidKey: return Qx_JsEngine_Null();
        default: return prv_service_error(result);
    }
}

static tQxJsValue prv_clear(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    uint32_t result = Qx_Plumoport_ClusterStorage_Clear();
    return result == eQxPlumoportClusterResult_OK ? Qx_JsEngine_Undefined() : prv_service_error(result);
}

// The getter behind the length property; nothing is cached, so each read asks the service again.
static tQxJsValue prv_length(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    uint32_t count = 0;
    uint32_t result = Qx_Plumoport_ClusterStorage_Length(&count);
    return result == eQxPlumoportClusterResult_OK ? Qx_JsEngine_Number(count) : prv_service_error(result);
}

static tQxJsValue prv_storage_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    plumo_add_function_if_absent(this_value, prv_id("getItem"), prv_get_item);
    plumo_add_function_if_absent(this_value, prv_id("setItem"), prv_set_item);
    plumo_add_function_if_absent(this_value, prv_id("removeItem"), prv_remove_item);
    plumo_add_function_if_absent(this_value, prv_id("key"), prv_key);
    plumo_add_function_if_absent(this_value, prv_id("clear"), prv_clear);
    plumo_define_accessor(this_value, prv_id("length"), prv_length, nullptr);
    return Qx_JsEngine_Undefined();
}

// ---- module object ----

static tQxJsValue prv_get(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    // Checked before the arguments, so without the permission even a badly formed call gives null
    // and a console message instead of an argument error.
    if (!Qx_Plumoport_HasPermission(kQxJsClusterStoragePermission)) {
        plumo_log(4, "Permission \"access_app_cluster_storage\" was not granted, cannot access App Cluster Storage.");
        return Qx_JsEngine_Null();
    }
    char name[kKeyCapacity + 1] = {};
    tPlumoArgDesc d[1] = {{name, kqx_plumo_arg_string_buffer, 0, kKeyCapacity}};
    tQxJsValue r = plumo_args_parse(argc, args, d, 1, false);
    if (Qx_JsEngine_IsError(r)) {
        return r;
    }
    Qx_JsEngine_Release(r);
    tClusterState* s = prv_state();
    uint32_t count = 0;
    // An empty name is turned away before the service is asked. The length call only tests whether
    // the store answers; count itself is not used.
    if (s != nullptr && name[0] != '\0' && Qx_Plumoport_ClusterStorage_IsOwnCluster(name) &&
        Qx_Plumoport_ClusterStorage_Length(&count) == eQxPlumoportClusterResult_OK) {
        // Later calls share this object, so listeners and an onchange set through any of them are
        // on the object HandleChange uses. A failed construction is not stored, and the next get()
        // tries again.
        if (s->storage == kQxJsNoValue) {
            tQxJsValue storage = plumo_construct(prv_id("AppClusterStorage"), nullptr, 0);
            if (Qx_JsEngine_IsError(storage)) {
                return storage;
            }
            s->storage = storage;
        }
        return Qx_JsEngine_Copy(s->storage);
    }
    plumo_log(4, "Cannot access requested cluster");
    return Qx_JsEngine_Null();
}

static tQxJsValue prv_module_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    plumo_add_function_if_absent(this_value, prv_id("get"), prv_get);
    return Qx_JsEngine_Undefined();
}

void Qx_JsAPI_ClusterStorage_Init() {
    tClusterState* s = static_cast<tClusterState*>(
        Qx_JsAPI_ModuleState_Alloc(kqx_jsapi_slot_app_cluster_storage, sizeof(tClusterState)));
    Qx_Plumoport_Assert(s != nullptr, "state", kQxSource, __LINE__);
    // The other functions read kQxJsNoValue as "not made yet", so both members are set before the
    // classes are registered.
    s->module = kQxJsNoValue;
    s->storage = kQxJsNoValue;
    Qx_JsEngine_Release(plumo_create_global_class(prv_id("AppClusterStorageModule"), prv_module_ctor));
    tQxJsValue storage = plumo_create_global_class(prv_id("AppClusterStorage"), prv_storage_ctor);
    // Makes storage objects event targets, which HandleChange relies on when it looks for
    // listeners and emits to them.
    Qx_JsAPI_Events_InheritEventTarget(storage);
    Qx_JsEngine_Release(storage);
    if (Qx_Plumoport_HasPermission(kQxJsClusterStoragePermission)) {
        Qx_Plumoport_ClusterStorage_Open();
    }
}

tQxJsValue Qx_JsAPI_ClusterStorage_Get() {
    tClusterState* s = prv_state();
    Qx_Plumoport_Assert(s != nullptr, "state", kQxSource, __LINE__);
    // Allows one call between Init and Deinit; a second would overwrite the reference the state
    // still owns.
    Qx_Plumoport_Assert(s->module == kQxJsNoValue, "jerry_value_is_undefined(state->module)", kQxSource, __LINE__);
    s->module = plumo_construct(prv_id("AppClusterStorageModule"), nullptr, 0);
    return Qx_JsEngine_Copy(s->module);
}

void Qx_JsAPI_ClusterStorage_Deinit() {
    // Only an application with the permission has a subscription.
    Qx_Plumoport_ClusterStorage_Close();
    tClusterState* s = prv_state();
    if (s == nullptr) {
        return;
    }
    // The references are dropped before the slot is freed, because s must not be read after that.
    if (s->storage != kQxJsNoValue) {
        Qx_JsEngine_Release(s->storage);
    }
    if (s->module != kQxJsNoValue) {
        Qx_JsEngine_Release(s->module);
    }
    Qx_JsAPI_ModuleState_Free(kqx_jsapi_slot_app_cluster_storage);
}

void Qx_JsAPI_ClusterStorage_HandleChange(uint16_t subtype, const void* payload) {
    tClusterState* s = prv_state();
    // Without a storage object no script can be listening, so the message is dropped.
    if (s == nullptr || s->storage == kQxJsNoValue || subtype > 2) {
        return;
    }
    tQxJsValue key;
    // Clearing concerns no single key, so its event carries a null key, as does a message without
    // a payload.
    if (subtype == 2 || payload == nullptr) {
        key = Qx_JsEngine_Null();
    } else {
        const char* text = static_cast<const char*>(payload);
        // The bound keeps the read within the key size even if the payload has no terminating
        // zero.
        key = Qx_JsEngine_String(text, static_cast<uint32_t>(strnlen(text, kQxPlumoportClusterKeySize - 1)));
    }
    tQxJsValue object = Qx_JsEngine_Object();
    plumo_set_property(object, prv_id("key"), key);
    Qx_JsEngine_Release(key);
    const uint32_t change = prv_id("change");
    tQxJsValue event = Qx_JsAPI_Events_CreateEvent(change, object);
    Qx_JsEngine_Release(object);
    // The handlers may drop the storage object's last script reference.
    tQxJsValue storage = Qx_JsEngine_Copy(s->storage);
    // Listeners run first and the onchange property second, with the same event; a script that
    // uses both is called twice for one change.
    if (Qx_JsAPI_Events_HasListeners(storage, change)) {
        Qx_JsAPI_Events_Emit(storage, change, event);
    }
    tQxJsValue handler = plumo_get_property(storage, prv_id("onchange"));
    if (Qx_JsEngine_IsFunction(handler)) {
        plumo_call_and_report(handler, storage, &event, 1);
    }
    Qx_JsEngine_Release(handler);
    Qx_JsEngine_Release(event);
    Qx_JsEngine_Release(storage);
}
