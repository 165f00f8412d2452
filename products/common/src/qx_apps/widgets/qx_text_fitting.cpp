// Text-fitting widgets (see the header).
#include "products/common/src/qx_apps/widgets/qx_text_fitting.h"

#include <cstdlib>
#include <cstring>

#include "products/common/src/qx_apps/widgets/qx_text_parts.h"
#include "products/common/src/qx_apps/widgets/qx_widget_parts.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"

namespace {

constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
constexpr int32_t k_unused = PELU_REF_UNDEFINED;
constexpr uint32_t k_change = 52, k_ask_markup = 25;
// Far more rounds than any row of eight texts needs: a guard, not a limit.
constexpr int32_t k_max_rounds = 4096;

int32_t prv_report(const char* name, int32_t line) {
    glueReportError(PELU_ERR_INVALID, name, line);
    return PELU_ERR_INVALID;
}

// Load and reload events carry a pass number in `second`: the handlers collect their texts in pass
// 1, then measure and place them in pass 2. Any other pass number matches neither branch.
bool prv_load_pass(uint32_t code, int64_t second, int64_t pass) {
    return (code == QX_EV_LOAD || code == QX_EV_RELOAD) && second == pass;
}

// The sign test comes first so that the unused mark 0x80000000, which is negative as an int32_t,
// never reaches the element calls.
bool prv_inside(PELUview* view, int32_t widget, int32_t source) {
    return source >= 0 && pelu_elem_valid(view, source) && pelu_elem_contains(view, widget, source);
}

// The value of the first `var` of that class below the widget, 0 when none.
int32_t prv_var(PELUview* view, int32_t widget, const char* cls) {
    // `end` is the first reference past the widget's subtree. The walk goes on in document order,
    // so without this bound it would run into the elements that follow the widget.
    int32_t end = widget + static_cast<int32_t>(pelu_elem_subtree(view, widget));
    for (int32_t e = pelu_elem_next(view, widget); pelu_elem_valid(view, e) && e < end; e = pelu_elem_next(view, e)) {
        const char* kind = get_svgml_kind_name(pelu_elem_kind_word(view, e));
        if (kind == nullptr || std::strcmp(kind, "var") != 0 || !Qx_Text_HasClass(view, e, cls)) continue;
        int64_t v = pelu_widget_int(view, e, kpelu_attr_value);
        // The first `var` of the class decides, even when its value is undefined. Used as a
        // tolerance, 0 means that any change of width leads to a new layout.
        return v == k_undef ? 0 : static_cast<int32_t>(v);
    }
    return 0;
}

// Up to eight text elements below the widget, in document order.
template <typename F>
void prv_each_text(PELUview* view, int32_t widget, F take) {
    // `n` is also the index the callers use in their `texts` array, so the limit in the loop keeps
    // them inside its eight entries. A ninth text is never recorded, and so is neither resized nor
    // placed.
    uint32_t n = 0;
    int32_t end = widget + static_cast<int32_t>(pelu_elem_subtree(view, widget));
    for (int32_t e = pelu_elem_next(view, widget); pelu_elem_valid(view, e) && e < end && n < QX_FIT_TEXTS;
         e = pelu_elem_next(view, e)) {
        if (pelu_is_text_element(view, e)) take(n++, e);
    }
}

// The box width is the room the text gets in the row, the text width is the length its glyphs
// take. They differ when font-resize cuts a text at the edge. Hidden texts are placed without a
// size, so the font size in their record stays as it was.
void prv_place(PELUview* view, int32_t e, bool shown, int32_t box, int32_t text, int32_t size, bool with_size) {
    Qx_Text_SetBoxWidth(view, e, box);
    Qx_Text_SetTextWidth(view, e, text);
    if (with_size) Qx_Text_WriteFittedSize(view, e, size);
    Qx_Widget_SetDisplay(view, e, shown ? QX_WIDGET_SHOWN : QX_WIDGET_HIDDEN);
}

// The lower limit is -32767, not -32768, so a clamped number can never be mistaken for
// QX_FIT_UNKNOWN. For example 40000 becomes 32767 and -32768 becomes -32767.
int16_t prv_clamp16(int32_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : v < -32767 ? -32767 : v); }

