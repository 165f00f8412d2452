// Touch routing: the merge of samples the GUI thread has not yet taken, capture
// and monitor windows, the top swipe, the cover gesture and the top-swipe
// animation. The test thread is the GUI thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/switcher/switcher_main.h"
#include "qx_private/qx_gui/qx_gui_wm_private.h"
#include "qx_private/qx_gui/qx_wm.h"
#include "qx_private/qx_gui/tests/qx_gui_wm_env.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "tests/support/fake_clock.h"

namespace {

constexpr uint8_t kNone = 0, kDown = 1, kMove = 2, kUp = 3;

tQxWmTouchEvent Ev(uint8_t phase, uint16_t x = 100, uint8_t id = 23) {
    return tQxWmTouchEvent{static_cast<uint16_t>((id << 8) | (phase << 13)), x, 100};
}

std::vector<uint8_t> Phases(const tQxWmTouchRecord& r) {
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < r.count; ++i) {
        out.push_back(static_cast<uint8_t>((r.samples[i].event.flags >> 13) & 3));
    }
    return out;
}

// Runs what the GUI thread would: the queued wake-ups, then a frame.
void RunGui() {
    tQxVosMsgQueueHandle queue = Qx_WM_GetGuiQueue();
    uint8_t payload[32];
    uint16_t type = 0, subtype = 0;
    uint32_t time = 0;
    while (Qx_Vos_MsgQueueReceive(queue, 0, &type, &subtype, &time, payload, sizeof(payload), nullptr) == kqx_ok) {
        Qx_WM_ProcessMessage(type, subtype, time, payload);
    }
    Qx_WM_DrawFrame(0, 0, 0, 1);
}

void Touch(uint32_t type, int16_t x, int16_t y) {
    Qx_WM_InjectTouch(type, x, y, 1000);
    RunGui();
}

// The touch subtypes a window was sent, oldest first.
std::vector<uint32_t> TouchKinds(QxWmFakeOwner& owner) {
    std::vector<uint32_t> out;
    for (const QxWmTestMsg& m : owner.Received()) {
        if (m.code == kqx_wm_msg_touch) {
            out.push_back(m.word1);
        }
    }
    return out;
}

// The last few messages a window was sent, as code:subtype@y, oldest first.
std::string Tail(QxWmFakeOwner& owner) {
    const std::vector<QxWmTestMsg> got = owner.Received();
    std::string out;
    for (size_t i = got.size() > 6 ? got.size() - 6 : 0; i < got.size(); ++i) {
        out += " " + std::to_string(got[i].code) + ":" + std::to_string(got[i].word1) + "@" +
               std::to_string(got[i].word0 >> 16);
    }
    return out;
}

class WmTouch : public ::testing::Test {
protected:
    void SetUp() override { QxWmTest_StartHere(); }
};

TEST_F(WmTouch, SamplesMergeAsTheTableSaysAndTapsBehindATouchAreKept) {
    struct Case {
        const char* name;
        std::vector<uint8_t> in;
        std::vector<uint8_t> kept;
    };
    const Case cases[] = {
        {"down alone", {kDown}, {kDown}},
        {"moves merge, the up replaces the last move", {kDown, kMove, kMove, kUp}, {kDown, kUp}},
        {"a tap", {kDown, kUp}, {kDown, kUp}},
        {"a down after a move ends the earlier touch", {kMove, kDown}, {kUp, kDown}},
        {"a move after an up becomes a down", {kUp, kMove}, {kUp, kDown}},
        {"a second up replaces the first", {kDown, kUp, kUp}, {kDown, kUp}},
        {"a new touch behind a tap is kept", {kDown, kUp, kDown}, {kDown, kUp, kDown}},
        {"a tap behind an ended touch is kept", {kUp, kDown, kUp}, {kUp, kDown, kUp}},
        {"two taps", {kDown, kUp, kDown, kUp}, {kDown, kUp, kDown, kUp}},
        {"three taps while the GUI thread is busy",
         {kDown, kUp, kDown, kUp, kDown, kUp},
         {kDown, kUp, kDown, kUp, kDown, kUp}},
        {"a down while the first down is still buffered restarts", {kDown, kMove, kDown}, {kDown}},
        {"a move behind a buffered down and up is dropped", {kDown, kUp, kMove}, {kDown, kUp}},
    };
    for (const Case& c : cases) {
        WM_ResetTouchState();
        tQxWmTouchRecord record = {};
        for (uint8_t phase : c.in) {
            const tQxWmTouchEvent e = Ev(phase);
            WM_TouchRecordInsert(&record, &e, 0, 0, 5);
        }
        EXPECT_EQ(Phases(record), c.kept) << c.name;
    }
}

