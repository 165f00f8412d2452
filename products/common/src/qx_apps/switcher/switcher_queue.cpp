// The switcher's queue as other threads reach it: written by the switcher's
// creation and destruction only. Kept apart from the application so that the
// window manager and the launcher can ask for it without the switcher's code.
#include <atomic>

#include "products/common/src/qx_apps/switcher/switcher_main.h"

namespace {
std::atomic<tQxVosMsgQueueHandle> s_queue{0};
}  // namespace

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

void Switcher_Main_SetQueue(tQxVosMsgQueueHandle queue) { s_queue.store(queue); }
