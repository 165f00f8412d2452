// The alarms, settings, goals, cluster and fwup menus on the real simulator's
// console: each root row reaches its own table and answers with its records.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_sim_screen.h"
#include "tests/support/qx_test_dirs.h"

namespace {

constexpr int kStartTimeoutMs = 60000;
constexpr int kCommandTimeoutMs = 60000;

// The output of one line, once it holds text.
std::string RunLine(QxSimProcess* sim, const std::string& line, const std::string& text) {
    const size_t mark = sim->output.size();
    const std::string typed = line + "\n";
    EXPECT_EQ(static_cast<ssize_t>(typed.size()), write(sim->stdin_fd, typed.data(), typed.size()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCommandTimeoutMs);
    while (sim->output.find(text, mark) == std::string::npos && std::chrono::steady_clock::now() < deadline &&
           !QxSim_WaitExit(sim, 0)) {
        QxSim_Drain(sim, 50);
    }
    return QxSim_WithoutLogRecords(sim->output.substr(mark));
}

// The output of one line, up to and with its result record.
std::string RunCommand(QxSimProcess* sim, const std::string& line) {
    return QxSim_RunConsoleLine(sim, line, kCommandTimeoutMs);
}

TEST(MfgMenusSim, EachMenuAnswersFromItsOwnTable) {
    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "mfgtst $ ", kStartTimeoutMs)) << sim.output;
    QxSim_WaitForQuiet(&sim, 1000, kStartTimeoutMs);
    const struct {
        const char* line;
        const char* expected;  // appears in the output, which ends with the result record
        const char* result;
    } cases[] = {
        {"alarms create 07:30 rep mon fri", "|*dat,0,0,27000,", "*dat,PASS"},
        {"alarms timers list", "|*dat,3,Countdown3,", "*dat,PASS"},
        {"settings aod_oh 1 22 7", "*hdr,status,aod_start,aod_end|*dat,ON,79200,25200", "*dat,PASS"},
        {"goals act 7", "*hdr,INVALID GOAL|*dat,Check qxpub_goals", "*dat,FAIL,2"},
        {"cluster length 1", "", "*dat,FAIL,6"},
        {"fwup end 2", "*hdr,Index not a complete code!|*dat,2", "*dat,FAIL,1"},
    };
    for (const auto& c : cases) {
        const std::string out = RunLine(&sim, c.line, c.result);
        EXPECT_NE(std::string::npos, out.find(c.expected)) << c.line << "\n" << out;
        EXPECT_NE(std::string::npos, out.find(c.result)) << c.line << "\n" << out;
    }
    QxSim_Kill(&sim);
}

// Test windows are window-manager windows: listed with their kept name, drawn
// in front of the system application's screen, and a window the full window
// table refuses is a failed command, not the end.
TEST(MfgMenusSim, TestWindowsAndViewsOnTheRunningSimulator) {
    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "mfgtst $ ", kStartTimeoutMs)) << sim.output;
    QxSim_WaitForQuiet(&sim, 1000, kStartTimeoutMs);
    std::string out = RunLine(&sim, "gfx wmnew 0 0 100 100 16711680", "*dat,");
    ASSERT_NE(std::string::npos, out.find("*dat,PASS")) << out;
    out = RunLine(&sim, "gfx wmls", "*dat,PASS");
    EXPECT_NE(std::string::npos, out.find(",Test Wind,0,0,100,100,")) << out;
    // The red square covers the top left corner; the clock's screen stays beside it.
    using tRgb = std::array<uint8_t, 3>;
    const tRgb red = {255, 0, 0};
    const std::string shots = QxTest_MakeTempDir("wmshot");
    const std::vector<uint8_t> screen = QxSim_TakeScreenUntil(
        &sim, shots + "/shot", [&](const std::vector<uint8_t>& p) { return QxSim_ScreenPixelAt(p, 50, 50) == red; }, 20,
        kCommandTimeoutMs);
    ASSERT_FALSE(screen.empty());
    for (const auto& xy : {std::pair<int, int>{0, 0}, {50, 50}, {99, 99}}) {
        EXPECT_EQ(QxSim_ScreenPixelAt(screen, xy.first, xy.second), red) << xy.first << "," << xy.second;
    }
    for (const auto& xy : {std::pair<int, int>{100, 100}, {200, 50}, {50, 200}}) {
        EXPECT_NE(QxSim_ScreenPixelAt(screen, xy.first, xy.second), red) << xy.first << "," << xy.second;
    }
    bool refused = false;
    for (int i = 0; i < 8 && !refused; ++i) {
        out = RunLine(&sim, "gfx wmnew 10 10 20 20 255", "*dat,");
        refused = out.find("*dat,FAIL") != std::string::npos;
    }
    EXPECT_TRUE(refused) << out;
    out = RunLine(&sim, "gfx tsize", "*dat,PASS");
    EXPECT_NE(std::string::npos, out.find("[width,height]=[336,336]")) << out;
    out = RunLine(&sim, "xml -app", "*dat,");
    EXPECT_NE(std::string::npos, out.find("xml: no app is running\r\n*hdr,result,error_code|*dat,FAIL,1")) << out;
    out = RunLine(&sim, "tact count print", "*dat,");
    EXPECT_NE(std::string::npos, out.find("  Tact Counter uninitalized!\r\n*hdr,result|*dat,PASS")) << out;
    QxSim_Kill(&sim);
}

