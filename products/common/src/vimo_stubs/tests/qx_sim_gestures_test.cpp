// The real build/quorix-sim --headless on the resource tree "./sim" lays out,
// driven as a person drives it: gestures one after another on the system's own
// screens and on an application's scrolling list, each run ending with a
// screenshot and the console still answering. Also what a start on a root
// without the resources says.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <algorithm>
#include <utility>
#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_sim_screen.h"
#include "tests/support/qx_test_zip.h"
#include "tests/support/qx_ws_relay.h"

namespace {

// Upper bounds only: a loaded machine makes the runs slower, never different.
constexpr int kStartMs = 60000;
constexpr int kReplyMs = 60000;
const char kPrompt[] = "mfgtst $ ";

// Types one console line and waits for the prompt that follows it: the
// console's text from the line on.
std::string Console(QxSimProcess* sim, const std::string& line) {
    return QxSim_RunConsoleLineToPrompt(sim, line, kReplyMs);
}

// Whether path holds a PNG picture of 336 x 336 pixels (its signature and header).
bool Is336PixelPng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[24] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof(head))) {
        return false;
    }
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto word = [&head](int at) {
        return (uint32_t{head[at]} << 24) | (uint32_t{head[at + 1]} << 16) | (uint32_t{head[at + 2]} << 8) |
               head[at + 3];
    };
    return std::equal(kSignature, kSignature + 8, head) && word(16) == 336 && word(20) == 336;
}

// The composed screen: "sshot NAME -sys" into the run's root; whether it gave
// a picture of the display's size.
bool ShootSystem(QxSimProcess* sim, const std::string& name) {
    const std::string path = sim->root + "/" + name;
    std::filesystem::remove(path + ".png");
    const size_t mark = sim->output.size();
    const size_t records = QxSim_CountOf(sim->output, "*dat,");
    Console(sim, "sshot " + path + " -sys");
    // The result record comes after the picture is written.
    EXPECT_TRUE(QxSim_WaitForCount(sim, "*dat,", records + 1, kReplyMs)) << sim->output;
    EXPECT_NE(sim->output.find("*dat,PASS", mark), std::string::npos) << sim->output.substr(mark);
    return Is336PixelPng(path + ".png");
}

// Started, with the system application's screen up (its screenshot works).
void StartWatch(QxSimProcess* sim, const std::vector<std::string>& more = {}) {
    // A simulator that crashed must fail the test, not end it on a write to its input.
    signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args = {"--headless"};
    args.insert(args.end(), more.begin(), more.end());
    ASSERT_TRUE(QxSim_Start(sim, args, QxSimStdin::kPipe));
    ASSERT_TRUE(QxSim_WaitForOutput(sim, kPrompt, kStartMs)) << sim->output;
    // The same at any hour (the daily schedules off), and the display stays on
    // for a minute after each touch, so no touch only wakes it.
    for (const char* line :
         {"settings sleep_s 0", "settings sleep 0", "settings aod_oh 0", "settings set backlight_delay 96 234"}) {
        ASSERT_NE(Console(sim, line).find("PASS"), std::string::npos) << line << "\n" << sim->output;
    }
    // Asked at a gentle pace: a screenshot waits for the window manager, which
    // is busy bringing the screens up.
    for (int tries = 0; tries < 240; ++tries) {
        const std::string path = sim->root + "/up";
        if (Console(sim, "sshot " + path + " -sys").find("*dat,PASS") != std::string::npos) {
            return;
        }
        ASSERT_FALSE(sim->exited) << sim->output;
        QxSim_Drain(sim, 500);
    }
    FAIL() << "the system screen never came up\n" << sim->output;
}

// The value of an element of the application's view ("xmlget #id value -app").
int ListValue(QxSimProcess* sim, const std::string& id) {
    const std::string out = Console(sim, "xmlget #" + id + " value -app");
    const size_t at = out.find("value='");
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 7);
}

// An application whose view is one vertical list of twenty 120-pixel rows
// that snaps to a row, each row its own colour.
constexpr int kRows = 20;

