// The console's line editor, parser, dispatcher and help listings.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "qx_private/qx_system/qxsys_mftest_cli.h"
#include "qx_private/qx_system/qxsys_mftest_records.h"
#include "tests/support/qx_test_mftest.h"
#include "tests/support/qx_test_fatal.h"
#include "tests/support/qx_test_root_rows.h"

namespace {

// Runs the body and returns what it wrote to standard output. gtest allows one capture at a time,
// so the body must not call this again.
std::string Printed(const std::function<void()>& body) {
    testing::internal::CaptureStdout();
    body();
    return testing::internal::GetCapturedStdout();
}

std::vector<std::string> g_words;
int g_calls = 0;

// Copies the words into strings, since the pointers lead into the line being dispatched and may
// not outlast the call.
eQxStatus RecordWords(int32_t count, char** words) {
    ++g_calls;
    g_words.assign(words, words + count);
    return kqx_ok;
}

eQxStatus Passes(int32_t, char**) {
    ++g_calls;
    Qx_Mftest_Pass();
    return kqx_ok;
}

eQxStatus Fails(int32_t, char**) {
    ++g_calls;
    Qx_Mftest_Fail(4);
    return kqx_error;
}

eQxStatus RecordsNothing(int32_t, char**) {
    ++g_calls;
    return kqx_ok;
}

// The last number of a row holds the least and greatest word count, one hex digit each, with the
// command word included: 0x33 asks for "td" and two more, 0x11 for the bare word. 0x00 sets no
// limit. The row of nulls ends the table.
const tQxMftestCmd kTable[] = {
    {"words", "\tany words", RecordWords, 0x00},
    {"td", "\t<x> <y> two numbers", RecordWords, 0x33},
    {"ok", "\tpasses", Passes, 0x11},
    {"bad", "\tfails", Fails, 0x11},
    {"quiet", "\trecords nothing", RecordsNothing, 0x11},
    {nullptr, nullptr, nullptr, 0},
};

// The editor, the last result and the two globals are shared by the tests, so each one starts by
// resetting them.
class MftestCli : public testing::Test {
protected:
    void SetUp() override {
        Qx_Mftest_ResetEditor();
        Qx_Mftest_SetLastResult(0);
        g_words.clear();
        g_calls = 0;
    }
};

// Runs one line through the dispatcher and gives back what it printed.
std::string Dispatch(const tQxMftestCmd* table, const std::string& line) { return QxTest_MftestLine(table, line); }

// Quotes keep spaces together, a tab does not split, and empty quotes give no word. A quote inside
// a word stays in the text but still holds the space, so ab"c d" becomes ab"c d. The last row
// shows that commands match in either case while the word is passed on as typed.
TEST_F(MftestCli, ParserCutsWordsAsTheConsoleDoes) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"words \"a b\" c", {"words", "a b", "c"}},
        {"  words   x  ", {"words", "x"}},
        {"words a\tb", {"words", "a\tb"}},
        {"words \"\" x", {"words", "x"}},
        {"words ab\"c d\" e", {"words", "ab\"c d", "e"}},
        {"words \"open to the end", {"words", "open to the end"}},
        {"WORDS x", {"WORDS", "x"}},
    };
    for (const Case& c : cases) {
        g_words.clear();
        Dispatch(kTable, c.line);
        EXPECT_EQ(c.words, g_words) << c.line;
    }
}

TEST_F(MftestCli, LongLineStopsAtTheWordLimitWithTheRestInTheLastWord) {
    std::string line = "words";
    for (int i = 1; i < 230; ++i) {
        line += " w" + std::to_string(i);
    }
    Dispatch(kTable, line);
    // 224 words at most: "words" is the first, so index 222 holds w222, and index 223 takes w223
    // with all the text after it, spaces included.
    ASSERT_EQ(224u, g_words.size());
    EXPECT_EQ("w222", g_words[222]);
    EXPECT_EQ(0u, g_words[223].find("w223 w224 "));
    EXPECT_NE(std::string::npos, g_words[223].find("w229"));
}

