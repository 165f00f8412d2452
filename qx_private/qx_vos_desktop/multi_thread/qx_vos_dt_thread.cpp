#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread";

struct tQxVosThreadSlot {
    uint8_t in_use;
    uint32_t process_id;
    bool has_thread;   // thread_id and handle are valid (kept after the thread ends, until the slot is reused)
    bool joinable;     // the host keeps the thread's resources until someone joins it
    bool join_wanted;  // someone waits to join it: it is not let go at its end
    pthread_t thread_id;
    tQxVosThreadHandle handle;  // unique to this creation: the host reuses ended threads' ids
    char name[QX_VOS_THREAD_NAME_LEN + 1];
};

struct tQxVosThreadStart {
    tQxVosThreadEntry entry;
    void* arg;
    uint32_t slot;
};

static pthread_mutex_t s_table_mutex = PTHREAD_MUTEX_INITIALIZER;
// Broadcast under the table mutex whenever a thread of the table has run its
// last step (its slot is no longer in use).
static pthread_cond_t s_thread_ended = PTHREAD_COND_INITIALIZER;
static std::array<tQxVosThreadSlot, QX_VOS_MAX_THREADS> s_slots{};
// Threads outside the table (the main thread, threads of the window system or
// libraries) are the system's own.
static std::atomic<uint32_t> s_default_process_id{QXAPPID_SYSTEM};
// A thread of the table knows its own process id from its first step to its
// last: the id is fixed when the thread is made, so asking for it (every file
// access does) needs neither the table nor its lock. A thread once found
// outside the table stays outside (only the table's own start puts a thread
// in it) and reads the default id.
static constexpr uint32_t kQxVosNoProcessId = UINT32_MAX;
static thread_local uint32_t t_process_id = kQxVosNoProcessId;
static thread_local bool t_outside_table = false;

// Handles count up from 1 with every thread created (0 is no thread), so an
// ended thread's handle never names the thread that took over its host id.
// Called under the table mutex.
static uint32_t s_next_handle = 1;
static tQxVosThreadHandle prv_new_handle() {
    const tQxVosThreadHandle handle = s_next_handle++;
    if (s_next_handle == 0) {
        s_next_handle = 1;
    }
    return handle;
}

// Called under the table mutex.
static tQxVosThreadSlot* prv_find_by_handle(tQxVosThreadHandle handle) {
    if (handle == 0) {
        return nullptr;
    }
    for (tQxVosThreadSlot& slot : s_slots) {
        if (slot.has_thread && slot.handle == handle) {
            return &slot;
        }
    }
    return nullptr;
}

// Called under the table mutex.
static tQxVosThreadSlot* prv_find_current() {
    const pthread_t self = pthread_self();
    for (tQxVosThreadSlot& slot : s_slots) {
        if (slot.in_use && slot.has_thread && pthread_equal(slot.thread_id, self)) {
            return &slot;
        }
    }
    return nullptr;
}

static void prv_table_lock() { QX_CHECK_AT(pthread_mutex_lock(&s_table_mutex) == 0, kQxSource, 60); }
static void prv_table_unlock() { QX_CHECK_AT(pthread_mutex_unlock(&s_table_mutex) == 0, kQxSource, 62); }

static void* prv_thread_trampoline(void* raw) {
    tQxVosThreadStart* start = static_cast<tQxVosThreadStart*>(raw);
    const tQxVosThreadEntry entry = start->entry;
    void* const arg = start->arg;
    const uint32_t slot = start->slot;

    // The creator stores our id into the slot while it holds the table; passing
    // through the lock means our own process id is visible before the body runs.
    prv_table_lock();
    s_slots[slot].thread_id = pthread_self();
    s_slots[slot].has_thread = true;
    t_process_id = s_slots[slot].process_id;
    prv_table_unlock();

    entry(arg);

    // Freed only now: the host's heap gives a thread its own part (arena) at
    // its first allocation or free, so a thread that waits for another to end
    // before it allocates (a standby application thread) takes over the
    // ended one's part instead of adding one.
    delete start;
    t_process_id = kQxVosNoProcessId;
    prv_table_lock();
    s_slots[slot].in_use = 0;
    if (s_slots[slot].joinable && !s_slots[slot].join_wanted) {
        // Nobody waits for its end: what it held goes back to the host at once.
        s_slots[slot].joinable = false;
        pthread_detach(pthread_self());
    }
    pthread_cond_broadcast(&s_thread_ended);
    prv_table_unlock();
    return nullptr;
}

