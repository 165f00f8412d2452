// The standard I/O service on a pipe standing in for the process's standard input
// and output.
#include "qx_private/qx_service/qx_service_stdio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_flags.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_semaphore.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_wait.h"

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

TEST_F(StdioInput, PollSignalsUntilTheEndOfInput) {
    Qx_ServiceStdio_Poll();
    EXPECT_TRUE(BitSet());
    close(writer_);
    writer_ = -1;
    uint8_t buf[4];
    EXPECT_EQ(0u, Qx_ServiceStdio_Read(buf, sizeof(buf)));
    EXPECT_EQ(0u, Qx_ServiceStdio_Read(buf, sizeof(buf)));
    Qx_ServiceStdio_Poll();
    EXPECT_FALSE(BitSet());
    // Signal does not look at the input.
    Qx_ServiceStdio_Signal();
    EXPECT_TRUE(BitSet());
}

// The console's two threads as the thread table runs them: one that polls, one
// that reads. Each step of the reader runs when the test gives "go" and is
// reported done; the sets of processors are read from the host.
struct RestThreads {
    tQxVosSemaphore go;
    tQxVosSemaphore end;
    std::atomic<int> steps_done{0};
    std::atomic<pid_t> poller_id{0};
    std::atomic<pid_t> reader_id{0};
    std::atomic<int> empty_reads{0};   // reads that found nothing before the reader was held
    std::atomic<int> byte_read{-1};
    RestThreads() {
        Qx_Vos_SemaphoreCreate(&go, "go", 0);
        Qx_Vos_SemaphoreCreate(&end, "end", 0);
    }
    ~RestThreads() {
        Qx_Vos_SemaphoreDelete(&go);
        Qx_Vos_SemaphoreDelete(&end);
    }
};

constexpr int kMostEmptyReads = 1000;

int prv_processors(pid_t id) {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(id, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : -1;
}

void prv_poller_body(void* arg) {
    RestThreads* t = static_cast<RestThreads*>(arg);
    t->poller_id = static_cast<pid_t>(syscall(SYS_gettid));
    Qx_ServiceStdio_Poll();
    t->steps_done++;
    Qx_Vos_SemaphoreTake(&t->end, QX_VOS_WAIT_FOREVER);
}

void prv_reader_body(void* arg) {
    RestThreads* t = static_cast<RestThreads*>(arg);
    t->reader_id = static_cast<pid_t>(syscall(SYS_gettid));
    uint8_t byte = 0;
    // Nothing is waiting: read until the reader is held (or give up).
    Qx_Vos_SemaphoreTake(&t->go, QX_VOS_WAIT_FOREVER);
    int empty = 0;
    while (empty < kMostEmptyReads && prv_processors(0) != 1) {
        if (Qx_ServiceStdio_Read(&byte, 1) == 0) {
            empty++;
        }
    }
    t->empty_reads = empty;
    t->steps_done++;
    // A byte has come: read it.
    Qx_Vos_SemaphoreTake(&t->go, QX_VOS_WAIT_FOREVER);
    if (Qx_ServiceStdio_Read(&byte, 1) == 1) {
        t->byte_read = byte;
    }
    t->steps_done++;
    Qx_Vos_SemaphoreTake(&t->end, QX_VOS_WAIT_FOREVER);
}

tQxVosThreadDesc prv_row(const char* name, tQxVosThreadEntry entry) {
    tQxVosThreadDesc desc{};
    desc.name = name;
    desc.entry = entry;
    desc.stack_size = 1536;
    desc.priority = 14;
    desc.one = 1;
    return desc;
}

bool prv_wait_steps(const RestThreads& t, int steps) {
    return QxTest_WaitUntil([&] { return t.steps_done.load() >= steps; });
}

// A reader that keeps finding nothing is held with the poll thread on one
// processor (each tick then wakes no second, idle processor), and the first
// byte it reads lets both go again before it does anything with it.
TEST_F(StdioInput, AQuietReaderIsHeldWithThePollThreadUntilAByteComes) {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(sched_getaffinity(0, sizeof(mine), &mine), 0);
    const int own = CPU_COUNT(&mine);
    if (own < 2) {
        GTEST_SKIP() << "one processor: holding changes nothing to see";
    }
    RestThreads t;
    const tQxVosThreadDesc poller_row = prv_row("SerialPoll", prv_poller_body);
    const tQxVosThreadDesc reader_row = prv_row("MftestRx", prv_reader_body);
    tQxVosThreadHandle poller = 0;
    tQxVosThreadHandle reader = 0;
    ASSERT_EQ(Qx_Vos_ThreadCreate(&poller_row, &t, &poller), kqx_ok);
    ASSERT_TRUE(prv_wait_steps(t, 1));
    ASSERT_EQ(Qx_Vos_ThreadCreate(&reader_row, &t, &reader), kqx_ok);

    Qx_Vos_SemaphoreGive(&t.go);
    ASSERT_TRUE(prv_wait_steps(t, 2));
    EXPECT_LT(t.empty_reads.load(), kMostEmptyReads) << "the reader was never held";
    EXPECT_GE(t.empty_reads.load(), 2) << "held before it had been quiet";
    EXPECT_EQ(prv_processors(t.reader_id), 1);
    EXPECT_EQ(prv_processors(t.poller_id), 1) << "the poll thread stays free: each tick still wakes two processors";

    ASSERT_EQ(1, write(writer_, "q", 1));
    Qx_Vos_SemaphoreGive(&t.go);
    ASSERT_TRUE(prv_wait_steps(t, 3));
    EXPECT_EQ(t.byte_read.load(), 'q');
    EXPECT_EQ(prv_processors(t.reader_id), own) << "the reader goes on held after a byte";
    EXPECT_EQ(prv_processors(t.poller_id), own);
    Qx_Vos_SemaphoreGive(&t.end);
    Qx_Vos_SemaphoreGive(&t.end);
    // Both leave before their semaphores go.
    for (tQxVosThreadHandle handle : {poller, reader}) {
        bool ended = false;
        while (Qx_Vos_ThreadIsTerminated(handle, &ended) == kqx_ok && !ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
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
