#include <cstdio>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_util/qx_crc.h"

// Kept apart from the CRC arithmetic so that users of the arithmetic alone do
// not pull in the virtual file system.
bool Qx_Crc32_File(const char* path, uint32_t* crc) {
    if (path == nullptr || crc == nullptr) {
        return false;
    }
    FILE* file = Qx_Vfs_Fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    // The first piece starts the CRC afresh; a file with no bytes keeps 0.
    uint32_t value = 0;
    bool started = false;
    uint8_t piece[QX_CRC32_FILE_PIECE];
    size_t n = 0;
    while ((n = fread(piece, 1, sizeof(piece), file)) > 0) {
        value = Qx_Crc32_Update(value, n, piece, started);
        started = true;
    }
    bool whole = feof(file) != 0 && ferror(file) == 0;
    Qx_Vfs_Fclose(file);
    *crc = value;
    return whole;
}
