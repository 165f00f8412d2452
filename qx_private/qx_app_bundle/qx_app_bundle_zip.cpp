#include "qx_private/qx_app_bundle/qx_app_bundle_zip.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qx_json.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_app_bundle/qx_zip.h"

namespace {

constexpr char kManifestName[] = "manifest.json";
constexpr char kPartialName[] = ".partial.json";
constexpr uint32_t kApiVersionSize = 32;
constexpr uint32_t kBuildIdSize = 21;
constexpr uint32_t kAppTypeSize = 32;
constexpr uint32_t kHiddenSize = 32;
constexpr uint32_t kI18nMemberSize = 64;  // object text of at most 63 characters
constexpr uint32_t kLocaleNameSize = 6;   // "en-us" and a terminator
constexpr uint32_t kExerciseStoreId = 901;
constexpr uint32_t kExerciseStoreFirst = 282;
constexpr uint32_t kExerciseStoreSecond = 111000;
constexpr uint16_t kExerciseStoreRecord = 37;
constexpr uint8_t kPermissionAccessExercise = 8;

const char* prv_skip_space(const char* p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') {
        ++p;
    }
    return p;
}

// The value of a member of the outermost object of text. Nested objects are
// passed over whole, so a "name" inside "i18n" never answers for the package's
// own name, whatever the order of the members.
eQxStatus prv_find_member(const char* text, const char* key, const char** value) {
    const char* p = prv_skip_space(text);
    if (*p != '{') {
        return kqx_json_malformed;
    }
    p = prv_skip_space(p + 1);
    if (*p == '}') {
        return kqx_json_key_not_found;
    }
    const size_t key_length = std::strlen(key);
    for (;;) {
        if (*p != '"') {
            return kqx_json_malformed;
        }
        int32_t length = 0;
        if (Qx_Json_ExtractValue(p, &length, nullptr, 0, nullptr) != kqx_ok) {
            return kqx_json_malformed;
        }
        bool match = false;
        char name[kI18nMemberSize];
        if (length - 2 < static_cast<int32_t>(sizeof(name)) && key_length < sizeof(name)) {
            match =
                Qx_Json_ExtractValue(p, nullptr, name, sizeof(name), nullptr) == kqx_ok && std::strcmp(name, key) == 0;
        }
        p = prv_skip_space(p + length);
        if (*p != ':') {
            return kqx_json_malformed;
        }
        p = prv_skip_space(p + 1);
        if (match) {
            *value = p;
            return kqx_ok;
        }
        if (Qx_Json_ExtractValue(p, &length, nullptr, 0, nullptr) != kqx_ok) {
            return kqx_json_malformed;
        }
        p = prv_skip_space(p + length);
        if (*p == ',') {
            p = prv_skip_space(p + 1);
            continue;
        }
        if (*p == '}') {
            return kqx_json_key_not_found;
        }
        return kqx_json_malformed;
    }
}

// A top-level lookup in any object text, with the manifest's result rules.
eQxStatus prv_lookup(const char* text, const char* key, int32_t index, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) {
        return kqx_invalid_param;
    }
    buffer[0] = '\0';
    const char* value = nullptr;
    eQxStatus status = prv_find_member(text, key, &value);
    if (status == kqx_ok && index >= 0) {
        if (*value == '[') {
            status = Qx_Json_FindKey(value, nullptr, index, &value);
        } else if (index > 0) {
            status = kqx_json_index_past_end;  // a lone value is a list of one
        }
    }
    if (status == kqx_json_key_not_found || status == kqx_json_index_past_end) {
        return kqx_kv_key_not_found;
    }
    if (status != kqx_ok) {
        return kqx_bundle_malformed_value;
    }
    int32_t written = 0;
    status = Qx_Json_ExtractValue(value, nullptr, buffer, static_cast<int32_t>(size), &written);
    if (status == kqx_json_no_room) {
        if (*value == '"' && buffer[0] != '\0') {
            return kqx_ok;  // a long text is cut to the buffer
        }
        buffer[0] = '\0';
        return kqx_kv_more_data_than_allocated;
    }
    if (status != kqx_ok) {
        buffer[0] = '\0';
        return kqx_bundle_malformed_value;
    }
    return written > 0 ? kqx_ok : kqx_kv_key_not_found;
}

