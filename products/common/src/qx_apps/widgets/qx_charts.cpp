// The bar chart and the column chart.
#include "products/common/src/qx_apps/widgets/qx_charts.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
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
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"

namespace {

// Lays out a bar chart from its items' percent values and runs a column chart whose columns are
// picked by touch. The bar chart is placed at load pass 2 and on resize, and an item resizes
// itself when its value is set. The column chart keeps a tQxChartData in the widget's private
// data: load pass 1 fills in geometry and colours, ChartWidget_CreateChart then needs these to
// place the columns, and touches or a set value move the indicator. Handlers change a local copy
// of that data, which has to be saved back to take effect.
constexpr char k_source[] = "chart_widget";
constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
// The 32-bit mark for an attribute that is not set. It is a negative number, so it has to be
// tested before a sign or range check.
constexpr int32_t k_unset32 = static_cast<int32_t>(0x80000000u);
constexpr uint32_t k_no_colour = 0x80000000u;
constexpr uint32_t k_brief_type = 1;
constexpr uint32_t k_ev_highlight = 22, k_ev_unhighlight = 23;
constexpr int32_t k_default_gap = 4;
constexpr uint32_t k_max_bars = 64;
// The two limits leave a gap: up to 19 pixels is a tap and more than 20 starts a drag. A release
// exactly 20 pixels away, without an earlier drag, selects nothing.
constexpr int32_t k_tap_slop = 19, k_drag_start = 20;
constexpr uint32_t k_ms_per_pixel = 14;
constexpr uint32_t k_kind_a = 1, k_kind_gradient_rect = 14, k_kind_rect = 21;
// ChartWidget_CreateChart stores these in a column's value attribute, and StartSelectAnimation
// reads them back to choose the indicator's colour. The attribute of a column is therefore its
// kind and not its chart value.
constexpr uint8_t k_tallest = 2, k_shortest = 1;

int32_t prv_clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
// The difference is taken in 64 bits, so two far apart coordinates cannot overflow it.
int64_t prv_distance(int32_t a, int32_t b) { return std::llabs(static_cast<int64_t>(a) - b); }

// A bar's length in a main size A for a clamped value v.
int32_t prv_bar_length(int32_t v, int32_t a) {
    // Four pixels are kept for the value 0, so an empty bar stays visible, and the percentage
    // scales the rest. With a main size of 104, 0 gives 4, 50 gives 54 and 100 gives 104. A size
    // below 5 has no room for this and is filled.
    if (a < 5) return a;
    int32_t l = v * (a - 4) / 100 + 4;
    return l > a ? a : l;
}

int32_t prv_percent(PELUview* view, int32_t e) {
    // An item without a value counts as 0 percent, so it still gets the minimum bar.
    int32_t v = QxValue_Get(view, e, kpelu_attr_value);
    return prv_clamp(v == k_unset32 ? 0 : v, 0, 100);
}

void prv_highlight_if_reached(PELUview* view, int32_t chart, int32_t item, int64_t time, int32_t value) {
    // The chart's own value attribute is the threshold for its items. When it is not set, no item
    // is highlighted.
    int32_t threshold = QxValue_Get(view, chart, kpelu_attr_value);
    if (threshold != k_unset32 && value >= threshold) {
        post_event_handler(view, chart, item, time, k_ev_highlight, k_undef, k_undef, k_undef);
    }
}

uint32_t prv_channel(uint32_t c0, uint32_t c1, uint32_t shift, double f) {
    // Blends one byte of the colour and puts it back in its place. Halfway from 0 to 255 is 127.5,
    // which rounds to 128. The clamp keeps a result from spilling into the neighbouring byte.
    double a = static_cast<double>((c0 >> shift) & 0xFFu), b = static_cast<double>((c1 >> shift) & 0xFFu);
    long v = std::lround(a + (b - a) * f);
    return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v) << shift;
}

