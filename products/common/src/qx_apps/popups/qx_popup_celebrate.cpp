// The goal celebrations: "Celebrate", the message a goal update raises with the
// goal's name and target in the user's units, and "Goals", the full-screen
// celebration that plays either a fireworks show drawn frame by frame with the
// drawing primitives or a rainbow of sweeping stripe modules driven through
// the view's own elements.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/lib/qx_apps_lib_locale.h"
#include "products/common/src/qx_apps/popups/qx_popup_elements.h"
#include "products/common/src/qx_apps/popups/qx_popups_status.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_user_profile_sim.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_wm.h"
#include "qx_private/qx_gui/qxutil_gfx.h"
#include "qx_private/qx_public_api/qxpub_user_config.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_idle.h"
#include "qx_private/qx_system/qxsys_goals.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"

// Manager ops enter through the two notice functions, which turn a one-bit goal word into a goal
// index in the popup's private state and decide whether to alert. View events then fill in the
// texts and images. For Goals, the first-shown signal starts a timer loop in which each tick draws
// one step and rearms the timer, until the show's end time passes and the popup requests its own
// discard. The fireworks, the module cache, the random generator and the celebration count are
// file-wide rather than per popup, so a newer fireworks show takes over the running one.
static constexpr char kQxSource[] = "products/common/src/qx_apps/popups/qx_popup_celebrate.cpp";

namespace {

constexpr uint16_t kChannelRequest = 21;
constexpr uint32_t kMsgGoals = 17;
constexpr uint32_t kShownMs = 30000;
constexpr uint32_t kVibration = 1;
constexpr uint32_t kWordRelaxEnded = 0x80041;
constexpr uint32_t kWordSuppressionReleased = 0x20000;
constexpr uint32_t kGoalDistance = 2;

// Raised on each Goals show op, reset when Qx_PopupGoals_TakeCelebrationCount reads it. Being 16
// bits wide, it wraps to 0 after 65535.
uint16_t s_celebrations = 0;
// 0 lets chance pick the Goals view, 2 forces the rainbow, and another value forces the fireworks.
uint32_t s_forced_view = 0;
// One generator serves both the choice of view and the fireworks' scatter. prv_fireworks_init
// reseeds it, so a show also determines which view later random picks yield.
uint32_t s_random = 0x2545F491u;

// A linear congruential step whose unsigned overflow wraps by definition. The result is taken from
// bits 16 to 30, as the low bits of such a generator repeat with short periods; the range is 0 to
// 32767.
uint32_t prv_rand() {
    s_random = s_random * 1103515245u + 12345u;
    return (s_random >> 16) & 0x7FFF;
}

void prv_seed(uint32_t seed) { s_random = seed; }

// Some ops pass a number in the pointer argument itself, so the pointer must not be dereferenced.
// The low 32 bits are kept.
uint32_t prv_word(const void* data) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)); }

void prv_alert() {
    // Do not disturb and sleep mode silence the vibration and the backlight alike, so the test
    // comes before both.
    if (Qxgui_PopupMgr_IsDndActive() || Qxgui_PopupMgr_IsSleepModeOn()) {
        return;
    }
    (void)Qxsys_Vibration_Play(kVibration);
    // The backlight is poked only when the window manager reports the always-on display active.
    if (Qx_WM_IsAodActive()) {
        (void)Qxpub_Backlight_Poke();
    }
}

// Inserted or shown again: quiet while a relax session runs or another popup
// holds the focus, else over the old view with the alert.
uint32_t prv_present() {
    if (Qxgui_PopupMgr_IsRelaxInProgress() || Qxgui_PopupMgr_IsPopupFocused()) {
        return kqx_popup_req_no_change;
    }
    // The alert comes after the quiet test, so a popup that stays in the background neither
    // vibrates nor lights the screen. prv_state_changed can give the alert later.
    prv_alert();
    return kqx_popup_req_resort_reload;
}

// Makes up for an alert that prv_present held back: when the relax session or the suppression
// ends, the user is alerted then. The list order and the view are left as they are, and other
// state words are ignored.
uint32_t prv_state_changed(const void* data) {
    uint32_t word = prv_word(data);
    if (word == kWordRelaxEnded || word == kWordSuppressionReleased) {
        prv_alert();
    }
    return kqx_popup_req_no_change;
}

// The four ops that bring a popup up. Both notice functions set up their private state on each of
// them, so a popup shown again takes its goal afresh from the message or the fallback.
bool prv_show_op(uint32_t op) {
    return op == kqx_popup_op_live_show || op == kqx_popup_op_inserted_show || op == kqx_popup_op_inserted_shortcut ||
           op == kqx_popup_op_inserted_by_id;
}

// The goal bit word of a message: a goals message's payload, a show
// request's data; without one the fallback.
uint32_t prv_goal_bits(uint32_t channel, uint16_t subtype, const void* data, uint32_t fallback) {
    // A show request wraps its payload in a record. The answer is written to result even when the
    // record carries no data, in which case the fallback bits are used.
    if (channel == kChannelRequest && subtype == 1 && data != nullptr) {
        auto* record = static_cast<tQxPopupShowRecord*>(const_cast<void*>(data));
        record->result = 0;
        data = record->data;
    } else if (channel != kMsgGoals) {
        // On other channels the data pointer may be something other than a goal word, so it is
        // dropped instead of being read.
        data = nullptr;
    }
    if (data == nullptr) {
        return fallback;
    }
    uint32_t bits = 0;
    // Copying the bytes avoids any alignment demand on the payload, which must hold at least four
    // readable bytes.
    std::memcpy(&bits, data, sizeof(bits));
    return bits;
}

uint32_t prv_distance_unit(const char* who) {
    uint32_t unit = 0;
    uint32_t length = 0;
    // The setting counts as read only if the call succeeds and delivers exactly four bytes.
    // Otherwise the failure is logged under the caller's name and kilometres are used, so callers
    // need no error path.
    if (Qxpub_UserConfig_DistanceUnitGet(&unit, sizeof(unit), &length) != kqx_ok || length != 4) {
        ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_distance_unit), kQxSource, __LINE__, who, "distance unit");
        return QX_LOCALE_UNIT_KM;
    }
    return unit;
}

// ---- Celebrate ----

bool prv_unpack_goal(uint32_t bits, tQxCelebrateState* s) {
    // The word must hold exactly one known bit: 4 gives goal 2, while 3 (two bits) or 0 reaches
    // the default, which returns false with the state untouched. Bit 16 is not accepted here,
    // although NoticeAction takes it for the Goals popup; bit 32 is accepted here and not there.
    uint32_t threshold = 0;
    switch (bits) {
        case 1: s->goal = 0; break;
        case 2: s->goal = 1; break;
        case 4: s->goal = 2; break;
        case 8: s->goal = 3; break;
        case 32: s->goal = 5; break;
        default: return false;
    }
    threshold = Qxpub_Goals_GetThreshold(s->goal);
    switch (s->goal) {
        // The calorie threshold is scaled by the user's BMR in units of 1/100000, and adding half
        // the divisor rounds to nearest: 150000 * 1501 = 225150000, plus 50000, over 100000 gives
        // 2252 rather than 2251. SetGoalDisplay repeats this formula, so change both together.
        case 1: s->value = (threshold * Qxpub_UserProfile_GetBmr() + 50000u) / 100000u; break;
        // The floors threshold is kept in tenths and truncated, so 105 becomes 10.
        case 3: s->value = threshold / 10; break;
        default: s->value = threshold; break;
    }
    return true;
}

uint32_t prv_popup_celebrate_notice_action(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype,
                                           const void* data) {
    // This op only asks whether the popup may come up, so it is answered before any private state
    // is touched.
    if (op == kqx_popup_op_show) {
        return Qxgui_PopupMgr_IsSleepDetected() ? 0 : kqx_popup_req_no_change;
    }
    if (prv_show_op(op)) {
        auto* s = static_cast<tQxCelebrateState*>(Qxgui_PopupMgr_GetPrivateData(context));
        QX_CHECK_AT(s != nullptr, kQxSource, __LINE__);
        // With no goal word in the message, the user's primary goal stands in, turned into its
        // bit: primary goal 3 becomes 8.
        uint32_t bits = prv_goal_bits(channel, subtype, data, 1u << Qxpub_Goals_GetPrimary());
        if (!prv_unpack_goal(bits, s)) {
            ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_unpack_goal), kQxSource, __LINE__, "unpackGoalValue",
                       "goal");
            // The answer to an insertion is not acted on: ask for the discard too.
            (void)Qxgui_PopupMgr_RequestDiscard(context);
            return kqx_popup_req_discard;
        }
        (void)Qxgui_PopupMgr_SetTimeout(context, kShownMs);
        (void)Qxsys_AppIdle_ModifyTimeout(false, 0);
        // By now the goal and the timeout are set. prv_present decides between staying quiet and
        // coming to the front, so a quiet popup is complete as well.
        return prv_present();
    }
    switch (op) {
        case kqx_popup_op_state_changed: return prv_state_changed(data);
        // Undoes what showing set up: the vibration is stopped and ModifyTimeout(true, 0) answers
        // the ModifyTimeout(false, 0) made on show. The display idle timer is enabled only while
        // the display is on.
        case kqx_popup_op_discard:
            (void)Qxsys_Vibration_Stop();
            (void)Qxsys_AppIdle_ModifyTimeout(true, 0);
            if (Qxgui_PopupMgr_IsDisplayOn()) {
                (void)Qxsys_AppIdle_EnableDisplay(true);
            }
            return kqx_popup_req_no_change;
        default: return kqx_popup_req_no_change;
    }
}

