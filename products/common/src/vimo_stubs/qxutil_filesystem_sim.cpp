#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "products/common/src/vimo_stubs/qxutil_filesystem_sim";

static constexpr uint64_t kQxCopyPiece = 16384;
static constexpr uint64_t kQxCopyBlock = 512;
static constexpr uint64_t kQxComparePiece = 8192;
static constexpr uint64_t kQxZeroPiece = 16384;

// ---------------------------------------------------------------------------
// Enumeration.

struct tQxutilListing {
    char host[1024];
    struct dirent** names;
    int count;
};

// 0 listed (or nothing there to list), -1 a listing that failed otherwise.
static int prv_list(const char* folder, int which, tQxutilListing& out) {
    out.names = nullptr;
    out.count = 0;
    if (Qx_Vfs_Access(folder, which, R_OK, out.host, nullptr) != 0) {
        return 0;
    }
    int n = scandir(out.host, &out.names, nullptr, alphasort);
    if (n < 0) {
        out.names = nullptr;
        return errno == ENOENT ? 0 : -1;
    }
    out.count = n;
    return 0;
}

static void prv_free_listing(tQxutilListing& listing) {
    for (int i = 0; i < listing.count; ++i) {
        free(listing.names[i]);
    }
    free(listing.names);
    listing.names = nullptr;
    listing.count = 0;
}

static void prv_shown_folder(const char* folder, char* out, size_t size) {
    const char* rest = folder;
    if (strncmp(folder, "/system/", 8) == 0) {
        rest = folder + 7;
    } else if (strncmp(folder, "/media/", 7) == 0) {
        rest = folder + 6;
    }
    snprintf(out, size, "%s", rest);
}

int Qxutil_FileSystem_ForEachEntry(const char* folder, tQxutilDirEntryFn callback, void* ctx) {
    if (folder == nullptr || callback == nullptr) {
        return -1;
    }
    tQxutilDirEntry* entry = static_cast<tQxutilDirEntry*>(calloc(1, sizeof(tQxutilDirEntry)));
    tQxutilListing* lists = static_cast<tQxutilListing*>(calloc(2, sizeof(tQxutilListing)));
    if (entry == nullptr || lists == nullptr) {
        free(entry);
        free(lists);
        return -1;
    }
    tQxutilListing& base = lists[0];
    tQxutilListing& over = lists[1];
    if (prv_list(folder, 0, base) != 0 || prv_list(folder, 1, over) != 0) {
        prv_free_listing(base);
        prv_free_listing(over);
        free(entry);
        free(lists);
        return -1;
    }
    int i = 0;
    int j = 0;
    while (i < base.count || j < over.count) {
        const struct dirent* item;
        const char* host;
        int order = 0;
        if (i < base.count && j < over.count) {
            order = alphasort(const_cast<const struct dirent**>(&base.names[i]),
                              const_cast<const struct dirent**>(&over.names[j]));
        } else {
            order = i < base.count ? -1 : 1;
        }
        if (order < 0) {
            item = base.names[i++];
            host = base.host;
        } else {
            // A name in both lists is the overlay's.
            item = over.names[j++];
            host = over.host;
            if (order == 0) {
                ++i;
            }
        }
        memset(entry, 0, sizeof(*entry));
        entry->valid = 1;
        prv_shown_folder(folder, entry->folder, sizeof(entry->folder));
        snprintf(entry->name, sizeof(entry->name), "%s", item->d_name);
        char full[1024];
        int len = snprintf(full, sizeof(full), "%s%c%s", host, '/', item->d_name);
        bool too_long = len < 0 || len >= static_cast<int>(sizeof(full));
        if (too_long) {
            errno = ENAMETOOLONG;
            break;
        }
        if (stat(full, &entry->st) != 0) {
            if (strncmp(item->d_name, "..", 2) == 0) {
                continue;
            }
            break;
        }
        if (!callback(entry, ctx)) {
            errno = 0;
            break;
        }
    }
    prv_free_listing(base);
    prv_free_listing(over);
    free(entry);
    free(lists);
    return 0;
}

// ---------------------------------------------------------------------------
// Sizes, existence, folders.

int Qxutil_FileSystem_GetFileSize(const char* path, uint64_t* size) {
    QX_CHECK_AT(size != nullptr, kQxSource, 140);
    struct stat st;
    int rc = Qx_Vfs_Stat(path, &st);
    if (rc == 0) {
        *size = static_cast<uint64_t>(st.st_size);
    }
    return rc;
}

int Qxutil_FileSystem_GetFileSizeFd(int fd, uint64_t* size) {
    QX_CHECK_AT(size != nullptr, kQxSource, 151);
    struct stat st;
    int rc = Qx_Vfs_Fstat(fd, &st);
    if (rc == 0) {
        *size = static_cast<uint64_t>(st.st_size);
    }
    return rc;
}

