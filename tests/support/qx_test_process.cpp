/*
 * Runs a callable on a new OS-layer thread with the given process id and blocks the caller until
 * it is done. The two threads share a record on the caller's stack: the new thread sets a flag in
 * it, the caller waits for that flag and then polls until the thread is reported as terminated.
 */
#include "tests/support/qx_test_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_wait.h"

namespace {

struct RunRecord {
    // Points at the caller's callable, which is not copied.
    const std::function<void()>* body;
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
};

void prv_entry(void* arg) {
    RunRecord* run = static_cast<RunRecord*>(arg);
    (*run->body)();
    // Taken only after the body has run, so the body never holds this mutex; notifying under it
    // keeps the waiter from moving on before the notification is made.
    std::lock_guard<std::mutex> lock(run->mutex);
    run->done = true;
    run->cv.notify_all();
}

}  // namespace

void QxTest_RunAsProcess(uint8_t process_id, const std::function<void()>& body) {
    RunRecord run;
    run.body = &body;
    tQxVosThreadDesc desc{};
    desc.name = "TestProc";
    desc.entry = prv_entry;
    desc.process_id = process_id;
    desc.one = 1;
    tQxVosThreadHandle thread = 0;
    ASSERT_EQ(Qx_Vos_ThreadCreate(&desc, &run, &thread), kqx_ok);
    {
        std::unique_lock<std::mutex> lock(run.mutex);
        // The predicate covers a body that finished before the wait began, as well as spurious
        // wakeups.
        ASSERT_TRUE(run.cv.wait_for(lock, std::chrono::milliseconds(QX_TEST_WAIT_LIMIT_MS), [&] { return run.done; }))
            << "thread of process " << int(process_id) << " did not finish";
    }
    // Wait for the slot to be given back too, so long suites never fill the thread table.
    EXPECT_TRUE(QxTest_WaitUntil([thread] {
        // A failed query counts as not ended yet, so polling goes on.
        bool ended = false;
        return Qx_Vos_ThreadIsTerminated(thread, &ended) == kqx_ok && ended;
    })) << "thread of process "
        << int(process_id) << " never gave its slot back";
}
