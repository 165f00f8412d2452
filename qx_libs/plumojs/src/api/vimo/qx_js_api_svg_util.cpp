/*
 * Finds elements for scripts by id, class, type, tag or parent, and ties the type of a use element
 * to its script class. The array searches share one walk and one collector and differ just in the
 * test they pass in, while the id search relies on the library's own finder. A table of widget
 * classes, filtered by the application's interface version, drives class set-up, the choice of a
 * wrapper's class and the forwarding of list events. Appending a child moves records inside a
 * view, so that step also repairs the element pointers held by the view's bindings.
 */
#include <cstring>
#include <utility>
#include <vector>

#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/vimo/qx_js_api_svg.h"
#include "qx_libs/plumojs/src/api/vimo/widgets/tile_list.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "qx_libs/plumojs/src/vimoport/qx_vimoport.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"

// The search argument as an allocated string; an error value when it cannot be had.
static tQxJsValue prv_parse_name(tQxJsValue value, char** out) {
    *out = nullptr;
    tPlumoArgDesc desc = {out, kqx_plumo_arg_string_alloc, 0, 0};
    // A string from a successful parse belongs to the caller, which releases it with
    // Qx_Plumoport_Free.
    return plumo_args_parse(1, &value, &desc, 1, false);
}

// Elements visited by the array searches: the root's subtree (root excluded)
// in its own view, else every element of the view and of the later views.
template <typename F>
static void prv_walk(PELUview* view, tQxPlumoElemAssoc* root, F visit) {
    // With a root, the walk stays in root->view and the view argument is not read.
    if (root != nullptr) {
        auto r = static_cast<int32_t>(plumo_assoc_offset(root));
        // Added in 64 bits so that a large offset plus size cannot overflow. A root at 100 with a
        // subtree of 60 gives 160, and elements from behind the root up to 159 are visited.
        int64_t end = static_cast<int64_t>(r) + pelu_elem_subtree(root->view, r);
        for (int32_t e = pelu_elem_next(root->view, r); e != PELU_REF_UNDEFINED && e < end;
             e = pelu_elem_next(root->view, e)) {
            visit(root->view, e);
        }
        return;
    }
    for (PELUview* v = view; v != nullptr; v = v->next) {
        // A view without data or with an empty range has no first element to start from, so the
        // walk goes on to the next view instead of stopping.
        if (v->data == nullptr || v->start == v->end) continue;
        auto first = static_cast<int32_t>(v->start);
        if (!pelu_elem_valid(v, first)) continue;
        for (int32_t e = first; e != PELU_REF_UNDEFINED; e = pelu_elem_next(v, e)) {
            visit(v, e);
        }
    }
}

// Wraps each element the test accepts, in walk order. No match gives an empty array, not null.
template <typename P>
static tQxJsValue prv_collect(PELUview* view, tQxPlumoElemAssoc* root, P match) {
    tQxJsValue array = Qx_JsEngine_Array(0);
    uint32_t n = 0;
    prv_walk(view, root, [&](PELUview* v, int32_t e) {
        if (!match(v, e)) return;
        tQxJsValue w = plumo_element_to_object(v, pelu_elem(v, e));
        // The index advances on matches alone, so the array has no gaps. The value returned by the
        // store and the local reference to the wrapper are both released here; the array is what
        // remains.
        Qx_JsEngine_Release(Qx_JsEngine_SetIndex(array, n++, w));
        Qx_JsEngine_Release(w);
    });
    return array;
}

// The kind word carries more than the kind, so it is masked before the comparison. The id and
// class searches use this to keep style elements away from scripts.
static bool prv_is_style(PELUview* v, int32_t e) {
    return (pelu_elem_kind_word(v, e) & PELU_KIND_VALUE_MASK) == PELU_KIND_STYLE;
}

// The id search of one view, [start, end) (0, 0: the whole view).
static int32_t prv_find_id(PELUview* v, uint32_t start, uint32_t end, const char* id) {
    PELUelementOffset e = find_relative_svgml_elem(v, start, end, PELU_FIND_FOLLOWING, 0, id);
    // Symbols need a search of their own, made when the first one, with kind 0, finds nothing.
    if (e == PELUundefined) e = find_relative_svgml_elem(v, start, end, PELU_FIND_FOLLOWING, PELU_KIND_SYMBOL, id);
    // Also translates the library's "not found" into PELU_REF_UNDEFINED, the signed marker the
    // callers compare with.
    if (e == PELUundefined || prv_is_style(v, static_cast<int32_t>(e))) return PELU_REF_UNDEFINED;
    return static_cast<int32_t>(e);
}

