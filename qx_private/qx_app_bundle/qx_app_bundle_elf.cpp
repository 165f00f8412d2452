#include "qx_private/qx_app_bundle/qx_app_bundle_elf.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qxutil_app_info.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

static constexpr char kQxSource[] = "qx_app_bundle_elf.cpp";
static constexpr uint16_t kPrvMachineArm = 40;
static constexpr uint32_t kPrvProcessorSpecific = 0x70000000u;
static constexpr uint32_t kPrvHighestStandardType = 6;
static constexpr uint32_t kPrvOpenBundles = 8;
static constexpr uint32_t kPrvDriverEndValue = 255;
static constexpr uint32_t kPrvStoresRecord = sizeof(tQxAppStoresSpec);
static constexpr uint32_t kPrvPermissionsRecord = sizeof(tQxPermissionSet);
static constexpr uint32_t kPrvClusterSection = 65;
static constexpr char kPrvDriverPrefix[] = ".driverfw.";

// The sections the reduced image keeps, in this order.
static const std::array<const char*, 15> s_kept_sections = {
    ".ARM.attributes",
    ".appuuid",
    ".bid",
    ".debug_build_time",
    ".debug_git_commit",
    ".i18n.en_us.dispname",
    ".i18n.locales",
    ".i18n.numlocales",
    ".i18n.univ",
    ".iconfile",
    ".name",
    ".product_id",
    ".sdkDeviceApiVersion",
    ".type",
    ".version",
};

// ---------------------------------------------------------------------------
// Reader state of the open ELF bundles. The bundle record has no room for it,
// so it is kept here by the bundle's address; "AppBundleElf" guards the table.

namespace {
struct tPrvSlot {
    const tQxAppBundle* bundle;
    tQxAppBundleElfReader reader;
};
}  // namespace

static std::once_flag s_mutex_once;
static tQxVosMutex s_mutex;
static std::array<tPrvSlot, kPrvOpenBundles> s_slots{};

static void prv_lock() {
    std::call_once(s_mutex_once,
                   [] { QX_CHECK_AT(Qx_Vos_MutexCreate(&s_mutex, "AppBundleElf") == kqx_ok, kQxSource, 1); });
    QX_CHECK_AT(Qx_Vos_MutexLock(&s_mutex, QX_VOS_WAIT_FOREVER) == kqx_ok, kQxSource, 2);
}
static void prv_unlock() { QX_CHECK_AT(Qx_Vos_MutexUnlock(&s_mutex) == kqx_ok, kQxSource, 3); }
using tPrvLock = tQxVosCallsLock<prv_lock, prv_unlock>;

tQxAppBundleElfReader* Qx_AppBundleElf_Reader(const tQxAppBundle* bundle) {
    if (bundle == nullptr || bundle->type != kqx_app_bundle_type_elf) {
        return nullptr;
    }
    tPrvLock lock;
    for (tPrvSlot& slot : s_slots) {
        if (slot.bundle == bundle) {
            return &slot.reader;
        }
    }
    return nullptr;
}

static tQxAppBundleElfReader* prv_take_slot(const tQxAppBundle* bundle) {
    tPrvLock lock;
    tPrvSlot* free_slot = nullptr;
    for (tPrvSlot& slot : s_slots) {
        if (slot.bundle == bundle) {
            free_slot = &slot;
            break;
        }
        if (slot.bundle == nullptr && free_slot == nullptr) {
            free_slot = &slot;
        }
    }
    if (free_slot == nullptr) {
        return nullptr;
    }
    free_slot->bundle = bundle;
    free_slot->reader = tQxAppBundleElfReader{};
    return &free_slot->reader;
}

static void prv_release_slot(const tQxAppBundle* bundle) {
    tPrvLock lock;
    for (tPrvSlot& slot : s_slots) {
        if (slot.bundle == bundle) {
            slot = tPrvSlot{};
        }
    }
}

// ---------------------------------------------------------------------------
// Reading

static uint32_t prv_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

static uint16_t prv_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Every position is checked against the bundle and the 128 MiB bound first.
static bool prv_inside(const tQxAppBundle* bundle, uint64_t position, uint64_t length) {
    return position <= QX_ELF_MAX_POSITION && length <= QX_ELF_MAX_POSITION &&
           position + length <= QX_ELF_MAX_POSITION && position + length <= bundle->length;
}

static bool prv_read_at(const tQxAppBundle* bundle, FILE* file, uint64_t position, uint64_t length, void* buffer) {
    if (!prv_inside(bundle, position, length) || file == nullptr) {
        return false;
    }
    if (length == 0) {
        return true;
    }
    if (fseeko(file, static_cast<off_t>(bundle->offset + position), SEEK_SET) != 0) {
        return false;
    }
    return fread(buffer, 1, static_cast<size_t>(length), file) == length;
}

static bool prv_read_section_header(const tQxAppBundle* bundle, const tQxAppBundleElfReader* reader, FILE* file,
                                    uint32_t index, tQxElfSectionHeader* section) {
    const uint64_t position =
        static_cast<uint64_t>(reader->section_table_offset) + static_cast<uint64_t>(index) * QX_ELF_SECTION_HEADER_SIZE;
    return prv_read_at(bundle, file, position, sizeof(*section), section);
}

static bool prv_read_program_header(const tQxAppBundle* bundle, const tQxAppBundleElfReader* reader, uint32_t index,
                                    tQxElfProgramHeader* header) {
    const uint64_t position =
        static_cast<uint64_t>(reader->program_table_offset) + static_cast<uint64_t>(index) * QX_ELF_PROGRAM_HEADER_SIZE;
    return prv_read_at(bundle, bundle->file, position, sizeof(*header), header);
}

