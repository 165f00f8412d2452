// Page dots and the scrollbar fed with position records.
#include "source/pelu/libpelu/event/event_scroll_indicators.h"

#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/event/tests/event_test_env.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"

namespace {

// Stands for an event word that carries nothing, and is also the value a scrollbar holds while
// there is nothing to scroll.
constexpr int64_t U = PELU_WORD_UNDEFINED;

class ScrollIndicators : public EventTestEnv {
protected:
    // The static counter runs across all tests of the class, so no two views are opened under the
    // same path.
    PELUview* View(const std::string& inner) {
        static int n = 0;
        return Open("/mnt/assets/indicators/v" + std::to_string(++n) + ".view",
                    "<svg id=\"root\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">" + inner + "</svg>");
    }
    // The record travels as an address in the last event word. It points at this call's own
    // parameter, which is enough because the handler has finished before InLoop returns; a queued
    // event would outlive it.
    int32_t Send(PELUview* v, const char* id, PELUscrollData d) {
        int32_t status = 0;
        InLoop([&] {
            status = call_event_handler(v, PELU_REF_APPLICATION, Elem(v, id), Now(), kpelu_ev_setvalue, 1, 0,
                                        static_cast<int64_t>(reinterpret_cast<intptr_t>(&d)));
        });
        return status;
    }
    int64_t Int(PELUview* v, const char* id, uint32_t attribute) {
        int64_t value = 0;
        InLoop([&] { value = pelu_widget_int(v, Elem(v, id), attribute); });
        return value;
    }
    // Reads the target length an animate element was given, in pixels. The temporary handle is
    // released inside the same loop call, and the zeroed struct makes the result 0 if no length is
    // written.
    float To(PELUview* v, const char* id) {
        PELUlengthValue l = {};
        InLoop([&] {
            PELUelementHandle h = create_temporary_xml_elem_handle(v, static_cast<uint32_t>(Elem(v, id)));
            peluGetLengthAttributeValue(v, h, peluGetAttribute(v, h, "to"), &l);
            delete_xml_elem_handle(v, h);
        });
        return l.pixels;
    }
    // Adds one undisplayed item after the n visible ones, so a count that included it would light
    // a dot too far.
    static std::string Dots(int n) {
        std::string out = "<svg id=\"dots\" type=\"scroll-indicator-pages\" value=\"0\">";
        for (int i = 0; i < n; ++i) {
            out += "<svg id=\"d" + std::to_string(i) + "\" type=\"scroll-indicator-pages-item\"/>";
        }
        return out + "<svg id=\"hidden\" type=\"scroll-indicator-pages-item\" display=\"none\"/></svg>";
    }
    // The 300 pixel track is what thumb length and offset are scaled to; the results end up in the
    // "to" attributes of the two animations.
    static std::string Bar(const char* mode) {
        return std::string(
                   "<svg id=\"track\" x=\"0\" y=\"0\" width=\"20\" height=\"300\">"
                   "<use id=\"bar\" type=\"scroll-indicator-scrollbar\" mode=\"") +
               mode +
               "\" value=\"0\">"
               "<animate id=\"position\" attributeName=\"y\" to=\"0\" begin=\"enable\" dur=\"100ms\"/>"
               "<animate id=\"size\" attributeName=\"height\" to=\"0\" begin=\"enable\" dur=\"100ms\"/>"
               "</use></svg>";
    }
};

// With three dots the page number is not used: 1200 and 2400 are pages 4 and 8 of 300, yet both
// light the middle dot. The last one needs the very end, 3000 - 300 = 2700, and 100 still counts
// as the start.
TEST_F(ScrollIndicators, ThreeDotsShowStartMiddleEnd) {
    PELUview* v = View(Dots(3));
    ASSERT_NE(v, nullptr);
    struct Case {
        int32_t position;
        int64_t lit;
    } cases[] = {{0, 0}, {1200, 1}, {2700, 2}, {2400, 1}, {100, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Send(v, "dots", {PELU_SCROLL_DATA_TAG, c.position, 300, 3000}), 0);
        EXPECT_EQ(Int(v, "dots", kpelu_attr_value), c.lit) << c.position;
    }
}

TEST_F(ScrollIndicators, ManyDotsLightThePageAndStopAtTheLast) {
    PELUview* v = View(Dots(5));
    ASSERT_NE(v, nullptr);
    // Page 2100 / 300 = 7 is past the five visible dots, so the index stops at 4; below, 600 / 300
    // = 2 is used as it is.
    EXPECT_EQ(Send(v, "dots", {PELU_SCROLL_DATA_TAG, 7 * 300, 300, 3000}), 0);
    EXPECT_EQ(Int(v, "dots", kpelu_attr_value), 4);  // hidden dots are not counted
    EXPECT_EQ(Send(v, "dots", {PELU_SCROLL_DATA_TAG, 600, 300, 3000}), 0);
    EXPECT_EQ(Int(v, "dots", kpelu_attr_value), 2);
}

TEST_F(ScrollIndicators, PagesRejectRecordsWithoutTheTag) {
    PELUview* v = View(Dots(3));
    ASSERT_NE(v, nullptr);
    // With the right tag this position would light dot 2. The refused record leaves the value from
    // the markup.
    EXPECT_EQ(Send(v, "dots", {0x10011, 2700, 300, 3000}), PELU_ERR_INVALID);
    EXPECT_EQ(Int(v, "dots", kpelu_attr_value), 0);
}

// A third of the list is visible, 300 of 900, so the thumb is 100 of the track's 300 pixels. Its
// offset is 600 / 900 * 300 = 200, which puts its end exactly at the track's end. The value
// attribute keeps the list position, not pixels.
TEST_F(ScrollIndicators, ScrollbarThumbFollowsTheList) {
    PELUview* v = View(Bar("1"));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Send(v, "bar", {PELU_SCROLL_DATA_TAG, 600, 300, 900}), 0);
    EXPECT_EQ(To(v, "size"), 100.0f);
    EXPECT_EQ(To(v, "position"), 200.0f);
    EXPECT_EQ(Int(v, "bar", kpelu_attr_value), 600);
    EXPECT_EQ(Int(v, "bar", kpelu_attr_mode) & 0x300, 0);
}

TEST_F(ScrollIndicators, ScrollbarGoesQuietWhenNothingScrolls) {
    PELUview* v = View(Bar("1"));
    ASSERT_NE(v, nullptr);
    // The content, 200, is shorter than the visible 300.
    EXPECT_EQ(Send(v, "bar", {PELU_SCROLL_DATA_TAG, 0, 300, 200}), 0);
    EXPECT_EQ(Int(v, "bar", kpelu_attr_mode) & 0x300, 0x200);
    EXPECT_EQ(Int(v, "bar", kpelu_attr_value), U);
    // Further short records change nothing until the content grows.
    InLoop([&] { pelu_set_widget_int(v, Elem(v, "bar"), kpelu_attr_value, 5); });
    // The 5 is a marker: a scrollbar that is already quiet must not write its value again.
    EXPECT_EQ(Send(v, "bar", {PELU_SCROLL_DATA_TAG, 0, 300, 250}), 0);
    EXPECT_EQ(Int(v, "bar", kpelu_attr_value), 5);
    // Longer content clears the quiet bit and the thumb is placed again, at 300 / 900 * 300 = 100.
    EXPECT_EQ(Send(v, "bar", {PELU_SCROLL_DATA_TAG, 300, 300, 900}), 0);
    EXPECT_EQ(Int(v, "bar", kpelu_attr_mode) & 0x300, 0);
    EXPECT_EQ(To(v, "position"), 100.0f);
}

// An accepted mode is stored with 0x300 added, so 12 becomes 0x30C, and 0 is first replaced by 1,
// giving 0x301. A refused mode stays as it was written.
TEST_F(ScrollIndicators, ScrollbarLoadChecksItsMode) {
    PELUview* v = View(Bar("1"));
    ASSERT_NE(v, nullptr);
    struct Case {
        int32_t mode;
        int32_t status;
        int64_t stored;
    } cases[] = {{3, PELU_ERR_INVALID, 3}, {0, 0, 0x301}, {2, 0, 0x302}, {12, 0, 0x30C}, {9, PELU_ERR_INVALID, 9}};
    for (const Case& c : cases) {
        int32_t status = -1;
        InLoop([&] {
            int32_t bar = Elem(v, "bar");
            pelu_set_widget_int(v, bar, kpelu_attr_mode, c.mode);
            // The handler is called directly, not through the dispatcher, so its own status can be
            // read; the final 1 marks the first load pass.
            status = scroll_indicator_scrollbar_event(v, PELU_REF_APPLICATION, bar, Now(), kpelu_ev_load, U, U, 1);
        });
        EXPECT_EQ(status, c.status) << c.mode;
        EXPECT_EQ(Int(v, "bar", kpelu_attr_mode), c.stored) << c.mode;
    }
    // A scrollbar must be a use element.
    PELUview* w = View("<svg id=\"notuse\" type=\"scroll-indicator-scrollbar\"/>");
    // The view opens even so; the refusal shows only in the handler's status.
    ASSERT_NE(w, nullptr);
    int32_t status = 0;
    InLoop([&] {
        status =
            scroll_indicator_scrollbar_event(w, PELU_REF_APPLICATION, Elem(w, "notuse"), Now(), kpelu_ev_load, U, U, 1);
    });
    EXPECT_EQ(status, PELU_ERR_INVALID);
}

}  // namespace
