// The "apps" menu on the real simulator's console: a package from a host file is
// installed, listed, deleted and gone from the list.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_test_dirs.h"
#include "tests/support/qx_test_zip.h"

namespace {

// Both limits are in milliseconds. After gives up once kCommandTimeoutMs has passed and returns
// what has come so far, so a simulator that hangs ends in a failed check and not in a test that
// never returns.
constexpr int kStartTimeoutMs = 60000;
constexpr int kCommandTimeoutMs = 60000;

// Sends one console line through the pipe on the simulator's standard input. The ASSERT needs a
// void function and leaves only this helper, so the calling test goes on and fails at its next
// check. A short write, or -1 from write, counts as a failure.
void Type(QxSimProcess* sim, const std::string& line) {
    std::string text = line + "\n";
    ASSERT_EQ(write(sim->stdin_fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// Output written after mark, once it holds text.
std::string After(QxSimProcess* sim, size_t mark, const std::string& text) {
    // A steady clock is used because a change of the host's wall time must not shorten or stretch
    // the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCommandTimeoutMs);
    // Three things end the wait: the text has come, the time is up, or the simulator has exited. A
    // crash is thus noticed without sitting out the whole minute. The caller can't tell which one
    // it was and has to check the returned text.
    while (sim->output.find(text, mark) == std::string::npos && std::chrono::steady_clock::now() < deadline &&
           !QxSim_WaitExit(sim, 0)) {
        // The condition above looks only at sim->output, so reading the pipe here is what lets it
        // come true.
        QxSim_Drain(sim, 50);
    }
    // The mark is an offset into the raw output, so the cut has to come before the log records are
    // taken out. The other way round, the offset would point into a shorter text and could skip
    // the reply.
    return QxSim_WithoutLogRecords(sim->output.substr(mark));
}

// Covers the plain life of one package on one running simulator. The steps depend on each other:
// the delete uses the local id 1 that the first listing is expected to show.
TEST(MfgAppsSim, InstalledPackageIsListedAndDeleteRemovesIt) {
    const std::string manifest =
        R"({"uuid": "0123abcd-0000-4000-8000-00000000beef", "name": "Weather", "buildId": "0x2a",)"
        R"( "main": "a.js", "apiVersion": "1.2.3", "appType": "app"})";
    const std::string path = QxTest_MakeTempDir("pkg") + "/weather.zip";
    // The stream is a temporary and is closed at the end of this statement, so the whole package
    // is on disk before the simulator is told to read it.
    std::ofstream(path, std::ios::binary) << QxTestZip_Build({{"manifest.json", manifest}, {"a.js", "x"}});

    QxSimProcess sim;
    // Type writes to stdin_fd, so the simulator has to be started with a pipe for its input.
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "mfgtst $ ", kStartTimeoutMs)) << sim.output;
    // The prompt can come while start-up is still printing. Waiting for a quiet spell keeps that
    // output in front of the mark taken next, where After does not look.
    QxSim_WaitForQuiet(&sim, 1000, kStartTimeoutMs);

    // The mark is taken before the line is typed, so the whole reply lies behind it and replies to
    // earlier commands do not count.
    size_t mark = sim.output.size();
    Type(&sim, "apps install " + path);
    // Both a PASS and a FAIL record contain "*dat,", so a refused install ends this wait at once
    // and the check below prints the reason.
    std::string out = After(&sim, mark, "*dat,");
    EXPECT_NE(out.find("*hdr,result|*dat,PASS"), std::string::npos) << out;

    mark = sim.output.size();
    Type(&sim, "apps list");
    out = After(&sim, mark, "*dat,");
    // The build id is listed in hexadecimal without its prefix: "0x2a" in the manifest becomes 2a.
    // The display name equals the name, as the manifest gives no other.
    EXPECT_NE(out.find("App: Weather Display Name: Weather Local ID: 1 Ver 1.2.3 Build Id: 2a"), std::string::npos)
        << out;

    mark = sim.output.size();
    Type(&sim, "apps delete 1");
    // A successful delete is awaited by its message and not by "*dat,", since it prints no result
    // record.
    out = After(&sim, mark, "Application 1 deleted.\r\n");
    EXPECT_NE(out.find("Application 1 deleted.\r\n"), std::string::npos) << out;

    mark = sim.output.size();
    Type(&sim, "apps list");
    out = After(&sim, mark, "*dat,");
    EXPECT_EQ(out.find("App: Weather"), std::string::npos) << out;
    // The missing Weather line proves something only if the listing was really printed. The RunJS
    // entry shows that it was.
    EXPECT_NE(out.find("App: RunJS"), std::string::npos) << out;
    QxSim_Kill(&sim);
}

// One id for all the packages built from HelloFiles, so installing such a package a second time
// concerns the same application and not a new one.
constexpr char kHelloUuid[] = "5f1c0d6e-8b0a-4c44-9a51-3c2f0e7d4a10";

// The greeting application: a main script and its views.
std::vector<QxTestZipMember> HelloFiles(const std::string& greeting) {
    // The id is spliced in between two raw strings, which lets the JSON keep its quotes without
    // escapes.
    const std::string manifest = std::string(R"({"uuid": ")") + kHelloUuid +
                                 R"(", "name": "Hello", "buildId": "0x1", "apiVersion": "8.2.0", "appType": "app",)"
                                 R"( "main": "app/index.js", "svgMain": "resources/index.view",)"
                                 R"( "svgWidgets": "resources/widgets.defs"})";
    // The manifest has to stay the first member, because tests replace it through index 0. The
    // greeting goes unescaped into a quoted script string, so it must not hold a double quote, a
    // backslash or a line break.
    return {{"manifest.json", manifest},
            {"app/index.js", "console.log(\"" + greeting + "\");"},
            {"resources/index.view", R"(<svg id="root"><text id="hello" x="168" y="180">Hello</text></svg>)"},
            {"resources/widgets.defs", "<svg></svg>"}};
}

// Builds the package and returns its host path, ready for "apps install". The file is already
// closed by then, as the stream lives only for its own statement.
std::string WritePackage(const std::string& name, const std::vector<QxTestZipMember>& members) {
    const std::string path = QxTest_MakeTempDir("pkg") + "/" + name;
    std::ofstream(path, std::ios::binary) << QxTestZip_Build(members);
    return path;
}

// Reads a whole file as bytes. A file that can't be opened gives an empty string, so comparing the
// result with the expected content also fails when the file is missing.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts the simulator and waits for its first prompt. The wait is skipped when the start fails. A
// caller that wants an earlier run's files sets sim->root before the call.
bool StartConsole(QxSimProcess* sim) {
    return QxSim_Start(sim, {"--headless"}, QxSimStdin::kPipe) &&
           QxSim_WaitForOutput(sim, "mfgtst $ ", kStartTimeoutMs);
}

// A fresh run with the package installed from its console: false when it did
// not start or the console did not pass the install.
bool StartAndInstall(QxSimProcess* sim, const std::string& package) {
    if (!StartConsole(sim)) {
        return false;
    }
    // Start-up messages have to be over before the command is sent, or they could mix with its
    // reply.
    QxSim_WaitForQuiet(sim, 1000, kStartTimeoutMs);
    const std::string out = QxSim_RunConsoleLine(sim, "apps install " + package, kCommandTimeoutMs);
    // The header is part of the match. A failure has the header "result,error_code", so this text
    // stands for success alone.
    return out.find("*hdr,result|*dat,PASS") != std::string::npos;
}

// Each of these packages would install something other than what it says, or
// something that cannot start: every one is refused with a FAIL record, and
// nothing of any is listed or left in the applications' folder.
TEST(MfgAppsSim, HostilePackagesAreRefusedAndNothingIsListed) {
    const std::vector<QxTestZipMember> good = HelloFiles("hi");
    // Works on a copy, so the good package stays as it is for the install at the end of the test.
    // The extra members come after the good ones, so a repeated name is the second of its kind in
    // the archive.
    auto with = [&](std::vector<QxTestZipMember> extra) {
        std::vector<QxTestZipMember> members = good;
        members.insert(members.end(), extra.begin(), extra.end());
        return members;
    };
    // This manifest has its own id and name. Had the second manifest been taken for the first, the
    // listing would show "Other", which is checked after the loop.
    const std::string other_manifest = R"({"uuid": "0123abcd-0000-4000-8000-00000000f00d", "name": "Other",)"
                                       R"( "buildId": "0x1", "main": "app/index.js"})";
    QxTestZipMember link{"app/link.js", "/etc/passwd"};
    // The octal mode holds the file type above the permission bits: 0120000 is a symbolic link
    // with 0777 below it, and 0010000 in the next member is a pipe with 0644.
    link.unix_mode = 0120777;
    QxTestZipMember pipe{"app/pipe", ""};
    pipe.unix_mode = 0010644;
    std::vector<QxTestZipMember> no_main = good;
    // The manifest is replaced here and not added, so the archive itself can be read and the
    // refusal comes from the install step, with another message and another code.
    no_main[0].data = std::string(R"({"uuid": ")") + kHelloUuid +
                      R"(", "name": "Hello", "buildId": "0x1", "apiVersion": "8.2.0", "appType": "app"})";
    // The expected records include their line end on purpose: "FAIL,3" alone would also match
    // "FAIL,3106", and the two kinds of refusal could not be told apart.
    const struct {
        const char* what;
        std::vector<QxTestZipMember> members;
        const char* says;  // the line the refusal prints
        const char* record;
    } cases[] = {
        {"two manifests", with({{"manifest.json", other_manifest}}), "Failed to read bundle", "*dat,FAIL,3\r\n"},
        {"a member twice", with({{"app/index.js", "evil();"}}), "Failed to read bundle", "*dat,FAIL,3\r\n"},
        {"a link member", with({link}), "Failed to read bundle", "*dat,FAIL,3\r\n"},
        {"a pipe member", with({pipe}), "Failed to read bundle", "*dat,FAIL,3\r\n"},
        {"a control character in a name", with({{"app/a\x01.js", "x"}}), "Failed to read bundle", "*dat,FAIL,3\r\n"},
        {"a line feed in a name", with({{"app/a\n.js", "x"}}), "Failed to read bundle", "*dat,FAIL,3\r\n"},
        {"a name that is not UTF-8", with({{"app/\xff\xfe.js", "x"}}), "Failed to read bundle", "*dat,FAIL,3\r\n"},
        {"an overlong UTF-8 slash", with({{"app/\xc0\xaf.js", "x"}}), "Failed to read bundle", "*dat,FAIL,3\r\n"},
        {"a dot folder", with({{"app/./index.js", "x"}}), "Failed to read bundle", "*dat,FAIL,3\r\n"},
        {"no main", no_main, "Failed to install bundle.", "*dat,FAIL,3106\r\n"},
    };
    QxSimProcess sim;
    ASSERT_TRUE(StartConsole(&sim)) << sim.output;
    QxSim_WaitForQuiet(&sim, 1000, kStartTimeoutMs);
    // One simulator takes all the packages in turn, so whatever a refused one left behind would
    // still be there for the listing and the folder check below.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out =
            QxSim_RunConsoleLine(&sim, "apps install " + WritePackage("h.zip", c.members), kCommandTimeoutMs);
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_NE(out.find(c.record), std::string::npos) << out;
    }
    // A pipe in place of a package would hold the console until something wrote to it.
    const std::string fifo = QxTest_MakeTempDir("fifo") + "/p.zip";
    // Nobody opens this pipe for writing, so a plain blocking open for reading would not return.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string out = QxSim_RunConsoleLine(&sim, "apps install " + fifo, kCommandTimeoutMs);
    EXPECT_NE(out.find("Failed to read bundle <" + fifo + ">."), std::string::npos) << out;
    // The error code is left open here. What counts is that the command answers with a failure
    // within the time limit.
    EXPECT_NE(out.find("*dat,FAIL,"), std::string::npos) << out;

    out = QxSim_RunConsoleLine(&sim, "apps list", kCommandTimeoutMs);
    EXPECT_EQ(out.find("App: Hello"), std::string::npos) << out;
    EXPECT_EQ(out.find("App: Other"), std::string::npos) << out;
    EXPECT_NE(out.find("App: RunJS"), std::string::npos) << out;
    // The first application installed on a fresh simulator gets local id 1, so this is the folder
    // that a package slipping through would have made.
    EXPECT_FALSE(std::filesystem::exists(sim.root + "/Contents/apps/1")) << "an application folder was made";
    // The sound package still installs.
    out = QxSim_RunConsoleLine(&sim, "apps install " + WritePackage("good.zip", good), kCommandTimeoutMs);
    EXPECT_NE(out.find("*hdr,result|*dat,PASS"), std::string::npos) << out;
    QxSim_Kill(&sim);
}

