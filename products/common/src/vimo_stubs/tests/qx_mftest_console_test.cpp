// The test console of the real build/quorix-sim --headless, driven as its users
// do: lines on a pipe to standard input (held open until the output is read,
// since its end ends the process) and the records read back from standard output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_test_root_rows.h"
#include "tests/support/qx_test_dirs.h"

namespace {

const char kBanner[] = "Press ? anytime for help";
// The leading line break is part of the match, so the prompt counts only at the start of a line.
const char kPrompt[] = "\r\nmfgtst $ ";
// Upper bounds only: a loaded machine makes the runs slower, never different.
const int kStartMs = 60000;
const int kReplyMs = 60000;

// Sends the bytes exactly as given, so callers add the newline or the escape sequences of the
// arrow keys. A failed check here ends only this helper, and the test itself goes on.
void Type(QxSimProcess* sim, const std::string& bytes) {
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(sim->stdin_fd, bytes.data(), bytes.size()));
}

void Write(const std::string& path, const std::string& text) {
    // Leaving the function closes the stream, so the script is complete on disk before the
    // simulator is started.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Starts the simulator and waits for its first root prompt.
void StartConsole(QxSimProcess* sim, const std::vector<std::string>& extra = {},
                  const std::vector<std::string>& env = {}) {
    std::vector<std::string> args = {"--headless"};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(QxSim_Start(sim, args, QxSimStdin::kPipe, env));
    // Once both waits succeed, everything printed before the first prompt is in sim->output, and a
    // test can search it without waiting again.
    ASSERT_TRUE(QxSim_WaitForOutput(sim, kBanner, kStartMs)) << sim->output;
    ASSERT_TRUE(QxSim_WaitForOutput(sim, kPrompt, kStartMs)) << sim->output;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Moves on by one character after a match, so overlapping matches count too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST(Console, QuestionMarkListsTheRootRowsInTableOrder) {
    QxSimProcess sim;
    StartConsole(&sim);
    // Lets the start-up output die down first, so that less of it can fall into the listing.
    QxSim_WaitForQuiet(&sim, 1000, kReplyMs);
    Type(&sim, "?\n");
    // The expected text comes from the shared row table; the fixed count makes a change in the
    // number of rows show up here.
    ASSERT_EQ(43u, QX_TEST_ROOT_ROW_COUNT);
    // The rows are joined into one string, so a single search checks their order, the tabs and
    // that nothing stands between them.
    std::string expected = "\r\n";
    for (const auto& row : kQxTestRootRows) {
        expected += std::string(row.name) + "\t" + row.help + "\r\n";
    }
    // Log records of other threads may still land inside the listing.
    ASSERT_TRUE(QxSim_WaitForConsoleText(&sim, "quit\t\tExit the simulator\r\n", kReplyMs)) << sim.output;
    EXPECT_NE(std::string::npos, QxSim_WithoutLogRecords(sim.output).find(expected)) << sim.output;
}

TEST(Console, HelpPrintsTheSortedAlignedListing) {
    QxSimProcess sim;
    StartConsole(&sim);
    QxSim_WaitForQuiet(&sim, 1000, kReplyMs);
    Type(&sim, "help\n");
    ASSERT_TRUE(QxSim_WaitForConsoleText(&sim, "xmltap         \t<href>", kReplyMs)) << sim.output;
    const std::string console = QxSim_WithoutLogRecords(sim.output);
    // A sample of the rows, with names padded to 15 characters, the length of script-comments. The
    // rows between them are not checked.
    const char* in_order[] = {"<Enter>\treturn to previous menu\r\n",
                              "?              \tPrints this table\r\n",
                              "alarms         \tAlarms Commands\r\n",
                              "alias          \tname string (intended for scripts)\r\n",
                              "script-comments\t<0|1> disable/enable comment output\r\n",
                              "xmltap         \t<href>"};
    size_t at = 0;
    for (const char* line : in_order) {
        // Each search starts at the previous match, so a row that is printed too early is not
        // found.
        size_t found = console.find(line, at);
        ASSERT_NE(std::string::npos, found) << line << "\n" << sim.output;
        at = found;
    }
}

TEST(Console, RecordsForUnknownFailingAndWrongCountLines) {
    QxSimProcess sim;
    StartConsole(&sim);
    Type(&sim, "nosuch thing\n");
    // An unknown command gives a record without an error_code field, unlike the FAIL record of a
    // known command that goes wrong.
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "\r\n*hdr,result|*dat,UNKNOWN COMMAND\r\n", kReplyMs)) << sim.output;
    Type(&sim, "script-debug 7\n");
    // The next prompt goes through the output thread and may land between the
    // message and its record.
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "*hdr,result,error_code|*dat,FAIL,1\r\n", kReplyMs)) << sim.output;
    // The record is the later of the two, so once it has arrived the message must already be in
    // the output.
    size_t message = sim.output.find("argument must be 0 or 1 (instead of \"7\")\r\n");
    ASSERT_NE(std::string::npos, message) << sim.output;
    EXPECT_LT(message, sim.output.find("*hdr,result,error_code|*dat,FAIL,1\r\n")) << sim.output;
    // The count includes the command word: sleep alone is 1 argument, and it needs 2.
    Type(&sim, "sleep\n");
    ASSERT_TRUE(
        QxSim_WaitForOutput(&sim, "sleep: missing required argument(s), got 1, need between 2 and 2 args", kReplyMs))
        << sim.output;
    // The help line and this line's record may still be on their way; the
    // earlier FAIL record is already in the output, so count records.
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "Help: \t<MS> (intended for scripts)", kReplyMs)) << sim.output;
    QxSim_WaitForCount(&sim, "*hdr,result,error_code|*dat,FAIL,1\r\n", 2, kReplyMs);
    ASSERT_EQ(2u, Count(sim.output, "*hdr,result,error_code|*dat,FAIL,1\r\n")) << sim.output;
    // The lines typed before this one ended in UNKNOWN COMMAND or FAIL, so their records cannot
    // satisfy the wait for PASS.
    Type(&sim, "app-autotest 2\n");
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "*hdr,result|*dat,PASS\r\n", kReplyMs)) << sim.output;
}

