/*
 * Gives script element objects their tree links, text, searches, events, animations and attribute
 * properties. Handlers first turn the script object into its element binding, return a
 * nonexistent-element error if that gives null, then work on the view and record offset held in
 * the binding. Attribute access is table driven: a row in kAttrRows picks a getter and setter
 * path, and most of these end in plumo_attr_read or plumo_attr_set. Changes invalidate the element
 * after a successful write. plumo_element_class_init fills the shared prototype, while
 * plumo_install_attribute_accessors adds just the properties whose codes it is given.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/qx_js_api_events.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/api/vimo/qx_js_api_svg.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/vimoport/qx_vimoport.h"
#include "qx_private/qx_util/qxutil_string.h"
#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/glue/glue_common.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"

#include <utility>

tQxJsValue plumo_error_nonexistent_element() {
    return plumo_error_create(kqx_js_error_common, "Tried to operate on a nonexistent element.");
}

static uint32_t prv_id(const char* name) { return plumo_magic_id_of(name); }

// The offset is made signed here so that it can be compared with the results of the tree
// functions, which use int32_t and PELU_REF_UNDEFINED for no element.
static int32_t prv_offset(const tQxPlumoElemAssoc* b) { return static_cast<int32_t>(plumo_assoc_offset(b)); }

// An undefined offset is turned into a null record instead of being looked up, so the tree
// accessors can pass on a missing parent, child or sibling without a test of their own.
static tQxJsValue prv_wrap(PELUview* view, int32_t offset) {
    uint8_t* record = offset != PELU_REF_UNDEFINED ? pelu_elem(view, offset) : nullptr;
    return plumo_element_to_object(view, record);
}

// ---- tree walk ----

static tQxJsValue prv_parent(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    return prv_wrap(b->view, pelu_elem_parent(b->view, prv_offset(b)));
}

// The first element after `from` and before `end` whose parent is `parent`.
static int32_t prv_first_with_parent(PELUview* view, int32_t from, int64_t end, int32_t parent) {
    for (int32_t e = pelu_elem_next(view, from); e != PELU_REF_UNDEFINED && e < end; e = pelu_elem_next(view, e)) {
        if (pelu_elem_parent(view, e) == parent) return e;
    }
    return PELU_REF_UNDEFINED;
}

// A child lies inside the element's own subtree, which bounds the walk. With the element at 100
// and a subtree size of 60, records after 100 and before 160 are tried, and the first one whose
// parent is 100 wins. A leaf runs into the bound and gives an undefined offset.
static tQxJsValue prv_first_child(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    int32_t off = prv_offset(b);
    int64_t end = static_cast<int64_t>(off) + pelu_elem_subtree(b->view, off);
    return prv_wrap(b->view, prv_first_with_parent(b->view, off, end, off));
}

// Looks from this element to the end of the parent's subtree. Say the parent is at 100 with size
// 60 and this element is at 120: a record at 130 whose parent is 120 is passed over, and one at
// 140 whose parent is 100 is returned.
static tQxJsValue prv_next_sibling(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    int32_t off = prv_offset(b);
    int32_t parent = pelu_elem_parent(b->view, off);
    // Without a parent there is no subtree to bound the search, so it runs to the last record and
    // looks for another element that also has no parent.
    int64_t end = INT64_MAX;
    if (parent != PELU_REF_UNDEFINED) end = static_cast<int64_t>(parent) + pelu_elem_subtree(b->view, parent);
    // Skip this element's own subtree: its descendants never share its parent.
    int32_t after = off;
    int32_t e = prv_first_with_parent(b->view, after, end, parent);
    return prv_wrap(b->view, e);
}

static tQxJsValue prv_children(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    return prv_get_children(b->view, b);
}

// ---- text ----

static bool prv_is_text(const tQxPlumoElemAssoc* b) { return pelu_is_text_element(b->view, prv_offset(b)); }

static tQxJsValue prv_text_error() {
    return plumo_error_create(kqx_js_error_common, "text is only available for text(area) elements!");
}

// The text sits inside the element record at an offset that depends on the record kind. Its length
// comes from the 16-bit length field, not from a search for a terminator.
static tQxJsValue prv_text_get(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    if (!prv_is_text(b)) return prv_text_error();
    const uint8_t* r = pelu_elem(b->view, prv_offset(b));
    // Offset 0 stands for no text buffer, which covers both a missing record and a kind without
    // one. Either way the script gets an empty string and r is not dereferenced below.
    uint32_t at = r != nullptr ? get_text_buffer_offset(pelu_rec_kind(r)) : 0;
    if (at == 0) return Qx_JsEngine_StringZ("");
    uint16_t length = pelu_rd16(r + PELU_TEXT_LENGTH);
    return Qx_JsEngine_String(reinterpret_cast<const char*>(r + at), length);
}

// Copies the script's string into the element's fixed buffer and cuts it when it is too long. A
// cut is logged but is not an error for the script.
static tQxJsValue prv_text_set(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    if (!prv_is_text(b)) return prv_text_error();
    // The parser allocates this string and this function owns it from then on, so it must be freed
    // once the text has been stored.
    char* text = nullptr;
    tPlumoArgDesc desc = {&text, kqx_plumo_arg_string_alloc, 0, 0};
    tQxJsValue err = plumo_args_parse(argc, args, &desc, 1, true);
    if (!Qx_JsEngine_IsUndefined(err)) return err;
    Qx_JsEngine_Release(err);
    const uint8_t* r = pelu_elem(b->view, prv_offset(b));
    uint32_t capacity = r != nullptr ? pelu_rd16(r + PELU_TEXT_CAPACITY) : 0;
    auto n = static_cast<uint32_t>(strlen(text));
    // One byte of the capacity is kept back. With a capacity of 16, a 15-byte text passes
    // unchanged and a 20-byte text is cut to 15.
    if (capacity > 0 && n >= capacity) {
        plumo_log(3, "New element text larger than buffer! Consider increasing text-length to avoid truncation.");
        n = capacity - 1;
    }
    // Whole UTF-8 characters only.
    uint32_t whole = Qxutil_Utf8_PrefixLength(text, n, UINT32_MAX, nullptr);
    set_text_element_text(b->view, prv_offset(b), whole, text);
    b->status = 0;
    Qx_Plumoport_Free(text);
    plumo_element_invalidate(b);
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_inner_text_get(tQxJsValue f, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    plumo_warn_deprecated(".innerText", ".text", "1.1 BETA3");
    return prv_text_get(f, self, args, argc);
}

static tQxJsValue prv_inner_text_set(tQxJsValue f, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    plumo_warn_deprecated(".innerText", ".text", "1.1 BETA3");
    return prv_text_set(f, self, args, argc);
}

// ---- searches below the element ----

static tQxJsValue prv_one_arg(const tQxJsValue* args, uint32_t argc) {
    return argc > 0 ? args[0] : Qx_JsEngine_Undefined();
}

// Generates the native handlers for the searches, which differ only in the function they call. The
// binding is passed along with the view so that the search can be limited to this element.
// Arguments after the first are ignored.
#define QX_SVG_SEARCH(name, search)                                                              \
    static tQxJsValue name(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) { \
        tQxPlumoElemAssoc* b = plumo_element_from_object(self);                                  \
        if (b == nullptr) return plumo_error_nonexistent_element();                              \
        return search(b->view, b, prv_one_arg(args, argc));                                      \
    }
QX_SVG_SEARCH(prv_el_by_id, prv_get_element_by_id)
QX_SVG_SEARCH(prv_el_by_class, prv_get_elements_by_class_name)
QX_SVG_SEARCH(prv_el_by_type, prv_get_elements_by_type_name)
QX_SVG_SEARCH(prv_el_by_tag, prv_get_elements_by_tag_name)
#undef QX_SVG_SEARCH

// ---- appendChild ----

static tQxJsValue prv_append(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    if (argc != 1) return plumo_error_create(kqx_js_error_type, "Method expects only one argument.");
    tQxPlumoElemAssoc* child = plumo_element_from_object(args[0]);
    if (child == nullptr) return plumo_throw_invalid_argument_at(0, "Could not find child element to append.");
    tQxPlumoElemAssoc* made = prv_append_child(b->view, b, child->view, child);
    if (made == nullptr) return plumo_error_create(kqx_js_error_common, "Failed to append child element.");
    plumo_element_invalidate(made);
    // The binding keeps its own reference to the object, so the caller must be handed an
    // additional one.
    return Qx_JsEngine_Copy(made->object);
}

// ---- animations ----

// Event names that start animations, with their UI library event codes.
static uint32_t prv_trigger_code(const char* name) {
    static const struct {
        const char* name;
        uint32_t code;
    } kTriggers[] = {
        {"activate", 17},       {"animationend", 43}, {"animationiteration", 44},
        {"animationstart", 42}, {"listbackward", 29}, {"click", 10},
        {"collapse", 25},       {"disable", 27},      {"enable", 26},
        {"expand", 24},         {"listforward", 28},  {"highlight", 22},
        {"keydown", 2},         {"keypress", 4},      {"keyup", 3},
        {"load", 35},           {"longtap", 11},      {"mousedown", 6},
        {"mousemove", 5},       {"mouseout", 9},      {"mouseover", 8},
        {"mouseup", 7},         {"beforeload", 33},   {"reload", 37},
        {"select", 20},         {"setstate", 55},     {"unhighlight", 23},
        {"unload", 36},         {"unselect", 21},
    };
    for (const auto& t : kTriggers) {
        if (strcmp(t.name, name) == 0) return t.code;
    }
    return 0;
}

// A failed start is the script's to handle: the element or its animations may
// be gone, which a script can cause, so it is reported and not fatal.
static tQxJsValue prv_start_animations(tQxPlumoElemAssoc* b, uint32_t code) {
    int32_t rc = animate_widget(b->view, prv_offset(b), code, 0);
    if (rc != 0) {
        return plumo_error_create(kqx_js_error_common, "Unable to start the element's animations. (error %d)", rc);
    }
    return Qx_JsEngine_Undefined();
}

// Runs when the function obtained from the animate property is called, as in
// element.animate("click"), which starts the animations with code 10. A name that is not a trigger
// returns undefined without an error, whereas a failed start does return one.
static tQxJsValue prv_animate_call(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    // The longest trigger name, "animationiteration", has 18 characters and fits. The parser is
    // told one byte less than the size, and the zero fill keeps the name terminated.
    char name[24] = {};
    tPlumoArgDesc desc = {name, kqx_plumo_arg_string_buffer, 0, sizeof(name) - 1};
    tQxJsValue err = plumo_args_parse(argc, args, &desc, 1, false);
    if (!Qx_JsEngine_IsUndefined(err)) return err;
    Qx_JsEngine_Release(err);
    uint32_t code = prv_trigger_code(name);
    if (code == 0) return Qx_JsEngine_Undefined();
    return prv_start_animations(b, code);
}

// Reading the property yields a function and needs no element. The element comes in later, as
// `self` of the call. This lets one property serve both the method form and the old assignment
// form.
static tQxJsValue prv_animate_get(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Function(prv_animate_call);
}

// Handles assignment to the property: true sends the "enable" trigger, code 26, and false sends
// "disable", code 27. The deprecation warning comes first, so it appears even when the element no
// longer exists.
static tQxJsValue prv_animate_set(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    plumo_warn_deprecated(".animate = true", ".animate('enable')", "1.1 BETA3");
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    bool on = false;
    tPlumoArgDesc desc = {&on, kqx_plumo_arg_boolean, 0, 0};
    tQxJsValue err = plumo_args_parse(argc, args, &desc, 1, true);
    if (!Qx_JsEngine_IsUndefined(err)) return err;
    Qx_JsEngine_Release(err);
    return prv_start_animations(b, on ? prv_trigger_code("enable") : prv_trigger_code("disable"));
}

// ---- sendEvent ----

static tQxJsValue prv_send_event(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    tQxJsValue event = argc > 0 ? args[0] : Qx_JsEngine_Undefined();
    uint32_t code = 0;
    uint32_t kind = kQxSvgEventNone;
    int64_t x = 0;
    int64_t y = 0;
    int64_t extra = 0;
    tQxJsValue err = prv_parse_event_object(event, &code, &x, &y, &extra, &kind);
    if (!Qx_JsEngine_IsUndefined(err)) return err;
    // An undefined result means that parsing succeeded. It is still an engine value and has to be
    // released, while an error value is handed to the caller with its reference.
    Qx_JsEngine_Release(err);
    if (code != 0) {
        call_event_handler(b->view, PELU_REF_APPLICATION, prv_offset(b), glueGetTicks(), code, x, y, extra);
        return Qx_JsEngine_Undefined();
    }
    // A type the UI library does not know: the element's own listeners and
    // its "on" property.
    tQxJsValue type = plumo_get_property(event, prv_id("type"));
    // Builds the property name, so a type of "ready" looks up "onready". Up to 14 bytes of type
    // are joined to the prefix; for a longer type the name stays "on".
    char name[64] = "on";
    char text[48] = {};
    plumo_value_to_cstring(type, text, sizeof(text) - 1);
    if (strlen(text) <= 14) snprintf(name, sizeof(name), "on%s", text);
    Qx_JsEngine_Release(type);
    // Listeners are script code and may run anything, so the object is held by a reference of its
    // own until the handler has returned. The binding is not used again after this point.
    tQxJsValue object = Qx_JsEngine_Copy(b->object);
    Qx_JsEngine_Release(Qx_JsAPI_Events_Dispatch(object, event, kQxJsNameNone, kQxJsNoValue));
    tQxJsValue key = Qx_JsEngine_StringZ(name);
    tQxJsValue handler = Qx_JsEngine_Get(object, key);
    Qx_JsEngine_Release(key);
    if (Qx_JsEngine_IsFunction(handler)) plumo_call_and_report(handler, object, &event, 1);
    Qx_JsEngine_Release(handler);
    Qx_JsEngine_Release(object);
    return Qx_JsEngine_Undefined();
}

// The property is set from a temporary function value, and the reference created here is released
// afterwards so that it does not leak.
static void prv_method(tQxJsValue proto, const char* name, tQxJsNativeHandler handler) {
    tQxJsValue f = Qx_JsEngine_Function(handler);
    plumo_set_property(proto, prv_id(name), f);
    Qx_JsEngine_Release(f);
}

// Fills the prototype once for all elements, so the handlers must take their element from `self`.
// An accessor given a null setter is read-only. "children" and "appendChild" appear only if the
// version checks for 5.1 and 5.2 pass.
void plumo_element_class_init(tQxJsValue proto) {
    static const tQxJsApiVersion kV51 = {5, 1, 0, ""};
    plumo_define_accessor(proto, prv_id("parent"), prv_parent, nullptr);
    plumo_define_accessor(proto, prv_id("firstChild"), prv_first_child, nullptr);
    plumo_define_accessor(proto, prv_id("nextSibling"), prv_next_sibling, nullptr);
    if (Qx_JsAPI_Version_InAppRange(&kV51, nullptr)) {
        plumo_define_accessor(proto, prv_id("children"), prv_children, nullptr);
    }
    // "text" and "textContent" share the same handlers, so they cannot drift apart. "innerText"
    // ends up in them too, after a deprecation warning.
    plumo_define_accessor(proto, prv_id("text"), prv_text_get, prv_text_set);
    plumo_define_accessor(proto, prv_id("textContent"), prv_text_get, prv_text_set);
    plumo_define_accessor(proto, prv_id("innerText"), prv_inner_text_get, prv_inner_text_set);
    prv_method(proto, "getElementById", prv_el_by_id);
    prv_method(proto, "getElementsByClassName", prv_el_by_class);
    prv_method(proto, "getElementsByTypeName", prv_el_by_type);
    prv_method(proto, "getElementsByTagName", prv_el_by_tag);
    prv_method(proto, "sendEvent", prv_send_event);
    plumo_define_accessor(proto, prv_id("animate"), prv_animate_get, prv_animate_set);
    static const tQxJsApiVersion kV52 = {5, 2, 0, ""};
    if (Qx_JsAPI_Version_InAppRange(&kV52, nullptr)) prv_method(proto, "appendChild", prv_append);
}

// ---- attributes ----

int32_t plumo_attr_arg_kind(uint32_t code) {
    // Bits 8 to 12 of an attribute code hold its value type. For 0x237 that is 2, giving uint16;
    // for 0x764 it is 7, which has no case and falls back to int32.
    switch ((code >> 8) & 0x1F) {
        case 1: return kqx_plumo_arg_int8;
        case 2: return kqx_plumo_arg_uint16;
        case 5: return kqx_plumo_arg_color;
        case 6:
        case 18: return kqx_plumo_arg_double;
        default: return kqx_plumo_arg_int32;
    }
}

// Returns false when the attribute could not be read, and callers then report undefined to the
// script. The element handle is temporary and is deleted whatever the outcome.
bool plumo_attr_read(tQxPlumoElemAssoc* binding, uint32_t code, int32_t* raw) {
    PELUelementHandle h = Qx_Vimoport_GetElementHandle(binding->view, plumo_assoc_offset(binding));
    bool ok = Qx_Vimoport_GetAttribute(binding->view, h, code, raw);
    Qx_Vimoport_DeleteElementHandle(binding->view, h);
    return ok;
}

// The common write path for attributes held as a 32-bit raw value. With `defined` false the raw
// value is just a filler, as used when a script assigns undefined. The handle is deleted before
// the status is tested so that the error return does not leak it.
tQxJsValue plumo_attr_set(tQxPlumoElemAssoc* binding, int32_t raw, bool defined, uint32_t code) {
    PELUelementHandle h = Qx_Vimoport_GetElementHandle(binding->view, plumo_assoc_offset(binding));
    int32_t status = Qx_Vimoport_SetAttribute(binding->view, h, code, raw, defined);
    Qx_Vimoport_DeleteElementHandle(binding->view, h);
    if (status != 0) {
        return plumo_error_create(kqx_js_error_common, "Unable to set attribute 0x%x. (error %d)", code, status);
    }
    plumo_element_invalidate(binding);
    return Qx_JsEngine_Undefined();
}

// The animated attribute's own code on animation elements (from, to, by).
static uint32_t prv_effective_code(tQxPlumoElemAssoc* b, uint32_t code) {
    if (code != 0x025 && code != 0x05B && code != 0x00C) return code;
    uint32_t kind = pelu_elem_kind_word(b->view, prv_offset(b)) & PELU_KIND_VALUE_MASK;
    const char* tag = get_svgml_kind_name(kind);
    // An element counts as an animation either by its numeric kind or by its tag name. The tag may
    // be null for an unknown kind, so it is tested before the string compares.
    bool animation = kind == 0x80D21 || (kind >= 0x80F22 && kind <= 0x80F25) || (kind >= 0x80D26 && kind <= 0x80D28) ||
                     (tag != nullptr && (strcmp(tag, "animate") == 0 || strcmp(tag, "animateColor") == 0 ||
                                         strcmp(tag, "animateTransform") == 0));
    if (!animation) return code;
    PELUattributeHandle own = get_elem_attribute_handle(b->element, code);
    return own != 0 ? own : code;
}

tQxJsValue plumo_attr_get(tQxJsValue object, uint32_t code) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(object);
    if (b == nullptr) return plumo_error_nonexistent_element();
    // The code must be resolved before the read, since both the read and the choice of conversion
    // below depend on it.
    code = prv_effective_code(b, code);
    int32_t raw = 0;
    if (!plumo_attr_read(b, code, &raw)) return Qx_JsEngine_Undefined();
    uint32_t type = (code >> 8) & 0x1F;
    switch (type) {
        case 6:
        // These types are fixed point with 16 fraction bits, so a raw value of 98304 becomes 1.5.
        // plumo_attr_set_from_value multiplies by the same factor.
        case 18: return Qx_JsEngine_Number(raw / 65536.0);
        case 8: return Qx_JsEngine_StringZ(get_svgml_name_string(b->view, static_cast<uint32_t>(raw)));
        // The raw value is not used for this type. The name comes from the element itself, with an
        // empty string when there is none.
        case 20: {
            const char* name = get_svgelem_type(b->view, plumo_assoc_offset(b));
            return Qx_JsEngine_StringZ(name != nullptr ? name : "");
        }
        // Colors use all 32 bits. Without the cast, 0xFF0000FF would reach the script as -16776961
        // instead of 4278190335.
        case 5: return Qx_JsEngine_Number(static_cast<uint32_t>(raw));
        default: return Qx_JsEngine_Number(raw);
    }
}

// Converts a script value to the raw form for `kind` and stores it. Undefined does not go through
// conversion: it is written as an undefined attribute. `code` is used as given, so codes for from,
// to and by must be resolved by the caller.
tQxJsValue plumo_attr_set_from_value(tQxJsValue object, tQxJsValue value, uint32_t code, int32_t kind) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(object);
    if (b == nullptr) return plumo_error_nonexistent_element();
    if (Qx_JsEngine_IsUndefined(value)) return plumo_attr_set(b, 0, false, code);
    int32_t raw = 0;
    if (kind == kqx_plumo_arg_double) {
        if (!Qx_JsEngine_IsNumber(value)) return plumo_error_property_type(value, "Number");
        // Converts to 16.16 fixed point, so 1.5 is stored as 98304. The cast drops what is left
        // below 1/65536.
        raw = static_cast<int32_t>(Qx_JsEngine_GetNumber(value) * 65536.0);
    } else {
        // The parser writes a value whose width depends on `kind`, so it must be read back through
        // the matching member. This also gives the right sign extension: an int8 of -1 becomes raw
        // -1, while a uint16 of 65535 stays 65535.
        union {
            int8_t s8;
            uint16_t u16;
            int16_t s16;
            uint32_t u32;
            int32_t s32;
        } out = {};
        tPlumoArgDesc desc = {&out, kind, 0, 0};
        tQxJsValue err = plumo_args_parse(1, &value, &desc, 1, true);
        if (!Qx_JsEngine_IsUndefined(err)) return err;
        Qx_JsEngine_Release(err);
        switch (kind) {
            case kqx_plumo_arg_int8: raw = out.s8; break;
            case kqx_plumo_arg_uint16: raw = out.u16; break;
            case kqx_plumo_arg_int16: raw = out.s16; break;
            // The 32-bit kinds, signed, unsigned and color, share this case because the raw value
            // keeps the same bits.
            default: raw = out.s32; break;
        }
    }
    return plumo_attr_set(b, raw, true, code);
}

// One accessor of the property table: the code, the setter's argument kind
// (-1 read-only) and the property names.
struct tQxAttrRow {
    uint32_t code;
    // Other negative kinds select special handling in prv_attr_get_row and prv_attr_set_row: -2
    // class text, -3 from, to and by, -4 durations, -5 the repeat count, -6 href and -7 named
    // values.
    int32_t kind;
    const char* name;
};

// A row's index is also its index in the handler table, which is generated from the row count, so
// rows can be added or moved without touching the handlers. Codes must stay unique, since the
// installer stops at the first match.
static const tQxAttrRow kAttrRows[] = {
    {0x835, -1, "id"},
    {0x80E, -2, "class"},
    {0x145D, -1, "type"},
    {0x237, kqx_plumo_arg_int32, "layer"},
    {0x025, -3, "from"},
    {0x05B, -3, "to"},
    {0x00C, -3, "by"},
    {0xA19, -4, "dur"},
    {0x247, -5, "repeatCount"},
    {0xA48, -4, "repeatDur"},
    {0x764, kqx_plumo_arg_int32, "x"},
    {0x769, kqx_plumo_arg_int32, "y"},
    {0x762, kqx_plumo_arg_int32, "width"},
    {0x733, kqx_plumo_arg_int32, "height"},
    {0x703, kqx_plumo_arg_int32, "arcWidth"},
    {0x74F, kqx_plumo_arg_int32, "startAngle"},
    {0x252, kqx_plumo_arg_int32, "sweepAngle"},
    {0x711, kqx_plumo_arg_int32, "cx"},
    {0x712, kqx_plumo_arg_int32, "cy"},
    {0x744, kqx_plumo_arg_uint32, "r"},
    {0x765, kqx_plumo_arg_int32, "x1"},
    {0x76A, kqx_plumo_arg_int32, "y1"},
    {0x766, kqx_plumo_arg_int32, "x2"},
    {0x76B, kqx_plumo_arg_int32, "y2"},
    {0x934, -6, "href"},
    {0x155, -7, "textAnchor"},
    {0x238, kqx_plumo_arg_int16, "letterSpacing"},
    {0x159, -7, "textOverflow"},
    {0x163, -7, "writingMode"},
    {0x206, kqx_plumo_arg_int16, "baseline"},
    {0x118, -7, "displayAlign"},
    {0x249, kqx_plumo_arg_uint16, "rows"},
    {0x239, kqx_plumo_arg_uint16, "lineIncrement"},
};
constexpr uint32_t kAttrRowCount = sizeof(kAttrRows) / sizeof(kAttrRows[0]);

struct tQxNamedValue {
    const char* name;
    uint8_t value;
};

struct tQxNamedAttr {
    uint32_t code;
    const char* what;  // for the unexpected-value error
    tQxNamedValue values[3];
    // Number of slots in use. Loops must stop here, because in an entry with two values the third
    // slot has a null name.
    uint32_t count;
};

// Each row of kind -7 in kAttrRows needs an entry with the same code here, as prv_named_get and
// prv_named_set use the result of prv_named directly.
static const tQxNamedAttr kNamed[] = {
    {0x155, "textAnchor", {{"start", 70}, {"middle", 71}, {"end", 72}}, 3},
    {0x159, "text overflow", {{"clip", 83}, {"ellipsis", 84}}, 2},
    {0x163, "writing mode", {{"lr", 80}, {"rl", 81}}, 2},
    {0x118, "displayAlign", {{"top", 73}, {"center", 74}, {"bottom", 75}}, 3},
};

static const tQxNamedAttr* prv_named(uint32_t code) {
    for (const auto& n : kNamed) {
        if (n.code == code) return &n;
    }
    return nullptr;
}

static tQxJsValue prv_named_get(tQxJsValue self, uint32_t code) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    int32_t raw = 0;
    if (!plumo_attr_read(b, code, &raw)) return Qx_JsEngine_Undefined();
    const tQxNamedAttr* n = prv_named(code);
    for (uint32_t i = 0; i < n->count; i++) {
        // Only the low byte of the raw value is compared, as the table stores bytes. For
        // textAnchor, 71 gives "middle"; a byte that is not in the table gives the error below.
        if (n->values[i].value == static_cast<uint8_t>(raw)) return Qx_JsEngine_StringZ(n->values[i].name);
    }
    return plumo_error_create(kqx_js_error_common, "Unexpected value for %s:0x%x", n->what,
                              static_cast<uint32_t>(static_cast<uint8_t>(raw)));
}

static tQxJsValue prv_named_set(tQxJsValue self, const tQxJsValue* args, uint32_t argc, uint32_t code) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    if (argc < 1) return plumo_error_not_enough_args();
    const tQxNamedAttr* n = prv_named(code);
    // Names are compared by id, not by text. A value that is not a string gets the none id,
    // matches nothing and ends in the invalid-argument error.
    uint32_t id = Qx_JsEngine_IsString(args[0]) ? plumo_magic_id_from_value(args[0]) : kPlumoMagicNone;
    for (uint32_t i = 0; i < n->count; i++) {
        if (id != kPlumoMagicNone && id == plumo_magic_id_of(n->values[i].name)) {
            return plumo_attr_set(b, n->values[i].value, true, code);
        }
    }
    return plumo_error_property_value(args[0], "Invalid arg");
}

// Durations are stored in milliseconds and shown to scripts in seconds, so 1500 reads as 1.5. A
// result that is not a number, such as undefined or an error, is passed on unchanged.
static tQxJsValue prv_duration_get(tQxJsValue self, uint32_t code) {
    tQxJsValue v = plumo_attr_get(self, code);
    if (!Qx_JsEngine_IsNumber(v)) return v;
    double ms = Qx_JsEngine_GetNumber(v);
    Qx_JsEngine_Release(v);
    return Qx_JsEngine_Number(ms / 1000.0);
}

static tQxJsValue prv_duration_set(tQxJsValue self, const tQxJsValue* args, uint32_t argc, uint32_t code) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    if (argc < 1) return plumo_error_not_enough_args();
    if (!Qx_JsEngine_IsNumber(args[0])) return plumo_error_property_type(args[0], "Number");
    // Rounds to the nearest millisecond, so 1.2346 seconds is stored as 1235. A plain cast would
    // lose a millisecond whenever the product falls just below a whole number.
    double ms = std::round(Qx_JsEngine_GetNumber(args[0]) * 1000.0);
    return plumo_attr_set(b, static_cast<int32_t>(ms), true, code);
}

// The raw value 32767 marks endless repetition and is shown as the string "indefinite". Other
// counts are returned as numbers.
static tQxJsValue prv_repeat_get(tQxJsValue self, uint32_t code) {
    tQxJsValue v = plumo_attr_get(self, code);
    if (Qx_JsEngine_IsNumber(v) && std::lround(Qx_JsEngine_GetNumber(v)) == 32767) {
        Qx_JsEngine_Release(v);
        return Qx_JsEngine_StringZ("indefinite");
    }
    return v;
}

// Accepts a number or the string "indefinite". Assigning the number 32767 stores the same raw
// value as the string, so the two cannot be told apart later. Undefined is refused here, unlike
// for plain attributes.
static tQxJsValue prv_repeat_set(tQxJsValue self, const tQxJsValue* args, uint32_t argc, uint32_t code) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    if (argc < 1) return plumo_error_not_enough_args();
    if (Qx_JsEngine_IsNumber(args[0])) {
        return plumo_attr_set_from_value(self, args[0], code, kqx_plumo_arg_int16);
    }
    if (Qx_JsEngine_IsString(args[0])) {
        if (!plumo_string_equals(args[0], "indefinite")) {
            return plumo_error_property_value(args[0], "Expected 'indefinite'.");
        }
        return plumo_attr_set(b, 32767, true, code);
    }
    return plumo_error_property_type(args[0], "Number or string");
}

// Size in bytes of the href text including its terminator. The getter and setter must agree on it.
static constexpr uint32_t kHrefSize = 96;

static tQxJsValue prv_href_get(tQxJsValue self, uint32_t code) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    uint32_t type = 0;
    uint32_t at = get_elem_attribute_offset(b->element, code, &type);
    // An element without this attribute in its record reads as undefined, while setting it there
    // is an error, since there is no place to write to.
    if (at == PELUundefined) return Qx_JsEngine_Undefined();
    const char* text = reinterpret_cast<const char*>(b->element + at);
    // The scan for the terminator is bounded, so it does not run past the href field into the rest
    // of the record.
    return Qx_JsEngine_String(text, static_cast<uint32_t>(strnlen(text, kHrefSize)));
}

static tQxJsValue prv_href_set(tQxJsValue self, const tQxJsValue* args, uint32_t argc, uint32_t code) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    if (argc < 1) return plumo_error_not_enough_args();
    if (!Qx_JsEngine_IsString(args[0])) return plumo_error_property_type(args[0], "String");
    uint32_t type = 0;
    uint32_t at = get_elem_attribute_offset(b->element, code, &type);
    if (at == PELUundefined)
        return plumo_error_create(kqx_js_error_common, "Unable to set attribute 0x%x. (error %d)", code, 22);
    uint32_t size = Qx_JsEngine_StringSize(args[0]);
    // The text is written straight into the element record, so the limit of 95 bytes leaves room
    // for the terminator. A longer string leaves the stored text as it was.
    if (size <= kHrefSize - 1) {
        char* dst = reinterpret_cast<char*>(b->element + at);
        uint32_t n = Qx_JsEngine_StringCopy(args[0], dst, kHrefSize - 1);
        dst[n] = '\0';
    }
    plumo_element_invalidate(b);
    return Qx_JsEngine_Undefined();
}

// The class is text, so it cannot take the raw-value path. It goes through the XML attribute
// parser, which needs a C string copy and an attribute handle made for this code.
static tQxJsValue prv_class_set(tQxJsValue self, const tQxJsValue* args, uint32_t argc, uint32_t code) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    if (argc < 1) return plumo_error_not_enough_args();
    if (!Qx_JsEngine_IsString(args[0])) return plumo_error_property_type(args[0], "String");
    char* text = plumo_string_dup(args[0]);
    PELUelementHandle h = Qx_Vimoport_GetElementHandle(b->view, plumo_assoc_offset(b));
    PELUattributeHandle d = create_xml_elem_attribute_handle(b->view, h, code);
    int32_t rc = parse_and_set_xml_elem_attribute(b->view, h, d, text, strlen(text));
    // The handle and the copy are released before the result is examined, so success and failure
    // clean up alike.
    Qx_Vimoport_DeleteElementHandle(b->view, h);
    Qx_Plumoport_Free(text);
    if (rc != 0) return plumo_error_create(kqx_js_error_common, "Cannot set class attribute error %d", rc);
    plumo_element_invalidate(b);
    return Qx_JsEngine_Undefined();
}

// Kinds without a case, including -1, -2 and -3, use the plain read. For from, to and by,
// plumo_attr_get resolves the code itself.
static tQxJsValue prv_attr_get_row(const tQxAttrRow& row, tQxJsValue self) {
    switch (row.kind) {
        case -4: return prv_duration_get(self, row.code);
        case -5: return prv_repeat_get(self, row.code);
        case -6: return prv_href_get(self, row.code);
        case -7: return prv_named_get(self, row.code);
        default: return plumo_attr_get(self, row.code);
    }
}

static tQxJsValue prv_attr_set_row(const tQxAttrRow& row, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    switch (row.kind) {
        case -2: return prv_class_set(self, args, argc, row.code);
        case -3: {
            tQxPlumoElemAssoc* b = plumo_element_from_object(self);
            if (b == nullptr) return plumo_error_nonexistent_element();
            uint32_t code = prv_effective_code(b, row.code);
            // A resolved code brings its own value type, so the argument kind is taken from its
            // type bits: a code of type 5 expects a color. If nothing was resolved, the value is
            // taken as int32.
            int32_t kind = code != row.code ? plumo_attr_arg_kind(code) : kqx_plumo_arg_int32;
            return plumo_attr_set_from_value(self, argc > 0 ? args[0] : Qx_JsEngine_Undefined(), code, kind);
        }
        case -4: return prv_duration_set(self, args, argc, row.code);
        case -5: return prv_repeat_set(self, args, argc, row.code);
        case -6: return prv_href_set(self, args, argc, row.code);
        case -7: return prv_named_set(self, args, argc, row.code);
        default:
            // Only rows with a real argument kind get here. Read-only rows are installed without a
            // setter. A missing argument counts as undefined.
            return plumo_attr_set_from_value(self, argc > 0 ? args[0] : Qx_JsEngine_Undefined(), row.code, row.kind);
    }
}

// A native handler receives no extra data that could name its attribute, so the row index is built
// into the function. Each row thus has its own getter, and likewise its own setter.
template <uint32_t I>
static tQxJsValue prv_getter(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    return prv_attr_get_row(kAttrRows[I], self);
}

template <uint32_t I>
static tQxJsValue prv_setter(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    return prv_attr_set_row(kAttrRows[I], self, args, argc);
}

struct tQxAttrHandlers {
    tQxJsNativeHandler get;
    tQxJsNativeHandler set;
};

// Expands the sequence 0, 1, 2 and so on into one getter and setter pair per row, so table[i]
// belongs to kAttrRows[i]. The table is static, which keeps the returned pointer valid.
template <uint32_t... I>
static const tQxAttrHandlers* prv_handler_table(std::integer_sequence<uint32_t, I...>) {
    static const tQxAttrHandlers table[] = {{prv_getter<I>, prv_setter<I>}...};
    return table;
}

// `codes` is a list ended by 0 and must not be null. A code without a row in kAttrRows is skipped
// silently, so a prototype gets only the properties that are both listed and known.
void plumo_install_attribute_accessors(tQxJsValue prototype, const uint32_t* codes) {
    static const tQxAttrHandlers* handlers = prv_handler_table(std::make_integer_sequence<uint32_t, kAttrRowCount>{});
    static const tQxJsApiVersion kV51 = {5, 1, 0, ""};
    for (const uint32_t* c = codes; *c != 0; c++) {
        for (uint32_t i = 0; i < kAttrRowCount; i++) {
            const tQxAttrRow& row = kAttrRows[i];
            if (row.code != *c) continue;
            tQxJsNativeHandler setter = row.kind == -1 ? nullptr : handlers[i].set;
            // The class can be read in any case, but it becomes writable only if the version check
            // for 5.1 passes.
            if (row.kind == -2 && !Qx_JsAPI_Version_InAppRange(&kV51, nullptr)) setter = nullptr;
            plumo_define_accessor(prototype, prv_id(row.name), handlers[i].get, setter);
            // The href attribute is also offered as "image", with the same handlers, so both names
            // read and write the same text.
            if (row.code == 0x934) plumo_define_accessor(prototype, prv_id("image"), handlers[i].get, setter);
            break;
        }
    }
}
