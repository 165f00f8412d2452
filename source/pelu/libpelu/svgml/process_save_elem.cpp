// Completing elements at the end of their start tags.
#include "source/pelu/libpelu/svgml/process_save_elem.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/read_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "qx_private/qx_gui/qx_gui_vimo_ctx.h"
#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/svgml_text.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_draw.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_fsm.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"
#include "source/pelu/libpelu/svgml/svgml_style.h"

namespace {

// Upper limit for the bytes a record may need for instance data. For a composite class this is the
// total with its bases, not just the class's own size.
constexpr uint32_t k_data_size_max = 352;
// The data area starts at byte 112 of a viewport record, and the rendering surface id follows it
// as the last word. With no data to store, the record keeps the size it already has.
constexpr uint32_t k_data_area = 112;
constexpr uint32_t k_viewport_record = 120;

// Kind indexes.
enum : uint32_t {
    ki_animate = 2,
    ki_animate_color = 3,
    ki_animate_transform = 4,
    ki_canvas = 7,
    ki_defs = 9,
    ki_fe_blur = 10,
    ki_filter = 11,
    ki_link = 18,
    ki_mask = 19,
    ki_set = 23,
    ki_style = 24,
    ki_svg = 25,
    ki_symbol = 26,
    ki_text = 27,
    ki_text_arc = 28,
    ki_text_area = 29,
    ki_use = 31,
    ki_animate_enum = 33,
    ki_animate_short = 37,
    ki_rotate = 38,
    ki_translate = 40,
    ki_usemask = 44,
};

// Enum values of `rel`.
constexpr uint8_t k_rel_stylesheet = 11, k_rel_javascript = 12, k_rel_import = 13, k_rel_autotest = 14;

// Strips the flag bits from a kind. The ki_ constants compare against this index, while
// PELU_KIND_SYMBOL and its like are full kinds, so the two must not be mixed in a comparison.
uint32_t prv_index(uint32_t kind) { return kind & PELU_KIND_INDEX_MASK; }

// Records without the core flag have no name id at byte 14, so they yield 0, as does a null
// record. Error reports then carry id 0.
uint32_t prv_id_name(const uint8_t* r) {
    return r != nullptr && (pelu_rec_kind(r) & PELU_KIND_CORE) ? pelu_rd16(r + 14) : 0;
}

// Falls back to an empty string so that the result can go straight into a report as its subject.
const char* prv_tag(uint32_t kind) {
    const char* t = get_svgml_kind_name(kind);
    return t != nullptr ? t : "";
}

bool prv_is_definition_container(uint32_t index) {
    return index == ki_style || index == ki_defs || index == ki_mask || index == ki_symbol;
}

bool prv_is_animation(uint32_t index) {
    // The range 33 to 37 runs from ki_animate_enum to ki_animate_short, so this test depends on
    // those kinds staying consecutively numbered.
    return index == ki_animate || index == ki_animate_color || (index >= 33 && index <= 37);
}
bool prv_is_transform_animation(uint32_t index) {
    // Index 39 lies between ki_rotate and ki_translate and counts as a transform animation
    // although it has no constant here. prv_check_animation handles it as the remaining case.
    return index == ki_animate_transform || (index >= ki_rotate && index <= ki_translate);
}

// A name id of `source` re-created in `view` (0 on failure).
uint32_t prv_rename(PELUview* view, PELUview* source, uint32_t id) {
    if (id == 0) return 0;
    if (view == source) return id;
    // Name ids belong to one document, so an id can't be copied across as a number. It is looked
    // up as a string in its own document and registered again in the receiving one.
    return create_svgml_name(view, get_svgml_name_string(source, id));
}

// The record of a handle and its offset; re-read after every edit.
uint8_t* prv_rec(PELUview* view, PELUelementHandle h, PELUelementOffset* off = nullptr) {
    return get_xml_elem_handle_pointer(view, h, off);
}

void prv_report(PELUview* view, PELUelementHandle h, const char* message, const char* subject) {
    report_parse_error(view, prv_id_name(prv_rec(view, h)), PELU_ERR_INVALID, message, subject, -1);
}

// Climbs the opener chain to the document that no other one opened. The result is null when the
// view itself has no opener, which callers must check.
PELUview* prv_outermost_opener(PELUview* view) {
    PELUview* v = view->opener;
    while (v != nullptr && v->opener != nullptr) v = v->opener;
    return v;
}

// Compares the first n characters of `file` with the tail of `path` and requires a separator just
// before them. With n = 10, "shapes.svg" matches "ui/shapes.svg" but not "ui/myshapes.svg". A path
// no longer than n fails, since it has no room for the separator.
bool prv_path_ends_with(const char* path, const char* file, size_t n) {
    size_t len = std::strlen(path);
    if (len <= n) return false;
    return std::strncmp(path + len - n, file, n) == 0 && (path[len - n - 1] == '/' || path[len - n - 1] == '\\');
}

// Step 12 and 13: the checks of animations, effects and `set` directives.
bool prv_check_set(PELUparser* p, PELUelementHandle h) {
    // Carries out a `set` element: finds an earlier sibling by `href`, decodes the new value and
    // writes it to the named attribute. It returns false on success as well as on error, so
    // process_save_elem deletes the directive either way.
    PELUview* view = p->view;
    PELUelementOffset off;
    uint8_t* r = prv_rec(view, h, &off);
    if (!(pelu_rd32(r) & PELU_ELEM_STATE_SELF_CLOSED)) prv_report(view, h, "Unclosed element", "set");
    if (p->parent == 0) {
        prv_report(view, h, "Illegal element", "set");
        return false;
    }
    // The three strings are copied out of the record because later calls can edit the buffer and
    // move it. Each local array has one byte more than its field, so a field filled to its last
    // byte still ends in NUL.
    char href[97], name[41], to[513];
    std::memcpy(href, r + 32, 96);
    href[96] = '\0';
    std::memcpy(name, r + 128, 40);
    name[40] = '\0';
    std::memcpy(to, r + 168, 512);
    to[512] = '\0';
    if (href[0] == '\0') {
        prv_report(view, h, "Undefined attribute", "href");
        return false;
    }
    if (name[0] == '\0') {
        prv_report(view, h, "Undefined attribute", "attributeName");
        return false;
    }
    PELUelementOffset poff;
    uint8_t* pr = prv_rec(view, static_cast<PELUelementHandle>(p->parent), &poff);
    PELUelementOffset first = poff + pelu_rec_own(pr);
    // The search runs from the parent's first child up to this directive, so it can't reach
    // elements that come later. When the directive is itself the first child, `first` equals `off`
    // and the search is skipped.
    PELUelementOffset target =
        first < off ? find_relative_svgml_elem(view, first, off, PELU_FIND_SIBLINGS, 0, href) : PELUundefined;
    if (target == PELUundefined) {
        prv_report(view, h, "Could not find element", href);
        return false;
    }
    PELUelementHandle t = create_temporary_xml_elem_handle(view, target);
    PELUattributeHandle d = create_xml_elem_attribute_handle_by_name(view, t, name, std::strlen(name));
    if (d == 0) {
        prv_report(view, h, "Unknown attribute", name);
        return false;
    }
    size_t n = std::strlen(to);
    // The text buffer attribute receives its characters undecoded. For other attributes the string
    // is decoded first, and a negative result leaves the raw text in place for the attribute
    // parser.
    if (pelu_attr_id(d) != kpelu_attr_text_buffer) {
        char decoded[513];
        int32_t m = parse_svgml_string(view, decoded, sizeof(decoded), to, static_cast<int32_t>(n));
        if (m >= 0) {
            std::memcpy(to, decoded, static_cast<size_t>(m) + 1);
            n = static_cast<size_t>(m);
        }
    }
    parse_and_set_xml_elem_attribute(view, t, d, to, n);
    return false;  // a directive: never kept
}

// Ties an animation to a field of its parent by storing the byte offset of the animated value in
// PELU_ANIM_FIELD. Returning false makes the caller delete the element. An unclosed animation is
// reported, but that alone does not reject it.
bool prv_check_animation(PELUparser* p, PELUelementHandle h, uint32_t index) {
    PELUview* view = p->view;
    uint8_t* r = prv_rec(view, h);
    const char* tag = prv_tag(pelu_rec_kind(r));
    if (!(pelu_rd32(r) & PELU_ELEM_STATE_SELF_CLOSED)) prv_report(view, h, "Unclosed element", tag);
    const uint8_t* parent = p->parent != 0 ? prv_rec(view, static_cast<PELUelementHandle>(p->parent)) : nullptr;
    if (prv_is_transform_animation(index)) {
        if (parent == nullptr) {
            prv_report(view, h, "Illegal element", tag);
            return false;
        }
        PELUattributeHandle transform = resolve_xml_attribute_handle(parent, kpelu_attr_transform);
        // A transform animation may leave out its attribute name, and the parent's `transform` is
        // then filled in. The record is read again afterwards because setting an attribute is an
        // edit that can move it.
        if (pelu_rd32(r + PELU_ANIM_TARGET) == 0) {
            if (transform == 0) {
                prv_report(view, h, "Cannot animate attribute", "transform");
                return true;
            }
            set_xml_elem_attribute(view, h, kpelu_attr_attributeName, &transform, 4);
            r = prv_rec(view, h);
        }
        if (index == ki_animate_transform) {
            prv_report(view, h, "Undefined attribute", "attributeType");
            return false;
        }
        // Selects the component inside the transform value by byte distance: translate at 0,
        // rotate at 12, and the remaining kind at 28. If the transform started at byte 64 of the
        // parent, a rotation would be stored as field 76.
        uint32_t part = index == ki_translate ? 0 : index == ki_rotate ? 12 : 28;
        PELUattributeHandle target = pelu_rd32(r + PELU_ANIM_TARGET);
        pelu_wr32(r + PELU_ANIM_FIELD, pelu_attr_offset(target) + part);
        return true;
    }
    PELUattributeHandle target = pelu_rd32(r + PELU_ANIM_TARGET);
    if (target == 0) {
        prv_report(view, h, "Undefined attribute", "attributeName");
        return false;
    }
    // The target is resolved against the parent's record, as the same attribute may sit at another
    // offset or be absent there. Without a parent the check is skipped and the field offset is not
    // written.
    if (parent != nullptr) {
        if (resolve_xml_attribute_handle(parent, target) == 0) {
            // Attribute ids count from 1 while the name table is indexed from 0, hence the minus
            // one.
            const char* name = get_xml_attribute_name(pelu_attr_id(target) - 1);
            prv_report(view, h, "Invalid value", name != nullptr ? name : "");
            return false;
        }
        pelu_wr32(r + PELU_ANIM_FIELD, pelu_attr_offset(resolve_xml_attribute_handle(parent, target)));
    }
    return true;
}

// Step 7: the per-instance data area of the container kinds.
// The widget class of a record's type: its kind (2 a composite class, 1 a plain
// widget type, 0 none), its own data size and the total with its bases.
struct tPrvWidgetClass {
    int32_t kind;
    uint32_t own;
    uint32_t total;
};

// Asks the glue's type callback about the type id at byte 20 of interaction records. With no type
// or no callback the result is all zeros, meaning no class. `total` is filled for composite
// classes (kind 2) and stays 0 for plain widget types, so check `kind` before using it.
tPrvWidgetClass prv_widget_class(PELUview* view, const uint8_t* r) {
    tPrvWidgetClass c{0, 0, 0};
    uint32_t type = (pelu_rec_kind(r) & PELU_KIND_INTERACTION) ? pelu_rd16(r + 20) : 0;
    PELUtypeHandleToTypeCallback to_type = glueGetTypeHandleToTypeCallback(view->glue);
    if (type == 0 || to_type == nullptr) return c;
    void* handler = nullptr;
    const char* base = nullptr;
    to_type(view, type, &c.kind, &handler, &c.own, &base);
    if (c.kind == 2) {
        int32_t kind = 0;
        uint32_t origin = 0;
        // If the sum over the bases can't be calculated, the class's own size stands in for the
        // total.
        if (calculate_svgml_elem_data_size(view, r, &kind, &c.total, &origin) != 0) c.total = c.own;
    }
    return c;
}

// Settles the size at byte 104 and grows the record to hold the data. A composite class decides
// the size, otherwise the referenced symbol supplies a missing one, otherwise the element's own
// attribute stands. `data_size` is what gets stored and `needed` is what gets allocated, and they
// differ when a class has bases. Returning false makes the caller delete the element.
bool prv_size_data(PELUview* view, PELUelementHandle h, PELUview* ref_view, PELUelementHandle ref) {
    uint8_t* r = prv_rec(view, h);
    int32_t data_size = static_cast<int16_t>(pelu_rd16(r + 104));
    int32_t needed = data_size;
    tPrvWidgetClass cls = prv_widget_class(view, r);
    r = prv_rec(view, h);
    const uint8_t* rr = ref != 0 ? prv_rec(ref_view, ref) : nullptr;
    int32_t ref_size = rr != nullptr ? static_cast<int16_t>(pelu_rd16(rr + 104)) : 0;
    // The class's own size wins over a `data-size` written in the markup. A differing positive
    // value is reported and then overwritten.
    if (cls.kind == 2) {
        if (data_size > 0 && static_cast<uint32_t>(data_size) != cls.own)
            prv_report(view, h, "Invalid attribute", "data-size");
        data_size = static_cast<int32_t>(cls.own);
        needed = static_cast<int32_t>(cls.total);
        pelu_wr16(r + 104, static_cast<uint16_t>(data_size));
    } else if (ref_size > 0) {
        if (data_size <= 0) {
            if (cls.kind == 1) prv_report(view, h, "Conflicting use of attribute", "data-size");
            tPrvWidgetClass ref_cls = prv_widget_class(ref_view, rr);
            r = prv_rec(view, h);
            data_size = ref_size;
            // The element stores the symbol's own size but allocates the total with bases if the
            // symbol has a composite class, so that inherited data has room too.
            needed = ref_cls.kind == 2 ? static_cast<int32_t>(ref_cls.total) : ref_size;
            pelu_wr16(r + 104, static_cast<uint16_t>(data_size));
        } else if (data_size != ref_size) {
            prv_report(view, h, "Conflicting use of attribute", "data-size");
        }
    }
    // Rejects totals above 352, totals smaller than the part they should contain, and negative
    // sizes. The stored size is cleared first, so the record doesn't keep a size it has no room
    // for.
    if (needed > static_cast<int32_t>(k_data_size_max) || needed < data_size || needed < 0) {
        pelu_wr16(r + 104, 0);
        prv_report(view, h, "Invalid value", "data-size");
        return false;
    }
    if (needed == 0) return true;
    // The data area ends in whole words; the rendering surface id stays the
    // record's last word, after the data, and the record never shrinks below
    // its kind's own size.
    const uint32_t surface_id = pelu_rd32(pelu_viewport_surface(r));
    // Rounds 112 plus the data up to a multiple of four and adds one word for the surface id. Ten
    // bytes of data give (10 + 115) & ~3 = 124, plus 4, so 128.
    uint32_t size = ((static_cast<uint32_t>(needed) + 115) & ~3u) + 4;
    if (size < k_viewport_record) size = k_viewport_record;
    if (size != pelu_rec_own(r) && resize_xml_elem_in_svgml_buffer(view, h, size) != 0) {
        glueReportError(PELU_ERR_NO_MEMORY, "realloc_svg_elem", 2330);
        return false;
    }
    r = prv_rec(view, h);
    for (uint32_t i = 0; i + 4 <= static_cast<uint32_t>(needed); i += 4) pelu_wr32(r + k_data_area + i, 0x80000000u);
    pelu_wr32(pelu_viewport_surface(r), surface_id);
    return true;
}

// Follows a `link` element; the link itself is always deleted.
void prv_follow_link(PELUparser* p, PELUelementHandle h) {
    // Reads what it needs from the link's record, deletes the link, then acts on `rel`: a script
    // is just noted by name, while style sheets, imports and autotests are parsed in place. Errors
    // are reported and parsing of the outer document goes on.
    PELUview* view = p->view;
    uint8_t* r = prv_rec(view, h);
    bool closed = (pelu_rd32(r) & PELU_ELEM_STATE_SELF_CLOSED) != 0;
    // These values and the name id must be taken now, because the record is gone after the
    // deletion below.
    uint8_t rel = r[29];
    uint8_t media = r[30];
    uint32_t id = prv_id_name(r);
    // the link goes first: imported elements land where it stood
    delete_svgml_elem_to_end(view, h);
    auto report = [&](const char* message, const char* subject) {
        report_parse_error(view, id, PELU_ERR_INVALID, message, subject, -1);
    };
    if (!closed) {
        report("Unclosed element", "link");
        return;
    }
    if (rel == 0x80) {
        report("Undefined attribute", "rel");
        return;
    }
    if (rel != k_rel_stylesheet && rel != k_rel_javascript && rel != k_rel_import && rel != k_rel_autotest) {
        report("Invalid attribute", "rel");
        return;
    }
    if (p->name[0] == '\0') {
        report("Undefined attribute", "href");
        return;
    }
    char resolved[PELU_PARSER_NAME];
    char saved_path[sizeof(view->data->name)];
    // The document's path is replaced during a nested file, so that links inside it resolve
    // against that file's own location. This copy restores it afterwards.
    std::memcpy(saved_path, view->data->name, sizeof(saved_path));
    if (make_svgml_path(saved_path, p->name, resolved, sizeof(resolved)) != 0 ||
        create_svgml_name(view, saved_path) == 0) {
        report("Too big string", resolved);
        return;
    }
    // A media condition that came out false drops the link silently, but only after its attributes
    // and path have been checked.
    if (media == kPeluMediaFalse) return;
    if (rel == k_rel_javascript) {
        view->data->script = static_cast<uint16_t>(create_svgml_name(view, resolved));
        return;
    }
    // Autotest links are ignored unless glue flag 21 is set. When it is set, they are read in the
    // same state as an import.
    if (rel == k_rel_autotest && !glueGetFlag(view->glue, 21)) return;
    // an import or a style sheet: parse the file into this document at the current position
    int32_t saved_line = p->line;
    // From here until the path and line are restored, the parser's position describes the nested
    // file, so errors inside it are reported with that file's lines.
    std::strncpy(view->data->name, resolved, sizeof(view->data->name) - 1);
    p->line = 1;
    // A style sheet is parsed as the content of a style sheet and other files as ordinary element
    // content. The pushed state is what makes the same reader accept both.
    pelu_fsm_push(p, rel == k_rel_stylesheet ? get_svgml_style_sheet_state() : get_svgml_content_state());
    // The depth is recorded after the push, so `depth - 1` below returns to the level before it,
    // whatever the nested file left on the stack.
    int32_t depth = p->depth;
    int32_t status = read_and_parse_svgml_file(view);
    p->depth = depth > 0 ? depth - 1 : 0;
    std::memcpy(view->data->name, saved_path, sizeof(saved_path));
    p->line = saved_line;
    // A file that doesn't exist is reported as a bad value in the markup, while other failures go
    // to the glue with their status.
    if (status == PELU_ERR_NO_ENTRY) {
        report_parse_error(view, 0, PELU_ERR_INVALID, "Invalid value", resolved, -1);
    } else if (status != 0) {
        glueReportError(status, "process_save_elem", 2480);
    }
}

}  // namespace

