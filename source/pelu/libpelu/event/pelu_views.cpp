// Public interface: start, views, widgets, events, the pointer, timers,
// threads, display orientation, text metrics and the spring step.
#include <cmath>
#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/event/event_api_pending.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_views.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/event/pelu_internal.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_datatypes.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"
#include "source/pelu/libpelu/svgml/svgml_vocabulary.h"
#include "source/pelu/libpelu/svgml/svgml_text.h"
#include "source/pelu/libpelu/text/text_measure.h"

namespace {

constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
constexpr int32_t k_undef_ref = PELU_REF_UNDEFINED;
constexpr uint32_t k_load_above = 0x100000;
constexpr uint32_t k_kind_text = 27, k_kind_text_arc = 28, k_kind_text_area = 29;

int32_t prv_bad(const char* name, int32_t line) {
    glueReportError(PELU_ERR_INVALID, name, line);
    return PELU_ERR_INVALID;
}

int64_t prv_word(const void* p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }

int64_t prv_mode(uint8_t flag) { return flag != 0 ? 0 : 3; }

// Reports an inner failure under the interface's name and passes it on.
int32_t prv_pass(int32_t status, const char* name, int32_t line) {
    if (status != 0) glueReportError(status, name, line);
    return status;
}

// The widget-call target of an id lookup; undefined (reported) when refused.
int32_t prv_lookup(PELUview* view, PELUelementHandle element, const char* id, const char* cls, const char* name) {
    int32_t e = pelu_api_element(view, element, name, __LINE__);
    if (e == k_undef_ref || (id == nullptr && cls == nullptr)) return e;
    if (id == nullptr || id[0] == '\0') return prv_bad(name, __LINE__), k_undef_ref;
    PELUelementHandle found = peluGetElementById(view, element, id, cls);
    if (found == 0) return prv_bad(name, __LINE__), k_undef_ref;
    int32_t t = pelu_api_offset(view, found);
    if (delete_xml_elem_handle(view, found) != 0 || t == k_undef_ref) return prv_bad(name, __LINE__), k_undef_ref;
    return t;
}

// Sends a text or image call: direct default handling for a text (image) element.
int32_t prv_widget_call(PELUview* view, int32_t target, bool direct, uint32_t code, int64_t w1, int64_t w2, int64_t w3,
                        const char* name) {
    int64_t now = glueGetTicks();
    int32_t status = direct ? default_widget_event(view, PELU_REF_APPLICATION, target, now, code, w1, w2, w3)
                            : call_event_handler(view, PELU_REF_APPLICATION, target, now, code, w1, w2, w3);
    return prv_pass(status, name, __LINE__);
}

// A stepped critically damped spring's stiffness by preset.
int32_t prv_stiffness(int32_t preset) {
    switch (preset) {
        case 0: return 16;
        case 2: return 16;
        default: return 7;
    }
}

}  // namespace

// ---- start ----

int32_t peluExec(PELUview* start, void* application, const PELUapplicationDefinition* definition) {
    if (start == nullptr) return prv_bad("peluExec", __LINE__);
    glueSetFlag(start->glue, PELU_OPT_PUBLIC_EVENTS, 1);
    return event_loop(start, 0, 0, application, definition);
}

// ---- views ----

int32_t peluLoadView(PELUview* view, void* application, PELUappViewCallback callback, PELUappScriptCallback script,
                     const char* path) {
    check_pelu_api_entry(view, "peluLoadView");
    if (view == nullptr || path == nullptr || path[0] == '\0') return prv_bad("peluLoadView", __LINE__);
    return prv_pass(load_svgml_view(view, application, callback, script, path, k_load_above), "peluLoadView", __LINE__);
}

