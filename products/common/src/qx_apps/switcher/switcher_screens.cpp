// The switcher's main view: set-up and grid population, the element handlers,
// the transition state machine, the lock, the keys and the reorder saving.
#include "products/common/src/qx_apps/switcher/switcher_screens.h"
#include "products/common/src/qx_apps/switcher/quick_settings.h"

#include "products/common/src/qx_apps/widgets/qx_widget_classes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/qx_apps/switcher/switcher_app_mgr.h"
#include "products/common/src/qx_apps/switcher/switcher_clock.h"
#include "products/common/src/qx_apps/switcher/switcher_classes.h"
#include "products/common/src/qx_apps/switcher/switcher_grid.h"
#include "products/common/src/qx_apps/switcher/switcher_grid_order.h"
#include "products/common/src/qx_apps/switcher/switcher_strings.h"
#include "products/common/src/qx_apps/switcher/switcher_widget.h"
#include "products/common/src/qx_apps/switcher/switcher_window.h"
#include "products/common/src/qx_apps/widget_tray/widget_tray.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "qx_private/qx_gui/qxutil_gfx.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "products/common/src/vimo_stubs/qx_payments_stub.h"
#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_popup_mgr.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_gui/qx_gui_wm.h"
#include "qx_private/qx_gui/qx_wm.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_util/qxutil_app_info.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/pelulib/pelu_log.h"

// Switcher_GetDocument hands the GUI library one view whose callback is Switcher_MainCallback.
// That callback stores the context in s_context, dispatches by element id through kDispatch, and
// then handles tile taps, keys and signals itself. The top element's handler builds the grid on
// preload, takes element handles on load and releases them on unload; load depends on the grid
// handle that preload leaves behind. Launches and exits meet in Switcher_CheckTransition, a
// machine of event bits stored in the shared tSwitcherAppData. Animation ends and the foreground
// signal push it on from state to state, and bit 64 winds it up early.
static constexpr char kQxSource[] = "products/common/src/qx_apps/switcher/switcher_app";

