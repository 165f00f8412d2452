#pragma once
// What the GUI core asks of the test tools (console and control server), which
// sit above it: start-up installs them. Without them there is no console to
// share the GUI context mutexes with and nobody to tell application states.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

struct tQxGuiToolHooks {
    // which: 1 ordinary application context ("CliAppMutex"), 0 the system's;
    // console: 0 the GUI side takes it.
    void (*lock_gui_context)(uint8_t which, uint8_t console);
    void (*unlock_gui_context)(uint8_t which);
    // The 16-byte {application id, launcher state, 0, 0} record for "app.status".
    eQxStatus (*notify_app_status)(const void* record);
    // The element (0) or ancestor (1) id the console's inspection commands set: 0, or 14 when none.
    eQxStatus (*get_debug_element_id)(uint32_t which, char* buffer, uint32_t* size);
    // The developer bridge: its state (4 Initialized), a console message for the
    // host (kind byte, severity, text) and an application's lifecycle notice.
    eQxStatus (*devbridge_get_state)(int32_t* state);
    eQxStatus (*devbridge_console)(uint32_t kind, uint32_t severity, const char* text);
    eQxStatus (*devbridge_lifecycle)(uint32_t app_id, uint32_t kind);
    // The application debug log ("DNT_APP") and the reply of a debug command.
    eQxStatus (*app_log_event)(uint32_t kind, uint32_t subtype, const void* data, uint32_t length);
    eQxStatus (*debug_command_result)(const void* data, uint32_t length);
};
// Null removes them.
void Qx_GuiTools_SetHooks(const tQxGuiToolHooks* hooks);

void Qx_GuiTools_LockGuiContext(uint8_t which);
void Qx_GuiTools_UnlockGuiContext(uint8_t which);
eQxStatus Qx_GuiTools_NotifyAppStatus(const void* record);
eQxStatus Qx_GuiTools_GetDebugElementId(uint32_t which, char* buffer, uint32_t* size);
eQxStatus Qx_GuiTools_DevBridgeGetState(int32_t* state);
eQxStatus Qx_GuiTools_DevBridgeConsole(uint32_t kind, uint32_t severity, const char* text);
eQxStatus Qx_GuiTools_DevBridgeLifecycle(uint32_t app_id, uint32_t kind);
eQxStatus Qx_GuiTools_AppLogEvent(uint32_t kind, uint32_t subtype, const void* data, uint32_t length);
eQxStatus Qx_GuiTools_DebugCommandResult(const void* data, uint32_t length);