int32_t peluLoadViewSync(PELUview* view, void* application, PELUappViewCallback callback, const char* path) {
    check_pelu_api_entry(view, "peluLoadViewSync");
    if (view == nullptr || path == nullptr || path[0] == '\0') return prv_bad("peluLoadViewSync", __LINE__);
    return prv_pass(load_view_2(view, application, callback, path, k_load_above), "peluLoadViewSync", __LINE__);
}

int32_t peluUnloadView(PELUview* view) {
    check_pelu_api_entry(view, "peluUnloadView");
    if (view == nullptr) return prv_bad("peluUnloadView", __LINE__);
    return prv_pass(unload_view(view, 0), "peluUnloadView", __LINE__);
}

int32_t peluReloadView(PELUview* view) {
    check_pelu_api_entry(view, "peluReloadView");
    if (view == nullptr) return prv_bad("peluReloadView", __LINE__);
    return prv_pass(reload_view(view), "peluReloadView", __LINE__);
}

int32_t peluResetView(PELUview* view) {
    check_pelu_api_entry(view, "peluResetView");
    if (view == nullptr) return prv_bad("peluResetView", __LINE__);
    return prv_pass(reset_view(view), "peluResetView", __LINE__);
}

int32_t peluMoveViewTop(PELUview* view) {
    check_pelu_api_entry(view, "peluMoveViewTop");
    if (view == nullptr) return prv_bad("peluMoveViewTop", __LINE__);
    move_view_top(view);
    return 0;
}

PELUview* peluGetNextView(PELUview* view) {
    check_pelu_api_entry(view, "peluGetNextView");
    return view != nullptr ? view->next : (prv_bad("peluGetNextView", __LINE__), nullptr);
}

PELUview* peluGetPreviousView(PELUview* view) {
    check_pelu_api_entry(view, "peluGetPreviousView");
    return view != nullptr ? view->previous : (prv_bad("peluGetPreviousView", __LINE__), nullptr);
}

PELUview* peluGetParentView(PELUview* view) {
    check_pelu_api_entry(view, "peluGetParentView");
    return view != nullptr ? view->opener : (prv_bad("peluGetParentView", __LINE__), nullptr);
}

const char* peluGetViewId(PELUview* view) {
    check_pelu_api_entry(view, "peluGetViewId");
    if (view == nullptr) return prv_bad("peluGetViewId", __LINE__), nullptr;
    return get_view_id(view);
}

const char* peluGetViewHref(PELUview* view) {
    check_pelu_api_entry(view, "peluGetViewHref");
    if (view == nullptr) return prv_bad("peluGetViewHref", __LINE__), nullptr;
    return view->data->name;
}

uint32_t peluGetViewState(PELUview* view) {
    check_pelu_api_entry(view, "peluGetViewState");
    if (view == nullptr) return 0;
    uint32_t bits = 0;
    if (view->flags_b & 0x10000u) bits |= 1u << 0;
    if (view->flags_b & 0x20000u) bits |= 1u << 1;
    if (is_top_svgml_view(view)) bits |= 1u << 2;
    if (view->flags_a & PELU_BUILD_NO_CALLBACKS) bits |= 1u << 3;
    if ((view->flags_b & (PELU_VIEW_UNLOADING | PELU_VIEW_CLOSING)) && !(view->flags_b & PELU_VIEW_REMOVED)) {
        bits |= 1u << 4;
    }
    return bits;
}

int32_t peluGetViewportSize(PELUview* view, int32_t* width, int32_t* height) {
    check_pelu_api_entry(view, "peluGetViewportSize");
    if (width != nullptr) *width = 0;
    if (height != nullptr) *height = 0;
    if (view == nullptr) return prv_bad("peluGetViewportSize", __LINE__);
    if (width != nullptr) *width = static_cast<int32_t>(view->data->viewport_width);
    if (height != nullptr) *height = static_cast<int32_t>(view->data->viewport_height);
    return 0;
}

