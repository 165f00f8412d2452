// Pagination dots and the cog tracker: layout from the scroll record and the
// refusal of data words that are not a record the runtime handed out.
#include "products/common/src/qx_apps/widgets/qx_scroll_indicators.h"

#include "products/common/src/qx_apps/widgets/tests/qx_small_widgets_fixture.h"
#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/event/event_live_records.h"
#include "source/pelu/libpelu/event/event_scroll_indicators.h"

namespace {

// Drives the pagination dots and the cog tracker with scroll records, then checks the layout
// words, the stored value and the returned status. Dots builds an indicator view, Scroll sends a
// position, page length and total length through the runtime's sender, and DotElements finds the
// dots whose words are read back. The refusal and cog tests write their own markup, because they
// need a tracker or a button beside the indicator. Status 0 means the record was applied and 22
// that it was refused.
class ScrollIndicators : public SmallWidgetTest {
protected:
    // The highlight comes after the dots as their sibling. With the default of four dots, a
    // three-page scroll leaves one dot over, which shows that surplus dots get hidden.
    PELUview* Dots(int32_t mode, int32_t dots = 4) {
        std::string inner;
        for (int32_t i = 0; i < dots; ++i) {
            inner += "<svg id=\"pagination-dot\" x=\"0\" y=\"0\" width=\"12\" height=\"12\"/>";
        }
        inner += "<svg id=\"pagination-highlight-dot\" x=\"0\" y=\"0\" width=\"12\" height=\"12\"/>";
        return Open("/mnt/assets/widgets/dots" + std::to_string(mode) + ".view",
                    "<svg id=\"root\" type=\"test-recorder\"><svg id=\"si\" type=\"scroll-indicator\" "
                    "system-events=\"all\" mode=\"" +
                        std::to_string(mode) + "\" x=\"0\" y=\"0\" width=\"336\" height=\"20\">" + inner +
                        "</svg></svg>");
    }
    // The runtime's own sender of scroll records.
    int32_t Scroll(PELUview* v, const char* id, int32_t position, int32_t page, int32_t total) {
        int32_t status = 0;
        // The sender runs inside the loop and its status comes out through the captured reference,
        // so a refusal by the widget reaches the caller as 22.
        InLoop(
            [&] { status = send_indicator_value(v, PELU_REF_SYSTEM, Elem(v, id), Now(), position, page, total, 0); });
        return status;
    }
    // The dots below the indicator in order, and the highlight.
    std::vector<int32_t> DotElements(PELUview* v) {
        std::vector<int32_t> out;
        int32_t si = Elem(v, "si");
        // Element references are offsets that grow along the walk, so the indicator's own offset
        // plus its subtree size bounds the loop to the elements below it.
        int32_t end = si + static_cast<int32_t>(pelu_elem_subtree(v, si));
        for (int32_t e = pelu_elem_next(v, si); pelu_elem_valid(v, e) && e < end; e = pelu_elem_next(v, e)) {
            // The whole id is compared, so pagination-highlight-dot is not collected; tests fetch
            // the highlight by its own id.
            if (std::strcmp(pelu_elem_id_text(v, e), "pagination-dot") == 0) out.push_back(e);
        }
        return out;
    }
};

TEST_F(ScrollIndicators, SharedRowOfThreePagesAndTheSlidingHighlight) {
    PELUview* v = Dots(QX_DOTS_ROW_SHARED);
    ASSERT_NE(v, nullptr);
    // 900 in pages of 300 gives three pages, so three of the four dots are shown. Each is 100
    // wide, and the row starts at 50 per cent less half of 3 * 100, which is -150.
    ASSERT_EQ(Scroll(v, "si", 0, 300, 900), 0);
    std::vector<int32_t> dots = DotElements(v);
    ASSERT_EQ(dots.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Qx_Widget_Display(v, dots[i]), QX_WIDGET_SHOWN) << i;
        EXPECT_EQ(Qx_Widget_Word(v, dots[i], kpelu_attr_width), Qx_Length(0, 100)) << i;
    }
    EXPECT_EQ(Qx_Widget_Display(v, dots[3]), QX_WIDGET_HIDDEN);
    // the row of 300 pixels is centred; the others follow their previous sibling
    EXPECT_EQ(Qx_Widget_Word(v, dots[0], kpelu_attr_x), Qx_Length(50, -150));
    EXPECT_EQ(Qx_Widget_Word(v, dots[1], kpelu_attr_x), QX_LENGTH_RELATIVE);
    int32_t hl = Elem(v, "pagination-highlight-dot");
    EXPECT_EQ(Qx_Widget_Word(v, hl, kpelu_attr_width), Qx_Length(0, 100));
    EXPECT_EQ(Qx_Widget_Word(v, hl, kpelu_attr_x), Qx_Length(50, -150)) << "on the first dot";
    EXPECT_EQ(Qx_Widget_Display(v, hl), QX_WIDGET_SHOWN);
    // Position 150 is half of a 300 page, so the highlight moves half of a 100 pixel dot, from
    // -150 to -100. It slides with the position and does not jump from page to page.
    ASSERT_EQ(Scroll(v, "si", 150, 300, 900), 0);
    EXPECT_EQ(Qx_Widget_Word(v, hl, kpelu_attr_x), Qx_Length(50, -100)) << "half way to the second dot";
    // Position 600 is two whole pages: -150 + 2 * 100 = 50.
    ASSERT_EQ(Scroll(v, "si", 600, 300, 900), 0);
    EXPECT_EQ(Qx_Widget_Word(v, hl, kpelu_attr_x), Qx_Length(50, 50)) << "on the third dot";
    // The value word packs the page count above bit 16 and the scroll position below it, here 3
    // pages and position 600.
    EXPECT_EQ(IntAttr(v, "si", kpelu_attr_value), (3 << 16) | 600);
}

