/*
 * Gives scripts a class of numeric functions over Float32Array values. Each script function is a
 * thin native handler; most pass an operation or a kind to one of three shared workers, for two
 * operands, for one array giving an array, and for one array giving a number. Stride, range and
 * clip do their own argument checks. Errors travel as returned values, so a worker checks its
 * arguments and the result allocation before it touches elements. Init builds the class, with some
 * names depending on the application's API version, and has to run before Get constructs an
 * instance.
 */
#include "qx_libs/plumojs/src/api/qx_js_api_scientific.h"

#include <cmath>
#include <cstdint>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"

// Element data of a typed array may move whenever the engine allocates, so
// every operation makes its result first and takes the element pointers after.

static const tQxJsApiVersion kV51 = {5, 1, 0, ""};
static const tQxJsApiVersion kV6 = {6, 0, 0, ""};

// The count starts at zero and the element pointer is dropped, so this may be called before an
// allocation without leaving a stale pointer behind.
static uint32_t prv_length(tQxJsValue vector) {
    float* data = nullptr;
    uint32_t count = 0;
    plumo_get_float32_array(vector, &data, &count);
    return count;
}

// The pointer holds only until the engine next allocates; fetch it after the result array exists
// and don't keep it across engine calls that may allocate.
static float* prv_elements(tQxJsValue vector) {
    float* data = nullptr;
    uint32_t count = 0;
    plumo_get_float32_array(vector, &data, &count);
    return data;
}

// ---- element-wise operations of two operands ----

typedef float (*tBinaryOp)(float a, float b);

static float prv_add(float a, float b) { return a + b; }
static float prv_sub(float a, float b) { return a - b; }
static float prv_mul(float a, float b) { return a * b; }
static float prv_div(float a, float b) { return a / b; }

// Applies op to pairs of elements, repeating a number against the whole of the other operand.
// Operand order is kept, so sub(10, [1, 2]) gives [9, 8] and sub([1, 2], 10) gives [-9, -8].
static tQxJsValue prv_binary(const tQxJsValue* args, uint32_t argc, tBinaryOp op) {
    if (argc != 2) {
        return plumo_throw_invalid_argument("Expected exactly 2 arguments");
    }
    for (uint32_t i = 0; i < 2; ++i) {
        if (!Qx_JsEngine_IsNumber(args[i]) && !Qx_JsEngine_IsFloat32Array(args[i])) {
            return plumo_error_arg_type("Float32Array or number");
        }
    }
    // Two numbers are refused because there would be no array to take the result's length from.
    const bool scalar_a = Qx_JsEngine_IsNumber(args[0]);
    const bool scalar_b = Qx_JsEngine_IsNumber(args[1]);
    if (scalar_a && scalar_b) {
        return plumo_throw_invalid_argument("Both arguments cannot be numbers");
    }
    const uint32_t n = scalar_a ? prv_length(args[1]) : prv_length(args[0]);
    if (!scalar_a && !scalar_b && prv_length(args[1]) != n) {
        return plumo_throw_invalid_argument("Both array arguments must have the same length");
    }
    tQxJsValue result = Qx_JsEngine_Float32Array(n);
    if (Qx_JsEngine_IsError(result)) {
        return result;
    }
    // A number operand is narrowed to single precision once, so it is combined at the same
    // precision as array elements.
    const float a_value = scalar_a ? static_cast<float>(Qx_JsEngine_GetNumber(args[0])) : 0.0f;
    const float b_value = scalar_b ? static_cast<float>(Qx_JsEngine_GetNumber(args[1])) : 0.0f;
    // A null pointer marks a number operand in the loop below. An empty array can't be confused
    // with one, since the loop doesn't run when n is zero.
    const float* a = scalar_a ? nullptr : prv_elements(args[0]);
    const float* b = scalar_b ? nullptr : prv_elements(args[1]);
    float* y = prv_elements(result);
    for (uint32_t i = 0; i < n; ++i) {
        y[i] = op(a != nullptr ? a[i] : a_value, b != nullptr ? b[i] : b_value);
    }
    return result;
}

static tQxJsValue prv_add_fn(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_binary(args, argc, prv_add);
}
static tQxJsValue prv_sub_fn(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_binary(args, argc, prv_sub);
}
static tQxJsValue prv_mul_fn(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_binary(args, argc, prv_mul);
}
static tQxJsValue prv_div_fn(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_binary(args, argc, prv_div);
}

