#pragma once
// The switcher's paged view ("switcher" class): the clock's place, the page
// kept in step with the grid's reorder, vertical edge swipes on the clock page
// left to the window manager, frozen paging; and the status indicators.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu.h"

enum eSwitcherWidgetFlag : uint32_t {
    kswitcher_widget_busy = 0x0001,
    kswitcher_widget_bottom_swipe = 0x0002,
    kswitcher_widget_top_swipe = 0x0004,
    kswitcher_widget_frozen = 0x1000,
    kswitcher_widget_reorder = 0x2000,
    kswitcher_widget_initial_page = 0x4000,
};

// Four-byte fields only (the element records are four-byte aligned).
struct tSwitcherWidgetData {
    uint32_t flags;
    int32_t down_x, down_y;
    uint32_t view, clock;
    uint32_t attr_x, attr_y, attr_width, attr_height, attr_value;
};
static_assert(sizeof(tSwitcherWidgetData) <= 72, "the switcher's block");

tSwitcherWidgetData* GetSwitcherWidgetCb(PELUview* view, uint32_t element);
int32_t SwitcherWidget_GetClockPositionAndSize(PELUview* view, uint32_t element, int32_t* x, int32_t* y, int32_t* width,
                                               int32_t* height);
int32_t SwitcherWidget_ReorderControl(PELUview* view, uint32_t element, uint32_t zero, int64_t time, uint32_t event,
                                      int64_t value, int64_t first, int64_t argument);
uint32_t SwitcherWidget_UpdateCommsIndicator(PELUview* view, uint32_t state);
uint32_t SwitcherWidget_CommsStateFromSignal(uint64_t signal, uint32_t* state);
int32_t SwitcherWidget_GetCommsState(uint32_t* state);
uint32_t SwitcherWidget_UpdateSpecialIndicator(PELUview* view);
uint32_t SwitcherWidget_ReloadElement(PELUview* view, const char* id);
void SwitcherWidget_UpdateSpacers(PELUview* view, uint32_t container);
// True while a base view is dragging or animating (not for other elements).
bool SwitcherWidget_IsViewMoving(PELUview* view, uint32_t element);
