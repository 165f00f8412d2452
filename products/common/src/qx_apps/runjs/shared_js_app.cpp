/*
 * Runs JavaScript applications and services on the watch: it reads their manifest, creates the
 * script context and turns system messages into calls of the script modules. An application is
 * driven by callbacks that SetupAppDescriptor fills in, a service by the loop in ServiceMain; both
 * use PrepareContext as the init hook, ReportTermination as the failure hook and HandleMessage for
 * messages. Creating the context does not start the script, which for an application waits for the
 * launcher's foreground message. State is kept per thread, except for the engine table and the
 * remembered next version, each under its own mutex.
 */
#include "products/common/src/qx_apps/runjs/shared_js_app.h"
#include "products/common/src/qx_apps/runjs/runjs_app_comm.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api.h"
#include "qx_libs/plumojs/src/api/qx_js_api_exec.h"
#include "qx_libs/plumojs/src/api/qx_js_api_app_cluster_storage.h"
#include "qx_libs/plumojs/src/api/qx_js_api_device.h"
#include "qx_libs/plumojs/src/api/qx_js_api_display.h"
#include "qx_libs/plumojs/src/api/qx_js_api_exercise.h"
#include "qx_libs/plumojs/src/api/qx_js_api_file_transfer.h"
#include "qx_libs/plumojs/src/api/qx_js_api_geolocation.h"
#include "qx_libs/plumojs/src/api/qx_js_api_icomm.h"
#include "qx_libs/plumojs/src/api/qx_js_api_jpeg.h"
#include "qx_libs/plumojs/src/api/qx_js_api_power.h"
#include "qx_libs/plumojs/src/api/qx_js_api_promises.h"
#include "qx_libs/plumojs/src/api/qx_js_api_sensor.h"
#include "qx_libs/plumojs/src/api/qx_js_api_sleep.h"
#include "qx_libs/plumojs/src/api/qx_js_api_system.h"
#include "qx_libs/plumojs/src/api/qx_js_api_timers.h"
#include "qx_libs/plumojs/src/api/vimo/qx_js_api_svg.h"
#include "qx_libs/plumojs/src/common/qx_js_debugger.h"
#include "qx_private/qx_gui/qx_gui_wm.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_activity.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_sensor.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_public_api/qxpub_apps.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "source/pelu/libpelu/glue/glue_common.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_service_launcher.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "products/common/src/qx_apps/runjs/shared_js_app.cpp";
static constexpr uint16_t kCompatDefaultSize = 300;
// Both flags are added to engine_init_flags by PrepareContext, after the manifest's API version is
// known.
static constexpr uint32_t kEngineFlagApi1 = 0x20;
static constexpr uint32_t kEngineFlagApi2 = 0x40;

// Values repeat across message types, so a subtype means something only together with its type: 4
// ends a service in a launcher message and means "on" in an off-wrist message.
enum : uint16_t {
    kLauncherForeground = 0,
    kLauncherExit = 2,
    kLauncherServiceExit = 4,
    kOffwristOff = 3,
    kOffwristOn = 4,
};

// Holds the pointer, not a copy, so the framework table must outlive its use on every application
// thread. Null until SetFramework is called.
static std::atomic<const tQxRunJsFramework*> s_framework{nullptr};
// Per application thread: an application and a service run side by side.
static thread_local tQxRunJsAppData t_app_data;
// Null on a thread that never called SetCurrentGuiContext; ReportTermination then has no window to
// wait for and returns early.
static thread_local void* t_gui_context = nullptr;
// Goes out in lifecycle notices, status records and the terminate request, so it has to be set on
// the application's own thread before those are sent.
static thread_local uint32_t t_app_id = 0;
// True while ReportTermination runs its inner message loop; OnExit reads it to tell whether a
// failed engine call is still on the stack.
static thread_local bool t_terminating = false;
// Set by OnExit when it had to leave the context alive, and cleared by TakeDestroyPending.
static thread_local bool t_destroy_pending = false;
// Set by ReportTermination on a service's thread and read by the loop in ServiceMain.
static thread_local bool t_service_failed = false;

// The engines of the running JavaScript processes by process id, for a kill
// from another thread; the mutex keeps a context alive while it is interrupted.
static constexpr uint32_t kEngineSlots = 128;
static tQxVosLazyMutex s_engine_mutex = {{}, {}, "SharedJsEngine"};
// Indexed by process id; a null entry means that process has no engine to interrupt or stop.
static tQxJsEngineHandle s_engines[kEngineSlots] = {};
// The value kEngineSlots, one past the last index, means that no service is running.
static uint32_t s_service_process = kEngineSlots;

// Records the engine under the calling process's own id, or withdraws it when engine is null, so
// it must be called from the process that owns the engine. A process id of 128 or more is not
// recorded, and StopProcess then answers false for it.
static void prv_publish_engine(tQxJsEngineHandle engine, bool service) {
    const uint32_t process = Qx_Vos_GetCurrentProcessId();
    if (process >= kEngineSlots) {
        return;
    }
    tQxVosLock lock(&s_engine_mutex);
    s_engines[process] = engine;
    // A service in process 7 sets this to 7 on its start and back to 128 on its end.
    if (service) {
        s_service_process = engine != nullptr ? process : kEngineSlots;
    }
}

// The lock is held across the request: the owner must take the same lock to withdraw its engine
// before destroying it, so the handle stays valid here. Does nothing when no service is published.
void Qxapp_RunJs_InterruptService() {
    tQxVosLock lock(&s_engine_mutex);
    if (s_service_process < kEngineSlots && s_engines[s_service_process] != nullptr) {
        Qx_JsEngine_RequestInterrupt(s_engines[s_service_process]);
    }
}

