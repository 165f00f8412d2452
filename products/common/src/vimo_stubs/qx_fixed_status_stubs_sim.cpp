/*
 * Reports a wire id of 0 to callers on the desktop.
 */
#include "products/common/src/vimo_stubs/qx_fixed_status_stubs_sim.h"

uint64_t Qx_Platform_GetWireId() { return 0; }
