#include "qx_private/qx_system/qxsys_exercise_history.h"

eQxStatus Qxsys_ExerciseHistory_Init() { return kqx_ok; }
