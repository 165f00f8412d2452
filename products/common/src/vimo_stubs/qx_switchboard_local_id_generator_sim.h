#pragma once
// Local ids of notification records made on the watch itself: bit 30 set, so
// they never meet the ids the phone hands out.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QX_SWB_LOCAL_ID_FLAG = 0x40000000u;
// Largest block of ids one call may reserve; the counter wraps past it.
constexpr uint32_t QX_SWB_LOCAL_ID_SPAN = 0x40000000u;

// Creates the "SwbLocalID" mutex and restarts the counter at 0.
void Qx_Swb_LocalIdGen_Init();
// Reserves n consecutive ids (1 to 0x40000000, else 0) and returns the first,
// with bit 30 set.
uint32_t Qx_Swb_LocalIdGen_Next(uint32_t n);
uint32_t Qx_Swb_LocalIdGen_NextOne();
