#pragma once
// Application cluster storage.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Prepares the storage folder, its locks and one cluster per installed application.
eQxStatus Qxsys_ClusterStorage_Init();
