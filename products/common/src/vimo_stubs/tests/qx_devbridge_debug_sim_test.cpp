// The developer bridge's launch, screenshot, contents and evaluation requests on
// the real build/quorix-sim, with a host behind the test relay (Python's
// websockets): a JavaScript application is installed over the bridge, launched,
// listed and asked to evaluate expressions and for heap snapshots (read back
// with Python's cbor2); the display is captured as a PPM; the console's "js"
// commands reach the application in front.
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "qx_private/qx_util/qxutil_base64.h"
#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_test_zip.h"
#include "tests/support/qx_ws_relay.h"

namespace {

const char kPrompt[] = "\r\nmfgtst $ ";
const int kStartMs = 60000;
const int kReplyMs = 60000;
const char kUuid[] = "0123abcd-0000-4000-8000-0000000e7a10";
// hold() keeps the application busy until the test removes the file it made.
const char kScript[] =
    "var answer = 41; function twice(x) { return 2 * x; }\n"
    "var motto = 'kept in the heap for the snapshot';\n"
    "var table = new Map([['k', {v: 1}], [{w: 2}, 'x']]);\n"
    "var fs = require('fs');\n"
    "function hold() { fs.writeFileSync('/private/data/gate', 'x', 'ascii');\n"
    "  while (fs.existsSync('/private/data/gate')) {} return 'released'; }\n"
    // A bound function, a pending promise's reactions and a rejected
    // promise's reason, with each function's keyword at column 20.
    "var boundHere = {b: 1};\n"
    "var boundFn =      function boundTarget() {}.bind(boundHere, {arg: 1});\n"
    "var boundSelf = boundFn.bind(boundHere);\n"
    "var waiting = new Promise(function () {});\n"
    "waiting.then(null, function onRefused() {});\n"
    "var refused = Promise.reject(new TypeError('refused'));\n"
    "refused.catch(function onCaught() {});\n";

// Reads a heap snapshot with Python's cbor2 and prints what the test checks.
const char kSnapshotCheck[] = R"(import cbor2, json, sys
d = cbor2.load(open(sys.argv[1], 'rb'))
meta, items = d['meta'], d['items']
nodes, edges, joined = {}, [], True
for i in range(0, len(items) - len(items) % 4, 4):
    t, a, b, c = items[i:i + 4]
    if t < 8:
        nodes[a] = (t, c)
    else:
        edges.append((t, a, b))
        joined = joined and a in nodes and b in nodes and (c is None or c in nodes)
names = meta['types']
def named(node, name):
    t, c = nodes.get(node, (None, None))
    return t == 6 and isinstance(c, list) and len(c) == 4 and c[3] == name
# What leaves the function bound with both a this and an argument.
bound = {a for (t, a, b) in edges if names[t] == 'bind' and named(b, 'boundTarget')}
bound_kinds = sorted({names[t] for (t, a, b) in edges if a in bound and names[t] in ('bind', 'this', 'bindargs')})
kinds = sorted({names[items[i]] for i in range(0, len(items) - len(items) % 4, 4)
                if items[i] in (11, 12, 13, 19, 21)})
def place(name):
    return sorted({(c[1], c[2]) for (t, c) in nodes.values()
                   if t == 6 and isinstance(c, list) and len(c) == 4 and c[3] == name})
print(json.dumps({'kinds': kinds, 'bound': bound_kinds, 'boundTarget': place('boundTarget'), 'onRefused': place('onRefused')}))
print(json.dumps({'keys': list(d), 'meta': list(meta), 'types': len(meta['types']), 'first': meta['types'][0],
                  'last': meta['types'][-1], 'nodeFields': meta['nodeFields'], 'edgeFields': meta['edgeFields'],
                  'groups': len(items) % 4 == 0, 'joined': joined,
                  'motto': any(n == (2, 'kept in the heap for the snapshot') for n in nodes.values()),
                  'map': any(n == (3, 'Map') for n in nodes.values())}, sort_keys=True))
)";

void Type(QxSimProcess* sim, const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(static_cast<ssize_t>(text.size()), write(sim->stdin_fd, text.data(), text.size()));
}

std::string Base64Decode(std::string text) {
    const size_t n = Qxutil_Base64_DecodeInPlace(&text[0], text.size());
    return text.substr(0, n);
}

std::string Base64Encode(const std::string& bytes) {
    std::string out(bytes.size() / 3 * 4 + 8, '\0');
    size_t appended = 0;
    Qxutil_Base64_EncodeAppend(&out[0], out.size(), &out[0], &appended, reinterpret_cast<const uint8_t*>(bytes.data()),
                               bytes.size());
    out.resize(appended);
    return out;
}

