// Small layout widgets: the application widget, which hands every event to its view.
#include "source/pelu/libpelu/event/event_layout_widgets.h"

#include "source/pelu/libpelu/event/event_queue.h"

int32_t application_widget_widget_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                                        int64_t w1, int64_t w2, int64_t w3) {
    (void)source;
    return call_event_handler(view, target, PELU_REF_APPLICATION, time, code, w1, w2, w3);
}
