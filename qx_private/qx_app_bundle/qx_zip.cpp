#include "qx_private/qx_app_bundle/qx_zip.h"

#include <zlib.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

static_assert(sizeof(z_stream) <= QX_ZIP_STREAM_STORAGE, "the reader's stream storage must hold zlib's record");

namespace {

constexpr uint32_t kEocdSignature = 0x06054B50u;
constexpr uint32_t kCdhSignature = 0x02014B50u;
constexpr uint32_t kLfhSignature = 0x04034B50u;
constexpr uint16_t kFlagUtf8Names = 0x0800;
constexpr uint8_t kMadeByUnix = 3;  // high byte of "version made by"
constexpr uint32_t kUnixKindMask = 0170000;
constexpr uint32_t kUnixRegularFile = 0100000;
constexpr uint32_t kUnixFolder = 0040000;
constexpr int kRawDeflateWindowBits = -15;

// One pool for every reader of the process, so decompression never touches the
// heap. The pool itself has no lock; readers on different threads meet here.
tQxVosLazyMutex s_pool_mutex = {{}, {}, "ZipPool"};
tQxVosBytePool s_pool;
bool s_pool_created = false;

uint16_t prv_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t prv_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

z_stream* prv_stream(tQxZipReader* reader) { return reinterpret_cast<z_stream*>(reader->stream); }

voidpf prv_pool_alloc(voidpf opaque, uInt items, uInt size) {
    (void)opaque;
    const uint64_t bytes = static_cast<uint64_t>(items) * size;
    tQxVosLock lock(&s_pool_mutex);
    return s_pool_created ? Qx_Vos_ByteAllocate(&s_pool, bytes) : Z_NULL;
}

void prv_pool_free(voidpf opaque, voidpf block) {
    (void)opaque;
    tQxVosLock lock(&s_pool_mutex);
    Qx_Vos_ByteRelease(block);
}

void prv_ensure_pool() {
    tQxVosLock lock(&s_pool_mutex);
    // A pool that could not be made is tried again at the next inflate; until
    // then the decompressor finds no memory and the read fails.
    if (!s_pool_created && Qx_Vos_BytePoolCreate(&s_pool, "zlib_pool", nullptr, QX_ZIP_POOL_SIZE) == kqx_ok) {
        s_pool_created = true;
    }
}

bool prv_seek(FILE* file, uint64_t offset) { return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0; }

// Walks a member name one character at a time: refuses what could leave the
// package's folder once the name becomes a path (an absolute name, a ".."
// component, a backslash that some hosts treat as a separator, an embedded NUL,
// an empty name), what would name one file two ways (a "." or empty component),
// and what is no text (bytes that are not UTF-8, control characters), which
// would otherwise become host file names as they stand.
struct tPrvNameCheck {
    uint32_t seen;
    uint32_t component_length;
    uint32_t component_dots;
    uint8_t utf8_left;  // continuation bytes still due
    uint8_t utf8_low;   // range of the next continuation byte
    uint8_t utf8_high;
    bool unsafe;
};

// One byte of a UTF-8 sequence; false when the name stops being UTF-8 (an
// overlong form, a surrogate or a value past U+10FFFF included).
bool prv_utf8_step(tPrvNameCheck* check, uint8_t b) {
    if (check->utf8_left > 0) {
        if (b < check->utf8_low || b > check->utf8_high) {
            return false;
        }
        --check->utf8_left;
        check->utf8_low = 0x80;
        check->utf8_high = 0xBF;
        return true;
    }
    check->utf8_low = 0x80;
    check->utf8_high = 0xBF;
    if (b < 0x80) {
        return true;
    }
    if (b >= 0xC2 && b <= 0xDF) {
        check->utf8_left = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        check->utf8_left = 2;
        check->utf8_low = b == 0xE0 ? 0xA0 : 0x80;
        check->utf8_high = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        check->utf8_left = 3;
        check->utf8_low = b == 0xF0 ? 0x90 : 0x80;
        check->utf8_high = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return false;
    }
    return true;
}

// A component that ends at a slash or at the end of the name.
bool prv_component_bad(const tPrvNameCheck* check) {
    const bool dots_only = check->component_dots == check->component_length;
    return dots_only && (check->component_length == 1 || check->component_length == 2);
}

void prv_name_check_char(tPrvNameCheck* check, char c) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (check->seen == 0 && c == '/') {
        check->unsafe = true;
    }
    if (c == '\\' || b < 0x20 || b == 0x7F || !prv_utf8_step(check, b)) {
        check->unsafe = true;
    }
    if (c == '/') {
        if (check->component_length == 0 || prv_component_bad(check)) {
            check->unsafe = true;
        }
        check->component_length = 0;
        check->component_dots = 0;
    } else {
        ++check->component_length;
        if (c == '.') {
            ++check->component_dots;
        }
    }
    ++check->seen;
}

