// Event timers on the glue timers.
#include "source/pelu/libpelu/event/tests/event_test_env.h"

namespace {

using EventTimers = EventTestEnv;

// The clock is set by hand and stands still inside the loop, so both calls have the same view,
// target, due time and data, and the second takes the place of the first. Change any of these, as
// the next test does with the delay and the data, and two timers are delivered.
TEST_F(EventTimers, SettingTheSameTimerTwiceReplacesIt) {
    PELUview* v = Open("/mnt/assets/timers/a.view", one_button_markup());
    ASSERT_NE(v, nullptr);
    event_records().clear();
    InLoop([&] {
        EXPECT_EQ(set_event_timer(v, PELU_REF_APPLICATION, 100, 7), 0);
        EXPECT_EQ(set_event_timer(v, PELU_REF_APPLICATION, 100, 7), 0);
    });
    EXPECT_EQ(ArmedTimers(event_timer_callback), 1);
    RunTimersAfter(100);
    std::vector<tEventRecord> got = Of(kpelu_ev_timer);
    // The armed count cannot prove the replacement, since a timer that is not earlier arms no
    // second glue timer anyway. One delivery instead of two does.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].from_view_callback);  // target -2: the view callback
    EXPECT_EQ(got[0].second, 7);
    EXPECT_EQ(got[0].value, PELU_WORD_UNDEFINED);
}

TEST_F(EventTimers, OnlyAnEarlierTimerArmsAnotherGlueTimer) {
    PELUview* v = Open("/mnt/assets/timers/b.view", one_button_markup());
    ASSERT_NE(v, nullptr);
    struct {
        int64_t first, second;
        int32_t armed;
    } cases[] = {{100, 50, 2}, {50, 100, 1}};
    // Both cases run on one view and one clock, and the armed count takes in whatever is pending.
    // With 100 then 50, the second is earlier than what is armed and gets its own glue timer,
    // making 2; with 50 then 100 the first one suffices, making 1. The drain at the end keeps the
    // cases apart.
    for (const auto& c : cases) {
        event_records().clear();
        InLoop([&] {
            EXPECT_EQ(set_event_timer(v, PELU_REF_APPLICATION, c.first, 1), 0);
            EXPECT_EQ(set_event_timer(v, PELU_REF_APPLICATION, c.second, 2), 0);
        });
        EXPECT_EQ(ArmedTimers(event_timer_callback), c.armed) << c.first;
        RunTimersAfter(50);
        EXPECT_EQ(Of(kpelu_ev_timer).size(), 1u);
        // the 50 ms callback arms the next for the remaining 50 ms
        EXPECT_EQ(ArmedTimers(event_timer_callback), 1);
        RunTimersAfter(50);
        EXPECT_EQ(Of(kpelu_ev_timer).size(), 2u);
        RunTimersAfter(100);  // drain what is left
    }
}

TEST_F(EventTimers, TwoHundredFiftySeventhTimerIsRefusedWith16) {
    PELUview* v = Open("/mnt/assets/timers/c.view", one_button_markup());
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        // Each timer carries its own number as data, because identical ones would replace each
        // other and the table would never fill. The clock does not move, so none comes due and
        // frees a slot before the refused call.
        for (uint64_t i = 0; i < PELU_EVENT_TIMERS; ++i)
            ASSERT_EQ(set_event_timer(v, PELU_REF_APPLICATION, 1000, i), 0);
        EXPECT_EQ(set_event_timer(v, PELU_REF_APPLICATION, 1000, 999), 16);
    });
}

TEST_F(EventTimers, UnloadedViewGetsNoTimer) {
    PELUview* root = Open("/mnt/assets/timers/root.view", one_button_markup());
    PELUview* v = Open("/mnt/assets/timers/gone.view", one_button_markup(), 0, root);
    ASSERT_TRUE(root && v);
    InLoop([&] { EXPECT_EQ(set_event_timer(v, PELU_REF_APPLICATION, 100, 3), 0); });
    // With no close animation the view is gone once this leave step ends, while its timer is still
    // pending. From here on v must not be used, and the rest works on root.
    InLoop([&] { EXPECT_EQ(unload_svgml_view(v, 0), 0); });
    event_records().clear();
    RunTimersAfter(100);
    EXPECT_TRUE(Of(kpelu_ev_timer).empty());
    // the drained slot is free again
    InLoop([&] { EXPECT_EQ(set_event_timer(root, PELU_REF_APPLICATION, 10, 3), 0); });
    RunTimersAfter(10);
    EXPECT_EQ(Of(kpelu_ev_timer).size(), 1u);
}

