#pragma once
// The package manager: checks an opened application bundle and installs it
// through the fixed step sequence of its class's step table, stopping at the
// first failing step, letting the table undo the partial install and returning
// that step's status. Owns "PkgMgr", which serialises installs and the install
// results.
#include <cstdint>

#include "qx_private/qx_app_bundle/qx_app_bundle.h"
#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QXSYS_PKG_CLASS_NAME_SIZE = 16;
constexpr uint32_t QXSYS_PKG_CLIENT_NONE = 255;
constexpr uint32_t QXSYS_PKG_ID_NONE = 127;             // the id the asset installer's reports name
constexpr uint32_t QXSYS_PKG_JS_SIZE_LIMIT = 0xA00001;  // files of a JavaScript package total less
constexpr uint32_t QXSYS_PKG_EVENT_CLASS = 9;

// Validation depth of Qxsys_PkgMgr_ValidateBundle.
enum eQxPkgValidateLevel : uint32_t {
    kqx_pkg_validate_none = 0,
    kqx_pkg_validate_identity = 1,  // size, global id and type only
    kqx_pkg_validate_all = 2,
};

// Install event numbers (the subtype of a class 9 device event).
enum eQxPkgEvent : uint32_t {
    kqx_pkg_event_permission_check = 1,
    kqx_pkg_event_allocate_local_id = 2,
    kqx_pkg_event_start = 3,
    kqx_pkg_event_register = 8,
    kqx_pkg_event_install_to_flash = 9,
    kqx_pkg_event_finish = 11,
    kqx_pkg_event_installed = 12,
    kqx_pkg_event_version = 18,
    kqx_pkg_event_install_or_removal_pending = 23,
    kqx_pkg_event_is_installed = 24,
    kqx_pkg_event_install_assets = 25,
    kqx_pkg_event_allocate_stores = 26,
    kqx_pkg_event_global_id_check = 27,
    kqx_pkg_event_type_check = 28,
    kqx_pkg_event_api_check = 29,
    kqx_pkg_event_locale_check = 30,
    kqx_pkg_event_failure_logging = 34,
    kqx_pkg_event_asset_path_hook = 41,
    kqx_pkg_event_asset_folder = 42,
    kqx_pkg_event_asset_file = 43,
    kqx_pkg_event_asset_copy = 44,
    kqx_pkg_event_result = 49,
    kqx_pkg_event_size_check = 50,
    kqx_pkg_event_digest_start = 51,
    kqx_pkg_event_remove_assets = 52,
};

struct tQxBundleInstallSteps;
typedef eQxStatus (*tQxPkgCheckFn)(tQxAppBundle* bundle);
typedef eQxStatus (*tQxPkgBundleIdFn)(tQxAppBundle* bundle, uint32_t id);
typedef eQxStatus (*tQxPkgBundleIdStepsFn)(tQxAppBundle* bundle, uint32_t id, const tQxBundleInstallSteps* steps);

// The step table of one class of bundle; a null step counts as passed.
struct tQxBundleInstallSteps {
    char name[QXSYS_PKG_CLASS_NAME_SIZE];  // also the prefix of nested bundles' sections
    uint32_t capability_kind;              // for Qxsys_AppBundle_IsSupported and install results
    uint8_t log_failures;                  // failed installs may go to the install results
    uint32_t content_kind;                 // the get_content_kinds bit that marks this class
    eQxStatus (*result_kind)(tQxAppBundle* bundle, tQxDriverInfo* info);
    tQxPkgCheckFn size_check;
    tQxPkgCheckFn global_id_check;
    tQxPkgCheckFn type_check;
    tQxPkgCheckFn api_check;
    tQxPkgCheckFn permission_check;
    tQxPkgCheckFn locale_check;
    eQxStatus (*is_installed)(tQxAppBundle* bundle, bool* installed);
    eQxStatus (*install_or_removal_pending)(bool* pending);
    eQxStatus (*allocate_local_id)(tQxAppBundle* bundle, uint32_t* id);
    tQxPkgBundleIdFn start;
    tQxPkgBundleIdFn allocate_and_install_to_flash;
    tQxPkgBundleIdStepsFn remove_existing_assets;
    eQxStatus (*install_assets_to_filesystem)(tQxAppBundle* bundle, uint32_t id, uint8_t write,
                                              const tQxBundleInstallSteps* steps);
    // Called by the asset installer for every installed path.
    eQxStatus (*asset_path_hook)(char* destination, const char* path, uint32_t prefix_length);
    tQxPkgBundleIdFn register_with_manager;
    tQxPkgBundleIdFn allocate_stores;
    tQxPkgBundleIdFn finish;
    eQxStatus (*clean)();
    eQxStatus (*on_error)(uint32_t id);
    // Undoes a failed upgrade, keeping the old version installed (0); any other
    // answer, or none, sends the failure to on_error.
    eQxStatus (*on_upgrade_abandoned)(uint32_t id);
};