TEST_F(WmTouch, FirstSampleReportsAnEmptyBufferAndOtherFingersAreDropped) {
    WM_ResetTouchState();
    tQxWmTouchRecord record = {};
    const tQxWmTouchEvent down = Ev(kDown);
    EXPECT_TRUE(WM_TouchRecordInsert(&record, &down, 0, 0, 1));
    const tQxWmTouchEvent other = Ev(kUp, 100, 5);
    EXPECT_FALSE(WM_TouchRecordInsert(&record, &other, 0, 0, 2));
    EXPECT_EQ(Phases(record), std::vector<uint8_t>{kDown});
    // A cover-only sample with nothing else known.
    WM_ResetTouchState();
    tQxWmTouchRecord cover = {};
    EXPECT_TRUE(WM_TouchRecordInsert(&cover, nullptr, 1, 0, 3));
    EXPECT_EQ(Phases(cover), std::vector<uint8_t>{kNone});
    EXPECT_FALSE(WM_TouchRecordInsert(&cover, nullptr, 0, 0, 4)) << "no event and no cover is nothing";
    EXPECT_EQ(cover.count, 1);
}

TEST_F(WmTouch, CaptureKeepsDeliveringToTheWindowThatTookTheDown) {
    QxWmFakeOwner lower;
    QxWmFakeOwner upper;
    lower.SetVerdict(1);
    lower.Create(QxWmTest_Rect(0, 0, 336, 336));
    upper.Create(QxWmTest_Rect(0, 0, 336, 336));
    Touch(1, 150, 150);
    Touch(4, 160, 160);
    Touch(2, 160, 160);
    EXPECT_EQ(TouchKinds(upper), std::vector<uint32_t>{1}) << "it let the down pass";
    EXPECT_TRUE(lower.WaitCount(kqx_wm_msg_touch, 3));
    EXPECT_EQ(TouchKinds(lower), (std::vector<uint32_t>{1, 4, 2}));
    EXPECT_EQ(WM_GetTouchCaptureWindow(), 0) << "the up ends the capture";
}

// Two full-screen windows: the lower one takes the touches, the upper one
// watches them.
struct tCaptureAndWatcher {
    QxWmFakeOwner lower;
    QxWmFakeOwner upper;
    tQxWmHandle low = 0;
    tQxWmHandle up = 0;
    tCaptureAndWatcher() {
        lower.SetVerdict(1);
        upper.SetVerdict(2);
        low = lower.Create(QxWmTest_Rect(0, 0, 336, 336));
        up = upper.Create(QxWmTest_Rect(0, 0, 336, 336));
    }
};

TEST_F(WmTouch, WatchingWindowReceivesTheMovesBesideTheCapture) {
    tCaptureAndWatcher w;
    Touch(1, 150, 150);
    EXPECT_EQ(WM_GetTouchCaptureWindow(), w.low);
    EXPECT_EQ(WM_GetTouchMonitorWindow(), w.up);
    Touch(4, 160, 160);
    Touch(2, 160, 160);
    EXPECT_TRUE(w.upper.WaitCount(kqx_wm_msg_touch, 3));
    EXPECT_TRUE(w.lower.WaitCount(kqx_wm_msg_touch, 3));
    EXPECT_EQ(TouchKinds(w.upper), (std::vector<uint32_t>{1, 4, 2}));
    EXPECT_EQ(TouchKinds(w.lower), (std::vector<uint32_t>{1, 4, 2}));
}

// A window whose thread is busy while the finger sweeps on: the moves that
// would fill its queue are left out, so the release still reaches it (lost,
// the window would take the finger as still down) and so does the next touch.
TEST_F(WmTouch, ABurstOfMovesLeavesRoomInABusyWindowsQueueForTheRelease) {
    tCaptureAndWatcher w;
    for (QxWmFakeOwner* busy : {&w.lower, &w.upper}) {
        // The window that was not held in the last sweep may still be taking
        // its moves: the next touch is counted from that sweep's release on.
        ASSERT_TRUE(QxTest_WaitUntil([&] {
            const std::vector<uint32_t> kinds = TouchKinds(*busy);
            return kinds.empty() || kinds.back() == 2;
        }));
        const size_t before = TouchKinds(*busy).size();
        Touch(1, 150, 300);
        ASSERT_TRUE(busy->WaitCount(kqx_wm_msg_touch, before + 1));
        busy->Hold(true);
        for (int16_t y = 299; y > 60; --y) {
            Touch(4, 150, y);
        }
        Touch(2, 150, 60);
        busy->Hold(false);
        ASSERT_TRUE(QxTest_WaitUntil([&] {
            const std::vector<uint32_t> kinds = TouchKinds(*busy);
            return kinds.size() > before && kinds.back() == 2;
        })) << (busy == &w.lower ? "the capture" : "the watcher")
            << " never got the release";
        const std::vector<uint32_t> kinds = TouchKinds(*busy);
        EXPECT_EQ(kinds[before], 1u);
        EXPECT_EQ(std::count(kinds.begin() + before, kinds.end(), 4u) + 2, kinds.size() - before)
            << "moves between the down and the release";
        EXPECT_GT(std::count(kinds.begin() + before, kinds.end(), 4u), 20) << "the moves that fitted came";
    }
}

