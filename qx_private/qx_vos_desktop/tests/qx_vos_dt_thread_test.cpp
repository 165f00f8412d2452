/*
 * Runs real host threads through the thread table: creation up to the slot limit, lookup by name,
 * process ids, state queries, joins and sleeps, plus the scheduling request. Most tests hand a
 * descriptor and a Parked object to a create call; the body records its identity there, blocks on
 * the semaphore and ends once the test gives it. The table and the default process id are shared
 * by the whole test process. Tests therefore wait for their threads to end before returning, so
 * that slots are free for the next test and no thread still uses a Parked object that has gone out
 * of scope.
 */
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_semaphore.h"

namespace {

using Clock = std::chrono::steady_clock;

// A thread body that reports who it runs as, then blocks until released.
struct Parked {
    // Starts at 0, so the body blocks until the test gives it. Some tests give without first
    // waiting for started, and so rely on a give made before the take being kept.
    tQxVosSemaphore go;
    // Atomic because the new thread writes these fields while the test thread polls them.
    std::atomic<bool> started{false};
    std::atomic<uint32_t> process_id{0};
    std::atomic<tQxVosThreadHandle> self{0};
    Parked() { Qx_Vos_SemaphoreCreate(&go, "go", 0); }
    ~Parked() { Qx_Vos_SemaphoreDelete(&go); }
};

void prv_parked_body(void* arg) {
    Parked* p = static_cast<Parked*>(arg);
    p->process_id = Qx_Vos_GetCurrentProcessId();
    p->self = Qx_Vos_ThreadGetCurrent();
    // Set last: a test that sees started as true can also rely on process_id and self being filled
    // in.
    p->started = true;
    Qx_Vos_SemaphoreTake(&p->go, QX_VOS_WAIT_FOREVER);
}

// Fields not named here stay zero from the braces. The name pointer is stored as it is, so the
// string must outlive the descriptor; the callers pass literals.
tQxVosThreadDesc prv_desc(const char* name, uint8_t process_id) {
    tQxVosThreadDesc desc{};
    desc.name = name;
    desc.entry = prv_parked_body;
    desc.stack_size = 1536;
    desc.priority = 14;
    desc.process_id = process_id;
    desc.one = 1;
    return desc;
}

// Polls about every millisecond and returns as soon as the condition holds, without sleeping if it
// holds at once. The ten seconds are a bound for a slow machine, and false means they ran out.
bool prv_wait_until(const std::function<bool()>& done) {
    const auto give_up = Clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (Clock::now() > give_up) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A failed query counts as not terminated, so waiting on a handle the table does not know runs
// into the time limit instead of passing.
bool prv_terminated(tQxVosThreadHandle handle) {
    bool terminated = false;
    return Qx_Vos_ThreadIsTerminated(handle, &terminated) == kqx_ok && terminated;
}

TEST(VosThread, ThirtyFirstThreadIsRefusedUntilASlotFrees) {
    // Written out rather than taken from the header, so a table of another size fails.
    constexpr uint32_t kSlots = 30;
    // One more than the table holds: the spare serves the refused create and then the thread that
    // takes the freed slot. The vector is sized once and must not grow, since Parked holds atomics
    // and cannot be moved, and running threads keep pointers into it.
    std::vector<Parked> parked(kSlots + 1);
    std::vector<tQxVosThreadHandle> handles(kSlots, 0);
    const tQxVosThreadDesc desc = prv_desc("Worker", QXAPPID_SYSTEM);
    for (uint32_t i = 0; i < kSlots; i++) {
        ASSERT_EQ(Qx_Vos_ThreadCreate(&desc, &parked[i], &handles[i]), kqx_ok) << i;
    }
    EXPECT_EQ(Qx_Vos_ThreadCreate(&desc, &parked[kSlots], nullptr), kqx_no_resources);

    // Ending a thread from the middle of the table shows that a freed slot is found wherever it
    // lies, not just at the end.
    Qx_Vos_SemaphoreGive(&parked[7].go);
    ASSERT_TRUE(prv_wait_until([&] { return prv_terminated(handles[7]); }));
    tQxVosThreadHandle reused = 0;
    EXPECT_EQ(Qx_Vos_ThreadCreate(&desc, &parked[kSlots], &reused), kqx_ok);
    EXPECT_NE(reused, 0u);
    EXPECT_EQ(Qx_Vos_ThreadCreate(&desc, &parked[kSlots], nullptr), kqx_no_resources)
        << "exactly the freed slot was taken again";

    // This gives parked[7] a second time, which nobody takes as its thread has ended. The thread
    // in the reused slot waits on parked[kSlots], which the loop also covers.
    for (Parked& p : parked) {
        Qx_Vos_SemaphoreGive(&p.go);
    }
    for (uint32_t i = 0; i < kSlots; i++) {
        // Slot 7 now belongs to the reused thread; the first holder's handle may be gone.
        if (i != 7) {
            EXPECT_TRUE(prv_wait_until([&] { return prv_terminated(handles[i]); })) << i;
        }
    }
    EXPECT_TRUE(prv_wait_until([&] { return prv_terminated(reused); }));
}

// Both names begin with "SimControlS", exactly eleven characters, so the table cannot tell them
// apart. Any name sharing those eleven finds the first thread, while "SimControl" has ten and is
// not accepted as a prefix.
TEST(VosThread, NamesAreToldApartOnElevenCharactersOnly) {
    Parked server, notifier;
    tQxVosThreadDesc server_desc = prv_desc("SimControlServer", QXAPPID_SYSTEM);
    tQxVosThreadDesc notifier_desc = prv_desc("SimControlServerNotification", QXAPPID_SYSTEM);
    tQxVosThreadHandle server_handle = 0, notifier_handle = 0;
    ASSERT_EQ(Qx_Vos_ThreadCreate(&server_desc, &server, &server_handle), kqx_ok);
    ASSERT_EQ(Qx_Vos_ThreadCreate(&notifier_desc, &notifier, &notifier_handle), kqx_ok);

    struct Case {
        const char* name;
        eQxStatus expected;
    };
    const Case cases[] = {
        {"SimControlServerNotification", kqx_ok}, {"SimControlServer", kqx_ok},   {"SimControlS", kqx_ok},
        {"SimControl", kqx_not_found_handle},     {"init", kqx_not_found_handle},
    };
    for (const Case& c : cases) {
        tQxVosThreadHandle found = 0;
        EXPECT_EQ(Qx_Vos_ThreadFindByName(c.name, &found), c.expected) << c.name;
        if (c.expected == kqx_ok) {
            EXPECT_EQ(found, server_handle) << c.name << ": the lower slot wins";
        }
    }

    // With the first thread ended, the same lookup has to move on to the second, although the full
    // name asked for is not the one it was created with.
    Qx_Vos_SemaphoreGive(&server.go);
    ASSERT_TRUE(prv_wait_until([&] { return prv_terminated(server_handle); }));
    tQxVosThreadHandle found = 0;
    EXPECT_EQ(Qx_Vos_ThreadFindByName("SimControlServer", &found), kqx_ok);
    EXPECT_EQ(found, notifier_handle) << "an ended thread is no longer found by name";
    Qx_Vos_SemaphoreGive(&notifier.go);
    EXPECT_TRUE(prv_wait_until([&] { return prv_terminated(notifier_handle); }));
}

TEST(VosThread, EachThreadRunsAsItsDescriptorsProcess) {
    Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
    EXPECT_EQ(Qx_Vos_GetCurrentProcessId(), QXAPPID_SYSTEM) << "main thread";
    EXPECT_EQ(Qx_Vos_ThreadGetCurrent(), 0u) << "main thread is outside the table";

    Parked app;
    const tQxVosThreadDesc desc = prv_desc("SIMAPP", 5);
    tQxVosThreadHandle handle = 0;
    ASSERT_EQ(Qx_Vos_ThreadCreate(&desc, &app, &handle), kqx_ok);
    // Without this wait process_id and self could still hold their initial zeros.
    ASSERT_TRUE(prv_wait_until([&] { return app.started.load(); }));
    EXPECT_EQ(app.process_id.load(), 5u) << "visible from the first line of the body";
    EXPECT_EQ(app.self.load(), handle);

    uint32_t foreign = 0;
    // The join comes before foreign is read, so a plain variable is enough here.
    std::thread([&] { foreign = Qx_Vos_GetCurrentProcessId(); }).join();
    EXPECT_EQ(foreign, QXAPPID_SYSTEM) << "a host thread outside the table gets the default";

    // The main thread has no slot, so its process id follows the default at once. The default is
    // put back afterwards, as it would otherwise carry over into later tests.
    Qx_Vos_SetDefaultProcessId(QXAPPID_INVALID);
    EXPECT_EQ(Qx_Vos_GetCurrentProcessId(), QXAPPID_INVALID);
    Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);

    Qx_Vos_SemaphoreGive(&app.go);
    EXPECT_TRUE(prv_wait_until([&] { return prv_terminated(handle); }));
}

TEST(VosThread, RunningAndTerminatedFollowTheSlot) {
    Parked p;
    const tQxVosThreadDesc desc = prv_desc("Display", QXAPPID_SYSTEM);
    tQxVosThreadHandle handle = 0;
    ASSERT_EQ(Qx_Vos_ThreadCreate(&desc, &p, &handle), kqx_ok);
    ASSERT_TRUE(prv_wait_until([&] { return p.started.load(); }));

    // Both start as the opposite of the expected answer, so a query that returned kqx_ok without
    // writing its result would fail below.
    bool running = false, terminated = true;
    EXPECT_EQ(Qx_Vos_ThreadIsRunning(handle, &running), kqx_ok);
    EXPECT_EQ(Qx_Vos_ThreadIsTerminated(handle, &terminated), kqx_ok);
    EXPECT_TRUE(running);
    EXPECT_FALSE(terminated);

    Qx_Vos_SemaphoreGive(&p.go);
    ASSERT_TRUE(prv_wait_until([&] { return prv_terminated(handle); }));
    EXPECT_EQ(Qx_Vos_ThreadIsRunning(handle, &running), kqx_ok) << "an ended thread's handle is still known";
    EXPECT_FALSE(running);

    // A null result pointer is refused even for a known handle, with a status different from that
    // of an unknown handle.
    EXPECT_EQ(Qx_Vos_ThreadIsRunning(handle, nullptr), kqx_invalid_param);
    EXPECT_EQ(Qx_Vos_ThreadIsRunning(0, &running), kqx_not_found_handle);
    EXPECT_EQ(Qx_Vos_ThreadIsTerminated(0, &terminated), kqx_not_found_handle);
}

TEST(VosThread, DeleteOnlyPrintsItsNotice) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(Qx_Vos_ThreadDelete(1234), kqx_ok);
    // The comparison is exact: even a newline added to the notice fails it.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Qx_Vos_ThreadDelete is currently a no-op!");
}

