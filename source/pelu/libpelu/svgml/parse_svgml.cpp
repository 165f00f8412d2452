// The markup parser: engine, grammar and the tag-level actions.
#include "source/pelu/libpelu/svgml/parse_svgml.h"

#include <atomic>
#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/process_save_elem.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "qx_private/qx_gui/qx_gui_vimo_ctx.h"
#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/svgml_text.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_datatypes.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_fsm.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"
#include "source/pelu/libpelu/svgml/svgml_media.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"
#include "source/pelu/libpelu/svgml/svgml_style.h"

namespace {

constexpr int32_t k_mem_parser = 4;
// Counts calls to parse_svgml_buffer that get as far as reading text, over all views in the
// process. A document fed in three buffers therefore adds three.
std::atomic<uint32_t> g_parse_count{0};

// The values are indexes into k_states, so a state added here needs its table at the same position
// there. They are int8_t because the parser's state stack holds them, and PELU_FSM_RETURN can take
// their place in a slot to end the current level.
enum : int8_t {
    km_content,
    km_tag_open,
    km_element_name,
    km_in_tag,
    km_attr_name,
    km_after_name,
    km_before_value,
    km_single,
    km_double,
    km_end_tag_name,
    km_empty_end,
    km_bad_markup,
    km_declaration,
    km_dash,
    km_comment,
    km_comment_dash,
    km_comment_dash_dash,
    km_star_comment,
    km_star_comment_star,
    // style sheets
    km_rule_list,
    km_selector,
    km_declaration_list,
    km_property_name,
    km_after_property,
    km_before_property_value,
    km_single_property_value,
    km_double_property_value,
    km_bare_property_value,
    km_after_property_value,
    km_at_rule,
    km_skipped_block,
    // inline runs in the content of a text element with max-tspans
    km_inline_name,
    km_inline_tag,
    km_inline_single,
    km_inline_double,
    km_state_count,
};

using tPrvRow = tPeluFsmRow<PELUparser>;

PELUelementHandle prv_h(uint64_t v) { return static_cast<PELUelementHandle>(v); }

// Reads the 16-bit name at byte 14 of the record, which is used to say where an error happened. A
// zero handle, a handle with no record, or a kind without the PELU_KIND_CORE bit gives 0, which
// report_parse_error takes as no name.
uint32_t prv_id_name(PELUview* view, PELUelementHandle h) {
    const uint8_t* r = h != 0 ? get_xml_elem_handle_pointer(view, h, nullptr) : nullptr;
    return r != nullptr && (pelu_rec_kind(r) & PELU_KIND_CORE) ? pelu_rd16(r + 14) : 0;
}

// The terminator is reset along with the length because some readers, such as a_inline_name,
// compare the buffer with strcmp.
void prv_clear_buffer(PELUparser* p) {
    p->buffer_length = 0;
    p->buffer[0] = '\0';
}

void a_append(PELUparser* p, char c) {
    // One byte is kept back for the terminator. Characters beyond that are dropped without a
    // report, so an overlong name or value is cut short and parsing goes on.
    if (p->buffer_length < static_cast<int32_t>(PELU_PARSER_BUFFER) - 1) {
        p->buffer[p->buffer_length++] = c;
        p->buffer[p->buffer_length] = '\0';
    }
}

// Starts a tag with nothing left over from the one before. The tag states run on a level above the
// content state, so a PELU_FSM_RETURN at the end of the tag brings the content state back.
void a_begin_tag(PELUparser* p, char) {
    p->kind = PELU_PARSER_BETWEEN_TAGS;
    p->attribute = 0;
    prv_clear_buffer(p);
    // The name buffer can still hold an href or declaration name from an earlier element, and
    // a_save would otherwise run with it for this one.
    p->name[0] = '\0';
    pelu_fsm_push(p, km_tag_open);
}

// A comment runs on its own level, so the interrupted state resumes when it ends. In a style sheet
// '/' pushes this level and '*' then leads to km_star_comment; in markup "<!" pushes it and "--"
// leads to km_comment.
void a_push_declaration(PELUparser* p, char) { pelu_fsm_push(p, km_declaration); }

// Gives up the parser's handle on the element being read and zeroes the field, so that the same
// handle is not released twice.
void prv_drop_element(PELUparser* p) {
    if (p->element != 0) delete_xml_elem_handle(p->view, prv_h(p->element));
    p->element = 0;
}

void a_bad_markup(PELUparser* p, char) {
    // The report comes first because it needs both the element's name, read through the handle,
    // and the offending text in the buffer; the lines below discard them. p->parent is left alone,
    // so parsing carries on inside the same open element.
    report_parse_error(p->view, prv_id_name(p->view, prv_h(p->element)), PELU_ERR_INVALID, "Bad SVGML", p->buffer,
                       p->buffer_length);
    if (p->element != 0) delete_svgml_elem_to_end(p->view, prv_h(p->element));
    p->element = 0;
    p->kind = PELU_PARSER_BETWEEN_TAGS;
    prv_clear_buffer(p);
}

// A persistent handle to a new element of the parser's kind at the end of the
// document, under the open element; 0 when there is no room.
PELUelementHandle prv_alloc_at_end(PELUparser* p) {
    PELUview* view = p->view;
    uint32_t marker = create_temporary_handle_stack(view->glue);
    PELUelementHandle h = alloc_xml_elem_to_svgml_buffer(view, view->end, prv_h(p->parent), p->kind);
    // The promotion has to happen before the temporary stack is deleted, since the parser keeps
    // this handle across many characters and possibly across buffers.
    if (h != 0) h = promote_to_persistent_xml_elem_handle(view, h);
    if (marker != PELU_HANDLE_STACK_NONE) delete_temporary_handle_stack(view->glue, marker);
    return h;
}

// Turns the tag name in the buffer into a new element at the end of the document. Afterwards
// p->element is either a persistent handle or 0, and with 0 the attribute actions read the rest of
// the tag and discard it.
void a_alloc_elem(PELUparser* p, char) {
    PELUview* view = p->view;
    prv_drop_element(p);
    uint32_t kind = get_svgml_kind_by_name(p->buffer, static_cast<size_t>(p->buffer_length));
    if (kind == PELUundefined) {
        report_parse_error(view, 0, PELU_ERR_INVALID, "Unknown element", p->buffer, p->buffer_length);
        // PELUundefined must not reach the mask below, where its bits would set flags; kind 0 is
        // the mark for an unknown element that a_set_attr_type and a_set_attr_value look for.
        kind = 0;
    }
    // The top twelve bits of the word are carried over from p->kind with 0x30000000 added, while
    // the old low twenty bits are replaced by those of the new kind.
    p->kind = kind | (p->kind & 0xFFF00000u) | 0x30000000u;
    prv_clear_buffer(p);
    p->name[0] = '\0';
    if (kind == 0) return;  // read to its end and thrown away
    PELUelementHandle h = prv_alloc_at_end(p);
    if (h == 0) {
        glueReportError(PELU_ERR_NO_MEMORY, "alloc_elem", 1120);
        // Running out of memory replaces a plain PELU_ERR_INVALID, because parse_svgml_buffer
        // reads on after that code but stops at others. A different error that is already recorded
        // is kept.
        if (view->data->error == 0 || view->data->error == PELU_ERR_INVALID) view->data->error = PELU_ERR_NO_MEMORY;
        return;
    }
    p->element = h;
}

void a_mark_closed(PELUparser* p, char) {
    // The flags live both in p->kind and in the first word of the record, and the same change is
    // made to both so that they agree. For example 0x38F12345 becomes 0x37012345.
    p->kind = (p->kind | 0x07000000u) & ~0x08F00000u;
    uint8_t* r = p->element != 0 ? get_xml_elem_handle_pointer(p->view, prv_h(p->element), nullptr) : nullptr;
    if (r != nullptr) pelu_wr32(r, (pelu_rd32(r) | 0x07000000u) & ~0x08F00000u);
}

void a_save(PELUparser* p, char) { process_save_elem(p); }

// Names an element kind may not style.
bool prv_unstylable(uint32_t id) {
    return id == kpelu_attr_apply_style || id == kpelu_attr_attributeName || id == kpelu_attr_attributeType ||
           id == kpelu_attr_class || id == kpelu_attr_id || id == kpelu_attr_ns || id == kpelu_attr_type;
}

// Resolves the attribute name in the buffer and leaves the result in p->attribute for
// a_set_attr_value, which runs when the value ends. A result of 0 means that the value is still
// read, to keep the machine in step, but then dropped.
void a_set_attr_type(PELUparser* p, char) {
    PELUview* view = p->view;
    PELUattributeHandle d = find_xml_attribute_by_name(p->buffer, static_cast<size_t>(p->buffer_length));
    uint32_t kind = p->kind & PELU_KIND_VALUE_MASK;
    p->attribute = d;
    if (kind == 0 || p->element == 0) {
        p->attribute = 0;
    } else if (kind == PELU_KIND_STYLE) {
        // A style element may carry declarations for other kinds, so names are not checked against
        // its own attributes here. Those in prv_unstylable are refused, and selector is the one
        // that keeps its attribute handle; the rest become declarations.
        if (d != 0 && prv_unstylable(pelu_attr_id(d))) {
            report_parse_error(view, 0, PELU_ERR_INVALID, "Cannot style attribute", p->buffer, p->buffer_length);
            p->attribute = 0;
        } else if (d == 0 || pelu_attr_id(d) != kpelu_attr_selector) {
            // the declaration's name waits in the name buffer for its value
            p->attribute = 0;
            // The strict comparison leaves room for the terminator written at index buffer_length.
            if (p->buffer_length < static_cast<int32_t>(PELU_PARSER_NAME)) {
                std::memcpy(p->name, p->buffer, static_cast<size_t>(p->buffer_length));
                p->name[p->buffer_length] = '\0';
                // A marker in place of an attribute handle: it tells a_set_attr_value to pair the
                // coming value with the text in p->name.
                p->attribute = PELU_PARSER_ATTR_DECLARATION;
            } else {
                report_parse_error(view, 0, PELU_ERR_INVALID, "Too big string", p->buffer, p->buffer_length);
            }
        }
    } else if (d == 0) {
        // Viewport kinds accept names that are not known attributes by having a handle made for
        // them. Other kinds go on to the report below.
        if (is_svgml_viewport_kind(kind)) {
            p->attribute = create_xml_elem_attribute_handle_by_name(view, prv_h(p->element), p->buffer,
                                                                    static_cast<size_t>(p->buffer_length));
        }
        // An unknown name with a colon, such as foo:bar, belongs to some other namespace and is
        // dropped without a report, whereas foobar is reported.
        if (p->attribute == 0 && std::memchr(p->buffer, ':', static_cast<size_t>(p->buffer_length)) == nullptr) {
            report_parse_error(view, prv_id_name(view, prv_h(p->element)), PELU_ERR_INVALID, "Unknown attribute",
                               p->buffer, p->buffer_length);
        }
    }
    prv_clear_buffer(p);
}

// Decodes the buffer's character references in place.
void prv_decode_buffer(PELUparser* p) {
    // The result goes to a second array because parse_svgml_string reads from the buffer while it
    // writes. The copy back takes n + 1 bytes to bring the terminator along. On a negative result
    // the buffer keeps its undecoded text, and the caller goes on with that.
    char out[PELU_PARSER_BUFFER];
    int32_t n = parse_svgml_string(p->view, out, sizeof(out), p->buffer, p->buffer_length);
    if (n < 0) return;
    std::memcpy(p->buffer, out, static_cast<size_t>(n) + 1);
    p->buffer_length = n;
}

// For these kind indexes a_set_attr_value puts the href in p->name instead of setting it on the
// record, and it is still there when a_save runs.
bool prv_href_kept_by_parser(uint32_t kind) {
    uint32_t index = kind & PELU_KIND_INDEX_MASK;
    return index == 7 || index == 25 || index == 31 || index == 18 || index == 19 || index == 26;
}

// A `set` element's raw text field (252 or 253).
PELUattributeHandle prv_set_text_field(uint32_t id) {
    // The low byte of this kind, 0x17, is the index 23 that a_set_attr_value tests for. The result
    // is 0 when the class or the field is not found.
    const PELUelementClass* cls = get_svgml_kind_class(0x81417);
    for (uint32_t i = 0; cls != nullptr && i < cls->own_count; i++) {
        if (pelu_attr_id(cls->own[i]) == id) return cls->own[i];
    }
    return 0;
}

// Stores the finished value according to what a_set_attr_type left in p->attribute. Whichever
// branch is taken, the buffer is empty on return, because the next name or value is appended from
// its start.
void a_set_attr_value(PELUparser* p, char) {
    PELUview* view = p->view;
    PELUelementHandle h = prv_h(p->element);
    uint32_t kind = p->kind & PELU_KIND_VALUE_MASK;
    if (h == 0) {
        // the value of an unknown element, or of one already dropped
        if (kind != 0 && (p->kind & PELU_PARSER_BETWEEN_TAGS) == 0)
            glueReportError(PELU_ERR_INVALID, "set_attr_value", 1290);
        prv_clear_buffer(p);
        return;
    }
    uint64_t attr = p->attribute;
    // Taken before attr may be replaced by a marker below. The branches further down therefore
    // test attr for the markers before they look at id.
    uint32_t id = static_cast<uint32_t>(attr & 0xFF);
    // The two attributes of a set element can come in either order, so their text is parked as
    // written in two separate fields instead of being interpreted here. A declaration marker is
    // excluded because its low byte is not an attribute id.
    if ((kind & PELU_KIND_INDEX_MASK) == 23 && attr != PELU_PARSER_ATTR_DECLARATION) {
        if (id == kpelu_attr_to) attr = PELU_PARSER_ATTR_SET_TO;
        if (id == kpelu_attr_attributeName) attr = PELU_PARSER_ATTR_SET_NAME;
    }
    uint32_t ctx_name = prv_id_name(view, h);
    size_t n = static_cast<size_t>(p->buffer_length);
    // Namespace declarations are accepted in the markup but leave nothing in the record.
    if (attr == 0 || id == kpelu_attr_xmlns || id == kpelu_attr_xmlns_xlink) {
        // dropped
    } else if (attr == PELU_PARSER_ATTR_DECLARATION) {
        // Decoding comes first, so the declaration stores the characters meant and not their
        // references. The length passed on is read from the parser again afterwards, since
        // decoding can change it.
        prv_decode_buffer(p);
        if (add_style_declaration(view, h, p->name, std::strlen(p->name), p->buffer,
                                  static_cast<size_t>(p->buffer_length)) != 0) {
            report_parse_error(view, 0, PELU_ERR_INVALID, "Too big string", p->name, -1);
        }
        p->name[0] = '\0';
    } else if (attr == PELU_PARSER_ATTR_SET_TO || attr == PELU_PARSER_ATTR_SET_NAME) {
        PELUattributeHandle d =
            prv_set_text_field(attr == PELU_PARSER_ATTR_SET_TO ? kpelu_attr_set_text_253 : kpelu_attr_set_text_252);
        // n is still the length of the undecoded text here; character references are passed on as
        // they were written.
        parse_and_set_xml_elem_attribute(view, h, d, p->buffer, n);
    } else if (id == kpelu_attr_text_buffer) {
        // Passed on without prv_decode_buffer, so the references in it are still as written,
        // unlike the values handled in the branches below.
        parse_and_set_xml_elem_attribute(view, h, static_cast<PELUattributeHandle>(attr), p->buffer, n);
    } else {
        prv_decode_buffer(p);
        // The old length no longer fits after decoding: a&amp;b has 7 characters before and 3
        // after.
        n = static_cast<size_t>(p->buffer_length);
        if (id == kpelu_attr_selector) {
            // On an element that is not a style, a selector attribute is ignored without a report.
            if (kind == PELU_KIND_STYLE) parse_and_set_style_selector(view, h, p->buffer, n);
        } else if (id == kpelu_attr_href && prv_href_kept_by_parser(kind)) {
            // A length equal to PELU_PARSER_NAME is refused too, because n + 1 bytes are copied to
            // include the terminator.
            if (n >= PELU_PARSER_NAME) {
                report_parse_error(view, ctx_name, PELU_ERR_INVALID, "Too big string", p->buffer, p->buffer_length);
            } else {
                std::memcpy(p->name, p->buffer, n + 1);
            }
        } else if (id == kpelu_attr_apply_style) {
            if (kind == PELU_KIND_STYLE) {
                report_parse_error(view, ctx_name, PELU_ERR_INVALID, "Cannot style attribute", "apply-style", -1);
            } else if (set_apply_style(view, h, p->buffer, n) == 0) {
                // The record now has its apply mode, so the same bits are copied into p->kind;
                // otherwise the parser's copy of the word would differ from the record when a_save
                // runs.
                const uint8_t* r = get_xml_elem_handle_pointer(view, h, nullptr);
                p->kind = (p->kind & ~PELU_ELEM_APPLY_MASK) | (pelu_rd32(r) & PELU_ELEM_APPLY_MASK);
            }
        } else {
            // Temporary handles made while this value is parsed are released at once and do not
            // pile up until parse_svgml_buffer deletes its own stack.
            uint32_t marker = create_temporary_handle_stack(view->glue);
            parse_and_set_xml_elem_attribute(view, h, static_cast<PELUattributeHandle>(attr), p->buffer, n);
            if (marker != PELU_HANDLE_STACK_NONE) delete_temporary_handle_stack(view->glue, marker);
        }
    }
    prv_clear_buffer(p);
}

// Closes one open element: final subtree size, complete, and its parent
// becomes the innermost open element.
void prv_close_open(PELUparser* p, PELUelementHandle h) {
    PELUview* view = p->view;
    PELUelementOffset off;
    uint8_t* r = get_xml_elem_handle_pointer(view, h, &off);
    if (r == nullptr) return;
    uint32_t buf = get_text_buffer_offset(pelu_rec_kind(r));
    // Bit 0x80 marks text that was gathered from content and has not been finished. It is cleared
    // first, so the trimming below happens once.
    if (buf != 0 && (r[PELU_TEXT_FLAGS] & 0x80)) {
        r[PELU_TEXT_FLAGS] &= ~0x80u;
        uint32_t len = pelu_rd16(r + PELU_TEXT_LENGTH);
        // Trims both ends of bytes below '!', which are the space and the control characters. The
        // unsigned cast keeps UTF-8 bytes from counting as blanks. For " hi " with a line feed
        // after it, first becomes 1 and len goes from 5 to 3, leaving "hi".
        uint32_t first = 0;
        while (first < len && static_cast<uint8_t>(r[buf + first]) < '!') first++;
        while (len > first && static_cast<uint8_t>(r[buf + len - 1]) < '!') len--;
        // The text lies inside the record that is about to be rewritten, so it is set from a copy.
        // The extra byte keeps the request above zero when the text is blank. If the allocation
        // fails, the text stays untrimmed.
        char* copy = static_cast<char*>(glueAllocMemory(view->glue, 3, len - first + 1));
        if (copy != nullptr) {
            std::memcpy(copy, r + buf + first, len - first);
            set_text_buffer_attribute(view, h, copy, len - first, prv_id_name(view, h));
            glueFreeMemory(view->glue, copy);
        }
        // Setting the text can move or resize the record, so the pointer and the offset are
        // fetched again before they are used.
        r = get_xml_elem_handle_pointer(view, h, &off);
    }
    // Elements are appended at the end of the document, so what lies between this record and the
    // end belongs to it. With off 400 and end 640 the subtree size is 240.
    pelu_wr32(r + PELU_REC_SUBTREE, view->end - off);
    pelu_wr32(r, pelu_rd32(r) | PELU_ELEM_COMPLETE);
    // The parent and the kind are read now because the handle is released below and the record
    // itself may be removed.
    PELUelementOffset parent = pelu_rec_parent(r);
    uint32_t kind = pelu_rec_kind(r);
    // Definitions whose media test came out false are taken out again, but not until they close,
    // when their full extent is known.
    bool drop_defs = (kind & PELU_KIND_INDEX_MASK) == 9 && r[29] == kPeluMediaFalse;
    delete_xml_elem_handle(view, h);
    // The outermost element has no parent; p->parent then becomes 0, which ends the loop in
    // a_end_elem.
    p->parent = parent != PELUundefined ? create_persistent_xml_elem_handle(view, parent) : 0;
    p->open_count--;
    // Once fewer elements are open than definition_depth says, the parser has left the definitions
    // and the depth goes back to undefined.
    if (p->definition_depth != static_cast<int32_t>(PELUundefined) && p->open_count < p->definition_depth) {
        p->definition_depth = static_cast<int32_t>(PELUundefined);
    }
    if (drop_defs) {
        // the styles inside the definitions go with them: the chain resumes below
        PELUelementOffset& last = view->data->first_style;
        // The chain runs from the latest style back to earlier ones, so the walk can stop at the
        // first offset below the removed range. With styles at 700, 650 and 200 and off at 600,
        // first_style ends as 200. This has to precede the removal, as the links are read from the
        // records being removed.
        while (last != PELUundefined && last >= off) {
            const uint8_t* sr = get_svgml_elem(view, last, 0);
            last = sr != nullptr ? pelu_rd32(sr + kPeluStylePrevious) : PELUundefined;
        }
        PELUelementHandle t = create_temporary_xml_elem_handle(view, off);
        if (t != 0) remove_xml_elem_from_svgml_buffer(view, t);
    }
}

// Closes open elements from the innermost outwards until one has the tag that was read. For a text
// element left open inside a g, the end tag of the g reports and closes the text, then closes the
// g. If no open element has that tag, they are closed one after another until none is left.
void a_end_elem(PELUparser* p, char) {
    PELUview* view = p->view;
    uint32_t kind = get_svgml_kind_by_name(p->buffer, static_cast<size_t>(p->buffer_length));
    if (kind == PELUundefined) {
        report_parse_error(view, 0, PELU_ERR_INVALID, "Unknown element", p->buffer, p->buffer_length);
    } else if (p->parent == 0) {
        report_parse_error(view, 0, PELU_ERR_INVALID, "Illegal element", p->buffer, p->buffer_length);
    } else {
        // prv_close_open can create a temporary handle when it removes definitions; this stack
        // releases it once the loop is done.
        uint32_t marker = create_temporary_handle_stack(view->glue);
        while (p->parent != 0) {
            PELUelementHandle h = prv_h(p->parent);
            const uint8_t* r = get_xml_elem_handle_pointer(view, h, nullptr);
            // Without a record the parent chain cannot be followed further, so the parser is left
            // with no open element.
            if (r == nullptr) {
                p->parent = 0;
                break;
            }
            // by tag name: an animation specialised by its target keeps its tag
            uint32_t open_kind = pelu_rec_kind(r);
            const char* open_tag = get_svgml_kind_name(open_kind);
            bool match = open_tag != nullptr &&
                         get_svgml_kind_by_name(open_tag, std::strlen(open_tag)) == (kind & PELU_KIND_VALUE_MASK);
            if (!match) {
                const char* tag = get_svgml_kind_name(open_kind);
                report_parse_error(view, pelu_rd16(r + 14), PELU_ERR_INVALID, "Unclosed element",
                                   tag != nullptr ? tag : "", -1);
            }
            // This moves p->parent on to the enclosing element, which is what advances the loop.
            prv_close_open(p, h);
            if (match) break;
        }
        if (marker != PELU_HANDLE_STACK_NONE) delete_temporary_handle_stack(view->glue, marker);
    }
    p->kind = PELU_PARSER_BETWEEN_TAGS;
    prv_clear_buffer(p);
}

void a_add_text(PELUparser* p, char c) { add_text_elem(p, c); }

// Declared early because a_inline_name feeds characters back into the machine, while the tables
// behind this function refer to a_inline_name themselves.
const tPrvRow* prv_rows(int8_t state);

// A text element that takes inline `tspan` runs: its content keeps the run
// tags, which its text decoding turns into the runs.
bool prv_inline_runs(PELUparser* p) {
    if (p->parent == 0) return false;
    const uint8_t* r = get_xml_elem_handle_pointer(p->view, prv_h(p->parent), nullptr);
    if (r == nullptr) return false;
    const uint32_t index = pelu_rec_kind(r) & PELU_KIND_INDEX_MASK;
    if (index != 27 && index != 28 && index != 29) return false;
    // The field is signed, so zero and negative values both mean that tags in this content are
    // ordinary element tags.
    return static_cast<int16_t>(pelu_rd16(r + 92)) > 0;
}

void a_content_tag(PELUparser* p, char c) {
    if (!prv_inline_runs(p)) {
        a_begin_tag(p, c);
        return;
    }
    // The '<' itself is not stored; a_inline_name writes it back later if the name turns out to be
    // a run tag.
    prv_clear_buffer(p);
    pelu_fsm_push(p, km_inline_name);
}

bool prv_prefix_of(const char* word, const char* text, int32_t length) {
    // True when the text so far could still grow into the word: "ts" passes for "tspan", while the
    // six characters of "tspanx" are already longer than the word.
    return static_cast<int32_t>(std::strlen(word)) >= length &&
           std::strncmp(word, text, static_cast<size_t>(length)) == 0;
}

// The name after '<' in such content: "tspan" or "/tspan" goes into the
// content with the rest of its tag; any other name is an element tag, read
// again from its '<' by the tag machine.
void a_inline_name(PELUparser* p, char c) {
    // A slash counts as part of the name just in first place, so the one in an empty run tag such
    // as <tspan/> ends the name.
    const bool name_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == ':' || (c == '/' && p->buffer_length == 0);
    // Six is the length of "/tspan", the longest name accepted. The limit also keeps the copy
    // within next.
    if (name_char && p->buffer_length < 6) {
        char next[8];
        std::memcpy(next, p->buffer, static_cast<size_t>(p->buffer_length));
        next[p->buffer_length] = c;
        if (prv_prefix_of("tspan", next, p->buffer_length + 1) || prv_prefix_of("/tspan", next, p->buffer_length + 1)) {
            a_append(p, c);
            return;
        }
    }
    // A further name character rules out a match, so "tspanx" is not taken for a run tag even
    // though the buffer holds "tspan" at that point.
    const bool whole = std::strcmp(p->buffer, "tspan") == 0 || std::strcmp(p->buffer, "/tspan") == 0;
    if (whole && !name_char) {
        // The characters held back are now added in their original order, starting with the '<'
        // and ending with the character that ended the name.
        add_text_elem(p, '<');
        for (int32_t i = 0; i < p->buffer_length; ++i) add_text_elem(p, p->buffer[i]);
        add_text_elem(p, c);
        prv_clear_buffer(p);
        // Sets the state of the level that a_content_tag pushed, in place of the next state given
        // in the table row. After '>' the tag is complete and the level ends; otherwise the rest
        // of the tag is copied by k_inline_tag.
        p->states[p->depth] = c == '>' ? PELU_FSM_RETURN : km_inline_tag;
        return;
    }
    // a_begin_tag clears the buffer, so the characters to be read again are saved first.
    char seen[8];
    const int32_t n = p->buffer_length;
    std::memcpy(seen, p->buffer, static_cast<size_t>(n));
    // Removes the km_inline_name level before a_begin_tag pushes its own, so that the tag ends
    // directly in the content state.
    p->depth--;
    a_begin_tag(p, '<');
    // Replays the name as if it had come from the text. For "</g" the slash was kept as a possible
    // start of "/tspan"; at 'g' the tag machine gets '/' and then 'g' and ends up in
    // km_end_tag_name.
    for (int32_t i = 0; i < n; ++i) pelu_fsm_step(p, prv_rows, seen[i]);
    pelu_fsm_step(p, prv_rows, c);
}

// Style sheets: a rule's selector opens a style element, its declarations are
// the style's attributes, its '}' completes it.
constexpr uint32_t k_rule_style_kind = 0x37080018;

// Does the resetting that a_begin_tag does for a tag, without pushing a level.
void prv_reset_rule_state(PELUparser* p) {
    p->kind = PELU_PARSER_BETWEEN_TAGS;
    p->attribute = 0;
    p->name[0] = '\0';
    prv_clear_buffer(p);
}

void a_begin_at_rule(PELUparser* p, char c) {
    prv_reset_rule_state(p);
    // The '@' is kept because a_execute_media_query compares the buffer with "@media " from its
    // first character.
    a_append(p, c);
    pelu_fsm_push(p, km_at_rule);
}

// Runs at the '{' of a rule, when the buffer holds the whole selector. It does for a rule what
// a_alloc_elem does for a tag, with a fixed kind instead of a name lookup.
void a_alloc_style_elem(PELUparser* p, char) {
    PELUview* view = p->view;
    prv_drop_element(p);
    // This value already contains the 0x07000000 bits that a_mark_closed sets for an empty tag; a
    // rule is saved at its '}' without passing through that action.
    p->kind = k_rule_style_kind;
    p->attribute = 0;
    p->name[0] = '\0';
    PELUelementHandle h = prv_alloc_at_end(p);
    // p->element stays 0, so the declarations of this rule are read to its '}' and not stored.
    if (h == 0) {
        glueReportError(PELU_ERR_NO_MEMORY, "alloc_style_elem", __LINE__);
        prv_clear_buffer(p);
        return;
    }
    p->element = h;
    parse_and_set_style_selector(view, h, p->buffer, static_cast<size_t>(p->buffer_length));
    prv_clear_buffer(p);
}

// For a '}' directly after an unquoted value, as in {fill:red}: the last declaration has to be
// stored before the element is saved.
void a_set_value_save(PELUparser* p, char c) {
    a_set_attr_value(p, c);
    a_save(p, c);
}

// A '{' inside a skipped block adds a level and its '}' removes it, so the block ends at its own
// brace and not at the first one found.
void a_push_skipped_block(PELUparser* p, char) { pelu_fsm_push(p, km_skipped_block); }

// Decides whether the rules in a media block are read or skipped. The opening '{' is appended
// first, which is why the length passed on is reduced by one: "@media screen{" has 14 characters,
// of which 7 are the prefix, and 14 - 7 - 1 leaves the 6 of "screen".
void a_execute_media_query(PELUparser* p, char c) {
    a_append(p, c);
    static constexpr char k_media[] = "@media ";
    constexpr int32_t n = sizeof(k_media) - 1;
    // Skipping is the default, so a block whose query is malformed, unknown or false is passed
    // over with its braces balanced.
    int8_t block = km_skipped_block;
    // The lower bound keeps the length computed below from going negative; "@media {" has 8
    // characters and gives an empty condition of length 0.
    if (p->buffer_length < n + 1 || std::memcmp(p->buffer, k_media, n) != 0) {
        report_parse_error(p->view, 0, PELU_ERR_INVALID, "Invalid media query", p->buffer, p->buffer_length);
    } else if (evaluate_media_query(p->view, 0, p->buffer + n, static_cast<uint32_t>(p->buffer_length - n - 1)) ==
               kPeluMediaTrue) {
        block = km_rule_list;
    }
    // Must come after the evaluation, which reads the buffer, and before the block starts, or the
    // first selector would begin with the text of the query.
    prv_reset_rule_state(p);
    // The row for '{' gives PELU_FSM_RETURN as next state, so the block is stacked on a level that
    // is already finished; when the block's '}' comes, parsing is back in the enclosing rule list.
    pelu_fsm_push(p, block);
}

// An at-rule that ends in ';' has no block to read or skip, so it is reported and the enclosing
// rule list continues.
void a_invalid_media_query(PELUparser* p, char c) {
    a_append(p, c);
    report_parse_error(p->view, 0, PELU_ERR_INVALID, "Invalid media query", p->buffer, p->buffer_length);
    prv_clear_buffer(p);
}

// A row holds the next state, the test, the character for that test and the action. Every table
// ends with a kpelu_fsm_any row, and it has to be last: k_states keeps no table lengths, and rows
// after it could not be reached. Actions that push a level or set a state count on the row's next
// state having been stored before they run.
#define ROW(next, test, c, action) \
    { next, test, c, action }
constexpr tPrvRow k_content[] = {ROW(km_content, kpelu_fsm_char, '<', a_content_tag),
                                 ROW(km_content, kpelu_fsm_any, 0, a_add_text)};
// The state stays the same as far as the table goes; a_inline_name changes the stack itself once
// the name is decided.
constexpr tPrvRow k_inline_name[] = {ROW(km_inline_name, kpelu_fsm_any, 0, a_inline_name)};
// Quoted values have their own states so that a '>' inside quotes does not end the run tag. The
// characters are added to the content unchanged, quotes included.
constexpr tPrvRow k_inline_tag[] = {
    ROW(PELU_FSM_RETURN, kpelu_fsm_char, '>', a_add_text), ROW(km_inline_single, kpelu_fsm_char, '\'', a_add_text),
    ROW(km_inline_double, kpelu_fsm_char, '"', a_add_text), ROW(km_inline_tag, kpelu_fsm_any, 0, a_add_text)};
constexpr tPrvRow k_inline_single[] = {ROW(km_inline_tag, kpelu_fsm_char, '\'', a_add_text),
                                       ROW(km_inline_single, kpelu_fsm_any, 0, a_add_text)};
constexpr tPrvRow k_inline_double[] = {ROW(km_inline_tag, kpelu_fsm_char, '"', a_add_text),
                                       ROW(km_inline_double, kpelu_fsm_any, 0, a_add_text)};
// For '!' the tag level is set to return before the declaration level is pushed on it, so the end
// of a comment also ends the tag. For an empty "<>" the markup is rejected straight away.
constexpr tPrvRow k_tag_open[] = {ROW(km_tag_open, kpelu_fsm_space, 0, nullptr),
                                  ROW(km_end_tag_name, kpelu_fsm_char, '/', nullptr),
                                  ROW(km_element_name, kpelu_fsm_letter, 0, a_append),
                                  ROW(PELU_FSM_RETURN, kpelu_fsm_char, '!', a_push_declaration),
                                  ROW(PELU_FSM_RETURN, kpelu_fsm_char, '>', a_bad_markup),
                                  ROW(km_bad_markup, kpelu_fsm_any, 0, a_append)};
void a_alloc_closed(PELUparser* p, char c) {
    // The order matters: a_mark_closed writes to the record that a_alloc_elem creates, and
    // a_alloc_elem replaces the element it finds.
    a_alloc_elem(p, c);
    a_mark_closed(p, c);
}
// For a tag without attributes, where the '>' directly after the name both creates the element and
// saves it.
void a_alloc_save(PELUparser* p, char c) {
    a_alloc_elem(p, c);
    a_save(p, c);
}
constexpr tPrvRow k_element_name[] = {
    ROW(km_element_name, kpelu_fsm_name, 0, a_append), ROW(km_in_tag, kpelu_fsm_space, 0, a_alloc_elem),
    ROW(km_empty_end, kpelu_fsm_char, '/', a_alloc_closed), ROW(PELU_FSM_RETURN, kpelu_fsm_char, '>', a_alloc_save),
    ROW(km_bad_markup, kpelu_fsm_any, 0, a_append)};
constexpr tPrvRow k_in_tag[] = {
    ROW(km_in_tag, kpelu_fsm_space, 0, nullptr), ROW(km_empty_end, kpelu_fsm_char, '/', a_mark_closed),
    ROW(km_attr_name, kpelu_fsm_letter, 0, a_append), ROW(PELU_FSM_RETURN, kpelu_fsm_char, '>', a_save),
    ROW(km_bad_markup, kpelu_fsm_any, 0, a_append)};
constexpr tPrvRow k_attr_name[] = {
    ROW(km_attr_name, kpelu_fsm_name_colon, 0, a_append), ROW(km_after_name, kpelu_fsm_space, 0, a_set_attr_type),
    ROW(km_before_value, kpelu_fsm_char, '=', a_set_attr_type), ROW(km_bad_markup, kpelu_fsm_any, 0, a_append)};
constexpr tPrvRow k_after_name[] = {ROW(km_after_name, kpelu_fsm_space, 0, nullptr),
                                    ROW(km_before_value, kpelu_fsm_char, '=', nullptr),
                                    ROW(km_bad_markup, kpelu_fsm_any, 0, a_append)};
constexpr tPrvRow k_before_value[] = {
    ROW(km_before_value, kpelu_fsm_space, 0, nullptr), ROW(km_single, kpelu_fsm_char, '\'', nullptr),
    ROW(km_double, kpelu_fsm_char, '"', nullptr), ROW(km_bad_markup, kpelu_fsm_any, 0, a_append)};
// The closing quote leads straight back to km_in_tag, so the next attribute may follow without a
// space. Line feeds and '>' are ordinary characters inside the quotes.
constexpr tPrvRow k_single[] = {ROW(km_in_tag, kpelu_fsm_char, '\'', a_set_attr_value),
                                ROW(km_single, kpelu_fsm_any, 0, a_append)};
constexpr tPrvRow k_double[] = {ROW(km_in_tag, kpelu_fsm_char, '"', a_set_attr_value),
                                ROW(km_double, kpelu_fsm_any, 0, a_append)};
constexpr tPrvRow k_end_tag_name[] = {ROW(km_end_tag_name, kpelu_fsm_name, 0, a_append),
                                      ROW(PELU_FSM_RETURN, kpelu_fsm_char, '>', a_end_elem),
                                      ROW(km_bad_markup, kpelu_fsm_any, 0, a_append)};
// The element was already marked closed at the '/', so a_save sees the flags when the '>' arrives.
// Other characters here make the tag bad markup.
constexpr tPrvRow k_empty_end[] = {ROW(PELU_FSM_RETURN, kpelu_fsm_char, '>', a_save),
                                   ROW(km_bad_markup, kpelu_fsm_any, 0, a_append)};
// Collects text up to the next '>' so that the report can show it. Quotes have no meaning here, so
// a '>' inside a quoted value ends the bad markup too.
constexpr tPrvRow k_bad_markup[] = {ROW(PELU_FSM_RETURN, kpelu_fsm_char, '>', a_bad_markup),
                                    ROW(km_bad_markup, kpelu_fsm_any, 0, a_append)};
// Comments are the one kind of declaration understood. Something like <!DOCTYPE svg> goes to
// km_bad_markup and is reported at its '>'.
constexpr tPrvRow k_declaration[] = {ROW(km_dash, kpelu_fsm_char, '-', nullptr),
                                     ROW(km_star_comment, kpelu_fsm_char, '*', nullptr),
                                     ROW(km_bad_markup, kpelu_fsm_any, 0, a_append)};
constexpr tPrvRow k_dash[] = {ROW(km_comment, kpelu_fsm_char, '-', nullptr),
                              ROW(km_bad_markup, kpelu_fsm_any, 0, a_append)};
constexpr tPrvRow k_comment[] = {ROW(km_comment_dash, kpelu_fsm_char, '-', nullptr),
                                 ROW(km_comment, kpelu_fsm_any, 0, nullptr)};
constexpr tPrvRow k_comment_dash[] = {ROW(km_comment_dash_dash, kpelu_fsm_char, '-', nullptr),
                                      ROW(km_comment, kpelu_fsm_any, 0, nullptr)};
// Further dashes stay in this state, so a comment ending in "--->" is closed as well; a single
// dash state would lose count.
constexpr tPrvRow k_comment_dash_dash[] = {ROW(PELU_FSM_RETURN, kpelu_fsm_char, '>', nullptr),
                                           ROW(km_comment_dash_dash, kpelu_fsm_char, '-', nullptr),
                                           ROW(km_comment, kpelu_fsm_any, 0, nullptr)};
constexpr tPrvRow k_star_comment[] = {ROW(km_star_comment_star, kpelu_fsm_char, '*', nullptr),
                                      ROW(km_star_comment, kpelu_fsm_any, 0, nullptr)};
constexpr tPrvRow k_star_comment_star[] = {ROW(PELU_FSM_RETURN, kpelu_fsm_char, '/', nullptr),
                                           ROW(km_star_comment_star, kpelu_fsm_char, '*', nullptr),
                                           ROW(km_star_comment, kpelu_fsm_any, 0, nullptr)};
// A '}' here ends the level, which is how a media block gives control back to the list around it.
// A character not covered by the other rows is taken as the start of a selector.
constexpr tPrvRow k_rule_list[] = {
    ROW(km_rule_list, kpelu_fsm_space, 0, nullptr), ROW(km_rule_list, kpelu_fsm_char, '/', a_push_declaration),
    ROW(km_rule_list, kpelu_fsm_char, '@', a_begin_at_rule), ROW(PELU_FSM_RETURN, kpelu_fsm_char, '}', nullptr),
    ROW(km_selector, kpelu_fsm_any, 0, a_append)};
// White space is kept in the buffer, as it can separate parts of a selector, and '>' is an
// ordinary selector character here. The comment states have no actions, so a comment within a
// selector leaves the text collected so far intact.
constexpr tPrvRow k_selector[] = {ROW(km_selector, kpelu_fsm_char, '/', a_push_declaration),
                                  ROW(km_selector, kpelu_fsm_name, 0, a_append),
                                  ROW(km_selector, kpelu_fsm_space, 0, a_append),
                                  ROW(km_selector, kpelu_fsm_char, '#', a_append),
                                  ROW(km_selector, kpelu_fsm_char, '*', a_append),
                                  ROW(km_selector, kpelu_fsm_char, '+', a_append),
                                  ROW(km_selector, kpelu_fsm_char, '.', a_append),
                                  ROW(km_selector, kpelu_fsm_char, '>', a_append),
                                  ROW(km_declaration_list, kpelu_fsm_char, '{', a_alloc_style_elem),
                                  ROW(km_bad_markup, kpelu_fsm_any, 0, a_append)};
constexpr tPrvRow k_declaration_list[] = {ROW(km_declaration_list, kpelu_fsm_space, 0, nullptr),
                                          ROW(km_declaration_list, kpelu_fsm_char, '/', a_push_declaration),
                                          ROW(km_property_name, kpelu_fsm_name, 0, a_append),
                                          ROW(km_rule_list, kpelu_fsm_char, '}', a_save),
                                          ROW(km_bad_markup, kpelu_fsm_any, 0, a_append)};
constexpr tPrvRow k_property_name[] = {ROW(km_property_name, kpelu_fsm_name, 0, a_append),
                                       ROW(km_after_property, kpelu_fsm_space, 0, a_set_attr_type),
                                       ROW(km_before_property_value, kpelu_fsm_char, ':', a_set_attr_type),
                                       ROW(km_bad_markup, kpelu_fsm_any, 0, a_append)};
constexpr tPrvRow k_after_property[] = {ROW(km_after_property, kpelu_fsm_space, 0, nullptr),
                                        ROW(km_after_property, kpelu_fsm_char, '/', a_push_declaration),
                                        ROW(km_before_property_value, kpelu_fsm_char, ':', nullptr),
                                        ROW(km_bad_markup, kpelu_fsm_any, 0, a_append)};
// A '/' is taken as the start of a comment here, so a value that begins with one has to be quoted.
constexpr tPrvRow k_before_property_value[] = {ROW(km_before_property_value, kpelu_fsm_space, 0, nullptr),
                                               ROW(km_before_property_value, kpelu_fsm_char, '/', a_push_declaration),
                                               ROW(km_single_property_value, kpelu_fsm_char, '\'', nullptr),
                                               ROW(km_double_property_value, kpelu_fsm_char, '"', nullptr),
                                               ROW(km_bare_property_value, kpelu_fsm_any, 0, a_append)};
constexpr tPrvRow k_single_property_value[] = {ROW(km_after_property_value, kpelu_fsm_char, '\'', a_set_attr_value),
                                               ROW(km_single_property_value, kpelu_fsm_any, 0, a_append)};
constexpr tPrvRow k_double_property_value[] = {ROW(km_after_property_value, kpelu_fsm_char, '"', a_set_attr_value),
                                               ROW(km_double_property_value, kpelu_fsm_any, 0, a_append)};
// An unquoted value ends at the first white space, and another word after it is bad markup under
// k_after_property_value. A value of several words therefore needs quotes. The '}' row stores the
// value before saving, because no ';' has done so.
constexpr tPrvRow k_bare_property_value[] = {ROW(km_after_property_value, kpelu_fsm_space, 0, a_set_attr_value),
                                             ROW(km_declaration_list, kpelu_fsm_char, ';', a_set_attr_value),
                                             ROW(km_rule_list, kpelu_fsm_char, '}', a_set_value_save),
                                             ROW(km_bare_property_value, kpelu_fsm_any, 0, a_append)};
constexpr tPrvRow k_after_property_value[] = {ROW(km_after_property_value, kpelu_fsm_space, 0, nullptr),
                                              ROW(km_after_property_value, kpelu_fsm_char, '/', a_push_declaration),
                                              ROW(km_declaration_list, kpelu_fsm_char, ';', nullptr),
                                              ROW(km_rule_list, kpelu_fsm_char, '}', a_save),
                                              ROW(km_bad_markup, kpelu_fsm_any, 0, a_append)};
constexpr tPrvRow k_at_rule[] = {ROW(PELU_FSM_RETURN, kpelu_fsm_char, '{', a_execute_media_query),
                                 ROW(PELU_FSM_RETURN, kpelu_fsm_char, ';', a_invalid_media_query),
                                 ROW(km_at_rule, kpelu_fsm_any, 0, a_append)};
// Braces are counted without regard to quotes or comments, so a brace inside either one counts as
// well.
constexpr tPrvRow k_skipped_block[] = {ROW(PELU_FSM_RETURN, kpelu_fsm_char, '}', nullptr),
                                       ROW(km_skipped_block, kpelu_fsm_char, '{', a_push_skipped_block),
                                       ROW(km_skipped_block, kpelu_fsm_any, 0, nullptr)};
#undef ROW

// The entries stand in the order of the state enum. km_state_count fixes the size but not the
// order: a forgotten entry would leave a null table at the end, and a swapped one would run the
// wrong state.
constexpr const tPrvRow* k_states[km_state_count] = {
    k_content,
    k_tag_open,
    k_element_name,
    k_in_tag,
    k_attr_name,
    k_after_name,
    k_before_value,
    k_single,
    k_double,
    k_end_tag_name,
    k_empty_end,
    k_bad_markup,
    k_declaration,
    k_dash,
    k_comment,
    k_comment_dash,
    k_comment_dash_dash,
    k_star_comment,
    k_star_comment_star,
    k_rule_list,
    k_selector,
    k_declaration_list,
    k_property_name,
    k_after_property,
    k_before_property_value,
    k_single_property_value,
    k_double_property_value,
    k_bare_property_value,
    k_after_property_value,
    k_at_rule,
    k_skipped_block,
    k_inline_name,
    k_inline_tag,
    k_inline_single,
    k_inline_double,
};

// There is no range check, so the state must be one of the enum values below km_state_count.
const tPrvRow* prv_rows(int8_t state) { return k_states[state]; }

// The value of byte 72 in an animation record that makes finalize_svgml call
// prv_take_restore_value for it.
constexpr uint8_t k_final_restore = 113;

// Where an animation kind keeps its restore value and its from value, and their size.
struct tPrvRestore {
    // The first two are byte offsets from the start of the animation's record, and size is the
    // number of bytes copied to either place.
    uint32_t restore, from, size;
};

// The sizes differ because the animation kinds hold different value types; index 33, for instance,
// has a one-byte value to restore at 79 and its start at 76. For an index not listed, out is left
// unset and the caller reports an error.
bool prv_restore_layout(uint32_t index, tPrvRestore* out) {
    switch (index) {
        case 2:
        case 3:
        case 34:
        case 36:
        case 38: *out = {96, 84, 4}; return true;
        case 33: *out = {79, 76, 1}; return true;
        case 35:
        case 37: *out = {90, 84, 2}; return true;
        case 39:
        case 40: *out = {120, 84, 8}; return true;
        default: return false;
    }
}

// The lowest negative number of a size stands for no value. For 8-byte values the first four bytes
// decide.
bool prv_unset_value(const uint8_t* p, uint32_t size) {
    if (size == 1) return p[0] == 0x80;
    if (size == 2) return pelu_rd16(p) == 0x8000;
    return pelu_rd32(p) == 0x80000000u;
}

// An animation that restores its target on end takes the target's current
// value (and uses it as its start when it has none).
int32_t prv_take_restore_value(PELUview* view, PELUelementOffset off, uint8_t* r) {
    tPrvRestore layout;
    if (!prv_restore_layout(pelu_rec_kind(r) & PELU_KIND_INDEX_MASK, &layout)) {
        return glueReportError(PELU_ERR_INVALID, "finalize_svgml", 690), PELU_ERR_INVALID;
    }
    PELUelementOffset parent = pelu_rec_parent(r);
    uint32_t field = pelu_rd32(r + PELU_ANIM_FIELD);
    const uint8_t* target = parent != PELUundefined ? get_svgml_buffer_pointer(view, parent) : nullptr;
    // The field is an offset into the target's own record, and neither copy may run past the end
    // of its record. With a size of 4 and a target of 44 bytes, field 40 passes and field 42 does
    // not.
    if (target == nullptr || field == PELUundefined || field + layout.size > pelu_rec_own(target) ||
        layout.restore + layout.size > pelu_rec_own(r)) {
        return 0;  // nothing to restore from
    }
    (void)off;
    std::memcpy(r + layout.restore, target + field, layout.size);
    // A start value given in the document is kept; one that is unset becomes the target's present
    // value.
    if (prv_unset_value(r + layout.from, layout.size)) std::memcpy(r + layout.from, target + field, layout.size);
    return 0;
}

// The reporting flag makes report_parse_error record errors on the document and get_parse_line
// return a line. The coverage is updated each time these flags change.
void prv_set_parsing(PELUview* view) {
    view->flags_b |= PELU_VIEW_B_REPORTING | PELU_VIEW_B_IN_PARSE;
    update_svgml_view_coverage(view);
}

void prv_clear_parsing(PELUview* view) {
    view->flags_b &= ~(PELU_VIEW_B_REPORTING | PELU_VIEW_B_IN_PARSE);
    update_svgml_view_coverage(view);
}

}  // namespace

