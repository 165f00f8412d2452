#pragma once
// Software drawing primitives: shapes turned into commands for the 2D graphics
// engine (rectangle fills, round-capped lines, triangles, circles, thick arcs with
// solid or gradient paint, display gradients). The geometry is done here; the
// graphics driver owns the pixels. Coordinates are stored as 12.4 fixed point,
// colours as 0xRRGGBBAA.
#include <cstddef>
#include <cstdint>

struct tQxGfxRect {
    int16_t x;
    int16_t y;
    uint16_t width;
    uint16_t height;
};
static_assert(sizeof(tQxGfxRect) == 8, "rectangles are 8 bytes");

struct tQxGfxPointF {
    float x;
    float y;
};

// x' = m00 x + m01 y, y' = m10 x + m11 y.
struct tQxGfxMatrix {
    float m00;
    float m01;
    float m10;
    float m11;
};

// Option bits given by callers.
constexpr uint32_t QX_GFX_OPT_NO_FIRST_WORD = 0x01;  // clear: the blending block's first word is 1
constexpr uint32_t QX_GFX_OPT_BLEND = 0x02;          // alpha blending

enum eQxGfxCmdKind : uint32_t {
    kqx_gfx_cmd_fill = 0,
    kqx_gfx_cmd_composite = 1,
    kqx_gfx_cmd_gradient = 2,
    kqx_gfx_cmd_line = 5,
    kqx_gfx_cmd_triangle = 6,
};

#pragma pack(push, 1)
struct tQxGfxBlend {
    uint32_t first;
    uint32_t zero;
    uint8_t b0;
    uint8_t pad0[3];
    uint32_t five;
    uint8_t b1;
    uint8_t pad1[3];
    uint16_t w0;
    uint8_t b2;
    uint8_t blend;
};
static_assert(sizeof(tQxGfxBlend) == 24, "the blending block is 24 bytes");

struct tQxGfxFillCmd {
    uint32_t kind;
    tQxGfxRect clip;
    tQxGfxRect destination;
    uint32_t colour;
    tQxGfxBlend blend;
};
static_assert(sizeof(tQxGfxFillCmd) == 48, "fills are 48 bytes");

struct tQxGfxCompositeCmd {
    uint32_t kind;
    tQxGfxRect clip;
    tQxGfxRect destination;
    uint32_t surface;
    uint32_t zero;
    tQxGfxBlend blend;
    uint8_t tail[16];
};
static_assert(sizeof(tQxGfxCompositeCmd) == 68, "composites are 68 bytes");

struct tQxGfxGradientCmd {
    uint32_t kind;
    tQxGfxRect destination;
    uint32_t colours[2];
    uint32_t mode;
    uint32_t p[4];
    uint32_t p4;
    uint32_t p5;
    tQxGfxBlend blend;
    uint8_t zero[12];
    uint8_t final_flag;
    uint8_t pad[3];
};
static_assert(sizeof(tQxGfxGradientCmd) == 88, "display gradients are 88 bytes");

struct tQxGfxLineCmd {
    uint32_t kind;
    tQxGfxRect clip;
    uint32_t colour;
    uint32_t colour2;
    uint32_t blend;
    uint32_t start_cap;
    uint32_t end_cap;
    int16_t x0;
    int16_t y0;
    int16_t x1;
    int16_t y1;
    int16_t width;
    uint8_t pad[2];
};
static_assert(sizeof(tQxGfxLineCmd) == 44, "lines are 44 bytes");

struct tQxGfxTriangleCmd {
    uint32_t kind;
    tQxGfxRect clip;
    uint32_t colour;
    uint32_t colour2;
    uint32_t blend;
    int16_t v[6];
    uint8_t edges;
    uint8_t pad[3];
};
static_assert(sizeof(tQxGfxTriangleCmd) == 40, "triangles are 40 bytes");
#pragma pack(pop)

// Six coordinates (x0, y0, x1, y1, x2, y2) and the edge flags (bit 0 t0-t1, bit 1 t1-t2, bit 2 t2-t0).
struct tQxGfxTriangle {
    float v[6];
    uint8_t edges;
};

// Arc paint: kind 3 solid c0; 0 linear from c0 at (x0, y0) to c1 at (x1, y1);
// 1 four corners over the box (x0, y0)-(x1, y1): c0 top left, c1 top right, c2 bottom left, c3 bottom right.
struct tQxGfxPaint {
    uint32_t kind;
    uint32_t c[4];
    int16_t x0;
    int16_t y0;
    int16_t x1;
    int16_t y1;
};

