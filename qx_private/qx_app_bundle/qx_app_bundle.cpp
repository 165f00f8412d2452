#include "qx_private/qx_app_bundle/qx_app_bundle.h"

#include <sys/stat.h>

#include <array>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_app_bundle/qx_app_bundle_zip.h"
#include "qx_private/qx_system/qx_debug_log.h"

namespace {

static constexpr char kQxSource[] = "qx_app_bundle.cpp";

constexpr uint32_t kZipMagic = 0x04034B50u;
constexpr uint32_t kSectionTypeProgramData = 1;

// Native images have a reader, but no row: opening never selects them, so
// every operation on the type would be missing.
constexpr tQxAppBundleOps s_elf_ops = {};

// Indexed by type minus one.
const std::array<const tQxAppBundleOps*, 2> s_rows = {&s_elf_ops, &qx_app_bundle_zip_ops};

const tQxAppBundleOps* prv_row(const tQxAppBundle* bundle) {
    if (bundle->type == kqx_app_bundle_type_none || bundle->type > s_rows.size()) {
        return nullptr;
    }
    return s_rows[bundle->type - 1];
}

template <typename Member, typename... Args>
eQxStatus prv_dispatch(tQxAppBundle* bundle, Member member, Args... args) {
    if (bundle == nullptr) {
        return kqx_invalid_param;
    }
    const tQxAppBundleOps* row = prv_row(bundle);
    if (row == nullptr) {
        return kqx_error;
    }
    const auto operation = row->*member;
    if (operation == nullptr) {
        return kqx_nothing_to_do;
    }
    return operation(bundle, args...);
}

void prv_close_cleared(tQxAppBundle* bundle) {
    if (bundle->file != nullptr) {
        Qx_Vfs_Fclose(bundle->file);
    }
    std::memset(bundle, 0, sizeof(*bundle));
}

// Only a regular file is a package: opening a pipe would wait for a writer,
// and a device may be read without end, either holding the installing thread.
// The name is looked at before the open (which is where a pipe waits), as the
// open resolves it: through the file system first, then as a host path.
bool prv_names_regular_file(const char* path) {
    struct stat st;
    if (Qx_Vfs_Stat(path, &st) == 0 || stat(path, &st) == 0) {
        return S_ISREG(st.st_mode);
    }
    return true;  // nothing there: the open says so
}

bool prv_is_zip(const tQxAppBundle* bundle) { return bundle != nullptr && bundle->type == kqx_app_bundle_type_zip; }

}  // namespace

eQxStatus Qx_AppBundle_Open(const char* path, tQxAppBundle* bundle) {
    return Qx_AppBundle_OpenRange(path, 0, QX_APP_BUNDLE_MAX_LENGTH, bundle);
}

eQxStatus Qx_AppBundle_OpenFile(const char* path, uint32_t offset, uint32_t max_length, tQxAppBundle* bundle) {
    if (max_length > QX_APP_BUNDLE_MAX_LENGTH || path == nullptr || bundle == nullptr) {
        return kqx_invalid_param;
    }
    QX_CHECK_AT(bundle->file == nullptr, kQxSource, 1);
    if (!prv_names_regular_file(path)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s is not a regular file; a package is one", path);
        return kqx_error;
    }
    FILE* file = Qx_Vfs_Fopen(path, "rb");
    if (file == nullptr) {
        return kqx_error;
    }
    struct stat opened;
    const int fd = fileno(file);
    if (fd >= 0 && (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))) {
        Qx_Vfs_Fclose(file);
        return kqx_error;
    }
    uint64_t size = 0;
    if (Qxutil_FileSystem_GetFileSizeStream(file, &size) != 0 || offset >= size) {
        Qx_Vfs_Fclose(file);
        return kqx_error;
    }
    std::memset(bundle, 0, sizeof(*bundle));
    bundle->file = file;
    bundle->path = path;
    bundle->offset = offset;
    const uint64_t available = size - offset;
    bundle->length = static_cast<uint32_t>(available < max_length ? available : max_length);
    return kqx_ok;
}

eQxStatus Qx_AppBundle_OpenRange(const char* path, uint32_t offset, uint32_t max_length, tQxAppBundle* bundle) {
    const eQxStatus opened = Qx_AppBundle_OpenFile(path, offset, max_length, bundle);
    if (opened != kqx_ok) {
        return opened;
    }
    FILE* file = bundle->file;
    uint8_t magic[4];
    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0 ||
        fread(magic, 1, sizeof(magic), file) != sizeof(magic)) {
        prv_close_cleared(bundle);
        return kqx_error;
    }
    const uint32_t word = static_cast<uint32_t>(magic[0]) | (static_cast<uint32_t>(magic[1]) << 8) |
                          (static_cast<uint32_t>(magic[2]) << 16) | (static_cast<uint32_t>(magic[3]) << 24);
    if (word != kZipMagic) {
        prv_close_cleared(bundle);
        return kqx_object_unavailable;
    }
    bundle->type = kqx_app_bundle_type_zip;
    if (Qx_AppBundleZip_Open(bundle) != kqx_ok) {
        prv_close_cleared(bundle);
        return kqx_error;
    }
    return kqx_ok;
}

