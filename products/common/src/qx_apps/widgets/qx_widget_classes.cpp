// The product's class rows and the small class behaviours: the two position
// observers, the application popup, the circle wipe view, the long-tap
// monitor, and the "animation-event-view" widget type.
#include "products/common/src/qx_apps/widgets/qx_widget_classes.h"

#include <cstring>

#include "products/common/src/qx_apps/widgets/qx_widget_class_util.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"

namespace {

constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
constexpr int32_t k_undef32 = PELU_UNDEFINED_VALUE;
constexpr int32_t k_popup_default_ms = 6000;
constexpr int64_t k_key_space = 32, k_key_enter = 13;
constexpr float k_arrow_span = 50.0f;

const PELUwidgetClass k_product_rows[QX_PRODUCT_CLASSES] = {
    {PELU_CLASS_VERSION, 0, "gps-indicator", updateGpsIndicatorUI, nullptr},
    {PELU_CLASS_VERSION, 0, "position-observer-action-tray", PositionObserverActionTrayEvent, nullptr},
    {PELU_CLASS_VERSION, 0, "position-observer-animate-in", PositionObserverAnimateInEvent, nullptr},
};

const PELUwidgetClass k_application_rows[QX_APPLICATION_CLASSES] = {
    {PELU_CLASS_VERSION, 0, "application-popup", ApplicationPopupEvent, nullptr},
    {PELU_CLASS_VERSION, 32, "battery-indicator", BatteryIndicatorEvent, nullptr},
    {PELU_CLASS_VERSION, 0, "circle-wipe-view", CircleWipeViewEvent, nullptr},
    {PELU_CLASS_VERSION, 0, "dynamic-resize", dynamic_resize_event, nullptr},
    {PELU_CLASS_VERSION, 16, "grid-item", GridItemEvent, nullptr},
    {PELU_CLASS_VERSION, 64, "grid-page", GridPageEvent, nullptr},
    {PELU_CLASS_VERSION, 4, "halvon-assistant", halvon_assistant_event, nullptr},
    {PELU_CLASS_VERSION, 0, "longtap-monitor", LongtapMonitorEvent, nullptr},
    {PELU_CLASS_VERSION, 100, "popup-tray", PopupTrayEvent, nullptr},
    {PELU_CLASS_VERSION, 8, "scroll-indicator-grid-scroll-observer", GridScrollObserverEvent, nullptr},
    {PELU_CLASS_VERSION, 0, "skeleton-tile", SkeletonTileEvent, nullptr},
    {PELU_CLASS_VERSION, 28, "swipe-right", swipe_right_event, nullptr},
    {PELU_CLASS_VERSION, 72, "switcher", SwitcherWidgetEvent, nullptr},
    {PELU_CLASS_VERSION, 216, "switcher-grid", SwitcherGridEvent, nullptr},
    {PELU_CLASS_VERSION, 12, "voice-assistant", voice_assistant_event, nullptr},
};

const PELUwidgetClass* const k_application_table[QX_APPLICATION_CLASSES] = {
    &k_application_rows[0],  &k_application_rows[1],  &k_application_rows[2],  &k_application_rows[3],
    &k_application_rows[4],  &k_application_rows[5],  &k_application_rows[6],  &k_application_rows[7],
    &k_application_rows[8],  &k_application_rows[9],  &k_application_rows[10], &k_application_rows[11],
    &k_application_rows[12], &k_application_rows[13], &k_application_rows[14],
};

int32_t prv_default(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                    int64_t first, int64_t second) {
    return peluDefaultWidgetEventHandler(view, source, element, time, code, value, first, second);
}

// ---- application popup ----

// The radio-button handling in its own form.
int32_t prv_popup_base(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                       int64_t first, int64_t second) {
    int32_t s = Qx_Class_Offset(view, source);
    if (s == PELU_REF_UNDEFINED) {
        glueReportError(PELU_ERR_INVALID, "ApplicationPopupEvent", __LINE__);
        return PELU_ERR_INVALID;
    }
    int32_t e = Qx_Class_Offset(view, element);
    if (!pelu_elem_valid(view, e)) {
        glueReportError(PELU_ERR_INVALID, "ApplicationPopupEvent", __LINE__);
        return PELU_ERR_INVALID;
    }
    uint32_t internal = map_pelu_event_to_xml_event_args(code, &first, &second);
    return radio_button_event(view, s, e, time, internal, value, first, second);
}

// ---- observers ----

void prv_set_opacity(PELUview* view, uint32_t element, float opacity) {
    (void)Qx_Class_SetFloat(view, element, "opacity", opacity);
}

}  // namespace

