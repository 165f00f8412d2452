#pragma once
// The console's "settings" menu: every system setting listed raw, generic get and
// set by console name, a reset to defaults, and shortcuts for the always-on
// display, brightness, do-not-disturb, screen wake and sleep mode. Console thread only.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qxsys_mftest_cli.h"

constexpr uint32_t QX_MFG_SETTINGS_ROW_COUNT = 12;
constexpr uint32_t QX_MFG_SETTINGS_NAME_COUNT = 64;
constexpr uint32_t QX_MFG_SETTINGS_MAX_VALUE = 256;

extern const tQxMftestCmd qxsys_mfgSettingsCmdTable[QX_MFG_SETTINGS_ROW_COUNT + 1];
// Console names by setting id; id 33 has none (null).
extern const char* const qx_mfg_setting_names[QX_MFG_SETTINGS_NAME_COUNT];

eQxStatus Qx_MfgCmd_settings_list(int32_t count, char** words);
eQxStatus Qx_MfgCmd_settings_set(int32_t count, char** words);
eQxStatus Qx_MfgCmd_settings_get(int32_t count, char** words);
eQxStatus Qx_MfgCmd_settings_reset(int32_t count, char** words);
eQxStatus Qx_MfgCmd_settings_aod(int32_t count, char** words);
eQxStatus Qx_MfgCmd_settings_aod_clock(int32_t count, char** words);
eQxStatus Qx_MfgCmd_settings_aod_oh(int32_t count, char** words);
eQxStatus Qx_MfgCmd_settings_brightness(int32_t count, char** words);
eQxStatus Qx_MfgCmd_settings_dnd(int32_t count, char** words);
eQxStatus Qx_MfgCmd_settings_screenwake(int32_t count, char** words);
eQxStatus Qx_MfgCmd_settings_sleep(int32_t count, char** words);
eQxStatus Qx_MfgCmd_settings_sleep_s(int32_t count, char** words);

// One setting line, "<name> @<stored length>:" and its bytes in hex or decimal;
// the read status.
eQxStatus Qx_MfgSettings_PrintSetting(uint32_t id, bool hex);
