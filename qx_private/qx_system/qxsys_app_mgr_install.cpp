/*
 * Carries an application through install, upgrade, failure, removal and the start-up repair of the
 * table. An install runs StartInstall, InstallToFlash, RegisterApp, AllocateStores and
 * FinishInstall in that order. When a step fails, a new application goes to OnError and an upgrade
 * to AbandonUpgrade. What survives a restart is the three index sets of appman_info: a step sets a
 * bit before it changes files or properties and clears it afterwards, so start-up can tell what
 * was cut short. In RAM the steps share one snapshot of the old properties, a per-thread count of
 * "AppMgr" levels and the table of damaged applications.
 */
#include "qx_private/qx_system/qxsys_app_mgr_install.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "products/common/src/vimo_stubs/qx_appmgr_storage_hooks_sim.h"
#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_asset_manifest.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_app_mgr_notify.h"
#include "qx_private/qx_system/qxsys_app_stage.h"
#include "qx_private/qx_system/qxsys_cluster_storage.h"
#include "qx_private/qx_system/qxsys_pkg_mgr.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_util/qxutil_bitset.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

namespace {

// QX_CHECK_AT gets this name with a number that differs at each check here, 1 to 18 so far, so a
// new check needs a number of its own. The logged asserts pass __LINE__ instead.
static constexpr char kQxSource[] = "qxsys_app_mgr_install.cpp";

constexpr uint32_t kAssertType = 1;
// Rows of the damaged table, and the modulus that turns a store key back into its index.
constexpr uint32_t kIndexCount = 128;
constexpr uint32_t kStoreParam = 1;
constexpr uint32_t kStoreKindData = 5;
constexpr uint32_t kLogStoreSize = 24;
constexpr uint32_t kLogStoreParameter = 50400;
constexpr uint32_t kLogStoreFirst = 280;
constexpr uint32_t kLogStoreSecond = 3150;
// Added to an entry's record size both when stores are created and when an upgrade lays them out
// again. The two places have to agree: a record size of 20 is reserved as 24 and laid out as 24.
constexpr uint32_t kStoreRecordExtra = 4;
constexpr uint32_t kResetBannerLast = 111;
constexpr uint32_t kResetBannerPercentRows = 100;
constexpr uint32_t kLocaleBatch = 64;
// The version put in the granted set of a built-in application. Start-up checks the permission
// versions after the built-in sync, so a set written here below the current version is migrated in
// the same start.
constexpr uint32_t kBuiltinGrantedVersion = 1;

// Relative to /system/approot/<index>/. The "outgoing" folder has no entry because the recursive
// creation of "outgoing/stage" makes it on the way.
const char* const kAppRootSubfolders[] = {"private/data", "transfer",       "stage",
                                          "pending",      "outgoing/stage", "outgoing/pending"};

// Levels of "AppMgr" the install in progress on this thread took in its start step.
thread_local uint32_t s_install_levels = 0;
// The index being removed, for the key filter of the property sweep.
uint32_t s_removing = QXAPPID_INVALID;

// The old version's properties while an upgrade is open.
struct tPrvSnapshot {
    // QXAPPID_INVALID means that no snapshot is held. The install steps compare this with their
    // own index before they restore or drop, so a snapshot of another application is left alone.
    uint32_t index = QXAPPID_INVALID;
    // One entry for each property number of the index, present or not. An empty value stands for a
    // key that could not be read when the snapshot was taken.
    std::vector<tQxAppStageKey> keys;
};
// There is room for one upgrade at a time: taking a snapshot replaces the one before. StartInstall
// fills it; FinishInstall, OnError and a restore empty it.
tPrvSnapshot s_snapshot;

// Applications whose files start-up found changed since they were installed:
// the first file that differs, empty for a sound one. They stay installed with
// their data and are refused at launch until an install writes them anew. Set
// on the main thread, read by the launcher's callers.
tQxVosLazyMutex s_damaged_mutex = {{}, {}, "AppDamaged"};
// Indexed directly by application index. It lives in RAM alone, so start-up has to work the marks
// out again from the files.
std::array<std::array<char, QXSYS_ASSET_MANIFEST_PATH_SIZE>, kIndexCount> s_damaged = {};

// An empty file name takes the mark away. The index is not checked here, so callers must pass one
// below kIndexCount; a name longer than the row is cut.
void prv_set_damaged(uint32_t index, const char* file) {
    tQxVosLock lock(&s_damaged_mutex);
    snprintf(s_damaged[index].data(), s_damaged[index].size(), "%s", file);
}

// Accepts 1 up to the index before QXAPPID_INVALID, which includes the system range. Index 0 is
// refused.
bool prv_valid(uint32_t index) { return index >= 1 && index < QXAPPID_INVALID; }

// For steps that have no sensible way on without the table: an unreadable appman_info fails the
// check instead of coming back as a status.
void prv_read_info_or_die(tQxAppmanInfo* info) { QX_CHECK_AT(Qxsys_Appmgr_ReadInfo(info) == kqx_ok, kQxSource, 1); }

bool prv_test(const tQxBitset128* set, uint32_t index) { return Qxutil_Bitset128_Test(set, index) != 0; }

bool prv_empty(const tQxBitset128* set) { return Qxutil_Bitset128_Count(set) == 0; }

// Counts the level it takes, so that a later step, reached through whichever path, knows how many
// to give back. "AppMgr" has to be a lock that nests, because the steps and the start-up code take
// it again while this level is held.
void prv_take_install_lock() {
    Qxsys_Appmgr_Lock();
    ++s_install_levels;
}

// Gives back only the levels counted for this thread. A second call finds zero and does nothing,
// and a level that a caller took with Qxsys_Appmgr_Lock itself stays with that caller.
void prv_release_install_locks() {
    while (s_install_levels > 0) {
        --s_install_levels;
        Qxsys_Appmgr_Unlock();
    }
}

// Index 5 with sub "bin/app.bundle" gives "/system/apps/5/bin/app.bundle"; an empty sub gives the
// folder with its closing slash. The buffer must hold QXSYS_APPMGR_DIR_PATH_SIZE bytes, and a path
// that does not fit is an error, so a shortened path is not handed to a delete.
eQxStatus prv_dir_path(const char* prefix, uint32_t index, const char* sub, char* out) {
    const int n = snprintf(out, QXSYS_APPMGR_DIR_PATH_SIZE, "%s%d/%s", prefix, static_cast<int>(index), sub);
    return n > 0 && n < static_cast<int>(QXSYS_APPMGR_DIR_PATH_SIZE) ? kqx_ok : kqx_error;
}

// Whatever makes the stat fail counts as "not there", not just a path that is absent.
bool prv_exists(const char* path) {
    struct stat st;
    return Qx_Vfs_Stat(path, &st) == 0;
}

// UUID and type for an announcement: from the bundle when there is one.
void prv_identity(tQxAppBundle* bundle, uint32_t index, uint8_t* uuid, uint32_t* type) {
    // Zeroed first because the results of the reads below are ignored: when one fails, the
    // announcement still goes out with whatever the failed read left here.
    std::memset(uuid, 0, QX_UUID_SIZE);
    *type = 0;
    if (bundle != nullptr) {
        Qx_AppBundle_GetUuid(bundle, uuid);
        Qx_AppBundle_GetAppType(bundle, type);
    } else {
        Qxsys_Appmgr_GetAppUuidByIndex(index, uuid);
        Qxsys_Appmgr_GetAppType(index, type);
    }
}

// A flag that cannot be read counts as user-installed. That matters for a new index, whose flag
// has not been written yet when StartInstall asks whether the application limit applies.
bool prv_user_installed(uint32_t index) {
    bool preinstalled = false;
    const bool read = Qxsys_Appmgr_IsPreinstalled(index, &preinstalled) == kqx_ok;
    return !Qx_AppId_IsSystem(index) && !(read && preinstalled);
}

// Reads the store directly and covers the whole key range of the index, so properties without a
// cached getter are kept too. Property 2 of index 5, for example, is key 5 * 64 + 2 = 322.
void prv_take_snapshot(uint32_t index) {
    s_snapshot.index = index;
    s_snapshot.keys.clear();
    const tQxHandle kv = Qxsys_Appmgr_GetKvHandle();
    std::vector<uint8_t> buffer(kQxKvMaxValue);
    for (uint32_t p = 0; p < QXSYS_APPMGR_KEYS_PER_INDEX; ++p) {
        const uint16_t key = kqx_kv_key_app_property(index, p);
        uint16_t length = 0;
        tQxAppStageKey entry{key, {}};
        if (Qx_Kv_Read(kv, key, static_cast<uint16_t>(buffer.size()), &length, buffer.data()) == kqx_ok) {
            entry.value.assign(buffer.begin(), buffer.begin() + length);
        }
        // A key that did not read is recorded as well, with an empty value. The restore deletes
        // such keys, which is how properties that only the new version wrote disappear again.
        s_snapshot.keys.push_back(std::move(entry));
    }
}

void prv_drop_snapshot() {
    s_snapshot.index = QXAPPID_INVALID;
    s_snapshot.keys.clear();
}

// Null for a property that was absent as well as for one that was not recorded. The pointer leads
// into the snapshot and ends with it, so it must not be kept past prv_drop_snapshot.
const std::vector<uint8_t>* prv_snapshot_value(uint32_t property) {
    for (const tQxAppStageKey& entry : s_snapshot.keys) {
        if (entry.key == kqx_kv_key_app_property(s_snapshot.index, property) && !entry.value.empty()) {
            return &entry.value;
        }
    }
    return nullptr;
}

// Copies the first sizeof(T) bytes, so T must be a plain type that memcpy can fill. A stored value
// that is shorter gives false and leaves out as it was; a longer one is accepted.
template <typename T>
bool prv_snapshot_as(uint32_t property, T* out) {
    const std::vector<uint8_t>* value = prv_snapshot_value(property);
    if (value == nullptr || value->size() < sizeof(T)) {
        return false;
    }
    std::memcpy(out, value->data(), sizeof(T));
    return true;
}

// Writes the old values back; the cached ones go through the table's setters so
// that its cache answers with them again.
void prv_restore_snapshot() {
    const uint32_t index = s_snapshot.index;
    const tQxHandle kv = Qxsys_Appmgr_GetKvHandle();
    // The raw pass comes first and puts back the full key range, including the properties that
    // have no setter call below. The setters then repeat some of the writes for the sake of the
    // cache.
    for (const tQxAppStageKey& entry : s_snapshot.keys) {
        if (entry.value.empty()) {
            Qx_Kv_Delete(kv, entry.key);
        } else {
            Qx_Kv_Write(kv, entry.key, static_cast<uint16_t>(entry.value.size()), entry.value.data());
        }
    }
    tQxAppVersion version;
    uint64_t build_id = 0;
    // Serves the type and the yes/no properties in turn, which are read as 16-bit words. A
    // property that the old version lacked skips its setter, so the word left from the one before
    // is not used for it.
    uint16_t word = 0;
    tQxPermissionRequest requested;
    if (prv_snapshot_as(kqx_app_prop_api_version, &version)) {
        Qxsys_Appmgr_SetApiVersion(index, &version);
    }
    if (prv_snapshot_as(kqx_app_prop_build_id, &build_id)) {
        Qxsys_Appmgr_SetBuildId(index, build_id);
    }
    if (prv_snapshot_as(kqx_app_prop_app_type, &word)) {
        Qxsys_Appmgr_SetAppType(index, word);
    }
    if (prv_snapshot_as(kqx_app_prop_is_js, &word)) {
        Qxsys_Appmgr_SetJsApp(index, word != 0);
    }
    if (prv_snapshot_as(kqx_app_prop_preinstalled, &word)) {
        Qxsys_Appmgr_SetPreinstalled(index, word != 0);
    }
    if (prv_snapshot_as(kqx_app_prop_sideloaded, &word)) {
        Qxsys_Appmgr_SetSideloaded(index, word != 0);
    }
    if (prv_snapshot_as(kqx_app_prop_hidden, &word)) {
        Qxsys_Appmgr_SetHidden(index, word != 0);
    }
    if (prv_snapshot_as(kqx_app_prop_requested_permissions, &requested)) {
        Qxsys_Appmgr_SetRequestedPermissions(index, &requested);
    }
    // Last, because each read above takes its value from the snapshot.
    prv_drop_snapshot();
}

void prv_assert_log(const char* func, const char* expr, uint32_t line) {
    ASSERT_Log(kAssertType, 0, kQxSource, line, func, expr);
}

void prv_print_reset_banner() {
    Qx_Print_Format(
        "\nCongratulations!  Your Pomel has been selected to take part in an exciting\r\n"
        "new opportunity called %s().\r\n\n"
        "This may take a few minutes.  Thank you for your patience.\r\n\n",
        "_Appmgr_RemoveAllApps");
    fflush(stdout);
}

// A table that is missing or of another layout starts over: everything that an
// older table may have left is removed index by index.
void prv_remove_all_apps() {
    prv_print_reset_banner();
    tQxAppmanInfo info = {};
    info.version = QXSYS_APPMGR_INFO_VERSION;
    // The empty table goes in before the first removal because RemoveApp reads and rewrites
    // appman_info at each index and needs a readable one of the present layout.
    QX_CHECK_AT(Qxsys_Appmgr_WriteInfo(&info) == kqx_ok, kQxSource, 2);
    for (uint32_t index = QXAPPID_FIRST_APP; index <= QXAPPID_LAST_APP; ++index) {
        Qxsys_Appmgr_RemoveApp(index);
        // The index itself is printed as the percentage: index 42 shows 42%. Indices 101 to 111
        // take the second text, and the carriage return makes each row overwrite the one before.
        if (index <= kResetBannerPercentRows) {
            Qx_Print_Format("\rCompletion Percentage:  %d%%", static_cast<int>(index));
        } else {
            Qx_Print_Format("\rCompletion Percentage:  %d%% (Pomel always gives %d%%)", static_cast<int>(index),
                            static_cast<int>(kResetBannerLast));
        }
    }
    // Blanks the progress row before the closing text is written over it: the longest row has 54
    // characters and this prints 59 spaces.
    Qx_Print_Format("\r%59s", "");
    Qx_Print_Format("\r%s() is complete.", "_Appmgr_RemoveAllApps");
    Qx_Print_Format("\n");
    fflush(stdout);
    // Written a second time from zero, so that bits left by a removal that stopped half way do not
    // outlive the reset.
    info = {};
    info.version = QXSYS_APPMGR_INFO_VERSION;
    QX_CHECK_AT(Qxsys_Appmgr_WriteInfo(&info) == kqx_ok, kQxSource, 3);
}

// Whether the stored table must be reset: missing, over-long or another layout.
bool prv_table_needs_reset() {
    // Runs before the table's own start-up, so it opens store 114 for itself and closes it again
    // before returning.
    tQxHandle kv = 0;
    if (Qx_Kv_Open(kqx_kv_store_appmgr, &kv) != kqx_ok) {
        return false;  // the table's own start-up reports the store
    }
    tQxAppmanInfo info = {};
    uint16_t length = 0;
    // The read allows exactly 52 bytes. A longer value comes back as
    // kqx_kv_more_data_than_allocated, a shorter one as kqx_ok with another length, and both mean
    // a reset.
    const eQxStatus status = Qx_Kv_Read(kv, QXSYS_APPMGR_INFO_KEY, sizeof(info), &length, &info);
    Qx_Kv_Close(kv);
    if (status == kqx_kv_key_not_found || status == kqx_kv_more_data_than_allocated) {
        return true;
    }
    // A read that fails in another way answers false: an unreadable store is no proof of an old
    // layout, and a reset would remove the applications. 52 bytes with version 4 do give a reset.
    return status == kqx_ok && (length != sizeof(info) || info.version != QXSYS_APPMGR_INFO_VERSION);
}

// An upgrade that a crash left open goes back to the installed version: its
// folder (whatever the swap had done) and its kept record. Leftovers of
// upgrades the table had already recorded are removed.
void prv_recover_upgrades() {
    tQxAppmanInfo info;
    if (Qxsys_Appmgr_ReadInfo(&info) != kqx_ok) {
        return;
    }
    bool changed = false;
    // Goes up to the index before QXAPPID_INVALID, so the system range is looked at too. The stage
    // is asked about closed indices as well, since that call is what clears their leftovers.
    for (uint32_t index = QXAPPID_FIRST_APP; index < QXAPPID_INVALID; ++index) {
        const bool open = prv_test(&info.upgrading, index);
        std::vector<tQxAppStageKey> keys;
        const bool kept = Qxsys_AppStage_Recover(index, open, &keys);
        if (!open) {
            continue;
        }
        changed = true;
        Qxutil_Bitset128_Clear(&info.upgrading, index);
        if (kept) {
            // The record kept on disk takes the place of the snapshot lost with the restart. From
            // here the rollback is the same as that of an upgrade abandoned while running.
            s_snapshot.index = index;
            s_snapshot.keys = std::move(keys);
            prv_restore_snapshot();
            Qx_DebugLog(kQxDebugLogLevel_Always, "Upgrade of app %d was interrupted; the installed version stays",
                        static_cast<int>(index));
        } else {
            // Without the old record the table cannot say which version the
            // files are: the application goes rather than stay half one, half the other.
            Qxutil_Bitset128_Set(&info.incomplete, index);
            Qx_DebugLog(kQxDebugLogLevel_Always,
                        "Upgrade of app %d was interrupted and its old record is lost; removing it",
                        static_cast<int>(index));
        }
    }
    // The table is written before the kept records are dropped below. A restart between the two
    // finds no open upgrade and just clears the leftovers; a restart before the write finds bit
    // and record both there and does the restore again.
    if (changed) {
        QX_CHECK_AT(Qxsys_Appmgr_WriteInfo(&info) == kqx_ok, kQxSource, 18);
    }
    Qxsys_AppStage_EndAll(QXAPPID_FIRST_APP, QXAPPID_INVALID);
}

// What of a user-installed application's files is not as its install left
// them: kqx_ok when they are whole; kqx_not_found with what is gone (its
// folder, a native application's image, the assets manifest of a JavaScript
// application) in bad; kqx_error with the first file that is missing or
// changed, as the assets manifest lists it.
eQxStatus prv_check_files(uint32_t index, char* bad) {
    // Emptied at once, so that bad is a valid string on every return. The buffer must hold
    // QXSYS_ASSET_MANIFEST_PATH_SIZE bytes.
    bad[0] = '\0';
    // Built-in and system applications are reported whole without a look at the disk.
    if (!prv_user_installed(index)) {
        return kqx_ok;
    }
    char path[QXSYS_APPMGR_DIR_PATH_SIZE];
    if (prv_dir_path("/system/apps/", index, "", path) != kqx_ok) {
        return kqx_ok;
    }
    if (!prv_exists(path)) {
        snprintf(bad, QXSYS_ASSET_MANIFEST_PATH_SIZE, "%.126s", path);
        return kqx_not_found;
    }
    bool is_js = false;
    Qxsys_Appmgr_IsJsApp(index, &is_js);
    // JavaScript applications are excused because InstallToFlash writes no bin/app.bundle for
    // them. When the flag cannot be read, is_js stays false and the image is asked for.
    if (!is_js && prv_dir_path("/system/apps/", index, "bin/app.bundle", path) == kqx_ok && !prv_exists(path)) {
        snprintf(bad, QXSYS_ASSET_MANIFEST_PATH_SIZE, "%s", "bin/app.bundle");
        return kqx_not_found;
    }
    const eQxStatus verified = Qxsys_AppAssetManifest_Verify(index, bad);
    // The same answer means two things: without a manifest a JavaScript application has lost
    // something it needs, while a native one is whole. Other results of the verification pass
    // through, with bad as the verification filled it.
    if (verified == kqx_not_found) {
        if (!is_js) {
            return kqx_ok;  // a native application need not have assets
        }
        snprintf(bad, QXSYS_ASSET_MANIFEST_PATH_SIZE, "%s", "assets.manifest");
    }
    return verified;
}

// Logs what is wrong with an application's files (status and bad from
// prv_check_files), then what comes of it.
void prv_log_bad_files(uint32_t index, eQxStatus status, const char* bad, const char* outcome) {
    if (status == kqx_not_found) {
        Qx_DebugLog(kQxDebugLogLevel_Always, "App %d has lost %s; %s", static_cast<int>(index), bad, outcome);
    } else {
        Qx_DebugLog(kQxDebugLogLevel_Always, "App %d does not match its assets manifest (%s); %s",
                    static_cast<int>(index), bad, outcome);
    }
}

// An installed application whose files are gone or are not those its assets
// manifest lists cannot be trusted to run, but its folders also hold the
// user's data: it is kept, marked so that it is refused at launch, with a
// line saying why.
void prv_mark_damaged_apps() {
    tQxAppmanInfo info;
    if (Qxsys_Appmgr_ReadInfo(&info) != kqx_ok) {
        return;
    }
    for (uint32_t index = QXAPPID_FIRST_APP; index <= QXAPPID_LAST_APP; ++index) {
        // Incomplete applications are passed over because CleanIncomplete removes them right after
        // this in start-up. The upgrades have been recovered by then, so the folder checked is the
        // one that will stay.
        if (!prv_test(&info.installed, index) || prv_test(&info.incomplete, index) || !prv_user_installed(index)) {
            continue;
        }
        char bad[QXSYS_ASSET_MANIFEST_PATH_SIZE] = {};
        const eQxStatus status = prv_check_files(index, bad);
        if (status == kqx_ok) {
            continue;
        }
        prv_log_bad_files(index, status, bad, "it will not start until it is installed again");
        prv_set_damaged(index, bad);
    }
}

// A full install writes every file anew; a partial one only some, so the
// mark goes only when the files now match.
void prv_recheck_damaged(uint32_t index) {
    // An application that carries no mark leaves here without its files being read. For the others
    // FinishInstall calls this after the swap, so the verification sees the folder that will run.
    if (!Qxsys_Appmgr_GetDamagedFile(index, nullptr, 0)) {
        return;
    }
    char bad[QXSYS_ASSET_MANIFEST_PATH_SIZE] = {};
    // Only kqx_error keeps the mark, now with the file found this time; the other results take it
    // away.
    prv_set_damaged(index, Qxsys_AppAssetManifest_Verify(index, bad) == kqx_error ? bad : "");
}

// Index, UUID and build must all agree. A built-in application that ships with a new build id
// therefore stops matching its old record, and the sync removes it and installs it anew.
bool prv_builtin_matches(const tQxBuiltinApp& row, uint32_t index, const tQxAppIdentity& identity) {
    return row.index == index && Qx_Uuid_IsEqual(row.uuid, identity.uuid) && row.build_id == identity.build_id;
}

}  // namespace

