#include "products/common/src/vimo_stubs/qx_power_sim.h"
#include "qx_libs/plumojs/src/api/qx_js_api_power.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_private/qx_system/qx_debug_log.h"

// The charger registration of this thread's JavaScript process. It is left
// set after unregistering: the module's deinit and the release of its object
// both unregister, and the second one reports what the platform says.
static thread_local int32_t t_charger_handle = 0;

void Qx_Plumoport_Power_Register() {
    int32_t queue = Qx_Plumoport_GetAppQueue();
    int32_t handle = Qxpub_Charger_RegisterQueue(queue, 3);
    if (handle < 1) {
        t_charger_handle = 0;
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to register for Charger Events [%d]", static_cast<int>(handle));
        return;
    }
    t_charger_handle = handle;
    eQxStatus rc = Qxpub_Battery_RegisterLevelQueue(queue);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to register for Battery Percentage Events [%d]",
                    static_cast<int>(rc));
    }
}

void Qx_Plumoport_Power_Unregister(void*) {
    if (t_charger_handle < 1) {
        return;
    }
    eQxStatus rc = Qxpub_Charger_UnregisterQueue(t_charger_handle);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to unregister for Charger Events [%d]", static_cast<int>(rc));
    }
    rc = Qxpub_Battery_UnregisterLevelQueue(Qx_Plumoport_GetAppQueue());
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to unregister for Battery Percentage Events [%d]",
                    static_cast<int>(rc));
    }
}
