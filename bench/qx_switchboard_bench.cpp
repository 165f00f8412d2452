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

namespace {
std::string prv_varint(uint64_t v) {
    std::string out;
    do {
        uint8_t b = v & 0x7F;
        v >>= 7;
        out.push_back(static_cast<char>(b | (v != 0 ? 0x80 : 0)));
    } while (v != 0);
    return out;
}
std::string prv_len(uint32_t field, const std::string& b) {
    return prv_varint((field << 3) | 2) + prv_varint(b.size()) + b;
}
std::string prv_fixed(uint32_t field, uint32_t v) {
    std::string out = prv_varint((field << 3) | 5);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}
// A phone notification: schedule, time to live, common texts and a centre entry.
std::string prv_record(uint32_t id) {
    std::string ev = prv_varint(8) + prv_varint(48) + prv_fixed(2, id + 3);
    std::string sched = prv_varint(8) + prv_varint(0) + prv_len(2, ev);
    std::string ttl = prv_varint(8) + prv_varint(2) + prv_varint(24) + prv_varint(4000000000u);
    std::string common = prv_len(4, "Messages") + prv_len(5, "A title") + prv_len(6, std::string(120, 'm'));
    std::string center = prv_varint(8) + prv_varint(id + 5);
    auto section = [](uint32_t sid, uint32_t type, const std::string& body) {
        return prv_fixed(1, sid) + prv_len(type, body);
    };
    return prv_fixed(1, id) + prv_len(2, "0.4.7") + prv_len(3, section(id + 1, 32, sched)) +
           prv_len(3, section(id + 2, 33, ttl)) + prv_len(4, section(id + 5, 36, common)) +
           prv_len(4, section(id + 6, 37, center));
}

void BM_SwbAdmitOneRecord(benchmark::State& state) {
    uint32_t id = 0x80000000u | 1000;
    for (auto _ : state) {
        std::string bytes = prv_record(id);
        if (Qx_Switchboard_RecordStore_StoreRecord(id, bytes.data(), bytes.size(), 4) != kqx_ok) {
            state.SkipWithError("store failed");
            break;
        }
        state.PauseTiming();
        Qx_Switchboard_RecordStore_DeleteRecord(id, 4);
        QxBenchSwb_Drain();
        id += 10;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SwbAdmitOneRecord)->Unit(benchmark::kMicrosecond);

void BM_SwbStartupScan30(benchmark::State& state) {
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
        QxBenchSwb_Drain();
    }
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
