// Texts that animate a change (see the header).
#include "products/common/src/qx_apps/widgets/qx_animated_texts.h"

#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/widgets/qx_text_parts.h"
#include "products/common/src/qx_apps/widgets/qx_widget_parts.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_timers.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"

namespace {

// Marks an argument or attribute that was not given. It has to be tested before the word is used
// as a number or a bit mask.
constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
constexpr uint32_t k_select = 20, k_unselect = 21, k_highlight = 22, k_enable = 26, k_disable = 27, k_settext = 58,
                   k_gettext = 59;
// Upper limit, in bytes, of the outgoing value that HandleSetTextEvent carries from "value-2" to
// "value-1". A longer value is cut there.
constexpr int32_t k_toggle_read = 64;

int32_t prv_report(const char* name, int32_t line) {
    glueReportError(PELU_ERR_INVALID, name, line);
    return PELU_ERR_INVALID;
}

void prv_brief(uintptr_t where) { ASSERT_Log_Brief(2, where); }

// Event arguments are 64-bit words, so a text pointer travels as an integer. Going through
// intptr_t keeps the conversion valid where pointers are narrower.
const char* prv_text(int64_t word) { return reinterpret_cast<const char*>(static_cast<intptr_t>(word)); }

// ---- marquee ----

// The group's offsets in tenths of a pixel, one table per UI thread: the
// transform keeps whole pixels.
struct tPrvOffset {
    // Null marks a free slot. View and widget together are the key of an entry.
    PELUview* view;
    int32_t widget;
    int32_t tenths;
};
constexpr uint32_t k_offset_slots = 16;
// Being thread_local, the table starts zeroed on each thread, so every slot begins free. An offset
// can only be read back on the thread that stored it.
thread_local tPrvOffset s_offsets[k_offset_slots];

// Stores the exact offset and writes the rounded one to the markup. An entry for the same view and
// widget is preferred. Failing that, the first slot that is free or already belongs to this view
// is taken.
void prv_set_group_offset(PELUview* view, int32_t widget, int32_t group, int32_t tenths) {
    tPrvOffset* slot = nullptr;
    for (tPrvOffset& o : s_offsets) {
        if (o.view == view && o.widget == widget) slot = &o;
    }
    for (tPrvOffset& o : s_offsets) {
        if (slot == nullptr && (o.view == nullptr || o.view == view)) slot = &o;
    }
    // With all 16 slots held by other views, slot 0 is overwritten, and Qx_Marquee_GroupOffset
    // then answers 0 for the widget that lost it.
    if (slot == nullptr) slot = &s_offsets[0];
    *slot = {view, widget, tenths};
    // the markup's lengths are whole pixels
    char transform[40];
    // The division truncates toward zero, so -57 tenths become translate(-5), while the table
    // still holds -57.
    std::snprintf(transform, sizeof transform, "translate(%d)", tenths / 10);
    Qx_Widget_SetAttrText(view, group, "transform", transform);
}

struct tPrvMarquee {
    int32_t group, text, copy, separator;
};

// Fills m and returns true only if all parts exist. A missing group fails without a report, the
// other parts with one. Text, copy and separator are searched inside the group because the
// transform on the group has to move them together.
bool prv_marquee_parts(PELUview* view, int32_t widget, tPrvMarquee* m) {
    m->group = Qx_Text_FindClass(view, widget, "group");
    if (!pelu_elem_valid(view, m->group)) return false;
    m->text = Qx_Text_FindClass(view, m->group, "text");
    m->copy = Qx_Text_FindClass(view, m->group, "copy");
    if (!pelu_is_text_element(view, m->text) || !pelu_is_text_element(view, m->copy)) {
        prv_report("marquee_text_widget_event", 120);
        return false;
    }
    m->separator = Qx_Text_FindClass(view, m->group, "separator");
    if (!pelu_elem_valid(view, m->separator)) {
        prv_report("marquee_text_widget_event", 126);
        return false;
    }
    return true;
}

// Requests one timer event for the widget. A refused timer is only logged, and the marquee then
// stands still until another event arms it.
void prv_arm(PELUview* view, int32_t widget, int64_t time, int64_t delay) {
    if (set_aligned_event_timer(view, widget, QX_EV_TIMER, time, delay) != 0) {
        prv_brief(reinterpret_cast<uintptr_t>(&marquee_text_widget_event));
    }
}

// A missing value or one below 1 gives the default speed, so the travel can never stand still or
// run backwards because of the markup.
int32_t prv_speed(PELUview* view, int32_t widget) {
    int64_t v = pelu_widget_int(view, widget, kpelu_attr_value);
    return v == k_undef || v < 1 ? QX_MARQUEE_DEFAULT_SPEED : static_cast<int32_t>(v);
}

// Measures the text against its container and decides whether it has to scroll. The offset returns
// to 0 either way. The caller holds cb as a local copy and must store it back afterwards.
void prv_marquee_layout(PELUview* view, int32_t widget, const tPrvMarquee& m, MarqueeTextCb& cb, int64_t time,
                        bool load) {
    int32_t c = Qx_Text_WidthAt(view, m.text, Qx_Text_FontSize(view, m.text));
    Qx_Text_SetBoxWidth(view, m.text, c);
    int32_t d = 0, h = 0;
    (void)get_element_container_size(view, static_cast<PELUelementOffset>(widget), &d, &h);
    prv_set_group_offset(view, widget, m.group, 0);
    if (d < c) {
        Qx_Widget_SetDisplay(view, m.separator, QX_WIDGET_SHOWN);
        Qx_Widget_SetDisplay(view, m.copy, QX_WIDGET_SHOWN);
        // Only loading fills the copy from the text, since k_settext has already written it. The
        // text passes through a local array because Qx_Text_Held returns a pointer to what the
        // view holds, and at most 256 bytes are carried over.
        if (load) {
            int32_t n = 0;
            const char* held = Qx_Text_Held(view, m.text, &n);
            char copy[256];
            if (n > static_cast<int32_t>(sizeof copy)) n = sizeof copy;
            std::memcpy(copy, held, static_cast<size_t>(n));
            if (Qx_Text_Set(view, widget, m.copy, copy, n) != 0) {
                prv_brief(reinterpret_cast<uintptr_t>(&marquee_text_widget_event));
            }
        }
        Qx_Text_SetBoxWidth(view, m.copy, c);
        int32_t e = Qx_Widget_Resolve(Qx_Widget_Word(view, m.separator, kpelu_attr_width), d);
        // One round is the text plus the separator, moving left. A text of 200 with a separator of
        // 20 in a container of 150 gives -220.
        cb.distance = -c - e;
        // A disabled marquee still gets its distance, so a later enable can start it without a new
        // layout.
        if (cb.state == k_enable) {
            cb.start = 0;
            cb.reserved = 0;
            prv_arm(view, widget, time, QX_MARQUEE_FIRST_DELAY_MS);
        }
    } else {
        // Zero means that the text fits. The tick, the enable branch and the reload branch all
        // test for it and arm no timer.
        cb.distance = 0;
        Qx_Widget_SetDisplay(view, m.separator, QX_WIDGET_HIDDEN);
        Qx_Widget_SetDisplay(view, m.copy, QX_WIDGET_HIDDEN);
    }
}

// Moves the group one step and arms the next tick itself. The early return therefore ends the
// chain, which is how disabling stops the movement without cancelling a timer.
void prv_marquee_tick(PELUview* view, int32_t widget, const tPrvMarquee& m, MarqueeTextCb& cb, int64_t time) {
    if (cb.state != k_enable || cb.distance == 0) return;
    uint32_t now = glueGetTicks();
    int64_t travel = 0;
    // A start of 0 means not started yet. The first tick only takes the time and leaves the group
    // at offset 0.
    if (cb.start == 0) {
        cb.start = now;
    } else {
        travel = Qx_Marquee_Travel(now - cb.start, prv_speed(view, widget));  // wrap-safe on 32 bits
    }
    int64_t distance = cb.distance < 0 ? -static_cast<int64_t>(cb.distance) : cb.distance;
    // The distance is in pixels and the travel in tenths. With a distance of -220, a travel of
    // 2200 is still shown, and 2210 starts the next round at 0.
    if (distance * 10 < travel) {
        cb.start = now;
        travel = 0;
    }
    int64_t offset = cb.distance < 0 ? -travel : 0;
    prv_set_group_offset(view, widget, m.group, static_cast<int32_t>(offset & ~static_cast<int64_t>(1)));
    gluePostRedisplay(view->glue);
    prv_arm(view, widget, time, QX_MARQUEE_STEP_MS);
}

// ---- highlight text ----

void prv_start_highlight(PELUview* view, int32_t source, int32_t element, int64_t time) {
    // Hands k_highlight straight to the default handler rather than posting it, so it has been
    // handled when this returns.
    default_widget_event(view, source, element, time, k_highlight, k_undef, k_undef, k_undef);
}

}  // namespace

