// Smallest bodies of the canvas text until the text drawing lands.
#include "source/pelu/libpelu/svgml/canvas_text_pending.h"

// Accepts text drawing requests without putting anything on the canvas. The three draw functions
// ignore their arguments and return 0, so a caller goes on as after a successful draw; the
// bidirectional one gets its result by forwarding to the plain text area function. The run lookup
// treats the remaining range as a single run with colour and brightness 0.
int32_t draw_canvas_text(PELUcanvas* canvas, int16_t layer, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                         const PELUcanvasText* text) {
    (void)canvas;
    (void)layer;
    (void)x;
    (void)y;
    (void)width;
    (void)height;
    (void)text;
    return 0;
}

int32_t draw_canvas_textarea(PELUcanvas* canvas, int16_t layer, uint32_t x, uint32_t y, uint32_t width,
                             uint32_t height, const PELUcanvasTextArea* text) {
    (void)canvas;
    (void)layer;
    (void)x;
    (void)y;
    (void)width;
    (void)height;
    (void)text;
    return 0;
}

int32_t draw_canvas_bidi_textarea(PELUcanvas* canvas, int16_t layer, uint32_t x, uint32_t y, uint32_t width,
                                  uint32_t height, const PELUcanvasTextArea* text, void* layout) {
    (void)layout;
    return draw_canvas_textarea(canvas, layer, x, y, width, height, text);
}

int32_t get_canvas_text_run(PELUcanvas* canvas, uint8_t visibility, int32_t position, int32_t end, int32_t count,
                            const PELUtextRun* runs, int32_t* cursor, uint32_t* colour, int32_t* brightness) {
    (void)canvas;
    (void)visibility;
    (void)count;
    (void)runs;
    (void)cursor;
    if (colour != nullptr) *colour = 0;
    if (brightness != nullptr) *brightness = 0;
    // Position 3 with end 10 gives 7; a position at or past end gives 0, not a negative count.
    return end > position ? end - position : 0;
}