void prv_colour_visual(PELUview* view, int32_t item, int32_t palette, int32_t x, int32_t t, int32_t p0, uint32_t c0,
                       int32_t p1, uint32_t c1) {
    int32_t visual = QxValue_FindById(view, item, "visual");
    if (!pelu_elem_valid(view, visual)) return;
    uint32_t kind = pelu_elem_kind_index(view, visual);
    // A plain rect can show one colour, so it takes the one at the bar's left edge. A gradient
    // rect takes the colours at both edges, x and x + t, so that the bars together look like cuts
    // from one wide gradient.
    if (kind == k_kind_rect) {
        Qx_Widget_SetWord(view, visual, kpelu_attr_fill, QxChart_GradientColour(x, p0, c0, p1, c1));
    } else if (kind == k_kind_gradient_rect) {
        for (uint32_t a : {kpelu_attr_gradient_y1, kpelu_attr_gradient_y2}) {
            Qx_Widget_SetWord(view, visual, a, Qx_Widget_Word(view, palette, a));
        }
        Qx_Widget_SetWord(view, visual, kpelu_attr_gradient_x1, Qx_Length(0, 0));
        Qx_Widget_SetWord(view, visual, kpelu_attr_gradient_x2, Qx_Length(100, 0));
        Qx_Widget_SetWord(view, visual, kpelu_attr_gradient_color1, QxChart_GradientColour(x, p0, c0, p1, c1));
        Qx_Widget_SetWord(view, visual, kpelu_attr_gradient_color2, QxChart_GradientColour(x + t, p0, c0, p1, c1));
    }
}

void prv_bar_layout(PELUview* view, int32_t chart, int64_t time) {
    int32_t width = 0, height = 0;
    if (get_container_size(view, static_cast<PELUelementOffset>(chart), &width, &height) != 0) return;
    int32_t items[k_max_bars];
    uint32_t n = 0;
    int32_t end = chart + static_cast<int32_t>(pelu_elem_subtree(view, chart));
    // The walk goes through the whole subtree, so items may sit below other elements. It stops at
    // 64 items, the size of the array, and later ones keep the layout they have.
    for (int32_t e = pelu_elem_next(view, chart); pelu_elem_valid(view, e) && e < end && n < k_max_bars;
         e = pelu_elem_next(view, e)) {
        if (QxValue_IsType(view, e, "bar-chart-item")) items[n++] = e;
    }
    if (n == 0) return;
    int32_t chart_mode = QxValue_Get(view, chart, kpelu_attr_mode);
    bool horizontal = chart_mode == 1;
    int32_t gap = k_default_gap;
    int32_t divider = QxValue_FindById(view, chart, "bar-divider-px");
    // A divider element in the markup sets the gap by its size along the stacking direction: its
    // height for horizontal bars and its width for upright ones.
    if (divider != PELU_REF_UNDEFINED) {
        gap = horizontal ? QxShape_Pixels(view, divider, kpelu_attr_height, height)
                         : QxShape_Pixels(view, divider, kpelu_attr_width, width);
    }
    auto count = static_cast<int32_t>(n);
    // The gaps between bars come off first and the rest is shared out. A width of 300 with five
    // bars and gap 4 gives (300 - 16) / 5 = 56. Bars then start at 0, 60, 120, 180 and 240, and
    // the division's remainder stays free at the end.
    int32_t thickness = ((horizontal ? height : width) - gap * (count - 1)) / count;
    int32_t main = horizontal ? width : height;
    // The gradient belongs to upright bars. It also needs both end colours, and when one is
    // missing the bars keep the colours from the markup.
    int32_t palette = horizontal ? PELU_REF_UNDEFINED : QxValue_FindById(view, chart, "gradient-specification");
    uint32_t c0 = Qx_Widget_Word(view, palette, kpelu_attr_gradient_color1);
    uint32_t c1 = Qx_Widget_Word(view, palette, kpelu_attr_gradient_color2);
    bool gradient = palette != PELU_REF_UNDEFINED && c0 != k_no_colour && c1 != k_no_colour;
    int32_t p0 = gradient ? QxShape_Pixels(view, palette, kpelu_attr_gradient_x1, width) : 0;
    int32_t p1 = gradient ? QxShape_Pixels(view, palette, kpelu_attr_gradient_x2, width) : 0;
    for (int32_t i = 0; i < count; ++i) {
        int32_t item = items[i];
        int32_t at = i * (thickness + gap);
        QxShape_SetPixels(view, item, horizontal ? kpelu_attr_y : kpelu_attr_x, at);
        QxShape_SetPixels(view, item, horizontal ? kpelu_attr_height : kpelu_attr_width, thickness);
        int32_t mode = QxValue_Get(view, item, kpelu_attr_mode);
        if (mode == k_unset32) {
            // an undefined chart mode counts as 0, so that the item's own values still apply
            bool kept = chart_mode != k_unset32 && (chart_mode == 0 || chart_mode == 1 || chart_mode < 0);
            // A horizontal chart gives its items mode 1. Otherwise a chart mode of 0 or a negative
            // one is passed on, and 2 or more becomes 0. The mode is written to the item because
            // BarChartWidgetItemEvent later needs it to know which way the bar grows.
            mode = horizontal ? 1 : kept ? chart_mode : 0;
            QxValue_Set(view, item, kpelu_attr_mode, mode);
        }
        int32_t v = prv_percent(view, item);
        // The clamped value is written back, so a later get value returns what the bar shows.
        QxValue_Set(view, item, kpelu_attr_value, v);
        int32_t l = prv_bar_length(v, main);
        if (mode == 1) {
            QxShape_SetPixels(view, item, kpelu_attr_width, l);
        } else {
            // Upright bars grow from the bottom. Since y counts from the top, it has to shrink as
            // the length grows: in a height of 104 a length of 54 starts at 50.
            QxShape_SetPixels(view, item, kpelu_attr_y, main - l);
            QxShape_SetPixels(view, item, kpelu_attr_height, l);
        }
        if (gradient) prv_colour_visual(view, item, palette, at, thickness, p0, c0, p1, c1);
        prv_highlight_if_reached(view, chart, item, time, v);
    }
}