const PELUwidgetClass* Qx_Widgets_ProductClasses() { return k_product_rows; }
const PELUwidgetClass* const* Qx_Widgets_ApplicationClasses() { return k_application_table; }

const PELUwidgetClass* Qx_Widgets_ClassRow(const char* name) {
    if (name == nullptr) return nullptr;
    for (const PELUwidgetClass& row : k_product_rows) {
        if (std::strcmp(row.name, name) == 0) return &row;
    }
    for (const PELUwidgetClass& row : k_application_rows) {
        if (std::strcmp(row.name, name) == 0) return &row;
    }
    return nullptr;
}

int32_t Qx_Widgets_InstallClasses() { return pelu_set_product_classes(k_product_rows, QX_PRODUCT_CLASSES); }

int32_t Qx_WidgetClasses_Register() { return 0; }

int32_t ApplicationPopupEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                              int64_t value, int64_t first, int64_t second) {
    switch (code) {
        case QX_LIB_LOAD: {
            int32_t timeout = k_undef32;
            if (Qx_Class_GetInt(view, element, "value", &timeout) != 0) {
                glueReportError(PELU_ERR_INVALID, "ApplicationPopupEvent", __LINE__);
                return PELU_ERR_INVALID;
            }
            if (second == 1 && timeout == k_undef32) return Qx_Class_SetInt(view, element, "value", k_popup_default_ms);
            if (second == 2 && timeout != k_undef32 && timeout >= 0 &&
                peluSetWidgetTimer(view, element, timeout, 0) == 0) {
                return 0;
            }
            return prv_popup_base(view, source, element, time, code, value, first, second);
        }
        case QX_LIB_MOUSEMOVE: return 0;
        case QX_LIB_KEYPRESS:
            if (value != k_key_space && value != k_key_enter) {
                return prv_popup_base(view, source, element, time, code, value, first, second);
            }
            // Only the library's own key dispatch hands a word to clear.
            if (source == PELU_HANDLE_SYSTEM && second != 0 && second != k_undef) {
                *reinterpret_cast<int32_t*>(static_cast<intptr_t>(second)) = 0;
            }
            return prv_popup_base(view, source, element, time, QX_LIB_ACTIVATE, 0, 0, 0);
        case QX_LIB_CLICK:
        case QX_LIB_TIMER:
        case QX_LIB_ACTIVATE: return prv_popup_base(view, source, element, time, QX_LIB_ACTIVATE, 0, 0, 0);
        default: return prv_popup_base(view, source, element, time, code, value, first, second);
    }
}

int32_t CircleWipeViewEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                            int64_t value, int64_t first, int64_t second) {
    if (code == QX_LIB_MOUSEMOVE || code == QX_LIB_ANIMATIONSTART || code == QX_LIB_ANIMATIONITERATION) return 0;
    int32_t status = prv_default(view, source, element, time, code, value, first, second);
    if (code == QX_LIB_ANIMATIONEND && source > PELU_HANDLE_APPLICATION) {
        PELUelementHandle parent = peluGetParentElement(view, source, "*");
        const char* id = peluGetElementId(view, source);
        if (parent != 0) {
            (void)prv_default(view, parent, element, time, QX_LIB_ACTIVATE,
                              static_cast<int64_t>(reinterpret_cast<intptr_t>(id)), k_undef, k_undef);
        }
    }
    return status;
}

