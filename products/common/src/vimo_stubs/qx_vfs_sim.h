#pragma once
// The virtual file system: maps the watch's own absolute paths (/system/...,
// /private/data/..., /mnt/assets/...) onto host files under one host folder,
// the root, through a fixed mount table, per process id. Offers the host's file
// operations on virtual paths, unchecked and checked against the mount row's
// access, plus extended attributes kept as side files.
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "qx_private/qx_include/qx_status.h"

enum eQxVfsAccess : uint16_t {
    kqx_vfs_access_read_only = 0,
    kqx_vfs_access_write_only = 1,
    kqx_vfs_access_read_write = 2,
    kqx_vfs_access_none = 3,  // unmapped path
};

struct tQxVfsMountRow {
    const char* prefix;       // virtual prefix; the first row whose text begins the path wins
    const char* host_folder;  // relative to the base; null or empty: the whole path goes under the base
    uint8_t per_app;          // 1: the host folder lies inside the process's application folder
    uint8_t reserved;
    uint16_t access;  // eQxVfsAccess
};

constexpr uint32_t kQxVfsPathMax = 256;  // a virtual path buffer; 254 characters made absolute
constexpr uint32_t kQxVfsAbsPathChars = 254;
constexpr uint32_t kQxVfsHostPathMax = 1024;  // every host path buffer; 1023 characters
constexpr uint32_t kQxVfsMountRowCount = 26;

struct tQxVfsThreadCtx {
    char cwd[kQxVfsPathMax];      // working folder, a virtual path such as "/private/data/"
    char app_dir[kQxVfsPathMax];  // application folder relative to the base, such as "apps/5/"
    const tQxVfsMountRow* override_rows;
    uint64_t override_count;
};

extern const tQxVfsMountRow qx_vfs_mount_table[kQxVfsMountRowCount];
// The override sets of resource generations 1 and 2 (each one row over "/mnt/sysassets").
extern const tQxVfsMountRow qx_vfs_resource_gen1_rows[1];
extern const tQxVfsMountRow qx_vfs_resource_gen2_rows[1];
// The override rows of a resource generation: rows and count, or null and 0 for other values.
const tQxVfsMountRow* Qx_Vfs_GetGenerationRows(uint32_t generation, uint64_t* count);

// Set-up and paths.
eQxStatus Qx_Vfs_Init(const char* app_dir, const char* cwd, const tQxVfsMountRow* override_rows,
                      uint64_t override_count);
eQxStatus Qx_Vfs_SetOverlayRoot(const char* path);
// Where autotest input is read from (empty or null: the root).
eQxStatus Qx_Vfs_SetAutotestInputDir(const char* path);
eQxStatus Qx_Vfs_GetRootPath(char* out);  // out holds 256 bytes
// The GL-context lock that a PNG file opened for writing holds until it is closed
// (the renderer reads the frame into it). The window shell installs its lock when
// it opens; until then such a file takes no lock, as there is no context to share.
typedef void (*tQxVfsGlLockFn)();
void Qx_Vfs_SetGlContextLock(tQxVfsGlLockFn acquire, tQxVfsGlLockFn release);
// In place; never lengthens the text (a relative "x/y" stays "x/y", "./x" becomes "/x").
eQxStatus Qx_Vfs_NormalizePath(char* path);
char* Qx_Vfs_MakeAbsolutePath(const char* path, char* out);  // out holds 256 bytes; returns out
// host_out holds 1024 bytes; an empty result means unmapped.
eQxStatus Qx_Vfs_ResolvePath(const char* base, const char* path, char* host_out, eQxVfsAccess* access);
eQxStatus Qx_Vfs_ResolveHostPath(const char* path, char* host_out, eQxVfsAccess* access);
// As Qx_Vfs_ResolveHostPath, but seen from process_id's working folder and mount rows.
eQxStatus Qx_Vfs_ResolveHostPathAs(uint32_t process_id, const char* path, char* host_out, eQxVfsAccess* access);
// which 0: under the root, 1: under the overlay root; 0 or -1 with errno.
int Qx_Vfs_Access(const char* path, int which, int mode, char* host_out, eQxVfsAccess* access);

// Unchecked operations: the host call on the resolved host path.
FILE* Qx_Vfs_Fopen(const char* path, const char* mode);
int Qx_Vfs_Fclose(FILE* file);
int Qx_Vfs_Fstat(int fd, struct stat* st);
int Qx_Vfs_Open(const char* path, int flags, mode_t mode);
DIR* Qx_Vfs_Opendir(const char* path);
int Qx_Vfs_Mkdir(const char* path, mode_t mode);
int Qx_Vfs_Rename(const char* from, const char* to);
int Qx_Vfs_Remove(const char* path);
int Qx_Vfs_Unlink(const char* path);
int Qx_Vfs_Rmdir(const char* path);
int Qx_Vfs_Stat(const char* path, struct stat* st);

// Checked operations: -1 (or null) with errno EACCES when the mount row does not
// grant the right, else the unchecked twin.
FILE* Qx_Vfs_FopenChecked(const char* path, const char* mode);
int Qx_Vfs_OpenChecked(const char* path, int flags, mode_t mode);
DIR* Qx_Vfs_OpendirChecked(const char* path);
int Qx_Vfs_ExistsChecked(const char* path);
int Qx_Vfs_StatChecked(const char* path, struct stat* st);
int Qx_Vfs_RenameChecked(const char* from, const char* to);
int Qx_Vfs_RemoveChecked(const char* path);
int Qx_Vfs_UnlinkChecked(const char* path);
int Qx_Vfs_MkdirChecked(const char* path, mode_t mode);
int Qx_Vfs_RmdirChecked(const char* path);
// 0 when the caller's mount row grants reading (want_write false) or writing; else -1, EACCES.
int Qx_Vfs_CheckAccess(const char* path, bool want_write);

// Attributes: name of path lives in the side file "<path>.xattr/<name>".
int Qx_Vfs_SetXattr(const char* path, const char* name, const void* data, uint32_t len);
int Qx_Vfs_GetXattr(const char* path, const char* name, void* buf, uint32_t len);
int Qx_Vfs_RemoveXattrs(const char* path);
int Qx_Vfs_GetAttrVolume();
int Qx_Vfs_SetVersionAttr(int volume, const char* path, uint16_t value);
int Qx_Vfs_GetVersionAttr(int volume, const char* path, uint16_t* value);

// Trees and copies.
eQxStatus Qx_Vfs_MkdirRecursive(const char* path, mode_t mode);
eQxStatus Qx_Vfs_RemoveWithParents(const char* path);
eQxStatus qx_vfs_rm_r(const char* path);
eQxStatus Qx_Vfs_RemoveRecursive(const char* path);  // the same as qx_vfs_rm_r
eQxStatus Qx_Vfs_SlashifyPath(char* buf, uint32_t len);
eQxStatus Qx_Vfs_CopyHostFile(const char* src_host_path, const char* dst_host_path);
eQxStatus Qx_Vfs_CopyFile(const char* src, const char* dst);
eQxStatus Qx_Vfs_PathAppend(char* dst, uint32_t dst_size, const char* src, uint32_t src_size);
eQxStatus Qx_Vfs_GetDiskUsage(const char* path, uint64_t* bytes);
