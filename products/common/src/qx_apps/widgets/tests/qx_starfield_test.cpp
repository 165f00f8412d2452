// The starfield.
#include "products/common/src/qx_apps/widgets/qx_starfield.h"

#include "products/common/src/qx_apps/widgets/tests/qx_small_widgets_fixture.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"

namespace {

// Checks where a star is placed, how its animations are timed and how one star leads to the next.
// Field builds a starfield whose animations carry filler timings, activation overwrites them, and
// Begin, Dur and Attr read the results back. EndOfStar delivers the end event of the closing
// animation, which either restarts the star or disables it. The expected values come from
// Qx_Starfield_Place and Qx_Starfield_Kind, so they must be given the same time and element offset
// as the widget.
class Starfield : public SmallWidgetTest {
protected:
    static std::string Anim(const char* id) {
        return std::string("<animate id=\"") + id +
               "\" attributeName=\"value\" begin=\"enable\" dur=\"1ms\" from=\"1\" to=\"2\"/>";
    }
    // Passing false leaves out starfield-rotate alone, which is enough to make activation fail.
    PELUview* Field(bool rotate = true) {
        static int n = 0;
        std::string inner =
            "<image id=\"starfield-image\" x=\"0\" y=\"0\" width=\"8\" height=\"8\" "
            "href=\"/mnt/sysassets/widgets/images/starfield/star_a_01.png\"/>" +
            Anim("starfield-enable") + Anim("starfield-anim-start") + Anim("starfield-anim-end") +
            (rotate ? Anim("starfield-rotate") : std::string()) + Anim("starfield-restore");
        return Open("/mnt/assets/widgets/stars" + std::to_string(++n) + ".view",
                    "<svg id=\"root\" type=\"test-recorder\" width=\"336\" height=\"336\"><use id=\"star\" "
                    "type=\"starfield\" system-events=\"all\" x=\"0\" y=\"0\" width=\"8\" height=\"8\">" +
                        inner + "</use></svg>");
    }
    int32_t Begin(PELUview* v, const char* id) {
        const uint8_t* p = pelu_elem_attr_pointer(v, Elem(v, id), kpelu_attr_begin);
        // The begin time is read from the second 32-bit word of the begin record; -1 stands for an
        // element without one.
        return p != nullptr ? static_cast<int32_t>(pelu_rd32(p + 4)) : -1;
    }
    int32_t Dur(PELUview* v, const char* id) {
        return static_cast<int32_t>(pelu_elem_attr(v, Elem(v, id), kpelu_attr_dur, 0x80000000u));
    }
    std::string Attr(PELUview* v, const char* id, const char* name) {
        char buffer[32] = {};
        InLoop([&] {
            PELUelementHandle h = create_temporary_xml_elem_handle(v, static_cast<uint32_t>(Elem(v, id)));
            peluGetElementAttributeValue(v, h, name, buffer, sizeof buffer);
        });
        return buffer;
    }
    void EndOfStar(PELUview* v) {
        InLoop([&] {
            // The closing animation is the sender and the star the receiver, with no data words.
            // The test thus decides when a star ends and need not wait for its duration.
            call_event_handler(v, Elem(v, "starfield-anim-end"), Elem(v, "star"), Now(), QX_EV_ANIMATIONEND,
                               PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED);
        });
    }
};

TEST_F(Starfield, PlacementIsAPureFunctionOfTimeAndOffsetAndStaysOnTheView) {
    bool kinds[2] = {false, false};
    for (int64_t t = 0; t < 4000; t += 7) {
        // The offset is 1235, 1237 or 1239, so it stays odd while the time runs through its steps.
        int32_t offset = 1235 + 2 * static_cast<int32_t>(t % 3);  // odd: the kind follows the time
        tQxStarPlacement a = Qx_Starfield_Place(t, offset, 336, 336, true);
        tQxStarPlacement b = Qx_Starfield_Place(t, offset, 336, 336, true);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.delay, b.delay);
        // The kind is used as an index, so it has to be 0 or 1.
        kinds[a.kind] = true;
        int32_t size = Qx_Starfield_Kind(a.kind).size;
        EXPECT_GE(a.x + 6, 6);
        // The 6 is the margin that activation adds to the placement. Adding the star's size to
        // both sides gives 336 - 11 - 1 + 6 = 330, so the star ends at least 6 pixels inside the
        // right edge.
        EXPECT_LE(a.x + 6, 336 - size - 11 - 1 + 6) << t;
        EXPECT_LE(a.y + 6, 336 - size - 11 - 1 + 6) << t;
        EXPECT_GE(a.delay, 0);
        EXPECT_LT(a.delay, 693);
        // With the last argument false there is no delay at any time, which is what a restart
        // relies on.
        EXPECT_EQ(Qx_Starfield_Place(t, offset, 336, 336, false).delay, 0);
    }
    EXPECT_TRUE(kinds[0] && kinds[1]) << "both kinds come up";
}

