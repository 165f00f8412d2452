#pragma once
// What the cache, loader and JPEG tests share: a glue context on a zeroed host
// record with its resource cache, files written at watch paths, and the text a
// call printed on standard output (error lines and document errors).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/cache/create_cache.h"

class CacheTestEnv : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The host file behind a watch path (its folders made).
    static std::string HostPath(const std::string& path);
    static void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
    static void WriteText(const std::string& path, const std::string& text);
    static bool Exists(const std::string& path);
    static void Remove(const std::string& path);

    // Opens path (type 2) and takes the slot's content as text.
    std::string OpenText(const std::string& path);

    tQxGuiVimoCtx host_ = {};
    PELUglueContext* ctx_ = nullptr;
    PELUcache* cache_ = nullptr;
};

// Runs f with standard output captured; returns what it printed.
template <typename F>
std::string CapturedStdout(F f) {
    ::testing::internal::CaptureStdout();
    f();
    fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}
