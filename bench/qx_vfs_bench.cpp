// What every file access pays for mapping a watch path onto the host, and what
// the key-value store costs per key: the settings, the application table and
// every application's data go through it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/qx_bench_folder.h"
#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

static std::atomic<bool> s_app_ready{false};

static void prv_app_init(void*) {
    Qx_Vfs_Init("apps/5/", "/private/data/", nullptr, 0);
    s_app_ready = true;
}

// The goal is a ratio to one stat of the host path the resolution gives, so
// both are timed in the same run: resolve_us, stat_us and resolve_per_stat.
template <typename tResolve>
static void prv_resolve_against_stat(benchmark::State& state, tResolve resolve) {
    char host[kQxVfsHostPathMax];
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        resolve(host);
        benchmark::DoNotOptimize(host);
    }
    const double resolve_us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    const int stats = 20000;
    struct stat st;
    const auto stat_start = std::chrono::steady_clock::now();
    for (int i = 0; i < stats; ++i) {
        benchmark::DoNotOptimize(stat(host, &st));
    }
    const double stat_us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - stat_start).count() / stats;
    state.counters["resolve_us"] = resolve_us;
    state.counters["stat_us"] = stat_us;
    state.counters["resolve_per_stat"] = stat_us > 0 ? resolve_us / stat_us : 0;
    // The aim beside the figure: a resolution costs at most two stats of its result.
    state.counters["aim_per_stat"] = 2.0;
}

static void BM_VfsResolveSystemPath(benchmark::State& state) {
    prv_resolve_against_stat(
        state, [](char* host) { Qx_Vfs_ResolveHostPath("/mnt/sysassets/fonts/Regular.ttf", host, nullptr); });
}
BENCHMARK(BM_VfsResolveSystemPath);

// Makes the system font file "Present.ttf" the cases of a file that is there
// resolve; false (the benchmark skipped) when it cannot be made.
static bool prv_make_present_font(benchmark::State& state) {
    char root[kQxVfsPathMax];
    Qx_Vfs_GetRootPath(root);
    const std::string file = std::string(root) + "Resources/fonts/Present.ttf";
    FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) {
        state.SkipWithError("font file not made");
        return false;
    }
    std::fclose(f);
    return true;
}

// A file that is there: the look-up finds every part, and the stat reads it.
static void BM_VfsResolveExistingFile(benchmark::State& state) {
    if (!prv_make_present_font(state)) {
        return;
    }
    prv_resolve_against_stat(
        state, [](char* host) { Qx_Vfs_ResolveHostPath("/mnt/sysassets/fonts/Present.ttf", host, nullptr); });
}
BENCHMARK(BM_VfsResolveExistingFile);

// An application's relative path: working folder, per-app row, own-folder check.
static void BM_VfsResolveAppRelativePath(benchmark::State& state) {
    prv_resolve_against_stat(state, [](char* host) { Qx_Vfs_ResolveHostPathAs(5, "notes/today.txt", host, nullptr); });
}
BENCHMARK(BM_VfsResolveAppRelativePath);

// An application reading the system's resources: its own-folder check also
// asks whether "apps" is what it seems (a file that is not there).
static void BM_VfsResolveAppSystemPath(benchmark::State& state) {
    prv_resolve_against_stat(
        state, [](char* host) { Qx_Vfs_ResolveHostPathAs(5, "/mnt/sysassets/fonts/Regular.ttf", host, nullptr); });
}
BENCHMARK(BM_VfsResolveAppSystemPath);

// The same for a system file that is there, as an application's fonts and
// pictures are: one look-up through "apps" answers both questions.
static void BM_VfsResolveAppSystemFile(benchmark::State& state) {
    if (!prv_make_present_font(state)) {
        return;
    }
    prv_resolve_against_stat(
        state, [](char* host) { Qx_Vfs_ResolveHostPathAs(5, "/mnt/sysassets/fonts/Present.ttf", host, nullptr); });
}
BENCHMARK(BM_VfsResolveAppSystemFile);

// With an overlay root, a file the root lacks is looked for under both; the
// stat is of the overlay's path.
static void BM_VfsResolveOverlayOnlyFile(benchmark::State& state) {
    const std::string overlay = std::filesystem::current_path().string() + "/overlay";
    std::error_code ec;
    std::filesystem::create_directories(overlay + "/Resources/fonts", ec);
    FILE* f = std::fopen((overlay + "/Resources/fonts/Overlay.ttf").c_str(), "wb");
    if (f == nullptr) {
        state.SkipWithError("overlay file not made");
        return;
    }
    std::fclose(f);
    Qx_Vfs_SetOverlayRoot(overlay.c_str());
    prv_resolve_against_stat(
        state, [](char* host) { Qx_Vfs_ResolveHostPath("/mnt/sysassets/fonts/Overlay.ttf", host, nullptr); });
    Qx_Vfs_SetOverlayRoot(nullptr);
}
BENCHMARK(BM_VfsResolveOverlayOnlyFile);

// 1,000 keys of 64 bytes written then read back; the counters give µs per operation.
static void BM_KvWriteRead1000Keys(benchmark::State& state) {
    tQxHandle h = 0;
    if (Qx_Kv_Open(30, &h) != kqx_ok) {
        state.SkipWithError("store did not open");
        return;
    }
    uint8_t value[64];
    uint8_t back[64];
    for (size_t i = 0; i < sizeof(value); ++i) {
        value[i] = static_cast<uint8_t>(i);
    }
    double write_us = 0;
    double read_us = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (uint16_t k = 0; k < 1000; ++k) {
            Qx_Kv_Write(h, k, sizeof(value), value);
        }
        auto t1 = std::chrono::steady_clock::now();
        for (uint16_t k = 0; k < 1000; ++k) {
            uint16_t len = 0;
            Qx_Kv_Read(h, k, sizeof(back), &len, back);
        }
        auto t2 = std::chrono::steady_clock::now();
        write_us += std::chrono::duration<double, std::micro>(t1 - t0).count();
        read_us += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    const double ops = 1000.0 * static_cast<double>(state.iterations());
    state.counters["write_us_per_key"] = write_us / ops;
    state.counters["read_us_per_key"] = read_us / ops;
    Qx_Kv_Close(h);
}
BENCHMARK(BM_KvWriteRead1000Keys)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The file-system root is the working folder: keep it out of the tree.
    std::string dir;
    if (!QxBench_EnterTempFolder("qx_vfs_bench", &dir)) {
        return 2;
    }
    Qx_Vos_SetDefaultProcessId(112);
    Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
    Qx_Kv_Init();
    tQxVosThreadDesc desc{};
    desc.name = "BenchApp";
    desc.entry = prv_app_init;
    desc.process_id = 5;
    desc.one = 1;
    Qx_Vos_ThreadCreate(&desc, nullptr, nullptr);
    while (!s_app_ready) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
