#include "qx_private/qx_system/qxsys_app_asset_manifest.h"

#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "products/common/src/vimo_stubs/qx_crypto_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_system/qxsys_app_stage.h"
#include "qx_private/qx_system/qxsys_pkg_assets.h"

namespace {

constexpr uint32_t kHeaderSize = 4;
constexpr uint32_t kPathBufferSize = 160;

bool prv_read_exact(FILE* file, void* buffer, size_t length) { return fread(buffer, 1, length, file) == length; }

bool prv_write_exact(FILE* file, const void* buffer, size_t length) {
    return fwrite(buffer, 1, length, file) == length && fflush(file) == 0;
}

bool prv_has_version(FILE* file) {
    uint8_t version[kHeaderSize];
    if (fseek(file, 0, SEEK_SET) != 0 || !prv_read_exact(file, version, sizeof(version))) {
        return false;
    }
    const uint32_t value = static_cast<uint32_t>(version[0]) | (static_cast<uint32_t>(version[1]) << 8) |
                           (static_cast<uint32_t>(version[2]) << 16) | (static_cast<uint32_t>(version[3]) << 24);
    return value == QXSYS_ASSET_MANIFEST_VERSION;
}

// One record read at the file's position: its length, path and digest.
eQxStatus prv_read_record(FILE* file, uint16_t* length, char* path, uint8_t* digest) {
    uint8_t head[2];
    const size_t got = fread(head, 1, sizeof(head), file);
    if (got == 0 && feof(file)) {
        clearerr(file);
        return kqx_msg_handled;
    }
    if (got != sizeof(head)) {
        return kqx_error;
    }
    *length = static_cast<uint16_t>(head[0] | (head[1] << 8));
    if (*length > QXSYS_ASSET_MANIFEST_PATH_MAX || !prv_read_exact(file, path, *length)) {
        return kqx_error;
    }
    path[*length] = '\0';
    if (!prv_read_exact(file, digest, QXSYS_ASSET_DIGEST_SIZE)) {
        return kqx_error;
    }
    return kqx_ok;
}

eQxStatus prv_append(FILE* file, const char* path, uint16_t length, const uint8_t* digest) {
    uint8_t record[2 + QXSYS_ASSET_MANIFEST_PATH_MAX + QXSYS_ASSET_DIGEST_SIZE];
    record[0] = static_cast<uint8_t>(length);
    record[1] = static_cast<uint8_t>(length >> 8);
    std::memcpy(record + 2, path, length);
    std::memcpy(record + 2 + length, digest, QXSYS_ASSET_DIGEST_SIZE);
    const size_t size = 2u + length + QXSYS_ASSET_DIGEST_SIZE;
    if (fseek(file, 0, SEEK_END) != 0 || !prv_write_exact(file, record, size)) {
        return kqx_file_write_incomplete;
    }
    return kqx_ok;
}

}  // namespace

eQxStatus Qxsys_AppAssetManifest_Path(uint32_t index, char* path, uint32_t size) {
    char folder[QXSYS_APP_STAGE_PATH_SIZE];
    Qxsys_AppStage_InstallFolder(index, folder, sizeof(folder));
    const int n = snprintf(path, size, "%sassets.manifest", folder);
    return n > 0 && static_cast<uint32_t>(n) < size ? kqx_ok : kqx_error;
}

// Readers see the installed version, never an upgrade still being staged.
static void prv_installed_path(uint32_t index, char* path, uint32_t size) {
    snprintf(path, size, "/system/apps/%u/assets.manifest", index);
}

static eQxStatus prv_open(uint32_t index, tQxAppAssetManifest** out, bool create) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    *out = nullptr;
    auto* manifest = new (std::nothrow) tQxAppAssetManifest{index, nullptr, 0};
    if (manifest == nullptr) {
        return kqx_no_resources;
    }
    char path[kPathBufferSize];
    if (create) {
        Qxsys_AppAssetManifest_Path(index, path, sizeof(path));
    } else {
        prv_installed_path(index, path, sizeof(path));
    }
    FILE* file = Qx_Vfs_Fopen(path, "r+");
    if (file != nullptr && prv_has_version(file)) {
        manifest->file = file;
        *out = manifest;
        return kqx_ok;
    }
    const bool existed = file != nullptr;
    if (file != nullptr) {
        Qx_Vfs_Fclose(file);
    }
    if (!create) {
        delete manifest;
        return existed ? kqx_error : kqx_not_found;
    }
    manifest->created = 1;
    manifest->file = Qx_Vfs_Fopen(path, "w+");
    if (manifest->file == nullptr) {
        delete manifest;
        return kqx_error;
    }
    const uint8_t version[kHeaderSize] = {static_cast<uint8_t>(QXSYS_ASSET_MANIFEST_VERSION), 0, 0, 0};
    if (!prv_write_exact(manifest->file, version, sizeof(version))) {
        Qx_Vfs_Fclose(manifest->file);
        delete manifest;
        return kqx_file_write_incomplete;
    }
    *out = manifest;
    return kqx_ok;
}

