/*
 * Ties elements inside an SVGML view's buffer to the script objects that wrap them, and builds the
 * script classes those wrappers use. Bindings live in one linked list in a module state slot: a
 * lookup by element address returns the existing binding, or creates one whose class is picked
 * from the element's kind. A binding owns a reference to its wrapper, and the wrapper's native
 * pointer leads back to the binding, so releasing one has to undo both links. Qx_JsAPI_Svg_Init
 * must run before bindings are made, because it allocates the list and creates the classes;
 * Qx_JsAPI_Svg_Deinit takes both down.
 */
#include <cstdlib>
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/api/qx_js_api_events.h"
#include "qx_libs/plumojs/src/api/vimo/qx_js_api_svg.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/vimo/qx_js_api_svg_assoc.cpp";

// Module state. The list is unordered apart from new bindings going to the front, and class_parent
// is a reference owned by this state.
struct tQxPlumoAssocState {
    tQxPlumoElemAssoc* head;
    tQxJsValue class_parent;
};

static void prv_wrapper_free(void* native) {
    // The engine collects a wrapper only after its binding let go of it; a
    // binding still attached here would otherwise dangle.
    auto* binding = static_cast<tQxPlumoElemAssoc*>(native);
    // Clearing object first makes plumo_assoc_release skip its engine calls, which must not touch
    // a wrapper that is already being freed. Null is what a wrapper carries after a normal
    // release, so there is nothing left to do then.
    if (binding != nullptr) {
        binding->object = kQxJsNoValue;
        plumo_assoc_release(binding);
    }
}

// The address of this record also serves as the type tag: plumo_element_from_object accepts an
// object only if its native data was stored under it.
static const tQxJsNativeInfo kElementInfo = {prv_wrapper_free};

static tQxPlumoAssocState* prv_state() {
    return static_cast<tQxPlumoAssocState*>(Qx_JsAPI_ModuleState_Get(kqx_jsapi_slot_ui_assoc));
}

void plumo_assoc_init(tQxJsValue class_parent) {
    auto* state = static_cast<tQxPlumoAssocState*>(
        Qx_JsAPI_ModuleState_Alloc(kqx_jsapi_slot_ui_assoc, sizeof(tQxPlumoAssocState)));
    Qx_Plumoport_Assert(state != nullptr, "state", kQxSource, __LINE__);
    state->head = nullptr;
    // The state keeps its own reference, so the caller stays free to release the one it passed in,
    // as Qx_JsAPI_Svg_Init does at its end.
    state->class_parent = Qx_JsEngine_Copy(class_parent);
}

void plumo_assoc_deinit() {
    tQxPlumoAssocState* state = prv_state();
    if (state == nullptr) {
        return;
    }
    // Releasing the head unlinks it, so the loop moves forward without a next pointer. It has to
    // finish before the slot is freed, because plumo_assoc_release returns early when there is no
    // state.
    while (state->head != nullptr) {
        plumo_assoc_release(state->head);
    }
    Qx_JsEngine_Release(state->class_parent);
    Qx_JsAPI_ModuleState_Free(kqx_jsapi_slot_ui_assoc);
}

// The result is borrowed from the state, unlike that of plumo_element_to_object, which hands out a
// reference of its own.
tQxJsValue plumo_assoc_class_parent() {
    tQxPlumoAssocState* state = prv_state();
    return state != nullptr ? state->class_parent : Qx_JsEngine_Undefined();
}

tQxPlumoElemAssoc* plumo_assoc_find(const uint8_t* element) {
    tQxPlumoAssocState* state = prv_state();
    if (state == nullptr || element == nullptr) {
        return nullptr;
    }
    // Bindings are matched by address. When a buffer change moves elements, their element pointers
    // have to be updated first, or the search misses them and a second wrapper is made for the
    // same element.
    for (tQxPlumoElemAssoc* b = state->head; b != nullptr; b = b->next) {
        if (b->element == element) {
            return b;
        }
    }
    return nullptr;
}

