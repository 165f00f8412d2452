// Element attributes: descriptors, storing and reading values with their side
// effects, markup text through parse-and-set, text buffers and widget data sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "products/common/src/qx_gui/qx_gui_font_ft.h"
#include "qx_private/qx_gui/qx_gui_vimo_ctx.h"
#include "source/pelu/libpelu/glue/glue_common.h"
#include "source/pelu/libpelu/svgml/tests/svgml_attr_test.h"
#include "tests/support/qx_test_fonts.h"

namespace {

// The kinds with which the tests create elements. An animate can change its kind once its target
// is known, for example from 0x80F02 to 0x80D21 for display, so kAnimate need not match it
// afterwards.
constexpr uint32_t kA = 0x21401;
constexpr uint32_t kAnimate = 0x80F02;
constexpr uint32_t kAnimateTransform = 0x80F04;
constexpr uint32_t kG = 0x2740C;
constexpr uint32_t kImage = 0x2340F;
constexpr uint32_t kPath = 0x23414;
constexpr uint32_t kRect = 0x23415;
constexpr uint32_t kSvg = 0x27419;
constexpr uint32_t kText = 0x6F41B;
constexpr uint32_t kTextArea = 0x6F41D;
constexpr uint32_t kTspan = 0xC742A;

// Widget classes of the host: "slider" (composite, 10 bytes) on "control"
// (6 bytes) on "widget" (3 bytes); "label" is a plain widget type.
struct WidgetClass {
    const char* name;
    uint32_t handle;
    // 2 for a composite class, whose size and base count towards its data; 1 for a plain type.
    int32_t kind;
    uint32_t size;
    // nullptr ends the chain: slider leads to control, control to widget, and widget has no base.
    const char* base;
};
constexpr WidgetClass kWidgets[] = {
    {"slider", 0xFF10, 2, 10, "control"},
    {"control", 0xFF11, 2, 6, "widget"},
    {"widget", 0xFF12, 2, 3, nullptr},
    {"label", 0xFF13, 1, 0, nullptr},
};
const WidgetClass* widget_by_name(const char* name) {
    for (const WidgetClass& w : kWidgets) {
        if (std::strcmp(w.name, name) == 0) return &w;
    }
    return nullptr;
}
// An unknown name returns 0 and leaves the outputs untouched. The library turns that into 0xFFFF,
// as the type name test shows.
uint32_t type_to_handle(PELUview*, const char* name, int32_t* kind, void**, uint32_t* size, const char** base) {
    const WidgetClass* w = widget_by_name(name);
    if (w == nullptr) return 0;
    *kind = w->kind;
    *size = w->size;
    *base = w->base;
    return w->handle;
}
// The way back from handle to name, needed to print a type and to follow base classes. An unknown
// handle gives nullptr, which ends up as an empty string.
const char* handle_to_type(PELUview*, uint32_t handle, int32_t* kind, void**, uint32_t* size, const char** base) {
    for (const WidgetClass& w : kWidgets) {
        if (w.handle != handle) continue;
        *kind = w.kind;
        *size = w.size;
        *base = w.base;
        return w.name;
    }
    return nullptr;
}

class SvgmlAttributes : public SvgmlAttrDoc {
protected:
    // h may be 0, which looks the name up without an element. A name the element does not have
    // gives the descriptor 0.
    PELUattributeHandle attr(PELUelementHandle h, const char* name) {
        return create_xml_elem_attribute_handle_by_name(view_, h, name, std::strlen(name));
    }
    // An unresolved name is not caught here: its descriptor 0 is passed on, and the library
    // answers with PELU_ERR_INVALID.
    int32_t set(PELUelementHandle h, const char* name, const std::string& text) {
        return parse_and_set_xml_elem_attribute(view_, h, attr(h, name), text.data(), text.size());
    }
    // A failed read comes back as the text "error" with its code, so a comparison with the
    // expected text fails and shows the reason.
    std::string text_of(PELUelementHandle h, const char* name) {
        char out[600];
        int32_t rc = get_xml_elem_attribute_string(view_, h, attr(h, name), out, sizeof(out));
        return rc == 0 ? std::string(out) : "error " + std::to_string(rc);
    }
    // Counts the elements of one kind below h. The walk is bounded by a duplicate handle of h and
    // stops at handle 0.
    uint32_t children(PELUelementHandle h, uint32_t kind) {
        uint32_t n = 0;
        PELUelementHandle scope = duplicate_xml_elem_handle(view_, h);
        for (PELUelementHandle c = get_first_child_xml_elem(view_, h); c != 0;
             c = get_next_xml_elem(view_, 2, scope, c)) {
            if (get_xml_elem_handle_kind(view_, c) == kind) n++;
        }
        return n;
    }
    // Both directions are installed together: setting a type goes from name to handle, reading it
    // back goes from handle to name. Tests without widget types leave the callbacks unset.
    void widgets() {
        glueSetTypeToTypeHandleCallback(ctx_, type_to_handle);
        glueSetTypeHandleToTypeCallback(ctx_, handle_to_type);
    }
};

TEST_F(SvgmlAttributes, FillOfAGroupIsSetReadAndMadeUndefined) {
    PELUelementHandle g = add(kG);
    PELUattributeHandle fill = attr(g, "fill");
    ASSERT_NE(fill & PELU_ATTR_RESOLVED, 0u);
    // Red is in the lowest byte: 0x000080FF has red 0xFF, green 0x80 and blue 0, which prints as
    // #FF8000.
    uint32_t colour = 0x000080FF;
    ASSERT_EQ(set_xml_elem_attribute(view_, g, fill, &colour, 4), 0);
    const uint8_t* value = nullptr;
    uint32_t length = 0, type = 0;
    ASSERT_EQ(get_xml_elem_attribute(view_, g, fill, &value, &length, &type), 0);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(type, kpelu_type_color);
    EXPECT_EQ(pelu_rd32(value), colour);
    // The value returned is a pointer into the element's record, at offset 40, and not a copy, so
    // a later change to the document can alter or move what it points to.
    EXPECT_EQ(value, rec(g) + 40);
    EXPECT_EQ(is_xml_elem_attribute_undefined(view_, g, fill), 0);
    EXPECT_EQ(text_of(g, "fill"), "#FF8000");

    ASSERT_EQ(set_xml_elem_attribute_undefined(view_, g, fill), 0);
    EXPECT_EQ(is_xml_elem_attribute_undefined(view_, g, fill), 1);
    EXPECT_EQ(text_of(g, "fill"), "undefined");
    EXPECT_NE(view_->flags_b & (1u << 14), 0u);  // the document is marked modified
}

TEST_F(SvgmlAttributes, DescriptorsOfOtherKindsAndWrongSizesAreRefused) {
    PELUelementHandle g = add(kG);
    PELUelementHandle a = add(kA);
    PELUattributeHandle fill = attr(g, "fill");
    uint32_t colour = 0xFF;
    // A descriptor belongs to the kinds that have the attribute. Storing through the fill of a "g"
    // on an "a" has to fail, as it would write into a field that means something else there.
    EXPECT_EQ(set_xml_elem_attribute(view_, a, fill, &colour, 4), PELU_ERR_NO_ENTRY);
    EXPECT_TRUE(reported("Error 2 Attribute handle is not valid for the element it is used with")) << all_reports();
    EXPECT_EQ(get_xml_elem_attribute(view_, a, fill, nullptr, nullptr, nullptr), PELU_ERR_NO_ENTRY);
    EXPECT_EQ(attr(a, "fill"), 0u);
    EXPECT_EQ(is_xml_elem_attribute_valid_for_handle(view_, a, fill), 0);
    // The right attribute with 2 bytes in place of 4 is refused with the same code as a foreign
    // descriptor.
    EXPECT_EQ(set_xml_elem_attribute(view_, g, fill, &colour, 2), PELU_ERR_NO_ENTRY);
    // An own attribute of another kind with the same style bit is not the element's.
    PELUelementHandle rect = add(kRect);
    EXPECT_EQ(is_xml_elem_attribute_valid_for_handle(view_, g, attr(rect, "x")), 0);
    // The text route answers differently from the binary one: PELU_ERR_INVALID and a message with
    // the attribute's name, where the calls above give PELU_ERR_NO_ENTRY.
    EXPECT_EQ(parse_and_set_xml_elem_attribute(view_, a, fill, "red", 3), PELU_ERR_INVALID);
    EXPECT_TRUE(reported("Unknown attribute 'fill'")) << all_reports();
}

TEST_F(SvgmlAttributes, DescriptorListsAndNames) {
    PELUelementHandle a = add(kA);
    PELUattributeHandle list[32];
    uint32_t count = 0;
    ASSERT_EQ(get_xml_elem_attribute_handles(view_, a, list, 32, &count), 0);
    // core 3, interaction 7, then actuate, target, href
    ASSERT_EQ(count, 13u);
    EXPECT_EQ(get_xml_attribute_id(list[0]), kpelu_attr_id);
    EXPECT_EQ(get_xml_attribute_id(list[3]), kpelu_attr_type);
    EXPECT_EQ(get_xml_attribute_id(list[12]), kpelu_attr_href);
    for (uint32_t i = 0; i < count; i++) EXPECT_EQ(is_xml_elem_attribute_valid_for_handle(view_, a, list[i]), 1) << i;
    // With room for 5 of the 13 the call fails, and count tells how many were written, not how
    // many there are.
    EXPECT_EQ(get_xml_elem_attribute_handles(view_, a, list, 5, &count), PELU_ERR_TOO_LONG);
    EXPECT_EQ(count, 5u);

    EXPECT_STREQ(xml_elem_attribute_handle_to_string(view_, a, list[12]), "href");
    EXPECT_EQ(get_datatype_size(attr(a, "href")), 2u);
    EXPECT_EQ(get_datatype_size(attr(0, "transform")), 40u);
    uint32_t type = 0;
    EXPECT_EQ(get_xml_elem_attribute_offset(view_, a, attr(a, "href"), &type), 40u);
    // The type comes back shifted left by 8 bits, unlike the plain type that
    // get_xml_elem_attribute gives.
    EXPECT_EQ(type, kpelu_type_text << 8);
    // An "a" has no fill, so instead of an offset the result is the marker 0x80000000.
    EXPECT_EQ(get_xml_elem_attribute_offset(view_, a, attr(0, "fill"), &type), 0x80000000u);
    EXPECT_EQ(attr_is_stored_as_string_in_style(attr(0, "transform")), 1);
    EXPECT_EQ(attr_is_stored_as_string_in_style(attr(0, "fill")), 0);
}

TEST_F(SvgmlAttributes, MarkupTextIsParsedIntoTheRecord) {
    PELUelementHandle g = add(kG);
    struct Case {
        const char* name;
        const char* text;
        const char* printed;
    };
    // The cases run in order on one "g", and later checks rely on that: the opacity 0.5 and the id
    // "main" set here are what the failing parse after the loop is measured against.
    const Case cases[] = {
        {"fill", "rgb(255,128,0)", "#FF8000"},
        {"fill", "none", "none"},
        {"fill", "inherit", "inherit"},
        {"opacity", "0.5", "0.5"},
        {"display", "none", "none"},
        {"layer", "-3", "-3"},
        {"transform", "rotate(90)scale(2)", "rotate(90) scale(2)"},
        {"transform", "inherit", "inherit"},
        {"id", "main", "main"},
        {"rendering-hint", "texture", "texture"},
        {"value", "-12", "-12"},
    };
    for (const Case& c : cases) {
        // The printed text is a normal form and need not equal the input: rgb(255,128,0) reads
        // back as #FF8000, and a space appears between two transforms.
        ASSERT_EQ(set(g, c.name, c.text), 0) << c.name << " " << c.text << "\n" << all_reports();
        EXPECT_EQ(text_of(g, c.name), c.printed) << c.name;
    }
    EXPECT_EQ(set(g, "opacity", "lots"), PELU_ERR_INVALID);
    EXPECT_TRUE(reported("Invalid shortfixed value 'lots' in main")) << all_reports();
    EXPECT_EQ(text_of(g, "opacity"), "0.5");  // a failed parse stores nothing
}

TEST_F(SvgmlAttributes, AnInheritedLengthIsRefusedAndReplaced) {
    PELUelementHandle rect = add(kRect);
    PELUelementHandle text = add(kText);
    // The set itself succeeds although an error is reported, because a replacement is stored: 100%
    // for a width, undefined for the height of a text.
    ASSERT_EQ(set(rect, "width", "inherit"), 0);
    EXPECT_TRUE(reported("Error 0 Invalid value 'inherit'")) << all_reports();
    EXPECT_EQ(pelu_rd32(rec(rect) + 64), PELU_LENGTH_PERCENT_100);
    EXPECT_EQ(text_of(rect, "width"), "100%");
    ASSERT_EQ(set(text, "height", "inherit"), 0);
    EXPECT_EQ(text_of(text, "height"), "undefined");
    ASSERT_EQ(set(text, "width", "inherit"), 0);
    EXPECT_EQ(text_of(text, "width"), "100%");
}

TEST_F(SvgmlAttributes, AnimateIsSpecialisedByItsTargetsType) {
    struct Case {
        const char* target;
        uint32_t kind;
        uint32_t size;
    };
    // The kind and the record size that each target type leads to. Kind 0 marks the target that
    // must be refused: a plain animate cannot take a transform.
    const Case cases[] = {
        {"display", 0x80D21, 88}, {"layer", 0x80F25, 96},   {"shortcut", 0x80F25, 96}, {"value", 0x80F02, 104},
        {"fill", 0x80F03, 104},   {"opacity", 0x80F23, 96}, {"transform", 0, 0},
    };
    for (const Case& c : cases) {
        // Each case gets a group of its own, so that the subtree size checked at the end holds
        // exactly one animation.
        PELUelementHandle g = add(kG);
        PELUelementHandle anim = add(kAnimate, g);
        int32_t rc = set(anim, "attributeName", c.target);
        if (c.kind == 0) {
            EXPECT_EQ(rc, PELU_ERR_INVALID) << c.target;
            EXPECT_TRUE(reported("Cannot animate datatype")) << all_reports();
            continue;
        }
        ASSERT_EQ(rc, 0) << c.target << "\n" << all_reports();
        EXPECT_EQ(get_xml_elem_handle_kind(view_, anim), c.kind) << c.target;
        EXPECT_EQ(pelu_rec_own(rec(anim)), c.size) << c.target;
        EXPECT_EQ(pelu_rd32(rec(anim)) & PELU_ELEM_CLOSED, PELU_ELEM_CLOSED);  // flag bits kept
        EXPECT_EQ(text_of(anim, "attributeName"), c.target);
        // When the animation's record changes size, the parent's subtree size has to follow: for
        // display it is the group's own size plus 88.
        EXPECT_EQ(pelu_rec_subtree(rec(g)), pelu_rec_own(rec(g)) + c.size);
    }
}

TEST_F(SvgmlAttributes, AnAnimationOfAnEnumTakesItsTargetOnce) {
    PELUelementHandle g = add(kG);
    PELUelementHandle anim = add(kAnimate, g);
    ASSERT_EQ(set(anim, "attributeName", "visibility"), 0);
    EXPECT_EQ(get_xml_elem_handle_kind(view_, anim), 0x80D21u);
    EXPECT_EQ(pelu_rec_own(rec(anim)), 88u);
    EXPECT_EQ(rec(anim)[76], 0x80);  // from undefined
    // The keyword can be parsed now because attributeName has fixed the type: hidden is stored as
    // 0, replacing the 0x80 that stood for undefined.
    ASSERT_EQ(set(anim, "from", "hidden"), 0);
    EXPECT_EQ(rec(anim)[76], 0);
    // The target is settled by the first attributeName. A second one is refused even though
    // display is an enum too, and the first name stays.
    EXPECT_EQ(set(anim, "attributeName", "display"), PELU_ERR_INVALID);
    EXPECT_TRUE(reported("Duplicate set for attribute 'attributeName'")) << all_reports();
    EXPECT_EQ(text_of(anim, "attributeName"), "visibility");

    // Outside parsing and loading an animate cannot change its kind.
    PELUelementHandle later = add(kAnimate, g);
    // The elements above were added in the loading state, which allows an animate to change its
    // kind. With the flag cleared the same call gives PELU_ERR_BUSY and leaves the kind alone.
    view_->flags_b &= ~PELU_VIEW_B_LOADING;
    update_svgml_view_coverage(view_);
    EXPECT_EQ(set(later, "attributeName", "display"), PELU_ERR_BUSY);
    EXPECT_EQ(get_xml_elem_handle_kind(view_, later), kAnimate);
}

TEST_F(SvgmlAttributes, AnimationTargetsNeedAnAttributeName) {
    PELUelementHandle g = add(kG);
    PELUelementHandle anim = add(kAnimate, g);
    // Without a target the type of the to value is unknown, so its text cannot be parsed.
    EXPECT_EQ(set(anim, "to", "5"), PELU_ERR_INVALID);
    EXPECT_TRUE(reported("Undefined attribute 'attributeName'")) << all_reports();
    EXPECT_EQ(set(anim, "attributeName", "nosuch"), PELU_ERR_INVALID);
    EXPECT_TRUE(reported("Unknown attribute 'nosuch'")) << all_reports();

    // animateTransform takes its parent's transform when by, from or to come first.
    PELUelementHandle move = add(kAnimateTransform, g);
    // For a transform it is attributeType that picks the specialised kind, here before any
    // attributeName is set.
    ASSERT_EQ(set(move, "attributeType", "translate"), 0);
    EXPECT_EQ(get_xml_elem_handle_kind(view_, move), 0x80D28u);
    // Setting to fills in the missing attributeName, which then reads back as transform.
    ASSERT_EQ(set(move, "to", "10,20"), 0) << all_reports();
    EXPECT_EQ(text_of(move, "attributeName"), "transform");
    EXPECT_EQ(text_of(move, "to"), "10,20");
    PELUelementHandle turn = add(kAnimateTransform, g);
    // Both refused settings leave the element as it was, so the rotate that follows is still
    // accepted as its first attributeType.
    EXPECT_EQ(set(turn, "attributeType", "skew"), PELU_ERR_INVALID);
    EXPECT_EQ(set(turn, "attributeName", "fill"), PELU_ERR_INVALID);
    EXPECT_TRUE(reported("Cannot animate attribute 'fill'")) << all_reports();
    ASSERT_EQ(set(turn, "attributeType", "rotate"), 0);
    EXPECT_EQ(pelu_rec_own(rec(turn)), 104u);
    ASSERT_EQ(set(turn, "from", "45"), 0);
    EXPECT_EQ(text_of(turn, "from"), "45");
    // As with attributeName, the type can be chosen once; scale comes after rotate and is refused
    // as a duplicate.
    EXPECT_EQ(set(turn, "attributeType", "scale"), PELU_ERR_INVALID);
    EXPECT_TRUE(reported("Duplicate set for attribute 'attributeType'")) << all_reports();
}

TEST_F(SvgmlAttributes, RepeatCountWords) {
    PELUelementHandle g = add(kG);
    PELUelementHandle anim = add(kAnimate, g);
    const struct {
        const char* text;
        uint16_t stored;
        // 32767 is the same stored value as indefinite, 0x7FFF, so it prints as the word; the
        // largest count that prints as a number is therefore 32766.
        const char* printed;
    } cases[] = {{"indefinite", 0x7FFF, "indefinite"},
                 {"32767", 0x7FFF, "indefinite"},
                 {"3", 3, "3"},
                 {"inherit", 0xC000, "inherit"}};
    for (const auto& c : cases) {
        // The cases share one animation: a repeatCount can be replaced any number of times, unlike
        // attributeName.
        ASSERT_EQ(set(anim, "repeatCount", c.text), 0) << c.text;
        EXPECT_EQ(pelu_rd16(rec(anim) + 68), c.stored) << c.text;
        EXPECT_EQ(text_of(anim, "repeatCount"), c.printed);
    }
    // Below zero, one above the 16-bit limit 32767, a number with trailing text, and no number.
    for (const char* bad : {"-1", "32768", "2x", ""}) {
        EXPECT_EQ(set(anim, "repeatCount", bad), PELU_ERR_INVALID) << bad;
    }
}

TEST_F(SvgmlAttributes, MaxTspansKeepsExactlyThatManyTspans) {
    PELUelementHandle area = add(kTextArea);
    EXPECT_EQ(set(area, "max-tspans", "3"), PELU_ERR_BUSY);  // only while parsing
    parsing(true);
    ASSERT_EQ(set(area, "max-tspans", "3"), 0) << all_reports();
    EXPECT_EQ(children(area, kTspan), 3u);
    EXPECT_EQ(pelu_rd16(rec(area) + 92), 3u);
    // Lowering the limit removes the surplus elements at once: of the three tspans one is left,
    // and the subtree shrinks to the area's own record plus one tspan of 76 bytes.
    ASSERT_EQ(set(area, "max-tspans", "1"), 0);
    EXPECT_EQ(children(area, kTspan), 1u);
    EXPECT_EQ(pelu_rec_subtree(rec(area)), pelu_rec_own(rec(area)) + 76u);
    EXPECT_EQ(set(area, "max-tspans", "-1"), PELU_ERR_INVALID);
    // Adding and removing children must leave the closed flag of a finished element set.
    EXPECT_NE(pelu_rd32(rec(area)) & PELU_ELEM_CLOSED, 0u);

    // A textArea the parser has not closed yet: its subtree still follows the
    // new tspans, and it stays open.
    PELUelementHandle open = alloc_xml_elem_to_svgml_buffer(view_, view_->end, 0, kTextArea);
    ASSERT_NE(open, 0u);
    ASSERT_EQ(set(open, "max-tspans", "2"), 0);
    EXPECT_EQ(children(open, kTspan), 2u);
    // Two tspans of 76 bytes make 152 bytes on top of the area's own record.
    EXPECT_EQ(pelu_rec_subtree(rec(open)), pelu_rec_own(rec(open)) + 2 * 76u);
    EXPECT_EQ(pelu_rd32(rec(open)) & PELU_ELEM_CLOSED, 0u);
    expect_blocks_hold_whole_records(view_);
}

TEST_F(SvgmlAttributes, TextFieldsHaveFixedCapacities) {
    PELUelementHandle a = add(kA);
    EXPECT_EQ(text_of(a, "href"), "undefined");
    EXPECT_EQ(is_xml_elem_attribute_undefined(view_, a, attr(a, "href")), 1);
    ASSERT_EQ(set(a, "href", "next.view"), 0);
    EXPECT_EQ(text_of(a, "href"), "next.view");
    uint32_t length = 0;
    ASSERT_EQ(get_xml_elem_attribute(view_, a, attr(a, "href"), nullptr, &length, nullptr), 0);
    // The length counts the nine characters of "next.view", without a terminating zero.
    EXPECT_EQ(length, 9u);
    // 96 characters are refused and leave the old text in place; 95 are accepted, which makes 95
    // the longest href.
    EXPECT_EQ(set(a, "href", std::string(96, 'h')), PELU_ERR_TOO_LONG);
    EXPECT_TRUE(reported("Error 22 Too long string")) << all_reports();
    EXPECT_EQ(text_of(a, "href"), "next.view");
    ASSERT_EQ(set(a, "href", std::string(95, 'h')), 0);

    PELUelementHandle image = add(kImage);
    // Writes something other than 0x80000000 into the image field by hand, so that the reset done
    // by setting href can be seen.
    pelu_wr32(rec(image) + 64, 7);
    ASSERT_EQ(set(image, "href", "a.png"), 0);
    EXPECT_EQ(pelu_rd32(rec(image) + 64), 0x80000000u);  // the loaded image is forgotten
}

TEST_F(SvgmlAttributes, TextBuffersGrowWhileEditableAndAreCutOtherwise) {
    PELUelementHandle text = add(kText);
    PELUelementHandle g = add(kG);
    // A single leading '_' marks a key to translate. A doubled one is the escape for a literal
    // underscore, so "__x" is stored as "_x".
    ASSERT_EQ(set(text, "text-buffer", "__x"), 0);
    EXPECT_EQ(text_of(text, "text-buffer"), "_x");
    ASSERT_EQ(set(text, "text-buffer", "hello world"), 0);
    EXPECT_EQ(text_of(text, "text-buffer"), "hello world");
    // Eleven characters and a terminating zero make 12; the text starts at offset 106, and 106 +
    // 12 = 118 is rounded up to 120.
    EXPECT_EQ(pelu_rd16(rec(text) + 90), 12u);
    EXPECT_EQ(pelu_rec_own(rec(text)), 120u);  // 106 + 12, aligned
    // A '_' key that the localisation cannot translate stays as it is.
    ASSERT_EQ(set(text, "text-buffer", "_greeting"), 0);
    EXPECT_EQ(text_of(text, "text-buffer"), "_greeting");
    EXPECT_TRUE(reported("Localization returned error, text remains as '_greeting'")) << all_reports();

    view_->flags_b &= ~PELU_VIEW_B_LOADING;
    update_svgml_view_coverage(view_);
    // Emptied so that the message looked for below must come from the next call.
    svgml_test_reports().clear();
    ASSERT_EQ(set(text, "text-buffer", "a much longer text"), 0);
    EXPECT_TRUE(reported("Error 84 Too long string")) << all_reports();
    // Outside loading the buffer stays as it is, and the text is cut to fit while the call still
    // returns 0. The capacity is still the 12 bytes from "hello world", as the shorter "_greeting"
    // did not shrink it: 11 characters remain.
    EXPECT_EQ(text_of(text, "text-buffer"), "a much long");
    ASSERT_EQ(set_text_buffer_attribute(view_, text, nullptr, 0, 0), 0);
    EXPECT_EQ(rec(text)[106], 0);
    EXPECT_EQ(rec(text)[107], 0x01);
    // A "g" has no text buffer, so the call is refused whatever the text.
    EXPECT_EQ(set_text_buffer_attribute(view_, g, "x", 1, 0), PELU_ERR_INVALID);
}

TEST_F(SvgmlAttributes, TextBuffersAreCutWithoutSplittingCharacters) {
    PELUelementHandle text = add(kText);
    PELUelementHandle g = add(kG);
    // A capacity of 6 leaves 5 bytes for text and one for the terminating zero. It has to be set
    // while the document is loading, before the flag is cleared.
    ASSERT_EQ(resize_text_elem(view_, text, 6), 0);
    view_->flags_b &= ~PELU_VIEW_B_LOADING;
    update_svgml_view_coverage(view_);
    // "abc" then a three-byte character: it does not fit in 5 bytes, so it goes whole.
    ASSERT_EQ(set(text, "text-buffer", "abc\xE2\x82\xAC"), 0);
    // The whole text needs 3 + 3 = 6 bytes. Cutting at 5 would keep two of the character's three
    // bytes and leave broken UTF-8, so the cut moves back to 3.
    EXPECT_EQ(text_of(text, "text-buffer"), "abc");
    EXPECT_EQ(pelu_rd16(rec(text) + 64), 3u);
    // A buffer needs at least one byte, and only a text element has one to resize.
    EXPECT_EQ(resize_text_elem(view_, text, 0), PELU_ERR_INVALID);
    EXPECT_EQ(resize_text_elem(view_, g, 4), PELU_ERR_INVALID);
}

TEST_F(SvgmlAttributes, TextLengthSizesTheBufferWhileLoading) {
    PELUelementHandle text = add(kText);
    ASSERT_EQ(set(text, "text-length", "20"), 0);
    // The buffer takes one byte more than the length asked for, 20 + 1, for the terminating zero.
    EXPECT_EQ(pelu_rd16(rec(text) + 90), 21u);
    EXPECT_EQ(set(text, "text-length", "-2"), PELU_ERR_INVALID);
    view_->flags_b &= ~PELU_VIEW_B_LOADING;
    update_svgml_view_coverage(view_);
    // After loading, text-length can no longer enlarge the buffer, so 21 does not fit its 21 bytes
    // including the zero, while 20 still does.
    EXPECT_EQ(set(text, "text-length", "21"), PELU_ERR_TOO_LONG);
    EXPECT_EQ(set(text, "text-length", "20"), 0);
}

TEST_F(SvgmlAttributes, FontFamiliesMustBeKnownFonts) {
    // The application's fonts, on the resource fonts the build makes.
    QxTestFonts_Install();
    // The order matters: the fonts are initialised and the locale chosen before create_fonts
    // builds the context, and that context is attached before a family name can be checked.
    ASSERT_EQ(Qx_Gui_FontInit(), kqx_ok);
    ASSERT_EQ(Qx_Gui_Font_SetLocale(('e' << 24) | ('n' << 16) | ('u' << 8) | 's'), kqx_ok);
    glueSetSystemContext(ctx_, &host_, nullptr);
    PELUfontContext fonts = {};
    fonts.glue = ctx_;
    ASSERT_EQ(create_fonts(&fonts), 0);
    glueSetFontContext(ctx_, &fonts);
    PELUelementHandle g = add(kG);
    EXPECT_EQ(set(g, "font-family", "Barlow"), 0);
    EXPECT_EQ(text_of(g, "font-family"), "Barlow");
    EXPECT_EQ(set(g, "font-family", "Nonesuch"), PELU_ERR_INVALID);
    EXPECT_TRUE(reported("Invalid font 'Nonesuch'")) << all_reports();
    // 32 characters are too long for a family name; the message differs from that for an unknown
    // font, though the code is the same.
    EXPECT_EQ(set(g, "font-family", std::string(32, 'f')), PELU_ERR_INVALID);
    EXPECT_TRUE(reported("Too long string")) << all_reports();
    // An empty name is accepted and not looked up as a font.
    EXPECT_EQ(set(g, "font-family", ""), 0);
    // Detached before it is deleted, so that the glue context does not keep a pointer to a font
    // context that is gone. It is also a local of this test.
    glueSetFontContext(ctx_, nullptr);
    delete_fonts(&fonts);
    Qx_Gui_FontDestroy();
}

TEST_F(SvgmlAttributes, ValueSynonymNamesAWidgetsValue) {
    widgets();
    PELUelementHandle svg = add(kSvg);
    // The name resolves after the element has a widget type, so the type has to be set first.
    EXPECT_EQ(attr(svg, "value-synonym"), 0u);  // no widget type yet
    ASSERT_EQ(set(svg, "type", "slider"), 0);
    EXPECT_EQ(pelu_rd16(rec(svg) + 20), 0xFF10u);
    EXPECT_EQ(text_of(svg, "type"), "slider");
    PELUattributeHandle synonym = attr(svg, "value-synonym");
    ASSERT_NE(synonym, 0u);
    EXPECT_EQ(get_xml_attribute_id(synonym), kpelu_attr_value_synonym);
    // The synonym has an id of its own but the storage of value: what is written through one name
    // is read through the other, while its descriptor still prints as value-synonym.
    EXPECT_EQ(pelu_attr_offset(synonym), pelu_attr_offset(attr(svg, "value")));
    ASSERT_EQ(set(svg, "value-synonym", "42"), 0);
    EXPECT_EQ(text_of(svg, "value"), "42");
    EXPECT_STREQ(xml_elem_attribute_handle_to_string(view_, svg, synonym), "value-synonym");

    PELUelementHandle anim = add(kAnimate, svg);
    // The animation keeps the name it was given, and as the target is the same int as value, it
    // keeps the kind kAnimate too.
    ASSERT_EQ(set(anim, "attributeName", "value-synonym"), 0) << all_reports();
    EXPECT_EQ(text_of(anim, "attributeName"), "value-synonym");
    EXPECT_EQ(get_xml_elem_handle_kind(view_, anim), kAnimate);
}

TEST_F(SvgmlAttributes, TypeNamesWhileParsingAreDocumentNames) {
    widgets();
    parsing(true);
    PELUelementHandle svg = add(kSvg);
    ASSERT_EQ(set(svg, "type", "slider"), 0);
    // While parsing, the field holds the id of a name in the document, not the host's handle
    // 0xFF10 that the same call stores outside parsing.
    uint32_t id = pelu_rd16(rec(svg) + 20);
    EXPECT_EQ(id, find_svgml_name(view_, "slider"));
    EXPECT_EQ(get_svgml_name_or_type_string(view_, id), std::string("slider"));
    parsing(false);
    EXPECT_EQ(get_typehandle_by_name(view_, "label"), 0xFF13u);
    // 0xFFFF stands for no type. It prints as an empty string, as does the handle 0xFF99, which
    // the host does not know.
    EXPECT_EQ(get_typehandle_by_name(view_, "nonesuch"), 0xFFFFu);
    EXPECT_STREQ(get_svgml_name_or_type_string(view_, 0xFF13), "label");
    EXPECT_STREQ(get_svgml_name_or_type_string(view_, 0xFF99), "");
    EXPECT_STREQ(get_svgml_name_or_type_string(view_, 0xFFFF), "");
}

TEST_F(SvgmlAttributes, WidgetDataSizesFollowTheBaseChain) {
    widgets();
    PELUelementHandle svg = add(kSvg);
    int32_t kind = -1;
    // The outputs start with values that cannot be the right answer, so a zero shows that the call
    // wrote it.
    uint32_t size = 1, origin = 1;
    ASSERT_EQ(calculate_svgml_elem_data_size(view_, rec(svg), &kind, &size, &origin), 0);
    EXPECT_EQ(size, 0u);  // no type
    const struct {
        const char* type;
        int32_t kind;
        uint32_t size;
        uint32_t origin;
    } cases[] = {
        {"slider", 2, 8 + 4 + 10, 4},  // control 6 -> 8, widget 3 -> 4, own 10
        {"widget", 2, 3, 3},
        {"label", 1, 0, 0},
    };
    for (const auto& c : cases) {
        PELUelementHandle e = add(kSvg);
        ASSERT_EQ(set(e, "type", c.type), 0);
        ASSERT_EQ(calculate_svgml_elem_data_size(view_, rec(e), &kind, &size, &origin), 0);
        EXPECT_EQ(kind, c.kind) << c.type;
        EXPECT_EQ(size, c.size) << c.type;
        // The origin is the class at the end of the base chain. Under slider the widget's 3 bytes
        // are rounded up to 4, because further data follows; by itself widget keeps its size of 3.
        EXPECT_EQ(origin, c.origin) << c.type;
    }
    // The kind output is required; a null pointer for it is refused.
    EXPECT_EQ(calculate_svgml_elem_data_size(view_, rec(svg), nullptr, &size, &origin), PELU_ERR_INVALID);
    // With the name callback gone the base chain, which is linked by name, cannot be followed any
    // more, and the call fails.
    glueSetTypeToTypeHandleCallback(ctx_, nullptr);
    EXPECT_EQ(get_base_and_origin_context_size(view_, 0xFF10, &size, &origin), PELU_ERR_INVALID);
}

TEST_F(SvgmlAttributes, ANewClassResetsStyledValuesOfTheWholeSubtree) {
    PELUelementHandle g = add(kG);
    PELUelementHandle inner = add(kG, g);
    PELUelementHandle sibling = add(kG);
    // The fill of all three gets the style bit, which marks it as coming from a style; this is
    // what the reset goes by. The opacity set next has no such bit and must survive.
    for (PELUelementHandle h : {g, inner, sibling}) {
        ASSERT_EQ(set(h, "fill", "red"), 0);
        ASSERT_EQ(set_xml_elem_attribute_style_bit(view_, h, attr(h, "fill")), 0);
    }
    ASSERT_EQ(set(inner, "opacity", "0.5"), 0);
    // Setting the class on the outer group drops the styled values there and in the group inside
    // it. The sibling keeps its fill although it is marked in the same way.
    ASSERT_EQ(set(g, "class", "dim"), 0);
    EXPECT_EQ(text_of(g, "class"), "dim");
    EXPECT_EQ(text_of(g, "fill"), "undefined");
    EXPECT_EQ(text_of(inner, "fill"), "undefined");
    EXPECT_EQ(text_of(inner, "opacity"), "0.5");  // not from a style
    EXPECT_EQ(text_of(sibling, "fill"), "red");   // outside the subtree
}

TEST_F(SvgmlAttributes, StyledAttributesResetToUndefined) {
    PELUelementHandle g = add(kG);
    ASSERT_EQ(set(g, "fill", "red"), 0);
    ASSERT_EQ(set(g, "opacity", "0.5"), 0);
    ASSERT_EQ(set_xml_elem_attribute_style_bit(view_, g, attr(g, "fill")), 0);
    // The same reset called directly: fill has the style bit and becomes undefined, opacity was
    // set without it and stays.
    ASSERT_EQ(reset_styled_xml_elem_attributes(view_, g), 0);
    EXPECT_EQ(text_of(g, "fill"), "undefined");
    EXPECT_EQ(text_of(g, "opacity"), "0.5");
}

// Path data: the stored command bytes and their printed form.
TEST_F(SvgmlAttributes, PathDataIsStoredAsCommands) {
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;  // commands after the length word
        const char* printed;
    };
    // Each command is one byte followed by its numbers as 16-bit values, low byte first. "M10
    // 20L30 40z" becomes 3 with 10 and 20, 5 with 30 and 40, then 1 for z, which takes no numbers.
    // Capital and small letters have separate codes, 3 and 2 for M and m. -10 is stored as 0xF6
    // 0xFF.
    const Case cases[] = {
        {"M10 20L30 40z", {3, 10, 0, 20, 0, 5, 30, 0, 40, 0, 1}, "M10 20 L30 40 z"},
        // Path numbers are whole: one with a '.' reads as 0, the next one is read on.
        {"M10.5 20", {3, 0, 0, 20, 0}, "M0 20 "},
        {"M-10.9,+3", {3, 0, 0, 3, 0}, "M0 3 "},
        {"M-10,+3", {3, 0xF6, 0xFF, 3, 0}, "M-10 3 "},
        // Numbers without a letter: the first pair moves, the next ones draw lines.
        {"10 20 30 40", {3, 10, 0, 20, 0, 5, 30, 0, 40, 0}, "M10 20 L30 40 "},
        {"m1 2 3 4", {2, 1, 0, 2, 0, 4, 3, 0, 4, 0}, "m1 2 l3 4 "},
        {"M0 0 h5 V-2", {3, 0, 0, 0, 0, 6, 5, 0, 9, 0xFE, 0xFF}, "M0 0 h5 V-2 "},
        // A number mixing signs reads as 0.
        {"M1-2 3", {3, 0, 0, 3, 0}, "M0 3 "},
        {"  ", {}, ""},
    };
    for (const Case& c : cases) {
        PELUelementHandle path = add(kPath);
        ASSERT_EQ(set(path, "d", c.text), 0) << c.text << "\n" << all_reports();
        const uint8_t* value = nullptr;
        uint32_t length = 0;
        ASSERT_EQ(get_xml_elem_attribute(view_, path, attr(path, "d"), &value, &length, nullptr), 0);
        // The length includes the two-byte length word in front, so an empty path has length 2.
        EXPECT_EQ(length, 2 + c.bytes.size()) << c.text;
        EXPECT_EQ(std::vector<uint8_t>(value + 2, value + length), c.bytes) << c.text;
        EXPECT_EQ(text_of(path, "d"), c.printed) << c.text;
    }
}

