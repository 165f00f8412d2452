// Public interface: walking, comparing and editing the element tree of a view.
#include <cstdlib>
#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/event/pelu_internal.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"
#include "source/pelu/libpelu/svgml/svgml_text.h"
#include "source/pelu/libpelu/text/text_measure.h"

namespace {

constexpr int32_t k_undef = PELU_REF_UNDEFINED;
constexpr uint32_t k_kind_text = 27;

bool prv_pseudo(PELUelementHandle h) { return h == PELU_HANDLE_SYSTEM || h == PELU_HANDLE_APPLICATION; }

PELUelementHandle prv_handle(PELUview* view, int32_t offset) {
    if (!pelu_elem_valid(view, offset)) return 0;
    return create_temporary_xml_elem_handle(view, static_cast<uint32_t>(offset));
}

int32_t prv_root(PELUview* view) { return static_cast<int32_t>(view->start); }

int32_t prv_end(PELUview* view, int32_t element) {
    return element + static_cast<int32_t>(pelu_elem_subtree(view, element));
}

// Every element strictly after `from` in document order, below `end`.
template <typename F>
int32_t prv_walk(PELUview* view, int32_t from, int32_t end, F match) {
    for (int32_t e = pelu_elem_next(view, from); pelu_elem_valid(view, e) && e < end; e = pelu_elem_next(view, e)) {
        if (match(e)) return e;
    }
    return k_undef;
}

// The subtree search: with a real element the elements after it inside its
// subtree, with 0 the root and its subtree.
template <typename F>
int32_t prv_search(PELUview* view, int32_t element, bool inclusive, F match) {
    if (!pelu_elem_valid(view, element)) return k_undef;
    if (inclusive && match(element)) return element;
    return prv_walk(view, element, prv_end(view, element), match);
}

}  // namespace

// ---- shared with the rest of the interface ----

int32_t pelu_api_offset(PELUview* view, PELUelementHandle handle) {
    if (handle == PELU_HANDLE_SYSTEM) return PELU_REF_SYSTEM;
    if (handle == PELU_HANDLE_APPLICATION) return PELU_REF_APPLICATION;
    if (view == nullptr || handle == 0) return k_undef;
    if (get_xml_elem_handle_svgml(view, handle) != view) return k_undef;
    int32_t off = pelu_handle_to_offset(view, handle);
    return pelu_elem_valid(view, off) ? off : k_undef;
}

int32_t pelu_api_element(PELUview* view, PELUelementHandle handle, const char* name, int32_t line) {
    if (view == nullptr || handle == 0 || prv_pseudo(handle)) {
        glueReportError(PELU_ERR_INVALID, name, line);
        return k_undef;
    }
    int32_t off = pelu_api_offset(view, handle);
    if (off == k_undef) glueReportError(PELU_ERR_INVALID, name, line);
    return off;
}

tPeluClassFilter pelu_class_filter(PELUview* view, const char* cls, int32_t reference) {
    tPeluClassFilter f;
    if (cls != nullptr && std::strcmp(cls, "*") == 0) {
        f.any = true;
        return f;
    }
    if (cls == nullptr || cls[0] == '\0') {
        const char* own =
            pelu_elem_valid(view, reference) ? get_svgelem_class(view, static_cast<uint32_t>(reference)) : nullptr;
        f.text = own != nullptr ? own : "";
        return f;
    }
    f.text = cls;
    return f;
}

bool pelu_class_matches(PELUview* view, const tPeluClassFilter& filter, int32_t element) {
    if (filter.any) return true;
    const char* c = get_svgelem_class(view, static_cast<uint32_t>(element));
    return std::strcmp(c != nullptr ? c : "", filter.text) == 0;
}

// ---- element tree ----

