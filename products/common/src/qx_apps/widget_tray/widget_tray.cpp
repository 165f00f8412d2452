/*
 * Runs the widget tray and its edit page: one callback per view turns GUI events into calls on the
 * rows of the shared widget table. Preload comes first, because prv_widget_tray_init fills each
 * row's ops, which the later handlers call. Timers, signals and taps then reach a row by its index
 * or its element id, and the remaining events go through two tables keyed by element id. The first
 * byte of a row's block says whether the widget is enabled. The edit page changes the order and
 * copies it to the tray page's order file when it closes.
 */
#include "products/common/src/qx_apps/widget_tray/widget_tray.h"

#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/switcher/switcher_main.h"
#include "products/common/src/qx_apps/widget_tray/wgt_common.h"
#include "products/common/src/qx_apps/widget_tray/wgt_events.h"
#include "products/common/src/qx_apps/widgets/qx_app_view.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list_api.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_gui/qx_gui_wm.h"
#include "qx_private/qx_system/qx_debug_log.h"

namespace {

constexpr const char* kSource = "products/common/src/qx_apps/widget_tray/widget_tray";
constexpr uint32_t kLineMax = 999;
constexpr uint32_t kIdMax = 49;

// Set while the tray page is loaded and cleared by its unload event. The scroll observer and the
// order saving read it.
PELUview* s_loaded_view = nullptr;
// An element handle created at preload and deleted when the tray page unloads; 0 means there is
// none.
PELUelementHandle g_tray_monitor_widget = 0;
// The tray position from the previous observer event, needed to recognise the step on which the
// tray becomes fully open or fully closed.
int32_t s_last_tray_position = 0;
int32_t s_last_top = 0;

// The caller passes its own name as fn, so that a failed assertion points at the function that
// lacked a context.
tSwitcherAppData* prv_data(tQxGuiAppContext* context, const char* fn) {
    if (context == nullptr) {
        QX_Assert_Fatal(kSource, __LINE__, fn);
    }
    return Switcher_Main_GetAppData(context);
}

// A row may be updated from a timer or a signal once it has operations, is initialised and is
// enabled. Both pointers are tested before use, so this can be asked before prv_widget_tray_init
// has run.
bool prv_live(const tWgtWidgetDef* row) {
    return row->ops != nullptr && row->initialised == 1 && row->block != nullptr && row->block[0] == 1;
}

void prv_arm_row(PELUview* view, uint32_t row) {
    const tWgtWidgetDef& def = Wgt_GetTable()[row];
    // A period of -1 means the widget wants no periodic update. Otherwise the row index travels as
    // the timer value, which is how prv_timer finds the row again.
    if (def.ops->period_ms != -1) {
        (void)peluSetTimer(view, def.ops->period_ms, row);
    }
}

bool prv_any_enabled() {
    for (uint32_t i = 0; i < WGT_WIDGET_COUNT; ++i) {
        const tWgtWidgetDef& row = Wgt_GetTable()[i];
        if (row.initialised == 1 && row.block[0] == 1) {
            return true;
        }
    }
    return false;
}

// An id that the view does not contain is ignored, so callers can pass optional elements without
// checking first.
void prv_show_by_id(PELUview* view, const char* id, bool show) {
    const PELUelementHandle e = peluSearchElementById(view, id, "*");
    if (e != 0) {
        (void)Wgt_SetDisplay(view, e, show);
    }
}

// ---- order-file migration ----
bool prv_advanced_id(const char* id) {
    // The ids that may follow today-advanced-header and still belong to its section.
    // readiness-tile is left out on purpose: the migration stops at the first id not listed here
    // and then checks whether it is that tile.
    static const char* const kIds[] = {"advanced-empty-state", "heart-rate-tile", "hourly-activity-tile",
                                       "exercise-tile",        "food-tile",       "sleep-tile",
                                       "vantrel-tile"};
    for (const char* k : kIds) {
        if (std::strcmp(k, id) == 0) return true;
    }
    return false;
}

void prv_migrate_order_csv() {
    // Mode r+ neither creates nor truncates the file, so a missing order file stays missing and
    // the old line can be read before it is replaced.
    FILE* f = Qx_Vfs_Fopen(WGT_ORDER_FILE, "r+");
    if (f == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: NO MIGRATION. FILE DOESN'T EXIST", "prv_migrate_order_csv");
        return;
    }
    // Room for 999 characters, the newline that fgets keeps and the terminator: 1001 bytes.
    char line[kLineMax + 2] = {};
    if (std::fgets(line, sizeof(line), f) == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: FILE [%s] COULD NOT BE READ!", "prv_migrate_order_csv",
                    WGT_ORDER_FILE);
        Qx_Vfs_Fclose(f);
        return;
    }
    // The line ending must go before the migration, or it would stick to the last id and that id
    // would match nothing.
    line[std::strcspn(line, "\r\n")] = '\0';
    if (WidgetTray_MigrateOrderLine(line, sizeof(line))) {
        // The stream has to be repositioned between reading and writing. The changed line is 15
        // characters longer than the old one, so writing it from the start covers the old line and
        // its ending.
        std::rewind(f);
        (void)std::fwrite(line, 1, std::strlen(line), f);
    }
    Qx_Vfs_Fclose(f);
}