// A body whose last step takes a while after it is released.
struct Lingering {
    Parked parked;
    std::atomic<bool> finished{false};
};

void prv_lingering_body(void* arg) {
    Lingering* l = static_cast<Lingering*>(arg);
    prv_parked_body(&l->parked);
    // Keeps the thread alive for 100 ms after its release, so that a join returning too early
    // finds finished still false.
    Qx_Vos_Sleep(100);
    l->finished = true;
}

TEST(VosThread, JoinWaitsForTheEndOfItsThreadAndLetsItGoAtItsLimit) {
    tQxVosThreadDesc desc = prv_desc("Joined", QXAPPID_SYSTEM);
    desc.entry = prv_lingering_body;
    Lingering joined;
    tQxVosThreadHandle handle = 0;
    ASSERT_EQ(Qx_Vos_ThreadCreateJoinable(&desc, &joined, &handle), kqx_ok);
    ASSERT_TRUE(prv_wait_until([&] { return joined.parked.started.load(); }));
    Qx_Vos_SemaphoreGive(&joined.parked.go);
    // The 20 seconds are a bound for a loaded machine; the join is expected back soon after the
    // 100 ms sleep.
    EXPECT_EQ(Qx_Vos_ThreadJoin(handle, 20000), kqx_ok);
    EXPECT_TRUE(joined.finished.load()) << "the join returned before the thread's last step";
    EXPECT_TRUE(prv_terminated(handle));
    EXPECT_EQ(Qx_Vos_ThreadJoin(handle, 0), kqx_ok) << "an ended thread joined before has ended";

    // At its limit the thread is let go: it runs on, and ends without a join.
    Lingering late;
    ASSERT_EQ(Qx_Vos_ThreadCreateJoinable(&desc, &late, &handle), kqx_ok);
    ASSERT_TRUE(prv_wait_until([&] { return late.parked.started.load(); }));
    const auto start = Clock::now();
    // The thread has not been given its semaphore yet, so it cannot end within the 30 ms and the
    // timeout is certain.
    EXPECT_EQ(Qx_Vos_ThreadJoin(handle, 30), kqx_timeout);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30)) << "gave up before its limit";
    // Asked before the give below, while the thread is still blocked: the refusal comes from the
    // earlier timeout and not from the thread having ended.
    EXPECT_EQ(Qx_Vos_ThreadJoin(handle, 30), kqx_invalid_param) << "let go: no join waits for it again";
    Qx_Vos_SemaphoreGive(&late.parked.go);
    ASSERT_TRUE(prv_wait_until([&] { return prv_terminated(handle); }));
    EXPECT_TRUE(late.finished.load());

    // A thread nobody can join, and handles never given out.
    Parked detached;
    // A fresh descriptor brings back prv_parked_body as the entry. The lingering body would treat
    // the plain Parked passed here as a Lingering and write past it.
    desc = prv_desc("Detached", QXAPPID_SYSTEM);
    ASSERT_EQ(Qx_Vos_ThreadCreate(&desc, &detached, &handle), kqx_ok);
    ASSERT_TRUE(prv_wait_until([&] { return detached.started.load(); }));
    // A running thread that was not created joinable gives kqx_invalid_param, whereas the unknown
    // handles below give kqx_not_found_handle.
    EXPECT_EQ(Qx_Vos_ThreadJoin(handle, 30), kqx_invalid_param);
    Qx_Vos_SemaphoreGive(&detached.go);
    ASSERT_TRUE(prv_wait_until([&] { return prv_terminated(handle); }));
    EXPECT_EQ(Qx_Vos_ThreadJoin(0, 0), kqx_not_found_handle);
    EXPECT_EQ(Qx_Vos_ThreadJoin(0x7FFFFFFF, 0), kqx_not_found_handle);
}

