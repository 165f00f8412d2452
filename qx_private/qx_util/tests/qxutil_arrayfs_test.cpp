// The array file store: record layout, bounds, damaged files and write-back walks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_util/qxutil_arrayfs.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_process.h"

namespace fs = std::filesystem;

namespace {

// A record is exactly 99 bytes, as a char array needs no padding. The damaged file test depends on
// this: it passes 99 as the element size and reads into a Record.
struct Record {
    char text[99];
};

// The record is zeroed first, so the bytes behind the text are defined when all 99 go to disk.
// Text longer than 98 characters is cut to leave room for the terminator.
Record Make(const char* text) {
    Record r{};
    snprintf(r.text, sizeof(r.text), "%s", text);
    return r;
}

// Gives the host path of a file that app 5 knows as /private/data/name, so a test can create or
// measure it outside the store. The apps/5 part has to match the id and root used in AsApp5.
std::string AppFile(const char* name) {
    char root[kQxVfsPathMax];
    Qx_Vfs_GetRootPath(root);
    return std::string(root) + "apps/5/private/data/" + name;
}

// Assertion records reach stderr only when it is a terminal (the system log
// otherwise), so a pseudo-terminal stands in for stderr while body runs.
std::string StderrOfTerminal(const std::function<void()>& body) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return "";
    }
    int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    // Text already buffered goes to the old stderr here; flushed later, it would end up in the
    // capture.
    fflush(stderr);
    int saved = dup(STDERR_FILENO);
    dup2(terminal, STDERR_FILENO);
    // Nothing reads the master side until body returns, so body must print no more than the
    // terminal can buffer, or its write would block.
    body();
    // Flushes while descriptor 2 still leads to the terminal; after the restore, buffered output
    // would miss the capture.
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(terminal);
    // The read loop ends when read gives 0 or -1. Non-blocking mode keeps it from waiting forever
    // if another descriptor still holds the terminal open.
    fcntl(master, F_SETFL, O_NONBLOCK);
    std::string out;
    char buf[1024];
    ssize_t n;
    while ((n = read(master, buf, sizeof(buf))) > 0) {
        out.append(buf, static_cast<size_t>(n));
    }
    close(master);
    return out;
}

// The store goes through the public file interface, so it runs as an application.
void AsApp5(const std::function<void()>& body) {
    QxTest_RunAsProcess(5, [&] {
        Qx_Vfs_Init("apps/5/", "/private/data/", nullptr, 0);
        body();
    });
}

}  // namespace

TEST(ArrayFs, ClearAppendLengthAndBounds) {
    AsApp5([] {
        tQxUtilArrayFs array;
        ASSERT_EQ(QxUtil_ArrayFs_Init(&array, "/private/data/lists/list.dat", sizeof(Record)), kqx_ok);
        ASSERT_EQ(QxUtil_ArrayFs_Clear(&array), kqx_ok);
        // Starts at 99 so that a Length call that leaves count untouched fails the check for 0.
        uint64_t count = 99;
        ASSERT_EQ(QxUtil_ArrayFs_Length(&array, &count), kqx_ok);
        EXPECT_EQ(count, 0u);
        for (const char* t : {"one", "two", "three"}) {
            Record r = Make(t);
            ASSERT_EQ(QxUtil_ArrayFs_Append(&array, &r), kqx_ok);
        }
        ASSERT_EQ(QxUtil_ArrayFs_Length(&array, &count), kqx_ok);
        EXPECT_EQ(count, 3u);
        Record r{};
        EXPECT_EQ(QxUtil_ArrayFs_Read(&array, 1, &r), kqx_ok);
        EXPECT_STREQ(r.text, "two");
        // Three records have indexes 0 to 2, so 3 is the first one refused. Write refuses it too,
        // which means only Append makes the file grow.
        EXPECT_EQ(QxUtil_ArrayFs_Read(&array, 3, &r), kqx_not_found);
        Record w = Make("TWO");
        EXPECT_EQ(QxUtil_ArrayFs_Write(&array, 1, &w), kqx_ok);
        EXPECT_EQ(QxUtil_ArrayFs_Write(&array, 3, &w), kqx_not_found);
        EXPECT_EQ(QxUtil_ArrayFs_Read(&array, 1, &r), kqx_ok);
        EXPECT_STREQ(r.text, "TWO");
        ASSERT_EQ(QxUtil_ArrayFs_Clear(&array), kqx_ok);
        ASSERT_EQ(QxUtil_ArrayFs_Length(&array, &count), kqx_ok);
        EXPECT_EQ(count, 0u);
    });
    // Clear must leave an empty file behind, not remove it: file_size throws when the file does
    // not exist.
    EXPECT_EQ(fs::file_size(AppFile("lists/list.dat")), 0u);
}

