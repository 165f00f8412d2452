// The real build/quorix-sim, headless, started many at a time as a loaded
// machine runs them: every way a run is meant to end ends it, with status 0 and
// without a fatal assertion (the system application's end used to wait on the
// window manager's lock while a desktop paint waited on the GL lock it held).
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <regex>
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
constexpr int kCommandLimitMs = 30000;
constexpr int kShowLimitMs = 30000;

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

// Every way a person ends a run, each with popups up: the views those popups
// show are torn down with the system application, and none of it may call the
// UI library from outside its event loop.
enum class Ending { kConsoleQuit, kEndOfInput, kTerminate, kInterrupt, kWindowClose };

struct EndingPath {
    const char* name;
    const char* test_name;
    Ending ending;
};

// A console line, and the popup the queue shows once it has run (none: the
// next line follows at once).
struct PopupStep {
    const char* line;
    const char* shows;
};

// The console lines that bring a popup up; the last one's popup is up at the end.
struct UpPopup {
    const char* name;
    std::vector<PopupStep> steps;
};

const char kAssistantOn[] = "settings set va_status 1 0 0 0 1 0 0 0";

const UpPopup kUpPopups[] = {
    {"a notification", {{"swb ancs install_notif com.test Lunch Chat Soup Alice Reply 11", "Notif-Center"}}},
    {"the assistant", {{kAssistantOn, nullptr}, {"popup show 26", "VoiceAssistant"}}},
    // The assistant's volume button opens the volume control over it.
    {"the volume control over the assistant",
     {{kAssistantOn, nullptr}, {"popup show 26", "VoiceAssistant"}, {"xmltap va-volume-button -sys", "VolumeControl"}}},
    {"an incoming call", {{"swb ancs install_call Bob 1", "Call"}}},
};

class SimEndingWithPopup : public ::testing::TestWithParam<EndingPath> {
protected:
    std::string Run(QxSimProcess* sim, const std::string& line) {
        const std::string out = QxSim_RunConsoleLineToPrompt(sim, line, kCommandLimitMs);
        EXPECT_FALSE(QxSim_WaitExit(sim, 0)) << "the simulator ended after \"" << line << "\": " << sim->output;
        return out;
    }
    // The queue's row of the popup, with its displayed flag set.
    bool WaitDisplayed(QxSimProcess* sim, const std::string& popup) {
        const std::regex row("," + popup + ",1,[0-9]+,1,");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShowLimitMs);
        while (std::chrono::steady_clock::now() < deadline && !QxSim_WaitExit(sim, 0)) {
            if (std::regex_search(Run(sim, "popup queue"), row)) return true;
            QxSim_Drain(sim, 100);
        }
        return false;
    }
    // The display awake, as when someone looks at the watch.
    bool WaitAwake(QxSimProcess* sim) {
        Run(sim, "gfx wu");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShowLimitMs);
        while (std::chrono::steady_clock::now() < deadline && !QxSim_WaitExit(sim, 0)) {
            if (Run(sim, "gfx wmstate").find("*hdr,running|*dat,1") != std::string::npos) return true;
            QxSim_Drain(sim, 50);
        }
        return false;
    }
    void End(QxSimProcess* sim, Ending ending, const std::string& display) {
        switch (ending) {
            case Ending::kConsoleQuit: {
                const std::string line = "quit\n";
                ASSERT_EQ(static_cast<ssize_t>(line.size()), write(sim->stdin_fd, line.data(), line.size()));
                break;
            }
            case Ending::kEndOfInput: QxSim_CloseStdin(sim); break;
            case Ending::kTerminate: ASSERT_EQ(0, kill(sim->pid, SIGTERM)); break;
            case Ending::kInterrupt: ASSERT_EQ(0, kill(sim->pid, SIGINT)); break;
            case Ending::kWindowClose:
                ASSERT_EQ("close sent\n", QxSim_RunHostCommand("DISPLAY=" + display + " '" + QxTest_BuildDir() +
                                                               "/tests/qx_x11_close' 'Quorix Simulator' 2>&1"));
                break;
        }
    }
};

