#pragma once
// The UI bindings of applications and clock faces: the element classes built
// once per context, the association that gives each element of a loaded view at
// most one wrapper object, the Element members and attribute accessors, the
// element searches, and the document module with its view stack.
#include <cstdint>

#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "source/pelu/libpelu/event/pelu.h"

// The binding of one element to its wrapper.
struct tQxPlumoElemAssoc {
    tQxPlumoElemAssoc* next;
    PELUview* view;
    uint8_t* element;    // the element's record; the binding's identity
    tQxJsValue object;   // the wrapper (one reference)
    uint32_t status;     // per-element scratch word
};

// Registry.
void Qx_JsAPI_Svg_Init();
void Qx_JsAPI_Svg_Deinit();

// Association.
void plumo_assoc_init(tQxJsValue class_parent);
void plumo_assoc_deinit();
tQxPlumoElemAssoc* plumo_assoc_get_or_create(PELUview* view, uint8_t* element);
tQxJsValue plumo_element_to_object(PELUview* view, uint8_t* element);
tQxPlumoElemAssoc* plumo_assoc_find(const uint8_t* element);
tQxPlumoElemAssoc* plumo_element_from_object(tQxJsValue value);
void plumo_element_invalidate(tQxPlumoElemAssoc* binding);
void plumo_assoc_unbind_view(PELUview* view);
void plumo_assoc_release(tQxPlumoElemAssoc* binding);
void plumo_assoc_unbind(tQxPlumoElemAssoc* binding);
uint32_t plumo_assoc_count();  // bindings alive (tests)
tQxPlumoElemAssoc* plumo_assoc_first();  // the newest binding; the list follows `next`
uint32_t plumo_color_swap_rb(uint32_t colour);
int32_t plumo_color_swap_rb_int(int32_t colour);
// The element's offset in its view.
uint32_t plumo_assoc_offset(const tQxPlumoElemAssoc* binding);
// The class parent object (borrowed; undefined without state).
tQxJsValue plumo_assoc_class_parent();

// Element class and attribute accessors.
void plumo_element_class_init(tQxJsValue prototype);
void plumo_install_attribute_accessors(tQxJsValue prototype, const uint32_t* codes);
tQxJsValue plumo_attr_get(tQxJsValue object, uint32_t code);
tQxJsValue plumo_attr_set_from_value(tQxJsValue object, tQxJsValue value, uint32_t code, int32_t kind);
tQxJsValue plumo_attr_set(tQxPlumoElemAssoc* binding, int32_t raw, bool defined, uint32_t code);
bool plumo_attr_read(tQxPlumoElemAssoc* binding, uint32_t code, int32_t* raw);
int32_t plumo_attr_arg_kind(uint32_t code);
tQxJsValue plumo_error_nonexistent_element();

// Markup utilities. A null root searches the views from `view` on.
tQxJsValue prv_get_element_by_id(PELUview* view, tQxPlumoElemAssoc* root, tQxJsValue id);
tQxJsValue prv_get_elements_by_class_name(PELUview* view, tQxPlumoElemAssoc* root, tQxJsValue name);
tQxJsValue prv_get_elements_by_type_name(PELUview* view, tQxPlumoElemAssoc* root, tQxJsValue name);
tQxJsValue prv_get_elements_by_tag_name(PELUview* view, tQxPlumoElemAssoc* root, tQxJsValue tag);
tQxJsValue prv_get_children(PELUview* view, tQxPlumoElemAssoc* element);
uint32_t prv_widget_class_id(PELUview* view, const uint8_t* element);
// Copies the child's subtree as the last child of parent (null: the view's
// root); the copy's binding, or null when the copy failed.
tQxPlumoElemAssoc* prv_append_child(PELUview* parent_view, tQxPlumoElemAssoc* parent, PELUview* child_view,
                                    tQxPlumoElemAssoc* child);

// Document module.
tQxJsValue Qx_JsAPI_Document_Init();  // the Document prototype (a new reference)
tQxJsValue Qx_JsAPI_Document_Get();
void Qx_JsAPI_Document_Deinit();
int32_t document_push_view(PELUview* view);
int32_t document_pop_view();
uint32_t Qx_JsAPI_Document_GetViewCount();
bool Qx_JsAPI_Document_HasView();
PELUview* Qx_JsAPI_Document_GetCurrentView();
tQxJsValue Qx_JsAPI_Document_GetDocument();
tQxJsValue Qx_JsAPI_Document_GetPrototype();
// The default back action: reason 0 (the back key) ends the application at
// once; another reason pops the current view first and ends only when none is
// left. True when the application is ending.
bool Qx_JsAPI_Document_Back(uint32_t reason);
// Pops the current view unless beforeunload was prevented; true when a view remains.
bool Qx_JsAPI_Document_BackStep(bool* prevented);
