/*
 * Gives FreeType its memory and its file access. Allocations come from one byte pool, which
 * Qx_Gui_FontFt_NewMemory creates and Qx_Gui_FontFt_DoneMemory deletes, so the returned FT_Memory
 * is usable only between the two. Qx_Gui_FontFt_StreamOpen ties an open file to a stream; FreeType
 * then pulls bytes through prv_stream_read and finishes with prv_stream_close. The pool, its size
 * and its peak are shared by the whole file.
 */
#include "products/common/src/qx_gui/qx_gui_font_ftsystem.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "products/common/src/qx_gui/qx_gui_font_ftfile.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

static constexpr char kQxSource[] = "qx_gui_font_ftsystem.cpp";

// Only the font system calls in, always under its own mutex.
static tQxVosBytePool s_pool;
static uint64_t s_pool_size = QX_GUI_FONT_POOL_SIZE;
static uint64_t s_peak = 0;
static bool s_pool_live = false;

static void* prv_alloc(FT_Memory memory, long size) {
    QX_CHECK_AT(memory != nullptr && size > 0, kQxSource, 60);
    void* block = Qx_Vos_ByteAllocate(&s_pool, static_cast<uint64_t>(size));
    s_peak = std::max(s_peak, s_pool.used);
    return block;
}

static void prv_free(FT_Memory memory, void* block) {
    QX_CHECK_AT(memory != nullptr, kQxSource, 70);
    QX_CHECK_AT(Qx_Vos_ByteRelease(block) == kqx_ok, kQxSource, 71);
}

static void* prv_realloc(FT_Memory memory, long cur_size, long new_size, void* block) {
    QX_CHECK_AT(memory != nullptr, kQxSource, 80);
    if (block == nullptr) {
        return prv_alloc(memory, new_size);
    }
    // Must come before the allocation, because prv_alloc checks for a size above 0.
    if (new_size == 0) {
        prv_free(memory, block);
        return nullptr;
    }
    // Never resizes in place: growing 1000 bytes to 1500 needs 1500 free while the old 1000 are
    // still held.
    void* fresh = prv_alloc(memory, new_size);
    // The old block stays untouched and still belongs to FreeType.
    if (fresh == nullptr) {
        return nullptr;
    }
    // A shrinking block copies only what the new one holds.
    std::memcpy(fresh, block, static_cast<size_t>(std::min(cur_size, new_size)));
    prv_free(memory, block);
    return fresh;
}

static FT_MemoryRec_ s_memory = {nullptr, prv_alloc, prv_free, prv_realloc};

// Takes effect at the next Qx_Gui_FontFt_NewMemory; a live pool keeps its capacity. 0 restores the
// default.
void Qx_Gui_FontFt_SetPoolSize(uint64_t bytes) { s_pool_size = bytes == 0 ? QX_GUI_FONT_POOL_SIZE : bytes; }

FT_Memory Qx_Gui_FontFt_NewMemory() {
    QX_CHECK_AT(Qx_Vos_BytePoolCreate(&s_pool, "Font Pool", nullptr, s_pool_size) == kqx_ok, kQxSource, 20);
    s_peak = 0;
    s_pool_live = true;
    return &s_memory;
}

// FreeType must be shut down first, since its own teardown still frees blocks through prv_free.
void Qx_Gui_FontFt_DoneMemory(FT_Memory memory) {
    QX_CHECK_AT(Qx_Vos_BytePoolDelete(&s_pool) == kqx_ok, kQxSource, 30);
    s_pool_live = false;
}

void Qx_Gui_FontFt_GetPoolUse(uint64_t* used, uint64_t* peak, uint64_t* capacity) {
    if (used != nullptr) *used = s_pool_live ? s_pool.used : 0;
    if (peak != nullptr) *peak = s_pool_live ? s_peak : 0;
    if (capacity != nullptr) *capacity = s_pool_live ? s_pool.capacity : 0;
}

static unsigned long prv_stream_read(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                                     unsigned long count) {
    if (count == 0 && offset > stream->size) {
        return 1;
    }
    FILE* file = static_cast<FILE*>(stream->descriptor.pointer);
    if (file == nullptr) {
        return 0;
    }
    // The file functions go through their table: FreeType's macros would turn
    // their own names into the C library's. A failed seek is reported there and
    // the read goes on from wherever the file is; so is a short read.
    const tQxFontFileOps* files = Qx_Gui_FontFile_Ops();
    // Skipping the seek for sequential reads relies on stream->pos matching the file's real
    // position.
    if (offset != stream->pos) {
        files->seek(file, static_cast<long>(offset), kqx_font_seek_start);
    }
    // FreeType passes count 0 to ask for a move alone, and there 0 means success, so the seek has
    // to come first.
    if (buffer == nullptr || count == 0) {
        return 0;
    }
    return static_cast<unsigned long>(files->read(buffer, 1, count, file));
}

static void prv_stream_close(FT_Stream stream) {
    FILE* file = static_cast<FILE*>(stream->descriptor.pointer);
    if (file != nullptr) {
        Qx_Vfs_Fclose(file);
    }
    // Clearing the pointer makes a second close harmless.
    stream->descriptor.pointer = nullptr;
    stream->base = nullptr;
    stream->size = 0;
}

FT_Error Qx_Gui_FontFt_StreamOpen(FT_Stream stream, const char* path) {
    if (stream == nullptr) {
        return FT_Err_Invalid_Stream_Handle;
    }
    std::memset(stream, 0, sizeof(*stream));
    stream->pathname.pointer = const_cast<char*>(path);
    if (path == nullptr) {
        return FT_Err_Cannot_Open_Resource;
    }
    FILE* file = Qx_Gui_FontFile_Ops()->open(path, "rb");
    if (file == nullptr) {
        return FT_Err_Cannot_Open_Resource;
    }
    struct stat st;
    // An empty file is refused too. The stream does not own the file yet, so it is closed here.
    if (Qx_Vfs_Fstat(fileno(file), &st) != 0 || st.st_size <= 0) {
        Qx_Vfs_Fclose(file);
        return FT_Err_Cannot_Open_Stream;
    }
    stream->descriptor.pointer = file;
    stream->size = static_cast<unsigned long>(st.st_size);
    stream->pos = 0;
    stream->read = prv_stream_read;
    stream->close = prv_stream_close;
    return FT_Err_Ok;
}
