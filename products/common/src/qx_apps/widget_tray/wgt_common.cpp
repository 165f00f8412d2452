/*
 * Keeps the widget tray's shared table and state bytes and gives the rest of the tray its
 * operations on them, by widget id. A call usually goes through Wgt_FindWidget to a table row,
 * then through the row's block pointer into s_state. Edits made there live in memory until
 * Wgt_SaveState writes the whole array to the switcher store. A row reports itself as enabled only
 * once its ops and initialised fields are filled, while its flag and settings can be changed
 * before that. Usage records and phone announcements are also copied to an optional sink.
 */
#include "products/common/src/qx_apps/widget_tray/wgt_common.h"

#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/switcher/switcher_screens.h"
#include "products/common/src/qx_apps/switcher/switcher_store.h"
#include "products/common/src/qx_apps/widget_tray/wgt_events.h"
#include "products/common/src/qx_apps/widget_tray/wgt_today.h"
#include "products/common/src/qx_apps/widget_tray/widget_tray.h"
#include "products/common/src/qx_apps/widgets/qx_app_view.h"
#include "products/common/src/vimo_stubs/qx_app_comm_sim.h"
#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_util/qxutil_app_info.h"

namespace {

// Names this source in the fatal assertions below.
constexpr const char* kSource = "products/common/src/qx_apps/widget_tray/wgt_common";

// Blocks start at 0, 33, 66, 99, 132 and 165; bytes 198 and 199 hold the two tray-wide flags. The
// array is stored as it stands, so moving a block makes previously saved state read back wrongly.
uint8_t s_state[WGT_STATE_SIZE];
tQxGuiAppContext* s_context = nullptr;
tWgtOutSink s_sink = nullptr;
tWgtLaunchFn s_launch = nullptr;

// The built-in UUID of an application id (id big-endian, then the fixed tail).
constexpr uint8_t kTail[12] = {0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x5c, 0x0a, 0x93};
// Expands to a braced list, so it can initialise a 16-byte array member: 0x13FE gives 00 00 13 FE
// followed by the twelve fixed bytes.
#define WGT_UUID(id)                                                                                         \
    {                                                                                                        \
        static_cast<uint8_t>((id) >> 24), static_cast<uint8_t>((id) >> 16), static_cast<uint8_t>((id) >> 8), \
            static_cast<uint8_t>(id), 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x5c, 0x0a, 0x93 \
    }

// Row order must follow eWgtRow, because the row index is used by Wgt_UsageBits and sent by
// Wgt_RequestUpdate. Block order is separate: core today is row 1 but owns the block at 99, relax
// is row 4 with the block at 33.
tWgtWidgetDef s_table[WGT_WIDGET_COUNT] = {
    {&s_state[0], "weather", Wgt_InitWeather, Wgt_ResetWeather, nullptr, WGT_UUID(0x13FE), 0, 1, nullptr},
    {&s_state[99], "todayCoreWidget", Wgt_InitCoreToday, Wgt_ResetCoreToday, nullptr, WGT_UUID(0x13EC), 0, 1, nullptr},
    {&s_state[132], "todayAdvancedWidget", Wgt_InitAdvancedToday, Wgt_ResetAdvancedToday, nullptr, WGT_UUID(0x13EC), 0,
     0, nullptr},
    {&s_state[165], "todayLoggingWidget", Wgt_InitLoggingToday, Wgt_ResetLoggingToday, nullptr, WGT_UUID(0x13EC), 0, 0,
     nullptr},
    {&s_state[33], "relaxWidget", Wgt_InitRelax, Wgt_ResetRelax, nullptr, WGT_UUID(0x13FC), 0, 0, nullptr},
    {&s_state[66], "edaStressWidget", Wgt_InitEdaStress, Wgt_ResetEdaStress, nullptr, WGT_UUID(0x1416), 0, 0, nullptr},
};

// State 3 means done, so a slot has nothing to announce until Wgt_InitCompanionAppData sets it to
// 0.
tWgtCompanionSlot s_slots[2] = {{WGT_UUID(0x13FE), 3}, {WGT_UUID(0x13EC), 3}};

// Does not look at the initialised flag; Wgt_GetState tests that separately.
bool prv_ready(const tWgtWidgetDef* row) { return row->ops != nullptr && row->block != nullptr; }

void prv_invalid(const char* fn) { Qx_Print_Format("%s: failed: Invalid params.\n", fn); }

}  // namespace

static_assert(sizeof(kTail) == 12, "the built-in UUID's tail");