int Qxutil_FileSystem_GetFileSizeStream(FILE* file, uint64_t* size) {
    QX_CHECK_AT(size != nullptr, kQxSource, 162);
    if (file == nullptr) {
        errno = EBADF;
        return -1;
    }
    return Qxutil_FileSystem_GetFileSizeFd(fileno(file), size);
}

bool Qxutil_FileSystem_Exists(const char* path) {
    struct stat st;
    return path != nullptr && Qx_Vfs_Stat(path, &st) == 0;
}

bool Qxutil_FileSystem_DirExists(const char* path) {
    DIR* dir = path != nullptr ? Qx_Vfs_Opendir(path) : nullptr;
    if (dir == nullptr) {
        return false;
    }
    closedir(dir);
    return true;
}

eQxStatus Qxutil_FileSystem_EnsureDir(const char* path) {
    if (path == nullptr) {
        return kqx_invalid_param;
    }
    if (!Qxutil_FileSystem_DirExists(path)) {
        Qx_Vfs_MkdirRecursive(path, 0777);
    }
    return kqx_ok;
}

eQxStatus Qxutil_FileSystem_EnsureParentDir(const char* path) {
    if (path == nullptr) {
        return kqx_invalid_param;
    }
    char folder[1024];
    eQxStatus status = Qxutil_Path_Dirname(path, folder, sizeof(folder));
    if (status != kqx_ok) {
        return status;
    }
    return Qxutil_FileSystem_EnsureDir(folder);
}

bool Qxutil_FileSystem_Remove(const char* path) {
    struct stat st;
    if (path == nullptr || Qx_Vfs_Stat(path, &st) != 0) {
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        return qx_vfs_rm_r(path) == kqx_ok;
    }
    return Qx_Vfs_Unlink(path) == 0;
}

eQxStatus Qxutil_FileSystem_WriteFile(const char* path, const void* data, uint32_t len) {
    int fd = Qx_Vfs_Open(path, O_WRONLY | O_CREAT | O_TRUNC, 0664);
    if (fd < 0) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "Could not open file \"%s\" for write. Error=%d", path, errno);
        return kqx_error;
    }
    eQxStatus status = kqx_ok;
    ssize_t wrote = len > 0 ? write(fd, data, len) : 0;
    if (wrote < 0 || static_cast<uint32_t>(wrote) != len) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "Could not write to file \"%s\"", path);
        status = kqx_error;
    }
    if (close(fd) != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "Could not close file \"%s\"", path);
    }
    return status;
}

eQxStatus Qxutil_FileSystem_ReadFile(const char* path, void* buf, uint32_t buf_size, uint32_t* size) {
    QX_CHECK_AT(size != nullptr, kQxSource, 238);
    struct stat st;
    if (path == nullptr || Qx_Vfs_Stat(path, &st) != 0) {
        return kqx_error;
    }
    *size = static_cast<uint32_t>(st.st_size);
    if (buf_size < *size) {
        return kqx_insufficient_space;
    }
    int fd = Qx_Vfs_Open(path, O_RDONLY, 0);
    if (fd < 0) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "Could not open file \"%s\" for read. Error=%d", path, errno);
        return kqx_not_found;
    }
    eQxStatus status = kqx_ok;
    uint32_t done = 0;
    while (done < *size) {
        ssize_t got = read(fd, static_cast<uint8_t*>(buf) + done, *size - done);
        if (got < 0) {
            Qx_DebugLog(kQxDebugLogLevel_Info, "Could not read file \"%s\"", path);
            status = kqx_error;
            break;
        }
        if (got == 0) {
            status = kqx_error;
            break;
        }
        done += static_cast<uint32_t>(got);
    }
    close(fd);
    return status;
}

// ---------------------------------------------------------------------------
// Byte ranges.

static bool prv_seek(FILE* file, uint64_t offset) { return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0; }

eQxStatus Qxutil_File_CopySection(FILE* src, uint64_t src_offset, uint64_t len, FILE* dst, uint64_t dst_offset) {
    if (src == nullptr || dst == nullptr) {
        return kqx_error;
    }
    uint8_t* buf = static_cast<uint8_t*>(Qxutil_Malloc(kQxCopyPiece));
    if (buf == nullptr) {
        return kqx_no_resources;
    }
    eQxStatus status = kqx_ok;
    if (!prv_seek(src, src_offset) || !prv_seek(dst, dst_offset)) {
        status = kqx_error;
    }
    uint64_t done = 0;
    while (status == kqx_ok && done < len) {
        uint64_t want = len - done < kQxCopyPiece ? len - done : kQxCopyPiece;
        size_t got = fread(buf, 1, want, src);
        if (got < want) {
            status = kqx_error;  // the source ended inside the section
            break;
        }
        // Writes go in whole 512-byte blocks; the pad after the section is zeros,
        // never what an earlier piece left in the buffer.
        size_t rounded = (got + kQxCopyBlock - 1) / kQxCopyBlock * kQxCopyBlock;
        memset(buf + got, 0, rounded - got);
        if (fwrite(buf, 1, rounded, dst) != rounded) {
            status = kqx_error;
            break;
        }
        done += got;
    }
    Qxutil_Free(buf);
    return status;
}

