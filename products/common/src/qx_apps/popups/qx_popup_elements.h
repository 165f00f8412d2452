#pragma once
// Element steps the system popups share: an element's id (never null), whether
// an element is the one named, an element found by id in any class, a widget's
// text written by its id (or hidden while empty), and a text of the system's strings (never null).
#include <cstdint>
#include <cstring>

#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "source/pelu/libpelu/event/pelu.h"

inline const char* QxPopup_ElementId(PELUview* view, uint32_t element) {
    const char* id = peluGetElementId(view, element);
    return id != nullptr ? id : "";
}

inline bool QxPopup_IsElement(PELUview* view, uint32_t element, const char* id) {
    return std::strcmp(QxPopup_ElementId(view, element), id) == 0;
}

inline PELUelementHandle QxPopup_FindElement(PELUview* view, const char* id) {
    return peluGetElementById(view, 0, id, "*");
}

inline void QxPopup_SetText(PELUview* view, const char* id, const char* text) {
    PELUelementHandle e = QxPopup_FindElement(view, id);
    if (e != 0) {
        (void)peluSetWidgetText(view, e, nullptr, nullptr, text != nullptr ? text : "");
    }
}

// A text that is shown only while it has something to say: written by its id
// and hidden when empty.
inline void QxPopup_SetShownText(PELUview* view, const char* id, const char* text) {
    PELUelementHandle e = QxPopup_FindElement(view, id);
    if (e != 0) {
        const bool empty = text == nullptr || text[0] == '\0';
        (void)peluSetWidgetText(view, e, nullptr, nullptr, empty ? "" : text);
        (void)peluSetElementAttributeValue(view, e, "display", empty ? "none" : "inline");
    }
}

// A view timer's own value: the library hands it over as the event's last
// word, with the value word undefined.
inline int64_t QxPopup_TimerValue(int64_t value, int64_t second) {
    return static_cast<int32_t>(value) == PELU_UNDEFINED_VALUE ? second : value;
}

inline const char* QxPopup_String(PELUview* view, int32_t id) {
    const char* t = appCommon_GetText(view, id);
    return t != nullptr ? t : "";
}