namespace {

int32_t prv_by_id(PELUview* view, int32_t start, bool inclusive, const char* id, const tPeluClassFilter& f) {
    return prv_search(view, start, inclusive, [&](int32_t e) {
        return std::strcmp(pelu_elem_id_text(view, e), id) == 0 && pelu_class_matches(view, f, e);
    });
}

}  // namespace

PELUelementHandle peluGetElementById(PELUview* view, PELUelementHandle element, const char* id, const char* cls) {
    check_pelu_api_entry(view, "peluGetElementById");
    if (view == nullptr || prv_pseudo(element) || id == nullptr || id[0] == '\0') {
        return glueReportError(PELU_ERR_INVALID, "peluGetElementById", __LINE__), 0;
    }
    int32_t start = element == 0 ? prv_root(view) : pelu_api_element(view, element, "peluGetElementById", __LINE__);
    if (start == k_undef) return 0;
    tPeluClassFilter f = pelu_class_filter(view, cls, start);
    return prv_handle(view, prv_by_id(view, start, element == 0, id, f));
}

PELUelementHandle peluSearchElementById(PELUview* view, const char* id, const char* cls) {
    check_pelu_api_entry(view, "peluSearchElementById");
    if (view == nullptr) return glueReportError(PELU_ERR_INVALID, "peluSearchElementById", __LINE__), 0;
    if (id == nullptr || id[0] == '\0') return 0;
    tPeluClassFilter f = pelu_class_filter(view, cls, prv_root(view));
    for (PELUview* v = view; v != nullptr; v = v->opener) {
        int32_t e = prv_by_id(v, prv_root(v), true, id, f);
        if (e != k_undef) return prv_handle(v, e);
    }
    return 0;
}

PELUelementHandle peluGetFirstElement(PELUview* view, PELUelementHandle element, const char* cls) {
    check_pelu_api_entry(view, "peluGetFirstElement");
    if (view == nullptr || prv_pseudo(element)) {
        return glueReportError(PELU_ERR_INVALID, "peluGetFirstElement", __LINE__), 0;
    }
    int32_t start = element == 0 ? prv_root(view) : pelu_api_element(view, element, "peluGetFirstElement", __LINE__);
    if (start == k_undef) return 0;
    tPeluClassFilter f = pelu_class_filter(view, cls, start);
    return prv_handle(view,
                      prv_search(view, start, element == 0, [&](int32_t e) { return pelu_class_matches(view, f, e); }));
}

PELUelementHandle peluGetNextElement(PELUview* view, PELUelementHandle root, PELUelementHandle element,
                                     const char* cls) {
    check_pelu_api_entry(view, "peluGetNextElement");
    if (view == nullptr || prv_pseudo(root) || element == 0 || prv_pseudo(element)) {
        return glueReportError(PELU_ERR_INVALID, "peluGetNextElement", __LINE__), 0;
    }
    int32_t r = root == 0 ? prv_root(view) : pelu_api_element(view, root, "peluGetNextElement", __LINE__);
    int32_t e = pelu_api_element(view, element, "peluGetNextElement", __LINE__);
    if (r == k_undef || e == k_undef) return 0;
    tPeluClassFilter f = pelu_class_filter(view, cls, r);
    int32_t end = prv_end(view, r);
    for (int32_t c = pelu_elem_next(view, e); pelu_elem_valid(view, c) && c < end; c = pelu_elem_next(view, c)) {
        if (c <= r) return 0;
        if (pelu_class_matches(view, f, c)) return prv_handle(view, c);
    }
    return 0;
}

PELUelementHandle peluIterateNextElement(PELUview* view, PELUelementHandle root, PELUelementHandle element,
                                         const char* cls) {
    check_pelu_api_entry(view, "peluIterateNextElement");
    if (element == 0) return glueReportError(PELU_ERR_INVALID, "peluIterateNextElement", __LINE__), 0;
    if (prv_pseudo(element)) return 0;
    PELUelementHandle next = peluGetNextElement(view, root, element, cls);
    if (view != nullptr) delete_xml_elem_handle(view, element);
    return next;
}