TEST_F(Starfield, ActivatePlacesTheStarAndTimesItsAnimations) {
    PELUview* v = Field();
    ASSERT_NE(v, nullptr);
    int32_t star = Elem(v, "star");
    // The time is taken once and used for both the activation and the expected placement; a second
    // reading of the clock could yield another star.
    int64_t t = Now();
    InLoop([&] { EXPECT_EQ(StarfieldWidget_Activate(v, star, t), 0); });
    tQxStarPlacement p = Qx_Starfield_Place(t, star, 336, 336, true);
    const tQxStarKind& k = Qx_Starfield_Kind(p.kind);
    EXPECT_EQ(IntAttr(v, "star", kpelu_attr_mode), 1);
    EXPECT_EQ(Qx_Widget_Word(v, star, kpelu_attr_x), Qx_Length(0, p.x + 6));
    EXPECT_EQ(Qx_Widget_Word(v, star, kpelu_attr_y), Qx_Length(0, p.y + 6));
    EXPECT_EQ(Qx_Widget_Word(v, star, kpelu_attr_width), Qx_Length(0, k.size));
    EXPECT_EQ(Qx_Widget_Word(v, Elem(v, "starfield-image"), kpelu_attr_x), Qx_Length(0, -k.size / 2));
    struct {
        const char* id;
        int32_t begin, dur;
    } timing[] = {{"starfield-enable", p.delay, 0},
                  {"starfield-anim-start", p.delay, k.duration},
                  {"starfield-anim-end", p.delay + k.duration, k.duration},
                  {"starfield-rotate", p.delay, 0},
                  {"starfield-restore", p.delay + k.duration, 0}};
    for (const auto& e : timing) {
        EXPECT_EQ(Begin(v, e.id), e.begin) << e.id;
        EXPECT_EQ(Dur(v, e.id), e.dur) << e.id;
    }
    // The opening animation counts from frame 1 up to the last frame and the closing one runs back
    // to 1, so the filler from and to values must be gone.
    std::string frames = std::to_string(k.frames);
    EXPECT_EQ(Attr(v, "starfield-anim-start", "from"), "1");
    EXPECT_EQ(Attr(v, "starfield-anim-start", "to"), frames);
    EXPECT_EQ(Attr(v, "starfield-anim-end", "from"), frames);
    EXPECT_EQ(Attr(v, "starfield-anim-end", "to"), "1");
    EXPECT_EQ(Fired("star"), std::vector<uint32_t>{26});
}

TEST_F(Starfield, AStarEndsIntoTheNextWhileActiveAndIntoDisableOnceDeactivated) {
    PELUview* v = Field();
    ASSERT_NE(v, nullptr);
    int32_t star = Elem(v, "star");
    InLoop([&] { StarfieldWidget_Activate(v, star, Now()); });
    // Activation has already fired an enable on the star. It is cleared because the check below
    // compares the whole list of fired codes.
    fired_events().clear();
    Advance(1500);
    EndOfStar(v);
    EXPECT_EQ(Fired("star"), std::vector<uint32_t>{26}) << "restarted at once";
    EXPECT_EQ(Begin(v, "starfield-enable"), 0) << "without a delay";
    InLoop([&] { EXPECT_EQ(StarfieldWidget_Deactivate(v, star), 0); });
    // Cleared after the deactivation, so the 27 that follows comes from the star's end and not
    // from the call itself.
    fired_events().clear();
    EndOfStar(v);
    EXPECT_EQ(Fired("star"), std::vector<uint32_t>{27}) << "disabled, no restart";
    InLoop([&] { EXPECT_EQ(StarfieldWidget_Activate(v, Elem(v, "starfield-image"), Now()), 22); });
}

TEST_F(Starfield, AMissingRotateIsReportedAndStartsNothing) {
    PELUview* v = Field(false);
    ASSERT_NE(v, nullptr);
    // Output is captured just around the activation and released before the checks, so that their
    // own messages are still printed.
    testing::internal::CaptureStdout();
    int32_t status = 0;
    InLoop([&] { status = StarfieldWidget_Activate(v, Elem(v, "star"), Now()); });
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 22);
    // The message names the restart step, so activation reaches its animations through that step,
    // and a missing one stops it before the star is enabled.
    EXPECT_NE(out.find("[StarfieldWidget_RestartStar:392]"), std::string::npos) << out;
    EXPECT_TRUE(Fired("star").empty()) << "no enable";
}

}  // namespace
