// Software drawing primitives over the graphics driver's command queues.
#include "qx_private/qx_gui/qxutil_gfx.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "qx_private/qx_system/qx_debug_log.h"

// Turns lines, rectangles, discs, ellipses, arcs and gradients into driver commands, most with
// coordinates in sixteenths of a unit, and queues them on a primitive. Rectangles, triangle-built
// discs and arcs whose colours are not opaque take a detour: prv_direct sets up a target,
// prv_setup_transparent may redirect it to a temporary primitive and surface, and
// prv_finish_transparent renders that surface and queues it as one composite. The target carries
// the clip, offset and blend word that the drawing code must use instead of the caller's. Any exit
// after the setup has to go through prv_finish_transparent or prv_free_intermediate, or the
// temporary handles leak. Negative results mean failure throughout the drawing calls.
static constexpr char kQxSource[] = "qx_private/qx_gui/qxutil_gfx.cpp";
// Stands in for a null clip, and for a null destination in Qx_GFX_SubmitFill, so the commands
// built there hold a real rectangle in either case.
static constexpr tQxGfxRect kNoClip = {0, 0, 1023, 1023};
// The one driver result after which prv_queue may send the same batch again.
static constexpr int32_t kQueueFull = -5;
static constexpr float kDegToRad = 0.017453333f;

// Converts to a signed value with four fraction bits. The work is done on the magnitude, so
// truncation goes toward zero on both sides: 1.99 gives 31 and -1.99 gives -31. The small bias,
// added after scaling, lifts products that float error left just under a whole step.
int16_t Qx_GFX_ToFixed(float value) {
    float scaled = std::fabs(value) * 16.0f + 0.03125f;
    // Saturates while still in float, because converting an out-of-range float to an integer is
    // undefined. 3000.0 scales to 48000 and becomes 32767; -3000.0 becomes -32768, the one extra
    // value the negative side has.
    if (scaled > 32767.0f) {
        scaled = value < 0 ? 32768.0f : 32767.0f;
    }
    int32_t magnitude = static_cast<int32_t>(scaled);
    return static_cast<int16_t>(value < 0 ? -magnitude : magnitude);
}

// Alpha is the low byte of a colour; anything below 0xFF there counts as not opaque.
static bool prv_opaque(uint32_t colour) { return (colour & 0xFFu) == 0xFFu; }

static tQxGfxBlend prv_blend(uint32_t options) {
    tQxGfxBlend b{};
    // This option is inverted: setting it clears the field, so options of 0 give first = 1 and
    // blend = 0.
    b.first = (options & QX_GFX_OPT_NO_FIRST_WORD) == 0 ? 1 : 0;
    b.five = 5;
    b.blend = (options & QX_GFX_OPT_BLEND) != 0 ? 1 : 0;
    return b;
}

static void prv_record(const char* func, uint32_t line, const char* expr) {
    ASSERT_Log(2, reinterpret_cast<uintptr_t>(&Qx_GFX_ToFixed), kQxSource, line, func, expr);
}

// Queues a batch, giving the caller's overflow callback its chance on a full queue.
static int32_t prv_queue(uint32_t primitive, const void* commands, uint32_t count, uint32_t size,
                         tQxGfxOverflowFn overflow, void* context, uint16_t* counter) {
    int32_t result = Qx_GfxDriver_AddCommands(primitive, commands, count, size);
    // Result 1 also wakes the callback, but the batch is not sent again, since 1 is not an error
    // and is counted below. Without a callback a full queue is simply reported to the caller.
    if ((result == 1 || result == kQueueFull) && overflow != nullptr) {
        int32_t answer = overflow(context, commands, count);
        // One retry at most, and only if the callback answered 0. A second failure goes back to
        // the caller.
        if (result == kQueueFull && answer == 0) {
            result = Qx_GfxDriver_AddCommands(primitive, commands, count, size);
        }
    }
    // Results 0 and 1 both count as queued. The counter is 16 bits wide and wraps past 65535.
    if (result >= 0 && counter != nullptr) {
        *counter = static_cast<uint16_t>(*counter + count);
    }
    return result;
}

// ---- intermediate surfaces for shapes that are not opaque ----

// Where a shape's commands go: the caller's primitive, or an intermediate one
// with coordinates relative to the shape's box.
struct tQxGfxTarget {
    // Same as caller_primitive while drawing directly; a temporary primitive owned by this target
    // once prv_setup_transparent has succeeded.
    uint32_t primitive;
    uint32_t caller_primitive;
    // Zero means direct drawing. Nonzero means the target owns both this surface and the temporary
    // primitive, and it is the flag the drawing, finishing and freeing code test.
    uint32_t surface;
    // Added to each coordinate on its way into a command. A box starting at x = 100 gets dx =
    // -100, so its left edge lands at 0 on the surface; when drawing directly it stays 0.
    float dx;
    float dy;
    // Clip for the shape's own commands, in the coordinates of primitive: the caller's clip when
    // direct, the whole w by h area when intermediate.
    tQxGfxRect clip;
    // Kept aside because clip is replaced for the intermediate surface; the composite command
    // applies it at the end.
    tQxGfxRect caller_clip;
    uint32_t blend;  // blend word of the shape's own commands
    // Where the composite puts the surface in the caller's coordinates, with the fraction of the
    // box's corner cut off.
    int16_t box_x;
    int16_t box_y;
    // Size after the driver's minimum has been applied, so it can be larger than the shape's box.
    uint16_t width;
    uint16_t height;
    uint32_t options;
};

// Has to run before prv_setup_transparent, which leaves the target untouched when it fails. The
// shape is then drawn straight into the caller's primitive with the values set here.
static void prv_direct(tQxGfxTarget* t, uint32_t primitive, const tQxGfxRect* clip, uint32_t options) {
    *t = tQxGfxTarget{};
    t->primitive = primitive;
    t->caller_primitive = primitive;
    t->clip = clip != nullptr ? *clip : kNoClip;
    t->caller_clip = t->clip;
    t->blend = (options & QX_GFX_OPT_BLEND) != 0 ? 1 : 0;
    t->options = options;
}

