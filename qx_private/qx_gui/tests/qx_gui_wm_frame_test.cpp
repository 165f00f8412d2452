// Frames against fake owners: what is ticked, painted and presented, and the
// GUI loop's rhythm of redraw ticks.
#include <gtest/gtest.h>

#include <cstring>

#include "products/common/src/qx_gui/qx_gui_thread.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_window_shell.h"
#include "qx_private/qx_gui/qx_gui_wm_private.h"
#include "qx_private/qx_gui/qxutil_gfx.h"
#include "qx_private/qx_gui/tests/qx_gui_wm_env.h"
#include "qx_private/qx_include/qx_msg_types.h"

namespace {

// Desktop paints show up as fills of opaque black over the paint rectangle.
std::mutex g_fill_mutex;
std::vector<tQxGfxRect> g_desktop_fills;
void prv_record_commands(uint32_t primitive, const void* commands, uint32_t count, uint32_t size) {
    (void)primitive;
    if (size != sizeof(tQxGfxFillCmd) || count != 1) {
        return;
    }
    tQxGfxFillCmd cmd;
    memcpy(&cmd, commands, sizeof(cmd));
    if (cmd.kind == kqx_gfx_cmd_fill && cmd.colour == 255) {
        std::lock_guard<std::mutex> lock(g_fill_mutex);
        g_desktop_fills.push_back(cmd.destination);
    }
}
const tQxGfxDriverRecorder g_recorder = {prv_record_commands, nullptr};

size_t prv_desktop_paints() {
    std::lock_guard<std::mutex> lock(g_fill_mutex);
    return g_desktop_fills.size();
}

bool prv_same(const tQxWmRect& a, const tQxWmRect& b) { return memcmp(&a, &b, sizeof(a)) == 0; }

// The paint rectangles an owner was sent, oldest first.
std::vector<tQxWmRect> prv_paints(QxWmFakeOwner& owner) {
    std::vector<tQxWmRect> out;
    for (const QxWmTestMsg& m : owner.Received()) {
        if (m.code == kqx_wm_msg_paint) {
            out.push_back(m.rect);
        }
    }
    return out;
}

const tQxWmRect kScreen = {0, 0, 336, 336};

class WmFrame : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_GfxDriver_SetRecorder(&g_recorder);
        QxWmTest_StartHere();
    }
    void TearDown() override { Qx_GfxDriver_SetRecorder(nullptr); }
    // Draws the frame that start-up leaves due and forgets what it painted.
    void Settle(std::initializer_list<QxWmFakeOwner*> owners) {
        QxWmTest_Frame();
        for (QxWmFakeOwner* o : owners) {
            o->WaitCount(kqx_wm_msg_paint, 1);
        }
        base_paints = prv_desktop_paints();
    }
    size_t base_paints = 0;
};

TEST_F(WmFrame, NothingDirtySendsNothing) {
    QxWmFakeOwner owner;
    tQxWmHandle w = owner.Create(QxWmTest_Rect(0, 0, 100, 100));
    Settle({&owner});
    size_t seen = owner.Received().size();
    const uint32_t clears = QxWmTestShell::clears.load();
    tQxDirtyRect rect = QxWmTest_Frame();
    EXPECT_EQ(rect.width, 0);
    EXPECT_EQ(owner.Received().size(), seen);
    EXPECT_EQ(prv_desktop_paints(), base_paints);
    // The screen keeps the frame shown: nothing clears it.
    EXPECT_EQ(QxWmTestShell::clears.load(), clears);
    // A frame with content clears it once, before its paints.
    ASSERT_EQ(Qx_WM_InvalidateRect(w, nullptr, 0), kqx_ok);
    rect = QxWmTest_Frame();
    EXPECT_NE(rect.width, 0);
    EXPECT_EQ(QxWmTestShell::clears.load(), clears + 1);
}

TEST_F(WmFrame, FullScreenOpaqueWindowHidesTheDesktop) {
    QxWmFakeOwner owner;
    tQxWmHandle w = owner.Create(kScreen);
    Settle({&owner});
    ASSERT_EQ(Qx_WM_InvalidateRect(w, nullptr, 0), kqx_ok);
    tQxDirtyRect rect = QxWmTest_Frame();
    EXPECT_EQ(rect.width, 336);
    EXPECT_EQ(rect.height, 336);
    std::vector<tQxWmRect> paints = prv_paints(owner);
    ASSERT_EQ(paints.size(), 2u);
    EXPECT_TRUE(prv_same(paints[1], kScreen));
    EXPECT_EQ(owner.Count(kqx_wm_msg_tick), 2u);
    EXPECT_EQ(prv_desktop_paints(), base_paints);
}