eQxStatus Qxsys_AppAssetManifest_OpenOrCreate(uint32_t index, tQxAppAssetManifest** manifest) {
    return prv_open(index, manifest, true);
}

eQxStatus Qxsys_AppAssetManifest_Open(uint32_t index, tQxAppAssetManifest** manifest) {
    return prv_open(index, manifest, false);
}

eQxStatus Qxsys_AppAssetManifest_Put(tQxAppAssetManifest* manifest, const char* path, const uint8_t* digest) {
    if (manifest == nullptr || manifest->file == nullptr || path == nullptr || digest == nullptr) {
        return kqx_invalid_param;
    }
    const size_t length = strlen(path);
    if (length > QXSYS_ASSET_MANIFEST_PATH_MAX) {
        return kqx_error;
    }
    FILE* file = manifest->file;
    if (manifest->created == 0) {
        if (fseek(file, kHeaderSize, SEEK_SET) != 0) {
            return kqx_error;
        }
        for (;;) {
            uint16_t stored = 0;
            char name[QXSYS_ASSET_MANIFEST_PATH_SIZE];
            uint8_t old_digest[QXSYS_ASSET_DIGEST_SIZE];
            const eQxStatus status = prv_read_record(file, &stored, name, old_digest);
            if (status == kqx_msg_handled) {
                break;
            }
            if (status != kqx_ok) {
                return kqx_error;
            }
            if (stored == length && std::memcmp(name, path, length) == 0) {
                if (fseek(file, -static_cast<long>(QXSYS_ASSET_DIGEST_SIZE), SEEK_CUR) != 0 ||
                    !prv_write_exact(file, digest, QXSYS_ASSET_DIGEST_SIZE)) {
                    return kqx_error;
                }
                return kqx_ok;
            }
        }
    }
    return prv_append(file, path, static_cast<uint16_t>(length), digest);
}

eQxStatus Qxsys_AppAssetManifest_Next(tQxAppAssetManifest* manifest, char* path, uint8_t* digest) {
    if (manifest == nullptr || manifest->file == nullptr) {
        return kqx_invalid_param;
    }
    uint8_t head[2];
    const size_t got = fread(head, 1, sizeof(head), manifest->file);
    if (got == 0) {
        clearerr(manifest->file);
        return kqx_msg_handled;
    }
    if (path == nullptr || digest == nullptr) {
        return kqx_invalid_param;
    }
    if (got != sizeof(head)) {
        return kqx_error;
    }
    const uint16_t length = static_cast<uint16_t>(head[0] | (head[1] << 8));
    if (length > QXSYS_ASSET_MANIFEST_PATH_MAX || !prv_read_exact(manifest->file, path, length)) {
        return kqx_error;
    }
    path[length] = '\0';
    return prv_read_exact(manifest->file, digest, QXSYS_ASSET_DIGEST_SIZE) ? kqx_ok : kqx_error;
}