// One run for each popup, all started at once; each brought to its popup from
// the console, then ended the way the case names. The whole log is judged.
TEST_P(SimEndingWithPopup, EndsWithStatusZeroAndNoCallFromOutsideTheLoop) {
    const EndingPath& path = GetParam();
    const bool windowed = path.ending == Ending::kWindowClose;
    constexpr size_t kRuns = sizeof(kUpPopups) / sizeof(kUpPopups[0]);
    // A real window under a virtual X server for each run, so each close
    // finds its own window by the title a person sees.
    std::unique_ptr<QxXServer> servers[kRuns];
    std::unique_ptr<QxSimProcess> sims[kRuns];
    for (size_t i = 0; i < kRuns; ++i) {
        sims[i] = std::make_unique<QxSimProcess>();
        std::vector<std::string> args = {"--headless"};
        std::vector<std::string> env;
        if (windowed) {
            servers[i] = std::make_unique<QxXServer>();
            ASSERT_TRUE(QxSim_StartXServer(servers[i].get())) << "the virtual X server did not start";
            args.clear();
            env = {"DISPLAY=" + servers[i]->display, "SDL_VIDEODRIVER=x11"};
        }
        ASSERT_TRUE(QxSim_Start(sims[i].get(), args, QxSimStdin::kPipe, env)) << kUpPopups[i].name;
    }
    for (size_t i = 0; i < kRuns; ++i) {
        const UpPopup& c = kUpPopups[i];
        QxSimProcess* sim = sims[i].get();
        SCOPED_TRACE(std::string(c.name) + ", then " + path.name);
        ASSERT_TRUE(QxSim_WaitForOutput(sim, "mfgtst $ ", kStartLimitMs)) << sim->output;
        QxSim_WaitForQuiet(sim, 1000, kStartLimitMs);
        // No night schedule: the popups come up at any hour.
        Run(sim, "settings sleep_s 0");
        Run(sim, "settings sleep 0");
        ASSERT_TRUE(WaitAwake(sim)) << sim->output;
        for (const PopupStep& step : c.steps) {
            Run(sim, step.line);
            if (step.shows != nullptr) {
                ASSERT_TRUE(WaitDisplayed(sim, step.shows)) << step.shows << ": " << Run(sim, "popup queue");
            }
        }
        End(sim, path.ending, windowed ? servers[i]->display : std::string());
    }
    for (size_t i = 0; i < kRuns; ++i) {
        QxSimProcess* sim = sims[i].get();
        SCOPED_TRACE(std::string(kUpPopups[i].name) + ", then " + path.name);
        ASSERT_TRUE(QxSim_WaitExit(sim, kEndLimitMs)) << sim->output;
        QxSim_Drain(sim, 1000);
        EXPECT_EQ(0, sim->status) << sim->output;
        EXPECT_EQ(std::string::npos, sim->output.find(kOutsideLoop)) << sim->output;
        EXPECT_EQ(std::string::npos, sim->output.find(kFatal)) << sim->output;
    }
}

const EndingPath kEndingPaths[] = {
    {"the console's quit", "ConsoleQuit", Ending::kConsoleQuit},
    {"end of the console's input", "EndOfInput", Ending::kEndOfInput},
    {"a terminate signal", "Terminate", Ending::kTerminate},
    {"an interrupt (Ctrl-C)", "Interrupt", Ending::kInterrupt},
    {"the window's close button", "WindowClose", Ending::kWindowClose},
};

void PrintTo(const EndingPath& path, std::ostream* out) { *out << path.test_name; }

std::string EndingName(const ::testing::TestParamInfo<EndingPath>& info) { return info.param.test_name; }

INSTANTIATE_TEST_SUITE_P(EveryEnding, SimEndingWithPopup, ::testing::ValuesIn(kEndingPaths), EndingName);

}  // namespace
