// The switcher's application: its two string bundles live from creation to exit;
// until its views, grid and clock faces are in, it has no views of its own.
#include "products/common/src/qx_apps/switcher/switcher_main.h"

#include <atomic>
#include <cstdlib>

#include "products/common/src/qx_apps/switcher/switcher_lang.h"
#include "products/common/src/qx_apps/switcher/switcher_strings.h"
#include "products/common/src/qx_apps/switcher/widget_tray_strings.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_preinstalled_apps.h"

namespace {

std::atomic<tQxVosMsgQueueHandle> s_queue{0};
// The system strings' buffer; reloaded in place on a language change.
void* s_system_strings = nullptr;
uint32_t s_system_strings_size = 0;

void prv_created(tQxGuiAppContext* context) {
    s_queue.store(context->queue);
    appCommon_InitLang(context, Switcher_Lang_SystemRecord(), &s_system_strings_size, &s_system_strings);
    Switcher_Strings_SetBundle(s_system_strings);
    WidgetTray_Strings_SetBundle(context->host.language_block);
    if (s_system_strings == nullptr || context->host.language_block == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Warning, "Switcher: string bundles missing (system %s, switcher %s)",
                    s_system_strings == nullptr ? "no" : "yes", context->host.language_block == nullptr ? "no" : "yes");
    }
}

void prv_language_changed(tQxGuiAppContext* context) {
    appCommon_InitLang(context, Switcher_Lang_SystemRecord(), &s_system_strings_size, &s_system_strings);
    Switcher_Strings_SetBundle(s_system_strings);
}

void prv_exit(tQxGuiAppContext* context) {
    // Other threads read the system strings through the bundle: forget it before
    // its buffer goes.
    Switcher_Strings_SetBundle(nullptr);
    WidgetTray_Strings_SetBundle(nullptr);
    if (s_system_strings != nullptr) {
        glueFreeMemory(context->glue, s_system_strings);
        s_system_strings = nullptr;
        s_system_strings_size = 0;
    }
    s_queue.store(0);
}

tQxGuiAppDescriptor prv_make_descriptor() {
    tQxGuiAppDescriptor d = {};
    d.created = prv_created;
    d.exit = prv_exit;
    d.language_changed = prv_language_changed;
    d.language = Switcher_Lang_SwitcherRecord();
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
