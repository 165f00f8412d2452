/*
 * Keeps an upgrade in a folder of its own until it can take the installed version's place, and
 * undoes a swap that was cut short. An upgrade runs Begin, if wanted CopyInstalled, then Swap, and
 * End at the close; Recover goes back to the old version from what lies on disk. What must outlive
 * a restart is kept in sibling names of the application's folder, while the staged index is an
 * atomic in memory. Swap leaves an old copy or an empty mark for each part it handles, and Recover
 * decides by that trace alone.
 */
#include "qx_private/qx_system/qxsys_app_stage.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qx_debug_log.h"

namespace {

// The first four bytes of a kept record; prv_read_props turns down a file that begins otherwise.
constexpr uint8_t kPropsMagic[4] = {'Q', 'X', 'U', 'P'};
// Limits for reading, so that a damaged count or length cannot ask for any amount of memory: at
// most 256 entries with at most 4096 value bytes each.
constexpr uint32_t kMaxKeys = 256;
constexpr uint32_t kMaxValue = 4096;

// One index at a time can be staged. InstallFolder compares with it on each call, so storing an
// index here is what sends the installer to the stage.
std::atomic<uint32_t> s_staged{QXAPPID_INVALID};

// What an install writes in an application's folder; the rest of it (private
// data, transfer folders) belongs to the application and is never moved.
const char* const kInstalledParts[] = {"assets.manifest", "assets", "bin"};
// Appended to a part's path in the old folder, as in "/system/apps/5.old/bin.absent", to record
// that the old version had no such part.
constexpr char kAbsentMark[] = ".absent";

// The values index kSuffix in prv_path, so a new one needs its suffix at the same position.
enum ePrvFolder { kPrvLive, kPrvStage, kPrvOld, kPrvProps, kPrvPropsTmp };

// The result has no slash at the end: index 5 with kPrvStage gives "/system/apps/5.stage". out
// must hold QXSYS_APP_STAGE_PATH_SIZE bytes.
void prv_path(uint32_t index, ePrvFolder which, char* out) {
    static const char* const kSuffix[] = {"", ".stage", ".old", ".props", ".props.tmp"};
    snprintf(out, QXSYS_APP_STAGE_PATH_SIZE, "/system/apps/%u%s", index, kSuffix[which]);
}

std::string prv_part(uint32_t index, ePrvFolder which, const char* part) {
    char path[QXSYS_APP_STAGE_PATH_SIZE];
    prv_path(index, which, path);
    return std::string(path) + "/" + part;
}

bool prv_exists_path(const char* path) {
    struct stat st;
    return Qx_Vfs_Stat(path, &st) == 0;
}

// The file stays empty, its existence is the whole message. A failed close counts as a failure
// too.
bool prv_touch(const char* path) {
    FILE* file = Qx_Vfs_Fopen(path, "wb");
    return file != nullptr && Qx_Vfs_Fclose(file) == 0;
}

bool prv_exists(uint32_t index, ePrvFolder which) {
    char path[QXSYS_APP_STAGE_PATH_SIZE];
    prv_path(index, which, path);
    struct stat st;
    return Qx_Vfs_Stat(path, &st) == 0;
}

// A path that does not exist needs no work. A failed removal is only logged, so the callers go on
// with whatever is left.
void prv_remove_tree(uint32_t index, ePrvFolder which) {
    char path[QXSYS_APP_STAGE_PATH_SIZE];
    prv_path(index, which, path);
    struct stat st;
    if (Qx_Vfs_Stat(path, &st) == 0 && qx_vfs_rm_r(path) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Could not remove %s", path);
    }
}

bool prv_rename(uint32_t index, ePrvFolder from, ePrvFolder to) {
    char a[QXSYS_APP_STAGE_PATH_SIZE];
    char b[QXSYS_APP_STAGE_PATH_SIZE];
    prv_path(index, from, a);
    prv_path(index, to, b);
    return Qx_Vfs_Rename(a, b) == 0;
}

// std::filesystem works on host paths, so CopyInstalled has to translate first; an empty string
// means the path did not resolve.
std::string prv_host(const char* path) {
    char host[kQxVfsHostPathMax];
    eQxVfsAccess access = kqx_vfs_access_none;
    if (Qx_Vfs_ResolveHostPath(path, host, &access) != kqx_ok) {
        return std::string();
    }
    return host;
}

bool prv_put(FILE* file, const void* data, size_t length) { return fwrite(data, 1, length, file) == length; }

bool prv_get(FILE* file, void* data, size_t length) { return fread(data, 1, length, file) == length; }

// The record is written whole under another name and then renamed, so a crash
// leaves either no record or a whole one.
eQxStatus prv_write_props(uint32_t index, const std::vector<tQxAppStageKey>& keys) {
    char tmp[QXSYS_APP_STAGE_PATH_SIZE];
    prv_path(index, kPrvPropsTmp, tmp);
    FILE* file = Qx_Vfs_Fopen(tmp, "wb");
    if (file == nullptr) {
        return kqx_file_create_failed;
    }
    const uint32_t count = static_cast<uint32_t>(keys.size());
    // Layout: magic, count, then for each entry the key, a 16-bit length and the value bytes, in
    // the machine's own byte order. A value of 3 bytes takes 2 + 2 + 3 = 7 bytes.
    bool whole = prv_put(file, kPropsMagic, sizeof(kPropsMagic)) && prv_put(file, &count, sizeof(count));
    for (const tQxAppStageKey& entry : keys) {
        const uint16_t length = static_cast<uint16_t>(entry.value.size());
        whole = whole && prv_put(file, &entry.key, sizeof(entry.key)) && prv_put(file, &length, sizeof(length)) &&
                (length == 0 || prv_put(file, entry.value.data(), length));
    }
    // The calls stand left of && so that they run even after a failed write; the file has to be
    // closed in any case. The flush empties the C library's buffer and fsync brings the data to
    // the disk, both before the rename, or the final name could stand for content not yet written.
    whole = fflush(file) == 0 && whole;
    whole = fsync(fileno(file)) == 0 && whole;
    whole = Qx_Vfs_Fclose(file) == 0 && whole;
    // A failure removes only the temporary file; a record already kept under the final name is
    // left alone.
    if (!whole || !prv_rename(index, kPrvPropsTmp, kPrvProps)) {
        Qx_Vfs_Remove(tmp);
        return kqx_file_write_incomplete;
    }
    return kqx_ok;
}

// keys changes only when the whole record was read. A wrong magic, a count or length above its
// limit or an early end gives false and leaves keys as it was.
bool prv_read_props(uint32_t index, std::vector<tQxAppStageKey>* keys) {
    char path[QXSYS_APP_STAGE_PATH_SIZE];
    prv_path(index, kPrvProps, path);
    FILE* file = Qx_Vfs_Fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    uint8_t magic[sizeof(kPropsMagic)] = {};
    uint32_t count = 0;
    bool ok = prv_get(file, magic, sizeof(magic)) && std::memcmp(magic, kPropsMagic, sizeof(magic)) == 0 &&
              prv_get(file, &count, sizeof(count)) && count <= kMaxKeys;
    std::vector<tQxAppStageKey> read;
    for (uint32_t i = 0; ok && i < count; ++i) {
        tQxAppStageKey entry{0, {}};
        uint16_t length = 0;
        ok = prv_get(file, &entry.key, sizeof(entry.key)) && prv_get(file, &length, sizeof(length)) &&
             length <= kMaxValue;
        if (ok && length > 0) {
            entry.value.resize(length);
            ok = prv_get(file, entry.value.data(), length);
        }
        read.push_back(std::move(entry));
    }
    Qx_Vfs_Fclose(file);
    if (ok) {
        *keys = std::move(read);
    }
    return ok;
}

}  // namespace

