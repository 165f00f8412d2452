#pragma once
// The 2D canvas: the drawing layer between the document walk and the renderer.
// It keeps a stack of 16 drawing contexts that mirror the nesting of container
// elements, each with its box, pen, inherited style, transform, clip rectangle,
// layer, renderer filters and image effects. One canvas per glue context, used
// on the application thread that draws.
#include <cstdint>

#include "source/pelu/libpelu/glue/glue_common.h"

struct PELUgraphics;

// Value markers of canvas arguments.
constexpr uint32_t PELU_CANVAS_UNSET = 0x80000000u;
constexpr uint32_t PELU_CANVAS_INHERIT = 0xC0000000u;
constexpr uint32_t PELU_CANVAS_COLOUR_NONE = 0xE0000000u;
constexpr uint8_t PELU_CANVAS_UNSET8 = 0x80;
constexpr uint8_t PELU_CANVAS_INHERIT8 = 0xC0;
constexpr uint8_t PELU_CANVAS_NONE8 = 0xE0;
constexpr uint16_t PELU_CANVAS_UNSET16 = 0x8000;
constexpr int32_t PELU_CANVAS_ONE = 0x10000;
constexpr int32_t PELU_CANVAS_CONTEXTS = 16;
constexpr uint8_t PELU_DISPLAY_INLINE = 2;

// Canvas flags.
constexpr uint8_t PELU_CANVAS_SELECTING = 1u << 0;
constexpr uint8_t PELU_CANVAS_LAYER_FILTER = 1u << 1;  // drawing into a surface
constexpr uint8_t PELU_CANVAS_ALPHA_FILTER = 1u << 2;  // drawing an alpha mask

// Clip flags of a context.
constexpr uint8_t PELU_CLIP_TRANSLATED = 1u << 0;
constexpr uint8_t PELU_CLIP_RENDERER = 1u << 1;  // this context set the renderer clip
constexpr uint8_t PELU_CLIP_VALID = 1u << 2;     // the clip rectangle holds
constexpr uint8_t PELU_CLIP_WHOLE = 1u << 3;     // the clip covers the whole canvas

// An image effect run over a context's surface; type 8 blurs.
struct PELUcanvasEffect {
    int32_t radius;
    int32_t steps;
    float cosine;
    float sine;
    int32_t type;
    int32_t reserved;
};
static_assert(sizeof(PELUcanvasEffect) == 24, "effect record layout");

struct PELUcanvasContext {
    int32_t width, height, depth;
    int32_t pen_x, pen_y, pen_z;
    int32_t scale_x, scale_y, scale_z;               // 16.16
    int32_t rotation_angle, axis_x, axis_y, axis_z;  // 16.16
    int16_t angle;                                   // running start angle of arcs, degrees
    uint8_t clip_flags;
    uint8_t front_face;  // 1 or 2
    uint8_t display;
    uint8_t visibility;
    int16_t font_flags;
    int16_t layer;
    uint16_t filters;
    int64_t surface;       // -1: the screen
    int32_t brightness;    // 16.16
    int32_t opacity;       // 16.16
    int32_t fill_opacity;  // 16.16
    uint32_t fill;
    const char* font_family;
    int16_t font_size, min_font_size, font_step_size, line_increment;
    uint8_t overflow_visible;
    int32_t clip_left, clip_top, clip_right, clip_bottom;
    float saved_matrix[16];
    PELUcanvasEffect effects[2];
    int32_t effect_count;
};
static_assert(sizeof(PELUcanvasContext) == 240, "canvas context layout");

// One styled run of a text element (8.8 factors).
struct PELUtextRun {
    int16_t length;
    int16_t start;
    int16_t next;
    int16_t brightness;
    int16_t opacity;
    int16_t fill_opacity;
    uint32_t fill;
};
static_assert(sizeof(PELUtextRun) == 16, "text run layout");
constexpr int32_t PELU_CANVAS_TEXT_RUNS = 8;

struct PELUcanvas {
    PELUglueContext* glue;
    int32_t width, height, depth;
    int32_t viewport_dx, viewport_dy;
    int16_t rendering_layer;
    uint8_t flags;
    int32_t index;
    PELUcanvasContext contexts[PELU_CANVAS_CONTEXTS];
    PELUtextRun runs[PELU_CANVAS_TEXT_RUNS];
};
static_assert(sizeof(PELUcanvas) == 4008, "canvas record layout");

constexpr int32_t PELU_MEM_CANVAS = 6;