tQxPlumoElemAssoc* plumo_assoc_first() {
    tQxPlumoAssocState* state = prv_state();
    return state != nullptr ? state->head : nullptr;
}

uint32_t plumo_assoc_count() {
    tQxPlumoAssocState* state = prv_state();
    uint32_t n = 0;
    for (tQxPlumoElemAssoc* b = state != nullptr ? state->head : nullptr; b != nullptr; b = b->next) {
        n++;
    }
    return n;
}

static constexpr uint8_t kScriptEventsAll = 45;

static uint32_t prv_kind_word(const uint8_t* element) {
    uint32_t word = 0;
    // The element is a plain byte pointer with no alignment promise, so the word is copied out
    // rather than read through a cast. Four readable bytes are required.
    memcpy(&word, element, sizeof(word));
    return word;
}

// The wrapper class of an element kind.
static uint32_t prv_class_id(PELUview* view, const uint8_t* element) {
    // The mask strips the flag bits, such as the interaction bit tested when a binding is created,
    // so that the comparisons below see the bare kind.
    uint32_t kind = prv_kind_word(element) & PELU_KIND_VALUE_MASK;
    if (kind == 0x80D21 || (kind >= 0x80F22 && kind <= 0x80F25) || kind == 0x80D26) {
        return plumo_magic_id_of("AnimateElement");
    }
    if (kind == 0x742C) {
        // A widget may have a class of its own; kPlumoMagicNone means it has none and the plain
        // UseElement is taken. The "use" tag further down is resolved the same way.
        uint32_t widget = prv_widget_class_id(view, element);
        return widget != kPlumoMagicNone ? widget : plumo_magic_id_of("UseElement");
    }
    const char* tag = get_svgml_kind_name(kind);
    static const struct {
        const char* tag;
        const char* class_name;
    } kTable[] = {
        {"arc", "ArcElement"},
        {"circle", "CircleElement"},
        {"image", "ImageElement"},
        {"line", "LineElement"},
        {"rect", "RectElement"},
        {"g", "GroupElement"},
        {"svg", "SVGElement"},
        {"gradientArc", "GradientArcElement"},
        {"gradientRect", "GradientRectElement"},
        {"text", "TextElement"},
        {"animate", "AnimateElement"},
        {"animateColor", "AnimateElement"},
        {"symbol", "SymbolElement"},
    };
    // A kind without a name still gets a wrapper, of the base class Element, as does a named kind
    // that matches no row of the table.
    if (tag == nullptr) {
        return plumo_magic_id_of("Element");
    }
    if (strcmp(tag, "textarea") == 0 || strcmp(tag, "textArea") == 0) {
        static const tQxJsApiVersion kV2 = {2, 0, 0, ""};
        // TextAreaElement is registered from version 2 on. Below that the name has no class to
        // construct, so the element is wrapped as TextElement; this test must agree with needs_v2
        // in kClasses.
        return plumo_magic_id_of(Qx_JsAPI_Version_InAppRange(&kV2, nullptr) ? "TextAreaElement" : "TextElement");
    }
    if (strcmp(tag, "use") == 0) {
        uint32_t widget = prv_widget_class_id(view, element);
        return widget != kPlumoMagicNone ? widget : plumo_magic_id_of("UseElement");
    }
    for (const auto& row : kTable) {
        if (strcmp(tag, row.tag) == 0) {
            return plumo_magic_id_of(row.class_name);
        }
    }
    return plumo_magic_id_of("Element");
}

