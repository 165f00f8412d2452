#pragma once
// Drawing documents: every visible view of the list, one view layer by layer,
// and one layer of a view, walking its element records in document order and
// turning each element into canvas operations.
#include <cstdint>

#include "source/pelu/libpelu/svgml/svgml.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"

struct PELUcanvas;

// Flag word B: the document is shown, and it takes part in drawing.
constexpr uint32_t PELU_VIEW_B_VISIBLE = 1u << 16;
constexpr uint32_t PELU_VIEW_B_DRAWN = 1u << 17;
constexpr uint32_t PELU_VIEW_B_DRAWN_PLAIN = 1u << 20;

// A viewport element's rendering surface: its renderer surface id (-1 none)
// and the flags below. The id is the record's last word: the instance data
// area starts at byte 112 and grows the record, so a fixed place after 112
// would be overwritten by the element's own data.
inline uint8_t* pelu_viewport_surface(uint8_t* r) { return r + pelu_rec_own(r) - 4; }
inline const uint8_t* pelu_viewport_surface(const uint8_t* r) { return r + pelu_rec_own(r) - 4; }
constexpr uint32_t PELU_VIEWPORT_SURFACE_FLAGS = 96;
constexpr uint8_t PELU_SURFACE_EFFECTS_APPLIED = 1u << 0;
constexpr uint8_t PELU_SURFACE_REDRAW_PENDING = 1u << 1;

// The layer passes report no further layer with this.
constexpr int16_t PELU_NO_LAYER = 0x7FFF;
// Code of the draw callback of a "canvas" element.
constexpr uint32_t PELU_EVENT_CANVAS_DRAW = 51;

// Clears the canvas and draws every visible view from the bottom one up.
int32_t draw_svgml(PELUview* view);
// One view, layer by layer.
int32_t draw_one_svgml(PELUview* view);
// One layer of a view; next gets the smallest layer above it that holds elements.
int32_t draw_one_svgml_layer(PELUview* view, int16_t layer, int16_t* next);
// Walks [first, end) of a document onto the canvas as it stands (used for the
// private documents of drawing contexts).
int32_t draw_svgml_range(PELUview* view, PELUelementOffset first, PELUelementOffset end, int16_t* next);
// The canvas element being drawn right now, or 0x80000000.
PELUelementOffset get_svgml_drawing_canvas(PELUview* view);
