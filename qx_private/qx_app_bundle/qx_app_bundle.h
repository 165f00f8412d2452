#pragma once
// An application package opened for reading: a whole file or a range of one,
// its format recognised from its first bytes and every question about it
// answered through the operations row of its type. Installers see only this.
#include <cstdint>
#include <cstdio>

#include "qx_private/qx_app_bundle/qx_zip.h"
#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qxsys_permissions.h"

enum eQxAppBundleType : uint32_t {
    kqx_app_bundle_type_none = 0,  // closed or unrecognised
    kqx_app_bundle_type_elf = 1,
    kqx_app_bundle_type_zip = 2,
};

// 16 to 20 are valid; 0 is a type text no rule maps.
enum eQxAppType : uint32_t {
    kqx_app_type_none = 0,
    kqx_app_type_reserved = 16,
    kqx_app_type_builtin_clockface = 17,
    kqx_app_type_app = 18,
    kqx_app_type_clockface = 19,
    kqx_app_type_service = 20,
};

constexpr uint32_t QX_APP_BUNDLE_MAX_LENGTH = 0x8000000;  // 128 MiB
constexpr uint32_t QX_APP_BUNDLE_NAME_SIZE = 31;
constexpr uint32_t QX_APP_BUNDLE_ICON_FILE_SIZE = 128;
constexpr uint32_t QX_APP_BUNDLE_WIPE_COLOR_SIZE = 8;
constexpr uint32_t QX_APP_BUNDLE_CLUSTERS_SIZE = 65;
constexpr uint32_t QX_APP_BUNDLE_MAX_COMPONENTS = 21;
constexpr uint32_t QX_APP_BUNDLE_FILE_NAME_SIZE = 1024;
constexpr uint32_t QX_APP_STORES_MAX_ENTRIES = 10;
constexpr uint8_t QX_APP_CONTENT_ASSETS = 0x04;
constexpr uint8_t QX_APP_CONTENT_APPLICATION = 0x10;

// An interface version.
struct tQxAppVersion {
    uint16_t major;
    uint16_t minor;
    uint16_t patch;
};
static_assert(sizeof(tQxAppVersion) == 6, "stored as 6 bytes");

// A firmware component a package needs; present when id is non-zero.
struct tQxAppComponent {
    uint16_t id;
    uint8_t data[6];
};
static_assert(sizeof(tQxAppComponent) == 8, "components are 8-byte entries");

#pragma pack(push, 1)
// One key-value or data store an application asks for.
struct tQxAppStoreEntry {
    uint32_t store_id;
    uint32_t first;
    uint32_t second;
    uint16_t record_size;
};
// The stores an application asks for; also a native image's raw ".stores0"
// section, so the layout is fixed (148 bytes, little-endian).
struct tQxAppStoresSpec {
    uint32_t kv_store;  // non-zero: the application gets its own key-value store
    uint32_t count;     // at most 10
    tQxAppStoreEntry entries[QX_APP_STORES_MAX_ENTRIES];
};
#pragma pack(pop)
static_assert(sizeof(tQxAppStoresSpec) == 148, "the stores record is 148 bytes");

// A driver firmware description carried by a native package (1056 bytes, in
// the image's order); ZIP packages have none.
constexpr uint32_t QX_DRIVER_INFO_DATA_MAX = 1024;
struct tQxDriverInfo {
    uint32_t tag2_value;
    uint16_t tag2_half;
    uint32_t tag1_value;
    uint32_t tag3_value;
    uint16_t data_length;
    uint8_t data[QX_DRIVER_INFO_DATA_MAX];
    uint8_t tag6_value;
    uint32_t tag5_value;
    uint32_t end_position;  // section offset plus the record's size
    uint32_t zero;
};
static_assert(sizeof(tQxDriverInfo) == 1056, "driver descriptions are 1056 bytes");

// The reader state of a bundle's type, cleared on open.
struct tQxAppBundleReader {
    tQxZipReader zip;
    tQxZipEntry entry;  // the current entry of the walk
};

struct tQxAppBundle {
    uint32_t type;  // eQxAppBundleType
    FILE* file;
    const char* path;  // the caller's text, not copied: it must outlive the bundle
    uint32_t offset;
    uint32_t length;  // never more than QX_APP_BUNDLE_MAX_LENGTH
    tQxAppBundleReader reader;
    char* manifest;  // ZIP: read on first use, kept until close
};

