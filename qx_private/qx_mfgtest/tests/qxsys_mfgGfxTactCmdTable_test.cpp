// The console's "gfx" and "tact" menus through the root table, with the touch and
// button entries and the pauses recorded in one event log instead of reaching the
// window manager or sleeping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "qx_private/qx_mfgtest/qxsys_mfgGfxCmdTable.h"
#include "qx_private/qx_mfgtest/qxsys_mfgTactCmdTable.h"
#include "qx_private/qx_service/qx_service_button.h"
#include "tests/support/qx_test_mftest.h"

namespace {

// Types lines into the gfx and tact menus and checks both what they print and what they inject.
// SetUp replaces the touch, button and sleep operations with recorders that append to the shared
// g_log, so a gesture becomes a list of events and pauses in exact order, and no test waits for
// real. Since every recorder writes to the same log, it must be cleared before each line whose
// events are compared. Refused lines are expected to leave it empty, and the press counter is fed
// separately through its own entry point.
const std::string kPass = "*hdr,result|*dat,PASS\r\n";
std::string Fail(int code) { return "*hdr,result,error_code|*dat,FAIL," + std::to_string(code) + "\r\n"; }

std::vector<std::string> g_log;

// An unexpected type is logged as "?" and so fails the comparison instead of passing unnoticed.
// The fourth argument is dropped, so these tests say nothing about it.
eQxStatus RecordTouch(uint32_t type, int16_t x, int16_t y, uint32_t) {
    const char* kind = type == 1 ? "down" : type == 2 ? "up" : type == 4 ? "move" : "?";
    g_log.push_back(std::string(kind) + " " + std::to_string(x) + "," + std::to_string(y));
    return kqx_ok;
}

eQxStatus RecordButton(uint32_t event) {
    g_log.push_back("button " + std::to_string(event));
    return kqx_ok;
}

// Returns at once; the requested pause is kept as an entry, which lets the tests check where it
// falls between two touches.
eQxStatus RecordSleep(uint32_t ms) {
    g_log.push_back("sleep " + std::to_string(ms));
    return kqx_ok;
}

class MfgInjection : public testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        // The press counter keeps its state between lines, and PressCounter expects to find it
        // uninitialised.
        Qx_MfgTact_ResetForTest();
        const tQxMfgGfxOps gfx = {RecordTouch, RecordSleep};
        Qx_MfgGfx_SetOps(&gfx);
        const tQxMfgTactOps tact = {RecordButton, RecordSleep};
        Qx_MfgTact_SetOps(&tact);
    }
    void TearDown() override {
        Qx_MfgGfx_SetOps(nullptr);
        Qx_MfgTact_SetOps(nullptr);
    }
    static std::string Console(const std::string& line) { return QxTest_MftestLine(qxsys_mfgCmdTable, line); }
    // The log without its pauses.
    static std::vector<std::string> Events() {
        std::vector<std::string> out;
        for (const std::string& entry : g_log) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            if (entry.rfind("sleep", 0) != 0) {
                out.push_back(entry);
            }
        }
        return out;
    }
};

using Log = std::vector<std::string>;

// The screen is 336 pixels wide and high, so valid coordinates run from 0 to 335. In the first
// case "b-10" is 335 - 10 = 325 and "t2+5" is 40 + 5 = 45, which gives dy = 45 - 325 = -280. The 1
// after the speed turns on the trace lines; with 0 only the result is printed. In the last case
// the 100 ms are split around one middle move: 50 ms to 168, then 50 ms to 252.
TEST_F(MfgInjection, CoordinateWords) {
    struct Case {
        const char* line;
        std::string output;
        // Empty for the refused lines: both points are checked before the first touch, so a bad
        // second point cannot leave the finger down.
        Log events;
    } cases[] = {
        {"gfx suc f 1 b-10 t2+5",
         "DOWN: [x=168, y=325]\r\n"
         "MOVE TO [x=168, y=45] by [dx= 0, dy=-280] within 25ms and 0 intermediary move(s)\r\n"
         "UP: [x=168, y=45]\r\n" +
             kPass,
         {"down 168,325", "sleep 25", "up 168,45"}},
        {"gfx suc f 0 x5", "coordinate 'x5' is not a valid expression\r\n" + Fail(1), {}},
        {"gfx suc f 0 b2x", "coordinate 'x' is not a valid expression\r\n" + Fail(1), {}},
        {"gfx suc f 0 400", "coordinate 400 must be on-screen [0,335]\r\n" + Fail(1), {}},
        {"gfx suc f 0 t-1", "coordinate -1 must be on-screen [0,335]\r\n" + Fail(1), {}},
        // Numbers beyond 32 bits stay off the screen instead of wrapping onto it.
        {"gfx suc f 0 4294967297", "coordinate 2147483647 must be on-screen [0,335]\r\n" + Fail(1), {}},
        {"gfx suc f 0 b-4294967296", "coordinate -2147483648 must be on-screen [0,335]\r\n" + Fail(1), {}},
        {"gfx suc f 0 100 200", "last coordindate must be above first one (last > first)\r\n" + Fail(1), {}},
        {"gfx sdc f 0 200 100", "last coordindate must be above first one (first < last)\r\n" + Fail(1), {}},
        {"gfx sdc f", kPass, {"down 168,0", "sleep 25", "up 168,335"}},
        {"gfx shc 100 0 ql qr 1", kPass, {"down 84,168", "sleep 50", "move 168,168", "sleep 50", "up 252,168"}},
    };
    for (const Case& c : cases) {
        g_log.clear();
        EXPECT_EQ(c.output, Console(c.line)) << c.line;
        EXPECT_EQ(c.events, g_log) << c.line;
    }
}

