#include "qx_private/qx_app_data/qx_app_data.h"

eQxStatus Qx_AppData_Init() { return kqx_ok; }
