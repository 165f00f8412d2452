// Element search and access.
#include "source/pelu/libpelu/svgml/svgml_search.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/svgml/svgml.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_datatypes.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"

namespace {

// Finds element records by id path, kind or document order, reads names out of them, and picks
// views out of the stacked view list. Records lie one after another in a view's buffer, an element
// before its descendants, so adding a record's own size leads to its first child and adding its
// subtree size skips everything below it; the searches are built from these two steps. prv_find
// serves the path searches, while prv_elem vets single records for the stepping and reading calls.
// Nothing here changes a record or a view.
enum ePrvWalk { kprv_siblings, kprv_named, kprv_all };

// Points into the caller's path and is not terminated at its end, so comparisons need the length
// too. A slash means another segment follows, even an empty one: "a/" gives "a" with last false,
// then an empty last segment.
struct tPrvSegment {
    const char* text;
    size_t length;
    bool last;
};

// The next segment of a path at p (segments are separated by '/').
tPrvSegment prv_segment(const char* p) {
    const char* slash = std::strchr(p, '/');
    size_t n = slash != nullptr ? static_cast<size_t>(slash - p) : std::strlen(p);
    return {p, n, slash == nullptr};
}

// A search for one of these kinds still enters elements of that kind, but passes over the other
// two.
bool prv_skips_definitions(uint32_t kind, uint32_t sought) {
    return kind != sought && (kind == PELU_KIND_STYLE || kind == PELU_KIND_SYMBOL || kind == 0x87413);
}

// How a walk tells the elements a segment names: by their id's name entry,
// looked up once (a view's name table holds each text once), or, for an empty
// segment, by the text of their id.
struct tPrvSought {
    bool by_text;
    bool named;  // the view's names hold the segment's text (else no id is it)
    uint32_t name;
};

// Resolving the text once lets the walk compare 16-bit numbers instead of strings. Text longer
// than the buffer, or a name entry too wide for the id field, falls back to comparing text.
tPrvSought prv_sought(PELUview* view, const tPrvSegment& seg) {
    if (seg.length == 0 || seg.length > PELU_NAME_MAX_LENGTH) return {true, false, 0};
    char text[PELU_NAME_MAX_LENGTH + 1];
    std::memcpy(text, seg.text, seg.length);
    text[seg.length] = '\0';
    const uint32_t name = find_svgml_name(view, text);
    if (name > 0xFFFF) return {true, false, 0};  // beyond what a record's id field holds
    return {false, name != PELU_NAME_NONE, name};
}

// Scans [from, to) in document order and returns the first match. An inner segment that matches
// recurses into that element with the rest of the path; when this fails the scan goes on, so a
// later element with the same id still gets its chance. For "a/b" with two elements "a" of which
// only the second holds "b", that "b" is found.
PELUelementOffset prv_find(PELUview* view, PELUelementOffset from, PELUelementOffset to, ePrvWalk walk, uint32_t kind,
                           const char* path) {
    tPrvSegment seg = prv_segment(path);
    const tPrvSought sought = prv_sought(view, seg);
    for (PELUelementOffset off = from; off < to && off < view->end;) {
        const uint8_t* r = get_svgml_buffer_pointer(view, off);
        if (r == nullptr) return PELUundefined;
        uint32_t own = pelu_rec_own(r);
        uint32_t subtree = pelu_rec_subtree(r);
        // A zero own size would leave off in place and loop forever, and a subtree smaller than
        // its own record would step into the middle of that record.
        if (own == 0 || subtree < own) return PELUundefined;
        uint32_t k = pelu_rec_kind(r);
        const bool core = (k & PELU_KIND_CORE) != 0;
        bool same = false;
        const char* id = nullptr;  // the id's text, read only where it is needed
        if (sought.by_text || walk == kprv_named) {
            id = core ? get_svgml_name_string(view, pelu_rd16(r + 14)) : "";
        }
        if (sought.by_text) {
            same = std::strlen(id) == seg.length && std::strncmp(id, seg.text, seg.length) == 0;
        } else {
            same = sought.named && core && pelu_rd16(r + 14) == sought.name;
        }
        // Comes before the path recursion, so a path cannot lead into a skipped definition: for
        // "sym/part" with sym a symbol, seg.last is false and the whole subtree is stepped over.
        if (prv_skips_definitions(k, kind)) {
            // the definition itself may be the one named; what it holds is not searched
            if (same && seg.last && kind == 0) return off;
            off += subtree;
            continue;
        }
        if (same && !seg.last) {
            PELUelementOffset found = prv_find(view, off + own, off + subtree, walk == kprv_all ? kprv_all : walk, kind,
                                               seg.text + seg.length + 1);
            if (found != PELUundefined) return found;
        } else if (same && (kind == 0 || k == kind)) {
            return off;
        }
        // A named walk looks through elements without an id, as if their children stood in their
        // place, but does not enter those with one. The order of the tests matters: id is read
        // here only in the named walk, for which it was fetched above.
        if (walk == kprv_siblings || (walk == kprv_named && id[0] != '\0'))
            off += subtree;
        else
            off += own;
    }
    return PELUundefined;
}

}  // namespace

