// The standard I/O service on a pipe standing in for the process's standard input
// and output.
#include "qx_private/qx_service/qx_service_stdio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_flags.h"

namespace {

constexpr uint32_t kBit = 0x20;

// Standard input becomes the read end of a pipe the test writes to.
class StdioInput : public ::testing::Test {
protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(0, pipe(fds));
        ASSERT_EQ(STDIN_FILENO, dup2(fds[0], STDIN_FILENO));
        close(fds[0]);
        writer_ = fds[1];
        clearerr(stdin);
        ASSERT_EQ(kqx_ok, Qx_Vos_EventFlagsCreate(&flags_, "test flags"));
        Qx_ServiceStdio_SetInputFlag(&flags_, kBit);
    }
    void TearDown() override {
        Qx_ServiceStdio_ClearInputFlag();
        if (writer_ >= 0) {
            close(writer_);
        }
    }
    bool BitSet() {
        uint32_t got = 0;
        return Qx_Vos_EventFlagsWait(&flags_, kBit, &got, 0, 1, 0) == kqx_ok;
    }
    int writer_ = -1;
    tQxVosEventFlags flags_;
};

TEST_F(StdioInput, ReadTakesWhatIsWaitingWithoutBlocking) {
    uint8_t buf[8] = {};
    EXPECT_EQ(0u, Qx_ServiceStdio_Read(buf, sizeof(buf)));
    ASSERT_EQ(2, write(writer_, "ab", 2));
    EXPECT_EQ(2u, Qx_ServiceStdio_Read(buf, sizeof(buf)));
    EXPECT_EQ('a', buf[0]);
    EXPECT_EQ('b', buf[1]);
    ASSERT_EQ(3, write(writer_, "xyz", 3));
    EXPECT_EQ(1u, Qx_ServiceStdio_Read(buf, 1));
    EXPECT_EQ(2u, Qx_ServiceStdio_Read(buf, sizeof(buf)));
    EXPECT_EQ('z', buf[1]);
}

// The reader's bit is raised only while there is something to take, so a
// console at rest sleeps; and never lost while there is: bytes the stream has
// already taken from the pipe (which then shows nothing) keep it raised, and so
// does the input's end until it has been read.
TEST_F(StdioInput, PollRaisesTheBitExactlyWhileSomethingIsThereToRead) {
    uint8_t buf[4] = {};
    Qx_ServiceStdio_Poll();
    EXPECT_FALSE(BitSet()) << "nothing typed: the reader is woken for nothing";

    ASSERT_EQ(3, write(writer_, "abc", 3));
    Qx_ServiceStdio_Poll();
    EXPECT_TRUE(BitSet()) << "bytes in the pipe";

    // The first read takes all three into the stream's buffer and hands out one.
    ASSERT_EQ(1u, Qx_ServiceStdio_Read(buf, 1));
    EXPECT_EQ('a', buf[0]);
    EXPECT_TRUE(BitSet()) << "the read left bytes behind without saying so";
    Qx_ServiceStdio_Poll();
    EXPECT_TRUE(BitSet()) << "bytes in the stream's buffer, none in the pipe";

    ASSERT_EQ(2u, Qx_ServiceStdio_Read(buf, sizeof(buf)));
    EXPECT_EQ('c', buf[1]);
    EXPECT_FALSE(BitSet()) << "a read that took everything raised the bit";
    Qx_ServiceStdio_Poll();
    EXPECT_FALSE(BitSet());

    close(writer_);
    writer_ = -1;
    Qx_ServiceStdio_Poll();
    EXPECT_TRUE(BitSet()) << "the end of input, not yet read, is something to read";
    EXPECT_EQ(0u, Qx_ServiceStdio_Read(buf, sizeof(buf)));
    Qx_ServiceStdio_Poll();
    EXPECT_FALSE(BitSet()) << "once the end is read there is nothing more";
    // Signal does not look at the input.
    Qx_ServiceStdio_Signal();
    EXPECT_TRUE(BitSet());
}

TEST(StdioOutput, WriteIsVisibleAtOnce) {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    ASSERT_EQ(STDOUT_FILENO, dup2(fds[1], STDOUT_FILENO));
    EXPECT_EQ(5u, Qx_ServiceStdio_Write("hello", 5));
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    char buf[16] = {};
    ssize_t n = read(fds[0], buf, sizeof(buf));
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(5, n);
    EXPECT_STREQ("hello", buf);
}

}  // namespace
