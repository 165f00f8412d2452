// JavaScript applications on the real build/quorix-sim, installed and launched
// from its console as an engineer does: an application stuck in an endless loop
// is stopped and relaunched while the simulator goes on; one that allocates far
// beyond its heap budget (buffers, strings) is ended with the engine's
// out-of-memory line while the simulator stays small; a service that runs out
// is restarted; the system files every view reads are found; the back swipe
// pops a view and ends the application from its first one; a companion on the
// phone's side exchanges CBOR messages with an application.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_sim_screen.h"
#include "tests/support/qx_test_dirs.h"
#include "tests/support/qx_test_zip.h"
#include "tests/support/qx_ws_relay.h"

namespace {

constexpr int kStartMs = 60000;
constexpr int kWaitMs = 90000;
// Pictures taken while a screen settles (a tenth of a second apart, or more).
constexpr int kShotTries = 300;
const char kPrompt[] = "mfgtst $ ";
const char kOutOfMemory[] = "Fatal Jerryscript Error: ERR_OUT_OF_MEMORY";

struct tApp {
    std::string uuid;
    std::string name;
    std::string script;
    std::string type = "app";
    std::vector<QxTestZipMember> extra = {};
    std::string permissions = "[]";                                           // "requestedPermissions" of the manifest
    std::string view = "<svg id=\"root\"><text id=\"t\">first</text></svg>";  // resources/index.view
    std::string manifest_extra = "";  // more members of the manifest, each after a comma
};

// Resident and peak resident memory of a process, in kB.
uint64_t StatusKb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stoull(line.substr(strlen(field)));
        }
    }
    return 0;
}

// The resident memory a peak is measured from. The peak resident figure is the
// process's whole life's, so it is first brought down to what is resident now
// (an earlier case of the same simulator may have peaked higher than it rests);
// where the host does not let it be reset, the old peak is the baseline.
uint64_t PeakBaselineKb(pid_t pid) {
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
    return std::max(StatusKb(pid, "VmRSS:"), StatusKb(pid, "VmHWM:"));
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

class RunJsSim : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    void TearDown() override {
        // The engine never destroys a lock that is held (its own report of
        // that goes to the simulator's standard error).
        QxSim_Drain(&sim_, 0);
        EXPECT_EQ(std::string::npos, sim_.output.find("pthread_mutex_destroy failed")) << sim_.output;
        QxSim_Kill(&sim_);
    }

    // Headless unless a display is given (env "DISPLAY=...").
    void Start(const std::vector<std::string>& options = {}, const std::vector<std::string>& env = {}) {
        sim_.root = QxSim_MakeRoot();
        ASSERT_FALSE(sim_.root.empty());
        std::vector<std::string> args;
        if (env.empty()) args.push_back("--headless");
        args.insert(args.end(), options.begin(), options.end());
        std::vector<std::string> full_env = env;
#if defined(__SANITIZE_ADDRESS__)
        // The address checker holds freed blocks back from reuse, by default
        // up to 256 MB of them, all resident: the peak a test reads would be
        // the checker's. A small hold keeps its checks of freed blocks and
        // leaves the figures the simulator's own.
        full_env.push_back(QxSim_AsanOptionsWith("quarantine_size_mb=8"));
#endif
        ASSERT_TRUE(QxSim_Start(&sim_, args, QxSimStdin::kPipe, full_env));
        ASSERT_TRUE(QxSim_WaitForOutput(&sim_, kPrompt, kStartMs)) << sim_.output;
        QxSim_WaitForQuiet(&sim_, 1000, kStartMs);
    }

    // A new simulator on a new root in place of the running one.
    void Restart(const std::vector<std::string>& options = {}, const std::vector<std::string>& env = {}) {
        QxSim_Kill(&sim_);
        sim_ = QxSimProcess();
        Start(options, env);
    }

    void Type(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(static_cast<ssize_t>(text.size()), write(sim_.stdin_fd, text.data(), text.size()));
    }

    // Output from mark on, once it holds text (or the wait ran out).
    std::string After(size_t mark, const std::string& text, int timeout_ms = kWaitMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (sim_.output.find(text, mark) == std::string::npos && std::chrono::steady_clock::now() < deadline &&
               !QxSim_WaitExit(&sim_, 0)) {
            QxSim_Drain(&sim_, 50);
        }
        return sim_.output.substr(mark);
    }

    bool WaitCount(const std::string& text, size_t count) { return QxSim_WaitForCount(&sim_, text, count, kWaitMs); }

    // Installs the application from a package file; true when the console passed it.
    bool Install(const tApp& app) {
        const std::string manifest = "{\"uuid\": \"" + app.uuid + "\", \"name\": \"" + app.name +
                                     "\", \"buildId\": \"0x2a\", \"apiVersion\": \"8.2.0\", \"appType\": \"" +
                                     app.type + "\", \"requestedPermissions\": " + app.permissions +
                                     ", \"main\": \"index.js\", \"svgMain\": \"resources/index.view\","
                                     " \"svgWidgets\": \"resources/widgets.defs\"" +
                                     app.manifest_extra + "}";
        std::vector<QxTestZipMember> members = {{"manifest.json", manifest},
                                                {"index.js", app.script},
                                                {"resources/index.view", app.view},
                                                {"resources/widgets.defs", "<svg></svg>"}};
        members.insert(members.end(), app.extra.begin(), app.extra.end());
        const std::string path = QxTest_MakeTempDir("pkg") + "/" + app.name + ".zip";
        std::ofstream(path, std::ios::binary) << QxTestZip_Build(members);
        const size_t mark = sim_.output.size();
        Type("apps install " + path);
        return After(mark, "*dat,").find("*hdr,result|*dat,PASS") != std::string::npos;
    }

    std::string Console(const std::string& line) { return QxSim_RunConsoleLine(&sim_, line, kWaitMs); }

    // The screen, once the display pixel (x, y) has the colour wanted (or the
    // wait ran out): "sshot" of the system's context, which shows the
    // application in front.
    std::vector<uint8_t> ShotUntil(const std::string& name, int x, int y, const std::array<uint8_t, 3>& wanted) {
        return QxSim_TakeScreenUntil(
            &sim_, sim_.root + "/" + name,
            [&](const std::vector<uint8_t>& p) { return QxSim_ScreenPixelAt(p, x, y) == wanted; }, kShotTries, kWaitMs);
    }

    // The console passes every launch: one behind a running application asks
    // that one to end, and the launch follows once it has.
    void Launch(int local_id) {
        const size_t mark = sim_.output.size();
        Type("apps launch " + std::to_string(local_id));
        EXPECT_NE(std::string::npos, After(mark, "*dat,").find("*hdr,result|*dat,PASS"))
            << "apps launch " << local_id << "\n"
            << sim_.output.substr(mark);
    }

    QxSimProcess sim_;
};

TEST_F(RunJsSim, EndlessLoopAppIsStoppedAndRelaunchedTwiceWithOneCopyRunning) {
    ASSERT_TRUE(Install({"0123abcd-0000-4000-8000-0000000e7a02", "Loop", "console.log('loop start'); for (;;) {}"}));
    Launch(1);
    ASSERT_TRUE(WaitCount("loop start", 1)) << sim_.output;
    for (size_t run = 2; run <= 3; ++run) {
        // The relaunch waits until the stuck copy has been stopped and its
        // thread has ended; only then does the next copy start.
        Launch(1);
        ASSERT_TRUE(WaitCount("Terminating app_id 1: Unresponsive", run - 1)) << sim_.output;
        ASSERT_TRUE(WaitCount("loop start", run)) << sim_.output;
        EXPECT_EQ(run - 1, Count(sim_.output, "Unhandled exception: script stopped")) << sim_.output;
        EXPECT_EQ(run, Count(sim_.output, "loop start")) << "one copy per launch";
    }
    EXPECT_EQ(std::string::npos, sim_.output.find("cannot be stopped")) << sim_.output;
    // The simulator goes on: the console still answers.
    const size_t mark = sim_.output.size();
    Type("apps list");
    EXPECT_NE(std::string::npos, After(mark, "*dat,").find("App: Loop")) << sim_.output;
    EXPECT_FALSE(QxSim_WaitExit(&sim_, 0)) << sim_.output;
}

