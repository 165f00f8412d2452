#pragma once
// Drawing contexts of "canvas" elements: a script-style drawing interface bound
// to one canvas element. Retained contexts append elements to a private
// document that is drawn before the canvas element's children on every frame
// until reset; immediate contexts draw at once, only while that very canvas
// element is being drawn (inside its draw callback).
#include <cstdint>

#include "source/pelu/libpelu/svgml/svgml.h"

// Pixels handed in by a caller that owns them; type 8, 0x565 or 0x8888.
struct PELUtextureRecord {
    uint32_t type;
    uint32_t bytes_per_row;
    uint32_t width;
    uint32_t height;
    const void* pixels;
};

constexpr int32_t PELU_DRAWING_STATES = 16;
constexpr int32_t PELU_MEM_DRAWING_CONTEXT = 11;
constexpr uint32_t PELU_DRAWING_PATH_BYTES = 1512;

struct PELUdrawingState {
    uint32_t fill;
    int16_t fill_opacity;  // 8.8
    uint16_t line_width;
    uint8_t line_cap;
    uint16_t font_family;   // name id in the private document; 0 the default
    const char* font_text;  // immediate drawing; "" the default
    int16_t font_size;
    PELUelementHandle push_group;  // the group this state's push opened
    float matrix[16];              // immediate mode: the renderer's matrix at the push
};

struct PELUdrawingContext {
    PELUdrawingContext* next;
    PELUview* view;
    PELUelementHandle element;  // persistent handle of the canvas element
    PELUview* private_view;     // retained mode's document, NULL in immediate mode
    PELUelementHandle group;    // where retained elements go; 0 the top
    PELUdrawingState states[PELU_DRAWING_STATES];
    uint8_t path[PELU_DRAWING_PATH_BYTES];
    uint8_t state_index;
};

PELUdrawingContext* get_drawing_context(PELUview* view, PELUelementHandle element, int32_t immediate);
int32_t drawing_context_reset(PELUdrawingContext* context);
int32_t drawing_context_fill_rect(PELUdrawingContext* context, float x, float y, float w, float h);
int32_t drawing_context_fill_circle(PELUdrawingContext* context, float cx, float cy, float r);
int32_t drawing_context_draw_line(PELUdrawingContext* context, float x1, float y1, float x2, float y2);
int32_t drawing_context_draw_arc(PELUdrawingContext* context, float x, float y, float w, float h, float start,
                                 float sweep);
int32_t drawing_context_draw_image(PELUdrawingContext* context, const char* path, float x, float y, float w, float h);
int32_t drawing_context_draw_texture(PELUdrawingContext* context, const PELUtextureRecord* texture, float x, float y,
                                     float w, float h);
int32_t drawing_context_draw_text(PELUdrawingContext* context, const char* text, float x, float y);
int32_t drawing_context_stroke(PELUdrawingContext* context);
int32_t drawing_context_push_state(PELUdrawingContext* context);
int32_t drawing_context_pop_state(PELUdrawingContext* context);
int32_t drawing_context_translate(PELUdrawingContext* context, float x, float y);
int32_t drawing_context_scale(PELUdrawingContext* context, float sx, float sy);
int32_t drawing_context_rotate(PELUdrawingContext* context, float angle);

// The document walk: draws the private documents of the canvas element's
// retained contexts.
int32_t draw_svgml_drawing_contexts(PELUview* view, PELUelementOffset canvas_element);
// Deletes every drawing context of the document with its private document.
void delete_svgml_drawing_contexts(PELUview* view);