TEST(ArrayFs, SizeNotAMultipleOfTheElementIsDamaged) {
    // An ofstream creates no directories, so an empty run as app 5 comes first to have the data
    // folder in place.
    AsApp5([] {});
    // 100 bytes are one 99-byte record and one stray byte.
    std::ofstream(AppFile("damaged.dat"), std::ios::binary) << std::string(100, 'x');
    AsApp5([] {
        tQxUtilArrayFs array;
        ASSERT_EQ(QxUtil_ArrayFs_Init(&array, "/private/data/damaged.dat", 99), kqx_ok);
        uint64_t count = 0;
        const std::string record =
            StderrOfTerminal([&] { EXPECT_EQ(QxUtil_ArrayFs_Length(&array, &count), kqx_error); });
        EXPECT_NE(record.find("Type: 88"), std::string::npos) << record;
        EXPECT_NE(record.find("func: QxUtil_ArrayFs_Length"), std::string::npos) << record;
        EXPECT_NE(record.find("expr: false"), std::string::npos) << record;
        Record r{};
        // Index 0 is refused although its 99 bytes are all there: a wrong file size makes every
        // read fail, and with kqx_error, not kqx_not_found.
        EXPECT_EQ(QxUtil_ArrayFs_Read(&array, 0, &r), kqx_error);
        // Appending lands at the end whatever the count says.
        EXPECT_EQ(QxUtil_ArrayFs_Append(&array, &r), kqx_ok);
    });
    // 100 old bytes plus one record of 99 make 199. Append neither trims nor pads the stray byte,
    // so the size is still no multiple of 99.
    EXPECT_EQ(fs::file_size(AppFile("damaged.dat")), 199u);
}

TEST(ArrayFs, ForEachWriteBackChangesEveryRecord) {
    AsApp5([] {
        tQxUtilArrayFs array;
        ASSERT_EQ(QxUtil_ArrayFs_Init(&array, "/private/data/walk.dat", sizeof(Record)), kqx_ok);
        ASSERT_EQ(QxUtil_ArrayFs_Clear(&array), kqx_ok);
        for (const char* t : {"a", "b", "c"}) {
            Record r = Make(t);
            ASSERT_EQ(QxUtil_ArrayFs_Append(&array, &r), kqx_ok);
        }
        Record buf{};
        int visits = 0;
        // Changes the record in the buffer it is handed. The lambda captures nothing, so the visit
        // counter comes in through the user pointer.
        auto upper = [](void* element, void* user) {
            Record* r = static_cast<Record*>(element);
            r->text[0] = static_cast<char>(r->text[0] - 'a' + 'A');
            ++*static_cast<int*>(user);
        };
        ASSERT_EQ(QxUtil_ArrayFs_ForEach(&array, upper, &visits, true, &buf), kqx_ok);
        EXPECT_EQ(visits, 3);
        const char* want[] = {"A", "B", "C"};
        for (uint64_t i = 0; i < 3; ++i) {
            Record r{};
            ASSERT_EQ(QxUtil_ArrayFs_Read(&array, i, &r), kqx_ok);
            EXPECT_STREQ(r.text, want[i]);
        }
        // Without write back nothing changes on disk.
        ASSERT_EQ(QxUtil_ArrayFs_ForEach(&array, upper, &visits, false, &buf), kqx_ok);
        Record r{};
        ASSERT_EQ(QxUtil_ArrayFs_Read(&array, 0, &r), kqx_ok);
        EXPECT_STREQ(r.text, "A");
    });
}

// Runs outside AsApp5, so Init has to turn these arguments down without the file interface being
// set up. A path that is too long has its own status, apart from the one for a zero element size
// or a null array.
TEST(ArrayFs, InitRejectsBadArguments) {
    tQxUtilArrayFs array;
    std::string long_path(1024, 'p');
    EXPECT_EQ(QxUtil_ArrayFs_Init(&array, long_path.c_str(), 4), kqx_no_resources);
    EXPECT_EQ(QxUtil_ArrayFs_Init(&array, "/private/data/x", 0), kqx_invalid_param);
    EXPECT_EQ(QxUtil_ArrayFs_Init(nullptr, "/private/data/x", 4), kqx_invalid_param);
}