// Files the console stages for the phone belong to the system process: a file
// delivered from the host is staged again for the phone, listed, answered by the
// simulated phone, and its event reaches the console's own queue.
TEST(MfgMenusSim, FilesFromAndToThePhoneOnTheRunningSimulator) {
    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "mfgtst $ ", kStartTimeoutMs)) << sim.output;
    QxSim_WaitForQuiet(&sim, 1000, kStartTimeoutMs);
    const std::string name = "qx_outft_" + std::to_string(getpid()) + ".txt";
    const std::string host = "/tmp/" + name;
    FILE* file = fopen(host.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fputs("hello", file);
    fclose(file);
    const std::string stage = "appcomms stage " + host;
    // the system application takes a file delivered to it into its own data folder
    const std::string again = "outft stage /system/approot/112/private/data/" + name + " h.txt";
    struct {
        std::string line;
        const char* expected;
    } const rows[] = {
        {stage, "*dat,PASS"},
        {"outft register", "*dat,PASS"},
        {"outft register", "*dat,FAIL,3"},
        {"outft check-evt", "*hdr,result|*dat,PASS"},
        {again, "*hdr,staged_file_id|*dat,1\r\n*hdr,result|*dat,PASS"},
        {"outft list", "*hdr,nb_of_staged_files|*dat,1\r\n*hdr,file_id,file_name,file_size|*dat,1,h.txt,5"},
        {"outft mgmt 1 done", "*dat,FAIL,1"},
        {"outft mgmt 1 complete", "*dat,PASS"},
        // the system application's own registration may take the event first
        {"outft check-evt", "*hdr,result|*dat,PASS"},
        {"outft unregister", "*dat,PASS"},
        {"hrm s.hrm 72", "*dat,PASS"},
        {"hrm g.hrm", "*hdr,hrm|*dat,72"},
    };
    for (const auto& r : rows) {
        const std::string out = RunLine(&sim, r.line, "*dat,");
        EXPECT_NE(std::string::npos, out.find(r.expected)) << r.line << "\n" << out;
        if (r.line == stage) {
            EXPECT_TRUE(QxSim_WaitForOutput(&sim, "/private/data/" + name, kCommandTimeoutMs)) << sim.output;
        }
    }
    QxSim_Kill(&sim);
    std::remove(host.c_str());
}

// The popup menu's requests are carried out by the running system application.
TEST(MfgMenusSim, PopupRequestsReachTheSystemApplication) {
    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "mfgtst $ ", kStartTimeoutMs)) << sim.output;
    QxSim_WaitForQuiet(&sim, 1000, kStartTimeoutMs);
    struct {
        const char* line;
        const char* expected;
    } const rows[] = {
        {"popup show 0", "*hdr,result|*dat,PASS"},
        {"popup show 0", "*dat,FAIL,18"},
        {"popup show", "*hdr,USAGE|*dat,show idx"},
        {"popup set_touch_timeout", "*dat,PASS"},
        {"popup state", ",1\r\n*hdr,result|*dat,PASS"},  // touch_timeout, the last field
        {"popup set_display 1", "*hdr,result"},          // 18 when the display is on already
        {"popup set_charger_state 4", "*dat,FAIL,1"},
        {"popup msg 46", "*dat,45,Run-Detect-Stop"},
        {"popup msg 17", "*dat,PASS"},
    };
    for (const auto& r : rows) {
        const std::string out = RunCommand(&sim, r.line);
        EXPECT_NE(std::string::npos, out.find(r.expected)) << r.line << "\n" << out;
    }
    const std::string state = RunCommand(&sim, "popup state");
    // display_on 1, touch_timeout 0 again after "set_display 1"
    EXPECT_NE(std::string::npos, state.find("|*dat,1,")) << state;
    EXPECT_NE(std::string::npos, state.find(",0\r\n*hdr,result|*dat,PASS")) << state;
    QxSim_Kill(&sim);
}

}  // namespace
