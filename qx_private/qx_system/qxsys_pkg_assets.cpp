#include "qx_private/qx_system/qxsys_pkg_assets.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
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
#include "qx_private/qx_system/qxsys_app_mgr_install.h"
#include "qx_private/qx_system/qxsys_app_stage.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_semaphore.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

namespace {

static constexpr char kQxSource[] = "qxsys_pkg_assets.cpp";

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

// What a walk keeps from one file to the next: the folder it made last, so
// that the files of one folder do not ask for it again and again.
struct tPrvWalk {
    uint32_t id;
    const tQxBundleInstallSteps* steps;
    tQxAppAssetManifest* manifest;
    char folder[QXSYS_PKG_ASSET_PATH_SIZE];
};

// One file being written: its stream, its digest and how the copy went.
struct tPrvOutFile {
    FILE* out;
    tQxCryptoSha256Ctx* digest;
    eQxStatus status;
};

// Builds the file's path, makes its folder and opens it for writing, with its
// digest started; a failure is reported and ends the walk.
eQxStatus prv_open_file(tPrvWalk* walk, const char* name, tPrvOutFile* file) {
    *file = {};
    char path[QXSYS_PKG_ASSET_PATH_SIZE];
    eQxStatus status = Qxsys_PkgMgr_BuildAssetPath(path, name, walk->id, walk->steps);
    if (status != kqx_ok) {
        return status;
    }
    const char* last_slash = strrchr(path + 1, '/');
    if (last_slash != nullptr) {
        char folder[QXSYS_PKG_ASSET_PATH_SIZE];
        const size_t length = static_cast<size_t>(last_slash - path);
        memcpy(folder, path, length);
        folder[length] = '\0';
        if (strcmp(folder, walk->folder) != 0) {
            if (Qx_Vfs_MkdirRecursive(folder, 0777) != kqx_ok) {
                walk->folder[0] = '\0';
                return Qxsys_PkgMgr_ReportInstallError(kqx_file_create_failed, nullptr, QXSYS_PKG_ID_NONE,
                                                       QXSYS_PKG_CLIENT_NONE, kqx_pkg_event_asset_folder, false);
            }
            memcpy(walk->folder, folder, length + 1);
        }
    }
    if (walk->manifest != nullptr) {
        status = Qxpub_Crypto_Sha256Init(&file->digest);
        if (status != kqx_ok) {
            return Qxsys_PkgMgr_ReportInstallError(status, nullptr, QXSYS_PKG_ID_NONE, QXSYS_PKG_CLIENT_NONE,
                                                   kqx_pkg_event_digest_start, false);
        }
    }
    file->out = Qx_Vfs_Fopen(path, "w");
    if (file->out == nullptr || setvbuf(file->out, nullptr, _IONBF, 0) != 0) {
        if (file->out != nullptr) {
            Qx_Vfs_Fclose(file->out);
            file->out = nullptr;
        }
        if (file->digest != nullptr) {
            uint8_t sum[QX_CRYPTO_SHA256_SIZE];
            Qxpub_Crypto_Sha256Final(file->digest, sum);
            file->digest = nullptr;
        }
        return Qxsys_PkgMgr_ReportInstallError(kqx_file_create_failed, nullptr, QXSYS_PKG_ID_NONE,
                                               QXSYS_PKG_CLIENT_NONE, kqx_pkg_event_asset_file, false);
    }
    return kqx_ok;
}

// Writes one piece of the file and feeds it to the digest; the first short
// write is the copy's failure.
void prv_write_piece(tPrvOutFile* file, const uint8_t* bytes, uint32_t length) {
    if (file->status != kqx_ok || length == 0) {
        return;
    }
    if (fwrite(bytes, 1, length, file->out) != length) {
        file->status = kqx_file_write_incomplete;
        return;
    }
    if (file->digest != nullptr) {
        Qxpub_Crypto_Sha256Update(file->digest, bytes, length);
    }
}

// Closes the file and records its digest; a copy that failed is reported.
eQxStatus prv_close_file(tPrvWalk* walk, const char* name, tPrvOutFile* file) {
    eQxStatus status = file->status;
    if (Qx_Vfs_Fclose(file->out) != 0 && status == kqx_ok) {
        status = kqx_file_write_incomplete;
    }
    file->out = nullptr;
    if (file->digest != nullptr) {
        uint8_t sum[QX_CRYPTO_SHA256_SIZE] = {};
        Qxpub_Crypto_Sha256Final(file->digest, sum);
        file->digest = nullptr;
        if (status == kqx_ok) {
            Qxsys_AppAssetManifest_Put(walk->manifest, name, sum);
        }
    }
    return Qxsys_PkgMgr_ReportInstallError(status, nullptr, QXSYS_PKG_ID_NONE, QXSYS_PKG_CLIENT_NONE,
                                           kqx_pkg_event_asset_copy, false);
}

// Installs one file of the walk on the calling thread, through one copy
// buffer; the status ends the walk when not 0.
eQxStatus prv_install_file(tQxAppBundle* bundle, tQxAppBundleFileInfo* info, tPrvWalk* walk) {
    tPrvOutFile file;
    const eQxStatus status = prv_open_file(walk, info->name, &file);
    if (status != kqx_ok) {
        return status;
    }
    uint8_t stack_buffer[QXSYS_PKG_COPY_BUFFER_STACK];
    uint32_t size = 0;
    uint8_t* heap = prv_copy_buffer(&size);
    uint8_t* buffer = heap;
    if (buffer == nullptr) {
        buffer = stack_buffer;
        size = sizeof(stack_buffer);
    }
    for (uint32_t offset = 0; offset < info->size && file.status == kqx_ok;) {
        const uint32_t piece = info->size - offset < size ? info->size - offset : size;
        file.status = Qx_AppBundle_ReadFile(bundle, info, offset, piece, buffer);
        prv_write_piece(&file, buffer, piece);
        offset += piece;
    }
    free(heap);
    return prv_close_file(walk, info->name, &file);
}

// Writing overlaps with reading: the installing thread inflates each file into
// a ring of pieces, and a writer thread of the same process takes them in
// order, making folders, writing, digesting and closing as the walk on one
// thread would. The writer stops at the first failing file and passes over
// everything after it, so nothing past that file is made; the installing
// thread sees the failure and ends the walk.
constexpr uint32_t kPrvPieces = 3;
// A piece holds most package files whole, so each is inflated in one call.
constexpr uint32_t kPrvPieceSize = 64 * 1024;

enum ePrvPieceFlags : uint8_t {
    kPrvPieceBegins = 0x01,  // first piece of a file: name is set
    kPrvPieceEnds = 0x02,    // last piece of a file (or its read failed)
    kPrvPieceFinish = 0x04,  // no more files: the writer ends
};

struct tPrvPiece {
    uint8_t* bytes;
    uint32_t length;
    uint8_t flags;
    eQxStatus read_status;
    // First piece: the writer compares the file's bytes with the CRC of the
    // archive's directory, which the reader then leaves to it.
    bool check_crc;
    uint32_t crc;
    char name[QX_APP_BUNDLE_FILE_NAME_SIZE];
};

struct tPrvPipe {
    tPrvWalk* walk;
    tPrvPiece pieces[kPrvPieces];
    tQxVosSemaphore free_pieces;
    tQxVosSemaphore full_pieces;
    tQxVosSemaphore ended;
    std::atomic<eQxStatus> failed;
    uint32_t files_written;  // the writer's own until it ends
};

void prv_pipe_writer(void* arg) {
    auto* pipe = static_cast<tPrvPipe*>(arg);
    tPrvOutFile file = {};
    bool open = false;
    bool check_crc = false;
    uint32_t expected_crc = 0;
    uint32_t crc = 0;
    // Only a file's first piece carries its name; the piece that ends the file
    // is another slot of the ring, so the name is kept here.
    char name[QX_APP_BUNDLE_FILE_NAME_SIZE] = {};
    for (uint32_t next = 0;; next = (next + 1) % kPrvPieces) {
        Qx_Vos_SemaphoreTake(&pipe->full_pieces, QX_VOS_WAIT_FOREVER);
        tPrvPiece* piece = &pipe->pieces[next];
        const uint8_t flags = piece->flags;
        if ((flags & kPrvPieceFinish) != 0) {
            break;
        }
        if (pipe->failed.load() == kqx_ok) {
            if ((flags & kPrvPieceBegins) != 0) {
                memcpy(name, piece->name, sizeof(name));
                const eQxStatus status = prv_open_file(pipe->walk, name, &file);
                if (status != kqx_ok) {
                    pipe->failed.store(status);
                }
                open = status == kqx_ok;
                check_crc = piece->check_crc;
                expected_crc = piece->crc;
                crc = 0;
            }
            if (open) {
                prv_write_piece(&file, piece->bytes, piece->length);
                if (check_crc) {
                    crc = Qx_Zip_Crc32(crc, piece->bytes, piece->length);
                }
                if ((flags & kPrvPieceEnds) != 0) {
                    if (file.status == kqx_ok) {
                        file.status = piece->read_status;
                    }
                    // A corrupted member must not pass as its file.
                    if (file.status == kqx_ok && check_crc && crc != expected_crc) {
                        Qx_DebugLog(kQxDebugLogLevel_Error, "zip: member %s fails its CRC or size check", name);
                        file.status = kqx_error;
                    }
                    open = false;
                    const eQxStatus status = prv_close_file(pipe->walk, name, &file);
                    if (status != kqx_ok) {
                        pipe->failed.store(status);
                    } else {
                        ++pipe->files_written;
                    }
                }
            }
        }
        Qx_Vos_SemaphoreGive(&pipe->free_pieces);
    }
    if (open) {
        // The walk ended inside a file: it is closed as it stands.
        Qx_Vfs_Fclose(file.out);
        if (file.digest != nullptr) {
            uint8_t sum[QX_CRYPTO_SHA256_SIZE];
            Qxpub_Crypto_Sha256Final(file.digest, sum);
        }
    }
    // The last touch of the pipe: the installing thread frees it once this is given.
    Qx_Vos_SemaphoreGive(&pipe->ended);
}

// Sets the pipe up and starts its writer; false when it cannot be had, and the
// walk then writes on the calling thread.
bool prv_pipe_start(tPrvPipe* pipe, tPrvWalk* walk) {
    pipe->walk = walk;
    pipe->failed.store(kqx_ok);
    pipe->files_written = 0;
    for (tPrvPiece& piece : pipe->pieces) {
        piece.bytes = nullptr;
    }
    for (tPrvPiece& piece : pipe->pieces) {
        piece.bytes = static_cast<uint8_t*>(malloc(kPrvPieceSize));
        if (piece.bytes == nullptr) {
            break;
        }
    }
    bool ready = pipe->pieces[kPrvPieces - 1].bytes != nullptr;
    tQxVosSemaphore* semaphores[] = {&pipe->free_pieces, &pipe->full_pieces, &pipe->ended};
    const char* const names[] = {"PkgPieceFree", "PkgPieceFull", "PkgWriterEnd"};
    const uint32_t initial[] = {kPrvPieces, 0, 0};
    uint32_t made = 0;
    while (ready && made < 3) {
        ready = Qx_Vos_SemaphoreCreate(semaphores[made], names[made], initial[made]) == kqx_ok;
        made += ready ? 1 : 0;
    }
    if (ready) {
        tQxVosThreadDesc desc = {};
        desc.name = "PkgWriter";
        desc.entry = prv_pipe_writer;
        desc.process_id = static_cast<uint8_t>(Qx_Vos_GetCurrentProcessId());
        desc.one = 1;
        ready = Qx_Vos_ThreadCreate(&desc, pipe, nullptr) == kqx_ok;
    }
    if (!ready) {
        for (uint32_t i = 0; i < made; ++i) {
            Qx_Vos_SemaphoreDelete(semaphores[i]);
        }
        for (tPrvPiece& piece : pipe->pieces) {
            free(piece.bytes);
            piece.bytes = nullptr;
        }
    }
    return ready;
}

tPrvPiece* prv_pipe_take(tPrvPipe* pipe, uint32_t* next) {
    Qx_Vos_SemaphoreTake(&pipe->free_pieces, QX_VOS_WAIT_FOREVER);
    tPrvPiece* piece = &pipe->pieces[*next];
    *next = (*next + 1) % kPrvPieces;
    piece->length = 0;
    piece->flags = 0;
    piece->read_status = kqx_ok;
    piece->check_crc = false;
    piece->crc = 0;
    return piece;
}

// Hands one file to the writer, piece by piece; false when the walk must end.
bool prv_pipe_file(tPrvPipe* pipe, uint32_t* next, tQxAppBundle* bundle, tQxAppBundleFileInfo* info) {
    uint32_t offset = 0;
    bool first = true;
    for (;;) {
        tPrvPiece* piece = prv_pipe_take(pipe, next);
        if (first) {
            piece->flags |= kPrvPieceBegins;
            snprintf(piece->name, sizeof(piece->name), "%s", info->name);
            first = false;
            // The writer's thread has time to spare for the CRC; this one has not.
            tQxZipEntry* entry = info->entry;
            if (bundle->type == kqx_app_bundle_type_zip && entry != nullptr &&
                entry->method == QX_ZIP_METHOD_DEFLATED && entry->produced == 0) {
                entry->caller_checks_crc = true;
                piece->check_crc = true;
                piece->crc = entry->crc;
            }
        }
        const uint32_t rest = info->size - offset;
        piece->length = rest < kPrvPieceSize ? rest : kPrvPieceSize;
        if (piece->length != 0) {
            piece->read_status = Qx_AppBundle_ReadFile(bundle, info, offset, piece->length, piece->bytes);
        }
        offset += piece->length;
        const bool failed = piece->read_status != kqx_ok;
        if (failed || offset >= info->size) {
            piece->flags |= kPrvPieceEnds;
            if (failed) {
                piece->length = 0;
            }
        }
        const uint8_t flags = piece->flags;
        Qx_Vos_SemaphoreGive(&pipe->full_pieces);
        if (failed) {
            return false;
        }
        if ((flags & kPrvPieceEnds) != 0) {
            return pipe->failed.load() == kqx_ok;
        }
        if (pipe->failed.load() != kqx_ok) {
            return false;
        }
    }
}

// Tells the writer to end, waits for it and frees the pipe; the first failure
// of the writer, else 0.
eQxStatus prv_pipe_end(tPrvPipe* pipe, uint32_t* next) {
    tPrvPiece* piece = prv_pipe_take(pipe, next);
    piece->flags = kPrvPieceFinish;
    Qx_Vos_SemaphoreGive(&pipe->full_pieces);
    Qx_Vos_SemaphoreTake(&pipe->ended, QX_VOS_WAIT_FOREVER);
    Qx_Vos_SemaphoreDelete(&pipe->free_pieces);
    Qx_Vos_SemaphoreDelete(&pipe->full_pieces);
    Qx_Vos_SemaphoreDelete(&pipe->ended);
    for (tPrvPiece& p : pipe->pieces) {
        free(p.bytes);
        p.bytes = nullptr;
    }
    return pipe->failed.load();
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
            Qx_DebugLog(kQxDebugLogLevel_Error, "manifest.json: \"%s\" names %s, which the package does not hold", key,
                        name);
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
        return kqx_file_copy_destination_failed;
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
    // partial update then changes: installed files that are gone or changed
    // would make it a version nobody built, so only a whole package can
    // install the application again.
    if (Qxsys_AppStage_Staged() == id) {
        char bad[QXSYS_ASSET_MANIFEST_PATH_SIZE] = {};
        if (Qxsys_Appmgr_CheckInstalledFiles(id, bad) != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Always,
                        "A partial update of app %u needs its installed files, but %s is missing or changed; "
                        "install the whole package",
                        static_cast<unsigned>(id), bad);
            return kqx_file_copy_source_failed;
        }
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
        ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&Qxsys_PkgMgr_DeleteExistingAssets), kQxSource, __LINE__,
                   "Qxsys_PkgMgr_DeleteExistingAssets", "qx_vfs_rm_r(remove_path) == kqx_ok");
        result = kqx_file_copy_destination_failed;
    }
    if (had_manifest && Qxsys_AppAssetManifest_Delete(id) != kqx_ok) {
        ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&Qxsys_PkgMgr_DeleteExistingAssets), kQxSource, __LINE__,
                   "Qxsys_PkgMgr_DeleteExistingAssets", "Qxsys_AppAssetManifest_Delete(app_id) == kqx_ok");
        result = kqx_file_copy_destination_failed;
    }
    return result;
}

