/*
 * Keeps a fixed table of callback and context pairs under one mutex, filled from index 0 upwards,
 * and calls them when an application ends. No entry is taken out again, so both pointers have to
 * stay valid as long as clean-ups can run.
 */
#include "qx_private/qx_system/qxsys_resource_mgr.h"

#include <array>

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

namespace {
struct tQxsysResourceReg {
    tQxsysResourceCleanupFn cleanup;
    void* ctx;
};
}  // namespace

static tQxVosLazyMutex s_mutex = {{}, {}, "ResourceMgr"};
static std::array<tQxsysResourceReg, QXSYS_RESOURCE_MGR_MAX_REGISTRATIONS> s_regs{};
static uint32_t s_count = 0;

eQxStatus Qxsys_ResourceMgr_Register_Global(tQxsysResourceCleanupFn cleanup, void* ctx) {
    if (cleanup == nullptr) {
        return kqx_invalid_param;
    }
    tQxVosLock guard(&s_mutex);
    // The duplicate check comes before the room check, so a known pair is accepted again even when
    // the table is full.
    for (uint32_t i = 0; i < s_count; ++i) {
        if (s_regs[i].cleanup == cleanup && s_regs[i].ctx == ctx) {
            return kqx_ok;
        }
    }
    if (s_count == s_regs.size()) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "resource manager: no room for another clean-up");
        return kqx_no_resources;
    }
    s_regs[s_count++] = {cleanup, ctx};
    return kqx_ok;
}

eQxStatus Qxsys_ResourceMgr_CleanupApp(uint32_t app_id) {
    // The clean-ups run on a snapshot, without the lock: they take their own
    // modules' locks, and one that initialises a table registers again.
    std::array<tQxsysResourceReg, QXSYS_RESOURCE_MGR_MAX_REGISTRATIONS> regs;
    uint32_t count = 0;
    {
        tQxVosLock guard(&s_mutex);
        regs = s_regs;
        count = s_count;
    }
    eQxStatus result = kqx_ok;
    for (uint32_t i = 0; i < count; ++i) {
        eQxStatus status = regs[i].cleanup(app_id, regs[i].ctx);
        if (status != kqx_ok) {
            // A failure doesn't end the loop: with statuses 0, 5 and 0 the third clean-up still
            // runs and 5 is returned.
            result = status;
        }
    }
    return result;
}
