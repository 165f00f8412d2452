// The application thread: start-up of its context and window, the message loop,
// the dispatcher of launcher, window, settings and debug messages, and the
// teardown.
#include "qx_private/qx_gui/qx_gui_app.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/qx_apps/switcher/switcher_main.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_gl_context.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_key.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_window_shell.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_gui/qx_gui_app_pelu.h"
#include "qx_private/qx_gui/qx_gui_app_ui.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "qx_private/qx_gui/qx_gui_popup_mgr_state.h"
#include "qx_private/qx_gui/qx_gui_tool_hooks.h"
#include "qx_private/qx_gui/qx_gui_wm.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_settings/qx_settings_mgr.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "source/pelu/libpelu/cache/create_cache.h"
#include "source/pelu/libpelu/event/pelu_event.h"
#include "source/pelu/libpelu/graphics/graphics_matrix.h"
#include "source/pelu/libpelu/graphics/graphics_texture.h"
#include "source/pelu/libpelu/svgml/svgml.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/print_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_draw.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"

// Runs one GUI context, application or system, from creation to teardown on the calling thread.
// Start-up builds the glue context, window and first document, then publishes the context in a
// process-wide pointer. The loop takes one message at a time from the context's queue and sends it
// through the dispatcher, which updates the flags that the rest of the code reads: state, paused,
// window_deleted and closing. Closing ends the loop, and teardown then releases what start-up
// made, in an order that keeps the queue and glue context alive while hooks and the UI library
// still use them. A mutex-guarded registry lets another thread mark a context as abandoned.
static constexpr char kQxSource[] = "qx_private/qx_gui/qx_gui_app";
// Bit 31 alone, which as a signed value is -2147483648. It is passed where a position or an option
// is to be left unset, since 0 would be a real coordinate.
static constexpr int32_t kUnspecified = static_cast<int32_t>(0x80000000u);
static constexpr uint32_t kDefinitionTag = 0x20000060u;
// Start-up fills the first 16 bytes with four 32-bit words and the next 24 with three 8-byte
// pointers, so 40 of the 96 bytes carry data and the rest stay zero.
static constexpr uint32_t kDefinitionSize = 96;
static constexpr uint32_t kPauseEvent = 40;
static constexpr uint32_t kGlueSignalResume = 3;
static constexpr uint32_t kGlueSignalLanguage = 5;
static constexpr uint32_t kSettingLocale = 1;
static constexpr uint32_t kTouchSubtypeDown = 1;
static constexpr uint32_t kNotifyAttempts = 3;
static constexpr char kOverlayPath[] = "/mnt/sysassets/widgets/squircle_overlay.png";

// ---- the UI runtime's calls ----

