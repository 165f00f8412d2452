#include "qx_libs/plumojs/src/api/qx_js_api_tovane.h"

#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/qx_js_api_events.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_console.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_small.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_tovane.cpp";

struct tTovaneState {
    tQxJsValue module;
};

struct tPermissionName {
    char name[32];
    uint32_t index;
};

static const tPermissionName kPermissions[13] = {
    {"access_activity", 0},
    {"access_user_profile", 1},
    {"access_heart_rate", 2},
    {"access_location", 3},
    {"access_internet", 4},
    {"run_background", 5},
    {"access_exercise", 6},
    {"access_raw_ppg", 7},
    {"access_aod", 9},
    {"access_sleep", 11},
    {"access_app_cluster_storage", 12},
    {"access_ecg", 13},
    {"diagnostic_info", 14},
};

static const tQxJsApiVersion kV1 = {1, 0, 0, ""};
static const tQxJsApiVersion kV2 = {2, 0, 0, ""};
static const tQxJsApiVersion kV4 = {4, 0, 0, ""};

static tTovaneState* prv_state() { return static_cast<tTovaneState*>(Qx_JsAPI_ModuleState_Get(kqx_jsapi_slot_tovane)); }

static tQxJsValue prv_nothing(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) { return Qx_JsEngine_Undefined(); }

static tQxJsValue prv_application_id(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    char text[40] = {};
    return Qx_Plumoport_App_GetUuidText(text) ? Qx_JsEngine_StringZ(text) : Qx_JsEngine_Undefined();
}
static tQxJsValue prv_build_id(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    char text[20] = {};
    return Qx_Plumoport_App_GetBuildIdText(text) ? Qx_JsEngine_StringZ(text) : Qx_JsEngine_Undefined();
}
static tQxJsValue prv_permissions(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    tQxJsValue p = plumo_construct(plumo_magic_id_of("Permissions"), nullptr, 0);
    if (Qx_JsEngine_IsError(p)) {
        Qx_JsEngine_Release(p);
        return Qx_JsEngine_Undefined();
    }
    // Later reads find the data property on the instance.
    plumo_define_data_property(this_value, plumo_magic_id_of("permissions"), p, false);
    return p;
}
static tQxJsValue prv_granted(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    char name[32] = {};
    const tPlumoArgDesc descs[1] = {{name, kqx_plumo_arg_string_buffer, 0, 31}};
    tQxJsValue err = plumo_args_parse(argc, args, descs, 1, false);
    if (!Qx_JsEngine_IsUndefined(err)) {
        return err;
    }
    Qx_JsEngine_Release(err);
    for (const tPermissionName& row : kPermissions) {
        if (strncmp(row.name, name, sizeof(row.name)) == 0) {
            return Qx_JsEngine_Boolean(Qx_Plumoport_HasPermission(static_cast<int32_t>(row.index)));
        }
    }
    return Qx_JsEngine_Boolean(false);
}
static tQxJsValue prv_exit(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    tQxPlumoJsRuntime* rt = Qx_JContext_GetRuntime();
    uint32_t reason = rt != nullptr ? (rt->exit_reason >> 1) & 1u : 0;
    Qx_Plumoport_App_Exit(reason);
    return Qx_JsEngine_Undefined();
}
static tQxJsValue prv_get_timeout(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Boolean(Qx_Plumoport_App_IsTimeoutEnabled());
}
static tQxJsValue prv_set_timeout(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    bool enabled = false;
    const tPlumoArgDesc descs[1] = {{&enabled, kqx_plumo_arg_boolean, 0, 0}};
    tQxJsValue err = plumo_args_parse(argc, args, descs, 1, true);
    if (!Qx_JsEngine_IsUndefined(err)) {
        return err;
    }
    Qx_JsEngine_Release(err);
    Qx_Plumoport_App_SetTimeoutEnabled(enabled);
    return Qx_JsEngine_Undefined();
}
static tQxJsValue prv_launch_arguments(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    int32_t count = 0;
    char** argv = Qx_Plumoport_App_GetLaunchArgs(&count);
    if (count != 1 || argv == nullptr || argv[0] == nullptr) {
        return Qx_JsEngine_Undefined();
    }
    tQxJsValue text = Qx_JsEngine_StringZ(argv[0]);
    tQxJsValue r = plumo_json_parse(text);
    Qx_JsEngine_Release(text);
    return r;
}

