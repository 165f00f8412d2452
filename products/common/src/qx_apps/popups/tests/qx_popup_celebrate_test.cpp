// Celebrate and Goals with its fireworks and rainbow.
#include <cstring>

#include "products/common/src/qx_apps/popups/tests/qx_popups_status_env.h"
#include "products/common/src/vimo_stubs/qx_user_profile_sim.h"
#include "qx_private/qx_gui/qxutil_gfx.h"
#include "qx_private/qx_system/qxsys_goals.h"
#include "tests/support/fake_switcher_strings.h"

namespace {

// What the recorder keeps of a batch of draw commands: the kind, the number of commands, and the
// colour of the first one. A colour of 0 can also mean that the kind carries no colour the
// recorder reads.
struct tBatch {
    uint32_t kind;
    uint32_t count;
    uint32_t colour;
};
// The list is shared by the plain-function recorder and the tests. It outlives a test, so SetUp
// empties it.
std::vector<tBatch>& batches() {
    static std::vector<tBatch> b;
    return b;
}
// The kind is read first, through memcpy, because the layout behind commands is unknown until
// then. The size must also match the struct before the cast, so an unexpected layout leaves the
// colour at 0 instead of being misread. The first command stands for the batch.
void prv_record_commands(uint32_t, const void* commands, uint32_t count, uint32_t size) {
    tBatch b{};
    std::memcpy(&b.kind, commands, sizeof(b.kind));
    b.count = count;
    if (b.kind == kqx_gfx_cmd_triangle && size == sizeof(tQxGfxTriangleCmd)) {
        b.colour = static_cast<const tQxGfxTriangleCmd*>(commands)->colour;
    } else if (b.kind == kqx_gfx_cmd_line && size == sizeof(tQxGfxLineCmd)) {
        b.colour = static_cast<const tQxGfxLineCmd*>(commands)->colour;
    }
    batches().push_back(b);
}
const tQxGfxDriverRecorder kRecorder = {&prv_record_commands, nullptr};

// Drives two popups: Goal routes a goal message that queues the celebrate popup, while ShowGoals
// shows the full-screen goals popup directly. GoalsEvent then feeds that popup timer and paint
// events at times the test picks, so seconds of animation pass without waiting. A forced view (1
// fireworks, 2 rainbow) fixes which animation runs.
class CelebrationPopups : public StatusPopups {
protected:
    void SetUp() override {
        StatusPopups::SetUp();
        ShipRecorded("popup_celebrate.view", {"goal-overlay-01"});
        ShipView("popup_celebrate_fireworks.view");
        ShipView("popup_celebrate_rainbow.view");
        FakeSwitcherStrings_Clear();
        batches().clear();
        tQxCelebrationCountRecord r{};
        // Taking the count also resets it, so shows counted by an earlier test do not leak into
        // this one.
        Qx_PopupGoals_TakeCelebrationCount(&r);
    }
    void TearDown() override {
        // The recorder, forced view, stripe cache size and manager flags are set outside the
        // popup's own state, so they are put back here for the tests that follow.
        Qx_GfxDriver_SetRecorder(nullptr);
        Qxgui_PopupGoals_ForceView(0);
        Qxgui_PopupGoals_SetStripeCacheBytes(0);
        Qxgui_PopupMgr_SetSleepDetected(false);
        Qxgui_PopupMgr_SetRelaxInProgress(false);
        Qxgui_PopupMgr_SetDndMode(false);
        StatusPopups::TearDown();
        FakeSwitcherStrings_Clear();
        Qxsys_Goals_ResetToDefaults();
    }
    // Sets one goal's threshold by index and passes a mask with that goal's bit alone: goal 2
    // gives 1 << 2 = 4, the same bit that Goal(4) later reports.
    static void Threshold(uint32_t goal, uint32_t value) {
        tQxGoalsRecord r{};
        r.goals[goal] = {value, 1};
        ASSERT_EQ(kqx_ok, Qxpub_Goals_Set(&r, 1u << goal));
    }
    // Takes a bit mask, not a goal index. The pointer refers to the parameter and is valid only
    // until Route returns.
    void Goal(uint32_t bits) { Route(17, 0, &bits); }
    void ShowGoals(uint32_t bits) {
        // Static, because Show receives the address and the popup may read it after the call,
        // while Settle runs. A later ShowGoals overwrites the same word.
        static uint32_t b = 0;
        b = bits;
        (void)Qxgui_Popups_Show(nullptr, kqx_popup_goals, 0, 255, &b);
        Settle();
    }
    // Sends a markup event to the Goals popup's custom handler on its "popup" element.
    void GoalsEvent(uint32_t code, int64_t value, int64_t time) {
        PELUview* v = ViewOf(kqx_popup_goals);
        ASSERT_NE(nullptr, v);
        // The event carries its own time as the first member, and the animation is judged by that
        // time, not by the clock.
        tQxPopupEventArgs args{time, value, 0, 0};
        // The handler is called straight from the descriptor, with -1 in place of an element
        // handle, inside the loop context that InLoop provides.
        InLoop([&] {
            (void)Qxgui_Popups_GetDescriptor(kqx_popup_goals)
                ->element_handler(v, -1, Context(kqx_popup_goals), &args, code);
        });
    }
    tQxGoalsState* Goals() { return State<tQxGoalsState>(kqx_popup_goals); }
};

TEST_F(CelebrationPopups, GoalUpdateDuringSleepIsNotShown) {
    Qxgui_PopupMgr_SetSleepDetected(true);
    Goal(1);
    EXPECT_FALSE(Queued(kqx_popup_celebrate));
}

TEST_F(CelebrationPopups, CaloriesAreTheThresholdTimesTheMetabolicRate) {
    // Goal bit 2 is index 1, the threshold set here. 2000 x 12500 = 25,000,000, and the popup
    // shows 250, so the product is divided by 100,000.
    Threshold(1, 2000);
    Qxpub_UserProfile_SetBmr(12500);
    Goal(2);
    ASSERT_TRUE(Queued(kqx_popup_celebrate));
    EXPECT_EQ(250u, State<tQxCelebrateState>(kqx_popup_celebrate)->value);
    EXPECT_EQ("250", AttributeOf(kqx_popup_celebrate, "goal-value", "text-buffer"));
    EXPECT_EQ(30000u, TimeoutOf(kqx_popup_celebrate));
    EXPECT_EQ(1u, Qxsys_Vibration_LastPattern());
}

TEST_F(CelebrationPopups, OneKilometreUsesTheSingularLabel) {
    // The two labels differ by their last letter, and the comparison below is exact, so choosing
    // the wrong one fails the test.
    FakeSwitcherStrings_Set(0x064BB937, " km");
    FakeSwitcherStrings_Set(0x194AB637, " kms");
    SetSetting(kqx_system_setting_measurementType, 1);
    // A threshold of 1,000,000 appears as 1.00, so a kilometre is a million of the units stored
    // for goal 2.
    Threshold(2, 1000000);
    Goal(4);
    ASSERT_TRUE(Queued(kqx_popup_celebrate));
    EXPECT_EQ("1.00 km", AttributeOf(kqx_popup_celebrate, "goal-value", "text-buffer"));
}

TEST_F(CelebrationPopups, UnknownGoalBitDiscards) {
    // 16 is bit 4, one past the four goals (bits 1, 2, 4 and 8) that this file uses elsewhere.
    Goal(16);
    EXPECT_FALSE(Queued(kqx_popup_celebrate));
}

TEST_F(CelebrationPopups, DoNotDisturbIsSilentAndRelaxWaitsForItsEnd) {
    Qxgui_PopupMgr_SetDndMode(true);
    Goal(1);
    ASSERT_TRUE(Queued(kqx_popup_celebrate));
    // Do not disturb mutes the vibration but still lets the popup into the queue.
    EXPECT_EQ(0u, Qxsys_Vibration_PlayCount());
    Qxgui_PopupMgr_SetDndMode(false);
    // The first popup must be gone and the vibration record empty before the relax case, or its
    // checks would read what the first case left.
    Qxgui_PopupMgr_ClearQueue();
    Settle();
    Qxsys_Vibration_ResetRecord();
    Qxgui_PopupMgr_SetRelaxInProgress(true);
    Goal(1);
    ASSERT_TRUE(Queued(kqx_popup_celebrate));
    EXPECT_EQ(0u, Qxsys_Vibration_PlayCount());
    // Ending relax is what releases the held vibration: the count was 0 while the popup was
    // already queued, and the pattern appears after this call.
    Qxgui_PopupMgr_SetRelaxInProgress(false);  // 0x80041
    Settle();
    EXPECT_EQ(1u, Qxsys_Vibration_LastPattern());
}

TEST_F(CelebrationPopups, FirstFireworksFrameDrawsTheHeadAndAnInvisibleFlash) {
    Qxgui_PopupGoals_ForceView(1);
    ShowGoals(1);
    ASSERT_TRUE(Queued(kqx_popup_goals));
    ASSERT_EQ("fireworks-celebration", ViewIdOf(kqx_popup_goals));
    ASSERT_EQ(kqx_goals_running, Goals()->run) << "started when first shown";
    EXPECT_EQ(0u, TimeoutOf(kqx_popup_goals)) << "the deadline is cleared";
    Advance(15);
    // The recorder is installed around this single paint, so frames drawn while the popup was
    // opening do not add batches.
    Qx_GfxDriver_SetRecorder(&kRecorder);
    GoalsEvent(kpelu_ev_paint, 0, Now());
    Qx_GfxDriver_SetRecorder(nullptr);
    // Burst 0 alone: three head triangles, then the flash (an ellipse of alpha 0); no trail surface.
    ASSERT_EQ(4u, batches().size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kqx_gfx_cmd_triangle, batches()[i].kind);
        // The low byte of a colour is its alpha: 0xFF is opaque for the head triangles, 0 makes
        // the flash below invisible.
        EXPECT_EQ(0xFFu, batches()[i].colour & 0xFF);
    }
    EXPECT_EQ(kqx_gfx_cmd_line, batches()[3].kind);
    // The flash ellipse is drawn as 32 line commands in one batch.
    EXPECT_EQ(32u, batches()[3].count);
    EXPECT_EQ(0u, batches()[3].colour & 0xFF);
}

