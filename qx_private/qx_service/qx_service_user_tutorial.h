#pragma once
// The user tutorial service.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Creates the "user tutorial lock".
eQxStatus Qx_ServiceUserTutorial_Init();
