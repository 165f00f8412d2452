#pragma once
// Animation timing and interpolation: advancing the animation elements of a
// document to the current time (intervals, repetitions with catch-up, values
// written into the targets, events, redraw marks and the next time to run),
// and the interpolators of every animatable value kind.
#include <cstdint>

#include "source/pelu/libpelu/svgml/svgml.h"

// Animation events delivered to the document's callback.
constexpr uint32_t PELU_EVENT_ANIMATION_START = 42;
constexpr uint32_t PELU_EVENT_ANIMATION_END = 43;
constexpr uint32_t PELU_EVENT_ANIMATION_ITERATION = 44;

constexpr int64_t PELU_TIME_UNSET = static_cast<int64_t>(0x8000000000000000ull);

// Advances the animation records in [first, end) to now: the document's next
// animation time (0 none), or 22 when a record cannot be reached. Without
// animations 0 at once; an empty range gives the stored next time.
int64_t animate_one_svgml(PELUview* view, int64_t now, PELUelementOffset first, PELUelementOffset end);

// Interpolators (now, begin, dur, from, to, easing); easing may be NULL (linear).
// The edges: unset from gives to, unset to gives from, no duration or now at
// or past begin + dur gives to, now at or before begin gives from.
uint8_t interpolate_svgml_u8(int64_t now, int64_t begin, uint32_t dur, uint8_t from, uint8_t to);
int16_t interpolate_svgml_i16(int64_t now, int64_t begin, uint32_t dur, int16_t from, int16_t to,
                              const int16_t* easing);
// i32 whose difference is taken as a signed 16-bit number.
int32_t interpolate_svgml_i32_short(int64_t now, int64_t begin, uint32_t dur, int32_t from, int32_t to,
                                    const int16_t* easing);
// i32 (16.16 fixed values too) with the full difference.
int32_t interpolate_svgml_i32(int64_t now, int64_t begin, uint32_t dur, int32_t from, int32_t to,
                              const int16_t* easing);
// 8.8 values with the inherit marker.
int16_t interpolate_svgml_shortfixed(int64_t now, int64_t begin, uint32_t dur, int16_t from, int16_t to,
                                     const int16_t* easing);
uint32_t interpolate_svgml_colour(int64_t now, int64_t begin, uint32_t dur, uint32_t from, uint32_t to,
                                  const int16_t* easing);
uint32_t interpolate_svgml_length(int64_t now, int64_t begin, uint32_t dur, uint32_t from, uint32_t to,
                                  const int16_t* easing);