void prv_store_value(int64_t data, int32_t value) {
    // The word is an address to write the answer to. Both 0 and the undefined word mean that there
    // is none.
    if (data == 0 || data == k_undef) return;
    *reinterpret_cast<int32_t*>(static_cast<intptr_t>(data)) = value;
}

int32_t prv_to_parent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t length,
                      int64_t argument, int64_t data) {
    int32_t parent = pelu_elem_parent(view, element);
    // The source is kept, so the parent can tell which element the event came from. Without a
    // valid parent the event is dropped, and the result is 0 either way.
    if (pelu_elem_valid(view, parent)) post_event_handler(view, source, parent, time, code, length, argument, data);
    return 0;
}

// ---- chart ----

void prv_save(PELUview* view, int32_t chart, const tQxChartData& d) {
    uint8_t* p = Qx_Widget_Data(view, chart);
    if (p != nullptr) std::memcpy(p, &d, sizeof d);
}

uint32_t prv_fill_of(PELUview* view, int32_t chart, const char* id) {
    int32_t e = QxValue_FindById(view, chart, id);
    // A missing element gives k_no_colour, which the users of the colour take as leave the
    // markup's fill alone.
    return e == PELU_REF_UNDEFINED ? k_no_colour : Qx_Widget_Word(view, e, kpelu_attr_fill);
}

// An inset is kept in one byte. Clamping first stops an active area that reaches outside the chart
// from wrapping round to a large inset.
uint8_t prv_inset(int32_t v) { return static_cast<uint8_t>(prv_clamp(v, 0, 255)); }

void prv_chart_load(PELUview* view, int32_t chart, tQxChartData* d) {
    *d = tQxChartData{};
    int32_t x = 0, y = 0, w = 0, h = 0;
    get_elem_position_and_size_in_frame(view, PELU_REF_UNDEFINED, nullptr, nullptr,
                                        static_cast<PELUelementOffset>(chart), &x, &y, &w, &h);
    d->x = x;
    d->width = static_cast<int16_t>(w);
    d->height = static_cast<int16_t>(h);
    int32_t area = QxValue_FindById(view, chart, "chart-active-area-size");
    if (area != PELU_REF_UNDEFINED) {
        int32_t ax = 0, ay = 0, aw = 0, ah = 0;
        // The insets are the distances between the chart's edges and the active area. With the
        // chart at x 10 and 200 wide, and the area at x 30 and 150 wide, left is 20 and right is
        // 210 - 180 = 30. They stay 0 without such an area.
        if (get_elem_position_and_size_in_frame(view, PELU_REF_UNDEFINED, nullptr, nullptr,
                                                static_cast<PELUelementOffset>(area), &ax, &ay, &aw, &ah) == 0) {
            d->left = prv_inset(ax - x);
            d->top = prv_inset(ay - y);
            d->right = prv_inset(x + w - (ax + aw));
            d->bottom = prv_inset(y + h - (ay + ah));
        }
    }
    d->value_colour = prv_fill_of(view, chart, "chart-value-color");
    d->min_colour = prv_fill_of(view, chart, "chart-min-value-color");
    d->max_colour = prv_fill_of(view, chart, "chart-max-value-color");
    d->indicator_colour = prv_fill_of(view, chart, "indicator");
    d->selection_events = 1;
    // A set flag means that no start event is owed, so an animation that starts before the first
    // selection is not announced.
    d->began = 1;
}

