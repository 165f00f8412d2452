// The style object of graphic elements: the element's graphic and text style
// fields, read and written in place. An element without the property's field
// reads undefined and ignores writes.
#include <cstring>
#include <initializer_list>
#include <utility>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/api/vimo/qx_js_api_svg.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/vimoport/qx_vimoport.h"
#include "source/pelu/libpelu/svgml/svgml.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"

namespace {

// The style object holds its element's wrapper (one reference, released with
// the object) and finds the binding through it at each use.
void prv_free_style(void* native) {
    // held is a heap cell with one counted reference to the wrapper. The reference goes first,
    // since the cell must still be readable for that; prv_style_getter uses the same function to
    // undo a failed attach.
    auto* held = static_cast<tQxJsValue*>(native);
    if (held != nullptr) Qx_JsEngine_Release(*held);
    Qx_Plumoport_Free(native);
}
const tQxJsNativeInfo kStyleInfo = {prv_free_style};

uint32_t prv_id(const char* name) { return plumo_magic_id_of(name); }

// The style object's binding. False with undefined in `error` for a value that
// is no style object, with the nonexistent-element error once the element is gone.
bool prv_binding(tQxJsValue self, tQxPlumoElemAssoc** binding, tQxJsValue* error) {
    *binding = nullptr;
    *error = Qx_JsEngine_Undefined();
    void* native = nullptr;
    // These cases return false with undefined still in error, so an accessor called on a foreign
    // object reads undefined instead of throwing.
    if (!Qx_JsEngine_IsObject(self) || !Qx_JsEngine_GetNative(self, &kStyleInfo, &native) || native == nullptr) {
        return false;
    }
    *binding = plumo_element_from_object(*static_cast<tQxJsValue*>(native));
    if (*binding == nullptr) *error = plumo_error_nonexistent_element();
    return *binding != nullptr;
}

// The values index kAttrNames, kPropNames and the argument kinds in prv_set, so the order here and
// in those tables must stay the same. A new property goes before kPropCount, which sizes them, and
// also needs cases in prv_get and prv_set and a row in plumo_style_class_init.
enum eQxStyleProp : uint8_t {
    kDisplay,
    kOpacity,
    kFillOpacity,
    kFill,
    kVisibility,
    kFontFamily,
    kFontSize,
    kFontWeight,
    kTextDecoration,
    kStrokeWidth,
    kPropCount,
};

// Markup names, from which prv_open gets the attribute code. For kFillOpacity, value 2, this gives
// "fill-opacity", while kPropNames gives the script name "fillOpacity".
const char* const kAttrNames[kPropCount] = {"display",         "opacity",     "fill-opacity", "fill",
                                            "visibility",      "font-family", "font-size",    "font-weight",
                                            "text-decoration", "stroke-width"};
const char* const kPropNames[kPropCount] = {"display",    "opacity",  "fillOpacity", "fill",           "visibility",
                                            "fontFamily", "fontSize", "fontWeight",  "textDecoration", "strokeWidth"};

// One open access to a style field: filled by prv_open, ended by prv_close. field points into the
// element's own data, so writes take effect in place, and how many bytes may be touched depends on
// the property.
struct tQxField {
    tQxPlumoElemAssoc* binding;
    PELUelementHandle handle;
    uint8_t* field;
    uint32_t type;
    uint32_t code;
};

// The property's field of the style object's element. False without one, with
// the error to return in `error` (undefined when there is nothing to report).
bool prv_open(tQxJsValue self, eQxStyleProp prop, tQxField* f, tQxJsValue* error) {
    *f = {};
    if (!prv_binding(self, &f->binding, error)) return false;
    f->code = Qx_Vimoport_AttributeCode(kAttrNames[prop]);
    // Code 0 means there is no such attribute. error still holds the undefined from prv_binding,
    // so the read gives undefined and the write is ignored.
    if (f->code == 0) return false;
    f->handle = Qx_Vimoport_GetElementHandle(f->binding->view, plumo_assoc_offset(f->binding));
    f->field = Qx_Vimoport_GetAttributeField(f->binding->view, f->handle, f->code, &f->type);
    if (f->field == nullptr) {
        // The handle is already open when the field turns out to be missing, so it is deleted
        // here; callers run prv_close only after a true result.
        Qx_Vimoport_DeleteElementHandle(f->binding->view, f->handle);
        return false;
    }
    return true;
}

// Must follow each successful prv_open exactly once. Passing changed as false gives the handle
// back without invalidating the element, which is what reads and rejected names need.
void prv_close(tQxField* f, bool changed) {
    Qx_Vimoport_DeleteElementHandle(f->binding->view, f->handle);
    if (changed) plumo_element_invalidate(f->binding);
}

// Reads a T from a byte pointer by copying, so the field needs no particular alignment. The caller
// must choose a T as wide as the stored field.
template <typename T>
T prv_load(const uint8_t* p) {
    T v;
    memcpy(&v, p, sizeof(v));
    return v;
}

// Translates a stored byte into the script's word by searching the rows in order. A byte found in
// no row still yields a string, from the last return, and not undefined.
tQxJsValue prv_named(uint8_t byte, std::initializer_list<std::pair<uint8_t, const char*>> rows) {
    for (const auto& r : rows) {
        if (r.first == byte) return Qx_JsEngine_StringZ(r.second);
    }
    return Qx_JsEngine_StringZ("");
}

tQxJsValue prv_get(tQxJsValue self, eQxStyleProp prop) {
    tQxField f;
    // Only a placeholder: prv_open sets error through prv_binding before it can return false.
    tQxJsValue error = kQxJsNoValue;
    if (!prv_open(self, prop, &f, &error)) return error;
    tQxJsValue out = Qx_JsEngine_Undefined();
    switch (prop) {
        // In these four properties 0x80 stands for "inherit"; the other bytes have a meaning only
        // within their own property, so the rows cannot be shared.
        case kDisplay: out = prv_named(f.field[0], {{2, "inline"}, {0xE0, "none"}, {0x80, "inherit"}}); break;
        case kVisibility: out = prv_named(f.field[0], {{0, "hidden"}, {1, "visible"}, {0x80, "inherit"}}); break;
        case kFontWeight:
            out = prv_named(f.field[0], {{76, "regular"}, {77, "bold"}, {78, "light"}, {0x80, "inherit"}});
            break;
        case kTextDecoration:
            out = prv_named(f.field[0], {{79, "underline"}, {0xE0, "none"}, {0x80, "inherit"}});
            break;
        case kOpacity:
        case kFillOpacity: {
            auto raw = prv_load<uint16_t>(f.field);
            // Signed fixed point with 8 fraction bits: 0x0080 is 128, and 128 / 256 gives 0.5.
            // 0x8000 marks a missing value and leaves out undefined; without the test it would
            // read as -128.
            if (raw != 0x8000) out = Qx_JsEngine_Number(static_cast<int16_t>(raw) / 256.0);
            break;
        }
        case kFill: {
            auto raw = prv_load<uint32_t>(f.field);
            static const tQxJsApiVersion kV6 = {6, 0, 0, ""};
            // Both markers have to be caught before the byte swap, which would otherwise turn them
            // into ordinary colours. 0xC0000000 reads as "inherit" and 0x80000000 as undefined.
            if (raw == 0xC0000000u) {
                out = Qx_JsEngine_StringZ("inherit");
            } else if (raw != 0x80000000u) {
                // The record holds 0xAABBGGRR; scripts get 0xAARRGGBB (a signed
                // 32-bit number below interface 6.0.0).
                int32_t colour = plumo_color_swap_rb_int(static_cast<int32_t>(raw));
                // Opaque red, held as 0xFF0000FF, becomes 0xFFFF0000 after the swap; as a signed
                // number, scripts see -65536. When the check against 6.0.0 passes they get a
                // string instead.
                out = Qx_JsAPI_Version_InAppRange(&kV6, nullptr) ? plumo_color_to_string(static_cast<uint32_t>(colour))
                                                                 : Qx_JsEngine_Number(static_cast<double>(colour));
            }
            break;
        }
        case kFontFamily:
            // The field holds a 16-bit name id, not text; the view is needed to find the string
            // that belongs to it.
            out = Qx_JsEngine_StringZ(get_svgml_name_string(f.binding->view, prv_load<uint16_t>(f.field)));
            break;
        case kFontSize:
        case kStrokeWidth: {
            auto raw = prv_load<uint16_t>(f.field);
            // Both values are markers, not sizes, and read as undefined. Anything else is a whole
            // signed number without fraction bits, so 0x0018 gives 24.
            if (raw != 0x8000 && raw != 0xC000) out = Qx_JsEngine_Number(static_cast<int16_t>(raw));
            break;
        }
        default: break;
    }
    // Runs after the switch because the cases read through f.field and f.binding; out no longer
    // depends on the open handle.
    prv_close(&f, false);
    return out;
}

tQxJsValue prv_set(tQxJsValue self, eQxStyleProp prop, const tQxJsValue* args, uint32_t argc) {
    // The value first: its errors come before the element's.
    static const int32_t kKinds[kPropCount] = {kqx_plumo_arg_display,         kqx_plumo_arg_unit_fraction,
                                               kqx_plumo_arg_unit_fraction,   kqx_plumo_arg_color,
                                               kqx_plumo_arg_visibility,      kqx_plumo_arg_string_alloc,
                                               kqx_plumo_arg_int16,           kqx_plumo_arg_font_weight,
                                               kqx_plumo_arg_text_decoration, kqx_plumo_arg_unit_fraction};
    // 0xFF is what remains when the parser does not recognise a name; the switch below takes it as
    // a request to leave the field alone.
    uint8_t byte = 0xFF;
    int16_t half = 0;
    uint32_t colour = 0;
    char* text = nullptr;
    // The parser writes through an untyped pointer, so dest must point at a variable of the width
    // that the property's kind stores. The properties given by a word keep the single byte.
    void* dest = &byte;
    if (prop == kOpacity || prop == kFillOpacity || prop == kFontSize) dest = &half;
    if (prop == kFill) dest = &colour;
    if (prop == kFontFamily) dest = &text;
    uint32_t stroke = 0;
    int32_t kind = kKinds[prop];
    // Stroke width does not use its entry in kKinds: the number is parsed into a 32-bit variable
    // by the clamping kind and narrowed to 16 bits when it is stored.
    if (prop == kStrokeWidth) {
        kind = kqx_plumo_arg_clamped_0_32;
        dest = &stroke;
    }
    tPlumoArgDesc desc = {dest, kind, 0, 0};
    tQxJsValue err = plumo_args_parse(argc, args, &desc, 1, true);
    if (!Qx_JsEngine_IsUndefined(err)) return err;
    Qx_JsEngine_Release(err);
    tQxField f;
    tQxJsValue error = kQxJsNoValue;
    if (!prv_open(self, prop, &f, &error)) {
        // For fontFamily the parser has already allocated text, so this early exit has to free it
        // just as the normal end does.
        Qx_Plumoport_Free(text);
        return error;
    }
    bool changed = true;
    switch (prop) {
        case kDisplay:
        case kVisibility:
        case kFontWeight:
        case kTextDecoration:
            // An unknown word is ignored without an error, and since nothing was written the
            // element is not invalidated either.
            if (byte == 0xFF) {
                changed = false;  // a name the property does not take
            } else {
                f.field[0] = byte;
            }
            break;
        case kOpacity:
        // half is already in the field's fixed-point form, so it is copied unscaled: a parsed 128
        // is what prv_get reads back as 0.5.
        case kFillOpacity: memcpy(f.field, &half, sizeof(half)); break;
        case kFontSize: {
            // A negative size is stored as 0, so setting -5 reads back as 0.
            int16_t size = half < 0 ? 0 : half;
            memcpy(f.field, &size, sizeof(size));
            break;
        }
        case kStrokeWidth: {
            auto width = static_cast<int16_t>(stroke);
            memcpy(f.field, &width, sizeof(width));
            break;
        }
        case kFill: {
            // The colour argument is already in the record's byte order.
            memcpy(f.field, &colour, sizeof(colour));
            break;
        }
        case kFontFamily: {
            // Turns the text into a name id in the element's view and stores just the id, the
            // counterpart of the lookup in prv_get.
            auto name = static_cast<uint16_t>(create_svgml_name(f.binding->view, text));
            memcpy(f.field, &name, sizeof(name));
            break;
        }
        default: changed = false; break;
    }
    // Freed only now because create_svgml_name reads the text in the switch above; the element
    // keeps the id and not this buffer.
    Qx_Plumoport_Free(text);
    prv_close(&f, changed);
    return Qx_JsEngine_Undefined();
}

// A handler has no parameter that tells which property was used, so each property gets its own
// pair of functions. The enum name becomes part of the function name, as in prv_get_kFill, which
// kRows relies on.
#define QX_STYLE_ACCESSORS(prop)                                                                    \
    tQxJsValue prv_get_##prop(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {           \
        return prv_get(self, prop);                                                                 \
    }                                                                                               \
    tQxJsValue prv_set_##prop(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) { \
        return prv_set(self, prop, args, argc);                                                     \
    }
