// The back swipe on the real simulator: a finger that presses at the screen's
// left edge and slides right pushes the popup in front out of the screen, and
// the popup then ends (or steps back) as its own view callback says; a drag
// that stops short slides the popup back. Driven by the console's swipes and
// by the control server's touches, checked in the popup queue, the view dump
// and the screen.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/popups/tests/qx_popups_sim_fixture.h"
#include "tests/support/qx_sim_screen.h"
#include "tests/support/qx_ws_relay.h"

namespace {

using Pixels = std::vector<uint8_t>;

constexpr char kStarting[] = "Simulator control server starting on 127.0.0.1:";

// A quick swipe from the very edge (x = 0) to the right, as a flick.
constexpr char kFlickFromEdge[] = "gfx csr 0 168 300";
// Slow drags from the edge: one that stops before half the screen and one
// that goes past it, both let go without speed.
constexpr char kSlowShortDrag[] = "gfx shc 1500 0 0 120 59";
constexpr char kSlowLongDrag[] = "gfx shc 1500 0 0 250 99";

// Pixels whose colour differs visibly between two pictures.
int Differing(const Pixels& a, const Pixels& b) {
    if (a.size() != b.size() || a.empty()) return 336 * 336;
    int count = 0;
    for (size_t i = 0; i + 2 < a.size(); i += 3) {
        const int d = std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]);
        count += d > 48 ? 1 : 0;
    }
    return count;
}

// The same picture, give or take a few pixels of antialiasing.
bool Same(const Pixels& a, const Pixels& b) { return Differing(a, b) < 200; }

bool White(const std::array<uint8_t, 3>& c) { return c[0] > 230 && c[1] > 230 && c[2] > 230; }

// A popup and how to bring it up from the console; the element that marks its
// view in the dump; what the back swipe leaves in front (no popup, or the
// popup and view that its callback steps back to).
struct BackSwipeCase {
    const char* label;
    std::vector<std::string> open;
    const char* popup;
    const char* view;
    const char* after_popup;
    const char* after_view;
};

// Awake, with no schedule of the host's hour to dim the screen, the display
// kept on for a minute after each touch (left alone it turns off after 8 s, and
// on a loaded machine a case's steps can take that long: the next touch would
// then only wake it), the assistant set up, and the control server's port known.
class PopupBackSwipeSim : public QxPopupsSim {
protected:
    void SetUp() override {
        signal(SIGPIPE, SIG_IGN);
        ASSERT_TRUE(QxSim_Start(&sim, {"--headless", "--simulator-control-port", "0"}, QxSimStdin::kPipe));
        ASSERT_TRUE(QxSim_WaitForOutput(&sim, kStarting, kSimStartMs)) << sim.output;
        ASSERT_TRUE(QxSim_WaitForOutput(&sim, "mfgtst $ ", kSimStartMs)) << sim.output;
        QxSim_WaitForQuiet(&sim, 500, kSimStartMs);
        port_ = std::atoi(sim.output.c_str() + sim.output.find(kStarting) + sizeof(kStarting) - 1);
        for (const char* line :
             {"settings sleep_s 0", "settings sleep 0", "settings aod_oh 0", "settings set backlight_delay 96 234",
              "settings set va_status 1 0 0 0 1 0 0 0", "gfx wu"}) {
            ASSERT_NE(std::string::npos, run(line).find("*dat,PASS")) << line;
        }
        home_ = shot("home");
        ASSERT_FALSE(home_.empty());
    }

    Pixels shot(const std::string& name) { return QxSim_TakeScreen(&sim, sim.root + "/" + name, kSimCommandMs); }
    // The screen taken until it is (or, with same false, is no longer) the
    // picture given; the last one.
    Pixels shotUntil(const std::string& name, const Pixels& picture, bool same) {
        return QxSim_TakeScreenUntil(
            &sim, sim.root + "/" + name, [&](const Pixels& p) { return Same(p, picture) == same; }, kSimPolls,
            kSimCommandMs);
    }
    static bool Shows(const std::string& xml, const std::string& id) {
        return xml.find("id='" + id + "'") != std::string::npos;
    }

    // Nothing queued, the screen awake: the popup comes up on its own.
    void openOnly(const BackSwipeCase& c, Pixels* before) {
        run("popup clear");  // fails with nothing to clear
        std::string queue = run("popup queue");
        for (int i = 0; i < kSimPolls && queue.find("|*dat,0,") != std::string::npos && !sim.exited; ++i) {
            QxSim_Drain(&sim, 100);
            queue = run("popup queue");
        }
        ASSERT_EQ(std::string::npos, queue.find("|*dat,0,")) << queue;
        ASSERT_NE(std::string::npos, run("gfx wu").find("*dat,PASS"));
        for (const std::string& line : c.open) {
            ASSERT_NE(std::string::npos, run(line).find("*dat,PASS")) << line;
            // a line that opens a popup of its own (the centre before its
            // tile is tapped) waits for it
            if (line == "popup show 3") {
                ASSERT_TRUE(Displayed(waitQueue("Notif-Center", true), "Notif-Center"));
            }
        }
        queue = waitQueue(c.popup, true);
        ASSERT_TRUE(Displayed(queue, c.popup)) << queue;
        const std::string xml = dumpUntil([&](const std::string& x) { return Shows(x, c.view); });
        ASSERT_TRUE(Shows(xml, c.view)) << xml;
        *before = shotUntil(std::string(c.label) + "_up", home_, false);
        ASSERT_FALSE(Same(*before, home_)) << "the popup never drew; see " << sim.root << "/" << c.label << "_up.png";
    }