// The column under x: true with *column (-1 for none) when the active area is
// not empty.
bool prv_column_under(const tQxChartData& d, int32_t x, int32_t* column) {
    // Touches come in frame coordinates, so the chart's own x is added to the insets here. Column
    // positions in ChartWidget_CreateChart are relative to the chart and leave it out.
    int32_t left = d.x + d.left, right = d.x + d.width - d.right;
    *column = -1;
    if (left >= right) return false;
    int32_t p = d.pitch;
    // Before a chart has been created there is no pitch to divide by. The area itself is fine, so
    // this is true with column -1, which prv_select ignores.
    if (p < 1 || d.count == 0) return true;
    int32_t span = (static_cast<int32_t>(d.count) - 1) * p;
    // Clamping to the span between the first and last column makes a touch outside pick the
    // nearest end column. From right to left the offset is counted from the right edge, so column
    // 0 is the rightmost.
    int32_t offset = d.direction == QX_CHART_RIGHT_TO_LEFT ? right - prv_clamp(x, right - span, right)
                                                           : prv_clamp(x, left, left + span) - left;
    *column = (offset + p / 2) / p;
    return true;
}

bool prv_is_column_kind(PELUview* view, int32_t e) {
    return Qx_Widget_IsWidgetElement(view, e) || pelu_elem_kind_index(view, e) == k_kind_a;
}

// Whether a direct child is column k: an svg, use or a element whose id begins
// with the decimal text of k.
bool prv_is_column(PELUview* view, int32_t child, int32_t k) {
    if (!prv_is_column_kind(view, child)) return false;
    char id[12];
    std::snprintf(id, sizeof id, "%d", static_cast<int>(k));
    // This is a prefix match, so for k = 1 both "1-bar" and "12" pass. The count only works out
    // when the columns stand in rising order of their numbers, starting at 0.
    return std::strncmp(pelu_elem_id_text(view, child), id, std::strlen(id)) == 0;
}

// Column `index`, counted as the chart's layout counts them.
int32_t prv_column(PELUview* view, int32_t chart, uint32_t index) {
    auto k = 0;
    for (int32_t c = QxShape_FirstChild(view, chart); c != PELU_REF_UNDEFINED;
         c = QxShape_NextSibling(view, chart, c)) {
        // k moves on only after a match, so labels, the indicator and other children between the
        // columns do not disturb the count.
        if (!prv_is_column(view, c, k)) continue;
        if (static_cast<uint32_t>(k) == index) return c;
        ++k;
    }
    return PELU_REF_UNDEFINED;
}

void prv_select(tQxChartData* d, PELUview* view, int32_t chart, int64_t time, int32_t column, uint32_t flags) {
    // Takes the -1 of prv_column_under as well as a column past the end, and does nothing for
    // either.
    if (column < 0 || column >= d->count) return;
    // The chart's value is the selected column. It is set before the animation starts, and the
    // drag and set value code compare with it to avoid selecting the same column again.
    QxValue_Set(view, chart, kpelu_attr_value, column);
    StartSelectAnimation(d, view, chart, time, static_cast<uint32_t>(column), flags);
}

}  // namespace

uint32_t QxChart_GradientColour(int32_t p, int32_t p0, uint32_t c0, int32_t p1, uint32_t c1) {
    // Equal end points would divide by zero below, so they give 0. Outside the two points the
    // nearer end colour holds.
    if (p0 == p1) return 0;
    if (p <= p0) return c0;
    if (p >= p1) return c1;
    // A point a quarter of the way, such as 50 between 0 and 200, takes a quarter of the
    // difference in each of the four bytes, the top one included.
    double f = static_cast<double>(p - p0) / static_cast<double>(p1 - p0);
    return prv_channel(c0, c1, 24, f) | prv_channel(c0, c1, 16, f) | prv_channel(c0, c1, 8, f) |
           prv_channel(c0, c1, 0, f);
}

int32_t BarChartWidgetEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                            int64_t length, int64_t argument, int64_t data) {
    if (code == kpelu_ev_mousemove) return 0;
    if (!Qx_Widget_IsWidgetElement(view, element)) {
        glueReportError(PELU_ERR_INVALID, "BarChartWidgetEvent", __LINE__);
        return PELU_ERR_INVALID;
    }
    // Events from inside the chart go to the chart's parent and are not treated as the chart's
    // own, so a set value sent to an item does not change the threshold here.
    if (pelu_elem_contains(view, element, source)) {
        return prv_to_parent(view, source, element, time, code, length, argument, data);
    }
    if ((code == kpelu_ev_load && data == 2) || code == kpelu_ev_setsize) {
        prv_bar_layout(view, element, time);
    } else if (code == kpelu_ev_setvalue) {
        // This changes the highlight threshold without a new layout. Items are compared with it at
        // the next layout or when their own value is set.
        QxValue_Set(view, element, kpelu_attr_value, static_cast<int32_t>(data));
    } else if (code == kpelu_ev_getvalue) {
        prv_store_value(data, QxValue_Get(view, element, kpelu_attr_value));
    }
    return default_widget_event(view, source, element, time, code, length, argument, data);
}

