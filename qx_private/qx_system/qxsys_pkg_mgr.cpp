/*
 * Puts a package through an ordered list of checks and then an ordered list of install steps,
 * calling both through the function pointers of a tQxBundleInstallSteps table, so the driver
 * itself knows nothing of one content kind. InstallBundle validates first; RunInstallSteps then
 * settles whether the package is installed or another install is pending, obtains a local id and
 * walks the steps. The first status other than kqx_ok ends the run, is logged and recorded as an
 * event, and goes back to the caller. Neither function takes the mutex, so callers that need
 * exclusion hold Lock and Unlock around them.
 */
#include "qx_private/qx_system/qxsys_pkg_mgr.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "qx_private/qx_app_bundle/qx_app_bundle_elf.h"
#include "qx_private/qx_app_bundle/qx_app_bundle_zip.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_app_mgr_install.h"
#include "qx_private/qx_system/qxsys_permissions.h"
#include "qx_private/qx_system/qxsys_pkg_assets.h"
#include "qx_private/qx_system/qxsys_pkg_results.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_util/qxutil_app_info.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

namespace {

static constexpr char kQxSource[] = "qxsys_pkg_mgr.cpp";

// Both layouts used here fit exactly: a failure keeps its status in bytes 4 to 7, and the version
// event needs two single bytes and three 16-bit numbers, 2 + 3 * 2 = 8.
constexpr uint32_t kEventPayloadSize = 8;
// Bounds the search in OpenBundleOfInterest: suffixes 0 to 39 are tried.
constexpr uint32_t kNestedSectionCount = 40;
constexpr uint32_t kNestedSectionNameSize = 34;     // at most 33 characters
constexpr uint32_t kReservedUuidAppIds[] = {1, 2};  // the system's own built-in identities

// The mutex is created on first use, so Lock works even when Init has not run.
std::once_flag s_mutex_once;
tQxVosMutex s_mutex;
// While this is 0, RunInstallSteps turns away a package that is already installed.
uint8_t s_reinstall_allowed = 0;

// With call_once, threads that arrive together wait until the one creation is done, so none of
// them can lock a half-made mutex.
void prv_ensure_mutex() {
    std::call_once(s_mutex_once, [] { QX_CHECK_AT(Qx_Vos_MutexCreate(&s_mutex, "PkgMgr") == kqx_ok, kQxSource, 1); });
}

// Stores the low byte first whatever the host's byte order: 0x0102 becomes 02 01.
void prv_put_u16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void prv_put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// Bytes 0 to 3 stay zero and the status follows, low byte first, so a status of 5 is recorded as
// 00 00 00 00 05 00 00 00.
void prv_record_failure(uint32_t event, eQxStatus status) {
    uint8_t payload[kEventPayloadSize] = {};
    prv_put_u32(payload + 4, static_cast<uint32_t>(status));
    Qxsys_PkgMgr_RecordEvent(event, payload, sizeof(payload));
}

// A failed step: both log lines, the event, and the table's undo of id.
void prv_report_step(eQxStatus status, const char* step, const tQxBundleInstallSteps* steps, uint32_t id,
                     uint8_t client, uint32_t event) {
    Qx_DebugLog(kQxDebugLogLevel_Always, "Error %d at install step %s%s", status, "bundle_type->", step);
    Qx_DebugLog(kQxDebugLogLevel_Always, "Installer error %d for appid %d, client %d with install status %d", status,
                static_cast<int>(id), client, static_cast<int>(event));
    prv_record_failure(event, status);
    // The hook is optional but the table is not: both callers have refused a null one before this.
    // The hook receives id 0 when the failure comes before a local id was allocated.
    if (steps->on_error != nullptr) {
        steps->on_error(id);
    }
}

// Cleaning is best effort: a failure is logged and not returned, so it cannot replace the install
// error the caller is about to hand back.
void prv_clean(const tQxBundleInstallSteps* steps) {
    if (steps->clean == nullptr) {
        return;
    }
    const eQxStatus status = steps->clean();
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Always, "Error %d at install step %s", status, "bundle_type->clean");
    }
}

