// The EDA stress widget (a tile with the "quick" and "guided" entries of the
// EDA scan app) and the relax widget (a tile that starts the relax app).
#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/switcher/switcher_screens.h"
#include "products/common/src/qx_apps/widget_tray/wgt_common.h"
#include "products/common/src/qx_apps/widget_tray/wgt_events.h"
#include "products/common/src/qx_apps/widget_tray/widget_tray.h"
#include "products/common/src/qx_apps/widgets/qx_app_view.h"
#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"
#include "qx_private/qx_system/qx_debug_log.h"

namespace {

constexpr const char* kEdaId = "edaStressWidget";
constexpr const char* kRelaxId = "relaxWidget";
constexpr const char* kEdaSettingsView = "./Resources/widget_tray/eda_stress/eda_stress_settings.view";
constexpr const char* kRelaxSettingsView = "./Resources/widget_tray/relax/relax_settings.view";
constexpr const char* kSource = "products/common/src/qx_apps/widget_tray/wgt_eda_relax";
const uint8_t kEdaUuid[16] = {0x00, 0x00, 0x14, 0x16, 0x00, 0x00, 0x40, 0x00,
                              0x80, 0x00, 0x00, 0x00, 0x00, 0x5c, 0x0a, 0x93};
const uint8_t kRelaxUuid[16] = {0x00, 0x00, 0x13, 0xFC, 0x00, 0x00, 0x40, 0x00,
                                0x80, 0x00, 0x00, 0x00, 0x00, 0x5c, 0x0a, 0x93};

// One startable entry of the EDA tile; its id is also the element id looked up in the views.
struct tEdaEntry {
    uint8_t shown;
    const char* id;
};
// The index of an entry is its bit in settings byte 4, so reordering these would swap the meaning
// of saved settings.
tEdaEntry s_entries[2] = {{1, "quick"}, {0, "guided"}};
// Points into the shared tray state once fetched, so writes through it are picked up by the next
// Wgt_SaveState. It is null until prv_fetch_settings succeeds.
uint8_t* s_eda_settings = nullptr;

// Copied with memcpy because the area starts at an odd offset, 67 in the state array, and must not
// be read as an aligned integer. The settings must have been fetched first.
uint32_t prv_marker() {
    uint32_t m = 0;
    std::memcpy(&m, s_eda_settings, sizeof(m));
    return m;
}
void prv_write_marker() { std::memcpy(s_eda_settings, &WGT_SETTINGS_MAGIC, sizeof(WGT_SETTINGS_MAGIC)); }

// Looks the area up once and reuses the pointer afterwards.
bool prv_fetch_settings() {
    if (s_eda_settings != nullptr) {
        return true;
    }
    if (Wgt_GetWidgetSettings(kEdaId, &s_eda_settings) <= 0) {
        // A null pointer is what makes the next call try again and what prv_set_entry tests.
        s_eda_settings = nullptr;
        (void)ASSERT_Log(0, 0, kSource, __LINE__, "Failed to read the EDA Stress settings!",
                         "Wgt_GetWidgetSettings(EDA_STRESS_WIDGET_TILE_ID, (uint8_t**)&eda_stress_settings) > 0");
        return false;
    }
    return true;
}

// Changes the entry and its saved bit together so that they agree. From byte 1, adding row 1 gives
// 3, and then removing row 0 gives 2. Without fetched settings only the entry in memory changes,
// and in either case nothing is stored here.
void prv_set_entry(uint32_t row, bool shown) {
    s_entries[row].shown = shown ? 1 : 0;
    if (s_eda_settings != nullptr) {
        const uint8_t bit = static_cast<uint8_t>(1u << row);
        s_eda_settings[4] =
            shown ? static_cast<uint8_t>(s_eda_settings[4] | bit) : static_cast<uint8_t>(s_eda_settings[4] & ~bit);
    }
}

// These fill operation slots for which the two widgets have no work, since the first six slots
// must not be null.
int32_t prv_nothing_update(PELUview*, uint32_t, uint32_t, uint8_t) { return 0; }
int32_t prv_nothing_spare(PELUview*) { return 0; }
bool prv_nothing_shown(PELUview*, const char*) { return false; }

// Moves the widget's tile under the tray page. A missing page or a failed append makes the init
// return null, whereas a view that has no such tile counts as success.
bool prv_place_template(PELUview* view, const char* id) {
    const PELUelementHandle page = peluSearchElementById(view, "widget-tray-page", "*");
    if (page == 0) {
        return false;
    }
    const PELUelementHandle tile = peluSearchElementById(view, id, "*");
    if (tile != 0 && peluAppendChildElement(view, page, tile) == 0) {
        return false;
    }
    return true;
}

// Lets an event handler act on the widget's own tile alone and ignore events for other elements,
// including those without an id.
bool prv_is_own(PELUview* view, PELUelementHandle element, const char* id) {
    const char* own = peluGetElementId(view, element);
    return own != nullptr && std::strcmp(own, id) == 0;
}

// ---- EDA stress ----
int32_t prv_eda_tap(PELUview* view, PELUelementHandle element, tQxGuiAppContext* context, uint8_t*) {
    if (view == nullptr || element == 0) {
        return kqx_error;
    }
    const char* id = peluGetElementId(view, element);
    // Anything other than "quick", even an element with no id, starts the guided mode. The mode
    // goes to the app as text and into the usage record as a number.
    const uint8_t mode = (id != nullptr && std::strcmp(id, "quick") == 0) ? 1 : 2;
    Wgt_LaunchApp(context, kEdaUuid, mode == 1 ? "1" : "2");
    const uint8_t bytes[2] = {2, mode};
    Wgt_UsageRecord(2, bytes, sizeof(bytes));
    return 0;
}

// Declared early because kEdaOps needs its address, while the body follows the settings callback
// further down.
int32_t prv_eda_open_settings(PELUview* view, uint32_t);
// Switches the widget on and saves; which entries are shown is left alone.
int32_t prv_eda_add(PELUview*, uint32_t) { return Wgt_SetState(kEdaId, 1); }

// Shows the entry's state by playing the enable or disable animation on its element; an entry
// missing from the tile is skipped.
void prv_entry_animate(PELUview* view, PELUelementHandle tile, uint32_t row) {
    const PELUelementHandle e = peluGetElementById(view, tile, s_entries[row].id, "*");
    if (e != 0) {
        (void)peluAnimateWidget(view, e, s_entries[row].shown != 0 ? kWgtEvEnable : kWgtEvDisable, 1);
    }
}

int32_t prv_eda_on_event(PELUview* view, PELUelementHandle element, tQxGuiAppContext*, int64_t, uint32_t code, int64_t,
                         int64_t, int64_t) {
    if (view == nullptr || element == 0) {
        return 1;
    }
    // Only a load or reload of the tile itself is handled; the other events return 0 here.
    if ((code != kWgtEvLoad && code != kWgtEvReload) || !prv_is_own(view, element, kEdaId)) {
        return 0;
    }
    uint8_t on = 0;
    // A failed state lookup is treated like a disabled widget: the tile is hidden.
    if (Wgt_GetState(kEdaId, &on) != kqx_ok || on == 0) {
        (void)Wgt_SetDisplay(view, element, false);
        return 0;
    }
    prv_entry_animate(view, element, 0);
    prv_entry_animate(view, element, 1);
    (void)peluAnimateWidget(view, element, kWgtEvReload, 1);
    // With both entries removed the tile would be empty, so the widget is switched off and saved.
    // The next load or reload handled here then finds it off and hides the tile.
    if (s_entries[0].shown == 0 && s_entries[1].shown == 0) {
        (void)Wgt_SetState(kEdaId, 0);
    }
    return 0;
}

// Lets Wgt_FindWidget resolve either entry id to the EDA row. It is called there with a null view,
// so it must not use that argument.
bool prv_eda_match(PELUview*, const char* id, uint32_t) {
    return id != nullptr && (std::strcmp(id, "quick") == 0 || std::strcmp(id, "guided") == 0);
}

const tWgtWidgetOps kEdaOps = {prv_nothing_update, prv_nothing_spare, prv_eda_tap, prv_eda_open_settings,
                               prv_eda_add,        prv_eda_on_event,  -1,          prv_eda_match,
                               prv_nothing_shown};

// The EDA settings view.
int32_t prv_eda_entry_button(PELUview* view, PELUelementHandle element, uint32_t code, bool add) {
    // Shared by the add and remove buttons. The element around the button tells which entry is
    // meant, and nothing happens while the widget is off.
    uint8_t on = 0;
    if (code != kWgtEvActivate || Wgt_GetState(kEdaId, &on) != kqx_ok || on == 0) {
        return 0;
    }
    const PELUelementHandle parent = peluGetParentElement(view, element, "*");
    const char* pid = parent != 0 ? peluGetElementId(view, parent) : nullptr;
    char id[33] = {};
    if (pid != nullptr) {
        // Keeps the part of the parent's id before the first underscore, so "quick_footer" and
        // "quick" both give "quick". Without a parent id the text stays empty and the call ends in
        // the error return below.
        std::snprintf(id, sizeof(id), "%.*s", static_cast<int>(std::strcspn(pid, "_")), pid);
    }
    uint32_t row = 0;
    if (std::strcmp(id, "quick") == 0) {
        row = 0;
    } else if (std::strcmp(id, "guided") == 0) {
        row = 1;
    } else {
        return kqx_insufficient_space;
    }
    // The view is reloaded after the entry has changed, so that it is laid out from the new
    // values. The change reaches the store when the user leaves through the done button or the
    // swipe.
    prv_set_entry(row, add);
    return peluReloadView(view);
}

int32_t prv_eda_add_button(PELUview* view, PELUelementHandle element, PELUelementHandle, int64_t, uint32_t code,
                           int64_t, int64_t, int64_t) {
    return prv_eda_entry_button(view, element, code, true);
}
int32_t prv_eda_remove_button(PELUview* view, PELUelementHandle element, PELUelementHandle, int64_t, uint32_t code,
                              int64_t, int64_t, int64_t) {
    return prv_eda_entry_button(view, element, code, false);
}

// Displays, for each entry, either its active element or its footer, never asking for both.
// Handles load and reload only.
int32_t prv_eda_settings_view(PELUview* view, PELUelementHandle element, PELUelementHandle, int64_t, uint32_t code,
                              int64_t, int64_t, int64_t) {
    if (code != kWgtEvLoad && code != kWgtEvReload) {
        return 0;
    }
    uint32_t inactive = 0;
    for (const tEdaEntry& entry : s_entries) {
        char footer[40];
        // Builds the id of the inactive counterpart, for example "guided_footer", which fits well
        // within the 40 bytes.
        std::snprintf(footer, sizeof(footer), "%s_footer", entry.id);
        const PELUelementHandle e = peluSearchElementById(view, entry.id, "*");
        const PELUelementHandle f = peluSearchElementById(view, footer, "*");
        if (e != 0) (void)Wgt_SetDisplay(view, e, entry.shown != 0);
        if (f != 0) (void)Wgt_SetDisplay(view, f, entry.shown == 0);
        inactive += entry.shown == 0 ? 1 : 0;
    }
    const PELUelementHandle title = peluGetElementById(view, element, "non-active-title", "*");
    const PELUelementHandle sub = peluGetElementById(view, element, "active-section-sub", "*");
    // The title appears as soon as one entry is inactive, the sub text only when both are. With
    // quick shown and guided hidden the count is 1: title on, sub text off.
    if (title != 0 && sub != 0) {
        (void)Wgt_SetDisplay(view, title, inactive >= 1);
        (void)Wgt_SetDisplay(view, sub, inactive == 2);
    }
    return 0;
}

int32_t prv_main_switch_eda(PELUview* view, PELUelementHandle element, PELUelementHandle, int64_t, uint32_t code,
                            int64_t, int64_t, int64_t) {
    return Wgt_HandleMainSwitch(view, element, code, kEdaId);
}
int32_t prv_main_switch_relax(PELUview* view, PELUelementHandle element, PELUelementHandle, int64_t, uint32_t code,
                              int64_t, int64_t, int64_t) {
    return Wgt_HandleMainSwitch(view, element, code, kRelaxId);
}
int32_t prv_done(PELUview* view, PELUelementHandle, PELUelementHandle, int64_t, uint32_t code, int64_t, int64_t,
                 int64_t) {
    return Wgt_SettingsDone(view, code);
}
int32_t prv_swipe_back(PELUview* view, PELUelementHandle, PELUelementHandle, int64_t, uint32_t code, int64_t, int64_t,
                       int64_t) {
    return Wgt_SettingsSwipeBack(view, code);
}

// Ties element names in the settings view to their handlers. The callback takes the entry count
// from the array's size, so a new row needs no second change.
const PELUdispatchEntry kEdaSettingsDispatch[] = {
    {"add-button", prv_eda_add_button},
    {"button-done", prv_done},
    {"eda-stress-settings-view", prv_eda_settings_view},
    {"main-switch", prv_main_switch_eda},
    {"remove-button", prv_eda_remove_button},
    {"swipe-back-handle", prv_swipe_back},
};
const PELUdispatchEntry kRelaxSettingsDispatch[] = {
    {"button-done", prv_done},
    {"main-switch", prv_main_switch_relax},
    {"swipe-back-handle", prv_swipe_back},
};

}  // namespace