// Runs the GUI thread until the last message a window was sent is a move to
// (x, y); false when that never comes.
bool GuiUntilLastIsMoveTo(QxWmFakeOwner& owner, int16_t x, int16_t y) {
    const uint32_t at = (static_cast<uint32_t>(y) << 16) | static_cast<uint16_t>(x);  // x low, y high
    return QxTest_WaitUntil([&] {
        RunGui();
        const std::vector<QxWmTestMsg> got = owner.Received();
        return !got.empty() && got.back().code == kqx_wm_msg_touch && got.back().word1 == 4 && got.back().word0 == at;
    });
}

// The finger stops after a fast sweep while the window's thread is busy: the
// moves that did not fit are not all lost, the window is sent the finger's
// last place once its queue has room again, with no new touch to carry it.
// The watcher's thread may be busy through the first part of the sweep too
// and free again before the finger stops: each window holds back one move at
// most, so no older one reaches the capture after the place it stopped at.
TEST_F(WmTouch, AFingerHeldStillAfterABurstReachesABusyWindowWhereItStopped) {
    for (const bool watcher_busy_first : {false, true}) {
        SCOPED_TRACE(watcher_busy_first ? "the watcher busy through the first part" : "the capture busy alone");
        QxWmTest_StartHere();
        tCaptureAndWatcher w;
        Touch(1, 150, 300);
        ASSERT_EQ(TouchKinds(w.lower), std::vector<uint32_t>{1}) << "the down is offered and answered at once";
        w.lower.Hold(true);
        int16_t y = 299;
        if (watcher_busy_first) {
            w.upper.Hold(true);
            for (; y > 200; --y) {
                Touch(4, 150, y);
            }
            w.upper.Hold(false);
            ASSERT_TRUE(GuiUntilLastIsMoveTo(w.upper, 150, 201))
                << "the watcher never caught up; it last saw" << Tail(w.upper);
        }
        for (; y > 60; --y) {
            Touch(4, 150, y);
        }
        w.lower.Hold(false);
        ASSERT_TRUE(GuiUntilLastIsMoveTo(w.lower, 150, 61))
            << "the window never saw the finger where it stopped; it last saw" << Tail(w.lower);
        Touch(2, 150, 61);
    }
}

TEST_F(WmTouch, DownOutsideAWindowGoesToTheWindowsUnderThePoint) {
    QxWmFakeOwner left;
    QxWmFakeOwner right;
    left.SetVerdict(1);
    right.SetVerdict(1);
    left.Create(QxWmTest_Rect(0, 0, 168, 336));
    right.Create(QxWmTest_Rect(168, 0, 168, 336));
    Touch(1, 20, 100);
    Touch(2, 20, 100);
    EXPECT_TRUE(left.WaitCount(kqx_wm_msg_touch, 2));
    EXPECT_EQ(TouchKinds(right), std::vector<uint32_t>{}) << "the upper window is not under the point";
}

class WmTopSwipe : public WmTouch {
protected:
    void SetUp() override {
        WmTouch::SetUp();
        switcher_ = Qx_Vos_MsgQueueCreate("swq", 20, 32);
        context_.queue = switcher_;
        Switcher_Main_SetQueue(switcher_);
    }
    void TearDown() override {
        Switcher_Main_SetQueue(0);
        Qx_Vos_MsgQueueDelete(switcher_);
    }
    struct Swipe {
        uint16_t subtype;
        int32_t x;
        int32_t y;
    };
    std::vector<Swipe> Swipes() {
        std::vector<Swipe> out;
        int32_t p[8] = {};
        uint16_t type = 0, subtype = 0;
        uint32_t time = 0;
        while (Qx_Vos_MsgQueueReceive(switcher_, 0, &type, &subtype, &time, p, sizeof(p), nullptr) == kqx_ok) {
            if (type == kqx_msg_swipe) {
                out.push_back(Swipe{subtype, p[0], p[1]});
            }
        }
        return out;
    }
    tQxVosMsgQueueHandle switcher_ = 0;
    tQxGuiAppContext context_ = {};
};