// Walks from the start of the directory to the member of that exact name;
// false at the end of the directory (or at an error, given in *status).
bool prv_find_entry(tQxAppBundle* bundle, const char* name, eQxStatus* status) {
    tQxZipReader* reader = &bundle->reader.zip;
    Qx_Zip_Rewind(reader);
    for (;;) {
        *status = Qx_Zip_NextEntry(reader, &bundle->reader.entry);
        if (*status != kqx_ok) {
            return false;
        }
        if (std::strcmp(bundle->reader.entry.name, name) == 0) {
            return true;
        }
    }
}

eQxStatus prv_load_manifest(tQxAppBundle* bundle) {
    if (bundle->manifest != nullptr) {
        return kqx_ok;
    }
    eQxStatus status = kqx_ok;
    if (!prv_find_entry(bundle, kManifestName, &status)) {
        return status == kzip_end_of_directory ? kqx_not_found : kqx_error;
    }
    tQxZipEntry* entry = &bundle->reader.entry;
    if (entry->size > QX_APP_MANIFEST_MAX_SIZE) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "manifest.json is %u bytes, more than %u", entry->size,
                    QX_APP_MANIFEST_MAX_SIZE);
        return kqx_error;
    }
    auto* text = static_cast<char*>(Qxsys_Appmgr_Malloc(entry->size + 1));
    if (text == nullptr) {
        return kqx_no_resources;
    }
    if (entry->size > 0 && Qx_Zip_ReadEntry(&bundle->reader.zip, entry, 0, entry->size, text) != entry->size) {
        Qxutil_Free(text);
        return kqx_error;
    }
    text[entry->size] = '\0';
    bundle->manifest = text;
    return kqx_ok;
}

eQxStatus prv_read_uuid(tQxAppBundle* bundle, const char* key, uint8_t* uuid) {
    char text[QX_UUID_STRING_SIZE];
    const eQxStatus status = Qx_AppBundleZip_GetManifestValue(bundle, key, 0, text, sizeof(text));
    if (status != kqx_ok) {
        return status;
    }
    return Qx_Uuid_FromString(text, uuid) ? kqx_ok : kqx_bundle_malformed_value;
}

// The permission ids of "requestedPermissions", the sets made from them and
// the checks every independently developed package must pass.
eQxStatus prv_permissions(tQxAppBundle* bundle, tQxPermissionSet* granted, tQxPermissionRequest* request) {
    const eQxStatus loaded = prv_load_manifest(bundle);
    if (loaded != kqx_ok) {
        return loaded;
    }
    uint8_t ids[QX_PERMISSIONS_MAX_REQUESTED];
    uint8_t count = 0;
    char name[QX_APP_PERMISSION_NAME_SIZE];
    for (int32_t i = 0; count < QX_PERMISSIONS_MAX_REQUESTED; ++i) {
        if (Qx_AppBundleZip_GetManifestValue(bundle, "requestedPermissions", i, name, sizeof(name)) != kqx_ok) {
            break;
        }
        const uint8_t id = Qxsys_Permissions_FindByName(name);
        if (id != 0) {
            ids[count++] = id;
        }
    }
    tQxPermissionSet local_granted;
    tQxPermissionRequest local_request;
    Qxsys_Permissions_GrantFromList(count, ids, &local_granted, &local_request);
    if (!Qxsys_Permissions_AllAllowed(true, &local_granted) ||
        !Qxsys_Permissions_ValidForThirdParty(true, &local_request)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Permissions requested are invalid for 3rd party apps!");
        return kqx_error;
    }
    if (granted != nullptr) {
        *granted = local_granted;
    }
    if (request != nullptr) {
        *request = local_request;
    }
    return kqx_ok;
}

// The i18n object into a fresh buffer the caller frees.
eQxStatus prv_read_i18n(tQxAppBundle* bundle, char** out) {
    *out = static_cast<char*>(Qxsys_Appmgr_Malloc(QX_APP_MANIFEST_I18N_SIZE));
    if (*out == nullptr) {
        return kqx_no_resources;
    }
    const eQxStatus status = Qx_AppBundleZip_GetManifestValue(bundle, "i18n", 0, *out, QX_APP_MANIFEST_I18N_SIZE);
    if (status != kqx_ok) {
        Qxutil_Free(*out);
        *out = nullptr;
    }
    return status;
}