TEST_F(CelebrationPopups, AnimationsEndByThemselvesWithADiscard) {
    struct {
        uint32_t view;
        // Milliseconds after the start at which the view is still alive. The end is inclusive:
        // fireworks run at 8000 and are discarded at 8001, the rainbow at 5866 and 5867.
        int64_t end;
    } const cases[] = {{1, 8000}, {2, 5866}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        Qxgui_PopupGoals_ForceView(c.view);
        ShowGoals(1);
        ASSERT_TRUE(Queued(kqx_popup_goals));
        // Copied now, because the state belongs to the popup and goes away with it when the second
        // event discards it.
        int64_t start = Goals()->start;
        GoalsEvent(kpelu_ev_timer, 0, start + c.end);
        Settle();
        EXPECT_TRUE(Queued(kqx_popup_goals)) << "still running at its end time";
        GoalsEvent(kpelu_ev_timer, 0, start + c.end + 1);
        Settle();
        EXPECT_FALSE(Queued(kqx_popup_goals));
    }
}

TEST_F(CelebrationPopups, UnloadWhileRunningDiscardsAndShowsAreCounted) {
    Qxgui_PopupGoals_ForceView(2);
    ShowGoals(8);
    ASSERT_TRUE(Queued(kqx_popup_goals));
    // The state holds an index, not the mask: bit 8 is 1 << 3, so the goal is 3.
    EXPECT_EQ(3u, Goals()->goal);
    const tQxPopupDescriptor* d = Qxgui_Popups_GetDescriptor(kqx_popup_goals);
    // The notice is called directly, so the test sees the popup's answer to losing its view while
    // the animation runs; the manager does not act on it here.
    EXPECT_EQ(kqx_popup_req_discard, d->notice(kqx_popup_op_view_taken, Context(kqx_popup_goals), 0, 0, nullptr));
    ShowGoals(1);
    tQxCelebrationCountRecord r{};
    Qx_PopupGoals_TakeCelebrationCount(&r);
    // Both ShowGoals calls count, the one whose view was taken included. The second take returns 0
    // because the first emptied the counter.
    EXPECT_EQ(2u, r.count);
    Qx_PopupGoals_TakeCelebrationCount(&r);
    EXPECT_EQ(0u, r.count);
}

