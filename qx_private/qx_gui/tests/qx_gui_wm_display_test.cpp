// Display on, off and always-on, carried out by the real GUI loop on its own
// thread while the test thread plays the display service.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_gl_context.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_window_shell.h"
#include "qx_private/qx_gui/qx_gui_wm_private.h"
#include "qx_private/qx_gui/tests/qx_gui_wm_env.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "tests/support/qx_test_queue.h"

namespace {

class WmDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        QxWmTest_StartLoop(true);
        notices = Qx_Vos_MsgQueueCreate("SimControlNotif", 16, 32);
    }
    // The notices go to the queue of that name found first: the next test's own.
    void TearDown() override { (void)Qx_Vos_MsgQueueDelete(notices); }
    tQxVosMsgQueueHandle notices = 0;
};

enum Call { kOn, kOff, kAod };

eQxStatus prv_call(Call call) {
    switch (call) {
        case kOn: return Qx_WM_DisplayOn();
        case kOff: return Qx_WM_DisplayOff();
        default: return Qx_WM_EnterAod();
    }
}

// How many messages other than ticks and paints the owner has read.
size_t prv_told(QxWmFakeOwner& owner) {
    size_t n = 0;
    for (uint32_t code : owner.Codes()) {
        n += code != kqx_wm_msg_tick && code != kqx_wm_msg_paint ? 1 : 0;
    }
    return n;
}

std::vector<uint32_t> prv_take(QxWmFakeOwner& owner, size_t* seen) {
    std::vector<uint32_t> codes = owner.Codes();
    std::vector<uint32_t> fresh;
    for (size_t i = *seen; i < codes.size(); ++i) {
        if (codes[i] != kqx_wm_msg_tick && codes[i] != kqx_wm_msg_paint) {
            fresh.push_back(codes[i]);
        }
    }
    *seen = codes.size();
    return fresh;
}

TEST_F(WmDisplay, TransitionsTellTheWindowsAndKeepTheirResumedFlags) {
    QxWmFakeOwner resumed_owner;
    QxWmFakeOwner paused_owner;
    tQxWmHandle resumed = resumed_owner.Create(QxWmTest_Rect(0, 0, 100, 100));
    tQxWmHandle paused = paused_owner.Create(QxWmTest_Rect(100, 100, 50, 50), 0, false);
    using V = std::vector<uint32_t>;
    struct Step {
        Call call;
        eQxStatus status;
        bool on, aod;
        V to_resumed;  // what the resumed window is told, in order
        V to_paused;   // what the paused one is told
        int notice;    // control server notice subtype, -1 none
    };
    const Step steps[] = {
        {kOff, kqx_ok, false, false, {kqx_wm_msg_pause}, {}, -1},
        {kOff, kqx_wm_hidden, false, false, {}, {}, -1},
        {kOn, kqx_ok, true, false, {kqx_wm_msg_resume}, {}, -1},
        {kOn, kqx_wm_hidden, true, false, {}, {}, -1},
        {kAod, kqx_ok, false, true, {kqx_wm_msg_pause, kqx_wm_msg_aod_enter}, {kqx_wm_msg_aod_enter}, 20},
        {kAod, kqx_wm_hidden, false, true, {}, {}, -1},
        {kOn, kqx_ok, true, false, {kqx_wm_msg_aod_exit, kqx_wm_msg_resume}, {kqx_wm_msg_aod_exit}, 21},
        {kOff, kqx_ok, false, false, {kqx_wm_msg_pause}, {}, -1},
        {kAod, kqx_ok, false, true, {kqx_wm_msg_aod_enter}, {kqx_wm_msg_aod_enter}, 20},
        {kOff, kqx_ok, false, false, {kqx_wm_msg_aod_exit, kqx_wm_msg_pause}, {kqx_wm_msg_aod_exit}, 21},
    };
    size_t seen_resumed = 0;
    size_t seen_paused = 0;
    prv_take(resumed_owner, &seen_resumed);
    size_t told_resumed = prv_told(resumed_owner);
    size_t told_paused = prv_told(paused_owner);
    int index = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(prv_call(s.call), s.status) << "step " << index;
        EXPECT_EQ(Qx_WM_IsDisplayOn(), s.on) << "step " << index;
        EXPECT_EQ(Qx_WM_IsAodActive(), s.aod) << "step " << index;
        // The messages are queued before the call returns; wait for the owners to
        // read them (ticks and paints, which come at any time, not counted).
        ASSERT_TRUE(QxTest_WaitUntil([&] { return prv_told(resumed_owner) >= told_resumed + s.to_resumed.size(); }));
        ASSERT_TRUE(QxTest_WaitUntil([&] { return prv_told(paused_owner) >= told_paused + s.to_paused.size(); }));
        told_resumed += s.to_resumed.size();
        told_paused += s.to_paused.size();
        ASSERT_TRUE(QxWmTest_WaitLoopIdle());
        EXPECT_EQ(prv_take(resumed_owner, &seen_resumed), s.to_resumed) << "step " << index;
        EXPECT_EQ(prv_take(paused_owner, &seen_paused), s.to_paused) << "step " << index;
        QxTestMsg notice = QxTest_Receive(notices, 0);
        if (s.notice < 0) {
            EXPECT_EQ(notice.status, kqx_queue_empty) << "step " << index;
        } else {
            EXPECT_EQ(notice.type, kqx_msg_window) << "step " << index;
            EXPECT_EQ(notice.subtype, s.notice) << "step " << index;
        }
        bool flag = false;
        ASSERT_EQ(Qx_WM_IsWindowResumed(resumed, 0, &flag), kqx_ok);
        EXPECT_TRUE(flag) << "step " << index;
        ASSERT_EQ(Qx_WM_IsWindowResumed(paused, 0, &flag), kqx_ok);
        EXPECT_FALSE(flag) << "step " << index;
        ++index;
    }
    bool aod = true;
    EXPECT_EQ(Qx_WM_GetAodActive(nullptr), kqx_invalid_param);
    EXPECT_EQ(Qx_WM_GetAodActive(&aod), kqx_ok);
    EXPECT_FALSE(aod);
}

