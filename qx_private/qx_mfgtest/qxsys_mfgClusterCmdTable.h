#pragma once
// The console's "cluster" menu: read and change an application's cluster
// storage by its local id. Console thread only.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qxsys_mftest_cli.h"

constexpr uint32_t QX_MFG_CLUSTER_ROW_COUNT = 6;
constexpr uint32_t QX_MFG_CLUSTER_KEY_BUFFER = 64;

extern const tQxMftestCmd qxsys_mfgClusterCmdTable[QX_MFG_CLUSTER_ROW_COUNT + 1];

eQxStatus Qx_MfgCmd_cluster_get(int32_t count, char** words);
eQxStatus Qx_MfgCmd_cluster_size(int32_t count, char** words);
eQxStatus Qx_MfgCmd_cluster_remove(int32_t count, char** words);
eQxStatus Qx_MfgCmd_cluster_clear(int32_t count, char** words);
eQxStatus Qx_MfgCmd_cluster_length(int32_t count, char** words);
eQxStatus Qx_MfgCmd_cluster_key(int32_t count, char** words);
