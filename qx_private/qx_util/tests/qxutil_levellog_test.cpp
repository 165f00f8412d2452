/*
 * Captures standard output to check the level prefixes and the hex dump layout, and uses a death
 * test for the assert shim.
 */
#include "qx_private/qx_util/qxutil_levellog.h"

#include <gtest/gtest.h>

#include <string>

#include "qx_private/qx_system/qx_debug_log.h"

namespace {
// Captures only what f prints while it runs. Captures cannot be nested, so f must not start one
// itself.
template <typename F>
std::string prv_stdout(F f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}
}  // namespace

// Levels below 40 print nothing, 40 alone gets [E], 41 to 99 get [U] and 100 gets the Always
// prefix. The table sits on both sides of each boundary.
TEST(LevelLog, PrefixesByLevelAndFixedCutoff) {
    struct {
        uint32_t level;
        const char* expected;
    } cases[] = {
        {0, ""},
        {10, ""},
        {30, ""},
        {39, ""},
        {40, "[E]:  x=3\n"},
        {41, "[U]:  x=3\n"},
        {99, "[U]:  x=3\n"},
        {100, "[Always  ] x=3\n"},
    };
    // The cut-off is fixed: the debug log's threshold moves neither way.
    const uint32_t saved = Qx_DebugLog_GetLevel();
    for (uint32_t threshold : {kQxDebugLogLevel_Verbose, kQxDebugLogLevel_Error, kQxDebugLogLevel_Always}) {
        Qx_DebugLog_SetLevel(threshold);
        for (const auto& c : cases) {
            EXPECT_EQ(prv_stdout([&] { Qxutil_LevelLog(c.level, "x=%d", 3); }), c.expected)
                << c.level << " with debug threshold " << threshold;
        }
    }
    // The threshold outlives the test, so the saved value goes back for whatever runs next.
    Qx_DebugLog_SetLevel(saved);
}

TEST(LevelLog, HexDumpPadsTheLastLine) {
    // Ten bytes make one full row of eight and a row of two. The six missing bytes take three
    // columns each, hence 18 spaces to keep the text column aligned. 0x00, 0x7F and 0xFF show as
    // dots.
    const uint8_t bytes[10] = {'H', 'i', 0x00, 0x7F, 'A', 'B', 'C', 'D', 0xFF, 'z'};
    std::string out = prv_stdout([&] { Qxutil_HexDump(bytes, sizeof(bytes)); });
    EXPECT_EQ(out,
              "0x000000: 48 69 00 7f 41 42 43 44 Hi..ABCD\n"
              "0x000008: ff 7a " +
                  std::string(18, ' ') + ".z\n");
    EXPECT_EQ(prv_stdout([&] { Qxutil_HexDump(bytes, 0); }), "");
}

TEST(LevelLogDeathTest, AssertShimEndsTheProcess) {
    EXPECT_DEATH(Qx_Voice_Dep_Assert("voice.c", 12, 0), "Qx_Voice_Dep_AssertFatal");
}