// Joinable threads that end with no join waiting give their slots back like
// any other: the table never runs out of them.
TEST(VosThread, EndedJoinableThreadsNobodyJoinedGiveTheirSlotsBack) {
    constexpr uint32_t kSlots = 30;
    const tQxVosThreadDesc desc = prv_desc("Unjoined", QXAPPID_SYSTEM);
    // The first round fills the whole table, so the second can create its 30 threads only if every
    // slot came back without a join.
    for (int round = 0; round < 2; ++round) {
        std::vector<Parked> parked(kSlots);
        std::vector<tQxVosThreadHandle> handles(kSlots, 0);
        for (uint32_t i = 0; i < kSlots; i++) {
            ASSERT_EQ(Qx_Vos_ThreadCreateJoinable(&desc, &parked[i], &handles[i]), kqx_ok)
                << "round " << round << ", thread " << i;
        }
        for (uint32_t i = 0; i < kSlots; i++) {
            Qx_Vos_SemaphoreGive(&parked[i].go);
        }
        // All threads must have ended before parked is destroyed at the end of the round, as they
        // block on its semaphores.
        for (uint32_t i = 0; i < kSlots; i++) {
            ASSERT_TRUE(prv_wait_until([&] { return prv_terminated(handles[i]); }));
        }
    }
}

