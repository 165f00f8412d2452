/*
 * Exercises the recursive mutex, the condition wait, the lazily made mutex and the scoped guards
 * with real threads, and checks that wall-clock jumps do not shift timeouts. A thread that owns
 * the mutex can simply take it again, so exclusion is probed from a second thread, through
 * prv_lock_from_other_thread or prv_free_elsewhere. Contention comes from Holder, which keeps a
 * mutex on its own thread until its release flag is set or it is destroyed. Fatal misuse is
 * checked with EXPECT_DEATH, whose statement runs in a child process, so the parent's locks keep
 * their state.
 */
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <type_traits>

#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_flags.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_semaphore.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/qx_test_fatal.h"
#include "tests/support/qx_test_wait.h"

namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock and cut down to whole milliseconds: a wait of 14.9 ms reads as 14,
// so lower bounds in the tests need a millisecond of slack.
int64_t prv_elapsed_ms(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// Holds a mutex on its own thread until told to let go.
struct Holder {
    // Returns once the new thread has marked the mutex as held, so whatever follows the
    // declaration meets a taken mutex. The mutex must already be created and must outlive this
    // object, which keeps just the pointer.
    explicit Holder(tQxVosMutex* m) : mutex(m) {
        thread = std::thread([this] {
            EXPECT_EQ(Qx_Vos_MutexLock(mutex, QX_VOS_WAIT_FOREVER), kqx_ok);
            held = true;
            while (!release) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_EQ(Qx_Vos_MutexUnlock(mutex), kqx_ok);
        });
        while (!held) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Lets go and waits for the unlock to finish. Tests put the Holder in an inner scope so that
    // the mutex is free again before they delete it.
    ~Holder() {
        release = true;
        thread.join();
    }
    tQxVosMutex* mutex;
    // Both flags have their initial values before the thread starts, because the thread is
    // assigned in the constructor body, after member initialisation.
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread thread;
};

// Another thread's view: whether it can take the mutex within 10 ms.
eQxStatus prv_lock_from_other_thread(tQxVosMutex* mutex) {
    // Written by the other thread and read here after join, which orders the two accesses without
    // a lock.
    eQxStatus status = kqx_error;
    std::thread other([&] {
        status = Qx_Vos_MutexLock(mutex, 10);
        if (status == kqx_ok) {
            // Gives the mutex back on the thread that took it, so a successful probe leaves the
            // depth as it found it.
            Qx_Vos_MutexUnlock(mutex);
        }
    });
    other.join();
    return status;
}

TEST(VosMutex, CreateKeepsNineteenCharactersOfTheName) {
    tQxVosMutex mutex;
    ASSERT_EQ(Qx_Vos_MutexCreate(&mutex, "a-name-much-longer-than-nineteen"), kqx_ok);
    // The cut falls after 19 characters, which keeps the trailing hyphen and drops
    // "than-nineteen".
    EXPECT_STREQ(mutex.name, "a-name-much-longer-");
    EXPECT_EQ(mutex.depth, 0u);
    EXPECT_EQ(Qx_Vos_MutexDelete(&mutex), kqx_ok);
}

TEST(VosMutex, TimedLockOfMutexHeldElsewhereTimesOut) {
    struct Case {
        uint32_t timeout_ms;
        int64_t min_elapsed_ms;  // the last 5 ms before the deadline count as elapsed
    };
    // Timeouts 0 and 1 are still expected to wait at least 4 ms, so a zero timeout on this mutex
    // is not an immediate try. For 100 the bound is 90, which leaves room for the early finish and
    // for rounding.
    const Case cases[] = {{0, 4}, {1, 4}, {10, 4}, {100, 90}};
    tQxVosMutex mutex;
    ASSERT_EQ(Qx_Vos_MutexCreate(&mutex, "held"), kqx_ok);
    {
        Holder holder(&mutex);
        for (const Case& c : cases) {
            const auto start = Clock::now();
            EXPECT_EQ(Qx_Vos_MutexLock(&mutex, c.timeout_ms), kqx_timeout) << c.timeout_ms;
            const int64_t elapsed = prv_elapsed_ms(start);
            EXPECT_GE(elapsed, c.min_elapsed_ms) << c.timeout_ms;
            EXPECT_LT(elapsed, 2000) << c.timeout_ms;
        }
        // The one level belongs to the holder's thread, which stays asleep in its loop, so the
        // value is steady while it is read here.
        EXPECT_EQ(mutex.depth, 1u) << "a timed-out lock must not count a level";
    }
    Qx_Vos_MutexDelete(&mutex);
}

TEST(VosMutex, TimedLockSucceedsOnceTheHolderLetsGo) {
    tQxVosMutex mutex;
    ASSERT_EQ(Qx_Vos_MutexCreate(&mutex, "handover"), kqx_ok);
    eQxStatus status = kqx_error;
    uint32_t depth = 0;
    {
        Holder holder(&mutex);
        // Stays 0 until the taker stores its own thread id, which tells QxTest_WaitBlocked which
        // thread to watch.
        std::atomic<pid_t> taker_id{0};
        std::thread taker([&] {
            taker_id = QxTest_ThreadId();
            // A bounded wait rather than an endless one: a hand-over that never happens shows up
            // as a wrong status instead of a hung test.
            status = Qx_Vos_MutexLock(&mutex, QX_TEST_WAIT_LIMIT_MS);
            // Copied while the taker still owns the mutex. Read after the unlock, it would be 0
            // and would not show that the hand-over counted exactly one level.
            depth = mutex.depth;
            if (status == kqx_ok) {
                Qx_Vos_MutexUnlock(&mutex);
            }
        });
        // The release must find the taker already waiting, or the hand-over is not tested.
        EXPECT_TRUE(QxTest_WaitBlocked(&taker_id));
        // Set by hand so that the taker can finish inside the scope. Waiting for the Holder's
        // destructor would block at the join below, since the taker needs the mutex first.
        holder.release = true;
        taker.join();
    }
    EXPECT_EQ(status, kqx_ok);
    EXPECT_EQ(depth, 1u);
    EXPECT_EQ(Qx_Vos_MutexDelete(&mutex), kqx_ok);
}

TEST(VosMutex, RecursiveLockNeedsAsManyUnlocks) {
    tQxVosMutex mutex;
    ASSERT_EQ(Qx_Vos_MutexCreate(&mutex, "recursive"), kqx_ok);
    ASSERT_EQ(Qx_Vos_MutexLock(&mutex, 100), kqx_ok);
    // The second take comes from the owning thread and must return at once. It uses the endless
    // wait where the first used a limit, so both forms are shown to add to the same depth.
    ASSERT_EQ(Qx_Vos_MutexLock(&mutex, QX_VOS_WAIT_FOREVER), kqx_ok);
    EXPECT_EQ(mutex.depth, 2u);

    EXPECT_EQ(Qx_Vos_MutexUnlock(&mutex), kqx_ok);
    // Depth has gone from 2 to 1, and a mutex with one level left must still shut out other
    // threads.
    EXPECT_EQ(prv_lock_from_other_thread(&mutex), kqx_timeout) << "one level is still held";
    EXPECT_EQ(Qx_Vos_MutexUnlock(&mutex), kqx_ok);
    EXPECT_EQ(prv_lock_from_other_thread(&mutex), kqx_ok);
    EXPECT_EQ(Qx_Vos_MutexDelete(&mutex), kqx_ok);
}

TEST(VosMutexDeathTest, ThirdUnlockOfTwiceLockedMutexIsFatal) {
    tQxVosMutex mutex;
    ASSERT_EQ(Qx_Vos_MutexCreate(&mutex, "twice"), kqx_ok);
    // These two takes and the two unlocks run in the parent, so the child process starts with a
    // depth of 0 and dies on the one remaining unlock.
    Qx_Vos_MutexLock(&mutex, QX_VOS_WAIT_FOREVER);
    Qx_Vos_MutexLock(&mutex, QX_VOS_WAIT_FOREVER);
    Qx_Vos_MutexUnlock(&mutex);
    Qx_Vos_MutexUnlock(&mutex);
    EXPECT_DEATH(Qx_Vos_MutexUnlock(&mutex), "qx_vos_dt_mutex");
}

// A null mutex ends the process for lock and create, whereas Qx_Vos_MutexUnlockAll accepts null
// and returns 0.
TEST(VosMutexDeathTest, NullMutexIsFatal) {
    EXPECT_DEATH(Qx_Vos_MutexLock(nullptr, 10), "qx_vos_dt_mutex");
    EXPECT_DEATH(Qx_Vos_MutexCreate(nullptr, "x"), "qx_vos_dt_mutex");
}

TEST(VosMutex, UnlockAllReleasesEveryLevelAndRelockRestoresThem) {
    tQxVosMutex mutex;
    ASSERT_EQ(Qx_Vos_MutexCreate(&mutex, "across a call"), kqx_ok);
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(Qx_Vos_MutexLock(&mutex, 100), kqx_ok);
    }

    // Returns how many levels it dropped. The caller keeps that number and hands it to
    // Qx_Vos_MutexRelock to get back to the same depth: here 3 levels go to 0 and return to 3.
    EXPECT_EQ(Qx_Vos_MutexUnlockAll(&mutex), 3u);
    EXPECT_EQ(mutex.depth, 0u);
    EXPECT_EQ(prv_lock_from_other_thread(&mutex), kqx_ok) << "unlock-all must leave the mutex free";

    EXPECT_EQ(Qx_Vos_MutexRelock(&mutex, 100, 3), kqx_ok);
    EXPECT_EQ(mutex.depth, 3u);
    EXPECT_EQ(prv_lock_from_other_thread(&mutex), kqx_timeout);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(Qx_Vos_MutexUnlock(&mutex), kqx_ok);
    }
    // With no level held this returns 0, unlike a plain unlock at depth 0, which is fatal. A
    // caller can therefore use it without knowing whether it holds the mutex.
    EXPECT_EQ(Qx_Vos_MutexUnlockAll(&mutex), 0u) << "nothing held";
    EXPECT_EQ(Qx_Vos_MutexUnlockAll(nullptr), 0u);
    EXPECT_EQ(Qx_Vos_MutexDelete(&mutex), kqx_ok);
}