TEST_F(ScrollIndicators, ASinglePageInModeZeroShowsNothing) {
    PELUview* v = Dots(QX_DOTS_ROW);
    ASSERT_NE(v, nullptr);
    // A total of 250 fits within one page of 300. The stored value stays 0 and does not become a
    // count of one in the upper half.
    ASSERT_EQ(Scroll(v, "si", 0, 300, 250), 0);
    for (int32_t dot : DotElements(v)) EXPECT_EQ(Qx_Widget_Display(v, dot), QX_WIDGET_HIDDEN);
    EXPECT_EQ(Qx_Widget_Display(v, Elem(v, "pagination-highlight-dot")), QX_WIDGET_HIDDEN);
    EXPECT_EQ(IntAttr(v, "si", kpelu_attr_value), 0);
    // two pages of a row keep their own widths: 24 pixels centred
    ASSERT_EQ(Scroll(v, "si", 0, 300, 600), 0);
    std::vector<int32_t> dots = DotElements(v);
    EXPECT_EQ(Qx_Widget_Display(v, dots[1]), QX_WIDGET_SHOWN);
    EXPECT_EQ(Qx_Widget_Display(v, dots[2]), QX_WIDGET_HIDDEN);
    EXPECT_EQ(Qx_Widget_Word(v, dots[0], kpelu_attr_x), Qx_Length(50, -12));
}

TEST_F(ScrollIndicators, OnlyALiveScrollRecordIsRead) {
    PELUview* v = Open("/mnt/assets/widgets/refuse.view",
                       "<svg id=\"root\" type=\"test-recorder\"><svg id=\"si\" type=\"scroll-indicator\" "
                       "system-events=\"all\" mode=\"1\" x=\"0\" y=\"0\" width=\"336\" height=\"20\">"
                       "<svg id=\"pagination-dot\" width=\"12\" height=\"12\"/>"
                       "<svg id=\"pagination-highlight-dot\" width=\"12\" height=\"12\"/></svg>"
                       "<svg id=\"cog\" type=\"scroll-indicator-cog-tracking\" system-events=\"all\" data-size=\"4\"/>"
                       "</svg>");
    ASSERT_NE(v, nullptr);
    // This record is well formed, with the right tag. At first it is refused merely because no
    // guard lists it; the same bytes are accepted further down once a guard does.
    PELUscrollData record{PELU_SCROLL_DATA_TAG, 0, 300, 900};
    PELUscrollData wrong_tag{0x10011, 0, 300, 900};
    for (const char* id : {"si", "cog"}) {
        // a plain integer, a record the runtime never handed out, a wrong tag
        EXPECT_EQ(Send(v, Elem(v, id), QX_EV_SETVALUE, 1, 0, 12345), 22) << id;
        EXPECT_EQ(Send(v, Elem(v, id), QX_EV_SETVALUE, 1, 0, Word(&record)), 22) << id;
        // Listing the record as live leaves the tag as the one thing wrong with it, so the refusal
        // below must come from the tag check.
        PeluLiveRecordGuard live(&wrong_tag, sizeof wrong_tag);
        EXPECT_EQ(Send(v, Elem(v, id), QX_EV_SETVALUE, 1, 0, Word(&wrong_tag)), 22) << id;
    }
    EXPECT_EQ(IntAttr(v, "si", kpelu_attr_value), 0) << "nothing was stored";
    {
        // The inner scope ends the guard's life before the last check of the test, which expects
        // the record to be unlisted again.
        PeluLiveRecordGuard live(&record, sizeof record);
        EXPECT_EQ(Send(v, Elem(v, "si"), QX_EV_SETVALUE, 1, 0, Word(&record)), 0);
    }
    // Three pages at position 0. The count comes from 900 / 300, not from the markup, which has a
    // single dot.
    EXPECT_EQ(IntAttr(v, "si", kpelu_attr_value), 3 << 16);
    EXPECT_EQ(pelu_live_record(Word(&record), sizeof record), nullptr) << "the guard lists it only while it lives";
}

