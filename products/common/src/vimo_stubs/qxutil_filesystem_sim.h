#pragma once
// File-system utilities over the virtual file system (enumeration across root and
// overlay, sizes, folders, whole-file read and write), byte-range helpers between
// open host streams, and path text helpers.
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>

#include "qx_private/qx_include/qx_status.h"

// The record handed to the enumeration callback.
struct tQxutilDirEntry {
    uint8_t valid;  // always 1
    uint8_t reserved[7];
    char folder[1024];  // the virtual folder as given; a leading "/system/" or "/media/" shortened to "/"
    char name[1024];
    struct stat st;  // host status of the entry
};

// Returns false to end the walk.
typedef bool (*tQxutilDirEntryFn)(const tQxutilDirEntry* entry, void* ctx);

// 0 whenever the walk started; -1 for a null argument, no memory, or a listing
// that fails for a reason other than a missing folder. "." and ".." are reported.
int Qxutil_FileSystem_ForEachEntry(const char* folder, tQxutilDirEntryFn callback, void* ctx);
int Qxutil_FileSystem_GetFileSize(const char* path, uint64_t* size);
int Qxutil_FileSystem_GetFileSizeFd(int fd, uint64_t* size);
int Qxutil_FileSystem_GetFileSizeStream(FILE* file, uint64_t* size);
bool Qxutil_FileSystem_Exists(const char* path);
bool Qxutil_FileSystem_DirExists(const char* path);
eQxStatus Qxutil_FileSystem_EnsureDir(const char* path);
eQxStatus Qxutil_FileSystem_EnsureParentDir(const char* path);
bool Qxutil_FileSystem_Remove(const char* path);
eQxStatus Qxutil_FileSystem_WriteFile(const char* path, const void* data, uint32_t len);
// 22 when buf_size is smaller than the file (size still set); 14 when it does not open.
eQxStatus Qxutil_FileSystem_ReadFile(const char* path, void* buf, uint32_t buf_size, uint32_t* size);

// Byte ranges of open host streams, offsets from the start.
eQxStatus Qxutil_File_CopySection(FILE* src, uint64_t src_offset, uint64_t len, FILE* dst, uint64_t dst_offset);
eQxStatus Qxutil_File_CompareSection(FILE* a, uint64_t a_offset, uint64_t len, FILE* b, uint64_t b_offset);
eQxStatus Qxutil_File_ReadSection(FILE* file, uint64_t offset, uint64_t len, void* buf);
eQxStatus Qxutil_File_ZeroFill(FILE* file, uint64_t offset, uint64_t n);

// Path text: 0; 1 bad argument; 2 no room; 7 no "/" in the path.
eQxStatus Qxutil_Path_ReplaceLast(const char* path, char* out, uint32_t size, const char* last);
eQxStatus Qxutil_Path_Dirname(const char* path, char* out, uint32_t size);  // keeps the final "/"
eQxStatus Qxutil_Path_StripLast(char* path);
eQxStatus Qxutil_Path_Basename(const char* path, const char** out);
bool Qxutil_Path_Equal(const char* a, const char* b);