// The first free slot, the table mutex held; QX_VOS_MAX_THREADS when every
// one is in use. A slot whose ended thread a join is about to take is not free
// yet: the join finds the thread by the slot's handle.
static uint32_t prv_take_free_slot() {
    prv_table_lock();
    uint32_t index = 0;
    while (index < QX_VOS_MAX_THREADS && (s_slots[index].in_use || s_slots[index].joinable)) {
        index++;
    }
    return index;
}

static eQxStatus prv_create(const tQxVosThreadDesc* desc, void* arg, tQxVosThreadHandle* out, bool joinable) {
    if (desc == nullptr || desc->entry == nullptr) {
        return kqx_invalid_param;
    }
    tQxVosThreadStart* start = new (std::nothrow) tQxVosThreadStart{desc->entry, arg, 0};
    if (start == nullptr) {
        return kqx_no_resources;
    }

    const uint32_t index = prv_take_free_slot();
    if (index == QX_VOS_MAX_THREADS) {
        prv_table_unlock();
        delete start;
        return kqx_no_resources;
    }
    tQxVosThreadSlot& slot = s_slots[index];
    slot.in_use = 1;
    slot.process_id = desc->process_id;
    slot.has_thread = false;
    slot.joinable = false;
    slot.join_wanted = false;
    slot.handle = prv_new_handle();
    memset(slot.name, 0, sizeof(slot.name));
    if (desc->name != nullptr) {
        strncpy(slot.name, desc->name, QX_VOS_THREAD_NAME_LEN);
    }
    start->slot = index;

    pthread_t thread_id;
    if (pthread_create(&thread_id, nullptr, prv_thread_trampoline, start) != 0) {
        // Give the slot back, or every refusal would lose one of the 30 for good.
        slot.in_use = 0;
        prv_table_unlock();
        delete start;
        return kqx_error;
    }
    slot.thread_id = thread_id;
    slot.has_thread = true;
    slot.joinable = joinable;
    if (!joinable) {
        // Nobody waits for it: detached, an ended thread's stack goes back to the host.
        pthread_detach(thread_id);
    }
    const tQxVosThreadHandle handle = slot.handle;
    prv_table_unlock();

    if (out != nullptr) {
        *out = handle;
    }
    return kqx_ok;
}

eQxStatus Qx_Vos_ThreadCreate(const tQxVosThreadDesc* desc, void* arg, tQxVosThreadHandle* out) {
    return prv_create(desc, arg, out, false);
}

eQxStatus Qx_Vos_ThreadCreateJoinable(const tQxVosThreadDesc* desc, void* arg, tQxVosThreadHandle* out) {
    return prv_create(desc, arg, out, true);
}