// The step is a pointer to member, so one constant table can pick the matching function out of
// whichever steps table is passed at run time.
struct tPrvCheck {
    tQxPkgCheckFn tQxBundleInstallSteps::*step;
    const char* name;
    uint32_t event;
};

// The order counts twice: it is the order in which the checks run, and the identity level runs
// just the first kIdentityChecks rows. A row inserted before type_check would push type_check out
// of that level unless the constant grows too.
constexpr tPrvCheck kChecks[] = {
    {&tQxBundleInstallSteps::size_check, "size_check", kqx_pkg_event_size_check},
    {&tQxBundleInstallSteps::global_id_check, "global_id_check", kqx_pkg_event_global_id_check},
    {&tQxBundleInstallSteps::type_check, "type_check", kqx_pkg_event_type_check},
    {&tQxBundleInstallSteps::api_check, "api_check", kqx_pkg_event_api_check},
    {&tQxBundleInstallSteps::permission_check, "permission_check", kqx_pkg_event_permission_check},
    {&tQxBundleInstallSteps::locale_check, "locale_check", kqx_pkg_event_locale_check},
};
constexpr uint32_t kIdentityChecks = 3;  // level 1 stops after type_check

// Holds just what a failure report needs. The function is chosen in prv_call_step, because the
// steps do not share one signature.
struct tPrvStep {
    const char* name;
    uint32_t event;
};

// The values are the running order and also the indexes into kSteps, so moving an enumerator means
// moving its row as well.
enum ePrvStep : uint32_t {
    kPrvStart,
    kPrvRegister,
    kPrvToFlash,
    kPrvRemoveAssets,
    kPrvInstallAssets,
    kPrvStores,
    kPrvFinish,
    kPrvStepCount,
};

// The rows must follow ePrvStep. With two rows swapped the right functions would still run, but
// failures would be reported under the wrong name and event. A row left out would compile and
// leave a null name at the end.
constexpr tPrvStep kSteps[kPrvStepCount] = {
    {"start", kqx_pkg_event_start},
    {"register_with_manager", kqx_pkg_event_register},
    {"allocate_and_install_to_flash", kqx_pkg_event_install_to_flash},
    {"remove_existing_assets", kqx_pkg_event_remove_assets},
    {"install_assets_to_filesystem", kqx_pkg_event_install_assets},
    {"allocate_stores", kqx_pkg_event_allocate_stores},
    {"finish", kqx_pkg_event_finish},
};

// Steps that take a bundle and an id are put in plain and called once at the bottom; the two asset
// steps also need the table, so they return from inside the switch. A step the table leaves null
// counts as done.
eQxStatus prv_call_step(uint32_t which, tQxAppBundle* bundle, const tQxBundleInstallSteps* steps, uint32_t id) {
    tQxPkgBundleIdFn plain = nullptr;
    switch (which) {
        case kPrvStart: plain = steps->start; break;
        case kPrvRegister: plain = steps->register_with_manager; break;
        case kPrvToFlash: plain = steps->allocate_and_install_to_flash; break;
        case kPrvRemoveAssets:
            return steps->remove_existing_assets != nullptr ? steps->remove_existing_assets(bundle, id, steps) : kqx_ok;
        // The 1 asks for files to be written; with 0 the asset installer would merely list their
        // names and sizes.
        case kPrvInstallAssets:
            return steps->install_assets_to_filesystem != nullptr
                       ? steps->install_assets_to_filesystem(bundle, id, 1, steps)
                       : kqx_ok;
        case kPrvStores: plain = steps->allocate_stores; break;
        case kPrvFinish: plain = steps->finish; break;
        default: QX_FATAL_AT(kQxSource, 2);
    }
    return plain != nullptr ? plain(bundle, id) : kqx_ok;
}

}  // namespace

