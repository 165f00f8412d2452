#pragma once
// The error values native functions hand back to scripts (one constructor per
// message, each text formatted into 128 bytes), and the printing of errors that
// nobody caught.
#include <cstdint>

#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

constexpr uint32_t kPlumoErrorTextSize = 128;

tQxJsValue plumo_error_create(uint32_t kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
tQxJsValue plumo_error_not_implemented();
tQxJsValue plumo_error_not_enough_args();
tQxJsValue plumo_throw_invalid_argument_at(uint32_t index, const char* why);
tQxJsValue plumo_throw_invalid_argument(const char* text);
tQxJsValue plumo_error_arg_type_at(uint32_t index, const char* type_name);
tQxJsValue plumo_error_arg_type(const char* type_name);
tQxJsValue plumo_error_property_type(tQxJsValue value, const char* type_name);
tQxJsValue plumo_error_property_value(tQxJsValue value, const char* why);
tQxJsValue plumo_error_out_of_memory(const char* what);

// "No permission to access the %s API" as an error line where the script is.
void plumo_print_no_permission(const char* api_name);
// The "Unhandled ..." text of an error value or of any other value (256 bytes).
void plumo_unhandled_text(tQxJsValue value, char* buffer, uint32_t size);