// Counts the member names of the i18n object; 3 (with the count so far) when a
// name is longer than five characters or the listing breaks off.
eQxStatus prv_count_locales(const char* i18n, uint32_t* count) {
    *count = 0;
    char name[kLocaleNameSize];
    for (int32_t n = 0;; ++n) {
        const eQxStatus status = Qx_Json_GetKeyAt(i18n, n, name, sizeof(name));
        if (status == kqx_json_index_past_end) {
            return kqx_ok;
        }
        if (status != kqx_ok) {
            return kqx_error;
        }
        ++*count;
    }
}

uint8_t prv_locale_char(char c) {
    const auto lower = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
    return std::isprint(lower) ? lower : 0;
}

struct tPrvPartialWalk {
    tQxAppBundle* bundle;
    uint32_t read;  // bytes of the member handed to the window so far
    tQxAppBundlePartialDeleteFn callback;
    void* context;
    eQxStatus result;
    bool unsafe;
};

int32_t prv_partial_refill(char* dst, int32_t room, void* user) {
    auto* walk = static_cast<tPrvPartialWalk*>(user);
    tQxZipEntry* entry = &walk->bundle->reader.entry;
    const uint32_t left = entry->size - walk->read;
    const uint32_t want = left < static_cast<uint32_t>(room) ? left : static_cast<uint32_t>(room);
    if (want == 0) {
        return 0;
    }
    const uint32_t got = Qx_Zip_ReadEntry(&walk->bundle->reader.zip, entry, walk->read, want, dst);
    walk->read += got;
    return static_cast<int32_t>(got);
}

bool prv_partial_element(char* element, void* ctx) {
    auto* walk = static_cast<tPrvPartialWalk*>(ctx);
    // The installer deletes these paths inside the application's folder; one
    // that could reach outside it spoils the whole list.
    if (!Qx_Zip_IsSafeName(element, static_cast<uint32_t>(std::strlen(element)))) {
        Qx_DebugLog(kQxDebugLogLevel_Error, ".partial.json: refusing to delete \"%s\"", element);
        walk->unsafe = true;
        return false;
    }
    walk->result = walk->callback(element, walk->context);
    return walk->result == kqx_ok;
}

// JSON value kinds, as bits, told by a value's first character.
enum ePrvKind : uint8_t {
    kPrvText = 1,
    kPrvNumber = 2,
    kPrvObject = 4,
    kPrvArray = 8,
    kPrvLiteral = 16,  // true, false, null
};

uint8_t prv_kind(const char* value) {
    switch (*value) {
        case '"': return kPrvText;
        case '{': return kPrvObject;
        case '[': return kPrvArray;
        case 't':
        case 'f':
        case 'n': return kPrvLiteral;
        default: return kPrvNumber;
    }
}

struct tPrvMemberForm {
    const char* key;
    uint8_t kinds;  // the kinds it may have
    const char* wanted;
};

// What the installer, the table and the runtime read, and in which form.
constexpr tPrvMemberForm kMemberForms[] = {
    {"name", kPrvText, "a text"},
    {"uuid", kPrvText, "a UUID text"},
    {"apiVersion", kPrvText, "a version text"},
    {"buildId", kPrvText | kPrvNumber, "a number"},
    {"appType", kPrvText, "a text"},
    {"i18n", kPrvObject, "an object"},
    {"requestedPermissions", kPrvText | kPrvArray, "a list of permission names"},
    {"iconFile", kPrvText, "a text"},
    {"wipeColor", kPrvText, "a text"},
    {"developerProfileId", kPrvText, "a UUID text"},
    {"appClusters", kPrvText | kPrvArray, "a list of names"},
    {"main", kPrvText, "a file name"},
    {"svgMain", kPrvText, "a file name"},
    {"svgWidgets", kPrvText, "a file name"},
    {"supports", kPrvObject, "an object"},
};

eQxStatus prv_refuse(const char* key, const char* wanted) {
    Qx_DebugLog(kQxDebugLogLevel_Error, "manifest.json: \"%s\" must be %s", key, wanted);
    return kqx_bundle_malformed_value;
}

