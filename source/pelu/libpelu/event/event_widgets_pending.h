#pragma once
// Handlers of the widget type rows whose widgets are built elsewhere: the
// built-in widgets, the application widgets of the widget library and the
// tray and product classes. Each smallest body accepts the event and does
// nothing; a widget's module replaces its entry here when it lands.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

int32_t aligned_content_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t application_widget_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t baseview_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t baseview_animated_header_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t baseview_background_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t baseview_command_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t baseview_header_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t baseview_item_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t check_button_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t clock_widget_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t date_text_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t default_widget_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t dynamic_text_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t dynamic_textarea_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t graph_canvas_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t null_type_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t panoramaview_button_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t progress_bar_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t push_button_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t radio_button_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t scroll_indicator_pages_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t scroll_indicator_pages_item_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t scroll_indicator_scrollbar_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t sprite_image_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t static_image_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t static_text_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t static_textarea_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t time_text_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t toggle_button_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
int32_t widget_container_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
        int64_t first, int64_t second);
// One handler stands for every application widget until the widget library lands.
int32_t application_type_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
        int64_t value, int64_t first, int64_t second);
int32_t mixed_text_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
        int64_t value, int64_t first, int64_t second);
int32_t tray_handle_class_event(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
        int64_t value, int64_t first, int64_t second);
int32_t tray_monitor_class_event(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
        int64_t value, int64_t first, int64_t second);
int32_t tray_observer_class_event(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
        int64_t value, int64_t first, int64_t second);
int32_t gps_indicator_class_event(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
        int64_t value, int64_t first, int64_t second);
int32_t position_observer_action_tray_class_event(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
        int64_t value, int64_t first, int64_t second);
int32_t position_observer_animate_in_class_event(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
        int64_t value, int64_t first, int64_t second);
