// The activity tiles of the today widgets: steps, floors, distance, calories
// and active zone minutes (core), heart rate, hourly activity and exercise
// (advanced). Each draws today's figures into its tile through the toolkit.
#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/lib/qx_apps_lib_locale.h"
#include "products/common/src/qx_apps/widget_tray/wgt_today.h"
#include "products/common/src/qx_apps/widget_tray/wgt_today_data.h"
#include "products/common/src/qx_apps/widget_tray/wgt_today_tile.h"
#include "qx_private/qx_public_api/qxpub_activity.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

namespace {

// Passed to the source's day readings such as steps, elevation, calories and distance.
constexpr uint8_t kToday = 1;
// The to-go words come in two parts, so the amount can be printed between them; the over text
// simply follows its amount.
constexpr uint32_t kStrToGo = 30523175, kStrToGoTail = 43459650, kStrOver = 57171052;
// Shown by the hourly tile when the feature is unavailable, and by the exercise tile when its
// record has neither goal nor progress.
constexpr int32_t kStrNoHourly = 651563748;
// The exercise tile reads this value in weekly_goal or progress as "not set", which is not the
// same as a progress of 0.
constexpr uint32_t kNone = 0xFF;

// Each reading asks for the source again, so the renderers in this file keep no pointer to it
// between calls.
const tWgtTodaySource* prv_src() { return Wgt_Today_Source(); }

// Puts the same no-data text into the value and the footer and leaves the other fields of rec
// alone, so rec must have been through Qxapp_Switcher_InitTileText first.
void prv_no_data(PELUview* view, tQxTileText* rec) {
    const char* t = Qxapp_Switcher_AppText(view, QX_TILE_NO_DATA_TEXT);
    std::snprintf(rec->value, sizeof(rec->value), "%s", t);
    std::snprintf(rec->footer, sizeof(rec->footer), "%s", t);
}

// The distance unit setting: 1 kilometres, anything else miles.
uint32_t prv_distance_unit() {
    uint32_t unit = 0;
    uint32_t length = 0;
    // A failed read counts as unit 0, whatever the call may have left in the variable.
    if (prv_src()->distance_unit(&unit, sizeof(unit), &length) != kqx_ok) {
        unit = 0;
    }
    // Any setting other than kilometres becomes 0 here, so the formatter and the unit label are
    // handed only these two values.
    return unit == QX_LOCALE_UNIT_KM ? QX_LOCALE_UNIT_KM : 0;
}

// Hundredths of the unit rounded from millimetres, as the unit label rounds
// them: through 1/128 of a unit 995 m would read 0.99 beside the "1.00" label.
void prv_distance_text(char* buffer, uint32_t size, uint32_t mm, uint32_t unit) {
    // Emptied first because callers pass uninitialised arrays and the formatter's status is
    // ignored; if it writes nothing, the text is blank instead of stray bytes.
    buffer[0] = '\0';
    (void)Qxapps_Lib_LocaleFormatDistance(buffer, size, mm, kqx_locale_digits_alternate_but_leading_one, unit);
}

// Footer and progress of a goal tile from the value, the goal and the text
// of the remaining amount; the goal tile's status.
int32_t prv_goal_tile(PELUview* view, PELUelementHandle tile, tQxTileText* rec, int64_t value, int64_t goal,
                      const char* amount, uint32_t met_text) {
    // The caller passes amount as the size of this difference without a sign, because the branches
    // below pick the words that give the direction. At 7500 of 10000 the amount is 2500 and stands
    // between the two to-go parts; at 12000 it is 2000, followed by the over text.
    const int64_t diff = goal - value;
    if (diff >= 1) {
        std::snprintf(rec->footer, sizeof(rec->footer), "%s%s%s", Qxapp_Switcher_SysText(kStrToGo), amount,
                      Qxapp_Switcher_SysText(kStrToGoTail));
    } else if (diff < 0) {
        std::snprintf(rec->footer, sizeof(rec->footer), "%s %s", amount, Qxapp_Switcher_SysText(kStrOver));
    } else {
        // Only an exact hit gets here, and met_text is the one wording that differs between the
        // tiles sharing this function.
        std::snprintf(rec->footer, sizeof(rec->footer), "%s", Qxapp_Switcher_SysText(met_text));
    }
    const uint32_t g = static_cast<uint32_t>(goal);
    // A goal of 0 would divide by zero, so it gives 0 percent. The result is not capped here: 7500
    // of 10000 gives 75, and 12000 of 10000 gives 120.
    const uint32_t progress = g == 0 ? 0 : static_cast<uint32_t>(static_cast<uint32_t>(value) * 100u / g);
    return Qxapp_Switcher_SetGoalTileUi(view, tile, progress, rec);
}

// Shared by the steps, floors and calories tiles, whose figures are plain integers. It formats the
// value and the distance from the goal, then leaves footer, progress and drawing to prv_goal_tile.
// Distance has its own path because its texts depend on the unit.
int32_t prv_count_tile(PELUview* view, PELUelementHandle tile, int64_t value, int64_t goal, uint32_t met_text) {
    tQxTileText rec;
    Qxapp_Switcher_InitTileText(&rec);
    Qxapp_Switcher_FormatInt(rec.value, sizeof(rec.value), static_cast<int32_t>(value));
    // The 64-bit signed parameters let this go below zero once the goal is passed; in unsigned
    // arithmetic it would wrap to a huge amount.
    const int64_t diff = goal - value;
    char amount[QX_TILE_TEXT_SIZE];
    Qxapp_Switcher_FormatInt(amount, sizeof(amount), static_cast<int32_t>(diff < 0 ? -diff : diff));
    return prv_goal_tile(view, tile, &rec, value, goal, amount, met_text);
}

// Lights the first lit segments and clears the rest up to count, so marks from an earlier draw do
// not stay. A segment the markup lacks is skipped. The dial handle stays the caller's to release.
void prv_set_segments(PELUview* view, PELUelementHandle dial, uint32_t count, uint32_t lit) {
    for (uint32_t i = 0; i < count; ++i) {
        char id[16];
        std::snprintf(id, sizeof(id), "segment-%u", i);
        const PELUelementHandle s = Qxapp_Switcher_Child(view, dial, id);
        if (s != 0) {
            (void)peluSetWidgetValue(view, s, i < lit ? 1 : 0, 0);
            (void)peluDeleteElementHandle(view, s);
        }
    }
}

// Shows one of the tile's two dials and hides the other (only when both are
// there, for the hourly tile).
void prv_pick_dial(PELUview* view, PELUelementHandle tile, bool segmented, bool both = false) {
    // Both handles are fetched and released inside this function, so a caller that goes on to fill
    // the dial has to fetch its own.
    const PELUelementHandle seg = Qxapp_Switcher_Child(view, tile, "segmented-progress-dial");
    const PELUelementHandle dial = Qxapp_Switcher_Child(view, tile, "tile-progress-dial");
    // With both set, a tile that has just one of the dials keeps it as it is; hiding it could
    // leave the tile with no dial at all.
    if (!both || (seg != 0 && dial != 0)) {
        Qxapp_Switcher_SetElementShown(view, seg, segmented);
        Qxapp_Switcher_SetElementShown(view, dial, !segmented);
    }
    if (seg != 0) (void)peluDeleteElementHandle(view, seg);
    if (dial != 0) (void)peluDeleteElementHandle(view, dial);
}

// ---- hourly activity ----
int32_t prv_hourly_current(PELUview* view, PELUelementHandle tile) {
    // The three word forms from which the plural picker chooses by the number of steps.
    static const int32_t kStepUnits[3] = {794832075, 791162052, 789589185};
    prv_pick_dial(view, tile, false, true);
    const uint32_t steps = prv_src()->hourly_steps_this_hour();
    const uint32_t goal = prv_src()->hourly_step_goal();
    tQxTileText rec;
    Qxapp_Switcher_InitTileText(&rec);
    Qxapp_Switcher_FormatInt(rec.value, sizeof(rec.value), static_cast<int32_t>(steps));
    std::snprintf(
        rec.value_label, sizeof(rec.value_label), "%s",
        Qxapp_Switcher_AppText(view, Qxapp_Switcher_PickPluralStrId(kStepUnits, static_cast<int32_t>(steps))));
    // Testing this first keeps the unsigned subtraction below from wrapping when the steps have
    // passed the goal.
    if (steps < goal) {
        char missing[QX_TILE_TEXT_SIZE];
        Qxapp_Switcher_FormatInt(missing, sizeof(missing), static_cast<int32_t>(goal - steps));
        const int n = std::snprintf(rec.footer, sizeof(rec.footer), "%s%s%s", Qxapp_Switcher_SysText(kStrToGo), missing,
                                    Qxapp_Switcher_SysText(kStrToGoTail));
        // snprintf returns the length the full text would have had, so a result at or above the
        // buffer size means it was cut. That is only logged, and the shortened footer is still
        // drawn.
        if (n < 0 || static_cast<size_t>(n) >= sizeof(rec.footer)) {
            Qxapp_Switcher_Log("Footer string truncated or failed");
        }
    } else {
        std::snprintf(rec.footer, sizeof(rec.footer), "%s", Qxapp_Switcher_AppText(view, 402563796));
    }
    // With no goal the dial stays at 0 instead of dividing by zero. For example, 150 steps of 250
    // give 60 percent.
    const uint32_t progress = goal < 1 ? 0 : steps * 100u / goal;
    return Qxapp_Switcher_SetGoalTileUi(view, tile, progress, &rec);
}

// Draws one segment per hour and counts the met hours from their states. It returns 3 when there
// is no hour to show or the segmented dial is missing, 1 when the count text fails, and otherwise
// the status of the tile drawing.
int32_t prv_hourly_hours(PELUview* view, PELUelementHandle tile) {
    static const int32_t kHourUnits[3] = {396755555, 883358562, 631699554};
    // This figure sets how many segments the dial has and how many hours are looked at. The number
    // shown as met is counted separately in the loop below.
    const uint32_t hours = prv_src()->hourly_hours_met();
    prv_pick_dial(view, tile, true, true);
    const PELUelementHandle dial = Qxapp_Switcher_Child(view, tile, "segmented-progress-dial");
    // Leaving here on zero hours also protects the percentage at the end, which divides by hours.
    if (hours == 0 || dial == 0) {
        if (dial != 0) (void)peluDeleteElementHandle(view, dial);
        return 3;
    }
    (void)peluSetWidgetValue(view, dial, static_cast<int32_t>(hours), 0);
    uint32_t met = 0;
    for (uint32_t i = 0; i < hours; ++i) {
        const uint32_t state = prv_src()->hourly_hour_state(i);
        if (state > 1) {
            continue;  // states 2 and 3 keep what the markup draws
        }
        // Segment ids count from 0 in the same order as the source's hours, so hour 3 drives
        // "segment-3".
        char id[24];
        std::snprintf(id, sizeof(id), "segment-%u", i);
        const PELUelementHandle s = Qxapp_Switcher_Child(view, dial, id);
        if (s != 0) {
            (void)peluSetWidgetValue(view, s, static_cast<int32_t>(state), 0);
            (void)peluDeleteElementHandle(view, s);
        }
        // Only states 0 and 1 get this far, so adding the state counts the met hours. States 1, 0,
        // 1 and 2 over four hours make 2.
        met += state;
    }
    // The highlight plays only when every hour was met; a single hour in state 0, 2 or 3 gives the
    // other event. It has to run before the dial handle is released.
    Qxapp_Switcher_Animate(view, dial, met == hours ? kQxTileEvHighlight : kQxTileEvUnhighlight);
    (void)peluDeleteElementHandle(view, dial);
    tQxTileText rec;
    Qxapp_Switcher_InitTileText(&rec);
    Qxapp_Switcher_FormatInt(rec.value, sizeof(rec.value), static_cast<int32_t>(met));
    std::snprintf(rec.value_label, sizeof(rec.value_label), "%s",
                  Qxapp_Switcher_AppText(view, Qxapp_Switcher_PickPluralStrId(kHourUnits, static_cast<int32_t>(met))));
    // A second record serves only to obtain the wording of "met of hours"; its pieces are joined
    // into the footer of the record that is drawn.
    tQxTileText count;
    Qxapp_Switcher_InitTileText(&count);
    if (Qxapp_Switcher_SetCountText(view, met, hours, &count) != 0) {
        return 1;
    }
    Qxapp_Switcher_Format(rec.footer, sizeof(rec.footer), "%s %s %s %s", count.value, count.value_label,
                          count.second_value, Qxapp_Switcher_SysText(161092492));
    // met cannot exceed hours, so this stays within 0 to 100; 7 of 9 hours give 77.
    return Qxapp_Switcher_SetGoalTileUi(view, tile, met * 100u / hours, &rec);
}

}  // namespace