const char* prv_celebrate_view_path(tQxPopupContext*) { return "./Resources/popups/popup_celebrate.view"; }

// Maps the stored goal index to its text id. The default covers goal 5, which prv_unpack_goal
// produces for bit 32.
uint32_t prv_goal_name_id(uint32_t goal) {
    switch (goal) {
        case 0: return 0x2EF20500u;
        case 1: return 0x391D66C2u;
        case 2: return 0x33DA6AB7u;
        case 3: return 0x3CA50863u;
        default: return 0x10FE8795u;
    }
}

void updateGoalValue(PELUview* view, PELUelementHandle overlay, const tQxCelebrateState* s) {
    // Room for 11 characters. A distance joins number and unit in this buffer and snprintf cuts
    // the excess, so a 7-character number with a 6-character label loses the label's last two.
    char text[12] = "";
    if (s->goal == kGoalDistance) {
        uint32_t unit = prv_distance_unit("updateGoalValue");
        char label[12] = "";
        uint32_t length = 0;
        (void)Qx_Vos_I18n_SysLocaleGetText(Qxapps_Lib_LocaleDistanceUnitStrId(s->value, unit), label, sizeof(label),
                                           &length);
        char number[12] = "";
        (void)Qxapps_Lib_LocaleFormatDistance(number, sizeof(number), s->value, 0, unit);
        // Ends the string whatever the formatter left behind, because its result is ignored and
        // the text is read with %s just below.
        number[11] = '\0';
        std::snprintf(text, sizeof(text), "%s%s", number, label);
    } else {
        (void)Qxapps_Lib_LocaleFormatUint(text, sizeof(text), s->value, 0);
    }
    // The search starts at the overlay, not at the root, so the element must sit below
    // "goal-overlay-01".
    PELUelementHandle value = peluGetElementById(view, overlay, "goal-value", "*");
    QX_CHECK_AT(value != 0, kQxSource, __LINE__);
    (void)peluSetElementAttributeValue(view, value, "text-buffer", text);
}

int32_t prv_popup_celebrate_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                          int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    // An event can arrive for a popup that is gone, so the context is tested before its private
    // state is read.
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    const auto* s = static_cast<const tQxCelebrateState*>(Qxgui_PopupMgr_GetPrivateData(context));
    bool loaded = (code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) && second == 2;
    // Load events come for individual elements too. The texts are filled in only for the root or
    // "popup", which keeps the other elements' loads from repeating the work and rearming the
    // timer.
    if (loaded && (Qxgui_PopupUtils_IsRoot(view, element) || QxPopup_IsElement(view, element, "popup"))) {
        PELUelementHandle overlay = QxPopup_FindElement(view, "goal-overlay-01");
        QX_CHECK_AT(overlay != 0, kQxSource, __LINE__);
        PELUelementHandle type = peluGetElementById(view, overlay, "goal-type", "*");
        QX_CHECK_AT(type != 0, kQxSource, __LINE__);
        char name[48] = "";
        uint32_t length = 0;
        (void)Qx_Vos_I18n_SysLocaleGetText(prv_goal_name_id(s->goal), name, sizeof(name), &length);
        (void)peluSetElementAttributeValue(view, type, "text-buffer", name);
        updateGoalValue(view, overlay, s);
        (void)peluSetTimer(view, 1000, 0);
    } else if (code == kqx_pelu_ev_timer) {
        // The timer armed at load fires here and starts the overlay's animation. A missing overlay
        // is tolerated at this point, unlike at load, where it is checked.
        PELUelementHandle overlay = QxPopup_FindElement(view, "goal-overlay-01");
        if (overlay != 0) {
            (void)peluAnimateWidget(view, overlay, 40, 1);
        }
    }
    // Events handled above go on to the default callback too, so this function adds to the
    // standard behaviour instead of replacing it.
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

// ---- Goals: notice and display ----

tQxGoalsState* prv_goals(tQxPopupContext* context) {
    auto* s = static_cast<tQxGoalsState*>(Qxgui_PopupMgr_GetPrivateData(context));
    QX_CHECK_AT(s != nullptr, kQxSource, __LINE__);
    return s;
}

uint32_t NoticeAction(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype, const void* data) {
    if (op == kqx_popup_op_show) {
        if (channel == kChannelRequest && subtype == 1 && data != nullptr) {
            // The sender reads its answer from the record, so result is written even when the
            // popup is then held back because of sleep.
            static_cast<tQxPopupShowRecord*>(const_cast<void*>(data))->result = 0;
        }
        return Qxgui_PopupMgr_IsSleepDetected() ? 0 : kqx_popup_req_no_change;
    }
    if (prv_show_op(op)) {
        tQxGoalsState* s = prv_goals(context);
        // Without a goal word the fallback is bit 1, goal 0, not the user's primary goal as in
        // Celebrate.
        uint32_t bits = prv_goal_bits(channel, subtype, data, 1);
        switch (bits) {
            case 1: s->goal = 0; break;
            case 2: s->goal = 1; break;
            case 4: s->goal = 2; break;
            case 8: s->goal = 3; break;
            case 16: s->goal = 4; break;
            default:
                ASSERT_Log(0, reinterpret_cast<uintptr_t>(&NoticeAction), kQxSource, __LINE__, "NoticeAction", "goal");
                (void)Qxgui_PopupMgr_RequestDiscard(context);
                return kqx_popup_req_discard;
        }
        // Counted before prv_present decides, so a celebration that stays quiet behind another
        // popup is counted as well, and one shown again counts again. A rejected goal word has
        // already returned.
        ++s_celebrations;
        (void)Qxgui_PopupMgr_SetTimeout(context, kShownMs);
        return prv_present();
    }
    switch (op) {
        case kqx_popup_op_view_taken:
            // A show cannot resume in the middle, so a popup that loses its view while running
            // asks to be discarded. One that has not started stays and can still play later.
            return prv_goals(context)->run == kqx_goals_running ? kqx_popup_req_discard : kqx_popup_req_no_change;
        case kqx_popup_op_state_changed: return prv_state_changed(data);
        case kqx_popup_op_discard:
            (void)Qxsys_Vibration_Stop();
            if (Qxgui_PopupMgr_IsDisplayOn()) {
                (void)Qxsys_AppIdle_EnableDisplay(true);
            }
            return kqx_popup_req_no_change;
        default: return kqx_popup_req_no_change;
    }
}

const char* prv_popup_goals_get_view_path(tQxPopupContext*) {
    // The test short-circuits: a forced view consumes no random number. Otherwise the lowest bit
    // of prv_rand gives each view about an even chance.
    bool rainbow = s_forced_view == 2 || (s_forced_view == 0 && (prv_rand() & 1) != 0);
    return rainbow ? "./Resources/popups/popup_celebrate_rainbow.view"
                   : "./Resources/popups/popup_celebrate_fireworks.view";
}

// What the celebration shows for one goal. kGoalLooks is indexed by goal number, so its five rows
// must keep the order that NoticeAction assigns. The distance row has unit_text 0, since
// SetGoalDisplay picks that text at run time from the value and the unit.
struct tGoalLook {
    uint32_t unit_text;
    const char* icon;
    const char* spin;
};
constexpr tGoalLook kGoalLooks[5] = {
    {0x08DD2952, "./Resources/shared/goal_icons/icn_steps.png", "./Resources/shared/icn_spins/icn_spin_steps_01.png"},
    {0x384F8B14, "./Resources/shared/goal_icons/icn_calories.png",
     "./Resources/shared/icn_spins/icn_spin_calories_01.png"},
    {0, "./Resources/shared/goal_icons/icn_distance.png", "./Resources/shared/icn_spins/icn_spin_distance_01.png"},
    {0x3AAF2EB4, "./Resources/shared/goal_icons/icn_floors.png", "./Resources/shared/icn_spins/icn_spin_floors_01.png"},
    {0x1A0C323C, "./Resources/shared/goal_icons/icn_activity.png",
     "./Resources/shared/icn_spins/icn_spin_activity_01.png"},
};

