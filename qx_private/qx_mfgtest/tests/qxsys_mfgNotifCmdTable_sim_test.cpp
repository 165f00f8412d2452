// The "swb" test notifications and call popup on the real simulator: a call
// installed from the console rings as the Call popup, whose state the
// "popup_call" rows then change; a notification installed from the console is
// listed by its sender.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/support/qx_sim_runner.h"

namespace {

constexpr int kStartTimeoutMs = 60000;
constexpr int kCommandTimeoutMs = 60000;
constexpr int kPopupTimeoutMs = 30000;

// The output of one line, up to and with its result record.
std::string RunCommand(QxSimProcess* sim, const std::string& line) {
    return QxSim_RunConsoleLine(sim, line, kCommandTimeoutMs);
}

bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

TEST(MfgNotifSim, ConsoleCallRingsAndItsPopupFollowsTheConsole) {
    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "mfgtst $ ", kStartTimeoutMs)) << sim.output;
    QxSim_WaitForQuiet(&sim, 1000, kStartTimeoutMs);

    const std::string hint = "FAIL,Popup call must be in queue. Use `swb ancs install_call <x> <y>`,4";
    std::string out = RunCommand(&sim, "swb popup_call set_state 1");
    EXPECT_TRUE(Has(out, hint)) << out;

    out = RunCommand(&sim, "swb ancs install_call Bob 1");
    EXPECT_TRUE(Has(out, "*hdr,result|*dat,PASS")) << out;
    // The record reaches the Call popup through the scheduler and the system
    // application; until it does, the rows give the install hint.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPopupTimeoutMs);
    do {
        out = RunCommand(&sim, "swb popup_call set_state 13");
    } while (Has(out, hint) && std::chrono::steady_clock::now() < deadline);
    EXPECT_TRUE(Has(out, "FAIL,Requested state not valid,4")) << out;

    const struct {
        const char* line;
        const char* expected;
    } cases[] = {
        {"swb popup_call set_state 1", "*hdr,result|*dat,PASS"},
        {"swb popup_call battery 0", "FAIL,Battery percentage not in range. Use [1..100],4"},
        {"swb popup_call battery 101", "FAIL,Battery percentage not in range. Use [1..100],4"},
        {"swb popup_call call_active 1234567890123456789012345", "*hdr,result|*dat,PASS"},
        {"swb popup_call no_timeout", "*hdr,result|*dat,PASS"},
    };
    for (const auto& c : cases) {
        out = RunCommand(&sim, c.line);
        EXPECT_TRUE(Has(out, c.expected)) << c.line << "\n" << out;
    }

    out = RunCommand(&sim, "swb ancs install_notif com.a Title App Message Ann Reply 7");
    EXPECT_TRUE(Has(out, "*hdr,result|*dat,PASS")) << out;
    out = RunCommand(&sim, "swb notif show");
    EXPECT_TRUE(Has(out, ",Ann\r\n")) << out;
    EXPECT_TRUE(Has(out, "*hdr,result|*dat,PASS")) << out;
    EXPECT_FALSE(QxSim_WaitExit(&sim, 0)) << "the simulator is still running";
    QxSim_Kill(&sim);
}

}  // namespace
