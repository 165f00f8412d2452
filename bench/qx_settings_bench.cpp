// Settings are read on almost every screen an application draws: once cached, a
// read must cost a copy under the settings lock and never touch the store. The
// display service re-arms its ambient-light timer every 30 ms while the display
// is on, so its idle cost is what the simulator pays all the time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "bench/qx_bench_folder.h"
#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_settings/qx_settings_mgr.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qxsys_init_tracking.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

static void BM_SettingsCachedGet(benchmark::State& state) {
    uint32_t locale = 0;
    QxSystemSettings_Get(kqx_system_setting_locale, &locale, sizeof(locale));
    for (auto _ : state) {
        QxSystemSettings_Get(kqx_system_setting_locale, &locale, sizeof(locale));
        benchmark::DoNotOptimize(locale);
    }
}
BENCHMARK(BM_SettingsCachedGet);

// The last row of the definition table: the longest definition search.
static void BM_SettingsCachedGetLastRow(benchmark::State& state) {
    uint32_t value = 0;
    for (auto _ : state) {
        QxSystemSettings_Get(kqx_system_setting_status_indicators, &value, sizeof(value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_SettingsCachedGetLastRow);

static void BM_SettingsCachedGetRecord(benchmark::State& state) {
    uint32_t aod[10] = {};
    for (auto _ : state) {
        QxSystemSettings_Get(kqx_system_setting_aod_enabled, aod, sizeof(aod));
        benchmark::DoNotOptimize(aod);
    }
}
BENCHMARK(BM_SettingsCachedGetRecord);

static void BM_SettingsGetThroughHandle(benchmark::State& state) {
    const int32_t handle = Qx_SettingsMgr_Open(QX_SETTINGS_PROVIDER_SYSTEM, 0);
    uint16_t delay = 0;
    uint32_t length = 0;
    for (auto _ : state) {
        Qx_SettingsMgr_Get(handle, kqx_system_setting_backlight_delay, &delay, sizeof(delay), &length);
        benchmark::DoNotOptimize(delay);
    }
    Qx_SettingsMgr_Close(handle);
}
BENCHMARK(BM_SettingsGetThroughHandle);

static void BM_SettingsGetPrimitive(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(QxSystemSettings_Get_Primitive(kqx_system_setting_groupSize));
    }
}
BENCHMARK(BM_SettingsGetPrimitive);

// A write that changes the value: cache, store record and the announcement.
static void BM_SettingsPutChanged(benchmark::State& state) {
    uint32_t value = 0;
    for (auto _ : state) {
        value ^= 1;
        QxSystemSettings_Put(kqx_system_setting_vibe, &value, sizeof(value));
    }
}
BENCHMARK(BM_SettingsPutChanged);

static double prv_cpu_seconds() {
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The real "Display" thread and the timer thread, idle with the display on.
static void prv_display_idle_cpu() {
    Qxsys_InitTracking_Init();
    for (uint32_t stage = 1; stage <= 8; ++stage) {
        Qxsys_InitTracking_SetStage(stage);
    }
    Qx_ServiceDisplay_Init();
    std::thread timers([] { Qx_VosTimers_Service(nullptr); });
    tQxVosThreadDesc desc{};
    desc.name = "Display";
    desc.entry = Qx_ServiceDisplay_thread;
    desc.process_id = 112;
    desc.one = 1;
    Qx_Vos_ThreadCreate(&desc, nullptr, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double cpu_before = prv_cpu_seconds();
    const auto wall_before = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double cpu = prv_cpu_seconds() - cpu_before;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
    printf(
        "Display thread idle (display on, 30 ms ambient timer), with the timer thread: %.3f%% of one core "
        "(%.1f ms CPU in %.2f s)\n",
        100.0 * cpu / wall, cpu * 1000.0, wall);
    fflush(stdout);
    Qx_VosTimers_Stop();
    timers.join();
}

int main(int argc, char** argv) {
    // The file-system root (with the settings store) is the working folder.
    std::string dir;
    if (!QxBench_EnterTempFolder("qx_settings_bench", &dir)) {
        return 2;
    }
    Qx_Vos_SetDefaultProcessId(112);
    Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
    Qx_Vos_Init(nullptr);
    Qx_Kv_Init();
    Qx_SettingsMgr_Init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    prv_display_idle_cpu();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    // The display thread is still waiting on its queue.
    _exit(0);
}
