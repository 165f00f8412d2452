#pragma once
// Start-up stages: bits of the event-flag group "SysIntEG" that the table threads
// and main set once they are up, and that anyone needing the whole system waits on.
// Waiting neither clears nor consumes them.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

enum eQxInitStage : uint32_t {
    kqx_init_stage_display = 0,
    kqx_init_stage_gui = 1,
    kqx_init_stage_main = 2,
    kqx_init_stage_devbridge = 3,
    kqx_init_stage_location = 4,
    kqx_init_stage_js_services = 5,
    kqx_init_stage_sim_control = 6,
    kqx_init_stage_sim_control_notif = 7,
    kqx_init_stage_mftest = 8,
};

constexpr uint32_t QXSYS_INIT_STAGE_COUNT = 9;
constexpr uint32_t QXSYS_INIT_STAGES_ALL = 0x1FF;

void Qxsys_InitTracking_Init();
// kqx_invalid_param for a stage above 8.
eQxStatus Qxsys_InitTracking_SetStage(uint32_t stage);
eQxStatus Qxsys_InitTracking_WaitAll();
eQxStatus Qxsys_InitTracking_WaitMask(uint32_t mask);
// kqx_ok, or kqx_timeout when a stage is still missing after ms.
eQxStatus Qxsys_InitTracking_WaitAllTimeout(uint32_t ms);
eQxStatus Qxsys_InitTracking_WaitMaskTimeout(uint32_t mask, uint32_t ms);
// The stages marked so far (for diagnostics and tests).
uint32_t Qxsys_InitTracking_GetStages();
// True when no thread named "init" exists.
bool Qxsys_InitTracking_NoInitThread();
bool Qxsys_InitTracking_IsInitThreadDone();