eQxStatus Qxsys_PkgMgr_InstallAssetsFromBundle(tQxAppBundle* bundle, uint32_t id, uint8_t write,
                                               const tQxBundleInstallSteps* steps) {
    const uint32_t started = Qx_Vos_GetTimeMs();
    if (bundle == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Always, "Bundle doesnt exist");
        ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&Qxsys_PkgMgr_InstallAssetsFromBundle), kQxSource, __LINE__,
                   "Qxsys_PkgMgr_InstallAssetsFromBundle", "0");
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
    tPrvWalk walk = {};
    walk.id = id;
    walk.steps = steps;
    walk.manifest = manifest;
    tQxAppBundleFileInfo info = {};
    eQxStatus status = kqx_ok;
    uint32_t done = 0;
    // A pipe only pays for itself once there is more than one file to write.
    std::unique_ptr<tPrvPipe> pipe;
    if (write != 0 && total > 1) {
        pipe.reset(new (std::nothrow) tPrvPipe());
    }
    const bool piped = pipe != nullptr && prv_pipe_start(pipe.get(), &walk);
    uint32_t next_piece = 0;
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
        if (piped) {
            ++done;
            if (!prv_pipe_file(pipe.get(), &next_piece, bundle, &info)) {
                break;
            }
            continue;
        }
        status = prv_install_file(bundle, &info, &walk);
        if (status != kqx_ok) {
            break;
        }
        ++done;
    }
    if (piped) {
        status = prv_pipe_end(pipe.get(), &next_piece);
        done = pipe->files_written;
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
    return status == kqx_msg_handled ? kqx_ok : status;
}