int32_t LongtapMonitorEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                            int64_t value, int64_t first, int64_t second) {
    if (code != QX_LIB_LONGTAP) return 0;
    return prv_default(view, source, element, time, QX_LIB_ACTIVATE, value, first, second);
}

int32_t PositionObserverActionTrayEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                                        int64_t value, int64_t first, int64_t second) {
    int32_t p = 0, s = 0;
    if (code == QX_LIB_SETDATA &&
        peluGetPositionObserverData(view, reinterpret_cast<const void*>(static_cast<intptr_t>(second)), &p, &s) == 0) {
        PELUview* below = peluGetPreviousView(view);
        if (below != nullptr) {
            PELUelementHandle container = peluGetElementById(below, 0, "action-tray-container", "*");
            if (container != 0 && peluGetAttribute(below, container, "y") != 0) {
                (void)Qx_Class_SetLength(below, container, "y", 0.0f, static_cast<float>(p - s));
            }
            PELUelementHandle monitor = peluGetElementById(below, 0, "action-tray-monitor", "*");
            if (monitor != 0 && peluGetAttribute(below, monitor, "opacity") != 0) {
                float o = p < s - 50 ? 0.0f : static_cast<float>(p - s + 50) / 50.0f;
                prv_set_opacity(below, monitor, o);
            }
        }
        PELUelementHandle arrow = peluGetElementById(view, 0, "action-tray-handle-arrow", "*");
        if (arrow != 0) {
            float o = p > 50 ? 0.0f : 1.0f - static_cast<float>(p) / k_arrow_span;
            prv_set_opacity(view, arrow, o);
        }
    }
    return prv_default(view, source, element, time, code, value, first, second);
}

int32_t PositionObserverAnimateInEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                                       int64_t value, int64_t first, int64_t second) {
    if (code == QX_LIB_SETDATA) {
        PELUelementHandle rect = peluGetFirstElement(view, element, "*");
        const char* tag = rect != 0 ? peluGetElementTagName(view, rect) : nullptr;
        if (tag == nullptr || std::strcmp(tag, "rect") != 0) return PELU_ERR_INVALID;
        if (value == 2) {
            if (Qx_Class_SetFloat(view, rect, "opacity", 0.0f) == 0 &&
                Qx_Class_SetLength(view, rect, "x", -100.0f, 0.0f) == 0) {
                (void)Qx_Class_SetText(view, rect, "display", "none");
            }
        } else if (value == 1) {
            (void)Qx_Class_SetFloat(view, rect, "opacity", 1.0f);
            (void)Qx_Class_SetLength(view, rect, "x", -100.0f, 0.0f);
            (void)Qx_Class_SetText(view, rect, "display", "inline");
            (void)prv_default(view, source, element, time, QX_LIB_BACKWARD, k_undef, k_undef, k_undef);
        } else {
            int32_t p = 0, s = 0;
            int32_t status =
                peluGetPositionObserverData(view, reinterpret_cast<const void*>(static_cast<intptr_t>(second)), &p, &s);
            if (status != 0) return status;
            // A viewport of no size has nothing to fade over: shown once the tray has left.
            float opacity = s != 0 ? 1.0f - static_cast<float>(p) / static_cast<float>(s) : (p <= 0 ? 1.0f : 0.0f);
            status = Qx_Class_SetFloat(view, rect, "opacity", opacity);
            if (status != 0) return status;
            status = Qx_Class_SetLength(view, rect, "x", 0.0f, static_cast<float>(-s));
            if (status != 0) return status;
        }
    }
    return prv_default(view, source, element, time, code, value, first, second);
}

int32_t AnimationEventViewEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                int64_t value, int64_t first, int64_t second) {
    int32_t result = 0;
    if (!Qx_Widget_Begin(view, element, code, "AnimationEventViewEvent", 0, &result)) return result;
    if (code == QX_EV_ANIMATIONSTART || code == QX_EV_ANIMATIONEND || code == QX_EV_ANIMATIONITERATION) {
        return post_event_handler(view, source, PELU_REF_APPLICATION, time, code, value, first, second);
    }
    return default_widget_event(view, source, element, time, code, value, first, second);
}

