// GroupElement's groupTransform: a Transform object whose translate, scale and
// rotate parts read and write the group's transform in place.
#include <cmath>
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/vimo/qx_js_api_svg.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/vimoport/qx_vimoport.h"
#include "source/pelu/libpelu/event/event_elements.h"

namespace {

// A part holds its group's wrapper weakly and finds the binding through it at
// each use: the wrapper holds the Transform, so a strong hold would keep both
// alive for ever once the view is gone.
void prv_free_part(void* native) {
    auto* weak = static_cast<tQxJsWeak*>(native);
    // The weak reference must be released before the memory that stores it is freed. prv_part_ctor
    // also calls this function directly when the engine does not take the part's native pointer.
    if (weak != nullptr) Qx_JsEngine_WeakRelease(*weak);
    Qx_Plumoport_Free(native);
}
// The three records have equal contents and differ only in their address. A part constructor
// attaches one of them and prv_open asks for the one that fits the accessor, so merging them would
// let an accessor of one part work on another part's object.
const tQxJsNativeInfo kTranslateInfo = {prv_free_part};
const tQxJsNativeInfo kScaleInfo = {prv_free_part};
const tQxJsNativeInfo kRotateInfo = {prv_free_part};

constexpr uint32_t kKindGroup = 0x2740C;
// kNoValue and kInherit are stored in place of a number. prv_get answers with the neutral value
// for them: 1 for scale, 0 for translate and rotate.
constexpr uint32_t kNoValue = 0x80000000u;
constexpr uint32_t kInherit = 0xC0000000u;
// Offsets inside the transform value.
constexpr uint32_t kTranslateX = 0;
constexpr uint32_t kTranslateY = 4;
constexpr uint32_t kRotateAngle = 12;
// Each offset addresses a 4-byte slot; the last one used, at 32, ends at byte 36 and so stays
// inside the 40-byte value.
constexpr uint32_t kScaleX = 28;
constexpr uint32_t kScaleY = 32;

uint32_t prv_id(const char* name) { return plumo_magic_id_of(name); }

// The binding of the part's wrapper; null once the wrapper or its element is gone.
tQxPlumoElemAssoc* prv_live(void* native) {
    tQxJsValue wrapper = Qx_JsEngine_WeakGet(*static_cast<tQxJsWeak*>(native));
    tQxPlumoElemAssoc* b = plumo_element_from_object(wrapper);
    // The reference taken by the weak lookup is dropped again before returning, so the part keeps
    // no strong hold on the wrapper and the caller receives just the binding pointer.
    Qx_JsEngine_Release(wrapper);
    return b;
}

// One open access to a transform, filled by prv_open and ended by prv_close. value points at the
// element's own field, so a write through it changes the element directly; it should not be used
// once the handle is deleted.
struct tQxTransformField {
    tQxPlumoElemAssoc* binding;
    PELUelementHandle handle;
    uint8_t* value;  // the 40-byte transform value
};

// The group's transform value behind a part; an error value when there is none.
tQxJsValue prv_open(tQxJsValue self, const tQxJsNativeInfo* info, tQxTransformField* f) {
    *f = {};
    void* native = nullptr;
    // Fails for a plain value and for an object of another kind, for example when the accessor of
    // Scale is called on a Translate object.
    if (!Qx_JsEngine_IsObject(self) || !Qx_JsEngine_GetNative(self, info, &native) || native == nullptr) {
        return plumo_error_create(kqx_js_error_type, "Improper backing SVG element for transform");
    }
    f->binding = prv_live(native);
    if (f->binding == nullptr) return plumo_error_nonexistent_element();
    auto offset = static_cast<int32_t>(plumo_assoc_offset(f->binding));
    // The offsets above fit the transform of a group only, so the element's kind is checked at
    // each use before its field is touched.
    if ((pelu_elem_kind_word(f->binding->view, offset) & PELU_KIND_VALUE_MASK) != kKindGroup) {
        return plumo_error_create(kqx_js_error_type, "Improper backing SVG element for transform");
    }
    f->handle = Qx_Vimoport_GetElementHandle(f->binding->view, static_cast<uint32_t>(offset));
    uint32_t type = 0;
    f->value =
        Qx_Vimoport_GetAttributeField(f->binding->view, f->handle, Qx_Vimoport_AttributeCode("transform"), &type);
    // This is the one failure after the handle was obtained, so the handle is deleted here. A
    // caller that gets an error returns it at once and must not call prv_close.
    if (f->value == nullptr) {
        Qx_Vimoport_DeleteElementHandle(f->binding->view, f->handle);
        return plumo_error_create(kqx_js_error_type, "Improper backing SVG element for transform");
    }
    return Qx_JsEngine_Undefined();
}

// Ends an access that prv_open began, once per successful open. The element is invalidated only
// after a write, so reading a property does not trigger it.
void prv_close(tQxTransformField* f, bool changed) {
    Qx_Vimoport_DeleteElementHandle(f->binding->view, f->handle);
    if (changed) plumo_element_invalidate(f->binding);
}

// Copies the bytes because the slot is reached through a byte pointer; a cast to uint32_t* would
// assume an alignment that nothing here guarantees.
uint32_t prv_rd(const uint8_t* p) {
    uint32_t v = 0;
    memcpy(&v, p, sizeof(v));
    return v;
}
void prv_wr(uint8_t* p, uint32_t v) { memcpy(p, &v, sizeof(v)); }

enum eQxPart { kTranslate, kScale, kRotate };

tQxJsValue prv_get(tQxJsValue self, eQxPart part, uint32_t at) {
    const tQxJsNativeInfo* info = part == kTranslate ? &kTranslateInfo : part == kScale ? &kScaleInfo : &kRotateInfo;
    tQxTransformField f;
    tQxJsValue err = prv_open(self, info, &f);
    if (!Qx_JsEngine_IsUndefined(err)) return err;
    // The slot must be read before prv_close gives the handle back; the rest of the method works
    // on this copy.
    uint32_t raw = prv_rd(f.value + at);
    double out = 0;
    if (part == kTranslate) {
        // A value with a unit is not plain pixels.
        out = raw == kNoValue || (raw & 0x0FFF0000u) != 0 ? 0 : static_cast<int16_t>(raw & 0xFFFF);
    } else if (raw == kNoValue || raw == kInherit) {
        out = part == kScale ? 1 : 0;
    } else {
        // Scale and angle are signed fixed point with 16 fraction bits: a raw 0x00018000 is 98304,
        // and 98304 / 65536 gives 1.5.
        out = static_cast<int32_t>(raw) / 65536.0;
    }
    prv_close(&f, false);
    return Qx_JsEngine_Number(out);
}

tQxJsValue prv_set(tQxJsValue self, eQxPart part, uint32_t at, const tQxJsValue* args, uint32_t argc) {
    double d = 0;
    tPlumoArgDesc desc = {&d, kqx_plumo_arg_double, 0, 0};
    // The argument is parsed before the element is opened, so a bad value returns its error with
    // no handle to close and the transform untouched.
    tQxJsValue err = plumo_args_parse(argc, args, &desc, 1, true);
    if (!Qx_JsEngine_IsUndefined(err)) return err;
    Qx_JsEngine_Release(err);
    const tQxJsNativeInfo* info = part == kTranslate ? &kTranslateInfo : part == kScale ? &kScaleInfo : &kRotateInfo;
    tQxTransformField f;
    err = prv_open(self, info, &f);
    if (!Qx_JsEngine_IsUndefined(err)) return err;
    // NaN and the infinities become 0 here, as neither fmod nor the integer casts below could give
    // a usable result for them.
    if (!std::isfinite(d)) d = 0;
    uint32_t raw = 0;
    if (part == kTranslate) {
        // The cast drops the fraction and the mask keeps the low 16 bits: 3.7 is stored as 3, and
        // -10 as 0xFFF6, which prv_get sign-extends back to -10. The cleared upper half is also
        // what makes prv_get take the value as plain pixels.
        raw = static_cast<uint32_t>(static_cast<int64_t>(d)) & 0xFFFFu;
    } else {
        if (part == kRotate) {
            // fmod keeps the sign of its first operand, hence the extra turn for negative angles:
            // 450 becomes 90, while -90 stays -90 and is then raised to 270. A script that sets
            // -90 therefore reads back 270.
            d = std::fmod(d, 360.0);
            if (d < 0) d += 360.0;
        }
        raw = static_cast<uint32_t>(static_cast<int32_t>(d * 65536.0));
    }
    prv_wr(f.value + at, raw);
    prv_close(&f, true);
    return Qx_JsEngine_Undefined();
}

// Makes one getter and setter pair per number. The part selects the native record and the
// conversion, and the offset selects the slot, so the two must belong together.
#define QX_PART_ACCESSORS(fn, part, at)                                                           \
    tQxJsValue prv_get_##fn(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {           \
        return prv_get(self, part, at);                                                           \
    }                                                                                             \
    tQxJsValue prv_set_##fn(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) { \
        return prv_set(self, part, at, args, argc);                                               \
    }