// These kinds may refer to a symbol and carry per-instance data. process_save_elem uses this test
// for both decisions, so adding a kind here also subjects its records to the layout used by
// prv_size_data.
bool is_svgml_viewport_kind(uint32_t kind) {
    uint32_t i = prv_index(kind);
    return i == ki_canvas || i == ki_mask || i == ki_svg || i == ki_symbol || i == ki_use || i == ki_usemask;
}

// Stretches the element's subtree to the end of the document before removing it, so whatever was
// appended after it goes too. An element at 400 in a document ending at 620 gets a subtree of 220
// bytes. Use it only on the element read last, or later siblings are lost.
int32_t delete_svgml_elem_to_end(PELUview* view, PELUelementHandle handle) {
    PELUelementOffset off;
    uint8_t* r = prv_rec(view, handle, &off);
    if (r == nullptr) return PELU_ERR_INVALID;
    pelu_wr32(r + PELU_REC_SUBTREE, view->end - off);
    return remove_xml_elem_from_svgml_buffer(view, handle);
}

// Finds an element of `kind` by "#id" or "file#id" and returns its document with a temporary
// handle. Both outputs are cleared first, so they are null and 0 on failure. The handle belongs to
// the returned document, which may not be the one passed in.
int32_t find_svgml_symbol(PELUview* view, uint32_t kind, const char* name, PELUview** out_view,
                          PELUelementHandle* out_handle) {
    if (out_view != nullptr) *out_view = nullptr;
    if (out_handle != nullptr) *out_handle = 0;
    if (view == nullptr || name == nullptr) return PELU_ERR_INVALID;
    PELUview* doc = view;
    const char* id = name;
    if (name[0] != '#') {
        const char* hash = std::strchr(name, '#');
        if (hash == nullptr) return PELU_ERR_INVALID;
        doc = nullptr;
        // A name with a file part is looked up among the openers, nearest first. The view itself
        // is not tried, and if the matching document lacks the id there is no fallback.
        for (PELUview* v = view->opener; v != nullptr; v = v->opener) {
            if (prv_path_ends_with(v->data->name, name, static_cast<size_t>(hash - name))) {
                doc = v;
                break;
            }
        }
        if (doc == nullptr) return PELU_ERR_INVALID;
        id = hash;
    }
    PELUelementOffset off = find_relative_svgml_elem(doc, 0, 0, PELU_FIND_FOLLOWING, kind, id);
    // A plain "#id" missing from this document gets a second try in the outermost opener.
    // Documents between the two are not searched.
    if (off == PELUundefined && doc == view) {
        doc = prv_outermost_opener(view);
        if (doc == nullptr) return PELU_ERR_INVALID;
        off = find_relative_svgml_elem(doc, 0, 0, PELU_FIND_FOLLOWING, kind, id);
    }
    if (off == PELUundefined) return PELU_ERR_INVALID;
    if (out_view != nullptr) *out_view = doc;
    if (out_handle != nullptr) *out_handle = create_temporary_xml_elem_handle(doc, off);
    return 0;
}

