/*
 * Hands out blocks of consecutive local ids from one counter guarded by a mutex.
 * Qx_Swb_LocalIdGen_Init has to run first, because it creates the mutex that each reservation
 * locks.
 */
#include "products/common/src/vimo_stubs/qx_switchboard_local_id_generator_sim.h"

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

static constexpr char kQxSource[] = "products/common/src/vimo_stubs/qx_switchboard_local_id_generator_sim";

namespace {
tQxVosMutex s_mutex;
bool s_mutex_made = false;
uint32_t local_id_next = 0;
}  // namespace

void Qx_Swb_LocalIdGen_Init() {
    if (!s_mutex_made) {
        QX_CHECK_AT(Qx_Vos_MutexCreate(&s_mutex, "SwbLocalID") == kqx_ok, kQxSource, __LINE__);
        s_mutex_made = true;
    }
    local_id_next = 0;
}

uint32_t Qx_Swb_LocalIdGen_Next(uint32_t n) {
    if (n == 0 || n > QX_SWB_LOCAL_ID_SPAN) {
        return 0;
    }
    QX_CHECK_AT(Qx_Vos_MutexLock(&s_mutex, QX_VOS_WAIT_FOREVER) == kqx_ok, kQxSource, __LINE__);
    // A block is never split by the wrap: with the counter at 0x3FFFFFFF and n = 2, it restarts at
    // 0 and the call returns 0x40000000.
    if (static_cast<uint64_t>(local_id_next) + n > QX_SWB_LOCAL_ID_SPAN) {
        local_id_next = 0;
    }
    const uint32_t first = local_id_next;
    local_id_next += n;
    QX_CHECK_AT(Qx_Vos_MutexUnlock(&s_mutex) == kqx_ok, kQxSource, __LINE__);
    // The flag also makes a granted id differ from the 0 of a refused n.
    return first | QX_SWB_LOCAL_ID_FLAG;
}

uint32_t Qx_Swb_LocalIdGen_NextOne() { return Qx_Swb_LocalIdGen_Next(1); }
