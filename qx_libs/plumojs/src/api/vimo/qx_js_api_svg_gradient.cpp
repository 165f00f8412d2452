// The gradient object of gradient elements and its colors and opacity parts:
// each holds its element's wrapper and reads and writes the element's gradient
// attributes with the generic attribute accessors.
#include <cmath>
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/vimo/qx_js_api_svg.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/vimoport/qx_vimoport.h"

namespace {

// The held wrapper value: one reference, released with the object.
void prv_free_part(void* native) {
    auto* held = static_cast<tQxJsValue*>(native);
    if (held != nullptr) Qx_JsEngine_Release(*held);
    Qx_Plumoport_Free(native);
}
const tQxJsNativeInfo kGradientInfo = {prv_free_part};
const tQxJsNativeInfo kColorsInfo = {prv_free_part};
const tQxJsNativeInfo kOpacityInfo = {prv_free_part};

uint32_t prv_id(const char* name) { return plumo_magic_id_of(name); }

tQxJsValue prv_noop(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) { return Qx_JsEngine_Undefined(); }

// The wrapper a part holds (borrowed), or no value.
tQxJsValue prv_held(tQxJsValue self, const tQxJsNativeInfo* info) {
    void* native = nullptr;
    if (!Qx_JsEngine_IsObject(self) || !Qx_JsEngine_GetNative(self, info, &native) || native == nullptr) {
        return kQxJsNoValue;
    }
    return *static_cast<tQxJsValue*>(native);
}

tQxJsValue prv_make(const char* class_name, const tQxJsNativeInfo* info, tQxJsValue wrapper) {
    tQxJsValue part = plumo_construct(prv_id(class_name), nullptr, 0);
    if (Qx_JsEngine_IsError(part)) return part;
    auto* held = static_cast<tQxJsValue*>(Qx_Plumoport_Alloc(sizeof(tQxJsValue)));
    if (held == nullptr) {
        Qx_JsEngine_Release(part);
        return plumo_error_create(kqx_js_error_common, "allocating gradient memory");
    }
    *held = Qx_JsEngine_Copy(wrapper);
    if (!Qx_JsEngine_SetNative(part, held, info)) prv_free_part(held);
    return part;
}

struct tQxGradientAttr {
    const char* property;
    const char* attribute;
    const tQxJsNativeInfo* info;
    int32_t kind;
};

const tQxGradientAttr kAttrs[] = {
    {"x1", "gradient-x1", &kGradientInfo, kqx_plumo_arg_int32},
    {"y1", "gradient-y1", &kGradientInfo, kqx_plumo_arg_int32},
    {"x2", "gradient-x2", &kGradientInfo, kqx_plumo_arg_int32},
    {"y2", "gradient-y2", &kGradientInfo, kqx_plumo_arg_int32},
    {"c1", "gradient-color1", &kColorsInfo, kqx_plumo_arg_color},
    {"c2", "gradient-color2", &kColorsInfo, kqx_plumo_arg_color},
    {"c3", "gradient-color3", &kColorsInfo, kqx_plumo_arg_color},
    {"c4", "gradient-color4", &kColorsInfo, kqx_plumo_arg_color},
    {"o1", "gradient-opacity1", &kOpacityInfo, kqx_plumo_arg_double},
    {"o2", "gradient-opacity2", &kOpacityInfo, kqx_plumo_arg_double},
    {"o3", "gradient-opacity3", &kOpacityInfo, kqx_plumo_arg_double},
    {"o4", "gradient-opacity4", &kOpacityInfo, kqx_plumo_arg_double},
};

tQxJsValue prv_attr_get(tQxJsValue self, uint32_t row) {
    tQxJsValue wrapper = prv_held(self, kAttrs[row].info);
    if (wrapper == kQxJsNoValue) return Qx_JsEngine_Undefined();
    return plumo_attr_get(wrapper, Qx_Vimoport_AttributeCode(kAttrs[row].attribute));
}

tQxJsValue prv_attr_set(tQxJsValue self, uint32_t row, const tQxJsValue* args, uint32_t argc) {
    tQxJsValue wrapper = prv_held(self, kAttrs[row].info);
    if (wrapper == kQxJsNoValue) return Qx_JsEngine_Undefined();
    tQxJsValue value = argc > 0 ? args[0] : Qx_JsEngine_Undefined();
    tQxJsValue result;
    if (kAttrs[row].kind == kqx_plumo_arg_double && Qx_JsEngine_IsNumber(value)) {
        // Opacities are clamped to 0..1.
        double d = Qx_JsEngine_GetNumber(value);
        d = std::isnan(d) || d < 0 ? 0 : d > 1 ? 1 : d;
        tQxJsValue clamped = Qx_JsEngine_Number(d);
        result = plumo_attr_set_from_value(wrapper, clamped, Qx_Vimoport_AttributeCode(kAttrs[row].attribute),
                                           kAttrs[row].kind);
        Qx_JsEngine_Release(clamped);
    } else {
        result = plumo_attr_set_from_value(wrapper, value, Qx_Vimoport_AttributeCode(kAttrs[row].attribute),
                                           kAttrs[row].kind);
    }
    if (argc == 0) Qx_JsEngine_Release(value);
    return result;
}

#define QX_GRADIENT_ROW(n)                                                                                             \
    tQxJsValue prv_get_##n(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) { return prv_attr_get(self, n); } \
    tQxJsValue prv_set_##n(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {                       \
        return prv_attr_set(self, n, args, argc);                                                                      \
    }