namespace {

// Failure result of the handlers here. Switcher_MainCallback turns a non-zero key result into this
// value, and reports a non-zero result of the dispatch before returning it.
constexpr int32_t kFail = 22;
constexpr uint32_t kEvSignal = 4, kEvPreload = 5, kEvPaint = 7, kEvLoad = 8, kEvUnload = 9, kEvReload = 10;
constexpr uint32_t kEvKeypress = 28, kEvActivate = 45, kEvAnimEnd = 30;
constexpr uint32_t kEvEnable = 36, kEvDisable = 37, kEvExpand = 38, kEvCollapse = 39, kEvHighlight = 40, kEvCustom = 44;
// ReorderControl saves the grid's order on this event. The number equals kEvDisable, but it is
// compared only with the event that ReorderControl receives.
constexpr uint32_t kOwnerEnded = 37;
constexpr uint32_t kAppIdWallet = 0x1404, kAppIdPayments = 0x1405, kAppIdSettings = 0x13EE,
                   kAppIdClockSwitcher = 0x1411;
// Fill for a tile whose application has no wipe colour or one that does not parse. Like the other
// colours here it goes to the fill attribute with blue in the high byte and red in the low one.
constexpr int32_t kDefaultTileColour = 0xAA00;
constexpr int32_t kWalletStringId = 868465214;
constexpr uint32_t kKeyCancel = 27, kKeyF1 = 4030, kKeyF2 = 4031;
constexpr uint32_t kBackgroundPrimitiveKind = 2;
constexpr uint32_t kBackgroundColour = 255;
constexpr char kUnknownIcon[] = "./Resources/switcher/icons/icn_unknown.png";
constexpr char kWidgetTrayView[] = "./Resources/switcher/widget_tray.view";

// A grid entry that is opened through a popup shortcut instead of the application launcher. Its
// icon and colour come from this row and not from the application manager. The colour is stored
// with red and blue already exchanged, as Switcher_ParseWipeColor would return it: 0x74B52C is
// what "#2CB574" parses to.
struct tPseudoApp {
    uint32_t id;
    uint32_t shortcut;
    int32_t colour;
    const char* icon;
};
const tPseudoApp kPseudoApps[] = {
    {103, 5, 0xB9B000, "./Resources/switcher/icons/icn_voice_assistant.png"},
    {104, 4, 0, "./Resources/qxos5/images/icn_halvon_assistant.png"},
    {106, 7, 0x74B52C, "./Resources/switcher/icons/icn_wallet.png"},
    {107, 3, 0xEFAE3B, "./Resources/switcher/icons/icn_orla.png"},
};

// Returns a row of the static table, so the pointer stays valid, or null for an ordinary
// application. Callers use the null result as the test for which kind of application they have.
const tPseudoApp* prv_pseudo(uint32_t id) {
    for (const tPseudoApp& p : kPseudoApps) {
        if (p.id == id) {
            return &p;
        }
    }
    return nullptr;
}

// Three states: negative makes Switcher_DebugKeysOn read the environment once, 0 is off and 1 is
// on. Switcher_SetDebugKeys overwrites it, after which the environment is no longer asked.
int s_debug_keys = -1;
// Guards prv_first_load, which both the view's load and the start-up notice can reach.
// Switcher_Screens_Created clears it, so a switcher that is created again runs the steps again.
bool s_started = false;  // the first load's start-up steps ran  // -1: not yet read from the environment

// A launch_request_time of 0 means that no request is running, so a clock reading of exactly 0 is
// moved to 1 to keep the two apart.
uint32_t prv_now_stamp() {
    const uint32_t now = Qx_Vos_GetTimeMs();
    return now == 0 ? 1 : now;
}

// Accepts 1 up to kSwitcherNoApp - 1. Both 0 and the "no application" marker are refused, so the
// result of a failed prv_builtin_index can be passed in directly.
bool prv_valid(uint32_t app_id) { return app_id >= 1 && app_id < kSwitcherNoApp; }

// Logs a failed expectation, after which the callers carry on with their own fallback. The address
// recorded is that of Switcher_CheckTransition whichever function calls, so only func and line
// tell the place.
void prv_assert(const char* func, const char* text, uint32_t line) {
    ASSERT_Log(16, reinterpret_cast<uintptr_t>(&Switcher_CheckTransition), kQxSource, line, func, text);
}

// Built-in ids are fixed numbers, while launches and the grid use the application manager's index.
// The way from one to the other goes through the UUID; if either step fails the result is
// kSwitcherNoApp, which prv_valid refuses.
uint32_t prv_builtin_index(uint32_t builtin) {
    uint8_t uuid[16] = {};
    uint8_t index = 0;
    if (Qxutil_AppInfo_AppIdToUuid(builtin, uuid) == kqx_ok && Qxsys_Appmgr_GetAppIndexByUuid(uuid, &index) == kqx_ok) {
        return index;
    }
    return kSwitcherNoApp;
}

// Both tests are needed: unloading clears view_loaded but leaves the view pointer set, so the
// pointer alone does not show that a view is loaded.
bool prv_has_view(const tSwitcherAppData* data) { return data->view_loaded != 0 && data->view != nullptr; }

// Gives 0 both without a view and when the id is not found. prv_animate ignores element 0, so the
// result can be handed straight to it.
uint32_t prv_el(const tSwitcherAppData* data, const char* id) {
    return data->view != nullptr ? peluSearchElementById(data->view, id, "*") : 0;
}

void prv_animate(const tSwitcherAppData* data, uint32_t element, uint32_t code) {
    if (element != 0 && data->view != nullptr) {
        (void)peluAnimateWidget(data->view, element, code, 1);
    }
}

void prv_redraw(const tSwitcherAppData* data) {
    if (data->view != nullptr) {
        (void)peluPostRedisplay(data->view);
    }
}

// The switcher's context while its view's callback runs (one switcher thread).
tQxGuiAppContext* s_context = nullptr;
// The view serves only as a null test; the context is the one Switcher_MainCallback stored last.
// Handlers must therefore be reached through that callback, which stores the context before it
// dispatches.
tQxGuiAppContext* prv_context(PELUview* view) { return view != nullptr ? s_context : nullptr; }

// The icon of an application: its row's for a pseudo application, else its
// assets folder and icon file.
void prv_icon_path(uint32_t app_id, char* out, size_t size) {
    if (const tPseudoApp* p = prv_pseudo(app_id)) {
        snprintf(out, size, "%s", p->icon);
        return;
    }
    char folder[QXSYS_APPMGR_PATH_SIZE] = {};
    char icon[QXSYS_APPMGR_ICON_FILE_SIZE] = {};
    // Folder and file must both be known. If either lookup fails, the unknown icon is used instead
    // of a half-built path.
    if (Qxsys_Appmgr_GetAssetsPath(app_id, folder) != kqx_ok || Qxsys_Appmgr_GetIconFile(app_id, icon) != kqx_ok) {
        snprintf(out, size, "%s", kUnknownIcon);
        return;
    }
    QX_CHECK_AT(strlen(folder) <= 127, kQxSource, __LINE__);
    // The bound of 255 counts the terminator, so at most 254 characters are written even into the
    // callers' 256-byte buffers, and a longer path is cut.
    snprintf(out, size < 255 ? size : 255, "%s%s", folder, icon);
}

// The tile's name: the wallet's system string when a view is at hand.
bool prv_tile_name(PELUview* view, uint32_t app_id, char* out, size_t size) {
    // Row 106 takes its name from the string table, cut to 30 characters plus the terminator.
    // Without a view, or when the string is missing, it falls through to the application manager's
    // name like other applications.
    if (app_id == 106 && view != nullptr) {
        const char* text = Switcher_Strings_Get(kWalletStringId);
        if (text != nullptr) {
            snprintf(out, size < 31 ? size : 31, "%s", text);
            return true;
        }
    }
    // On failure the caller's buffer is left as it was. The callers clear it beforehand and look
    // at the result before they use the name.
    char name[QXSYS_APPMGR_LOCALIZED_NAME_SIZE] = {};
    if (Qxsys_Appmgr_GetLocalizedName(app_id, name) != kqx_ok) {
        return false;
    }
    snprintf(out, size, "%s", name);
    return true;
}

// Tries the pseudo application's row, then the parsed wipe colour, then the default. A missing or
// malformed wipe colour is not treated as an error.
int32_t prv_tile_colour(uint32_t app_id) {
    if (const tPseudoApp* p = prv_pseudo(app_id)) {
        return p->colour;
    }
    char text[QXSYS_APPMGR_WIPE_COLOR_SIZE] = {};
    int32_t colour = kDefaultTileColour;
    if (Qxsys_Appmgr_GetWipeColor(app_id, text) == kqx_ok && Switcher_ParseWipeColor(text, &colour)) {
        return colour;
    }
    return kDefaultTileColour;
}

// Needs a view and a non-zero element; it tests neither, so callers do so first.
void prv_set_fill(const tSwitcherAppData* data, uint32_t element, int32_t colour) {
    (void)peluSetColorAttributeValue(data->view, element, peluGetAttribute(data->view, element, "fill"), colour);
}

// Asks the launcher to end the application in front, as locking and the application timeout
// require. The running clock is spared, since it is what the switcher returns to. With no valid
// foreground id nothing is requested.
void prv_terminate_front(tSwitcherAppData* data) {
    const uint32_t front = Qx_Gui_Launcher_GetForegroundAppId();
    if (prv_valid(front) && front != data->running_clock_id) {
        QX_CHECK_AT(Qx_Gui_Launcher_RequestTerminateApp(front, kqx_term_reason_requested) == kqx_ok, kQxSource,
                    __LINE__);
    }
}

// Moves the switcher widget to a page, page 0 being the clock. Without a loaded view it does
// nothing and reports nothing. With fatal set, as Switcher_LockDevice does, a refused page change
// goes to QX_CHECK_AT; otherwise it is only logged.
void prv_set_page(tSwitcherAppData* data, int32_t page, bool animate, bool fatal) {
    if (!prv_has_view(data) || data->switcher_element == 0) {
        return;
    }
    const int32_t rc =
        peluSetWidgetValue(data->view, static_cast<uint32_t>(data->switcher_element), page, animate ? 1 : 0);
    if (fatal) {
        QX_CHECK_AT(rc == 0, kQxSource, __LINE__);
    } else if (rc != 0) {
        // The logged name is Switcher_GoToPage for the other callers too, such as
        // Switcher_ReturnToClock and Switcher_ForceReturnToClock.
        prv_assert("Switcher_GoToPage", "0 == rc", __LINE__);
    }
}

// Zeroes the stored handle even when there is no view to delete it with, so a second call does
// nothing and later tests for 0 see the element as gone.
void prv_release(PELUview* view, int32_t* handle) {
    if (*handle != 0 && view != nullptr) {
        (void)peluDeleteElementHandle(view, static_cast<uint32_t>(*handle));
    }
    *handle = 0;
}

// ---- element handlers ----

int32_t Switcher_AnimationEndEvent(PELUview* view, uint32_t, uint32_t, int64_t, uint32_t code, int64_t, int64_t,
                                   int64_t) {
    // Bit 8 tells the transition that an animation has ended. From state 5 it gives 13, where the
    // launch is requested; from state 6 it gives 14, where the exit finishes.
    if (code == kEvActivate) {
        (void)Switcher_CheckTransition(prv_context(view), 8);
    }
    return 0;
}

// The battery shows inline only while the status indicators setting is 0. The setting is read on
// load and reload, so a change of it shows once the element is reloaded.
int32_t Switcher_BatteryContainerEvent(PELUview* view, uint32_t element, uint32_t, int64_t, uint32_t code, int64_t,
                                       int64_t, int64_t) {
    if (code == kEvLoad || code == kEvReload) {
        uint32_t indicators = 0;
        (void)QxSystemSettings_Get(kqx_system_setting_status_indicators, &indicators, sizeof(indicators));
        (void)peluSetElementAttributeValue(view, element, "display", indicators != 0 ? "none" : "inline");
    }
    return 0;
}

int32_t Switcher_ClockLongTapEvent(PELUview* view, uint32_t, uint32_t, int64_t, uint32_t code, int64_t, int64_t,
                                   int64_t) {
    tQxGuiAppContext* context = prv_context(view);
    if (code == kEvActivate && context != nullptr) {
        tSwitcherAppData* data = Switcher_Main_GetAppData(context);
        // The long tap does nothing while no clock switcher application is known, because
        // Switcher_LaunchFromGrid checks its id with QX_CHECK_AT.
        if (prv_valid(data->clock_switcher_app_id)) {
            const uint32_t one = 1;
            (void)Qxsys_EventLog_Record(nullptr, 114, 0, &one, sizeof(one));
            // The two coordinates are placeholders: Switcher_LaunchFromGrid does not use them.
            Switcher_LaunchFromGrid(view, context, data->clock_switcher_app_id, 168, 168);
        }
    }
    return 0;
}

int32_t prv_clock_tray_monitor_event(PELUview* view, uint32_t, uint32_t, int64_t, uint32_t code, int64_t, int64_t,
                                     int64_t second) {
    // The monitor gives the swipe's direction: 2 up pulls the widget tray, 3
    // right the quick settings; down stays with the window manager's top swipe
    // and left with the paging to the grid.
    tQxGuiAppContext* context = prv_context(view);
    if (code != kEvActivate || (second != 2 && second != 3) || context == nullptr) {
        return 0;
    }
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    if (data->touch_mode == kswitcher_touch_clock) {
        // The swipe is the switcher's: the clock face's touch ends here.
        WM_TouchCancelCurrent(Qx_Vos_GetTimeMs(), 0);
    }
    // A swipe to the right loads the quick settings and leaves at once, so the widget tray's state
    // and the top swipe setting stay as they were.
    if (second == 3) {
        (void)peluLoadView(view, context, Switcher_QuickSettings_Callback, nullptr, kQuickSettingsTrayView);
        return 0;
    }
    // Switcher_StartAppLaunch reads this flag: a launch made with the tray shown also sets
    // snapshot_to_desktop.
    data->tray_shown = 1;
    // Without a tray view the tray is loaded. With one, the existing view is brought to the top,
    // its handle widget is set forward and its set-up runs again. Both ways end with the window
    // manager's top swipe switched off.
    if (data->tray_view == nullptr) {
        (void)peluLoadView(view, context, WidgetTray_Callback, nullptr, kWidgetTrayView);
        (void)Qx_WM_SetTopswipeEnabled(0);
        return 0;
    }
    (void)peluMoveViewTop(data->tray_view);
    // The handle element is what gets set forward below, so a tray view without it is reported as
    // an error and the event fails.
    const PELUelementHandle handle = peluSearchElementById(data->tray_view, "widget-tray-handle", "*");
    if (handle == 0) {
        glueReportError(kFail, "prv_clock_tray_monitor_event", __LINE__);
        return kFail;
    }
    (void)Qx_WM_SetTopswipeEnabled(0);
    (void)peluSetWidgetForward(data->tray_view, handle, 0);
    prv_widget_tray_init(data->tray_view, context, 1);
    return 0;
}

int32_t Switcher_IndicatorContainerEvent(PELUview* view, uint32_t element, uint32_t, int64_t, uint32_t code, int64_t,
                                         int64_t, int64_t) {
    tQxGuiAppContext* context = prv_context(view);
    if ((code != kEvLoad && code != kEvReload) || context == nullptr) {
        return 0;
    }
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    bool found = false;
    // Looks for one child of class "indicator" whose display is "inline", and stops at the first.
    // One visible indicator is enough for the overlay to show.
    for (uint32_t child = peluGetFirstChildElement(view, element, "*"); child != 0 && !found;
         child = peluGetNextSiblingElement(view, child, "*")) {
        const char* cls = peluGetElementClass(view, child);
        char display[16] = {};
        if (cls != nullptr && strcmp(cls, "indicator") == 0 &&
            peluGetElementAttributeValue(view, child, "display", display, sizeof(display)) == 0 &&
            strcmp(display, "inline") == 0) {
            found = true;
        }
    }
    // When the first indicator appears after none were visible, the container counts as not
    // expanded, so the next signal 112 plays the expansion. The test needs the previous visibility
    // and must stay ahead of the assignment below.
    if (found && data->status_indicators_visible == 0) {
        data->status_container_expanded = 0;
    }
    data->status_indicators_visible = found ? 1 : 0;
    // The overlay is looked up below the container's parent and follows the result: shown with at
    // least one visible indicator, hidden with none.
    const uint32_t parent = peluGetParentElement(view, element, "*");
    const uint32_t overlay = parent != 0 ? peluGetElementById(view, parent, "overlay", "*") : 0;
    if (overlay != 0) {
        (void)peluSetElementAttributeValue(view, overlay, "display", found ? "inline" : "none");
    }
    return 0;
}

int32_t Switcher_StartSettingsEvent(PELUview* view, uint32_t, uint32_t, int64_t, uint32_t code, int64_t, int64_t,
                                    int64_t) {
    tQxGuiAppContext* context = prv_context(view);
    // The index is kSwitcherNoApp when the settings application cannot be resolved, and the tap
    // then does nothing.
    const uint32_t settings = prv_builtin_index(kAppIdSettings);
    if (code == kEvActivate && context != nullptr && prv_valid(settings)) {
        Switcher_LaunchFromGrid(view, context, settings, 168, 168);
    }
    return 0;
}

// Two settings are packed into one widget value: 8 for sleep mode, plus 5 with dnd on or 1 with it
// off. Sleep mode alone gives 8 + 1 = 9, dnd alone 5, both 13 and neither 1. Only the first of the
// five sleep words is looked at.
int32_t Switcher_StatusBarEvent(PELUview* view, uint32_t element, uint32_t, int64_t, uint32_t code, int64_t, int64_t,
                                int64_t second) {
    if ((code == kEvLoad || code == kEvReload) && second == 2) {
        uint32_t sleep[5] = {};
        uint32_t dnd = 0;
        (void)QxSystemSettings_Get(kqx_system_setting_sleepmode_enabled, sleep, sizeof(sleep));
        (void)QxSystemSettings_Get(kqx_system_setting_dnd_enabled, &dnd, sizeof(dnd));
        (void)peluSetWidgetValue(view, element, (sleep[0] == 1 ? 8 : 0) + (dnd == 1 ? 5 : 1), 0);
    }
    return 0;
}

int32_t prv_top_svg_load(PELUview* view, uint32_t element, uint32_t, int64_t, uint32_t code, int64_t, int64_t,
                         int64_t second);

// Paints what lies behind the view into the switcher's window. The geometry is decided by
// Switcher_Window_PlanBackground; this handler gathers the input, carries the plan out on one
// primitive and frees it. Nothing is painted unless the view is loaded and the background flag is
// set.
int32_t DrawBackground(PELUview* view, uint32_t, uint32_t, int64_t, uint32_t code, int64_t, int64_t, int64_t) {
    tQxGuiAppContext* context = prv_context(view);
    if (code != kEvPaint || context == nullptr) {
        return 0;
    }
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    if (!prv_has_view(data) || (data->presentation_flags & kSwitcherFlagBackground) == 0) {
        return 0;
    }
    tQxWmRect window = {};
    QX_CHECK_AT(Qx_WM_GetWindowRect(context->window, &window) == kqx_ok, kQxSource, __LINE__);
    const uint32_t primitive = Qx_GfxDriver_AllocPrimitive(kBackgroundPrimitiveKind, 0);
    // The primitive's number is read as signed, so 0 and values with the top bit set both count as
    // a failed allocation.
    QX_CHECK_AT(static_cast<int32_t>(primitive) >= 1, kQxSource, __LINE__);
    tSwitcherBackgroundInput in = {};
    in.window = {window.x, window.y, window.width, window.height};
    // Surfaces are stored as signed numbers where 0 or less means none. The planner's input is
    // unsigned, so a negative one must become 0 here and not a huge surface number.
    in.desktop_surface = data->desktop_background > 0 ? static_cast<uint32_t>(data->desktop_background) : 0;
    in.snapshot_surface = data->snapshot_surface > 0 ? static_cast<uint32_t>(data->snapshot_surface) : 0;
    in.flags = data->presentation_flags;
    // The clock's rectangle is asked for only when there is a desktop surface; otherwise it stays
    // all zero in the planner's input.
    if (in.desktop_surface != 0) {
        (void)SwitcherWidget_GetClockPositionAndSize(context, &in.clock.x, &in.clock.y, &in.clock.width,
                                                     &in.clock.height);
    }
    tSwitcherBackground plan = {};
    Switcher_Window_PlanBackground(&in, &plan);
    // A plan may contain a fill, a copy, both or neither. An empty rectangle means no fill and is
    // not submitted.
    if (plan.fill.width > 0 && plan.fill.height > 0) {
        const tQxGfxRect fill = {plan.fill.x, plan.fill.y, plan.fill.width, plan.fill.height};
        if (Qx_GFX_SubmitFill(primitive, kBackgroundColour, &fill, &fill, 0) != 0) {
            prv_assert("DrawBackground", "kqx_gfx_ok == rc", __LINE__);
        }
    }
    // A failed fill, copy or execution is logged without leaving the function, so the code still
    // reaches the line that frees the primitive.
    if (plan.copy && Qx_GfxDriver_AddCommands(primitive, &plan.command, 1, sizeof(plan.command)) != kqx_ok) {
        prv_assert("DrawBackground", "kqx_gfx_ok == rc", __LINE__);
    }
    if (Qxpub_WM_Execute(context->window, primitive) != kqx_ok) {
        prv_assert("DrawBackground", "kqx_ok == status", __LINE__);
    }
    (void)Qx_GfxDriver_FreePrimitive(primitive);
    return 0;
}

int32_t Switcher_LockEvent(PELUview* view, uint32_t, uint32_t, int64_t, uint32_t code, int64_t, int64_t, int64_t) {
    if (code == kEvActivate && prv_context(view) != nullptr) {
        Switcher_InvokeDeviceUnlockPopup(prv_context(view));
    }
    return 0;
}

int32_t Switcher_TinyClockEvent(PELUview* view, uint32_t element, uint32_t, int64_t, uint32_t code, int64_t, int64_t,
                                int64_t second) {
    if ((code == kEvLoad || code == kEvReload) && second == 2) {
        const uint32_t format = peluGetElementById(view, element, "format", "*");
        const char* text = Switcher_Strings_Get(59934826);
        // If the format element or the string is missing, the text given in the view file stays;
        // the widget's value is set either way.
        if (format != 0 && text != nullptr) {
            (void)peluSetElementAttributeValue(view, format, "text-buffer", text);
        }
        (void)peluSetWidgetValue(view, element, static_cast<int32_t>(0x80000000u), 0);
    }
    return 0;
}

// The corner keys' quick settings: brought to the top when loaded, else loaded.
void prv_show_corner_keys_quick_settings(PELUview* view, tQxGuiAppContext* context, tSwitcherAppData* data) {
    if (data->quick_settings_view != nullptr) {
        (void)peluMoveViewTop(data->quick_settings_view);
    } else {
        (void)peluLoadView(view, context, Switcher_QuickSettings_Callback, nullptr, kQuickSettingsCornerKeysView);
    }
}

// Clears the class of the animate-out element and then unloads the view. Without a loaded view it
// does nothing; a view that lacks the element or its class attribute is fatal.
void prv_close_corner_keys_quick_settings(tSwitcherAppData* data) {
    PELUview* qs = data->quick_settings_view;
    if (qs == nullptr) {
        return;
    }
    const uint32_t out = peluSearchElementById(qs, "qs-animate-out", "*");
    if (out == 0 || peluGetAttribute(qs, out, "class") == 0) {
        QX_FATAL_AT(kQxSource, __LINE__);
    }
    (void)peluSetElementAttributeValue(qs, out, "class", "");
    // The field is cleared before the unload, so code that runs during the unload, or a later
    // signal 105, does not find the old view through it.
    data->quick_settings_view = nullptr;
    (void)peluUnloadView(qs);
}

// Sorted by id (strcmp).
const PELUdispatchEntry kDispatch[] = {
    {"app-exit", Switcher_AnimationEndEvent},
    {"app-launch", Switcher_AnimationEndEvent},
    {"battery-container", Switcher_BatteryContainerEvent},
    {"clock-longtap-monitor", Switcher_ClockLongTapEvent},
    {"clock-tray-monitor", prv_clock_tray_monitor_event},
    {"ind-container", Switcher_IndicatorContainerEvent},
    {"start-settings", Switcher_StartSettingsEvent},
    {"status-bar", Switcher_StatusBarEvent},
    {"svg-0", prv_top_svg_load},
    {"switcher-clock-canvas", DrawBackground},
    {"switcher-lock", Switcher_LockEvent},
    {"tiny-clock", Switcher_TinyClockEvent},
};

// Runs the start-up steps once per created switcher, either from the first load of the view or,
// while no view is loaded, from the start-up notice. Whichever comes second returns at once.
void prv_first_load(tQxGuiAppContext* context, tSwitcherAppData* data) {
    if (s_started) {
        return;
    }
    // Set before the steps run, so that a load of the view during them cannot start them a second
    // time.
    s_started = true;
    (void)Qx_WM_SetWindowResumed(context->window, 1);
    Switcher_Main_ResetAfterApp(context);
    (void)Qxsys_AppTimeout_SetEnabled(false);
    (void)data;
    // The desktop has no start-up launch request, crash restart or failed reset.
    Switcher_Main_RunStartupLaunch(context);
}

// Handles the life of the whole view. Preload replaces the grid with a filled copy, load stores
// handles and brings widgets and lock into line, reload refreshes the special indicator, and
// unload gives the handles back.
int32_t prv_top_svg_load(PELUview* view, uint32_t element, uint32_t, int64_t, uint32_t code, int64_t, int64_t,
                         int64_t second) {
    (void)element;
    tQxGuiAppContext* context = prv_context(view);
    if (context == nullptr) {
        return 0;
    }
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    if (code == kEvPreload) {
        const uint32_t sw = peluSearchElementById(view, "switcher", "*");
        const uint32_t inner = sw != 0 ? peluGetElementById(view, sw, "view", "*") : 0;
        const uint32_t item = inner != 0 ? peluGetElementById(view, inner, "application-grid-item", "*") : 0;
        const uint32_t observer = inner != 0 ? peluGetElementById(view, inner, "grid-scroll-observer", "*") : 0;
        // The failing paths of preload return 0 without storing a grid handle. The load that
        // follows then finds grid_element at 0 and logs that the switcher cannot load.
        if (item == 0 || observer == 0) {
            return 0;
        }
        // Any grid already in the item is removed first; otherwise the item would hold two
        // elements with the id "application-grid" and searches could find the wrong one.
        const uint32_t old = peluGetElementById(view, item, "application-grid", "*");
        if (old != 0 && peluRemoveChildElement(view, item, old) != 0) {
            return 0;
        }
        const uint32_t symbol = peluSearchElementById(view, "application-grid-symbol", "*");
        // Elements are looked up again after each change to the tree and earlier results are not
        // reused. The grid alone is carried across the changes, which is why it is held by a
        // created handle.
        const uint32_t observer_now = peluGetElementById(view, inner, "grid-scroll-observer", "*");
        const uint32_t parent = observer_now != 0 ? peluGetParentElement(view, observer_now, "*") : 0;
        if (symbol == 0 || parent == 0) {
            return 0;
        }
        const uint32_t copy = peluInsertBeforeElement(view, parent, observer_now, symbol);
        if (copy == 0) {
            return 0;
        }
        const uint32_t grid = peluCreateElementHandle(view, copy);
        // The id is set on the copy because ReorderControl and the next preload find the grid by
        // it. The grid is then filled before the slot information is worked out from it.
        if (grid == 0 || peluSetElementAttributeValue(view, grid, "id", "application-grid") != 0 ||
            PopulateApplicationGrid(view, grid) != 0) {
            return 0;
        }
        const uint32_t sw2 = peluSearchElementById(view, "switcher", "*");
        const uint32_t inner2 = peluGetElementById(view, sw2, "view", "*");
        const uint32_t item2 = peluGetElementById(view, inner2, "application-grid-item", "*");
        // ReorderControl is passed in here as the callback for reordering; this is how a changed
        // order comes to be saved.
        if (InitializeSlotInformation(view, grid, inner2, item2, ReorderControl, sw2) != 0) {
            return 0;
        }
        // The old handle is released only now that the new grid is complete, so an earlier failure
        // leaves the stored one untouched.
        prv_release(data->view, &data->grid_element);
        data->grid_element = static_cast<int32_t>(grid);
        return 0;
    }
    if (code == kEvLoad && second == 2) {
        const uint32_t sw = peluSearchElementById(view, "switcher", "*");
        const uint32_t lock = peluSearchElementById(view, "switcher-lock", "*");
        const uint32_t inner = sw != 0 ? peluGetElementById(view, sw, "view", "*") : 0;
        // The grid handle comes from preload, the other three elements from the view. If one is
        // missing, load stops before view_loaded is set, and the rest of the code goes on treating
        // the view as absent.
        if (data->grid_element == 0 || sw == 0 || lock == 0 || inner == 0) {
            prv_assert("prv_top_svg_load", "false", __LINE__);
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Could not find required widgets. Switcher not loading!",
                        "prv_top_svg_load");
            return 0;
        }
        // The view pointer survives an unload, so null here means the first load since the data
        // was created. Later loads skip the start-up steps and call Switcher_RestoreNoClockView.
        const bool first = data->view == nullptr;
        data->view = view;
        data->switcher_element = static_cast<int32_t>(peluCreateElementHandle(view, sw));
        data->lock_element = static_cast<int32_t>(peluCreateElementHandle(view, lock));
        data->view_element = static_cast<int32_t>(peluCreateElementHandle(view, inner));
        data->presentation_flags = 16;
        // Must be set before the lock calls below: Switcher_LockDevice and Switcher_UnlockDevice
        // return at once while it is 0.
        data->view_loaded = 1;
        QX_CHECK_AT(Qxgui_PopupMgr_Enable(context, view) == kqx_ok, kQxSource, __LINE__);
        int32_t page = 0;
        if (peluGetWidgetValue(view, sw, &page) == 0) {
            (void)peluSetWidgetValue(view, sw, page, 0);
        }
        const uint32_t grid = static_cast<uint32_t>(data->grid_element);
        // Goes over the tiles and disables those whose application is still being installed. Such
        // tiles exist because PopulateApplicationGrid adds the incomplete applications to the
        // installed set. A tile without a readable id ends the pass.
        for (uint32_t tile = SwitcherGrid_GetFirstTile(view, grid); tile != 0;
             tile = SwitcherGrid_GetNextTile(view, grid, tile)) {
            int32_t id = 0;
            if (peluGetWidgetValue(view, tile, &id) != 0) {
                break;
            }
            bool installing = false;
            uint32_t incomplete = 0;
            for (eQxStatus s = Qxsys_Appmgr_GetFirstIncomplete(&incomplete); s == kqx_ok && !installing;
                 s = Qxsys_Appmgr_GetNextIncomplete(incomplete, &incomplete)) {
                installing = static_cast<int32_t>(incomplete) == id;
            }
            (void)peluAnimateWidget(view, tile, installing ? kEvDisable : kEvEnable, 1);
        }
        // The freshly loaded lock widget knows nothing of the popup manager's lock, so the
        // matching call sets it. When locked, this also puts the switcher on page 0 unless an
        // exercise is in progress.
        if (Qxgui_PopupMgr_IsLocked()) {
            Switcher_LockDevice(context);
        } else {
            Switcher_UnlockDevice(context);
        }
        if (first) {
            prv_first_load(context, data);
        } else {
            Switcher_RestoreNoClockView(data);
        }
        (void)SwitcherWidget_UpdateSpecialIndicator(view);
        return 0;
    }
    if (code == kEvReload && second == 2) {
        (void)SwitcherWidget_UpdateSpecialIndicator(view);
        return 0;
    }
    if (code == kEvUnload && second == 2) {
        // The popup manager is detached from the view before the handles are released. The view
        // pointer stays set, and view_loaded alone marks the unload.
        QX_CHECK_AT(Qxgui_PopupMgr_Enable(context, nullptr) == kqx_ok, kQxSource, __LINE__);
        data->view_loaded = 0;
        prv_release(view, &data->switcher_element);
        prv_release(view, &data->grid_element);
        prv_release(view, &data->lock_element);
        prv_release(view, &data->view_element);
        // A launch may still be under way. With the tile at 0 its remaining steps run without the
        // tile's animations.
        prv_release(view, &data->launch_tile);
    }
    return 0;
}

