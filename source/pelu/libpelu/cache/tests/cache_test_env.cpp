/*
 * Builds and tears down the surroundings each cache test runs in, and gives tests access to files
 * by watch path. SetUp maps the virtual folders, then creates the glue context and the cache on
 * top of it; TearDown goes the opposite way. The file helpers all pass through HostPath, so a test
 * and the loaders can name a file by the same path.
 */
#include "source/pelu/libpelu/cache/tests/cache_test_env.h"

#include <filesystem>
#include <fstream>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"

void CacheTestEnv::SetUp() {
    // The test's own process gets an application folder, so the per-application
    // rows (/private/data, /mnt/assets, /mnt/cache) map somewhere.
    ASSERT_EQ(Qx_Vfs_Init("apps/7/", "/private/data/", nullptr, 0), kqx_ok);
    ctx_ = glueCreateContext(&host_);
    ASSERT_NE(ctx_, nullptr);
    // As the application framework does: the glue knows its host record.
    glueSetSystemContext(ctx_, &host_, nullptr);
    host_.glue_context = ctx_;
    cache_ = create_cache(ctx_);
    ASSERT_NE(cache_, nullptr);
}

void CacheTestEnv::TearDown() {
    set_cache_wait_hook(nullptr);
    // Asks the context rather than using cache_, and skips the deletion when the context has no
    // cache.
    PELUcache* cache = glueGetCacheContext(ctx_);
    if (cache != nullptr) {
        EXPECT_EQ(delete_cache(cache), 0);
    }
    glueDeleteContext(ctx_);
}

std::string CacheTestEnv::HostPath(const std::string& path) {
    char host[kQxVfsHostPathMax] = {};
    // A path that cannot be mapped leaves host empty, which the check below reports.
    Qx_Vfs_ResolveHostPath(path.c_str(), host, nullptr);
    EXPECT_NE(host[0], '\0') << path;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(host).parent_path(), ec);
    return host;
}

void CacheTestEnv::WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(HostPath(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(static_cast<bool>(out)) << path;
}

void CacheTestEnv::WriteText(const std::string& path, const std::string& text) {
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Looking a file up also creates its parent folders, through HostPath.
bool CacheTestEnv::Exists(const std::string& path) { return std::filesystem::exists(HostPath(path)); }

void CacheTestEnv::Remove(const std::string& path) {
    std::error_code ec;
    // The error code overload does not throw, and a file that is already gone is fine.
    std::filesystem::remove(HostPath(path), ec);
}

std::string CacheTestEnv::OpenText(const std::string& path) {
    PELUcacheSlot* slot = open_cache_file(cache_, path.c_str(), 2);
    if (slot == nullptr) {
        // Tells a failed open apart from an empty file, which gives an empty text.
        return "<none>";
    }
    // Copied by length, before the slot is given back, so the text does not depend on the slot
    // afterwards.
    std::string text(reinterpret_cast<const char*>(slot->data), static_cast<size_t>(slot->data_size));
    close_cache_file(cache_, slot);
    return text;
}