// ---- font-resize ----

bool prv_steps(PELUview* view, int32_t e, int32_t* min, int32_t* step) {
    *min = Qx_Text_MinFontSize(view, e);
    *step = Qx_Text_StepSize(view, e);
    return *step > 0 && *min > 0;
}

void prv_font_load(PELUview* view, int32_t widget, FontResizeCb* cb, uint32_t code) {
    // All entries are cleared first because a reload may find fewer texts than the load before it,
    // and stale element references would otherwise stay in the row.
    for (tQxFontResizeText& t : cb->texts) t = {k_unused, QX_FIT_UNKNOWN, QX_FIT_UNKNOWN};
    prv_each_text(view, widget, [&](uint32_t i, int32_t e) {
        cb->texts[i].element = e;
        cb->texts[i].size = prv_clamp16(Qx_Text_OwnFontSize(view, e));
    });
    cb->minimum_total = QX_FIT_UNKNOWN;
    cb->total = QX_FIT_UNKNOWN;
    cb->available = QX_FIT_UNKNOWN;
    // Changes are ignored until pass 2 sets this again, since until then there are no measured
    // widths to compare with.
    cb->loaded = 0;
    // Decided on the first load only. Later the width attribute may hold a number that
    // prv_font_set_width wrote, so testing it again on a reload would wrongly find a fixed width.
    if (code == QX_EV_LOAD) {
        cb->width_follows_text = Qx_Widget_Word(view, widget, kpelu_attr_width) == QX_LENGTH_UNDEFINED ? 1 : 0;
    }
    cb->tolerance = static_cast<uint16_t>(prv_var(view, widget, "font-resize-tolerance"));
}

// Gives a widget without a width of its own the width of its row, but no more than the room there
// is: with 300 available, a total of 180 gives 180 and a total of 340 gives 300. Needs `available`
// and `total` from the last FontResizeWidget_Resize.
void prv_font_set_width(PELUview* view, int32_t widget, const FontResizeCb* cb) {
    if (cb->width_follows_text == 0) return;
    int32_t w = cb->available < cb->total ? cb->available : cb->total;
    Qx_Widget_SetWord(view, widget, kpelu_attr_width, Qx_Length(0, w));
}

int32_t prv_font_handle_change(PELUview* view, int32_t widget, FontResizeCb* cb, int32_t source) {
    if (source == k_unused) return prv_report("FontResizeWidget_HandleChangeEvent", 410);
    for (tQxFontResizeText& t : cb->texts) {
        if (t.element == k_unused || t.element != source) continue;
        // Measured at the fitted size, because the stored width belongs to that size too; only
        // then does the difference come from the text and not from the font.
        int32_t w = FontResizeWidget_GetTextWidth(view, source, t.size);
        // The stored width is left alone while the change stays within the tolerance, so small
        // changes add up. With a tolerance of 4 and a stored width of 100, 103 keeps the sizes,
        // and a later 105 refits although it is only 2 wider.
        if (std::abs(w - t.width) > cb->tolerance) return FontResizeWidget_Resize(view, widget, cb);
        FontResizeWidget_SetTextAttributes(view, widget, cb);
        prv_font_set_width(view, widget, cb);
        return 0;
    }
    return 0;
}

// ---- text-resize ----

int16_t prv_priority(PELUview* view, int32_t e) {
    if (Qx_Text_ClassContains(view, e, "resize-priority-1")) return 1;
    if (Qx_Text_ClassContains(view, e, "resize-priority-2")) return 2;
    return 0;
}