int32_t peluSetViewportSize(PELUview* view, int32_t width, int32_t height, int32_t display_width,
                            int32_t display_height) {
    check_pelu_api_entry(view, "peluSetViewportSize");
    if (view == nullptr) return prv_bad("peluSetViewportSize", __LINE__);
    for (PELUview* v = view; v != nullptr; v = v->next) {
        if (width >= 1) v->data->viewport_width = static_cast<uint32_t>(width);
        if (height >= 1) v->data->viewport_height = static_cast<uint32_t>(height);
        if (v == view) {
            v->data->target_width = display_width >= 1 ? static_cast<uint32_t>(display_width) : PELUundefined;
            v->data->target_height = display_height >= 1 ? static_cast<uint32_t>(display_height) : PELUundefined;
        }
        auto root = static_cast<int32_t>(v->start);
        uint32_t kind = pelu_elem_kind_index(v, root);
        if (kind != PELU_KIND_INDEX_SVG && kind != PELU_KIND_INDEX_USE) continue;
        PELUelementHandle h = create_temporary_xml_elem_handle(v, v->start);
        if (h == 0) continue;
        const PELUattributeRow* wr = get_xml_attribute_row(kpelu_attr_width - 1);
        const PELUattributeRow* hr = get_xml_attribute_row(kpelu_attr_height - 1);
        uint32_t w = static_cast<uint32_t>(v->data->viewport_width) & 0xFFFFu;
        uint32_t hh = static_cast<uint32_t>(v->data->viewport_height) & 0xFFFFu;
        set_xml_elem_attribute(v, h, wr->descriptor, &w, 4);
        set_xml_elem_attribute(v, h, hr->descriptor, &hh, 4);
        delete_xml_elem_handle(v, h);
    }
    pelu_request_redraw(view->glue);
    return 0;
}

int32_t peluPostRedisplay(PELUview* view) {
    check_pelu_api_entry(view, "peluPostRedisplay");
    if (view == nullptr) return prv_bad("peluPostRedisplay", __LINE__);
    return post_redisplay(view);
}

int32_t peluReleaseResource(PELUview* view, uint32_t resource) {
    check_pelu_api_entry(view, "peluReleaseResource");
    if (view == nullptr) return prv_bad("peluReleaseResource", __LINE__);
    return prv_pass(release_resource(view, resource), "peluReleaseResource", __LINE__);
}

// ---- widgets ----

int32_t peluGetWidgetText(PELUview* view, PELUelementHandle element, const char* id, const char* cls, char* buffer,
                          int32_t size) {
    check_pelu_api_entry(view, "peluGetWidgetText");
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    if (buffer == nullptr || size < 1) return prv_bad("peluGetWidgetText", __LINE__);
    int32_t t = prv_lookup(view, element, id, cls, "peluGetWidgetText");
    if (t == k_undef_ref) return PELU_ERR_INVALID;
    int32_t length = 0;
    return prv_widget_call(view, t, pelu_is_text_element(view, t), kpelu_ev_gettext, size, prv_word(&length),
                           prv_word(buffer), "peluGetWidgetText");
}

int32_t peluSetWidgetText(PELUview* view, PELUelementHandle element, const char* id, const char* cls,
                          const char* text) {
    check_pelu_api_entry(view, "peluSetWidgetText");
    if (text == nullptr) return prv_bad("peluSetWidgetText", __LINE__);
    int32_t t = prv_lookup(view, element, id, cls, "peluSetWidgetText");
    if (t == k_undef_ref) return PELU_ERR_INVALID;
    return prv_widget_call(view, t, pelu_is_text_element(view, t), kpelu_ev_settext,
                           static_cast<int64_t>(std::strlen(text)), k_undef, prv_word(text), "peluSetWidgetText");
}