// The control server builds its display notice from the state it reads when
// the notice arrives: each always-on entry must already show when its notice is
// sent, and each exit must be over. Read as soon as each notice is there, over
// many entries.
// Every thread of the process on one processor for a while: a thread woken by
// a post then tends to run before its poster goes on, so what the poster does
// after the post shows up as not yet done.
class OneProcessor {
public:
    OneProcessor() {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        prv_each_thread([this, &one](pid_t tid) {
            cpu_set_t was;
            if (sched_getaffinity(tid, sizeof(was), &was) == 0 && sched_setaffinity(tid, sizeof(one), &one) == 0) {
                saved_.emplace_back(tid, was);
            }
        });
    }
    ~OneProcessor() {
        for (auto& [tid, was] : saved_) {
            (void)sched_setaffinity(tid, sizeof(was), &was);
        }
    }

private:
    template <typename F>
    static void prv_each_thread(F f) {
        DIR* dir = opendir("/proc/self/task");
        if (dir == nullptr) {
            return;
        }
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') {
                f(static_cast<pid_t>(atoi(entry->d_name)));
            }
        }
        closedir(dir);
    }
    std::vector<std::pair<pid_t, cpu_set_t>> saved_;
};

TEST_F(WmDisplay, EachAlwaysOnNoticeIsSentOnceItsStateHolds) {
    constexpr int kEntries = 100;
    std::atomic<int> entered{0};
    std::atomic<int> left{0};
    std::atomic<int> enter_not_active{0};
    std::atomic<int> enter_on{0};
    std::atomic<int> exit_still_active{0};
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            QxTestMsg notice = QxTest_Receive(notices, 50);
            if (notice.status != kqx_ok) {
                continue;
            }
            bool locked_aod = false;
            const bool aod = Qx_WM_IsAodActive();
            const bool on = Qx_WM_IsDisplayOn();
            (void)Qx_WM_GetAodActive(&locked_aod);
            if (notice.subtype == kqx_wm_msg_aod_enter) {
                enter_not_active += aod && locked_aod ? 0 : 1;
                enter_on += on ? 1 : 0;
                ++entered;
            } else if (notice.subtype == kqx_wm_msg_aod_exit) {
                exit_still_active += aod || locked_aod ? 1 : 0;
                ++left;
            }
        }
    });
    OneProcessor one_processor;
    for (int i = 0; i < kEntries; ++i) {
        ASSERT_EQ(Qx_WM_EnterAod(), kqx_ok) << i;
        ASSERT_TRUE(QxTest_WaitUntil([&] { return entered.load() > i; })) << i;
        ASSERT_EQ(i % 2 == 0 ? Qx_WM_DisplayOn() : Qx_WM_DisplayOff(), kqx_ok) << i;
        ASSERT_TRUE(QxTest_WaitUntil([&] { return left.load() > i; })) << i;
    }
    stop = true;
    reader.join();
    EXPECT_EQ(enter_not_active.load(), 0) << "of " << kEntries << " always-on notices";
    EXPECT_EQ(enter_on.load(), 0) << "of " << kEntries << " always-on notices";
    EXPECT_EQ(exit_still_active.load(), 0) << "of " << kEntries << " always-on exit notices";
}

