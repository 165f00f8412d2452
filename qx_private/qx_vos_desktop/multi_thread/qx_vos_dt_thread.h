#pragma once
// The OS layer's threads: every component runs on a host thread that carries a
// process id, the application on whose behalf it runs. That id is what every
// ownership check of the system uses.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QX_VOS_MAX_THREADS = 30;
// Characters of a thread's name the table keeps and compares.
constexpr uint32_t QX_VOS_THREAD_NAME_LEN = 11;

typedef void (*tQxVosThreadEntry)(void* arg);

// One row of a thread table (40 bytes, shared with the static descriptors of the
// application start and the GUI core). Only name, entry and process_id are used.
struct tQxVosThreadDesc {
    uint64_t reserved0;
    const char* name;
    tQxVosThreadEntry entry;
    uint16_t stack_size;
    uint8_t priority;
    uint8_t reserved1;
    uint8_t process_id;
    uint8_t one;  // 1 in every row
    uint8_t reserved2[10];
};
static_assert(sizeof(tQxVosThreadDesc) == 40, "thread descriptor rows are 40 bytes");

// The low 32 bits of the host thread id; 0 is no thread.
typedef uint32_t tQxVosThreadHandle;

// Starts the thread at once in the first free slot: 0, kqx_no_resources when all
// slots are used or memory is short, kqx_error when the host refuses. out may be null.
eQxStatus Qx_Vos_ThreadCreate(const tQxVosThreadDesc* desc, void* arg, tQxVosThreadHandle* out);
// The same for a thread whose end another may wait for with Qx_Vos_ThreadJoin.
// A join begun while it runs waits, past its last step, until the host has
// taken back what it held (its stack, its part of the heap); one that ends with
// no join waiting goes back to the host at once.
eQxStatus Qx_Vos_ThreadCreateJoinable(const tQxVosThreadDesc* desc, void* arg, tQxVosThreadHandle* out);
// Waits up to timeout_ms for a joinable thread to end (as above): 0 once it has
// (at once for a thread that has ended); kqx_timeout when it still runs at the
// limit (it is let go: it goes back to the host when it ends, and no join waits
// for it again); kqx_invalid_param for the caller's own thread or a running
// thread not made joinable; kqx_not_found_handle for a handle never given out.
eQxStatus Qx_Vos_ThreadJoin(tQxVosThreadHandle handle, uint32_t timeout_ms);
// Threads run from creation: no effect.
eQxStatus Qx_Vos_ThreadStart(tQxVosThreadHandle handle);
// Prints a notice and does nothing else.
eQxStatus Qx_Vos_ThreadDelete(tQxVosThreadHandle handle);
// 0 for a thread outside the table.
tQxVosThreadHandle Qx_Vos_ThreadGetCurrent();
// Compares the first 11 characters; the lowest slot wins; kqx_not_found_handle when none.
eQxStatus Qx_Vos_ThreadFindByName(const char* name, tQxVosThreadHandle* out);
// True while the thread's slot is in use; kqx_invalid_param for a null out,
// kqx_not_found_handle for an unknown handle.
eQxStatus Qx_Vos_ThreadIsRunning(tQxVosThreadHandle handle, bool* out);
eQxStatus Qx_Vos_ThreadIsTerminated(tQxVosThreadHandle handle, bool* out);

// The calling thread's process id; the default process id outside the table.
uint32_t Qx_Vos_GetCurrentProcessId();
void Qx_Vos_SetDefaultProcessId(uint32_t process_id);
// For a thread of the table started ahead of the process it will run (a
// standby application thread): GiveProcessId makes it that process's thread
// for every lookup of the table from now on (its giver calls it before anyone
// may look for the process's thread), and the thread itself takes the id with
// TakeProcessId before it runs anything of the process. kqx_not_found_handle
// for a thread outside the table.
eQxStatus Qx_Vos_ThreadGiveProcessId(tQxVosThreadHandle handle, uint32_t process_id);
eQxStatus Qx_Vos_ThreadTakeProcessId(uint32_t process_id);
// The desktop gives the empty text and width 0.
eQxStatus Qx_Vos_ThreadGetCurrentName(const char** text, int32_t* width);

// Called by service threads before they block; nothing to do on the desktop.
void Qx_Vos_ThreadIdleHook();
eQxStatus Qx_Vos_ThreadCheckIn();

// For a thread that waits for events most of the time and does little with each
// (a transport's service loop, a request server on the way of an answer): asks
// the host scheduler for a short time slice (QX_VOS_PROMPT_SLICE_US), so that
// on a busy machine the thread, once woken, runs ahead of processes that use
// their whole slices, rather than waiting for one of them to end. Its share
// of the processor stays the same (its weight and nice value are kept). For
// the calling thread; kqx_error when the host has no such setting, which
// changes nothing else.
constexpr uint32_t QX_VOS_PROMPT_SLICE_US = 100;
eQxStatus Qx_Vos_ThreadAskPromptWakeups();

// Sleeps at least ms milliseconds (monotonic clock).
eQxStatus Qx_Vos_Sleep(uint32_t ms);
// Sleeps 1 ms.
eQxStatus Qx_Vos_Yield();
