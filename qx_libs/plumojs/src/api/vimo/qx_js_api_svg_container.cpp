// ContainerElement's clipChildren: the container's overflow byte (0 hidden, the
// children are clipped; 1 visible).
#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/vimo/qx_js_api_svg.h"
#include "qx_libs/plumojs/src/vimoport/qx_vimoport.h"

namespace {

// The overflow field of the wrapper's element; null for an element without one.
uint8_t* prv_field(tQxPlumoElemAssoc* b, PELUelementHandle* handle) {
    *handle = Qx_Vimoport_GetElementHandle(b->view, plumo_assoc_offset(b));
    uint8_t* field = Qx_Vimoport_GetAttributeField(b->view, *handle, Qx_Vimoport_AttributeCode("overflow"), nullptr);
    // Without a field the handle is dropped here, so callers return at once. With a field the
    // handle stays open and the caller has to delete it.
    if (field == nullptr) Qx_Vimoport_DeleteElementHandle(b->view, *handle);
    return field;
}

tQxJsValue prv_clip_get(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    PELUelementHandle handle = 0;
    uint8_t* field = prv_field(b, &handle);
    if (field == nullptr) return Qx_JsEngine_Undefined();
    // The byte is copied while the handle is still open, because the field pointer is not used
    // past its deletion.
    uint8_t byte = *field;
    Qx_Vimoport_DeleteElementHandle(b->view, handle);
    // The sense is inverted: 0 reads as true and 1 as false. Other bytes have no boolean form and
    // read as undefined.
    return byte == 0 ? Qx_JsEngine_Boolean(true) : byte == 1 ? Qx_JsEngine_Boolean(false) : Qx_JsEngine_Undefined();
}

tQxJsValue prv_clip_set(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    tQxJsValue value = argc > 0 ? args[0] : Qx_JsEngine_Undefined();
    // A missing argument counts as undefined too. This test precedes the boolean check so that
    // undefined gets its own message.
    if (Qx_JsEngine_IsUndefined(value))
        return plumo_error_property_type(value, "inherited clipChildren not yet implemented");
    if (!Qx_JsEngine_IsBoolean(value)) return plumo_error_property_type(value, "boolean expected");
    PELUelementHandle handle = 0;
    uint8_t* field = prv_field(b, &handle);
    if (field == nullptr) return Qx_JsEngine_Undefined();
    *field = Qx_JsEngine_GetBoolean(value) ? 0 : 1;
    Qx_Vimoport_DeleteElementHandle(b->view, handle);
    // The byte is written straight into the element, so the redraw has to be requested by hand.
    plumo_element_invalidate(b);
    return Qx_JsEngine_Undefined();
}

}  // namespace

void plumo_container_class_init(tQxJsValue prototype) {
    // Installed on the prototype, so classes derived from ContainerElement get the property too.
    plumo_define_accessor(prototype, plumo_magic_id_of("clipChildren"), prv_clip_get, prv_clip_set);
}