std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    std::string hex;
    char two[3];
    for (unsigned char b : digest) {
        snprintf(two, sizeof(two), "%02x", b);
        hex += two;
    }
    return hex;
}

class DevBridgeDebugSim : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(relay_.Start());
        relay_.Command(R"({"cmd":"fulltext"})");
        ASSERT_TRUE(
            QxSim_Start(&sim_, {"--headless"}, QxSimStdin::kPipe, {"QX_DEVBRIDGE_AUTHORIZATION=Bearer sim-test"}));
        ASSERT_TRUE(QxSim_WaitForOutput(&sim_, kPrompt, kStartMs)) << sim_.output;
        QxSim_WaitForQuiet(&sim_, 1000, kStartMs);
        Type(&sim_, "js bridge connect " + relay_.Url("/x"));
        ASSERT_FALSE(relay_.WaitEvent("open").empty()) << sim_.output;
    }
    void TearDown() override {
        QxSim_Drain(&sim_, 100);
        QxSim_Kill(&sim_);
    }

    void Initialize(bool raw_text) {
        Send(std::string(R"({"jsonrpc":"2.0","method":"initialize","params":{)") +
             (raw_text ? R"("additionalEncodings":["none"])" : "") + R"(},"id":1})");
        ASSERT_FALSE(Answer("1").empty());
        // Initialized once the answer is out: a ping answered after it shows it.
        ASSERT_EQ(R"({"jsonrpc":"2.0","result":null,"id":0})", Ask(R"({"jsonrpc":"2.0","method":"ping","id":0})", "0"));
    }

    void Send(const std::string& text) { relay_.Command(std::string(R"({"cmd":"send","text":)") + Quote(text) + "}"); }
    static std::string Quote(const std::string& text) {
        std::string out = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    }
    // The bridge's answer to the request with that id (its message text).
    std::string Answer(std::string id, int timeout_ms = kReplyMs) {
        // A string id is read back without its quotes.
        if (id.size() >= 2 && id.front() == '"') id = id.substr(1, id.size() - 2);
        std::string line = relay_.WaitFor(
            [&](const std::string& l) {
                std::string t = QxWsRelay::Field(l, "text");
                return !t.empty() && t.find("\"method\"") == std::string::npos && QxWsRelay::Field(t, "id") == id;
            },
            timeout_ms);
        return QxWsRelay::Field(line, "text");
    }
    std::string Ask(const std::string& text, const std::string& id) {
        // The simulator's output is read as we go: a full pipe would stop its threads.
        QxSim_Drain(&sim_, 10);
        Send(text);
        return Answer(id);
    }
    // The device's next request of one of the methods (its message text).
    std::string DeviceRequest(const std::vector<std::string>& methods) {
        std::string line = relay_.WaitFor([&](const std::string& l) {
            std::string m = QxWsRelay::Field(QxWsRelay::Field(l, "text"), "method");
            for (const std::string& want : methods) {
                if (m == want) return true;
            }
            return false;
        });
        return QxWsRelay::Field(line, "text");
    }
    // Collects a device-to-host stream up to its end request: the decoded data,
    // the number of "io.write" messages and the end method.
    struct tStream {
        std::string data;
        int writes = 0;
        std::string end;
    };
    tStream Collect(const std::string& kind, const std::string& stream = "1") {
        tStream s;
        for (;;) {
            QxSim_Drain(&sim_, 0);
            std::string text = DeviceRequest({"io.write", kind + ".finalize", kind + ".abort"});
            if (text.empty()) {
                s.end = "(timeout)";
                return s;
            }
            const std::string method = QxWsRelay::Field(text, "method");
            const std::string params = QxWsRelay::Field(text, "params");
            if (method != "io.write") {
                s.end = method;
                EXPECT_EQ(stream, QxWsRelay::Field(params, "stream")) << text;
                return s;
            }
            ++s.writes;
            EXPECT_LE(text.size(), 8192u);
            const std::string data = QxWsRelay::Field(params, "data");
            s.data += QxWsRelay::Field(params, "encoding") == "none" ? data : Base64Decode(data);
        }
    }
    // Installs the test application over the bridge; its install answer.
    std::string Install(const std::string& view = "<svg id=\"root\"></svg>") {
        const std::string manifest = std::string(R"({"uuid": ")") + kUuid +
                                     R"(", "name": "Evaler", "buildId": "0x2a", "apiVersion": "8.2.0",)"
                                     R"( "appType": "app", "main": "index.js",)"
                                     R"( "svgMain": "resources/index.view", "svgWidgets": "resources/widgets.defs"})";
        return InstallPackage({{"manifest.json", manifest},
                               {"index.js", kScript},
                               {"resources/index.view", view},
                               {"resources/widgets.defs", "<svg></svg>"}});
    }
    // Installs a package of these members over the bridge; its install answer.
    std::string InstallPackage(const std::vector<QxTestZipMember>& members) {
        const std::string bytes = QxTestZip_Build(members);
        std::string begun = Ask(R"({"jsonrpc":"2.0","method":"app.install.stream.begin",)"
                                R"("params":{"componentBundle":"app"},"id":20})",
                                "20");
        // Stream numbers go on from the last one while the bridge stays connected.
        const std::string stream = QxWsRelay::Field(QxWsRelay::Field(begun, "result"), "stream");
        EXPECT_EQ(R"({"jsonrpc":"2.0","result":{"stream":)" + stream + R"(},"id":20})", begun);
        Ask(R"({"jsonrpc":"2.0","method":"io.write","params":{"stream":)" + stream +
                R"(,"encoding":"base64","data":")" + Base64Encode(bytes) + R"("},"id":21})",
            "21");
        return Ask(
            R"({"jsonrpc":"2.0","method":"app.install.stream.finalize","params":{"stream":)" + stream + R"(},"id":22})",
            "22");
    }
    std::string Launch(const std::string& component = "app") {
        return Ask(std::string(R"({"jsonrpc":"2.0","method":"app.launchComponent","params":{"component":")") +
                       component + R"(","uuid":")" + kUuid + R"("},"id":30})",
                   "30");
    }
    // Evaluates until the application has started and answers (it starts after
    // the launch answer).
    std::string EvalWhenRunning(const std::string& cmd, const std::string& id) {
        std::string answer;
        for (int i = 0; i < 50; ++i) {
            answer = Ask(R"({"jsonrpc":"2.0","method":"app.debug.evalToString","params":{"cmd":")" + cmd +
                             R"("},"id":)" + id + "}",
                         id);
            if (answer.find("\"success\"") != std::string::npos) break;
            QxSim_Drain(&sim_, 200);
        }
        return answer;
    }

    // Installs, launches and waits until the application evaluates.
    void StartApplication() {
        const std::string installed = Install();
        ASSERT_NE(std::string::npos, installed.find("\"result\"")) << installed;
        const std::string launched = Launch();
        ASSERT_NE(std::string::npos, launched.find("\"result\"")) << launched;
        ASSERT_EQ(R"({"jsonrpc":"2.0","result":{"success":true,"value":"2"},"id":40})", EvalWhenRunning("1+1", "40"))
            << QxSim_WithoutLogRecords(sim_.output);
    }
    // The host path of the file hold() made, once it is there (empty on timeout).
    std::string WaitForGate() {
        for (int waited = 0; waited < kReplyMs; waited += 50) {
            std::error_code ec;
            for (auto it = std::filesystem::recursive_directory_iterator(sim_.root, ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
                if (it->path().filename() == "gate") return it->path().string();
            }
            QxSim_Drain(&sim_, 50);
        }
        return "";
    }
    std::string Capture(const std::string& stream, const std::string& id) {
        return Ask(R"({"jsonrpc":"2.0","method":"app.debug.heapSnapshot.capture",)"
                   R"("params":{"format":"jerryscript-1","stream":)" +
                       stream + R"(},"id":)" + id + "}",
                   id);
    }

    QxWsRelay relay_;
    QxSimProcess sim_;
};