// Lifecycle.
PELUcanvas* create_canvas(PELUglueContext* glue, int32_t width, int32_t height, int32_t depth, int32_t dx, int32_t dy);
int32_t delete_canvas(PELUcanvas* canvas);
int32_t reset_canvas(PELUcanvas* canvas);
int32_t resize_canvas(PELUcanvas* canvas, int32_t width, int32_t height, int32_t depth, int32_t dx, int32_t dy);
// The canvas's width and height; 22 without a canvas.
int32_t get_canvas_size(PELUcanvas* canvas, int32_t* width, int32_t* height);
int32_t clear_canvas(PELUcanvas* canvas, uint32_t colour);
int32_t prepare_canvas(PELUcanvas* canvas, int32_t value);
int32_t finish_canvas_frame(PELUcanvas* canvas);

// The context stack.
PELUcanvasContext* get_canvas_context(PELUcanvas* canvas);
int32_t push_canvas_context(PELUcanvas* canvas);
int32_t pop_canvas_context(PELUcanvas* canvas);
int32_t set_canvas_box(PELUcanvas* canvas, uint32_t x, uint32_t y, uint32_t width, uint32_t height, int32_t overflow);
int32_t translate_canvas(PELUcanvas* canvas, uint32_t x, uint32_t y, uint32_t z);
int32_t rotate_canvas(PELUcanvas* canvas, int32_t angle, int32_t x, int32_t y, int32_t z);
int32_t scale_canvas(PELUcanvas* canvas, int32_t sx, int32_t sy, int32_t sz);
// Factors in 16.16 with the unset and inherit markers; display and visibility 8-bit.
int32_t set_canvas_color(PELUcanvas* canvas, uint8_t display, uint8_t visibility, int32_t brightness, int32_t opacity,
                         uint32_t fill, int32_t fill_opacity);
int32_t set_canvas_font(PELUcanvas* canvas, const char* family, int16_t size, int16_t min_size, int16_t step_size,
                        int16_t line_increment, uint8_t weight, uint8_t decoration, uint8_t transform,
                        uint8_t writing_mode);
int32_t set_canvas_layer(PELUcanvas* canvas, int16_t layer);
int32_t set_canvas_rendering_layer(PELUcanvas* canvas, int16_t layer);
int32_t get_canvas_layer(PELUcanvas* canvas);
// True when an element of the layer is drawn in the current pass.
bool is_canvas_layer_drawn(PELUcanvas* canvas, int16_t layer);

// Filters: both return the bits they changed.
int32_t enable_canvas_filters(PELUcanvas* canvas, uint16_t filters);
int32_t disable_canvas_filters(PELUcanvas* canvas, uint16_t filters);

// Effects and surfaces.
int32_t add_canvas_effect(PELUcanvas* canvas, const PELUcanvasEffect* effect);
int32_t apply_canvas_effects(PELUcanvas* canvas, int32_t surface);
int32_t new_canvas_surface(PELUcanvas* canvas);
int32_t set_canvas_surface(PELUcanvas* canvas, int32_t surface, int32_t clear);
int32_t retain_canvas_surface(PELUcanvas* canvas, int32_t surface);
int32_t release_canvas_surface(PELUcanvas* canvas, int32_t surface);
int32_t invalidate_canvas_surface(PELUcanvas* canvas, int32_t surface);

// Clipping and visibility.
int32_t reset_canvas_clip(PELUcanvas* canvas);
// True when the rectangle lies outside the clip rectangle or off the display.
bool resolve_canvas_rect(PELUcanvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h);

// Selection.
int32_t begin_canvas_selection(PELUcanvas* canvas, int32_t x, int32_t y);
int32_t end_canvas_selection(PELUcanvas* canvas);
bool is_canvas_selecting(PELUcanvas* canvas);
int32_t set_canvas_select_name(PELUcanvas* canvas, intptr_t name);
int32_t push_canvas_name(PELUcanvas* canvas, intptr_t name);
intptr_t get_canvas_selection(PELUcanvas* canvas, int32_t index, intptr_t fallback);

// Length helpers shared by the drawing operations.
// pixels + percentage x reference / 100.
int32_t resolve_canvas_length(uint32_t length, int32_t reference);
inline bool is_canvas_relative(uint32_t length) { return (length >> 28) == 2; }
// A position by the pen rule: reset unless relative, then pen + value; the pen
// keeps the result's base.
int32_t resolve_canvas_position(uint32_t length, int32_t reference, int32_t* pen);
// 8.8 element factor to the canvas's 16.16 with its markers.
int32_t canvas_factor_from_short(uint16_t value);
PELUgraphics* get_canvas_graphics(PELUcanvas* canvas);
