// The real build/quorix-sim, headless, driven through its console as an
// engineer types: commands that used to report a failure as success or refuse
// what their help promises, and an alarm that fell due while no simulator ran.
#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_test_dirs.h"

namespace {

const char kPrompt[] = "mfgtst $ ";
const char kBanner[] = "Houston, this is";
const char kFatal[] = "Calling QX_Assert_Fatal";
// Upper bounds only: a loaded machine makes these runs slower, never different.
constexpr int kLimitMs = 60000;

// Types a line and waits for the prompt that follows it; the console's own
// text from the line on.
std::string Line(QxSimProcess* sim, const std::string& line) {
    return QxSim_RunConsoleLineToPrompt(sim, line, kLimitMs);
}

void StartConsole(QxSimProcess* sim, const std::vector<std::string>& env = {}) {
    ASSERT_TRUE(QxSim_Start(sim, {"--headless"}, QxSimStdin::kPipe, env));
    ASSERT_TRUE(QxSim_WaitForOutput(sim, std::string("\r\n") + kPrompt, kLimitMs)) << sim->output;
    QxSim_WaitForQuiet(sim, 500, kLimitMs);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t BigEndian(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 | static_cast<uint8_t>(bytes[at + 3]);
}

// A screenshot of the display: a PNG of 336x336.
void ExpectScreenshot(const std::string& path) {
    SCOPED_TRACE(path);
    const std::string png = ReadAll(path);
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), png.substr(0, 8));
    EXPECT_EQ(336u, BigEndian(png, 16));
    EXPECT_EQ(336u, BigEndian(png, 20));
}

struct ConsoleCase {
    const char* name;
    std::vector<const char*> before;  // lines typed first, their output not looked at
    const char* line;
    const char* expected;  // in the line's console text
    const char* refused;   // must not be in it ("" for nothing)
};

TEST(SimConsoleFaults, CommandsReportWhatReallyHappened) {
    const std::string shots = QxTest_MakeTempDir("shots");
    QxSimProcess sim;
    StartConsole(&sim, {"AUTOTEST_OUTPUT=" + shots});
    const ConsoleCase cases[] = {
        {"a failed record delete says FAIL", {}, "swb rs delete 99", "*hdr,status,result|*dat,14,FAIL\r\n", ",PASS"},
        {"the last two digits of an id name the alarm",
         {"alarms create 07:00"},
         "alarms enable 01",
         "*hdr,result|*dat,PASS\r\n",
         "FAIL"},
        // The transfer's progress fills the bar to half; the end state gives the rest.
        {"fwup progress is half the bar",
         {"fwup start", "fwup progress 50"},
         "fwup stat",
         "*hdr,Current percent,State|*dat,25,In progress\r\n",
         "FAIL"},
        {"a screenshot with no application in front", {}, "sshot front", "*hdr,result|*dat,PASS\r\n", "FAIL"},
    };
    for (const ConsoleCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* line : c.before) {
            (void)Line(&sim, line);
        }
        const std::string out = Line(&sim, c.line);
        EXPECT_NE(std::string::npos, out.find(c.expected)) << out;
        if (c.refused[0] != '\0') {
            EXPECT_EQ(std::string::npos, out.find(c.refused)) << out;
        }
    }
    ExpectScreenshot(shots + "/front.png");
    EXPECT_EQ(std::string::npos, sim.output.find(kFatal)) << sim.output;
}

// The first prompt, and the start-up script, come once the system can serve:
// a screenshot given as the very first line, typed the moment the prompt shows
// or as a script's first line with no delay, writes its picture.
TEST(SimConsoleFaults, ScreenshotAsTheFirstLineWritesAPicture) {
    const std::string shots = QxTest_MakeTempDir("shots");
    {
        QxSimProcess sim;
        ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe, {"AUTOTEST_OUTPUT=" + shots}));
        ASSERT_TRUE(QxSim_WaitForOutput(&sim, std::string("\r\n") + kPrompt, kLimitMs)) << sim.output;
        const std::string out = QxSim_RunConsoleLine(&sim, "sshot typed", kLimitMs);
        EXPECT_NE(std::string::npos, out.find("*hdr,result|*dat,PASS\r\n")) << out;
        ExpectScreenshot(shots + "/typed.png");
    }
    const std::string script = shots + "/first.cli";
    std::ofstream(script) << "sshot scripted\n";
    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless", "--simulator-script", script, "--simulator-script-delay", "0"},
                            QxSimStdin::kPipe, {"AUTOTEST_OUTPUT=" + shots}));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, std::string("\r\n") + kPrompt, kLimitMs)) << sim.output;
    EXPECT_NE(std::string::npos, QxSim_WithoutLogRecords(sim.output).find("*hdr,result|*dat,PASS\r\n")) << sim.output;
    ExpectScreenshot(shots + "/scripted.png");
}

// The simulator has no clock of its own to set: the alarm is set two seconds
// ahead of whatever the clock says, and the first run ends before it rings.
TEST(SimConsoleFaults, AlarmDueWhileNotRunningShowsItsPopupAtStartUp) {
    QxSimProcess first;
    StartConsole(&first);
    ASSERT_NE(std::string::npos, Line(&first, "alarms create 07:00").find("*dat,PASS"));
    const long due = static_cast<long>(time(nullptr)) + 2;
    const std::string set = Line(&first, "alarms set_unix_time 0 " + std::to_string(due));
    ASSERT_NE(std::string::npos, set.find("*dat,PASS")) << set;
    ASSERT_NE(std::string::npos, Line(&first, "alarms enable 0").find("*dat,PASS"));
    (void)write(first.stdin_fd, "quit\n", 5);
    ASSERT_TRUE(QxSim_WaitExit(&first, kLimitMs)) << first.output;
    ASSERT_EQ(std::string::npos, first.output.find("AlarmTriggeredInternal")) << "rang before the first run ended";
    while (time(nullptr) <= due) {
        QxSim_Drain(&first, 100);  // the first run has ended: this only lets the clock pass the alarm
    }

    QxSimProcess second;
    second.root = first.root;
    ASSERT_TRUE(QxSim_Start(&second, {"--headless"}, QxSimStdin::kPipe));
    ASSERT_TRUE(QxSim_WaitForOutput(&second, kBanner, kLimitMs)) << second.output;
    // Without a listener at the ring, the popup only came with the next
    // minute's announcement of the ringing alarm.
    EXPECT_TRUE(QxSim_WaitForOutput(&second, "Popup: \"Expired\", Type: active_view", 5000)) << second.output;
    QxSim_WaitForQuiet(&second, 500, kLimitMs);
    const std::string view = Line(&second, "xml -sys");
    EXPECT_NE(std::string::npos, view.find("alarm")) << view;
    EXPECT_EQ(std::string::npos, second.output.find(kFatal)) << second.output;
}

}  // namespace