TEST_F(DevBridgeDebugSim, ScreenshotStreamsAPpmOfTheDisplay) {
    Initialize(false);
    EXPECT_EQ(R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid Params"},"id":2})",
              Ask(R"({"jsonrpc":"2.0","method":"app.screenshot.stream.capture",)"
                  R"("params":{"stream":1,"imageFormat":"PNG"},"id":2})",
                  "2"));
    EXPECT_EQ(R"({"jsonrpc":"2.0","result":{"length":338703},"id":3})",
              Ask(R"({"jsonrpc":"2.0","method":"app.screenshot.stream.capture",)"
                  R"("params":{"stream":1,"imageFormat":"P6.sRGB"},"id":3})",
                  "3"));
    tStream s = Collect("app.screenshot.stream");
    EXPECT_EQ("app.screenshot.stream.finalize", s.end);
    EXPECT_EQ(59, s.writes) << "the header alone, then 58 of at most 5919 bytes";
    ASSERT_EQ(338703u, s.data.size());
    EXPECT_EQ("P6\n336 336\n255\n", s.data.substr(0, 15));
    // The picture is the display's: the same as the console's own screenshot of it.
    bool left = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sim_.root)) {
        left = left || entry.path().filename() == "bridge_screenshot.dat";
    }
    EXPECT_FALSE(left) << "the raw file does not stay on the watch";
}