TEST_F(RunJsSim, MemoryBeyondTheBudgetEndsTheAppWhileTheSimulatorStaysSmall) {
    struct Case {
        const char* what;
        const char* script;
    } cases[] = {
        {"typed arrays",
         "console.log('hog start'); var keep = [];"
         " for (var i = 0; i < 400; i++) { var a = new Uint8Array(1 << 20); a.fill(7); keep.push(a); }"
         " console.log('hog survived');"},
        {"strings",
         "console.log('hog start'); var keep = []; var s = 'x'.repeat(1 << 20);"
         " for (var i = 0; i < 400; i++) { var t = s + i; t.indexOf('y'); keep.push(t); }"
         " console.log('hog survived');"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != &cases[0]) Restart();
        ASSERT_TRUE(Install({"0123abcd-0000-4000-8000-0000000e7a01", "Hog", c.script}));
        ASSERT_TRUE(Install({"0123abcd-0000-4000-8000-0000000e7a03", "Fine", "console.log('fine runs');"}));
        const uint64_t before_kb = PeakBaselineKb(sim_.pid);
        Launch(1);
        ASSERT_TRUE(WaitCount(kOutOfMemory, 1)) << sim_.output;
        const uint64_t peak_kb = StatusKb(sim_.pid, "VmHWM:");
        EXPECT_LT(peak_kb, before_kb + 64 * 1024) << "from " << before_kb << " kB";
        EXPECT_EQ(std::string::npos, sim_.output.find("hog survived"));
        // Another application runs afterwards.
        Launch(2);
        EXPECT_TRUE(WaitCount("fine runs", 1)) << sim_.output;
        EXPECT_FALSE(QxSim_WaitExit(&sim_, 0)) << sim_.output;
    }
}

// The host file behind an application's data file, found by name under the
// run folder once the application has made it; empty when there is none.
std::string FindRunFile(const std::string& root, const std::string& name) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file() && it->path().filename() == name) return it->path().string();
    }
    return "";
}

// A whole-file read is refused before it reads anything when the file would
// take the application past its budget: the application ends out of memory,
// the bytes never reach the simulator's memory.
TEST_F(RunJsSim, WholeFileReadLargerThanTheBudgetEndsTheAppBeforeReadingIt) {
    const char* script =
        "var fs = require('fs'); fs.writeFileSync('/private/data/huge.bin', 'x', 'ascii'); console.log('huge made');"
        " var poll = setInterval(function () {"
        "   if (fs.statSync('/private/data/huge.bin').size < 2) return;"
        "   clearInterval(poll); console.log('reading huge');"
        "   try { var b = fs.readFileSync('/private/data/huge.bin'); console.log('huge read ' + b.byteLength); }"
        "   catch (e) { console.log('huge refused ' + e); } }, 20);";
    ASSERT_TRUE(Install({"0123abcd-0000-4000-8000-0000000e7a11", "Reader", script}));
    Launch(1);
    ASSERT_TRUE(WaitCount("huge made", 1)) << sim_.output;
    const std::string host = FindRunFile(sim_.root, "huge.bin");
    ASSERT_FALSE(host.empty()) << "no huge.bin under " << sim_.root;
    const uint64_t before_kb = PeakBaselineKb(sim_.pid);
    // 100 MB of holes: nothing on the disk, all of it on a read.
    std::filesystem::resize_file(host, 100u << 20);
    ASSERT_TRUE(WaitCount(kOutOfMemory, 1)) << sim_.output;
    EXPECT_EQ(1u, Count(sim_.output, "reading huge")) << sim_.output;
    EXPECT_EQ(std::string::npos, sim_.output.find("huge read")) << sim_.output;
    EXPECT_EQ(std::string::npos, sim_.output.find("huge refused")) << "running out is not an exception to catch";
    EXPECT_LT(StatusKb(sim_.pid, "VmHWM:"), before_kb + 16 * 1024) << "from " << before_kb << " kB";
    EXPECT_FALSE(QxSim_WaitExit(&sim_, 0)) << sim_.output;
}

// A main script of a small real application's size: many functions, each
// with a little code, run once and called again from a timer.
std::string SmallRealAppScript() {
    std::string s = "var ui = {}; var log = [];\n";
    for (int i = 0; s.size() < 13 * 1024; ++i) {
        const std::string n = std::to_string(i);
        s += "function step" + n + "(state, when) {\n  var entry = {at: when, value: state.count * " + n +
             ", label: 'step " + n +
             "'};\n  if (entry.value % 7 === 3) { log.push(entry.label); }\n"
             "  state.count += 1; return entry;\n}\nui['s" +
             n + "'] = step" + n + ";\n";
    }
    s += "var state = {count: 0}; Object.keys(ui).forEach(function (k, i) { ui[k](state, i); });\n"
         "console.log('real app ran ' + state.count);\n"
         "setTimeout(function () { ui.s0(state, 0); console.log('real app ticks'); }, 50);\n";
    return s;
}

// What an application holds is counted from the state the engine made its
// realm and system API in: a fresh one starts near none of its budget, and
// requiring the modules adds none; an application of a small real one's size
// and one that holds 150 KB of objects and strings run under the 256 KB
// budget, their holdings counted all the same.
TEST_F(RunJsSim, ApplicationsOfTheWatchsSizeRunInTheirBudget) {
    const char* modules =
        "['fs', 'accelerometer', 'haptics', 'heart-rate', 'barometer', 'gyroscope', 'orientation', 'document',"
        " 'file-transfer', 'messaging', 'geolocation', 'user-activity', 'user-profile', 'user-settings', 'tovane',"
        " 'system', 'clock', 'display', 'cbor', 'power', 'device', 'jpeg', 'util', 'body-presence', 'exercise',"
        " 'crypto', 'scientific', 'scientific/signal', 'heart-rate-ppg', 'i18n', 'sleep', 'app-cluster-storage',"
        " 'electrode']";
    const std::string report =
        " setTimeout(function () { var m = require('system').memory.js;"
        " console.log('figures ' + m.used + ' of ' + m.total); }, 100);";
    struct Case {
        const char* what;
        std::string script;
        const char* ran;    // printed once the script did its work
        uint64_t at_least;  // bytes the figure must count
        uint64_t below;     // and stay under
    } cases[] = {
        {"fresh", "console.log('fresh ran');" + report, "fresh ran", 0, 262144 / 10},
        {"every module",
         std::string("var got = 0; ") + modules +
             ".forEach(function (n) { try { if (require(n)) got++; } catch (e) {} });"
             " console.log('modules ran ' + got);" +
             report,
         "modules ran ", 0, 262144 / 10},
        // The second making of each module counts as the first one measured.
        {"every module again",
         std::string("var got = 0; ") + modules +
             ".forEach(function (n) { try { if (require(n)) got++; } catch (e) {} });"
             " console.log('modules again ' + got);" +
             report,
         "modules again ", 0, 262144 / 10},
        {"150 KB held",
         "var strings = [], items = [];"
         " for (var i = 0; i < 130; i++) strings.push(new Array(1001).join(String.fromCharCode(97 + i % 26)) + i);"
         " for (var i = 0; i < 1000; i++) items.push({id: i, name: 'item ' + i, done: i % 2 === 0});"
         " console.log('held ran ' + strings.length + ' ' + items.length);" +
             report,
         "held ran 130 1000", 130 * 1000, 262144},
        {"small real app", SmallRealAppScript() + report, "real app ticks", 0, 262144},
    };
    uint32_t local_id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string digits = std::to_string(++local_id);
        const std::string uuid = "0123abcd-0000-4000-8000-0000000e7b" + std::string(2 - digits.size(), '0') + digits;
        ASSERT_TRUE(Install({uuid, std::string("Fits") + digits, c.script}));
        const size_t mark = sim_.output.size();
        Launch(static_cast<int>(local_id));
        const std::string run = After(mark, "figures ");
        ASSERT_NE(std::string::npos, run.find(c.ran)) << run;
        const size_t at = run.find("figures ");
        ASSERT_NE(std::string::npos, at) << run;
        const uint64_t used = std::stoull(run.substr(at + 8));
        const uint64_t total = std::stoull(run.substr(run.find(" of ", at) + 4));
        EXPECT_EQ(262144u, total) << run;
        EXPECT_GE(used, c.at_least) << run;
        EXPECT_LT(used, c.below) << run;
        EXPECT_EQ(std::string::npos, run.find(kOutOfMemory)) << run;
    }
    EXPECT_FALSE(QxSim_WaitExit(&sim_, 0)) << sim_.output;
}