int32_t peluSetWidgetImage(PELUview* view, PELUelementHandle element, const char* id, const char* cls,
                           const char* path) {
    check_pelu_api_entry(view, "peluSetWidgetImage");
    if (path == nullptr) return prv_bad("peluSetWidgetImage", __LINE__);
    int32_t t = prv_lookup(view, element, id, cls, "peluSetWidgetImage");
    if (t == k_undef_ref) return PELU_ERR_INVALID;
    return prv_widget_call(view, t, pelu_is_image_element(view, t), kpelu_ev_setimage,
                           static_cast<int64_t>(std::strlen(path)), k_undef, prv_word(path), "peluSetWidgetImage");
}

int32_t peluGetWidgetValue(PELUview* view, PELUelementHandle element, int32_t* value) {
    check_pelu_api_entry(view, "peluGetWidgetValue");
    if (value == nullptr) return prv_bad("peluGetWidgetValue", __LINE__);
    *value = PELU_UNDEFINED_VALUE;
    int32_t e = pelu_api_element(view, element, "peluGetWidgetValue", __LINE__);
    if (e == k_undef_ref) return PELU_ERR_INVALID;
    return prv_pass(get_widget_value(view, e, value), "peluGetWidgetValue", __LINE__);
}

int32_t peluSetWidgetValue(PELUview* view, PELUelementHandle element, int32_t value, uint8_t flag) {
    check_pelu_api_entry(view, "peluSetWidgetValue");
    int32_t e = pelu_api_element(view, element, "peluSetWidgetValue", __LINE__);
    if (e == k_undef_ref) return PELU_ERR_INVALID;
    return prv_pass(set_widget_value(view, e, value, prv_mode(flag)), "peluSetWidgetValue", __LINE__);
}

int32_t peluSetWidgetState(PELUview* view, PELUelementHandle element, int32_t state, uint8_t flag) {
    check_pelu_api_entry(view, "peluSetWidgetState");
    int32_t e = pelu_api_element(view, element, "peluSetWidgetState", __LINE__);
    if (e == k_undef_ref) return PELU_ERR_INVALID;
    int64_t internal = state;
    if (state < 100) {
        if (state >= 10 && state < 99) return prv_bad("peluSetWidgetState", __LINE__);
        internal = map_pelu_state_to_xml_state(state);
    }
    return prv_pass(set_widget_state(view, e, internal, prv_mode(flag)), "peluSetWidgetState", __LINE__);
}

int32_t peluGetWidgetMode(PELUview* view, PELUelementHandle element, int32_t* mode) {
    check_pelu_api_entry(view, "peluGetWidgetMode");
    if (mode == nullptr) return prv_bad("peluGetWidgetMode", __LINE__);
    *mode = PELU_UNDEFINED_VALUE;
    int32_t e = pelu_api_element(view, element, "peluGetWidgetMode", __LINE__);
    if (e == k_undef_ref) return PELU_ERR_INVALID;
    return prv_pass(get_widget_mode(view, e, mode), "peluGetWidgetMode", __LINE__);
}

const char* peluGetWidgetType(PELUview* view, PELUelementHandle element) {
    check_pelu_api_entry(view, "peluGetWidgetType");
    int32_t e = pelu_api_element(view, element, "peluGetWidgetType", __LINE__);
    if (e == k_undef_ref) return nullptr;
    return get_widget_type(view, e);
}

namespace {

int32_t prv_navigate(PELUview* view, PELUelementHandle element, uint8_t flag, uint32_t code, const char* name) {
    if (flag > 1) return PELU_ERR_INVALID;
    check_pelu_api_entry(view, name);
    int32_t e = pelu_api_element(view, element, name, __LINE__);
    if (e == k_undef_ref) return PELU_ERR_INVALID;
    post_event_handler(view, PELU_REF_APPLICATION, e, glueGetTicks(), code, k_undef, k_undef, flag);
    return 0;
}

}  // namespace

int32_t peluSetWidgetForward(PELUview* view, PELUelementHandle element, uint8_t flag) {
    return prv_navigate(view, element, flag, 28, "peluSetWidgetForward");
}

