#pragma once
// The scrolling list's arithmetic: its mode digits, the critically damped
// spring on 10 ms ticks, fling distances, the pull past the list's edges, the
// drag decision, the cached extents kept in 16 bits, and the figures the two
// built-in scroll indicators show.
#include <cstdint>

// Drag and release thresholds along the axis, pixels.
constexpr int32_t PELU_BASEVIEW_DRAG_THRESHOLD = 20;
constexpr int32_t PELU_BASEVIEW_DEFAULT_DAMPING = 7;
constexpr int32_t PELU_BASEVIEW_DEFAULT_DISTANCE = 470;
constexpr int32_t PELU_BASEVIEW_TICK_MS = 10;
// A cached 16-bit extent that is not known.
constexpr int16_t PELU_BASEVIEW_EXTENT_UNDEFINED = static_cast<int16_t>(0x8000);

// The list's "mode" digits, each at its default when the attribute's digit is 0.
struct PELUbaseviewModes {
    uint8_t wrap;        // 1 bounded, 2 cyclic
    uint8_t axis;        // 1 vertical, 2 horizontal, 3 vertical + wheel, 4 horizontal + wheel
    uint8_t section;     // 1 items, 2 pages of the view's length
    uint8_t snap;        // 1 free, 2 sections
    uint8_t end_limit;   // 1 content end at the view end, 2 last section up to the snap point
    uint8_t alignment;   // 1 view start, 2 centred
    uint8_t step;        // 1 any distance, 2 one section at most
    uint8_t overscroll;  // 1..8
    bool highlight_set;  // the deprecated digit 7 was given
};

// Reads a "mode" value (PELU_WORD_UNDEFINED: every digit 1). 22 when a digit
// lies outside its range; the record then holds the defaults.
int32_t baseview_read_mode(int64_t mode, PELUbaseviewModes* out);
bool baseview_vertical(const PELUbaseviewModes& modes);
bool baseview_wheel_input(const PELUbaseviewModes& modes);

// The closed-form spring from displacement p and velocity q (pixels per 1024 ms)
// after t ms; damping below 1 is 7.
void spring_step(int32_t* displacement, int32_t* velocity, int32_t p, int32_t q, int64_t t, int32_t damping);
void spring_step_default(int32_t* displacement, int32_t* velocity, int32_t p, int32_t q, int64_t t);
// The spring as a running animation shows it: in step mode the animation is over
// (displacement and velocity 0, true) once the spring would cross its target.
bool baseview_spring_position(bool step_mode, int32_t p, int32_t q, int64_t t, int32_t damping, int32_t* displacement,
                              int32_t* velocity);
int32_t fling_distance(int32_t velocity, int32_t factor);
int32_t fling_distance_default(int32_t velocity);

// The correction to add to offset o of a list whose offsets run from minimum m
// to maximum M over a view of length V (0 in a cyclic list).
int32_t baseview_overscroll_correction(const PELUbaseviewModes& modes, int32_t m, int32_t M, int32_t V, int32_t o);

// What a pointer movement since the press makes of an undecided gesture.
enum ePeluDragDecision { kPeluDragUndecided, kPeluDragGiveUp, kPeluDragStart };
// along/across: movement on and across the list's axis. On a start, *anchor_shift
// is how far the drag's anchor moves towards the pointer (so the list takes up
// the movement from the threshold without a jump).
ePeluDragDecision baseview_detect_drag_decision(int32_t along, int32_t across, int32_t* anchor_shift);

// A position written to a 16-bit coordinate: limited to [-32767, 32767] (the
// value below would read as undefined).
int32_t baseview_limit_position16(int64_t position);
// A cached minimum or maximum offset: limited to [-32767, 32767] so that it never
// reads as undefined nor wraps for long content.
int16_t baseview_clamp_extent(int64_t extent);
// The cached offsets of content of length `content` in a view of `view` pixels:
// minimum view - content (0 when the content is shorter), maximum 0.
void baseview_content_extents(int64_t view, int64_t content, int16_t* minimum, int16_t* maximum);

// A scrollbar over a track of f pixels: thumb length and offset for a list at
// `position` showing `visible` of `total`.
void scrollbar_thumb(int32_t f, int32_t position, int32_t visible, int32_t total, int32_t* length, int32_t* offset);
// The page dot to light among n dots (n > 0) for the list at position g showing h of L.
int32_t scroll_pages_lit_dot(int32_t n, int32_t g, int32_t h, int32_t L);

// A pull command of length G revealed by `revealed` pixels: whether it becomes
// enabled (more than 5/8 shown while not enabled), disabled (less than 3/8
// shown while enabled), or stays as it is.
enum ePeluCommandChange { kPeluCommandKeep, kPeluCommandEnable, kPeluCommandDisable };
ePeluCommandChange baseview_command_change(int32_t revealed, int32_t length, bool enabled);

// The pinned header's drawn position: kept at the view start while its place
// has scrolled before it, pushed out by the next header (next_position
// PELU_BASEVIEW_NO_HEADER when none follows).
constexpr int32_t PELU_BASEVIEW_NO_HEADER = static_cast<int32_t>(0x80000000u);
int32_t baseview_sticky_header_position(int32_t position, int32_t length, int32_t walk_start, int32_t next_position);

// A background of length G behind a list at `offset` between minimum m and
// maximum M over a view of V with content length L ("value" undefined: parallax).
int32_t baseview_background_position(int32_t G, int64_t value, int32_t offset, int32_t m, int32_t M, int32_t V,
                                     int32_t L);

// An animated scroll of a cyclic list of content length L > 0 to the section
// starting at target h, while the running animation shows displacement x: the
// distance D moved (at most half a turn, unless the list already turns further
// that way) and the new offset in (-L, 0].
void baseview_cyclic_scroll(int32_t offset, int32_t h, int32_t L, int32_t x, int32_t* distance, int32_t* new_offset);