// ---- operations of one array ----

// Undefined when args hold exactly one Float32Array, else the TypeError.
static tQxJsValue prv_check_one(const tQxJsValue* args, uint32_t argc) {
    if (argc != 1) {
        return plumo_throw_invalid_argument("Expected exactly 1 argument");
    }
    if (!Qx_JsEngine_IsFloat32Array(args[0])) {
        return plumo_error_arg_type("Float32Array");
    }
    return Qx_JsEngine_Undefined();
}

// Kinds of array-to-array operation. Diff is the one whose result is shorter than its input, and
// cumsum the one that carries a value from element to element.
enum eMapKind : uint32_t { kMapAbs, kMapSquare, kMapSqrt, kMapCumsum, kMapDiff };

static tQxJsValue prv_map(const tQxJsValue* args, uint32_t argc, eMapKind kind) {
    tQxJsValue check = prv_check_one(args, argc);
    if (!Qx_JsEngine_IsUndefined(check)) {
        return check;
    }
    const uint32_t n = prv_length(args[0]);
    // Differences need pairs, so n elements give n - 1 results. The test keeps an empty input from
    // wrapping the unsigned count to a huge length.
    const uint32_t out_n = kind == kMapDiff ? (n > 1 ? n - 1 : 0) : n;
    tQxJsValue result = Qx_JsEngine_Float32Array(out_n);
    if (Qx_JsEngine_IsError(result)) {
        return result;
    }
    const float* x = prv_elements(args[0]);
    float* y = prv_elements(result);
    // Accumulates in single precision, unlike prv_sum, so the last running total can differ
    // slightly from what sum returns for the same array.
    float running = 0.0f;
    for (uint32_t i = 0; i < out_n; ++i) {
        const float v = x[i];
        switch (kind) {
            case kMapAbs: y[i] = v < 0.0f ? -v : v; break;
            case kMapSquare: y[i] = v * v; break;
            // NaN fails the comparison too, so negative and NaN inputs both give NaN.
            case kMapSqrt: y[i] = v >= 0.0f ? std::sqrt(v) : NAN; break;
            case kMapCumsum:
                // Once a NaN has been added, this and all later totals are NaN.
                running += v;
                y[i] = running;
                break;
            // Reading x[i + 1] stays in range because out_n is one less than the input length: [1,
            // 4, 9] gives [3, 5].
            case kMapDiff: y[i] = x[i + 1] - v; break;
        }
    }
    return result;
}

static tQxJsValue prv_abs_fn(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_map(args, argc, kMapAbs);
}
static tQxJsValue prv_square_fn(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_map(args, argc, kMapSquare);
}
static tQxJsValue prv_sqrt_fn(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_map(args, argc, kMapSqrt);
}
static tQxJsValue prv_cumsum_fn(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_map(args, argc, kMapCumsum);
}
static tQxJsValue prv_diff_fn(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_map(args, argc, kMapDiff);
}

// ---- reductions ----

static double prv_sum(const float* x, uint32_t n) {
    // Summing in double keeps rounding loss small when many single-precision elements are added.
    double sum = 0.0;
    for (uint32_t i = 0; i < n; ++i) {
        sum += static_cast<double>(x[i]);
    }
    return sum;
}

// The sum of the squared distances from the mean (rounded to single precision),
// each term in single precision; NaN for no elements.
static double prv_squared_deviation(const float* x, uint32_t n) {
    if (n == 0) {
        return NAN;
    }
    // For [1, 2, 3, 4] the mean is 2.5 and the terms are 2.25, 0.25, 0.25 and 2.25, so the result
    // is 5. The callers divide by n.
    const float mean = static_cast<float>(prv_sum(x, n) / n);
    double sum = 0.0;
    for (uint32_t i = 0; i < n; ++i) {
        const float d = x[i] - mean;
        const float term = d * d;
        sum += static_cast<double>(term);
    }
    return sum;
}

// The index of the first smallest (or largest) element, or of the first NaN;
// false for no elements.
static bool prv_extreme(const float* x, uint32_t n, bool largest, uint32_t* at) {
    if (n == 0) {
        return false;
    }
    uint32_t best = 0;
    // A NaN in front settles the answer at index 0, so the scan is skipped; a later NaN ends the
    // scan at its own index.
    if (!std::isnan(x[0])) {
        for (uint32_t i = 1; i < n; ++i) {
            if (std::isnan(x[i])) {
                best = i;
                break;
            }
            // The strict comparison keeps the earliest of equal elements: the smallest of [3, 1,
            // 1] is reported at index 1.
            if (largest ? x[i] > x[best] : x[i] < x[best]) {
                best = i;
            }
        }
    }
    *at = best;
    return true;
}

