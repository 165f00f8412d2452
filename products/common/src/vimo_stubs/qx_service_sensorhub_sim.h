#pragma once
// The simulated motion sensors.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Creates the sensor handle table and mutexes and clears the subscribers.
void Qx_ServiceSensorHub_Init();
