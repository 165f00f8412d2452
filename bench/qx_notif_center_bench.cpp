// What the system thread pays at each record change to rebuild the
// notification center's table from 30 stored notifications: the prune walk,
// the decode of every NotificationCenter and NotificationCommon section, and
// the sort.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/qx_bench_folder.h"
#include "products/common/src/qx_apps/popups/qx_popup_notif_center.h"
#include "products/common/src/vimo_stubs/qx_service_thread_queue_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_router.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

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
std::string prv_len(uint32_t field, const std::string& b) { return prv_varint((field << 3) | 2) + prv_varint(b.size()) + b; }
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
    auto section = [](uint32_t sid, uint32_t type, const std::string& body) { return prv_fixed(1, sid) + prv_len(type, body); };
    return prv_fixed(1, id) + prv_len(2, "0.4.7") + prv_len(4, section(id + 5, 36, common)) +
           prv_len(4, section(id + 6, 37, center));
}

void prv_drain() {
    tQxVosMsgQueueHandle q = Qxsys_ServiceThread_GetQueue(0);
    uint16_t type, subtype;
    uint32_t time;
    uint8_t payload[48];
    while (Qx_Vos_MsgQueueReceive(q, 0, &type, &subtype, &time, payload, sizeof(payload), nullptr) == kqx_ok) {
        if (type == kqx_msg_switchboard_scheduler) {
            Qx_Switchboard_RecordStore_HandleMsg(type, subtype, time, payload);
        }
    }
}

void BM_NotifCenterRebuild30(benchmark::State& state) {
    for (uint32_t i = 0; i < 30; ++i) {
        uint32_t id = 0x80000000u | (60000 + i * 10);
        std::string bytes = prv_record(id, 1700000000u + i);
        Qx_Switchboard_RecordStore_StoreRecord(id, bytes.data(), bytes.size(), 4);
    }
    prv_drain();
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
    std::string dir;
    if (!QxBench_EnterTempFolder("qx_notif_center_bench", &dir)) {
        return 2;
    }
    Qx_Vos_SetDefaultProcessId(112);
    Qx_Vos_Init(nullptr);
    Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
    Qx_DebugLog_SetLevel(kQxDebugLogLevel_Always);
    Qxsys_ServiceThread_CreateQueue();
    Qx_Switchboard_EarlyInit();
    Qx_Switchboard_Init();
    prv_drain();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(dir);
    return 0;
}
