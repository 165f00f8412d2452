#include "qx_libs/plumojs/src/api/plumo_api_util.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/plumo_api_util.cpp";

enum : uint32_t {
    kIdConstructor = 690,
    kIdPrototype = 689,
    kIdDate = 714,
    kIdJson = 717,
    kIdParse = 760,
    kIdStringify = 761,
    kIdSplice = 762,
};

struct tPlumoUtilState {
    plumo_value_t registry;
    tQxJsApiVersion app_version;
};

// Per JavaScript thread, as the engine context is.
static thread_local tPlumoUtilState* t_state = nullptr;

#define PLUMO_ASSERT(cond) Qx_Plumoport_Assert((cond), #cond, kQxSource, __LINE__)

static plumo_value_t prv_or_global(plumo_value_t object, plumo_value_t* owned) {
    *owned = kQxJsNoValue;
    if (Qx_JsEngine_IsUndefined(object)) {
        *owned = Qx_JsEngine_Global();
        return *owned;
    }
    return object;
}

void plumo_util_init(const tQxJsApiVersion* app_version) {
    if (!Qx_JsAPI_Version_IsSupportedBy(app_version, Qx_JsAPI_Version_GetCurrent())) {
        Qx_Plumoport_Assert(false, "Qx_JsAPI_Version_IsSupportedBy(api_version, Qx_JsAPI_Version_GetCurrent())",
                            kQxSource, __LINE__);
    }
    tPlumoUtilState* s = static_cast<tPlumoUtilState*>(Qx_Plumoport_Alloc(sizeof(tPlumoUtilState)));
    PLUMO_ASSERT(s != nullptr);
    memset(s, 0, sizeof(*s));
    s->registry = Qx_JsEngine_Object();
    Qx_JsAPI_Version_Copy(&s->app_version, app_version);
    t_state = s;
}

tQxJsApiVersion plumo_util_get_api_version() {
    tQxJsApiVersion v = {};
    if (t_state != nullptr) {
        v = t_state->app_version;
    }
    return v;
}

void plumo_util_deinit() {
    if (t_state == nullptr) {
        return;
    }
    Qx_JsEngine_Release(t_state->registry);
    Qx_Plumoport_Free(t_state);
    t_state = nullptr;
}

// The global object's handle is fixed for the context's life.
plumo_value_t plumo_get_global() { return Qx_JsEngine_Global(); }

// The engine pins the names when the context starts.
void plumo_magic_str_register() {}

plumo_value_t plumo_magic_id_to_string(uint32_t id) {
    if (!Qx_JsEngine_IsNameId(id)) {
        Qx_Js_LogMessage(3, "Invalid magic id: 0x%x\n", id);
        Qx_Plumoport_Assert(false, "0", kQxSource, __LINE__);
    }
    return Qx_JsEngine_NameValue(id);
}

const char* plumo_magic_id_to_cstring(uint32_t id) {
    if (id >= kPlumoMagicNoName) {
        Qx_Plumoport_Assert(false, "0", kQxSource, __LINE__);
    }
    return Qx_JsEngine_NameText(id);
}

uint32_t plumo_magic_id_from_value(plumo_value_t value) { return Qx_JsEngine_NameId(value); }

uint32_t plumo_magic_id_of(const char* text) {
    plumo_value_t s = Qx_JsEngine_StringZ(text);
    uint32_t id = Qx_JsEngine_NameId(s);
    Qx_JsEngine_Release(s);
    return id;
}

plumo_value_t plumo_get_property(plumo_value_t object, uint32_t id) {
    plumo_value_t r = Qx_JsEngine_GetById(object, id);
    if (Qx_JsEngine_IsError(r)) {
        Qx_JsEngine_Release(r);
        return Qx_JsEngine_Undefined();
    }
    return r;
}

void plumo_set_property(plumo_value_t object, uint32_t id, plumo_value_t value) {
    Qx_JsEngine_Release(Qx_JsEngine_SetById(object, id, value));
}