// The answer depends on what is staged at the moment of the call, so a path kept across Begin or
// End may name the wrong folder.
eQxStatus Qxsys_AppStage_InstallFolder(uint32_t index, char* out, uint32_t size) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    const char* suffix = s_staged.load() == index ? ".stage" : "";
    const int n = snprintf(out, size, "/system/apps/%u%s/", index, suffix);
    // snprintf returns the length it wanted to write, so n equal to size already means a cut path:
    // "/system/apps/5/" has 15 characters and needs a size of 16.
    return n > 0 && static_cast<uint32_t>(n) < size ? kqx_ok : kqx_error;
}

uint32_t Qxsys_AppStage_Staged() { return s_staged.load(); }

// The old record is on disk before the stage is made, and s_staged is set last, so a failure on
// the way returns with s_staged unchanged.
eQxStatus Qxsys_AppStage_Begin(uint32_t index, const std::vector<tQxAppStageKey>& old_keys) {
    // Whatever an earlier attempt left is not part of this one.
    prv_remove_tree(index, kPrvStage);
    // An old folder from an earlier swap would let Recover put that swap's parts over the version
    // installed now.
    prv_remove_tree(index, kPrvOld);
    // The applications' folder itself may have been removed by hand.
    if (Qx_Vfs_MkdirRecursive("/system/apps/", 0777) != kqx_ok) {
        return kqx_file_create_failed;
    }
    const eQxStatus status = prv_write_props(index, old_keys);
    if (status != kqx_ok) {
        return status;
    }
    char stage[QXSYS_APP_STAGE_PATH_SIZE];
    prv_path(index, kPrvStage, stage);
    if (Qx_Vfs_MkdirRecursive(stage, 0777) != kqx_ok) {
        return kqx_file_create_failed;
    }
    s_staged = index;
    return kqx_ok;
}

