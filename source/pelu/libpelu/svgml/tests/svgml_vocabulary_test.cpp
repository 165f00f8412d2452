// Markup vocabulary tables.
#include "source/pelu/libpelu/svgml/svgml_vocabulary.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Passes the exact length, because the lookup takes a length and does not depend on a terminator.
uint32_t color(const char* name) { return get_svgml_color_value(name, std::strlen(name)); }

// Red sits in the lowest byte, so the usual RRGGBB notation appears reversed: cornflowerblue,
// 6495ED, is stored as 0xED9564. Results with high bits set are markers and not colours:
// 0xE0000000 for none, 0xC0000000 for inherit and 0x80000000 for a name that is not found, which
// includes a bare prefix such as "qx-".
TEST(SvgmlVocabulary, ColourNamesAndValues) {
    struct Case {
        const char* name;
        uint32_t value;  // 0x00BBGGRR
    } cases[] = {
        {"gray", 0x808080},
        {"grey", 0x808080},
        {"red", 0x0000FF},
        {"cornflowerblue", 0xED9564},
        {"yellowgreen", 0x32CD9A},
        {"aliceblue", 0xFFF8F0},
        {"none", 0xE0000000},
        {"inherit", 0xC0000000},
        {"futile", 0xFF000000},
        {"qx-blue", 0xFF864D},
        {"device-pink-sec", 0x000066},
        {"qx-yellow-press", 0x034039},
        {"rebeccapurple", 0x80000000},
        {"qx-", 0x80000000},
    };
    for (const Case& c : cases) EXPECT_EQ(color(c.name), c.value) << c.name;
    // Length 3 cuts "redder" to "red", which lets a tokenizer look up a word in the middle of its
    // input without copying it.
    EXPECT_EQ(get_svgml_color_value("redder", 3), 0x0000FFu);  // only the given length counts
}

TEST(SvgmlVocabulary, ColourValuesPrintAsTheFirstRowInTableOrder) {
    // Several names can share one value, so a value does not always print as the name it was
    // parsed from: "grey" comes back as "gray", and 0xFF864D, found as "qx-blue" above, comes back
    // as "device-blue".
    EXPECT_STREQ(get_svgml_color_name(0x808080, nullptr), "gray");
    EXPECT_STREQ(get_svgml_color_name(0xFF864D, nullptr), "device-blue");
    EXPECT_STREQ(get_svgml_color_name(0x2D75FF, nullptr), "device-orange");
    EXPECT_STREQ(get_svgml_color_name(0x123456, "fallback"), "fallback");
}

// A modifier is a bit added to the code of the key: 0x2000 for ctrl and 0x4000 for alt. With f1 at
// 0x0FBE, f8 is 0x0FC5 and alt+f8 is 0x4FC5. Ctrl with a letter uses the letter's position, so a
// is 0x2001 and z is 0x201A, while alt keeps the ASCII code, 0x4061. A modifier with no key after
// it fails with 0x8000, as an unknown name does.
TEST(SvgmlVocabulary, KeyNames) {
    struct Case {
        const char* name;
        uint16_t code;
    } cases[] = {
        {"ctrl+m", 0x200D}, {"continue", 0x200D}, {"ctrl+a", 0x2001}, {"ctrl+z", 0x201A},  {"alt+a", 0x4061},
        {"alt+z", 0x407A},  {"f1", 0x0FBE},       {"alt+f8", 0x4FC5}, {"ctrl+f3", 0x2FC0}, {"end", 0x0F57},
        {"none", 0},        {"backtab", 0x1029},  {"q", 'q'},         {"ctrl+", 0x8000},   {"bogus", 0x8000},
    };
    for (const Case& c : cases) EXPECT_EQ(get_svgml_key_code(c.name), c.code) << c.name;
    EXPECT_STREQ(get_svgml_key_name(0x0F52, nullptr), "up");
    EXPECT_STREQ(get_svgml_key_name(0x1234, "?"), "?");
}

// Three kinds of answer: the partner code, which works in both directions for 40 and 41; 0, as for
// 10 and 39; and 0x80000000, as for 15, 32 and 42. Callers have to tell the last two apart.
TEST(SvgmlVocabulary, EventOpposites) {
    struct Case {
        uint32_t code;
        uint32_t opposite;
    } cases[] = {
        {40, 41}, {41, 40}, {10, 0}, {2, 3},           {3, 2},           {12, 13},         {35, 36},
        {28, 29}, {0, 0},   {39, 0}, {15, 0x80000000}, {32, 0x80000000}, {42, 0x80000000},
    };
    for (const Case& c : cases) EXPECT_EQ(get_event_opposite(c.code), c.opposite) << c.code;
}