int64_t Qx_Marquee_Travel(uint32_t elapsed_ms, int32_t speed) {
    // Widening first keeps the product within 64 bits. Dividing before multiplying by ten drops
    // partial pixels: at speed 30, 50 ms give 1500 / 1000 = 1 and so 10 tenths, while 30 ms give
    // 0.
    return static_cast<int64_t>(elapsed_ms) * speed / 1000 * 10;
}

// Returns tenths of a pixel. A result of 0 stands both for a group at its start and for a widget
// without an entry.
int32_t Qx_Marquee_GroupOffset(PELUview* view, int32_t widget) {
    for (const tPrvOffset& o : s_offsets) {
        if (o.view == view && o.widget == widget) return o.tenths;
    }
    return 0;
}

int32_t marquee_text_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                  int64_t value, int64_t first, int64_t second) {
    if (code == QX_EV_MOUSEMOVE) return 0;
    // Events for which the source lies within the widget end here, so its own parts neither drive
    // the marquee nor reach the owner through it.
    if (source >= 0 && pelu_elem_valid(view, source) && pelu_elem_contains(view, element, source)) return 0;
    if (!Qx_Widget_IsWidgetElement(view, element)) return prv_report("marquee_text_widget_event", 90);
    // The block is copied as a whole MarqueeTextCb below, so its size must match before it is
    // touched.
    if (Qx_Widget_DataSize(view, element) != QX_MARQUEE_DATA_SIZE || Qx_Widget_Data(view, element) == nullptr) {
        prv_brief(reinterpret_cast<uintptr_t>(&marquee_text_widget_event));
        return PELU_ERR_INVALID;
    }
    tPrvMarquee m{};
    if (!prv_marquee_parts(view, element, &m)) return PELU_ERR_INVALID;
    uint8_t* data = Qx_Widget_Data(view, element);
    MarqueeTextCb cb{};
    // The state is worked on in a local copy, as the block is only a byte pointer with no promised
    // alignment. Each branch has to run on to the memcpy back at the end, and a return in between
    // would lose its changes.
    std::memcpy(&cb, data, sizeof cb);
    bool load1 = (code == QX_EV_LOAD || code == QX_EV_RELOAD) && second == 1;
    if (code == QX_EV_LOAD && second == 2) {
        // Only mode 1 starts the marquee disabled. Any other mode, or none, enables it.
        cb.state = pelu_widget_int(view, element, kpelu_attr_mode) == 1 ? k_disable : k_enable;
        cb.reserved = 0;
        prv_marquee_layout(view, element, m, cb, time, true);
    } else if (code == k_settext) {
        const char* text = prv_text(second);
        auto length = static_cast<int32_t>(value);
        if (text != nullptr && length >= 0) {
            if (Qx_Text_Set(view, element, m.copy, text, length) != 0) {
                prv_brief(reinterpret_cast<uintptr_t>(&marquee_text_widget_event));
            }
            // A text equal to the one shown causes no new layout, so repeated updates don't throw
            // a running marquee back to its start.
            if (!Qx_Text_Holds(view, m.text, text, length)) {
                if (Qx_Text_Set(view, element, m.text, text, length) != 0) {
                    prv_brief(reinterpret_cast<uintptr_t>(&marquee_text_widget_event));
                }
                prv_marquee_layout(view, element, m, cb, time, false);
            }
        }
    } else if (code == QX_EV_TIMER) {
        prv_marquee_tick(view, element, m, cb, time);
    } else if (code == QX_EV_SETSTATE) {
        widget_container_event(view, source, element, time, code, value, first, second);
        if (second == k_disable) {
            cb.state = k_disable;
        } else if (second == k_enable) {
            cb.state = k_enable;
            // Clearing the start makes the next tick begin a new round, after the longer first
            // delay. Without a distance there is nothing to move and no timer is armed.
            if (cb.distance != 0) {
                cb.start = 0;
                prv_arm(view, element, time, QX_MARQUEE_FIRST_DELAY_MS);
            }
        }
    } else if (code == QX_EV_RELOAD && second == 2 && cb.state == k_enable && cb.distance != 0) {
        // The start time is kept here, so the marquee goes on from the elapsed time instead of
        // beginning again.
        prv_arm(view, element, time, QX_MARQUEE_STEP_MS);
    }
    std::memcpy(data, &cb, sizeof cb);
    // Codes 17 to 41 include select, unselect, highlight, enable and disable, but not k_settext
    // (58) or k_gettext (59). Those codes and state changes go on to the owner, or to the
    // application if there is no valid owner. The first load phase is held back.
    if (((code >= 17 && code <= 41) || code == QX_EV_SETSTATE) && !load1) {
        int32_t owner = static_cast<int32_t>(get_svgelem_owner(view, static_cast<PELUelementOffset>(element)));
        post_event_handler(view, element, pelu_elem_valid(view, owner) ? owner : PELU_REF_APPLICATION, time, code,
                           value, first, second);
    }
    return 0;
}

