// The real build/quorix-sim, headless: how standard input ends it, the refused
// control port, the autotest input folder and a window that cannot open.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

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

// How many processors each thread of a process may run on.
std::vector<int> ProcessorsPerThread(pid_t pid) {
    std::vector<int> counts;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) {
        return counts;
    }
    while (dirent* entry = readdir(dir)) {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (entry->d_name[0] != '.' && sched_getaffinity(atoi(entry->d_name), sizeof(set), &set) == 0) {
            counts.push_back(CPU_COUNT(&set));
        }
    }
    closedir(dir);
    return counts;
}

size_t ThreadsOnOneProcessor(pid_t pid) {
    size_t held = 0;
    for (int n : ProcessorsPerThread(pid)) {
        held += n == 1 ? 1 : 0;
    }
    return held;
}

// At rest the console reader and "SerialPoll" are held on one processor; a line
// typed then is still answered, and the reader is let go before it runs it
// (the command runs free, and the poll thread with it).
TEST(SimProcess, ConsoleAtRestAnswersALineAndLetsItsThreadsGo) {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(sched_getaffinity(0, sizeof(mine), &mine), 0);
    if (CPU_COUNT(&mine) < 2) {
        GTEST_SKIP() << "one processor: holding changes nothing to see";
    }
    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, kAllStagesUp, kLimitMs)) << sim.output;
    for (int waited_ms = 0; ThreadsOnOneProcessor(sim.pid) < 2 && waited_ms < kLimitMs; waited_ms += 100) {
        QxSim_Drain(&sim, 100);
    }
    ASSERT_EQ(ThreadsOnOneProcessor(sim.pid), 2u) << "the reader and the poll thread, nothing else";

    const std::string answer = QxSim_RunConsoleLineToPrompt(&sim, "?", kLimitMs);
    EXPECT_NE(answer.find("apps"), std::string::npos) << answer;
    EXPECT_EQ(ThreadsOnOneProcessor(sim.pid), 0u);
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
