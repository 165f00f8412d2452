// Element events: the UI library's events on elements of loaded views become
// Event objects delivered to the element wrappers and to the document, the
// listeners first, then the on-handler. The back swipe, the view load handling
// and the back-swipe widgets ride on them.
#include <cmath>
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api_events.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/api/vimo/qx_js_api_svg.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/vimoport/qx_vimoport.h"
#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/glue/glue_common.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/vimo/qx_js_api_svg_events.cpp";

namespace {

struct tQxEventKindRow {
    const char* type;
    const char* handler;
    uint8_t data;  // eQxSvgEventData
    uint8_t code;  // the UI library's event code; 0 for none
};

// Indexed by kind.
const tQxEventKindRow kKinds[kQxSvgEventKindCount] = {
    {"activate", "onactivate", kqx_svg_data_mouse, 17},
    {"animationend", "onanimationend", kqx_svg_data_none, 43},
    {"animationiteration", "onanimationiteration", kqx_svg_data_none, 44},
    {"animationstart", "onanimationstart", kqx_svg_data_none, 42},
    {"listbackward", "onlistbackward", kqx_svg_data_list, 29},
    {"beforeunload", "onbeforeunload", kqx_svg_data_none, 0},
    {"click", "onclick", kqx_svg_data_mouse, 10},
    {"collapse", "oncollapse", kqx_svg_data_state, 25},
    {"disable", "ondisable", kqx_svg_data_state, 27},
    {"enable", "onenable", kqx_svg_data_state, 26},
    {"expand", "onexpand", kqx_svg_data_state, 24},
    {"listforward", "onlistforward", kqx_svg_data_list, 28},
    {"highlight", "onhighlight", kqx_svg_data_state, 22},
    {"keydown", "onkeydown", kqx_svg_data_key, 2},
    {"keypress", "onkeypress", kqx_svg_data_key, 4},
    {"keyup", "onkeyup", kqx_svg_data_key, 3},
    {"load", "onload", kqx_svg_data_none, 35},
    {"longtap", "onlongtap", kqx_svg_data_none, 11},
    {"mousedown", "onmousedown", kqx_svg_data_mouse, 6},
    {"mousemove", "onmousemove", kqx_svg_data_mouse, 5},
    {"mouseout", "onmouseout", kqx_svg_data_mouse, 9},
    {"mouseover", "onmouseover", kqx_svg_data_mouse, 8},
    {"mouseup", "onmouseup", kqx_svg_data_mouse, 7},
    {"beforeload", "onbeforeload", kqx_svg_data_none, 33},
    {"reload", "onreload", kqx_svg_data_none, 37},
    {"select", "onselect", kqx_svg_data_state, 20},
    {"setstate", nullptr, kqx_svg_data_state, 55},
    {"unhighlight", "onunhighlight", kqx_svg_data_state, 23},
    {"unload", "onunload", kqx_svg_data_none, 36},
    {"unselect", "onunselect", kqx_svg_data_state, 21},
    {nullptr, nullptr, kqx_svg_data_none, 48},
};

// A setstate's state code 20..27 and the kind it is delivered as.
constexpr uint32_t kStateKinds[8] = {kqx_svg_ev_select,      kqx_svg_ev_unselect, kqx_svg_ev_highlight,
                                     kqx_svg_ev_unhighlight, kqx_svg_ev_expand,   kqx_svg_ev_collapse,
                                     kqx_svg_ev_enable,      kqx_svg_ev_disable};

// The kinds whose listeners and handlers a view change resets.
constexpr uint32_t kDocumentKinds[] = {0, 1, 2, 3, 5, 6, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 28};

const tQxJsApiVersion kV2 = {2, 0, 0, ""};
const tQxJsApiVersion kV51 = {5, 1, 0, ""};
const tQxJsApiVersion kV52 = {5, 2, 0, ""};
const tQxJsApiVersion kV7 = {7, 0, 0, ""};

bool prv_since(const tQxJsApiVersion& v) { return Qx_JsAPI_Version_InAppRange(&v, nullptr); }
uint32_t prv_id(const char* name) { return plumo_magic_id_of(name); }

// The kind a setstate is delivered as; kQxSvgEventNone without a name.
uint32_t prv_delivered_kind(uint32_t kind, int64_t state) {
    if (kind != kqx_svg_ev_setstate) return kind;
    if (state < 20 || state > 27) return kQxSvgEventNone;
    return kStateKinds[state - 20];
}

// The key's name: 27 back, 4030 down, 4031 up (the bits 0x7000 ignored).
const char* prv_key_name(int64_t code) {
    switch (static_cast<uint32_t>(code) & ~0x7000u) {
        case 27: return "back";
        case 4030: return "down";
        case 4031: return "up";
        default: return nullptr;
    }
}

void prv_set_number(tQxJsValue object, const char* name, double number) {
    tQxJsValue v = Qx_JsEngine_Number(number);
    plumo_set_property(object, prv_id(name), v);
    Qx_JsEngine_Release(v);
}

bool prv_has_listeners(tQxJsValue list) { return Qx_JsEngine_IsArray(list) && Qx_JsEngine_ArrayLength(list) > 0; }

tQxJsValue prv_document() { return Qx_JsAPI_Document_GetDocument(); }

void prv_set_exit_reason(uint16_t bits) {
    tQxPlumoJsRuntime* rt = Qx_JContext_GetRuntime();
    if (rt != nullptr) rt->exit_reason = static_cast<uint16_t>((rt->exit_reason & ~3u) | bits);
}

const char* prv_view_path(PELUview* view) {
    const char* href = view != nullptr ? Qx_Vimoport_GetViewHref(view) : nullptr;
    return href != nullptr ? href : "(null)";
}

// The view slides back into place: its topmost element's x becomes 0.
void prv_slide_back(PELUview* view) {
    PELUelementHandle top = Qx_Vimoport_GetTopmostElement(view);
    if (top == 0 || top == PELUundefined) {
        plumo_logf(4, "Error getting topmost element for view %s", prv_view_path(view));
        return;
    }
    int32_t rc = Qx_Vimoport_SetAttribute(view, top, kQxSvgAttrX, 0, true);
    if (rc != 0) plumo_logf(4, "Error resetting view position (%d)", rc);
    post_redisplay(view);
}

// The back swipe: the application's previous view, or its end on the last one.
void prv_back_swipe(PELUview* view) {
    prv_set_exit_reason(2);
    if (!prv_since(kV7) && Qx_JsAPI_Document_OfferKey(27, kqx_svg_ev_keypress)) {
        prv_slide_back(view);
        return;
    }
    bool prevented = false;
    bool remains = Qx_JsAPI_Document_BackStep(&prevented);
    if (prevented) {
        // The handle dragged the view out of the screen, with the handle on it:
        // kept, it comes back into place, or it would stay out of sight and out
        // of reach of the next swipe.
        prv_slide_back(view);
        return;
    }
    if (!remains) {
        Qx_JContext_RequestExit();
        Qx_Plumoport_App_Exit(1);
    }
}

bool prv_is_use(const uint8_t* record) {
    uint32_t word = 0;
    memcpy(&word, record, sizeof(word));
    uint32_t kind = word & PELU_KIND_VALUE_MASK;
    return kind == 0x2741F || kind == 0x742C;
}

}  // namespace