    // What a back swipe of the case leaves: the popup gone (from the queue,
    // the views and the screen) or the step its callback takes.
    void expectEnded(const BackSwipeCase& c, const Pixels& before, const std::string& picture) {
        if (c.after_popup[0] == '\0') {
            const std::string queue = waitQueue(c.popup, false);
            EXPECT_EQ(std::string::npos, queue.find("," + std::string(c.popup) + ",")) << queue;
            const std::string xml = dumpUntil([&](const std::string& x) { return !Shows(x, c.view); });
            EXPECT_FALSE(Shows(xml, c.view)) << xml;
            const Pixels after = shotUntil(picture, home_, true);
            EXPECT_TRUE(Same(after, home_)) << "see " << sim.root << "/" << picture << ".png";
            return;
        }
        const std::string queue = waitQueue(c.after_popup, true);
        EXPECT_TRUE(Displayed(queue, c.after_popup)) << queue;
        if (std::string(c.after_popup) != c.popup) {
            EXPECT_EQ(std::string::npos, waitQueue(c.popup, false).find("," + std::string(c.popup) + ","));
        }
        const std::string xml =
            dumpUntil([&](const std::string& x) { return Shows(x, c.after_view) && !Shows(x, c.view); });
        EXPECT_TRUE(Shows(xml, c.after_view)) << xml;
        EXPECT_FALSE(Shows(xml, c.view)) << xml;
        const Pixels after = shotUntil(picture, before, false);
        EXPECT_FALSE(Same(after, before)) << "see " << sim.root << "/" << picture << ".png";
        EXPECT_FALSE(Same(after, home_)) << "nothing in front; see " << sim.root << "/" << picture << ".png";
    }

    // One touch gesture over the control server: a press, moves and, unless
    // the finger stays down, a release at the last point. With pressed false
    // the finger is down already: every point is a move.
    void touch(const std::vector<std::array<int, 2>>& points, bool release, bool pressed = true) {
        auto client = std::make_unique<QxWsRelay>();
        ASSERT_TRUE(client->StartClient("ws://127.0.0.1:" + std::to_string(port_) + "/"));
        ASSERT_FALSE(client->WaitEvent("open").empty());
        auto send = [&](const char* state, const std::array<int, 2>& p) {
            const std::string answer = client->Ask(QxSim_TouchRequest(state, p[0], p[1]));
            EXPECT_NE(std::string::npos, answer.find("\"result\"")) << answer;
        };
        for (size_t i = 0; i < points.size(); ++i) send(i == 0 && pressed ? "down" : "move", points[i]);
        if (release) send("up", points.back());
    }

    int port_ = 0;
    Pixels home_;
};

// Popups of different kinds, each opened from the console and flicked away
// from the very edge of the screen: status, music, a notification opened from
// the centre, the shortcut chooser, an alert, both assistants and an
// assistant's error. Some callbacks do more than close: the notification
// gives the centre back, the chooser saves and shows its confirmation, the
// assistant's error hands back to the assistant.
TEST_F(PopupBackSwipeSim, FlickFromTheEdgeEndsEachPopupThroughItsCallback) {
    const BackSwipeCase cases[] = {
        {"battery", {"popup show 12"}, "Battery", "battery", "", ""},
        {"music", {"popup show 31"}, "Music", "playback-container", "", ""},
        {"charger_fault", {"popup show 13"}, "Charger fault", "charger-fault", "", ""},
        {"aod_off_hours", {"popup show 30"}, "AOD Off Hours", "aod-off-hours", "", ""},
        {"exercise_chooser", {"popup show 46"}, "ExerciseShortcutSelect", "popup-exercise-shortcut-select", "", ""},
        {"shortcut_chooser",
         {"popup show 45"},
         "ModeHoldSelect",
         "popup-mode-hold-select",
         "ModeHoldSelect",
         "popup-mode-hold-select-confirmation"},
        {"notification",
         {"settings dnd 1", "swb ancs install_notif com.test Lunch Chat Soup Alice Reply 11", "settings dnd 0",
          "popup show 3", "gfx txy 100 160 120"},
         "NotifSingle",
         "notif-single-view",
         "Notif-Center",
         "notif-list-background"},
        {"incoming_call", {"swb ancs install_call Bob 1"}, "Call", "call-alert", "", ""},
        {"voice_assistant", {"va open"}, "VoiceAssistant", "voice-assistant-widget", "", ""},
        {"assistant_error",
         {"hv open", "hv error 1"},
         "Halvon Assistant Error",
         "popup-halvon-assistant-err",
         "Halvon Assistant",
         "popup-halvon-assistant-main"},
    };
    for (const BackSwipeCase& c : cases) {
        SCOPED_TRACE(c.label);
        Pixels before;
        openOnly(c, &before);
        if (HasFatalFailure()) return;
        ASSERT_NE(std::string::npos, run(kFlickFromEdge).find("*dat,PASS"));
        expectEnded(c, before, std::string(c.label) + "_swiped");
        ASSERT_FALSE(sim.exited) << sim.output;
    }
}