static bool prv_valid_header(const tQxElfHeader& header) {
    static const uint8_t magic[4] = {0x7F, 'E', 'L', 'F'};
    if (memcmp(header.e_ident, magic, 4) != 0 || header.e_ident[4] != 1 || header.e_ident[5] != 1) {
        return false;
    }
    if ((header.e_type != 0 && header.e_type != 2) || header.e_machine != kPrvMachineArm) {
        return false;
    }
    if (header.e_shoff == 0 || header.e_shnum == 0 || header.e_shoff > QX_ELF_MAX_POSITION) {
        return false;
    }
    if (header.e_shstrndx == 0 || header.e_shstrndx == 0xFFFF || header.e_shentsize != QX_ELF_SECTION_HEADER_SIZE) {
        return false;
    }
    if ((header.e_phoff != 0 || header.e_phnum != 0) &&
        (header.e_phentsize != QX_ELF_PROGRAM_HEADER_SIZE || header.e_phoff > QX_ELF_MAX_POSITION)) {
        return false;
    }
    return true;
}

static bool prv_valid_loadable(const tQxAppBundle* bundle, const tQxElfProgramHeader& header) {
    if (header.p_offset < QX_ELF_HEADER_SIZE || !prv_inside(bundle, header.p_offset, header.p_filesz)) {
        return false;
    }
    const uint32_t align = header.p_align;
    if (align <= 1) {
        return true;
    }
    if ((align & (align - 1)) != 0) {
        return false;
    }
    return header.p_offset % align == header.p_vaddr % align;
}

eQxStatus Qx_AppBundleElf_Open(tQxAppBundle* bundle) {
    if (bundle == nullptr || bundle->file == nullptr) {
        return kqx_invalid_param;
    }
    bundle->type = kqx_app_bundle_type_elf;
    tQxAppBundleElfReader* reader = prv_take_slot(bundle);
    if (reader == nullptr) {
        return kqx_no_resources;
    }
    eQxStatus status = kqx_ok;
    tQxElfHeader header{};
    if (bundle->length < QX_ELF_HEADER_SIZE || !prv_read_at(bundle, bundle->file, 0, sizeof(header), &header)) {
        status = kqx_error;
    } else if (!prv_valid_header(header)) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Failed to process ELF header, invalid header detected");
        status = kqx_object_unavailable;
    }
    if (status == kqx_ok) {
        reader->section_table_offset = header.e_shoff;
        reader->section_header_size = header.e_shentsize;
        reader->section_count = header.e_shnum;
        reader->program_table_offset = header.e_phoff;
        reader->program_header_size = header.e_phentsize;
        reader->program_header_count = header.e_phnum;
        reader->program_cursor = -1;
        reader->section_cursor = -1;
        if (!prv_read_section_header(bundle, reader, bundle->file, header.e_shstrndx, &reader->names_header)) {
            status = kqx_error;
        } else if (reader->names_header.sh_type != kqx_elf_sht_strtab) {
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Failed to validate elf header type");
            status = kqx_object_unavailable;
        }
    }
    if (status == kqx_ok && reader->program_header_count == 0) {
        reader->all_cached = 1;
    } else if (status == kqx_ok) {
        bool loadable = false;
        for (uint32_t i = 0; i < reader->program_header_count && status == kqx_ok; ++i) {
            tQxElfProgramHeader program{};
            if (!prv_read_program_header(bundle, reader, i, &program)) {
                Qx_DebugLog(kQxDebugLogLevel_Debug, "Failed to read elf program header");
                status = kqx_error;
                break;
            }
            if (i < QX_ELF_CACHED_PROGRAM_HEADERS) {
                reader->cached[i] = program;
                reader->cached_count = i + 1;
            }
            if (program.p_type > kPrvHighestStandardType && program.p_type < kPrvProcessorSpecific) {
                status = kqx_object_unavailable;
            } else if (program.p_type == kqx_elf_pt_load) {
                if (!prv_valid_loadable(bundle, program)) {
                    status = kqx_object_unavailable;
                }
                loadable = true;
            }
        }
        reader->all_cached = reader->program_header_count <= QX_ELF_CACHED_PROGRAM_HEADERS ? 1 : 0;
        if (status == kqx_ok && !loadable) {
            Qx_DebugLog(kQxDebugLogLevel_Debug, "no loadable section start found");
            status = kqx_object_unavailable;
        }
    }
    if (status != kqx_ok) {
        prv_release_slot(bundle);
    }
    return status;
}

eQxStatus Qx_AppBundleElf_OpenPath(const char* path, uint32_t offset, uint32_t max_length, tQxAppBundle* bundle) {
    const eQxStatus opened = Qx_AppBundle_OpenFile(path, offset, max_length, bundle);
    if (opened != kqx_ok) {
        return opened;
    }
    FILE* file = bundle->file;
    const eQxStatus status = Qx_AppBundleElf_Open(bundle);
    if (status != kqx_ok) {
        Qx_Vfs_Fclose(file);
        memset(bundle, 0, sizeof(*bundle));
    }
    return status;
}

eQxStatus Qx_AppBundleElf_Close(tQxAppBundle* bundle) {
    if (bundle == nullptr) {
        return kqx_invalid_param;
    }
    tQxAppBundleElfReader* reader = Qx_AppBundleElf_Reader(bundle);
    if (reader != nullptr && reader->streams[0] != nullptr) {
        Qx_AppBundleElf_CloseSectionStreams(bundle);
    }
    prv_release_slot(bundle);
    return kqx_ok;
}

// ---------------------------------------------------------------------------
// Sections

static eQxStatus prv_reader(tQxAppBundle* bundle, tQxAppBundleElfReader** reader) {
    *reader = Qx_AppBundleElf_Reader(bundle);
    return *reader == nullptr ? kqx_error : kqx_ok;
}

