#pragma once
// Widgets that keep a row of up to eight texts inside their box:
// "font-resize" steps the largest font sizes down one step at a time until
// the row has room (or every text is at its minimum); "text-resize" gives each
// text a share of the width by priority class and shrinks it into its share.
// Both then show the texts that have room, cut the one at the edge and hide
// the rest, and refit when a text's width changes by more than a tolerance.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

constexpr uint32_t QX_FIT_TEXTS = 8;
constexpr int16_t QX_FIT_UNKNOWN = static_cast<int16_t>(0x8000);
constexpr int32_t QX_FIT_NOT_TEXT = -32768;

struct tQxFontResizeText {
    int32_t element;  // 0x80000000 unused
    int16_t size;
    int16_t width;
};
// "font-resize" private data ("data-size" 80).
struct FontResizeCb {
    tQxFontResizeText texts[QX_FIT_TEXTS];
    int16_t minimum_total;
    int16_t total;
    int16_t available;
    uint16_t tolerance;
    int16_t largest;
    int16_t next;
    uint8_t loaded;
    uint8_t width_follows_text;
    uint8_t unused[2];
};
static_assert(sizeof(FontResizeCb) == 80, "font-resize data-size");

struct tQxTextResizeText {
    int32_t element;   // 0x80000000 unused
    int16_t priority;  // 1, 2 or 0
    int16_t width;
    int16_t size;
    int16_t offset;
};
// "text-resize" private data ("data-size" 112).
struct TextResizeCb {
    tQxTextResizeText texts[QX_FIT_TEXTS];
    int16_t priority1_sum;
    int16_t priority2_sum;
    int16_t fixed_sum;
    int16_t total;
    int16_t available;
    int16_t priority1_tolerance;
    int16_t priority2_tolerance;
    uint8_t unused[2];
};
static_assert(sizeof(TextResizeCb) == 112, "text-resize data-size");

int32_t FontResizeWidgetEventHandler(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                     int64_t value, int64_t first, int64_t second);
int32_t TextResizeWidgetEventHandler(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                     int64_t value, int64_t first, int64_t second);

// The width of the element's whole text at `size` (0x8000: its own size);
// -32768 for an element that is not a text.
int32_t FontResizeWidget_GetTextWidth(PELUview* view, int32_t element, int32_t size);
// Steps the sizes down until the row fits and places the texts; 0 or the error.
int32_t FontResizeWidget_Resize(PELUview* view, int32_t widget, FontResizeCb* cb);
void FontResizeWidget_SetTextAttributes(PELUview* view, int32_t widget, FontResizeCb* cb);

// The width at the size last written (when asked) or at the own size, and the
// pixel offset; 0, or 22 for an element that is not a text.
int32_t TextResizeWidget_GetTextWidth(PELUview* view, int32_t element, bool written, int32_t* width, int32_t* offset);
int32_t TextResizeWidget_Layout(PELUview* view, int32_t widget, TextResizeCb* cb);
int32_t TextResizeWidget_ResizeTextToWidth(PELUview* view, TextResizeCb* cb, int16_t priority);
void TextResizeWidget_SetTextAttributes(PELUview* view, TextResizeCb* cb);
