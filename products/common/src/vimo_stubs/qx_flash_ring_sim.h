#pragma once
// The flash ring log "ring.bin": records of {u32 seconds since 1970, bytes}
// behind a 26-byte header. Only ring 1 exists.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QX_FLASH_RING_ID = 1;
constexpr uint32_t QX_FLASH_RING_HEADER_SIZE = 26;
constexpr int32_t QX_FLASH_RING_MAX_RECORD = 251;

// 1 when the ring is open (appending, or created with its header), 0 on failure.
uint32_t Qx_FlashRing_Open();
// 0; kqx_error when the close failed; kqx_invalid_param for another ring.
eQxStatus Qx_FlashRing_Close(uint32_t ring_id);
// Appends one record; kqx_error for a short write, no open ring or a length
// outside 0..251; kqx_invalid_param for another ring.
eQxStatus Qx_FlashRing_Write(uint32_t ring_id, const uint8_t* bytes, int32_t length);
