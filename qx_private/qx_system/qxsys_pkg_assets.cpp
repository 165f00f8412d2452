#include "qx_private/qx_system/qxsys_pkg_assets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "products/common/src/vimo_stubs/qx_crypto_sim.h"
#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_app_bundle/qx_app_bundle_zip.h"
#include "qx_private/qx_app_bundle/qx_zip.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qxsys_pkg_mgr.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_asset_manifest.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_app_stage.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

namespace {

static constexpr char kQxSource[] = "qxsys_pkg_assets.cpp";

constexpr eQxStatus kPrvRemoveFailed = kqx_file_copy_destination_failed;  // 2850: a listed file stays
constexpr uint32_t kFolderSize = 96;
constexpr uint32_t kAssertType = 1;

// Highest progress value handed to the GUI so far; never lowered.
uint32_t s_notified_percent = 0;

// The folders an install writes: in the stage while an upgrade of id is staged.
void prv_assets_folder(uint32_t id, char* out, uint32_t size) {
    char folder[QXSYS_APP_STAGE_PATH_SIZE];
    Qxsys_AppStage_InstallFolder(id, folder, sizeof(folder));
    snprintf(out, size, "%sassets/", folder);
}

void prv_cache_folder(uint32_t id, char* out, uint32_t size) {
    char folder[QXSYS_APP_STAGE_PATH_SIZE];
    Qxsys_AppStage_InstallFolder(id, folder, sizeof(folder));
    snprintf(out, size, "%sassets/cache", folder);
}

bool prv_exists(const char* path) {
    struct stat st;
    return Qx_Vfs_Stat(path, &st) == 0;
}

// A partial update may name only files inside the assets folder.
eQxStatus prv_check_partial_name(const char* name, void* context) {
    (void)context;
    if (name == nullptr || !Qx_Zip_IsSafeName(name, static_cast<uint32_t>(strlen(name)))) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Partial update names a file outside the assets: %s",
                    name != nullptr ? name : "(none)");
        return kqx_bundle_malformed_value;
    }
    return kqx_ok;
}

void prv_delete_js_caches() {
    Qxsys_Appmgr_Lock();
    uint32_t index = 0;
    const eQxStatus status = Qxsys_Appmgr_GetFirstInstalled(&index);
    if (status == kqx_appmgr_not_installed) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "No apps found, no cache-deletion needed");
    } else if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed getting first appid, status=%d", status);
    } else {
        for (;;) {
            bool is_js = false;
            if (Qxsys_Appmgr_IsJsApp(index, &is_js) == kqx_ok && is_js) {
                Qx_DebugLog(kQxDebugLogLevel_Debug, "Deleting js cache for app id: %u", index);
                char cache[kFolderSize];
                prv_cache_folder(index, cache, sizeof(cache));
                if (prv_exists(cache)) {
                    qx_vfs_rm_r(cache);
                }
            }
            if (index >= QXAPPID_INVALID || Qxsys_Appmgr_GetNextInstalled(index + 1, &index) != kqx_ok) {
                break;
            }
        }
    }
    Qxsys_Appmgr_Unlock();
}

// The largest copy buffer the heap gives, from 16 KB down to 1 KB; null when none.
uint8_t* prv_copy_buffer(uint32_t* size) {
    for (uint32_t want = QXSYS_PKG_COPY_BUFFER_MAX; want >= QXSYS_PKG_COPY_BUFFER_MIN; want /= 2) {
        auto* buffer = static_cast<uint8_t*>(malloc(want));
        if (buffer != nullptr) {
            *size = want;
            return buffer;
        }
    }
    return nullptr;
}

// Writes one package file to path, feeding the digest when there is one.
eQxStatus prv_copy_file(tQxAppBundle* bundle, tQxAppBundleFileInfo* info, FILE* out, tQxCryptoSha256Ctx* digest) {
    uint8_t stack_buffer[QXSYS_PKG_COPY_BUFFER_STACK];
    uint32_t size = 0;
    uint8_t* heap = prv_copy_buffer(&size);
    uint8_t* buffer = heap;
    if (buffer == nullptr) {
        buffer = stack_buffer;
        size = sizeof(stack_buffer);
    }
    eQxStatus status = kqx_ok;
    for (uint32_t offset = 0; offset < info->size;) {
        const uint32_t piece = info->size - offset < size ? info->size - offset : size;
        status = Qx_AppBundle_ReadFile(bundle, info, offset, piece, buffer);
        if (status != kqx_ok) {
            break;
        }
        if (fwrite(buffer, 1, piece, out) != piece) {
            status = kqx_file_write_incomplete;
            break;
        }
        if (digest != nullptr) {
            Qxpub_Crypto_Sha256Update(digest, buffer, piece);
        }
        offset += piece;
    }
    free(heap);
    return status;
}

