// Widget types, composite classes and the widget call interface.
#include "source/pelu/libpelu/event/event_widgets.h"

#include <cstring>
#include <ctime>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_aligned_content.h"
#include "source/pelu/libpelu/event/event_baseview.h"
#include "source/pelu/libpelu/event/event_clock_widget.h"
#include "source/pelu/libpelu/event/event_date_text.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_dynamic_text.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_layout_widgets.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/event_mixed_text.h"
#include "source/pelu/libpelu/event/event_progress_bar.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_scroll_indicators.h"
#include "source/pelu/libpelu/event/event_sprite_image.h"
#include "source/pelu/libpelu/event/event_time_text.h"
#include "source/pelu/libpelu/event/event_timers.h"
#include "source/pelu/libpelu/event/event_trays.h"
#include "source/pelu/libpelu/event/event_widgets_pending.h"
#include "source/pelu/libpelu/event/graph_canvas.h"
#include "source/pelu/libpelu/pelulib/pelu_time.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"

namespace {

int32_t layout_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                            int64_t first, int64_t second);
int32_t animated_clock_widget_class_event(PELUview* view, uint32_t source, uint32_t element, int64_t time,
                                          uint32_t code, int64_t value, int64_t first, int64_t second);
int32_t application_widget_class_event(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                                       int64_t value, int64_t first, int64_t second);
int32_t graph_canvas_class_event(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                                 int64_t value, int64_t first, int64_t second);

