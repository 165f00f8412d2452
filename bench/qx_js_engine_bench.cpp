// A JavaScript application creates its engine context when its window exists, so
// creation is part of every start; property reads by name id and native calls
// are the runtime's inner loop; the memory per context decides how many
// applications and services can live side by side.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/qx_bench_folder.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

using Clock = std::chrono::steady_clock;

// Times context creation, property reads and native calls in turn on the main thread, then weighs
// four contexts held open on threads of their own. The engine calls take no context argument, so
// each section creates its context first and destroys it before the next begins. The memory figure
// is the difference between two readings of the process's resident size, one before the threads
// start and one while all of them hold a context.
static long prv_rss_kb() {
    FILE* f = fopen("/proc/self/statm", "r");
    long pages = 0;
    long resident = 0;
    if (f != nullptr) {
        // The second field of statm is the resident size; a missing or unreadable file gives 0.
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        fclose(f);
    }
    // The field counts pages, taken here as 4 KB each: 2500 pages give 10000 KB.
    return resident * 4;
}

// Adds one to its first argument, or returns 0 when called without any.
static tQxJsValue prv_native(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return Qx_JsEngine_Number(argc > 0 ? Qx_JsEngine_GetNumber(args[0]) + 1 : 0);
}

int main() {
    std::string dir;
    if (!QxBench_EnterTempFolder("qx_js_engine_bench", &dir)) {
        return 1;
    }
    // The first context also starts the engine for the process; report it apart.
    auto t0 = Clock::now();
    Qx_JsEngine_Create(256 * 1024, nullptr);
    Qx_JsEngine_Destroy();
    double first_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    constexpr int kContexts = 20;
    t0 = Clock::now();
    for (int i = 0; i < kContexts; ++i) {
        Qx_JsEngine_Create(256 * 1024, nullptr);
        Qx_JsEngine_Destroy();
    }
    double create_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / kContexts;
    printf("js context: first creation (engine start included) %.2f ms\n", first_ms);
    printf("js context: creation and destruction %.2f ms (aim 50 ms)\n", create_ms);

    Qx_JsEngine_Create(256 * 1024, nullptr);
    const char* src = "var obj = {steps: 42}; obj";
    tQxJsValue obj = Qx_JsEngine_Eval(src, strlen(src), "bench.js");
    // The name is turned into its id once, outside the loop, so the loop times only the read and
    // the release of its result.
    const uint32_t steps_id = Qx_JsEngine_NameId(Qx_JsEngine_StringZ("steps"));
    constexpr int kGets = 200000;
    t0 = Clock::now();
    for (int i = 0; i < kGets; ++i) {
        Qx_JsEngine_Release(Qx_JsEngine_GetById(obj, steps_id));
    }
    double get_ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kGets;
    printf("js property get by id: %.0f ns\n", get_ns);

    tQxJsValue fn = Qx_JsEngine_Function(prv_native);
    tQxJsValue name = Qx_JsEngine_StringZ("inc");
    tQxJsValue global = Qx_JsEngine_Global();
    Qx_JsEngine_Release(Qx_JsEngine_Set(global, name, fn));
    // The result of each call feeds the next, so x ends at 200000. The figure also carries the
    // script's compilation and loop overhead, and the divisor below must match this count.
    const char* loop = "var x = 0; for (var i = 0; i < 200000; i++) x = inc(x); x";
    t0 = Clock::now();
    Qx_JsEngine_Release(Qx_JsEngine_Eval(loop, strlen(loop), "bench.js"));
    double call_ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / 200000;
    printf("js native call from script (trampoline): %.0f ns\n", call_ns);
    tQxJsHeapStats stats = {};
    Qx_JsEngine_GetHeapStats(&stats);
    printf("js context: engine heap at start %llu bytes\n", static_cast<unsigned long long>(stats.baseline));
    Qx_JsEngine_Release(obj);
    Qx_JsEngine_Release(fn);
    Qx_JsEngine_Release(name);
    Qx_JsEngine_Destroy();

    // Memory: contexts held open on their own threads at once.
    constexpr int kLive = 4;
    long before = prv_rss_kb();
    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    std::atomic<bool> done{false};
    for (int i = 0; i < kLive; ++i) {
        threads.emplace_back([&] {
            Qx_JsEngine_Create(128 * 1024, nullptr);
            // Counted only after the context exists, so the main thread's wait ends when all four
            // are in place.
            ++ready;
            while (!done.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            Qx_JsEngine_Destroy();
        });
    }
    while (ready.load() < kLive) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Has to be read before done is set, because the threads destroy their contexts as soon as
    // they see it.
    long during = prv_rss_kb();
    done = true;
    for (std::thread& t : threads) {
        t.join();
    }
    // The growth includes the threads' own stacks as well. The division drops the remainder: 8194
    // KB over 4 contexts prints 2048.
    printf("js context: resident memory per live context %ld KB\n", (during - before) / kLive);
    // Steps out of the temporary folder before deleting it; if that fails, the folder stays.
    if (chdir("/") == 0) {
        std::filesystem::remove_all(dir);
    }
    return 0;
}
