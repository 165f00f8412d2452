// Texts that animate a change: marquee, highlight and toggling texts.
#include "products/common/src/qx_apps/widgets/qx_animated_texts.h"

#include "products/common/src/qx_apps/widgets/qx_text_parts.h"
#include "products/common/src/qx_apps/widgets/tests/qx_small_widgets_fixture.h"

namespace {

// The helpers drive the widgets through events and simulated time, then read the result back from
// the view, the private data and the list of armed timers. Offsets are in tenths of a pixel,
// distances in whole pixels.
class AnimatedTexts : public SmallWidgetTest {
protected:
    // A 100-pixel marquee; at font size 20 every character is 10 pixels wide.
    PELUview* Marquee(int32_t characters, const char* extra = "") {
        // The counter outlives the call, so each marquee opened in a run gets a view path of its
        // own.
        static int n = 0;
        std::string text(static_cast<size_t>(characters), 'x');
        // The copy starts as 40 dots, so a test can tell that the widget has replaced them with
        // the main text.
        return Open(
            "/mnt/assets/widgets/marquee" + std::to_string(++n) + ".view",
            std::string("<svg id=\"root\" type=\"test-recorder\" width=\"336\" height=\"336\"><svg id=\"m\" "
                        "type=\"marquee-text-widget\" data-size=\"16\" system-events=\"all\" x=\"0\" y=\"0\" "
                        "width=\"100\" height=\"40\"") +
                extra +
                "><g id=\"group\" class=\"group\"><text id=\"text\" class=\"text\" x=\"0\" y=\"30\" "
                "font-size=\"20\">" +
                text +
                "</text><rect id=\"sep\" class=\"separator\" x=\"0\" y=\"0\" "
                "width=\"20\" height=\"2\"/><text id=\"copy\" class=\"copy\" x=\"0\" y=\"30\" font-size=\"20\">" +
                std::string(40, '.') + "</text></g></svg></svg>");
    }
    // Anything but the hidden value counts as shown, not just QX_WIDGET_SHOWN.
    bool Shown(PELUview* v, const char* id) { return (Qx_Widget_Display(v, Elem(v, id)) & 0xFF) != QX_WIDGET_HIDDEN; }
    int32_t Armed() { return ArmedTimers(event_timer_callback); }
    int32_t Offset(PELUview* v) { return Qx_Marquee_GroupOffset(v, Elem(v, "m")); }
    void SetText(PELUview* v, const char* id, const std::string& text, int64_t argument = PELU_WORD_UNDEFINED) {
        // Event 58 carries the byte count, then the argument, then the address of the characters.
        // The argument is left undefined unless a test needs it, as the highlight test does to
        // write at once.
        Send(v, Elem(v, id), 58, static_cast<int64_t>(text.size()), argument, Word(text.c_str()));
    }
    // The event timer armed for an element: ms from now, -1 when none.
    int64_t TimerIn(PELUview* v, const char* id) {
        for (const PELUeventTimer& t : ec_->timers) {
            // The view is compared as well as the target, because an element reference means
            // something only within its own view.
            if (t.view == v && t.target == Elem(v, id)) return t.due - Now();
        }
        return -1;
    }
};

TEST_F(AnimatedTexts, MarqueeTravelIsWholePixelsOfElapsedTime) {
    struct {
        uint32_t elapsed;
        int32_t speed;
        int64_t tenths;
    } cases[] = {{0, 120, 0},       {8, 120, 0},     {9, 120, 10},       {1840, 120, 2200},
                 {1842, 120, 2210}, {1000, 37, 370}, {0x200, 1000, 5120}};
    for (const auto& c : cases) EXPECT_EQ(Qx_Marquee_Travel(c.elapsed, c.speed), c.tenths) << c.elapsed;
    uint32_t start = 0xFFFFFF00u, now = 0x100u;  // across the 32-bit wrap
    // The unsigned difference is 0x200, or 512 ms, although now is the smaller number; at 1000
    // pixels a second that is 512 pixels.
    EXPECT_EQ(Qx_Marquee_Travel(now - start, 1000), 5120);
}

TEST_F(AnimatedTexts, ANarrowMarqueeHidesItsCopyAndArmsNoTimer) {
    // Five characters take 50 pixels and fit into the 100, so there is nothing to scroll.
    PELUview* v = Marquee(5);
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(Shown(v, "sep"));
    EXPECT_FALSE(Shown(v, "copy"));
    EXPECT_EQ(Data<MarqueeTextCb>(v, "m").distance, 0);
    EXPECT_EQ(Armed(), 0);
}

TEST_F(AnimatedTexts, MarqueeLoopRestartsOnceTheTravelPassesTextAndSeparator) {
    PELUview* v = Marquee(20);  // 200 pixels and a 20-pixel separator in 100
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(Shown(v, "sep"));
    EXPECT_TRUE(Shown(v, "copy"));
    EXPECT_EQ(Text(v, "copy"), std::string(20, 'x'));
    // The distance is negative because the group moves left: 200 pixels of text and 20 of
    // separator.
    EXPECT_EQ(Data<MarqueeTextCb>(v, "m").distance, -220);
    EXPECT_EQ(TimerIn(v, "m"), 400);
    Run(400);  // the first timer begins the loop
    ASSERT_NE(Data<MarqueeTextCb>(v, "m").start, 0u);
    int64_t restarted_at = -1;
    int32_t deepest = 0;
    // At 10 ms the travel is already 1 pixel, so an offset of 0 inside this loop can only mean a
    // restart. Stepping in less than 9 ms could mistake the start of the loop for one.
    for (int64_t elapsed = 10; elapsed <= 2000 && restarted_at < 0; elapsed += 10) {
        Run(10);
        if (Offset(v) < deepest) deepest = Offset(v);
        if (Offset(v) == 0) restarted_at = elapsed;
    }
    // At 1840 ms the travel is exactly 220 pixels, which still counts as within the loop; at 1850
    // ms it is 222, which is past the distance and brings the offset back to 0.
    EXPECT_EQ(deepest, -2200) << "220 whole pixels is not yet past";
    EXPECT_EQ(restarted_at, 1850) << "the first timer after 221/120 s";
    Run(100);
    // 100 ms after the restart the travel is 12 pixels, counted from the new start and not from
    // the old one.
    EXPECT_EQ(Offset(v), -120) << "the new loop runs on";
    // the same text again changes nothing: no new layout resets the loop
    SetText(v, "m", std::string(20, 'x'));
    EXPECT_EQ(Offset(v), -120);
    // disabled: the next timer stops the scrolling
    Send(v, Elem(v, "m"), QX_EV_SETSTATE, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, 27);
    // Long enough for the timer that was already armed to fire, see the disabled state and arm no
    // successor.
    Run(20);
    EXPECT_EQ(Armed(), 0);
    int32_t stopped = Offset(v);
    Run(100);
    EXPECT_EQ(Offset(v), stopped);
    Send(v, Elem(v, "m"), QX_EV_SETSTATE, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, 26);
    EXPECT_EQ(TimerIn(v, "m"), 400) << "enabled again: a fresh start";
}

TEST_F(AnimatedTexts, MarqueeArmsNothingWhileItsViewIsCovered) {
    PELUview* v = Marquee(30);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Armed(), 1);
    PELUview* cover = Open("/mnt/assets/widgets/cover.view", "<svg id=\"root\" width=\"336\" height=\"336\"/>");
    ASSERT_NE(cover, nullptr);
    // The flags are set by hand on the covering view; the marquee's own view is not touched.
    cover->flags_b |= 1u << 20 | 1u << 21;  // shown, covering the viewport
    Run(400);                               // the timer armed before still fires, and arms no next one
    EXPECT_EQ(Armed(), 0);
    SetText(v, "m", std::string(30, 'y'));
    EXPECT_EQ(Text(v, "text"), std::string(30, 'y'));
    // The layout is still worked out under the cover, 300 pixels of text and 20 of separator; what
    // is held back is the timer.
    EXPECT_EQ(Data<MarqueeTextCb>(v, "m").distance, -320);
    EXPECT_EQ(Armed(), 0) << "a new layout arms nothing either";
    Run(100);
    EXPECT_EQ(Offset(v), 0) << "laid out again, and no scrolling";
}