// Reports nothing to the caller: success shows only as a nonzero t->surface. The target is written
// at the very end, so a failure at any earlier step leaves direct drawing in force. The expected
// argument is the number of shape commands the caller plans for.
static void prv_setup_transparent(tQxGfxTarget* t, float min_x, float min_y, float max_x, float max_y,
                                  uint32_t expected, tQxGfxOverflowFn overflow, void* context) {
    uint32_t second = Qx_GfxDriver_AllocPrimitive(expected, 2);
    // Handles are unsigned, but the driver's errors are negative, so the signed comparison catches
    // both 0 and error codes. The surface handle below is tested the same way.
    if (static_cast<int32_t>(second) < 1) {
        prv_record("_setupTransparentPrimitive", 94, "0");
        Qx_Print_String("_setupTransparentPrimitive: failed to allocate intermediate cmd q");
        Qx_Print_LineEnd();
        return;
    }
    // Starting from zero means a limits query that writes nothing imposes no minimum size.
    uint32_t min_w = 0;
    uint32_t min_h = 0;
    uint32_t unused_w = 0;
    uint32_t unused_h = 0;
    (void)Qx_GfxDriver_GetSurfaceLimits(&min_w, &unused_w, &min_h, &unused_h);
    // Truncates, then adds one so a partly covered last pixel still fits: a box from 10.0 to 20.5
    // gives 11. The surface itself is allocated one larger again in each direction, here 12 wide.
    uint32_t w = static_cast<uint32_t>(max_x - min_x) + 1;
    uint32_t h = static_cast<uint32_t>(max_y - min_y) + 1;
    w = w < min_w ? min_w : w;
    h = h < min_h ? min_h : h;
    uint32_t surface = Qx_GfxDriver_AllocSurface(nullptr, w + 1, h + 1, w + 1, h + 1, 64);
    // A null batch with count 0 tells the callback that a surface is wanted, not room in the
    // queue. Its answer is ignored and the allocation is tried once more.
    if (static_cast<int32_t>(surface) < 1 && overflow != nullptr) {
        (void)overflow(context, nullptr, 0);
        surface = Qx_GfxDriver_AllocSurface(nullptr, w + 1, h + 1, w + 1, h + 1, 64);
    }
    if (static_cast<int32_t>(surface) < 1) {
        prv_record("_setupTransparentPrimitive", 114, "0");
        Qx_Print_String("_setupTransparentPrimitive: failed to allocate intermediate surface");
        Qx_Print_LineEnd();
        // The target does not know this primitive yet, so nothing else would release it.
        QX_CHECK_AT(Qx_GfxDriver_FreePrimitive(second) == kqx_ok, kQxSource, 117);
        return;
    }
    // Wipes the surface with colour 0 and blending off, so nothing of its earlier contents shows
    // through. It has to be the first command on the new primitive, ahead of the shape's own.
    tQxGfxFillCmd clear{};
    clear.kind = kqx_gfx_cmd_fill;
    clear.clip = tQxGfxRect{0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h)};
    clear.destination = clear.clip;
    clear.blend = prv_blend(QX_GFX_OPT_NO_FIRST_WORD);
    (void)Qx_GfxDriver_AddCommands(second, &clear, 1, sizeof(clear));
    // From here on the target owns the primitive and the surface.
    t->primitive = second;
    t->surface = surface;
    t->dx = -min_x;
    t->dy = -min_y;
    t->clip = clear.clip;
    t->blend = 3;
    t->box_x = static_cast<int16_t>(min_x);
    t->box_y = static_cast<int16_t>(min_y);
    t->width = static_cast<uint16_t>(w);
    t->height = static_cast<uint16_t>(h);
}

// Error-path counterpart of prv_finish_transparent: drops the temporary drawing without
// compositing it. Does nothing for a direct target, so callers need not check first.
static void prv_free_intermediate(tQxGfxTarget* t) {
    if (t->surface == 0) {
        return;
    }
    QX_CHECK_AT(Qx_GfxDriver_FreePrimitive(t->primitive) == kqx_ok, kQxSource, 140);
    int32_t freed = Qx_GfxDriver_FreeSurface(t->surface);
    // Both 0 and -6 are accepted outcomes of freeing a surface; any other value trips the check.
    QX_CHECK_AT(freed == 0 || freed == -6, kQxSource, 142);
    t->surface = 0;
    t->primitive = t->caller_primitive;
}

// grow: added to the composite's size (the rectangle fill composites one more pixel).
static int32_t prv_finish_transparent(tQxGfxTarget* t, uint16_t grow, uint16_t* counter) {
    if (t->surface == 0) {
        return 0;
    }
    tQxGfxDriverRect clip{0, 0, t->width, t->height};
    // The shape's commands have only been queued so far. They must be rendered into the surface
    // before the composite that reads it is added to the caller's primitive.
    int32_t executed = Qx_GfxDriver_Execute(t->primitive, t->surface, &clip, nullptr);
    if (executed <= 0) {
        prv_record("_finishTransparentPrimitive", 155, "0");
        Qx_Print_String("_finishTransparentPrimitive: failed to render to intermediate surface");
        Qx_Print_LineEnd();
        prv_free_intermediate(t);
        // Executing nothing counts as a failure here, and 0 is turned into -2 because callers
        // recognise only negative results as errors.
        return executed == 0 ? -2 : executed;
    }
    // The temporary primitive is finished with once it has been executed, but the surface has to
    // last until the composite has been queued.
    QX_CHECK_AT(Qx_GfxDriver_FreePrimitive(t->primitive) == kqx_ok, kQxSource, 161);
    tQxGfxCompositeCmd cmd{};
    cmd.kind = kqx_gfx_cmd_composite;
    cmd.clip = t->caller_clip;
    // The clip and destination are in the caller's coordinates again. With a 40 by 30 target at
    // (100, 50) and grow = 1, the destination is 41 by 31 at that point.
    cmd.destination =
        tQxGfxRect{t->box_x, t->box_y, static_cast<uint16_t>(t->width + grow), static_cast<uint16_t>(t->height + grow)};
    cmd.surface = t->surface;
    cmd.blend = prv_blend(t->options);
    // Passes no overflow callback, so a full queue here fails without a retry. The composite adds
    // one to the counter on top of the shape's own commands.
    int32_t result = prv_queue(t->caller_primitive, &cmd, 1, sizeof(cmd), nullptr, nullptr, counter);
    int32_t freed = Qx_GfxDriver_FreeSurface(t->surface);
    QX_CHECK_AT(freed == 0 || freed == -6, kQxSource, 171);
    // Makes a later prv_free_intermediate a no-op. The target must not be drawn to after this,
    // since its primitive handle has been freed.
    t->surface = 0;
    return result;
}

// ---- single commands ----

int32_t Qx_GFX_SubmitFill(uint32_t primitive, uint32_t colour, const tQxGfxRect* destination, const tQxGfxRect* clip,
                          uint32_t options) {
    tQxGfxFillCmd cmd{};
    cmd.kind = kqx_gfx_cmd_fill;
    cmd.clip = clip != nullptr ? *clip : kNoClip;
    // A null destination fills the kNoClip area. The command goes straight to the driver, so there
    // is no overflow callback, retry or counting.
    cmd.destination = destination != nullptr ? *destination : kNoClip;
    cmd.colour = colour;
    cmd.blend = prv_blend(options);
    return Qx_GfxDriver_AddCommands(primitive, &cmd, 1, sizeof(cmd));
}

