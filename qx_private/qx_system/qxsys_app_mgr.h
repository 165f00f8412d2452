#pragma once
// The application manager: the installed-application table (which applications
// are installed under which local index, with their identity and attributes),
// kept as small properties in key-value store 114 with a RAM cache of the
// most-read ones; display names per locale and supported locales; and the
// permission queries over the granted and requested records.
#include <cstdint>

#include "external_libs/vimo/source/i18n/uifwk_i18n.h"
#include "qx_private/qx_app_bundle/qx_app_bundle.h"
#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qx_handle.h"
#include "qx_private/qx_system/qxsys_permissions.h"
#include "qx_private/qx_util/qxutil_bitset.h"

// Property p of index i is key (i & 0x7F) * 64 + p of store 114.
enum eQxAppProperty : uint16_t {
    kqx_app_prop_name = 1,
    kqx_app_prop_uuid = 2,
    kqx_app_prop_api_version = 4,
    kqx_app_prop_legacy_app_id = 5,
    kqx_app_prop_is_js = 6,
    kqx_app_prop_build_id = 8,
    kqx_app_prop_app_type = 11,
    kqx_app_prop_preinstalled = 12,
    kqx_app_prop_sideloaded = 13,
    kqx_app_prop_locales = 14,
    kqx_app_prop_display_name_header = 15,
    kqx_app_prop_display_names = 16,
    kqx_app_prop_old_display_names = 17,  // the older layout only
    kqx_app_prop_all_locales = 23,
    kqx_app_prop_components = 24,
    kqx_app_prop_icon_file = 25,
    kqx_app_prop_wipe_color = 26,
    kqx_app_prop_hidden = 27,
    kqx_app_prop_vfs_overrides = 28,
    kqx_app_prop_developer_id = 29,
    kqx_app_prop_app_clusters = 30,
    kqx_app_prop_granted_permissions = 34,
    kqx_app_prop_requested_permissions = 35,
};

constexpr uint16_t kqx_kv_key_app_property(uint32_t index, uint32_t property) {
    return static_cast<uint16_t>((index & 0x7F) * 64 + property);
}
constexpr uint16_t QXSYS_APPMGR_INFO_KEY = 8191;
constexpr uint16_t QXSYS_APPMGR_SIDELOAD_KEY = 8190;
constexpr uint16_t QXSYS_APPMGR_INFO_VERSION = 5;
constexpr uint16_t QXSYS_APPMGR_SIDELOAD_DEFAULT = 6;
constexpr uint16_t QXSYS_APPMGR_SIDELOAD_OTHER_KINDS = 0x2;  // sideloaded bundles of types other than 18 and 19
constexpr uint16_t QXSYS_APPMGR_SIDELOAD_ALWAYS_ON = 0x4;
constexpr uint32_t QXSYS_APPMGR_MAX_USER_APPS = 40;  // allocation limit over the listing
constexpr uint32_t QXSYS_APPMGR_MAX_COMPONENTS = 20;
constexpr uint32_t QXSYS_APPMGR_MAX_MARK = 40;
constexpr uint32_t QXSYS_APPMGR_DISPLAY_NAME_MAX = 30;  // bytes of a display name
constexpr uint32_t QXSYS_APPMGR_DISPLAY_AREA_LIMIT = 2931;
constexpr uint32_t QXSYS_APPMGR_DISPLAY_SIGNATURE = 0x005c0a93;

