#pragma once
// Measuring straight on UTF-8 with the host font metrics, without shaping: text
// widths, the first line that fits a width by the language's line-breaking rules,
// fitted prefixes with an ellipsis, text blocks in lines with a per-element line
// cache, and the largest font size at which a text fits a width.
#include <cstdint>

#include "source/pelu/libpelu/text/text_layout.h"

struct PELUgraphics;

constexpr int16_t PELU_LINE_UNSET = static_cast<int16_t>(0x8000);
constexpr uint32_t PELU_LINE_CACHE_NO_KEY = 0x80000000u;
constexpr int64_t PELU_LINE_CACHE_NO_LAYOUT = -0x80000000ll;

// The cache lives inside element records, which are only 4-byte aligned: its
// 64-bit layout word is kept as bytes and read through the accessors below.
struct PELUtextLineCache {
    uint8_t layout[8];  // a PELUtextLayout pointer, or PELU_LINE_CACHE_NO_LAYOUT
    uint32_t key;
    int16_t height;
    int16_t consumed;
    int16_t capacity;
    int16_t line_count;
    int16_t lines[1];  // capacity entries
};
constexpr int32_t PELU_LINE_CACHE_HEADER = 20;

static_assert(sizeof(PELUtextLineCache) == 24, "header and one line");

// The layout a cache holds, or null; setting null stores the none marker.
PELUtextLayout* get_text_line_cache_layout(const PELUtextLineCache* cache);
void set_text_line_cache_layout(PELUtextLineCache* cache, PELUtextLayout* layout);
int32_t text_line_cache_size(int32_t lines);
uint32_t text_line_cache_key(int32_t width, int32_t height);
int32_t init_text_line_cache(PELUtextLineCache* cache, int32_t capacity);
int32_t reset_text_line_cache(PELUfontContext* fonts, PELUtextLineCache* cache, int32_t capacity);
int32_t release_text_line_cache(PELUfontContext* fonts, PELUtextLineCache* cache);
int32_t add_text_line_cache_entry(PELUtextLineCache* cache, int32_t index, int32_t length);

bool is_break_punctuation(uint32_t c);
// Lenient decoding of the code point at *i (advanced past it, never beyond end),
// as the measuring and drawing code walk strings.
uint32_t next_text_code_point(const char* text, int32_t end, int32_t* i);

int32_t get_font_metrics(PELUfontContext* fonts, const char* family, uint32_t size, uint32_t flags,
                         int32_t* line_height, int32_t* ascender, int32_t* descender);
int32_t get_font_line_height(PELUfontContext* fonts, const char* family, uint32_t size, uint32_t flags);
int16_t get_text_width(PELUfontContext* fonts, const char* family, uint32_t size, uint32_t flags, int32_t spacing,
                       int32_t length, const char* text, int32_t* advance);
int32_t get_text_range_width(PELUfontContext* fonts, const char* family, uint32_t size, uint32_t flags, int32_t spacing,
                             int32_t position, int32_t length, int32_t total, const char* text, int32_t* advance);
int32_t get_text_line_length(PELUfontContext* fonts, int32_t max_width, const char* family, uint32_t size,
                             uint32_t flags, int32_t spacing, uint8_t mode, int32_t start, int32_t length,
                             int32_t total, const char* text);
// One line from start: true with the byte length at the last opportunity (or the
// whole line) and the length before the overflowing character; with both length
// outputs null it only tells whether an opportunity exists.
bool wrap_text_line(int32_t max_width, PELUfontContext* fonts, uint32_t font, uint32_t flags, int32_t spacing,
                    int32_t start, int32_t length, int32_t total, const char* text, int32_t* opportunity_length,
                    int32_t* hard_length, int32_t* hyphen_width);
int32_t measure_text_lines(PELUfontContext* fonts, int32_t* height, int32_t* consumed, int32_t max_width,
                           int32_t max_height, const char* family, uint32_t size, uint32_t flags, int32_t spacing,
                           uint8_t mode, int32_t y_offset, int32_t first_offset, int32_t line_height, int32_t max_lines,
                           int32_t length, const char* text, PELUtextLineCache* cache);
int32_t measure_text_prefix(PELUfontContext* fonts, const char* family, uint32_t size, uint32_t flags, int32_t spacing,
                            int32_t max_width, int32_t* width, int32_t* advance, int32_t start, int32_t length,
                            int32_t total, const char* text);
int32_t ellipsize_text(PELUfontContext* fonts, int32_t* width, int32_t* advance, int32_t* count, int32_t max_width,
                       const char* family, uint32_t size, uint32_t flags, int32_t spacing, uint8_t mode, int32_t start,
                       int32_t length, int32_t total, const char* text);
int32_t measure_text_box(PELUfontContext* fonts, int32_t* width, int32_t* advance, int32_t* size_out, int32_t max_width,
                         const char* family, int32_t size, int32_t min_size, int32_t step, uint32_t flags,
                         int32_t spacing, int32_t start, int32_t length, int32_t total, const char* text);
int32_t text_init(PELUgraphics* graphics);
int32_t text_deinit(PELUgraphics* graphics);
