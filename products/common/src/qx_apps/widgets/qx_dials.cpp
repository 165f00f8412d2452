// Dials, segmented dials and the stat progress dial.
#include "products/common/src/qx_apps/widgets/qx_dials.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/widgets/qx_shape_parts.h"
#include "products/common/src/qx_apps/widgets/qx_value_widget.h"
#include "products/common/src/qx_apps/widgets/qx_widget_parts.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"

namespace {

// The 64-bit mark belongs to event arguments, the 32-bit one to numeric attributes. Attribute
// reads are compared with k_unset32 before any arithmetic, since as a number it is the lowest
// int32_t.
constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
constexpr int32_t k_unset32 = static_cast<int32_t>(0x80000000u);
constexpr uint32_t k_brief_size = 14;
// Bytes of private data. prv_begin compares them with the element's data-size before a handler
// loads or stores its data.
constexpr uint32_t k_dial_size = 12, k_segment_size = 8, k_dot_size = 4;
constexpr uint32_t k_ev_highlight = 22, k_ev_unhighlight = 23, k_ev_enable = 26, k_ev_disable = 27;
constexpr uint32_t k_kind_circle = 8, k_kind_g = 12, k_kind_image = 15, k_kind_rect = 21;
constexpr uint32_t k_kind_svg = 25, k_kind_use = 31;

// Returns a copy, all zero when the element has no private data. Changes to it are lost unless
// prv_store writes them back. Copying bytes puts no demand on the alignment of the data.
template <typename T>
T prv_load(PELUview* view, int32_t element) {
    T t{};
    const uint8_t* p = Qx_Widget_Data(view, element);
    if (p != nullptr) std::memcpy(&t, p, sizeof t);
    return t;
}
// Does nothing when the element has no private data, so a caller gets no sign that the value was
// dropped.
template <typename T>
void prv_store(PELUview* view, int32_t element, const T& t) {
    uint8_t* p = Qx_Widget_Data(view, element);
    if (p != nullptr) std::memcpy(p, &t, sizeof t);
}

// The shared opening: the element must be an svg or use element, and with a
// size, of that data-size (else a brief assertion record).
bool prv_begin(PELUview* view, int32_t element, const char* name, uint32_t size, uintptr_t self, int32_t* result) {
    *result = PELU_ERR_INVALID;
    if (!Qx_Widget_IsWidgetElement(view, element)) {
        glueReportError(PELU_ERR_INVALID, name, __LINE__);
        return false;
    }
    // A size of 0 skips the check; the segmented dial, its items and the stat progress dial pass
    // it because they use no private data here.
    if (size != 0 && Qx_Widget_DataSize(view, element) != size) {
        ASSERT_Log_Brief(k_brief_size, self);
        glueReportError(PELU_ERR_INVALID, name, __LINE__);
        return false;
    }
    *result = 0;
    return true;
}

// For getvalue events, data carries the address of the int32_t that takes the answer. An empty or
// undefined address means there is nowhere to write.
void prv_store_value(int64_t data, int32_t value) {
    if (data == 0 || data == k_undef) return;
    *reinterpret_cast<int32_t*>(static_cast<intptr_t>(data)) = value;
}

// A fixed dot or segment keeps its own angle or range when the dial deals out the circle. Only
// mode 1 counts, so an element without a mode is free.
bool prv_fixed(PELUview* view, int32_t e) { return QxValue_Get(view, e, kpelu_attr_mode) == 1; }
bool prv_shown(PELUview* view, int32_t e) { return Qx_Widget_Display(view, e) != QX_WIDGET_HIDDEN; }

// Halves go away from zero: 22.5 gives 23 and -22.5 gives -23.
int32_t prv_round(double v) { return static_cast<int32_t>(std::lround(v)); }

// The arc width of a segment's "value" arc, else of its "background" arc,
// resolved against a width; -1 when neither holds one.
int32_t prv_arc_width(PELUview* view, int32_t segment, int32_t width) {
    // The order matters: a "value" arc without a width still lets "background" supply it. The -1
    // for neither never beats the starting 0 in prv_layout, and prv_computed_gap turns it into a
    // gap of 0.
    for (const char* id : {"value", "background"}) {
        int32_t arc = QxValue_FindById(view, segment, id);
        if (!QxShape_IsArc(view, arc)) continue;
        uint32_t word = Qx_Widget_Word(view, arc, kpelu_attr_arc_width);
        if (word != QX_LENGTH_UNDEFINED) return Qx_Widget_Resolve(word, width);
    }
    return -1;
}

// ---- dial ----

void prv_send_values(PELUview* view, int32_t dial, int64_t time) {
    // Turns the dial's value into an angle and hands the same angle to each shown segment and dot;
    // they work out for themselves what it means for them. Needs the start angle already stored.
    tQxDialData d = prv_load<tQxDialData>(view, dial);
    int32_t value = QxValue_Get(view, dial, kpelu_attr_value);
    int32_t mode = QxValue_Get(view, dial, kpelu_attr_mode);
    bool degrees = mode != k_unset32 && (mode & 1) != 0;
    int32_t angle = value;
    // Without mode bit 1 the value is a percentage of the circle: 25 becomes 25 * 36 / 10 = 90
    // degrees, and 33 becomes 118 as the fraction is cut off. The product is taken in 64 bits so
    // that a large value can't overflow.
    if (!degrees && value != k_unset32) angle = static_cast<int32_t>(static_cast<int64_t>(value) * 36 / 10);
    // an undefined value is added as it stands: the sum wraps
    auto sum = static_cast<int32_t>(static_cast<uint32_t>(d.start_angle) + static_cast<uint32_t>(angle));
    for (int32_t c = QxShape_FirstChild(view, dial); c != PELU_REF_UNDEFINED; c = QxShape_NextSibling(view, dial, c)) {
        if (!prv_shown(view, c)) continue;
        if (!QxValue_IsType(view, c, "dial-segment") && !QxValue_IsType(view, c, "dial-dot")) continue;
        // The dial passes itself as the source. DialDot_Event relies on that to tell the dial's
        // progress from a request to move the dot.
        call_event_handler(view, dial, c, time, kpelu_ev_setvalue, k_undef, k_undef, sum);
    }
}

// Works in two passes, because the angles and the radius depend on totals over all shown children:
// the first counts and measures, the second sends each child its place. It sends no usable value,
// so Dial_Event follows each layout with prv_send_values.
void prv_layout(PELUview* view, int32_t dial, int64_t time) {
    tQxDialData d = prv_load<tQxDialData>(view, dial);
    int32_t width = 0, height = 0;
    get_container_size(view, static_cast<PELUelementOffset>(dial), &width, &height);
    d.dots = d.free_dots = d.segments = d.free_segments = 0;
    int32_t widest = 0;
    for (int32_t c = QxShape_FirstChild(view, dial); c != PELU_REF_UNDEFINED; c = QxShape_NextSibling(view, dial, c)) {
        if (!prv_shown(view, c)) continue;
        if (QxValue_IsType(view, c, "dial-dot")) {
            ++d.dots;
            if (!prv_fixed(view, c)) ++d.free_dots;
        } else if (QxValue_IsType(view, c, "dial-segment")) {
            ++d.segments;
            if (!prv_fixed(view, c)) ++d.free_segments;
            // Fixed segments are measured too: they take no share of the circle, but their width
            // still affects where the dots sit.
            int32_t w = prv_arc_width(view, c, width);
            if (w > widest) widest = w;
        }
    }
    // The radius on which dots are placed, running along the middle of the widest arc when that
    // arc touches the dial's edge: width 200 and widest arc 20 give 90.
    d.radius_offset = prv_round((width - widest) / 2.0);
    // Stored before the second pass, so the totals are in place by the time the children's
    // handlers run.
    prv_store(view, dial, d);
    uint32_t dot = 0, segment = 0;
    for (int32_t c = QxShape_FirstChild(view, dial); c != PELU_REF_UNDEFINED; c = QxShape_NextSibling(view, dial, c)) {
        if (!prv_shown(view, c)) continue;
        bool fixed = prv_fixed(view, c);
        if (QxValue_IsType(view, c, "dial-dot")) {
            int32_t angle = 0;
            // Only free dots advance the counter, so fixed ones leave no hole in the spacing. With
            // start angle 0 and four free dots the angles are 0, 90, 180 and 270. A fixed dot is
            // sent 0, which it ignores, but it still needs the radius.
            if (!fixed) angle = prv_round(d.start_angle + dot++ * 360.0 / d.free_dots);
            call_event_handler(view, dial, c, time, kpelu_ev_custom, angle, d.radius_offset, k_undef);
        } else if (QxValue_IsType(view, c, "dial-segment") && !fixed) {
            double step = 360.0 / d.free_segments;
            // Both ends are rounded from the exact product instead of adding up a rounded step, so
            // neighbours share a border and errors don't pile up. Seven segments from 0 get 0 to
            // 51, 51 to 103, 103 to 154 and so on, the last ending at 360.
            int32_t begin = prv_round(d.start_angle + segment * step);
            int32_t end = prv_round(d.start_angle + (segment + 1) * step);
            ++segment;
            call_event_handler(view, dial, c, time, kpelu_ev_custom, begin, end, k_undef);
        }
    }
}

// Mode bit 2 keeps the dial from laying out its children on load and when one is enabled or
// disabled. A setsize event lays them out regardless.
bool prv_keeps_layout(PELUview* view, int32_t dial) {
    int32_t mode = QxValue_Get(view, dial, kpelu_attr_mode);
    return mode != k_unset32 && (mode & 2) != 0;
}

// ---- segment ----

int16_t prv_var16(PELUview* view, int32_t segment, const char* id) {
    // A missing var element and one without a value both give QX_DIAL_UNSET.
    int32_t var = QxValue_FindChildById(view, segment, id);
    if (var == PELU_REF_UNDEFINED) return QX_DIAL_UNSET;
    int32_t v = QxValue_Get(view, var, kpelu_attr_value);
    // The test has to come before the narrowing: the low 16 bits of the unset mark are 0, which
    // would pass for a real angle.
    return v == k_unset32 ? QX_DIAL_UNSET : static_cast<int16_t>(v);
}

// The gap in degrees that matches the arc's own thickness: the width divided by the mean radius,
// times 57, close to the number of degrees in a radian. For a 200 by 200 segment with an arc 20
// wide that is 20 * 57 / 100 = 11.
int16_t prv_computed_gap(PELUview* view, int32_t segment) {
    int32_t width = 0, height = 0;
    if (get_container_size(view, static_cast<PELUelementOffset>(segment), &width, &height) != 0) return 0;
    int32_t w = prv_arc_width(view, segment, width);
    // A sum below 4 would make the divisor 0. The width test also catches the -1 of prv_arc_width.
    if (width + height < 4 || w < 1) return 0;
    return static_cast<int16_t>(w * 57 / ((width + height) / 4));
}

// Both ends must be known before a segment can be drawn or filled.
bool prv_ranged(const tQxDialSegmentData& s) { return s.range_begin != QX_DIAL_UNSET && s.range_end != QX_DIAL_UNSET; }

// Takes half the gap off the front and the rest off the end. A range of 0 to 90 with gap 11 starts
// at 5 and sweeps 79, ending at 84. The value arc gets only the new start here; its sweep is left
// to prv_set_fill.
void prv_apply_arcs(PELUview* view, int32_t segment, const tQxDialSegmentData& s) {
    if (!prv_ranged(s)) return;
    int32_t start = s.range_begin + s.visual_gap / 2;
    QxShape_SetArc(view, QxValue_FindById(view, segment, "background"), start,
                   s.range_end - s.range_begin - s.visual_gap);
    QxShape_SetArc(view, QxValue_FindById(view, segment, "value"), start, QX_SHAPE_KEEP);
}

// The segment's value attribute is a percentage of its visible sweep, not an angle. With range 0
// to 90, gap 11 and value 50 the sweep is 39.5, rounded to 40. An unset value empties the arc.
void prv_set_fill(PELUview* view, int32_t segment, const tQxDialSegmentData& s) {
    if (!prv_ranged(s)) return;
    int32_t fill = QxValue_Get(view, segment, kpelu_attr_value);
    int32_t sweep = 0;
    if (fill != k_unset32)
        sweep = prv_round(fill * static_cast<double>(s.range_end - s.range_begin - s.visual_gap) / 100.0);
    QxShape_SetArc(view, QxValue_FindById(view, segment, "value"), QX_SHAPE_KEEP, sweep);
}

// ---- dot ----

void prv_rotate(PELUview* view, int32_t dot, int32_t angle) {
    // An unset angle goes out as INT64_MAX, so it isn't taken for a rotation by the lowest
    // int32_t.
    QxShape_SetRotation(view, QxValue_FindById(view, dot, "rotate"), angle == k_unset32 ? INT64_MAX : angle);
}

// Puts the visual straight above the dot's origin at distance r, y growing downwards; prv_rotate
// then swings it round to its angle. Position and angle can therefore change independently. Kinds
// not listed stay where they are.
void prv_place_visual(PELUview* view, int32_t dot, int32_t r) {
    int32_t visual = QxValue_FindById(view, dot, "visual");
    if (!pelu_elem_valid(view, visual)) return;
    uint32_t kind = pelu_elem_kind_index(view, visual);
    if (kind == k_kind_circle) {
        QxShape_SetPixels(view, visual, kpelu_attr_cx, 0);
        QxShape_SetPixels(view, visual, kpelu_attr_cy, -r);
    } else if (kind == k_kind_image || kind == k_kind_rect || kind == k_kind_svg || kind == k_kind_use) {
        int32_t w = QxShape_Pixels(view, visual, kpelu_attr_width, 0);
        int32_t h = QxShape_Pixels(view, visual, kpelu_attr_height, 0);
        // Boxes are placed by their top left corner, so half their size is taken off to centre
        // them: a 10 by 10 image at r = 90 goes to x = -5, y = -95.
        QxShape_SetPixels(view, visual, kpelu_attr_x, -w / 2);
        QxShape_SetPixels(view, visual, kpelu_attr_y, -r - h / 2);
    } else if (kind == k_kind_g) {
        QxShape_SetTranslate(view, visual, 0, Qx_Length(0, 0));
        QxShape_SetTranslate(view, visual, 1, Qx_Length(0, -r));
    }
}

// The flag word is the dot's entire private data, hence the load and store of a bare uint32_t.
uint32_t prv_flags(PELUview* view, int32_t dot) { return prv_load<uint32_t>(view, dot); }
void prv_set_flags(PELUview* view, int32_t dot, uint32_t flags) { prv_store(view, dot, flags); }

// The segmented dial's geometry: the first lit segment's start and every sweep.
struct tPrvSegmentRow {
    // Degrees. Segment i begins at start + i * sweep.
    int16_t start;
    int16_t sweep;
};
// Indexed by the number of lit segments, so it needs a row for 0 as well as for the maximum. From
// row 1 on, the sweep is 360 / n rounded to a whole degree; seven segments thus cover 357 degrees
// and eleven 363.
constexpr tPrvSegmentRow k_segment_rows[QX_SEGMENTED_DIAL_MAX + 1] = {
    {0, 0},    {0, 360},  {-10, 180}, {45, 120}, {-10, 90}, {-10, 72}, {-10, 60}, {-10, 51},
    {-10, 45}, {-10, 40}, {-10, 36},  {-10, 33}, {-10, 30}, {-10, 28}, {-10, 26},
};

// Percent to degrees, clamped before multiplying so that no value can overflow. 50 gives 180 and
// 99 gives 356, so 360 comes only from 100 and above; StatProgressDial_Event uses that to
// recognise completion.
int32_t prv_stat_angle(int32_t value) {
    if (value == k_unset32 || value <= 0) return 0;
    if (value > 99) return 360;
    return value * 360 / 100;
}

void prv_stat_arc(PELUview* view, int32_t dial, const char* id, int32_t h) {
    int32_t arc = QxValue_FindById(view, dial, id);
    if (!QxShape_IsArc(view, arc)) return;
    // The sweep is set at once and the arc's animation, if it has one, gets the same end value, so
    // that running it later doesn't end at an old sweep.
    QxShape_SetArc(view, arc, QX_SHAPE_KEEP, h);
    int32_t anim = QxValue_FindById(view, arc, "arc-anim");
    if (QxShape_IsAnimation(view, anim)) QxShape_AnimSetTo(view, anim, 0, h);
}

}  // namespace