// Buffer sizes of the getters, terminator included.
constexpr uint32_t QXSYS_APPMGR_NAME_SIZE = 31;  // 30 characters kept of up to 32 stored
constexpr uint32_t QXSYS_APPMGR_LOCALIZED_NAME_SIZE = 32;
constexpr uint32_t QXSYS_APPMGR_SHORT_NAME_SIZE = 8;
constexpr uint32_t QXSYS_APPMGR_ICON_FILE_SIZE = 130;  // everything the setter accepts
constexpr uint32_t QXSYS_APPMGR_WIPE_COLOR_SIZE = 10;
constexpr uint32_t QXSYS_APPMGR_CLUSTERS_SIZE = 65;  // 64 characters kept
constexpr uint32_t QXSYS_APPMGR_PATH_SIZE = 128;
// Longest strings the setters accept.
constexpr uint32_t QXSYS_APPMGR_NAME_LIMIT = 32;
constexpr uint32_t QXSYS_APPMGR_ICON_FILE_LIMIT = 129;
constexpr uint32_t QXSYS_APPMGR_WIPE_COLOR_LIMIT = 9;
constexpr uint32_t QXSYS_APPMGR_DEVELOPER_ID_LIMIT = 37;
constexpr uint32_t QXSYS_APPMGR_CLUSTERS_LIMIT = 66;

// Key 8191: the three sets of indices (52 bytes; the natural layout has no padding).
struct tQxAppmanInfo {
    uint16_t version;
    uint16_t app_count;
    tQxBitset128 installed;
    tQxBitset128 incomplete;  // new install, removal or failure under way
    tQxBitset128 upgrading;
};
#pragma pack(push, 1)
// Property 15.
struct tQxDisplayNameHeader {
    uint32_t signature;
    uint8_t version;
    uint32_t count;
    uint16_t area_length;
    uint8_t zero;
};
#pragma pack(pop)
static_assert(sizeof(tQxAppmanInfo) == 52, "appman_info is 52 bytes");
static_assert(sizeof(tQxDisplayNameHeader) == 12, "the display-name header is 12 bytes");

// Property 28.
struct tQxAppVfsOverrides {
    uint32_t reserved;
    uint32_t variant;  // resource mapping: 0 none, 1 or 2
};
static_assert(sizeof(tQxAppVfsOverrides) == 8, "the property is 8 bytes");

// The process start's view of property 28: the second word is the resource generation.
struct tQxAppApiVersion {
    uint32_t version;
    uint32_t generation;  // 1 or 2 select the resource override rows
};
static_assert(sizeof(tQxAppApiVersion) == 8, "the property is 8 bytes");

// Property 24.
struct tQxAppComponents {
    uint32_t count;
    tQxAppComponent entries[QXSYS_APPMGR_MAX_COMPONENTS];
};
static_assert(sizeof(tQxAppComponents) == 164, "the property is 164 bytes");

struct tQxAppIdentity {
    uint8_t uuid[16];
    uint64_t build_id;  // bit 63 set for a sideloaded application in the variant with the bit
};
static_assert(sizeof(tQxAppIdentity) == 24, "identities are 24 bytes");

// One listed application, the fields the mask asked for filled, the rest zero.
struct tQxAppListEntry {
    uint32_t index;
    uint8_t uuid[16];
    uint64_t build_id;
    uint64_t build_id_with_sideload_bit;
    tQxAppVersion api_version;
    tQxPermissionSet granted;
    tQxPermissionRequest requested;
    char name[QXSYS_APPMGR_NAME_SIZE];
    char localized_name[QXSYS_APPMGR_NAME_SIZE];
    uint8_t preinstalled;
    uint8_t sideloaded;
    uint8_t is_js;
    uint8_t hidden;
    uint8_t app_type;
};

// Field mask of Qxsys_Appmgr_ListApps.
enum eQxAppListField : uint32_t {
    kqx_app_list_index = 0x1,
    kqx_app_list_uuid = 0x2,
    kqx_app_list_build_id = 0x4,
    kqx_app_list_build_id_sideload = 0x8,
    kqx_app_list_api_version = 0x10,
    kqx_app_list_granted = 0x20,
    kqx_app_list_requested = 0x40,
    kqx_app_list_name = 0x80,
    kqx_app_list_localized_name = 0x100,
    kqx_app_list_preinstalled = 0x200,
    kqx_app_list_sideloaded = 0x400,
    kqx_app_list_is_js = 0x800,
    kqx_app_list_hidden = 0x1000,
    kqx_app_list_app_type = 0x2000,
};

// A non-zero result ends the listing with that result.
typedef eQxStatus (*tQxAppListFn)(const tQxAppListEntry* entry, void* context);

