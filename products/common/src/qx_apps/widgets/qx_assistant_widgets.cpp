// The voice assistant screens' element classes (see the header).
#include "products/common/src/qx_apps/widgets/qx_assistant_widgets.h"

#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/widgets/qx_widget_class_util.h"
#include "products/common/src/qx_apps/widgets/qx_widget_classes.h"
#include "products/common/src/qx_apps/widgets/qx_widget_parts.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_queue.h"

namespace {

// Both handlers turn a state number into events on elements found by id, so the markup decides
// what a state looks like. A "setvalue" carries the new state; if it differs from the "value"
// property, the parts are updated and the property is rewritten. The private record is copied out,
// changed and copied back before the default handler runs. The halvon widget fires on the parts of
// the new state, while the voice widget compares a table row with the looks last applied and fires
// mainly on what changed.
static constexpr char kQxSource[] = "products/common/src/qx_apps/widgets/qx_assistant_widgets";
constexpr int32_t k_undef32 = PELU_UNDEFINED_VALUE;
// Library codes fired on the parts.
constexpr uint32_t k_enable = 36, k_disable = 37, k_collapse = 39, k_highlight = 40, k_unhighlight = 41;
constexpr uint32_t k_flags = 1;
// Room for "s-" or "p-" and any 32-bit state.
constexpr size_t k_prefix_size = 16;

// Indexed by eQxHalvonAsstWidgetState, so the order must follow the enum: 3 gives "thinking".
const char* const k_halvon_names[] = {"none", "invocation", "listening", "thinking", "timeout", "reinvocation"};

// These codes return 0 before any lookup and do not reach the default handler.
bool prv_dropped(uint32_t code) {
    return code == QX_LIB_MOUSEMOVE || code == QX_LIB_ANIMATIONSTART || code == QX_LIB_ANIMATIONEND ||
           code == QX_LIB_ANIMATIONITERATION;
}

int32_t prv_report(const char* name, int32_t line) {
    glueReportError(PELU_ERR_INVALID, name, line);
    return PELU_ERR_INVALID;
}

// Fires a library event on an element offset as its markup event.
void prv_fire(PELUview* view, int32_t element, int64_t time, uint32_t library_code, uint32_t flags) {
    Qx_Widget_Fire(view, element, time, map_pelu_event_to_xml_event(library_code), flags);
}

bool prv_starts(const char* id, const char* prefix) { return std::strncmp(id, prefix, std::strlen(prefix)) == 0; }

// ---- halvon ----

void prv_halvon_apply(PELUview* view, int32_t widget, int64_t time, int32_t state) {
    prv_fire(view, widget, time, k_collapse, 0);
    char prefix[k_prefix_size];
    std::snprintf(prefix, sizeof prefix, "%s%d", "s-", static_cast<int>(state));
    int32_t end = widget + static_cast<int32_t>(pelu_elem_subtree(view, widget));
    for (int32_t e = pelu_elem_next(view, widget); pelu_elem_valid(view, e) && e < end; e = pelu_elem_next(view, e)) {
        // This is a prefix test: state 4 matches "s-4" and "s-4-text", and would match "s-40" too,
        // which is harmless only while states have one digit.
        if (!prv_starts(pelu_elem_id_text(view, e), prefix)) continue;
        prv_fire(view, e, time, QX_LIB_CUSTOM, k_flags);
        // Reinvocation highlights its parts and timeout takes the highlight off its own, both
        // after the custom event.
        if (state == kQxHalvonAsstWidget_Reinvocation) prv_fire(view, e, time, k_highlight, k_flags);
        if (state == kQxHalvonAsstWidget_Timeout) prv_fire(view, e, time, k_unhighlight, k_flags);
    }
}

// ---- voice ----

struct tPrvVoiceRow {
    int16_t pattern, background, fill;
};
// Indexed by state, 0 to 13. Background 1 enables "bg" and 2 disables it; fill 1 drives "d-fill"
// and 2 "a-fill". Fill 3 in the last row matches neither, so that state leaves both alone, yet it
// is remembered and the next state fires its fill again.
constexpr tPrvVoiceRow k_voice_rows[] = {
    {0, 2, 1}, {5, 2, 1}, {3, 2, 1}, {2, 2, 2}, {2, 1, 2}, {2, 1, 2}, {2, 1, 1},
    {2, 1, 1}, {4, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 2, 1}, {4, 2, 1}, {3, 2, 3},
};
constexpr int32_t k_voice_states = sizeof(k_voice_rows) / sizeof(k_voice_rows[0]);
// Stands in for a state outside the table, negative ones included.
constexpr tPrvVoiceRow k_voice_beyond = {0, 1, 1};

// States 3 and 4 share the "indicators" part. From 3 to 4 it is highlighted without being
// disabled, from 4 to 3 it is enabled and then unhighlighted, and from 4 to 5 it is disabled and
// then unhighlighted.
void prv_indicators(PELUview* view, int32_t e, const char* id, int64_t time, int32_t n, int32_t previous) {
    bool indicators = std::strcmp(id, "indicators") == 0, blink = std::strcmp(id, "blink") == 0;
    if (indicators) {
        if (n == 3) {
            prv_fire(view, e, time, k_enable, k_flags);
        } else if ((n != 4 && previous == 3) || (n != 3 && previous == 4)) {
            prv_fire(view, e, time, k_disable, k_flags);
        } else if (n == 4) {
            prv_fire(view, e, time, k_highlight, k_flags);
        }
    }
    if (indicators && previous == 4) {
        prv_fire(view, e, time, k_unhighlight, k_flags);
    } else if (blink && n == 10) {
        prv_fire(view, e, time, k_highlight, k_flags);
    }
    // Leaving state 10 ends the blink highlight that entering it began.
    if (blink && previous == 10) prv_fire(view, e, time, k_unhighlight, k_flags);
}

// Needs cb.previous to hold the state being left. Going from 2 to 3, the row changes from {3, 2,
// 1} to {2, 2, 2}: "bg" is untouched, "a-fill" and the "p-2" parts get the custom event, and
// "indicators" is enabled.
void prv_voice_apply(PELUview* view, int32_t widget, int64_t time, int32_t n, VoiceAssistantCb& cb) {
    const tPrvVoiceRow& row = n >= 0 && n < k_voice_states ? k_voice_rows[n] : k_voice_beyond;
    bool pattern_changed = row.pattern != cb.pattern;
    char pattern[k_prefix_size];
    std::snprintf(pattern, sizeof pattern, "%s%d", "p-", static_cast<int>(row.pattern));
    int32_t end = widget + static_cast<int32_t>(pelu_elem_subtree(view, widget));
    int32_t anchor = Qx_Widget_FindBelow(view, widget, "anchor");
    // With an "anchor" element the scan begins after it, so parts placed earlier in the markup get
    // no events; the end is still that of the whole widget.
    int32_t from = pelu_elem_valid(view, anchor) ? anchor : widget;
    for (int32_t e = pelu_elem_next(view, from); pelu_elem_valid(view, e) && e < end; e = pelu_elem_next(view, e)) {
        const char* id = pelu_elem_id_text(view, e);
        if (id[0] == '\0') continue;
        if (std::strcmp(id, "bg") == 0) {
            if (row.background != cb.background) {
                prv_fire(view, e, time, row.background == 1 ? k_enable : k_disable, k_flags);
            }
        } else if (row.fill != cb.fill && ((row.fill == 1 && std::strcmp(id, "d-fill") == 0) ||
                                           (row.fill == 2 && std::strcmp(id, "a-fill") == 0))) {
            prv_fire(view, e, time, QX_LIB_CUSTOM, k_flags);
        } else if (pattern_changed && prv_starts(id, pattern)) {
            prv_fire(view, e, time, QX_LIB_CUSTOM, k_flags);
        } else {
            prv_indicators(view, e, id, time, n, cb.previous);
        }
    }
    // Stored only after the loop, since the comparisons for later elements need the old values.
    cb.pattern = row.pattern;
    cb.background = row.background;
    cb.fill = row.fill;
}

bool prv_from_inside(PELUview* view, int32_t element, uint32_t source) {
    // Handles up to the application's name no element, so they are ruled out before the offset
    // lookup.
    if (source <= PELU_HANDLE_APPLICATION) return false;
    int32_t s = Qx_Class_Offset(view, source);
    return pelu_elem_valid(view, s) && pelu_elem_contains(view, element, s);
}

}  // namespace