// The state values are local to this source, so other code gets the state in which to start
// reading content from here.
int8_t get_svgml_content_state() { return km_content; }

int8_t get_svgml_style_sheet_state() { return km_rule_list; }

uint32_t get_svgml_parse_count() { return g_parse_count.load(); }

int32_t create_parser(PELUview* view) {
    if (view == nullptr || view->data == nullptr)
        return glueReportError(PELU_ERR_INVALID, "create_parser", 300), PELU_ERR_INVALID;
    // A view has at most one parser, so delete_parser must run before another can be created.
    if (view->data->parser != nullptr) return PELU_ERR_BUSY;
    auto* p = static_cast<PELUparser*>(glueAllocMemory(view->glue, k_mem_parser, sizeof(PELUparser)));
    if (p == nullptr) return glueReportError(PELU_ERR_NO_MEMORY, "create_parser", 306), PELU_ERR_NO_MEMORY;
    // Zeroing also sets the stack depth, the open count, both element handles and the buffer to
    // their empty starting values.
    std::memset(p, 0, sizeof(*p));
    p->line = 1;
    p->states[0] = km_content;
    p->kind = PELU_PARSER_BETWEEN_TAGS;
    p->view = view;
    // When the flag is set the whole document counts as definitions: the depth is 0, and
    // prv_close_open resets it once the open count falls below that, which balanced markup does
    // not do.
    p->definition_depth = (view->flags_a & 0x2) ? 0 : static_cast<int32_t>(PELUundefined);
    view->data->parser = p;
    view->data->first_style = PELUundefined;
    return 0;
}