// True means that the stop was requested, not that the script has ended; false means that no
// engine is published under this id.
bool Qxapp_RunJs_StopProcess(uint32_t process) {
    tQxVosLock lock(&s_engine_mutex);
    if (process >= kEngineSlots || s_engines[process] == nullptr) {
        return false;
    }
    Qx_JsEngine_RequestStop(s_engines[process]);
    return true;
}

// The API version the next application is expected to ask for: the last
// started application's (a start of the same application again is the usual
// next one).
static tQxVosLazyMutex s_next_version_mutex = {{}, {}, "JsNextVersion"};
// This version, its known flag and the main script path change together under
// s_next_version_mutex, so a reader never pairs one application's version with another's script.
static tQxJsApiVersion s_next_version = {};
static bool s_next_version_known = false;
// And its main script, whose snapshot the next context made ahead reads ahead.
static constexpr uint32_t kNextMainSize = 256;
// An empty string means that there is no script to read ahead.
static char s_next_main[kNextMainSize] = {};

void Qxapp_RunJs_PrepareStandby() {
    tQxJsApiVersion version;
    char main[kNextMainSize] = {};
    {
        // The values are copied out and the lock is released before the context is made, so an
        // application starting meanwhile does not wait in PrepareContext for that work.
        tQxVosLock lock(&s_next_version_mutex);
        // Before the first application has started, the system's own API version is the guess.
        version = s_next_version_known ? s_next_version : *Qx_JsAPI_Version_GetCurrent();
        memcpy(main, s_next_main, sizeof(main));
    }
    char text[QX_JSAPI_VERSION_TEXT_SIZE] = {};
    Qx_JsAPI_Version_ToString(&version, text, sizeof(text));
    eQxStatus rc = Qx_JContext_PrepareFor(&version, main[0] != '\0' ? main : nullptr);
    if (rc == kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "JS context made ahead for API %s%s%s", text,
                    Qx_JsAPI_HasReadAhead() ? ", main script read ahead: " : "", Qx_JsAPI_HasReadAhead() ? main : "");
    } else {
        Qx_DebugLog(kQxDebugLogLevel_Warning, "No JS context made ahead for API %s: %d", text, static_cast<int>(rc));
    }
}

void Qxapp_RunJs_DiscardStandby() { Qx_JContext_DiscardPrepared(); }

void Qxapp_RunJs_SetFramework(const tQxRunJsFramework* framework) { s_framework = framework; }
const tQxRunJsFramework* Qxapp_RunJs_GetFramework() { return s_framework.load(); }
tQxRunJsAppData* Qxapp_RunJs_GetAppData() { return &t_app_data; }
void* Qxapp_RunJs_GetCurrentGuiContext() { return t_gui_context; }
// This and SetAppId write thread-local values, so they take effect only for the thread that calls
// them.
void Qxapp_RunJs_SetCurrentGuiContext(void* gui_context) { t_gui_context = gui_context; }
void Qxapp_RunJs_SetAppId(uint32_t app_id) { t_app_id = app_id; }

// A refusal the developer and the console both see.
static void prv_refuse(const char* text) {
    Qx_DebugLog(kQxDebugLogLevel_Error, "%s", text);
    Qx_Plumoport_SendHostConsoleMessage(3, text);
}

static tQxPlumoportInit prv_minimal_init(tQxRunJsAlloc alloc, tQxRunJsFree free_fn) {
    tQxPlumoportInit init = {};
    init.alloc = alloc;
    init.free = free_fn;
    init.extra_count = kQxPlumoportRuntimeExtraFields;
    return init;
}

// The block comes back zeroed, and the unused first parameter is there to fit the port's allocator
// signature.
static void* prv_heap_alloc(void*, uint32_t size) { return calloc(1, size); }
static void prv_heap_free(void*, void* block) { free(block); }

// Reads three manifest keys into the descriptor and, if that succeeds, fills in the callbacks the
// framework will call. On failure the callbacks are left as they were and the refusal is logged.
eQxStatus Qxapp_RunJs_SetupAppDescriptor(tQxRunJsAlloc alloc, tQxRunJsFree free_fn, tQxRunJsDescriptor* descriptor) {
    QX_CHECK_AT(descriptor != nullptr, kQxSource, __LINE__);
    tQxPlumoportInit init =
        prv_minimal_init(alloc != nullptr ? alloc : prv_heap_alloc, free_fn != nullptr ? free_fn : prv_heap_free);
    // The manifest reader needs a port to allocate through, and no script context exists yet, so a
    // minimal one is opened just for the parse. It is closed before the result is looked at, which
    // covers both outcomes.
    Qx_Plumoport_InitMinimal(&init);
    tQxManifestKeyVal keys[3] = {{kqx_manifest_svg_widgets, &descriptor->svg_widgets},
                                 {kqx_manifest_svg_main, &descriptor->svg_main},
                                 {kqx_manifest_i18n, &descriptor->i18n}};
    uint32_t rc = Qx_Manifest_Parse(kQxRunJsManifestPath, keys, 3);
    Qx_Plumoport_DeinitMinimal();
    if (rc != 0) {
        prv_refuse("Application refused: its manifest cannot be read or lacks svgWidgets or svgMain");
        return kqx_error;
    }
    descriptor->ui_event = Qxapp_RunJs_OnUiEvent;
    descriptor->element_event = Qxapp_RunJs_OnElementEvent;
    descriptor->created = Qxapp_RunJs_OnCreated;
    descriptor->paused = Qxapp_RunJs_OnPaused;
    descriptor->resumed = Qxapp_RunJs_OnResumed;
    descriptor->pre_frame_tick = Qxapp_RunJs_OnPreFrameTick;
    descriptor->exit = Qxapp_RunJs_OnExit;
    descriptor->message = Qxapp_RunJs_HandleMessage;
    descriptor->language_changed = Qxapp_RunJs_OnLanguageChanged;
    descriptor->private_size = sizeof(tQxRunJsAppData);
    return kqx_ok;
}