int32_t use_svgml_symbol(PELUview* view, PELUelementHandle element, PELUview* other, PELUelementHandle referenced,
                         int32_t apply) {
    (void)apply;
    // Completes `element` from `referenced`: identity for mask and filter instances, then
    // attributes still undefined, then copies of the children. Values already set on the element
    // win. The two may live in different documents, so name ids are re-created rather than copied.
    PELUelementOffset eoff, roff;
    uint8_t* e = prv_rec(view, element, &eoff);
    const uint8_t* r = prv_rec(other, referenced, &roff);
    if (e == nullptr || r == nullptr) return PELU_ERR_INVALID;
    uint32_t ekind = pelu_rec_kind(e);
    uint32_t rkind = pelu_rec_kind(r);
    uint32_t ei = prv_index(ekind);
    bool instance = ei == ki_usemask || ekind == PELU_KIND_USEFILTER;
    // Instances made by add_use_elem start without a name of their own, so they take the
    // referenced element's names and apply-style state outright.
    if (instance) {
        pelu_wr16(e + 14, static_cast<uint16_t>(prv_rename(view, other, pelu_rd16(r + 14))));
        pelu_wr16(e + 16, static_cast<uint16_t>(prv_rename(view, other, pelu_rd16(r + 16))));
        pelu_wr32(e, (pelu_rd32(e) & ~PELU_ELEM_APPLY_MASK) | (pelu_rd32(r) & PELU_ELEM_APPLY_MASK));
    }
    if ((ekind & PELU_KIND_CORE) && (rkind & PELU_KIND_CORE) && pelu_rd16(e + 18) == 0) {
        pelu_wr16(e + 18, static_cast<uint16_t>(prv_rename(view, other, pelu_rd16(r + 18))));
    }
    if (ekind != PELU_KIND_USEFILTER) {
        // every attribute the element has not set takes the referenced value
        for (uint32_t bit = 3; bit < 64; bit++) {
            PELUattributeHandle d = get_xml_elem_style_bit_attribute(rkind, bit, r);
            // Style bits are walked until the first one without an attribute, so a gap would end
            // the copy early.
            if (d == 0) break;
            uint32_t type = pelu_attr_type(d);
            // Text and path values are given size 0 and skipped here rather than copied as raw
            // bytes.
            uint32_t size = type == kpelu_type_text || type == kpelu_type_path ? 0 : get_datatype_size(d);
            uint32_t at = pelu_attr_offset(d);
            // Copying needs the same descriptor on both sides, since the offset taken from the
            // referenced kind is used to write into the element's record.
            if (size == 0 || get_xml_elem_style_bit_attribute(ekind, bit, e) != d) continue;
            if (!is_xml_elem_attribute_undefined(view, element, d) ||
                is_xml_elem_attribute_undefined(other, referenced, d)) {
                continue;
            }
            e = prv_rec(view, element);
            r = prv_rec(other, referenced);
            // Type values up to 0xFF00 are treated as name ids and re-created in this document.
            // Larger ones are copied unchanged.
            if (type == kpelu_type_name || (type == kpelu_type_type && pelu_rd16(r + at) <= 0xFF00)) {
                // Creating a name can move the buffer, so both pointers are fetched again before
                // the write.
                uint32_t id = prv_rename(view, other, pelu_rd16(r + at));
                e = prv_rec(view, element);
                r = prv_rec(other, referenced);
                pelu_wr16(e + at, static_cast<uint16_t>(id));
            } else {
                std::memcpy(e + at, r + at, size);
            }
        }
        e = prv_rec(view, element);
        r = prv_rec(other, referenced);
    }
    // The subtree size includes the record itself. A subtree of 500 bytes with a record of 120
    // leaves 380 bytes of children, and 0 means there is nothing to copy.
    uint32_t children = pelu_rec_subtree(r) - pelu_rec_own(r);
    if (children == 0) return 0;
    // the element is the last one read: its subtree reaches the document's end
    if (copy_elems_to_svgml_buffer(view, view->end, eoff, other, roff + pelu_rec_own(r), children) != 0) {
        return PELU_ERR_INVALID;
    }
    return 0;
}

