#include "qx_private/qx_system/qx_alarms.h"

eQxStatus Qx_UserAlarms_Init() { return kqx_ok; }