const PELUwidgetType k_builtin_types[] = {
    {"aligned-content", aligned_content_widget_event},
    {"application-widget", application_widget_widget_event},
    {"baseview", baseview_event},
    {"baseview-animated-header", baseview_animated_header_event},
    {"baseview-background", baseview_background_event},
    {"baseview-command", push_button_event},
    {"baseview-header", baseview_item_event},
    {"baseview-item", baseview_item_event},
    {"check-button", check_button_event},
    {"clock-widget", clock_widget_widget_event},
    {"date-text", date_text_widget_event},
    {"default-widget", default_widget_event},
    {"dynamic-text", dynamic_text_event},
    {"dynamic-textarea", dynamic_textarea_event},
    {"graph-canvas", graph_canvas_widget_event},
    {"layout", layout_widget_event},
    {"null-type", null_type_event},
    {"panoramaview-button", panoramaview_button_event},
    {"progress-bar", progress_bar_widget_event},
    {"push-button", push_button_event},
    {"radio-button", radio_button_event},
    {"scroll-indicator-pages", scroll_indicator_pages_event},
    {"scroll-indicator-pages-item", scroll_indicator_pages_item_event},
    {"scroll-indicator-scrollbar", scroll_indicator_scrollbar_event},
    {"sprite-image", sprite_image_widget_event},
    {"static-image", static_image_event},
    {"static-text", static_text_event},
    {"static-textarea", static_textarea_event},
    {"time-text", time_text_widget_event},
    {"toggle-button", toggle_button_event},
    {"widget-container", widget_container_event},
};
const PELUwidgetType k_application_types[] = {
    {"active-zone-minutes-icon", application_type_widget_event},
    {"active-zone-minutes-stat-widget", application_type_widget_event},
    {"active-zone-minutes-value", application_type_widget_event},
    {"animation-event-view", application_type_widget_event},
    {"bar-chart", application_type_widget_event},
    {"bar-chart-item", application_type_widget_event},
    {"calories-stat-widget", application_type_widget_event},
    {"calories-value", application_type_widget_event},
    {"chart", application_type_widget_event},
    {"checkbox-tile", application_type_widget_event},
    {"combo-button", application_type_widget_event},
    {"cycleview", application_type_widget_event},
    {"cycleview-item", application_type_widget_event},
    {"data-updater", application_type_widget_event},
    {"dial", application_type_widget_event},
    {"dial-dot", application_type_widget_event},
    {"dial-segment", application_type_widget_event},
    {"distance-stat-widget", application_type_widget_event},
    {"distance-value", application_type_widget_event},
    {"elapsed-time-value", application_type_widget_event},
    {"floors-stat-widget", application_type_widget_event},
    {"floors-value", application_type_widget_event},
    {"font-resize", application_type_widget_event},
    {"format-time-value", application_type_widget_event},
    {"gps-widget", application_type_widget_event},
    {"heart-beat", application_type_widget_event},
    {"heart-rate-stat-widget", application_type_widget_event},
    {"heart-rate-text", application_type_widget_event},
    {"heart-rate-zone", application_type_widget_event},
    {"heartrate-value", application_type_widget_event},
    {"highlight-text", application_type_widget_event},
    {"hr-dial", application_type_widget_event},
    {"hr-quad", application_type_widget_event},
    {"hr-triad", application_type_widget_event},
    {"keypad", application_type_widget_event},
    {"keypad-button", application_type_widget_event},
    {"lap-count-value", application_type_widget_event},
    {"large-value", application_type_widget_event},
    {"length-value", application_type_widget_event},
    {"marquee-text-widget", application_type_widget_event},
    {"medium-value", application_type_widget_event},
    {"mixed-text", mixed_text_widget_event},
    {"pace-value", application_type_widget_event},
    {"qx-app-view", application_type_widget_event},
    {"scroll-indicator", application_type_widget_event},
    {"scroll-indicator-cog-tracking", application_type_widget_event},
    {"scroll-indicator-overlay-trigger", application_type_widget_event},
    {"segmented-dial", application_type_widget_event},
    {"segmented-dial-item", application_type_widget_event},
    {"size-trigger", application_type_widget_event},
    {"small-footer", application_type_widget_event},
    {"small-header", application_type_widget_event},
    {"speed-avg-value", application_type_widget_event},
    {"speed-value", application_type_widget_event},
    {"spinner", application_type_widget_event},
    {"square-button-toggle", application_type_widget_event},
    {"starfield", application_type_widget_event},
    {"stat-progress-dial", application_type_widget_event},
    {"status-bar", application_type_widget_event},
    {"steps-stat-widget", application_type_widget_event},
    {"steps-value", application_type_widget_event},
    {"tab", application_type_widget_event},
    {"tap-button", application_type_widget_event},
    {"text-resize", application_type_widget_event},
    {"text-toggle", application_type_widget_event},
    {"tile-list", application_type_widget_event},
    {"tile-list-footer", application_type_widget_event},
    {"tile-list-header", application_type_widget_event},
    {"tile-list-item", application_type_widget_event},
    {"tile-list-pool", application_type_widget_event},
    {"toggle-view", application_type_widget_event},
    {"transition-cycle", application_type_widget_event},
    {"transition-cycle-item", application_type_widget_event},
    {"tumblerview", application_type_widget_event},
    {"zone-background-widget", application_type_widget_event},
};
static_assert(sizeof(k_builtin_types) / sizeof(k_builtin_types[0]) == PELU_BUILTIN_TYPES, "31 built-in types");
static_assert(sizeof(k_application_types) / sizeof(k_application_types[0]) == PELU_APPLICATION_TYPES,
              "75 application types");

const PELUwidgetClass k_library_classes[] = {
    {PELU_CLASS_VERSION, 4, "animated-clock-widget", animated_clock_widget_class_event, "clock-widget"},
    {PELU_CLASS_VERSION, 0, "application-widget", application_widget_class_event, nullptr},
    {PELU_CLASS_VERSION, 60, "graph-canvas", graph_canvas_class_event, nullptr},
    {PELU_CLASS_VERSION, 48, "tray-handle", tray_handle_event, nullptr},
    {PELU_CLASS_VERSION, 12, "tray-monitor", tray_monitor_event, nullptr},
    {PELU_CLASS_VERSION, 0, "tray-observer", tray_observer_event, nullptr},
};
const PELUwidgetClass k_product_classes[] = {
    {PELU_CLASS_VERSION, 0, "gps-indicator", gps_indicator_class_event, nullptr},
    {PELU_CLASS_VERSION, 0, "position-observer-action-tray", position_observer_action_tray_class_event, nullptr},
    {PELU_CLASS_VERSION, 0, "position-observer-animate-in", position_observer_animate_in_class_event, nullptr},
};

