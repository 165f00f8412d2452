// The switcher's answers to the application manager and the data models' file
// transfers.
#include "products/common/src/qx_apps/switcher/switcher_app_mgr.h"

#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/switcher/switcher_grid.h"
#include "products/common/src/qx_apps/switcher/switcher_main.h"
#include "products/common/src/qx_apps/widget_tray/wgt_common.h"
#include "qx_private/qx_gui/qx_gui_popup_mgr.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_mindfulness_companion_data_model.h"
#include "qx_private/qx_system/qxsys_today_data_model.h"
#include "qx_private/qx_system/qxsys_weather_model.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_util/qxutil_app_info.h"
#include "qx_private/qx_vos/qx_vos_timer_utils.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"
#include "source/pelu/libpelu/cache/create_cache.h"
#include "source/pelu/libpelu/event/pelu.h"

#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr_notify.h"

static constexpr char kQxSource[] = "products/common/src/qx_apps/switcher/switcher_app_mgr";
static constexpr uint32_t kAppTypeJsService = 20;

namespace {

// Sends the event number back without a payload, which tells the application manager that the
// switcher is done with that step. A failed send trips the check.
void prv_reply(uint16_t event) {
    QX_CHECK_AT(Qx_Vos_MsgQueueSend(Qxsys_Appmgr_GetReplyQueue(), kqx_msg_internal, event, 0, nullptr, 0) == kqx_ok,
                kQxSource, __LINE__);
}

bool prv_is_clock_type(uint32_t type) { return type == 17 || type == 19; }

constexpr uint32_t kAppIdClockSwitcher = 0x1411;
constexpr uint32_t kEvDisable = 37;
constexpr uint32_t kTodayReloadMs = 1000;

// Only the low seven bits of the id are kept, so 0x85 becomes 5. A result of 0 is turned into
// kSwitcherNoApp by prv_row_id.
uint32_t prv_weather_id() { return static_cast<uint32_t>(Qxapp_Weather_GetAppId()) & 0x7Fu; }
uint32_t prv_today_id() { return static_cast<uint32_t>(Qxapp_Today_GetAppId()) & 0x7Fu; }
uint32_t prv_relax_id() { return Qxapp_Mindfulness_GetRelaxAppId(); }
uint32_t prv_eda_id() { return Qxapp_Mindfulness_GetEdaAppId(); }
uint32_t prv_none_id() { return kSwitcherNoApp; }

// Pairs a data model's current application id with the built-in id used to look for its installed
// package, and with the function that loads the model.
struct tFileTransferRow {
    uint32_t (*id)();
    uint32_t companion;  // built into a UUID
    eQxStatus (*init)(tQxSmoAllocator* heap);
};
// The order matters: Switcher_AppMgr_FileArrived chooses its action by row number, and
// prv_register_app_file_transfer leaves the last row out of model loading. Relax and EDA are
// separate applications that share one model.
const tFileTransferRow kFileTransfers[] = {
    {prv_weather_id, 0x13FE, Qxapp_Weather_ModelInit},
    {prv_today_id, 0x13EC, Qxapp_Today_ModelInit},
    {prv_relax_id, 0x13FC, Qxapp_Mindfulness_ModelInit},
    {prv_eda_id, 0x1416, Qxapp_Mindfulness_ModelInit},
    {prv_none_id, 0x141A, nullptr},
};
constexpr uint32_t kFileTransferRows = sizeof(kFileTransfers) / sizeof(kFileTransfers[0]);

// The id is asked for on each call and not cached, because loading a model can change it.
uint32_t prv_row_id(uint32_t row) {
    const uint32_t id = kFileTransfers[row].id();
    return id == 0 ? kSwitcherNoApp : id;
}

// Compares whole UUIDs, as the index in a notice is an installed slot and not the built-in id. If
// the UUID can't be built, the answer is no.
bool prv_is_builtin(const uint8_t* uuid, uint32_t builtin) {
    uint8_t built[16] = {};
    return Qxutil_AppInfo_AppIdToUuid(builtin, built) == kqx_ok && memcmp(built, uuid, sizeof(built)) == 0;
}

// A new package in the application's place brings its own icon under the same
// path: the picture the cache holds of the old one is dropped, so that the
// rebuilt grid loads the file as it is now.
void prv_release_icon(tQxGuiAppContext* context, uint32_t app_id) {
    char folder[QXSYS_APPMGR_PATH_SIZE] = {};
    char icon[QXSYS_APPMGR_ICON_FILE_SIZE] = {};
    // Without both halves of the path no cached file can be named, so nothing is dropped.
    if (Qxsys_Appmgr_GetAssetsPath(app_id, folder) != kqx_ok || Qxsys_Appmgr_GetIconFile(app_id, icon) != kqx_ok) {
        return;
    }
    QX_CHECK_AT(strlen(folder) <= 127, kQxSource, __LINE__);
    char path[300];
    snprintf(path, sizeof(path), "%s%s", folder, icon);
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_AppMgr: Releasing path: '%s'", path);
    PELUcache* cache = context != nullptr ? glueGetCacheContext(context->glue) : nullptr;
    if (cache != nullptr) {
        (void)invalidate_cache_file(cache, path);
    }
}

}  // namespace