TEST(VosMutex, RelockReportsTheFailingLock) {
    tQxVosMutex mutex;
    ASSERT_EQ(Qx_Vos_MutexCreate(&mutex, "relock"), kqx_ok);
    {
        Holder holder(&mutex);
        // Asks for two levels while another thread owns the mutex, so the first take already
        // expires and its status must come through to the caller.
        EXPECT_EQ(Qx_Vos_MutexRelock(&mutex, 10, 2), kqx_timeout);
    }
    EXPECT_EQ(Qx_Vos_MutexDelete(&mutex), kqx_ok);
}

// A host condition and mutex as the queues use them.
struct CondFixture {
    // Default attributes are used, so nothing in the condition itself selects the monotonic clock;
    // the wait under test has to see to its deadline.
    CondFixture() {
        pthread_mutex_init(&mutex, nullptr);
        pthread_cond_init(&cond, nullptr);
    }
    ~CondFixture() {
        pthread_cond_destroy(&cond);
        pthread_mutex_destroy(&mutex);
    }
    pthread_mutex_t mutex;
    pthread_cond_t cond;
};

TEST(VosCondTimedWait, TimeoutZeroReturnsAtOnce) {
    CondFixture f;
    // The mutex must be locked before the wait, which releases it while waiting and holds it again
    // on return, even after a timeout. That is why each test unlocks it afterwards.
    pthread_mutex_lock(&f.mutex);
    const auto start = Clock::now();
    EXPECT_EQ(Qx_Vos_CondTimedWait(&f.cond, &f.mutex, 0, nullptr), kqx_timeout);
    EXPECT_LT(prv_elapsed_ms(start), 5);
    pthread_mutex_unlock(&f.mutex);
}

