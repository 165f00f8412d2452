// Public interface: attributes as text and in their binary forms.
#include <cmath>
#include <cstring>

#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/event/tests/pelu_api_test_env.h"

namespace {

using namespace pelu_api_test;

// ---- attributes ----

TEST_F(PeluApi, BinaryAttributeForms) {
    // Opacity, a length, a duration and a repeat count each have their own stored form. For each
    // one the test writes through the public setter, looks at the raw bytes with
    // get_xml_elem_attribute, then reads the value back through the getter.
    PELUview* v = View(
        "<svg id=\"r\"><rect id=\"box\" x=\"5\" opacity=\"1\">"
        "<animate id=\"anim\" attributeName=\"opacity\" from=\"0\" to=\"1\" dur=\"1s\" "
        "repeatCount=\"2\"/></rect></svg>");
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        PELUelementHandle box = H(v, "box"), anim = H(v, "anim");
        PELUattributeHandle opacity = peluGetAttribute(v, box, "opacity");
        PELUattributeHandle x = peluGetAttribute(v, box, "x");
        PELUattributeHandle dur = peluGetAttribute(v, anim, "dur");
        PELUattributeHandle repeat = peluGetAttribute(v, anim, "repeatCount");
        // A failed ASSERT returns from the lambda only, which is enough to keep a zero handle out
        // of the calls below.
        ASSERT_TRUE(opacity && x && dur && repeat);
        float f = 0;
        EXPECT_EQ(peluSetFloatAttributeValue(v, box, opacity, 1.5f), 0);
        const uint8_t* raw = nullptr;
        uint32_t length = 0, type = 0;
        ASSERT_EQ(get_xml_elem_attribute(v, box, opacity, &raw, &length, &type), 0);
        uint16_t stored = 0;
        std::memcpy(&stored, raw, 2);
        // Opacity is held in 16 bits, the low 8 for the fraction: 1.5 * 256 = 384.
        EXPECT_EQ(stored, 384);
        EXPECT_EQ(peluGetFloatAttributeValue(v, box, opacity, &f), 0);
        EXPECT_FLOAT_EQ(f, 1.5f);
        EXPECT_EQ(peluSetFloatAttributeValue(v, anim, dur, 0.25f), 0);
        ASSERT_EQ(get_xml_elem_attribute(v, anim, dur, &raw, &length, &type), 0);
        int32_t ms = 0;
        std::memcpy(&ms, raw, 4);
        // The interface takes seconds while the attribute holds whole milliseconds, so 0.25
        // becomes 250.
        EXPECT_EQ(ms, 250);
        EXPECT_EQ(peluGetFloatAttributeValue(v, anim, dur, &f), 0);
        EXPECT_FLOAT_EQ(f, 0.25f);
        PELUlengthValue in = {0, 50.0f, -10.0f}, out = {};
        EXPECT_EQ(peluSetLengthAttributeValue(v, box, x, &in), 0);
        ASSERT_EQ(get_xml_elem_attribute(v, box, x, &raw, &length, &type), 0);
        uint32_t word = 0;
        std::memcpy(&word, raw, 4);
        // One 32-bit word holds both parts: the percentage in bits 16 to 27, the pixels in the low
        // 16 bits as two's complement, so -10 is 0x10000 - 10 = 0xFFF6.
        EXPECT_EQ((word >> 16) & 0xFFF, 50u);
        EXPECT_EQ(word & 0xFFFF, 0xFFF6u);
        EXPECT_EQ(peluGetLengthAttributeValue(v, box, x, &out), 0);
        EXPECT_EQ(out.flags, 0u);
        EXPECT_FLOAT_EQ(out.percentage, 50.0f);
        EXPECT_FLOAT_EQ(out.pixels, -10.0f);
        EXPECT_EQ(peluSetIntAttributeValue(v, anim, repeat, static_cast<int32_t>(0xC0000000u)), 0);
        ASSERT_EQ(get_xml_elem_attribute(v, anim, repeat, &raw, &length, &type), 0);
        std::memcpy(&stored, raw, 2);
        // Two bytes keep the upper half of the int, 0xC0000000 >> 16 = 0xC000; the getter gives it
        // back with a zero lower half.
        EXPECT_EQ(stored, 0xC000);
        int32_t i = 0;
        EXPECT_EQ(peluGetIntAttributeValue(v, anim, repeat, &i), 0);
        EXPECT_EQ(static_cast<uint32_t>(i), 0xC0000000u);
        // the wrong form for the type is refused and writes nothing
        EXPECT_EQ(peluGetIntAttributeValue(v, box, x, &i), PELU_ERR_INVALID);
        // i still held 0xC0000000 from the read above, so a refused getter replaces its output
        // with the undefined value.
        EXPECT_EQ(i, PELU_UNDEFINED_VALUE);
        EXPECT_EQ(peluSetColorAttributeValue(v, box, x, 7), PELU_ERR_INVALID);
    });
}

