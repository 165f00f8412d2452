// Value widgets, their text blocks and the value types' formatters.
#include "products/common/src/qx_apps/widgets/qx_value_widget.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/lib/qx_apps_lib_locale.h"
#include "external_libs/vimo/glue/glue_strftime.h"
#include "products/common/src/qx_apps/widgets/qx_value_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "tests/support/fake_switcher_strings.h"
#include "tests/support/qx_widget_test_env.h"

namespace {

// Checks the value widgets from the outside: a test builds a small view from markup, sends events
// or calls a setter, and reads the resulting text, font size or attribute back from the view. What
// the widgets take from their surroundings is under the tests' control: label strings, the
// distance unit, the text measurer and the assert sink. The unit, the recorded asserts and the
// measurements live in function-local statics that outlast a test, so SetUp resets them. Expected
// digits pass through Alt, since the widgets write mapped digits and not plain ones.
constexpr int64_t U = PELU_WORD_UNDEFINED;
// Carries a pointer in an event's 64-bit value argument; what it points to must stay alive until
// the event has been handled.
int64_t W(const void* p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }

// The user's distance unit as the tests set it; a failing read when told so.
struct tUnitSetting {
    uint32_t unit = 1;
    bool fail = false;
};
// One instance shared by the tests and the replaced getter below, which is how a test steers the
// unit that the widgets read.
tUnitSetting& unit_setting() {
    static tUnitSetting s;
    return s;
}
}  // namespace

// Replaces the system's distance unit getter. The name is the getter's mangled C++ name behind the
// linker's __wrap_ prefix, so it must change along with the getter's signature: Pv, j and Pj
// encode the void pointer, the unsigned size and the pointer to the unsigned length. The extern
// "C" keeps the compiler from mangling it a second time.
extern "C" eQxStatus __wrap__Z32Qxpub_UserConfig_DistanceUnitGetPvjPj(void* buffer, uint32_t size, uint32_t* length) {
    // A failure sets the length to 0 and leaves the buffer alone, so a caller that ignored the
    // status would use whatever the buffer held before.
    if (unit_setting().fail || size != 4) {
        *length = 0;
        return kqx_error;
    }
    std::memcpy(buffer, &unit_setting().unit, 4);
    *length = 4;
    return kqx_ok;
}

