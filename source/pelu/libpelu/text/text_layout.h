#pragma once
// Laid-out text: paragraphs ordered bidirectionally and shaped into glyph
// records, wrapped into at most 25 lines with an ellipsis on the last when asked;
// and the UTF-8 helpers and character transformation the measuring, canvas and
// document code share.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_gui/qx_gui_vimo_ctx.h"

constexpr int32_t PELU_TEXT_MAX_LINES = 25;
constexpr uint32_t PELU_ELLIPSIS = 0x2026;
constexpr uint8_t PELU_OVERFLOW_ELLIPSIS = 'T';
constexpr uint8_t PELU_OVERFLOW_CLIP = 'S';

// Text style flags.
constexpr uint32_t PELU_TEXT_WRAP = 0x02;
constexpr uint32_t PELU_TEXT_LIMIT_HEIGHT = 0x04;
constexpr uint32_t PELU_TEXT_LIMIT_LINES = 0x20;
constexpr uint32_t PELU_TEXT_BASELINE = 0x40;
constexpr uint32_t PELU_TEXT_SPACING = 0x80;
constexpr uint32_t PELU_TEXT_LINE_HEIGHT = 0x200;
// Font and case flags.
constexpr uint32_t PELU_TEXT_UPPER = 0x20;
constexpr uint32_t PELU_TEXT_LOWER = 0x40;
constexpr uint32_t PELU_TEXT_CAPITALIZE = 0x80;
// Paragraph direction flag.
constexpr uint32_t PELU_TEXT_RTL = 0x10;

struct PELUtextStyle {
    uint32_t flags;
    char family[32];
    int16_t size;
    uint8_t caller0[2];
    uint32_t font_flags;
    int32_t max_width;
    int32_t max_height;
    uint8_t caller1[4];
    int16_t max_lines;
    int16_t baseline;
    int16_t descent;
    int16_t letter_spacing;
    int16_t line_height;
    uint8_t overflow;
    uint8_t caller2[5];
};
static_assert(sizeof(PELUtextStyle) == 72, "a text style is 72 bytes");
static_assert(offsetof(PELUtextStyle, max_lines) == 56, "max lines at 56");

struct PELUglyph {
    int32_t glyph;  // the code point
    int16_t advance;
    int16_t x_offset;
    uint16_t cluster;
    int16_t byte_position;  // complemented
};
static_assert(sizeof(PELUglyph) == 12, "a glyph record is 12 bytes");

struct PELUglyphArray {
    PELUglyph* glyphs;
    int32_t capacity;
    int32_t count;
};

struct PELUtextParagraph {
    const char* start;  // null for a trailing empty paragraph
    int32_t length;
    uint32_t direction;
    PELUglyphArray glyphs;
};
static_assert(sizeof(PELUtextParagraph) == 32, "a paragraph record is 32 bytes");

struct PELUtextLine {
    PELUtextParagraph* paragraph;
    int32_t width;
    int32_t first;
    int32_t last;  // inclusive
};

struct PELUtextLayout {
    PELUtextParagraph* paragraphs;
    int32_t paragraph_count;
    int32_t line_count;
    PELUtextLine lines[PELU_TEXT_MAX_LINES];
    PELUtextStyle style;
};
static_assert(sizeof(PELUtextLayout) == 688, "a text layout is 688 bytes");

// The visual order the bidirectional pass gives the shaper.
struct PELUtextOrder {
    const int32_t* order;
    int32_t count;
};

typedef int32_t (*PELUshapeCallback)(PELUshaperContext* shaper, PELUfontContext* fonts, uint32_t font,
                                     const uint32_t* text, int32_t count, uint32_t style_flags, PELUglyphArray* glyphs,
                                     uint32_t* direction, const PELUtextOrder* order, const int16_t* byte_positions);

struct PELUshaperContext {
    PELUglueContext* glue;
    void* font;  // the shaping font, none until installed
    PELUshapeCallback shape;
};
static_assert(sizeof(PELUshaperContext) == 24, "the shaper record is 24 bytes");

int32_t create_text_layout(PELUfontContext* fonts, PELUtextLayout** layout, const PELUtextStyle* style, int32_t shape,
                           const int32_t* length, const char* text);
int32_t delete_text_layout(PELUglueContext* glue, PELUtextLayout* layout);
int32_t get_text_layout_size(const PELUtextLayout* layout, int32_t* width, int32_t* height);
int32_t get_text_layout_counts(const PELUtextLayout* layout, int32_t* paragraphs, int32_t* lines);
int32_t get_text_line(const PELUtextLayout* layout, int32_t index, int32_t* width, int32_t* baseline_y, int32_t* top_y,
                      int32_t* bottom_y, uint32_t* paragraph_flags, const PELUglyph** glyphs, int32_t* glyph_count);
int32_t get_text_layout_hit(const PELUtextLayout* layout, int32_t x, int32_t y, int32_t* count);

int32_t utf8_sequence_length(uint8_t lead);
uint32_t utf8_decode(const char* bytes, int32_t* length);
int32_t utf8_encoded_length(uint32_t c);
// Code points written to out in *written; 84 when more than capacity come.
int32_t utf8_to_utf32(const char* bytes, int32_t length, uint32_t* out, int32_t capacity, int32_t* written);
int32_t utf8_count(const char* bytes, int32_t length);
uint32_t transform_char(PELUfontContext* fonts, uint32_t case_flags, int32_t is_last, uint32_t previous, uint32_t c);