// Start 0 stands for the whole document, and end 0 for the end of the start element's subtree or
// of the document. Leading "./" pairs and then one '#' are dropped; "." alone gives the start
// element, whatever kind was asked for.
PELUelementOffset find_relative_svgml_elem(PELUview* view, PELUelementOffset start, PELUelementOffset end,
                                           uint32_t flags, uint32_t kind, const char* path) {
    if (view == nullptr || path == nullptr || view->cursor == nullptr || view->start == view->end) return PELUundefined;
    bool whole = start == 0;
    if (whole) start = view->start;
    const uint8_t* r = get_svgml_buffer_pointer(view, start);
    if (r == nullptr || pelu_rec_own(r) == 0) return PELUundefined;
    if (end == 0) end = whole ? view->end : start + pelu_rec_subtree(r);
    if (std::strcmp(path, ".") == 0) return start;
    while (path[0] == '.' && path[1] == '/') path += 2;
    if (path[0] == '#') path++;
    // When several flags are set, the first test that holds wins. Sibling and following searches
    // include the start element itself; the other two begin past its own record, at its first
    // child.
    if (flags & PELU_FIND_SIBLINGS) return prv_find(view, start, end, kprv_siblings, kind, path);
    if (flags & PELU_FIND_NAMED_CHILDREN) return prv_find(view, start + pelu_rec_own(r), end, kprv_named, kind, path);
    if (flags & PELU_FIND_FOLLOWING) return prv_find(view, start, end, kprv_all, kind, path);
    return prv_find(view, start + pelu_rec_own(r), end, kprv_all, kind, path);
}

// Kind 0 accepts a record of any kind. Unlike prv_elem this does not check the record's sizes, so
// a caller that steps by them has to guard against zero itself.
uint8_t* get_svgml_elem(PELUview* view, PELUelementOffset offset, uint32_t kind) {
    if (view == nullptr || offset < view->start || offset >= view->end) {
        return glueReportError(PELU_ERR_INVALID, "get_svgml_elem", 25), nullptr;
    }
    uint8_t* r = get_svgml_buffer_pointer(view, offset);
    if (r == nullptr) return nullptr;
    if (kind != 0 && pelu_rec_kind(r) != (kind & PELU_KIND_VALUE_MASK)) {
        return glueReportError(PELU_ERR_INVALID, "get_svgml_elem", 29), nullptr;
    }
    return r;
}

const char* get_svgelem_id(PELUview* view, PELUelementOffset offset) {
    // The special offsets are answered before the view is looked at, so they work with a null view
    // too.
    if (offset == PELUundefined) return "UNDEFINED";
    if (offset == 0xFFFFFFFFu) return "SYSTEM";
    if (offset == 0xFFFFFFFEu) return "APPLICATION";
    if (view == nullptr || view->cursor == nullptr) return "NULL";
    if (offset < view->start || offset >= view->end)
        return glueReportError(PELU_ERR_INVALID, "get_svgelem_id", 46), nullptr;
    const uint8_t* r = get_svgml_buffer_pointer(view, offset);
    if (r == nullptr) return glueReportError(PELU_ERR_INVALID, "get_svgelem_id", 46), nullptr;
    // The id sits just past the shared header and belongs to core elements; in other records those
    // bytes must not be read as a name.
    if (!(pelu_rec_kind(r) & PELU_KIND_CORE)) return "";
    return get_svgml_name_string(view, pelu_rd16(r + 14));
}

