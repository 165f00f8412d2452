// Cost of the OS layer's mutex when nobody else wants it: the path every
// component's named mutex takes on almost every call.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_semaphore.h"

static void BM_VosMutexLockUnlockNoLimit(benchmark::State& state) {
    tQxVosMutex mutex;
    Qx_Vos_MutexCreate(&mutex, "bench");
    for (auto _ : state) {
        Qx_Vos_MutexLock(&mutex, QX_VOS_WAIT_FOREVER);
        Qx_Vos_MutexUnlock(&mutex);
    }
    Qx_Vos_MutexDelete(&mutex);
}
BENCHMARK(BM_VosMutexLockUnlockNoLimit);

// A time limit, as components pass it: uncontended, it is one try.
static void BM_VosMutexLockUnlockTimed(benchmark::State& state) {
    tQxVosMutex mutex;
    Qx_Vos_MutexCreate(&mutex, "bench");
    for (auto _ : state) {
        Qx_Vos_MutexLock(&mutex, 5000);
        Qx_Vos_MutexUnlock(&mutex);
    }
    Qx_Vos_MutexDelete(&mutex);
}
BENCHMARK(BM_VosMutexLockUnlockTimed);

// Re-entering a mutex the thread already holds.
static void BM_VosMutexRecursiveRelock(benchmark::State& state) {
    tQxVosMutex mutex;
    Qx_Vos_MutexCreate(&mutex, "bench");
    Qx_Vos_MutexLock(&mutex, QX_VOS_WAIT_FOREVER);
    for (auto _ : state) {
        Qx_Vos_MutexLock(&mutex, 5000);
        Qx_Vos_MutexUnlock(&mutex);
    }
    Qx_Vos_MutexUnlock(&mutex);
    Qx_Vos_MutexDelete(&mutex);
}
BENCHMARK(BM_VosMutexRecursiveRelock);

// The bare host recursive mutex, for comparison.
static void BM_HostRecursiveMutexLockUnlock(benchmark::State& state) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_t mutex;
    pthread_mutex_init(&mutex, &attr);
    for (auto _ : state) {
        pthread_mutex_lock(&mutex);
        pthread_mutex_unlock(&mutex);
    }
    pthread_mutex_destroy(&mutex);
    pthread_mutexattr_destroy(&attr);
}
BENCHMARK(BM_HostRecursiveMutexLockUnlock);

static void BM_VosSemaphoreGiveTake(benchmark::State& state) {
    tQxVosSemaphore sem;
    Qx_Vos_SemaphoreCreate(&sem, "bench", 0);
    for (auto _ : state) {
        Qx_Vos_SemaphoreGive(&sem);
        Qx_Vos_SemaphoreTake(&sem, 0);
    }
    Qx_Vos_SemaphoreDelete(&sem);
}
BENCHMARK(BM_VosSemaphoreGiveTake);

BENCHMARK_MAIN();