// Unlike the array searches, a search below a root can return the root itself. Without a root the
// views are tried in chain order and the first one with a match wins. The answer is null when
// nothing matches and an error value when the argument cannot be parsed.
tQxJsValue prv_get_element_by_id(PELUview* view, tQxPlumoElemAssoc* root, tQxJsValue value) {
    char* id = nullptr;
    tQxJsValue err = prv_parse_name(value, &id);
    if (!Qx_JsEngine_IsUndefined(err)) return err;
    Qx_JsEngine_Release(err);
    tQxJsValue result = Qx_JsEngine_Null();
    if (root != nullptr) {
        auto r = static_cast<int32_t>(plumo_assoc_offset(root));
        int32_t found = PELU_REF_UNDEFINED;
        if (strcmp(pelu_elem_id_text(root->view, r), id) == 0) {
            found = r;
        } else {
            uint32_t end = static_cast<uint32_t>(r) + pelu_elem_subtree(root->view, r);
            found = prv_find_id(root->view, static_cast<uint32_t>(r), end, id);
        }
        if (found != PELU_REF_UNDEFINED) {
            // The null prepared as the default answer is released before the wrapper takes its
            // place.
            Qx_JsEngine_Release(result);
            result = plumo_element_to_object(root->view, pelu_elem(root->view, found));
        }
    } else {
        for (PELUview* v = view; v != nullptr; v = v->next) {
            if (v->data == nullptr || v->start == v->end) continue;
            int32_t found = prv_find_id(v, 0, 0, id);
            if (found != PELU_REF_UNDEFINED) {
                Qx_JsEngine_Release(result);
                result = plumo_element_to_object(v, pelu_elem(v, found));
                break;
            }
        }
    }
    Qx_Plumoport_Free(id);
    return result;
}

// A space-separated list holds the word.
static bool prv_has_word(const char* list, const char* word) {
    // The word must not be null, since its length is taken before the list is checked. An empty
    // word matches nothing.
    size_t n = strlen(word);
    if (list == nullptr || n == 0) return false;
    for (const char* p = list; *p != '\0';) {
        while (*p == ' ') p++;
        const char* start = p;
        while (*p != '\0' && *p != ' ') p++;
        // Lengths are compared first so that a prefix does not count: in "big red" the word "re"
        // fails against "red", 2 against 3. Trailing spaces produce a word of length 0, which
        // cannot equal n.
        if (static_cast<size_t>(p - start) == n && strncmp(start, word, n) == 0) return true;
    }
    return false;
}

// Parses the name once and hands it to the test for each visited element. The string is freed as
// soon as the collection is done, so a test must not keep the pointer.
template <typename P>
static tQxJsValue prv_named_search(PELUview* view, tQxPlumoElemAssoc* root, tQxJsValue value, P match) {
    char* name = nullptr;
    tQxJsValue err = prv_parse_name(value, &name);
    if (!Qx_JsEngine_IsUndefined(err)) return err;
    Qx_JsEngine_Release(err);
    tQxJsValue result = prv_collect(view, root, [&](PELUview* v, int32_t e) { return match(v, e, name); });
    Qx_Plumoport_Free(name);
    return result;
}

tQxJsValue prv_get_elements_by_class_name(PELUview* view, tQxPlumoElemAssoc* root, tQxJsValue name) {
    return prv_named_search(view, root, name, [](PELUview* v, int32_t e, const char* n) {
        return !prv_is_style(v, e) && prv_has_word(get_svgelem_class(v, static_cast<uint32_t>(e)), n);
    });
}

// Elements with no type or an empty one are skipped, so an empty name yields an empty array.
tQxJsValue prv_get_elements_by_type_name(PELUview* view, tQxPlumoElemAssoc* root, tQxJsValue name) {
    return prv_named_search(view, root, name, [](PELUview* v, int32_t e, const char* n) {
        const char* type = get_svgelem_type(v, static_cast<uint32_t>(e));
        return type != nullptr && type[0] != '\0' && strcmp(type, n) == 0;
    });
}

// The comparison is exact, including case. 0 stands for an unlisted tag.
static uint32_t prv_tag_kind(const char* tag) {
    static const struct {
        const char* tag;
        uint32_t kind;
    } kTags[] = {
        {"arc", 0x23405},   {"rect", 0x23415},         {"mask", 0x742C},         {"circle", 0x23408},
        {"text", 0x6F41B},  {"svg", 0x27419},          {"gradientArc", 0x3340D}, {"textarea", 0x6F41D},
        {"image", 0x2340F}, {"gradientRect", 0x3340E}, {"symbol", 0x8741A},      {"g", 0x2740C},
        {"line", 0x23411},  {"use", 0x2741F},          {"section", 0x20416},
    };
    for (const auto& row : kTags) {
        if (strcmp(row.tag, tag) == 0) return row.kind;
    }
    return 0;
}