uint16_t Wgt_Today_CaloriesGoal(uint32_t threshold, uint16_t bmr) {
    // The product is taken in 64 bits because threshold times bmr can exceed 32 bits, and adding
    // half the divisor rounds to the nearest kilocalorie. A threshold of 133333 with a bmr of 1500
    // gives 199999500, plus 50000, divided by 100000: 2000, where plain division would give 1999.
    return static_cast<uint16_t>((static_cast<uint64_t>(threshold) * bmr + 50000u) / 100000u);
}

// Like the other tiles with a goal, it answers 22 to a null view or a zero tile before reading any
// data.
int32_t Wgt_Today_RenderSteps(PELUview* view, PELUelementHandle tile) {
    if (view == nullptr || tile == 0) return 22;
    return prv_count_tile(view, tile, prv_src()->steps(kToday), prv_src()->goal_threshold(kWgtGoalSteps), 99915181);
}

// The source gives both today's figure and the goal as elevations. Both go through the same
// conversion, so the difference and the percentage are worked out in whole floors.
int32_t Wgt_Today_RenderFloors(PELUview* view, PELUelementHandle tile) {
    if (view == nullptr || tile == 0) return 22;
    const uint16_t floors = Qxpub_Activity_ElevationToFloors(prv_src()->elevation(kToday));
    const uint16_t goal =
        Qxpub_Activity_ElevationToFloors(static_cast<uint16_t>(prv_src()->goal_threshold(kWgtGoalFloors)));
    return prv_count_tile(view, tile, floors, goal, 557029648);
}

