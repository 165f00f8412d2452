#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"

#include <pthread.h>

#include <array>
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
static pthread_cond_t s_cond = PTHREAD_COND_INITIALIZER;
static std::array<tQxVosTimer, QX_VOS_MAX_TIMERS> s_timers{};
static uint32_t s_next_id = 1;
static volatile uint8_t s_stop = 0;
// Set by every enable: the service rescans before it sleeps again, so a timer
// armed before the service first waits (or while it scans) is never missed.
static bool s_rescan = false;

static const int64_t kClockPeriodNs[] = {
    0,                      // unused
    86400 * kNsPerSec,      // 1
    60 * kNsPerSec,         // 2
    30 * kNsPerSec,         // 3
    10 * kNsPerSec,         // 4
    1 * kNsPerSec,          // 5
    500000000,              // 6
    100000000,              // 7
    50000000,               // 8
    25000000,               // 9
    3600 * kNsPerSec,       // 10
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

static void prv_wake() {
    s_rescan = true;
    pthread_cond_signal(&s_cond);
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
    prv_wake();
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
    prv_wake();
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
    prv_wake();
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

void Qx_VosTimers_Service(void* arg) {
    tQxVosLock lock(&s_mutex);
    uint32_t wait = QX_VOS_WAIT_FOREVER;
    while (s_stop == 0) {
        if (!s_rescan) {
            Qx_Vos_CondTimedWait(&s_cond, &s_mutex, wait, &s_stop);
        }
        s_rescan = false;
        if (s_stop != 0) {
            break;
        }
        tQxVosTimeVal now = prv_now();
        int64_t next = QX_VOS_WAIT_FOREVER;
        for (tQxVosTimer& t : s_timers) {
            if (t.state != 1 || !prv_is_set(t.due)) {
                continue;
            }
            int64_t r = prv_remaining_ms(t.due, now);
            if (r > 1) {
                next = r < next ? r : next;
                continue;
            }
            prv_fire(t);
            prv_reload(t);
            if (prv_is_set(t.due)) {
                int64_t again = prv_remaining_ms(t.due, now);
                if (again < 0) {
                    again = 0;
                }
                next = again < next ? again : next;
            }
        }
        wait = static_cast<uint32_t>(next);
    }
    s_stop = 0;
}

void Qx_VosTimers_Stop() {
    tQxVosLock lock(&s_mutex);
    s_stop = 1;
    pthread_cond_signal(&s_cond);
}
