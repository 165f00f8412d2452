/*
 * Builds the LinearFilter class and its native record. The constructor checks the coefficient
 * lists, pads them to one common length, divides them by a[0] and stores them in a tQxLinearFilter
 * owned by the script object. Each update call then filters one block and leaves the delay values
 * in z, so a long signal may be fed in pieces. The b, a and z accessors give out copies, so
 * scripts cannot alter a running filter through them.
 */
#include "qx_libs/plumojs/src/api/qx_js_api_scientific_signal.h"

#include <cmath>
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_scientific_signal.cpp";

// Also runs on records that were never completed. The constructor zeroes the record before
// attaching it, so arrays not yet allocated are null here.
static void prv_free_filter(void* native) {
    tQxLinearFilter* f = static_cast<tQxLinearFilter*>(native);
    if (f == nullptr) {
        return;
    }
    Qx_Plumoport_Free(f->b);
    Qx_Plumoport_Free(f->a);
    Qx_Plumoport_Free(f->z);
    Qx_Plumoport_Free(f);
}

const tQxJsNativeInfo Qx_JsAPI_LinearFilter_NativeInfo = {prv_free_filter};

static uint32_t prv_module_id() { return plumo_magic_id_of("scientific/signal"); }

static tQxLinearFilter* prv_filter_of(tQxJsValue value) {
    void* native = nullptr;
    if (!Qx_JsEngine_IsObject(value) || !Qx_JsEngine_GetNative(value, &Qx_JsAPI_LinearFilter_NativeInfo, &native)) {
        return nullptr;
    }
    return static_cast<tQxLinearFilter*>(native);
}

// Stays 0 when the getter fills nothing in.
static uint32_t prv_count(tQxJsValue vector) {
    float* data = nullptr;
    uint32_t count = 0;
    plumo_get_float32_array(vector, &data, &count);
    return count;
}

// The pointer leads into the array's own storage: prv_copy_out and prv_update fill their result
// arrays through it.
static const float* prv_elements(tQxJsValue vector) {
    float* data = nullptr;
    uint32_t count = 0;
    plumo_get_float32_array(vector, &data, &count);
    return data;
}

// The zero fill matters: it pads the shorter coefficient list and gives the filter a silent
// starting state. Null means that the allocation failed, never that count was 0.
static float* prv_alloc_floats(uint32_t count) {
    // At least one byte, so that an empty state is still an allocation.
    const uint32_t size = count > 0 ? count * static_cast<uint32_t>(sizeof(float)) : 1;
    float* p = static_cast<float*>(Qx_Plumoport_Alloc(size));
    if (p != nullptr) {
        memset(p, 0, size);
    }
    return p;
}

static tQxJsValue prv_filter_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue* args, uint32_t argc) {
    if (argc < 2) {
        return plumo_error_not_enough_args();
    }
    tQxLinearFilter* f = static_cast<tQxLinearFilter*>(Qx_Plumoport_Alloc(sizeof(tQxLinearFilter)));
    if (f == nullptr) {
        return plumo_error_out_of_memory("Couldn't create LinearFilter");
    }
    memset(f, 0, sizeof(*f));
    // The record is attached before the arguments are checked, so the error returns further down
    // need no cleanup of their own.
    if (!Qx_JsEngine_SetNative(this_value, f, &Qx_JsAPI_LinearFilter_NativeInfo)) {
        // Called without new: there is no object of its own to carry the record.
        prv_free_filter(f);
        return plumo_error_arg_type("LinearFilter");
    }
    // From here on the object owns the record, complete or not.
    if (!Qx_JsEngine_IsFloat32Array(args[0])) {
        return plumo_error_arg_type_at(0, "Float32Array");
    }
    if (!Qx_JsEngine_IsFloat32Array(args[1])) {
        return plumo_error_arg_type_at(1, "Float32Array");
    }
    const uint32_t nb = prv_count(args[0]);
    const uint32_t na = prv_count(args[1]);
    // The length is tested first, so element 0 of an empty array is never read. NaN passes this
    // test, because it compares unequal to zero, and is caught by the next one.
    if (na == 0 || prv_elements(args[1])[0] == 0.0f) {
        return plumo_throw_invalid_argument_at(1, "a[0] cannot be zero or empty");
    }
    if (!std::isfinite(prv_elements(args[1])[0])) {
        return plumo_throw_invalid_argument_at(1, "a[0] must be finite");
    }
    // na is at least 1 here, so n is too and n - 1 cannot wrap. With b = {1} and a = {1, -0.5}, n
    // is 2, b becomes {1, 0} and z holds one value.
    const uint32_t n = nb > na ? nb : na;
    f->b = prv_alloc_floats(n);
    f->a = prv_alloc_floats(n);
    f->z = prv_alloc_floats(n - 1);
    if (f->b == nullptr || f->a == nullptr || f->z == nullptr) {
        return plumo_error_out_of_memory("Couldn't create LinearFilter state");
    }
    f->n = n;
    memcpy(f->b, prv_elements(args[0]), nb * sizeof(float));
    memcpy(f->a, prv_elements(args[1]), na * sizeof(float));
    // The divisor is saved first because a[0] itself is overwritten. With b = {2, 4} and a = {2,
    // 1}, the stored lists are b = {1, 2} and a = {1, 0.5}.
    const float head = f->a[0];
    f->a[0] = head / head;
    for (uint32_t i = 1; i < n; ++i) {
        f->a[i] /= head;
    }
    for (uint32_t i = 0; i < n; ++i) {
        f->b[i] /= head;
    }
    if (argc >= 3) {
        if (!Qx_JsEngine_IsFloat32Array(args[2])) {
            return plumo_error_arg_type_at(2, "Float32Array");
        }
        // A filter of length n has n - 1 delay values, so n = 3 takes exactly two. They are copied
        // as given and not divided by a[0].
        if (prv_count(args[2]) != n - 1) {
            return plumo_throw_invalid_argument_at(2, "zi has incorrect length");
        }
        memcpy(f->z, prv_elements(args[2]), (n - 1) * sizeof(float));
    }
    return Qx_JsEngine_Undefined();
}