// ---------------------------------------------------------------------------
// Install steps

eQxStatus Qxsys_Appmgr_IsInstalled(tQxAppBundle* bundle, bool* installed) {
    // A bundle whose UUID the table does not know is kqx_ok with false. When a UUID or a build id
    // cannot be read, the answer is also false, but with the status of that read.
    if (installed == nullptr) {
        return kqx_invalid_param;
    }
    *installed = false;
    uint8_t uuid[QX_UUID_SIZE];
    eQxStatus status = Qx_AppBundle_GetUuid(bundle, uuid);
    if (status != kqx_ok) {
        return status;
    }
    // Held across the lookup, the build id and the state bits, so that the answer describes one
    // state of the table.
    Qxsys_Appmgr_Lock();
    uint8_t index = QXAPPID_INVALID;
    if (Qxsys_Appmgr_GetAppIndexByUuid(uuid, &index) != kqx_ok || !prv_valid(index)) {
        Qxsys_Appmgr_Unlock();
        return kqx_ok;
    }
    uint64_t bundle_build = 0;
    uint64_t stored_build = 0;
    status = Qx_AppBundle_GetBuildId(bundle, &bundle_build);
    if (status == kqx_ok) {
        status = Qxsys_Appmgr_GetBuildId(index, &stored_build);
    }
    // Only the same build is "already installed": a different build is an upgrade
    // whatever the sideload flags say, so a new build is never dropped as a success.
    // An application whose files start-up found changed is installed again
    // over itself, whatever its build: that is how its files are repaired.
    // The same goes for one whose files were removed or changed since: the
    // table still lists it, but what it would run is not what was installed.
    if (status == kqx_ok) {
        *installed = bundle_build == stored_build && Qxsys_Appmgr_IsInstalledAndIdle(index) &&
                     !Qxsys_Appmgr_GetDamagedFile(index, nullptr, 0);
    }
    // The files are read from disk last, and just when the table alone would say "installed".
    // Marking the damage here also keeps the application from starting until the coming install
    // has rewritten it.
    if (*installed) {
        char bad[QXSYS_ASSET_MANIFEST_PATH_SIZE] = {};
        const eQxStatus files = prv_check_files(index, bad);
        if (files != kqx_ok) {
            prv_log_bad_files(index, files, bad, "installing it again");
            prv_set_damaged(index, bad);
            *installed = false;
        }
    }
    Qxsys_Appmgr_Unlock();
    return status;
}

