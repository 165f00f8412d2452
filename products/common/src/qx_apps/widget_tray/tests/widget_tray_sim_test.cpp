// The widget tray's settings views, its lists under a finger that lands on a
// button, and the quick settings' ways out, on the real build/quorix-sim
// --headless: each gesture made once and its outcome waited on, in the
// screenshot and in the system application's markup dump.
#include "products/common/src/qx_apps/switcher/tests/switcher_home_journey.h"

namespace {

const Rgb kRowGrey = {48, 48, 48};
// At the end of a settings view its Done button spans these rows down
// kDoneColumn. A list that stops short, by a pixel even, misses them.
const ColourRun kDoneAtEnd = {232, 279};

struct Word {
    const char* parent;
    const char* id;
    const char* text;
};
struct SettingsView {
    int row_y;  // the middle of the widget's row in the edit view
    const char* root;
    const char* title;
    std::vector<Word> words;
    const char* to_end;  // the one gesture that takes its list to the end ("" when it fits the screen)
    bool by_swipe;       // leaves by the back swipe, else by Done
};

// Opens a widget's settings view from the edit view: it is drawn whole, its
// title, its switch (on) and its rows with their words; its list is taken to
// the end, where Done is; Done, or the back swipe from the left edge, puts it
// away and the edit view is in front again.
void OpenSettingsAndGoBack(HomeJourney* watch, const std::string& step, const SettingsView& v) {
    SCOPED_TRACE(step + " " + v.root);
    watch->Tap(168, v.row_y);
    std::string dump = watch->DumpUntil(step, std::string("<svg id='") + v.root + "'");
    ASSERT_EQ(TopView(dump), v.root);
    EXPECT_EQ(TextBelow(dump, "settings-title", "settings-title-text"), v.title);
    EXPECT_EQ(TextBelow(dump, "main-switch", "main-switch-text"), "Show in tray");
    EXPECT_EQ(AttributeIn(dump, "main-switch", "value"), "1") << "the widget is on";
    EXPECT_EQ(TextBelow(dump, "settings-done", "button-done-text"), "Done");
    for (const Word& w : v.words) {
        EXPECT_EQ(TextBelow(dump, w.parent, w.id), w.text) << w.parent;
    }
    EXPECT_EQ(MissedTexts(dump), "") << "texts left as their names";
    const std::vector<uint8_t> shot = Settled(watch, step);
    EXPECT_GT(CountColour(shot, kRowGrey), 10000u) << "the rows";
    EXPECT_GT(BrightIn(shot, 100, 36, 136, 30), 100u) << "the title's word";
    EXPECT_GT(BrightIn(shot, 48, 100, 140, 50), 300u) << "the switch's words";
    EXPECT_GT(CountColour(shot, kButtonBlue), 1000u) << "the switch shows it is on";

    if (v.to_end[0] != '\0') {
        watch->Console(v.to_end);
    }
    const ColourRun done = RunRestsAt(watch, step + "-end", kDoneColumn, kButtonBlue, kDoneAtEnd);
    ASSERT_EQ(done.first, kDoneAtEnd.first) << "the list is short of its end";
    ASSERT_EQ(done.last, kDoneAtEnd.last);
    dump = watch->Dump(step + "-end");
    EXPECT_EQ(TopView(dump), v.root) << "the button under the finger was pressed";
    if (std::string(v.root) == "today-core-settings-view") {
        EXPECT_EQ(AttributeIn(dump, "distance-tile", "display"), "inline") << "the drag removed a tile";
    }
    if (v.by_swipe) {
        watch->Console("gfx csr 2 168 330");
    } else {
        watch->Tap(168, (kDoneAtEnd.first + kDoneAtEnd.last) / 2);
    }
    dump = watch->DumpUntil(step + "-back", "<svg id='widget-edit-svg'");
    ASSERT_EQ(TopView(dump), "widget-edit-svg");
    // Above the row's word, inside its button.
    EXPECT_EQ(PixelAt(Settled(watch, step + "-back"), 120, v.row_y - 20), kRowGrey) << "the edit view is drawn";
}

// The edit view reached from the tray's end by "Manage widgets".
bool OpenTheEditView(HomeJourney* watch) {
    if (!OpenTrayAtItsEnd(watch, "edit-tray")) {
        return false;
    }
    watch->Tap(168, (kManageAtEnd.first + kManageAtEnd.last) / 2);
    return TopView(watch->DumpUntil("edit", "<svg id='widget-edit-svg'")) == "widget-edit-svg";
}

// A slow drag that starts in the middle of the bottom row's button, and a
// fling from there for a list longer than such a drag.
const char kSlowToEnd[] = "gfx suc 1500 0 330 5 24";
const char kFlingToEnd[] = "gfx suc f 0 330 5 10";

// Each settings view of the widgets a fresh watch shows, opened from the edit
// view, drawn whole and put away by Done or the back swipe.
TEST(WidgetTraySim, EachSettingsViewDrawsItsWordsAndDoneOrTheBackSwipeReturnsToTheEditView) {
    HomeJourney watch(false);
    ASSERT_TRUE(watch.StartAtTheClock("set-clock")) << watch.sim_.output;
    ASSERT_TRUE(OpenTheEditView(&watch));
    const SettingsView views[] = {
        {108,
         "weather-settings-view",
         "Weather",
         {{"radio-dont-display", "radio-text", "Current weather"},
          {"radio-hourly-forecast", "radio-text", "Hourly forecast"},
          {"radio-multi-location", "text-multi-location", "More locations"}},
         kSlowToEnd,
         false},
        {180,
         "today-core-settings-view",
         "Today",
         {{"steps-tile", "tile-title", "Steps"},
          {"distance-tile", "tile-title", "Distance"},
          {"azm-tile", "tile-title", "Active zone minutes"},
          {"steps-tile_footer", "tile-title", "Steps"}},
         kSlowToEnd,
         true},
        {252,
         "eda-stress-settings-view",
         "Stress",
         {{"quick", "tile-title", "Quick scan"},
          {"guided_footer", "tile-title", "Guided scan"},
          {"non-active-title", "non-active-text", "Not active"}},
         kSlowToEnd,
         false},
        {108, "weather-settings-view", "Weather", {}, kSlowToEnd, true},
    };
    for (size_t n = 0; n < sizeof(views) / sizeof(views[0]); ++n) {
        OpenSettingsAndGoBack(&watch, "set-" + std::to_string(n), views[n]);
    }
    EXPECT_EQ(watch.sim_.output.find("Fatal"), std::string::npos) << watch.sim_.output;
    QxSim_Kill(&watch.sim_);
}

// The widgets a fresh watch leaves off, turned on in the edit view by their
// pluses (the lowest first: relax, log, health), have their settings views as
// well: relax's at the edit view's end, log's and health's at its top.
TEST(WidgetTraySim, TheSettingsOfTheWidgetsTurnedOnInTheEditViewDrawTheirWords) {
    HomeJourney watch(false);
    ASSERT_TRUE(watch.StartAtTheClock("on-clock")) << watch.sim_.output;
    ASSERT_TRUE(OpenTheEditView(&watch));
    watch.Console(kFlingToEnd);
    ColourRun done = RunRestsAt(&watch, "on-end", kDoneColumn, kButtonBlue, kDoneAtEnd);
    ASSERT_EQ(done.first, kDoneAtEnd.first) << "the edit view is short of its end";
    for (const char* id : {"relaxWidget", "todayLoggingWidget", "todayAdvancedWidget"}) {
        const std::vector<uint8_t> shot = Settled(&watch, std::string("on-") + id);
        const std::vector<ColourRun> pluses = RunsOf(shot, 278, kButtonBlue);
        ASSERT_FALSE(pluses.empty()) << id;
        watch.Tap(168, (pluses.back().first + pluses.back().last) / 2);
        const std::string dump = DumpUntilAttribute(&watch, std::string("on-") + id, id, "display", "inline");
        ASSERT_EQ(AttributeIn(dump, id, "display"), "inline") << id;
    }
    // Every widget on: the end shows relax's row above stress's and Done.
    done = RunRestsAt(&watch, "on-all", kDoneColumn, kButtonBlue, kDoneAtEnd);
    ASSERT_EQ(done.first, kDoneAtEnd.first) << "the edit view left its end";
    OpenSettingsAndGoBack(
        &watch, "on-relax",
        {108, "relax-settings-view", "Relax", {{"relax-note", "relax-text", "Breathe for a minute"}}, "", true});

    // Back at the top: title, weather, today, health, log.
    watch.Console("gfx sdc f 0 5 330 10");
    // The weather row's grey button (x 24 to 312, round ends of radius 30)
    // spans these rows down column 220, between its word and its dot.
    const ColourRun kTitleRow = {78, 137};
    constexpr int kRowColumn = 220;
    const std::vector<uint8_t> top = QxSim_TakeScreenUntil(
        &watch.sim_, watch.sim_.root + "/on-top",
        [&](const std::vector<uint8_t>& p) {
            const std::vector<ColourRun> rows = RunsOf(p, kRowColumn, kRowGrey);
            return !rows.empty() && rows.front().first == kTitleRow.first && rows.front().last == kTitleRow.last;
        },
        kTries, kLimitMs);
    const std::vector<ColourRun> rows = RunsOf(top, kRowColumn, kRowGrey);
    ASSERT_FALSE(rows.empty());
    ASSERT_EQ(rows.front().first, kTitleRow.first) << "the edit view is short of its top";
    const SettingsView views[] = {
        {252,
         "today-advanced-settings-view",
         "Health",
         {{"heart-rate-tile", "tile-title", "Heart rate"},
          {"readiness-tile", "tile-title", "Readiness"},
          {"heart-rate-tile_footer", "tile-title", "Heart rate"}},
         kFlingToEnd,
         false},
        {324,
         "today-logging-settings-view",
         "Log",
         {{"water-tile", "tile-title", "Water"}, {"weight-tile", "tile-title", "Weight"}},
         kSlowToEnd,
         true},
    };
    for (const SettingsView& v : views) {
        OpenSettingsAndGoBack(&watch, std::string("on-") + v.root, v);
    }
    EXPECT_EQ(watch.sim_.output.find("Fatal"), std::string::npos) << watch.sim_.output;
    QxSim_Kill(&watch.sim_);
}

// A slow drag that starts on a tray button scrolls the list and presses
// nothing: from the tray's end, down from "Quick scan" the list follows the
// finger less the drag slop; up from it again, the list is back at its end.
// The active-zone tile that comes into view reads as one line, "8 of 22",
// over the zone level of the current heart rate.
TEST(WidgetTraySim, ASlowDragStartedOnATrayButtonScrollsTheListAndLaunchesNothing) {
    HomeJourney watch(false);
    ASSERT_TRUE(watch.StartAtTheClock("drag-clock")) << watch.sim_.output;
    ASSERT_TRUE(OpenTrayAtItsEnd(&watch, "drag-tray"));
    // "Quick scan" spans rows 60 to 120 at the end; the finger goes 100 down.
    watch.Console("gfx sdc 1500 0 90 190 24");
    const ColourRun moved = {kManageAtEnd.first + 80, 335};
    ColourRun at = RunRestsAt(&watch, "drag-down", kButtonColumn, kButtonBlue, moved);
    EXPECT_EQ(at.first, moved.first) << "the list did not follow the finger";
    std::string dump = watch.Dump("drag-down");
    EXPECT_EQ(TopView(dump), "widget-tray") << "the scan started";

    // The active-zone tile's line: its figures and word stand together left
    // of the middle of the screen's right half, no gap wider than a space.
    const std::vector<uint8_t> shot = Settled(&watch, "drag-down");
    int first = -1, last = -1, widest_gap = 0;
    for (int x = 116; x < 316; ++x) {
        if (BrightIn(shot, x, 4, 1, 32) == 0) {
            continue;
        }
        if (last >= 0) {
            widest_gap = std::max(widest_gap, x - last - 1);
        }
        first = first < 0 ? x : first;
        last = x;
    }
    // The minutes so far follow the day's simulated activity; the goal is 22.
    EXPECT_NE(TextBelow(dump, "azm-tile", "tile-value"), "");
    EXPECT_EQ(TextBelow(dump, "azm-tile", "tile-value-label"), "of");
    EXPECT_EQ(TextBelow(dump, "azm-tile", "tile-second-value"), "22");
    // The level follows the simulated heart rate; the footer names it.
    const std::string level = TextBelow(dump, "azm-tile", "tile-footer");
    EXPECT_TRUE(level == "Below zones" || level == "Fat burn" || level == "Cardio or peak") << "footer: " << level;
    EXPECT_GT(BrightIn(shot, 116, 60, 200, 28), 80u) << "the footer's words are not drawn under the line";
    ASSERT_GE(first, 0) << "the tile's line is not drawn";
    EXPECT_LT(widest_gap, 16) << "the tile's words stand apart";
    EXPECT_LT(last - first, 110) << "the tile's line runs across the tile";

    // "Quick scan" is 80 rows lower now: up from its middle, the list's end.
    watch.Console("gfx suc 1500 0 170 70 24");
    at = RunRestsAt(&watch, "drag-up", kButtonColumn, kButtonBlue, kManageAtEnd);
    EXPECT_EQ(at.first, kManageAtEnd.first) << "the list did not come back to its end";
    EXPECT_EQ(at.last, kManageAtEnd.last);
    EXPECT_EQ(TopView(watch.Dump("drag-up")), "widget-tray") << "the scan started";
    EXPECT_EQ(watch.sim_.output.find("Fatal"), std::string::npos) << watch.sim_.output;
    QxSim_Kill(&watch.sim_);
}

// The brightness and volume views go by the back swipe from the left edge,
// back to the quick settings; a tap where no toggle lies puts the quick
// settings away, and the clock face is there again.
TEST(WidgetTraySim, QuickSettingsViewsGoByTheBackSwipeAndTheQuickSettingsByATapOutside) {
    HomeJourney watch(false);
    ASSERT_TRUE(watch.StartAtTheClock("qs-clock")) << watch.sim_.output;
    watch.Console("gfx sr m");
    ASSERT_EQ(TopView(watch.DumpUntil("qs-open", "<svg id='quick-settings'")), "quick-settings");
    struct Sub {
        int x, y;  // its tile in the quick settings
        const char* root;
    };
    for (const Sub& s : {Sub{168, 180, "quick-settings-brightness"}, Sub{252, 180, "quick-settings-volume"}}) {
        SCOPED_TRACE(s.root);
        const std::string step = std::string("qs-") + s.root;
        watch.Tap(s.x, s.y);
        // Its first use explains it; the back key puts the explanation away.
        ASSERT_EQ(TopView(watch.DumpUntil(step + "-first", "<svg id='quick-settings-first-time-view'")),
                  "quick-settings-first-time-view");
        watch.Console("tact bcm");
        ASSERT_EQ(TopView(watch.DumpUntil(step, std::string("<svg id='") + s.root + "'")), s.root);
        std::vector<uint8_t> shot = Settled(&watch, step);
        EXPECT_EQ(PixelAt(shot, 40, 150), kRowGrey) << "its minus button";
        EXPECT_GT(BrightIn(shot, 138, 138, 60, 60), 50u) << "its level";

        watch.Console("gfx csr 2 168 330");
        ASSERT_EQ(TopView(watch.DumpUntil(step + "-back", "<svg id='quick-settings'")), "quick-settings");
        shot = Settled(&watch, step + "-back");
        EXPECT_EQ(PixelAt(shot, 168, 56), kRowGrey) << "the quick settings are drawn again";
        EXPECT_EQ(PixelAt(shot, 40, 150), Rgb({0, 0, 0})) << "the view is still there";
    }

    watch.Tap(168, 262);
    EXPECT_EQ(TopView(watch.DumpUntil("qs-outside", "<svg id='svg-0'")), "svg-0");
    EXPECT_EQ(PixelAt(watch.ShotUntil("qs-outside", 168, 168, kFaceRed), 168, 168), kFaceRed);
    EXPECT_EQ(watch.sim_.output.find("Fatal"), std::string::npos) << watch.sim_.output;
    QxSim_Kill(&watch.sim_);
}

}  // namespace