int32_t BarChartWidgetItemEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                int64_t length, int64_t argument, int64_t data) {
    if (code == kpelu_ev_mousemove) return 0;
    if (!Qx_Widget_IsWidgetElement(view, element)) {
        glueReportError(PELU_ERR_INVALID, "BarChartWidgetItemEvent", __LINE__);
        return PELU_ERR_INVALID;
    }
    if (pelu_elem_contains(view, element, source)) {
        return prv_to_parent(view, source, element, time, code, length, argument, data);
    }
    if (code == kpelu_ev_setvalue) {
        // The bar is measured against the parent's container, so the direct parent has to be a
        // widget with a known size.
        int32_t parent = pelu_elem_parent(view, element);
        int32_t width = 0, height = 0;
        if (!Qx_Widget_IsWidgetElement(view, parent) ||
            get_container_size(view, static_cast<PELUelementOffset>(parent), &width, &height) != 0) {
            glueReportError(PELU_ERR_INVALID, "BarChartWidgetItemEvent", __LINE__);
            return PELU_ERR_INVALID;
        }
        int32_t mode = QxValue_Get(view, element, kpelu_attr_mode);
        // The layout writes the mode into items that have none, so a value set before the first
        // layout finds no direction and changes nothing here. The event still goes on to the
        // default handler.
        if (mode == 0 || mode == 1) {
            int32_t v = prv_clamp(data == k_undef ? 0 : static_cast<int32_t>(data), 0, 100);
            QxValue_Set(view, element, kpelu_attr_value, v);
            if (mode == 1) {
                QxShape_SetPixels(view, element, kpelu_attr_width, prv_bar_length(v, width));
            } else {
                int32_t l = prv_bar_length(v, height);
                // Both y and height change, so the foot of the bar stays on the bottom edge.
                QxShape_SetPixels(view, element, kpelu_attr_y, height - l);
                QxShape_SetPixels(view, element, kpelu_attr_height, l);
            }
            prv_highlight_if_reached(view, parent, element, time, v);
        }
    } else if (code == kpelu_ev_getvalue) {
        prv_store_value(data, QxValue_Get(view, element, kpelu_attr_value));
    }
    return default_widget_event(view, source, element, time, code, length, argument, data);
}

bool GetChartAndCb(PELUview* view, int32_t element, tQxChartData* data) {
    if (!Qx_Widget_IsWidgetElement(view, element)) {
        glueReportError(PELU_ERR_INVALID, "GetChartAndCb", __LINE__);
        return false;
    }
    // The size is compared before anything is copied, so a widget with other private data is not
    // read as a chart. Callers get a copy and have to save their changes; a null data pointer asks
    // for the check alone.
    if (Qx_Widget_DataSize(view, element) != QX_CHART_DATA_SIZE || Qx_Widget_Data(view, element) == nullptr) {
        ASSERT_Log_Brief(k_brief_type, reinterpret_cast<uintptr_t>(&GetChartAndCb));
        glueReportError(PELU_ERR_INVALID, "GetChartAndCb", __LINE__);
        return false;
    }
    if (data != nullptr) std::memcpy(data, Qx_Widget_Data(view, element), sizeof *data);
    return true;
}

