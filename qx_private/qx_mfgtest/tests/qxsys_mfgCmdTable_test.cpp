// The root command table's own rows: word limits and "quit".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/fake_launcher.h"
#include "tests/support/qx_test_mftest.h"

namespace {

// Checks the root command table both as data and through typed lines. The word limits are read
// from the row that the lookup returns, while the other tests run a line through Console and look
// at what it printed. For "quit" a real message queue stands behind the fake launcher, so one
// request shows up twice: as a message in the queue and in the launcher's count of stop requests.
std::string Console(const std::string& line) { return QxTest_MftestLine(qxsys_mfgCmdTable, line); }

TEST(MfgRootTable, WordLimitsOfTheFixedRows) {
    struct Case {
        const char* name;
        uint8_t spec;
    } cases[] = {
        {"?", 0x00},      {"app-autotest", 0x22}, {"sshot", 0x32},   {"script", 0x22},       {"pause", 0x21},
        {"sleep", 0x22},  {"alias", 0x32},        {"lalias", 0x11},  {"script-debug", 0x22}, {"script-comments", 0x22},
        {"xml", 0x31},    {"xmlautotest", 0x21},  {"xmlelem", 0x42}, {"xmlevent", 0x73},     {"xmlget", 0x43},
        {"xmlset", 0x54}, {"xmltap", 0x52},       {"quit", 0x00},    {"alarms", 0x00},       {"outft", 0x00},
    };
    for (const Case& c : cases) {
        eQxMftestOutcome outcome = kqx_mftest_not_found;
        const tQxMftestCmd* row = Qx_Mftest_FindCommand(qxsys_mfgCmdTable, c.name, &outcome);
        // Fatal, because the next line reads through the pointer.
        ASSERT_NE(nullptr, row) << c.name;
        EXPECT_EQ(c.spec, row->spec) << c.name;
    }
}

TEST(MfgRootTable, QuitAsksTheLauncherToStop) {
    Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
    ASSERT_EQ(kqx_ok, Qx_Vos_MsgQueueInit());
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("launchq", 4, 8);
    ASSERT_GT(queue, 0);
    FakeLauncher_SetQueue(queue);
    // Compared as a difference, so requests counted earlier in the same process do not matter.
    const uint32_t stops_before = FakeLauncher_StopRequests();
    // The row is named "quit"; upper case is typed to show that the lookup ignores case.
    EXPECT_EQ("*hdr,result|*dat,PASS\r\n", Console("QUIT"));
    uint16_t type = 0, subtype = 0;
    uint32_t time = 0, length = 0;
    uint8_t payload[8] = {};
    ASSERT_EQ(kqx_ok, Qx_Vos_MsgQueueReceive(queue, 0, &type, &subtype, &time, payload, sizeof(payload), &length));
    EXPECT_EQ(kqx_msg_launcher, type);
    EXPECT_EQ(stops_before + 1, FakeLauncher_StopRequests());
    EXPECT_EQ("*hdr,USAGE|*dat,quit\r\n*hdr,result,error_code|*dat,FAIL,1\r\n", Console("quit now"));
    // The extra word was answered with the usage line, and the count shows that no second request
    // went out with it.
    EXPECT_EQ(stops_before + 1, FakeLauncher_StopRequests());
}

// The "va" row reaches its own table: its rows answer, and its sub-table too.
TEST(MfgRootTable, VaMenuReachesItsTableAndBuildBelowIt) {
    // Only the beginning is compared, which leaves the text after the usage line open.
    EXPECT_THAT(Console("va state 9"), ::testing::StartsWith("*hdr,USAGE|*dat,state <state_idx>\r\n"));
    EXPECT_THAT(Console("va build ddc/title"),
                ::testing::StartsWith("*hdr,USAGE|*dat,ddc/title <default display card title>\r\n"));
}

}  // namespace