// Overwrites the whole command, so fields a caller wants to change must be set afterwards, as the
// line and arc code do with width. The blend argument is the finished blend word, not the option
// bits.
void Qx_GFX_BuildLineCmd(tQxGfxLineCmd* out, uint32_t colour, uint32_t colour2, const tQxGfxRect* clip, float width,
                         uint32_t blend, float x0, float y0, float x1, float y1, uint32_t start_cap, uint32_t end_cap) {
    *out = tQxGfxLineCmd{};
    out->kind = kqx_gfx_cmd_line;
    out->clip = clip != nullptr ? *clip : kNoClip;
    out->colour = colour;
    out->colour2 = colour2;
    out->blend = blend;
    out->start_cap = start_cap;
    out->end_cap = end_cap;
    out->x0 = Qx_GFX_ToFixed(x0);
    out->y0 = Qx_GFX_ToFixed(y0);
    out->x1 = Qx_GFX_ToFixed(x1);
    out->y1 = Qx_GFX_ToFixed(y1);
    // A zero width becomes 3, the thinnest line used here, at 3/16 of a unit. Other widths are
    // converted as usual: 1.5 gives 24.
    out->width = width == 0.0f ? static_cast<int16_t>(3) : Qx_GFX_ToFixed(width);
}

// Applies the matrix first and the translation second, so the translation is neither scaled nor
// rotated. A null matrix leaves only the translation.
void Qx_GFX_TransformPoint(tQxGfxPointF* point, const tQxGfxMatrix* matrix, tQxGfxPointF translation) {
    QX_CHECK_AT(point != nullptr, kQxSource, 208);
    if (matrix != nullptr) {
        // Both results are computed before either is stored, because each needs the old x and the
        // old y.
        float x = matrix->m00 * point->x + matrix->m01 * point->y;
        float y = matrix->m10 * point->x + matrix->m11 * point->y;
        point->x = x;
        point->y = y;
    }
    point->x += translation.x;
    point->y += translation.y;
}

static tQxGfxPointF prv_transform(float x, float y, const tQxGfxMatrix* matrix, tQxGfxPointF translation) {
    tQxGfxPointF p{x, y};
    Qx_GFX_TransformPoint(&p, matrix, translation);
    return p;
}

int32_t Qx_GFX_DrawLine(uint32_t primitive, uint32_t colour, uint32_t colour2, const tQxGfxMatrix* matrix,
                        const tQxGfxRect* clip, uint32_t options, float x0, float y0, float x1, float y1,
                        tQxGfxPointF translation, float width, uint32_t start_cap, uint32_t end_cap, uint16_t* counter,
                        tQxGfxOverflowFn overflow, void* context) {
    tQxGfxPointF a = prv_transform(x0, y0, matrix, translation);
    tQxGfxPointF b = prv_transform(x1, y1, matrix, translation);
    tQxGfxLineCmd cmd;
    Qx_GFX_BuildLineCmd(&cmd, colour, colour2, clip, width, (options & QX_GFX_OPT_BLEND) != 0 ? 1 : 0, a.x, a.y, b.x,
                        b.y, start_cap, end_cap);
    // Replaces the builder's width rule for this call. A width of exactly 1.0 becomes 8, half the
    // 16 a plain conversion would give, and a width of 0 stays 0 instead of becoming 3.
    cmd.width = width == 1.0f ? static_cast<int16_t>(8) : Qx_GFX_ToFixed(width);
    return prv_queue(primitive, &cmd, 1, sizeof(cmd), overflow, context, counter);
}

// Copies the vertices in the order given, as x, y pairs, and does not sort them; the rectangle and
// fan code arrange their vertices beforehand.
void Qx_GFX_BuildTriangleCmd(tQxGfxTriangleCmd* out, uint32_t colour, uint32_t colour2, const tQxGfxTriangle* triangle,
                             const tQxGfxRect* clip, uint32_t blend) {
    *out = tQxGfxTriangleCmd{};
    out->kind = kqx_gfx_cmd_triangle;
    out->clip = clip != nullptr ? *clip : kNoClip;
    out->colour = colour;
    out->colour2 = colour2;
    out->blend = blend;
    for (uint32_t i = 0; i < 6; ++i) {
        out->v[i] = Qx_GFX_ToFixed(triangle->v[i]);
    }
    // Only three bits mean anything: bit i selects anti-aliasing for the edge from vertex i to
    // vertex (i + 1) % 3.
    out->edges = static_cast<uint8_t>(triangle->edges & 0x07);
}

// Takes a finished blend word where most drawing calls take option bits, and sends the command
// directly, without the overflow handling of prv_queue.
int32_t Qx_GFX_FillTriangle(uint32_t primitive, uint32_t colour, uint32_t colour2, const tQxGfxTriangle* triangle,
                            const tQxGfxRect* clip, uint32_t blend) {
    tQxGfxTriangleCmd cmd;
    Qx_GFX_BuildTriangleCmd(&cmd, colour, colour2, triangle, clip, blend);
    return Qx_GfxDriver_AddCommands(primitive, &cmd, 1, sizeof(cmd));
}

int32_t Qx_GFX_SubmitGradient(uint32_t primitive, uint32_t mode, uint8_t final_flag, const uint32_t p[4], uint32_t p4,
                              uint32_t p5, const uint32_t colours[2]) {
    tQxGfxGradientCmd cmd{};
    cmd.kind = kqx_gfx_cmd_gradient;
    cmd.destination = tQxGfxRect{0, 0, 336, 336};
    cmd.colours[0] = colours[0];
    cmd.colours[1] = colours[1];
    cmd.mode = mode;
    cmd.p[0] = p[0];
    cmd.p[1] = p[1];
    // The last two parameters are read only in mode 1; other modes send zeros whatever the
    // caller's array holds.
    cmd.p[2] = mode == 1 ? p[2] : 0;
    cmd.p[3] = mode == 1 ? p[3] : 0;
    cmd.p4 = p4;
    cmd.p5 = p5;
    cmd.blend = prv_blend(0);
    cmd.blend.blend = 0;
    cmd.final_flag = final_flag;
    return Qx_GfxDriver_AddCommands(primitive, &cmd, 1, sizeof(cmd));
}

// ---- rectangles ----

static bool prv_slanted(const tQxGfxPointF& a, const tQxGfxPointF& b) {
    // Compares the converted values, so a difference the driver could not see does not count. From
    // x = 10.00 to x = 10.03 both ends convert to 160, and the edge is treated as vertical and
    // left without anti-aliasing.
    return Qx_GFX_ToFixed(a.x) != Qx_GFX_ToFixed(b.x) && Qx_GFX_ToFixed(a.y) != Qx_GFX_ToFixed(b.y);
}