const PELUwidgetTypeTable k_builtin_table = {k_builtin_types, PELU_BUILTIN_TYPES};
// The product installs its own rows at start-up (same names, same order).
PELUwidgetTypeTable g_application_table = {k_application_types, PELU_APPLICATION_TYPES};
const PELUwidgetClassTable k_library_table = {k_library_classes, PELU_LIBRARY_CLASSES};
// The product installs its own three rows (and handlers) at start-up.
PELUwidgetClassTable g_product_table = {k_product_classes, PELU_PRODUCT_CLASSES};

constexpr uint32_t k_library_first = 0xFF01;
constexpr uint32_t k_product_first = 0xFF07;
constexpr uint32_t k_application_first = 0xFF0A;

template <typename Row>
int32_t prv_find(const Row* rows, uint32_t count, const char* name) {
    int32_t lo = 0, hi = static_cast<int32_t>(count) - 1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        int c = std::strcmp(rows[mid].name, name);
        if (c == 0) return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

int32_t prv_find_ptr(const PELUwidgetClass* const* rows, uint32_t count, const char* name) {
    int32_t lo = 0, hi = static_cast<int32_t>(count) - 1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        int c = std::strcmp(rows[mid]->name, name);
        if (c == 0) return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

const PELUapplicationDefinition* prv_definition(PELUglueContext* ctx) {
    return static_cast<const PELUapplicationDefinition*>(glueGetApplicationDefinition(ctx));
}

uint32_t prv_app_class_count(PELUglueContext* ctx) {
    const PELUapplicationDefinition* d = prv_definition(ctx);
    return d != nullptr && d->classes != nullptr ? d->class_count : 0;
}

bool prv_enabled(PELUglueContext* ctx, const char* name) { return glueIsWidgetEnabled(ctx, name) != 0; }

struct tTypeAnswer {
    uint32_t handle = 0;
    int32_t kind = 0;
    void* handler = nullptr;
    uint32_t private_size = 0;
    const char* base = nullptr;
    const char* name = nullptr;
    uint32_t version = 0;  // a class handler's interface version
};

tTypeAnswer prv_class_answer(const PELUwidgetClass& row, uint32_t handle) {
    tTypeAnswer a;
    a.handle = handle;
    a.kind = PELU_KIND_CLASS;
    a.handler = reinterpret_cast<void*>(row.handler);
    a.private_size = row.private_size;
    a.base = row.base;
    a.name = row.name;
    a.version = row.version;
    return a;
}

tTypeAnswer prv_type_answer(const PELUwidgetType& row, uint32_t handle) {
    tTypeAnswer a;
    a.handle = handle;
    a.kind = PELU_KIND_TYPE;
    a.handler = reinterpret_cast<void*>(row.handler);
    a.name = row.name;
    return a;
}

// The lookup by name; `registered` also searches the named-handler rows.
tTypeAnswer prv_search(PELUglueContext* ctx, const char* name, bool registered) {
    tTypeAnswer none;
    if (name == nullptr || name[0] == '\0') return none;
    int32_t i = prv_find(k_library_classes, PELU_LIBRARY_CLASSES, name);
    if (i >= 0 && prv_enabled(ctx, name) && k_library_classes[i].handler != nullptr) {
        return prv_class_answer(k_library_classes[i], k_library_first + static_cast<uint32_t>(i));
    }
    i = prv_find(g_product_table.rows, PELU_PRODUCT_CLASSES, name);
    if (i >= 0 && prv_enabled(ctx, name) && g_product_table.rows[i].handler != nullptr) {
        return prv_class_answer(g_product_table.rows[i], k_product_first + static_cast<uint32_t>(i));
    }
    uint32_t n = prv_app_class_count(ctx);
    if (n > 0) {
        i = prv_find_ptr(prv_definition(ctx)->classes, n, name);
        if (i >= 0 && prv_definition(ctx)->classes[i]->handler != nullptr) {
            return prv_class_answer(*prv_definition(ctx)->classes[i], k_application_first + static_cast<uint32_t>(i));
        }
    }
    uint32_t b = k_application_first + n;
    i = prv_find(k_builtin_types, PELU_BUILTIN_TYPES, name);
    if (i >= 0 && prv_enabled(ctx, name) && k_builtin_types[i].handler != nullptr) {
        return prv_type_answer(k_builtin_types[i], b + static_cast<uint32_t>(i));
    }
    i = prv_find(g_application_table.rows, PELU_APPLICATION_TYPES, name);
    if (i >= 0 && prv_enabled(ctx, name) && g_application_table.rows[i].handler != nullptr) {
        return prv_type_answer(g_application_table.rows[i], b + PELU_BUILTIN_TYPES + static_cast<uint32_t>(i));
    }
    PELUeventContext* ec = pelu_event_context(ctx);
    if (registered && ec != nullptr) {
        for (uint32_t r = 0; r < PELU_HANDLER_ROWS; ++r) {
            const PELUregisteredHandler& row = ec->handlers[r];
            if (row.name != nullptr && row.handler != nullptr && std::strcmp(row.name, name) == 0) {
                tTypeAnswer a;
                a.handle = b + PELU_BUILTIN_TYPES + PELU_APPLICATION_TYPES + r;
                a.kind = PELU_KIND_TYPE;
                a.handler = reinterpret_cast<void*>(row.handler);
                a.name = row.name;
                return a;
            }
        }
    }
    return none;
}

tTypeAnswer prv_by_handle(PELUglueContext* ctx, uint32_t handle) {
    tTypeAnswer none;
    if (handle < k_library_first || handle > 0xFFFE) return none;
    if (handle < k_product_first) return prv_class_answer(k_library_classes[handle - k_library_first], handle);
    if (handle < k_application_first) return prv_class_answer(g_product_table.rows[handle - k_product_first], handle);
    uint32_t n = prv_app_class_count(ctx);
    uint32_t b = k_application_first + n;
    if (handle < b) return prv_class_answer(*prv_definition(ctx)->classes[handle - k_application_first], handle);
    uint32_t i = handle - b;
    if (i < PELU_BUILTIN_TYPES) return prv_type_answer(k_builtin_types[i], handle);
    i -= PELU_BUILTIN_TYPES;
    if (i < PELU_APPLICATION_TYPES) return prv_type_answer(g_application_table.rows[i], handle);
    i -= PELU_APPLICATION_TYPES;
    PELUeventContext* ec = pelu_event_context(ctx);
    if (ec == nullptr || i >= PELU_HANDLER_ROWS || ec->handlers[i].name == nullptr) return none;
    tTypeAnswer a;
    a.handle = handle;
    a.kind = PELU_KIND_TYPE;
    a.handler = reinterpret_cast<void*>(ec->handlers[i].handler);
    a.name = ec->handlers[i].name;
    return a;
}

PELUinternalHandler prv_builtin_handler(const char* name) {
    int32_t i = prv_find(k_builtin_types, PELU_BUILTIN_TYPES, name);
    return i >= 0 ? k_builtin_types[i].handler : nullptr;
}

int32_t layout_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                            int64_t first, int64_t second) {
    return radio_button_event(view, source, element, time, code, value, first, second);
}

// Hands a public-convention event to a built-in handler in its own form.
int32_t prv_to_builtin(const char* type, PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                       int64_t value, int64_t first, int64_t second, bool* bad) {
    *bad = false;
    int32_t s = pelu_handle_to_offset(view, source);
    int32_t e = element >= 3 ? pelu_handle_to_offset(view, element) : PELU_REF_UNDEFINED;
    if (view == nullptr || s == PELU_REF_UNDEFINED || !pelu_elem_valid(view, e)) {
        *bad = true;
        return PELU_ERR_INVALID;
    }
    uint32_t internal = map_pelu_event_to_xml_event_args(code, &first, &second);
    return prv_builtin_handler(type)(view, s, e, time, internal, value, first, second);
}

int32_t application_widget_class_event(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                                       int64_t value, int64_t first, int64_t second) {
    bool bad = false;
    int32_t status =
        prv_to_builtin("application-widget", view, source, element, time, code, value, first, second, &bad);
    if (bad) glueReportError(PELU_ERR_INVALID, "application_widget", __LINE__);
    return status;
}

constexpr uint32_t k_public_mousemove = 12, k_public_load = 8, k_public_timer = 34, k_public_enable = 36;

int32_t graph_canvas_class_event(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                                 int64_t value, int64_t first, int64_t second) {
    if (code == k_public_mousemove) return 0;
    bool bad = false;
    return prv_to_builtin("graph-canvas", view, source, element, time, code, value, first, second, &bad);
}

int32_t prv_current_minute(PELUview* view) {
    if (view == nullptr) return 0;
    int64_t seconds = glueGetTime(view->glue) / 1000;
    struct tm out = {};
    if (pelu_gmtime_r(&seconds, &out) == nullptr) return 0;
    return out.tm_min;
}

int32_t animated_clock_widget_class_event(PELUview* view, uint32_t source, uint32_t element, int64_t time,
                                          uint32_t code, int64_t value, int64_t first, int64_t second) {
    const PELUwidgetClass& row = k_library_classes[0];
    auto* minute = static_cast<uint8_t*>(peluGetWidgetContext(view, element, &row));
    if (minute != nullptr && code == k_public_load && second == 1) {
        *minute = static_cast<uint8_t>(prv_current_minute(view));
    } else if (minute != nullptr && code == k_public_timer) {
        auto now = static_cast<uint8_t>(prv_current_minute(view));
        if (now != *minute) {
            *minute = now;
            PELUelementOffset alarm = find_relative_svgml_elem(view, view->start, 0, PELU_FIND_FOLLOWING, 0, "alarm");
            if (alarm != PELUundefined) {
                trigger_event_animations(view, alarm, glueGetTicks(), map_pelu_event_to_xml_event(k_public_enable), 0);
            }
        }
    }
    return peluCallBaseWidgetEventHandler(view, source, element, time, code, value, first, second, &row);
}

}  // namespace