// A row of the built-in application list.
struct tQxBuiltinApp {
    const char* name;
    const char* display_name;
    uint8_t uuid[16];
    uint32_t index;
    uint64_t build_id;
    tQxAppVersion api_version;
    uint8_t app_type;
    uint8_t is_js;
    uint8_t hidden;
    tQxAppStoresSpec stores;
    const void* extra;
};

// The built-in list and its length.
const tQxBuiltinApp* Qxsys_Appmgr_GetBuiltinApps(uint32_t* count);

// Start-up: zeroes the cache, creates "AppMgr" and "AppProp", opens store 114,
// checks appman_info and the permission versions. Failures are fatal.
eQxStatus Qxsys_Appmgr_Init();
// Closes store 114 and forgets the cache; the table stays in the store file.
eQxStatus Qxsys_Appmgr_Deinit();

// Zeroes the cached properties of an index, as the removal of a user-installed
// application does; the store is not touched.
eQxStatus Qxsys_Appmgr_ClearCacheEntry(uint32_t index);

// Property access. Every index outside 1..126 gives 1 unless said otherwise.
eQxStatus Qxsys_Appmgr_GetAppName(uint32_t index, char* name);  // QXSYS_APPMGR_NAME_SIZE
eQxStatus Qxsys_Appmgr_SetAppName(uint32_t index, const char* name);
// The system range gives the built-in UUID; a missing UUID falls back to the legacy id.
eQxStatus Qxsys_Appmgr_GetAppUuidByIndex(uint32_t index, uint8_t* out);
eQxStatus Qxsys_Appmgr_SetUuid(uint32_t index, const uint8_t* uuid);  // 7 for all zero
eQxStatus Qxsys_Appmgr_GetApiVersion(uint32_t index, tQxAppVersion* version);
eQxStatus Qxsys_Appmgr_SetApiVersion(uint32_t index, const tQxAppVersion* version);
// The process start's question: property 28 with defaults whenever it cannot be read; 0.
eQxStatus Qxsys_Appmgr_GetApiVersion(uint32_t app_id, tQxAppApiVersion* out);
eQxStatus Qxsys_Appmgr_IsJsApp(uint32_t index, bool* is_js);  // false, 0 for a bad index or none
eQxStatus Qxsys_Appmgr_SetJsApp(uint32_t index, bool is_js);
// Missing: derived from the API version, not cached.
eQxStatus Qxsys_Appmgr_GetBuildId(uint32_t index, uint64_t* build_id);
eQxStatus Qxsys_Appmgr_SetBuildId(uint32_t index, uint64_t build_id);
eQxStatus Qxsys_Appmgr_GetAppType(uint32_t index, uint32_t* type);  // 768 leaves *type
constexpr uint32_t QXSYS_APP_TYPE_JS_SERVICE = 20;
// The applications of type 20 (JavaScript services), lowest id first; 1280 at the end.
eQxStatus Qxsys_Appmgr_GetFirstService(uint32_t* app_id);
eQxStatus Qxsys_Appmgr_GetNextService(uint32_t after, uint32_t* app_id);
eQxStatus Qxsys_Appmgr_SetAppType(uint32_t index, uint32_t type);
eQxStatus Qxsys_Appmgr_IsPreinstalled(uint32_t index, bool* preinstalled);  // 768 leaves the answer
eQxStatus Qxsys_Appmgr_SetPreinstalled(uint32_t index, bool preinstalled);
eQxStatus Qxsys_Appmgr_IsSideloaded(uint32_t index, bool* sideloaded);  // false, 0 for a bad index or none
eQxStatus Qxsys_Appmgr_SetSideloaded(uint32_t index, bool sideloaded);
eQxStatus Qxsys_Appmgr_SetLocales(uint32_t index, const tUifwkI18nList* list);
eQxStatus Qxsys_Appmgr_GetAllLocalesFlag(uint32_t index, bool* all);
eQxStatus Qxsys_Appmgr_SetAllLocalesFlag(uint32_t index, bool all);
// Slots 0..19; 7 for an empty slot; refused (1) for the system range and preinstalled applications.
eQxStatus Qxsys_Appmgr_GetComponent(uint32_t index, uint32_t slot, tQxAppComponent* component);
eQxStatus Qxsys_Appmgr_SetComponent(uint32_t index, uint32_t slot, const tQxAppComponent* component);
eQxStatus Qxsys_Appmgr_GetIconFile(uint32_t index, char* path);  // QXSYS_APPMGR_ICON_FILE_SIZE
eQxStatus Qxsys_Appmgr_SetIconFile(uint32_t index, const char* path);
eQxStatus Qxsys_Appmgr_GetWipeColor(uint32_t index, char* color);  // QXSYS_APPMGR_WIPE_COLOR_SIZE
eQxStatus Qxsys_Appmgr_SetWipeColor(uint32_t index, const char* color);
eQxStatus Qxsys_Appmgr_IsHidden(uint32_t index, bool* hidden);
eQxStatus Qxsys_Appmgr_SetHidden(uint32_t index, bool hidden);
// Missing: variant = is_js.
eQxStatus Qxsys_Appmgr_GetVfsOverrides(uint32_t index, tQxAppVfsOverrides* overrides);
eQxStatus Qxsys_Appmgr_SetVfsOverrides(uint32_t index, const tQxAppVfsOverrides* overrides);
eQxStatus Qxsys_Appmgr_GetDeveloperId(uint32_t index, uint8_t* uuid);  // 15 when the text does not parse
eQxStatus Qxsys_Appmgr_SetDeveloperId(uint32_t index, const uint8_t* uuid);
eQxStatus Qxsys_Appmgr_GetAppClusters(uint32_t index, char* clusters);  // QXSYS_APPMGR_CLUSTERS_SIZE
eQxStatus Qxsys_Appmgr_SetAppClusters(uint32_t index, const char* clusters);
// The system range holds every permission.
eQxStatus Qxsys_Appmgr_GetGrantedPermissions(uint32_t index, tQxPermissionSet* granted);
eQxStatus Qxsys_Appmgr_SetGrantedPermissions(uint32_t index, const tQxPermissionSet* granted);
eQxStatus Qxsys_Appmgr_GetRequestedPermissions(uint32_t index, tQxPermissionRequest* requested);  // 768 bad index
eQxStatus Qxsys_Appmgr_SetRequestedPermissions(uint32_t index, const tQxPermissionRequest* requested);
// The string, its terminator and a pad byte to an even length; 1 when longer than limit.
eQxStatus Qxsys_Appmgr_SetStringProperty(uint32_t index, uint16_t property, const char* text, uint32_t limit);