int32_t Wgt_Today_RenderCalories(PELUview* view, PELUelementHandle tile) {
    if (view == nullptr || tile == 0) return 22;
    const int16_t calories = static_cast<int16_t>(prv_src()->calories(kToday));
    // The stored threshold is not in kilocalories, so it has to be scaled by the basal rate before
    // it can be compared with today's figure.
    const uint16_t goal = Wgt_Today_CaloriesGoal(prv_src()->goal_threshold(kWgtGoalCalories), prv_src()->bmr());
    return prv_count_tile(view, tile, calories, goal, 388626287);
}

int32_t Wgt_Today_RenderDistance(PELUview* view, PELUelementHandle tile) {
    if (view == nullptr || tile == 0) return 22;
    const uint32_t unit = prv_distance_unit();
    const uint32_t distance = prv_src()->distance(kToday);
    const uint32_t goal = prv_src()->goal_threshold(kWgtGoalDistance);
    tQxTileText rec;
    Qxapp_Switcher_InitTileText(&rec);
    // Only the texts are converted to the chosen unit. The comparison and the percentage in
    // prv_goal_tile work on the raw distances, so rounding of the text cannot change which footer
    // is chosen.
    prv_distance_text(rec.value, sizeof(rec.value), distance, unit);
    std::snprintf(rec.value_label, sizeof(rec.value_label), "%s",
                  Qxapp_Switcher_SysText(Qxapp_Switcher_GetDistanceUnitStrId(distance, unit)));
    char amount[QX_TILE_TEXT_SIZE];
    // The larger figure comes first because both are unsigned; the other way round the difference
    // would wrap.
    prv_distance_text(amount, sizeof(amount), goal > distance ? goal - distance : distance - goal, unit);
    return prv_goal_tile(view, tile, &rec, distance, goal, amount, 565902180);
}

