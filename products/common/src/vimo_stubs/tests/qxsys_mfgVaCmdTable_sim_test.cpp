// The console's "va" menu on the real simulator: the state it sets is what the
// system application's query reads, and a weather card leaves with its condition.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/support/qx_sim_runner.h"

namespace {

constexpr int kStartTimeoutMs = 60000;
constexpr int kCommandTimeoutMs = 60000;

// Types a line and reads until the output after it holds every text (or the
// time runs out); gives back that output, log records and all.
std::string RunUntil(QxSimProcess* sim, const std::string& line, std::initializer_list<std::string> texts) {
    const size_t mark = sim->output.size();
    const std::string typed = line + "\n";
    EXPECT_EQ(static_cast<ssize_t>(typed.size()), write(sim->stdin_fd, typed.data(), typed.size()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCommandTimeoutMs);
    for (;;) {
        bool all = true;
        for (const std::string& text : texts) {
            all = all && sim->output.find(text, mark) != std::string::npos;
        }
        if (all || std::chrono::steady_clock::now() >= deadline || QxSim_WaitExit(sim, 0)) {
            break;
        }
        QxSim_Drain(sim, 50);
    }
    return sim->output.substr(mark);
}

TEST(MfgVaSim, StateAndWeatherCardReachTheSystemApplication) {
    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "mfgtst $ ", kStartTimeoutMs)) << sim.output;
    QxSim_WaitForQuiet(&sim, 1000, kStartTimeoutMs);

    // The VoiceAssistant popup is the system application's reader of the hook.
    std::string out = RunUntil(&sim, "va open", {"*dat,PASS", "Qx_Voice_AssistantOverride_StartSession called."});
    EXPECT_NE(std::string::npos, out.find("Qx_Voice_AssistantOverride_StartSession called.")) << out;
    QxSim_WaitForQuiet(&sim, 500, kStartTimeoutMs);

    // The hook tells the popup, whose query reads state 5, error 0.
    out = RunUntil(
        &sim, "va state 5",
        {"*dat,PASS", "Qx_VoiceSim_FireHook: state 5, error 0", "Qx_Voice_AssistantOverride_GetState called."});
    EXPECT_NE(std::string::npos, QxSim_WithoutLogRecords(out).find("*hdr,result|*dat,PASS\r\n")) << out;
    EXPECT_NE(std::string::npos, out.find("Qx_VoiceSim_FireHook: state 5, error 0")) << out;
    const size_t fired = out.find("Qx_VoiceSim_FireHook: state 5, error 0");
    EXPECT_NE(std::string::npos, out.find("Qx_Voice_AssistantOverride_GetState called.", fired)) << out;

    out = RunUntil(&sim, "va respond 4 7",
                   {"*dat,PASS", "Qx_Voice_AssistantOverride_Response_Weather_Display_Card: sent with condition 7"});
    EXPECT_NE(std::string::npos, QxSim_WithoutLogRecords(out).find("*hdr,result|*dat,PASS\r\n")) << out;
    EXPECT_NE(std::string::npos,
              out.find("Qx_Voice_AssistantOverride_Response_Weather_Display_Card: sent with condition 7"))
        << out;

    out = RunUntil(&sim, "va respond 4", {"*dat,FAIL"});
    EXPECT_NE(std::string::npos,
              QxSim_WithoutLogRecords(out).find(
                  "*hdr,USAGE|*dat,For weather card set the condition index also: va respond 4 <index 0-11>\r\n"
                  "*hdr,result,error_code|*dat,FAIL,1\r\n"))
        << out;
    QxSim_Kill(&sim);
}

}  // namespace