void delete_parser(PELUview* view) {
    if (view == nullptr || view->data == nullptr || view->data->parser == nullptr) return;
    PELUparser* p = view->data->parser;
    // The handles are kept in the parser, so they are released before its memory is freed. Calling
    // this again does nothing, as the pointer is cleared at the end.
    if (p->element != 0) delete_xml_elem_handle(view, prv_h(p->element));
    if (p->parent != 0) delete_xml_elem_handle(view, prv_h(p->parent));
    glueFreeMemory(view->glue, p);
    view->data->parser = nullptr;
}

// Feeds text to the state machine one character at a time. The state stays in the parser between
// calls, so a document may be split at any point, even inside a tag. The status tells whether the
// call itself worked; errors in the markup are left in view->data->error.
int32_t parse_svgml_buffer(PELUview* view, int32_t length, const char* text) {
    if (view == nullptr || view->data == nullptr || view->data->parser == nullptr || text == nullptr) {
        return glueReportError(PELU_ERR_INVALID, "parse_svgml_buffer", 400), PELU_ERR_INVALID;
    }
    PELUparser* p = view->data->parser;
    // A caller that has already turned reporting on keeps it on after this call.
    bool was_reporting = (view->flags_b & PELU_VIEW_B_REPORTING) != 0;
    prv_set_parsing(view);
    uint32_t marker = create_temporary_handle_stack(view->glue);
    if (marker == PELU_HANDLE_STACK_NONE) {
        if (!was_reporting) prv_clear_parsing(view);
        return PELU_ERR_INVALID;
    }
    g_parse_count++;
    // A negative length means that the text ends at its terminator.
    size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    for (size_t i = 0; i < n; i++) {
        uint32_t error = view->data->error;
        // PELU_ERR_INVALID covers faulty markup, after which the rest can still be read. Other
        // errors, such as running out of memory, end the loop before the next character.
        if (error != 0 && error != static_cast<uint32_t>(PELU_ERR_INVALID)) break;
        char c = text[i];
        // Counted before the step, so an error raised at the line feed itself already shows the
        // next line.
        if (c == '\n') p->line++;
        pelu_fsm_step(p, prv_rows, c);
    }
    int32_t status = delete_temporary_handle_stack(view->glue, marker) != 0 ? PELU_ERR_INVALID : 0;
    if (!was_reporting) prv_clear_parsing(view);
    return status;
}