TEST(VosThread, SleepLastsAtLeastItsTime) {
    const uint32_t durations[] = {0, 1, 20};
    for (uint32_t ms : durations) {
        const auto start = Clock::now();
        EXPECT_EQ(Qx_Vos_Sleep(ms), kqx_ok);
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(ms)) << ms;
    }
}

}  // namespace

namespace {

// The host hands an ended thread's id to the next thread it starts; the ended
// thread's handle must still read as ended while the new one runs.
TEST(VosThread, AnEndedThreadStaysEndedWhileItsSuccessorRuns) {
    // Whether the host reuses an id at once is up to the host, so the sequence is repeated to make
    // a reuse likely.
    for (int round = 0; round < 20; ++round) {
        Parked first;
        tQxVosThreadDesc desc = prv_desc("First", 5);
        tQxVosThreadHandle a = 0;
        ASSERT_EQ(Qx_Vos_ThreadCreate(&desc, &first, &a), kqx_ok);
        ASSERT_TRUE(prv_wait_until([&] { return first.started.load(); }));
        Qx_Vos_SemaphoreGive(&first.go);
        ASSERT_TRUE(prv_wait_until([&] { return prv_terminated(a); }));
        Parked second;
        desc = prv_desc("Second", 6);
        tQxVosThreadHandle b = 0;
        ASSERT_EQ(Qx_Vos_ThreadCreate(&desc, &second, &b), kqx_ok);
        ASSERT_TRUE(prv_wait_until([&] { return second.started.load(); }));
        // Handles must differ even if slot and host id are the same, or the old handle would now
        // speak for the new thread.
        EXPECT_NE(a, b);
        EXPECT_EQ(second.self.load(), b);
        // Asked while the second thread is parked: a check that merely asked the host whether the
        // id is alive could take the successor for the first thread.
        EXPECT_TRUE(prv_terminated(a)) << "round " << round;
        EXPECT_FALSE(prv_terminated(b));
        Qx_Vos_SemaphoreGive(&second.go);
        ASSERT_TRUE(prv_wait_until([&] { return prv_terminated(b); }));
    }
}

}  // namespace