enum eReduceKind : uint32_t { kSum, kMean, kMin, kMax, kArgmin, kArgmax, kStd, kVariance };

// Reduces one array to a number. An empty array is not an error: sum gives 0, min and max give the
// infinities, and the other kinds give NaN.
static tQxJsValue prv_reduce(const tQxJsValue* args, uint32_t argc, eReduceKind kind) {
    tQxJsValue check = prv_check_one(args, argc);
    if (!Qx_JsEngine_IsUndefined(check)) {
        return check;
    }
    const uint32_t n = prv_length(args[0]);
    // No engine allocation happens between taking this pointer and the last read through it; the
    // number is created after the switch.
    const float* x = prv_elements(args[0]);
    double r = 0.0;
    uint32_t at = 0;
    switch (kind) {
        case kSum: r = prv_sum(x, n); break;
        case kMean: r = n > 0 ? prv_sum(x, n) / n : NAN; break;
        // The infinities are the neutral values for an empty input: any number is at most positive
        // infinity, and at least negative infinity for max below.
        case kMin: r = prv_extreme(x, n, false, &at) ? x[at] : INFINITY; break;
        case kMax: r = prv_extreme(x, n, true, &at) ? x[at] : -INFINITY; break;
        case kArgmin: r = prv_extreme(x, n, false, &at) ? at : NAN; break;
        case kArgmax: r = prv_extreme(x, n, true, &at) ? at : NAN; break;
        // Divides by n, not n - 1, so this is the population form: [1, 2, 3, 4] has variance 1.25
        // and a deviation of about 1.118. With no elements the NaN from the helper survives the
        // division by zero.
        case kStd: r = std::sqrt(prv_squared_deviation(x, n) / n); break;
        case kVariance: r = prv_squared_deviation(x, n) / n; break;
    }
    return Qx_JsEngine_Number(r);
}

static tQxJsValue prv_sum_fn(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_reduce(args, argc, kSum);
}
static tQxJsValue prv_mean_fn(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_reduce(args, argc, kMean);
}
static tQxJsValue prv_min_fn(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_reduce(args, argc, kMin);
}
static tQxJsValue prv_max_fn(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_reduce(args, argc, kMax);
}
static tQxJsValue prv_argmin_fn(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_reduce(args, argc, kArgmin);
}
static tQxJsValue prv_argmax_fn(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_reduce(args, argc, kArgmax);
}
static tQxJsValue prv_std_fn(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_reduce(args, argc, kStd);
}
static tQxJsValue prv_variance_fn(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_reduce(args, argc, kVariance);
}

// ---- stride, range, clip ----

