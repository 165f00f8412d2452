#pragma once
// Application data objects: blocks of data handed to applications by handle.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Creates the "AppData Mutex" and the "AppDta" handle table.
eQxStatus Qx_AppData_Init();
