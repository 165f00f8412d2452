#pragma once
// Console view inspection commands and the console's context mutexes.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Creates the mutexes "CliAppMutex" and "CliSysAppMutex".
void Qx_MfgSimXml_Init();