bool plumo_get_defined_property(plumo_value_t object, uint32_t id, plumo_value_t* out) {
    plumo_value_t owned;
    plumo_value_t obj = prv_or_global(object, &owned);
    plumo_value_t v = plumo_get_property(obj, id);
    Qx_JsEngine_Release(owned);
    if (Qx_JsEngine_IsUndefined(v)) {
        return false;
    }
    if (out != nullptr) {
        *out = v;
    } else {
        Qx_JsEngine_Release(v);
    }
    return true;
}

plumo_value_t plumo_get_or_create_property(plumo_value_t object, uint32_t id, plumo_creator_t creator, void* arg,
                                           bool* created) {
    plumo_value_t v;
    if (created != nullptr) {
        *created = false;
    }
    if (plumo_get_defined_property(object, id, &v)) {
        return v;
    }
    v = creator(arg);
    plumo_value_t owned;
    plumo_set_property(prv_or_global(object, &owned), id, v);
    Qx_JsEngine_Release(owned);
    if (created != nullptr) {
        *created = true;
    }
    return v;
}

plumo_value_t plumo_new_object(void*) { return Qx_JsEngine_Object(); }
plumo_value_t plumo_new_array(void*) { return Qx_JsEngine_Array(0); }

bool plumo_add_function_if_absent(plumo_value_t object, uint32_t id, plumo_native_t handler) {
    if (plumo_get_defined_property(object, id, nullptr)) {
        return false;
    }
    plumo_value_t fn = Qx_JsEngine_Function(handler);
    plumo_value_t owned;
    plumo_set_property(prv_or_global(object, &owned), id, fn);
    Qx_JsEngine_Release(owned);
    Qx_JsEngine_Release(fn);
    return true;
}

bool plumo_add_global_function(uint32_t id, plumo_native_t handler) {
    return plumo_add_function_if_absent(Qx_JsEngine_Undefined(), id, handler);
}

plumo_value_t plumo_create_class(plumo_value_t parent, uint32_t id, plumo_native_t constructor) {
    plumo_value_t owned;
    plumo_value_t obj = prv_or_global(parent, &owned);
    plumo_value_t proto = Qx_JsEngine_Object();
    plumo_value_t ctor;
    if (!plumo_get_defined_property(obj, id, &ctor)) {
        ctor = Qx_JsEngine_Function(constructor);
        plumo_set_property(obj, id, ctor);
    }
    plumo_set_property(proto, kIdConstructor, ctor);
    plumo_set_property(ctor, kIdPrototype, proto);
    Qx_JsEngine_Release(ctor);
    Qx_JsEngine_Release(owned);
    return proto;
}

plumo_value_t plumo_create_class_on_global(uint32_t id, plumo_native_t constructor) {
    return plumo_create_class(Qx_JsEngine_Undefined(), id, constructor);
}

plumo_value_t plumo_create_global_class(uint32_t id, plumo_native_t constructor) {
    Qx_Plumoport_Assert(t_state != nullptr, "state", kQxSource, __LINE__);
    return plumo_create_class(t_state->registry, id, constructor);
}

plumo_value_t plumo_get_class(uint32_t id) {
    Qx_Plumoport_Assert(t_state != nullptr, "state", kQxSource, __LINE__);
    return plumo_get_property(t_state->registry, id);
}

plumo_value_t plumo_construct(uint32_t id, const plumo_value_t* args, uint32_t argc) {
    Qx_Plumoport_Assert(t_state != nullptr, "state", kQxSource, __LINE__);
    plumo_value_t ctor = plumo_get_property(t_state->registry, id);
    if (Qx_JsEngine_IsUndefined(ctor)) {
        ctor = plumo_get_property(plumo_get_global(), id);
    }
    plumo_value_t r = Qx_JsEngine_Construct(ctor, args, argc);
    Qx_JsEngine_Release(ctor);
    return r;
}

plumo_value_t plumo_construct_from(plumo_value_t parent, uint32_t id, const plumo_value_t* args, uint32_t argc) {
    Qx_Plumoport_Assert(t_state != nullptr, "state", kQxSource, __LINE__);
    plumo_value_t ctor = plumo_get_property(parent, id);
    plumo_value_t r = Qx_JsEngine_Construct(ctor, args, argc);
    Qx_JsEngine_Release(ctor);
    return r;
}

