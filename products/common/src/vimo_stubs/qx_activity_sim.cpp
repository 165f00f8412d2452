#include "products/common/src/vimo_stubs/qx_activity_sim.h"

void Qx_HeartRateZones_Init() {}
