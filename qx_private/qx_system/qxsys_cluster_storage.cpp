#include "qx_private/qx_system/qxsys_cluster_storage.h"

eQxStatus Qxsys_ClusterStorage_Init() { return kqx_ok; }
