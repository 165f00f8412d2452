#pragma once
// Handlers of the widget type rows whose widgets are built elsewhere: the
// application widgets of the widget library and the tray and product classes. Each smallest body accepts
// the event and does nothing; the product installs its own rows at start-up
// (pelu_set_application_types, pelu_set_product_classes).
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// One handler stands for every application widget until the widget library lands.
int32_t application_type_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                      int64_t value, int64_t first, int64_t second);
int32_t gps_indicator_class_event(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                                  int64_t value, int64_t first, int64_t second);
int32_t position_observer_action_tray_class_event(PELUview* view, uint32_t source, uint32_t element, int64_t time,
                                                  uint32_t code, int64_t value, int64_t first, int64_t second);
int32_t position_observer_animate_in_class_event(PELUview* view, uint32_t source, uint32_t element, int64_t time,
                                                 uint32_t code, int64_t value, int64_t first, int64_t second);
