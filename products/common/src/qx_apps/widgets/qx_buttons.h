#pragma once
// Buttons, toggles and small widgets that adapt the library's built-in
// buttons to the product's markup, and the press and active animations the
// JavaScript button bindings play.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// The tap button's private data ("data-size" 24).
struct TapButtonCb {
    uint8_t moved;
    int32_t down_x;
    int32_t down_y;
};
constexpr uint32_t QX_TAP_BUTTON_SIZE = 24;
// A press that moved further than this (pixels, either axis) is no click.
constexpr int32_t QX_TAP_SLOP = 20;

int32_t CheckboxTileEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                          int64_t first, int64_t second);
int32_t ComboButtonEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                         int64_t first, int64_t second);
int32_t SquareButtonEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                          int64_t first, int64_t second);
int32_t tap_button_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                         int64_t first, int64_t second);
int32_t toggle_view_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                          int64_t first, int64_t second);
int32_t SpinnerEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                     int64_t first, int64_t second);
int32_t SizeTriggerEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                         int64_t first, int64_t second);

// Press animation: "expand" when pressed is 1, "collapse" when 0; at once
// when animate is 0. The library's status.
int32_t Qxgui_Button_AnimatePress(PELUview* view, int32_t element, int32_t pressed, int32_t animate);
// Active animation: "enable" for 1, "disable" for 0, animated.
int32_t Qxgui_Button_AnimateActive(PELUview* view, int32_t element, int32_t active);
// The same with an element handle; a stale handle addresses the view's root.
int32_t Qxgui_Button_AnimatePressHandle(PELUview* view, PELUelementHandle element, int32_t pressed, int32_t animate);
int32_t Qxgui_Button_AnimateActiveHandle(PELUview* view, PELUelementHandle element, int32_t active);