namespace {

std::vector<std::string>& asserts() {
    static std::vector<std::string> lines;
    return lines;
}
// The sink is a plain function pointer with no argument for a collector, hence the static list
// behind it.
void record_assert(const char* line) { asserts().push_back(line); }

// Digits as the widgets write them (the font's alternate digits).
std::string Alt(std::string text, uint32_t mode = kqx_locale_digits_alternate_but_leading_one) {
    // The conversion works in place, so it gets a writable copy with a terminating zero, and the
    // size passed on includes that zero.
    std::vector<char> b(text.begin(), text.end());
    b.push_back('\0');
    Qxapps_Lib_LocaleToAltDigits(b.data(), static_cast<uint32_t>(b.size()), mode);
    return std::string(b.data());
}

// Every measurement the fake measurer made, as (font size, text).
std::vector<std::pair<uint32_t, std::string>>& measured() {
    static std::vector<std::pair<uint32_t, std::string>> m;
    return m;
}
// Logs the call and then returns the fake measurer's own width, so layouts come out the same with
// and without the logging. The text is copied by its length and needs no zero at its end.
int32_t counting_width(const char* family, uint32_t size, uint32_t flags, const char* text, int32_t length) {
    measured().emplace_back(size, std::string(text, static_cast<size_t>(length)));
    return qx_fake_text_width(family, size, flags, text, length);
}

class ValueWidgets : public WidgetTestEnv {
protected:
    // The time separator has to be set after the strings are cleared, or the clear would remove
    // it. The sink comes last, so asserts raised while the environment is set up are not recorded.
    void SetUp() override {
        WidgetTestEnv::SetUp();
        FakeSwitcherStrings_Clear();
        asserts().clear();
        measured().clear();
        unit_setting() = tUnitSetting{};
        FakeSwitcherStrings_Set(QX_LOCALE_TIME_SEPARATOR_KEY, ":");
        Qx_DebugLog_SetAssertSink(record_assert);
    }
    // Detaches the sink before the environment goes down, so asserts raised during that teardown
    // do not reach the list.
    void TearDown() override {
        Qx_DebugLog_SetAssertSink(nullptr);
        FakeSwitcherStrings_Clear();
        WidgetTestEnv::TearDown();
    }
    PELUview* View(const std::string& inner) { return EventView("v", inner); }
    // Reads the text straight from the element's record. The buffer's offset depends on the record
    // kind, and the length is a signed 16-bit field in which a negative number counts as empty
    // here. A missing element gives a marker string, which keeps it apart from an element whose
    // text is empty.
    std::string TextOf(PELUview* v, const char* id) {
        int32_t e = Elem(v, id);
        const uint8_t* r = pelu_elem(v, e);
        if (r == nullptr) return "<none>";
        uint32_t at = get_text_buffer_offset(pelu_rec_kind(r));
        int32_t n = static_cast<int16_t>(pelu_rd16(r + PELU_TEXT_LENGTH));
        return std::string(reinterpret_cast<const char*>(r + at), static_cast<size_t>(n > 0 ? n : 0));
    }
    // Reads the size from the record itself, at offset 50, so it shows any shrinking that a block
    // has done. The id must exist in the view.
    int16_t FontSize(PELUview* v, const char* id) {
        return static_cast<int16_t>(pelu_rd16(pelu_elem(v, Elem(v, id)) + 50));
    }
    int32_t Word(PELUview* v, const char* id, uint32_t attribute) {
        return static_cast<int32_t>(pelu_elem_attr(v, Elem(v, id), attribute, 0x80000000u));
    }
    int32_t SetValue(PELUview* v, const char* id, int64_t value) {
        return Send(v, Elem(v, id), QX_EV_SETVALUE, 0, 0, value);
    }
    // A widget without a block: the value goes to the child named text and the label to the child
    // named unit. The dots reserve room for what the widget writes, sixteen bytes in each child.
    static std::string Plain(const char* type, const std::string& attrs = "") {
        return std::string("<svg id=\"w\" type=\"") + type + "\" " + attrs +
               "><text id=\"text\">................</text><text id=\"unit\">................</text></svg>";
    }
};

// ---- the shared handler ----

TEST_F(ValueWidgets, UndefinedOrUnchangedValueFormatsNothing) {
    PELUview* v = View(Plain("calories-value"));
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(SetValue(v, "w", 25), 0);
    EXPECT_EQ(TextOf(v, "text"), Alt("25"));
    // overwrite the text: a set-value that formats would write it again
    InLoop([&] { ASSERT_EQ(default_widget_event(v, -2, Elem(v, "text"), Now(), 58, 1, U, W("x")), 0); });
    EXPECT_EQ(SetValue(v, "w", U), 0);
    EXPECT_EQ(SetValue(v, "w", 25), 0);
    EXPECT_EQ(TextOf(v, "text"), "x");
    // The undefined value was not stored either; the attribute still holds the last real one.
    EXPECT_EQ(Word(v, "w", kpelu_attr_value), 25);
}

TEST_F(ValueWidgets, SetModeReplacesOnlyTheLastDigit) {
    PELUview* v = View(Plain("calories-value", "mode=\"31\""));
    ASSERT_NE(v, nullptr);
    // Event 62 sets the mode, and event 63 below reads it into the integer whose address is
    // passed.
    EXPECT_EQ(Send(v, Elem(v, "w"), 62, 0, 0, 5), 0);
    int32_t mode = 0;
    EXPECT_EQ(Send(v, Elem(v, "w"), 63, 0, 0, W(&mode)), 0);
    // The tens stay and the last digit is replaced: 31 becomes 30 + 5 = 35.
    EXPECT_EQ(mode, 35);
}

TEST_F(ValueWidgets, ThreeFormLabelFollowsTheValue) {
    // Three consecutive keys hold the forms of one label. In the cases below the base key serves
    // 0, base + 1 serves exactly 1, and base + 2 serves 2.
    FakeSwitcherStrings_Set(kqx_str_calories_short, "cals");
    FakeSwitcherStrings_Set(kqx_str_calories_short + 1, "cal");
    FakeSwitcherStrings_Set(kqx_str_calories_short + 2, "calories");
    // The starting value 7 differs from the values set below. That matters because setting an
    // unchanged value formats nothing.
    PELUview* v = View(Plain("calories-value", "value=\"7\""));
    ASSERT_NE(v, nullptr);
    const struct {
        int32_t value;
        const char* unit;
    } cases[] = {{1, "cal"}, {2, "calories"}, {0, "cals"}};
    for (const auto& c : cases) {
        ASSERT_EQ(SetValue(v, "w", c.value), 0);
        EXPECT_EQ(TextOf(v, "unit"), c.unit) << c.value;
    }
}

// ---- text blocks ----

// A large block 100 px wide: primary 40 px (step 4, minimum 24), small 20 px
// (step 4, minimum 12); the fake measurer makes every byte size / 2 wide.
const char k_block[] =
    "<svg id=\"b\" type=\"large-value\" width=\"100\" height=\"50\"><svg id=\"value-layout\">"
    "<text id=\"primary\" font-size=\"40\" min-font-size=\"24\" font-step-size=\"4\">................</text>"
    "<text id=\"small\" font-size=\"20\" min-font-size=\"12\" font-step-size=\"4\">................</text>"
    "</svg></svg>";

// Takes one block through three outcomes: a fit at full size, a fit after shrinking, and no fit
// until the small text is gone.
TEST_F(ValueWidgets, BlockShrinksPrimaryThenSmallThenDropsSmall) {
    PELUview* v = View(k_block);
    ASSERT_NE(v, nullptr);
    int32_t b = Elem(v, "b");
    auto set = [&](const char* p, const char* s) {
        int32_t rc = 0;
        InLoop([&] { rc = LargeValueWidget_SetTextStrings(v, b, p, s, nullptr); });
        return rc;
    };
    // 4 x 20 = 80 and 2 x 10 = 20: fits.
    ASSERT_EQ(set("1234", "12"), 0);
    // The sum of 80 and 20 is exactly the block's width of 100, so a sum equal to the width still
    // counts as a fit.
    EXPECT_EQ(FontSize(v, "primary"), 40);
    EXPECT_EQ(FontSize(v, "small"), 20);
    EXPECT_EQ(TextOf(v, "small"), "12");
    // 4 x 20 + 4 x 10 = 120: primary one step (72 + 40 = 112), small one step
    // (72 + 32 = 104), primary another step (64 + 32 = 96).
    ASSERT_EQ(set("1234", "1234"), 0);
    EXPECT_EQ(FontSize(v, "primary"), 32);
    EXPECT_EQ(FontSize(v, "small"), 16);
    EXPECT_EQ(TextOf(v, "small"), "1234");
    // twelve small bytes at 16 (96): primary to its minimum (48), small to its
    // minimum (72), then dropped.
    ASSERT_EQ(set("1234", "123456789012"), 0);
    // The primary text keeps its minimum size after the small one is dropped, although its 80 px
    // at size 40 would fit alone. The sizes are not raised again in the same call.
    EXPECT_EQ(FontSize(v, "primary"), 24);
    EXPECT_EQ(FontSize(v, "small"), 12);
    // Dropping empties the text; the element itself stays in the view.
    EXPECT_EQ(TextOf(v, "small"), "");
    EXPECT_EQ(TextOf(v, "primary"), "1234");
}

TEST_F(ValueWidgets, BlockStepOrderIsPrimarySmallPrimaryMinSmallMin) {
    PELUview* v = View(k_block);
    ASSERT_NE(v, nullptr);
    // Uses the logging measurer, so the order of the shrinking steps can be read from the order of
    // the calls.
    Qx_Widget_SetTextMeasurer(counting_width);
    int32_t b = Elem(v, "b");
    // primary alone fits at 40 (80 px); with ten small bytes (100 px) nothing fits
    // until the small text goes.
    InLoop([&] { EXPECT_EQ(LargeValueWidget_SetTextStrings(v, b, "1234", "1234567890", nullptr), 0); });
    std::vector<std::pair<uint32_t, std::string>> steps;
    for (const auto& m : measured()) steps.push_back(m);
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {40, "1234"},       {20, "1234567890"},                // first measurement
        {36, "1234"},                                          // primary one step
        {16, "1234567890"},                                    // small one step
        {32, "1234"},       {28, "1234"},       {24, "1234"},  // primary to its minimum
        {12, "1234567890"},                                    // small to its minimum
    };
    // After the first pair, a step measures just the text whose size changed, so the width of the
    // other one has to be carried over. The last sum is 4 x 12 + 10 x 6 = 108, still above 100,
    // which is why the small text goes.
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(TextOf(v, "small"), "");
    // the same texts again: nothing measured, nothing written
    measured().clear();
    event_records().clear();
    // The empty small text matches what the block holds after the drop, so this call counts as no
    // change, although the call before it passed ten bytes.
    InLoop([&] { EXPECT_EQ(LargeValueWidget_SetTextStrings(v, b, "1234", "", nullptr), 0); });
    EXPECT_TRUE(measured().empty());
}

