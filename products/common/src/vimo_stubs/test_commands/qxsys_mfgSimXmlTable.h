#pragma once
// Console view inspection commands and the console's GUI context mutexes.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QX_MFGSIMXML_LOCK_MS = 5000;

// Creates the mutexes "CliAppMutex" and "CliSysAppMutex"; a failure is fatal.
void Qx_MfgSimXml_Init();
// Takes "CliAppMutex" (app 1) or "CliSysAppMutex" (0); each 5000 ms without it
// is reported (console names the taker: "CLI" or "GUI") and the wait goes on.
void Qx_MfgSimXml_LockGuiContext(uint8_t app, uint8_t console);
void Qx_MfgSimXml_UnlockGuiContext(uint8_t app);
// The GUI context a view command works on: a last word "-sys" or "-app" chooses
// (and is dropped from count), else the running application's when there is one.
// Null when that context does not exist.
void* Qx_MfgSimXml_PickGuiContext(int32_t* count, char** words);

eQxStatus Qx_MfgCmd_xml(int32_t count, char** words);
eQxStatus Qx_MfgCmd_xmlautotest(int32_t count, char** words);
eQxStatus Qx_MfgCmd_xmlelem(int32_t count, char** words);
eQxStatus Qx_MfgCmd_xmlevent(int32_t count, char** words);
eQxStatus Qx_MfgCmd_xmlget(int32_t count, char** words);
eQxStatus Qx_MfgCmd_xmlset(int32_t count, char** words);
eQxStatus Qx_MfgCmd_xmltap(int32_t count, char** words);
// "app-autotest" N: sets the application autotest number.
eQxStatus Qx_MfgCmd_app_autotest(int32_t count, char** words);
