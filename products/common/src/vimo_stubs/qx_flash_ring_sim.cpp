/*
 * Keeps an append-only log in one process-wide file handle, which Open sets and Close clears.
 * Write needs a successful Open first and adds a timestamp followed by the caller's bytes. Open on
 * an already open ring succeeds without touching the file, and Close on a closed one returns
 * kqx_ok.
 */
#include "products/common/src/vimo_stubs/qx_flash_ring_sim.h"

#include <sys/stat.h>

#include <cstdio>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kRingPath[] = "ring.bin";

namespace {
FILE* s_ring = nullptr;
}

uint32_t Qx_FlashRing_Open() {
    if (s_ring != nullptr) {
        return 1;
    }
    // Whether the ring exists is asked of the same open that then appends to it:
    // a status check that resolves the name differently from the open (the open
    // falls back to the literal name) would start a fresh ring over the old one.
    struct stat st;
    FILE* existing = Qx_Vfs_Fopen(kRingPath, "rb");
    // A file that exists but cannot be read still takes the append path, because the "wb" mode
    // below would truncate it.
    if (existing != nullptr || Qx_Vfs_Stat(kRingPath, &st) == 0) {
        if (existing != nullptr) {
            Qx_Vfs_Fclose(existing);
        }
        s_ring = Qx_Vfs_Fopen(kRingPath, "ab");
        return s_ring != nullptr ? 1 : 0;
    }
    s_ring = Qx_Vfs_Fopen(kRingPath, "wb");
    if (s_ring == nullptr) {
        return 0;
    }
    const uint8_t header[QX_FLASH_RING_HEADER_SIZE] = {};
    if (fwrite(header, 1, sizeof(header), s_ring) != sizeof(header)) {
        Qx_Vfs_Fclose(s_ring);
        s_ring = nullptr;
        return 0;
    }
    return 1;
}

eQxStatus Qx_FlashRing_Close(uint32_t ring_id) {
    if (ring_id != QX_FLASH_RING_ID) {
        return kqx_invalid_param;
    }
    if (s_ring == nullptr) {
        return kqx_ok;
    }
    // The handle is dropped even when closing fails, since a FILE must not be used again after
    // fclose.
    const int rc = Qx_Vfs_Fclose(s_ring);
    s_ring = nullptr;
    return rc == 0 ? kqx_ok : kqx_error;
}

eQxStatus Qx_FlashRing_Write(uint32_t ring_id, const uint8_t* bytes, int32_t length) {
    if (ring_id != QX_FLASH_RING_ID) {
        return kqx_invalid_param;
    }
    if (s_ring == nullptr || length < 0 || length > QX_FLASH_RING_MAX_RECORD || (length > 0 && bytes == nullptr)) {
        return kqx_error;
    }
    const uint32_t seconds = Qx_Vos_GetRtcSeconds(nullptr);
    // Stored low byte first whatever the host's byte order: 0x5F60B080 is written as 80 B0 60 5F.
    const uint8_t stamp[4] = {static_cast<uint8_t>(seconds), static_cast<uint8_t>(seconds >> 8),
                              static_cast<uint8_t>(seconds >> 16), static_cast<uint8_t>(seconds >> 24)};
    if (fwrite(stamp, 1, sizeof(stamp), s_ring) != sizeof(stamp)) {
        return kqx_error;
    }
    if (length > 0 && fwrite(bytes, 1, static_cast<size_t>(length), s_ring) != static_cast<size_t>(length)) {
        return kqx_error;
    }
    // Flushing after each record hands it to the system at once, so it does not wait in the stdio
    // buffer until Close.
    return fflush(s_ring) == 0 ? kqx_ok : kqx_error;
}