// Every element of a list of texts is a text.
bool prv_all_texts(const char* array) {
    for (int32_t i = 0;; ++i) {
        const char* element = nullptr;
        const eQxStatus status = Qx_Json_FindKey(array, nullptr, i, &element);
        if (status == kqx_json_index_past_end || status == kqx_json_key_not_found) {
            return true;
        }
        if (status != kqx_ok || prv_kind(element) != kPrvText) {
            return false;
        }
    }
}

// "screenSize" under "supports", when given: an object with "w" and "h" of 1 to 65535.
bool prv_screen_size_ok(const char* supports) {
    char copy[QX_APP_MANIFEST_MAX_SIZE + 1];
    if (Qx_Json_ExtractValue(supports, nullptr, copy, sizeof(copy), nullptr) != kqx_ok) {
        return false;
    }
    const char* size = nullptr;
    const eQxStatus found = prv_find_member(copy, "screenSize", &size);
    if (found == kqx_json_key_not_found) {
        return true;
    }
    if (found != kqx_ok || prv_kind(size) != kPrvObject) {
        return false;
    }
    char object[QX_APP_MANIFEST_MAX_SIZE + 1];
    if (Qx_Json_ExtractValue(size, nullptr, object, sizeof(object), nullptr) != kqx_ok) {
        return false;
    }
    for (const char* side : {"w", "h"}) {
        const char* value = nullptr;
        if (prv_find_member(object, side, &value) != kqx_ok || prv_kind(value) != kPrvNumber) {
            return false;
        }
        char* end = nullptr;
        const long n = std::strtol(value, &end, 10);
        const char* after = prv_skip_space(end);
        if (end == value || (*after != ',' && *after != '}') || n < 1 || n > 65535) {
            return false;
        }
    }
    return true;
}

eQxStatus prv_check_member(tQxAppBundle* bundle, const tPrvMemberForm& form, const char* value) {
    if ((prv_kind(value) & form.kinds) == 0) {
        return prv_refuse(form.key, form.wanted);
    }
    const std::string key = form.key;
    if (key == "buildId") {
        uint64_t build = 0;
        const eQxStatus status = Qx_AppBundleZip_GetBuildId(bundle, &build);
        return status == kqx_ok ? kqx_ok : prv_refuse(form.key, "a whole unsigned number");
    }
    if (key == "requestedPermissions" || key == "appClusters") {
        if (prv_kind(value) == kPrvArray) {
            return prv_all_texts(value) ? kqx_ok : prv_refuse(form.key, form.wanted);
        }
        if (key == "requestedPermissions") {
            // A lone text is one permission name; one the system does not know
            // is no list of permissions at all, not a request for none.
            char name[QX_APP_PERMISSION_NAME_SIZE];
            if (Qx_Json_ExtractValue(value, nullptr, name, sizeof(name), nullptr) != kqx_ok ||
                Qxsys_Permissions_FindByName(name) == 0) {
                return prv_refuse(form.key, form.wanted);
            }
        }
        return kqx_ok;
    }
    // The icon is read from the installed package too: a path that leaves it
    // (a parent folder, an absolute path) would show a file of somewhere else.
    if (key == "main" || key == "svgMain" || key == "svgWidgets" || key == "iconFile") {
        char name[QX_APP_MANIFEST_ENTRY_SIZE];
        if (Qx_Json_ExtractValue(value, nullptr, name, sizeof(name), nullptr) != kqx_ok || name[0] == '\0' ||
            !Qx_Zip_IsSafeName(name, static_cast<uint32_t>(std::strlen(name)))) {
            return prv_refuse(form.key, "the name of a file of the package");
        }
        return kqx_ok;
    }
    if (key == "supports") {
        return prv_screen_size_ok(value) ? kqx_ok : prv_refuse("screenSize", "an object with w and h of 1 to 65535");
    }
    return kqx_ok;
}

}  // namespace

const char* const qx_app_manifest_entry_keys[QX_APP_MANIFEST_ENTRY_KEYS] = {"main", "svgMain", "svgWidgets"};