void plumo_set_prototype(plumo_value_t object, plumo_value_t prototype) {
    plumo_value_t r = Qx_JsEngine_SetPrototype(object, prototype);
    if (Qx_JsEngine_IsError(r)) {
        plumo_log_unhandled(r);
    }
    Qx_JsEngine_Release(r);
}

void plumo_define_accessor(plumo_value_t object, uint32_t id, plumo_native_t getter, plumo_native_t setter) {
    plumo_value_t r = Qx_JsEngine_DefineAccessor(object, id, getter, setter);
    if (Qx_JsEngine_IsError(r)) {
        plumo_log_unhandled(r);
        Qx_Plumoport_Assert(false, "0", kQxSource, __LINE__);
    }
    Qx_JsEngine_Release(r);
}

void plumo_define_data_property(plumo_value_t object, uint32_t id, plumo_value_t value, bool writable) {
    Qx_JsEngine_Release(Qx_JsEngine_DefineData(object, id, value, writable, true));
}

bool plumo_object_has_native_type(plumo_value_t object, void** native, const tQxJsNativeInfo* info) {
    return Qx_JsEngine_GetNative(object, info, native);
}

bool plumo_instanceof(plumo_value_t value, plumo_value_t constructor) {
    plumo_value_t r = Qx_JsEngine_InstanceOf(value, constructor);
    bool is = !Qx_JsEngine_IsError(r) && Qx_JsEngine_GetBoolean(r);
    Qx_JsEngine_Release(r);
    return is;
}

plumo_value_t plumo_call_and_report_keep(plumo_value_t function, plumo_value_t this_value, const plumo_value_t* args,
                                         uint32_t argc) {
    plumo_value_t r = Qx_JsEngine_Call(function, this_value, args, argc);
    if (Qx_JsEngine_IsError(r)) {
        plumo_print_unhandled(r);
    }
    return r;
}

void plumo_call_and_report(plumo_value_t function, plumo_value_t this_value, const plumo_value_t* args, uint32_t argc) {
    Qx_JsEngine_Release(plumo_call_and_report_keep(function, this_value, args, argc));
}

void plumo_call_global_function(uint32_t id, const plumo_value_t* args, uint32_t argc) {
    plumo_value_t global = plumo_get_global();
    plumo_value_t fn = plumo_get_property(global, id);
    if (!Qx_JsEngine_IsUndefined(fn)) {
        plumo_call_and_report(fn, global, args, argc);
    }
    Qx_JsEngine_Release(fn);
}

plumo_value_t plumo_call_method(plumo_value_t object, uint32_t id) {
    plumo_value_t fn = plumo_get_property(object, id);
    plumo_value_t r = Qx_JsEngine_Undefined();
    if (Qx_JsEngine_IsFunction(fn)) {
        r = Qx_JsEngine_Call(fn, object, nullptr, 0);
    }
    Qx_JsEngine_Release(fn);
    return r;
}

void plumo_eval_and_report(const char* source, size_t length) {
    plumo_value_t r = Qx_JsEngine_Eval(source, static_cast<uint32_t>(length), "");
    if (Qx_JsEngine_IsError(r)) {
        plumo_print_unhandled(r);
    }
    Qx_JsEngine_Release(r);
}

void plumo_run_one_job() {
    plumo_value_t r = Qx_JsEngine_RunOneJob();
    if (Qx_JsEngine_IsError(r)) {
        plumo_print_unhandled(r);
    }
    Qx_JsEngine_Release(r);
}

void plumo_print_value(plumo_value_t value) {
    if (Qx_JsEngine_IsError(value)) {
        plumo_log_unhandled(value);
        return;
    }
    char buffer[256] = {};
    plumo_value_to_cstring_ellipsis(value, buffer, sizeof(buffer), false);
    Qx_DebugLog(kQxDebugLogLevel_Warning, "%s\n", buffer);
}