// The shortcut bypasses the launcher, so the caller's status keeps its "unavailable" value. The
// launch then counts as not made: the clock is not killed and the application timeout is switched
// off again.
void prv_trigger_pseudo(tSwitcherAppData* data, const tPseudoApp* pseudo) {
    (void)data;
    (void)Qxgui_PopupMgr_TriggerShortcut(static_cast<uint8_t>(pseudo->shortcut), 0);
}

}  // namespace

// ---- the transition ----

bool Switcher_CheckTransition(tQxGuiAppContext* context, uint32_t event) {
    // The state is the sum of the events so far: 1 launch, 2 exit, 4 start the animation, 8
    // animation ended, 16 application in front, 32 ended early, 64 wind up. A launch with view and
    // display on goes 1, 5, 13, 29 and then 0; an exit goes 2, 6, 14 and then 0. The result says
    // whether a transition is still running, and event 0 only asks that.
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    const uint32_t old = data->transition;
    if (event == 0) {
        return old != 0;
    }
    uint32_t state = old;
    // A new launch or exit first winds up the one in progress. Bit 4 is kept, so an animation step
    // already given is not waited for again: an exit requested in state 13 starts as 4 + 2 = 6.
    if ((event & 3u) != 0) {
        if (state != 0) {
            (void)Switcher_CheckTransition(context, 64);
            state = old & 4u;
        }
        // Stamped after the inner call, because event 64 sets the time back to 0.
        data->launch_request_time = prv_now_stamp();
    } else if (state == 0) {
        // With no transition running, event 32 still brings the clock back; other events are
        // dropped, including a 64 with nothing to wind up.
        if (event == 32) {
            Switcher_LaunchClock(context);
        }
        return false;
    }
    if (event == 64) {
        // Keeps just the kind of the transition: a launch in state 13 becomes 1 + 64 = 65 and an
        // exit in state 6 becomes 2 + 64 = 66. Both cases end in state 0.
        state = (state & 3u) + 64;
        data->launch_request_time = 0;
    } else {
        state |= event;
    }
    const bool display_on = Qxgui_PopupMgr_IsDisplayOn();
    const bool view = data->view_loaded != 0;
    const uint32_t tile = static_cast<uint32_t>(data->launch_tile);
    switch (state) {
        // With view and display on, a requested launch waits here for bit 4. Without either there
        // is nothing to see, and it runs straight on into the launch.
        case 1:
            if (view && display_on) {
                break;
            }
            [[fallthrough]];
        case 5:
            // A repeated event 4 must not start the animations again. When this case is reached
            // from state 1 the test does not hold and the step runs.
            if (state == 5 && old == 5) {
                return true;
            }
            if (view) {
                prv_animate(data, prv_el(data, "pagination-bar"), kEvDisable);
                prv_animate(data, tile, kEvExpand);
                // The animation is waited for only while the display is on. With it off the tile
                // is still sent its command, but the launch follows at once.
                if (display_on) {
                    state = 5;
                    break;
                }
            }
            [[fallthrough]];
        case 13: {
            // A second animation end while the application is starting changes nothing; without
            // this test the launcher would be asked again.
            if (state == 13 && old == 13) {
                return true;
            }
            // The state may still be 1 or 5 after falling through, for instance without a view. It
            // is set to 13 so that the foreground event makes it 13 + 16 = 29.
            state = 13;
            uint32_t launcher_state = 0;
            (void)Qx_Gui_Launcher_GetAppState(data->transition_target, &launcher_state);
            eQxStatus status = kqx_object_unavailable;
            // Only an idle application is launched. One that the launcher already knows keeps its
            // reported state, and that state decides below whether to wait.
            if (launcher_state == kqx_app_state_idle) {
                (void)Qxsys_AppTimeout_SetEnabled(true);
                if (const tPseudoApp* pseudo = prv_pseudo(data->transition_target)) {
                    prv_trigger_pseudo(data, pseudo);
                } else {
                    char* argv[2] = {const_cast<char*>(data->launch_params.argument), nullptr};
                    status = Qx_Gui_Launcher_Launch(data->transition_target, 0, kqx_launch_source_switcher, 0,
                                                    data->launch_params.argument != nullptr ? argv : nullptr);
                }
                // The clock is ended only once the launcher has accepted the request. After a
                // refusal it keeps running and the application timeout is switched off again.
                if (status == kqx_ok || status == kqx_pending) {
                    Switcher_KillClock(context);
                    launcher_state = kqx_app_state_creating;
                } else {
                    launcher_state = kqx_app_state_creation_failed;
                    (void)Qxsys_AppTimeout_SetEnabled(false);
                }
            }
            // Below the foreground state the transition stays at 13 and waits for event 16.
            // Otherwise the clock is started and the launch is finished by the cases that follow.
            if (launcher_state < kqx_app_state_foreground) {
                break;
            }
            prv_assert("Switcher_CheckTransition", "kqx_ok == status", __LINE__);
            Switcher_LaunchClock(context);
            data = Switcher_Main_GetAppData(context);
            [[fallthrough]];
        }
        // Common end of a launch: 29 is the normal finish, 37 and 45 are launches hit by event 32,
        // and 65 is one wound up.
        case 29:
        case 37:
        case 45:
        case 65:
            // State 29 means the application is in front, so no clock is wanted. State 13 arrives
            // by falling through and has just started it. The others have to bring the clock back
            // here.
            if (state != 29 && state != 13) {
                Switcher_LaunchClock(context);
            }
            data->clock_launch_attempts = 0;
            if (view && data->launch_tile != 0) {
                prv_animate(data, static_cast<uint32_t>(data->launch_tile),
                            prv_pseudo(data->transition_target) != nullptr ? kEvCustom : kEvCollapse);
            }
            data->transition_target = kSwitcherNoApp;
            state = 0;
            break;
        // The application's event came before the animation ended. The target is dropped now, but
        // the state is kept so that the animation end still finishes it: 21 + 8 = 29 and 38 + 8 =
        // 46.
        case 21:
        case 38: data->transition_target = kSwitcherNoApp; break;
        // An animation end before bit 4 is ignored. Returning here skips the store at the end, so
        // the stored state stays 1 and the launch goes on waiting.
        case 9: return true;
        case 2:
            if (view && display_on) {
                break;
            }
            [[fallthrough]];
        case 6:
            if (state == 6 && old == 6) {
                return true;
            }
            // The exit animation is left out when a widget tray view exists or the application is
            // the payments one; the exit then finishes in the same call.
            if (view && data->tray_view == nullptr && data->transition_target != prv_builtin_index(kAppIdPayments)) {
                prv_animate(data, prv_el(data, "app-exit"), kEvCollapse);
                if (display_on) {
                    state = 6;
                    break;
                }
            }
            [[fallthrough]];
        case 14:
        case 46:
        case 66:
            // The launcher hears of the exit only while the target is still set. State 46 comes
            // through 38, which has already cleared it, so nothing is notified there.
            if (prv_valid(data->transition_target)) {
                (void)Qx_Gui_Launcher_NotifyAppExited(data->transition_target);
                data->transition_target = kSwitcherNoApp;
            }
            Switcher_LaunchClock(context);
            if (view) {
                prv_animate(data, prv_el(data, "app-exit"), kEvExpand);
            }
            state = 0;
            break;
        // A sum of events with no case of its own ends the transition. Event 16 in state 1 gives
        // 17, for example, which is stored and then wound up as 1 + 64 = 65.
        default:
            prv_assert("Switcher_CheckTransition", "false", __LINE__);
            prv_assert("Switcher_CheckTransition", "false", __LINE__);
            // Winding up must not call itself again: if event 64 itself leads to an unknown sum,
            // the transition is reset directly.
            if (event == 64) {
                data->transition_target = kSwitcherNoApp;
                data->transition = 0;
                return false;
            }
            // Stored first because the inner call reads its starting state from the data.
            data->transition = state;
            return Switcher_CheckTransition(context, 64);
    }
    prv_redraw(data);
    data->transition = state;
    return state != 0;
}

