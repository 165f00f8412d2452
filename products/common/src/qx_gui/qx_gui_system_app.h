#pragma once
// The system application's thread ("GuiSystemApp").
#include "qx_private/qx_include/qx_status.h"

// Starts the system application; until its thread is built nothing is started.
eQxStatus Qx_Gui_SystemApp_Launch();
