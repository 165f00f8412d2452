#include "tests/support/qx_test_dirs.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {
std::string g_work_dir;
std::atomic<int> g_counter{0};
}  // namespace

void QxTest_SetWorkDir(const std::string& dir) { g_work_dir = dir; }

const std::string& QxTest_WorkDir() { return g_work_dir; }

// The environment wins, so a test can be pointed at another tree; the folders
// this support library was configured with are the default.
std::string QxTest_BuildDir() {
    const char* dir = std::getenv("QX_BUILD_DIR");
    return dir && *dir ? dir : QX_TEST_BUILD_DIR;
}

std::string QxTest_SourceDir() {
    const char* dir = std::getenv("QX_SOURCE_DIR");
    return dir && *dir ? dir : QX_TEST_SOURCE_DIR;
}

std::string QxTest_SimBinary() { return QxTest_BuildDir() + "/quorix-sim"; }

std::string QxTest_MakeTempDir(const char* tag) {
    std::string path = g_work_dir + "/" + tag + "." + std::to_string(g_counter++);
    mkdir(path.c_str(), 0755);
    return path;
}
