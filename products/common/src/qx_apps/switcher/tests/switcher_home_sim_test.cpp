// The home screen on the real build/quorix-sim --headless, as a person meets it:
// a clock face and an application installed from the console, then the clock,
// the grid, the application, the widget tray, the quick settings and the
// notification centre, each reached by its gesture or key and left again, with
// a screenshot and the system application's markup dump after each step. The
// same journey runs with the control server on, whose client hears every
// install and removal as "app.status".
#include <semaphore.h>
#include <sys/mman.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <chrono>
#include <thread>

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
    // The do-not-disturb toggle's disc, in the quick settings' grey, above its image.
    const Rgb kToggleGrey = {48, 48, 48};
    shot = watch.ShotUntil("6-quick-settings", 84, 56, kToggleGrey);
    EXPECT_EQ(PixelAt(shot, 84, 56), kToggleGrey);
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
    // One swipe, once the quick settings have slid away and the face is
    // whole on the screen again.
    shot = watch.ShotUntil("7-before", 168, 30, kFaceRed);
    ASSERT_EQ(PixelAt(shot, 168, 30), kFaceRed);
    watch.Console("gfx csd 168 0 200");
    dump = watch.DumpUntil("7-notifications", "text-buffer='Meeting'");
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

// A red face with a white bar down its markup's column 250.
std::string BarredFacePackage() {
    return Package(kFaceUuid, "BarredFace", "clockface", "var face = 1;\n",
                   "<svg id=\"root\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
                   "<rect x=\"0\" y=\"0\" width=\"336\" height=\"336\" fill=\"#FF0000\"/>"
                   "<rect x=\"250\" y=\"0\" width=\"10\" height=\"336\" fill=\"#FFFFFF\"/></svg>");
}

// The x of the face's window (the first application's, "app1") as the window
// list gives it, or -1000 when the list has no such window.
int FaceWindowX(HomeJourney* watch) {
    const std::string list = watch->Console("gfx wmls 1");
    const std::string row = ",app1,";
    const size_t at = list.find(row);
    return at == std::string::npos ? -1000 : atoi(list.c_str() + at + row.size());
}

// The first and the last column of row y that have the colour ({-1, -1} when
// none has).
std::pair<int, int> ColumnsOf(const std::vector<uint8_t>& shot, int y, const Rgb& colour) {
    std::pair<int, int> columns = {-1, -1};
    for (int x = 0; x < 336; ++x) {
        if (PixelAt(shot, x, y) == colour) {
            columns.second = x;
            if (columns.first < 0) {
                columns.first = x;
            }
        }
    }
    return columns;
}

// A finger put on the clock face and moved 100 pixels to the left, then held:
// the switcher's view follows it, the face's window goes with the view, and
// the face is drawn where its window is (its bar and its right edge moved by
// the window's offset), with the grid's page coming in beside it.
TEST(SwitcherHomeSim, AHeldDragFromTheClockMovesTheDrawnFaceWithItsWindow) {
    const Rgb kWhite = {255, 255, 255};
    HomeJourney watch(true);
    ASSERT_TRUE(watch.Start()) << watch.sim_.output;
    for (const char* line :
         {"settings sleep_s 0", "settings sleep 0", "settings aod_oh 0", "settings set backlight_delay 96 234"}) {
        ASSERT_NE(watch.Console(line).find("PASS"), std::string::npos) << line;
    }
    ASSERT_TRUE(watch.Install("face", BarredFacePackage())) << watch.sim_.output;
    ASSERT_TRUE(QxSim_WaitForOutput(&watch.sim_, " foregrounded", kLimitMs)) << watch.sim_.output;
    ASSERT_TRUE(InstallPlainApp(&watch, "app", kAppUuid, "Blue")) << watch.sim_.output;
    watch.Tap(168, 168);
    ASSERT_EQ(PixelAt(watch.ShotUntil("slide-rest", 168, 168, kFaceRed), 168, 168), kFaceRed);
    const std::vector<uint8_t> rest = Settled(&watch, "slide-rest");
    const std::pair<int, int> bar = ColumnsOf(rest, 168, kWhite);
    ASSERT_GT(bar.first, 200) << "the face's bar";
    EXPECT_EQ(ColumnsOf(rest, 168, kFaceRed), std::make_pair(0, 335));
    EXPECT_EQ(FaceWindowX(&watch), 0);

    auto send = [&watch](const char* state, int x) {
        const std::string answer = watch.client_->Ask(QxSim_TouchRequest(state, x, 168));
        EXPECT_NE(answer.find("\"result\""), std::string::npos) << answer;
    };
    send("down", 168);
    for (int x = 158; x >= 68; x -= 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        send("move", x);
    }
    // The view comes to rest under the held finger: the window's place read
    // twice alike.
    int window_x = FaceWindowX(&watch);
    for (int i = 0; i < kTries; ++i) {
        QxSim_Drain(&watch.sim_, 100);
        const int again = FaceWindowX(&watch);
        if (again == window_x && window_x < 0) {
            break;
        }
        window_x = again;
    }
    ASSERT_LE(window_x, -50) << "the face's window did not follow the finger";
    const std::vector<uint8_t> held = Settled(&watch, "slide-held");
    EXPECT_EQ(FaceWindowX(&watch), window_x);
    const std::string dump = watch.Dump("slide-held");
    EXPECT_NE(dump.find("id='clock' type='baseview-item' x='" + std::to_string(window_x) + "'"), std::string::npos)
        << dump;
    const std::pair<int, int> moved = ColumnsOf(held, 168, kWhite);
    EXPECT_NEAR(moved.first, bar.first + window_x, 1) << "the bar stayed where it was";
    EXPECT_NEAR(moved.second, bar.second + window_x, 1);
    EXPECT_EQ(ColumnsOf(held, 168, kFaceRed).second, 335 + window_x) << "the face ends where its window ends";
    EXPECT_EQ(PixelAt(held, 340 + window_x, 168), (Rgb{0, 0, 0})) << "the grid's page comes in beside the face";
    send("up", 68);
    EXPECT_EQ(watch.sim_.output.find("Fatal"), std::string::npos) << watch.sim_.output;
    QxSim_Kill(&watch.sim_);
}

