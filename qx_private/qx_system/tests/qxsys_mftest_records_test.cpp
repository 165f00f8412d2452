// Console result and data records: the exact bytes a test tool parses.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "qx_private/qx_system/qxsys_mftest_cli.h"
#include "qx_private/qx_system/qxsys_mftest_records.h"

namespace {

// Runs the body with standard output redirected and hands back what it wrote. googletest allows
// one capture at a time, so a body must not call Printed itself. A failed expectation inside a
// body is reported on the same stream and would turn up in the returned text too.
std::string Printed(const std::function<void()>& body) {
    testing::internal::CaptureStdout();
    body();
    return testing::internal::GetCapturedStdout();
}

constexpr uint32_t kText = kqx_mftest_text;

// The line member holds the complete output of the call, which is two records for the usage case.
struct ResultCase {
    const char* what;
    std::function<void()> print;
    const char* line;
    uint8_t flag;  // last-result flag afterwards
};

TEST(MftestRecords, ResultRecordsAreByteExactAndSetTheFlag) {
    // Error codes go out as signed 16-bit numbers: 65537 is 0x10001 and keeps 1, 0xFFFF reads as
    // -1, while 256 survives, so nothing is cut to 8 bits.
    const ResultCase cases[] = {
        {"pass", [] { Qx_Mftest_Pass(); }, "*hdr,result|*dat,PASS\r\n", 0},
        {"fail 3", [] { Qx_Mftest_Fail(3); }, "*hdr,result,error_code|*dat,FAIL,3\r\n", 1},
        {"result 0", [] { Qx_Mftest_Result(0); }, "*hdr,result|*dat,PASS\r\n", 0},
        {"result 256", [] { Qx_Mftest_Result(256); }, "*hdr,result,error_code|*dat,FAIL,256\r\n", 1},
        {"result 65537 keeps the low 16 bits", [] { Qx_Mftest_Result(65537); },
         "*hdr,result,error_code|*dat,FAIL,1\r\n", 1},
        {"result 0xFFFF is -1", [] { Qx_Mftest_Result(0xFFFF); }, "*hdr,result,error_code|*dat,FAIL,-1\r\n", 1},
        {"description with comma", [] { Qx_Mftest_FailWithDescription(2, "no, never"); },
         "*hdr,result,description,error_code|*dat,FAIL,\"no, never\",2\r\n", 1},
        {"unknown command fails a script line", [] { Qx_Mftest_UnknownCommand(); },
         "*hdr,result|*dat,UNKNOWN COMMAND\r\n", 1},
        {"usage then fail", [] { Qx_Mftest_Usage("quit", 1); },
         "*hdr,USAGE|*dat,quit\r\n*hdr,result,error_code|*dat,FAIL,1\r\n", 1},
    };
    for (const ResultCase& c : cases) {
        // The flag starts at the opposite of the expected value, so a call that never writes it
        // fails the check below.
        Qx_Mftest_SetLastResult(c.flag == 0 ? 1 : 0);
        EXPECT_EQ(c.line, Printed(c.print)) << c.what;
        EXPECT_EQ(c.flag, Qx_Mftest_GetLastResult()) << c.what;
    }
}

TEST(MftestRecords, ValueRecordLeavesTheFlagAlone) {
    Qx_Mftest_SetLastResult(1);
    // 70000 does not fit 16 bits, so it also shows that plain values are not narrowed the way
    // error codes are.
    EXPECT_EQ("*hdr,value|*dat,70000\r\n", Printed([] { Qx_Mftest_Value(70000); }));
    EXPECT_EQ(1, Qx_Mftest_GetLastResult());
}

// A comma, a quote or a line break brings the quotes on, and a quote inside the text is doubled.
// Spaces alone do not, and an empty text stays empty without quotes.
TEST(MftestRecords, TextValuesAreQuotedOnlyWhenCsvNeedsIt) {
    struct Case {
        const char* text;
        const char* printed;
    } cases[] = {
        {"plain words", "plain words"},       {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""}, {"", ""},
    };
    for (const Case& c : cases) {
        // Printed returns only the text, so the result of the call has to be checked inside the
        // body.
        std::string out = Printed([&] { EXPECT_TRUE(Qx_Mftest_Data(1, "t", kText, c.text)); });
        EXPECT_EQ(std::string("*hdr,t|*dat,") + c.printed + "\r\n", out) << c.text;
    }
}

TEST(MftestRecords, NumbersPrintByKindAndHexFlag) {
    std::string out = Printed([] {
        // The leading 6 counts fields, each made of a name, a kind with its flags, and a value. -1
        // given as u32 prints as 4294967295, and hex digits are upper case without padding. The
        // smallest s32 is written as a subtraction because 2147483648 is no int literal and would
        // make the argument wider.
        EXPECT_TRUE(Qx_Mftest_Data(6, "a", static_cast<uint32_t>(kqx_mftest_s8), -5, "b",
                                   static_cast<uint32_t>(kqx_mftest_u16) | QX_MFTEST_HEX, 255, "c",
                                   static_cast<uint32_t>(kqx_mftest_u32), -1, "d",
                                   static_cast<uint32_t>(kqx_mftest_s32), -2147483647 - 1, "e",
                                   static_cast<uint32_t>(kqx_mftest_u8) | QX_MFTEST_HEX, 0, "f",
                                   static_cast<uint32_t>(kqx_mftest_u32) | QX_MFTEST_HEX, 0xABCDEF01u));
    });
    EXPECT_EQ("*hdr,a,b,c,d,e,f|*dat,-5,0xFF,4294967295,-2147483648,0x0,0xABCDEF01\r\n", out);
}

TEST(MftestRecords, ArraysExpandNamesAndReadElementsAtTheirWidth) {
    const int16_t hr[] = {60, -1, 70};
    const uint8_t bytes[] = {200, 1};
    const char* const words[] = {"x", "y,z"};
    std::string out = Printed([&] {
        // Three fields become seven columns, each name followed by its element's index from 0. The
        // counts are spelled as uint64_t because a bare 3 would be passed as an int.
        EXPECT_TRUE(Qx_Mftest_Data(3, "hr", static_cast<uint32_t>(kqx_mftest_s16) | QX_MFTEST_ARRAY, uint64_t{3}, hr,
                                   "b", static_cast<uint32_t>(kqx_mftest_u8) | QX_MFTEST_ARRAY | QX_MFTEST_HEX,
                                   uint64_t{2}, bytes, "w", kText | QX_MFTEST_ARRAY, uint64_t{2}, words));
    });
    EXPECT_EQ("*hdr,hr_0,hr_1,hr_2,b_0,b_1,w_0,w_1|*dat,60,-1,70,0xC8,0x1,x,\"y,z\"\r\n", out);
}

TEST(MftestRecords, RefusedRecordPrintsNothing) {
    // Both array cases point at this single element while claiming 0 or 1001, so the refusal has
    // to come from the count alone.
    const int32_t one[] = {1};
    struct Case {
        const char* what;
        std::function<bool()> data;
    } cases[] = {
        {"array count 0",
         [&] {
             return Qx_Mftest_Data(1, "a", static_cast<uint32_t>(kqx_mftest_s32) | QX_MFTEST_ARRAY, uint64_t{0}, one);
         }},
        {"array count 1001",
         [&] {
             return Qx_Mftest_Data(1, "a", static_cast<uint32_t>(kqx_mftest_s32) | QX_MFTEST_ARRAY, uint64_t{1001},
                                   one);
         }},
        {"hex on a signed kind",
         [] { return Qx_Mftest_Data(1, "a", static_cast<uint32_t>(kqx_mftest_s16) | QX_MFTEST_HEX, 1); }},
        {"hex on text", [] { return Qx_Mftest_Data(1, "a", kText | QX_MFTEST_HEX, "x"); }},
        {"kind 7", [] { return Qx_Mftest_Data(1, "a", uint32_t{7}, 1); }},
        {"bad second field after a good one", [] { return Qx_Mftest_Data(2, "ok", kText, "x", "a", uint32_t{9}, 1); }},
    };
    for (const Case& c : cases) {
        bool ok = true;
        // The output is empty even when only the second field is bad, so kinds and flags are
        // checked for the whole record before its header goes out.
        EXPECT_EQ("", Printed([&] { ok = c.data(); })) << c.what;
        EXPECT_FALSE(ok) << c.what;
    }
    // A record of no fields is not a refusal: it succeeds and prints nothing.
    EXPECT_EQ("", Printed([] { EXPECT_TRUE(Qx_Mftest_Data(0)); }));
}

TEST(MftestRecords, NullTextCutsTheLineWithoutItsEnd) {
    std::string out;
    bool ok = true;
    // Unlike a bad kind, a null text is noticed only when its value is due. By then the header is
    // out, so the record stops there, without field b and without the line end.
    out = Printed([&] { ok = Qx_Mftest_Data(2, "a", kText, nullptr, "b", static_cast<uint32_t>(kqx_mftest_u8), 1); });
    EXPECT_FALSE(ok);
    EXPECT_EQ("*hdr,a,b|*dat,", out);
}

TEST(MftestRecords, DataResultPrintsDataThenPassOrFails) {
    EXPECT_EQ("*hdr,steps|*dat,12\r\n*hdr,result|*dat,PASS\r\n", Printed([] {
                  EXPECT_TRUE(Qx_Mftest_DataResult(0, 1, "steps", static_cast<uint32_t>(kqx_mftest_u32), 12));
              }));
    // A non-zero code skips the data record altogether and makes the call return false.
    EXPECT_EQ("*hdr,result,error_code|*dat,FAIL,7\r\n", Printed([] {
                  EXPECT_FALSE(Qx_Mftest_DataResult(7, 1, "steps", static_cast<uint32_t>(kqx_mftest_u32), 12));
              }));
    // The code is 0, but hex on a signed kind is refused, so the result is a failure that carries
    // error code 0.
    EXPECT_EQ(
        "*hdr,result,error_code|*dat,FAIL,0\r\n", Printed([] {
            EXPECT_FALSE(Qx_Mftest_DataResult(0, 1, "s", static_cast<uint32_t>(kqx_mftest_s8) | QX_MFTEST_HEX, 1));
        }));
}

TEST(MftestRecords, PrintCsvTextReportsNullText) {
    int32_t rc = 0;
    // Only the quoted text is written, with no header and no line end, so it can be used inside a
    // larger record.
    EXPECT_EQ("\"a,b\"", Printed([&] { rc = Qx_Mftest_PrintCsvText("a,b"); }));
    EXPECT_EQ(0, rc);
    EXPECT_EQ("", Printed([&] { rc = Qx_Mftest_PrintCsvText(nullptr); }));
    EXPECT_EQ(1, rc);
}

}  // namespace