// Reports a problem with the line and, if it has a name, the element. During a parse the first
// error is the one recorded on the document, and later ones are just shown.
void report_parse_error(PELUview* view, uint32_t element_name, int32_t code, const char* message, const char* text,
                        int32_t length) {
    if (view == nullptr || view->data == nullptr) return;
    svgmlumem* d = view->data;
    // Outside a parse the developer still sees the report, but it is not the
    // document's error: that one decides whether a parse is cached.
    if ((view->flags_b & PELU_VIEW_B_REPORTING) && d->error == 0 && code != 0) d->error = static_cast<uint32_t>(code);
    PELUparser* p = d->parser;
    // the subject is text[0, length), cut to what the parser's buffer holds
    char subject[PELU_PARSER_BUFFER];
    const char* shown = text;
    // With a length given, the text need not be terminated, so it is copied and cut if too long. A
    // negative length means terminated text, which is used directly.
    if (text != nullptr && length >= 0) {
        size_t n =
            static_cast<size_t>(length) < sizeof(subject) - 1 ? static_cast<size_t>(length) : sizeof(subject) - 1;
        std::memcpy(subject, text, n);
        subject[n] = '\0';
        shown = subject;
    }
    const char* where = element_name != 0 ? get_svgml_name_string(view, element_name) : nullptr;
    glueReportDocumentError(d->name, p != nullptr ? p->line : 0, code, message, shown != nullptr ? shown : "",
                            where != nullptr && where[0] != '\0' ? where : nullptr);
}

