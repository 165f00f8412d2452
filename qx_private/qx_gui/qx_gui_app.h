#pragma once
// The GUI application framework: an application thread's start-up (OnCreate),
// its message loop, the dispatcher of everything it receives, and its teardown.
#include <cstdint>

#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_include/qx_status.h"

// Builds the context, its window and its first view on the calling thread
// (system 1 for the system application). Never fails: a failure before the
// view is fatal, a view that does not load is reported to the launcher.
tQxGuiAppContext* OnCreate(const tQxGuiAppDescriptor* descriptor, uint8_t system);
// Tears the context down; the heap block goes back through the descriptor's
// heap_free when it has one.
void Qx_Gui_App_DeinitContext(tQxGuiAppContext* context);
// Receives and dispatches until the closing flag is set.
void Qx_Gui_App_RunMessageLoop(tQxGuiAppContext* context);
// Dispatches one received message; 8 when it was consumed.
eQxStatus Qx_Gui_App_DispatchMessage(tQxGuiAppContext* context, uint16_t type, uint16_t subtype, const void* payload);
// OnCreate, the message loop, the teardown.
void Qx_Gui_App_Run(const tQxGuiAppDescriptor* descriptor);
void Qx_Gui_App_RunSystem(const tQxGuiAppDescriptor* descriptor);
// on != 0: the system application's UI starts with the view autotest option
// set, so it renders every view under AUTOTEST_INPUT once its views are up.
void Qx_Gui_App_SetSystemAutotest(uint8_t on);
// Draws the screen overlay over the whole display.
void Qx_Gui_App_DrawOverlay(PELUgraphics* graphics);

// Input-disabled = !enable; a null context is ignored.
void Qx_Gui_App_EnableTouch(tQxGuiAppContext* context, uint8_t enable);
typedef int32_t (*tQxGuiWidgetRegisterFn)(tQxGuiGlueContext* glue);
int32_t Qx_Gui_RegisterWidgetEventHandler(tQxGuiAppContext* context, tQxGuiWidgetRegisterFn fn);
int32_t Qx_Gui_RegisterWidgetEventHandler_GlueContext(tQxGuiGlueContext* glue, tQxGuiWidgetRegisterFn fn);
// 336 x 336: 0; 1 for a null pointer.
eQxStatus Qx_Gui_App_GetScreenSize(const tQxGuiAppContext* context, uint32_t* width, uint32_t* height);
eQxStatus Qx_Gui_App_StartTopswipeAnimation(tQxGuiAppContext* context, uint32_t duration_ms);
eQxStatus Qx_Gui_App_SetGlueOption12(tQxGuiAppContext* context);
eQxStatus Qx_Gui_App_SetGlueOption12_GlueContext(tQxGuiGlueContext* glue);
// Asks the launcher to end this application (message 106 with the reason); the
// system context posts nothing.
eQxStatus Qx_Gui_App_RequestExit(tQxGuiAppContext* context, uint32_t reason);
eQxStatus Qx_Gui_App_RequestExitNoReason(tQxGuiAppContext* context);
// The topmost shown markup view of the context, or null.
PELUview* Qx_Gui_App_GetTopView(const tQxGuiAppContext* context);
// Finds an element for the console: 0; 1 null context or id; 14 nothing found.
eQxStatus Qx_Gui_App_FindElement(tQxGuiAppContext* context, const char* element_id, const char* parent_id,
                                 PELUview** view, int32_t* element);

// The most recently created ordinary context and the system context (null when none).
tQxGuiAppContext* Qx_Gui_App_GetAppContext();
tQxGuiAppContext* Qx_Gui_App_GetSystemContext();

// The launcher has ended the application while its thread still runs: its
// window goes and the thread leaves its loop at its next message and tears
// itself down. False when no such context is known.
bool Qx_Gui_App_Abandon(uint32_t app_id);
