#pragma once
// Labels and text areas that size themselves to their text, and the UTF-8
// routines that turn a text by one character.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// The byte length of the character at `bytes` (length > 0: the bytes available
// from there) or of the one ending just before it (length < 0: the bytes
// available before it); 0 after reporting 22 when no whole character is there.
int32_t utf8_char_length(const uint8_t* bytes, int32_t length);
// Moves the first character of the buffer to its end; its byte length, or 0.
int32_t rotate_text_left(uint8_t* buffer, int32_t length);
// Moves the character ending at `position` to the start; its byte length, or 0.
int32_t rotate_text_right(uint8_t* buffer, int32_t position);

// "dynamic-text": a label whose width follows the text element "text" below it;
// its parent is told with "setsize" when the width changes.
int32_t dynamic_text_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1,
                           int64_t w2, int64_t w3);
// "dynamic-textarea": a text area (id "text") shown whole or collapsed to
// "value" lines; a click toggles it, "setstate" 24/25 expands or collapses it,
// and the parent hears "expand"/"collapse" and "setsize".
int32_t dynamic_textarea_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1,
                               int64_t w2, int64_t w3);
// The height of the widget's text laid out with at most `lines` lines (0x8000:
// no limit; 0 at a limit of 0 or below, and when the widget is not shown).
int32_t dynamic_textarea_height(PELUview* view, int32_t widget, int32_t lines);
