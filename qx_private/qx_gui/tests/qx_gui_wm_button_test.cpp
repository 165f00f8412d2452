// Button routing, draw gating and snapshots against fake owners. The test
// thread is the GUI thread, except where the display must change state.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "qx_private/qx_gui/qx_gui_wm_private.h"
#include "qx_private/qx_gui/tests/qx_gui_wm_env.h"
#include "qx_private/qx_include/qx_msg_types.h"

namespace {

// Stands in for one turn of the GUI loop. It empties the queue until a receive fails, then sends a
// redraw tick and draws a frame. Injected buttons reach their windows only after this has run, so
// the cases call it after injecting.
void RunGui() {
    tQxVosMsgQueueHandle queue = Qx_WM_GetGuiQueue();
    uint8_t payload[32];
    uint16_t type = 0, subtype = 0;
    uint32_t time = 0;
    while (Qx_Vos_MsgQueueReceive(queue, 0, &type, &subtype, &time, payload, sizeof(payload), nullptr) == kqx_ok) {
        Qx_WM_ProcessMessage(type, subtype, time, payload);
    }
    Qx_WM_ProcessMessage(kqx_msg_internal, kqx_gui_wake_redraw_tick, 0, nullptr);
    Qx_WM_DrawFrame(0, 0, 0, 1);
}

// In the words used here 0x08 and 0x40 are press and release of button 0, and 0x0A and 0x42 the
// same for button 2. The state is the set of buttons down as sent along with that message.
struct Button {
    uint32_t word;
    uint32_t state;
};
// Picks the button messages out of everything the owner received, in order of arrival. Only the
// low 16 bits of the second word are kept as the state.
std::vector<Button> Buttons(QxWmFakeOwner& owner) {
    std::vector<Button> out;
    for (const QxWmTestMsg& m : owner.Received()) {
        if (m.code == kqx_wm_msg_button) {
            out.push_back(Button{m.word0, m.word1 & 0xFFFF});
        }
    }
    return out;
}
std::vector<uint32_t> Words(QxWmFakeOwner& owner) {
    std::vector<uint32_t> out;
    for (const Button& b : Buttons(owner)) {
        out.push_back(b.word);
    }
    return out;
}

class WmButtons : public ::testing::Test {
protected:
    void SetUp() override { QxWmTest_StartHere(); }
};

// All three words are queued before the loop runs once. They must not be merged into a final
// state, or the window would miss a full release and press.
TEST_F(WmButtons, PressReleasePressArrivingTogetherAreAllDeliveredInOrder) {
    QxWmFakeOwner app;
    app.SetVerdict(1);
    app.Create(QxWmTest_Rect(0, 0, 336, 336));
    Qx_WM_InjectButton(0x08);
    Qx_WM_InjectButton(0x40);
    Qx_WM_InjectButton(0x08);
    RunGui();
    ASSERT_TRUE(app.WaitCount(kqx_wm_msg_button, 3));
    EXPECT_EQ(Words(app), (std::vector<uint32_t>{0x08, 0x40, 0x08}));
}

// The press makes the lower window the focus for button 0. The upper window, created afterwards,
// takes the release, yet the lower one must get it too, or it would go on believing that the
// button is down.
TEST_F(WmButtons, WindowThatTookThePressAlsoGetsTheReleaseTakenAbove) {
    QxWmFakeOwner lower;
    lower.SetVerdict(1);
    tQxWmHandle low = lower.Create(QxWmTest_Rect(0, 0, 336, 336));
    Qx_WM_InjectButton(0x08);
    RunGui();
    EXPECT_EQ(WM_GetButtonFocusWindow(0), low);
    QxWmFakeOwner upper;
    upper.SetVerdict(1);
    upper.Create(QxWmTest_Rect(0, 0, 336, 336));
    Qx_WM_InjectButton(0x40);
    RunGui();
    ASSERT_TRUE(lower.WaitCount(kqx_wm_msg_button, 2));
    EXPECT_EQ(Words(lower), (std::vector<uint32_t>{0x08, 0x40}));
    EXPECT_EQ(Words(upper), std::vector<uint32_t>{0x40});
    EXPECT_EQ(WM_GetButtonFocusWindow(0), 0) << "the release ends the focus";
}

// With no application window present the press falls through to the desktop. Focus is kept per
// button, so it is read with index 2 here.
TEST_F(WmButtons, PressTakenByTheDesktopMakesItTheFocus) {
    Qx_WM_InjectButton(0x0A);
    RunGui();
    EXPECT_EQ(WM_GetButtonFocusWindow(2), Qx_WM_GetDesktopWindow());
    Qx_WM_InjectButton(0x42);
    RunGui();
    EXPECT_EQ(WM_GetButtonFocusWindow(2), 0);
}

TEST_F(WmButtons, ChordBitLivesUntilBothReleasesAreDelivered) {
    QxWmFakeOwner app;
    app.SetVerdict(1);
    app.Create(QxWmTest_Rect(0, 0, 336, 336));
    Qx_WM_InjectButton(0x08);
    RunGui();
    Qx_WM_InjectButton(0x0A);
    RunGui();
    ASSERT_TRUE(app.WaitCount(kqx_wm_msg_button, 2));
    // Down bits: button 0 is bit 1, button 2 bit 3; the chord is bit 0.
    EXPECT_EQ(Buttons(app)[0].state, 0x02u);
    // 0x0B is the chord bit 0x01 plus 0x02 for button 0 and 0x08 for button 2.
    EXPECT_EQ(Buttons(app)[1].state, 0x0Bu);
    Qx_WM_InjectButton(0x40);
    RunGui();
    // Releasing button 0 clears its own bit but leaves the chord bit, so the state is 0x09 until
    // button 2 is up as well.
    EXPECT_EQ(WM_GetButtonState(), QX_WM_BUTTON_CHORD | 0x08) << "held while button 2 is down";
    Qx_WM_InjectButton(0x42);
    RunGui();
    EXPECT_EQ(WM_GetButtonState(), 0);
}

TEST(WmButtonsDisplay, PressWithTheDisplayOffWaitsForTheDisplay) {
    QxWmTest_StartLoop(true);
    QxWmFakeOwner app;
    app.SetVerdict(1);
    app.Create(QxWmTest_Rect(0, 0, 336, 336));
    ASSERT_EQ(Qx_WM_DisplayOff(), kqx_ok);
    Qx_WM_InjectButton(0x08);
    // Waiting for the loop to go idle gives the press its chance to be handled, so the empty list
    // below means it was held back and not merely late.
    ASSERT_TRUE(QxWmTest_WaitLoopIdle());
    EXPECT_TRUE(Buttons(app).empty()) << "no frame runs while the display is off";
    ASSERT_EQ(Qx_WM_DisplayOn(), kqx_ok);
    // The display-on transition may bring the frame before or after this wake.
    Qx_WM_InjectButton(0x40);
    ASSERT_TRUE(app.WaitCount(kqx_wm_msg_button, 2));
    const auto got = Buttons(app);
    EXPECT_EQ(got[0].word, 0x08u);
    // Bit 0x10 travels with the delayed press, so a window can tell it from one made while the
    // display was on.
    EXPECT_EQ(got[0].state & 0x10u, 0x10u) << "pressed while the display was off";
    EXPECT_EQ(got[1].word, 0x40u);
}

class WmGating : public ::testing::Test {
protected:
    void SetUp() override { QxWmTest_StartHere(); }
};

TEST_F(WmGating, FirstFrameWithContentIsDrawnAndLaterOnesAreHeld) {
    QxWmFakeOwner app;
    tQxWmHandle w = app.Create(QxWmTest_Rect(0, 0, 336, 336));
    // Draws what creating the window left pending, so the next frame depends on the invalidation
    // alone.
    QxWmTest_Frame();
    Qx_WM_GateSystemDraws(1);
    Qx_WM_GateSystemDraws(1);
    // State 2 is the armed gate, which still lets one frame with content pass. That frame moves it
    // to 1, where drawing is held.
    EXPECT_EQ(WM_GetGatingState(), 2);
    Qx_WM_InvalidateRect(w, nullptr, 0);
    EXPECT_GT(QxWmTest_Frame().width, 0) << "the armed gate lets one frame through";
    EXPECT_EQ(WM_GetGatingState(), 1);
    Qx_WM_InvalidateRect(w, nullptr, 0);
    EXPECT_EQ(QxWmTest_Frame().width, 0) << "then holds the screen";
    Qx_WM_GateSystemDraws(0);
    // No new invalidation is made here. The area marked while the gate was closed is kept and
    // drawn as soon as it opens.
    EXPECT_GT(QxWmTest_Frame().width, 0) << "disabling lets the waiting frame through";
}

class WmSnapshot : public ::testing::Test {
protected:
    void SetUp() override { QxWmTest_StartHere(); }
    // The join makes this a blocking call and ensures that the thread has written the status
    // before it is returned.
    static eQxStatus RequestFromAnotherThread(tQxWmHandle window, uint32_t bitmap, tQxWmHandle notify) {
        eQxStatus status = kqx_error;
        std::thread([&] { status = Qx_WM_RequestSnapshot(window, bitmap, notify); }).join();
        return status;
    }
};

// A snapshot moves the window to the origin for its drawing, then restores its position and
// resumed flag and tells the requester. The window starts at 50, 60 so that both the move and the
// return can be seen.
TEST_F(WmSnapshot, WindowIsDrawnAtTheOriginAndPutBack) {
    QxWmFakeOwner app;
    QxWmFakeOwner requester;
    tQxWmHandle w = app.Create(QxWmTest_Rect(50, 60, 100, 100), 0, false);
    tQxWmHandle notify = requester.Create(QxWmTest_Rect(0, 0, 10, 10));
    std::vector<tQxWmRect> frames;
    std::mutex mutex;
    // Records the frame as the window sees it during its tick, the moment at which the temporary
    // position is in force. The lock guards the list shared with the test body.
    app.OnTick([&](tQxWmHandle target) {
        tQxWmRect r{};
        Qx_WM_GetWindowFrame(target, &r);
        std::lock_guard<std::mutex> lock(mutex);
        frames.push_back(r);
    });
    ASSERT_EQ(RequestFromAnotherThread(w, 7, notify), kqx_ok);
    // The first request is still pending because the loop has not run yet, so the second is turned
    // away and not queued.
    EXPECT_EQ(RequestFromAnotherThread(w, 8, notify), kqx_not_available) << "one snapshot at a time";
    RunGui();
    {
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames[0].x, 0);
        EXPECT_EQ(frames[0].y, 0);
        EXPECT_EQ(frames[0].width, 100);
    }
    tQxWmRect after{};
    ASSERT_EQ(Qx_WM_GetWindowRect(w, &after), kqx_ok);
    EXPECT_EQ(after.x, 50);
    EXPECT_EQ(after.y, 60);
    // Starts as true so that the false expected below must come from the call.
    bool resumed = true;
    Qx_WM_IsWindowResumed(w, 0, &resumed);
    EXPECT_FALSE(resumed) << "its earlier resumed flag is back";
    ASSERT_TRUE(requester.WaitCount(kqx_wm_msg_snapshot_done, 1));
    // The message carries the window and the bitmap of the request. It has to be 7, as the refused
    // request for 8 must not replace it.
    for (const QxWmTestMsg& m : requester.Received()) {
        if (m.code == kqx_wm_msg_snapshot_done) {
            EXPECT_EQ(m.word0, static_cast<uint32_t>(w));
            EXPECT_EQ(m.word1, 7u);
        }
    }
    EXPECT_EQ(RequestFromAnotherThread(w, 9, notify), kqx_ok) << "the next request is taken once it is done";
}

TEST_F(WmSnapshot, BadBitmapIsRefused) {
    QxWmFakeOwner requester;
    tQxWmHandle notify = requester.Create(QxWmTest_Rect(0, 0, 10, 10));
    // Bitmap 0 gives an invalid parameter status, distinct from the not-available status of a
    // request made while another is pending.
    EXPECT_EQ(RequestFromAnotherThread(0, 0, notify), kqx_invalid_param);
}

}  // namespace