const PELUwidgetTypeTable& pelu_builtin_types() { return k_builtin_table; }
const PELUwidgetTypeTable& pelu_application_types() { return g_application_table; }

int32_t pelu_set_application_types(const PELUwidgetType* rows, uint32_t count) {
    if (rows == nullptr) {
        g_application_table.rows = k_application_types;
        return 0;
    }
    if (count != PELU_APPLICATION_TYPES) return PELU_ERR_INVALID;
    // The type handles follow the row order, so the names must be the same.
    for (uint32_t i = 0; i < count; ++i) {
        if (rows[i].name == nullptr || std::strcmp(rows[i].name, k_application_types[i].name) != 0) {
            return PELU_ERR_INVALID;
        }
    }
    g_application_table.rows = rows;
    return 0;
}
const PELUwidgetClassTable& pelu_library_classes() { return k_library_table; }
const PELUwidgetClassTable& pelu_product_classes() { return g_product_table; }

int32_t pelu_set_product_classes(const PELUwidgetClass* rows, uint32_t count) {
    if (rows == nullptr) {
        g_product_table.rows = k_product_classes;
        return 0;
    }
    if (count != PELU_PRODUCT_CLASSES) return PELU_ERR_INVALID;
    // The class handles follow the row order, so the names must be the same.
    for (uint32_t i = 0; i < count; ++i) {
        if (rows[i].name == nullptr || std::strcmp(rows[i].name, k_product_classes[i].name) != 0 ||
            rows[i].version != PELU_CLASS_VERSION) {
            return PELU_ERR_INVALID;
        }
    }
    g_product_table.rows = rows;
    return 0;
}