// The values are matched to the fields by position, so a field added or moved in the struct needs
// the same change here. Position does not set the running order: RegisterApp stands after the
// asset functions yet runs second, as ePrvStep says. The lambda has the shape of the asset path
// hook and leaves the built path as it is.
const tQxBundleInstallSteps qxsys_pkg_mgr_app_steps = {
    ".bundle.app0.",
    4,
    1,
    QX_APP_CONTENT_APPLICATION,
    nullptr,
    Qxsys_PkgMgr_SizeCheck,
    Qxsys_PkgMgr_GlobalIdCheck,
    Qxsys_PkgMgr_TypeCheck,
    Qxsys_PkgMgr_ApiCheck,
    Qxsys_PkgMgr_PermissionCheck,
    Qxsys_PkgMgr_LocaleCheck,
    Qxsys_Appmgr_IsInstalled,
    Qxsys_Appmgr_IsInstallOrRemovalPending,
    Qxsys_Appmgr_AllocateLocalId,
    Qxsys_Appmgr_StartInstall,
    Qxsys_PkgMgr_AllocateAndInstallToFlash,
    Qxsys_PkgMgr_RemoveExistingAssets,
    Qxsys_PkgMgr_InstallAssetsFromBundle,
    [](char*, const char*, uint32_t) { return kqx_ok; },
    Qxsys_Appmgr_RegisterApp,
    Qxsys_Appmgr_AllocateStores,
    Qxsys_Appmgr_FinishInstall,
    Qxsys_Appmgr_CleanIncomplete,
    Qxsys_Appmgr_OnError,
    Qxsys_Appmgr_AbandonUpgrade,
};

// Atomic because the hook may be set on one thread while an install notifies from another.
static std::atomic<tQxPkgFontsChangedFn> s_fonts_changed{nullptr};

void Qxsys_PkgMgr_SetFontsChangedHook(tQxPkgFontsChangedFn hook) { s_fonts_changed = hook; }

void Qxsys_PkgMgr_NotifyFontsChanged(uint32_t package) {
    // Loaded once into a local, so a hook cleared between the test and the call cannot turn into a
    // call through null.
    tQxPkgFontsChangedFn hook = s_fonts_changed.load();
    if (hook != nullptr) {
        hook(package);
    }
}

// Creates the mutex early; a creation failure goes to QX_CHECK_AT and does not show in the
// returned status.
eQxStatus Qxsys_PkgMgr_Init() {
    prv_ensure_mutex();
    return kqx_ok;
}

void Qxsys_PkgMgr_Lock() {
    prv_ensure_mutex();
    QX_CHECK_AT(Qx_Vos_MutexLock(&s_mutex, QX_VOS_WAIT_FOREVER) == kqx_ok, kQxSource, 3);
}

// Does not create the mutex, so it relies on an earlier Lock by the same caller.
void Qxsys_PkgMgr_Unlock() { QX_CHECK_AT(Qx_Vos_MutexUnlock(&s_mutex) == kqx_ok, kQxSource, 4); }

eQxStatus Qxsys_PkgMgr_LoadInstallResults() { return Qxsys_PkgMgr_InitResults(); }

void Qxsys_PkgMgr_RecordEvent(uint32_t event, const void* payload, uint32_t length) {
    Qxsys_EventLog_Record(nullptr, QXSYS_PKG_EVENT_CLASS, event, payload, length);
}

// The value stays in force for later installs until it is set again; any value but 0 allows a
// reinstall.
void Qxsys_PkgMgr_SetReinstallAllowed(uint8_t value) { s_reinstall_allowed = value; }

eQxStatus Qxsys_PkgMgr_InstallBundle(tQxAppBundle* bundle, const tQxBundleInstallSteps* steps, uint8_t client) {
    // All checks finish before the first step starts, so a refused package has reached none of the
    // install steps.
    const eQxStatus status = Qxsys_PkgMgr_ValidateBundle(bundle, steps, client, kqx_pkg_validate_all);
    if (status != kqx_ok) {
        return status;
    }
    return Qxsys_PkgMgr_RunInstallSteps(bundle, steps, client);
}

