// Document state: event-triggered animations, view coverage and unloading.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "source/pelu/libpelu/svgml/svgml_state.h"
#include "source/pelu/libpelu/svgml/tests/svgml_load_env.h"

namespace {

using SvgmlState = SvgmlLoadEnv;

// Record fields are addressed by plain byte offsets, so the value is copied out with memcpy and
// needs no 8-byte alignment. Offset 24 holds an animation's begin time and offset 32 its end time,
// as the checks below use them.
int64_t Rd64(const uint8_t* p) {
    int64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

TEST_F(SvgmlState, AClickBeginsAnAnimationAfterItsOffsetForItsDuration) {
    Markup("/mnt/assets/anim.view",
           "<svg id=\"main\"><rect id=\"r\"><animate id=\"a\" attributeName=\"x\" from=\"0\" to=\"10\" "
           "begin=\"click+1s\" dur=\"2s\"/><animate id=\"l\" attributeName=\"y\" from=\"0\" to=\"10\" dur=\"1s\"/>"
           "</rect></svg>");
    PELUview* v = Load("/mnt/assets/anim.view");
    ASSERT_NE(v, nullptr);
    ASSERT_NE(Find(v, "a"), PELUundefined);
    // front() is undefined on an empty list, so the list is tested before the first report is
    // added to the failure message.
    ASSERT_NE(Find(v, "l"), PELUundefined) << (svgml_reports().empty() ? "" : svgml_reports().front().text);
    // a drawn document may animate: loading sets its has-animations flag
    ASSERT_NE(v->flags_b & PELU_VIEW_B_ANIMATED, 0u);
    // The begin time that loading left is kept, because the click below must leave this animation
    // exactly as it was.
    int64_t before_l = Rd64(Rec(v, "l") + 24);
    // The event goes to the root, two levels above the animation, and still reaches it. With the
    // click at 5000, the offset of 1s gives a begin of 6000, and the duration of 2s an end of
    // 8000.
    ASSERT_EQ(trigger_event_animations(v, Find(v, "main"), 5000, 10, 0), 0);
    EXPECT_EQ(Rd64(Rec(v, "a") + 24), 6000);
    EXPECT_EQ(Rd64(Rec(v, "a") + 32), 8000);
    // the load animation does not hear a click
    EXPECT_EQ(Rd64(Rec(v, "l") + 24), before_l);
    // a load begins the animation whose begin is empty, at once
    ASSERT_EQ(trigger_event_animations(v, Find(v, "r"), 100, kPeluEventLoad, 0), 0);
    EXPECT_EQ(Rd64(Rec(v, "l") + 24), 100);
    // No offset is given here: begin is the event time 100 and end is 100 + 1000.
    EXPECT_EQ(Rd64(Rec(v, "l") + 32), 1100);
    // code 0 ends the element itself, flags bit 2; the missing element is refused
    ASSERT_EQ(trigger_event_animations(v, Find(v, "a"), 7000, 0, kPeluTriggerEnd), 0);
    // The end computed earlier, 8000, is replaced by the time of the call.
    EXPECT_EQ(Rd64(Rec(v, "a") + 32), 7000);
    EXPECT_EQ(trigger_event_animations(v, 0x7FFFFF, 0, 10, 0), PELU_ERR_INVALID);
}

TEST_F(SvgmlState, AFullViewportRootWithAViewportFillCoversTheViewsBelow) {
    // Coverage needs both a fill other than none and a root that spans the viewport. Omitted width
    // and height count as full size, while a shift by a single unit is enough to lose it.
    struct {
        const char* root;
        bool covers;
    } cases[] = {
        {"<svg id=\"main\" width=\"100%\" height=\"100%\" viewport-fill=\"black\"><rect/></svg>", true},
        {"<svg id=\"main\" viewport-fill=\"black\"><rect/></svg>", true},
        {"<svg id=\"main\" width=\"100%\" height=\"100%\"><rect/></svg>", false},
        {"<svg id=\"main\" x=\"1\" viewport-fill=\"black\"><rect/></svg>", false},
        {"<svg id=\"main\" x=\"-1\" width=\"300\" viewport-fill=\"black\"><rect/></svg>", false},
        {"<svg id=\"main\" viewport-fill=\"none\"><rect/></svg>", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The counter moves on only in the next statement, so both paths of a case share one
        // number. Each case needs new paths, since the views of earlier cases stay open.
        std::string lower_path = "/mnt/assets/lower" + std::to_string(n) + ".view";
        std::string upper_path = "/mnt/assets/upper" + std::to_string(n++) + ".view";
        Markup(lower_path, "<svg id=\"main\"><rect/></svg>");
        Markup(upper_path, c.root);
        // a view loaded later goes below the views already open
        PELUview* upper = Load(upper_path);
        ASSERT_NE(upper, nullptr);
        PELUview* lower = Load(lower_path);
        ASSERT_NE(lower, nullptr);
        ASSERT_EQ(upper->previous, lower);
        // Loading may already have set these flags. Clearing both makes the checks depend on the
        // one update call below.
        lower->flags_b &= ~PELU_VIEW_B_COVERED;
        upper->flags_b &= ~PELU_VIEW_B_COVERS_VIEWPORT;
        update_svgml_view_coverage(upper);
        EXPECT_EQ((upper->flags_b & PELU_VIEW_B_COVERS_VIEWPORT) != 0, c.covers) << c.root;
        // Updating the upper view also writes the flag of the view below it, hence the same
        // expected value for both.
        EXPECT_EQ((lower->flags_b & PELU_VIEW_B_COVERED) != 0, c.covers) << c.root;
    }
}

TEST_F(SvgmlState, UnloadingMarksTheDocumentWithItsTime) {
    Markup("/mnt/assets/u.view", "<svg id=\"main\"><rect/></svg>");
    PELUview* v = Load("/mnt/assets/u.view");
    ASSERT_NE(v, nullptr);
    // A refused call must leave the view untouched, so the unloading flag is still clear
    // afterwards.
    EXPECT_EQ(unload_svgml(v, 1), PELU_ERR_INVALID);
    EXPECT_EQ(v->flags_b & PELU_VIEW_B_UNLOADING, 0u);
    // The clock is read before the call and again after it, which brackets the stored time without
    // assuming an exact value.
    int64_t before = glueGetTicks();
    ASSERT_EQ(unload_svgml(v, 0), 0);
    EXPECT_NE(v->flags_b & PELU_VIEW_B_UNLOADING, 0u);
    // nothing runs on unload: at once
    EXPECT_GE(v->data->unload_time, before);
    EXPECT_LE(v->data->unload_time, static_cast<int64_t>(glueGetTicks()));
    // A second call on a view that is already unloading is accepted. This flag lands in flags_a,
    // whereas the unloading mark is in flags_b.
    ASSERT_EQ(unload_svgml(v, PELU_VIEW_A_UNLOAD_NOW), 0);
    EXPECT_NE(v->flags_a & PELU_VIEW_A_UNLOAD_NOW, 0u);
}

}  // namespace