int32_t Dial_Event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t length,
                   int64_t argument, int64_t data) {
    // Dropped before the element checks, so frequent pointer moves cost nothing and can't raise
    // error reports.
    if (code == kpelu_ev_mousemove) return 0;
    int32_t result = 0;
    if (!prv_begin(view, element, "Dial_Event", k_dial_size, reinterpret_cast<uintptr_t>(&Dial_Event), &result)) {
        return result;
    }
    if (pelu_elem_contains(view, element, source)) {
        if (code == QX_EV_ANIMATIONITERATION) {
            // While an animation directly below the dial steps its value, each step is passed on
            // to the segments and dots. Iterations from deeper elements, such as a dot's own
            // animation, end here without effect.
            if (pelu_elem_parent(view, source) == element) prv_send_values(view, element, time);
            return 0;
        }
        // Switching a child on or off can change how many are shown, and with it every free
        // child's share of the circle. The values are sent again because the angles they are
        // compared with have moved.
        if (code == kpelu_ev_setstate && (data == k_ev_enable || data == k_ev_disable) &&
            !prv_keeps_layout(view, element)) {
            prv_layout(view, element, time);
            prv_send_values(view, element, time);
        }
        widget_container_event(view, source, element, time, code, length, argument, data);
        return 0;
    }
    // Segments and dots set themselves up on the load event with data 1, the dial on the one with
    // data 2.
    if (code == kpelu_ev_load && data == 2) {
        tQxDialData d = prv_load<tQxDialData>(view, element);
        int32_t var = QxValue_FindChildById(view, element, "start-angle");
        int32_t start = var != PELU_REF_UNDEFINED ? QxValue_Get(view, var, kpelu_attr_value) : 0;
        // A missing "start-angle" element and one without a value both mean 0.
        d.start_angle = start == k_unset32 ? 0 : start;
        prv_store(view, element, d);
        if (!prv_keeps_layout(view, element)) {
            prv_layout(view, element, time);
            prv_send_values(view, element, time);
        }
    } else if (code == kpelu_ev_setsize) {
        prv_layout(view, element, time);
        prv_send_values(view, element, time);
    } else if (code == kpelu_ev_getvalue) {
        prv_store_value(data, QxValue_Get(view, element, kpelu_attr_value));
    } else if (code == kpelu_ev_setvalue) {
        // Argument bit 2 asks for the change without animation. The undefined mark is ruled out
        // first, as its bits are not flags.
        bool at_once = argument != k_undef && (argument & 2) != 0;
        int32_t anim = at_once ? PELU_REF_UNDEFINED : QxShape_DirectChild(view, element, "value-anim");
        if (QxShape_IsAnimation(view, anim)) {
            // Only the animation's target changes here; the value attribute is not written. The
            // children follow through the iteration events handled above, once the highlight event
            // has gone out.
            QxShape_AnimSetTo(view, anim, 0, static_cast<int32_t>(data));
            Qx_Widget_Fire(view, element, time, k_ev_highlight, 1);
        } else {
            // With no animation to report steps, the value has to be written and sent out right
            // away, in this order, since prv_send_values reads the attribute back.
            QxValue_Set(view, element, kpelu_attr_value, static_cast<int32_t>(data));
            prv_send_values(view, element, time);
        }
    }
    return default_widget_event(view, source, element, time, code, length, argument, data);
}