QX_STYLE_ACCESSORS(kDisplay)
QX_STYLE_ACCESSORS(kOpacity)
QX_STYLE_ACCESSORS(kFillOpacity)
QX_STYLE_ACCESSORS(kFill)
QX_STYLE_ACCESSORS(kVisibility)
QX_STYLE_ACCESSORS(kFontFamily)
QX_STYLE_ACCESSORS(kFontSize)
QX_STYLE_ACCESSORS(kFontWeight)
QX_STYLE_ACCESSORS(kTextDecoration)
QX_STYLE_ACCESSORS(kStrokeWidth)
#undef QX_STYLE_ACCESSORS

tQxJsValue prv_style_ctor(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) { return Qx_JsEngine_Undefined(); }

// element.style: a new style object holding the element's wrapper.
tQxJsValue prv_style_getter(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    if (plumo_element_from_object(self) == nullptr) return plumo_error_nonexistent_element();
    // The constructor attaches nothing; the link to the element is added below. A StyleConstructor
    // object that a script makes for itself therefore has no element, and its properties read
    // undefined.
    tQxJsValue style = plumo_construct(prv_id("StyleConstructor"), nullptr, 0);
    if (Qx_JsEngine_IsError(style)) return style;
    auto* held = static_cast<tQxJsValue*>(Qx_Plumoport_Alloc(sizeof(tQxJsValue)));
    if (held == nullptr) {
        // The new object is not going to be returned, so its reference is dropped before the error
        // is reported.
        Qx_JsEngine_Release(style);
        return plumo_error_create(kqx_js_error_common, "allocating style memory");
    }
    *held = Qx_JsEngine_Copy(self);
    // If the engine does not take the cell, the copied wrapper reference and the cell are released
    // here. The style object is still returned, but without an element behind it.
    if (!Qx_JsEngine_SetNative(style, held, &kStyleInfo)) prv_free_style(held);
    return style;
}

}  // namespace

