#pragma once
// The exercise history data model.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Creates the mutex "ExHist" and loads the history file.
eQxStatus Qxsys_ExerciseHistory_Init();
