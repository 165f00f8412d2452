// Attribute value types: parsing markup text, the stored forms, printing back,
// event sets and eased progress.
#include <gtest/gtest.h>

#include <cstring>

#include "source/pelu/libpelu/glue/glue_common.h"
#include "source/pelu/libpelu/svgml/tests/svgml_attr_test.h"

namespace {

// A text that parses to a u32 value and prints as `printed`.
struct WordCase {
    // One of the kpelu_type ids; it selects the parser and the printer to run.
    uint32_t type;
    const char* text;
    // Compared with the full 32-bit word, or with a 16-bit read in the short test. There it must
    // lie in 0 to 65535, so -32767 is written as 0x8001.
    uint32_t stored;
    // The printer's own spelling, which can differ from the input: grey comes back as gray.
    const char* printed;
};

using SvgmlValues = SvgmlAttrDoc;

// Colours keep red in the lowest byte, so #FF8000 becomes 0x000080FF. Lengths keep signed pixels
// in the low 16 bits and a 12-bit signed percentage above them: 100%-4 is 0x0064 and 0xFFFC, and
// -50% is 4096 - 50 = 0xFCE. A $ adds 0x20000000. Durations are whole milliseconds and fixed
// values are 16.16, both truncated: 1.5ms gives 1, and 0.123456 x 65536 = 8090.8 gives 8090. Event
// sets pack six bits per code in ascending order, so click;keydown prints as keydown;click.
TEST_F(SvgmlValues, WordValuesParseStoreAndPrintBack) {
    const WordCase cases[] = {
        {kpelu_type_color, "#FF8000", 0x000080FF, "#FF8000"},
        {kpelu_type_color, "rgb(255,128,0)", 0x000080FF, "#FF8000"},
        {kpelu_type_color, "rgb( 255 , 128 , 0 )", 0x000080FF, "#FF8000"},
        {kpelu_type_color, "+F800", 0x000000FF, "red"},
        {kpelu_type_color, "+07E0", 0x0000FF00, "lime"},
        {kpelu_type_color, "grey", 0x00808080, "gray"},
        {kpelu_type_color, "qx-blue", 0x00FF864D, "device-blue"},
        {kpelu_type_length, "50% + 10", 0x0032000A, "50% + 10"},
        {kpelu_type_length, " 100%-4 ", 0x0064FFFC, "100% - 4"},
        {kpelu_type_length, "-50%", 0x0FCE0000, "-50%"},
        {kpelu_type_length, "$", 0x20000000, "$"},
        {kpelu_type_length, "$ + 5", 0x20000005, "$ + 5"},
        {kpelu_type_length, "$ + 50% - 2", 0x2032FFFE, "$ + 50% - 2"},
        {kpelu_type_length, "10 - $", 0x0000000A, "10"},
        {kpelu_type_length, "-10", 0x0000FFF6, "-10"},
        {kpelu_type_duration, "1.5s", 1500, "1.5"},
        {kpelu_type_duration, "250ms", 250, "0.25"},
        {kpelu_type_duration, "2", 2000, "2"},
        {kpelu_type_duration, "1.5ms", 1, "0.001"},
        {kpelu_type_duration, "0.1234s", 123, "0.123"},
        {kpelu_type_int, "2147483647", 0x7FFFFFFF, "2147483647"},
        {kpelu_type_int, "-5", 0xFFFFFFFB, "-5"},
        {kpelu_type_int, "+7", 7, "7"},
        {kpelu_type_fixed, "1.5", 0x18000, "1.5"},
        {kpelu_type_fixed, "-0.25", 0xFFFFC000, "-0.25"},
        {kpelu_type_fixed, "0.123456", 8090, "0.123"},
        {kpelu_type_event, "click", 10, "click"},
        {kpelu_type_eventset, "click;keydown", 2 | 10 << 6, "keydown;click"},
        {kpelu_type_eventset, " click ; click ", 10, "click"},
        {kpelu_type_eventset, "load,click", 35, "load"},
    };
    for (const WordCase& c : cases) {
        std::vector<uint8_t> b;
        // A failed parse must end the test, since the bytes in b are read next.
        ASSERT_EQ(parse(c.type, c.text, &b), 0) << c.text;
        EXPECT_EQ(svgml_test_u32(b), c.stored) << c.text;
        // Prints from the bytes just stored, not from the text, so a loss in the stored form shows
        // up here.
        EXPECT_EQ(print(c.type, b.data()), c.printed) << c.text;
    }
}

// Short fixed values are 8.8 and truncated: 127.99 x 256 = 32765.4 is stored as 32765, and -1 as
// 0xFF00. A key code is a character, a key name or # with hex digits, and # alone means none. A
// modifier is a high bit over the key, so ctrl+m is 0x2000 with 0x0D. Bitmask names are joined by
// OR, which gives 0x101 for two names.
TEST_F(SvgmlValues, ShortValuesParseStoreAndPrintBack) {
    const WordCase cases[] = {
        {kpelu_type_short, "32767", 32767, "32767"},
        {kpelu_type_short, "-32767", 0x8001, "-32767"},
        {kpelu_type_shortfixed, "0.5", 128, "0.5"},
        {kpelu_type_shortfixed, "127.99", 32765, "127.99"},
        {kpelu_type_shortfixed, "-1", 0xFF00, "-1"},
        {kpelu_type_keycode, "#1B", 0x1B, "cancel"},
        {kpelu_type_keycode, "#", 0, "none"},
        {kpelu_type_keycode, "a", 'a', "a"},
        {kpelu_type_keycode, "7", '7', "7"},
        {kpelu_type_keycode, "ctrl+m", 0x200D, "continue"},
        {kpelu_type_keycode, "#1234", 0x1234, "#1234"},
        {kpelu_type_bitmask, "image-dither, texture", 0x101, "image-dither, texture"},
        {kpelu_type_bitmask, "subpixel-position", 0x004, "subpixel-position"},
    };
    for (const WordCase& c : cases) {
        std::vector<uint8_t> b;
        ASSERT_EQ(parse(c.type, c.text, &b), 0) << c.text;
        EXPECT_EQ(svgml_test_u16(b), c.stored) << c.text;
        EXPECT_EQ(print(c.type, b.data()), c.printed) << c.text;
    }
    std::vector<uint8_t> b;
    ASSERT_EQ(parse(kpelu_type_enum, "bold", &b), 0);
    // Enum values take a single byte, so this one is checked outside the 16-bit table.
    EXPECT_EQ(b[0], 77);
    EXPECT_EQ(print(kpelu_type_enum, b.data()), "bold");
}

TEST_F(SvgmlValues, InvalidTextsAreRefused) {
    struct Case {
        uint32_t type;
        const char* text;
        const char* report;  // a report the parse must make, or NULL
    };
    // Many rows sit just past a limit: 2048% overflows the signed 12-bit percentage, 32768 the
    // 16-bit pixels, 128 the 8.8 value, and six events exceed the five a set can hold. The integer
    // ranges are symmetric, so -32768 and -2147483648 are refused although they would fit in their
    // words. Rows with a null report check the error code alone.
    const Case cases[] = {
        {kpelu_type_color, "#FFF", nullptr},
        {kpelu_type_color, "#FF80001", nullptr},
        {kpelu_type_color, "#GG8000", nullptr},
        {kpelu_type_color, "rgb 255", "Missing '(' in value"},
        {kpelu_type_color, "rgb(1,2,3", "Missing ')' in value"},
        {kpelu_type_color, "rgb(1,2)", "Too few entries in array"},
        {kpelu_type_color, "rgb(1,2,3,4)", "Too many entries in array"},
        {kpelu_type_color, "rgb(256,0,0)", nullptr},
        {kpelu_type_color, "nocolour", nullptr},
        {kpelu_type_length, "10 20", nullptr},
        {kpelu_type_length, "10 +", nullptr},
        {kpelu_type_length, "", nullptr},
        {kpelu_type_length, "2048%", nullptr},
        {kpelu_type_length, "32768", nullptr},
        {kpelu_type_length, "10.5", nullptr},
        {kpelu_type_length, "10px", nullptr},
        {kpelu_type_duration, "2h", nullptr},
        {kpelu_type_duration, "-1s", nullptr},
        {kpelu_type_duration, "s", nullptr},
        {kpelu_type_int, "12345678901", nullptr},
        {kpelu_type_int, "-2147483648", nullptr},
        {kpelu_type_int, "+", nullptr},
        {kpelu_type_int, "12a", nullptr},
        {kpelu_type_short, "-32768", nullptr},
        {kpelu_type_fixed, "32768", nullptr},
        {kpelu_type_fixed, "1.2x", nullptr},
        {kpelu_type_shortfixed, "128", nullptr},
        {kpelu_type_enum, "indefinite", nullptr},
        {kpelu_type_enum, "nosuchword", nullptr},
        {kpelu_type_event, "animationend", nullptr},
        {kpelu_type_keycode, "#12345", nullptr},
        {kpelu_type_keycode, "nosuchkey", nullptr},
        {kpelu_type_bitmask, "texture, bogus", "Invalid bitmask name"},
        {kpelu_type_eventset, "click;bogus", "Invalid event value"},
        {kpelu_type_eventset, "click;keydown;keyup;keypress;mousedown;mouseup", "Too many events in eventset"},
        {kpelu_type_rotate, "90,1", nullptr},
        {kpelu_type_translate, "1,2,3,4", "Too many entries in array"},
        {kpelu_type_translate, "1,x", "Invalid length value"},
    };
    for (const Case& c : cases) {
        // The report list is shared between cases; without clearing it, a message from an earlier
        // row could satisfy this one.
        svgml_test_reports().clear();
        std::vector<uint8_t> b;
        EXPECT_EQ(parse(c.type, c.text, &b), PELU_ERR_INVALID) << c.text;
        if (c.report != nullptr) {
            EXPECT_TRUE(reported(c.report)) << c.text << "\n" << all_reports();
        }
    }
}

TEST_F(SvgmlValues, FractionalLengthsAreTruncatedOnlyWhenTheGlueAllowsThem) {
    std::vector<uint8_t> b;
    EXPECT_EQ(parse(kpelu_type_length, "10.5", &b), PELU_ERR_INVALID);
    // Flag 13 is the switch under test: the same kind of text was refused one line earlier without
    // it.
    glueSetFlag(ctx_, 13, 1);
    ASSERT_EQ(parse(kpelu_type_length, "10.5 + 2.75%", &b), 0);
    // Each part is truncated separately, 2.75% to 2 in the upper half and 10.5 to 10 in the lower.
    EXPECT_EQ(svgml_test_u32(b), 0x0002000Au);
    // The two spaces before the quoted text are part of the expected report.
    EXPECT_TRUE(reported("Warning: fractional values truncated in  '10.5 + 2.75%'")) << all_reports();
}

// Covers how missing parts are filled in. One scale number applies to all three axes and prints as
// one, while two leave z at 1, so 2,3 prints as 2,3,1. Easing names are not kept: the stored curve
// is printed. A delay with no event, as in 2s, prints back as the delay alone.
TEST_F(SvgmlValues, CompoundValuesParseAndPrintBack) {
    struct Case {
        uint32_t type;
        const char* text;
        const char* printed;
    };
    const Case cases[] = {
        {kpelu_type_translate, "5", "5"},
        {kpelu_type_translate, "1, 50%", "1,50%"},
        {kpelu_type_translate, "1,0,3", "1,0,3"},
        {kpelu_type_rotate, "90", "90"},
        {kpelu_type_rotate, "90,1,0,0", "90,1,0,0"},
        {kpelu_type_scale, "2", "2"},
        {kpelu_type_scale, "2,3", "2,3,1"},
        {kpelu_type_scale, "1,2,3", "1,2,3"},
        {kpelu_type_transform, "scale(2)", "scale(2)"},
        {kpelu_type_transform, "rotate(90)scale(2)", "rotate(90) scale(2)"},
        {kpelu_type_transform, " translate(1,2), rotate(45) ", "translate(1,2) rotate(45)"},
        {kpelu_type_easing, "ease-in-out", "cubic-bezier(0.42,0,0.58,1)"},
        {kpelu_type_easing, "qx-ease-in", "cubic-bezier(0,0,0.2,1)"},
        {kpelu_type_easing, "cubic-bezier(0.25,0.1,0.25,1)", "cubic-bezier(0.25,0.1,0.25,1)"},
        {kpelu_type_trigger, "click+2s", "click+2"},
        {kpelu_type_trigger, "2s", "2"},
        {kpelu_type_trigger, "load", "load"},
        {kpelu_type_trigger, "click;focusin+250ms", "click;focusin+0.25"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b;
        // The collected reports are added to the failure text, since the return code does not say
        // which part of a compound value was refused.
        ASSERT_EQ(parse(c.type, c.text, &b), 0) << c.text << "\n" << all_reports();
        EXPECT_EQ(print(c.type, b.data()), c.printed) << c.text;
    }
}

TEST_F(SvgmlValues, StoredFormsOfCompoundValues) {
    std::vector<uint8_t> b;
    ASSERT_EQ(parse(kpelu_type_scale, "2", &b), 0);
    // Three 16.16 words, each 2.0: the single number was copied to x, y and z.
    for (int i = 0; i < 3; i++) EXPECT_EQ(svgml_test_u32(b, 4 * i), 0x20000u);
    ASSERT_EQ(parse(kpelu_type_rotate, "90", &b), 0);
    // The angle comes first, in 16.16, followed by the axis at 4, 8 and 12. With no axis given it
    // is (0, 0, 1), hence 0x10000 in the last word.
    EXPECT_EQ(svgml_test_u32(b, 0), 90u << 16);
    EXPECT_EQ(svgml_test_u32(b, 4), 0u);
    EXPECT_EQ(svgml_test_u32(b, 12), 0x10000u);
    ASSERT_EQ(parse(kpelu_type_easing, "ease-in-out", &b), 0);
    EXPECT_EQ(svgml_test_u16(b, 0), 107);  // 0.42 x 256, truncated
    // Curve points are 16-bit 8.8 values: 0.58 x 256 = 148.48, truncated to 148. The four numbers
    // lie at 0, 2, 4 and 6.
    EXPECT_EQ(svgml_test_u16(b, 4), 148);
    EXPECT_EQ(svgml_test_u16(b, 6), 256);
    ASSERT_EQ(parse(kpelu_type_trigger, "click+2s", &b), 0);
    // A trigger is an event set followed by a delay in milliseconds.
    EXPECT_EQ(svgml_test_u32(b, 0), 10u);
    EXPECT_EQ(svgml_test_u32(b, 4), 2000u);
    ASSERT_EQ(parse(kpelu_type_trigger, "2s", &b), 0);
    // A trigger that gives only a delay counts from the load event.
    EXPECT_EQ(svgml_test_u32(b, 0), PELU_EVENT_LOAD);
    EXPECT_EQ(svgml_test_u32(b, 4), 2000u);
    ASSERT_EQ(parse(kpelu_type_translate, "inherit", &b), 0);
    // The keyword fills the whole value, so each of the three lengths carries the inherit mark.
    for (int i = 0; i < 3; i++) EXPECT_EQ(svgml_test_u32(b, 4 * i), PELU_LENGTH_INHERIT);
}

// A transform has one fixed slot per kind: translate at 0, rotate at 12 and scale at 28, 40 bytes
// in all. The order in the text is therefore not kept, and printing goes translate, rotate, scale.
// An absent kind is marked by 0x80000000 in its first word and is not printed.
TEST_F(SvgmlValues, TransformOrderAndRepeatsWarnButStillStore) {
    std::vector<uint8_t> b;
    ASSERT_EQ(parse(kpelu_type_transform, "scale(1) translate(5)", &b), 0);
    EXPECT_TRUE(reported("Error 0 Invalid transform order")) << all_reports();
    EXPECT_EQ(svgml_test_u32(b, 0), 5u);            // translate x
    EXPECT_EQ(svgml_test_u32(b, 12), 0x80000000u);  // no rotate
    EXPECT_EQ(svgml_test_u32(b, 28), 0x10000u);     // scale x
    EXPECT_EQ(print(kpelu_type_transform, b.data()), "translate(5) scale(1)");

    // Drops the order warning of the first half, so that the next check sees the reports of this
    // parse alone.
    svgml_test_reports().clear();
    ASSERT_EQ(parse(kpelu_type_transform, "translate(1) translate(2)", &b), 0);
    EXPECT_TRUE(reported("Error 0 Duplicate transform")) << all_reports();
    // With a repeated kind the later one overwrites the slot, so 2 remains and not 1.
    EXPECT_EQ(svgml_test_u32(b, 0), 2u);

    const struct {
        const char* text;
        const char* report;
    } bad[] = {
        {"", nullptr},
        {"skew(1)", "Invalid transform type"},
        {"scale 2", "Missing '(' in value"},
        {"scale(2", "Missing ')' in value"},
        {"rotate(1,2)", "Invalid rotate value"},
    };
    for (const auto& c : bad) {
        svgml_test_reports().clear();
        EXPECT_EQ(parse(kpelu_type_transform, c.text, &b), PELU_ERR_INVALID) << c.text;
        if (c.report != nullptr) {
            EXPECT_TRUE(reported(c.report)) << c.text << "\n" << all_reports();
        }
    }
}

TEST_F(SvgmlValues, EasingAndTriggerTextsThatFail) {
    const struct {
        uint32_t type;
        const char* text;
        const char* report;
    } cases[] = {
        {kpelu_type_easing, "cubic-bezier", "Missing '(' in value"},
        {kpelu_type_easing, "cubic-bezier[0,0,1,1)", "Missing '(' in value"},
        {kpelu_type_easing, "cubic-bezier(0,0,1,1", "Missing ')' in value"},
        {kpelu_type_easing, "cubic-bezier(0,0,1)", "Too few entries in array"},
        {kpelu_type_easing, "bounce", nullptr},
        {kpelu_type_trigger, "", "Invalid value"},
        {kpelu_type_trigger, "click 2s", "Invalid value"},
        {kpelu_type_trigger, "click-2s", "Invalid value"},
        {kpelu_type_trigger, "click+2h", "Invalid value"},
    };
    for (const auto& c : cases) {
        svgml_test_reports().clear();
        std::vector<uint8_t> b;
        EXPECT_EQ(parse(c.type, c.text, &b), PELU_ERR_INVALID) << c.text;
        if (c.report != nullptr) {
            EXPECT_TRUE(reported(c.report)) << c.text << "\n" << all_reports();
        }
    }
}

TEST_F(SvgmlValues, NamesAndTextsGoThroughTheDocument) {
    std::vector<uint8_t> b;
    ASSERT_EQ(parse(kpelu_type_name, "", &b), 0);
    // The empty name has the id 0 and prints as an empty string.
    EXPECT_EQ(svgml_test_u16(b), 0);
    EXPECT_EQ(print(kpelu_type_name, b.data()), "");
    ASSERT_EQ(parse(kpelu_type_name, "caption", &b), 0);
    // Parsing enters the name into the document, so a lookup afterwards finds the same id that was
    // stored.
    EXPECT_EQ(svgml_test_u16(b), find_svgml_name(view_, "caption"));
    EXPECT_EQ(print(kpelu_type_name, b.data()), "caption");

    char small[4];
    const PELUvalueType* text = get_svgml_value_type(kpelu_type_text);
    // Four characters need a fifth byte for the terminator, so abcd does not fit in four bytes
    // while abc does.
    EXPECT_EQ(text->parse(view_, "abcd", 4, small, sizeof(small), 0), PELU_ERR_TOO_LONG);
    ASSERT_EQ(text->parse(view_, "abc", 3, small, sizeof(small), 0), 0);
    EXPECT_STREQ(small, "abc");
    char out[3];
    EXPECT_EQ(text->print(view_, "abcd", 0, out, sizeof(out)), PELU_ERR_TOO_LONG);
    // Printing into a short buffer still leaves a terminated string, here the first two
    // characters, along with the error.
    EXPECT_STREQ(out, "ab");
}

TEST_F(SvgmlValues, PrintersNeverWritePastTheOutput) {
    uint32_t colour = 0x000080FF;
    char out[8];
    std::memset(out, 'x', sizeof(out));
    // The printer is told it has 4 bytes of an 8-byte buffer filled with x. It may write #FF and
    // the terminator, and the x at index 4 shows that it stopped there.
    EXPECT_EQ(get_svgml_value_type(kpelu_type_color)->print(view_, &colour, 0, out, 4), PELU_ERR_TOO_LONG);
    EXPECT_STREQ(out, "#FF");
    EXPECT_EQ(out[4], 'x');
    // A bit with no name in the table makes the printer fail rather than leave the bit out.
    uint16_t unknown_bit = 0x2;
    EXPECT_EQ(get_svgml_value_type(kpelu_type_bitmask)->print(view_, &unknown_bit, 0, out, sizeof(out)),
              PELU_ERR_INVALID);
}

TEST_F(SvgmlValues, PathDataPrintsEachCommandWithItsArguments) {
    // M10 20 L30 40 z
    const uint8_t path[] = {11, 0, 3, 10, 0, 20, 0, 5, 30, 0, 40, 0, 1};
    // Path data starts with a 16-bit byte count, 11 here, low byte first. Then come command bytes,
    // 3 for M, 5 for L and 1 for z, each followed by its 16-bit arguments; z has none.
    EXPECT_EQ(print(kpelu_type_path, path), "M10 20 L30 40 z");
    const uint8_t relative[] = {6, 0, 8, 0xF6, 0xFF, 6, 5, 0};  // v-10 h5
    // Arguments are signed, so 0xF6 0xFF reads as -10. The printer puts a space after each
    // argument, which leaves one at the end when the last command is not z.
    EXPECT_EQ(print(kpelu_type_path, relative), "v-10 h5 ");
    // Six bytes hold five characters and the terminator, too few for this path.
    char out[6];
    EXPECT_EQ(get_svgml_value_type(kpelu_type_path)->print(view_, path, 0, out, sizeof(out)), PELU_ERR_TOO_LONG);
}

TEST_F(SvgmlValues, TheTypeTableHoldsEachTypesSizeAndPatterns) {
    struct Case {
        uint32_t type;
        uint32_t size;
        bool inherit;
        bool none;
        const char* error;
    };
    // The expected inherit and none columns say whether the type has a stored pattern for that
    // keyword; a type without one has a null pointer there.
    const Case cases[] = {
        {1, 1, true, true, "Invalid enum value"},
        {5, 4, true, true, "Invalid color value"},
        {7, 4, true, false, "Invalid length value"},
        {9, 2, false, false, "Invalid value"},
        {11, 4, false, false, "Invalid value"},
        {16, 40, true, false, "Invalid transform value"},
        {19, 8, false, false, "Invalid animation trigger value"},
        {21, 2, false, false, "Invalid value"},
        {22, 2, false, true, "Invalid bitmask value"},
    };
    for (const Case& c : cases) {
        const PELUvalueType* row = get_svgml_value_type(c.type);
        ASSERT_NE(row, nullptr);
        // A row's id is its table index times 256, so type 5 has the id 0x500.
        EXPECT_EQ(row->id, c.type * 0x100);
        EXPECT_EQ(row->size, c.size) << c.type;
        EXPECT_EQ(row->inherit != nullptr, c.inherit) << c.type;
        EXPECT_EQ(row->none != nullptr, c.none) << c.type;
        EXPECT_STREQ(row->error, c.error);
    }
    // Valid types run from 1 to 22; both neighbours give null, so a caller with an unchecked type
    // must test the result.
    EXPECT_EQ(get_svgml_value_type(0), nullptr);
    EXPECT_EQ(get_svgml_value_type(23), nullptr);
    // Path rows have no parser in the table. Code that calls parse through a row has to check for
    // this null first.
    EXPECT_EQ(get_svgml_value_type(kpelu_type_path)->parse, nullptr);
    // The inherit pattern of a transform: lengths for the translation, then the rest.
    const uint8_t* t = static_cast<const uint8_t*>(get_svgml_value_type(kpelu_type_transform)->inherit);
    // Offset 8 is the last translate length and 12 the rotate angle. Lengths have an inherit mark
    // of their own, different from the 0xC0000000 used for the other parts.
    EXPECT_EQ(pelu_rd32(t + 8), PELU_LENGTH_INHERIT);
    EXPECT_EQ(pelu_rd32(t + 12), 0xC0000000u);
    const uint8_t* trigger = static_cast<const uint8_t*>(get_svgml_value_type(kpelu_type_trigger)->undefined);
    // An undefined trigger has an empty event set, so it is the delay word 0x80000000 that tells
    // it from a real value.
    EXPECT_EQ(pelu_rd32(trigger), 0u);
    EXPECT_EQ(pelu_rd32(trigger + 4), 0x80000000u);
}

TEST(SvgmlEventset, CodesStaySortedUniqueAndAtMostFive) {
    uint32_t set = 0;
    // Added out of order and with 3 twice, to show that insertion sorts the codes and ignores a
    // repeat without an error.
    for (uint32_t code : {20u, 3u, 41u, 3u, 10u}) ASSERT_EQ(EVENTSET_SET(&set, code), 0);
    // Six bits per code with the smallest lowest: 3, 10, 20 and 41 at shifts 0, 6, 12 and 18.
    EXPECT_EQ(set, 3u | 10u << 6 | 20u << 12 | 41u << 18);
    PELUeventsetIterator it;
    eventset_iterate_begin(&it, set);
    std::vector<uint32_t> seen;
    // Zero ends the iteration, which works because zero is never stored as a code in the set.
    for (uint32_t c = eventset_iterate_next(&it); c != 0; c = eventset_iterate_next(&it)) seen.push_back(c);
    EXPECT_EQ(seen, (std::vector<uint32_t>{3, 10, 20, 41}));
    // 63 is the largest code six bits can hold, and it takes the fifth and last place.
    EXPECT_EQ(EVENTSET_SET(&set, 63), 0);
    EXPECT_EQ(EVENTSET_SET(&set, 1), PELU_ERR_INVALID);  // a sixth code
    // A code already present succeeds even when the set is full, since no place is needed.
    EXPECT_EQ(EVENTSET_SET(&set, 10), 0);                // already there
    EXPECT_EQ(EVENTSET_SET(&set, 64), PELU_ERR_INVALID);
    EXPECT_TRUE(eventset_contains(set, 63));
    EXPECT_FALSE(eventset_contains(set, 64));
    EXPECT_FALSE(eventset_contains(set, 0));
    // Code 0 empties the set instead of being added.
    EXPECT_EQ(EVENTSET_SET(&set, 0), 0);
    EXPECT_EQ(set, 0u);
    // Zero stands for no event: an empty set contains it, while the filled set above did not.
    EXPECT_TRUE(eventset_contains(set, 0));
}

TEST(SvgmlEasing, ProgressOfCurvesAndTheLinearFallback) {
    // Control points are 8.8 values, so these are (0, 0) and (1, 1), a straight line.
    const int16_t linear_curve[4] = {0, 0, 256, 256};
    // The arguments are the current time, the start and the duration; the result is 16.16. Half of
    // 1000 gives 0x8000, and the next line shows that time is counted from the start value.
    EXPECT_EQ(get_easing_progress(500, 0, 1000, linear_curve), 0x8000);
    EXPECT_EQ(get_easing_progress(1500, 1000, 1000, linear_curve), 0x8000);
    EXPECT_EQ(get_easing_progress(0, 0, 1000, linear_curve), 0);
    EXPECT_EQ(get_easing_progress(1000, 0, 1000, linear_curve), 0x10000);
    // A zero duration returns 0 and never divides by it.
    EXPECT_EQ(get_easing_progress(5, 0, 0, linear_curve), 0);
    // -32768 in the curve marks it as undefined, and progress is then plain elapsed time over
    // duration: 250 of 1000 gives 0x4000.
    const int16_t undefined[4] = {-32768, -32768, -32768, -32768};
    EXPECT_EQ(get_easing_progress(250, 0, 1000, undefined), 0x4000);
    // The fallback runs on past the end, 1500 of 1000 being 1.5, so a caller that needs at most
    // 1.0 must limit it itself.
    EXPECT_EQ(get_easing_progress(1500, 0, 1000, undefined), 0x18000);  // not clamped
    // ease-in starts slowly: at a quarter of the time far less than a quarter is done.
    const int16_t ease_in[4] = {107, 0, 256, 256};
    int32_t early = get_easing_progress(250, 0, 1000, ease_in);
    EXPECT_GT(early, 0);
    // The bound is 0x2000, an eighth of the way, half of what linear progress would give at this
    // time.
    EXPECT_LT(early, 0x4000 / 2);
    // The curve function works in floats, so the midpoint of the straight line is checked within a
    // tolerance and not for equality.
    EXPECT_NEAR(get_cubic_bezier_progress(0.0f, 0.0f, 1.0f, 1.0f, 0.5f), 0.5f, 0.001f);
}

}  // namespace