// The step table of application bundles.
extern const tQxBundleInstallSteps qxsys_pkg_mgr_app_steps;

// Creates "PkgMgr" (fatal on failure).
// Told that installed fonts may have changed (1: the package being installed); the
// GUI's font cache installs Qx_Gui_Fonts_Changed at start-up. Without a hook
// nobody is told, as no fonts are cached.
typedef void (*tQxPkgFontsChangedFn)(uint32_t package);
void Qxsys_PkgMgr_SetFontsChangedHook(tQxPkgFontsChangedFn hook);
void Qxsys_PkgMgr_NotifyFontsChanged(uint32_t package);
eQxStatus Qxsys_PkgMgr_Init();
// Waits without a time limit; a failure is fatal. Recursive.
void Qxsys_PkgMgr_Lock();
void Qxsys_PkgMgr_Unlock();

// The install found the same build installed already and did nothing (the
// system's status 8, which callers report as it stands).
constexpr eQxStatus kqx_pkg_already_installed = kqx_msg_handled;

// Validation at level 2, then the install steps; the first nonzero status.
eQxStatus Qxsys_PkgMgr_InstallBundle(tQxAppBundle* bundle, const tQxBundleInstallSteps* steps, uint8_t client);
eQxStatus Qxsys_PkgMgr_ValidateBundle(tQxAppBundle* bundle, const tQxBundleInstallSteps* steps, uint8_t client,
                                      uint32_t level);
eQxStatus Qxsys_PkgMgr_RunInstallSteps(tQxAppBundle* bundle, const tQxBundleInstallSteps* steps, uint8_t client);
// Logs and records a failure, then on_error(id) and, when asked, clean; returns status.
eQxStatus Qxsys_PkgMgr_ReportInstallError(eQxStatus status, const tQxBundleInstallSteps* steps, uint32_t id,
                                          uint8_t client, uint32_t event, bool also_clean);
eQxStatus Qxsys_PkgMgr_CleanUp(const tQxBundleInstallSteps* steps);
bool Qxsys_PkgMgr_BundleHasKind(tQxAppBundle* bundle, uint8_t bits);
// Finds and opens the first nested bundle of the table's class in a native container.
bool Qxsys_PkgMgr_OpenBundleOfInterest(tQxAppBundle* container, tQxAppBundle* bundle,
                                       const tQxBundleInstallSteps* steps);
void Qxsys_PkgMgr_SetReinstallAllowed(uint8_t value);

// The validation checks of the application table.
eQxStatus Qxsys_PkgMgr_SizeCheck(tQxAppBundle* bundle);
eQxStatus Qxsys_PkgMgr_GlobalIdCheck(tQxAppBundle* bundle);
eQxStatus Qxsys_PkgMgr_TypeCheck(tQxAppBundle* bundle);
eQxStatus Qxsys_PkgMgr_ApiCheck(tQxAppBundle* bundle);
eQxStatus Qxsys_PkgMgr_PermissionCheck(tQxAppBundle* bundle);
eQxStatus Qxsys_PkgMgr_LocaleCheck(tQxAppBundle* bundle);
eQxStatus Qxsys_PkgMgr_AllocateAndInstallToFlash(tQxAppBundle* bundle, uint32_t id);

// Records a class 9 device event with the event number as subtype.
void Qxsys_PkgMgr_RecordEvent(uint32_t event, const void* payload, uint32_t length);

// Loads the install results (the start-up sequence's name for Qxsys_PkgMgr_InitResults).
eQxStatus Qxsys_PkgMgr_LoadInstallResults();