TEST_F(PeluApi, FloatAnimationValueAtAProgress) {
    PELUview* v = View(
        "<svg id=\"r\"><rect id=\"box\" opacity=\"1\">"
        "<animate id=\"fade\" attributeName=\"opacity\" from=\"0\" to=\"1\" dur=\"1s\"/>"
        "<animate id=\"move\" attributeName=\"x\" from=\"10\" to=\"30\" dur=\"1s\"/></rect></svg>");
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        // "fade" runs from 0 to 1, so progress 0.5 gives 0.5 and 1 gives the end value. A progress
        // of -1 is accepted too and gives 0, the from value.
        struct {
            const char* id;
            float progress;
            float value;
        } rows[] = {{"fade", 0.5f, 0.5f}, {"fade", -1.0f, 0.0f}, {"fade", 1.0f, 1.0f}};
        for (const auto& r : rows) {
            float value = 0;
            EXPECT_EQ(peluGetFloatAnimationValue(v, H(v, r.id), &value, r.progress), 0) << r.id;
            EXPECT_NEAR(value, r.value, 0.01f) << r.id << " " << r.progress;
        }
        // a length animation and a shape are not float animations
        for (const char* id : {"move", "box"}) {
            // Starting from 0 makes the NaN below proof that the refused call wrote to its output.
            float value = 0;
            EXPECT_EQ(peluGetFloatAnimationValue(v, H(v, id), &value, 0.5f), PELU_ERR_INVALID) << id;
            EXPECT_TRUE(std::isnan(value)) << id;
        }
    });
}

TEST_F(PeluApi, TextAttributesAndUndefined) {
    PELUview* v = View("<svg id=\"r\"><svg id=\"w\" value=\"3\"/></svg>");
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        PELUelementHandle w = H(v, "w");
        PELUattributeHandle value = peluGetAttribute(v, w, "value");
        ASSERT_NE(value, 0u);
        char text[16] = {};
        EXPECT_EQ(peluGetElementAttributeValue(v, w, "value", text, sizeof(text)), 0);
        EXPECT_STREQ(text, "3");
        EXPECT_EQ(peluSetAttributeValue(v, w, value, "undefined"), 0);
        int32_t i = 0;
        // Undefined is a value and not a failure: the read returns 0 and the caller has to test
        // the result with peluIsUndefinedValue.
        EXPECT_EQ(peluGetIntAttributeValue(v, w, value, &i), 0);
        EXPECT_EQ(peluIsUndefinedValue(i), 1);
        // Written by name, read by handle: both reach the same attribute, and the handle taken
        // before the writes still works.
        EXPECT_EQ(peluSetElementAttributeValue(v, w, "value", "12"), 0);
        EXPECT_EQ(peluGetIntAttributeValue(v, w, value, &i), 0);
        EXPECT_EQ(i, 12);
        // Handle 2 is a pseudo element and has no attributes to find; an empty name finds none
        // either.
        EXPECT_EQ(peluGetAttribute(v, 2, "value"), 0u);
        EXPECT_EQ(peluGetAttribute(v, w, ""), 0u);
        // The 64-bit check compares the whole number. Both arguments have the low 32 bits
        // 0x80000000, but only the negative, sign-extended one counts as undefined.
        EXPECT_EQ(peluIsUndefinedValue64(-2147483648LL), 1);
        EXPECT_EQ(peluIsUndefinedValue64(0x80000000LL), 0);
    });
}

}  // namespace
