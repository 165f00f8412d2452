#pragma once
// Simulated activity data and heart-rate zones.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Clears the zone flags and computes the default thresholds.
void Qx_HeartRateZones_Init();
