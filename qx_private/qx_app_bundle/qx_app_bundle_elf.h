#pragma once
// The native bundle type: a 32-bit little-endian ARM ELF image carrying an
// application and its description in named sections, optionally driver firmware
// (".driverfw." sections) and nested bundles. This is its reader, its section
// accessors and the writer of the reduced image kept for a native application.
// Opening a bundle never selects this type yet; the accessors are what its row
// of the operations table would call.
#include <cstdint>
#include <cstdio>

#include "qx_private/qx_app_bundle/qx_app_bundle.h"
#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qxsys_permissions.h"

constexpr uint32_t QX_ELF_HEADER_SIZE = 52;
constexpr uint32_t QX_ELF_PROGRAM_HEADER_SIZE = 32;
constexpr uint32_t QX_ELF_SECTION_HEADER_SIZE = 40;
constexpr uint32_t QX_ELF_MAX_POSITION = 0x8000000;
constexpr uint32_t QX_ELF_CACHED_PROGRAM_HEADERS = 4;
constexpr uint32_t QX_ELF_SECTION_NAME_MAX = 128;  // a name must be shorter
constexpr uint32_t QX_ELF_SEARCH_BUFFER = 4120;    // 103 section headers
constexpr uint32_t QX_ELF_DRIVER_DATA_MAX = QX_DRIVER_INFO_DATA_MAX;
constexpr uint32_t QX_ELF_IMAGE_BLOCK = 16384;
constexpr uint8_t QX_ELF_IMAGE_FILLER = 0xBE;
constexpr uint32_t QX_ELF_COMPONENTS_RECORD = 168;  // 21 eight-byte entries

constexpr uint32_t kqx_elf_pt_load = 1;
constexpr uint32_t kqx_elf_sht_null = 0;
constexpr uint32_t kqx_elf_sht_progbits = 1;
constexpr uint32_t kqx_elf_sht_strtab = 3;
constexpr uint32_t kqx_elf_sht_nobits = 8;

#pragma pack(push, 1)
struct tQxElfHeader {
    uint8_t e_ident[16];
    uint16_t e_type;
    uint16_t e_machine;
    uint32_t e_version;
    uint32_t e_entry;
    uint32_t e_phoff;
    uint32_t e_shoff;
    uint32_t e_flags;
    uint16_t e_ehsize;
    uint16_t e_phentsize;
    uint16_t e_phnum;
    uint16_t e_shentsize;
    uint16_t e_shnum;
    uint16_t e_shstrndx;
};
struct tQxElfProgramHeader {
    uint32_t p_type;
    uint32_t p_offset;
    uint32_t p_vaddr;
    uint32_t p_paddr;
    uint32_t p_filesz;
    uint32_t p_memsz;
    uint32_t p_flags;
    uint32_t p_align;
};
struct tQxElfSectionHeader {
    uint32_t sh_name;
    uint32_t sh_type;
    uint32_t sh_flags;
    uint32_t sh_addr;
    uint32_t sh_offset;
    uint32_t sh_size;
    uint32_t sh_link;
    uint32_t sh_info;
    uint32_t sh_addralign;
    uint32_t sh_entsize;
};
#pragma pack(pop)
static_assert(sizeof(tQxElfHeader) == QX_ELF_HEADER_SIZE, "ELF32 header");
static_assert(sizeof(tQxElfProgramHeader) == QX_ELF_PROGRAM_HEADER_SIZE, "ELF32 program header");
static_assert(sizeof(tQxElfSectionHeader) == QX_ELF_SECTION_HEADER_SIZE, "ELF32 section header");

// The ELF part of a bundle's reader state.
struct tQxAppBundleElfReader {
    uint32_t section_table_offset;
    uint16_t section_header_size;
    uint16_t section_count;
    uint32_t program_table_offset;
    uint16_t program_header_size;
    uint16_t program_header_count;
    tQxElfSectionHeader names_header;  // the section-name table
    int32_t program_cursor;
    int32_t section_cursor;
    FILE* streams[2];  // two handles of the bundle's path for streaming sections
    tQxElfProgramHeader cached[QX_ELF_CACHED_PROGRAM_HEADERS];
    uint32_t cached_count;
    uint8_t all_cached;  // fewer than five program headers
};

// One driver firmware description: the bundle interface's own record.
using tQxElfDriverInfo = tQxDriverInfo;

// Opens the file range as a bundle and reads it as ELF (the steps of the bundle
// interface's open, for the type it does not select yet); a failure closes the
// file and clears the record.
eQxStatus Qx_AppBundleElf_OpenPath(const char* path, uint32_t offset, uint32_t max_length, tQxAppBundle* bundle);
// Sets type 1 and validates the header, the name table and the program headers:
// 0; 3 read failure or a short bundle; 7 invalid.
eQxStatus Qx_AppBundleElf_Open(tQxAppBundle* bundle);
// The type's close: ends streaming and forgets the reader state (the file stays
// with the bundle interface).
eQxStatus Qx_AppBundleElf_Close(tQxAppBundle* bundle);
// The reader state of an open ELF bundle; null for any other bundle.
tQxAppBundleElfReader* Qx_AppBundleElf_Reader(const tQxAppBundle* bundle);