namespace {

constexpr uint32_t k_view_shown = 1u << 20;
constexpr uint32_t k_view_covers = 1u << 21;
// A bit of flags_a, unlike the two above, which are bits of flags_b.
constexpr uint32_t k_view_definitions = 1u << 1;
constexpr uint32_t k_type_handle = 20;
constexpr uint32_t k_class = 18;

bool prv_shown(const PELUview* v) { return (v->flags_b & k_view_shown) != 0; }
bool prv_covers(const PELUview* v) { return (v->flags_b & k_view_covers) != 0; }

// Callers may pass any view of the list. Null stays null, so their loops then do nothing.
PELUview* prv_top(PELUview* v) {
    while (v != nullptr && v->next != nullptr) v = v->next;
    return v;
}

// Reports nothing, so that each caller can report under its own name. The size checks guarantee
// that a step by own or subtree size moves forward.
const uint8_t* prv_elem(PELUview* view, PELUelementOffset offset) {
    if (view == nullptr || view->cursor == nullptr || offset < view->start || offset >= view->end) return nullptr;
    const uint8_t* r = get_svgml_buffer_pointer(view, offset);
    if (r == nullptr || pelu_rec_own(r) == 0 || pelu_rec_subtree(r) < pelu_rec_own(r)) return nullptr;
    return r;
}

}  // namespace

// To visit everything, pass each result back as current. Such a loop must stop both on
// PELUundefined, the normal end, and on 0, the reported failure.
PELUelementOffset get_next_svgml_elem(PELUview* view, PELUelementOffset parent, PELUelementOffset current,
                                      uint32_t kind, uint32_t flags) {
    if (view == nullptr || view->cursor == nullptr || view->start == view->end) {
        return glueReportError(PELU_ERR_INVALID, "get_next_svgml_elem", 39), 0;
    }
    PELUelementOffset end = view->end;
    if (parent == PELUundefined) {
        parent = view->start;
    } else {
        const uint8_t* pr = prv_elem(view, parent);
        if (pr == nullptr) return glueReportError(PELU_ERR_INVALID, "get_next_svgml_elem", 39), 0;
        end = parent + pelu_rec_subtree(pr);
    }
    if (current == PELUundefined) current = parent;
    if (current < parent || current >= end) return glueReportError(PELU_ERR_INVALID, "get_next_svgml_elem", 51), 0;
    const uint8_t* cr = prv_elem(view, current);
    if (cr == nullptr) return glueReportError(PELU_ERR_INVALID, "get_next_svgml_elem", 59), 0;
    bool siblings = (flags & PELU_NEXT_SIBLINGS) != 0;
    // From the parent the step is its own size even in a sibling walk, which would otherwise leave
    // the parent at once. With the parent at 100, own size 20 and subtree 80, the first child is
    // at 120; if that child's subtree is 30, the next sibling is at 150, and the walk ends at 180.
    PELUelementOffset off = current + ((siblings && current != parent) ? pelu_rec_subtree(cr) : pelu_rec_own(cr));
    while (off < end) {
        const uint8_t* r = prv_elem(view, off);
        if (r == nullptr) return glueReportError(PELU_ERR_INVALID, "get_next_svgml_elem", 72), 0;
        uint32_t k = pelu_rec_kind(r);
        bool match = kind == 0 || k == (kind & PELU_KIND_VALUE_MASK);
        if (match && (flags & PELU_NEXT_NAMED)) {
            match = (k & PELU_KIND_CORE) && get_svgml_name_string(view, pelu_rd16(r + 14))[0] != '\0';
        }
        // The kind bit is tested first, because the type handle is read only from records with the
        // interaction part.
        if (match && (flags & PELU_NEXT_TYPED))
            match = (k & PELU_KIND_INTERACTION) && pelu_rd16(r + k_type_handle) != 0;
        if (match) return off;
        off += siblings ? pelu_rec_subtree(r) : pelu_rec_own(r);
    }
    return PELUundefined;
}

