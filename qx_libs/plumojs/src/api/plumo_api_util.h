#pragma once
// The runtime's value utilities over the engine layer: properties by name id,
// native functions and classes, calls that report their exceptions, numbers and
// C strings out of values, buffers, JSON, dates, promises, and log and trace
// output through the console port.
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "qx_libs/plumojs/src/api/qx_js_api_version.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

typedef tQxJsValue plumo_value_t;
typedef tQxJsNativeHandler plumo_native_t;
typedef tQxJsValue (*plumo_creator_t)(void* arg);

constexpr uint32_t kPlumoMagicNone = kQxJsNameNone;
constexpr uint32_t kPlumoMagicNoName = 687;
constexpr uint32_t kPlumoEngineMagicBase = 688;

// Stack record handed to the console trace; frame 0 is the innermost.
struct tPlumoStack {
    uint64_t frame_count;
    char** names;
    uint32_t* lines;    // zero-based
    uint32_t* columns;  // zero-based
};

// State and names.
void plumo_util_init(const tQxJsApiVersion* app_version);
tQxJsApiVersion plumo_util_get_api_version();
void plumo_util_deinit();
plumo_value_t plumo_get_global();  // borrowed
void plumo_magic_str_register();
plumo_value_t plumo_magic_id_to_string(uint32_t id);
const char* plumo_magic_id_to_cstring(uint32_t id);
uint32_t plumo_magic_id_from_value(plumo_value_t value);
// The id of a name's text (tests and modules that name properties by text).
uint32_t plumo_magic_id_of(const char* text);

// Properties, functions and classes; an undefined object means the global one
// where the operations say so.
plumo_value_t plumo_get_property(plumo_value_t object, uint32_t id);
void plumo_set_property(plumo_value_t object, uint32_t id, plumo_value_t value);
bool plumo_get_defined_property(plumo_value_t object, uint32_t id, plumo_value_t* out);
plumo_value_t plumo_get_or_create_property(plumo_value_t object, uint32_t id, plumo_creator_t creator, void* arg,
                                           bool* created);
plumo_value_t plumo_new_object(void* unused);
plumo_value_t plumo_new_array(void* unused);
bool plumo_add_function_if_absent(plumo_value_t object, uint32_t id, plumo_native_t handler);
bool plumo_add_global_function(uint32_t id, plumo_native_t handler);
plumo_value_t plumo_create_class(plumo_value_t parent, uint32_t id, plumo_native_t constructor);
plumo_value_t plumo_create_class_on_global(uint32_t id, plumo_native_t constructor);
plumo_value_t plumo_create_global_class(uint32_t id, plumo_native_t constructor);
plumo_value_t plumo_get_class(uint32_t id);
plumo_value_t plumo_construct(uint32_t id, const plumo_value_t* args, uint32_t argc);
plumo_value_t plumo_construct_from(plumo_value_t parent, uint32_t id, const plumo_value_t* args, uint32_t argc);
void plumo_set_prototype(plumo_value_t object, plumo_value_t prototype);
void plumo_define_accessor(plumo_value_t object, uint32_t id, plumo_native_t getter, plumo_native_t setter);
void plumo_define_data_property(plumo_value_t object, uint32_t id, plumo_value_t value, bool writable);
bool plumo_object_has_native_type(plumo_value_t object, void** native, const tQxJsNativeInfo* info);
bool plumo_instanceof(plumo_value_t value, plumo_value_t constructor);

// Calls that report.
void plumo_call_and_report(plumo_value_t function, plumo_value_t this_value, const plumo_value_t* args, uint32_t argc);
plumo_value_t plumo_call_and_report_keep(plumo_value_t function, plumo_value_t this_value, const plumo_value_t* args,
                                         uint32_t argc);
void plumo_call_global_function(uint32_t id, const plumo_value_t* args, uint32_t argc);
plumo_value_t plumo_call_method(plumo_value_t object, uint32_t id);
void plumo_eval_and_report(const char* source, size_t length);
void plumo_run_one_job();
void plumo_eval_and_print(const char* source);
void plumo_print_value(plumo_value_t value);

// Values out of the engine.
uint64_t plumo_value_to_uint(plumo_value_t value);
uint64_t plumo_value_to_uint_nonneg(plumo_value_t value);
int32_t plumo_value_to_int(plumo_value_t value);
char* plumo_string_dup(plumo_value_t value);
uint32_t plumo_value_to_cstring(plumo_value_t value, char* buffer, uint32_t size);
uint32_t plumo_value_to_cstring_ellipsis(plumo_value_t value, char* buffer, uint32_t size, bool ellipsis);
bool plumo_string_equals(plumo_value_t value, const char* text);
// The bytes of an ArrayBuffer, or the bytes a typed array covers (its byte offset
// and length); else the TypeError in error.
bool plumo_buffer_get_buffer_and_length(plumo_value_t value, uint8_t** data, uint32_t* length, plumo_value_t* error);
uint8_t* plumo_typedarray_data(plumo_value_t value);
bool plumo_get_float32_array(plumo_value_t value, float** data, uint32_t* count);
plumo_value_t* plumo_array_to_values(plumo_value_t array, uint32_t* count);
void plumo_free_values(plumo_value_t* values, uint32_t count);
bool plumo_array_splice(plumo_value_t array, uint32_t start, uint32_t delete_count);
plumo_value_t plumo_create_date(const struct tm* time);
plumo_value_t plumo_json_parse(plumo_value_t value);
plumo_value_t plumo_json_stringify(plumo_value_t value);
bool plumo_resolve_promise(plumo_value_t promise, plumo_value_t value);
bool plumo_reject_promise(plumo_value_t promise, plumo_value_t value);

// Log and trace (levels 0 trace, 1 log, 2 info, 3 warn, 4 error; trace types
// 0 trace, 1 assert, 2 exception).
void plumo_log(uint32_t level, const char* text);
void plumo_logf(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void plumo_trace(uint32_t type, const char* text);
void plumo_tracef(uint32_t type, const char* format, ...) __attribute__((format(printf, 2, 3)));
void plumo_trace_error(uint32_t type, const char* text, plumo_value_t error);
void plumo_warn_deprecated(const char* old_name, const char* replacement, const char* version);
void plumo_report_exception_while(const char* activity, plumo_value_t error);

// Errors and the console (the console module builds on these).
// Prints "Unhandled exception: " and the error's text, with its stored stack.
void plumo_print_unhandled(plumo_value_t error);
// Writes the error's text to the host log.
void plumo_log_unhandled(plumo_value_t error);
// One console line: level, source, zero-based line and column.
void Qx_Plumoport_Console_Log(uint32_t level, const char* source, uint32_t line, uint32_t column, const char* text,
                              bool line_end);
void Qx_Plumoport_Console_Trace(uint32_t type, const tPlumoStack* stack, const char* text, bool line_end);
// Test hook: sees every console line.
void Qx_Plumoport_Console_SetObserver(void (*observer)(uint32_t level, const char* text));
// Debug aid: prints every enumerable own property of an object.
void plumo_dump_properties(plumo_value_t object);