// The range is checked on both sides before the table is indexed.
const char* Qx_HalvonAsst_Widget_StateToString(int32_t state) {
    if (state >= 0 && state < static_cast<int32_t>(sizeof(k_halvon_names) / sizeof(k_halvon_names[0]))) {
        return k_halvon_names[state];
    }
    ASSERT_Log(2, reinterpret_cast<uintptr_t>(&Qx_HalvonAsst_Widget_StateToString), kQxSource, 67,
               "Qx_HalvonAsst_Widget_StateToString", "0");
    return "unknown";
}

int32_t halvon_assistant_event(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                               int64_t value, int64_t first, int64_t second) {
    if (prv_dropped(code)) return 0;
    void* where = peluGetWidgetContext(view, element, Qx_Widgets_ClassRow("halvon-assistant"));
    if (where == nullptr) return prv_report("halvon_assistant_event", 136);
    int32_t v = k_undef32;
    if (Qx_Class_GetInt(view, element, "value", &v) != 0) return prv_report("halvon_assistant_event", 142);
    HalvonAssistantCb cb{};
    std::memcpy(&cb, where, sizeof cb);
    int32_t e = Qx_Class_Offset(view, element);
    if (code == QX_LIB_LOAD && second == 2) {
        // A widget without a "value" starts in state 0 and has it written back; setvalue is
        // ignored while the property is undefined.
        if (v == k_undef32) {
            v = 0;
            (void)Qx_Class_SetInt(view, element, "value", 0);
        }
        prv_halvon_apply(view, e, time, v);
        cb.state = v;
    } else if (code == QX_LIB_SETVALUE) {
        auto next = static_cast<int32_t>(second);
        if (v != k_undef32 && v != next) {
            prv_halvon_apply(view, e, time, next);
            (void)Qx_Class_SetInt(view, element, "value", next);
            cb.state = next;
        }
    } else if (code == QX_LIB_CLICK && cb.state == kQxHalvonAsstWidget_Timeout) {
        code = QX_LIB_ACTIVATE;
    }
    std::memcpy(where, &cb, sizeof cb);
    return peluDefaultWidgetEventHandler(view, source, element, time, code, value, first, second);
}