// Installs one file of the walk; the status ends the walk when not 0.
eQxStatus prv_install_file(tQxAppBundle* bundle, tQxAppBundleFileInfo* info, uint32_t id,
                           const tQxBundleInstallSteps* steps, tQxAppAssetManifest* manifest) {
    char path[QXSYS_PKG_ASSET_PATH_SIZE];
    eQxStatus status = Qxsys_PkgMgr_BuildAssetPath(path, info->name, id, steps);
    if (status != kqx_ok) {
        return status;
    }
    const char* last_slash = strrchr(path + 1, '/');
    if (last_slash != nullptr) {
        char folder[QXSYS_PKG_ASSET_PATH_SIZE];
        const size_t length = static_cast<size_t>(last_slash - path);
        memcpy(folder, path, length);
        folder[length] = '\0';
        if (Qx_Vfs_MkdirRecursive(folder, 0777) != kqx_ok) {
            return Qxsys_PkgMgr_ReportInstallError(kqx_file_create_failed, nullptr, QXSYS_PKG_ID_NONE,
                                                   QXSYS_PKG_CLIENT_NONE, kqx_pkg_event_asset_folder, false);
        }
    }
    tQxCryptoSha256Ctx* digest = nullptr;
    if (manifest != nullptr) {
        status = Qxpub_Crypto_Sha256Init(&digest);
        if (status != kqx_ok) {
            return Qxsys_PkgMgr_ReportInstallError(status, nullptr, QXSYS_PKG_ID_NONE, QXSYS_PKG_CLIENT_NONE,
                                                   kqx_pkg_event_digest_start, false);
        }
    }
    uint8_t sum[QX_CRYPTO_SHA256_SIZE] = {};
    FILE* out = Qx_Vfs_Fopen(path, "w");
    if (out == nullptr || setvbuf(out, nullptr, _IONBF, 0) != 0) {
        if (out != nullptr) {
            Qx_Vfs_Fclose(out);
        }
        if (digest != nullptr) {
            Qxpub_Crypto_Sha256Final(digest, sum);
        }
        return Qxsys_PkgMgr_ReportInstallError(kqx_file_create_failed, nullptr, QXSYS_PKG_ID_NONE,
                                               QXSYS_PKG_CLIENT_NONE, kqx_pkg_event_asset_file, false);
    }
    status = prv_copy_file(bundle, info, out, digest);
    if (Qx_Vfs_Fclose(out) != 0 && status == kqx_ok) {
        status = kqx_file_write_incomplete;
    }
    if (digest != nullptr) {
        Qxpub_Crypto_Sha256Final(digest, sum);
        if (status == kqx_ok) {
            Qxsys_AppAssetManifest_Put(manifest, info->name, sum);
        }
    }
    return Qxsys_PkgMgr_ReportInstallError(status, nullptr, QXSYS_PKG_ID_NONE, QXSYS_PKG_CLIENT_NONE,
                                           kqx_pkg_event_asset_copy, false);
}

// Files the walk should give: every file but the partial update list.
uint32_t prv_expected_files(tQxAppBundle* bundle) {
    uint32_t count = Qx_AppBundle_GetFileCount(bundle);
    if (count > 0 && Qx_AppBundle_ForEachPartialDelete(bundle, nullptr, nullptr) == kqx_ok) {
        --count;
    }
    return count;
}

// The files the application starts from are installed: a package (or a
// partial update of one) that names a main script or view it does not hold
// would install an application that cannot start.
eQxStatus prv_check_entry_files(tQxAppBundle* bundle, uint32_t id, const tQxBundleInstallSteps* steps) {
    if (bundle->type != kqx_app_bundle_type_zip) {
        return kqx_ok;
    }
    for (const char* key : qx_app_manifest_entry_keys) {
        char name[QX_APP_MANIFEST_ENTRY_SIZE];
        if (Qx_AppBundleZip_GetManifestValue(bundle, key, 0, name, sizeof(name)) != kqx_ok) {
            continue;
        }
        char path[QXSYS_PKG_ASSET_PATH_SIZE];
        const eQxStatus status = Qxsys_PkgMgr_BuildAssetPath(path, name, id, steps);
        if (status != kqx_ok) {
            return status;
        }
        struct stat st;
        if (Qx_Vfs_Stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "manifest.json: \"%s\" names %s, which the package does not hold",
                        key, name);
            return kqx_bundle_malformed_value;
        }
    }
    return kqx_ok;
}

}  // namespace

