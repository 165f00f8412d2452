// What storing a notification record costs (validate, write, index, announce),
// and how long the start-up scan of a full store takes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench/qx_bench_main.h"
#include "bench/qx_bench_switchboard.h"
#include "products/common/src/vimo_stubs/qx_sim_startup.h"
#include "qx_private/qx_switchboard/qx_switchboard_data_access.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/tests/qx_switchboard_wire.h"

namespace {
using swbtest::LenField;
using swbtest::Section;
using swbtest::VarintField;
// A phone notification: schedule, time to live, common texts and a centre entry.
std::string prv_record(uint32_t id) {
    // The section and event ids are derived from the record's id and reach id + 6. Both benchmarks
    // space their records 10 apart, so no two records share an id: a record at 1000 uses up to
    // 1006 and the next starts at 1010.
    std::string sched = VarintField(1, 0) + LenField(2, swbtest::Event(48, id + 3));
    std::string ttl = VarintField(1, 2) + VarintField(3, 4000000000u);
    std::string common = LenField(4, "Messages") + LenField(5, "A title") + LenField(6, std::string(120, 'm'));
    std::string center = VarintField(1, id + 5);
    return swbtest::Record(id, {Section(id + 1, 32, sched), Section(id + 2, 33, ttl)},
                           {Section(id + 5, 36, common), Section(id + 6, 37, center)});
}

void BM_SwbAdmitOneRecord(benchmark::State& state) {
    uint32_t id = 0x80000000u | 1000;
    for (auto _ : state) {
        // Building the bytes is inside the timed part, so the figure is the store call plus this
        // small cost.
        std::string bytes = prv_record(id);
        if (Qx_Switchboard_RecordStore_StoreRecord(id, bytes.data(), bytes.size(), 4) != kqx_ok) {
            state.SkipWithError("store failed");
            break;
        }
        // The record is deleted and the queue drained with the clock stopped, so the store does
        // not grow from pass to pass.
        state.PauseTiming();
        Qx_Switchboard_RecordStore_DeleteRecord(id, 4);
        QxBenchSwb_Drain();
        id += 10;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SwbAdmitOneRecord)->Unit(benchmark::kMicrosecond);

void BM_SwbStartupScan30(benchmark::State& state) {
    // Fills the store with ids 50000, 50010 and so on to 50290, each with the top bit set. The
    // results of the store calls are not looked at here; the count after the drain decides whether
    // the set-up worked.
    for (uint32_t i = 0; i < 30; ++i) {
        uint32_t id = 0x80000000u | (50000 + i * 10);
        std::string bytes = prv_record(id);
        Qx_Switchboard_RecordStore_StoreRecord(id, bytes.data(), bytes.size(), 4);
    }
    QxBenchSwb_Drain();
    uint32_t admitted = 0;
    for (uint32_t i = 0; i < 30; ++i) {
        admitted += RefCount_Query(0x80000000u | (50000 + i * 10), nullptr) == kqx_ok ? 1 : 0;
    }
    if (admitted != 30) {
        state.SkipWithError("the store did not take 30 records");
        return;
    }
    for (auto _ : state) {
        // A restart: empty reference table and cache, then the scan it posts.
        state.PauseTiming();
        Qx_Switchboard_RecordStore_Init();
        Qx_Switchboard_DataAccess_Init();
        state.ResumeTiming();
        // The only timed call: the two Init calls above run while the clock is stopped.
        QxBenchSwb_Drain();
    }
    // Counts the same ids again after the last restart. Without this, a scan that found nothing
    // would pass as a very fast one.
    admitted = 0;
    for (uint32_t i = 0; i < 30; ++i) {
        admitted += RefCount_Query(0x80000000u | (50000 + i * 10), nullptr) == kqx_ok ? 1 : 0;
    }
    if (admitted != 30) {
        state.SkipWithError("the scan lost records");
    }
}
BENCHMARK(BM_SwbStartupScan30)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    return QxBench_RunInTempFolder("qx_switchboard_bench", argc, argv, QxBenchSwb_SetUp);
}
