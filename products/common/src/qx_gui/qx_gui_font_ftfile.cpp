// Never include FreeType here: its headers turn these names into the C
// library's own, and defining them would replace fopen and friends process-wide.
#include "products/common/src/qx_gui/qx_gui_font_ftfile.h"

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_system/qx_debug_log.h"

#ifdef FT_FREETYPE_H
#error "the font file functions must not see FreeType's headers"
#endif

static constexpr char kQxSource[] = "qx_gui_font_ftfile.cpp";

FILE* ft_fopen(const char* path, const char* mode) {
    if (path == nullptr || mode == nullptr) {
        return nullptr;
    }
    return Qx_Vfs_Fopen(path, mode);
}

// Files from ft_fopen come from Qx_Vfs_Fopen, so they go back through the same layer instead of
// the C library's fclose.
int32_t ft_fclose(FILE* file) {
    if (file == nullptr) {
        return 1;
    }
    return Qx_Vfs_Fclose(file);
}

size_t ft_fread(void* buffer, size_t size, size_t count, FILE* file) {
    // std::fread counts whole items, so any shortfall fails the entire call: with 10 single bytes
    // asked for and 6 left, the result is 0, although the file position has already moved. A count
    // of 0 passes the test and returns 0 unreported.
    if (file == nullptr || buffer == nullptr || std::fread(buffer, size, count, file) != count) {
        ASSERT_Log(2, reinterpret_cast<uintptr_t>(&ft_fread), kQxSource, 116, "ft_fread", "false");
        return 0;
    }
    return count * size;
}

int32_t ft_fseek(FILE* file, long offset, int32_t origin) {
    int whence = SEEK_SET;
    switch (origin) {
        case kqx_font_seek_start: whence = SEEK_SET; break;
        case kqx_font_seek_end: whence = SEEK_END; break;
        case kqx_font_seek_current: whence = SEEK_CUR; break;
        // The C library has no backwards origin, so the distance is negated and taken from the
        // current position: offset 16 at position 100 lands on 84.
        case kqx_font_seek_back:
            whence = SEEK_CUR;
            offset = -offset;
            break;
        default: QX_FATAL_AT(kQxSource, 150);
    }
    if (file == nullptr || std::fseek(file, offset, whence) != 0) {
        ASSERT_Log(2, reinterpret_cast<uintptr_t>(&ft_fseek), kQxSource, 180, "ft_fseek", "false");
        return 3;
    }
    return 0;
}

// Lives for the whole run, so callers may keep the pointer and never release it.
static const tQxFontFileOps s_ops = {ft_fopen, ft_fclose, ft_fread, ft_fseek};

const tQxFontFileOps* Qx_Gui_FontFile_Ops() { return &s_ops; }
