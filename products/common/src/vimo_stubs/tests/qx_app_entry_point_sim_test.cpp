// The real build/quorix-sim, headless: how standard input ends it, the refused
// control port, the autotest input folder and a window that cannot open.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_test_dirs.h"

namespace {

// The console prints its banner once every start-up stage is in, the moment the
// main thread goes on past its own wait: "SerialPoll" is polling by then, and
// the control server step follows at once.
const char kAllStagesUp[] = "Houston, this is";
const char kFatal[] = "Calling QX_Assert_Fatal";
// Upper bounds only: a loaded machine makes these runs slower, never different.
constexpr int kLimitMs = 60000;

TEST(SimProcess, EmptyStandardInputKeepsItRunning) {
    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kEmptyFile));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, kAllStagesUp, kLimitMs)) << sim.output;
    QxSim_Drain(&sim, 1000);
    EXPECT_FALSE(QxSim_WaitExit(&sim, 0)) << "status " << sim.status << "\n" << sim.output;
    EXPECT_EQ(std::string::npos, sim.output.find(kFatal)) << sim.output;
}

TEST(SimProcess, PipeThatClosesEndsItWithStatusZero) {
    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, kAllStagesUp, kLimitMs)) << sim.output;
    QxSim_Drain(&sim, 500);
    ASSERT_FALSE(QxSim_WaitExit(&sim, 0)) << sim.output;
    QxSim_CloseStdin(&sim);
    ASSERT_TRUE(QxSim_WaitExit(&sim, kLimitMs)) << sim.output;
    EXPECT_EQ(0, sim.status) << sim.output;
}

// The console reader sleeps until the poll thread finds input for it; no line
// may be lost on the way, whenever it comes: typed before the console is up
// (the first look at standard input takes it into the stream's buffer), typed
// after a long rest, or several in one write (all but the first wait in the
// stream's buffer, where the pipe no longer shows them).
TEST(SimProcess, ConsoleAnswersEveryLineWhenItCameAndHowever) {
    const std::string kResult = "*hdr,result";
    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe));
    const std::string early = "apps list\n";
    ASSERT_EQ(write(sim.stdin_fd, early.data(), early.size()), static_cast<ssize_t>(early.size()));
    ASSERT_TRUE(QxSim_WaitForCount(&sim, kResult, 1, kLimitMs)) << "the line typed at start:\n" << sim.output;

    // At rest: the system has started and nothing is printed for a while.
    QxSim_WaitForQuiet(&sim, 2000, kLimitMs);
    const std::string answer = QxSim_RunConsoleLineToPrompt(&sim, "?", kLimitMs);
    EXPECT_NE(answer.find("apps"), std::string::npos) << "the line typed at rest:\n" << answer;

    QxSim_WaitForQuiet(&sim, 1000, kLimitMs);
    const size_t before = QxSim_CountOf(sim.output, kResult);
    const std::string three = "apps list\napps list\napps list\n";
    ASSERT_EQ(write(sim.stdin_fd, three.data(), three.size()), static_cast<ssize_t>(three.size()));
    EXPECT_TRUE(QxSim_WaitForCount(&sim, kResult, before + 3, kLimitMs))
        << "lines typed in one go:\n"
        << sim.output.substr(sim.output.size() > 4000 ? sim.output.size() - 4000 : 0);
    EXPECT_FALSE(QxSim_WaitExit(&sim, 0)) << sim.output;
}

bool SomethingListensOn(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    close(fd);
    return ok;
}

TEST(SimProcess, ControlPortBeyondSixteenBitsIsReportedAndNotServed) {
    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless", "--simulator-control-port", "70000"}, QxSimStdin::kEmptyFile));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "main: invalid --simulator-control-port argument (70000)\r\n", kLimitMs))
        << sim.output;
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, kAllStagesUp, kLimitMs)) << sim.output;
    QxSim_Drain(&sim, 1000);
    EXPECT_FALSE(SomethingListensOn(70000 & 0xFFFF));
    EXPECT_EQ(std::string::npos, sim.output.find("Simulator control server starting")) << sim.output;
    EXPECT_FALSE(QxSim_WaitExit(&sim, 0)) << sim.output;
}

// A port already taken: the simulator says the server did not start and never
// prints the line a test tool would take as the address to connect to.
TEST(SimProcess, ControlServerLineOnlyForAServerThatStarts) {
    int taken = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(taken, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(taken, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)));
    ASSERT_EQ(0, listen(taken, 1));
    socklen_t len = sizeof(addr);
    ASSERT_EQ(0, getsockname(taken, reinterpret_cast<sockaddr*>(&addr), &len));
    std::string port = std::to_string(ntohs(addr.sin_port));
    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless", "--simulator-control-port", port}, QxSimStdin::kEmptyFile));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "Simulator control server not started on 127.0.0.1:" + port, kLimitMs))
        << sim.output;
    EXPECT_EQ(std::string::npos, sim.output.find("Simulator control server starting")) << sim.output;
    close(taken);
}

TEST(SimProcess, AutotestInputFolderIsReportedAsStartUpFindsIt) {
    std::string dir = QxTest_MakeTempDir("autotest");
    struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"--simulator-autotest-input", dir}, "main(585): AUTOTEST_INPUT=" + dir + "\r\n"},
        {{"--simulator-autotest-input", dir + "/missing"},
         "main(ERROR): AUTOTEST_INPUT path " + dir + "/missing does not exist or is not a directory\r\n"},
        {{}, "/apps\r\n"},  // the file system root's "apps" folder
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.line);
        QxSimProcess sim;
        std::vector<std::string> args = c.args;
        args.push_back("--headless");
        ASSERT_TRUE(QxSim_Start(&sim, args, QxSimStdin::kEmptyFile));
        EXPECT_TRUE(QxSim_WaitForOutput(&sim, c.line, kLimitMs)) << sim.output;
    }
}

TEST(SimProcess, NoDisplayRunsAsHeadlessToThePrompt) {
    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {}, QxSimStdin::kPipe, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "\r\nmfgtst $ ", kLimitMs)) << sim.output;
    EXPECT_NE(std::string::npos, sim.output.find("No display (DISPLAY is not set): running as with --headless\n"))
        << sim.output;
    EXPECT_FALSE(QxSim_WaitExit(&sim, 0)) << sim.output;
}

// A display that is there but will not open the window is still a failed start.
TEST(SimProcess, WindowThatCannotOpenEndsWithStatusThree) {
    const std::vector<std::string> cases[] = {
        {"DISPLAY=:65000", "SDL_VIDEODRIVER=no-such-driver"},
        {"DISPLAY=:65000", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11"},
    };
    for (const auto& env : cases) {
        SCOPED_TRACE(env[0]);
        QxSimProcess sim;
        ASSERT_TRUE(QxSim_Start(&sim, {}, QxSimStdin::kEmptyFile, env));
        ASSERT_TRUE(QxSim_WaitExit(&sim, kLimitMs)) << sim.output;
        EXPECT_EQ(3, sim.status) << sim.output;
        EXPECT_EQ(std::string::npos, sim.output.find("running as with --headless")) << sim.output;
    }
}

}  // namespace