std::string ListView() {
    static const char* const kFills[] = {"#FF0000", "#00FF00", "#0000FF", "#FFFF00", "#00FFFF"};
    std::string rows;
    for (int i = 0; i < kRows; ++i) {
        rows += "<svg id=\"row" + std::to_string(i) +
                "\" type=\"baseview-item\" data-size=\"12\" x=\"0\" y=\"0\" width=\"336\" height=\"120\">"
                "<rect x=\"0\" y=\"0\" width=\"336\" height=\"120\" fill=\"" +
                kFills[i % 5] + "\"/></svg>";
    }
    return "<svg id=\"root\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
           "<svg id=\"list\" type=\"baseview\" data-size=\"192\" mode=\"2011\" system-events=\"all\" "
           "pointer-events=\"all\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">" +
           rows + "</svg></svg>";
}

std::string Base64(const std::string& in) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        const size_t n = in.size() - i < 3 ? in.size() - i : 3;
        uint32_t word = 0;
        for (size_t k = 0; k < 3; ++k) {
            word = (word << 8) | (k < n ? static_cast<uint8_t>(in[i + k]) : 0);
        }
        for (size_t k = 0; k < 4; ++k) {
            out += k <= n ? kDigits[(word >> (18 - 6 * k)) & 63] : '=';
        }
    }
    return out;
}

// The bridge's next answer to a request of the host.
std::string Ask(QxWsRelay* relay, const std::string& text) { return relay->Ask(text, kReplyMs); }

// Installs the list application over the developer bridge and brings it to the
// front; unless full_screen, it runs in the compatibility mode of 300 by 300.
void InstallAndLaunchList(QxSimProcess* sim, QxWsRelay* relay, const std::string& view = ListView(),
                          bool full_screen = false) {
    ASSERT_TRUE(relay->Start());
    Console(sim, "js bridge connect " + relay->Url("/x"));
    ASSERT_FALSE(relay->WaitEvent("open", kReplyMs).empty()) << sim->output;
    Ask(relay, R"({"jsonrpc":"2.0","method":"initialize","params":{},"id":1})");
    ASSERT_EQ(Ask(relay, R"({"jsonrpc":"2.0","method":"app.install.stream.begin",)"
                         R"("params":{"componentBundle":"app"},"id":2})"),
              R"({"jsonrpc":"2.0","result":{"stream":0},"id":2})")
        << sim->output;
    const std::string manifest =
        R"({"uuid": "0123abcd-0000-4000-8000-0000000011a7", "name": "Rows", "buildId": "0x2a",)"
        R"( "apiVersion": "8.2.0", "appType": "app", "main": "index.js",)"
        R"( "svgMain": "resources/index.view", "svgWidgets": "resources/widgets.defs")" +
        std::string(full_screen ? R"(, "supports": {"screenSize": {"w": 336, "h": 336}})" : "") + "}";
    const std::string bytes = QxTestZip_Build({{"manifest.json", manifest},
                                               {"index.js", "var rows = 1;\n"},
                                               {"resources/index.view", view},
                                               {"resources/widgets.defs", "<svg></svg>"}});
    Ask(relay, R"({"jsonrpc":"2.0","method":"io.write","params":{"stream":0,"encoding":"base64","data":")" +
                   Base64(bytes) + R"("},"id":3})");
    const std::string installed =
        Ask(relay, R"({"jsonrpc":"2.0","method":"app.install.stream.finalize","params":{"stream":0},"id":4})");
    ASSERT_NE(installed.find("\"result\""), std::string::npos) << installed << sim->output;
    const std::string launched = Ask(relay, R"({"jsonrpc":"2.0","method":"app.launchComponent",)"
                                            R"("params":{"component":"app","uuid":)"
                                            R"("0123abcd-0000-4000-8000-0000000011a7"},"id":5})");
    ASSERT_NE(launched.find("\"result\""), std::string::npos) << launched << sim->output;
    // In front once its list answers.
    for (int tries = 0; tries < 1200; ++tries) {
        if (ListValue(sim, "list") == 0) {
            return;
        }
        ASSERT_FALSE(sim->exited) << sim->output;
        QxSim_Drain(sim, 100);
    }
    FAIL() << "the list application never came to the front\n" << sim->output;
}

enum class Screen { kSystem, kList };