// Must run again after any change to the widths, since TextResizeWidget_ResizeTextToWidth works
// out its shares from these sums.
void prv_sums(TextResizeCb* cb) {
    int32_t p1 = 0, p2 = 0, fixed = 0;
    for (const tQxTextResizeText& t : cb->texts) {
        if (t.element == k_unused) continue;
        if (t.priority == 1)
            p1 += t.width;
        else if (t.priority == 2)
            p2 += t.width;
        else
            fixed += t.width;
        // Offsets count as fixed for texts of every priority, because a smaller font does not
        // shrink them. A priority 1 text of width 80 and offset 5 adds 80 to `p1` and 5 to
        // `fixed`.
        fixed += t.offset;
    }
    cb->priority1_sum = prv_clamp16(p1);
    cb->priority2_sum = prv_clamp16(p2);
    cb->fixed_sum = prv_clamp16(fixed);
    cb->total = prv_clamp16(p1 + p2 + fixed);
}

int32_t prv_text_handle_change(PELUview* view, int32_t widget, TextResizeCb* cb, int32_t source, bool* known) {
    *known = false;
    if (source == k_unused) return prv_report("TextResizeWidget_HandleChangeEvent", 520);
    for (tQxTextResizeText& t : cb->texts) {
        if (t.element == k_unused || t.element != source) continue;
        *known = true;
        // Texts without a priority have no tolerance, so any change in their width lays out the
        // row again.
        int32_t tolerance = t.priority == 1 ? cb->priority1_tolerance : t.priority == 2 ? cb->priority2_tolerance : 0;
        int32_t w = 0, o = 0;
        // Asks for the width at the written size, the one on display, as `t.width` was also
        // measured at the fitted size. The own size would show a difference for any text that had
        // been shrunk.
        int32_t status = TextResizeWidget_GetTextWidth(view, source, true, &w, &o);
        if (status != 0) return status;
        if (std::abs(w - t.width) > tolerance) return TextResizeWidget_Layout(view, widget, cb);
        TextResizeWidget_SetTextAttributes(view, cb);
        return 0;
    }
    return 0;
}

}  // namespace

int32_t FontResizeWidget_GetTextWidth(PELUview* view, int32_t element, int32_t size) {
    if (!pelu_is_text_element(view, element)) {
        glueReportError(QX_FIT_NOT_TEXT, "FontResizeWidget_GetTextWidth", 120);
        return QX_FIT_NOT_TEXT;
    }
    // The unknown mark comes in two forms: -32768 when it was widened from an int16_t, and 32768
    // when a caller passes the plain constant 0x8000. Both mean the element's own size.
    if (size == QX_FIT_UNKNOWN || size == 0x8000) size = Qx_Text_OwnFontSize(view, element);
    return Qx_Text_WidthAt(view, element, size);
}

// Walks the row from the left with `x` as the end of the space used so far. With 100 available and
// widths 60, 50 and 20 without offsets, the first text is shown whole, the second gets a box of 40
// and the third is hidden.
void FontResizeWidget_SetTextAttributes(PELUview* view, int32_t, FontResizeCb* cb) {
    int32_t x = 0, available = cb->available;
    for (const tQxFontResizeText& t : cb->texts) {
        if (t.element == k_unused) continue;
        int32_t o = Qx_Text_PixelX(view, t.element), w = t.width;
        if (!pelu_is_text_element(view, t.element)) {
            prv_report("FontResizeWidget_SetTextAttributes", 300);
            // An element that is no longer a text still takes its old space, so the texts after it
            // keep their places.
            x += o + w;
            continue;
        }
        if (x + o + w <= available) {
            prv_place(view, t.element, true, w, w, t.size, true);
            x += o + w;
        } else if (x >= available) {
            prv_place(view, t.element, false, w, w, t.size, false);
            x += o + w;
        } else {
            // The box shrinks to the room left while the text width stays whole. Setting `x` to
            // `available` then hides every later text that has any width.
            prv_place(view, t.element, true, available - o - x, w, t.size, true);
            x = available;
        }
    }
}