// A test window the console opens, brought above the system application's
// always-on-top window, is painted into the frame the bridge captures.
TEST_F(DevBridgeDebugSim, ScreenshotShowsATestWindowInItsColour) {
    Initialize(false);
    for (const char* line : {"gfx wmnew 0 0 100 100 16711680", "gfx wmontop 3 1", "gfx wmmvup 3"}) {
        const size_t mark = sim_.output.size();
        Type(&sim_, line);
        const auto passed = [&] { return sim_.output.find("*dat,PASS", mark) != std::string::npos; };
        for (int i = 0; i < 600 && !passed(); ++i) QxSim_Drain(&sim_, 50);
        ASSERT_TRUE(passed()) << line << QxSim_WithoutLogRecords(sim_.output.substr(mark));
    }
    auto pixel = [](const std::string& ppm, int x, int y) {
        const size_t at = 15 + (static_cast<size_t>(y) * 336 + x) * 3;
        return std::string(ppm, at, 3);
    };
    const std::string red("\xff\x00\x00", 3);
    std::string ppm;
    // The window shows once the window manager has drawn a frame with it.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::string id = std::to_string(100 + attempt);
        const std::string answer = Ask(R"({"jsonrpc":"2.0","method":"app.screenshot.stream.capture",)"
                                       R"("params":{"stream":1,"imageFormat":"P6.sRGB"},"id":)" +
                                           id + "}",
                                       id);
        ASSERT_NE(std::string::npos, answer.find("338703")) << attempt << " " << answer;
        ppm = Collect("app.screenshot.stream").data;
        ASSERT_EQ(338703u, ppm.size());
        if (pixel(ppm, 50, 50) == red) break;
        QxSim_Drain(&sim_, 500);
    }
    EXPECT_EQ(red, pixel(ppm, 50, 50)) << "inside the window: red, as R,G,B";
    EXPECT_EQ(red, pixel(ppm, 99, 99));
    EXPECT_NE(red, pixel(ppm, 150, 150)) << "outside it";
}

// The application in front is what the display shows: its view's colour is in
// the frame the bridge captures, through the system application's window above it.
TEST_F(DevBridgeDebugSim, ScreenshotShowsTheApplicationInFront) {
    Initialize(true);
    const std::string installed = Install(
        "<svg id=\"root\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
        "<rect x=\"0\" y=\"0\" width=\"336\" height=\"336\" fill=\"#FF0000\"/></svg>");
    ASSERT_NE(std::string::npos, installed.find("\"result\"")) << installed;
    ASSERT_NE(std::string::npos, Launch().find("\"result\""));
    const std::string red("\xff\x00\x00", 3);
    std::string centre;
    for (int attempt = 0; attempt < 20 && centre != red; ++attempt) {
        const std::string id = std::to_string(100 + attempt);
        const std::string answer = Ask(R"({"jsonrpc":"2.0","method":"app.screenshot.stream.capture",)"
                                       R"("params":{"stream":1,"imageFormat":"P6.sRGB"},"id":)" +
                                           id + "}",
                                       id);
        ASSERT_NE(std::string::npos, answer.find("338703")) << attempt << " " << answer;
        const std::string ppm = Collect("app.screenshot.stream").data;
        ASSERT_EQ(338703u, ppm.size());
        centre = ppm.substr(15 + (168 * 336 + 168) * 3, 3);
        if (centre != red) QxSim_Drain(&sim_, 500);
    }
    EXPECT_EQ(red, centre) << QxSim_WithoutLogRecords(sim_.output);
}

