// The console's output thread and its wait for system start-up, in process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qxsys_init_tracking.h"
#include "qx_private/qx_system/qxsys_mftest.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_fatal.h"

namespace {

constexpr int64_t kWaitLimitMs = 60000;

// Polls cond until it holds or a generous limit passes.
template <typename Cond>
bool WaitUntil(Cond cond) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitLimitMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        Qx_Vos_Sleep(1);
    }
    return true;
}

// The Tx thread never returns and may run only once: it is started on the first
// call and left running until the test process ends, the tests of one process share it.
void StartTxThread() {
    static const eQxStatus queues = [] {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        eQxStatus rc = Qx_Vos_MsgQueueInit();
        if (rc == kqx_ok) {
            std::thread(Qx_Mftest_RunTxThread, nullptr).detach();
        }
        return rc;
    }();
    ASSERT_EQ(kqx_ok, queues);
    ASSERT_TRUE(WaitUntil([] { return Qx_Mftest_IsTxReady(); }));
}

// Standard output is captured to a file: wait until that many bytes reached it.
// An empty queue is not enough, the last piece taken may still be on its way out.
void WaitCapturedBytes(off_t bytes) {
    EXPECT_TRUE(WaitUntil([bytes] {
        struct stat st = {};
        return fstat(STDOUT_FILENO, &st) == 0 && st.st_size >= bytes;
    }));
}

TEST(MftestTx, OutputLongerThanTheQueueArrivesWholeAndInOrder) {
    StartTxThread();
    std::string text;
    for (int i = 0; i < 700; ++i) {
        text += static_cast<char>('!' + i % 90);
    }
    testing::internal::CaptureStdout();
    Qx_Mftest_Write(static_cast<uint32_t>(text.size()), text.data());
    Qx_Mftest_PrintPrompt(nullptr);
    WaitCapturedBytes(static_cast<off_t>(text.size() + 4));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(text + "\r\n $", out);
}

TEST(MftestTx, MutedOutputIsDropped) {
    StartTxThread();
    testing::internal::CaptureStdout();
    Qx_Mftest_SetOutputEnabled(false);
    Qx_Mftest_Write(5, "lost!");
    Qx_Mftest_SetOutputEnabled(true);
    Qx_Mftest_Write(4, "kept");
    WaitCapturedBytes(4);
    EXPECT_EQ("kept", testing::internal::GetCapturedStdout());
}

TEST(MftestTx, SecondKeyHookIsFatal) {
    auto hook = [](uint8_t) { return true; };
    EXPECT_DEATH(
        {
            Qx_Mftest_SetKeyHook(hook);
            Qx_Mftest_SetKeyHook(hook);
        },
        QX_TEST_FATAL_AT("qx_private/qx_system/qxsys_mftest", 213));
}

TEST(MftestRx, StartupThatNeverCompletesIsReportedAndFatal) {
    EXPECT_DEATH(
        {
            // Log lines go to standard output; the death test reads standard error.
            dup2(STDERR_FILENO, STDOUT_FILENO);
            Qxsys_InitTracking_Init();
            StartTxThread();
            Qx_Mftest_SetStartupWaitMs(100);
            Qx_Mftest_RunRxThread(nullptr);
        },
        // Nothing before the four lines holds the banner's "?": no banner before start-up completes.
        "^[^?]*################.*\n.*Houston, we have a problem.*\n"
        ".*System thread initialization failed to complete in 100mS \\(status code 259\\).*\n.*################");
}

}  // namespace
