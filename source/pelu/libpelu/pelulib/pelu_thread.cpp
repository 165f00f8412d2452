#include "source/pelu/libpelu/pelulib/pelu_thread.h"

#include <sched.h>

#include <cerrno>
#include <ctime>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"

int32_t create_thread(PELUthreadEntry entry, void* argument) {
    pthread_t thread;
    int rc = pthread_create(&thread, nullptr, entry, argument);
    if (rc != 0) {
        glueReportError(rc, "create_thread", 42);
        return rc;
    }
    // Library threads are never joined: they end on their own.
    rc = pthread_detach(thread);
    if (rc != 0) {
        glueReportError(rc, "create_thread", 46);
        return rc;
    }
    return 0;
}

// Reports a failed call under the caller's name; gives the error number back.
static int32_t prv_result(int rc, const char* name, int32_t line) {
    if (rc != 0) {
        glueReportError(rc, name, line);
    }
    return rc;
}

int32_t create_thread_mutex(PELUthreadMutex* mutex) {
    if (mutex == nullptr) {
        return prv_result(EINVAL, "create_thread_mutex", __LINE__);
    }
    return prv_result(pthread_mutex_init(&mutex->mutex, nullptr), "create_thread_mutex", __LINE__);
}

int32_t delete_thread_mutex(PELUthreadMutex* mutex) {
    if (mutex == nullptr) {
        return prv_result(EINVAL, "delete_thread_mutex", __LINE__);
    }
    return prv_result(pthread_mutex_destroy(&mutex->mutex), "delete_thread_mutex", __LINE__);
}

int32_t unlock_thread_mutex(PELUthreadMutex* mutex) {
    if (mutex == nullptr) {
        return prv_result(EINVAL, "unlock_thread_mutex", __LINE__);
    }
    return prv_result(pthread_mutex_unlock(&mutex->mutex), "unlock_thread_mutex", __LINE__);
}

int32_t lock_thread_mutex(PELUthreadMutex* mutex, int32_t mode) {
    if (mutex == nullptr || (mode != PELU_MUTEX_LOCK && mode != PELU_MUTEX_TRY)) {
        return prv_result(EINVAL, "lock_thread_mutex", __LINE__);
    }
    if (mode == PELU_MUTEX_LOCK) {
        return prv_result(pthread_mutex_lock(&mutex->mutex), "lock_thread_mutex", __LINE__);
    }
    int rc = pthread_mutex_trylock(&mutex->mutex);
    // Busy is an answer the caller asked for, not an error.
    return rc == EBUSY ? rc : prv_result(rc, "lock_thread_mutex", __LINE__);
}

// This host has no per-thread object pools: the token only has to be non-null.
static int s_pool_token;

void* start_thread() { return &s_pool_token; }

int32_t end_thread(void* pool) {
    (void)pool;
    return 0;
}

int32_t pelu_sleep(int32_t ms) {
    if (ms < 1) {
        sched_yield();
        return 0;
    }
    struct timespec ts = {ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
    return 0;
}
