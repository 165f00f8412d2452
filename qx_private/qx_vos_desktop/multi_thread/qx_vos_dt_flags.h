#pragma once
// Event-flag groups: 32 bits that threads set and wait on, for start-up stages,
// window-manager wake-ups and hand-shakes.
#include <pthread.h>

#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_util/qxutil_list.h"

// Caller-owned; initialised and destroyed in place.
struct tQxVosEventFlags {
    uint32_t flags;
    pthread_mutex_t mutex;
    tQxutilList waiters;  // waiter records on the waiting threads' stacks, oldest first
};

// The name is not kept.
eQxStatus Qx_Vos_EventFlagsCreate(tQxVosEventFlags* group, const char* name);
// Deleting a group that still has a waiter ends the process.
eQxStatus Qx_Vos_EventFlagsDelete(tQxVosEventFlags* group);
// or != 0: flags |= bits; or == 0: flags &= bits. Then wakes every waiter the new value satisfies.
eQxStatus Qx_Vos_EventFlagsSet(tQxVosEventFlags* group, uint32_t bits, uint32_t or_bits);
// Waits until every bit of mask (all) or any of them is set; actual (may be null)
// gets the flags that satisfied the wait; clear takes the mask's bits. 0 or kqx_timeout;
// timeout 0 only tests.
eQxStatus Qx_Vos_EventFlagsWait(tQxVosEventFlags* group, uint32_t mask, uint32_t* actual, uint8_t all, uint8_t clear,
                                uint32_t timeout_ms);
