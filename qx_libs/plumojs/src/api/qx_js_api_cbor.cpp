/*
 * Converts script values to CBOR bytes and back for scripts that require the module. Init
 * registers the classes and sets up the state slot, Get builds the module object and keeps one
 * reference in that slot, and Deinit gives both back. Encoding runs the shared encoder with a hook
 * that looks up the Float class through the stored module object, so the hook depends on Get
 * having run. Decoding draws its working memory from the context's allocator and gives every
 * decoder failure the same message.
 */
#include "qx_libs/plumojs/src/api/qx_js_api_cbor.h"

#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_smo.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_cbor.cpp";

namespace {

struct tCborState {
    tQxJsValue module;  // undefined until the first require
};

}  // namespace

static uint32_t prv_id(const char* text) { return plumo_magic_id_of(text); }

static tCborState* prv_state() { return static_cast<tCborState*>(Qx_JsAPI_ModuleState_Get(kqx_jsapi_slot_cbor)); }

// The decoder's frames and keys come from the context's CBOR allocator.
static void* prv_smo_alloc(tQxSmoAllocator*, size_t size) {
    // The allocator is looked up on each call, here and in prv_smo_free. Both must choose by the
    // same test, or a block would be returned to a heap it did not come from.
    tQxCborAllocator* a = Qx_JContext_GetSmoAllocator();
    return a != nullptr ? a->allocate(static_cast<uint32_t>(size)) : Qx_Plumoport_Alloc(static_cast<uint32_t>(size));
}
static void prv_smo_free(tQxSmoAllocator*, void* block) {
    tQxCborAllocator* a = Qx_JContext_GetSmoAllocator();
    if (a != nullptr) {
        a->free(block);
    } else {
        Qx_Plumoport_Free(block);
    }
}

// Instances of the module's Float class are written as doubles.
static bool prv_float_hook(void* data, tQxJsValue value, char** cursor, uint32_t* available, eQxStatus* status) {
    (void)data;
    // A false result leaves cursor, available and status untouched. True means the value has been
    // handled and *status holds the outcome.
    if (!Qx_JsEngine_IsObject(value)) {
        return false;
    }
    tCborState* state = prv_state();
    // Before the first require there is no module object, and so no Float class to compare with.
    if (state == nullptr || Qx_JsEngine_IsUndefined(state->module)) {
        return false;
    }
    tQxJsValue cls = plumo_get_property(state->module, prv_id("Float"));
    // A Float property that is no longer a function counts as not an instance, as does an
    // instanceof test that ends in an error.
    tQxJsValue is = Qx_JsEngine_IsFunction(cls) ? Qx_JsEngine_InstanceOf(value, cls) : Qx_JsEngine_Boolean(false);
    bool claimed = !Qx_JsEngine_IsError(is) && Qx_JsEngine_GetBoolean(is);
    Qx_JsEngine_Release(is);
    Qx_JsEngine_Release(cls);
    if (!claimed) {
        return false;
    }
    // This property is the one prv_float stores, so the two names must agree. With it, new
    // Float(1) is written as a double, while a plain 1 is not claimed here.
    tQxJsValue number = plumo_get_property(value, prv_id("value"));
    *status = Qx_Smo_Serialize_CBOR_Double(cursor, available, Qx_JsEngine_GetNumber(number));
    Qx_JsEngine_Release(number);
    return true;
}

static tQxJsValue prv_encode(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    tQxJsValue value = kQxJsNoValue;
    tPlumoArgDesc descs[1] = {{&value, kqx_plumo_arg_any, 0, 0}};
    tQxJsValue refused = plumo_args_parse(argc, args, descs, 1, false);
    if (!Qx_JsEngine_IsUndefined(refused)) {
        return refused;
    }
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    tQxJsValue error = kQxJsNoValue;
    if (!plumo_smo_encode(value, &bytes, &length, &error, prv_float_hook, nullptr)) {
        return error;
    }
    // ArrayBuffer is built through its constructor, which takes the byte count as a script number.
    // That temporary handle is released right after the call.
    tQxJsValue size = Qx_JsEngine_Number(length);
    tQxJsValue buffer = plumo_construct(prv_id("ArrayBuffer"), &size, 1);
    Qx_JsEngine_Release(size);
    uint8_t* data = nullptr;
    uint32_t room = 0;
    if (!Qx_JsEngine_IsError(buffer) && length > 0 && Qx_JsEngine_BufferData(buffer, &data, &room) && room >= length) {
        memcpy(data, bytes, length);
    }
    // After a successful encode the bytes belong to this method. They are freed whether or not the
    // ArrayBuffer could be made, and an error handle in buffer goes back as the result.
    Qx_Plumoport_Free(bytes);
    return buffer;
}

