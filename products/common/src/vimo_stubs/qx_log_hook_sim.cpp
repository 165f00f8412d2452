/*
 * Takes a device log line and keeps nothing, always answering 1.
 */
#include "products/common/src/vimo_stubs/qx_log_hook_sim.h"

int32_t Qx_Sim_DeviceLogHook(uint32_t level, const char* prefix, const char* format, va_list args) { return 1; }