// Files edited by hand since the install: the application stays, with its
// private data, across the restart that finds them; it will not start and says
// which file is wrong; installing it again (the same build) repairs it.
TEST(MfgAppsSim, EditedAppKeepsItsDataAndIsRefusedUntilInstalledAgain) {
    const std::string package = WritePackage("hello.zip", HelloFiles("hi"));
    QxSimProcess first;
    // The install happens in a run of its own, which is ended before the files are touched. The
    // edits are thus found at the next start and not by a running simulator.
    ASSERT_TRUE(StartAndInstall(&first, package)) << first.output;
    QxSim_Kill(&first);
    const std::string app = first.root + "/Contents/apps/1";
    ASSERT_TRUE(std::filesystem::exists(app + "/assets/app/index.js"));
    // The test makes the private data itself, as the greeting script stores none. It sits beside
    // the assets folder, which is why a repair of the assets can leave it alone.
    std::filesystem::create_directories(app + "/private/data");
    std::ofstream(app + "/private/data/scores.json") << R"({"best": 42})";
    std::ofstream(app + "/assets/app/index.js") << "console.log(\"edited\");";

    QxSimProcess second;
    // The root has to be set before the start, so that the second run works on the first run's
    // folder, with the application and the edits in it.
    second.root = first.root;
    ASSERT_TRUE(StartConsole(&second)) << second.output;
    QxSim_WaitForQuiet(&second, 1000, kStartTimeoutMs);
    // The notice belongs to start-up, before any command was sent, so the whole output is searched
    // and not the reply to a command.
    EXPECT_NE(second.output.find("App 1 does not match its assets manifest (app/index.js); it will not start until "
                                 "it is installed again"),
              std::string::npos)
        << second.output;
    std::string out = QxSim_RunConsoleLine(&second, "apps list", kCommandTimeoutMs);
    // The blank after the id is part of the match, so that id 1 is not mistaken for 10 or 11.
    EXPECT_NE(out.find("App: Hello Display Name: Hello Local ID: 1 "), std::string::npos) << out;
    EXPECT_EQ(Slurp(app + "/private/data/scores.json"), R"({"best": 42})");

    const size_t mark = second.output.size();
    out = QxSim_RunConsoleLine(&second, "apps launch 1", kCommandTimeoutMs);
    EXPECT_NE(out.find("*dat,FAIL,3"), std::string::npos) << out;
    // The search begins at the mark, so the reason has to be given for this launch and the notice
    // from start-up does not count.
    EXPECT_NE(second.output.find("App 1 will not start: its file app/index.js is not the one installed", mark),
              std::string::npos)
        << second.output.substr(mark);

    out = QxSim_RunConsoleLine(&second, "apps install " + package, kCommandTimeoutMs);
    EXPECT_NE(out.find("*hdr,result|*dat,PASS"), std::string::npos) << out;
    // The package's own script is back in place of the edited one, while the scores written by the
    // test are still there.
    EXPECT_EQ(Slurp(app + "/assets/app/index.js"), "console.log(\"hi\");");
    EXPECT_EQ(Slurp(app + "/private/data/scores.json"), R"({"best": 42})");
    const size_t launched = second.output.size();
    out = QxSim_RunConsoleLine(&second, "apps launch 1", kCommandTimeoutMs);
    EXPECT_NE(out.find("*hdr,result|*dat,PASS"), std::string::npos) << out;
    EXPECT_TRUE(QxSim_WaitForOutput(&second, "> hi", kCommandTimeoutMs)) << second.output.substr(launched);
    // "will not start" already stands in the output from the start-up and from the refused launch,
    // so only the part since this launch may be searched.
    EXPECT_EQ(second.output.find("will not start", launched), std::string::npos) << second.output.substr(launched);
    QxSim_Kill(&second);
}

