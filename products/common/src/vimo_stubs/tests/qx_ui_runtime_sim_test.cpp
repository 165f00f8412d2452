// The UI runtime on the real simulator: the view autotest started from the
// command line, and the display driven by wrist, double-tap and touch gestures
// as a person (or the console's gesture commands) gives them.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_sim_screen.h"

namespace {

constexpr int kStartTimeoutMs = 60000;
constexpr int kCommandTimeoutMs = 60000;

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A view autotest run from the command line renders each view below the input
// folder (subfolders too, ".app" folders not) into a picture and a markup dump
// named after it; the pictures are the frames as drawn, not whatever the read
// buffer held.
TEST(UiRuntimeSim, CommandLineAutotestWritesEachViewsPictureAndMarkup) {
    const std::filesystem::path work = std::filesystem::current_path();
    const std::filesystem::path in = work / "autotest-in";
    const std::filesystem::path out = work / "autotest-out";
    WriteFile(in / "halves.view",
              "<svg id='halves' viewport-fill='#ff0000'>"
              "<rect x='0' y='0' width='168' height='336' fill='#00ff00'/></svg>");
    WriteFile(in / "plain.view", "<svg id='plain' viewport-fill='#0000ff'></svg>");
    WriteFile(in / "more.views" / "corner.view",
              "<svg id='corner' viewport-fill='#ffffff'>"
              "<rect x='0' y='0' width='100' height='100' fill='#000000'/></svg>");
    WriteFile(in / "skipped.app" / "skipped.view", "<svg id='skipped' viewport-fill='#ffff00'></svg>");
    std::filesystem::create_directories(out);

    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless", "--simulator-autotest", "--simulator-autotest-input", in.string()},
                            QxSimStdin::kPipe, {"AUTOTEST_OUTPUT=" + out.string()}));
    // The library logs to the host's system log here, so the run is followed
    // by its files: each view's markup dump is written last, once its picture is.
    const char* const names[] = {"halves.view", "plain.view", "corner.view"};
    auto dumped = [&](const char* name) {
        std::ifstream xml(out / (std::string(name) + ".xml"));
        const std::string text((std::istreambuf_iterator<char>(xml)), std::istreambuf_iterator<char>());
        const size_t last = text.find_last_not_of(" \r\n");
        return text.rfind("<svg id='", 0) == 0 && last != std::string::npos && text[last] == '>';
    };
    bool all = false;
    for (int i = 0; i < 1200 && !all && !QxSim_WaitExit(&sim, 0); ++i) {
        QxSim_Drain(&sim, 50);
        all = dumped(names[0]) && dumped(names[1]) && dumped(names[2]);
    }
    ASSERT_TRUE(all) << sim.output;

    const struct {
        const char* name;
        int x, y;
        std::array<uint8_t, 3> colour;
    } points[] = {
        {"halves.view", 40, 168, {0, 255, 0}},      {"halves.view", 300, 168, {255, 0, 0}},
        {"plain.view", 168, 168, {0, 0, 255}},      {"corner.view", 20, 20, {0, 0, 0}},
        {"corner.view", 200, 200, {255, 255, 255}},
    };
    for (const auto& p : points) {
        const std::vector<uint8_t> pixels = QxSim_ReadScreenPng((out / (std::string(p.name) + ".png")).string());
        ASSERT_FALSE(pixels.empty()) << p.name << "\n" << sim.output;
        EXPECT_EQ(QxSim_ScreenPixelAt(pixels, p.x, p.y), p.colour) << p.name << " at " << p.x << "," << p.y;
    }
    // The walk is sorted, so the skipped folder's view would come right after
    // the last one: a bounded look for a file that must not appear.
    QxSim_Drain(&sim, 1500);
    EXPECT_FALSE(std::filesystem::exists(out / "skipped.view.png"));
    QxSim_Kill(&sim);
}

// "gfx wmstate": whether the display runs and whether it is in always-on mode.
std::pair<bool, bool> DisplayState(QxSimProcess* sim) {
    const std::string out = QxSim_RunConsoleLine(sim, "gfx wmstate", kCommandTimeoutMs);
    return {out.find("*hdr,running|*dat,1") != std::string::npos, out.find("*hdr,in aod|*dat,1") != std::string::npos};
}

// Waits until the display reaches a state (the idle policy works on its own thread).
bool WaitForDisplay(QxSimProcess* sim, bool running, bool aod) {
    for (int i = 0; i < 200; ++i) {
        if (DisplayState(sim) == std::make_pair(running, aod)) {
            return true;
        }
        QxSim_Drain(sim, 50);
    }
    return false;
}

