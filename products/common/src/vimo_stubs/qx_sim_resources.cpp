/*
 * Compares a space-separated folder list, fixed at compile time, with what lies under the watch's
 * root. The layout check fetches the root, has the search collect the lacking names in its stack
 * buffer, and turns the result into one log line. It only reads the file system and keeps no state
 * between calls.
 */
#include "products/common/src/vimo_stubs/qx_sim_resources.h"

#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_system/qx_debug_log.h"

#ifndef QX_RUN_RESOURCE_FOLDERS
#define QX_RUN_RESOURCE_FOLDERS ""
#endif

namespace {

// A folder that exists but holds nothing (a run folder made before its build
// finished) is as good as missing.
bool prv_has_entries(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) {
        return false;
    }
    bool found = false;
    // Every directory lists "." and "..", so only another name counts; the loop stops at the
    // first.
    for (struct dirent* e = readdir(dir); e != nullptr && !found; e = readdir(dir)) {
        found = std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0;
    }
    closedir(dir);
    return found;
}

}  // namespace

const char* Qx_SimResources_Folders() { return QX_RUN_RESOURCE_FOLDERS; }

eQxStatus Qx_SimResources_FindMissing(const char* root, char* missing, size_t size) {
    if (root == nullptr || missing == nullptr || size == 0) {
        return kqx_invalid_param;
    }
    std::string names;
    const char* folders = Qx_SimResources_Folders();
    for (const char* at = folders; *at != '\0';) {
        const char* end = std::strchr(at, ' ');
        // Two spaces in a row yield an empty name: "a  b" gives "a", "" and "b", and the empty one
        // is skipped below.
        const std::string folder(at, end != nullptr ? static_cast<size_t>(end - at) : std::strlen(at));
        at = end != nullptr ? end + 1 : at + folder.size();
        if (!folder.empty() && !prv_has_entries(std::string(root) + "/Resources/" + folder)) {
            names += (names.empty() ? "" : " ") + folder;
        }
    }
    // The terminator needs a byte too: with size 512, 511 characters fit and 512 do not.
    if (names.size() >= size) {
        missing[0] = '\0';
        return kqx_insufficient_space;
    }
    std::memcpy(missing, names.c_str(), names.size() + 1);
    return names.empty() ? kqx_ok : kqx_not_found;
}

eQxStatus Qx_SimResources_CheckLayout() {
    char root[256] = {};
    if (Qx_Vfs_GetRootPath(root) != kqx_ok) {
        return kqx_error;
    }
    // "/watch//" becomes "/watch", while a lone "/" is kept.
    size_t n = std::strlen(root);
    while (n > 1 && root[n - 1] == '/') {
        root[--n] = '\0';
    }
    // If the names outgrow this buffer it comes back empty, and the log line shows the whole
    // folder list instead.
    char missing[512];
    eQxStatus rc = Qx_SimResources_FindMissing(root, missing, sizeof(missing));
    if (rc == kqx_ok) {
        return kqx_ok;
    }
    // Without them the system application draws nothing and every view it
    // opens fails on its own; one line says why and what to do.
    Qx_DebugLog(kQxDebugLogLevel_Error,
                "Resources missing from %s/Resources: %s. The system screens need them: run ./sim in the "
                "checkout, which builds them and lays them out (QX_RUN_DIR=folder ./sim for a watch in another "
                "folder).",
                root, rc == kqx_not_found ? missing : Qx_SimResources_Folders());
    return rc;
}