// The one place where triangle vertices move from the caller's coordinates to the target's, so
// callers must pass them unshifted.
static tQxGfxTriangle prv_triangle(const tQxGfxPointF& a, const tQxGfxPointF& b, const tQxGfxPointF& c,
                                   const tQxGfxTarget& t, uint8_t edges) {
    return tQxGfxTriangle{{a.x + t.dx, a.y + t.dy, b.x + t.dx, b.y + t.dy, c.x + t.dx, c.y + t.dy}, edges};
}

// Needs at least one point, since the first one seeds all four limits.
static void prv_bounds(const tQxGfxPointF* p, uint32_t n, float* min_x, float* min_y, float* max_x, float* max_y) {
    *min_x = *max_x = p[0].x;
    *min_y = *max_y = p[0].y;
    for (uint32_t i = 1; i < n; ++i) {
        *min_x = std::fmin(*min_x, p[i].x);
        *max_x = std::fmax(*max_x, p[i].x);
        *min_y = std::fmin(*min_y, p[i].y);
        *max_y = std::fmax(*max_y, p[i].y);
    }
}

// Transforms the corners and draws the result as two triangles that share a diagonal. A failure to
// queue either one is reported as -1, whatever the driver returned; otherwise the result is that
// of the last command queued.
int32_t Qx_GFX_FillRect(uint32_t primitive, float width, float height, const tQxGfxMatrix* matrix, uint32_t colour,
                        const tQxGfxRect* clip, float x, float y, tQxGfxPointF translation, uint32_t options,
                        uint16_t* counter, tQxGfxOverflowFn overflow, void* context) {
    // Corners go round in order: top left, bottom left, bottom right, top right before the matrix.
    // The triangle split below relies on neighbours in the array being neighbours on the outline.
    tQxGfxPointF q[4] = {prv_transform(x, y, matrix, translation), prv_transform(x, y + height, matrix, translation),
                         prv_transform(x + width, y + height, matrix, translation),
                         prv_transform(x + width, y, matrix, translation)};
    if (!prv_opaque(colour)) {
        // Set before prv_direct, so blending is on both for the composite and for direct drawing
        // when the intermediate surface cannot be had.
        options |= QX_GFX_OPT_BLEND;
    }
    tQxGfxTarget t;
    prv_direct(&t, primitive, clip, options);
    if (!prv_opaque(colour)) {
        float min_x, min_y, max_x, max_y;
        prv_bounds(q, 4, &min_x, &min_y, &max_x, &max_y);
        prv_setup_transparent(&t, min_x, min_y, max_x, max_y, 2, overflow, context);
    }
    // Finds the topmost corner, the leftmost on a tie, to be the first triangle's first vertex.
    // For an untransformed rectangle at (10, 20) of size 30 by 40, corners 0 and 3 tie at y = 20
    // and corner 0 wins with x = 10.
    uint32_t e = 0;
    for (uint32_t i = 1; i < 4; ++i) {
        if (q[i].y < q[e].y || (q[i].y == q[e].y && q[i].x < q[e].x)) {
            e = i;
        }
    }
    const tQxGfxPointF& qe = q[e];
    const tQxGfxPointF& q1 = q[(e + 1) % 4];
    const tQxGfxPointF& q2 = q[(e + 2) % 4];
    const tQxGfxPointF& q3 = q[(e + 3) % 4];
    // The shared diagonal q1-q3 is never anti-aliased; outer edges only when slanted.
    tQxGfxTriangle a = prv_triangle(
        qe, q1, q3, t, static_cast<uint8_t>((prv_slanted(qe, q1) ? 1 : 0) | (prv_slanted(q3, qe) ? 4 : 0)));
    // Starts with the higher of q1 and q3, and the edge bits move with the order. In the 30 by 40
    // case q1 is (10, 60) and q3 is (40, 20), so the triangle is q3, q1, q2. Edge 0 is then the
    // diagonal, which keeps its bit clear.
    tQxGfxTriangle b =
        q1.y <= q3.y
            ? prv_triangle(q1, q2, q3, t,
                           static_cast<uint8_t>((prv_slanted(q1, q2) ? 1 : 0) | (prv_slanted(q2, q3) ? 2 : 0)))
            : prv_triangle(q3, q1, q2, t,
                           static_cast<uint8_t>((prv_slanted(q1, q2) ? 2 : 0) | (prv_slanted(q2, q3) ? 4 : 0)));
    int32_t result = 0;
    for (const tQxGfxTriangle* tri : {&a, &b}) {
        tQxGfxTriangleCmd cmd;
        Qx_GFX_BuildTriangleCmd(&cmd, colour, colour, tri, &t.clip, t.blend);
        result = prv_queue(t.primitive, &cmd, 1, sizeof(cmd), overflow, context, counter);
        if (result < 0) {
            prv_record("Qx_GFX_FillRect", 345, "0");
            // When drawing directly, the first triangle may already be in the caller's queue at
            // this point; only the intermediate surface can be discarded.
            prv_free_intermediate(&t);
            return -1;
        }
    }
    if (t.surface != 0) {
        result = prv_finish_transparent(&t, 1, counter);
    }
    return result;
}

// ---- circles ----

// Collects triangles in the caller's buffer and queues them a batch at a time.
struct tQxGfxTriBatch {
    // Borrowed from the caller for the duration of the drawing call and reused from the start
    // after a flush.
    tQxGfxTriangleCmd* cmds;
    uint32_t capacity;
    uint32_t used;
    uint32_t primitive;
    tQxGfxOverflowFn overflow;
    void* context;
    uint16_t* counter;
    // Outcome of the latest batch sent. Once it is negative prv_flush sends nothing more, so the
    // circle code ends up returning the first failure.
    int32_t result;
};

static void prv_flush(tQxGfxTriBatch* b) {
    // The empty case arises when the last triangle exactly filled the buffer and was already sent;
    // the closing flush must not send a batch of zero.
    if (b->used == 0 || b->result < 0) {
        return;
    }
    b->result =
        prv_queue(b->primitive, b->cmds, b->used, sizeof(tQxGfxTriangleCmd), b->overflow, b->context, b->counter);
    b->used = 0;
}