// ---- per-id handlers of the main view ----
int32_t prv_update_widget(PELUview* view, PELUelementHandle element, PELUelementHandle, int64_t time, uint32_t code,
                          int64_t value, int64_t data1, int64_t data2) {
    if (code != kWgtEvLoad && code != kWgtEvReload) {
        return 0;
    }
    tWgtWidgetDef* row = Wgt_FindWidget(peluGetElementId(view, element), true);
    if (row == nullptr) {
        return 0;
    }
    // The row lies inside the table, so the pointer difference is its index, the same number that
    // timers and signals carry.
    const uint32_t index = static_cast<uint32_t>(row - Wgt_GetTable());
    // On a reload, or a load whose second data word is 2, the element's visibility is brought in
    // line with the enabled byte; other loads leave it alone.
    if (code == kWgtEvReload || data2 == 2) {
        (void)Wgt_SetDisplay(view, element, row->block[0] == 1);
    }
    // A zero-delay timer carrying the row index makes prv_timer do the first update and arm the
    // widget's own period, provided the row is live.
    if (code == kWgtEvLoad) {
        (void)peluSetTimer(view, 0, index);
    }
    return row->ops->on_event(view, element, Wgt_GetContext(), time, code, value, data1, data2);
}

// On load it hides the first-use tile once the first-use byte is set. On a press it moves the list
// to the page footer, which needs both elements to be present.
int32_t prv_ftue_button(PELUview* view, PELUelementHandle, PELUelementHandle, int64_t, uint32_t code, int64_t, int64_t,
                        int64_t) {
    if (code == kWgtEvLoad && Wgt_GetStateBytes()[WGT_STATE_FIRST_USE_DONE] != 0) {
        prv_show_by_id(view, "ftu-tile", false);
    } else if (code == kWgtEvActivate) {
        const PELUelementHandle list = peluSearchElementById(view, "widget-tray-page", "*");
        const PELUelementHandle footer = peluSearchElementById(view, "page-footer", "*");
        if (list != 0 && footer != 0) {
            (void)TileList_AlignItem(view, list, footer, 1, 0);
        }
    }
    return 0;
}

int32_t prv_manage_widgets(PELUview* view, PELUelementHandle, PELUelementHandle, int64_t, uint32_t code, int64_t,
                           int64_t, int64_t) {
    if (code != kWgtEvActivate) {
        return 0;
    }
    // Opening the edit page counts as finishing the first use. The byte changes in memory here;
    // Wgt_SaveState runs later, when the edit page is closed or a key is released there.
    Wgt_GetStateBytes()[WGT_STATE_FIRST_USE_DONE] = 1;
    return AppView_FadeOut(view, Wgt_GetContext(), WidgetTray_EditCallback, WGT_EDIT_VIEW, 0, 1);
}

int32_t prv_widget_long_press(PELUview* view, PELUelementHandle element, PELUelementHandle, int64_t, uint32_t code,
                              int64_t, int64_t, int64_t) {
    if (code != kWgtEvActivate) {
        return 0;
    }
    // The button has the same id in whichever widget it sits, so the widget is identified by the
    // id of the button's parent. A disabled widget is treated like an unknown one.
    const PELUelementHandle parent = peluGetParentElement(view, element, "*");
    const char* id = parent != 0 ? peluGetElementId(view, parent) : nullptr;
    tWgtWidgetDef* row = Wgt_FindWidget(id, true);
    if (row == nullptr || row->block[0] != 1) {
        Qx_Print_Format("%s: failed: Invalid parent element [%s].\n", "prv_widget_long_press", id != nullptr ? id : "");
        return kqx_not_found;
    }
    return row->ops->open_settings(view, 0);
}

// The list calls it with the last pointer point and then the content's top.
void prv_widget_tray_position_observer(PELUview*, int32_t, int32_t, int32_t, int32_t top, int32_t*) {
    PELUview* view = s_loaded_view;
    // Acts only when the top crosses zero, not on each scroll step: 0 to -5 counts, -5 to -40 does
    // not, and -40 back to 0 does. Zero itself belongs to the unscrolled side.
    if ((s_last_top < 0) != (top < 0)) {
        Qx_Print_Format("%s: old %d new %d\n", "prv_widget_tray_position_observer", s_last_top, top);
        if (g_tray_monitor_widget != 0 && view != nullptr) {
            // With the list at its top the tray handle monitors pointer events and gets the system
            // events; once the content is scrolled up both are turned off for the handle.
            const char* v = top >= 0 ? "monitor" : "none";
            (void)peluSetElementAttributeValue(view, g_tray_monitor_widget, "pointer-events", v);
            (void)peluSetElementAttributeValue(view, g_tray_monitor_widget, "system-events", top >= 0 ? "all" : "none");
            Qx_Print_Format(top >= 0 ? "SET monitor events to monitor\n" : "CLEAR monitor events to monitor\n");
        }
    }
    // Remembered even when there was no handle to change, so a crossing that happened without one
    // is not made up for later.
    s_last_top = top;
}

