// The "time-text" widget: a signed duration in milliseconds spread over child
// texts, one unit or one digit each.
#include "source/pelu/libpelu/event/event_time_text.h"

#include <cstdio>
#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"

namespace {

// Shows a millisecond count through child elements whose ids say which part of the time they
// display. On a new value or a load, time_text_widget_event asks prv_top_unit for the largest unit
// on display, then runs format_time_text_part for each child and sends the result as a settext
// event. The top unit matters because it alone carries the sign and goes without leading zeros.
// Events that come from inside the widget skip all this and are posted to its parent.
constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
// Ordered from largest to smallest; the index is the top_unit number that format_time_text_part
// compares with.
constexpr const char* k_units[] = {"hour-text",       "minute-text",      "second-text",
                                   "decisecond-text", "centisecond-text", "millisecond-text"};

bool prv_candidate(PELUview* view, int32_t e) {
    return pelu_elem_id_name(view, e) != 0 && (pelu_is_widget_element(view, e) || pelu_is_text_element(view, e));
}

// Displayed: neither the element nor an ancestor below the widget is display none.
bool prv_displayed(PELUview* view, int32_t widget, int32_t e) {
    // The climb stops at the widget, so a widget that is itself hidden still has a top unit.
    for (; pelu_elem_valid(view, e) && e != widget; e = pelu_elem_parent(view, e)) {
        if (get_svgml_display(view, e) == PELU_PROP_NONE) return false;
    }
    return true;
}

// The first unit of k_units that a displayed descendant carries; -1 none.
int prv_top_unit(PELUview* view, int32_t widget) {
    int best = -1;
    int32_t end = widget + static_cast<int32_t>(pelu_elem_subtree(view, widget));
    for (int32_t e = pelu_elem_next(view, widget); pelu_elem_valid(view, e) && e < end; e = pelu_elem_next(view, e)) {
        if (!prv_candidate(view, e) || !prv_displayed(view, widget, e)) continue;
        const char* id = pelu_elem_id_text(view, e);
        for (int u = 0; u < 6; ++u) {
            // A lower index is a larger unit, so the result does not depend on the order of the
            // children.
            if (std::strcmp(id, k_units[u]) == 0 && (best < 0 || u < best)) best = u;
        }
    }
    return best;
}

}  // namespace

bool format_time_text_part(const char* id, int64_t value, int top_unit, char* out, size_t size) {
    out[0] = '\0';
    const bool negative = value < 0;
    const int64_t h = negative ? -value : value;
    // Each remainder drops the larger units. For -3723045 ms, h is 3723045, H is 1, R is 123045 (2
    // minutes), S is 3045 (3 seconds) and T is 45.
    const int64_t H = h / 3600000, R = h % 3600000, S = R % 60000, T = S % 1000;
    const char* sign = negative ? "-" : "";
    // Writes a whole unit. In the example above with hours on top, the parts read "-1", "02",
    // "03", and "045" for the milliseconds. With minutes on top the minute part is "-2": the hours
    // are not added to it.
    auto unit = [&](int index, int64_t n) {
        if (index == top_unit) {
            std::snprintf(out, size, "%s%lld", sign, static_cast<long long>(n));
        } else {
            std::snprintf(out, size, index == 5 ? "%s%03lld" : "%s%02lld", "", static_cast<long long>(n));
        }
    };
    // Single digits carry no sign, so a layout built from them needs a "minus-sign" or "sign"
    // child.
    auto digit = [&](int64_t n) { std::snprintf(out, size, "%lld", static_cast<long long>(n)); };
    if (std::strcmp(id, "hour-text") == 0)
        unit(0, H);
    else if (std::strcmp(id, "hour-text-hundreds") == 0)
        digit(h / 360000000);
    else if (std::strcmp(id, "hour-text-tens") == 0)
        digit((H / 10) % 10);
    else if (std::strcmp(id, "hour-text-ones") == 0)
        digit(H % 10);
    else if (std::strcmp(id, "minute-text") == 0)
        unit(1, R / 60000);
    else if (std::strcmp(id, "minute-text-tens") == 0)
        digit(R / 600000);
    else if (std::strcmp(id, "minute-text-ones") == 0)
        digit((R / 60000) % 10);
    else if (std::strcmp(id, "second-text") == 0)
        unit(2, S / 1000);
    else if (std::strcmp(id, "second-text-tens") == 0)
        digit(S / 10000);
    else if (std::strcmp(id, "second-text-ones") == 0)
        digit((S / 1000) % 10);
    else if (std::strcmp(id, "decisecond-text") == 0)
        std::snprintf(out, size, "%s%lld", top_unit == 3 ? sign : "", static_cast<long long>(T / 100));
    else if (std::strcmp(id, "centisecond-text") == 0)
        unit(4, T / 10);
    else if (std::strcmp(id, "centisecond-text-tens") == 0)
        digit(T / 100);
    else if (std::strcmp(id, "centisecond-text-ones") == 0)
        digit((T % 100) / 10);
    else if (std::strcmp(id, "millisecond-text") == 0)
        unit(5, T);
    else if (std::strcmp(id, "millisecond-text-hundreds") == 0)
        digit(T / 100);
    else if (std::strcmp(id, "millisecond-text-tens") == 0)
        digit((T % 100) / 10);
    else if (std::strcmp(id, "millisecond-text-ones") == 0)
        digit(T % 10);
    else if (std::strcmp(id, "elapsed-time") == 0) {
        // The hour field appears only from one hour up: 3599000 gives "59:59" and 3600000 gives
        // "1:00:00".
        if (h < 3600000) {
            std::snprintf(out, size, "%s%lld:%02lld", sign, static_cast<long long>(R / 60000),
                          static_cast<long long>(S / 1000));
        } else {
            std::snprintf(out, size, "%s%lld:%02lld:%02lld", sign, static_cast<long long>(H),
                          static_cast<long long>(R / 60000), static_cast<long long>(S / 1000));
        }
    } else if (std::strcmp(id, "minus-sign") == 0) {
        if (negative) std::snprintf(out, size, "-");
    } else if (std::strcmp(id, "sign") == 0) {
        // Zero has no sign. The empty text still counts as a known part, and the caller then sends
        // nothing.
        if (value != 0) std::snprintf(out, size, "%s", negative ? "-" : "+");
    } else {
        return false;
    }
    return true;
}