TEST_F(ValueWidgets, SameTextsAgainMeasureAndWriteNothing) {
    PELUview* v = View(k_block);
    ASSERT_NE(v, nullptr);
    Qx_Widget_SetTextMeasurer(counting_width);
    int32_t b = Elem(v, "b");
    InLoop([&] { LargeValueWidget_SetTextStrings(v, b, "12", "3", nullptr); });
    // The first call must have measured something, or the empty log after the second one would
    // prove nothing.
    ASSERT_FALSE(measured().empty());
    measured().clear();
    event_records().clear();
    InLoop([&] { LargeValueWidget_SetTextStrings(v, b, "12", "3", nullptr); });
    EXPECT_TRUE(measured().empty());
    EXPECT_TRUE(Of(52).empty()) << "no text was written, so no change was told";
}

TEST_F(ValueWidgets, MediumSettextNeedsItsZeroAtTheLength) {
    PELUview* v = View(
        "<svg id=\"m\" type=\"medium-value\" width=\"200\">"
        "<text id=\"primary\">................</text></svg>");
    ASSERT_NE(v, nullptr);
    const char text[] = "12345";
    // With a length of 3 the byte at the end is text[3], a '4' and not a zero, so nothing is
    // written and the dots remain. The event still returns 0, so the result alone does not tell a
    // caller that the text was ignored.
    EXPECT_EQ(Send(v, Elem(v, "m"), 58, 3, U, W(text)), 0);
    EXPECT_EQ(TextOf(v, "primary"), "................");
    // Here text[5] is the terminating zero, which makes the length acceptable.
    EXPECT_EQ(Send(v, Elem(v, "m"), 58, 5, U, W(text)), 0);
    EXPECT_EQ(TextOf(v, "primary"), "12345");
}

