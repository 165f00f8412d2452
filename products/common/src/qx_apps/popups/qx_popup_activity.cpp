// The activity prompts: "AzmNudge" (active-zone minutes encouraged or
// celebrated), "RTM" (the hourly reminder to move, its goal met and the perfect
// day) and "Run Detect" (an exercise the watch detected, with its elapsed time
// and GPS state, recorded on request or after a minute).
#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/lib/qx_apps_lib_locale.h"
#include "products/common/src/qx_apps/popups/qx_popup_elements.h"
#include "products/common/src/qx_apps/popups/qx_popup_music_common.h"
#include "products/common/src/qx_apps/popups/qx_popups_device.h"
#include "products/common/src/qx_apps/popups/qx_popups_shortcut.h"
#include "products/common/src/vimo_stubs/qx_activity_sim.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_wm.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_service/qx_service_location.h"
#include "qx_private/qx_settings/qx_settings_mgr.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

using qx_music_popups::FindRow;
using qx_music_popups::tHandlerRow;

namespace {

constexpr char kSource[] = "products/common/src/qx_apps/popups/qx_popup_activity.cpp";
// Matched against the value of a keypress event, and only in the Run Detect view callback.
constexpr uint32_t kEvBackKey = 27;
constexpr char kExerciseUuid[] = "000013f2-0000-4000-8000-0000005c0a93";
// This word and the next arrive inside the data pointer of a state_changed op, as the pointer's
// own value and not as an address. RTM reacts to both words, Run Detect only to the second.
constexpr uint32_t kStateRelaxEnded = 0x80041;
constexpr uint32_t kStateSuppressionReleased = 0x20000;

// ---- seams ----

tQxPopupLaunchFn s_launch = nullptr;
// While this is null the autotest number reads as 0, which the callers treat as no autotest.
tQxPopupAutotestFn s_autotest = nullptr;

// Only AzmNudge and RTM consult this. Run Detect vibrates without asking.
bool prv_quiet() { return Qxgui_PopupMgr_IsDndActive() || Qxgui_PopupMgr_IsSleepModeOn(); }

// The backlight is poked only while the always-on display is active. Results are dropped because a
// failed vibration must not hold up the popup.
void prv_vibrate(uint32_t pattern) {
    (void)Qxsys_Vibration_Play(pattern);
    if (Qx_WM_IsAodActive()) {
        (void)Qxpub_Backlight_Poke();
    }
}

// ---- AzmNudge ----

tQxVosMutex s_nudge_lock{};
// Tested before each lock, so a lock taken before Init or after Deinit ends in a fatal report and
// never reaches a mutex that does not exist.
bool s_nudge_lock_made = false;
// Shared by the whole popup type and guarded by s_nudge_lock. The notice action writes it, and the
// view code reads it through Qxgui_PopupAzmNudge_Stored.
tQxAzmNudge s_nudge{};
// Kept in step with s_nudge: 1 for kind 3, 6 for the other kinds.
uint32_t s_nudge_pattern = 6;

// Failure is fatal and not returned, so callers carry no error path. The flag is tested first and
// short-circuits the call on a mutex that was not created.
void prv_nudge_lock() {
    if (!s_nudge_lock_made || Qx_Vos_MutexLock(&s_nudge_lock, QX_VOS_WAIT_FOREVER) != kqx_ok) {
        QX_FATAL_AT(kSource, 70);
    }
}

void prv_nudge_unlock() {
    if (Qx_Vos_MutexUnlock(&s_nudge_lock) != kqx_ok) {
        QX_FATAL_AT(kSource, 76);
    }
}

// The show ops only store the nudge. The inserted ops arm the deadline and vibrate with the stored
// pattern, so the store has to come first. When the deadline passes, the popup asks to be
// discarded.
uint32_t prv_popup_azm_nudge_notice_action(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t,
                                           const void* data) {
    switch (op) {
        case kqx_popup_op_show:
        case kqx_popup_op_live_show:
            // A show request by id carries no nudge: the last one stays.
            if (data != nullptr && channel == kqx_msg_azm_nudge) {
                // The nudge and its pattern change under one lock, so no reader can see a
                // half-copied nudge.
                prv_nudge_lock();
                // No length comes with the data, so a message on this channel must point to at
                // least sizeof(tQxAzmNudge) bytes.
                std::memcpy(&s_nudge, data, sizeof(s_nudge));
                // Kind 3 is also the kind that selects the celebration view in
                // prv_azm_celebration. The two tests have to change together.
                s_nudge_pattern = s_nudge.kind == 3 ? 1 : 6;
                prv_nudge_unlock();
            }
            return kqx_popup_req_no_change;
        case kqx_popup_op_inserted_show:
        case kqx_popup_op_inserted_shortcut:
        case kqx_popup_op_inserted_by_id:
            (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, QX_ACTIVITY_DEADLINE_MS);
            // The deadline is already armed at this point, so a popup that stays silent here still
            // times out.
            if (Qxgui_PopupMgr_IsRelaxInProgress() || Qxgui_PopupMgr_IsPopupFocused()) {
                return kqx_popup_req_no_change;
            }
            // Quiet modes hold back the vibration only. The re-sort and reload are requested
            // either way.
            if (!prv_quiet()) {
                prv_vibrate(Qxgui_PopupAzmNudge_Pattern());
            }
            return kqx_popup_req_resort_reload;
        case kqx_popup_op_secondary_deadline: return kqx_popup_req_discard;
        default: return kqx_popup_req_no_change;
    }
}

// A nonzero autotest number forces the celebration view whatever kind is stored.
bool prv_azm_celebration(const tQxAzmNudge& nudge) { return Qxgui_PopupsShortcut_Autotest() != 0 || nudge.kind == 3; }

// The context is ignored, so the path follows the nudge stored last and not one tied to this
// popup.
const char* prv_popup_azm_nudge_get_view_path(tQxPopupContext*) {
    return prv_azm_celebration(Qxgui_PopupAzmNudge_Stored()) ? "./Resources/popups/popup_celebrate_azm.view"
                                                             : "./Resources/popups/popup_azm_nudge.view";
}

// Works from a single copy of the nudge, so the dial, heading and text agree even if another nudge
// is stored meanwhile.
void prv_azm_fill(PELUview* view, PELUelementHandle popup) {
    tQxAzmNudge nudge = Qxgui_PopupAzmNudge_Stored();
    // The celebration view gets no text from here. The test on larger kinds keeps the index into
    // the three-entry kPrimary table in range.
    if (prv_azm_celebration(nudge) || nudge.kind > 2) {
        return;
    }
    PELUelementHandle dial = peluGetElementById(view, popup, "dial", "*");
    if (dial != 0) {
        (void)peluSetWidgetValue(view, dial, nudge.percent, 1);
    }
    // One heading string for each of the kinds 0, 1 and 2, in that order.
    static constexpr int32_t kPrimary[3] = {0x07E78429, 0x1BE78829, 0x11E78629};
    QxPopup_SetText(view, "primary-info", QxPopup_String(view, kPrimary[nudge.kind]));
    char text[256];
    // Kind 0 sets three numbers between four string pieces. With first 10, middle 5 and second 22
    // the text runs piece, 10, piece, 5, piece, 22, piece.
    if (nudge.kind == 0) {
        std::snprintf(text, sizeof(text), "%s%d%s%d%s%d%s", QxPopup_String(view, 0x2BB4D48D), nudge.first,
                      QxPopup_String(view, 0x21B88501), nudge.middle, QxPopup_String(view, 0x21B98502), nudge.second,
                      QxPopup_String(view, 0x01328A57));
    } else {
        // The language's ordering marker keeps the numbers in place.
        const char* order = QxPopup_String(view, 0x29BC0CC0);
        // A first byte of 2 keeps the order first, second, and another byte swaps them. With first
        // 12 and second 22, the marker gives a = 12 and b = 22; without it a = 22 and b = 12.
        bool kept = order[0] == 2;
        int a = kept ? nudge.first : nudge.second;
        int b = kept ? nudge.second : nudge.first;
        std::snprintf(text, sizeof(text), "%s%d%s%d%s", QxPopup_String(view, 0x2BBDD48E), a,
                      QxPopup_String(view, 0x20A2D085), b, QxPopup_String(view, 0x0A328B57));
    }
    QxPopup_SetText(view, "secondary-info", text);
}

// The validity test comes before any use of the context. Filling the view or asking for a discard
// does not consume the event, which still goes on to the default callback.
int32_t prv_popup_azm_nudge_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                          int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    // The texts are written once the popup element reaches the second load phase, not on every
    // event.
    if (qx_music_popups::IsLoadPhase2(code, second) && QxPopup_IsElement(view, element, "popup")) {
        prv_azm_fill(view, element);
    } else if (code == kqx_pelu_ev_activate && QxPopup_IsElement(view, element, "swipe-back-handle")) {
        (void)Qxgui_PopupMgr_RequestDiscard(context);
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

// ---- RTM ----

constexpr const char* kRtmViews[3] = {"./Resources/popups/popup_rtm_alert.view",
                                      "./Resources/popups/popup_rtm_goal_met.view",
                                      "./Resources/popups/popup_rtm_perfect_day.view"};
// Runs parallel to kRtmViews: index 0 is the alert, 1 the goal met and 2 the perfect day.
// Reordering one array means reordering the other and kByFlag.
constexpr uint32_t kRtmPatterns[3] = {6, 4, 0};
// Fewer goals than this on a perfect day are logged by the arc setup.
constexpr uint32_t kRtmMinGoals = 5;
// The number of arc elements looked up in the view, "arc[0]" to "arc[13]".
constexpr uint32_t kRtmArcs = 14;
constexpr uint32_t kEventLogRtm = 45;

// The cast relies on the RTM descriptor giving sizeof(tQxRtmState) as its private data size.
tQxRtmState* prv_rtm(tQxPopupContext* context) {
    return static_cast<tQxRtmState*>(Qxgui_PopupMgr_GetPrivateData(context));
}

// Compares addresses, not characters. That works because the stored view is always assigned from
// kRtmViews; a copied path would not match. A null or unknown view gives 0.
uint32_t prv_rtm_pattern(const char* view) {
    for (uint32_t i = 0; i < 3; ++i) {
        if (view == kRtmViews[i]) {
            return kRtmPatterns[i];
        }
    }
    return 0;
}

// Governs the vibration on insertion only. The popup is shown even when this is false.
bool prv_rtm_may_alert() {
    return !prv_quiet() && !Qxgui_PopupMgr_IsRelaxInProgress() && !Qxgui_PopupMgr_IsPopupFocused();
}

// The show op decides whether a reminder is wanted at all, the next ops pick the view and store it
// in the private data, and a state change later plays the pattern belonging to that stored view.
uint32_t NoticeAction(uint32_t op, tQxPopupContext* context, uint32_t, uint16_t subtype, const void* data) {
    switch (op) {
        case kqx_popup_op_show: {
            // The first match wins, so the order sets which reason is logged. Off the wrist during
            // detected sleep logs 1, not 2, and exercise during detected sleep logs 3.
            uint8_t reason = Qxgui_PopupMgr_IsOffWrist()             ? 1
                             : Qxgui_PopupMgr_IsExerciseInProgress() ? 3
                             : Qxgui_PopupMgr_IsSleepDetected()      ? 2
                                                                     : 0;
            if (reason != 0) {
                (void)Qxgui_PopupsDevice_EventLog(kEventLogRtm, reason, &reason, 1);
                return 0;
            }
            return kqx_popup_req_no_change;
        }
        case kqx_popup_op_live_show:
        case kqx_popup_op_inserted_show: {
            // The subtype indexes both kRtmViews and kRtmPatterns, so it must be checked before
            // either is read. A rejected one stores no view and sets no timeout.
            if (subtype > 2) {
                (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&NoticeAction), kSource, __LINE__, "NoticeAction",
                                 "kind");
                (void)Qxgui_PopupMgr_SetRequest(context, kqx_popup_req_discard);
                return kqx_popup_req_discard;
            }
            // Stored for two later readers: prv_rtm_view_path, which hands it out, and the state
            // change case, which looks up its pattern.
            prv_rtm(context)->view = kRtmViews[subtype];
            if (prv_rtm_may_alert()) {
                prv_vibrate(kRtmPatterns[subtype]);
            }
            (void)Qxgui_PopupMgr_SetTimeout(context, QX_ACTIVITY_DEADLINE_MS);
            return kqx_popup_req_resort_reload;
        }
        case kqx_popup_op_state_changed: {
            // The state word is the pointer value itself, so it must not be dereferenced.
            uint32_t word = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
            // Gives the reminder a vibration once relax or suppression is over, with the stored
            // view's pattern: 6 for the alert, 4 for the goal met. It calls the vibration service
            // directly, so the backlight is not poked. Nothing records whether a vibration already
            // played on insertion.
            if ((word == kStateRelaxEnded || word == kStateSuppressionReleased) && !prv_quiet()) {
                (void)Qxsys_Vibration_Play(prv_rtm_pattern(prv_rtm(context)->view));
            }
            return kqx_popup_req_no_change;
        }
        case kqx_popup_op_inserted_shortcut:
        case kqx_popup_op_inserted_by_id: {
            // These ops do not use the subtype, so goal met is the default view.
            const char* view = kRtmViews[1];
            int autotest = Qxgui_PopupsShortcut_Autotest();
            if (autotest != 0) {
                (void)Qxsys_HourlyActivity_CycleSimScenario();
                // Autotest 1 shows the goal met view, 2 the perfect day and 3 the alert. Other
                // nonzero numbers still advance the simulated scenario but keep the default view.
                if (autotest >= 1 && autotest <= 3) {
                    static constexpr uint32_t kByFlag[3] = {1, 2, 0};
                    view = kRtmViews[kByFlag[autotest - 1]];
                }
            }
            prv_rtm(context)->view = view;
            if (prv_rtm_may_alert()) {
                prv_vibrate(4);
            }
            (void)Qxgui_PopupMgr_SetTimeout(context, QX_ACTIVITY_DEADLINE_MS);
            return kqx_popup_req_no_change;
        }
        default: return kqx_popup_req_no_change;
    }
}

const char* prv_rtm_view_path(tQxPopupContext* context) {
    const char* view = prv_rtm(context)->view;
    // Falls back to the alert when no view has been stored.
    return view != nullptr ? view : kRtmViews[0];
}

// A missing id is skipped silently, so a view may leave out one of the animations.
void prv_animate(PELUview* view, const char* id) {
    PELUelementHandle e = peluSearchElementById(view, id, "*");
    if (e != 0) {
        (void)peluAnimateWidget(view, e, kqx_pelu_ev_custom, 0);
    }
}

// Accepts a popup handle of 0 and a view without the dial; both leave everything unchanged.
void prv_set_dial(PELUview* view, PELUelementHandle popup, int32_t value) {
    PELUelementHandle dial = popup != 0 ? peluGetElementById(view, popup, "progress-dial", "*") : 0;
    if (dial != 0) {
        (void)peluSetWidgetValue(view, dial, value, 1);
    }
}

// Spreads n arcs evenly round the circle and hides the rest. For n = 9 the step is 40 degrees and
// the sweep 26, so arc[2] starts at 80, and arc[9] to arc[13] are hidden.
void prv_setup_perfect_day_arcs(PELUview* view, uint32_t n) {
    if (n < kRtmMinGoals) {
        (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_setup_perfect_day_arcs), kSource, __LINE__,
                         "prv_setup_perfect_day_arcs", "num_goals >= MIN_NUM_GOALS");
    }
    PELUelementHandle arcs = peluSearchElementById(view, "hourly-arcs", "*");
    if (arcs == 0) {
        return;
    }
    // Zero needs its own guard because the test above only logs. With n = 0 every arc found is
    // hidden, so neither step nor sweep is used.
    double step = n != 0 ? 360.0 / n : 0.0;
    // Each arc stops 14 degrees short of the next one's start, which leaves a visible gap.
    double sweep = step - 14.0;
    for (uint32_t i = 0; i < kRtmArcs; ++i) {
        char id[16];
        std::snprintf(id, sizeof(id), "arc[%u]", i);
        PELUelementHandle arc = peluGetElementById(view, arcs, id, "*");
        if (arc == 0) {
            continue;
        }
        if (i < n) {
            char text[24];
            PELUelementHandle dial = peluGetElementById(view, arc, "progress-dial", "*");
            if (dial != 0) {
                // %g keeps six significant digits: for n = 7 the second arc starts at "51.4286".
                std::snprintf(text, sizeof(text), "%g", step * i);
                (void)peluSetElementAttributeValue(view, dial, "start-angle", text);
            }
            PELUelementHandle anim = peluGetElementById(view, arc, "progress-anim", "*");
            if (anim != 0) {
                std::snprintf(text, sizeof(text), "%g", sweep);
                (void)peluSetElementAttributeValue(view, anim, "to", text);
            }
        } else {
            (void)peluSetElementAttributeValue(view, arc, "display", "none");
        }
    }
    (void)peluAnimateWidget(view, arcs, kqx_pelu_ev_custom, 0);
}