void Qxapp_RunJs_ReleaseDescriptor(tQxRunJsDescriptor* descriptor) {
    if (descriptor == nullptr) {
        return;
    }
    tQxPlumoportInit init = prv_minimal_init(prv_heap_alloc, prv_heap_free);
    Qx_Plumoport_InitMinimal(&init);
    tQxManifestKeyVal keys[3] = {{kqx_manifest_svg_widgets, &descriptor->svg_widgets},
                                 {kqx_manifest_svg_main, &descriptor->svg_main},
                                 {kqx_manifest_i18n, &descriptor->i18n}};
    Qx_Manifest_Release(keys, 3);
    Qx_Plumoport_DeinitMinimal();
}

// Compatibility mode from the manifest's screen support.
static void prv_detect_compat_mode_options(const sQxRunjsSupportedCapabilities* caps, tQxJContextOptions* options) {
    uint16_t display[2] = {};
    QX_CHECK_AT(Qx_JContext_GetDisplaySize(display) == 0, kQxSource, __LINE__);
    // With this bit set the manifest names a screen size. On a 336 by 336 display, 336 by 336
    // turns compatibility mode off and 300 by 300 turns it on at that size; without the bit the
    // mode is on at the default 300 by 300.
    if ((caps->flags & 2) != 0) {
        if (caps->width == display[0] && caps->height == display[1]) {
            options->compat_mode = 0;
            options->compat_width = 0;
            options->compat_height = 0;
        } else {
            options->compat_mode = 1;
            options->compat_width = caps->width;
            options->compat_height = caps->height;
        }
        return;
    }
    options->compat_mode = 1;
    options->compat_width = kCompatDefaultSize;
    options->compat_height = kCompatDefaultSize;
}

// Runs as the init hook of context creation, for applications and services alike. It returns
// nothing, so a refusal is passed back through init_failed, and the options it fills in are what
// the context is then built from.
void Qxapp_RunJs_PrepareContext(tQxJContextOptions* options) {
    QX_CHECK_AT(options != nullptr, kQxSource, __LINE__);
    tQxPlumoportCtx* port = Qx_Plumoport_GetContext();
    QX_CHECK_AT(port != nullptr, kQxSource, __LINE__);
    uint32_t process_type = port->process_type;
    sQxRunjsSupportedCapabilities caps = {};
    char* main_path = nullptr;
    tQxManifestKeyVal keys[5] = {{kqx_manifest_main, &main_path},
                                 {kqx_manifest_api_version, &options->api_version},
                                 {kqx_manifest_app_type, &process_type},
                                 {kqx_manifest_supports, &caps},
                                 {kqx_manifest_app_clusters, port->cluster_list}};
    if (Qx_Manifest_Parse(kQxRunJsManifestPath, keys, 5) != 0) {
        prv_refuse("Application refused: its manifest lacks main or a valid appType");
        options->init_failed = true;
        return;
    }
    char version[QX_JSAPI_VERSION_TEXT_SIZE] = {};
    Qx_JsAPI_Version_ToString(&options->api_version, version, sizeof(version));
    // A version this runtime does not support would stop the API's start-up;
    // the application is refused here instead, and the system goes on.
    if (!Qx_JsAPI_Version_IsSupportedBy(&options->api_version, Qx_JsAPI_Version_GetCurrent())) {
        // The fixed words take 64 characters, which leaves 31 for the version and one for the
        // terminator; a longer text would be cut by snprintf.
        char text[96];
        snprintf(text, sizeof(text), "Application refused: apiVersion %s is not supported by this system", version);
        prv_refuse(text);
        // On this path the script path is not handed on to the options, so it is released here.
        Qx_Plumoport_Free(main_path);
        options->init_failed = true;
        return;
    }
    options->main_script_path = main_path;
    // A service keeps the process type it already has and does not change the guess for the next
    // application, since the standby context is meant for applications.
    if (options->service == 0) {
        Qx_Plumoport_SetProcessType(process_type);
        tQxVosLock lock(&s_next_version_mutex);
        s_next_version = options->api_version;
        s_next_version_known = true;
        // A path too long to keep is not read ahead.
        if (main_path == nullptr || strlen(main_path) >= sizeof(s_next_main)) {
            s_next_main[0] = '\0';
        } else {
            // The copy includes the terminator: a path of 255 characters just fits in the 256
            // bytes, while one of 256 clears the buffer instead.
            memcpy(s_next_main, main_path, strlen(main_path) + 1);
        }
    }
    Qx_DebugLog(
        kQxDebugLogLevel_Info, "JS Application %sVersion: %s",
        Qx_JsAPI_Version_IsSupportedBy(&options->api_version, Qx_JsAPI_Version_GetCurrent()) ? "Compatibility " : "",
        version);
    prv_detect_compat_mode_options(&caps, options);
    if (options->service == 0) {
        Qxapp_RunJs_RegisterWidgets(options->glue_context);
    }
    static const tQxJsApiVersion kApi1 = {1, 0, 0, ""};
    static const tQxJsApiVersion kApi2 = {2, 0, 0, ""};
    if (options->service == 0) {
        // The inactivity timeout and the UI library's option bits have no effect
        // in this system; the engine flags are kept for the version rules.
        if (Qx_JsAPI_Version_IsSupportedBy(&options->api_version, &kApi1)) {
            options->engine_init_flags |= kEngineFlagApi1;
        }
    }
    // Unlike the flag before it, this one is set for services too; just the glue flag needs an
    // application with a glue context.
    if (Qx_JsAPI_Version_IsSupportedBy(&options->api_version, &kApi2)) {
        if (options->service == 0 && options->glue_context != nullptr) {
            glueSetFlag(static_cast<PELUglueContext*>(options->glue_context), 12, 1);
        }
        options->engine_init_flags |= kEngineFlagApi2;
    }
}

