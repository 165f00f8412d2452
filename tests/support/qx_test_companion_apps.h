#pragma once
// What the data model tests share: companion files written from CBOR trees, and
// the small applications that companion data is sent to, installed by UUID on
// top of the package environment (qx_test_pkg_env).
#include <cstdint>
#include <string>

#include "qx_private/qx_util/qx_smo.h"

// Starts the package and application managers (QxTestPkgEnv_Init must have run).
void QxTestCompanion_StartAppmgr();
// Installs a one-script application with this UUID text; its index, or
// QXAPPID_INVALID when the install failed.
uint8_t QxTestCompanion_InstallApp(const char* uuid_text, const char* name);
// Writes a tree as the CBOR file at a virtual path (folders made as needed) and
// frees the tree; false when it is null or the file cannot be written.
bool QxTestCompanion_WriteTree(const std::string& virtual_path, tQxSmo* tree);
