// Element kinds, record layouts, defaults and the schema hash.
#include "source/pelu/libpelu/svgml/svgml_elems.h"

#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/tests/svgml_test_doc.h"

namespace {

// The hash is pinned as a literal, so a change to whatever feeds it fails here instead of passing
// unnoticed.
TEST(SvgmlSchema, HashMatchesTheRecordLayoutsOfCompiledImages) { EXPECT_EQ(get_svgml_schema_hash(), 0x0E945E5Eu); }

// In each of these kind values the low byte is the table index: 0x80F23 ends in 0x23, which is 35,
// and 0x0002D gives 45. An index can lie inside the table and still have no name, as 42 does, so
// callers must be ready for nullptr.
TEST(SvgmlSchema, KindNamesByIndex) {
    struct Case {
        uint32_t kind;
        const char* name;
    } cases[] = {
        {0x21401, "a"},
        {0x6F41D, "textArea"},
        {0x80F23, "animate"},           // index 35, an animate of a shortfixed
        {0x80D27, "animateTransform"},  // index 39
        {0xC742A, nullptr},             // index 42, a tspan line
        {0x0002D, nullptr},             // index 45: outside the table
        {0x00000, nullptr},
    };
    for (const Case& c : cases) {
        const char* name = get_svgml_kind_name(c.kind);
        if (c.name == nullptr) {
            EXPECT_EQ(name, nullptr) << std::hex << c.kind;
        } else {
            ASSERT_NE(name, nullptr) << std::hex << c.kind;
            EXPECT_STREQ(name, c.name);
        }
    }
}

// The lookup gives one kind per tag, although several kinds can share a name: "animate" resolves
// to 0x80F02 (index 2), while 0x80F23 (index 35) reports the same name. 0x80000000 is the answer
// for no match, and the empty string gets it too. The lower-case "textarea" is accepted as a
// second spelling of "textArea".
TEST(SvgmlSchema, TagNamesResolveToKindValues) {
    struct Case {
        const char* text;
        size_t length;
        uint32_t kind;
    } cases[] = {
        {"textArea", 8, 0x6F41D},  {"textarea", 8, 0x6F41D}, {"a", 1, 0x21401},       {"var", 3, 0xA0420},
        {"svg", 3, 0x27419},       {"symbol", 6, 0x8741A},   {"animate", 7, 0x80F02}, {"animateColor", 12, 0x80F03},
        {"animat", 6, 0x80000000},  // a prefix of a tag is no tag
        {"svgx", 3, 0x27419},       // only the given length counts
        {"tspan", 5, 0x80000000},  {"", 0, 0x80000000},
    };
    for (const Case& c : cases) EXPECT_EQ(get_svgml_kind_by_name(c.text, c.length), c.kind) << c.text;
}

// A kind without a table entry, and kind 0, still give a size of 20 and not 0, so the size alone
// can't tell whether a kind exists.
TEST(SvgmlSchema, RecordSizesAndTheUnknownKind) {
    EXPECT_EQ(get_svgml_kind_record_size(0x21401), 136u);
    EXPECT_EQ(get_svgml_kind_record_size(0x81417), 680u);  // set
    EXPECT_EQ(get_svgml_kind_record_size(0x0042B), 24u);   // filter instance
    EXPECT_EQ(get_svgml_kind_record_size(0x0002D), 20u);
    EXPECT_EQ(get_svgml_kind_record_size(0), 20u);
}

// A handle found by name holds the id in its low byte and the type from bit 8 up. The whole value
// is compared, so no offset or style bit may be set in it; those depend on the element kind.
TEST(SvgmlSchema, AttributeNamesGiveIdAndType) {
    struct Case {
        const char* name;
        uint32_t id;
        uint32_t type;
    } cases[] = {
        {"actuate", 1, kpelu_type_event},   {"x", 100, kpelu_type_length},
        {"y2", 107, kpelu_type_length},     {"d", 19, kpelu_type_path},
        {"d-length", 20, kpelu_type_short}, {"xmlns:xlink", 104, 0},
        {"fill", 28, kpelu_type_color},     {"rendering-hint", 70, kpelu_type_bitmask},
    };
    for (const Case& c : cases) {
        PELUattributeHandle d = find_xml_attribute_by_name(c.name, std::strlen(c.name));
        EXPECT_EQ(d, c.id | (c.type << 8)) << c.name;
        // Ids count from 1 and the name table from 0, hence the minus one: "y2" has id 107 and
        // sits at index 106. That is also the last entry, as index 107 below gives nullptr.
        EXPECT_STREQ(get_xml_attribute_name(c.id - 1), c.name);
    }
    // "fil" is a prefix of "fill" and must not match it. 0 can mean "not found" because no id is
    // 0.
    EXPECT_EQ(find_xml_attribute_by_name("fil", 3), 0u);
    EXPECT_EQ(find_xml_attribute_by_name("nope", 4), 0u);
    EXPECT_EQ(get_xml_attribute_name(107), nullptr);
}

// Binary search needs every named table in strcmp order.
TEST(SvgmlSchema, NamedTablesAreSortedForBinarySearch) {
    // The comparison is strict, so a duplicate name fails just as a misplaced one does.
    for (uint32_t i = 1; i < PELU_ATTRIBUTE_COUNT; i++) {
        EXPECT_LT(std::strcmp(get_xml_attribute_name(i - 1), get_xml_attribute_name(i)), 0) << i;
    }
    // Only indexes 1 to 32 are compared. Index 32 is "var" and index 35 is "animate" again, so the
    // order can't continue through the later kinds.
    for (uint32_t i = 2; i <= 32; i++) {
        EXPECT_LT(std::strcmp(get_svgml_kind_class(i - 1)->tag, get_svgml_kind_class(i)->tag), 0) << i;
    }
}

// A style bit has a meaning only together with a kind: bit 10 is display at offset 29 in an svg,
// actuate at offset 32 in an anchor and easing at offset 76 in an animate. The handle must also
// give back the bit it was asked for.
TEST(SvgmlSchema, StyleBitsOfOwnAttributesFollowTheKindsGroups) {
    struct Case {
        uint32_t kind;
        uint32_t bit;
        uint32_t id;
        uint32_t offset;
    } cases[] = {
        {0x27419, 27, kpelu_attr_width, 72},  // svg: core, interaction, presentation, text
        {0x27419, 10, kpelu_attr_display, 29},
        {0x6F41B, 33, kpelu_attr_x, 72},  // text adds spacing and the text box
        {0x6F41B, 32, kpelu_attr_max_tspans, 92},
        {0x21401, 10, kpelu_attr_actuate, 32},  // a: core and interaction
        {0x80F02, 3, kpelu_attr_attributeName, 64},
        {0x80F02, 10, kpelu_attr_easing, 76},
        {0x80018, 0, kpelu_attr_selector, 14},  // style has no groups
    };
    for (const Case& c : cases) {
        PELUattributeHandle d = get_xml_elem_style_bit_attribute(c.kind, c.bit, nullptr);
        EXPECT_EQ(pelu_attr_id(d), c.id) << std::hex << c.kind << " bit " << std::dec << c.bit;
        EXPECT_EQ(pelu_attr_offset(d), c.offset);
        EXPECT_EQ(pelu_attr_style_bit(d), c.bit);
    }
    // Bits count from 0, so 12 is the last one of an anchor and 13 is the first that must give 0.
    EXPECT_EQ(get_xml_elem_style_bit_attribute(0x21401, 13, nullptr), 0u);  // a has 13 bits
}

TEST(SvgmlSchema, KeycodeAnimationUsesItsKeycodeList) {
    uint8_t record[96] = {};
    PELUattributeHandle shortcut = get_svgml_attribute_group(2)->attributes[1];
    // Offset 64 is where an animation record keeps the handle of its attributeName. With a keycode
    // attribute stored there, bit 11 is typed as a keycode; without a record to look at, the same
    // bit falls back to short.
    pelu_wr32(record + 64, shortcut);
    EXPECT_EQ(pelu_attr_type(get_xml_elem_style_bit_attribute(0x80F25, 11, record)), kpelu_type_keycode);
    EXPECT_EQ(pelu_attr_type(get_xml_elem_style_bit_attribute(0x80F25, 11, nullptr)), kpelu_type_short);
}

class SvgmlDefaults : public SvgmlDoc {};

// Unset values are marked by the top bit of their width: 0x80 in a byte, 0x8000 in 16 bits,
// 0x80000000 in 32. Text differs: bytes 40 and 41 read together as 0x0100, the marker of an unset
// text, and the rest up to the record size of 136 is zero.
TEST_F(SvgmlDefaults, NewAnchorHoldsAnUnsetEmptyHref) {
    PELUelementHandle h = add(0x21401);
    const uint8_t* r = rec(h);
    EXPECT_EQ(r[40], 0x00);
    EXPECT_EQ(r[41], 0x01);
    for (uint32_t i = 42; i < 136; i++) ASSERT_EQ(r[i], 0) << i;
    EXPECT_EQ(pelu_rd32(r + 32), 0x80000000u);  // actuate
    EXPECT_EQ(pelu_rd32(r + 36), 0u);
    EXPECT_EQ(pelu_rd16(r + 22), 0x8000u);  // shortcut
    EXPECT_EQ(r[24], 0x80);                 // focusable, an unset enum
    // An anchor has 13 style bits, which take two bytes; both start clear because no style has
    // written to the element yet.
    EXPECT_EQ(r[30], 0);                    // style bytes
    EXPECT_EQ(r[31], 0);
}

TEST_F(SvgmlDefaults, NewSvgHasItsGeometryUndefined) {
    PELUelementHandle h = add(PELU_KIND_SVG);
    const uint8_t* r = rec(h);
    for (uint32_t o : {64u, 68u, 72u, 76u}) EXPECT_EQ(pelu_rd32(r + o), 0x80000000u) << o;
    EXPECT_EQ(pelu_rd32(r + 92), 0x80000000u);  // viewport-fill
    EXPECT_EQ(pelu_rd32(r + 116), 0xFFFFFFFFu);
    EXPECT_EQ(r[96], 0);
    EXPECT_EQ(pelu_rd16(r + 62), 0u);           // filter name
    EXPECT_EQ(pelu_rd32(r + 40), 0x80000000u);  // fill
    EXPECT_EQ(pelu_rd16(r + 34), 0x8000u);      // opacity
    EXPECT_EQ(pelu_rd16(r + 14), 0u);           // id
    for (uint32_t o = 97; o <= 101; o++) EXPECT_EQ(r[o], 0) << o;
    // The subtree size equals the element's own size as long as it has no children.
    EXPECT_EQ(pelu_rec_subtree(r), 120u);
    EXPECT_EQ(pelu_rec_own(r), 120u);
}

// Each case reads 1, 2 or 4 bytes at an offset of a newly added element. The 64-bit begin time is
// checked as two words, low word first: 0 at offset 24 and 0x80000000 at 28.
TEST_F(SvgmlDefaults, KindRulesWriteTheirMarkers) {
    struct Case {
        uint32_t kind;
        uint32_t offset;
        uint32_t width;
        uint32_t value;
    } cases[] = {
        {0x23414, 57, 2, 0xFFFF},                                    // path data length
        {0x23414, 52, 2, 0x8000},                                    // d-length
        {0x80018, 24, 4, 0x80000000},                                // style: no next style
        {0x80018, 100, 4, 0},         {0x80F02, 73, 1, 1},           // animation state
        {0x80F02, 24, 4, 0},                                         // begin time low word of 0x8000000000000000
        {0x80F02, 28, 4, 0x80000000}, {0x80F02, 76, 2, 0x8000},      // easing
        {0x6F41D, 112, 2, 0x0100},                                   // textArea: unset text buffer
        {0x6F41D, 90, 2, 1},                                         // text capacity
        {0x6F41C, 96, 4, 0x80000000},                                // textArc r overrides the u16 at 96
        {0xA1410, 30, 2, 0x8000},                                    // keymap key
        {0x81417, 168, 2, 0x0100},                                   // set: text 253 unset
        {0x81417, 40, 4, 0},          {0x3340D, 64, 4, 0x80000000},  // gradient colour
        {0x3340D, 80, 2, 0x8000},                                    // gradient opacity
        {0x3340D, 112, 2, 0x8000},                                   // sweep-angle
    };
    for (const Case& c : cases) {
        const uint8_t* r = rec(add(c.kind));
        uint32_t v = c.width == 1 ? r[c.offset] : c.width == 2 ? pelu_rd16(r + c.offset) : pelu_rd32(r + c.offset);
        EXPECT_EQ(v, c.value) << std::hex << c.kind << " at " << std::dec << c.offset;
    }
}

// The size query answers 20 even for this kind, so the append has to refuse it by itself. It
// returns 0 as the handle, and the unchanged end shows that no bytes were taken.
TEST_F(SvgmlDefaults, AnUnknownKindIsRefusedBeforeTheSpaceChanges) {
    EXPECT_EQ(append_xml_elem_to_svgml_buffer(view_, 0, 0x0002D), 0u);
    EXPECT_EQ(view_->end, view_->start);
}

// Values are written straight into the record, and only x and fill are then marked as coming from
// a style. The reset must clear the marked ones to 0x80000000 and leave y at 9, since its bit was
// never set.
TEST_F(SvgmlDefaults, StyledAttributesGoBackToUndefined) {
    PELUelementHandle h = add(0x23415);  // rect
    uint8_t* r = rec(h);
    pelu_wr32(r + 48, 17);           // x
    pelu_wr32(r + 40, 0x00FF0000u);  // fill
    pelu_wr32(r + 52, 9);            // y, written by the markup
    PELUattributeHandle x = get_xml_elem_style_bit_attribute(0x23415, 19, nullptr);
    PELUattributeHandle fill = get_xml_elem_style_bit_attribute(0x23415, 12, nullptr);
    // Confirms that bit 19 really is the x written above at offset 48; otherwise the reset would
    // act on another field and the checks below would mislead.
    ASSERT_EQ(pelu_attr_offset(x), 48u);
    ASSERT_EQ(set_xml_elem_attribute_style_bit(view_, h, x), 0);
    ASSERT_EQ(set_xml_elem_attribute_style_bit(view_, h, fill), 0);
    EXPECT_EQ(reset_styled_xml_elem_attributes(view_, h), 0);
    r = rec(h);
    EXPECT_EQ(pelu_rd32(r + 48), 0x80000000u);
    EXPECT_EQ(pelu_rd32(r + 40), 0x80000000u);
    EXPECT_EQ(pelu_rd32(r + 52), 9u);
}

}  // namespace