int32_t ChartWidget_CreateChart(PELUview* view, int32_t chart, const char* image, const int32_t* values, int32_t count,
                                uint8_t direction, uint8_t style, uint8_t selection_events, int32_t* pitch) {
    if (view == nullptr || chart == 0 || chart == PELU_REF_UNDEFINED || values == nullptr) {
        QX_Assert_Fatal(k_source, __LINE__);
    }
    tQxChartData d;
    if (!GetChartAndCb(view, chart, &d)) {
        glueReportError(PELU_ERR_INVALID, "ChartWidget_CreateChart", __LINE__);
        return PELU_ERR_INVALID;
    }
    // Without values the call succeeds but leaves the stored chart, its columns and *pitch as they
    // were.
    if (count < 1) return 0;
    // The count is kept in 16 bits, and cutting it to the largest such number avoids a wrapped
    // count.
    if (count > 0xFFFF) count = 0xFFFF;
    d.count = static_cast<uint16_t>(count);
    d.direction = direction;
    d.style = style;
    d.selection_events = selection_events;
    int32_t lo = values[0], hi = values[0];
    for (int32_t i = 1; i < count; ++i) {
        lo = values[i] < lo ? values[i] : lo;
        hi = values[i] > hi ? values[i] : hi;
    }
    // The pitch is the distance between neighbouring columns, so n columns share n - 1 gaps. A
    // width of 320 with insets of 20 and eight columns gives 280 / 7 = 40. A single column uses 1,
    // which avoids a division by zero.
    int32_t divisor = count > 1 ? count - 1 : 1;
    d.pitch = static_cast<int16_t>((d.width - d.left - d.right) / divisor);
    int32_t step = d.direction == QX_CHART_RIGHT_TO_LEFT ? -d.pitch : d.pitch;
    int32_t at = d.direction == QX_CHART_RIGHT_TO_LEFT ? d.width - d.right : d.left;
    int32_t bottom = d.height - d.bottom;
    int64_t time = glueGetTicks();
    int32_t k = 0;
    for (int32_t c = QxShape_FirstChild(view, chart); c != PELU_REF_UNDEFINED;
         c = QxShape_NextSibling(view, chart, c)) {
        if (!prv_is_column(view, c, k)) continue;
        // Columns beyond the values are hidden, not removed, so a later call with more values can
        // show them again. k must still advance, or the next column's id would not match.
        if (k >= count) {
            Qx_Widget_SetDisplay(view, c, QX_WIDGET_HIDDEN);
            ++k;
            continue;
        }
        Qx_Widget_SetDisplay(view, c, QX_WIDGET_SHOWN);
        // Clearing the low bit makes the width even, so a pitch of 41 gives columns 40 wide. The
        // steps between them still use the full pitch.
        QxShape_SetPixels(view, c, kpelu_attr_width, d.pitch & ~1);
        QxShape_SetPixels(view, c, kpelu_attr_x, at);
        at += step;
        int32_t v = values[k];
        // Equal values share their kind, so there can be several tallest columns. When all values
        // are equal they all count as tallest, as that test comes first.
        uint8_t kind = v == hi ? k_tallest : v == lo ? k_shortest : 0;
        QxValue_Set(view, c, kpelu_attr_value, kind);
        uint32_t colour = kind == k_tallest ? d.max_colour : kind == k_shortest ? d.min_colour : d.value_colour;
        if (colour != k_no_colour) Qx_Widget_SetWord(view, c, kpelu_attr_fill, colour);
        if (kind == k_tallest) Qx_Widget_Fire(view, c, time, k_ev_highlight, 0);
        // The height is scaled between top and bottom: with top 10, bottom 110 and values from 0
        // to 50, a value of 20 gives 110 - 100 * 20 / 50 = 70. The divisor cannot be 0, because a
        // value that is neither highest nor lowest needs hi above lo. The 64-bit steps prevent an
        // overflow.
        int32_t y = kind == k_tallest    ? d.top
                    : kind == k_shortest ? bottom
                                         : static_cast<int32_t>(bottom - static_cast<int64_t>(bottom - d.top) *
                                                                             (static_cast<int64_t>(v) - lo) /
                                                                             (static_cast<int64_t>(hi) - lo));
        int32_t group = QxValue_FindById(view, c, "value");
        // StartSelectAnimation later reads this same translation to find the height the indicator
        // has to move to.
        if (QxShape_IsGroup(view, group)) QxShape_SetTranslate(view, group, 1, Qx_Length(0, y));
        ++k;
    }
    prv_save(view, chart, d);
    if (image != nullptr && image[0] != '\0') {
        default_widget_event(view, chart, chart, time, kpelu_ev_setimage, k_undef, k_undef,
                             static_cast<int64_t>(reinterpret_cast<intptr_t>(image)));
    }
    if (pitch != nullptr) *pitch = d.pitch;
    return 0;
}

int32_t ChartWidget_CreateChartForHandle(PELUview* view, PELUelementHandle chart, const char* image,
                                         const int32_t* values, int32_t count, uint8_t direction, uint8_t style,
                                         uint8_t selection_events, int32_t* pitch) {
    // The check stands before the conversion, since the handle is resolved against the view.
    if (view == nullptr || chart == 0) QX_Assert_Fatal(k_source, __LINE__);
    return ChartWidget_CreateChart(view, pelu_handle_to_offset(view, chart), image, values, count, direction, style,
                                   selection_events, pitch);
}

