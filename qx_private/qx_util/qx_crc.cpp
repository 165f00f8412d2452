/*
 * Computes a CRC-16 through a 16-entry nibble table and a CRC-32 through a 256-entry byte table,
 * both with the most significant bit first. No running state is held here: the caller passes the
 * value in and gets it back, so a long input can be fed in pieces, in order.
 */
#include "qx_private/qx_util/qx_crc.h"

#include <array>

// Entry i is i * 0x1021 reduced over 4 bits.
static constexpr std::array<uint16_t, 16> kCrc16Table = {
    0x0000, 0x1021, 0x2042, 0x3063, 0x4084, 0x50A5, 0x60C6, 0x70E7,
    0x8108, 0x9129, 0xA14A, 0xB16B, 0xC18C, 0xD1AD, 0xE1CE, 0xF1EF,
};

// Runs at compile time: entry i is byte i in the top 8 bits after eight shift-and-reduce steps.
static constexpr std::array<uint32_t, 256> prv_make_crc32_table() {
    std::array<uint32_t, 256> table = {};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 0x80000000u) != 0 ? (c << 1) ^ 0x04C11DB7u : c << 1;
        }
        table[i] = c;
    }
    return table;
}

static constexpr std::array<uint32_t, 256> kCrc32Table = prv_make_crc32_table();
static_assert(kCrc32Table[1] == 0x04C11DB7u, "CRC-32 table of polynomial 0x04C11DB7");

void Qx_Crc16_Init(uint8_t* high, uint8_t* low) {
    *high = 0;
    *low = 0;
}

void Qx_Crc16_Step(uint8_t* high, uint8_t* low, uint8_t nibble) {
    uint16_t state = static_cast<uint16_t>((*high << 8) | *low);
    // The state's top nibble and the input nibble pick the entry: from state 0, nibble 1 gives
    // index 1 and state 0x1021.
    uint16_t index = static_cast<uint16_t>(((state >> 12) ^ nibble) & 0x0F);
    state = static_cast<uint16_t>((state << 4) ^ kCrc16Table[index]);
    *high = static_cast<uint8_t>(state >> 8);
    *low = static_cast<uint8_t>(state);
}

void Qx_Crc16_Update(uint8_t* high, uint8_t* low, const uint8_t* data, size_t offset, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint8_t byte = data[offset + i];
        Qx_Crc16_Step(high, low, static_cast<uint8_t>(byte >> 4));
        Qx_Crc16_Step(high, low, static_cast<uint8_t>(byte & 0x0F));
    }
}

uint16_t Qx_Crc16_Value(uint8_t high, uint8_t low) { return static_cast<uint16_t>(high * 256 + low); }

uint32_t Qx_Crc32_Update(uint32_t crc, size_t length, const void* data, bool continue_crc) {
    // crc is ignored when continue_crc is false. No final inversion is applied, so a returned
    // value can be passed back as crc.
    uint32_t state = continue_crc ? crc : QX_CRC32_START;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length; ++i) {
        state = (state << 8) ^ kCrc32Table[((state >> 24) ^ bytes[i]) & 0xFF];
    }
    return state;
}

uint32_t Qx_Crc32_Compute(size_t length, const void* data) { return Qx_Crc32_Update(0, length, data, false); }