eQxStatus Qxsys_Appmgr_IsInstallOrRemovalPending(bool* pending) {
    if (pending == nullptr) {
        return kqx_invalid_param;
    }
    tQxAppmanInfo info;
    // Looks at the incomplete set alone, so an upgrade that is open does not count as pending.
    // When the table cannot be read the answer is false and the status tells why.
    const eQxStatus status = Qxsys_Appmgr_ReadInfo(&info);
    *pending = status == kqx_ok && !prv_empty(&info.incomplete);
    return status;
}

eQxStatus Qxsys_Appmgr_AllocateLocalId(tQxAppBundle* bundle, uint32_t* index) {
    if (index == nullptr) {
        return kqx_invalid_param;
    }
    uint8_t uuid[QX_UUID_SIZE];
    const eQxStatus status = Qx_AppBundle_GetUuid(bundle, uuid);
    if (status != kqx_ok) {
        return status;
    }
    *index = QXAPPID_INVALID;
    Qxsys_Appmgr_Lock();
    uint8_t found = QXAPPID_INVALID;
    eQxStatus result = kqx_ok;
    // A UUID that the table already knows gets its old index back. StartInstall then finds the
    // installed bit there and turns the install into an upgrade; a new UUID gets a free index from
    // AllocateIndex.
    if (Qxsys_Appmgr_GetAppIndexByUuid(uuid, &found) == kqx_ok && prv_valid(found)) {
        *index = found;
    } else {
        result = Qxsys_Appmgr_AllocateIndex(&found);
        *index = found;
    }
    Qxsys_Appmgr_Unlock();
    return result;
}

// Decides between a new install and an upgrade by the installed bit and records the choice in the
// table. It takes one level of "AppMgr" and returns with it held, on its errors too, so the caller
// must go on to RegisterApp, OnError or AbandonUpgrade, or release the level itself. A null bundle
// is allowed for built-in rows; the identity then comes from the table.
eQxStatus Qxsys_Appmgr_StartInstall(tQxAppBundle* bundle, uint32_t index) {
    QX_CHECK_AT(prv_valid(index), kQxSource, 4);
    uint8_t uuid[QX_UUID_SIZE];
    uint32_t type = 0;
    prv_identity(bundle, index, uuid, &type);
    _Appmgr_SendMessages(kqx_appmgr_event_install_pending, uuid, index, type, true);
    prv_take_install_lock();
    tQxAppmanInfo info;
    eQxStatus status = Qxsys_Appmgr_ReadInfo(&info);
    if (status != kqx_ok) {
        return status;
    }
    // One new install or removal at a time: a single incomplete index, whichever it is, turns this
    // one away. An application left incomplete by OnError therefore blocks installs until
    // CleanIncomplete has removed it.
    if (!prv_empty(&info.incomplete)) {
        return kqx_appmgr_busy;
    }
    uint16_t code = kqx_appmgr_event_install_begun;
    if (prv_test(&info.installed, index)) {
        // The old record is kept on disk before the table says an upgrade is
        // open, so that a restart always has it to go back to.
        prv_take_snapshot(index);
        status = Qxsys_AppStage_Begin(index, s_snapshot.keys);
        if (status != kqx_ok) {
            return status;
        }
        // The installed bit stays set during an upgrade, and incomplete is not set, so a restart
        // goes back to the old version instead of removing the application.
        Qxutil_Bitset128_Set(&info.upgrading, index);
        code = kqx_appmgr_event_upgrade_begun;
    } else {
        prv_drop_snapshot();
        // Checked for new applications only, because an upgrade does not raise app_count.
        if (prv_user_installed(index) && info.app_count == QXSYS_APPMGR_APP_LIMIT) {
            return kqx_appmgr_no_room;
        }
        // From the write below until FinishInstall, a restart finds this bit and CleanIncomplete
        // removes whatever the install had written.
        Qxutil_Bitset128_Set(&info.incomplete, index);
    }
    status = Qxsys_Appmgr_WriteInfo(&info);
    _Appmgr_SendMessages(code, uuid, index, type, false);
    Qxsys_Appmgr_RecordEvent(code, index, uuid, static_cast<uint32_t>(status));
    return status;
}