void plumo_eval_and_print(const char* source) {
    plumo_value_t r = Qx_JsEngine_Eval(source, static_cast<uint32_t>(strlen(source)), "");
    plumo_print_value(r);
    Qx_JsEngine_Release(r);
}

// A value's string form as UTF-8 into a scratch string; false when it throws.
static bool prv_text(plumo_value_t value, char* buffer, uint32_t size, uint32_t* length) {
    plumo_value_t s = Qx_JsEngine_IsString(value) ? Qx_JsEngine_Copy(value) : Qx_JsEngine_ToString(value);
    if (Qx_JsEngine_IsError(s)) {
        Qx_JsEngine_Release(s);
        return false;
    }
    uint32_t n = Qx_JsEngine_StringCopy(s, buffer, size);
    bool fits = n > 0 || Qx_JsEngine_StringSize(s) == 0;
    Qx_JsEngine_Release(s);
    *length = n;
    return fits;
}

uint64_t plumo_value_to_uint(plumo_value_t value) {
    if (Qx_JsEngine_IsNumber(value)) {
        double d = Qx_JsEngine_GetNumber(value);
        if (!(d == d)) {
            return 0;
        }
        return d < 0 ? static_cast<uint64_t>(static_cast<int64_t>(std::trunc(d)))
                     : static_cast<uint64_t>(std::trunc(d));
    }
    if (Qx_JsEngine_IsString(value)) {
        char buffer[64] = {};
        uint32_t n = 0;
        if (!prv_text(value, buffer, sizeof(buffer) - 1, &n)) {
            return 0;
        }
        return strtoull(buffer, nullptr, 0);
    }
    return 0;
}

uint64_t plumo_value_to_uint_nonneg(plumo_value_t value) {
    if (Qx_JsEngine_IsNumber(value) && Qx_JsEngine_GetNumber(value) < 0) {
        return 0;
    }
    if (Qx_JsEngine_IsString(value)) {
        char buffer[64] = {};
        uint32_t n = 0;
        if (!prv_text(value, buffer, sizeof(buffer) - 1, &n) || strchr(buffer, '-') != nullptr) {
            return 0;
        }
    }
    return plumo_value_to_uint(value);
}

int32_t plumo_value_to_int(plumo_value_t value) {
    return static_cast<int32_t>(std::lround(Qx_JsEngine_GetNumber(value)));  // halves away from zero
}

char* plumo_string_dup(plumo_value_t value) {
    if (!Qx_JsEngine_IsString(value)) {
        return nullptr;
    }
    uint32_t size = Qx_JsEngine_StringSize(value);
    char* out_str = static_cast<char*>(Qx_Plumoport_Alloc(size + 1));
    Qx_Plumoport_Assert(out_str != nullptr, "out_str", kQxSource, __LINE__);
    uint32_t n = Qx_JsEngine_StringCopy(value, out_str, size);
    out_str[n] = '\0';
    return out_str;
}

uint32_t plumo_value_to_cstring(plumo_value_t value, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    memset(buffer, 0, size);
    plumo_value_t s = Qx_JsEngine_IsString(value) ? Qx_JsEngine_Copy(value) : Qx_JsEngine_ToString(value);
    uint32_t n = 0;
    if (!Qx_JsEngine_IsError(s) && Qx_JsEngine_StringSize(s) <= size) {
        n = Qx_JsEngine_StringCopy(s, buffer, size);
    }
    Qx_JsEngine_Release(s);
    return n;
}