QX_GRADIENT_ROW(0)
QX_GRADIENT_ROW(1)
QX_GRADIENT_ROW(2)
QX_GRADIENT_ROW(3)
QX_GRADIENT_ROW(4)
QX_GRADIENT_ROW(5)
QX_GRADIENT_ROW(6)
QX_GRADIENT_ROW(7)
QX_GRADIENT_ROW(8)
QX_GRADIENT_ROW(9)
QX_GRADIENT_ROW(10)
QX_GRADIENT_ROW(11)
#undef QX_GRADIENT_ROW

const tQxJsNativeHandler kGetters[12] = {prv_get_0, prv_get_1, prv_get_2, prv_get_3, prv_get_4,  prv_get_5,
                                         prv_get_6, prv_get_7, prv_get_8, prv_get_9, prv_get_10, prv_get_11};
const tQxJsNativeHandler kSetters[12] = {prv_set_0, prv_set_1, prv_set_2, prv_set_3, prv_set_4,  prv_set_5,
                                         prv_set_6, prv_set_7, prv_set_8, prv_set_9, prv_set_10, prv_set_11};

struct tQxGradientType {
    const char* name;
    uint8_t byte;
};
const tQxGradientType kTypes[] = {{"radial", 65}, {"linear", 66}, {"bilinear", 67}};

tQxJsValue prv_type_get(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    tQxJsValue wrapper = prv_held(self, &kGradientInfo);
    tQxPlumoElemAssoc* b = wrapper != kQxJsNoValue ? plumo_element_from_object(wrapper) : nullptr;
    if (b == nullptr) return wrapper == kQxJsNoValue ? Qx_JsEngine_Undefined() : plumo_error_nonexistent_element();
    int32_t raw = 0;
    if (!plumo_attr_read(b, Qx_Vimoport_AttributeCode("gradient-type"), &raw)) return Qx_JsEngine_Undefined();
    for (const tQxGradientType& t : kTypes) {
        if (static_cast<uint8_t>(raw) == t.byte) return Qx_JsEngine_StringZ(t.name);
    }
    return Qx_JsEngine_StringZ("");
}

tQxJsValue prv_type_set(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    tQxJsValue wrapper = prv_held(self, &kGradientInfo);
    tQxPlumoElemAssoc* b = wrapper != kQxJsNoValue ? plumo_element_from_object(wrapper) : nullptr;
    if (b == nullptr) return wrapper == kQxJsNoValue ? Qx_JsEngine_Undefined() : plumo_error_nonexistent_element();
    uint8_t byte = 0;  // any other value
    uint32_t id = argc > 0 ? plumo_magic_id_from_value(args[0]) : kPlumoMagicNone;
    for (const tQxGradientType& t : kTypes) {
        if (id != kPlumoMagicNone && id == prv_id(t.name)) byte = t.byte;
    }
    return plumo_attr_set(b, byte, true, Qx_Vimoport_AttributeCode("gradient-type"));
}

tQxJsValue prv_colors_get(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    tQxJsValue wrapper = prv_held(self, &kGradientInfo);
    return wrapper == kQxJsNoValue ? Qx_JsEngine_Undefined()
                                   : prv_make("GradientColorsConstructor", &kColorsInfo, wrapper);
}

tQxJsValue prv_opacity_get(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    tQxJsValue wrapper = prv_held(self, &kGradientInfo);
    return wrapper == kQxJsNoValue ? Qx_JsEngine_Undefined()
                                   : prv_make("GradientOpacityConstructor", &kOpacityInfo, wrapper);
}

tQxJsValue prv_gradient_getter(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    if (plumo_element_from_object(self) == nullptr) return plumo_error_nonexistent_element();
    return prv_make("GradientConstructor", &kGradientInfo, self);
}

}  // namespace

void plumo_gradient_classes_init() {
    tQxJsValue colors = plumo_create_global_class(prv_id("GradientColorsConstructor"), prv_noop);
    tQxJsValue opacity = plumo_create_global_class(prv_id("GradientOpacityConstructor"), prv_noop);
    tQxJsValue gradient = plumo_create_global_class(prv_id("GradientConstructor"), prv_noop);
    for (uint32_t i = 0; i < 12; i++) {
        tQxJsValue target = kAttrs[i].info == &kGradientInfo ? gradient
                            : kAttrs[i].info == &kColorsInfo ? colors
                                                             : opacity;
        plumo_define_accessor(target, prv_id(kAttrs[i].property), kGetters[i], kSetters[i]);
    }
    plumo_define_accessor(gradient, prv_id("type"), prv_type_get, prv_type_set);
    plumo_define_accessor(gradient, prv_id("colors"), prv_colors_get, nullptr);
    plumo_define_accessor(gradient, prv_id("opacity"), prv_opacity_get, nullptr);
    Qx_JsEngine_Release(colors);
    Qx_JsEngine_Release(opacity);
    Qx_JsEngine_Release(gradient);
}

void plumo_gradient_accessor_install(tQxJsValue prototype) {
    plumo_define_accessor(prototype, prv_id("gradient"), prv_gradient_getter, nullptr);
}
