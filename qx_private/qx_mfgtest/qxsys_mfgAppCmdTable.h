#pragma once
// The console's "app" menu and its "control" and "eda_scan" menus, the "appqa"
// menu with its "exercise" overrides, and the "echo" menu: raw messages and debug
// commands to running applications, cache removal, a mocked skin-conductance scan
// session, application control and the log threshold. Console thread only.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qxsys_mftest_cli.h"

constexpr uint32_t QX_MFG_APP_ROW_COUNT = 8;
constexpr uint32_t QX_MFG_CONTROL_ROW_COUNT = 4;
constexpr uint32_t QX_MFG_EDA_ROW_COUNT = 11;
constexpr uint32_t QX_MFG_APPQA_ROW_COUNT = 1;
constexpr uint32_t QX_MFG_EXERCISE_ROW_COUNT = 7;
constexpr uint32_t QX_MFG_ECHO_ROW_COUNT = 1;
constexpr uint32_t QX_MFG_EDA_SAMPLES = 5;
constexpr uint32_t QX_MFG_EDA_RECORD_SIZE = 44;

extern const tQxMftestCmd qxsys_mfgAppCmdTable[QX_MFG_APP_ROW_COUNT + 1];
extern const tQxMftestCmd qxsys_mfgControlCmdTable[QX_MFG_CONTROL_ROW_COUNT + 1];
extern const tQxMftestCmd qxsys_mfgEdaScanCmdTable[QX_MFG_EDA_ROW_COUNT + 1];
extern const tQxMftestCmd qxsys_mfgAppqaCmdTable[QX_MFG_APPQA_ROW_COUNT + 1];
extern const tQxMftestCmd qxsys_mfgExerciseCmdTable[QX_MFG_EXERCISE_ROW_COUNT + 1];
extern const tQxMftestCmd qxsys_mfgEchoCmdTable[QX_MFG_ECHO_ROW_COUNT + 1];

// The element (which 0) or ancestor (1) id that "dump" and "xywh" set, for the
// application's debug handler: 0; 14 empty; 2 cut to *size; 1 another which.
// Without a buffer *size gets the size needed (length + 1).
eQxStatus Qx_MfgApp_GetDebugElementId(uint32_t which, char* buffer, uint32_t* size);

// One second of the scan session into the five-second record; posts the record
// when it is full. 0 while not full, else the last post's status.
eQxStatus Qx_MfgEda_StoreSecond(uint8_t valid, uint8_t activation, float conductance);

eQxStatus Qx_MfgCmd_echo_logs(int32_t count, char** words);

// How the scan session pauses after a record (Qx_Vos_Sleep unless a test sets one; null restores it).
void Qx_MfgEda_SetSleep(eQxStatus (*sleep)(uint32_t ms));
// Tests only: no scan session, as before the console's "init".
void Qx_MfgEda_ResetForTest();
