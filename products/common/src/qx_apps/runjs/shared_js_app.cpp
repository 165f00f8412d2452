#include "products/common/src/qx_apps/runjs/shared_js_app.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api.h"
#include "qx_libs/plumojs/src/api/qx_js_api_display.h"
#include "qx_libs/plumojs/src/api/qx_js_api_jpeg.h"
#include "qx_libs/plumojs/src/api/qx_js_api_promises.h"
#include "qx_libs/plumojs/src/api/qx_js_api_timers.h"
#include "qx_private/qx_gui/qx_gui_wm.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/glue/glue_common.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "products/common/src/qx_apps/runjs/shared_js_app.cpp";
static constexpr uint16_t kCompatDefaultSize = 300;
static constexpr uint32_t kEngineFlagApi1 = 0x20;
static constexpr uint32_t kEngineFlagApi2 = 0x40;

enum : uint16_t {
    kLauncherForeground = 0,
    kLauncherExit = 2,
    kLauncherServiceExit = 4,
    kOffwristOff = 3,
    kOffwristOn = 4,
};

static std::atomic<const tQxRunJsFramework*> s_framework{nullptr};
// Per application thread: an application and a service run side by side.
static thread_local tQxRunJsAppData t_app_data;
static thread_local void* t_gui_context = nullptr;
static thread_local uint32_t t_app_id = 0;
static thread_local bool t_terminating = false;
static thread_local bool t_destroy_pending = false;

void Qxapp_RunJs_SetFramework(const tQxRunJsFramework* framework) { s_framework = framework; }
const tQxRunJsFramework* Qxapp_RunJs_GetFramework() { return s_framework.load(); }
tQxRunJsAppData* Qxapp_RunJs_GetAppData() { return &t_app_data; }
void* Qxapp_RunJs_GetCurrentGuiContext() { return t_gui_context; }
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

static void* prv_heap_alloc(void*, uint32_t size) { return calloc(1, size); }
static void prv_heap_free(void*, void* block) { free(block); }

eQxStatus Qxapp_RunJs_SetupAppDescriptor(tQxRunJsAlloc alloc, tQxRunJsFree free_fn, tQxRunJsDescriptor* descriptor) {
    QX_CHECK_AT(descriptor != nullptr, kQxSource, __LINE__);
    tQxPlumoportInit init = prv_minimal_init(alloc != nullptr ? alloc : prv_heap_alloc,
                                             free_fn != nullptr ? free_fn : prv_heap_free);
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
    descriptor->element_event = nullptr;  // the element events come with the document bindings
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
        char text[96];
        snprintf(text, sizeof(text), "Application refused: apiVersion %s is not supported by this system", version);
        prv_refuse(text);
        Qx_Plumoport_Free(main_path);
        options->init_failed = true;
        return;
    }
    options->main_script_path = main_path;
    if (options->service == 0) {
        Qx_Plumoport_SetProcessType(process_type);
    }
    Qx_DebugLog(kQxDebugLogLevel_Info, "JS Application %sVersion: %s",
                Qx_JsAPI_Version_IsSupportedBy(&options->api_version, Qx_JsAPI_Version_GetCurrent())
                    ? "Compatibility "
                    : "",
                version);
    prv_detect_compat_mode_options(&caps, options);
    static const tQxJsApiVersion kApi1 = {1, 0, 0, ""};
    static const tQxJsApiVersion kApi2 = {2, 0, 0, ""};
    if (options->service == 0) {
        // The inactivity timeout and the UI library's option bits have no effect
        // in this system; the engine flags are kept for the version rules.
        if (Qx_JsAPI_Version_IsSupportedBy(&options->api_version, &kApi1)) {
            options->engine_init_flags |= kEngineFlagApi1;
        }
    }
    if (Qx_JsAPI_Version_IsSupportedBy(&options->api_version, &kApi2)) {
        if (options->service == 0 && options->glue_context != nullptr) {
            glueSetFlag(static_cast<PELUglueContext*>(options->glue_context), 12, 1);
        }
        options->engine_init_flags |= kEngineFlagApi2;
    }
}

void Qxapp_RunJs_OnCreated(void* gui_context) {
    const tQxRunJsFramework* fw = s_framework.load();
    void* glue = fw != nullptr && fw->get_glue != nullptr ? fw->get_glue(gui_context) : nullptr;
    if (glue != nullptr) {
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
        port->launch_argc = t_app_data.argc;
        port->launch_argv = t_app_data.argv;
    }
}

