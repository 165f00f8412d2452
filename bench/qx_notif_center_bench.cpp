// What the system thread pays at each record change to rebuild the
// notification center's table from 30 stored notifications: the prune walk,
// the decode of every NotificationCenter and NotificationCommon section, and
// the sort.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/qx_bench_main.h"
#include "bench/qx_bench_switchboard.h"
#include "products/common/src/qx_apps/popups/qx_popup_notif_center.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/tests/qx_switchboard_wire.h"

namespace {
using swbtest::LenField;
using swbtest::Section;
using swbtest::VarintField;
std::string prv_record(uint32_t id, uint32_t stamp) {
    std::string common =
        LenField(4, "Messages") + LenField(5, "A title") + LenField(6, std::string(120, 'm')) + VarintField(7, stamp);
    std::string center = VarintField(1, id + 5) + LenField(2, VarintField(1, 62)) + LenField(3, VarintField(1, 63));
    return swbtest::Record(id, {}, {Section(id + 5, 36, common), Section(id + 6, 37, center)});
}

void BM_NotifCenterRebuild30(benchmark::State& state) {
    for (uint32_t i = 0; i < 30; ++i) {
        uint32_t id = 0x80000000u | (60000 + i * 10);
        std::string bytes = prv_record(id, 1700000000u + i);
        Qx_Switchboard_RecordStore_StoreRecord(id, bytes.data(), bytes.size(), 4);
    }
    QxBenchSwb_Drain();
    for (auto _ : state) {
        // A cold table: every entry is decoded again.
        NotifCenter_ResetList();
        if (BuildNotifIdList() != 0) {
            state.SkipWithError("rebuild failed");
            break;
        }
    }
    if (NotifCenter_GetCount() != 30) {
        state.SkipWithError("the table does not hold 30 notifications");
    }
}
BENCHMARK(BM_NotifCenterRebuild30)->Unit(benchmark::kMicrosecond);

void BM_NotifCenterRefresh30(benchmark::State& state) {
    // The table is already in step: the prune and the walk find nothing new.
    for (auto _ : state) {
        if (BuildNotifIdList() != 0) {
            state.SkipWithError("rebuild failed");
            break;
        }
    }
}
BENCHMARK(BM_NotifCenterRefresh30)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv) {
    return QxBench_RunInTempFolder("qx_notif_center_bench", argc, argv, QxBenchSwb_SetUp);
}