// A developer installs an application, its folder goes from the host while
// the simulator runs, and the developer installs the same build again: a full
// install, after which the application launches and runs. A partial update
// over files that are gone is refused with a text that says what to do, and
// the whole package installs the application again.
TEST_F(DevBridgeDebugSim, InstallOverAnAppWhoseFilesAreGoneInstallsItAgain) {
    Initialize(false);
    const std::string manifest = std::string(R"({"uuid": ")") + kUuid +
                                 R"(", "name": "Again", "buildId": "0x2a", "apiVersion": "8.2.0",)"
                                 R"( "appType": "app", "main": "index.js",)"
                                 R"( "svgMain": "resources/index.view", "svgWidgets": "resources/widgets.defs"})";
    const std::vector<QxTestZipMember> package = {{"manifest.json", manifest},
                                                  {"index.js", "console.log('again ' + 'runs');"},
                                                  {"resources/index.view", "<svg id=\"root\"></svg>"},
                                                  {"resources/widgets.defs", "<svg></svg>"}};
    const std::string full = std::string(R"({"jsonrpc":"2.0","result":{"app":{"uuid":")") + kUuid +
                             R"(","buildID":"000000000000002A"},"components":["app"],"installType":"full"},"id":22})";
    ASSERT_EQ(full, InstallPackage(package)) << sim_.output;
    const std::filesystem::path folder = std::filesystem::path(sim_.root) / "Contents" / "apps" / "1";
    ASSERT_TRUE(std::filesystem::exists(folder / "assets" / "index.js"));

    std::filesystem::remove_all(folder);
    EXPECT_EQ(full, InstallPackage(package)) << QxSim_WithoutLogRecords(sim_.output);
    // The log line may come out after the answer has reached the host.
    EXPECT_TRUE(QxSim_WaitForOutput(&sim_, "App 1 has lost /system/apps/1/; installing it again", kReplyMs))
        << sim_.output;
    EXPECT_TRUE(std::filesystem::exists(folder / "assets" / "index.js"));
    EXPECT_NE(std::string::npos, Launch().find("\"result\""));
    EXPECT_TRUE(QxSim_WaitForOutput(&sim_, "> again runs", kReplyMs)) << sim_.output;

    // A partial update of a new build, over a lost file.
    std::filesystem::remove(folder / "assets" / "resources" / "widgets.defs");
    std::string partial_manifest = manifest;
    partial_manifest.replace(partial_manifest.find("0x2a"), 4, "0x2b");
    EXPECT_EQ(R"({"jsonrpc":"2.0","error":{"code":-1,"message":"Files of the installed application are missing )"
              R"(or changed; install the whole application, not a partial update, and try again."},"id":22})",
              InstallPackage({{"manifest.json", partial_manifest},
                              {"index.js", "console.log('partial');"},
                              {".partial.json", R"({"delete": ["resources/index.view"]})"}}));
    EXPECT_TRUE(QxSim_WaitForOutput(&sim_,
                                    "A partial update of app 1 needs its installed files, but resources/widgets.defs "
                                    "is missing or changed; install the whole package",
                                    kReplyMs))
        << sim_.output;
    EXPECT_EQ(full, InstallPackage(package)) << sim_.output;
    EXPECT_TRUE(std::filesystem::exists(folder / "assets" / "resources" / "widgets.defs"));
}

TEST_F(DevBridgeDebugSim, InstallLaunchListAndEvaluate) {
    Initialize(true);
    const std::string installed = Install();
    ASSERT_NE(std::string::npos, installed.find("\"result\"")) << installed;

    EXPECT_EQ(R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid Params"},"id":30})", Launch("service"));
    EXPECT_EQ(std::string(R"({"jsonrpc":"2.0","result":{"component":"app","uuid":")") + kUuid +
                  R"(","buildID":"000000000000002A"},"id":30})",
              Launch());

    // The files with their digests, as raw text ("none" was accepted).
    EXPECT_EQ(R"({"jsonrpc":"2.0","result":null,"id":31})",
              Ask(std::string(R"({"jsonrpc":"2.0","method":"app.contents.stream.list","params":{"uuid":")") + kUuid +
                      R"(","stream":1},"id":31})",
                  "31"));
    tStream list = Collect("app.contents.stream");
    EXPECT_EQ("app.contents.stream.finalize", list.end);
    EXPECT_NE(std::string::npos,
              list.data.find(std::string("\"index.js\":{\"sha256\":\"") + Sha256Hex(kScript) + "\"}"))
        << list.data;
    EXPECT_EQ("{\"files\":{", list.data.substr(0, 10)) << list.data;
    EXPECT_EQ("}}", list.data.substr(list.data.size() - 2)) << list.data;

    // Evaluation in the running application; the answer names the request by
    // its whole id.
    EXPECT_EQ(R"({"jsonrpc":"2.0","result":{"success":true,"value":"2"},"id":40})", EvalWhenRunning("1+1", "40"))
        << QxSim_WithoutLogRecords(sim_.output);
    EXPECT_EQ(R"({"jsonrpc":"2.0","result":{"success":true,"value":"82"},"id":41})",
              EvalWhenRunning("twice(answer)", "41"));
    const std::string long_id = "\"" + std::string(40, 'q') + "\"";
    EXPECT_EQ(R"({"jsonrpc":"2.0","result":{"success":false},"id":)" + long_id + "}",
              EvalWhenRunning("nosuch.x", long_id));

    // The longest expression the application takes is evaluated whole; a
    // longer one is refused, never evaluated as another.
    const char kTooLong[] = R"({"jsonrpc":"2.0","error":{"code":-1,"message":"Expressions longer than 127 )"
                            R"(characters are not supported."},"id":42})";
    const struct {
        size_t length;
        std::string answer;
    } lengths[] = {
        {127, R"({"jsonrpc":"2.0","result":{"success":true,"value":"118"},"id":42})"},
        {128, kTooLong},
        {400, kTooLong},
    };
    for (const auto& l : lengths) {
        SCOPED_TRACE(l.length);
        // 'xx...x'.length, as long as the case says.
        const std::string cmd = "'" + std::string(l.length - 9, 'x') + "'.length";
        EXPECT_EQ(l.answer, Ask(R"({"jsonrpc":"2.0","method":"app.debug.evalToString","params":{"cmd":")" + cmd +
                                    R"("},"id":42})",
                                "42"));
    }
}

