/*
 * Keeps one event-flag group in which each start-up stage owns a bit, so threads can mark
 * themselves up and others can block until a chosen set is complete. Init must run first: marking
 * or waiting before it is a fatal assertion, while the two queries that read the initialised flag
 * just answer 0 or false. The wait-all forms only pass the full mask to the mask forms.
 */
#include "qx_private/qx_system/qxsys_init_tracking.h"

#include <atomic>

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_flags.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

static constexpr char kQxSource[] = "qxsys_init_tracking.cpp";

static tQxVosEventFlags s_stages;
static std::atomic<bool> s_initialised{false};

void Qxsys_InitTracking_Init() {
    QX_CHECK_AT(Qx_Vos_EventFlagsCreate(&s_stages, "SysIntEG") == kqx_ok, kQxSource, 16);
    // Stored last, so whoever reads true finds the group already created.
    s_initialised.store(true);
}

eQxStatus Qxsys_InitTracking_SetStage(uint32_t stage) {
    if (stage >= QXSYS_INIT_STAGE_COUNT) {
        return kqx_invalid_param;
    }
    // A stage marked before the group exists would be lost and its waiters never woken.
    QX_CHECK_AT(s_initialised.load(), kQxSource, 60);
    // Stage 8, the highest accepted, sets 1u << 8 = 0x100, the top bit of QXSYS_INIT_STAGES_ALL.
    QX_CHECK_AT(Qx_Vos_EventFlagsSet(&s_stages, 1u << stage, 1) == kqx_ok, kQxSource, 60);
    return kqx_ok;
}

eQxStatus Qxsys_InitTracking_WaitMask(uint32_t mask) {
    QX_CHECK_AT(s_initialised.load(), kQxSource, 78);
    for (;;) {
        uint32_t actual = 0;
        eQxStatus rc = Qx_Vos_EventFlagsWait(&s_stages, mask, &actual, 1, 0, QX_VOS_WAIT_FOREVER);
        // Success needs every requested bit in the returned flags; a timeout or a partial set goes
        // round again, and another status is fatal.
        if (rc == kqx_ok && (actual & mask) == mask) {
            return kqx_ok;
        }
        QX_CHECK_AT(rc == kqx_ok || rc == kqx_timeout, kQxSource, 78);
    }
}

eQxStatus Qxsys_InitTracking_WaitAll() { return Qxsys_InitTracking_WaitMask(QXSYS_INIT_STAGES_ALL); }

eQxStatus Qxsys_InitTracking_WaitMaskTimeout(uint32_t mask, uint32_t ms) {
    QX_CHECK_AT(s_initialised.load(), kQxSource, 78);
    uint32_t actual = 0;
    eQxStatus rc = Qx_Vos_EventFlagsWait(&s_stages, mask, &actual, 1, 0, ms);
    if (rc == kqx_ok) {
        return kqx_ok;
    }
    // Running out of time is an ordinary result for the caller to handle; other failures stop
    // here.
    QX_CHECK_AT(rc == kqx_timeout, kQxSource, 78);
    return kqx_timeout;
}

eQxStatus Qxsys_InitTracking_WaitAllTimeout(uint32_t ms) {
    return Qxsys_InitTracking_WaitMaskTimeout(QXSYS_INIT_STAGES_ALL, ms);
}

uint32_t Qxsys_InitTracking_GetStages() {
    if (!s_initialised.load()) {
        return 0;
    }
    uint32_t actual = 0;
    // A zero-time wait for any bit only reads the group.
    if (Qx_Vos_EventFlagsWait(&s_stages, 0xFFFFFFFFu, &actual, 0, 0, 0) != kqx_ok) {
        return 0;
    }
    return actual;
}

bool Qxsys_InitTracking_NoInitThread() {
    tQxVosThreadHandle handle = 0;
    return Qx_Vos_ThreadFindByName("init", &handle) == kqx_not_found_handle;
}

bool Qxsys_InitTracking_IsInitThreadDone() {
    if (!s_initialised.load()) {
        return false;
    }
    tQxVosThreadHandle handle = 0;
    // A thread that can't be found counts as done, and one still listed is done once it has
    // terminated.
    if (Qx_Vos_ThreadFindByName("init", &handle) == kqx_not_found_handle) {
        return true;
    }
    bool terminated = false;
    QX_CHECK_AT(Qx_Vos_ThreadIsTerminated(handle, &terminated) == kqx_ok, kQxSource, 39);
    return terminated;
}