// The offset of name in the section-name table.
static bool prv_find_name(tQxAppBundle* bundle, const tQxAppBundleElfReader* reader, const char* name, uint8_t* buffer,
                          uint32_t* found) {
    const uint32_t table_size = reader->names_header.sh_size;
    const uint32_t piece_max = QX_ELF_SEARCH_BUFFER - 1;
    uint32_t position = 0;
    while (position < table_size) {
        const uint32_t piece = table_size - position < piece_max ? table_size - position : piece_max;
        if (!prv_read_at(bundle, bundle->file, static_cast<uint64_t>(reader->names_header.sh_offset) + position, piece,
                         buffer)) {
            return false;
        }
        buffer[piece] = '\0';
        uint32_t start = 0;
        bool cut = false;
        while (start < piece) {
            const uint8_t* end = static_cast<const uint8_t*>(memchr(buffer + start, '\0', piece - start));
            if (end == nullptr && position + piece < table_size && start > 0) {
                cut = true;  // this string goes on in the next piece
                break;
            }
            if (strncmp(reinterpret_cast<const char*>(buffer + start), name, QX_ELF_SECTION_NAME_MAX) == 0) {
                *found = position + start;
                return true;
            }
            if (end == nullptr) {
                start = piece;
                break;
            }
            start = static_cast<uint32_t>(end - buffer) + 1;
        }
        position += cut ? start : piece;
    }
    return false;
}

eQxStatus Qx_AppBundleElf_FindSection(tQxAppBundle* bundle, const char* name, tQxElfSectionHeader* section) {
    if (bundle == nullptr || name == nullptr || section == nullptr) {
        return kqx_invalid_param;
    }
    if (strlen(name) >= QX_ELF_SECTION_NAME_MAX) {
        return kqx_no_resources;
    }
    tQxAppBundleElfReader* reader = nullptr;
    if (prv_reader(bundle, &reader) != kqx_ok) {
        return kqx_error;
    }
    auto* buffer = static_cast<uint8_t*>(malloc(QX_ELF_SEARCH_BUFFER));
    QX_CHECK_AT(buffer != nullptr, kQxSource, __LINE__);
    uint32_t wanted = 0;
    eQxStatus status = kqx_kv_key_not_found;
    if (name[0] == '\0' || prv_find_name(bundle, reader, name, buffer, &wanted)) {
        const uint32_t batch_max = QX_ELF_SEARCH_BUFFER / QX_ELF_SECTION_HEADER_SIZE;
        for (uint32_t first = 0; first < reader->section_count && status == kqx_kv_key_not_found; first += batch_max) {
            const uint32_t batch =
                reader->section_count - first < batch_max ? reader->section_count - first : batch_max;
            const uint64_t position = static_cast<uint64_t>(reader->section_table_offset) +
                                      static_cast<uint64_t>(first) * QX_ELF_SECTION_HEADER_SIZE;
            if (!prv_read_at(bundle, bundle->file, position, static_cast<uint64_t>(batch) * QX_ELF_SECTION_HEADER_SIZE,
                             buffer)) {
                status = kqx_error;
                break;
            }
            for (uint32_t i = 0; i < batch; ++i) {
                tQxElfSectionHeader candidate;
                memcpy(&candidate, buffer + i * QX_ELF_SECTION_HEADER_SIZE, sizeof(candidate));
                if (candidate.sh_name == wanted && candidate.sh_type != kqx_elf_sht_null) {
                    *section = candidate;
                    status = kqx_ok;
                    break;
                }
            }
        }
    }
    free(buffer);
    return status;
}

eQxStatus Qx_AppBundleElf_GetSectionSize(const tQxElfSectionHeader* section, uint32_t* size) {
    if (section == nullptr || size == nullptr) {
        return kqx_invalid_param;
    }
    *size = section->sh_type == kqx_elf_sht_null || section->sh_type == kqx_elf_sht_nobits ? 0 : section->sh_size;
    return kqx_ok;
}

eQxStatus Qx_AppBundleElf_ReadSectionRange(tQxAppBundle* bundle, const tQxElfSectionHeader* section, uint32_t offset,
                                           uint32_t length, void* buffer) {
    if (bundle == nullptr || section == nullptr || (buffer == nullptr && length != 0)) {
        return kqx_invalid_param;
    }
    uint32_t size = 0;
    Qx_AppBundleElf_GetSectionSize(section, &size);
    const uint64_t end = static_cast<uint64_t>(offset) + length;
    if (offset > QX_ELF_MAX_POSITION || length > QX_ELF_MAX_POSITION || end > QX_ELF_MAX_POSITION ||
        size > QX_ELF_MAX_POSITION || offset >= size || end > size) {
        return kqx_invalid_param;
    }
    const uint64_t position = static_cast<uint64_t>(section->sh_offset) + offset;
    if (!prv_inside(bundle, position, length)) {
        return kqx_invalid_param;
    }
    return prv_read_at(bundle, bundle->file, position, length, buffer) ? kqx_ok : kqx_error;
}

eQxStatus Qx_AppBundleElf_ReadSection(tQxAppBundle* bundle, const tQxElfSectionHeader* section, void* buffer) {
    uint32_t size = 0;
    if (Qx_AppBundleElf_GetSectionSize(section, &size) != kqx_ok) {
        return kqx_invalid_param;
    }
    if (size == 0) {
        return kqx_ok;
    }
    return Qx_AppBundleElf_ReadSectionRange(bundle, section, 0, size, buffer);
}

// ---------------------------------------------------------------------------
// Segments

eQxStatus Qx_AppBundleElf_RewindSegments(tQxAppBundle* bundle) {
    tQxAppBundleElfReader* reader = nullptr;
    if (prv_reader(bundle, &reader) != kqx_ok) {
        return kqx_error;
    }
    reader->program_cursor = -1;
    return kqx_ok;
}

eQxStatus Qx_AppBundleElf_NextSegment(tQxAppBundle* bundle, tQxElfProgramHeader* segment) {
    tQxAppBundleElfReader* reader = nullptr;
    if (segment == nullptr) {
        return kqx_invalid_param;
    }
    if (prv_reader(bundle, &reader) != kqx_ok) {
        return kqx_error;
    }
    while (reader->program_cursor + 1 < static_cast<int32_t>(reader->program_header_count)) {
        const uint32_t index = static_cast<uint32_t>(++reader->program_cursor);
        tQxElfProgramHeader header{};
        if (index < reader->cached_count) {
            header = reader->cached[index];
        } else if (!prv_read_program_header(bundle, reader, index, &header)) {
            return kqx_error;
        }
        if (header.p_type == kqx_elf_pt_load) {
            *segment = header;
            return kqx_ok;
        }
    }
    reader->program_cursor = reader->program_header_count;
    return kqx_msg_handled;
}

