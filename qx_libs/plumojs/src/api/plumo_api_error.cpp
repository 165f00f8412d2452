#include "qx_libs/plumojs/src/api/plumo_api_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"

enum : uint32_t { kIdName = 691, kIdMessage = 692 };

static tQxJsValue prv_error_v(uint32_t kind, const char* format, va_list args) {
    char text[kPlumoErrorTextSize];
    vsnprintf(text, sizeof(text), format, args);
    return Qx_JsEngine_Error(static_cast<eQxJsErrorKind>(kind), text);
}

tQxJsValue plumo_error_create(uint32_t kind, const char* format, ...) {
    va_list args;
    va_start(args, format);
    tQxJsValue e = prv_error_v(kind, format, args);
    va_end(args);
    return e;
}

tQxJsValue plumo_error_not_implemented() { return plumo_error_create(kqx_js_error_common, "Not implemented"); }
tQxJsValue plumo_error_not_enough_args() { return plumo_error_create(kqx_js_error_type, "Not enough arguments"); }

tQxJsValue plumo_throw_invalid_argument_at(uint32_t index, const char* why) {
    return plumo_error_create(kqx_js_error_type, "Argument at index %u is invalid: %s", index, why);
}

tQxJsValue plumo_throw_invalid_argument(const char* text) {
    return plumo_error_create(kqx_js_error_type, "Invalid argument: %s", text);
}

tQxJsValue plumo_error_arg_type_at(uint32_t index, const char* type_name) {
    return plumo_error_create(kqx_js_error_type, "Argument at index %u is not a %s", index, type_name);
}

tQxJsValue plumo_error_arg_type(const char* type_name) {
    return plumo_error_create(kqx_js_error_type, "Argument is not a %s", type_name);
}

tQxJsValue plumo_error_property_type(tQxJsValue value, const char* type_name) {
    char text[64] = {};
    plumo_value_to_cstring_ellipsis(value, text, sizeof(text), true);
    return plumo_error_create(kqx_js_error_type, "Cannot set property to '%s': Unexpected type. Expected a %s", text,
                              type_name);
}

tQxJsValue plumo_error_property_value(tQxJsValue value, const char* why) {
    char text[64] = {};
    plumo_value_to_cstring_ellipsis(value, text, sizeof(text), true);
    return plumo_error_create(kqx_js_error_type, "Cannot set property to '%s'. Invalid value: %s", text, why);
}

tQxJsValue plumo_error_out_of_memory(const char* what) {
    return plumo_error_create(kqx_js_error_range, "%s%s", "Out of memory: ", what);
}

void plumo_print_no_permission(const char* api_name) { plumo_logf(4, "No permission to access the %s API", api_name); }

void plumo_unhandled_text(tQxJsValue value, char* buffer, uint32_t size) {
    char name[kPlumoErrorTextSize] = {};
    char message[kPlumoErrorTextSize] = {};
    bool have_name = false;
    bool have_message = false;
    if (!Qx_JsEngine_IsError(value) && Qx_JsEngine_IsObject(value)) {
        // An error object handed over without being thrown: its own name and message.
        tQxJsValue n = plumo_get_property(value, kIdName);
        tQxJsValue m = plumo_get_property(value, kIdMessage);
        if (!Qx_JsEngine_IsUndefined(n)) {
            plumo_value_to_cstring_ellipsis(n, name, sizeof(name), false);
            have_name = true;
        }
        if (!Qx_JsEngine_IsUndefined(m)) {
            plumo_value_to_cstring_ellipsis(m, message, sizeof(message), false);
            have_message = true;
        }
        Qx_JsEngine_Release(n);
        Qx_JsEngine_Release(m);
    } else {
        tQxJsValue thrown = Qx_JsEngine_IsError(value) ? Qx_JsEngine_ErrorValue(value) : Qx_JsEngine_Copy(value);
        plumo_value_to_cstring_ellipsis(thrown, message, sizeof(message), false);
        have_message = true;
        Qx_JsEngine_Release(thrown);
    }
    // The whole line stays within 128 bytes.
    std::string line = std::string("Unhandled ") + (have_name ? name : "exception");
    if (have_message) {
        line += ": ";
        line += message;
    }
    uint32_t limit = size < kPlumoErrorTextSize ? size : kPlumoErrorTextSize;
    if (limit == 0) {
        return;
    }
    size_t n = line.size() < limit - 1 ? line.size() : limit - 1;
    memcpy(buffer, line.data(), n);
    buffer[n] = '\0';
}

void plumo_print_unhandled(tQxJsValue error) {
    char text[256] = {};
    plumo_unhandled_text(error, text, sizeof(text));
    plumo_trace_error(2, text, error);
}

void plumo_log_unhandled(tQxJsValue error) {
    char text[256] = {};
    plumo_unhandled_text(error, text, sizeof(text));
    Qx_Js_LogMessage(3, "%s\n", text);
}