eQxStatus Qxsys_PkgMgr_ValidateBundle(tQxAppBundle* bundle, const tQxBundleInstallSteps* steps, uint8_t client,
                                      uint32_t level) {
    // Tested before the pointers, so this level succeeds even with a null bundle or table.
    if (level == kqx_pkg_validate_none) {
        return kqx_ok;
    }
    if (bundle == nullptr || steps == nullptr) {
        return kqx_invalid_param;
    }
    // Any level other than none and identity runs all six checks.
    const uint32_t count = level == kqx_pkg_validate_identity ? kIdentityChecks : sizeof(kChecks) / sizeof(kChecks[0]);
    for (uint32_t i = 0; i < count; ++i) {
        const tQxPkgCheckFn check = steps->*kChecks[i].step;
        // A check the table leaves null is skipped, which counts as passed.
        if (check == nullptr) {
            continue;
        }
        const eQxStatus status = check(bundle);
        if (status != kqx_ok) {
            // No local id exists yet, so the report and the on_error hook get 0.
            prv_report_step(status, kChecks[i].name, steps, 0, client, kChecks[i].event);
            return status;
        }
    }
    return kqx_ok;
}

eQxStatus Qxsys_PkgMgr_RunInstallSteps(tQxAppBundle* bundle, const tQxBundleInstallSteps* steps, uint8_t client) {
    if (bundle == nullptr || steps == nullptr) {
        return kqx_invalid_param;
    }
    // Stays 0 when the table has no allocate_local_id, and the steps then all run with 0.
    uint32_t id = 0;
    // A table without is_installed treats the package as new.
    bool installed = false;
    if (steps->is_installed != nullptr) {
        const eQxStatus status = steps->is_installed(bundle, &installed);
        if (status != kqx_ok) {
            prv_report_step(status, "is_installed", steps, id, client, kqx_pkg_event_is_installed);
            return status;
        }
    }
    tQxAppVersion version = {};
    // The version serves the event alone, so failing to read it is logged and the install goes on.
    const eQxStatus version_status = Qx_AppBundle_GetApiVersion(bundle, &version);
    if (version_status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Could not get bundle version. Status = %d", version_status);
    } else {
        uint8_t payload[kEventPayloadSize] = {};
        // Version 1.2.3 of a package already installed gives the kind, then 01, then 01 00 02 00
        // 03 00.
        payload[0] = static_cast<uint8_t>(steps->content_kind);
        payload[1] = installed ? 1 : 0;
        prv_put_u16(payload + 2, version.major);
        prv_put_u16(payload + 4, version.minor);
        prv_put_u16(payload + 6, version.patch);
        Qxsys_PkgMgr_RecordEvent(kqx_pkg_event_version, payload, sizeof(payload));
    }
    // Returns without an error report: nothing has been allocated or written, and calling on_error
    // here could undo the version that is installed.
    if (installed && s_reinstall_allowed == 0) {
        return kqx_pkg_already_installed;
    }
    if (steps->install_or_removal_pending != nullptr) {
        bool pending = false;
        const eQxStatus status = steps->install_or_removal_pending(&pending);
        if (status != kqx_ok) {
            prv_report_step(status, "install_or_removal_pending", steps, id, client,
                            kqx_pkg_event_install_or_removal_pending);
            return status;
        }
        // What an earlier install or removal left pending is cleaned before a new id is allocated.
        // A failed clean does not stop this install.
        if (pending) {
            prv_clean(steps);
        }
    }
    if (steps->allocate_local_id != nullptr) {
        const eQxStatus status = steps->allocate_local_id(bundle, &id);
        if (status != kqx_ok) {
            prv_report_step(status, "allocate_local_id", steps, id, client, kqx_pkg_event_allocate_local_id);
            return status;
        }
    }
    for (uint32_t i = 0; i < kPrvStepCount; ++i) {
        const eQxStatus status = prv_call_step(i, bundle, steps, id);
        // Anything but kqx_ok is a failure here, which is why InstallAssetsFromBundle turns
        // kqx_msg_handled into kqx_ok before it returns.
        if (status == kqx_ok) {
            continue;
        }
        // An upgrade is written beside the installed version, which no step
        // touches before the last one swaps them: a failed upgrade leaves the
        // installed version as it was instead of being torn down with the new one.
        if (steps->on_upgrade_abandoned != nullptr && steps->on_upgrade_abandoned(id) == kqx_ok) {
            // The same log lines and event as prv_report_step, which cannot be used here because
            // it would also call on_error for this id.
            Qx_DebugLog(kQxDebugLogLevel_Always, "Error %d at install step %s%s", status, "bundle_type->",
                        kSteps[i].name);
            Qx_DebugLog(kQxDebugLogLevel_Always, "Installer error %d for appid %d, client %d with install status %d",
                        status, static_cast<int>(id), client, static_cast<int>(kSteps[i].event));
            prv_record_failure(kSteps[i].event, status);
        } else {
            // Reached when the table has no abandon hook or the hook did not answer kqx_ok;
            // on_error then undoes the id.
            prv_report_step(status, kSteps[i].name, steps, id, client, kSteps[i].event);
        }
        // Runs after both branches, and the status returned is still that of the failed step.
        prv_clean(steps);
        return status;
    }
    uint8_t payload[kEventPayloadSize] = {};
    Qxsys_PkgMgr_RecordEvent(kqx_pkg_event_installed, payload, sizeof(payload));
    return kqx_ok;
}

