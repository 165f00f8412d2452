#pragma once
// The host's font layer under the UI library: the font context in the glue's font
// slot, selection of one open face per application by family, size and weight,
// glyph metrics and kerning from the application's caches, and the set-up of the
// port record (pools and cache capacities) of the host record.
#include <cstdint>

#include "products/common/src/qx_gui/qx_gui_font_app.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"

// Glyph records per application and the bytes each takes in the glyph pool.
constexpr uint32_t QX_GUI_VIMO_GLYPH_CAPACITY = 100;
constexpr uint32_t QX_GUI_VIMO_KERNING_CAPACITY = 200;
constexpr uint32_t QX_GUI_VIMO_GLYPH_BYTES = 700;
// get_font flags.
constexpr uint32_t PELU_FONT_BOLD = 0x01;
constexpr uint32_t PELU_FONT_LIGHT = 0x02;

// Reports code under the function's name and line and returns it.
inline int32_t pelu_fail(int32_t code, const char* name, int32_t line) {
    glueReportError(code, name, line);
    return code;
}

typedef void (*PELUfontHook)(PELUfontContext* fonts);

// The size metrics the font service fills when a size is set.
typedef tQxGuiFontLineMetrics PELUfontSizeMetrics;

struct PELUfontState {
    tQxGuiGlyphCache* glyphs;
    tQxGuiKernCache* kerning;
    uint16_t font;  // changes whenever another face opens; 0 none
    uint16_t size;  // current pixel size, 0 unset
    int32_t face;   // the font service's handle, <= 0 none
    int32_t font_id;
    PELUfontSizeMetrics metrics;
};
static_assert(sizeof(PELUfontState) == 40, "the font state is 40 bytes");

struct PELUfontContext {
    PELUfontHook created;  // called after the caches are made
    PELUfontHook deleted;  // called after they are gone
    uintptr_t words[4];
    PELUglueContext* glue;
    PELUfontState* state;
};
static_assert(sizeof(PELUfontContext) == 64, "the font context is 64 bytes");

struct PELUglyphMetrics {
    int16_t advance;
    int16_t bearing_x;
    int16_t bearing_y;
    int16_t width;
    int16_t height;
};

// Zero-width code points: no metrics, nothing drawn.
bool is_zero_width_char(uint32_t c);

int32_t init_font_context(PELUfontContext* fonts);
int32_t create_fonts(PELUfontContext* fonts);
int32_t delete_fonts(PELUfontContext* fonts);
// The font handle for family at size (size 0 opens the face only), or 0.
uint32_t get_font(PELUfontContext* fonts, const char* family, uint32_t size, uint32_t flags);
int32_t get_font_line_metrics(PELUfontContext* fonts, uint32_t font, int32_t* line_height, int32_t* ascender,
                              int32_t* descender);
int32_t get_font_size(PELUfontContext* fonts, uint32_t font);
int32_t get_font_height(PELUfontContext* fonts, const char* family, uint32_t size, uint32_t flags);
int32_t get_font_slant(PELUfontContext* fonts, uint32_t font, float* slant);
int32_t get_glyph_metrics(PELUfontContext* fonts, uint32_t font, uint32_t code_point, PELUglyphMetrics* metrics);
int32_t get_glyph_kerning(PELUfontContext* fonts, uint32_t font, uint32_t left, uint32_t right);

// Port record of an application: pools, cache capacities, queue and process id.
void QxGui_VimoCtx_Init(tQxGuiVimoCtx* host, uint32_t glyph_capacity, uint32_t kerning_capacity, uint32_t pool0_size,
                        void* pool0_area, uint32_t pool1_size, void* pool1_area, uint32_t region_size, void* region,
                        tQxVosMsgQueueHandle queue, uint32_t process_id);
void QxGui_VimoCtx_Deinit(PELUglueContext* glue, tQxGuiVimoCtx* host);
