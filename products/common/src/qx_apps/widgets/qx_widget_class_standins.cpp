// Least bodies of the class handlers whose families have not landed yet: each
// passes the event to the default widget handling. One line per handler.
#include "products/common/src/qx_apps/widgets/qx_widget_classes.h"

#include "source/pelu/libpelu/event/pelu.h"

#define QX_CLASS_STANDIN(fn)                                                                                   \
    int32_t fn(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,  \
               int64_t first, int64_t second) {                                                                \
        if (code == QX_LIB_MOUSEMOVE) return 0;                                                                \
        return peluDefaultWidgetEventHandler(view, source, element, time, code, value, first, second);         \
    }

QX_CLASS_STANDIN(SwitcherGridEvent)
QX_CLASS_STANDIN(GridItemEvent)
QX_CLASS_STANDIN(GridPageEvent)
QX_CLASS_STANDIN(GridScrollObserverEvent)
QX_CLASS_STANDIN(SwitcherWidgetEvent)
QX_CLASS_STANDIN(SkeletonTileEvent)
