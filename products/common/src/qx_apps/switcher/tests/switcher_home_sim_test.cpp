// The home screen on the real build/quorix-sim --headless, as a person meets it:
// a clock face and an application installed from the console, then the clock,
// the grid, the application, the widget tray, the quick settings and the
// notification centre, each reached by its gesture or key and left again, with
// a screenshot and the system application's markup dump after each step. The
// same journey runs with the control server on, whose client hears every
// install and removal as "app.status".
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/qx_sim_screen.h"
#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_test_zip.h"
#include "tests/support/qx_ws_relay.h"

namespace {

// Upper bounds only: a loaded machine makes the steps slower, never different.
constexpr int kLimitMs = 60000;
constexpr int kTries = 200;
const char kStarting[] = "Simulator control server starting on 127.0.0.1:";

using Rgb = std::array<uint8_t, 3>;
const Rgb kFaceRed = {255, 0, 0};
const Rgb kAppBlue = {0, 0, 255};
const Rgb kAppGreen = {0, 255, 0};


Rgb PixelAt(const std::vector<uint8_t>& pixels, int x, int y) {
    if (pixels.size() < 336u * 336u * 3u) {
        return Rgb{1, 2, 3};
    }
    const uint8_t* p = pixels.data() + (y * 336 + x) * 3;
    return Rgb{p[0], p[1], p[2]};
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Package(const std::string& uuid, const std::string& name, const std::string& type,
                    const std::string& js, const std::string& view) {
    const std::string manifest = R"({"uuid": ")" + uuid + R"(", "name": ")" + name +
                                 R"(", "buildId": "0x2a", "apiVersion": "8.2.0", "appType": ")" + type +
                                 R"(", "main": "index.js", "svgMain": "resources/index.view",)"
                                 R"( "svgWidgets": "resources/widgets.defs"})";
    return QxTestZip_Build({{"manifest.json", manifest},
                            {"index.js", js},
                            {"resources/index.view", view},
                            {"resources/widgets.defs", "<svg></svg>"}});
}

// A red clock face, and an application whose blue screen turns green with
// "tapped" written on it when it is touched.
const std::string kFaceUuid = "0123abcd-0000-4000-8000-00000000face";
const std::string kAppUuid = "0123abcd-0000-4000-8000-0000000a0d10";

std::string FacePackage() {
    return Package(kFaceUuid, "RedFace", "clockface", "var face = 1;\n",
                   "<svg id=\"root\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
                   "<rect x=\"0\" y=\"0\" width=\"336\" height=\"336\" fill=\"#FF0000\"/></svg>");
}

std::string AppPackage() {
    return Package(kAppUuid, "Audio Test", "app",
                   "var document = require(\"document\");\n"
                   "var bg = document.getElementById(\"bg\");\n"
                   "var label = document.getElementById(\"label\");\n"
                   "bg.onclick = function() { label.text = \"tapped\"; bg.style.fill = \"#00FF00\"; };\n",
                   "<svg id=\"root\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
                   "<rect id=\"bg\" x=\"0\" y=\"0\" width=\"336\" height=\"336\" fill=\"#0000FF\" "
                   "pointer-events=\"visible\"/><text id=\"label\" x=\"168\" y=\"168\" text-length=\"20\" "
                   "fill=\"#FFFFFF\">ready</text></svg>");
}

// One watch and the person in front of it.
class HomeJourney {
  public:
    explicit HomeJourney(bool control_server) : control_(control_server) {}

    bool Start() {
        std::vector<std::string> args = {"--headless"};
        if (control_) {
            args.insert(args.end(), {"--simulator-control-port", "0"});
        }
        if (!QxSim_Start(&sim_, args, QxSimStdin::kPipe) || !QxSim_WaitForOutput(&sim_, "mfgtst $ ", kLimitMs)) {
            return false;
        }
        if (control_) {
            if (!QxSim_WaitForOutput(&sim_, kStarting, kLimitMs)) {
                return false;
            }
            QxSim_WaitForOutput(&sim_, "\n", 1000);
            const int port = atoi(sim_.output.c_str() + sim_.output.find(kStarting) + sizeof(kStarting) - 1);
            client_ = std::make_unique<QxWsRelay>();
            if (port <= 0 || !client_->StartClient("ws://127.0.0.1:" + std::to_string(port) + "/") ||
                client_->WaitEvent("open", kLimitMs).empty()) {
                return false;
            }
        }
        // The start-up launch has run once the switcher says no face can run.
        return QxSim_WaitForOutput(&sim_, "No launchable clock!", kLimitMs);
    }

