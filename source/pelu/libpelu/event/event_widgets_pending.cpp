// Smallest bodies of the widget handlers built elsewhere (see the header).
#include "source/pelu/libpelu/event/event_widgets_pending.h"

// Stamps out handlers that return 0 whatever the event, in two signatures: internal ones take
// signed 32-bit source and element arguments, public ones unsigned, matching the declarations in
// the header.
#define PELU_PENDING_INTERNAL(name) \
    int32_t name(PELUview*, int32_t, int32_t, int64_t, uint32_t, int64_t, int64_t, int64_t) { return 0; }
#define PELU_PENDING_PUBLIC(name) \
    int32_t name(PELUview*, uint32_t, uint32_t, int64_t, uint32_t, int64_t, int64_t, int64_t) { return 0; }

PELU_PENDING_INTERNAL(application_type_widget_event)
PELU_PENDING_PUBLIC(gps_indicator_class_event)
PELU_PENDING_PUBLIC(position_observer_action_tray_class_event)
PELU_PENDING_PUBLIC(position_observer_animate_in_class_event)