// Code handed to eval or the Function constructor is compiled only while the
// budget leaves room for it: a small source runs, a 10 MB one (a string
// doubled up, which costs next to nothing until it is compiled) or a 4 MB
// function body ends the application out of memory before the simulator has
// grown by 64 MB, and another application runs afterwards.
TEST_F(RunJsSim, CompilingASourceBeyondTheBudgetEndsTheAppBeforeTheSimulatorGrows) {
    const std::string doubled =
        "function doubled(s, size) { while (s.length < size) s = s + s; return s; }"
        " console.log('small eval ' + eval('6 * 7') + ' ' + new Function('a', 'return a + 1;')(1));";
    const struct {
        const char* what;
        std::string script;
    } cases[] = {
        {"eval of 10 MB", doubled +
                              " var big = doubled('x = 1;   \\n', 10 << 20); console.log('source ' + big.length);"
                              " try { eval(big); console.log('compiled'); } catch (e) { console.log('caught ' + e); }"
                              " console.log('went on');"},
        {"a function of 4 MB",
         doubled + " var big = doubled('x = 1;\\n\\n', 4 << 20); console.log('source ' + big.length);"
                   " try { new Function('a', big); console.log('compiled'); } catch (e) { console.log('caught ' + e); }"
                   " console.log('went on');"},
    };
    ASSERT_TRUE(Install({"0123abcd-0000-4000-8000-0000000e7a21", "Evals", cases[0].script}));
    ASSERT_TRUE(Install({"0123abcd-0000-4000-8000-0000000e7a22", "Bodies", cases[1].script}));
    ASSERT_TRUE(Install({"0123abcd-0000-4000-8000-0000000e7a23", "After", "console.log('after runs');"}));
    const char* sizes[] = {"source 10485760", "source 4194304"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].what);
        const uint64_t before_kb = PeakBaselineKb(sim_.pid);
        const size_t mark = sim_.output.size();
        Launch(i + 1);
        ASSERT_TRUE(QxSim_WaitForCount(&sim_, kOutOfMemory, static_cast<size_t>(i + 1), kWaitMs)) << sim_.output;
        EXPECT_LT(StatusKb(sim_.pid, "VmHWM:"), before_kb + 64 * 1024) << "from " << before_kb << " kB";
        const std::string run = sim_.output.substr(mark);
        EXPECT_NE(std::string::npos, run.find("small eval 42 2")) << run;
        EXPECT_NE(std::string::npos, run.find(sizes[i])) << run;
        for (const char* never : {"compiled", "caught", "went on"}) {
            EXPECT_EQ(std::string::npos, run.find(never)) << never << "\n" << run;
        }
    }
    Launch(3);
    EXPECT_TRUE(WaitCount("after runs", 1)) << sim_.output;
    EXPECT_FALSE(QxSim_WaitExit(&sim_, 0)) << sim_.output;
}

TEST_F(RunJsSim, ServiceThatRunsOutOfMemoryIsRestarted) {
    ASSERT_TRUE(Install({"0123abcd-0000-4000-8000-0000000e7a04", "Svc",
                         "console.log('service up'); var keep = [];"
                         " for (var i = 0; i < 400; i++) keep.push(new Uint8Array(1 << 20));",
                         "service"}));
    ASSERT_TRUE(WaitCount(kOutOfMemory, 1)) << sim_.output;
    ASSERT_TRUE(WaitCount("exited with status 1", 1)) << sim_.output;
    EXPECT_TRUE(WaitCount("service up", 2)) << sim_.output;
    EXPECT_FALSE(QxSim_WaitExit(&sim_, 0)) << sim_.output;
}

// A service that ends itself asks its supervisor, which sends it the exit
// request: the service unloads and ends with status 0, so it is not started
// again.
TEST_F(RunJsSim, ServiceThatExitsEndsCleanly) {
    ASSERT_TRUE(Install({"0123abcd-0000-4000-8000-0000000e7a0f", "Leaver",
                         "console.log('leaver up'); var me = require('tovane').me;"
                         " me.onunload = function () { console.log('leaver unloads'); };"
                         " setTimeout(function () { console.log('leaver leaves'); me.exit(); }, 100);",
                         "service"}));
    ASSERT_TRUE(WaitCount("leaver leaves", 1)) << sim_.output;
    ASSERT_TRUE(WaitCount("exited with status 0", 1)) << sim_.output;
    EXPECT_EQ(1u, Count(sim_.output, "leaver unloads")) << sim_.output;
    EXPECT_EQ(1u, Count(sim_.output, "leaver up")) << sim_.output;
    EXPECT_FALSE(QxSim_WaitExit(&sim_, 0)) << sim_.output;
}

TEST_F(RunJsSim, SystemFilesAreFoundAtLaunchAndEachViewGetsTheBackSwipeHandle) {
    // The script reports the view on screen and whether it holds the handle
    // whenever that changes.
    const char* script =
        "var document = require('document'); var last = '';"
        " setInterval(function () { var t = document.getElementById('t');"
        "   var s = (t ? t.text : 'none') + (document.getElementById('swipe-back-handle') ? ' with' : ' without');"
        "   if (s !== last) { console.log('view ' + s + ' handle'); last = s; } }, 50);"
        " setTimeout(function () { document.location.assign('second.view'); }, 200);";
    ASSERT_TRUE(Install({"0123abcd-0000-4000-8000-0000000e7a05",
                         "Views",
                         script,
                         "app",
                         {{"resources/second.view", "<svg id=\"root2\"><text id=\"t\">second</text></svg>"}}}));
    const size_t mark = sim_.output.size();
    Launch(1);
    ASSERT_TRUE(WaitCount("view second with handle", 1)) << sim_.output;
    const std::string run = sim_.output.substr(mark);
    EXPECT_NE(std::string::npos, run.find("view first with handle")) << run;
    EXPECT_EQ(std::string::npos, run.find("Invalid path '/mnt/sysassets")) << run;
    EXPECT_EQ(std::string::npos, run.find("Error adding backswipe widgets")) << run;
    EXPECT_EQ(std::string::npos, run.find("Unknown attribute")) << run;
}

