/*
 * Finds armed timers by probing each id up to a fixed limit, picks the earliest and drives the
 * fake clock from one expiry to the next. The run loop pumps and scans again before each expiry,
 * so timers armed or disarmed meanwhile count.
 */
#include "tests/support/qx_test_timers.h"

#include "tests/support/fake_clock.h"

// Far above what one test process creates.
static constexpr tQxVosTimerHandle kScanIds = 4096;

std::vector<QxTestTimer> QxTest_ArmedTimers() {
    std::vector<QxTestTimer> armed;
    for (tQxVosTimerHandle id = 1; id <= kScanIds; ++id) {
        if (Qx_Vos_TimerIsEnabled(id)) {
            armed.push_back({id, Qx_Vos_TimerGetExpiryMs(id)});
        }
    }
    return armed;
}

QxTestTimer QxTest_NextTimer() {
    QxTestTimer next = {0, 0};
    for (const QxTestTimer& t : QxTest_ArmedTimers()) {
        // The signed difference keeps the order across the 32-bit wrap: 0xFFFFFFF0 against 0x10
        // gives -32, so it is earlier. On a tie the lower id stays.
        if (next.id == 0 || static_cast<int32_t>(t.due_ms - next.due_ms) < 0) {
            next = t;
        }
    }
    return next;
}

void QxTest_RunTimersTo(int64_t start_s, uint32_t start_ticks, uint32_t until_ms, const std::function<void()>& pump,
                        const std::function<void(tQxVosTimerHandle)>& fire) {
    for (;;) {
        pump();
        const QxTestTimer next = QxTest_NextTimer();
        if (next.id == 0 || static_cast<int32_t>(next.due_ms - start_ticks - until_ms) > 0) {
            break;
        }
        FakeClock_Set(start_s, static_cast<int64_t>(next.due_ms - start_ticks) * 1000000);
        Qx_Vos_TimerDisable(next.id);  // a one-shot timer is disarmed when it fires
        fire(next.id);
    }
    FakeClock_Set(start_s, static_cast<int64_t>(until_ms) * 1000000);
}