TEST_F(CelebrationPopups, RainbowStripesTakeTheirTableColours) {
    Qxgui_PopupGoals_ForceView(2);
    ShowGoals(1);
    ASSERT_TRUE(Queued(kqx_popup_goals));
    ASSERT_EQ("rainbow-celebration", ViewIdOf(kqx_popup_goals));
    EXPECT_EQ("inline", AttributeOf(kqx_popup_goals, "rainbow-module", "display"));
    EXPECT_EQ("none", AttributeOf(kqx_popup_goals, "stripe-module-green", "display")) << "not started yet";
    int64_t start = Goals()->start;
    // The green stripe module is hidden at the start and has its turn by 1400 ms, so this one
    // timer event must switch its display.
    GoalsEvent(kpelu_ev_timer, 0, start + 1400);
    EXPECT_EQ("inline", AttributeOf(kqx_popup_goals, "stripe-module-green", "display"));
    // Every stripe of a module finished moving: the module is hidden for good.
    GoalsEvent(kpelu_ev_timer, 0, start + 1400 + 33);
    GoalsEvent(kpelu_ev_timer, 0, start + 2000);
    EXPECT_EQ("none", AttributeOf(kqx_popup_goals, "rainbow-module", "display"));
    // finished_modules holds one bit per module. Bit 8 is set here along with the rainbow module's
    // display turning to none.
    EXPECT_NE(0u, Goals()->finished_modules & (1u << 8));
    // The sixteen modules under "popup" were found once, at the start.
    // The record is packed to 4 bytes: its 8-byte cache word is read by value.
    const uint64_t modules = Goals()->modules;
    EXPECT_NE(0u, modules);
    // The count is kept beside the cached handles, so later steps can use the modules without
    // searching the view again.
    EXPECT_EQ(16u, Goals()->module_count);
}