namespace {

int32_t prv_ui_run(PELUview* list, int32_t x, int32_t y, void* application, const void* definition) {
    (void)list;
    (void)x;
    (void)y;
    (void)application;
    (void)definition;
    return 0;
}
int32_t prv_ui_exec(PELUview* list, void* application, const void* document) {
    (void)list;
    (void)application;
    (void)document;
    return 0;
}
bool prv_ui_has_document(PELUview* list) { return list != nullptr; }
int32_t prv_ui_terminate(PELUglueContext* glue, int32_t code) {
    (void)glue;
    (void)code;
    return 0;
}
int32_t prv_ui_system_event(PELUview* list, int64_t time, uint32_t code) {
    (void)list;
    (void)time;
    (void)code;
    return 0;
}
void prv_ui_purge(PELUglueContext* glue) { (void)glue; }
PELUview* prv_ui_topmost(PELUview* list) {
    (void)list;
    return nullptr;
}

// The order of the entries must follow the fields of tQxGuiAppUiOps, because the table is filled
// by position.
const tQxGuiAppUiOps kStandInUi = {prv_ui_run,          prv_ui_exec,  prv_ui_has_document, prv_ui_terminate,
                                   prv_ui_system_event, prv_ui_purge, prv_ui_topmost};
std::atomic<const tQxGuiAppUiOps*> s_ui{&kStandInUi};
std::atomic<const tQxGuiAppUiOps*> s_system_ui{&kStandInUi};

// ---- contexts of the process ----

std::atomic<tQxGuiAppContext*> s_app_context{nullptr};
std::atomic<tQxGuiAppContext*> s_system_context{nullptr};

// Applications the launcher has ended while their threads still ran: each such
// thread closes itself at its next message.
constexpr uint32_t kMaxContexts = 8;
// A slot is free exactly when its context is null. app_id is copied here so that a lookup by id
// needs no access to the context itself.
struct tQxGuiAppEntry {
    tQxGuiAppContext* context;
    uint32_t app_id;
    std::atomic<bool> abandoned;
};
tQxVosLazyMutex s_registry_mutex = {{}, {}, "GuiAppRegistry"};
tQxGuiAppEntry s_registry[kMaxContexts];

// Takes the first free slot. The eight slots are shared by application and system contexts,
// including abandoned ones whose threads have not finished, so a ninth context alive at the same
// time is a fatal error.
void prv_register(tQxGuiAppContext* context) {
    tQxVosLock lock(&s_registry_mutex);
    for (tQxGuiAppEntry& entry : s_registry) {
        if (entry.context == nullptr) {
            entry.context = context;
            entry.app_id = context->app_id;
            entry.abandoned.store(false);
            return;
        }
    }
    QX_FATAL_AT(kQxSource, 109);
}

void prv_unregister(tQxGuiAppContext* context) {
    tQxVosLock lock(&s_registry_mutex);
    for (tQxGuiAppEntry& entry : s_registry) {
        if (entry.context == context) {
            entry.context = nullptr;
            entry.app_id = 0;
            entry.abandoned.store(false);
        }
    }
}

// A context without a slot counts as not abandoned, so a loop running on an unregistered context
// carries on as usual.
bool prv_is_abandoned(const tQxGuiAppContext* context) {
    tQxVosLock lock(&s_registry_mutex);
    for (tQxGuiAppEntry& entry : s_registry) {
        if (entry.context == context) {
            return entry.abandoned.load();
        }
    }
    return false;
}

void prv_assert(uintptr_t fn, uint32_t line, const char* func, const char* expr) {
    ASSERT_Log(2, fn, kQxSource, line, func, expr);
}

// The table is loaded anew on each call, so a replacement takes effect at the next use. Code that
// needs two matching calls from one table must keep the returned pointer, as OnCreate does.
const tQxGuiAppUiOps* prv_ui_for(uint8_t system) { return system != 0 ? s_system_ui.load() : s_ui.load(); }

PELUview* prv_list(const tQxGuiAppContext* context) { return glueGetSvgmlContext(context->glue); }

void prv_hook(tQxGuiAppContext* context, tQxGuiAppHook hook) {
    if (hook != nullptr) {
        hook(context);
    }
}

// Deleting the window: 7 (unknown to the window manager) closes at once, 0
// leaves only the deletion notice to wait for.
void prv_delete_window(tQxGuiAppContext* context) {
    // Either flag means that deletion is already under way, so repeated close requests are
    // harmless. Any status other than the two handled below leaves both flags at 0, and a later
    // call tries again.
    if (context->closing != 0 || context->window_deleted != 0) {
        return;
    }
    const eQxStatus status = Qx_WM_DeleteWindow(context->window);
    if (status == kqx_object_unavailable) {
        context->closing = 1;
    } else if (status == kqx_ok) {
        context->window_deleted = 1;
    }
}

// Builds the definition for an application that supplies no document. The definition points to the
// callback table and to a private copy of the name, so all three must live until
// prv_free_default_definition. The copy is needed because the caller's name is a local buffer of
// OnCreate.
void prv_build_default_definition(tQxGuiAppContext* context, const tQxGuiAppDescriptor* d, const char* name) {
    auto* callbacks = static_cast<void**>(glueAllocMemory(context->glue, QX_GUI_APP_KIND_PRIVATE, 6 * sizeof(void*)));
    auto* definition = static_cast<uint8_t*>(glueAllocMemory(context->glue, QX_GUI_APP_KIND_PRIVATE, kDefinitionSize));
    char* name_copy = strdup(name);
    QX_CHECK_AT(callbacks != nullptr && definition != nullptr && name_copy != nullptr, kQxSource, 160);
    // The plus sign turns the captureless lambda into a plain function pointer, which can then be
    // stored in the table of untyped pointers.
    static auto nothing = +[]() -> int32_t { return 0; };
    callbacks[0] = d->app_user;
    callbacks[1] = reinterpret_cast<void*>(nothing);
    callbacks[2] = nullptr;
    callbacks[3] = d->app_data;
    callbacks[4] = reinterpret_cast<void*>(d->app_callback1);
    callbacks[5] = reinterpret_cast<void*>(d->app_callback2);
    memset(definition, 0, kDefinitionSize);
    const uint32_t head[4] = {kDefinitionTag, QX_GUI_APP_SCREEN_SIZE, QX_GUI_APP_SCREEN_SIZE, 0x80000000u};
    memcpy(definition, head, sizeof(head));
    void* words[3] = {name_copy, callbacks, reinterpret_cast<void*>(uintptr_t{2})};
    // The three pointers start at byte 16, right after the four 32-bit words, with the name first.
    // prv_free_default_definition reads the name back from that same offset, so the two functions
    // must change together.
    memcpy(definition + sizeof(head), words, sizeof(words));
    context->default_definition = definition;
    context->default_callbacks = callbacks;
}

// Does nothing when the application brought its own document, since no default was built then. The
// pointers are cleared at the end, so a second call is harmless.
void prv_free_default_definition(tQxGuiAppContext* context) {
    if (context->default_definition == nullptr) {
        return;
    }
    void* name = nullptr;
    memcpy(&name, static_cast<uint8_t*>(context->default_definition) + 16, sizeof(name));
    // The name came from strdup and goes back through free, while the two tables came from the
    // glue context's allocator and must return there. This has to happen before the glue context
    // is deleted.
    free(name);
    glueFreeMemory(context->glue, context->default_definition);
    glueFreeMemory(context->glue, context->default_callbacks);
    context->default_definition = nullptr;
    context->default_callbacks = nullptr;
}

// Tries three times and pauses 50 after each failure, the last included, so a launcher that never
// accepts costs 150 in the unit of Qx_Vos_Sleep. The window is then deleted. OnCreate still
// returns a context, and its loop ends through the closing flag or the closing notice.
void prv_notify_created_or_die(tQxGuiAppContext* context) {
    for (uint32_t attempt = 0; attempt < kNotifyAttempts; ++attempt) {
        const eQxStatus status = Qx_Gui_Launcher_NotifyAppCreated(static_cast<uint32_t>(context->window),
                                                                  static_cast<uint32_t>(context->queue));
        if (status == kqx_ok) {
            return;
        }
        Qx_Vos_Sleep(50);
        const uint32_t word = static_cast<uint32_t>(status);
        ASSERT_Log_Data(2, reinterpret_cast<uintptr_t>(&OnCreate), kQxSource, 201, "NotifyLauncherCreatedOrDie",
                        "false", reinterpret_cast<const uint8_t*>(&word), sizeof(word));
    }
    prv_delete_window(context);
}

}  // namespace

void Qx_Gui_App_SetUiOps(const tQxGuiAppUiOps* ops, uint8_t system) {
    (system != 0 ? s_system_ui : s_ui).store(ops != nullptr ? ops : &kStandInUi);
}
const tQxGuiAppUiOps* Qx_Gui_App_GetUiOps(uint8_t system) { return prv_ui_for(system); }

tQxGuiAppContext* Qx_Gui_App_GetAppContext() { return s_app_context.load(); }
tQxGuiAppContext* Qx_Gui_App_GetSystemContext() { return s_system_context.load(); }

// Finds the first entry with this id that is not yet abandoned, so a newer run of an application
// can be ended while an older one is still winding down. Returns false when there is none, which
// also makes a second call for a single run return false.
bool Qx_Gui_App_Abandon(uint32_t app_id) {
    tQxVosMsgQueueHandle queue = 0;
    int32_t window = 0;
    {
        // The lock covers just the marking and the copying of the two handles. It is released
        // before the window manager and the queue are called, so neither call runs with the
        // registry locked.
        tQxVosLock lock(&s_registry_mutex);
        for (tQxGuiAppEntry& entry : s_registry) {
            if (entry.context != nullptr && entry.app_id == app_id && !entry.abandoned.load()) {
                // The mark must be set before the message below is sent: the loop checks it after
                // each receive, and a thread woken too early would handle the message as an
                // ordinary one.
                entry.abandoned.store(true);
                queue = entry.context->queue;
                window = entry.context->window;
                break;
            }
        }
    }
    if (queue == 0) {
        return false;
    }
    // The window goes at once; the thread wakes to the closing notice (or the
    // nudge below) and leaves its loop.
    (void)Qx_WM_DeleteWindow(window);
    (void)Qx_Vos_MsgQueueSend(queue, kqx_msg_launcher, kqx_launcher_msg_close, Qx_Vos_GetTicksMs(), nullptr, 0);
    return true;
}

// ---- start-up ----

// Written by start-up before the system application's thread exists.
static std::atomic<uint8_t> s_system_autotest{0};

void Qx_Gui_App_SetSystemAutotest(uint8_t on) { s_system_autotest.store(on != 0 ? 1 : 0); }