eQxStatus Qx_AppBundleZip_CheckManifest(tQxAppBundle* bundle) {
    if (bundle == nullptr) {
        return kqx_invalid_param;
    }
    const eQxStatus loaded = prv_load_manifest(bundle);
    if (loaded != kqx_ok) {
        return loaded;
    }
    for (const tPrvMemberForm& form : kMemberForms) {
        const char* value = nullptr;
        const eQxStatus found = prv_find_member(bundle->manifest, form.key, &value);
        if (found == kqx_json_key_not_found && std::strcmp(form.key, "main") == 0) {
            // The runtime starts every application, face and service from it.
            Qx_DebugLog(kQxDebugLogLevel_Error, "manifest.json: \"main\" is missing: it names the script to start");
            return kqx_bundle_malformed_value;
        }
        if (found == kqx_json_key_not_found) {
            continue;
        }
        if (found != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "manifest.json is not a JSON object");
            return kqx_bundle_malformed_value;
        }
        const eQxStatus status = prv_check_member(bundle, form, value);
        if (status != kqx_ok) {
            return status;
        }
    }
    return kqx_ok;
}

const tQxAppBundleOps qx_app_bundle_zip_ops = {
    Qx_AppBundleZip_GetName,
    Qx_AppBundleZip_GetUuid,
    Qx_AppBundleZip_GetApiVersion,
    Qx_AppBundleZip_GetRevision,
    Qx_AppBundleZip_GetBuildId,
    Qx_AppBundleZip_GetAppType,
    Qx_AppBundleZip_IsJsApp,
    nullptr,  // is_hidden: the "hidden" key has no effect on installation
    Qx_AppBundleZip_GetContentKinds,
    Qx_AppBundleZip_GetDisplayName,
    Qx_AppBundleZip_GetLocaleCount,
    Qx_AppBundleZip_GetLocales,
    Qx_AppBundleZip_IsLocaleIndependent,
    Qx_AppBundleZip_GetComponents,
    Qx_AppBundleZip_GetStores,
    Qx_AppBundleZip_GetGrantedPermissions,
    Qx_AppBundleZip_GetRequestedPermissions,
    Qx_AppBundleZip_GetIconFile,
    Qx_AppBundleZip_GetWipeColor,
    Qx_AppBundleZip_GetDeveloperProfileId,
    Qx_AppBundleZip_GetAppClusters,
    Qx_AppBundleZip_GetFileCount,
    Qx_AppBundleZip_GetDriverInfo,
    Qx_AppBundleZip_Close,
    Qx_AppBundleZip_ForEachPartialDelete,
};

eQxStatus Qx_AppBundleZip_Open(tQxAppBundle* bundle) { return Qx_Zip_Open(bundle->file, &bundle->reader.zip); }

eQxStatus Qx_AppBundleZip_GetManifestValue(tQxAppBundle* bundle, const char* key, int32_t index, char* buffer,
                                           uint32_t size) {
    if (bundle == nullptr || key == nullptr || buffer == nullptr || size == 0) {
        return kqx_invalid_param;
    }
    buffer[0] = '\0';
    const eQxStatus loaded = prv_load_manifest(bundle);
    if (loaded != kqx_ok) {
        return loaded;
    }
    return prv_lookup(bundle->manifest, key, index, buffer, size);
}

eQxStatus Qx_AppBundleZip_GetName(tQxAppBundle* bundle, char* name) {
    return Qx_AppBundleZip_GetManifestValue(bundle, "name", 0, name, QX_APP_BUNDLE_NAME_SIZE);
}

eQxStatus Qx_AppBundleZip_GetUuid(tQxAppBundle* bundle, uint8_t* uuid) { return prv_read_uuid(bundle, "uuid", uuid); }

eQxStatus Qx_AppBundleZip_GetApiVersion(tQxAppBundle* bundle, tQxAppVersion* version) {
    char text[kApiVersionSize];
    const eQxStatus status = Qx_AppBundleZip_GetManifestValue(bundle, "apiVersion", 0, text, sizeof(text));
    if (status == kqx_kv_key_not_found) {
        *version = {1, 0, 0};
        return kqx_ok;
    }
    if (status != kqx_ok) {
        return status;
    }
    if (text[0] == '*') {
        *version = {0, 0, 0};
        return kqx_ok;
    }
    int major = 0;
    int minor = 0;
    int patch = 0;
    if (std::sscanf(text, "%d.%d.%d", &major, &minor, &patch) != 3) {
        return kqx_kv_invalid_length;
    }
    // Each part is stored in 16 bits: a larger or negative one is refused, not cut.
    for (const int part : {major, minor, patch}) {
        if (part < 0 || part > UINT16_MAX) {
            return kqx_kv_invalid_length;
        }
    }
    *version = {static_cast<uint16_t>(major), static_cast<uint16_t>(minor), static_cast<uint16_t>(patch)};
    return kqx_ok;
}