QX_PART_ACCESSORS(translate_x, kTranslate, kTranslateX)
QX_PART_ACCESSORS(translate_y, kTranslate, kTranslateY)
QX_PART_ACCESSORS(scale_x, kScale, kScaleX)
QX_PART_ACCESSORS(scale_y, kScale, kScaleY)
QX_PART_ACCESSORS(rotate_angle, kRotate, kRotateAngle)
#undef QX_PART_ACCESSORS

tQxJsValue prv_part_ctor(tQxJsValue self, const tQxJsValue* args, uint32_t argc, const tQxJsNativeInfo* info) {
    // args[0] is read only when an argument was passed. Without a live element behind it the part
    // is refused, so a part starts out with a wrapper to refer to.
    tQxPlumoElemAssoc* b = argc > 0 ? plumo_element_from_object(args[0]) : nullptr;
    if (b == nullptr) return plumo_error_nonexistent_element();
    auto* weak = static_cast<tQxJsWeak*>(Qx_Plumoport_Alloc(sizeof(tQxJsWeak)));
    if (weak == nullptr) return plumo_error_create(kqx_js_error_common, "allocating transform memory");
    *weak = Qx_JsEngine_WeakCreate(args[0]);
    // On failure the weak reference and its memory are given up here. The object remains without a
    // native pointer, and its accessors then return the type error from prv_open.
    if (!Qx_JsEngine_SetNative(self, weak, info)) prv_free_part(weak);
    return Qx_JsEngine_Undefined();
}
tQxJsValue prv_translate_ctor(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    return prv_part_ctor(self, args, argc, &kTranslateInfo);
}
tQxJsValue prv_scale_ctor(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    return prv_part_ctor(self, args, argc, &kScaleInfo);
}
tQxJsValue prv_rotate_ctor(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    return prv_part_ctor(self, args, argc, &kRotateInfo);
}

