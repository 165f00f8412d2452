#pragma once
// The device port's file layer over the public file interface: C-style open
// modes, every path tried as given and then under the application's assets
// "/mnt/assets/", whole-file reads, directories restricted to the two areas an
// application may browse, and the runtime's whole-file writes and copies.
#include <cstdint>

#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

struct tQxPlumoportFsStat {
    uint64_t size;
    uint32_t mtime;  // seconds since 1970
};

enum eQxPlumoFileEncoding : uint32_t {
    kqx_plumo_encoding_invalid = 0,
    kqx_plumo_encoding_ascii = 1,
    kqx_plumo_encoding_utf8 = 2,
    kqx_plumo_encoding_json = 3,
    kqx_plumo_encoding_cbor = 4,
};

constexpr uint32_t kQxPlumoportPathMax = 256;

void Qx_Plumoport_Fs_InitHandle(int32_t* handle);
bool Qx_Plumoport_Fs_IsInvalid(int32_t handle);
// Parses the mode into open flags; false (and logged) when refused.
bool Qx_Plumoport_Fs_ParseMode(const char* mode, int* flags);
int32_t Qx_Plumoport_Fs_Open(const char* path, const char* mode);
int32_t Qx_Plumoport_Fs_Close(int32_t handle);
int32_t Qx_Plumoport_Fs_Read(void* buffer, uint32_t size, uint32_t count, int32_t handle);
int32_t Qx_Plumoport_Fs_Write(const void* buffer, uint32_t size, uint32_t count, int32_t handle);
int32_t Qx_Plumoport_Fs_Seek(int32_t handle, int32_t offset, int whence);
bool Qx_Plumoport_Fs_Exists(const char* path);
int32_t Qx_Plumoport_Fs_Stat(const char* path, tQxPlumoportFsStat* stat);
int32_t Qx_Plumoport_Fs_Remove(const char* path);
int32_t Qx_Plumoport_Fs_Rename(const char* old_path, const char* new_path);
// 0 success, 1 open failed, 2 no memory, 3 size or read failed.
uint32_t Qx_Plumoport_Fs_ReadWholeFile(const char* path, char** buffer, uint32_t* size);
void Qx_Plumoport_Fs_FreeWholeFile(char* buffer);
bool Qx_Plumoport_Fs_CheckPath(const char* path);
int32_t Qx_Plumoport_Fs_OpenDir(const char* path);
bool Qx_Plumoport_Fs_DirFailed(int32_t dir);
char* Qx_Plumoport_Fs_ReadDir(int32_t dir);  // new name (port allocator) or null at the end
int32_t Qx_Plumoport_Fs_CloseDir(int32_t dir);

uint32_t plumo_file_parse_encoding(const char* text);
bool plumo_file_encoding_is_text(uint32_t encoding);   // ascii, utf-8, json
bool plumo_file_encoding_is_plain(uint32_t encoding);  // ascii, utf-8
// Writes a value in an encoding (null: the bytes of a buffer); undefined or an error.
tQxJsValue plumo_file_write_value(const char* path, tQxJsValue value, const char* encoding);
bool plumo_file_copy(const char* source, const char* destination);