// Prepares the launch tile and starts the transition. While a target is set, a second request for
// the same application is ignored and one for another application fails the check.
void Switcher_StartAppLaunch(PELUview* view, tQxGuiAppContext* context, uint32_t app_id) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    if (data->transition_target != kSwitcherNoApp) {
        QX_CHECK_AT(data->transition_target == app_id, kQxSource, __LINE__);
        return;
    }
    (void)Switcher_CheckTransition(context, 64);
    // Set only after the wind-up above, which clears the target. The launcher is asked later, in
    // state 13, and takes the application from this field.
    data->transition_target = app_id;
    prv_release(data->view, &data->launch_tile);
    if (prv_has_view(data)) {
        uint32_t tile = 0;
        // The payments application has its own tile, which is not given a fill colour here. It
        // sets snapshot_to_desktop every time, other applications only while the tray is shown.
        if (app_id == prv_builtin_index(kAppIdPayments)) {
            tile = prv_el(data, "skeleton-tile");
            data->snapshot_to_desktop = 1;
        } else {
            tile = prv_el(data, "app-launch");
            if (data->tray_shown != 0) {
                data->snapshot_to_desktop = 1;
            }
            if (tile != 0) {
                prv_set_fill(data, tile, prv_tile_colour(app_id));
            }
        }
        if (tile != 0) {
            // Kept as a handle because the transition animates the tile in later calls: expanded
            // in state 5, collapsed or sent the custom event at the end.
            data->launch_tile = static_cast<int32_t>(peluCreateElementHandle(data->view, tile));
            char path[256];
            prv_icon_path(app_id, path, sizeof(path));
            if (peluSetWidgetImage(data->view, tile, "image", "*", path) != 0) {
                prv_assert("Switcher_StartAppLaunch", "0 == rc", __LINE__);
            }
            char name[QXSYS_APPMGR_LOCALIZED_NAME_SIZE] = {};
            // A missing icon or name is only logged, and the launch goes ahead with whatever the
            // tile showed before.
            if (!prv_tile_name(view, app_id, name, sizeof(name)) ||
                peluSetWidgetText(data->view, tile, "text", "*", name) != 0) {
                prv_assert("Switcher_StartAppLaunch", "0 == rc", __LINE__);
            }
        }
    }
    (void)Switcher_CheckTransition(context, 1);
}