uint32_t plumo_value_to_cstring_ellipsis(plumo_value_t value, char* buffer, uint32_t size, bool ellipsis) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    memset(buffer, 0, size);
    plumo_value_t s = Qx_JsEngine_IsString(value) ? Qx_JsEngine_Copy(value) : Qx_JsEngine_ToString(value);
    if (Qx_JsEngine_IsError(s)) {
        Qx_JsEngine_Release(s);
        return 0;
    }
    uint32_t chars = Qx_JsEngine_StringLength(s);
    uint32_t keep = chars < size - 1 ? chars : size - 1;
    bool cut = chars > size - 1;
    if (cut && ellipsis) {
        keep = size >= 5 ? size - 4 : 0;
    }
    plumo_value_t part = Qx_JsEngine_Substring(s, keep);
    // Each kept character may take several bytes: cut further until it fits.
    uint32_t n = Qx_JsEngine_StringCopy(part, buffer, size - 1 - (cut && ellipsis ? 3 : 0));
    while (n == 0 && keep > 0 && Qx_JsEngine_StringSize(part) > 0) {
        Qx_JsEngine_Release(part);
        part = Qx_JsEngine_Substring(s, --keep);
        n = Qx_JsEngine_StringCopy(part, buffer, size - 1 - (cut && ellipsis ? 3 : 0));
    }
    Qx_JsEngine_Release(part);
    Qx_JsEngine_Release(s);
    if (cut && ellipsis && size >= 4) {
        memcpy(buffer + n, "...", 3);
        n += 3;
    }
    return n;
}

bool plumo_string_equals(plumo_value_t value, const char* text) {
    char buffer[96] = {};
    Qx_Plumoport_Assert(strlen(text) < sizeof(buffer), "strlen(str) < sizeof(buffer)", kQxSource, __LINE__);
    if (Qx_JsEngine_IsString(value) && Qx_JsEngine_StringSize(value) < sizeof(buffer)) {
        Qx_JsEngine_StringCopy(value, buffer, sizeof(buffer) - 1);
    }
    return strcmp(buffer, text) == 0;
}

bool plumo_buffer_get_buffer_and_length(plumo_value_t value, uint8_t** data, uint32_t* length, plumo_value_t* error) {
    // A typed array stands for the bytes it covers, not for its whole buffer:
    // a read into a subarray must not touch the bytes around it.
    uint32_t count = 0;
    if (Qx_JsEngine_IsTypedArray(value) && Qx_JsEngine_TypedArrayData(value, data, length, &count)) {
        return true;
    }
    if (Qx_JsEngine_IsArrayBuffer(value) && Qx_JsEngine_BufferData(value, data, length)) {
        return true;
    }
    if (error != nullptr) {
        *error = Qx_JsEngine_Error(kqx_js_error_type, "Value is not an ArrayBuffer or ArrayBufferView");
    }
    return false;
}

uint8_t* plumo_typedarray_data(plumo_value_t value) {
    Qx_Plumoport_Assert(Qx_JsEngine_IsTypedArray(value), "jerry_value_is_typedarray(val)", kQxSource, __LINE__);
    uint8_t* data = nullptr;
    uint32_t bytes = 0;
    uint32_t count = 0;
    Qx_JsEngine_TypedArrayData(value, &data, &bytes, &count);
    return data;
}

bool plumo_get_float32_array(plumo_value_t value, float** data, uint32_t* count) {
    *data = nullptr;
    *count = 0;
    if (!Qx_JsEngine_IsFloat32Array(value)) {
        return false;
    }
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (!Qx_JsEngine_TypedArrayData(value, &bytes, &length, count)) {
        return false;
    }
    *data = reinterpret_cast<float*>(bytes);
    return true;
}

plumo_value_t* plumo_array_to_values(plumo_value_t array, uint32_t* count) {
    uint32_t n = Qx_JsEngine_ArrayLength(array);
    *count = n;
    plumo_value_t* out = static_cast<plumo_value_t*>(Qx_Plumoport_Alloc((n > 0 ? n : 1) * sizeof(plumo_value_t)));
    PLUMO_ASSERT(out != nullptr);
    for (uint32_t i = 0; i < n; ++i) {
        out[i] = Qx_JsEngine_GetIndex(array, i);
    }
    return out;
}

void plumo_free_values(plumo_value_t* values, uint32_t count) {
    if (values == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        Qx_JsEngine_Release(values[i]);
    }
    Qx_Plumoport_Free(values);
}

