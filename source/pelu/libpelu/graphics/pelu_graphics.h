#pragma once
// The UI library's OpenGL renderer context, one per application, kept in the
// glue context's graphics slot: its shader programs, the fixed geometry every
// shape is drawn from, the model-view stack, clipping, selection, surfaces and
// texture slots. Every call runs on the application's thread under the window
// shell's GL lock.
#include <cstdint>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"

constexpr int32_t PELU_GRAPHICS_STACK_DEPTH = 16;
constexpr int32_t PELU_GRAPHICS_HIT_STACK = 30;
constexpr int32_t PELU_GRAPHICS_PROGRAMS = 3;
constexpr int32_t PELU_GRAPHICS_LOCATIONS = 26;
constexpr int32_t PELU_GRAPHICS_GEOMETRIES = 9;
constexpr int32_t PELU_GRAPHICS_SURFACES = 8;
constexpr int32_t PELU_GRAPHICS_TEXTURE_SLOTS = 51;
constexpr int32_t PELU_GLYPH_BATCH_VERTICES = 128;
constexpr int32_t PELU_GLYPH_BATCH_INDICES = 192;
// Device pixels per logical pixel of the display, and of a surface.
constexpr int32_t PELU_DISPLAY_SCALE = 4;
constexpr int32_t PELU_SURFACE_SCALE = 8;
// 16.16 fixed point one.
constexpr int32_t PELU_FIXED_ONE = 0x10000;
// An undefined 32-bit value (sizes of the clip rectangle, surface handles).
constexpr int32_t PELU_UNDEFINED = static_cast<int32_t>(0x80000000u);

// Shader types: the shader_type uniform, each selecting one program.
enum : int32_t {
    SOLID_SHADER = 0,
    SOLID_SHAPING_SHADER = 1,
    TEXTURED_IMAGE_SHADER = 2,
    TEXTURED_ALPHA_SHADER = 3,
    TEXTURED_SURFACE_SHADER = 4,
    GRADIENT_SHADER = 5,
    GRADIENT_SHAPING_SHADER = 6,
    EFFECT_COPY_SHADER = 7,
    EFFECT_BLUR_SHADER = 8,
};

// Gradient types; the markup's "radial", "linear" and "bilinear" arrive as 'A', 'B', 'C'.
enum : int32_t {
    NO_GRADIENT = 64,
    RADIAL_GRADIENT = 65,
    LINEAR_GRADIENT = 66,
    BILINEAR_GRADIENT = 67,
};

// Geometry buffers.
enum : int32_t {
    PELU_GEOMETRY_QUAD = 0,           // unit quad, texture coordinates -0.5..0.5
    PELU_GEOMETRY_TEXTURED_QUAD = 1,  // unit quad, texture coordinates 0..1
    PELU_GEOMETRY_ROUNDED_RECT = 2,
    PELU_GEOMETRY_CIRCLE = 3,
    PELU_GEOMETRY_RING = 4,
    PELU_GEOMETRY_GLYPHS_A = 5,
    PELU_GEOMETRY_GLYPHS_B = 6,
    PELU_GEOMETRY_STROKE_A = 7,
    PELU_GEOMETRY_STROKE_B = 8,
};

// The 36-byte vertex of every geometry buffer.
struct PELUvertex {
    float x, y, z;
    float spare;
    float s, t;
    float nx, ny, nz;
};
static_assert(sizeof(PELUvertex) == 36, "a vertex is 36 bytes");

struct PELUgeometry {
    uint32_t vertex_buffer;
    uint32_t index_buffer;
    int32_t index_count;
    // The fixed geometry keeps a copy of what it uploaded, so its shapes can
    // join a batch; null for the buffers filled per draw.
    PELUvertex* vertices;
    uint16_t* indices;
};

// The per-draw uniform record every primitive builds on its stack.
struct PELUdrawState {
    float texture_transform[9];  // 3 x 3, column-major
    uint32_t colour;             // 0xAABBGGRR
    int32_t brightness;          // 16.16
    int32_t gradient_type;       // NO_GRADIENT: the gradient uniforms are not loaded
    float gradient_x1, gradient_x2, gradient_y1, gradient_y2;
    uint32_t gradient_colours[4];
    float shaping_weight[2];
    float effect_parameter[4];
    float effect_pixel_size[2];
};

