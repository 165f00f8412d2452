#pragma once
// Installs the small applications that companion data is sent to, by UUID, on
// top of the package environment (qx_test_pkg_env), for the data model tests.
#include <cstdint>

// Starts the package and application managers (QxTestPkgEnv_Init must have run).
void QxTestCompanion_StartAppmgr();
// Installs a one-script application with this UUID text; its index, or
// QXAPPID_INVALID when the install failed.
uint8_t QxTestCompanion_InstallApp(const char* uuid_text, const char* name);
