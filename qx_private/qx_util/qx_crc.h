#pragma once
// CRC-16/XMODEM (kept as a high and a low byte by the caller, fed a nibble at a
// time) and the unreflected CRC-32 of polynomial 0x04C11DB7.
#include <cstddef>
#include <cstdint>

// The value a fresh CRC-32 starts from; also the CRC of no bytes.
constexpr uint32_t QX_CRC32_START = 0xC704DD7Bu;
// Files are read in pieces of this size.
constexpr size_t QX_CRC32_FILE_PIECE = 256;

void Qx_Crc16_Init(uint8_t* high, uint8_t* low);
// One 4-bit step of the state with nibble (low 4 bits used).
void Qx_Crc16_Step(uint8_t* high, uint8_t* low, uint8_t nibble);
// Runs data[offset .. offset + count) through the state, high nibble first.
void Qx_Crc16_Update(uint8_t* high, uint8_t* low, const uint8_t* data, size_t offset, size_t count);
uint16_t Qx_Crc16_Value(uint8_t high, uint8_t low);

// Continues from crc when continue_crc is set, else starts from QX_CRC32_START.
uint32_t Qx_Crc32_Update(uint32_t crc, size_t length, const void* data, bool continue_crc);
uint32_t Qx_Crc32_Compute(size_t length, const void* data);
// The CRC of a file opened through the virtual file system; true when it was read
// to its end. An empty file gives 0.
bool Qx_Crc32_File(const char* path, uint32_t* crc);
