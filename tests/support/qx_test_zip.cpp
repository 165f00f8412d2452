/*
 * Builds ZIP archives in memory. Each member's local header and body go straight into the archive
 * while its central directory entry gathers in a second string, appended after the last member and
 * followed by the end record. Headers are written field by field, so the order of the writer calls
 * is the file layout. Other helpers store bytes under a virtual path and generate repeatable text.
 */
#include "tests/support/qx_test_zip.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"

namespace {

void prv_u16(std::string* out, uint32_t v) {
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>((v >> 8) & 0xFF));
}

// Low half first, as ZIP is little-endian: 0x04034B50 comes out as the bytes 50 4B 03 04.
void prv_u32(std::string* out, uint32_t v) {
    prv_u16(out, v & 0xFFFF);
    prv_u16(out, v >> 16);
}

}  // namespace

std::string QxTestZip_Deflate(const std::string& data) {
    z_stream stream = {};
    // Negative window bits ask zlib for raw deflate, without its own header and checksum, which is
    // the form a ZIP member holds.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case, so that the single Z_FINISH call can complete; the string is cut to
    // the real length afterwards.
    std::string out(deflateBound(&stream, data.size()) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string QxTestZip_Build(const std::vector<QxTestZipMember>& members, const std::string& comment) {
    std::string archive;
    std::string directory;
    for (const QxTestZipMember& m : members) {
        // ZIP takes the CRC over the uncompressed data, hence before deflating. An XOR value of 0
        // leaves it correct.
        const uint32_t crc =
            static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(m.data.data()), m.data.size())) ^ m.crc_xor;
        std::string body = m.deflate ? QxTestZip_Deflate(m.data) : m.data;
        if (m.damage_data && !body.empty()) {
            // One byte changes and the length stays, so sizes and offsets still agree and only the
            // content is wrong: in a body of 10 bytes it is the one at index 5. An empty body has
            // nothing to change.
            body[body.size() / 2] = static_cast<char>(body[body.size() / 2] ^ 0x5A);
        }
        const uint16_t method = m.deflate ? 8 : 0;
        // Only the uncompressed size can be misdeclared; the compressed size written is the body's
        // real length, so the next header is still found where expected.
        const uint32_t size =
            m.declared_size < 0 ? static_cast<uint32_t>(m.data.size()) : static_cast<uint32_t>(m.declared_size);
        // Must be read before the local header is appended, as the directory entry points at that
        // header's first byte.
        const uint32_t offset = static_cast<uint32_t>(archive.size());

        prv_u32(&archive, 0x04034B50);
        prv_u16(&archive, 20);
        prv_u16(&archive, m.flags);
        prv_u16(&archive, method);
        prv_u32(&archive, 0);  // time and date
        prv_u32(&archive, crc);
        prv_u32(&archive, static_cast<uint32_t>(body.size()));
        prv_u32(&archive, size);
        prv_u16(&archive, static_cast<uint32_t>(m.name.size()));
        prv_u16(&archive, static_cast<uint32_t>(m.local_extra.size()));
        archive += m.name;
        archive += m.local_extra;
        archive += body;

        prv_u32(&directory, 0x02014B50);
        // A Unix mode is kept in the external attributes' top half, by an
        // archiver that says it ran on a Unix host (the high byte, 3).
        prv_u16(&directory, m.unix_mode != 0 ? (3u << 8) | 20u : 20u);
        prv_u16(&directory, 20);
        prv_u16(&directory, m.flags);
        prv_u16(&directory, method);
        prv_u32(&directory, 0);
        prv_u32(&directory, crc);
        prv_u32(&directory, static_cast<uint32_t>(body.size()));
        prv_u32(&directory, size);
        prv_u16(&directory, static_cast<uint32_t>(m.name.size()));
        prv_u16(&directory, static_cast<uint32_t>(m.directory_extra.size()));
        prv_u16(&directory, static_cast<uint32_t>(m.directory_comment.size()));
        prv_u16(&directory, 0);                  // disk
        prv_u16(&directory, 0);                  // internal attributes
        // The shift puts the mode in the top half: 0120777 is 0xA1FF and becomes 0xA1FF0000.
        prv_u32(&directory, m.unix_mode << 16);  // external attributes
        prv_u32(&directory, offset);
        directory += m.name;
        directory += m.directory_extra;
        directory += m.directory_comment;
    }
    const uint32_t directory_offset = static_cast<uint32_t>(archive.size());
    archive += directory;
    prv_u32(&archive, 0x06054B50);
    prv_u16(&archive, 0);
    prv_u16(&archive, 0);
    // The member count appears twice: entries on this disk, then entries in total, equal in a
    // single-disk archive.
    prv_u16(&archive, static_cast<uint32_t>(members.size()));
    prv_u16(&archive, static_cast<uint32_t>(members.size()));
    prv_u32(&archive, static_cast<uint32_t>(directory.size()));
    prv_u32(&archive, directory_offset);
    prv_u16(&archive, static_cast<uint32_t>(comment.size()));
    archive += comment;
    return archive;
}

bool QxTestZip_WriteVirtual(const std::string& virtual_path, const std::string& bytes) {
    char host[kQxVfsHostPathMax] = {};
    if (Qx_Vfs_ResolveHostPath(virtual_path.c_str(), host, nullptr) != kqx_ok || host[0] == '\0') {
        return false;
    }
    std::error_code ec;
    // The error code is not looked at: if the folder could not be made, the open below fails and
    // the result is false.
    std::filesystem::create_directories(std::filesystem::path(host).parent_path(), ec);
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string QxTestZip_Text(size_t n, uint32_t seed) {
    std::string s;
    s.reserve(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // The higher bits are used because the low bits of such a generator repeat after short
        // periods. 19 is the number of characters in the alphabet, so the string's terminating
        // zero is never picked.
        s += static_cast<char>(" etaoinshrdlu{}();\n"[(x >> 16) % 19]);
    }
    return s;
}