TEST_F(AnimatedTexts, MarqueeStartsDisabledInModeOneAndRefusesAWrongDataSize) {
    PELUview* v = Marquee(20, " mode=\"1\"");
    ASSERT_NE(v, nullptr);
    // Mode 1 leads to the same state 27 that the loop test sends to disable a running marquee.
    EXPECT_EQ(Data<MarqueeTextCb>(v, "m").state, 27u);
    EXPECT_EQ(Armed(), 0);
    PELUview* w = Open("/mnt/assets/widgets/marquee-bad.view",
                       "<svg id=\"root\"><svg id=\"m\" type=\"marquee-text-widget\" data-size=\"12\" width=\"9\" "
                       "height=\"9\"><g class=\"group\"/></svg></svg>");
    ASSERT_NE(w, nullptr);
    // The view with a data-size of 12 instead of 16 still loads; the refusal shows in the
    // handler's answer to an event.
    EXPECT_EQ(Send(w, Elem(w, "m"), QX_EV_TIMER, 0, 0, 0), 22);
}

TEST_F(AnimatedTexts, HighlightTextShowsTheNewTextWhenTheHighlightBegins) {
    PELUview* v = Open("/mnt/assets/widgets/highlight.view",
                       "<svg id=\"root\" type=\"test-recorder\"><svg id=\"h\" type=\"highlight-text\" data-size=\"4\" "
                       "value=\"500\" system-events=\"all\" width=\"100\" height=\"40\"><text id=\"text\" "
                       "class=\"text\">........</text><text id=\"copy\" class=\"copy-text\">........</text>"
                       "<animate id=\"highlight-anim\" attributeName=\"opacity\" begin=\"highlight\" dur=\"100ms\" "
                       "from=\"0\" to=\"1\"/></svg></svg>");
    ASSERT_NE(v, nullptr);
    SetText(v, "h", "AB");
    EXPECT_EQ(Text(v, "text"), "AB") << "the first text is shown at once";
    EXPECT_EQ(TimerIn(v, "h"), -1);
    SetText(v, "h", "CD");
    EXPECT_EQ(Text(v, "text"), "AB");
    EXPECT_EQ(Text(v, "copy"), "CD");
    // The delay matches the value attribute of 500 in the markup. Until it has passed, the new
    // text waits in the copy while the old one stays visible.
    EXPECT_EQ(TimerIn(v, "h"), 500) << "the highlight starts 500 ms later";
    Run(490);
    EXPECT_EQ(Text(v, "text"), "AB") << "not before the highlight";
    Run(10);
    EXPECT_EQ(Text(v, "text"), "CD") << "shown as the highlight animation begins";
    // another animation beginning writes nothing
    InLoop([&] { Qx_Text_Set(v, Elem(v, "h"), Elem(v, "text"), "ZZ", 2); });
    InLoop([&] {
        call_event_handler(v, Elem(v, "h"), Elem(v, "h"), Now(), QX_EV_ANIMATIONSTART, PELU_WORD_UNDEFINED,
                           PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED);
    });
    EXPECT_EQ(Text(v, "text"), "ZZ");
    SetText(v, "h", "CD");
    // The comparison is with the pending text, not the visible one, which is "ZZ" at this point.
    EXPECT_EQ(TimerIn(v, "h"), -1) << "the same pending text again starts nothing";
    SetText(v, "h", "EF", 2);
    EXPECT_EQ(Text(v, "text"), "EF") << "bit 1 of the argument writes at once";
    EXPECT_EQ(TimerIn(v, "h"), -1);
}