// Creates the context but does not run the script. If creation fails, no launch arguments are
// stored and no engine is published.
void Qxapp_RunJs_OnCreated(void* gui_context) {
    const tQxRunJsFramework* fw = s_framework.load();
    void* glue = fw != nullptr && fw->get_glue != nullptr ? fw->get_glue(gui_context) : nullptr;
    if (glue != nullptr) {
        // Set ahead of context creation, so the glue context already has the flag when the init
        // hook and the engine start to use it.
        glueSetFlag(static_cast<PELUglueContext*>(glue), 13, 1);
    }
    tQxJContextOptions options = {};
    options.app_entry_data = gui_context;
    options.app_queue = fw != nullptr && fw->get_queue != nullptr ? fw->get_queue(gui_context) : 0;
    options.glue_context = fw != nullptr && fw->get_glue != nullptr ? fw->get_glue(gui_context) : nullptr;
    options.init_hook = Qxapp_RunJs_PrepareContext;
    options.failure_hook = Qxapp_RunJs_ReportTermination;
    if (Qx_JContext_Create(&options) == kqx_ok) {
        tQxPlumoportCtx* port = Qx_Plumoport_GetContext();
        // The main script runs only on the later foreground message, so the arguments are in place
        // in time. The pointer is shared with t_app_data, whose argv must stay valid as long as
        // the script may read it.
        port->launch_argc = t_app_data.argc;
        port->launch_argv = t_app_data.argv;
        prv_publish_engine(Qx_JsEngine_GetHandle(), false);
    }
}

void Qxapp_RunJs_OnPaused(void*) { t_app_data.paused = 1; }
static void prv_forced_tick() {
    // The state is checked here because callers may come when no context runs, or just after a
    // main script that ended it.
    if (Qx_JContext_GetState() == kqx_plumojs_state_running) {
        Qx_JsAPI_Clock_Tick(Qx_Vos_GetRtcSeconds(nullptr), true);
    }
}

void Qxapp_RunJs_OnResumed(void*) {
    // The script gets the current time at once instead of at the next clock message.
    prv_forced_tick();
    t_app_data.paused = 0;
}
void Qxapp_RunJs_OnPreFrameTick(void*) {
    if (Qx_JContext_GetState() == kqx_plumojs_state_running) {
        Qx_JsAPI_AnimationFrames_Run();
    }
    void* glue = Qx_JContext_GetGlueContext();
    // While paused, each frame signals the glue's main thread again; OnPaused itself does no more
    // than set the flag.
    if (t_app_data.paused != 0 && glue != nullptr) {
        glueSignalMainThread(static_cast<PELUglueContext*>(glue), 3);
    }
}

void Qxapp_RunJs_OnExit(void*) {
    // An expression handed to this application and never evaluated would keep
    // every later caller waiting for the limit.
    Qx_JsRepl_AbandonPending();
    // Withdrawn before the context is destroyed: once the lock has been taken and released here,
    // no other thread can still be using the engine handle.
    prv_publish_engine(nullptr, false);
    if (t_terminating) {
        t_destroy_pending = true;  // the engine call that failed is still on the stack
    } else if (Qx_JContext_GetState() != kqx_plumojs_state_none) {
        Qx_JContext_Destroy();
    }
    // Lets a later foreground message on this thread start the script again.
    t_app_data.started = 0;
}

// A new language reaches the script's texts only through a new start: the
// application relaunches itself (allowed to replace itself in front).
void Qxapp_RunJs_OnLanguageChanged(void*) {
    char text[QXPUB_APP_UUID_TEXT_SIZE] = {};
    eQxStatus rc = Qxpub_App_GetOwnUuidText(text);
    // Each failure in this function is logged and ends it, leaving the application running with
    // its old texts.
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to get app UUID for running app: %d", static_cast<int>(rc));
        return;
    }
    uint8_t uuid[QX_UUID_SIZE] = {};
    if (!Qx_Uuid_FromString(text, uuid)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to convert string to Uuid: %d", static_cast<int>(kqx_error));
        return;
    }
    rc = Qx_Gui_Launcher_LaunchAppByUuid(uuid, nullptr, 1);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to launch app: %d", static_cast<int>(rc));
    }
}