// Returns the one binding of an element, creating it on first use. The result stays owned by the
// list, and null comes back only for a null element; a missing state, failed allocation or failed
// construction trips an assertion.
tQxPlumoElemAssoc* plumo_assoc_get_or_create(PELUview* view, uint8_t* element) {
    if (element == nullptr) {
        return nullptr;
    }
    tQxPlumoElemAssoc* found = plumo_assoc_find(element);
    if (found != nullptr) {
        return found;
    }
    tQxPlumoAssocState* state = prv_state();
    Qx_Plumoport_Assert(state != nullptr, "state != NULL", kQxSource, __LINE__);
    auto* binding = static_cast<tQxPlumoElemAssoc*>(Qx_Plumoport_Alloc(sizeof(tQxPlumoElemAssoc)));
    Qx_Plumoport_Assert(binding != nullptr, "assoc != NULL", kQxSource, __LINE__);
    // The class is looked up under the same parent that Qx_JsAPI_Svg_Init created the classes on.
    // The new reference is stored in the binding and keeps the wrapper alive until the binding is
    // released.
    tQxJsValue obj = plumo_construct_from(state->class_parent, prv_class_id(view, element), nullptr, 0);
    Qx_Plumoport_Assert(!Qx_JsEngine_IsError(obj), "!jerry_value_is_error(obj)", kQxSource, __LINE__);
    binding->view = view;
    binding->element = element;
    binding->object = obj;
    binding->status = 0;
    binding->next = state->head;
    state->head = binding;
    Qx_JsEngine_SetNative(obj, binding, &kElementInfo);
    // A wrapped element with a core structure reports its events to the script
    // (all of them: the UI library's script-events "all").
    if ((prv_kind_word(element) & PELU_KIND_INTERACTION) != 0) {
        const uint32_t at = get_elem_attribute_offset(element, kpelu_attr_script_events, nullptr);
        // The offset 0x80000000 stands for an attribute the element does not have, and writing
        // there would land far outside the element.
        if (at != 0x80000000u) element[at] = kScriptEventsAll;
    }
    return binding;
}

tQxJsValue plumo_element_to_object(PELUview* view, uint8_t* element) {
    tQxPlumoElemAssoc* binding = plumo_assoc_get_or_create(view, element);
    // The caller receives a new reference and has to release it; the binding keeps its own.
    return binding != nullptr ? Qx_JsEngine_Copy(binding->object) : Qx_JsEngine_Undefined();
}

tQxPlumoElemAssoc* plumo_element_from_object(tQxJsValue value) {
    void* native = nullptr;
    // Null is the answer for non-objects, for objects without this native tag, and for wrappers
    // whose binding was released, so callers need a single check.
    if (!Qx_JsEngine_IsObject(value) || !Qx_JsEngine_GetNative(value, &kElementInfo, &native)) {
        return nullptr;
    }
    return static_cast<tQxPlumoElemAssoc*>(native);
}

uint32_t plumo_assoc_offset(const tQxPlumoElemAssoc* binding) {
    // An offset stays meaningful when the buffer moves in memory, whereas the element pointer does
    // not. Code that changes the buffer saves offsets and turns them back into pointers
    // afterwards.
    return get_svgml_buffer_offset(binding->view, binding->element);
}

void plumo_element_invalidate(tQxPlumoElemAssoc* binding) {
    if (binding == nullptr) {
        return;
    }
    invalidate_svgml_rendering_surface(binding->view, plumo_assoc_offset(binding));
    post_redisplay(binding->view);
}

// Unlinks and frees a binding and gives up its wrapper. The pointer is dead afterwards, though
// script code may still hold the wrapper, which then converts to no element.
void plumo_assoc_release(tQxPlumoElemAssoc* binding) {
    tQxPlumoAssocState* state = prv_state();
    if (binding == nullptr || state == nullptr) {
        return;
    }
    // Walking the links rather than the nodes lets the head be removed in the same way as a later
    // entry.
    for (tQxPlumoElemAssoc** link = &state->head; *link != nullptr; link = &(*link)->next) {
        if (*link == binding) {
            *link = binding->next;
            break;
        }
    }
    tQxJsValue obj = binding->object;
    if (obj != kQxJsNoValue) {
        // The native pointer is cleared before the reference goes, so that a wrapper collected
        // right away does not lead prv_wrapper_free back to this binding and free it twice.
        Qx_JsEngine_SetNative(obj, nullptr, &kElementInfo);
        Qx_JsEngine_Release(obj);
    }
    Qx_Plumoport_Free(binding);
}