int32_t Wgt_Today_RenderAzm(PELUview* view, PELUelementHandle tile) {
    if (view == nullptr || tile == 0) return 22;
    const PELUelementHandle primary = Qxapp_Switcher_Child(view, tile, "azm-primary");
    const PELUelementHandle dial = Qxapp_Switcher_Child(view, tile, "tile-progress-dial");
    // The swap happens only when both elements exist, so a tile without "azm-primary" keeps its
    // ordinary dial.
    if (primary != 0 && dial != 0) {
        Qxapp_Switcher_SetElementShown(view, primary, true);
        Qxapp_Switcher_SetElementShown(view, dial, false);
    }
    if (primary != 0) (void)peluDeleteElementHandle(view, primary);
    if (dial != 0) (void)peluDeleteElementHandle(view, dial);
    const uint16_t minutes = prv_src()->azm(kToday);
    tQxTileText rec;
    Qxapp_Switcher_InitTileText(&rec);
    if (Qxapp_Switcher_SetCountText(view, minutes, prv_src()->goal_threshold(kWgtGoalAzm), &rec) != 0) {
        return 1;
    }
    const PELUelementHandle subtitle = Qxapp_Switcher_Child(view, tile, "subtitle-azm");
    // The footer is taken from the text already held by the tile's "subtitle-azm" element. If that
    // element is missing or cannot be read, the bare number of minutes replaces it.
    if (subtitle == 0 ||
        peluGetElementAttributeValue(view, subtitle, "text-buffer", rec.footer, sizeof(rec.footer)) != 0) {
        Qxapp_Switcher_FormatInt(rec.footer, sizeof(rec.footer), minutes);
    }
    if (subtitle != 0) (void)peluDeleteElementHandle(view, subtitle);
    // The percentage comes ready from the source instead of being worked out from minutes and
    // goal, and the same figure feeds both the tile and its ring.
    const uint8_t progress = prv_src()->goal_progress(kWgtGoalAzm);
    if (Qxapp_Switcher_SetGoalExtendedTileUi(view, tile, progress, &rec) != 0) {
        return 1;
    }
    const PELUelementHandle ring = Qxapp_Switcher_Child(view, tile, "dial");
    if (ring != 0) {
        (void)peluSetWidgetValue(view, ring, progress, 0);
        (void)peluDeleteElementHandle(view, ring);
    }
    return 0;
}