void Qxapp_RunJs_OnPaused(void*) { t_app_data.paused = 1; }
static void prv_forced_tick() {
    if (Qx_JContext_GetState() == kqx_plumojs_state_running) {
        Qx_JsAPI_Clock_Tick(Qx_Vos_GetRtcSeconds(nullptr), true);
    }
}

void Qxapp_RunJs_OnResumed(void*) {
    prv_forced_tick();
    t_app_data.paused = 0;
}
void Qxapp_RunJs_OnPreFrameTick(void*) {
    if (Qx_JContext_GetState() == kqx_plumojs_state_running) {
        Qx_JsAPI_AnimationFrames_Run();
    }
    void* glue = Qx_JContext_GetGlueContext();
    if (t_app_data.paused != 0 && glue != nullptr) {
        glueSignalMainThread(static_cast<PELUglueContext*>(glue), 3);
    }
}

void Qxapp_RunJs_OnExit(void*) {
    // An expression handed to this application and never evaluated would keep
    // every later caller waiting for the limit.
    Qx_JsRepl_AbandonPending();
    if (t_terminating) {
        t_destroy_pending = true;  // the engine call that failed is still on the stack
    } else if (Qx_JContext_GetState() != kqx_plumojs_state_none) {
        Qx_JContext_Destroy();
    }
    t_app_data.started = 0;
}

// Relaunching needs the application's own UUID, which the application port
// cannot give yet: the failure is logged and the application keeps running.
void Qxapp_RunJs_OnLanguageChanged(void*) {
    char uuid[40] = {};
    if (!Qx_Plumoport_App_GetUuidText(uuid)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to get app UUID for running app: %d", static_cast<int>(kqx_error));
    }
}

int32_t Qxapp_RunJs_OnUiEvent(void*, uint32_t, uint32_t, uint32_t) {
    return 22;  // no event kinds are mapped until the element bindings exist
}

static void prv_launcher(uint16_t subtype) {
    if (subtype == kLauncherForeground) {
        if (t_app_data.started != 0) {
            return;
        }
        t_app_data.started = 1;
        const tQxPlumoportHostHooks* h = Qx_Plumoport_GetHostHooks();
        if (h != nullptr && h->notify_lifecycle != nullptr) {
            h->notify_lifecycle(t_app_id, 1);
        }
        Qx_Plumoport_SendHostConsoleMessage(1, "App Started");
        if (Qx_JContext_GetState() == kqx_plumojs_state_running) {
            Qx_JsAPI_RunMainScript();
            Qx_JContext_EnableLimitGc();
            prv_forced_tick();
        }
    } else if (subtype == kLauncherExit) {
        Qx_Plumoport_SendHostConsoleMessage(1, "App Closed");
    }
}

eQxStatus Qxapp_RunJs_HandleMessage(void*, uint16_t type, uint16_t subtype, const void* payload) {
    if (type == kqx_msg_launcher) {
        prv_launcher(subtype);
        return QxStatus(kqx_msg_handled);
    }
    if (Qx_JContext_GetState() != kqx_plumojs_state_running) {
        return QxStatus(kqx_msg_handled);
    }
    if (Qx_JsAPI_Promises_HasPending()) {
        Qx_JsAPI_Promises_RunJobs();
        if (Qx_JContext_GetState() != kqx_plumojs_state_running) {
            return QxStatus(kqx_msg_handled);
        }
    }
    switch (type) {
        case kqx_msg_js_eval: {
            char expression[QX_JSREPL_EXPRESSION_SIZE];
            snprintf(expression, sizeof(expression), "%s", Qx_JsRepl_GetExpression());
            uint64_t request = 0;
            if (payload != nullptr) {
                memcpy(&request, payload, sizeof(request));
            }
            Qx_JContext_EvalToString(expression, request);
            Qx_JsRepl_EvalDone();
            break;
        }
        case kqx_msg_js_jobs:
            Qx_JsAPI_Promises_RunJobs();
            break;
        case kqx_msg_timer:
            if (subtype == kqx_msg_js_clock_tick) {
                Qx_JsAPI_Clock_Tick(Qx_Vos_GetRtcSeconds(nullptr), false);
            } else if (subtype == kqx_msg_js_timer) {
                Qx_JsAPI_Timers_Expire();
            }
            break;
        case kqx_msg_display:
            if (subtype == 0) {
                Qx_JsAPI_Display_OnChange();
            }
            break;
        case kqx_msg_window:
            if (payload != nullptr) {
                tQxWmMsg msg;
                memcpy(&msg, payload, sizeof(msg));
                if (msg.code == 20 || msg.code == 21) {
                    Qx_JsAPI_Display_OnChange();
                }
            }
            break;
        case kqx_msg_settings:
            if (subtype == 0) {
                QX_CHECK_AT(payload != nullptr, kQxSource, __LINE__);
                uint16_t setting = 0;
                memcpy(&setting, payload, sizeof(setting));
                if (setting == kqx_system_setting_aod_enabled) {
                    Qx_JsAPI_Display_OnAodSettingChanged();
                }
            }
            break;
        case kqx_msg_offwrist:
            if (subtype != kOffwristOff && subtype != kOffwristOn) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "Invalid subtype for offwrist message! Subtype received: %d\n",
                            subtype);
            }
            break;
        case kqx_msg_js_port:
            if (subtype == kQxJsPortJpegChunk) {
                plumo_jpeg_continue(payload);
            }
            break;
        case kqx_msg_appfiletransfer:
            Qx_DebugLog(kQxDebugLogLevel_Info, "Got kqx_msg_appfiletransfer, subtype = %u", subtype);
            break;
        default:
            // The device modules take their messages here as they are added.
            break;
    }
    return QxStatus(kqx_msg_handled);
}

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