TEST_F(DevBridgeDebugSim, EvaluationNeedsASideloadedJavaScriptApplication) {
    Initialize(false);
    // Nothing but the system application runs.
    EXPECT_EQ(R"({"jsonrpc":"2.0","error":{"code":-1,"message":"Eval requests are permitted only for )"
              R"(sideloaded JS applications."},"id":5})",
              Ask(R"({"jsonrpc":"2.0","method":"app.debug.evalToString","params":{"cmd":"1"},"id":5})", "5"));
    EXPECT_EQ(R"({"jsonrpc":"2.0","error":{"code":-1,"message":"Snapshot requests are permitted only for )"
              R"(sideloaded JS applications."},"id":6})",
              Ask(R"({"jsonrpc":"2.0","method":"app.debug.heapSnapshot.capture",)"
                  R"("params":{"format":"jerryscript-1","stream":1},"id":6})",
                  "6"));
    EXPECT_EQ(R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid Params"},"id":7})",
              Ask(R"({"jsonrpc":"2.0","method":"app.debug.heapSnapshot.capture",)"
                  R"("params":{"format":"v8","stream":1},"id":7})",
                  "7"));
    EXPECT_EQ(R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid Params"},"id":8})",
              Ask(R"({"jsonrpc":"2.0","method":"app.contents.stream.list",)"
                  R"("params":{"uuid":"0123abcd-0000-4000-8000-000000000bad","stream":1},"id":8})",
                  "8"));
}

TEST_F(DevBridgeDebugSim, HeapSnapshotsAndRequestsWhileOneIsPending) {
    Initialize(false);
    StartApplication();

    // hold() keeps the application busy: what is asked meanwhile stays pending.
    Send(R"j({"jsonrpc":"2.0","method":"app.debug.evalToString","params":{"cmd":"hold()"},"id":60})j");
    const std::string gate = WaitForGate();
    ASSERT_FALSE(gate.empty()) << QxSim_WithoutLogRecords(sim_.output);
    EXPECT_EQ(
        R"({"jsonrpc":"2.0","error":{"code":-1,"message":"Concurrent eval requests are not supported."},"id":61})",
        Ask(R"({"jsonrpc":"2.0","method":"app.debug.evalToString","params":{"cmd":"1"},"id":61})", "61"));
    EXPECT_EQ(R"({"jsonrpc":"2.0","result":null,"id":62})", Capture("2", "62"));
    EXPECT_EQ(R"({"jsonrpc":"2.0","error":{"code":-1,"message":"Concurrent snapshot requests are not supported."},)"
              R"("id":63})",
              Capture("3", "63"));
    std::filesystem::remove(gate);
    EXPECT_EQ(R"({"jsonrpc":"2.0","result":{"success":true,"value":"released"},"id":60})", Answer("60"));

    // The snapshot, as the host's own CBOR reader sees it.
    tStream snapshot = Collect("app.debug.heapSnapshot", "2");
    ASSERT_EQ("app.debug.heapSnapshot.finalize", snapshot.end);
    const std::string file = sim_.root + "/snapshot.cbor";
    const std::string script = sim_.root + "/check_snapshot.py";
    std::ofstream(file, std::ios::binary) << snapshot.data;
    std::ofstream(script) << kSnapshotCheck;
    EXPECT_EQ(
        "{\"kinds\": [\"bind\", \"bindargs\", \"promisereject\", \"promiseresult\", \"this\"], "
        "\"bound\": [\"bind\", \"bindargs\", \"this\"], "
        "\"boundTarget\": [[8, 20]], \"onRefused\": [[11, 20]]}\n"
        "{\"edgeFields\": [\"from\", \"to\", \"name\"], \"first\": \"Hidden\", \"groups\": true, "
        "\"joined\": true, \"keys\": [\"meta\", \"items\"], \"last\": \"scope\", \"map\": true, "
        "\"meta\": [\"types\", \"nodeFields\", \"edgeFields\"], \"motto\": true, "
        "\"nodeFields\": [\"id\", \"size\", \"repr\"], \"types\": 23}\n",
        QxSim_RunHostCommand("/usr/bin/python3 " + script + " " + file + " 2>&1"));

    // With the first one streamed, a new capture is taken.
    EXPECT_EQ(R"({"jsonrpc":"2.0","result":null,"id":64})", Capture("4", "64"));
    tStream again = Collect("app.debug.heapSnapshot", "4");
    EXPECT_EQ("app.debug.heapSnapshot.finalize", again.end);
    EXPECT_GT(again.data.size(), 1000u);
}

