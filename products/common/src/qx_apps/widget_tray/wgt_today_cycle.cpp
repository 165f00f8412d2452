// The cycle-tracking tile of the today advanced widget: a dial of the current
// cycle with arcs for the period, the fertile window and their overlap and a
// dot for today, a number with its words, and a footer naming the phase.
#include <cmath>
#include <cstdio>

#include "products/common/src/qx_apps/widget_tray/wgt_events.h"
#include "products/common/src/qx_apps/widget_tray/wgt_today.h"
#include "products/common/src/qx_apps/widget_tray/wgt_today_data.h"
#include "products/common/src/qx_apps/widget_tray/wgt_today_tile.h"
#include "qx_private/qx_public_api/qxpub_apps.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

namespace {

constexpr uint8_t kCapFlag = 3;

// Ignores a zero handle, so callers can pass on the result of a lookup without testing it first.
void prv_state(PELUview* view, PELUelementHandle element, bool enable) {
    if (element != 0) {
        (void)peluSetWidgetState(view, element, enable ? kWgtStateEnable : kWgtStateDisable, kCapFlag);
    }
}

// The id is built from the arc's name and the end, such as "period-start". The position is set
// before the cap is enabled, so it does not appear at its old place; a hidden cap keeps its last
// value.
void prv_cap(PELUview* view, PELUelementHandle dial, const char* name, const char* end, int32_t value, bool shown) {
    char id[40];
    std::snprintf(id, sizeof(id), "%s-%s", name, end);
    const PELUelementHandle cap = Qxapp_Switcher_Child(view, dial, id);
    if (cap == 0) {
        return;
    }
    if (shown) {
        (void)peluSetWidgetValue(view, cap, value, kCapFlag);
    }
    prv_state(view, cap, shown);
    (void)peluDeleteElementHandle(view, cap);
}

// An arc of the dial with its two caps; start and sweep -1 hide it.
void prv_set_vantrel_arc(PELUview* view, PELUelementHandle dial, const char* name, int32_t start, int32_t sweep) {
    char id[40];
    std::snprintf(id, sizeof(id), "%s-arc", name);
    const PELUelementHandle arc = Qxapp_Switcher_Child(view, dial, id);
    // The angles belong to the arc's "background" child, while showing and hiding applies to the
    // arc itself, so both must be found before anything is changed.
    const PELUelementHandle background = Qxapp_Switcher_Child(view, arc, "background");
    if (arc != 0 && background != 0) {
        // A sweep that rounds to 0 hides the arc just as -1 does, and its caps with it.
        const bool shown = sweep >= 1;
        prv_state(view, arc, shown);
        char number[16];
        std::snprintf(number, sizeof(number), "%d", start);
        (void)peluSetElementAttributeValue(view, background, "start-angle", number);
        std::snprintf(number, sizeof(number), "%d", sweep);
        (void)peluSetElementAttributeValue(view, background, "sweep-angle", number);
        // The caps sit 2 inside each end of the arc: a start of 0 and a sweep of 64 put them at 2
        // and 62.
        prv_cap(view, dial, name, "start", start + 2, shown);
        prv_cap(view, dial, name, "end", start + sweep - 2, shown);
    }
    if (background != 0) (void)peluDeleteElementHandle(view, background);
    if (arc != 0) (void)peluDeleteElementHandle(view, arc);
}

// Sets the "text-buffer" attribute, whereas the footer helper below goes through the widget text
// call. An element the tile lacks is skipped.
void prv_text_buffer(PELUview* view, PELUelementHandle tile, const char* id, const char* text) {
    const PELUelementHandle e = Qxapp_Switcher_Child(view, tile, id);
    if (e != 0) {
        (void)peluSetElementAttributeValue(view, e, "text-buffer", text);
        (void)peluDeleteElementHandle(view, e);
    }
}

void prv_footer(PELUview* view, PELUelementHandle tile, const char* text) {
    const PELUelementHandle e = Qxapp_Switcher_Child(view, tile, "tile-footer");
    if (e != 0) {
        (void)peluSetWidgetText(view, e, nullptr, nullptr, text);
        (void)peluDeleteElementHandle(view, e);
    }
}

void prv_value_of(PELUview* view, PELUelementHandle tile, const char* id, int32_t value) {
    const PELUelementHandle e = Qxapp_Switcher_Child(view, tile, id);
    if (e != 0) {
        (void)peluSetWidgetValue(view, e, value, 0);
        (void)peluDeleteElementHandle(view, e);
    }
}

int32_t prv_day(int32_t t) {
    // Turns a timestamp into a local calendar day number. Reading it as unsigned keeps late
    // timestamps from turning negative, and the 64-bit sum cannot overflow when the offset is
    // added. At 169200 seconds, 23:00 on day 1, an offset of 7200 gives 176400 / 86400, which is
    // day 2.
    return static_cast<int32_t>((static_cast<int64_t>(static_cast<uint32_t>(t)) + Qx_Vos_GetUtcOffsetSec()) / 86400);
}

// Rounds to the nearest whole degree, with halves going away from zero: 128.57 becomes 129.
int32_t prv_round(float v) { return static_cast<int32_t>(std::lround(v)); }

// Undoes what an earlier draw may have left: the arcs and the dot go, the tile's plain background
// comes back, and value and footer get the no-data text. The dial may be 0, and its handle stays
// the caller's to release.
void prv_no_data(PELUview* view, PELUelementHandle tile, PELUelementHandle dial) {
    if (dial != 0) {
        prv_set_vantrel_arc(view, dial, "period", -1, -1);
        prv_set_vantrel_arc(view, dial, "ovulation", -1, -1);
        prv_set_vantrel_arc(view, dial, "overlap", -1, -1);
        const PELUelementHandle dot = Qxapp_Switcher_Child(view, dial, "vantrel-dot-now");
        prv_state(view, dot, false);
        if (dot != 0) (void)peluDeleteElementHandle(view, dot);
        // This is the arc "dial-background-arc" inside the dial, not the tile's own
        // "dial-background" element, which is enabled just below.
        prv_set_vantrel_arc(view, dial, "dial-background", -1, -1);
    }
    const PELUelementHandle background = Qxapp_Switcher_Child(view, tile, "dial-background");
    prv_state(view, background, true);
    if (background != 0) (void)peluDeleteElementHandle(view, background);
    const char* none = Qxapp_Switcher_AppText(view, QX_TILE_NO_DATA_TEXT);
    prv_text_buffer(view, tile, "tile-value", none);
    prv_footer(view, tile, none);
    prv_value_of(view, tile, "dial-icon", 3);
}

}  // namespace