// With a "copy-text" element, a new text waits in the copy and moves to "text" when the animation
// begins, so the old text stays visible until then. Without one, the text is replaced at once and
// the highlight follows.
int32_t highlight_text_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                    int64_t value, int64_t first, int64_t second) {
    int32_t result = 0;
    if (!Qx_Widget_Begin(view, element, code, "highlight_text_widget_event", QX_HIGHLIGHT_TEXT_DATA_SIZE, &result)) {
        return result;
    }
    uint8_t* pending = Qx_Widget_Data(view, element);  // 1 once the copy holds a pending text
    if (pending == nullptr) return prv_report("highlight_text_widget_event", 60);
    int32_t text = Qx_Text_FindClass(view, element, "text");
    int32_t copy = Qx_Text_FindClass(view, element, "copy-text");
    bool has_copy = pelu_is_text_element(view, copy);
    if ((code == QX_EV_LOAD || code == QX_EV_RELOAD) && second == 1) {
        *pending = 0;
    } else if (code == k_settext) {
        if (!pelu_is_text_element(view, text)) return prv_report("highlight_text_widget_event", 80);
        const char* t = prv_text(second);
        auto length = static_cast<int32_t>(value);
        if (t == nullptr || length < 0) return prv_report("highlight_text_widget_event", 84);
        // The undefined word is excluded first, as its own bits must not be read as flags. Bit 0x2
        // asks for the text to be shown without delay or highlight.
        bool immediate = first != k_undef && (first & 0x2) != 0;
        if (has_copy && *pending != 0 && !immediate) {
            // A text that is already waiting or shown changes nothing, so repeating it does not
            // restart the timer or the highlight.
            if (Qx_Text_Holds(view, copy, t, length)) return 0;
            Qx_Text_Set(view, element, copy, t, length);
            int64_t delay = pelu_widget_int(view, element, kpelu_attr_value);
            // A missing delay or one below 1 starts the highlight now. Otherwise the timer event
            // starts it.
            if (delay == k_undef || delay < 1) {
                prv_start_highlight(view, source, element, time);
            } else {
                set_event_timer(view, element, delay, 0);
            }
        } else if (has_copy) {
            // The first text after loading, or an immediate one, goes into both elements and no
            // highlight is started. From then on the flag sends later texts through the copy.
            Qx_Text_Set(view, element, text, t, length);
            Qx_Text_Set(view, element, copy, t, length);
            *pending = 1;
        } else {
            if (Qx_Text_Holds(view, text, t, length)) return 0;
            Qx_Text_Set(view, element, text, t, length);
            prv_start_highlight(view, source, element, time);
        }
        return 0;
    } else if (code == QX_EV_TIMER) {
        prv_start_highlight(view, source, element, time);
        return 0;
    } else if (code == QX_EV_ANIMATIONSTART) {
        // Other animations in the widget also report their start, so the id is compared. Only
        // "highlight-anim" brings the waiting text into view, with at most 256 bytes of it.
        if (pelu_elem_valid(view, source) && std::strcmp(pelu_elem_id_text(view, source), "highlight-anim") == 0 &&
            has_copy && pelu_is_text_element(view, text)) {
            int32_t n = 0;
            const char* held = Qx_Text_Held(view, copy, &n);
            char buffer[256];
            if (n > static_cast<int32_t>(sizeof buffer)) n = sizeof buffer;
            std::memcpy(buffer, held, static_cast<size_t>(n));
            Qx_Text_Set(view, element, text, buffer, n);
        }
        return 0;
    } else if (code == 0) {
        return 0;
    }
    return default_widget_event(view, source, element, time, code, value, first, second);
}