eQxStatus Qx_Vos_ThreadJoin(tQxVosThreadHandle handle, uint32_t timeout_ms) {
    prv_table_lock();
    tQxVosThreadSlot* slot = prv_find_by_handle(handle);
    if (slot == nullptr || !slot->in_use) {
        // Ended: let go at its end, joined, or its slot taken by another since.
        const bool issued = handle != 0 && handle < s_next_handle;
        prv_table_unlock();
        return slot != nullptr || issued ? kqx_ok : kqx_not_found_handle;
    }
    if (!slot->joinable || pthread_equal(slot->thread_id, pthread_self())) {
        prv_table_unlock();
        return kqx_invalid_param;
    }
    slot->join_wanted = true;
    // The slot is found by its handle on every pass: the wait releases the table.
    const uint64_t deadline_us = Qx_Vos_MonotonicUs() + static_cast<uint64_t>(timeout_ms) * 1000u;
    for (;;) {
        if (slot == nullptr || !slot->joinable) {
            // Another join has taken it: ended, or let go at that join's limit.
            const bool ended = slot == nullptr || !slot->in_use;
            prv_table_unlock();
            return ended ? kqx_ok : kqx_timeout;
        }
        if (!slot->in_use) {
            break;
        }
        const uint64_t now_us = Qx_Vos_MonotonicUs();
        if (now_us >= deadline_us) {
            slot->joinable = false;
            slot->join_wanted = false;
            pthread_detach(slot->thread_id);
            prv_table_unlock();
            return kqx_timeout;
        }
        const uint32_t left_ms = static_cast<uint32_t>((deadline_us - now_us + 999u) / 1000u);
        (void)Qx_Vos_CondTimedWait(&s_thread_ended, &s_table_mutex, left_ms, nullptr);
        slot = prv_find_by_handle(handle);
    }
    const pthread_t thread = slot->thread_id;
    slot->joinable = false;
    slot->join_wanted = false;
    prv_table_unlock();
    // Past its last step: what is left is the host's own clean-up of the thread.
    QX_CHECK_AT(pthread_join(thread, nullptr) == 0, kQxSource, __LINE__);
    return kqx_ok;
}

eQxStatus Qx_Vos_ThreadStart(tQxVosThreadHandle handle) {
    (void)handle;
    return kqx_ok;
}

eQxStatus Qx_Vos_ThreadDelete(tQxVosThreadHandle handle) {
    (void)handle;
    Qx_Print_String("Qx_Vos_ThreadDelete is currently a no-op!");
    fflush(stdout);
    return kqx_ok;
}

tQxVosThreadHandle Qx_Vos_ThreadGetCurrent() {
    prv_table_lock();
    const tQxVosThreadSlot* slot = prv_find_current();
    const tQxVosThreadHandle handle = slot != nullptr ? slot->handle : 0;
    prv_table_unlock();
    return handle;
}

eQxStatus Qx_Vos_ThreadFindByName(const char* name, tQxVosThreadHandle* out) {
    if (name == nullptr || out == nullptr) {
        return kqx_invalid_param;
    }
    eQxStatus status = kqx_not_found_handle;
    prv_table_lock();
    for (const tQxVosThreadSlot& slot : s_slots) {
        if (slot.in_use && slot.has_thread && strncmp(slot.name, name, QX_VOS_THREAD_NAME_LEN) == 0) {
            *out = slot.handle;
            status = kqx_ok;
            break;
        }
    }
    prv_table_unlock();
    return status;
}

// A handle that was handed out but whose slot another thread has taken since
// names a thread that has ended.
static eQxStatus prv_slot_in_use(tQxVosThreadHandle handle, bool* in_use) {
    prv_table_lock();
    const tQxVosThreadSlot* slot = prv_find_by_handle(handle);
    const bool issued = handle != 0 && handle < s_next_handle;
    if (slot != nullptr) {
        *in_use = slot->in_use != 0;
    } else if (issued) {
        *in_use = false;
    }
    prv_table_unlock();
    return slot != nullptr || issued ? kqx_ok : kqx_not_found_handle;
}

eQxStatus Qx_Vos_ThreadIsRunning(tQxVosThreadHandle handle, bool* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    return prv_slot_in_use(handle, out);
}

eQxStatus Qx_Vos_ThreadIsTerminated(tQxVosThreadHandle handle, bool* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    bool in_use = false;
    const eQxStatus status = prv_slot_in_use(handle, &in_use);
    if (status == kqx_ok) {
        *out = !in_use;
    }
    return status;
}