void SetGoalDisplay(PELUview* view, const tQxGoalsState* s) {
    // Keeps the table index within kGoalLooks: a goal outside 0 to 4 is shown as goal 0.
    uint32_t goal = s->goal < 5 ? s->goal : 0;
    uint32_t threshold = Qxpub_Goals_GetThreshold(goal);
    uint32_t value = threshold;
    // The threshold conversions must agree with prv_unpack_goal, or the two popups would show
    // different targets for the same goal.
    if (goal == 1) {
        value = (threshold * Qxpub_UserProfile_GetBmr() + 50000u) / 100000u;
    } else if (goal == 3) {
        value = threshold / 10;
    }
    char text[10] = "";
    uint32_t unit_text = kGoalLooks[goal].unit_text;
    if (goal == kGoalDistance) {
        uint32_t unit = prv_distance_unit("SetGoalDisplay");
        (void)Qxapps_Lib_LocaleFormatDistance(text, sizeof(text), value, 0, unit);
        bool one = Qxapps_Lib_LocaleDistanceIsOne(value, unit);
        bool km = QxSystemSettings_Get_Primitive(2) == 1;
        unit_text = one ? (km ? 0x241ED247u : 0x193E7FDDu) : (km ? 0x04B76DD6u : 0x0C411B6Cu);
    } else {
        (void)Qxapps_Lib_LocaleFormatUint(text, sizeof(text), value, 0);
    }
    QxPopup_SetText(view, "goal-value", text);
    QxPopup_SetText(view, "goal-unit", QxPopup_String(view, static_cast<int32_t>(unit_text)));
    PELUelementHandle image = QxPopup_FindElement(view, "goal-image");
    // A view without this image is accepted, and the numbers and texts still show.
    if (image != 0) {
        (void)peluSetWidgetImage(view, image, nullptr, nullptr, kGoalLooks[goal].icon);
    }
    PELUelementHandle spin = QxPopup_FindElement(view, "goal-spin-image");
    if (spin != 0) {
        (void)peluSetWidgetImage(view, spin, nullptr, nullptr, kGoalLooks[goal].spin);
    }
}

// ---- fireworks ----

constexpr int32_t kFireworksEndMs = 8000;
// The timer is armed once per frame, so the real frame interval is this delay plus the time spent
// drawing.
constexpr int64_t kFireworksFrameMs = 15;
// The end of the longest track: kFade starts at 1100 ms and lasts 667 ms, giving 1767. A longer
// track in kTracks or kColourTracks needs a larger value here, or the burst is cut off before its
// end.
constexpr int32_t kBurstLifeMs = 1767;
constexpr uint32_t kBursts = 12;
constexpr uint32_t kDirections = 24;
// The height of the dashed trail tile. prv_burst_draw steps in literal 32s, so both must change
// together.
constexpr uint32_t kTrailPixels = 32;

