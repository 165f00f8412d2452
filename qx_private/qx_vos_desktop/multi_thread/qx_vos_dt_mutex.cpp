/*
 * Wraps recursive host mutexes with a count of held levels, and builds a scoped guard and a timed
 * condition wait beside them. The count is raised after the host mutex is taken and lowered before
 * it is released, so a thread can give up its nested levels in one call and take the same number
 * back later. The guard's constructors all end in Lock, and both Lock and Unlock choose by kind
 * between a mutex, a lazy mutex, a raw host mutex and a pair of functions. A mutex must be created
 * before its first lock; the lazy kind is created by that lock.
 */
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex";

// Deadlines run on the monotonic clock: a host clock change must not stretch or
// cut a time limit.
static struct timespec prv_timespec_from_us(uint64_t us) {
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(us / 1000000u);
    // The remainder is below 1,000,000, so tv_nsec stays under the one second the host accepts:
    // 2,345,678 us becomes 2 s and 345,678,000 ns.
    ts.tv_nsec = static_cast<long>((us % 1000000u) * 1000u);
    return ts;
}

eQxStatus Qx_Vos_MutexCreate(tQxVosMutex* mutex, const char* name) {
    QX_CHECK_AT(mutex != nullptr, kQxSource, 34);
    // Zeroing first and copying at most 19 of the 20 bytes keeps the name terminated; a longer
    // name is cut, a null one stays empty.
    memset(mutex->name, 0, sizeof(mutex->name));
    if (name != nullptr) {
        strncpy(mutex->name, name, sizeof(mutex->name) - 1);
    }
    mutex->depth = 0;

    pthread_mutexattr_t attr;
    QX_CHECK_AT(pthread_mutexattr_init(&attr) == 0, kQxSource, 42);
    // Recursion is what lets Qx_Vos_MutexUnlockAll and Qx_Vos_MutexRelock take a mutex their
    // caller already holds; a normal mutex would block its own owner there.
    QX_CHECK_AT(pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0, kQxSource, 44);
    QX_CHECK_AT(pthread_mutex_init(&mutex->host, &attr) == 0, kQxSource, 46);
    pthread_mutexattr_destroy(&attr);
    return kqx_ok;
}

eQxStatus Qx_Vos_MutexDelete(tQxVosMutex* mutex) {
    QX_CHECK_AT(mutex != nullptr, kQxSource, 54);
    QX_CHECK_AT(pthread_mutex_destroy(&mutex->host) == 0, kQxSource, 54);
    return kqx_ok;
}

eQxStatus Qx_Vos_MutexLock(tQxVosMutex* mutex, uint32_t timeout_ms) {
    QX_CHECK_AT(mutex != nullptr, kQxSource, 88);

    if (timeout_ms == QX_VOS_WAIT_FOREVER) {
        if (pthread_mutex_lock(&mutex->host) != 0) {
            return kqx_error;
        }
        mutex->depth++;
        return kqx_ok;
    }

    // Polled rather than a timed host lock, so the uncontended path is one try.
    int rc = pthread_mutex_trylock(&mutex->host);
    if (rc == 0) {
        mutex->depth++;
        return kqx_ok;
    }
    if (rc != EBUSY) {
        return kqx_error;
    }
    // A limit of 0 is raised too, so it is no pure poll: it sleeps one step and tries a second
    // time before giving up.
    if (timeout_ms < QX_VOS_WAIT_STEP_MS) {
        timeout_ms = QX_VOS_WAIT_STEP_MS;
    }
    const uint64_t deadline_us = Qx_Vos_MonotonicUs() + static_cast<uint64_t>(timeout_ms) * 1000u;
    for (;;) {
        Qx_Vos_Sleep(QX_VOS_WAIT_STEP_MS);
        rc = pthread_mutex_trylock(&mutex->host);
        if (rc == 0) {
            mutex->depth++;
            return kqx_ok;
        }
        if (rc != EBUSY) {
            return kqx_error;
        }
        // Gives up when another step would reach the deadline. With a limit of 20 ms the tries
        // fall at about 0, 5, 10 and 15 ms, and the one at 15 is the last since 15 + 5 >= 20.
        if (Qx_Vos_MonotonicUs() + QX_VOS_WAIT_STEP_MS * 1000u >= deadline_us) {
            return kqx_timeout;
        }
    }
}