int32_t DialSegment_Event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t length,
                          int64_t argument, int64_t data) {
    if (code == kpelu_ev_mousemove || code == QX_EV_ANIMATIONSTART || code == QX_EV_ANIMATIONITERATION) return 0;
    int32_t result = 0;
    if (!prv_begin(view, element, "DialSegment_Event", k_segment_size, reinterpret_cast<uintptr_t>(&DialSegment_Event),
                   &result)) {
        return result;
    }
    if (pelu_elem_contains(view, element, source)) {
        if (code == QX_EV_ANIMATIONEND) return 0;
        return widget_container_event(view, source, element, time, code, length, argument, data);
    }
    // A working copy: each branch that changes it must store it for later events to see the
    // change.
    tQxDialSegmentData s = prv_load<tQxDialSegmentData>(view, element);
    if (code == kpelu_ev_load && data == 1) {
        s.range_begin = prv_var16(view, element, "range-begin");
        s.range_end = prv_var16(view, element, "range-end");
        if (prv_ranged(s)) {
            // A range given in full by the markup is drawn exactly as written, without a gap.
            s.visual_gap = 0;
        } else {
            int16_t gap = prv_var16(view, element, "visual-gap");
            s.visual_gap = gap != QX_DIAL_UNSET ? gap : prv_computed_gap(view, element);
        }
        prv_store(view, element, s);
        prv_apply_arcs(view, element, s);
        prv_set_fill(view, element, s);
    } else if (code == kpelu_ev_custom) {
        // A fixed segment refuses a range from its dial but takes one from another source. Length
        // and argument carry the two ends, data the value.
        bool from_dial = source == QxShape_Enclosing(view, element, "dial");
        if (!(from_dial && prv_fixed(view, element))) {
            s.range_begin = static_cast<int16_t>(length);
            s.range_end = static_cast<int16_t>(argument);
            prv_store(view, element, s);
            QxValue_Set(view, element, kpelu_attr_value, static_cast<int32_t>(data));
            // The fill isn't redrawn here; during a dial layout the setvalue event that follows
            // works it out against the new range.
            prv_apply_arcs(view, element, s);
        }
    } else if (code == kpelu_ev_setsize) {
        int16_t gap = prv_var16(view, element, "visual-gap");
        if (gap != QX_DIAL_UNSET) {
            s.visual_gap = gap;
            prv_store(view, element, s);
        } else {
            // A computed gap depends on the size, so the start, the background's sweep and the
            // fill all have to be redone. A gap from the markup is a plain angle and is only
            // stored.
            s.visual_gap = prv_computed_gap(view, element);
            prv_store(view, element, s);
            prv_apply_arcs(view, element, s);
            prv_set_fill(view, element, s);
        }
    } else if (code == kpelu_ev_setvalue) {
        // The incoming value is an angle on the dial, turned into a percentage of this segment's
        // range. For 90 to 180, 135 gives 50, anything up to 90 gives 0 and anything from 180
        // gives 100. One angle sent to all thus fills the segments before it, part of the one
        // containing it and none after it. The two outer tests also ensure that the divisor is
        // positive.
        if (prv_ranged(s)) {
            auto a = static_cast<int32_t>(data);
            int32_t fill = 0;
            if (a <= s.range_begin)
                fill = 0;
            else if (a >= s.range_end)
                fill = 100;
            else
                fill = (a - s.range_begin) * 100 / (s.range_end - s.range_begin);
            QxValue_Set(view, element, kpelu_attr_value, fill);
            prv_set_fill(view, element, s);
        }
    } else if (code == kpelu_ev_getvalue) {
        // After a setvalue this answers with the fill percentage, not with the angle that was
        // sent.
        prv_store_value(data, QxValue_Get(view, element, kpelu_attr_value));
    }
    return default_widget_event(view, source, element, time, code, length, argument, data);
}