TEST_F(MftestCli, WrongWordCountLogsHelpAndFailsWithoutRunning) {
    // "td 5" counts as two words where three are needed. The handler must not run, so g_calls
    // stays 0.
    std::string out = Dispatch(kTable, "td 5");
    EXPECT_EQ(0, g_calls);
    EXPECT_NE(std::string::npos, out.find("Help: \t<x> <y> two numbers")) << out;
    EXPECT_NE(std::string::npos, out.find("td: missing required argument(s), got 2, need between 3 and 3 args")) << out;
    EXPECT_NE(std::string::npos, out.find("*hdr,result,error_code|*dat,FAIL,1\r\n")) << out;
    out = Dispatch(kTable, "ok extra");
    EXPECT_NE(std::string::npos, out.find("ok: too many arguments, got 2, need between 1 and 1 args")) << out;
    EXPECT_EQ(1, Qx_Mftest_GetLastResult());
}

TEST_F(MftestCli, UnknownWordPrintsLineEndAndUnknownCommand) {
    EXPECT_EQ("\r\n*hdr,result|*dat,UNKNOWN COMMAND\r\n", Dispatch(kTable, "nosuch 1 2"));
    EXPECT_EQ(1, Qx_Mftest_GetLastResult());
}

TEST_F(MftestCli, EachCommandStartsWithACleanLastResult) {
    Dispatch(kTable, "bad");
    ASSERT_EQ(1, Qx_Mftest_GetLastResult());
    // A command that records nothing on success must not inherit the FAIL.
    Dispatch(kTable, "quiet");
    EXPECT_EQ(0, Qx_Mftest_GetLastResult());
    Dispatch(kTable, "bad");
    Dispatch(kTable, "ok");
    EXPECT_EQ(0, Qx_Mftest_GetLastResult());
}

TEST_F(MftestCli, EmptyLineReportsTrueAndPrintsNothing) {
    char blank[8] = "   ";
    bool empty = false;
    // The size passed is that of the whole buffer, 8, not the length of the text in it.
    EXPECT_EQ("", Printed([&] { empty = Qx_Mftest_Dispatch(kTable, sizeof(blank), blank); }));
    EXPECT_TRUE(empty);
    char word[8] = "ok";
    Printed([&] { empty = Qx_Mftest_Dispatch(kTable, sizeof(word), word); });
    EXPECT_FALSE(empty);
}

TEST_F(MftestCli, HelpIsSortedAndAligned) {
    // The word is accepted in capitals. Names are padded to the longest one, five characters, and
    // sorted, unlike the "?" listing, which keeps table order and does not pad.
    std::string out = Dispatch(kTable, "HELP");
    EXPECT_EQ(
        "\r\n<Enter>\treturn to previous menu\r\n"
        "bad  \tfails\r\n"
        "ok   \tpasses\r\n"
        "quiet\trecords nothing\r\n"
        "td   \t<x> <y> two numbers\r\n"
        "words\tany words\r\n",
        out);
}

TEST_F(MftestCli, RootQuestionMarkListsEveryRowInTableOrder) {
    std::string out = Dispatch(qxsys_mfgCmdTable, "?");
    // Guards the expected list itself: the loop below would otherwise pass with a row missing from
    // both sides.
    ASSERT_EQ(43u, QX_TEST_ROOT_ROW_COUNT);
    std::string expected = "\r\n";
    for (const auto& row : kQxTestRootRows) {
        expected += std::string(row.name) + "\t" + row.help + "\r\n";
    }
    EXPECT_EQ(expected, out);
}

TEST_F(MftestCli, SubMenuWithWordsRunsOneCommandOfItsTable) {
    std::string out = Dispatch(qxsys_mfgCmdTable, "hv nosuchcommand");
    EXPECT_EQ("\r\n*hdr,result|*dat,UNKNOWN COMMAND\r\n", out);
    // A row whose sub-table exists runs with the menu word dropped.
    char line[] = "menu td 1 2";
    char* words[] = {line, line + 5, line + 8, line + 10};
    // Zeros over the three spaces turn the line into four separate strings, at offsets 0, 5, 8 and
    // 10.
    line[4] = line[7] = line[9] = '\0';
    Printed([&] { Qx_Mftest_RunSubMenu(kTable, 4, words); });
    EXPECT_EQ((std::vector<std::string>{"td", "1", "2"}), g_words);
    // Two words are the menu's and "td". With the first dropped, one is left where "td" needs
    // three, so the count check fails.
    out = Printed([&] { Qx_Mftest_RunSubMenu(kTable, 2, words); });
    EXPECT_NE(std::string::npos, out.find("*hdr,result,error_code|*dat,FAIL,1\r\n")) << out;
}