eQxStatus Qx_Vos_MutexUnlock(tQxVosMutex* mutex) {
    QX_CHECK_AT(mutex != nullptr, kQxSource, 129);
    QX_CHECK_AT(mutex->depth != 0, kQxSource, 129);
    // Lowered while the host mutex is still held; after the release the count belongs to the next
    // owner.
    mutex->depth--;
    QX_CHECK_AT(pthread_mutex_unlock(&mutex->host) == 0, kQxSource, 134);
    return kqx_ok;
}

uint32_t Qx_Vos_MutexUnlockAll(tQxVosMutex* mutex) {
    if (mutex == nullptr) {
        return 0;
    }
    // Taking one more level first makes the depth ours to read, whoever held it.
    QX_CHECK_AT(pthread_mutex_lock(&mutex->host) == 0, kQxSource, 147);
    mutex->depth++;
    const uint32_t held = mutex->depth - 1;
    // Runs held + 1 times to give back the extra level as well: a caller with 2 levels raises
    // depth to 3, unlocks three times and gets 2. A caller with none gets 0, after waiting for any
    // other owner to let go.
    for (uint32_t i = 0; i <= held; i++) {
        QX_CHECK_AT(Qx_Vos_MutexUnlock(mutex) == kqx_ok, kQxSource, __LINE__);
    }
    return held;
}

eQxStatus Qx_Vos_MutexRelock(tQxVosMutex* mutex, uint32_t timeout_ms, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        // The limit applies to each level separately, but only the first can have to wait; the
        // rest are nested takes by the new owner. A count of 0 takes nothing and succeeds.
        const eQxStatus status = Qx_Vos_MutexLock(mutex, timeout_ms);
        if (status != kqx_ok) {
            return status;
        }
    }
    return kqx_ok;
}

void Qx_Vos_LazyMutexLock(tQxVosLazyMutex* lazy) {
    QX_CHECK_AT(lazy != nullptr, kQxSource, __LINE__);
    // Threads racing for the first use wait here until one of them has finished the creation, so
    // none locks a half-made mutex.
    std::call_once(lazy->once, [lazy] { Qx_Vos_MutexCreate(&lazy->mutex, lazy->name); });
    QX_CHECK_AT(Qx_Vos_MutexLock(&lazy->mutex, QX_VOS_WAIT_FOREVER) == kqx_ok, kQxSource, __LINE__);
}

void Qx_Vos_LazyMutexUnlock(tQxVosLazyMutex* lazy) {
    QX_CHECK_AT(lazy != nullptr && Qx_Vos_MutexUnlock(&lazy->mutex) == kqx_ok, kQxSource, __LINE__);
}

tQxVosLock::tQxVosLock(tQxVosMutex* mutex) : tQxVosLock(mutex, QX_VOS_WAIT_FOREVER, nullptr, 0) {}

tQxVosLock::tQxVosLock(tQxVosMutex* mutex, uint32_t timeout, const char* fatal_source, uint32_t fatal_line)
    : kind(kqx_vos_lock_mutex),
      held(false),
      target(mutex),
      timeout_ms(timeout),
      source(fatal_source),
      line(fatal_line),
      lock_fn(nullptr),
      unlock_fn(nullptr) {
    QX_CHECK_AT(mutex != nullptr, kQxSource, __LINE__);
    Lock();
}

tQxVosLock::tQxVosLock(tQxVosLazyMutex* lazy)
    : kind(kqx_vos_lock_lazy),
      held(false),
      target(lazy),
      timeout_ms(QX_VOS_WAIT_FOREVER),
      source(nullptr),
      line(0),
      lock_fn(nullptr),
      unlock_fn(nullptr) {
    QX_CHECK_AT(lazy != nullptr, kQxSource, __LINE__);
    Lock();
}

tQxVosLock::tQxVosLock(pthread_mutex_t* host)
    : kind(kqx_vos_lock_host),
      held(false),
      target(host),
      timeout_ms(QX_VOS_WAIT_FOREVER),
      source(nullptr),
      line(0),
      lock_fn(nullptr),
      unlock_fn(nullptr) {
    QX_CHECK_AT(host != nullptr, kQxSource, __LINE__);
    Lock();
}