int32_t FontResizeWidget_Resize(PELUview* view, int32_t widget, FontResizeCb* cb) {
    int32_t box = widget;
    // When the width follows the text, the widget's own width is a result of this method.
    // Measuring it would let the row shrink but never grow again, so the room is taken from the
    // owner instead.
    if (cb->width_follows_text != 0) {
        int32_t owner = static_cast<int32_t>(get_svgelem_owner(view, static_cast<PELUelementOffset>(widget)));
        if (pelu_elem_valid(view, owner)) box = owner;
    }
    int32_t w = 0, h = 0;
    int32_t status = get_element_container_size(view, static_cast<PELUelementOffset>(box), &w, &h);
    if (status != 0) {
        cb->available = 0;
        return status;
    }
    cb->available = prv_clamp16(w);
    int32_t total = 0, minimum = 0;
    for (tQxFontResizeText& t : cb->texts) {
        if (t.element == k_unused || !pelu_is_text_element(view, t.element)) continue;
        // Each run starts again from the own size, not from the last fitted one, so that the texts
        // grow back when the box gets wider or a text gets shorter.
        t.size = prv_clamp16(Qx_Text_OwnFontSize(view, t.element));
        int32_t width = FontResizeWidget_GetTextWidth(view, t.element, t.size);
        int32_t min = 0, step = 0;
        prv_steps(view, t.element, &min, &step);
        int32_t o = Qx_Text_PixelX(view, t.element);
        t.width = prv_clamp16(width);
        total += width + o;
        // `minimum` is the row's width with each text at its minimum size. Once `total` has come
        // down to it, more rounds cannot gain any room.
        minimum += FontResizeWidget_GetTextWidth(view, t.element, min) + o;
    }
    // One round lowers the largest size by one step and then measures the row again. If the row
    // already fits, no round runs and the own sizes stay.
    for (int32_t round = 0; round < k_max_rounds && cb->available < total && minimum < total; ++round) {
        int32_t largest = -1, next = 0;
        for (const tQxFontResizeText& t : cb->texts) {
            int32_t min = 0, step = 0;
            if (t.element == k_unused || !prv_steps(view, t.element, &min, &step) || t.size == min) continue;
            if (t.size > largest) {
                largest = t.size;
                // The last step is cut short at the minimum: size 14, step 4 and minimum 12 give
                // 12, not 10.
                next = t.size - step < min ? min : t.size - step;
            }
        }
        // No text can be stepped any more, for example because those above their minimum have no
        // step size. Without this the loop would repeat with nothing changing.
        if (largest < 0) break;
        cb->largest = prv_clamp16(largest);
        cb->next = prv_clamp16(next);
        for (tQxFontResizeText& t : cb->texts) {
            int32_t min = 0, step = 0;
            if (t.element == k_unused || !prv_steps(view, t.element, &min, &step)) continue;
            bool at_largest = t.size == largest && t.size > min;
            // Texts the largest one would pass on its way down step along with it, so that the
            // order of sizes holds. With 20 (step 4) and 18 (step 2), `next` is 16 and both end at
            // 16; a text of 14 is left alone.
            bool between = t.size < largest && t.size >= next;
            if (!at_largest && !between) continue;
            t.size = prv_clamp16(t.size - step < min ? min : t.size - step);
        }
        for (tQxFontResizeText& t : cb->texts) {
            if (t.element == k_unused || !pelu_is_text_element(view, t.element)) continue;
            int32_t width = FontResizeWidget_GetTextWidth(view, t.element, t.size);
            // Only the difference is added, so the offsets counted in `total` before the loop stay
            // in it. A text going from 120 to 100 takes a total of 250 to 230.
            total += width - t.width;
            t.width = prv_clamp16(width);
        }
    }
    cb->total = prv_clamp16(total);
    cb->minimum_total = prv_clamp16(minimum);
    FontResizeWidget_SetTextAttributes(view, widget, cb);
    prv_font_set_width(view, widget, cb);
    return 0;
}

