#pragma once
// The application manager's side of installing, upgrading and removing
// applications, and its start-up: the install steps the package manager runs,
// removal, the built-in application list kept registered, and the cleaning of
// installs and removals that were interrupted.
#include <cstdint>

#include "qx_private/qx_app_bundle/qx_app_bundle.h"
#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QXSYS_APPMGR_APP_LIMIT = 39;  // user-installed applications a new install may join
constexpr uint32_t QXSYS_APPMGR_DIR_PATH_SIZE = 128;
constexpr uint32_t QXSYS_APPMGR_MAX_STORE_ROWS = 12;
constexpr uint32_t QXSYS_APPMGR_LOG_STORE_ID = 801;
constexpr uint32_t QXSYS_APPMGR_MAX_STORE_FIRST = 479;
constexpr uint32_t QXSYS_APPMGR_KEYS_PER_INDEX = 64;

// Install steps (in the order the package manager calls them).
eQxStatus Qxsys_Appmgr_IsInstalled(tQxAppBundle* bundle, bool* installed);
eQxStatus Qxsys_Appmgr_IsInstallOrRemovalPending(bool* pending);
eQxStatus Qxsys_Appmgr_AllocateLocalId(tQxAppBundle* bundle, uint32_t* index);
// Keeps "AppMgr" taken on every return; the register step or on_error lets it go.
eQxStatus Qxsys_Appmgr_StartInstall(tQxAppBundle* bundle, uint32_t index);
eQxStatus Qxsys_Appmgr_RegisterApp(tQxAppBundle* bundle, uint32_t index);
eQxStatus Qxsys_Appmgr_InstallToFlash(tQxAppBundle* bundle, uint32_t index);
eQxStatus Qxsys_Appmgr_AllocateStores(tQxAppBundle* bundle, uint32_t index);
eQxStatus Qxsys_Appmgr_FinishInstall(tQxAppBundle* bundle, uint32_t index);
eQxStatus Qxsys_Appmgr_CleanIncomplete();
// Marks the index incomplete, deletes its properties and releases the install's locks; 0.
eQxStatus Qxsys_Appmgr_OnError(uint32_t index);
// For an upgrade that failed before the old files were touched: puts the old
// version's properties back, keeps it installed and releases the install's
// locks; 0. 1280, doing nothing, when the index is not an installed application.
eQxStatus Qxsys_Appmgr_AbandonUpgrade(uint32_t index);

// Removal.
eQxStatus Qxsys_Appmgr_RemoveApp(uint32_t index);
eQxStatus _Appmgr_StartAppRemoval(uint32_t index);
// Deletes every key of the index from store 114.
eQxStatus Qxsys_Appmgr_DeleteAppProperties(uint32_t index);
// The key filter of a property sweep: keeps the keys of every other index.
bool Qxsys_Appmgr_KeepOtherAppKey(uint32_t key);

// Folders and stores.
eQxStatus Qxsys_Appmgr_DeleteAppDirectories(uint32_t index);
eQxStatus Qxsys_Appmgr_CreateAppRootDirectories(uint32_t index);
eQxStatus Qxsys_Appmgr_CreateStores(const tQxAppStoresSpec* spec, uint32_t index);
eQxStatus Qxsys_Appmgr_CreateKvStore(uint32_t index);
eQxStatus Qxsys_Appmgr_ReserveDataStore(uint32_t index, uint32_t parameter, uint32_t store_id, uint32_t size);
eQxStatus Qxsys_Appmgr_MmmDeleteKvStoreCb(uint32_t index, uint32_t store_type, uint32_t store_id);

// Start-up (once, on the main thread, before the table threads): the table's own
// start-up, then the reset of a missing or unknown table with its banner, the
// cleaning of interrupted installs and removals and the built-in applications.
eQxStatus Qxsys_Appmgr_Startup();
// True when start-up found the application's files changed since its install
// (it is refused at launch until installed again); file gets the first that differs.
bool Qxsys_Appmgr_GetDamagedFile(uint32_t index, char* file, uint32_t size);
// Whether a user-installed application's files are as its install left them:
// 0 whole (and for built-in and preinstalled applications); 14 its folder, a
// native application's image or a JavaScript application's assets manifest is
// gone; 3 a file its assets manifest lists is missing or changed; 1 an invalid
// index. What is wrong goes to bad (127 bytes, when given), and an application
// found so is marked as start-up marks it, refused at launch until installed again.
eQxStatus Qxsys_Appmgr_CheckInstalledFiles(uint32_t index, char* bad);
eQxStatus Qxsys_Appmgr_SyncBuiltinApps();
eQxStatus Qxsys_Appmgr_PurgeUnsupportedApps();
eQxStatus Qxsys_Appmgr_FindBuiltinExtra(uint32_t index, const void** extra);
