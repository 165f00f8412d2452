// The switcher's six class rows. Until the product's class table carries them,
// the switcher's application definition hands these rows to the UI library.
#include "products/common/src/qx_apps/switcher/switcher_classes.h"

#include "source/pelu/libpelu/event/pelu_event.h"

namespace {

const PELUwidgetClass kRows[] = {
    {PELU_CLASS_VERSION, 16, "grid-item", GridItemEvent, nullptr},
    {PELU_CLASS_VERSION, 64, "grid-page", GridPageEvent, nullptr},
    {PELU_CLASS_VERSION, 8, "scroll-indicator-grid-scroll-observer", GridScrollObserverEvent, nullptr},
    {PELU_CLASS_VERSION, 0, "skeleton-tile", SkeletonTileEvent, nullptr},
    {PELU_CLASS_VERSION, 72, "switcher", SwitcherWidgetEvent, nullptr},
    {PELU_CLASS_VERSION, 216, "switcher-grid", SwitcherGridEvent, nullptr},
};

}  // namespace

const PELUwidgetClass* const kSwitcherClassRows[] = {&kRows[0], &kRows[1], &kRows[2],
                                                     &kRows[3], &kRows[4], &kRows[5]};
const uint32_t kSwitcherClassRowCount = 6;

const PELUwidgetClass* Switcher_ClassRow(eSwitcherClass which) { return &kRows[which]; }