namespace {

// The parent a child walk works on; k_undef (reported) when refused.
int32_t prv_parent_arg(PELUview* view, PELUelementHandle parent, const char* name, int32_t line) {
    if (view == nullptr || prv_pseudo(parent)) return glueReportError(PELU_ERR_INVALID, name, line), k_undef;
    return parent == 0 ? prv_root(view) : pelu_api_element(view, parent, name, line);
}

// The children of p in order: each follows the previous one's subtree.
template <typename F>
int32_t prv_children(PELUview* view, int32_t p, F visit) {
    int32_t end = prv_end(view, p);
    for (int32_t c = pelu_elem_next(view, p); pelu_elem_valid(view, c) && c < end; c = pelu_elem_skip(view, c)) {
        if (visit(c)) return c;
    }
    return k_undef;
}

}  // namespace

PELUelementHandle peluGetFirstChildElement(PELUview* view, PELUelementHandle parent, const char* cls) {
    check_pelu_api_entry(view, "peluGetFirstChildElement");
    int32_t p = prv_parent_arg(view, parent, "peluGetFirstChildElement", __LINE__);
    if (p == k_undef) return 0;
    tPeluClassFilter f = pelu_class_filter(view, cls, p);
    return prv_handle(view, prv_children(view, p, [&](int32_t c) { return pelu_class_matches(view, f, c); }));
}

PELUelementHandle peluGetLastChildElement(PELUview* view, PELUelementHandle parent, const char* cls) {
    check_pelu_api_entry(view, "peluGetLastChildElement");
    int32_t p = prv_parent_arg(view, parent, "peluGetLastChildElement", __LINE__);
    if (p == k_undef) return 0;
    tPeluClassFilter f = pelu_class_filter(view, cls, p);
    int32_t last = k_undef;
    prv_children(view, p, [&](int32_t c) {
        if (pelu_class_matches(view, f, c)) last = c;
        return false;
    });
    return prv_handle(view, last);
}

PELUelementHandle peluGetNextSiblingElement(PELUview* view, PELUelementHandle element, const char* cls) {
    check_pelu_api_entry(view, "peluGetNextSiblingElement");
    int32_t e = pelu_api_element(view, element, "peluGetNextSiblingElement", __LINE__);
    if (e == k_undef) return 0;
    int32_t p = pelu_elem_parent(view, e);
    if (!pelu_elem_valid(view, p)) return 0;
    tPeluClassFilter f = pelu_class_filter(view, cls, e);
    int32_t end = prv_end(view, p);
    for (int32_t c = pelu_elem_skip(view, e); pelu_elem_valid(view, c) && c < end; c = pelu_elem_skip(view, c)) {
        if (pelu_class_matches(view, f, c)) return prv_handle(view, c);
    }
    return 0;
}

PELUelementHandle peluGetPreviousSiblingElement(PELUview* view, PELUelementHandle element, const char* cls) {
    check_pelu_api_entry(view, "peluGetPreviousSiblingElement");
    int32_t e = pelu_api_element(view, element, "peluGetPreviousSiblingElement", __LINE__);
    if (e == k_undef) return 0;
    int32_t p = pelu_elem_parent(view, e);
    if (!pelu_elem_valid(view, p)) return 0;
    tPeluClassFilter f = pelu_class_filter(view, cls, e);
    int32_t last = k_undef;
    prv_children(view, p, [&](int32_t c) {
        if (c >= e) return true;
        if (pelu_class_matches(view, f, c)) last = c;
        return false;
    });
    return prv_handle(view, last);
}