eQxStatus Switcher_AppMgr_HandleMesssage(tQxGuiAppContext* context, uint16_t event, const void* payload) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    // A null payload leaves the notice zeroed, which is then handled as type 0 and index 0. A
    // payload that is given must be at least as long as the notice, since that many bytes are
    // copied.
    tQxAppmgrNotice notice = {};
    if (payload != nullptr) {
        memcpy(&notice, payload, sizeof(notice));
    }
    if (notice.app_type == kAppTypeJsService) {
        Qx_DebugLog(kQxDebugLogLevel_Debug,
                    "Switcher_AppMgr_HandleMesssage received message for js service, not processing\n");
        return kqx_ok;
    }
    // The begun events need neither a reply nor a redraw; the work happens at the matching pending
    // and finished events.
    if (event == kqx_appmgr_event_install_begun || event == kqx_appmgr_event_removal_begun ||
        event == kqx_appmgr_event_upgrade_begun) {
        return kqx_ok;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_AppMgr: Received AppMgr message: subtype(%d), application_id(%d)",
                event, static_cast<int>(notice.index));
    // An unset type is only logged, and the message is still handled below.
    if (notice.app_type == 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Switcher_AppMgr: Received Invalid AppMgr message: application_id(%d)",
                    static_cast<int>(notice.index));
    }
    const bool clock = prv_is_clock_type(notice.app_type);
    switch (event) {
        case kqx_appmgr_event_install_finished:
        case kqx_appmgr_event_upgrade_finished:
            // The old picture has to leave the cache before the grid is signalled further down, or
            // the rebuilt tile could show it again.
            prv_release_icon(context, notice.index);
            if (prv_is_builtin(notice.uuid, kAppIdClockSwitcher)) {
                // The installed slot of the clock switcher is remembered because the preview paths
                // are built from it. It is forgotten again below when that application is removed.
                data->clock_switcher_app_id = notice.index;
            }
            if (clock) {
                Switcher_UpdateClockInstallView(data, kswitcher_clock_view_success);
            }
            (void)prv_register_app_file_transfer(context, notice.index);
            // An install or upgrade goes on into the removal's code, as both need the same refresh
            // of the clocks or the grid.
            [[fallthrough]];
        case kqx_appmgr_event_removed: {
            // The operation is over, so Switcher_AppMgr_IsAwaitingTermination stops reporting this
            // application.
            data->awaiting_termination = kSwitcherNoApp;
            if (event == kqx_appmgr_event_removed && notice.index == data->clock_switcher_app_id) {
                data->clock_switcher_app_id = kSwitcherNoApp;
            }
            uint8_t active[16] = {};
            (void)QxSystemSettings_Get(kqx_system_setting_active_clockface, active, sizeof(active));
            // Besides clocks by type, a notice for the active clock face also refreshes the
            // selection. Everything else resets the current view and rebuilds the grid.
            if (clock || memcmp(active, notice.uuid, sizeof(active)) == 0) {
                Switcher_Clock_SelectionChanged(context);
            } else {
                if (data->view != nullptr) {
                    (void)Qxgui_PopupMgr_Enable(context, data->view);
                    (void)peluResetView(data->view);
                }
                Switcher_Main_Signal(context, kswitcher_signal_grid);
            }
            if (event == kqx_appmgr_event_removed) {
                // After a removal the queue's registrations are dropped and made again for the
                // models that remain, with kSwitcherNoApp standing for all rows. If dropping them
                // fails, they are left as they are and the failure is logged.
                if (Qxpub_AppFileTransfer_Unregister(context->queue) == kqx_ok) {
                    (void)prv_register_app_file_transfer(context, kSwitcherNoApp);
                } else {
                    ASSERT_Log(16, reinterpret_cast<uintptr_t>(&Switcher_AppMgr_HandleMesssage), kQxSource, __LINE__,
                               "Switcher_AppMgr_HandleMesssage", "status == kqx_ok");
                }
            }
            return kqx_msg_handled;
        }
        case kqx_appmgr_event_removal_pending:
        case kqx_appmgr_event_install_pending: {
            if (event == kqx_appmgr_event_removal_pending && clock) {
                char path[256];
                // The path needs the clock switcher's slot. While that is unknown the call returns
                // false and no file is removed.
                if (Switcher_AppMgr_PreviewPath(data->clock_switcher_app_id, notice.uuid, path, sizeof(path))) {
                    // "/system/apps" is read-only to checked calls; the system
                    // process removes its own cache.
                    (void)Qx_Vfs_Remove(path);
                }
            }
            if (clock && event == kqx_appmgr_event_install_pending) {
                Switcher_UpdateClockInstallView(data, kswitcher_clock_view_installing);
            }
            // The tile is disabled only in a loaded view with a grid. Clocks are skipped here and
            // have their own install view instead.
            if (!clock && data->view_loaded != 0 && data->view != nullptr && data->grid_element != 0) {
                const uint32_t tile = SwitcherGrid_FindTileByValue(
                    data->view, static_cast<uint32_t>(data->grid_element), static_cast<int32_t>(notice.index));
                if (tile != 0) {
                    (void)peluAnimateWidget(data->view, tile, kEvDisable, 1);
                }
            }
            // Recorded even when the application turns out not to be running, so it counts as
            // awaiting termination until the finished or removed event arrives.
            data->awaiting_termination = notice.index;
            uint32_t state = 0;
            // A running application has to end before the manager may go on, so the reply is left
            // to Switcher_AppMgr_AppTerminated. When the application is idle, terminated or its
            // state can't be read, the reply goes out at once below.
            if (Qx_Gui_Launcher_GetAppState(notice.index, &state) == kqx_ok && state != kqx_app_state_idle &&
                state != kqx_app_state_terminated) {
                // Stored before the request, so that the termination finds the event it has to
                // answer however soon it comes.
                data->awaiting_event = event;
                (void)Qx_Gui_Launcher_RequestTerminateApp(notice.index, kqx_term_reason_requested);
                if (clock && event == kqx_appmgr_event_removal_pending) {
                    data->clock_was_killed = 1;
                }
                Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_AppMgr: Waiting for app_id %d to terminate.",
                            static_cast<int>(notice.index));
                return kqx_msg_handled;
            }
            prv_reply(event);
            return kqx_msg_handled;
        }
        case kqx_appmgr_event_install_failed:
            if (clock) {
                Switcher_UpdateClockInstallView(data, kswitcher_clock_view_failure);
            }
            return kqx_msg_handled;
        case kqx_appmgr_event_apps_changed:
            Switcher_UpdateClockInstallView(data, kswitcher_clock_view_finished);
            // This event is answered straight away, as no application has to end first.
            prv_reply(event);
            return kqx_msg_handled;
        default: return kqx_msg_handled;
    }
}

