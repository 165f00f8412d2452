#include "qx_private/qx_system/qxsys_app_mgr.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_util/qxutil_app_info.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

namespace {

static constexpr char kQxSource[] = "qxsys_app_mgr.cpp";

constexpr uint32_t kIndexCount = 128;
constexpr uint32_t kBuiltinUuidAppId = 1;  // every system index answers with this built-in UUID
constexpr uint32_t kComponentsSize = sizeof(tQxAppComponents);
constexpr uint32_t kLocaleGroup = 5;
constexpr uint32_t kDeveloperIdStoredSize = 38;  // 36 characters, terminator, pad
constexpr uint32_t kMaxStringStored = 132;       // the longest limit, terminator and pad
constexpr uint32_t kSideloadBit = 63;

// One row: the JavaScript runner registered from the program, not from a bundle.
const std::array<tQxBuiltinApp, 1> s_builtin_apps = {{
    {"RunJS",
     "RunJS",
     {0x00, 0x00, 0x13, 0xff, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x5c, 0x0a, 0x93},
     111,
     0,
     {1, 33, 7},
     kqx_app_type_builtin_clockface,
     1,
     0,
     {},
     nullptr},
}};

// The most-read properties of every index; a set bit p of valid means property p is here.
struct tPrvCacheEntry {
    uint8_t uuid[16];
    tQxAppVersion api_version;
    uint64_t build_id;
    tQxPermissionRequest requested;
    uint8_t preinstalled;
    uint8_t sideloaded;
    uint8_t is_js;
    uint8_t hidden;
    uint8_t app_type;
    uint64_t valid;
};

std::once_flag s_mutexes_once;
tQxVosMutex s_appmgr_mutex;   // appman_info and whole install sequences
tQxVosMutex s_appprop_mutex;  // property keys and the cache; taken after "AppMgr"
tQxHandle s_kv = 0;
std::array<tPrvCacheEntry, kIndexCount> s_cache;

void prv_ensure_mutexes() {
    std::call_once(s_mutexes_once, [] {
        QX_CHECK_AT(Qx_Vos_MutexCreate(&s_appmgr_mutex, "AppMgr") == kqx_ok, kQxSource, 1);
        QX_CHECK_AT(Qx_Vos_MutexCreate(&s_appprop_mutex, "AppProp") == kqx_ok, kQxSource, 2);
    });
}

void prv_lock(tQxVosMutex* mutex) {
    prv_ensure_mutexes();
    QX_CHECK_AT(Qx_Vos_MutexLock(mutex, QX_VOS_WAIT_FOREVER) == kqx_ok, kQxSource, 3);
}

void prv_unlock(tQxVosMutex* mutex) { QX_CHECK_AT(Qx_Vos_MutexUnlock(mutex) == kqx_ok, kQxSource, 4); }

void prv_prop_lock() { prv_lock(&s_appprop_mutex); }
void prv_prop_unlock() { prv_unlock(&s_appprop_mutex); }
// Scoped holders, so every return path releases.
using tPrvPropLock = tQxVosCallsLock<prv_prop_lock, prv_prop_unlock>;
using tPrvMgrLock = tQxVosCallsLock<Qxsys_Appmgr_Lock, Qxsys_Appmgr_Unlock>;

bool prv_valid_index(uint32_t index) { return index >= 1 && index < QXAPPID_INVALID; }

bool prv_cached(uint32_t index, uint16_t property) { return (s_cache[index].valid >> property) & 1u; }

void prv_mark_cached(uint32_t index, uint16_t property) { s_cache[index].valid |= 1ull << property; }

void prv_forget(uint32_t index, uint16_t property) { s_cache[index].valid &= ~(1ull << property); }

// Before the store is open nothing is installed: every property reads as missing.
eQxStatus prv_read(uint16_t key, uint16_t size, uint16_t* length, void* buffer) {
    uint16_t local = 0;
    if (length == nullptr) {
        length = &local;
    }
    *length = 0;
    if (s_kv == 0) {
        return kqx_kv_key_not_found;
    }
    return Qx_Kv_Read(s_kv, key, size, length, buffer);
}

eQxStatus prv_read_at(uint16_t key, uint16_t offset, uint16_t size, uint16_t* length, void* buffer) {
    *length = 0;
    if (s_kv == 0) {
        return kqx_kv_key_not_found;
    }
    return Qx_Kv_ReadAt(s_kv, key, offset, size, length, buffer);
}

eQxStatus prv_write(uint16_t key, uint16_t length, const void* data) {
    if (s_kv == 0) {
        return kqx_error;
    }
    return Qx_Kv_Write(s_kv, key, length, data);
}

eQxStatus prv_delete(uint16_t key) {
    if (s_kv == 0) {
        return kqx_error;
    }
    return Qx_Kv_Delete(s_kv, key);
}

eQxStatus prv_read_prop(uint32_t index, uint16_t property, void* buffer, uint16_t size, uint16_t* length) {
    return prv_read(kqx_kv_key_app_property(index, property), size, length, buffer);
}

eQxStatus prv_write_prop(uint32_t index, uint16_t property, const void* data, uint16_t length) {
    return prv_write(kqx_kv_key_app_property(index, property), length, data);
}

eQxStatus prv_read_flag(uint32_t index, uint16_t property, bool* flag) {
    uint16_t value = 0;
    const eQxStatus status = prv_read_prop(index, property, &value, sizeof(value), nullptr);
    if (status == kqx_ok) {
        *flag = value != 0;
    }
    return status;
}

eQxStatus prv_write_flag(uint32_t index, uint16_t property, bool flag) {
    const uint16_t value = flag ? 1 : 0;
    return prv_write_prop(index, property, &value, sizeof(value));
}

// A property kept in the cache as stored, under the property lock: the cached
// copy when there is one, else the stored value, cached on the way.
eQxStatus prv_read_cached(uint32_t index, uint16_t property, void* cached, uint16_t size, void* out) {
    if (!prv_cached(index, property)) {
        std::memset(cached, 0, size);  // a shorter stored value reads as zero-filled
        const eQxStatus status = prv_read_prop(index, property, cached, size, nullptr);
        if (status != kqx_ok) {
            return status;
        }
        prv_mark_cached(index, property);
    }
    std::memcpy(out, cached, size);
    return kqx_ok;
}

eQxStatus prv_write_cached(uint32_t index, uint16_t property, void* cached, uint16_t size, const void* value) {
    const eQxStatus status = prv_write_prop(index, property, value, size);
    if (status == kqx_ok) {
        std::memcpy(cached, value, size);
        prv_mark_cached(index, property);
    }
    return status;
}

// The cached flags: preinstalled, sideloaded, JavaScript and hidden share one pattern.
uint8_t* prv_cached_flag(uint32_t index, uint16_t property) {
    switch (property) {
        case kqx_app_prop_preinstalled: return &s_cache[index].preinstalled;
        case kqx_app_prop_sideloaded: return &s_cache[index].sideloaded;
        case kqx_app_prop_is_js: return &s_cache[index].is_js;
        default: return &s_cache[index].hidden;
    }
}

eQxStatus prv_get_cached_flag(uint32_t index, uint16_t property, bool* flag) {
    tPrvPropLock prop;
    if (prv_cached(index, property)) {
        *flag = *prv_cached_flag(index, property) != 0;
        return kqx_ok;
    }
    bool value = false;
    const eQxStatus status = prv_read_flag(index, property, &value);
    if (status == kqx_ok) {
        *prv_cached_flag(index, property) = value ? 1 : 0;
        prv_mark_cached(index, property);
        *flag = value;
    }
    return status;
}

// For the flags every caller asks about any index: what cannot be read is false.
eQxStatus prv_get_flag_or_false(uint32_t index, uint16_t property, bool* flag) {
    if (flag == nullptr) {
        return kqx_invalid_param;
    }
    *flag = false;
    if (prv_valid_index(index)) {
        prv_get_cached_flag(index, property, flag);
    }
    return kqx_ok;
}

eQxStatus prv_set_cached_flag(uint32_t index, uint16_t property, bool flag) {
    if (!prv_valid_index(index)) {
        return kqx_invalid_param;
    }
    tPrvPropLock prop;
    const eQxStatus status = prv_write_flag(index, property, flag);
    if (status == kqx_ok) {
        *prv_cached_flag(index, property) = flag ? 1 : 0;
        prv_mark_cached(index, property);
    }
    return status;
}

const tQxBuiltinApp* prv_builtin_by_index(uint32_t index) {
    for (const tQxBuiltinApp& row : s_builtin_apps) {
        if (row.index == index) {
            return &row;
        }
    }
    return nullptr;
}

void prv_copy_text(char* out, uint32_t size, const char* text) {
    const size_t length = std::strlen(text);
    const size_t copy = length < size - 1 ? length : size - 1;
    std::memcpy(out, text, copy);
    out[copy] = '\0';
}

// A stored string into out (size bytes with its terminator), cut when longer.
eQxStatus prv_read_string(uint32_t index, uint16_t property, char* out, uint32_t size) {
    char stored[kMaxStringStored] = {};
    uint16_t length = 0;
    eQxStatus status = prv_read_prop(index, property, stored, sizeof(stored) - 1, &length);
    if (status == kqx_kv_more_data_than_allocated) {
        status = kqx_ok;  // only values written past the setter's limits get here; keep what fits
    }
    if (status != kqx_ok) {
        return status;
    }
    stored[sizeof(stored) - 1] = '\0';
    prv_copy_text(out, size, stored);
    return kqx_ok;
}

bool prv_read_info_status(tQxAppmanInfo* info, eQxStatus* status) {
    uint16_t length = 0;
    std::memset(info, 0, sizeof(*info));
    *status = prv_read(QXSYS_APPMGR_INFO_KEY, sizeof(*info), &length, info);
    if (*status == kqx_ok && length != sizeof(*info)) {
        *status = kqx_kv_invalid_length;
    }
    return *status == kqx_ok;
}

// Where the table needs appman_info, not having it is a broken invariant.
void prv_read_info_or_die(tQxAppmanInfo* info) {
    eQxStatus status = kqx_ok;
    QX_CHECK_AT(prv_read_info_status(info, &status), kQxSource, 5);
}

tQxBitset128 prv_listing(const tQxAppmanInfo* info) {
    tQxBitset128 incomplete = info->incomplete;
    return Qxutil_Bitset128_AndCopy(info->installed, *Qxutil_Bitset128_Not(&incomplete));
}

uint32_t prv_count_below_system(const tQxBitset128* set) {
    uint32_t count = 0;
    for (uint32_t i = 0; i < QXAPPID_SYSTEM; ++i) {
        count += Qxutil_Bitset128_Test(set, i);
    }
    return count;
}

uint32_t prv_count_user_apps(const tQxBitset128* listing) {
    uint32_t count = 0;
    for (uint32_t i = QXAPPID_FIRST_APP; i <= QXAPPID_LAST_APP; ++i) {
        bool preinstalled = true;
        if (Qxutil_Bitset128_Test(listing, i) && Qxsys_Appmgr_IsPreinstalled(i, &preinstalled) == kqx_ok &&
            !preinstalled) {
            ++count;
        }
    }
    return count;
}

eQxStatus prv_next_member(const tQxBitset128* set, uint32_t from, uint32_t* index) {
    const int32_t next = from < kIndexCount ? Qxutil_Bitset128_FindNextSet(set, from) : -1;
    if (next < 0) {
        return kqx_appmgr_not_installed;
    }
    *index = static_cast<uint32_t>(next);
    return kqx_ok;
}

// Cuts text to at most max bytes without splitting a UTF-8 sequence.
size_t prv_utf8_cut(const char* text, size_t length, size_t max) {
    if (length <= max) {
        return length;
    }
    size_t cut = max;
    while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return cut;
}

uint32_t prv_u32_le(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t prv_u64_le(const uint8_t* p) {
    return static_cast<uint64_t>(prv_u32_le(p)) | (static_cast<uint64_t>(prv_u32_le(p + 4)) << 32);
}

void prv_put_u32_le(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

void prv_put_u64_le(uint8_t* p, uint64_t v) {
    prv_put_u32_le(p, static_cast<uint32_t>(v));
    prv_put_u32_le(p + 4, static_cast<uint32_t>(v >> 32));
}

}  // namespace

const tQxBuiltinApp* Qxsys_Appmgr_GetBuiltinApps(uint32_t* count) {
    if (count != nullptr) {
        *count = static_cast<uint32_t>(s_builtin_apps.size());
    }
    return s_builtin_apps.data();
}

// ---------------------------------------------------------------------------
// Start-up

eQxStatus Qxsys_Appmgr_Init() {
    prv_ensure_mutexes();
    // The utilities answer application lookups from this table.
    Qxutil_AppInfo_SetDirectory(Qxsys_Appmgr_GetAppUuidByIndex, Qxsys_Appmgr_GetAppIndexByUuid);
    tPrvMgrLock mgr;
    {
        tPrvPropLock prop;
        std::memset(s_cache.data(), 0, sizeof(s_cache));
        if (s_kv == 0) {
            QX_CHECK_AT(Qx_Kv_Open(kqx_kv_store_appmgr, &s_kv) == kqx_ok, kQxSource, 6);
        }
    }
    tQxAppmanInfo info;
    eQxStatus status = kqx_ok;
    uint16_t length = 0;
    std::memset(&info, 0, sizeof(info));
    status = prv_read(QXSYS_APPMGR_INFO_KEY, sizeof(info), &length, &info);
    const bool readable = status == kqx_ok || status == kqx_kv_more_data_than_allocated;
    if (status == kqx_ok && length == sizeof(info) && info.version == QXSYS_APPMGR_INFO_VERSION) {
        const uint32_t members = Qxutil_Bitset128_Count(&info.installed);
        if (info.app_count != members) {
            info.app_count = static_cast<uint16_t>(members);
            QX_CHECK_AT(Qxsys_Appmgr_WriteInfo(&info) == kqx_ok, kQxSource, 7);
        }
    } else if (readable || status == kqx_kv_key_not_found) {
        // Missing, over-long or of another layout: the table starts empty.
        std::memset(&info, 0, sizeof(info));
        info.version = QXSYS_APPMGR_INFO_VERSION;
        QX_CHECK_AT(Qxsys_Appmgr_WriteInfo(&info) == kqx_ok, kQxSource, 8);
    }
    Qxsys_Appmgr_CheckPermissionVersions();
    return kqx_ok;
}

eQxStatus Qxsys_Appmgr_Deinit() {
    tPrvMgrLock mgr;
    tPrvPropLock prop;
    eQxStatus status = kqx_ok;
    if (s_kv != 0) {
        status = Qx_Kv_Close(s_kv);
        s_kv = 0;
    }
    std::memset(s_cache.data(), 0, sizeof(s_cache));
    return status;
}

eQxStatus Qxsys_Appmgr_ClearCacheEntry(uint32_t index) {
    if (index >= kIndexCount) {
        return kqx_invalid_param;
    }
    tPrvPropLock prop;
    std::memset(&s_cache[index], 0, sizeof(s_cache[index]));
    return kqx_ok;
}

eQxStatus Qxsys_Appmgr_ReadInfo(tQxAppmanInfo* info) {
    if (info == nullptr) {
        return kqx_invalid_param;
    }
    eQxStatus status = kqx_ok;
    prv_read_info_status(info, &status);
    return status;
}

eQxStatus Qxsys_Appmgr_WriteInfo(const tQxAppmanInfo* info) {
    if (info == nullptr) {
        return kqx_invalid_param;
    }
    return prv_write(QXSYS_APPMGR_INFO_KEY, sizeof(*info), info);
}

// ---------------------------------------------------------------------------
// Properties

eQxStatus Qxsys_Appmgr_SetStringProperty(uint32_t index, uint16_t property, const char* text, uint32_t limit) {
    if (!prv_valid_index(index) || text == nullptr) {
        return kqx_invalid_param;
    }
    const size_t length = std::strlen(text);
    if (length > limit || length + 2 > kMaxStringStored) {
        return kqx_invalid_param;
    }
    char stored[kMaxStringStored] = {};
    std::memcpy(stored, text, length);
    size_t stored_length = length + 1;
    stored_length += stored_length & 1;
    tPrvPropLock prop;
    return prv_write_prop(index, property, stored, static_cast<uint16_t>(stored_length));
}

eQxStatus Qxsys_Appmgr_GetAppName(uint32_t index, char* name) {
    if (!prv_valid_index(index) || name == nullptr) {
        return kqx_invalid_param;
    }
    if (!Qx_AppId_IsSystem(index)) {
        bool preinstalled = false;
        if (Qxsys_Appmgr_IsPreinstalled(index, &preinstalled) == kqx_ok && preinstalled) {
            const tQxBuiltinApp* row = prv_builtin_by_index(index);
            if (row == nullptr) {
                return kqx_invalid_param;
            }
            prv_copy_text(name, QXSYS_APPMGR_NAME_SIZE, row->name);
            return kqx_ok;
        }
    }
    tPrvPropLock prop;
    return prv_read_string(index, kqx_app_prop_name, name, QXSYS_APPMGR_NAME_SIZE);
}

eQxStatus Qxsys_Appmgr_SetAppName(uint32_t index, const char* name) {
    return Qxsys_Appmgr_SetStringProperty(index, kqx_app_prop_name, name, QXSYS_APPMGR_NAME_LIMIT);
}

eQxStatus Qxsys_Appmgr_GetAppUuidByIndex(uint32_t index, uint8_t* out) {
    if (!prv_valid_index(index) || out == nullptr) {
        return kqx_invalid_param;
    }
    if (Qx_AppId_IsSystem(index)) {
        return Qxutil_AppInfo_AppIdToUuid(kBuiltinUuidAppId, out);
    }
    tPrvPropLock prop;
    eQxStatus status = prv_read_cached(index, kqx_app_prop_uuid, s_cache[index].uuid, sizeof(s_cache[index].uuid), out);
    if (status != kqx_kv_key_not_found) {
        return status;
    }
    uint32_t legacy = 0;
    status = prv_read_prop(index, kqx_app_prop_legacy_app_id, &legacy, sizeof(legacy), nullptr);
    if (status != kqx_ok) {
        return status;
    }
    return Qxutil_AppInfo_AppIdToUuid(legacy, out);
}

eQxStatus Qxsys_Appmgr_SetUuid(uint32_t index, const uint8_t* uuid) {
    if (!prv_valid_index(index) || uuid == nullptr) {
        return kqx_invalid_param;
    }
    if (Qx_Uuid_IsNull(uuid)) {
        return kqx_object_unavailable;
    }
    tPrvPropLock prop;
    return prv_write_cached(index, kqx_app_prop_uuid, s_cache[index].uuid, sizeof(s_cache[index].uuid), uuid);
}

eQxStatus Qxsys_Appmgr_GetApiVersion(uint32_t index, tQxAppVersion* version) {
    if (!prv_valid_index(index) || version == nullptr) {
        return kqx_invalid_param;
    }
    if (index == QXAPPID_SYSTEM) {
        *version = {0, 0, 0};
        return kqx_ok;
    }
    tPrvPropLock prop;
    return prv_read_cached(index, kqx_app_prop_api_version, &s_cache[index].api_version, sizeof(*version), version);
}

eQxStatus Qxsys_Appmgr_SetApiVersion(uint32_t index, const tQxAppVersion* version) {
    if (!prv_valid_index(index) || version == nullptr) {
        return kqx_invalid_param;
    }
    tPrvPropLock prop;
    return prv_write_cached(index, kqx_app_prop_api_version, &s_cache[index].api_version, sizeof(*version), version);
}

eQxStatus Qxsys_Appmgr_GetApiVersion(uint32_t app_id, tQxAppApiVersion* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    // The process start cannot go on without an answer, so anything unreadable
    // gives the defaults.
    tQxAppVfsOverrides overrides = {};
    if (Qxsys_Appmgr_GetVfsOverrides(app_id, &overrides) != kqx_ok) {
        overrides = {};
    }
    out->version = overrides.reserved;
    out->generation = overrides.variant;
    return kqx_ok;
}

eQxStatus Qxsys_Appmgr_IsJsApp(uint32_t index, bool* is_js) {
    return prv_get_flag_or_false(index, kqx_app_prop_is_js, is_js);
}

eQxStatus Qxsys_Appmgr_SetJsApp(uint32_t index, bool is_js) {
    return prv_set_cached_flag(index, kqx_app_prop_is_js, is_js);
}

eQxStatus Qxsys_Appmgr_GetBuildId(uint32_t index, uint64_t* build_id) {
    if (!prv_valid_index(index) || build_id == nullptr) {
        return kqx_invalid_param;
    }
    {
        tPrvPropLock prop;
        const eQxStatus status =
            prv_read_cached(index, kqx_app_prop_build_id, &s_cache[index].build_id, sizeof(*build_id), build_id);
        if (status != kqx_kv_key_not_found) {
            return status;
        }
    }
    // Older installs have no build id; their interface version stands in for it.
    tQxAppVersion version = {};
    const eQxStatus status = Qxsys_Appmgr_GetApiVersion(index, &version);
    if (status != kqx_ok) {
        return status;
    }
    *build_id =
        (static_cast<uint64_t>(version.major) << 32) | (static_cast<uint64_t>(version.minor) << 16) | version.patch;
    return kqx_ok;
}

eQxStatus Qxsys_Appmgr_SetBuildId(uint32_t index, uint64_t build_id) {
    if (!prv_valid_index(index)) {
        return kqx_invalid_param;
    }
    tPrvPropLock prop;
    return prv_write_cached(index, kqx_app_prop_build_id, &s_cache[index].build_id, sizeof(build_id), &build_id);
}

eQxStatus Qxsys_Appmgr_GetAppType(uint32_t index, uint32_t* type) {
    if (!prv_valid_index(index) || type == nullptr) {
        return kqx_invalid_param;
    }
    tPrvPropLock prop;
    if (prv_cached(index, kqx_app_prop_app_type)) {
        *type = s_cache[index].app_type;
        return kqx_ok;
    }
    uint16_t stored = 0;
    const eQxStatus status = prv_read_prop(index, kqx_app_prop_app_type, &stored, sizeof(stored), nullptr);
    if (status == kqx_ok) {
        s_cache[index].app_type = static_cast<uint8_t>(stored);
        prv_mark_cached(index, kqx_app_prop_app_type);
        *type = static_cast<uint8_t>(stored);
    }
    return status;
}

eQxStatus Qxsys_Appmgr_SetAppType(uint32_t index, uint32_t type) {
    if (!prv_valid_index(index)) {
        return kqx_invalid_param;
    }
    const uint16_t stored = static_cast<uint8_t>(type);
    tPrvPropLock prop;
    const eQxStatus status = prv_write_prop(index, kqx_app_prop_app_type, &stored, sizeof(stored));
    if (status == kqx_ok) {
        s_cache[index].app_type = static_cast<uint8_t>(stored);
        prv_mark_cached(index, kqx_app_prop_app_type);
    }
    return status;
}

eQxStatus Qxsys_Appmgr_IsPreinstalled(uint32_t index, bool* preinstalled) {
    if (!prv_valid_index(index) || preinstalled == nullptr) {
        return kqx_invalid_param;
    }
    return prv_get_cached_flag(index, kqx_app_prop_preinstalled, preinstalled);
}

eQxStatus Qxsys_Appmgr_SetPreinstalled(uint32_t index, bool preinstalled) {
    return prv_set_cached_flag(index, kqx_app_prop_preinstalled, preinstalled);
}

eQxStatus Qxsys_Appmgr_IsSideloaded(uint32_t index, bool* sideloaded) {
    return prv_get_flag_or_false(index, kqx_app_prop_sideloaded, sideloaded);
}

eQxStatus Qxsys_Appmgr_SetSideloaded(uint32_t index, bool sideloaded) {
    return prv_set_cached_flag(index, kqx_app_prop_sideloaded, sideloaded);
}

eQxStatus Qxsys_Appmgr_IsHidden(uint32_t index, bool* hidden) {
    if (!prv_valid_index(index) || hidden == nullptr) {
        return kqx_invalid_param;
    }
    *hidden = false;
    const eQxStatus status = prv_get_cached_flag(index, kqx_app_prop_hidden, hidden);
    return status == kqx_kv_key_not_found ? kqx_ok : status;
}

eQxStatus Qxsys_Appmgr_SetHidden(uint32_t index, bool hidden) {
    return prv_set_cached_flag(index, kqx_app_prop_hidden, hidden);
}

eQxStatus Qxsys_Appmgr_GetAllLocalesFlag(uint32_t index, bool* all) {
    if (!prv_valid_index(index) || all == nullptr) {
        return kqx_invalid_param;
    }
    *all = false;
    tPrvPropLock prop;
    const eQxStatus status = prv_read_flag(index, kqx_app_prop_all_locales, all);
    return status == kqx_kv_key_not_found ? kqx_ok : status;
}

eQxStatus Qxsys_Appmgr_SetAllLocalesFlag(uint32_t index, bool all) {
    if (!prv_valid_index(index)) {
        return kqx_invalid_param;
    }
    tPrvPropLock prop;
    return prv_write_flag(index, kqx_app_prop_all_locales, all);
}

eQxStatus Qxsys_Appmgr_GetComponent(uint32_t index, uint32_t slot, tQxAppComponent* component) {
    if (!prv_valid_index(index) || slot >= QXSYS_APPMGR_MAX_COMPONENTS || component == nullptr ||
        Qx_AppId_IsSystem(index)) {
        return kqx_invalid_param;
    }
    bool preinstalled = false;
    if (Qxsys_Appmgr_IsPreinstalled(index, &preinstalled) == kqx_ok && preinstalled) {
        return kqx_invalid_param;
    }
    tQxAppComponents components = {};
    tPrvPropLock prop;
    const eQxStatus status = prv_read_prop(index, kqx_app_prop_components, &components, kComponentsSize, nullptr);
    if (status != kqx_ok && status != kqx_kv_key_not_found) {
        return status;
    }
    if (components.entries[slot].id == 0) {
        return kqx_object_unavailable;
    }
    *component = components.entries[slot];
    return kqx_ok;
}

eQxStatus Qxsys_Appmgr_SetComponent(uint32_t index, uint32_t slot, const tQxAppComponent* component) {
    if (!prv_valid_index(index) || slot >= QXSYS_APPMGR_MAX_COMPONENTS || component == nullptr) {
        return kqx_invalid_param;
    }
    tQxAppComponents components = {};
    tPrvPropLock prop;
    const eQxStatus status = prv_read_prop(index, kqx_app_prop_components, &components, kComponentsSize, nullptr);
    if (status != kqx_ok && status != kqx_kv_key_not_found) {
        return status;
    }
    components.entries[slot] = *component;
    // The count is the number of present entries, so rewriting a slot does not inflate it.
    uint32_t present = 0;
    for (const tQxAppComponent& entry : components.entries) {
        present += entry.id != 0 ? 1 : 0;
    }
    components.count = present;
    return prv_write_prop(index, kqx_app_prop_components, &components, kComponentsSize);
}

eQxStatus Qxsys_Appmgr_GetIconFile(uint32_t index, char* path) {
    if (!prv_valid_index(index) || path == nullptr) {
        return kqx_invalid_param;
    }
    return prv_read_string(index, kqx_app_prop_icon_file, path, QXSYS_APPMGR_ICON_FILE_SIZE);
}

eQxStatus Qxsys_Appmgr_SetIconFile(uint32_t index, const char* path) {
    return Qxsys_Appmgr_SetStringProperty(index, kqx_app_prop_icon_file, path, QXSYS_APPMGR_ICON_FILE_LIMIT);
}

eQxStatus Qxsys_Appmgr_GetWipeColor(uint32_t index, char* color) {
    if (!prv_valid_index(index) || color == nullptr) {
        return kqx_invalid_param;
    }
    return prv_read_string(index, kqx_app_prop_wipe_color, color, QXSYS_APPMGR_WIPE_COLOR_SIZE);
}

eQxStatus Qxsys_Appmgr_SetWipeColor(uint32_t index, const char* color) {
    return Qxsys_Appmgr_SetStringProperty(index, kqx_app_prop_wipe_color, color, QXSYS_APPMGR_WIPE_COLOR_LIMIT);
}

eQxStatus Qxsys_Appmgr_GetVfsOverrides(uint32_t index, tQxAppVfsOverrides* overrides) {
    if (overrides == nullptr || !prv_valid_index(index)) {
        return kqx_invalid_param;
    }
    tQxAppVfsOverrides stored = {};
    eQxStatus status = kqx_ok;
    {
        tPrvPropLock prop;
        status = prv_read_prop(index, kqx_app_prop_vfs_overrides, &stored, sizeof(stored), nullptr);
    }
    if (status == kqx_kv_key_not_found) {
        bool is_js = false;
        Qxsys_Appmgr_IsJsApp(index, &is_js);
        stored = {0, is_js ? 1u : 0u};
        status = kqx_ok;
    }
    if (status == kqx_ok) {
        *overrides = stored;
    }
    return status;
}

eQxStatus Qxsys_Appmgr_SetVfsOverrides(uint32_t index, const tQxAppVfsOverrides* overrides) {
    if (overrides == nullptr || !prv_valid_index(index)) {
        return kqx_invalid_param;
    }
    tPrvPropLock prop;
    return prv_write_prop(index, kqx_app_prop_vfs_overrides, overrides, sizeof(*overrides));
}

eQxStatus Qxsys_Appmgr_GetDeveloperId(uint32_t index, uint8_t* uuid) {
    if (!prv_valid_index(index) || uuid == nullptr) {
        return kqx_invalid_param;
    }
    char text[kDeveloperIdStoredSize];
    eQxStatus status = kqx_ok;
    {
        tPrvPropLock prop;
        status = prv_read_string(index, kqx_app_prop_developer_id, text, sizeof(text));
    }
    if (status != kqx_ok) {
        return status;
    }
    return Qx_Uuid_FromString(text, uuid) ? kqx_ok : kqx_wm_hidden;
}

eQxStatus Qxsys_Appmgr_SetDeveloperId(uint32_t index, const uint8_t* uuid) {
    if (uuid == nullptr) {
        return kqx_invalid_param;
    }
    char text[QX_UUID_STRING_SIZE];
    Qx_Uuid_ToString(uuid, text);
    return Qxsys_Appmgr_SetStringProperty(index, kqx_app_prop_developer_id, text, QXSYS_APPMGR_DEVELOPER_ID_LIMIT);
}

eQxStatus Qxsys_Appmgr_GetAppClusters(uint32_t index, char* clusters) {
    if (!prv_valid_index(index) || clusters == nullptr) {
        return kqx_invalid_param;
    }
    tPrvPropLock prop;
    return prv_read_string(index, kqx_app_prop_app_clusters, clusters, QXSYS_APPMGR_CLUSTERS_SIZE);
}

eQxStatus Qxsys_Appmgr_SetAppClusters(uint32_t index, const char* clusters) {
    return Qxsys_Appmgr_SetStringProperty(index, kqx_app_prop_app_clusters, clusters, QXSYS_APPMGR_CLUSTERS_LIMIT);
}

eQxStatus Qxsys_Appmgr_GetGrantedPermissions(uint32_t index, tQxPermissionSet* granted) {
    if (!prv_valid_index(index) || granted == nullptr) {
        return kqx_invalid_param;
    }
    if (Qx_AppId_IsSystem(index)) {
        granted->version = QX_PERMISSIONS_VERSION;
        std::memset(granted->bits, 0xFF, sizeof(granted->bits));
        return kqx_ok;
    }
    tPrvPropLock prop;
    return prv_read_prop(index, kqx_app_prop_granted_permissions, granted, sizeof(*granted), nullptr);
}

eQxStatus Qxsys_Appmgr_SetGrantedPermissions(uint32_t index, const tQxPermissionSet* granted) {
    if (!prv_valid_index(index) || granted == nullptr) {
        return kqx_invalid_param;
    }
    tPrvPropLock prop;
    return prv_write_prop(index, kqx_app_prop_granted_permissions, granted, sizeof(*granted));
}

eQxStatus Qxsys_Appmgr_GetRequestedPermissions(uint32_t index, tQxPermissionRequest* requested) {
    if (!prv_valid_index(index) || requested == nullptr) {
        return kqx_kv_key_not_found;
    }
    tPrvPropLock prop;
    return prv_read_cached(index, kqx_app_prop_requested_permissions, &s_cache[index].requested, sizeof(*requested),
                           requested);
}

eQxStatus Qxsys_Appmgr_SetRequestedPermissions(uint32_t index, const tQxPermissionRequest* requested) {
    if (!prv_valid_index(index) || requested == nullptr) {
        return kqx_invalid_param;
    }
    tPrvPropLock prop;
    const eQxStatus status = prv_write_cached(index, kqx_app_prop_requested_permissions, &s_cache[index].requested,
                                              sizeof(*requested), requested);
    if (status != kqx_ok) {
        prv_forget(index, kqx_app_prop_requested_permissions);
    }
    return status;
}

// ---------------------------------------------------------------------------
// Derived reads

eQxStatus Qxsys_Appmgr_GetLocalizedName(uint32_t index, char* name) {
    if (!prv_valid_index(index) || name == nullptr) {
        return kqx_invalid_param;
    }
    bool preinstalled = false;
    if (Qxsys_Appmgr_IsPreinstalled(index, &preinstalled) == kqx_ok && preinstalled) {
        const tQxBuiltinApp* row = prv_builtin_by_index(index);
        if (row == nullptr) {
            return kqx_invalid_param;
        }
        prv_copy_text(name, QXSYS_APPMGR_LOCALIZED_NAME_SIZE, row->display_name);
        return kqx_ok;
    }
    if (Qxsys_Appmgr_GetDisplayNameByLocale(index, Qx_Vos_I18n_GetLocale(), name) == kqx_ok) {
        return kqx_ok;
    }
    return Qxsys_Appmgr_GetAppName(index, name);
}

eQxStatus Qxsys_Appmgr_GetShortName(uint32_t index, char* name) {
    if (name == nullptr) {
        return kqx_invalid_param;
    }
    char full[QXSYS_APPMGR_NAME_SIZE];
    const eQxStatus status = Qxsys_Appmgr_GetAppName(index, full);
    if (status != kqx_ok) {
        return status;
    }
    name[0] = 'Q';
    prv_copy_text(name + 1, QXSYS_APPMGR_SHORT_NAME_SIZE - 1, full);
    return kqx_ok;
}

eQxStatus Qxsys_Appmgr_GetBuildIdWithSideloadBit(uint32_t index, uint64_t* build_id) {
    if (build_id == nullptr) {
        return kqx_invalid_param;
    }
    const eQxStatus status = Qxsys_Appmgr_GetBuildId(index, build_id);
    if (status != kqx_ok) {
        return status;
    }
    bool sideloaded = false;
    Qxsys_Appmgr_IsSideloaded(index, &sideloaded);
    if (sideloaded) {
        *build_id |= 1ull << kSideloadBit;
    }
    return kqx_ok;
}

eQxStatus Qxsys_Appmgr_GetIdentity(uint32_t index, tQxAppIdentity* identity) {
    if (identity == nullptr) {
        return kqx_invalid_param;
    }
    std::memset(identity, 0, sizeof(*identity));
    if (Qxsys_Appmgr_GetAppUuidByIndex(index, identity->uuid) != kqx_ok ||
        Qxsys_Appmgr_GetBuildId(index, &identity->build_id) != kqx_ok) {
        return kqx_error;
    }
    return kqx_ok;
}

eQxStatus Qxsys_Appmgr_GetIdentityWithSideloadBit(uint32_t index, tQxAppIdentity* identity) {
    if (identity == nullptr) {
        return kqx_invalid_param;
    }
    std::memset(identity, 0, sizeof(*identity));
    if (Qxsys_Appmgr_GetAppUuidByIndex(index, identity->uuid) != kqx_ok ||
        Qxsys_Appmgr_GetBuildIdWithSideloadBit(index, &identity->build_id) != kqx_ok) {
        return kqx_error;
    }
    return kqx_ok;
}

eQxStatus Qxsys_Appmgr_GetIndexByIdentity(const tQxAppIdentity* identity, uint8_t* index) {
    if (identity == nullptr || index == nullptr) {
        return kqx_invalid_param;
    }
    tPrvMgrLock mgr;
    uint8_t found = static_cast<uint8_t>(QXAPPID_INVALID);
    if (Qxsys_Appmgr_GetAppIndexByUuid(identity->uuid, &found) != kqx_ok) {
        return kqx_object_unavailable;
    }
    uint64_t build_id = 0;
    if (Qxsys_Appmgr_GetBuildIdWithSideloadBit(found, &build_id) != kqx_ok || build_id != identity->build_id) {
        *index = static_cast<uint8_t>(QXAPPID_INVALID);
        return kqx_object_unavailable;
    }
    *index = found;
    return kqx_ok;
}

eQxStatus Qxsys_Appmgr_GetAssetsPath(uint32_t index, char* path) {
    if (!prv_valid_index(index) || path == nullptr) {
        return kqx_invalid_param;
    }
    bool preinstalled = false;
    int written = 0;
    if (Qxsys_Appmgr_IsPreinstalled(index, &preinstalled) == kqx_ok && preinstalled) {
        char name[QXSYS_APPMGR_LOCALIZED_NAME_SIZE] = {};
        if (Qxsys_Appmgr_GetLocalizedName(index, name) != kqx_ok) {
            return kqx_error;
        }
        QX_CHECK_AT(std::strlen(name) <= QXSYS_APPMGR_DISPLAY_NAME_MAX, kQxSource, 9);
        for (char* c = name; *c != '\0'; ++c) {
            *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        }
        written = std::snprintf(path, QXSYS_APPMGR_PATH_SIZE, "/system/apps/112/assets/Resources/%s/", name);
    } else {
        written = std::snprintf(path, QXSYS_APPMGR_PATH_SIZE, "/system/apps/%u/assets/", index);
    }
    return written < 0 || written >= static_cast<int>(QXSYS_APPMGR_PATH_SIZE) ? kqx_no_resources : kqx_ok;
}

eQxStatus Qxsys_Appmgr_GetExecutablePath(uint32_t index, char* path) {
    if (!prv_valid_index(index) || path == nullptr) {
        return kqx_invalid_param;
    }
    bool is_js = false;
    Qxsys_Appmgr_IsJsApp(index, &is_js);
    int written = 0;
    if (is_js) {
        uint32_t type = 0;
        const bool service = Qxsys_Appmgr_GetAppType(index, &type) == kqx_ok && type == kqx_app_type_service;
        written = std::snprintf(path, QXSYS_APPMGR_PATH_SIZE, "%s",
                                service ? "/system/mostinjs/mostinjs.elf" : "/system/runjs/runjs.elf");
    } else {
        written = std::snprintf(path, QXSYS_APPMGR_PATH_SIZE, "/system/apps/%u/bin/app.bundle", index);
    }
    return written < 0 || written >= static_cast<int>(QXSYS_APPMGR_PATH_SIZE) ? kqx_no_resources : kqx_ok;
}

// ---------------------------------------------------------------------------
// Identity and index

eQxStatus Qxsys_Appmgr_GetAppIndexByUuid(const uint8_t* uuid, uint8_t* index) {
    if (uuid == nullptr || index == nullptr) {
        return kqx_invalid_param;
    }
    if (Qx_Uuid_IsNull(uuid)) {
        return kqx_object_unavailable;
    }
    uint8_t system_uuid[QX_UUID_SIZE];
    Qxutil_AppInfo_AppIdToUuid(kBuiltinUuidAppId, system_uuid);
    if (Qx_Uuid_IsEqual(uuid, system_uuid)) {
        *index = static_cast<uint8_t>(QXAPPID_SYSTEM);
        return kqx_ok;
    }
    *index = static_cast<uint8_t>(QXAPPID_INVALID);
    tPrvMgrLock mgr;
    tQxAppmanInfo info;
    eQxStatus status = kqx_ok;
    if (!prv_read_info_status(&info, &status)) {
        return kqx_appmgr_not_installed;  // no table yet: nothing is installed
    }
    for (uint32_t i = 0; i < kIndexCount; ++i) {
        uint8_t candidate[QX_UUID_SIZE];
        if (Qxutil_Bitset128_Test(&info.installed, i) && Qxsys_Appmgr_GetAppUuidByIndex(i, candidate) == kqx_ok &&
            Qx_Uuid_IsEqual(candidate, uuid)) {
            *index = static_cast<uint8_t>(i);
            return kqx_ok;
        }
    }
    return kqx_appmgr_not_installed;
}

eQxStatus Qxsys_Appmgr_AllocateIndex(uint8_t* index) {
    if (index == nullptr) {
        return kqx_invalid_param;
    }
    tPrvMgrLock mgr;
    tQxAppmanInfo info;
    prv_read_info_or_die(&info);
    const tQxBitset128 listing = prv_listing(&info);
    *index = static_cast<uint8_t>(QXAPPID_INVALID);
    if (prv_count_user_apps(&listing) >= QXSYS_APPMGR_MAX_USER_APPS) {
        return kqx_appmgr_no_room;
    }
    const int32_t free_index = Qxutil_Bitset128_FindNextClear(&info.installed, QXAPPID_FIRST_APP);
    if (free_index < static_cast<int32_t>(QXAPPID_FIRST_APP) || free_index > static_cast<int32_t>(QXAPPID_LAST_APP)) {
        return kqx_appmgr_no_room;
    }
    *index = static_cast<uint8_t>(free_index);
    return kqx_ok;
}

uint32_t Qxsys_Appmgr_GetSystemIndex() { return QXAPPID_SYSTEM; }

bool Qxsys_Appmgr_IsSystemInstalled() {
    tQxAppmanInfo info;
    prv_read_info_or_die(&info);
    return Qxutil_Bitset128_Test(&info.installed, QXAPPID_SYSTEM) != 0;
}

bool Qxsys_Appmgr_IsManagerKey(uint16_t key) {
    return key == QXSYS_APPMGR_INFO_KEY || static_cast<uint16_t>((key & 0x3F) - 1) < 35;
}

// ---------------------------------------------------------------------------
// Sets and counts

namespace {

// The listing is the installed set without the incomplete members; the others are
// appman_info's sets as stored.
enum ePrvSet { kPrvListing, kPrvInstalled, kPrvUpgrading, kPrvIncomplete };

eQxStatus prv_read_set(ePrvSet which, tQxBitset128* set) {
    if (set == nullptr) {
        return kqx_invalid_param;
    }
    tPrvMgrLock mgr;
    tQxAppmanInfo info;
    prv_read_info_or_die(&info);
    switch (which) {
        case kPrvListing: *set = prv_listing(&info); break;
        case kPrvInstalled: *set = info.installed; break;
        case kPrvUpgrading: *set = info.upgrading; break;
        case kPrvIncomplete: *set = info.incomplete; break;
    }
    return kqx_ok;
}

eQxStatus prv_count_set_below_system(ePrvSet which, uint32_t* count) {
    if (count == nullptr) {
        return kqx_invalid_param;
    }
    tQxBitset128 set;
    prv_read_set(which, &set);
    *count = prv_count_below_system(&set);
    return kqx_ok;
}

}  // namespace

eQxStatus Qxsys_Appmgr_GetInstalledSet(tQxBitset128* set) { return prv_read_set(kPrvListing, set); }

eQxStatus Qxsys_Appmgr_GetIncompleteSet(tQxBitset128* set) { return prv_read_set(kPrvIncomplete, set); }

eQxStatus Qxsys_Appmgr_GetRawInstalledSet(tQxBitset128* set) { return prv_read_set(kPrvInstalled, set); }

eQxStatus Qxsys_Appmgr_GetFirstInstalled(uint32_t* index) { return Qxsys_Appmgr_GetNextInstalled(0, index); }

eQxStatus Qxsys_Appmgr_GetNextInstalled(uint32_t after, uint32_t* index) {
    if (index == nullptr) {
        return kqx_invalid_param;
    }
    tQxAppmanInfo info;
    prv_read_info_or_die(&info);
    return prv_next_member(&info.installed, after + 1, index);
}

eQxStatus Qxsys_Appmgr_GetFirstIncomplete(uint32_t* index) { return Qxsys_Appmgr_GetNextIncomplete(0, index); }

eQxStatus Qxsys_Appmgr_GetNextIncomplete(uint32_t after, uint32_t* index) {
    if (index == nullptr) {
        return kqx_invalid_param;
    }
    tPrvMgrLock mgr;
    tQxAppmanInfo info;
    prv_read_info_or_die(&info);
    return prv_next_member(&info.incomplete, after + 1, index);
}

eQxStatus Qxsys_Appmgr_CountUserApps(uint32_t* count) {
    if (count == nullptr) {
        return kqx_invalid_param;
    }
    tPrvMgrLock mgr;
    tQxAppmanInfo info;
    prv_read_info_or_die(&info);
    const tQxBitset128 listing = prv_listing(&info);
    *count = prv_count_user_apps(&listing);
    return kqx_ok;
}

eQxStatus Qxsys_Appmgr_CountJsApps(uint32_t* count) {
    if (count == nullptr) {
        return kqx_invalid_param;
    }
    tPrvMgrLock mgr;
    tQxAppmanInfo info;
    prv_read_info_or_die(&info);
    const tQxBitset128 listing = prv_listing(&info);
    *count = 0;
    for (uint32_t i = 1; i < kIndexCount; ++i) {
        bool is_js = false;
        if (Qxutil_Bitset128_Test(&listing, i) && Qxsys_Appmgr_IsJsApp(i, &is_js) == kqx_ok && is_js) {
            ++*count;
        }
    }
    return kqx_ok;
}

eQxStatus Qxsys_Appmgr_CountInstalledBelowSystem(uint32_t* count) {
    return prv_count_set_below_system(kPrvInstalled, count);
}

eQxStatus Qxsys_Appmgr_CountUpgradingBelowSystem(uint32_t* count) {
    return prv_count_set_below_system(kPrvUpgrading, count);
}

eQxStatus Qxsys_Appmgr_CountIncompleteBelowSystem(uint32_t* count) {
    return prv_count_set_below_system(kPrvIncomplete, count);
}

eQxStatus Qxsys_Appmgr_CountPreinstalledApps(uint32_t* count) {
    if (count == nullptr) {
        return kqx_invalid_param;
    }
    uint32_t installed = 0;
    uint32_t user = 0;
    if (Qxsys_Appmgr_CountInstalledBelowSystem(&installed) != kqx_ok || Qxsys_Appmgr_CountUserApps(&user) != kqx_ok) {
        return kqx_error;
    }
    *count = installed >= user ? installed - user : 0;
    return kqx_ok;
}

bool Qxsys_Appmgr_IsInstalledAndIdle(uint32_t index) {
    if (index < QXAPPID_FIRST_APP || index > QXAPPID_LAST_APP) {
        return false;
    }
    tPrvMgrLock mgr;
    tQxAppmanInfo info;
    eQxStatus status = kqx_ok;
    if (!prv_read_info_status(&info, &status)) {
        return false;
    }
    return Qxutil_Bitset128_Test(&info.installed, index) && !Qxutil_Bitset128_Test(&info.incomplete, index) &&
           !Qxutil_Bitset128_Test(&info.upgrading, index);
}

eQxStatus Qxsys_Appmgr_MarkIncomplete(const uint8_t* indices, uint32_t count) {
    if (indices == nullptr || count > QXSYS_APPMGR_MAX_MARK) {
        return kqx_invalid_param;
    }
    if (count == 0) {
        return kqx_ok;
    }
    tQxAppmanInfo info;
    eQxStatus status = kqx_ok;
    if (!prv_read_info_status(&info, &status)) {
        return status;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (prv_valid_index(indices[i])) {
            Qxutil_Bitset128_Set(&info.incomplete, indices[i]);
        }
    }
    return Qxsys_Appmgr_WriteInfo(&info);
}

// ---------------------------------------------------------------------------
// Sideload policy

eQxStatus Qxsys_Appmgr_GetSideloadFlags(uint16_t* flags) {
    if (flags == nullptr) {
        return kqx_invalid_param;
    }
    tPrvMgrLock mgr;
    uint16_t word = 0;
    if (prv_read(QXSYS_APPMGR_SIDELOAD_KEY, sizeof(word), nullptr, &word) != kqx_ok) {
        word = QXSYS_APPMGR_SIDELOAD_DEFAULT;
        QX_CHECK_AT(prv_write(QXSYS_APPMGR_SIDELOAD_KEY, sizeof(word), &word) == kqx_ok, kQxSource, 10);
    }
    *flags = word;
    return kqx_ok;
}

eQxStatus Qxsys_Appmgr_SetSideloadFlags(uint16_t flags) {
    tPrvMgrLock mgr;
    QX_CHECK_AT(prv_write(QXSYS_APPMGR_SIDELOAD_KEY, sizeof(flags), &flags) == kqx_ok, kQxSource, 11);
    return kqx_ok;
}

// ---------------------------------------------------------------------------
// Listing

eQxStatus Qxsys_Appmgr_ListApps(tQxAppListFn callback, void* context, uint32_t mask) {
    QX_CHECK_AT(callback != nullptr, kQxSource, 12);
    for (uint32_t index = 0; index < QXAPPID_SYSTEM; ++index) {
        tQxAppListEntry entry;
        std::memset(&entry, 0, sizeof(entry));
        {
            tPrvMgrLock mgr;
            tQxAppmanInfo info;
            prv_read_info_or_die(&info);
            const tQxBitset128 listing = prv_listing(&info);
            if (!Qxutil_Bitset128_Test(&listing, index)) {
                continue;
            }
            eQxStatus failed = kqx_ok;
            eQxStatus permission_failed = kqx_ok;
            bool flag = false;
            if (mask & kqx_app_list_index) {
                entry.index = index;
            }
            if ((mask & kqx_app_list_uuid) && failed == kqx_ok) {
                failed = Qxsys_Appmgr_GetAppUuidByIndex(index, entry.uuid);
            }
            if ((mask & kqx_app_list_build_id) && failed == kqx_ok) {
                failed = Qxsys_Appmgr_GetBuildId(index, &entry.build_id);
            }
            if ((mask & kqx_app_list_build_id_sideload) && failed == kqx_ok) {
                failed = Qxsys_Appmgr_GetBuildIdWithSideloadBit(index, &entry.build_id_with_sideload_bit);
            }
            if ((mask & kqx_app_list_api_version) && failed == kqx_ok) {
                failed = Qxsys_Appmgr_GetApiVersion(index, &entry.api_version);
            }
            if ((mask & kqx_app_list_granted) && failed == kqx_ok) {
                const eQxStatus status = Qxsys_Appmgr_GetGrantedPermissions(index, &entry.granted);
                if (status != kqx_ok) {
                    entry.granted.version = 0;
                    permission_failed = status;
                }
            }
            if ((mask & kqx_app_list_requested) && failed == kqx_ok) {
                const eQxStatus status = Qxsys_Appmgr_GetRequestedPermissions(index, &entry.requested);
                if (status != kqx_ok) {
                    std::memset(entry.requested.reserved + 4, 0, 4);
                    permission_failed = status;
                }
            }
            if ((mask & kqx_app_list_name) && failed == kqx_ok) {
                failed = Qxsys_Appmgr_GetAppName(index, entry.name);
            }
            if ((mask & kqx_app_list_localized_name) && failed == kqx_ok) {
                char localized[QXSYS_APPMGR_LOCALIZED_NAME_SIZE] = {};
                failed = Qxsys_Appmgr_GetLocalizedName(index, localized);
                prv_copy_text(entry.localized_name, sizeof(entry.localized_name), localized);
            }
            if ((mask & kqx_app_list_preinstalled) && failed == kqx_ok) {
                failed = Qxsys_Appmgr_IsPreinstalled(index, &flag);
                entry.preinstalled = flag ? 1 : 0;
            }
            if ((mask & kqx_app_list_sideloaded) && failed == kqx_ok) {
                failed = Qxsys_Appmgr_IsSideloaded(index, &flag);
                entry.sideloaded = flag ? 1 : 0;
            }
            if ((mask & kqx_app_list_is_js) && failed == kqx_ok) {
                failed = Qxsys_Appmgr_IsJsApp(index, &flag);
                entry.is_js = flag ? 1 : 0;
            }
            if ((mask & kqx_app_list_hidden) && failed == kqx_ok) {
                failed = Qxsys_Appmgr_IsHidden(index, &flag);
                entry.hidden = flag ? 1 : 0;
            }
            bool type_read = false;
            if ((mask & kqx_app_list_app_type) && failed == kqx_ok) {
                uint32_t type = 0;
                failed = Qxsys_Appmgr_GetAppType(index, &type);
                entry.app_type = static_cast<uint8_t>(type);
                type_read = failed == kqx_ok;
            }
            if (failed != kqx_ok) {
                return failed;
            }
            // Records written before permissions existed are listed when the type says what they are.
            if (permission_failed != kqx_ok && !type_read) {
                return permission_failed;
            }
        }
        const eQxStatus result = callback(&entry, context);
        if (result != kqx_ok) {
            return result;
        }
    }
    return kqx_ok;
}

void Qxsys_Appmgr_Lock() { prv_lock(&s_appmgr_mutex); }

void Qxsys_Appmgr_Unlock() { prv_unlock(&s_appmgr_mutex); }

tQxHandle Qxsys_Appmgr_GetKvHandle() { return s_kv; }

eQxStatus Qxsys_Appmgr_Reserved() { return kqx_ok; }

// ---------------------------------------------------------------------------
// Display names and supported locales

eQxStatus Qxsys_Appmgr_GetDisplayNameByLocale(uint32_t index, uint32_t locale, char* name) {
    if (!prv_valid_index(index) || name == nullptr) {
        return kqx_invalid_param;
    }
    tPrvPropLock prop;
    tQxDisplayNameHeader header = {};
    eQxStatus status = prv_read_prop(index, kqx_app_prop_display_name_header, &header, sizeof(header), nullptr);
    if (status != kqx_ok && status != kqx_kv_more_data_than_allocated) {
        std::memset(name, 0, QXSYS_APPMGR_LOCALIZED_NAME_SIZE);
        return status;
    }
    if (header.area_length >= QXSYS_APPMGR_DISPLAY_AREA_LIMIT) {
        return kqx_kv_invalid_length;
    }
    auto* area = static_cast<uint8_t*>(Qxsys_Appmgr_Malloc(header.area_length + 1u));
    if (area == nullptr) {
        return kqx_no_resources;
    }
    uint16_t got = 0;
    status = prv_read_prop(index, kqx_app_prop_display_names, area, header.area_length, &got);
    if (status != kqx_ok && status != kqx_kv_more_data_than_allocated) {
        Qxutil_Free(area);
        std::memset(name, 0, QXSYS_APPMGR_LOCALIZED_NAME_SIZE);
        return status;
    }
    const uint32_t bytes = got < header.area_length ? got : header.area_length;
    bool copied = false;
    status = kqx_ok;
    uint32_t position = 0;
    for (uint32_t seen = 0; seen < header.count && position + 12 <= bytes; ++seen) {
        const uint32_t code = prv_u32_le(area + position);
        const uint64_t length = prv_u64_le(area + position + 4);
        if (length > QXSYS_APPMGR_DISPLAY_NAME_MAX || position + 12 + length > bytes) {
            status = kqx_object_unavailable;
            break;
        }
        const char* text = reinterpret_cast<const char*>(area + position + 12);
        if (code == locale) {
            std::memcpy(name, text, length);
            name[length] = '\0';
            copied = true;
            break;
        }
        // A language-only entry answers for every country until an exact one turns up.
        if (!copied && (code & 0xFFFF) == 0 && (code >> 16) == (locale >> 16)) {
            std::memcpy(name, text, length);
            name[length] = '\0';
            copied = true;
        }
        position += 12 + static_cast<uint32_t>(length);
    }
    Qxutil_Free(area);
    if (status != kqx_ok && !copied) {
        return status;
    }
    return copied ? kqx_ok : kqx_kv_key_not_found;
}

eQxStatus Qxsys_Appmgr_AppendDisplayNameByLocale(uint32_t index, uint32_t locale, const char* name) {
    if (!prv_valid_index(index) || name == nullptr) {
        return kqx_invalid_param;
    }
    const size_t whole = std::strlen(name);
    if (whole == 0) {
        return kqx_object_unavailable;
    }
    // A name the lookup could not give back is cut here instead, at a character boundary.
    const size_t name_length = prv_utf8_cut(name, whole, QXSYS_APPMGR_DISPLAY_NAME_MAX);
    tPrvPropLock prop;
    tQxDisplayNameHeader header = {};
    eQxStatus status = prv_read_prop(index, kqx_app_prop_display_name_header, &header, sizeof(header), nullptr);
    if (status == kqx_kv_key_not_found) {
        header = {};
    } else if (status != kqx_ok) {
        return status;
    }
    const uint32_t grown = header.area_length + static_cast<uint32_t>(name_length) + 12;
    const uint32_t stored = grown + (grown & 1);
    if (stored >= QXSYS_APPMGR_DISPLAY_AREA_LIMIT || stored > kQxKvMaxValue) {
        return kqx_kv_more_data_than_allocated;
    }
    auto* area = static_cast<uint8_t*>(Qxsys_Appmgr_Malloc(stored));
    if (area == nullptr) {
        return kqx_no_resources;
    }
    std::memset(area, 0, stored);
    if (header.area_length > 0) {
        status = prv_read_prop(index, kqx_app_prop_display_names, area, header.area_length, nullptr);
        if (status != kqx_ok && status != kqx_kv_key_not_found && status != kqx_kv_more_data_than_allocated) {
            Qxutil_Free(area);
            // Writing on would replace the entries already there with zeros.
            return header.count == 0 ? kqx_ok : status;
        }
    }
    uint8_t* entry = area + header.area_length;
    prv_put_u32_le(entry, locale);
    prv_put_u64_le(entry + 4, name_length);
    std::memcpy(entry + 12, name, name_length);
    status = prv_write_prop(index, kqx_app_prop_display_names, area, static_cast<uint16_t>(stored));
    Qxutil_Free(area);
    if (status != kqx_ok) {
        ASSERT_Log(0, 0, kQxSource, __LINE__, "Qxsys_Appmgr_AppendDisplayNameByLocale", "entries written");
        return status;  // a header counting an entry that is not there would break every later lookup
    }
    header.signature = QXSYS_APPMGR_DISPLAY_SIGNATURE;
    header.version = 1;
    header.count += 1;
    header.area_length = static_cast<uint16_t>(grown);
    header.zero = 0;
    status = prv_write_prop(index, kqx_app_prop_display_name_header, &header, sizeof(header));
    if (status != kqx_ok) {
        ASSERT_Log(0, 0, kQxSource, __LINE__, "Qxsys_Appmgr_AppendDisplayNameByLocale", "header written");
    }
    return status;
}

eQxStatus Qxsys_Appmgr_DeleteDisplayNames(uint32_t index) {
    if (!prv_valid_index(index)) {
        return kqx_invalid_param;
    }
    tPrvPropLock prop;
    eQxStatus status = prv_delete(kqx_kv_key_app_property(index, kqx_app_prop_display_name_header));
    if (status == kqx_ok || status == kqx_kv_key_not_found) {
        status = prv_delete(kqx_kv_key_app_property(index, kqx_app_prop_display_names));
    }
    return status;
}

eQxStatus Qxsys_Appmgr_SetLocales(uint32_t index, const tUifwkI18nList* list) {
    if (!prv_valid_index(index) || list == nullptr || (list->count > 0 && list->values == nullptr)) {
        return kqx_invalid_param;
    }
    const uint64_t bytes = 4 + 4ull * list->count;
    if (bytes > kQxKvMaxValue) {
        return kqx_kv_invalid_length;
    }
    auto* stored = static_cast<uint8_t*>(Qxsys_Appmgr_Malloc(bytes));
    if (stored == nullptr) {
        return kqx_no_resources;
    }
    std::memcpy(stored, &list->count, 4);
    if (list->count > 0) {
        std::memcpy(stored + 4, list->values, 4ull * list->count);
    }
    tPrvPropLock prop;
    const eQxStatus status = prv_write_prop(index, kqx_app_prop_locales, stored, static_cast<uint16_t>(bytes));
    Qxutil_Free(stored);
    return status;
}

eQxStatus Qxsys_Appmgr_SupportsLocale(uint32_t index, uint32_t locale, bool* supported) {
    if (!prv_valid_index(index) || supported == nullptr) {
        return kqx_invalid_param;
    }
    bool all = false;
    eQxStatus status = Qxsys_Appmgr_GetAllLocalesFlag(index, &all);
    if (status != kqx_ok) {
        return status;
    }
    if (all || Qx_AppId_IsSystem(index)) {
        *supported = true;
        return kqx_ok;
    }
    bool preinstalled = false;
    status = Qxsys_Appmgr_IsPreinstalled(index, &preinstalled);
    if (status != kqx_ok) {
        return status;
    }
    if (preinstalled) {
        *supported = true;
        return kqx_ok;
    }
    tPrvPropLock prop;
    uint32_t count = 0;
    uint16_t got = 0;
    const uint16_t key = kqx_kv_key_app_property(index, kqx_app_prop_locales);
    status = prv_read_at(key, 0, sizeof(count), &got, &count);
    if (status != kqx_ok && status != kqx_kv_more_data_than_allocated) {
        return status;
    }
    for (uint32_t first = 0; first < count; first += kLocaleGroup) {
        uint32_t codes[kLocaleGroup] = {};
        const uint32_t in_group = count - first < kLocaleGroup ? count - first : kLocaleGroup;
        status =
            prv_read_at(key, static_cast<uint16_t>(4 + first * 4), static_cast<uint16_t>(in_group * 4), &got, codes);
        if (status != kqx_ok && status != kqx_kv_more_data_than_allocated) {
            return status;
        }
        const tUifwkI18nList group = {in_group, codes};
        *supported = Qx_Vos_I18n_ListContains(locale, &group);
        if (*supported) {
            break;
        }
    }
    return kqx_ok;
}

// ---------------------------------------------------------------------------
// Permission queries

bool Qxsys_Appmgr_AppHasPermission(uint32_t index, uint32_t permission) {
    if (permission == 0) {
        return false;
    }
    tQxPermissionSet granted;
    if (Qxsys_Appmgr_GetGrantedPermissions(index, &granted) != kqx_ok) {
        return false;
    }
    return Qxsys_Permissions_Has(&granted, permission);
}

bool Qxsys_Appmgr_CallerHasPermission(uint32_t permission) {
    if (permission == 0) {
        return false;
    }
    const uint32_t caller = Qx_Vos_GetCurrentProcessId();
    if (Qx_AppId_IsSystem(caller)) {
        return true;
    }
    return Qxsys_Appmgr_AppHasPermission(caller, permission);
}

// The ids 1 to 16 are application permission ids, the names a manifest
// declares; the granted set holds the system permissions they stand for under
// other numbers, so the declared ids are read from the request record.
bool Qxsys_Appmgr_CurrentAppHasPermission(uint32_t permission) {
    if (permission < 1 || permission > QX_PERMISSIONS_MAX_REQUESTED) {
        return false;
    }
    return Qxsys_Appmgr_CallerRequested(permission);
}

bool Qxsys_Appmgr_AppRequested(uint32_t index, uint32_t id) {
    if (!Qxsys_Permissions_IsApplicationId(id)) {
        return false;
    }
    tQxPermissionRequest requested;
    if (Qxsys_Appmgr_GetRequestedPermissions(index, &requested) != kqx_ok) {
        return false;
    }
    return Qxsys_Permissions_RequestedHas(&requested, id);
}

bool Qxsys_Appmgr_CallerRequested(uint32_t id) { return Qxsys_Appmgr_AppRequested(Qx_Vos_GetCurrentProcessId(), id); }

eQxStatus Qxsys_Appmgr_CheckPermissionVersions() {
    tPrvMgrLock mgr;
    tQxAppmanInfo info;
    eQxStatus status = kqx_ok;
    if (!prv_read_info_status(&info, &status)) {
        return status;
    }
    const tQxBitset128 listing = prv_listing(&info);
    for (uint32_t index = 1; index < QXAPPID_SYSTEM; ++index) {
        if (!Qxutil_Bitset128_Test(&listing, index)) {
            continue;
        }
        tQxPermissionSet granted;
        QX_CHECK_AT(Qxsys_Appmgr_GetGrantedPermissions(index, &granted) == kqx_ok, kQxSource, 13);
        if (granted.version != QX_PERMISSIONS_VERSION) {
            tQxPermissionSet migrated;
            Qxsys_Permissions_CopyMigrated(&migrated, QX_PERMISSIONS_VERSION, &granted);
            QX_CHECK_AT(Qxsys_Appmgr_SetGrantedPermissions(index, &migrated) == kqx_ok, kQxSource, 14);
        }
    }
    return kqx_ok;
}

eQxStatus Qxsys_Appmgr_GetNextService(uint32_t after, uint32_t* app_id) {
    if (app_id == nullptr) {
        return kqx_invalid_param;
    }
    for (uint32_t index = after + 1; prv_valid_index(index); ++index) {
        uint32_t type = 0;
        if (Qxsys_Appmgr_GetAppType(index, &type) == kqx_ok && type == QXSYS_APP_TYPE_JS_SERVICE) {
            *app_id = index;
            return kqx_ok;
        }
    }
    return kqx_appmgr_not_installed;
}

eQxStatus Qxsys_Appmgr_GetFirstService(uint32_t* app_id) { return Qxsys_Appmgr_GetNextService(0, app_id); }