bool prv_name_check_end(const tPrvNameCheck* check) {
    // A folder's name ends in a slash, so its last component is empty.
    const bool last_bad = check->component_length > 0 && prv_component_bad(check);
    return check->seen > 0 && !check->unsafe && !last_bad && check->utf8_left == 0;
}

bool prv_name_is_safe(const char* name, uint32_t length) {
    tPrvNameCheck check = {};
    for (uint32_t i = 0; i < length; ++i) {
        prv_name_check_char(&check, name[i]);
    }
    return prv_name_check_end(&check);
}

// Reads at an absolute offset: one pread on a file that has a descriptor, so
// the stream's position (and its buffer) is left alone.
uint32_t prv_read_at(FILE* file, uint64_t offset, uint8_t* into, uint32_t want) {
    const int fd = fileno(file);
    if (fd < 0) {
        if (!prv_seek(file, offset)) {
            return 0;
        }
        return static_cast<uint32_t>(fread(into, 1, want, file));
    }
    uint32_t got = 0;
    while (got < want) {
        const ssize_t n = pread(fd, into + got, want - got, static_cast<off_t>(offset + got));
        if (n <= 0) {
            break;
        }
        got += static_cast<uint32_t>(n);
    }
    return got;
}

// Takes the distance from the local header to the data out of the header's
// bytes; false when they are not a local header.
bool prv_parse_local_header(const uint8_t* header, tQxZipEntry* entry) {
    if (prv_u32(header) != kLfhSignature) {
        return false;
    }
    entry->data_distance = QX_ZIP_LFH_SIZE + prv_u16(header + 26) + prv_u16(header + 28);
    return true;
}

// The distance from the local header to the data; false when the header is not one.
// The header is read in place, so the stream stays where the directory walk left it.
bool prv_data_distance(FILE* file, tQxZipEntry* entry) {
    if (entry->data_distance != 0) {
        return true;
    }
    uint8_t header[QX_ZIP_LFH_SIZE];
    return prv_read_at(file, entry->local_header_offset, header, sizeof(header)) == sizeof(header) &&
           prv_parse_local_header(header, entry);
}

bool prv_stored_crc_matches(FILE* file, tQxZipEntry* entry) {
    if (!prv_data_distance(file, entry)) {
        return false;
    }
    if (!prv_seek(file, static_cast<uint64_t>(entry->local_header_offset) + entry->data_distance)) {
        return false;
    }
    uLong crc = crc32(0L, Z_NULL, 0);
    uint8_t piece[QX_ZIP_CRC_PIECE];
    uint32_t left = entry->size;
    while (left > 0) {
        const uint32_t want = left < sizeof(piece) ? left : static_cast<uint32_t>(sizeof(piece));
        if (fread(piece, 1, want, file) != want) {
            return false;
        }
        crc = crc32(crc, piece, want);
        left -= want;
    }
    return static_cast<uint32_t>(crc) == entry->crc;
}

uint32_t prv_read_stored(tQxZipReader* reader, tQxZipEntry* entry, uint32_t offset, uint32_t length, void* buffer) {
    if (!prv_data_distance(reader->file, entry)) {
        return 0;
    }
    const uint64_t at = static_cast<uint64_t>(entry->local_header_offset) + entry->data_distance + offset;
    if (!prv_seek(reader->file, at)) {
        return 0;
    }
    return static_cast<uint32_t>(fread(buffer, 1, length, reader->file));
}

// Compressed input is read in large pieces into a buffer of the thread's own.
// What a call reads past the bytes inflate takes stays there for the next call
// on the same entry, so no byte is read twice. It is only a cache: when any
// other read used the buffer since, the next call reads again from the bytes
// consumed, which the entry always counts exactly.
constexpr uint32_t kInflateInput = 64 * 1024;
struct tPrvInflateInput {
    uint8_t bytes[kInflateInput];
    const tQxZipReader* reader;  // whose leftover the buffer holds
    uint32_t entry;              // local header offset of that entry
    uint32_t consumed;           // its consumed count when the leftover was kept
    const uint8_t* next;
    uint32_t avail;
};
// The thread's buffer, freed when the thread ends.
struct tPrvInputHolder {
    tPrvInflateInput* input = nullptr;
    ~tPrvInputHolder() { std::free(input); }
};
thread_local tPrvInputHolder t_input;

