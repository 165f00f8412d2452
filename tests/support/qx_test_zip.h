#pragma once
// Builds package archives for tests and benchmarks, member by member, with the
// faults a reader must catch on request: wrong CRCs, damaged deflate data,
// unsupported flags, archive comments, extra fields and hostile names.
#include <cstdint>
#include <string>
#include <vector>

struct QxTestZipMember {
    std::string name;
    std::string data;
    bool deflate = true;
    uint16_t flags = 0;               // general purpose flags written in both headers
    uint32_t crc_xor = 0;             // XORed into the CRC written
    bool damage_data = false;         // flips bits in the middle of the stored bytes
    int64_t declared_size = -1;       // uncompressed size written in both headers; -1: the real one
    std::string local_extra{};        // extra field of the local header
    std::string directory_extra{};    // extra field of the central directory header
    std::string directory_comment{};  // file comment of the central directory header
    uint32_t unix_mode = 0;           // a Unix mode (0120777 a link); 0: none recorded
};

// The whole archive.
std::string QxTestZip_Build(const std::vector<QxTestZipMember>& members, const std::string& comment = "");
// Writes bytes to the host file of a virtual path (folders made as needed); true on success.
bool QxTestZip_WriteVirtual(const std::string& virtual_path, const std::string& bytes);
// Raw deflate of data, as a member stores it.
std::string QxTestZip_Deflate(const std::string& data);
// n bytes of words from a small alphabet, the same for the same seed: member data
// that compresses like source code and markup do.
std::string QxTestZip_Text(size_t n, uint32_t seed);