// The heading above each hourly view's words.
constexpr int32_t kTextTitleAlert = 0x2E4A7B19;
constexpr int32_t kTextTitleGoalMet = 0x13C6F2A8;
constexpr int32_t kTextTitlePerfectDay = 0x0D81B5E3;

// Chooses its branch by the id of the loaded view and not by the stored view path. It runs on both
// the first and later showings, so the numbers are read afresh each time.
void PopupEvent(PELUview* view, tQxPopupContext* context) {
    uint32_t goal = Qxsys_HourlyActivity_GetHourlyStepGoal();
    uint32_t steps = Qxsys_HourlyActivity_GetStepsThisHour();
    PELUelementHandle popup = peluSearchElementById(view, "popup", "*");
    const char* id = peluGetViewId(view);
    // Room for six characters and the terminator. The formatter is told the size.
    char a[7] = "";
    char b[7] = "";
    char text[128] = "";
    int32_t title = 0;
    // The null test must precede strcmp. A null id, like an unknown one, ends in the last branch,
    // which logs and discards the popup.
    if (id != nullptr && std::strcmp(id, "rtm-goal-met") == 0) {
        title = kTextTitleGoalMet;
        (void)Qxapps_Lib_LocaleFormatInt(a, sizeof(a), static_cast<int32_t>(goal), 0);
        // Shows the goal on both sides, as in "250/250", and not the real step count, in line with
        // the dial fixed at 100.
        std::snprintf(text, sizeof(text), "%s/%s", a, a);
        prv_set_dial(view, popup, 100);
        prv_animate(view, "rtm-logo-anim");
        prv_animate(view, "rtm-particle-anim");
    } else if (id != nullptr && std::strcmp(id, "rtm-perfect-day") == 0) {
        title = kTextTitlePerfectDay;
        prv_animate(view, "rtm-logo-anim");
        prv_animate(view, "rtm-particle-anim");
        uint32_t n = Qxsys_HourlyActivity_GetHoursMet();
        // The hours met serve as both the arc count and both sides of the text, so nine hours give
        // nine arcs and "9/9".
        prv_setup_perfect_day_arcs(view, n);
        (void)Qxapps_Lib_LocaleFormatInt(a, sizeof(a), static_cast<int32_t>(n), 0);
        std::snprintf(text, sizeof(text), "%s/%s", a, a);
    } else if (id != nullptr && std::strcmp(id, "rtm-alert") == 0) {
        title = kTextTitleAlert;
        // Integer percentage, rounded down: 180 steps of 250 give 72. A goal of 0 would divide by
        // zero, so it shows 0.
        prv_set_dial(view, popup, goal != 0 ? static_cast<int32_t>(steps * 100 / goal) : 0);
        prv_animate(view, "rtm-logo-anim");
        // Both values become signed before subtracting, so steps beyond the goal give a negative
        // number and not a huge unsigned one. With goal 250 and 180 steps, 70 remain.
        int32_t remaining = static_cast<int32_t>(goal) - static_cast<int32_t>(steps);
        (void)Qxapps_Lib_LocaleFormatInt(b, sizeof(b), remaining, 0);
        // Exactly one remaining step takes its own pair of strings, for the singular wording.
        bool one = remaining == 1;
        std::snprintf(text, sizeof(text), "%s%s%s", QxPopup_String(view, one ? 0x017F6C66 : 0x015B6C63), b,
                      QxPopup_String(view, one ? 0x091B62EF : 0x251B5FEF));
    } else {
        (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&PopupEvent), kSource, __LINE__, "PopupEvent", "view id");
        (void)Qxgui_PopupMgr_RequestDiscard(context);
        return;
    }
    // A view without the text or heading element is left as it is.
    PELUelementHandle copy = popup != 0 ? peluGetElementById(view, popup, "copy", "*") : 0;
    if (copy != 0) {
        (void)peluSetElementAttributeValue(view, copy, "text-buffer", text);
    }
    PELUelementHandle heading = popup != 0 ? peluGetElementById(view, popup, "title", "*") : 0;
    if (heading != 0) {
        (void)peluSetElementAttributeValue(view, heading, "text-buffer", QxPopup_String(view, title));
    }
}