uint32_t prv_read_deflated(tQxZipReader* reader, tQxZipEntry* entry, uint32_t offset, uint32_t length, void* buffer) {
    prv_ensure_pool();
    z_stream* stream = prv_stream(reader);
    if (!reader->inflating) {
        std::memset(stream, 0, sizeof(*stream));
        stream->zalloc = prv_pool_alloc;
        stream->zfree = prv_pool_free;
        // A failure leaves a stream that inflate refuses, so every read gives 0.
        (void)inflateInit2(stream, kRawDeflateWindowBits);
        reader->inflating = 1;
    }
    if (offset != entry->produced) {
        return 0;
    }
    if (t_input.input == nullptr) {
        t_input.input = static_cast<tPrvInflateInput*>(std::calloc(1, sizeof(tPrvInflateInput)));
        if (t_input.input == nullptr) {
            return 0;
        }
    }
    tPrvInflateInput* input = t_input.input;
    stream->next_in = nullptr;
    stream->avail_in = 0;
    if (entry->data_distance == 0) {
        // The entry's first read: one read takes its local header and the start
        // of its data together. The header's own extra field can differ from the
        // directory's, so what the guess leaves out is read by the loop below.
        const uint32_t name_length = static_cast<uint32_t>(strnlen(entry->name, sizeof(entry->name)));
        const uint64_t guess = static_cast<uint64_t>(QX_ZIP_LFH_SIZE) + name_length + entry->compressed_size;
        const uint32_t want = guess < kInflateInput ? static_cast<uint32_t>(guess) : kInflateInput;
        const uint32_t got = prv_read_at(reader->file, entry->local_header_offset, input->bytes, want);
        if (got < QX_ZIP_LFH_SIZE || !prv_parse_local_header(input->bytes, entry)) {
            entry->data_distance = 0;
            input->reader = nullptr;
            return 0;
        }
        if (got > entry->data_distance) {
            const uint32_t avail = got - entry->data_distance;
            stream->next_in = input->bytes + entry->data_distance;
            stream->avail_in = avail < entry->compressed_size ? avail : entry->compressed_size;
        }
    } else if (input->reader == reader && input->entry == entry->local_header_offset &&
               input->consumed == entry->consumed && input->avail > 0) {
        stream->next_in = const_cast<Bytef*>(input->next);
        stream->avail_in = input->avail;
    }
    input->reader = nullptr;
    const uint64_t data = static_cast<uint64_t>(entry->local_header_offset) + entry->data_distance;
    stream->next_out = static_cast<Bytef*>(buffer);
    stream->avail_out = length;
    // When the buffer takes the rest of the entry, inflate is told so: it then
    // writes straight into the buffer without keeping a copy of the output in
    // its window.
    const bool to_end = length >= entry->size - entry->produced;
    const int flush = to_end ? Z_FINISH : Z_NO_FLUSH;
    bool failed = false;
    bool ended = false;
    for (;;) {
        if (stream->avail_in == 0) {
            const uint32_t left =
                entry->compressed_size > entry->consumed ? entry->compressed_size - entry->consumed : 0;
            const uint32_t want = left < kInflateInput ? left : kInflateInput;
            const uint32_t got = want == 0 ? 0 : prv_read_at(reader->file, data + entry->consumed, input->bytes, want);
            if (got == 0) {
                failed = true;
                break;
            }
            stream->next_in = input->bytes;
            stream->avail_in = got;
        }
        const uint32_t before = stream->avail_in;
        const int result = inflate(stream, flush);
        entry->consumed += before - stream->avail_in;
        // Finishing, inflate also answers Z_BUF_ERROR when it only ran out of
        // input: the next piece of input goes on with it.
        const bool wants_input = to_end && result == Z_BUF_ERROR && stream->avail_in == 0 && stream->avail_out > 0;
        if (result == Z_OK || wants_input) {
            // A full buffer is a finished call: asking for input again could find
            // none left while the last bytes are already out.
            if (stream->avail_out == 0) {
                break;
            }
            continue;
        }
        if (result == Z_STREAM_END) {
            ended = true;
            break;
        }
        if (result != Z_BUF_ERROR) {
            failed = true;
        }
        break;
    }
    if (!failed && !ended && stream->avail_in > 0) {
        input->reader = reader;
        input->entry = entry->local_header_offset;
        input->consumed = entry->consumed;
        input->next = stream->next_in;
        input->avail = stream->avail_in;
    }
    stream->next_in = nullptr;
    stream->avail_in = 0;
    if (failed) {
        return 0;
    }
    const uint32_t produced = length - stream->avail_out;
    if (!entry->caller_checks_crc) {
        entry->running_crc = Qx_Zip_Crc32(entry->running_crc, buffer, produced);
    }
    entry->produced += produced;
    // A corrupted member must not pass as its file: the read that completes it
    // (or ends the stream) compares the whole output with the directory's CRC.
    if (entry->produced >= entry->size || ended) {
        // The entry is done: give the decompressor back to the pool so other
        // bundles (the pool holds one) can inflate before this one closes.
        Qx_Zip_EndInflate(reader);
        if (entry->produced != entry->size || (!entry->caller_checks_crc && entry->running_crc != entry->crc)) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "zip: member %s fails its CRC or size check", entry->name);
            return 0;
        }
    }
    return produced;
}

}  // namespace