int32_t Wgt_EdaStressSettingsCallback(PELUview* view, uint32_t element, void* application, int64_t time, uint32_t code,
                                      int64_t value, int64_t data1, int64_t data2) {
    (void)application;
    // A key release goes back to the clock if the tray has set a context; the event is still
    // dispatched afterwards.
    if (code == kWgtEvKeyUp && Wgt_GetContext() != nullptr) {
        Wgt_ReturnToClock(Wgt_GetContext());
    }
    return peluDispatchEvent(view, element, element, time, code, value, data1, data2, kEdaSettingsDispatch,
                             sizeof(kEdaSettingsDispatch) / sizeof(kEdaSettingsDispatch[0]), 0);
}

int32_t Wgt_RelaxSettingsCallback(PELUview* view, uint32_t element, void* application, int64_t time, uint32_t code,
                                  int64_t value, int64_t data1, int64_t data2) {
    (void)application;
    // Same key handling as in the EDA settings callback, but with the relax view's own dispatch
    // table.
    if (code == kWgtEvKeyUp && Wgt_GetContext() != nullptr) {
        Wgt_ReturnToClock(Wgt_GetContext());
    }
    return peluDispatchEvent(view, element, element, time, code, value, data1, data2, kRelaxSettingsDispatch,
                             sizeof(kRelaxSettingsDispatch) / sizeof(kRelaxSettingsDispatch[0]), 0);
}

