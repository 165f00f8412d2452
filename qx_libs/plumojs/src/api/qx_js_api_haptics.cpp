#include "qx_libs/plumojs/src/api/qx_js_api_haptics.h"

#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"

static const tQxJsApiVersion kV2 = {2, 0, 0, ""};
static constexpr uint32_t kPatternNameSize = 32;

// In the vibration port's order: the index is what the port plays.
static const char* const kPatternNames[10] = {
    "celebration-short", "celebration-long", "ring", "alert", "nudge", "nudge-max", "ping",
    "confirmation",      "confirmation-max", "bump",
};

static tQxJsValue prv_start(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    char name[kPatternNameSize + 1] = {};
    const tPlumoArgDesc desc[1] = {{name, kqx_plumo_arg_string_buffer, 0, kPatternNameSize}};
    tQxJsValue err = plumo_args_parse(argc, args, desc, 1, false);
    if (Qx_JsEngine_IsError(err)) {
        return err;
    }
    Qx_JsEngine_Release(err);
    for (uint32_t i = 0; i < 10; ++i) {
        if (strcmp(name, kPatternNames[i]) == 0) {
            return Qx_JsEngine_Boolean(Qx_Plumoport_Vibration_Play(i));
        }
    }
    return plumo_throw_invalid_argument("Unknown vibration pattern");
}

static tQxJsValue prv_stop(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Boolean(Qx_Plumoport_Vibration_Stop());
}

static tQxJsValue prv_empty_ctor(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_module_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    tQxJsValue vibration = plumo_construct(plumo_magic_id_of("Vibration"), nullptr, 0);
    plumo_define_data_property(this_value, plumo_magic_id_of("vibration"), vibration, false);
    if (Qx_JsAPI_Version_IsSupportedByApp(&kV2)) {
        plumo_define_data_property(this_value, plumo_magic_id_of("default"), vibration, false);
    }
    Qx_JsEngine_Release(vibration);
    return Qx_JsEngine_Undefined();
}

void Qx_JsAPI_Haptics_Init() {
    Qx_JsEngine_Release(plumo_create_global_class(plumo_magic_id_of("HapticsModule"), prv_module_ctor));
    tQxJsValue proto = plumo_create_global_class(plumo_magic_id_of("Vibration"), prv_empty_ctor);
    plumo_add_function_if_absent(proto, plumo_magic_id_of("start"), prv_start);
    plumo_add_function_if_absent(proto, plumo_magic_id_of("stop"), prv_stop);
    Qx_JsEngine_Release(proto);
}

tQxJsValue Qx_JsAPI_Haptics_Get() { return plumo_construct(plumo_magic_id_of("HapticsModule"), nullptr, 0); }

void Qx_JsAPI_Haptics_Deinit() { Qx_Plumoport_Vibration_Stop(); }
