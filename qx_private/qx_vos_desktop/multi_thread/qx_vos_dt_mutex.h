#pragma once
// Named recursive mutexes taken with a time limit, and the one timed condition
// wait that queues, event flags, semaphores and timers are built on.
#include <pthread.h>

#include <cstdint>
#include <mutex>

#include "qx_private/qx_include/qx_status.h"

// A time limit of this value waits without end.
constexpr uint32_t QX_VOS_WAIT_FOREVER = 0xFFFFFFFFu;
// Timed waits treat a shorter limit as this, and count the last this-many
// milliseconds before a deadline as already elapsed.
constexpr uint32_t QX_VOS_WAIT_STEP_MS = 5;
// Bytes kept of a mutex's name, the terminating NUL included.
constexpr uint32_t QX_VOS_MUTEX_NAME_SIZE = 20;

// Caller-owned; initialised and destroyed in place.
struct tQxVosMutex {
    pthread_mutex_t host;               // recursive
    uint32_t depth;                     // levels currently held by the owner
    char name[QX_VOS_MUTEX_NAME_SIZE];  // identification only
};

eQxStatus Qx_Vos_MutexCreate(tQxVosMutex* mutex, const char* name);
eQxStatus Qx_Vos_MutexDelete(tQxVosMutex* mutex);
// 0 when taken (depth + 1), kqx_timeout when the limit passed, kqx_error when the host refused.
eQxStatus Qx_Vos_MutexLock(tQxVosMutex* mutex, uint32_t timeout_ms);
// Releases one level; unlocking a mutex that is not held ends the process.
eQxStatus Qx_Vos_MutexUnlock(tQxVosMutex* mutex);
// Releases every level the caller holds; returns how many (0 for a null mutex).
uint32_t Qx_Vos_MutexUnlockAll(tQxVosMutex* mutex);
// Takes the mutex count times (pairs with Qx_Vos_MutexUnlockAll); 0 or the first failing lock's status.
eQxStatus Qx_Vos_MutexRelock(tQxVosMutex* mutex, uint32_t timeout_ms, uint32_t count);

// A module's mutex made on its first use, for modules that have no start-up call of
// their own: static tQxVosLazyMutex s_lock = {{}, {}, "Name"};
struct tQxVosLazyMutex {
    std::once_flag once;
    tQxVosMutex mutex;
    const char* name;
};
// Creates the mutex on first use and takes it without a time limit; a lock or
// unlock the host refuses ends the process.
void Qx_Vos_LazyMutexLock(tQxVosLazyMutex* lazy);
void Qx_Vos_LazyMutexUnlock(tQxVosLazyMutex* lazy);

// The one scoped guard for locks, for the OS layer's mutexes and for the host
// mutexes its own waits are built on alike: taken when made, released when the
// scope ends, so no early return leaves one held. Unlock and Lock release and
// retake it inside the scope (around a call that must not run under it). A lock
// or unlock the host refuses ends the process.
enum eQxVosLockKind : uint8_t {
    kqx_vos_lock_mutex = 0,
    kqx_vos_lock_lazy = 1,
    kqx_vos_lock_host = 2,
    kqx_vos_lock_calls = 3,
};
struct tQxVosLock {
    // Taken without a time limit.
    explicit tQxVosLock(tQxVosMutex* mutex);
    explicit tQxVosLock(tQxVosLazyMutex* lazy);
    explicit tQxVosLock(pthread_mutex_t* host);
    // Taken within timeout_ms (QX_VOS_WAIT_FOREVER waits without end); a take that
    // expires or that the host refuses, here or at a retake, ends the process at
    // the caller's source and line.
    tQxVosLock(tQxVosMutex* mutex, uint32_t timeout_ms, const char* source, uint32_t line);
    // A module's lock held through its own lock and unlock functions, which decide
    // what a failure does.
    tQxVosLock(void (*lock)(), void (*unlock)());
    ~tQxVosLock();
    tQxVosLock(const tQxVosLock&) = delete;
    tQxVosLock& operator=(const tQxVosLock&) = delete;
    // Releasing a guard that is not held, or taking one that is, ends the process.
    void Unlock();
    void Lock();

    eQxVosLockKind kind;
    bool held;
    void* target;
    uint32_t timeout_ms;  // kqx_vos_lock_mutex
    const char* source;   // kqx_vos_lock_mutex: where a failed take ends the process
    uint32_t line;
    void (*lock_fn)();  // kqx_vos_lock_calls
    void (*unlock_fn)();
};

// Holds a module's lazy mutex for one scope: using tQxMyLock = tQxVosLazyLock<&s_lock>;
template <tQxVosLazyMutex* kLazy>
struct tQxVosLazyLock : tQxVosLock {
    tQxVosLazyLock() : tQxVosLock(kLazy) {}
};

// Holds a module's lock through its own functions for one scope:
// using tQxMyLock = tQxVosCallsLock<My_Lock, My_Unlock>;
template <void (*kLock)(), void (*kUnlock)()>
struct tQxVosCallsLock : tQxVosLock {
    tQxVosCallsLock() : tQxVosLock(kLock, kUnlock) {}
};

// Holds a mutex of static storage for one scope within a time limit whose expiry
// is fatal at the named source and line:
// using tQxMyLock = tQxVosTimedLock<&g_my_mutex, 1000, kMySource, 42>;
template <tQxVosMutex* kMutex, uint32_t kTimeoutMs, const char* kSource, uint32_t kLine>
struct tQxVosTimedLock : tQxVosLock {
    tQxVosTimedLock() : tQxVosLock(kMutex, kTimeoutMs, kSource, kLine) {}
};

// Waits on cond, whose mutex the caller holds, for at most timeout_ms (measured on
// the monotonic clock, so a host clock change neither stretches nor cuts it).
// 0 when signalled or when *stop (optional) became non-zero, kqx_timeout otherwise.
// Callers recheck their own condition after 0.
eQxStatus Qx_Vos_CondTimedWait(pthread_cond_t* cond, pthread_mutex_t* mutex, uint32_t timeout_ms,
                               const volatile uint8_t* stop);
