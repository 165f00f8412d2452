#pragma once
// The graph canvas records and the software renderer that draws a polyline of
// normalised points into the graph's pixel buffer, keeps per-column line
// statistics and fills the area under the line.
#include <cstdint>

// Pixel formats of a graph buffer; bits 16 to 23 are the bits per pixel.
constexpr uint32_t PELU_GRAPH_ALPHA8 = 0x00080008u;
constexpr uint32_t PELU_GRAPH_RGB565 = 0x01100565u;
constexpr uint32_t PELU_GRAPH_RGBA8888 = 0x00208888u;
constexpr uint32_t PELU_GRAPH_BGRA8888 = 0x01208888u;
constexpr uint32_t PELU_GRAPH_ALPHA4 = 0x00040004u;

// Flag bits of PELUgraphContext::flags.
constexpr uint32_t PELU_GRAPH_DITHER = 1u << 1;
constexpr uint32_t PELU_GRAPH_EXTERNAL = 1u << 2;
constexpr uint32_t PELU_GRAPH_RIGHT_TO_LEFT = 1u << 3;
constexpr uint32_t PELU_GRAPH_TYPE_SHIFT = 4;
constexpr uint32_t PELU_GRAPH_LINE = 1u << 8;
constexpr uint32_t PELU_GRAPH_LINE_LOW = 1u << 9;
constexpr uint32_t PELU_GRAPH_LINE_HIGH = 1u << 10;
constexpr uint32_t PELU_GRAPH_SOLID_BACKGROUND = 1u << 11;
constexpr uint32_t PELU_GRAPH_GRADIENT_BACKGROUND = 1u << 12;
constexpr uint32_t PELU_GRAPH_INTERPOLATION_SHIFT = 16;
constexpr uint32_t PELU_GRAPH_CUBIC30 = 4, PELU_GRAPH_CUBIC10 = 5;

// One entry per buffer column.
struct PELUgraphColumn {
    int16_t strongest_row;  // ties go to the lower (larger) row
    int16_t lowest_row;     // largest row touched
    int16_t highest_row;    // smallest row touched, 0x7FFF when none
    uint8_t coverage;       // strongest coverage, 0 when empty
    uint8_t spare;
};
static_assert(sizeof(PELUgraphColumn) == 8, "column entries are 8 bytes");

struct PELUgraphData {
    int16_t count;
    uint8_t* pixels;
    float* points;  // count pairs x, y; owned copy
    PELUgraphColumn* columns;
    uint8_t* dither;
};

#pragma pack(push, 4)
struct PELUgraphContext {
    int16_t width, height, row_pixels, line_width;
    uint32_t format;
    int32_t buffer_bytes;
    float antialiasing;
    uint32_t flags;
    uint32_t line_colour, low_colour, high_colour;
    int16_t last_value;
    float length_or_last_x;
    uint32_t background1_or_last_y;
    uint32_t background2_or_windows;
    PELUgraphData* data;
};
#pragma pack(pop)
static_assert(sizeof(PELUgraphContext) == 60, "the graph canvas widget data is 60 bytes");

struct PELUgraphMarkers {
    int32_t start_x, start_y, end_x, end_y;
    int32_t low_x, low_y;    // largest row
    int32_t high_x, high_y;  // smallest row
    bool has_data;
};

// Called for every straight segment, in normalised coordinates.
typedef void (*PELUgraphSegmentFunc)(void* user, float ax, float ay, float bx, float by);

// Walks the point list as straight segments: cubic pieces when the context's
// interpolation asks for them, and in wrap mode a segment whose x goes back
// twice (past the right edge, then its continuation from the left edge).
void walk_graph_segments(const PELUgraphContext* g, const float* points, int32_t count, bool wrap,
                         PELUgraphSegmentFunc func, void* user);

// Draws the polyline. `limit` is the length limit in pixels (a negative value
// means none), `skip` the length at the start that is walked but not drawn.
void draw_graph_polyline(PELUgraphContext* g, const float* points, int32_t count, PELUgraphMarkers* markers, bool wrap,
                         float limit, float skip);

// Empties the column table (highest row 0x7FFF).
void reset_graph_columns(PELUgraphContext* g);

// Fills the area under the line from the first to the last column with
// coverage, with the solid or gradient background of the context.
void fill_graph_background(PELUgraphContext* g);

// Erases and fades the columns ahead of the pen of a continuous graph moving
// from x `from` to x `to` (normalised).
void erase_graph_ahead(PELUgraphContext* g, float from, float to);
