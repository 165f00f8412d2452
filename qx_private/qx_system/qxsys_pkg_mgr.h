#pragma once
// The package manager: installs opened application bundles through its step
// table and keeps the install results.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Creates the package manager's mutex "PkgMgr".
eQxStatus Qxsys_PkgMgr_Init();
// Loads the install-results record, or writes a cleared one.
eQxStatus Qxsys_PkgMgr_LoadInstallResults();