eQxStatus Qxsys_Appmgr_InstallToFlash(tQxAppBundle* bundle, uint32_t index) {
    tQxAppmanInfo info;
    prv_read_info_or_die(&info);
    char path[QXSYS_APPMGR_DIR_PATH_SIZE];
    char folder[QXSYS_APP_STAGE_PATH_SIZE];
    // Gives the folder this install has to write to; the paths of the image and of bin are built
    // on it.
    Qxsys_AppStage_InstallFolder(index, folder, sizeof(folder));
    if (prv_test(&info.upgrading, index) && !Qx_AppId_IsSystem(index)) {
        // The new image goes to the stage; the installed one stays until the swap.
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Upgrading app %d", static_cast<int>(index));
        if (snprintf(path, sizeof(path), "%sbin/app.bundle", folder) >= static_cast<int>(sizeof(path))) {
            return kqx_error;
        }
        // An image already in the folder is removed first. A JavaScript bundle copies no image
        // below, so an older native one would otherwise stay beside it.
        if (prv_exists(path) && Qx_Vfs_Remove(path) != 0) {
            return kqx_error;
        }
    }
    if (snprintf(path, sizeof(path), "%sbin", folder) >= static_cast<int>(sizeof(path))) {
        return kqx_error;
    }
    eQxStatus status = Qx_Vfs_MkdirRecursive(path, 0777);
    if (status != kqx_ok) {
        return status;
    }
    uint8_t is_js = 0;
    if (Qx_AppBundle_IsJsApp(bundle, &is_js) != kqx_ok) {
        return kqx_error;
    }
    // Only a native application gets an image; for a JavaScript application the bin folder is made
    // and left as it is.
    if (is_js == 0) {
        if (snprintf(path, sizeof(path), "%sbin/app.bundle", folder) >= static_cast<int>(sizeof(path))) {
            return kqx_error;
        }
        status = Qx_AppBundle_CopyToFile(bundle, path, 0, "w");
        if (status != kqx_ok) {
            return status;
        }
    }
    // The application's data folder is addressed by index directly and takes no part in the
    // staging.
    if (prv_dir_path("/system/approot/", index, "", path) != kqx_ok) {
        return kqx_error;
    }
    status = Qx_Vfs_MkdirRecursive(path, 0777);
    if (status != kqx_ok) {
        return status;
    }
    // The table is read again so that the cluster storage is told, from the current bits, whether
    // this is a new install or an upgrade.
    prv_read_info_or_die(&info);
    Qxsys_ClusterStorage_OnInstall(index, prv_test(&info.upgrading, index));
    return Qxsys_Appmgr_CreateAppRootDirectories(index);
}

// Copies the bundle's facts into the properties of the index. During an upgrade it overwrites the
// installed version's record before the folders are swapped, so the snapshot of StartInstall is
// the only way back. A return before the end keeps the install level held; the failure path has to
// release it.
eQxStatus Qxsys_Appmgr_RegisterApp(tQxAppBundle* bundle, uint32_t index) {
    if (!prv_valid(index)) {
        return kqx_invalid_param;
    }
    uint8_t sideloaded = 0;
    char name[QX_APP_BUNDLE_NAME_SIZE] = {};
    // The chain stops at the first failure. The preinstalled flag is cleared first, and
    // FinishInstall later relies on it to count and announce the application as the user's.
    if (Qxsys_Appmgr_SetPreinstalled(index, false) != kqx_ok ||
        Qxsys_AppBundle_IsSupported(bundle, 4, &sideloaded) != kqx_ok ||
        Qxsys_Appmgr_SetSideloaded(index, sideloaded != 0) != kqx_ok || Qx_AppBundle_GetName(bundle, name) != kqx_ok ||
        Qxsys_Appmgr_SetAppName(index, name) != kqx_ok) {
        return kqx_error;
    }
    uint8_t is_js = 0;
    // An unreadable kind is recorded as a native application and does not end the registration.
    if (Qx_AppBundle_IsJsApp(bundle, &is_js) != kqx_ok) {
        is_js = 0;
    }
    eQxStatus status = Qxsys_Appmgr_SetJsApp(index, is_js != 0);
    if (status != kqx_ok) {
        return status;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, is_js != 0 ? "Installing a JS App" : "Installing a C App");

    uint8_t hidden = 0;
    status = Qx_AppBundle_IsHidden(bundle, &hidden);
    // kqx_nothing_to_do counts as "not hidden"; another failure ends the registration.
    if (status == kqx_nothing_to_do) {
        hidden = 0;
    } else if (status != kqx_ok) {
        return kqx_error;
    }
    tQxAppVersion version = {};
    if (Qx_AppBundle_GetApiVersion(bundle, &version) != kqx_ok ||
        Qxsys_Appmgr_SetApiVersion(index, &version) != kqx_ok) {
        return kqx_error;
    }
    tQxAppVfsOverrides overrides = {0, 0};
    if (is_js != 0) {
        tQxAppVersion stored = {};
        status = Qxsys_Appmgr_GetApiVersion(index, &stored);
        if (status != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Getting vfs overrides failure (%d).", status);
            return kqx_error;
        }
        // Version 0.0.0 counts as the newest kind. So 6.2.0 gives variant 1, while 7.0.0 and 0.0.0
        // give variant 2. Native applications keep variant 0.
        const bool unversioned = stored.major == 0 && stored.minor == 0 && stored.patch == 0;
        overrides.variant = unversioned || stored.major > 6 ? 2 : 1;
    }
    status = Qxsys_Appmgr_SetVfsOverrides(index, &overrides);
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Setting Vfs overrides failure (%d).", status);
        return kqx_error;
    }

    uint8_t uuid[QX_UUID_SIZE] = {};
    // An all-zero UUID is refused, since lookups, upgrades and the identity of the index all go by
    // it.
    if (Qx_AppBundle_GetUuid(bundle, uuid) != kqx_ok || Qx_Uuid_IsNull(uuid) ||
        Qxsys_Appmgr_SetUuid(index, uuid) != kqx_ok) {
        return kqx_error;
    }
    // Hidden is settled in rising order: the bundle's own flag, then an override record for this
    // UUID, then the service type below, which wins over both. That is why it is stored only after
    // the type has been read.
    const tQxAppOverride* override_record = Qx_AppOverrides_Find(uuid);
    if (override_record != nullptr) {
        hidden = override_record->hidden;
    }
    uint64_t build_id = 0;
    uint32_t type = 0;
    if (Qx_AppBundle_GetBuildId(bundle, &build_id) != kqx_ok || Qxsys_Appmgr_SetBuildId(index, build_id) != kqx_ok ||
        Qx_AppBundle_GetAppType(bundle, &type) != kqx_ok || Qxsys_Appmgr_SetAppType(index, type) != kqx_ok) {
        return kqx_error;
    }
    if (type == kqx_app_type_service) {
        hidden = 1;
    }
    if (Qxsys_Appmgr_SetHidden(index, hidden != 0) != kqx_ok) {
        return kqx_error;
    }
    uint8_t independent = 0;
    if (Qx_AppBundle_IsLocaleIndependent(bundle, &independent) != kqx_ok ||
        Qxsys_Appmgr_SetAllLocalesFlag(index, independent != 0) != kqx_ok) {
        return kqx_error;
    }

    uint32_t locale_count = 0;
    status = Qx_AppBundle_GetLocaleCount(bundle, &locale_count);
    // A missing locale key or a count of zero means a bundle without its own locales, which is
    // allowed; the locale and display-name steps are then left out.
    if (status != kqx_kv_key_not_found && locale_count != 0) {
        if (status != kqx_ok) {
            return kqx_error;
        }
        std::vector<uint32_t> codes(locale_count);
        status = Qx_AppBundle_GetLocales(bundle, locale_count, codes.data());
        if (status != kqx_kv_key_not_found) {
            if (status != kqx_ok) {
                return kqx_error;
            }
            // Points at the vector's memory and copies nothing, so it is valid just inside this
            // block.
            const tUifwkI18nList list = {locale_count, codes.data()};
            if (Qxsys_Appmgr_SetLocales(index, &list) != kqx_ok) {
                return kqx_error;
            }
            // Names are appended one by one, so the old ones must go first; otherwise an upgrade
            // would add its names to those of the version before.
            Qxsys_Appmgr_DeleteDisplayNames(index);
            for (uint32_t i = 0; i < locale_count; ++i) {
                char display[QX_APP_BUNDLE_NAME_SIZE] = {};
                // A name is required for each locale listed: one that cannot be read or stored
                // fails the registration.
                if (Qx_AppBundle_GetDisplayName(bundle, codes[i], display) != kqx_ok ||
                    Qxsys_Appmgr_AppendDisplayNameByLocale(index, codes[i], display) != kqx_ok) {
                    return kqx_error;
                }
            }
        }
    }

    tQxAppComponent components[QX_APP_BUNDLE_MAX_COMPONENTS] = {};
    uint32_t component_count = 0;
    if (Qx_AppBundle_GetComponents(bundle, components, &component_count) != kqx_ok) {
        return kqx_error;
    }
    // Bounded by the table's 20 slots as well as by the bundle's count. Three components fill
    // slots 0 to 2; the other slots are not touched here.
    for (uint32_t i = 0; i < component_count && i < QXSYS_APPMGR_MAX_COMPONENTS; ++i) {
        if (Qxsys_Appmgr_SetComponent(index, i, &components[i]) != kqx_ok) {
            return kqx_error;
        }
    }

    tQxPermissionSet granted = {};
    tQxPermissionRequest requested = {};
    if (Qx_AppBundle_GetGrantedPermissions(bundle, &granted) != kqx_ok ||
        Qxsys_Appmgr_SetGrantedPermissions(index, &granted) != kqx_ok ||
        Qx_AppBundle_GetRequestedPermissions(bundle, &requested) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Invalid permissions in bundle");
        return kqx_error;
    }
    // Kept and returned at the very end. The optional properties are still written, and the
    // install level is still let go, when this write fails.
    const eQxStatus result = Qxsys_Appmgr_SetRequestedPermissions(index, &requested);

    char icon[QX_APP_BUNDLE_ICON_FILE_SIZE] = {};
    status = Qx_AppBundle_GetIconFile(bundle, icon);
    // Icon and wipe colour are optional: a bundle without one is logged at debug level and goes
    // on, but a value that is present and refused by its setter ends the registration.
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Icon file get failure (%d).", status);
    } else if (Qxsys_Appmgr_SetIconFile(index, icon) != kqx_ok) {
        return kqx_error;
    }
    char wipe[QX_APP_BUNDLE_WIPE_COLOR_SIZE] = {};
    status = Qx_AppBundle_GetWipeColor(bundle, wipe);
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Wipe color get failure (%d).", status);
    } else if (Qxsys_Appmgr_SetWipeColor(index, wipe) != kqx_ok) {
        return kqx_error;
    }

    uint8_t developer[QX_UUID_SIZE] = {};
    char clusters[QX_APP_BUNDLE_CLUSTERS_SIZE] = {};
    const bool has_developer = Qx_AppBundle_GetDeveloperProfileId(bundle, developer) == kqx_ok;
    const bool has_clusters = Qx_AppBundle_GetAppClusters(bundle, clusters) == kqx_ok;
    // Developer and cluster ids go together. Both are stored, or neither is given; one without the
    // other refuses the application.
    if (has_developer && has_clusters) {
        if (Qxsys_Appmgr_SetDeveloperId(index, developer) != kqx_ok ||
            Qxsys_Appmgr_SetAppClusters(index, clusters) != kqx_ok) {
            return kqx_error;
        }
    } else if (has_developer) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Developer ID set but App Cluster ID is missing");
        return kqx_error;
    } else if (has_clusters) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "App Cluster ID set but Developer ID is missing");
        return kqx_error;
    }
    // Gives back the one level StartInstall took, so the store and finish steps do not run under
    // it. The count is lowered too, otherwise prv_release_install_locks would unlock once more
    // than was locked.
    if (s_install_levels > 0) {
        --s_install_levels;
        Qxsys_Appmgr_Unlock();
    }
    return result;
}