void Switcher_AppMgr_AppTerminated(tQxGuiAppContext* context, uint32_t app_id) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    // Terminations the manager is not waiting for are ignored. An awaiting_event of 0 means that
    // no reply is owed, even if the id matches, as when the application was not running at the
    // pending event.
    if (app_id == kSwitcherNoApp || app_id != data->awaiting_termination || data->awaiting_event == 0) {
        return;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_AppMgr: app_id %d has terminated", static_cast<int>(app_id));
    prv_reply(static_cast<uint16_t>(data->awaiting_event));
    // Cleared so that a second termination of the same application does not send the reply twice.
    // The awaited id stays until the operation finishes.
    data->awaiting_event = 0;
}

bool Switcher_AppMgr_IsAwaitingTermination(tQxGuiAppContext* context, uint32_t app_id) {
    const tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    return app_id != kSwitcherNoApp && data->awaiting_termination == app_id;
}

bool Switcher_AppMgr_PreviewPath(uint32_t clock_switcher_id, const uint8_t* uuid, char* out, uint32_t size) {
    // A slot at or above kSwitcherNoApp is not an installed application, so it can't form a path.
    if (uuid == nullptr || Qx_Uuid_IsNull(uuid) || clock_switcher_id >= kSwitcherNoApp) {
        return false;
    }
    char text[QX_UUID_STRING_SIZE] = {};
    Qx_Uuid_ToString(uuid, text);
    const int n = snprintf(out, size, "%s%d%s%s%s", "/system/apps/", static_cast<int>(clock_switcher_id),
                           "/assets/resources/watchface_switcher/", text, ".txi");
    // snprintf returns the length the full path needs, so a result equal to size means it was cut
    // short: 256 characters do not fit a 256-byte buffer with its terminator. On false the buffer
    // may hold a partial path and must not be used.
    return n > 0 && n <= 255 && static_cast<uint32_t>(n) < size;
}