TEST_F(WmFrame, SmallInvalidationRepaintsEveryResumedWindowWhole) {
    QxWmFakeOwner owner;
    tQxWmHandle low = owner.Create(QxWmTest_Rect(0, 0, 200, 200));
    tQxWmHandle high = owner.Create(QxWmTest_Rect(100, 100, 200, 200));
    owner.Create(QxWmTest_Rect(0, 250, 50, 50), 0, false);  // paused: never painted
    (void)high;
    Settle({&owner});
    size_t before = prv_paints(owner).size();
    tQxWmRect small = QxWmTest_Rect(0, 0, 10, 10);
    ASSERT_EQ(Qx_WM_InvalidateRect(low, &small, 0), kqx_ok);
    QxWmTest_Frame();
    std::vector<tQxWmRect> paints = prv_paints(owner);
    ASSERT_EQ(paints.size(), before + 2);
    EXPECT_TRUE(prv_same(paints[before], QxWmTest_Rect(0, 0, 200, 200)));
    EXPECT_TRUE(prv_same(paints[before + 1], QxWmTest_Rect(100, 100, 200, 200)));
    ASSERT_EQ(prv_desktop_paints(), base_paints + 1);
    std::lock_guard<std::mutex> lock(g_fill_mutex);
    tQxGfxRect fill = g_desktop_fills.back();
    EXPECT_EQ(fill.width, 336);
    EXPECT_EQ(fill.height, 336);
}

TEST_F(WmFrame, InvalidationDuringTheTickJoinsThatFrame) {
    QxWmFakeOwner owner;
    tQxWmHandle w = owner.Create(kScreen);
    Settle({&owner});
    // Only the top half is dirty when the frame starts; the owner's animation adds
    // the bottom half while it handles its pre-frame tick.
    owner.OnTick([](tQxWmHandle target) {
        tQxWmRect bottom = QxWmTest_Rect(0, 168, 336, 168);
        Qx_WM_InvalidateRect(target, &bottom, 0);
    });
    tQxWmRect top = QxWmTest_Rect(0, 0, 336, 168);
    ASSERT_EQ(Qx_WM_InvalidateRect(w, &top, 0), kqx_ok);
    QxWmTest_Frame();
    std::vector<tQxWmRect> paints = prv_paints(owner);
    EXPECT_TRUE(prv_same(paints.back(), kScreen));
    // Both halves together cover the screen: the desktop stays unpainted.
    EXPECT_EQ(prv_desktop_paints(), base_paints);
}

TEST_F(WmFrame, SilentWindowCostsOneWaitThenIsPassedOverUntilItAnswers) {
    QxWmFakeOwner silent(false);
    QxWmFakeOwner live;
    tQxWmHandle s = silent.Create(kScreen);
    tQxWmHandle l = live.Create(QxWmTest_Rect(0, 0, 50, 50));
    ASSERT_EQ(Qx_WM_InvalidateRect(s, nullptr, 0), kqx_ok);
    QxWmTest_Frame();  // waits out the silent window's tick once
    EXPECT_EQ(silent.Count(kqx_wm_msg_tick), 1u);
    EXPECT_EQ(silent.Count(kqx_wm_msg_paint), 0u);
    EXPECT_GE(prv_paints(live).size(), 1u);
    // It no longer hides the desktop, and later frames do not wait for it.
    size_t desktop_before = prv_desktop_paints();
    size_t live_before = prv_paints(live).size();
    ASSERT_EQ(Qx_WM_InvalidateRect(s, nullptr, 0), kqx_ok);
    ASSERT_EQ(Qx_WM_InvalidateRect(l, nullptr, 0), kqx_ok);
    QxWmTest_Frame();
    EXPECT_EQ(silent.Received().size(), 1u);
    EXPECT_EQ(prv_paints(live).size(), live_before + 1);
    EXPECT_EQ(prv_desktop_paints(), desktop_before + 1);
    bool visible = true;
    ASSERT_EQ(Qx_WM_IsWindowVisible(s, &visible), kqx_ok);
    EXPECT_FALSE(visible);
    // Its late answer brings it back, repainted whole.
    silent.SetAutoAnswer(true);
    silent.Answer();
    ASSERT_TRUE(QxTest_WaitUntil([] {
        uint32_t used = 0;
        Qx_Vos_MsgQueueGetCounts(Qx_WM_GetGuiQueue(), &used, nullptr);
        return used > 0;
    }));
    uint8_t payload[32];
    uint16_t type = 0, subtype = 0;
    uint32_t time = 0;
    while (Qx_Vos_MsgQueueReceive(Qx_WM_GetGuiQueue(), 0, &type, &subtype, &time, payload, sizeof(payload), nullptr) ==
           kqx_ok) {
        Qx_WM_ProcessMessage(type, subtype, time, payload);
    }
    QxWmTest_Frame();
    std::vector<tQxWmRect> paints = prv_paints(silent);
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_TRUE(prv_same(paints[0], kScreen));
}

