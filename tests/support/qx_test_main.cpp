// Every test process starts in a fresh temporary working folder, so files a test
// writes (virtual file system root, key-value stores, logs) never reach the tree
// and never leak between tests. The folder is removed when the process ends;
// each further run of the tests (--gtest_repeat) starts with it empty again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <unistd.h>

#include "tests/support/qx_test_dirs.h"

namespace {

// Empties the working folder before every run of the tests but the first.
class QxTestFreshFolder : public ::testing::EmptyTestEventListener {
public:
    explicit QxTestFreshFolder(std::string dir) : dir_(std::move(dir)) {}
    void OnTestIterationStart(const ::testing::UnitTest&, int iteration) override {
        if (iteration == 0) {
            return;
        }
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
            std::filesystem::remove_all(entry.path(), ec);
        }
    }

private:
    std::string dir_;
};

}  // namespace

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
    ::testing::UnitTest::GetInstance()->listeners().Append(new QxTestFreshFolder(made));
    int rc = RUN_ALL_TESTS();
    if (chdir("/") == 0 && std::getenv("QX_KEEP_TEST_DIR") == nullptr) {
        std::error_code ec;
        std::filesystem::remove_all(made, ec);
    }
    return rc;
}