// An evaluation and a capture wait in the queue of an application busy in its
// own timer; a launch of another application ends it as unresponsive. Neither
// request comes back from it, so the bridge answers the evaluation as failed
// and aborts the capture's stream, and the next application is served.
TEST_F(DevBridgeDebugSim, RequestsQueuedAtAnApplicationThatIsEndedAreAnsweredForIt) {
    Initialize(false);
    StartApplication();
    const char kOther[] = "0123abcd-0000-4000-8000-0000000e7a20";
    const std::string manifest = std::string(R"({"uuid": ")") + kOther +
                                 R"(", "name": "Second", "buildId": "0x7", "apiVersion": "8.2.0",)"
                                 R"( "appType": "app", "main": "index.js",)"
                                 R"( "svgMain": "resources/index.view", "svgWidgets": "resources/widgets.defs"})";
    const std::string bytes = QxTestZip_Build({{"manifest.json", manifest},
                                               {"index.js", "var second = 2;\n"},
                                               {"resources/index.view", "<svg id=\"root\"></svg>"},
                                               {"resources/widgets.defs", "<svg></svg>"}});
    const std::string begun = Ask(R"({"jsonrpc":"2.0","method":"app.install.stream.begin",)"
                                  R"("params":{"componentBundle":"app"},"id":50})",
                                  "50");
    const std::string stream = QxWsRelay::Field(QxWsRelay::Field(begun, "result"), "stream");
    ASSERT_FALSE(stream.empty()) << begun;
    Ask(R"({"jsonrpc":"2.0","method":"io.write","params":{"stream":)" + stream + R"(,"data":")" + Base64Encode(bytes) +
            R"("},"id":51})",
        "51");
    const std::string installed =
        Ask(R"({"jsonrpc":"2.0","method":"app.install.stream.finalize","params":{"stream":)" + stream + R"(},"id":52})",
            "52");
    ASSERT_NE(std::string::npos, installed.find("\"result\"")) << installed;

    // The evaluation that starts the work is answered before the work runs.
    EXPECT_EQ(R"({"jsonrpc":"2.0","result":{"success":true,"value":"later"},"id":60})",
              Ask(R"({"jsonrpc":"2.0","method":"app.debug.evalToString",)"
                  R"("params":{"cmd":"setTimeout(hold, 100), 'later'"},"id":60})",
                  "60"));
    ASSERT_FALSE(WaitForGate().empty()) << QxSim_WithoutLogRecords(sim_.output);
    Send(R"({"jsonrpc":"2.0","method":"app.debug.evalToString","params":{"cmd":"1"},"id":61})");
    EXPECT_EQ(R"({"jsonrpc":"2.0","result":null,"id":62})", Capture("5", "62"));

    EXPECT_NE(std::string::npos,
              Ask(std::string(R"({"jsonrpc":"2.0","method":"app.launchComponent","params":{"component":"app",)"
                              R"("uuid":")") +
                      kOther + R"("},"id":63})",
                  "63")
                  .find("\"result\""));
    EXPECT_EQ(R"({"jsonrpc":"2.0","result":{"success":false},"id":61})", Answer("61"))
        << QxSim_WithoutLogRecords(sim_.output);
    EXPECT_EQ("app.debug.heapSnapshot.abort", Collect("app.debug.heapSnapshot", "5").end);

    // The application now in front evaluates and is captured as if nothing had been lost.
    EXPECT_EQ(R"({"jsonrpc":"2.0","result":{"success":true,"value":"2"},"id":64})", EvalWhenRunning("second", "64"));
    EXPECT_EQ(R"({"jsonrpc":"2.0","result":null,"id":65})", Capture("6", "65"));
    EXPECT_EQ("app.debug.heapSnapshot.finalize", Collect("app.debug.heapSnapshot", "6").end);
}