// Events from the widget's own parts are passed on first, without reading "value" or writing the
// record back.
int32_t voice_assistant_event(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                              int64_t value, int64_t first, int64_t second) {
    if (prv_dropped(code)) return 0;
    void* where = peluGetWidgetContext(view, element, Qx_Widgets_ClassRow("voice-assistant"));
    if (where == nullptr) return prv_report("voice_assistant_event", 245);
    VoiceAssistantCb cb{};
    std::memcpy(&cb, where, sizeof cb);
    int32_t e = Qx_Class_Offset(view, element);
    if (prv_from_inside(view, e, source)) {
        // An activation of "orla-button" is passed on as code 0 when previous is 13. That field
        // holds the state left by the last setvalue or, right after loading, the loaded state
        // itself.
        if (code == QX_LIB_ACTIVATE && cb.previous == 13 &&
            std::strcmp(pelu_elem_id_text(view, Qx_Class_Offset(view, source)), "orla-button") == 0) {
            code = 0;
        }
        return peluDefaultWidgetEventHandler(view, source, element, time, code, value, first, second);
    }
    int32_t v = k_undef32;
    if (Qx_Class_GetInt(view, element, "value", &v) != 0) return prv_report("voice_assistant_event", 262);
    if (code == QX_LIB_LOAD && second == 2) {
        // No table row has fill or background 0, so the first state applied sees both as changed.
        // Pattern 0 does occur in row 0, so loading with value 0 fires no "p-0" parts.
        cb.pattern = 0;
        cb.fill = 0;
        cb.background = 0;
        if (v == k_undef32) {
            v = 0;
            (void)Qx_Class_SetInt(view, element, "value", 0);
        } else {
            prv_voice_apply(view, e, time, v, cb);
        }
        cb.previous = v;
    } else if (code == QX_LIB_SETVALUE) {
        auto next = static_cast<int32_t>(second);
        if (v != k_undef32 && v != next) {
            // Set before the parts are updated, because prv_indicators decides by the state being
            // left.
            cb.previous = v;
            prv_voice_apply(view, e, time, next, cb);
            (void)Qx_Class_SetInt(view, element, "value", next);
        }
    }
    std::memcpy(where, &cb, sizeof cb);
    return peluDefaultWidgetEventHandler(view, source, element, time, code, value, first, second);
}