void Switcher_AppExitTransition(tQxGuiAppContext* context, uint32_t app_id, uint32_t reason) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    if (prv_has_view(data)) {
        const uint32_t exit = prv_el(data, "app-exit");
        if (exit != 0) {
            // The exit tile takes the application's colour only for reason 0; for other reasons it
            // is filled with 0.
            prv_set_fill(data, exit, reason != 0 ? 0 : prv_tile_colour(app_id));
        }
    }
    (void)Switcher_CheckTransition(context, 64);
    // As in Switcher_StartAppLaunch, the target is set between winding up the old transition and
    // starting the new one, because winding up clears it.
    data->transition_target = app_id;
    (void)Switcher_CheckTransition(context, 2);
}

void Switcher_LaunchFromGrid(PELUview* view, tQxGuiAppContext* context, uint32_t app_id, int32_t x, int32_t y) {
    (void)x;
    (void)y;
    // Callers must pass a valid id; a failed lookup has to be caught before this point.
    QX_CHECK_AT(prv_valid(app_id), kQxSource, __LINE__);
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    // A tap on an application whose termination is still awaited is dropped, not queued.
    if (Switcher_AppMgr_IsAwaitingTermination(context, app_id)) {
        return;
    }
    if (prv_has_view(data) && data->switcher_element != 0) {
        prv_animate(data, static_cast<uint32_t>(data->switcher_element), kEvHighlight);
    }
    // Clears the argument that an earlier Switcher_LaunchAppByUuid may have left, which would
    // otherwise be passed to this application too.
    data->launch_params = {nullptr, 0};
    Switcher_StartAppLaunch(view, context, app_id);
}