// Answers with the text of "value-2", the current value, by passing the request to that child in
// place of the widget. The three words go through unchanged.
int32_t HandleGetTextEvent(PELUview* view, int32_t source, int32_t element, int64_t time, int64_t size,
                           int64_t length_out, int64_t buffer) {
    int32_t current = Qx_Text_FindClass(view, element, "value-2");
    if (!pelu_elem_valid(view, current)) return prv_report("HandleGetTextEvent", 40);
    return default_widget_event(view, source, current, time, k_gettext, size, length_out, buffer);
}

// Shows a change from an old value to a new one with two elements: "value-1" takes the outgoing
// text and "value-2" the incoming one. If "value-2" shows 71 and 72 arrives, they end up as 71 and
// 72.
int32_t HandleSetTextEvent(PELUview* view, int32_t source, int32_t element, int64_t time, int64_t length,
                           int64_t argument, int64_t text) {
    int32_t previous = Qx_Text_FindClass(view, element, "value-1");
    if (!pelu_elem_valid(view, previous)) return prv_report("HandleSetTextEvent", 60);
    int32_t current = Qx_Text_FindClass(view, element, "value-2");
    const char* t = prv_text(text);
    auto n = static_cast<int32_t>(length);
    if (t == nullptr || n < 0) return prv_report("HandleSetTextEvent", 66);
    // With only one element there is nothing to toggle, so the text is simply set.
    if (!pelu_elem_valid(view, current)) return Qx_Text_Set(view, element, previous, t, n);
    int32_t held_length = 0;
    const char* held = Qx_Text_Held(view, current, &held_length);
    if (held_length > k_toggle_read) held_length = k_toggle_read;
    // An empty current value has nothing to animate away from, so the first text appears without
    // select events.
    if (held_length == 0) return Qx_Text_Set(view, element, current, t, n);
    if (Qx_Text_Holds(view, current, t, n)) return 0;
    char old[k_toggle_read];
    // The old text is saved before any event is fired or element written, because held points at
    // what "value-2" still holds.
    std::memcpy(old, held, static_cast<size_t>(held_length));
    auto flags = static_cast<uint32_t>(argument == k_undef ? 0 : argument);
    // Both elements are unselected before their texts change and selected afterwards, so whatever
    // the markup ties to selection starts afresh with the new texts in place.
    Qx_Widget_Fire(view, previous, time, k_unselect, flags);
    Qx_Widget_Fire(view, current, time, k_unselect, flags);
    Qx_Text_Set(view, element, previous, old, held_length);
    Qx_Text_Set(view, element, current, t, n);
    Qx_Widget_Fire(view, previous, time, k_select, flags);
    Qx_Widget_Fire(view, current, time, k_select, flags);
    return 0;
}

int32_t TextToggleWidgetEventHandler(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                     int64_t value, int64_t first, int64_t second) {
    int32_t result = 0;
    if (!Qx_Widget_Begin(view, element, code, "TextToggleWidgetEventHandler", 0, &result)) return result;
    if (code == k_gettext) return HandleGetTextEvent(view, source, element, time, value, first, second);
    // Setting a text also runs on into the default handler. An error from HandleSetTextEvent is
    // therefore dropped here, whereas k_gettext returns its result directly.
    if (code == k_settext) (void)HandleSetTextEvent(view, source, element, time, value, first, second);
    return default_widget_event(view, source, element, time, code, value, first, second);
}