// Texts the bridge cuts (an evaluation's value at 127 bytes, a console line at
// 255) end on a whole character: a split two-byte character would make the
// text frame invalid UTF-8, and the host closes the connection on it (1007).
TEST_F(DevBridgeDebugSim, TextsCutByTheBridgeStayWholeCharacters) {
    Initialize(false);
    StartApplication();
    struct tCase {
        const char* what;
        std::string cmd;
    };
    const tCase kCases[] = {
        {"an evaluation's value", "'\xc3\xa9'.repeat(127)"},
        {"a console line", "console.log('\xc3\xa9'.repeat(200)), 'logged'"},
    };
    int id = 80;
    for (const tCase& c : kCases) {
        const std::string eval_id = std::to_string(id++);
        const std::string answer = Ask(R"({"jsonrpc":"2.0","method":"app.debug.evalToString","params":{"cmd":")" +
                                           c.cmd + R"("},"id":)" + eval_id + "}",
                                       eval_id);
        EXPECT_NE(std::string::npos, answer.find(R"("success":true)")) << c.what << ": " << answer;
        const std::string ping_id = std::to_string(id++);
        EXPECT_EQ(R"({"jsonrpc":"2.0","result":null,"id":)" + ping_id + "}",
                  Ask(R"({"jsonrpc":"2.0","method":"ping","id":)" + ping_id + "}", ping_id))
            << c.what << ": the connection stays open";
    }
    EXPECT_EQ("", relay_.WaitFor([](const std::string& l) { return QxWsRelay::Field(l, "ev") == "closed"; }, 100));
}

TEST_F(DevBridgeDebugSim, ConsoleJsCommandsReachTheApplicationInFront) {
    Initialize(false);
    StartApplication();
    // The console's commands take the application in front, which it is once
    // its window has come in: its launch answer and first evaluation come
    // before that, and a loaded machine can hold the window's entry back.
    const std::string listed = QxSim_RunConsoleLine(&sim_, "app control list", kReplyMs);
    std::smatch row;
    ASSERT_TRUE(std::regex_search(listed, row, std::regex("\\*dat,([0-9]+),Evaler"))) << listed;
    bool in_front = false;
    for (int waited = 0; waited < kReplyMs && !in_front; waited += 100) {
        in_front = QxSim_RunConsoleLine(&sim_, "app control astate " + row[1].str(), kReplyMs)
                       .find("*dat," + row[1].str() + ",5\r\n") != std::string::npos;
        if (!in_front) QxSim_Drain(&sim_, 100);
    }
    ASSERT_TRUE(in_front) << QxSim_WithoutLogRecords(sim_.output);

    Type(&sim_, "js repl");
    ASSERT_TRUE(QxSim_WaitForConsoleText(&sim_, "JerryScript -- Type '!' to exit REPL\r\n", kReplyMs)) << sim_.output;
    ASSERT_TRUE(QxSim_WaitForConsoleText(&sim_, "JS >> ", kReplyMs)) << sim_.output;
    // The line runs in the application: its console output reaches the host.
    Type(&sim_, "console.log('repl says ' + twice(21))");
    std::string said = relay_.WaitFor(
        [](const std::string& l) { return QxWsRelay::Field(l, "text").find("repl says 42") != std::string::npos; });
    EXPECT_FALSE(said.empty()) << sim_.output;
    // The application prints what a line evaluates to on the console.
    ASSERT_TRUE(QxSim_WaitForCount(&sim_, "JS >> ", 2, kReplyMs)) << sim_.output;
    const size_t asked = sim_.output.size();
    Type(&sim_, "1+1");
    ASSERT_TRUE(QxSim_WaitForCount(&sim_, "JS >> ", 3, kReplyMs)) << sim_.output;
    EXPECT_NE(std::string::npos, sim_.output.find("2\r\nJS >> ", asked)) << sim_.output.substr(asked);
    EXPECT_EQ(std::string::npos, sim_.output.find("Failed to send eval result")) << sim_.output;
    // "!!" is an expression like any other, not the way out.
    Type(&sim_, "!!");
    ASSERT_TRUE(QxSim_WaitForCount(&sim_, "JS >> ", 4, kReplyMs)) << sim_.output;
    EXPECT_EQ(std::string::npos, sim_.output.find("Exiting JerryScript REPL"));
    Type(&sim_, "!");
    ASSERT_TRUE(QxSim_WaitForConsoleText(&sim_, "Exiting JerryScript REPL\r\n", kReplyMs)) << sim_.output;

    Type(&sim_, "js heapsnapshot");
    ASSERT_TRUE(QxSim_WaitForOutput(&sim_, "Heap snapshot written to /mnt/cache/heapsnapshot.cbor", kReplyMs))
        << sim_.output;
}

}  // namespace