int32_t peluSetWidgetBackward(PELUview* view, PELUelementHandle element, uint8_t flag) {
    return prv_navigate(view, element, flag, 29, "peluSetWidgetBackward");
}

int32_t peluReloadWidget(PELUview* view, PELUelementHandle element) {
    check_pelu_api_entry(view, "peluReloadWidget");
    int32_t e = pelu_api_element(view, element, "peluReloadWidget", __LINE__);
    if (e == k_undef_ref) return PELU_ERR_INVALID;
    return prv_pass(send_system_event(view, e, PELU_TIME_NOW, kpelu_ev_reload, k_undef, k_undef, k_undef, 0),
                    "peluReloadWidget", __LINE__);
}

int32_t peluAnimateWidget(PELUview* view, PELUelementHandle element, uint32_t code, uint8_t flag) {
    check_pelu_api_entry(view, "peluAnimateWidget");
    int32_t e = pelu_api_element(view, element, "peluAnimateWidget", __LINE__);
    if (e == k_undef_ref) return PELU_ERR_INVALID;
    uint32_t internal = code < PELU_PUBLIC_EVENT_COUNT ? map_pelu_event_to_xml_event(code) : 0;
    if (internal == 0) return prv_bad("peluAnimateWidget", __LINE__);
    return animate_widget(view, e, internal, static_cast<uint32_t>(prv_mode(flag)));
}

int32_t peluBeginElementAnimation(PELUview* view, PELUelementHandle element) {
    check_pelu_api_entry(view, "peluBeginElementAnimation");
    int32_t e = pelu_api_element(view, element, "peluBeginElementAnimation", __LINE__);
    if (e == k_undef_ref) return PELU_ERR_INVALID;
    if (!(pelu_elem_kind_word(view, e) & PELU_KIND_ANIMATION)) return prv_bad("peluBeginElementAnimation", __LINE__);
    return animate_widget(view, e, 0, 0);
}

namespace {

// A from or to value of a float animation as 16.16; false when undefined or
// of a form the animation kinds do not use.
bool prv_animation_word(PELUview* view, PELUelementHandle element, PELUattributeHandle a, int64_t* out) {
    uint32_t type = pelu_attr_type(a);
    const uint8_t* raw = nullptr;
    uint32_t length = 0, stored = 0;
    if (a == 0 || get_xml_elem_attribute(view, element, a, &raw, &length, &stored) != 0 || raw == nullptr) return false;
    if (type == kpelu_type_shortfixed) {
        uint16_t s = 0;
        std::memcpy(&s, raw, 2);
        if (s == 0x8000 || s == 0xC000) return false;
        *out = static_cast<int64_t>(static_cast<int16_t>(s)) * 256;
        return true;
    }
    if (type == kpelu_type_int || type == kpelu_type_fixed) {
        int32_t w = 0;
        std::memcpy(&w, raw, 4);
        if (static_cast<uint32_t>(w) == 0x80000000u) return false;
        *out = w;
        return true;
    }
    return false;
}

}  // namespace

