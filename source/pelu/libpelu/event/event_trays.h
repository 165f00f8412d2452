#pragma once
// Slide-in trays: the "tray-handle" class drags the topmost element of its
// view in from one edge and animates it open or closed, "tray-observer"
// elements next to it hear where the tray is, and "tray-monitor" recognises a
// swipe in one of four directions. Their handlers use the public convention.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

int32_t tray_handle_event(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                          int64_t first, int64_t second);
// The pointer part of the handle, also its pointer-capture callback.
int32_t tray_handle_drag(PELUview* view, uint32_t system, uint32_t element, void* user, int64_t time, uint32_t code,
                         int64_t x, int64_t y, int64_t value);
int32_t tray_monitor_event(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                           int64_t value, int64_t first, int64_t second);
int32_t tray_observer_event(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                            int64_t value, int64_t first, int64_t second);

// The integer "mode" attribute (0 when undefined).
int32_t get_widget_mode_attribute(PELUview* view, uint32_t element);
// Replaces each decimal digit of the mode by the value's digit at the same
// position when that digit is not 0; stores and returns the result.
int32_t set_widget_mode_digit(PELUview* view, uint32_t element, int32_t value);
// Digit n (1 = units) of the mode, or of the default where the mode's is 0.
uint32_t pelu_mode_digit(int32_t mode, int32_t fallback, uint32_t n);