// Launches by UUID with an optional argument. A null or unknown UUID is ignored without a report.
void Switcher_LaunchAppByUuid(tQxGuiAppContext* context, const uint8_t* uuid, const char* argument) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    uint8_t index = 0;
    if (uuid == nullptr || Qxsys_Appmgr_GetAppIndexByUuid(uuid, &index) != kqx_ok) {
        return;
    }
    data->launch_params = {nullptr, 0};
    if (argument != nullptr) {
        // The argument is copied into the application data because the launcher may be called only
        // after the tile's animation, when the caller's text may be gone. A text longer than the
        // buffer is cut.
        snprintf(data->launch_argument, sizeof(data->launch_argument), "%s", argument);
        data->launch_params.argument = data->launch_argument;
    }
    Switcher_StartAppLaunch(data->view, context, index);
    Switcher_Main_SetTrayTransparent(context, true);
}

// Posts a notice to the switcher's own queue instead of running the start-up steps here. If the
// view has loaded by the time the notice is handled, the load has already run them.
void Switcher_Screens_Created(tQxGuiAppContext* context) {
    s_started = false;
    QX_CHECK_AT(Qx_Vos_MsgQueueSend(context->queue, kqx_msg_timer, kSwitcherStartupNotice, 0, nullptr, 0) == kqx_ok,
                kQxSource, __LINE__);
}

void Switcher_Screens_OnStartupNotice(tQxGuiAppContext* context) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    // Start-up must not depend on a view: without one, this is what runs the first steps.
    if (data->view_loaded == 0) {
        prv_first_load(context, data);
    }
}

void Switcher_Screens_OnSignal(tQxGuiAppContext* context, uint64_t value) {
    // With a view loaded, Switcher_MainCallback passes the same bit 16 on signal 104. The test on
    // view_loaded keeps the two from both driving the transition.
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);

    // Without a view nothing else plays the foreground step of a launch.
    if (data->view_loaded == 0 && value == kswitcher_signal_app_foreground) {
        (void)Switcher_CheckTransition(context, 16);
    }
}

// ---- pages and lock ----

void Switcher_ReturnToClock(tQxGuiAppContext* context, bool animate) {
    prv_set_page(Switcher_Main_GetAppData(context), 0, animate, false);
}

void Switcher_GoToPage(tQxGuiAppContext* context, uint32_t page) {
    // The page change is animated only while the display is on.
    prv_set_page(Switcher_Main_GetAppData(context), static_cast<int32_t>(page), Qxgui_PopupMgr_IsDisplayOn(), false);
}

// Returns 0 without a view and when the page cannot be read. That is also the clock's page, so
// callers cannot tell a failure from the clock.
uint32_t Switcher_GetCurrentPage(tQxGuiAppContext* context) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    int32_t page = 0;
    if (!prv_has_view(data) || data->switcher_element == 0 ||
        peluGetWidgetValue(data->view, static_cast<uint32_t>(data->switcher_element), &page) != 0 || page < 0) {
        return 0;
    }
    return static_cast<uint32_t>(page);
}

// State 8 enables the widget and 9 disables it, the same pair that the lock and unlock functions
// send to the lock element. Without a loaded view the call has no effect and the request is not
// remembered.
void SetVisible(tQxGuiAppContext* context, bool visible) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    if (!prv_has_view(data) || data->switcher_element == 0) {
        return;
    }
    // Disabled, the switcher widget hides its pages: its window lies above the
    // application in front, which must show through it.
    if (peluSetWidgetState(data->view, static_cast<uint32_t>(data->switcher_element), visible ? 8 : 9, 0) != 0) {
        prv_assert("SetVisible", "0 == rc", __LINE__);
    }
}

// Does nothing while no view is loaded, not even setting the popup manager's lock. With a view it
// sets the lock, enables the lock widget and returns to the clock.
void Switcher_LockDevice(tQxGuiAppContext* context) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    if (data->view_loaded == 0) {
        return;
    }
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Locking the device", "Switcher_LockDevice");
    (void)Qxgui_PopupMgr_SetLocked(true);
    if (data->view != nullptr && data->lock_element != 0) {
        QX_CHECK_AT(peluSetWidgetState(data->view, static_cast<uint32_t>(data->lock_element), 8, 0) == 0, kQxSource,
                    __LINE__);
    }
    // During an exercise the application in front and the page are left alone. Otherwise the
    // switcher is shown again, moved to page 0 without animation, and the front application is
    // asked to end.
    if (!Qxgui_PopupMgr_IsExerciseInProgress()) {
        SetVisible(context, true);
        prv_set_page(data, 0, false, true);
        prv_terminate_front(data);
    }
}

// Undoes the lock itself only: the page and the applications stay as locking left them. Like
// locking, it does nothing while no view is loaded.
void Switcher_UnlockDevice(tQxGuiAppContext* context) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    if (data->view_loaded == 0) {
        return;
    }
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Unlocking the device", "Switcher_UnlockDevice");
    (void)Qxgui_PopupMgr_SetLocked(false);
    if (data->view != nullptr && data->lock_element != 0) {
        QX_CHECK_AT(peluSetWidgetState(data->view, static_cast<uint32_t>(data->lock_element), 9, 0) == 0, kQxSource,
                    __LINE__);
    }
}

// The same return to the clock as in Switcher_LockDevice but without the lock and without regard
// to an exercise; a failed page change is only logged.
void Switcher_ForceReturnToClock(tQxGuiAppContext* context) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: App timeout", "Switcher_ForceReturnToClock");
    SetVisible(context, true);
    prv_set_page(data, 0, false, false);
    prv_terminate_front(data);
}

void Switcher_InvokeDeviceUnlockPopup(tQxGuiAppContext* context) {
    (void)Switcher_Main_GetAppData(context);
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Invoke the device unlock popup", "Switcher_InvokeDeviceUnlockPopup");
    QX_CHECK_AT(Qxgui_PopupMgr_TriggerShortcut(1, 0) == kqx_ok, kQxSource, __LINE__);
}

// ---- grid ----

bool Switcher_ParseWipeColor(const char* text, int32_t* colour) {
    if (text == nullptr || text[0] != '#') {
        return false;
    }
    char digits[8] = {};
    snprintf(digits, sizeof(digits), "%s", text + 1);
    // Only a text of exactly seven characters has its pairs exchanged. Other lengths are read as
    // plain hexadecimal, and text without a hexadecimal digit after the '#' gives 0 while the
    // function still returns true.
    if (strlen(text) == 7) {
        // "#RRGGBB": the red and blue pairs change places.
        const char r0 = digits[0], r1 = digits[1];
        digits[0] = digits[4];
        digits[1] = digits[5];
        digits[4] = r0;
        digits[5] = r1;
    }
    *colour = static_cast<int32_t>(strtoul(digits, nullptr, 16));
    return true;
}

