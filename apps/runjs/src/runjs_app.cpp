/*
 * Runs a script application on the GUI framework, from setting up its descriptor to closing its
 * files. An event passes through two layers: the framework calls a prv_gui_ hook, which calls the
 * wrapper in the host descriptor, which calls the hook of the same slot in t_inner if there is
 * one. The state linking these layers is thread-local, so setup, message loop and teardown must
 * all happen on one thread. A service takes a separate, shorter entry that uses none of this
 * wrapping.
 */
#include "apps/runjs/src/runjs_app.h"

#include <cstdlib>

#include "products/common/src/qx_apps/runjs/shared_js_app.h"
#include "qx_private/qx_gui/qx_gui_app.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "source/pelu/libpelu/event/pelu_event.h"
#include "products/common/src/vimo_stubs/qxpub_file_stub.h"
#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "apps/runjs/src/runjs_app.cpp";

// The framework sees wrappers that call the inner descriptor's hooks of the
// same slot; the inner descriptor is this thread's own.
static thread_local tQxRunJsDescriptor t_inner;

// The memory comes back zero-filled, or null when there is none. Blocks from here must go back
// through prv_free, as the two pair calloc with free.
static void* prv_zero_alloc(void*, uint32_t size) { return calloc(1, size); }
static void prv_free(void*, void* block) { free(block); }

// An event without an inner hook yields 0.
static int32_t prv_ui_event(void* view, uint32_t element, uint32_t code, int64_t value, int64_t first, int64_t second) {
    return t_inner.ui_event != nullptr ? t_inner.ui_event(view, element, code, value, first, second) : 0;
}
static int32_t prv_element_event(void* view, uint32_t source, uint32_t element, uint32_t code, int64_t value,
                                 int64_t first, int64_t second) {
    return t_inner.element_event != nullptr ? t_inner.element_event(view, source, element, code, value, first, second)
                                            : 0;
}
static void prv_created(void* gui) {
    // The context is recorded before the inner hook runs, so that code called from that hook can
    // already find it. Qxapp_RunJs_Main clears it again after the context is gone.
    Qxapp_RunJs_SetCurrentGuiContext(gui);
    if (t_inner.created != nullptr) t_inner.created(gui);
}
static void prv_paused(void* gui) {
    if (t_inner.paused != nullptr) t_inner.paused(gui);
}
static void prv_resumed(void* gui) {
    if (t_inner.resumed != nullptr) t_inner.resumed(gui);
}
static void prv_pre_frame_tick(void* gui) {
    if (t_inner.pre_frame_tick != nullptr) t_inner.pre_frame_tick(gui);
}
static void prv_exit(void* gui) {
    if (t_inner.exit != nullptr) t_inner.exit(gui);
}
static eQxStatus prv_message(void* gui, uint16_t type, uint16_t subtype, const void* payload) {
    // Without an inner hook a message counts as dealt with, not as an error.
    return t_inner.message != nullptr ? t_inner.message(gui, type, subtype, payload) : kqx_ok;
}
static void prv_language_changed(void* gui) {
    if (t_inner.language_changed != nullptr) t_inner.language_changed(gui);
}

// The GUI application framework behind the host's framework table: its
// descriptor's hooks call the host descriptor's hooks with the context.
static thread_local const tQxRunJsDescriptor* t_framework_hooks = nullptr;
// Static storage keeps the descriptor alive after prv_fw_on_create returns, so the pointer given
// to OnCreate stays valid.
static thread_local tQxGuiAppDescriptor t_gui_descriptor;

// The prv_gui_ hooks call their slot without a null test, so the host descriptor must fill all of
// them. Qxapp_RunJs_Main does so with its wrappers, and these make the test for the inner hook.
static void prv_gui_created(tQxGuiAppContext* c) { t_framework_hooks->created(c); }

