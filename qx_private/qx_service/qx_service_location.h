#pragma once
// The location service.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Creates the mutexes "LocSvc" and "LocDat".
eQxStatus Qx_ServiceLocation_Init();