eQxStatus Qx_AppBundleElf_ReadSegment(tQxAppBundle* bundle, const tQxElfProgramHeader* segment, uint32_t offset,
                                      uint32_t length, void* buffer) {
    if (bundle == nullptr || segment == nullptr || (buffer == nullptr && length != 0)) {
        return kqx_invalid_param;
    }
    const uint64_t end = static_cast<uint64_t>(offset) + length;
    if (end > segment->p_filesz) {
        return kqx_invalid_param;
    }
    const uint64_t position = static_cast<uint64_t>(segment->p_offset) + offset;
    if (!prv_inside(bundle, position, length)) {
        return kqx_invalid_param;
    }
    return prv_read_at(bundle, bundle->file, position, length, buffer) ? kqx_ok : kqx_error;
}

// ---------------------------------------------------------------------------
// Section streams and the walks over them

eQxStatus Qx_AppBundleElf_OpenSectionStreams(tQxAppBundle* bundle) {
    tQxAppBundleElfReader* reader = nullptr;
    if (prv_reader(bundle, &reader) != kqx_ok || bundle->path == nullptr) {
        return kqx_error;
    }
    QX_CHECK_AT(reader->streams[0] == nullptr && reader->streams[1] == nullptr, kQxSource, 462);
    reader->streams[0] = Qx_Vfs_Fopen(bundle->path, "rb");
    reader->streams[1] = Qx_Vfs_Fopen(bundle->path, "rb");
    reader->section_cursor = -1;
    if (reader->streams[0] == nullptr || reader->streams[1] == nullptr) {
        Qx_AppBundleElf_CloseSectionStreams(bundle);
        return kqx_error;
    }
    return kqx_ok;
}

eQxStatus Qx_AppBundleElf_CloseSectionStreams(tQxAppBundle* bundle) {
    tQxAppBundleElfReader* reader = nullptr;
    if (prv_reader(bundle, &reader) != kqx_ok) {
        return kqx_error;
    }
    for (FILE*& stream : reader->streams) {
        if (stream != nullptr) {
            Qx_Vfs_Fclose(stream);
            stream = nullptr;
        }
    }
    reader->section_cursor = -1;
    return kqx_ok;
}

// Parses the driver firmware record of a section (see the record's tags).
static eQxStatus prv_parse_driver(tQxAppBundle* bundle, const tQxElfSectionHeader& section, tQxElfDriverInfo* info) {
    memset(info, 0, sizeof(*info));
    uint8_t word[4];
    eQxStatus status = Qx_AppBundleElf_ReadSectionRange(bundle, &section, 0, sizeof(word), word);
    if (status != kqx_ok) {
        return status == kqx_invalid_param ? kqx_error : status;
    }
    const uint32_t total = prv_u32(word);
    if (total <= 4) {
        return kqx_kv_key_not_found;  // no record in this section
    }
    const uint32_t area_length = total - 4;
    std::vector<uint8_t> area;
    if (area_length > QX_ELF_MAX_POSITION) {
        return kqx_invalid_param;
    }
    area.resize(area_length);
    status = Qx_AppBundleElf_ReadSectionRange(bundle, &section, 4, area_length, area.data());
    if (status != kqx_ok) {
        return status == kqx_invalid_param ? kqx_error : status;
    }
    info->end_position = section.sh_offset + total;
    for (uint32_t position = 0; position + 6 <= area_length; position += 6) {
        const uint16_t tag = prv_u16(&area[position]);
        const uint32_t value = prv_u32(&area[position + 2]);
        switch (tag) {
            case 0: return value == kPrvDriverEndValue ? kqx_ok : kqx_bundle_malformed_value;
            case 1: info->tag1_value = value; break;
            case 2: {
                const uint32_t k = value & 0xFFFF;
                if (k + 6 > area_length) {
                    return kqx_object_unavailable;
                }
                info->tag2_value = prv_u32(&area[k]);
                info->tag2_half = prv_u16(&area[k + 4]);
                break;
            }
            case 3: info->tag3_value = value; break;
            case 4: {
                const uint32_t p = value & 0xFFFF;
                const uint32_t n = value >> 16;
                if (n > QX_ELF_DRIVER_DATA_MAX) {
                    return kqx_no_resources;
                }
                if (p + n > area_length) {
                    return kqx_object_unavailable;
                }
                memcpy(info->data, &area[p], n);
                info->data_length = static_cast<uint16_t>(n);
                break;
            }
            case 5: info->tag5_value = value; break;
            case 6: info->tag6_value = static_cast<uint8_t>(value & 0xFF); break;
            default: break;
        }
    }
    return kqx_error;
}

eQxStatus Qx_AppBundleElf_GetDriverInfo(tQxAppBundle* bundle, tQxElfDriverInfo* info) {
    if (bundle == nullptr || info == nullptr) {
        return kqx_invalid_param;
    }
    tQxElfSectionHeader section{};
    const eQxStatus status = Qx_AppBundleElf_FindSection(bundle, ".driverfw.0.", &section);
    if (status != kqx_ok) {
        memset(info, 0, sizeof(*info));
        return status;
    }
    return prv_parse_driver(bundle, section, info);
}

// The name of a section from the name table, at most 127 characters.
static bool prv_section_name(tQxAppBundle* bundle, const tQxAppBundleElfReader* reader,
                             const tQxElfSectionHeader& section, char* name) {
    memset(name, 0, QX_ELF_SECTION_NAME_MAX);
    const uint32_t table_size = reader->names_header.sh_size;
    if (section.sh_name >= table_size) {
        return false;
    }
    const uint32_t room = table_size - section.sh_name;
    const uint32_t length = room < QX_ELF_SECTION_NAME_MAX - 1 ? room : QX_ELF_SECTION_NAME_MAX - 1;
    return prv_read_at(bundle, bundle->file, static_cast<uint64_t>(reader->names_header.sh_offset) + section.sh_name,
                       length, name);
}