int32_t prv_popup_rtm_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                    int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    if (code == kqx_pelu_ev_activate && QxPopup_IsElement(view, element, "swipe-back-handle")) {
        (void)Qxgui_PopupMgr_RequestDiscard(context);
    } else if (code == kqx_pelu_ev_signal && value == kqx_popup_sig_shown_again) {
        // A repeat showing refreshes the content only. The first showing, handled next, also sets
        // the timeout to 10000.
        PopupEvent(view, context);
    } else if (code == kqx_pelu_ev_signal && value == kqx_popup_sig_first_shown) {
        (void)Qxgui_PopupMgr_SetTimeout(context, 10000);
        PopupEvent(view, context);
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

// ---- Run Detect ----

tQxRunDetectState* prv_run(tQxPopupContext* context) {
    return static_cast<tQxRunDetectState*>(Qxgui_PopupMgr_GetPrivateData(context));
}

// Opens, reads and closes the settings on every call, so a changed value is seen at once. Failure
// in any of the three steps is fatal, so callers always get a definite answer.
bool prv_popup_run_detect_is_first_use() {
    int32_t handle = Qx_SettingsMgr_Open(1, 0);
    if (handle <= 0) {
        QX_FATAL_AT(kSource, 330);
    }
    uint32_t first_use = 1;
    uint32_t length = 0;
    if (Qx_SettingsMgr_Get(handle, kqx_system_setting_runDetectFirstUse, &first_use, sizeof(first_use), &length) !=
        kqx_ok) {
        QX_FATAL_AT(kSource, 336);
    }
    if (Qx_SettingsMgr_Close(handle) != kqx_ok) {
        QX_FATAL_AT(kSource, 339);
    }
    return first_use != 0;
}

// The exercise application with "autorun": 0 or 18 end the popup, 0 also reports the start.
eQxStatus prv_start_exercise(uint32_t flag) {
    uint8_t uuid[16] = {};
    (void)Qx_Uuid_FromString(kExerciseUuid, uuid);
    // Only kqx_ok reports the start of the exercise. Both callers also close the popup on
    // kqx_not_available, but that result sends no such report.
    eQxStatus rc = Qxgui_PopupsShortcut_Launch(uuid, "autorun", nullptr, flag);
    if (rc == kqx_ok) {
        (void)Qxsys_RunDetect_NotifyExerciseStarted();
    }
    return rc;
}

// Insertion reports the popup as shown and, outside first use, arms the deadline. When the
// deadline passes, the exercise starts by itself and the popup is discarded.
uint32_t prv_popup_run_detect_notice_action(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype,
                                            const void* data) {
    switch (op) {
        case kqx_popup_op_show:
            // Subtype 16 on the exercise channel is the only show request let through. Requests
            // from other channels get 0.
            return channel == kqx_msg_exercise_detect && subtype == 16 ? kqx_popup_req_no_change : 0;
        case kqx_popup_op_live_show:
            // Subtype 4 takes down a popup that is already live; other messages leave it alone.
            return channel == kqx_msg_exercise_detect && subtype == 4 ? kqx_popup_req_discard : kqx_popup_req_no_change;
        case kqx_popup_op_secondary_deadline: {
            eQxStatus rc = prv_start_exercise(0);
            // Both results count as finished. Another failure returns 0 and does not ask for the
            // discard.
            return rc == kqx_ok || rc == kqx_not_available ? kqx_popup_req_discard : 0;
        }
        case kqx_popup_op_state_changed:
            // Unlike RTM, this neither checks the quiet modes nor reacts to the end of relax.
            if (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)) == kStateSuppressionReleased) {
                (void)Qxsys_Vibration_Play(4);
            }
            return kqx_popup_req_no_change;
        case kqx_popup_op_inserted_show:
        case kqx_popup_op_inserted_shortcut:
        case kqx_popup_op_inserted_by_id:
            (void)Qxsys_RunDetect_NotifyShown();
            // A popup that already has focus gets no vibration or backlight, though it was still
            // reported as shown.
            if (!Qxgui_PopupMgr_IsPopupFocused()) {
                (void)Qxsys_Vibration_Play(4);
                (void)Qxpub_Backlight_Poke();
            }
            // On first use no deadline is armed, so the exercise starts only when the start button
            // is pressed.
            if (!prv_popup_run_detect_is_first_use()) {
                (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, QX_ACTIVITY_DEADLINE_MS);
            }
            return kqx_popup_req_no_change;
        default: return kqx_popup_req_no_change;
    }
}

