#pragma once
// The console's "fwup" menu: a simulated firmware update, so that the update
// popup and its clients can be tested. Console thread only.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qxsys_mftest_cli.h"

constexpr uint32_t QX_MFG_FWUP_ROW_COUNT = 4;

extern const tQxMftestCmd qxsys_mfgFwupCmdTable[QX_MFG_FWUP_ROW_COUNT + 1];

eQxStatus Qx_MfgCmd_fwup_start(int32_t count, char** words);
eQxStatus Qx_MfgCmd_fwup_progress(int32_t count, char** words);
eQxStatus Qx_MfgCmd_fwup_end(int32_t count, char** words);
eQxStatus Qx_MfgCmd_fwup_stat(int32_t count, char** words);
