#pragma once
// Containers that show one of several items at a time: "cycleview" (items a
// page apart, scrolled by a critically damped spring and wrapping endlessly),
// "transition-cycle" (items switched by markup animations, stepped by taps
// and horizontal swipes) and "tumblerview" (a number list padding its items
// with leading zeros), with the tumbler's overlay trigger.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// The cycle view's private data ("data-size" 48; the rest stays 0).
struct CycleviewCb {
    uint32_t flags;       // QX_CYCLE_*
    int32_t count;        // items, 0x80000000 until counted
    uint32_t start_time;  // ms, of the running spring
    int32_t x;            // displacement at the start time, pixels
    int32_t v;            // velocity at the start time, pixels per 1024 ms
    int32_t index;        // the item index the view heads for (may exceed the count)
    int32_t centre;       // index of the item in the middle, 0x80000000 at first
};
constexpr uint32_t QX_CYCLE_SIZE = 48;
constexpr uint32_t QX_CYCLE_READY = 0x1;
constexpr uint32_t QX_CYCLE_ANIMATING = 0x2;
constexpr int64_t QX_CYCLE_STEP_MS = 10;

// The transition cycle's private data ("data-size" 16).
struct TransitionCycleCb {
    uint32_t flags;  // QX_TC_*
    int32_t down_x;
    int32_t down_y;
    int32_t selected;  // 0x80000000 at first
};
constexpr uint32_t QX_TC_SIZE = 16;
constexpr uint32_t QX_TC_BUSY = 0x1;
constexpr uint32_t QX_TC_PRESSED = 0x2;
constexpr uint32_t QX_TC_READY = 0x4;  // set by the first event

// The spring at dt ms after a start at (x0, v0): the displacement and velocity.
void Qx_Cycle_Spring(int32_t x0, int32_t v0, int64_t dt, int32_t* x, int32_t* v);

int32_t cycleview_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                        int64_t first, int64_t second);
int32_t cycleview_item_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                             int64_t value, int64_t first, int64_t second);
int32_t TransitionCycleEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                             int64_t value, int64_t first, int64_t second);
int32_t TransitionCycleItemEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                 int64_t value, int64_t first, int64_t second);
int32_t TumblerviewEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                         int64_t first, int64_t second);
int32_t TumblerOverlayTriggerEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                   int64_t value, int64_t first, int64_t second);

// Steps of the cycle views, callable inside the library's event context.
int32_t move_cycleview_items(PELUview* view, int32_t element, int64_t time, int32_t displacement, bool notify);
int32_t set_cycleview_value(PELUview* view, int32_t element, int64_t time, int64_t value, bool animate);
int32_t count_cycleview_items(PELUview* view, int32_t element, int32_t* count);
int32_t TransitionCycle_SetIndex(PELUview* view, int32_t element, int64_t time, int64_t value, uint32_t mode);
int32_t TransitionCycle_UpdateSelection(PELUview* view, int32_t element, int64_t time, int32_t selected);
// Writes the leading-zero limit of a tumbler (0: the first below the view's
// root): 0, or 22 without a "leading-zero-limit" var element.
int32_t TumblerviewWidget_SetLeadingZeroLimit(PELUview* view, int32_t element, int32_t limit);
int32_t TumblerviewWidget_SetLeadingZeroLimitHandle(PELUview* view, PELUelementHandle element, int32_t limit);