// Turns a view event into a script event and then handles the back key. Returns 22 for a code that
// has no script event and 0 otherwise, including when the context is not running.
int32_t Qxapp_RunJs_OnUiEvent(void* view_ptr, uint32_t element, uint32_t event_code, int64_t value, int64_t first,
                              int64_t second) {
    uint32_t kind = Qx_JsAPI_Events_KindOfCode(event_code);
    if (kind == kQxSvgEventNone) {
        return 22;
    }
    // Select events, and load events whose second value is 1, count as handled without reaching
    // the script.
    if (kind == kqx_svg_ev_select || (kind == kqx_svg_ev_load && second == 1)) {
        return 0;
    }
    if (Qx_JContext_GetState() != kqx_plumojs_state_running) {
        return 0;
    }
    auto* view = static_cast<PELUview*>(view_ptr);
    // The unsigned handle is read as signed, so 0xFFFFFFFF becomes -1 and 0xFFFFFFFE becomes -2,
    // the two values that mean no element.
    auto offset = static_cast<int32_t>(element);
    Qx_JsAPI_Events_OnUiEvent(view, offset, kind, value, first, second);
    bool no_element = offset == -1 || offset == -2;
    // The range test relies on the key event kinds being consecutive, with keypress between
    // keydown and keyup.
    if (no_element && kind >= kqx_svg_ev_keydown && kind <= kqx_svg_ev_keyup) {
        auto key = static_cast<uint32_t>(value);
        bool prevented = Qx_JsAPI_Document_OfferKey(key, kind);
        if (key == 27 && kind == kqx_svg_ev_keypress) {
            tQxPlumoJsRuntime* rt = Qx_JContext_GetRuntime();
            if (rt != nullptr) {
                // Replaces the two lowest bits with 1 and keeps the rest: 6 becomes 5. This
                // happens even when the script prevented the key; just the step back is left out
                // then.
                rt->exit_reason = static_cast<uint16_t>((rt->exit_reason & ~3u) | 1u);
            }
            if (!prevented) {
                Qx_JsAPI_Document_Back(0);
            }
        }
    }
    return 0;
}

// The script callback's words in their order: the event's source is the hook's
// target and the element whose script events took it the hook's source, so a
// tap from the system on a wrapped element is reported on that element.
int32_t Qxapp_RunJs_OnElementEvent(void* view, uint32_t source, uint32_t element, uint32_t event_code, int64_t value,
                                   int64_t first, int64_t second) {
    if (Qx_JContext_GetState() != kqx_plumojs_state_running) {
        return 0;
    }
    return Qx_JsAPI_Events_OnElementEvent(static_cast<PELUview*>(view), static_cast<int32_t>(source),
                                          static_cast<int32_t>(element), event_code, value, first, second);
}

static void prv_launcher(uint16_t subtype) {
    if (subtype == kLauncherForeground) {
        // A repeated foreground message is ignored, so the main script runs once per start; OnExit
        // clears the flag.
        if (t_app_data.started != 0) {
            return;
        }
        // Set before the script runs, so that a foreground message handled during the main script
        // does not start it a second time.
        t_app_data.started = 1;
        const tQxPlumoportHostHooks* h = Qx_Plumoport_GetHostHooks();
        if (h != nullptr && h->notify_lifecycle != nullptr) {
            h->notify_lifecycle(t_app_id, 1);
        }
        Qx_Plumoport_SendHostConsoleMessage(1, "App Started");
        // The host has been told of the start whatever the state of the context; the script itself
        // needs a running one.
        if (Qx_JContext_GetState() == kqx_plumojs_state_running) {
            Qx_JsAPI_RunMainScript();
            Qx_JContext_EnableLimitGc();
            // The main script may have ended the context, which prv_forced_tick checks again.
            prv_forced_tick();
        }
    } else if (subtype == kLauncherExit) {
        // This subtype only writes the console line; the context is taken down in OnExit.
        Qx_Plumoport_SendHostConsoleMessage(1, "App Closed");
    }
}

// ---- the application's messages, one handler each ----

// kqx_msg_charger subtypes.
static constexpr uint16_t kChargerBattery = 0;  // the battery's charging
static constexpr uint16_t kChargerConnection = 1;
// kqx_msg_appfiletransfer subtypes.
static constexpr uint16_t kFileTransferNewInbound = 0;
static constexpr uint16_t kFileTransferState = 1;  // payload: u32 status, u16 file id
// kqx_msg_js_port subtypes besides the memory and JPEG ones.
static constexpr uint16_t kJsPortDataSent = 0;
static constexpr uint16_t kJsPortFileArrived = 1;  // a file that arrived before the module was loaded
// kqx_msg_location subtypes.
static constexpr uint16_t kLocationExerciseEvent = 1;
static constexpr uint16_t kLocationFix = 2;
static constexpr uint16_t kLocationExerciseUpdate = 4;
// kqx_msg_exercise_detect subtypes: the automatic pause and its end.
static constexpr uint16_t kExerciseAutoPause = 1;
static constexpr uint16_t kExerciseAutoResume = 2;
// kqx_msg_exercise_stats subtypes: a swim length and its end.
static constexpr uint16_t kExerciseSwimLength = 1;
static constexpr uint16_t kExerciseSwimLengthEnd = 2;

static void prv_on_eval(const void* payload) {
    char expression[QX_JSREPL_EXPRESSION_SIZE];
    // The expression is copied into a local buffer and cut to its size. Going through "%s" keeps
    // percent signs in the expression from being read as formats.
    snprintf(expression, sizeof(expression), "%s", Qx_JsRepl_GetExpression());
    uint64_t request = 0;
    if (payload != nullptr) {
        // Payloads are raw bytes, so values are copied out instead of read through a cast pointer,
        // which would need the right alignment. Without a payload the request number is 0.
        memcpy(&request, payload, sizeof(request));
    }
    Qx_JContext_EvalToString(expression, request);
    // Comes after the evaluation, so the expression counts as pending until its result is there;
    // OnExit covers one that never gets this far.
    Qx_JsRepl_EvalDone();
}