// Called when the driver reports a full queue; with -5, an answer of 0 queues the batch again.
typedef int32_t (*tQxGfxOverflowFn)(void* context, const void* batch, uint32_t count);

// A caller's batching state for the shapes that produce many commands.
struct tQxGfxBatch {
    void* buffer;
    uint32_t size;  // bytes
};

// Coordinate to 12.4 fixed point: value x 16 + 1/32, truncated towards zero with
// the sign applied to the magnitude (so -1.0 is -16), clamped to 16 bits.
int16_t Qx_GFX_ToFixed(float value);

int32_t Qx_GFX_SubmitFill(uint32_t primitive, uint32_t colour, const tQxGfxRect* destination, const tQxGfxRect* clip,
                          uint32_t options);
int32_t Qx_GFX_FillRect(uint32_t primitive, float width, float height, const tQxGfxMatrix* matrix, uint32_t colour,
                        const tQxGfxRect* clip, float x, float y, tQxGfxPointF translation, uint32_t options,
                        uint16_t* counter, tQxGfxOverflowFn overflow, void* context);
int32_t Qx_GFX_DrawLine(uint32_t primitive, uint32_t colour, uint32_t colour2, const tQxGfxMatrix* matrix,
                        const tQxGfxRect* clip, uint32_t options, float x0, float y0, float x1, float y1,
                        tQxGfxPointF translation, float width, uint32_t start_cap, uint32_t end_cap, uint16_t* counter,
                        tQxGfxOverflowFn overflow, void* context);
void Qx_GFX_BuildLineCmd(tQxGfxLineCmd* out, uint32_t colour, uint32_t colour2, const tQxGfxRect* clip, float width,
                         uint32_t blend, float x0, float y0, float x1, float y1, uint32_t start_cap, uint32_t end_cap);
int32_t Qx_GFX_FillTriangle(uint32_t primitive, uint32_t colour, uint32_t colour2, const tQxGfxTriangle* triangle,
                            const tQxGfxRect* clip, uint32_t blend);
void Qx_GFX_BuildTriangleCmd(tQxGfxTriangleCmd* out, uint32_t colour, uint32_t colour2, const tQxGfxTriangle* triangle,
                             const tQxGfxRect* clip, uint32_t blend);
int32_t Qx_GFX_FillCircle(uint32_t primitive, float radius, const tQxGfxMatrix* matrix, uint32_t colour,
                          const tQxGfxRect* clip, uint32_t options, tQxGfxPointF centre, tQxGfxPointF translation,
                          uint16_t* counter, const tQxGfxBatch* batch, tQxGfxOverflowFn overflow, void* context);
// The outline of an ellipse around centre with radii rx and ry, as one batch of
// line commands of the given width; the queue's answer.
int32_t Qx_GFX_DrawEllipse(uint32_t primitive, uint32_t colour, const tQxGfxRect* clip, uint32_t options,
                           tQxGfxPointF centre, float rx, float ry, float width);
int32_t Qx_GFX_DrawArc(uint32_t primitive, int16_t box_x, int16_t box_y, uint16_t box_width, uint16_t box_height,
                       uint16_t thickness, float start_degrees, float sweep_degrees, const tQxGfxMatrix* matrix,
                       const tQxGfxRect* clip, uint32_t options, const tQxGfxPaint* paint, uint16_t* counter,
                       const tQxGfxBatch* batch, tQxGfxOverflowFn overflow, void* context, tQxGfxPointF translation);
int32_t Qx_GFX_SubmitGradient(uint32_t primitive, uint32_t mode, uint8_t final_flag, const uint32_t p[4], uint32_t p4,
                              uint32_t p5, const uint32_t colours[2]);
void Qx_GFX_TransformPoint(tQxGfxPointF* point, const tQxGfxMatrix* matrix, tQxGfxPointF translation);
// 3 x 3 float matrix (row-major) to 16.16 fixed point; see the normalise rule in the source.
void Qx_GFX_MatrixToFixed(int32_t out[9], const float matrix[9], uint8_t normalise);
void Qx_GFX_InvertMatrix(float out[9], const tQxGfxMatrix* matrix);
// Corners of a (width - 1) x (height - 1) rectangle under a projective matrix:
// out[0..7] the four corners (x, y) in 12.4 fixed point from the topmost, out[8] the rotation index.
void Qx_GFX_ProjectQuad(int32_t out[9], const float matrix[9], uint16_t width, uint16_t height, tQxGfxPointF position);
// 0 when the display's format is 16, 144 or 161, or the query fails; else 1.
int32_t Qx_GFX_CheckDisplayFormat();