TEST_F(ScrollIndicators, CogTrackerWithoutItsButtonRefusesEveryScroll) {
    PELUview* v = Open("/mnt/assets/widgets/cog.view",
                       "<svg id=\"root\" type=\"test-recorder\">"
                       "<svg id=\"button\" type=\"combo-button\" data-binding=\"other\" width=\"100\" height=\"100\"/>"
                       "<svg id=\"cog\" type=\"scroll-indicator-cog-tracking\" system-events=\"all\" data-size=\"4\"/>"
                       "</svg>");
    ASSERT_NE(v, nullptr);
    // The button's data-binding names another id, so the tracker finds no target and keeps this
    // marker in place of an element offset.
    EXPECT_EQ(Data<CogTrackingCb>(v, "cog").target, 0x80000000u);
    EXPECT_EQ(Scroll(v, "cog", 0, 300, 900), 22);
    EXPECT_EQ(Scroll(v, "cog", 150, 300, 900), 22);
}

TEST_F(ScrollIndicators, CogPartsRollAndTheOuterCogFadesAboveTheTop) {
    PELUview* v = Open("/mnt/assets/widgets/cog2.view",
                       "<svg id=\"root\" type=\"test-recorder\">"
                       "<svg id=\"button\" type=\"combo-button\" data-binding=\"cog\" x=\"0\" y=\"0\" width=\"100\" "
                       "height=\"100\"><svg id=\"cog-outer\" x=\"0\" y=\"0\" width=\"20\" height=\"20\">"
                       "<rect id=\"move-range\" x=\"0\" y=\"0\" width=\"40\" height=\"0\"/></svg>"
                       "<svg id=\"cog-inner\" x=\"0\" y=\"0\" width=\"20\" height=\"20\">"
                       "<rect id=\"move-range\" x=\"0\" y=\"0\" width=\"40\" height=\"0\"/></svg></svg>"
                       "<svg id=\"cog\" type=\"scroll-indicator-cog-tracking\" system-events=\"all\" data-size=\"4\"/>"
                       "</svg>");
    ASSERT_NE(v, nullptr);
    // Here data-binding equals the tracker's id, and the target is the offset of the button that
    // carries it.
    EXPECT_EQ(Data<CogTrackingCb>(v, "cog").target, static_cast<uint32_t>(Elem(v, "button")));
    // a quarter of a page: both parts three quarters along their range
    ASSERT_EQ(Scroll(v, "cog", 75, 300, 900), 0);
    EXPECT_EQ(Qx_Widget_Word(v, Elem(v, "cog-outer"), kpelu_attr_x), Qx_Length(0, 30));
    EXPECT_EQ(Qx_Widget_Word(v, Elem(v, "cog-inner"), kpelu_attr_x), Qx_Length(0, 30));
    // The start value of -1 is no expected opacity, so a first read that stores nothing fails. A
    // later one would still hold the earlier 1.0 and fail against 0.0.
    float opacity = -1;
    auto read_opacity = [&](const char* id) {
        // The temporary handle is created, used and deleted within one pass of the loop; only the
        // float outlives it.
        InLoop([&] {
            PELUelementHandle h = create_temporary_xml_elem_handle(v, static_cast<uint32_t>(Elem(v, id)));
            peluGetFloatAttributeValue(v, h, peluGetAttribute(v, h, "opacity"), &opacity);
            delete_xml_elem_handle(v, h);
        });
        return opacity;
    };
    EXPECT_FLOAT_EQ(read_opacity("cog-outer"), 1.0f);
    ASSERT_EQ(Scroll(v, "cog", -30, 300, 900), 0);
    EXPECT_FLOAT_EQ(read_opacity("cog-outer"), 0.0f) << "scrolled back past the top";
}

}  // namespace
