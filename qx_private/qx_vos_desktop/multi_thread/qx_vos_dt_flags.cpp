#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_flags.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_flags";

// Lives on the waiting thread's stack for one wait, so waits never allocate.
//
// The waiter sleeps on `pending` itself rather than on a condition variable: a
// condition variable hands the group's mutex back on every wake-up, marked as
// contended, so each wake-up cost the woken thread one more system call to
// unlock it. The setter decides the outcome under the group's mutex: it fills
// `actual`, takes the waiter off the list and only then clears `pending`. From
// that store on the record may be gone (its thread sees the wait satisfied and
// returns without the mutex), so nothing writes to it afterwards; the wake-up
// itself only names the word's address, which the host does not read for a
// private wait, and a thread that finds itself woken for a word it does not wait
// on (the same stack address, later) looks at its own word and sleeps on.
struct tQxVosFlagsWaiter {
    tQxutilListNode node;  // first: the list hands back node pointers
    uint8_t wait_all;
    uint8_t clear;
    uint32_t mask;
    uint32_t actual;                // the flags seen by the setter that satisfied the wait
    std::atomic<uint32_t> pending;  // 1 until satisfied; the word the waiter sleeps on
};

// Waiters woken by one set after the group's mutex is let go, so that a woken
// waiter on the setter's own processor does not run into the mutex still held.
// Beyond these, the rest are woken before it is let go.
static constexpr uint32_t QX_VOS_FLAGS_WAKE_BATCH = 8;

static bool prv_satisfied(uint32_t flags, uint32_t mask, uint8_t all) {
    return all ? (flags & mask) == mask : (flags & mask) != 0;
}

static uint64_t prv_now_ms() { return Qx_Vos_MonotonicUs() / 1000u; }

static void prv_wake(std::atomic<uint32_t>* word) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// Sleeps while *word is 1, for at most wait_ms (QX_VOS_WAIT_FOREVER: no limit).
// A relative limit on the monotonic clock, as Qx_Vos_Sleep's. Returns on a
// wake-up, a signal, the limit or a word that is no longer 1.
static void prv_sleep_on(std::atomic<uint32_t>* word, uint32_t wait_ms) {
    struct timespec limit;
    struct timespec* limit_arg = nullptr;
    if (wait_ms != QX_VOS_WAIT_FOREVER) {
        limit.tv_sec = static_cast<time_t>(wait_ms / 1000u);
        limit.tv_nsec = static_cast<long>(wait_ms % 1000u) * 1000000L;
        limit_arg = &limit;
    }
    const long rc =
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, 1u, limit_arg, nullptr, 0);
    QX_CHECK_AT(rc == 0 || errno == EAGAIN || errno == EINTR || errno == ETIMEDOUT, kQxSource, 147);
}

eQxStatus Qx_Vos_EventFlagsCreate(tQxVosEventFlags* group, const char* name) {
    (void)name;
    QX_CHECK_AT(group != nullptr, kQxSource, 21);
    group->flags = 0;
    QX_CHECK_AT(pthread_mutex_init(&group->mutex, nullptr) == 0, kQxSource, 24);
    QX_CHECK_AT(Qxutil_List_Init(&group->waiters, nullptr) == kqx_ok, kQxSource, 26);
    return kqx_ok;
}

eQxStatus Qx_Vos_EventFlagsDelete(tQxVosEventFlags* group) {
    QX_CHECK_AT(group != nullptr, kQxSource, 40);
    QX_CHECK_AT(pthread_mutex_lock(&group->mutex) == 0, kQxSource, 42);
    QX_CHECK_AT(Qxutil_List_IsEmpty(&group->waiters), kQxSource, 45);
    group->flags = 0;
    QX_CHECK_AT(pthread_mutex_unlock(&group->mutex) == 0, kQxSource, 48);
    QX_CHECK_AT(pthread_mutex_destroy(&group->mutex) == 0, kQxSource, 50);
    return kqx_ok;
}

