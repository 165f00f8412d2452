#pragma once
// The display service.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Creates the display handle table "Disp".
eQxStatus Qx_ServiceDisplay_Init();
// Body of "Display": mutex "DISPSVC", queue "dispsvQ", stage 0, then serves its queue once all stages are up.
void Qx_ServiceDisplay_thread(void* arg);
// Whether the display is on; nothing in the simulator turns the panel off yet.
bool Qxpub_Display_IsOn();