tWgtWidgetDef* Wgt_GetTable() { return s_table; }
uint8_t* Wgt_GetStateBytes() { return s_state; }
tWgtCompanionSlot* Wgt_GetCompanionSlots() { return s_slots; }
// Only the pointer is kept, so the context must outlive its use here.
void Wgt_SetContext(tQxGuiAppContext* context) { s_context = context; }
tQxGuiAppContext* Wgt_GetContext() { return s_context; }
void Wgt_SetOutSink(tWgtOutSink sink) { s_sink = sink; }
void Wgt_SetLauncher(tWgtLaunchFn launch) { s_launch = launch; }
void Wgt_LaunchApp(tQxGuiAppContext* context, const uint8_t* uuid, const char* argument) {
    if (s_launch != nullptr) {
        s_launch(context, uuid, argument);
    } else {
        Switcher_LaunchAppByUuid(context, uuid, argument);
    }
}

// Copies at most eight payload bytes, and the recorded length is the capped one: a 12-byte payload
// arrives as length 8. With null bytes the length is still reported, over zeroed data.
void Wgt_Out(uint32_t kind, uint32_t subtype, const void* bytes, uint32_t length) {
    if (s_sink == nullptr) {
        return;
    }
    tWgtOutRecord record = {};
    record.kind = kind;
    record.subtype = subtype;
    record.length = length < sizeof(record.bytes) ? length : sizeof(record.bytes);
    if (bytes != nullptr && record.length != 0) {
        std::memcpy(record.bytes, bytes, record.length);
    }
    // The record lives on this stack frame, so a sink must copy whatever it wants to keep.
    s_sink(&record);
}

// Matches a row by its exact id or, once the row is initialised, through its match_id, which is
// how "quick" leads to the EDA stress row. The search ends at the first match: if ready is asked
// for and that row is not ready, the result is null.
tWgtWidgetDef* Wgt_FindWidget(const char* id, bool ready) {
    if (id == nullptr) {
        return nullptr;
    }
    for (tWgtWidgetDef& row : s_table) {
        const bool named = std::strcmp(row.id, id) == 0;
        const bool matched = !named && row.initialised == 1 && row.ops != nullptr && row.ops->match_id != nullptr &&
                             row.ops->match_id(nullptr, id, 0);
        if (named || matched) {
            if (ready && !prv_ready(&row)) {
                return nullptr;
            }
            return &row;
        }
    }
    return nullptr;
}

// On failure *enabled is left untouched, so callers set it to 0 beforehand. The flag byte must be
// exactly 1 to count as enabled.
eQxStatus Wgt_GetState(const char* id, uint8_t* enabled) {
    if (id == nullptr || id[0] == '\0' || enabled == nullptr) {
        prv_invalid("Wgt_GetState");
        return kqx_insufficient_space;
    }
    const tWgtWidgetDef* row = Wgt_FindWidget(id, true);
    if (row == nullptr) {
        return kqx_insufficient_space;
    }
    *enabled = (row->block[0] == 1 && row->initialised == 1) ? 1 : 0;
    return kqx_ok;
}

eQxStatus Wgt_SetState(const char* id, uint8_t enabled) {
    if (id == nullptr || id[0] == '\0') {
        prv_invalid("Wgt_SetState");
        return kqx_insufficient_space;
    }
    // Asks for no readiness, so a widget can be switched on before its init has supplied its
    // operations.
    tWgtWidgetDef* row = Wgt_FindWidget(id, false);
    if (row == nullptr || row->block == nullptr) {
        return kqx_insufficient_space;
    }
    if (row->block[0] != enabled) {
        row->block[0] = enabled;
    }
    // Saves even when the flag did not change, which also stores any pending edits to settings in
    // the other blocks.
    Wgt_SaveState();
    return kqx_ok;
}

// Hands out a pointer into s_state, not a copy: writes through it take effect at once but last
// only after Wgt_SaveState. The area begins one byte into the block, after the enabled flag.
int32_t Wgt_GetWidgetSettings(const char* id, uint8_t** settings) {
    if (id == nullptr || id[0] == '\0' || settings == nullptr) {
        prv_invalid("Wgt_GetWidgetSettings");
        return 0;
    }
    tWgtWidgetDef* row = Wgt_FindWidget(id, false);
    if (row == nullptr || row->block == nullptr) {
        Qx_Print_Format("%s: Config error: widget [%s] not found.\n", "Wgt_GetWidgetSettings", id);
        return 0;
    }
    *settings = row->block + 1;
    return static_cast<int32_t>(WGT_SETTINGS_SIZE);
}

void Wgt_SetPageIds(const char* id, const char* page_ids) {
    tWgtWidgetDef* row = Wgt_FindWidget(id, false);
    if (row != nullptr) {
        // Stores the pointer alone, so the string must stay alive while the row refers to it.
        row->page_ids = page_ids;
    }
}

void Wgt_SaveState() { (void)SwitcherStore_Set(kswitcher_store_tray_state, s_state, WGT_STATE_SIZE); }