TEST_F(MfgInjection, SpeedWordsAndSymbolListing) {
    const std::string listing = Console("gfx suc ?");
    EXPECT_NE(std::string::npos, listing.find("List of symbolic coordinates:\r\nb2\t= y:305\r\n"));
    EXPECT_NE(std::string::npos, listing.find("List of symbolic speed values:\r\nd\t= 1500\r\n"));
    // Asking for the list with "?" counts as success, unlike an unknown speed word, although
    // neither makes a gesture.
    EXPECT_EQ(kPass, listing.substr(listing.size() - kPass.size()));
    // A negative duration beyond 32 bits must not wrap into a gesture of weeks.
    for (const std::string word : {"zz", "-2147483649", "-5"}) {
        // Cut to 32 bits, -2147483649 would become 2147483647 ms, nearly 25 days.
        SCOPED_TRACE(word);
        const std::string bad = Console("gfx suc " + word);
        // Position 0 means the message opens the output. The text between it and the closing
        // result record is not compared.
        EXPECT_EQ(0u, bad.find("Invalid speed parameter \"" + word + "\"\r\nEnable traces"));
        EXPECT_EQ(Fail(1), bad.substr(bad.size() - Fail(1).size()));
        EXPECT_TRUE(g_log.empty());
    }
}

TEST_F(MfgInjection, DragsCutTheirMovesToTheDistance) {
    // 3 pixels to cover: at most 2 intermediate moves.
    EXPECT_EQ(kPass, Console("gfx sdc 300 0 10 13 50"));
    // The 50 requested moves are cut to 2, one for each pixel strictly between 10 and 13. That
    // leaves three steps, and the 300 ms are shared as 100 ms before each.
    EXPECT_EQ((Log{"down 168,10", "sleep 100", "move 168,11", "sleep 100", "move 168,12", "sleep 100", "up 168,13"}),
              g_log);
}

TEST_F(MfgInjection, FixedSwipes) {
    EXPECT_EQ(kPass, Console("gfx su m"));
    Log expected = {"down 168,168"};
    // Six moves, at 168, 140, 112, 84, 56 and 28. The first repeats the point of the press; y = 0
    // is reached only by the release.
    for (int y = 168; y >= 28; y -= 28) {
        expected.push_back("sleep 35");
        expected.push_back("move 168," + std::to_string(y));
    }
    expected.push_back("up 168,0");
    EXPECT_EQ(expected, g_log);
    g_log.clear();
    EXPECT_EQ(kPass, Console("gfx sr other"));
    // A word that is not a known speed is accepted here and gives the 25 ms pause, where "m" gives
    // 35.
    EXPECT_EQ("sleep 25", g_log[1]);
    // The swipe to the right starts moving one step of 28 away from the press, not on it as the
    // swipe up does.
    EXPECT_EQ("move 196,168", g_log[2]);
    EXPECT_EQ("up 336,168", g_log.back());
}

TEST_F(MfgInjection, ControlSwipes) {
    EXPECT_EQ(kPass, Console("gfx csu 100 50 40"));
    Log moves = Events();
    // One press, nine moves from y 49 to 41, twenty repeats at the end point 40, and one release:
    // 31 events without the pauses.
    ASSERT_EQ(1u + 9u + 20u + 1u, moves.size());
    EXPECT_EQ("down 100,50", moves.front());
    EXPECT_EQ("move 100,49", moves[1]);
    EXPECT_EQ("move 100,41", moves[9]);
    for (size_t i = 10; i < 30; ++i) {
        EXPECT_EQ("move 100,40", moves[i]);
    }
    EXPECT_EQ("up 100,40", moves.back());
    // A 1 ms pause before the moves at y 48 and 44, then one before each repeat.
    EXPECT_EQ("sleep 1", g_log[2]);
    EXPECT_EQ("move 100,48", g_log[3]);

    g_log.clear();
    // Sets the number of repeats at the end point to 0. The swipe then goes straight from its last
    // move at 12 to the release at 13.
    EXPECT_EQ(kPass, Console("gfx ccs 0"));
    EXPECT_EQ(kPass, Console("gfx csr 10 20 13"));
    EXPECT_EQ((Log{"down 10,20", "move 11,20", "move 12,20", "up 13,20"}), Events());
    // The repeat count outlasts the line that set it, so the 20 seen in the first swipe is put
    // back for whatever runs next.
    EXPECT_EQ(kPass, Console("gfx ccs 20"));

    g_log.clear();
    // An upward swipe needs an end above its start. From 40 to 50 there is nothing to walk: the
    // line passes, but not even a press is sent.
    EXPECT_EQ(kPass, Console("gfx csu 100 40 50"));
    EXPECT_TRUE(g_log.empty());
}

