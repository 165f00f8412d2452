/*
 * Expands "{name}" placeholders from a list of context objects and offers that to scripts as the
 * one function of UtilModule. The script entry point checks its arguments, copies the template to
 * a C string and hands the remaining arguments over as contexts. The expander scans that string
 * once from left to right, so braces inside inserted values are not expanded again. Init must
 * register the class before Get constructs it.
 */
#include "qx_libs/plumojs/src/api/qx_js_api_util.h"

#include <cstring>
#include <string>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"

static void prv_append_value(std::string* out, tQxJsValue value) {
    // Copying the handle of a string lets the release at the end balance both branches. If
    // conversion yields no string, nothing is appended.
    tQxJsValue text = Qx_JsEngine_IsString(value) ? Qx_JsEngine_Copy(value) : Qx_JsEngine_ToString(value);
    if (Qx_JsEngine_IsString(text)) {
        uint32_t size = Qx_JsEngine_StringSize(text);
        std::string bytes(size, '\0');
        if (size > 0) {
            Qx_JsEngine_StringCopy(text, &bytes[0], size);
        }
        *out += bytes;
    }
    Qx_JsEngine_Release(text);
}

tQxJsValue Qx_JsAPI_Util_InterpolateTemplate(const char* text, const tQxJsValue* contexts, uint32_t count) {
    std::string out;
    const char* p = text;
    for (;;) {
        const char* open = strchr(p, '{');
        if (open == nullptr) {
            out += p;
            break;
        }
        // Drops the backslash and keeps the brace. open - 1 cannot lie before p, since p is either
        // the template start or just past a brace.
        if (open != text && open[-1] == '\\') {
            out.append(p, static_cast<size_t>(open - 1 - p));
            out += '{';
            p = open + 1;
            continue;
        }
        const char* close = strchr(open + 1, '}');
        // Without a closing brace the rest is copied as it stands: "a{b" stays "a{b".
        if (close == nullptr) {
            out += p;
            break;
        }
        out.append(p, static_cast<size_t>(open - p));
        tQxJsValue name = Qx_JsEngine_String(open + 1, static_cast<uint32_t>(close - open - 1));
        for (uint32_t i = 0; i < count; ++i) {
            if (!Qx_JsEngine_IsObject(contexts[i])) {
                continue;
            }
            tQxJsValue v = Qx_JsEngine_Get(contexts[i], name);
            // Failed reads and undefined fall through to the next context. A null property counts
            // as found and prints "null".
            bool found = !Qx_JsEngine_IsError(v) && !Qx_JsEngine_IsUndefined(v);
            if (found) {
                prv_append_value(&out, v);
            }
            Qx_JsEngine_Release(v);
            if (found) {
                break;
            }
        }
        Qx_JsEngine_Release(name);
        p = close + 1;
        if (*p == '\0') {
            break;
        }
    }
    return Qx_JsEngine_String(out.data(), static_cast<uint32_t>(out.size()));
}

static tQxJsValue prv_interpolate(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    // A template and at least one context are required.
    if (argc < 2) {
        return plumo_error_not_enough_args();
    }
    if (!Qx_JsEngine_IsString(args[0])) {
        return plumo_throw_invalid_argument_at(0, "Expected string for template");
    }
    char* text = plumo_string_dup(args[0]);
    tQxJsValue r = Qx_JsAPI_Util_InterpolateTemplate(text, args + 1, argc - 1);
    // The copy is ours to free, and the result is a separate engine string.
    Qx_Plumoport_Free(text);
    return r;
}

static tQxJsValue prv_ctor(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) { return Qx_JsEngine_Undefined(); }

void Qx_JsAPI_Util_Init() {
    tQxJsValue proto = plumo_create_class_on_global(plumo_magic_id_of("UtilModule"), prv_ctor);
    plumo_add_function_if_absent(proto, plumo_magic_id_of("interpolateTemplate"), prv_interpolate);
    Qx_JsEngine_Release(proto);
}

tQxJsValue Qx_JsAPI_Util_Get() { return plumo_construct(plumo_magic_id_of("UtilModule"), nullptr, 0); }
