#pragma once
// Path buffers: a u16 length (bit 15: empty and invalid) and commands of one
// code byte with signed 16-bit little-endian arguments. The renderer strokes
// them sub-path by sub-path: flattened into points, drawn as one strip with miter
// joins and butt or round caps. Paths are never filled nor hit-tested.
#include <cstddef>
#include <cstdint>

#include "source/pelu/libpelu/graphics/pelu_graphics.h"

enum : uint8_t {
    PELU_PATH_NOP = 0,
    PELU_PATH_CLOSE = 1,
    PELU_PATH_MOVE_REL = 2,
    PELU_PATH_MOVE_ABS = 3,
    PELU_PATH_LINE_REL = 4,
    PELU_PATH_LINE_ABS = 5,
    PELU_PATH_HLINE_REL = 6,
    PELU_PATH_HLINE_ABS = 7,
    PELU_PATH_VLINE_REL = 8,
    PELU_PATH_VLINE_ABS = 9,
    PELU_PATH_CUBIC_ABS = 10,
    PELU_PATH_CUBIC_REL = 11,
    PELU_PATH_SMOOTH_CUBIC_ABS = 12,
    PELU_PATH_SMOOTH_CUBIC_REL = 13,
    PELU_PATH_QUADRATIC_ABS = 14,
    PELU_PATH_QUADRATIC_REL = 15,
    PELU_PATH_SMOOTH_QUADRATIC_ABS = 16,
    PELU_PATH_SMOOTH_QUADRATIC_REL = 17,
    PELU_PATH_ARC_ABS = 18,
    PELU_PATH_ARC_REL = 19,
};
constexpr uint16_t PELU_PATH_INVALID = 0x8000;

int32_t path_command_arg_count(int32_t code);
int32_t path_command_size(int32_t arg_count);

// Builders: 0, or 12 (reported) when the buffer has no room.
int32_t path_init_d_buffer(uint8_t* buffer, size_t capacity);
int32_t path_add_command(uint8_t* buffer, size_t capacity, int32_t code, const uint8_t* arguments);
int32_t path_move_to(uint8_t* buffer, size_t capacity, float x, float y);
int32_t path_line_to(uint8_t* buffer, size_t capacity, float x, float y);
int32_t path_quadratic_to(uint8_t* buffer, size_t capacity, float x1, float y1, float x, float y);
int32_t path_cubic_to(uint8_t* buffer, size_t capacity, float x1, float y1, float x2, float y2, float x, float y);
int32_t path_arc_to(uint8_t* buffer, size_t capacity, int32_t large, int32_t sweep, float rx, float ry, float angle,
                    float x, float y);
int32_t path_close(uint8_t* buffer, size_t capacity);
// Bytes the buffer uses: length + 2, or 2 for an invalid path.
int32_t path_d_buffer_size(const uint8_t* buffer);

// Where a walk over a path buffer stands between sub-paths.
struct PELUpathCursor {
    const uint8_t* path;
    int32_t offset;  // next command byte, from the buffer's start
    int32_t end;
    float x, y;                  // current point
    int32_t previous_kind;       // 1 after a cubic, 2 after a quadratic, else 0
    float control_x, control_y;  // last control point of that curve
};

// Starts a walk; false for an invalid path.
bool path_cursor_begin(PELUpathCursor* cursor, const uint8_t* path);
bool path_cursor_done(const PELUpathCursor* cursor);
// The points of the next sub-path, its start point not included; closed tells
// whether it ended with a close. The cursor does not move.
int32_t count_path_points(const PELUpathCursor* cursor, int32_t* closed);
// Writes the start point and then count points (count + 1 in all) and moves the
// cursor past the sub-path.
int32_t flatten_path(PELUpathCursor* cursor, float* points, int32_t count);

// Returns 0, 12 when memory runs out, or the stroker's error. out_x, out_y get
// the final current point.
int32_t draw_graphics_path(PELUgraphics* graphics, const uint8_t* path, int32_t width, int32_t cap, uint32_t colour,
                           int32_t brightness, int32_t* out_x, int32_t* out_y);
int32_t get_graphics_path_bounds(PELUglueContext* glue, const uint8_t* path, int32_t width, int32_t* left, int32_t* top,
                                 int32_t* right, int32_t* bottom);

typedef void (*PELUstrokeVertexCallback)(float x, float y, void* user);
// Vertices the stroker emits for count points.
int32_t get_stroke_vertex_count(int32_t count, int32_t closed, int32_t width, int32_t cap);
// The stroke's outline, vertex by vertex, to callback instead of drawing.
int32_t stroke_polyline_points(const float* points, int32_t count, int32_t closed, PELUstrokeVertexCallback callback,
                               void* user, int32_t width, int32_t cap);
int32_t stroke_polyline(PELUgraphics* graphics, const float* points, int32_t count, int32_t closed, int32_t width,
                        int32_t cap, uint32_t colour, int32_t brightness);
