#pragma once
// Texts that animate a change: "marquee-text-widget" scrolls a text wider than
// its box in an endless loop (a "group" holding the "text", a "separator" and
// a "copy" that follows it), "highlight-text" changes its text when the
// markup's "highlight-anim" begins, and "text-toggle" swaps the previous and
// the new text ("value-1", "value-2") with select and unselect animations.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// The marquee's private data ("data-size" 16).
struct MarqueeTextCb {
    uint32_t start;    // glueGetTicks at which the loop began, 0 not begun
    int32_t distance;  // scroll distance in pixels, negative; 0 no scrolling
    uint32_t state;    // 26 enabled, 27 disabled
    uint32_t reserved;
};
constexpr uint32_t QX_MARQUEE_DATA_SIZE = 16;
constexpr int32_t QX_MARQUEE_DEFAULT_SPEED = 120;  // pixels per second
constexpr int64_t QX_MARQUEE_FIRST_DELAY_MS = 400;
constexpr int64_t QX_MARQUEE_STEP_MS = 10;
constexpr uint32_t QX_HIGHLIGHT_TEXT_DATA_SIZE = 4;

// The marquee's travel in tenths of a pixel after `elapsed_ms` at `speed`
// pixels per second: the whole pixels, times 10.
int64_t Qx_Marquee_Travel(uint32_t elapsed_ms, int32_t speed);
// The group's horizontal offset in tenths of a pixel, as last written.
int32_t Qx_Marquee_GroupOffset(PELUview* view, int32_t widget);

int32_t marquee_text_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                  int64_t value, int64_t first, int64_t second);
int32_t highlight_text_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                    int64_t value, int64_t first, int64_t second);
int32_t TextToggleWidgetEventHandler(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                     int64_t value, int64_t first, int64_t second);
int32_t HandleSetTextEvent(PELUview* view, int32_t source, int32_t element, int64_t time, int64_t length,
                           int64_t argument, int64_t text);
int32_t HandleGetTextEvent(PELUview* view, int32_t source, int32_t element, int64_t time, int64_t size,
                           int64_t length_out, int64_t buffer);
