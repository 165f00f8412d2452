// A JavaScript application converting a photo one block row per queue message,
// and filtering sensor-sized blocks of samples.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/qx_bench_folder.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api.h"
#include "qx_libs/plumojs/src/api/qx_js_api_jpeg.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "source/pelu/galem/tests/test_images.h"
#include "tests/support/qx_test_js_env.h"

using Clock = std::chrono::steady_clock;

// Measures two kinds of script work in one engine context: a JPEG decode that advances one queue
// message at a time, and numeric calls made from script loops. main plays the host, taking each
// message from the queue, continuing the decode and running the promise jobs that follow. Results
// come back through script globals, so a run counts as finished once the script's done reads 1.
// The glue context and the queue are made before the script context that is given them, and are
// torn down after it.
static double prv_ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The number is copied out before the value is released, since the handle may not be used after
// that.
static double prv_number(const char* source) {
    tQxJsValue v = Qx_JsEngine_Eval(source, static_cast<uint32_t>(strlen(source)), "bench.js");
    double d = Qx_JsEngine_GetNumber(v);
    Qx_JsEngine_Release(v);
    return d;
}

int main() {
    std::string dir;
    if (!QxBench_EnterTempFolder("qx_js_science_bench", &dir)) {
        return 1;
    }
    QxTestJsEnv_Init();
    constexpr int kSide = 336;
    tTestJpeg jpeg;
    jpeg.width = kSide;
    jpeg.height = kSide;
    jpeg.quality = 90;
    jpeg.pixels.resize(static_cast<size_t>(kSide) * kSide * 3);
    for (size_t i = 0; i < jpeg.pixels.size(); ++i) {
        // A fixed pattern, so each launch decodes the same picture. Byte 1000 is 31000 ^ 1 =
        // 31001, cut to 8 bits: 25.
        jpeg.pixels[i] = static_cast<uint8_t>((i * 31) ^ (i >> 9));
    }
    if (!TestImage_WriteHostFile(QxTestJsEnv_HostPath("/private/data/photo.jpg"), TestImage_Jpeg(jpeg))) {
        printf("js science bench: no fixture\n");
        return 1;
    }
    tQxGuiVimoCtx host = {};
    PELUglueContext* glue = glueCreateContext(&host);
    glueSetSystemContext(glue, &host, nullptr);
    host.glue_context = glue;
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("appqbench", 15, 32);
    tQxJContextOptions options = {};
    options.api_version = {8, 2, 0, ""};
    options.app_queue = queue;
    options.glue_context = glue;
    options.main_script_path = strdup("./index.js");
    if (Qx_JContext_Create(&options) != kqx_ok) {
        printf("js science bench: no context\n");
        return 1;
    }

    constexpr int kRuns = 10;
    double total = 0;
    double longest = 0;
    uint32_t steps = 0;
    for (int run = 0; run < kRuns; ++run) {
        // Setting done back to 0 keeps an earlier run's 1 from passing for this one. The runs
        // share one output path, hence overwrite.
        const char* start =
            "var done = 0; require('jpeg').decode('/private/data/photo.jpg', '/private/data/photo.txi',"
            " {overwrite: true}).then(() => { done = 1; });";
        auto t0 = Clock::now();
        Qx_JsEngine_Release(Qx_JsEngine_Eval(start, static_cast<uint32_t>(strlen(start)), "bench.js"));
        // The starting call blocks the application just as a chunk does, so it competes for the
        // longest step too.
        longest = std::max(longest, prv_ms(Clock::now() - t0));
        for (;;) {
            uint16_t type = 0, subtype = 0;
            uint32_t time = 0, length = 0;
            uint8_t payload[QX_VOS_MSG_MAX_SIZE];
            // With a wait of 0 the loop ends at the first empty queue, so each step has to post
            // its successor before it returns.
            if (Qx_Vos_MsgQueueReceive(queue, 0, &type, &subtype, &time, payload, sizeof(payload), &length) != kqx_ok) {
                break;
            }
            if (type == kqx_msg_js_port && subtype == kQxJsPortJpegChunk) {
                auto s0 = Clock::now();
                plumo_jpeg_continue(payload);
                longest = std::max(longest, prv_ms(Clock::now() - s0));
                ++steps;
            }
            // Promise reactions run as jobs, after every message of whatever type. Their time goes
            // into total but not into longest.
            Qx_JsAPI_Promises_RunJobs();
        }
        total += prv_ms(Clock::now() - t0);
        // Runs reactions still waiting after the last message, so that done is settled before it
        // is read.
        Qx_JsAPI_Promises_RunJobs();
        if (prv_number("done") != 1) {
            printf("js science bench: decode did not finish\n");
            return 1;
        }
        // Collecting here, after total was taken, keeps the cost out of the figures and gives the
        // next run a cleared heap.
        Qx_JsEngine_CollectGarbage();
    }
    // The step count is an integer division: 215 steps over 10 runs print as 21.
    printf("jpeg chunked decode 336x336: %.2f ms per image, %u steps per image, longest step %.3f ms\n", total / kRuns,
           steps / kRuns, longest);

    // sci, x and f are globals, so the two timed scripts below find them ready and pay for the
    // loop and the calls alone.
    const char* setup =
        "var sci = require('scientific'); var L = require('scientific/signal').LinearFilter;"
        "var x = new Float32Array(1000); for (var i = 0; i < 1000; ++i) x[i] = Math.sin(i / 10);"
        "var f = new L(new Float32Array([0.2, 0.3, 0.2]), new Float32Array([1, -0.4, 0.1])); 0";
    Qx_JsEngine_Release(Qx_JsEngine_Eval(setup, static_cast<uint32_t>(strlen(setup)), "bench.js"));
    // Must equal the 2000 written in both loop strings, because it is the divisor: 50 ms for a
    // loop gives 25 us per call.
    constexpr int kCalls = 2000;
    const char* std_loop = "for (var k = 0; k < 2000; ++k) sci.std(x); 0";
    auto t0 = Clock::now();
    Qx_JsEngine_Release(Qx_JsEngine_Eval(std_loop, static_cast<uint32_t>(strlen(std_loop)), "bench.js"));
    const double std_us = prv_ms(Clock::now() - t0) * 1000.0 / kCalls;
    const char* update_loop = "for (var k = 0; k < 2000; ++k) f.update(x); 0";
    t0 = Clock::now();
    Qx_JsEngine_Release(Qx_JsEngine_Eval(update_loop, static_cast<uint32_t>(strlen(update_loop)), "bench.js"));
    const double update_us = prv_ms(Clock::now() - t0) * 1000.0 / kCalls;
    printf("scientific std over 1000 samples: %.2f us per call\n", std_us);
    printf("LinearFilter.update (3 coefficients) over 1000 samples: %.2f us per call\n", update_us);

    Qx_JContext_Destroy();
    Qx_Vos_MsgQueueDelete(queue);
    glueDeleteContext(glue);
    std::filesystem::remove_all(dir);
    return 0;
}