// One file of the package as the walk gives it.
struct tQxAppBundleFileInfo {
    uint64_t reserved0;
    uint32_t size;
    uint32_t reserved1;
    uint16_t name_length;
    char name[QX_APP_BUNDLE_FILE_NAME_SIZE];  // relative to the package root
    tQxZipEntry* entry;
};

// A file that a partial update deletes; a non-zero result stops the walk.
typedef eQxStatus (*tQxAppBundlePartialDeleteFn)(const char* name, void* context);

// One row per bundle type; a null operation is one the type does not have.
struct tQxAppBundleOps {
    eQxStatus (*get_name)(tQxAppBundle* bundle, char* name);  // 31 bytes
    eQxStatus (*get_uuid)(tQxAppBundle* bundle, uint8_t* uuid);
    eQxStatus (*get_api_version)(tQxAppBundle* bundle, tQxAppVersion* version);
    eQxStatus (*get_revision)(tQxAppBundle* bundle, uint32_t* revision);
    eQxStatus (*get_build_id)(tQxAppBundle* bundle, uint64_t* build_id);
    eQxStatus (*get_app_type)(tQxAppBundle* bundle, uint32_t* type);
    eQxStatus (*is_js_app)(tQxAppBundle* bundle, uint8_t* flag);
    eQxStatus (*is_hidden)(tQxAppBundle* bundle, uint8_t* flag);
    eQxStatus (*get_content_kinds)(tQxAppBundle* bundle, uint8_t* kinds);
    eQxStatus (*get_display_name)(tQxAppBundle* bundle, uint32_t locale, char* name);  // 31 bytes
    eQxStatus (*get_locale_count)(tQxAppBundle* bundle, uint32_t* count);
    eQxStatus (*get_locales)(tQxAppBundle* bundle, uint32_t count, uint32_t* codes);
    eQxStatus (*is_locale_independent)(tQxAppBundle* bundle, uint8_t* flag);
    eQxStatus (*get_components)(tQxAppBundle* bundle, tQxAppComponent* components, uint32_t* count);  // up to 21
    eQxStatus (*get_stores)(tQxAppBundle* bundle, tQxAppStoresSpec* stores);
    eQxStatus (*get_granted_permissions)(tQxAppBundle* bundle, tQxPermissionSet* granted);
    eQxStatus (*get_requested_permissions)(tQxAppBundle* bundle, tQxPermissionRequest* requested);
    eQxStatus (*get_icon_file)(tQxAppBundle* bundle, char* path);    // 128 bytes
    eQxStatus (*get_wipe_color)(tQxAppBundle* bundle, char* color);  // 8 bytes
    eQxStatus (*get_developer_profile_id)(tQxAppBundle* bundle, uint8_t* uuid);
    eQxStatus (*get_app_clusters)(tQxAppBundle* bundle, char* clusters);  // 65 bytes
    uint32_t (*get_file_count)(tQxAppBundle* bundle);
    eQxStatus (*get_driver_info)(tQxAppBundle* bundle, tQxDriverInfo* info);
    eQxStatus (*close)(tQxAppBundle* bundle);
    eQxStatus (*for_each_partial_delete)(tQxAppBundle* bundle, tQxAppBundlePartialDeleteFn callback, void* context);
};

// Opening: 0; 1 bad argument; 3 file error, offset at or past the end, or the
// format's reader refused it; 7 not a known format. A failed open leaves the
// record cleared and needs no close. Opening into a record that holds a file is fatal.
eQxStatus Qx_AppBundle_Open(const char* path, tQxAppBundle* bundle);
eQxStatus Qx_AppBundle_OpenRange(const char* path, uint32_t offset, uint32_t max_length, tQxAppBundle* bundle);
// The first step of every open: path's file from offset, at most max_length bytes
// of it, in a cleared record, before any format is read; errors as for opening.
eQxStatus Qx_AppBundle_OpenFile(const char* path, uint32_t offset, uint32_t max_length, tQxAppBundle* bundle);
// A bundle in a program-data section of a native container (section header:
// u32 name, u32 type, u32 flags, u32 address, u32 offset, u32 size, ...).
eQxStatus Qx_AppBundle_OpenNested(const tQxAppBundle* parent, const void* section_header, tQxAppBundle* bundle);
// Runs the type's close, closes the file (3, record kept, when that fails) and clears the record.
eQxStatus Qx_AppBundle_Close(tQxAppBundle* bundle);

