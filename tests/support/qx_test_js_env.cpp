/*
 * Brings up settings, one application's file view and a JavaScript runtime, then evaluates source
 * text to a plain string. Init comes before the file helpers, whose virtual paths are resolved
 * through that view, and StartRuntime before Eval.
 */
#include "tests/support/qx_test_js_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "tests/support/qx_test_settings.h"

void QxTestJsEnv_Init() {
    static bool once = false;
    // Settings start only on the first call, but the file system set-up below runs on every call.
    if (!once) {
        QxTestSettings_Init();
        once = true;
    }
    Qx_Vfs_Init("apps/5/", "/private/data/", nullptr, 0);
}

std::string QxTestJsEnv_HostPath(const std::string& path) {
    // Zeroed, so a resolve that writes nothing gives an empty string.
    char host[kQxVfsHostPathMax] = {};
    eQxVfsAccess access = kqx_vfs_access_none;
    Qx_Vfs_ResolveHostPath(path.c_str(), host, &access);
    return host;
}

void QxTestJsEnv_WriteFile(const std::string& path, const std::string& text) {
    std::string host = QxTestJsEnv_HostPath(path);
    FILE* f = fopen(host.c_str(), "wb");
    // A failed assertion leaves only this helper; the calling test goes on unless it checks for
    // the failure.
    ASSERT_NE(nullptr, f) << host;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// Blocks come back zero-filled, which plain malloc would not give.
static void* prv_alloc(void*, uint32_t size) { return calloc(1, size); }
static void prv_free(void*, void* block) { free(block); }

void QxTestJsEnv_StartRuntime() {
    tQxPlumoportInit init = {};
    init.alloc = prv_alloc;
    init.free = prv_free;
    init.extra_count = kQxPlumoportRuntimeExtraFields;
    Qx_Plumoport_Init(&init);
    ASSERT_EQ(kqx_ok, Qx_JsEngine_Create(256 * 1024, nullptr));
    plumo_util_init(Qx_JsAPI_Version_GetCurrent());
}

// Takes the layers down in the reverse of the order they were started.
void QxTestJsEnv_StopRuntime() {
    plumo_util_deinit();
    Qx_JsEngine_Destroy();
    Qx_Plumoport_Deinit();
}

std::string QxTestJsEnv_Eval(const std::string& source, const char* thrown_prefix) {
    tQxJsValue r = Qx_JsEngine_Eval(source.c_str(), static_cast<uint32_t>(source.size()), "t.js");
    // Passing one byte less than the size below keeps the last byte zero, so the text ends within
    // the array however long the value is.
    char text[512] = {};
    std::string out;
    if (Qx_JsEngine_IsError(r)) {
        // The thrown value is released on its own, apart from the result r, which is released on
        // both paths.
        tQxJsValue thrown = Qx_JsEngine_ErrorValue(r);
        plumo_value_to_cstring(thrown, text, sizeof(text) - 1);
        Qx_JsEngine_Release(thrown);
        out = std::string(thrown_prefix) + text;
    } else {
        plumo_value_to_cstring(r, text, sizeof(text) - 1);
        out = text;
    }
    Qx_JsEngine_Release(r);
    return out;
}
