// The real build/quorix-sim, headless, started many at a time as a loaded
// machine runs them: every way a run is meant to end ends it, with status 0 and
// without a fatal assertion (the system application's end used to wait on the
// window manager's lock while a desktop paint waited on the GL lock it held).
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_test_dirs.h"

namespace {

const char kFatal[] = "Calling QX_Assert_Fatal";
const char kBanner[] = "Houston, this is";
// The end of the run works inside the views' event loops, as their handlers expect.
const char kOutsideLoop[] = "Invalid call from outside PELU event loop";
// Upper bounds only: ten simulators at once on a loaded machine start slowly.
constexpr int kStartLimitMs = 120000;
constexpr int kEndLimitMs = 20000;

std::string WriteScript(const std::string& name, const std::string& text) {
    const std::string path = QxTest_MakeTempDir(name.c_str()) + "/script.txt";
    std::ofstream(path) << text;
    return path;
}

std::string Repeat(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += line;
    }
    return text;
}

struct EndingCase {
    const char* name;
    const char* script;  // empty: no script
    // Standard input: an empty file, or a pipe the test closes once the
    // console runs (end of file after the start ends the process).
    QxSimStdin input;
    const char* ready;  // console text after which the pipe is closed
};

TEST(SimEnding, ElevenAtOnceEachEndByThemselvesWithStatusZero) {
    const std::string twenty = Repeat("sleep 0\n", 20) + "quit\n";
    const EndingCase cases[] = {
        {"quit after sleep 0", "sleep 0\nquit\n", QxSimStdin::kEmptyFile, ""},
        {"quit after sleep 0, again", "sleep 0\nquit\n", QxSimStdin::kEmptyFile, ""},
        {"quit after twenty sleep 0", twenty.c_str(), QxSimStdin::kEmptyFile, ""},
        {"quit after twenty sleep 0, again", twenty.c_str(), QxSimStdin::kEmptyFile, ""},
        {"quit after apps list", "apps list\nquit\n", QxSimStdin::kEmptyFile, ""},
        {"quit after apps list, again", "apps list\nquit\n", QxSimStdin::kEmptyFile, ""},
        {"failing script, then end of input", "no_such_command\nquit\n", QxSimStdin::kPipe, "aborting script"},
        {"failing script, then end of input, again", "no_such_command\n", QxSimStdin::kPipe, "aborting script"},
        {"no script, then end of input", "", QxSimStdin::kPipe, kBanner},
        {"quit alone", "quit\n", QxSimStdin::kEmptyFile, ""},
        {"quit once the home screen and its precached popup are up", "sleep 4000\nquit\n", QxSimStdin::kEmptyFile, ""},
    };
    std::vector<std::unique_ptr<QxSimProcess>> sims;
    int n = 0;
    for (const EndingCase& c : cases) {
        sims.push_back(std::make_unique<QxSimProcess>());
        std::vector<std::string> args = {"--headless"};
        if (c.script[0] != '\0') {
            args.push_back("--simulator-script");
            args.push_back(WriteScript("ending" + std::to_string(n), c.script));
            args.push_back("--simulator-script-delay");
            args.push_back("0");
        }
        ++n;
        ASSERT_TRUE(QxSim_Start(sims.back().get(), args, c.input)) << c.name;
    }
    for (size_t i = 0; i < sims.size(); ++i) {
        const EndingCase& c = cases[i];
        QxSimProcess* sim = sims[i].get();
        SCOPED_TRACE(c.name);
        if (c.input == QxSimStdin::kPipe) {
            ASSERT_TRUE(QxSim_WaitForOutput(sim, c.ready, kStartLimitMs)) << sim->output;
            QxSim_CloseStdin(sim);
        }
        ASSERT_TRUE(QxSim_WaitForOutput(sim, kBanner, kStartLimitMs)) << sim->output;
        EXPECT_TRUE(QxSim_WaitExit(sim, kStartLimitMs + kEndLimitMs)) << sim->output;
        EXPECT_EQ(0, sim->status) << sim->output;
        EXPECT_EQ(std::string::npos, sim->output.find(kFatal)) << sim->output;
        EXPECT_EQ(std::string::npos, sim->output.find(kOutsideLoop)) << sim->output;
    }
}

// Start-quit cycles, ten at a time, so that the end races the system's own
// start-up work (first paints, precached popups) as often as it can.
TEST(SimEnding, FiftyStartQuitCyclesEndWithoutAFatalAssertion) {
    constexpr int kParallel = 10;
    constexpr int kRounds = 5;
    const std::string script = WriteScript("cycles", "quit\n");
    const std::vector<std::string> args = {"--headless", "--simulator-script", script, "--simulator-script-delay", "0"};
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::unique_ptr<QxSimProcess>> sims;
        for (int i = 0; i < kParallel; ++i) {
            sims.push_back(std::make_unique<QxSimProcess>());
            ASSERT_TRUE(QxSim_Start(sims.back().get(), args, QxSimStdin::kEmptyFile));
        }
        for (auto& sim : sims) {
            SCOPED_TRACE("round " + std::to_string(round));
            ASSERT_TRUE(QxSim_WaitExit(sim.get(), kStartLimitMs + kEndLimitMs)) << sim->output;
            ASSERT_EQ(0, sim->status) << sim->output;
            ASSERT_EQ(std::string::npos, sim->output.find(kFatal)) << sim->output;
        }
    }
}

}  // namespace