// Normalises a fan triangle (t0 topmost, turn not positive) and batches it;
// only the edge between the two boundary points (b, c) is anti-aliased.
static void prv_add_triangle(tQxGfxTriBatch* batch, tQxGfxPointF a, tQxGfxPointF b, tQxGfxPointF c, bool flag_boundary,
                             uint32_t colour, const tQxGfxTarget& t) {
    tQxGfxPointF v[3] = {a, b, c};
    // Edge i joins v[i] and v[(i + 1) % 3]; the boundary edge is b-c, index 1.
    bool edge[3] = {false, flag_boundary, false};
    uint32_t top = 0;
    for (uint32_t i = 1; i < 3; ++i) {
        if (v[i].y < v[top].y || (v[i].y == v[top].y && v[i].x < v[top].x)) {
            top = i;
        }
    }
    // Rotating the three vertices keeps their winding, and the edge flags rotate along with them
    // so each stays with its own edge.
    tQxGfxPointF r[3] = {v[top], v[(top + 1) % 3], v[(top + 2) % 3]};
    bool re[3] = {edge[top], edge[(top + 1) % 3], edge[(top + 2) % 3]};
    // Cross product of the first two edges. For (0, 0), (10, 0), (0, 10) it is 10 * 10 - (-10) * 0
    // = 100, so the order is reversed to (0, 0), (0, 10), (10, 0). The boundary edge keeps index 1
    // there, while edges 0 and 2 swap.
    float turn = (r[1].x - r[0].x) * (r[2].y - r[1].y) - (r[2].x - r[1].x) * (r[1].y - r[0].y);
    if (turn > 0) {
        // Reverse: t0, t2, t1; edges t0-t2 (old 2), t2-t1 (old 1), t1-t0 (old 0).
        tQxGfxPointF s = r[1];
        r[1] = r[2];
        r[2] = s;
        bool e0 = re[2];
        bool e1 = re[1];
        bool e2 = re[0];
        re[0] = e0;
        re[1] = e1;
        re[2] = e2;
    }
    tQxGfxTriangle tri =
        prv_triangle(r[0], r[1], r[2], t, static_cast<uint8_t>((re[0] ? 1 : 0) | (re[1] ? 2 : 0) | (re[2] ? 4 : 0)));
    Qx_GFX_BuildTriangleCmd(&batch->cmds[batch->used], colour, colour, &tri, &t.clip, t.blend);
    batch->used++;
    if (batch->used == batch->capacity) {
        prv_flush(batch);
    }
}

static uint32_t prv_region(const tQxGfxPointF& p, const tQxGfxRect& clip) {
    uint32_t code = 0;
    float right = static_cast<float>(clip.x + clip.width - 1);
    float bottom = static_cast<float>(clip.y + clip.height - 1);
    // Bits are 1 left, 2 right, 4 above and 8 below, with 0 meaning inside. The limits are the
    // last pixel's coordinates: for x = 10 and width = 20, right is 29, so 29.5 is already
    // outside.
    code |= p.x < clip.x ? 1 : (p.x > right ? 2 : 0);
    code |= p.y < clip.y ? 4 : (p.y > bottom ? 8 : 0);
    return code;
}

// Moves a point to the nearest place inside the clip rectangle, using the same inclusive limits as
// prv_region; a point already inside is unchanged.
static tQxGfxPointF prv_clamp(const tQxGfxPointF& p, const tQxGfxRect& clip) {
    float right = static_cast<float>(clip.x + clip.width - 1);
    float bottom = static_cast<float>(clip.y + clip.height - 1);
    return tQxGfxPointF{std::fmin(std::fmax(p.x, static_cast<float>(clip.x)), right),
                        std::fmin(std::fmax(p.y, static_cast<float>(clip.y)), bottom)};
}

// The clip corner between two edge regions (left/right with above/below), if the step passes one.
static bool prv_corner(uint32_t from, uint32_t to, const tQxGfxRect& clip, tQxGfxPointF* out) {
    uint32_t both = (from | to) & 0x0F;
    bool horizontal = (both & 3) != 0;
    bool vertical = (both & 12) != 0;
    // A corner needs one horizontal and one vertical bit between the two codes. Going from left
    // (1) to above (4) combines to 5 and yields the top left corner, while left to left yields
    // none.
    if (!horizontal || !vertical || from == to) {
        return false;
    }
    float right = static_cast<float>(clip.x + clip.width - 1);
    float bottom = static_cast<float>(clip.y + clip.height - 1);
    out->x = (both & 1) != 0 ? static_cast<float>(clip.x) : right;
    out->y = (both & 4) != 0 ? static_cast<float>(clip.y) : bottom;
    return true;
}

