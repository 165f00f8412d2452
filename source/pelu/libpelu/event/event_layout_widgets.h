/*
 * Passes an application widget's event on to the application handler of its target view.
 */
#pragma once
// Small layout widgets.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

int32_t application_widget_widget_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                                        int64_t value, int64_t first, int64_t second);
