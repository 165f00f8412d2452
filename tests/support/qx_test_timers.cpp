#include "tests/support/qx_test_timers.h"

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
        if (next.id == 0 || static_cast<int32_t>(t.due_ms - next.due_ms) < 0) {
            next = t;
        }
    }
    return next;
}