eQxStatus Qxsys_AppAssetManifest_Compact(tQxAppAssetManifest* manifest, const tQxBundleInstallSteps* steps) {
    if (manifest == nullptr || manifest->file == nullptr) {
        return kqx_invalid_param;
    }
    if (manifest->created != 0) {
        return kqx_ok;
    }
    FILE* file = manifest->file;
    long read_at = kHeaderSize;
    long write_at = kHeaderSize;
    for (;;) {
        uint16_t length = 0;
        char name[QXSYS_ASSET_MANIFEST_PATH_SIZE];
        uint8_t digest[QXSYS_ASSET_DIGEST_SIZE];
        if (fseek(file, read_at, SEEK_SET) != 0) {
            return kqx_error;
        }
        const eQxStatus status = prv_read_record(file, &length, name, digest);
        if (status == kqx_msg_handled) {
            break;
        }
        if (status != kqx_ok) {
            return kqx_error;
        }
        const long record_length = 2 + length + static_cast<long>(QXSYS_ASSET_DIGEST_SIZE);
        char installed[QXSYS_PKG_ASSET_PATH_SIZE];
        const eQxStatus built = Qxsys_PkgMgr_BuildAssetPath(installed, name, manifest->index, steps);
        if (built != kqx_ok) {
            return built;
        }
        struct stat st;
        if (Qx_Vfs_Stat(installed, &st) == 0) {
            if (write_at < read_at) {
                uint8_t record[2 + QXSYS_ASSET_MANIFEST_PATH_MAX + QXSYS_ASSET_DIGEST_SIZE];
                record[0] = static_cast<uint8_t>(length);
                record[1] = static_cast<uint8_t>(length >> 8);
                std::memcpy(record + 2, name, length);
                std::memcpy(record + 2 + length, digest, QXSYS_ASSET_DIGEST_SIZE);
                if (fseek(file, write_at, SEEK_SET) != 0 ||
                    !prv_write_exact(file, record, static_cast<size_t>(record_length))) {
                    return kqx_error;
                }
            }
            write_at += record_length;
        }
        read_at += record_length;
    }
    Qx_Vfs_Fclose(file);
    manifest->file = nullptr;
    char path[kPathBufferSize];
    char host[kQxVfsHostPathMax];
    eQxVfsAccess access = kqx_vfs_access_none;
    Qxsys_AppAssetManifest_Path(manifest->index, path, sizeof(path));
    if (Qx_Vfs_ResolveHostPath(path, host, &access) != kqx_ok || host[0] == '\0' || truncate(host, write_at) != 0) {
        return kqx_error;
    }
    file = Qx_Vfs_Fopen(path, "r+");
    if (file != nullptr && prv_has_version(file)) {
        manifest->file = file;
    } else if (file != nullptr) {
        Qx_Vfs_Fclose(file);
    }
    return kqx_ok;
}

eQxStatus Qxsys_AppAssetManifest_Close(tQxAppAssetManifest* manifest) {
    if (manifest == nullptr) {
        return kqx_invalid_param;
    }
    if (manifest->file != nullptr) {
        Qx_Vfs_Fclose(manifest->file);
    }
    delete manifest;
    return kqx_ok;
}

eQxStatus Qxsys_AppAssetManifest_Delete(uint32_t index) {
    char path[kPathBufferSize];
    Qxsys_AppAssetManifest_Path(index, path, sizeof(path));
    return Qx_Vfs_Remove(path) == 0 ? kqx_ok : kqx_error;
}

static bool prv_file_has_digest(const char* path, const uint8_t* digest) {
    FILE* file = Qx_Vfs_Fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    tQxCryptoSha256Ctx* ctx = nullptr;
    if (Qxpub_Crypto_Sha256Init(&ctx) != kqx_ok) {
        Qx_Vfs_Fclose(file);
        return false;
    }
    uint8_t buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0) {
        Qxpub_Crypto_Sha256Update(ctx, buffer, n);
    }
    const bool read_whole = ferror(file) == 0;
    Qx_Vfs_Fclose(file);
    uint8_t sum[QXSYS_ASSET_DIGEST_SIZE] = {};
    Qxpub_Crypto_Sha256Final(ctx, sum);
    return read_whole && std::memcmp(sum, digest, sizeof(sum)) == 0;
}

eQxStatus Qxsys_AppAssetManifest_Verify(uint32_t index, char* bad) {
    if (bad != nullptr) {
        bad[0] = '\0';
    }
    tQxAppAssetManifest* manifest = nullptr;
    eQxStatus status = Qxsys_AppAssetManifest_Open(index, &manifest);
    if (status != kqx_ok) {
        return status == kqx_not_found ? kqx_not_found : kqx_error;
    }
    char name[QXSYS_ASSET_MANIFEST_PATH_SIZE];
    uint8_t digest[QXSYS_ASSET_DIGEST_SIZE];
    while ((status = Qxsys_AppAssetManifest_Next(manifest, name, digest)) == kqx_ok) {
        char path[kPathBufferSize + QXSYS_ASSET_MANIFEST_PATH_SIZE];
        snprintf(path, sizeof(path), "/system/apps/%u/assets/%s", index, name);
        if (!prv_file_has_digest(path, digest)) {
            if (bad != nullptr) {
                snprintf(bad, QXSYS_ASSET_MANIFEST_PATH_SIZE, "%s", name);
            }
            status = kqx_error;
            break;
        }
    }
    Qxsys_AppAssetManifest_Close(manifest);
    if (status == kqx_msg_handled) {
        return kqx_ok;
    }
    if (bad != nullptr && bad[0] == '\0') {
        snprintf(bad, QXSYS_ASSET_MANIFEST_PATH_SIZE, "%s", "assets.manifest");
    }
    return kqx_error;
}
