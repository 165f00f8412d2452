#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"

#include <poll.h>
#include <pthread.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>

#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos/qx_vos_timer_utils.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_vos_dt_timers.cpp";
static constexpr int64_t kNsPerSec = 1000000000;

struct tQxVosTimeVal {
    int64_t seconds;
    int64_t nanoseconds;
};

struct tQxVosTimer {
    uint32_t state;  // 0 free, 1 allocated
    uint32_t id;
    uint8_t daily;
    tQxVosTimeVal due;     // both 0: not armed
    tQxVosTimeVal period;  // both 0: one-shot; a daily timer keeps its day mask in seconds
    uint32_t queue;
    uint16_t subtype;
};

static pthread_mutex_t s_mutex = PTHREAD_MUTEX_INITIALIZER;
static std::array<tQxVosTimer, QX_VOS_MAX_TIMERS> s_timers{};
static uint32_t s_next_id = 1;
static bool s_stop = false;

// The service sleeps on a kernel timer set for the nearest due time. An enable
// that brings a sooner due time sets that kernel timer forward itself instead
// of waking the service to do it: an owner that re-arms its timer each time it
// fires (the display's light sampling, 30 times a second) then costs the
// service one wake per expiry, not two. The kernel timer keeps an expiry until
// the service reads it, so one set while the service is still on its way to
// sleep is not missed; and as only sooner times are set while it sleeps, it is
// always set no later than the nearest due time.
static int s_wake_fd = -1;
// The due time the kernel timer is set for; not set while it is not running.
static tQxVosTimeVal s_wake_at{};

static const int64_t kClockPeriodNs[] = {
    0,                  // unused
    86400 * kNsPerSec,  // 1
    60 * kNsPerSec,     // 2
    30 * kNsPerSec,     // 3
    10 * kNsPerSec,     // 4
    1 * kNsPerSec,      // 5
    500000000,          // 6
    100000000,          // 7
    50000000,           // 8
    25000000,           // 9
    3600 * kNsPerSec,   // 10
};

static tQxVosTimeVal prv_now() {
    struct timespec ts;
    Qx_Vos_GetTimeSpec(&ts);
    return {static_cast<int64_t>(ts.tv_sec), static_cast<int64_t>(ts.tv_nsec)};
}

static bool prv_is_set(const tQxVosTimeVal& t) { return t.seconds != 0 || t.nanoseconds != 0; }

static tQxVosTimer* prv_find(tQxVosTimerHandle id) {
    if (id == 0) {
        return nullptr;
    }
    for (tQxVosTimer& t : s_timers) {
        if (t.state == 1 && t.id == id) {
            return &t;
        }
    }
    return nullptr;
}

static bool prv_before(const tQxVosTimeVal& a, const tQxVosTimeVal& b) {
    return a.seconds < b.seconds || (a.seconds == b.seconds && a.nanoseconds < b.nanoseconds);
}

// Under s_mutex.
static int prv_wake_fd() {
    if (s_wake_fd < 0) {
        s_wake_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        QX_CHECK_AT(s_wake_fd >= 0, kQxSource, __LINE__);
    }
    return s_wake_fd;
}

// Under s_mutex: sets the kernel timer to go off at due on the time source's
// clock (at once when that has passed), or stops it when due is not set. It
// runs on the monotonic clock for the time left, so a wall clock set back or
// forward moves no wake-up already set.
static void prv_set_wake(const tQxVosTimeVal& due, const tQxVosTimeVal& now) {
    struct itimerspec spec = {};
    if (prv_is_set(due)) {
        int64_t ns = (due.seconds - now.seconds) * kNsPerSec + (due.nanoseconds - now.nanoseconds);
        // A zero value would stop the timer.
        ns = ns < 1 ? 1 : ns;
        spec.it_value.tv_sec = static_cast<time_t>(ns / kNsPerSec);
        spec.it_value.tv_nsec = static_cast<long>(ns % kNsPerSec);
    }
    QX_CHECK_AT(timerfd_settime(prv_wake_fd(), 0, &spec, nullptr) == 0, kQxSource, __LINE__);
    s_wake_at = due;
}

// Under s_mutex, after a timer was armed for due: the service is woken by then.
static void prv_wake_by(const tQxVosTimeVal& due) {
    if (!prv_is_set(s_wake_at) || prv_before(due, s_wake_at)) {
        prv_set_wake(due, prv_now());
    }
}

// Under s_mutex: the service looks at its timers now. Marked as set for the
// earliest time there is, so no enable sets it again before the service woke.
static void prv_wake_now() {
    struct itimerspec spec = {};
    spec.it_value.tv_nsec = 1;
    QX_CHECK_AT(timerfd_settime(prv_wake_fd(), 0, &spec, nullptr) == 0, kQxSource, __LINE__);
    s_wake_at = tQxVosTimeVal{0, 1};
}