eQxStatus Qxsys_PkgMgr_BuildAssetPath(char* destination, const char* name, uint32_t id,
                                      const tQxBundleInstallSteps* steps) {
    if (destination == nullptr || name == nullptr) {
        return kqx_invalid_param;
    }
    char built[QXSYS_PKG_ASSET_PATH_SIZE];
    char folder[QXSYS_APP_STAGE_PATH_SIZE];
    Qxsys_AppStage_InstallFolder(id, folder, sizeof(folder));
    const int prefix = snprintf(built, sizeof(built), "%sassets/", folder);
    snprintf(built + prefix, sizeof(built) - static_cast<size_t>(prefix), "%s", name);
    Qx_Vfs_SlashifyPath(built, static_cast<uint32_t>(strlen(built)));
    memcpy(destination, built, strlen(built) + 1);
    if (steps != nullptr && steps->asset_path_hook != nullptr) {
        const eQxStatus status = steps->asset_path_hook(destination, built, static_cast<uint32_t>(prefix));
        if (status != kqx_ok) {
            return Qxsys_PkgMgr_ReportInstallError(status, nullptr, id, QXSYS_PKG_CLIENT_NONE,
                                                   kqx_pkg_event_asset_path_hook, false);
        }
    }
    return kqx_ok;
}

eQxStatus Qxsys_PkgMgr_DeletePartialAsset(const char* name, void* context) {
    auto* ctx = static_cast<tQxPkgPartialDeleteCtx*>(context);
    if (ctx == nullptr || prv_check_partial_name(name, nullptr) != kqx_ok) {
        return kqx_bundle_malformed_value;
    }
    char path[QXSYS_PKG_ASSET_PATH_SIZE];
    const eQxStatus status = Qxsys_PkgMgr_BuildAssetPath(path, name, ctx->id, ctx->steps);
    if (status != kqx_ok) {
        return status;
    }
    if (Qx_Vfs_Remove(path) != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Could not delete %s", path);
        return kPrvRemoveFailed;
    }
    // Folders the deletion left empty go too; the first one still in use stops it.
    char* slash = strrchr(path, '/');
    if (slash != nullptr && slash != path) {
        *slash = '\0';
        Qx_Vfs_RemoveWithParents(path);
    }
    return kqx_ok;
}

eQxStatus Qxsys_PkgMgr_RemoveExistingAssets(tQxAppBundle* bundle, uint32_t id, const tQxBundleInstallSteps* steps) {
    // Every name is checked before anything is deleted, so a list that names one
    // file outside the assets deletes none.
    eQxStatus status = Qx_AppBundle_ForEachPartialDelete(bundle, prv_check_partial_name, nullptr);
    if (status == kqx_nothing_to_do || status == kqx_not_found) {
        return Qxsys_PkgMgr_DeleteExistingAssets(bundle, id);
    }
    if (status != kqx_ok) {
        return status;
    }
    // A staged upgrade starts from a copy of what is installed, which the
    // partial update then changes.
    if (Qxsys_AppStage_Staged() == id) {
        status = Qxsys_AppStage_CopyInstalled(id);
        if (status != kqx_ok) {
            return status;
        }
    }
    tQxPkgPartialDeleteCtx ctx = {bundle, id, steps};
    status = Qx_AppBundle_ForEachPartialDelete(bundle, Qxsys_PkgMgr_DeletePartialAsset, &ctx);
    if (status != kqx_ok) {
        return status;
    }
    char cache[kFolderSize];
    prv_cache_folder(id, cache, sizeof(cache));
    if (prv_exists(cache)) {
        qx_vfs_rm_r(cache);
    }
    return kqx_ok;
}