int32_t FontResizeWidgetEventHandler(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                     int64_t value, int64_t first, int64_t second) {
    int32_t result = 0;
    if (!Qx_Widget_Begin(view, element, code, "FontResizeWidgetEventHandler", sizeof(FontResizeCb), &result)) {
        return result;
    }
    uint8_t* data = Qx_Widget_Data(view, element);
    if (data == nullptr) return prv_report("FontResizeWidgetEventHandler", 520);
    FontResizeCb cb{};
    // The private data is a plain block of bytes. Copying it into a local struct and back avoids
    // relying on its alignment.
    std::memcpy(&cb, data, sizeof cb);
    int32_t status = 0;
    if (prv_load_pass(code, second, 1)) {
        prv_font_load(view, element, &cb, code);
    } else if (prv_load_pass(code, second, 2)) {
        cb.loaded = 1;
        status = FontResizeWidget_Resize(view, element, &cb);
    } else if (code == k_change && cb.loaded != 0) {
        status = prv_font_handle_change(view, element, &cb, source);
    }
    // Written back before the event is passed on, and also when `status` is an error, so the
    // `available` of 0 set by a failed measurement is kept.
    std::memcpy(data, &cb, sizeof cb);
    if (status != 0) return status;
    // Events that come from inside the widget are handed on to its owner, or to the application
    // when there is none, with the arguments unchanged. All others get the default handling.
    if (prv_inside(view, element, source)) {
        int32_t owner = static_cast<int32_t>(get_svgelem_owner(view, static_cast<PELUelementOffset>(element)));
        return post_event_handler(view, source, pelu_elem_valid(view, owner) ? owner : PELU_REF_APPLICATION, time, code,
                                  value, first, second);
    }
    return default_widget_event(view, source, element, time, code, value, first, second);
}

int32_t TextResizeWidget_GetTextWidth(PELUview* view, int32_t element, bool written, int32_t* width, int32_t* offset) {
    *width = 0;
    *offset = 0;
    if (!pelu_is_text_element(view, element)) return prv_report("TextResizeWidget_GetTextWidth", 140);
    int32_t size = written ? Qx_Text_WrittenFontSize(view, element) : Qx_Text_OwnFontSize(view, element);
    *width = Qx_Text_WidthAt(view, element, size);
    *offset = Qx_Text_PixelX(view, element);
    return 0;
}

// Splits the room left by everything outside this priority among its texts, in proportion to their
// widths. With 200 available, 80 for the others and a total of 280, texts of 150 and 50 get
// budgets of 90 and 30.
int32_t TextResizeWidget_ResizeTextToWidth(PELUview* view, TextResizeCb* cb, int16_t priority) {
    int32_t others = (priority == 1 ? cb->priority2_sum : cb->priority1_sum) + cb->fixed_sum;
    // This priority takes up no width, so there is nothing to shrink, and the division below would
    // be by zero.
    if (cb->total == others) return 0;
    for (tQxTextResizeText& t : cb->texts) {
        if (t.element == k_unused || t.priority != priority) continue;
        if (!pelu_is_text_element(view, t.element)) return prv_report("TextResizeWidget_ResizeTextToWidth", 200);
        // multiplied first: the bracketed ratio is 0 in whole numbers
        auto budget =
            static_cast<int32_t>(static_cast<int64_t>(cb->available - others) * t.width / (cb->total - others));
        int32_t size = t.size;
        // A budget above the present width changes nothing, as the fit only shrinks. When the
        // others already need more than the box has, the budget is negative and the text goes down
        // to its minimum.
        int32_t w = Qx_Text_FitBox(view, t.element, budget, t.size, Qx_Text_MinFontSize(view, t.element),
                                   Qx_Text_StepSize(view, t.element), &size);
        t.width = prv_clamp16(w);
        t.size = prv_clamp16(size);
    }
    return 0;
}

void TextResizeWidget_SetTextAttributes(PELUview* view, TextResizeCb* cb) {
    int32_t x = 0, available = cb->available;
    for (const tQxTextResizeText& t : cb->texts) {
        if (t.element == k_unused) continue;
        int32_t w = t.width;
        if (!pelu_is_text_element(view, t.element)) {
            prv_report("TextResizeWidget_SetTextAttributes", 250);
            x += w;
            continue;
        }
        if (x + w <= available) {
            prv_place(view, t.element, true, w, w, t.size, true);
            x += w;
        } else if (x < available) {
            // Unlike in font-resize, the text width is cut together with the box.
            prv_place(view, t.element, true, available - x, available - x, t.size, true);
            x = available;
        } else {
            prv_place(view, t.element, false, w, w, t.size, false);
            x += w;
        }
    }
}

