// Windows, the tree and its z-order, deletion, window messages and delayed
// invalidation, with the test thread as the GUI thread.
#include <gtest/gtest.h>

#include <vector>

#include "qx_private/qx_gui/qx_gui_wm_private.h"
#include "qx_private/qx_gui/tests/qx_gui_wm_env.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qx_test_fatal.h"
#include "tests/support/qx_test_process.h"

namespace {

std::vector<tQxWmHandle> g_order;
void prv_collect(tQxWmWindow* w) {
    if (w != g_qx_wm.desktop.load()) {
        g_order.push_back(w->handle);
    }
}

// The desktop's children from the bottom-most to the top-most.
std::vector<tQxWmHandle> prv_tree_order() {
    g_order.clear();
    EXPECT_EQ(Qx_WM_ForEachWindow(prv_collect, 1), kqx_ok);
    return g_order;
}

class WmTree : public ::testing::Test {
protected:
    void SetUp() override { gui_queue = QxWmTest_StartHere(); }
    tQxVosMsgQueueHandle gui_queue = 0;
};

TEST_F(WmTree, AlwaysOnTopGroupAndMovesWithinGroups) {
    QxWmFakeOwner owner;
    tQxWmHandle a = owner.Create(QxWmTest_Rect(0, 0, 50, 50));
    tQxWmHandle b = owner.Create(QxWmTest_Rect(0, 0, 50, 50));
    tQxWmHandle c = owner.Create(QxWmTest_Rect(0, 0, 50, 50));
    EXPECT_EQ(prv_tree_order(), (std::vector<tQxWmHandle>{a, b, c}));
    ASSERT_EQ(Qx_WM_SetWindowAlwaysOnTop(a, 1), kqx_ok);
    EXPECT_EQ(prv_tree_order(), (std::vector<tQxWmHandle>{b, c, a}));
    // A new window enters at the top of the normal group, below every always-on-top one.
    tQxWmHandle d = owner.Create(QxWmTest_Rect(0, 0, 50, 50));
    EXPECT_EQ(prv_tree_order(), (std::vector<tQxWmHandle>{b, c, d, a}));
    ASSERT_EQ(WM_LowerInGroup(c), kqx_ok);
    EXPECT_EQ(prv_tree_order(), (std::vector<tQxWmHandle>{c, b, d, a}));
    // Leaving the always-on-top group makes it the top-most normal window.
    ASSERT_EQ(Qx_WM_SetWindowAlwaysOnTop(a, 0), kqx_ok);
    EXPECT_EQ(prv_tree_order(), (std::vector<tQxWmHandle>{c, b, d, a}));
    ASSERT_EQ(WM_RaiseInGroup(c), kqx_ok);
    EXPECT_EQ(prv_tree_order(), (std::vector<tQxWmHandle>{b, d, a, c}));
    EXPECT_EQ(WM_RaiseInGroup(Qx_WM_GetDesktopWindow()), kqx_object_unavailable);
}

TEST_F(WmTree, CreationFailures) {
    QxWmFakeOwner owner;
    tQxWmRect r = QxWmTest_Rect(0, 0, 10, 10);
    EXPECT_EQ(Qx_WM_CreateWindow("w", &r, 0, owner.queue()), -1);
    EXPECT_EQ(Qx_WM_CreateWindow("w", &r, 12345, owner.queue()), -7);
    // An ordinary application owns one window at most, and no system window.
    QxTest_RunAsProcess(5, [] {
        tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("appq5", 4, 32);
        tQxWmRect rect = QxWmTest_Rect(0, 0, 10, 10);
        EXPECT_EQ(Qx_WM_CreateWindowEx("sys", &rect, Qx_WM_GetDesktopWindow(), queue, 1), -2);
        EXPECT_GT(Qx_WM_CreateWindow("one", &rect, Qx_WM_GetDesktopWindow(), queue), 0);
        EXPECT_EQ(Qx_WM_CreateWindow("two", &rect, Qx_WM_GetDesktopWindow(), queue), -2);
        // An application holds one queue: the next test's process 5 needs it.
        EXPECT_EQ(Qx_Vos_MsgQueueDelete(queue), kqx_ok);
    });
    // The table holds six windows in all: the desktop, the application's and four more.
    for (int i = 0; i < 4; ++i) {
        EXPECT_GT(owner.Create(r), 0);
    }
    EXPECT_EQ(owner.Create(r), -2);
}

TEST_F(WmTree, GeometryMovesDescendantsAndClipsToTheParent) {
    QxWmFakeOwner owner;
    tQxWmHandle parent = owner.Create(QxWmTest_Rect(20, 20, 100, 100));
    tQxWmHandle child = owner.Create(QxWmTest_Rect(10, 10, 50, 50), parent);
    struct Case {
        const char* what;
        int16_t x, y;                       // parent's new position
        tQxWmRect child_frame, child_clip;  // screen coordinates
        tQxWmRect parent_clip;
    };
    const Case cases[] = {
        {"moved by (10, 20)", 30, 40, {40, 50, 50, 50}, {40, 50, 50, 50}, {30, 40, 100, 100}},
        {"half off the right edge", 286, 0, {296, 10, 50, 50}, {296, 10, 40, 50}, {286, 0, 50, 100}},
        {"fully off", 400, 0, {410, 10, 50, 50}, {410, 10, 0, 50}, {400, 0, 0, 100}},
        {"partly above the top", 0, -70, {10, -60, 50, 50}, {10, 0, 50, 0}, {0, 0, 100, 30}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Qx_WM_MoveWindow(parent, c.x, c.y), kqx_ok) << c.what;
        tQxWmRect frame{};
        ASSERT_EQ(Qx_WM_GetWindowFrame(child, &frame), kqx_ok);
        EXPECT_EQ(memcmp(&frame, &c.child_frame, sizeof(frame)), 0) << c.what;
        QxWmLock lock;
        tQxWmWindow* cw = WM_Resolve(child);
        tQxWmWindow* pw = WM_Resolve(parent);
        EXPECT_EQ(memcmp(&cw->clip, &c.child_clip, sizeof(frame)), 0)
            << c.what << ": child clip " << cw->clip.x << "," << cw->clip.y << " " << cw->clip.width << "x"
            << cw->clip.height;
        EXPECT_EQ(memcmp(&pw->clip, &c.parent_clip, sizeof(frame)), 0) << c.what;
    }
    // The child's rectangle stays relative to its parent.
    tQxWmRect rel{};
    EXPECT_EQ(Qx_WM_GetWindowRect(child, &rel), kqx_ok);
    EXPECT_EQ(rel.x, 10);
    EXPECT_EQ(rel.y, 10);
    EXPECT_EQ(Qx_WM_MoveWindowBy(Qx_WM_GetDesktopWindow(), 1, 1), kqx_error);
    EXPECT_EQ(Qx_WM_GetWindowRect(Qx_WM_GetDesktopWindow(), &rel), kqx_object_unavailable);
    EXPECT_EQ(rel.width, 336);
}

TEST_F(WmTree, DeletionRemovesChildrenFirstInTheNextIdleStep) {
    QxWmFakeOwner owner;
    tQxWmHandle parent = owner.Create(QxWmTest_Rect(0, 0, 100, 100));
    tQxWmHandle first = owner.Create(QxWmTest_Rect(0, 0, 10, 10), parent);
    tQxWmHandle second = owner.Create(QxWmTest_Rect(20, 0, 10, 10), parent);
    ASSERT_EQ(Qx_WM_DeleteWindow(parent), kqx_ok);
    // Marked only: still a window (recorded as an assertion) until the GUI thread's idle step.
    EXPECT_TRUE(Qx_WM_IsWindow(parent));
    EXPECT_EQ(Qx_WM_DeleteWindow(Qx_WM_GetDesktopWindow()), kqx_object_unavailable);
    WM_RemoveDeletedWindows();
    EXPECT_FALSE(Qx_WM_IsWindow(parent));
    EXPECT_FALSE(Qx_WM_IsWindow(first));
    EXPECT_FALSE(Qx_WM_IsWindow(second));
    ASSERT_TRUE(owner.WaitCount(kqx_wm_msg_closing, 3));
    std::vector<tQxWmHandle> closed;
    for (const QxWmTestMsg& m : owner.Received()) {
        if (m.code == kqx_wm_msg_closing) {
            closed.push_back(m.target);
        }
    }
    EXPECT_EQ(closed, (std::vector<tQxWmHandle>{first, second, parent}));
    EXPECT_EQ(prv_tree_order(), std::vector<tQxWmHandle>{});
    // The records went back: six windows fit again.
    for (int i = 0; i < 5; ++i) {
        EXPECT_GT(owner.Create(QxWmTest_Rect(0, 0, 10, 10)), 0);
    }
}

TEST_F(WmTree, PaintClipIsStoredEvenWhenCleared) {
    QxWmFakeOwner owner;
    tQxWmHandle w = owner.Create(QxWmTest_Rect(0, 0, 100, 100));
    tQxWmRect clip = QxWmTest_Rect(1, 2, 3, 4);
    ASSERT_EQ(Qx_WM_SetWindowPaintClip(w, &clip), kqx_ok);
    ASSERT_EQ(Qx_WM_SetWindowPaintClip(w, nullptr), kqx_ok);
    tQxWmRect out{};
    bool set = true;
    EXPECT_EQ(Qx_WM_GetWindowPaintClip(w, &out), kqx_ok);
    EXPECT_EQ(memcmp(&out, &clip, sizeof(out)), 0);
    EXPECT_EQ(Qx_WM_IsWindowPaintClipSet(w, &set), kqx_ok);
    EXPECT_FALSE(set);
    EXPECT_EQ(Qx_WM_IsWindowPaintClipSet(w, nullptr), kqx_object_unavailable);
    // Without a backing bitmap only full opacity is accepted.
    EXPECT_EQ(Qx_WM_SetWindowAlpha(w, 128), kqx_invalid_param);
    EXPECT_EQ(Qx_WM_SetWindowAlpha(w, 255), kqx_ok);
}

// ---- window messages ----

class WmMessages : public WmTree {};

TEST_F(WmMessages, HiddenTargetGets15ButClosingStillArrives) {
    QxWmFakeOwner owner;
    tQxWmHandle w = owner.Create(QxWmTest_Rect(0, 0, 10, 10));
    ASSERT_EQ(Qx_WM_ShowWindow(w, 0), kqx_ok);
    tQxWmMsg msg{};
    msg.code = kqx_wm_msg_focus;
    msg.target = w;
    EXPECT_EQ(Qx_WM_PostMessage(&msg), kqx_wm_hidden);
    msg.code = kqx_wm_msg_closing;
    EXPECT_EQ(Qx_WM_PostMessage(&msg), kqx_ok);
    ASSERT_TRUE(owner.WaitCount(kqx_wm_msg_closing, 1));
    EXPECT_EQ(owner.Count(kqx_wm_msg_focus), 0u);
    msg.target = 4242;
    EXPECT_EQ(Qx_WM_PostMessage(&msg), kqx_object_unavailable);
}

TEST_F(WmMessages, ClosedHandleEndsTheWaitWith7) {
    QxWmFakeOwner owner(false);
    tQxWmHandle w = owner.Create(QxWmTest_Rect(0, 0, 10, 10));
    std::thread closer([w] {
        ASSERT_TRUE(QxTest_WaitBlocked(QxWmTest_GuiTid()));
        // The application ends: its handles are closed.
        EXPECT_EQ(Qx_Handle_Delete(&g_qx_wm_handles, w, 112), kqx_ok);
    });
    tQxWmMsg msg{};
    msg.code = kqx_wm_msg_tick;
    msg.target = w;
    tQxWmMsg reply{};
    EXPECT_EQ(Qx_WM_SendMessageWaitReply(&msg, kqx_wm_msg_tick_done, &reply, 60000, Qx_WM_ProcessMessage),
              kqx_object_unavailable);
    closer.join();
    EXPECT_TRUE(Qx_WM_IsWindow(w) == false);
}

TEST_F(WmMessages, LateAnswerIsNotTakenForTheNextWait) {
    QxWmFakeOwner owner(false);
    tQxWmHandle w = owner.Create(QxWmTest_Rect(0, 0, 10, 10));
    tQxWmMsg first{};
    first.code = kqx_wm_msg_tick;
    first.target = w;
    tQxWmMsg reply{};
    EXPECT_EQ(Qx_WM_SendMessageWaitReply(&first, kqx_wm_msg_tick_done, &reply, 20, Qx_WM_ProcessMessage), kqx_timeout);
    ASSERT_TRUE(owner.WaitCount(kqx_wm_msg_tick, 1));
    owner.Answer();  // too late: queued on "GUIQ" before the next wait starts
    std::thread answerer([&owner] {
        ASSERT_TRUE(owner.WaitCount(kqx_wm_msg_tick, 2));
        owner.Answer();
    });
    tQxWmMsg second{};
    second.code = kqx_wm_msg_tick;
    second.target = w;
    EXPECT_EQ(Qx_WM_SendMessageWaitReply(&second, kqx_wm_msg_tick_done, &reply, 60000, Qx_WM_ProcessMessage), kqx_ok);
    answerer.join();
    EXPECT_NE(first.sequence, second.sequence);
    EXPECT_EQ(reply.sequence, second.sequence);
    EXPECT_EQ(reply.source, w);
}

TEST_F(WmMessages, DesktopAnswersItsOwnMessagesOnTheGuiThread) {
    tQxWmMsg msg{};
    msg.code = kqx_wm_msg_button;
    msg.target = Qx_WM_GetDesktopWindow();
    tQxWmMsg reply{};
    ASSERT_EQ(Qx_WM_SendMessageWaitReply(&msg, kqx_wm_msg_input_verdict, &reply, 60000, Qx_WM_ProcessMessage), kqx_ok);
    uint32_t verdict = 0;
    memcpy(&verdict, reply.data, sizeof(verdict));
    EXPECT_EQ(verdict, 1u);
}

TEST_F(WmMessages, ResumeNotifiesAndFocusIsStoredOnlyWhenPosted) {
    QxWmFakeOwner owner;
    tQxWmHandle w = owner.Create(QxWmTest_Rect(0, 0, 10, 10), 0, false);
    ASSERT_EQ(Qx_WM_SetWindowResumed(w, 1), kqx_ok);
    ASSERT_EQ(Qx_WM_SetWindowResumed(w, 0), kqx_ok);
    ASSERT_EQ(Qx_WM_SetWindowFocus(w, 2), kqx_ok);
    ASSERT_EQ(Qx_WM_SetWindowFocus(w, 2), kqx_ok);  // unchanged: nothing posted
    ASSERT_TRUE(owner.WaitCount(kqx_wm_msg_focus, 1));
    EXPECT_EQ(owner.Codes(), (std::vector<uint32_t>{kqx_wm_msg_resume, kqx_wm_msg_pause, kqx_wm_msg_focus}));
}

// ---- delayed invalidation ----

class WmDelayed : public WmTree {
protected:
    void SetUp() override {
        FakeClock_Install(1700000000, 0);
        WmTree::SetUp();
    }
    void TearDown() override { FakeClock_Uninstall(); }
};

TEST_F(WmDelayed, RepeatsCollapseAndTheListHoldsTwenty) {
    QxWmFakeOwner owner;
    tQxWmHandle w = owner.Create(QxWmTest_Rect(0, 0, 100, 100));
    tQxWmRect r = QxWmTest_Rect(1, 1, 5, 5);
    ASSERT_EQ(Qx_WM_InvalidateRect(w, &r, 100), kqx_ok);
    FakeClock_AdvanceMs(5);
    ASSERT_EQ(Qx_WM_InvalidateRect(w, &r, 100), kqx_ok);
    EXPECT_EQ(WM_GetDelayedCount(), 1u);
    FakeClock_AdvanceMs(20);  // 20 ms past the first deadline's window: a new entry
    ASSERT_EQ(Qx_WM_InvalidateRect(w, &r, 100), kqx_ok);
    EXPECT_EQ(WM_GetDelayedCount(), 2u);
    for (int16_t i = 0; i < 18; ++i) {
        tQxWmRect other = QxWmTest_Rect(i, 50, 1, 1);
        ASSERT_EQ(Qx_WM_InvalidateRect(w, &other, 300), kqx_ok);
    }
    tQxWmRect last = QxWmTest_Rect(60, 60, 1, 1);
    EXPECT_EQ(Qx_WM_InvalidateRect(w, &last, 300), kqx_no_resources);
}

TEST_F(WmDelayed, DueEntriesFireInDeadlineOrderAndRemovedWindowsNever) {
    QxWmFakeOwner owner;
    tQxWmHandle gone = owner.Create(QxWmTest_Rect(0, 0, 100, 100));
    tQxWmHandle stays = owner.Create(QxWmTest_Rect(200, 200, 100, 100));
    tQxWmRect r = QxWmTest_Rect(0, 0, 10, 10);
    ASSERT_EQ(Qx_WM_InvalidateRect(stays, &r, 200), kqx_ok);
    ASSERT_EQ(Qx_WM_InvalidateRect(gone, &r, 100), kqx_ok);
    {
        QxWmLock lock;
        EXPECT_EQ(g_qx_wm.delayed[0].window, WM_Resolve(gone));  // the earlier deadline first
    }
    QxWmTest_Frame();  // clears every dirty mark
    ASSERT_EQ(Qx_WM_DeleteWindow(gone), kqx_ok);
    WM_RemoveDeletedWindows();
    EXPECT_EQ(WM_GetDelayedCount(), 1u);
    QxWmTest_Frame();
    FakeClock_AdvanceMs(150);
    ASSERT_EQ(WM_ProcessDelayedOps(), kqx_ok);
    bool dirty = true;
    ASSERT_EQ(Qx_WM_IsWindowDirty(Qx_WM_GetDesktopWindow(), &dirty), kqx_ok);
    EXPECT_FALSE(dirty);
    EXPECT_EQ(WM_GetDelayedCount(), 1u);
    FakeClock_AdvanceMs(100);
    ASSERT_EQ(WM_ProcessDelayedOps(), kqx_ok);
    ASSERT_EQ(Qx_WM_IsWindowDirty(stays, &dirty), kqx_ok);
    EXPECT_TRUE(dirty);
    EXPECT_EQ(WM_GetDelayedCount(), 0u);
}

TEST_F(WmDelayed, PausedWindowsCollectNothingAndResumingRepaintsThemWhole) {
    QxWmFakeOwner owner;
    tQxWmHandle w = owner.Create(QxWmTest_Rect(10, 10, 100, 100), 0, false);
    QxWmTest_Frame();
    tQxWmRect r = QxWmTest_Rect(0, 0, 10, 10);
    ASSERT_EQ(Qx_WM_InvalidateRect(w, &r, 0), kqx_ok);
    bool dirty = true;
    ASSERT_EQ(Qx_WM_IsWindowDirty(w, &dirty), kqx_ok);
    EXPECT_FALSE(dirty);
    ASSERT_EQ(WM_SetWindowResumed(w, 1, 0), kqx_ok);
    QxWmLock lock;
    tQxWmWindow* win = WM_Resolve(w);
    EXPECT_TRUE((win->flags & kqx_wm_win_dirty) != 0);
    EXPECT_EQ(memcmp(&win->dirty, &win->frame, sizeof(win->frame)), 0);
}

TEST_F(WmDelayed, InvalidatingTheLowestMarksOverlappingWindowsAboveOnly) {
    QxWmFakeOwner owner;
    tQxWmHandle low = owner.Create(QxWmTest_Rect(0, 0, 100, 100));
    tQxWmHandle mid = owner.Create(QxWmTest_Rect(50, 50, 100, 100));
    tQxWmHandle top = owner.Create(QxWmTest_Rect(90, 0, 100, 100));
    tQxWmHandle apart = owner.Create(QxWmTest_Rect(200, 200, 50, 50));
    QxWmTest_Frame();
    ASSERT_EQ(Qx_WM_InvalidateRect(low, nullptr, 0), kqx_ok);
    QxWmLock lock;
    auto dirty = [](tQxWmHandle h) { return WM_Resolve(h)->dirty; };
    auto is_dirty = [](tQxWmHandle h) { return (WM_Resolve(h)->flags & kqx_wm_win_dirty) != 0; };
    EXPECT_TRUE(is_dirty(low));
    ASSERT_TRUE(is_dirty(mid));
    ASSERT_TRUE(is_dirty(top));
    EXPECT_FALSE(is_dirty(apart));
    EXPECT_FALSE(is_dirty(Qx_WM_GetDesktopWindow()));
    tQxWmRect m = dirty(mid);
    tQxWmRect t = dirty(top);
    const tQxWmRect want_mid = QxWmTest_Rect(50, 50, 50, 50);
    const tQxWmRect want_top = QxWmTest_Rect(90, 0, 10, 100);
    EXPECT_EQ(memcmp(&m, &want_mid, sizeof(m)), 0);
    EXPECT_EQ(memcmp(&t, &want_top, sizeof(t)), 0);
}

}  // namespace

namespace {

// Broken invariants end the process at their own check.
TEST(WmFatal, DisplayRequestOnTheGuiThread) {
    EXPECT_DEATH(
        {
            QxWmTest_StartHere();
            Qx_WM_DisplayOff();
        },
        QX_TEST_FATAL_AT("qx_private/qx_gui/qx_gui_wm_display.cpp", 67));
}

TEST(WmFatal, OwnerQueueWithShortMessages) {
    EXPECT_DEATH(
        {
            QxWmTest_StartHere();
            tQxVosMsgQueueHandle small = Qx_Vos_MsgQueueCreate("small", 4, 16);
            tQxWmRect r = QxWmTest_Rect(0, 0, 10, 10);
            Qx_WM_CreateWindow("w", &r, Qx_WM_GetDesktopWindow(), small);
        },
        QX_TEST_FATAL_AT("qx_private/qx_gui/qx_gui_wm.cpp", 301));
}

}  // namespace