namespace {

// The host's scheduling record as the kernel reads it back (first version).
struct SchedRecord {
    // Order and widths follow the kernel's layout and add up to 48 bytes without padding. The size
    // is passed along with the read, so changing a field breaks it.
    uint32_t size;
    uint32_t policy;
    uint64_t flags;
    int32_t nice;
    uint32_t priority;
    uint64_t runtime_ns;
    uint64_t deadline_ns;
    uint64_t period_ns;
};

// Only the slice may change: a thread that was made nicer stays as nice (a
// record written from scratch would set it back to 0) and keeps the normal
// policy. Where the host reads slices back, it reads the one asked for.
TEST(VosThread, PromptWakeupsChangeTheSliceOnly) {
    // Runs in a thread of its own, because on Linux niceness and slice belong to the single
    // thread; the changes end with it and leave the test's main thread as it was.
    std::thread([] {
        const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
        ASSERT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(self), 5), 0);
        // The status is not asserted, since a host may refuse the request. Niceness and policy
        // must hold either way.
        const eQxStatus rc = Qx_Vos_ThreadAskPromptWakeups();
        EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(self)), 5);
        EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
        SchedRecord record{};
        // A runtime of 0 means that the host does not report slices for normal threads, and the
        // slice is then left unchecked.
        if (rc == kqx_ok && syscall(SYS_sched_getattr, 0, &record, sizeof(record), 0) == 0 && record.runtime_ns != 0) {
            // The constant is in microseconds and the record in nanoseconds; widening first keeps
            // the product in 64 bits.
            EXPECT_EQ(record.runtime_ns, uint64_t{QX_VOS_PROMPT_SLICE_US} * 1000u);
            EXPECT_EQ(record.nice, 5);
        }
    }).join();
}

}  // namespace