tQxVosLock::tQxVosLock(void (*lock)(), void (*unlock)())
    : kind(kqx_vos_lock_calls),
      held(false),
      target(nullptr),
      timeout_ms(QX_VOS_WAIT_FOREVER),
      source(nullptr),
      line(0),
      lock_fn(lock),
      unlock_fn(unlock) {
    QX_CHECK_AT(lock != nullptr && unlock != nullptr, kQxSource, __LINE__);
    Lock();
}

tQxVosLock::~tQxVosLock() {
    // False when the scope released the guard early through Unlock and did not retake it; a second
    // release would end the process.
    if (held) {
        Unlock();
    }
}

void tQxVosLock::Lock() {
    QX_CHECK_AT(!held, kQxSource, 241);
    switch (kind) {
        case kqx_vos_lock_mutex:
            if (Qx_Vos_MutexLock(static_cast<tQxVosMutex*>(target), timeout_ms) != kqx_ok) {
                // The caller's place is reported when one was given; the constructor without a
                // time limit passes null, so its failures are reported here.
                if (source != nullptr) {
                    QX_FATAL_AT(source, line);
                }
                QX_FATAL_AT(kQxSource, __LINE__);
            }
            break;
        case kqx_vos_lock_lazy: Qx_Vos_LazyMutexLock(static_cast<tQxVosLazyMutex*>(target)); break;
        case kqx_vos_lock_host:
            QX_CHECK_AT(pthread_mutex_lock(static_cast<pthread_mutex_t*>(target)) == 0, kQxSource, __LINE__);
            break;
        case kqx_vos_lock_calls: lock_fn(); break;
    }
    held = true;
}

void tQxVosLock::Unlock() {
    QX_CHECK_AT(held, kQxSource, 240);
    held = false;
    switch (kind) {
        case kqx_vos_lock_mutex:
            QX_CHECK_AT(Qx_Vos_MutexUnlock(static_cast<tQxVosMutex*>(target)) == kqx_ok, kQxSource, __LINE__);
            break;
        case kqx_vos_lock_lazy: Qx_Vos_LazyMutexUnlock(static_cast<tQxVosLazyMutex*>(target)); break;
        case kqx_vos_lock_host:
            QX_CHECK_AT(pthread_mutex_unlock(static_cast<pthread_mutex_t*>(target)) == 0, kQxSource, __LINE__);
            break;
        case kqx_vos_lock_calls: unlock_fn(); break;
    }
}

eQxStatus Qx_Vos_CondTimedWait(pthread_cond_t* cond, pthread_mutex_t* mutex, uint32_t timeout_ms,
                               const volatile uint8_t* stop) {
    if (timeout_ms == QX_VOS_WAIT_FOREVER) {
        // Returns after one wake, even a spurious one, and does not look at stop, hence the
        // recheck asked of callers.
        QX_CHECK_AT(pthread_cond_wait(cond, mutex) == 0, kQxSource, 191);
        return kqx_ok;
    }
    if (timeout_ms == 0) {
        return kqx_timeout;
    }
    if (timeout_ms < QX_VOS_WAIT_STEP_MS) {
        timeout_ms = QX_VOS_WAIT_STEP_MS;
    }
    const uint64_t deadline_us = Qx_Vos_MonotonicUs() + static_cast<uint64_t>(timeout_ms) * 1000u;
    const struct timespec deadline = prv_timespec_from_us(deadline_us);
    for (;;) {
        const int rc = pthread_cond_clockwait(cond, mutex, CLOCK_MONOTONIC, &deadline);
        // Tested before the deadline, so a stop set at the last moment still returns 0. It is read
        // only after a wake: whoever sets it must signal cond too, or it goes unnoticed until the
        // deadline.
        if (stop != nullptr && *stop != 0) {
            return kqx_ok;
        }
        // Comes before the test of rc, so even a signal in the last 5 ms counts as a timeout: with
        // a limit of 20 ms, a wake at 14 ms returns 0 and one at 15 ms returns kqx_timeout.
        if (Qx_Vos_MonotonicUs() + QX_VOS_WAIT_STEP_MS * 1000u >= deadline_us) {
            return kqx_timeout;
        }
        if (rc == 0) {
            return kqx_ok;
        }
    }
}
