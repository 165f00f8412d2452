// A JavaScript application's start runs its main script once; the first start
// compiles it into a snapshot, every later start runs the snapshot. A module's
// second require is the cached object.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/qx_bench_folder.h"
#include "qx_libs/plumojs/src/api/qx_js_api.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "tests/support/qx_test_js_env.h"

using Clock = std::chrono::steady_clock;

// An application-sized script: a few hundred functions and a little work.
static std::string prv_script() {
    std::string s;
    for (int i = 0; i < 60; ++i) {
        s += "function f" + std::to_string(i) + "(a, b) { var t = [a, b, " + std::to_string(i) +
             "]; return t.map(function (x) { return x * 2 + " + std::to_string(i) +
             "; }).reduce(function (p, q) { return p + q; }, 0); }\n";
    }
    s += "var total = 0; for (var i = 0; i < 60; ++i) total += this['f' + i](i, 1);\n";
    return s;
}

// The whole start (context and main script) and the main script's part of it.
static double prv_launch_ms(double* script_ms) {
    auto t0 = Clock::now();
    tQxJContextOptions options = {};
    options.api_version = {8, 2, 0, ""};
    options.main_script_path = strdup("./index.js");
    Qx_JContext_Create(&options);
    auto t1 = Clock::now();
    Qx_JsAPI_RunMainScript();
    auto t2 = Clock::now();
    *script_ms += std::chrono::duration<double, std::milli>(t2 - t1).count();
    Qx_JContext_Destroy();
    return std::chrono::duration<double, std::milli>(t2 - t0).count();
}

int main() {
    std::string dir;
    if (!QxBench_EnterTempFolder("qx_js_api_bench", &dir)) {
        return 1;
    }
    QxTestJsEnv_Init();
    mkdir(QxTestJsEnv_HostPath("/mnt/cache").c_str(), 0755);
    QxTestJsEnv_WriteFile("/mnt/assets/index.js", prv_script());
    const std::string snapshot = QxTestJsEnv_HostPath("/mnt/cache/index.js.snapshot");
    double ignored = 0;
    prv_launch_ms(&ignored);  // the engine's own start, once per process
    constexpr int kRuns = 10;
    double cold = 0, warm = 0, cold_script = 0, warm_script = 0;
    for (int i = 0; i < kRuns; ++i) {
        std::remove(snapshot.c_str());
        cold += prv_launch_ms(&cold_script);
        warm += prv_launch_ms(&warm_script);
    }
    cold /= kRuns;
    warm /= kRuns;
    cold_script /= kRuns;
    warm_script /= kRuns;
    printf("js launch: cold (context, compile, save and run) %.2f ms, of it the main script %.2f ms\n", cold,
           cold_script);
    printf("js launch: warm (context, run the snapshot) %.2f ms = %.0f %% of cold (aim 30 %%); main script %.2f ms = "
           "%.0f %% of cold's\n",
           warm, 100.0 * warm / cold, warm_script, 100.0 * warm_script / cold_script);

    tQxJContextOptions options = {};
    options.api_version = {8, 2, 0, ""};
    options.main_script_path = strdup("./index.js");
    Qx_JContext_Create(&options);
    Qx_JsEngine_Release(Qx_JsAPI_RequireModule("clock"));
    const char* src = "for (var i = 0; i < 100000; ++i) require('clock');";
    auto t0 = Clock::now();
    Qx_JsEngine_Release(Qx_JsEngine_Eval(src, strlen(src), "bench.js"));
    double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / 100000;
    printf("js require of a loaded module: %.2f us (aim 50 us)\n", us);
    Qx_JContext_Destroy();

    std::filesystem::remove_all(dir);
    return 0;
}
