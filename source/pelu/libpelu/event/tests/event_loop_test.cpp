// The loop: tick scheduling, enter and leave, signals, calls from outside and
// the initial views.
#include "source/pelu/libpelu/event/tests/event_test_env.h"

namespace {

using EventLoop = EventTestEnv;

// With the last tick at 1000, a now of 1018 gives 1020 and 1047 gives 1050, while 1050 is on the
// grid and stays. The result is not a plain round-up to ten: 1025 is returned as it is.
TEST(EventLoopTick, TicksStayOnTheTenMillisecondGridOfTheLastTick) {
    struct {
        int64_t now;
        int64_t due;
    } cases[] = {{1005, 1010}, {1018, 1020}, {1025, 1025}, {1047, 1050}, {1050, 1050}};
    for (const auto& c : cases) {
        // the animation is due at once: only the grid decides
        EXPECT_EQ(pelu_next_animation_tick(1000, c.now, c.now), c.due) << c.now;
    }
    // never before the animation's own due time
    EXPECT_EQ(pelu_next_animation_tick(1000, 1005, 1033), 1033);
}

TEST_F(EventLoop, AnimationDueArmsOneTickAndAnEarlierDueReplacesIt) {
    PELUview* v = Open("/mnt/assets/loop/anim.view", one_button_markup());
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->flags_b & PELU_VIEW_SHOWN);
    int64_t now = Now();
    // Puts the start of the grid at now, so that the dues 40 and 20 ms ahead fall on it and come
    // back unchanged.
    ec_->last_tick = now;
    v->data->next_animation = now + 40;
    // The empty body is enough: the tick is scheduled by passing through the loop, not by anything
    // done inside it.
    InLoop([] {});
    EXPECT_EQ(ArmedTimers(animation_tick_callback), 1);
    EXPECT_EQ(ec_->tick_due, now + 40);
    InLoop([] {});  // a later or equal due arms nothing more
    EXPECT_EQ(ArmedTimers(animation_tick_callback), 1);
    v->data->next_animation = now + 20;
    InLoop([] {});
    // The earlier due gets a timer of its own and the one at 40 ms stays armed beside it. tick_due
    // names the earlier of the two.
    EXPECT_EQ(ArmedTimers(animation_tick_callback), 2);
    EXPECT_EQ(ec_->tick_due, now + 20);
    // After 20 ms the earlier timer fires. Its tick records its own time and clears the view's
    // due, as the view has no animation that asks for another.
    RunTimersAfter(20);
    EXPECT_EQ(ec_->last_tick, now + 20);
    EXPECT_EQ(v->data->next_animation, 0);
}

// An animation a day ahead holds no timer until then: its tick comes at most
// ten seconds ahead, so the ticks armed earlier over it never pile up.
TEST_F(EventLoop, AFarAnimationArmsItsTickWithinTenSeconds) {
    PELUview* v = Open("/mnt/assets/loop/far.view", one_button_markup());
    ASSERT_NE(v, nullptr);
    int64_t now = Now();
    ec_->last_tick = now;
    // 86400000 ms is one day; the tick is armed for 10000 ms ahead instead.
    v->data->next_animation = now + 86400000;
    InLoop([] {});
    EXPECT_EQ(ArmedTimers(animation_tick_callback), 1);
    EXPECT_EQ(ec_->tick_due, now + 10000);
    v->data->next_animation = now + 20;
    InLoop([] {});
    EXPECT_EQ(ArmedTimers(animation_tick_callback), 2);
    // Both timers, at 20 ms and at ten seconds, have fired by now. None is armed again, because
    // the near tick has dealt with the due that replaced the far one.
    RunTimersAfter(10000);
    EXPECT_EQ(ArmedTimers(animation_tick_callback), 0) << "a tick still waits beyond ten seconds";
}