// Next due time on the period's grid strictly after start.
static tQxVosTimeVal prv_aligned(const tQxVosTimeVal& start, const tQxVosTimeVal& period) {
    tQxVosTimeVal next{};
    if (period.seconds > 0) {
        next.seconds = ((start.seconds + period.seconds) / period.seconds) * period.seconds;
        next.nanoseconds = 0;
    } else {
        int64_t p = period.nanoseconds;
        int64_t n = ((start.nanoseconds + p) / p) * p;
        next.seconds = start.seconds;
        if (n >= kNsPerSec) {
            next.seconds += 1;
            n = 0;
        }
        next.nanoseconds = n;
    }
    return next;
}

static int64_t prv_remaining_ms(const tQxVosTimeVal& due, const tQxVosTimeVal& now) {
    return (due.seconds - now.seconds) * 1000 + (due.nanoseconds - now.nanoseconds) / 1000000;
}

static eQxStatus prv_create(tQxVosTimerHandle* out, tQxVosMsgQueueHandle queue, uint16_t subtype, uint8_t daily) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    tQxVosLock lock(&s_mutex);
    for (tQxVosTimer& t : s_timers) {
        if (t.state == 0) {
            t = tQxVosTimer{};
            t.state = 1;
            t.id = s_next_id++;
            t.daily = daily;
            t.queue = static_cast<uint32_t>(queue);
            t.subtype = subtype;
            *out = t.id;
            return kqx_ok;
        }
    }
    return kqx_object_unavailable;
}

eQxStatus Qx_Vos_TimerCreate(tQxVosTimerHandle* out, tQxVosMsgQueueHandle queue, uint16_t subtype) {
    return prv_create(out, queue, subtype, 0);
}

eQxStatus Qx_Vos_DailyTimerCreate(tQxVosTimerHandle* out, tQxVosMsgQueueHandle queue, uint16_t subtype) {
    return prv_create(out, queue, subtype, 1);
}

eQxStatus Qx_Vos_TimerDelete(tQxVosTimerHandle id) {
    tQxVosLock lock(&s_mutex);
    tQxVosTimer* t = prv_find(id);
    if (t == nullptr) {
        return kqx_object_unavailable;
    }
    *t = tQxVosTimer{};
    return kqx_ok;
}

eQxStatus Qx_Vos_DailyTimerDelete(tQxVosTimerHandle id) { return Qx_Vos_TimerDelete(id); }

void Qx_VosTimers_ResetForTest() {
    tQxVosLock lock(&s_mutex);
    for (tQxVosTimer& t : s_timers) {
        t = tQxVosTimer{};
    }
}

eQxStatus Qx_Vos_TimerEnableRelNow(tQxVosTimerHandle id, uint32_t ms) {
    tQxVosLock lock(&s_mutex);
    tQxVosTimer* t = prv_find(id);
    if (t == nullptr || t->daily != 0) {
        return kqx_object_unavailable;
    }
    tQxVosTimeVal now = prv_now();
    int64_t ns = now.nanoseconds + static_cast<int64_t>(ms % 1000) * 1000000;
    t->due.seconds = now.seconds + ms / 1000 + ns / kNsPerSec;
    t->due.nanoseconds = ns % kNsPerSec;
    t->period = tQxVosTimeVal{};
    prv_wake_by(t->due);
    return kqx_ok;
}

eQxStatus Qx_Vos_TimerEnableRelClock(tQxVosTimerHandle id, uint32_t code) {
    tQxVosLock lock(&s_mutex);
    tQxVosTimer* t = prv_find(id);
    if (t == nullptr || t->daily != 0) {
        return kqx_object_unavailable;
    }
    if (code < kqx_Day || code > kqx_Hour) {
        return kqx_invalid_param;
    }
    int64_t period_ns = kClockPeriodNs[code];
    t->period.seconds = period_ns / kNsPerSec;
    t->period.nanoseconds = period_ns % kNsPerSec;
    t->due = prv_aligned(prv_now(), t->period);
    prv_wake_by(t->due);
    return kqx_ok;
}

eQxStatus Qx_Vos_DailyTimerEnableSec(tQxVosTimerHandle id, uint32_t second_of_day, uint16_t mask) {
    tQxVosLock lock(&s_mutex);
    tQxVosTimer* t = prv_find(id);
    if (t == nullptr || t->daily == 0) {
        return kqx_object_unavailable;
    }
    t->period.seconds = mask;
    t->period.nanoseconds = 0;
    uint32_t next = 0;
    eQxStatus rc = Qx_Vos_NextTimeOfDay(second_of_day, mask, &next);
    if (rc != kqx_ok) {
        next = 0;
    }
    t->due.seconds = next;
    t->due.nanoseconds = 0;
    if (prv_is_set(t->due)) {
        prv_wake_by(t->due);
    }
    return rc == kqx_ok ? kqx_ok : kqx_invalid_param;
}

