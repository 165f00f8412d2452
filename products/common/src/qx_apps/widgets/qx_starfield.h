#pragma once
// The "starfield" widget type: one twinkling star that keeps reappearing at
// pseudo-random places of the view. Each star is a sprite sequence played up
// and back down; a starfield's "mode" is its active flag, and a deactivated
// starfield finishes its star and then disables itself.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// One star kind of the constant table (24 bytes).
struct tQxStarKind {
    int32_t size;      // pixels, also the element's width and height
    int32_t frames;    // the last frame of the sequence
    int32_t duration;  // ms of one direction
    uint32_t reserved;
    const char* image;  // the first image of the sequence
};
constexpr uint32_t QX_STAR_KINDS = 2;
const tQxStarKind& Qx_Starfield_Kind(uint32_t kind);

// Where and how a restart places its star.
struct tQxStarPlacement {
    uint32_t kind;
    int32_t x;  // before the 6-pixel margin
    int32_t y;
    int32_t delay;  // ms, 0 without a delay
};
// The placement of a restart at `time` of the starfield at `offset` in a view
// of width x height (a pure function of its arguments).
tQxStarPlacement Qx_Starfield_Place(int64_t time, int32_t offset, int32_t width, int32_t height, bool with_delay);

int32_t StarfieldWidget_Event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                              int64_t value, int64_t first, int64_t second);
// Sets "mode" 1 and restarts the star with a random delay; a null view is fatal.
int32_t StarfieldWidget_Activate(PELUview* view, int32_t element, int64_t time);
// Sets "mode" 0: the running star ends, then the starfield is disabled.
int32_t StarfieldWidget_Deactivate(PELUview* view, int32_t element);
// Places a new star and starts its animations ("enable" on the starfield).
int32_t StarfieldWidget_RestartStar(PELUview* view, int32_t element, int64_t time, bool with_delay);