void Wgt_LoadState() {
    // Zeroing on failure leaves each widget disabled and discards whatever a failed read may have
    // left in the array.
    if (SwitcherStore_Get(kswitcher_store_tray_state, s_state, WGT_STATE_SIZE) != kqx_ok) {
        std::memset(s_state, 0, sizeof(s_state));
    }
}

// The order matters: the bytes are cleared first so that the widgets' resets can write their
// defaults into clean blocks, and the save comes last so that those defaults are stored. The two
// tray-wide flags are cleared as well.
void Wgt_ResetAll() {
    std::memset(s_state, 0, sizeof(s_state));
    for (tWgtWidgetDef& row : s_table) {
        if (row.reset == nullptr) {
            QX_Assert_Fatal(kSource, __LINE__, "Wgt_ResetAll");
        }
        (void)row.reset();
    }
    Wgt_SaveState();
}

// Does not update anything itself; it signals the loaded tray view with the row's index. Without a
// loaded view, or for a widget that is off or not ready, the request is dropped.
void Wgt_RequestUpdate(const char* id) {
    tWgtWidgetDef* row = Wgt_FindWidget(id, true);
    PELUview* view = WidgetTray_GetLoadedView();
    if (row == nullptr || row->block[0] != 1 || view == nullptr) {
        return;
    }
    (void)peluSignalMainThread(view, static_cast<uint64_t>(row - s_table));
}

// Setting state 0 marks the start announcement as due. For a UUID that has no slot nothing
// changes, and the index lookup serves the log message only.
void Wgt_InitCompanionAppData(const uint8_t* uuid) {
    if (uuid == nullptr) {
        return;
    }
    for (tWgtCompanionSlot& slot : s_slots) {
        if (std::memcmp(slot.uuid, uuid, sizeof(slot.uuid)) == 0) {
            slot.state = 0;
            return;
        }
    }
    uint8_t index = 0;
    if (Qxsys_Appmgr_GetAppIndexByUuid(uuid, &index) != kqx_ok) {
        Qx_Print_Format("%s: Failed to decode GID to LID\n", "Wgt_InitCompanionAppData");
        return;
    }
    Qx_Print_Format("%s: GID not found for app ID %d\n", "Wgt_InitCompanionAppData", index);
}

// The buffer must hold WGT_ICON_PATH_SIZE bytes. Earlier failures leave it as it was; a path that
// is too long leaves it as an empty string.
eQxStatus Wgt_GetAppIconPath(const uint8_t* uuid, char* buffer) {
    if (buffer == nullptr || uuid == nullptr) {
        return kqx_object_unavailable;
    }
    uint8_t index = 0;
    if (Qxsys_Appmgr_GetAppIndexByUuid(uuid, &index) != kqx_ok) {
        return kqx_object_unavailable;
    }
    char assets[QXSYS_APPMGR_PATH_SIZE + 8] = {};
    char icon[QXSYS_APPMGR_ICON_FILE_SIZE + 8] = {};
    if (Qxsys_Appmgr_GetAssetsPath(index, assets) != kqx_ok) {
        return kqx_object_unavailable;
    }
    if (std::strlen(assets) >= WGT_ICON_PATH_SIZE) {
        QX_Assert_Fatal(kSource, __LINE__, "Wgt_GetAppIconPath");
    }
    if (Qxsys_Appmgr_GetIconFile(index, icon) != kqx_ok || icon[0] == '\0') {
        return kqx_object_unavailable;
    }
    // The joined path must fit the caller's 128 bytes whole.
    const int n = std::snprintf(buffer, WGT_ICON_PATH_SIZE, "%s%s", assets, icon);
    // The count excludes the terminator: a 100-character assets path with a 27-character icon name
    // makes 127 and fits, while 28 makes 128 and is refused.
    if (n < 0 || static_cast<uint32_t>(n) >= WGT_ICON_PATH_SIZE) {
        buffer[0] = '\0';
        return kqx_object_unavailable;
    }
    return kqx_ok;
}

// The record goes out before the status test, so failed lookups reach the sink too. Only the
// lookup's status is returned; the result of the phone call is dropped.
static eQxStatus prv_notify(const uint8_t* uuid, bool started) {
    uint8_t index = 0;
    const eQxStatus status = Qxsys_Appmgr_GetAppIndexByUuid(uuid, &index);
    // The record carries the lookup's status and the UUID's first eight bytes.
    Wgt_Out(started ? kWgtOutStarted : kWgtOutStopped, status, uuid, 8);
    if (status != kqx_ok) {
        return status;
    }
    if (started) {
        (void)Qx_AppComm_NotifyAppStarted(index);
    } else {
        (void)Qx_AppComm_NotifyAppStopped(index);
    }
    return status;
}

