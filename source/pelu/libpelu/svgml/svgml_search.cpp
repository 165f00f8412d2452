// Element search and access.
#include "source/pelu/libpelu/svgml/svgml_search.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"

namespace {

enum ePrvWalk { kprv_siblings, kprv_named, kprv_all };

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

bool prv_skips_definitions(uint32_t kind, uint32_t sought) {
    return kind != sought && (kind == PELU_KIND_STYLE || kind == PELU_KIND_SYMBOL || kind == 0x87413);
}

PELUelementOffset prv_find(PELUview* view, PELUelementOffset from, PELUelementOffset to, ePrvWalk walk,
                           uint32_t kind, const char* path) {
    tPrvSegment seg = prv_segment(path);
    for (PELUelementOffset off = from; off < to && off < view->end;) {
        const uint8_t* r = get_svgml_buffer_pointer(view, off);
        if (r == nullptr) return PELUundefined;
        uint32_t own = pelu_rec_own(r);
        uint32_t subtree = pelu_rec_subtree(r);
        if (own == 0 || subtree < own) return PELUundefined;
        uint32_t k = pelu_rec_kind(r);
        if (prv_skips_definitions(k, kind)) {
            off += subtree;
            continue;
        }
        const char* id = (k & PELU_KIND_CORE) ? get_svgml_name_string(view, pelu_rd16(r + 14)) : "";
        bool same = std::strlen(id) == seg.length && std::strncmp(id, seg.text, seg.length) == 0;
        if (same && !seg.last) {
            PELUelementOffset found = prv_find(view, off + own, off + subtree, walk == kprv_all ? kprv_all : walk,
                                               kind, seg.text + seg.length + 1);
            if (found != PELUundefined) return found;
        } else if (same && (kind == 0 || k == kind)) {
            return off;
        }
        if (walk == kprv_siblings || (walk == kprv_named && id[0] != '\0')) off += subtree;
        else off += own;
    }
    return PELUundefined;
}

}  // namespace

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
    if (flags & PELU_FIND_SIBLINGS) return prv_find(view, start, end, kprv_siblings, kind, path);
    if (flags & PELU_FIND_NAMED_CHILDREN) return prv_find(view, start + pelu_rec_own(r), end, kprv_named, kind, path);
    if (flags & PELU_FIND_FOLLOWING) return prv_find(view, start, end, kprv_all, kind, path);
    return prv_find(view, start + pelu_rec_own(r), end, kprv_all, kind, path);
}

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
    if (offset == PELUundefined) return "UNDEFINED";
    if (offset == 0xFFFFFFFFu) return "SYSTEM";
    if (offset == 0xFFFFFFFEu) return "APPLICATION";
    if (view == nullptr || view->cursor == nullptr) return "NULL";
    if (offset < view->start || offset >= view->end) return glueReportError(PELU_ERR_INVALID, "get_svgelem_id", 46), nullptr;
    const uint8_t* r = get_svgml_buffer_pointer(view, offset);
    if (r == nullptr) return glueReportError(PELU_ERR_INVALID, "get_svgelem_id", 46), nullptr;
    if (!(pelu_rec_kind(r) & PELU_KIND_CORE)) return "";
    return get_svgml_name_string(view, pelu_rd16(r + 14));
}
