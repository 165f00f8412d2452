#include "products/common/src/vimo_stubs/qxpub_file_stub.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

static constexpr char kQxSource[] = "products/common/src/vimo_stubs/qxpub_file_stub";

enum eQxpubOpenKind : uint32_t {
    kqx_pub_open_descriptor = 0,
    kqx_pub_open_directory = 1,
};

struct tQxpubOpenFile {
    tQxpubOpenFile* next;
    uint32_t kind;   // eQxpubOpenKind
    int32_t id;      // descriptor or directory id
    DIR* dir;        // directories only
    uint32_t owner;  // process id that opened it
};

// Guards the open-file list and the directory-id flags: every application and
// JavaScript service thread uses them.
static tQxVosLazyMutex s_file_mutex = {{}, {}, "PubFile"};
static tQxpubOpenFile* s_open_files;  // newest first
static bool s_dir_taken[kQxpubDirIdCount];

static void prv_add(uint32_t kind, int32_t id, DIR* dir) {
    tQxpubOpenFile* rec = static_cast<tQxpubOpenFile*>(malloc(sizeof(tQxpubOpenFile)));
    QX_CHECK_AT(rec != nullptr, kQxSource, 61);
    rec->kind = kind;
    rec->id = id;
    rec->dir = dir;
    rec->owner = Qx_Vos_GetCurrentProcessId();
    rec->next = s_open_files;
    s_open_files = rec;
}

// Unlinks and returns the record, or null.
static tQxpubOpenFile* prv_take(uint32_t kind, int32_t id) {
    for (tQxpubOpenFile** link = &s_open_files; *link != nullptr; link = &(*link)->next) {
        if ((*link)->kind == kind && (*link)->id == id) {
            tQxpubOpenFile* rec = *link;
            *link = rec->next;
            return rec;
        }
    }
    return nullptr;
}

static tQxpubOpenFile* prv_find(uint32_t kind, int32_t id) {
    for (tQxpubOpenFile* rec = s_open_files; rec != nullptr; rec = rec->next) {
        if (rec->kind == kind && rec->id == id) {
            return rec;
        }
    }
    return nullptr;
}

// Descriptors are small host numbers that any thread could name: an application
// reaches only those it opened through this interface; system processes keep
// their reach over every descriptor. A refusal is the host's bad-descriptor
// failure (-1, EBADF).
static bool prv_refused(int fd) {
    const uint32_t caller = Qx_Vos_GetCurrentProcessId();
    if (!Qx_AppId_IsApp(caller)) {
        return false;
    }
    tQxVosLock lock(&s_file_mutex);
    const tQxpubOpenFile* rec = prv_find(kqx_pub_open_descriptor, fd);
    if (rec != nullptr && rec->owner == caller) {
        return false;
    }
    errno = EBADF;
    return true;
}

int Qxpub_File_openMode(const char* path, int flags, mode_t mode) {
    int reduced = flags & (O_WRONLY | O_RDWR | O_APPEND | O_CREAT | O_TRUNC);
    int fd = Qx_Vfs_OpenChecked(path, reduced, mode);
    if (fd >= 0) {
        tQxVosLock lock(&s_file_mutex);
        prv_add(kqx_pub_open_descriptor, fd, nullptr);
    }
    return fd;
}

int Qxpub_File_open(const char* path, int flags) { return Qxpub_File_openMode(path, flags, 0664); }

int32_t Qxpub_File_read(int fd, void* buf, uint32_t size) {
    if (prv_refused(fd)) {
        return -1;
    }
    return static_cast<int32_t>(read(fd, buf, size));
}

int32_t Qxpub_File_write(int fd, const void* buf, uint32_t len) {
    if (prv_refused(fd)) {
        return -1;
    }
    return static_cast<int32_t>(write(fd, buf, len));
}

int32_t Qxpub_File_lseek(int fd, int32_t offset, int whence) {
    if (prv_refused(fd)) {
        return -1;
    }
    return static_cast<int32_t>(lseek(fd, offset, whence));
}

int Qxpub_File_close(int fd) {
    if (prv_refused(fd)) {
        return -1;
    }
    tQxVosLock lock(&s_file_mutex);
    int rc = close(fd);
    if (rc == 0) {
        free(prv_take(kqx_pub_open_descriptor, fd));
    }
    return rc;
}

int Qxpub_File_remove(const char* path) { return Qx_Vfs_RemoveChecked(path); }

int Qxpub_File_rename(const char* from, const char* to) { return Qx_Vfs_RenameChecked(from, to); }

int Qxpub_File_copy(const char* from, const char* to) {
    // An application may copy only what it may read, and only to where it may write.
    if (Qx_Vfs_CheckAccess(from, false) != 0 || Qx_Vfs_CheckAccess(to, true) != 0) {
        return -1;
    }
    return Qx_Vfs_CopyFile(from, to) == kqx_ok ? 0 : -1;
}