// 0 and the header; 768 no such section; 1 missing argument; 2 name of 128 characters or more.
eQxStatus Qx_AppBundleElf_FindSection(tQxAppBundle* bundle, const char* name, tQxElfSectionHeader* section);
// sh_size, or 0 for a section without data (types 0 and 8).
eQxStatus Qx_AppBundleElf_GetSectionSize(const tQxElfSectionHeader* section, uint32_t* size);
// 0; 1 out of range; 3 read failure.
eQxStatus Qx_AppBundleElf_ReadSection(tQxAppBundle* bundle, const tQxElfSectionHeader* section, void* buffer);
eQxStatus Qx_AppBundleElf_ReadSectionRange(tQxAppBundle* bundle, const tQxElfSectionHeader* section, uint32_t offset,
                                           uint32_t length, void* buffer);

// Loadable segments in order: 0; 8 at the end (and after); 3 read failure.
eQxStatus Qx_AppBundleElf_RewindSegments(tQxAppBundle* bundle);
eQxStatus Qx_AppBundleElf_NextSegment(tQxAppBundle* bundle, tQxElfProgramHeader* segment);
// File bytes of the segment within p_filesz: 0, 1 or 3.
eQxStatus Qx_AppBundleElf_ReadSegment(tQxAppBundle* bundle, const tQxElfProgramHeader* segment, uint32_t offset,
                                      uint32_t length, void* buffer);

// Opening twice is fatal.
eQxStatus Qx_AppBundleElf_OpenSectionStreams(tQxAppBundle* bundle);
eQxStatus Qx_AppBundleElf_CloseSectionStreams(tQxAppBundle* bundle);

// ".driverfw.0.": 0; 768 missing; 3106 no end tag; 2 data over 1024 bytes; 7 a
// position outside the record; 3 unreadable.
eQxStatus Qx_AppBundleElf_GetDriverInfo(tQxAppBundle* bundle, tQxElfDriverInfo* info);
// The next ".driverfw." section other than "0.": 1 with the rest of its name, 0 when none is left.
uint32_t Qx_AppBundleElf_NextDriver(tQxAppBundle* bundle, tQxElfDriverInfo* info, tQxElfSectionHeader* section,
                                    char* name, uint32_t size);
// The next ".a." section not named ".a.*...": 1, or 0 when none is left.
uint32_t Qx_AppBundleElf_NextAppRecord(tQxAppBundle* bundle, tQxElfDriverInfo* info);

// Section accessors: 768 for a missing section unless it has a default; 2 for a
// section of the wrong size; 3 for one that cannot be read.
eQxStatus Qx_AppBundleElf_GetName(tQxAppBundle* bundle, char* name);  // QX_APP_BUNDLE_NAME_SIZE
eQxStatus Qx_AppBundleElf_GetUuid(tQxAppBundle* bundle, uint8_t* uuid);
eQxStatus Qx_AppBundleElf_GetVersion(tQxAppBundle* bundle, tQxAppVersion* version);
eQxStatus Qx_AppBundleElf_GetRevision(tQxAppBundle* bundle, uint32_t* revision);
eQxStatus Qx_AppBundleElf_GetBuildId(tQxAppBundle* bundle, uint64_t* build_id);
eQxStatus Qx_AppBundleElf_GetType(tQxAppBundle* bundle, uint32_t* type);
eQxStatus Qx_AppBundleElf_IsJsApp(tQxAppBundle* bundle, uint8_t* flag);
eQxStatus Qx_AppBundleElf_GetBid(tQxAppBundle* bundle, uint8_t* bid);
eQxStatus Qx_AppBundleElf_GetProductId(tQxAppBundle* bundle, uint8_t* product_id);
eQxStatus Qx_AppBundleElf_GetLocaleCount(tQxAppBundle* bundle, uint32_t* count);
eQxStatus Qx_AppBundleElf_GetLocales(tQxAppBundle* bundle, uint32_t count, uint32_t* codes);
eQxStatus Qx_AppBundleElf_GetDisplayName(tQxAppBundle* bundle, uint32_t locale, char* name);  // 31 bytes
eQxStatus Qx_AppBundleElf_IsLocaleIndependent(tQxAppBundle* bundle, uint8_t* flag);
// components holds QX_APP_BUNDLE_MAX_COMPONENTS entries.
eQxStatus Qx_AppBundleElf_GetComponents(tQxAppBundle* bundle, tQxAppComponent* components, uint32_t* count);
eQxStatus Qx_AppBundleElf_GetStores(tQxAppBundle* bundle, tQxAppStoresSpec* stores);
eQxStatus Qx_AppBundleElf_GetGrantedPermissions(tQxAppBundle* bundle, tQxPermissionSet* granted);
eQxStatus Qx_AppBundleElf_GetRequestedPermissions(tQxAppBundle* bundle, tQxPermissionRequest* requested);
eQxStatus Qx_AppBundleElf_GetIconFile(tQxAppBundle* bundle, char* path);  // QX_APP_BUNDLE_ICON_FILE_SIZE
eQxStatus Qx_AppBundleElf_GetAppUiConfig(tQxAppBundle* bundle, uint64_t* config);
eQxStatus Qx_AppBundleElf_GetDeveloperId(tQxAppBundle* bundle, uint8_t* id);   // 16 bytes
eQxStatus Qx_AppBundleElf_GetClusterId(tQxAppBundle* bundle, char* clusters);  // QX_APP_BUNDLE_CLUSTERS_SIZE
uint32_t Qx_AppBundleElf_GetSectionCount(tQxAppBundle* bundle);

// Writes the reduced image (loadable segments and the description sections) at
// offset of destination, padded to a multiple of 16384 bytes: 0; 3 a read
// failure or a source that is not such an image; 2 no memory; 2857 destination.
eQxStatus Qx_AppBundleElf_WriteImage(tQxAppBundle* bundle, const char* destination, uint32_t destination_offset,
                                     const char* mode);
