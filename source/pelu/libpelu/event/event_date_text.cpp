// The "date-text" widget: a time formatted by the strftime format of its
// "format" text, re-armed at the next minute or second.
#include "source/pelu/libpelu/event/event_date_text.h"

#include <cstring>
#include <ctime>

#include "external_libs/vimo/glue/glue_strftime.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_vimo_localtime_r.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_timers.h"
#include "source/pelu/libpelu/glue/glue_common.h"
#include "source/pelu/libpelu/pelulib/pelu_time.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"

namespace {

// Formats a time through the text of a "format" descendant and works out when it has to be redone.
// date_text_widget_event drives it: it reads the time once, breaks it down, formats it, sets the
// result as the element's own text and sets a timer from the same time. Whether the format shows
// seconds decides between a tick per second and one per minute. The clock widget uses the same
// steps for its time-text parts and its delays.
constexpr int64_t k_undef = PELU_WORD_UNDEFINED;

// The `text` descendant "format", not entering named descendants.
int32_t prv_format_element(PELUview* view, int32_t widget) {
    int32_t end = widget + static_cast<int32_t>(pelu_elem_subtree(view, widget));
    for (int32_t e = pelu_elem_next(view, widget); pelu_elem_valid(view, e) && e < end;) {
        const char* id = pelu_elem_id_text(view, e);
        if (std::strcmp(id, "format") == 0 && pelu_is_text_element(view, e)) return e;
        // Skipping past a named element keeps a "format" that belongs to a nested named part from
        // being taken; unnamed groups are entered.
        e = id[0] != '\0' ? pelu_elem_skip(view, e) : pelu_elem_next(view, e);
    }
    return PELU_REF_UNDEFINED;
}

// Copies the element's text with a terminator and cuts it to size - 1 bytes, so size must be at
// least 1. An empty text is still a success; false means the kind has no text buffer.
bool prv_read_text(PELUview* view, int32_t text, char* out, size_t size) {
    out[0] = '\0';
    const uint8_t* r = pelu_elem(view, text);
    uint32_t at = r != nullptr ? get_text_buffer_offset(pelu_rec_kind(r)) : 0;
    if (at == 0) return false;
    uint32_t length = pelu_rd16(r + PELU_TEXT_LENGTH);
    if (length >= size) length = static_cast<uint32_t>(size - 1);
    std::memcpy(out, r + at, length);
    out[length] = '\0';
    return true;
}

}  // namespace

// Goes through the format one conversion at a time: "%H:%M" gives false, "%T" true, and "%%S"
// false because it prints a percent sign and an S.
bool time_format_shows_seconds(const char* format) {
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') continue;
        char c = p[1];
        if (c == '%') {
            ++p;
            continue;
        }
        if ((c == 'E' || c == 'O') && p[2] != '\0') {
            char d = p[2];
            if ((c == 'E' && (d == 'c' || d == 'X')) || (c == 'O' && d == 'S')) return true;
            // Together with the loop's own step this passes the percent sign, the modifier and the
            // conversion letter.
            p += 2;
            continue;
        }
        if (c == 'c' || c == 'r' || c == 'S' || c == 'T' || c == 'X') return true;
        // A lone percent sign at the end stops here, as one more step would carry p beyond the
        // terminator.
        if (c == '\0') break;
        ++p;
    }
    return false;
}

bool format_time_text(PELUview* view, int32_t target, const struct tm* time, char* out, size_t size) {
    int32_t format = prv_format_element(view, target);
    char pattern[64];
    if (format != PELU_REF_UNDEFINED && prv_read_text(view, format, pattern, sizeof pattern) && pattern[0] != '\0' &&
        glue_strftime(view->glue, out, size, pattern, time) > 0) {
        return time_format_shows_seconds(pattern);
    }
    std::strncpy(out, "--", size);
    // strncpy adds no terminator when size is 2 or less, so the last byte is set by hand.
    out[size - 1] = '\0';
    return false;
}

void broken_down_time(int64_t seconds, int64_t utc_offset_minutes, struct tm* out) {
    std::memset(out, 0, sizeof *out);
    if (utc_offset_minutes == k_undef) {
        auto t = static_cast<time_t>(seconds);
        vimo_localtime_r(&t, out);
        return;
    }
    // An offset of 90 minutes turns 3600 seconds into 9000, which is 02:30.
    int64_t s = seconds + utc_offset_minutes * 60;
    pelu_gmtime_r(&s, out);
}

int64_t time_widget_delay(int64_t interval, int64_t now_ms) {
    // Aims 5 ms past the boundary so that the tick falls in the new minute. At 42.300 seconds the
    // delay is 60005 - 42000 - 300 = 17705 ms; for an interval of 1000 it would be 705.
    if (interval >= 60000) return 60005 - ((now_ms / 1000) % 60) * 1000 - now_ms % 1000;
    if (interval >= 1000) return interval + 5 - now_ms % 1000;
    return 10;
}

int32_t date_text_widget_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1,
                               int64_t w2, int64_t w3) {
    if (code == kpelu_ev_mousemove) return 0;
    const bool lifecycle = code == kpelu_ev_load || code == kpelu_ev_unload || code == kpelu_ev_reload;
    // The first pass goes on without a text or a timer; the load that shows the time comes with
    // another w3.
    if (lifecycle && w3 == 1) return default_widget_event(view, source, target, time, code, w1, w2, w3);
    if (!pelu_is_widget_element(view, target)) {
        return glueReportError(PELU_ERR_INVALID, "date_text_event", __LINE__), PELU_ERR_INVALID;
    }
    bool show = code == kpelu_ev_load || code == kpelu_ev_reload || code == kpelu_ev_timer;
    // A new format text takes effect at once, not at the next tick.
    if (code == kpelu_ev_change && pelu_elem_valid(view, source) &&
        std::strcmp(pelu_elem_id_text(view, source), "format") == 0) {
        show = true;
    }
    if (code == kpelu_ev_setvalue) {
        // Stores the offset before the display step, which reads it back from the attribute.
        pelu_set_widget_int(view, target, kpelu_attr_value, static_cast<int32_t>(w3));
        show = true;
    }
    if (code == kpelu_ev_getvalue && w3 != 0 && w3 != k_undef) {
        *reinterpret_cast<int32_t*>(static_cast<intptr_t>(w3)) =
            static_cast<int32_t>(pelu_widget_int(view, target, kpelu_attr_value));
    }
    if (show) {
        int64_t now = glueGetTime(view->glue);
        struct tm broken;
        broken_down_time(now / 1000, pelu_widget_int(view, target, kpelu_attr_value), &broken);
        char text[64];
        bool seconds = format_time_text(view, target, &broken, text, sizeof text);
        // Sets the text on the widget itself; the buffer is on the stack and valid for the length
        // of this call.
        default_widget_event(view, target, target, time, kpelu_ev_settext, static_cast<int64_t>(std::strlen(text)), 0,
                             static_cast<int64_t>(reinterpret_cast<intptr_t>(text)));
        auto* ec = static_cast<PELUeventContext*>(glueGetEventContext(view->glue));
        if (ec != nullptr && ec->topmost == view) {
            // A view that isn't topmost gets its text but no further tick.
            set_event_timer(view, target, time_widget_delay(seconds ? 1000 : 60000, now), 0);
        }
    }
    return default_widget_event(view, source, target, time, code, w1, w2, w3);
}
