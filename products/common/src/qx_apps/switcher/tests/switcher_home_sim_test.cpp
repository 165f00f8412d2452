// The home screen on the real build/quorix-sim --headless, as a person meets it:
// a clock face and an application installed from the console, then the clock,
// the grid, the application, the widget tray, the quick settings and the
// notification centre, each reached by its gesture or key and left again, with
// a screenshot and the system application's markup dump after each step. The
// same journey runs with the control server on, whose client hears every
// install and removal as "app.status".
#include "products/common/src/qx_apps/switcher/tests/switcher_home_journey.h"

namespace {

void RunJourney(bool control_server) {
    HomeJourney watch(control_server);
    ASSERT_TRUE(watch.Start()) << watch.sim_.output;
    // The daily schedules would put the watch into sleep mode or always-on by
    // the hour of the day: off, so the journey is the same at any hour.
    for (const char* line : {"settings sleep_s 0", "settings sleep 0", "settings aod_oh 0"}) {
        ASSERT_NE(watch.Console(line).find("PASS"), std::string::npos) << line;
    }
    // The display stays on for a minute after each touch, so every step is seen.
    ASSERT_NE(watch.Console("settings set backlight_delay 96 234").find("PASS"), std::string::npos);

    // No face yet: the clock page says so in words.
    std::string dump = watch.DumpUntil("no-clock", "No clock face");
    EXPECT_EQ(watch.Attribute("no-clock", "display"), "inline");
    EXPECT_NE(dump.find("No clock face"), std::string::npos) << dump;

    ASSERT_TRUE(watch.Install("face", FacePackage())) << watch.sim_.output;
    ASSERT_TRUE(QxSim_WaitForOutput(&watch.sim_, " foregrounded", kLimitMs)) << watch.sim_.output;
    ASSERT_TRUE(watch.Install("app", AppPackage())) << watch.sim_.output;
    if (control_server) {
        EXPECT_TRUE(watch.HeardAppStatus("installed", kFaceUuid));
        EXPECT_TRUE(watch.HeardAppStatus("installed", kAppUuid));
    }
    // The face's install progress goes with the first touch.
    watch.Tap(168, 168);

    // 1. The clock shows.
    std::vector<uint8_t> shot = watch.ShotUntil("1-clock", 168, 168, kFaceRed);
    EXPECT_EQ(PixelAt(shot, 168, 168), kFaceRed);
    EXPECT_EQ(watch.Attribute("no-clock", "display"), "none");

    // 2. A swipe to the left pages from the clock to the grid, whose tile
    // carries the application's whole name.
    watch.Console("gfx sl m");
    dump = watch.DumpUntil("2-grid", "id='application-grid-item' type='baseview-item' x='0'");
    EXPECT_NE(dump.find("id='application-grid-item' type='baseview-item' x='0'"), std::string::npos) << dump;
    EXPECT_NE(dump.find("text-buffer='Audio Test'"), std::string::npos) << dump;
    watch.Shot("2-grid");

    // 3. A tap on the application's tile (the grid's first slot) launches it:
    // it comes to the front, its launch ends with its animation, and the next
    // touch reaches it at once.
    watch.Tap(90, 90);
    // Once the launch tile has shrunk away, nothing of the grid is drawn over
    // the application: where the tile was, the application shows. (The log's
    // "Launch complete" is not waited for: the switcher stops timing a launch
    // whose first frame it did not see as the application's alone.)
    shot = watch.ShotUntil("3-app", 90, 90, kAppBlue);
    EXPECT_EQ(PixelAt(shot, 90, 90), kAppBlue);
    EXPECT_EQ(PixelAt(shot, 168, 40), kAppBlue);
    watch.Tap(168, 60);
    shot = watch.ShotUntil("3-app-touched", 168, 40, kAppGreen);
    EXPECT_EQ(PixelAt(shot, 168, 40), kAppGreen);
    EXPECT_EQ(watch.sim_.output.find("Eat touch evt"), std::string::npos);

    // 4. The back key ends the application and the clock is back: the face,
    // launched again, is placed and resumed by the switcher before a frame, so
    // its launch ends with its first paint, and the screen shows it.
    const size_t faces = watch.Count(" foregrounded");
    const size_t face_launches = watch.Count("App_id 1 Launch complete");
    watch.Console("tact bcm");
    ASSERT_TRUE(QxSim_WaitForCount(&watch.sim_, " foregrounded", faces + 1, kLimitMs)) << watch.sim_.output;
    ASSERT_TRUE(QxSim_WaitForCount(&watch.sim_, "App_id 1 Launch complete", face_launches + 1, kLimitMs))
        << watch.sim_.output;
    shot = watch.ShotUntil("4-clock", 168, 168, kFaceRed);
    EXPECT_EQ(PixelAt(shot, 168, 168), kFaceRed);

    // 5. A swipe up pulls the widget tray over the clock with its widgets; the
    // back key puts it away.
    watch.Console("gfx su m");
    dump = watch.DumpUntil("5-tray", "<svg id='widget-tray'");
    EXPECT_EQ(TopView(dump), "widget-tray") << dump;
    for (const char* widget : {"weather", "today-core-header", "edaStressWidget"}) {
        EXPECT_NE(dump.find(std::string("id='") + widget + "'"), std::string::npos) << widget;
    }
    // The tray is pulled up over the face: once it is all the way up, its
    // first-use tile's blue button is where the face was.
    const Rgb kFirstUseBlue = {61, 123, 224};
    shot = watch.ShotUntil("5-tray", 60, 124, kFirstUseBlue);
    EXPECT_EQ(PixelAt(shot, 60, 124), kFirstUseBlue);
    EXPECT_NE(PixelAt(shot, 168, 250), kFaceRed);
    watch.Console("tact bcm");
    dump = watch.DumpUntil("5-tray-closed", "<svg id='svg-0'");
    EXPECT_EQ(TopView(dump), "svg-0");
    shot = watch.ShotUntil("5-tray-closed", 168, 168, kFaceRed);
    EXPECT_EQ(PixelAt(shot, 168, 168), kFaceRed);

    // 6. A swipe to the right opens the quick settings with their six toggles;
    // the back key slides them away.
    watch.Console("gfx sr m");
    dump = watch.DumpUntil("6-quick-settings", "<svg id='quick-settings'");
    EXPECT_EQ(TopView(dump), "quick-settings") << dump;
    for (const char* toggle : {"qs-dnd", "qs-sleepmode", "qs-aod", "qs-screenwake", "qs-brightness", "qs-volume"}) {
        EXPECT_NE(dump.find(std::string("id='") + toggle + "'"), std::string::npos) << toggle;
    }
    // The do-not-disturb toggle's disc, in the quick settings' grey.
    const Rgb kToggleGrey = {48, 48, 48};
    shot = watch.ShotUntil("6-quick-settings", 84, 84, kToggleGrey);
    EXPECT_EQ(PixelAt(shot, 84, 84), kToggleGrey);
    watch.Console("tact bcm");
    dump = watch.DumpUntil("6-quick-settings-closed", "<svg id='svg-0'");
    EXPECT_EQ(TopView(dump), "svg-0");

    // 7. Two notifications, then a swipe down from the top edge: the
    // notification centre lists both; the back key closes it. Do not disturb
    // keeps the notifications' own popups from coming over the screen first.
    ASSERT_NE(watch.Console("settings dnd 1").find("PASS"), std::string::npos);
    ASSERT_NE(watch.Console("swb ancs install_notif com.test Lunch Chat Soup Alice Reply 11").find("PASS"),
              std::string::npos);
    ASSERT_NE(watch.Console("swb ancs install_notif com.test Meeting Chat Noon Bob Reply 12").find("PASS"),
              std::string::npos);
    for (int i = 0; i < 5 && dump.find("text-buffer='Meeting'") == std::string::npos; ++i) {
        if (TopView(watch.Dump("7-before")) == "svg-0") {
            watch.Console("gfx csd 168 0 200");
        }
        dump = watch.DumpUntil("7-notifications", "text-buffer='Meeting'");
    }
    EXPECT_NE(dump.find("text-buffer='Lunch'"), std::string::npos) << dump;
    EXPECT_NE(dump.find("text-buffer='Meeting'"), std::string::npos) << dump;
    watch.Shot("7-notifications");
    watch.Console("tact bcm");
    dump = watch.DumpUntil("7-notifications-closed", "<svg id='svg-0'");
    EXPECT_EQ(TopView(dump), "svg-0");

    if (control_server) {
        // A removal over the console completes and is heard as well.
        // The command reports its removal in words only, and another thread's
        // log record may land inside them: they are read from the console's
        // own text.
        watch.Type("apps delete 2");
        EXPECT_TRUE(QxSim_WaitForConsoleText(&watch.sim_, "Application 2 deleted.", kLimitMs)) << watch.sim_.output;
        EXPECT_TRUE(watch.HeardAppStatus("uninstalled", kAppUuid));
        EXPECT_EQ(watch.Console("apps list").find("Audio Test"), std::string::npos);
    }
    EXPECT_EQ(watch.sim_.output.find("Fatal"), std::string::npos) << watch.sim_.output;
    QxSim_Kill(&watch.sim_);
}

// A launch with the display off skips the launch animation: the application
// comes to the front and the launch ends while the display stays off, so the
// first touch after the display wakes reaches the application.
TEST(SwitcherHomeSim, ALaunchWhileTheDisplayIsOffEndsWithoutWaitingForTheDisplay) {
    HomeJourney watch(false);
    ASSERT_TRUE(watch.Start()) << watch.sim_.output;
    for (const char* line : {"settings sleep_s 0", "settings sleep 0", "settings aod_oh 0"}) {
        ASSERT_NE(watch.Console(line).find("PASS"), std::string::npos) << line;
    }
    ASSERT_TRUE(watch.Install("face", FacePackage())) << watch.sim_.output;
    ASSERT_TRUE(QxSim_WaitForOutput(&watch.sim_, " foregrounded", kLimitMs)) << watch.sim_.output;
    ASSERT_TRUE(watch.Install("app", AppPackage())) << watch.sim_.output;
    // The display goes off five seconds after the last touch (the shortest
    // delay the setting takes); once it is off, a minute, so that the steps
    // after it wakes again are seen.
    ASSERT_NE(watch.Console("settings set backlight_delay 136 19").find("PASS"), std::string::npos);
    watch.Tap(168, 168);
    ASSERT_TRUE(WaitPopupState(&watch, "display_on", 0)) << watch.sim_.output;
    ASSERT_NE(watch.Console("settings set backlight_delay 96 234").find("PASS"), std::string::npos);

    const std::string launched = watch.Console("apps launch 2");
    EXPECT_NE(launched.find("PASS"), std::string::npos) << launched;
    EXPECT_TRUE(WaitPopupState(&watch, "app_running", 1)) << watch.sim_.output;
    EXPECT_EQ(PopupState(&watch, "display_on"), 0) << "the launch woke the display";

    // A touch wakes the display on the application, and the next one reaches it.
    watch.Tap(168, 60);
    ASSERT_TRUE(WaitPopupState(&watch, "display_on", 1)) << watch.sim_.output;
    std::vector<uint8_t> shot = watch.ShotUntil("off-launch-woken", 168, 40, kAppBlue);
    EXPECT_EQ(PixelAt(shot, 168, 40), kAppBlue);
    watch.Tap(168, 60);
    shot = watch.ShotUntil("off-launch-touched", 168, 40, kAppGreen);
    EXPECT_EQ(PixelAt(shot, 168, 40), kAppGreen);
    EXPECT_EQ(watch.sim_.output.find("Eat touch evt"), std::string::npos) << watch.sim_.output;
    EXPECT_EQ(watch.sim_.output.find("Fatal"), std::string::npos) << watch.sim_.output;
    QxSim_Kill(&watch.sim_);
}

// The grid is a page of its own: paging to it takes the clock face away from
// the screen (the grid is drawn on black, not over the face), and the back
// button or a swipe to the right brings the clock page back, with nothing of
// the grid left on it.
TEST(SwitcherHomeSim, TheGridPageTakesTheClockAwayAndBackOrASwipeRightReturnsToIt) {
    const Rgb kBlack = {0, 0, 0};
    HomeJourney watch(false);
    ASSERT_TRUE(watch.StartWithAFace()) << watch.sim_.output;
    ASSERT_TRUE(watch.Install("app", AppPackage())) << watch.sim_.output;
    watch.Tap(168, 168);
    std::vector<uint8_t> shot = watch.ShotUntil("grid-clock", 168, 168, kFaceRed);
    ASSERT_EQ(PixelAt(shot, 168, 168), kFaceRed);

    struct WayBack {
        const char* name;
        const char* line;
    };
    const WayBack kWaysBack[] = {{"back-button", "tact bcm"}, {"swipe-right", "gfx sr m"}};
    for (const WayBack& way : kWaysBack) {
        SCOPED_TRACE(way.name);
        watch.Console("gfx sl m");
        // Below the grid's first tile, where no tile is drawn, the grid page
        // shows black.
        shot = watch.ShotUntil(std::string("grid-") + way.name, 90, 250, kBlack);
        EXPECT_EQ(PixelAt(shot, 90, 250), kBlack);
        EXPECT_EQ(PixelAt(shot, 300, 300), kBlack);
        EXPECT_NE(PixelAt(shot, 90, 60), kFaceRed) << "no tile where the grid's first slot is";

        watch.Console(way.line);
        // The face is back where the tile was, and all over the screen.
        shot = watch.ShotUntil(std::string("grid-left-") + way.name, 90, 60, kFaceRed);
        EXPECT_EQ(PixelAt(shot, 90, 60), kFaceRed);
        EXPECT_EQ(PixelAt(shot, 90, 250), kFaceRed);
        EXPECT_EQ(watch.Attribute("switcher", "value"), "0");
    }
    EXPECT_EQ(watch.sim_.output.find("Fatal"), std::string::npos) << watch.sim_.output;
    QxSim_Kill(&watch.sim_);
}

// With seven applications the grid has a second page holding three tiles. A swipe
// to the right across that page, between where its tiles would be, moves the
// view back to the first page, one page and no further: the touch is not lost
// for want of anything under it.
TEST(SwitcherHomeSim, ASwipeRightOnTheGridsSecondPageLeavesIt) {
    const Rgb kBlack = {0, 0, 0};
    HomeJourney watch(false);
    ASSERT_TRUE(watch.StartWithAFace()) << watch.sim_.output;
    for (int i = 0; i < 7; ++i) {
        const std::string uuid = "0123abcd-0000-4000-8000-0000000a0e1" + std::to_string(i);
        ASSERT_TRUE(InstallPlainApp(&watch, "app" + std::to_string(i), uuid, "App " + std::to_string(i)))
            << watch.sim_.output;
    }
    watch.Tap(168, 168);
    std::vector<uint8_t> shot = watch.ShotUntil("pages-clock", 168, 168, kFaceRed);
    ASSERT_EQ(PixelAt(shot, 168, 168), kFaceRed);

    // The first page is full; the second has no fourth tile, so where it
    // would be the page shows black.
    watch.Console("gfx sl m");
    shot = watch.ShotUntil("pages-first", 246, 267, Rgb{32, 32, 32});
    ASSERT_NE(PixelAt(shot, 246, 267), kBlack) << "the first page's fourth tile";
    watch.Console("gfx sl m");
    const std::string second = "id='application-grid-item' type='baseview-item' x='-336'";
    ASSERT_NE(watch.DumpUntil("pages-second", second).find(second), std::string::npos) << "not on the second page";
    shot = Settled(&watch, "pages-second");
    ASSERT_EQ(PixelAt(shot, 246, 267), kBlack);
    ASSERT_NE(PixelAt(shot, 90, 60), kFaceRed);

    watch.Console("gfx sr m");
    const std::string first = "id='application-grid-item' type='baseview-item' x='0'";
    EXPECT_NE(watch.DumpUntil("pages-back", first).find(first), std::string::npos) << "not on the first page";
    shot = Settled(&watch, "pages-back");
    EXPECT_EQ(PixelAt(shot, 246, 267), Rgb({32, 32, 32})) << "the first page's fourth tile";
    EXPECT_NE(PixelAt(shot, 90, 60), kFaceRed) << "the clock";
    EXPECT_EQ(watch.sim_.output.find("Fatal"), std::string::npos) << watch.sim_.output;
    QxSim_Kill(&watch.sim_);
}

// A quick settings toggle shows whether its setting is on: do-not-disturb
// turned on from its tile shows blue once the tray is back in front, and grey
// again once it is turned off.
TEST(SwitcherHomeSim, AQuickSettingsToggleShowsWhetherItIsOn) {
    const Rgb kToggleGrey = {48, 48, 48};
    const Rgb kToggleOn = {61, 123, 224};
    HomeJourney watch(false);
    ASSERT_TRUE(watch.StartWithAFace()) << watch.sim_.output;
    ASSERT_NE(watch.Console("settings dnd 0").find("PASS"), std::string::npos);
    watch.Tap(168, 168);
    std::vector<uint8_t> shot = watch.ShotUntil("toggle-clock", 168, 168, kFaceRed);
    ASSERT_EQ(PixelAt(shot, 168, 168), kFaceRed);

    watch.Console("gfx sr m");
    shot = watch.ShotUntil("toggle-off", 84, 84, kToggleGrey);
    ASSERT_EQ(PixelAt(shot, 84, 84), kToggleGrey);

    // The first use explains the setting; the back key puts the explanation away.
    watch.Tap(84, 84);
    ASSERT_TRUE(watch.DumpUntil("toggle-first-use", "quick-settings-first-time-view")
                    .find("quick-settings-first-time-view") != std::string::npos);
    watch.Console("tact bcm");
    shot = watch.ShotUntil("toggle-on", 84, 84, kToggleOn);
    EXPECT_EQ(PixelAt(shot, 84, 84), kToggleOn);
    EXPECT_EQ(PixelAt(shot, 168, 84), kToggleGrey) << "sleep mode stays off";
    EXPECT_NE(watch.Console("settings get dnd_enabled").find("@4:1 "), std::string::npos);

    // The second use confirms for a second and leaves the toggle off.
    watch.Tap(84, 84);
    shot = watch.ShotUntil("toggle-off-again", 84, 84, kToggleGrey);
    EXPECT_EQ(PixelAt(shot, 84, 84), kToggleGrey);
    EXPECT_NE(watch.Console("settings get dnd_enabled").find("@4:0 "), std::string::npos);
    EXPECT_EQ(watch.sim_.output.find("Fatal"), std::string::npos) << watch.sim_.output;
    QxSim_Kill(&watch.sim_);
}

// The widget tray as a finger uses it: a swipe up pulls it over the clock and
// it shows its first-use tile first; a swipe up scrolls its widgets in, with
// the today tiles' figures written; a swipe down scrolls back to the top, and
// another swipe down there pushes the tray away, so the clock face is back
// and takes the next swipe up, which brings the tray again (the back key puts
// that one away).
TEST(SwitcherHomeSim, TheWidgetTrayOpensScrollsAndClosesWithSwipes) {
    const Rgb kFirstUseBlue = {61, 123, 224};
    const Rgb kWhite = {255, 255, 255};
    HomeJourney watch(false);
    ASSERT_TRUE(watch.StartWithAFace()) << watch.sim_.output;
    watch.Tap(168, 168);
    std::vector<uint8_t> shot = watch.ShotUntil("tray-clock", 168, 168, kFaceRed);
    ASSERT_EQ(PixelAt(shot, 168, 168), kFaceRed);

    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        const std::string n = std::to_string(opening);
        // Up: the tray covers the face, its first-use tile at the top with
        // its title and its blue button.
        watch.Console("gfx su m");
        shot = watch.ShotUntil("tray-open-" + n, 60, 124, kFirstUseBlue);
        ASSERT_EQ(PixelAt(shot, 60, 124), kFirstUseBlue);
        EXPECT_NE(PixelAt(shot, 168, 250), kFaceRed);
        EXPECT_GT(CountColour(shot, kWhite), 50u) << "the first-use tile's title";
        EXPECT_EQ(TopView(watch.Dump("tray-open-" + n)), "widget-tray");
        if (opening == 2) {
            watch.Console("tact bcm");
            shot = watch.ShotUntil("tray-back-" + n, 168, 168, kFaceRed);
            EXPECT_EQ(PixelAt(shot, 168, 168), kFaceRed);
            break;
        }

        // Up again, slowly (no fling): the list scrolls the widgets in; the
        // today tiles hold their figures.
        watch.Console("gfx suc 1500 0 300 60 24");
        shot = Settled(&watch, "tray-scrolled");
        EXPECT_NE(PixelAt(shot, 60, 124), kFirstUseBlue) << "the list did not scroll";
        EXPECT_GT(CountColour(shot, kWhite), 50u) << "the widgets' texts";
        const std::string dump = watch.Dump("tray-scrolled");
        EXPECT_EQ(TopView(dump), "widget-tray");
        EXPECT_NE(TextBelow(dump, "steps-tile", "tile-value"), "") << dump;

        // Down as slowly, past the top: the list is back at its top and the
        // tray still open. Only at the very top does the handle watch the
        // list's touches.
        watch.Console("gfx sdc 1500 0 40 320 24");
        shot = Settled(&watch, "tray-top");
        EXPECT_EQ(watch.Attribute("widget-tray-handle", "pointer-events"), "monitor");
        EXPECT_EQ(PixelAt(shot, 60, 124), kFirstUseBlue);
        EXPECT_EQ(TopView(watch.Dump("tray-top")), "widget-tray");

        // Down at the top: the tray goes and the face is back all over.
        watch.Console("gfx sdc 300 0 40 300 10");
        shot = watch.ShotUntil("tray-closed", 168, 168, kFaceRed);
        EXPECT_EQ(PixelAt(shot, 168, 168), kFaceRed);
        EXPECT_EQ(PixelAt(shot, 60, 124), kFaceRed);
        EXPECT_EQ(TopView(watch.DumpUntil("tray-closed", "<svg id='svg-0'")), "svg-0");
    }
    EXPECT_EQ(watch.sim_.output.find("Fatal"), std::string::npos) << watch.sim_.output;
    QxSim_Kill(&watch.sim_);
}

TEST(SwitcherHomeSim, ClockGridAppTrayQuickSettingsAndNotificationsEachComeAndGo) { RunJourney(false); }

TEST(SwitcherHomeSim, TheSameJourneyWithTheControlServerHearsInstallsAndRemovals) { RunJourney(true); }

}  // namespace