TEST_F(EventTimers, WidgetTimerReachesTheWidget) {
    PELUview* v = Open("/mnt/assets/timers/w.view", one_button_markup());
    ASSERT_NE(v, nullptr);
    event_records().clear();
    InLoop([&] {
        PELUelementHandle h = create_temporary_xml_elem_handle(v, static_cast<uint32_t>(Elem(v, "btn")));
        // An element as target takes the delivery to its type handler, not to the view callback.
        // The negative delay is refused with 22 and leaves no entry, so a single event arrives.
        EXPECT_EQ(peluSetWidgetTimer(v, h, 30, 11), 0);
        EXPECT_EQ(peluSetWidgetTimer(v, h, -1, 11), 22);
    });
    RunTimersAfter(30);
    std::vector<tEventRecord> got = Of(kpelu_ev_timer);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, "btn");
    EXPECT_FALSE(got[0].from_view_callback);
    EXPECT_EQ(got[0].second, 11);
}

}  // namespace

namespace {

// From 1000 ms the result is the delay less the milliseconds into the current second, plus 5: 1500
// at 12999 gives 1500 - 999 + 5 = 506. From a minute on only the wall clock counts: 60000 at wall
// 179000 gives 60000 - 59000 + 5 = 1005, and 90000 on a full minute gives 60005.
TEST(AlignedEventTimers, LongDelaysEndJustPastAWholeSecondOrMinute) {
    struct {
        int64_t time, delay, wall, armed;
    } cases[] = {
        {12345, 10, 0, 10},  // short delays stay
        {12345, 999, 0, 999},
        {12345, 1000, 0, 660},  // 1000 - 345 + 5
        {12000, 2500, 0, 2505},
        {12999, 1500, 0, 506},
        {0, 60000, 120000 + 59000, 1005},  // the wall clock's next minute, 5 ms past
        {0, 90000, 180000, 60005},
        {777, 60000, 60000 + 1, 60004},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(aligned_event_timer_delay(c.time, c.delay, c.wall), c.armed) << c.time << " " << c.delay;
    }
}

TEST_F(EventTimers, AnAlignedTimerIsArmedOnlyForTheTopmostView) {
    PELUview* below = Open("/mnt/assets/timers/aligned-a.view",
                           "<svg id=\"root\" width=\"336\" height=\"336\"><rect id=\"btn\" type=\"test-recorder\" "
                           "width=\"9\" height=\"9\"/></svg>");
    ASSERT_NE(below, nullptr);
    // A delay of 400 ms is below the second from which alignment applies, so advancing by exactly
    // 400 fires it.
    InLoop([&] { EXPECT_EQ(set_aligned_event_timer(below, Elem(below, "btn"), 0, Now(), 400), 0); });
    EXPECT_EQ(ArmedTimers(event_timer_callback), 1) << "alone, it is the topmost view";
    RunTimersAfter(400);
    EXPECT_EQ(Of(kpelu_ev_timer).size(), 1u);
    PELUview* above = Open("/mnt/assets/timers/aligned-b.view",
                           "<svg id=\"root\" width=\"336\" height=\"336\"><rect id=\"btn\" type=\"test-recorder\" "
                           "width=\"9\" height=\"9\"/></svg>");
    ASSERT_NE(above, nullptr);
    above->flags_b |= 1u << 20 | 1u << 21;  // shown, covering the viewport
    event_records().clear();
    // The call answers 0 whether or not it arms anything, so only the count of glue timers tells
    // the covered case apart.
    InLoop([&] { EXPECT_EQ(set_aligned_event_timer(below, Elem(below, "btn"), 0, Now(), 400), 0); });
    EXPECT_EQ(ArmedTimers(event_timer_callback), 0) << "covered: nothing armed";
    // A null view is accepted and arms nothing. Had it armed 400 ms, the earlier 10 ms timer below
    // would have made the count 2.
    InLoop([&] { EXPECT_EQ(set_aligned_event_timer(nullptr, 0, 0, Now(), 400), 0); });
    InLoop([&] { EXPECT_EQ(set_aligned_event_timer(above, Elem(above, "btn"), 0, Now(), 10), 0); });
    EXPECT_EQ(ArmedTimers(event_timer_callback), 1);
    RunTimersAfter(10);
    EXPECT_EQ(Of(kpelu_ev_timer).size(), 1u);
}

}  // namespace