// Uses a single round-capped line where it can and a fan of triangles around the centre otherwise.
int32_t Qx_GFX_FillCircle(uint32_t primitive, float radius, const tQxGfxMatrix* matrix, uint32_t colour,
                          const tQxGfxRect* clip, uint32_t options, tQxGfxPointF centre, tQxGfxPointF translation,
                          uint16_t* counter, const tQxGfxBatch* batch, tQxGfxOverflowFn overflow, void* context) {
    // Checked ahead of everything else, so a call without room for one triangle fails even when
    // the circle would not have used the buffer.
    if (batch == nullptr || batch->buffer == nullptr || batch->size / sizeof(tQxGfxTriangleCmd) < 1) {
        return -1;
    }
    float effective = radius;
    if (matrix != nullptr) {
        // Length of the vector (radius, 0) after the matrix. It decides the number of segments and
        // the size of the intermediate box; the outline points themselves go through the full
        // matrix.
        effective = std::hypot(matrix->m00 * radius, matrix->m10 * radius);
    }
    bool opaque = prv_opaque(colour);
    if (!opaque) {
        options |= QX_GFX_OPT_BLEND;
    }
    // Limited to a diameter of 512, and to no matrix because a line's width is not transformed.
    // Being one command, it needs neither the batch nor an intermediate surface.
    if (matrix == nullptr && radius * 2.0f <= 512.0f) {
        // A zero-length line with round caps is a disc.
        tQxGfxPointF c = prv_transform(centre.x, centre.y, nullptr, translation);
        tQxGfxLineCmd cmd;
        Qx_GFX_BuildLineCmd(&cmd, colour, 0, clip, radius * 2.0f, (options & QX_GFX_OPT_BLEND) != 0 ? 1 : 0, c.x, c.y,
                            c.x, c.y, 2, 2);
        return prv_queue(primitive, &cmd, 1, sizeof(cmd), overflow, context, counter);
    }
    uint32_t n = static_cast<uint32_t>(effective);
    // Between 16 and 64 segments, roughly one per unit of radius: 10 gives 16, 40 gives 40 and 300
    // gives 64.
    n = n > 64 ? 64 : (n < 16 ? 16 : n);
    float step = 6.2832f / static_cast<float>(n);
    float cs = std::cos(step);
    float sn = std::sin(step);
    tQxGfxPointF c = prv_transform(centre.x, centre.y, matrix, translation);
    std::vector<tQxGfxPointF> ring(n + 1);
    float rx = radius;
    float ry = 0.0f;
    for (uint32_t i = 0; i <= n; ++i) {
        ring[i] = prv_transform(centre.x + rx, centre.y + ry, matrix, translation);
        // Turns the offset by one step using the sine and cosine computed once above. nx is held
        // back because the next line still needs the old rx.
        float nx = rx * cs - ry * sn;
        ry = rx * sn + ry * cs;
        rx = nx;
    }
    // Repeated rotation gathers rounding error, so the closing point is copied from the first one
    // to leave no gap or overlap in the outline.
    ring[n] = ring[0];
    tQxGfxTarget t;
    prv_direct(&t, primitive, clip, options);
    if (!opaque) {
        prv_setup_transparent(&t, c.x - effective, c.y - effective, c.x + effective, c.y + effective, n, overflow,
                              context);
    }
    // Must be built after the transparent setup, since t.primitive may have been replaced there.
    tQxGfxTriBatch b{static_cast<tQxGfxTriangleCmd*>(batch->buffer),
                     static_cast<uint32_t>(batch->size / sizeof(tQxGfxTriangleCmd)),
                     0,
                     t.primitive,
                     overflow,
                     context,
                     counter,
                     0};
    tQxGfxPointF rel_c{c.x, c.y};
    // Outline points are clamped only when the fan's centre lies inside the clip. Otherwise the
    // triangles go out whole and the clip in each command does the cutting.
    bool clipping = clip != nullptr && prv_region(c, *clip) == 0;
    bool any_inside = false;
    if (clipping) {
        for (uint32_t i = 0; i < n; ++i) {
            any_inside = any_inside || prv_region(ring[i], *clip) == 0;
        }
    }
    if (clipping && !any_inside) {
        // The disc covers the whole clip rectangle.
        float right = static_cast<float>(clip->x + clip->width);
        // One past the last pixel, unlike the inclusive limit in prv_region, so the two triangles
        // reach across the final row and column.
        float bottom = static_cast<float>(clip->y + clip->height);
        tQxGfxPointF tl{static_cast<float>(clip->x), static_cast<float>(clip->y)};
        tQxGfxPointF tr{right, static_cast<float>(clip->y)};
        tQxGfxPointF bl{static_cast<float>(clip->x), bottom};
        tQxGfxPointF br{right, bottom};
        for (const tQxGfxTriangle& tri : {prv_triangle(tl, tr, bl, t, 0), prv_triangle(br, tr, bl, t, 0)}) {
            Qx_GFX_BuildTriangleCmd(&b.cmds[b.used++], colour, colour, &tri, &t.clip, t.blend);
            if (b.used == b.capacity) {
                prv_flush(&b);
            }
        }
    } else {
        for (uint32_t i = 0; i < n; ++i) {
            tQxGfxPointF p = ring[i];
            tQxGfxPointF q = ring[i + 1];
            if (!clipping) {
                prv_add_triangle(&b, rel_c, p, q, true, colour, t);
                continue;
            }
            uint32_t rp = prv_region(p, *clip);
            uint32_t rq = prv_region(q, *clip);
            tQxGfxPointF cp = prv_clamp(p, *clip);
            tQxGfxPointF cq = prv_clamp(q, *clip);
            tQxGfxPointF corner{};
            // Joining two clamped points on different sides would cut off the clip's corner. With
            // one point to the left and the next above, the step is split at the top left corner
            // into two triangles whose outer edges run along the clip border and so are not
            // anti-aliased.
            if (rp != 0 && rq != 0 && prv_corner(rp, rq, *clip, &corner)) {
                prv_add_triangle(&b, rel_c, cp, corner, false, colour, t);
                prv_add_triangle(&b, rel_c, corner, cq, false, colour, t);
            } else {
                // Anti-aliases the outer edge only if both ends lie inside the clip; a clamped end
                // means the edge is no longer purely the circle's outline.
                prv_add_triangle(&b, rel_c, cp, cq, rp == 0 && rq == 0, colour, t);
            }
        }
    }
    // Sends the last, partly filled batch, and has to come before the result is examined.
    prv_flush(&b);
    if (b.result < 0) {
        prv_free_intermediate(&t);
        return b.result;
    }
    if (t.surface != 0) {
        return prv_finish_transparent(&t, 1, counter);
    }
    return b.result;
}

// ---- ellipses ----

static constexpr uint32_t kEllipseSegments = 32;

// Approximates the outline with 32 lines sent in a single call, so there is no overflow callback
// or counting. Colours that are not opaque blend segment by segment, without an intermediate
// surface.
int32_t Qx_GFX_DrawEllipse(uint32_t primitive, uint32_t colour, const tQxGfxRect* clip, uint32_t options,
                           tQxGfxPointF centre, float rx, float ry, float width) {
    tQxGfxLineCmd cmds[kEllipseSegments];
    uint32_t blend = (options & QX_GFX_OPT_BLEND) != 0 || !prv_opaque(colour) ? 1 : 0;
    float step = 6.2831853f / static_cast<float>(kEllipseSegments);
    float x0 = centre.x + rx;
    float y0 = centre.y;
    for (uint32_t i = 0; i < kEllipseSegments; ++i) {
        // Each angle is worked out afresh from the index, so errors do not build up. For centre
        // (100, 100), rx = 50 and ry = 20, i = 7 gives a quarter turn and the point (100, 120).
        float a = step * static_cast<float>(i + 1);
        float x1 = centre.x + rx * std::cos(a);
        float y1 = centre.y + ry * std::sin(a);
        // Cap value 2 at both ends is the round cap also used for discs; it covers the joints
        // between neighbouring segments.
        Qx_GFX_BuildLineCmd(&cmds[i], colour, 0, clip, width, blend, x0, y0, x1, y1, 2, 2);
        x0 = x1;
        y0 = y1;
    }
    return Qx_GfxDriver_AddCommands(primitive, cmds, kEllipseSegments, sizeof(cmds[0]));
}

// ---- arcs ----

static uint32_t prv_mix(uint32_t c0, uint32_t c1, float f0, float f1, float span) {
    uint32_t out = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        float a = static_cast<float>((c0 >> shift) & 0xFF);
        float b = static_cast<float>((c1 >> shift) & 0xFF);
        // f0 is the distance from c0 and therefore weights c1, and f1 the reverse. Channels 0 and
        // 200 with f0 = 1, f1 = 3 and span = 4 give (200 + 0 + 2) / 4 = 50.5, stored as 50. The
        // half span rounds to nearest, and span must not be zero.
        uint32_t v = static_cast<uint32_t>((b * f0 + a * f1 + 0.5f * span) / span);
        // The cap keeps an overshoot from spilling into the neighbouring channel.
        out |= (v > 255 ? 255 : v) << shift;
    }
    return out;
}