eQxStatus Qxutil_File_CompareSection(FILE* a, uint64_t a_offset, uint64_t len, FILE* b, uint64_t b_offset) {
    if (a == nullptr || b == nullptr) {
        return kqx_error;
    }
    uint8_t* buf_a = static_cast<uint8_t*>(malloc(kQxComparePiece));
    uint8_t* buf_b = static_cast<uint8_t*>(malloc(kQxComparePiece));
    if (buf_a == nullptr || buf_b == nullptr) {
        free(buf_a);
        free(buf_b);
        return kqx_no_resources;
    }
    eQxStatus status = kqx_ok;
    if (!prv_seek(a, a_offset) || !prv_seek(b, b_offset)) {
        status = kqx_error;
    }
    uint64_t done = 0;
    while (status == kqx_ok && done < len) {
        uint64_t want = len - done < kQxComparePiece ? len - done : kQxComparePiece;
        size_t got_a = fread(buf_a, 1, want, a);
        size_t got_b = fread(buf_b, 1, want, b);
        if (got_a == 0 || got_b < got_a || memcmp(buf_a, buf_b, got_a) != 0) {
            status = kqx_error;
            break;
        }
        done += got_a;
    }
    free(buf_a);
    free(buf_b);
    return status;
}

eQxStatus Qxutil_File_ReadSection(FILE* file, uint64_t offset, uint64_t len, void* buf) {
    if (file == nullptr || (buf == nullptr && len > 0) || !prv_seek(file, offset)) {
        return kqx_error;
    }
    return fread(buf, 1, len, file) == len ? kqx_ok : kqx_error;
}

eQxStatus Qxutil_File_ZeroFill(FILE* file, uint64_t offset, uint64_t n) {
    if (file == nullptr) {
        return kqx_error;
    }
    uint8_t* zeros = static_cast<uint8_t*>(calloc(1, kQxZeroPiece));
    if (zeros == nullptr) {
        return kqx_no_resources;
    }
    eQxStatus status = prv_seek(file, offset) ? kqx_ok : kqx_error;
    for (uint64_t done = 0; status == kqx_ok && done < n; done += kQxZeroPiece) {
        size_t wrote = fwrite(zeros, 1, kQxZeroPiece, file);
        if (wrote != kQxZeroPiece && done + kQxZeroPiece <= n) {
            status = kqx_error;
        }
    }
    free(zeros);
    return status;
}

// ---------------------------------------------------------------------------
// Path text.

eQxStatus Qxutil_Path_ReplaceLast(const char* path, char* out, uint32_t size, const char* last) {
    if (path == nullptr || out == nullptr || size == 0) {
        return kqx_invalid_param;
    }
    const char* slash = strrchr(path, '/');
    if (slash == nullptr) {
        return kqx_object_unavailable;
    }
    size_t keep = static_cast<size_t>(slash - path) + 1;
    size_t add = last != nullptr ? strlen(last) : 0;
    if (keep + add >= size) {
        return kqx_no_resources;
    }
    // path and out may be the same buffer: move the kept part, then append.
    memmove(out, path, keep);
    if (add > 0) {
        memmove(out + keep, last, add);
    }
    out[keep + add] = '\0';
    return kqx_ok;
}

eQxStatus Qxutil_Path_Dirname(const char* path, char* out, uint32_t size) {
    return Qxutil_Path_ReplaceLast(path, out, size, nullptr);
}

eQxStatus Qxutil_Path_StripLast(char* path) {
    if (path == nullptr) {
        return kqx_invalid_param;
    }
    char* slash = strrchr(path, '/');
    if (slash == nullptr) {
        return kqx_object_unavailable;
    }
    *slash = '\0';
    return kqx_ok;
}

eQxStatus Qxutil_Path_Basename(const char* path, const char** out) {
    if (path == nullptr || out == nullptr) {
        return kqx_invalid_param;
    }
    const char* slash = strrchr(path, '/');
    if (slash == nullptr) {
        return kqx_object_unavailable;
    }
    *out = slash + 1;
    return kqx_ok;
}

static size_t prv_trimmed_length(const char* text) {
    size_t n = strlen(text);
    if (n > 1 && text[n - 1] == '/') {
        --n;
    }
    return n;
}

bool Qxutil_Path_Equal(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) {
        return false;
    }
    size_t na = prv_trimmed_length(a);
    size_t nb = prv_trimmed_length(b);
    return na == nb && strncmp(a, b, na) == 0;
}
