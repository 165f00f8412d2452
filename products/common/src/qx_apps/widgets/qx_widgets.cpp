// The product's widget type table and the steps its handlers share. Rows whose
// family has not landed yet run a stand-in that keeps the shared protocol
// (mouse moves, the element and data-size checks) and then the default
// handling.
#include "products/common/src/qx_apps/widgets/qx_widgets.h"

#include <atomic>

#include "products/common/src/qx_apps/widgets/qx_animated_texts.h"
#include "products/common/src/qx_apps/widgets/qx_app_view.h"
#include "products/common/src/qx_apps/widgets/qx_buttons.h"
#include "products/common/src/qx_apps/widgets/qx_charts.h"
#include "products/common/src/qx_apps/widgets/qx_cycle_views.h"
#include "products/common/src/qx_apps/widgets/qx_dials.h"
#include "products/common/src/qx_apps/widgets/qx_heart_beat_widget.h"
#include "products/common/src/qx_apps/widgets/qx_hr_dials.h"
#include "products/common/src/qx_apps/widgets/qx_keypad.h"
#include "products/common/src/qx_apps/widgets/qx_scroll_indicators.h"
#include "products/common/src/qx_apps/widgets/qx_small_footer.h"
#include "products/common/src/qx_apps/widgets/qx_starfield.h"
#include "products/common/src/qx_apps/widgets/qx_stat_widgets.h"
#include "products/common/src/qx_apps/widgets/qx_status_widgets.h"
#include "products/common/src/qx_apps/widgets/qx_text_fitting.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list.h"
#include "products/common/src/qx_apps/widgets/qx_value_types.h"
#include "products/common/src/qx_apps/widgets/qx_value_widget.h"
#include "products/common/src/qx_apps/widgets/qx_widget_classes.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_mixed_text.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/glue/glue_common.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/text/text_measure.h"

namespace {

constexpr uint32_t k_data_area = 112;  // the private block of svg and use records

// Headers and footers pass their events on to the item handling.
int32_t TileListHeaderEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                            int64_t first, int64_t second) {
    return TileListItemEvent(view, source, element, time, code, value, first, second);
}
int32_t TileListFooterEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                            int64_t first, int64_t second) {
    return TileListItemEvent(view, source, element, time, code, value, first, second);
}

// Built-in handling with a small change.
int32_t TabEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                 int64_t first, int64_t second) {
    // A mouse move is answered with 0 before the radio button handling sees it; every other code
    // passes through unchanged.
    if (code == QX_EV_MOUSEMOVE) return 0;
    return radio_button_event(view, source, element, time, code, value, first, second);
}