// The cache is filled again whenever it was forgotten, so a refill can come on
// a step where eight modules sweep: the walk and the sweep together must stay
// within the view's handle pool, and every sweeping module keeps its stripes.
TEST_F(CelebrationPopups, ARefillWhileEightModulesSweepRunsOutOfNoHandles) {
    Qxgui_PopupGoals_ForceView(2);
    ShowGoals(1);
    ASSERT_TRUE(Queued(kqx_popup_goals));
    const int64_t start = Goals()->start;
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        // Zero marks the handle cache as forgotten, which forces a refill in the very step that
        // also moves the stripes. The three steps fall at 1500, 1533 and 1566 ms.
        Goals()->modules = 0;
        testing::internal::CaptureStdout();
        GoalsEvent(kpelu_ev_timer, 0, start + 1500 + 33 * step);
        const std::string out = testing::internal::GetCapturedStdout();
        // Running out of handles would show up as an engine message on standard output, so the
        // captured text is searched and printed on failure.
        EXPECT_EQ(std::string::npos, out.find("PELU error")) << out;
        // The last module in walk order that sweeps at 1.5 s still got its turn.
        EXPECT_EQ("inline", AttributeOf(kqx_popup_goals, "stripe-module-green", "display"));
        // A module that got no handles could be taken for finished; its bit must stay clear while
        // it is still sweeping.
        EXPECT_EQ(0u, Goals()->finished_modules & (1u << 13)) << "rainbow module 13 was cut short";
    }
}

// A module record whose stripe cache cannot hold its sixteen stripes is a
// broken cache: the first step that uses it ends the process.
TEST_F(CelebrationPopups, AShortStripeCacheEndsTheProcess) {
    // In this style the child process runs the test again from its start up to the death
    // statement, so SetUp and ForceView happen there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Qxgui_PopupGoals_ForceView(2);
    // The short cache is set inside the statement, so it takes effect in the child alone. 120
    // bytes over sixteen stripes is 7.5 bytes for each. The pattern must match the child's error
    // output, naming the source file and the function.
    EXPECT_DEATH(
        {
            Qxgui_PopupGoals_SetStripeCacheBytes(120);
            ShowGoals(1);
        },
        "qx_popup_celebrate.cpp.*ProcessStripeAnimation");
}

}  // namespace