PELUelementHandle peluGetParentElement(PELUview* view, PELUelementHandle element, const char* cls) {
    check_pelu_api_entry(view, "peluGetParentElement");
    int32_t e = pelu_api_element(view, element, "peluGetParentElement", __LINE__);
    if (e == k_undef) return 0;
    tPeluClassFilter f = pelu_class_filter(view, cls, e);
    for (int32_t p = pelu_elem_parent(view, e); pelu_elem_valid(view, p); p = pelu_elem_parent(view, p)) {
        if (pelu_class_matches(view, f, p)) return prv_handle(view, p);
    }
    return 0;
}

PELUelementHandle peluGetTopmostElement(PELUview* view) {
    check_pelu_api_entry(view, "peluGetTopmostElement");
    if (view == nullptr) return glueReportError(PELU_ERR_INVALID, "peluGetTopmostElement", __LINE__), 0;
    return prv_handle(view, prv_root(view));
}

int32_t peluIsParentElement(PELUview* view, PELUelementHandle parent, PELUelementHandle element) {
    check_pelu_api_entry(view, "peluIsParentElement");
    if (view == nullptr) return glueReportError(PELU_ERR_INVALID, "peluIsParentElement", __LINE__), 0;
    if (prv_pseudo(parent) || prv_pseudo(element)) return 0;
    int32_t e = pelu_api_element(view, element, "peluIsParentElement", __LINE__);
    if (e == k_undef) return 0;
    int32_t actual = pelu_elem_parent(view, e);
    if (parent == 0) return pelu_elem_valid(view, actual) ? 0 : 1;
    int32_t p = pelu_api_element(view, parent, "peluIsParentElement", __LINE__);
    return p != k_undef && actual == p ? 1 : 0;
}

int32_t peluIsSameElement(PELUview* view, PELUelementHandle first, PELUelementHandle second) {
    check_pelu_api_entry(view, "peluIsSameElement");
    if (first == 0 || second == 0) return 0;
    if (prv_pseudo(first) || prv_pseudo(second)) return first == second ? 1 : 0;
    if (view == nullptr) return 0;
    PELUview* va = get_xml_elem_handle_svgml(view, first);
    PELUview* vb = get_xml_elem_handle_svgml(view, second);
    if (va == nullptr || va != vb) return 0;
    PELUelementOffset a = get_xml_elem_handle_offset(view, first);
    return a != PELUundefined && a == get_xml_elem_handle_offset(view, second) ? 1 : 0;
}

int32_t peluIsEqualElement(PELUview* view, PELUelementHandle first, PELUelementHandle second) {
    check_pelu_api_entry(view, "peluIsEqualElement");
    if (first == 0 || second == 0) return 0;
    if (prv_pseudo(first) || prv_pseudo(second)) return first == second ? 1 : 0;
    if (view == nullptr) return 0;
    PELUview* va = get_xml_elem_handle_svgml(view, first);
    PELUview* vb = get_xml_elem_handle_svgml(view, second);
    if (va == nullptr || vb == nullptr) return 0;
    auto a = static_cast<int32_t>(get_xml_elem_handle_offset(view, first));
    auto b = static_cast<int32_t>(get_xml_elem_handle_offset(view, second));
    if (!pelu_elem_valid(va, a) || !pelu_elem_valid(vb, b)) return 0;
    if (va == vb && a == b) return 1;
    int32_t span = static_cast<int32_t>(pelu_elem_subtree(va, a));
    int32_t pa = a, pb = b;
    while (pa < a + span) {
        const uint8_t* ra = pelu_elem(va, pa);
        const uint8_t* rb = pelu_elem(vb, pb);
        if (ra == nullptr || rb == nullptr) return 0;
        uint32_t own = pelu_rec_own(ra);
        if (own == 0 || own != pelu_rec_own(rb)) return 0;
        if (pelu_rd32(ra) != pelu_rd32(rb) || pelu_rec_subtree(ra) != pelu_rec_subtree(rb)) return 0;
        if (std::strcmp(pelu_elem_id_text(va, pa), pelu_elem_id_text(vb, pb)) != 0) return 0;
        if (std::memcmp(ra + PELU_REC_OWN, rb + PELU_REC_OWN, own - PELU_REC_OWN) != 0) {
            // Name ids differ between documents; the id texts were compared above.
            if (va == vb) return 0;
        }
        pa += static_cast<int32_t>(own);
        pb += static_cast<int32_t>(own);
    }
    return 1;
}

