// The "app-cluster-storage" module on a full JavaScript context over the real
// cluster storage service, with two installed applications of one cluster:
// values and keys, the quota, access and permission, service failures, and the
// change events one application hears when the other writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api.h"
#include "qx_libs/plumojs/src/api/qx_js_api_app_cluster_storage.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_clusterstorage.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_cluster_storage.h"
#include "qx_private/qx_system/qxsys_permissions.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "tests/support/qx_test_js_env.h"
#include "tests/support/qx_test_pkg_env.h"
#include "tests/support/qx_test_process.h"
#include "tests/support/qx_test_queue.h"
#include "tests/support/qx_test_zip.h"

namespace {

constexpr char kDeveloper[] = "0badc0de-1111-4222-8333-444455556666";
// The id is also a bit number: Grant splits it into byte 14 / 8 = 1 and bit 14 % 8 = 6.
constexpr uint32_t kStoragePermission = 14;  // system id of "access_app_cluster_storage"

// Console lines seen by prv_console, read through Logged. It is a global because the observer is a
// plain function pointer and cannot reach the fixture.
std::vector<std::string> g_console;

void prv_console(uint32_t, const char* text) { g_console.push_back(text); }

// The runtime's blocks, none of them larger than 100,000 bytes.
void* prv_small_alloc(void*, uint32_t size) { return size > 100000 ? nullptr : calloc(1, size); }
// Matches the calloc in prv_small_alloc, so the two have to be handed to a context as a pair.
void prv_free(void*, void* block) { free(block); }

// Fixture state comes in two lifetimes. The package environment and the two installed applications
// last for the whole suite, while the service queue, the permissions and the stored values are set
// up afresh for each test.
class JsClusterStorage : public ::testing::Test {
protected:
    // Runs once for the suite, not per test, because the installed applications have to survive
    // from one test to the next.
    static void SetUpTestSuite() { QxTestPkgEnv_Init(); }

    void SetUp() override {
        QxTestPkgEnv_StartAppmgr();
        // The test stands in for the "JsServices" thread that hands out changes.
        service_ = Qx_Vos_MsgQueueCreate("service", 20, 80);
        ASSERT_GT(service_, 0);
        a_ = Install("00000000-0000-4000-8000-0000000000a1", "shared");
        b_ = Install("00000000-0000-4000-8000-0000000000b2", "shared");
        // Install returns QXAPPID_INVALID after a failed installation, so this also stops the test
        // when both installations failed.
        ASSERT_NE(a_, b_);
        Grant(a_);
        Grant(b_);
        // The applications stay installed from test to test: each starts empty.
        ASSERT_EQ(kqx_ok, Qxsys_ClusterStorage_Clear(a_));
        // Clearing can leave change notices behind. They are used up here, before a test has a
        // context that could take them for its own.
        HandOut();
        // Logged searches the whole list, so a line left from an earlier test would satisfy a
        // later expectation.
        g_console.clear();
        Qx_Plumoport_Console_SetObserver(prv_console);
    }
    // The forced status is put back before the remaining notices are handed out, so that a test
    // which ended early leaves neither a failing service nor a filled queue. The queue goes after
    // HandOut, which still reads from it.
    void TearDown() override {
        Qx_Plumoport_Console_SetObserver(nullptr);
        Qx_Plumoport_ClusterStorage_SetForcedStatus(0);
        HandOut();
        Qx_Vos_MsgQueueDelete(service_);
        Qxsys_Appmgr_Deinit();
    }