// Returns a context in each case that does not stop at a fatal check, even when the document fails
// to load. A failed system context deletes its window and so ends its loop. A failed application
// stays in the failed state until the launcher's next foreground or background request, which
// prv_acknowledge answers by asking for termination.
tQxGuiAppContext* OnCreate(const tQxGuiAppDescriptor* descriptor, uint8_t system) {
    tQxGuiAppContext* context = appCommon_InitContext(descriptor);
    context->system = system;
    (void)glueSetFlag(context->glue, 12, 1);
    // The flag is read here once, so switching autotest on later has no effect on a system context
    // that already exists.
    if (system != 0 && s_system_autotest.load() != 0) {
        (void)glueSetFlag(context->glue, PELU_OPT_AUTOTEST, 1);
    }

    void* event = glueAllocMemory(context->glue, QX_GUI_APP_KIND_BUFFER, QX_GUI_APP_EVENT_CONTEXT_SIZE);
    QX_CHECK_AT(event != nullptr, kQxSource, 250);
    memset(event, 0, QX_GUI_APP_EVENT_CONTEXT_SIZE);
    // The event context starts with a pointer to its glue context, and the rest must be zero. Both
    // are done before it is handed over.
    memcpy(event, &context->glue, sizeof(context->glue));
    (void)glueSetEventContext(context->glue, event);
    PELUcache* cache = create_cache(context->glue);
    QX_CHECK_AT(cache != nullptr, kQxSource, 255);
    (void)glueSetCacheContext(context->glue, cache);
    PELUview* list = create_svgml(context->glue, nullptr, 0, 0, 0, 0, 0, 0, nullptr);
    QX_CHECK_AT(list != nullptr, kQxSource, 258);
    (void)glueSetSvgmlContext(context->glue, list);

    QX_CHECK_AT(Qx_ServiceKey_Subscribe(context->queue) == kqx_ok, kQxSource, 261);

    char name[7];
    // Seven bytes hold "app", three digits and the terminating zero. An app_id of 42 gives
    // "app42", and snprintf never writes past the buffer.
    snprintf(name, sizeof(name), "app%u", context->app_id);
    const tQxWmRect rect = {0, 0, QX_GUI_APP_SCREEN_SIZE, QX_GUI_APP_SCREEN_SIZE};
    const tQxWmHandle window = Qx_WM_CreateWindow(name, &rect, Qx_WM_GetDesktopWindow(), context->queue);
    // A valid window handle is greater than zero. Zero and negative results both stop the start
    // here.
    QX_CHECK_AT(window > 0, kQxSource, 267);
    context->window = window;
    context->host.glue.window = window;
    (void)Qx_WM_SetWindowResumed(window, 1);
    (void)Qx_WM_SetWindowGlueContext(window, context->glue);
    (void)Qx_ServiceSdl_SetGuiContext(context->glue);
    (void)Qx_WM_ShowWindow(window, 0);
    // Registration waits until queue and window are set, because Qx_Gui_App_Abandon copies both
    // from the context. From here on another thread can end this application, even while its
    // document is still loading.
    prv_register(context);

    // The hook runs before the document is loaded, with the glue context, view list and window
    // ready, so it can prepare what the document will use, such as widget handlers.
    prv_hook(context, descriptor->created);

    const tQxGuiAppUiOps* ui = prv_ui_for(system);
    Qx_ServiceSdl_GlContextAcquire();
    int32_t rc = 0;
    // View mode 1 takes the descriptor's document as something to execute and insists on having
    // one. In other modes the same field is a definition, and null there selects the default one
    // built above.
    if (descriptor->view_mode == 1) {
        QX_CHECK_AT(descriptor->document != nullptr, kQxSource, 283);
        rc = ui->exec(list, context, descriptor->document);
    } else {
        const void* definition = descriptor->document;
        if (definition == nullptr) {
            prv_build_default_definition(context, descriptor, name);
            definition = context->default_definition;
        }
        rc = ui->event_loop(list, kUnspecified, kUnspecified, context, definition);
    }
    Qx_ServiceSdl_GlContextRelease();

    // The view list is fetched from the glue context again instead of using the local pointer, so
    // the check sees whatever list is current after the run. The window has been hidden until now
    // and is shown only if a document is really there.
    if (rc == 0 && ui->has_document(prv_list(context))) {
        (void)Qx_WM_ShowWindow(window, 1);
        context->state = kqx_gui_app_state_created;
    } else {
        prv_assert(reinterpret_cast<uintptr_t>(&OnCreate), 299, "OnCreate", "false");
        if (system != 0) {
            prv_delete_window(context);
        } else {
            // The window is kept here, unlike in the system case. The launcher still has to be
            // told that the application was created, and it learns of the failure when it next
            // asks for a change of state.
            context->state = kqx_gui_app_state_failed;
        }
    }
    if (system == 0) {
        prv_notify_created_or_die(context);
        // The context is published after the launcher has been notified. Until then
        // Qx_Gui_App_GetAppContext returns the previous value, which can be null.
        s_app_context.store(context);
    } else {
        s_system_context.store(context);
    }
    return context;
}

// Must run on the context's own thread after its loop has ended. The context must not be used
// afterwards, since its memory block may be gone. The steps are ordered by dependence: users of
// the queue, the UI library and the glue context go before those things themselves.
void Qx_Gui_App_DeinitContext(tQxGuiAppContext* context) {
    QX_CHECK_AT(context != nullptr, kQxSource, 316);
    // The subscription names the queue, so it is dropped while the queue still exists.
    QX_CHECK_AT(Qx_ServiceKey_Unsubscribe(context->queue) == kqx_ok, kQxSource, 317);
    // The exit hook runs first among the application's cleanup, while its views, settings handle
    // and glue context are all still usable.
    prv_hook(context, context->descriptor->exit);
    (void)glueSetApplicationContext(context->glue, nullptr);
    // The UI library's end gives back the textures, programs and buffers of
    // the context's graphics: GL forgets nothing that is deleted while its
    // context is not current on this thread, so it is held across the end.
    Qx_ServiceSdl_GlContextAcquire();
    (void)prv_ui_for(context->system)->terminate(context->glue, 0);
    Qx_ServiceSdl_GlContextRelease();
    // The end unloads the views still open, and their widgets' unload events
    // look up the application's widget classes in the default definition: it
    // goes only once the UI library is done with it.
    prv_free_default_definition(context);
    // Zero and negative values mean that no settings handle was opened.
    if (context->settings_h > 0) {
        (void)Qx_SettingsMgr_Close(context->settings_h);
    }
    (void)Qx_Vos_MsgQueueDelete(context->queue);
    // This buffer belongs to the glue context's allocator, so it is returned before that context
    // is deleted.
    glueFreeMemory(context->glue, context->receive_buffer);
    Qx_Gui_App_ReleasePrivateData(context);
    (void)Qx_Gui_VimoCtx_Deinit(context->glue, &context->host);
    // What the UI library's end left of the contexts made at start-up.
    for (PELUview* view = prv_list(context); view != nullptr; view = prv_list(context)) {
        delete_svgml(view);
    }
    PELUcache* cache = glueGetCacheContext(context->glue);
    if (cache != nullptr) {
        (void)delete_cache(cache);
    }
    void* event = glueGetEventContext(context->glue);
    if (event != nullptr) {
        glueFreeMemory(context->glue, event);
    }
    if (glueGetHandleContext(context->glue) != nullptr) {
        delete_handle_context(static_cast<PELUhandleTable*>(glueGetHandleContext(context->glue)));
        (void)glueSetHandleContext(context->glue, nullptr);
    }
    (void)glueDeleteContext(context->glue);

    // Frees the slot for another context. It comes late in the teardown, so an abandoned
    // application keeps its slot, and counts towards the eight, until it is nearly done.
    prv_unregister(context);
    tQxGuiAppContext* expected = context;
    // The pointer is cleared only if it still names this context. If a newer application has
    // already published its own, the exchange fails and that one stays in place. Otherwise the GUI
    // context passes back to the system context, or to null when there is none.
    if (s_app_context.compare_exchange_strong(expected, nullptr)) {
        tQxGuiAppContext* system = s_system_context.load();
        (void)Qx_ServiceSdl_SetGuiContext(system != nullptr ? system->glue : nullptr);
    }
    // A failed exchange writes the pointer's current value into expected, so it must be set again
    // before the second comparison.
    expected = context;
    if (s_system_context.compare_exchange_strong(expected, nullptr)) {
        (void)Qx_ServiceSdl_SetGuiContext(nullptr);
    }
    free(context->region);
    // The release function and the block are both read before the call, and the context is not
    // touched after it. Without a release function the block is left to its owner.
    const tQxGuiAppHeapFree heap_free = context->descriptor->heap_free;
    void* heap = context->heap_block;
    if (heap_free != nullptr) {
        heap_free(heap);
    }
}