int32_t Wgt_Today_RenderCycle(PELUview* view, PELUelementHandle tile) {
    if (view == nullptr || tile == 0) return 22;
    const tWgtTodaySource* src = Wgt_Today_Source();
    // Both records start zeroed, so a read that fails without filling the cycle record counts as
    // tracking switched off and hides the tile.
    tQxTodayCycleDetails status = {};
    tQxTodayCycle cycle = {};
    const eQxStatus status_rc = src->cycle_status(&status);
    const eQxStatus cycle_rc = src->cycle(&cycle);
    // Without tracking the tile goes and its texts stay as they are.
    const bool tracking = cycle.enabled != 0;
    Qxapp_Switcher_SetElementShown(view, tile, tracking);
    if (!tracking) {
        return 0;
    }
    const PELUelementHandle dial = Qxapp_Switcher_Child(view, tile, "vantrel-dial");
    // Pending has to be tested before the general failure check further down, which would catch it
    // too and show the message in place of the no-data look.
    if (status_rc == kqx_pending || cycle_rc == kqx_pending) {
        prv_no_data(view, tile, dial);
        if (dial != 0) (void)peluDeleteElementHandle(view, dial);
        return 0;
    }
    const uint32_t now = Qx_Vos_GetRtcSeconds(nullptr);
    const tQxpubPhaseRecord whole = {static_cast<uint32_t>(status.current_start),
                                     static_cast<uint32_t>(status.current_end)};
    const tQxpubPhaseRecord period = {static_cast<uint32_t>(cycle.period_start),
                                      static_cast<uint32_t>(cycle.period_end)};
    const tQxpubPhaseRecord fertile = {static_cast<uint32_t>(cycle.fertile_start),
                                       static_cast<uint32_t>(cycle.fertile_end)};
    // Both figures are needed before any drawing: a negative day or a cycle shorter than one day
    // is turned away below, and that check also keeps the degrees-per-day division from dividing
    // by zero.
    const int32_t cycle_day = Qxpub_Today_DaysSinceStart(&whole, now);
    const int32_t length = Qxpub_Today_CountPhaseDays(&whole);
    if (status_rc != kqx_ok || cycle_rc != kqx_ok || status.phase == 6 || cycle_day < 0 || length < 1) {
        tQxTileText rec;
        Qxapp_Switcher_InitTileText(&rec);
        (void)Qxapp_Switcher_SetGoalTileUi(view, tile, 0, &rec);
        (void)Qxapp_Switcher_SetGoalTileMessage(view, tile, Qxapp_Switcher_AppText(view, 681635376));
        if (dial != 0) (void)peluDeleteElementHandle(view, dial);
        return 0;
    }
    // The plain background gives way to the dial's arcs; it is the element that the pending case
    // switches back on.
    const PELUelementHandle background = Qxapp_Switcher_Child(view, tile, "dial-background");
    prv_state(view, background, false);
    const int32_t phase = status.phase;
    int32_t v = 0;
    int32_t pre = 0, post = 0;
    // Phases 0 to 4 count down to the next boundary: the period's end, the fertile window's start
    // or end, or the next period's start. Phase 5 counts up and shows the day of the cycle, with
    // its own words before and after the number.
    switch (phase) {
        case 0:
        case 1: v = Qxpub_Today_DaysUntilEnd(&period, now); break;
        case 2: v = Qxpub_Today_DaysUntilStart(&fertile, now); break;
        case 3: v = Qxpub_Today_DaysUntilEnd(&fertile, now); break;
        case 4: {
            const tQxpubPhaseRecord next = {static_cast<uint32_t>(status.upcoming_period_start),
                                            static_cast<uint32_t>(status.upcoming_period_end)};
            v = Qxpub_Today_DaysUntilStart(&next, now);
            break;
        }
        case 5:
            v = cycle_day;
            pre = cycle_day == 1 ? 1024655799 : 1022886324;
            post = cycle_day == 1 ? 539407236 : 86421636;
            break;
        default: v = 0; break;
    }
    // The words have one form for exactly 1 and another for every other number, 0 included. A
    // negative countdown is logged and shown as 0.
    if (phase != 5) {
        if (v < 0) {
            ASSERT_Log_Brief(2, reinterpret_cast<uintptr_t>(&Wgt_Today_RenderCycle));
            v = 0;
        }
        pre = v == 1 ? 202663471 : 722756399;
        post = v == 1 ? 517680105 : 515320806;
    }
    prv_text_buffer(view, tile, "tile-value-pre-label", Qxapp_Switcher_AppText(view, pre));
    prv_text_buffer(view, tile, "tile-value-post-label", Qxapp_Switcher_AppText(view, post));
    char number[16];
    std::snprintf(number, sizeof(number), "%d", v);
    prv_text_buffer(view, tile, "tile-value", number);

    char footer[QX_TILE_TEXT_SIZE] = {};
    // Indexed by phase. Slot 1 is only a filler, because the footer of phase 1 carries a number
    // and is put together below.
    static const int32_t kFooters[6] = {408401043, 0, 349074814, 618471834, 859481255, 1027839074};
    if (phase == 1) {
        // In phase 1 the large number counts to the period's end while the footer counts to the
        // end of the fertile window, so the tile shows two different countdowns. A window already
        // over reads as 0.
        const int32_t left = Qxpub_Today_DaysUntilEnd(&fertile, now);
        if (left == 1) {
            std::snprintf(footer, sizeof(footer), "%s%d%s", Qxapp_Switcher_AppText(view, 175493041), 1,
                          Qxapp_Switcher_AppText(view, 33599058));
        } else {
            std::snprintf(footer, sizeof(footer), "%s%d%s", Qxapp_Switcher_AppText(view, 594857137),
                          left < 0 ? 0 : left, Qxapp_Switcher_AppText(view, 30846543));
        }
    } else if (phase >= 0 && phase <= 5) {
        std::snprintf(footer, sizeof(footer), "%s", Qxapp_Switcher_AppText(view, kFooters[phase]));
    }
    prv_footer(view, tile, footer);

    // Phase 5 switches the dial off and draws no arcs. In the other phases the phase number itself
    // is the icon's value.
    if (phase == 5) {
        prv_value_of(view, tile, "dial-icon", 4);
        prv_state(view, dial, false);
    } else if (dial != 0) {
        prv_value_of(view, tile, "dial-icon", phase);
        prv_state(view, dial, true);
        // Degrees per day of the cycle, so that the whole cycle fills the circle. With 28 days a
        // day is about 12.86 degrees, and a period of 5 days sweeps 64.
        const float scale = 360.0f / static_cast<float>(length);
        const int32_t period_days = Qxpub_Today_CountPhaseDays(&period);
        const int32_t fertile_days = Qxpub_Today_CountPhaseDays(&fertile);
        // Counted in local calendar days rather than seconds, so the times of day of the two
        // starts do not shift the arc. A window starting 10 days into a 28-day cycle begins at 129
        // degrees.
        const int32_t f = prv_day(cycle.fertile_start) - prv_day(status.current_start);
        if (period_days < 1) {
            prv_set_vantrel_arc(view, dial, "period", -1, -1);
        } else {
            prv_set_vantrel_arc(view, dial, "period", 0, prv_round(scale * static_cast<float>(period_days)));
        }
        if (fertile_days < 1) {
            prv_set_vantrel_arc(view, dial, "ovulation", -1, -1);
        } else {
            prv_set_vantrel_arc(view, dial, "ovulation", prv_round(scale * static_cast<float>(f)),
                                prv_round(scale * static_cast<float>(fertile_days)));
        }
        if (f >= 0 && f <= period_days) {
            prv_set_vantrel_arc(view, dial, "overlap", prv_round(scale * static_cast<float>(f)),
                                prv_round(scale * static_cast<float>(period_days)));
        } else {
            prv_set_vantrel_arc(view, dial, "overlap", -1, -1);
        }
        const PELUelementHandle dot = Qxapp_Switcher_Child(view, dial, "vantrel-dot-now");
        if (dot != 0) {
            // Uses the same scale as the arcs, so the dot lines up with them: day 14 of 28 stands
            // at 180 degrees.
            const int32_t angle = prv_round(scale * static_cast<float>(cycle_day));
            if (angle >= 0) {
                (void)peluSetWidgetValue(view, dot, angle, kCapFlag);
            }
            prv_state(view, dot, angle >= 0);
            (void)peluDeleteElementHandle(view, dot);
        }
        // Comes last so that the animation starts with the arcs and the dot already in place.
        Qxapp_Switcher_Animate(view, dial, kQxTileEvDial);
    }
    if (background != 0) (void)peluDeleteElementHandle(view, background);
    if (dial != 0) (void)peluDeleteElementHandle(view, dial);
    return 0;
}