int32_t prv_tray_observer(PELUview* view, PELUelementHandle, PELUelementHandle, int64_t, uint32_t code, int64_t,
                          int64_t, int64_t data2) {
    // The handle sends the phase as the value, the record's size first and the
    // record itself second.
    if (code != kWgtEvPositionObserver) {
        return 0;
    }
    // The clock belongs to the view under the tray. Without that view or its clock the event is
    // dropped, and the open and closed states are not updated either.
    PELUview* below = peluGetPreviousView(view);
    const PELUelementHandle clock = below != nullptr ? peluSearchElementById(below, "clock", "*") : 0;
    if (clock == 0) {
        return 0;
    }
    int32_t p = 0, e = 0;
    (void)peluGetPositionObserverData(view, reinterpret_cast<const void*>(static_cast<intptr_t>(data2)), &p, &e);
    if (g_tray_monitor_widget != 0) {
        int32_t w = 0, h = 0;
        (void)peluGetViewportSize(view, &w, &h);
        tQxGuiAppContext* context = Wgt_GetContext();
        // Opening is reported on the step that reaches 0, closing on the step that reaches the
        // viewport height h. With h at 300, positions 300, 120, 0 set tray_open on the last one,
        // and 0, 50, 300 clear it on the last one. Remembering the previous position keeps a
        // repeated 0 or 300 from triggering again.
        if (p == 0 && s_last_tray_position != 0) {
            (void)peluSetTimer(view, 0, WGT_TIMER_REFRESH_ALL);
            if (context != nullptr) Switcher_Main_GetAppData(context)->tray_open = 1;
        } else if (p == h && s_last_tray_position < h) {
            if (context != nullptr) Switcher_Main_GetAppData(context)->tray_open = 0;
        }
        s_last_tray_position = p;
    }
    char y[16];
    // Moves the clock along with the tray: a p of 120 and an e of 300 give a y of -180.
    std::snprintf(y, sizeof(y), "%d", p - e);
    (void)peluSetElementAttributeValue(below, clock, "y", y);
    return 0;
}

int32_t prv_tray_page(PELUview* view, PELUelementHandle element, PELUelementHandle, int64_t, uint32_t code, int64_t,
                      int64_t, int64_t) {
    tQxGuiAppContext* context = Wgt_GetContext();
    // Unload undoes what preload and load set up: the view pointers, the shown flag and the
    // monitor handle. The handle is deleted while the view is still at hand, and zeroed so that it
    // cannot be deleted twice.
    if (code == kWgtEvUnload) {
        tSwitcherAppData* data = prv_data(context, "prv_tray_page");
        (void)Qx_WM_SetTopswipeEnabled(1);
        s_loaded_view = nullptr;
        data->tray_view = nullptr;
        data->tray_shown = 0;
        if (g_tray_monitor_widget != 0) {
            (void)peluDeleteElementHandle(view, g_tray_monitor_widget);
            g_tray_monitor_widget = 0;
        }
        // Copied to a local because the usage record takes a pointer and a length. Kind 1 marks
        // leaving the tray, kind 0 opening it.
        const uint8_t reason = data->tray_exit_reason;
        Wgt_UsageRecord(1, &reason, 1);
        return 0;
    }
    if (code != kWgtEvLoad && code != kWgtEvReload) {
        return 0;
    }
    // prv_ftue_button hides the tile on load only, so a reload has to do it here.
    if (code == kWgtEvReload && Wgt_GetStateBytes()[WGT_STATE_FIRST_USE_DONE] != 0) {
        prv_show_by_id(view, "ftu-tile", false);
    }
    (void)TileList_SetTopPositionObserver(view, element, prv_widget_tray_position_observer);
    // The placeholder shows exactly when no initialised widget is enabled.
    const PELUelementHandle empty = peluGetElementById(view, element, "empty-state", "*");
    if (empty != 0) {
        (void)Wgt_SetDisplay(view, empty, !prv_any_enabled());
    }
    s_loaded_view = view;
    (void)peluSetTimer(view, 50, WGT_TIMER_REFRESH_ALL);
    return 0;
}

// Both dispatch tables list their ids in ascending byte order; keep that order when adding an
// entry.
const PELUdispatchEntry kMainDispatch[] = {
    {"edaStressWidget", prv_update_widget},
    {"ftue_button", prv_ftue_button},
    {"manage-widgets-button", prv_manage_widgets},
    {"relaxWidget", prv_update_widget},
    {"settings-widgets-button", prv_widget_long_press},
    {"todayAdvancedWidget", prv_update_widget},
    {"todayLoggingWidget", prv_update_widget},
    {"tray-observer-widget-tray", prv_tray_observer},
    {"weather", prv_update_widget},
    {"widget-tray-page", prv_tray_page},
};