static void prv_on_heap_snapshot(const void* payload) {
    int32_t request = 0;
    if (payload != nullptr) {
        memcpy(&request, payload, sizeof(request));
    }
    static constexpr char kSnapshotPath[] = "/mnt/cache/heapsnapshot.cbor";
    bool written = Qx_JsDebugger_CaptureHeapSnapshot(kSnapshotPath);
    if (written) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "Heap snapshot written to %s", kSnapshotPath);
    } else {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Error capturing heap snapshot");
    }
    // Sent on failure as well, with the request number, so the requester is not left waiting.
    Qx_Plumoport_HeapSnapshotReady(written, request);
}

static void prv_on_timer(uint16_t subtype) {
    switch (subtype) {
        // The regular tick passes false, in contrast to the forced tick on start and resume.
        case kqx_msg_js_clock_tick: Qx_JsAPI_Clock_Tick(Qx_Vos_GetRtcSeconds(nullptr), false); break;
        case kqx_msg_js_timer: Qx_JsAPI_Timers_Expire(); break;
        case kqx_msg_js_geolocation_timeout: Qx_JsAPI_Geolocation_OnTimeout(); break;
        case kqx_msg_js_messaging_timer: Qx_JsAPI_Messaging_OnRetryTimer(); break;
        case kqx_msg_altim_service: Qx_Plumoport_Barometer_OnTimer(); break;
        case kqx_msg_poll_memory_pressure: Qx_JsAPI_System_PollMemoryPressure(); break;
        default: break;
    }
}

static void prv_on_window(const void* payload) {
    if (payload == nullptr) {
        return;
    }
    tQxWmMsg msg;
    memcpy(&msg, payload, sizeof(msg));
    if (msg.code == kqx_wm_msg_aod_enter || msg.code == kqx_wm_msg_aod_exit) {
        Qx_JsAPI_Display_OnChange();
    }
}

static void prv_on_settings(uint16_t subtype, const void* payload) {
    // Other subtypes leave before the payload check, so a null payload is fatal for subtype 0
    // alone.
    if (subtype != 0) {
        return;
    }
    QX_CHECK_AT(payload != nullptr, kQxSource, __LINE__);
    uint16_t setting = 0;
    memcpy(&setting, payload, sizeof(setting));
    if (setting == kqx_system_setting_aod_enabled) {
        Qx_JsAPI_Display_OnAodSettingChanged();
    }
}

static void prv_on_offwrist(uint16_t subtype) {
    if (subtype != kOffwristOff && subtype != kOffwristOn) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Invalid subtype for offwrist message! Subtype received: %d\n", subtype);
        return;
    }
    // Subtype 4 gives presence 1 and subtype 3 gives 0, stamped with the time of handling.
    tQxPlumoportBodyPresenceSample sample = {static_cast<uint8_t>(subtype == kOffwristOn), Qx_Vos_GetTimeMs()};
    Qx_JsAPI_Sensor_Dispatch(kqx_js_sensor_body_presence, &sample);
}

static void prv_on_goals(const void* payload) {
    QX_CHECK_AT(payload != nullptr, kQxSource, __LINE__);
    uint32_t mask = 0;
    memcpy(&mask, payload, sizeof(mask));
    Qx_Plumoport_Goals_HandleEvent(mask);
}

static void prv_on_charger(uint16_t subtype) {
    if (subtype == kChargerConnection) {
        Qx_JsAPI_Power_OnChargerChange();
    } else if (subtype == kChargerBattery) {
        Qx_JsAPI_Power_OnBatteryChange();
    }
}

static void prv_on_file_transfer(uint16_t subtype, const void* payload) {
    Qx_DebugLog(kQxDebugLogLevel_Info, "Got kqx_msg_appfiletransfer, subtype = %u", subtype);
    if (subtype == kFileTransferNewInbound) {
        plumo_filetransfer_new_inbound();
    } else if (subtype == kFileTransferState && payload != nullptr) {
        uint32_t status = 0;
        uint16_t file_id = 0;
        memcpy(&status, payload, sizeof(status));
        // The payload is packed as 4 bytes of status followed by 2 bytes of file id, so the id
        // starts at offset 4.
        memcpy(&file_id, static_cast<const uint8_t*>(payload) + sizeof(status), sizeof(file_id));
        plumo_filetransfer_state_changed(file_id, plumo_filetransfer_state_of_status(status));
    }
}

static void prv_on_js_port(uint16_t subtype, const void* payload) {
    if (subtype == kJsPortDataSent) {
        Qx_JsAPI_Messaging_OnDataSent();
    } else if (subtype == kJsPortFileArrived) {
        plumo_filetransfer_new_inbound();
    } else if (subtype == kQxJsPortMemoryCritical) {
        Qx_JsAPI_System_OnMemoryCritical();
    } else if (subtype == kQxJsPortJpegChunk) {
        plumo_jpeg_continue(payload);
    }
}

static void prv_on_location(uint16_t subtype) {
    if (subtype == kLocationFix) {
        Qx_JsAPI_Geolocation_OnLocation();
    } else if (subtype == kLocationExerciseUpdate) {
        Qx_Plumoport_Exercise_OnLocationUpdate();
    } else if (subtype == kLocationExerciseEvent) {
        Qx_Plumoport_Exercise_OnLocationEvent();
    }
}

static void prv_on_exercise_stats(uint16_t subtype) {
    if (subtype == kExerciseSwimLength || subtype == kExerciseSwimLengthEnd) {
        Qx_Plumoport_Exercise_OnStats();
        Qx_JsAPI_Exercise_OnSwimLength();
    }
}