// Each permission-gated module with the permission it needs and what the
// script reads from it.
struct tGated {
    const char* permission;
    const char* module;
    const char* refusal;  // the module's line without the permission
};
const tGated kGated[] = {
    {"access_user_profile", "user-profile", "No permission to access the user profile API"},
    {"access_activity", "user-activity", "No permission to access the user activity API"},
    {"access_sleep", "sleep", nullptr},
    {"access_location", "geolocation", "No permission to access the location API"},
    {"access_exercise", "exercise", "No permission to access the exercise API"},
    {"access_app_cluster_storage", "app-cluster-storage", nullptr},
};

// Requires every gated module and prints, per permission, whether the runtime
// says it is granted ("granted access_sleep yes"), then exits.
std::string GatedScript() {
    std::string script = "var tovane = require('tovane').me;";
    for (const tGated& g : kGated) {
        script += std::string(" require('") + g.module + "'); console.log('granted " + g.permission +
                  " ' + (tovane.permissions.granted('" + g.permission + "') ? 'yes' : 'no'));";
    }
    // The application leaves by itself, so the next launch waits for nothing
    // but its end.
    return script + " console.log('gated done'); tovane.exit();";
}

// An application reaches its cluster's storage by the cluster's name, whether
// its manifest lists the cluster (the installer makes the list's first) or
// names it alone; two applications of the cluster share what is stored.
TEST_F(RunJsSim, ClusterStorageIsReachedByTheNameTheManifestGives) {
    const struct {
        const char* what;
        const char* uuid;
        const char* clusters;  // the manifest's "appClusters"
    } cases[] = {
        {"a list", "0123abcd-0000-4000-8000-0000000e7a31", "[\"c1\", \"other\"]"},
        {"a lone name", "0123abcd-0000-4000-8000-0000000e7a32", "\"c1\""},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.what).substr(2);
        const std::string script =
            "var storage = require('app-cluster-storage').get('c1');"
            " if (storage === null) { console.log('cluster app " +
            name +
            " finds no storage'); } else {"
            " console.log('cluster app " +
            name +
            " finds ' + storage.getItem('writer'));"
            " storage.setItem('writer', '" +
            name + "'); console.log('cluster app " + name + " wrote'); }";
        ASSERT_TRUE(Install({c.uuid,
                             "Cluster" + std::to_string(&c - cases),
                             script,
                             "app",
                             {},
                             "[\"access_app_cluster_storage\"]",
                             "<svg id=\"root\"><text id=\"t\">first</text></svg>",
                             std::string(", \"developerProfileId\": \"0123abcd-0000-4000-8000-00000000de01\","
                                         " \"appClusters\": ") +
                                 c.clusters}))
            << c.what << "\n"
            << sim_.output;
    }
    Launch(1);
    ASSERT_TRUE(WaitCount("cluster app list finds ", 1)) << sim_.output;
    // The second application reads what the first one wrote.
    ASSERT_TRUE(WaitCount("cluster app list wrote", 1)) << sim_.output;
    Launch(2);
    ASSERT_TRUE(WaitCount("cluster app lone name finds ", 1)) << sim_.output;
    EXPECT_NE(std::string::npos, sim_.output.find("cluster app list finds null")) << sim_.output;
    EXPECT_NE(std::string::npos, sim_.output.find("cluster app lone name finds list")) << sim_.output;
    EXPECT_EQ(std::string::npos, sim_.output.find("Cannot access requested cluster")) << sim_.output;
}

TEST_F(RunJsSim, DeclaredPermissionsAreGrantedAndUndeclaredOnesRefused) {
    std::string all = "[";
    for (const tGated& g : kGated) {
        all += std::string(all.size() > 1 ? ", " : "") + "\"" + g.permission + "\"";
    }
    all += "]";
    ASSERT_TRUE(Install({"0123abcd-0000-4000-8000-0000000e7a06", "Allowed", GatedScript(), "app", {}, all}));
    ASSERT_TRUE(Install({"0123abcd-0000-4000-8000-0000000e7a07", "Refused", GatedScript(), "app", {}, "[]"}));
    size_t mark = sim_.output.size();
    Launch(1);
    ASSERT_TRUE(QxSim_WaitForOutput(&sim_, "gated done", kWaitMs)) << sim_.output;
    std::string run = sim_.output.substr(mark);
    for (const tGated& g : kGated) {
        EXPECT_NE(std::string::npos, run.find(std::string("granted ") + g.permission + " yes")) << run;
    }
    EXPECT_EQ(std::string::npos, run.find("No permission to access the")) << run;

    mark = sim_.output.size();
    Launch(2);
    ASSERT_TRUE(WaitCount("gated done", 2)) << sim_.output;
    run = sim_.output.substr(mark);
    for (const tGated& g : kGated) {
        EXPECT_NE(std::string::npos, run.find(std::string("granted ") + g.permission + " no")) << run;
        if (g.refusal != nullptr) {
            EXPECT_NE(std::string::npos, run.find(g.refusal)) << run;
        }
    }
}

// The host path of a file the application wrote, once it is there.
std::string FindInRoot(QxSimProcess* sim, const std::string& name) {
    for (int waited = 0; waited < kWaitMs; waited += 50) {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(sim->root, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->path().filename() == name) return it->path().string();
        }
        QxSim_Drain(sim, 50);
    }
    return "";
}

// Integer-like property names travel as text keys both ways: a file the script
// writes reads back in Python's cbor2 with string keys, and one cbor2 writes
// reads in the script with the same names (the system python that python3-cbor2
// installs into).
TEST_F(RunJsSim, IntegerLikePropertyNamesRoundTripThroughCborFilesAsTextKeys) {
    const char* script =
        "var fs = require('fs');"
        " fs.writeFileSync('/private/data/keys.cbor', {1: 'a', 10: [1, 2], name: {0: true}}, 'cbor');"
        " console.log('fs back ' + JSON.stringify(fs.readFileSync('/private/data/keys.cbor', 'cbor')));"
        " var poll = setInterval(function () { if (!fs.existsSync('/private/data/given.cbor')) return;"
        "   clearInterval(poll);"
        "   console.log('given ' + JSON.stringify(fs.readFileSync('/private/data/given.cbor', 'cbor'))); }, 50);";
    ASSERT_TRUE(Install({"0123abcd-0000-4000-8000-0000000e7a08", "Keys", script}));
    Launch(1);
    ASSERT_TRUE(QxSim_WaitForOutput(&sim_, "fs back ", kWaitMs)) << sim_.output;
    EXPECT_NE(std::string::npos, sim_.output.find("fs back {\"1\":\"a\",\"10\":[1,2],\"name\":{\"0\":true}}"))
        << sim_.output;
    const std::string written = FindInRoot(&sim_, "keys.cbor");
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(
        "[('1', 'a'), ('10', [1, 2]), ('name', {'0': True})]\n",
        QxSim_RunHostCommand(
            "/usr/bin/python3 -c \"import cbor2, sys; print(sorted(cbor2.load(open(sys.argv[1], 'rb')).items()))\" " +
            written));
    const std::string given = std::filesystem::path(written).parent_path().string() + "/given.cbor";
    QxSim_RunHostCommand(
        "/usr/bin/python3 -c \"import cbor2, os, sys; t = sys.argv[1] + '.tmp';"
        " cbor2.dump({'7': 'seven', 'k': {'0': [None]}}, open(t, 'wb')); os.rename(t, sys.argv[1])\" " +
        given);
    ASSERT_TRUE(QxSim_WaitForOutput(&sim_, "given ", kWaitMs)) << sim_.output;
    EXPECT_NE(std::string::npos, sim_.output.find("given {\"7\":\"seven\",\"k\":{\"0\":[null]}}")) << sim_.output;
}