// ---- dispatch ----

namespace {

// Carries the arguments of one dispatch through the single untyped pointer that the glue context's
// execute call offers.
struct tQxGuiDispatch {
    tQxGuiAppContext* context;
    uint16_t type;
    uint16_t subtype;
    const void* payload;
};

eQxStatus prv_debug_command(tQxGuiAppContext* context, uint16_t command, const void* payload);

// Debug commands are answered here and are not offered to the early hook. A missing hook counts as
// not handled, so the message goes on to the next stage.
eQxStatus prv_early(tQxGuiAppContext* context, uint16_t type, uint16_t subtype, const void* payload) {
    if (type == kqx_msg_qa_command) {
        return prv_debug_command(context, subtype, payload);
    }
    tQxGuiAppMsgFn early = context->descriptor->early_message;
    return early != nullptr ? early(context, type, subtype, payload) : kqx_msg_not_handled;
}

eQxStatus prv_message_hook(tQxGuiAppContext* context, uint16_t type, uint16_t subtype, const void* payload) {
    tQxGuiAppMsgFn message = context->descriptor->message;
    return message != nullptr ? message(context, type, subtype, payload) : kqx_msg_not_handled;
}

// Tells the launcher which state was reached. The caller sets the state first, so created must not
// be seen here and is fatal. A failed application asks to be terminated instead of confirming. The
// system context has no launcher to answer and must not come here.
void prv_acknowledge(tQxGuiAppContext* context) {
    QX_CHECK_AT(context->system == 0, kQxSource, 376);
    eQxStatus status = kqx_ok;
    switch (context->state) {
        case kqx_gui_app_state_foreground: status = Qx_Gui_Launcher_NotifyForegroundDone(); break;
        case kqx_gui_app_state_background: status = Qx_Gui_Launcher_NotifyBackgroundDone(); break;
        case kqx_gui_app_state_failed: status = Qx_Gui_Launcher_RequestTerminateSelf(kqx_term_reason_requested); break;
        default: QX_FATAL_AT(kQxSource, 389);
    }
    if (status != kqx_ok) {
        prv_assert(reinterpret_cast<uintptr_t>(&Qx_Gui_App_DispatchMessage), 392, "NotifyLauncher", "kqx_ok == status");
    }
}

void prv_launcher_request(tQxGuiAppContext* context, uint16_t subtype) {
    const tQxGuiAppDescriptor* d = context->descriptor;
    switch (subtype) {
        case kqx_launcher_msg_close: prv_delete_window(context); break;
        case kqx_launcher_msg_to_background:
            // The hook runs on a real change of state, but the acknowledgement is sent each time,
            // so a repeated request is still answered. For example, two background requests in a
            // row run the background hook once and notify the launcher twice.
            if (context->state != kqx_gui_app_state_background && context->state != kqx_gui_app_state_failed) {
                prv_hook(context, d->background);
                context->state = kqx_gui_app_state_background;
            }
            prv_acknowledge(context);
            break;
        case kqx_launcher_msg_to_foreground:
            if (context->state != kqx_gui_app_state_foreground && context->state != kqx_gui_app_state_failed) {
                prv_hook(context, d->foreground);
                context->state = kqx_gui_app_state_foreground;
            }
            prv_acknowledge(context);
            break;
        default: break;
    }
}

void prv_answer(const tQxWmMsg* msg) { (void)Qx_WM_ReturnUnhandledMessage(msg); }

// The clock face's documents follow its window: the switcher moves the window
// with its view every frame, and the face is drawn where the window is.
void prv_place_clock_views(tQxGuiAppContext* context) {
    tQxWmRect rect = {};
    QX_CHECK_AT(Qx_WM_GetWindowRect(context->window, &rect) == kqx_ok, kQxSource, 427);
    Qx_Gui_App_PlaceViews(context->glue, rect.x, rect.y);
}

// The order matters: the clock's views are moved to the window's current place before they are
// displayed, and the overlay is drawn after them so that it lies on top. The first paint is
// reported to the launcher once per application, and the message is answered last.
void prv_paint(tQxGuiAppContext* context, const tQxWmMsg* msg) {
    if (context->system == 0 && Switcher_IsAppClock(context->app_id)) {
        prv_place_clock_views(context);
    }
    (void)glueProcessEventDisplay(context->glue);
    Qx_ServiceSdl_GlContextAcquire();
    PELUgraphics* graphics = glueGetGraphicsContext(context->glue);
    if (graphics != nullptr) {
        Qx_Gui_App_DrawOverlay(graphics);
    }
    Qx_ServiceSdl_GlContextRelease();
    if (context->system == 0 && context->first_paint_reported == 0) {
        (void)Qx_Gui_Launcher_NotifyFirstPaint();
        context->first_paint_reported = 1;
    }
    prv_answer(msg);
}

// The payload holds x and y as 16-bit values at bytes 0 and 2, the kind at 4 and the time at 8.
// They are copied out byte by byte because the data need not be aligned.
void prv_touch(tQxGuiAppContext* context, const tQxWmMsg* msg, eQxStatus running) {
    int16_t x = 0;
    int16_t y = 0;
    uint32_t kind = 0;
    uint32_t time = 0;
    memcpy(&x, msg->data, 2);
    memcpy(&y, msg->data + 2, 2);
    memcpy(&kind, msg->data + 4, 4);
    memcpy(&time, msg->data + 8, 4);
    if (context->input_disabled == 0) {
        uint8_t record[12] = {};
        record[0] = static_cast<uint8_t>(kind);
        const int32_t xy[2] = {x, y};
        memcpy(record + 4, xy, sizeof(xy));
        (void)Qx_GuiTools_AppLogEvent(1, 2, record, sizeof(record));
        // Kinds 1 and 4 both reach the glue context as a touch down. An unknown kind is returned
        // unhandled and is not forwarded to the desktop.
        switch (kind) {
            case 1:
            case 4: (void)glueProcessEventTouchDown(context->glue, time, x, y); break;
            case 2: (void)glueProcessEventTouchUp(context->glue, time, x, y); break;
            case 512: (void)glueProcessEventPassiveMotion(context->glue, time, x, y); break;
            case 1024: (void)glueProcessEventTouchCancel(context->glue, time); break;
            default: prv_answer(msg); return;
        }
    }
    // This runs even when input is disabled, so the desktop still learns of a touch on a context
    // that ignores it. Kind 1 is forwarded, while kind 4, also a touch down above, is not.
    if (kind == kTouchSubtypeDown) {
        (void)Qx_WM_ForwardInputToDesktop(msg, running == kqx_ok ? 2 : 1);
    }
}

void prv_key(tQxGuiAppContext* context, int32_t code, bool down) {
    Qx_ServiceSdl_GlContextAcquire();
    if (down) {
        (void)glueProcessEventKeyDown(context->glue, code, 0);
    } else {
        (void)glueProcessEventKeyUp(context->glue, code, 0);
    }
    Qx_ServiceSdl_GlContextRelease();
}

// The first switch decides which button words are accepted, the second which of them become keys.
// Words 9, 17, 65 and 129 pass the first and produce no key, so they are just forwarded to the
// desktop. With input disabled this is true of each accepted word.
void prv_button(tQxGuiAppContext* context, const tQxWmMsg* msg, eQxStatus running) {
    uint32_t word = 0;
    memcpy(&word, msg->data, 4);
    switch (word) {
        case 8:
        case 10:
        case 64:
        case 66:
        case 33:
        case 9:
        case 17:
        case 65:
        case 129: break;
        default: prv_answer(msg); return;
    }
    if (context->input_disabled == 0) {
        switch (word) {
            // Words 8 and 64 are the press and release of key 4031, and 10 and 66 those of key
            // 4030. Each press therefore has its own release message, unlike word 33 below, which
            // sends both at once.
            case 8: prv_key(context, 4031, true); break;
            case 10: prv_key(context, 4030, true); break;
            case 64: prv_key(context, 4031, false); break;
            case 66: prv_key(context, 4030, false); break;
            case 33:
                Qx_DebugLog(kQxDebugLogLevel_Debug, "App Button Event: kqx_submsg_button_mode_click");
                prv_key(context, 27, true);
                prv_key(context, 27, false);
                break;
            default: break;
        }
    }
    (void)Qx_WM_ForwardInputToDesktop(msg, running == kqx_ok ? 2 : 1);
}

// For the same state the application and the system context get opposite answers, so a key press
// is taken by one of them and not by both. A clock face counts as a running application here even
// if the popup manager says that none is running.
bool prv_should_take_keyboard(const tQxGuiAppContext* context) {
    bool app_running = Qxgui_PopupMgr_IsAppRunning();
    tQxGuiAppContext* app = s_app_context.load();
    if (!app_running && app != nullptr && Switcher_IsAppClock(app->app_id)) {
        app_running = true;
    }
    return context->system == 0 ? app_running : !app_running;
}

eQxStatus prv_key_message(tQxGuiAppContext* context, const tQxWmMsg* msg, eQxStatus running) {
    if (context->input_disabled != 0) {
        return running;
    }
    // Three 32-bit words: the kind of event, the key code, and a value passed on unchanged. Kind
    // 65 is a release and kind 9 a press.
    int32_t event[3] = {};
    memcpy(event, msg->data, sizeof(event));
    if (event[0] == 65) {
        Qx_ServiceSdl_GlContextAcquire();
        (void)glueProcessEventKeyUp(context->glue, event[1], static_cast<uint32_t>(event[2]));
        Qx_ServiceSdl_GlContextRelease();
    } else if (event[0] == 9) {
        // Presses are filtered but releases are not. A context that received a press thus also
        // gets the release, even if the keyboard has passed to the other context in between.
        if (prv_should_take_keyboard(context)) {
            Qx_ServiceSdl_GlContextAcquire();
            (void)glueProcessEventKeyDown(context->glue, event[1], static_cast<uint32_t>(event[2]));
            Qx_ServiceSdl_GlContextRelease();
        }
    } else {
        prv_answer(msg);
        return kqx_msg_handled;
    }
    return running;
}

// The running argument is the result so far. Messages that this function does not consume return
// it unchanged, so for an application the hooks still get to see focus, key and AOD messages.
// Consumed messages return handled, which ends the dispatch.
eQxStatus prv_window_message(tQxGuiAppContext* context, const tQxWmMsg* msg, eQxStatus running) {
    const tQxGuiAppDescriptor* d = context->descriptor;
    // The window is already deleted and the closing notice is awaited. Other messages are answered
    // without being processed, so no hook or view runs for a window that no longer exists.
    if (context->window_deleted != 0) {
        if (msg->code == kqx_wm_msg_closing) {
            context->closing = 1;
            context->window_deleted = 0;
        }
        prv_answer(msg);
        return kqx_msg_handled;
    }
    switch (msg->code) {
        case kqx_wm_msg_paint: prv_paint(context, msg); return kqx_msg_handled;
        case kqx_wm_msg_tick:
            (void)glueProcessTimers(context->glue);
            prv_hook(context, d->pre_frame_tick);
            prv_answer(msg);
            return kqx_msg_handled;
        case kqx_wm_msg_pause:
            Qx_DebugLog(kQxDebugLogLevel_Debug, "App informed of window pause");
            // The UI library hears of the pause once, on the change from running to paused. The
            // hook below runs for each pause message, so it has to bear repeats.
            if (context->paused == 0) {
                (void)prv_ui_for(context->system)->system_event(prv_list(context), glueGetTicks(), kPauseEvent);
            }
            prv_hook(context, d->paused);
            context->paused = 1;
            prv_answer(msg);
            return kqx_msg_handled;
        case kqx_wm_msg_resume:
            Qx_DebugLog(kQxDebugLogLevel_Debug, "App informed of window resume");
            prv_hook(context, d->resumed);
            // The flag is cleared after this test, so the resume signal goes out just when a pause
            // came before it. The resumed hook runs either way, and while it runs the flag still
            // shows the earlier state.
            if (context->system == 0 && context->paused != 0) {
                (void)glueProcessEventSignal(context->glue, kGlueSignalResume);
            }
            context->paused = 0;
            prv_answer(msg);
            return kqx_msg_handled;
        case kqx_wm_msg_closing:
            context->closing = 1;
            context->window_deleted = 0;
            prv_answer(msg);
            return kqx_msg_handled;
        case kqx_wm_msg_touch: prv_touch(context, msg, running); return kqx_msg_handled;
        case kqx_wm_msg_button: prv_button(context, msg, running); return kqx_msg_handled;
        case kqx_wm_msg_key: return prv_key_message(context, msg, running);
        case kqx_wm_msg_focus: {
            uint32_t focus = 0;
            memcpy(&focus, msg->data, sizeof(focus));
            // The value indexes the table of three names below, so anything above 2 must stop
            // here.
            QX_CHECK_AT(focus <= 2, kQxSource, 644);
            static const char* const kFocus[] = {"active", "frozen", "inactive"};
            Qx_DebugLog(kQxDebugLogLevel_Debug, "App focus changed to %s.", kFocus[focus]);
            return running;
        }
        case kqx_wm_msg_aod_enter:
        case kqx_wm_msg_aod_exit:
            Qx_DebugLog(kQxDebugLogLevel_Debug, "App informed of AOD mode %s.",
                        msg->code == kqx_wm_msg_aod_enter ? "enter" : "exit");
            return running;
        case kqx_wm_msg_glue_signal: {
            uint64_t value = 0;
            memcpy(&value, msg->data, sizeof(value));
            (void)glueProcessEventSignal(context->glue, value);
            return kqx_msg_handled;
        }
        default: prv_answer(msg); return kqx_msg_handled;
    }
}

// The two kinds of context use opposite orders. For the system context the early and message hooks
// come first and can keep a message from the built-in handling. For an application the built-in
// handling comes first, and the hooks get what it leaves unhandled.
eQxStatus prv_dispatch(tQxGuiAppContext* context, uint16_t type, uint16_t subtype, const void* payload) {
    const tQxGuiAppDescriptor* d = context->descriptor;
    eQxStatus running = kqx_msg_not_handled;
    if (context->system != 0) {
        running = prv_early(context, type, subtype, payload);
        if (running == kqx_msg_handled) {
            return kqx_msg_handled;
        }
        running = prv_message_hook(context, type, subtype, payload);
        if (running == kqx_msg_handled) {
            return kqx_msg_handled;
        }
    }
    bool window_notice = false;
    if (type == kqx_msg_launcher) {
        // The application's hook sees a launcher message before the state changes, and its answer
        // is ignored, so it cannot block a close or a change of state.
        if (context->system == 0) {
            (void)prv_message_hook(context, type, subtype, payload);
        }
        // This counts on the foreground and background requests being numbered below close.
        // Launcher messages above close are not requests and stay unhandled for the early hook.
        if (subtype <= kqx_launcher_msg_close) {
            prv_launcher_request(context, subtype);
            running = kqx_msg_handled;
        }
    } else if (type == kqx_msg_window) {
        if (subtype == 11) {
            // The top-swipe animation's end carries no window message: the hook
            // sees it, and nothing of the previous payload is replayed.
            running = prv_message_hook(context, type, subtype, nullptr);
            // The hook has already had this notice. The flag keeps the hooks at the end from being
            // called again, with the stale payload, when it answers not handled.
            window_notice = true;
        } else if (payload != nullptr) {
            tQxWmMsg msg;
            // A full tQxWmMsg is copied whatever the sender put into the queue, so the payload
            // must be at least that large. The copy also gives proper alignment, which the raw
            // receive buffer does not promise.
            memcpy(&msg, payload, sizeof(msg));
            running = prv_window_message(context, &msg, running);
        }
    } else if (type == kqx_msg_settings && subtype == 0 && payload != nullptr) {
        uint16_t setting = 0;
        memcpy(&setting, payload, sizeof(setting));
        if (setting == kSettingLocale) {
            // The language data is reloaded before the hook and the signal, so both the
            // application and its document already find the new language. Other settings fall
            // through to the hooks.
            appCommon_InitLang(context, d->language, &context->host.language_size, &context->host.language_block);
            prv_hook(context, d->language_changed);
            (void)glueProcessEventSignal(context->glue, kGlueSignalLanguage);
            running = kqx_msg_handled;
        }
    }
    if (context->system != 0) {
        return running;
    }
    if (running != kqx_msg_handled && !window_notice) {
        running = prv_early(context, type, subtype, payload);
        // The message hook already saw a launcher message above, so it is left out here to avoid a
        // second call.
        if (running != kqx_msg_handled && type != kqx_msg_launcher) {
            running = prv_message_hook(context, type, subtype, payload);
        }
    }
    // While an application is paused its views are purged after each message, starting with the
    // pause message itself. The resume message clears the flag first, so no purge follows it.
    if (context->paused != 0) {
        prv_ui_for(context->system)->purge_views(context->glue);
    }
    return running;
}

int32_t prv_dispatch_in_context(PELUglueContext* glue, void* argument) {
    (void)glue;
    auto* record = static_cast<tQxGuiDispatch*>(argument);
    return static_cast<int32_t>(prv_dispatch(record->context, record->type, record->subtype, record->payload));
}

eQxStatus prv_debug_reply(const void* data, uint32_t length) {
    (void)Qx_GuiTools_DebugCommandResult(data, length);
    return kqx_msg_handled;
}

// The bottom-most document that is shown (drawn with the others, and not
// passed over as the element search passes over it), or null.
PELUview* prv_first_shown_document(tQxGuiAppContext* context) {
    // The stored pointer can lie anywhere in the list, so the walk goes back to the bottom before
    // it searches upwards.
    PELUview* first = prv_list(context);
    while (first != nullptr && first->previous != nullptr) {
        first = first->previous;
    }
    for (PELUview* v = first; v != nullptr; v = v->next) {
        if ((v->flags_a & (1u << 8)) == 0 && (v->flags_b & PELU_VIEW_B_VISIBLE) != 0) {
            return v;
        }
    }
    return nullptr;
}

// Writes the element's subtree (offset 0: the whole document) as markup to the
// context's dump file: 0, or 2 when the file cannot be opened.
uint32_t prv_dump_markup(tQxGuiAppContext* context, PELUview* view, int32_t offset) {
    const char* path = context->system != 0 ? "/mnt/assets/dump.svgml" : "/private/data/dump.svgml";
    // The dump lands in the application's own assets or data folder, which the
    // application itself may only read: the file system's unchecked open.
    (void)Qx_Vfs_MkdirRecursive(context->system != 0 ? "/mnt/assets" : "/private/data", 0755);
    FILE* file = Qx_Vfs_Fopen(path, "wb");
    if (file == nullptr) {
        return 2;
    }
    print_svgml(file, view, static_cast<PELUelementOffset>(offset), 0, 0);
    (void)Qx_Vfs_Fclose(file);
    return 0;
}

// Each known command sends one reply of fixed size that begins with a status word, 0 meaning
// success. Unknown commands send nothing and return not handled, so that the message can go on to
// the hooks.
eQxStatus prv_debug_command(tQxGuiAppContext* context, uint16_t command, const void* payload) {
    switch (command) {
        case 38:
        case 39: {
            char element[64] = {};
            char ancestor[64] = {};
            uint32_t size = sizeof(element);
            eQxStatus status = Qx_GuiTools_GetDebugElementId(0, element, &size);
            // The first call may have changed the size, so it is set again to the full length of
            // the second buffer. The status of the second call is ignored: without an ancestor the
            // buffer stays zeroed or is treated as an empty id, and the search covers the whole
            // document.
            size = sizeof(ancestor);
            (void)Qx_GuiTools_GetDebugElementId(1, ancestor, &size);
            PELUview* view = nullptr;
            int32_t offset = 0;
            // Not finding an element id is not yet a failure, because command 38 without an id
            // means the whole document. Command 39 measures one element and so answers not found
            // in that case.
            if (status == kqx_ok || status == kqx_not_found) {
                if (element[0] != 0) {
                    status = Qx_Gui_App_FindElement(context, element, ancestor, &view, &offset);
                } else if (command == 38) {
                    // No element: the whole of the first document that is not hidden.
                    view = prv_first_shown_document(context);
                    status = view != nullptr ? kqx_ok : kqx_not_found;
                } else {
                    status = kqx_not_found;
                }
            }
            if (command == 38) {
                // The word carries the lookup's status when the lookup fails, and otherwise the
                // result of the dump: 0, or 2 when the file could not be opened.
                uint32_t word = static_cast<uint32_t>(status);
                if (status == kqx_ok) {
                    word = prv_dump_markup(context, view, offset);
                }
                return prv_debug_reply(&word, sizeof(word));
            }
            int32_t reply[5] = {static_cast<int32_t>(status), 0, 0, 0, 0};
            if (status == kqx_ok) {
                reply[0] = get_elem_position_and_size(view, static_cast<PELUelementOffset>(offset), &reply[1],
                                                      &reply[2], &reply[3], &reply[4]);
            }
            return prv_debug_reply(reply, sizeof(reply));
        }
        case 41: {
            // These commands do no work here and report 18 with zeros after it. The length still
            // differs by command: 12 bytes here, 4 for 42 to 44, 16 for 45 and 8 for 47.
            const uint32_t reply[3] = {18, 0, 0};
            return prv_debug_reply(reply, sizeof(reply));
        }
        case 42:
        case 43:
        case 44: {
            const uint32_t reply = 18;
            return prv_debug_reply(&reply, sizeof(reply));
        }
        case 45: {
            const uint32_t reply[4] = {18, 0, 0, 0};
            return prv_debug_reply(reply, sizeof(reply));
        }
        case 46: {
            uint8_t pool = 0;
            if (payload != nullptr) {
                memcpy(&pool, payload, 1);
            }
            uint32_t reply[4] = {1, 0, 0, 0};
            // The index comes from the message, so it is checked before the pool arrays are read.
            // Pool 3 is the last one accepted, and pool 4 gets status 1 with three zeros. A
            // message without payload asks for pool 0.
            if (pool <= 3) {
                reply[0] = 0;
                reply[1] = static_cast<uint32_t>(context->host.pools[pool].size);
                reply[2] = context->host.pool_used[pool];
                reply[3] = context->host.pool_peak[pool];
            }
            return prv_debug_reply(reply, sizeof(reply));
        }
        case 47: {
            const uint32_t reply[2] = {18, 0};
            return prv_debug_reply(reply, sizeof(reply));
        }
        default: return kqx_msg_not_handled;
    }
}

}  // namespace