TEST_F(SvgmlAttributes, PathDataGrowsItsRecordAndRefusesBrokenText) {
    PELUelementHandle path = add(kPath);
    EXPECT_EQ(text_of(path, "d"), "undefined");
    // Placed behind the path, so that the growing path record has to push it along; its handle
    // must still find it afterwards.
    PELUelementHandle after = add(kRect);
    std::string text = "M0 0";
    for (int i = 1; i <= 30; i++) text += " L" + std::to_string(i) + " " + std::to_string(-i);
    ASSERT_EQ(set(path, "d", text), 0);
    uint32_t length = 0;
    ASSERT_EQ(get_xml_elem_attribute(view_, path, attr(path, "d"), nullptr, &length, nullptr), 0);
    // One move and 30 lines, each of one command byte and two 16-bit numbers: 2 + 31 * 5 = 157.
    EXPECT_EQ(length, 2u + 31 * 5);
    // The record must hold the data behind its first 57 bytes, here at least 57 + 157 = 214, and
    // its size stays a multiple of 4.
    EXPECT_GE(pelu_rec_own(rec(path)), 57u + length);
    EXPECT_EQ(pelu_rec_own(rec(path)) % 4, 0u);
    EXPECT_EQ(get_xml_elem_handle_kind(view_, after), kRect);  // the next element still resolves
    expect_blocks_hold_whole_records(view_);

    // In turn: a move without its second number, a line without numbers, an unknown letter,
    // numbers after z with no command to repeat, and a number too large to store.
    for (const char* bad : {"M10", "M10 20 L", "M1 2 x3", "M1 2z 3 4", "M99999999999 0"}) {
        // Emptied for each text, or the report of the first one would satisfy the check for the
        // rest.
        svgml_test_reports().clear();
        EXPECT_EQ(set(path, "d", bad), PELU_ERR_INVALID) << bad;
        EXPECT_TRUE(reported("Invalid value 'd'")) << bad << "\n" << all_reports();
    }
    // A "g" has no path data, so even a valid path is refused.
    EXPECT_EQ(set(add(kG), "d", "M0 0"), PELU_ERR_INVALID);
}

}  // namespace
