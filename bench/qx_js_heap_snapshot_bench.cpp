// A heap snapshot of a JavaScript application whose own objects take about
// 1 MB of the engine's heap: the walk over every item and reference and the
// CBOR document streamed to the cache folder through the writer's buffer.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/qx_bench_folder.h"
#include "qx_libs/plumojs/src/common/qx_js_debugger.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "tests/support/qx_test_js_env.h"

static double prv_eval(const char* source) {
    tQxJsValue v = Qx_JsEngine_Eval(source, static_cast<uint32_t>(strlen(source)), "bench.js");
    double n = Qx_JsEngine_GetNumber(v);
    Qx_JsEngine_Release(v);
    return n;
}

int main() {
    std::string dir;
    if (!QxBench_EnterTempFolder("qx_js_heap_snapshot_bench", &dir)) {
        return 1;
    }
    QxTestJsEnv_Init();
    mkdir(QxTestJsEnv_HostPath("/mnt/cache").c_str(), 0755);
    // An engine context of its own, with room for the records (an application's
    // context is smaller).
    const tQxJsEngineHooks hooks = {};
    if (Qx_JsEngine_Create(32u << 20, &hooks) != kqx_ok) {
        fprintf(stderr, "no JavaScript context\n");
        return 1;
    }
    Qx_JsEngine_CollectGarbage();
    tQxJsHeapStats before = {};
    Qx_JsEngine_GetHeapStats(&before);
    // Records of a few small objects and strings each, grown until the scripts
    // hold about 1 MB.
    prv_eval(
        "var records = []; function grow(n) { for (var i = 0; i < n; ++i) records.push({id: i, name: 'record ' + i,"
        " tags: ['a' + i, 'b'], at: {x: i, y: -i}}); return records.length; }");
    tQxJsHeapStats now = {};
    double count = 0;
    for (int i = 0; i < 400; ++i) {
        count = prv_eval("grow(250)");
        Qx_JsEngine_CollectGarbage();
        Qx_JsEngine_GetHeapStats(&now);
        if (now.used - before.used >= 1000000) {
            break;
        }
    }

    constexpr int kRuns = 10;
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!Qx_JsDebugger_CaptureHeapSnapshot("/mnt/cache/heapsnapshot.cbor")) {
            fprintf(stderr, "the snapshot failed\n");
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    struct stat st = {};
    stat(QxTestJsEnv_HostPath("/mnt/cache/heapsnapshot.cbor").c_str(), &st);
    uint32_t nodes = 0;
    uint32_t edges = 0;
    tQxJsHeapSink counter = {nullptr, nullptr, nullptr};
    Qx_JsEngine_WalkHeapGraph(&counter, &nodes, &edges);
    std::sort(ms.begin(), ms.end());
    printf(
        "heap snapshot of a %.2f MB script heap (%.0f records): %.1f ms (median of %d), %lld bytes, %u nodes, "
        "%u edges\n",
        static_cast<double>(now.used - before.used) / 1e6, count, ms[ms.size() / 2], kRuns,
        static_cast<long long>(st.st_size), nodes, edges);
    Qx_JsEngine_Destroy();
    return 0;
}