typedef bool (*tPrvSectionMatch)(const char* name);

// Moves the section cursor to the next section whose name matches.
static bool prv_next_section(tQxAppBundle* bundle, tPrvSectionMatch match, tQxElfSectionHeader* section, char* name) {
    tQxAppBundleElfReader* reader = nullptr;
    if (prv_reader(bundle, &reader) != kqx_ok) {
        return false;
    }
    FILE* headers = reader->streams[0] != nullptr ? reader->streams[0] : bundle->file;
    while (reader->section_cursor + 1 < static_cast<int32_t>(reader->section_count)) {
        const uint32_t index = static_cast<uint32_t>(++reader->section_cursor);
        if (!prv_read_section_header(bundle, reader, headers, index, section)) {
            return false;
        }
        if (section->sh_type != kqx_elf_sht_null && prv_section_name(bundle, reader, *section, name) && match(name)) {
            return true;
        }
    }
    return false;
}

static bool prv_is_other_driver(const char* name) {
    const size_t prefix = sizeof(kPrvDriverPrefix) - 1;
    return strncmp(name, kPrvDriverPrefix, prefix) == 0 && strncmp(name + prefix, "0.", 2) != 0;
}

static bool prv_is_app_record(const char* name) { return strncmp(name, ".a.", 3) == 0 && name[3] != '*'; }

uint32_t Qx_AppBundleElf_NextDriver(tQxAppBundle* bundle, tQxElfDriverInfo* info, tQxElfSectionHeader* section,
                                    char* name, uint32_t size) {
    if (bundle == nullptr || info == nullptr || section == nullptr) {
        return 0;
    }
    char found[QX_ELF_SECTION_NAME_MAX];
    if (!prv_next_section(bundle, prv_is_other_driver, section, found)) {
        return 0;
    }
    if (name != nullptr && size > 0) {
        snprintf(name, size, "%s", found + sizeof(kPrvDriverPrefix) - 1);
    }
    prv_parse_driver(bundle, *section, info);
    return 1;
}

uint32_t Qx_AppBundleElf_NextAppRecord(tQxAppBundle* bundle, tQxElfDriverInfo* info) {
    if (bundle == nullptr || info == nullptr) {
        return 0;
    }
    tQxElfSectionHeader section{};
    char found[QX_ELF_SECTION_NAME_MAX];
    if (!prv_next_section(bundle, prv_is_app_record, &section, found)) {
        return 0;
    }
    prv_parse_driver(bundle, section, info);
    return 1;
}

// ---------------------------------------------------------------------------
// Section accessors

// A section of exactly size bytes.
static eQxStatus prv_read_exact(tQxAppBundle* bundle, const char* name, uint32_t size, void* out) {
    tQxElfSectionHeader section{};
    eQxStatus status = Qx_AppBundleElf_FindSection(bundle, name, &section);
    if (status != kqx_ok) {
        return status;
    }
    uint32_t actual = 0;
    Qx_AppBundleElf_GetSectionSize(&section, &actual);
    if (actual != size) {
        return kqx_no_resources;
    }
    return Qx_AppBundleElf_ReadSection(bundle, &section, out) == kqx_ok ? kqx_ok : kqx_error;
}

// A section of at most size bytes; one without data reads as empty.
static eQxStatus prv_read_at_most(tQxAppBundle* bundle, const char* name, uint32_t size, void* out,
                                  uint32_t* got = nullptr) {
    tQxElfSectionHeader section{};
    eQxStatus status = Qx_AppBundleElf_FindSection(bundle, name, &section);
    if (status != kqx_ok) {
        return status;
    }
    uint32_t actual = 0;
    Qx_AppBundleElf_GetSectionSize(&section, &actual);
    if (actual > size) {
        return kqx_no_resources;
    }
    if (got != nullptr) {
        *got = actual;
    }
    return Qx_AppBundleElf_ReadSection(bundle, &section, out) == kqx_ok ? kqx_ok : kqx_error;
}

// Text sections: the caller's buffer always ends with a terminator.
static eQxStatus prv_read_text(tQxAppBundle* bundle, const char* name, uint32_t section_max, char* out,
                               uint32_t out_size) {
    memset(out, 0, out_size);
    std::vector<char> text(section_max + 1, '\0');
    const eQxStatus status = prv_read_at_most(bundle, name, section_max, text.data());
    if (status == kqx_ok) {
        memcpy(out, text.data(), out_size - 1);
    }
    return status;
}

eQxStatus Qx_AppBundleElf_GetName(tQxAppBundle* bundle, char* name) {
    if (name == nullptr) {
        return kqx_invalid_param;
    }
    return prv_read_text(bundle, ".name", QX_APP_BUNDLE_NAME_SIZE, name, QX_APP_BUNDLE_NAME_SIZE);
}

eQxStatus Qx_AppBundleElf_GetUuid(tQxAppBundle* bundle, uint8_t* uuid) {
    if (uuid == nullptr) {
        return kqx_invalid_param;
    }
    const eQxStatus status = prv_read_exact(bundle, ".appuuid", 16, uuid);
    if (status != kqx_kv_key_not_found && status != kqx_no_resources) {
        return status;
    }
    uint8_t id[4];
    const eQxStatus legacy = prv_read_exact(bundle, ".qxid", sizeof(id), id);
    if (legacy != kqx_ok) {
        return legacy;
    }
    return Qxutil_AppInfo_AppIdToUuid(prv_u32(id), uuid);
}

eQxStatus Qx_AppBundleElf_GetVersion(tQxAppBundle* bundle, tQxAppVersion* version) {
    if (version == nullptr) {
        return kqx_invalid_param;
    }
    return prv_read_exact(bundle, ".version", sizeof(*version), version);
}