// The colour of a two-point gradient at p: the channels interpolated along d.
static uint32_t prv_gradient_2point(const tQxGfxPaint& paint, tQxGfxPointF p) {
    float dx = static_cast<float>(paint.x1 - paint.x0);
    float dy = static_cast<float>(paint.y1 - paint.y0);
    // Position along the gradient as a dot product with its direction. From (0, 0) to (10, 0), the
    // point (5, 3) gives 50 between limits 0 and 100, so halfway; the offset across the direction
    // has no effect.
    float f = p.x * dx + p.y * dy;
    float f_start = paint.x0 * dx + paint.y0 * dy;
    float f_end = paint.x1 * dx + paint.y1 * dy;
    // Also catches a gradient whose two ends coincide: all three products are then 0 and the first
    // colour is used, before any division by the span.
    if (f <= f_start) {
        return paint.c[0];
    }
    if (f >= f_end) {
        return paint.c[1];
    }
    float span = f_end - f_start;
    if (span < 0.25f) {
        prv_record("_gradient_select_color_2point", 560, "span >= 0.25");
        span = 0.25f;
    }
    return prv_mix(paint.c[0], paint.c[1], f - f_start, f_end - f, span);
}

static uint32_t prv_gradient_4corner(const tQxGfxPaint& paint, tQxGfxPointF p) {
    // The lower bound of 0.25 keeps the divisions below from having a zero or negative divisor
    // when the box is empty or reversed.
    float w = std::fmax(static_cast<float>(paint.x1 - paint.x0), 0.25f);
    float h = std::fmax(static_cast<float>(paint.y1 - paint.y0), 0.25f);
    // Clamping gives points outside the box the colour of its nearest edge.
    float u = std::fmin(std::fmax((p.x - paint.x0) / w, 0.0f), 1.0f);
    float v = std::fmin(std::fmax((p.y - paint.y0) / h, 0.0f), 1.0f);
    // Mixes along the top pair, c[0] and c[1], and the bottom pair, c[2] and c[3], then between
    // the two results by height.
    uint32_t top = prv_mix(paint.c[0], paint.c[1], u, 1.0f - u, 1.0f);
    uint32_t bottom = prv_mix(paint.c[2], paint.c[3], u, 1.0f - u, 1.0f);
    return prv_mix(top, bottom, v, 1.0f - v, 1.0f);
}

// Draws the arc as a chain of short lines along the middle of the stroke. An empty box returns 0
// before the batch is checked. The paint pointer must be valid, as it is read without a test.
int32_t Qx_GFX_DrawArc(uint32_t primitive, int16_t box_x, int16_t box_y, uint16_t box_width, uint16_t box_height,
                       uint16_t thickness, float start_degrees, float sweep_degrees, const tQxGfxMatrix* matrix,
                       const tQxGfxRect* clip, uint32_t options, const tQxGfxPaint* paint, uint16_t* counter,
                       const tQxGfxBatch* batch, tQxGfxOverflowFn overflow, void* context, tQxGfxPointF translation) {
    if (box_width == 0 || box_height == 0) {
        return 0;
    }
    if (batch == nullptr || batch->buffer == nullptr || batch->size / sizeof(tQxGfxLineCmd) < 1) {
        return -1;
    }
    tQxGfxPaint p = *paint;
    // A two-point gradient between equal colours is handled as solid, which spares the colour
    // computation for each segment. The change is made on a copy, so the caller's paint is
    // untouched.
    if (p.kind == 0 && p.c[0] == p.c[1]) {
        p.kind = 3;
    }
    if (p.kind != 0 && p.kind != 1 && p.kind != 3) {
        prv_record("Qx_GFX_DrawArc", 597, "0");
        // An unknown paint kind is logged and draws nothing, but it is not reported to the caller
        // as an error.
        return 0;
    }
    // Looks only at the colours the kind uses: one for solid, two for kind 0, four for kind 1. A
    // single translucent one sends the whole arc through the intermediate surface.
    bool opaque = p.kind == 3 ? prv_opaque(p.c[0])
                              : (prv_opaque(p.c[0]) && prv_opaque(p.c[1]) &&
                                 (p.kind == 0 || (prv_opaque(p.c[2]) && prv_opaque(p.c[3]))));
    float rx = box_width / 2.0f;
    float ry = box_height / 2.0f;
    float cx = box_x + rx;
    float cy = box_y + ry;
    float aspect = static_cast<float>(box_width) / static_cast<float>(box_height);
    // The stroke can be no thicker than half the box's shorter side. A thickness of 100 in a 60 by
    // 80 box becomes 30.
    uint32_t limit = static_cast<uint32_t>(std::fmin(rx, ry));
    uint32_t thick = thickness > limit ? limit : thickness;
    // Radii of the stroke's middle line, drawn in by half the thickness so the outer side meets
    // the box: 60 by 80 with thickness 30 gives 15 and 25.
    float prx = (box_width - static_cast<float>(thick)) / 2.0f;
    float pry = (box_height - static_cast<float>(thick)) / 2.0f;
    float sweep = sweep_degrees * kDegToRad;
    float start = start_degrees * kDegToRad;
    float longest = static_cast<float>(box_width > box_height ? box_width : box_height);
    // Half the longer side times the sweep is the arc length, so this aims at one segment per
    // unit, from 1 to 64. A 90 degree sweep gives 15 segments for a side of 20, and 78 cut to 64
    // for a side of 100. A zero sweep still yields one segment.
    int32_t n = static_cast<int32_t>(longest * std::fabs(sweep) / 2.0f);
    n = n > 64 ? 64 : (n < 1 ? 1 : n);
    float a = sweep / static_cast<float>(n);
    float ca = std::cos(a);
    float sa = std::sin(a);
    // Already in sixteenths and one unit less than the thickness: 5 gives 64. Thicknesses of 0 and
    // 1 share the minimum of 3, the value the line builder uses for zero.
    int16_t width = thick <= 1 ? static_cast<int16_t>(3) : static_cast<int16_t>((thick - 1) * 16);
    tQxGfxTarget t;
    prv_direct(&t, primitive, clip, options);
    if (!opaque) {
        prv_setup_transparent(&t, box_x, box_y, box_x + box_width, box_y + box_height, static_cast<uint32_t>(n),
                              overflow, context);
    }
    auto* cmds = static_cast<tQxGfxLineCmd*>(batch->buffer);
    uint32_t capacity = static_cast<uint32_t>(batch->size / sizeof(tQxGfxLineCmd));
    uint32_t used = 0;
    int32_t result = 0;
    float x = prx * std::cos(start);
    float y = pry * std::sin(start);
    auto point = [&](float px, float py) {
        tQxGfxPointF q = prv_transform(cx + px, cy + py, matrix, translation);
        // The half-unit shift comes after the matrix, so it is not scaled or rotated with the arc.
        return tQxGfxPointF{q.x - 0.5f, q.y - 0.5f};
    };
    tQxGfxPointF from = point(x, y);
    for (int32_t i = 0; i < n && result >= 0; ++i) {
        // Advances by one angle step on an ellipse, with aspect converting between the horizontal
        // and vertical scale. In a 200 by 100 box with no thickness, a quarter turn takes (100, 0)
        // to (0, 50). Both values are computed before x and y change.
        float nx = x * ca - y * aspect * sa;
        float ny = y * ca + x * sa / aspect;
        x = nx;
        y = ny;
        tQxGfxPointF to = point(x, y);
        uint32_t colour = p.c[0];
        if (p.kind == 0) {
            // A two-point gradient takes its colour at the segment's far end, the four-corner kind
            // at whichever end is higher; each segment has a single colour.
            colour = prv_gradient_2point(p, to);
        } else if (p.kind == 1) {
            colour = prv_gradient_4corner(p, from.y <= to.y ? from : to);
        }
        Qx_GFX_BuildLineCmd(&cmds[used], colour, 0, &t.clip, 0.0f, (options & QX_GFX_OPT_BLEND) != 0 ? 1 : 0,
                            from.x + t.dx, from.y + t.dy, to.x + t.dx, to.y + t.dy, 0, 1);
        // The width is already converted, so it is stored over the builder's default instead of
        // being passed through it.
        cmds[used].width = width;
        if (t.surface != 0) {
            cmds[used].blend = t.blend;
        }
        ++used;
        // The last segment forces a flush too, so nothing is left over after the loop. A negative
        // result ends the loop through its condition.
        if (used == capacity || i == n - 1) {
            result = prv_queue(t.primitive, cmds, used, sizeof(tQxGfxLineCmd), overflow, context, counter);
            used = 0;
        }
        from = to;
    }
    if (result < 0) {
        prv_free_intermediate(&t);
        return result;
    }
    if (t.surface != 0) {
        return prv_finish_transparent(&t, 1, counter);
    }
    return result;
}