int32_t get_parse_line(PELUview* view) {
    if (view == nullptr || view->data == nullptr || view->data->parser == nullptr) return 0;
    return (view->flags_b & PELU_VIEW_B_REPORTING) ? view->data->parser->line : 0;
}

// Ends the parse after the last buffer: it closes what is still open, checks the counts and
// finalizes the elements. The parser itself is kept, so delete_parser still has to follow.
int32_t parse_svgml_finish(PELUview* view) {
    if (view == nullptr || view->data == nullptr || view->data->parser == nullptr) {
        return glueReportError(PELU_ERR_INVALID, "parse_svgml_finish", 520), PELU_ERR_INVALID;
    }
    PELUparser* p = view->data->parser;
    prv_set_parsing(view);
    prv_clear_buffer(p);
    prv_drop_element(p);
    if (p->parent != 0) delete_xml_elem_handle(view, prv_h(p->parent));
    p->parent = 0;
    int32_t status = 0;
    PELUelementOffset off = view->start;
    while (off < view->end) {
        uint8_t* r = get_svgml_buffer_pointer(view, off);
        if (r == nullptr) {
            status = PELU_ERR_INVALID;
            break;
        }
        uint32_t word = pelu_rd32(r);
        // A complete element is stepped over with its whole subtree, because an element still open
        // at the end cannot lie inside one that has been closed.
        if (word & PELU_ELEM_COMPLETE) {
            uint32_t st = pelu_rec_subtree(r);
            // A size of zero would keep the loop at the same offset for ever, so it ends the walk
            // with an error.
            if (st == 0) {
                status = PELU_ERR_INVALID;
                break;
            }
            off += st;
            continue;
        }
        const char* tag = get_svgml_kind_name(pelu_rec_kind(r));
        report_parse_error(view, pelu_rd16(r + 14), PELU_ERR_INVALID, "Unclosed element", tag != nullptr ? tag : "",
                           -1);
        // An open element reaches to the end of the document. With off 100, an own size of 60 and
        // end 500, its subtree becomes 400, and the walk goes on at 160 to look at its children.
        pelu_wr32(r + PELU_REC_SUBTREE, view->end - off);
        pelu_wr32(r, word | PELU_ELEM_COMPLETE);
        if (get_text_buffer_offset(pelu_rec_kind(r)) != 0) r[PELU_TEXT_FLAGS] &= ~0x80u;
        p->open_count--;
        if (pelu_rec_own(r) == 0) {
            status = PELU_ERR_INVALID;
            break;
        }
        off += pelu_rec_own(r);
    }
    // The records left open and the parser's count must cancel out; a remainder means that the
    // element tree and the parser disagree.
    if (status == 0 && p->open_count != 0) {
        glueReportError(14, "parse_svgml_finish", 560);
        status = 14;
    }
    // Mode 5 includes bit 4, so styles that apply at load and the restore values of animations are
    // settled here.
    if (status == 0 && finalize_svgml(view, 5) != 0) status = PELU_ERR_INVALID;
    prv_clear_parsing(view);
    return status;
}