uint32_t Qx_Vos_GetCurrentProcessId() {
    if (t_process_id != kQxVosNoProcessId) {
        return t_process_id;
    }
    if (t_outside_table) {
        return s_default_process_id.load();
    }
    prv_table_lock();
    const tQxVosThreadSlot* slot = prv_find_current();
    const uint32_t process_id = slot != nullptr ? slot->process_id : s_default_process_id.load();
    prv_table_unlock();
    t_outside_table = slot == nullptr;
    return process_id;
}

void Qx_Vos_SetDefaultProcessId(uint32_t process_id) { s_default_process_id.store(process_id); }

eQxStatus Qx_Vos_ThreadGiveProcessId(tQxVosThreadHandle handle, uint32_t process_id) {
    prv_table_lock();
    tQxVosThreadSlot* slot = prv_find_by_handle(handle);
    if (slot != nullptr) {
        slot->process_id = process_id;
    }
    prv_table_unlock();
    return slot != nullptr ? kqx_ok : kqx_not_found_handle;
}

eQxStatus Qx_Vos_ThreadTakeProcessId(uint32_t process_id) {
    prv_table_lock();
    tQxVosThreadSlot* slot = prv_find_current();
    if (slot != nullptr) {
        slot->process_id = process_id;
        t_process_id = process_id;
    }
    prv_table_unlock();
    return slot != nullptr ? kqx_ok : kqx_not_found_handle;
}

eQxStatus Qx_Vos_ThreadGetCurrentName(const char** text, int32_t* width) {
    if (text != nullptr) {
        *text = "";
    }
    if (width != nullptr) {
        *width = 0;
    }
    return kqx_ok;
}

// The host's scheduling record of a thread (its first version, 48 bytes).
struct tQxVosSchedAttr {
    uint32_t size;
    uint32_t policy;
    uint64_t flags;
    int32_t nice;
    uint32_t priority;
    uint64_t runtime_ns;  // for the normal policy: the thread's time slice (0: the host's own)
    uint64_t deadline_ns;
    uint64_t period_ns;
};
static_assert(sizeof(tQxVosSchedAttr) == 48, "the scheduling record's first version is 48 bytes");
static constexpr uint64_t QX_VOS_SCHED_RESET_ON_FORK = 0x01;

eQxStatus Qx_Vos_ThreadAskPromptWakeups() {
#if defined(SYS_sched_getattr) && defined(SYS_sched_setattr)
    tQxVosSchedAttr attr;
    memset(&attr, 0, sizeof(attr));
    if (syscall(SYS_sched_getattr, 0, &attr, sizeof(attr), 0) != 0 || attr.policy != SCHED_OTHER) {
        return kqx_error;
    }
    // The nice value read back goes in again: only the slice changes.
    attr.size = sizeof(attr);
    attr.flags &= QX_VOS_SCHED_RESET_ON_FORK;
    attr.runtime_ns = static_cast<uint64_t>(QX_VOS_PROMPT_SLICE_US) * 1000u;
    attr.deadline_ns = 0;
    attr.period_ns = 0;
    return syscall(SYS_sched_setattr, 0, &attr, 0) == 0 ? kqx_ok : kqx_error;
#else
    return kqx_error;
#endif
}

void Qx_Vos_ThreadIdleHook() {}

eQxStatus Qx_Vos_ThreadCheckIn() { return kqx_ok; }

eQxStatus Qx_Vos_Sleep(uint32_t ms) {
    // On the monotonic clock, so a host clock change does not move it; an
    // interrupted sleep resumes for the time left. A relative sleep rather than
    // an absolute deadline: clock shims preloaded to move the wall clock (the
    // CI's runs at set hours) pass relative sleeps through but refuse or
    // stretch absolute monotonic ones.
    struct timespec left;
    left.tv_sec = static_cast<time_t>(ms / 1000u);
    left.tv_nsec = static_cast<long>(ms % 1000u) * 1000000L;
    int rc;
    do {
        rc = clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left);
    } while (rc == EINTR);
    QX_CHECK_AT(rc == 0, kQxSource, 179);
    return kqx_ok;
}

eQxStatus Qx_Vos_Yield() { return Qx_Vos_Sleep(1); }
