// The console's output thread and its wait for system start-up, in process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qxsys_init_tracking.h"
#include "qx_private/qx_system/qxsys_mftest.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

namespace {

// The Tx thread never returns; it is left running until the test process ends.
void StartTxThread() {
    Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
    ASSERT_EQ(kqx_ok, Qx_Vos_MsgQueueInit());
    std::thread(Qx_Mftest_RunTxThread, nullptr).detach();
    for (int i = 0; i < 5000 && Qx_Vos_MsgQueueFind("MftstTx") == QX_VOS_MSG_QUEUE_NOT_FOUND; ++i) {
        Qx_Vos_Sleep(1);
    }
    ASSERT_NE(QX_VOS_MSG_QUEUE_NOT_FOUND, Qx_Vos_MsgQueueFind("MftstTx"));
    Qx_Vos_Sleep(20);  // the ready flag follows the queue at once
}

// Standard output is captured to a file: wait until that many bytes reached it.
// An empty queue is not enough, the last piece taken may still be on its way out.
void WaitCapturedBytes(off_t bytes) {
    for (int i = 0; i < 10000; ++i) {
        struct stat st = {};
        if (fstat(STDOUT_FILENO, &st) == 0 && st.st_size >= bytes) {
            break;
        }
        Qx_Vos_Sleep(1);
    }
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
        "");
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