// A text element and a value widget are both refused with 22: the setter wants the block itself,
// not a child or the widget that could surround one.
TEST_F(ValueWidgets, SetterRefusesAnElementThatIsNotABlock) {
    PELUview* v = View(Plain("calories-value"));
    ASSERT_NE(v, nullptr);
    int32_t rc = 0;
    InLoop([&] { rc = ValueWidget_SetTextStrings(v, Elem(v, "text"), "1", nullptr, nullptr); });
    EXPECT_EQ(rc, 22);
    InLoop([&] { rc = ValueWidget_SetTextStrings(v, Elem(v, "w"), "1", nullptr, nullptr); });
    EXPECT_EQ(rc, 22);
}

// ---- formatters ----

struct tFormatCase {
    const char* name;
    const char* type;
    int32_t mode;
    // Counted in the type's own unit: millimetres for a distance, milliseconds for an elapsed
    // time, seconds for format-time.
    int64_t value;
    bool large;         // a large block, else plain children
    const char* text;   // the value text (plain digits, mapped as the type maps them)
    uint32_t alt;       // the digit mode of the text
    const char* label;  // the label ("" none)
    // Placed last with a default, so rows that don't depend on the unit can leave it out.
    uint32_t unit = 1;  // the user's distance unit (1 kilometres)
};

