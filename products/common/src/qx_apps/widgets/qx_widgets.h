#pragma once
// The product's widget types: the 75-row type table that the UI library
// searches by name, and the steps every product widget handler shares.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

constexpr uint32_t QX_WIDGET_TYPES = 75;
// Display values widgets write to show and hide their parts.
constexpr uint32_t QX_WIDGET_SHOWN = 2;
constexpr uint32_t QX_WIDGET_HIDDEN = 224;
// Markup event codes the product handlers use.
constexpr uint32_t QX_EV_MOUSEMOVE = 5;
constexpr uint32_t QX_EV_MOUSEDOWN = 6;
constexpr uint32_t QX_EV_MOUSEUP = 7;
constexpr uint32_t QX_EV_LONGTAP = 11;
constexpr uint32_t QX_EV_LOAD = 35;
constexpr uint32_t QX_EV_UNLOAD = 36;
constexpr uint32_t QX_EV_RELOAD = 37;
constexpr uint32_t QX_EV_ANIMATIONSTART = 42;
constexpr uint32_t QX_EV_ANIMATIONEND = 43;
constexpr uint32_t QX_EV_ANIMATIONITERATION = 44;
constexpr uint32_t QX_EV_TIMER = 50;
constexpr uint32_t QX_EV_SETSIZE = 54;
constexpr uint32_t QX_EV_SETSTATE = 55;
constexpr uint32_t QX_EV_SETVALUE = 56;
constexpr uint32_t QX_EV_GETVALUE = 57;

struct tQxWidgetTypeTable {
    const PELUwidgetType* rows;
    uint32_t count;
};
// The product rows, sorted by name in byte order.
const tQxWidgetTypeTable& Qx_Widgets_Types();
// Hands the product rows and the three product class rows to the UI library
// (start-up, before any view loads); 0, or the library's refusal.
int32_t Qx_Widgets_Install();

// The shared opening steps of a product handler: a mouse move ends at once
// (result 0); an element that is not an svg or use element, or whose data-size
// is not `size` (when `size` is not 0), is reported with the handler's `name`
// and ends with 22. True when the handler goes on.
bool Qx_Widget_Begin(PELUview* view, int32_t element, uint32_t code, const char* name, uint32_t size, int32_t* result);
// True when the element is an svg or use element.
bool Qx_Widget_IsWidgetElement(PELUview* view, int32_t element);
// The element's data-size (0 when none) and its private data block (null when none).
uint32_t Qx_Widget_DataSize(PELUview* view, int32_t element);
uint8_t* Qx_Widget_Data(PELUview* view, int32_t element);

// Text measuring for the widgets that fit text to a width: the application's
// fonts, or a measurer a test installs (null restores the fonts). The width
// in pixels of `length` bytes of `text`.
using tQxWidgetTextMeasurer = int32_t (*)(const char* family, uint32_t size, uint32_t flags, const char* text,
                                          int32_t length);
void Qx_Widget_SetTextMeasurer(tQxWidgetTextMeasurer measurer);
int32_t Qx_Widget_TextWidth(PELUview* view, const char* family, uint32_t size, uint32_t flags, const char* text,
                            int32_t length);