// ---- the edit view ----
int32_t prv_edit_svg(PELUview* view, PELUelementHandle, PELUelementHandle, int64_t, uint32_t code, int64_t, int64_t,
                     int64_t) {
    if (code != kWgtEvLoad && code != kWgtEvReload) {
        return 0;
    }
    bool any_disabled = false;
    for (uint32_t i = 0; i < WGT_WIDGET_COUNT; ++i) {
        const tWgtWidgetDef& row = Wgt_GetTable()[i];
        // The suffix and the terminator take 8 bytes, which leaves 24 characters for the widget
        // id; a longer one would be cut and its footer entry not found.
        char footer[32];
        std::snprintf(footer, sizeof(footer), "%s%s", row.id, "_footer");
        const bool init = row.initialised == 1;
        const bool on = init && row.block[0] == 1;
        // Uninitialised rows do not count, so the title over the inactive widgets appears only
        // when there is at least one entry to list under it.
        any_disabled = any_disabled || (init && !on);
        prv_show_by_id(view, row.id, init && on);
        prv_show_by_id(view, footer, init && !on);
    }
    prv_show_by_id(view, "non-active-title", any_disabled);
    return 0;
}

int32_t prv_add_ext_edit_event(PELUview* view, PELUelementHandle element, PELUelementHandle, int64_t, uint32_t code,
                               int64_t, int64_t, int64_t) {
    if (code != kWgtEvActivate) {
        return 0;
    }
    const PELUelementHandle parent = peluGetParentElement(view, element, "*");
    const char* pid = parent != 0 ? peluGetElementId(view, parent) : nullptr;
    char id[32] = {};
    if (pid != nullptr) {
        // Cuts the parent's id at the first underscore, so weather_footer and weather both lead to
        // the weather row. Widget ids must therefore contain no underscore. Without a parent the
        // id stays empty.
        std::snprintf(id, sizeof(id), "%.*s", static_cast<int>(std::strcspn(pid, "_")), pid);
    }
    tWgtWidgetDef* row = Wgt_FindWidget(id, true);
    if (row == nullptr) {
        Qx_Print_Format("%s: Configuration error for widget ID %s\n", "prv_add_ext_edit_event", id);
        return kqx_insufficient_space;
    }
    const char* own = peluGetElementId(view, element);
    // Add and settings buttons share this handler and are told apart by their own id. Adding
    // changes which elements should be visible, hence the reload of the view.
    if (own != nullptr && std::strcmp(own, "add-button") == 0) {
        (void)row->ops->add(view, 0);
        return peluReloadView(view);
    }
    return row->ops->open_settings(view, 0);
}

int32_t prv_edit_done(PELUview* view, PELUelementHandle, PELUelementHandle, int64_t, uint32_t code, int64_t, int64_t,
                      int64_t) {
    if (code != kWgtEvActivate) {
        return 0;
    }
    // The order is read from the edit page's own list, so this must run before the view slides
    // out.
    prv_reestablish_main_page_order(view);
    Wgt_SaveState();
    return AppView_SlideOut(view, 10);
}

const PELUdispatchEntry kEditDispatch[] = {
    {"add-button", prv_add_ext_edit_event},      {"button-done", prv_edit_done},
    {"settings-button", prv_add_ext_edit_event}, {"swipe-back-handle", prv_edit_done},
    {"widget-edit-svg", prv_edit_svg},
};

// Walks two companion slots one step per timer: state 0 is told it started and becomes 1, state 1
// is told it stopped and becomes 2. The second slot waits until the first reaches 2 or 3. With
// both at 0, four firings do start, stop, start, stop, and a fifth finds nothing left.
void prv_companion_timer(PELUview* view) {
    tWgtCompanionSlot* slots = Wgt_GetCompanionSlots();
    tWgtCompanionSlot* slot = nullptr;
    if (slots[0].state != 2 && slots[0].state != 3) {
        slot = &slots[0];
    } else if (slots[1].state != 2 && slots[1].state != 3) {
        slot = &slots[1];
    } else {
        // No timer is armed here, which ends the chain.
        return;
    }
    if (slot->state == 0) {
        (void)Wgt_NotifyCompanionStarted(slot->uuid);
        slot->state = 1;
        (void)peluSetTimer(view, 100, WGT_TIMER_COMPANIONS);
    } else if (slot->state == 1) {
        (void)Wgt_NotifyCompanionStopped(slot->uuid);
        (void)peluSetTimer(view, 100, WGT_TIMER_COMPANIONS);
        slot->state = 2;
    } else {
        Qx_Print_Format("%s: Invalid state %d\n", "WidgetTray_Callback", slot->state);
    }
}