TEST_F(ValueWidgets, FormattersWriteTheirTextsAndLabels) {
    // No calories case below has the value 0 or expects this form, so CAL turning up would mean
    // that the wrong key was picked.
    FakeSwitcherStrings_Set(kqx_str_calories, "CAL");
    FakeSwitcherStrings_Set(kqx_str_calories + 2, "CALS");
    // The distance cases take the form at base + 2, even for 1.00 miles. The long key serves the
    // large block and the short keys serve the plain children.
    FakeSwitcherStrings_Set(kqx_str_kilometres + 2, "KM");
    FakeSwitcherStrings_Set(kqx_str_kilometres_short + 2, "km");
    FakeSwitcherStrings_Set(kqx_str_miles_short + 2, "mi");
    FakeSwitcherStrings_Set(kqx_str_elapsed, "ELAPSED");
    // Some rows worked out: 1500000 mm is 1.50 km, and 1609344 mm is one mile. An elapsed time of
    // 59,999 ms is cut to 59 and not rounded up, 24 hours start again at 0, and with tenths the
    // seconds carry over from 995 ms on. For format-time, 15 x 3600 + 5 x 60 = 54300 seconds is
    // 15:05.
    const tFormatCase cases[] = {
        {"calories bit 3: no unit", "calories-value", 10, 250, true, "250", 2, ""},
        {"calories mode 1: the large label", "calories-value", 1, 250, false, "250", 2, "CALS"},
        {"calories mode 1 large block", "calories-value", 1, 250, true, "250", 2, "CALS"},
        {"distance mode 0: km, 2 decimals, row 1", "distance-value", 0, 1500000, false, "1.50", 2, "km"},
        {"distance mode 0 large", "distance-value", 0, 1500000, true, "1.50", 2, "KM"},
        {"distance mode 100: no label", "distance-value", 100, 1500000, false, "1.50", 2, ""},
        {"distance mode 0, miles: row 0", "distance-value", 0, 1609344, false, "1.00", 2, "mi", 0},
        {"elapsed 59,999 ms", "elapsed-time-value", 0, 59999, true, "59", 1, "ELAPSED"},
        {"elapsed 60,000 ms", "elapsed-time-value", 0, 60000, true, "1:00", 1, "ELAPSED"},
        {"elapsed 24 h", "elapsed-time-value", 0, 86400000, true, "0", 1, "ELAPSED"},
        {"elapsed 994 ms with tenths", "elapsed-time-value", 1, 994, true, "0", 1, "ELAPSED"},
        {"elapsed 995 ms with tenths", "elapsed-time-value", 1, 995, true, "1", 1, "ELAPSED"},
        {"pace at speed 0", "pace-value", 2000, 0, true, "0'00\"", 2, ""},
        {"pace of 100 minutes or more", "pace-value", 2000, 1, true, "--", 2, ""},
        {"format-time 24-hour", "format-time-value", 2, 15 * 3600 + 5 * 60, true, "15:05", 2, ""},
        {"format-time 12-hour", "format-time-value", 1, 15 * 3600 + 5 * 60, false, "3:05", 2, ""},
    };
    for (const tFormatCase& c : cases) {
        std::string attrs = "mode=\"" + std::to_string(c.mode) + "\"";
        std::string inner =
            c.large ? std::string("<svg id=\"w\" type=\"") + c.type + "\" " + attrs +
                          "><svg id=\"b\" type=\"large-value\" width=\"336\"><svg id=\"value-layout\">"
                          "<text id=\"primary\">................</text><text id=\"small\">................</text>"
                          "</svg><svg id=\"label-layout\"><text id=\"primary\">................</text>"
                          "<text id=\"label\">................</text></svg></svg></svg>"
                    : Plain(c.type, attrs);
        // Each case gets a fresh view, so a value equal to the one in the row before, such as 250,
        // is still a change and gets formatted.
        PELUview* v = View(inner);
        ASSERT_NE(v, nullptr) << c.name;
        // Has to be set before the value, because the unit is read when the value is formatted.
        unit_setting().unit = c.unit;
        ASSERT_EQ(SetValue(v, "w", c.value), 0) << c.name;
        if (c.large) {
            // the layout with a label holds the texts when a label is given
            bool labelled = c.label[0] != '\0';
            int32_t layout = Elem(v, labelled ? "label-layout" : "value-layout");
            // Both layouts hold a text with the id primary, so the search starts at the layout
            // expected to be in use. A lookup over the whole view could not tell the two apart.
            int32_t primary = QxValue_FindById(v, layout, "primary");
            const uint8_t* r = pelu_elem(v, primary);
            int32_t n = static_cast<int16_t>(pelu_rd16(r + PELU_TEXT_LENGTH));
            std::string shown(reinterpret_cast<const char*>(r + get_text_buffer_offset(pelu_rec_kind(r))),
                              static_cast<size_t>(n));
            // The digit mode belongs to the case: the elapsed time rows use 1 and the other rows
            // use 2.
            EXPECT_EQ(shown, Alt(c.text, c.alt)) << c.name;
            if (labelled) {
                EXPECT_EQ(TextOf(v, "label"), c.label) << c.name;
            }
        } else {
            EXPECT_EQ(TextOf(v, "text"), Alt(c.text, c.alt)) << c.name;
            EXPECT_EQ(TextOf(v, "unit"), c.label) << c.name;
        }
    }
}

