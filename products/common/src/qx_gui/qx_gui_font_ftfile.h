#pragma once
// The font module's file functions over the virtual file system. FreeType's own
// headers take these four names as macros for the C library's functions, so
// this header never includes FreeType, and the file that defines them never
// sees its headers. Code that includes FreeType reaches them through
// Qx_Gui_FontFile_Ops, whose member names no macro rewrites.
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Seek origins of ft_fseek.
enum eQxFontSeek : int32_t {
    kqx_font_seek_start = 0,
    kqx_font_seek_end = 1,
    kqx_font_seek_current = 2,
    kqx_font_seek_back = 3,  // backwards from the current position
};

// Seen after FreeType's headers these names are the C library's: only the table
// below is declared then.
#ifndef ft_fopen
// Opens path with mode through the file system; null when either is null or
// the file does not open.
FILE* ft_fopen(const char* path, const char* mode);
// Closes the file: the file system's result; 1 for a null file.
int32_t ft_fclose(FILE* file);
// Reads count items of size bytes: items x size, or 0 (reported) for a short
// read or a null file or buffer.
size_t ft_fread(void* buffer, size_t size, size_t count, FILE* file);
// Moves the file's position by offset from the origin code (eQxFontSeek; any
// other code ends the process): 0, or 3 (reported) when the move fails or the
// file is null.
int32_t ft_fseek(FILE* file, long offset, int32_t origin);
#endif

typedef struct {
    FILE* (*open)(const char* path, const char* mode);
    int32_t (*close)(FILE* file);
    size_t (*read)(void* buffer, size_t size, size_t count, FILE* file);
    int32_t (*seek)(FILE* file, long offset, int32_t origin);
} tQxFontFileOps;

const tQxFontFileOps* Qx_Gui_FontFile_Ops();