// One offscreen surface slot.
struct PELUsurface {
    int64_t handle;  // owner; 0xFFFFFFFF80000000 for a slot never used
    int16_t use_count;
    int32_t requested_width, requested_height;
    int32_t allocated_width, allocated_height;
    uint32_t texture;
};

// One texture slot; cache slot n uses texture slot n, slot 0 is the scratch slot.
struct PELUtextureSlot {
    int32_t content_id;
    int32_t internal_format;  // 0: nothing allocated yet
    int32_t allocated_width, allocated_height;
    uint32_t texture;
};
static_assert(sizeof(PELUtextureSlot) == 20, "a texture slot is 20 bytes");

// The values a program last received, so a draw sends only what changed:
// uniforms live in the program object, which no other code touches.
struct PELUuniformCache {
    uint8_t known;  // 0 until the program's first draw
    int32_t shader_type, clipping, brightness;
    uint32_t colour;
    float projection[16], modelview[16], pretransform[16];
    float texture_transform[9];
    float clip_planes[4][4];
    float shaping_weight[2];
};

// A built-in program compiled once more with one shader type and one clipping
// state fixed, so the driver's compiler drops every branch the draw cannot
// take: the software driver otherwise shades each branch's texture fetches for
// every pixel. Built on first use; a failure leaves the general program in use.
struct PELUprogramVariant {
    int32_t state;  // 0 not tried, 1 built, -1 failed
    uint32_t program;
    int32_t locations[PELU_GRAPHICS_LOCATIONS];
    PELUuniformCache cache;
};
// Variants of shader types 0 to 7, unclipped and clipped.
constexpr int32_t PELU_GRAPHICS_VARIANTS = 16;
// Coarser rings (every 2, 4 and 8 degrees) for arcs too small to show the
// one-degree ring's steps.
constexpr int32_t PELU_GRAPHICS_COARSE_RINGS = 3;
inline constexpr int32_t PELU_COARSE_RING_STEPS[PELU_GRAPHICS_COARSE_RINGS] = {2, 4, 8};
// Rounded rectangles with 2, 4 and 8 steps per corner, for corners too small to
// show the 18 steps of the fixed one.
constexpr int32_t PELU_GRAPHICS_COARSE_CORNERS = 3;
inline constexpr int32_t PELU_COARSE_CORNER_STEPS[PELU_GRAPHICS_COARSE_CORNERS] = {2, 4, 8};

// Solid shapes drawn one after another under the same clipping go out in one
// draw of plain triangles: each shape's vertices are copied once, with only
// what the batch program reads and the shape's number, its strip becomes the
// triangles it draws (the empty ones that only join strips are left out), and
// its placement (a scale and a translation), colour, brightness and shaping
// weight sit in a uniform array; so does its transform when the shapes of one
// draw have more than one.
constexpr int32_t PELU_BATCH_VERTICES = 8192;
constexpr int32_t PELU_BATCH_INDICES = 2 * PELU_BATCH_VERTICES;
constexpr int32_t PELU_BATCH_SHAPES = 128;
constexpr int32_t PELU_BATCH_SHAPE_VECTORS = 3;  // placement, colour, brightness and weight
constexpr int32_t PELU_BATCH_LOCATIONS = 11;
// The batch programs: one transform for the whole draw, or one per shape.
constexpr int32_t PELU_BATCH_KINDS = 2;
// Vertices of the largest fixed geometry (the one-degree ring): the shape's
// geometry indices map onto its copies in the batch through a table this long.
constexpr int32_t PELU_BATCH_REMAP = 720;

// A vertex of the batch: position, the shape's number, normal.
struct PELUbatchVertex {
    float x, y;
    float shape;
    float nx, ny;
};
static_assert(sizeof(PELUbatchVertex) == 20, "a batch vertex is 20 bytes");

// Once this many vertices have been drawn since the last flush, the driver is
// told to start rasterising them while later draws are still being submitted.
constexpr int32_t PELU_HAND_OFF_VERTICES = 4096;