using Rgb = std::array<uint8_t, 3>;
const Rgb kBlue = {0, 0, 255};
const Rgb kGreen = {0, 255, 0};

// A full-screen view of one colour with its name written on it.
std::string ColourView(const std::string& root, const std::string& fill, const std::string& name) {
    return "<svg id=\"" + root +
           "\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
           "<rect x=\"0\" y=\"0\" width=\"336\" height=\"336\" fill=\"" +
           fill +
           "\"/>"
           "<text id=\"t\" x=\"168\" y=\"168\" fill=\"#FFFFFF\">" +
           name + "</text></svg>";
}

// An application of two views, blue "first" and green "second", over a red
// clock face, launched and shown on its second view.
class RunJsSimPages : public RunJsSim {
protected:
    void ShowTheSecondView() {
        // The daily schedules and the backlight's timeout stay out of the way.
        for (const char* line :
             {"settings sleep_s 0", "settings sleep 0", "settings aod_oh 0", "settings set backlight_delay 96 234"}) {
            ASSERT_NE(std::string::npos, Console(line).find("PASS")) << line;
        }
        tApp face = {"0123abcd-0000-4000-8000-00000000fac5", "RedFace", "var face = 1;", "clockface"};
        face.view = ColourView("face", "#FF0000", "");
        ASSERT_TRUE(Install(face));
        ASSERT_TRUE(WaitCount(" foregrounded", 1)) << sim_.output;
        // The script keeps the first beforeunload on the first view and lets the
        // others go; the listeners are set once the second view is on (a change of
        // view resets the document's listeners).
        const char* script =
            "var document = require('document'); var kept = false;"
            " function here() { var t = document.getElementById('t'); return t ? t.text : 'none'; }"
            " setTimeout(function () { document.location.assign('second.view').then(function () {"
            "   document.addEventListener('beforeunload', function (e) {"
            "     console.log('leaving ' + here() + '?');"
            "     if (here() === 'first' && !kept) { kept = true; e.preventDefault(); console.log('kept first'); } });"
            "   document.addEventListener('unload', function () { console.log('unloading ' + here()); });"
            "   console.log('second shown'); }); }, 200);";
        tApp app = {"0123abcd-0000-4000-8000-0000000e7a09",
                    "Pages",
                    script,
                    "app",
                    {{"resources/second.view", ColourView("root2", "#00FF00", "second")}}};
        app.view = ColourView("root", "#0000FF", "first");
        ASSERT_TRUE(Install(app));
        Console("gfx td 168 168");
        Console("gfx tu 168 168");
        Launch(2);
        ASSERT_TRUE(WaitCount("second shown", 1)) << sim_.output;
        std::vector<uint8_t> shot = ShotUntil("second", 168, 40, kGreen);
        ASSERT_FALSE(shot.empty());
        ASSERT_EQ(kGreen, QxSim_ScreenPixelAt(shot, 168, 40));
    }
};

// The back swipe from the screen's very left edge (x = 0), as the test console drags it:
// on the second view it pops back to the first, with beforeunload and unload;
// one that a beforeunload handler refuses keeps the view where it was, back in
// place and reachable by the next swipe; on the first view the application
// ends and the clock face is back.
TEST_F(RunJsSimPages, BackSwipePopsTheSecondViewThenEndsTheAppFromTheFirst) {
    ASSERT_NO_FATAL_FAILURE(ShowTheSecondView());
    std::vector<uint8_t> shot;

    const std::string swipe = "gfx csr 0 168 300";
    Console(swipe);
    ASSERT_TRUE(WaitCount("unloading second", 1)) << sim_.output;
    EXPECT_EQ(1u, Count(sim_.output, "leaving second?"));
    shot = ShotUntil("first", 168, 40, kBlue);
    ASSERT_FALSE(shot.empty());
    EXPECT_EQ(kBlue, QxSim_ScreenPixelAt(shot, 168, 40));
    EXPECT_EQ(kBlue, QxSim_ScreenPixelAt(shot, 30, 168)) << "the first view is where it was";

    Console(swipe);
    ASSERT_TRUE(WaitCount("kept first", 1)) << sim_.output;
    shot = ShotUntil("kept", 30, 168, kBlue);
    ASSERT_FALSE(shot.empty());
    EXPECT_EQ(kBlue, QxSim_ScreenPixelAt(shot, 30, 168)) << "the kept view slid back into place";
    EXPECT_EQ(kBlue, QxSim_ScreenPixelAt(shot, 168, 40));
    EXPECT_EQ(0u, Count(sim_.output, "unloading first"));

    Console(swipe);
    ASSERT_TRUE(WaitCount("unloading first", 1)) << sim_.output;
    // The application has ended: the launcher brings the clock face back, and
    // the markup in front is the system's own.
    ASSERT_TRUE(WaitCount(" foregrounded", 2)) << "the clock face is back\n" << sim_.output;
    const std::string dump = sim_.root + "/autotest-after.xml";
    Type("xml " + dump);
    // The dump is whole once its root closes.
    std::string front;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while ((front.size() < 7 || front.compare(front.size() - 7, 7, "</svg>\n") != 0) &&
           std::chrono::steady_clock::now() < deadline) {
        QxSim_Drain(&sim_, 50);
        std::ifstream in(dump);
        std::stringstream text;
        text << in.rdbuf();
        front = text.str();
    }
    EXPECT_NE(std::string::npos, front.find("id='switcher'")) << front;
    EXPECT_EQ(std::string::npos, front.find("text-buffer='first'")) << front;
    EXPECT_FALSE(QxSim_WaitExit(&sim_, 0)) << sim_.output;
}

