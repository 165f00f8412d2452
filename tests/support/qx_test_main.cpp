// Every test process starts in a fresh temporary working folder, so files a test
// writes (virtual file system root, key-value stores, logs) never reach the tree
// and never leak between tests. The folder is removed when the process ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "tests/support/qx_test_dirs.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests re-run the binary; "threadsafe" keeps forked children sane when
    // the OS layer has threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");

    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/qxtest.XXXXXX";
    char* made = mkdtemp(tmpl.data());
    if (made == nullptr || chdir(made) != 0) {
        perror("qx test: temporary working folder");
        return 2;
    }
    QxTest_SetWorkDir(made);
    int rc = RUN_ALL_TESTS();
    if (chdir("/") == 0 && std::getenv("QX_KEEP_TEST_DIR") == nullptr) {
        std::error_code ec;
        std::filesystem::remove_all(made, ec);
    }
    return rc;
}
