// Whether an application is a clock face (type 17 or 19).
#include "products/common/src/qx_apps/switcher/switcher_clock.h"

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"

// Tells clock faces from other applications by the type the application manager reports.
static constexpr char kQxSource[] = "products/common/src/qx_apps/switcher/switcher_clock";

bool Switcher_IsAppClock(uint32_t app_id) {
    uint32_t type = 0;
    // An unreadable type gives false, so the clock search passes over that application and goes
    // on; the entry carries the same source name as those of switcher_clock.cpp.
    if (Qxsys_Appmgr_GetAppType(app_id, &type) != kqx_ok) {
        ASSERT_Log(16, reinterpret_cast<uintptr_t>(&Switcher_IsAppClock), kQxSource, __LINE__, "Switcher_IsAppClock",
                   "Qxsys_Appmgr_GetAppType(app_id, &type) == kqx_ok");
        Qx_DebugLog(kQxDebugLogLevel_Info, "Switcher_Clock: app_id %d type is unknown.", static_cast<int>(app_id));
        return false;
    }
    return type == 17 || type == 19;
}
