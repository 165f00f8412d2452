/*
 * Builds two script classes, each with one native method, that look up the application's
 * translated strings. Init registers a class under a global name and Get constructs an instance by
 * that same name, so Init has to run first. Both lookups go through the port's text table;
 * getResource can also fill a template from the script's options, while gettext falls back to the
 * message itself.
 */
#include "qx_libs/plumojs/src/api/qx_js_api_resources.h"

#include <cstring>
#include <string>

#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/qx_js_api_util.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_small.h"

static tQxJsValue prv_nothing(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    (void)this_value;
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_get_resource(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    char type[6] = {};
    char* name = nullptr;
    tQxJsValue options = Qx_JsEngine_Undefined();
    // The type buffer has one byte more than the 5 given here, and name may already be allocated
    // when parsing fails, hence the free on the error path.
    const tPlumoArgDesc descs[3] = {{type, kqx_plumo_arg_string_buffer, 0, 5},
                                    {&name, kqx_plumo_arg_string_alloc, 0, 0},
                                    {&options, kqx_plumo_arg_any, 1, 0}};
    tQxJsValue err = plumo_args_parse(argc, args, descs, 3, false);
    if (!Qx_JsEngine_IsUndefined(err)) {
        Qx_Plumoport_Free(name);
        return err;
    }
    tQxJsValue result = Qx_JsEngine_Null();
    // A type other than "text" skips the lookup and ends as null, just like a missing translation.
    const char* text = strcmp(type, "text") == 0 ? Qx_Plumoport_I18n_GetText(name) : nullptr;
    if (text != nullptr) {
        tQxJsValue context = Qx_JsEngine_Undefined();
        if (argc > 2 && Qx_JsEngine_IsObject(options)) {
            context = plumo_get_property(options, plumo_magic_id_of("interpolationContext"));
        }
        // Without a context the text is returned as it stands, an array supplies several values,
        // and anything else counts as a single value.
        if (Qx_JsEngine_IsUndefined(context)) {
            result = Qx_JsEngine_StringZ(text);
        } else if (Qx_JsEngine_IsArray(context)) {
            uint32_t n = 0;
            tQxJsValue* values = plumo_array_to_values(context, &n);
            result = Qx_JsAPI_Util_InterpolateTemplate(text, values, n);
            plumo_free_values(values, n);
        } else {
            result = Qx_JsAPI_Util_InterpolateTemplate(text, &context, 1);
        }
        Qx_JsEngine_Release(context);
    }
    // Freed last because text can be the key itself, handed back by the lookup.
    Qx_Plumoport_Free(name);
    return result;
}

static tQxJsValue prv_gettext(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    char* msgid = nullptr;
    const tPlumoArgDesc descs[1] = {{&msgid, kqx_plumo_arg_string_alloc, 0, 0}};
    tQxJsValue err = plumo_args_parse(argc, args, descs, 1, false);
    if (!Qx_JsEngine_IsUndefined(err)) {
        return err;
    }
    std::string key = std::string("_") + msgid;
    // Message ids are stored with a leading underscore, so "Hello" is looked up as "_Hello". The
    // test below compares addresses, not characters, and the fallback is msgid without the
    // underscore.
    const char* text = Qx_Plumoport_I18n_GetText(key.c_str());
    // With no UI context the lookup gives the key back: that is no translation.
    tQxJsValue r = Qx_JsEngine_StringZ(text != nullptr && text != key.c_str() ? text : msgid);
    Qx_Plumoport_Free(msgid);
    return r;
}

static void prv_make_class(const char* class_name, const char* method, plumo_native_t handler) {
    plumo_value_t proto = plumo_create_global_class(plumo_magic_id_of(class_name), prv_nothing);
    plumo_add_function_if_absent(proto, plumo_magic_id_of(method), handler);
    Qx_JsEngine_Release(proto);
}

void Qx_JsAPI_Resources_Init() { prv_make_class("ResourcesModule", "getResource", prv_get_resource); }
tQxJsValue Qx_JsAPI_Resources_Get() { return plumo_construct(plumo_magic_id_of("ResourcesModule"), nullptr, 0); }
void Qx_JsAPI_I18n_Init() { prv_make_class("i18nModule", "gettext", prv_gettext); }
tQxJsValue Qx_JsAPI_I18n_Get() { return plumo_construct(plumo_magic_id_of("i18nModule"), nullptr, 0); }