// new Transform(x): its three parts made from the same argument.
tQxJsValue prv_transform_ctor(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    // Without arguments the undefined made here belongs to this method and is released on both
    // ways out; args[0] belongs to the caller and is left alone.
    tQxJsValue arg = argc > 0 ? args[0] : Qx_JsEngine_Undefined();
    // Each row pairs the global class to construct with the property of the Transform that
    // receives the object.
    static const char* const kParts[3][2] = {{"Translate", "translate"}, {"Scale", "scale"}, {"Rotate", "rotate"}};
    for (const auto& p : kParts) {
        tQxJsValue part = plumo_construct(prv_id(p[0]), &arg, 1);
        if (Qx_JsEngine_IsError(part)) {
            if (argc == 0) Qx_JsEngine_Release(arg);
            return part;
        }
        plumo_define_data_property(self, prv_id(p[1]), part, false);
        // The property keeps the part alive from here on, so the local reference is dropped.
        Qx_JsEngine_Release(part);
    }
    if (argc == 0) Qx_JsEngine_Release(arg);
    return Qx_JsEngine_Undefined();
}

// group.groupTransform: made once, then kept as the wrapper's own data property.
tQxJsValue prv_group_transform(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    if (plumo_element_from_object(self) == nullptr) return plumo_error_nonexistent_element();
    tQxJsValue transform = plumo_construct(prv_id("Transform"), &self, 1);
    if (Qx_JsEngine_IsError(transform)) return transform;
    // This own property hides the accessor on the prototype, so later reads of groupTransform on
    // the same wrapper return this object without coming here. The local reference is not
    // released, because it is the return value.
    plumo_define_data_property(self, prv_id("groupTransform"), transform, false);
    return transform;
}

tQxJsValue prv_class(const char* name, tQxJsNativeHandler ctor) {
    return plumo_create_global_class(prv_id(name), ctor);
}

}  // namespace

void plumo_group_class_init(tQxJsValue prototype) {
    // Transform's constructor looks up Translate, Scale and Rotate by name when it runs, not now,
    // so it may be registered first. The three classes must exist by the time a script reads
    // groupTransform.
    Qx_JsEngine_Release(prv_class("Transform", prv_transform_ctor));
    tQxJsValue translate = prv_class("Translate", prv_translate_ctor);
    plumo_define_accessor(translate, prv_id("x"), prv_get_translate_x, prv_set_translate_x);
    plumo_define_accessor(translate, prv_id("y"), prv_get_translate_y, prv_set_translate_y);
    Qx_JsEngine_Release(translate);
    tQxJsValue scale = prv_class("Scale", prv_scale_ctor);
    plumo_define_accessor(scale, prv_id("x"), prv_get_scale_x, prv_set_scale_x);
    plumo_define_accessor(scale, prv_id("y"), prv_get_scale_y, prv_set_scale_y);
    Qx_JsEngine_Release(scale);
    tQxJsValue rotate = prv_class("Rotate", prv_rotate_ctor);
    plumo_define_accessor(rotate, prv_id("angle"), prv_get_rotate_angle, prv_set_rotate_angle);
    Qx_JsEngine_Release(rotate);
    plumo_define_accessor(prototype, prv_id("groupTransform"), prv_group_transform, nullptr);
}