    std::string Console(const std::string& line) { return QxSim_RunConsoleLine(&sim_, line, kLimitMs); }

    // Started with the hour's schedules off (a test runs the same at any hour)
    // and the display on for a minute after each touch, with a clock face
    // installed and in front.
    bool StartWithAFace() {
        if (!Start()) {
            return false;
        }
        for (const char* line : {"settings sleep_s 0", "settings sleep 0", "settings aod_oh 0",
                                 "settings set backlight_delay 96 234"}) {
            if (Console(line).find("PASS") == std::string::npos) {
                return false;
            }
        }
        return Install("face", FacePackage()) && QxSim_WaitForOutput(&sim_, " foregrounded", kLimitMs);
    }

    // A finger down and up again at one point.
    void Tap(int x, int y) {
        Console("gfx td " + std::to_string(x) + " " + std::to_string(y));
        Console("gfx tu " + std::to_string(x) + " " + std::to_string(y));
    }

    void Type(const std::string& line) {
        const std::string typed = line + "\n";
        ASSERT_EQ(static_cast<ssize_t>(typed.size()), write(sim_.stdin_fd, typed.data(), typed.size()));
    }

    // The system application's markup of its topmost view after a step. The
    // dump ends with no result record: the file is whole once its root closes.
    std::string Dump(const std::string& step) {
        const std::string path = sim_.root + "/autotest-" + step + ".xml";
        std::filesystem::remove(path);
        Type("xml " + path + " -sys");
        std::string text;
        for (int waited = 0; waited < kLimitMs; waited += 50) {
            text = ReadFile(path);
            if (text.find("</svg>\n", text.size() > 8 ? text.size() - 8 : 0) != std::string::npos) {
                break;
            }
            QxSim_Drain(&sim_, 50);
        }
        return text;
    }

    // The value the markup gives an attribute of an element of the system
    // application's views (the console's "xmlget" answer).
    std::string Attribute(const std::string& id, const std::string& name) {
        const std::string answer = "xmlset " + id + " " + name + " \"";
        const size_t before = Count(answer);
        Type("xmlget " + id + " " + name + " -sys");
        if (!QxSim_WaitForCount(&sim_, answer, before + 1, kLimitMs)) {
            return std::string();
        }
        size_t at = 0;
        for (size_t n = 0; n <= before; ++n) {
            at = sim_.output.find(answer, n == 0 ? 0 : at + 1);
        }
        at += answer.size();
        return sim_.output.substr(at, sim_.output.find('"', at) - at);
    }

    // Dumps until one holds the text (a view settles a little after its
    // gesture), or the last dump.
    std::string DumpUntil(const std::string& step, const std::string& wanted) {
        std::string dump;
        for (int i = 0; i < kTries; ++i) {
            dump = Dump(step);
            if (dump.find(wanted) != std::string::npos) {
                break;
            }
            QxSim_Drain(&sim_, 100);
        }
        return dump;
    }

    // The composed screen after a step, taken until its pixel at (x, y) is the
    // colour wanted, or the last picture.
    std::vector<uint8_t> ShotUntil(const std::string& step, int x, int y, const Rgb& wanted) {
        return QxSim_TakeScreenUntil(
            &sim_, sim_.root + "/" + step, [&](const std::vector<uint8_t>& p) { return PixelAt(p, x, y) == wanted; },
            kTries, kLimitMs);
    }

    std::vector<uint8_t> Shot(const std::string& step) { return QxSim_TakeScreen(&sim_, sim_.root + "/" + step, kLimitMs); }

    bool Install(const std::string& name, const std::string& bytes) {
        const std::string path = sim_.root + "/" + name + ".zip";
        std::ofstream(path, std::ios::binary) << bytes;
        return Console("apps install " + path).find("PASS") != std::string::npos;
    }

    // Whether the control client heard "app.status" with this status for the
    // application.
    bool HeardAppStatus(const std::string& status, const std::string& uuid) {
        const std::string line = client_->WaitFor(
            [&](const std::string& l) {
                const std::string text = QxWsRelay::Field(l, "text");
                return QxWsRelay::Field(text, "method") == "app.status" &&
                       QxWsRelay::Field(QxWsRelay::Field(text, "params"), "status") == status &&
                       text.find(uuid) != std::string::npos;
            },
            kLimitMs);
        return !line.empty();
    }

