// The scrolling list's arithmetic and the text rotation routines.
#include "source/pelu/libpelu/event/event_baseview_physics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "source/pelu/libpelu/event/event_dynamic_text.h"
#include "source/pelu/libpelu/event/pelu_event.h"

namespace {

TEST(BaseviewSpring, SettlesFromHundredPixels) {
    int32_t x = 0, v = 0;
    spring_step(&x, &v, 100, 0, 500, 7);
    EXPECT_EQ(x, 14);
    // The rest tick: still moving a tick before 1090 ms, at rest from 1090 on.
    spring_step(&x, &v, 100, 0, 1070, 7);
    EXPECT_NE(x, 0);
    spring_step(&x, &v, 100, 0, 1090, 7);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(v, 0);
    spring_step(&x, &v, 100, 0, 2000, 7);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(v, 0);
}

TEST(BaseviewSpring, DampingBelowOneIsTheDefault) {
    int32_t x0 = 0, v0 = 0, x1 = 0, v1 = 0;
    spring_step(&x0, &v0, -250, 3000, 130, 0);
    spring_step_default(&x1, &v1, -250, 3000, 130);
    EXPECT_EQ(x0, x1);
    EXPECT_EQ(v0, v1);
}

// A throw towards the target overshoots a free spring; in step mode the
// animation ends instead, so the shown position never passes the target.
TEST(BaseviewSpring, StepModeNeverPassesItsTarget) {
    struct Case {
        int32_t p, q;
    } cases[] = {{100, -2000}, {-100, 2000}, {300, -5000}, {-40, 900}};
    for (const Case& c : cases) {
        bool free_overshoots = false;
        bool ended = false;
        for (int64_t t = 0; t <= 3000; t += PELU_BASEVIEW_TICK_MS) {
            int32_t x = 0, v = 0;
            baseview_spring_position(false, c.p, c.q, t, 7, &x, &v);
            if (x != 0 && (x < 0) != (c.p < 0)) free_overshoots = true;
            if (ended) continue;
            ended = baseview_spring_position(true, c.p, c.q, t, 7, &x, &v);
            EXPECT_TRUE(x == 0 || (x < 0) == (c.p < 0)) << c.p << " " << c.q << " at " << t;
        }
        EXPECT_TRUE(free_overshoots) << c.p << " " << c.q;
        EXPECT_TRUE(ended);
    }
}

TEST(BaseviewFling, DistanceFromVelocity) {
    EXPECT_EQ(fling_distance(1000, 0), 470);
    EXPECT_EQ(fling_distance_default(1000), 470);
    EXPECT_EQ(fling_distance(-1000, 470), -470);
    EXPECT_EQ(fling_distance(1000, 200), 200);
    EXPECT_EQ(fling_distance(99, -1), 46);  // truncated
}

TEST(BaseviewMode, DigitsAndRanges) {
    PELUbaseviewModes m{};
    ASSERT_EQ(baseview_read_mode(PELU_WORD_UNDEFINED, &m), 0);
    EXPECT_EQ(m.wrap, 1);
    EXPECT_EQ(m.axis, 1);
    EXPECT_EQ(m.snap, 1);
    EXPECT_EQ(m.overscroll, 1);
    ASSERT_EQ(baseview_read_mode(0, &m), 0);
    EXPECT_TRUE(baseview_vertical(m));
    ASSERT_EQ(baseview_read_mode(221042, &m), 0);
    EXPECT_EQ(m.wrap, 2);
    EXPECT_EQ(m.axis, 4);
    EXPECT_FALSE(baseview_vertical(m));
    EXPECT_TRUE(baseview_wheel_input(m));
    EXPECT_EQ(m.section, 1);
    EXPECT_EQ(m.snap, 1);
    EXPECT_EQ(m.end_limit, 2);
    EXPECT_EQ(m.alignment, 2);
}

TEST(BaseviewMode, OutOfRangeDigitsFail) {
    struct Case {
        int64_t mode;
        int32_t status;
    } cases[] = {{90, PELU_ERR_INVALID},
                 {900000000, PELU_ERR_INVALID},
                 {3, PELU_ERR_INVALID},
                 {800000000, 0},
                 {1000000, 0} /* deprecated digit only logs */,
                 {40, 0},
                 {50, PELU_ERR_INVALID},
                 {30000000, PELU_ERR_INVALID}};
    for (const Case& c : cases) {
        PELUbaseviewModes m{};
        EXPECT_EQ(baseview_read_mode(c.mode, &m), c.status) << c.mode;
    }
}

TEST(BaseviewOverscroll, EdgeRules) {
    PELUbaseviewModes m{};
    // Offsets run from -500 to 0 over a 300 px view.
    struct Case {
        int64_t mode;
        int32_t offset;
        int32_t correction;
    } cases[] = {
        {100000000, 80, 0},                              // rule 1: free past the start
        {100000000, -560, 0},                            // and past the end
        {200000000, 80, -80},                            // rule 2: held at the start
        {200000000, -560, 60},                           // and at the end
        {200000000, -200, 0},                            // inside: nothing
        {500000000, 100, -16},                           // rule 5: (100*100/2)/300
        {500000000, 300, -150},                          // at a full view: half of it
        {500000000, 900, -750},                          // beyond: never more than half the view shown past the edge
        {500000000, -1400, 750}, {300000000, -560, 60},  // rule 3: free only at the start
        {400000000, 80, -80},                            // rule 4: free only at the end
        {100000002, 80, 0},                              // cyclic lists have no edges
        {200000002, 80, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(baseview_read_mode(c.mode, &m), 0);
        int32_t got = baseview_overscroll_correction(m, -500, 0, 300, c.offset);
        EXPECT_EQ(got, c.correction) << c.mode << " at " << c.offset;
        if (m.overscroll == 5 && m.wrap == 1) {
            int32_t shown = c.offset + got;
            EXPECT_LE(shown, 150);
            EXPECT_GE(shown, -650);
        }
    }
}

TEST(BaseviewDrag, Thresholds) {
    struct Case {
        int32_t along, across;
        ePeluDragDecision decision;
        int32_t shift;
    } cases[] = {
        {20, 0, kPeluDragUndecided, 0}, {21, 0, kPeluDragStart, 20},  {-21, 0, kPeluDragStart, -20},
        {20, 25, kPeluDragGiveUp, 0},   {25, 15, kPeluDragStart, 20}, {0, 20, kPeluDragUndecided, 0},
        {30, 30, kPeluDragStart, 20},   {5, -21, kPeluDragGiveUp, 0},
    };
    for (const Case& c : cases) {
        int32_t shift = 99;
        EXPECT_EQ(baseview_detect_drag_decision(c.along, c.across, &shift), c.decision) << c.along << "/" << c.across;
        EXPECT_EQ(shift, c.shift);
        // The drag takes up the movement from the threshold: the list has moved 1 px at 21 px.
        if (c.decision == kPeluDragStart) {
            EXPECT_EQ(std::abs(c.along - shift), std::abs(c.along) - 20);
        }
    }
}

TEST(BaseviewExtents, SixteenBitLimits) {
    EXPECT_EQ(baseview_limit_position16(40000), 32767);
    EXPECT_EQ(baseview_limit_position16(32767), 32767);
    EXPECT_EQ(baseview_limit_position16(-40000), -32767);
    EXPECT_EQ(baseview_limit_position16(-12), -12);
    int16_t lo = 0, hi = 1;
    // 500 items of 100 px in a 336 px view: far below -32768, kept at -32767, not wrapped.
    baseview_content_extents(336, 500 * 100, &lo, &hi);
    EXPECT_EQ(lo, -32767);
    EXPECT_NE(lo, PELU_BASEVIEW_EXTENT_UNDEFINED);
    EXPECT_EQ(hi, 0);
    baseview_content_extents(336, 100 * 100, &lo, &hi);
    EXPECT_EQ(lo, 336 - 10000);
    baseview_content_extents(336, 200, &lo, &hi);  // shorter than the view
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
}

TEST(ScrollIndicators, ScrollbarThumb) {
    struct Case {
        int32_t f, position, visible, total, length, offset;
    } cases[] = {
        {300, 600, 300, 900, 100, 200},                                  // the documented example
        {300, 0, 300, 900, 100, 0},     {300, 900, 300, 900, 100, 200},  // past the end: kept inside the track
        {300, -50, 300, 900, 100, 0},                                    // pulled before the start
        {300, 10, 300, 0, 0, 0},                                         // nothing to show
    };
    for (const Case& c : cases) {
        int32_t length = -1, offset = -1;
        scrollbar_thumb(c.f, c.position, c.visible, c.total, &length, &offset);
        EXPECT_EQ(length, c.length) << c.position;
        EXPECT_EQ(offset, c.offset) << c.position;
    }
}

TEST(ScrollIndicators, PageDots) {
    struct Case {
        int32_t dots, position, visible, total, lit;
    } cases[] = {
        {3, 0, 300, 3000, 0},    {3, 299, 300, 3000, 0}, {3, 1500, 300, 3000, 1}, {3, 2700, 300, 3000, 2},
        {5, 2100, 300, 3000, 4}, {5, 600, 300, 3000, 2}, {1, 2100, 300, 3000, 0}, {4, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scroll_pages_lit_dot(c.dots, c.position, c.visible, c.total), c.lit)
            << c.dots << " dots at " << c.position;
    }
}

TEST(TextRotation, LeftAndRight) {
    // A two-byte character followed by two letters.
    uint8_t text[] = {0xC3, 0xA9, 'a', 'b'};
    EXPECT_EQ(rotate_text_left(text, 4), 2);
    EXPECT_EQ(std::memcmp(text, "ab\xC3\xA9", 4), 0);
    EXPECT_EQ(rotate_text_right(text, 4), 2);
    EXPECT_EQ(std::memcmp(text,
                          "\xC3\xA9"
                          "ab",
                          4),
              0);
    uint8_t four[] = {0xF0, 0x9F, 0x98, 0x80, 'x'};
    EXPECT_EQ(rotate_text_left(four, 5), 4);
    EXPECT_EQ(four[0], 'x');
    EXPECT_EQ(rotate_text_right(four, 5), 4);
    EXPECT_EQ(four[4], 'x');
}

TEST(TextRotation, BrokenCharactersChangeNothing) {
    struct Case {
        std::string bytes;
        bool left;
    } cases[] = {
        {"\xA9"
         "ab",
         true},                // continuation byte where a lead is expected
        {"\xE2\x82", true},    // runs past the buffer
        {"ab\xA9", false},     // no lead byte before the position
        {"a\xE2\x82", false},  // lead byte says three, two are there
        {"", true},
    };
    for (const Case& c : cases) {
        std::string copy = c.bytes;
        auto* p = reinterpret_cast<uint8_t*>(copy.data());
        int32_t n = static_cast<int32_t>(copy.size());
        EXPECT_EQ(c.left ? rotate_text_left(p, n) : rotate_text_right(p, n), 0);
        EXPECT_EQ(copy, c.bytes);
    }
    EXPECT_EQ(utf8_char_length(reinterpret_cast<const uint8_t*>("a"), 1), 1);
}

}  // namespace

namespace {

TEST(BaseviewCommands, EnableAndDisableThresholds) {
    // A command of 80 px: enabled beyond 50 px shown (5/8), disabled below 30 px (3/8).
    struct Case {
        int32_t revealed;
        bool enabled;
        ePeluCommandChange change;
    } cases[] = {{50, false, kPeluCommandKeep},   {51, false, kPeluCommandEnable}, {30, true, kPeluCommandKeep},
                 {29, true, kPeluCommandDisable}, {40, true, kPeluCommandKeep},    {40, false, kPeluCommandKeep},
                 {80, true, kPeluCommandKeep}};
    for (const Case& c : cases) {
        EXPECT_EQ(baseview_command_change(c.revealed, 80, c.enabled), c.change) << c.revealed << " " << c.enabled;
    }
}

TEST(BaseviewHeaders, StickyHeaderPinsAndIsPushedOut) {
    struct Case {
        int32_t position, walk_start, next, shown;
    } cases[] = {
        {-30, 0, PELU_BASEVIEW_NO_HEADER, 0},  // scrolled past: pinned at the view start
        {20, 0, PELU_BASEVIEW_NO_HEADER, 20},  // still in the flow
        {-30, 0, 100, 0},                      // the next header is far away
        {-30, 0, 30, -10},                     // the next header pushes it out
        {-30, 0, 0, -40},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(baseview_sticky_header_position(c.position, 40, c.walk_start, c.next), c.shown) << c.next;
    }
}

TEST(BaseviewBackground, ParallaxKeepsTheViewCovered) {
    // A 500 px background behind content from 0 to -1000 in a 300 px view.
    EXPECT_EQ(baseview_background_position(500, PELU_WORD_UNDEFINED, 0, -1000, 0, 300, 1300), 0);
    EXPECT_EQ(baseview_background_position(500, PELU_WORD_UNDEFINED, -1000, -1000, 0, 300, 1300), -200);
    EXPECT_EQ(baseview_background_position(500, PELU_WORD_UNDEFINED, -500, -1000, 0, 300, 1300), -100);
    EXPECT_EQ(baseview_background_position(500, PELU_WORD_UNDEFINED, 200, -1000, 0, 300, 1300), 0);
    EXPECT_EQ(baseview_background_position(500, PELU_WORD_UNDEFINED, -1500, -1000, 0, 300, 1300), -200);
    EXPECT_EQ(baseview_background_position(500, 25, -500, -1000, 0, 300, 1300), 125);
    EXPECT_EQ(baseview_background_position(500, PELU_WORD_UNDEFINED, 0, 0, 0, 300, 300), 0);
}

TEST(BaseviewCyclic, ScrollTakesTheShortWayRound) {
    // Ten sections of 100 px; section i starts at 100 i.
    struct Case {
        int32_t offset, index, x, distance, new_offset;
    } cases[] = {
        {0, 9, 0, 100, -900},                              // back across the wrap, not -900 forwards
        {0, 3, 0, -300, -300},     {-900, 0, 0, -100, 0},  // forward across the wrap
        {0, 5, 0, -500, -500},                             // half a turn either way
        {0, 9, 400, 1100, -900},                           // already turning further backward: one more turn
        {0, 9, 50, 100, -900},                             // running the same way, less far than the move
        {0, 2, -300, -1200, -200},                         // already turning further forward: one more turn
    };
    for (const Case& c : cases) {
        int32_t d = 0, o = 0;
        baseview_cyclic_scroll(c.offset, c.index * 100, 1000, c.x, &d, &o);
        EXPECT_EQ(d, c.distance) << c.offset << " -> " << c.index << " x " << c.x;
        EXPECT_EQ(o, c.new_offset) << c.offset << " -> " << c.index;
    }
}

}  // namespace