namespace {

// Passes the tray's current context rather than one of its own, so Wgt_SetContext has to come
// first for it to be non-null.
int32_t prv_eda_open_settings(PELUview* view, uint32_t) {
    return AppView_FadeOut(view, Wgt_GetContext(), Wgt_EdaStressSettingsCallback, kEdaSettingsView, 0, 1);
}

// ---- relax ----
int32_t prv_relax_tap(PELUview* view, PELUelementHandle element, tQxGuiAppContext* context, uint8_t*) {
    if (view == nullptr || element == 0) {
        return kqx_error;
    }
    // The first byte tells the widgets apart in subtype 2 records: 3 here, 2 for EDA stress. Relax
    // has no modes, so the second byte is 0.
    const uint8_t bytes[2] = {3, 0};
    Wgt_UsageRecord(2, bytes, sizeof(bytes));
    Wgt_LaunchApp(context, kRelaxUuid, nullptr);
    return 0;
}
int32_t prv_relax_open_settings(PELUview* view, uint32_t) {
    return AppView_FadeOut(view, Wgt_GetContext(), Wgt_RelaxSettingsCallback, kRelaxSettingsView, 0, 1);
}
int32_t prv_relax_add(PELUview*, uint32_t) { return Wgt_SetState(kRelaxId, 1); }
int32_t prv_relax_on_event(PELUview* view, PELUelementHandle element, tQxGuiAppContext*, int64_t, uint32_t code,
                           int64_t, int64_t, int64_t) {
    if (view == nullptr || element == 0) {
        return 1;
    }
    if ((code != kWgtEvLoad && code != kWgtEvReload) || !prv_is_own(view, element, kRelaxId)) {
        return 0;
    }
    uint8_t on = 0;
    // As with the EDA tile, a failed lookup and a disabled widget both hide the tile.
    if (Wgt_GetState(kRelaxId, &on) != kqx_ok || on == 0) {
        (void)Wgt_SetDisplay(view, element, false);
        return 0;
    }
    char path[WGT_ICON_PATH_SIZE] = {};
    if (Wgt_GetAppIconPath(kRelaxUuid, path) != kqx_ok) {
        // A failed icon lookup is only logged; the tile stays as it is and the event returns 0.
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to retrieve icon path.");
    }
    return 0;
}
// There are no inner entries, so the row is found by its own id alone.
bool prv_relax_match(PELUview*, const char*, uint32_t) { return false; }

const tWgtWidgetOps kRelaxOps = {prv_nothing_update,
                                 prv_nothing_spare,
                                 prv_relax_tap,
                                 prv_relax_open_settings,
                                 prv_relax_add,
                                 prv_relax_on_event,
                                 -1,
                                 prv_relax_match,
                                 prv_nothing_shown};

}  // namespace