// One burst of the show. The start is in milliseconds from the show's start, dx and dy are offsets
// in pixels from the window's centre with y growing downwards, and scale sizes the explosion but
// not the rocket's climb or trail. Colours are RGBA with alpha in the lowest byte.
struct tBurstDef {
    int32_t start;
    int32_t dx;
    int32_t dy;
    float scale;
    uint32_t palette[5];
};
constexpr uint32_t kPaletteA[5] = {0x1420FFFF, 0xE5FF26FF, 0x54D828FF, 0x00FF87FF, 0xC390F0FF};
constexpr uint32_t kPaletteL[5] = {0x4F14FFFF, 0xA3FF26FF, 0x28D82BFF, 0x00FFD4FF, 0xE090F0FF};
// Row i belongs to s_fw.bursts[i]. The last burst starts at 5433 ms and lives 1767 ms, so it is
// over at about 7200, ahead of the 8000 ms end. A later start must still leave room for a whole
// burst life.
constexpr tBurstDef kBurstDefs[kBursts] = {
    {0, 0, 0, 1.0f, {kPaletteA[0], kPaletteA[1], kPaletteA[2], kPaletteA[3], kPaletteA[4]}},
    {667, 95, -44, 0.67f, {0xFF144FFF, 0x26FFECFF, 0x287DD8FF, 0x5500FFFF, 0xF0B090FF}},
    {1033, -95, 56, 1.07f, {0x52FF14FF, 0xE926FFFF, 0xD82880FF, 0xFF5100FF, 0x90F0AEFF}},
    {1800, 32, -59, 1.0f, {0x9DFF14FF, 0xA526FFFF, 0xD828B8FF, 0xFF0000FF, 0x90F090FF}},
    {2033, 103, 49, 0.45f, {0xFF14DBFF, 0x26FF6BFF, 0x28D8C8FF, 0x0044FFFF, 0xF090A9FF}},
    {2167, -62, 71, 0.74f, {0x14FFCFFF, 0xFF262DFF, 0x888D28FF, 0x9CFF00FF, 0x90CBF0FF}},
    {2333, -110, -41, 0.37f, {kPaletteA[0], kPaletteA[1], kPaletteA[2], kPaletteA[3], kPaletteA[4]}},
    {2367, 112, -63, 0.74f, {0xFF141CFF, 0x26E1FFFF, 0x1857D8FF, 0x8B00FFFF, 0xF0C490FF}},
    {2567, 0, 0, 1.0f, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
    {5267, -91, 89, 0.31f, {kPaletteL[0], kPaletteL[1], kPaletteL[2], kPaletteL[3], kPaletteL[4]}},
    {5400, -13, 41, 0.54f, {kPaletteL[0], kPaletteL[1], kPaletteL[2], kPaletteL[3], kPaletteL[4]}},
    {5433, 90, 94, 0.42f, {kPaletteL[0], kPaletteL[1], kPaletteL[2], kPaletteL[3], kPaletteL[4]}},
};

enum eBurstValue : uint32_t {
    kRise,
    kTrailLength,
    kHeadSize,
    kHeadAlpha,
    kGlow,
    kInner,
    kOuter,
    // The four spark alphas must stay consecutive and in this order, because prv_burst_draw reads
    // them as kSpark1 + k.
    kSpark1,
    kSpark2,
    kSpark3,
    kSpark4,
    kSparkSize,
    kSparkSpread,
    kDotA,
    kDotB,
    kFade,
    kValues
};
enum eBurstColour : uint32_t { kTrailColour, kHeadColour, kRingColour, kRayColour, kSparkColour, kColours };
enum eEase : uint8_t { kLinear, kOutQuart, kInOutQuart };

// Moves one burst value from one number to another. Times are in milliseconds since that burst
// began, and a duration of 0 sets the value at once.
struct tTrack {
    int32_t start;
    int32_t duration;
    uint32_t value;
    float from;
    float to;
    eEase ease;
};
// The order matters where a value has several tracks, as each started track writes and the last
// writer wins. At 400 ms the first kRise track has ended and writes -30, then the second
// overwrites it with about -22.5. Swapped, the finished track would pin the rise at -30.
constexpr tTrack kTracks[] = {
    {0, 333, kRise, 136, -30, kOutQuart},
    {200, 333, kTrailLength, 58, 0, kLinear},
    {333, 267, kRise, -30, 0, kLinear},
    {600, 333, kHeadAlpha, 1, 0, kLinear},
    {600, 167, kHeadSize, 0.4f, 1.0f, kOutQuart},
    {600, 333, kOuter, 0, 80, kInOutQuart},
    {600, 1000, kInner, 0, 80, kInOutQuart},
    {600, 1000, kSparkSpread, 0, 31, kOutQuart},
    {600, 233, kGlow, 0, 0.6f, kLinear},
    {600, 0, kSparkSize, 3, 3, kLinear},
    {600, 100, kSpark1, 0, 1, kLinear},
    {667, 100, kSpark2, 0, 1, kLinear},
    {733, 100, kSpark3, 0, 1, kLinear},
    {800, 100, kSpark4, 0, 1, kLinear},
    {833, 633, kGlow, 0.6f, 0, kLinear},
    {933, 333, kSparkSize, 3, 0, kLinear},
    {933, 333, kDotB, 0, 10, kLinear},
    {1100, 333, kDotA, 0, 8, kOutQuart},
    {1100, 667, kFade, 1, 0, kLinear},
};
// The colour counterpart of tTrack. Here from and to are indexes into the burst's own palette, so
// one set of tracks serves differently coloured bursts.
struct tColourTrack {
    int32_t start;
    int32_t duration;
    uint32_t value;
    uint32_t from;  // palette index
    uint32_t to;
};
// kRayColour has two tracks, and the later one must stay behind the earlier for the same reason as
// in kTracks.
constexpr tColourTrack kColourTracks[] = {
    {0, 533, kTrailColour, 0, 1},
    {600, 333, kRayColour, 1, 2},
    {600, 333, kSparkColour, 0, 4},
    {933, 667, kRayColour, 2, 3},
};

// The live state of one burst. Until started is set, start holds the planned time from kBurstDefs;
// from then on it holds the time of the first frame that drew the burst.
struct tBurst {
    bool started;
    int32_t start;
    float v[kValues];
    uint32_t c[kColours];
};

// The single fireworks show. Primitive and surface are driver handles that this file must free,
// and 0 means none is held. t0 is the clock reading from which the drawing time is measured.
struct tFireworks {
    bool running;
    uint32_t primitive;
    uint32_t surface;
    uint32_t t0;
    tBurst bursts[kBursts];
    tQxGfxPointF directions[kDirections];
    uint8_t trail[kTrailPixels];
};
tFireworks s_fw{};
// Scratch space for the triangles of one circle, reused by each prv_disc call, so two circles
// cannot be built at the same time.
tQxGfxTriangleCmd s_circle_batch[64];

float prv_ease_linear(float from, float d, float p) { return from + p * d; }
// Moves fast at first and then settles. Halfway through, 1 - 0.5^4 = 0.9375 of the distance is
// covered, so a rise from 136 to -30 has already reached about -19.6.
float prv_ease_out_quart(float from, float d, float p) {
    float q = 1.0f - p;
    return from + (1.0f - q * q * q * q) * d;
}
float prv_ease_in_out_quart(float from, float d, float p) {
    // Two mirrored quartic halves that meet in the middle: at p = 0.5 both formulas give from + d
    // / 2, so there is no jump at the switch.
    if (p < 0.5f) {
        return from + d * 8.0f * p * p * p * p;
    }
    float q = p - 1.0f;
    return from + d * (1.0f - 8.0f * q * q * q * q);
}

// Blends red, green and blue separately and sets alpha to 0xFF. The palette's alpha is not
// blended; the draw code puts its own in through prv_with_alpha. Fractions are cut off: halfway
// from 0x00 to 0xFF gives 127.
uint32_t prv_mix_colour(uint32_t a, uint32_t b, float p) {
    uint32_t out = 0xFF;
    for (uint32_t shift : {24u, 16u, 8u}) {
        float ca = static_cast<float>((a >> shift) & 0xFF);
        float cb = static_cast<float>((b >> shift) & 0xFF);
        out |= static_cast<uint32_t>(static_cast<int32_t>(ca + (cb - ca) * p)) << shift;
    }
    return out;
}

uint32_t prv_with_alpha(uint32_t colour, float alpha) {
    // The clamp keeps the scaled alpha within one byte. Without it a value above 1 would spill
    // into the blue bits.
    float a = alpha < 0 ? 0 : (alpha > 1 ? 1 : alpha);
    return (colour & 0xFFFFFF00u) | static_cast<uint32_t>(a * 255.0f);
}

void prv_burst_reset(tBurst* b, const tBurstDef& def) {
    *b = tBurst{};
    // The values set here stand until their first track starts, because prv_burst_apply skips
    // tracks that lie ahead. They must match where those tracks begin, such as 58 for the trail,
    // whose track starts at 200 ms; the other values start at zero.
    b->start = def.start;
    b->v[kTrailLength] = 58;
    b->v[kHeadSize] = 0.4f;
    b->v[kHeadAlpha] = 1;
    b->v[kFade] = 1;
    b->c[kTrailColour] = def.palette[0];
    b->c[kHeadColour] = def.palette[1];
    // No colour track moves the head or the ring colour, so these two keep their starting palette
    // entry for the burst's whole life.
    b->c[kRingColour] = def.palette[0];
    b->c[kRayColour] = def.palette[1];
    b->c[kSparkColour] = def.palette[0];
}

void prv_fireworks_init(uint32_t t0) {
    s_fw.t0 = t0;
    // Seeding comes before the directions are drawn, so the same t0 reproduces the same scatter.
    prv_seed(t0);
    for (tQxGfxPointF& d : s_fw.directions) {
        // Maps a 10-bit random number to the range -1 to 1: 0 gives -1 and 1023 gives 1. The
        // vectors are not normalised, so the dots fill a square rather than lie on a circle.
        d.x = static_cast<float>(prv_rand() & 0x3FF) / 1023.0f * 2.0f - 1.0f;
        d.y = static_cast<float>(prv_rand() & 0x3FF) / 1023.0f * 2.0f - 1.0f;
    }
    static constexpr uint8_t kPattern[8] = {0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00};
    for (uint32_t i = 0; i < kTrailPixels; ++i) {
        s_fw.trail[i] = kPattern[i % 8];
    }
    // A surface left from a show that is being taken over is kept and reused. If the allocation
    // yields 0, prv_burst_draw leaves out the trail and the rest of the show goes on.
    if (s_fw.surface == 0) {
        s_fw.surface = Qx_GfxDriver_AllocSurface(s_fw.trail, 1, kTrailPixels, 1, kTrailPixels, 8);
    }
    for (uint32_t i = 0; i < kBursts; ++i) {
        prv_burst_reset(&s_fw.bursts[i], kBurstDefs[i]);
    }
}

// Sets each value from the burst's age t alone, not from the previous frame, so dropped or uneven
// frames do not build up an error. Values whose tracks have not begun are left untouched.
void prv_burst_apply(tBurst* b, const tBurstDef& def, int32_t t) {
    for (const tColourTrack& k : kColourTracks) {
        if (t < k.start) {
            continue;
        }
        // Past the end, p is held at 1, so a finished track keeps writing its final colour. The
        // zero test also keeps the division from meeting a duration of 0.
        float p = k.duration == 0 || t > k.start + k.duration ? 1.0f : static_cast<float>(t - k.start) / k.duration;
        b->c[k.value] = prv_mix_colour(def.palette[k.from], def.palette[k.to], p);
    }
    for (const tTrack& k : kTracks) {
        if (t < k.start) {
            continue;
        }
        if (k.duration == 0 || t > k.start + k.duration) {
            // A finished track writes its exact end value, free of rounding, and goes on doing so
            // in later frames. That is why the tracks must be ordered by time.
            b->v[k.value] = k.to;
            continue;
        }
        float p = static_cast<float>(t - k.start) / static_cast<float>(k.duration);
        float d = k.to - k.from;
        b->v[k.value] = k.ease == kLinear     ? prv_ease_linear(k.from, d, p)
                        : k.ease == kOutQuart ? prv_ease_out_quart(k.from, d, p)
                                              : prv_ease_in_out_quart(k.from, d, p);
    }
}

// The discs of one frame when the show is drawn through the view's own spark
// elements rather than a drawing primitive (the window is painted by the view
// library, which hands the popup no paint pass of its own).
struct tSpark {
    float x;
    float y;
    float r;
    uint32_t colour;  // RGBA
};
// The limit per frame. Discs beyond it are dropped, so what is drawn first, the bursts with lower
// indexes, wins when many are alive together.
constexpr uint32_t kSparks = 96;
struct tSparkSink {
    tSpark sparks[kSparks];
    uint32_t count;
};
// Set only while prv_fireworks_view_frame runs. A non-null sink makes the draw code collect discs
// and use no primitive; null sends the same show to the graphics driver.
tSparkSink* s_sink = nullptr;

uint32_t prv_spark(float x, float y, float radius, uint32_t colour) {
    // Discs too small or wholly transparent to be seen do not use up one of the limited slots. The
    // return value is 1 even for a dropped disc, so the call totals count attempts, not visible
    // sparks.
    if (s_sink->count < kSparks && radius > 0.25f && (colour & 0xFF) != 0) {
        s_sink->sparks[s_sink->count++] = tSpark{x, y, radius, colour};
    }
    return 1;
}

uint32_t prv_disc(uint32_t primitive, float x, float y, float radius, uint32_t colour) {
    if (s_sink != nullptr) {
        return prv_spark(x, y, radius, colour);
    }
    tQxGfxBatch batch{s_circle_batch, sizeof(s_circle_batch)};
    (void)Qx_GFX_FillCircle(primitive, radius, nullptr, colour, nullptr, 0, tQxGfxPointF{x, y}, tQxGfxPointF{0, 0},
                            nullptr, &batch, nullptr, nullptr);
    return 1;
}

// The 16 directions 22.5 degrees apart, axes included.
tQxGfxPointF prv_ray(uint32_t i) {
    // The factor is pi / 8. With i = 4 the angle is 90 degrees and the result is about (0, 1),
    // which points down the screen.
    float a = static_cast<float>(i) * 0.39269908f;
    return tQxGfxPointF{std::cos(a), std::sin(a)};
}

// Draws one burst from its current values and returns the number of draw calls. Elements are
// issued back to front: trail, head, ring, rays, sparks and dots. With a sink set, the first
// stages are replaced by discs and the glow ring is left out.
uint32_t prv_burst_draw(uint32_t primitive, const tBurst& b, const tBurstDef& def, int32_t elapsed, int32_t width,
                        int32_t height) {
    uint32_t calls = 0;
    const float s = def.scale;
    const float cx = static_cast<float>(width / 2 + def.dx);
    // The rise is added unscaled to the burst's own centre. For a window 336 high, the burst with
    // dy -44 starts at 168 - 44 + 136 = 260 and explodes at 124, where the rise is 0.
    const float cy = static_cast<float>(height / 2 + def.dy) + b.v[kRise];
    auto length = static_cast<int32_t>(b.v[kTrailLength]);
    if (s_sink != nullptr) {
        // the rocket's trail as dots below it, its head as one disc, its rays
        // as a dot at each ray's outer end
        for (int32_t i = 0; i < length; i += 12) {
            // One dot every 12 pixels: a full trail of 58 gives five, at 0, 12, 24, 36 and 48.
            calls += prv_spark(cx, cy + static_cast<float>(i), 1.5f, b.c[kTrailColour]);
        }
        if (b.v[kHeadAlpha] > 0) {
            calls += prv_spark(cx, cy, 14.0f * b.v[kHeadSize] * s, prv_with_alpha(b.c[kHeadColour], b.v[kHeadAlpha]));
        }
        // The rays exist while the outer radius runs ahead of the inner one. Once the inner radius
        // has caught up there is no gap left, and this test ends them.
        if (b.v[kOuter] - b.v[kInner] > 0.75f) {
            for (uint32_t i = 0; i < 16; ++i) {
                tQxGfxPointF d = prv_ray(i);
                float r1 = b.v[kOuter] * s;
                calls += prv_spark(cx + d.x * r1, cy + d.y * r1, 2.0f * s + 1.0f,
                                   prv_with_alpha(b.c[kRayColour], b.v[kFade]));
            }
        }
        // Turns off the tiled trail below, which needs a real primitive; the dots have already
        // taken its place.
        length = 0;
    }
    if (length != 0 && s_fw.surface != 0) {
        for (int32_t i = 0; i <= length / 32; ++i) {
            // The trail is cut into tiles of 32 and a remainder: a length of 58 gives pieces of 32
            // and 26. Without the remainder the trail would shrink in jumps of 32 instead of
            // smoothly.
            int32_t h = i == length / 32 ? length % 32 : 32;
            tQxGfxCompositeCmd cmd{};
            cmd.kind = kqx_gfx_cmd_composite;
            cmd.clip = tQxGfxRect{0, 0, 1023, 1023};
            cmd.destination =
                tQxGfxRect{static_cast<int16_t>(cx), static_cast<int16_t>(cy + 32.0f * i), 1, static_cast<uint16_t>(h)};
            cmd.surface = s_fw.surface;
            cmd.zero = b.c[kTrailColour];
            (void)Qx_GfxDriver_AddCommands(primitive, &cmd, 1, sizeof(cmd));
            ++calls;
        }
    }
    if (s_sink == nullptr && b.v[kHeadAlpha] > 0) {
        float k = b.v[kHeadSize] * s;
        // The five corners of the rocket's head, clockwise from the top. The loop below covers
        // them with a fan of three triangles that all share the top corner, which works because
        // the shape is convex.
        const tQxGfxPointF p[5] = {{cx, cy - 18 * k},
                                   {cx + 19 * k, cy - 6 * k},
                                   {cx + 13 * k, cy + 18 * k},
                                   {cx - 13 * k, cy + 18 * k},
                                   {cx - 19 * k, cy - 6 * k}};
        uint32_t colour = prv_with_alpha(b.c[kHeadColour], b.v[kHeadAlpha]);
        for (uint32_t i = 1; i <= 3; ++i) {
            tQxGfxTriangle tri{{p[0].x, p[0].y, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y}, 7};
            (void)Qx_GFX_FillTriangle(primitive, colour, colour, &tri, nullptr, 1);
            ++calls;
        }
    }
    if (s_sink == nullptr && b.v[kFade] > 0) {
        float r = b.v[kOuter] * s;
        (void)Qx_GFX_DrawEllipse(primitive, prv_with_alpha(b.c[kRingColour], b.v[kFade] * b.v[kGlow]), nullptr,
                                 QX_GFX_OPT_BLEND, tQxGfxPointF{cx, cy}, r, r, 1.0f);
        ++calls;
    }
    if (s_sink == nullptr && b.v[kOuter] - b.v[kInner] > 0.75f) {
        uint32_t colour = prv_with_alpha(b.c[kRayColour], b.v[kFade]);
        for (uint32_t i = 0; i < 16; ++i) {
            tQxGfxPointF d = prv_ray(i);
            float r0 = b.v[kInner] * s;
            float r1 = b.v[kOuter] * s;
            (void)Qx_GFX_DrawLine(primitive, colour, 0, nullptr, nullptr, QX_GFX_OPT_BLEND, cx + d.x * r0,
                                  cy + d.y * r0, cx + d.x * r1, cy + d.y * r1, tQxGfxPointF{0, 0}, 1.5f * s, 2, 2,
                                  nullptr, nullptr, nullptr);
            ++calls;
        }
    }
    if (b.v[kSparkSize] > 0) {
        for (uint32_t dir = 0; dir < 8; ++dir) {
            // 9 degrees from the positive y axis, then every 45 degrees.
            float a = (9.0f + 45.0f * static_cast<float>(dir)) * 0.017453293f;
            // Sine goes with x and cosine with y because the angle is counted from the y axis. The
            // offset of 9 degrees keeps the sparks off the rays and the dots, which lie on
            // multiples of 22.5 degrees.
            tQxGfxPointF d{std::sin(a), std::cos(a)};
            for (uint32_t k = 0; k < 4; ++k) {
                float alpha = b.v[kSpark1 + k];
                if (alpha <= 0) {
                    continue;
                }
                // The innermost spark stays at 31 while the outer ones move away: at the full
                // spread of 31, k = 3 lies at 3 * 31 + 31 = 124, times the burst's scale.
                float dist = (static_cast<float>(k) * b.v[kSparkSpread] + 31.0f) * s;
                calls += prv_disc(primitive, cx + d.x * dist, cy + d.y * dist, b.v[kSparkSize] * s,
                                  prv_with_alpha(b.c[kSparkColour], alpha * b.v[kFade]));
            }
        }
    }
    // The two circles of dots around a burst. Hollow is the width of the white rim, so a dot only
    // gains its dark centre once it has grown beyond that width.
    struct {
        float size;
        float distance;
        float hollow;
    } const rings[2] = {{b.v[kDotA], 38.0f, 3.0f}, {b.v[kDotB], 94.0f, 3.5f}};
    for (const auto& ring : rings) {
        if (ring.size <= 0) {
            continue;
        }
        // Every second ray direction, which makes eight dots 45 degrees apart.
        for (uint32_t i = 0; i < 16; i += 2) {
            tQxGfxPointF d = prv_ray(i);
            float x = cx + d.x * ring.distance * s;
            float y = cy + d.y * ring.distance * s;
            calls += prv_disc(primitive, x, y, ring.size * s, prv_with_alpha(0xFFFFFF00u, b.v[kFade]));
            // The black disc must follow the white one to cover its middle: size 8 with a rim of 3
            // leaves a black disc of radius 5. The test keeps the inner radius above zero while
            // the dot is still small.
            if (ring.size > ring.hollow) {
                calls += prv_disc(primitive, x, y, (ring.size - ring.hollow) * s, 0x000000FFu);
            }
        }
    }
    // A field of flickering white dots that spreads from the window's centre, timed by the show
    // and not by the burst. The factor runs from about 5.3 at 3334 ms to about 349.7 at 4532 ms.
    // It is drawn along with each live burst, at the same places but with fresh random sizes.
    if (elapsed >= 3334 && elapsed <= 4532) {
        float radius = static_cast<float>(elapsed - 3333) / 1200.0f * 345.0f + 5.0f;
        for (const tQxGfxPointF& d : s_fw.directions) {
            float r = static_cast<float>(prv_rand() & 0x3FF) / 1023.0f * 8.0f;
            calls += prv_disc(primitive, static_cast<float>(width / 2) + radius * d.x,
                              static_cast<float>(height / 2) + radius * d.y, r, 0xFFFFFFFFu);
        }
    }
    return calls;
}

uint32_t prv_fireworks_frame(uint32_t primitive, int32_t elapsed, int32_t width, int32_t height) {
    uint32_t calls = 0;
    for (uint32_t i = 0; i < kBursts; ++i) {
        tBurst& b = s_fw.bursts[i];
        if (!b.started && elapsed > b.start) {
            // The start moves to the frame that first shows the burst, so a late frame delays it
            // instead of skipping its opening. A burst planned for 667 and first reached at 675
            // begins with t = 0 there and ends at 2442.
            b.started = true;
            b.start = elapsed;
        }
        if (!b.started) {
            continue;
        }
        int32_t t = elapsed - b.start;
        // Started stays set, so a burst that has burnt out is skipped from here on and does not
        // begin again.
        if (t >= kBurstLifeMs) {
            continue;
        }
        prv_burst_apply(&b, kBurstDefs[i], t);
        calls += prv_burst_draw(primitive, b, kBurstDefs[i], elapsed, width, height);
    }
    return calls;
}

// Frees the driver resources and clears their handles, so calling it again frees nothing twice.
// The state s must belong to the popup whose show is running, because s_fw itself is shared.
void prv_fireworks_stop(tQxGoalsState* s) {
    s->run = kqx_goals_stopped;
    s_fw.running = false;
    if (s_fw.primitive != 0) {
        (void)Qx_GfxDriver_FreePrimitive(s_fw.primitive);
        s_fw.primitive = 0;
    }
    if (s_fw.surface != 0) {
        (void)Qx_GfxDriver_FreeSurface(s_fw.surface);
        s_fw.surface = 0;
    }
}

void prv_fireworks_paint(tQxPopupContext* context) {
    int32_t window = Qxgui_PopupMgr_GetWindow(context);
    // The default size stands in case the window manager does not fill in the rectangle, as its
    // result is ignored.
    tQxWmRect rect{0, 0, 336, 336};
    (void)Qx_WM_GetWindowRect(window, &rect);
    auto elapsed = static_cast<int32_t>(Qx_Vos_GetTimeMs() - s_fw.t0);
    (void)prv_fireworks_frame(s_fw.primitive, elapsed, rect.width, rect.height);
    (void)Qxpub_WM_Execute(window, s_fw.primitive);
    (void)Qx_GfxDriver_FlushPrimitive(s_fw.primitive);
    (void)Qx_WM_InvalidateRect(window, nullptr, 0);
}

// One frame drawn through the view's spark elements ("spark-0" ... ): each
// disc of the frame moves one of them, the rest shrink to nothing.
void prv_fireworks_view_frame(PELUview* view, tQxPopupContext* context, int32_t elapsed) {
    // Static to keep the 96 sparks off the stack. That also means the function must not be entered
    // again before it has finished.
    static tSparkSink sink;
    sink.count = 0;
    s_sink = &sink;
    (void)prv_fireworks_frame(0, elapsed, 336, 336);
    // The sink has to be cleared before returning. Otherwise a later frame meant for a primitive
    // would be collected here and not drawn.
    s_sink = nullptr;
    for (uint32_t i = 0; i < kSparks; ++i) {
        char id[16];
        std::snprintf(id, sizeof(id), "spark-%u", static_cast<unsigned>(i));
        PELUelementHandle e = peluGetElementById(view, 0, id, "*");
        // The first missing id ends the loop, so the view's spark elements must be numbered from 0
        // without gaps. A view may hold fewer than 96, and the discs beyond its last element are
        // then not shown.
        if (e == 0) {
            break;
        }
        // Elements without a disc in this frame get radius 0 and black, which removes what the
        // previous frame left in them.
        const tSpark spark = i < sink.count ? sink.sparks[i] : tSpark{0, 0, 0, 0};
        char text[16];
        std::snprintf(text, sizeof(text), "%d", static_cast<int>(spark.x));
        (void)peluSetElementAttributeValue(view, e, "cx", text);
        std::snprintf(text, sizeof(text), "%d", static_cast<int>(spark.y));
        (void)peluSetElementAttributeValue(view, e, "cy", text);
        // The radius is rounded to a whole number, so 1.5 becomes 2, while the centre coordinates
        // above are cut off.
        std::snprintf(text, sizeof(text), "%d", static_cast<int>(spark.r + 0.5f));
        (void)peluSetElementAttributeValue(view, e, "r", text);
        // the colour weighed by its alpha over the black ground
        uint32_t a = spark.colour & 0xFF;
        // The fill carries no alpha, so the fading is worked into the colour. For 0xFF800080 the
        // alpha is 128, and red 255, green 128 and blue 0 become 128, 64 and 0, written as
        // "#804000".
        std::snprintf(text, sizeof(text), "#%02X%02X%02X",
                      static_cast<unsigned>(((spark.colour >> 24) & 0xFF) * a / 255),
                      static_cast<unsigned>(((spark.colour >> 16) & 0xFF) * a / 255),
                      static_cast<unsigned>(((spark.colour >> 8) & 0xFF) * a / 255));
        (void)peluSetElementAttributeValue(view, e, "fill", text);
    }
    (void)Qx_WM_InvalidateRect(Qxgui_PopupMgr_GetWindow(context), nullptr, 0);
}

void fireworksHandleSignalEvent(PELUview* view, tQxPopupContext* context, tQxGoalsState* s, int64_t signal,
                                int64_t time) {
    if (signal == kqx_popup_sig_first_shown) {
        uint32_t primitive = Qx_GfxDriver_AllocPrimitive(256, 2);
        // The new primitive is obtained before the old show is touched, so a failure here leaves a
        // running show intact. The popup then starts no timer and keeps the timeout set by
        // NoticeAction.
        if (primitive < 1) {
            ASSERT_Log(0, reinterpret_cast<uintptr_t>(&fireworksHandleSignalEvent), kQxSource, __LINE__,
                       "fireworksHandleSignalEvent", "primitive");
            return;
        }
        if (s_fw.running) {
            // Only one show runs at a time: the newer one takes over.
            (void)Qx_GfxDriver_FreePrimitive(s_fw.primitive);
        }
        s_fw.primitive = primitive;
        prv_fireworks_init(Qx_Vos_GetTimeMs());
        s_fw.running = true;
        // Two time bases are kept: the event time in s->start decides when the show ends, and the
        // t0 taken from the system clock drives the drawing.
        s->start = time;
        s->elapsed = 0;
        s->run = kqx_goals_running;
        (void)set_timer(view, kFireworksFrameMs, 0);
        (void)Qxgui_PopupMgr_SetTimeout(context, 0);
    } else if (signal == kqx_popup_sig_deleted || signal == kqx_popup_sig_unloaded ||
               signal == kqx_popup_sig_replaced) {
        // Only the popup whose own state says running may tear the show down. One that never
        // started must not free the resources of another's show.
        if (s->run == kqx_goals_running) {
            prv_fireworks_stop(s);
        }
    }
}

void prv_fireworks_timer_event(PELUview* view, tQxPopupContext* context, tQxGoalsState* s, int64_t time) {
    if (s->run != kqx_goals_running) {
        // A timer still pending after the stop ends here without being rearmed, which breaks the
        // loop.
        return;
    }
    auto elapsed = static_cast<int32_t>(time - s->start);
    if (elapsed <= kFireworksEndMs) {
        s->elapsed = elapsed;
        prv_fireworks_view_frame(view, context, static_cast<int32_t>(Qx_Vos_GetTimeMs() - s_fw.t0));
        (void)set_timer(view, kFireworksFrameMs, 0);
        return;
    }
    // The stop writes to the popup's private state and frees the driver handles, so it comes
    // before the request that may end that popup.
    prv_fireworks_stop(s);
    (void)Qxgui_PopupMgr_RequestDiscard(context);
}

// ---- rainbow ----

constexpr int32_t kRainbowEndMs = 5866;
// The pause between two rainbow steps. Positions follow from the elapsed time, so a late tick
// makes a bigger step but does not lengthen the show.
constexpr int64_t kRainbowStepMs = 33;
constexpr uint32_t kModules = 16;
constexpr uint32_t kStripes = 16;
constexpr int32_t kStripeMoveMs = 800;

// A colour and the phase it applies above. A table lists its thresholds in descending order, its
// first threshold doubles as the length of the colour cycle, and the final -1 catches phase 0.
struct tColourStop {
    int32_t threshold;
    uint32_t rgb;
};
constexpr tColourStop kGreenStripes[] = {{300, 0x00BC58}, {267, 0x00C058}, {233, 0x00C058}, {200, 0x00C458},
                                         {167, 0x00C060}, {133, 0x00BC68}, {100, 0x00B458}, {67, 0x00AC48},
                                         {33, 0x00B450},  {0, 0x00BC58},   {-1, 0x00BC58}};
constexpr tColourStop kGreenSolid[] = {{300, 0x00B458}, {0, 0x00B458}, {-1, 0x00B458}};
constexpr tColourStop kRainbow[] = {{333, 0x28D0F0}, {300, 0x28D0F0}, {267, 0x28FCE8}, {233, 0x90F090},
                                    {200, 0xF8E038}, {167, 0xF89878}, {133, 0xF850B8}, {100, 0xB828D8},
                                    {67, 0x7800F8},  {33, 0x5050F8},  {0, 0x28A0F8},   {-1, 0x28A0F8}};
constexpr tColourStop kBlack[] = {{300, 0x000000}, {0, 0x000000}, {-1, 0xFFFFFF}};

// Phased tells whether each stripe shifts the colour cycle by its own offset from kStripePairs.
// Without it the stripes of a module change together.
struct tStripeTable {
    const tColourStop* stops;
    uint32_t count;
    bool phased;
};
constexpr tStripeTable kTableGreenStripes{kGreenStripes, sizeof(kGreenStripes) / sizeof(kGreenStripes[0]), true};
constexpr tStripeTable kTableGreenSolid{kGreenSolid, sizeof(kGreenSolid) / sizeof(kGreenSolid[0]), true};
constexpr tStripeTable kTableRainbow{kRainbow, sizeof(kRainbow) / sizeof(kRainbow[0]), true};
constexpr tStripeTable kTableBlack{kBlack, sizeof(kBlack) / sizeof(kBlack[0]), false};

struct tModuleDef {
    int32_t start;  // -1: not animated
    const tStripeTable* table;
};
// The index is the module's position among the children of "popup", so adding or moving a child in
// the view shifts the whole schedule. The rows with -1 hold the places of children that are left
// alone and need no table.
constexpr tModuleDef kModuleDefs[kModules] = {
    {-1, nullptr},
    {1333, &kTableGreenStripes},
    {1467, &kTableGreenSolid},
    {1567, &kTableGreenStripes},
    {3967, &kTableGreenStripes},
    {4100, &kTableGreenSolid},
    {4200, &kTableGreenStripes},
    {-1, nullptr},
    {0, &kTableRainbow},
    {300, &kTableBlack},
    {400, &kTableRainbow},
    {533, &kTableBlack},
    {700, &kTableBlack},
    {633, &kTableRainbow},
    {4333, &kTableBlack},
    {4533, &kTableRainbow},
};
// For each stripe, the delay in milliseconds before it moves and the offset of its colour cycle.
// The uneven delays make the stripes sweep in one after another; the longest is 533.
constexpr int32_t kStripePairs[kStripes][2] = {{133, 0},   {533, 0}, {500, 267}, {200, 67},  {433, 133}, {0, 267},
                                               {100, 133}, {67, 67}, {233, 267}, {167, 200}, {400, 267}, {467, 200},
                                               {33, 0},    {367, 0}, {300, 200}, {267, 133}};

// The y of the cubic Bezier curve (0, 0), (0.5, 0), (0.5, 1), (1, 1) at x.
float prv_bezier(float x) {
    float lo = 0;
    float hi = 1;
    float t = x;
    for (int i = 0; i < 20; ++i) {
        t = (lo + hi) / 2;
        float u = 1 - t;
        float bx = 1.5f * u * u * t + 1.5f * u * t * t + t * t * t;
        (bx < x ? lo : hi) = t;
    }
    float u = 1 - t;
    return 3 * u * t * t + t * t * t;
}

// Returns the first stop whose threshold lies below the phase. In the green stripes table, phase
// 150 passes over 300, 267, 233, 200 and 167 and stops at 133.
uint32_t prv_stripe_colour(const tStripeTable& table, int32_t phase) {
    for (uint32_t i = 0; i < table.count; ++i) {
        if (table.stops[i].threshold < phase) {
            return table.stops[i].rgb;
        }
    }
    return table.stops[table.count - 1].rgb;
}

// The module and stripe handle cache: the modules under "popup" and the stripes
// of each, found on the first step after a start and used by every step after
// it. A module record's cache holds an entry for each of its sixteen stripes.
struct tStripeEntry {
    // An offset rather than a handle: handles are temporary and get released after each pass, so
    // every step makes a new one from this offset.
    PELUelementOffset rect;
    uint32_t pair;  // the stripe's (delay, phase) row
};
constexpr uint32_t kStripeCacheBytes = kStripes * sizeof(tStripeEntry);
static_assert(kStripeCacheBytes == 128, "a module caches sixteen stripes");
struct tModuleRecord {
    PELUelementOffset module;
    uint32_t stripe_count;
    uint32_t cache_bytes;
    tStripeEntry stripes[kStripes];
};
struct tModuleCache {
    PELUelementOffset popup;
    uint32_t count;
    tModuleRecord modules[kModules];
};
// Shared by all rainbow popups. RainbowAnimate checks the stored popup offset and the state's
// modules field before it relies on the contents.
tModuleCache s_module_cache;
// Copied into each record when the cache is filled, so a new value takes effect at the next fill
// and not in a cache already built.
uint32_t s_stripe_cache_bytes = kStripeCacheBytes;

PELUelementOffset prv_offset_of(PELUview* view, PELUelementHandle e) { return get_xml_elem_handle_offset(view, e); }

// Walks "popup" once: at most 16 modules, at most 16 "rect" stripes in each.
void prv_fill_module_cache(PELUview* view, PELUelementHandle popup, tQxGoalsState* s) {
    s_module_cache = {};
    s_module_cache.popup = prv_offset_of(view, popup);
    uint32_t index = 0;
    for (PELUelementHandle module = peluGetFirstChildElement(view, popup, "*"); module != 0 && index < kModules;
         module = peluGetNextSiblingElement(view, module, "*"), ++index) {
        // Children of any tag take an index, which keeps the records in step with kModuleDefs.
        tModuleRecord& record = s_module_cache.modules[index];
        record.module = prv_offset_of(view, module);
        record.cache_bytes = s_stripe_cache_bytes;
        // Only offsets are kept: the walk's stripe handles go back to the pool
        // after each module, so sixteen full modules never run it dry.
        const uint32_t marker = create_temporary_handle_stack(view->glue);
        uint32_t j = 0;
        for (PELUelementHandle rect = peluGetFirstChildElement(view, module, "*"); rect != 0 && j < kStripes;
             rect = peluGetNextSiblingElement(view, rect, "*")) {
            const char* tag = peluGetElementTagName(view, rect);
            if (tag != nullptr && std::strcmp(tag, "rect") == 0) {
                // The pair row is the rank among the "rect" elements. Other children are passed
                // over and use up no row.
                record.stripes[j] = {prv_offset_of(view, rect), j};
                ++j;
            }
        }
        record.stripe_count = j;
        // The stack is released only if one was created; the marker tells the two cases apart.
        if (marker != PELU_HANDLE_STACK_NONE) {
            (void)delete_temporary_handle_stack(view->glue, marker);
        }
    }
    s_module_cache.count = index;
    // A nonzero value marks the cache as filled for this popup's show. prv_rainbow_event sets it
    // back to 0 to force a new walk.
    s->modules = reinterpret_cast<uintptr_t>(&s_module_cache);
    s->module_count = index;
}

bool prv_process_stripes(PELUview* view, const tModuleRecord& record, const tModuleDef& def, int32_t elapsed,
                         int32_t previous);

// One module's stripes: false when none of them moved.
bool ProcessStripeAnimation(PELUview* view, const tModuleRecord& record, const tModuleDef& def, int32_t elapsed,
                            int32_t previous) {
    // The stripe loop relies on room for all sixteen entries, so a record with a smaller recorded
    // size stops here before any stripe is read.
    if (record.cache_bytes < kStripeCacheBytes) {
        QX_Assert_Fatal(kQxSource, __LINE__, "ProcessStripeAnimation", "handle cache");
    }
    // A module's stripe handles live for this module's pass only.
    const uint32_t marker = create_temporary_handle_stack(view->glue);
    // The work is done in a separate function so that its early return on an error still passes
    // through the release of the handle stack below.
    const bool moved = prv_process_stripes(view, record, def, elapsed, previous);
    if (marker != PELU_HANDLE_STACK_NONE) {
        (void)delete_temporary_handle_stack(view->glue, marker);
    }
    return moved;
}

bool prv_process_stripes(PELUview* view, const tModuleRecord& record, const tModuleDef& def, int32_t elapsed,
                         int32_t previous) {
    bool moved = false;
    int32_t d = elapsed - def.start;
    int32_t before = previous - def.start;
    // The first stop's threshold is the cycle length and must be above zero, since the phase is
    // taken modulo it.
    int32_t period = def.table->stops[0].threshold;
    for (uint32_t i = 0; i < record.stripe_count; ++i) {
        const tStripeEntry& stripe = record.stripes[i];
        PELUelementHandle rect = create_temporary_xml_elem_handle(view, stripe.rect);
        int32_t delay = kStripePairs[stripe.pair][0];
        int32_t phase_j = def.table->phased ? kStripePairs[stripe.pair][1] : 0;
        // Until the module has run past the stripe's offset, the phase rests at that offset; after
        // that it counts from zero. With a period of 300 and an offset of 267, d = 100 gives 267
        // and d = 400 gives 133.
        int32_t phase = (d > phase_j ? d - phase_j : phase_j) % period;
        char fill[8];
        // Exactly eight bytes: the hash sign, six hex digits and the terminator. A table colour
        // must therefore stay within 24 bits.
        std::snprintf(fill, sizeof(fill), "#%06X", prv_stripe_colour(*def.table, phase));
        // The first stripe that fails ends the module's pass. If none had moved before it, the
        // caller takes the module as finished and hides it.
        if (rect == 0 || peluSetElementAttributeValue(view, rect, "fill", fill) < 0) {
            glueReportError(22, "ProcessStripeAnimation", __LINE__);
            return moved;
        }
        // The second test grants one last write after the end. With a delay of 133 and steps at
        // 920 and 953, the second step is 820 ms into the move, but the previous one was at 787,
        // so the stripe still gets its final place. Without it the stripe would stop short.
        if (d - delay < kStripeMoveMs + 1 || before - delay < kStripeMoveMs) {
            float p = static_cast<float>(d - delay) / kStripeMoveMs;
            // A stripe still waiting for its delay has a negative p, which is held at 0. It is
            // written at the start position and counts as moved, so the module is not finished too
            // early.
            p = p < 0 ? 0 : (p > 1 ? 1 : p);
            char x[16];
            // Sweeps from x = -675 to x = 325 along the eased curve.
            std::snprintf(x, sizeof(x), "%d", static_cast<int32_t>(-675.0f + 1000.0f * prv_bezier(p)));
            (void)peluSetElementAttributeValue(view, rect, "x", x);
            moved = true;
        }
    }
    return moved;
}

void RainbowAnimate(PELUview* view, tQxPopupContext* context, tQxGoalsState* s, int64_t time) {
    if (s->run != kqx_goals_running) {
        return;
    }
    // Taken before the update, as the stripes need both times to notice that they passed their end
    // between two steps.
    int32_t previous = s->elapsed;
    s->elapsed = static_cast<int32_t>(time - s->start);
    PELUelementHandle popup = QxPopup_FindElement(view, "popup");
    if (popup == 0) {
        glueReportError(22, "RainbowAnimate", __LINE__);
    } else if (s->modules == 0 || s_module_cache.popup != prv_offset_of(view, popup)) {
        // Forgotten at the start, or the view was read again.
        prv_fill_module_cache(view, popup, s);
    }
    // Without the "popup" element no module is animated, but the end time is still checked below,
    // so the popup does not stay up for good.
    const uint32_t count = popup != 0 ? s_module_cache.count : 0;
    for (uint32_t index = 0; index < count; ++index) {
        const tModuleDef& def = kModuleDefs[index];
        // Skips modules that have no animation, are not yet due or are done. The bit test comes
        // before any handle is created, so finished modules cost next to nothing.
        if (def.start < 0 || s->elapsed < def.start || (s->finished_modules & (1u << index)) != 0) {
            continue;
        }
        const tModuleRecord& record = s_module_cache.modules[index];
        PELUelementHandle module = create_temporary_xml_elem_handle(view, record.module);
        if (module == 0) {
            glueReportError(22, "RainbowAnimate", __LINE__);
            break;
        }
        (void)peluSetElementAttributeValue(view, module, "display", "inline");
        if (!ProcessStripeAnimation(view, record, def, s->elapsed, previous)) {
            (void)peluSetElementAttributeValue(view, module, "display", "none");
            // Once hidden, a module is not looked at again in this show; its bit is cleared when
            // the next show starts.
            s->finished_modules |= 1u << index;
        }
    }
    // The limit matches the last movement: the final module starts at 4533, its slowest stripe
    // waits 533 and then moves for 800, which adds up to 5866. Returning without setting the timer
    // ends the loop.
    if (s->elapsed > kRainbowEndMs) {
        s->run = kqx_goals_stopped;
        (void)Qxgui_PopupMgr_RequestDiscard(context);
        return;
    }
    (void)set_timer(view, kRainbowStepMs, 0);
}

void prv_rainbow_event(PELUview* view, tQxPopupContext* context, tQxGoalsState* s, uint32_t code, int64_t value,
                       int64_t time) {
    if (code == kpelu_ev_signal && value == kqx_popup_sig_first_shown) {
        s->start = time;
        s->elapsed = 0;
        s->run = kqx_goals_running;
        s->finished_modules = 0;
        s->popup = QxPopup_FindElement(view, "popup");
        // Forgets the cached modules, so the first step walks the view again and picks up elements
        // that have changed since the last show.
        s->modules = 0;
        // Draws the step for time 0 straight away and, in doing so, arms the timer that keeps the
        // loop going.
        RainbowAnimate(view, context, s, time);
        PELUelementHandle group = QxPopup_FindElement(view, "goal-group");
        for (PELUelementHandle e : {QxPopup_FindElement(view, "background"), group,
                                    group != 0 ? peluGetElementById(view, group, "star-spin", "*") : 0}) {
            if (e != 0) {
                (void)animate_widget(view, get_xml_elem_handle_offset(view, e), 22, 0);
            }
        }
        (void)Qxgui_PopupMgr_SetTimeout(context, 0);
    } else if (code == kpelu_ev_signal && value >= kqx_popup_sig_deleted && value <= kqx_popup_sig_replaced) {
        // Stopping needs nothing more: a timer that still fires finds the run ended and is not
        // rearmed.
        s->run = kqx_goals_stopped;
    } else if (code == kpelu_ev_timer) {
        RainbowAnimate(view, context, s, time);
    }
}

int32_t prv_popup_goals_custom_callback(PELUview* view, int32_t element, tQxPopupContext* context,
                                        const tQxPopupEventArgs* args, uint32_t code) {
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    tQxGoalsState* s = prv_goals(context);
    int64_t value = args != nullptr ? args->value : 0;
    int64_t time = args != nullptr ? args->time : 0;
    // A negative element has no id, so an empty text is used, which keeps strcmp away from an
    // invalid lookup.
    const char* id = element >= 0 ? pelu_elem_id_text(view, element) : "";
    const char* view_id = get_view_id(view);
    view_id = view_id != nullptr ? view_id : "";
    if ((code == kpelu_ev_load || code == kpelu_ev_reload) && args != nullptr && args->second == 2 &&
        (std::strcmp(id, "popup") == 0 || element == static_cast<int32_t>(view->start))) {
        // Done for both views, since they share the goal elements. The load event does not reach
        // the show handlers, which start on the first-shown signal.
        SetGoalDisplay(view, s);
    } else if (std::strcmp(view_id, "rainbow-celebration") == 0) {
        prv_rainbow_event(view, context, s, code, value, time);
    } else if (std::strcmp(view_id, "fireworks-celebration") == 0) {
        if (code == kpelu_ev_signal) {
            fireworksHandleSignalEvent(view, context, s, value, time);
        } else if (code == kpelu_ev_timer) {
            prv_fireworks_timer_event(view, context, s, time);
        } else if (code == kpelu_ev_paint && s->run == kqx_goals_running) {
            prv_fireworks_paint(context);
        }
    }
    // Checked again because the handlers above may have requested the discard, after which the
    // context may no longer be passed on.
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    return Qxgui_Popups_DefaultCallback(view, element, context, code, value);
}

}  // namespace