static tQxJsValue prv_module_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    tQxJsValue me = plumo_construct(plumo_magic_id_of("Tovane"), nullptr, 0);
    plumo_define_data_property(this_value, plumo_magic_id_of("me"), me, false);
    if (Qx_JsAPI_Version_IsSupportedByApp(&kV2)) {
        plumo_define_data_property(this_value, plumo_magic_id_of("default"), me, false);
    }
    Qx_JsEngine_Release(me);
    return Qx_JsEngine_Undefined();
}

void Qx_JsAPI_Tovane_Init() {
    tTovaneState* s =
        static_cast<tTovaneState*>(Qx_JsAPI_ModuleState_Alloc(kqx_jsapi_slot_tovane, sizeof(tTovaneState)));
    Qx_Plumoport_Assert(s != nullptr, "tovane state", kQxSource, __LINE__);
    s->module = kQxJsNoValue;
    Qx_JsEngine_Release(plumo_create_class_on_global(plumo_magic_id_of("TovaneModule"), prv_module_ctor));
    tQxJsValue proto = plumo_create_class_on_global(plumo_magic_id_of("Tovane"), prv_nothing);
    Qx_JsAPI_Events_InheritEventTarget(proto);
    (void)kV1;
    plumo_define_accessor(proto, plumo_magic_id_of("applicationId"), prv_application_id, nullptr);
    plumo_define_accessor(proto, plumo_magic_id_of("buildId"), prv_build_id, nullptr);
    plumo_define_accessor(proto, plumo_magic_id_of("permissions"), prv_permissions, nullptr);
    plumo_add_function_if_absent(proto, plumo_magic_id_of("exit"), prv_exit);
    if (Qx_JsAPI_Version_IsSupportedByApp(&kV2)) {
        plumo_define_accessor(proto, plumo_magic_id_of("appTimeoutEnabled"), prv_get_timeout, prv_set_timeout);
    }
    if (Qx_JsAPI_Version_IsSupportedByApp(&kV4)) {
        plumo_define_accessor(proto, plumo_magic_id_of("launchArguments"), prv_launch_arguments, nullptr);
    }
    Qx_JsEngine_Release(proto);
    proto = plumo_create_class_on_global(plumo_magic_id_of("Permissions"), prv_nothing);
    plumo_add_function_if_absent(proto, plumo_magic_id_of("granted"), prv_granted);
    Qx_JsEngine_Release(proto);
}

tQxJsValue Qx_JsAPI_Tovane_Get() {
    tTovaneState* s = prv_state();
    Qx_Plumoport_Assert(s != nullptr && s->module == kQxJsNoValue, "tovane module once", kQxSource, __LINE__);
    s->module = plumo_construct(plumo_magic_id_of("TovaneModule"), nullptr, 0);
    return Qx_JsEngine_Copy(s->module);
}

void Qx_JsAPI_Tovane_Deinit() {
    tTovaneState* s = prv_state();
    if (s == nullptr) {
        return;
    }
    if (s->module != kQxJsNoValue) {
        Qx_JsEngine_Release(s->module);
    }
    Qx_JsAPI_ModuleState_Free(kqx_jsapi_slot_tovane);
}

void Qx_JsAPI_Tovane_Unload() {
    if (Qx_JContext_GetState() == kqx_plumojs_state_failure) {
        Qx_Plumoport_Console_Print(3, "Deinitializing JsAPI without calling 'tovane.onunload'.");
        return;
    }
    tTovaneState* s = prv_state();
    if (s == nullptr || s->module == kQxJsNoValue) {
        return;
    }
    tQxJsValue me = plumo_get_property(s->module, plumo_magic_id_of("me"));
    if (!Qx_JsEngine_IsObject(me)) {
        Qx_JsEngine_Release(me);
        return;
    }
    tQxJsValue handler = plumo_get_property(me, plumo_magic_id_of("onunload"));
    if (Qx_JsEngine_IsFunction(handler)) {
        tQxJsValue undefined = Qx_JsEngine_Undefined();
        plumo_call_and_report(handler, me, &undefined, 1);
        Qx_JsEngine_Release(undefined);
    }
    Qx_JsEngine_Release(handler);
    Qx_JsAPI_Events_Emit(me, plumo_magic_id_of("unload"), kQxJsNoValue);
    Qx_JsEngine_Release(me);
}
