#pragma once
// Console view inspection commands and the console's GUI context mutexes.
#include <cstdint>

#include <cstdio>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qxsys_mftest_cli.h"

struct PELUview;

constexpr uint32_t QX_MFGSIMXML_LOCK_MS = 5000;

// Creates the mutexes "CliAppMutex" and "CliSysAppMutex"; a failure is fatal.
void Qx_MfgSimXml_Init();
// Takes "CliAppMutex" (app 1) or "CliSysAppMutex" (0); each 5000 ms without it
// is reported (console names the taker: "CLI" or "GUI"). A GUI thread (console 0)
// waits on; the console gives up after the first report: kqx_timeout, nothing held.
eQxStatus Qx_MfgSimXml_LockGuiContext(uint8_t app, uint8_t console);
// The GUI framework's hook form of the lock.
void Qx_MfgSimXml_LockGuiContextHook(uint8_t app, uint8_t console);
void Qx_MfgSimXml_UnlockGuiContext(uint8_t app);
// The GUI context a view command works on: a last word "-sys" or "-app" chooses
// (and is dropped from count), else the running application's when there is one.
// Null when that context does not exist.
void* Qx_MfgSimXml_PickGuiContext(int32_t* count, char** words);
// The same, telling which context was picked (1 the application's).
void* Qx_MfgSimXml_PickGuiContextEx(int32_t* count, char** words, uint8_t* app);
// The UI glue context of a GUI context (its topmost view's), null when it has
// none or no renderer draws for it.
struct PELUglueContext;
PELUglueContext* Qx_MfgSimXml_GlueOf(void* context);
// Picks the context, takes its console mutex and finds its topmost view: 0 with
// the mutex held; otherwise the refusal is printed with FAIL 1 and nothing is held.
eQxStatus Qx_MfgSimXml_LockTargetView(int32_t* count, char** words, uint8_t* app, void** context, PELUview** view);
// The dump file for name under "AUTOTEST_OUTPUT" (or "HOME" for '~'), with
// ".autotest" added when the path lacks "autotest"; null when none.
FILE* Qx_MfgSimXml_OpenOutputFile(const char* name);
// The GUI framework's contexts as the view commands reach them; start-up installs
// them (without them no context exists).
struct tQxMfgSimXmlGuiOps {
    bool (*is_app_running)();
    void* (*app_context)();
    void* (*system_context)();
    PELUview* (*top_view)(void* context);
    int32_t (*window)(void* context);
};
void Qx_MfgSimXml_SetGuiOps(const tQxMfgSimXmlGuiOps* ops);
// The root table "xmltap" runs its "gfx txy" line through (start-up sets it).
void Qx_MfgSimXml_SetRootTable(const tQxMftestCmd* table);

eQxStatus Qx_MfgCmd_xml(int32_t count, char** words);
eQxStatus Qx_MfgCmd_xmlautotest(int32_t count, char** words);
eQxStatus Qx_MfgCmd_xmlelem(int32_t count, char** words);
eQxStatus Qx_MfgCmd_xmlevent(int32_t count, char** words);
eQxStatus Qx_MfgCmd_xmlget(int32_t count, char** words);
eQxStatus Qx_MfgCmd_xmlset(int32_t count, char** words);
eQxStatus Qx_MfgCmd_xmltap(int32_t count, char** words);
// The application autotest number: 1 in app autotest mode. Start-up sets it from
// "--simulator-app-autotest" (without "--simulator-autotest"), "app-autotest" N
// from the console.
extern int simulator_app_autotest;
// "app-autotest" N: sets the application autotest number.
eQxStatus Qx_MfgCmd_app_autotest(int32_t count, char** words);