eQxStatus Qx_AppBundle_OpenNested(const tQxAppBundle* parent, const void* section_header, tQxAppBundle* bundle) {
    if (parent == nullptr || section_header == nullptr || bundle == nullptr) {
        return kqx_invalid_param;
    }
    uint32_t words[6];
    std::memcpy(words, section_header, sizeof(words));
    const uint32_t type = words[1];
    const uint32_t section_offset = words[4];
    const uint32_t section_size = words[5];
    if (type != kSectionTypeProgramData || section_offset == 0) {
        return kqx_error;
    }
    const uint64_t start = static_cast<uint64_t>(parent->offset) + section_offset;
    if (start > UINT32_MAX) {
        return kqx_error;
    }
    return Qx_AppBundle_OpenRange(parent->path, static_cast<uint32_t>(start), section_size, bundle);
}

eQxStatus Qx_AppBundle_Close(tQxAppBundle* bundle) {
    if (bundle == nullptr) {
        return kqx_invalid_param;
    }
    const tQxAppBundleOps* row = prv_row(bundle);
    if (row != nullptr && row->close != nullptr) {
        row->close(bundle);
    }
    if (bundle->file != nullptr && Qx_Vfs_Fclose(bundle->file) != 0) {
        return kqx_error;
    }
    std::memset(bundle, 0, sizeof(*bundle));
    return kqx_ok;
}

eQxStatus Qx_AppBundle_GetName(tQxAppBundle* bundle, char* name) {
    return prv_dispatch(bundle, &tQxAppBundleOps::get_name, name);
}
eQxStatus Qx_AppBundle_GetUuid(tQxAppBundle* bundle, uint8_t* uuid) {
    return prv_dispatch(bundle, &tQxAppBundleOps::get_uuid, uuid);
}
eQxStatus Qx_AppBundle_GetApiVersion(tQxAppBundle* bundle, tQxAppVersion* version) {
    return prv_dispatch(bundle, &tQxAppBundleOps::get_api_version, version);
}
eQxStatus Qx_AppBundle_GetRevision(tQxAppBundle* bundle, uint32_t* revision) {
    return prv_dispatch(bundle, &tQxAppBundleOps::get_revision, revision);
}
eQxStatus Qx_AppBundle_GetBuildId(tQxAppBundle* bundle, uint64_t* build_id) {
    return prv_dispatch(bundle, &tQxAppBundleOps::get_build_id, build_id);
}
eQxStatus Qx_AppBundle_GetAppType(tQxAppBundle* bundle, uint32_t* type) {
    return prv_dispatch(bundle, &tQxAppBundleOps::get_app_type, type);
}
eQxStatus Qx_AppBundle_IsJsApp(tQxAppBundle* bundle, uint8_t* flag) {
    return prv_dispatch(bundle, &tQxAppBundleOps::is_js_app, flag);
}
eQxStatus Qx_AppBundle_IsHidden(tQxAppBundle* bundle, uint8_t* flag) {
    return prv_dispatch(bundle, &tQxAppBundleOps::is_hidden, flag);
}
eQxStatus Qx_AppBundle_GetContentKinds(tQxAppBundle* bundle, uint8_t* kinds) {
    return prv_dispatch(bundle, &tQxAppBundleOps::get_content_kinds, kinds);
}
eQxStatus Qx_AppBundle_GetDisplayName(tQxAppBundle* bundle, uint32_t locale, char* name) {
    return prv_dispatch(bundle, &tQxAppBundleOps::get_display_name, locale, name);
}
eQxStatus Qx_AppBundle_GetLocaleCount(tQxAppBundle* bundle, uint32_t* count) {
    return prv_dispatch(bundle, &tQxAppBundleOps::get_locale_count, count);
}
eQxStatus Qx_AppBundle_GetLocales(tQxAppBundle* bundle, uint32_t count, uint32_t* codes) {
    return prv_dispatch(bundle, &tQxAppBundleOps::get_locales, count, codes);
}
eQxStatus Qx_AppBundle_IsLocaleIndependent(tQxAppBundle* bundle, uint8_t* flag) {
    return prv_dispatch(bundle, &tQxAppBundleOps::is_locale_independent, flag);
}
eQxStatus Qx_AppBundle_GetComponents(tQxAppBundle* bundle, tQxAppComponent* components, uint32_t* count) {
    return prv_dispatch(bundle, &tQxAppBundleOps::get_components, components, count);
}
eQxStatus Qx_AppBundle_GetStores(tQxAppBundle* bundle, tQxAppStoresSpec* stores) {
    return prv_dispatch(bundle, &tQxAppBundleOps::get_stores, stores);
}
eQxStatus Qx_AppBundle_GetGrantedPermissions(tQxAppBundle* bundle, tQxPermissionSet* granted) {
    return prv_dispatch(bundle, &tQxAppBundleOps::get_granted_permissions, granted);
}
eQxStatus Qx_AppBundle_GetRequestedPermissions(tQxAppBundle* bundle, tQxPermissionRequest* requested) {
    return prv_dispatch(bundle, &tQxAppBundleOps::get_requested_permissions, requested);
}
eQxStatus Qx_AppBundle_GetIconFile(tQxAppBundle* bundle, char* path) {
    return prv_dispatch(bundle, &tQxAppBundleOps::get_icon_file, path);
}
eQxStatus Qx_AppBundle_GetWipeColor(tQxAppBundle* bundle, char* color) {
    return prv_dispatch(bundle, &tQxAppBundleOps::get_wipe_color, color);
}
eQxStatus Qx_AppBundle_GetDeveloperProfileId(tQxAppBundle* bundle, uint8_t* uuid) {
    return prv_dispatch(bundle, &tQxAppBundleOps::get_developer_profile_id, uuid);
}
eQxStatus Qx_AppBundle_GetAppClusters(tQxAppBundle* bundle, char* clusters) {
    return prv_dispatch(bundle, &tQxAppBundleOps::get_app_clusters, clusters);
}
eQxStatus Qx_AppBundle_GetDriverInfo(tQxAppBundle* bundle, tQxDriverInfo* info) {
    return prv_dispatch(bundle, &tQxAppBundleOps::get_driver_info, info);
}
eQxStatus Qx_AppBundle_ForEachPartialDelete(tQxAppBundle* bundle, tQxAppBundlePartialDeleteFn callback, void* context) {
    return prv_dispatch(bundle, &tQxAppBundleOps::for_each_partial_delete, callback, context);
}