PELUinternalHandler pelu_type_handler_by_name(PELUglueContext* ctx, const char* name) {
    tTypeAnswer a = prv_search(ctx, name, false);
    return a.kind == PELU_KIND_TYPE ? reinterpret_cast<PELUinternalHandler>(a.handler) : nullptr;
}

uint32_t search_type_callback(PELUview* view, const char* name, int32_t* kind, void** handler, uint32_t* private_size,
                              const char** base) {
    if (kind != nullptr) *kind = 0;
    if (handler != nullptr) *handler = nullptr;
    if (private_size != nullptr) *private_size = 0;
    if (base != nullptr) *base = nullptr;
    if (view == nullptr || pelu_event_context(view->glue) == nullptr) {
        return glueReportError(PELU_ERR_INVALID, "search_type_callback", __LINE__), 0;
    }
    tTypeAnswer a = prv_search(view->glue, name, true);
    if (kind != nullptr) *kind = a.kind;
    if (handler != nullptr) *handler = a.handler;
    if (private_size != nullptr) *private_size = a.private_size;
    if (base != nullptr) *base = a.base;
    return a.handle;
}

const char* get_type_callback(PELUview* view, uint32_t type, int32_t* kind, void** handler, uint32_t* private_size,
                              const char** base) {
    if (kind != nullptr) *kind = 0;
    if (handler != nullptr) *handler = nullptr;
    if (private_size != nullptr) *private_size = 0;
    if (base != nullptr) *base = nullptr;
    if (view == nullptr || pelu_event_context(view->glue) == nullptr) {
        return glueReportError(PELU_ERR_INVALID, "get_type_callback", __LINE__), nullptr;
    }
    tTypeAnswer a;
    if (type >= k_library_first && type <= 0xFFFE) {
        a = prv_by_handle(view->glue, type);
    } else if (type >= 1 && type <= 0xFF00) {
        const char* text = get_svgml_name_string(view, type);
        if (kind == nullptr && handler == nullptr && private_size == nullptr && base == nullptr) return text;
        a = prv_search(view->glue, text, true);
        a.name = text;
    } else {
        return nullptr;
    }
    if (kind != nullptr) *kind = a.kind;
    if (handler != nullptr) *handler = a.handler;
    if (private_size != nullptr) *private_size = a.private_size;
    if (base != nullptr) *base = a.base;
    return a.name;
}