eQxStatus Qx_Vos_DailyTimerEnable(tQxVosTimerHandle id, uint8_t hour, uint8_t minute, uint8_t second, uint16_t mask) {
    if (hour > 23 || minute > 59 || second > 59) {
        return kqx_invalid_param;
    }
    return Qx_Vos_DailyTimerEnableSec(id, hour * 3600u + minute * 60u + second, mask);
}

eQxStatus Qx_Vos_TimerDisable(tQxVosTimerHandle id) {
    tQxVosLock lock(&s_mutex);
    tQxVosTimer* t = prv_find(id);
    if (t == nullptr) {
        return kqx_object_unavailable;
    }
    t->due = tQxVosTimeVal{};
    return kqx_ok;
}

eQxStatus Qx_Vos_DailyTimerDisable(tQxVosTimerHandle id) { return Qx_Vos_TimerDisable(id); }

bool Qx_Vos_TimerIsEnabled(tQxVosTimerHandle id) {
    tQxVosLock lock(&s_mutex);
    tQxVosTimer* t = prv_find(id);
    return t != nullptr && prv_is_set(t->due);
}

bool Qx_Vos_DailyTimerIsEnabled(tQxVosTimerHandle id) { return Qx_Vos_TimerIsEnabled(id); }

uint32_t Qx_Vos_TimerGetExpiryMs(tQxVosTimerHandle id) {
    tQxVosLock lock(&s_mutex);
    tQxVosTimer* t = prv_find(id);
    if (t == nullptr) {
        return 0;
    }
    return static_cast<uint32_t>(static_cast<uint64_t>(t->due.seconds) * 1000u +
                                 static_cast<uint64_t>(t->due.nanoseconds) / 1000000u);
}

static void prv_fire(tQxVosTimer& t) {
    uint32_t id = t.id;
    eQxStatus rc = Qx_Vos_MsgQueueSend(static_cast<tQxVosMsgQueueHandle>(t.queue), kqx_msg_timer, t.subtype,
                                       Qx_Vos_GetTicksMs(), &id, sizeof(id));
    if (rc != kqx_ok) {
        // The owner's queue is full or gone; the timer keeps running.
        ASSERT_Log(11, reinterpret_cast<uintptr_t>(&Qx_VosTimers_Service), kQxSource, 240, "Qx_VosTimers_Service",
                   "kqx_ok == rc");
    }
}

static void prv_reload(tQxVosTimer& t) {
    if (t.daily != 0) {
        uint16_t mask = static_cast<uint16_t>(t.period.seconds);
        if ((mask & kQxVosDayMaskRepeat) != 0) {
            uint32_t ms = 0;
            Qx_Vos_AdvanceToNextMaskedDay(mask, &ms);
            t.due.seconds += ms / 1000;
        } else {
            t.due = tQxVosTimeVal{};
        }
    } else if (prv_is_set(t.period)) {
        t.due = prv_aligned(t.due, t.period);
    } else {
        t.due = tQxVosTimeVal{};
    }
}

// Under s_mutex: fires every timer that is due and gives the nearest due time
// of those still armed (not set when none is).
static tQxVosTimeVal prv_fire_due() {
    const tQxVosTimeVal now = prv_now();
    tQxVosTimeVal nearest{};
    for (tQxVosTimer& t : s_timers) {
        if (t.state != 1 || !prv_is_set(t.due)) {
            continue;
        }
        if (prv_remaining_ms(t.due, now) <= 1) {
            prv_fire(t);
            prv_reload(t);
        }
        if (prv_is_set(t.due) && (!prv_is_set(nearest) || prv_before(t.due, nearest))) {
            nearest = t.due;
        }
    }
    return nearest;
}

void Qx_VosTimers_Service(void* arg) {
    (void)arg;
    tQxVosLock lock(&s_mutex);
    const int fd = prv_wake_fd();
    while (!s_stop) {
        prv_set_wake(prv_fire_due(), prv_now());
        lock.Unlock();
        struct pollfd pfd = {fd, POLLIN, 0};
        while (poll(&pfd, 1, -1) < 0 && errno == EINTR) {
        }
        lock.Lock();
        uint64_t expiries = 0;
        (void)read(fd, &expiries, sizeof(expiries));
        s_wake_at = tQxVosTimeVal{};
    }
    s_stop = false;
}

void Qx_VosTimers_Stop() {
    tQxVosLock lock(&s_mutex);
    s_stop = true;
    prv_wake_now();
}

void Qx_VosTimers_Rescan() {
    tQxVosLock lock(&s_mutex);
    prv_wake_now();
}