int32_t DialDot_Event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t length,
                      int64_t argument, int64_t data) {
    if (code == kpelu_ev_mousemove) return 0;
    int32_t result = 0;
    if (!prv_begin(view, element, "DialDot_Event", k_dot_size, reinterpret_cast<uintptr_t>(&DialDot_Event), &result)) {
        return result;
    }
    if (pelu_elem_contains(view, element, source)) {
        if (code == QX_EV_ANIMATIONSTART || code == QX_EV_ANIMATIONEND) return 0;
        if (code == QX_EV_ANIMATIONITERATION) {
            // An animation directly below the dot is taken to step its value attribute, so the
            // rotation is brought into line at each step.
            if (pelu_elem_parent(view, source) == element) {
                prv_rotate(view, element, QxValue_Get(view, element, kpelu_attr_value));
            }
            return 0;
        }
        return widget_container_event(view, source, element, time, code, length, argument, data);
    }
    uint32_t flags = prv_flags(view, element);
    if (code == kpelu_ev_load && data == 1) {
        prv_set_flags(view, element, 0);
        // A free dot waits for its dial to send an angle; a fixed one has its angle in the markup
        // and can turn to it now.
        if (prv_fixed(view, element)) prv_rotate(view, element, QxValue_Get(view, element, kpelu_attr_value));
    } else if (code == kpelu_ev_custom) {
        // The radius applies to fixed dots too; only the angle is withheld from them.
        prv_place_visual(view, element, static_cast<int32_t>(argument));
        if (!prv_fixed(view, element)) {
            QxValue_Set(view, element, kpelu_attr_value, static_cast<int32_t>(length));
            prv_rotate(view, element, static_cast<int32_t>(length));
        }
    } else if (code == kpelu_ev_setstate) {
        bool disabled = (flags & QX_DIAL_DOT_DISABLED) != 0;
        if (data == k_ev_enable || data == k_ev_disable) {
            bool disable = data == k_ev_disable;
            // A repeated enable or disable ends here, before the default handling. The flags are
            // cleared on load, so an enable that comes first counts as a repeat.
            if (disable == disabled) return 0;
            Qx_Widget_SetDisplay(view, element, disable ? QX_WIDGET_HIDDEN : QX_WIDGET_SHOWN);
            prv_set_flags(view, element, disable ? flags | QX_DIAL_DOT_DISABLED : flags & ~QX_DIAL_DOT_DISABLED);
        }
    } else if (code == kpelu_ev_setvalue) {
        auto a = static_cast<int32_t>(data);
        // The meaning depends on the sender: from the dial the value is the dial's current angle,
        // from elsewhere it is a new position for the dot.
        if (source != QxShape_Enclosing(view, element, "dial")) {
            QxValue_Set(view, element, kpelu_attr_value, a);
            prv_rotate(view, element, a);
        } else {
            int32_t angle = QxValue_Get(view, element, kpelu_attr_value);
            bool reached = (flags & QX_DIAL_DOT_REACHED) != 0;
            // The flag makes the animations run only on a crossing. For a dot at 90, dial angles
            // of 80, 95 and 120 start the select animation once, at 95; a drop to 60 starts the
            // unselect one. Landing exactly on the dot counts as reached.
            if (a >= angle && !reached) {
                prv_set_flags(view, element, flags | QX_DIAL_DOT_REACHED);
                start_event_animation(view, element, time, kpelu_ev_select, 0);
            } else if (a < angle && reached) {
                prv_set_flags(view, element, flags & ~QX_DIAL_DOT_REACHED);
                start_event_animation(view, element, time, kpelu_ev_unselect, 0);
            }
        }
    } else if (code == kpelu_ev_getvalue) {
        prv_store_value(data, QxValue_Get(view, element, kpelu_attr_value));
    }
    return default_widget_event(view, source, element, time, code, length, argument, data);
}

