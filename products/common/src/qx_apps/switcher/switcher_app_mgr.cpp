// The switcher's answers to the application manager. The grid, the clock
// install view and the data models' file transfers come with the home screen;
// what is here is what lets installs, updates and removals complete.
#include "products/common/src/qx_apps/switcher/switcher_app_mgr.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr_notify.h"

static constexpr char kQxSource[] = "products/common/src/qx_apps/switcher/switcher_app_mgr";
static constexpr uint32_t kAppTypeJsService = 20;

namespace {

void prv_reply(uint16_t event) {
    QX_CHECK_AT(Qx_Vos_MsgQueueSend(Qxsys_Appmgr_GetReplyQueue(), kqx_msg_internal, event, 0, nullptr, 0) == kqx_ok,
                kQxSource, __LINE__);
}

bool prv_is_clock_type(uint32_t type) { return type == 17 || type == 19; }

}  // namespace

eQxStatus Switcher_AppMgr_HandleMesssage(tQxGuiAppContext* context, uint16_t event, const void* payload) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    tQxAppmgrNotice notice = {};
    if (payload != nullptr) {
        memcpy(&notice, payload, sizeof(notice));
    }
    if (notice.app_type == kAppTypeJsService) {
        Qx_DebugLog(kQxDebugLogLevel_Debug,
                    "Switcher_AppMgr_HandleMesssage received message for js service, not processing\n");
        return kqx_ok;
    }
    if (event == kqx_appmgr_event_install_begun || event == kqx_appmgr_event_removal_begun ||
        event == kqx_appmgr_event_upgrade_begun) {
        return kqx_ok;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_AppMgr: Received AppMgr message: subtype(%d), application_id(%d)",
                event, static_cast<int>(notice.index));
    if (notice.app_type == 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Switcher_AppMgr: Received Invalid AppMgr message: application_id(%d)",
                    static_cast<int>(notice.index));
    }
    const bool clock = prv_is_clock_type(notice.app_type);
    switch (event) {
        case kqx_appmgr_event_install_finished:
        case kqx_appmgr_event_upgrade_finished:
            if (clock) {
                data->clock_install_view_state = 3;
            }
            [[fallthrough]];
        case kqx_appmgr_event_removed:
            data->awaiting_termination = kSwitcherNoApp;
            if (event == kqx_appmgr_event_removed && notice.index == data->clock_switcher_app_id) {
                data->clock_switcher_app_id = kSwitcherNoApp;
            }
            Switcher_Main_Signal(context, kswitcher_signal_grid);
            return QxStatus(kqx_msg_handled);
        case kqx_appmgr_event_install_pending:
        case kqx_appmgr_event_removal_pending: {
            if (clock && event == kqx_appmgr_event_install_pending) {
                data->clock_install_view_state = 2;
            }
            data->awaiting_termination = notice.index;
            uint32_t state = 0;
            if (Qx_Gui_Launcher_GetAppState(notice.index, &state) == kqx_ok && state != kqx_app_state_idle &&
                state != kqx_app_state_terminated) {
                data->awaiting_event = event;
                (void)Qx_Gui_Launcher_RequestTerminateApp(notice.index, kqx_term_reason_requested);
                if (clock && event == kqx_appmgr_event_removal_pending) {
                    data->clock_was_killed = 1;
                }
                Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_AppMgr: Waiting for app_id %d to terminate.",
                            static_cast<int>(notice.index));
                return QxStatus(kqx_msg_handled);
            }
            prv_reply(event);
            return QxStatus(kqx_msg_handled);
        }
        case kqx_appmgr_event_install_failed:
            if (clock) {
                data->clock_install_view_state = 4;
            }
            return QxStatus(kqx_msg_handled);
        case kqx_appmgr_event_apps_changed:
            data->clock_install_view_state = 5;
            prv_reply(event);
            return QxStatus(kqx_msg_handled);
        default:
            return QxStatus(kqx_msg_handled);
    }
}

void Switcher_AppMgr_AppTerminated(tQxGuiAppContext* context, uint32_t app_id) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    if (app_id == kSwitcherNoApp || app_id != data->awaiting_termination || data->awaiting_event == 0) {
        return;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_AppMgr: app_id %d has terminated", static_cast<int>(app_id));
    prv_reply(static_cast<uint16_t>(data->awaiting_event));
    data->awaiting_event = 0;
}

bool Switcher_AppMgr_IsAwaitingTermination(tQxGuiAppContext* context, uint32_t app_id) {
    const tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    return app_id != kSwitcherNoApp && data->awaiting_termination == app_id;
}