// The dispatchers: 3 for a closed bundle, 13 for an operation the type lacks.
eQxStatus Qx_AppBundle_GetName(tQxAppBundle* bundle, char* name);
eQxStatus Qx_AppBundle_GetUuid(tQxAppBundle* bundle, uint8_t* uuid);
eQxStatus Qx_AppBundle_GetApiVersion(tQxAppBundle* bundle, tQxAppVersion* version);
eQxStatus Qx_AppBundle_GetRevision(tQxAppBundle* bundle, uint32_t* revision);
eQxStatus Qx_AppBundle_GetBuildId(tQxAppBundle* bundle, uint64_t* build_id);
eQxStatus Qx_AppBundle_GetAppType(tQxAppBundle* bundle, uint32_t* type);
eQxStatus Qx_AppBundle_IsJsApp(tQxAppBundle* bundle, uint8_t* flag);
eQxStatus Qx_AppBundle_IsHidden(tQxAppBundle* bundle, uint8_t* flag);
eQxStatus Qx_AppBundle_GetContentKinds(tQxAppBundle* bundle, uint8_t* kinds);
eQxStatus Qx_AppBundle_GetDisplayName(tQxAppBundle* bundle, uint32_t locale, char* name);
eQxStatus Qx_AppBundle_GetLocaleCount(tQxAppBundle* bundle, uint32_t* count);
eQxStatus Qx_AppBundle_GetLocales(tQxAppBundle* bundle, uint32_t count, uint32_t* codes);
eQxStatus Qx_AppBundle_IsLocaleIndependent(tQxAppBundle* bundle, uint8_t* flag);
eQxStatus Qx_AppBundle_GetComponents(tQxAppBundle* bundle, tQxAppComponent* components, uint32_t* count);
eQxStatus Qx_AppBundle_GetStores(tQxAppBundle* bundle, tQxAppStoresSpec* stores);
eQxStatus Qx_AppBundle_GetGrantedPermissions(tQxAppBundle* bundle, tQxPermissionSet* granted);
eQxStatus Qx_AppBundle_GetRequestedPermissions(tQxAppBundle* bundle, tQxPermissionRequest* requested);
eQxStatus Qx_AppBundle_GetIconFile(tQxAppBundle* bundle, char* path);
eQxStatus Qx_AppBundle_GetWipeColor(tQxAppBundle* bundle, char* color);
eQxStatus Qx_AppBundle_GetDeveloperProfileId(tQxAppBundle* bundle, uint8_t* uuid);
eQxStatus Qx_AppBundle_GetAppClusters(tQxAppBundle* bundle, char* clusters);
// The number of files; 0 for a bundle that is not an open ZIP bundle.
uint32_t Qx_AppBundle_GetFileCount(tQxAppBundle* bundle);
eQxStatus Qx_AppBundle_GetDriverInfo(tQxAppBundle* bundle, tQxDriverInfo* info);
eQxStatus Qx_AppBundle_ForEachPartialDelete(tQxAppBundle* bundle, tQxAppBundlePartialDeleteFn callback, void* context);
// The total uncompressed size of the files (what the installer's size check measures); 0 unless open ZIP.
uint64_t Qx_AppBundle_GetTotalSize(const tQxAppBundle* bundle);

// The file walk (ZIP bundles; other types: nothing, false, 13).
void Qx_AppBundle_RewindFiles(tQxAppBundle* bundle);
bool Qx_AppBundle_NextFile(tQxAppBundle* bundle, tQxAppBundleFileInfo* info);
// 0; 1 for a range outside the file; 3 for fewer bytes than asked. Deflated
// files are read in order.
eQxStatus Qx_AppBundle_ReadFile(tQxAppBundle* bundle, tQxAppBundleFileInfo* info, uint32_t offset, uint32_t length,
                                void* buffer);
void Qx_AppBundle_EndFiles(tQxAppBundle* bundle);

// Copies the bundle's bytes to a file at an offset and verifies the copy.
eQxStatus Qx_AppBundle_CopyToFile(tQxAppBundle* bundle, const char* destination, uint32_t destination_offset,
                                  const char* mode);
// The loadable image of a native bundle; 9 for every other type.
eQxStatus Qx_AppBundle_WriteImage(tQxAppBundle* bundle, const char* destination, uint32_t destination_offset,
                                  const char* mode);
