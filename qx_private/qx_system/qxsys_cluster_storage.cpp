#include "qx_private/qx_system/qxsys_cluster_storage.h"

#include "qx_private/qx_system/qx_debug_log.h"

eQxStatus Qxsys_ClusterStorage_Init() { return kqx_ok; }

// No clusters are kept yet: the hooks only say what happened.
eQxStatus Qxsys_ClusterStorage_OnInstall(uint32_t index, bool upgrade) {
    Qx_DebugLog(kQxDebugLogLevel_Debug,
                upgrade ? "App Cluster: upgrade for appID %d" : "App Cluster: install for appID %d",
                static_cast<int>(index));
    return kqx_ok;
}

eQxStatus Qxsys_ClusterStorage_OnUninstall(uint32_t index) {
    Qx_DebugLog(kQxDebugLogLevel_Debug, "App Cluster: uninstall for appID %d", static_cast<int>(index));
    return kqx_ok;
}