eQxStatus Wgt_NotifyCompanionStarted(const uint8_t* uuid) { return prv_notify(uuid, true); }
eQxStatus Wgt_NotifyCompanionStopped(const uint8_t* uuid) { return prv_notify(uuid, false); }

// Returns 1 only when the attribute was really changed. An element that already has the wanted
// value gives 0, just like a failure, so 0 does not by itself mean an error.
int32_t Wgt_SetDisplay(PELUview* view, PELUelementHandle element, bool show) {
    char current[16] = {};
    if (view == nullptr || element == 0 ||
        peluGetElementAttributeValue(view, element, "display", current, sizeof(current)) != 0) {
        return 0;
    }
    const char* wanted = show ? "inline" : "none";
    if (std::strcmp(current, wanted) == 0) {
        return 0;
    }
    return peluSetElementAttributeValue(view, element, "display", wanted) == 0 ? 1 : 0;
}

uint8_t Wgt_UsageBits() {
    // This is the order of the state blocks, not of the table, and it fixes the bit positions:
    // weather is bit 2, logging bit 7. With first use done and weather and core today on, the
    // result is 2 + 4 + 32 = 38.
    static const uint32_t kRows[6] = {kWgtRowWeather,   kWgtRowRelax,         kWgtRowEdaStress,
                                      kWgtRowCoreToday, kWgtRowAdvancedToday, kWgtRowLoggingToday};
    uint8_t bits = 0;
    bits |= s_state[WGT_STATE_DEFAULTS_APPLIED] != 0 ? 1 : 0;
    bits |= s_state[WGT_STATE_FIRST_USE_DONE] != 0 ? 2 : 0;
    for (uint32_t i = 0; i < 6; ++i) {
        if (s_table[kRows[i]].block[0] != 0) {
            bits |= static_cast<uint8_t>(1u << (i + 2));
        }
    }
    return bits;
}

// The event log receives the full payload, while the sink's copy is cut to eight bytes by Wgt_Out.
void Wgt_UsageRecord(uint32_t subtype, const void* bytes, uint32_t length) {
    (void)Qxsys_EventLog_Record(nullptr, 109, subtype, bytes, length);
    Wgt_Out(kWgtOutUsage, subtype, bytes, length);
}

// On load the switch is set from the stored state; on select or unselect the state is changed and
// saved. All three then enable or disable the settings list to match.
int32_t Wgt_HandleMainSwitch(PELUview* view, PELUelementHandle element, uint32_t code, const char* id) {
    if (view == nullptr || element == 0 || id == nullptr) {
        QX_Assert_Fatal(kSource, __LINE__, "Wgt_HandleMainSwitch");
    }
    if (code == kWgtEvLoad) {
        uint8_t on = 0;
        (void)Wgt_GetState(id, &on);
        (void)peluSetWidgetValue(view, element, on, 0);
    } else if (code == kWgtEvSelect) {
        (void)Wgt_SetState(id, 1);
    } else if (code == kWgtEvUnselect) {
        (void)Wgt_SetState(id, 0);
    } else {
        return 0;
    }
    // Read again after the change, so the list follows what Wgt_GetState reports; if that call
    // fails, the value stays 0 and the list is disabled.
    uint8_t on = 0;
    (void)Wgt_GetState(id, &on);
    const PELUelementHandle list = peluSearchElementById(view, "settings-list", "*");
    if (list != 0) {
        (void)peluAnimateWidget(view, list, on != 0 ? kWgtEvEnable : kWgtEvDisable, 1);
    }
    return 0;
}

int32_t Wgt_SettingsDone(PELUview* view, uint32_t code) {
    if (code != kWgtEvActivate) {
        return 0;
    }
    // Needed because settings edits, such as adding or removing an EDA entry, change only the
    // bytes in memory.
    Wgt_SaveState();
    return AppView_SlideOut(view, 10);
}

int32_t Wgt_SettingsSwipeBack(PELUview* view, uint32_t code) {
    if (code != kWgtEvActivate) {
        return 0;
    }
    Wgt_SaveState();
    return peluUnloadView(view);
}

// Works on memory only and does not write the store. The sink and the launcher set by the caller
// stay in place.
void Wgt_ResetProcessState() {
    for (tWgtWidgetDef& row : s_table) {
        row.initialised = 0;
        row.ops = nullptr;
        row.page_ids = nullptr;
    }
    for (tWgtCompanionSlot& slot : s_slots) {
        slot.state = 3;
    }
    std::memset(s_state, 0, sizeof(s_state));
    s_context = nullptr;
    WidgetTray_ResetProcessState();
    Wgt_EdaStress_ResetProcessState();
    Wgt_Today_ResetProcessState();
}