const char* prv_popup_run_detect_get_view_path(tQxPopupContext*) { return "./Resources/popups/popup_run_detect.view"; }

// Needs start_ms, which prv_elapsed_event sets on load before it first calls this and starts the
// timer.
void prv_update_elapsed_time(PELUview* view, tQxPopupContext* context) {
    tQxRunDetectState* s = prv_run(context);
    PELUelementHandle e = peluSearchElementById(view, "elapsed-time", "*");
    if (e == 0) {
        (void)glueReportError(22, "prv_update_elapsed_time", __LINE__);
        return;
    }
    // Recomputed from the clock at each tick, so late or missed ticks do not add up to an error.
    const uint64_t elapsed = Qx_Vos_GetTimeMs() - s->start_ms;
    (void)peluSetWidgetValue(view, e, static_cast<int32_t>(elapsed), 1);
    // The value drawn as minutes and seconds ("12:05"); past an hour "1:02:05".
    const unsigned seconds = static_cast<unsigned>(elapsed / 1000);
    char text[16];
    // Below 3600 seconds the minutes are under 60 already, so only the hour form needs the modulo.
    // For 3725 seconds it gives 1, 62 % 60 = 2 and 5.
    if (seconds >= 3600) {
        std::snprintf(text, sizeof(text), "%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    } else {
        std::snprintf(text, sizeof(text), "%u:%02u", seconds / 60, seconds % 60);
    }
    (void)peluSetWidgetText(view, e, "elapsed-text", "*", text);
}

// Draws the time at once and then starts the timer, so the element is not blank until the first
// tick.
int32_t prv_elapsed_event(PELUview* view, PELUelementHandle, tQxPopupContext* context, uint32_t code, int64_t, int64_t,
                          int64_t second) {
    if (!qx_music_popups::IsLoadPhase2(code, second)) {
        return 0;
    }
    tQxRunDetectState* s = prv_run(context);
    // The start is fixed once per popup. If the element loads again, the clock goes on from the
    // same start.
    if (s->started == 0) {
        uint32_t elapsed = 0;
        (void)Qxsys_RunDetect_GetDetectedElapsedMs(&elapsed);
        // Moves the start back by the time already detected. With the clock at 5000000 and 600000
        // elapsed, start_ms is 4400000, and a second later the popup shows 10:01.
        s->start_ms = Qx_Vos_GetTimeMs() - elapsed;
        s->started = 1;
    }
    prv_update_elapsed_time(view, context);
    (void)peluSetTimer(view, QX_RUN_DETECT_ELAPSED_MS, QX_RUN_DETECT_ELAPSED_TIMER);
    return 0;
}

// Outlives a single popup, so it may hold the status of an earlier one. That is why loading forces
// a redraw.
uint8_t s_gps_status = 0;

// The timer passes false and touches the widget only when the status changed.
void prv_gps_update(PELUview* view, bool always) {
    uint8_t status = 0;
    // A failed read counts as status 0.
    if (!Qxpub_Location_GetGpsStatus(&status)) {
        status = 0;
    }
    if (always || status != s_gps_status) {
        // Remembered even if the element is not found, so a later unforced call with the same
        // status does nothing.
        s_gps_status = status;
        PELUelementHandle e = peluSearchElementById(view, "gps-status", "*");
        if (e != 0) {
            (void)peluSetWidgetValue(view, e, status, 1);
        }
    }
}

int32_t prv_gps_event(PELUview* view, PELUelementHandle, tQxPopupContext*, uint32_t code, int64_t, int64_t,
                      int64_t second) {
    // Forces the first draw, then starts the timer that the view callback keeps going.
    if (qx_music_popups::IsLoadPhase2(code, second)) {
        prv_gps_update(view, true);
        (void)peluSetTimer(view, QX_RUN_DETECT_GPS_MS, QX_RUN_DETECT_GPS_TIMER);
    }
    return 0;
}

int32_t prv_primary_copy_event(PELUview* view, PELUelementHandle element, tQxPopupContext*, uint32_t code, int64_t,
                               int64_t, int64_t second) {
    if (qx_music_popups::IsLoadPhase2(code, second)) {
        // The same setting decides about the deadline, so the wording differs between a popup that
        // waits and one that starts by itself.
        int32_t text = prv_popup_run_detect_is_first_use() ? 0x37140389 : 0x27D14446;
        (void)peluSetWidgetText(view, element, "text", "*", QxPopup_String(view, text));
    }
    return 0;
}

int32_t prv_start_run_event(PELUview*, PELUelementHandle, tQxPopupContext* context, uint32_t code, int64_t, int64_t,
                            int64_t) {
    if (code == kqx_pelu_ev_activate) {
        // A failure other than kqx_not_available leaves the popup open, so the button can be
        // pressed again.
        eQxStatus rc = prv_start_exercise(2);
        if (rc == kqx_ok || rc == kqx_not_available) {
            (void)Qxgui_PopupMgr_RequestDiscard(context);
        }
    }
    return 0;
}

int32_t prv_run_swipe_back_event(PELUview*, PELUelementHandle, tQxPopupContext* context, uint32_t code, int64_t,
                                 int64_t, int64_t) {
    // Does the same two steps as the back key: report the dismissal, then ask for the discard. The
    // deadline and the start button send no dismissal report.
    if (code == kqx_pelu_ev_activate) {
        (void)Qxsys_RunDetect_NotifyDismissed();
        (void)Qxgui_PopupMgr_RequestDiscard(context);
    }
    return 0;
}

// Matched by element id. A handler that returns nonzero stops the event there; these all return 0,
// so their events also reach the default callback.
constexpr tHandlerRow kRunDetectElements[] = {
    {"elapsed-time", &prv_elapsed_event},
    {"gps-status", &prv_gps_event},
    {"primary-copy", &prv_primary_copy_event},
    {"start-run-button", &prv_start_run_event},
    {"swipe-back-handle", &prv_run_swipe_back_event},
};

// Timers and the back key are handled before the element lookup and end here. Other events go to
// the matching row and then to the default callback.
int32_t prv_popup_run_detect_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                           int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    // Each tick sets its own timer again, which keeps the updates running. A timer with another
    // number falls through to the code below.
    if (code == kqx_pelu_ev_timer) {
        const int64_t timer = QxPopup_TimerValue(value, second);
        if (timer == QX_RUN_DETECT_GPS_TIMER) {
            prv_gps_update(view, false);
            (void)peluSetTimer(view, QX_RUN_DETECT_GPS_MS, QX_RUN_DETECT_GPS_TIMER);
            return 0;
        }
        if (timer == QX_RUN_DETECT_ELAPSED_TIMER) {
            prv_update_elapsed_time(view, context);
            (void)peluSetTimer(view, QX_RUN_DETECT_ELAPSED_MS, QX_RUN_DETECT_ELAPSED_TIMER);
            return 0;
        }
    }
    if (code == kqx_pelu_ev_keypress && value == kEvBackKey) {
        (void)Qxsys_RunDetect_NotifyDismissed();
        (void)Qxgui_PopupMgr_RequestDiscard(context);
        return 0;
    }
    const tHandlerRow* row = FindRow(kRunDetectElements, sizeof(kRunDetectElements) / sizeof(kRunDetectElements[0]),
                                     qx_music_popups::Id(view, element));
    if (row != nullptr) {
        // Runs only after the validity check above, so handlers use the context without checking
        // it again.
        int32_t rc = row->handler(view, element, context, code, value, first, second);
        if (rc != 0) {
            return rc;
        }
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

}  // namespace

// Has to run before the first nudge op, because locking without the mutex is fatal. A repeated
// call keeps the mutex but clears the stored nudge. The reset does not take the lock, so it
// belongs before the popup is in use.
void Qxgui_PopupAzmNudge_Init() {
    if (!s_nudge_lock_made) {
        QX_CHECK_AT(Qx_Vos_MutexCreate(&s_nudge_lock, "azm_popup_nudge_mtx") == kqx_ok, kSource, 560);
        s_nudge_lock_made = true;
    }
    s_nudge = tQxAzmNudge{};
    s_nudge_pattern = 6;
}

// A second call does nothing. Afterwards, storing or reading a nudge is fatal until Init runs
// again.
void Qxgui_PopupAzmNudge_Deinit() {
    if (s_nudge_lock_made) {
        QX_CHECK_AT(Qx_Vos_MutexDelete(&s_nudge_lock) == kqx_ok, kSource, 569);
        s_nudge_lock_made = false;
    }
}

// Returns a copy, so the caller can use it after the lock is released.
tQxAzmNudge Qxgui_PopupAzmNudge_Stored() {
    prv_nudge_lock();
    tQxAzmNudge nudge = s_nudge;
    prv_nudge_unlock();
    return nudge;
}

// Takes the lock itself, so it must not be called between prv_nudge_lock and prv_nudge_unlock.
uint32_t Qxgui_PopupAzmNudge_Pattern() {
    prv_nudge_lock();
    uint32_t pattern = s_nudge_pattern;
    prv_nudge_unlock();
    return pattern;
}

// Passing null goes back to launching through Qxgui_Popups_LaunchApp.
void Qxgui_PopupsShortcut_SetLauncher(tQxPopupLaunchFn launch) { s_launch = launch; }

// The flag reaches only an installed launcher. The direct route takes no flag, so a timed start
// (0) and a button start (2) look the same there.
eQxStatus Qxgui_PopupsShortcut_Launch(const uint8_t* uuid, const char* first, const char* second, uint32_t flag) {
    if (s_launch != nullptr) {
        return s_launch(uuid, first, second, flag);
    }
    return Qxgui_Popups_LaunchApp(uuid, first, second);
}

void Qxgui_PopupsShortcut_SetAutotestReader(tQxPopupAutotestFn reader) { s_autotest = reader; }

// The reader is asked on every call, so the number may change while a popup is open.
int Qxgui_PopupsShortcut_Autotest() { return s_autotest != nullptr ? s_autotest() : 0; }

// These callbacks never read per-popup private data; what they show comes from s_nudge.
const tQxPopupDescriptor g_qx_popup_azm_nudge = {
    "AzmNudge", &prv_popup_azm_nudge_notice_action, &prv_popup_azm_nudge_get_view_path, nullptr, 8, 12,
    1,          &prv_popup_azm_nudge_view_callback};
// The private data size must stay that of tQxRtmState, since prv_rtm casts the block to that type.
const tQxPopupDescriptor g_qx_popup_rtm = {
    "RTM", &NoticeAction, &prv_rtm_view_path, nullptr, 9, sizeof(tQxRtmState), 1, &prv_popup_rtm_view_callback};
// The private block holds the start time and the started mark, so each popup keeps its own clock,
// while the GPS status is shared.
const tQxPopupDescriptor g_qx_popup_run_detect = {"Run Detect",
                                                  &prv_popup_run_detect_notice_action,
                                                  &prv_popup_run_detect_get_view_path,
                                                  nullptr,
                                                  10,
                                                  sizeof(tQxRunDetectState),
                                                  1,
                                                  &prv_popup_run_detect_view_callback};
