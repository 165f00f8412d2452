#pragma once
// The ZIP row of the bundle operations: a package is a ZIP archive whose root
// holds "manifest.json"; the manifest answers the package's identity, and
// ".partial.json" lists what a partial update deletes.
#include <cstdint>

#include "qx_private/qx_app_bundle/qx_app_bundle.h"

constexpr uint32_t QX_APP_MANIFEST_MAX_SIZE = 2048;
constexpr uint32_t QX_APP_MANIFEST_I18N_SIZE = 2048;
constexpr uint32_t QX_APP_PARTIAL_WINDOW = 1528;
constexpr uint32_t QX_APP_PARTIAL_NAME_SIZE = 127;  // 126 characters and a terminator
constexpr uint32_t QX_APP_PERMISSION_NAME_SIZE = 31;

extern const tQxAppBundleOps qx_app_bundle_zip_ops;

// Opens the reader on the bundle's file; the reader's status.
eQxStatus Qx_AppBundleZip_Open(tQxAppBundle* bundle);

// The value of a top-level member of the manifest: 0 (strings cut to size - 1);
// 768 missing or empty; 3 manifest unreadable or over 2048 bytes; 14 no
// manifest; 2 no memory; 3106 malformed text. index picks an array element
// (a value that is not an array is a list of one).
eQxStatus Qx_AppBundleZip_GetManifestValue(tQxAppBundle* bundle, const char* key, int32_t index, char* buffer,
                                           uint32_t size);

// The rows of the operations table.
eQxStatus Qx_AppBundleZip_GetName(tQxAppBundle* bundle, char* name);
eQxStatus Qx_AppBundleZip_GetUuid(tQxAppBundle* bundle, uint8_t* uuid);
eQxStatus Qx_AppBundleZip_GetApiVersion(tQxAppBundle* bundle, tQxAppVersion* version);
eQxStatus Qx_AppBundleZip_GetRevision(tQxAppBundle* bundle, uint32_t* revision);
eQxStatus Qx_AppBundleZip_GetBuildId(tQxAppBundle* bundle, uint64_t* build_id);
eQxStatus Qx_AppBundleZip_GetAppType(tQxAppBundle* bundle, uint32_t* type);
eQxStatus Qx_AppBundleZip_IsJsApp(tQxAppBundle* bundle, uint8_t* flag);
eQxStatus Qx_AppBundleZip_GetContentKinds(tQxAppBundle* bundle, uint8_t* kinds);
eQxStatus Qx_AppBundleZip_GetDisplayName(tQxAppBundle* bundle, uint32_t locale, char* name);
eQxStatus Qx_AppBundleZip_GetLocaleCount(tQxAppBundle* bundle, uint32_t* count);
eQxStatus Qx_AppBundleZip_GetLocales(tQxAppBundle* bundle, uint32_t count, uint32_t* codes);
eQxStatus Qx_AppBundleZip_IsLocaleIndependent(tQxAppBundle* bundle, uint8_t* flag);
eQxStatus Qx_AppBundleZip_GetComponents(tQxAppBundle* bundle, tQxAppComponent* components, uint32_t* count);
eQxStatus Qx_AppBundleZip_GetStores(tQxAppBundle* bundle, tQxAppStoresSpec* stores);
eQxStatus Qx_AppBundleZip_GetGrantedPermissions(tQxAppBundle* bundle, tQxPermissionSet* granted);
eQxStatus Qx_AppBundleZip_GetRequestedPermissions(tQxAppBundle* bundle, tQxPermissionRequest* requested);
eQxStatus Qx_AppBundleZip_GetIconFile(tQxAppBundle* bundle, char* path);
eQxStatus Qx_AppBundleZip_GetWipeColor(tQxAppBundle* bundle, char* color);
eQxStatus Qx_AppBundleZip_GetDeveloperProfileId(tQxAppBundle* bundle, uint8_t* uuid);
eQxStatus Qx_AppBundleZip_GetAppClusters(tQxAppBundle* bundle, char* clusters);
uint32_t Qx_AppBundleZip_GetFileCount(tQxAppBundle* bundle);
eQxStatus Qx_AppBundleZip_GetDriverInfo(tQxAppBundle* bundle, tQxDriverInfo* info);
eQxStatus Qx_AppBundleZip_Close(tQxAppBundle* bundle);
eQxStatus Qx_AppBundleZip_ForEachPartialDelete(tQxAppBundle* bundle, tQxAppBundlePartialDeleteFn callback,
                                               void* context);
// "hidden": 1 for the text true, else 0. No operation uses it.
uint8_t Qx_AppBundleZip_GetHiddenKey(tQxAppBundle* bundle);
// Every manifest member the system reads has the type and form it needs:
// 0; 3106 (with a log line naming the member) for the first that has not; the
// manifest's own read failure as it comes.
eQxStatus Qx_AppBundleZip_CheckManifest(tQxAppBundle* bundle);
// The members naming files of the package that the application starts from.
constexpr uint32_t QX_APP_MANIFEST_ENTRY_KEYS = 3;
extern const char* const qx_app_manifest_entry_keys[QX_APP_MANIFEST_ENTRY_KEYS];
constexpr uint32_t QX_APP_MANIFEST_ENTRY_SIZE = 256;  // the runtime's buffer, terminator included

// The ZIP branch of the file walk.
void Qx_AppBundleZip_RewindFiles(tQxAppBundle* bundle);
bool Qx_AppBundleZip_NextFile(tQxAppBundle* bundle, tQxAppBundleFileInfo* info);
eQxStatus Qx_AppBundleZip_ReadFile(tQxAppBundle* bundle, tQxAppBundleFileInfo* info, uint32_t offset, uint32_t length,
                                   void* buffer);
void Qx_AppBundleZip_EndFiles(tQxAppBundle* bundle);