eQxStatus Qxsys_AppStage_CopyInstalled(uint32_t index) {
    char live[QXSYS_APP_STAGE_PATH_SIZE];
    char stage[QXSYS_APP_STAGE_PATH_SIZE];
    prv_path(index, kPrvLive, live);
    prv_path(index, kPrvStage, stage);
    const std::filesystem::path from = prv_host(live);
    const std::filesystem::path to = prv_host(stage);
    if (from.empty() || to.empty()) {
        return kqx_error;
    }
    std::error_code ec;
    for (const char* part : {"assets", "assets.manifest"}) {
        if (!std::filesystem::exists(from / part, ec)) {
            continue;
        }
        // Links are copied as links and not followed. Without an overwrite option a file that is
        // already there is an error, so this counts on the empty stage that Begin made.
        std::filesystem::copy(from / part, to / part,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                              ec);
        if (ec) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Could not copy the installed %s of app %u: %s", part, index,
                        ec.message().c_str());
            return kqx_file_copy_destination_failed;
        }
    }
    // Compiled caches belong to the files they were compiled from.
    std::filesystem::remove_all(to / "assets" / "cache", ec);
    return kqx_ok;
}

// Each part is moved from live to old and then from stage to live. A part missing in the stage is
// missing afterwards: with only "bin" staged, the installed assets go aside and nothing replaces
// them. That is why a partial update needs CopyInstalled first.
eQxStatus Qxsys_AppStage_Swap(uint32_t index) {
    char old_folder[QXSYS_APP_STAGE_PATH_SIZE];
    prv_path(index, kPrvOld, old_folder);
    // An installed folder that was removed by hand is made again for the new
    // parts; every part of it then counts as absent.
    char live_folder[QXSYS_APP_STAGE_PATH_SIZE];
    prv_path(index, kPrvLive, live_folder);
    bool done = Qx_Vfs_MkdirRecursive(live_folder, 0777) == kqx_ok && Qx_Vfs_MkdirRecursive(old_folder, 0777) == kqx_ok;
    // The first failure ends the loop. The parts after it have neither an old copy nor a mark, and
    // Recover passes over them.
    for (const char* part : kInstalledParts) {
        if (!done) {
            break;
        }
        const std::string live = prv_part(index, kPrvLive, part);
        const std::string old = prv_part(index, kPrvOld, part);
        const std::string stage = prv_part(index, kPrvStage, part);
        // The old part goes aside first, or a mark says there was none, so
        // that a rollback knows what the installed folder held.
        if (prv_exists_path(live.c_str())) {
            done = Qx_Vfs_Rename(live.c_str(), old.c_str()) == 0;
        } else {
            done = prv_touch((old + kAbsentMark).c_str());
        }
        if (done && prv_exists_path(stage.c_str())) {
            done = Qx_Vfs_Rename(stage.c_str(), live.c_str()) == 0;
        }
    }
    if (!done) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Could not put the new version of app %u in place", index);
        // Only the files are put back here; the kept record stays on disk until End.
        Qxsys_AppStage_Recover(index, true, nullptr);
        return kqx_file_copy_destination_failed;
    }
    return kqx_ok;
}