void Qx_PopupGoals_TakeCelebrationCount(tQxCelebrationCountRecord* record) {
    if (record != nullptr) {
        record->count = s_celebrations;
    }
    // The count is reset even when no record is given, so a call with null simply throws it away.
    s_celebrations = 0;
}

void Qxgui_PopupGoals_ForceView(uint32_t which) { s_forced_view = which; }

// Sets up a show without a popup or a timer, for callers that draw the frames themselves. The
// surface it allocates is released by Qxgui_PopupGoals_FireworksEnd.
void Qxgui_PopupGoals_FireworksInit(uint32_t t0) { prv_fireworks_init(t0); }

uint32_t Qxgui_PopupGoals_FireworksFrame(uint32_t primitive, int32_t elapsed, int32_t width, int32_t height) {
    // Frames should be asked for with rising times after the init, because each burst remembers
    // the time of its first frame.
    return prv_fireworks_frame(primitive, elapsed, width, height);
}

void Qxgui_PopupGoals_SetStripeCacheBytes(uint32_t bytes) {
    // 0 restores the full size. A value below 128 reaches the assert in ProcessStripeAnimation
    // once the cache is filled again.
    s_stripe_cache_bytes = bytes == 0 ? kStripeCacheBytes : bytes;
}

void Qxgui_PopupGoals_RainbowStep(PELUview* view, tQxGoalsState* state, int64_t time) {
    // Does nothing unless the state is marked as running. While it runs, the step also rearms the
    // view's timer.
    RainbowAnimate(view, nullptr, state, time);
}