struct PELUbatch {
    int32_t state;  // 0 not tried, 1 built, -1 failed: shapes are drawn one by one
    int32_t kinds;  // batch programs built: 1, or 2 when shapes may each have their own transform
    uint32_t programs[PELU_BATCH_KINDS][2];  // [kind][unclipped, clipped]
    int32_t locations[PELU_BATCH_KINDS][2][PELU_BATCH_LOCATIONS];
    uint32_t vertex_buffer;
    uint32_t index_buffer;
    // What the buffers were last given: a draw that fits sends as much again,
    // so the driver keeps the storage instead of making it anew.
    int32_t vertex_capacity;
    int32_t index_capacity;
    int32_t vertex_count;
    int32_t index_count;
    int32_t shape_count;
    int32_t clipping;
    int32_t transforms_differ;  // a shape's transform is not the first one's
    float modelview[16];        // the first shape's
    float clip_planes[4][4];
    uint32_t remap_serial;
    uint32_t remap_stamp[PELU_BATCH_REMAP];
    uint16_t remap[PELU_BATCH_REMAP];
    uint16_t placed[PELU_BATCH_VERTICES];  // the queued strip's vertices in the batch
    float shapes[PELU_BATCH_SHAPES][4 * PELU_BATCH_SHAPE_VECTORS];
    float modelviews[PELU_BATCH_SHAPES][16];
    PELUbatchVertex vertices[PELU_BATCH_VERTICES];
    uint16_t indices[PELU_BATCH_INDICES];
};

struct PELUgraphics {
    PELUglueContext* glue;  // owner; all memory comes from it
    int16_t width;          // logical display size in pixels (336 x 336 on this host)
    int16_t height;
    int16_t depth;  // perspective depth; 0 = orthographic
    int16_t vanishing_dx, vanishing_dy;
    uint8_t selection_mode;
    uint8_t clipped_away;  // selection: the point lies outside the clip rectangle
    int16_t selection_x, selection_y;
    int16_t hit_count;  // -1 after an overflow
    int32_t hit;
    intptr_t current_name;
    intptr_t hit_stack[PELU_GRAPHICS_HIT_STACK];
    float cached_mvp[16];
    float projection[16];
    int32_t matrix_dirty;
    int32_t stack_index;
    float modelview[PELU_GRAPHICS_STACK_DEPTH][16];
    uint32_t programs[PELU_GRAPHICS_PROGRAMS];
    int32_t locations[PELU_GRAPHICS_PROGRAMS][PELU_GRAPHICS_LOCATIONS];
    PELUgeometry geometry[PELU_GRAPHICS_GEOMETRIES];
    int32_t clipping_enabled;
    float clip_planes[4][4];
    uint32_t frame_buffer;
    int32_t last_surface_handle;
    PELUsurface surfaces[PELU_GRAPHICS_SURFACES];
    int32_t glyph_count;
    PELUvertex glyph_vertices[PELU_GLYPH_BATCH_VERTICES];
    uint16_t glyph_indices[PELU_GLYPH_BATCH_INDICES];
    uint32_t glyph_texture;
    uint32_t glyph_colour;
    int32_t glyph_brightness;
    int32_t glyph_buffer;   // PELU_GEOMETRY_GLYPHS_A or _B, alternating
    int32_t stroke_buffer;  // PELU_GEOMETRY_STROKE_A or _B, alternating
    int32_t effect_shader_type;
    float effect_parameter[4];
    float effect_pixel_size[2];
    int32_t texture_count;
    PELUtextureSlot* textures;
    // Speed-ups the renderer keeps for itself.
    PELUuniformCache caches[PELU_GRAPHICS_PROGRAMS];
    uint8_t variants_allowed[PELU_GRAPHICS_PROGRAMS];  // the built-in source is in use
    PELUprogramVariant variants[PELU_GRAPHICS_VARIANTS];
    PELUgeometry coarse_rings[PELU_GRAPHICS_COARSE_RINGS];
    PELUgeometry coarse_corners[PELU_GRAPHICS_COARSE_CORNERS];
    uint32_t sequence_indices;  // 0, 1, ... 65535, shared by every strip draw
    PELUbatch* batch;           // null: every shape is drawn on its own
};