uint32_t Qx_AppBundle_GetFileCount(tQxAppBundle* bundle) {
    // Only an open ZIP bundle has a count; anything else would read a stale or empty reader.
    if (!prv_is_zip(bundle)) {
        return 0;
    }
    return qx_app_bundle_zip_ops.get_file_count(bundle);
}

uint64_t Qx_AppBundle_GetTotalSize(const tQxAppBundle* bundle) {
    return prv_is_zip(bundle) ? bundle->reader.zip.total_size : 0;
}

void Qx_AppBundle_RewindFiles(tQxAppBundle* bundle) {
    if (prv_is_zip(bundle)) {
        Qx_AppBundleZip_RewindFiles(bundle);
    }
}

bool Qx_AppBundle_NextFile(tQxAppBundle* bundle, tQxAppBundleFileInfo* info) {
    return prv_is_zip(bundle) && info != nullptr && Qx_AppBundleZip_NextFile(bundle, info);
}

eQxStatus Qx_AppBundle_ReadFile(tQxAppBundle* bundle, tQxAppBundleFileInfo* info, uint32_t offset, uint32_t length,
                                void* buffer) {
    if (!prv_is_zip(bundle)) {
        return kqx_nothing_to_do;
    }
    return Qx_AppBundleZip_ReadFile(bundle, info, offset, length, buffer);
}

void Qx_AppBundle_EndFiles(tQxAppBundle* bundle) {
    if (prv_is_zip(bundle)) {
        Qx_AppBundleZip_EndFiles(bundle);
    }
}

eQxStatus Qx_AppBundle_CopyToFile(tQxAppBundle* bundle, const char* destination, uint32_t destination_offset,
                                  const char* mode) {
    if (bundle == nullptr || bundle->file == nullptr || destination == nullptr || mode == nullptr) {
        return kqx_invalid_param;
    }
    FILE* out = Qx_Vfs_Fopen(destination, mode);
    if (out == nullptr) {
        return kqx_file_destination_open_failed;
    }
    if (setvbuf(out, nullptr, _IONBF, 0) != 0) {
        Qx_Vfs_Fclose(out);
        return kqx_error;
    }
    const eQxStatus copied =
        Qxutil_File_CopySection(bundle->file, bundle->offset, bundle->length, out, destination_offset);
    const bool closed = Qx_Vfs_Fclose(out) == 0;
    if (copied != kqx_ok) {
        return copied;
    }
    if (!closed) {
        return kqx_error;
    }
    FILE* back = Qx_Vfs_Fopen(destination, "rb");
    if (back == nullptr) {
        return kqx_file_destination_open_failed;
    }
    const eQxStatus compared =
        Qxutil_File_CompareSection(bundle->file, bundle->offset, bundle->length, back, destination_offset);
    const bool reclosed = Qx_Vfs_Fclose(back) == 0;
    if (!reclosed) {
        return kqx_error;
    }
    return compared;
}

eQxStatus Qx_AppBundle_WriteImage(tQxAppBundle* bundle, const char* destination, uint32_t destination_offset,
                                  const char* mode) {
    // Only a native bundle has a loadable image, and opening never yields one.
    (void)bundle;
    (void)destination;
    (void)destination_offset;
    (void)mode;
    return kqx_not_implemented;
}