// With ops_only set, the table is returned without touching the view or the settings, so null
// arguments are accepted in that case. Otherwise the entries are taken from the settings and the
// tile is placed; null means the widget could not be set up.
const tWgtWidgetOps* Wgt_InitEdaStress(PELUview* view, tQxGuiAppContext* context, uint8_t ops_only) {
    if (ops_only != 0) {
        return &kEdaOps;
    }
    if (view == nullptr || context == nullptr) {
        return nullptr;
    }
    // If the settings cannot be fetched, the init carries on with the entries as they stand in
    // memory.
    if (prv_fetch_settings()) {
        // The marker tells written settings from a blank block. When it is present, byte 4
        // decides: 3 shows both entries, 2 shows guided only, and 0 shows neither.
        if (prv_marker() == WGT_SETTINGS_MAGIC) {
            s_entries[0].shown = (s_eda_settings[4] & 1) != 0 ? 1 : 0;
            s_entries[1].shown = (s_eda_settings[4] & 2) != 0 ? 1 : 0;
        } else {
            // Without the marker, byte 4 says nothing about the user's choice, so the quick bit is
            // set to agree with the starting value in s_entries. These writes stay in memory until
            // the next save.
            prv_write_marker();
            s_eda_settings[4] = static_cast<uint8_t>(s_eda_settings[4] | 1);
        }
    }
    return prv_place_template(view, kEdaId) ? &kEdaOps : nullptr;
}

