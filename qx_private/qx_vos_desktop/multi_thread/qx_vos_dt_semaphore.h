#pragma once
// Counting semaphores for hand-overs between threads.
#include <pthread.h>

#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Caller-owned; initialised and destroyed in place.
struct tQxVosSemaphore {
    char* name;  // heap copy of the name given
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    uint64_t count;
};

// kqx_error for a null semaphore or when the host objects cannot be made.
eQxStatus Qx_Vos_SemaphoreCreate(tQxVosSemaphore* sem, const char* name, uint32_t initial_count);
eQxStatus Qx_Vos_SemaphoreDelete(tQxVosSemaphore* sem);
// timeout 0 polls (kqx_semaphore_unavailable when empty); QX_VOS_WAIT_FOREVER waits
// without end; otherwise kqx_timeout when no unit came in time.
eQxStatus Qx_Vos_SemaphoreTake(tQxVosSemaphore* sem, uint32_t timeout_ms);
eQxStatus Qx_Vos_SemaphoreGive(tQxVosSemaphore* sem);
// Gives only while the count is below ceiling.
eQxStatus Qx_Vos_SemaphoreGiveCeiling(tQxVosSemaphore* sem, uint32_t ceiling);
uint32_t Qx_Vos_SemaphoreGetCount(tQxVosSemaphore* sem);