// ---- matrices ----

void Qx_GFX_MatrixToFixed(int32_t out[9], const float matrix[9], uint8_t normalise) {
    QX_CHECK_AT(out != nullptr && matrix != nullptr, kQxSource, 676);
    // Sixteen fraction bits, truncated toward zero after a tiny push away from zero: 1.5 gives
    // 98304 and -0.25 gives -16384. There is no saturation, so values must stay within about 32768
    // either way.
    auto fixed = [](double v) { return static_cast<int32_t>(v * 65536.0 + (v < 0 ? -1.0 : 1.0) / 131072.0); };
    if (normalise == 0) {
        for (uint32_t i = 0; i < 9; ++i) {
            out[i] = fixed(matrix[i]);
        }
        return;
    }
    // The normalising path scales by the largest magnitude among all nine elements, to use as many
    // bits as possible without exceeding 0x1FFFFF.
    double largest = 0.0;
    for (uint32_t i = 0; i < 9; ++i) {
        largest = std::fmax(largest, std::fabs(static_cast<double>(matrix[i])));
    }
    // A largest element of 4 gives a scale of 524287.75, which takes that element to 2097151. The
    // small-value branch avoids dividing by a number near zero.
    double scale = largest <= 1e-4 ? matrix[8] * 65536.0 : static_cast<double>(0x1FFFFF) / largest;
    // The upper limit matters for small matrices: a largest element of 0.5 would ask for 4194302
    // and gets 2097151, so it comes out as 1048575.
    scale = std::fmin(std::fmax(scale, 1.0), static_cast<double>(0x1FFFFF));
    for (uint32_t i = 0; i < 8; ++i) {
        out[i] = static_cast<int32_t>(matrix[i] * scale);
    }
    // Stores the scale itself, which equals the scaled last element when matrix[8] is 1.
    out[8] = static_cast<int32_t>(scale);
}

void Qx_GFX_InvertMatrix(float out[9], const tQxGfxMatrix* matrix) {
    QX_CHECK_AT(out != nullptr && matrix != nullptr, kQxSource, 699);
    memset(out, 0, 9 * sizeof(float));
    float det = matrix->m00 * matrix->m11 - matrix->m01 * matrix->m10;
    // A nearly singular matrix is not reported: its upper left block stays zero and only out[8] is
    // set. Otherwise m00 = 2 and m11 = 4 with zeros elsewhere give 0.5 and 0.25. Translation
    // entries are zero in both cases.
    if (std::fabs(det) >= 1e-4f) {
        out[0] = matrix->m11 / det;
        out[1] = -matrix->m01 / det;
        out[3] = -matrix->m10 / det;
        out[4] = matrix->m00 / det;
    }
    out[8] = 1.0f;
}

void Qx_GFX_ProjectQuad(int32_t out[9], const float m[9], uint16_t width, uint16_t height, tQxGfxPointF position) {
    QX_CHECK_AT(out != nullptr && m != nullptr, kQxSource, 712);
    // Corners are the coordinates of the first and last pixels, so a width of 100 spans 0 to 99.
    float w = static_cast<float>(width) - 1.0f;
    float h = static_cast<float>(height) - 1.0f;
    const float corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    int32_t pts[4][2];
    for (uint32_t i = 0; i < 4; ++i) {
        float x = m[0] * corners[i][0] + m[1] * corners[i][1] + m[2];
        float y = m[3] * corners[i][0] + m[4] * corners[i][1] + m[5];
        float z = m[6] * corners[i][0] + m[7] * corners[i][1] + m[8];
        // Perspective division, skipped when the divisor is so close to zero that the result would
        // explode; the undivided point is then used.
        if (std::fabs(z) > 1e-5f) {
            x /= z;
            y /= z;
        }
        pts[i][0] = Qx_GFX_ToFixed(x + position.x);
        pts[i][1] = Qx_GFX_ToFixed(y + position.y);
    }
    // Chosen on the converted values, with the leftmost winning a tie, so the order agrees with
    // what is written out.
    uint32_t top = 0;
    for (uint32_t i = 1; i < 4; ++i) {
        if (pts[i][1] < pts[top][1] || (pts[i][1] == pts[top][1] && pts[i][0] < pts[top][0])) {
            top = i;
        }
    }
    // Writes the corners from the topmost on, keeping their order around the quad.
    for (uint32_t i = 0; i < 4; ++i) {
        out[i * 2] = pts[(top + i) % 4][0];
        out[i * 2 + 1] = pts[(top + i) % 4][1];
    }
    // Tells where the source's corner 0 ended up in the rotated list. If corner 3 is topmost, the
    // output runs 3, 0, 1, 2 and this is (4 - 3) % 4 = 1.
    out[8] = static_cast<int32_t>((4 - top) % 4);
}

int32_t Qx_GFX_CheckDisplayFormat() {
    uint32_t format = 16;
    uint32_t width = 0;
    uint32_t height = 0;
    if (Qx_GfxDriver_GetDisplayInfo(&format, &width, &height) != kqx_ok) {
        // A failed query gives the same answer as an accepted format, so the caller cannot tell
        // the two apart.
        return 0;
    }
    // The comparisons bind tighter than the conditional: the three listed formats give 0 and
    // everything else gives 1.
    return format == 16 || format == 144 || format == 161 ? 0 : 1;
}
