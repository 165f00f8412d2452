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
std::string prv_record(uint32_t id, uint32_t stamp) {
    std::string common = prv_len(4, "Messages") + prv_len(5, "A title") + prv_len(6, std::string(120, 'm')) +
                         prv_varint(7 << 3) + prv_varint(stamp);
    std::string center = prv_varint(8) + prv_varint(id + 5) + prv_len(2, prv_varint(8) + prv_varint(62)) +
                         prv_len(3, prv_varint(8) + prv_varint(63));
    auto section = [](uint32_t sid, uint32_t type, const std::string& body) {
        return prv_fixed(1, sid) + prv_len(type, body);
    };
    return prv_fixed(1, id) + prv_len(2, "0.4.7") + prv_len(4, section(id + 5, 36, common)) +
           prv_len(4, section(id + 6, 37, center));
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