TEST_F(ValueWidgets, FailedUnitReadCountsAsKilometresAndIsRecorded) {
    FakeSwitcherStrings_Set(kqx_str_kilometres_short + 2, "km");
    PELUview* v = View(Plain("distance-value"));
    ASSERT_NE(v, nullptr);
    unit_setting().fail = true;
    // Drops anything logged while the view was built, so the entry checked below comes from
    // setting the value.
    asserts().clear();
    ASSERT_EQ(SetValue(v, "w", 2000000), 0);
    // The failing getter wrote no unit, so the kilometre label is the widget's own fallback.
    EXPECT_EQ(TextOf(v, "unit"), "km");
    ASSERT_FALSE(asserts().empty());
    EXPECT_NE(asserts().front().find("ASSERT_Log: Type: 1"), std::string::npos) << asserts().front();
}

TEST_F(ValueWidgets, ElapsedTimeWithoutBlockPicksItsLayout) {
    // The first two values lie on either side of one minute. The third is 36,000,000 / 3,600,000 =
    // 10 hours, the smallest value whose hours need two digits.
    const struct {
        int32_t value;
        const char* layout;
        const char* text;
    } cases[] = {{59999, "layout-s", "59"}, {60000, "layout-m", "1:00"}, {36000000, "layout-hh", "10:00"}};
    FakeSwitcherStrings_Set(QX_LOCALE_TIME_SEPARATOR_KEY, ":");
    for (const auto& c : cases) {
        PELUview* v = View(
            "<svg id=\"w\" type=\"elapsed-time-value\">"
            "<svg id=\"layout-s\" type=\"test-recorder\"><text id=\"text\">........</text></svg>"
            "<svg id=\"layout-m\" type=\"test-recorder\"><text id=\"text\">........</text></svg>"
            "<svg id=\"layout-h\" type=\"test-recorder\"><text id=\"text\">........</text></svg>"
            "<svg id=\"layout-hh\" type=\"test-recorder\"><text id=\"text\">........</text></svg>"
            "</svg>");
        ASSERT_NE(v, nullptr);
        // Building the view can cause events too; clearing here leaves those that follow from the
        // new value.
        event_records().clear();
        ASSERT_EQ(SetValue(v, "w", c.value), 0);
        // The layouts are recorder widgets, so events logged under a layout's id show that the
        // elapsed time widget addressed that layout.
        std::vector<uint32_t> shown = Codes(c.layout);
        EXPECT_FALSE(shown.empty()) << c.layout;
        // The id text occurs once in each layout, so the lookup has to start at the expected
        // layout and not at the view.
        int32_t text = QxValue_FindById(v, Elem(v, c.layout), "text");
        const uint8_t* r = pelu_elem(v, text);
        int32_t n = static_cast<int16_t>(pelu_rd16(r + PELU_TEXT_LENGTH));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + get_text_buffer_offset(pelu_rec_kind(r))),
                              static_cast<size_t>(n)),
                  Alt(c.text, kqx_locale_digits_alternate))
            << c.value;
    }
}