// For an upgrade, the stores the application already has are laid out anew from the new bundle
// before the common creation step; a new install goes straight to that step.
eQxStatus Qxsys_Appmgr_AllocateStores(tQxAppBundle* bundle, uint32_t index) {
    tQxAppmanInfo info;
    prv_read_info_or_die(&info);
    tQxAppStoresSpec spec = {};
    if (prv_test(&info.upgrading, index)) {
        if (Qx_AppBundle_GetStores(bundle, &spec) != kqx_ok) {
            return kqx_error;
        }
        // One row for the log store, one for the key-value store if asked for, one for each entry:
        // a key-value store and 3 entries make 5 rows.
        const uint32_t rows = (spec.kv_store != 0 ? 1 : 0) + spec.count + 1;
        // Checked before the array is filled. The count is tested by itself too, because a huge
        // one could wrap the sum around to a small number.
        if (rows > QXSYS_APPMGR_MAX_STORE_ROWS || spec.count > QX_APP_STORES_MAX_ENTRIES) {
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Passed in a buffer that is too small to fit all stores");
            return kqx_error;
        }
        tQxKvStoreLayoutRow layout[QXSYS_APPMGR_MAX_STORE_ROWS] = {};
        uint32_t n = 0;
        layout[n++] = {kStoreKindData, QXSYS_APPMGR_LOG_STORE_ID, kLogStoreSecond, kLogStoreFirst, kLogStoreSize};
        if (spec.kv_store != 0) {
            layout[n++] = {1, 0, spec.kv_store, 0, 0};
        }
        for (uint32_t i = 0; i < spec.count; ++i) {
            const tQxAppStoreEntry& entry = spec.entries[i];
            // The entry's second field comes before its first, in the same order as the two log
            // store values in the row above.
            layout[n++] = {kStoreKindData, entry.store_id, entry.second, entry.first,
                           static_cast<uint16_t>(entry.record_size + kStoreRecordExtra)};
        }
        if (Qx_Kv_RelayoutAppStores(index, layout, n) != kqx_ok || Qx_Kv_CommitAppStores(index) != kqx_ok) {
            return kqx_error;
        }
    }
    spec = {};
    const eQxStatus status = Qx_AppBundle_GetStores(bundle, &spec);
    if (status != kqx_ok) {
        return status;
    }
    return Qxsys_Appmgr_CreateStores(&spec, index);
}

eQxStatus Qxsys_Appmgr_FinishInstall(tQxAppBundle* bundle, uint32_t index) {
    QX_CHECK_AT(prv_valid(index), kQxSource, 5);
    Qxsys_Appmgr_Lock();
    tQxAppmanInfo info;
    eQxStatus status = Qxsys_Appmgr_ReadInfo(&info);
    if (status != kqx_ok) {
        Qxsys_Appmgr_Unlock();
        return status;
    }
    bool preinstalled = false;
    const bool flag_read = Qxsys_Appmgr_IsPreinstalled(index, &preinstalled) == kqx_ok;
    // Here a flag that cannot be read means "not the user's": the application is then neither
    // counted nor announced.
    const bool user = flag_read && !preinstalled;
    uint16_t code = kqx_appmgr_event_upgrade_finished;
    if (!prv_test(&info.upgrading, index)) {
        code = kqx_appmgr_event_install_finished;
        if (!Qx_AppId_IsSystem(index) && user) {
            // Raised in the copy only; it reaches the store with the bits in the one write below.
            // An upgrade was counted when it was first installed.
            ++info.app_count;
        }
    }
    // The staged version takes the installed one's place before the table
    // records it: a crash before the write finds the upgrade still open and
    // goes back to the old version, one after it finds the new one in place.
    const bool staged = prv_test(&info.upgrading, index) && Qxsys_AppStage_Staged() == index;
    if (staged) {
        status = Qxsys_AppStage_Swap(index);
        // The upgrading bit is still set in the store at this return, so AbandonUpgrade can put
        // the old version back.
        if (status != kqx_ok) {
            Qxsys_Appmgr_Unlock();
            return status;
        }
    }
    // All three changes go out in a single write, so the store does not hold a state in which the
    // application is in none of the sets.
    Qxutil_Bitset128_Set(&info.installed, index);
    Qxutil_Bitset128_Clear(&info.incomplete, index);
    Qxutil_Bitset128_Clear(&info.upgrading, index);
    status = Qxsys_Appmgr_WriteInfo(&info);
    if (status != kqx_ok) {
        Qxsys_Appmgr_Unlock();
        return status;  // the abandoning of the upgrade swaps the folders back
    }
    // Only now may the old version go: until the write above succeeded, the kept record was needed
    // to go back.
    if (staged) {
        Qxsys_AppStage_End(index);
    }
    if (s_snapshot.index == index) {
        prv_drop_snapshot();
    }
    prv_recheck_damaged(index);
    uint8_t uuid[QX_UUID_SIZE];
    uint32_t type = 0;
    prv_identity(bundle, index, uuid, &type);
    Qxsys_Appmgr_Unlock();
    if (user) {
        _Appmgr_SendMessages(code, uuid, index, type, false);
    }
    // Recorded for built-in applications too, and with the install code even after an upgrade; the
    // message above is the one that tells the two apart.
    Qxsys_Appmgr_RecordEvent(kqx_appmgr_event_install_finished, index, uuid, 0);
    return kqx_ok;
}

