// Timers and promise jobs of a JavaScript application, driven the way the host
// drives them: the system timers post their expiries to the application queue,
// and the loop hands every message to the runtime.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/qx_bench_folder.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api.h"
#include "qx_libs/plumojs/src/api/qx_js_api_timers.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"
#include "tests/support/qx_test_js_env.h"

using Clock = std::chrono::steady_clock;

// Expiry message taken from the queue to its callbacks done, in milliseconds.
static std::vector<double> s_expire_ms;

static void prv_eval(const char* source) {
    Qx_JsEngine_Release(Qx_JsEngine_Eval(source, static_cast<uint32_t>(strlen(source)), "bench.js"));
}

static double prv_number(const char* source) {
    tQxJsValue v = Qx_JsEngine_Eval(source, static_cast<uint32_t>(strlen(source)), "bench.js");
    double d = Qx_JsEngine_GetNumber(v);
    Qx_JsEngine_Release(v);
    return d;
}

// One message of the application queue, as the host dispatches it; false when
// none came within the wait.
static bool prv_dispatch_one(tQxVosMsgQueueHandle queue, int32_t wait_ms) {
    uint16_t type = 0, subtype = 0;
    uint32_t time = 0, length = 0;
    uint8_t payload[QX_VOS_MSG_MAX_SIZE];
    if (Qx_Vos_MsgQueueReceive(queue, wait_ms, &type, &subtype, &time, payload, sizeof(payload), &length) != kqx_ok) {
        return false;
    }
    if (Qx_JsAPI_Promises_HasPending()) {
        Qx_JsAPI_Promises_RunJobs();
    }
    if (type == kqx_msg_js_jobs) {
        Qx_JsAPI_Promises_RunJobs();
    } else if (type == kqx_msg_timer && subtype == kqx_msg_js_timer) {
        auto t0 = Clock::now();
        Qx_JsAPI_Timers_Expire();
        s_expire_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return true;
}

int main() {
    std::string dir;
    if (!QxBench_EnterTempFolder("qx_js_timers_bench", &dir)) {
        return 1;
    }
    QxTestJsEnv_Init();
    std::thread service([] { Qx_VosTimers_Service(nullptr); });
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("appqbench", 15, 32);
    tQxJContextOptions options = {};
    options.api_version = {8, 2, 0, ""};
    options.app_queue = queue;
    options.main_script_path = strdup("./index.js");
    if (Qx_JContext_Create(&options) != kqx_ok) {
        printf("js timers bench: no context\n");
        return 1;
    }

    Qx_JContext_EnableLimitGc();  // as the host does once the main script ran

    // 200 timeouts of 1 to 20 ms, one after the other, each noting how late it ran.
    constexpr int kTimers = 200;
    prv_eval(
        "var late = []; var n = 0;"
        "function arm() { var d = 1 + (n * 7) % 20; var due = Date.now() + d;"
        "  setTimeout(function () { late.push(Date.now() - due); if (++n < 200) arm(); }, d); }"
        "arm();");
    auto deadline = Clock::now() + std::chrono::seconds(30);
    // The script is asked how far it got only now and then: every evaluation
    // costs the small application heap a compiled script.
    uint32_t messages = 0;
    while (Clock::now() < deadline) {
        if (!prv_dispatch_one(queue, 100) || (++messages % 8) == 0) {
            Qx_JsEngine_CollectGarbage();
            if (prv_number("n") >= kTimers) {
                break;
            }
        }
    }
    std::vector<double> late;
    for (int i = 0; i < kTimers; ++i) {
        std::string s = "late[" + std::to_string(i) + "]";
        late.push_back(prv_number(s.c_str()));
    }
    std::sort(late.begin(), late.end());
    std::sort(s_expire_ms.begin(), s_expire_ms.end());
    printf("js timer lateness, expiry message to callback done: p50 %.3f ms, p99 %.3f ms (aim p99 < 5 ms)\n",
           s_expire_ms[s_expire_ms.size() / 2], s_expire_ms[static_cast<size_t>(0.99 * (s_expire_ms.size() - 1))]);
    printf("js timer lateness, due time to callback (system timer included, whole ms): p50 %.0f ms, p99 %.0f ms\n",
           late[late.size() / 2], late[static_cast<size_t>(0.99 * (late.size() - 1))]);

    // A chain of reactions: every job queues the next, one jobs message each.
    // A chain of reactions, made in rounds that fit the application's heap.
    constexpr int kRounds = 50;
    constexpr int kChain = 200;
    constexpr int kJobs = kRounds * kChain;
    prv_eval("var done = 0;");
    double s = 0;
    for (int round = 0; round < kRounds; ++round) {
        prv_eval(
            "var p = Promise.resolve(); for (var i = 0; i < 200; ++i) p = p.then(function () { ++done; }); p = null;");
        auto t0 = Clock::now();
        // A jobs message per job: the chain is through after kChain of them.
        for (int m = 0; m < kChain && prv_dispatch_one(queue, 1000); ++m) {
        }
        s += std::chrono::duration<double>(Clock::now() - t0).count();
        Qx_JsEngine_CollectGarbage();
    }
    printf("js promise jobs, one per jobs message: %.0f jobs/s (%.0f of %d jobs ran)\n", prv_number("done") / s,
           prv_number("done"), kJobs);

    Qx_JContext_Destroy();
    Qx_Vos_MsgQueueDelete(queue);
    Qx_VosTimers_Stop();
    service.join();
    std::filesystem::remove_all(dir);
    return 0;
}