eQxStatus Qx_AppBundleElf_GetRevision(tQxAppBundle* bundle, uint32_t* revision) {
    if (revision == nullptr) {
        return kqx_invalid_param;
    }
    const eQxStatus status = prv_read_exact(bundle, ".brev", sizeof(*revision), revision);
    if (status == kqx_kv_key_not_found || status == kqx_no_resources) {
        *revision = 0;
        return kqx_ok;
    }
    return status;
}

eQxStatus Qx_AppBundleElf_GetBuildId(tQxAppBundle* bundle, uint64_t* build_id) {
    if (build_id == nullptr) {
        return kqx_invalid_param;
    }
    const eQxStatus status = prv_read_exact(bundle, ".buildid", sizeof(*build_id), build_id);
    if (status != kqx_kv_key_not_found && status != kqx_no_resources) {
        return status;
    }
    tQxAppVersion version{};
    const eQxStatus versioned = Qx_AppBundleElf_GetVersion(bundle, &version);
    if (versioned != kqx_ok) {
        return versioned;
    }
    *build_id =
        (static_cast<uint64_t>(version.major) << 32) | (static_cast<uint64_t>(version.minor) << 16) | version.patch;
    return kqx_ok;
}

eQxStatus Qx_AppBundleElf_GetType(tQxAppBundle* bundle, uint32_t* type) {
    if (type == nullptr) {
        return kqx_invalid_param;
    }
    uint8_t byte = 0;
    const eQxStatus status = prv_read_exact(bundle, ".type", 1, &byte);
    if (status == kqx_ok) {
        *type = byte;
    }
    return status;
}

// A one-byte flag whose section may be missing (then 0).
static eQxStatus prv_read_flag(tQxAppBundle* bundle, const char* name, uint8_t* flag) {
    if (flag == nullptr) {
        return kqx_invalid_param;
    }
    const eQxStatus status = prv_read_exact(bundle, name, 1, flag);
    if (status == kqx_kv_key_not_found) {
        *flag = 0;
        return kqx_ok;
    }
    return status;
}

eQxStatus Qx_AppBundleElf_IsJsApp(tQxAppBundle* bundle, uint8_t* flag) {
    return prv_read_flag(bundle, ".isjsapp", flag);
}

eQxStatus Qx_AppBundleElf_IsLocaleIndependent(tQxAppBundle* bundle, uint8_t* flag) {
    return prv_read_flag(bundle, ".i18n.univ", flag);
}

eQxStatus Qx_AppBundleElf_GetBid(tQxAppBundle* bundle, uint8_t* bid) {
    if (bid == nullptr) {
        return kqx_invalid_param;
    }
    return prv_read_exact(bundle, ".bid", 1, bid);
}

eQxStatus Qx_AppBundleElf_GetProductId(tQxAppBundle* bundle, uint8_t* product_id) {
    if (product_id == nullptr) {
        return kqx_invalid_param;
    }
    *product_id = 0;
    return prv_read_at_most(bundle, ".product_id", 1, product_id);
}

eQxStatus Qx_AppBundleElf_GetLocaleCount(tQxAppBundle* bundle, uint32_t* count) {
    if (count == nullptr) {
        return kqx_invalid_param;
    }
    return prv_read_exact(bundle, ".i18n.numlocales", sizeof(*count), count);
}

eQxStatus Qx_AppBundleElf_GetLocales(tQxAppBundle* bundle, uint32_t count, uint32_t* codes) {
    if (codes == nullptr && count != 0) {
        return kqx_invalid_param;
    }
    if (count > QX_ELF_MAX_POSITION / 4) {
        return kqx_no_resources;
    }
    return prv_read_exact(bundle, ".i18n.locales", count * 4, codes);
}

eQxStatus Qx_AppBundleElf_GetDisplayName(tQxAppBundle* bundle, uint32_t locale, char* name) {
    if (name == nullptr) {
        return kqx_invalid_param;
    }
    char section[32];
    snprintf(section, sizeof(section), ".i18n.%c%c_%c%c.dispname", static_cast<char>(locale >> 24),
             static_cast<char>(locale >> 16), static_cast<char>(locale >> 8), static_cast<char>(locale));
    return prv_read_text(bundle, section, QX_APP_BUNDLE_NAME_SIZE, name, QX_APP_BUNDLE_NAME_SIZE);
}

eQxStatus Qx_AppBundleElf_GetComponents(tQxAppBundle* bundle, tQxAppComponent* components, uint32_t* count) {
    if (components == nullptr || count == nullptr) {
        return kqx_invalid_param;
    }
    uint8_t record[QX_ELF_COMPONENTS_RECORD] = {};
    const eQxStatus status = prv_read_at_most(bundle, ".apis", sizeof(record), record);
    if (status != kqx_ok) {
        return status;
    }
    static_assert(sizeof(record) == QX_APP_BUNDLE_MAX_COMPONENTS * sizeof(tQxAppComponent), "21 entries");
    memcpy(components, record, sizeof(record));
    uint64_t first = 0;
    uint64_t last = 0;
    memcpy(&first, record, 8);
    memcpy(&last, record + 20 * 8, 8);
    uint32_t n = first != 0 ? 2 : 1;
    for (uint32_t i = 1; i <= 19; ++i) {
        if (prv_u16(record + i * 8) != 0) {
            ++n;
        }
    }
    if (last == 0) {
        --n;
    }
    *count = n;
    return kqx_ok;
}

eQxStatus Qx_AppBundleElf_GetStores(tQxAppBundle* bundle, tQxAppStoresSpec* stores) {
    if (stores == nullptr) {
        return kqx_invalid_param;
    }
    memset(stores, 0, sizeof(*stores));
    const eQxStatus status = prv_read_at_most(bundle, ".stores0", kPrvStoresRecord, stores);
    if (status == kqx_ok && stores->count > QX_APP_STORES_MAX_ENTRIES) {
        return kqx_error;
    }
    return status;
}