uint32_t peluCompareElementPosition(PELUview* view, PELUelementHandle first, PELUelementHandle second) {
    check_pelu_api_entry(view, "peluCompareElementPosition");
    if (view == nullptr || first == 0 || second == 0) {
        return glueReportError(PELU_ERR_INVALID, "peluCompareElementPosition", __LINE__), 1;
    }
    if (prv_pseudo(first) || prv_pseudo(second)) return first == second ? 0 : 1;
    int32_t a = pelu_api_element(view, first, "peluCompareElementPosition", __LINE__);
    int32_t b = pelu_api_element(view, second, "peluCompareElementPosition", __LINE__);
    if (a == k_undef || b == k_undef) return 1;
    if (a == b) return 0;
    if (b > a) return b < prv_end(view, a) ? 20u : 4u;
    return a < prv_end(view, b) ? 10u : 2u;
}

int32_t peluElementContains(PELUview* view, PELUelementHandle first, PELUelementHandle second) {
    check_pelu_api_entry(view, "peluElementContains");
    if (view == nullptr || first == 0 || second == 0) {
        return glueReportError(PELU_ERR_INVALID, "peluElementContains", __LINE__), 0;
    }
    if (prv_pseudo(first) || prv_pseudo(second)) return first == second ? 1 : 0;
    int32_t a = pelu_api_element(view, first, "peluElementContains", __LINE__);
    int32_t b = pelu_api_element(view, second, "peluElementContains", __LINE__);
    if (a == k_undef || b == k_undef) return 0;
    return b >= a && b < prv_end(view, a) ? 1 : 0;
}

PELUelementHandle peluCreateElementHandle(PELUview* view, PELUelementHandle element) {
    check_pelu_api_entry(view, "peluCreateElementHandle");
    if (prv_pseudo(element)) return element;
    if (view == nullptr || element == 0) {
        return glueReportError(PELU_ERR_INVALID, "peluCreateElementHandle", __LINE__), 0;
    }
    PELUview* owner = get_xml_elem_handle_svgml(view, element);
    PELUelementOffset off = get_xml_elem_handle_offset(view, element);
    if (owner == nullptr || off == PELUundefined) {
        return glueReportError(PELU_ERR_INVALID, "peluCreateElementHandle", __LINE__), 0;
    }
    return create_persistent_xml_elem_handle(owner, off);
}

int32_t peluDeleteElementHandle(PELUview* view, PELUelementHandle element) {
    check_pelu_api_entry(view, "peluDeleteElementHandle");
    if (view == nullptr)
        return glueReportError(PELU_ERR_INVALID, "peluDeleteElementHandle", __LINE__), PELU_ERR_INVALID;
    if (element <= PELU_HANDLE_APPLICATION) return 0;
    PELUview* owner = get_xml_elem_handle_svgml(view, element);
    if (owner == nullptr) {
        return glueReportError(PELU_ERR_INVALID, "peluDeleteElementHandle", __LINE__), PELU_ERR_INVALID;
    }
    int32_t status = delete_xml_elem_handle(owner, element);
    if (status != 0) glueReportError(status, "peluDeleteElementHandle", __LINE__);
    return status;
}

namespace {

bool prv_editable(PELUview* view, const char* name, int32_t line) {
    if (view == nullptr || !(view->flags_b & PELU_VIEW_LOADING)) {
        glueReportError(PELU_ERR_INVALID, name, line);
        return false;
    }
    return true;
}

PELUview* prv_owner(PELUview* view, PELUelementHandle element, const char* name, int32_t line) {
    PELUview* owner = element > PELU_HANDLE_APPLICATION ? get_xml_elem_handle_svgml(view, element) : nullptr;
    if (owner == nullptr || get_xml_elem_handle_offset(view, element) == PELUundefined) {
        glueReportError(PELU_ERR_INVALID, name, line);
        return nullptr;
    }
    return owner;
}

}  // namespace

