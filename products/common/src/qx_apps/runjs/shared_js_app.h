#pragma once
// The JavaScript application host: the application's hooks for the GUI
// application framework, the context preparation from the manifest, the
// message dispatch into the runtime and the service entry.
#include <cstdint>

#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/common/qx_manifest_parse.h"
#include "qx_private/qx_include/qx_status.h"

typedef void (*tQxRunJsHook)(void* gui_context);
typedef eQxStatus (*tQxRunJsMsgHook)(void* gui_context, uint16_t type, uint16_t subtype, const void* payload);
// UI library events that reach the application: the view, the element's offset
// (0xFFFFFFFF for none), the library's event code and its three values (x and y
// or the key code, then the extra word).
typedef int32_t (*tQxRunJsUiEventHook)(void* view, uint32_t element, uint32_t event_code, int64_t value, int64_t first,
                                       int64_t second);
// Widget events of elements that report to scripts: view, source, target, code, values.
typedef int32_t (*tQxRunJsElementEventHook)(void* view, uint32_t source, uint32_t element, uint32_t event_code,
                                            int64_t value, int64_t first, int64_t second);

// The hooks the host gives the framework, in slot order, with what the manifest
// filled (the descriptor fields of the JavaScript runner).
struct tQxRunJsDescriptor {
    tQxRunJsUiEventHook ui_event;
    tQxRunJsElementEventHook element_event;
    tQxRunJsHook created;
    tQxRunJsHook foreground;  // empty
    tQxRunJsHook background;  // empty
    tQxRunJsHook paused;
    tQxRunJsHook resumed;
    tQxRunJsHook pre_frame_tick;
    tQxRunJsHook exit;
    tQxRunJsMsgHook message;
    tQxRunJsMsgHook pre_message;  // empty
    tQxRunJsHook language_changed;
    uint64_t private_size;
    char* svg_main;
    char* svg_widgets;
    tQxManifestLocaleTable i18n;
};

// The application's private data block.
struct tQxRunJsAppData {
    uint8_t started;
    int32_t argc;
    char** argv;
    uint8_t paused;
};

// What the host needs of the GUI application framework; the start-up installs
// the framework's functions. Without it an application cannot start.
struct tQxRunJsFramework {
    // Starts the application's GUI context on the calling thread with these hooks.
    void* (*on_create)(const tQxRunJsDescriptor* descriptor);
    void (*run_message_loop)(void* gui_context);
    void (*deinit_context)(void* gui_context);
    eQxStatus (*dispatch)(void* gui_context, uint16_t type, uint16_t subtype, const void* payload);
    int32_t (*get_queue)(void* gui_context);
    void* (*get_glue)(void* gui_context);
    bool (*is_closing)(void* gui_context);
};
void Qxapp_RunJs_SetFramework(const tQxRunJsFramework* framework);
const tQxRunJsFramework* Qxapp_RunJs_GetFramework();

constexpr char kQxRunJsManifestPath[] = "/mnt/assets/manifest.json";

typedef void* (*tQxRunJsAlloc)(void* user, uint32_t size);
typedef void (*tQxRunJsFree)(void* user, void* block);

// Fills the descriptor from the manifest and sets the hooks; an error when the
// manifest cannot be read or lacks svgWidgets or svgMain (printed).
eQxStatus Qxapp_RunJs_SetupAppDescriptor(tQxRunJsAlloc alloc, tQxRunJsFree free, tQxRunJsDescriptor* descriptor);
void Qxapp_RunJs_ReleaseDescriptor(tQxRunJsDescriptor* descriptor);
void Qxapp_RunJs_PrepareContext(tQxJContextOptions* options);
void Qxapp_RunJs_OnCreated(void* gui_context);
void Qxapp_RunJs_OnPaused(void* gui_context);
void Qxapp_RunJs_OnResumed(void* gui_context);
void Qxapp_RunJs_OnPreFrameTick(void* gui_context);
void Qxapp_RunJs_OnExit(void* gui_context);
void Qxapp_RunJs_OnLanguageChanged(void* gui_context);
// Maps the UI library's code to an event kind (22 when none) and routes it to the
// element bindings; keys without an element go to the document, and the back
// key, unless a document handler prevented it, ends the application.
int32_t Qxapp_RunJs_OnUiEvent(void* view, uint32_t element, uint32_t event_code, int64_t value, int64_t first,
                              int64_t second);
int32_t Qxapp_RunJs_OnElementEvent(void* view, uint32_t source, uint32_t element, uint32_t event_code, int64_t value,
                                   int64_t first, int64_t second);
eQxStatus Qxapp_RunJs_HandleMessage(void* gui_context, uint16_t type, uint16_t subtype, const void* payload);
// The runner's private data of this thread's application.
tQxRunJsAppData* Qxapp_RunJs_GetAppData();
// The failure hook of the context; returns only once the application closed.
void Qxapp_RunJs_ReportTermination(uint32_t code);
// The current GUI context of this thread (recorded by the created hook).
void* Qxapp_RunJs_GetCurrentGuiContext();
void Qxapp_RunJs_SetCurrentGuiContext(void* gui_context);
// The application id of this thread (the first launch argument).
void Qxapp_RunJs_SetAppId(uint32_t app_id);
// True once when the exit hook put off the context's end during a termination.
bool Qxapp_RunJs_TakeDestroyPending();
// The service entry: its own queue, a context with the service flag, the main
// script, then its messages until the exit request.
eQxStatus Qxapp_RunJs_ServiceMain(tQxRunJsAlloc alloc, tQxRunJsFree free);
// Stops the script the running service executes now, so that it can take its
// exit request (from any thread; nothing when no service runs).
void Qxapp_RunJs_InterruptService();
// The process manager's stop hook: stops the process's script for good (from
// any thread); false when the process runs no JavaScript engine.
bool Qxapp_RunJs_StopProcess(uint32_t process);
// The standby thread's hooks (the process manager's): the next application's
// JavaScript context made ahead on the thread that will run it, for the API
// version the last application started asked for (the current one before the
// first), and its end when the application did not take it.
void Qxapp_RunJs_PrepareStandby();
void Qxapp_RunJs_DiscardStandby();