// Wrist and double-tap gestures reach the idle policy, which wakes or darkens
// the display; sleep mode keeps a wrist-up from waking it; with always-on set,
// a wrist-down enters always-on mode and a touch leaves it.
TEST(UiRuntimeSim, WristDoubleTapAndTouchDriveTheDisplay) {
    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "mfgtst $ ", kStartTimeoutMs)) << sim.output;
    QxSim_WaitForQuiet(&sim, 1000, kStartTimeoutMs);
    // The schedules would switch sleep mode and always-on by the hour of the
    // day: off, so each step below decides alone.
    for (const char* line : {"settings sleep_s 0", "settings aod_oh 0", "settings sleep 0", "settings aod 0"}) {
        ASSERT_NE(QxSim_RunConsoleLine(&sim, line, kCommandTimeoutMs).find("*dat,PASS"), std::string::npos) << line;
    }
    const struct {
        const char* line;
        bool running;
        bool aod;
    } steps[] = {
        {"gfx wd", false, false}, {"gfx wu", true, false},           {"gfx wd", false, false},
        {"gfx dt", true, false},  {"settings sleep 1", true, false}, {"gfx wd", false, false},
        {"gfx wu", false, false},  // sleep mode: the wrist does not wake it
        {"gfx dt", true, false},  {"settings sleep 0", true, false}, {"settings aod 1", true, false},
        {"gfx wd", false, true},  {"gfx tc", true, false},           {"gfx wd", false, true},
    };
    for (const auto& s : steps) {
        const std::string out = QxSim_RunConsoleLine(&sim, s.line, kCommandTimeoutMs);
        ASSERT_NE(out.find("*dat,PASS"), std::string::npos) << s.line << "\n" << out;
        EXPECT_TRUE(WaitForDisplay(&sim, s.running, s.aod))
            << "after " << s.line << ": want running " << s.running << ", aod " << s.aod << "\n"
            << QxSim_WithoutLogRecords(sim.output.substr(sim.output.size() > 4000 ? sim.output.size() - 4000 : 0));
    }
    QxSim_Kill(&sim);
}

}  // namespace

namespace {

// The dump file the system application wrote, found below the run's root.
std::string ReadDump(const QxSimProcess& sim) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sim.root, ec)) {
        if (entry.path().filename() == "dump.svgml") {
            std::ifstream in(entry.path());
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
    }
    return std::string();
}

// The console's application debug commands: a markup dump of the whole view or
// of one element's subtree, and an element's box; an element that is not there
// is a failure, not a PASS.
TEST(UiRuntimeSim, DebugCommandsDumpMarkupAndMeasureElements) {
    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "mfgtst $ ", kStartTimeoutMs)) << sim.output;
    QxSim_WaitForQuiet(&sim, 1000, kStartTimeoutMs);

    std::string out = QxSim_RunConsoleLine(&sim, "app dump 116", kCommandTimeoutMs);
    ASSERT_NE(out.find("*dat,PASS"), std::string::npos) << out;
    std::string dump = ReadDump(sim);
    // A whole document: its root element to its end.
    EXPECT_EQ(dump.rfind("<svg id='", 0), 0u) << dump.substr(0, 200);
    const size_t last = dump.find_last_not_of(" \r\n");
    EXPECT_TRUE(last != std::string::npos && dump.compare(last - 5, 6, "</svg>") == 0) << dump;

    out = QxSim_RunConsoleLine(&sim, "app dump 116 slot-2", kCommandTimeoutMs);
    ASSERT_NE(out.find("*dat,PASS"), std::string::npos) << out;
    dump = ReadDump(sim);
    EXPECT_EQ(dump.rfind("<rect id='slot-2'", 0), 0u) << dump;
    EXPECT_EQ(dump.find("slot-3"), std::string::npos) << "only the element's own subtree: " << dump;

    out = QxSim_RunConsoleLine(&sim, "app xywh 116 svg-0", kCommandTimeoutMs);
    EXPECT_NE(out.find("*hdr,x,y,w,h|*dat,0,0,336,336"), std::string::npos) << out;
    EXPECT_NE(out.find("*dat,PASS"), std::string::npos) << out;

    const struct {
        const char* line;
        const char* result;
    } missing[] = {
        {"app xywh 116 no-such-element", "*dat,FAIL,4"},
        {"app dump 116 no-such-element", "*dat,FAIL,5"},
    };
    for (const auto& m : missing) {
        out = QxSim_RunConsoleLine(&sim, m.line, kCommandTimeoutMs);
        EXPECT_NE(out.find(m.result), std::string::npos) << m.line << "\n" << out;
    }
    QxSim_Kill(&sim);
}

}  // namespace
