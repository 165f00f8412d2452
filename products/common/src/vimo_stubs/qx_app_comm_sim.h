#pragma once
// Simulated phone-application communication: the control server plays the phone.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Creates "ICOMMtx".
eQxStatus Qx_AppComm_Init();