eQxStatus Qx_AppBundleZip_GetRevision(tQxAppBundle* bundle, uint32_t* revision) {
    (void)bundle;
    *revision = 0;
    return kqx_ok;
}

eQxStatus Qx_AppBundleZip_GetBuildId(tQxAppBundle* bundle, uint64_t* build_id) {
    char text[kBuildIdSize];
    const eQxStatus status = Qx_AppBundleZip_GetManifestValue(bundle, "buildId", 0, text, sizeof(text));
    if (status != kqx_ok) {
        return status;
    }
    // strtoull would take blanks and a minus sign; a build id is digits only.
    if (!std::isdigit(static_cast<unsigned char>(text[0]))) {
        return kqx_bundle_malformed_value;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 0);
    if (errno != 0 || end == nullptr || *end != '\0') {
        return kqx_bundle_malformed_value;
    }
    *build_id = value;
    return kqx_ok;
}

eQxStatus Qx_AppBundleZip_GetAppType(tQxAppBundle* bundle, uint32_t* type) {
    char text[kAppTypeSize];
    if (Qx_AppBundleZip_GetManifestValue(bundle, "appType", 0, text, sizeof(text)) != kqx_ok) {
        *type = kqx_app_type_app;
    } else if (std::strcmp(text, "app") == 0) {
        *type = kqx_app_type_app;
    } else if (std::strcmp(text, "clockface") == 0) {
        *type = kqx_app_type_clockface;
    } else if (std::strcmp(text, "service") == 0) {
        *type = kqx_app_type_service;
    } else {
        *type = kqx_app_type_none;
    }
    return kqx_ok;
}

eQxStatus Qx_AppBundleZip_IsJsApp(tQxAppBundle* bundle, uint8_t* flag) {
    (void)bundle;
    *flag = 1;
    return kqx_ok;
}

eQxStatus Qx_AppBundleZip_GetContentKinds(tQxAppBundle* bundle, uint8_t* kinds) {
    (void)bundle;
    *kinds = QX_APP_CONTENT_ASSETS | QX_APP_CONTENT_APPLICATION;
    return kqx_ok;
}

eQxStatus Qx_AppBundleZip_GetDisplayName(tQxAppBundle* bundle, uint32_t locale, char* name) {
    char* i18n = nullptr;
    const eQxStatus read = prv_read_i18n(bundle, &i18n);
    if (read == kqx_no_resources) {
        return read;
    }
    if (read != kqx_ok) {
        return Qx_AppBundleZip_GetName(bundle, name);
    }
    char code[kLocaleNameSize];
    Qx_Vos_I18n_LocaleToString(locale, code);
    code[kLocaleNameSize - 1] = '\0';
    code[2] = '-';
    const char* member = nullptr;
    eQxStatus found = prv_find_member(i18n, code, &member);
    if (found != kqx_ok) {
        code[2] = '\0';
        found = prv_find_member(i18n, code, &member);
    }
    eQxStatus result = kqx_kv_key_not_found;
    if (found == kqx_ok) {
        char copy[kI18nMemberSize];
        if (Qx_Json_ExtractValue(member, nullptr, copy, sizeof(copy), nullptr) == kqx_ok) {
            result = prv_lookup(copy, "name", 0, name, QX_APP_BUNDLE_NAME_SIZE);
        }
    }
    Qxutil_Free(i18n);
    if (result != kqx_ok) {
        return Qx_AppBundleZip_GetName(bundle, name);
    }
    return kqx_ok;
}

eQxStatus Qx_AppBundleZip_GetLocaleCount(tQxAppBundle* bundle, uint32_t* count) {
    *count = 0;
    char* i18n = nullptr;
    const eQxStatus read = prv_read_i18n(bundle, &i18n);
    if (read != kqx_ok) {
        return read;
    }
    const eQxStatus status = prv_count_locales(i18n, count);
    Qxutil_Free(i18n);
    return status;
}