eQxStatus Qx_AppBundleElf_GetGrantedPermissions(tQxAppBundle* bundle, tQxPermissionSet* granted) {
    if (granted == nullptr) {
        return kqx_invalid_param;
    }
    tQxPermissionSet stored{};
    const eQxStatus status = prv_read_exact(bundle, ".permissions", kPrvPermissionsRecord, &stored);
    if (status == kqx_kv_key_not_found) {
        memset(granted, 0, sizeof(*granted));
        granted->version = 1;
        return kqx_ok;
    }
    if (status == kqx_no_resources) {
        return kqx_object_unavailable;
    }
    if (status != kqx_ok) {
        return status;
    }
    if (!Qxsys_Permissions_IsAtMostCurrent(&stored)) {
        return kqx_object_unavailable;
    }
    Qxsys_Permissions_CopyMigrated(granted, 1, &stored);
    return kqx_ok;
}

eQxStatus Qx_AppBundleElf_GetRequestedPermissions(tQxAppBundle* bundle, tQxPermissionRequest* requested) {
    (void)bundle;
    if (requested == nullptr) {
        return kqx_invalid_param;
    }
    memset(requested, 0, sizeof(*requested));
    return kqx_ok;
}

eQxStatus Qx_AppBundleElf_GetIconFile(tQxAppBundle* bundle, char* path) {
    if (path == nullptr) {
        return kqx_invalid_param;
    }
    return prv_read_text(bundle, ".iconfile", QX_APP_BUNDLE_ICON_FILE_SIZE, path, QX_APP_BUNDLE_ICON_FILE_SIZE);
}

eQxStatus Qx_AppBundleElf_GetAppUiConfig(tQxAppBundle* bundle, uint64_t* config) {
    if (config == nullptr) {
        return kqx_invalid_param;
    }
    *config = 0;
    return prv_read_at_most(bundle, ".app_ui_config", sizeof(*config), config);
}

eQxStatus Qx_AppBundleElf_GetDeveloperId(tQxAppBundle* bundle, uint8_t* id) {
    if (id == nullptr) {
        return kqx_invalid_param;
    }
    memset(id, 0, 16);
    return prv_read_at_most(bundle, ".developer_id", 16, id);
}

eQxStatus Qx_AppBundleElf_GetClusterId(tQxAppBundle* bundle, char* clusters) {
    if (clusters == nullptr) {
        return kqx_invalid_param;
    }
    const eQxStatus status =
        prv_read_text(bundle, ".cluster_id", kPrvClusterSection, clusters, QX_APP_BUNDLE_CLUSTERS_SIZE);
    char* comma = strchr(clusters, ',');
    if (comma != nullptr) {
        *comma = '\0';
    }
    return status;
}

uint32_t Qx_AppBundleElf_GetSectionCount(tQxAppBundle* bundle) {
    const tQxAppBundleElfReader* reader = Qx_AppBundleElf_Reader(bundle);
    return reader == nullptr ? 0 : reader->section_count;
}

// ---------------------------------------------------------------------------
// The reduced image

namespace {
// Writes through one block-sized buffer and counts what reached the file.
struct tPrvImageWriter {
    FILE* file;
    uint8_t* block;
    uint32_t used;
    uint64_t written;
    bool failed;

    void Flush() {
        if (used > 0 && !failed && fwrite(block, 1, used, file) != used) {
            failed = true;
        }
        used = 0;
    }
    void Put(const void* data, uint64_t length) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        while (length > 0) {
            const uint32_t room = QX_ELF_IMAGE_BLOCK - used;
            const uint32_t n = length < room ? static_cast<uint32_t>(length) : room;
            memcpy(block + used, bytes, n);
            used += n;
            bytes += n;
            length -= n;
            written += n;
            if (used == QX_ELF_IMAGE_BLOCK) {
                Flush();
            }
        }
    }
    void Fill(uint64_t until) {
        static const std::array<uint8_t, 256> filler = [] {
            std::array<uint8_t, 256> f{};
            f.fill(QX_ELF_IMAGE_FILLER);
            return f;
        }();
        while (written < until) {
            const uint64_t n = until - written < filler.size() ? until - written : filler.size();
            Put(filler.data(), n);
        }
    }
};

struct tPrvKept {
    tQxElfSectionHeader header;
    const char* name;
    int32_t segment;  // kind 1: the segment it lies in; -1 for kind 2 (appended)
    uint32_t size;
};
}  // namespace

static uint64_t prv_align_up(uint64_t value, uint32_t align) {
    return align <= 1 ? value : (value + align - 1) / align * align;
}

// Copies length bytes of the bundle at position into the image.
static bool prv_copy(tQxAppBundle* bundle, tPrvImageWriter* writer, uint64_t position, uint64_t length) {
    uint8_t piece[4096];
    while (length > 0) {
        const uint64_t n = length < sizeof(piece) ? length : sizeof(piece);
        if (!prv_read_at(bundle, bundle->file, position, n, piece)) {
            return false;
        }
        writer->Put(piece, n);
        position += n;
        length -= n;
    }
    return true;
}

