// The console's "swb" menu on a fresh notification-record store: status records
// of the store commands, references held by the console, the section usage
// lines, and the field-by-field dump of a stored record.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "qx_private/qx_switchboard/tests/qx_switchboard_fixture.h"
#include "tests/support/qx_test_mftest.h"

namespace {

using namespace swbtest;

const std::string kPass = "*hdr,result|*dat,PASS\r\n";
std::string Status(int status) { return "*hdr,status,result|*dat," + std::to_string(status) + ",PASS\r\n"; }
std::string Failed(int status) { return "*hdr,status,result|*dat," + std::to_string(status) + ",FAIL\r\n"; }

class MfgSwbMenu : public SwbTest {
protected:
    static std::string Console(const std::string& line) { return QxTest_MftestLine(qxsys_mfgCmdTable, line); }
    static bool EndsWith(const std::string& text, const std::string& end) {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }
};

TEST_F(MfgSwbMenu, StoreCommandsAnswerWithTheStoresStatus) {
    EXPECT_EQ(Console("swb version"), "*hdr,schema,NOTIF_UI_VERSION,result|*dat,0.4.7,2,PASS\r\n");
    EXPECT_EQ(Console("swb annotdump"), Status(0));
    EXPECT_EQ(Console("swb rs create 5"), Status(0));
    EXPECT_EQ(Console("swb rs create 0x5"), Status(17)) << "ids in any base; the record exists";
    EXPECT_EQ(Console("swb rs ts 99"), Failed(14));
    EXPECT_EQ(Console("swb rs delete 99"), Failed(14)) << "a failed delete is no success";
    EXPECT_EQ(Console("swb rs ts 5"), Status(0));
    EXPECT_EQ(Console("swb sch rsc 4 0"), Failed(1)) << "change kinds above 3 are refused";
    EXPECT_TRUE(EndsWith(Console("swb send_reply hello"), kPass));
    const std::string usage = Console("swb da enum_sections 5 1");
    EXPECT_NE(usage.find("Usage: enum_sections <record_id> [section_class_filter section_type_filter]"),
              std::string::npos)
        << usage;
    EXPECT_NE(usage.find("section_class_filter: 0 = no filter, 1 = configurations, 2 = expressions"),
              std::string::npos);
    EXPECT_TRUE(EndsWith(usage, "*hdr,result,error_code|*dat,FAIL,1\r\n"));
}

TEST_F(MfgSwbMenu, ReferencesTakenByTheConsoleStayUntilReleased) {
    const uint32_t id = kPhone | 7;
    ASSERT_EQ(
        Store(id, Record(id, {Section(id + 1, 33, Ttl(2, kStart + 5000))}, {Section(id + 2, 36, LenField(5, "hi"))})),
        kqx_ok);
    const int32_t before = RefCount(id);
    EXPECT_EQ(Console("swb rs refcount inc " + std::to_string(id)), Status(0));
    EXPECT_EQ(Console("swb rs refcount inc " + std::to_string(id)), Status(0));
    EXPECT_EQ(RefCount(id), before + 2);
    const std::string list = Console("swb rs refcount list");
    EXPECT_NE(list.find("Record_id: " + std::to_string(id) + ", refcount: "), std::string::npos) << list;
    EXPECT_TRUE(EndsWith(list, kPass));
    EXPECT_EQ(Console("swb rs refcount dec " + std::to_string(id)), Status(0));
    EXPECT_EQ(Console("swb rs refcount dec " + std::to_string(id)), Status(0));
    EXPECT_EQ(RefCount(id), before);
    const std::string records = Console("swb da enum_records");
    EXPECT_NE(records.find("*hdr,record_id|*dat," + std::to_string(id)), std::string::npos) << records;
    EXPECT_TRUE(EndsWith(records, kPass));
}

TEST_F(MfgSwbMenu, DecodeDumpsEveryFieldWithSectionsOneLevelDeeper) {
    const uint32_t id = kPhone | 9;
    const std::string long_text(40, 'x');
    ASSERT_EQ(Store(id, Record(id, {Section(id + 1, 33, Ttl(2, kStart + 5000))},
                               {Section(id + 2, 36, LenField(5, long_text))})),
              kqx_ok);
    const std::string dump = Console("swb rs decode " + std::to_string(id));
    EXPECT_NE(dump.find(" 1: [wt 5] " + std::to_string(id)), std::string::npos) << dump;
    EXPECT_NE(dump.find(" 2: [string(5)] 30 2e 34 2e 37 "), std::string::npos) << dump;
    EXPECT_NE(dump.find(" 3: [submessage("), std::string::npos) << dump;
    char section[64];
    snprintf(section, sizeof(section), "  1: [wt 5] %u (0x%08x)", id + 1, id + 1);
    EXPECT_NE(dump.find(section), std::string::npos) << "the section's id, one level in\n" << dump;
    // a body longer than 32 bytes: its whole length and its first 32 bytes
    std::string first32;
    for (int i = 0; i < 32; ++i) first32 += "78 ";
    EXPECT_NE(dump.find("  36: [string(42)] 2a 28 " + first32.substr(0, 30 * 3) + "\x1b"), std::string::npos) << dump;
    EXPECT_TRUE(EndsWith(dump, kPass));
    const std::string missing = Console("swb rs decode 12345");
    EXPECT_NE(missing.find("*dat,FAIL,"), std::string::npos) << missing;
}

}  // namespace