// ---- the widget call interface ----

int32_t pelu_handle_to_offset(PELUview* view, uint32_t handle) {
    if (handle == PELU_HANDLE_SYSTEM) return PELU_REF_SYSTEM;
    if (handle == PELU_HANDLE_APPLICATION) return PELU_REF_APPLICATION;
    if (view == nullptr || handle == 0) return PELU_REF_UNDEFINED;
    PELUelementOffset off = get_xml_elem_handle_offset(view, handle);
    return off == PELUundefined ? PELU_REF_UNDEFINED : static_cast<int32_t>(off);
}

uint32_t pelu_offset_to_handle(PELUview* view, int32_t offset, bool* temporary) {
    if (temporary != nullptr) *temporary = false;
    if (offset == PELU_REF_SYSTEM) return PELU_HANDLE_SYSTEM;
    if (offset == PELU_REF_APPLICATION) return PELU_HANDLE_APPLICATION;
    if (!pelu_elem_valid(view, offset)) return 0;
    PELUelementHandle h = create_temporary_xml_elem_handle(view, static_cast<uint32_t>(offset));
    if (temporary != nullptr) *temporary = h != 0;
    return h;
}

int32_t peluCallBaseWidgetEventHandler(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                                       int64_t value, int64_t first, int64_t second, const PELUwidgetClass* row) {
    check_pelu_api_entry(view, "peluCallBaseWidgetEventHandler");
    if (view == nullptr || row == nullptr) return PELU_ERR_INVALID;
    int32_t s = pelu_handle_to_offset(view, source);
    if (element < 3 || s == PELU_REF_UNDEFINED) return PELU_ERR_INVALID;
    int32_t e = pelu_handle_to_offset(view, element);
    if (e == PELU_REF_UNDEFINED) return 0;
    if (row->base == nullptr) return 0;
    tTypeAnswer base = prv_search(view->glue, row->base, true);
    if (base.handler == nullptr) return 0;
    uint32_t internal = map_pelu_event_to_xml_event_args(code, &first, &second);
    if (base.kind == PELU_KIND_TYPE) {
        return reinterpret_cast<PELUinternalHandler>(base.handler)(view, s, e, time, internal, value, first, second);
    }
    if (base.kind == PELU_KIND_CLASS && base.version == 1) {
        // Version 1 handlers take the internally coded event as it came.
        return reinterpret_cast<PELUinternalHandler>(base.handler)(view, s, e, time, internal, value, first, second);
    }
    if (base.kind == PELU_KIND_CLASS) {
        uint32_t pcode = map_xml_event_to_pelu_event_args(internal, &first, &second);
        return reinterpret_cast<PELUpublicHandler>(base.handler)(view, source, element, time, pcode, value, first,
                                                                 second);
    }
    return PELU_ERR_INVALID;
}

