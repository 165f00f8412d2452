// The always-on display's popups: "AodClock", the low-power clock face
// (digital, analog or minimal) or the cover of an application that draws its
// own always-on view, pacing its redraws to the minute or the second; and "AOD
// Off Hours", the one-time notice that a schedule switched the always-on
// display off.
#include <cstring>
#include <cstdio>
#include <ctime>

#include "external_libs/vimo/glue/glue_strftime.h"
#include "products/common/src/qx_apps/popups/qx_popup_elements.h"
#include "products/common/src/qx_apps/popups/qx_popups_status.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "products/common/src/vimo_stubs/qx_power_sim.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_popup_mgr_state.h"
#include "qx_private/qx_gui/qx_gui_wm.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_goals.h"
#include "qx_private/qx_vos/qx_vos_timer_utils.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "source/pelu/libpelu/event/event_loop.h"

// Choosing a view path sets the system draw gate to 0, clears tick_due and arms a short first
// timeout. When that fires, prv_tick sets tick_due, arms the next timeout and sets the gate to 1,
// and on a clock face it also writes the new time. Charger and settings notices store their news
// in the shared tQxAodClockState and redraw only once tick_due is set. The view callback fills the
// status bar and the face as they load. The off-hours popup keeps no state and closes on its back
// handle.
static constexpr char kQxSource[] = "products/common/src/qx_apps/popups/qx_popup_aod.cpp";

// While this is null, prv_tick uses Qx_Gui_Launcher_GetAodTickMode, so setting a null reader
// brings that default back.
static tQxAodTickModeFn s_tick_mode = nullptr;

void Qxgui_PopupAod_SetTickModeReader(tQxAodTickModeFn reader) { s_tick_mode = reader; }