TEST(VosCondTimedWait, UnsignalledWaitTimesOutAfterItsLimit) {
    CondFixture f;
    pthread_mutex_lock(&f.mutex);
    const auto start = Clock::now();
    EXPECT_EQ(Qx_Vos_CondTimedWait(&f.cond, &f.mutex, 20, nullptr), kqx_timeout);
    const int64_t elapsed = prv_elapsed_ms(start);
    // The limit is 20: ending up to 5 ms early gives 15, and cutting to whole milliseconds can
    // take off one more, hence 14.
    EXPECT_GE(elapsed, 14);
    EXPECT_LT(elapsed, 2000);
    pthread_mutex_unlock(&f.mutex);
}

TEST(VosCondTimedWait, SignalOrStopFlagEndsTheWait) {
    struct Case {
        uint32_t timeout_ms;
        bool use_stop_flag;
    };
    // The 5000 ms limits lie well above the 2000 ms bound checked below, so a wait that missed the
    // signal and ran to its deadline would fail the test.
    const Case cases[] = {{5000, false}, {5000, true}, {QX_VOS_WAIT_FOREVER, false}};
    for (const Case& c : cases) {
        CondFixture f;
        // Serves as the loop's condition in all three cases; use_stop_flag decides just whether
        // the wait is given its address too. It is written and read under f.mutex.
        volatile uint8_t stop = 0;
        std::atomic<bool> waiting{false};
        std::thread signaller([&] {
            while (!waiting) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // The waiter holds the mutex from setting the mark until its wait
            // releases it, so taking it here means the waiter is waiting.
            pthread_mutex_lock(&f.mutex);
            stop = 1;
            pthread_cond_signal(&f.cond);
            pthread_mutex_unlock(&f.mutex);
        });
        pthread_mutex_lock(&f.mutex);
        // Set after the mutex is locked. In the other order the signaller could lock first and
        // signal before anyone waits.
        waiting = true;
        const auto start = Clock::now();
        eQxStatus status = kqx_ok;
        do {
            // A spurious wake-up may return 0 early: recheck, as callers do.
            status = Qx_Vos_CondTimedWait(&f.cond, &f.mutex, c.timeout_ms, c.use_stop_flag ? &stop : nullptr);
        } while (status == kqx_ok && stop == 0);
        // The mutex has to be released before the join, because the signaller may still need it to
        // finish.
        pthread_mutex_unlock(&f.mutex);
        signaller.join();
        EXPECT_EQ(status, kqx_ok) << c.timeout_ms << " " << c.use_stop_flag;
        EXPECT_LT(prv_elapsed_ms(start), 2000);
    }
}

}  // namespace