eQxStatus Qx_AppBundleZip_GetLocales(tQxAppBundle* bundle, uint32_t count, uint32_t* codes) {
    uint32_t actual = 0;
    if (Qx_AppBundleZip_GetLocaleCount(bundle, &actual) != kqx_ok || actual != count) {
        return kqx_error;
    }
    char* i18n = nullptr;
    if (prv_read_i18n(bundle, &i18n) != kqx_ok) {
        return kqx_not_found;
    }
    for (uint32_t i = 0; i < count; ++i) {
        char member[kLocaleNameSize] = {};
        Qx_Json_GetKeyAt(i18n, static_cast<int32_t>(i), member, sizeof(member));
        // Characters past a short name are the buffer's zeros, which are not printable.
        codes[i] = (static_cast<uint32_t>(prv_locale_char(member[0])) << 24) |
                   (static_cast<uint32_t>(prv_locale_char(member[1])) << 16) |
                   (static_cast<uint32_t>(prv_locale_char(member[3])) << 8) |
                   static_cast<uint32_t>(prv_locale_char(member[4]));
    }
    Qxutil_Free(i18n);
    return kqx_ok;
}

eQxStatus Qx_AppBundleZip_IsLocaleIndependent(tQxAppBundle* bundle, uint8_t* flag) {
    (void)bundle;
    *flag = 1;
    return kqx_ok;
}

eQxStatus Qx_AppBundleZip_GetComponents(tQxAppBundle* bundle, tQxAppComponent* components, uint32_t* count) {
    (void)bundle;
    (void)components;
    *count = 0;
    return kqx_ok;
}

eQxStatus Qx_AppBundleZip_GetStores(tQxAppBundle* bundle, tQxAppStoresSpec* stores) {
    std::memset(stores, 0, sizeof(*stores));
    tQxPermissionRequest request;
    const eQxStatus status = prv_permissions(bundle, nullptr, &request);
    if (status != kqx_ok) {
        return status;
    }
    if (Qxsys_Permissions_RequestedHas(&request, kPermissionAccessExercise)) {
        stores->entries[0] = {kExerciseStoreId, kExerciseStoreFirst, kExerciseStoreSecond, kExerciseStoreRecord};
        stores->count = 1;
    }
    return kqx_ok;
}

eQxStatus Qx_AppBundleZip_GetGrantedPermissions(tQxAppBundle* bundle, tQxPermissionSet* granted) {
    return prv_permissions(bundle, granted, nullptr);
}

eQxStatus Qx_AppBundleZip_GetRequestedPermissions(tQxAppBundle* bundle, tQxPermissionRequest* requested) {
    return prv_permissions(bundle, nullptr, requested);
}

eQxStatus Qx_AppBundleZip_GetIconFile(tQxAppBundle* bundle, char* path) {
    return Qx_AppBundleZip_GetManifestValue(bundle, "iconFile", 0, path, QX_APP_BUNDLE_ICON_FILE_SIZE);
}

eQxStatus Qx_AppBundleZip_GetWipeColor(tQxAppBundle* bundle, char* color) {
    return Qx_AppBundleZip_GetManifestValue(bundle, "wipeColor", 0, color, QX_APP_BUNDLE_WIPE_COLOR_SIZE);
}

eQxStatus Qx_AppBundleZip_GetDeveloperProfileId(tQxAppBundle* bundle, uint8_t* uuid) {
    return prv_read_uuid(bundle, "developerProfileId", uuid);
}

eQxStatus Qx_AppBundleZip_GetAppClusters(tQxAppBundle* bundle, char* clusters) {
    return Qx_AppBundleZip_GetManifestValue(bundle, "appClusters", 0, clusters, QX_APP_BUNDLE_CLUSTERS_SIZE);
}

uint32_t Qx_AppBundleZip_GetFileCount(tQxAppBundle* bundle) { return bundle->reader.zip.file_count; }

eQxStatus Qx_AppBundleZip_GetDriverInfo(tQxAppBundle* bundle, tQxDriverInfo* info) {
    (void)bundle;
    std::memset(info, 0, sizeof(*info));
    return kqx_kv_key_not_found;
}

