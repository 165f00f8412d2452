#pragma once
// The switcher's composite widget classes: the application grid with its pages,
// tiles and scroll observer, the switcher's paged view and the skeleton tile.
// The handlers follow the UI library's class convention; the rows that name
// them live in the product's class table.
#include <cstdint>

struct PELUview;
struct PELUwidgetClass;

int32_t SwitcherGridEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                          int64_t first, int64_t second);
int32_t GridItemEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                      int64_t first, int64_t second);
int32_t GridPageEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                      int64_t first, int64_t second);
int32_t GridScrollObserverEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                                int64_t value, int64_t first, int64_t second);
int32_t SwitcherWidgetEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                            int64_t value, int64_t first, int64_t second);
int32_t SkeletonTileEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                          int64_t first, int64_t second);

// The switcher's own rows of the six classes, sorted by name, and their count;
// the switcher's application hands them to the UI library.
extern const PELUwidgetClass* const kSwitcherClassRows[];
extern const uint32_t kSwitcherClassRowCount;

enum eSwitcherClass : uint32_t {
    kswitcher_class_grid_item = 0,
    kswitcher_class_grid_page,
    kswitcher_class_scroll_observer,
    kswitcher_class_skeleton_tile,
    kswitcher_class_switcher,
    kswitcher_class_grid,
};
// The row of a class (its private data is reached through it).
const PELUwidgetClass* Switcher_ClassRow(eSwitcherClass which);