void Qxsys_AppStage_End(uint32_t index) {
    prv_remove_tree(index, kPrvStage);
    prv_remove_tree(index, kPrvOld);
    char path[QXSYS_APP_STAGE_PATH_SIZE];
    for (ePrvFolder which : {kPrvProps, kPrvPropsTmp}) {
        prv_path(index, which, path);
        if (prv_exists(index, which)) {
            Qx_Vfs_Remove(path);
        }
    }
    // Staging ends only if this index is the staged one; a plain store would also end the open
    // upgrade of another index.
    uint32_t expected = index;
    s_staged.compare_exchange_strong(expected, QXAPPID_INVALID);
}

namespace {

// The indices that have a stage, an old folder or a kept record in the listing.
struct tPrvLeftOver {
    uint32_t first;
    uint32_t end;
    bool found[QXAPPID_INVALID + 1];
};

// Only digits followed by exactly one of the suffixes count: "12.stage" marks index 12, while
// "12", the installed folder, marks nothing.
bool prv_note_left_over(const tQxutilDirEntry* entry, void* ctx) {
    tPrvLeftOver* left = static_cast<tPrvLeftOver*>(ctx);
    const char* name = entry->name;
    char* rest = nullptr;
    // strtoul would also take leading blanks or a sign, so the first character is tested before
    // it.
    if (name[0] < '0' || name[0] > '9') {
        return true;
    }
    const unsigned long index = strtoul(name, &rest, 10);
    if (index < left->first || index >= left->end || index > QXAPPID_INVALID) {
        return true;
    }
    for (const char* suffix : {".stage", ".old", ".props", ".props.tmp"}) {
        if (strcmp(rest, suffix) == 0) {
            left->found[index] = true;
        }
    }
    return true;
}

}  // namespace

void Qxsys_AppStage_EndAll(uint32_t first, uint32_t end) {
    // found has QXAPPID_INVALID + 1 flags, and both loops below use the index as a subscript.
    if (end > QXAPPID_INVALID + 1) {
        end = QXAPPID_INVALID + 1;
    }
    tPrvLeftOver left = {};
    left.first = first;
    left.end = end;
    if (Qxutil_FileSystem_ForEachEntry("/system/apps", prv_note_left_over, &left) != 0) {
        // No listing: each index is looked at.
        for (uint32_t index = first; index < end; ++index) {
            Qxsys_AppStage_End(index);
        }
        return;
    }
    for (uint32_t index = first; index < end; ++index) {
        if (left.found[index]) {
            Qxsys_AppStage_End(index);
        }
    }
    // What End does for an index with nothing left over.
    const uint32_t staged = s_staged.load();
    if (staged >= first && staged < end) {
        uint32_t expected = staged;
        // If a Begin for another index came after the load, the exchange fails and that stage
        // stays open.
        s_staged.compare_exchange_strong(expected, QXAPPID_INVALID);
    }
}

// The result tells only whether the record was read, not whether the files went back; with a null
// old_keys, as Swap passes, it is false.
bool Qxsys_AppStage_Recover(uint32_t index, bool rollback, std::vector<tQxAppStageKey>* old_keys) {
    if (!rollback) {
        return false;  // the table has the new version: what is aside goes with End
    }
    // Each part is the old one already, or waits aside, or is marked as one
    // the old version did not have; undoing twice does no harm.
    if (prv_exists(index, kPrvOld)) {
        for (const char* part : kInstalledParts) {
            const std::string live = prv_part(index, kPrvLive, part);
            const std::string old = prv_part(index, kPrvOld, part);
            const bool aside = prv_exists_path(old.c_str());
            // Neither a copy nor a mark: the swap had not come to this part, or an earlier
            // recovery has moved it back, so the live one is the old one.
            if (!aside && !prv_exists_path((old + kAbsentMark).c_str())) {
                continue;
            }
            // Here the live part belongs to the new version. It goes before the rename, as a
            // folder with content cannot be renamed over; where a mark stands, nothing follows it.
            if (prv_exists_path(live.c_str()) && qx_vfs_rm_r(live.c_str()) != kqx_ok) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "Could not remove %s", live.c_str());
            }
            if (aside && Qx_Vfs_Rename(old.c_str(), live.c_str()) != 0) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "Could not put %s back in place", live.c_str());
            }
        }
    }
    return old_keys != nullptr && prv_read_props(index, old_keys);
}
