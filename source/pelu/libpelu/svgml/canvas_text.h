#pragma once
// Canvas text: one line of a "text" or "textArc" element, shrunk to its width and
// cut with an ellipsis, a text area broken into lines, and a text area laid out
// by the bidirectional text layout. The glyphs are drawn by the renderer.
#include <cstdint>

#include "source/pelu/libpelu/svgml/canvas.h"

// Style and content of one text line. Unset and inherit values take the
// current context's.
struct PELUcanvasText {
    uint32_t radius;       // PELUlength; unset for straight text
    uint32_t start_angle;  // PELUlength
    uint8_t display;
    uint8_t visibility;
    const char* font_family;  // "" takes the context's
    int16_t font_size, min_font_size, font_step_size;
    uint8_t font_weight, text_decoration, text_transform;
    int16_t letter_spacing;
    uint8_t text_overflow, text_anchor, writing_mode;
    // The measurements kept in the element record (i16 each, 0x8000 unset): the
    // measured width at cache, the font size in use at cache_size (when null,
    // right after the width).
    uint8_t* cache;
    int32_t run_count;
    const PELUtextRun* runs;
    const char* text;
    int32_t length;  // bytes of text
    uint8_t* cache_size;
};

// Style and content of a text area.
struct PELUcanvasTextArea {
    uint8_t display;
    uint8_t visibility;
    const char* font_family;
    int16_t font_size;
    uint8_t font_weight, text_decoration, text_transform;
    int16_t letter_spacing;
    uint8_t text_overflow, text_anchor, display_align, writing_mode;
    int16_t baseline, line_increment, rows;
    int32_t run_count;
    const PELUtextRun* runs;
    const char* text;
    int32_t length;
    void* layout_cache;  // the element's line cache, or NULL
};

int32_t draw_canvas_text(PELUcanvas* canvas, int16_t layer, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                         const PELUcanvasText* text);
int32_t draw_canvas_textarea(PELUcanvas* canvas, int16_t layer, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                             const PELUcanvasTextArea* text);
// The same inputs plus the element's text layout object.
int32_t draw_canvas_bidi_textarea(PELUcanvas* canvas, int16_t layer, uint32_t x, uint32_t y, uint32_t width,
                                  uint32_t height, const PELUcanvasTextArea* text, void* layout);
// How many characters from position (up to end) belong to one run, with that
// run's paint colour and brightness; cursor keeps the walk's place.
int32_t get_canvas_text_run(PELUcanvas* canvas, uint8_t visibility, int32_t position, int32_t end, int32_t count,
                            const PELUtextRun* runs, int32_t* cursor, uint32_t* colour, int32_t* brightness);