// Fills an empty grid with one tile per application in the saved order. The application manager
// stays locked throughout, so the loop leaves through break and not return to reach the unlock.
// Only a tile without a "value" attribute makes the result non-zero; other failures leave the grid
// shorter and return 0.
int32_t PopulateApplicationGrid(PELUview* view, uint32_t grid) {
    Qxsys_Appmgr_Lock();
    const uint32_t wallet = prv_builtin_index(kAppIdWallet);
    tSwitcherGridOrder order;
    Switcher_GridOrder_Load(&order);
    tQxBitset128 set = {};
    if (Qxsys_Appmgr_GetInstalledSet(&set) != kqx_ok) {
        ASSERT_Log(2, reinterpret_cast<uintptr_t>(&PopulateApplicationGrid), kQxSource, __LINE__,
                   "PopulateApplicationGrid", "false");
        Switcher_GridOrder_Init(&order);
    } else {
        // Applications still being installed are counted as installed for the merge, so they get a
        // tile. The load handler later shows these tiles disabled.
        uint32_t incomplete = 0;
        for (eQxStatus s = Qxsys_Appmgr_GetFirstIncomplete(&incomplete); s == kqx_ok;
             s = Qxsys_Appmgr_GetNextIncomplete(incomplete, &incomplete)) {
            Qxutil_Bitset128_Set(&set, incomplete);
        }
        Switcher_GridOrder_Merge(&order, &set);
    }
    const uint32_t count = Switcher_GridOrder_Count(&order);
    int32_t status = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        (void)Switcher_GridOrder_GetAt(&order, i, &id);
        bool hidden = false;
        uint32_t type = 0;
        // Hidden applications, the wallet while payments are unavailable, and applications of
        // unknown type get no tile. They are only skipped here; the saved order is not changed.
        if ((Qxsys_Appmgr_IsHidden(id, &hidden) == kqx_ok && hidden) || (id == wallet && !Qx_Pay_Is_Available()) ||
            Qxsys_Appmgr_GetAppType(id, &type) != kqx_ok) {
            continue;
        }
        // Types 16, 18 and from 20 upwards get a tile; those below 16 and the types 17 and 19 do
        // not.
        if (type < 16 || type == 17 || type == 19) {
            continue;
        }
        const uint32_t tile = SwitcherGrid_AddApplicationTile(view, grid, "app-page", "app-tile");
        if (tile == 0) {
            ASSERT_Log(16, reinterpret_cast<uintptr_t>(&PopulateApplicationGrid), kQxSource, __LINE__,
                       "PopulateApplicationGrid", "app_tile_widget != NULL");
            break;
        }
        char path[256];
        prv_icon_path(id, path, sizeof(path));
        char name[QXSYS_APPMGR_LOCALIZED_NAME_SIZE] = {};
        // An application without a readable name still gets its tile, with the text left as it is
        // in the template.
        const bool named = prv_tile_name(view, id, name, sizeof(name));
        if (peluSetWidgetImage(view, tile, "image", "*", path) != 0 ||
            (named && peluSetWidgetText(view, tile, "text", "*", name) != 0)) {
            ASSERT_Log(16, reinterpret_cast<uintptr_t>(&PopulateApplicationGrid), kQxSource, __LINE__,
                       "PopulateApplicationGrid", "(0 == rc)");
            (void)peluDeleteElementHandle(view, tile);
            break;
        }
        // The tile carries its application id as its widget value. Tapping, the function keys, the
        // installing check and the saving of the order all read it back from there.
        const PELUattributeHandle value = peluGetAttribute(view, tile, "value");
        if (value == 0) {
            status = kFail;
        } else {
            (void)peluSetIntAttributeValue(view, tile, value, static_cast<int32_t>(id));
        }
        (void)peluDeleteElementHandle(view, tile);
        // Tested after the tile's handle is deleted, so the error path does not leave the handle
        // behind.
        if (status != 0) {
            break;
        }
    }
    Qxsys_Appmgr_Unlock();
    return status;
}

// Sits in front of the widget's own reorder handling. When reordering ends it saves the tiles'
// order and then passes the event on; other events are passed on untouched. If the grid or a
// tile's id cannot be read it returns at once, neither saving nor passing on.
int32_t ReorderControl(PELUview* view, uint32_t owner, uint32_t zero, int64_t time, uint32_t event, int64_t value,
                       int64_t first, int64_t argument) {
    if (event == kOwnerEnded) {
        const uint32_t sw = peluSearchElementById(view, "switcher", "*");
        const uint32_t grid = sw != 0 ? peluGetElementById(view, sw, "application-grid", "*") : 0;
        if (grid == 0) {
            return kFail;
        }
        Qx_DebugLog(kQxDebugLogLevel_Info, "Application grid reordered to new order:");
        tSwitcherGridOrder order;
        Switcher_GridOrder_Init(&order);
        for (uint32_t tile = SwitcherGrid_GetFirstTile(view, grid); tile != 0;
             tile = SwitcherGrid_GetNextTile(view, grid, tile)) {
            int32_t id = 0;
            if (peluGetWidgetValue(view, tile, &id) != 0) {
                return kFail;
            }
            // If the order takes no more entries, the loop stops and those collected so far are
            // still saved.
            if (Switcher_GridOrder_Append(&order, static_cast<uint32_t>(id)) != 0) {
                prv_assert("ReorderControl", "false", __LINE__);
                break;
            }
            char name[QXSYS_APPMGR_NAME_SIZE] = {};
            if (Qxsys_Appmgr_GetAppName(static_cast<uint32_t>(id), name) == kqx_ok) {
                Qx_DebugLog(kQxDebugLogLevel_Info, "  %s", name);
            } else {
                prv_assert("ReorderControl", "kqx_ok == ret", __LINE__);
            }
        }
        Switcher_GridOrder_Save(&order);
    }
    return SwitcherWidget_ReorderControl(view, owner, zero, time, event, value, first, argument);
}

// ---- keys ----

void Switcher_SetDebugKeys(bool on) { s_debug_keys = on ? 1 : 0; }

// Reads the environment on the first call only and keeps the answer. Exactly "1" switches the keys
// on; a missing variable or other text switches them off.
bool Switcher_DebugKeysOn() {
    if (s_debug_keys < 0) {
        const char* text = getenv("QX_SIM_SWITCHER_DEBUG_KEYS");
        s_debug_keys = text != nullptr && strcmp(text, "1") == 0 ? 1 : 0;
    }
    return s_debug_keys == 1;
}

int32_t HandleKeyPressEvent(PELUview* view, tQxGuiAppContext* context, int64_t key) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    // Keys are swallowed while a launch or exit is running, so a key cannot start a second
    // transition or change the page in the middle of one.
    if (Switcher_CheckTransition(context, 0)) {
        return 0;
    }
    // Handled before the lock test below, so these keys also work while payments are locked. Other
    // keys go on to the normal handling.
    if (Switcher_DebugKeysOn()) {
        switch (key) {
            case 'c': {
                uint8_t tries = 0;
                (void)Qx_Pay_Get_Tries_Left(&tries);
                pelu_log("Payments reports unlock attempts = %d", tries);
                return 0;
            }
            case 'i': pelu_log("Payments reports locked = %d", Qx_Pay_Is_Locked() ? 1 : 0); return 0;
            case 'l': return static_cast<int32_t>(Qx_Pay_Lock_Wallet());
            case 'u':
            case 'f': {
                // The wallet's PIN setting; 'f' sends one that differs from it in every digit.
                const char* text = getenv(QX_PAY_PIN_ENV);
                // The setting must have exactly the expected number of characters, all of them
                // digits; otherwise nothing is submitted and the key fails.
                if (text == nullptr || strlen(text) != QX_PAY_PIN_DIGITS ||
                    strspn(text, "0123456789") != QX_PAY_PIN_DIGITS) {
                    return 1;
                }
                uint8_t digits[QX_PAY_PIN_DIGITS];
                for (uint32_t i = 0; i < QX_PAY_PIN_DIGITS; ++i) {
                    const uint8_t d = static_cast<uint8_t>(text[i] - '0');
                    // The remainder keeps the changed digit in range: 3 becomes 4 and 9 becomes 0.
                    digits[i] = key == 'u' ? d : static_cast<uint8_t>((d + 1) % 10);
                }
                const int32_t rc = Qx_Pay_Submit_Pin(digits);
                // For 'f' the payment call's result is not passed on, so a refused submission does
                // not count as a failed key.
                return key == 'u' ? rc : 0;
            }
            default: break;
        }
    }
    // While payments are locked, any key that gets this far locks the device and opens the unlock
    // popup instead of doing its own work.
    if (Qx_Pay_Is_Locked()) {
        prv_assert("HandleKeyPressEvent", "false", __LINE__);
        Switcher_LockDevice(context);
        Switcher_InvokeDeviceUnlockPopup(context);
        return 0;
    }
    if (key == kKeyCancel) {
        Switcher_ReturnToClock(context, false);
        return 0;
    }
    // Shortcuts from the clock page: F2 launches the first tile and F1 the third. With fewer than
    // three tiles the steps end at 0 and F1 does nothing.
    if ((key == kKeyF1 || key == kKeyF2) && Switcher_IsClockShown(context) && data->grid_element != 0) {
        const uint32_t grid = static_cast<uint32_t>(data->grid_element);
        uint32_t tile = SwitcherGrid_GetFirstTile(view, grid);
        if (key == kKeyF1) {
            tile = tile != 0 ? SwitcherGrid_GetNextTile(view, grid, tile) : 0;
            tile = tile != 0 ? SwitcherGrid_GetNextTile(view, grid, tile) : 0;
        }
        int32_t id = 0;
        if (tile != 0 && peluGetWidgetValue(view, tile, &id) == 0 && prv_valid(static_cast<uint32_t>(id))) {
            Switcher_LaunchFromGrid(view, context, static_cast<uint32_t>(id), 168, 168);
        }
    }
    return 0;
}