// Runs the dispatcher inside the UI library's event context when there is one, so hooks can act on
// the document as event handlers do. The record lives on this stack frame, so the call must have
// finished with it before it returns.
eQxStatus Qx_Gui_App_DispatchMessage(tQxGuiAppContext* context, uint16_t type, uint16_t subtype, const void* payload) {
    tQxGuiDispatch record = {context, type, subtype, payload};
    if (context->host.glue.callbacks.execute != nullptr) {
        return static_cast<eQxStatus>(glueProcessEventExecute(context->glue, prv_dispatch_in_context, &record));
    }
    // Until the UI library has run on this thread there is no event context to enter.
    return static_cast<eQxStatus>(prv_dispatch_in_context(context->glue, &record));
}

void Qx_Gui_App_RunMessageLoop(tQxGuiAppContext* context) {
    // Selects the GUI lock: 0 for the system context and 1 for an application. The lock is held
    // for the dispatch and not while waiting, so other threads can use the context between
    // messages.
    const uint8_t which = context->system != 0 ? 0 : 1;
    while (context->closing == 0) {
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint32_t time = 0;
        // The buffer is reused, so it is cleared first. A short message is then followed by zeros
        // and not by the end of the previous one.
        memset(context->receive_buffer, 0, context->message_size);
        const eQxStatus status =
            Qx_Vos_MsgQueueReceive(context->queue, -1, &type, &subtype, &time, context->receive_buffer,
                                   static_cast<uint32_t>(context->message_size), nullptr);
        if (status != kqx_ok) {
            // A failed receive is accepted only when the context is already closing. In any other
            // case the thread could no longer be reached, so the check stops the program.
            QX_CHECK_AT(context->closing != 0, kQxSource, 812);
            break;
        }
        // Checked after the receive and before the dispatch, so the message that woke the thread
        // is dropped and no hook runs for it.
        if (prv_is_abandoned(context)) {
            // The launcher has ended this application: it only tears itself down.
            context->closing = 1;
            break;
        }
        Qx_GuiTools_LockGuiContext(which);
        (void)Qx_Gui_App_DispatchMessage(context, type, subtype, context->receive_buffer);
        Qx_GuiTools_UnlockGuiContext(which);
        Qx_Vos_ThreadIdleHook();
    }
}

