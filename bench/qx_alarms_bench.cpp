// How long the search for the next alarm takes over a full table: the alarm
// manager runs it on every table change, expiry and failsafe minute.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench/qx_bench_folder.h"
#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_system/qx_alarms.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

namespace {
constexpr uint32_t kFrom = 1772427600;  // a Monday morning

// Seventeen alarms of every kind: repeating on some days, one-shot, absolute and dated.
void prv_fill_table() {
    for (uint32_t i = 0; i < QX_ALARM_MAX; i++) {
        tQxAlarm a{};
        a.time = ((5 * 3600 + i * 1700) << 1) | 1u;
        a.snooze_sec = 540;
        a.snooze_num = 3;
        switch (i % 4) {
            case 0: a.day_flags = static_cast<uint8_t>(0x80 | (0x7F >> (i % 7))); break;
            case 1: a.day_flags = 0; break;
            case 2: a.unix_time = kFrom + 86400 * (i + 1); break;
            default:
                a.has_date = 1;
                a.date = {static_cast<uint8_t>(1 + i), 4, 2026};
                break;
        }
        Qx_UserAlarms_SetNew(&a, kFrom - 3600);
    }
}

void BM_AlarmsFindNextAmong17(benchmark::State& state) {
    tQxAlarmNext r{};
    uint32_t from = kFrom;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Qx_UserAlarms_FindNext(from, 0, &r, false));
        from += 61;  // walk across the week so every branch is taken
    }
    state.counters["alarms"] = Qx_UserAlarms_GetCount();
}
BENCHMARK(BM_AlarmsFindNextAmong17)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    if (!QxBench_EnterTempFolder("qx_alarms_bench", &dir)) {
        return 2;
    }
    setenv("TZ", "QXT-2", 1);
    Qx_Vos_SetDefaultProcessId(112);
    Qx_Vos_Init(nullptr);
    Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
    Qx_Kv_Init();
    Qx_DebugLog_SetLevel(kQxDebugLogLevel_Always);
    Qx_UserAlarms_Init();
    prv_fill_table();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(dir);
    return 0;
}
