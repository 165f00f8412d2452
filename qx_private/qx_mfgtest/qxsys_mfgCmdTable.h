#pragma once
// The console's root command table and the menu rows that hang sub-tables below it.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qxsys_mftest_cli.h"

constexpr uint32_t QX_MFG_ROOT_ROW_COUNT = 43;

extern const tQxMftestCmd qxsys_mfgCmdTable[QX_MFG_ROOT_ROW_COUNT + 1];

// Sub-tables of the menu rows. Each is filled in by the module of its commands;
// until then it holds only its end row, so its menu opens and answers UNKNOWN
// COMMAND to every word.
extern const tQxMftestCmd qxsys_mfgAlarmsCmdTable[];
extern const tQxMftestCmd qxsys_mfgAppCmdTable[];
extern const tQxMftestCmd qxsys_mfgAppcommsCmdTable[];
extern const tQxMftestCmd qxsys_mfgAppMgrCmdTable[];
extern const tQxMftestCmd qxsys_mfgAppqaCmdTable[];
extern const tQxMftestCmd qxsys_mfgChargerCmdTable[];
extern const tQxMftestCmd qxsys_mfgClusterCmdTable[];
extern const tQxMftestCmd qxsys_mfgHvCmdTable[];
extern const tQxMftestCmd qxsys_mfgVaCmdTable[];
extern const tQxMftestCmd qxsys_mfgDictCmdTable[];
extern const tQxMftestCmd qxsys_mfgEchoCmdTable[];
extern const tQxMftestCmd qxsys_mfgFwupCmdTable[];
extern const tQxMftestCmd qxsys_mfgGoalsCmdTable[];
extern const tQxMftestCmd qxsys_mfgGfxCmdTable[];
extern const tQxMftestCmd qxsys_mfgHrmCmdTable[];
extern const tQxMftestCmd qxsys_mfgJsCmdTable[];
extern const tQxMftestCmd qxsys_mfgPayCmdTable[];
extern const tQxMftestCmd qxsys_mfgPopupCmdTable[];
extern const tQxMftestCmd qxsys_mfgSettingsCmdTable[];
extern const tQxMftestCmd qxsys_mfgSwbCmdTable[];
extern const tQxMftestCmd qxsys_mfgTactCmdTable[];
extern const tQxMftestCmd qxsys_mfgTrackCmdTable[];
extern const tQxMftestCmd qxsys_mfgWifiCmdTable[];
extern const tQxMftestCmd qxsys_mfgMusicCmdTable[];
extern const tQxMftestCmd qxsys_mfgOutftCmdTable[];

eQxStatus Qx_MfgMenu_alarms(int32_t count, char** words);
eQxStatus Qx_MfgMenu_app(int32_t count, char** words);
eQxStatus Qx_MfgMenu_appcomms(int32_t count, char** words);
eQxStatus Qx_MfgMenu_apps(int32_t count, char** words);
eQxStatus Qx_MfgMenu_appqa(int32_t count, char** words);
eQxStatus Qx_MfgMenu_charger(int32_t count, char** words);
eQxStatus Qx_MfgMenu_cluster(int32_t count, char** words);
eQxStatus Qx_MfgMenu_hv(int32_t count, char** words);
eQxStatus Qx_MfgMenu_va(int32_t count, char** words);
eQxStatus Qx_MfgMenu_dict(int32_t count, char** words);
eQxStatus Qx_MfgMenu_echo(int32_t count, char** words);
eQxStatus Qx_MfgMenu_fwup(int32_t count, char** words);
eQxStatus Qx_MfgMenu_goals(int32_t count, char** words);
eQxStatus Qx_MfgMenu_gfx(int32_t count, char** words);
eQxStatus Qx_MfgMenu_hrm(int32_t count, char** words);
eQxStatus Qx_MfgMenu_js(int32_t count, char** words);
eQxStatus Qx_MfgMenu_pay(int32_t count, char** words);
eQxStatus Qx_MfgMenu_popup(int32_t count, char** words);
eQxStatus Qx_MfgMenu_settings(int32_t count, char** words);
eQxStatus Qx_MfgMenu_swb(int32_t count, char** words);
eQxStatus Qx_MfgMenu_tact(int32_t count, char** words);
eQxStatus Qx_MfgMenu_track(int32_t count, char** words);
eQxStatus Qx_MfgMenu_wifi(int32_t count, char** words);
eQxStatus Qx_MfgMenu_music(int32_t count, char** words);
eQxStatus Qx_MfgMenu_outft(int32_t count, char** words);
// A menu's index word: a whole decimal number (at most four digits' worth), or
// -1 for anything else.
int32_t Qx_MfgCmd_ParseIndex(const char* word);
// "quit": asks the launcher to stop the system.
eQxStatus Qx_MfgCmd_quit(int32_t count, char** words);