void Qxgui_PopupGoals_FireworksEnd() {
    // Gives back only the surface. The primitive passed to the frame calls stays with the caller.
    if (s_fw.surface != 0) {
        (void)Qx_GfxDriver_FreeSurface(s_fw.surface);
        s_fw.surface = 0;
    }
}

// The size given here must be that of the type that the functions cast the private data to.
// Celebrate takes its events through the view callback in the last slot, while Goals uses the
// custom callback.
const tQxPopupDescriptor g_qx_popup_celebrate = {
    "Celebrate", &prv_popup_celebrate_notice_action, &prv_celebrate_view_path, nullptr, 8, sizeof(tQxCelebrateState),
    1,           &prv_popup_celebrate_view_callback};
const tQxPopupDescriptor g_qx_popup_goals = {
    "Goals", &NoticeAction, &prv_popup_goals_get_view_path, &prv_popup_goals_custom_callback, 8, sizeof(tQxGoalsState),
    0,       nullptr};

// Looks up the descriptor for the status popups, and answers null for any other id, which callers
// must be ready for.
const tQxPopupDescriptor* Qxgui_PopupsStatus_Descriptor(uint8_t popup_id) {
    switch (popup_id) {
        case kqx_popup_celebrate: return &g_qx_popup_celebrate;
        case kqx_popup_goals: return &g_qx_popup_goals;
        case kqx_popup_aod_clock: return &g_qx_popup_aod_clock;
        case kqx_popup_aod_off_hours: return &g_qx_popup_aod_off_hours;
        case kqx_popup_battery: return &g_qx_popup_battery;
        case kqx_popup_battery_temperature: return &g_qx_popup_battery_temperature;
        case kqx_popup_charger_fault: return &g_qx_popup_charger_fault;
        case kqx_popup_sys_critical_battery: return &g_qx_popup_sys_critical_battery;
        default: return nullptr;
    }
}
