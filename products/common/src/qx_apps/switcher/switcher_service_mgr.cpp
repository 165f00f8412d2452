/*
 * Reacts to application manager events about JavaScript services and keeps one shared value, the
 * id of the service being replaced or removed. A pending event records that id, asks a running
 * service to stop and answers the manager. A finished install or upgrade clears the id and starts
 * the service, while a removed event just clears it. Events about other application types are left
 * alone.
 */
#include "products/common/src/qx_apps/switcher/switcher_service_mgr.h"

#include <atomic>
#include <cstring>

#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_app_mgr_notify.h"
#include "qx_private/qx_system/qxsys_service_launcher.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "products/common/src/qx_apps/switcher/switcher_service_mgr.cpp";

static std::atomic<uint32_t> s_pending_service{QXSYS_SERVICE_NO_APP};

uint32_t Switcher_ServiceMgr_GetPendingService() { return s_pending_service.load(); }

// The manager waits for one answer per listener before it changes the files.
static void prv_acknowledge(uint16_t subtype) {
    // The reply repeats the event's own subtype and carries no payload.
    QX_CHECK_AT(Qx_Vos_MsgQueueSend(Qxsys_Appmgr_GetReplyQueue(), kqx_msg_internal, subtype, Qx_Vos_GetTicksMs(),
                                    nullptr, 0) == kqx_ok,
                kQxSource, __LINE__);
}

int32_t Switcher_ServiceMgr_HandleMesssage(void*, uint16_t subtype, const void* payload) {
    tQxAppmgrNotice notice = {};
    // A null payload leaves the notice all zero, so the type test below then runs on type 0.
    if (payload != nullptr) {
        memcpy(&notice, payload, sizeof(notice));
    }
    if (notice.app_type != QXSYS_APP_TYPE_JS_SERVICE) {
        Qx_DebugLog(kQxDebugLogLevel_Debug,
                    "Switcher_ServiceMgr_HandleMesssage received message for app, not processing\n");
        return 0;
    }
    // The begun events return 0 even for a service, with no reply sent and the pending id
    // untouched.
    if (subtype == kqx_appmgr_event_install_begun || subtype == kqx_appmgr_event_removal_begun ||
        subtype == kqx_appmgr_event_upgrade_begun) {
        return 0;
    }
    const uint32_t app_id = notice.index;
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_AppMgr: Received AppMgr message: subtype(%d), service(%d)",
                static_cast<int>(subtype), static_cast<int>(app_id));
    switch (subtype) {
        case kqx_appmgr_event_install_finished:
        case kqx_appmgr_event_upgrade_finished: {
            s_pending_service = QXSYS_SERVICE_NO_APP;
            eQxStatus rc = Qxsys_ServiceLauncher_Start(app_id, nullptr, 0);
            // Only the busy status is logged. Any other start failure passes silently, and the
            // event still counts as handled.
            if (rc == kqx_busy) {
                Qx_DebugLog(kQxDebugLogLevel_Error,
                            "Failed to launch JS service ID %d since all slots are busy, skipping",
                            static_cast<int>(app_id));
            }
            break;
        }
        case kqx_appmgr_event_install_pending:
        case kqx_appmgr_event_removal_pending: {
            // The id is stored before the stop request, so a reader of the pending service already
            // sees it while the service shuts down.
            s_pending_service = app_id;
            bool running = false;
            if (Qxsys_ServiceLauncher_IsRunning(app_id, &running) == kqx_ok && running) {
                Qxsys_ServiceLauncher_RequestStop(app_id);
                Qx_DebugLog(kQxDebugLogLevel_Error, "Switcher_AppMgr: Waiting for app_id %d to terminate.",
                            static_cast<int>(app_id));
            }
            // Sent on every path, also when the service was not running or the query failed,
            // because the manager waits for it.
            prv_acknowledge(subtype);
            break;
        }
        case kqx_appmgr_event_removed: s_pending_service = QXSYS_SERVICE_NO_APP; break;
        case kqx_appmgr_event_apps_changed: prv_acknowledge(subtype); break;
        default: break;
    }
    return kqx_msg_handled;
}