// Derived reads.
eQxStatus Qxsys_Appmgr_GetLocalizedName(uint32_t index, char* name);  // QXSYS_APPMGR_LOCALIZED_NAME_SIZE
eQxStatus Qxsys_Appmgr_GetShortName(uint32_t index, char* name);      // "Q" and 6 characters
eQxStatus Qxsys_Appmgr_GetIdentity(uint32_t index, tQxAppIdentity* identity);
eQxStatus Qxsys_Appmgr_GetIdentityWithSideloadBit(uint32_t index, tQxAppIdentity* identity);
eQxStatus Qxsys_Appmgr_GetBuildIdWithSideloadBit(uint32_t index, uint64_t* build_id);
eQxStatus Qxsys_Appmgr_GetIndexByIdentity(const tQxAppIdentity* identity, uint8_t* index);
eQxStatus Qxsys_Appmgr_GetAssetsPath(uint32_t index, char* path);      // QXSYS_APPMGR_PATH_SIZE
eQxStatus Qxsys_Appmgr_GetExecutablePath(uint32_t index, char* path);  // QXSYS_APPMGR_PATH_SIZE

// Identity and index.
eQxStatus Qxsys_Appmgr_GetAppIndexByUuid(const uint8_t* uuid, uint8_t* index);
// The lowest free index; 1281 (index 127) past 1..111 or with 40 user applications.
eQxStatus Qxsys_Appmgr_AllocateIndex(uint8_t* index);
uint32_t Qxsys_Appmgr_GetSystemIndex();
bool Qxsys_Appmgr_IsSystemInstalled();
bool Qxsys_Appmgr_IsManagerKey(uint16_t key);