namespace {

// Deadlines are kept on the monotonic clock: a wall clock that leaps forward an
// hour at every reading must neither end a wait early nor make it hang.

std::atomic<int64_t> s_leaping_seconds{1767225600};

// Returns the old value and adds an hour, so the first reading is 1767225600 and the next
// 1767229200. The counter is atomic because more than one thread may ask for the time.
void prv_leaping_wall_clock(struct timespec* out) {
    out->tv_sec = static_cast<time_t>(s_leaping_seconds.fetch_add(3600));
    out->tv_nsec = 0;
}

TEST(VosTimedWait, WallClockLeapsDoNotMoveDeadlines) {
    tQxVosMutex held;
    ASSERT_EQ(Qx_Vos_MutexCreate(&held, "held"), kqx_ok);
    tQxVosSemaphore empty;
    ASSERT_EQ(Qx_Vos_SemaphoreCreate(&empty, "empty", 0), kqx_ok);
    tQxVosEventFlags group;
    ASSERT_EQ(Qx_Vos_EventFlagsCreate(&group, "quiet"), kqx_ok);
    CondFixture f;
    ASSERT_EQ(Qx_Vos_Init(nullptr), kqx_ok);
    const tQxVosMsgQueueHandle quiet_q = Qx_Vos_MsgQueueCreate("quietQ", 2, 8);
    ASSERT_GT(quiet_q, 0);

    struct Case {
        const char* what;
        // The lambdas capture the objects by reference and run later in the loop, so those objects
        // have to stay alive and unchanged until it ends.
        std::function<eQxStatus()> wait;
        eQxStatus expected;
        // The bounds differ by kind of wait: a sleep must last its full 50 ms, the semaphore may
        // end 5 ms early, and the others get 10 ms of slack.
        int64_t min_elapsed_ms;
    };
    const Case cases[] = {
        {"mutex lock", [&] { return Qx_Vos_MutexLock(&held, 50); }, kqx_timeout, 40},
        {"semaphore take", [&] { return Qx_Vos_SemaphoreTake(&empty, 50); }, kqx_timeout, 45},
        {"event flags wait", [&] { return Qx_Vos_EventFlagsWait(&group, 0x1, nullptr, 0, 0, 50); }, kqx_timeout, 40},
        {"condition wait",
         [&] {
             pthread_mutex_lock(&f.mutex);
             const eQxStatus status = Qx_Vos_CondTimedWait(&f.cond, &f.mutex, 50, nullptr);
             pthread_mutex_unlock(&f.mutex);
             return status;
         },
         kqx_timeout, 40},
        {"sleep", [] { return Qx_Vos_Sleep(50); }, kqx_ok, 50},
        {"queue receive",
         [&] {
             // Nothing is ever sent to this queue, so these outputs serve just to complete the
             // call, which must end by timeout.
             uint16_t type = 0, subtype = 0;
             uint32_t time = 0;
             char buffer[8];
             return Qx_Vos_MsgQueueReceive(quiet_q, 50, &type, &subtype, &time, buffer, sizeof buffer, nullptr);
         },
         kqx_timeout, 40},
    };

    // Another thread has to own the mutex: taken on this thread, the timed lock would succeed at
    // once as a recursive take and no deadline would be tested.
    Holder holder(&held);
    Qx_Vos_SetTimeSource(prv_leaping_wall_clock);
    for (const Case& c : cases) {
        const auto start = Clock::now();
        EXPECT_EQ(c.wait(), c.expected) << c.what;
        const int64_t elapsed = prv_elapsed_ms(start);
        EXPECT_GE(elapsed, c.min_elapsed_ms) << c.what;
        EXPECT_LT(elapsed, 2000) << c.what;
    }
    // Cleared before the clean-up calls, so that neither they nor later tests in this process run
    // on the leaping clock.
    Qx_Vos_SetTimeSource(nullptr);

    Qx_Vos_MsgQueueDelete(quiet_q);
    Qx_Vos_EventFlagsDelete(&group);
    Qx_Vos_SemaphoreDelete(&empty);
}

// No test calls create on this object. The first lock taken through it has to make the mutex and
// give it this name.
tQxVosLazyMutex s_lazy = {{}, {}, "LazyTest"};
using tLazyTestLock = tQxVosLazyLock<&s_lazy>;
// Deliberately not atomic: if two threads were ever inside together, an increment could be lost
// and the final total would come out short.
uint32_t s_lazy_guarded = 0;

// Modules take their lazy mutex first from whichever thread calls them first: a
// mutex made twice, or taken before it is made, lets two threads in at once.
TEST(VosLazyMutex, FirstUseFromManyThreadsMakesOneMutexThatExcludes) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    // A later run in the same process (--gtest_repeat) finds the mutex made:
    // the rounds still show that it excludes.
    s_lazy_guarded = 0;
    std::atomic<bool> go{false};
    std::thread threads[kThreads];
    for (std::thread& t : threads) {
        t = std::thread([&go] {
            // Spins without sleeping so that the threads leave the gate almost together and race
            // for the first use of the mutex.
            while (!go.load()) {
            }
            for (int i = 0; i < kRounds; ++i) {
                tLazyTestLock lock;
                tLazyTestLock again;  // recursive, as every mutex of the OS layer
                // The read and the write are separate steps, and the lock is what keeps another
                // thread from coming between them.
                s_lazy_guarded = s_lazy_guarded + 1;
            }
        });
    }
    go.store(true);
    for (std::thread& t : threads) {
        t.join();
    }
    // 8 threads times 2000 rounds must give 16000.
    EXPECT_EQ(s_lazy_guarded, static_cast<uint32_t>(kThreads * kRounds));
    EXPECT_STREQ(s_lazy.mutex.name, "LazyTest");
    // Each round takes two levels, 32000 in all, and every one must have been released by the
    // guards' destructors.
    EXPECT_EQ(s_lazy.mutex.depth, 0u);
}

}  // namespace

