// The switcher's application: until its views, grid and clock faces are in, it
// is a system application without views of its own that only makes its queue
// known while it runs.
#include "products/common/src/qx_apps/switcher/switcher_main.h"

#include <atomic>
#include <cstdlib>

#include "qx_private/qx_system/qxsys_preinstalled_apps.h"

namespace {

std::atomic<tQxVosMsgQueueHandle> s_queue{0};

void prv_created(tQxGuiAppContext* context) { s_queue.store(context->queue); }
void prv_exit(tQxGuiAppContext* context) {
    (void)context;
    s_queue.store(0);
}

tQxGuiAppDescriptor prv_make_descriptor() {
    tQxGuiAppDescriptor d = {};
    d.created = prv_created;
    d.exit = prv_exit;
    d.heap_alloc = malloc;
    d.heap_free = free;
    d.queue_depth = 50;
    return d;
}

const tQxGuiAppDescriptor s_descriptor = prv_make_descriptor();

}  // namespace

const tQxGuiAppDescriptor* Switcher_GetAppDescriptor() { return &s_descriptor; }

eQxStatus Switcher_GetAppQueue(tQxVosMsgQueueHandle* queue) {
    const tQxVosMsgQueueHandle held = s_queue.load();
    if (held <= 0) {
        return kqx_error;
    }
    if (queue != nullptr) {
        *queue = held;
    }
    return kqx_ok;
}

