/*
 * Installs the global console object whose methods turn script values into log lines. The four
 * printing methods share prv_print and differ in the level number they pass, from 1 for log to 4
 * for error, while trace goes to plumo_trace and ignores its arguments. No state is kept between
 * calls.
 */
#include "qx_libs/plumojs/src/api/qx_js_api_console.h"

#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_console.cpp";
// Size in bytes of the stack buffer for one argument's text, so it bounds the length of a line.
static constexpr uint32_t kArgumentTextSize = 250;

// Every argument is a console line of its own at the script's position.
static tQxJsValue prv_print(uint32_t kind, const tQxJsValue* args, uint32_t argc) {
    // console.log("a", 5) gives two log calls, and console.log() gives none.
    for (uint32_t i = 0; i < argc; ++i) {
        char text[kArgumentTextSize];
        plumo_value_to_cstring_ellipsis(args[i], text, sizeof(text), true);
        plumo_log(kind, text);
    }
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_log(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_print(1, args, argc);
}
static tQxJsValue prv_info(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_print(2, args, argc);
}
static tQxJsValue prv_warn(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_print(3, args, argc);
}
static tQxJsValue prv_error(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_print(4, args, argc);
}
static tQxJsValue prv_trace(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    plumo_trace(0, nullptr);
    return Qx_JsEngine_Undefined();
}

void Qx_JsAPI_Console_Init() {
    plumo_value_t global = plumo_get_global();
    uint32_t console_id = plumo_magic_id_of("console");
    // A global that already has a console stops here, so this must run once per global object and
    // before anything else defines that name.
    Qx_Plumoport_Assert(!Qx_JsEngine_HasById(global, console_id), "!has_console", kQxSource, __LINE__);
    plumo_value_t console = Qx_JsEngine_Object();
    static const struct {
        const char* name;
        plumo_native_t handler;
    } kFunctions[] = {
        {"log", prv_log}, {"info", prv_info}, {"warn", prv_warn}, {"error", prv_error}, {"trace", prv_trace}};
    // Names and handlers are paired in the table, so a new method needs just one more row.
    for (const auto& f : kFunctions) {
        plumo_add_function_if_absent(console, plumo_magic_id_of(f.name), f.handler);
    }
    plumo_set_property(global, console_id, console);
    Qx_JsEngine_Release(console);
}
