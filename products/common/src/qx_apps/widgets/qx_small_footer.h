#pragma once
// "small-footer": one line of an optional icon (class "image"), a prefix, a
// text and a unit (classes "prefix", "text", "unit") inside the footer's box,
// the three texts shrunk in proportion when they lack room; setters for
// applications. "small-header": the default handling only.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

constexpr int32_t QX_FOOTER_MARGIN = 6;
constexpr int32_t QX_FOOTER_ICON_WIDTH = 32;
constexpr int32_t QX_FOOTER_TEXT_X_WITH_ICON = 44;

int32_t SmallFooterWidgetEventHandler(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                      int64_t value, int64_t first, int64_t second);
int32_t SmallHeaderWidgetEventHandler(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                      int64_t value, int64_t first, int64_t second);
// Lays the parts out; 0, or 22 for a missing or wrong part.
int32_t SmallFooterWidgetAdjust(PELUview* view, int32_t widget);
// Sets the text of the part of that class (a length of 0x80000000: up to
// the terminator) and lays the footer out again; 0 or the error.
int32_t SmallFooterWidget_SetElementText(PELUview* view, int32_t widget, const char* cls, int32_t length,
                                         const char* text);
// Setters by widget offset (0 for none) and by element handle; a null view is fatal.
int32_t SmallFooterWidget_SetPrefix(PELUview* view, int32_t widget, int32_t length, const char* text);
int32_t SmallFooterWidget_SetText(PELUview* view, int32_t widget, int32_t length, const char* text);
int32_t SmallFooterWidget_SetUnit(PELUview* view, int32_t widget, int32_t length, const char* text);
int32_t SmallFooterWidget_SetPrefixByHandle(PELUview* view, PELUelementHandle widget, int32_t length, const char* text);
int32_t SmallFooterWidget_SetTextByHandle(PELUview* view, PELUelementHandle widget, int32_t length, const char* text);
int32_t SmallFooterWidget_SetUnitByHandle(PELUview* view, PELUelementHandle widget, int32_t length, const char* text);