int32_t SegmentedDialWidgetEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                 int64_t length, int64_t argument, int64_t data) {
    if (code == kpelu_ev_mousemove) return 0;
    int32_t result = 0;
    if (!prv_begin(view, element, "SegmentedDialWidgetEvent", 0, 0, &result)) return result;
    if (pelu_elem_contains(view, element, source)) {
        int32_t parent = pelu_elem_parent(view, element);
        // Events from inside are queued for the parent with their source kept, and the dial itself
        // does nothing with them.
        if (pelu_elem_valid(view, parent)) post_event_handler(view, source, parent, time, code, length, argument, data);
        return 0;
    }
    if (code == kpelu_ev_getvalue) {
        prv_store_value(data, QxValue_Get(view, element, kpelu_attr_value));
    } else if (code == kpelu_ev_setvalue) {
        // Checked at full 64-bit width before narrowing, because n indexes the table of rows
        // below. A refused value leaves the dial unchanged and skips the default handling.
        if (data < 0 || data > QX_SEGMENTED_DIAL_MAX) {
            glueReportError(PELU_ERR_INVALID, "SegmentedDialWidgetEvent", __LINE__);
            return PELU_ERR_INVALID;
        }
        auto n = static_cast<int32_t>(data);
        QxValue_Set(view, element, kpelu_attr_value, n);
        int32_t mask = QxValue_FindById(view, element, "mask-id");
        if (pelu_is_image_element(view, mask)) {
            char path[200];
            std::snprintf(path, sizeof path, "%s%s%d%s", QX_SEGMENTED_DIAL_MASK_DIR, QX_SEGMENTED_DIAL_MASK_STEM, n,
                          ".png");
            // The path lives on the stack, so the event is delivered by a direct call; a queued
            // one would outlast the buffer.
            default_widget_event(view, element, mask, time, kpelu_ev_setimage, k_undef, k_undef,
                                 static_cast<int64_t>(reinterpret_cast<intptr_t>(path)));
        }
        const tPrvSegmentRow& row = k_segment_rows[n];
        // Visits every slot, not just the first n, so that segments left over from a larger count
        // are disabled.
        for (int32_t i = 0; i < QX_SEGMENTED_DIAL_MAX; ++i) {
            char id[16];
            std::snprintf(id, sizeof id, "segment-%d", static_cast<int>(i));
            int32_t holder = QxValue_FindById(view, element, id);
            // The arc is looked up inside its holder because each holder uses the same inner id.
            // Slots lacking either element are skipped.
            int32_t arc = holder != PELU_REF_UNDEFINED ? QxValue_FindById(view, holder, "segment-id") : holder;
            if (arc == PELU_REF_UNDEFINED) continue;
            if (i < n) {
                Qx_Widget_Fire(view, arc, time, k_ev_enable, 0);
                Qx_Widget_Fire(view, arc, time, k_ev_unhighlight, 0);
                // With four segments the starts are -10, 80, 170 and 260, each sweeping 90. The
                // unhighlight before it clears any highlight left from the previous count.
                QxShape_SetArc(view, arc, row.start + i * row.sweep, row.sweep);
            } else {
                Qx_Widget_Fire(view, arc, time, k_ev_disable, 0);
            }
        }
    }
    return default_widget_event(view, source, element, time, code, length, argument, data);
}

int32_t SegmentedDialWidgetItemEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                     int64_t length, int64_t argument, int64_t data) {
    if (code == kpelu_ev_mousemove) return 0;
    int32_t result = 0;
    if (!prv_begin(view, element, "SegmentedDialWidgetItemEvent", 0, 0, &result)) return result;
    if (pelu_elem_contains(view, element, source)) {
        int32_t parent = pelu_elem_parent(view, element);
        if (pelu_elem_valid(view, parent)) post_event_handler(view, source, parent, time, code, length, argument, data);
        return 0;
    }
    if (code == kpelu_ev_setvalue) {
        QxValue_Set(view, element, kpelu_attr_value, static_cast<int32_t>(data));
        // Only 0 and 1 switch the highlight; other values are stored without a change of look.
        if (data == 0)
            Qx_Widget_Fire(view, element, time, k_ev_unhighlight, 0);
        else if (data == 1)
            Qx_Widget_Fire(view, element, time, k_ev_highlight, 0);
    } else if (code == kpelu_ev_getvalue) {
        prv_store_value(data, QxValue_Get(view, element, kpelu_attr_value));
    }
    return default_widget_event(view, source, element, time, code, length, argument, data);
}

int32_t StatProgressDial_Event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                               int64_t length, int64_t argument, int64_t data) {
    if (code == kpelu_ev_mousemove) return 0;
    int32_t result = 0;
    if (!prv_begin(view, element, "StatProgressDial_Event", 0, 0, &result)) return result;
    if (pelu_elem_contains(view, element, source)) {
        return widget_container_event(view, source, element, time, code, length, argument, data);
    }
    bool passes = code == kpelu_ev_load || code == kpelu_ev_unload || code == kpelu_ev_reload;
    // Load, unload and reload with data 1 go straight to the default handling, so the arcs aren't
    // set on those.
    if (passes && data == 1) return default_widget_event(view, source, element, time, code, length, argument, data);
    if (code == kpelu_ev_select || code == kpelu_ev_unselect) {
        widget_container_event(view, source, element, time, code, length, argument, data);
    }
    bool sweep = false;
    if (code == kpelu_ev_load) {
        // An unset value becomes 0, so that later reads find a real number.
        if (QxValue_Get(view, element, kpelu_attr_value) == k_unset32) QxValue_Set(view, element, kpelu_attr_value, 0);
        sweep = true;
    } else if (code == kpelu_ev_reload) {
        sweep = true;
    } else if (code == kpelu_ev_setvalue &&
               static_cast<int32_t>(data) != QxValue_Get(view, element, kpelu_attr_value)) {
        QxValue_Set(view, element, kpelu_attr_value, static_cast<int32_t>(data));
        sweep = true;
    }
    if (sweep) {
        int32_t h = prv_stat_angle(QxValue_Get(view, element, kpelu_attr_value));
        prv_stat_arc(view, element, "arc-focused", h);
        prv_stat_arc(view, element, "arc-unfocused", h);
        // The "arc-complete" arc is all or nothing: at 99 percent the other two sweep 356 degrees
        // and this one 0, at 100 all three sweep 360.
        prv_stat_arc(view, element, "arc-complete", h == 360 ? 360 : 0);
    }
    return default_widget_event(view, source, element, time, code, length, argument, data);
}
