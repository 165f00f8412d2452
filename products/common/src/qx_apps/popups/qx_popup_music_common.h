#pragma once
// What the music remote's popups share inside this folder: element lookup,
// widget states, sorted element tables and the child popup convention (an
// opener that gets a result when the child closes).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popups_system.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"

namespace qx_music_popups {

constexpr uint32_t kEvPreload = 5;  // to the document's root, before its first load
constexpr uint32_t kEvBackward = 43;
constexpr int32_t kStateHighlight = 4;
constexpr int32_t kStateExpand = 6;
constexpr int32_t kStateCollapse = 7;
constexpr int32_t kStateEnable = 8;
constexpr int32_t kStateDisable = 9;
constexpr uint32_t kAnimHighlight = 40;
constexpr uint32_t kAnimUnhighlight = 41;
constexpr uint32_t kAnimCustom = 44;
constexpr uint32_t kChildResultBack = 0;
constexpr uint32_t kChildResultOther = 6;
constexpr uint32_t kPopupChannel = 21;

inline const char* Id(PELUview* view, PELUelementHandle element) {
    const char* id = element != 0 ? peluGetElementId(view, element) : nullptr;
    return id != nullptr ? id : "";
}

inline PELUelementHandle Find(PELUview* view, const char* id, PELUelementHandle under = 0) {
    return peluGetElementById(view, under, id, "*");
}

inline void SetState(PELUview* view, PELUelementHandle element, int32_t state, uint8_t mode = 0) {
    if (element != 0) {
        (void)peluSetWidgetState(view, element, state, mode);
    }
}

inline void SetText(PELUview* view, PELUelementHandle element, const char* text) {
    if (element != 0) {
        (void)peluSetWidgetText(view, element, nullptr, nullptr, text);
    }
}

inline void SetChildText(PELUview* view, PELUelementHandle parent, const char* child, const char* text) {
    SetText(view, parent != 0 ? Find(view, child, parent) : 0, text);
}

inline void SetValue(PELUview* view, PELUelementHandle element, int32_t value, uint8_t mode) {
    if (element != 0) {
        (void)peluSetWidgetValue(view, element, value, mode);
    }
}

inline bool IsLoadPhase2(uint32_t code, int64_t second) {
    return (code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) && second == 2;
}

// The nearest ancestor of element (itself excluded) of a widget type.
inline PELUelementHandle AncestorOfType(PELUview* view, PELUelementHandle element, const char* type) {
    for (PELUelementHandle e = peluGetParentElement(view, element, "*"); e != 0;
         e = peluGetParentElement(view, e, "*")) {
        const char* t = peluGetWidgetType(view, e);
        if (t != nullptr && std::strcmp(t, type) == 0) {
            return e;
        }
    }
    return 0;
}

// Reads "prefix[%d]"; false unless the whole id matches.
inline bool ParseIndexedId(const char* id, const char* prefix, uint32_t* index) {
    size_t n = std::strlen(prefix);
    if (std::strncmp(id, prefix, n) != 0 || id[n] != '[') {
        return false;
    }
    char* end = nullptr;
    long v = std::strtol(id + n + 1, &end, 10);
    if (end == id + n + 1 || v < 0 || end[0] != ']' || end[1] != '\0') {
        return false;
    }
    *index = static_cast<uint32_t>(v);
    return true;
}

typedef int32_t (*tHandlerFn)(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code,
                              int64_t value, int64_t first, int64_t second);
struct tHandlerRow {
    const char* id;
    tHandlerFn handler;
};

// The row of an element id in a table sorted by id, null when none.
inline const tHandlerRow* FindRow(const tHandlerRow* rows, size_t count, const char* id) {
    size_t lo = 0;
    size_t hi = count;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        int c = std::strcmp(id, rows[mid].id);
        if (c == 0) {
            return &rows[mid];
        }
        if (c < 0) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return nullptr;
}

inline int32_t SwipeBackRow(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code,
                            int64_t value, int64_t first, int64_t second) {
    return Qxgui_PopupUtils_SwipeBackDiscards(view, element, context, 0, code, value, first, second);
}

// The show request a popup was inserted with, null when it came without one.
inline tQxPopupShowRecord* ShowRecord(uint32_t channel, const void* data) {
    return channel == kPopupChannel && data != nullptr ? static_cast<tQxPopupShowRecord*>(const_cast<void*>(data))
                                                       : nullptr;
}

inline bool IsInsertion(uint32_t op) {
    return op == kqx_popup_op_inserted_show || op == kqx_popup_op_inserted_shortcut ||
           op == kqx_popup_op_inserted_by_id;
}

// Insertion of a child: acknowledges the request and keeps its opener; the
// request's data (8 bytes) goes to keep when both are there. False without a
// request: the popup then asks to go (the manager does not act on the word an
// insertion answers, so the request is set as well).
inline bool ChildInsert(tQxPopupContext* context, uint32_t channel, const void* data, uint32_t* opener,
                        uint32_t* result, void* keep) {
    tQxPopupShowRecord* record = ShowRecord(channel, data);
    if (record == nullptr) {
        (void)Qxgui_PopupMgr_SetRequest(context, kqx_popup_req_discard);
        return false;
    }
    record->result = 0;
    *opener = record->caller_id;
    if (keep != nullptr && record->data != nullptr) {
        std::memcpy(keep, record->data, 8);
    }
    *result = kChildResultOther;
    return true;
}

inline void ChildDiscard(tQxPopupContext* context, uint32_t opener, uint32_t* result) {
    if (opener != 0) {
        (void)Qxgui_Popups_NotifyQueued(context, static_cast<uint8_t>(opener), result);
    }
}

inline bool IsCancelKey(uint32_t code, int64_t value) {
    return code == kqx_pelu_ev_keypress && value == kqx_pelu_back_key;
}

}  // namespace qx_music_popups