// Blocks until the application has closed, so it forms the whole body of an application thread.
// Creation, loop and teardown stay on one thread, as the graphics context must be current on the
// thread that deletes its objects.
void Qx_Gui_App_Run(const tQxGuiAppDescriptor* descriptor) {
    tQxGuiAppContext* context = OnCreate(descriptor, 0);
    Qx_Gui_App_RunMessageLoop(context);
    Qx_Gui_App_DeinitContext(context);
}

void Qx_Gui_App_RunSystem(const tQxGuiAppDescriptor* descriptor) {
    tQxGuiAppContext* context = OnCreate(descriptor, 1);
    Qx_Gui_App_RunMessageLoop(context);
    Qx_Gui_App_DeinitContext(context);
}

// The caller must hold the GL context, as prv_paint does. The identity matrix removes any shift
// left by the views, such as that of a clock face moving with its window, and the push and pop
// restore the earlier matrix.
void Qx_Gui_App_DrawOverlay(PELUgraphics* graphics) {
    QX_CHECK_AT(graphics != nullptr, kQxSource, 839);
    // The overlay is drawn over the whole display in screen coordinates.
    (void)push_graphics_matrix(graphics);
    float identity[16];
    load_identity_matrix(identity);
    (void)load_graphics_matrix(graphics, identity);
    int32_t option = kUnspecified;
    (void)draw_graphics_image(graphics, 0, 0, QX_GUI_APP_SCREEN_SIZE, QX_GUI_APP_SCREEN_SIZE, 0xFF000000u, 0x10000, 2,
                              kOverlayPath, &option);
    (void)pop_graphics_matrix(graphics);
}