uint32_t Qx_JsAPI_Events_KindOfCode(uint32_t code) {
    if (code == 0) return kQxSvgEventNone;
    for (uint32_t k = 0; k < kQxSvgEventKindCount; k++) {
        if (kKinds[k].code == code) return k;
    }
    return kQxSvgEventNone;
}

uint32_t Qx_JsAPI_Events_CodeOfKind(uint32_t kind) { return kind < kQxSvgEventKindCount ? kKinds[kind].code : 0; }

uint32_t Qx_JsAPI_Events_KindOfName(const char* name) {
    for (uint32_t k = 0; name != nullptr && k < kQxSvgEventKindCount; k++) {
        if (kKinds[k].type != nullptr && strcmp(kKinds[k].type, name) == 0) return k;
    }
    return kQxSvgEventNone;
}

uint32_t Qx_JsAPI_Events_DataOfKind(uint32_t kind) {
    return kind < kQxSvgEventKindCount ? kKinds[kind].data : kqx_svg_data_none;
}

uint32_t prv_event_name_id(uint32_t kind, int64_t state, bool handler) {
    uint32_t k = prv_delivered_kind(kind, state);
    if (k >= kQxSvgEventKindCount) return kPlumoMagicNone;
    const char* name = handler ? kKinds[k].handler : kKinds[k].type;
    return name != nullptr ? prv_id(name) : kPlumoMagicNone;
}