eQxStatus Qxsys_Appmgr_CleanIncomplete() {
    uint32_t index = 0;
    eQxStatus status = Qxsys_Appmgr_GetFirstIncomplete(&index);
    while (status == kqx_ok) {
        Qxsys_Appmgr_RemoveApp(index);
        // Asks for the index after the one just handled. One whose removal failed keeps its bit,
        // and starting from the front again would meet it forever.
        status = Qxsys_Appmgr_GetNextIncomplete(index, &index);
    }
    return kqx_ok;
}

// The failure path of a new install. It forgets the properties but leaves the folders, and the
// incomplete bit it sets makes CleanIncomplete remove those later.
eQxStatus Qxsys_Appmgr_OnError(uint32_t index) {
    if (prv_valid(index)) {
        uint8_t uuid[QX_UUID_SIZE] = {};
        uint32_t type = 0;
        // Read before the properties are deleted below, since the failure message needs them.
        Qxsys_Appmgr_GetAppUuidByIndex(index, uuid);
        Qxsys_Appmgr_GetAppType(index, &type);
        tQxAppmanInfo info;
        prv_read_info_or_die(&info);
        Qxutil_Bitset128_Clear(&info.installed, index);
        Qxutil_Bitset128_Clear(&info.upgrading, index);
        Qxutil_Bitset128_Set(&info.incomplete, index);
        if (Qxsys_Appmgr_WriteInfo(&info) != kqx_ok) {
            prv_assert_log("Qxsys_Appmgr_OnError", "Qxsys_Appmgr_WriteInfo(&info) == kqx_ok", __LINE__);
        }
        if (s_snapshot.index == index) {
            prv_drop_snapshot();
        }
        const eQxStatus deleted = Qxsys_Appmgr_DeleteAppProperties(index);
        if (deleted != kqx_ok) {
            Qx_Print_Int("Error while removing app properties", deleted, false);
            Qx_Print_LineEnd();
        }
        _Appmgr_SendMessages(kqx_appmgr_event_install_failed, uuid, index, type, false);
        Qxsys_Appmgr_RecordEvent(kqx_appmgr_event_install_failed, index, uuid, static_cast<uint32_t>(deleted));
    }
    // Outside the test of the index, so that an invalid one still does not leave "AppMgr" held.
    prv_release_install_locks();
    return kqx_ok;
}

// The failure path of an upgrade, in the order folders, properties, table bit, stage. It serves an
// upgrade stopped at any step, so each part is put back only if the earlier steps got that far.
eQxStatus Qxsys_Appmgr_AbandonUpgrade(uint32_t index) {
    if (!prv_valid(index)) {
        return kqx_appmgr_not_installed;
    }
    // The register step may already have let the install's own level go.
    Qxsys_Appmgr_Lock();
    tQxAppmanInfo info;
    if (Qxsys_Appmgr_ReadInfo(&info) != kqx_ok || !prv_test(&info.installed, index) ||
        prv_test(&info.incomplete, index)) {
        // Gives back only the level taken above. The install's own levels stay held for a caller
        // that turns to OnError after this answer.
        Qxsys_Appmgr_Unlock();
        return kqx_appmgr_not_installed;
    }
    const bool staged = Qxsys_AppStage_Staged() == index;
    if (staged) {
        // No keys are asked for, because the old properties are still in the RAM snapshot and are
        // restored from there.
        Qxsys_AppStage_Recover(index, true, nullptr);
    }
    if (s_snapshot.index == index) {
        prv_restore_snapshot();
    }
    bool recorded = true;
    // The bit may be clear here: StartInstall can fail after it kept the old record and before it
    // wrote the table.
    if (prv_test(&info.upgrading, index)) {
        Qxutil_Bitset128_Clear(&info.upgrading, index);
        if (Qxsys_Appmgr_WriteInfo(&info) != kqx_ok) {
            prv_assert_log("Qxsys_Appmgr_AbandonUpgrade", "Qxsys_Appmgr_WriteInfo(&info) == kqx_ok", __LINE__);
            recorded = false;  // the kept record stays for the next start-up to put back
        }
    }
    // The stage and its record are dropped only once the stored table no longer says that an
    // upgrade is open.
    if (staged && recorded) {
        Qxsys_AppStage_End(index);
    }
    Qx_DebugLog(kQxDebugLogLevel_Always, "Upgrade of app %d abandoned; the installed version stays",
                static_cast<int>(index));
    Qxsys_Appmgr_Unlock();
    prv_release_install_locks();
    return kqx_ok;
}

// ---------------------------------------------------------------------------
// Removal

bool Qxsys_Appmgr_KeepOtherAppKey(uint32_t key) {
    // Turns a key back into its index: key 322 is 322 / 64 = 5. While index 5 is being removed,
    // its keys answer false and those of other indices true.
    return ((key / QXSYS_APPMGR_KEYS_PER_INDEX) % kIndexCount) != s_removing;
}

// The store's own sweep keeps no reservations on the desktop, so every key of the
// index is deleted here: an index used again must not inherit anything.
eQxStatus Qxsys_Appmgr_DeleteAppProperties(uint32_t index) {
    const tQxHandle kv = Qxsys_Appmgr_GetKvHandle();
    if (kv == 0) {
        return kqx_error;
    }
    eQxStatus result = kqx_ok;
    for (uint32_t p = 0; p < QXSYS_APPMGR_KEYS_PER_INDEX; ++p) {
        const eQxStatus status = Qx_Kv_Delete(kv, kqx_kv_key_app_property(index, p));
        // A key that was not there is no failure. The first real one is remembered and the sweep
        // goes on, so one bad key does not leave the rest behind.
        if (status != kqx_ok && status != kqx_kv_key_not_found && result == kqx_ok) {
            result = status;
        }
    }
    // The table's cache must forget the index too, or it keeps answering with
    // the removed application's values.
    Qxsys_Appmgr_ClearCacheEntry(index);
    return result;
}

// Marks the index before anything of it is deleted, so a removal cut short by a restart is found
// and finished by CleanIncomplete. The bit also takes the application out of the listing at once.
eQxStatus _Appmgr_StartAppRemoval(uint32_t index) {
    QX_CHECK_AT(prv_valid(index), kQxSource, 6);
    uint8_t uuid[QX_UUID_SIZE] = {};
    uint32_t type = 0;
    // Only an installed (or upgrading) index is sure to have an identity. A free
    // index has none (the wipe of a fresh table removes every index, used or
    // not), and one that is only incomplete may never have been registered (an
    // install refused at registration, or cut short before it): having no
    // identity is what they are, not a broken record, and asserts nothing.
    tQxAppmanInfo listed;
    // When the table cannot be read, the index counts as registered and a missing identity is
    // asserted. The order of the tests matters, as listed is filled only by a successful read.
    const bool registered = Qxsys_Appmgr_ReadInfo(&listed) != kqx_ok || prv_test(&listed.installed, index) ||
                            prv_test(&listed.upgrading, index);
    if (Qxsys_Appmgr_GetAppUuidByIndex(index, uuid) != kqx_ok && registered) {
        prv_assert_log("_Appmgr_StartAppRemoval", "Qxsys_Appmgr_GetAppUuidByIndex(index, uuid) == kqx_ok", __LINE__);
    }
    if (Qxsys_Appmgr_GetAppType(index, &type) != kqx_ok && registered) {
        prv_assert_log("_Appmgr_StartAppRemoval", "Qxsys_Appmgr_GetAppType(index, &type) == kqx_ok", __LINE__);
    }
    uint8_t looked_up = QXAPPID_INVALID;
    // The pending message carries the index that the UUID leads to, which need not be the one
    // being removed; the later messages carry the index itself.
    Qxsys_Appmgr_GetAppIndexByUuid(uuid, &looked_up);
    _Appmgr_SendMessages(kqx_appmgr_event_removal_pending, uuid, looked_up, type, true);
    Qxsys_Appmgr_Lock();
    tQxAppmanInfo info;
    const eQxStatus status = Qxsys_Appmgr_ReadInfo(&info);
    if (status != kqx_ok) {
        Qxsys_Appmgr_Unlock();
        return status;
    }
    // The installed bit is left as it is: RemoveApp reads it at the end to decide whether
    // app_count has to go down.
    Qxutil_Bitset128_Set(&info.incomplete, index);
    Qxutil_Bitset128_Clear(&info.upgrading, index);
    if (Qxsys_Appmgr_WriteInfo(&info) != kqx_ok) {
        prv_assert_log("_Appmgr_StartAppRemoval", "Qxsys_Appmgr_WriteInfo(&info) == kqx_ok", __LINE__);
    }
    Qxsys_Appmgr_Unlock();
    _Appmgr_SendMessages(kqx_appmgr_event_removal_begun, uuid, index, type, false);
    Qxsys_Appmgr_RecordEvent(kqx_appmgr_event_removal_begun, index, uuid, 0);
    return kqx_ok;
}

// The answer is whether a mark exists. Callers that need no name pass a null file; others get it
// copied under the mutex, cut to size, because the row can be rewritten as soon as the mutex is
// free.
bool Qxsys_Appmgr_GetDamagedFile(uint32_t index, char* file, uint32_t size) {
    if (index >= kIndexCount) {
        return false;
    }
    tQxVosLock lock(&s_damaged_mutex);
    const char* bad = s_damaged[index].data();
    if (file != nullptr && size > 0) {
        snprintf(file, size, "%s", bad);
    }
    return bad[0] != '\0';
}