// A control swipe walks a pixel at a time with the console busy: a point off the
// screen, typed or wrapped from a number beyond 32 bits, is refused with nothing injected.
TEST_F(MfgInjection, ControlSwipesOffTheScreenInjectNothing) {
    // The value 4294967306 is 2^32 + 10 and would wrap to a valid x of 10; the reported 2147483647
    // shows that it is held at the limit instead. In the first row the start is on the screen and
    // only the end is off it, so both ends are checked before the press.
    const struct {
        const char* line;
        const char* says;
    } cases[] = {
        {"gfx csd 100 330 400", "coordinate 400 must be on-screen [0,335]\r\n"},
        {"gfx csu -1 50 40", "coordinate -1 must be on-screen [0,335]\r\n"},
        {"gfx csl 4294967306 5 0", "coordinate 2147483647 must be on-screen [0,335]\r\n"},
        {"gfx csr 0 20 0x7fffffffff", "coordinate 2147483647 must be on-screen [0,335]\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        g_log.clear();
        EXPECT_EQ(c.says + Fail(1), Console(c.line));
        EXPECT_TRUE(g_log.empty());
    }
}

TEST_F(MfgInjection, DragAndDrop) {
    EXPECT_EQ(kPass, Console("gfx dnd f 0 10 10 - 10 10"));
    // The "-" selects the default hold of 500 ms and "f" adds its 25 ms of travel. Start and drop
    // point are the same, so there are no moves in between.
    EXPECT_EQ((Log{"down 10,10", "sleep 500", "sleep 25", "up 10,10"}), g_log);

    g_log.clear();
    // A hold of 400 ms would be too short for the GUI to see a long tap, so the drag is refused
    // instead of being sent as a plain swipe.
    EXPECT_EQ("Longpress duration is less than GUI longtap threshold time (500ms)\r\n" + Fail(1),
              Console("gfx dnd f 0 10 10 400 10 10"));
    EXPECT_EQ("arguments missing\r\n" + Fail(1), Console("gfx dnd f 0 10 10 -"));
    EXPECT_EQ(Fail(1), Console("gfx dnd f 0 10 10 - 20 20 -1"));
    // Covers the three refused lines above together, as the log was last cleared before them.
    EXPECT_TRUE(g_log.empty());

    // The speed can also be a plain number of milliseconds. The dx in the trace is one step, not
    // the whole way: 30 pixels in three steps make 10, with moves at 10 and 20 and the release at
    // 30.
    EXPECT_EQ(
        "DOWN: [x=0, y=0, time=600]\r\n"
        "MOVE TO [x=30, y=0] by [dx= 10, dy=0] within 30ms and 2 intermediary move(s)\r\n"
        "MOVE: [x=10, y=0]\r\nMOVE: [x=20, y=0]\r\nUP: [x=30, y=0]\r\n" +
            kPass,
        Console("gfx dnd 30 1 0 0 600 30 0"));
}

// The corner taps lie 10 pixels in from the edge, so the far one is at 336 - 10 = 326. A third
// number after "txy" is the time between press and release, while "td" and "tu" each send one half
// of a tap.
TEST_F(MfgInjection, TapsAndDisplaySize) {
    struct Case {
        const char* line;
        Log events;
    } cases[] = {
        {"gfx tul", {"down 10,10", "up 10,10"}},
        {"gfx tbr", {"down 326,326", "up 326,326"}},
        {"gfx tc", {"down 168,168", "up 168,168"}},
        {"gfx txy 5 6", {"down 5,6", "up 5,6"}},
        {"gfx txy 5 6 150", {"down 5,6", "sleep 150", "up 5,6"}},
        {"gfx td 7 8", {"down 7,8"}},
        {"gfx tu 7 8", {"up 7,8"}},
    };
    for (const Case& c : cases) {
        g_log.clear();
        EXPECT_EQ(kPass, Console(c.line)) << c.line;
        EXPECT_EQ(c.events, g_log) << c.line;
    }
    EXPECT_EQ("[width,height]=[336,336]\r\n" + kPass, Console("gfx tsize"));
    // The arguments are checked first: without them the answer is the usage line and error 1, and
    // only a complete line gets as far as the build message and error 2.
    EXPECT_EQ("USAGE: gfxShow [0/1]=[enable/disable] owner\r\n" + Fail(1), Console("gfx mde"));
    EXPECT_EQ("MUST build with QX_GUI_DEBUG_MEMORY for this functionality.\r\n" + Fail(2), Console("gfx mde 1 2"));
}

// The button is added to the event's base number: 0 for A, 1 for Mode, 2 for B. A press is
// therefore 8, 9 or 10, and a click of Mode gives 9, 33, 65 where A gives 8, 32, 64.
TEST_F(MfgInjection, ButtonRows) {
    // A double press pauses for half of this time, so 200 gives the "sleep 100" in the cases below
    // and 300 gives the 150 checked later.
    Qx_ServiceButton_SetDoubleClickTime(200);
    struct Case {
        const char* line;
        Log events;
    } cases[] = {
        {"tact bcm", {"button 9", "button 33", "button 65"}},
        {"tact bca", {"button 8", "button 32", "button 64"}},
        {"tact bpb", {"button 10"}},
        {"tact brm", {"button 65"}},
        {"tact bdpa", {"button 8", "sleep 100", "button 128", "button 64"}},
        {"tact bdpb extra words", {"button 10", "sleep 100", "button 130", "button 66"}},
        {"tact xbpb", {"button 10", "button 18", "sleep 500", "button 66"}},
        {"tact xbpm", {"button 9", "button 17", "sleep 500", "button 65"}},
    };
    for (const Case& c : cases) {
        g_log.clear();
        EXPECT_EQ(kPass, Console(c.line)) << c.line;
        EXPECT_EQ(c.events, g_log) << c.line;
    }
    // Logged, with no result record.
    const std::string set = Console("tact set_double_click_time 300");
    EXPECT_NE(std::string::npos, set.find("Set double click time to 300ms"));
    EXPECT_EQ(std::string::npos, set.find("*hdr"));
    EXPECT_EQ(300u, Qx_ServiceButton_GetDoubleClickTime());
    g_log.clear();
    Console("tact bdpm");
    EXPECT_EQ("sleep 150", g_log[1]);
    // The button service keeps the value after the test ends.
    Qx_ServiceButton_SetDoubleClickTime(200);
}

// The steps build on each other: the counter goes from uninitialised to running, is reset by a
// second "start", counts, stops and starts again. Reordering them changes the expected messages.
TEST_F(MfgInjection, PressCounter) {
    const std::string usage = "  Error: Invalid subcommand. Usage: count <start|stop|print>\r\n" + Fail(0);
    EXPECT_EQ(usage, Console("tact count"));
    EXPECT_EQ(usage, Console("tact count begin"));
    EXPECT_EQ("  Tact Counter uninitalized!\r\n" + kPass, Console("tact count print"));
    EXPECT_EQ("  Tact Counter was not running!\r\n" + kPass, Console("tact count stop"));
    EXPECT_EQ("  Tact Counter started.\r\n" + kPass, Console("tact count start"));
    EXPECT_EQ("  Tact Counts reset.\r\n" + kPass, Console("tact count start"));

    // The button service hands the interceptor what the driver reports; the
    // console's own injections never reach it.
    testing::internal::CaptureStdout();
    // Only the presses 8, 9 and 10 are counted. The 64 and 32 belong to button A too, but print
    // nothing and leave its count at 1.
    for (uint32_t event : {8u, 10u, 9u, 9u, 64u, 32u}) {
        EXPECT_EQ(kqx_ok, Qx_MfgTact_OnButton(event));
    }
    EXPECT_EQ("  A button pressed\r\n  B button pressed\r\n  Mode button pressed\r\n  Mode button pressed\r\n",
              testing::internal::GetCapturedStdout());
    // This injects a press of A into the recorder only, so the A count below must still be 1.
    Console("tact bca");
    const std::string counts = "*hdr,A_count,B_count,Mode_count|*dat,1,1,2\r\n";
    EXPECT_EQ(counts + kPass, Console("tact count print"));
    EXPECT_EQ("  Tact Counter stopped. Results:\r\n" + counts + kPass, Console("tact count stop"));
    testing::internal::CaptureStdout();
    // A stopped counter ignores the press without printing, and the next start begins again from
    // zero.
    Qx_MfgTact_OnButton(8);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ("  Tact Counter started.\r\n" + kPass, Console("tact count start"));
    EXPECT_EQ("*hdr,A_count,B_count,Mode_count|*dat,0,0,0\r\n" + kPass, Console("tact count print"));
}

}  // namespace