// appman_info as stored (for the install and removal steps); read and write.
eQxStatus Qxsys_Appmgr_ReadInfo(tQxAppmanInfo* info);
eQxStatus Qxsys_Appmgr_WriteInfo(const tQxAppmanInfo* info);

// Sets and counts.
eQxStatus Qxsys_Appmgr_GetInstalledSet(tQxBitset128* set);  // installed minus incomplete: the listing
eQxStatus Qxsys_Appmgr_GetIncompleteSet(tQxBitset128* set);
eQxStatus Qxsys_Appmgr_GetRawInstalledSet(tQxBitset128* set);
eQxStatus Qxsys_Appmgr_GetFirstInstalled(uint32_t* index);  // 1280 at the end
eQxStatus Qxsys_Appmgr_GetNextInstalled(uint32_t after, uint32_t* index);
eQxStatus Qxsys_Appmgr_GetFirstIncomplete(uint32_t* index);
eQxStatus Qxsys_Appmgr_GetNextIncomplete(uint32_t after, uint32_t* index);
eQxStatus Qxsys_Appmgr_CountUserApps(uint32_t* count);
eQxStatus Qxsys_Appmgr_CountJsApps(uint32_t* count);
eQxStatus Qxsys_Appmgr_CountInstalledBelowSystem(uint32_t* count);
eQxStatus Qxsys_Appmgr_CountUpgradingBelowSystem(uint32_t* count);
eQxStatus Qxsys_Appmgr_CountIncompleteBelowSystem(uint32_t* count);
eQxStatus Qxsys_Appmgr_CountPreinstalledApps(uint32_t* count);
bool Qxsys_Appmgr_IsInstalledAndIdle(uint32_t index);
eQxStatus Qxsys_Appmgr_MarkIncomplete(const uint8_t* indices, uint32_t count);

// Sideload policy word (key 8190).
eQxStatus Qxsys_Appmgr_GetSideloadFlags(uint16_t* flags);
eQxStatus Qxsys_Appmgr_SetSideloadFlags(uint16_t flags);

// Calls callback for each listed index below 112 with the fields of mask.
eQxStatus Qxsys_Appmgr_ListApps(tQxAppListFn callback, void* context, uint32_t mask);

// "AppMgr" for callers that read several facts that must agree.
void Qxsys_Appmgr_Lock();
void Qxsys_Appmgr_Unlock();
tQxHandle Qxsys_Appmgr_GetKvHandle();
eQxStatus Qxsys_Appmgr_Reserved();

// Display names and supported locales.
eQxStatus Qxsys_Appmgr_GetDisplayNameByLocale(uint32_t index, uint32_t locale, char* name);  // 32 bytes
// A name longer than 30 bytes is cut at a character boundary.
eQxStatus Qxsys_Appmgr_AppendDisplayNameByLocale(uint32_t index, uint32_t locale, const char* name);
eQxStatus Qxsys_Appmgr_DeleteDisplayNames(uint32_t index);
eQxStatus Qxsys_Appmgr_SupportsLocale(uint32_t index, uint32_t locale, bool* supported);

// Permission queries.
bool Qxsys_Appmgr_CallerHasPermission(uint32_t permission);
bool Qxsys_Appmgr_AppHasPermission(uint32_t index, uint32_t permission);
// The calling application's installed record holds the system permission (ids 1 to 16).
bool Qxsys_Appmgr_CurrentAppHasPermission(uint32_t permission);
bool Qxsys_Appmgr_CallerRequested(uint32_t id);
bool Qxsys_Appmgr_AppRequested(uint32_t index, uint32_t id);
// Migrates every listed granted set below the current version; failures are fatal.
eQxStatus Qxsys_Appmgr_CheckPermissionVersions();
