// Console scripts and aliases, run in process over the real root table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/test_commands/qxsys_mfgSimScriptTable.h"
#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "qx_private/qx_system/qxsys_mftest_cli.h"
#include "tests/support/qx_test_dirs.h"
#include "tests/support/qx_test_mftest.h"
#include "tests/support/qx_test_fatal.h"

namespace {

// Feeds whole console lines to the root command table and checks the printed text together with
// the last result code. Script tests first write .cli files, into a temp folder or the working
// folder, and then run them with "script"; alias tests read the table back through "lalias".
// Aliases, the echo flags, the last result and QX_GALEM_SCRIPT outlive a single command, so the
// fixture resets state before each test. The path builder needs none of that state and is tested
// directly.
std::string Console(const std::string& line) { return QxTest_MftestLine(qxsys_mfgCmdTable, line); }

// Replaces a file of the same name, which lets one test rewrite its script between runs. Binary
// mode keeps the line feeds as given, and the stream closes on return, so the script command that
// follows reads the complete text.
void Write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

class MfgScript : public testing::Test {
protected:
    // Tests count on this clean start: one expects exactly "1 out of 100 defined" after a single
    // alias, another fills the table to its limit.
    void SetUp() override {
        Qx_MfgSim_ResetScriptState();
        Qx_Mftest_SetLastResult(0);
        // A search list left by the environment or by an earlier test would suppress the "path
        // list is not defined" warning and could find scripts from elsewhere.
        unsetenv("QX_GALEM_SCRIPT");
    }
};

TEST(MfgSimBuildPath, JoinsFolderNameAndDefaultExtension) {
    struct Case {
        const char* dir;
        const char* name;
        const char* ext;
        const char* path;
    } cases[] = {
        {"/a", "smoke", ".cli", "/a/smoke.cli"},
        {"/a/", "smoke", ".cli", "/a/smoke.cli"},
        {"", "smoke", ".cli", "smoke.cli"},
        {"/a", "smoke.txt", ".cli", "/a/smoke.txt"},
        {"/a", "d.x/smoke", ".cli", "/a/d.x/smoke.cli"},
        {"/home/u", "~/shots/home", ".png", "/home/u/shots/home.png"},
        {"/home/u", "~shots", ".png", "/home/u/shots.png"},
        {"/out", "./a.png", ".png", "./a.png"},
        {"/out", "/abs/b", ".png", "/abs/b.png"},
        {"/out", "c", nullptr, "/out/c"},
    };
    // The rows fix these rules: one slash joins folder and name, and the default extension is
    // added only when the last path part has no dot, so "d.x/smoke" still gains ".cli". A leading
    // "~" or "~/" is dropped, while a name starting with "/" or "./" ignores the folder. A null
    // extension adds nothing.
    for (const Case& c : cases) {
        char out[QX_MFGSIM_PATH_SIZE];
        EXPECT_TRUE(Qx_MfgSim_BuildPath(out, sizeof(out), c.dir, strlen(c.dir), c.name, c.ext)) << c.name;
        EXPECT_STREQ(c.path, out) << c.name;
    }
}

TEST(MfgSimBuildPath, UsesOnlyTheGivenFolderLengthAndReportsACut) {
    char out[12];
    // Length 2 stops before the colon, so an element of a search list can be used in place without
    // copying it out.
    EXPECT_TRUE(Qx_MfgSim_BuildPath(out, sizeof(out), "/a:/b", 2, "s", ".cli"));
    EXPECT_STREQ("/a/s.cli", out);
    // The full path "/folder/smoke.cli" has 17 characters. The 12-byte buffer keeps the first 11
    // and the terminator, and the false result tells the caller about the cut.
    EXPECT_FALSE(Qx_MfgSim_BuildPath(out, sizeof(out), "/folder", 7, "smoke", ".cli"));
    EXPECT_STREQ("/folder/smo", out);
}

TEST_F(MfgScript, RunsLinesEchoesCommentsAndPasses) {
    std::string dir = QxTest_MakeTempDir("s");
    Write(dir + "/ok.cli", "# first\n\nsleep 0\nscript-comments 0\n# hidden\nlalias");
    std::string out = Console("script " + dir + "/ok.cli");
    std::string name = dir + "/ok.cli";
    EXPECT_TRUE(Has(out, "[" + name + ":1] # first\r\n")) << out;
    EXPECT_TRUE(Has(out, "[" + name + ":3] sleep 0\r\n")) << out;
    EXPECT_FALSE(Has(out, "hidden")) << out;
    // The last line has no line feed and still runs.
    EXPECT_TRUE(Has(out, "[" + name + ":6] lalias\r\nlalias: none defined\r\n")) << out;
    EXPECT_TRUE(Has(out, "*hdr,result|*dat,PASS\r\n")) << out;
    EXPECT_EQ(0, Qx_Mftest_GetLastResult());
}

TEST_F(MfgScript, FailingOrMistypedLineAbortsTheScript) {
    std::string dir = QxTest_MakeTempDir("s");
    struct Case {
        const char* what;
        const char* line;
    } cases[] = {{"failing line", "script-debug 7"}, {"mistyped command", "sleeep 1"}};
    // Both a command that reports failure and a word the table does not know must stop the script.
    // The second line would print "none defined" if it ran, so the absence of that text proves the
    // stop.
    for (const Case& c : cases) {
        Write(dir + "/f.cli", std::string(c.line) + "\nlalias\n");
        std::string out = Console("script " + dir + "/f.cli");
        EXPECT_TRUE(Has(out, "script: aborting script\r\n\r\n")) << c.what << out;
        EXPECT_FALSE(Has(out, "none defined")) << c.what << out;
        EXPECT_TRUE(Has(out, "*hdr,result,error_code|*dat,FAIL,1\r\n")) << c.what << out;
        EXPECT_EQ(1, Qx_Mftest_GetLastResult()) << c.what;
    }
}

TEST_F(MfgScript, StaleFailureDoesNotAbortTheNextScript) {
    std::string dir = QxTest_MakeTempDir("s");
    Write(dir + "/ok.cli", "sleep 0\nlalias\n");
    // Leaves a result of 1 behind. The script must judge its first line by that line's own outcome
    // and not by this older value.
    Console("script-debug 9");
    ASSERT_EQ(1, Qx_Mftest_GetLastResult());
    std::string out = Console("script " + dir + "/ok.cli");
    EXPECT_TRUE(Has(out, "none defined")) << out;
    EXPECT_FALSE(Has(out, "aborting")) << out;
}

TEST_F(MfgScript, WholeLineAliasIsReplaced) {
    std::string dir = QxTest_MakeTempDir("s");
    Console("alias go \"lalias\"");
    // An alias is matched against the complete line, not its first word. The echo shows both the
    // name and its replacement, and the replacement here lists the alias itself.
    Write(dir + "/a.cli", "go\ngo now\n");
    std::string out = Console("script " + dir + "/a.cli");
    std::string name = dir + "/a.cli";
    EXPECT_TRUE(Has(out, "[" + name + ":1] go => lalias\r\ngo\t\t= lalias\r\n1 out of 100 defined\r\n")) << out;
    // "go now" is not the alias name: it runs as typed and is unknown.
    EXPECT_TRUE(Has(out, "[" + name + ":2] go now\r\n")) << out;
    EXPECT_TRUE(Has(out, "aborting")) << out;
}

TEST_F(MfgScript, AliasTableRules) {
    std::string out = Console("alias a one");
    EXPECT_EQ("", out);
    // Repeating an identical definition is silent; only a changed value prints the old one.
    EXPECT_EQ("", Console("alias a one"));
    EXPECT_EQ("alias: new definition (was=\"one\")\r\n", Console("alias a two"));
    // A name of 50 characters is already too long although the message says max=50; 49 is the
    // longest accepted.
    out = Console("alias " + std::string(50, 'n') + " x");
    EXPECT_TRUE(Has(out, "too long (max=50)")) << out;
    EXPECT_TRUE(Has(out, "FAIL,1")) << out;
    EXPECT_EQ("", Console("alias " + std::string(49, 'n') + " x"));
    // "a" and the 49-letter name fill two of the 100 places, so n2 to n99 add the remaining 98.
    for (int i = 2; i < 100; ++i) {
        ASSERT_EQ("", Console("alias n" + std::to_string(i) + " v"));
    }
    out = Console("alias extra v");
    EXPECT_TRUE(Has(out, "alias: too many aliases (max=100)\"\r\n")) << out;
    // The full-table check applies before an existing name is considered, so a redefinition fails
    // as well.
    EXPECT_TRUE(Has(Console("alias a three"), "too many aliases")) << "refused even when the name exists";
    EXPECT_TRUE(Has(Console("lalias"), "100 out of 100 defined\r\n"));
}

TEST_F(MfgScript, SearchListOrderAndTrailingColon) {
    std::string a = QxTest_MakeTempDir("a");
    std::string b = QxTest_MakeTempDir("b");
    // Each script defines the alias "from" with its own location as the value, so "lalias" reveals
    // which file actually ran.
    Write(b + "/smoke.cli", "alias from b\n");
    setenv("QX_GALEM_SCRIPT", (a + ":" + b).c_str(), 1);
    Console("script smoke");
    EXPECT_TRUE(Has(Console("lalias"), "from\t\t= b")) << "found in the second folder";
    Write(a + "/smoke.cli", "alias from a\n");
    Console("script smoke");
    EXPECT_TRUE(Has(Console("lalias"), "from\t\t= a")) << "the first folder wins";
    Write("smoke", "alias from cwd\n");
    Console("script smoke");
    EXPECT_TRUE(Has(Console("lalias"), "from\t\t= cwd")) << "the name itself comes first";
    // With the exact name gone, the last step can succeed only through the search list and the
    // added ".cli".
    remove("smoke");
    Write("smoke.cli", "alias from dotcli\n");
    // The fresh folder holds no script, so the search moves on to the empty element after the
    // colon.
    setenv("QX_GALEM_SCRIPT", (QxTest_MakeTempDir("none") + ":").c_str(), 1);
    Console("script smoke");
    EXPECT_TRUE(Has(Console("lalias"), "from\t\t= dotcli")) << "an empty last element is the working folder";
}

TEST_F(MfgScript, MissingScriptWarnsAndFails) {
    std::string out = Console("script nowhere");
    EXPECT_TRUE(Has(out, "(WARNING) QX_GALEM_SCRIPT path list is not defined\r\n")) << out;
    EXPECT_TRUE(Has(out, "script: cannot find and/or read \"nowhere\"\r\n")) << out;
    EXPECT_TRUE(Has(out, "FAIL,1")) << out;
}

TEST_F(MfgScript, OverlongLineFails) {
    // One character more than the 1124 that the error message shows, which makes the quoted text a
    // cut copy of the line.
    Write("long.cli", std::string(1125, 'x') + "\n");
    std::string out = Console("script long.cli");
    EXPECT_TRUE(Has(out, "script: line too long in long.cli(1): \"" + std::string(1124, 'x') + "\"\r\n"));
    EXPECT_TRUE(Has(out, "FAIL,1"));
}

TEST_F(MfgScript, SelfRunningScriptStopsAtTheDepthLimit) {
    Write("self.cli", "script self.cli\n");
    // Each level echoes its only line before starting the next, so 16 nested runs give 16 echoes
    // and the next start is refused. That failure then travels back up through all levels.
    std::string out = Console("script self.cli");
    EXPECT_TRUE(Has(out, "scripts nest too deeply (max=16)")) << out;
    size_t runs = 0;
    for (size_t at = out.find("[self.cli:1] script self.cli"); at != std::string::npos;
         at = out.find("[self.cli:1] script self.cli", at + 1)) {
        ++runs;
    }
    EXPECT_EQ(16u, runs);
    EXPECT_EQ(1, Qx_Mftest_GetLastResult());
    // Once unwound, scripts run again.
    Write("ok.cli", "sleep 0\n");
    // The nesting depth has to be given back on the failing path too, or this run would be
    // refused.
    EXPECT_TRUE(Has(Console("script ok.cli"), "*hdr,result|*dat,PASS\r\n"));
}

TEST_F(MfgScript, AbortOnErrorEndsTheProcess) {
    Write("bad.cli", "script-debug 3\n");
    Qx_MfgSim_SetAbortOnError(true);
    // The death test runs the command in a child process, so the test program itself survives the
    // abort.
    EXPECT_DEATH(Console("script bad.cli"), QX_TEST_FATAL_AT("qxsys_mfgSimScriptTable.cpp", 125));
}

TEST_F(MfgScript, FlagCommandsTakeOnlyZeroOrOne) {
    // "1x" matters because a parser that stops at the first non-digit would accept it as 1.
    for (const char* word : {"2", "x", "1x", "-1"}) {
        std::string out = Console(std::string("script-comments ") + word);
        EXPECT_TRUE(Has(out, std::string("argument must be 0 or 1 (instead of \"") + word + "\")\r\n")) << out;
        EXPECT_TRUE(Has(out, "FAIL,1")) << out;
    }
    EXPECT_EQ("", Console("script-comments 0"));
}

// A negative wait would reach the OS layer as weeks, a huge one holds the
// console as long: both are refused, while 0 and a word still do nothing.
TEST_F(MfgScript, SleepRefusesNegativeAndOverlongWaits) {
    // 3600001 is one past the upper bound. The 20-digit number does not fit in 64 bits, so it must
    // be refused and not wrap into the allowed range; the message repeats the word as typed.
    for (const char* word : {"-1", "-5", "3600001", "99999999999999999999"}) {
        const std::string out = Console(std::string("sleep ") + word);
        EXPECT_EQ(
            "sleep: " + std::string(word) + " ms is outside 0 to 3600000\r\n*hdr,result,error_code|*dat,FAIL,1\r\n",
            out);
    }
    EXPECT_EQ("", Console("sleep 0"));
    EXPECT_EQ("", Console("sleep x"));
    EXPECT_EQ("", Console("sleep 1"));
}

TEST_F(MfgScript, ScreenshotWithoutAGuiContextFails) {
    // The whole output is compared, so the command may print nothing besides the missing context
    // and the failure.
    std::string out = Console("sshot shot -sys");
    EXPECT_EQ("sshot: cannot retrieve GLUE context\r\n*hdr,result,error_code|*dat,FAIL,1\r\n", out);
}

}  // namespace