// Feeds bytes to the editor; the completed lines.
std::vector<std::string> Edit(const std::string& bytes, uint32_t limit = QX_MFTEST_LINE_LIMIT) {
    // One buffer serves all calls, while the cursor starts at 0 in each. The history lives in the
    // module and lasts until Qx_Mftest_ResetEditor.
    static char buffer[QX_MFTEST_LINE_LIMIT];
    uint16_t cursor = 0;
    std::vector<std::string> lines;
    for (char c : bytes) {
        if (Qx_Mftest_EditLine(static_cast<uint8_t>(c), limit, buffer, &cursor, nullptr, false)) {
            lines.emplace_back(buffer);
            // The editor does not store a finished line itself; without this call the up key would
            // find nothing.
            Qx_Mftest_HistoryAdd(buffer);
        }
    }
    return lines;
}

TEST_F(MftestCli, EditorKeys) {
    // Some literals are split because a hex escape takes in all hex digits that follow: "\x1b"
    // directly before A would be read as one longer number.
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"left arrow then enter cuts at the cursor", "abc\x1b[D\r", {"ab"}},
        {"ESC A without the bracket is up too",
         "x\n\x1b"
         "A\n",
         {"x", "x"}},
        {"backspace and delete",
         "abx\x08"
         "c\x7f"
         "d\n",
         {"abd"}},
        {"capital A outside an escape is text", "AB\n", {"AB"}},
        {"up with an empty history gives an empty line", "\x1b[A\n", {""}},
        {"down clears the line", "abc\x1b[B\n", {""}},
        {"up once gives the newest", "a\nb\n\x1b[A\n", {"a", "b", "b"}},
        {"up twice the one before", "a\nb\n\x1b[A\x1b[A\n", {"a", "b", "a"}},
        {"up past the oldest gives an empty line", "a\nb\n\x1b[A\x1b[A\x1b[A\n", {"a", "b", ""}},
        {"and then starts again at the newest", "a\nb\n\x1b[A\x1b[A\x1b[A\x1b[A\n", {"a", "b", "b"}},
    };
    for (const Case& c : cases) {
        // Clears the history, or the up key would bring back lines from the previous case.
        Qx_Mftest_ResetEditor();
        EXPECT_EQ(c.lines, Edit(c.bytes)) << c.what;
    }
}

// The fourth line is the b fetched by one up. It is not stored again either, so two ups from there
// still reach a.
TEST_F(MftestCli, RepeatedLineIsStoredOnceInTheHistory) {
    // a, b, b: up, up must reach a, not the second b.
    EXPECT_EQ((std::vector<std::string>{"a", "b", "b", "b", "a"}), Edit("a\nb\nb\n\x1b[A\n\x1b[A\x1b[A\n"));
}

TEST_F(MftestCli, OverlongLineKeepsLimitMinusOneCharacters) {
    std::string typed;
    for (int i = 0; i < 1200; ++i) {
        typed += static_cast<char>('a' + i % 26);
    }
    std::vector<std::string> lines = Edit(typed + "\n");
    ASSERT_EQ(1u, lines.size());
    // The limit counts the terminating zero, so 1123 of the 1200 characters stay. The rest are
    // dropped, and the line end still completes the line.
    EXPECT_EQ(typed.substr(0, 1123), lines[0]);
}

TEST_F(MftestCli, CursorBeyondTheLineLimitIsFatal) {
    char buffer[8] = {};
    // The limit itself is the first cursor value outside the range, so this tests the exact edge.
    uint16_t cursor = QX_MFTEST_LINE_LIMIT;
    EXPECT_DEATH(Qx_Mftest_EditLine('a', QX_MFTEST_LINE_LIMIT, buffer, &cursor, nullptr, false),
                 QX_TEST_FATAL_AT("qx_private/qx_system/qxsys_mftest_cli", 110));
}

TEST_F(MftestCli, LongSubMenuWordIsFatal) {
    // Twelve characters are already too long for a menu word, whereas the four of "menu" in the
    // test above pass.
    char word[] = "twelvecharsx";
    char* words[] = {word};
    EXPECT_DEATH(Qx_Mftest_RunSubMenu(kTable, 1, words),
                 QX_TEST_FATAL_AT("qx_private/qx_system/qxsys_mftest_cli", 285));
}

}  // namespace