// ---- services on a context ----

void Qx_Gui_App_EnableTouch(tQxGuiAppContext* context, uint8_t enable) {
    if (context != nullptr) {
        // Despite the name this also silences buttons and keys, whose handlers test the same flag.
        // Touches of kind 1 and accepted button words are still forwarded to the desktop.
        context->input_disabled = enable != 0 ? 0 : 1;
    }
}

int32_t Qx_Gui_RegisterWidgetEventHandler_GlueContext(tQxGuiGlueContext* glue, tQxGuiWidgetRegisterFn fn) {
    QX_CHECK_AT(fn != nullptr, kQxSource, 858);
    // A non-zero result is logged and returned, not treated as fatal, so the caller decides
    // whether the application can go on without the handler.
    const int32_t rc = fn(glue);
    if (rc != 0) {
        prv_assert(reinterpret_cast<uintptr_t>(&Qx_Gui_RegisterWidgetEventHandler), 861,
                   "Qx_Gui_RegisterWidgetEventHandler", "!rc");
    }
    return rc;
}

int32_t Qx_Gui_RegisterWidgetEventHandler(tQxGuiAppContext* context, tQxGuiWidgetRegisterFn fn) {
    QX_CHECK_AT(context != nullptr, kQxSource, 868);
    return Qx_Gui_RegisterWidgetEventHandler_GlueContext(context->glue, fn);
}