struct tGestureCase {
    const char* name;
    std::vector<std::string> lines;  // console lines, in order
};

std::vector<std::string> AlternatingSwipesAndTaps(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        lines.push_back(i % 2 == 1 ? "gfx tc" : (i % 4 == 0 ? "gfx sl m" : "gfx sr m"));
    }
    return lines;
}

const tGestureCase kGestureCases[] = {
    {"TwoSwipesLeft", {"gfx sl m", "gfx sl m"}},
    {"SwipeThenTap", {"gfx sl m", "gfx tc"}},
    {"SwipeDownThenTap", {"gfx sd m", "gfx tc"}},
    {"SwipeRight", {"gfx sr m"}},
    {"LongPressThenSwipe", {"gfx td 168 168", "sleep 900", "gfx tu 168 168", "gfx sl m"}},
    {"TwentyAlternatingSwipesAndTaps", AlternatingSwipesAndTaps(20)},
};

void PrintTo(const tGestureCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(Screen s, std::ostream* os) { *os << (s == Screen::kSystem ? "system" : "list"); }

class SimGestures : public ::testing::TestWithParam<std::tuple<Screen, tGestureCase>> {};

// A drag's release used to take the pointer capture's depth below zero, and
// the next press of any gesture crashed the process.
TEST_P(SimGestures, EveryGestureSequenceLeavesAWorkingWatch) {
    const Screen screen = std::get<0>(GetParam());
    const tGestureCase& c = std::get<1>(GetParam());
    QxSimProcess sim;
    QxWsRelay relay;
    ASSERT_NO_FATAL_FAILURE(StartWatch(&sim));
    if (screen == Screen::kList) {
        ASSERT_NO_FATAL_FAILURE(InstallAndLaunchList(&sim, &relay));
    }
    for (const std::string& line : c.lines) {
        Console(&sim, line);
        ASSERT_FALSE(QxSim_WaitExit(&sim, 0)) << line << ": status " << sim.status << "\n" << sim.output;
    }
    EXPECT_TRUE(ShootSystem(&sim, std::string("after-") + c.name)) << "no 336x336 picture\n" << sim.output;
    Console(&sim, "gfx tsize");
    EXPECT_TRUE(QxSim_WaitForOutput(&sim, "[width,height]=[336,336]", kReplyMs)) << sim.output;
    EXPECT_FALSE(QxSim_WaitExit(&sim, 0)) << "status " << sim.status << "\n" << sim.output;
}

INSTANTIATE_TEST_SUITE_P(OnTheRealScreens, SimGestures,
                         ::testing::Combine(::testing::Values(Screen::kSystem, Screen::kList),
                                            ::testing::ValuesIn(kGestureCases)),
                         [](const ::testing::TestParamInfo<SimGestures::ParamType>& info) {
                             return std::string(std::get<0>(info.param) == Screen::kSystem ? "System" : "List") +
                                    std::get<1>(info.param).name;
                         });

// The colour the screen shows at (168, 60) while row `row` of the list is at
// the top: the rows' fills, as the screenshot's RGB.
std::array<uint8_t, 3> RowColour(int row) {
    static const std::array<uint8_t, 3> kColours[] = {
        {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}};
    return kColours[row % 5];
}

// Shoots the screen until pixel (x, y) shows `colour`; the last colour seen.
std::array<uint8_t, 3> PixelOnScreen(QxSimProcess* sim, int x, int y, const std::array<uint8_t, 3>& colour,
                                     const std::string& name) {
    std::array<uint8_t, 3> seen = {};
    for (int tries = 0; tries < 100; ++tries) {
        if (ShootSystem(sim, name)) {
            const std::vector<uint8_t> pixels = QxSim_ReadScreenPng(sim->root + "/" + name + ".png");
            if (!pixels.empty()) {
                seen = QxSim_ScreenPixelAt(pixels, x, y);
                if (seen == colour) {
                    break;
                }
            }
        }
        if (sim->exited) {
            break;
        }
        QxSim_Drain(sim, 100);
    }
    return seen;
}

// The list's top row on screen, until it shows `row`'s colour.
std::array<uint8_t, 3> TopRowColourOnScreen(QxSimProcess* sim, int row, const std::string& name) {
    return PixelOnScreen(sim, 168, 60, RowColour(row), name);
}

// Waits until the launch's transition is over, as it eats touches until then.
// The switcher says "Launch complete" when the first frame after the
// transition shows the application alone; when that frame showed more (a
// popup, the system page going), it says nothing, and the end is the screen
// at rest on the list's first row: two shots in a row alike.
bool LaunchTransitionEnded(QxSimProcess* sim) {
    if (QxSim_WaitForOutput(sim, "Launch complete", 10000)) {
        return true;
    }
    std::vector<uint8_t> last;
    for (int tries = 0; tries < 300 && !sim->exited; ++tries) {
        if (ShootSystem(sim, "launch-settling")) {
            const std::vector<uint8_t> now = QxSim_ReadScreenPng(sim->root + "/launch-settling.png");
            if (!now.empty() && now == last && QxSim_ScreenPixelAt(now, 168, 60) == RowColour(0)) {
                return true;
            }
            last = now;
        }
        QxSim_Drain(sim, 100);
    }
    return false;
}

// The list follows the finger: each drag up moves it on by whole rows, each
// drag down back, and the screen shows the row its value names at the top.
// With no clock face installed the system's "No clock face" page once covered
// the application in front.
TEST(SimListDrag, DraggingTheListUpAndDownThreeTimesMovesItsValue) {
    QxSimProcess sim;
    QxWsRelay relay;
    ASSERT_NO_FATAL_FAILURE(StartWatch(&sim));
    ASSERT_NO_FATAL_FAILURE(InstallAndLaunchList(&sim, &relay));
    // The launch's transition eats touches until it ends: each drag is made once.
    ASSERT_TRUE(LaunchTransitionEnded(&sim)) << sim.output;
    int value = ListValue(&sim, "list");
    ASSERT_EQ(value, 0) << sim.output;
    EXPECT_EQ(TopRowColourOnScreen(&sim, 0, "list-launched"), RowColour(0)) << sim.output;
    for (int round = 0; round < 3; ++round) {
        for (const bool up : {true, false}) {
            const std::string step = std::to_string(round) + (up ? "-up" : "-down");
            SCOPED_TRACE(step);
            Console(&sim, up ? "gfx su s" : "gfx sd s");
            // The list springs to a row after the release; wait until it rests.
            int now = value;
            for (int tries = 0; tries < 1200 && now == value; ++tries) {
                now = ListValue(&sim, "list");
                ASSERT_FALSE(sim.exited) << sim.output;
                if (now == value) {
                    QxSim_Drain(&sim, 50);
                }
            }
            EXPECT_EQ(sim.output.find("Eat touch evt"), std::string::npos) << "a drag was eaten";
            ASSERT_TRUE(up ? now > value : now < value) << value << " -> " << now << "\n" << sim.output;
            ASSERT_GE(now, 0);
            ASSERT_LT(now, kRows);
            EXPECT_EQ(TopRowColourOnScreen(&sim, now, "list-" + step), RowColour(now)) << "value " << now;
            value = now;
        }
    }
    // The back key ends the application: the system's clock page, here the
    // grey clock of "No clock face", is drawn again.
    Console(&sim, "tact bcm");
    const std::array<uint8_t, 3> kGrey = {0x80, 0x80, 0x80};
    EXPECT_EQ(PixelOnScreen(&sim, 168, 100, kGrey, "list-ended"), kGrey) << sim.output;
    Console(&sim, "gfx tsize");
    EXPECT_TRUE(QxSim_WaitForOutput(&sim, "[width,height]=[336,336]", kReplyMs)) << sim.output;
}

// An application whose view is one list of six 100-pixel items, every mode
// digit at its default; its spring is stiff, so a thrown list comes to rest
// within a fraction of a second.
std::string SixItemList() {
    std::string items;
    for (int i = 0; i < 6; ++i) {
        items += "<svg id=\"item" + std::to_string(i) +
                 "\" type=\"baseview-item\" data-size=\"12\" x=\"0\" y=\"0\" width=\"336\" height=\"100\">"
                 "<rect x=\"0\" y=\"0\" width=\"336\" height=\"100\" fill=\"#" +
                 std::string(i % 2 == 0 ? "FF0000" : "0000FF") + "\"/></svg>";
    }
    return "<svg id=\"root\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
           "<svg id=\"list\" type=\"baseview\" data-size=\"192\" mode=\"1\" system-events=\"all\" pointer-events=\"all\" "
           "x=\"0\" y=\"0\" width=\"336\" height=\"336\"><var id=\"damping\" value=\"35\"/>" +
           items + "</svg></svg>";
}

// Keeps some of the machine's cores busy while it lives (half of them, two to
// four), as CI's parallel runs do.
class MachineLoad {
public:
    MachineLoad() {
        const unsigned n = std::min(4u, std::max(2u, std::thread::hardware_concurrency() / 2));
        for (unsigned i = 0; i < n; ++i) {
            threads_.emplace_back([this] {
                volatile uint64_t spin = 0;
                while (!stop_.load(std::memory_order_relaxed)) {
                    spin = spin + 1;
                }
            });
        }
    }
    ~MachineLoad() {
        stop_.store(true);
        for (std::thread& t : threads_) {
            t.join();
        }
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// A drag up the list or back down: console lines, or touches sent to the
// control server (down, moves of `step` pixels, up), which take the window
// manager's way in from the touch sample on, as the window's mouse does.
struct tListDrag {
    std::string line;  // console; empty: control server
    int step;
};

std::vector<tListDrag> ListDrags(bool up) {
    const char* from = up ? "300" : "60";
    const char* to = up ? "60" : "300";
    std::vector<tListDrag> drags;
    // Fixed swipes of 28-pixel steps from the centre; pixel by pixel.
    for (const char* speed : {"s", "m", "f"}) {
        drags.push_back({std::string(up ? "gfx su " : "gfx sd ") + speed, 0});
    }
    drags.push_back({std::string(up ? "gfx csu 168 " : "gfx csd 168 ") + from + " " + to, 0});
    for (const char* speed : {"s", "m", "f"}) {
        for (const char* moves : {"0", "1", "2", "3", "5", "10", "20", "60"}) {
            drags.push_back(
                {std::string(up ? "gfx suc " : "gfx sdc ") + speed + " 0 " + from + " " + to + " " + moves, 0});
        }
    }
    // Held for the long-tap time before it moves, as a drag-and-drop.
    for (const char* moves : {"0", "2", "10"}) {
        drags.push_back({std::string("gfx dnd s 0 168 ") + from + " - 168 " + to + " " + moves, 0});
    }
    for (const int step : {1, 3, 7, 10, 11, 21, 24, 60, 120, 240}) {
        drags.push_back({"", step});
    }
    return drags;
}

// Every drag of a person moves the list, whatever the size of the steps its
// moves arrive in and however busy the machine is. A fast drag of many small
// steps used to fill the application's queue, so its release was lost and the
// list stayed under a finger it took as still down; a drag held first for the
// long-tap time was lost whenever the long tap reached the list before the
// first move.
TEST(SimListDrag, EveryDragOfEveryStepSizeMovesTheListOnALoadedMachine) {
    QxSimProcess sim;
    QxWsRelay relay;
    ASSERT_NO_FATAL_FAILURE(StartWatch(&sim, {"--simulator-control-port", "0"}));
    const char kControl[] = "Simulator control server starting on 127.0.0.1:";
    const size_t at = sim.output.find(kControl);
    ASSERT_NE(at, std::string::npos) << sim.output;
    const int port = std::atoi(sim.output.c_str() + at + sizeof(kControl) - 1);
    ASSERT_NO_FATAL_FAILURE(InstallAndLaunchList(&sim, &relay, SixItemList()));
    // The launch's transition eats touches until it ends.
    ASSERT_TRUE(LaunchTransitionEnded(&sim)) << sim.output;
    QxWsRelay control;
    ASSERT_TRUE(control.StartClient("ws://127.0.0.1:" + std::to_string(port) + "/"));
    ASSERT_FALSE(control.WaitEvent("open", kReplyMs).empty());
    int id = 0;
    auto touch = [&](const char* state, int y) {
        const std::string answer = control.Ask(QxSim_TouchRequest(state, 168, y, ++id), kReplyMs);
        EXPECT_NE(answer.find("\"result\""), std::string::npos) << answer;
    };
    const std::vector<tListDrag> ups = ListDrags(true);
    const std::vector<tListDrag> downs = ListDrags(false);
    MachineLoad load;
    int value = ListValue(&sim, "list");
    ASSERT_EQ(value, 0);
    size_t made[2] = {0, 0};  // up, down
    for (int i = 0; i < 200; ++i) {
        // Up from the first item, else back down: either way the list can move.
        const bool up = value == 0;
        const std::vector<tListDrag>& kinds = up ? ups : downs;
        const tListDrag& drag = kinds[made[up ? 0 : 1]++ % kinds.size()];
        const std::string what = drag.line.empty() ? "touches of " + std::to_string(drag.step) + " px" : drag.line;
        SCOPED_TRACE(std::to_string(i) + (up ? " up: " : " down: ") + what);
        const size_t mark = sim.output.size();
        if (drag.line.empty()) {
            const int from = up ? 300 : 60;
            const int to = up ? 60 : 300;
            touch("down", from);
            for (int y = from + (up ? -drag.step : drag.step); up ? y > to : y < to; y += up ? -drag.step : drag.step) {
                touch("move", y);
            }
            touch("up", to);
        } else {
            Console(&sim, drag.line);
        }
        // The item at the top follows the drag's direction.
        int now = value;
        for (int tries = 0; tries < 600 && (up ? now <= value : now >= value); ++tries) {
            ASSERT_FALSE(sim.exited) << sim.output;
            QxSim_Drain(&sim, 20);
            now = ListValue(&sim, "list");
        }
        ASSERT_TRUE(up ? now > value : now < value) << "the list stayed at " << value << "\n"
                                                    << sim.output.substr(mark);
        value = now;
    }
}

// A root without the laid-out resources is named once at start, with what is
// missing and how to get it; a root "./sim" laid out says nothing of the kind.
TEST(SimResources, MissingResourceFoldersAreNamedOnceWithTheWayToLayThemOut) {
    const struct {
        std::vector<std::string> removed;
        std::vector<std::string> named;
    } cases[] = {
        {{}, {}},
        {{"switcher", "fonts"}, {"fonts", "switcher"}},
        {{"popups", "system/lang", "widgets"}, {"system/lang", "popups", "widgets"}},
    };
    for (const auto& c : cases) {
        QxSimProcess sim;
        sim.root = QxSim_MakeRoot();
        ASSERT_FALSE(sim.root.empty());
        for (const std::string& folder : c.removed) {
            std::filesystem::remove_all(sim.root + "/Contents/Resources/" + folder);
        }
        ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe));
        ASSERT_TRUE(QxSim_WaitForOutput(&sim, "Houston, this is", kStartMs)) << sim.output;
        Console(&sim, "gfx tsize");
        const size_t line = sim.output.find("Resources missing from ");
        if (c.named.empty()) {
            EXPECT_EQ(line, std::string::npos) << sim.output;
            continue;
        }
        ASSERT_NE(line, std::string::npos) << sim.output;
        EXPECT_EQ(QxSim_CountOf(sim.output, "Resources missing from "), 1u) << sim.output;
        const std::string said = sim.output.substr(line, sim.output.find('\n', line) - line);
        const size_t list = said.find(": ");
        ASSERT_NE(list, std::string::npos) << said;
        const std::string names = " " + said.substr(list + 2, said.find('.', list) - list - 2) + " ";
        for (const std::string& folder : c.named) {
            EXPECT_NE(names.find(" " + folder + " "), std::string::npos) << folder << " in " << said;
        }
        EXPECT_EQ(names.find(" qxos5 "), std::string::npos) << said;
        EXPECT_NE(said.find("./sim"), std::string::npos) << said;
    }
}

// A run root holds every view the areas ship, not only those of the targets
// the simulator's own build happened to pull in: on a fresh clone the popups
// of the later popup groups were missing.
TEST(SimResources, RunRootHoldsEveryShippedView) {
    const std::string root = QxSim_MakeRoot();
    ASSERT_FALSE(root.empty());
    const struct {
        const char* source;    // under the checkout
        const char* laid_out;  // under Contents/Resources
    } folders[] = {
        {"products/common/src/qx_apps/popups/resources", "popups"},
        {"products/common/src/qx_apps/widget_tray/resources", "widget_tray"},
    };
    for (const auto& f : folders) {
        size_t views = 0;
        const std::filesystem::path from = std::filesystem::path(QX_SOURCE_DIR) / f.source;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(from)) {
            if (entry.path().extension() != ".view") {
                continue;
            }
            ++views;
            const std::filesystem::path there = std::filesystem::path(root) / "Contents/Resources" / f.laid_out /
                                                std::filesystem::relative(entry.path(), from);
            EXPECT_TRUE(std::filesystem::is_regular_file(there)) << there;
        }
        EXPECT_GT(views, 0u) << from;
    }
}