// The rows must stay in byte order of their names, and nothing here checks that at build or
// start-up. A hyphen sorts before letters, so "heart-rate-zone" comes before "heartrate-value",
// and a name comes before its own extensions, as "dial" does before "dial-dot". Two names may
// share a handler, as "large-value" and "medium-value" do.
const PELUwidgetType k_rows[] = {
    {"active-zone-minutes-icon", ActiveZoneMinutesIconEvent},
    {"active-zone-minutes-stat-widget", ActiveZoneMinutesStatWidgetEvent},
    {"active-zone-minutes-value", ActiveZoneMinutesValueEvent},
    {"animation-event-view", AnimationEventViewEvent},
    {"bar-chart", BarChartWidgetEvent},
    {"bar-chart-item", BarChartWidgetItemEvent},
    {"calories-stat-widget", CaloriesStatWidgetEvent},
    {"calories-value", CaloriesValueEvent},
    {"chart", ChartWidgetEvent},
    {"checkbox-tile", CheckboxTileEvent},
    {"combo-button", ComboButtonEvent},
    {"cycleview", cycleview_event},
    {"cycleview-item", cycleview_item_event},
    {"data-updater", data_updater_widget_event},
    {"dial", Dial_Event},
    {"dial-dot", DialDot_Event},
    {"dial-segment", DialSegment_Event},
    {"distance-stat-widget", DistanceStatWidgetEvent},
    {"distance-value", DistanceValueEvent},
    {"elapsed-time-value", ElapsedTimeValueEvent},
    {"floors-stat-widget", floors_stat_widget_event},
    {"floors-value", FloorsValueEvent},
    {"font-resize", FontResizeWidgetEventHandler},
    {"format-time-value", FormatTimeValueEvent},
    {"gps-widget", GpsWidgetEvent},
    {"heart-beat", HeartBeat_Event},
    {"heart-rate-stat-widget", HeartRateStatWidgetEvent},
    {"heart-rate-text", heart_rate_text_event},
    {"heart-rate-zone", heart_rate_zone_event},
    {"heartrate-value", HeartrateValueEvent},
    {"highlight-text", highlight_text_widget_event},
    {"hr-dial", HrDial_Event},
    {"hr-quad", HrQuad_Event},
    {"hr-triad", HrTriad_Event},
    {"keypad", KeypadWidget_Event},
    {"keypad-button", KeypadButtonWidget_Event},
    {"lap-count-value", LapCountValueEvent},
    {"large-value", ValueWidgetEventHandler},
    {"length-value", LengthValueEvent},
    {"marquee-text-widget", marquee_text_widget_event},
    {"medium-value", ValueWidgetEventHandler},
    {"mixed-text", mixed_text_widget_event},
    {"pace-value", PaceValueEvent},
    {"qx-app-view", AppViewGetCb},
    {"scroll-indicator", pagination_dots_event},
    {"scroll-indicator-cog-tracking", CogTrackingObserverEvent},
    {"scroll-indicator-overlay-trigger", TumblerOverlayTriggerEvent},
    {"segmented-dial", SegmentedDialWidgetEvent},
    {"segmented-dial-item", SegmentedDialWidgetItemEvent},
    {"size-trigger", SizeTriggerEvent},
    {"small-footer", SmallFooterWidgetEventHandler},
    {"small-header", SmallHeaderWidgetEventHandler},
    {"speed-avg-value", SpeedAvgValueEvent},
    {"speed-value", SpeedValueEvent},
    {"spinner", SpinnerEvent},
    {"square-button-toggle", SquareButtonEvent},
    {"starfield", StarfieldWidget_Event},
    {"stat-progress-dial", StatProgressDial_Event},
    {"status-bar", StatusBarEvent},
    {"steps-stat-widget", StepsStatWidgetEvent},
    {"steps-value", StepsValueEvent},
    {"tab", TabEvent},
    {"tap-button", tap_button_event},
    {"text-resize", TextResizeWidgetEventHandler},
    {"text-toggle", TextToggleWidgetEventHandler},
    {"tile-list", TileListEvent},
    {"tile-list-footer", TileListFooterEvent},
    {"tile-list-header", TileListHeaderEvent},
    {"tile-list-item", TileListItemEvent},
    {"tile-list-pool", TileListPoolEvent},
    {"toggle-view", toggle_view_event},
    {"transition-cycle", TransitionCycleEvent},
    {"transition-cycle-item", TransitionCycleItemEvent},
    {"tumblerview", TumblerviewEvent},
    {"zone-background-widget", zone_background_widget_event},
};
// QX_WIDGET_TYPES is also the count given to the library and to k_table, so adding or removing a
// row without changing the constant stops the build.
static_assert(sizeof(k_rows) / sizeof(k_rows[0]) == QX_WIDGET_TYPES, "75 product widget types");

const tQxWidgetTypeTable k_table = {k_rows, QX_WIDGET_TYPES};

// Null means that widths come from the application's fonts; shared by all views.
std::atomic<tQxWidgetTextMeasurer> s_measurer{nullptr};

}  // namespace

const tQxWidgetTypeTable& Qx_Widgets_Types() { return k_table; }

int32_t Qx_Widgets_Install() {
    // The type rows go in first, and a refusal there returns at once without trying the class
    // rows. The library is handed a pointer to k_rows, which has static storage and so lasts as
    // long as the program.
    int32_t status = pelu_set_application_types(k_rows, QX_WIDGET_TYPES);
    return status != 0 ? status : Qx_Widgets_InstallClasses();
}

