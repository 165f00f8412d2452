#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "qx_libs/plumojs/src/api/qx_js_api_sleep.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/port/galem/qx_plumoport_sleep.cpp";

// Whether this thread's JavaScript process is registered with the sleep service.
static thread_local bool t_sleep_registered = false;

uint32_t Qx_Plumoport_Sleep_GetState() {
    uint32_t state = 0;
    eQxStatus status = Qxpub_SleepService_GetState(&state);
    Qx_Plumoport_Assert(status == kqx_ok, "status == kqx_ok", kQxSource, __LINE__);
    // The service counts 0 awake, 1 asleep, 2 and 3 undetermined.
    switch (state) {
        case 0: return kqx_plumoport_sleep_awake;
        case 1: return kqx_plumoport_sleep_asleep;
        case 2:
        case 3: return kqx_plumoport_sleep_unknown;
        default: break;
    }
    Qx_Plumoport_Assert(false, "sleep service state", kQxSource, __LINE__);
    return kqx_plumoport_sleep_unknown;
}

void Qx_Plumoport_Sleep_Register() {
    Qx_Plumoport_Assert(Qx_Plumoport_GetContext() != nullptr, "ctx", kQxSource, __LINE__);
    if (t_sleep_registered) {
        return;
    }
    eQxStatus status = Qxpub_SleepService_Register(Qx_Plumoport_GetAppQueue());
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to register with sleep service: %d", static_cast<int>(status));
        return;
    }
    t_sleep_registered = true;
}

void Qx_Plumoport_Sleep_Unregister() {
    if (!t_sleep_registered) {
        return;
    }
    eQxStatus status = Qxpub_SleepService_Unregister(Qx_Plumoport_GetAppQueue());
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to unregister from sleep service: %d", static_cast<int>(status));
    }
    t_sleep_registered = false;
}