// Locations of the uniforms and attributes, in lookup order.
enum : int32_t {
    PELU_LOC_A_POSITION = 0,
    PELU_LOC_A_TEX_COORD,
    PELU_LOC_A_NORMAL,
    PELU_LOC_PROJECTION,
    PELU_LOC_MODELVIEW,
    PELU_LOC_PRETRANSFORM,
    PELU_LOC_TEXTRANSFORM,
    PELU_LOC_SHADER_TYPE,
    PELU_LOC_ENABLE_CLIPPING,
    PELU_LOC_CLIP_PLANE_0,
    PELU_LOC_CLIP_PLANE_1,
    PELU_LOC_CLIP_PLANE_2,
    PELU_LOC_CLIP_PLANE_3,
    PELU_LOC_COLOR,
    PELU_LOC_BRIGHTNESS,
    PELU_LOC_TEX_SAMPLER,
    PELU_LOC_GRADIENT_TYPE,
    PELU_LOC_GRADIENT_POINT1,
    PELU_LOC_GRADIENT_POINT2,
    PELU_LOC_GRADIENT_COLOR1,
    PELU_LOC_GRADIENT_COLOR2,
    PELU_LOC_GRADIENT_COLOR3,
    PELU_LOC_GRADIENT_COLOR4,
    PELU_LOC_SHAPING_WEIGHT,
    PELU_LOC_EFFECT_PIXEL_SIZE,
    PELU_LOC_EFFECT_PARAMETER,
};

// Creates the renderer on the GL context the caller holds and stores it in the
// glue's graphics slot; null (reported) on failure. reserved must be 0.
PELUgraphics* create_graphics(PELUglueContext* glue, int32_t width, int32_t height, int32_t depth, int32_t dx,
                              int32_t dy, int32_t reserved);
int32_t delete_graphics(PELUgraphics* graphics);
// Projection, base model-view (turned by 180 degrees with option bit 26) and viewport.
int32_t set_graphics_viewport(PELUgraphics* graphics, int32_t width, int32_t height, int32_t depth, int32_t dx,
                              int32_t dy);
int32_t get_graphics_error(PELUgraphics* graphics);
int32_t finish_graphics_frame(PELUgraphics* graphics);
int32_t draw_geometry(PELUgraphics* graphics, int32_t shader_type, const PELUdrawState* state, const float* modelview,
                      const float* pretransform, const PELUgeometry* geometry);
// Draws nothing (and returns 0) when the range leaves the geometry's indices.
int32_t draw_geometry_range(PELUgraphics* graphics, int32_t shader_type, const PELUdrawState* state,
                            const float* modelview, const float* pretransform, const PELUgeometry* geometry,
                            int32_t first, int32_t count);
// Like draw_geometry_range, but a solid shape (SOLID_SHADER or
// SOLID_SHAPING_SHADER without gradient) of geometry that keeps its vertices
// joins the pending batch instead of being drawn at once.
int32_t queue_geometry_range(PELUgraphics* graphics, int32_t shader_type, const PELUdrawState* state,
                             const float* modelview, const float* pretransform, const PELUgeometry* geometry,
                             int32_t first, int32_t count);
// Draws the shapes any renderer still holds in its batch. Every draw that does
// not join a batch, every change of GL state a batch depends on, and the window
// shell before anyone reads, clears or presents the frame, call it first.
void flush_graphics_batch();
int32_t bind_shader_program(PELUgraphics* graphics, int32_t shader_type, const PELUdrawState* state,
                            const float* modelview, const float* pretransform);

// A draw state with identity texture transform, the colour and brightness and
// everything else zero (the gradient type NO_GRADIENT).
void init_graphics_draw_state(PELUdrawState* state, uint32_t colour, int32_t brightness);
// The top of the model-view stack.
float* graphics_modelview(PELUgraphics* graphics);
// Fills the next stroke buffer (alternating 7 and 8) and draws it as strips of at
// most 65536 vertices: SOLID_SHADER, identity pretransform.
int32_t draw_graphics_strip(PELUgraphics* graphics, const PELUvertex* vertices, int32_t count, uint32_t colour,
                            int32_t brightness);

// Test seam: a replacement for one of the six built-in GLSL sources (program 0..2,
// stage 0 vertex / 1 fragment); null restores it.
void set_graphics_shader_source(int32_t program, int32_t stage, const char* source);