eQxStatus Qxsys_PkgMgr_ReportInstallError(eQxStatus status, const tQxBundleInstallSteps* steps, uint32_t id,
                                          uint8_t client, uint32_t event, bool also_clean) {
    // Success passes straight through, so a caller can return this call's result without testing
    // first, as prv_close_file does. With a null table the failure is logged and recorded but
    // nothing is undone; the asset code relies on that, since its error travels up to
    // RunInstallSteps, which reports the whole step and does the undoing.
    if (status == kqx_ok) {
        return kqx_ok;
    }
    Qx_DebugLog(kQxDebugLogLevel_Always, "Installer error %d for appid %d, client %d with install status %d", status,
                static_cast<int>(id), client, static_cast<int>(event));
    prv_record_failure(event, status);
    if (steps != nullptr) {
        if (steps->on_error != nullptr) {
            steps->on_error(id);
        }
        if (also_clean) {
            prv_clean(steps);
        }
    }
    return status;
}

eQxStatus Qxsys_PkgMgr_CleanUp(const tQxBundleInstallSteps* steps) {
    if (steps == nullptr) {
        return kqx_invalid_param;
    }
    // A failing clean shows in the log alone; the result is still kqx_ok.
    prv_clean(steps);
    return kqx_ok;
}

bool Qxsys_PkgMgr_BundleHasKind(tQxAppBundle* bundle, uint8_t bits) {
    uint8_t kinds = 0;
    // One shared bit is enough for a match, and a bundle whose kinds cannot be read counts as
    // having none. The asset steps then return kqx_ok without touching any files.
    return Qx_AppBundle_GetContentKinds(bundle, &kinds) == kqx_ok && (kinds & bits) != 0;
}