namespace {

tQxVosLazyMutex s_guarded_lazy = {{}, {}, "GuardLazy"};

// The three kinds of lock the scoped guard takes, each with another thread's view
// of whether it is free.
struct GuardCase {
    const char* what;
    std::function<void(bool early_return)> hold_in_scope;  // takes a guard, leaves its scope
    std::function<void()> hold_unlock_relock;              // takes a guard, Unlock, probe, Lock, probe
    std::function<bool()> free_elsewhere;                  // another thread can take it now
};

tQxVosMutex s_guarded_mutex;
pthread_mutex_t s_guarded_host = PTHREAD_MUTEX_INITIALIZER;

// The lock's type picks the probe at compile time. A host mutex gets a trylock, the others a 10 ms
// lock. For a lazy mutex the probe goes straight to the inner mutex and does not make it, so a
// guard must have been taken through it first; hold_in_scope does that before it probes. A
// successful probe releases the lock on the thread that took it.
template <typename T>
bool prv_free_elsewhere(T* lock) {
    bool free = false;
    std::thread other([&] {
        if constexpr (std::is_same_v<T, pthread_mutex_t>) {
            free = pthread_mutex_trylock(lock) == 0;
            if (free) {
                pthread_mutex_unlock(lock);
            }
        } else if constexpr (std::is_same_v<T, tQxVosLazyMutex>) {
            free = Qx_Vos_MutexLock(&lock->mutex, 10) == kqx_ok;
            if (free) {
                Qx_Vos_MutexUnlock(&lock->mutex);
            }
        } else {
            free = Qx_Vos_MutexLock(lock, 10) == kqx_ok;
            if (free) {
                Qx_Vos_MutexUnlock(lock);
            }
        }
    });
    other.join();
    return free;
}

// Bundles the checks for one lock so that a single loop can run all kinds. The lambdas copy just
// the pointer, so the lock must outlive the returned case; the locks used here are globals.
template <typename T>
GuardCase prv_guard_case(const char* what, T* lock) {
    GuardCase c;
    c.what = what;
    c.free_elsewhere = [lock] { return prv_free_elsewhere(lock); };
    c.hold_in_scope = [lock](bool early_return) {
        // The argument's type selects which kind of lock the guard handles.
        tQxVosLock guard(lock);
        EXPECT_FALSE(prv_free_elsewhere(lock)) << "held inside its scope";
        if (early_return) {
            return;
        }
        EXPECT_TRUE(guard.held);
    };
    c.hold_unlock_relock = [lock] {
        tQxVosLock guard(lock);
        // Leaves the guard alive but empty. The later Lock fills it again, so its destructor has
        // exactly one release to do.
        guard.Unlock();
        EXPECT_TRUE(prv_free_elsewhere(lock)) << "released by Unlock";
        guard.Lock();
        EXPECT_FALSE(prv_free_elsewhere(lock)) << "taken again by Lock";
    };
    return c;
}

// A guard that leaves a lock held on some path, or releases one Unlock already
// released, deadlocks the next taker or ends the process.
TEST(VosLock, GuardHoldsForItsScopeOnEveryPathForEachKindOfLock) {
    // The OS-layer mutex needs this explicit create before a guard is taken. The lazy one is made
    // on first use and the host one has a static initialiser.
    ASSERT_EQ(Qx_Vos_MutexCreate(&s_guarded_mutex, "GuardMutex"), kqx_ok);
    const GuardCase cases[] = {
        prv_guard_case("OS-layer mutex", &s_guarded_mutex),
        prv_guard_case("lazy mutex", &s_guarded_lazy),
        prv_guard_case("host mutex", &s_guarded_host),
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.hold_in_scope(false);
        EXPECT_TRUE(c.free_elsewhere()) << "released at the end of the scope";
        c.hold_in_scope(true);
        EXPECT_TRUE(c.free_elsewhere()) << "released by an early return";
        c.hold_unlock_relock();
        EXPECT_TRUE(c.free_elsewhere()) << "released at the end of the scope after Lock";
    }
    EXPECT_EQ(s_guarded_mutex.depth, 0u);
    EXPECT_EQ(s_guarded_lazy.mutex.depth, 0u);
    EXPECT_STREQ(s_guarded_lazy.mutex.name, "GuardLazy");
    EXPECT_EQ(Qx_Vos_MutexDelete(&s_guarded_mutex), kqx_ok);
}

TEST(VosLockDeathTest, UnlockOfReleasedGuardOrLockOfHeldGuardIsFatal) {
    tQxVosMutex mutex;
    ASSERT_EQ(Qx_Vos_MutexCreate(&mutex, "misuse"), kqx_ok);
    EXPECT_DEATH(
        {
            tQxVosLock guard(&mutex);
            guard.Unlock();
            guard.Unlock();
        },
        QX_TEST_FATAL_AT("qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex", 240));
    // The mutex is recursive and would accept a second take from the same thread, so it is the
    // guard that must refuse. The expected location differs from the one above, 241 against 240,
    // which keeps the two misuses apart.
    EXPECT_DEATH(
        {
            tQxVosLock guard(&mutex);
            guard.Lock();
        },
        QX_TEST_FATAL_AT("qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex", 241));
}

// A module's lock taken through its own functions: the guard calls each once per
// take and release, and never a release it has not taken.
int s_module_depth = 0;
// Counts takes and is never lowered, while s_module_depth goes up and down. Together they show
// both the number of takes and their balance.
int s_module_locks = 0;
void prv_module_lock() {
    s_module_depth++;
    s_module_locks++;
}
void prv_module_unlock() {
    // On failure ASSERT_GT returns from the function, so the depth does not drop below 0 and later
    // checks still mean something.
    ASSERT_GT(s_module_depth, 0) << "released without a take";
    s_module_depth--;
}
using tModuleLock = tQxVosCallsLock<prv_module_lock, prv_module_unlock>;

TEST(VosLock, GuardOverModuleFunctionsPairsEachTakeWithOneRelease) {
    s_module_locks = 0;
    const auto hold = [](bool early_return) {
        tModuleLock guard;
        EXPECT_EQ(s_module_depth, 1);
        if (early_return) {
            return;
        }
        guard.Unlock();
        EXPECT_EQ(s_module_depth, 0) << "released by Unlock";
        guard.Lock();
        EXPECT_EQ(s_module_depth, 1) << "taken again by Lock";
    };
    hold(false);
    EXPECT_EQ(s_module_depth, 0);
    hold(true);
    EXPECT_EQ(s_module_depth, 0) << "released by an early return";
    {
        // Here the two functions are passed as constructor arguments, while tModuleLock has them
        // as template arguments.
        tQxVosLock guard(prv_module_lock, prv_module_unlock);
        guard.Unlock();
    }
    EXPECT_EQ(s_module_depth, 0) << "a guard released by Unlock releases nothing more at its end";
    // hold(false) takes twice, once when the guard is made and once by Lock; hold(true) takes once
    // and the last scope once: 2 + 1 + 1 = 4.
    EXPECT_EQ(s_module_locks, 4);
}

tQxVosMutex s_timed_mutex;
// A named array with static storage, because a string literal cannot itself be a template
// argument. The mutex is a global for a like reason: its address is part of the lock type.
constexpr char kCallerSource[] = "qx_private/caller/module";
using tTimedTestLock = tQxVosTimedLock<&s_timed_mutex, 30, kCallerSource, 70>;

// A timed guard holds like the others while it can take the mutex in time.
TEST(VosLock, TimedGuardHoldsForItsScope) {
    ASSERT_EQ(Qx_Vos_MutexCreate(&s_timed_mutex, "Timed"), kqx_ok);
    {
        tTimedTestLock guard;
        // The probe gives up after its own 10 ms; the guard's limit of 30 concerns just the
        // guard's takes.
        EXPECT_EQ(prv_lock_from_other_thread(&s_timed_mutex), kqx_timeout);
        guard.Unlock();
        EXPECT_EQ(prv_lock_from_other_thread(&s_timed_mutex), kqx_ok);
        guard.Lock();
        EXPECT_EQ(s_timed_mutex.depth, 1u);
    }
    EXPECT_EQ(prv_lock_from_other_thread(&s_timed_mutex), kqx_ok);
    EXPECT_EQ(s_timed_mutex.depth, 0u);
    EXPECT_EQ(Qx_Vos_MutexDelete(&s_timed_mutex), kqx_ok);
}

// A take that outlasts its limit, when made or when retaken, ends the process at
// the caller's own check, not at the OS layer's.
TEST(VosLockDeathTest, TimedGuardThatExpiresIsFatalAtTheCallersLine) {
    ASSERT_EQ(Qx_Vos_MutexCreate(&s_timed_mutex, "Timed"), kqx_ok);
    // The Holder is made inside the statement because its thread must exist in the child process,
    // where the guard then waits 30 ms in vain. The expected place, module and 70, comes from the
    // template arguments.
    EXPECT_DEATH(
        {
            Holder holder(&s_timed_mutex);
            tTimedTestLock guard;
        },
        QX_TEST_FATAL_AT("qx_private/caller/module", 70));
    // The first take succeeds since nobody holds the mutex yet. The Holder must come after Unlock,
    // or its constructor would wait forever for a mutex the guard still owns. The retake then
    // expires and reports the place given to the constructor.
    EXPECT_DEATH(
        {
            tQxVosLock guard(&s_timed_mutex, 30, "qx_private/caller/other", 12);
            guard.Unlock();
            Holder holder(&s_timed_mutex);
            guard.Lock();
        },
        QX_TEST_FATAL_AT("qx_private/caller/other", 12));
    // Both expiries happened in child processes, so the parent's mutex was never locked and can be
    // deleted.
    EXPECT_EQ(Qx_Vos_MutexDelete(&s_timed_mutex), kqx_ok);
}

}  // namespace