// The UI library's view and script callbacks of the application's views carry
// its events to the host's UI event and element-event hooks.
static int32_t prv_view_callback(PELUview* view, uint32_t element, void*, int64_t, uint32_t code, int64_t value,
                                 int64_t first, int64_t second) {
    // The table pointer is tested too, so an event arriving after the context is torn down gives
    // 0.
    return t_framework_hooks != nullptr && t_framework_hooks->ui_event != nullptr
               ? t_framework_hooks->ui_event(view, element, code, value, first, second)
               : 0;
}
static int32_t prv_script_callback(PELUview* view, uint32_t source, uint32_t element, void*, int64_t, uint32_t code,
                                   int64_t value, int64_t first, int64_t second) {
    return t_framework_hooks != nullptr && t_framework_hooks->element_event != nullptr
               ? t_framework_hooks->element_event(view, source, element, code, value, first, second)
               : 0;
}
static void prv_gui_paused(tQxGuiAppContext* c) { t_framework_hooks->paused(c); }
static void prv_gui_resumed(tQxGuiAppContext* c) { t_framework_hooks->resumed(c); }
static void prv_gui_pre_frame_tick(tQxGuiAppContext* c) { t_framework_hooks->pre_frame_tick(c); }
static void prv_gui_exit(tQxGuiAppContext* c) { t_framework_hooks->exit(c); }
static void prv_gui_language(tQxGuiAppContext* c) { t_framework_hooks->language_changed(c); }
static eQxStatus prv_gui_message(tQxGuiAppContext* c, uint16_t type, uint16_t subtype, const void* payload) {
    return t_framework_hooks->message(c, type, subtype, payload);
}

static void* prv_fw_on_create(const tQxRunJsDescriptor* descriptor) {
    // Only the pointer is kept, so the host descriptor must live until prv_fw_deinit. It is set
    // before OnCreate so that any hook run during creation finds it.
    t_framework_hooks = descriptor;
    t_gui_descriptor = {};
    // The application's two views: its widget definitions, then its main view.
    t_gui_descriptor.app_user = descriptor->svg_widgets;
    t_gui_descriptor.app_data = descriptor->svg_main;
    // The cast hides the real parameter list from the compiler, so a change to either callback's
    // signature must be matched by hand to what the UI library calls.
    t_gui_descriptor.app_callback1 = reinterpret_cast<tQxGuiAppCallback>(prv_view_callback);
    t_gui_descriptor.app_callback2 = reinterpret_cast<tQxGuiAppCallback>(prv_script_callback);
    t_gui_descriptor.created = prv_gui_created;
    t_gui_descriptor.paused = prv_gui_paused;
    t_gui_descriptor.resumed = prv_gui_resumed;
    t_gui_descriptor.pre_frame_tick = prv_gui_pre_frame_tick;
    t_gui_descriptor.exit = prv_gui_exit;
    t_gui_descriptor.message = prv_gui_message;
    t_gui_descriptor.language_changed = prv_gui_language;
    t_gui_descriptor.private_size = descriptor->private_size;
    // Unlike prv_zero_alloc, this gives memory that is not cleared.
    t_gui_descriptor.heap_alloc = malloc;
    t_gui_descriptor.heap_free = free;
    return OnCreate(&t_gui_descriptor, 0);
}
static void prv_fw_run(void* c) { Qx_Gui_App_RunMessageLoop(static_cast<tQxGuiAppContext*>(c)); }
static void prv_fw_deinit(void* c) {
    Qx_Gui_App_DeinitContext(static_cast<tQxGuiAppContext*>(c));
    // Cleared last, so a hook called while the context is torn down still has its table.
    t_framework_hooks = nullptr;
}
static eQxStatus prv_fw_dispatch(void* c, uint16_t type, uint16_t subtype, const void* payload) {
    return Qx_Gui_App_DispatchMessage(static_cast<tQxGuiAppContext*>(c), type, subtype, payload);
}
static int32_t prv_fw_queue(void* c) { return appCommon_GetQueue(static_cast<tQxGuiAppContext*>(c)); }
static void* prv_fw_glue(void* c) { return appCommon_GetGlueContext(static_cast<tQxGuiAppContext*>(c)); }
static bool prv_fw_closing(void* c) { return static_cast<tQxGuiAppContext*>(c)->closing != 0; }

