#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_flags.h"

#include <ctime>

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_flags";

// Lives on the waiting thread's stack for one wait, so waits never allocate.
struct tQxVosFlagsWaiter {
    tQxutilListNode node;  // first: the list hands back node pointers
    uint8_t wait_all;
    uint8_t clear;
    uint32_t mask;
    pthread_cond_t cond;
    uint32_t actual;   // the flags seen by the setter that satisfied the wait
    uint8_t pending;   // set until satisfied
};

static bool prv_satisfied(uint32_t flags, uint32_t mask, uint8_t all) {
    return all ? (flags & mask) == mask : (flags & mask) != 0;
}

static uint64_t prv_now_ms() { return Qx_Vos_MonotonicUs() / 1000u; }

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
    tQxutilListNode* node = nullptr;
    eQxStatus walk = Qxutil_List_GetFirst(&group->waiters, &node);
    while (walk == kqx_ok && node != nullptr) {
        tQxVosFlagsWaiter* waiter = reinterpret_cast<tQxVosFlagsWaiter*>(node);
        if (waiter->pending && prv_satisfied(value, waiter->mask, waiter->wait_all)) {
            waiter->actual = value;
            if (waiter->clear) {
                group->flags &= ~waiter->mask;
            }
            waiter->pending = 0;
            QX_CHECK_AT(pthread_cond_signal(&waiter->cond) == 0, kQxSource, 86);
        }
        walk = Qxutil_List_GetNext(&group->waiters, &node);
    }
    QX_CHECK_AT(pthread_mutex_unlock(&group->mutex) == 0, kQxSource, 91);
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
    waiter.pending = 1;
    QX_CHECK_AT(pthread_cond_init(&waiter.cond, nullptr) == 0, kQxSource, 130);
    QX_CHECK_AT(Qxutil_List_InsertTail(&group->waiters, &waiter.node) == kqx_ok, kQxSource, 134);

    // The setter decides the outcome by clearing `pending` (and may already have
    // taken the bits for us), so that is what ends the wait: a wake-up that is not
    // the setter's is waited through, and a setter that came during the last step
    // before the deadline still counts, or its cleared bits would be lost.
    eQxStatus result = kqx_ok;
    if (timeout_ms == QX_VOS_WAIT_FOREVER) {
        while (waiter.pending) {
            const eQxStatus status = Qx_Vos_CondTimedWait(&waiter.cond, &group->mutex, QX_VOS_WAIT_FOREVER, nullptr);
            QX_CHECK_AT(status == kqx_ok, kQxSource, 147);
        }
    } else {
        const uint64_t deadline_ms = prv_now_ms() + (timeout_ms < QX_VOS_WAIT_STEP_MS ? QX_VOS_WAIT_STEP_MS : timeout_ms);
        uint32_t wait_ms = timeout_ms;
        while (waiter.pending) {
            const eQxStatus status = Qx_Vos_CondTimedWait(&waiter.cond, &group->mutex, wait_ms, nullptr);
            QX_CHECK_AT(status == kqx_ok || status == kqx_timeout, kQxSource, 147);
            if (!waiter.pending) {
                break;
            }
            const uint64_t now_ms = prv_now_ms();
            if (status == kqx_timeout || now_ms + QX_VOS_WAIT_STEP_MS >= deadline_ms) {
                result = kqx_timeout;
                break;
            }
            wait_ms = static_cast<uint32_t>(deadline_ms - now_ms);
        }
    }
    if (result == kqx_ok && actual != nullptr) {
        *actual = waiter.actual;
    }

    QX_CHECK_AT(Qxutil_List_Remove(&waiter.node) == kqx_ok, kQxSource, 142);
    pthread_cond_destroy(&waiter.cond);
    QX_CHECK_AT(pthread_mutex_unlock(&group->mutex) == 0, kQxSource, 160);
    return result;
}
