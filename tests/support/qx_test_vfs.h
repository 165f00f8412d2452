#pragma once
// What the tests over the simulated file system share: removing a folder of the
// watch's file system, with everything in it, from the host. Header-only; a test
// that includes it links the file system layer.
#include <filesystem>
#include <system_error>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"

// Removes the host folder behind a virtual path (nothing when it does not
// resolve); what a test staged there would be found by the next one.
inline void QxTestVfs_RemoveTree(const char* virtual_path) {
    char host[kQxVfsHostPathMax] = {};
    eQxVfsAccess access = kqx_vfs_access_none;
    if (Qx_Vfs_ResolveHostPath(virtual_path, host, &access) == kqx_ok && host[0] != '\0') {
        std::error_code ignored;
        std::filesystem::remove_all(host, ignored);
    }
}