bool Qxsys_PkgMgr_OpenBundleOfInterest(tQxAppBundle* container, tQxAppBundle* bundle,
                                       const tQxBundleInstallSteps* steps) {
    if (container == nullptr || bundle == nullptr || steps == nullptr) {
        return false;
    }
    if (!Qxsys_PkgMgr_BundleHasKind(container, static_cast<uint8_t>(steps->content_kind))) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Bundle doesn't have type of interest: %d",
                    static_cast<int>(steps->content_kind));
        return false;
    }
    for (uint32_t i = 0; i < kNestedSectionCount; ++i) {
        char section_name[kNestedSectionNameSize];
        // For the application table this gives ".bundle.app0.0" up to ".bundle.app0.39", at most
        // 15 characters, well inside the buffer.
        snprintf(section_name, sizeof(section_name), "%s%u", steps->name, i);
        tQxElfSectionHeader section = {};
        const eQxStatus found = Qx_AppBundleElf_FindSection(container, section_name, &section);
        // The first number that is absent ends the search, so sections must be numbered from 0
        // without gaps. Any other lookup error skips just that number.
        if (found == kqx_kv_key_not_found) {
            break;
        }
        if (found != kqx_ok) {
            continue;
        }
        // Each attempt starts from a zeroed bundle, so nothing a failed open left behind reaches
        // the next one. The caller's bundle may therefore have changed even when the result is
        // false.
        std::memset(bundle, 0, sizeof(*bundle));
        if (Qx_AppBundle_OpenNested(container, &section, bundle) == kqx_ok) {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// The checks

eQxStatus Qxsys_PkgMgr_SizeCheck(tQxAppBundle* bundle) {
    uint8_t is_js = 0;
    if (Qx_AppBundle_IsJsApp(bundle, &is_js) != kqx_ok) {
        return kqx_error;
    }
    // The limit applies to JS apps alone, and a size equal to it is already refused.
    if (is_js != 0 && Qx_AppBundle_GetTotalSize(bundle) >= QXSYS_PKG_JS_SIZE_LIMIT) {
        return kqx_insufficient_space;
    }
    return kqx_ok;
}

eQxStatus Qxsys_PkgMgr_GlobalIdCheck(tQxAppBundle* bundle) {
    uint8_t uuid[QX_UUID_SIZE] = {};
    // An unreadable UUID and a null one are refused alike, since neither can identify the
    // application.
    if (Qx_AppBundle_GetUuid(bundle, uuid) != kqx_ok || Qx_Uuid_IsNull(uuid)) {
        return kqx_error;
    }
    // The reserved ids are turned into UUIDs for the comparison, so a package cannot claim the
    // identity of a built-in one; that case has its own status.
    for (uint32_t app_id : kReservedUuidAppIds) {
        uint8_t reserved[QX_UUID_SIZE];
        Qxutil_AppInfo_AppIdToUuid(app_id, reserved);
        if (Qx_Uuid_IsEqual(uuid, reserved)) {
            return kqx_object_unavailable;
        }
    }
    return kqx_ok;
}

eQxStatus Qxsys_PkgMgr_TypeCheck(tQxAppBundle* bundle) {
    uint32_t type = 0;
    // Both ends of the range are accepted.
    if (Qx_AppBundle_GetAppType(bundle, &type) != kqx_ok || type < kqx_app_type_reserved ||
        type > kqx_app_type_service) {
        return kqx_error;
    }
    // A member of the wrong type would be read as something else (a list as
    // its first element, an object as its text): refused before anything is written.
    if (bundle->type == kqx_app_bundle_type_zip) {
        return Qx_AppBundleZip_CheckManifest(bundle);
    }
    return kqx_ok;
}

eQxStatus Qxsys_PkgMgr_ApiCheck(tQxAppBundle* bundle) {
    uint8_t is_js = 0;
    if (Qx_AppBundle_IsJsApp(bundle, &is_js) != kqx_ok) {
        return kqx_error;
    }
    // JS apps pass without a component check.
    if (is_js != 0) {
        return kqx_ok;
    }
    tQxAppComponent components[QX_APP_BUNDLE_MAX_COMPONENTS] = {};
    uint32_t count = 0;
    if (Qx_AppBundle_GetComponents(bundle, components, &count) != kqx_ok) {
        return kqx_error;
    }
    // The second bound keeps the loop inside the array if the reported count is larger than it. A
    // count of 0 passes.
    for (uint32_t i = 0; i < count && i < QX_APP_BUNDLE_MAX_COMPONENTS; ++i) {
        if (!Qxsys_Appmgr_IsComponentValid(&components[i])) {
            return kqx_error;
        }
    }
    return kqx_ok;
}

eQxStatus Qxsys_PkgMgr_PermissionCheck(tQxAppBundle* bundle) {
    uint32_t type = 0;
    eQxStatus status = Qx_AppBundle_GetAppType(bundle, &type);
    if (status != kqx_ok) {
        return status;
    }
    tQxPermissionSet granted = {};
    status = Qx_AppBundle_GetGrantedPermissions(bundle, &granted);
    if (status != kqx_ok) {
        return status;
    }
    // Apps and clock faces share one permission rule; every other type is tested under the other
    // one, for granted and requested permissions alike.
    const bool app_or_clock = type == kqx_app_type_app || type == kqx_app_type_clockface;
    if (!Qxsys_Permissions_AllAllowed(app_or_clock, &granted)) {
        return kqx_object_unavailable;
    }
    tQxPermissionRequest requested = {};
    status = Qx_AppBundle_GetRequestedPermissions(bundle, &requested);
    if (status != kqx_ok) {
        return status;
    }
    if (!Qxsys_Permissions_ValidForThirdParty(app_or_clock, &requested)) {
        return kqx_object_unavailable;
    }
    uint8_t supported = 0;
    if (Qxsys_AppBundle_IsSupported(bundle, 4, &supported) != kqx_ok) {
        return kqx_error;
    }
    uint16_t flags = 0;
    status = Qxsys_Appmgr_GetSideloadFlags(&flags);
    if (status != kqx_ok) {
        return status;
    }
    // Refused when all three hold: the capability is supported, the type is neither app nor clock
    // face, and the sideload flag for other kinds is clear.
    if (supported != 0 && !app_or_clock && (flags & QXSYS_APPMGR_SIDELOAD_OTHER_KINDS) == 0) {
        return kqx_cluster_no_cluster;
    }
    return kqx_ok;
}

eQxStatus Qxsys_PkgMgr_LocaleCheck(tQxAppBundle* bundle) {
    uint8_t independent = 0;
    // A failure here is not final: it just leads on to the locale list, whereas the same question
    // further down returns its error.
    if (Qx_AppBundle_IsLocaleIndependent(bundle, &independent) == kqx_ok && independent == 1) {
        return kqx_ok;
    }
    uint32_t count = 0;
    if (Qx_AppBundle_GetLocaleCount(bundle, &count) != kqx_ok) {
        return kqx_error;
    }
    // A package that lists no locales is not restricted to any.
    if (count == 0) {
        return kqx_ok;
    }
    // The count comes from the package, so a failed allocation is turned into a status and does
    // not throw.
    std::unique_ptr<uint32_t[]> codes(new (std::nothrow) uint32_t[count]);
    if (!codes) {
        return kqx_no_resources;
    }
    eQxStatus status = Qx_AppBundle_GetLocales(bundle, count, codes.get());
    // A missing list is treated like an empty one.
    if (status == kqx_kv_key_not_found) {
        return kqx_ok;
    }
    if (status != kqx_ok) {
        return status;
    }
    status = Qx_AppBundle_IsLocaleIndependent(bundle, &independent);
    if (status != kqx_ok) {
        return status;
    }
    if (independent == 1) {
        return kqx_ok;
    }
    // The list borrows the codes, which live until this function returns.
    const tUifwkI18nList list = {count, codes.get()};
    return Qx_Vos_I18n_ListContains(Qx_Vos_I18n_GetLocale(), &list) ? kqx_ok : kqx_error;
}

eQxStatus Qxsys_PkgMgr_AllocateAndInstallToFlash(tQxAppBundle* bundle, uint32_t id) {
    const eQxStatus status = Qxsys_Appmgr_InstallToFlash(bundle, id);
    // Sent whether or not the flash install succeeded; the status is kept and returned unchanged.
    Qxsys_PkgMgr_NotifyFontsChanged(1);
    return status;
}
