#pragma once
// The GUI thread: owns the window manager and draws the frames.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Body of "GUI": queue "GUIQ", starts the window manager, stage 1, then runs the GUI loop.
void Qx_Gui_ThreadMain(void* arg);