    // Installs an application of the developer naming the cluster, once for all
    // the tests; its index.
    uint8_t Install(const char* uuid, const char* cluster) {
        // The early return matters because count_ starts at 0 again with each test's fixture:
        // without it, later tests would write the same archive names and install the applications
        // again.
        const uint8_t installed = QxTestPkgEnv_IndexOf(uuid);
        if (installed != QXAPPID_INVALID) {
            return installed;
        }
        const std::string manifest =
            std::string("{\"uuid\": \"") + uuid + "\", \"name\": \"app" + std::to_string(count_) +
            "\", \"buildId\": \"1\", \"main\": \"a.js\", \"apiVersion\": \"7.1.0\", \"appType\": \"app\","
            " \"developerProfileId\": \"" +
            kDeveloper + "\", \"appClusters\": [\"" + cluster + "\"]}";
        // The counter moves on after the manifest has used it, so name and archive share a number:
        // app0 goes with jscluster0.zip, app1 with jscluster1.zip.
        const std::string path = "/system/cache/jscluster" + std::to_string(count_++) + ".zip";
        EXPECT_TRUE(QxTestZip_WriteVirtual(path, QxTestZip_Build({{"manifest.json", manifest}, {"a.js", "1;"}})));
        QxTestQuietStdout quiet;
        EXPECT_EQ(QxTestPkgEnv_Install(path), kqx_ok);
        return QxTestPkgEnv_IndexOf(uuid);
    }
    static void Grant(uint8_t index, bool granted = true) {
        // The set starts with no bit on. With granted false it stays empty, which is how a test
        // takes the permission away again.
        tQxPermissionRequest set = {};
        if (granted) {
            // For id 14 this writes 1 << 6 = 0x40 into byte 1.
            set.bits[kStoragePermission / 8] = static_cast<uint8_t>(1u << (kStoragePermission % 8));
        }
        ASSERT_EQ(kqx_ok, Qxsys_Appmgr_SetRequestedPermissions(index, &set));
    }

    // The body runs as application a, with its queue and a JavaScript context
    // whose manifest names the cluster.
    void AsApp(const std::function<void()>& body, const char* cluster = "shared", tQxPlumoportAlloc alloc = nullptr) {
        QxTest_RunAsProcess(a_, [&] {
            // The queue comes first because the context options carry its handle. At the end the
            // order is reversed: context, leftover messages, queue, and the handle returns to 0.
            queue_ = Qx_Vos_MsgQueueCreate("appqcs", 16, 80);
            ASSERT_GT(queue_, 0);
            tQxJContextOptions options = {};
            options.api_version = {8, 2, 0, ""};
            options.app_queue = queue_;
            options.main_script_path = strdup("./index.js");
            options.alloc = alloc;
            // The two hooks are either both set or both null. A custom alloc must hand out blocks
            // that free() accepts, since prv_free is what releases them.
            options.free = alloc != nullptr ? prv_free : nullptr;
            ASSERT_EQ(kqx_ok, Qx_JContext_Create(&options));
            // The list belongs to the port context, so it is filled after Qx_JContext_Create and
            // before the body asks for a cluster. An empty string plays a manifest that names
            // none.
            snprintf(Qx_Plumoport_GetContext()->cluster_list, kQxPlumoportClusterListSize, "%s", cluster);
            body();
            Qx_JContext_Destroy();
            QxTest_Drain(queue_);
            Qx_Vos_MsgQueueDelete(queue_);
            queue_ = 0;
        });
    }
    // Application b changes the cluster through the service, and the changes
    // are handed out as the "JsServices" thread does.
    void AsOther(const std::function<void()>& body) {
        // The body runs under b's identity. HandOut follows once it has returned, so the caller
        // finds the notices already turned into messages for the listening application.
        QxTest_RunAsProcess(b_, body);
        HandOut();
    }
    // What the "JsServices" thread does with the change notices queued so far.
    void HandOut() {
        // The notice itself is not looked at: DispatchEvent takes no argument, and it is called
        // once per message until the queue has nothing left.
        for (QxTestMsg m = QxTest_Receive(service_); m.status == kqx_ok; m = QxTest_Receive(service_)) {
            Qxsys_ClusterStorage_DispatchEvent();
        }
    }
    void PutAsOther(const std::string& key, const std::string& data) {
        AsOther([&] {
            // The data goes with an explicit size, so zero bytes inside it are stored too. The key
            // ends at its first zero byte.
            EXPECT_EQ(kqx_ok,
                      Qxsys_ClusterStorage_Put(b_, key.c_str(), data.data(), static_cast<uint32_t>(data.size())));
        });
    }
    // Hands the application's change messages to the module as the host does.
    void Pump() {
        // Notices still waiting at the service become application messages first. Otherwise the
        // loop below could find an empty queue and miss a change that was already made.
        HandOut();
        for (QxTestMsg m = QxTest_Receive(queue_); m.status == kqx_ok; m = QxTest_Receive(queue_)) {
            // Messages of other types are taken off the queue and dropped.
            if (m.type == kqx_msg_cluster_storage) {
                // HandleChange receives a bare pointer without a length. The added zero byte ends
                // the text, and gives an empty payload something to point to.
                m.payload.push_back(0);
                Qx_JsAPI_ClusterStorage_HandleChange(m.subtype, m.payload.data());
            }
        }
    }
    std::string Eval(const std::string& source) { return QxTestJsEnv_Eval(source); }
    // Compares whole lines, so a text that is merely part of a longer line does not count.
    static bool Logged(const std::string& line) {
        return std::find(g_console.begin(), g_console.end(), line) != g_console.end();
    }