// A double truncated toward zero to 32 bits, wrapping as integer conversion does.
static int32_t prv_to_int32(double d) {
    // The caller must rule out NaN and infinities first, since neither has an integer value to
    // convert.
    const double t = std::trunc(d);
    // The remainder keeps the sign of t and fits easily in 64 bits. For example, 4294967297.5
    // truncates to 4294967297 and wraps to 1.
    const double wrapped = std::fmod(t, 4294967296.0);
    int64_t v = static_cast<int64_t>(wrapped);
    // Moves a negative remainder into the unsigned range before the casts: -3.7 becomes -3, then
    // 4294967293, which reads as -3 again in 32 bits.
    if (v < 0) {
        v += 4294967296LL;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// Takes every step-th element, from the front for a positive step and from the back for a negative
// one. The step defaults to 1 when absent or undefined.
static tQxJsValue prv_stride_fn(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    if (argc < 1) {
        return plumo_error_not_enough_args();
    }
    if (!Qx_JsEngine_IsFloat32Array(args[0])) {
        return plumo_error_arg_type_at(0, "Float32Array");
    }
    const uint32_t n = prv_length(args[0]);
    int64_t step = 1;
    if (argc >= 2 && !Qx_JsEngine_IsUndefined(args[1])) {
        if (!Qx_JsEngine_IsNumber(args[1])) {
            return plumo_error_arg_type_at(1, "Number");
        }
        const double d = Qx_JsEngine_GetNumber(args[1]);
        if (std::isnan(d)) {
            return plumo_throw_invalid_argument_at(1, "Stride value is invalid.");
        }
        // An infinite step becomes the array's length, which picks just the first element, or just
        // the last for negative infinity. On an empty array it becomes 0 and is rejected below.
        if (std::isinf(d)) {
            step = d > 0 ? static_cast<int64_t>(n) : -static_cast<int64_t>(n);
        } else {
            step = prv_to_int32(d);
        }
        // Tested after conversion, so fractions such as 0.5, which truncate to 0, are refused as
        // well. This also guards the division by the magnitude.
        if (step == 0) {
            return plumo_throw_invalid_argument_at(1, "Stride value is invalid.");
        }
    }
    // The step is held in 64 bits, so negating even the lowest 32-bit value doesn't overflow.
    const double magnitude = static_cast<double>(step < 0 ? -step : step);
    // Rounding up counts the partial last stride: 5 elements with step 2 give 3 results, from
    // indices 0, 2, 4, or 4, 2, 0 for step -2. The same count keeps the index below within the
    // array.
    const uint32_t out_n = static_cast<uint32_t>(std::ceil(static_cast<double>(n) / magnitude));
    tQxJsValue result = Qx_JsEngine_Float32Array(out_n);
    if (Qx_JsEngine_IsError(result)) {
        return result;
    }
    const float* x = prv_elements(args[0]);
    float* y = prv_elements(result);
    for (uint32_t i = 0; i < out_n; ++i) {
        const int64_t at = step > 0 ? static_cast<int64_t>(i) * step : static_cast<int64_t>(n) - 1 + i * step;
        y[i] = x[at];
    }
    return result;
}

static int prv_sign(double d) { return d > 0 ? 1 : (d < 0 ? -1 : 0); }

// Fills an array from start up to, but not including, stop. Results are narrowed to single
// precision only when stored.
static tQxJsValue prv_range_fn(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    double first = 0.0;
    double second = 0.0;
    double step = 1.0;
    const tPlumoArgDesc descs[] = {
        {&first, kqx_plumo_arg_double, 0, 0},
        {&second, kqx_plumo_arg_double, 1, 0},
        {&step, kqx_plumo_arg_double, 1, 0},
    };
    tQxJsValue parsed = plumo_args_parse(argc, args, descs, 3, false);
    if (Qx_JsEngine_IsError(parsed)) {
        return parsed;
    }
    double start = first;
    double stop = second;
    // A lone argument is the stop, not the start: range(3) gives 0, 1, 2.
    if (argc == 1) {
        start = 0.0;
        stop = first;
    }
    if (step == 0.0) {
        return plumo_throw_invalid_argument_at(2, "Step argument must not be zero");
    }
    const double distance = stop - start;
    // A floor for the length: 1 when the step heads toward stop, otherwise 0. So range(5, 0) with
    // step 1 is empty instead of having length -5, and range(0, 10, Infinity), whose quotient is
    // 0, still has one element.
    const double same_sign = prv_sign(distance) == prv_sign(step) ? 1.0 : 0.0;
    // Rounding up keeps a last partial step: from 0 to 1 by 0.3 gives a quotient near 3.33 and 4
    // elements.
    const double length = std::ceil(std::fmax(same_sign, distance / step));
    if (std::isnan(length) || std::isinf(length)) {
        return plumo_throw_invalid_argument("Cannot compute length");
    }
    // This is the largest 32-bit count; the check must precede the cast, which is undefined for
    // larger doubles.
    if (length > 4294967295.0) {
        return plumo_error_create(kqx_js_error_range, "invalid array length");
    }
    const uint32_t n = static_cast<uint32_t>(length);
    tQxJsValue result = Qx_JsEngine_Float32Array(n);
    if (Qx_JsEngine_IsError(result)) {
        return result;
    }
    float* y = prv_elements(result);
    for (uint32_t i = 0; i < n; ++i) {
        // Each element is computed from its index, so rounding errors don't pile up. The first is
        // start itself, because 0 times an infinite step would be NaN.
        y[i] = static_cast<float>(i == 0 ? start : i * step + start);
    }
    return result;
}

// A clip bound: a number, or undefined (absent) for none.
static tQxJsValue prv_bound(const tQxJsValue* args, uint32_t argc, uint32_t index, bool* given, float* value) {
    *given = false;
    // Undefined is returned both for an absent bound and for an accepted one; callers tell them
    // apart through given and look for an error value first.
    if (argc <= index || Qx_JsEngine_IsUndefined(args[index])) {
        return Qx_JsEngine_Undefined();
    }
    if (!Qx_JsEngine_IsNumber(args[index])) {
        return plumo_error_arg_type_at(index, "Number");
    }
    *given = true;
    *value = static_cast<float>(Qx_JsEngine_GetNumber(args[index]));
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_clip_fn(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    if (argc < 1) {
        return plumo_error_not_enough_args();
    }
    if (!Qx_JsEngine_IsFloat32Array(args[0])) {
        return plumo_error_arg_type_at(0, "Float32Array");
    }
    bool has_min = false;
    bool has_max = false;
    float low = 0.0f;
    float high = 0.0f;
    tQxJsValue e = prv_bound(args, argc, 1, &has_min, &low);
    if (Qx_JsEngine_IsError(e)) {
        return e;
    }
    e = prv_bound(args, argc, 2, &has_max, &high);
    if (Qx_JsEngine_IsError(e)) {
        return e;
    }
    // One bound is enough, and an undefined min lets a script give max alone.
    if (!has_min && !has_max) {
        return plumo_error_create(kqx_js_error_type, "min and max may not both be undefined");
    }
    const uint32_t n = prv_length(args[0]);
    tQxJsValue result = Qx_JsEngine_Float32Array(n);
    if (Qx_JsEngine_IsError(result)) {
        return result;
    }
    const float* x = prv_elements(args[0]);
    float* y = prv_elements(result);
    for (uint32_t i = 0; i < n; ++i) {
        float v = x[i];
        // A NaN element fails both comparisons and is copied unchanged. The upper bound is applied
        // second, so it wins if the bounds cross: 5 with min 10 and max 3 becomes 10, then 3.
        if (has_min && low > v) {
            v = low;
        }
        if (has_max && high < v) {
            v = high;
        }
        y[i] = v;
    }
    return result;
}

// ---- the module ----

static tQxJsValue prv_nothing(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) { return Qx_JsEngine_Undefined(); }

void Qx_JsAPI_Scientific_Init() {
    tQxJsValue proto = plumo_create_global_class(plumo_magic_id_of("Scientific"), prv_nothing);
    const struct {
        const char* name;
        tQxJsNativeHandler handler;
    } functions[] = {
        {"add", prv_add_fn},       {"sub", prv_sub_fn},       {"mul", prv_mul_fn},       {"div", prv_div_fn},
        {"abs", prv_abs_fn},       {"square", prv_square_fn}, {"sqrt", prv_sqrt_fn},     {"mean", prv_mean_fn},
        {"sum", prv_sum_fn},       {"min", prv_min_fn},       {"max", prv_max_fn},       {"argmin", prv_argmin_fn},
        {"argmax", prv_argmax_fn}, {"std", prv_std_fn},       {"stride", prv_stride_fn}, {"range", prv_range_fn},
    };
    // These names are added whatever API version the application has; the version-dependent ones
    // follow.
    for (const auto& f : functions) {
        plumo_add_function_if_absent(proto, plumo_magic_id_of(f.name), f.handler);
    }
    // One implementation goes under one of two names: "variance" if the application's version
    // supports 5.1, "var" if not. A script therefore doesn't find both names from this setup.
    const bool named_variance = Qx_JsAPI_Version_IsSupportedByApp(&kV51);
    plumo_add_function_if_absent(proto, plumo_magic_id_of(named_variance ? "variance" : "var"), prv_variance_fn);
    if (Qx_JsAPI_Version_IsSupportedByApp(&kV6)) {
        plumo_add_function_if_absent(proto, plumo_magic_id_of("clip"), prv_clip_fn);
        plumo_add_function_if_absent(proto, plumo_magic_id_of("cumsum"), prv_cumsum_fn);
        plumo_add_function_if_absent(proto, plumo_magic_id_of("diff"), prv_diff_fn);
    }
    // Drops the local reference to the prototype once the functions are attached.
    Qx_JsEngine_Release(proto);
}

tQxJsValue Qx_JsAPI_Scientific_Get() { return plumo_construct(plumo_magic_id_of("Scientific"), nullptr, 0); }