TEST_F(ValueWidgets, ElapsedModeChangeWithBlockKeepsValueAndMode) {
    PELUview* v = View(
        "<svg id=\"w\" type=\"elapsed-time-value\" value=\"61000\" mode=\"0\">"
        "<svg id=\"b\" type=\"large-value\" width=\"336\"><svg id=\"value-layout\">"
        "<text id=\"primary\">........</text><text id=\"small\">........</text></svg></svg></svg>");
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(Send(v, Elem(v, "w"), 62, 0, 0, 5), 0);
    EXPECT_EQ(Word(v, "w", kpelu_attr_value), 61000);
    // The widget keeps a note about its block in bits 16 and 17 of the mode word, so they are
    // masked off before the mode is compared. The whole word is 0x20005 here.
    EXPECT_EQ(Word(v, "w", kpelu_attr_mode) & ~0x30000, 5);
    EXPECT_EQ(Word(v, "w", kpelu_attr_mode) & 0x30000, 0x20000) << "a large block sets bit 17";
}

// The meridiem texts of a strftime host: "AM" and "PM" under keys 1 and 2.
uint32_t meridiem_text(uint32_t key, char* buffer, uint32_t size) {
    const char* t = key == 1 ? "AM" : key == 2 ? "PM" : "";
    std::snprintf(buffer, size, "%s", t);
    // Counts what landed in the buffer. The result of snprintf would be the full length even when
    // the text was cut.
    return static_cast<uint32_t>(std::strlen(buffer));
}
// The results match the keys of meridiem_text: 2 for PM when the argument is not zero, 1 for AM
// otherwise.
int32_t meridiem_key(int32_t after_noon) { return after_noon != 0 ? 2 : 1; }
int32_t twelve_hours() { return 0; }

TEST_F(ValueWidgets, FormatTimeTwelveHourHasTheMeridiemAsLabel) {
    tGlueStrftimeHost host = {};
    host.is_24_hour_clock = twelve_hours;
    host.get_sys_text = meridiem_text;
    // The upper-case key and the ordinary one come from the same function, so the expected label
    // is PM whichever of the two the widget asks for.
    host.am_pm_upper_key = meridiem_key;
    host.am_pm_key = meridiem_key;
    GlueStrftime_SetHost(&host);
    const struct {
        int32_t mode;
        const char* text;
        const char* label;
    } cases[] = {{1, "3:05", "PM"}, {2, "15:05", ""}, {11, "3:05", "PM"}};
    // The host reports a 12-hour clock throughout, yet mode 2 still gives 15:05 and empties the
    // label, so here the mode decides and not the user's setting. Mode 11 gives the same texts as
    // mode 1, with which it shares its last digit.
    for (const auto& c : cases) {
        PELUview* v = View(Plain("format-time-value", "mode=\"" + std::to_string(c.mode) + "\""));
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(SetValue(v, "w", 15 * 3600 + 5 * 60), 0);
        EXPECT_EQ(TextOf(v, "text"), Alt(c.text)) << c.mode;
        EXPECT_EQ(TextOf(v, "unit"), c.label) << c.mode;
    }
    // Takes the host out again, since it lives on this test's stack and later tests must not reach
    // it.
    GlueStrftime_SetHost(nullptr);
}

TEST_F(ValueWidgets, SettersByHandleReachTheBlock) {
    PELUview* v = View(
        "<svg id=\"m\" type=\"medium-value\" width=\"200\">"
        "<text id=\"primary\">................</text><text id=\"label\">........</text></svg>");
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        // The handle is temporary: it is made, used and deleted within one call into the loop.
        PELUelementHandle h = create_temporary_xml_elem_handle(v, static_cast<PELUelementOffset>(Elem(v, "m")));
        ASSERT_NE(h, 0u);
        // The block's markup has no small text, and null is passed in its place.
        EXPECT_EQ(MediumValueWidget_SetTextStringsForHandle(v, h, "42", nullptr, "bpm"), 0);
        delete_xml_elem_handle(v, h);
        // Returns 0 without touching the block: the primary text checked below is still 42 and not
        // 1.
        EXPECT_EQ(MediumValueWidget_SetTextStrings(v, 0, "1", nullptr, nullptr), 0) << "offset 0 stands for none";
    });
    EXPECT_EQ(TextOf(v, "primary"), "42");
    EXPECT_EQ(TextOf(v, "label"), "bpm") << "a medium block's label is the primary's companion";
}

}  // namespace