static tQxJsValue prv_decode(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    tQxJsValue input = kQxJsNoValue;
    tPlumoArgDesc descs[1] = {{&input, kqx_plumo_arg_any, 0, 0}};
    tQxJsValue refused = plumo_args_parse(argc, args, descs, 1, false);
    if (!Qx_JsEngine_IsUndefined(refused)) {
        return refused;
    }
    uint8_t* data = nullptr;
    uint32_t length = 0;
    tQxJsValue error = kQxJsNoValue;
    if (!plumo_buffer_get_buffer_and_length(input, &data, &length, &error)) {
        return error;
    }
    tQxSmoAllocator allocator = {prv_smo_alloc, prv_smo_free};
    tQxJsValue value = kQxJsNoValue;
    // Success without a value is treated as a failure too, so the missing-value marker never
    // reaches the script.
    if (Qx_JsCbor_Decode(&allocator, data, length, &value) != QX_SMO_SUCCESS || value == kQxJsNoValue) {
        return plumo_error_create(kqx_js_error_common, "Failed to decode CBOR object");
    }
    return value;
}

static tQxJsValue prv_float(tQxJsValue, tQxJsValue this_value, const tQxJsValue* args, uint32_t argc) {
    double number = 0;
    tPlumoArgDesc descs[1] = {{&number, kqx_plumo_arg_double, 0, 0}};
    tQxJsValue refused = plumo_args_parse(argc, args, descs, 1, false);
    if (!Qx_JsEngine_IsUndefined(refused)) {
        return refused;
    }
    tQxJsValue n = Qx_JsEngine_Number(number);
    Qx_JsEngine_Release(Qx_JsEngine_DefineData(this_value, prv_id("value"), n, true, true));
    Qx_JsEngine_Release(n);
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_nothing(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) { return Qx_JsEngine_Undefined(); }

void Qx_JsAPI_Cbor_Init() {
    tCborState* state = static_cast<tCborState*>(Qx_JsAPI_ModuleState_Alloc(kqx_jsapi_slot_cbor, sizeof(tCborState)));
    // Undefined is the mark for "not required yet" that both prv_float_hook and Qx_JsAPI_Cbor_Get
    // test, so it has to be set before either can run.
    state->module = Qx_JsEngine_Undefined();
    tQxJsValue proto = plumo_create_global_class(prv_id("CborModule"), prv_nothing);
    plumo_add_function_if_absent(proto, prv_id("encode"), prv_encode);
    plumo_add_function_if_absent(proto, prv_id("decode"), prv_decode);
    // Float hangs on the prototype, so the module object inherits it and prv_float_hook can find
    // it there.
    Qx_JsEngine_Release(plumo_create_class(proto, prv_id("Float"), prv_float));
    Qx_JsEngine_Release(proto);
}

tQxJsValue Qx_JsAPI_Cbor_Get() {
    tCborState* state = prv_state();
    Qx_Plumoport_Assert(state != nullptr, "state", kQxSource, __LINE__);
    Qx_Plumoport_Assert(Qx_JsEngine_IsUndefined(state->module), "jerry_value_is_undefined(state->module)", kQxSource,
                        __LINE__);
    // One reference stays in the state for the hook and the caller gets its own copy, so releasing
    // the caller's does not end the stored one.
    state->module = plumo_construct(prv_id("CborModule"), nullptr, 0);
    return Qx_JsEngine_Copy(state->module);
}

void Qx_JsAPI_Cbor_Deinit() {
    tCborState* state = prv_state();
    if (state == nullptr) {
        return;
    }
    // The handle lives inside the slot's memory, so it is released before the slot is freed. If
    // the module was never required, this is just undefined.
    Qx_JsEngine_Release(state->module);
    Qx_JsAPI_ModuleState_Free(kqx_jsapi_slot_cbor);
}