    tQxVosMsgQueueHandle service_ = 0;
    tQxVosMsgQueueHandle queue_ = 0;
    uint8_t a_ = 0;
    uint8_t b_ = 0;
    uint32_t count_ = 0;
};

TEST_F(JsClusterStorage, ValuesRoundTripAsStringsOrNewArrayBuffers) {
    AsApp([&] {
        ASSERT_EQ("object", Eval("var s = require('app-cluster-storage').get('shared'); typeof s"));
        struct {
            const char* expression;
            const char* result;
        } const cases[] = {
            {"s.setItem('greeting', 'héllo'); s.getItem('greeting')", "héllo"},
            {"s.setItem('empty', ''); JSON.stringify(s.getItem('empty'))", "\"\""},
            {"s.setItem('n', 5); typeof s.getItem('n') + ':' + s.getItem('n')", "string:5"},
            {"var b = new Uint8Array([1, 2, 255]).buffer; s.setItem('bytes', b); var g = s.getItem('bytes');"
             " (g instanceof ArrayBuffer) + ':' + (g !== b) + ':' + Array.from(new Uint8Array(g)).join(',')",
             "true:true:1,2,255"},
            {"s.setItem('nobytes', new ArrayBuffer(0)); s.getItem('nobytes').byteLength", "0"},
            {"String(s.getItem('missing'))", "null"},
            {"String(s.removeItem('missing'))", "undefined"},
            {"s.removeItem('n'); String(s.getItem('n'))", "null"},
            {"s.length", "4"},
            {"s.key(0) + ',' + s.key(3)", "bytes,nobytes"},
            {"String(s.key(99)) + String(s.key(-1))", "nullnull"},
            {"s.getItem()", "throw TypeError: Not enough arguments"},
            {"s.setItem('k')", "throw TypeError: Not enough arguments"},
        };
        // The cases share one context and build on each other. After "n" is removed, four keys
        // remain, which gives the length 4, and "bytes" and "nobytes" are the first and last of
        // them in alphabetical order.
        for (const auto& c : cases) {
            EXPECT_EQ(c.result, Eval(c.expression)) << c.expression;
        }
        // The other application of the cluster reads what this one wrote.
        AsOther([&] {
            char buffer[16] = {};
            uint32_t size = 0;
            EXPECT_EQ(kqx_ok, Qxsys_ClusterStorage_Get(b_, "greeting", buffer, sizeof(buffer), &size));
            // The stored form of the string is four zero bytes, the UTF-8 text and a closing zero:
            // 4 + 6 + 1 = 11 bytes, as the é takes two.
            EXPECT_EQ(std::string("\0\0\0\0h\xc3\xa9llo\0", 11), std::string(buffer, size));
        });
    });
}

TEST_F(JsClusterStorage, KeysAreCheckedForLengthAndCharacters) {
    // 62 + 1 = 63 characters is accepted and 64 is refused, which pins the limit from both sides.
    const std::string longest = std::string(62, 'k') + "~";
    const std::string too_long(64, 'k');
    const std::string invalid = "throw TypeError: Invalid key (check length and allowed characters)";
    AsApp([&] {
        Eval("var s = require('app-cluster-storage').get('shared');");
        struct {
            std::string key;
            std::string result;
        } const cases[] = {
            {longest, "v"},           {"a b`@!#$%&'()-^_{}~+,.;=[]", "v"},
            {too_long, invalid},      {std::string(100, 'k'), invalid},
            {"a/b", invalid},         {"", invalid},
            {"caf\xc3\xa9", invalid},
        };
        for (const auto& c : cases) {
            // Plain quoting is enough because none of the keys holds a double quote or a
            // backslash.
            const std::string k = "\"" + c.key + "\"";
            EXPECT_EQ(c.result, Eval("s.setItem(" + k + ", 'v'); s.getItem(" + k + ")")) << c.key;
            // In the line above, setItem throws before getItem is reached, so reading and removing
            // need their own checks for a refused key.
            if (c.result == invalid) {
                EXPECT_EQ(invalid, Eval("s.getItem(" + k + ")")) << c.key;
                EXPECT_EQ(invalid, Eval("s.removeItem(" + k + ")")) << c.key;
            }
        }
        // Two of the keys were valid. A refused key must not leave an entry behind.
        EXPECT_EQ("2", Eval("s.length"));
    });
}

TEST_F(JsClusterStorage, AWritePastTheQuotaKeepsTheOldValue) {
    AsApp([&] {
        Eval("var s = require('app-cluster-storage').get('shared'); s.setItem('big', 'old');");
        // 520000 characters are refused and 400000 are accepted below, so the limit lies between
        // them. The accepted write comes after the refused one and shows that the failure used up
        // no room.
        EXPECT_EQ("throw Error: Write would exceed allowed cluster storage quota",
                  Eval("s.setItem('big', 'x'.repeat(520000))"));
        EXPECT_EQ("old", Eval("s.getItem('big')"));
        EXPECT_EQ("ok", Eval("s.setItem('big', 'x'.repeat(400000)); 'ok'"));
    });
}

TEST_F(JsClusterStorage, BuffersThatCannotBeAllocatedAreThrownAsOutOfMemory) {
    const std::string oom = "throw RangeError: Out of memory: Couldn't allocate cluster storage buffer";
    AsApp(
        [&] {
            Eval("var s = require('app-cluster-storage').get('shared'); s.setItem('big', 'old');");
            // A 150000 byte value needs a block above the 100000 bytes that prv_small_alloc
            // grants. The write fails before it touches the stored value.
            EXPECT_EQ(oom, Eval("s.setItem('big', 'x'.repeat(150000))"));
            EXPECT_EQ("old", Eval("s.getItem('big')"));
            // The service stores this value without the runtime's allocator, so the shortage
            // appears on reading. Removing the item still works, as that does not need the value
            // in memory.
            PutAsOther("big", std::string(150000, '\0'));
            EXPECT_EQ(oom, Eval("s.getItem('big')"));
            EXPECT_EQ("ok", Eval("s.removeItem('big'); 'ok'"));
        },
        "shared", prv_small_alloc);
}

TEST_F(JsClusterStorage, AccessNeedsTheClusterAndThePermission) {
    AsApp([&] {
        Eval("var m = require('app-cluster-storage');");
        // Repeated calls give the same object, so handlers set through one reference are seen
        // through another.
        EXPECT_EQ("true", Eval("m.get('shared') === m.get('shared')"));
        EXPECT_FALSE(Logged("Cannot access requested cluster"));
        EXPECT_EQ("null", Eval("String(m.get('other'))"));
        EXPECT_TRUE(Logged("Cannot access requested cluster"));
        EXPECT_EQ("throw TypeError: Not enough arguments", Eval("m.get()"));
    });
    // A manifest without a cluster reaches none.
    g_console.clear();
    // The empty name equals the empty list as text, and still must not count as a match.
    AsApp([&] { EXPECT_EQ("null", Eval("String(require('app-cluster-storage').get(''))")); }, "");
    EXPECT_TRUE(Logged("Cannot access requested cluster"));

    // Withdrawn between two contexts, so the next one starts without the permission. SetUp grants
    // it again for the following test.
    Grant(a_, false);
    g_console.clear();
    AsApp([&] {
        EXPECT_FALSE(Qx_Plumoport_ClusterStorage_IsOpen());
        EXPECT_EQ("null", Eval("String(require('app-cluster-storage').get('shared'))"));
        // A refused get must not leave the storage open behind it.
        EXPECT_FALSE(Qx_Plumoport_ClusterStorage_IsOpen());
    });
    EXPECT_TRUE(
        Logged("Permission \"access_app_cluster_storage\" was not granted, cannot access App Cluster "
               "Storage."));
}

TEST_F(JsClusterStorage, ServiceFailuresAreThrownAndTheApplicationGoesOn) {
    AsApp([&] {
        Eval("var s = require('app-cluster-storage').get('shared'); s.setItem('k', 'v');");
        Qx_Plumoport_ClusterStorage_SetForcedStatus(3);  // the host disk fails
        for (const char* call :
             {"s.setItem('k', 'w')", "s.getItem('k')", "s.removeItem('k')", "s.clear()", "s.length", "s.key(0)"}) {
            // The forced status 3 reaches the script as error 1 for all six uses, the plain
            // property read of length among them.
            EXPECT_EQ("throw Error: Cluster storage error 1", Eval(call)) << call;
        }
        Qx_Plumoport_ClusterStorage_SetForcedStatus(0);
        // The old value proves that the failed setItem, removeItem and clear changed nothing.
        EXPECT_EQ("v", Eval("s.getItem('k')"));
    });
}

TEST_F(JsClusterStorage, TheOtherApplicationsWritesRaiseChangeEvents) {
    AsApp([&] {
        Eval("var m = require('app-cluster-storage'); var seen = [];");
        // Nothing is heard before the storage object exists.
        PutAsOther("early", "\0\0\0\0x");
        Pump();
        Eval(
            "var s = m.get('shared');"
            "s.addEventListener('change', function (e) { seen.push('listener:' + e.type + ':' + e.key); });"
            "s.onchange = function (e) { seen.push('onchange:' + (this === s) + ':' + e.key); };");
        EXPECT_EQ("", Eval("seen.join('|')"));
        // The length 7 is given because the text holds zero bytes: four in front, "hi", and the
        // closing one.
        PutAsOther("greeting", std::string("\0\0\0\0hi\0", 7));
        Pump();
        // Listeners run before the onchange handler, and the handler gets the storage object as
        // its this.
        EXPECT_EQ("listener:change:greeting|onchange:true:greeting", Eval("seen.join('|')"));
        EXPECT_EQ("hi", Eval("s.getItem('greeting')"));
        // A removal raises the same change event as a write, with the removed key. The handler's
        // entry is the last one because it runs after the listener.
        AsOther([&] { EXPECT_EQ(kqx_ok, Qxsys_ClusterStorage_Remove(b_, "early")); });
        Pump();
        EXPECT_EQ("onchange:true:early", Eval("seen[seen.length - 1]"));
        // A write of this application is not heard by itself.
        Eval("seen = []; s.setItem('mine', 'v');");
        // Pump also hands out the service's notices, so the silence is not caused by one still
        // waiting.
        Pump();
        EXPECT_EQ("", Eval("seen.join('|')"));
        AsOther([&] { EXPECT_EQ(kqx_ok, Qxsys_ClusterStorage_Clear(b_)); });
        // The length is already 0 before the event is pumped: reads follow the storage and do not
        // wait for the event.
        EXPECT_EQ("0", Eval("s.length"));
        Pump();
        // Two keys were stored, yet clearing raises a single event, whose key is null.
        EXPECT_EQ("listener:change:null|onchange:true:null", Eval("seen.join('|')"));
    });
}

}  // namespace