// Walks over the elements one record at a time, children included. Bit 2 of mode resolves styles
// that apply at use; bit 4 resolves those that apply at load and takes the restore values of
// animations. Bit 1 is not tested here.
int32_t finalize_svgml(PELUview* view, uint32_t mode) {
    if (view == nullptr) return PELU_ERR_INVALID;
    int32_t status = 0;
    PELUelementOffset off = view->start;
    PELUelementOffset skip_end = 0;
    while (off < view->end) {
        uint8_t* r = get_svgml_buffer_pointer(view, off);
        if (r == nullptr || pelu_rec_own(r) == 0) break;
        uint32_t kind = pelu_rec_kind(r);
        uint32_t index = kind & PELU_KIND_INDEX_MASK;
        // Elements inside these kinds, and the containers themselves, get no styles here. With a
        // container at 200 and a subtree of 300, offsets below 500 are skipped; the test against
        // skip_end keeps a nested container from shortening that range.
        if (off >= skip_end && (index == 9 || index == 19 || index == 26)) skip_end = off + pelu_rec_subtree(r);
        uint32_t apply = (pelu_rd32(r) & PELU_ELEM_APPLY_MASK) >> PELU_ELEM_APPLY_SHIFT;
        bool deferred = (apply == kpelu_apply_at_use && (mode & 2)) || (apply == kpelu_apply_at_load && (mode & 4));
        // Index 24 is the style kind, and a style does not have styles applied to it.
        if (off >= skip_end && deferred && index != 24) is_matching_style(view, off);
        if (index == 29 && (r[PELU_TEXT_FLAGS] & 2)) {
            PELUelementHandle h = create_persistent_xml_elem_handle(view, off);
            if (h != 0) {
                init_textarea_line_cache(view, h);
                delete_xml_elem_handle(view, h);
            }
            // Building the line cache can move the record, so the pointer is fetched again before
            // it is used below.
            r = get_svgml_buffer_pointer(view, off);
            if (r == nullptr) break;
        }
        if ((mode & 4) && (kind & PELU_KIND_ANIMATION_GROUP) && r[72] == k_final_restore &&
            prv_take_restore_value(view, off, r) != 0) {
            // The failure is remembered, but the walk goes on so that the remaining elements are
            // still finalized.
            status = PELU_ERR_INVALID;
        }
        off += pelu_rec_own(r);
    }
    update_svgml_view_coverage(view);
    return status;
}