int32_t peluGetFloatAnimationValue(PELUview* view, PELUelementHandle element, float* value, float progress) {
    check_pelu_api_entry(view, "peluGetFloatAnimationValue");
    if (value == nullptr) return prv_bad("peluGetFloatAnimationValue", __LINE__);
    *value = NAN;
    int32_t e = pelu_api_element(view, element, "peluGetFloatAnimationValue", __LINE__);
    if (e == k_undef_ref) return PELU_ERR_INVALID;
    int64_t from = 0, to = 0;
    if (!(pelu_elem_kind_word(view, e) & PELU_KIND_ANIMATION) ||
        !prv_animation_word(view, element, peluGetAttribute(view, element, "from"), &from) ||
        !prv_animation_word(view, element, peluGetAttribute(view, element, "to"), &to)) {
        return prv_bad("peluGetFloatAnimationValue", __LINE__);
    }
    float p = progress > 0.0f ? progress : 0.0f;  // NaN and negative progress count as 0
    if (p > 1000.0f) p = 1000.0f;
    int16_t easing[4] = {static_cast<int16_t>(0x8000), 0, 0, 0};
    PELUattributeHandle ea = peluGetAttribute(view, element, "easing");
    const uint8_t* raw = nullptr;
    uint32_t length = 0, type = 0;
    if (ea != 0 && get_xml_elem_attribute(view, element, ea, &raw, &length, &type) == 0 && raw != nullptr &&
        length >= sizeof(easing)) {
        std::memcpy(easing, raw, sizeof(easing));
    }
    auto step = static_cast<int64_t>(p * 10000.0f);
    int64_t eased = get_easing_progress(step, 0, 10000, easing);  // 16.16
    int64_t v = from + (to - from) * eased / 65536;
    *value = static_cast<float>(static_cast<double>(v) / 65536.0);
    return 0;
}

int32_t peluDefaultWidgetEventHandler(PELUview* view, PELUelementHandle source, PELUelementHandle target, int64_t time,
                                      uint32_t code, int64_t value, int64_t first, int64_t second) {
    check_pelu_api_entry(view, "peluDefaultWidgetEventHandler");
    int32_t s = pelu_api_offset(view, source);
    int32_t t = pelu_api_offset(view, target);
    if (view == nullptr || s == k_undef_ref || !pelu_elem_valid(view, t)) {
        return prv_bad("peluDefaultWidgetEventHandler", __LINE__);
    }
    uint32_t internal = map_pelu_event_to_xml_event_args(code, &first, &second);
    return default_widget_event(view, s, t, time, internal, value, first, second);
}

// ---- events ----