// The device lock from the console ("popup set_lock", the popup manager's
// lock request): the switcher locks, a touch then asks for the unlock popup
// instead of reaching the face, and the request with 0 unlocks again.
TEST(SwitcherHomeSim, TheConsoleLocksAndUnlocksTheDevice) {
    HomeJourney watch(false);
    ASSERT_TRUE(watch.StartAtTheClock("lock-clock")) << watch.sim_.output;
    const size_t locks = watch.Count("Switcher_LockDevice: Locking the device");
    ASSERT_NE(watch.Console("popup set_lock 1").find("PASS"), std::string::npos);
    ASSERT_TRUE(QxSim_WaitForCount(&watch.sim_, "Switcher_LockDevice: Locking the device", locks + 1, kLimitMs))
        << watch.sim_.output;
    EXPECT_TRUE(WaitPopupState(&watch, "device_locked", 1));
    Settled(&watch, "lock-locked");
    watch.Tap(168, 168);
    EXPECT_TRUE(
        QxSim_WaitForOutput(&watch.sim_, "Switcher_InvokeDeviceUnlockPopup: Invoke the device unlock popup", kLimitMs))
        << watch.sim_.output;
    const size_t unlocks = watch.Count("Switcher_UnlockDevice: Unlocking the device");
    ASSERT_NE(watch.Console("popup set_lock 0").find("PASS"), std::string::npos);
    EXPECT_TRUE(QxSim_WaitForCount(&watch.sim_, "Switcher_UnlockDevice: Unlocking the device", unlocks + 1, kLimitMs))
        << watch.sim_.output;
    EXPECT_TRUE(WaitPopupState(&watch, "device_locked", 0));
    EXPECT_EQ(watch.sim_.output.find("Fatal"), std::string::npos) << watch.sim_.output;
    QxSim_Kill(&watch.sim_);
}

// The library that moves a process's wall clock, from the faketime package.
std::string FaketimeLibrary() {
    std::error_code ec;
    for (const auto& arch : std::filesystem::directory_iterator("/usr/lib", ec)) {
        const std::filesystem::path lib = arch.path() / "faketime" / "libfaketime.so.1";
        if (std::filesystem::exists(lib, ec)) return lib.string();
    }
    return "";
}

// The clock's library keeps a semaphore and shared memory named by the id of
// the process it runs in, for the processes it starts, and removes them only
// when that process returns from main; the simulator a test ends leaves them,
// so the test removes them once it has ended.
struct FaketimeLeftovers {
    const QxSimProcess& sim;
    ~FaketimeLeftovers() {
        if (sim.pid <= 0) return;
        sem_unlink(("/faketime_sem_" + std::to_string(sim.pid)).c_str());
        shm_unlink(("/faketime_shm_" + std::to_string(sim.pid)).c_str());
    }
};