int32_t localize_svgml_texts(PELUview* view) {
    if (view == nullptr) return PELU_ERR_INVALID;
    for (PELUelementOffset off = view->start; off < view->end;) {
        uint8_t* r = get_svgml_buffer_pointer(view, off);
        if (r == nullptr || pelu_rec_own(r) == 0) break;
        uint32_t buf = get_text_buffer_offset(pelu_rec_kind(r));
        uint32_t len = buf != 0 ? pelu_rd16(r + PELU_TEXT_LENGTH) : 0;
        // Two tildes stand for a literal one, so the first is removed and the text is not
        // translated: "~~ab" with length 4 becomes "~ab" with length 3. The record keeps its size,
        // and the freed byte is set to zero.
        if (len >= 2 && r[buf] == '~' && r[buf + 1] == '~') {
            std::memmove(r + buf, r + buf + 1, len - 1);
            r[buf + len - 1] = 0;
            pelu_wr16(r + PELU_TEXT_LENGTH, static_cast<uint16_t>(len - 1));
        } else if (len >= 2 && r[buf] == '~') {
            // a translated text; the localisation reports its own failures
            PELUelementHandle h = create_persistent_xml_elem_handle(view, off);
            if (h != 0) {
                localize_text_elem(view, h);
                delete_xml_elem_handle(view, h);
            }
            // The translated text can have another length and move the record, so the pointer is
            // fetched again before its size is used for the next step.
            r = get_svgml_buffer_pointer(view, off);
            if (r == nullptr) break;
        }
        off += pelu_rec_own(r);
    }
    return 0;
}

