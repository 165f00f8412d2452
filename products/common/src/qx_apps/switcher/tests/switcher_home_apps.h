#pragma once
// What the home screen's tests share: applications made known to the
// application manager by index, UUID and type, without packages.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_util/qx_uuid.h"

// A UUID text of its own for every index.
inline std::string HomeAppUuid(uint32_t index) {
    char text[40];
    snprintf(text, sizeof(text), "1234abcd-0000-4000-8000-%012x", index);
    return text;
}

// Starts the application manager on an empty table in a fresh store file, so
// what an earlier test of the process installed is gone.
inline void HomeStartEmptyTable() {
    Qxsys_Appmgr_Deinit();
    char host[kQxVfsHostPathMax];
    Qx_Vfs_ResolveHostPath("/mnt/sysassets/vimo_em_kv_114.bin", host, nullptr);
    std::remove(host);
    ASSERT_EQ(Qxsys_Appmgr_Init(), kqx_ok);
}

// Installs the index with its UUID and type in the manager's table.
inline void HomeInstall(uint32_t index, uint32_t type = 16) {
    tQxAppmanInfo info = {};
    ASSERT_EQ(Qxsys_Appmgr_ReadInfo(&info), kqx_ok);
    info.installed.words[index / 32] |= 1u << (index % 32);
    ASSERT_EQ(Qxsys_Appmgr_WriteInfo(&info), kqx_ok);
    uint8_t uuid[16];
    ASSERT_TRUE(Qx_Uuid_FromString(HomeAppUuid(index).c_str(), uuid));
    ASSERT_EQ(Qxsys_Appmgr_SetUuid(index, uuid), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_SetAppType(index, type), kqx_ok);
}

inline std::string HomeReadFile(const char* path) {
    FILE* f = Qx_Vfs_Fopen(path, "rb");
    if (f == nullptr) return "<missing>";
    std::string out;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) out.append(buffer, n);
    Qx_Vfs_Fclose(f);
    return out;
}

inline void HomeWriteFile(const char* path, const std::string& text) {
    FILE* f = Qx_Vfs_Fopen(path, "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(text.data(), 1, text.size(), f);
    Qx_Vfs_Fclose(f);
}
