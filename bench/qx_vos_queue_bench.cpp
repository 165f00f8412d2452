// Two threads bouncing a 32-byte message between two queues: the hand-off every
// service request between threads of the system pays. Prints the rate of
// messages and the round-trip latency percentiles.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

using Clock = std::chrono::steady_clock;

// Used for both queues' create calls, the three buffers and the length check, so a new size is set
// here alone.
static constexpr uint32_t kMessageSize = 32;
static constexpr uint32_t kWarmup = 2000;
static constexpr uint32_t kRounds = 100000;

// The message's type, subtype and time are read and dropped. A message of another length counts as
// a failure, so a truncated one ends the run and is not timed.
static bool prv_receive(tQxVosMsgQueueHandle q, uint8_t* buffer) {
    uint16_t type = 0, subtype = 0;
    uint32_t time = 0, length = 0;
    return Qx_Vos_MsgQueueReceive(q, -1, &type, &subtype, &time, buffer, kMessageSize, &length) == kqx_ok &&
           length == kMessageSize;
}

int main() {
    Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
    Qx_Vos_MsgQueueInit();
    tQxVosMsgQueueHandle ping = Qx_Vos_MsgQueueCreate("benchPing", 8, kMessageSize);
    tQxVosMsgQueueHandle pong = Qx_Vos_MsgQueueCreate("benchPong", 8, kMessageSize);
    // Zero and negative handles both count as failures. Returning here is simple because the echo
    // thread does not exist yet.
    if (ping <= 0 || pong <= 0) {
        std::fprintf(stderr, "queue ping-pong: queues not created (%d, %d)\n", ping, pong);
        return 1;
    }

    const uint32_t total = kWarmup + kRounds;
    // Captures by reference, which holds because both later exits from main join first. It stops
    // by count, not by a message, so its loop must run as often as the main loop: 102000 times.
    std::thread echo([&] {
        uint8_t buffer[kMessageSize];
        for (uint32_t i = 0; i < total; ++i) {
            if (!prv_receive(ping, buffer) || Qx_Vos_MsgQueueSend(pong, 1, 0, i, buffer, kMessageSize) != kqx_ok) {
                std::fprintf(stderr, "queue ping-pong: echo failed at %u\n", i);
                return;
            }
        }
    });

    std::vector<double> round_trip_us;
    // Room for all samples up front, so no reallocation falls inside the timed loop.
    round_trip_us.reserve(kRounds);
    uint8_t message[kMessageSize];
    std::memset(message, 0x5A, sizeof(message));
    uint8_t reply[kMessageSize];
    Clock::time_point started = Clock::now();
    for (uint32_t i = 0; i < total; ++i) {
        // The first 2000 rounds only warm up. The total time restarts here, so it covers the same
        // 100000 rounds as the samples.
        if (i == kWarmup) {
            started = Clock::now();
        }
        Clock::time_point sent = Clock::now();
        if (Qx_Vos_MsgQueueSend(ping, 1, 0, i, message, kMessageSize) != kqx_ok || !prv_receive(pong, reply)) {
            std::fprintf(stderr, "queue ping-pong: failed at %u\n", i);
            // Destroying a thread that is still joinable would terminate the process.
            echo.join();
            return 1;
        }
        if (i >= kWarmup) {
            // The clock is read before the sample is stored, so storing is not part of that
            // sample.
            round_trip_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
        }
    }
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    echo.join();

    std::sort(round_trip_us.begin(), round_trip_us.end());
    // Needs sorted samples. The position is cut to a whole index: for 100000 samples p50 reads
    // index 49999 and p99 index 98999.
    auto percentile = [&](double p) { return round_trip_us[static_cast<size_t>(p * (round_trip_us.size() - 1))]; };
    std::printf("queue ping-pong, %u-byte messages, %u round trips\n", kMessageSize, kRounds);
    // Each round trip is two messages: 100000 rounds in 2 s print as 100000 per second.
    std::printf("  messages per second: %.0f\n", 2.0 * kRounds / seconds);
    std::printf("  round trip p50: %.1f us, p99: %.1f us, max: %.1f us\n", percentile(0.50), percentile(0.99),
                round_trip_us.back());
    std::printf("  one-way (half a round trip) p50: %.1f us, p99: %.1f us\n", percentile(0.50) / 2,
                percentile(0.99) / 2);
    return 0;
}
