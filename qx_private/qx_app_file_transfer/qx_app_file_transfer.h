#pragma once
// Files the phone sends to applications.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Creates the "AppFileTransfer Mutex" and clears the registrations.
eQxStatus Qx_AppFileTransfer_Init();