tQxJsValue prv_create_event(tQxJsValue target, uint32_t kind, int64_t x, int64_t y, int64_t state, uint32_t* type_id,
                            tQxJsValue* handler, tQxJsValue* listeners) {
    *handler = kQxJsNoValue;
    *listeners = kQxJsNoValue;
    *type_id = prv_event_name_id(kind, state, false);
    uint32_t handler_id = prv_event_name_id(kind, state, true);
    if (*type_id == kPlumoMagicNone) return Qx_JsEngine_Undefined();
    *handler = handler_id != kPlumoMagicNone ? plumo_get_property(target, handler_id) : Qx_JsEngine_Undefined();
    tQxJsValue type = plumo_magic_id_to_string(*type_id);
    *listeners = Qx_JsAPI_Events_GetListeners(target, type);
    Qx_JsEngine_Release(type);
    bool callable = Qx_JsEngine_IsFunction(*handler);
    if (!callable && !prv_has_listeners(*listeners)) {
        // A handler that is no function is still reported when listeners exist.
        return Qx_JsEngine_Undefined();
    }
    tQxJsValue event = plumo_construct(prv_id("Event"), nullptr, 0);
    if (Qx_JsEngine_IsError(event)) return event;
    uint32_t data = Qx_JsAPI_Events_DataOfKind(kind);
    if (data == kqx_svg_data_mouse) {
        prv_set_number(event, "screenX", static_cast<double>(x));
        prv_set_number(event, "screenY", static_cast<double>(y));
    } else if (data == kqx_svg_data_key) {
        const char* key = prv_key_name(x);
        if (key != nullptr) {
            tQxJsValue s = Qx_JsEngine_StringZ(key);
            plumo_set_property(event, prv_id("key"), s);
            Qx_JsEngine_Release(s);
        }
    }
    tQxJsValue name = plumo_magic_id_to_string(*type_id);
    plumo_set_property(event, prv_id("type"), name);
    Qx_JsEngine_Release(name);
    return event;
}

void prv_dispatch_event(tQxJsValue target, uint32_t kind, int64_t state, tQxJsValue event, uint32_t type_id,
                        tQxJsValue listeners, tQxJsValue handler) {
    Qx_JsEngine_Release(Qx_JsAPI_Events_Dispatch(target, event, type_id, listeners));
    uint32_t handler_id = prv_event_name_id(kind, state, true);
    if (handler_id != kPlumoMagicNone) Qx_JsAPI_Events_CallHandler(target, handler_id, event, handler);
}

bool Qx_JsAPI_Events_DispatchKind(tQxJsValue target, uint32_t kind, int64_t x, int64_t y, int64_t state) {
    uint32_t type_id = kPlumoMagicNone;
    tQxJsValue handler = kQxJsNoValue;
    tQxJsValue listeners = kQxJsNoValue;
    tQxJsValue event = prv_create_event(target, kind, x, y, state, &type_id, &handler, &listeners);
    bool prevented = false;
    if (Qx_JsEngine_IsObject(event)) {
        prv_dispatch_event(target, kind, state, event, type_id, listeners, handler);
        prevented = Qx_JsAPI_Events_IsDefaultPrevented(event);
    }
    Qx_JsEngine_Release(event);
    if (handler != kQxJsNoValue) Qx_JsEngine_Release(handler);
    if (listeners != kQxJsNoValue) Qx_JsEngine_Release(listeners);
    return prevented;
}