int32_t peluDispatchEvent(PELUview* view, PELUelementHandle element, PELUelementHandle source, int64_t time,
                          uint32_t code, int64_t value, int64_t first, int64_t second, const PELUdispatchEntry* table,
                          int32_t count, uint32_t reserved) {
    if (reserved != 0) return PELU_ERR_INVALID;
    check_pelu_api_entry(view, "peluDispatchEvent");
    if (element == 0) return prv_bad("peluDispatchEvent", __LINE__);
    const char* id = peluGetElementId(view, element);
    if (id == nullptr || id[0] == '\0' || count <= 0 || table == nullptr) return 0;
    int32_t lo = 0, hi = count - 1, hit = -1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        int c = std::strcmp(table[mid].id, id);
        if (c == 0) {
            hit = mid;
            break;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    if (hit < 0) return 0;
    int32_t firstRow = hit, lastRow = hit;
    while (firstRow > 0 && std::strcmp(table[firstRow - 1].id, id) == 0) --firstRow;
    while (lastRow + 1 < count && std::strcmp(table[lastRow + 1].id, id) == 0) ++lastRow;
    for (int32_t i = firstRow; i <= lastRow; ++i) {
        if (table[i].handler != nullptr) table[i].handler(view, element, source, time, code, value, first, second);
    }
    return 0;
}

const char* peluGetEventName(uint32_t code) {
    if (code >= PELU_PUBLIC_EVENT_COUNT) return nullptr;
    return get_xml_event_name(map_pelu_event_to_xml_event(code), nullptr);
}

uint32_t peluGetEventCode(const char* name) {
    if (name == nullptr) return 0;
    int64_t internal = get_svgml_table_value(k_svgml_event_table, name, -1);
    if (internal < 0) internal = get_svgml_table_value(k_svgml_library_event_table, name, -1);
    if (internal < 0 || internal >= PELU_INTERNAL_EVENT_COUNT || internal == 53 || internal == 54) return 0;
    return map_xml_event_to_pelu_event(static_cast<uint32_t>(internal));
}

int32_t peluIsPointerEvent(PELUview* view, uint32_t code) {
    if (view == nullptr) return PELU_ERR_INVALID;
    if (code >= PELU_PUBLIC_EVENT_COUNT) return 0;
    uint32_t internal = map_pelu_event_to_xml_event(code);
    return internal >= kpelu_ev_mousemove && internal <= kpelu_ev_wheel ? 1 : 0;
}

uint32_t peluGetKeyCode(const char* name) {
    if (name == nullptr) return PELU_KEY_UNKNOWN;
    return get_svgml_key_code(name);
}

// ---- pointer ----

int32_t peluCapturePointer(PELUview* view, PELUelementHandle element, void* user, PELUcapturePublic callback) {
    check_pelu_api_entry(view, "peluCapturePointer");
    if (callback == nullptr) return prv_bad("peluCapturePointer", __LINE__);
    int32_t e = pelu_api_element(view, element, "peluCapturePointer", __LINE__);
    if (e == k_undef_ref) return PELU_ERR_INVALID;
    return prv_pass(capture_pointer_events(view, e, user, callback), "peluCapturePointer", __LINE__);
}

int32_t peluReleasePointer(PELUview* view, PELUelementHandle element) {
    check_pelu_api_entry(view, "peluReleasePointer");
    int32_t e = pelu_api_element(view, element, "peluReleasePointer", __LINE__);
    if (e == k_undef_ref) return PELU_ERR_INVALID;
    return release_pointer(view, e);
}

int32_t peluResetPointer(PELUview* view) {
    check_pelu_api_entry(view, "peluResetPointer");
    if (view == nullptr) return prv_bad("peluResetPointer", __LINE__);
    return reset_pointer(view);
}

int32_t peluGetPointerVelocity(PELUview* view, float* x, float* y) {
    check_pelu_api_entry(view, "peluGetPointerVelocity");
    if (x != nullptr) *x = 0.0f;
    if (y != nullptr) *y = 0.0f;
    if (x == nullptr || y == nullptr) return PELU_ERR_INVALID;
    if (view == nullptr) return prv_bad("peluGetPointerVelocity", __LINE__);
    int32_t vx = 0, vy = 0;
    int32_t status = get_pointer_velocity(view, &vx, &vy);
    *x = static_cast<float>(vx);
    *y = static_cast<float>(vy);
    return status;
}

int32_t peluIsPositionObserver(PELUview* view, PELUelementHandle element) {
    check_pelu_api_entry(view, "peluIsPositionObserver");
    int32_t e = pelu_api_offset(view, element);
    return e != k_undef_ref && is_position_observer(view, e) ? 1 : 0;
}

int32_t peluSendPositionObserverData(PELUview* view, PELUelementHandle source, PELUelementHandle observer, int64_t time,
                                     uint32_t kind, int32_t x, int32_t y) {
    check_pelu_api_entry(view, "peluSendPositionObserverData");
    if (view == nullptr || source == 0 || observer == 0) return prv_bad("peluSendPositionObserverData", __LINE__);
    int32_t s = pelu_api_offset(view, source);
    int32_t t = observer == PELU_HANDLE_SYSTEM ? PELU_REF_SYSTEM_CALLBACK : pelu_api_offset(view, observer);
    if (s == k_undef_ref || t == k_undef_ref) return prv_bad("peluSendPositionObserverData", __LINE__);
    return send_position_observer_data(view, s, t, time, kind, x, y);
}

int32_t peluGetPositionObserverData(PELUview*, const void* data, int32_t* x, int32_t* y) {
    if (x != nullptr) *x = PELU_UNDEFINED_VALUE;
    if (y != nullptr) *y = PELU_UNDEFINED_VALUE;
    if (data == nullptr) return PELU_ERR_INVALID;
    PELUpositionData d;
    std::memcpy(&d, data, sizeof(d));
    if (d.tag != PELU_POSITION_DATA_TAG) return PELU_ERR_INVALID;
    if (x != nullptr) *x = d.x;
    if (y != nullptr) *y = d.y;
    return 0;
}

// ---- timers, threads, display, text ----

int32_t peluSetTimer(PELUview* view, int64_t delay, uint64_t value) {
    check_pelu_api_entry(view, "peluSetTimer");
    if (view == nullptr || delay < 0) return prv_bad("peluSetTimer", __LINE__);
    return prv_pass(set_timer(view, delay, value), "peluSetTimer", __LINE__);
}

int32_t peluSignalMainThread(PELUview* view, uint64_t value) { return signal_main_thread(view, value); }

int32_t peluSetDisplayOrientation(PELUview* view, int32_t orientation) {
    check_pelu_api_entry(view, "peluSetDisplayOrientation");
    if (view == nullptr) return prv_bad("peluSetDisplayOrientation", __LINE__), 0;
    if (orientation == 0 || orientation == 1) glueSetFlag(view->glue, PELU_OPT_ROTATED, orientation);
    if (rebuild_display_projection(view->glue) != 0) return prv_bad("peluSetDisplayOrientation", __LINE__);
    pelu_request_redraw(view->glue);
    return 0;
}

int32_t peluCalculateTextMetrics(PELUview* view, PELUelementHandle element, int32_t* width, int32_t* line_height,
                                 int32_t* shown, int32_t* lines, int32_t* height) {
    check_pelu_api_entry(view, "peluCalculateTextMetrics");
    for (int32_t* out : {width, line_height, shown, lines, height}) {
        if (out != nullptr) *out = 0;
    }
    int32_t e = pelu_api_element(view, element, "peluCalculateTextMetrics", __LINE__);
    if (e == k_undef_ref) return PELU_ERR_INVALID;
    uint32_t kind = pelu_elem_kind_index(view, e);
    int32_t a = 0, b = 0, c = 0, d = 0, f = 0;
    int32_t status;
    if (kind == k_kind_text || kind == k_kind_text_arc) {
        status = calculate_text_metrics(view, static_cast<uint32_t>(e), &a, &b, &c, &d, &f);
        if (status == 0) {
            if (width != nullptr) *width = a;
            if (line_height != nullptr) *line_height = c;
            if (shown != nullptr) *shown = f;
            if (lines != nullptr) *lines = c > 0 ? (b + c - 1) / c : 0;
            if (height != nullptr) *height = b;
        }
    } else if (kind == k_kind_text_area) {
        status = calculate_textarea_metrics(view, static_cast<uint32_t>(e), &a, &b, &c, 0x7FFFFFFF, 0x7FFFFFFF);
        if (status == 0) {
            if (width != nullptr) *width = a;
            if (line_height != nullptr) *line_height = b;
            if (shown != nullptr) *shown = c;
        }
    } else {
        return prv_bad("peluCalculateTextMetrics", __LINE__);
    }
    return prv_pass(status, "peluCalculateTextMetrics", __LINE__);
}

int32_t peluStepSpring(int64_t time_step, float* position_out, float* velocity_out, int32_t preset, float position,
                       float velocity) {
    if (position_out != nullptr) *position_out = NAN;
    if (velocity_out != nullptr) *velocity_out = NAN;
    if (position_out == nullptr || velocity_out == nullptr) return PELU_ERR_INVALID;
    double k = prv_stiffness(preset);
    double p = std::trunc(static_cast<double>(position));
    double v = std::trunc(static_cast<double>(velocity));
    double t = static_cast<double>(time_step);
    double e = std::exp(-t * k / 1024.0);
    double f = t * (v + p * k) / 1024.0;
    double np = std::round((p + f) * e);
    double nv = std::round((v - k * f) * e);
    if (np == 0.0 && f * e > -1.0 && f * e < 1.0) nv = 0.0;
    *position_out = static_cast<float>(np);
    *velocity_out = static_cast<float>(nv);
    return 0;
}
