// The switcher's six class rows, as the product's application class table
// holds them: the element's class is found by row, so the switcher reaches its
// private data through the very rows the UI library was handed.
#include "products/common/src/qx_apps/switcher/switcher_classes.h"

#include "products/common/src/qx_apps/widgets/qx_widget_classes.h"
#include "source/pelu/libpelu/event/pelu_event.h"

const PELUwidgetClass* const kSwitcherClassRows[] = {
    Qx_Widgets_ClassRow("grid-item"),
    Qx_Widgets_ClassRow("grid-page"),
    Qx_Widgets_ClassRow("scroll-indicator-grid-scroll-observer"),
    Qx_Widgets_ClassRow("skeleton-tile"),
    Qx_Widgets_ClassRow("switcher"),
    Qx_Widgets_ClassRow("switcher-grid"),
};
const uint32_t kSwitcherClassRowCount = 6;

const PELUwidgetClass* Switcher_ClassRow(eSwitcherClass which) { return kSwitcherClassRows[which]; }