tQxJsValue prv_get_elements_by_tag_name(PELUview* view, tQxPlumoElemAssoc* root, tQxJsValue tag) {
    return prv_named_search(view, root, tag, [](PELUview* v, int32_t e, const char* t) {
        uint32_t kind = prv_tag_kind(t);
        // Without the check for 0, an unlisted tag would match elements whose masked kind is 0.
        return kind != 0 && (pelu_elem_kind_word(v, e) & PELU_KIND_VALUE_MASK) == kind;
    });
}

// Visits the whole subtree and keeps the elements whose parent offset is this element, so
// grandchildren are walked but not returned. The element must not be null.
tQxJsValue prv_get_children(PELUview* view, tQxPlumoElemAssoc* element) {
    auto parent = static_cast<int32_t>(plumo_assoc_offset(element));
    return prv_collect(view, element, [parent](PELUview* v, int32_t e) { return pelu_elem_parent(v, e) == parent; });
}

// ---- widget classes of use elements ----

namespace {

const tQxJsApiVersion kV0 = {0, 0, 0, ""};
const tQxJsApiVersion kV1 = {1, 0, 0, ""};
const tQxJsApiVersion kV7 = {7, 0, 0, ""};

using tQxWidgetClassInit = void (*)(tQxJsValue container, tQxJsValue parent);
using tQxWidgetClassId = uint32_t (*)(PELUview* view, const uint8_t* element);
using tQxWidgetListEvent = tQxJsValue (*)(tQxJsValue wrapper, uint32_t kind, int64_t first, int64_t middle,
                                          int64_t last);

struct tQxPlumoWidgetClass {
    const char* type;
    const tQxJsApiVersion* since;
    const tQxJsApiVersion* until;  // exclusive; null: no end
    tQxWidgetClassInit init;
    const char* class_name;  // the class, unless class_id chooses it
    tQxWidgetClassId class_id;
    tQxWidgetListEvent list_event;  // null: no list events
};

// prv_widget_classes_init addresses these rows by index, so inserting or moving a row means
// adjusting kOrder too.
const tQxPlumoWidgetClass kWidgetClasses[7] = {
    {"combo-button", &kV0, &kV7, plumo_combo_button_init, "ComboButton", nullptr, nullptr},
    {"tile-list", &kV0, nullptr, plumo_tile_list_init, nullptr, plumo_tile_list_class_id, plumo_tile_list_event},
    {"tile-list-footer", &kV0, nullptr, nullptr, nullptr, plumo_tile_list_item_class_id, nullptr},
    {"tile-list-header", &kV0, nullptr, nullptr, nullptr, plumo_tile_list_item_class_id, nullptr},
    {"tile-list-item", &kV0, nullptr, plumo_tile_list_item_init, nullptr, plumo_tile_list_item_class_id, nullptr},
    {"square-button", &kV0, &kV7, plumo_square_button_init, "SquareButton", nullptr, nullptr},
    {"square-toggle-button", &kV0, &kV7, plumo_toggle_button_init, "ToggleButton", nullptr, nullptr},
};

bool prv_row_applies(const tQxPlumoWidgetClass& row) { return Qx_JsAPI_Version_InAppRange(row.since, row.until); }

}  // namespace

void prv_widget_classes_init(tQxJsValue container, tQxJsValue parent) {
    // Sorted by name, as the UI library keeps them.
    static const char* const kDisabled7[] = {"combo-button", "gps-indicator", "mixed-text", "panoramaview-button",
                                             "square-button-toggle"};
    static const char* const kDisabled1[] = {"gps-indicator"};
    // The newest range is tested first, because an application at 8.2.0 lies in the range from
    // 1.0.0 as well. 8.2.0 takes the list of five, 5.0.0 the list of one, and below 1.0.0 no list
    // is set. The counts passed must match the arrays.
    if (Qx_JsAPI_Version_InAppRange(&kV7, nullptr)) {
        Qx_Vimoport_SetDisabledWidgets(kDisabled7, 5);
    } else if (Qx_JsAPI_Version_InAppRange(&kV1, nullptr)) {
        Qx_Vimoport_SetDisabledWidgets(kDisabled1, 1);
    }
    // Rows 2 and 3, the footer and header, have no init function and are left out. The square
    // button precedes the toggle button, whose elements are instances of SquareButton too.
    static const uint32_t kOrder[] = {0, 1, 4, 5, 6};
    for (uint32_t i : kOrder) {
        const tQxPlumoWidgetClass& row = kWidgetClasses[i];
        if (row.init != nullptr && prv_row_applies(row)) row.init(container, parent);
    }
}

