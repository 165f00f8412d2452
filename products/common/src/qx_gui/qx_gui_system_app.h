#pragma once
// The system application's thread ("GuiSystemApp", application id 112): the
// switcher's context, the launcher on its queue, the first application, and the
// loop in which the launcher sees every message first. Its end ends the process.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"

constexpr uint32_t SYSAPP_MSG_LATENCY_THRESHOLD = 100;
constexpr uint32_t QX_SYSAPP_STACK_SIZE = 5000;
constexpr uint32_t QX_SYSAPP_PRIORITY = 14;
constexpr uint32_t QX_SYSAPP_MIN_QUEUE_DEPTH = 50;

// Starts the fonts and the thread; failures are fatal. 0.
eQxStatus Qx_Gui_SystemApp_Launch();
void Qx_Gui_SystemApp_ThreadMain(void* arg);
// Until the context is closing: the launcher first, then the system dispatcher.
void ProcessEvents(tQxGuiAppContext* context);
// Waits up to limit_ms until the system application has made its context,
// views and string bundles and runs its loop: 0, or kqx_timeout.
eQxStatus Qx_Gui_SystemApp_WaitReady(uint32_t limit_ms);
// 1 null out; 8 (false) when never started or shut down; else the thread's state.
eQxStatus Qx_Gui_SystemApp_IsRunning(bool* running);
// Asks the launcher to stop and waits up to limit_ms (0: no wait): 8 once the
// thread no longer runs, 259 when it did not end in time.
eQxStatus Qx_Gui_SystemApp_Shutdown(uint32_t limit_ms);
// The console's locale command: nothing to do.
void Qx_Gui_SystemApp_LocaleChanged();

// The arguments given after "--args" (the first application's); kept by the caller.
void Qx_Gui_SystemApp_SetFirstAppArgs(char** args);
// How the process ends when the system application's loop is over (start-up
// restores the terminal first); null restores the plain exit.
typedef void (*tQxSysAppExitFn)(int32_t status);
void Qx_Gui_SystemApp_SetExitHook(tQxSysAppExitFn exit_fn);
// Test seam: the descriptor the thread copies in place of the switcher's (null: the switcher's).
void Qx_Gui_SystemApp_SetDescriptor(const tQxGuiAppDescriptor* descriptor);