TEST_F(AnimatedTexts, TextToggleSwapsOnlyOnAChange) {
    PELUview* v = Open("/mnt/assets/widgets/toggle-text.view",
                       "<svg id=\"root\" type=\"test-recorder\"><svg id=\"tt\" type=\"text-toggle\" "
                       "system-events=\"all\" width=\"100\" height=\"40\"><text id=\"v1\" class=\"value-1\">....</text>"
                       "<text id=\"v2\" class=\"value-2\">....</text></svg></svg>");
    ASSERT_NE(v, nullptr);
    // The markup fills both texts with dots, so the current one, value-2, is emptied first to
    // reach the case where there is nothing to swap out.
    InLoop([&] { Qx_Text_Set(v, Elem(v, "tt"), Elem(v, "v2"), "", 0); });
    SetText(v, "tt", "A");
    EXPECT_EQ(Text(v, "v2"), "A");
    EXPECT_TRUE(fired_events().empty()) << "an empty current text is simply filled";
    SetText(v, "tt", "B");
    // On a change the old text moves to value-1 and the new one goes into value-2, and both
    // elements receive events 21 and 20 in that order.
    EXPECT_EQ(Text(v, "v1"), "A");
    EXPECT_EQ(Text(v, "v2"), "B");
    EXPECT_EQ(Fired("v1"), (std::vector<uint32_t>{21, 20}));
    EXPECT_EQ(Fired("v2"), (std::vector<uint32_t>{21, 20}));
    // Cleared so that the next check sees just what the repeated "B" causes, which is nothing.
    fired_events().clear();
    SetText(v, "tt", "B");
    EXPECT_TRUE(fired_events().empty());
    char buffer[16] = {};
    int32_t length = 0;
    // Event 59 takes the buffer size, the address for the length and the address of the buffer.
    // The string is built from the returned length, so the check does not lean on a terminator.
    Send(v, Elem(v, "tt"), 59, sizeof buffer, Word(&length), Word(buffer));
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), "B") << "get text answers with the current text";
}

}  // namespace