TEST(SvgmlVocabulary, EventCodesAndNames) {
    EXPECT_EQ(get_svgml_event_code("click"), 10u);
    EXPECT_EQ(get_svgml_event_code("resume"), 41u);
    EXPECT_EQ(get_svgml_event_code("timer"), 50u);  // a library event
    // A name has to match in full: "clicks" does not fall back to "click".
    EXPECT_EQ(get_svgml_event_code("clicks"), 0x80000000u);
    // States are looked up apart from events and need their own spelling, so "selected" is found
    // and "select" is not.
    EXPECT_EQ(get_svgml_event_state("selected"), 20u);
    EXPECT_EQ(get_svgml_event_state("select"), 0x80000000u);
    EXPECT_STREQ(get_xml_event_name(36, nullptr), "unload");
    EXPECT_STREQ(get_xml_event_name(43, nullptr), "animationend");
    // Code 0 has a name of its own, the word "null"; the fallback is used only for codes without a
    // row, such as 45.
    EXPECT_STREQ(get_xml_event_name(0, nullptr), "null");
    EXPECT_STREQ(get_xml_event_name(45, "?"), "?");
}

TEST(SvgmlVocabulary, EnumValuesIncludeTheMarkers) {
    EXPECT_EQ(get_svgml_enum_value("keep"), 114);
    EXPECT_EQ(get_svgml_enum_value("_blank"), 56);
    // The function returns a signed value and the markers have the top bit set, so they are
    // negative until cast. Code that tests for a negative result catches all three markers at
    // once.
    EXPECT_EQ(static_cast<uint32_t>(get_svgml_enum_value("inherit")), 0xC0000000u);
    EXPECT_EQ(static_cast<uint32_t>(get_svgml_enum_value("none")), 0xE0000000u);
    // The largest 16-bit signed value, so it still fits a 16-bit field.
    EXPECT_EQ(get_svgml_enum_value("indefinite"), 32767);
    EXPECT_EQ(static_cast<uint32_t>(get_svgml_enum_value("nothing")), 0x80000000u);
    EXPECT_STREQ(get_svgml_enum_name(32, nullptr), "false");
    EXPECT_STREQ(get_svgml_enum_name(1, nullptr), "visible");
}

TEST(SvgmlVocabulary, RenderingHintsAndEasings) {
    EXPECT_EQ(get_svgml_bitmask_value("texture", 7), 0x100u);
    EXPECT_STREQ(get_svgml_bitmask_name(0x004, nullptr), "subpixel-position");
    const tPeluEasingRow* e = get_svgml_easing_preset("ease-out-in", 11);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->y1, 0.42f);
    EXPECT_FLOAT_EQ(e->y2, 0.58f);
    e = get_svgml_easing_preset("qx-ease-in-out-extreme", 22);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->x1, 1.0f);
    // A prefix of valid names is no match; the result is null, which callers must check before
    // reading the curve.
    EXPECT_EQ(get_svgml_easing_preset("ease-", 5), nullptr);
}

// Binary search needs every table in byte order of its names.
TEST(SvgmlVocabulary, TablesAreSortedByName) {
    const tPeluVocabTable* tables[] = {&k_svgml_enum_table,        &k_svgml_event_table,  &k_svgml_library_event_table,
                                       &k_svgml_event_state_table, &k_svgml_key_table,    &k_svgml_color_table,
                                       &k_svgml_palette_table,     &k_svgml_bitmask_table};
    for (const tPeluVocabTable* t : tables) {
        // Compares each row with the one before it. The strict "less than" also rejects a name
        // listed twice, where a search could land on either row.
        for (uint32_t i = 1; i < t->count; i++) {
            EXPECT_LT(std::strcmp(t->rows[i - 1].name, t->rows[i].name), 0) << t->rows[i].name;
        }
    }
    // The easing presets have a row type of their own and so need a separate loop.
    for (uint32_t i = 1; i < k_svgml_easing_preset_count; i++) {
        EXPECT_LT(std::strcmp(k_svgml_easing_presets[i - 1].name, k_svgml_easing_presets[i].name), 0);
    }
    // A dropped row would leave the order intact and pass the loops above; the counts catch it.
    EXPECT_EQ(k_svgml_color_table.count, 150u);
    EXPECT_EQ(k_svgml_key_table.count, 98u);
}

TEST(SvgmlVocabulary, TokenizerCharacterClasses) {
    EXPECT_TRUE(is_svgml_char_class(kpelu_char_space, '\r'));
    // Vertical tab is left out, unlike in the C library's isspace.
    EXPECT_FALSE(is_svgml_char_class(kpelu_char_space, '\v'));
    EXPECT_TRUE(is_svgml_char_class(kpelu_char_letter, 'Z'));
    EXPECT_FALSE(is_svgml_char_class(kpelu_char_letter, '_'));
    EXPECT_TRUE(is_svgml_char_class(kpelu_char_apostrophe, '\''));
    // ASSERT and not EXPECT, so a broken table reports once and not up to 256 times.
    for (int c = 0; c < 256; c++) ASSERT_FALSE(is_svgml_char_class(kpelu_char_never, c));
}

}  // namespace