namespace {

constexpr uint32_t kMsgCharger = 6;
constexpr uint32_t kMsgWindow = 73;
constexpr uint32_t kWindowAodLeft = 21;
constexpr uint32_t kSettingDnd = 43;
constexpr uint32_t kSettingAppCover = 37;
// The blob is read by byte offset: 0 the mode, 4 the face, 12 and 16 the gauge kinds, 20 a flag
// byte whose bit 0 enables the gauges and bit 1 the status bar. A word takes four bytes, so an
// offset given to word() may be at most 36.
constexpr uint32_t kBlobSize = 40;
constexpr uint32_t kCoverFirstTickMs = 1000;
constexpr uint32_t kClockFirstTickMs = 1500;
constexpr uint64_t kSignalTick = 3;

struct tBlob {
    bool read;
    uint8_t bytes[kBlobSize];
    // The bytes follow a bool and so start at an odd offset, where a direct uint32_t load could be
    // misaligned; memcpy has no such need.
    uint32_t word(uint32_t at) const {
        uint32_t w = 0;
        std::memcpy(&w, bytes + at, sizeof(w));
        return w;
    }
};

// A failed read is reported in the read member, and the callers turn it into no gauges, a zero
// status value or the cover view.
tBlob prv_read_blob() {
    tBlob b{};
    b.read = QxSystemSettings_Get(kqx_system_setting_aod_enabled, b.bytes, kBlobSize) == kqx_ok;
    return b;
}

tQxAodClockState* prv_state(tQxPopupContext* context) {
    auto* s = static_cast<tQxAodClockState*>(Qxgui_PopupMgr_GetPrivateData(context));
    QX_CHECK_AT(s != nullptr, kQxSource, __LINE__);
    return s;
}

PELUglueContext* prv_glue() { return static_cast<PELUglueContext*>(Qxgui_PopupMgr_GetGlueContext()); }

// A popup inserted by id has forced set and leaves the gate alone in both directions.
void prv_gate(const tQxAodClockState* s, uint8_t on) {
    if (s->forced == 0) {
        (void)Qx_WM_GateSystemDraws(on);
    }
}

void prv_redraw(const tQxAodClockState* s) {
    if (prv_glue() != nullptr) {
        (void)gluePostRedisplay(prv_glue());
    }
    prv_gate(s, 1);
}

// A failed read counts as off, and so does a stored value other than 1.
bool prv_app_cover_setting() {
    uint32_t v = 0;
    return QxSystemSettings_Get(kSettingAppCover, &v, sizeof(v)) == kqx_ok && v == 1;
}

// Milliseconds left in the current minute. At 42 s and 250 ms this is 60000 - 42000 - 250 = 17750.
// Exactly on the minute it is 60000 and not 0, so a tick that lands on the boundary does not fire
// again at once.
uint32_t prv_to_next_minute() {
    uint16_t ms = 0;
    uint32_t now = Qx_Vos_GetRtcSeconds(&ms);
    uint8_t second = 0;
    (void)Qx_Vos_SecondsToLocalDateTime(now, nullptr, nullptr, nullptr, nullptr, nullptr, &second);
    return 60000u - second * 1000u - ms;
}

// The same idea within a second: at 250 ms it gives 750, and on the boundary the full 1000.
uint32_t prv_to_next_second() {
    uint16_t ms = 0;
    (void)Qx_Vos_GetRtcSeconds(&ms);
    return 1000u - ms;
}

void prv_fill_face(PELUview* view, const tQxAodClockState* s);

// The face takes the new minute at the tick: its time and arcs were set when it
// opened, and a redraw alone would show them stale through a long always-on
// stretch.
void prv_refresh_face(tQxPopupContext* context, const tQxAodClockState* s) {
    PELUview* view = Qxgui_PopupMgr_GetActiveView(context);
    if (view == nullptr || view->glue == nullptr) {
        return;
    }
    // The tick comes from a notice and not from a view callback, so the face is changed between an
    // enter and a leave. A negative result skips the update, and leave is called only when enter
    // returned 1.
    const int32_t entered = pelu_event_enter_actions(view->glue);
    if (entered < 0) {
        return;
    }
    prv_fill_face(view, s);
    if (entered == 1) {
        pelu_event_leave_actions(view->glue, glueGetTicks());
    }
}

// Both branches arm the next timeout. Nothing else does so after the first one, so a path that
// skipped it would stop the clock.
uint32_t prv_tick(tQxPopupContext* context, tQxAodClockState* s) {
    s->tick_due = 1;
    uint32_t result = 0;
    if (s->app_cover != 0) {
        uint32_t mode = 0;
        // The reader chooses the pace for an application's own view. A failed read or a mode other
        // than 1 falls back to the minute.
        tQxAodTickModeFn read = s_tick_mode != nullptr ? s_tick_mode : &Qx_Gui_Launcher_GetAodTickMode;
        bool seconds = read(&mode) == kqx_ok && mode == 1;
        (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, seconds ? prv_to_next_second() : prv_to_next_minute());
    } else {
        // app_running decided between the minimal face and the full ones when the view path was
        // chosen. Once the application has ended, a reload is requested so that the path is chosen
        // again, and the outgoing face is not refreshed.
        if (s->app_running != 0 && !Qxgui_PopupMgr_IsAppRunning()) {
            s->app_running = 0;
            result = kqx_popup_req_resort_reload;
        }
        (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, prv_to_next_minute());
        if (result == 0) {
            prv_refresh_face(context, s);
        }
        if (result == 0 && prv_glue() != nullptr) {
            (void)gluePostRedisplay(prv_glue());
        }
    }
    if (prv_glue() != nullptr) {
        (void)glueSignalMainThread(prv_glue(), kSignalTick);
    }
    // The gate goes to 1 after the redisplay and the signal are posted. It returns to 0 when a
    // view path is next chosen or the popup is discarded.
    prv_gate(s, 1);
    return result;
}

uint32_t prv_popup_aod_clock_notice_action(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype,
                                           const void* data) {
    switch (op) {
        case kqx_popup_op_live_show: {
            tQxAodClockState* s = prv_state(context);
            if (channel == kMsgCharger && data != nullptr) {
                // The payload holds the level in byte 0 and the charger state in four bytes from
                // byte 4. An unchanged pair returns early, so repeated messages cost no redraw.
                const auto* bytes = static_cast<const uint8_t*>(data);
                int32_t charger = 0;
                std::memcpy(&charger, bytes + 4, sizeof(charger));
                if (bytes[0] == s->battery_level && charger == s->charger_state) {
                    return 0;
                }
                s->battery_level = bytes[0];
                s->charger_state = charger;
                // Before the first tick, or under the app cover, the new values are only stored.
                if (s->app_cover == 0 && s->tick_due != 0) {
                    prv_redraw(s);
                }
                return 0;
            }
            if (channel == kqx_msg_settings && subtype == 0 && data != nullptr) {
                uint32_t id = *static_cast<const uint32_t*>(data);
                if (id == kSettingDnd && s->app_cover != 0 && s->tick_due != 0) {
                    prv_redraw(s);
                } else if (id == kSettingAppCover) {
                    // Turning the setting on asks for a replacement; turning it off only records
                    // it, and the next tick then takes the clock branch.
                    s->app_cover = prv_app_cover_setting() ? 1 : 0;
                    return s->app_cover != 0 ? kqx_popup_req_replace_over : 0;
                }
                return 0;
            }
            if (channel == kMsgWindow && data != nullptr && *static_cast<const uint32_t*>(data) == kWindowAodLeft) {
                return kqx_popup_req_discard;
            }
            return 0;
        }
        case kqx_popup_op_secondary_deadline: return prv_tick(context, prv_state(context));
        case kqx_popup_op_inserted_show:
        case kqx_popup_op_inserted_shortcut:
        case kqx_popup_op_inserted_by_id: {
            tQxAodClockState* s = prv_state(context);
            // Being forced has three effects: the view path treats the mode as 1, the draw gate is
            // left alone, and the cancel key reaches the default callback.
            if (op == kqx_popup_op_inserted_by_id) {
                s->forced = 1;
            }
            // Gauge kinds are taken at insertion, so a later settings change does not alter an
            // open popup. Kind 0 means no gauge.
            tBlob blob = prv_read_blob();
            bool gauges = blob.read && (blob.bytes[20] & 1) != 0;
            s->gauge_1 = gauges ? blob.word(12) : 0;
            s->gauge_2 = gauges ? blob.word(16) : 0;
            s->app_cover = prv_app_cover_setting() ? 1 : 0;
            s->app_running = Qxgui_PopupMgr_IsAppRunning() ? 1 : 0;
            return kqx_popup_req_no_change;
        }
        case kqx_popup_op_discard:
            if (context != nullptr) {
                prv_gate(prv_state(context), 0);
            }
            return kqx_popup_req_no_change;
        default: return kqx_popup_req_no_change;
    }
}

const char* prv_popup_aod_clock_get_view_path(tQxPopupContext* context) {
    constexpr const char* kCover = "./Resources/popups/popup_aod_app_cover.view";
    // Cast directly because null has an answer here, the cover with no timeout armed, whereas
    // prv_state would fail its check.
    auto* s = static_cast<tQxAodClockState*>(Qxgui_PopupMgr_GetPrivateData(context));
    if (s == nullptr) {
        return kCover;
    }
    // Each request for a path starts the cycle over: 1000 ms to the first tick for the app cover,
    // 1500 ms for a clock, and no redraws from notices until then.
    prv_gate(s, 0);
    (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, s->app_cover != 0 ? kCoverFirstTickMs : kClockFirstTickMs);
    s->tick_due = 0;
    tBlob blob = prv_read_blob();
    // Forcing replaces only the mode word. A failed blob read or the app cover setting still leads
    // to the cover.
    uint32_t mode = s->forced != 0 ? 1 : blob.word(0);
    if (!blob.read || mode != 1 || s->app_cover != 0) {
        return kCover;
    }
    s->app_running = Qxgui_PopupMgr_IsAppRunning() ? 1 : 0;
    if (s->app_running != 0) {
        return "./Resources/popups/popup_aod_clock_minimal.view";
    }
    return blob.word(4) == 4 ? "./Resources/popups/popup_aod_clock_analog.view"
                             : "./Resources/popups/popup_aod_clock_digital.view";
}

// The status bar's value: level, charging, do-not-disturb and the shown bits.
void prv_status_bar(PELUview* view, uint32_t element, tQxAodClockState* s) {
    if (view == nullptr || element == 0) {
        glueReportError(22, "setStatusBarValue", __LINE__);
        return;
    }
    // Two zeros stand for "not read yet". The view callback puts them back when the status bar
    // unloads, so the next load asks the charger and battery again unless a notice has filled them
    // in between.
    if (s->battery_level == 0 && s->charger_state == 0) {
        uint32_t charger = 0;
        (void)Qxpub_Charger_GetState(&charger);
        s->charger_state = static_cast<int32_t>(charger);
        s->battery_level = Qxpub_Battery_GetLevel();
    }
    uint32_t value = 0;
    tBlob blob = prv_read_blob();
    if (blob.read && (blob.bytes[20] & 2) != 0) {
        uint32_t dnd = 0;
        // The low bits start at 3, do-not-disturb adds 4, charger state 2 adds 0x400, and the
        // level sits from bit 14 up. Level 80 in charger state 2 without do-not-disturb gives 3 +
        // 1024 + 80 * 16384 = 1311747.
        value = 3;
        if (QxSystemSettings_Get(kSettingDnd, &dnd, sizeof(dnd)) == kqx_ok && dnd == 1) {
            value |= 4;
        }
        if (s->charger_state == 2) {
            value |= 0x400;
        }
        value |= static_cast<uint32_t>(s->battery_level) << 14;
    }
    (void)peluSetWidgetValue(view, element, static_cast<int32_t>(value), 0);
}

// Goal of a gauge kind (others count steps) and its icon (null: none).
uint32_t prv_gauge_goal(uint32_t kind) {
    // Kinds 2, 3 and 5 equal their goal, but kind 4 maps to goal 1 and so gets the calories icon.
    // Kind 1 and unknown kinds fall to goal 0.
    switch (kind) {
        case 2: return 2;
        case 3: return 3;
        case 4: return 1;
        case 5: return 5;
        default: return 0;
    }
}

const char* prv_gauge_icon(uint32_t goal) {
    switch (goal) {
        case 0: return "./Resources/popups/images/aod_clock/gauge_stat_steps_icon.png";
        case 1: return "./Resources/popups/images/aod_clock/gauge_stats_calories_icon.png";
        case 2: return "./Resources/popups/images/aod_clock/gauge_stats_distance_icon.png";
        case 3: return "./Resources/popups/images/aod_clock/gauge_stats_floors_icon.png";
        case 5: return "./Resources/popups/images/aod_clock/gauge_stats_azm_icon.png";
        default: return nullptr;
    }
}

void prv_popup_aod_clock_set_gauge(PELUview* view, PELUelementHandle element, uint32_t kind) {
    // Returning before the enable step leaves an unused dial as the view defines it.
    if (kind == 0) {
        return;
    }
    uint32_t goal = prv_gauge_goal(kind);
    (void)peluAnimateWidget(view, element, kqx_pelu_ev_enable, 0);
    (void)peluSetWidgetValue(view, element, Qxpub_Goals_GetProgress(goal) & 0xFF, 0);
    const char* icon = prv_gauge_icon(goal);
    if (icon != nullptr) {
        (void)peluSetWidgetImage(view, element, nullptr, nullptr, icon);
    }
}

// A piece of an analog face's hand, a short stretch of an arc: turned so that
// its middle points at the angle (degrees clockwise from twelve).
void prv_point_hand(PELUview* view, PELUelementHandle hand, int32_t angle) {
    const char* tag = peluGetElementTagName(view, hand);
    if (tag == nullptr || std::strcmp(tag, "arc") != 0) {
        return;
    }
    int32_t sweep = 0;
    PELUattributeHandle sweep_attr = peluGetAttribute(view, hand, "sweep-angle");
    (void)peluGetIntAttributeValue(view, hand, sweep_attr, &sweep);
    char start[12];
    // Adding 360 keeps the left side of % from going negative near twelve: angle 0 with a sweep of
    // 10 gives 355. Minute 5 is angle 30 and starts at 25.
    std::snprintf(start, sizeof(start), "%d", static_cast<int>((angle - sweep / 2 + 360) % 360));
    (void)peluSetElementAttributeValue(view, hand, "start-angle", start);
}

// The minute arcs, an analog face's hands and the gauges, walking the face up
// to the status bar.
void prv_fill_face(PELUview* view, const tQxAodClockState* s) {
    uint16_t ms = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
    (void)Qx_Vos_SecondsToLocalDateTime(Qx_Vos_GetRtcSeconds(&ms), nullptr, nullptr, nullptr, &hour, &minute, nullptr);
    // The digital faces' "time": the wall-clock time, its hour in the user's
    // clock type ("%1X" follows the setting).
    struct tm calendar {};
    // Hour and minute are all the format needs; a format with more fields would need them filled
    // in here too.
    calendar.tm_hour = hour;
    calendar.tm_min = minute;
    char time_text[16] = "";
    // As with strftime, the buffer is not to be relied on after a result of 0, so it is emptied.
    if (glue_strftime(view->glue, time_text, sizeof(time_text), "%1X:%M", &calendar) == 0) {
        time_text[0] = '\0';
    }
    PELUelementHandle top = peluGetTopmostElement(view);
    PELUattributeHandle sweep = 0;
    for (PELUelementHandle e = peluGetFirstElement(view, top, "*"); e != 0;
         e = peluIterateNextElement(view, top, e, "*")) {
        const char* id = QxPopup_ElementId(view, e);
        // The walk follows document order, so an element that shows the time must stand before the
        // status bar in the view.
        if (std::strcmp(id, "status-bar") == 0) {
            break;
        }
        if (std::strcmp(id, "time") == 0) {
            (void)peluSetWidgetText(view, e, nullptr, nullptr, time_text);
        } else if (std::strcmp(id, "dial-1") == 0) {
            prv_popup_aod_clock_set_gauge(view, e, s->gauge_1);
        } else if (std::strcmp(id, "dial-2") == 0) {
            prv_popup_aod_clock_set_gauge(view, e, s->gauge_2);
        } else if (std::strncmp(id, "hour-hand", 9) == 0 || std::strncmp(id, "minute-hand", 11) == 0) {
            // Matching by prefix lets a hand consist of several pieces with suffixed ids. At 15:40
            // the hour hand points at 3 * 30 + 20 = 110 degrees and the minute hand at 240.
            prv_point_hand(view, e, id[0] == 'h' ? (hour % 12) * 30 + minute / 2 : minute * 6);
        } else if (id[0] == 'm' && id[1] >= '0' && id[1] <= '3' && id[2] == '\0') {
            // Ids m0 to m3 are the minute arcs. Their sweep runs from -360 at minute 0 to -6 at
            // minute 59; minute 15 gives -270.
            const char* tag = peluGetElementTagName(view, e);
            if (tag != nullptr && std::strcmp(tag, "arc") == 0) {
                sweep = peluGetAttribute(view, e, "sweep-angle");
                (void)peluSetIntAttributeValue(view, e, sweep, minute * 6 - 360);
            }
        }
    }
}

int32_t prv_popup_aod_clock_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                          int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    // An owner that is no longer valid ends here, before its private data is read.
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    tQxAodClockState* s = prv_state(context);
    // Testing for phase 2 makes each fill run once in a load instead of once for each phase.
    bool loaded = (code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) && second == 2;
    if (loaded && QxPopup_IsElement(view, element, "status-bar")) {
        prv_status_bar(view, element, s);
    } else if (code == kqx_pelu_ev_unload && QxPopup_IsElement(view, element, "status-bar")) {
        s->battery_level = 0;
        s->charger_state = 0;
    } else if (loaded && QxPopup_IsElement(view, element, "popup-aod-clock")) {
        prv_fill_face(view, s);
    } else if (code == kqx_pelu_ev_keypress && value == static_cast<int64_t>(peluGetKeyCode("cancel")) &&
               s->forced == 0) {
        // On an ordinary clock the cancel key stops here and never reaches the default callback.
        return 0;
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

// ---- AOD Off Hours ----

uint32_t prv_off_hours_notice(uint32_t, tQxPopupContext*, uint32_t, uint16_t, const void*) {
    return kqx_popup_req_no_change;
}

const char* prv_off_hours_view_path(tQxPopupContext*) { return "./Resources/popups/popup_aod_off_hours.view"; }

int32_t prv_off_hours_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                    int64_t value, int64_t first, int64_t second) {
    if (code == kqx_pelu_ev_activate && QxPopup_IsElement(view, element, "swipe-back-handle")) {
        (void)Qxgui_PopupMgr_RequestDiscard(static_cast<tQxPopupContext*>(owner));
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

}  // namespace

const tQxPopupDescriptor g_qx_popup_aod_clock = {"AodClock",
                                                 &prv_popup_aod_clock_notice_action,
                                                 &prv_popup_aod_clock_get_view_path,
                                                 nullptr,
                                                 0,
                                                 sizeof(tQxAodClockState),
                                                 1,
                                                 &prv_popup_aod_clock_view_callback};
// The private data size is 0 because none of the three functions reads any state; one that did
// would need a size here.
const tQxPopupDescriptor g_qx_popup_aod_off_hours = {
    "AOD Off Hours", &prv_off_hours_notice, &prv_off_hours_view_path, nullptr, 11, 0, 1, &prv_off_hours_view_callback};