bool plumo_array_splice(plumo_value_t array, uint32_t start, uint32_t delete_count) {
    if (!Qx_JsEngine_IsArray(array)) {
        return false;
    }
    plumo_value_t fn = plumo_get_property(array, kIdSplice);
    plumo_value_t args[2] = {Qx_JsEngine_Number(start), Qx_JsEngine_Number(delete_count)};
    plumo_value_t r = Qx_JsEngine_Call(fn, array, args, 2);
    bool ok = !Qx_JsEngine_IsError(r);
    for (plumo_value_t v : {fn, args[0], args[1], r}) {
        Qx_JsEngine_Release(v);
    }
    return ok;
}

plumo_value_t plumo_create_date(const struct tm* time) {
    plumo_value_t ctor = plumo_get_property(plumo_get_global(), kIdDate);
    plumo_value_t r;
    if (time == nullptr) {
        r = Qx_JsEngine_Construct(ctor, nullptr, 0);
    } else {
        plumo_value_t args[6] = {Qx_JsEngine_Number(time->tm_year + 1900), Qx_JsEngine_Number(time->tm_mon),
                                 Qx_JsEngine_Number(time->tm_mday),        Qx_JsEngine_Number(time->tm_hour),
                                 Qx_JsEngine_Number(time->tm_min),         Qx_JsEngine_Number(time->tm_sec)};
        r = Qx_JsEngine_Construct(ctor, args, 6);
        for (plumo_value_t v : args) {
            Qx_JsEngine_Release(v);
        }
    }
    Qx_JsEngine_Release(ctor);
    return r;
}

static plumo_value_t prv_json_call(uint32_t member, plumo_value_t value) {
    plumo_value_t json = plumo_get_property(plumo_get_global(), kIdJson);
    plumo_value_t fn = plumo_get_property(json, member);
    plumo_value_t r = Qx_JsEngine_Undefined();
    if (Qx_JsEngine_IsFunction(fn)) {
        r = Qx_JsEngine_Call(fn, json, &value, 1);
    }
    Qx_JsEngine_Release(fn);
    Qx_JsEngine_Release(json);
    return r;
}

plumo_value_t plumo_json_parse(plumo_value_t value) { return prv_json_call(kIdParse, value); }
plumo_value_t plumo_json_stringify(plumo_value_t value) { return prv_json_call(kIdStringify, value); }

bool plumo_resolve_promise(plumo_value_t promise, plumo_value_t value) {
    plumo_value_t r = Qx_JsEngine_ResolvePromise(promise, value, true);
    bool ok = !Qx_JsEngine_IsError(r);
    Qx_JsEngine_Release(r);
    return ok;
}

bool plumo_reject_promise(plumo_value_t promise, plumo_value_t value) {
    plumo_value_t r = Qx_JsEngine_ResolvePromise(promise, value, false);
    bool ok = !Qx_JsEngine_IsError(r);
    Qx_JsEngine_Release(r);
    return ok;
}

void plumo_log(uint32_t level, const char* text) {
    tQxJsFrame frame = {};
    frame.line = 1;
    frame.column = 1;
    bool have = Qx_JsEngine_Exists() && Qx_JsEngine_GetFrame(0, &frame);
    Qx_Plumoport_Console_Log(level, have ? frame.resource : "(null)", frame.line - 1, frame.column - 1, text, true);
}

void plumo_logf(uint32_t level, const char* format, ...) {
    char buffer[128];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    plumo_log(level, buffer);
}

// Builds a stack record from a frame source; false when a frame cannot be read.
static bool prv_trace_from(uint32_t type, const char* text, uint32_t count,
                           bool (*get)(void* data, uint32_t i, tQxJsFrame* f), void* data) {
    tPlumoStack stack = {};
    stack.frame_count = count;
    stack.names = static_cast<char**>(calloc(count > 0 ? count : 1, sizeof(char*)));
    stack.lines = static_cast<uint32_t*>(calloc(count > 0 ? count : 1, sizeof(uint32_t)));
    stack.columns = static_cast<uint32_t*>(calloc(count > 0 ? count : 1, sizeof(uint32_t)));
    bool ok = stack.names != nullptr && stack.lines != nullptr && stack.columns != nullptr;
    for (uint32_t i = 0; ok && i < count; ++i) {
        tQxJsFrame f = {};
        ok = get(data, i, &f);
        if (ok) {
            stack.names[i] = strdup(f.resource);
            stack.lines[i] = f.line > 0 ? f.line - 1 : 0;
            stack.columns[i] = f.column > 0 ? f.column - 1 : 0;
        }
    }
    if (ok) {
        Qx_Plumoport_Console_Trace(type, &stack, text, true);
    }
    for (uint32_t i = 0; stack.names != nullptr && i < count; ++i) {
        free(stack.names[i]);
    }
    free(stack.names);
    free(stack.lines);
    free(stack.columns);
    return ok;
}

