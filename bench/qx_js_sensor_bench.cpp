// An accelerometer at 100 Hz with a batch of 25 in a JavaScript application:
// the hub is fed ten samples at a time (what it holds after 100 ms), the
// application queue's announcement is handed to the runtime as the host does,
// and the script reads each full batch. Prints the CPU time one second of
// samples costs and the collections the engine ran, per stretch of samples.
#include <time.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/qx_bench_folder.h"
#include "products/common/src/vimo_stubs/qx_service_sensorhub_sim.h"
#include "qx_libs/plumojs/src/api/qx_js_api_sensor.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_js_env.h"

static double prv_cpu_seconds() {
    struct timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

static double prv_number(const char* source) {
    tQxJsValue v = Qx_JsEngine_Eval(source, static_cast<uint32_t>(strlen(source)), "bench.js");
    double d = Qx_JsEngine_GetNumber(v);
    Qx_JsEngine_Release(v);
    return d;
}

// Feeds count samples, ten per hub batch, each announcement dispatched.
static void prv_feed(tQxVosMsgQueueHandle queue, uint32_t count, uint32_t* next) {
    for (uint32_t done = 0; done < count; done += 10) {
        tQxSensorBatch b = {};
        b.count = 10;
        for (uint32_t i = 0; i < 10; ++i) {
            b.samples[i].time = *next;
            b.samples[i].axes[0] = static_cast<int16_t>(*next % 1000);
            ++*next;
        }
        Qx_ServiceSensorHub_InjectSample(kqx_sensor_accelerometer, &b);
        uint16_t type = 0, subtype = 0;
        uint32_t time = 0, length = 0;
        uint8_t payload[QX_VOS_MSG_MAX_SIZE];
        while (Qx_Vos_MsgQueueReceive(queue, 0, &type, &subtype, &time, payload, sizeof(payload), &length) == kqx_ok) {
            if (type == kqx_msg_accelerometer) {
                Qx_JsAPI_Sensor_Dispatch(kqx_js_sensor_accelerometer, nullptr);
            }
        }
    }
}

int main() {
    std::string dir;
    if (!QxBench_EnterTempFolder("qx_js_sensor_bench", &dir)) {
        return 1;
    }
    QxTestJsEnv_Init();
    Qx_ServiceSensorHub_Init();
    Qx_Vos_SetDefaultProcessId(5);
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("appqbench", 15, 32);
    tQxJContextOptions options = {};
    options.api_version = {8, 2, 0, ""};
    options.app_queue = queue;
    options.main_script_path = strdup("./index.js");
    if (Qx_JContext_Create(&options) != kqx_ok) {
        printf("js sensor bench: no context\n");
        return 1;
    }
    Qx_JContext_EnableLimitGc();
    const char* script =
        "var a = new (require('accelerometer').Accelerometer)({frequency: 100, batch: 25});"
        "var batches = 0, sum = 0;"
        "a.onreading = function () { var x = a.readings.x; ++batches; sum += x[0] + x[24]; };"
        "a.start(); 0";
    Qx_JsEngine_Release(Qx_JsEngine_Eval(script, static_cast<uint32_t>(strlen(script)), "bench.js"));

    uint32_t next = 1;
    prv_feed(queue, 100, &next);  // past the port's start-up drop
    const double start_batches = prv_number("batches");
    // Stretches of growing length: the collections should follow the batches
    // (one readings object each), never the samples within them.
    const uint32_t stretches[] = {10000, 20000, 40000, 80000};
    double cpu_total = 0;
    uint32_t samples_total = 0;
    for (uint32_t samples : stretches) {
        uint64_t major0 = 0, minor0 = 0, major1 = 0, minor1 = 0;
        Qx_JsEngine_GetGcCounts(&major0, &minor0);
        double t0 = prv_cpu_seconds();
        prv_feed(queue, samples, &next);
        double cpu = prv_cpu_seconds() - t0;
        Qx_JsEngine_GetGcCounts(&major1, &minor1);
        cpu_total += cpu;
        samples_total += samples;
        printf(
            "js accelerometer 100 Hz batch 25, %u samples (%u s of data): %.3f ms CPU per second of samples;"
            " collections major %llu, minor %llu (%.2f major per 1000 batches)\n",
            samples, samples / 100, cpu * 1000.0 / (samples / 100.0), static_cast<unsigned long long>(major1 - major0),
            static_cast<unsigned long long>(minor1 - minor0),
            static_cast<double>(major1 - major0) * 1000.0 / (samples / 25.0));
    }
    double batches = prv_number("batches") - start_batches;
    printf(
        "js accelerometer 100 Hz batch 25: %.3f ms CPU per second of samples over %u samples"
        " (%.0f reading notifications, %u expected)\n",
        cpu_total * 1000.0 / (samples_total / 100.0), samples_total, batches, samples_total / 25);

    Qx_JContext_Destroy();
    Qx_Vos_MsgQueueDelete(queue);
    std::filesystem::remove_all(dir);
    return 0;
}