// With kSwitcherNoApp every row that has an id is registered; with a real id only its row is. The
// result is kqx_ok when no row matches.
eQxStatus prv_register_app_file_transfer(tQxGuiAppContext* context, uint32_t app_id) {
    eQxStatus status = kqx_ok;
    for (uint32_t row = 0; row < kFileTransferRows; ++row) {
        uint32_t id = prv_row_id(row);
        // A model that has not been loaded may not know its application yet. If the companion
        // package is installed, the model is loaded and its id asked for again; otherwise the row
        // is passed over.
        if (id == kSwitcherNoApp) {
            uint8_t uuid[16] = {};
            uint8_t index = 0;
            if (Qxutil_AppInfo_AppIdToUuid(kFileTransfers[row].companion, uuid) == kqx_ok &&
                Qxsys_Appmgr_GetAppIndexByUuid(uuid, &index) == kqx_ok && row + 1 < kFileTransferRows &&
                kFileTransfers[row].init != nullptr) {
                (void)kFileTransfers[row].init(Switcher_Main_GetModelHeap(context));
                id = prv_row_id(row);
            }
        }
        if (id != kSwitcherNoApp && (app_id == kSwitcherNoApp || app_id == id)) {
            status = Qx_AppFileTransfer_Register(context->queue, id);
            if (status != kqx_ok) {
                ASSERT_Log(16, reinterpret_cast<uintptr_t>(&prv_register_app_file_transfer), kQxSource, __LINE__,
                           "prv_register_app_file_transfer", "status == kqx_ok");
                // The first failed registration ends the pass, so the rows after it are not tried.
                return status;
            }
            if (app_id != kSwitcherNoApp) {
                break;
            }
        }
    }
    return status;
}

void Switcher_RegisterAllFileTransfers(tQxGuiAppContext* context) {
    (void)prv_register_app_file_transfer(context, kSwitcherNoApp);
}

void Switcher_AppMgr_FileArrived(tQxGuiAppContext* context, uint32_t app_id) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    for (uint32_t row = 0; row < kFileTransferRows; ++row) {
        // Rows without an id yield kSwitcherNoApp, so that value is ruled out to keep it from
        // matching them.
        if (prv_row_id(row) != app_id || app_id == kSwitcherNoApp) {
            continue;
        }
        // Weather is reloaded at once and its widget told to redraw. Today only starts a timer for
        // 1000 ms, and the two mindfulness rows reload the model they share.
        if (row == 0) {
            (void)Qxapp_Weather_ModelInit(Switcher_Main_GetModelHeap(context));
            Wgt_RequestUpdate("weather");
        } else if (row == 1) {
            (void)Qx_Vos_TimerEnableRelNow(data->today_reload_timer, kTodayReloadMs);
        } else if (row == 2 || row == 3) {
            (void)Qxapp_Mindfulness_ModelInit(Switcher_Main_GetModelHeap(context));
        }
        // Only the first matching row acts on the file.
        return;
    }
}