// The row of the element's widget type, or null.
static const tQxPlumoWidgetClass* prv_widget_row(PELUview* view, const uint8_t* element) {
    if (view == nullptr || element == nullptr) return nullptr;
    const char* type = get_svgelem_type(view, get_svgml_buffer_offset(view, element));
    if (type == nullptr || type[0] == '\0') return nullptr;
    for (const tQxPlumoWidgetClass& row : kWidgetClasses) {
        // A row outside the application's version range counts as absent: at 7.0.0 "square-button"
        // gets null, just like an unknown type.
        if (strcmp(row.type, type) == 0 && prv_row_applies(row)) return &row;
    }
    return nullptr;
}

// A class_id function takes precedence over the fixed class name. kPlumoMagicNone tells the caller
// that the element has no widget class of its own.
uint32_t prv_widget_class_id(PELUview* view, const uint8_t* element) {
    const tQxPlumoWidgetClass* row = prv_widget_row(view, element);
    if (row == nullptr) return kPlumoMagicNone;
    if (row->class_id != nullptr) return row->class_id(view, element);
    return row->class_name != nullptr ? plumo_magic_id_of(row->class_name) : kPlumoMagicNone;
}

bool prv_is_instance_of(tQxJsValue value, uint32_t class_id) {
    // The constructor is looked up by id on the common class parent. A class that was not set up
    // for this version gives no function there, and the answer is false without an instanceof
    // test.
    tQxJsValue ctor = plumo_get_property(plumo_assoc_class_parent(), class_id);
    bool is = Qx_JsEngine_IsFunction(ctor) && plumo_instanceof(value, ctor);
    Qx_JsEngine_Release(ctor);
    return is;
}

// Copies the child's element into parent_view and returns the binding of the copy, or null when
// the insertion fails. A null parent means the view's first element, a null child_view the
// parent's view.
tQxPlumoElemAssoc* prv_append_child(PELUview* parent_view, tQxPlumoElemAssoc* parent, PELUview* child_view,
                                    tQxPlumoElemAssoc* child) {
    Qx_Plumoport_Assert(parent_view != nullptr, "svgml", __FILE__, __LINE__);
    Qx_Plumoport_Assert(child != nullptr, "child_svgelem", __FILE__, __LINE__);
    if (child_view == nullptr) child_view = parent_view;
    uint32_t parent_offset = parent != nullptr ? plumo_assoc_offset(parent) : parent_view->start;
    PELUelementHandle ph = Qx_Vimoport_GetElementHandle(parent_view, parent_offset);
    PELUelementHandle ch = Qx_Vimoport_GetElementHandle(child_view, plumo_assoc_offset(child));
    // The copy moves the records behind it (and may move the whole block):
    // the bindings of the view are re-pointed by offset afterwards.
    std::vector<std::pair<tQxPlumoElemAssoc*, uint32_t>> bound;
    // Offsets are recorded before the insertion, while the element pointers still fit the block.
    for (tQxPlumoElemAssoc* b = plumo_assoc_first(); b != nullptr; b = b->next) {
        if (b->view == parent_view) bound.emplace_back(b, plumo_assoc_offset(b));
    }
    PELUelementHandle made = insert_xml_elem_after(parent_view, ph, ph, "", child_view, ch);
    tQxPlumoElemAssoc* binding = nullptr;
    if (made != 0) {
        PELUelementOffset at = get_xml_elem_handle_offset(parent_view, made);
        uint32_t count = pelu_elem_subtree(parent_view, static_cast<int32_t>(at));
        for (auto& [b, offset] : bound) {
            // With the copy at 200 and 48 long, a binding at 240 moves to 288 and one at 120
            // stays. The element that stood exactly at 200 is pushed behind the copy, hence >= and
            // not >.
            uint32_t now = offset >= at ? offset + count : offset;
            b->element = pelu_elem(parent_view, static_cast<int32_t>(now));
        }
        // Done after the re-pointing, as a binding that used to stand at this offset could
        // otherwise still hold the address of the new record.
        binding = plumo_assoc_get_or_create(parent_view, pelu_elem(parent_view, static_cast<int32_t>(at)));
        Qx_Vimoport_DeleteElementHandle(parent_view, made);
    }
    // These two handles are released whether or not the insertion worked, each in the view it was
    // taken from.
    Qx_Vimoport_DeleteElementHandle(child_view, ch);
    Qx_Vimoport_DeleteElementHandle(parent_view, ph);
    return binding;
}

// Undefined is the answer for a null binding, an element without a row and a row without a list
// handler. In the table just "tile-list" has such a handler.
tQxJsValue prv_widget_event(tQxPlumoElemAssoc* binding, uint32_t kind, int64_t value, int64_t value2, int64_t extra) {
    const tQxPlumoWidgetClass* row = binding != nullptr ? prv_widget_row(binding->view, binding->element) : nullptr;
    if (row == nullptr || row->list_event == nullptr) return Qx_JsEngine_Undefined();
    return row->list_event(binding->object, kind, value, value2, extra);
}
