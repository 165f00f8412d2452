#pragma once
// Steps the text widgets share (text fitting, animated texts, the small
// footer): finding a part by class, reading and writing a text element's
// content, font size, box width and text width, and measuring its text at a
// font size, also shrunk step by step into a width budget.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

constexpr int16_t QX_TEXT_UNKNOWN = static_cast<int16_t>(0x8000);

// The first element below root (document order, root excluded) whose class
// text holds `cls` as one of its words; PELU_REF_UNDEFINED when none.
int32_t Qx_Text_FindClass(PELUview* view, int32_t root, const char* cls);
// True when the element's class text holds `cls` as a word.
bool Qx_Text_HasClass(PELUview* view, int32_t element, const char* cls);
// True when the class text contains `part` anywhere.
bool Qx_Text_ClassContains(PELUview* view, int32_t element, const char* part);

// The text held by a text element ("" and length 0 for others).
const char* Qx_Text_Held(PELUview* view, int32_t element, int32_t* length);
// True when the element holds exactly these bytes.
bool Qx_Text_Holds(PELUview* view, int32_t element, const char* text, int32_t length);
// Writes a text through the default handling ("settext", at glueGetTicks time).
int32_t Qx_Text_Set(PELUview* view, int32_t owner, int32_t element, const char* text, int32_t length);

// The inherited font size, minimum size and step (the size itself and 0 when unknown).
int32_t Qx_Text_FontSize(PELUview* view, int32_t element);
int32_t Qx_Text_MinFontSize(PELUview* view, int32_t element);
int32_t Qx_Text_StepSize(PELUview* view, int32_t element);
// The element's own record fields.
void Qx_Text_SetFontSize(PELUview* view, int32_t element, int32_t size);
void Qx_Text_SetBoxWidth(PELUview* view, int32_t element, int32_t width);
void Qx_Text_SetTextWidth(PELUview* view, int32_t element, int32_t width);
void Qx_Text_SetX(PELUview* view, int32_t element, int32_t x);
// The horizontal offset when it is a pixel length, else 0.
int32_t Qx_Text_PixelX(PELUview* view, int32_t element);

// A text's own font size, kept while a widget writes fitted sizes into the
// field drawing reads (one table per UI thread; a size written by someone
// else becomes the own size again).
int32_t Qx_Text_OwnFontSize(PELUview* view, int32_t element);
// Writes a fitted size and remembers it.
void Qx_Text_WriteFittedSize(PELUview* view, int32_t element, int32_t size);
// The size last written by a widget, or the own size.
int32_t Qx_Text_WrittenFontSize(PELUview* view, int32_t element);
// Writes a fitted size and keeps the text's width at that size beside it.
void Qx_Text_WriteFitted(PELUview* view, int32_t element, int32_t size, int32_t width);
// True while a fitted size written by a widget is in force, with that size and
// the width kept with it (QX_TEXT_UNKNOWN when the writer kept none).
bool Qx_Text_Fitted(PELUview* view, int32_t element, int32_t* size, int32_t* width);

// The width of the element's whole text at a font size (its family and style).
int32_t Qx_Text_WidthAt(PELUview* view, int32_t element, int32_t size);
// Shrinks from `size` by `step` down to `min` until the text fits `budget`:
// the width at the size reached, which is written to *size_out.
int32_t Qx_Text_FitBox(PELUview* view, int32_t element, int32_t budget, int32_t size, int32_t min, int32_t step,
                       int32_t* size_out);