// ---- shared steps ----

bool Qx_Class_IsWidgetElement(PELUview* view, uint32_t element) {
    if (view == nullptr || element <= PELU_HANDLE_APPLICATION) return false;
    return Qx_Widget_IsWidgetElement(view, Qx_Class_Offset(view, element));
}

int32_t Qx_Class_Offset(PELUview* view, uint32_t handle) { return pelu_handle_to_offset(view, handle); }

int32_t Qx_Class_Post(PELUview* view, uint32_t source, uint32_t target, int64_t time, uint32_t markup_code,
                      int64_t value, int64_t first, int64_t second) {
    int32_t s = Qx_Class_Offset(view, source);
    int32_t t = Qx_Class_Offset(view, target);
    if (s == PELU_REF_UNDEFINED || t == PELU_REF_UNDEFINED) return PELU_ERR_INVALID;
    return post_event_handler(view, s, t, time, markup_code, value, first, second);
}

int32_t Qx_Class_Call(PELUview* view, uint32_t source, uint32_t target, int64_t time, uint32_t markup_code,
                      int64_t value, int64_t first, int64_t second) {
    int32_t s = Qx_Class_Offset(view, source);
    int32_t t = Qx_Class_Offset(view, target);
    if (s == PELU_REF_UNDEFINED || t == PELU_REF_UNDEFINED) return PELU_ERR_INVALID;
    return call_event_handler(view, s, t, time, markup_code, value, first, second);
}

int32_t Qx_Class_SetLength(PELUview* view, uint32_t element, const char* name, float percentage, float pixels) {
    PELUattributeHandle a = element > PELU_HANDLE_APPLICATION ? peluGetAttribute(view, element, name) : 0;
    if (a == 0) return PELU_ERR_INVALID;
    PELUlengthValue l = {0, percentage, pixels};
    return peluSetLengthAttributeValue(view, element, a, &l);
}

bool Qx_Class_GetLength(PELUview* view, uint32_t element, const char* name, PELUlengthValue* out) {
    *out = {PELU_LENGTH_FLAG_UNDEFINED, 0.0f, 0.0f};
    PELUattributeHandle a = element > PELU_HANDLE_APPLICATION ? peluGetAttribute(view, element, name) : 0;
    if (a == 0 || peluGetLengthAttributeValue(view, element, a, out) != 0) return false;
    return (out->flags & PELU_LENGTH_FLAG_UNDEFINED) == 0;
}

int32_t Qx_Class_SetFloat(PELUview* view, uint32_t element, const char* name, float value) {
    PELUattributeHandle a = element > PELU_HANDLE_APPLICATION ? peluGetAttribute(view, element, name) : 0;
    if (a == 0) return PELU_ERR_INVALID;
    return peluSetFloatAttributeValue(view, element, a, value);
}

int32_t Qx_Class_SetText(PELUview* view, uint32_t element, const char* name, const char* text) {
    PELUattributeHandle a = element > PELU_HANDLE_APPLICATION ? peluGetAttribute(view, element, name) : 0;
    if (a == 0) return PELU_ERR_INVALID;
    return peluSetAttributeValue(view, element, a, text);
}

int32_t Qx_Class_GetInt(PELUview* view, uint32_t element, const char* name, int32_t* out) {
    *out = k_undef32;
    PELUattributeHandle a = element > PELU_HANDLE_APPLICATION ? peluGetAttribute(view, element, name) : 0;
    if (a == 0) return PELU_ERR_INVALID;
    (void)peluGetIntAttributeValue(view, element, a, out);
    return 0;
}

int32_t Qx_Class_SetInt(PELUview* view, uint32_t element, const char* name, int32_t value) {
    PELUattributeHandle a = element > PELU_HANDLE_APPLICATION ? peluGetAttribute(view, element, name) : 0;
    if (a == 0) return PELU_ERR_INVALID;
    return peluSetIntAttributeValue(view, element, a, value);
}