// A message for the running application's modules (its context runs).
static void prv_dispatch(uint16_t type, uint16_t subtype, const void* payload) {
    switch (type) {
        case kqx_msg_js_eval: prv_on_eval(payload); break;
        case kqx_msg_heap_snapshot: prv_on_heap_snapshot(payload); break;
        case kqx_msg_js_jobs: Qx_JsAPI_Promises_RunJobs(); break;
        case kqx_msg_timer: prv_on_timer(subtype); break;
        case kqx_msg_display:
            if (subtype == 0) {
                Qx_JsAPI_Display_OnChange();
            }
            break;
        case kqx_msg_window: prv_on_window(payload); break;
        case kqx_msg_settings: prv_on_settings(subtype, payload); break;
        case kqx_msg_offwrist: prv_on_offwrist(subtype); break;
        case 1:
        // The sensor cases here pass no sample with the call, unlike body presence, which builds
        // its own.
        case kqx_msg_accelerometer: Qx_JsAPI_Sensor_Dispatch(kqx_js_sensor_accelerometer, nullptr); break;
        case kqx_msg_altimeter: Qx_JsAPI_Sensor_Dispatch(kqx_js_sensor_barometer, nullptr); break;
        case kqx_msg_gyroscope: Qx_JsAPI_Sensor_Dispatch(kqx_js_sensor_gyroscope, nullptr); break;
        case kqx_msg_orientation: Qx_JsAPI_Sensor_Dispatch(kqx_js_sensor_orientation, nullptr); break;
        case kqx_msg_hrm: Qx_Plumoport_HeartRate_OnMessage(subtype, payload); break;
        case kqx_msg_hr_ppg: Qx_Plumoport_HrPpg_Read(subtype); break;
        case kqx_msg_ecg: Qx_Plumoport_Ecg_Read(subtype); break;
        case kqx_msg_goals: prv_on_goals(payload); break;
        case kqx_msg_charger: prv_on_charger(subtype); break;
        // Ends in the same handler as the charger message with subtype 0.
        case kqx_msg_battery: Qx_JsAPI_Power_OnBatteryChange(); break;
        case kqx_msg_sleep_state: Qx_JsAPI_Sleep_HandleStateChange(); break;
        case kqx_msg_dictation: Qx_Plumoport_Device_OnDictation(subtype, payload); break;
        case kqx_msg_appfiletransfer: prv_on_file_transfer(subtype, payload); break;
        case kqx_msg_appcomm: Qxapp_RunJs_HandleAppCommMsg(subtype, payload); break;
        case kqx_msg_js_port: prv_on_js_port(subtype, payload); break;
        case kqx_msg_cluster_storage: Qx_JsAPI_ClusterStorage_HandleChange(subtype, payload); break;
        case kqx_msg_location: prv_on_location(subtype); break;
        case kqx_msg_exercise_detect:
            if (subtype == kExerciseAutoPause || subtype == kExerciseAutoResume) {
                // The argument is true for the end of the pause: subtype 1 passes false and
                // subtype 2 passes true.
                Qx_JsAPI_Exercise_OnAutoPause(subtype == kExerciseAutoResume);
            }
            break;
        case kqx_msg_exercise_stats: prv_on_exercise_stats(subtype); break;
        default:
            // The device modules take their messages here as they are added.
            break;
    }
}

// Entry for applications and services. Launcher messages pass even without a running context,
// since one of them starts the script; other types are dropped until it runs. The answer is
// "handled" in each case.
eQxStatus Qxapp_RunJs_HandleMessage(void*, uint16_t type, uint16_t subtype, const void* payload) {
    if (type == kqx_msg_launcher) {
        prv_launcher(subtype);
        return kqx_msg_handled;
    }
    if (Qx_JContext_GetState() != kqx_plumojs_state_running) {
        return kqx_msg_handled;
    }
    // Promise jobs left from earlier work run first, so the script sees their results before this
    // message's event. A job can end the context, hence the second state check.
    if (Qx_JsAPI_Promises_HasPending()) {
        Qx_JsAPI_Promises_RunJobs();
        if (Qx_JContext_GetState() != kqx_plumojs_state_running) {
            return kqx_msg_handled;
        }
    }
    prv_dispatch(type, subtype, payload);
    return kqx_msg_handled;
}

// Maps the failure codes with a reason of their own, such as 12 to 3 and 120 to 5; other codes
// give 0.
static uint32_t prv_reason(uint32_t code) {
    switch (code) {
        case 10: return 1;
        case 11: return 2;
        case 12: return 3;
        case 13: return 4;
        case 120: return 5;
        default: return 0;
    }
}