eQxStatus Qxsys_Appmgr_CheckInstalledFiles(uint32_t index, char* bad) {
    char name[QXSYS_ASSET_MANIFEST_PATH_SIZE] = {};
    if (!prv_valid(index)) {
        return kqx_invalid_param;
    }
    const eQxStatus status = prv_check_files(index, name);
    // Only sets marks. Files that are whole now do not take an earlier mark away; a finished
    // install or a removal does that.
    if (status != kqx_ok) {
        prv_set_damaged(index, name);
    }
    if (bad != nullptr) {
        snprintf(bad, QXSYS_ASSET_MANIFEST_PATH_SIZE, "%s", name);
    }
    return status;
}

// Carries a removal from the mark to the last message, and goes on past most failures, because an
// application half removed is worth less than one whose last traces were logged. Built-in
// applications lose just their record; folders go with the others. It also serves free indices, as
// in the reset of the whole table.
eQxStatus Qxsys_Appmgr_RemoveApp(uint32_t index) {
    eQxStatus status = _Appmgr_StartAppRemoval(index);
    if (status != kqx_ok) {
        return status;
    }
    // The index can be given to another application later, which must not inherit the mark.
    if (index < kIndexCount) {
        prv_set_damaged(index, "");
    }
    Qxsys_Appmgr_Lock();
    QX_CHECK_AT(prv_valid(index), kQxSource, 7);
    s_removing = index;
    uint8_t uuid[QX_UUID_SIZE] = {};
    uint32_t type = 0;
    // Kept in locals because the properties are deleted before the closing message and event need
    // them.
    Qxsys_Appmgr_GetAppUuidByIndex(index, uuid);
    Qxsys_Appmgr_GetAppType(index, &type);
    bool preinstalled = false;
    if (Qxsys_Appmgr_IsPreinstalled(index, &preinstalled) != kqx_ok) {
        preinstalled = false;
    }
    const bool user = !preinstalled && !Qx_AppId_IsSystem(index);
    // Told while the properties of the application are still in the table.
    if (user) {
        Qxsys_ClusterStorage_OnUninstall(index);
    }
    tQxAppmanInfo info;
    status = Qxsys_Appmgr_ReadInfo(&info);
    if (status != kqx_ok) {
        s_removing = QXAPPID_INVALID;
        Qxsys_Appmgr_Unlock();
        return status;
    }
    const eQxStatus deleted = Qxsys_Appmgr_DeleteAppProperties(index);
    if (deleted != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Error while removing app properties, err: %d. Continuing", deleted);
    }
    if (!preinstalled) {
        if (user) {
            Qx_Mmm_Begin();
            if (Qx_Kv_CloseAppRings(index) != kqx_ok) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "Error closing apps' data logger rings. Continuing");
            }
            if (Qx_Mmm_FreeApp(index) != kqx_ok) {
                Qx_DebugLog(kQxDebugLogLevel_Error,
                            "Error while performing MMM free (may be ok, but probably isn't). Continuing");
            }
            Qx_Mmm_End();
        }
        // Lets go of the level taken here while the folders are deleted, which can take long. A
        // caller that holds a level of its own, such as start-up, still keeps other threads out.
        Qxsys_Appmgr_Unlock();
        if (Qxsys_Appmgr_DeleteAppDirectories(index) != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error,
                        "flash allocation not found while deleting application (may be ok). Continuing");
        }
        Qxsys_Appmgr_Lock();
        // The table may have moved on while the lock was let go for the folders.
        if (Qxsys_Appmgr_ReadInfo(&info) != kqx_ok) {
            s_removing = QXAPPID_INVALID;
            Qxsys_Appmgr_Unlock();
            return kqx_error;
        }
    }
    // Mirrors FinishInstall: only a user's application that got as far as the installed bit was
    // counted. An install that failed before that leaves the count as it is, and the test for zero
    // keeps it from wrapping.
    if (user && prv_test(&info.installed, index) && info.app_count > 0) {
        --info.app_count;
    }
    Qxutil_Bitset128_Clear(&info.installed, index);
    Qxutil_Bitset128_Clear(&info.incomplete, index);
    Qxutil_Bitset128_Clear(&info.upgrading, index);
    eQxStatus result = Qxsys_Appmgr_WriteInfo(&info);
    if (result != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Error while writing appman_info to KV store file. Continuing");
    }
    s_removing = QXAPPID_INVALID;
    if (!user) {
        Qx_Sim_AppRemovedHook(index);
        Qxsys_Appmgr_Unlock();
    } else {
        if (Qx_Kv_Delete(Qxsys_Appmgr_GetKvHandle(), kqx_kv_key_app_property(index, kqx_app_prop_uuid)) != kqx_ok) {
            prv_assert_log("Qxsys_Appmgr_RemoveApp", "Qx_Kv_Delete(uuid key) == kqx_ok", __LINE__);
        }
        Qx_Sim_AppRemovedHook(index);
        Qxsys_Appmgr_Unlock();
        _Appmgr_SendMessages(kqx_appmgr_event_removed, uuid, index, type, false);
        // A user's removal reports success even if the table write failed, which has been logged
        // above; for the others the result of the write is returned.
        result = kqx_ok;
    }
    Qxsys_Appmgr_RecordEvent(kqx_appmgr_event_removed, index, uuid, static_cast<uint32_t>(result));
    return result;
}

// ---------------------------------------------------------------------------
// Folders and stores

eQxStatus Qxsys_Appmgr_DeleteAppDirectories(uint32_t index) {
    if (Qx_AppId_IsSystem(index)) {
        return kqx_ok;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Deleting app directories %d", static_cast<int>(index));
    // An upgrade that was staged for this index goes too, or its folder would be left for the next
    // application that gets the index.
    Qxsys_AppStage_End(index);
    char path[QXSYS_APPMGR_DIR_PATH_SIZE];
    // A folder that is absent is not an error. A failure here is only logged; the status returned
    // is that of the approot folder below.
    if (prv_dir_path("/system/apps/", index, "", path) == kqx_ok && prv_exists(path) && qx_vfs_rm_r(path) != kqx_ok) {
        prv_assert_log("Qxsys_Appmgr_DeleteAppDirectories", "qx_vfs_rm_r(apps) == kqx_ok", __LINE__);
    }
    eQxStatus status = prv_dir_path("/system/approot/", index, "", path);
    if (status == kqx_ok && prv_exists(path)) {
        status = qx_vfs_rm_r(path);
        if (status != kqx_ok) {
            prv_assert_log("Qxsys_Appmgr_DeleteAppDirectories", "qx_vfs_rm_r(approot) == kqx_ok", __LINE__);
        }
    }
    return status;
}

// Stops at the first folder that cannot be made and leaves the earlier ones in place.
eQxStatus Qxsys_Appmgr_CreateAppRootDirectories(uint32_t index) {
    for (const char* sub : kAppRootSubfolders) {
        char path[QXSYS_APPMGR_DIR_PATH_SIZE];
        eQxStatus status = prv_dir_path("/system/approot/", index, sub, path);
        if (status == kqx_ok) {
            status = Qx_Vfs_MkdirRecursive(path, 0777);
        }
        if (status != kqx_ok) {
            return status;
        }
    }
    return kqx_ok;
}

eQxStatus Qxsys_Appmgr_CreateKvStore(uint32_t index) {
    // The parameter is set before the store is opened. The handle is closed at once, since the
    // application opens the store for itself later.
    eQxStatus status = Qx_Kv_SetStoreParam(index, kStoreParam, 1);
    if (status != kqx_ok) {
        return status;
    }
    tQxHandle kv = 0;
    status = Qx_Kv_Open(index, &kv);
    if (status != kqx_ok) {
        return status;
    }
    return Qx_Kv_Close(kv);
}

// Takes the parameter before the store id, while Qx_Kv_ReserveKey wants it after the size, so take
// care with the order when adding a call.
eQxStatus Qxsys_Appmgr_ReserveDataStore(uint32_t index, uint32_t parameter, uint32_t store_id, uint32_t size) {
    const eQxStatus status = Qx_Kv_SetStoreParam(index, kStoreParam, kStoreKindData);
    if (status != kqx_ok) {
        return status;
    }
    return Qx_Kv_ReserveKey(index, store_id, size, parameter, kStoreKindData);
}

// System applications get no stores here, and for them even a null spec is accepted because that
// test comes first. An error leaves the stores made before it in place; they are not undone here.
eQxStatus Qxsys_Appmgr_CreateStores(const tQxAppStoresSpec* spec, uint32_t index) {
    if (Qx_AppId_IsSystem(index)) {
        return kqx_ok;
    }
    if (spec == nullptr) {
        return kqx_invalid_param;
    }
    eQxStatus status = kqx_ok;
    if (spec->kv_store != 0) {
        status = Qxsys_Appmgr_CreateKvStore(index);
        if (status != kqx_ok) {
            return status;
        }
    }
    for (uint32_t i = 0; i < spec->count && i < QX_APP_STORES_MAX_ENTRIES; ++i) {
        const tQxAppStoreEntry& entry = spec->entries[i];
        // An application may not claim the log store's id, which is reserved for the store added
        // at the end.
        if (entry.store_id == QXSYS_APPMGR_LOG_STORE_ID || entry.first > QXSYS_APPMGR_MAX_STORE_FIRST) {
            return kqx_object_unavailable;
        }
        status =
            Qxsys_Appmgr_ReserveDataStore(index, entry.second, entry.store_id, entry.record_size + kStoreRecordExtra);
        if (status != kqx_ok) {
            return status;
        }
    }
    // Each application gets the log store, whether or not its spec lists entries.
    return Qxsys_Appmgr_ReserveDataStore(index, kLogStoreParameter, QXSYS_APPMGR_LOG_STORE_ID, kLogStoreSize);
}

eQxStatus Qxsys_Appmgr_MmmDeleteKvStoreCb(uint32_t index, uint32_t store_type, uint32_t store_id) {
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Deleting DL store, appid: %u type: %d and id: %u", index,
                static_cast<int>(store_type), store_id);
    // Only store type 1 of an application outside the system range has a path to delete here; the
    // rest is answered with kqx_ok and left alone.
    if (store_type != 1 || Qx_AppId_IsSystem(index)) {
        return kqx_ok;
    }
    char path[QXSYS_APPMGR_DIR_PATH_SIZE];
    QX_CHECK_AT(Qx_Mmm_GetStorePath(index, path, sizeof(path)) == kqx_ok, kQxSource, 8);
    const eQxStatus status = qx_vfs_rm_r(path);
    if (status != kqx_ok) {
        prv_assert_log("Qxsys_Appmgr_MmmDeleteKvStoreCb", "qx_vfs_rm_r(path) == kqx_ok", __LINE__);
    }
    return status;
}