TEST(Console, EditorCutsAtTheCursorAndRecallsHistory) {
    QxSimProcess sim;
    StartConsole(&sim);
    // "laliasx", left arrow, Enter: the x right of the cursor is not part of the line.
    Type(&sim, "LALIASx\x1b[D\n");
    // The command is found whatever its case, but the reply repeats the word as it was typed.
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "LALIAS: none defined\r\n", kReplyMs)) << sim.output;
    // Up arrow and Enter run the last line again. A second identical reply shows that the history
    // kept the cut line, without the x.
    Type(&sim, "\x1b[A\n");
    QxSim_WaitForCount(&sim, "LALIAS: none defined\r\n", 2, kReplyMs);
    EXPECT_EQ(2u, Count(sim.output, "LALIAS: none defined\r\n")) << sim.output;
}

TEST(Console, RecalledLongLineEchoesWholeThroughTheOutputQueue) {
    QxSimProcess sim;
    StartConsole(&sim);
    QxSim_WaitForQuiet(&sim, 1000, kReplyMs);
    // Makes 6 + 30 * 5 = 156 characters. The numbers 1000 to 1029 all differ, so a lost, repeated
    // or swapped piece breaks the match.
    std::string line = "echoed";
    for (int i = 0; i < 30; ++i) {
        line += "-" + std::to_string(1000 + i);
    }
    Type(&sim, line + "\n");
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "UNKNOWN COMMAND", kReplyMs)) << sim.output;
    // Only the recall echoes the line: the terminal, not the console, echoes typing.
    ASSERT_EQ(std::string::npos, sim.output.find(line)) << sim.output;
    // Sent without Enter, so the line can appear only as an echo and not as the result of running
    // it.
    Type(&sim, "\x1b[A");
    ASSERT_TRUE(QxSim_WaitForConsoleText(&sim, line, kReplyMs)) << sim.output;
    // Down arrow leaves the recalled entry before Enter is pressed.
    Type(&sim, "\x1b[B\n");
}

TEST(Console, SubMenuPromptKeepsTheWordAsTyped) {
    QxSimProcess sim;
    StartConsole(&sim);
    Type(&sim, "OUTFT\n");
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "\r\nOUTFT $ ", kReplyMs)) << sim.output;
    Type(&sim, "nosuchcommand\n");
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "UNKNOWN COMMAND\r\n", kReplyMs)) << sim.output;
    // The root prompt from the start is already in the output, so only a higher count shows that
    // the empty line led back from the sub-menu.
    size_t before = Count(sim.output, kPrompt);
    Type(&sim, "\n");
    QxSim_WaitForCount(&sim, kPrompt, before + 1, kReplyMs);
    EXPECT_GT(Count(sim.output, kPrompt), before) << sim.output;
}