// Row indexes and the WGT_TIMER values share one number space, and the named values are tested
// first, so none of them may equal a row index. The value is unsigned, so a negative one turns
// huge and fails the range test.
void prv_timer(PELUview* view, uint64_t value) {
    tWgtWidgetDef* table = Wgt_GetTable();
    if (value == WGT_TIMER_RELOAD) {
        (void)peluReloadView(view);
    } else if (value == WGT_TIMER_REFRESH_ALL) {
        for (uint32_t i = 0; i < WGT_WIDGET_COUNT; ++i) {
            // The third argument of update tells the widget why it is called: 2 for this full
            // refresh, 1 for a signal and 0 for its own timer.
            if (prv_live(&table[i])) {
                (void)table[i].ops->update(view, i, 2, table[i].block[0]);
                prv_arm_row(view, i);
            }
        }
        // After the rows are updated the list itself is sent a reload event, so that the page
        // follows the new contents.
        const PELUelementHandle list = peluSearchElementById(view, "widget-tray-page", "*");
        if (list != 0) {
            (void)peluAnimateWidget(view, list, kWgtEvReload, 0);
        }
    } else if (value == WGT_TIMER_COMPANIONS) {
        prv_companion_timer(view);
    } else if (value < WGT_WIDGET_COUNT && prv_live(&table[value])) {
        (void)table[value].ops->update(view, static_cast<uint32_t>(value), 0, 0);
        // The timer is armed again only after an update of a live row, so a widget that has been
        // disabled drops out of the cycle at its next firing.
        prv_arm_row(view, static_cast<uint32_t>(value));
    }
}

}  // namespace

PELUview* WidgetTray_GetLoadedView() { return s_loaded_view; }

// Forgets the monitor handle without deleting it, since no view is available here; deleting is the
// job of the page's unload event.
void WidgetTray_ResetProcessState() {
    s_loaded_view = nullptr;
    g_tray_monitor_widget = 0;
    s_last_tray_position = 0;
    s_last_top = 0;
}

// Puts readiness-tile at the end of the advanced section and returns true only if the line
// changed. For example, today-advanced-header,sleep-tile,weather becomes
// today-advanced-header,sleep-tile,readiness-tile,weather. A second run meets readiness-tile as
// the first id outside the known list and returns false, so repeating it does no harm. A line
// without the header is left as it is.
bool WidgetTray_MigrateOrderLine(char* line, uint32_t size) {
    const size_t length = std::strlen(line);
    bool seen_header = false;
    size_t pos = 0;
    // The position may equal the length, so an empty id after a trailing comma is looked at too.
    // In a line that ends with the header and a comma, the tile is then inserted at the very end.
    while (pos <= length) {
        const size_t end = pos + std::strcspn(line + pos, ",");
        // Longer ids are cut to 49 characters. The ids compared here are all shorter, so a cut one
        // cannot match by accident.
        char id[kIdMax + 1] = {};
        std::snprintf(id, sizeof(id), "%.*s", static_cast<int>(end - pos), line + pos);
        if (seen_header && !prv_advanced_id(id)) {
            if (std::strcmp(id, "readiness-tile") == 0) {
                return false;
            }
            static const char kInsert[] = "readiness-tile,";
            const size_t add = sizeof(kInsert) - 1;
            // Two limits apply: 999 characters for the line and the caller's buffer including the
            // terminator. A length of 984 still fits, since 984 plus 15 is 999; at 985 the line is
            // left unchanged.
            if (length + add > kLineMax || length + add + 1 > size) {
                return false;
            }
            // Source and target overlap, so this has to be memmove. The extra byte carries the
            // terminator along with the tail.
            std::memmove(line + pos + add, line + pos, length - pos + 1);
            std::memcpy(line + pos, kInsert, add);
            return true;
        }
        // Tested after the insertion check. Set any earlier, the flag would make the header count
        // as the first foreign id, and the tile would land in front of it.
        if (std::strcmp(id, "today-advanced-header") == 0) {
            seen_header = true;
        }
        if (end >= length) {
            break;
        }
        pos = end + 1;
    }
    if (!seen_header || length == 0) {
        return false;
    }
    // The line ends on the header or an id of the advanced section.
    static const char kAppend[] = ",readiness-tile";
    const size_t add = sizeof(kAppend) - 1;
    if (length + add > kLineMax || length + add + 1 > size) {
        return false;
    }
    // One byte more than the text, to copy the terminator as well.
    std::memcpy(line + length, kAppend, add + 1);
    return true;
}

// Uses the version file as a run-once marker. A missing file is created empty and nothing is
// migrated; a first byte of 0 starts the migration and is then replaced by 1; an empty file or
// another value means there is nothing to do.
void WidgetTray_OnCreate() {
    FILE* version = Qx_Vfs_Fopen(WGT_VERSION_FILE, "rb+");
    if (version == nullptr) {
        FILE* created = Qx_Vfs_Fopen(WGT_VERSION_FILE, "wb+");
        if (created == nullptr) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: VERSION FILE [%s] COULD NOT BE CREATED", "WidgetTray_OnCreate",
                        WGT_VERSION_FILE);
            return;
        }
        Qx_Vfs_Fclose(created);
        return;
    }
    uint8_t byte = 0xFF;
    const size_t got = std::fread(&byte, 1, 1, version);
    // Returns to the byte just read, so that the later write replaces it instead of adding a
    // second one; an update stream also needs this between a read and a write.
    std::rewind(version);
    if (got != 1 || byte != 0) {
        Qx_Vfs_Fclose(version);
        return;
    }
    // Migrating comes before the marker is written. If the run is cut short in between, the next
    // one repeats the migration, which leaves an already migrated line alone.
    prv_migrate_order_csv();
    const uint8_t one = 1;
    (void)std::fwrite(&one, 1, 1, version);
    Qx_Vfs_Fclose(version);
}