TEST_F(EventLoop, InitialViewIsReadAndItsWidgetsGetBothLoadPasses) {
    PELUview* v = Open("/mnt/assets/loop/one.view", one_button_markup());
    ASSERT_NE(v, nullptr);
    std::vector<tEventRecord> loads = Of(kpelu_ev_load);
    // The records are split by who made them, the view callback or a widget. The second argument
    // of a load is the number of the pass, 1 or 2.
    std::vector<int64_t> widget_passes, app_passes;
    for (const tEventRecord& r : loads) (r.from_view_callback ? app_passes : widget_passes).push_back(r.second);
    // the widget has no system-events, the root forwards both passes
    EXPECT_TRUE(widget_passes.empty());
    EXPECT_EQ(app_passes, (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(Of(kpelu_ev_preload).size(), 1u);
}

TEST_F(EventLoop, SignalValuesOtherThanTheReservedOnesAreBroadcastWithTheViewIndex) {
    PELUview* a = Open("/mnt/assets/loop/a.view", one_button_markup());
    PELUview* b = Open("/mnt/assets/loop/b.view", one_button_markup());
    ASSERT_TRUE(a != nullptr && b != nullptr);
    // 0 and 6 have no meaning of their own to the loop, so they go to the views. The values 1, 2
    // and 4 are acted on by the loop itself.
    for (uint64_t value : {0ull, 6ull}) {
        event_records().clear();
        EXPECT_EQ(glue_signal(ctx_, static_cast<uint32_t>(Now()), value), 0);
        std::vector<tEventRecord> got = Of(kpelu_ev_signal);
        ASSERT_EQ(got.size(), 2u) << value;
        // The second argument counts from the top: b was opened last and gets 0, a below it gets
        // 1. The signal's own value travels in the value field.
        EXPECT_EQ(got[0].view, b);  // from the top down
        EXPECT_EQ(got[0].second, 0);
        EXPECT_EQ(got[1].view, a);
        EXPECT_EQ(got[1].second, 1);
        EXPECT_EQ(got[0].value, static_cast<int64_t>(value));
        EXPECT_EQ(got[0].first, PELU_WORD_UNDEFINED);
    }
    event_records().clear();
    // Cleared first, so that finding the flag set afterwards can only come from signal 4. That
    // signal asks for a redraw and is not passed to the views.
    ec_->loop_flags &= ~PELU_LOOP_REDRAW_REQUESTED;
    EXPECT_EQ(glue_signal(ctx_, static_cast<uint32_t>(Now()), 4), 0);
    EXPECT_TRUE(event_records().empty());
    EXPECT_TRUE(ec_->loop_flags & PELU_LOOP_REDRAW_REQUESTED);
}

TEST_F(EventLoop, CallFromOutsideTheLoopIsReportedWith13AndStillRuns) {
    PELUview* v = Open("/mnt/assets/loop/outside.view", one_button_markup());
    ASSERT_NE(v, nullptr);
    ASSERT_FALSE(ec_->loop_flags & PELU_LOOP_INSIDE);
    // The 13 tells the caller that it is outside the loop, and the report names the function so
    // that the place can be found.
    EXPECT_EQ(check_pelu_api_entry(v, "peluProbe"), 13);
    EXPECT_EQ(Reports("Invalid call from outside PELU event loop 'peluProbe'").size(), 1u);
    // A persistent handle has an owner who must give it back, which the last line of the test
    // does.
    PELUelementHandle h = create_persistent_xml_elem_handle(v, static_cast<uint32_t>(Elem(v, "btn")));
    // The timer call is made outside the loop too. It is reported, yet it returns 0 and really
    // takes timer slot 0.
    EXPECT_EQ(peluSetWidgetTimer(v, h, 10, 5), 0);
    EXPECT_EQ(ec_->timers[0].view, v);
    EXPECT_EQ(Reports("'peluSetWidgetTimer'").size(), 1u);
    InLoop([&] { EXPECT_EQ(check_pelu_api_entry(v, "peluProbe"), 0); });
    // A missing view is answered with 22 before the question of inside or outside comes up.
    EXPECT_EQ(check_pelu_api_entry(nullptr, "peluProbe"), 22);
    delete_xml_elem_handle(v, h);
}

TEST_F(EventLoop, NestedEnterNeitherPurgesNorLeaves) {
    // 1 means that this call entered the loop and 0 that it was entered already. Only a caller who
    // got 1 should leave: there is no count of the depth, and one leave clears the flag although
    // enter was called twice.
    EXPECT_EQ(pelu_event_enter_actions(ctx_), 1);
    EXPECT_EQ(pelu_event_enter_actions(ctx_), 0);
    pelu_event_leave_actions(ctx_, Now());
    EXPECT_FALSE(ec_->loop_flags & PELU_LOOP_INSIDE);
    // Without an event context there is nothing to enter and the result is negative. The context
    // is put back afterwards for the fixture's teardown.
    glueSetEventContext(ctx_, nullptr);
    EXPECT_LT(pelu_event_enter_actions(ctx_), 0);
    glueSetEventContext(ctx_, ec_);
}

TEST_F(EventLoop, FirstOrdinaryViewGetsAPlaceholderDefinitionsBelowIt) {
    Markup("/mnt/assets/loop/first.view", one_button_markup());
    PELUviewDefinition rows[] = {{"/mnt/assets/loop/first.view", record_view, nullptr}};
    PELUapplicationDefinition def = {};
    def.header = PELU_APP_DEFINITION_HEADER;
    def.width = 336;
    def.height = 336;
    def.views = rows;
    def.view_count = 1;
    InLoop([&] { EXPECT_EQ(load_initial_views(ctx_, &def, nullptr), 0); });
    PELUview* bottom = pelu_first_view(ctx_);
    ASSERT_NE(bottom, nullptr);
    // Compares just the end of the name, by starting as many characters before its end as the
    // suffix is long, so a path in front of it does not matter.
    EXPECT_STREQ(bottom->data->name + std::strlen(bottom->data->name) - std::strlen("no widget.defs"),
                 "no widget.defs");
    // The flags tell the two apart: the placeholder lies at the bottom and the application's own
    // view, marked as initial, right above it.
    EXPECT_EQ(bottom->flags_a, PELU_BUILD_PLACEHOLDER);
    ASSERT_NE(bottom->next, nullptr);
    EXPECT_EQ(bottom->next->flags_a, PELU_BUILD_INITIAL);
    EXPECT_EQ(Of(kpelu_ev_load).size(), 2u);  // the view only, both passes
}

TEST_F(EventLoop, DefinitionRowWithoutViewCallbackIsRefused) {
    PELUviewDefinition rows[] = {{"/mnt/assets/loop/x.view", nullptr, nullptr}};
    PELUapplicationDefinition def = {};
    def.width = 336;
    def.height = 336;
    def.views = rows;
    def.view_count = 1;
    InLoop([&] { EXPECT_EQ(load_initial_views(ctx_, &def, nullptr), 22); });
    // The refused row leaves nothing behind, not even the placeholder that a first view would get.
    EXPECT_EQ(pelu_first_view(ctx_), nullptr);
}

TEST_F(EventLoop, SignalTwoReReadsEveryViewAndOneDropsTheOpenedOnes) {
    PELUview* initial = Open("/mnt/assets/loop/init.view", one_button_markup());
    PELUview* opened = Open("/mnt/assets/loop/opened.view", one_button_markup(), 0, initial);
    ASSERT_TRUE(initial && opened);
    // A timer on the opened view, set so that the reset has something to cancel.
    InLoop([&] { EXPECT_EQ(set_event_timer(opened, PELU_REF_APPLICATION, 50, 1), 0); });
    event_records().clear();
    EXPECT_EQ(glue_signal(ctx_, static_cast<uint32_t>(Now()), 2), 0);
    int32_t loads_initial = 0, loads_opened = 0;
    // Counts the loads of each view separately: two passes each means that both were read again
    // exactly once.
    for (const tEventRecord& r : Of(kpelu_ev_load)) (r.view == initial ? loads_initial : loads_opened) += 1;
    EXPECT_EQ(loads_initial, 2);
    EXPECT_EQ(loads_opened, 2);
    EXPECT_EQ(ec_->timers[0].view, nullptr);  // cancelled by the reset
    // The flag marks a reload under way and must not outlast it.
    EXPECT_FALSE(glueGetFlag(ctx_, PELU_OPT_RELOADING));

    event_records().clear();
    EXPECT_EQ(glue_signal(ctx_, static_cast<uint32_t>(Now()), 1), 0);
    EXPECT_EQ(pelu_first_view(ctx_), initial);
    EXPECT_EQ(initial->next, nullptr);  // the opened view was removed
    // Signal 1 also reads the remaining view again, hence its two passes.
    EXPECT_EQ(Of(kpelu_ev_load).size(), 2u);
}

// Counted at file level, since the exit callback is a plain function; the test sets it to zero
// before use.
int32_t s_exit_calls = 0;
int32_t count_exit(PELUview*, void*) {
    ++s_exit_calls;
    return 0;
}

TEST_F(EventLoop, ExitUnloadsViewsExceptThoseKeptAndFreesTheRuntime) {
    // The flag spares this view the unload event, not the deletion: after the exit no view is left
    // in the list.
    PELUview* kept = Open("/mnt/assets/loop/kept.view", one_button_markup(), PELU_BUILD_KEEP_AT_EXIT);
    PELUview* normal = Open("/mnt/assets/loop/normal.view", one_button_markup());
    ASSERT_TRUE(kept && normal);
    s_exit_calls = 0;
    glueSetExitCallback(ctx_, count_exit);
    // Sixteen bytes from the glue allocator play the application's own context. The exit takes it
    // away, so the test does not free it.
    glueSetApplicationContext(ctx_, glueAllocMemory(ctx_, 0, 16));
    event_records().clear();
    EXPECT_EQ(glue_exit(ctx_, static_cast<uint32_t>(Now())), 0);
    EXPECT_EQ(s_exit_calls, 1);
    std::vector<tEventRecord> unloads = Of(kpelu_ev_unload);
    ASSERT_FALSE(unloads.empty());
    // Every unload seen must belong to the normal view; one for the kept view would fail here.
    for (const tEventRecord& r : unloads) EXPECT_EQ(r.view, normal);
    EXPECT_EQ(pelu_first_view(ctx_), nullptr);
    EXPECT_EQ(glueGetEventContext(ctx_), nullptr);
    EXPECT_EQ(glueGetApplicationContext(ctx_), nullptr);
    EXPECT_EQ(glueGetCacheContext(ctx_), nullptr);
    ec_ = nullptr;  // freed by the exit
    EXPECT_EQ(glue_exit(nullptr, 0), 22);
}

}  // namespace