// An animation of the launch or the exit tile.
static bool prv_is_transition_animation(PELUview* view, uint32_t element) {
    // Handles up to PELU_HANDLE_APPLICATION are not looked up as elements, here or in
    // Switcher_MainCallback.
    if (element <= PELU_HANDLE_APPLICATION) {
        return false;
    }
    // The event names the animation element, and the tile is its parent, so the parent's id is the
    // one compared.
    const uint32_t parent = peluGetParentElement(view, element, "*");
    const char* id = parent != 0 ? peluGetElementId(view, parent) : nullptr;
    return id != nullptr && (strcmp(id, "app-launch") == 0 || strcmp(id, "app-exit") == 0);
}

// Entry point for the view's events. Animation ends of the two transition tiles go first, then the
// dispatch table, then tile taps, keys and signals. A failing handler stops the event before the
// later steps.
int32_t Switcher_MainCallback(PELUview* view, uint32_t element, void* application, int64_t time, uint32_t code,
                              int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxGuiAppContext*>(application);
    if (context != nullptr) {
        // Stored before the dispatch because the handlers get their context from it. An event
        // without an application leaves the previous one in place.
        s_context = context;
    }
    if (code == kEvAnimEnd && prv_is_transition_animation(view, element)) {
        // The launch and exit tiles' animations end the waits of a transition;
        // the tiles themselves are plain shapes, so their animations' ends come
        // here rather than as the tiles' activation.
        (void)Switcher_AnimationEndEvent(view, element, element, time, kEvActivate, value, first, second);
    }
    const int32_t rc = peluDispatchEvent(view, element, element, time, code, value, first, second, kDispatch,
                                         static_cast<int32_t>(sizeof(kDispatch) / sizeof(kDispatch[0])), 0);
    if (rc != 0) {
        glueReportError(rc, "Switcher_MainCallback", __LINE__);
        return rc;
    }
    if (context == nullptr) {
        return 0;
    }
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    const char* id = element > PELU_HANDLE_APPLICATION ? peluGetElementId(view, element) : nullptr;
    // Tiles cannot be listed in the dispatch table by one exact id, so they are recognised by the
    // start of their id. Events on a tile end here whether or not they launch something.
    if (id != nullptr && strncmp(id, "app-tile", 8) == 0) {
        int32_t app = 0;
        if (code == kEvActivate && peluGetWidgetValue(view, element, &app) == 0 &&
            prv_valid(static_cast<uint32_t>(app))) {
            Switcher_LaunchFromGrid(view, context, static_cast<uint32_t>(app), static_cast<int32_t>(value),
                                    static_cast<int32_t>(first));
        }
        return 0;
    }
    if (code == kEvKeypress) {
        // Whatever non-zero result a key gives, the caller sees the one failure value.
        return HandleKeyPressEvent(view, context, value) != 0 ? kFail : 0;
    }
    if (code != kEvSignal) {
        return 0;
    }
    uint32_t comms = 0;
    // Signals sent to the view: 101 and 102 detach and attach the popups, 104 drives the
    // transition, 105 and 106 open and close the quick settings, and the rest update the
    // indicators. Unknown values are ignored.
    switch (value) {
        case 101: (void)Qxgui_PopupMgr_Enable(context, nullptr); break;
        case 102: (void)Qxgui_PopupMgr_Enable(context, view); break;
        case 104: (void)Switcher_CheckTransition(context, 16); break;
        case 105: prv_show_corner_keys_quick_settings(view, context, data); break;
        case 106: prv_close_corner_keys_quick_settings(data); break;
        // The indicator is updated before its container is reloaded, because the container's
        // handler goes by the children's display values when it decides what is visible.
        case 107:
        case 108:
        case 109:
            (void)SwitcherWidget_CommsStateFromSignal(static_cast<uint64_t>(value), &comms);
            (void)SwitcherWidget_UpdateCommsIndicator(view, comms);
            (void)SwitcherWidget_ReloadElement(view, "ind-container");
            break;
        case 110:
            (void)SwitcherWidget_UpdateSpecialIndicator(view);
            (void)SwitcherWidget_ReloadElement(view, "ind-container");
            break;
        case 111:
        case 112: {
            uint32_t indicators = 0;
            (void)QxSystemSettings_Get(kqx_system_setting_status_indicators, &indicators, sizeof(indicators));
            const uint32_t container = peluSearchElementById(view, "status-container", "*");
            // The container is left alone unless the setting is exactly 1. Signal 111 hides it and
            // clears the expanded flag; 112 shows it.
            if (indicators == 1 && container != 0) {
                if (value == 111) {
                    (void)peluSetElementAttributeValue(view, container, "display", "none");
                    data->status_container_expanded = 0;
                } else {
                    (void)peluSetElementAttributeValue(view, container, "display", "inline");
                    // Expands only when indicators are visible and the container is not yet
                    // expanded. A first 112 therefore expands it, and a second 112 with no 111
                    // between them collapses it.
                    const bool expand = data->status_indicators_visible != 0 && data->status_container_expanded == 0;
                    (void)peluAnimateWidget(view, container, expand ? kEvExpand : kEvCollapse, 1);
                    data->status_container_expanded = 1;
                }
            }
            break;
        }
        default: break;
    }
    return 0;
}

// ---- what the shell asks of the view ----

eQxStatus SwitcherWidget_GetClockPositionAndSize(tQxGuiAppContext* context, int16_t* x, int16_t* y, uint16_t* w,
                                                 uint16_t* h) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    if (x == nullptr || y == nullptr || w == nullptr || h == nullptr) {
        return kqx_invalid_param;
    }
    int32_t cx = 0, cy = 0, cw = QX_GUI_APP_SCREEN_SIZE, ch = QX_GUI_APP_SCREEN_SIZE;
    if (prv_has_view(data) && data->switcher_element != 0 &&
        SwitcherWidget_GetClockPositionAndSize(data->view, static_cast<uint32_t>(data->switcher_element), &cx, &cy, &cw,
                                               &ch) != 0) {
        // The failed call may have changed some of the four values, so all of them are set back to
        // the full screen.
        cx = cy = 0;
        cw = ch = QX_GUI_APP_SCREEN_SIZE;
    }
    *x = static_cast<int16_t>(cx);
    *y = static_cast<int16_t>(cy);
    *w = static_cast<uint16_t>(cw);
    *h = static_cast<uint16_t>(ch);
    return kqx_ok;
}

// False without a loaded view or grid; otherwise the answer comes from the grid itself.
bool SwitcherGrid_IsReordering(tQxGuiAppContext* context) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    return prv_has_view(data) && data->grid_element != 0 &&
           SwitcherGrid_IsReordering(data->view, static_cast<uint32_t>(data->grid_element));
}

// The definition and the view list are static, so the returned pointer stays valid for as long as
// the program runs. The definition is built on the first call only.
const void* Switcher_GetDocument() {
    static const PELUviewDefinition kViews[] = {{"./Resources/switcher/Switcher.view", Switcher_MainCallback, nullptr}};
    static const PELUapplicationDefinition kDefinition = [] {
        PELUapplicationDefinition d = {};
        d.header = PELU_APP_DEFINITION_HEADER;
        d.width = QX_GUI_APP_SCREEN_SIZE;
        d.height = QX_GUI_APP_SCREEN_SIZE;
        d.depth = static_cast<int32_t>(0x80000000u);
        d.title = "Switcher";
        d.views = kViews;
        // Must match the number of entries in kViews.
        d.view_count = 1;
        d.classes = Qx_Widgets_ApplicationClasses();
        d.class_count = QX_APPLICATION_CLASSES;
        return d;
    }();
    return &kDefinition;
}