// The entries are matched by position, so their order must follow the members of
// tQxRunJsFramework.
static const tQxRunJsFramework kGuiFramework = {prv_fw_on_create, prv_fw_run,  prv_fw_deinit, prv_fw_dispatch,
                                                prv_fw_queue,     prv_fw_glue, prv_fw_closing};

const tQxRunJsFramework* Qxapp_RunJs_GuiFramework() { return &kGuiFramework; }

// The first argument is the application id in decimal; a missing one, or text not starting with a
// number, gives id 0. Every return is 0, including those where the application did not start.
int32_t Qxapp_RunJs_Main(int32_t argc, char** argv) {
    Qxapp_RunJs_SetAppId(
        argc > 0 && argv != nullptr && argv[0] != nullptr ? static_cast<uint32_t>(strtoul(argv[0], nullptr, 10)) : 0);
    // Asked for before the descriptor is set up, so the early return has nothing to release.
    const tQxRunJsFramework* fw = Qxapp_RunJs_GetFramework();
    if (fw == nullptr) {
        // Without the application framework there is no window to run in.
        return 0;
    }
    tQxRunJsDescriptor descriptor = {};
    descriptor.private_size = sizeof(tQxRunJsAppData);
    if (Qxapp_RunJs_SetupAppDescriptor(prv_zero_alloc, prv_free, &descriptor) != kqx_ok) {
        return 0;  // refused and reported; the system goes on
    }
    // Must be filled before on_create, because the wrappers look up their hooks here. The wrapped
    // copy keeps the other members, such as the views and the private size.
    t_inner = descriptor;
    tQxRunJsDescriptor wrapped = descriptor;
    wrapped.ui_event = prv_ui_event;
    wrapped.element_event = prv_element_event;
    wrapped.created = prv_created;
    wrapped.paused = prv_paused;
    wrapped.resumed = prv_resumed;
    wrapped.pre_frame_tick = prv_pre_frame_tick;
    wrapped.exit = prv_exit;
    wrapped.message = prv_message;
    wrapped.language_changed = prv_language_changed;
    tQxRunJsAppData* data = Qxapp_RunJs_GetAppData();
    *data = {};
    // The script's arguments leave out the application id: with argc 3 it sees 2, starting at
    // argv[1]. The strings are not copied, so the caller's array must outlast the run.
    data->argc = argc > 0 ? argc - 1 : 0;
    data->argv = argc > 0 ? argv + 1 : nullptr;
    void* gui = fw->on_create(&wrapped);
    // A context refused at creation (its manifest) leaves no runtime: the
    // application ends without serving its queue.
    if (Qx_JContext_GetState() != kqx_plumojs_state_none) {
        fw->run_message_loop(gui);
    }
    // The pending test stands first so that it is called on every run; behind the state test it
    // would be skipped whenever a runtime exists. The runtime is destroyed while the GUI context
    // still exists.
    if (Qxapp_RunJs_TakeDestroyPending() || Qx_JContext_GetState() != kqx_plumojs_state_none) {
        Qx_JContext_Destroy();
    }
    fw->deinit_context(gui);
    Qxapp_RunJs_SetCurrentGuiContext(nullptr);
    // Released only after the context that was using its views. The original descriptor is passed,
    // not the wrapped copy, and t_inner is emptied next because it holds the same pointers.
    Qxapp_RunJs_ReleaseDescriptor(&descriptor);
    t_inner = {};
    // Closes what the application left open, once its runtime is gone; a non-zero result ends the
    // process.
    QX_CHECK_AT(Qxpub_File_closeAll() == 0, kQxSource, __LINE__);
    return 0;
}

// Reads the id as Qxapp_RunJs_Main does but needs no GUI framework, and reports failure to the
// caller as 1.
int32_t Qxapp_RunJs_ServiceEntry(int32_t argc, char** argv) {
    Qxapp_RunJs_SetAppId(
        argc > 0 && argv != nullptr && argv[0] != nullptr ? static_cast<uint32_t>(strtoul(argv[0], nullptr, 10)) : 0);
    return Qxapp_RunJs_ServiceMain(prv_zero_alloc, prv_free) == kqx_ok ? 0 : 1;
}