void StartSelectAnimation(tQxChartData* d, PELUview* view, int32_t chart, int64_t time, uint32_t column,
                          uint32_t flags) {
    int32_t col = prv_column(view, chart, column);
    int32_t kind = QxValue_Get(view, col, kpelu_attr_value);
    uint32_t position = QxShape_Translate(view, QxValue_FindById(view, col, "value"), 1);
    auto d_col = static_cast<int32_t>(column);
    int32_t target = d->direction == QX_CHART_RIGHT_TO_LEFT ? d->width - d_col * d->pitch : d_col * d->pitch + d->left;
    // The time grows with the distance, at 14 ms a pixel: from column 2 to 5 with a pitch of 10
    // that is 3 * 10 * 14 = 420 ms. It has to be worked out before d->selected is overwritten
    // below.
    uint32_t duration = (flags & QX_CHART_NO_ANIMATION) != 0
                            ? 0
                            : static_cast<uint32_t>(std::abs(static_cast<int32_t>(d->selected) - d_col)) *
                                  static_cast<uint32_t>(d->pitch > 0 ? d->pitch : 0) * k_ms_per_pixel;
    int32_t indicator = QxValue_FindById(view, chart, "indicator");
    // Animations of an earlier selection are still being counted. They are stopped and the count
    // restarts at 3, so with all three animations present it reaches 6 below.
    if (d->pending != 0) {
        Qx_Widget_Fire(view, indicator, time, k_ev_unhighlight, 0);
        d->pending = 3;
    }
    int32_t x_anim = QxValue_FindById(view, indicator, "x-anim");
    if (QxShape_IsAnimation(view, x_anim)) {
        QxShape_AnimSetTo(view, x_anim, 0, target);
        QxShape_AnimSetDuration(view, x_anim, duration);
        // One end event is expected for each animation that exists. ChartWidgetEvent counts them
        // down and announces the selection at 0, so a new animation of the indicator has to be
        // counted here as well.
        ++d->pending;
    }
    int32_t y_anim = QxValue_FindById(view, indicator, "y-anim");
    if (QxShape_IsAnimation(view, y_anim)) {
        // The column's translation word is copied unchanged, so the indicator ends at the height
        // of the column's "value" group.
        QxShape_AnimSetToWord(view, y_anim, 1, position);
        QxShape_AnimSetDuration(view, y_anim, duration);
        ++d->pending;
    }
    int32_t c_anim = QxValue_FindById(view, indicator, "c-anim");
    if (QxShape_IsAnimation(view, c_anim)) {
        // The tallest and shortest columns have colours of their own, with the indicator's colour
        // as the fallback. If that is missing too, the animation keeps its target colour but still
        // gets the new duration.
        uint32_t colour = kind == k_shortest ? d->min_colour : kind == k_tallest ? d->max_colour : d->indicator_colour;
        if (colour == k_no_colour) colour = d->indicator_colour;
        if (colour != k_no_colour) QxShape_AnimSetToWord(view, c_anim, 0, colour);
        QxShape_AnimSetDuration(view, c_anim, duration);
        ++d->pending;
    }
    // Zero means that a start event is owed for this selection. With selection events turned off
    // the flag is set at once, so none is sent.
    d->began = d->selection_events != 0 ? 0 : 1;
    d->selected = static_cast<uint8_t>(column);
    // The data is saved before the animations are fired, because ChartWidgetEvent reads the stored
    // copy when their start and end events arrive.
    prv_save(view, chart, *d);
    Qx_Widget_Fire(view, indicator, time, k_ev_highlight, 0);
}

