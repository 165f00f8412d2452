// The test console of the real build/quorix-sim --headless on a pseudo-terminal,
// as an engineer at a terminal uses it: arrow keys reach the line editor, a
// pasted Ctrl-\ is a byte, and the terminal gets its own modes back however the
// process ends.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/qx_sim_runner.h"

namespace {

const char kPrompt[] = "mfgtst $ ";
constexpr int kStartMs = 60000;
constexpr int kReplyMs = 20000;

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

size_t Count(const std::string& text, const std::string& what, size_t from = 0) {
    size_t n = 0;
    for (size_t at = text.find(what, from); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// The simulator with the slave side of a fresh pseudo-terminal as its standard
// input, output and controlling terminal. The test keeps the slave open too, so
// it can read the terminal's modes after the process has gone.
class TerminalConsole : public ::testing::Test {
protected:
    void SetUp() override {
        Launch({});
        ASSERT_TRUE(WaitFor(kPrompt, 1, kStartMs)) << output_;
    }

    // Reads until the output has been still for quiet_ms (at most timeout_ms):
    // start-up lines of other threads go straight to the terminal and would
    // otherwise land inside the echo of what a test types.
    void WaitForQuiet(int quiet_ms, int timeout_ms) {
        const int64_t deadline = NowMs() + timeout_ms;
        size_t seen = output_.size();
        int64_t still_since = NowMs();
        while (NowMs() < deadline && NowMs() - still_since < quiet_ms) {
            Read(50);
            if (output_.size() != seen) {
                seen = output_.size();
                still_since = NowMs();
            }
        }
    }

    // Starts the simulator on a fresh terminal and root with "--headless" and extra.
    void Launch(const std::vector<std::string>& extra) {
        ASSERT_EQ(0, openpty(&master_, &slave_, nullptr, nullptr, nullptr));
        ASSERT_EQ(0, tcgetattr(slave_, &before_));
        ASSERT_NE(0u, before_.c_lflag & ICANON) << "a fresh terminal starts cooked";
        root_ = QxSim_MakeRoot();
        ASSERT_FALSE(root_.empty());
        const std::string binary = root_ + "/quorix-sim";
        std::vector<std::string> args = {binary, "--headless"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            dup2(slave_, STDIN_FILENO);
            dup2(slave_, STDOUT_FILENO);
            dup2(slave_, STDERR_FILENO);
            close(master_);
            close(slave_);
            if (chdir(root_.c_str()) != 0) {
                _exit(126);
            }
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }

    // Ends the current run and starts another on a fresh terminal.
    void Relaunch(const std::vector<std::string>& extra) {
        TearDown();
        master_ = slave_ = -1;
        exited_ = false;
        output_.clear();
        Launch(extra);
    }

    void TearDown() override {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }

    void Read(int wait_ms) {
        struct pollfd pfd = {master_, POLLIN, 0};
        if (poll(&pfd, 1, wait_ms) > 0) {
            char buf[4096];
            ssize_t n = read(master_, buf, sizeof(buf));
            if (n > 0) {
                output_.append(buf, static_cast<size_t>(n));
            }
        }
    }

    // Until text occurs count times in the output from offset from.
    bool WaitFor(const std::string& text, size_t count, int timeout_ms, size_t from = 0) {
        const int64_t deadline = NowMs() + timeout_ms;
        while (Count(output_, text, from) < count) {
            if (NowMs() >= deadline) {
                return false;
            }
            Read(50);
        }
        return true;
    }

    void Type(const std::string& bytes) {
        ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(master_, bytes.data(), bytes.size()));
    }

    bool WaitExit(int timeout_ms) {
        const int64_t deadline = NowMs() + timeout_ms;
        while (!exited_) {
            int wstatus = 0;
            if (waitpid(pid_, &wstatus, WNOHANG) == pid_) {
                exited_ = true;
                status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -WTERMSIG(wstatus);
                break;
            }
            if (NowMs() >= deadline) {
                return false;
            }
            Read(20);
        }
        return true;
    }

    void ExpectModesRestored() {
        struct termios after = {};
        ASSERT_EQ(0, tcgetattr(slave_, &after));
        EXPECT_EQ(before_.c_lflag, after.c_lflag);
        EXPECT_EQ(before_.c_iflag, after.c_iflag);
        EXPECT_EQ(before_.c_cc[VQUIT], after.c_cc[VQUIT]);
        EXPECT_EQ(before_.c_cc[VMIN], after.c_cc[VMIN]);
    }

    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
    std::string root_;
    std::string output_;
    struct termios before_ = {};
};

TEST_F(TerminalConsole, RunsWithoutEchoFlowControlOrQuitKeyButKeepsCtrlC) {
    struct termios now = {};
    ASSERT_EQ(0, tcgetattr(slave_, &now));
    EXPECT_EQ(0u, now.c_lflag & ICANON);
    EXPECT_EQ(0u, now.c_lflag & ECHO);
    EXPECT_EQ(0u, now.c_iflag & IXON);
    EXPECT_EQ(_POSIX_VDISABLE, now.c_cc[VQUIT]);
    EXPECT_NE(0u, now.c_lflag & ISIG);
    EXPECT_EQ(before_.c_cc[VINTR], now.c_cc[VINTR]);
}

TEST_F(TerminalConsole, UpArrowGivesThePreviousLineBack) {
    WaitForQuiet(1000, kStartMs);
    Type("nosuchcmd\r");
    ASSERT_TRUE(WaitFor(kPrompt, 2, kReplyMs)) << output_;
    // The console echoes what is typed, since the terminal no longer does.
    EXPECT_NE(std::string::npos, output_.find("nosuchcmd\r")) << output_;
    const size_t mark = output_.size();
    Type("\x1b[A");
    ASSERT_TRUE(WaitFor("nosuchcmd", 1, kReplyMs, mark)) << output_.substr(mark);
    EXPECT_EQ(std::string::npos, output_.find("^[[A")) << output_;
    // The recalled line is the line: Enter runs it again.
    Type("\r");
    EXPECT_TRUE(WaitFor(kPrompt, 1, kReplyMs, mark)) << output_.substr(mark);
}

TEST_F(TerminalConsole, CtrlBackslashLeavesTheProcessUp) {
    Type("\x1c");
    Type("\r");
    ASSERT_TRUE(WaitFor(kPrompt, 2, kReplyMs)) << output_;
    EXPECT_FALSE(WaitExit(0)) << "ended with " << status_ << "\n" << output_;
    Type("nosuchcmd\r");
    EXPECT_TRUE(WaitFor(kPrompt, 3, kReplyMs)) << output_;
}

// Each end of the process: the console's "quit", Ctrl-C at the terminal, a
// signal that ends it, and the abort a fatal assertion makes.
TEST_F(TerminalConsole, ModesAreRestoredAfterQuit) {
    Type("quit\r");
    ASSERT_TRUE(WaitExit(kReplyMs)) << output_;
    EXPECT_EQ(0, status_) << output_;
    ExpectModesRestored();
}

TEST_F(TerminalConsole, CtrlCEndsTheProcessAndRestoresTheModes) {
    Type("\x03");
    ASSERT_TRUE(WaitExit(kReplyMs)) << output_;
    EXPECT_EQ(-SIGINT, status_) << output_;
    ExpectModesRestored();
}

TEST_F(TerminalConsole, FatalSignalsRestoreTheModes) {
    // One run per fixture: the first case ends it, so the table is walked over
    // fresh processes.
    for (int sig : {SIGTERM, SIGABRT, SIGSEGV}) {
        SCOPED_TRACE(strsignal(sig));
        if (exited_) {
            Relaunch({});
            ASSERT_TRUE(WaitFor(kPrompt, 1, kStartMs)) << output_;
        }
        ASSERT_EQ(0, kill(pid_, sig));
        ASSERT_TRUE(WaitExit(kReplyMs)) << output_;
        EXPECT_EQ(-sig, status_) << output_;
        ExpectModesRestored();
    }
}

// A script line that fails under "--simulator-script-abort-on-error" ends the
// process through a fatal assertion.
TEST_F(TerminalConsole, FatalAssertionRestoresTheModes) {
    const std::string script = root_ + "/bad.cli";
    FILE* f = fopen(script.c_str(), "w");
    ASSERT_NE(nullptr, f);
    fputs("not-a-command\n", f);
    fclose(f);
    Relaunch({"--simulator-script", script, "--simulator-script-delay", "1", "--simulator-script-abort-on-error"});
    ASSERT_TRUE(WaitExit(kStartMs)) << output_;
    EXPECT_EQ(-SIGABRT, status_) << output_;
    EXPECT_NE(std::string::npos, output_.find("Calling QX_Assert_Fatal")) << output_;
    ExpectModesRestored();
}

}  // namespace
