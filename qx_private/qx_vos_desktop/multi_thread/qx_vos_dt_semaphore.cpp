/*
 * Implements counting semaphores as a count guarded by a host mutex, with a condition variable for
 * threads that find it at 0. A give raises the count and signals one waiter; a take lowers it,
 * waiting if its limit allows. The count itself carries the units, so a give with nobody waiting
 * is kept for a later take.
 */
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_semaphore.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_semaphore";

eQxStatus Qx_Vos_SemaphoreCreate(tQxVosSemaphore* sem, const char* name, uint32_t initial_count) {
    if (sem == nullptr) {
        return kqx_error;
    }
    sem->name = strdup(name != nullptr ? name : "");
    if (sem->name == nullptr) {
        return kqx_error;
    }
    if (pthread_mutex_init(&sem->mutex, nullptr) != 0) {
        free(sem->name);
        sem->name = nullptr;
        return kqx_error;
    }
    // Each failure undoes the steps before it in reverse, so a failed create leaves nothing for
    // the caller to delete.
    if (pthread_cond_init(&sem->cond, nullptr) != 0) {
        pthread_mutex_destroy(&sem->mutex);
        free(sem->name);
        sem->name = nullptr;
        return kqx_error;
    }
    sem->count = initial_count;
    return kqx_ok;
}

eQxStatus Qx_Vos_SemaphoreDelete(tQxVosSemaphore* sem) {
    QX_CHECK_AT(sem != nullptr, kQxSource, 33);
    free(sem->name);
    sem->name = nullptr;
    // Both destroys run whatever the first returns, and either failure gives kqx_error. No thread
    // may still be waiting on the semaphore.
    const int cond_rc = pthread_cond_destroy(&sem->cond);
    const int mutex_rc = pthread_mutex_destroy(&sem->mutex);
    return (cond_rc == 0 && mutex_rc == 0) ? kqx_ok : kqx_error;
}

eQxStatus Qx_Vos_SemaphoreTake(tQxVosSemaphore* sem, uint32_t timeout_ms) {
    if (sem == nullptr) {
        return kqx_error;
    }
    QX_CHECK_AT(pthread_mutex_lock(&sem->mutex) == 0, kQxSource, 47);

    eQxStatus status = kqx_ok;
    if (timeout_ms == 0) {
        if (sem->count > 0) {
            sem->count--;
        } else {
            status = kqx_semaphore_unavailable;
        }
    } else if (timeout_ms == QX_VOS_WAIT_FOREVER) {
        // A wake does not promise a unit: another take may get the mutex first and use it, so the
        // count is tested again.
        while (sem->count == 0) {
            QX_CHECK_AT(pthread_cond_wait(&sem->cond, &sem->mutex) == 0, kQxSource, 50);
        }
        sem->count--;
    } else {
        // One absolute deadline serves all passes, so early wakes do not lengthen the wait. A
        // limit of 3 ms becomes 5.
        const struct timespec deadline =
            Qx_Vos_MonotonicDeadlineMs(timeout_ms < QX_VOS_WAIT_STEP_MS ? QX_VOS_WAIT_STEP_MS : timeout_ms);
        for (;;) {
            if (sem->count > 0) {
                sem->count--;
                break;
            }
            const int rc = pthread_cond_clockwait(&sem->cond, &sem->mutex, CLOCK_MONOTONIC, &deadline);
            if (rc == ETIMEDOUT) {
                // The wait retakes the mutex before it reports the timeout; a unit given in that
                // gap is still taken.
                if (sem->count > 0) {
                    sem->count--;
                } else {
                    status = kqx_timeout;
                }
                break;
            }
            QX_CHECK_AT(rc == 0, kQxSource, 74);
        }
    }

    QX_CHECK_AT(pthread_mutex_unlock(&sem->mutex) == 0, kQxSource, 83);
    return status;
}

eQxStatus Qx_Vos_SemaphoreGive(tQxVosSemaphore* sem) {
    if (sem == nullptr) {
        return kqx_error;
    }
    QX_CHECK_AT(pthread_mutex_lock(&sem->mutex) == 0, kQxSource, 106);
    sem->count++;
    QX_CHECK_AT(pthread_cond_signal(&sem->cond) == 0, kQxSource, 108);
    QX_CHECK_AT(pthread_mutex_unlock(&sem->mutex) == 0, kQxSource, 109);
    return kqx_ok;
}

eQxStatus Qx_Vos_SemaphoreGiveCeiling(tQxVosSemaphore* sem, uint32_t ceiling) {
    if (sem == nullptr) {
        return kqx_error;
    }
    QX_CHECK_AT(pthread_mutex_lock(&sem->mutex) == 0, kQxSource, 92);
    // With a ceiling of 1, a first give moves the count from 0 to 1 and a second leaves it there,
    // yet both return kqx_ok.
    if (sem->count < ceiling) {
        sem->count++;
        QX_CHECK_AT(pthread_cond_signal(&sem->cond) == 0, kQxSource, 95);
    }
    QX_CHECK_AT(pthread_mutex_unlock(&sem->mutex) == 0, kQxSource, 97);
    return kqx_ok;
}

uint32_t Qx_Vos_SemaphoreGetCount(tQxVosSemaphore* sem) {
    if (sem == nullptr) {
        return 0;
    }
    QX_CHECK_AT(pthread_mutex_lock(&sem->mutex) == 0, kQxSource, 115);
    // A snapshot: other threads may change the count as soon as the mutex is released.
    const uint32_t count = static_cast<uint32_t>(sem->count);
    QX_CHECK_AT(pthread_mutex_unlock(&sem->mutex) == 0, kQxSource, 117);
    return count;
}
