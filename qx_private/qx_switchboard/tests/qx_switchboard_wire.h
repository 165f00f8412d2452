#pragma once
// Notification records written byte by byte in the wire format: the pieces a
// test or a benchmark puts together into a record file, header-only so that a
// test of the real simulator can write the files it hands to the watch.
#include <cstdint>
#include <string>
#include <vector>

namespace swbtest {

inline std::string Varint(uint64_t v) {
    std::string out;
    do {
        uint8_t b = v & 0x7F;
        v >>= 7;
        out.push_back(static_cast<char>(b | (v != 0 ? 0x80 : 0)));
    } while (v != 0);
    return out;
}

inline std::string Key(uint32_t field, uint32_t wire_type) { return Varint((field << 3) | wire_type); }
inline std::string VarintField(uint32_t field, uint64_t v) { return Key(field, 0) + Varint(v); }

inline std::string Fixed32Field(uint32_t field, uint32_t v) {
    std::string out = Key(field, 5);
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    return out;
}

inline std::string LenField(uint32_t field, const std::string& bytes) {
    return Key(field, 2) + Varint(bytes.size()) + bytes;
}
inline std::string Event(uint32_t id, uint32_t context) { return VarintField(1, id) + Fixed32Field(2, context); }
inline std::string Section(uint32_t id, uint32_t type, const std::string& body) {
    return Fixed32Field(1, id) + LenField(type, body);
}

inline std::string Record(uint32_t id, const std::vector<std::string>& configs,
                          const std::vector<std::string>& expressions, const std::string& version = "0.4.7") {
    std::string out = Fixed32Field(1, id) + LenField(2, version);
    for (const std::string& s : configs) {
        out += LenField(3, s);
    }
    for (const std::string& s : expressions) {
        out += LenField(4, s);
    }
    return out;
}

}  // namespace swbtest