void prv_widget_tray_init(PELUview* view, tQxGuiAppContext* context, uint8_t ops_only) {
    // Falls back to the remembered context because the exit reason and the usage record at the end
    // are handled even when the parameters are rejected.
    tSwitcherAppData* data = prv_data(context != nullptr ? context : Wgt_GetContext(), "prv_widget_tray_init");
    if (view == nullptr || context == nullptr) {
        Qx_Print_Format("%s: failed: Invalid params.\n", "prv_widget_tray_init");
    } else {
        Wgt_SetContext(context);
        uint8_t* state = Wgt_GetStateBytes();
        Wgt_LoadState();
        // The state is loaded first because it brings this flag. Once the flag is set and saved,
        // the defaults no longer overwrite the user's own choice of widgets.
        if (state[WGT_STATE_DEFAULTS_APPLIED] == 0) {
            tWgtWidgetDef* t = Wgt_GetTable();
            t[kWgtRowWeather].block[0] = 1;
            t[kWgtRowRelax].block[0] = 0;
            t[kWgtRowEdaStress].block[0] = 1;
            t[kWgtRowCoreToday].block[0] = 1;
            t[kWgtRowAdvancedToday].block[0] = 0;
            t[kWgtRowLoggingToday].block[0] = 0;
            state[WGT_STATE_DEFAULTS_APPLIED] = 1;
            Wgt_SaveState();
        }
        bool first = false;
        for (uint32_t i = 0; i < WGT_WIDGET_COUNT; ++i) {
            tWgtWidgetDef& row = Wgt_GetTable()[i];
            if (row.initialised != 1) {
                row.initialised = 1;
                first = true;
            }
            const tWgtWidgetOps* ops = row.init(view, context, ops_only);
            // These six operations are called elsewhere without a null test, so a table lacking
            // one is refused here. match_id is optional and is tested where it is used.
            if (ops == nullptr || ops->update == nullptr || ops->spare == nullptr || ops->tap == nullptr ||
                ops->open_settings == nullptr || ops->add == nullptr || ops->on_event == nullptr) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "%s: widget [%s] gave no operations.", "prv_widget_tray_init",
                            row.id);
                QX_Assert_Fatal(kSource, __LINE__, "prv_widget_tray_init");
            }
            row.ops = ops;
        }
        if (ops_only == 0) {
            // Appended as a child of the list after the widgets have been initialised, so the
            // footer ends up last.
            const PELUelementHandle footer = peluSearchElementById(view, "page-footer", "*");
            const PELUelementHandle list = peluSearchElementById(view, "widget-tray-page", "*");
            if (footer == 0 || list == 0 || peluAppendChildElement(view, list, footer) == 0) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Failed to add footer", "prv_widget_tray_init");
            }
        }
        // Must run before tray_view is overwritten below, since it asks whether a tray was already
        // known. tray_open is set along with the timer because WidgetTray_Callback drops reload
        // events while it is 0.
        if (first && data->tray_view != nullptr) {
            data->tray_open = 1;
            (void)peluSetTimer(view, 0, WGT_TIMER_RELOAD);
        }
        data->tray_view = view;
        data->tray_shown = 1;
        const PELUelementHandle top = peluGetTopmostElement(view);
        int32_t fill = 0;
        // If the topmost element or its attribute cannot be read, a fill of 0 is kept; the opacity
        // below falls back to the word undefined in the same way.
        if (top == 0 ||
            peluGetColorAttributeValue(view, top, peluGetAttribute(view, top, "viewport-fill"), &fill) != 0) {
            fill = 0;
        }
        data->tray_saved_fill = static_cast<uint32_t>(fill);
        char opacity[16] = {};
        if (top == 0 || peluGetElementAttributeValue(view, top, "opacity", opacity, sizeof(opacity)) != 0) {
            std::snprintf(opacity, sizeof(opacity), "%s", "undefined");
        }
        std::snprintf(data->tray_saved_opacity, sizeof(data->tray_saved_opacity), "%s", opacity);
        (void)peluSetTimer(view, 150, WGT_TIMER_COMPANIONS);
    }
    // Each opening starts with reason 0. The cancel key changes it to 1 and Wgt_ReturnToClock to
    // 2, and the value is reported when the tray is left.
    data->tray_exit_reason = 0;
    const uint32_t bits = Wgt_UsageBits();
    Wgt_UsageRecord(0, &bits, sizeof(bits));
}

