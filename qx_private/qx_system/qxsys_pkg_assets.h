#pragma once
// The asset installer: the two install steps that clear the previous version's
// files (all of them, or those a partial update names) and write every file of
// the package into "/system/apps/<index>/assets/", keeping the assets manifest.
#include <cstdint>

#include "qx_private/qx_app_bundle/qx_app_bundle.h"
#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qxsys_pkg_mgr.h"

constexpr uint32_t QXSYS_PKG_ASSET_PATH_SIZE = 1024;
constexpr uint32_t QXSYS_PKG_COPY_BUFFER_MAX = 16384;
constexpr uint32_t QXSYS_PKG_COPY_BUFFER_MIN = 1024;
constexpr uint32_t QXSYS_PKG_COPY_BUFFER_STACK = 512;

// What the partial delete walk's callback needs.
struct tQxPkgPartialDeleteCtx {
    tQxAppBundle* bundle;
    uint32_t id;
    const tQxBundleInstallSteps* steps;
};

// Step remove_existing_assets.
eQxStatus Qxsys_PkgMgr_RemoveExistingAssets(tQxAppBundle* bundle, uint32_t id, const tQxBundleInstallSteps* steps);
// Step install_assets_to_filesystem; write 0 only lists the files.
eQxStatus Qxsys_PkgMgr_InstallAssetsFromBundle(tQxAppBundle* bundle, uint32_t id, uint8_t write,
                                               const tQxBundleInstallSteps* steps);
// Removes the assets folder and the manifest; 2850 when one that is there stays.
eQxStatus Qxsys_PkgMgr_DeleteExistingAssets(tQxAppBundle* bundle, uint32_t id);
// The partial delete walk's callback; context is a tQxPkgPartialDeleteCtx.
eQxStatus Qxsys_PkgMgr_DeletePartialAsset(const char* name, void* context);
// The installed path of a package file into destination (1024 bytes).
eQxStatus Qxsys_PkgMgr_BuildAssetPath(char* destination, const char* name, uint32_t id,
                                      const tQxBundleInstallSteps* steps);