eQxStatus Qx_Vos_EventFlagsSet(tQxVosEventFlags* group, uint32_t bits, uint32_t or_bits) {
    QX_CHECK_AT(group != nullptr, kQxSource, 60);
    QX_CHECK_AT(pthread_mutex_lock(&group->mutex) == 0, kQxSource, 62);
    if (or_bits != 0) {
        group->flags |= bits;
    } else {
        group->flags &= bits;
    }
    // Every waiter is tested against the same value, so two waiters that both take
    // the same bit both wake.
    const uint32_t value = group->flags;
    std::atomic<uint32_t>* woken[QX_VOS_FLAGS_WAKE_BATCH];
    uint32_t woken_count = 0;
    tQxutilListNode* node = nullptr;
    eQxStatus walk = Qxutil_List_GetFirst(&group->waiters, &node);
    while (walk == kqx_ok && node != nullptr) {
        tQxVosFlagsWaiter* waiter = reinterpret_cast<tQxVosFlagsWaiter*>(node);
        walk = Qxutil_List_GetNext(&group->waiters, &node);
        if (!prv_satisfied(value, waiter->mask, waiter->wait_all)) {
            continue;
        }
        waiter->actual = value;
        if (waiter->clear) {
            group->flags &= ~waiter->mask;
        }
        QX_CHECK_AT(Qxutil_List_Remove(&waiter->node) == kqx_ok, kQxSource, 86);
        waiter->pending.store(0, std::memory_order_release);
        // The record may be gone from here on.
        if (woken_count < QX_VOS_FLAGS_WAKE_BATCH) {
            woken[woken_count++] = &waiter->pending;
        } else {
            prv_wake(&waiter->pending);
        }
    }
    QX_CHECK_AT(pthread_mutex_unlock(&group->mutex) == 0, kQxSource, 91);
    for (uint32_t i = 0; i < woken_count; ++i) {
        prv_wake(woken[i]);
    }
    return kqx_ok;
}

eQxStatus Qx_Vos_EventFlagsWait(tQxVosEventFlags* group, uint32_t mask, uint32_t* actual, uint8_t all, uint8_t clear,
                                uint32_t timeout_ms) {
    QX_CHECK_AT(group != nullptr, kQxSource, 100);
    QX_CHECK_AT(pthread_mutex_lock(&group->mutex) == 0, kQxSource, 102);

    if (prv_satisfied(group->flags, mask, all)) {
        if (actual != nullptr) {
            *actual = group->flags;
        }
        if (clear) {
            group->flags &= ~mask;
        }
        QX_CHECK_AT(pthread_mutex_unlock(&group->mutex) == 0, kQxSource, 112);
        return kqx_ok;
    }
    if (timeout_ms == 0) {
        QX_CHECK_AT(pthread_mutex_unlock(&group->mutex) == 0, kQxSource, 116);
        return kqx_timeout;
    }

    tQxVosFlagsWaiter waiter;
    Qxutil_List_NodeInit(&waiter.node);
    waiter.wait_all = all;
    waiter.clear = clear;
    waiter.mask = mask;
    waiter.actual = 0;
    waiter.pending.store(1, std::memory_order_relaxed);
    QX_CHECK_AT(Qxutil_List_InsertTail(&group->waiters, &waiter.node) == kqx_ok, kQxSource, 134);

    // The setter decides the outcome by clearing `pending` (and may already have
    // taken the bits for us), so that is what ends the wait: a wake-up that is not
    // the setter's is waited through, and a setter that came during the last step
    // before the deadline still counts, or its cleared bits would be lost.
    const bool forever = timeout_ms == QX_VOS_WAIT_FOREVER;
    const uint64_t deadline_ms =
        forever ? 0 : prv_now_ms() + (timeout_ms < QX_VOS_WAIT_STEP_MS ? QX_VOS_WAIT_STEP_MS : timeout_ms);
    uint32_t wait_ms = forever ? QX_VOS_WAIT_FOREVER : static_cast<uint32_t>(deadline_ms - prv_now_ms());
    for (;;) {
        QX_CHECK_AT(pthread_mutex_unlock(&group->mutex) == 0, kQxSource, 142);
        prv_sleep_on(&waiter.pending, wait_ms);
        if (waiter.pending.load(std::memory_order_acquire) == 0) {
            // Satisfied and off the list: the mutex is not needed again.
            break;
        }
        QX_CHECK_AT(pthread_mutex_lock(&group->mutex) == 0, kQxSource, 102);
        if (waiter.pending.load(std::memory_order_acquire) == 0) {
            QX_CHECK_AT(pthread_mutex_unlock(&group->mutex) == 0, kQxSource, 160);
            break;
        }
        if (!forever) {
            const uint64_t now_ms = prv_now_ms();
            if (now_ms + QX_VOS_WAIT_STEP_MS >= deadline_ms) {
                QX_CHECK_AT(Qxutil_List_Remove(&waiter.node) == kqx_ok, kQxSource, 142);
                QX_CHECK_AT(pthread_mutex_unlock(&group->mutex) == 0, kQxSource, 160);
                return kqx_timeout;
            }
            wait_ms = static_cast<uint32_t>(deadline_ms - now_ms);
        }
    }
    if (actual != nullptr) {
        *actual = waiter.actual;
    }
    return kqx_ok;
}