void Qxapp_RunJs_ReportTermination(uint32_t code) {
    tQxPlumoportCtx* port = Qx_Plumoport_GetContext();
    bool clockface = port != nullptr && port->process_type == kqx_plumoport_process_clockface;
    // A crashed clock face stays until a built-in one replaces it; none is
    // installed as an application here, so it is left to its window.
    if (!clockface) {
        Qx_Gui_Launcher_RequestTerminateApp(t_app_id, 5);
    }
    const uint32_t record[3] = {t_app_id, 9, prv_reason(code)};
    const tQxPlumoportHostHooks* h = Qx_Plumoport_GetHostHooks();
    if (h != nullptr && h->notify_app_status != nullptr) {
        h->notify_app_status(record);
    }
    const tQxRunJsFramework* fw = s_framework.load();
    void* gui = t_gui_context;
    if (gui == nullptr || fw == nullptr) {
        return;
    }
    t_terminating = true;
    int32_t queue = fw->get_queue(gui);
    while (!fw->is_closing(gui)) {
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint8_t payload[QX_VOS_MSG_MAX_SIZE] = {};
        uint32_t time = 0;
        uint32_t length = 0;
        eQxStatus rc = Qx_Vos_MsgQueueReceive(queue, -1, &type, &subtype, &time, payload, sizeof(payload), &length);
        if (rc != kqx_ok) {
            QX_CHECK_AT(fw->is_closing(gui), kQxSource, __LINE__);
            break;
        }
        if (type == kqx_msg_window || type == kqx_msg_launcher) {
            fw->dispatch(gui, type, subtype, payload);
        }
    }
    t_terminating = false;
}

bool Qxapp_RunJs_TakeDestroyPending() {
    bool pending = t_destroy_pending;
    t_destroy_pending = false;
    return pending;
}

eQxStatus Qxapp_RunJs_ServiceMain(tQxRunJsAlloc alloc, tQxRunJsFree free_fn) {
    char name[16];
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
        Qx_Vos_MsgQueueDelete(queue);
        return kqx_error;
    }
    const tQxPlumoportHostHooks* h = Qx_Plumoport_GetHostHooks();
    if (h != nullptr && h->notify_lifecycle != nullptr) {
        h->notify_lifecycle(t_app_id, 3);
    }
    Qx_Plumoport_SendHostConsoleMessage(1, "Service Started");
    Qx_JsAPI_RunMainScript();
    Qx_JContext_EnableLimitGc();
    for (;;) {
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint8_t payload[QX_VOS_MSG_MAX_SIZE] = {};
        uint32_t time = 0;
        uint32_t length = 0;
        eQxStatus rc = Qx_Vos_MsgQueueReceive(queue, -1, &type, &subtype, &time, payload, sizeof(payload), &length);
        QX_CHECK_AT(rc == kqx_ok, kQxSource, __LINE__);
        if (type == kqx_msg_launcher && subtype == kLauncherServiceExit) {
            Qx_JsRepl_AbandonPending();
            if (Qx_JContext_GetState() != kqx_plumojs_state_none) {
                Qx_JContext_Destroy();
            }
            Qx_Vos_MsgQueueDelete(queue);
            return kqx_ok;
        }
        if (type == kqx_msg_launcher && subtype == kLauncherForeground) {
            continue;  // the supervisor's ping; its answer comes with the service launcher
        }
        Qxapp_RunJs_HandleMessage(nullptr, type, subtype, payload);
    }
}