// Called as the failure hook while the failed engine call is still on the stack, so nothing here
// may destroy the context. For a service it sets a flag and returns; for an application with a
// window it stays here until the window is closing.
void Qxapp_RunJs_ReportTermination(uint32_t code) {
    tQxPlumoportCtx* port = Qx_Plumoport_GetContext();
    bool clockface = port != nullptr && port->process_type == kqx_plumoport_process_clockface;
    // A crashed clock face stays until a built-in one replaces it; none is
    // installed as an application here, so it is left to its window.
    if (!clockface) {
        Qx_Gui_Launcher_RequestTerminateApp(t_app_id, 5);
    }
    // The control server takes whole 16-byte status records: app id, state,
    // animation, termination reason.
    const uint32_t record[4] = {t_app_id, 9, 0, prv_reason(code)};
    const tQxPlumoportHostHooks* h = Qx_Plumoport_GetHostHooks();
    if (h != nullptr && h->notify_app_status != nullptr) {
        h->notify_app_status(record);
    }
    if (port != nullptr && port->process_type == kqx_plumoport_process_service) {
        // The engine call that failed is still on the stack: the service loop
        // ends the thread once it is back, with a failed exit that the
        // supervisor answers with a restart.
        t_service_failed = true;
        return;
    }
    const tQxRunJsFramework* fw = s_framework.load();
    void* gui = t_gui_context;
    if (gui == nullptr || fw == nullptr) {
        return;
    }
    t_terminating = true;
    int32_t queue = fw->get_queue(gui);
    // Stands in for the application's normal loop, which cannot go on until this call returns. An
    // OnExit reached through dispatch sees t_terminating and puts off the destruction.
    while (!fw->is_closing(gui)) {
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint8_t payload[QX_VOS_MSG_MAX_SIZE] = {};
        uint32_t time = 0;
        uint32_t length = 0;
        eQxStatus rc = Qx_Vos_MsgQueueReceive(queue, -1, &type, &subtype, &time, payload, sizeof(payload), &length);
        if (rc != kqx_ok) {
            // A failed receive is accepted only when the window is closing; otherwise the check
            // fires.
            QX_CHECK_AT(fw->is_closing(gui), kQxSource, __LINE__);
            break;
        }
        // Messages of other types are taken off the queue and dropped, as they would end in the
        // script that has just failed.
        if (type == kqx_msg_window || type == kqx_msg_launcher) {
            fw->dispatch(gui, type, subtype, payload);
        }
    }
    t_terminating = false;
}

// Reads and clears the flag in one go, so one postponed destruction is reported once. It has to be
// called on the application's thread, after the failed engine call has returned.
bool Qxapp_RunJs_TakeDestroyPending() {
    bool pending = t_destroy_pending;
    t_destroy_pending = false;
    return pending;
}

static void prv_end_service(tQxVosMsgQueueHandle queue) {
    // The order matters: the engine is withdrawn so that other threads can no longer reach it,
    // waiting callers are released, the context goes, and the queue it was given goes last.
    prv_publish_engine(nullptr, true);
    Qx_JsRepl_AbandonPending();
    if (Qx_JContext_GetState() != kqx_plumojs_state_none) {
        Qx_JContext_Destroy();
    }
    Qx_Vos_MsgQueueDelete(queue);
}

// Runs a service from start to end on the calling thread. Returns kqx_ok after an exit request and
// kqx_error when the context could not be made or the script failed.
eQxStatus Qxapp_RunJs_ServiceMain(tQxRunJsAlloc alloc, tQxRunJsFree free_fn) {
    char name[16];
    // The process id makes the name distinct: id 26 gives "appq1a". Eight hex digits, the prefix
    // and the terminator need 13 of the 16 bytes.
    snprintf(name, sizeof(name), "appq%x", Qx_Vos_GetCurrentProcessId());
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate(name, 15, 32);
    QX_CHECK_AT(queue > 0, kQxSource, __LINE__);
    tQxJContextOptions options = {};
    options.app_queue = queue;
    options.service = 1;
    options.alloc = alloc;
    options.free = free_fn;
    options.init_hook = Qxapp_RunJs_PrepareContext;
    options.failure_hook = Qxapp_RunJs_ReportTermination;
    if (Qx_JContext_Create(&options) != kqx_ok) {
        // No engine has been published at this point, so deleting the queue is enough and
        // prv_end_service is not used.
        Qx_Vos_MsgQueueDelete(queue);
        return kqx_error;
    }
    const tQxPlumoportHostHooks* h = Qx_Plumoport_GetHostHooks();
    if (h != nullptr && h->notify_lifecycle != nullptr) {
        h->notify_lifecycle(t_app_id, 3);
    }
    Qx_Plumoport_SendHostConsoleMessage(1, "Service Started");
    // The supervisor pings this queue; until it knows it, pings go unanswered.
    Qxsys_ServiceLauncher_RegisterServiceQueue(queue);
    prv_publish_engine(Qx_JsEngine_GetHandle(), true);
    // Cleared before the main script runs, so a failure inside that script is still seen at the
    // first turn of the loop.
    t_service_failed = false;
    Qx_JsAPI_RunMainScript();
    Qx_JContext_EnableLimitGc();
    for (;;) {
        // Looked at before each receive: a failure in the main script or in the last message ends
        // the service without waiting for another message.
        if (t_service_failed) {
            t_service_failed = false;
            prv_end_service(queue);
            return kqx_error;
        }
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint8_t payload[QX_VOS_MSG_MAX_SIZE] = {};
        uint32_t time = 0;
        uint32_t length = 0;
        eQxStatus rc = Qx_Vos_MsgQueueReceive(queue, -1, &type, &subtype, &time, payload, sizeof(payload), &length);
        QX_CHECK_AT(rc == kqx_ok, kQxSource, __LINE__);
        if (type == kqx_msg_launcher && subtype == kLauncherServiceExit) {
            // The queue is deleted inside this call, so the loop must be left right after it.
            prv_end_service(queue);
            return kqx_ok;
        }
        // Answered here, before HandleMessage, so a ping runs no promise jobs. The answer comes
        // from the script's own thread, so a script that does not return leaves pings unanswered.
        if (type == kqx_msg_launcher && subtype == QXSYS_SERVICE_TO_SERVICE_PING) {
            Qxsys_ServiceLauncher_NotifyService(QXSYS_SERVICE_MSG_PONG);
            continue;
        }
        Qxapp_RunJs_HandleMessage(nullptr, type, subtype, payload);
    }
}