// The first column of white pixels in the screen's rows [top, bottom); -1 when none.
int FirstWhiteColumn(const std::vector<uint8_t>& pixels, int top, int bottom) {
    for (int x = 0; x < 336; ++x) {
        for (int y = top; y < bottom; ++y) {
            const std::array<uint8_t, 3> c = QxSim_ScreenPixelAt(pixels, x, y);
            if (c[0] > 128 && c[1] > 128 && c[2] > 128) {
                return x;
            }
        }
    }
    return -1;
}

// A line of text starts at its x, with a text buffer of its own ("text-length")
// or without: x is in view pixels, which on the screen of an application in
// the compatibility mode (300 by 300) are 336/300 display pixels each.
TEST(SimAppText, ALineStartsAtItsXWithOrWithoutATextLengthScaledInCompatibilityMode) {
    const std::string view =
        "<svg id=\"root\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
        "<svg id=\"list\" type=\"baseview\" data-size=\"192\" mode=\"1\" x=\"0\" y=\"0\" width=\"10\" height=\"10\">"
        "<svg id=\"item0\" type=\"baseview-item\" data-size=\"12\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/></svg>"
        "<text x=\"118\" y=\"60\" font-size=\"30\" fill=\"#FFFFFF\">Hello box</text>"
        "<text x=\"118\" y=\"160\" font-size=\"30\" fill=\"#FFFFFF\" text-length=\"32\">Hello box</text></svg>";
    for (const bool full_screen : {true, false}) {
        SCOPED_TRACE(full_screen ? "336 by 336" : "compatibility mode");
        QxSimProcess sim;
        QxWsRelay relay;
        ASSERT_NO_FATAL_FAILURE(StartWatch(&sim));
        ASSERT_NO_FATAL_FAILURE(InstallAndLaunchList(&sim, &relay, view, full_screen));
        const int x = full_screen ? 118 : 118 * 336 / 300;
        // Shot until both lines are drawn, the plain one stands at its x and
        // two shots in a row agree: the launch's transition slides the view in
        // and its first frames are still being drawn, and the lines are
        // measured once the screen rests.
        std::vector<uint8_t> pixels;
        std::pair<int, int> last = {-1, -1};
        for (int tries = 0; tries < 100; ++tries) {
            if (ShootSystem(&sim, "text")) {
                pixels = QxSim_ReadScreenPng(sim.root + "/text.png");
                const std::pair<int, int> now = {pixels.empty() ? -1 : FirstWhiteColumn(pixels, 0, 100),
                                                 pixels.empty() ? -1 : FirstWhiteColumn(pixels, 110, 200)};
                if (now.first >= x && now.first <= x + 5 && now.second >= 0 && now == last) {
                    break;
                }
                last = now;
            }
            ASSERT_FALSE(sim.exited) << sim.output;
            QxSim_Drain(&sim, 100);
        }
        ASSERT_FALSE(pixels.empty());
        const int plain = FirstWhiteColumn(pixels, 0, 100);
        const int buffered = FirstWhiteColumn(pixels, 110, 200);
        // The "H" has a left bearing of a few pixels.
        EXPECT_GE(plain, x);
        EXPECT_LE(plain, x + 5);
        EXPECT_EQ(buffered, plain) << "the text-length moved the line";
    }
}

}  // namespace