// The same back swipe as a person drags it with the mouse in the window, from
// the window's very left edge: a real window under a virtual X server of the
// test's own, the drag put through the server's test extension, so it reaches
// the simulator as SDL's window events. The window is twice the display's
// size on that screen: window pixel (0, 336) is the display's (0, 168).
class RunJsSimWindow : public RunJsSimPages {
protected:
    void SetUp() override {
        // Xvfb is one of the packages ./sim installs; the helper is built with the tests.
        ASSERT_EQ(0, access("/usr/bin/Xvfb", X_OK));
        ASSERT_EQ(0, access(Drag().c_str(), X_OK)) << Drag();
        ASSERT_TRUE(QxSim_StartXServer(&xserver_)) << "the virtual X server did not start";
        display_ = xserver_.display;
        Start({}, {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11"});
    }
    static std::string Drag() { return QxTest_BuildDir() + "/tests/qx_x11_drag"; }
    std::string DragInWindow(int x0, int y0, int x1, int y1) {
        return QxSim_RunHostCommand("DISPLAY=" + display_ + " " + Drag() + " 'Quorix Simulator' " + std::to_string(x0) +
                                    " " + std::to_string(y0) + " " + std::to_string(x1) + " " + std::to_string(y1));
    }

    QxXServer xserver_;
    std::string display_;
};

TEST_F(RunJsSimWindow, AMouseDragFromTheWindowsLeftEdgeGoesBackToTheFirstView) {
    ASSERT_NO_FATAL_FAILURE(ShowTheSecondView());
    const std::string dragged = DragInWindow(0, 336, 600, 336);
    ASSERT_NE(std::string::npos, dragged.find("dragged")) << dragged;
    ASSERT_TRUE(WaitCount("unloading second", 1)) << sim_.output;
    const std::vector<uint8_t> shot = ShotUntil("first", 168, 40, kBlue);
    ASSERT_FALSE(shot.empty());
    EXPECT_EQ(kBlue, QxSim_ScreenPixelAt(shot, 168, 40));
    EXPECT_EQ(kBlue, QxSim_ScreenPixelAt(shot, 30, 168)) << "the first view is where it was";
}

// The application reads who it is: its own UUID and its build id (0x2a in the
// manifest) as sixteen hexadecimal digits.
TEST_F(RunJsSim, AppReadsItsOwnUuidAndBuildId) {
    ASSERT_TRUE(Install({"0123abcd-0000-4000-8000-0000000e7a0b", "Who",
                         "var me = require('tovane').me;"
                         " console.log('identity ' + me.applicationId + ' build ' + me.buildId); me.exit();"}));
    Launch(1);
    ASSERT_TRUE(WaitCount("identity ", 1)) << sim_.output;
    EXPECT_NE(std::string::npos,
              sim_.output.find("identity 0123abcd-0000-4000-8000-0000000e7a0b build 000000000000002a"))
        << sim_.output;
}

// A change of language relaunches the application in front, so that its
// script starts again with the texts of the new language.
TEST_F(RunJsSim, LanguageChangeRelaunchesTheAppInFront) {
    ASSERT_TRUE(Install({"0123abcd-0000-4000-8000-0000000e7a0d", "Lang", "console.log('lang start');"}));
    Launch(1);
    ASSERT_TRUE(WaitCount("lang start", 1)) << sim_.output;
    ASSERT_NE(std::string::npos, Console("apps locale fr_fr").find("*dat,PASS")) << sim_.output;
    EXPECT_TRUE(WaitCount("lang start", 2)) << sim_.output;
    EXPECT_EQ(std::string::npos, sim_.output.find("Failed to get app UUID for running app")) << sim_.output;
    EXPECT_FALSE(QxSim_WaitExit(&sim_, 0)) << sim_.output;
}

// The window closed (SDL turns SIGTERM into the window's quit) while the
// application in front is being relaunched, or once its new copy runs: the
// simulator ends with status 0, whichever moment its end meets the
// application's thread in, and no lock of the engine is destroyed under that
// thread.
TEST_F(RunJsSim, WindowClosedAsTheAppInFrontIsRelaunchedEndsTheSimulatorCleanly) {
    const struct {
        const char* what;
        size_t copies_up;  // copies that have printed before the window closes
    } cases[] = {{"as the relaunch starts", 1}, {"once the new copy runs", 2}};
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!first) {
            sim_ = QxSimProcess();
            Start();
        }
        first = false;
        ASSERT_TRUE(Install({"0123abcd-0000-4000-8000-0000000e7a14", "Again", "console.log('again up');"}));
        Launch(1);
        ASSERT_TRUE(WaitCount("again up", 1)) << sim_.output;
        Type("apps launch 1");
        ASSERT_TRUE(WaitCount("again up", c.copies_up)) << sim_.output;
        ASSERT_EQ(0, kill(sim_.pid, SIGTERM));
        ASSERT_TRUE(QxSim_WaitExit(&sim_, kWaitMs)) << sim_.output;
        EXPECT_EQ(0, sim_.status) << sim_.output;
        EXPECT_EQ(std::string::npos, sim_.output.find("pthread_mutex_destroy failed")) << sim_.output;
    }
}

// Each launch of an application makes a graphics context for its window
// (surfaces of the screen's size, shader programs); its end gives them back,
// so launching and ending an application over and over leaves the
// simulator's memory where it was. The first launches are left out: they fill
// the caches that every later launch reuses.
TEST_F(RunJsSim, LaunchingAndEndingAnAppManyTimesGivesItsGraphicsBack) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address checker holds freed blocks back from reuse, so the resident size only grows";
#endif
    // Each application runs on a thread of its own, and on a busy machine the
    // C library gives threads that meet in its heap new heaps of their own
    // (up to eight a processor), each keeping some memory: the resident size
    // then grows with the machine's load, not with what an end kept. Two
    // heaps keep the measure to the simulator's own.
    Restart({"--headless"}, {"MALLOC_ARENA_MAX=2"});
    ASSERT_TRUE(Install({"0123abcd-0000-4000-8000-0000000e7a0c", "Again",
                         "console.log('again up'); setTimeout(function () { require('tovane').me.exit(); }, 100);"}));
    constexpr size_t kSettle = 3;
    constexpr size_t kRuns = 15;
    uint64_t settled_kb = 0;
    for (size_t run = 1; run <= kRuns; ++run) {
        Launch(1);
        ASSERT_TRUE(WaitCount("again up", run)) << sim_.output;
        // The end of the application reaches the service supervisor, which
        // says that it was none of its own.
        ASSERT_TRUE(WaitCount("proc_id 1 is not a JS service", run)) << sim_.output;
        if (run == kSettle) {
            settled_kb = StatusKb(sim_.pid, "VmRSS:");
        }
    }
    const uint64_t end_kb = StatusKb(sim_.pid, "VmRSS:");
    // An end that kept them held 6 MB for every launch.
    EXPECT_LT(end_kb, settled_kb + (kRuns - kSettle) * 2 * 1024) << "from " << settled_kb << " kB";
    EXPECT_FALSE(QxSim_WaitExit(&sim_, 0)) << sim_.output;
}

// The next application's context is made ahead while the simulator rests, at
// start-up and after each application's end, and a launch takes it; every
// launch gets a context of its own: nothing an application left in its global,
// in the built-ins or in the system's API objects reaches the next one, and its
// timers end with it.
TEST_F(RunJsSim, EachLaunchTakesAFreshContextMadeAheadAndSeesNothingOfTheLastApp) {
    const char kMadeAhead[] = "JS context made ahead for API 8.2.0";
    const char kTaken[] = "Context made ahead taken";
    ASSERT_TRUE(Install({"0123abcd-0000-4000-8000-0000000e7a15", "Fresh",
                         "console.log('fresh left ' + typeof leftover + ' ' + typeof Array.prototype.left + ' ' +"
                         " typeof console.left + ' ' + typeof Event.prototype.left);"
                         " leftover = 1; Array.prototype.left = 1; console.left = 1; Event.prototype.left = 1;"
                         " setInterval(function () { console.log('old tick'); }, 20);"
                         " setTimeout(function () { require('tovane').me.exit(); }, 200);"}));
    constexpr size_t kRuns = 3;
    for (size_t run = 1; run <= kRuns; ++run) {
        SCOPED_TRACE(run);
        // Made at start-up, then after each end.
        ASSERT_TRUE(WaitCount(kMadeAhead, run)) << sim_.output;
        const size_t mark = sim_.output.size();
        Launch(1);
        ASSERT_TRUE(WaitCount("fresh left ", run)) << sim_.output;
        ASSERT_TRUE(WaitCount("proc_id 1 is not a JS service", run)) << sim_.output;
        const std::string out = sim_.output.substr(mark);
        EXPECT_NE(std::string::npos, out.find("fresh left undefined undefined undefined undefined")) << out;
        EXPECT_NE(std::string::npos, out.find(kTaken)) << out;
        EXPECT_NE(std::string::npos, out.find("old tick")) << out;
    }
    EXPECT_EQ(kRuns, Count(sim_.output, kTaken)) << sim_.output;
    // Ticks of an ended copy never follow its end.
    const size_t last_end = sim_.output.rfind("proc_id 1 is not a JS service");
    ASSERT_TRUE(WaitCount(kMadeAhead, kRuns + 1)) << sim_.output;
    // After each end the standby read the ended application's main script
    // ahead, the likeliest next; at start-up there was none to read.
    EXPECT_EQ(kRuns, Count(sim_.output, "main script read ahead: ./index.js")) << sim_.output;
    EXPECT_EQ(std::string::npos, sim_.output.find("old tick", last_end)) << sim_.output.substr(last_end);
    EXPECT_FALSE(QxSim_WaitExit(&sim_, 0)) << sim_.output;
}