// A slow drag from the edge that stops before half the screen slides the
// popup back and leaves it up, as it was; one that goes past half ends it,
// speed or no speed. A popup whose callback keeps it up (the celebration has
// no back step) is slid back into place after the swipe.
TEST_F(PopupBackSwipeSim, SlowDragsEndThePopupOnlyPastHalfTheScreen) {
    const BackSwipeCase cases[] = {
        {"music", {"popup show 31"}, "Music", "playback-container", "", ""},
        {"charger_fault", {"popup show 13"}, "Charger fault", "charger-fault", "", ""},
        {"aod_off_hours", {"popup show 30"}, "AOD Off Hours", "aod-off-hours", "", ""},
    };
    for (const BackSwipeCase& c : cases) {
        SCOPED_TRACE(c.label);
        Pixels before;
        openOnly(c, &before);
        if (HasFatalFailure()) return;
        ASSERT_NE(std::string::npos, run(kSlowShortDrag).find("*dat,PASS"));
        const Pixels back = shotUntil(std::string(c.label) + "_short", before, true);
        EXPECT_TRUE(Same(back, before)) << "see " << sim.root << "/" << c.label << "_short.png";
        EXPECT_TRUE(Displayed(run("popup queue"), c.popup));
        ASSERT_NE(std::string::npos, run(kSlowLongDrag).find("*dat,PASS"));
        expectEnded(c, before, std::string(c.label) + "_long");
    }

    const BackSwipeCase kept = {"celebration", {"popup show 36"}, "Celebrate", "celebrate", "", ""};
    Pixels before;
    openOnly(kept, &before);
    if (HasFatalFailure()) return;
    ASSERT_NE(std::string::npos, run(kFlickFromEdge).find("*dat,PASS"));
    // its picture may move on by itself: it is back in front, not pushed out
    const Pixels back = shotUntil("celebration_kept", home_, false);
    EXPECT_FALSE(Same(back, home_)) << "see " << sim.root << "/celebration_kept.png";
    EXPECT_TRUE(Displayed(run("popup queue"), "Celebrate"));
}

// Touches through the control server, from x = 3: the popup follows the
// finger while it is down, slides back when let go short of half the screen,
// and ends when let go past it. A drag that starts away from the edge does
// not move it.
TEST_F(PopupBackSwipeSim, ControlServerDragMovesThePopupWithTheFinger) {
    const BackSwipeCase c = {"music", {"popup show 31"}, "Music", "playback-container", "", ""};
    Pixels before;
    openOnly(c, &before);
    if (HasFatalFailure()) return;
    // the white "Got it" button of the music popup's first screen
    ASSERT_TRUE(White(QxSim_ScreenPixelAt(before, 93, 255))) << "see " << sim.root << "/music_up.png";

    std::vector<std::array<int, 2>> drag;
    for (int x = 3; x <= 120; x += 9) drag.push_back({x, 168});
    touch(drag, false);
    // the finger is 117 pixels in: so is the button, from 88..248 to 205..365
    const Pixels held = QxSim_TakeScreenUntil(
        &sim, sim.root + "/music_held", [](const Pixels& p) { return White(QxSim_ScreenPixelAt(p, 300, 255)); },
        kSimPolls, kSimCommandMs);
    EXPECT_TRUE(White(QxSim_ScreenPixelAt(held, 300, 255))) << "see " << sim.root << "/music_held.png";
    EXPECT_FALSE(White(QxSim_ScreenPixelAt(held, 93, 255))) << "see " << sim.root << "/music_held.png";
    touch({drag.back()}, true, false);  // lifted where it is
    const Pixels back = shotUntil("music_let_go", before, true);
    EXPECT_TRUE(Same(back, before)) << "see " << sim.root << "/music_let_go.png";
    EXPECT_TRUE(Displayed(run("popup queue"), "Music"));

    std::vector<std::array<int, 2>> away;
    for (int x = 40; x <= 280; x += 8) away.push_back({x, 168});
    touch(away, true);
    const Pixels unmoved = shot("music_away");
    EXPECT_TRUE(Same(unmoved, before)) << "see " << sim.root << "/music_away.png";
    EXPECT_TRUE(Displayed(run("popup queue"), "Music"));

    std::vector<std::array<int, 2>> far;
    for (int x = 3; x <= 260; x += 8) far.push_back({x, 168});
    touch(far, true);
    expectEnded(c, before, "music_let_go_far");
}

}  // namespace