static bool prv_live_frame(void*, uint32_t i, tQxJsFrame* f) { return Qx_JsEngine_GetFrame(i, f); }
static bool prv_error_frame(void* data, uint32_t i, tQxJsFrame* f) {
    return Qx_JsEngine_GetErrorFrame(*static_cast<plumo_value_t*>(data), i, f);
}

void plumo_trace(uint32_t type, const char* text) {
    if (!prv_trace_from(type, text, Qx_JsEngine_FrameCount(), prv_live_frame, nullptr)) {
        plumo_log(4, text);
    }
}

void plumo_tracef(uint32_t type, const char* format, ...) {
    char buffer[128];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    plumo_trace(type, buffer);
}

void plumo_trace_error(uint32_t type, const char* text, plumo_value_t error) {
    plumo_value_t thrown = Qx_JsEngine_IsError(error) ? Qx_JsEngine_ErrorValue(error) : Qx_JsEngine_Copy(error);
    uint32_t count = Qx_JsEngine_ErrorFrameCount(thrown);
    if (count == 0 || !prv_trace_from(type, text, count, prv_error_frame, &thrown)) {
        plumo_log(4, text);
    }
    Qx_JsEngine_Release(thrown);
}

void plumo_warn_deprecated(const char* old_name, const char* replacement, const char* version) {
    char buffer[100];
    int n = snprintf(buffer, sizeof(buffer), "%s is deprecated and has been replaced with %s in Quorix OS %s.",
                     old_name, replacement, version);
    if (n < 0) {
        plumo_log(4, "Error logging deprecation warning message");
        return;
    }
    plumo_log(3, buffer);
}

static void prv_error_text(plumo_value_t error, char* buffer, uint32_t size) {
    plumo_value_t thrown = Qx_JsEngine_IsError(error) ? Qx_JsEngine_ErrorValue(error) : Qx_JsEngine_Copy(error);
    plumo_value_to_cstring_ellipsis(thrown, buffer, size, false);
    Qx_JsEngine_Release(thrown);
}

void plumo_report_exception_while(const char* activity, plumo_value_t error) {
    char text[96] = {};
    prv_error_text(error, text, sizeof(text));
    char line[128];
    snprintf(line, sizeof(line), "Exception while %s%s", activity, text[0] != '\0' ? text : "no further info");
    plumo_trace_error(2, line, error);
}

void plumo_dump_properties(plumo_value_t object) {
    plumo_value_t keys = Qx_JsEngine_Keys(object);
    if (Qx_JsEngine_IsError(keys)) {
        Qx_JsEngine_Release(keys);
        return;
    }
    uint32_t n = Qx_JsEngine_ArrayLength(keys);
    for (uint32_t i = 0; i < n; ++i) {
        plumo_value_t key = Qx_JsEngine_GetIndex(keys, i);
        plumo_value_t value = Qx_JsEngine_Get(object, key);
        char name[64] = {};
        char text[128] = {};
        plumo_value_to_cstring_ellipsis(key, name, sizeof(name), true);
        plumo_value_to_cstring_ellipsis(value, text, sizeof(text), true);
        Qx_Js_LogMessage(3, "prop_name=%s prop_value=%s\n", name, text);
        Qx_JsEngine_Release(value);
        Qx_JsEngine_Release(key);
    }
    Qx_JsEngine_Release(keys);
}