int32_t ChartWidgetEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t length,
                         int64_t argument, int64_t data) {
    // as every product handler does, a mouse move over anything but a chart ends at once
    if (code == QX_EV_MOUSEMOVE && Qx_Widget_DataSize(view, element) != QX_CHART_DATA_SIZE) return 0;
    tQxChartData d;
    if (!GetChartAndCb(view, element, &d)) return PELU_ERR_INVALID;
    if (QxValue_FindById(view, element, "indicator") == PELU_REF_UNDEFINED) {
        glueReportError(PELU_ERR_INVALID, "ChartWidgetEvent", __LINE__);
        return PELU_ERR_INVALID;
    }
    bool long_tap = code == QX_EV_LONGTAP;
    // A long tap carries the code of the real event in its last argument. It is unpacked here and
    // handled as that event, with long_tap remembered for the release.
    if (long_tap) code = static_cast<uint32_t>(data);
    // Animation events of the indicator are used up here, and other events go to the parent. The
    // chart posts its own select and custom events to itself, so they come back through here and
    // reach the parent this way.
    if (source == element || pelu_elem_contains(view, element, source)) {
        if (code == QX_EV_ANIMATIONEND) {
            // Testing for a positive count first keeps a stray end event from taking it below
            // zero. The last expected end announces the selected column.
            if (d.pending > 0 && --d.pending == 0) {
                post_event_handler(view, element, element, time, kpelu_ev_select, k_undef, k_undef, d.selected);
            }
            prv_save(view, element, d);
        } else if (code == QX_EV_ANIMATIONSTART) {
            // Several animations start for one selection. The first start sends the custom event
            // and sets the flag, so the others stay silent.
            if (d.began == 0) {
                post_event_handler(view, element, element, time, kpelu_ev_custom, k_undef, k_undef, d.selected);
                d.began = 1;
                prv_save(view, element, d);
            }
        } else {
            return prv_to_parent(view, source, element, time, code, length, argument, data);
        }
        return 0;
    }
    bool handled = true;
    if (code == kpelu_ev_load && data == 1) {
        prv_chart_load(view, element, &d);
        prv_save(view, element, d);
        // The chart has prepared its data, but a load also has to reach default_widget_event with
        // its code intact.
        handled = false;
    } else if (code == QX_EV_MOUSEDOWN || code == QX_EV_MOUSEMOVE || code == QX_EV_MOUSEUP) {
        auto x = static_cast<int32_t>(length);
        auto y = static_cast<int32_t>(argument);
        int32_t column = -1;
        if (!prv_column_under(d, x, &column)) {
            // an active area the markup left empty takes no touches
            glueReportError(PELU_ERR_INVALID, "ChartWidgetEvent", __LINE__);
            return PELU_ERR_INVALID;
        }
        if (code == QX_EV_MOUSEDOWN) {
            d.touching = 1;
            d.dragging = 0;
            d.press_x = x;
            d.press_y = y;
            prv_save(view, element, d);
        } else if (code == QX_EV_MOUSEMOVE && d.touching != 0) {
            // Only sideways movement starts a drag, and once started it lasts until the release,
            // even when the finger returns to where it began.
            if (prv_distance(x, d.press_x) > k_drag_start) d.dragging = 1;
            prv_save(view, element, d);
            // A drag follows the finger without animation and acts only when the column changes,
            // so small moves within one column do not restart the indicator.
            if (d.dragging != 0 && column >= 0 && column != QxValue_Get(view, element, kpelu_attr_value)) {
                prv_select(&d, view, element, time, column, QX_CHART_NO_ANIMATION);
            }
        } else if (code == QX_EV_MOUSEUP && data != k_undef && d.touching != 0) {
            if (prv_distance(x, d.press_x) <= k_tap_slop && prv_distance(y, d.press_y) <= k_tap_slop) {
                // A release close to the press point after a long tap or a drag settles on the
                // column already selected. A plain tap takes the column under the finger and
                // animates the way there.
                if (long_tap || d.dragging != 0)
                    prv_select(&d, view, element, time, d.selected, QX_CHART_NO_ANIMATION);
                else
                    prv_select(&d, view, element, time, column, 0);
            }
            // StartSelectAnimation has already saved the data with the touch still marked as
            // running, so it is cleared and saved once more. Since d went in by pointer, this save
            // keeps the new selection and count.
            d.touching = 0;
            d.dragging = 0;
            prv_save(view, element, d);
        } else {
            // A move without a press is left to the default handler. A release that does not
            // complete a touch counts as handled.
            handled = code != QX_EV_MOUSEMOVE;
        }
    } else if (code == kpelu_ev_setvalue) {
        if (static_cast<int32_t>(data) != QxValue_Get(view, element, kpelu_attr_value)) {
            // The low eight bits pick the column, the same width that d->selected is cast to.
            auto column = static_cast<int32_t>(data & 0xFF);
            if (column >= d.count) {
                glueReportError(PELU_ERR_INVALID, "ChartWidgetEvent", __LINE__);
                return PELU_ERR_INVALID;
            }
            // The flags come with the event, and leaving them undefined means an animated move.
            prv_select(&d, view, element, time, column, argument == k_undef ? 0 : static_cast<uint32_t>(argument));
        }
    } else if (code == kpelu_ev_getvalue) {
        prv_store_value(data, QxValue_Get(view, element, kpelu_attr_value));
    } else {
        handled = false;
    }
    // A handled event is passed on with code 0, so the default handler does not act on the same
    // touch or value again.
    return default_widget_event(view, source, element, time, handled ? 0 : code, length, argument, data);
}
