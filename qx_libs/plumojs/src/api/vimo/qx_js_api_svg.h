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
    uint8_t* element;   // the element's record; the binding's identity
    tQxJsValue object;  // the wrapper (one reference)
    uint32_t status;    // per-element scratch word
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
uint32_t plumo_assoc_count();            // bindings alive (tests)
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
// Sets the widget types disabled for applications and builds the widget classes
// of the application's interface version on the class parent.
void prv_widget_classes_init(tQxJsValue container, tQxJsValue parent);
bool prv_is_instance_of(tQxJsValue value, uint32_t class_id);
// The use-widget accessors (text, image, value, mode, state, highlight).
void plumo_use_widget_init(tQxJsValue prototype);
// Graphic element members.
void plumo_graphics_class_init(tQxJsValue prototype, tQxJsValue parent);
void plumo_style_class_init();
void plumo_style_accessor_install(tQxJsValue prototype);
void plumo_gradient_classes_init();
void plumo_gradient_accessor_install(tQxJsValue prototype);
void plumo_text_class_init(tQxJsValue prototype);
void plumo_group_class_init(tQxJsValue prototype);
void plumo_container_class_init(tQxJsValue prototype);
// Button widget classes.
void plumo_combo_button_init(tQxJsValue container, tQxJsValue parent);
void plumo_square_button_init(tQxJsValue container, tQxJsValue parent);
void plumo_toggle_button_init(tQxJsValue container, tQxJsValue parent);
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

// Element events. Kinds by index; kQxSvgEventNone for a code or name without one.
enum eQxSvgEventKind : uint32_t {
    kqx_svg_ev_activate = 0,
    kqx_svg_ev_listbackward = 4,
    kqx_svg_ev_beforeunload = 5,
    kqx_svg_ev_click = 6,
    kqx_svg_ev_collapse = 7,
    kqx_svg_ev_disable = 8,
    kqx_svg_ev_enable = 9,
    kqx_svg_ev_expand = 10,
    kqx_svg_ev_listforward = 11,
    kqx_svg_ev_highlight = 12,
    kqx_svg_ev_keydown = 13,
    kqx_svg_ev_keypress = 14,
    kqx_svg_ev_keyup = 15,
    kqx_svg_ev_load = 16,
    kqx_svg_ev_beforeload = 23,
    kqx_svg_ev_select = 25,
    kqx_svg_ev_setstate = 26,
    kqx_svg_ev_unhighlight = 27,
    kqx_svg_ev_unload = 28,
    kqx_svg_ev_unselect = 29,
    kqx_svg_ev_load_result = 30,
};
constexpr uint32_t kQxSvgEventKindCount = 31;
constexpr uint32_t kQxSvgEventNone = 32;
// The data an event of a kind carries.
enum eQxSvgEventData : uint8_t {
    kqx_svg_data_none = 1,
    kqx_svg_data_mouse = 2,
    kqx_svg_data_state = 3,
    kqx_svg_data_key = 4,
    kqx_svg_data_list = 5,
};
constexpr uint32_t kQxSvgAttrX = 0x764;

uint32_t Qx_JsAPI_Events_KindOfCode(uint32_t code);
uint32_t Qx_JsAPI_Events_CodeOfKind(uint32_t kind);
uint32_t Qx_JsAPI_Events_KindOfName(const char* name);
uint32_t Qx_JsAPI_Events_DataOfKind(uint32_t kind);
// The element-event hook: widget events of the UI library (source -2: the target).
int32_t Qx_JsAPI_Events_OnElementEvent(PELUview* view, int32_t target, int32_t source, uint32_t code, int64_t value,
                                       int64_t extra1, int64_t extra2);
// The router: mouse kinds take x and y in value and value2, key kinds the key
// code in value, setstate its state code in extra.
void Qx_JsAPI_Events_OnUiEvent(PELUview* view, int32_t offset, uint32_t kind, int64_t value, int64_t value2,
                               int64_t extra);
uint32_t prv_event_name_id(uint32_t kind, int64_t state, bool handler);
tQxJsValue prv_create_event(tQxJsValue target, uint32_t kind, int64_t x, int64_t y, int64_t state, uint32_t* type_id,
                            tQxJsValue* handler, tQxJsValue* listeners);
void prv_dispatch_event(tQxJsValue target, uint32_t kind, int64_t state, tQxJsValue event, uint32_t type_id,
                        tQxJsValue listeners, tQxJsValue handler);
// Makes and dispatches an event of the kind on the target; true when prevented.
bool Qx_JsAPI_Events_DispatchKind(tQxJsValue target, uint32_t kind, int64_t x, int64_t y, int64_t state);
void prv_reset_document_handlers(tQxJsValue target);
// Reads an event object for sendEvent: the UI library code (0: deliver in
// JavaScript only), x, y and extra; undefined or the TypeError.
tQxJsValue prv_parse_event_object(tQxJsValue event, uint32_t* code, int64_t* x, int64_t* y, int64_t* extra,
                                  uint32_t* kind);
// The widget class's list event (tile lists), or undefined.
tQxJsValue prv_widget_event(tQxPlumoElemAssoc* binding, uint32_t kind, int64_t value, int64_t value2, int64_t extra);

// Document events and navigation.
void Qx_JsAPI_Document_OnViewLoaded(PELUview* view, int32_t error);
bool Qx_JsAPI_Document_OfferKey(uint32_t key_code, uint32_t kind);
bool Qx_JsAPI_Document_Dispatch(uint32_t kind);
bool Qx_JsAPI_Document_EventsEnabled(uint32_t kind);
bool Qx_JsAPI_Document_DispatchLoad();
bool Qx_JsAPI_Document_DispatchUnloadOnce();
int32_t Qx_JsAPI_Document_AddBackSwipeWidgets(PELUview* view);
// Bit 1: the view has "swipe-back-handle", bit 2 "swipe-back-observer"; 255 without a view.
uint32_t Qx_JsAPI_Document_BackSwipeWidgets(PELUview* view);