int32_t time_text_widget_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1,
                               int64_t w2, int64_t w3) {
    if (!pelu_is_widget_element(view, target)) {
        return glueReportError(PELU_ERR_INVALID, "time_text_event", __LINE__), PELU_ERR_INVALID;
    }
    // Passing these on keeps a child's own event from being taken as a value for the whole widget.
    // A widget without a valid parent sends them to the application.
    if (source >= 0 && pelu_elem_contains(view, target, source)) {
        int32_t parent = pelu_elem_parent(view, target);
        if (!pelu_elem_valid(view, parent)) parent = PELU_REF_APPLICATION;
        return post_event_handler(view, source, parent, time, code, w1, w2, w3);
    }
    const bool lifecycle = code == kpelu_ev_load || code == kpelu_ev_unload || code == kpelu_ev_reload;
    // In this phase only the default handling runs; the texts are filled in by a load or reload
    // event with another w3.
    if (lifecycle && w3 == 1) return default_widget_event(view, source, target, time, code, w1, w2, 1);
    // The value is kept as 32 bits, which covers about 24.8 days either side of zero.
    if (code == kpelu_ev_setvalue) pelu_set_widget_int(view, target, kpelu_attr_value, static_cast<int32_t>(w3));
    if (code == kpelu_ev_setvalue || code == kpelu_ev_load || code == kpelu_ev_reload) {
        int64_t value = pelu_widget_int(view, target, kpelu_attr_value);
        if (value != k_undef) {
            // Found once before the loop, since every child is formatted against the same top
            // unit.
            int top = prv_top_unit(view, target);
            int32_t end = target + static_cast<int32_t>(pelu_elem_subtree(view, target));
            for (int32_t e = pelu_elem_next(view, target); pelu_elem_valid(view, e) && e < end;
                 e = pelu_elem_next(view, e)) {
                // Hidden children are updated too; being displayed counts only for choosing the
                // top unit.
                if (!prv_candidate(view, e)) continue;
                // The longest text for a 32-bit value is "-596:31:23", 11 bytes with its
                // terminator.
                char text[16];
                if (!format_time_text_part(pelu_elem_id_text(view, e), value, top, text, sizeof text)) continue;
                if (text[0] == '\0') continue;
                // Calls the default handler on the child directly, with the widget as source. w1
                // is the length and w3 the address of this local buffer, which the next child's
                // text overwrites.
                default_widget_event(view, target, e, time, kpelu_ev_settext, static_cast<int64_t>(std::strlen(text)),
                                     0, static_cast<int64_t>(reinterpret_cast<intptr_t>(text)));
            }
            pelu_request_redraw(view->glue);
        }
    }
    return default_widget_event(view, source, target, time, code, w1, w2, w3);
}
