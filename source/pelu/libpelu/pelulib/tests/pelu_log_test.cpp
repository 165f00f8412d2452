/*
 * Checks which bytes the logger sends to a terminal, and that standard error stays empty when
 * logging is off or the stream is no terminal. The terminal cases run a callback through
 * prv_on_terminal, which swaps standard error for a pseudo-terminal and puts it back before
 * reading.
 */
#include "source/pelu/libpelu/pelulib/pelu_log.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// Runs f with standard error on a raw pseudo-terminal and returns what reached it.
std::string prv_on_terminal(void (*f)()) {
    int master = -1;
    int slave = -1;
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    struct termios raw;
    tcgetattr(slave, &raw);
    // Raw mode stops the terminal from turning "\n" into "\r\n", so a "\r" in the result comes
    // from the logger.
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    dup2(slave, STDERR_FILENO);
    f();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(slave);
    std::string out;
    char buf[4096];
    ssize_t n;
    // Both slave descriptors are closed by now, so read fails after the last byte and the loop
    // ends instead of blocking.
    while ((n = read(master, buf, sizeof buf)) > 0) {
        out.append(buf, static_cast<size_t>(n));
    }
    close(master);
    return out;
}

}  // namespace

TEST(PeluLog, TerminalGetsLineWithCrLf) {
    EXPECT_EQ(prv_on_terminal([] { pelu_log("PELU: %s %d", "frame", 7); }), "PELU: frame 7\r\n");
    EXPECT_EQ(prv_on_terminal([] { pelu_log_text("ready 100%"); }), "ready 100%\r\n");
}

TEST(PeluLog, LongLineIsCutToTheBuffer) {
    std::string out = prv_on_terminal([] { pelu_log("%s", std::string(3000, 'z').c_str()); });
    EXPECT_EQ(out, std::string(1023, 'z') + "\r\n");
}

TEST(PeluLog, DisabledSinkWritesNothing) {
    // The call gives back the previous setting, and logging is turned on again below for later
    // tests in this process.
    EXPECT_EQ(pelu_set_log_enabled(0), 1);
    EXPECT_EQ(prv_on_terminal([] { pelu_log("hidden"); }), "");
    EXPECT_EQ(pelu_set_log_enabled(1), 0);
    EXPECT_EQ(prv_on_terminal([] { pelu_log("shown"); }), "shown\r\n");
}

TEST(PeluLog, NotATerminalGoesToTheSystemLogOnly) {
    testing::internal::CaptureStderr();
    pelu_log("to the system log");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