TEST_F(WmFrame, SeeThroughAndTransparentWindowsNeverOcclude) {
    QxWmFakeOwner owner;
    tQxWmHandle w = owner.Create(kScreen);
    ASSERT_EQ(Qx_WM_SetWindowSeeThrough(w, 1), kqx_ok);
    Settle({&owner});
    size_t before = prv_desktop_paints();
    ASSERT_EQ(Qx_WM_InvalidateRect(w, nullptr, 0), kqx_ok);
    QxWmTest_Frame();
    // The whole-screen union is not covered by an opaque window: the desktop is repainted.
    EXPECT_EQ(prv_desktop_paints(), before + 1);
}

// A state change that reaches a window after it answered its tick (from another
// thread, here the upper window's owner) gets that window a second tick in the
// same frame; a window's own invalidation while it handles its tick does not.
TEST_F(WmFrame, DirtAfterAWindowsTickGetsItASecondTickBeforeThePaint) {
    QxWmFakeOwner lower_owner;
    QxWmFakeOwner upper_owner;
    tQxWmHandle lower = lower_owner.Create(kScreen);
    tQxWmHandle upper = upper_owner.Create(QxWmTest_Rect(0, 0, 100, 100));
    Settle({&lower_owner, &upper_owner});
    upper_owner.OnTick([lower](tQxWmHandle self) {
        Qx_WM_InvalidateRect(self, nullptr, 0);
        Qx_WM_InvalidateRect(lower, nullptr, 0);
    });
    const uint32_t lower_ticks = lower_owner.Count(kqx_wm_msg_tick);
    const uint32_t upper_ticks = upper_owner.Count(kqx_wm_msg_tick);
    ASSERT_EQ(Qx_WM_InvalidateRect(lower, nullptr, 0), kqx_ok);
    QxWmTest_Frame();
    EXPECT_EQ(lower_owner.Count(kqx_wm_msg_tick), lower_ticks + 2);
    EXPECT_EQ(upper_owner.Count(kqx_wm_msg_tick), upper_ticks + 1);
    // The second tick comes before the frame's paint.
    std::vector<uint32_t> codes = lower_owner.Codes();
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes[codes.size() - 3], static_cast<uint32_t>(kqx_wm_msg_tick));
    EXPECT_EQ(codes[codes.size() - 2], static_cast<uint32_t>(kqx_wm_msg_tick));
    EXPECT_EQ(codes.back(), static_cast<uint32_t>(kqx_wm_msg_paint));
}

// Dirt that reaches a window after its owner answered the tick, before the GUI
// thread has gone on (the owner moved on to its next message at once), is a
// change that tick did not see: the window is ticked again before its paint.
TEST_F(WmFrame, DirtRightAfterTheTickAnswerGetsASecondTickBeforeThePaint) {
    QxWmFakeOwner owner;
    tQxWmHandle w = owner.Create(QxWmTest_Rect(0, 0, 100, 100));
    Settle({&owner});
    const uint32_t ticks = owner.Count(kqx_wm_msg_tick);
    owner.AfterTickAnswer([ticks](tQxWmHandle self, uint32_t n) {
        if (n == ticks + 1) {
            tQxWmRect more = QxWmTest_Rect(50, 50, 10, 10);
            Qx_WM_InvalidateRect(self, &more, 0);
        }
    });
    tQxWmRect first = QxWmTest_Rect(0, 0, 10, 10);
    ASSERT_EQ(Qx_WM_InvalidateRect(w, &first, 0), kqx_ok);
    QxWmTest_Frame();
    ASSERT_TRUE(owner.WaitCount(kqx_wm_msg_paint, 2));
    std::vector<uint32_t> codes = owner.Codes();
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(owner.Count(kqx_wm_msg_tick), ticks + 2);
    EXPECT_EQ(codes[codes.size() - 3], static_cast<uint32_t>(kqx_wm_msg_tick));
    EXPECT_EQ(codes[codes.size() - 2], static_cast<uint32_t>(kqx_wm_msg_tick));
    EXPECT_EQ(codes.back(), static_cast<uint32_t>(kqx_wm_msg_paint));
}