    size_t Count(const std::string& text) const {
        size_t n = 0;
        for (size_t at = sim_.output.find(text); at != std::string::npos; at = sim_.output.find(text, at + 1)) {
            ++n;
        }
        return n;
    }

    QxSimProcess sim_;
    std::unique_ptr<QxWsRelay> client_;
    bool control_;
};

// The topmost view of a dump: the id of its root element.
std::string TopView(const std::string& dump) {
    const size_t at = dump.find("id='");
    return at == std::string::npos ? std::string() : dump.substr(at + 4, dump.find('\'', at + 4) - at - 4);
}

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

// The popup manager's state word as the console reads it ("popup state"):
// the field named, or -1.
int PopupState(HomeJourney* watch, const std::string& field) {
    const std::string answer = watch->Console("popup state");
    const size_t hdr = answer.find("*hdr,"), dat = answer.find("|*dat,");
    if (hdr == std::string::npos || dat == std::string::npos) {
        return -1;
    }
    std::stringstream names(answer.substr(hdr + 5, dat - hdr - 5));
    std::stringstream values(answer.substr(dat + 6, answer.find_first_of("\r\n", dat) - dat - 6));
    std::string name, value;
    while (std::getline(names, name, ',') && std::getline(values, value, ',')) {
        if (name == field) {
            return atoi(value.c_str());
        }
    }
    return -1;
}

// Polls the popup manager until the field has the value.
bool WaitPopupState(HomeJourney* watch, const std::string& field, int wanted) {
    for (int i = 0; i < kTries; ++i) {
        if (PopupState(watch, field) == wanted) {
            return true;
        }
        QxSim_Drain(&watch->sim_, 100);
    }
    return false;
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
// view off it again (to the first page or the clock): the touch is not lost
// for want of anything under it.
TEST(SwitcherHomeSim, ASwipeRightOnTheGridsSecondPageLeavesIt) {
    const Rgb kBlack = {0, 0, 0};
    HomeJourney watch(false);
    ASSERT_TRUE(watch.StartWithAFace()) << watch.sim_.output;
    for (int i = 0; i < 7; ++i) {
        const std::string uuid = "0123abcd-0000-4000-8000-0000000a0e1" + std::to_string(i);
        ASSERT_TRUE(watch.Install("app" + std::to_string(i),
                                  Package(uuid, "App " + std::to_string(i), "app", "var app = 1;\n",
                                          "<svg id=\"root\"><rect x=\"0\" y=\"0\" width=\"336\" height=\"336\" "
                                          "fill=\"#0000FF\"/></svg>")))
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
    shot = watch.ShotUntil("pages-second", 246, 267, kBlack);
    ASSERT_EQ(PixelAt(shot, 246, 267), kBlack);
    ASSERT_NE(PixelAt(shot, 90, 60), kFaceRed);

    watch.Console("gfx sr m");
    shot = watch.ShotUntil("pages-back", 246, 267, kFaceRed);
    if (PixelAt(shot, 246, 267) != kFaceRed) {
        shot = watch.ShotUntil("pages-back", 246, 267, Rgb{32, 32, 32});
    }
    EXPECT_NE(PixelAt(shot, 246, 267), kBlack) << "still on the second page";
    EXPECT_EQ(watch.sim_.output.find("Fatal"), std::string::npos) << watch.sim_.output;
    QxSim_Kill(&watch.sim_);
}

// Pixels of a box that are bright: the marks of an image or a text.
size_t BrightIn(const std::vector<uint8_t>& pixels, int x0, int y0, int w, int h) {
    size_t n = 0;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            const Rgb p = PixelAt(pixels, x, y);
            n += p[0] > 150 && p[1] > 150 && p[2] > 150;
        }
    }
    return n;
}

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
    ASSERT_TRUE(watch.DumpUntil("toggle-first-use", "quick-settings-first-time-view")
                    .find("quick-settings-first-time-view") != std::string::npos);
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

// The text a dump gives the first element with this id below the element
// with that id ("" when there is none).
std::string TextBelow(const std::string& dump, const std::string& parent, const std::string& id) {
    const size_t from = dump.find("id='" + parent + "'");
    const size_t at = from == std::string::npos ? from : dump.find("id='" + id + "'", from);
    const size_t text = at == std::string::npos ? at : dump.find("text-buffer='", at);
    if (text == std::string::npos) {
        return std::string();
    }
    const size_t begin = text + 13;
    return dump.substr(begin, dump.find('\'', begin) - begin);
}

