#pragma once
// Application cluster storage.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Prepares the storage folder, its locks and one cluster per installed application.
eQxStatus Qxsys_ClusterStorage_Init();
// An application was installed or upgraded: its cluster is created (again).
eQxStatus Qxsys_ClusterStorage_OnInstall(uint32_t index, bool upgrade);
// An application is being removed: it leaves its cluster.
eQxStatus Qxsys_ClusterStorage_OnUninstall(uint32_t index);