eQxStatus Qx_AppBundleZip_Close(tQxAppBundle* bundle) {
    Qx_Zip_EndInflate(&bundle->reader.zip);
    if (bundle->manifest != nullptr) {
        Qxutil_Free(bundle->manifest);
        bundle->manifest = nullptr;
    }
    return kqx_ok;
}

uint8_t Qx_AppBundleZip_GetHiddenKey(tQxAppBundle* bundle) {
    char text[kHiddenSize];
    return Qx_AppBundleZip_GetManifestValue(bundle, "hidden", 0, text, sizeof(text)) == kqx_ok &&
                   std::strcmp(text, "true") == 0
               ? 1
               : 0;
}

eQxStatus Qx_AppBundleZip_ForEachPartialDelete(tQxAppBundle* bundle, tQxAppBundlePartialDeleteFn callback,
                                               void* context) {
    eQxStatus status = kqx_ok;
    if (!prv_find_entry(bundle, kPartialName, &status)) {
        return status == kzip_end_of_directory ? kqx_not_found : kqx_error;
    }
    if (callback == nullptr) {
        return kqx_ok;
    }
    auto* window = static_cast<char*>(Qxsys_Appmgr_Malloc(QX_APP_PARTIAL_WINDOW + 1));
    if (window == nullptr) {
        return kqx_no_resources;
    }
    tPrvPartialWalk walk = {bundle, 0, callback, context, kqx_ok, false};
    const int32_t filled = prv_partial_refill(window, QX_APP_PARTIAL_WINDOW, &walk);
    window[filled > 0 ? filled : 0] = '\0';
    const char* first = nullptr;
    if (Qx_Json_FindKey(window, "delete", 0, &first) != kqx_ok) {
        Qxutil_Free(window);
        return kqx_bundle_malformed_value;
    }
    char element[QX_APP_PARTIAL_NAME_SIZE];
    const eQxStatus walked = Qx_Json_ForEachElement(window, QX_APP_PARTIAL_WINDOW, filled > 0 ? filled : 0, element,
                                                    sizeof(element), static_cast<int32_t>(first - window),
                                                    prv_partial_refill, &walk, prv_partial_element, &walk);
    Qxutil_Free(window);
    // The walk may stop before the member's end; its decompressor is not needed again.
    Qx_Zip_EndInflate(&bundle->reader.zip);
    // A name that could reach outside the application's folder makes the list
    // malformed, like any other bad value of the package.
    if (walk.unsafe) {
        return kqx_bundle_malformed_value;
    }
    if (walked != kqx_ok) {
        return kqx_error;
    }
    return walk.result;
}

void Qx_AppBundleZip_RewindFiles(tQxAppBundle* bundle) { Qx_Zip_Rewind(&bundle->reader.zip); }

bool Qx_AppBundleZip_NextFile(tQxAppBundle* bundle, tQxAppBundleFileInfo* info) {
    tQxZipEntry* entry = &bundle->reader.entry;
    for (;;) {
        if (Qx_Zip_NextEntry(&bundle->reader.zip, entry) != kqx_ok) {
            return false;
        }
        if (std::strcmp(entry->name, kPartialName) != 0) {
            break;
        }
    }
    std::memset(info, 0, sizeof(*info));
    info->size = entry->size;
    const size_t length = std::strlen(entry->name);
    std::memcpy(info->name, entry->name, length + 1);
    info->name_length = static_cast<uint16_t>(length);
    info->entry = entry;
    return true;
}

eQxStatus Qx_AppBundleZip_ReadFile(tQxAppBundle* bundle, tQxAppBundleFileInfo* info, uint32_t offset, uint32_t length,
                                   void* buffer) {
    if (info == nullptr || info->entry == nullptr || buffer == nullptr) {
        return kqx_invalid_param;
    }
    if (offset >= info->size || static_cast<uint64_t>(offset) + length > info->size) {
        return kqx_invalid_param;
    }
    const uint32_t got = Qx_Zip_ReadEntry(&bundle->reader.zip, info->entry, offset, length, buffer);
    return got == length ? kqx_ok : kqx_error;
}

void Qx_AppBundleZip_EndFiles(tQxAppBundle* bundle) { Qx_Zip_EndInflate(&bundle->reader.zip); }