PELUelementHandle peluAppendChildElement(PELUview* view, PELUelementHandle parent, PELUelementHandle element) {
    check_pelu_api_entry(view, "peluAppendChildElement");
    if (!prv_editable(view, "peluAppendChildElement", __LINE__)) return 0;
    int32_t p = pelu_api_element(view, parent, "peluAppendChildElement", __LINE__);
    if (p == k_undef) return 0;
    PELUview* source = prv_owner(view, element, "peluAppendChildElement", __LINE__);
    if (source == nullptr) return 0;
    PELUelementHandle ph = prv_handle(view, p);
    PELUelementHandle copy =
        insert_xml_elem(view, static_cast<uint32_t>(prv_end(view, p)), ph, nullptr, source, element);
    if (copy == 0) glueReportError(PELU_ERR_INVALID, "peluAppendChildElement", __LINE__);
    return copy;
}

PELUelementHandle peluInsertBeforeElement(PELUview* view, PELUelementHandle parent, PELUelementHandle sibling,
                                          PELUelementHandle element) {
    check_pelu_api_entry(view, "peluInsertBeforeElement");
    if (sibling == 0) return peluAppendChildElement(view, parent, element);
    if (!prv_editable(view, "peluInsertBeforeElement", __LINE__)) return 0;
    int32_t p = pelu_api_element(view, parent, "peluInsertBeforeElement", __LINE__);
    int32_t s = pelu_api_element(view, sibling, "peluInsertBeforeElement", __LINE__);
    if (p == k_undef || s == k_undef) return 0;
    PELUview* source = prv_owner(view, element, "peluInsertBeforeElement", __LINE__);
    if (source == nullptr) return 0;
    PELUelementHandle copy =
        insert_xml_elem(view, static_cast<uint32_t>(s), prv_handle(view, p), nullptr, source, element);
    if (copy == 0) glueReportError(PELU_ERR_INVALID, "peluInsertBeforeElement", __LINE__);
    return copy;
}

int32_t peluRemoveChildElement(PELUview* view, PELUelementHandle parent, PELUelementHandle child) {
    check_pelu_api_entry(view, "peluRemoveChildElement");
    if (prv_pseudo(parent) || prv_pseudo(child)) {
        return glueReportError(PELU_ERR_INVALID, "peluRemoveChildElement", __LINE__), 0;
    }
    if (!prv_editable(view, "peluRemoveChildElement", __LINE__)) return PELU_ERR_INVALID;
    int32_t p = parent == 0 ? prv_root(view) : pelu_api_element(view, parent, "peluRemoveChildElement", __LINE__);
    int32_t c = pelu_api_element(view, child, "peluRemoveChildElement", __LINE__);
    if (p == k_undef || c == k_undef) return PELU_ERR_INVALID;
    if (!pelu_elem_contains(view, p, c)) {
        return glueReportError(PELU_ERR_INVALID, "peluRemoveChildElement", __LINE__), PELU_ERR_INVALID;
    }
    int32_t status = delete_xml_elem(view, child);
    if (status != 0) glueReportError(status, "peluRemoveChildElement", __LINE__);
    return status;
}

const char* peluGetElementId(PELUview* view, PELUelementHandle element) {
    check_pelu_api_entry(view, "peluGetElementId");
    if (element == PELU_HANDLE_SYSTEM) return "SYSTEM";
    if (element == PELU_HANDLE_APPLICATION) return "APPLICATION";
    int32_t e = pelu_api_element(view, element, "peluGetElementId", __LINE__);
    return e == k_undef ? nullptr : pelu_elem_id_text(view, e);
}

