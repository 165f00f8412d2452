#pragma once
// The console's menus of the simulated devices: files from the phone
// ("appcomms"), battery and charger, heart rate, wallet, activity and exercise
// events ("track"), Wi-Fi and music.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qxsys_mftest_cli.h"

// Copies a host file into the foreground application's transfer folder under
// name (null: the file name of host_path) and hands it to the application.
// The name must be a plain file name; kqx_invalid_param otherwise.
eQxStatus Qx_MfgSim_StageAppFile(const char* host_path, const char* name);