// Wgt_ResetAll calls this after zeroing the blocks, so byte 4 goes from 0 to 1 here, and it saves
// afterwards. A failed fetch is not reported: the result is kqx_ok regardless.
eQxStatus Wgt_ResetEdaStress() {
    if (prv_fetch_settings()) {
        prv_write_marker();
        s_eda_settings[4] = static_cast<uint8_t>(s_eda_settings[4] | 1);
    }
    s_entries[0].shown = 1;
    return kqx_ok;
}

// Follows the same contract as the EDA init, but has no settings to read.
const tWgtWidgetOps* Wgt_InitRelax(PELUview* view, tQxGuiAppContext* context, uint8_t ops_only) {
    if (ops_only != 0) {
        return &kRelaxOps;
    }
    if (view == nullptr || context == nullptr) {
        return nullptr;
    }
    return prv_place_template(view, kRelaxId) ? &kRelaxOps : nullptr;
}

// Relax keeps no settings of its own, and Wgt_ResetAll has already cleared its block, so nothing
// is left to do.
eQxStatus Wgt_ResetRelax() { return kqx_ok; }

// The values must stay equal to the initialiser of s_entries: quick shown, guided hidden.
void Wgt_EdaStress_ResetProcessState() {
    s_entries[0].shown = 1;
    s_entries[1].shown = 0;
}