// The daily schedules at a chosen hour: the watch runs under a fixed wall
// clock (libfaketime starts it there; the timers keep the kernel's own clock)
// with its default night schedule, sleep mode from 23:00 to 07:00. At start
// the scheduler puts sleep mode where the hour wants it and arms its timer for
// the next boundary.
TEST(SwitcherHomeSim, TheSleepScheduleFollowsTheWatchsHour) {
    const std::string faketime = FaketimeLibrary();
    ASSERT_FALSE(faketime.empty()) << "faketime is one of the packages the build installs";
    const struct {
        const char* when;
        const char* mode;  // what "settings sleep" says
        bool turned_on;    // the scheduler turned sleep mode on
        int next;          // seconds from the start to the next boundary
    } cases[] = {
        {"2026-12-30 23:30:00", "Sleep Mode: ON", true, 27000},
        {"2026-12-30 12:00:00", "Sleep Mode: OFF", false, 39600},
        {"2027-01-03 06:00:00", "Sleep Mode: ON", true, 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        QxSimProcess sim;
        const FaketimeLeftovers leftovers{sim};
        sim.root = QxSim_MakeRoot();
        ASSERT_FALSE(sim.root.empty());
        // The library is preloaded into the simulator itself, not through the
        // faketime wrapper: the wrapper keeps a named semaphore and shared
        // memory by its process id and removes them only when it ends by
        // itself, so one the test kills leaves them behind, and a later
        // wrapper given the same id refuses to start. A clock shared with the
        // suite's own faketime (CI runs this area under one) is dropped.
        // faketime's library comes ahead of a sanitizer build's runtime,
        // which then has to be told that this order is meant.
        ASSERT_TRUE(QxSim_Start(
            &sim, {"--headless"}, QxSimStdin::kPipe,
            {"TZ=UTC", "LD_PRELOAD=" + faketime, std::string("FAKETIME=@") + c.when, "FAKETIME_SHARED",
             "FAKETIME_DONT_FAKE_MONOTONIC=1", "NO_FAKE_STAT=1", QxSim_AsanOptionsWith("verify_asan_link_order=0")}));
        ASSERT_TRUE(QxSim_WaitForOutput(&sim, "mfgtst $ ", kLimitMs)) << sim.output;
        ASSERT_TRUE(QxSim_WaitForOutput(&sim, "Next expiration after ", kLimitMs)) << sim.output;
        const size_t at = sim.output.find("Next expiration after ") + strlen("Next expiration after ");
        const int next = atoi(sim.output.c_str() + at);
        EXPECT_LE(next, c.next) << "the boundary is taken from the watch's hour";
        EXPECT_GT(next, c.next - kLimitMs / 1000) << "the boundary is taken from the watch's hour";
        EXPECT_NE(sim.output.find("Schedule: setting 45 enabled 1 start 82800 end 25200"), std::string::npos)
            << sim.output;
        const std::string answer = QxSim_RunConsoleLine(&sim, "settings sleep", kLimitMs);
        EXPECT_NE(answer.find(c.mode), std::string::npos) << answer;
        EXPECT_EQ(sim.output.find("settings scheduler: turn sleep mode on") != std::string::npos, c.turned_on);
        EXPECT_EQ(sim.output.find("Fatal"), std::string::npos) << sim.output;
        QxSim_Kill(&sim);
    }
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

// Pixels of a box that are bright: the marks of an image or a text.
// A quick settings toggle shows whether its setting is on: do-not-disturb
// turned on from its tile shows blue once the tray is back in front, and grey
// again once it is turned off; its image is drawn over the disc either way.
TEST(SwitcherHomeSim, AQuickSettingsToggleShowsWhetherItIsOn) {
    const Rgb kToggleGrey = {48, 48, 48};
    const Rgb kToggleOn = {61, 123, 224};
    HomeJourney watch(false);
    ASSERT_TRUE(watch.StartWithAFace()) << watch.sim_.output;
    ASSERT_NE(watch.Console("settings dnd 0").find("PASS"), std::string::npos);
    watch.Tap(168, 168);
    std::vector<uint8_t> shot = watch.ShotUntil("toggle-clock", 168, 168, kFaceRed);
    ASSERT_EQ(PixelAt(shot, 168, 168), kFaceRed);

    // The disc's colour is read above the image in its middle.
    watch.Console("gfx sr m");
    shot = watch.ShotUntil("toggle-off", 84, 56, kToggleGrey);
    ASSERT_EQ(PixelAt(shot, 84, 56), kToggleGrey);
    EXPECT_GT(BrightIn(shot, 64, 64, 40, 40), 100u) << "the do-not-disturb image, off";

    // The first use explains the setting; the back key puts the explanation away.
    watch.Tap(84, 84);
    ASSERT_TRUE(
        watch.DumpUntil("toggle-first-use", "quick-settings-first-time-view").find("quick-settings-first-time-view") !=
        std::string::npos);
    watch.Console("tact bcm");
    shot = watch.ShotUntil("toggle-on", 84, 56, kToggleOn);
    EXPECT_EQ(PixelAt(shot, 84, 56), kToggleOn);
    EXPECT_GT(BrightIn(shot, 64, 64, 40, 40), 100u) << "the do-not-disturb image, on";
    EXPECT_EQ(PixelAt(shot, 168, 56), kToggleGrey) << "sleep mode stays off";
    EXPECT_NE(watch.Console("settings get dnd_enabled").find("@4:1 "), std::string::npos);

    // The second use confirms for a second and leaves the toggle off.
    watch.Tap(84, 84);
    shot = watch.ShotUntil("toggle-off-again", 84, 56, kToggleGrey);
    EXPECT_EQ(PixelAt(shot, 84, 56), kToggleGrey);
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
    ASSERT_TRUE(watch.StartAtTheClock("tray-clock")) << watch.sim_.output;
    std::vector<uint8_t> shot;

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

        // Up again, slowly: the list scrolls the widgets in; the today tiles
        // hold their figures. The list follows the finger less the 20 pixels
        // that tell a drag from a tap, and runs on by the speed it measured
        // when the finger lifts (a loaded machine measures it higher), so the
        // finger goes a shorter way up than it comes down below.
        watch.Console("gfx suc 1500 0 300 160 24");
        shot = Settled(&watch, "tray-scrolled");
        EXPECT_NE(PixelAt(shot, 60, 124), kFirstUseBlue) << "the list did not scroll";
        EXPECT_GT(CountColour(shot, kWhite), 50u) << "the widgets' texts";
        const std::string dump = watch.Dump("tray-scrolled");
        EXPECT_EQ(TopView(dump), "widget-tray");
        EXPECT_NE(TextBelow(dump, "steps-tile", "tile-value"), "") << dump;

        // Down as slowly, past the top: the list comes to rest at its top and
        // the tray stays open. Only once the list is at its very top does the
        // handle watch the list's touches, and the swipe below is for it.
        watch.Console("gfx sdc 1500 0 40 320 24");
        shot = watch.ShotUntil("tray-top", 60, 124, kFirstUseBlue);
        EXPECT_EQ(PixelAt(shot, 60, 124), kFirstUseBlue);
        ASSERT_EQ(watch.AttributeUntil("widget-tray-handle", "pointer-events", "monitor"), "monitor");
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

// The texts the tray's code looked up by id and did not find so far (its log
// names each). A name in markup that no table holds stays in the view as it is
// written, which MissedTexts finds.
size_t MissedLookups(const HomeJourney& watch) { return watch.Count("Widget tray: no "); }

// The tray's words follow the watch's language: a language with its own words
// shows them, one without shows the English ones, never a stand-in or a name.
TEST(SwitcherHomeSim, TheTraysWordsComeFromTheLanguageAndFromEnglishWhereItHasNone) {
    HomeJourney watch(false);
    ASSERT_TRUE(watch.StartWithAFace()) << watch.sim_.output;
    const size_t missed_before = MissedLookups(watch);
    struct Language {
        const char* name;
        const char* bytes;  // the locale setting's four bytes
        const char* button;
        const char* steps;
    };
    const Language languages[] = {{"french", "114 102 114 102", "Commencer", "Pas"},
                                  {"japanese", "112 106 97 106", "Get started", "Steps"},
                                  {"english", "115 117 110 101", "Get started", "Steps"}};
    const char kLoaded[] = "Switcher_UnlockDevice: Unlocking the device";
    for (const Language& l : languages) {
        SCOPED_TRACE(l.name);
        const size_t loads = watch.Count(kLoaded);
        const size_t faces = watch.Count(" foregrounded");
        ASSERT_NE(watch.Console(std::string("settings set locale ") + l.bytes).find("PASS"), std::string::npos);
        ASSERT_TRUE(QxSim_WaitForCount(&watch.sim_, kLoaded, loads + 1, kLimitMs)) << "the switcher kept its words";
        // The face starts again in the new language; the finger comes once
        // it is in front.
        ASSERT_TRUE(QxSim_WaitForCount(&watch.sim_, " foregrounded", faces + 1, kLimitMs)) << "the face stayed";
        watch.Tap(168, 168);
        ASSERT_EQ(PixelAt(watch.ShotUntil(std::string("lang-clock-") + l.name, 168, 168, kFaceRed), 168, 168),
                  kFaceRed);
        watch.Console("gfx su m");
        const std::string step = std::string("lang-tray-") + l.name;
        ASSERT_EQ(PixelAt(watch.ShotUntil(step, 60, 124, kButtonBlue), 60, 124), kButtonBlue);
        const std::string dump = watch.DumpUntil(step, std::string("text-buffer='") + l.button + "'");
        EXPECT_EQ(TextBelow(dump, "ftu-tile", "ftue-button-text"), l.button);
        EXPECT_EQ(TextBelow(dump, "steps-tile", "tile-caption"), l.steps);
        EXPECT_EQ(MissedTexts(dump), "");
        EXPECT_EQ(dump.find("NO TRANS"), std::string::npos);
        watch.Console("tact bcm");
        EXPECT_EQ(TopView(watch.DumpUntil(step + "-closed", "<svg id='svg-0'")), "svg-0");
        Settled(&watch, step + "-closed");
    }
    EXPECT_EQ(MissedLookups(watch), missed_before) << watch.sim_.output;
    EXPECT_EQ(watch.sim_.output.find("Fatal"), std::string::npos) << watch.sim_.output;
    QxSim_Kill(&watch.sim_);
}

// The widget tray taken from its top to its very end by "Get started": every
// tile on the way carries its name and its words from the language files (no
// text is missing, none reads "NO TRANS"), the sections that are off on a
// fresh watch stay hidden, the weather tile without data says so, and at the
// end "Manage widgets" is in reach and opens the edit view; with every widget
// on, a drag brings the steps tile's ring into view.
TEST(SwitcherHomeSim, TheWidgetTrayShowsEveryTileWithItsWordsDownToManageWidgets) {
    const Rgb kStepsRing = {0, 160, 224};
    HomeJourney watch(true);
    ASSERT_TRUE(watch.StartAtTheClock("words-clock")) << watch.sim_.output;
    const size_t missed_before = MissedLookups(watch);
    // The day's steps so far, whatever the hour: the steps tile's ring shows them.
    ASSERT_NE(watch.Console("track s.step 4000").find("PASS"), std::string::npos);
    watch.Console("gfx su m");
    ASSERT_EQ(PixelAt(watch.ShotUntil("words-open", 60, 124, kButtonBlue), 60, 124), kButtonBlue);

    // A fresh watch: weather, stress and the core tiles; relax, the advanced
    // and the logging sections are off.
    std::string dump = watch.DumpUntil("words-open", "text-buffer='Steps'");
    for (const char* off :
         {"today-advanced-header", "heart-rate-tile", "today-logging-header", "water-tile", "relaxWidget"}) {
        EXPECT_EQ(AttributeIn(dump, off, "display"), "none") << off;
    }
    for (const char* on : {"weather", "today-core-header", "steps-tile", "azm-tile", "edaStressWidget"}) {
        EXPECT_EQ(AttributeIn(dump, on, "display"), "inline") << on;
    }
    EXPECT_EQ(TextBelow(dump, "ftu-tile", "ftu-title"), "Widgets");
    EXPECT_EQ(TextBelow(dump, "ftu-tile", "ftue-button-text"), "Get started");
    // No weather data: the empty tile and the request to sync, nothing else.
    EXPECT_EQ(AttributeIn(dump, "empty-tile", "display"), "inline");
    EXPECT_EQ(AttributeIn(dump, "needs-sync", "display"), "inline");
    EXPECT_EQ(AttributeIn(dump, "primary-tile", "display"), "none");
    EXPECT_NE(dump.find("No weather yet"), std::string::npos);

    // "Get started" takes the list to its end, where "Manage widgets" is
    // whole on the screen, above the display's bottom edge. Every tile on the
    // way carries its name and its figures.
    watch.Tap(168, 124);
    const ColourRun button = RunRestsAt(&watch, "words-end", kButtonColumn, kButtonBlue, kManageAtEnd);
    ASSERT_EQ(button.first, kManageAtEnd.first) << "the list stopped short of its end";
    ASSERT_EQ(button.last, kManageAtEnd.last);
    dump = watch.Dump("words-end");
    EXPECT_EQ(TopView(dump), "widget-tray");
    EXPECT_EQ(dump.find("NO TRANS"), std::string::npos) << dump;
    struct Tile {
        const char* id;
        const char* caption;
    };
    const Tile tiles[] = {{"steps-tile", "Steps"},
                          {"floors-tile", "Floors"},
                          {"distance-tile", "Distance"},
                          {"calories-tile", "Calories"},
                          {"azm-tile", "Active zone minutes"}};
    for (const Tile& t : tiles) {
        EXPECT_EQ(TextBelow(dump, t.id, "tile-caption"), t.caption) << t.id;
        EXPECT_NE(TextBelow(dump, t.id, "tile-value"), "") << t.id;
    }
    // 4,000 steps of the goal's 10,000, its figures in the tile's digits; the
    // watch counts in miles.
    EXPECT_EQ(TextBelow(dump, "steps-tile", "tile-footer"), "&#xE016;,&#xE010;&#xE010;&#xE010; to go");
    EXPECT_EQ(TextBelow(dump, "distance-tile", "tile-value-label"), "mi");
    EXPECT_EQ(MissedLookups(watch), missed_before) << watch.sim_.output;
    EXPECT_EQ(watch.sim_.output.find("Unable to get system strings"), std::string::npos);

    // A tap on the button's middle opens the edit view.
    EXPECT_EQ(TextBelow(dump, "page-footer", "manage-widgets-text"), "Manage widgets");
    EXPECT_EQ(MissedTexts(dump), "") << "texts left as their names";
    watch.Tap(168, (button.first + button.last) / 2);

    // The edit view, drawn whole with its words: the widgets that are on, each
    // a button to its settings, then under "Not active" those that are off,
    // each a button that turns it on; and its words on the screen.
    dump = watch.DumpUntil("edit", "<svg id='widget-edit-svg'");
    ASSERT_EQ(TopView(dump), "widget-edit-svg") << dump;
    struct Row {
        const char* id;
        const char* display;
        const char* word;  // its button's word, or nullptr when it is hidden
    };
    const Row rows[] = {
        {"weather", "inline", "Weather"},
        {"todayCoreWidget", "inline", "Today"},
        {"edaStressWidget", "inline", "Stress"},
        {"relaxWidget", "none", nullptr},
        {"todayAdvancedWidget", "none", nullptr},
        {"todayLoggingWidget", "none", nullptr},
        {"weather_footer", "none", nullptr},
        {"todayCoreWidget_footer", "none", nullptr},
        {"edaStressWidget_footer", "none", nullptr},
        {"todayAdvancedWidget_footer", "inline", "Health"},
        {"todayLoggingWidget_footer", "inline", "Log"},
        {"relaxWidget_footer", "inline", "Relax"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(AttributeIn(dump, r.id, "display"), r.display) << r.id;
        if (r.word != nullptr) {
            EXPECT_EQ(TextBelow(dump, r.id, "widget-name"), r.word) << r.id;
        }
    }
    EXPECT_EQ(AttributeIn(dump, "non-active-title", "display"), "inline");
    EXPECT_EQ(TextBelow(dump, "non-active-title", "non-active-text"), "Not active");
    EXPECT_EQ(TextBelow(dump, "edit-title", "edit-title-text"), "Manage widgets");
    EXPECT_EQ(TextBelow(dump, "edit-done", "button-done-text"), "Done");
    EXPECT_EQ(MissedTexts(dump), "") << "texts left as their names";
    const Rgb kRowGrey = {48, 48, 48};
    std::vector<uint8_t> shot = Settled(&watch, "edit");
    EXPECT_GT(CountColour(shot, kRowGrey), 20000u) << "the widgets' buttons";
    EXPECT_GT(BrightIn(shot, 24, 72, 288, 216), 400u) << "the buttons' words";

    // A fling up, from a finger put on the lowest row's button, carries the
    // list to its end: the widgets that are off, each with its plus, and
    // "Done" whole on the screen. The lowest plus is Relax's: a tap turns relax
    // on, and its row moves up among those that are on.
    // "Done" spans these rows down kDoneColumn.
    const ColourRun kDoneAtEnd = {232, 279};
    watch.Console("gfx suc f 0 270 5 10");
    const ColourRun done_at_end = RunRestsAt(&watch, "edit-end", kDoneColumn, kButtonBlue, kDoneAtEnd);
    ASSERT_EQ(done_at_end.first, kDoneAtEnd.first) << "the fling stopped short of the end";
    ASSERT_EQ(done_at_end.last, kDoneAtEnd.last);
    EXPECT_EQ(TopView(watch.Dump("edit-end")), "widget-edit-svg") << "the row under the finger was pressed";
    shot = Settled(&watch, "edit-end");
    const std::vector<ColourRun> pluses = RunsOf(shot, 278, kButtonBlue);
    ASSERT_EQ(pluses.size(), 3u) << "the three widgets that are off";
    std::vector<ColourRun> done;
    watch.Tap(168, (pluses.back().first + pluses.back().last) / 2);
    dump = DumpUntilAttribute(&watch, "edit-relax-on", "relaxWidget", "display", "inline");
    EXPECT_EQ(AttributeIn(dump, "relaxWidget", "display"), "inline");
    EXPECT_EQ(AttributeIn(dump, "relaxWidget_footer", "display"), "none");
    EXPECT_EQ(AttributeIn(dump, "todayLoggingWidget_footer", "display"), "inline");

    // Log and Health on as well, each by the lowest plus left.
    struct Added {
        const char* id;
    };
    for (const Added& a : {Added{"todayLoggingWidget"}, Added{"todayAdvancedWidget"}}) {
        shot = Settled(&watch, std::string("edit-") + a.id);
        const std::vector<ColourRun> left = RunsOf(shot, 278, kButtonBlue);
        ASSERT_FALSE(left.empty()) << a.id;
        watch.Tap(168, (left.back().first + left.back().last) / 2);
        dump = DumpUntilAttribute(&watch, std::string("edit-") + a.id, a.id, "display", "inline");
        EXPECT_EQ(AttributeIn(dump, a.id, "display"), "inline") << a.id;
    }
    EXPECT_EQ(AttributeIn(dump, "non-active-title", "display"), "none") << "every widget is on";

    // Done puts the edit view away: the tray is in front again with every
    // widget and section on.
    shot = Settled(&watch, "edit-all-on");
    done = RunsOf(shot, kDoneColumn, kButtonBlue);
    ASSERT_FALSE(done.empty()) << "no Done button with every widget on";
    watch.Tap(168, (done.back().first + done.back().last) / 2);
    dump = watch.DumpUntil("edit-done", "<svg id='widget-tray'");
    ASSERT_EQ(TopView(dump), "widget-tray");
    for (const char* on : {"relaxWidget", "today-advanced-header", "heart-rate-tile", "today-logging-header",
                           "water-tile", "weight-tile"}) {
        EXPECT_EQ(AttributeIn(dump, on, "display"), "inline") << on;
    }

    // Pulled again from the top, the whole tray has every tile with its name
    // and no text missing; one slow drag up from the tiles' ground brings the
    // steps tile with its ring into view.
    watch.Console("tact bcm");
    EXPECT_EQ(TopView(watch.DumpUntil("all-closed", "<svg id='svg-0'")), "svg-0");
    Settled(&watch, "all-closed");
    // Manage widgets counted as the first use: the first-use tile is gone.
    watch.Console("gfx su m");
    dump = watch.DumpUntil("all-open", "<svg id='widget-tray'");
    ASSERT_EQ(TopView(dump), "widget-tray");
    EXPECT_EQ(AttributeIn(dump, "ftu-tile", "display"), "none");
    const std::vector<uint8_t> up = QxSim_TakeScreenUntil(
        &watch.sim_, watch.sim_.root + "/all-open",
        [](const std::vector<uint8_t>& p) { return PixelAt(p, 168, 168) != kFaceRed; }, kTries, kLimitMs);
    EXPECT_NE(PixelAt(up, 168, 168), kFaceRed) << "the tray did not come up";
    // The finger, through the control server, on the tiles' ground at the
    // screen's left.
    auto send = [&watch](const char* state, int y) {
        const std::string answer = watch.client_->Ask(QxSim_TouchRequest(state, 12, y));
        EXPECT_NE(answer.find("\"result\""), std::string::npos) << answer;
    };
    // The finger stays where it stopped a moment before it lifts, so the list
    // ends where the finger took it and flings no further: how far a fling
    // goes follows how fast the host delivered the moves.
    send("down", 300);
    for (int y = 290; y > 60; y -= 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        send("move", y);
    }
    for (int held = 0; held < 6; ++held) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        send("move", 60);
    }
    send("up", 60);
    shot = Settled(&watch, "all-steps");
    // The ring, 4,000 of 10,000 steps, whole on the screen: its arc starts at
    // the top of the dial, which lies below the screen's top edge, and the
    // whole arc (two fifths of the dial's 6-pixel ring, some 420 pixels of
    // its own colour) is drawn; one the screen's edge cuts shows far fewer.
    EXPECT_GT(CountColour(shot, kStepsRing), 380u) << "the steps tile's ring";
    const std::vector<ColourRun> ring_top = RunsOf(shot, 60, kStepsRing);
    ASSERT_FALSE(ring_top.empty()) << "the steps ring's top";
    EXPECT_GT(ring_top.front().first, 20) << "the steps ring runs off the screen's top";
    dump = watch.Dump("all-steps");
    EXPECT_EQ(TopView(dump), "widget-tray");
    EXPECT_EQ(dump.find("NO TRANS"), std::string::npos);
    EXPECT_EQ(MissedTexts(dump), "");
    // Every tile names itself; those that are shown and have a footer say
    // how the day stands there (cycle tracking and the readiness feature are
    // off in the data model, so their tiles stay out).
    struct Shown {
        Tile tile;
        const char* display;
        bool footer;
    };
    const Shown all[] = {{{"steps-tile", "Steps"}, "inline", true},
                         {{"floors-tile", "Floors"}, "inline", true},
                         {{"distance-tile", "Distance"}, "inline", true},
                         {{"calories-tile", "Calories"}, "inline", true},
                         {{"azm-tile", "Active zone minutes"}, "inline", false},
                         {{"heart-rate-tile", "Heart rate"}, "inline", true},
                         {{"hourly-activity-tile", "Hourly activity"}, "inline", true},
                         {{"exercise-tile", "Exercise"}, "inline", true},
                         {{"food-tile", "Food"}, "inline", true},
                         {{"sleep-tile", "Sleep"}, "inline", true},
                         {{"vantrel-tile", "Cycle"}, "none", false},
                         {{"readiness-tile", "Readiness"}, "none", false},
                         {{"water-tile", "Water"}, "inline", true},
                         {{"weight-tile", "Weight"}, "inline", true}};
    for (const Shown& t : all) {
        EXPECT_EQ(TextBelow(dump, t.tile.id, "tile-caption"), t.tile.caption) << t.tile.id;
        EXPECT_EQ(AttributeIn(dump, t.tile.id, "display"), t.display) << t.tile.id;
        if (t.footer) {
            EXPECT_NE(TextBelow(dump, t.tile.id, "tile-footer"), "") << t.tile.id;
        }
    }
    // A weight without a goal says so beside the weight it shows.
    EXPECT_EQ(TextBelow(dump, "weight-tile", "tile-footer"), "No weight goal");
    EXPECT_EQ(MissedLookups(watch), missed_before) << watch.sim_.output;
    EXPECT_EQ(watch.sim_.output.find("Fatal"), std::string::npos) << watch.sim_.output;
    QxSim_Kill(&watch.sim_);
}

// The widget tray moved by a fast fling as by a slow drag: a fling down from
// a little way in lands exactly on the top, where the handle watches the list
// again; from the end that "Get started" takes it to, a slow drag down and a
// fling up, more than the list needs, end with "Manage widgets" whole on the
// screen again.
TEST(SwitcherHomeSim, AFlingCarriesTheWidgetTrayToEitherEndAndItMovesOnFromThere) {
    // At rest at the top the first-use tile's button spans these rows down
    // kButtonColumn; at the end the footer's bottom meets the screen's and its
    // button spans those. A list that stops short, by a pixel even, misses them.
    const ColourRun kAtTop = {100, 147};
    const ColourRun kAtEnd = kManageAtEnd;
    HomeJourney watch(false);
    auto rests_at = [&](const std::string& step, const ColourRun& rows) {
        return RunRestsAt(&watch, step, kButtonColumn, kButtonBlue, rows);
    };
    auto lowest_button = [](const std::vector<uint8_t>& p) { return LowestRun(p, kButtonColumn, kButtonBlue); };
    ASSERT_TRUE(watch.StartAtTheClock("fling-clock")) << watch.sim_.output;
    watch.Console("gfx su m");
    ColourRun at = rests_at("fling-open", kAtTop);
    ASSERT_EQ(at.first, kAtTop.first) << "the tray did not open at its top";

    // A fling is a finger moved fast: the list follows the finger (less the
    // first 20 pixels that tell a drag from a tap) and then runs on by the
    // speed it measured, which a busy machine makes smaller. So every step
    // below is reached by the finger's own stretch, the run only adds to it.
    // A slow drag up takes the list some 76 pixels in; a fling down of 140
    // brings it back to its top, where the handle watches the list again.
    watch.Console("gfx suc 1500 0 260 150 24");
    EXPECT_NE(PixelAt(Settled(&watch, "fling-in"), 60, 124), kButtonBlue) << "the drag did not scroll";
    watch.Console("gfx sdc f 0 100 260 10");
    at = rests_at("fling-top", kAtTop);
    EXPECT_EQ(at.first, kAtTop.first) << "the fling stopped short of the top";
    EXPECT_EQ(at.last, kAtTop.last);
    EXPECT_EQ(watch.Attribute("widget-tray-handle", "pointer-events"), "monitor");

    // The list is some 1,050 pixels longer than the screen: the first-use
    // tile's "Get started" takes it to its end.
    watch.Tap(168, (kAtTop.first + kAtTop.last) / 2);
    at = rests_at("fling-end", kAtEnd);
    EXPECT_EQ(at.first, kAtEnd.first) << "the list stopped short of its end";
    EXPECT_EQ(at.last, kAtEnd.last);
    EXPECT_EQ(watch.Attribute("widget-tray-handle", "pointer-events"), "none");

    // From the end a slow drag down, on the tiles' ground (at the end the
    // stress tile's button lies under the screen's top, and a finger put on a
    // button presses it), moves the list some 100 pixels back, and a fling up
    // carries it to the same end again.
    watch.Console("gfx sdc 1500 0 130 250 24");
    at = lowest_button(Settled(&watch, "fling-back"));
    EXPECT_TRUE(at.first < 0 || at.first > kAtEnd.first + 100) << "the list no longer moves down";
    watch.Console("gfx suc f 0 330 5 10");
    at = rests_at("fling-end-again", kAtEnd);
    EXPECT_EQ(at.first, kAtEnd.first) << "the list no longer reaches its end";
    EXPECT_EQ(at.last, kAtEnd.last);
    EXPECT_EQ(TopView(watch.Dump("fling-end-again")), "widget-tray");

    // The back key puts the tray away from there.
    watch.Console("tact bcm");
    ASSERT_EQ(PixelAt(watch.ShotUntil("fling-closed", 168, 168, kFaceRed), 168, 168), kFaceRed);
    EXPECT_EQ(watch.sim_.output.find("Fatal"), std::string::npos) << watch.sim_.output;
    QxSim_Kill(&watch.sim_);
}

// Each toggle as its setting stands: set on at the console, the quick
// settings open with its disc blue and its image drawn over it; set off, grey
// with its image.
TEST(SwitcherHomeSim, EachQuickSettingsToggleDrawsItsImageOnAndOff) {
    const Rgb kToggleGrey = {48, 48, 48};
    const Rgb kToggleOn = {61, 123, 224};
    HomeJourney watch(false);
    ASSERT_TRUE(watch.StartAtTheClock("each-clock")) << watch.sim_.output;
    struct Toggle {
        const char* setting;
        int x, y;  // the middle of its image
    };
    const Toggle toggles[] = {{"dnd", 84, 84}, {"sleep", 168, 84}, {"aod", 252, 84}, {"screenwake", 84, 180}};
    for (const Toggle& t : toggles) {
        for (int on = 1; on >= 0; --on) {
            const std::string step = std::string("each-") + t.setting + "-" + std::to_string(on);
            SCOPED_TRACE(step);
            ASSERT_NE(watch.Console(std::string("settings ") + t.setting + " " + std::to_string(on)).find("PASS"),
                      std::string::npos);
            watch.Console("gfx sr m");
            const Rgb disc = on == 1 ? kToggleOn : kToggleGrey;
            const std::vector<uint8_t> shot = watch.ShotUntil(step, t.x, t.y - 28, disc);
            EXPECT_EQ(PixelAt(shot, t.x, t.y - 28), disc);
            // The image's marks: pixels inside the disc not of its colour
            // (screen wake's "off" image is grey, not white).
            size_t marks = 0;
            for (int y = t.y - 24; y < t.y + 24; ++y) {
                for (int x = t.x - 24; x < t.x + 24; ++x) {
                    marks += PixelAt(shot, x, y) != disc;
                }
            }
            EXPECT_GT(marks, 100u) << "no image";
            // The back key slides them away; the next swipe waits for the
            // face to be all there again.
            watch.Console("tact bcm");
            EXPECT_EQ(TopView(watch.DumpUntil(step + "-closed", "<svg id='svg-0'")), "svg-0");
            const std::vector<uint8_t> closed = Settled(&watch, step + "-closed");
            ASSERT_EQ(PixelAt(closed, 168, 168), kFaceRed);
            ASSERT_EQ(PixelAt(closed, 20, 168), kFaceRed);
        }
    }
    EXPECT_EQ(watch.sim_.output.find("Fatal"), std::string::npos) << watch.sim_.output;
    QxSim_Kill(&watch.sim_);
}

// The quick settings as a finger uses them: every toggle and shortcut draws
// its image, screen wake its own for on and off; the brightness view shows its
// level in bars and words and moves it with its buttons, the volume view shows
// the loudness; each first-use explanation stays inside the round screen.
TEST(SwitcherHomeSim, TheQuickSettingsDrawTheirImagesAndLevels) {
    const Rgb kToggleGrey = {48, 48, 48};
    HomeJourney watch(false);
    ASSERT_TRUE(watch.StartAtTheClock("qs-clock")) << watch.sim_.output;
    ASSERT_NE(watch.Console("settings dnd 0").find("PASS"), std::string::npos);
    watch.Console("gfx sr m");
    std::vector<uint8_t> shot = watch.ShotUntil("qs-open", 84, 56, kToggleGrey);
    ASSERT_EQ(PixelAt(shot, 84, 56), kToggleGrey);
    struct Toggle {
        const char* id;
        int x, y;
    };
    const Toggle toggles[] = {{"qs-dnd", 84, 84},         {"qs-sleepmode", 168, 84},   {"qs-aod", 252, 84},
                              {"qs-screenwake", 84, 180}, {"qs-brightness", 168, 180}, {"qs-volume", 252, 180}};
    for (const Toggle& t : toggles) {
        EXPECT_GT(BrightIn(shot, t.x - 24, t.y - 24, 48, 48), 60u) << t.id << " has no image";
    }

    // Screen wake: its image follows the setting; the first use explains it
    // inside the screen's circle.
    std::string dump = watch.Dump("qs-open");
    const std::string wake_before = AttributeIn(dump, "qs-screenwake", "value");
    const size_t white_before = BrightIn(shot, 60, 156, 48, 48);
    watch.Tap(84, 180);
    dump = watch.DumpUntil("qs-wake-first-use", "<svg id='quick-settings-first-time-view'");
    ASSERT_EQ(TopView(dump), "quick-settings-first-time-view");
    shot = Settled(&watch, "qs-wake-first-use");
    EXPECT_EQ(BrightOutside(shot, 158), 0u) << "the explanation runs off the screen";
    EXPECT_GT(BrightIn(shot, 58, 172, 220, 104), 100u) << "the explanation's text";
    watch.Console("tact bcm");
    watch.DumpUntil("qs-wake-toggled", "<svg id='quick-settings'");
    shot = Settled(&watch, "qs-wake-toggled");
    dump = watch.Dump("qs-wake-toggled");
    EXPECT_NE(AttributeIn(dump, "qs-screenwake", "value"), wake_before);
    EXPECT_NE(BrightIn(shot, 60, 156, 48, 48), white_before) << "screen wake draws the same on and off";

    // Brightness: the view opens over a first-use explanation; then its level
    // shows as lit bars and a word, and each button moves it.
    watch.Tap(168, 180);
    ASSERT_EQ(TopView(watch.DumpUntil("qs-bright-first-use", "<svg id='quick-settings-first-time-view'")),
              "quick-settings-first-time-view");
    EXPECT_EQ(BrightOutside(Settled(&watch, "qs-bright-first-use"), 158), 0u);
    watch.Console("tact bcm");
    ASSERT_EQ(TopView(watch.DumpUntil("qs-bright", "<svg id='quick-settings-brightness'")),
              "quick-settings-brightness");
    struct Level {
        int tap_x;  // the button pressed before (0 for none)
        int presses;
        const char* word;
        const char* image;
    };
    // Three presses of "+" reach the top from any level; two of "-" then step down.
    const Level levels[] = {
        {276, 3, "High", "25"}, {60, 1, "Medium", "24"}, {60, 1, "Low", "23"}, {60, 1, "Low", "23"}};
    size_t lit_before = 0;
    for (const Level& l : levels) {
        for (int i = 0; i < l.presses; ++i) {
            watch.Tap(l.tap_x, 168);
        }
        dump = DumpUntilAttribute(&watch, std::string("qs-bright-") + l.word, "qs-brightness-level-image", "value",
                                  l.image);
        EXPECT_NE(dump.find(std::string("text-buffer='") + l.word + "'"), std::string::npos) << l.word;
        EXPECT_EQ(AttributeIn(dump, "qs-brightness-level-image", "value"), l.image) << l.word;
        shot = Settled(&watch, std::string("qs-bright-") + l.word);
        const size_t lit = BrightIn(shot, 138, 138, 60, 60);
        if (lit_before != 0 && std::string(l.image) != "25") {
            EXPECT_LE(lit, lit_before) << l.word;
        }
        lit_before = lit;
        EXPECT_GT(lit, 50u) << l.word;
        EXPECT_EQ(BrightOutside(shot, 158), 0u) << l.word;
    }
    watch.Console("tact bcm");
    ASSERT_EQ(TopView(watch.DumpUntil("qs-back", "<svg id='quick-settings'")), "quick-settings");

    // Volume: sixteen presses of "+" reach the loudest, of "-" silence; the
    // level image tells them apart.
    watch.Tap(252, 180);
    ASSERT_EQ(TopView(watch.DumpUntil("qs-volume-first-use", "<svg id='quick-settings-first-time-view'")),
              "quick-settings-first-time-view");
    EXPECT_EQ(BrightOutside(Settled(&watch, "qs-volume-first-use"), 158), 0u);
    watch.Console("tact bcm");
    ASSERT_EQ(TopView(watch.DumpUntil("qs-volume", "<svg id='quick-settings-volume'")), "quick-settings-volume");
    for (int i = 0; i < 16; ++i) {
        watch.Tap(276, 168);
    }
    dump = DumpUntilAttribute(&watch, "qs-volume-loud", "qs-volume-level-image", "value", "35");
    EXPECT_EQ(AttributeIn(dump, "qs-volume-level-image", "value"), "35");
    const size_t loud = BrightIn(Settled(&watch, "qs-volume-loud"), 138, 138, 60, 60);
    for (int i = 0; i < 16; ++i) {
        watch.Tap(60, 168);
    }
    dump = DumpUntilAttribute(&watch, "qs-volume-quiet", "qs-volume-level-image", "value", "31");
    EXPECT_EQ(AttributeIn(dump, "qs-volume-level-image", "value"), "31");
    const size_t quiet = BrightIn(Settled(&watch, "qs-volume-quiet"), 138, 138, 60, 60);
    EXPECT_GT(loud, quiet + 50) << "the loudest and silence look alike";
    EXPECT_EQ(watch.sim_.output.find("Fatal"), std::string::npos) << watch.sim_.output;
    QxSim_Kill(&watch.sim_);
}

TEST(SwitcherHomeSim, ClockGridAppTrayQuickSettingsAndNotificationsEachComeAndGo) { RunJourney(false); }

TEST(SwitcherHomeSim, TheSameJourneyWithTheControlServerHearsInstallsAndRemovals) { RunJourney(true); }

}  // namespace