// Splits "icons#home" into the document name "icons" and the id "home". A document whose name
// matches is returned even if it lacks the id, with offset left at PELUundefined, so callers must
// check offset as well as the view. With an empty name the walk goes on until a document holds the
// id.
PELUview* find_svgml_definition(PELUview* first, const char* reference, PELUelementOffset* offset) {
    if (offset != nullptr) *offset = PELUundefined;
    if (reference == nullptr) return nullptr;
    const char* hash = std::strchr(reference, '#');
    if (hash == nullptr) return nullptr;
    size_t name_length = static_cast<size_t>(hash - reference);
    for (PELUview* v = first; v != nullptr; v = v->opener) {
        if (!(v->flags_a & k_view_definitions)) continue;
        // The sibling flag compares the document's top-level elements, the first included, and
        // goes deeper only for further path segments.
        PELUelementOffset found = find_relative_svgml_elem(v, 0, 0, PELU_FIND_SIBLINGS, 0, hash + 1);
        if (name_length > 0) {
            // Comparing the lengths first keeps "icon" from matching a document named "icons".
            if (v->data == nullptr || std::strlen(v->data->name) != name_length ||
                std::strncmp(v->data->name, reference, name_length) != 0) {
                continue;
            }
        } else if (found == PELUundefined) {
            continue;
        }
        if (offset != nullptr) *offset = found;
        return v;
    }
    return nullptr;
}

const char* get_svgelem_class(PELUview* view, PELUelementOffset offset) {
    const uint8_t* r = prv_elem(view, offset);
    if (r == nullptr) return glueReportError(PELU_ERR_INVALID, "get_svgelem_class", 26), nullptr;
    if (!(pelu_rec_kind(r) & PELU_KIND_CORE)) return "";
    return get_svgml_name_string(view, pelu_rd16(r + k_class));
}

const char* get_svgelem_type(PELUview* view, PELUelementOffset offset) {
    const uint8_t* r = prv_elem(view, offset);
    if (r == nullptr) return glueReportError(PELU_ERR_INVALID, "get_svgelem_type", 26), nullptr;
    // Elements without the interaction part are looked up with handle 0.
    uint32_t handle = (pelu_rec_kind(r) & PELU_KIND_INTERACTION) ? pelu_rd16(r + k_type_handle) : 0;
    return get_svgml_name_or_type_string(view, handle);
}

PELUelementOffset get_svgelem_owner(PELUview* view, PELUelementOffset offset) {
    const uint8_t* r = prv_elem(view, offset);
    if (r == nullptr) return glueReportError(PELU_ERR_INVALID, "get_svgelem_owner", 25), PELUundefined;
    return pelu_rec_parent(r);
}

const char* get_xml_elem_id(PELUview* view, PELUelementHandle handle) {
    PELUelementOffset off = view != nullptr ? get_xml_elem_handle_offset(view, handle) : PELUundefined;
    // An unresolved handle is reported here; passed on, its offset would come back as the text
    // "UNDEFINED".
    if (off == PELUundefined) return glueReportError(PELU_ERR_INVALID, "get_xml_elem_id", 25), nullptr;
    return get_svgelem_id(view, off);
}

const char* get_xml_elem_class(PELUview* view, PELUelementHandle handle) {
    PELUelementOffset off = view != nullptr ? get_xml_elem_handle_offset(view, handle) : PELUundefined;
    if (off == PELUundefined) return glueReportError(PELU_ERR_INVALID, "get_xml_elem_class", 25), nullptr;
    return get_svgelem_class(view, off);
}

// Walks down from the top and stops at the first covering view. With shown views A, B and C from
// bottom to top, the result is B if only B covers; if none covers, lowest ends up as A.
PELUview* get_first_drawn_svgml_view(PELUview* view) {
    PELUview* lowest = nullptr;
    for (PELUview* v = prv_top(view); v != nullptr; v = v->previous) {
        if (!prv_shown(v)) continue;
        if (prv_covers(v)) return v;
        lowest = v;
    }
    return lowest;
}

// Shown views above that cover only part of the viewport do not count against it.
bool is_top_svgml_view(PELUview* view) {
    if (view == nullptr || !prv_shown(view)) return false;
    for (PELUview* v = view->next; v != nullptr; v = v->next) {
        if (prv_shown(v) && prv_covers(v)) return false;
    }
    return true;
}

PELUview* get_topmost_svgml_view(PELUview* view) {
    for (PELUview* v = prv_top(view); v != nullptr; v = v->previous) {
        if (prv_shown(v)) return v;
    }
    return nullptr;
}

// Hidden views in between are passed over, and the given view itself need not be shown.
PELUview* get_svgml_view_below(PELUview* view) {
    if (view == nullptr || prv_covers(view)) return nullptr;
    for (PELUview* v = view->previous; v != nullptr; v = v->previous) {
        if (prv_shown(v)) return v;
    }
    return nullptr;
}