eQxStatus Qx_Zip_Open(FILE* file, tQxZipReader* reader) {
    uint8_t eocd[QX_ZIP_EOCD_SIZE];
    if (fseeko(file, -static_cast<off_t>(QX_ZIP_EOCD_SIZE), SEEK_END) != 0) {
        return kqx_invalid_param;
    }
    if (fread(eocd, 1, sizeof(eocd), file) != sizeof(eocd)) {
        return kzip_read_failed;
    }
    if (prv_u32(eocd) != kEocdSignature) {
        return kzip_not_a_zip;
    }
    const uint16_t disk = prv_u16(eocd + 4);
    const uint16_t directory_disk = prv_u16(eocd + 6);
    const uint16_t disk_entries = prv_u16(eocd + 8);
    const uint16_t total_entries = prv_u16(eocd + 10);
    if (disk != 0 || directory_disk != 0 || disk_entries != total_entries) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Unsupported feature. Disk number %d, Dir Disk Number %d, Num Entries %d",
                    disk, directory_disk, disk_entries);
        return kzip_unsupported;
    }
    std::memset(reader, 0, sizeof(*reader));
    reader->file = file;
    reader->central_directory = prv_u32(eocd + 16);
    reader->cursor = reader->central_directory;
    tQxZipEntry entry;
    // Two members of one name would install as one file (the last copy) while
    // the first is the one read as the manifest: a package says each once.
    std::unordered_set<std::string> names;
    for (;;) {
        const eQxStatus status = Qx_Zip_NextEntry(reader, &entry);
        if (status == kzip_end_of_directory) {
            return kqx_ok;
        }
        if (status != kqx_ok) {
            return status;
        }
        if (!names.insert(entry.name).second) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "zip: member \"%s\" is in the package twice", entry.name);
            return kzip_unsafe_member;
        }
        ++reader->file_count;
        reader->total_size += entry.size;
    }
}

void Qx_Zip_Rewind(tQxZipReader* reader) {
    reader->cursor = reader->central_directory;
    // A walk reads the directory as the file holds it now, not as the stream
    // buffered it on an earlier walk: what the stream kept is dropped.
    if (reader->file != nullptr) {
        fflush(reader->file);
    }
}

