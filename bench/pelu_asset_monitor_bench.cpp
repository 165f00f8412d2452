// Asset change to reload latency: one save in the watched source tree, the copy
// over the target file and the reload signal on the application's queue.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/qx_bench_folder.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "source/pelu/libpelu/event/event_asset_monitor.h"

namespace {

// Times the trip from rewriting a file in the watched tree to a message arriving on the host's
// queue. main enters a temporary folder first and leaves its path in s_dir, from which the
// benchmark builds the source and target trees. The monitor starts once, before the timed loop,
// and is stopped before the queue and the context are deleted.
std::string s_dir;

void BM_AssetChangeToReloadSignal(benchmark::State& state) {
    tQxGuiVimoCtx host{};
    Qx_Vfs_Init("apps/7/", "/private/data/", nullptr, 0);
    Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
    Qx_Vos_MsgQueueInit();
    PELUglueContext* ctx = glueCreateContext(&host);
    glueSetSystemContext(ctx, &host, nullptr);
    host.glue_context = ctx;
    host.queue = Qx_Vos_MsgQueueCreate("assetb", 32, 64);
    const std::string src = s_dir + "/src", dst = s_dir + "/dst";
    std::filesystem::create_directories(src);
    std::filesystem::create_directories(dst);
    std::ofstream(src + "/main.view") << "v";
    std::ofstream(dst + "/main.view") << "v";
    // The last argument, 1, replaces values inherited from the shell, so the run stays inside its
    // own folder.
    setenv("RESOURCES_DIRECTORY", src.c_str(), 1);
    setenv("RESOURCES_TARGET", dst.c_str(), 1);
    if (start_asset_monitor(ctx) != 0) {
        state.SkipWithError("the monitor did not start");
    } else {
        uint8_t buffer[64];
        int64_t n = 0;
        for (auto _ : state) {
            // The counter makes each save differ from the one before, v1 then v2. The temporary
            // stream closes at the end of the statement, so the file is complete before the wait
            // begins.
            std::ofstream(src + "/main.view") << "<svg id=\"v" << ++n << "\"/>";
            uint16_t type = 0, subtype = 0;
            uint32_t time = 0, length = 0;
            if (Qx_Vos_MsgQueueReceive(host.queue, 30000, &type, &subtype, &time, buffer, sizeof(buffer), &length) !=
                kqx_ok) {
                state.SkipWithError("no reload signal");
                // Leaves only the loop, so the clean-up below still runs.
                break;
            }
        }
    }
    stop_asset_monitor(ctx);
    Qx_Vos_MsgQueueDelete(host.queue);
    glueDeleteContext(ctx);
}
// The thread sleeps while it waits for the message, so CPU time would miss most of the latency.
BENCHMARK(BM_AssetChangeToReloadSignal)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!QxBench_EnterTempFolder("pelu_asset_monitor_bench", &s_dir)) return 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(s_dir, ec);
    return 0;
}