eQxStatus Qx_Gui_App_GetScreenSize(const tQxGuiAppContext* context, uint32_t* width, uint32_t* height) {
    if (context == nullptr || width == nullptr || height == nullptr) {
        return kqx_invalid_param;
    }
    *width = QX_GUI_APP_SCREEN_SIZE;
    *height = QX_GUI_APP_SCREEN_SIZE;
    return kqx_ok;
}

eQxStatus Qx_Gui_App_StartTopswipeAnimation(tQxGuiAppContext* context, uint32_t duration_ms) {
    QX_CHECK_AT(context != nullptr, kQxSource, 882);
    return Qx_WM_StartTopswipeAnimation(context->window, duration_ms);
}

eQxStatus Qx_Gui_App_SetGlueOption12_GlueContext(tQxGuiGlueContext* glue) {
    // The magic value is compared after the null test, so a pointer to something other than a glue
    // context is refused before its flags are changed.
    if (glue == nullptr || glue->magic != PELU_GLUE_MAGIC) {
        return kqx_invalid_param;
    }
    (void)glueSetFlag(glue, 12, 1);
    return kqx_ok;
}

eQxStatus Qx_Gui_App_SetGlueOption12(tQxGuiAppContext* context) {
    if (context == nullptr) {
        return kqx_invalid_param;
    }
    return Qx_Gui_App_SetGlueOption12_GlueContext(context->glue);
}

eQxStatus Qx_Gui_App_RequestExit(tQxGuiAppContext* context, uint32_t reason) {
    QX_CHECK_AT(context != nullptr, kQxSource, 901);
    // The system context has no launcher entry to end, so the request is accepted and has no
    // effect. For an application this merely asks the launcher. The loop runs on until a close
    // arrives.
    if (context->system != 0) {
        return kqx_ok;
    }
    QX_CHECK_AT(Qx_Gui_Launcher_RequestTerminateSelf(reason) == kqx_ok, kQxSource, 905);
    return kqx_ok;
}

eQxStatus Qx_Gui_App_RequestExitNoReason(tQxGuiAppContext* context) { return Qx_Gui_App_RequestExit(context, 0); }

PELUview* Qx_Gui_App_GetTopView(const tQxGuiAppContext* context) {
    QX_CHECK_AT(context != nullptr, kQxSource, 912);
    PELUview* list = prv_list(context);
    return list != nullptr ? prv_ui_for(context->system)->topmost_view(list) : nullptr;
}

// On success the two outputs get the view and the element's offset, and either pointer may be null
// if the caller does not need it. On failure neither is written, so callers should set defaults
// first.
eQxStatus Qx_Gui_App_FindElement(tQxGuiAppContext* context, const char* element_id, const char* parent_id,
                                 PELUview** view, int32_t* element) {
    if (context == nullptr || element_id == nullptr) {
        return kqx_invalid_param;
    }
    PELUview* first = prv_list(context);
    while (first != nullptr && first->previous != nullptr) {
        first = first->previous;
    }
    if (first == nullptr) {
        return kqx_not_found;
    }
    // Documents from the bottom up, passing over those flagged with bit 8 (and
    // those without the element, such as the runtime's placeholder).
    for (PELUview* v = first; v != nullptr; v = v->next) {
        if ((v->flags_a & (1u << 8)) != 0) {
            continue;
        }
        // Without a parent id the search starts at offset 0, the beginning of the document. With
        // one it starts at the parent and runs forward. A document that lacks the parent is
        // skipped even if it contains the element.
        PELUelementOffset start = 0;
        if (parent_id != nullptr && parent_id[0] != 0) {
            start = find_relative_svgml_elem(v, 0, 0, PELU_FIND_FOLLOWING, 0, parent_id);
            if (start == PELUundefined) {
                continue;
            }
        }
        const PELUelementOffset found = find_relative_svgml_elem(v, start, 0, PELU_FIND_FOLLOWING, 0, element_id);
        if (found == PELUundefined) {
            continue;
        }
        if (view != nullptr) {
            *view = v;
        }
        if (element != nullptr) {
            *element = static_cast<int32_t>(found);
        }
        // The first match from the bottom wins. If two open documents use the same id, the lower
        // one is returned, and a parent id can be used to tell them apart.
        return kqx_ok;
    }
    return kqx_not_found;
}