void plumo_assoc_unbind(tQxPlumoElemAssoc* binding) {
    if (binding != nullptr) {
        plumo_assoc_release(binding);
    }
}

void plumo_assoc_unbind_view(PELUview* view) {
    tQxPlumoAssocState* state = prv_state();
    if (state == nullptr) {
        return;
    }
    tQxPlumoElemAssoc* b = state->head;
    while (b != nullptr) {
        // The next pointer is read before the release, which frees b.
        tQxPlumoElemAssoc* next = b->next;
        if (b->view == view) {
            plumo_assoc_release(b);
        }
        b = next;
    }
}

uint32_t plumo_color_swap_rb(uint32_t colour) {
    // Bits 8 to 15 and 24 to 31 stay, while the lowest byte and bits 16 to 23 trade places:
    // 0x11223344 becomes 0x11443322. Applying it twice restores the input.
    return (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
}

int32_t plumo_color_swap_rb_int(int32_t colour) {
    // The swap runs on the unsigned value, so a negative colour is not sign-extended by the right
    // shift.
    return static_cast<int32_t>(plumo_color_swap_rb(static_cast<uint32_t>(colour)));
}

// ---- registry ----

static tQxJsValue prv_noop_constructor(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Undefined();
}

// The element classes seen by scripts get their listener calls from EventTarget.
static void prv_inherit_event_target(tQxJsValue prototype) { Qx_JsAPI_Events_InheritEventTarget(prototype); }

// Attribute lists (zero-terminated) by class.
static const uint32_t kAttrsElement[] = {0x835, 0x80E, 0x145D, 0x237, 0};
static const uint32_t kAttrsAnimate[] = {0x025, 0x05B, 0x00C, 0xA19, 0x247, 0xA48, 0};
static const uint32_t kAttrsArc[] = {0x764, 0x769, 0x762, 0x733, 0x703, 0x74F, 0x252, 0};
static const uint32_t kAttrsCircle[] = {0x711, 0x712, 0x744, 0};
static const uint32_t kAttrsImage[] = {0x764, 0x769, 0x762, 0x733, 0x934, 0};
static const uint32_t kAttrsLine[] = {0x765, 0x76A, 0x766, 0x76B, 0};
static const uint32_t kAttrsBox[] = {0x764, 0x769, 0x762, 0x733, 0};
static const uint32_t kAttrsText[] = {0x764, 0x769, 0x762, 0x733, 0x155, 0x238, 0x159,
                                      0x163, 0x206, 0x118, 0x249, 0x239, 0};

// One script class to register. A null attrs means that no attribute accessors are installed for
// the row itself; it still inherits those of its parent.
struct tQxSvgClassRow {
    const char* name;
    const char* parent;  // null: Element's own parent
    const uint32_t* attrs;
    bool needs_v2;
    bool style;
    bool gradient;
};

// Order matters: a parent must stand above its children, because Qx_JsAPI_Svg_Init searches only
// the earlier rows for it. TextElement, for instance, precedes TextAreaElement.
static const tQxSvgClassRow kClasses[] = {
    {"Element", nullptr, kAttrsElement, false, false, false},
    {"GraphicsElement", "Element", nullptr, false, false, false},
    {"AnimateElement", "GraphicsElement", kAttrsAnimate, false, false, false},
    {"ArcElement", "GraphicsElement", kAttrsArc, false, true, false},
    {"GradientArcElement", "GraphicsElement", nullptr, false, true, true},
    {"CircleElement", "GraphicsElement", kAttrsCircle, false, true, false},
    {"GroupElement", "GraphicsElement", nullptr, false, true, false},
    {"ImageElement", "GraphicsElement", kAttrsImage, false, true, false},
    {"LineElement", "GraphicsElement", kAttrsLine, false, true, false},
    {"RectElement", "GraphicsElement", kAttrsBox, false, true, false},
    {"GradientRectElement", "GraphicsElement", kAttrsBox, false, true, true},
    {"TextElement", "GraphicsElement", kAttrsText, false, true, false},
    {"TextAreaElement", "TextElement", kAttrsText, true, true, false},
    {"SVGElement", "GraphicsElement", kAttrsBox, false, true, false},
    {"UseElement", "GraphicsElement", kAttrsBox, false, true, false},
    {"SymbolElement", "Element", kAttrsBox, false, false, false},
    {"ContainerElement", "UseElement", kAttrsBox, false, true, false},
};

void Qx_JsAPI_Svg_Init() {
    // The Document prototype doubles as the parent of the element classes. The reference received
    // here is released at the end of this function.
    tQxJsValue parent = Qx_JsAPI_Document_Init();
    plumo_assoc_init(parent);
    plumo_gradient_classes_init();
    plumo_style_class_init();
    static const tQxJsApiVersion kV2 = {2, 0, 0, ""};
    bool v2 = Qx_JsAPI_Version_InAppRange(&kV2, nullptr);
    constexpr uint32_t kCount = sizeof(kClasses) / sizeof(kClasses[0]);
    tQxJsValue protos[kCount] = {};
    for (uint32_t i = 0; i < kCount; i++) {
        const tQxSvgClassRow& row = kClasses[i];
        // Marks the row as not created, so the later passes skip it if the version test below
        // leaves the class out.
        protos[i] = kQxJsNoValue;
        if (row.needs_v2 && !v2) {
            continue;
        }
        protos[i] = plumo_create_class(parent, plumo_magic_id_of(row.name), prv_noop_constructor);
        if (row.parent == nullptr) {
            prv_inherit_event_target(protos[i]);
            plumo_element_class_init(protos[i]);
        } else {
            for (uint32_t j = 0; j < i; j++) {
                if (strcmp(kClasses[j].name, row.parent) == 0) {
                    plumo_set_prototype(protos[i], protos[j]);
                }
            }
        }
    }
    // Class-specific members are added once the prototypes exist and are chained. ContainerElement
    // is the last row, so the widget classes built on it come after the UseElement setup.
    for (uint32_t i = 0; i < kCount; i++) {
        if (protos[i] == kQxJsNoValue) continue;
        if (strcmp(kClasses[i].name, "GraphicsElement") == 0) plumo_graphics_class_init(protos[i], parent);
        if (strcmp(kClasses[i].name, "TextElement") == 0) plumo_text_class_init(protos[i]);
        if (strcmp(kClasses[i].name, "GroupElement") == 0) plumo_group_class_init(protos[i]);
        if (strcmp(kClasses[i].name, "UseElement") == 0) plumo_use_widget_init(protos[i]);
        if (strcmp(kClasses[i].name, "ContainerElement") == 0) {
            plumo_container_class_init(protos[i]);
            prv_widget_classes_init(protos[i], parent);
        }
    }
    for (uint32_t i = 0; i < kCount; i++) {
        if (protos[i] != kQxJsNoValue && kClasses[i].gradient) plumo_gradient_accessor_install(protos[i]);
    }
    for (uint32_t i = 0; i < kCount; i++) {
        if (protos[i] != kQxJsNoValue && kClasses[i].style) plumo_style_accessor_install(protos[i]);
    }
    for (uint32_t i = 0; i < kCount; i++) {
        if (protos[i] != kQxJsNoValue && kClasses[i].attrs != nullptr) {
            plumo_install_attribute_accessors(protos[i], kClasses[i].attrs);
        }
    }
    for (tQxJsValue proto : protos) {
        if (proto != kQxJsNoValue) {
            Qx_JsEngine_Release(proto);
        }
    }
    Qx_JsEngine_Release(parent);
}

void Qx_JsAPI_Svg_Deinit() {
    // The document goes first because its teardown collects garbage; the binding list still exists
    // then for wrappers that are freed during that pass.
    Qx_JsAPI_Document_Deinit();
    plumo_assoc_deinit();
}