// Dirt that reaches a window from another owner while a later window's second
// tick is awaited comes too late for this frame's ticks: the window is painted
// and stays dirty, so the next frame ticks it before painting it again; the
// frame after that has nothing left to do.
TEST_F(WmFrame, DirtTooLateForThisFramesTicksIsTickedInTheNextFrame) {
    QxWmFakeOwner lower_owner;
    QxWmFakeOwner upper_owner;
    tQxWmHandle lower = lower_owner.Create(kScreen);
    tQxWmHandle upper = upper_owner.Create(QxWmTest_Rect(0, 0, 100, 100));
    Settle({&lower_owner, &upper_owner});
    const uint32_t upper_ticks = upper_owner.Count(kqx_wm_msg_tick);
    upper_owner.AfterTickAnswer([upper_ticks, lower](tQxWmHandle self, uint32_t n) {
        if (n == upper_ticks + 1) {
            Qx_WM_InvalidateRect(self, nullptr, 0);  // earns the upper window its second tick
        } else if (n == upper_ticks + 2) {
            Qx_WM_InvalidateRect(lower, nullptr, 0);  // the lower one's second-pass turn is past
        }
    });
    const uint32_t lower_ticks = lower_owner.Count(kqx_wm_msg_tick);
    const size_t lower_paints = prv_paints(lower_owner).size();
    ASSERT_EQ(Qx_WM_InvalidateRect(lower, nullptr, 0), kqx_ok);
    ASSERT_EQ(Qx_WM_InvalidateRect(upper, nullptr, 0), kqx_ok);
    QxWmTest_Frame();
    ASSERT_TRUE(lower_owner.WaitCount(kqx_wm_msg_paint, static_cast<uint32_t>(lower_paints + 1)));
    EXPECT_EQ(upper_owner.Count(kqx_wm_msg_tick), upper_ticks + 2);
    EXPECT_EQ(lower_owner.Count(kqx_wm_msg_tick), lower_ticks + 1);

    EXPECT_EQ(QxWmTest_Frame().width, 336);
    ASSERT_TRUE(lower_owner.WaitCount(kqx_wm_msg_paint, static_cast<uint32_t>(lower_paints + 2)));
    std::vector<uint32_t> codes = lower_owner.Codes();
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(lower_owner.Count(kqx_wm_msg_tick), lower_ticks + 2);
    EXPECT_EQ(codes[codes.size() - 2], static_cast<uint32_t>(kqx_wm_msg_tick));
    EXPECT_EQ(codes.back(), static_cast<uint32_t>(kqx_wm_msg_paint));

    EXPECT_EQ(QxWmTest_Frame().width, 0);
}

// An opaque window over another hides it; made not opaque, it lets it show:
// what lay under it is drawn again at once, and switching back hides it again.
TEST_F(WmFrame, OpacitySwitchRevealsAndHidesTheWindowBelow) {
    QxWmFakeOwner owner;
    QxWmFakeOwner top_owner;
    owner.Create(kScreen);
    tQxWmHandle top = top_owner.Create(kScreen);
    Settle({&top_owner});
    const size_t hidden_paints = prv_paints(owner).size();
    uint8_t see_through = 9;

    ASSERT_EQ(Qx_WM_SetWindowOpaque(top, 0), kqx_ok);
    ASSERT_EQ(Qx_WM_GetWindowSeeThrough(top, &see_through), kqx_ok);
    EXPECT_EQ(see_through, 1);
    QxWmTest_Frame();
    ASSERT_EQ(prv_paints(owner).size(), hidden_paints + 1);
    EXPECT_TRUE(prv_same(prv_paints(owner).back(), kScreen));
    // The same state again asks for nothing.
    ASSERT_EQ(Qx_WM_SetWindowOpaque(top, 0), kqx_ok);
    EXPECT_EQ(QxWmTest_Frame().width, 0);

    ASSERT_EQ(Qx_WM_SetWindowOpaque(top, 1), kqx_ok);
    ASSERT_EQ(Qx_WM_GetWindowSeeThrough(top, &see_through), kqx_ok);
    EXPECT_EQ(see_through, 0);
    const size_t top_paints = prv_paints(top_owner).size();
    QxWmTest_Frame();
    EXPECT_EQ(prv_paints(top_owner).size(), top_paints + 1);
    EXPECT_EQ(prv_paints(owner).size(), hidden_paints + 1);
    EXPECT_EQ(Qx_WM_SetWindowOpaque(0x7FFF, 1), kqx_object_unavailable);
}

