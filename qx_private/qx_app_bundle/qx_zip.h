#pragma once
// A minimal reader of the package archives: the central directory walked entry
// by entry, stored members read in place and deflated members inflated
// sequentially through the process's one fixed decompression pool.
#include <cstdint>
#include <cstdio>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QX_ZIP_EOCD_SIZE = 22;
constexpr uint32_t QX_ZIP_CDH_SIZE = 46;
constexpr uint32_t QX_ZIP_LFH_SIZE = 30;
constexpr uint32_t QX_ZIP_ENTRY_NAME_SIZE = 64;  // 63 bytes kept and a terminator
constexpr uint32_t QX_ZIP_INPUT_PIECE = 2048;
constexpr uint32_t QX_ZIP_CRC_PIECE = 256;
constexpr uint64_t QX_ZIP_POOL_SIZE = 44416;  // one raw inflater with its 32 KB window
constexpr uint16_t QX_ZIP_METHOD_STORED = 0;
constexpr uint16_t QX_ZIP_METHOD_DEFLATED = 8;
constexpr uint32_t QX_ZIP_STREAM_STORAGE = 128;  // room for zlib's stream record

// The reader's current entry.
struct tQxZipEntry {
    char name[QX_ZIP_ENTRY_NAME_SIZE];  // first 63 bytes of the name
    uint32_t size;                      // uncompressed
    uint32_t compressed_size;
    uint32_t local_header_offset;
    uint32_t data_distance;  // local header to data; 0 until read from the local header
    uint16_t method;
    uint32_t consumed;  // compressed bytes used so far
    uint32_t produced;  // uncompressed bytes given out so far
    uint32_t crc;       // from the central directory
    uint32_t running_crc;
    // Set by a caller that compares the output with crc itself (on another
    // thread, say): reads then check only the size of a deflated entry.
    bool caller_checks_crc;
};

struct tQxZipReader {
    FILE* file;
    uint32_t file_count;                               // entries that are not folders
    uint64_t total_size;                               // their uncompressed sizes; wide so no sum can wrap
    uint32_t central_directory;                        // offset of the first header
    uint32_t cursor;                                   // next header
    uint8_t inflating;                                 // the decompressor is set up
    alignas(8) uint8_t stream[QX_ZIP_STREAM_STORAGE];  // zlib's stream record, kept opaque here
};

// The reader's statuses, named for what they mean here; the values are the
// system's status numbers that the installer and the console report.
constexpr eQxStatus kzip_read_failed = kqx_no_resources;       // a read came up short, or no memory
constexpr eQxStatus kzip_not_a_zip = kqx_wifi_connect_failed;  // no end record where it belongs
constexpr eQxStatus kzip_unsupported = kqx_pending;            // spanned, encrypted, a link or special member
constexpr eQxStatus kzip_bad_directory = kqx_msg_not_handled;  // a directory header without its signature
constexpr eQxStatus kzip_crc_mismatch = kqx_not_found;         // a stored member's bytes are not its CRC's
constexpr eQxStatus kzip_inflate_failed = kqx_wm_hidden;       // the decompressor could not be reset
constexpr eQxStatus kzip_end_of_directory = kqx_no_registered_queue;
constexpr eQxStatus kzip_unsafe_member = kqx_busy;           // a name given twice, or one that is no safe path
constexpr eQxStatus kzip_name_too_long = kqx_not_available;  // a file name past what the record keeps

// Reads the end record and walks the directory counting files and sizes; 0 or a
// reader status (the first error of the walk).
eQxStatus Qx_Zip_Open(FILE* file, tQxZipReader* reader);
void Qx_Zip_Rewind(tQxZipReader* reader);
// The next entry that is not a folder; 0, kzip_end_of_directory at the end, or a
// reader status.
eQxStatus Qx_Zip_NextEntry(tQxZipReader* reader, tQxZipEntry* entry);
// Bytes read into buffer: 0 on any failure. Deflated entries are read strictly
// in order from offset 0, and the read that completes one checks its CRC.
uint32_t Qx_Zip_ReadEntry(tQxZipReader* reader, tQxZipEntry* entry, uint32_t offset, uint32_t length, void* buffer);
void Qx_Zip_EndInflate(tQxZipReader* reader);
// True for a name that stays inside the folder it is unpacked into: not empty,
// not absolute, no ".." component, no backslash, no NUL among its length bytes.
bool Qx_Zip_IsSafeName(const char* name, uint32_t length);
// The ZIP CRC-32 of length more bytes, going on from crc (0 to start).
uint32_t Qx_Zip_Crc32(uint32_t crc, const void* bytes, uint32_t length);