TEST_F(WmDisplay, OnFromAlwaysOnRepaintsTheWholeScreen) {
    QxWmFakeOwner owner;
    owner.Create(QxWmTest_Rect(10, 10, 100, 100));
    ASSERT_EQ(Qx_WM_EnterAod(), kqx_ok);
    ASSERT_TRUE(QxWmTest_WaitLoopIdle());
    QxWmTest_PostTick();
    ASSERT_TRUE(QxWmTest_WaitLoopIdle());
    uint32_t paints = owner.Count(kqx_wm_msg_paint);
    ASSERT_EQ(Qx_WM_DisplayOn(), kqx_ok);
    QxWmTest_PostTick();
    ASSERT_TRUE(owner.WaitCount(kqx_wm_msg_paint, paints + 1));
    tQxWmRect last{};
    for (const QxWmTestMsg& m : owner.Received()) {
        if (m.code == kqx_wm_msg_paint) {
            last = m.rect;
        }
    }
    EXPECT_EQ(last.x, 10);
    EXPECT_EQ(last.width, 100);
    EXPECT_EQ(last.height, 100);
}

TEST_F(WmDisplay, SecondIdenticalRequestJoinsThePendingOne) {
    QxWmFakeOwner owner(false);
    tQxWmHandle w = owner.Create(QxWmTest_Rect(0, 0, 100, 100));
    // Hold the GUI thread inside a frame: it waits for this owner's tick answer.
    QxWmTest_PostTick();
    ASSERT_TRUE(owner.WaitCount(kqx_wm_msg_tick, 1));
    (void)w;
    std::atomic<pid_t> first_tid{0};
    std::atomic<pid_t> second_tid{0};
    std::atomic<int> first_status{-1};
    std::atomic<int> second_status{-1};
    std::thread first([&] {
        first_tid.store(QxTest_ThreadId());
        first_status.store(Qx_WM_DisplayOff());
    });
    ASSERT_TRUE(QxTest_WaitUntil([] {
        QxWmLock lock;
        return g_qx_wm.request_waiters == 1;
    }));
    std::thread second([&] {
        second_tid.store(QxTest_ThreadId());
        second_status.store(Qx_WM_DisplayOff());
    });
    ASSERT_TRUE(QxTest_WaitUntil([] {
        QxWmLock lock;
        return g_qx_wm.request_waiters == 2;
    }));
    EXPECT_EQ(first_status.load(), -1);
    owner.SetAutoAnswer(true);
    owner.Answer();
    first.join();
    second.join();
    EXPECT_EQ(first_status.load(), kqx_ok);
    EXPECT_EQ(second_status.load(), kqx_ok);
    EXPECT_EQ(Qx_WM_DisplayOff(), kqx_wm_hidden);
    // One transition: the window was told once.
    ASSERT_TRUE(owner.WaitCount(kqx_wm_msg_pause, 1));
    ASSERT_TRUE(QxWmTest_WaitLoopIdle());
    EXPECT_EQ(owner.Count(kqx_wm_msg_pause), 1u);
}

// An application loading its views holds the GL lock and invalidates them,
// which takes "WM". A display turning off meanwhile tells the windows and
// darkens the panel (which takes the GL lock) without holding "WM" for it:
// the owner's invalidation goes through, and the display goes off once the
// owner lets the GL lock go.
TEST_F(WmDisplay, TurningOffWhileAnOwnerHoldsTheGlLockLetsItInvalidate) {
    QxWmFakeOwner owner;
    tQxWmHandle w = owner.Create(QxWmTest_Rect(0, 0, 100, 100));
    ASSERT_TRUE(QxWmTest_WaitLoopIdle());
    Qx_ServiceSdl_GlContextAcquire();
    std::atomic<int> status{-1};
    std::thread off([&] { status.store(Qx_WM_DisplayOff()); });
    // The windows are told before the panel goes dark, which waits for the GL
    // lock. A frame the shell's tick started just before may wait for the lock
    // itself instead, with the turning off behind it: the owner invalidates
    // either way, and gives the lock back as it would once its views are loaded.
    (void)QxTest_WaitUntil([&] { return owner.Count(kqx_wm_msg_pause) >= 1; }, 2000);
    EXPECT_EQ(Qx_WM_InvalidateRect(w, nullptr, 0), kqx_ok);
    Qx_ServiceSdl_GlContextRelease();
    off.join();
    EXPECT_EQ(status.load(), kqx_ok);
    EXPECT_TRUE(owner.WaitCount(kqx_wm_msg_pause, 1)) << "the windows were not told";
}

TEST_F(WmDisplay, FramesStopWhileOffAndFollowTheAlwaysOnDisplay) {
    QxWmFakeOwner owner;
    tQxWmHandle w = owner.Create(QxWmTest_Rect(0, 0, 100, 100));
    ASSERT_EQ(Qx_WM_DisplayOff(), kqx_ok);
    uint32_t presents = QxWmTestShell::presents.load();
    ASSERT_EQ(Qx_WM_InvalidateRect(w, nullptr, 0), kqx_ok);
    QxWmTest_PostTick();
    ASSERT_TRUE(QxWmTest_WaitLoopIdle());
    EXPECT_EQ(QxWmTestShell::presents.load(), presents);
    ASSERT_EQ(Qx_WM_EnterAod(), kqx_ok);
    QxWmTest_PostTick();
    ASSERT_TRUE(QxTest_WaitUntil([&] { return QxWmTestShell::presents.load() > presents; }));
}

}  // namespace