// Appends an instance of a mask or filter as the last child of `element` and fills it from the
// definition. A failed lookup adds nothing and is not reported here, which leaves the message to
// the caller.
int32_t add_use_elem(PELUview* view, PELUelementHandle element, const char* name, int32_t apply,
                     uint32_t referenced_kind, uint32_t new_kind) {
    PELUview* doc = nullptr;
    PELUelementHandle ref = 0;
    if (find_svgml_symbol(view, referenced_kind, name, &doc, &ref) != 0) return PELU_ERR_INVALID;
    // The top twelve bits of the referenced element's first word are carried over into the new
    // record.
    uint32_t flags = pelu_rd32(prv_rec(doc, ref)) & 0xFFF00000u;
    PELUelementHandle h = alloc_xml_elem_to_svgml_buffer(view, view->end, element, new_kind | flags);
    if (h == 0) return glueReportError(PELU_ERR_NO_MEMORY, "add_use_elem", 2150), PELU_ERR_NO_MEMORY;
    int32_t status = use_svgml_symbol(view, h, doc, ref, apply);
    // A partly filled instance is removed together with children already appended, so the caller
    // finds the element as it was.
    if (status != 0) delete_svgml_elem_to_end(view, h);
    return status;
}

// Finishes the element whose start tag has just been read: checks its place, resolves its symbol,
// applies styles, sizes its data, adds mask and filter instances, then keeps or deletes it. The
// element must still be last in the buffer, because children are appended at the document's end
// and deletion runs to that end. Invalid markup is reported and still returns 0.
int32_t process_save_elem(PELUparser* p) {
    if (p == nullptr) return PELU_ERR_INVALID;
    PELUview* view = p->view;
    if (p->element == 0) {
        // an unknown element is read to its end and thrown away; its children land in its parent
        p->kind = PELU_PARSER_BETWEEN_TAGS;
        return 0;
    }
    // Temporary handles created from here on are released together by the matching call at the
    // end, so paths after this point must not return early.
    uint32_t marker = create_temporary_handle_stack(view->glue);
    if (marker == PELU_HANDLE_STACK_NONE) return PELU_ERR_INVALID;
    auto h = static_cast<PELUelementHandle>(p->element);
    p->element = 0;
    uint8_t* r = prv_rec(view, h);
    uint32_t kind = pelu_rec_kind(r);
    uint32_t index = prv_index(kind);
    const char* tag = prv_tag(kind);
    bool keep = true;
    bool top = p->parent == 0;
    // Top-level rules.
    if (top) {
        if ((kind & PELU_KIND_CORE) && pelu_rd16(r + 14) == 0) {
            if (!glueGetFlag(view->glue, 13)) prv_report(view, h, "Unnamed top-level element", tag);
            // The placeholder name is assigned even when flag 13 suppresses the message.
            uint32_t id = create_svgml_name(view, "unnamed");
            r = prv_rec(view, h);
            pelu_wr16(r + 14, static_cast<uint16_t>(id));
        }
        if (index != ki_svg && index != ki_use) prv_report(view, h, "Illegal top-level element", tag);
    }
    bool in_definitions =
        prv_is_definition_container(index) || p->definition_depth != static_cast<int32_t>(PELUundefined);
    int32_t apply = in_definitions ? 0 : 1;
    // The symbol reference.
    PELUview* ref_view = nullptr;
    PELUelementHandle ref = 0;
    bool refers = is_svgml_viewport_kind(kind);
    // An unresolved symbol is reported but does not reject the element, which continues as if it
    // had no reference.
    if (refers && p->name[0] != '\0' && find_svgml_symbol(view, PELU_KIND_SYMBOL, p->name, &ref_view, &ref) != 0) {
        prv_report(view, h, "Could not find symbol", p->name);
        ref = 0;
    }
    if (index == ki_style) {
        // a style without a usable selector is not kept
        keep = finish_style_elem(view, h) == 0;
    } else if (index != ki_link) {
        // Apply-style state.
        r = prv_rec(view, h);
        uint32_t state = (pelu_rd32(r) & PELU_ELEM_APPLY_MASK) >> PELU_ELEM_APPLY_SHIFT;
        if (state == kpelu_apply_unset) {
            // An unset state comes from the referenced symbol first, otherwise from the parent.
            // Definition containers don't take it from their parent.
            const uint8_t* from = ref != 0 ? prv_rec(ref_view, ref)
                                  : !prv_is_definition_container(index) && p->parent != 0
                                      ? prv_rec(view, static_cast<PELUelementHandle>(p->parent))
                                      : nullptr;
            if (from != nullptr) state = (pelu_rd32(from) & PELU_ELEM_APPLY_MASK) >> PELU_ELEM_APPLY_SHIFT;
            pelu_wr32(r, (pelu_rd32(r) & ~PELU_ELEM_APPLY_MASK) | (state << PELU_ELEM_APPLY_SHIFT));
        }
        // Styles are matched now for at-parse and unset states, and for at-use when the element is
        // outside a definition.
        if (state == kpelu_apply_at_parse || state == kpelu_apply_unset || (state == kpelu_apply_at_use && apply)) {
            is_matching_style(view, get_xml_elem_handle_offset(view, h));
        }
        // Per-instance data.
        if (is_svgml_viewport_kind(kind) && !prv_size_data(view, h, ref_view, ref)) keep = false;
        // Mask and filter references.
        r = prv_rec(view, h);
        if (keep && (kind & PELU_KIND_PRESENTATION) && pelu_rd16(r + 44) != 0) {
            // The stored id has no '#', but the symbol search needs one to treat the name as
            // local. The buffer has room for '#', the longest name and the NUL.
            char name[PELU_NAME_MAX_LENGTH + 2] = "#";
            std::strncat(name, get_svgml_name_string(view, pelu_rd16(r + 44)), PELU_NAME_MAX_LENGTH);
            if (add_use_elem(view, h, name, apply, PELU_KIND_MASK, PELU_KIND_USEMASK) != 0) {
                // Clearing the reference leaves the element usable without a mask, and the filter
                // below is treated the same way.
                pelu_wr16(prv_rec(view, h) + 44, 0);
                prv_report(view, h, "Could not find mask", name + 1);
            }
        }
        r = prv_rec(view, h);
        if (keep && (index == ki_canvas || index == ki_svg || index == ki_use || index == ki_symbol) &&
            pelu_rd16(r + 62) != 0) {
            char name[PELU_NAME_MAX_LENGTH + 2] = "#";
            std::strncat(name, get_svgml_name_string(view, pelu_rd16(r + 62)), PELU_NAME_MAX_LENGTH);
            if (add_use_elem(view, h, name, apply, PELU_KIND_FILTER, PELU_KIND_USEFILTER) != 0) {
                pelu_wr16(prv_rec(view, h) + 62, 0);
                prv_report(view, h, "Could not find filter", name + 1);
            }
        }
        // Completion from the symbol.
        if (keep && ref != 0 && index != ki_svg && use_svgml_symbol(view, h, ref_view, ref, apply) != 0) {
            prv_report(view, h, "Invalid value", p->name);
            keep = false;
        }
        if (keep && index == ki_use && p->name[0] == '\0') prv_report(view, h, "Undefined attribute", "href");
        // Text buffers sized by text-length.
        r = prv_rec(view, h);
        if (keep && get_text_buffer_offset(kind) != 0) {
            uint32_t length = pelu_rd16(r + 70);
            // The buffer is sized one larger than the attribute, so a text-length of 20 asks for
            // 21. The value 0x8000 skips the resize.
            if (length != 0x8000 && resize_text_elem(view, h, length + 1) != 0) {
                prv_report(view, h, "Invalid value", "text-length");
                keep = false;
            }
        }
        // Animations, effects and directives.
        if (keep && (prv_is_animation(index) || prv_is_transform_animation(index)))
            keep = prv_check_animation(p, h, index);
        if (keep && index == ki_fe_blur) {
            const uint8_t* pr = p->parent != 0 ? prv_rec(view, static_cast<PELUelementHandle>(p->parent)) : nullptr;
            if (pr == nullptr || prv_index(pelu_rec_kind(pr)) != ki_filter) {
                prv_report(view, h, "Effect is a not a direct child of <filter> at", tag);
                keep = false;
            }
        }
        if (keep && index == ki_set) keep = prv_check_set(p, h);
        // Defaults that depend on the tree.
        r = prv_rec(view, h);
        if (keep && index == ki_text_area && pelu_rd32(r + 80) == 0x80000000u) pelu_wr32(r + 80, 0x640000);
        if (keep && (kind & PELU_KIND_CORE) && pelu_rd16(r + 16) == 0) {
            // Walks up through the parents and copies the word at byte 16 from the nearest core
            // ancestor that has one.
            for (PELUelementOffset a = pelu_rec_parent(r); a != PELUundefined;) {
                const uint8_t* ar = get_svgml_buffer_pointer(view, a);
                if (ar == nullptr) break;
                if ((pelu_rec_kind(ar) & PELU_KIND_CORE) && pelu_rd16(ar + 16) != 0) {
                    pelu_wr16(prv_rec(view, h) + 16, pelu_rd16(ar + 16));
                    break;
                }
                a = pelu_rec_parent(ar);
            }
        }
    }
    // Keeping or deleting.
    if (index == ki_link) {
        prv_follow_link(p, h);
    } else if (!keep) {
        delete_svgml_elem_to_end(view, h);
    } else if (!(pelu_rd32(prv_rec(view, h)) & PELU_ELEM_STATE_SELF_CLOSED)) {
        // An element left open becomes the parent of what follows. The handle of the previous
        // parent is released because the parser holds one parent handle at a time.
        if (p->parent != 0) delete_xml_elem_handle(view, static_cast<PELUelementHandle>(p->parent));
        p->parent = h;
        p->open_count++;
        // Records the level of the outermost definition container. Nested containers leave it
        // alone, so the inner ones don't shift the point where definitions began.
        if (prv_is_definition_container(index) && p->definition_depth == static_cast<int32_t>(PELUundefined)) {
            p->definition_depth = p->open_count;
        }
    } else {
        // A self-closed element stays in the buffer but can't have children, so its handle is
        // given up and the parent is unchanged.
        delete_xml_elem_handle(view, h);
    }
    p->kind = PELU_PARSER_BETWEEN_TAGS;
    delete_temporary_handle_stack(view->glue, marker);
    return 0;
}