// ---------------------------------------------------------------------------
// Start-up

eQxStatus Qxsys_Appmgr_Startup() {
    Qxsys_Appmgr_InitNotifications();
    s_removing = QXAPPID_INVALID;
    prv_drop_snapshot();
    // Asked before the table's start-up, which checks appman_info itself, but acted on after it,
    // because the removals need the store handle that Init opens.
    const bool reset = prv_table_needs_reset();
    QX_CHECK_AT(Qxsys_Appmgr_Init() == kqx_ok, kQxSource, 9);
    Qxsys_Appmgr_Lock();
    if (reset) {
        prv_remove_all_apps();
    }
    QX_CHECK_AT(Qx_Vfs_MkdirRecursive("/system/apps/", 0777) == kqx_ok, kQxSource, 10);
    // The order of the next steps matters. Recovery comes first, as it settles which folders stay
    // and may mark applications incomplete; CleanIncomplete then removes those; only then can the
    // built-in sync install, since StartInstall refuses while an index is incomplete.
    prv_recover_upgrades();
    prv_mark_damaged_apps();
    Qxsys_Appmgr_CleanIncomplete();
    Qxsys_Appmgr_SyncBuiltinApps();
    Qxsys_Appmgr_CheckPermissionVersions();
    tQxBitset128 listing;
    QX_CHECK_AT(Qxsys_Appmgr_GetInstalledSet(&listing) == kqx_ok, kQxSource, 11);
    for (uint32_t index = 0; index < QXAPPID_SYSTEM; ++index) {
        if (prv_test(&listing, index)) {
            Qx_Sim_AppPresentHook(index);
        }
    }
    Qxsys_Appmgr_Unlock();
    return kqx_ok;
}

eQxStatus Qxsys_Appmgr_SyncBuiltinApps() {
    uint32_t row_count = 0;
    const tQxBuiltinApp* rows = Qxsys_Appmgr_GetBuiltinApps(&row_count);
    tQxBitset128 listing;
    QX_CHECK_AT(Qxsys_Appmgr_GetInstalledSet(&listing) == kqx_ok, kQxSource, 12);
    for (uint32_t index = QXAPPID_FIRST_APP; index <= QXAPPID_LAST_APP; ++index) {
        tQxAppIdentity identity;
        // An index without a readable identity is passed over; it holds nothing to compare.
        if (Qxsys_Appmgr_GetIdentity(index, &identity) != kqx_ok) {
            continue;
        }
        bool preinstalled = false;
        const bool flag_read = Qxsys_Appmgr_IsPreinstalled(index, &preinstalled) == kqx_ok;
        bool builtin_index = false;
        bool matches = false;
        for (uint32_t r = 0; r < row_count; ++r) {
            builtin_index = builtin_index || rows[r].index == index;
            matches = matches || prv_builtin_matches(rows[r], index, identity);
        }
        // A user's application stays unless a built-in row claims its index. A preinstalled one
        // stays only if it is listed and a row matches it fully: build 10 at index 4 is removed
        // when the row now says build 11, and the second loop installs it again.
        const bool keep =
            flag_read && ((!preinstalled && !builtin_index) || (preinstalled && matches && prv_test(&listing, index)));
        if (!keep) {
            QX_CHECK_AT(Qxsys_Appmgr_RemoveApp(index) == kqx_ok, kQxSource, 13);
        }
    }
    // Read again because the removals above have changed the listing; what they freed is what the
    // next loop fills.
    QX_CHECK_AT(Qxsys_Appmgr_GetInstalledSet(&listing) == kqx_ok, kQxSource, 14);
    for (uint32_t r = 0; r < row_count; ++r) {
        const tQxBuiltinApp& row = rows[r];
        if (prv_test(&listing, row.index)) {
            continue;
        }
        Qxsys_Appmgr_Lock();
        tQxAppmanInfo info;
        prv_read_info_or_die(&info);
        QX_CHECK_AT(Qxsys_Appmgr_StartInstall(nullptr, row.index) == kqx_ok, kQxSource, 15);
        tQxPermissionSet granted = {};
        granted.version = kBuiltinGrantedVersion;
        // The preinstalled flag has to be written before FinishInstall, which reads it to leave
        // built-in applications out of the count and the messages.
        const bool written = Qxsys_Appmgr_SetPreinstalled(row.index, true) == kqx_ok &&
                             Qxsys_Appmgr_SetSideloaded(row.index, false) == kqx_ok &&
                             Qxsys_Appmgr_SetAppName(row.index, row.name) == kqx_ok &&
                             Qxsys_Appmgr_SetUuid(row.index, row.uuid) == kqx_ok &&
                             Qxsys_Appmgr_SetBuildId(row.index, row.build_id) == kqx_ok &&
                             Qxsys_Appmgr_SetApiVersion(row.index, &row.api_version) == kqx_ok &&
                             Qxsys_Appmgr_SetAppType(row.index, row.app_type) == kqx_ok &&
                             Qxsys_Appmgr_SetJsApp(row.index, row.is_js != 0) == kqx_ok &&
                             Qxsys_Appmgr_SetHidden(row.index, row.hidden != 0) == kqx_ok &&
                             Qxsys_Appmgr_CreateStores(&row.stores, row.index) == kqx_ok &&
                             Qxsys_Appmgr_SetGrantedPermissions(row.index, &granted) == kqx_ok;
        QX_CHECK_AT(written, kQxSource, 16);
        QX_CHECK_AT(Qxsys_Appmgr_FinishInstall(nullptr, row.index) == kqx_ok, kQxSource, 17);
        // RegisterApp does not run for built-in rows, so the level StartInstall took is given back
        // here; the unlock after it belongs to the lock at the top of the loop.
        prv_release_install_locks();
        Qxsys_Appmgr_Unlock();
    }
    return kqx_ok;
}

eQxStatus Qxsys_Appmgr_PurgeUnsupportedApps() {
    Qxsys_Appmgr_Lock();
    const uint32_t locale = Qx_Vos_I18n_GetLocale();
    for (uint32_t index = QXAPPID_FIRST_APP; index < QXAPPID_INVALID; ++index) {
        tQxAppmanInfo info;
        // Read anew for each index, since a removal in the round before has rewritten the table.
        prv_read_info_or_die(&info);
        if (!prv_test(&info.installed, index) || Qx_AppId_IsSystem(index) || !prv_user_installed(index)) {
            continue;
        }
        bool unsupported = false;
        for (uint32_t slot = 0; slot < QXSYS_APPMGR_MAX_COMPONENTS && !unsupported; ++slot) {
            tQxAppComponent component = {};
            // An empty slot gives an error and is skipped; only a component that is present and
            // not valid condemns the application.
            if (Qxsys_Appmgr_GetComponent(index, slot, &component) == kqx_ok &&
                !Qxsys_Appmgr_IsComponentValid(&component)) {
                unsupported = true;
            }
        }
        bool supported = false;
        const eQxStatus status = Qxsys_Appmgr_SupportsLocale(index, locale, &supported);
        // A locale list too long for the read counts as "cannot tell" and keeps the application.
        // Another read error, or a clear "not supported", has it removed.
        if ((status != kqx_ok && status != kqx_kv_more_data_than_allocated) || (status == kqx_ok && !supported)) {
            unsupported = true;
        }
        if (unsupported) {
            Qxsys_Appmgr_RemoveApp(index);
        }
    }
    Qxsys_Appmgr_Unlock();
    return kqx_ok;
}

eQxStatus Qxsys_Appmgr_FindBuiltinExtra(uint32_t index, const void** extra) {
    if (extra == nullptr) {
        return kqx_invalid_param;
    }
    uint32_t count = 0;
    const tQxBuiltinApp* rows = Qxsys_Appmgr_GetBuiltinApps(&count);
    for (uint32_t r = 0; r < count; ++r) {
        // A row without extra data is treated like no row at all. The pointer handed out belongs
        // to the built-in list, so the caller must not free it, and *extra is left as it was when
        // nothing is found.
        if (rows[r].index == index && rows[r].extra != nullptr) {
            *extra = rows[r].extra;
            return kqx_ok;
        }
    }
    return kqx_invalid_param;
}
