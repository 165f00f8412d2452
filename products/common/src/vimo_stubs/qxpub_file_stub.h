#pragma once
// The public file interface of applications and of the JavaScript "fs" module:
// descriptors and directory ids over the virtual file system, permission-checked
// through the mount rows, remembered per owning process so the system can close
// what an application left open.
#include <cstdint>
#include <sys/types.h>

// The public stat record.
struct tQxpubFileInfo {
    uint64_t reserved0;
    uint64_t reserved1;
    uint64_t reserved2;
    uint32_t size;  // bytes
    uint8_t reserved3[16];
    uint32_t mtime;  // seconds since 1970
    uint32_t reserved4;
};

// The caller's directory entry record (328 bytes); only the name is filled.
struct tQxpubDirEntry {
    uint8_t leading[72];
    char name[256];
};

constexpr uint32_t kQxpubDirIdCount = 5;

int Qxpub_File_openMode(const char* path, int flags, mode_t mode);
int Qxpub_File_open(const char* path, int flags);  // mode 0664
int32_t Qxpub_File_read(int fd, void* buf, uint32_t size);
int32_t Qxpub_File_write(int fd, const void* buf, uint32_t len);
int32_t Qxpub_File_lseek(int fd, int32_t offset, int whence);
int Qxpub_File_close(int fd);
int Qxpub_File_remove(const char* path);
int Qxpub_File_rename(const char* from, const char* to);
int Qxpub_File_copy(const char* from, const char* to);  // 0 or -1
bool Qxpub_File_exists(const char* path);
int Qxpub_File_stat(const char* path, tQxpubFileInfo* info);
int Qxpub_File_fstat(int fd, tQxpubFileInfo* info);
int Qxpub_File_opendir(const char* path);                                     // directory id 0 to 4, or -1
int Qxpub_File_readdir(int id, tQxpubDirEntry* entry, tQxpubDirEntry** out);  // out null at the end; 0
int Qxpub_File_closedir(int id);
int Qxpub_File_closeAll();  // the calling process's descriptors and directories
int Qxpub_File_realpath(const char* path, char* out, uint32_t size);  // out holds 256 bytes
int Qxpub_File_rm_r(const char* path);
int Qxpub_File_mkdir_r(const char* path);
int Qxpub_File_mkdir(const char* path);
