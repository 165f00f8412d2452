/*
 * Checks the version getter, its override and its two text forms. The override is state shared
 * between calls: Set stores it, Get and the text functions read it, and Set with null brings back
 * the default 255.2.9999. The full form puts 44 and a dot in front.
 */
#include "qx_private/qx_util/qxutil_version.h"

#include <gtest/gtest.h>

#include <cstring>
#include "tests/support/qx_test_fatal.h"

namespace {

class VersionTest : public ::testing::Test {
protected:
    // Clears the override after each test, since it would otherwise reach the next one.
    void TearDown() override { Qxutil_Version_Set(nullptr); }
};

TEST_F(VersionTest, DefaultUntilOverriddenAndAfterClear) {
    tQxutilVersion v = {};
    Qxutil_Version_Get(&v);
    EXPECT_EQ(v.major, 255);
    EXPECT_EQ(v.minor, 2);
    EXPECT_EQ(v.patch, 9999);

    const tQxutilVersion override_version = {1, 22, 333};
    Qxutil_Version_Set(&override_version);
    Qxutil_Version_Get(&v);
    EXPECT_EQ(v.major, 1);
    EXPECT_EQ(v.patch, 333);
    char buf[32];
    EXPECT_TRUE(Qxutil_Version_ToStringFull(buf, sizeof(buf)));
    EXPECT_STREQ(buf, "44.1.22.333");

    Qxutil_Version_Set(nullptr);
    Qxutil_Version_Get(&v);
    EXPECT_EQ(v.patch, 9999);
}

TEST_F(VersionTest, TextsReportWhetherTheyFit) {
    struct Case {
        bool full;
        size_t size;
        bool fits;
        const char* text;
    };
    const Case cases[] = {
        {false, 11, true, "255.2.9999"},
        {false, 10, false, "255.2.999"},  // 10 characters need an 11th for the terminator
        {true, 14, true, "44.255.2.9999"},
        {true, 13, false, "44.255.2.999"},
    };
    for (const Case& c : cases) {
        char buf[32];
        // The x fill leaves no zero byte that could pass for the terminator of a text cut short.
        memset(buf, 'x', sizeof(buf));
        bool fits = c.full ? Qxutil_Version_ToStringFull(buf, c.size) : Qxutil_Version_ToString(buf, c.size);
        EXPECT_EQ(fits, c.fits) << c.size;
        EXPECT_STREQ(buf, c.text);
    }
}

TEST(VersionDeathTest, NullArgumentsAreFatal) {
    // The call dies in a child process, and what it prints there must match the second argument.
    EXPECT_DEATH(Qxutil_Version_Get(nullptr), QX_TEST_FATAL_AT("qxutil_version.cpp", 20));
    EXPECT_DEATH(Qxutil_Version_ToString(nullptr, 8), QX_TEST_FATAL_AT("qxutil_version.cpp", 33));
}

}  // namespace
