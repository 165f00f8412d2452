#pragma once
// The console's "apps" menu: list, launch, install and delete applications, query
// permissions, clear the install-failure log, choose the language of applications
// and set the sideload policy. Console thread only.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_mftest_cli.h"

constexpr uint32_t QX_MFG_APPS_ROW_COUNT = 14;
constexpr uint32_t QX_MFG_APPS_LOCALE_COUNT = 21;
constexpr uint32_t QX_MFG_APPS_API_ENTRIES = 20;
constexpr uint32_t QX_MFG_APPS_INSTALL_CLIENT = 4;  // the console's own install results
constexpr uint16_t QX_MFG_APPS_SIDELOAD_QX = 0x2;
constexpr uint16_t QX_MFG_APPS_SIDELOAD_AOD = 0x4;

extern const tQxMftestCmd qxsys_mfgAppMgrCmdTable[QX_MFG_APPS_ROW_COUNT + 1];

eQxStatus Qx_MfgCmd_apps_clear(int32_t count, char** words);
eQxStatus Qx_MfgCmd_apps_locale(int32_t count, char** words);
eQxStatus Qx_MfgCmd_apps_get_locale(int32_t count, char** words);
eQxStatus Qx_MfgCmd_apps_list(int32_t count, char** words);
eQxStatus Qx_MfgCmd_apps_plist(int32_t count, char** words);
eQxStatus Qx_MfgCmd_apps_launch(int32_t count, char** words);
eQxStatus Qx_MfgCmd_apps_set_sideload_qx_apps(int32_t count, char** words);
eQxStatus Qx_MfgCmd_apps_get_sideload_qx_apps(int32_t count, char** words);
eQxStatus Qx_MfgCmd_apps_set_sideload_aod(int32_t count, char** words);
eQxStatus Qx_MfgCmd_apps_get_sideload_aod(int32_t count, char** words);
eQxStatus Qx_MfgCmd_apps_delete(int32_t count, char** words);
eQxStatus Qx_MfgCmd_apps_deleteall(int32_t count, char** words);
eQxStatus Qx_MfgCmd_apps_perms(int32_t count, char** words);
eQxStatus Qx_MfgCmd_apps_install(int32_t count, char** words);

// Info-logs the language list with each entry's offset.
void Qx_MfgApps_PrintLocales();
// An offset or a name such as "en_us" to its locale code; 0 when refused.
uint32_t Qx_MfgApps_ParseLocale(const char* text);
// The per-application callbacks of "list" (context: a bool, permissions wanted) and "plist".
eQxStatus Qx_MfgApps_PrintApp(const tQxAppListEntry* entry, void* context);
eQxStatus Qx_MfgApps_PrintAppRecord(const tQxAppListEntry* entry, void* context);
