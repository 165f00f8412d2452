#pragma once
// The JavaScript service launcher and its supervision thread.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Body of "JsServices": queue "service", stage 5, waits for all stages, supervises the service.
void Qx_JsServices_Thread(void* arg);