size_t CountColour(const std::vector<uint8_t>& pixels, const Rgb& colour) {
    size_t n = 0;
    for (size_t at = 0; at + 2 < pixels.size(); at += 3) {
        n += pixels[at] == colour[0] && pixels[at + 1] == colour[1] && pixels[at + 2] == colour[2];
    }
    return n;
}

// The screen once it has stopped moving: two pictures in a row alike.
std::vector<uint8_t> Settled(HomeJourney* watch, const std::string& step) {
    std::vector<uint8_t> last = watch->Shot(step);
    for (int i = 0; i < kTries; ++i) {
        QxSim_Drain(&watch->sim_, 100);
        std::vector<uint8_t> next = watch->Shot(step);
        if (!next.empty() && next == last) {
            break;
        }
        last = next;
    }
    return last;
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

// The value a dump gives an attribute of the first element with this id ("" when
// there is none or it has no such attribute).
std::string AttributeIn(const std::string& dump, const std::string& id, const std::string& name) {
    const size_t at = dump.find("id='" + id + "'");
    if (at == std::string::npos) {
        return std::string();
    }
    const size_t end = dump.find('>', at);
    const size_t value = dump.find(" " + name + "='", at);
    if (value == std::string::npos || value > end) {
        return std::string();
    }
    const size_t begin = value + name.size() + 3;
    return dump.substr(begin, dump.find('\'', begin) - begin);
}

// The widget tray scrolled by a finger from its top to its very end: every
// tile on the way carries its name and its words from the language files (no
// text is missing, none reads "NO TRANS"), the steps ring is drawn, the
// sections that are off on a fresh watch stay hidden, the weather tile without
// data says so, and at the end "Manage widgets" is in reach and opens the edit
// view.
TEST(SwitcherHomeSim, TheWidgetTrayShowsEveryTileWithItsWordsDownToManageWidgets) {
    const Rgb kButtonBlue = {61, 123, 224};
    const Rgb kStepsRing = {0, 160, 224};
    HomeJourney watch(false);
    ASSERT_TRUE(watch.StartWithAFace()) << watch.sim_.output;
    watch.Tap(168, 168);
    ASSERT_EQ(PixelAt(watch.ShotUntil("words-clock", 168, 168, kFaceRed), 168, 168), kFaceRed);
    watch.Console("gfx su m");
    ASSERT_EQ(PixelAt(watch.ShotUntil("words-open", 60, 124, kButtonBlue), 60, 124), kButtonBlue);

    // A fresh watch: weather, stress and the core tiles; relax, the advanced
    // and the logging sections are off.
    std::string dump = watch.DumpUntil("words-open", "text-buffer='Steps'");
    for (const char* off : {"today-advanced-header", "heart-rate-tile", "today-logging-header", "water-tile",
                            "relaxWidget"}) {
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

    // Each slow drag scrolls the list on; the last ones find it at its end.
    struct Tile {
        const char* id;
        const char* caption;
    };
    const Tile tiles[] = {{"steps-tile", "Steps"},       {"floors-tile", "Floors"},
                          {"distance-tile", "Distance"}, {"calories-tile", "Calories"},
                          {"azm-tile", "Active zone minutes"}};
    bool ring_seen = false;
    std::vector<uint8_t> shot;
    for (int step = 0; step < 8; ++step) {
        const std::string name = "words-" + std::to_string(step);
        watch.Console("gfx suc 1500 0 300 60 24");
        shot = Settled(&watch, name);
        dump = watch.Dump(name);
        EXPECT_EQ(TopView(dump), "widget-tray") << name;
        EXPECT_EQ(dump.find("NO TRANS"), std::string::npos) << dump;
        ring_seen = ring_seen || CountColour(shot, kStepsRing) > 300;
    }
    for (const Tile& t : tiles) {
        EXPECT_EQ(TextBelow(dump, t.id, "tile-caption"), t.caption) << t.id;
        EXPECT_NE(TextBelow(dump, t.id, "tile-value"), "") << t.id;
    }
    const std::string steps_footer = TextBelow(dump, "steps-tile", "tile-footer");
    EXPECT_TRUE(steps_footer.find(" to go") != std::string::npos || steps_footer.find("over") != std::string::npos ||
                steps_footer == "Steps goal met")
        << steps_footer;
    const std::string unit = TextBelow(dump, "distance-tile", "tile-value-label");
    EXPECT_TRUE(unit == "km" || unit == "mi") << unit;
    EXPECT_TRUE(ring_seen) << "the steps tile's ring";
    EXPECT_EQ(watch.sim_.output.find("Widget tray: no "), std::string::npos) << watch.sim_.output;
    EXPECT_EQ(watch.sim_.output.find("Unable to get system strings"), std::string::npos);

    // At the end the whole button is on the screen, above the display's
    // bottom edge: a tap on its middle opens the edit view.
    int top = -1, bottom = -1;
    for (int y = 0; y < 336; ++y) {
        if (PixelAt(shot, 168, y) == kButtonBlue) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    ASSERT_GE(top, 0) << "no Manage widgets button at the end";
    EXPECT_GE(bottom - top, 40) << "the button is cut off at " << top << ".." << bottom;
    EXPECT_LT(bottom, 320);
    EXPECT_EQ(TextBelow(dump, "page-footer", "manage-widgets-text"), "Manage widgets");
    watch.Tap(168, (top + bottom) / 2);
    EXPECT_EQ(TopView(watch.DumpUntil("words-edit", "<svg id='widget-edit-svg'")), "widget-edit-svg");
    EXPECT_EQ(watch.sim_.output.find("Fatal"), std::string::npos) << watch.sim_.output;
    QxSim_Kill(&watch.sim_);
}

// Dumps until the element's attribute has the value (a widget takes its value a
// little after the press), or the last dump.
std::string DumpUntilAttribute(HomeJourney* watch, const std::string& step, const std::string& id,
                               const std::string& name, const std::string& value) {
    std::string dump;
    for (int i = 0; i < kTries; ++i) {
        dump = watch->Dump(step);
        if (AttributeIn(dump, id, name) == value) {
            break;
        }
        QxSim_Drain(&watch->sim_, 100);
    }
    return dump;
}

// Bright pixels outside the circle of this radius round the display's middle:
// a text that runs off the round screen.
size_t BrightOutside(const std::vector<uint8_t>& pixels, int radius) {
    size_t n = 0;
    for (int y = 0; y < 336; ++y) {
        for (int x = 0; x < 336; ++x) {
            const Rgb p = PixelAt(pixels, x, y);
            const int dx = x - 168, dy = y - 168;
            n += dx * dx + dy * dy > radius * radius && p[0] > 150 && p[1] > 150 && p[2] > 150;
        }
    }
    return n;
}

// The quick settings as a finger uses them: every toggle and shortcut draws
// its image, screen wake its own for on and off; the brightness view shows its
// level in bars and words and moves it with its buttons, the volume view shows
// the loudness; each first-use explanation stays inside the round screen.
TEST(SwitcherHomeSim, TheQuickSettingsDrawTheirImagesAndLevels) {
    const Rgb kToggleGrey = {48, 48, 48};
    HomeJourney watch(false);
    ASSERT_TRUE(watch.StartWithAFace()) << watch.sim_.output;
    ASSERT_NE(watch.Console("settings dnd 0").find("PASS"), std::string::npos);
    watch.Tap(168, 168);
    ASSERT_EQ(PixelAt(watch.ShotUntil("qs-clock", 168, 168, kFaceRed), 168, 168), kFaceRed);
    watch.Console("gfx sr m");
    std::vector<uint8_t> shot = watch.ShotUntil("qs-open", 84, 56, kToggleGrey);
    ASSERT_EQ(PixelAt(shot, 84, 56), kToggleGrey);
    struct Toggle {
        const char* id;
        int x, y;
    };
    const Toggle toggles[] = {{"qs-dnd", 84, 84},         {"qs-sleepmode", 168, 84}, {"qs-aod", 252, 84},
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
    ASSERT_EQ(TopView(watch.DumpUntil("qs-bright", "<svg id='quick-settings-brightness'")), "quick-settings-brightness");
    struct Level {
        int tap_x;  // the button pressed before (0 for none)
        int presses;
        const char* word;
        const char* image;
    };
    // Three presses of "+" reach the top from any level; two of "-" then step down.
    const Level levels[] = {{276, 3, "High", "25"}, {60, 1, "Medium", "24"}, {60, 1, "Low", "23"}, {60, 1, "Low", "23"}};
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