TEST(Console, StartupScriptsRunAfterTheDelayAliasScriptFirst) {
    QxSimProcess sim;
    std::string dir = QxTest_MakeTempDir("scripts");
    // The second script uses the alias that the first one defines, so it can pass only if the
    // alias script ran before it.
    Write(dir + "/a.cli", "alias hi lalias\n");
    Write(dir + "/s.cli", "hi\n");
    const auto started_at = std::chrono::steady_clock::now();
    ASSERT_TRUE(QxSim_Start(
        &sim, {"--headless", "--simulator-alias-script", dir + "/a.cli", "--simulator-script", dir + "/s.cli"},
        QxSimStdin::kPipe));
    // The default delay of 2000 ms comes first ("sleep 2000"). Counted from the
    // start, which comes before the banner, a busy machine (a late reader
    // included) can only make the gap longer.
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, kBanner, kStartMs)) << sim.output;
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "executing script", kStartMs)) << sim.output;
    auto gap = std::chrono::steady_clock::now() - started_at;
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(gap).count(), 2000);
    // The scripts' output is searched right after this wait, which relies on the prompt coming
    // after both scripts.
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, kPrompt, kStartMs)) << sim.output;
    // Script lines are echoed with their path and line number. For hi the echo also shows the
    // expansion, and the lalias it runs then lists the one alias defined.
    const std::string in_order[] = {
        kBanner,
        "Qx_Mftest_RunRxThread: executing script " + dir + "/a.cli\n",
        "[" + dir + "/a.cli:1] alias hi lalias\r\n",
        "Qx_Mftest_RunRxThread: executing script " + dir + "/s.cli\n",
        "[" + dir + "/s.cli:1] hi => lalias\r\nhi\t\t= lalias\r\n1 out of 100 defined\r\n",
        "*hdr,result|*dat,PASS\r\n",
        kPrompt,
    };
    size_t at = 0;
    for (const std::string& text : in_order) {
        size_t found = sim.output.find(text, at);
        ASSERT_NE(std::string::npos, found) << text << "\n" << sim.output;
        at = found;
    }
}

TEST(Console, LocaleOptionRunsTheLocaleCommandWithoutASleep) {
    QxSimProcess sim;
    StartConsole(&sim, {"--simulator-locale", "fr_FR"});
    // No further wait is needed, since the locale is set before the first prompt, where
    // StartConsole stops. The missing "executing" shows that no script was run for it.
    EXPECT_NE(std::string::npos, sim.output.find("Qx_Mftest_RunRxThread: setting locale using \"apps locale fr_FR\"\n"))
        << sim.output;
    EXPECT_EQ(std::string::npos, sim.output.find("executing")) << sim.output;
}

TEST(Console, AbortOnErrorEndsTheRunAtTheFirstFailingLine) {
    QxSimProcess sim;
    std::string dir = QxTest_MakeTempDir("scripts");
    // The first line passes, the second is unknown, and the third would print "none defined" if
    // the script ever got that far.
    Write(dir + "/bad.cli", "sleep 0\nnot-a-command\nlalias\n");
    ASSERT_TRUE(QxSim_Start(&sim,
                            {"--headless", "--simulator-script", dir + "/bad.cli", "--simulator-script-delay", "1",
                             "--simulator-script-abort-on-error"},
                            QxSimStdin::kPipe));
    ASSERT_TRUE(QxSim_WaitExit(&sim, kStartMs)) << sim.output;
    // The exit can be noticed before the last bytes have been read from the pipe, so the rest is
    // collected before the checks.
    QxSim_Drain(&sim, 200);
    EXPECT_NE(0, sim.status);
    EXPECT_NE(std::string::npos, sim.output.find("script: aborting script\r\n\r\nCrashing the simulator\r\n"))
        << sim.output;
    EXPECT_NE(std::string::npos, sim.output.find("Calling QX_Assert_Fatal")) << sim.output;
    EXPECT_EQ(std::string::npos, sim.output.find("none defined")) << sim.output;
}

TEST(Console, DebugModePausesBeforeEachLineAndDoesNotAbort) {
    QxSimProcess sim;
    std::string dir = QxTest_MakeTempDir("scripts");
    Write(dir + "/d.cli", "script-debug 1\nscript-debug 9\npause 2\nlalias\n");
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless", "--simulator-script", dir + "/d.cli", "--simulator-script-delay", "1"},
                            QxSimStdin::kPipe));
    // One empty line ends each pause; the debug prompt runs before lines 2, 3 and 4.
    for (int pause = 1; pause <= 3; ++pause) {
        // Earlier prompts stay in the output, so round 2 expects two in all. The exact count also
        // shows that the script does not move on before Enter is sent.
        QxSim_WaitForCount(&sim, ">> ", static_cast<size_t>(pause), kReplyMs);
        ASSERT_EQ(static_cast<size_t>(pause), Count(sim.output, ">> ")) << sim.output;
        Type(&sim, "\n");
    }
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "lalias: none defined\r\n", kReplyMs)) << sim.output;
    EXPECT_NE(std::string::npos, sim.output.find("FAIL,1")) << sim.output;
    EXPECT_EQ(std::string::npos, sim.output.find("aborting")) << sim.output;
}

TEST(Console, QuitPrintsPassAndEndsTheProcess) {
    QxSimProcess sim;
    StartConsole(&sim);
    Type(&sim, "quit\n");
    // Standard input is still open here, so it is the command that ends the process and not the
    // end of the input.
    ASSERT_TRUE(QxSim_WaitExit(&sim, kReplyMs)) << sim.output;
    QxSim_Drain(&sim, 100);
    EXPECT_EQ(0, sim.status);
    EXPECT_NE(std::string::npos, sim.output.find("*hdr,result|*dat,PASS\r\n")) << sim.output;
}

}  // namespace