TEST_F(WmTopSwipe, DownwardSwipeFromTheTopReachesTheSwitcherAndMarksTheUp) {
    QxWmFakeOwner app;
    app.SetVerdict(1);
    app.Create(QxWmTest_Rect(0, 0, 336, 336));
    Touch(1, 100, 10);
    Touch(4, 104, 60);
    const auto swipes = Swipes();
    ASSERT_EQ(swipes.size(), 1u);
    EXPECT_EQ(swipes[0].subtype, 2);
    EXPECT_EQ(swipes[0].x, 104);
    EXPECT_EQ(swipes[0].y, 60);
    Touch(2, 104, 90);
    EXPECT_TRUE(app.WaitCount(kqx_wm_msg_touch, 3));
    EXPECT_EQ(TouchKinds(app), (std::vector<uint32_t>{1, 4, 32}));
    EXPECT_TRUE(Swipes().empty()) << "one report per swipe";
}

TEST_F(WmTopSwipe, OnlyADownwardMoveFromTheTopBandIsASwipe) {
    struct Case {
        const char* name;
        int16_t down_x, down_y, move_x, move_y;
    };
    const Case cases[] = {
        {"left of the band", 20, 10, 24, 80},
        {"below the band", 100, 40, 104, 120},
        {"sideways first", 100, 10, 140, 30},
    };
    QxWmFakeOwner app;
    app.SetVerdict(1);
    app.Create(QxWmTest_Rect(0, 0, 336, 336));
    for (const Case& c : cases) {
        Touch(1, c.down_x, c.down_y);
        Touch(4, c.move_x, c.move_y);
        Touch(4, c.move_x, static_cast<int16_t>(c.move_y + 80));
        Touch(2, c.move_x, static_cast<int16_t>(c.move_y + 80));
        EXPECT_TRUE(Swipes().empty()) << c.name;
    }
}

TEST_F(WmTouch, PalmSendsCoverToEveryWindowAndSilencesTouches) {
    QxWmFakeOwner a;
    QxWmFakeOwner b;
    a.SetVerdict(1);
    a.Create(QxWmTest_Rect(0, 0, 336, 336));
    b.Create(QxWmTest_Rect(0, 0, 336, 336));
    Qx_WM_SetCoverGestureEnabled(1);
    WM_TouchCallback(nullptr, 1, 0, 10);
    RunGui();
    EXPECT_TRUE(a.WaitCount(kqx_wm_msg_cover, 1));
    EXPECT_TRUE(b.WaitCount(kqx_wm_msg_cover, 1));
    Touch(1, 100, 100);
    Touch(2, 100, 100);
    EXPECT_TRUE(TouchKinds(a).empty());
    EXPECT_TRUE(TouchKinds(b).empty());
}

TEST_F(WmTouch, TopSwipeAnimationStepsEvery25MsAndEndsWithOneNotice) {
    FakeClock_Install(1700000000, 0);
    tQxVosMsgQueueHandle owner = Qx_Vos_MsgQueueCreate("animq", 20, 32);
    const tQxWmRect rect = QxWmTest_Rect(0, 0, 336, 336);
    tQxWmHandle w = Qx_WM_CreateWindow("anim", &rect, Qx_WM_GetDesktopWindow(), owner);
    ASSERT_GT(w, 0);
    ASSERT_EQ(Qx_WM_StartTopswipeAnimation(w, 300), kqx_ok);
    EXPECT_EQ(Qx_WM_StartTopswipeAnimation(w, 300), kqx_ok) << "a running animation is left alone";
    // Worked out from the easing's definition for t = k/12.
    const int16_t expected[] = {0, 3, 17, 49, 114, 194, 250, 285, 307, 321, 330, 334, 336};
    for (int k = 0; k <= 12; ++k) {
        if (k > 0) {
            FakeClock_AdvanceMs(25);
        }
        Qx_WM_ProcessMessage(kqx_msg_timer, QX_WM_TIMER_TOPSWIPE, 0, nullptr);
        tQxWmRect now{};
        ASSERT_EQ(Qx_WM_GetWindowRect(w, &now), kqx_ok);
        EXPECT_NEAR(now.y, expected[k], k == 6 || k == 12 ? 0 : 1) << "step " << k;
    }
    Qx_WM_ProcessMessage(kqx_msg_timer, QX_WM_TIMER_TOPSWIPE, 0, nullptr);
    int notices = 0;
    uint8_t payload[32];
    uint16_t type = 0, subtype = 0;
    uint32_t time = 0;
    while (Qx_Vos_MsgQueueReceive(owner, 0, &type, &subtype, &time, payload, sizeof(payload), nullptr) == kqx_ok) {
        notices += type == kqx_msg_window && subtype == 11 ? 1 : 0;
    }
    EXPECT_EQ(notices, 1);
    Qx_WM_DeleteWindow(w);
    Qx_Vos_MsgQueueDelete(owner);
    FakeClock_Uninstall();
}

}  // namespace