eQxStatus Qx_Zip_NextEntry(tQxZipReader* reader, tQxZipEntry* entry) {
    FILE* file = reader->file;
    for (;;) {
        const uint64_t at = reader->cursor;
        // The walk reads the directory in order, so the stream is usually where
        // the next header starts: asking the stream costs nothing, while even a
        // seek inside its buffer costs a system call.
        if (ftello(file) != static_cast<off_t>(at) && !prv_seek(file, at)) {
            return kqx_invalid_param;
        }
        uint8_t header[QX_ZIP_CDH_SIZE];
        if (fread(header, 1, 4, file) != 4) {
            return kzip_read_failed;
        }
        const uint32_t signature = prv_u32(header);
        if (signature == kEocdSignature) {
            return kzip_end_of_directory;
        }
        if (signature != kCdhSignature) {
            return kzip_bad_directory;
        }
        if (fread(header + 4, 1, QX_ZIP_CDH_SIZE - 4, file) != QX_ZIP_CDH_SIZE - 4) {
            return kzip_read_failed;
        }
        const uint16_t flags = prv_u16(header + 8);
        const uint16_t method = prv_u16(header + 10);
        // Encrypted, patched and data-descriptor members are not supported.
        if ((flags & ~kFlagUtf8Names) != 0 || (method != QX_ZIP_METHOD_STORED && method != QX_ZIP_METHOD_DEFLATED)) {
            return kzip_unsupported;
        }
        std::memset(entry, 0, sizeof(*entry));
        entry->method = method;
        entry->crc = prv_u32(header + 16);
        entry->compressed_size = prv_u32(header + 20);
        entry->size = prv_u32(header + 24);
        entry->local_header_offset = prv_u32(header + 42);
        const uint16_t name_length = prv_u16(header + 28);
        const uint16_t extra_length = prv_u16(header + 30);
        const uint16_t comment_length = prv_u16(header + 32);

        // The whole name is read, not only the part kept, so that nothing past
        // the kept bytes can smuggle a path component in.
        tPrvNameCheck check = {};
        char piece[QX_ZIP_CRC_PIECE];
        char last = '\0';
        uint32_t done = 0;
        while (done < name_length) {
            const uint32_t want = name_length - done < sizeof(piece) ? name_length - done : sizeof(piece);
            if (fread(piece, 1, want, file) != want) {
                return kzip_read_failed;
            }
            for (uint32_t i = 0; i < want; ++i) {
                prv_name_check_char(&check, piece[i]);
                if (done + i < QX_ZIP_ENTRY_NAME_SIZE - 1) {
                    entry->name[done + i] = piece[i];
                }
            }
            last = piece[want - 1];
            done += want;
        }
        const uint32_t kept = name_length < QX_ZIP_ENTRY_NAME_SIZE - 1 ? name_length : QX_ZIP_ENTRY_NAME_SIZE - 1;
        if (!prv_name_check_end(&check) || !prv_name_is_safe(entry->name, kept)) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "zip: refusing member name \"%s\"", entry->name);
            return kzip_unsafe_member;
        }
        const bool is_folder = last == '/';
        // An archiver on a Unix host keeps the member's mode in the top half of
        // the external attributes: a link (or a pipe, a device) would install as
        // a plain file holding its target's name.
        const uint32_t kind = (prv_u32(header + 38) >> 16) & kUnixKindMask;
        if (header[5] == kMadeByUnix && kind != 0 && kind != kUnixRegularFile && kind != kUnixFolder) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "zip: member \"%s\" is a link or special file (mode %o)", entry->name,
                        static_cast<unsigned>(kind));
            return kzip_unsupported;
        }
        // The record keeps 63 bytes: a longer file name would install under its
        // cut form, where two such names meet and the second replaces the first.
        if (!is_folder && name_length > QX_ZIP_ENTRY_NAME_SIZE - 1) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "zip: member name of %u bytes is too long (at most %u): \"%s...\"",
                        static_cast<unsigned>(name_length), static_cast<unsigned>(QX_ZIP_ENTRY_NAME_SIZE - 1),
                        entry->name);
            return kzip_name_too_long;
        }

        if (method == QX_ZIP_METHOD_STORED && !is_folder && !prv_stored_crc_matches(file, entry)) {
            return kzip_crc_mismatch;
        }
        if (method == QX_ZIP_METHOD_DEFLATED && reader->inflating) {
            if (inflateReset(prv_stream(reader)) != Z_OK) {
                return kzip_inflate_failed;
            }
        }
        reader->cursor = static_cast<uint32_t>(at + QX_ZIP_CDH_SIZE + name_length + extra_length + comment_length);
        // A short extra field and comment are read past, so the stream stays at
        // the next header (a stored file's check has moved it: that one seeks);
        // a failure here shows on the next header's read.
        const uint32_t skip = static_cast<uint32_t>(extra_length) + comment_length;
        const bool after_name = method != QX_ZIP_METHOD_STORED || is_folder;
        if (skip != 0 && skip <= sizeof(piece) && after_name) {
            (void)fread(piece, 1, skip, file);
        }
        if (!is_folder) {
            return kqx_ok;
        }
    }
}

uint32_t Qx_Zip_ReadEntry(tQxZipReader* reader, tQxZipEntry* entry, uint32_t offset, uint32_t length, void* buffer) {
    if (reader == nullptr || entry == nullptr || buffer == nullptr || offset > entry->size ||
        length > entry->size - offset) {
        return 0;
    }
    if (entry->method == QX_ZIP_METHOD_STORED) {
        return prv_read_stored(reader, entry, offset, length, buffer);
    }
    if (entry->method == QX_ZIP_METHOD_DEFLATED) {
        return prv_read_deflated(reader, entry, offset, length, buffer);
    }
    return 0;
}

bool Qx_Zip_IsSafeName(const char* name, uint32_t length) { return name != nullptr && prv_name_is_safe(name, length); }

void Qx_Zip_EndInflate(tQxZipReader* reader) {
    if (reader->inflating) {
        inflateEnd(prv_stream(reader));
        reader->inflating = 0;
    }
}

uint32_t Qx_Zip_Crc32(uint32_t crc, const void* bytes, uint32_t length) {
    return static_cast<uint32_t>(crc32(crc, static_cast<const Bytef*>(bytes), length));
}