int32_t peluCallWidgetEventHandler(PELUview* view, uint32_t source, uint32_t target, int64_t time, uint32_t code,
                                   int64_t value, int64_t first, int64_t second) {
    check_pelu_api_entry(view, "peluCallWidgetEventHandler");
    if (view == nullptr) return PELU_ERR_INVALID;
    int32_t s = pelu_handle_to_offset(view, source);
    int32_t t = pelu_handle_to_offset(view, target);
    if (s == PELU_REF_UNDEFINED || t == PELU_REF_UNDEFINED) return PELU_ERR_INVALID;
    uint32_t internal = map_pelu_event_to_xml_event_args(code, &first, &second);
    return call_event_handler(view, s, t, time, internal, value, first, second);
}

void* peluGetWidgetContext(PELUview* view, uint32_t element, const PELUwidgetClass* row) {
    check_pelu_api_entry(view, "peluGetWidgetContext");
    if (view == nullptr || row == nullptr || element < 3) return nullptr;
    int32_t e = pelu_handle_to_offset(view, element);
    uint32_t kind = pelu_elem_kind_index(view, e);
    if (kind != PELU_KIND_INDEX_CANVAS && kind != PELU_KIND_INDEX_SVG && kind != PELU_KIND_INDEX_USE) return nullptr;
    uint8_t* r = pelu_elem(view, e);
    if (r == nullptr) return nullptr;
    // The instance data area of canvas, svg and use records starts at byte 112.
    constexpr uint32_t record = 112;
    uint32_t own = pelu_elem_own(view, e);
    if (own <= record) return nullptr;
    uint32_t skip = 0;
    if (row->base != nullptr) {
        uint32_t base_size = 0, origin = 0;
        tTypeAnswer self = prv_search(view->glue, row->name, true);
        if (get_base_and_origin_context_size(view, self.handle, &base_size, &origin) == 0) skip = base_size;
    }
    if (record + skip >= own) return nullptr;
    return r + record + skip;
}

int32_t peluSetWidgetTimer(PELUview* view, uint32_t element, int64_t delay, uint64_t value) {
    check_pelu_api_entry(view, "peluSetWidgetTimer");
    if (view == nullptr || delay < 0) return PELU_ERR_INVALID;
    return set_event_timer(view, pelu_handle_to_offset(view, element), delay, value);
}
