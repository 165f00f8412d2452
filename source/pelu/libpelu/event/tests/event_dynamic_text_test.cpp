// Labels that size themselves to their text.
#include "source/pelu/libpelu/event/event_dynamic_text.h"

#include <cstdio>

#include "products/common/src/qx_gui/qx_gui_font_ft.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/event/tests/event_test_env.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "tests/support/qx_test_fonts.h"

namespace {

constexpr int64_t U = PELU_WORD_UNDEFINED;

// Four letters packed into one number with the first in the highest byte: 'e', 'n', 'u', 's' give
// 0x656E7573.
constexpr uint32_t k_en_us = ('e' << 24) | ('n' << 16) | ('u' << 8) | 's';

// Sizing a label needs real text measurement, so this fixture adds fonts to the common environment
// and keeps them alive for as long as views exist.
class DynamicText : public EventTestEnv {
protected:
    void SetUp() override {
        QxTestFonts_Install();
        ASSERT_EQ(Qx_Gui_FontInit(), kqx_ok);
        ASSERT_EQ(Qx_Gui_Font_SetLocale(k_en_us), kqx_ok);
        EventTestEnv::SetUp();
        // ctx_ is ready only after the base SetUp, so the font context is filled in here and
        // attached before any test opens a view.
        fonts_.glue = ctx_;
        ASSERT_EQ(create_fonts(&fonts_), 0);
        glueSetFontContext(ctx_, &fonts_);
    }
    void TearDown() override {
        // Views go first, while the fonts they were laid out with still exist. The loop asks for
        // the first view again each time, since a deleted view's next pointer must not be read.
        for (PELUview* v = pelu_first_view(ctx_); v != nullptr; v = pelu_first_view(ctx_)) delete_svgml(v);
        delete_fonts(&fonts_);
        // Takes the pointer to fonts_ out of the context before the base class tears the context
        // down. The font system itself is shut down last, the reverse of SetUp.
        glueSetFontContext(ctx_, nullptr);
        EventTestEnv::TearDown();
        Qx_Gui_FontDestroy();
    }
    PELUfontContext fonts_ = {};
    PELUview* View(const std::string& inner) {
        static int n = 0;
        return Open(
            "/mnt/assets/dyntext/v" + std::to_string(++n) + ".view",
            "<svg id=\"root\" x=\"0\" y=\"0\"><svg id=\"parent\" type=\"test-recorder\">" + inner + "</svg></svg>");
    }
    void SetText(PELUview* v, const char* text) {
        InLoop([&] {
            PELUelementHandle h = create_temporary_xml_elem_handle(v, static_cast<uint32_t>(Elem(v, "label")));
            EXPECT_EQ(peluSetWidgetText(v, h, nullptr, nullptr, text), 0);
            delete_xml_elem_handle(v, h);
        });
        // An empty pass gives the loop another turn, so that work put off by the new text is done
        // before the caller looks at sizes or records.
        InLoop([] {});
    }
    int SetSizes() {
        int n = 0;
        // Counts since the last clear of the log, so a test clears it right before the change it
        // measures.
        for (uint32_t c : Codes("parent")) n += c == kpelu_ev_setsize ? 1 : 0;
        return n;
    }
    float Width(PELUview* v) {
        // Zeroed, so a length that cannot be read comes back as 0 pixels.
        PELUlengthValue l = {};
        InLoop([&] {
            PELUelementHandle h = create_temporary_xml_elem_handle(v, static_cast<uint32_t>(Elem(v, "label")));
            peluGetLengthAttributeValue(v, h, peluGetAttribute(v, h, "width"), &l);
            delete_xml_elem_handle(v, h);
        });
        return l.pixels;
    }
};

constexpr const char* k_label =
    "<svg id=\"label\" type=\"dynamic-text\" x=\"0\" y=\"0\" height=\"40\">"
    "<text id=\"text\" font-family=\"Barlow\" font-size=\"30\">123456</text></svg>";

TEST_F(DynamicText, LongerTextTellsTheParentOnce) {
    PELUview* v = View(k_label);
    ASSERT_NE(v, nullptr);
    // The markup starts with six digits, so the text is first cut to two to get a narrow width to
    // compare with.
    SetText(v, "12");
    float narrow = Width(v);
    event_records().clear();
    SetText(v, "1234");
    EXPECT_EQ(SetSizes(), 1);
    EXPECT_GT(Width(v), narrow);
    event_records().clear();
    // Setting the same text again leaves the size as it is, so the parent must not be asked for
    // another layout.
    SetText(v, "1234");
    EXPECT_EQ(SetSizes(), 0);
}

TEST_F(DynamicText, NeedsItsTextElement) {
    PELUview* v = View("<svg id=\"label\" type=\"dynamic-text\"><rect id=\"text\"/></svg>");
    ASSERT_NE(v, nullptr);
    // Starts at 0, so the error below must come from the call. The id "text" is present, but on a
    // rect, which does not count as the text element.
    int32_t status = 0;
    InLoop([&] {
        status = dynamic_text_event(v, PELU_REF_APPLICATION, Elem(v, "label"), Now(), kpelu_ev_click, U, U, U);
    });
    EXPECT_EQ(status, PELU_ERR_INVALID);
}

// This is a printf format: area() puts extra attributes in place of the %s, so a literal percent
// sign would have to be doubled.
constexpr const char* k_area =
    "<svg id=\"area\" type=\"dynamic-textarea\" value=\"2\" x=\"0\" y=\"0\" width=\"120\"%s>"
    "<textArea id=\"text\" font-family=\"Barlow\" font-size=\"24\" width=\"120\">"
    "one two three four five six seven eight nine ten eleven twelve thirteen</textArea></svg>";

std::string area(const char* extra = "") {
    // snprintf cuts off what does not fit, which would leave broken markup, so the extra
    // attributes have to stay short.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, k_area, extra);
    return buffer;
}

TEST_F(DynamicText, TextareaCollapsesAndExpandsOnClick) {
    PELUview* v = View(area());
    ASSERT_NE(v, nullptr);
    int32_t two = 0, all = 0;
    InLoop([&] {
        // Measures the same text with two line limits. 0x8000 is 32768 lines, far more than
        // thirteen words can fill, so it gives the full height; the narrow width of 120 makes the
        // text wrap past two lines.
        two = dynamic_textarea_height(v, Elem(v, "area"), 2);
        all = dynamic_textarea_height(v, Elem(v, "area"), 0x8000);
    });
    ASSERT_GT(two, 0);
    ASSERT_GT(all, two);  // the text needs more than two lines
    auto height = [&] {
        PELUlengthValue l = {};
        InLoop([&] {
            PELUelementHandle h = create_temporary_xml_elem_handle(v, static_cast<uint32_t>(Elem(v, "area")));
            peluGetLengthAttributeValue(v, h, peluGetAttribute(v, h, "height"), &l);
            delete_xml_elem_handle(v, h);
        });
        // Cut to whole pixels to match the integers from dynamic_textarea_height().
        return static_cast<int32_t>(l.pixels);
    };
    auto click = [&] {
        // Cleared on each click, so told() counts what the latest click sent.
        event_records().clear();
        InLoop([&] { dynamic_textarea_event(v, PELU_REF_SYSTEM, Elem(v, "area"), Now(), kpelu_ev_click, U, U, U); });
        InLoop([] {});
    };
    auto told = [&](uint32_t code) {
        int n = 0;
        for (uint32_t c : Codes("parent")) n += c == code ? 1 : 0;
        return n;
    };
    // Loaded collapsed to "value" lines; a click expands, the next collapses.
    InLoop([&] { dynamic_textarea_event(v, PELU_REF_SYSTEM, Elem(v, "area"), Now(), kpelu_ev_load, U, U, 2); });
    EXPECT_EQ(height(), two);
    click();
    EXPECT_EQ(height(), all);
    // The parent hears of an expansion as 24 and of a collapse as 25. The new height also asks for
    // layout once.
    EXPECT_EQ(told(24), 1);
    EXPECT_EQ(told(kpelu_ev_setsize), 1);
    click();
    EXPECT_EQ(height(), two);
    EXPECT_EQ(told(25), 1);
    // "collapse" as a state reaches the text area without the default handling.
    click();
    // The click above expanded the area again, so there is something to collapse. Its records are
    // dropped, and the single 25 counted below must come from the setstate.
    event_records().clear();
    InLoop(
        [&] { dynamic_textarea_event(v, PELU_REF_APPLICATION, Elem(v, "area"), Now(), kpelu_ev_setstate, U, U, 25); });
    InLoop([] {});
    EXPECT_EQ(height(), two);
    EXPECT_EQ(told(25), 1);
}

TEST_F(DynamicText, HiddenTextareaMeasuresNothing) {
    PELUview* v = View(area(" display=\"none\""));
    ASSERT_NE(v, nullptr);
    // Starts at -1, so the 0 is a real answer: with display set to none, even the unlimited height
    // is nothing.
    int32_t all = -1;
    InLoop([&] { all = dynamic_textarea_height(v, Elem(v, "area"), 0x8000); });
    EXPECT_EQ(all, 0);
}

}  // namespace