eQxStatus Qx_AppBundleElf_WriteImage(tQxAppBundle* bundle, const char* destination, uint32_t destination_offset,
                                     const char* mode) {
    if (bundle == nullptr || destination == nullptr || mode == nullptr) {
        return kqx_invalid_param;
    }
    tQxAppBundleElfReader* reader = nullptr;
    if (prv_reader(bundle, &reader) != kqx_ok) {
        return kqx_error;
    }
    // Step 1: only a plain 32-bit little-endian image of standard header sizes.
    tQxElfHeader header{};
    static const uint8_t ident[16] = {0x7F, 'E', 'L', 'F', 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (!prv_read_at(bundle, bundle->file, 0, sizeof(header), &header) || memcmp(header.e_ident, ident, 16) != 0 ||
        header.e_phentsize != QX_ELF_PROGRAM_HEADER_SIZE || header.e_shentsize != QX_ELF_SECTION_HEADER_SIZE ||
        reader->names_header.sh_type != kqx_elf_sht_strtab ||
        (header.e_phnum > 0 && header.e_phoff < QX_ELF_HEADER_SIZE)) {
        return kqx_error;
    }

    // Step 2: segments laid out after the program header table.
    std::vector<tQxElfProgramHeader> programs(header.e_phnum);
    std::vector<uint64_t> placed(header.e_phnum);
    uint64_t position = static_cast<uint64_t>(header.e_phoff) + QX_ELF_PROGRAM_HEADER_SIZE * header.e_phnum;
    for (uint32_t i = 0; i < header.e_phnum; ++i) {
        if (!prv_read_program_header(bundle, reader, i, &programs[i])) {
            return kqx_error;
        }
        position = prv_align_up(position, programs[i].p_align);
        placed[i] = position;
        position += programs[i].p_filesz;
    }
    const uint64_t segments_end = position;

    // Step 3: the kept sections, in place inside a segment or appended.
    std::vector<tPrvKept> kept;
    std::string names(1, '\0');
    names += ".shstrtab";
    names.push_back('\0');
    uint64_t appended = 0;
    for (const char* name : s_kept_sections) {
        tPrvKept entry{};
        const eQxStatus found = Qx_AppBundleElf_FindSection(bundle, name, &entry.header);
        if (found == kqx_kv_key_not_found) {
            continue;
        }
        if (found != kqx_ok) {
            return kqx_error;
        }
        entry.name = name;
        entry.segment = -1;
        Qx_AppBundleElf_GetSectionSize(&entry.header, &entry.size);
        for (uint32_t i = 0; i < header.e_phnum; ++i) {
            const tQxElfProgramHeader& p = programs[i];
            if (entry.header.sh_offset >= p.p_offset && entry.header.sh_offset < p.p_offset + p.p_filesz) {
                entry.segment = static_cast<int32_t>(i);
                break;
            }
        }
        if (entry.segment < 0) {
            appended += entry.size;
        }
        entry.header.sh_name = static_cast<uint32_t>(names.size());
        names += name;
        names.push_back('\0');
        kept.push_back(entry);
    }

    // Step 4: the new header.
    const uint64_t names_offset = segments_end + appended;
    const uint64_t table_offset = prv_align_up(names_offset + names.size(), 4);
    const uint32_t kept_count = static_cast<uint32_t>(kept.size());
    const uint64_t end = table_offset + static_cast<uint64_t>(kept_count + 2) * QX_ELF_SECTION_HEADER_SIZE;
    if (end > QX_ELF_MAX_POSITION) {
        return kqx_error;
    }
    tQxElfHeader out_header = header;
    out_header.e_shoff = static_cast<uint32_t>(table_offset);
    out_header.e_shnum = static_cast<uint16_t>(kept_count + 2);
    out_header.e_shstrndx = static_cast<uint16_t>(kept_count + 1);

    // Step 5: write it.
    FILE* file = Qx_Vfs_Fopen(destination, mode);
    if (file == nullptr) {
        return kqx_file_destination_open_failed;
    }
    tPrvImageWriter writer{file, static_cast<uint8_t*>(malloc(QX_ELF_IMAGE_BLOCK)), 0, 0, false};
    if (writer.block == nullptr) {
        Qx_Vfs_Fclose(file);
        return kqx_no_resources;
    }
    eQxStatus status = kqx_ok;
    if (fseeko(file, static_cast<off_t>(destination_offset), SEEK_SET) != 0) {
        status = kqx_error;
    }
    if (status == kqx_ok) {
        writer.Put(&out_header, sizeof(out_header));
        writer.Fill(header.e_phoff);
        for (uint32_t i = 0; i < header.e_phnum; ++i) {
            tQxElfProgramHeader moved = programs[i];
            moved.p_offset = static_cast<uint32_t>(placed[i]);
            writer.Put(&moved, sizeof(moved));
        }
        for (tPrvKept& entry : kept) {
            if (entry.segment >= 0) {
                const tQxElfProgramHeader& p = programs[entry.segment];
                entry.header.sh_offset =
                    static_cast<uint32_t>(placed[entry.segment] + (entry.header.sh_offset - p.p_offset));
            }
        }
        for (uint32_t i = 0; i < header.e_phnum && status == kqx_ok; ++i) {
            writer.Fill(placed[i]);
            if (!prv_copy(bundle, &writer, programs[i].p_offset, programs[i].p_filesz)) {
                status = kqx_error;
            }
        }
        for (tPrvKept& entry : kept) {
            if (entry.segment >= 0 || status != kqx_ok) {
                continue;
            }
            const uint64_t source = entry.header.sh_offset;
            entry.header.sh_offset = static_cast<uint32_t>(writer.written);
            if (entry.size > 0 && !prv_copy(bundle, &writer, source, entry.size)) {
                status = kqx_error;
            }
        }
    }
    if (status == kqx_ok) {
        QX_CHECK_AT(writer.written == names_offset, kQxSource, __LINE__);
        writer.Put(names.data(), names.size());
        writer.Fill(table_offset);
        const tQxElfSectionHeader zero{};
        writer.Put(&zero, sizeof(zero));
        for (const tPrvKept& entry : kept) {
            writer.Put(&entry.header, sizeof(entry.header));
        }
        tQxElfSectionHeader names_header = reader->names_header;
        names_header.sh_name = 1;
        names_header.sh_offset = static_cast<uint32_t>(names_offset);
        names_header.sh_size = static_cast<uint32_t>(names.size());
        writer.Put(&names_header, sizeof(names_header));
        QX_CHECK_AT(writer.written == end, kQxSource, __LINE__);
        // Step 6: the image ends on a whole block.
        writer.Fill(prv_align_up(end, QX_ELF_IMAGE_BLOCK));
        writer.Flush();
        if (writer.failed) {
            status = kqx_error;
        }
    }
    free(writer.block);
    if (Qx_Vfs_Fclose(file) != 0 && status == kqx_ok) {
        status = kqx_error;
    }
    return status;
}
