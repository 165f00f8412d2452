#include "qx_private/qx_system/qxsys_pkg_mgr.h"

eQxStatus Qxsys_PkgMgr_Init() { return kqx_ok; }
eQxStatus Qxsys_PkgMgr_LoadInstallResults() { return kqx_ok; }