eQxStatus Qxsys_PkgMgr_DeleteExistingAssets(tQxAppBundle* bundle, uint32_t id) {
    if (!Qxsys_PkgMgr_BundleHasKind(bundle, QX_APP_CONTENT_ASSETS)) {
        return kqx_ok;
    }
    Qx_DebugLog(kQxDebugLogLevel_Always, "Deleting existing assets...");
    eQxStatus result = kqx_ok;
    char remove_path[kFolderSize];
    prv_assets_folder(id, remove_path, sizeof(remove_path));
    // Old files left behind would be served as part of the new version, so a
    // deletion that fails fails the install; a folder that is not there is fine.
    const bool had_assets = prv_exists(remove_path);
    char manifest[kFolderSize];
    Qxsys_AppAssetManifest_Path(id, manifest, sizeof(manifest));
    const bool had_manifest = prv_exists(manifest);
    if (had_assets && qx_vfs_rm_r(remove_path) != kqx_ok) {
        ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&Qxsys_PkgMgr_DeleteExistingAssets), kQxSource,
                   __LINE__, "Qxsys_PkgMgr_DeleteExistingAssets", "qx_vfs_rm_r(remove_path) == kqx_ok");
        result = kPrvRemoveFailed;
    }
    if (had_manifest && Qxsys_AppAssetManifest_Delete(id) != kqx_ok) {
        ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&Qxsys_PkgMgr_DeleteExistingAssets), kQxSource,
                   __LINE__, "Qxsys_PkgMgr_DeleteExistingAssets", "Qxsys_AppAssetManifest_Delete(app_id) == kqx_ok");
        result = kPrvRemoveFailed;
    }
    return result;
}

eQxStatus Qxsys_PkgMgr_InstallAssetsFromBundle(tQxAppBundle* bundle, uint32_t id, uint8_t write,
                                               const tQxBundleInstallSteps* steps) {
    const uint32_t started = Qx_Vos_GetTimeMs();
    if (bundle == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Always, "Bundle doesnt exist");
        ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&Qxsys_PkgMgr_InstallAssetsFromBundle), kQxSource,
                   __LINE__, "Qxsys_PkgMgr_InstallAssetsFromBundle", "0");
        return kqx_error;
    }
    Qx_DebugLog(kQxDebugLogLevel_Always, "Installing Assets");
    if (!Qxsys_PkgMgr_BundleHasKind(bundle, QX_APP_CONTENT_ASSETS)) {
        return kqx_ok;
    }
    if (Qx_AppId_IsSystem(id)) {
        prv_delete_js_caches();
    }
    tQxAppAssetManifest* manifest = nullptr;
    uint8_t supported = 0;
    if (write != 0 && steps != nullptr && steps->content_kind == QX_APP_CONTENT_APPLICATION &&
        Qxsys_AppBundle_IsSupported(bundle, steps->capability_kind, &supported) == kqx_ok && supported != 0) {
        const eQxStatus status = Qxsys_AppAssetManifest_OpenOrCreate(id, &manifest);
        if (status != kqx_ok) {
            return status;
        }
    }
    const uint32_t total = Qx_AppBundle_GetFileCount(bundle);
    const uint32_t expected = prv_expected_files(bundle);
    tQxAppBundleFileInfo info = {};
    eQxStatus status = kqx_ok;
    uint32_t done = 0;
    Qx_AppBundle_RewindFiles(bundle);
    while (Qx_AppBundle_NextFile(bundle, &info)) {
        if (write == 0) {
            Qx_Print_Format("%s  %u\n", info.name, info.size);
            ++done;
            continue;
        }
        const uint32_t percent = total != 0 ? done * 100 / total : 0;
        Qx_Print_Format("\rInstalling:  %u%%", percent);
        fflush(stdout);
        if ((percent & 0x6) == 0 && percent > s_notified_percent) {
            s_notified_percent = percent;
            Qxsys_PkgMgr_NotifyFontsChanged(1);
        }
        status = prv_install_file(bundle, &info, id, steps, manifest);
        if (status != kqx_ok) {
            break;
        }
        ++done;
    }
    // The walk also ends on a damaged directory entry; files it never reached are
    // not installed, so that is a failed install, not a finished one.
    if (status == kqx_ok && done < expected) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Package walk ended after %u of %u files", done, expected);
        status = kqx_error;
    }
    Qx_AppBundle_EndFiles(bundle);
    if (status == kqx_ok && write != 0) {
        status = prv_check_entry_files(bundle, id, steps);
    }
    if (manifest != nullptr) {
        Qxsys_AppAssetManifest_Compact(manifest, steps);
        Qxsys_AppAssetManifest_Close(manifest);
    }
    Qx_Print_Format("\n");
    fflush(stdout);
    Qx_DebugLog(kQxDebugLogLevel_Always, "Installing Done!");
    Qx_DebugLog(kQxDebugLogLevel_Always, "Time spent installing assets (ms): %u", Qx_Vos_GetTimeMs() - started);
    return status == kqx_pkg_already_installed ? kqx_ok : status;
}
