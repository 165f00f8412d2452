#pragma once
// Layout geometry of a document: the size a container offers its children, every
// element's box and its corners on the screen, the bounds of an element's
// content, flexible containers sized from their content, and marking rendered
// surfaces stale. Boxes are computed from the geometry attributes as lengths
// resolved against the container, "$" positions continue from where the previous
// sibling ended, and the transforms of `g` elements apply on the way down.
#include <cstdint>

#include "source/pelu/libpelu/svgml/svgml.h"

// A reference size that is not given (a width or height of 0x80000000).
constexpr int32_t PELU_SIZE_UNDEFINED = static_cast<int32_t>(0x80000000u);
// Display values that size a container from its content.
constexpr uint8_t PELU_DISPLAY_FLEXIBLE = 25;
constexpr uint8_t PELU_DISPLAY_FLEXIBLE_WIDTH = 26;
constexpr uint8_t PELU_DISPLAY_FLEXIBLE_HEIGHT = 27;
// get_content_position_and_size flags: measure as if the width (bit 0) or the
// height (bit 1) were not given.
constexpr uint32_t PELU_CONTENT_FREE_WIDTH = 1u << 0;
constexpr uint32_t PELU_CONTENT_FREE_HEIGHT = 1u << 1;

// The size the element offers to its children (0x80000000: the viewport).
int32_t get_container_size(PELUview* view, PELUelementOffset offset, int32_t* width, int32_t* height);
int32_t get_element_container_size(PELUview* view, PELUelementOffset offset, int32_t* width, int32_t* height);

// The element's box in its container's coordinates for a base position (where
// "$" positions start) and a reference size (PELU_SIZE_UNDEFINED: not given).
int32_t get_elem_box(PELUview* view, PELUelementOffset offset, float base_x, float base_y, int32_t reference_width,
                     int32_t reference_height, float* x1, float* y1, float* x2, float* y2);
// Applies a `g` record's transform to a 4 x 4 matrix.
int32_t apply_group_transform(float* matrix, const uint8_t* group, int32_t reference_width, int32_t reference_height);

// The four corners of the target's box (eight floats) in the coordinates of
// the origin element (0x80000000 or the document's start: the screen).
int32_t get_elem_vertexes(PELUview* view, PELUelementOffset origin, int32_t* origin_width, int32_t* origin_height,
                          PELUelementOffset target, uint32_t count, float* vertexes);
int32_t get_elem_position_and_size(PELUview* view, PELUelementOffset offset, int32_t* x, int32_t* y, int32_t* width,
                                   int32_t* height);
// Every element's position and size as get_elem_position_and_size gives it,
// in one walk of the document: visit is called for each element that has one,
// in document order, the root first (with the viewport). Non-zero when the
// walk met a damaged record; the elements behind it are not visited.
typedef void (*tPeluBoxVisitor)(void* arg, PELUelementOffset offset, int32_t x, int32_t y, int32_t width,
                                int32_t height);
int32_t get_all_elem_positions_and_sizes(PELUview* view, tPeluBoxVisitor visit, void* arg);
int32_t get_element_position_and_size(PELUview* view, PELUelementOffset offset, int32_t* x, int32_t* y, int32_t* width,
                                      int32_t* height);
int32_t get_elem_size(PELUview* view, PELUelementOffset offset, int32_t* width, int32_t* height);
int32_t get_elem_position_and_size_in_frame(PELUview* view, PELUelementOffset frame, int32_t* frame_width,
                                            int32_t* frame_height, PELUelementOffset offset, int32_t* x, int32_t* y,
                                            int32_t* width, int32_t* height);

// Bounds of the element's laid-out descendants (of the listed kinds when
// kind_count > 0); position 0x80000000 when nothing is laid out.
int32_t get_content_vertexes(PELUview* view, PELUelementOffset offset, int32_t reference_width,
                             int32_t reference_height, float* vertexes, uint32_t kind_count, const uint32_t* kinds);
int32_t get_content_position_and_size(PELUview* view, PELUelementOffset offset, int32_t* x, int32_t* y, int32_t* width,
                                      int32_t* height, uint32_t flags, const uint32_t* kinds, uint32_t kind_count);
int32_t get_root_container_size(PELUview* view, PELUelementOffset offset, int32_t* width, int32_t* height);
// Sizes a flexible viewport element from its content (writes its width and
// height fields); always 0.
int32_t set_flexible_element_size(PELUview* view, PELUelementOffset offset, uint8_t* record, uint8_t display);

// Marks the rendering surfaces of the element, its ancestors and its
// descendants stale.
int32_t invalidate_svgml_rendering_surface(PELUview* view, PELUelementOffset offset);