void prv_reset_document_handlers(tQxJsValue target) {
    if (!Qx_JsEngine_IsObject(target)) return;
    for (uint32_t kind : kDocumentKinds) {
        uint32_t type_id = prv_event_name_id(kind, 0, false);
        uint32_t handler_id = prv_event_name_id(kind, 0, true);
        Qx_Plumoport_Assert(type_id != kPlumoMagicNone,
                            "\"Invalid magic event type\" && listener_event != PLUMO_INVALID_MAGIC_ID", kQxSource,
                            __LINE__);
        Qx_Plumoport_Assert(handler_id != kPlumoMagicNone,
                            "\"Invalid handler fn name\" && handler_fn_name != PLUMO_INVALID_MAGIC_ID", kQxSource,
                            __LINE__);
        tQxJsValue type = plumo_magic_id_to_string(type_id);
        tQxJsValue list = Qx_JsAPI_Events_GetListeners(target, type);
        if (Qx_JsEngine_IsArray(list)) plumo_array_splice(list, 0, Qx_JsEngine_ArrayLength(list));
        Qx_JsEngine_Release(list);
        Qx_JsEngine_Release(type);
        tQxJsValue null_value = Qx_JsEngine_Null();
        plumo_set_property(target, handler_id, null_value);
        Qx_JsEngine_Release(null_value);
    }
}

tQxJsValue prv_parse_event_object(tQxJsValue event, uint32_t* code, int64_t* x, int64_t* y, int64_t* extra,
                                  uint32_t* kind_out) {
    *code = 0;
    *x = 0;
    *y = 0;
    *extra = 0;
    *kind_out = kQxSvgEventNone;
    if (!Qx_JsEngine_IsObject(event)) return plumo_throw_invalid_argument_at(0, "Event type field is not a string");
    tQxJsValue type = plumo_get_property(event, prv_id("type"));
    if (!Qx_JsEngine_IsString(type)) {
        Qx_JsEngine_Release(type);
        return plumo_throw_invalid_argument_at(0, "Event type field is not a string");
    }
    char name[32] = {};
    plumo_value_to_cstring(type, name, sizeof(name) - 1);
    Qx_JsEngine_Release(type);
    uint32_t kind = Qx_JsAPI_Events_KindOfName(name);
    *kind_out = kind;
    uint32_t data = Qx_JsAPI_Events_DataOfKind(kind);
    if (kind == kQxSvgEventNone) data = kqx_svg_data_none;
    if (data == kqx_svg_data_mouse) {
        static const char* const kFields[2] = {"screenX", "screenY"};
        static const char* const kErrors[2] = {"Event screenX field is not a number",
                                               "Event screenY field is not a number"};
        int64_t* outs[2] = {x, y};
        for (int i = 0; i < 2; i++) {
            tQxJsValue v = plumo_get_property(event, prv_id(kFields[i]));
            bool number = Qx_JsEngine_IsNumber(v);
            double d = number ? Qx_JsEngine_GetNumber(v) : 0;
            Qx_JsEngine_Release(v);
            if (!number) return plumo_throw_invalid_argument_at(0, kErrors[i]);
            *outs[i] = static_cast<int64_t>(std::lround(std::isfinite(d) ? d : 0));
        }
        *extra = static_cast<int64_t>(0x80000000u);
    } else if (data == kqx_svg_data_key) {
        tQxJsValue v = plumo_get_property(event, prv_id("key"));
        if (!Qx_JsEngine_IsString(v)) {
            Qx_JsEngine_Release(v);
            return plumo_throw_invalid_argument_at(0, "Event key is not a string");
        }
        char key[16] = {};
        plumo_value_to_cstring(v, key, sizeof(key) - 1);
        Qx_JsEngine_Release(v);
        *x = strcmp(key, "back") == 0 ? 27 : strcmp(key, "down") == 0 ? 4030 : strcmp(key, "up") == 0 ? 4031 : 0;
    } else if (data == kqx_svg_data_state) {
        *extra = Qx_JsAPI_Events_CodeOfKind(kind);
    }
    *code = kind == kqx_svg_ev_beforeunload || kind == kQxSvgEventNone ? 0 : Qx_JsAPI_Events_CodeOfKind(kind);
    return Qx_JsEngine_Undefined();
}

