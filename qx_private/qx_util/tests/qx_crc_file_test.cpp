#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qx_private/qx_util/qx_crc.h"

namespace {

// Writes bytes to a file in the test's working folder; a host path that
// Qx_Vfs_Fopen opens as it stands.
static std::string prv_write_file(const char* name, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(name, "wb");
    EXPECT_NE(f, nullptr);
    if (!bytes.empty()) {
        fwrite(bytes.data(), 1, bytes.size(), f);
    }
    fclose(f);
    return name;
}

TEST(Crc32File, MatchesComputeAcrossPieces) {
    // Sizes around the 256-byte read piece.
    for (size_t size : {1u, 255u, 256u, 257u, 1000u}) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<uint8_t>(i * 31 + 7);
        }
        std::string path = prv_write_file("crc_input.bin", bytes);
        uint32_t crc = 0;
        ASSERT_TRUE(Qx_Crc32_File(path.c_str(), &crc)) << size;
        EXPECT_EQ(crc, Qx_Crc32_Compute(bytes.size(), bytes.data())) << size;
    }
}

TEST(Crc32File, EmptyMissingAndNullArguments) {
    std::string path = prv_write_file("empty.bin", {});
    uint32_t crc = 0x55555555u;
    EXPECT_TRUE(Qx_Crc32_File(path.c_str(), &crc));
    EXPECT_EQ(crc, 0u);
    EXPECT_FALSE(Qx_Crc32_File("no_such_file.bin", &crc));
    EXPECT_FALSE(Qx_Crc32_File(nullptr, &crc));
    EXPECT_FALSE(Qx_Crc32_File(path.c_str(), nullptr));
}

}  // namespace