bool Qxpub_File_exists(const char* path) { return Qx_Vfs_ExistsChecked(path) == 0; }

static void prv_fill_info(const struct stat& st, tQxpubFileInfo* info) {
    memset(info, 0, sizeof(*info));
    info->size = static_cast<uint32_t>(st.st_size);
    info->mtime = static_cast<uint32_t>(st.st_mtime);
}

int Qxpub_File_stat(const char* path, tQxpubFileInfo* info) {
    struct stat st;
    int rc = Qx_Vfs_StatChecked(path, &st);
    if (rc == 0 && info != nullptr) {
        prv_fill_info(st, info);
    }
    return rc;
}

int Qxpub_File_fstat(int fd, tQxpubFileInfo* info) {
    if (prv_refused(fd)) {
        return -1;
    }
    struct stat st;
    int rc = Qx_Vfs_Fstat(fd, &st);
    if (rc == 0 && info != nullptr) {
        prv_fill_info(st, info);
    }
    return rc;
}

int Qxpub_File_opendir(const char* path) {
    DIR* dir = Qx_Vfs_OpendirChecked(path);
    if (dir == nullptr) {
        return -1;
    }
    tQxVosLock lock(&s_file_mutex);
    for (uint32_t id = 0; id < kQxpubDirIdCount; ++id) {
        if (!s_dir_taken[id]) {
            s_dir_taken[id] = true;
            prv_add(kqx_pub_open_directory, static_cast<int32_t>(id), dir);
            return static_cast<int>(id);
        }
    }
    closedir(dir);
    Qx_DebugLog(kQxDebugLogLevel_Error, "Out of directory ids");
    return -1;
}

int Qxpub_File_readdir(int id, tQxpubDirEntry* entry, tQxpubDirEntry** out) {
    if (out == nullptr) {
        return 0;
    }
    *out = nullptr;
    tQxVosLock lock(&s_file_mutex);
    tQxpubOpenFile* rec = prv_find(kqx_pub_open_directory, id);
    if (rec == nullptr || entry == nullptr) {
        return 0;
    }
    struct dirent* item = readdir(rec->dir);
    if (item != nullptr && item->d_name[0] != '\0') {
        size_t n = strnlen(item->d_name, sizeof(entry->name) - 1);
        memcpy(entry->name, item->d_name, n);
        entry->name[n] = '\0';
        *out = entry;
    }
    return 0;
}

int Qxpub_File_closedir(int id) {
    tQxVosLock lock(&s_file_mutex);
    tQxpubOpenFile* rec = prv_take(kqx_pub_open_directory, id);
    if (rec == nullptr) {
        return 0;
    }
    int rc = closedir(rec->dir);
    s_dir_taken[rec->id] = false;
    free(rec);
    return rc;
}

int Qxpub_File_closeAll() {
    const uint32_t owner = Qx_Vos_GetCurrentProcessId();
    tQxVosLock lock(&s_file_mutex);
    tQxpubOpenFile** link = &s_open_files;
    while (*link != nullptr) {
        tQxpubOpenFile* rec = *link;
        if (rec->owner != owner) {
            link = &rec->next;
            continue;
        }
        if (rec->kind == kqx_pub_open_directory) {
            closedir(rec->dir);
            s_dir_taken[rec->id] = false;
        } else {
            int rc = close(rec->id);
            if (rc != 0) {
                // The descriptor is gone either way; keeping its record would fail every later call.
                Qx_DebugLog(kQxDebugLogLevel_Error, "failed to close file handle %d", rec->id);
                *link = rec->next;
                free(rec);
                return rc;
            }
        }
        *link = rec->next;
        free(rec);
    }
    return 0;
}

int Qxpub_File_realpath(const char* path, char* out, uint32_t size) {
    Qx_Vfs_MakeAbsolutePath(path, out);
    return 0;
}

int Qxpub_File_rm_r(const char* path) {
    if (Qx_Vfs_CheckAccess(path, true) != 0) {
        return -1;
    }
    if (qx_vfs_rm_r(path) != kqx_ok) {
        errno = errno != 0 ? errno : EIO;
        return -1;
    }
    return 0;
}

int Qxpub_File_mkdir_r(const char* path) {
    if (Qx_Vfs_CheckAccess(path, true) != 0) {
        return -1;
    }
    Qx_Vfs_MkdirRecursive(path, 0777);
    struct stat st;
    return Qx_Vfs_Stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 0 : -1;
}

int Qxpub_File_mkdir(const char* path) { return Qx_Vfs_MkdirChecked(path, 0777); }