int32_t WidgetTray_Callback(PELUview* view, uint32_t element, void* application, int64_t time, uint32_t code,
                            int64_t value, int64_t data1, int64_t data2) {
    auto* context = static_cast<tQxGuiAppContext*>(application);
    // Events may arrive without an application pointer; the last known context then stands in for
    // it.
    if (context != nullptr) {
        Wgt_SetContext(context);
    }
    context = Wgt_GetContext();
    tWgtWidgetDef* table = Wgt_GetTable();
    switch (code) {
        case kWgtEvPreload: {
            if (g_tray_monitor_widget != 0) {
                Qx_Print_Format("Found Leaked g_tray_monitor_widget handle\n");
            }
            const PELUelementHandle handle = peluSearchElementById(view, "widget-tray-handle", "*");
            if (handle == 0) {
                return kqx_insufficient_space;
            }
            // Created before the initialisation, and only if the tray handle exists; without that
            // element preload fails and no widget is initialised.
            g_tray_monitor_widget = peluCreateElementHandle(view, handle);
            prv_widget_tray_init(view, context, 0);
            return 0;
        }
        case kWgtEvSignal:
            // The signal's value is a row index. The sign is checked before the cast, because a
            // negative value would otherwise become a huge unsigned one.
            if (value >= 0 && static_cast<uint64_t>(value) < WGT_WIDGET_COUNT && prv_live(&table[value])) {
                (void)table[value].ops->update(view, static_cast<uint32_t>(value), 1, 0);
            }
            return 0;
        case kWgtEvKeyUp:
            if (value == static_cast<int64_t>(peluGetKeyCode("cancel")) && context != nullptr) {
                // Set before closing, so that the usage record written when the tray is left
                // carries the reason.
                Switcher_Main_GetAppData(context)->tray_exit_reason = 1;
                Wgt_CloseTray(context);
            }
            return 0;
        case kWgtEvTimer:
            // A view timer's value comes in the second data word, as the
            // library delivers every timer; the first word is not defined.
            prv_timer(view, static_cast<uint64_t>(data2));
            return 0;
        case kWgtEvActivate: {
            const char* id = element != 0 ? peluGetElementId(view, element) : nullptr;
            // Activating the handle itself means leaving the tray for the view below: the tray is
            // marked as not shown, the exit is recorded and the switcher's view is raised. Without
            // a view below nothing happens.
            if (id != nullptr && std::strcmp(id, "widget-tray-handle") == 0) {
                if (peluGetPreviousView(view) != nullptr && context != nullptr) {
                    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
                    (void)Qx_WM_SetTopswipeEnabled(1);
                    data->tray_shown = 0;
                    const uint8_t reason = data->tray_exit_reason;
                    Wgt_UsageRecord(1, &reason, 1);
                    if (data->view != nullptr) {
                        (void)peluMoveViewTop(data->view);
                    }
                }
                return 0;
            }
            // prv_widget_tap_press: the parent names the widget.
            const PELUelementHandle parent = element != 0 ? peluGetParentElement(view, element, "*") : 0;
            const char* pid = parent != 0 ? peluGetElementId(view, parent) : nullptr;
            tWgtWidgetDef* row = Wgt_FindWidget(pid, true);
            if (row != nullptr && row->block[0] == 1) {
                (void)row->ops->tap(view, parent, context, row->block);
            } else {
                Qx_Print_Format("%s: failed: Invalid parent element [%s].\n", "prv_widget_tap_press",
                                pid != nullptr ? pid : "");
            }
            // Runs whether or not a widget took the tap, because buttons such as
            // manage-widgets-button have their handlers in the table.
            return peluDispatchEvent(view, element, element, time, code, value, data1, data2, kMainDispatch,
                                     sizeof(kMainDispatch) / sizeof(kMainDispatch[0]), 0);
        }
        default: break;
    }
    // This test and the next come after the switch, so they hold back loads, reloads and other
    // element events but not preload, timers, signals, keys or presses.
    if (code == kWgtEvReload && context != nullptr && Switcher_Main_GetAppData(context)->tray_open == 0) {
        return 0;
    }
    if (Qx_WM_IsAodActive() && context != nullptr && Switcher_Main_GetAppData(context)->tray_shown == 0) {
        return 0;
    }
    const char* id = element != 0 ? peluGetElementId(view, element) : nullptr;
    if (id == nullptr) {
        Qx_Print_Format("%s: Error retrieveing element id for element %p\n", "WidgetTray_Callback",
                        reinterpret_cast<void*>(static_cast<uintptr_t>(element)));
    } else {
        // Widgets get first claim on an element through match_id, in table order, and the first
        // match ends the search. The dispatch table sees only what none of them claimed.
        for (uint32_t i = 0; i < WGT_WIDGET_COUNT; ++i) {
            tWgtWidgetDef& row = table[i];
            if (row.ops != nullptr && row.ops->match_id != nullptr && row.ops->match_id(view, id, 0)) {
                return row.ops->on_event(view, element, context, time, code, value, data1, data2);
            }
        }
    }
    return peluDispatchEvent(view, element, element, time, code, value, data1, data2, kMainDispatch,
                             sizeof(kMainDispatch) / sizeof(kMainDispatch[0]), 0);
}

