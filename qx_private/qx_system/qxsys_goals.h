#pragma once
// Daily goals and their progress.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Creates the "Goals" handle table and loads the goals.
eQxStatus Qxsys_Goals_Init();