// A missing argument returns 1 here, not the 22 of the other tiles. Past that check the function
// returns 0 even when drawing fails, since the failure is only logged.
int32_t Wgt_Today_RenderHeartRate(PELUview* view, PELUelementHandle tile, tQxGuiAppContext* context) {
    if (view == nullptr || tile == 0 || context == nullptr) return 1;
    tQxTileText rec;
    Qxapp_Switcher_InitTileText(&rec);
    tQxAppsHrSample sample = {};
    prv_src()->hr_last_sample(context, &sample);
    // The zone is asked for only with a valid sample. The 0 used otherwise lights nothing, because
    // the segments test the sample's validity as well.
    const uint8_t zone = sample.valid != 0 ? prv_src()->hr_sample_zone(&sample) : 0;
    const PELUelementHandle dial = Qxapp_Switcher_Child(view, tile, "segmented-progress-dial");
    if (dial != 0) {
        // The same number sizes the dial and bounds the loop, so custom zones leave no fourth
        // segment to fill.
        const uint32_t count = prv_src()->hr_custom_zones() ? 3 : 4;
        (void)peluSetWidgetValue(view, dial, static_cast<int32_t>(count), 0);
        // The segments run round the dial from its bottom, the lowest zone first.
        for (uint32_t i = 0; i < count; ++i) {
            char id[16];
            // With four segments, zones 0, 1, 2 and 3 land on segments 2, 3, 0 and 1; with three,
            // zones 0, 1 and 2 land on 1, 2 and 0. A sample in zone 2 of four therefore lights
            // segments 2, 3 and 0.
            std::snprintf(id, sizeof(id), "segment-%u", (count / 2 + i) % count);
            const PELUelementHandle s = Qxapp_Switcher_Child(view, dial, id);
            if (s != 0) {
                (void)peluSetWidgetValue(view, s, sample.valid != 0 && zone >= i ? 1 : 0, 0);
                (void)peluDeleteElementHandle(view, s);
            }
        }
        (void)peluDeleteElementHandle(view, dial);
    }
    // Stays empty when no resting rate is known, which leaves the footer blank beside a valid
    // reading. Without a valid sample this text is not used at all.
    char resting[QX_TILE_TEXT_SIZE] = {};
    const uint8_t rate = prv_src()->resting_heart_rate();
    if (prv_src()->hr_available() && rate != 0) {
        const int n = std::snprintf(resting, sizeof(resting), "%s%d%s", Qxapp_Switcher_SysText(860820617), rate,
                                    Qxapp_Switcher_SysText(27166103));
        if (n < 0 || static_cast<size_t>(n) >= sizeof(resting)) {
            Qxapp_Switcher_Log("Footer string truncated or failed");
        }
    }
    if (sample.valid != 0) {
        std::snprintf(rec.value, sizeof(rec.value), "%d", sample.bpm);
        std::snprintf(rec.value_label, sizeof(rec.value_label), "%s", Qxapp_Switcher_AppText(view, 670922134));
        std::snprintf(rec.footer, sizeof(rec.footer), "%s", resting);
    } else {
        prv_no_data(view, &rec);
    }
    // This tile has no goal, so its progress is a fixed 0.
    if (Qxapp_Switcher_SetGoalTileUi(view, tile, 0, &rec) != 0) {
        Qxapp_Switcher_Log("Failed to set tile UI");
    }
    return 0;
}

