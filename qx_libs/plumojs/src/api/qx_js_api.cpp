#include "qx_libs/plumojs/src/api/qx_js_api.h"

#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api_console.h"
#include "qx_libs/plumojs/src/api/qx_js_api_events.h"
#include "qx_libs/plumojs/src/api/qx_js_api_timers.h"
#include "qx_libs/plumojs/src/api/qx_js_api_tovane.h"
#include "qx_libs/plumojs/src/api/qx_js_api_exec.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/api/vimo/qx_js_api_svg.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_fs.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api.cpp";

void Qx_JsAPI_Init(const tQxJsApiVersion* app_version) {
    plumo_util_init(app_version);
    plumo_magic_str_register();
    Qx_JsAPI_Promises_Init();
    Qx_JsAPI_Events_Init();
    Qx_JsAPI_ScriptEntry_Init();
    Qx_JsAPI_Timers_Init();
    Qx_JsAPI_Console_Init();
    if (Qx_Plumoport_GetProcessType() != kqx_plumoport_process_service) {
        Qx_JsAPI_AnimationFrames_Init();
        Qx_JsAPI_Svg_Init();
    }
    Qx_JsAPI_Require_Init();
}

void Qx_JsAPI_Start() { Qx_JsAPI_Timers_Start(); }

void Qx_JsAPI_Deinit() {
    uint32_t state = Qx_JContext_GetState();
    Qx_Plumoport_Assert(state == kqx_plumojs_state_deinitializing || state == kqx_plumojs_state_failure,
                        "state == deinitializing || state == failure", kQxSource, __LINE__);
    Qx_JsAPI_Tovane_Unload();
    tQxJsHeapStats stats = {};
    Qx_JsEngine_GetHeapStats(&stats);
    tQxPlumoAnnotation a = {};
    a.type = 3;
    a.subtype = 1;
    a.header[0] = 14;
    uint32_t figures[2] = {static_cast<uint32_t>(stats.peak), 0};
    memcpy(a.data, figures, sizeof(figures));
    a.length = sizeof(figures);
    Qx_Plumoport_WriteAnnotation(&a);
    Qx_JsAPI_Require_Deinit();
    Qx_JsAPI_Svg_Deinit();
    if (Qx_Plumoport_GetProcessType() != kqx_plumoport_process_service) {
        Qx_JsAPI_AnimationFrames_Deinit();
    }
    Qx_JsAPI_Timers_Deinit();
    Qx_JsAPI_Events_Deinit();
    Qx_JsAPI_Promises_Deinit();
    plumo_util_deinit();
}