int32_t prepare_svgml_view(PELUview* view) {
    if (view == nullptr) return PELU_ERR_INVALID;
    // Style rules were resolved into the elements as the document was read;
    // what a document kept as written (made with 0x20) is translated now. The
    // bytes of a mapped image are not this document's to change.
    if ((view->flags_b & PELU_VIEW_B_READ_ONLY) != 0) return 0;
    return localize_svgml_texts(view);
}

int32_t complete_svgml_load(PELUview* view) {
    // Mode 3 includes bit 2, so the styles that apply at use are resolved here, while those that
    // apply at load belong to the mode 5 call in parse_svgml_finish.
    if (view == nullptr || finalize_svgml(view, 3) != 0) return PELU_ERR_INVALID;
    // Either flag leaves the texts as they were written. Compacting comes last because
    // localisation can still change the records.
    if (!(view->flags_a & (0x4 | 0x20))) localize_svgml_texts(view);
    return compact_svgml_buffer(view);
}

// Reads four numbers with the parser of value type 17 and widens them to 32 bits. If the text
// cannot be parsed, the four outputs are left untouched.
int32_t parse_four_values(int32_t* a, int32_t* b, int32_t* c, int32_t* d, const char* text) {
    int32_t* out[4] = {a, b, c, d};
    if (text == nullptr || a == nullptr || b == nullptr || c == nullptr || d == nullptr) {
        return glueReportError(PELU_ERR_INVALID, "parse_four_values", 1400), PELU_ERR_INVALID;
    }
    uint16_t easing[4];
    if (std::strcmp(text, "inherit") == 0) {
        // The word "inherit" is handled before the number parser and puts the same marker in all
        // four outputs.
        for (int32_t* o : out) *o = static_cast<int32_t>(0xC0000000u);
        return 0;
    }
    const PELUvalueType* row = get_svgml_value_type(17);
    if (row == nullptr || row->parse(nullptr, text, std::strlen(text), easing, sizeof(easing), 0) != 0) {
        return PELU_ERR_INVALID;
    }
    // Multiplying by 256 adds eight fraction bits, so 128 becomes 32768. The 16-bit unset marker
    // 0x8000 is translated separately, since multiplying it would give 0xFF800000 and not the
    // 32-bit marker 0x80000000.
    for (int i = 0; i < 4; i++) {
        *out[i] = easing[i] == 0x8000 ? static_cast<int32_t>(0x80000000u)
                                      : static_cast<int32_t>(static_cast<int16_t>(easing[i])) * 256;
    }
    return 0;
}
