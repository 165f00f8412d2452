// The runtime on a full JavaScript context: script loading through snapshots,
// require and the module table, the console and unhandled errors, the resources
// and i18n modules, the numbers' toLocaleString and the permission check.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_crypto_sim.h"
#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api.h"
#include "qx_libs/plumojs/src/api/qx_js_api_console.h"
#include "qx_libs/plumojs/src/api/qx_js_api_exec.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_console.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_small.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_permissions.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "tests/support/qx_test_js_env.h"
#include "tests/support/qx_test_string_table.h"

namespace {

// Runs scripts in complete JavaScript contexts and checks what they leave behind: globals read
// back with Eval, log lines, console and trace calls, annotations and snapshot files. Observers
// set by the fixture append to the vectors below, and Start empties these once the context is
// made, so a test sees what happened since its last Start. Launch starts a context and runs the
// main script; given an empty text it uses the source and snapshot already on disk. Files outlive
// contexts, which is how one launch affects the next, and SetNewerThan fixes their ages where the
// order matters. Stop must come between two launches.
struct tBridgeLine {
    uint32_t kind;
    std::string source;
    int32_t line;
    std::string text;
};

std::vector<std::string> g_lines;  // host log lines
std::vector<tBridgeLine> g_bridge;
std::vector<std::string> g_traces;
// Type and subtype of each annotation, in the order they came; Count looks for a pair.
std::vector<std::pair<uint8_t, uint16_t>> g_annotations;

void prv_line(uint32_t, const char* line) { g_lines.push_back(line); }
eQxStatus prv_console_at(uint32_t kind, const char* source, int32_t line, int32_t, const char* text) {
    // A null source is stored as an empty text, since a std::string cannot be built from null.
    g_bridge.push_back({kind, source != nullptr ? source : "", line, text});
    return kqx_ok;
}
eQxStatus prv_trace(uint32_t kind, const char* text, uint64_t, char* const*, const uint32_t*, const uint32_t*) {
    // Kind and text are joined, so kind 2 with "boom" is stored as "2:boom". The frames are not
    // kept.
    g_traces.push_back(std::to_string(kind) + ":" + text);
    return kqx_ok;
}
int32_t prv_bridge_state() { return 4; }
// The hooks are set by position, so a null holds the place of each one left out.
const tQxPlumoportHostHooks kHooks = {nullptr, nullptr, nullptr, prv_bridge_state, nullptr, prv_console_at, prv_trace};
void prv_annotation(uint8_t type, uint16_t subtype, const uint8_t*, uint8_t) {
    g_annotations.push_back({type, subtype});
}

// A file that cannot be opened reads as an empty string, so callers that need content check the
// size.
std::string ReadHost(const std::string& path) {
    std::ifstream f(QxTestJsEnv_HostPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}
void WriteHost(const std::string& path, const std::string& bytes) {
    std::ofstream f(QxTestJsEnv_HostPath(path), std::ios::binary | std::ios::trunc);
    // The length comes from the string, so zero bytes within a snapshot are written like the
    // others.
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
// Makes path's modification time seconds later than other's, whatever the clock says.
void SetNewerThan(const std::string& path, const std::string& other, time_t seconds) {
    struct stat st {};
    ASSERT_EQ(0, stat(QxTestJsEnv_HostPath(other).c_str(), &st)) << other;
    // Counted from the other file's time in whole seconds: with 300, path ends up exactly five
    // minutes newer however quickly both were written.
    const time_t when = st.st_mtime + seconds;
    struct utimbuf t = {when, when};
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(0, utime(QxTestJsEnv_HostPath(path).c_str(), &t)) << path;
}

class JsRuntime : public ::testing::Test {
protected:
    void SetUp() override {
        QxTestJsEnv_Init();
        g_lines.clear();
        g_bridge.clear();
        g_traces.clear();
        g_annotations.clear();
        // The observers are in place before any context exists, so nothing a context reports is
        // missed.
        Qx_Plumoport_SetHostHooks(&kHooks);
        Qx_Plumoport_Console_SetLineObserver(prv_line);
        Qx_Plumoport_SetAnnotationObserver(prv_annotation);
        // The result is ignored because the folder may already exist.
        mkdir(QxTestJsEnv_HostPath("/mnt/assets/lib").c_str(), 0755);
        mkdir(QxTestJsEnv_HostPath("/mnt/cache").c_str(), 0755);
        // A snapshot from an earlier test would run instead of the compile a test expects. The
        // names are paths with each slash turned into '#'.
        for (const char* name : {"index.js.snapshot", ".#.#lib#a.js.snapshot", ".#.#lib#.#b.js.snapshot"}) {
            remove(QxTestJsEnv_HostPath(std::string("/mnt/cache/") + name).c_str());
        }
    }
    void TearDown() override {
        // The context ends while the observers are still set; only then are they withdrawn.
        Stop();
        Qx_Plumoport_SetAnnotationObserver(nullptr);
        Qx_Plumoport_Console_SetLineObserver(nullptr);
        Qx_Plumoport_SetHostHooks(nullptr);
    }
    void Start(tQxJsApiVersion version = {8, 2, 0, ""}, bool service = false, void* glue = nullptr) {
        tQxJContextOptions options = {};
        options.glue_context = glue;
        options.api_version = version;
        options.service = service ? 1 : 0;
        options.main_script_path = strdup("./index.js");
        ASSERT_EQ(kqx_ok, Qx_JContext_Create(&options));
        running_ = true;
        // What the creation itself logged is dropped, so that Count(1, 2), for example, counts the
        // test's own compiles and not the context's.
        g_lines.clear();
        g_bridge.clear();
        g_traces.clear();
        g_annotations.clear();
    }
    void Stop() {
        // Makes a second call harmless: tests stop their context themselves and TearDown stops
        // again.
        if (running_) {
            Qx_JContext_Destroy();
            running_ = false;
        }
    }
    // Starts, runs the main script and stops again: one launch.
    void Launch(const std::string& main) {
        if (!main.empty()) {
            // A new script: its snapshot may be from the same second (not older).
            QxTestJsEnv_WriteFile("/mnt/assets/index.js", main);
            remove(QxTestJsEnv_HostPath("/mnt/cache/index.js.snapshot").c_str());
        }
        Start();
        // Nothing is returned here: a script that fails shows up in g_lines and in the globals it
        // did not set.
        Qx_JsAPI_RunMainScript();
    }
    std::string Eval(const char* source) { return QxTestJsEnv_Eval(source); }
    // The whole line must match, its line end included. Tests search g_lines themselves where a
    // line carries a position or a time.
    bool Saw(const std::string& line) const { return std::find(g_lines.begin(), g_lines.end(), line) != g_lines.end(); }
    uint32_t Count(uint8_t type, uint16_t subtype) const {
        return static_cast<uint32_t>(
            std::count(g_annotations.begin(), g_annotations.end(), std::make_pair(type, subtype)));
    }
    bool running_ = false;
};

// ---- snapshots ----

TEST_F(JsRuntime, FirstLaunchCompilesTheSecondRunsTheSnapshotANewerSourceCompilesAgain) {
    // The script counts its own runs, so compiling, saving and then running again within one
    // launch would give 2.
    Launch("var ran = (typeof ran === 'number' ? ran : 0) + 1;");
    EXPECT_TRUE(Saw("No snapshot found, creating new snapshot...\n"));
    EXPECT_TRUE(Saw("Snapshot saved: /mnt/cache/index.js.snapshot\n"));
    EXPECT_EQ(1u, Count(1, 2));  // compiled once
    EXPECT_EQ("1", Eval("ran"));
    std::string first = ReadHost("/mnt/cache/index.js.snapshot");
    ASSERT_GT(first.size(), kQxSnapshotHeaderSize);
    // The snapshot starts with the word 3, low byte first. The length is given because the text
    // would otherwise end at its first zero byte.
    EXPECT_EQ(std::string("\x03\x00\x00\x00", 4), first.substr(0, 4));
    Stop();

    Launch("");
    EXPECT_TRUE(Saw("Snapshot found: /mnt/cache/index.js.snapshot\n"));
    EXPECT_EQ(0u, Count(1, 2));  // nothing compiled
    EXPECT_EQ(1u, Count(1, 3));
    EXPECT_EQ(1u, Count(1, 1));
    EXPECT_EQ("1", Eval("ran"));
    Stop();

    QxTestJsEnv_WriteFile("/mnt/assets/index.js", "var ran = 40;");
    // Now older than its source, the snapshot is outdated by age alone.
    SetNewerThan("/mnt/assets/index.js", "/mnt/cache/index.js.snapshot", 100);
    Launch("");
    EXPECT_TRUE(Saw("Snapshot outdated, creating new snapshot...\n"));
    EXPECT_EQ("40", Eval("ran"));
    Stop();

    // Changed within the same second as its snapshot: not older, but other text.
    QxTestJsEnv_WriteFile("/mnt/assets/index.js", "var ran = 41;");
    // With the snapshot 300 seconds newer, age cannot make it outdated. The two sources also have
    // the same length, so only their content tells them apart.
    SetNewerThan("/mnt/cache/index.js.snapshot", "/mnt/assets/index.js", 300);
    Launch("");
    EXPECT_TRUE(Saw("Snapshot outdated, creating new snapshot...\n"));
    EXPECT_EQ("41", Eval("ran"));
}

// A launch after another on the same thread starts as the first one did: the
// runtime's globals and modules in place, nothing of the last application.
TEST_F(JsRuntime, ALaunchAfterAnotherStartsWithTheRuntimesGlobalsAndNoneOfTheLastApps) {
    // The global's names, as a count and their text's length, then the rest.
    static const char kFirstSight[] =
        "var n = Object.getOwnPropertyNames(globalThis); n.length + ':' + n.sort().join().length + '|' +"
        " typeof require + typeof console.log + typeof setTimeout + '|' + (5).toLocaleString() + '|' +"
        " Object.keys(Object.prototype).length + '|' + [3].map(function (x) { return x + 1; })";
    Start();
    // The variable n is itself a global, created before the text runs, so it is counted alike in
    // each context. The last parts, 5, 0 and 4, need the built-in toLocaleString, Object.prototype
    // and Array map unchanged.
    const std::string first = Eval(kFirstSight);
    EXPECT_NE(std::string::npos, first.find("|functionfunctionfunction|5|0|4")) << first;
    Stop();

    Launch(
        "var leftover = require('clock'); globalThis.extra = 1; Object.prototype.polluted = 1;"
        " Number.prototype.toLocaleString = function () { return 'mine'; };"
        " Array.prototype.map = null; console.log = null; require = null;");
    // Clearing require is the script's last statement, so this shows that all the damage before it
    // was done.
    EXPECT_EQ("null", Eval("String(require)"));
    Stop();

    // The next launch, as it finds its global before and after its main script,
    // compiled and then from its snapshot.
    for (const char* main : {"var other = 2;", ""}) {
        SCOPED_TRACE(*main != '\0' ? "compiled" : "from its snapshot");
        if (*main != '\0') {
            QxTestJsEnv_WriteFile("/mnt/assets/index.js", main);
            remove(QxTestJsEnv_HostPath("/mnt/cache/index.js.snapshot").c_str());
        }
        Start();
        // Compared before the main script runs, since its own variable would add a name to the
        // global.
        EXPECT_EQ(first, Eval(kFirstSight));
        Qx_JsAPI_RunMainScript();
        EXPECT_EQ("undefined undefined 2", Eval("typeof leftover + ' ' + typeof extra + ' ' + other"));
        // The last application set require to null; here it works again and its modules are still
        // loaded once.
        EXPECT_EQ("true", Eval("require('clock') === require('clock')"));
        Stop();
    }
}

// ---- contexts made ahead ----

tQxJContextWarmStats WarmStats() {
    // The counters run on from one context to the next, so tests compare two readings instead of
    // expecting fixed numbers.
    tQxJContextWarmStats stats = {};
    Qx_JContext_GetWarmStats(&stats);
    return stats;
}

// A launch takes the context made ahead only for what it was made for: an
// application of exactly its API version. Anything else ends it and gets a
// context built for itself, with its own version's API.
TEST_F(JsRuntime, ALaunchTakesTheContextMadeAheadOnlyForItsVersionAndNotForAService) {
    // The API a context has: its global's names, and what the versions gate.
    static const char kApi[] =
        "var n = Object.getOwnPropertyNames(globalThis).sort(); n.length + ':' + n.join() + '|' +"
        " typeof document + typeof requestAnimationFrame";
    // Each row prepares a context for one version and launches another or the same. Only the two
    // rows with equal versions and no service expect it to be taken; 8.2 against 8.1 already
    // differs too much.
    const struct {
        const char* what;
        tQxJsApiVersion ahead;
        tQxJsApiVersion launch;
        bool service;
        bool taken;
    } cases[] = {
        {"same version", {8, 2, 0, ""}, {8, 2, 0, ""}, false, true},
        {"older application", {8, 2, 0, ""}, {1, 2, 3, ""}, false, false},
        {"newer one than made", {5, 1, 0, ""}, {7, 1, 0, ""}, false, false},
        {"another minor version", {8, 2, 0, ""}, {8, 1, 0, ""}, false, false},
        {"made for an old one", {1, 2, 3, ""}, {1, 2, 3, ""}, false, true},
        {"a service", {8, 2, 0, ""}, {8, 2, 0, ""}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The reference: the same launch with nothing prepared. Taken or not, the context made
        // ahead must lead to this same API.
        Start(c.launch, c.service);
        const std::string built_here = Eval(kApi);
        Stop();
        // Read after the reference launch, so the differences below belong to this case alone.
        const tQxJContextWarmStats before = WarmStats();
        ASSERT_EQ(kqx_ok, Qx_JContext_Prepare(&c.ahead));
        EXPECT_TRUE(Qx_JContext_HasPrepared());
        // Made ahead, it is not the thread's context until a launch takes it.
        EXPECT_EQ(nullptr, Qx_Plumoport_GetContext());
        EXPECT_EQ(static_cast<uint32_t>(kqx_plumojs_state_none), Qx_JContext_GetState());
        Start(c.launch, c.service);
        const tQxJContextWarmStats after = WarmStats();
        EXPECT_FALSE(Qx_JContext_HasPrepared());
        EXPECT_EQ(before.made_ahead + 1, after.made_ahead);
        // A prepared context ends in one of two counts: taken if the launch used it, discarded if
        // not.
        EXPECT_EQ(before.taken + (c.taken ? 1 : 0), after.taken);
        EXPECT_EQ(before.discarded + (c.taken ? 0 : 1), after.discarded);
        EXPECT_EQ(static_cast<uint32_t>(kqx_plumojs_state_running), Qx_JContext_GetState());
        EXPECT_EQ(built_here, Eval(kApi));
        tQxJsHeapStats stats = {};
        Qx_JsEngine_GetHeapStats(&stats);
        // The budget follows the process kind and version of the launch, also in a context that
        // was made ahead. The size is given in kilobytes, hence the factor of 1024.
        EXPECT_EQ(
            Qx_JContext_HeapSizeKb(c.service ? kqx_plumoport_process_service : kqx_plumoport_process_app, &c.launch) *
                1024u,
            stats.budget);
        Stop();
    }
    // One at a time, and only on a thread with no context.
    const tQxJsApiVersion current = {8, 2, 0, ""};
    Start();
    // Refused while a context is running on the thread.
    EXPECT_EQ(kqx_busy, Qx_JContext_Prepare(&current));
    Stop();
    const tQxJsApiVersion unknown = {9, 0, 0, ""};
    EXPECT_EQ(kqx_invalid_param, Qx_JContext_Prepare(&unknown));
    ASSERT_EQ(kqx_ok, Qx_JContext_Prepare(&current));
    // A second request while one is held succeeds without adding another: a single discard
    // afterwards leaves none.
    EXPECT_EQ(kqx_ok, Qx_JContext_Prepare(&current));
    Qx_JContext_DiscardPrepared();
    EXPECT_FALSE(Qx_JContext_HasPrepared());
    // Discarding with nothing prepared is allowed.
    Qx_JContext_DiscardPrepared();
}

// The main script's snapshot read, checked and decoded ahead runs at the
// launch only while both files hold exactly the bytes read ahead: a source
// rewritten with text of the same length in the same second, or a snapshot
// damaged after the read, is found at the launch as without a read-ahead.
TEST_F(JsRuntime, ASnapshotReadAheadServesTheLaunchOnlyWhileBothFilesHoldItsBytes) {
    const tQxJsApiVersion current = {8, 2, 0, ""};
    // The change of each row happens between the read-ahead and the launch. The line is what the
    // launch must log, and ran tells which source text was executed.
    const struct {
        const char* what;
        const char* ahead_for;
        std::function<void()> change;
        const char* line;
        const char* ran;
    } cases[] = {
        {"nothing changed", "./index.js", [] {}, "Snapshot found: /mnt/cache/index.js.snapshot\n", "old"},
        {"another main script read ahead", "./other.js", [] {}, "Snapshot found: /mnt/cache/index.js.snapshot\n",
         "old"},
        {"source rewritten, same length and not newer", "./index.js",
         [] {
             // 'new' and 'old' have the same length, and the snapshot is then made newer, so
             // neither size nor age gives the change away.
             QxTestJsEnv_WriteFile("/mnt/assets/index.js", "var ran = 'new';");
             SetNewerThan("/mnt/cache/index.js.snapshot", "/mnt/assets/index.js", 300);
         },
         "Snapshot outdated, creating new snapshot...\n", "new"},
        {"source touched newer", "./index.js",
         [] { SetNewerThan("/mnt/assets/index.js", "/mnt/cache/index.js.snapshot", 100); },
         "Snapshot outdated, creating new snapshot...\n", "old"},
        {"snapshot cut short", "./index.js",
         [] { WriteHost("/mnt/cache/index.js.snapshot", std::string("\x03\0\0", 3)); },
         "Snapshot format outdated/corrupt, creating new snapshot...\n", "old"},
        {"snapshot removed", "./index.js", [] { remove(QxTestJsEnv_HostPath("/mnt/cache/index.js.snapshot").c_str()); },
         "No snapshot found, creating new snapshot...\n", "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Writes the source and makes a fresh snapshot, so no case starts from what the one before
        // it left.
        Launch("var ran = 'old';");
        Stop();
        // Makes a context and reads the named script's snapshot into it. With ./other.js the
        // context is still used, but the main script's snapshot is read at the launch.
        ASSERT_EQ(kqx_ok, Qx_JContext_PrepareFor(&current, c.ahead_for));
        // Only a snapshot the launch would run is read ahead.
        EXPECT_EQ(strcmp(c.ahead_for, "./index.js") == 0, Qx_JsAPI_HasReadAhead());
        c.change();
        Start();
        Qx_JsAPI_RunMainScript();
        EXPECT_FALSE(Qx_JsAPI_HasReadAhead());  // used at most once
        EXPECT_TRUE(Saw(c.line));
        EXPECT_EQ(c.ran, Eval("ran"));
        Stop();
    }
    // Nothing is read ahead for a source without a snapshot, and a context
    // made ahead that no launch takes ends with what it read.
    remove(QxTestJsEnv_HostPath("/mnt/cache/index.js.snapshot").c_str());
    ASSERT_EQ(kqx_ok, Qx_JContext_PrepareFor(&current, "./index.js"));
    EXPECT_FALSE(Qx_JsAPI_HasReadAhead());
    Qx_JContext_DiscardPrepared();
    // Finds no snapshot and saves one, so the next preparation has something to read ahead.
    Launch("");
    Stop();
    ASSERT_EQ(kqx_ok, Qx_JContext_PrepareFor(&current, "./index.js"));
    EXPECT_TRUE(Qx_JsAPI_HasReadAhead());
    Qx_JContext_DiscardPrepared();
    EXPECT_FALSE(Qx_JsAPI_HasReadAhead());
}

// A snapshot never runs in place of a source that is gone or cannot be read
// (here a folder stands where the file was, no newer than the snapshot), on
// the launch's own path and with the main script read ahead before or after
// the source went: the run is the source's file error, printed as unhandled,
// and the snapshot stays, to serve again once the same text is back.
TEST_F(JsRuntime, ASnapshotWhoseSourceIsGoneOrUnreadableNeverRunsInItsPlace) {
    const tQxJsApiVersion current = {8, 2, 0, ""};
    // Tells whether the snapshot is read ahead, and if so whether its source is still there at
    // that moment.
    enum tAhead { kNone, kBeforeItWent, kAfterItWent };
    // The main script fails in the first five rows. In the last it is a required file, so the main
    // script itself starts and fails inside require.
    const struct {
        const char* what;
        const char* file;      // the source that goes
        const char* snapshot;  // its snapshot
        bool folder;           // a folder in its place, else nothing
        tAhead ahead;
        const char* error;  // in the unhandled exception
    } cases[] = {
        {"main script removed", "/mnt/assets/index.js", "/mnt/cache/index.js.snapshot", false, kNone,
         "Error: ./index.js not found"},
        {"main script removed, read ahead before", "/mnt/assets/index.js", "/mnt/cache/index.js.snapshot", false,
         kBeforeItWent, "Error: ./index.js not found"},
        {"main script removed, then read ahead", "/mnt/assets/index.js", "/mnt/cache/index.js.snapshot", false,
         kAfterItWent, "Error: ./index.js not found"},
        {"main script unreadable", "/mnt/assets/index.js", "/mnt/cache/index.js.snapshot", true, kNone,
         "Error: Failure reading ./index.js"},
        {"main script unreadable, read ahead before", "/mnt/assets/index.js", "/mnt/cache/index.js.snapshot", true,
         kBeforeItWent, "Error: Failure reading ./index.js"},
        {"required file unreadable", "/mnt/assets/lib/a.js", "/mnt/cache/.#.#lib#a.js.snapshot", true, kNone,
         "Error: Failure reading ././lib/a.js"},
    };
    const std::string required = "exports.v = 'old';";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool main = strcmp(c.file, "/mnt/assets/index.js") == 0;
        const std::string text = main ? "var ran = 'old';" : required;
        // Removed so that the launch below must compile this file and save the snapshot under
        // test.
        remove(QxTestJsEnv_HostPath(c.snapshot).c_str());
        QxTestJsEnv_WriteFile("/mnt/assets/lib/a.js", required);
        Launch(main ? text : "var ran = require('./lib/a.js').v;");
        // Without a good first run the later checks would prove nothing, so the test stops here.
        ASSERT_EQ("old", Eval("ran"));
        Stop();
        // Kept to show after the failed launch that not one byte of the snapshot changed.
        const std::string made = ReadHost(c.snapshot);
        ASSERT_GT(made.size(), kQxSnapshotHeaderSize);
        auto take_away = [&] {
            const std::string host = QxTestJsEnv_HostPath(c.file);
            ASSERT_EQ(0, remove(host.c_str()));
            if (c.folder) {
                ASSERT_EQ(0, mkdir(host.c_str(), 0755));
                // Creating the folder gives it the current time. Dated 300 seconds before the
                // snapshot, it cannot make the snapshot outdated by age.
                SetNewerThan(c.snapshot, c.file, 300);
            }
        };
        if (c.ahead == kBeforeItWent) {
            ASSERT_EQ(kqx_ok, Qx_JContext_PrepareFor(&current, "./index.js"));
            // The read-ahead must hold the snapshot now, or the case would not test bytes read
            // while the source still existed.
            ASSERT_TRUE(Qx_JsAPI_HasReadAhead());
        }
        take_away();
        if (c.ahead == kAfterItWent) {
            ASSERT_EQ(kqx_ok, Qx_JContext_PrepareFor(&current, "./index.js"));
            EXPECT_FALSE(Qx_JsAPI_HasReadAhead());  // nothing to read it with
        }
        Start();
        Qx_JsAPI_RunMainScript();
        EXPECT_FALSE(Qx_JsAPI_HasReadAhead());
        // Asks about this case's snapshot only: when a required file is gone, the main script's
        // own snapshot may still be found.
        EXPECT_FALSE(Saw("Snapshot found: " + std::string(c.snapshot) + "\n"));
        EXPECT_TRUE(Saw("Snapshot outdated, creating new snapshot...\n"));
        EXPECT_TRUE(Saw("Failed to create new snapshot\n"));
        const std::string unhandled = std::string("Unhandled exception: ") + c.error;
        // The printed line starts with a position, so the text is searched for within it.
        EXPECT_TRUE(std::any_of(g_lines.begin(), g_lines.end(), [&](const std::string& l) {
            return l.find(unhandled) != std::string::npos;
        })) << unhandled;
        // Also true in the required-file case: the variable is declared, but require throws before
        // it gets a value.
        EXPECT_EQ("undefined", Eval("typeof ran"));
        Stop();
        EXPECT_EQ(made, ReadHost(c.snapshot));

        // The same text back, not newer than its snapshot: the snapshot runs.
        if (c.folder) {
            // The folder has to go before a file can be written under the same name.
            ASSERT_EQ(0, rmdir(QxTestJsEnv_HostPath(c.file).c_str()));
        }
        QxTestJsEnv_WriteFile(c.file, text);
        // Writing gave the source a new time, which would make the snapshot outdated; dating the
        // snapshot later lets it serve again.
        SetNewerThan(c.snapshot, c.file, 300);
        Start();
        Qx_JsAPI_RunMainScript();
        EXPECT_TRUE(Saw("Snapshot found: " + std::string(c.snapshot) + "\n"));
        EXPECT_EQ("old", Eval("ran"));
        Stop();
    }
}

// Each launch in a context made ahead starts as one built on its own launch
// path does: nothing of the last application (its globals, its changes to the
// built-ins and to the API's objects, its modules' state, its timers), and
// its heap counted from the same start, made with the API.
TEST_F(JsRuntime, AContextMadeAheadStartsAsAFreshOneAndCountsTheHeapFromTheSameStart) {
    static const char kFirstSight[] =
        "var n = Object.getOwnPropertyNames(globalThis); n.length + ':' + n.sort().join().length + '|' +"
        " typeof require + typeof console.log + typeof setTimeout + '|' + (5).toLocaleString() + '|' +"
        " Object.keys(Object.prototype).length + '|' + typeof EventTarget.prototype.left + typeof console.left +"
        " '|' + require('clock').granularity";
    const tQxJsApiVersion current = {8, 2, 0, ""};
    auto used = [] {
        tQxJsHeapStats stats = {};
        Qx_JsEngine_GetHeapStats(&stats);
        return stats;
    };
    // The reference context, built on the launch path with nothing prepared. Its heap is read
    // before any script runs, as it is for each prepared context below.
    Start();
    const tQxJsHeapStats built_here = used();
    const std::string first = Eval(kFirstSight);
    EXPECT_NE(std::string::npos, first.find("|functionfunctionfunction|5|0|undefinedundefined|")) << first;
    Stop();
    // The first round follows a clean context; the second and third follow one that was
    // deliberately littered, so leftovers would show there.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(kqx_ok, Qx_JContext_Prepare(&current));
        const uint32_t taken = WarmStats().taken;
        Start();
        // If the prepared context had been discarded, the readings would come from an ordinary one
        // and compare it with itself.
        ASSERT_EQ(taken + 1, WarmStats().taken);
        const tQxJsHeapStats ahead = used();
        // The API's objects count as they do in a context built at the launch,
        // and nothing of the last run does (the engine's names, which all
        // contexts share, may have grown by a few).
        // The API's objects are the system's: a fresh start holds next to none.
        EXPECT_LT(ahead.used, 1024u);
        // The readings need not be equal, only within 1024 bytes of each other, because the shared
        // names may have grown in between.
        EXPECT_NEAR(static_cast<double>(built_here.used), static_cast<double>(ahead.used), 1024.0);
        EXPECT_NEAR(static_cast<double>(built_here.peak), static_cast<double>(ahead.peak), 1024.0);
        EXPECT_EQ(built_here.budget, ahead.budget);
        // This includes the markers left on EventTarget.prototype and on console and the clock's
        // granularity, all of which the previous round changed.
        EXPECT_EQ(first, Eval(kFirstSight));
        // This run leaves all it can behind.
        Eval(
            "globalThis.leftover = new Array(8000).fill(7); EventTarget.prototype.left = 1; console.left = 1;"
            " Object.prototype.polluted = 1; require('clock').granularity = 'seconds';"
            " setInterval(function () { globalThis.ticked = 1; }, 1);");
        // 8000 elements of 8 bytes, which count at half as an object's storage.
        EXPECT_GT(used().used, ahead.used + 30000u);
        // The change holds within this run, so finding the old value in the next one means the
        // module's state was made anew.
        EXPECT_EQ("seconds", Eval("require('clock').granularity"));
        Stop();
    }
    EXPECT_FALSE(Qx_JContext_HasPrepared());
}

// The collection that settles the API's objects, and the first measurement,
// belong to the making of the context, ahead or on the launch path: a main
// script whose code fits the room left for it starts and runs without a
// collection, and one that goes on allocating still ends at its budget.
TEST_F(JsRuntime, AStartRunsNoCollectionOfItsOwnAndAHogStillEndsAtItsBudget) {
    // Static because the failure hook below is a lambda without captures, which can reach only
    // such variables.
    static std::atomic<uint32_t> s_fatal{0};
    std::string main;
    // Forty functions, each returning an array of two elements; the loop at the end calls them
    // all, so made becomes 40 * 2 = 80.
    for (int i = 0; i < 40; ++i) {
        main += "function f" + std::to_string(i) + "(a) { return [a, " + std::to_string(i) +
                "].map(function (x) { return x + 1; }); }\n";
    }
    main += "var made = 0; for (var i = 0; i < 40; ++i) made += this['f' + i](i).length;";
    // Written once and not through Launch, which would drop the snapshot each time. The first case
    // therefore compiles and the later ones run what it saved.
    QxTestJsEnv_WriteFile("/mnt/assets/index.js", main);
    const tQxJsApiVersion current = {8, 2, 0, ""};
    // The hogs allocate in different ways, as objects, buffers and strings, since each kind of
    // memory has to count against the budget.
    const struct {
        const char* what;
        bool ahead;
        const char* hog;
    } cases[] = {
        {"built at the launch, compiled", false, "var hog = []; for (;;) hog.push({a: hog.length});"},
        {"made ahead, from its snapshot", true, "var hog = []; for (;;) hog.push({a: hog.length});"},
        {"made ahead, buffers", true, "var hog = []; for (;;) hog.push(new Uint8Array(1 << 12));"},
        {"made ahead, strings", true, "var hog = [], s = 'x'.repeat(1 << 12); for (;;) hog.push(s + hog.length);"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.ahead) {
            ASSERT_EQ(kqx_ok, Qx_JContext_Prepare(&current));
        }
        s_fatal = 0;
        // Built here and not by Start, which has no way to pass a failure hook.
        tQxJContextOptions options = {};
        options.api_version = current;
        options.main_script_path = strdup("./index.js");
        options.failure_hook = [](uint32_t code) { s_fatal = code; };
        ASSERT_EQ(kqx_ok, Qx_JContext_Create(&options));
        // Set by hand so that Stop and TearDown end this context too.
        running_ = true;
        Qx_JsAPI_RunMainScript();
        // Defining and calling all forty functions shows that the whole script ran before the
        // collections are counted.
        EXPECT_EQ("40 80", Eval("typeof f39 === 'function' ? 40 + ' ' + made : 'not run'"));
        uint64_t major = 0;
        uint64_t minor = 0;
        Qx_JsEngine_GetGcCounts(&major, &minor);
        EXPECT_EQ(0u, major) << "a collection in the start itself";
        // The loops have no exit, so this returns only because the engine stops the script.
        Eval(c.hog);
        EXPECT_EQ(static_cast<uint32_t>(kqx_js_fatal_out_of_memory), s_fatal.load());
        tQxJsHeapStats stats = {};
        Qx_JsEngine_GetHeapStats(&stats);
        // The budget is noticed once it has been passed, so the peak lies above it. The limit
        // below, 4 << 20 or 4 MiB, bounds how far.
        EXPECT_GT(stats.peak, stats.budget);
        // Stopped at the first step past the budget, not hundreds of steps later.
        EXPECT_LT(stats.peak, 4u << 20);
        Stop();
    }
}

// A start its manifest refuses ends the context made ahead with it and leaves
// no context on the thread; the next start builds one as usual.
TEST_F(JsRuntime, ARefusedStartEndsTheContextMadeAheadAndLeavesNoContext) {
    const tQxJsApiVersion current = {8, 2, 0, ""};
    // Each hook changes the options during the creation, after the context was prepared, and the
    // status is what the creation must then return.
    const struct {
        const char* what;
        void (*hook)(tQxJContextOptions*);
        eQxStatus status;
    } cases[] = {
        {"refused by its manifest", [](tQxJContextOptions* o) { o->init_failed = true; }, kqx_error},
        {"an impossible viewport", [](tQxJContextOptions* o) { o->compat_mode = 1; }, kqx_invalid_param},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const tQxJContextWarmStats before = WarmStats();
        ASSERT_EQ(kqx_ok, Qx_JContext_Prepare(&current));
        tQxJContextOptions options = {};
        options.api_version = current;
        options.init_hook = c.hook;
        EXPECT_EQ(c.status, Qx_JContext_Create(&options));
        // No Stop follows the refused start, so nothing may remain: no current context, no engine
        // and no prepared context.
        EXPECT_EQ(nullptr, Qx_Plumoport_GetContext());
        EXPECT_FALSE(Qx_JsEngine_Exists());
        EXPECT_FALSE(Qx_JContext_HasPrepared());
        EXPECT_EQ(before.discarded + 1, WarmStats().discarded);
        // Refused is not taken: the prepared context counts as discarded only.
        EXPECT_EQ(before.taken, WarmStats().taken);
        Start();
        EXPECT_EQ("function", Eval("typeof setTimeout"));
        Stop();
    }
}

TEST_F(JsRuntime, DamagedOrForeignSnapshotsAreRegeneratedOnceAndRun) {
    Launch("var ran = 7;");
    Stop();
    const std::string good = ReadHost("/mnt/cache/index.js.snapshot");
    // The image names the engine build it came from; another build's id, with a
    // digest that matches it, is the engine's version mismatch.
    std::string foreign = good;
    size_t at = foreign.find("quorix-js-mozjs");
    ASSERT_NE(std::string::npos, at);
    // One letter is replaced by another, so the image keeps its length and layout and just the
    // name differs.
    foreign[at] = 'Q';
    uint8_t digest[QX_CRYPTO_SHA256_SIZE] = {};
    // The digest covers all that follows the header and is stored right after the four-byte format
    // word. With it renewed, the changed image passes the header and digest checks and reaches the
    // engine.
    Qxpub_Crypto_Sha256(foreign.data() + kQxSnapshotHeaderSize, foreign.size() - kQxSnapshotHeaderSize, digest);
    foreign.replace(4, kQxSnapshotDigestSize, reinterpret_cast<const char*>(digest), kQxSnapshotDigestSize);
    std::string flipped = good;
    // One bit is flipped five bytes from the end and the digest is left as it was, so the two no
    // longer agree.
    flipped[flipped.size() - 5] = static_cast<char>(flipped[flipped.size() - 5] ^ 0x40);
    std::string word2 = good;
    word2[0] = 2;
    struct {
        const char* what;
        std::string bytes;
        const char* line;  // null: found, then refused by the engine
    } const cases[] = {
        {"three bytes", "\x03\x00\x00", "Snapshot format outdated/corrupt, creating new snapshot...\n"},
        {"format word 2", word2, "Snapshot format outdated/corrupt, creating new snapshot...\n"},
        {"flipped byte", flipped, "Snapshot format outdated/corrupt, creating new snapshot...\n"},
        {"another build", foreign, nullptr},
    };
    for (const auto& c : cases) {
        WriteHost("/mnt/cache/index.js.snapshot", c.bytes);
        // The snapshot is made newer than its source, so that age cannot be the reason it is
        // rejected.
        SetNewerThan("/mnt/cache/index.js.snapshot", "/mnt/assets/index.js", 200);
        Launch("");
        if (c.line != nullptr) {
            EXPECT_TRUE(Saw(c.line)) << c.what;
        } else {
            EXPECT_TRUE(Saw("Snapshot found: /mnt/cache/index.js.snapshot\n")) << c.what;
        }
        EXPECT_EQ(1u, Count(1, 2)) << c.what;  // regenerated once
        EXPECT_EQ("7", Eval("ran")) << c.what;
        // The header holds the digest of the image, so equal headers mean that the same image was
        // made again.
        EXPECT_EQ(good.substr(0, kQxSnapshotHeaderSize),
                  ReadHost("/mnt/cache/index.js.snapshot").substr(0, kQxSnapshotHeaderSize))
            << c.what;
        Stop();
    }
}

TEST_F(JsRuntime, ExistingSnapshotsRunWithoutCompilingAndBadOnesAreOnlyReported) {
    Launch("var ran = (typeof ran === 'number' ? ran : 0) + 1;");
    Stop();
    const std::string good = ReadHost("/mnt/cache/index.js.snapshot");
    std::string corrupt = good;
    corrupt[0] = 2;
    // The annotate field picks the function: RunSnapshot when true, RunSnapshotOnly when false.
    // They differ here only in the annotation counted below.
    struct {
        const char* what;
        const std::string* bytes;  // null: no file
        bool annotate;
        const char* line;
        const char* ran;
    } cases[] = {
        {"found", &good, true, "Snapshot found: /mnt/cache/index.js.snapshot\n", "1"},
        {"found, run only", &good, false, "Snapshot found: /mnt/cache/index.js.snapshot\n", "1"},
        {"corrupt", &corrupt, true, "Snapshot format outdated/corrupt\n", "undefined"},
        {"missing", nullptr, true, "No snapshot found\n", "undefined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed in each round, so the missing case does not find the file of the case before it.
        remove(QxTestJsEnv_HostPath("/mnt/cache/index.js.snapshot").c_str());
        if (c.bytes != nullptr) {
            WriteHost("/mnt/cache/index.js.snapshot", *c.bytes);
        }
        Start();
        (c.annotate ? Qx_JsAPI_RunSnapshot : Qx_JsAPI_RunSnapshotOnly)("/mnt/cache/index.js.snapshot");
        EXPECT_TRUE(Saw("Looking for snapshot: /mnt/cache/index.js.snapshot\n"));
        EXPECT_TRUE(Saw(c.line));
        EXPECT_EQ(c.ran, Eval("typeof ran === 'number' ? String(ran) : 'undefined'"));
        EXPECT_EQ(0u, Count(1, 2)) << "never compiles";
        EXPECT_EQ(c.annotate ? 1u : 0u, Count(1, 1));
        // The time in the line varies, so only its start is compared. It is expected in all cases,
        // corrupt and missing too, and does not prove that a script ran; the value of ran does.
        bool timed = false;
        for (const std::string& l : g_lines) {
            timed = timed || l.rfind("Snapshot loaded and executed (total time: ", 0) == 0;
        }
        EXPECT_TRUE(timed);
        Stop();
        if (c.bytes != nullptr) {
            EXPECT_EQ(*c.bytes, ReadHost("/mnt/cache/index.js.snapshot")) << "nothing regenerates it";
        }
    }
}

TEST_F(JsRuntime, ParseFileCompilesWithoutRunningAndReportsSyntaxAndFileErrors) {
    QxTestJsEnv_WriteFile("/mnt/assets/lib/p.js", "globalThis.parsedRan = 1; 6 * 7;");
    QxTestJsEnv_WriteFile("/mnt/assets/lib/bad.js", "var = ;");
    Start();
    // The result is a function holding the whole file. Its global is still undefined after parsing
    // and appears only once the function is called.
    tQxJsValue fn = Qx_JsAPI_ParseFile("/mnt/assets/lib/p.js");
    ASSERT_TRUE(Qx_JsEngine_IsFunction(fn));
    EXPECT_EQ("undefined", Eval("typeof parsedRan"));
    // The call's result, 42 from the script's last expression, is a value of its own and is
    // released apart from the function.
    Qx_JsEngine_Release(Qx_JsEngine_Call(fn, Qx_JsEngine_Undefined(), nullptr, 0));
    EXPECT_EQ("1", Eval("String(parsedRan)"));
    Qx_JsEngine_Release(fn);
    struct {
        const char* path;
        const char* text;
    } errors[] = {
        {"/mnt/assets/lib/bad.js", "SyntaxError"},
        {"/mnt/assets/lib/none.js", "/mnt/assets/lib/none.js not found\n"},
    };
    for (const auto& e : errors) {
        tQxJsValue r = Qx_JsAPI_ParseFile(e.path);
        ASSERT_TRUE(Qx_JsEngine_IsError(r)) << e.path;
        // The error and the value inside it are two values, and each has its own release below.
        tQxJsValue thrown = Qx_JsEngine_ErrorValue(r);
        char text[128] = {};
        // The buffer is zeroed and one byte is held back, so the text stays terminated even when
        // it is cut.
        plumo_value_to_cstring(thrown, text, sizeof(text) - 1);
        EXPECT_NE(std::string::npos, std::string(text).find(e.text)) << text;
        Qx_JsEngine_Release(thrown);
        Qx_JsEngine_Release(r);
    }
}

TEST_F(JsRuntime, SnapshotNamesKeepShortPathsAndHashLongOnes) {
    char name[kQxSnapshotNameSize];
    // The main script's snapshot name does not depend on its path: a file, a folder and another
    // file name all give the same one.
    struct {
        const char* path;
        const char* name;
    } const cases[] = {
        {"./index.js", "/mnt/cache/index.js.snapshot"},
        {"./app/", "/mnt/cache/index.js.snapshot"},
        {"main.js", "/mnt/cache/index.js.snapshot"},
    };
    for (const auto& c : cases) {
        Qx_JsAPI_MainSnapshotName(c.path, name);
        EXPECT_STREQ(c.name, name) << c.path;
    }
    // Each slash becomes '#', which keeps all snapshots in one folder: ././lib/a.js turns into
    // .#.#lib#a.js.
    Qx_JsAPI_FileSnapshotName("././lib/a.js", name);
    EXPECT_STREQ("/mnt/cache/.#.#lib#a.js.snapshot", name);
    // The path has 114 characters; with 11 for the folder and 9 for .snapshot the plain name would
    // need 134, more than the 127 that come out.
    std::string tail(110, 'x');
    std::string a = "./a/" + tail, b = "./b/" + tail;
    char name_a[kQxSnapshotNameSize], name_b[kQxSnapshotNameSize];
    Qx_JsAPI_FileSnapshotName(a.c_str(), name_a);
    Qx_JsAPI_FileSnapshotName(b.c_str(), name_b);
    // The paths differ only in their third character and share the long tail, so merely cutting
    // the names could make two files use one snapshot.
    EXPECT_STRNE(name_a, name_b);
    EXPECT_EQ(127u, strlen(name_a));
    EXPECT_EQ(0, strncmp(name_a, "/mnt/cache/", 11));
}

TEST_F(JsRuntime, ASyntaxErrorFailsTheCompileAndIsPrintedAsUnhandled) {
    Launch("var = ;");
    EXPECT_TRUE(Saw("Failed to create new snapshot\n"));
    bool printed = false;
    for (const std::string& l : g_lines) {
        // What is printed is the failure to make the snapshot, with a position before it, hence
        // the search within the line.
        printed = printed || l.find("Unhandled exception: Error: failed to pre-parse snapshot") != std::string::npos;
    }
    EXPECT_TRUE(printed);
}

// ---- require ----

TEST_F(JsRuntime, RequireRunsFilesRelativeToTheRequirerAndRestoresExports) {
    // The file counts its runs in a global, since its exports are made anew each time it is
    // required.
    QxTestJsEnv_WriteFile("/mnt/assets/lib/a.js",
                          "var aRuns = (typeof aRuns === 'number' ? aRuns : 0) + 1;"
                          "exports.name = 'a'; exports.b = require('./b.js');");
    QxTestJsEnv_WriteFile("/mnt/assets/lib/b.js", "exports.name = 'b';");
    Launch("var exports = 'mine'; var a = require('./lib/a.js'); var again = require('./lib/a.js');");
    // The 2 shows that a required file runs again on each require, unlike the built-in modules,
    // which load once.
    EXPECT_EQ("a b 2", Eval("a.name + ' ' + a.b.name + ' ' + aRuns"));
    EXPECT_EQ("false", Eval("a === again"));
    // Each require puts its own object in the global exports while the file runs, then gives the
    // caller's value back.
    EXPECT_EQ("mine", Eval("exports"));
    EXPECT_TRUE(Saw("Snapshot saved: /mnt/cache/.#.#lib#a.js.snapshot\n"));
    // The path of b.js is built on that of its requirer: ././lib/ and ./b.js give .#.#lib#.#b.js.
    EXPECT_TRUE(Saw("Snapshot saved: /mnt/cache/.#.#lib#.#b.js.snapshot\n"));
    Stop();
    QxTestJsEnv_WriteFile("/mnt/assets/index.js", "var a = require('./lib/a.js');");
    SetNewerThan("/mnt/assets/index.js", "/mnt/cache/index.js.snapshot", 100);
    Launch("");
    EXPECT_EQ("undefined", Eval("typeof exports"));
    // Where the caller had no exports, the name is removed again and not just set to undefined.
    EXPECT_EQ("false", Eval("'exports' in this"));
}

TEST_F(JsRuntime, RequireRefusesMissingEscapingAndEmptyPaths) {
    // This path goes up from lib and back into it, staying within the application's folder, so it
    // is allowed.
    QxTestJsEnv_WriteFile("/mnt/assets/lib/a.js", "exports.up = require('../lib/b.js').name;");
    QxTestJsEnv_WriteFile("/mnt/assets/lib/b.js", "exports.name = 'b';");
    Launch("");
    // The first two paths climb above the application's folder: ./lib/../../index.js goes down one
    // level and up two. They get the same message as a file that does not exist.
    struct {
        const char* call;
        const char* result;
    } const cases[] = {
        {"require('../../x')", "throw Error: Cannot find module '../../x'"},
        {"require('./lib/../../index.js')", "throw Error: Cannot find module './lib/../../index.js'"},
        {"require('./nothing.js')", "throw Error: Cannot find module './nothing.js'"},
        {"require('')", "throw Error: Empty path for require()"},
        {"require()", "throw TypeError: Not enough arguments"},
        {"require('nosuch')", "throw Error: Cannot find module 'nosuch'"},
        {"require('./lib/a.js').up", "b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, Eval(c.call)) << c.call;
    }
}

TEST_F(JsRuntime, ModulesLoadOnceAndServicesAreRefusedTheirRows) {
    Start();
    EXPECT_EQ("true", Eval("require('clock') === require('clock')"));
    EXPECT_EQ(1u, Qx_JsAPI_Require_InitCount(16));
    // The mask has one bit for each row, so only bit 16, the clock's, is set.
    EXPECT_EQ(1ull << 16, Qx_JsAPI_Require_LoadedMask());
    Stop();
    Start({8, 2, 0, ""}, true);
    // None of these has a row for a service, and the error is the one an unknown name gets.
    for (const char* name : {"document", "messaging", "resources", "jpeg", "util", "exercise", "i18n"}) {
        EXPECT_EQ(std::string("throw Error: Cannot find module '") + name + "'",
                  Eval((std::string("require('") + name + "')").c_str()))
            << name;
        EXPECT_EQ(-1, Qx_JsAPI_Require_FindRow(name)) << name;
    }
    EXPECT_EQ(16, Qx_JsAPI_Require_FindRow("clock"));
}

TEST_F(JsRuntime, VersionGatesOpenAndCloseRows) {
    // Rows are paired around the version where a gate changes: resources is found at 5 and gone at
    // 6, while i18n is the other way round. A row of -1 means not available.
    struct {
        tQxJsApiVersion version;
        const char* name;
        int32_t row;
    } const cases[] = {
        {{5, 0, 0, ""}, "resources", 21},      {{5, 0, 0, ""}, "internal/heart-rate-ppg", 29},
        {{5, 0, 0, ""}, "heart-rate-ppg", -1}, {{5, 0, 0, ""}, "i18n", -1},
        {{6, 0, 0, ""}, "resources", -1},      {{6, 0, 0, ""}, "internal/heart-rate-ppg", -1},
        {{6, 0, 0, ""}, "heart-rate-ppg", 30}, {{6, 0, 0, ""}, "i18n", 31},
        {{3, 9, 9, ""}, "exercise", -1},       {{4, 0, 0, ""}, "exercise", 25},
        {{7, 0, 9, ""}, "electrode", -1},      {{7, 1, 0, ""}, "app-cluster-storage", 33},
    };
    for (const auto& c : cases) {
        Start(c.version);
        EXPECT_EQ(c.row, Qx_JsAPI_Require_FindRow(c.name)) << c.name << " at " << c.version.major;
        Stop();
    }
    Start({5, 0, 0, ""});
    // The row lookup and require itself must agree, so the 5.0.0 results are checked once more
    // from a script.
    EXPECT_EQ("object", Eval("typeof require('resources')"));
    EXPECT_EQ("throw Error: Cannot find module 'i18n'", Eval("require('i18n')"));
}

TEST(JsApiVersionRange, InAppRangeComparesWithTheApplicationsVersion) {
    QxTestJsEnv_Init();
    // Sets up just the port and the engine without a full context, because the range check needs
    // only the application's version.
    tQxPlumoportInit init = {};
    init.alloc = [](void*, uint32_t size) { return calloc(1, size); };
    init.free = [](void*, void* block) { free(block); };
    init.extra_count = kQxPlumoportRuntimeExtraFields;
    Qx_Plumoport_Init(&init);
    ASSERT_EQ(kqx_ok, Qx_JsEngine_Create(256 * 1024, nullptr));
    const tQxJsApiVersion app = {6, 0, 0, ""};
    plumo_util_init(&app);
    const tQxJsApiVersion v5 = {5, 0, 0, ""}, v6 = {6, 0, 0, ""}, v7 = {7, 0, 0, ""}, zero = {};
    // A null bound is open. For application 6 the range 6 to 7 fits and 5 to 6 does not: the lower
    // bound is included, the upper one is not. A zero version counts as no bound.
    EXPECT_TRUE(Qx_JsAPI_Version_InAppRange(nullptr, nullptr));
    EXPECT_TRUE(Qx_JsAPI_Version_InAppRange(&v6, &v7));
    EXPECT_FALSE(Qx_JsAPI_Version_InAppRange(&v5, &v6));
    EXPECT_FALSE(Qx_JsAPI_Version_InAppRange(&v7, nullptr));
    EXPECT_TRUE(Qx_JsAPI_Version_InAppRange(&zero, &zero));
    // A version is supported up to the application's own: 6 is, 7 is not.
    EXPECT_TRUE(Qx_JsAPI_Version_IsSupportedByApp(&v6));
    EXPECT_FALSE(Qx_JsAPI_Version_IsSupportedByApp(&v7));
    plumo_util_deinit();
    EXPECT_FALSE(Qx_JsAPI_Version_IsSupportedByApp(&v5));  // no state: the zero version
    // Taken down in the reverse order of the setup.
    Qx_JsEngine_Destroy();
    Qx_Plumoport_Deinit();
}

// ---- console and unhandled errors ----

TEST_F(JsRuntime, ConsoleLinesGoToTheHostLogAndTheBridge) {
    Launch("console.log('a', 'b', 'c');\nconsole.error(1);\nconsole.info('i'); console.warn('w');");
    // Each argument gets a line of its own: three from the first call and one from each of the
    // others make six.
    std::vector<std::string> own;
    for (const std::string& l : g_lines) {
        if (l.rfind("./index.js:", 0) == 0) own.push_back(l);
    }
    ASSERT_EQ(6u, own.size());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(0u, own[i].rfind("./index.js:1:", 0)) << own[i];
        // The last five characters are "> ", the letter and the two of the line end.
        EXPECT_EQ(std::string("> ") + static_cast<char>('a' + i) + "\r\n", own[i].substr(own[i].size() - 5));
    }
    EXPECT_EQ(0u, own[3].rfind("./index.js:2:", 0));
    ASSERT_EQ(6u, g_bridge.size());
    // Log is 0, info 1, warn 2 and error 3, listed here in the order of the calls.
    const uint32_t kinds[6] = {0, 0, 0, 3, 1, 2};
    const char* texts[6] = {"a", "b", "c", "1", "i", "w"};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(kinds[i], g_bridge[i].kind) << i;
        EXPECT_EQ(texts[i], g_bridge[i].text) << i;
        EXPECT_EQ("./index.js", g_bridge[i].source);
    }
    // The host line counts from one: console.error stands at 2 in the log and at 1 on the bridge.
    EXPECT_EQ(0, g_bridge[0].line);  // zero-based
    EXPECT_EQ(1, g_bridge[3].line);
}

TEST_F(JsRuntime, LongArgumentsAreCutForTheBridgeAndTheHostLine) {
    Launch("console.log('" + std::string(300, 'x') + "');");
    ASSERT_EQ(1u, g_bridge.size());
    // The bridge gets the first 246 characters and three dots, 249 in all.
    EXPECT_EQ(std::string(246, 'x') + "...", g_bridge[0].text);
    std::string line;
    for (const std::string& l : g_lines) {
        if (l.rfind("./index.js:", 0) == 0) line = l;
    }
    // The host line has its own limit, which includes the position in front.
    EXPECT_EQ(127u, line.size());
    EXPECT_EQ(std::string::npos, line.find("\r\n"));  // the line end is lost with the cut
}

TEST_F(JsRuntime, UnhandledErrorsNameWhatWasThrown) {
    Launch("throw 'boom';");
    EXPECT_TRUE(std::any_of(g_lines.begin(), g_lines.end(), [](const std::string& l) {
        return l.find("> Unhandled exception: boom\r\n") != std::string::npos;
    }));
    Stop();
    Launch("function f() {\n  throw new TypeError('x');\n}\nf();");
    // The size serves as "not found": if no line matches, the assertion below fails before any
    // line is indexed.
    size_t head = g_lines.size();
    for (size_t i = 0; i < g_lines.size(); ++i) {
        if (g_lines[i].find("Unhandled exception: TypeError: x\r\n") != std::string::npos) head = i;
    }
    ASSERT_LT(head + 2, g_lines.size()) << ::testing::PrintToString(g_lines);
    EXPECT_EQ(0u, g_lines[head].rfind("./index.js:2:", 0)) << g_lines[head];
    EXPECT_EQ(0u, g_lines[head + 1].rfind("  at ./index.js:2:", 0)) << g_lines[head + 1];
    EXPECT_EQ(0u, g_lines[head + 2].rfind("  at ./index.js:4:", 0)) << g_lines[head + 2];
    ASSERT_FALSE(g_traces.empty());
    EXPECT_EQ("2:Unhandled exception: TypeError: x", g_traces.back());
    Stop();
    Start();
    // 18 is the length of the source text. The error is evaluated but not thrown, and the text
    // then lacks the word "exception".
    tQxJsValue unthrown = Qx_JsEngine_Eval("new TypeError('x')", 18, "t.js");
    char text[256] = {};
    plumo_unhandled_text(unthrown, text, sizeof(text));
    EXPECT_STREQ("Unhandled TypeError: x", text);
    Qx_JsEngine_Release(unthrown);
}

// ---- small ports and modules ----

TEST_F(JsRuntime, ConsoleTracePrintsTheFramesWithoutAText) {
    Launch("function f() {\n  console.trace();\n}\nf();");
    ASSERT_FALSE(g_traces.empty());
    // Kind 0 and an empty text: a trace without arguments carries only its frames.
    EXPECT_EQ("0:", g_traces.back());
    std::vector<std::string> frames;
    for (const std::string& l : g_lines) {
        if (l.rfind("  at ", 0) == 0) frames.push_back(l);
    }
    ASSERT_EQ(2u, frames.size());
    EXPECT_EQ(0u, frames[0].rfind("  at ./index.js:2:", 0)) << frames[0];
    EXPECT_EQ(0u, frames[1].rfind("  at ./index.js:4:", 0)) << frames[1];
}

TEST_F(JsRuntime, PhoneLinkWithoutASessionIsClosed) {
    Start();
    EXPECT_TRUE(Qx_Plumoport_Icomm_IsClosed());
    EXPECT_EQ(1027u, Qx_Plumoport_Icomm_GetMaxMessageSize());
}

TEST_F(JsRuntime, NeverGrantedPermissionsAreRefusedWithAnAnnotation) {
    Start();
    for (int32_t index : {10, 15, -1}) {
        // Cleared for each index, so that each refusal must leave its own annotation.
        g_annotations.clear();
        EXPECT_FALSE(Qx_Plumoport_HasPermission(index)) << index;
        EXPECT_EQ(1u, Count(5, 2)) << index;
    }
}

TEST_F(JsRuntime, DeclaredPermissionsAreGrantedByTheirIds) {
    ASSERT_EQ(kqx_ok, Qxsys_Appmgr_Init());
    // The permissions are stored under process 5, so the thread that asks has to belong to that
    // process.
    Qx_Vos_SetDefaultProcessId(5);
    tQxPermissionRequest granted = {};
    granted.bits[0] = 1u << 4;  // declared "access_location" (id 4)
    ASSERT_EQ(kqx_ok, Qxsys_Appmgr_SetRequestedPermissions(5, &granted));
    Start();
    // The index asked for is one below the permission's id: index 3 is id 4, whose bit was set
    // above.
    EXPECT_TRUE(Qx_Plumoport_HasPermission(3));
    EXPECT_EQ(0u, Count(5, 2));
    EXPECT_FALSE(Qx_Plumoport_HasPermission(2));  // heart rate, id 3, not declared
    // The granted request left no annotation, so the total of one belongs to the refusal.
    EXPECT_EQ(1u, Count(5, 2));
    Stop();
    Qxsys_Appmgr_Deinit();
}

TEST_F(JsRuntime, NumbersFormatAsDistancesOrLocaleNumbers) {
    const uint32_t metric = 1, imperial = 0;
    ASSERT_EQ(kqx_ok, QxSystemSettings_Put(kqx_system_setting_measurementType, &metric, 4));
    Start();
    // Taken as millimetres, 1500000 is 1.5 kilometres, or about 0.93 miles with the imperial
    // setting below.
    EXPECT_EQ("1.50", Eval("(1500000).toLocaleString(undefined, {style: 'distance'})"));
    EXPECT_EQ("5", Eval("(5).toLocaleString()"));
    // An unknown style is not an error; the number is formatted as without options.
    EXPECT_EQ("5", Eval("(5).toLocaleString(undefined, {style: 'bogus'})"));
    EXPECT_EQ("NaN", Eval("NaN.toLocaleString()"));
    ASSERT_EQ(kqx_ok, QxSystemSettings_Put(kqx_system_setting_measurementType, &imperial, 4));
    // The same context gives the new unit, so the setting is read at each call and not kept from
    // the start.
    EXPECT_EQ("0.93", Eval("(1500000).toLocaleString(undefined, {style: 'distance'})"));
    // The setting is not the context's, so it is put back for what runs next.
    ASSERT_EQ(kqx_ok, QxSystemSettings_Put(kqx_system_setting_measurementType, &metric, 4));
}

TEST_F(JsRuntime, ResourcesAndI18nWithoutAStringTable) {
    Start({5, 0, 0, ""});
    // Resources exist only before version 6 and i18n only from it, so the two modules need two
    // contexts.
    EXPECT_EQ("null", Eval("require('resources').getResource('image', 'x')"));
    EXPECT_EQ("throw TypeError: Not enough arguments", Eval("require('resources').getResource('text')"));
    Stop();
    Start({6, 0, 0, ""});
    EXPECT_EQ("hello", Eval("require('i18n').gettext('hello')"));
}

TEST_F(JsRuntime, StringsComeFromTheApplicationsTable) {
    std::vector<uint8_t> table =
        QxTest_BuildStringTable({{"_hello", 0, "Bonjour", 0}, {"_greeting", 0, "Hi {n} of {m}", 0}});
    tQxGuiAppContext app = {};
    // The application points into the vector, so the table has to live as long as the UI context
    // uses it.
    app.host.language_block = table.data();
    PELUglueContext* glue = glueCreateContext(&app.host);
    ASSERT_NE(nullptr, glue);
    ASSERT_EQ(0, glueSetApplicationContext(glue, &app));
    Start({6, 0, 0, ""}, false, glue);
    // gettext looks its key up with an underscore in front: hello finds _hello, while _hello
    // itself finds nothing and comes back unchanged.
    struct {
        const char* call;
        const char* result;
    } const cases[] = {
        {"require('i18n').gettext('hello')", "Bonjour"},
        {"require('i18n').gettext('bye')", "bye"},
        {"require('i18n').gettext('_hello')", "_hello"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, Eval(c.call)) << c.call;
    }
    Stop();
    Start({5, 0, 0, ""}, false, glue);
    // getResource takes the key as it is and gives null where nothing fits. A placeholder without
    // a value becomes empty, and in an array the first object with the name wins, so n is 1 and
    // not 9.
    const struct {
        const char* call;
        const char* result;
    } resources[] = {
        {"require('resources').getResource('text', '_greeting')", "Hi {n} of {m}"},
        {"require('resources').getResource('text', '_greeting', {interpolationContext: {n: 3}})", "Hi 3 of "},
        {"require('resources').getResource('text', '_greeting', {interpolationContext: [{n: 1}, {m: 2, n: 9}]})",
         "Hi 1 of 2"},
        {"require('resources').getResource('text', '_missing')", "null"},
        {"require('resources').getResource('image', '_greeting')", "null"},
        {"require('resources').getResource('texts', '_greeting')", "null"},
    };
    for (const auto& c : resources) {
        EXPECT_EQ(c.result, Eval(c.call)) << c.call;
    }
    Stop();
    // Deleted only after the last context that used it has stopped.
    glueDeleteContext(glue);
}

TEST(PlumoportJson, StatusesMapOntoThePortsOwn) {
    char buffer[16] = {};
    const char* at = nullptr;
    EXPECT_EQ(kQxPlumoportJsonGet_OK, Qx_Plumoport_Json_GetValue("{\"a\": \"xy\"}", "a", -1, buffer, 16));
    EXPECT_STREQ("xy", buffer);
    EXPECT_EQ(kQxPlumoportJsonGet_NotFound, Qx_Plumoport_Json_GetValue("{\"a\": 1}", "b", -1, buffer, 16));
    // The key exists, but a buffer of size 0 cannot take the value.
    EXPECT_EQ(kQxPlumoportJsonGet_NoRoom, Qx_Plumoport_Json_GetValue("{\"a\": 1}", "a", -1, buffer, 0));
    EXPECT_EQ(kQxPlumoportJsonGet_OK, Qx_Plumoport_Json_FindKey("{\"a\": 1}", "a", -1, &at));
    // Keys are counted from zero, so 1 is the second, b. Index 3 in an object with one key runs
    // off the end instead.
    EXPECT_EQ(kQxPlumoportJsonGet_OK, Qx_Plumoport_Json_GetKeyAt("{\"a\": 1, \"b\": 2}", 1, buffer, 16));
    EXPECT_STREQ("b", buffer);
    EXPECT_EQ(kQxPlumoportJsonGet_EndOfText, Qx_Plumoport_Json_GetKeyAt("{\"a\": 1}", 3, buffer, 16));
    // A key without quotes is not valid JSON.
    EXPECT_EQ(kQxPlumoportJsonGet_ParseError, Qx_Plumoport_Json_GetKeyAt("{a: 1}", 0, buffer, 16));
}

TEST(PlumoportI18n, WithoutAUiContextTheKeyIsItsOwnText) {
    const char* key = "_hello";
    // Two char pointers are compared by address here: the caller's own pointer must come back, not
    // an equal copy.
    EXPECT_EQ(key, Qx_Plumoport_I18n_GetText(key));
}

using JsRuntimeDeathTest = JsRuntime;

TEST_F(JsRuntimeDeathTest, ASecondConsoleAndShortSnapshotPathsAreFatal) {
    Start();
    // Each statement runs in a child process, so the context started above survives for the next.
    // The pattern is the source file name expected in the message.
    EXPECT_DEATH(Qx_JsAPI_FileSnapshotName("a", nullptr), "qx_js_api_exec.cpp");
    EXPECT_DEATH(Qx_JsAPI_FileError(0, "x"), "qx_js_api_exec.cpp");
    // Start has already set up the console, so this is the second time.
    EXPECT_DEATH(Qx_JsAPI_Console_Init(), "qx_js_api_console.cpp");
}

}  // namespace
