// A JavaScript application's start runs its main script once; the first start
// compiles it into a snapshot, every later start runs the snapshot, in a
// context made ahead while the thread was idle, with the snapshot read, checked
// and decoded ahead as well. A module's second require is
// the cached object.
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

// One launch's figures: the whole start (context and main script), the main
// script's part of it, and the making of the context ahead (off the launch
// path, while the thread is idle) when the launch takes one.
struct tLaunch {
    double total = 0;
    double script = 0;
    double ahead = 0;
};

static void prv_launch(bool made_ahead, tLaunch* sum) {
    static const tQxJsApiVersion kVersion = {8, 2, 0, ""};
    if (made_ahead) {
        auto p0 = Clock::now();
        Qx_JContext_PrepareFor(&kVersion, "./index.js");
        sum->ahead += std::chrono::duration<double, std::milli>(Clock::now() - p0).count();
    }
    auto t0 = Clock::now();
    tQxJContextOptions options = {};
    options.api_version = kVersion;
    options.main_script_path = strdup("./index.js");
    Qx_JContext_Create(&options);
    auto t1 = Clock::now();
    Qx_JsAPI_RunMainScript();
    auto t2 = Clock::now();
    sum->script += std::chrono::duration<double, std::milli>(t2 - t1).count();
    sum->total += std::chrono::duration<double, std::milli>(t2 - t0).count();
    Qx_JContext_Destroy();
}

static void prv_average(tLaunch* l, int runs) {
    l->total /= runs;
    l->script /= runs;
    l->ahead /= runs;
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
    tLaunch ignored;
    prv_launch(false, &ignored);  // the engine's own start, once per process
    constexpr int kRuns = 10;
    // Interleaved, so that the machine's load falls on all three alike.
    tLaunch cold, warm_ahead, warm_on_path;
    for (int i = 0; i < kRuns; ++i) {
        std::remove(snapshot.c_str());
        prv_launch(false, &cold);
        prv_launch(true, &warm_ahead);
        prv_launch(false, &warm_on_path);
    }
    prv_average(&cold, kRuns);
    prv_average(&warm_ahead, kRuns);
    prv_average(&warm_on_path, kRuns);
    tQxJContextWarmStats stats = {};
    Qx_JContext_GetWarmStats(&stats);
    printf("js launch: cold (context, compile, save and run) %.2f ms, of it the main script %.2f ms\n", cold.total,
           cold.script);
    printf(
        "js launch: warm (context and snapshot made ready ahead, run it) %.2f ms = %.0f %% of cold (aim 30 %%); main "
        "script %.2f ms; making the context ahead, while idle: %.2f ms (%u of %u launches took one)\n",
        warm_ahead.total, 100.0 * warm_ahead.total / cold.total, warm_ahead.script, warm_ahead.ahead, stats.taken,
        kRuns);
    printf("js launch: warm with the context made on the launch path %.2f ms = %.0f %% of cold; main script %.2f ms\n",
           warm_on_path.total, 100.0 * warm_on_path.total / cold.total, warm_on_path.script);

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

    // The first require of a few modules, as a main script's first lines do.
    const char* modules =
        "['fs', 'clock', 'cbor', 'util', 'crypto', 'system', 'power', 'device'].forEach(function (n) { require(n); })";
    double first_launch_ms = 0;
    double later_launches_ms = 0;
    for (int i = 0; i <= kRuns; ++i) {
        options.main_script_path = strdup("./index.js");
        Qx_JContext_Create(&options);
        auto m0 = Clock::now();
        Qx_JsEngine_Release(Qx_JsEngine_Eval(modules, strlen(modules), "bench.js"));
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - m0).count();
        (i == 0 ? first_launch_ms : later_launches_ms) += ms;
        Qx_JContext_Destroy();
    }
    printf("js first require of 8 modules: %.2f ms in the process's first launch, %.2f ms in later ones\n",
           first_launch_ms, later_launches_ms / kRuns);

    // Small whole-file reads in a loop: each asks the heap budget for room
    // first, and the application keeps what it read.
    QxTestJsEnv_WriteFile("/private/data/small.bin", std::string(1024, 'r'));
    options.main_script_path = strdup("./index.js");
    Qx_JContext_Create(&options);
    Qx_JContext_EnableLimitGc();
    const char* reads =
        "var fs = require('fs'); var kept = [];"
        " for (var i = 0; i < 2000; ++i) { var b = fs.readFileSync('/private/data/small.bin');"
        " if (i % 50 === 0) kept.push(b); }";
    auto r0 = Clock::now();
    Qx_JsEngine_Release(Qx_JsEngine_Eval(reads, strlen(reads), "bench.js"));
    double read_us = std::chrono::duration<double, std::micro>(Clock::now() - r0).count() / 2000;
    uint64_t major = 0, minor = 0;
    Qx_JsEngine_GetGcCounts(&major, &minor);
    printf("js readFileSync of a 1 KB file, budget check included: %.1f us (%llu collections in 2000 reads)\n", read_us,
           static_cast<unsigned long long>(major));
    Qx_JContext_Destroy();

    std::filesystem::remove_all(dir);
    return 0;
}