bool Qx_Widget_IsWidgetElement(PELUview* view, int32_t element) {
    // Validity comes first because the kind is read from the element itself. Qx_Widget_DataSize
    // and Qx_Widget_Begin rely on this test, so they accept a stale or undefined reference and
    // treat it as no widget.
    if (!pelu_elem_valid(view, element)) return false;
    uint32_t kind = pelu_elem_kind_index(view, element);
    return kind == PELU_KIND_INDEX_SVG || kind == PELU_KIND_INDEX_USE;
}

uint32_t Qx_Widget_DataSize(PELUview* view, int32_t element) {
    if (!Qx_Widget_IsWidgetElement(view, element)) return 0;
    // Just the low 16 bits count as the size, so a word of 0x10010 would read as 16. A missing
    // attribute gives 0, the same answer as for an element that is no widget.
    return pelu_elem_attr(view, element, kpelu_attr_data_size, 0) & 0xFFFFu;
}

// The result points into the element's own record, not to a copy: what a handler writes there is
// the widget's state for the next event, and the pointer must not be kept beyond the life of that
// record.
uint8_t* Qx_Widget_Data(PELUview* view, int32_t element) {
    uint32_t size = Qx_Widget_DataSize(view, element);
    // The declared size is checked against the length of the record, so the caller can use the
    // full size without running past its end. A data-size of 16 needs a record of at least 112 +
    // 16 = 128 bytes; a shorter one gives null.
    if (size == 0 || pelu_elem_own(view, element) < k_data_area + size) return nullptr;
    return pelu_elem(view, element) + k_data_area;
}

// When this returns false the handler must stop and return *result, which is 0 for a mouse move
// and an error for a refused element. The result is written before anything else, so it must point
// to a real variable, and it holds 0 when the handler goes on.
bool Qx_Widget_Begin(PELUview* view, int32_t element, uint32_t code, const char* name, uint32_t size, int32_t* result) {
    *result = 0;
    // Placed ahead of the checks, so a mouse move over an unsuitable element is neither reported
    // nor refused.
    if (code == QX_EV_MOUSEMOVE) return false;
    if (!Qx_Widget_IsWidgetElement(view, element)) {
        // Both refusals report the same code and name; the line number is what tells them apart,
        // so the two calls should not be merged.
        glueReportError(PELU_ERR_INVALID, name, __LINE__);
        *result = PELU_ERR_INVALID;
        return false;
    }
    // The sizes must be equal, not merely large enough: a handler asking for 16 refuses 12 and
    // also 20. Since Qx_Widget_DataSize returns at most 0xFFFF, a handler that asks for more is
    // refused on every element. A size of 0 skips the test, for handlers that keep no private
    // data.
    if (size != 0 && Qx_Widget_DataSize(view, element) != size) {
        glueReportError(PELU_ERR_INVALID, name, __LINE__);
        *result = PELU_ERR_INVALID;
        return false;
    }
    return true;
}

void Qx_Widget_SetTextMeasurer(tQxWidgetTextMeasurer measurer) { s_measurer.store(measurer); }

int32_t Qx_Widget_TextWidth(PELUview* view, const char* family, uint32_t size, uint32_t flags, const char* text,
                            int32_t length) {
    // Tested before the measurer is consulted, so an installed measurer is not called with null
    // text or a length of zero or less.
    if (text == nullptr || length <= 0) return 0;
    tQxWidgetTextMeasurer m = s_measurer.load();
    // An installed measurer answers before the view is looked at, so measuring then works with a
    // null view as well. The pointer is loaded once, so resetting it meanwhile cannot turn this
    // call into one through null.
    if (m != nullptr) return m(family, size, flags, text, length);
    if (view == nullptr) return 0;
    PELUfontContext* fonts = glueGetFontContext(view->glue);
    // A missing font context gives width 0, which a caller cannot tell from the width of an empty
    // text.
    if (fonts == nullptr) return 0;
    int32_t advance = 0;
    // The width is the return value; the advance is received because the call takes a place for
    // it, and is then dropped.
    return get_text_width(fonts, family, size, flags, 0, length, text, &advance);
}