// An application's main script deleted or changed on the host after a launch
// compiled it, and launched again from the context made ahead with that script
// read ahead: a deleted script's launch says it is not found and runs nothing
// of the old text, its snapshot kept; a script changed to text of the same
// length, no newer than its snapshot, is compiled again and its new text runs.
TEST_F(RunJsSim, AMainScriptDeletedOrChangedOnTheHostIsNeverRunFromItsOldSnapshot) {
    const struct {
        const char* what;
        bool removed;  // else rewritten
        const char* wanted;
        const char* compiled;  // the creation's outcome
    } cases[] = {
        {"deleted", true, "Unhandled exception: Error: ./index.js not found", "Failed to create new snapshot"},
        {"changed", false, "snap runs v2", "Snapshot saved: /mnt/cache/index.js.snapshot"},
    };
    // The application ends itself, so that the standby reads its script ahead.
    const auto script = [](const char* version) {
        return std::string("console.log('snap runs ") + version +
               "'); setTimeout(function () { require('tovane').me.exit(); }, 100);";
    };
    const auto bytes = [](const std::filesystem::path& path) {
        std::ostringstream text;
        text << std::ifstream(path, std::ios::binary).rdbuf();
        return text.str();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != &cases[0]) Restart();
        ASSERT_TRUE(Install({"0123abcd-0000-4000-8000-0000000e7a41", "Snap", script("v1")}));
        Launch(1);
        ASSERT_TRUE(WaitCount("snap runs v1", 1)) << sim_.output;
        ASSERT_TRUE(WaitCount("proc_id 1 is not a JS service", 1)) << sim_.output;
        ASSERT_TRUE(WaitCount("main script read ahead: ./index.js", 1)) << sim_.output;
        const std::filesystem::path assets = std::filesystem::path(sim_.root) / "Contents" / "apps" / "1" / "assets";
        const std::filesystem::path main = assets / "index.js";
        const std::filesystem::path snapshot = assets / "cache" / "index.js.snapshot";
        ASSERT_TRUE(std::filesystem::exists(main)) << main;
        ASSERT_TRUE(std::filesystem::exists(snapshot)) << snapshot;
        const std::string made = bytes(snapshot);
        if (c.removed) {
            ASSERT_TRUE(std::filesystem::remove(main));
        } else {
            std::ofstream(main, std::ios::binary | std::ios::trunc) << script("v2");
            std::filesystem::last_write_time(main, std::filesystem::last_write_time(snapshot) - std::chrono::hours(1));
        }

        const size_t mark = sim_.output.size();
        Launch(1);
        ASSERT_TRUE(QxSim_WaitForOutput(&sim_, c.wanted, kWaitMs)) << sim_.output.substr(mark);
        ASSERT_TRUE(QxSim_WaitForOutput(&sim_, c.compiled, kWaitMs)) << sim_.output.substr(mark);
        const std::string out = sim_.output.substr(mark);
        EXPECT_NE(std::string::npos, out.find("Context made ahead taken")) << out;
        EXPECT_NE(std::string::npos, out.find("Snapshot outdated, creating new snapshot...")) << out;
        EXPECT_EQ(std::string::npos, out.find("Snapshot found:")) << out;
        EXPECT_EQ(std::string::npos, out.find("snap runs v1")) << out;
        if (c.removed) {
            EXPECT_EQ(made, bytes(snapshot));
        }
        EXPECT_FALSE(QxSim_WaitExit(&sim_, 0)) << sim_.output;
    }
}

// An application whose manifest gives no screen size runs in a 300 by 300
// viewport scaled up to the display. A tap lands on the element that the
// display shows under the finger, and the event carries the point in the
// view's own units: the square at 150..250 in the view covers 168..280 on
// the display.
TEST_F(RunJsSim, TapInACompatibilityViewHitsTheElementDrawnUnderTheFinger) {
    // The backlight stays on: a touch that wakes a dark display goes no further.
    ASSERT_NE(std::string::npos, Console("settings set backlight_delay 96 234").find("PASS"));
    tApp app = {"0123abcd-0000-4000-8000-0000000e7a0e", "Scaled",
                "require('document').getElementById('sq').onclick ="
                " function (e) { console.log('square tapped at ' + e.screenX + ',' + e.screenY); };"
                " console.log('scaled up');"};
    app.view =
        "<svg id=\"root\"><rect x=\"0\" y=\"0\" width=\"300\" height=\"300\" fill=\"#000000\"/>"
        "<rect id=\"sq\" pointer-events=\"visible\" x=\"150\" y=\"150\" width=\"100\" height=\"100\""
        " fill=\"#00FF00\"/></svg>";
    ASSERT_TRUE(Install(app));
    Launch(1);
    ASSERT_TRUE(WaitCount("scaled up", 1)) << sim_.output;
    // Just outside the drawn square on both sides, where the view's units
    // (142 and 254) would also be read as inside a square left unscaled.
    struct Tap {
        int x, y;
        const char* heard;  // the click line, or null for none
    } taps[] = {{160, 160, nullptr}, {285, 285, nullptr}, {200, 200, "square tapped at 178,178"}};
    auto drawn = [](const Tap& tap) { return tap.heard != nullptr ? kGreen : Rgb{0, 0, 0}; };
    // The screen the launch settles on: the launch tile's square grows over the
    // application for a frame or two, so the square's pixel alone says nothing
    // of the points around it.
    const std::vector<uint8_t> shot = QxSim_TakeSettledScreen(
        &sim_, sim_.root + "/scaled",
        [&](const std::vector<uint8_t>& p) {
            for (const Tap& tap : taps) {
                if (QxSim_ScreenPixelAt(p, tap.x, tap.y) != drawn(tap)) return false;
            }
            return true;
        },
        kShotTries, kWaitMs);
    ASSERT_FALSE(shot.empty());
    for (const Tap& tap : taps) {
        SCOPED_TRACE(std::to_string(tap.x) + "," + std::to_string(tap.y));
        EXPECT_EQ(drawn(tap), QxSim_ScreenPixelAt(shot, tap.x, tap.y));
        const size_t mark = sim_.output.size();
        Console("gfx td " + std::to_string(tap.x) + " " + std::to_string(tap.y));
        Console("gfx tu " + std::to_string(tap.x) + " " + std::to_string(tap.y));
        if (tap.heard != nullptr) {
            EXPECT_NE(std::string::npos, After(mark, tap.heard).find(tap.heard)) << sim_.output.substr(mark);
        }
    }
    // The square heard exactly the one tap on it.
    EXPECT_EQ(1u, Count(sim_.output, "square tapped at")) << sim_.output;
}

