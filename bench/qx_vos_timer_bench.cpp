// How late the "VOSTimers" service delivers expiries: 100 timers armed at once
// with random delays of 1 to 500 ms, lateness measured from each due time to the
// moment its expiry message is received.
#include <algorithm>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

// Arms 100 timers per round, all reporting to one queue, while a second thread runs the timer
// service. Each timer is created with its index, and the subtype of an arriving message selects
// the due time it is compared with, so expiries may come in any order. A round collects all 100
// messages before the next one arms the same handles again. The service is told to stop before its
// thread is joined.
static uint64_t prv_now_us() {
    struct timespec ts;
    Qx_Vos_GetTimeSpec(&ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

int main() {
    constexpr int kTimers = 100;
    constexpr int kRounds = 5;
    Qx_Vos_SetDefaultProcessId(112);
    Qx_Vos_Init(nullptr);
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("benchTmrQ", kTimers, 4);
    std::thread service([] { Qx_VosTimers_Service(nullptr); });

    // A fixed seed repeats the same delays on every run with the same standard library, which
    // keeps results comparable.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<uint32_t> delay(1, 500);
    std::vector<tQxVosTimerHandle> ids(kTimers);
    for (int i = 0; i < kTimers; ++i) {
        Qx_Vos_TimerCreate(&ids[i], queue, static_cast<uint16_t>(i));
    }
    std::vector<double> lateness_ms;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<uint64_t> due_us(kTimers);
        for (int i = 0; i < kTimers; ++i) {
            uint32_t ms = delay(rng);
            // Read before the timer is armed, so the time spent arming counts as lateness.
            due_us[i] = prv_now_us() + ms * 1000u;
            Qx_Vos_TimerEnableRelNow(ids[i], ms);
        }
        for (int n = 0; n < kTimers; ++n) {
            uint16_t type = 0, subtype = 0;
            uint32_t time = 0, length = 0;
            uint8_t payload[4];
            if (Qx_Vos_MsgQueueReceive(queue, 2000, &type, &subtype, &time, payload, sizeof(payload), &length) !=
                kqx_ok) {
                printf("timer bench: an expiry did not arrive\n");
                return 1;
            }
            uint64_t now = prv_now_us();
            // Both times become doubles before subtracting: an expiry at 4800 us for a due time of
            // 5000 gives -0.2 ms, where unsigned arithmetic would wrap to a huge value.
            lateness_ms.push_back((static_cast<double>(now) - static_cast<double>(due_us[subtype])) / 1000.0);
        }
    }
    Qx_VosTimers_Stop();
    service.join();

    std::sort(lateness_ms.begin(), lateness_ms.end());
    // With 500 samples, p50 reads index 249 and p99 index 494.
    auto pct = [&](double p) { return lateness_ms[static_cast<size_t>(p * (lateness_ms.size() - 1))]; };
    printf("timer lateness over %zu expiries (1-500 ms delays): p50 %.3f ms, p99 %.3f ms, max %.3f ms, min %.3f ms\n",
           lateness_ms.size(), pct(0.50), pct(0.99), lateness_ms.back(), lateness_ms.front());
    return 0;
}