// Files removed on the host while the simulator runs, and across a restart:
// the same build installed again from the console is no "already installed"
// but writes them anew, and the application runs; with its files whole once
// more, the console says that build is already installed.
TEST(MfgAppsSim, AppWhoseFilesAreGoneIsInstalledAgainAndRuns) {
    const std::string package = WritePackage("hello.zip", HelloFiles("hi again"));
    QxSimProcess sim;
    ASSERT_TRUE(StartAndInstall(&sim, package)) << sim.output;
    std::string out;
    const std::filesystem::path app = std::filesystem::path(sim.root) / "Contents" / "apps" / "1";
    ASSERT_TRUE(std::filesystem::exists(app / "assets" / "app" / "index.js"));

    // The order matters: the second case removes one file from the folder that the reinstall in
    // the first case has to have brought back.
    const struct {
        const char* what;
        std::filesystem::path removed;
    } cases[] = {{"its folder", app}, {"its main script", app / "assets" / "app" / "index.js"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all takes a folder with its content as well as a single file, so both cases can
        // share this line.
        std::filesystem::remove_all(c.removed);
        out = QxSim_RunConsoleLine(&sim, "apps install " + package, kCommandTimeoutMs);
        EXPECT_NE(out.find("*hdr,result|*dat,PASS"), std::string::npos) << out;
        EXPECT_EQ(Slurp((app / "assets" / "app" / "index.js").string()), "console.log(\"hi again\");");
        const size_t launched = sim.output.size();
        out = QxSim_RunConsoleLine(&sim, "apps launch 1", kCommandTimeoutMs);
        EXPECT_NE(out.find("*hdr,result|*dat,PASS"), std::string::npos) << out;
        // The greeting of an earlier round stays in the output, so a plain search would succeed at
        // once in the second round. The count up to the launch is taken and one more is awaited: 0
        // + 1 in the first round, 1 + 1 in the second if the first printed it once.
        EXPECT_TRUE(QxSim_WaitForCount(
            &sim, "> hi again", 1 + QxSim_CountOf(sim.output.substr(0, launched), "> hi again"), kCommandTimeoutMs))
            << sim.output.substr(launched);
    }

    out = QxSim_RunConsoleLine(&sim, "apps install " + package, kCommandTimeoutMs);
    EXPECT_NE(out.find("This build of the application is already installed.\r\r\nFailed to install bundle."),
              std::string::npos)
        << out;
    // A build that is already there and whole is refused with code 8, while the same command
    // passed in the loop above when files were missing.
    EXPECT_NE(out.find("*dat,FAIL,8"), std::string::npos) << out;

    // Gone between runs: start-up keeps it listed, says what it lost and
    // refuses to start it, until the same build is installed again.
    QxSim_Kill(&sim);
    std::filesystem::remove_all(app);
    QxSimProcess second;
    second.root = sim.root;
    ASSERT_TRUE(StartConsole(&second)) << second.output;
    QxSim_WaitForQuiet(&second, 1000, kStartTimeoutMs);
    // The message names the folder by the simulator's own path, /system/apps/1/, which is
    // Contents/apps/1 under the root on the host.
    EXPECT_NE(second.output.find("App 1 has lost /system/apps/1/; it will not start until it is installed again"),
              std::string::npos)
        << second.output;
    out = QxSim_RunConsoleLine(&second, "apps list", kCommandTimeoutMs);
    EXPECT_NE(out.find("App: Hello Display Name: Hello Local ID: 1 "), std::string::npos) << out;
    size_t mark = second.output.size();
    out = QxSim_RunConsoleLine(&second, "apps launch 1", kCommandTimeoutMs);
    EXPECT_NE(out.find("*dat,FAIL,3"), std::string::npos) << out;
    // The reason is waited for and not looked up at once, because it may reach the output after
    // the command's record.
    EXPECT_TRUE(QxSim_WaitForOutput(
        &second, "App 1 will not start: /system/apps/1/ is gone; install the application again", kCommandTimeoutMs))
        << second.output.substr(mark);
    out = QxSim_RunConsoleLine(&second, "apps install " + package, kCommandTimeoutMs);
    EXPECT_NE(out.find("*hdr,result|*dat,PASS"), std::string::npos) << out;
    mark = second.output.size();
    out = QxSim_RunConsoleLine(&second, "apps launch 1", kCommandTimeoutMs);
    EXPECT_NE(out.find("*hdr,result|*dat,PASS"), std::string::npos) << out;
    // This process has its own output and its earlier launch was refused, so the greeting can only
    // come from the launch just made.
    EXPECT_TRUE(QxSim_WaitForOutput(&second, "> hi again", kCommandTimeoutMs)) << second.output.substr(mark);
    QxSim_Kill(&second);
}

// A script on the real binary: a menu name alone is skipped with its reason and
// the script goes on; a failed install stops it, and with abort-on-error the
// run ends at once, failed, without running the lines after it.
TEST(MfgAppsSim, ScriptSkipsABareMenuNameAndStopsAtAFailedInstall) {
    const std::string dir = QxTest_MakeTempDir("script");
    std::vector<QxTestZipMember> bad = HelloFiles("hi");
    // The archive can be read but its manifest is not accepted, so the script meets a failed
    // install and not an unreadable bundle.
    bad[0].data = std::string(R"({"uuid": ")") + kHelloUuid +
                  R"(", "name": "Hello", "buildId": "0x1", "main": "app/index.js", "appType": "watchface"})";
    const std::string bad_path = WritePackage("bad.zip", bad);
    std::ofstream(dir + "/s.cli") << "swb\ngfx tsize\napps install " << bad_path << "\ngfx tsize\nquit\n";

    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim,
                            {"--headless", "--simulator-script", dir + "/s.cli", "--simulator-script-abort-on-error"},
                            QxSimStdin::kEmptyFile));
    // A single wait covers the start and the whole script, so it gets both limits added together,
    // 120 seconds.
    EXPECT_TRUE(QxSim_WaitExit(&sim, kStartTimeoutMs + kCommandTimeoutMs)) << sim.output;
    const std::string out = QxSim_WithoutLogRecords(sim.output);
    EXPECT_NE(out.find("swb: a menu name alone opens its prompt, which a script cannot answer; line skipped"),
              std::string::npos)
        << out;
    // The prompt of the menu would mean that it had been opened and was waiting for input that a
    // script can't give.
    EXPECT_EQ(out.find("swb $ "), std::string::npos) << out;
    EXPECT_NE(out.find("[width,height]=[336,336]"), std::string::npos) << out;
    EXPECT_NE(out.find("Failed to install bundle.\r\r\n*hdr,result,error_code|*dat,FAIL,3"), std::string::npos) << out;
    EXPECT_NE(out.find("script: aborting script"), std::string::npos) << out;
    EXPECT_NE(out.find("Crashing the simulator"), std::string::npos) << out;
    EXPECT_EQ(out.find("s.cli:4]"), std::string::npos) << "a line after the failure ran:\n" << out;
    // The exit status has to tell of the failure too, so that a caller who does not read the
    // output still learns of it.
    EXPECT_NE(sim.status, 0) << out;
}

}  // namespace
