// GraphicsElement's bounding box and its DOMRect class.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/api/vimo/qx_js_api_svg.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/glue/glue_common.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_text.h"

namespace {

// The int32 minimum, -2147483648, marks a field that holds no number. prv_number turns it into
// undefined, and side() tests for it before adding, since a sum with it would look like an
// ordinary coordinate.
constexpr int32_t kNone = static_cast<int32_t>(0x80000000u);

// Native record behind a DOMRect object, allocated and zeroed by prv_rect_ctor and freed by
// prv_free_rect. width and height are signed, so x and y need not be the left and top sides.
struct tQxRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

void prv_free_rect(void* native) { Qx_Plumoport_Free(native); }
// The constructor attaches the record under this address and prv_rect asks for it by the same
// address, so both must go on using this one object.
const tQxJsNativeInfo kRectInfo = {prv_free_rect};

uint32_t prv_id(const char* name) { return plumo_magic_id_of(name); }

tQxJsValue prv_rect_ctor(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    auto* r = static_cast<tQxRect*>(Qx_Plumoport_Alloc(sizeof(tQxRect)));
    if (r == nullptr) return plumo_error_create(kqx_js_error_common, "allocating rectangle memory");
    *r = {0, 0, 0, 0};
    // A record the engine did not take has to be freed here. The constructor still succeeds; the
    // object then has no rectangle and its getters answer undefined.
    if (!Qx_JsEngine_SetNative(self, r, &kRectInfo)) Qx_Plumoport_Free(r);
    return Qx_JsEngine_Undefined();
}

const tQxRect* prv_rect(tQxJsValue self) {
    void* native = nullptr;
    // A value that is not an object, or that carries no rectangle, gives null here, which prv_part
    // turns into undefined instead of an error.
    if (!Qx_JsEngine_IsObject(self) || !Qx_JsEngine_GetNative(self, &kRectInfo, &native)) return nullptr;
    return static_cast<const tQxRect*>(native);
}

// Takes 64 bits so that a side past the int32 range is recognised and reported as undefined
// instead of wrapping. With x 2147483647 and width 1, right comes to 2147483648 and reads
// undefined.
tQxJsValue prv_number(int64_t v) {
    return v == kNone || v > INT32_MAX || v < INT32_MIN ? Qx_JsEngine_Undefined()
                                                        : Qx_JsEngine_Number(static_cast<double>(v));
}

// Each getter: a field, or a side from the field and its extent.
enum eQxRectPart { kX, kY, kWidth, kHeight, kLeft, kTop, kRight, kBottom };

tQxJsValue prv_part(tQxJsValue self, eQxRectPart part) {
    const tQxRect* r = prv_rect(self);
    if (r == nullptr) return Qx_JsEngine_Undefined();
    // low picks the smaller end. With x 10 and width -4, left is 10 + min(-4, 0) = 6 and right is
    // 10 + max(-4, 0) = 10; with width 4 they are 10 and 14. Widening before the addition keeps
    // the sum from overflowing.
    auto side = [](int32_t at, int32_t extent, bool low) -> int64_t {
        if (at == kNone || extent == kNone) return kNone;
        return static_cast<int64_t>(at) + (low ? std::min(extent, 0) : std::max(extent, 0));
    };
    switch (part) {
        case kX: return prv_number(r->x);
        case kY: return prv_number(r->y);
        case kWidth: return prv_number(r->width);
        case kHeight: return prv_number(r->height);
        case kLeft: return prv_number(side(r->x, r->width, true));
        case kTop: return prv_number(side(r->y, r->height, true));
        case kRight: return prv_number(side(r->x, r->width, false));
        case kBottom: return prv_number(side(r->y, r->height, false));
    }
    return Qx_JsEngine_Undefined();
}

#define QX_RECT_GETTER(fn, part) \
    tQxJsValue fn(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) { return prv_part(self, part); }
QX_RECT_GETTER(prv_x, kX)
QX_RECT_GETTER(prv_y, kY)
QX_RECT_GETTER(prv_width, kWidth)
QX_RECT_GETTER(prv_height, kHeight)
QX_RECT_GETTER(prv_left, kLeft)
QX_RECT_GETTER(prv_top, kTop)
QX_RECT_GETTER(prv_right, kRight)
QX_RECT_GETTER(prv_bottom, kBottom)
#undef QX_RECT_GETTER

tQxJsValue prv_get_bbox(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    tQxJsValue rect = plumo_construct_from(plumo_assoc_class_parent(), prv_id("DOMRect"), nullptr, 0);
    if (Qx_JsEngine_IsError(rect)) return rect;
    auto* r = const_cast<tQxRect*>(prv_rect(rect));
    if (r == nullptr) return rect;
    auto offset = plumo_assoc_offset(b);
    int32_t x = 0, y = 0, w = 0, h = 0;
    // Nonzero means failure. The rectangle still holds the constructor's zeros then, so the script
    // gets a 0 by 0 box at 0, 0 and only the log tells of the problem.
    if (get_elem_position_and_size(b->view, offset, &x, &y, &w, &h) != 0) {
        plumo_log(4, "Failed to calculate element bounding box");
        return rect;
    }
    *r = {x, y, w, h};
    static const tQxJsApiVersion kV2 = {2, 0, 0, ""};
    uint32_t kind = pelu_elem_kind_word(b->view, static_cast<int32_t>(offset)) & PELU_KIND_VALUE_MASK;
    auto* glue = static_cast<PELUglueContext*>(b->view->glue);
    // The text correction needs this element kind, a passed version check against 2.0.0 and a glue
    // context to take the font context from. If the metrics call fails, the measured y stays.
    if (kind == 0x6F41B && Qx_JsAPI_Version_InAppRange(&kV2, nullptr) && glue != nullptr) {
        // A text element's y is its baseline; the box starts at the top of the line.
        int32_t line = 0, ascender = 0, descender = 0;
        if (get_font_metrics(glueGetFontContext(glue), get_svgml_font_family(b->view, offset),
                             static_cast<uint32_t>(get_svgml_font_size(b->view, offset)),
                             get_svgml_text_style_flags(b->view, offset), &line, &ascender, &descender) == 0) {
            r->y += std::abs(descender - line);
        }
    }
    return rect;
}

}  // namespace

void plumo_graphics_class_init(tQxJsValue prototype, tQxJsValue parent) {
    plumo_add_function_if_absent(prototype, prv_id("getBBox"), prv_get_bbox);
    tQxJsValue rect = plumo_create_class(parent, prv_id("DOMRect"), prv_rect_ctor);
    static const struct {
        const char* name;
        tQxJsNativeHandler getter;
    } kParts[] = {{"x", prv_x},       {"y", prv_y},     {"width", prv_width}, {"height", prv_height},
                  {"left", prv_left}, {"top", prv_top}, {"right", prv_right}, {"bottom", prv_bottom}};
    // With a null setter the rectangle's properties have only a getter; the numbers change through
    // prv_get_bbox alone.
    for (const auto& p : kParts) plumo_define_accessor(rect, prv_id(p.name), p.getter, nullptr);
    Qx_JsEngine_Release(rect);
}