int32_t Wgt_Today_RenderHourly(PELUview* view, PELUelementHandle tile) {
    if (view == nullptr || tile == 0) return 22;
    if (!prv_src()->hourly_available()) {
        tQxTileText rec;
        Qxapp_Switcher_InitTileText(&rec);
        // The empty record is drawn before the message is set. A failure here is only logged, and
        // the message's own status is what the caller gets.
        if (Qxapp_Switcher_SetGoalTileUi(view, tile, 0, &rec) != 0) {
            Qxapp_Switcher_Log("Failed to set hourly activity goal text UI");
        }
        return Qxapp_Switcher_SetGoalTileMessage(view, tile, Qxapp_Switcher_AppText(view, kStrNoHourly));
    }
    // The source decides which of the two views is drawn: this hour's steps, or the day's hours as
    // segments.
    const int32_t status =
        prv_src()->hourly_cycle_scenario() ? prv_hourly_current(view, tile) : prv_hourly_hours(view, tile);
    if (status != 0) {
        Qxapp_Switcher_Log("Failed to set hourly activity tile UI");
    }
    return status;
}

int32_t Wgt_Today_RenderExercise(PELUview* view, PELUelementHandle tile) {
    if (view == nullptr || tile == 0) return 22;
    tQxTodayExerciseBasic record = {};
    tQxTileText rec;
    Qxapp_Switcher_InitTileText(&rec);
    int32_t status = 0;
    // A record sent in another week is treated like a failed read, so last week's days are not
    // shown as this week's. The week is compared only after a successful read.
    if (prv_src()->exercise(&record) != kqx_ok ||
        Qxapp_Switcher_GetWeekIndex(record.sent_time) != Qxapp_Switcher_GetWeekIndex(Qx_Vos_GetLocalSeconds(nullptr))) {
        prv_no_data(view, &rec);
        prv_pick_dial(view, tile, false);
        status = Qxapp_Switcher_SetGoalTileUi(view, tile, 0, &rec);
    } else if (record.weekly_goal == kNone && record.progress == kNone) {
        status = Qxapp_Switcher_SetGoalTileUi(view, tile, 0, &rec);
        if (status == 0) {
            prv_pick_dial(view, tile, false);
            status = Qxapp_Switcher_SetGoalTileMessage(view, tile, Qxapp_Switcher_AppText(view, kStrNoHourly));
        }
    } else if (record.progress == kNone || record.progress == 0) {
        const PELUelementHandle dial = Qxapp_Switcher_Child(view, tile, "segmented-progress-dial");
        prv_pick_dial(view, tile, true);
        if (dial != 0) {
            (void)peluSetWidgetValue(view, dial, record.weekly_goal, 0);
            // Lighting 0 segments clears the whole dial while still showing one place for each day
            // of the goal.
            prv_set_segments(view, dial, record.weekly_goal, 0);
            (void)peluDeleteElementHandle(view, dial);
        }
        std::snprintf(rec.footer, sizeof(rec.footer), "%s%d%s", Qxapp_Switcher_AppText(view, 171567948),
                      record.weekly_goal, Qxapp_Switcher_AppText(view, 713640302));
        status = Qxapp_Switcher_SetGoalTileUi(view, tile, 0, &rec);
        if (status == 0) {
            status = Qxapp_Switcher_SetGoalTileMessage(view, tile, Qxapp_Switcher_AppText(view, 849429965));
        }
    } else {
        const uint32_t days = record.progress;
        const uint32_t goal = record.weekly_goal;
        if (Qxapp_Switcher_SetCountText(view, days, goal, &rec) != 0 ||
            !Qxapp_Switcher_CopySysText(556435147, rec.second_value_label, sizeof(rec.second_value_label))) {
            status = 1;
        } else {
            // An exact hit shows the plain dial at 100 percent; falling short or going beyond
            // shows segments.
            if (days == goal) {
                prv_pick_dial(view, tile, false);
                std::snprintf(rec.footer, sizeof(rec.footer), "%s", Qxapp_Switcher_SysText(1032768974));
            } else {
                prv_pick_dial(view, tile, true);
                const PELUelementHandle dial = Qxapp_Switcher_Child(view, tile, "segmented-progress-dial");
                if (dial != 0) {
                    // Going past the goal widens the dial so that every day has a segment. Goal 3
                    // with 5 days gives five segments, all lit, and a progress of 166; goal 5 with
                    // 3 days gives five segments, three lit, and 60.
                    const uint32_t shown = goal > days ? goal : days;
                    (void)peluSetWidgetValue(view, dial, static_cast<int32_t>(shown), 0);
                    prv_set_segments(view, dial, shown, days);
                    Qxapp_Switcher_Animate(view, dial, days >= goal ? kQxTileEvHighlight : kQxTileEvUnhighlight);
                    (void)peluDeleteElementHandle(view, dial);
                }
                std::snprintf(rec.footer, sizeof(rec.footer), "%s",
                              Qxapp_Switcher_SysText(days < goal ? 1010413725 : 351903411));
            }
            const uint32_t progress = goal < 1 ? 0 : days * 100u / goal;
            status = Qxapp_Switcher_SetGoalExtendedTileUi(view, tile, progress, &rec);
        }
    }
    // Whatever the failing step returned, the caller sees only 1.
    if (status != 0) {
        Qxapp_Switcher_Log("Unable to set exercise tile UI");
        return 1;
    }
    return 0;
}