// A new Float32Array holding a copy of count floats.
static tQxJsValue prv_copy_out(tQxJsValue this_value, uint32_t which) {
    tQxLinearFilter* f = prv_filter_of(this_value);
    // b is still null when the constructor threw on its coefficient arguments; such an object has
    // a record but no filter.
    if (f == nullptr || f->b == nullptr) {
        return plumo_error_arg_type("LinearFilter");
    }
    // which selects the list: 0 is b, 1 is a, 2 is z. For n = 1 the state is an empty array.
    const uint32_t count = which == 2 ? f->n - 1 : f->n;
    tQxJsValue out = Qx_JsEngine_Float32Array(count);
    if (Qx_JsEngine_IsError(out)) {
        return out;
    }
    const float* from = which == 0 ? f->b : (which == 1 ? f->a : f->z);
    float* to = const_cast<float*>(prv_elements(out));
    if (count > 0) {
        memcpy(to, from, count * sizeof(float));
    }
    return out;
}

static tQxJsValue prv_get_b(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    return prv_copy_out(this_value, 0);
}
static tQxJsValue prv_get_a(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    return prv_copy_out(this_value, 1);
}
static tQxJsValue prv_get_z(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    return prv_copy_out(this_value, 2);
}

static tQxJsValue prv_update(tQxJsValue, tQxJsValue this_value, const tQxJsValue* args, uint32_t argc) {
    if (argc < 1) {
        return plumo_error_not_enough_args();
    }
    tQxLinearFilter* f = prv_filter_of(this_value);
    if (f == nullptr || f->b == nullptr) {
        return plumo_error_arg_type("LinearFilter");
    }
    if (!Qx_JsEngine_IsFloat32Array(args[0])) {
        return plumo_error_arg_type_at(0, "Float32Array");
    }
    const uint32_t n = f->n;
    Qx_Plumoport_Assert(n > 0, "len_ba > 0", kQxSource, __LINE__);
    const uint32_t count = prv_count(args[0]);
    tQxJsValue result = Qx_JsEngine_Float32Array(count);
    if (Qx_JsEngine_IsError(result)) {
        return result;
    }
    // Both pointers are fetched after the result has been created, so neither is held across that
    // allocation.
    const float* x = prv_elements(args[0]);
    float* y = const_cast<float*>(prv_elements(result));
    const float* b = f->b;
    const float* a = f->a;
    float* z = f->z;
    for (uint32_t i = 0; i < count; ++i) {
        const float xi = x[i];
        // A filter of length 1 is a plain gain without state; z[0] and z[n - 2] would lie outside
        // its empty state.
        if (n == 1) {
            y[i] = xi * b[0];
            continue;
        }
        // With b = {1, 0}, a = {1, -0.5} and input {1, 0, 0}, y is 1, 0.5, 0.25, while z[0] goes
        // 0.5, 0.25, 0.125.
        const float yi = xi * b[0] + z[0];
        // k must ascend: z[k] takes the old z[k + 1], which the next step overwrites. The test is
        // k + 2 < n, so that nothing is subtracted from an unsigned n.
        for (uint32_t k = 0; k + 2 < n; ++k) {
            z[k] = (b[k + 1] * xi + z[k + 1]) - a[k + 1] * yi;
        }
        // The last state value has no successor to add, hence its own line after the loop.
        z[n - 2] = xi * b[n - 1] - a[n - 1] * yi;
        y[i] = yi;
    }
    return result;
}

static tQxJsValue prv_nothing(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) { return Qx_JsEngine_Undefined(); }

// The module class comes first because LinearFilter is created on its prototype. Both prototype
// references are given back at the end.
void Qx_JsAPI_ScientificSignal_Init() {
    tQxJsValue module_proto = plumo_create_global_class(prv_module_id(), prv_nothing);
    tQxJsValue proto = plumo_create_class(module_proto, plumo_magic_id_of("LinearFilter"), prv_filter_ctor);
    plumo_define_accessor(proto, plumo_magic_id_of("b"), prv_get_b, nullptr);
    plumo_define_accessor(proto, plumo_magic_id_of("a"), prv_get_a, nullptr);
    plumo_define_accessor(proto, plumo_magic_id_of("z"), prv_get_z, nullptr);
    plumo_add_function_if_absent(proto, plumo_magic_id_of("update"), prv_update);
    Qx_JsEngine_Release(proto);
    Qx_JsEngine_Release(module_proto);
}

// Constructs the module object by the id that Qx_JsAPI_ScientificSignal_Init registers, so that
// call has to come first.
tQxJsValue Qx_JsAPI_ScientificSignal_Get() { return plumo_construct(prv_module_id(), nullptr, 0); }
