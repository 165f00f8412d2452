#include "qx_libs/plumojs/src/api/qx_js_api.h"

#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_fs.h"

void Qx_JsAPI_Init(const tQxJsApiVersion* app_version) {
    plumo_util_init(app_version);
    plumo_magic_str_register();
}

void Qx_JsAPI_Deinit() {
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
    plumo_util_deinit();
}

void Qx_JsAPI_RunMainScript() {
    tQxJContext* record = Qx_JContext_GetRecord();
    if (record == nullptr || record->main_script_path == nullptr) {
        return;
    }
    char* source = nullptr;
    uint32_t size = 0;
    uint32_t rc = Qx_Plumoport_Fs_ReadWholeFile(record->main_script_path, &source, &size);
    if (rc != 0) {
        plumo_logf(4, "Failed to load main script %s", record->main_script_path);
        return;
    }
    plumo_value_t r = Qx_JsEngine_Eval(source, size, record->main_script_path);
    Qx_Plumoport_Fs_FreeWholeFile(source);
    if (Qx_JsEngine_IsError(r)) {
        plumo_print_unhandled(r);
    }
    Qx_JsEngine_Release(r);
}

bool Qx_JsAPI_Promises_HasPending() { return Qx_JsEngine_Exists() && Qx_JsEngine_HasPendingJobs(); }

void Qx_JsAPI_Promises_RunJobs() {
    while (Qx_JsAPI_Promises_HasPending()) {
        plumo_run_one_job();
    }
}