void Qx_JsAPI_Events_OnUiEvent(PELUview* view, int32_t offset, uint32_t kind, int64_t value, int64_t value2,
                               int64_t extra) {
    if (view == nullptr) return;
    if (kind == kqx_svg_ev_load_result) {
        if (prv_since(kV7) && value2 == 2) {
            Qx_JsAPI_Document_OnViewLoaded(view, extra == 2 ? 12 : extra == 1 ? 13 : 14);
        }
        return;
    }
    if (offset == -1 || kind >= kQxSvgEventKindCount) return;
    if ((kind == kqx_svg_ev_listforward || kind == kqx_svg_ev_listbackward) && !prv_since(kV2)) return;
    PELUelementHandle handle = Qx_Vimoport_GetElementHandle(view, static_cast<uint32_t>(offset));
    uint8_t* record = offset >= 0 ? get_svgml_elem(view, static_cast<uint32_t>(offset), 0) : nullptr;
    if (record == nullptr) {
        Qx_Vimoport_DeleteElementHandle(view, handle);
        return;
    }
    if (kind == kqx_svg_ev_activate && strcmp(pelu_elem_id_text(view, offset), "swipe-back-handle") == 0) {
        Qx_Vimoport_DeleteElementHandle(view, handle);
        prv_back_swipe(view);
        return;
    }
    if (kind == kqx_svg_ev_load && static_cast<uint32_t>(offset) == view->start) {
        Qx_JsAPI_Document_OnViewLoaded(view, 0);
    } else if (kind == kqx_svg_ev_beforeload) {
        int32_t rc = Qx_JsAPI_Document_AddBackSwipeWidgets(view);
        if (rc != 0) plumo_logf(4, "Error adding backswipe widgets to view %s. (%d)", prv_view_path(view), rc);
        // The copies may have moved the element's record.
        record = get_svgml_elem(view, static_cast<uint32_t>(offset), 0);
    }
    tQxPlumoElemAssoc* binding = record != nullptr ? plumo_assoc_find(record) : nullptr;
    bool deliver = binding != nullptr || (kind == kqx_svg_ev_beforeload && prv_since(kV52));
    if (!deliver || !Qx_JsAPI_Document_EventsEnabled(kind)) {
        Qx_Vimoport_DeleteElementHandle(view, handle);
        return;
    }
    if (kind == kqx_svg_ev_setstate && binding != nullptr && prv_is_use(record)) {
        binding->status = static_cast<uint32_t>(extra);
    }
    if (kind == kqx_svg_ev_listforward || kind == kqx_svg_ev_listbackward) {
        tQxJsValue event = prv_widget_event(binding, kind, value, value2, extra);
        if (Qx_JsEngine_IsObject(event)) {
            prv_dispatch_event(binding->object, kind, 0, event, prv_event_name_id(kind, 0, false), kQxJsNoValue,
                               kQxJsNoValue);
        }
        Qx_JsEngine_Release(event);
    } else {
        tQxJsValue target = kind == kqx_svg_ev_beforeload ? prv_document() : Qx_JsEngine_Copy(binding->object);
        if (Qx_JsEngine_IsObject(target)) Qx_JsAPI_Events_DispatchKind(target, kind, value, value2, extra);
        Qx_JsEngine_Release(target);
    }
    Qx_Vimoport_DeleteElementHandle(view, handle);
}

int32_t Qx_JsAPI_Events_OnElementEvent(PELUview* view, int32_t target, int32_t source, uint32_t code, int64_t value,
                                       int64_t extra1, int64_t extra2) {
    uint32_t kind = Qx_JsAPI_Events_KindOfCode(code);
    if (view == nullptr || kind == kQxSvgEventNone) return 0;
    int32_t element = source == -2 ? target : source;
    uint32_t data = Qx_JsAPI_Events_DataOfKind(kind);
    if (value == 32 && data == kqx_svg_data_key) {
        if (!pelu_elem_valid(view, target)) {
            glueReportError(22, "get_elem_pointer", __LINE__);
            return 0;
        }
        Qx_JsAPI_Document_OfferKey(pelu_elem_attr(view, target, kpelu_attr_shortcut, 0x8000), kind);
        return 0;
    }
    if (kind == kqx_svg_ev_select && source != target) return 0;
    if (kind == kqx_svg_ev_activate && prv_since(kV51)) element = target;
    Qx_JsAPI_Events_OnUiEvent(view, element, kind, value, extra1, extra2);
    return 0;
}