int32_t WidgetTray_EditCallback(PELUview* view, uint32_t element, void* application, int64_t time, uint32_t code,
                                int64_t value, int64_t data1, int64_t data2) {
    if (application != nullptr) {
        Wgt_SetContext(static_cast<tQxGuiAppContext*>(application));
    }
    // Releasing any key saves the state; the cancel key also closes the edit page and the tray.
    if (code == kWgtEvKeyUp) {
        Wgt_SaveState();
        if (value == static_cast<int64_t>(peluGetKeyCode("cancel"))) {
            Wgt_ReturnToClock(Wgt_GetContext());
        }
    }
    return peluDispatchEvent(view, element, element, time, code, value, data1, data2, kEditDispatch,
                             sizeof(kEditDispatch) / sizeof(kEditDispatch[0]), 0);
}

// Turns the order of the edit page into the order line of the tray page. It does nothing if the
// view holds no edit page, which lets Wgt_ReturnToClock call it for each view it closes.
void prv_reestablish_main_page_order(PELUview* view) {
    const PELUelementHandle edit = view != nullptr ? peluSearchElementById(view, "widget-tray-edit-page", "*") : 0;
    if (edit == 0) {
        return;
    }
    // The clock and the first-use tile are fixed at the front and do not come from the edit page.
    char order[kLineMax + 1] = "page-clock,ftu-tile,";
    auto append = [&](const char* text) {
        const size_t used = std::strlen(order);
        std::snprintf(order + used, sizeof(order) - used, "%s", text);
    };
    char stored[501] = {};
    const int32_t got = TileList_GetOrderFromCsv(view, edit, stored, 500);
    // Without a stored order the widgets are written in table order.
    if (got <= 0 || stored[0] == '\0') {
        Qx_Print_Format("%s: Could not get order for %s\n", "prv_reestablish_main_page_order", "widget-tray-edit-page");
        for (uint32_t i = 0; i < WGT_WIDGET_COUNT; ++i) {
            const tWgtWidgetDef& row = Wgt_GetTable()[i];
            if (i != 0) append(",");
            append(row.page_ids != nullptr ? row.page_ids : row.id);
        }
    } else {
        stored[std::strcspn(stored, "\r\n")] = '\0';
        const size_t length = std::strlen(stored);
        size_t pos = 0;
        while (pos < length) {
            const size_t end = pos + std::strcspn(stored + pos, ",");
            char id[80] = {};
            std::snprintf(id, sizeof(id), "%.*s", static_cast<int>(end - pos), stored + pos);
            // Ids that belong to no widget are dropped. If neither row has page_ids,
            // weather,xyz,relaxWidget gives page-clock,ftu-tile,weather,relaxWidget.
            const tWgtWidgetDef* row = Wgt_FindWidget(id, false);
            if (row != nullptr) {
                append(row->page_ids != nullptr ? row->page_ids : id);
                if (end < length) append(",");
            }
            pos = end + 1;
        }
    }
    PELUview* tray = s_loaded_view;
    tQxGuiAppContext* context = Wgt_GetContext();
    // When the tray page is not loaded, the view recorded by prv_widget_tray_init is used to save
    // the order.
    if (tray == nullptr && context != nullptr) {
        tray = Switcher_Main_GetAppData(context)->tray_view;
    }
    const PELUelementHandle list = tray != nullptr ? peluSearchElementById(tray, "widget-tray-page", "*") : 0;
    if (list == 0 || TileList_SaveOrderToCsv(tray, list, order, static_cast<uint32_t>(std::strlen(order))) != 0) {
        Qx_Print_Format("%s: Could not set order for %s\n", "prv_reestablish_main_page_order", "widget-tray-page");
    }
}

// Only moves the handle back and sets the list to 0; the view pointers and flags are cleared by
// the events that follow, not here.
void Wgt_CloseTray(tQxGuiAppContext* context) {
    tSwitcherAppData* data = prv_data(context, "Wgt_CloseTray");
    PELUview* view = data->tray_view;
    if (view == nullptr) {
        return;
    }
    const PELUelementHandle handle = peluSearchElementById(view, "widget-tray-handle", "*");
    if (handle != 0) {
        (void)peluSetWidgetBackward(view, handle, 0);
    }
    const PELUelementHandle list = peluSearchElementById(view, "widget-tray-page", "*");
    if (list != 0) {
        (void)peluSetWidgetValue(view, list, 0, 0);
    }
}

void Wgt_ReturnToClock(tQxGuiAppContext* context) {
    tSwitcherAppData* data = prv_data(context, "Wgt_ReturnToClock");
    if (data->tray_view == nullptr || data->tray_shown == 0) {
        return;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Wgt_ReturnToClock");
    Wgt_SaveState();
    PELUview* last = data->tray_view;
    // Unloads the chain of views opened from the tray, each of which must have the previously
    // unloaded one as its parent; views with another parent stay. The pointer in last is compared
    // but not followed, since its view may be gone.
    for (PELUview* v = peluGetNextView(data->tray_view); v != nullptr;) {
        // Fetched first, because the view cannot be asked for its neighbour once it is unloaded.
        PELUview* next = peluGetNextView(v);
        if (peluGetParentView(v) == last) {
            // Reads the order from the edit page, so it has to come before the unload.
            prv_reestablish_main_page_order(v);
            (void)peluUnloadView(v);
            last = v;
        }
        v = next;
    }
    data->tray_exit_reason = 2;
    Wgt_CloseTray(context);
}