// The simulator with its control server, whose port the start-up line names.
class RunJsSimControl : public RunJsSim {
protected:
    void SetUp() override {
        Start({"--simulator-control-port", "0"});
        const char starting[] = "Simulator control server starting on 127.0.0.1:";
        ASSERT_TRUE(QxSim_WaitForOutput(&sim_, starting, kStartMs)) << sim_.output;
        port_ = atoi(sim_.output.c_str() + sim_.output.find(starting) + sizeof(starting) - 1);
        ASSERT_GT(port_, 0);
    }

    // Runs the companion beside the simulator, whose output is read meanwhile
    // so that it never waits on a full pipe; the companion's output.
    std::string RunCompanion(int answers, const std::vector<std::string>& messages) {
        std::string command = "/usr/bin/python3 " + QxTest_SourceDir() + "/apps/runjs/tests/companion_peer.py " +
                              std::to_string(port_) + " " + std::to_string(answers);
        for (const std::string& m : messages) command += " '" + m + "'";
        std::atomic<bool> done{false};
        std::string out;
        std::thread peer([&] {
            out = QxSim_RunHostCommand(command);
            done = true;
        });
        while (!done) QxSim_Drain(&sim_, 50);
        peer.join();
        return out;
    }

    int port_ = 0;
};

// An application that takes 5 MB in two buffers from a timer and then only
// holds them is stopped out of memory at once, whether it goes on to read its
// memory figure or stays quiet from then on, and the control client hears the
// reason.
TEST_F(RunJsSimControl, BuffersTakenInATimerAndHeldEndTheAppWithItsReason) {
    QxWsRelay client;
    ASSERT_TRUE(client.StartClient("ws://127.0.0.1:" + std::to_string(port_) + "/"));
    ASSERT_FALSE(client.WaitEvent("open").empty());
    const struct {
        const char* what;
        const char* uuid;
        const char* name;   // of the files "<name>.ready" and "<name>.go"
        const char* after;  // what the timer does once it holds the buffers
    } cases[] = {
        {"reads its figure", "0123abcd-0000-4000-8000-0000000e7a12", "reader",
         "console.log('holder reads ' + require('system').memory.js.used);"},
        {"stays quiet", "0123abcd-0000-4000-8000-0000000e7a13", "quiet", "clearInterval(poll);"},
    };
    for (const auto& c : cases) {
        const std::string name = c.name;
        // The buffers are taken once the test has made the file "go" beside
        // the application's "ready", so that the memory is measured before.
        const std::string script = "var fs = require('fs'); var held = null; fs.writeFileSync('/private/data/" + name +
                                   ".ready', 'x', 'ascii'); console.log('" + name +
                                   " up');"
                                   " var poll = setInterval(function () {"
                                   "   if (held !== null) { console.log('" +
                                   name +
                                   " still runs'); return; }"
                                   "   if (!fs.existsSync('/private/data/" +
                                   name +
                                   ".go')) return;"
                                   "   held = [new ArrayBuffer(1 << 20), new ArrayBuffer(4 << 20)]; " +
                                   c.after + " }, 20);";
        ASSERT_TRUE(Install({c.uuid, name, script}));
    }
    int local_id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = c.name;
        Launch(++local_id);
        ASSERT_TRUE(WaitCount(name + " up", 1)) << sim_.output;
        const std::string ready = FindRunFile(sim_.root, name + ".ready");
        ASSERT_FALSE(ready.empty()) << "no ready file under " << sim_.root;
        const uint64_t before_kb = PeakBaselineKb(sim_.pid);
        std::ofstream(std::filesystem::path(ready).parent_path() / (name + ".go")) << "go";
        std::string heard;
        for (int tries = 0; tries < 600 && heard.empty(); ++tries) {
            QxSim_Drain(&sim_, 10);
            const std::string line = client.WaitFor(
                [&](const std::string& l) {
                    const std::string text = QxWsRelay::Field(l, "text");
                    return QxWsRelay::Field(text, "method") == "app.status" && text.find(c.uuid) != std::string::npos &&
                           QxWsRelay::Field(QxWsRelay::Field(text, "params"), "status") == "terminated_forcefully";
                },
                100);
            heard = QxWsRelay::Field(line, "text");
        }
        ASSERT_FALSE(heard.empty()) << sim_.output;
        EXPECT_EQ("ERROR_JS_OUT_OF_MEMORY",
                  QxWsRelay::Field(QxWsRelay::Field(QxWsRelay::Field(heard, "params"), "details"), "reason"))
            << heard;
        EXPECT_TRUE(WaitCount(kOutOfMemory, local_id)) << sim_.output;
        EXPECT_EQ(std::string::npos, sim_.output.find(name + " still runs")) << sim_.output;
        EXPECT_EQ(std::string::npos, sim_.output.find("holder reads")) << "the reading is where it ends";
        EXPECT_LT(StatusKb(sim_.pid, "VmHWM:"), before_kb + 16 * 1024) << "from " << before_kb << " kB";
    }
}

// A companion on the phone's side, with its own CBOR (Python's cbor2), sends
// the application messages over the control server's messaging: one with an
// integer key, which the runtime refuses and reports, and one it decodes; the
// application's answer, encoded by the runtime, reads back in cbor2 with text
// keys (integer-like ones included), numbers, bytes, null and booleans as sent.
TEST_F(RunJsSimControl, CompanionMessagesRoundTripThroughCborBothWays) {
    ASSERT_NE(std::string::npos, Console("settings set backlight_delay 96 234").find("PASS"));
    const char* script =
        "var peer = require('messaging').peerSocket;"
        " peer.onopen = function () { console.log('socket open'); };"
        " peer.onmessage = function (e) { var d = e.data; console.log('got ' + JSON.stringify(d));"
        "   peer.send({1: 'one', keys: Object.keys(d), doubled: d.list.map(function (x) { return x * 2; }),"
        "              name: d.name + '!', raw: new Uint8Array(d.raw).reverse(), nested: {ok: true, none: null},"
        "              half: 0.5, neg: -17, big: 4294967296}); };"
        " console.log('echo ready');";
    ASSERT_TRUE(Install({"0123abcd-0000-4000-8000-0000000e7a0a", "Echo", script}));
    Launch(1);
    // The script has run once it says so; the switcher's "Launch complete" line
    // is not waited for, as a launch that comes to the front before its next
    // frame never logs it.
    ASSERT_TRUE(WaitCount("echo ready", 1)) << sim_.output;
    const std::string out = RunCompanion(1, {"{7: \"an integer key\"}",
                                             "{\"name\": \"watch\", \"list\": [1, 2, 3], \"7\": \"seven\", "
                                             "\"raw\": b\"\\x01\\x02\\x03\"}"});
    EXPECT_EQ(3u, Count(out, " null\n")) << "the session and both messages were taken\n" << out;
    EXPECT_NE(std::string::npos,
              out.find("answer {'1': 'one', 'keys': ['7', 'name', 'list', 'raw'], 'doubled': [2, 4, 6], "
                       "'name': 'watch!', 'raw': b'\\x03\\x02\\x01', 'nested': {'ok': True, 'none': None}, "
                       "'half': 0.5, 'neg': -17, 'big': 4294967296}\n"))
        << out << sim_.output;
    EXPECT_EQ(1u, Count(sim_.output, "socket open"));
    EXPECT_NE(std::string::npos, sim_.output.find("Failed to deserialize CBOR buf of len: 17, err: 8")) << sim_.output;
    EXPECT_EQ(1u, Count(sim_.output, "got {")) << "only the message it could read reached the script";
    EXPECT_NE(std::string::npos, sim_.output.find("got {\"7\":\"seven\",\"name\":\"watch\",\"list\":[1,2,3],"))
        << sim_.output;
}

}  // namespace