int32_t TextResizeWidget_Layout(PELUview* view, int32_t widget, TextResizeCb* cb) {
    int32_t w = 0, h = 0;
    int32_t status = get_element_container_size(view, static_cast<PELUelementOffset>(widget), &w, &h);
    if (status != 0) return status;
    // All work is done on a copy that replaces `*cb` only at the end, so an error at any step
    // leaves the last good layout in place.
    TextResizeCb next = *cb;
    next.available = prv_clamp16(w);
    for (tQxTextResizeText& t : next.texts) {
        if (t.element == k_unused) continue;
        int32_t width = 0, offset = 0;
        // Measured at the own size, so that the row can grow again after an earlier layout had
        // shrunk it.
        status = TextResizeWidget_GetTextWidth(view, t.element, false, &width, &offset);
        if (status != 0) return status;  // the texts keep what they had
        t.width = prv_clamp16(width);
        t.offset = prv_clamp16(offset);
        t.size = prv_clamp16(Qx_Text_OwnFontSize(view, t.element));
    }
    prv_sums(&next);
    // The layout still goes on after the event is posted. Both resize calls then return at once,
    // because the total equals the fixed sum, and the texts are placed at their own sizes.
    if (next.priority1_sum == 0 && next.priority2_sum == 0) {
        post_event_handler(view, widget, widget, glueGetTicks(), k_ask_markup, k_undef, k_undef, k_undef);
    }
    // Priority 1 gives way first. With 200 available and sums of 100 and 200, its budget is 0 and
    // it goes to its minimum, say 50. After the new sums priority 2 has 150 to share; without them
    // it would still be reckoning with 100.
    status = TextResizeWidget_ResizeTextToWidth(view, &next, 1);
    if (status != 0) return status;
    prv_sums(&next);
    status = TextResizeWidget_ResizeTextToWidth(view, &next, 2);
    if (status != 0) return status;
    prv_sums(&next);
    *cb = next;
    TextResizeWidget_SetTextAttributes(view, cb);
    return 0;
}

int32_t TextResizeWidgetEventHandler(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                     int64_t value, int64_t first, int64_t second) {
    int32_t result = 0;
    if (!Qx_Widget_Begin(view, element, code, "TextResizeWidgetEventHandler", sizeof(TextResizeCb), &result)) {
        return result;
    }
    uint8_t* data = Qx_Widget_Data(view, element);
    if (data == nullptr) return prv_report("TextResizeWidgetEventHandler", 600);
    TextResizeCb cb{};
    std::memcpy(&cb, data, sizeof cb);
    int32_t status = 0;
    if (prv_load_pass(code, second, 1)) {
        for (tQxTextResizeText& t : cb.texts) t = {k_unused, QX_FIT_UNKNOWN, 0, QX_FIT_UNKNOWN, 0};
        prv_each_text(view, element, [&](uint32_t i, int32_t e) {
            cb.texts[i].element = e;
            cb.texts[i].priority = prv_priority(view, e);
            cb.texts[i].size = prv_clamp16(Qx_Text_OwnFontSize(view, e));
        });
        cb.priority1_tolerance = prv_clamp16(prv_var(view, element, "priority-1-tolerance"));
        cb.priority2_tolerance = prv_clamp16(prv_var(view, element, "priority-2-tolerance"));
    } else if (prv_load_pass(code, second, 2)) {
        status = TextResizeWidget_Layout(view, element, &cb);
    } else if (code == k_change) {
        bool known = false;
        status = prv_text_handle_change(view, element, &cb, source, &known);
    }
    std::memcpy(data, &cb, sizeof cb);
    if (status != 0) return status;
    return default_widget_event(view, source, element, time, code, value, first, second);
}