// ---- the loop's rhythm ----

class WmLoop : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_GfxDriver_SetRecorder(&g_recorder);
        QxWmTest_StartLoop(false);
        ASSERT_TRUE(QxWmTest_WaitLoopIdle());
    }
    void TearDown() override { Qx_GfxDriver_SetRecorder(nullptr); }
};

TEST_F(WmLoop, DirtyWithoutTickDrawsNothingAndTheNextTickOneFrame) {
    Qx_ServiceSdl_DisplayOff(1);
    QxWmFakeOwner owner;
    // Creating and resuming the window dirties the screen and asks for a frame;
    // without a redraw tick the loop only switches the ticks on.
    owner.Create(QxWmTest_Rect(0, 0, 100, 100));
    ASSERT_TRUE(QxTest_WaitUntil([] { return Qx_ServiceSdl_IsDisplayOn(); }));
    ASSERT_TRUE(QxWmTest_WaitLoopIdle());
    EXPECT_EQ(QxWmTestShell::presents.load(), 0u);
    EXPECT_EQ(prv_paints(owner).size(), 0u);
    QxWmTest_PostTick();
    ASSERT_TRUE(QxTest_WaitUntil([] { return QxWmTestShell::presents.load() == 1; }));
    ASSERT_TRUE(QxWmTest_WaitLoopIdle());
    EXPECT_EQ(prv_paints(owner).size(), 1u);
    // A tick taken switches the ticks off; with nothing dirty the next one draws nothing.
    EXPECT_FALSE(Qx_ServiceSdl_IsDisplayOn());
    QxWmTest_PostTick();
    ASSERT_TRUE(QxWmTest_WaitLoopIdle());
    EXPECT_EQ(QxWmTestShell::presents.load(), 1u);
    EXPECT_EQ(prv_paints(owner).size(), 1u);
}

// The test thread is the GUI thread here and turns the loop by hand.
class WmLoopByHand : public WmFrame {};

TEST_F(WmLoopByHand, BurstOfMessagesIsHandledBeforeTheFrame) {
    QxWmFakeOwner owner;
    tQxWmHandle w = owner.Create(QxWmTest_Rect(0, 0, 100, 100));
    Settle({&owner});
    tQxVosMsgQueueHandle queue = Qx_WM_GetGuiQueue();
    QxWmTest_PostTick();
    for (int i = 0; i < 9; ++i) {
        tQxWmMsg msg{};
        msg.code = kqx_wm_msg_key;
        msg.target = Qx_WM_GetDesktopWindow();
        ASSERT_EQ(Qx_Vos_MsgQueueSend(queue, kqx_msg_window, 0, 0, &msg, sizeof(msg)), kqx_ok);
    }
    ASSERT_EQ(Qx_WM_InvalidateRect(w, nullptr, 0), kqx_ok);
    uint32_t presents = QxWmTestShell::presents.load();
    size_t paints = prv_paints(owner).size();
    for (int i = 0; i < 10; ++i) {
        Qx_Gui_LoopOnce(queue);
        EXPECT_EQ(QxWmTestShell::presents.load(), presents) << "after message " << i;
    }
    EXPECT_EQ(prv_paints(owner).size(), paints);
    uint32_t used = 1;
    ASSERT_EQ(Qx_Vos_MsgQueueGetCounts(queue, &used, nullptr), kqx_ok);
    EXPECT_EQ(used, 0u);
    // The queue ran dry: the next turn draws, presents, and then waits for a message.
    std::thread waker([queue, presents] {
        ASSERT_TRUE(QxTest_WaitUntil([presents] { return QxWmTestShell::presents.load() == presents + 1; }));
        Qx_Vos_MsgQueueSend(queue, kqx_msg_internal, kqx_gui_wake_button, 0, nullptr, 0);
    });
    Qx_Gui_LoopOnce(queue);
    waker.join();
    EXPECT_EQ(prv_paints(owner).size(), paints + 1);
}

}  // namespace