// Must run before a script first reads element.style, because prv_style_getter looks the class up
// by its global name.
void plumo_style_class_init() {
    tQxJsValue proto = plumo_create_global_class(prv_id("StyleConstructor"), prv_style_ctor);
    static const struct {
        eQxStyleProp prop;
        tQxJsNativeHandler getter;
        tQxJsNativeHandler setter;
    } kRows[] = {
        {kDisplay, prv_get_kDisplay, prv_set_kDisplay},
        {kOpacity, prv_get_kOpacity, prv_set_kOpacity},
        {kFillOpacity, prv_get_kFillOpacity, prv_set_kFillOpacity},
        {kFill, prv_get_kFill, prv_set_kFill},
        {kVisibility, prv_get_kVisibility, prv_set_kVisibility},
        {kFontFamily, prv_get_kFontFamily, prv_set_kFontFamily},
        {kFontSize, prv_get_kFontSize, prv_set_kFontSize},
        {kFontWeight, prv_get_kFontWeight, prv_set_kFontWeight},
        {kTextDecoration, prv_get_kTextDecoration, prv_set_kTextDecoration},
        {kStrokeWidth, prv_get_kStrokeWidth, prv_set_kStrokeWidth},
    };
    static const tQxJsApiVersion kV51 = {5, 1, 0, ""};
    for (const auto& r : kRows) {
        // When the check against 5.1.0 fails, strokeWidth is not defined at all. A script then
        // sees an ordinary missing property, and assigning to it does not reach prv_set.
        if (r.prop == kStrokeWidth && !Qx_JsAPI_Version_InAppRange(&kV51, nullptr)) continue;
        plumo_define_accessor(proto, prv_id(kPropNames[r.prop]), r.getter, r.setter);
    }
    Qx_JsEngine_Release(proto);
}

// Kept apart from the class setup so that it can be applied to a prototype of the caller's choice.
// There is no setter: scripts change the properties of the style object but cannot replace the
// object itself.
void plumo_style_accessor_install(tQxJsValue prototype) {
    plumo_define_accessor(prototype, prv_id("style"), prv_style_getter, nullptr);
}