const char* peluGetElementTagName(PELUview* view, PELUelementHandle element) {
    check_pelu_api_entry(view, "peluGetElementTagName");
    if (element == PELU_HANDLE_SYSTEM) return "SYSTEM";
    if (element == PELU_HANDLE_APPLICATION) return "APPLICATION";
    int32_t e = pelu_api_element(view, element, "peluGetElementTagName", __LINE__);
    if (e == k_undef) return nullptr;
    const char* tag = get_svgml_kind_name(pelu_elem_kind_word(view, e) & PELU_KIND_VALUE_MASK);
    return tag != nullptr ? tag : "";
}

const char* peluGetElementClass(PELUview* view, PELUelementHandle element) {
    check_pelu_api_entry(view, "peluGetElementClass");
    int32_t e = pelu_api_element(view, element, "peluGetElementClass", __LINE__);
    if (e == k_undef) return nullptr;
    const char* c = get_svgelem_class(view, static_cast<uint32_t>(e));
    return c != nullptr ? c : "";
}

int32_t peluGetElementSize(PELUview* view, PELUelementHandle element, int32_t* width, int32_t* height) {
    check_pelu_api_entry(view, "peluGetElementSize");
    if (width != nullptr) *width = 0;
    if (height != nullptr) *height = 0;
    if (width == nullptr || height == nullptr) {
        return glueReportError(PELU_ERR_INVALID, "peluGetElementSize", __LINE__), PELU_ERR_INVALID;
    }
    int32_t e = pelu_api_element(view, element, "peluGetElementSize", __LINE__);
    if (e == k_undef) return PELU_ERR_INVALID;
    int32_t status = get_elem_size(view, static_cast<uint32_t>(e), width, height);
    if (status != 0) {
        *width = *height = 0;
        glueReportError(status, "peluGetElementSize", __LINE__);
    }
    return status;
}

int32_t peluGetElementBoundingBox(PELUview* view, PELUelementHandle element, int32_t* x, int32_t* y, int32_t* width,
                                  int32_t* height, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    check_pelu_api_entry(view, "peluGetElementBoundingBox");
    for (int32_t* out : {x, y, width, height, left, top, right, bottom}) {
        if (out != nullptr) *out = 0;
    }
    if (x == nullptr || y == nullptr || width == nullptr || height == nullptr) {
        return glueReportError(PELU_ERR_INVALID, "peluGetElementBoundingBox", __LINE__), PELU_ERR_INVALID;
    }
    int32_t e = pelu_api_element(view, element, "peluGetElementBoundingBox", __LINE__);
    if (e == k_undef) return PELU_ERR_INVALID;
    int32_t status = get_elem_position_and_size(view, static_cast<uint32_t>(e), x, y, width, height);
    if (status != 0) {
        *x = *y = *width = *height = 0;
        glueReportError(status, "peluGetElementBoundingBox", __LINE__);
        return status;
    }
    if (pelu_elem_kind_index(view, e) == k_kind_text) {
        const char* family = get_svgml_font_family(view, static_cast<uint32_t>(e));
        int32_t m1 = 0, m2 = 0, m3 = 0;
        if (family != nullptr &&
            get_font_metrics(glueGetFontContext(view->glue), family,
                             static_cast<uint32_t>(get_svgml_font_size(view, static_cast<uint32_t>(e))),
                             get_svgml_text_style_flags(view, static_cast<uint32_t>(e)), &m1, &m2, &m3) == 0) {
            *y += std::abs(m3 - m1);
        }
    }
    if (left != nullptr) *left = *width < 0 ? *x + *width : *x;
    if (right != nullptr) *right = *width > 0 ? *x + *width : *x;
    if (top != nullptr) *top = *height < 0 ? *y + *height : *y;
    if (bottom != nullptr) *bottom = *height > 0 ? *y + *height : *y;
    return 0;
}
