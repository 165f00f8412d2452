// The "file-transfer" module on a full JavaScript context over the real
// file-transfer service: outgoing names and options, staging data and files,
// enumeration across restarts, progress reports and cancellation, and the inbox
// with its announcements before and after the module is loaded.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxpub_file_stub.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api.h"
#include "qx_libs/plumojs/src/api/qx_js_api_file_transfer.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_filetransfer.h"
#include "qx_private/qx_app_data/qx_app_data.h"
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer.h"
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer_outgoing.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_js_env.h"
#include "tests/support/qx_test_process.h"
#include "tests/support/qx_test_queue.h"
#include "tests/support/qx_test_vfs.h"

namespace {

constexpr uint32_t kApp = 5;

std::vector<std::string> g_console;  // the script-side log lines

void prv_console(uint32_t, const char* text) { g_console.push_back(text); }

class JsFileTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
        Qx_Kv_Init();
        ASSERT_EQ(Qxsys_Appmgr_Init(), kqx_ok);
        ASSERT_EQ(Qx_AppData_Init(), kqx_ok);
        ASSERT_EQ(Qx_AppFileTransfer_Init(), kqx_ok);
        for (const char* folder : {"transfer", "stage", "pending"}) {
            ASSERT_EQ(Qxutil_FileSystem_EnsureDir(Folder(folder).c_str()), kqx_ok);
        }
        g_console.clear();
        Qx_Plumoport_Console_SetObserver(prv_console);
    }
    void TearDown() override {
        Qx_Plumoport_Console_SetObserver(nullptr);
        Qx_AppFileTransfer_Deinit();
        Qx_AppData_Deinit();
        // The files a test staged or received: the next start would find them.
        QxTestVfs_RemoveTree("/system/approot");
    }

    static std::string Folder(const char* folder) { return "/system/approot/" + std::to_string(kApp) + "/" + folder; }

    // The body runs as the application, on a thread of its own, with its queue.
    void AsApp(const std::function<void()>& body) {
        QxTest_RunAsProcess(kApp, [&] {
            QxTestJsEnv_Init();
            queue_ = Qx_Vos_MsgQueueCreate("appqft", 16, 32);
            ASSERT_GT(queue_, 0);
            body();
            Stop();
            Qx_Vos_MsgQueueDelete(queue_);
            queue_ = 0;
        });
    }
    // The service's side of a step, as the system does it.
    static void AsSystem(const std::function<void()>& body) { QxTest_RunAsProcess(QXAPPID_SYSTEM, body); }

    // A file from the phone arrives for the application.
    static void Deliver(const std::string& name, const std::string& content) {
        AsSystem([&] {
            const std::string path = Folder("transfer") + "/" + name;
            ASSERT_EQ(Qxutil_FileSystem_WriteFile(path.c_str(), content.data(), content.size()), kqx_ok);
            ASSERT_EQ(Qx_AppFileTransfer_DeliverIncoming(path.c_str(), kApp), kqx_ok);
        });
    }

    void Start(tQxJsApiVersion version = {8, 2, 0, ""}) {
        tQxJContextOptions options = {};
        options.api_version = version;
        options.app_queue = queue_;
        options.main_script_path = strdup("./index.js");
        ASSERT_EQ(kqx_ok, Qx_JContext_Create(&options));
        running_ = true;
    }
    void Stop() {
        if (running_) {
            Qx_JContext_Destroy();
            running_ = false;
        }
        QxTest_Drain(queue_);
    }
    // Hands the queued messages to the runtime as the application host does.
    void Pump() {
        for (;;) {
            QxTestMsg m = QxTest_Receive(queue_);
            if (m.status != kqx_ok) {
                return;
            }
            if (m.type == kqx_msg_js_jobs) {
                Qx_JsAPI_Promises_RunJobs();
            } else if (m.type == kqx_msg_appfiletransfer && m.subtype == 0) {
                plumo_filetransfer_new_inbound();
            } else if (m.type == kqx_msg_appfiletransfer && m.subtype == 1) {
                plumo_filetransfer_state_changed(m.As<uint16_t>(4),
                                                 plumo_filetransfer_state_of_status(m.As<uint32_t>(0)));
            } else if (m.type == kqx_msg_js_port && m.subtype == 1) {
                plumo_filetransfer_new_inbound();
            }
        }
    }
    // A progress report of the service for a staged file.
    void Report(uint32_t status, uint16_t file_id) {
        tQxAppFileTransferOutgoingStatus payload = {status, file_id, 0};
        ASSERT_EQ(kqx_ok, Qx_Vos_MsgQueueSend(queue_, kqx_msg_appfiletransfer, 1, 0, &payload, sizeof(payload)));
        Pump();
    }
    std::string Eval(const std::string& source) { return QxTestJsEnv_Eval(source); }
    // Runs a promise-returning expression to its end: "ok:<value>" or "no:<reason>".
    std::string Settle(const std::string& expression) {
        std::string thrown = Eval("var out = 'unsettled'; var got; (" + expression +
                                  ").then(function (v) { got = v; out = 'ok:' + (v && v.name !== undefined ? "
                                  "v.name + '/' + v.readyState : String(v)); },"
                                  " function (e) { out = 'no:' + (typeof e) + ':' + e; }); 'queued'");
        if (thrown != "queued") {
            return thrown;
        }
        Pump();
        return Eval("out");
    }
    bool Logged(const std::string& line) const {
        return std::find(g_console.begin(), g_console.end(), line) != g_console.end();
    }
    std::vector<std::string> StagingFolder() {
        std::vector<std::string> names;
        int dir = Qxpub_File_opendir("/outgoing/pending/");
        EXPECT_GE(dir, 0);
        tQxpubDirEntry entry = {};
        tQxpubDirEntry* out = nullptr;
        while (dir >= 0 && Qxpub_File_readdir(dir, &entry, &out) == 0 && out != nullptr) {
            if (strcmp(out->name, ".") != 0 && strcmp(out->name, "..") != 0) {
                names.push_back(out->name);
            }
        }
        Qxpub_File_closedir(dir);
        return names;
    }

    tQxVosMsgQueueHandle queue_ = 0;
    bool running_ = false;
};

TEST_F(JsFileTransfer, OutgoingNamesAndOptionsAreChecked) {
    AsApp([&] {
        Start();
        Eval("var outbox = require('file-transfer').outbox; var b = new ArrayBuffer(2);");
        const std::string long_name(65, 'n');
        struct {
            std::string call;
            std::string result;
            const char* logged;
        } const cases[] = {
            {"outbox.enqueue('.', b)", "no:string:Invalid filename", "Filename cannot be '.'"},
            {"outbox.enqueue('" + long_name + "', b)", "no:string:Invalid filename",
             "Filename length must be between 1 and 64"},
            {"outbox.enqueue('', b)", "no:string:Invalid filename", "Filename length must be between 1 and 64"},
            {"outbox.enqueue('a b', b)", "no:string:Invalid filename", "Invalid character in filename:[32]"},
            {"outbox.enqueue('..x', b)", "no:string:Invalid filename", "Filename cannot start with '..'"},
            {"outbox.enqueue('\\u00e9', b)", "no:string:Invalid filename", "Invalid character in filename:[-61]"},
            {"outbox.enqueue('a/b', b)", "no:string:Invalid filename", "Invalid character in filename:[47]"},
            {"outbox.enqueue('x.bin', b, 5)",
             "throw TypeError: Argument at index 3 is invalid: Expected options object", nullptr},
            {"outbox.enqueue('x.bin', b, {encoding: 1})", "throw Error: 'encoding' is not a string", nullptr},
            {"outbox.enqueue('x.bin', 'text')", "no:string:Failed to write data to file for transfer", nullptr},
            {"outbox.enqueue('x.bin', 'text', {encoding: 'latin1'})",
             "no:string:Failed to write data to file for transfer", nullptr},
        };
        for (const auto& c : cases) {
            g_console.clear();
            EXPECT_EQ(c.result, Settle(c.call)) << c.call;
            if (c.logged != nullptr) {
                EXPECT_TRUE(Logged(c.logged)) << c.call;
            }
        }
        // The full set of allowed characters passes.
        EXPECT_EQ("ok:aZ9!#$%&'()-@^_`{}~+,.;=[]/pending", Settle("outbox.enqueue(\"aZ9!#$%&'()-@^_`{}~+,.;=[]\", b)"));
    });
}

TEST_F(JsFileTransfer, EnqueuedDataIsStagedAndTheStagingFolderLeftEmpty) {
    AsApp([&] {
        Start();
        Eval("var outbox = require('file-transfer').outbox;");
        EXPECT_EQ("ok:a.json/pending", Settle("outbox.enqueue('a.json', {x: 1}, {encoding: 'json'})"));
        EXPECT_EQ("true", Eval("got instanceof EventTarget || typeof got.addEventListener === 'function'"));
        EXPECT_TRUE(StagingFolder().empty());
        EXPECT_EQ("ok:v.bin/pending", Settle("outbox.enqueue('v.bin', new Uint8Array([1, 2, 3, 4]).subarray(1, 3))"));
        EXPECT_EQ("ok:c.cbor/pending", Settle("outbox.enqueue('c.cbor', {x: 1}, {encoding: 'cbor'})"));
        AsSystem([&] {
            EXPECT_EQ(3u, Qx_AppFileTransferOutgoing_Count());
            char name[QX_APPFT_OUT_NAME_FIELD] = {};
            uint32_t size = 0;
            // {"x":1}, the view's two bytes, and A1 61 78 01.
            const struct {
                const char* name;
                uint32_t size;
            } staged[] = {{"a.json", 7}, {"v.bin", 2}, {"c.cbor", 4}};
            for (uint16_t id = 1; id <= 3; ++id) {
                ASSERT_EQ(kqx_ok, Qx_AppFileTransferOutgoing_GetDetails(id, name, &size)) << id;
                EXPECT_STREQ(staged[id - 1].name, name);
                EXPECT_EQ(staged[id - 1].size, size) << name;
            }
        });
        EXPECT_EQ("throw Error: no options available", Eval("got.options"));
        EXPECT_EQ("throw Error: Invalid FileTransfer object",
                  Eval("Object.getOwnPropertyDescriptor(Object.getPrototypeOf(got), 'readyState').get.call({})"));
        EXPECT_EQ("throw Error: Invalid FileTransfer object", Eval("got.cancel.call({})"));
    });
}

TEST_F(JsFileTransfer, FilesAreStagedOnlyFromTheAllowedAreas) {
    AsApp([&] {
        QxTestJsEnv_WriteFile("/private/data/log.txt", "log line");
        Start();
        Eval("var outbox = require('file-transfer').outbox;");
        EXPECT_EQ("no:string:Invalid source file path", Settle("outbox.enqueueFile('/mnt/assets/app.js')"));
        EXPECT_EQ("no:string:Invalid destination filename", Settle("outbox.enqueueFile('/private/data/log.txt', '.')"));
        EXPECT_EQ("ok:log.txt/pending", Settle("outbox.enqueueFile('/private/data/log.txt')"));
        EXPECT_EQ("ok:copy.txt/pending", Settle("outbox.enqueueFile('/private/data/log.txt', 'copy.txt')"));
        // The source stays where it was.
        EXPECT_EQ("true", Eval("require('fs').existsSync('/private/data/log.txt')"));
        ASSERT_EQ("ok:[object Object],[object Object]", Settle("outbox.enumerate()"));
        EXPECT_EQ("log.txt,copy.txt", Eval("got.map(function (t) { return t.name; }).join()"));
    });
}

TEST_F(JsFileTransfer, StagedFilesReappearAfterARestart) {
    AsApp([&] {
        Start();
        Eval("var outbox = require('file-transfer').outbox;");
        EXPECT_EQ("ok:keep.txt/pending", Settle("outbox.enqueue('keep.txt', 'kept', {encoding: 'ascii'})"));
        Stop();
        AsSystem([&] {
            // The service restarts as well: it finds the staged file on disk.
            ASSERT_EQ(kqx_ok, Qx_AppFileTransferOutgoing_Deinit());
            ASSERT_EQ(kqx_ok, Qx_AppFileTransferOutgoing_Init());
        });
        Start();
        Eval("var outbox = require('file-transfer').outbox;");
        EXPECT_EQ("ok:[object Object]", Settle("outbox.enumerate()"));
        EXPECT_EQ("1 keep.txt pending", Eval("got.length + ' ' + got[0].name + ' ' + got[0].readyState"));
    });
}

TEST_F(JsFileTransfer, ProgressReportsMoveTheStateAndFinishedTransfersLeaveTheList) {
    AsApp([&] {
        Start();
        Eval("var outbox = require('file-transfer').outbox; var seen = [];");
        ASSERT_EQ("ok:a.bin/pending", Settle("outbox.enqueue('a.bin', new ArrayBuffer(1))"));
        Eval(
            "var a = got; a.onchange = function () { seen.push('on:' + a.readyState); };"
            "a.addEventListener('change', function () { seen.push('ev:' + a.readyState); });");
        ASSERT_EQ("ok:b.bin/pending", Settle("outbox.enqueue('b.bin', new ArrayBuffer(1))"));
        Eval("var b = got;");
        Report(1, 99);  // no such file: nothing changes
        Report(1, 1);
        Report(1, 1);  // the same state again fires nothing
        EXPECT_EQ("on:transferring,ev:transferring", Eval("seen.join()"));
        Report(2, 1);
        EXPECT_EQ("on:transferring,ev:transferring,on:transferred,ev:transferred", Eval("seen.join()"));
        Settle("outbox.enumerate()");
        EXPECT_EQ("b.bin", Eval("got.map(function (t) { return t.name; }).join()"));
        EXPECT_EQ("transferred", Eval("a.readyState"));
        // A status outside the service's four is the error state; the record stays listed.
        Eval("seen = []; b.onchange = function () { seen.push(b.readyState); };");
        Report(5, 2);
        EXPECT_EQ("error", Eval("b.readyState"));
        Report(1, 2);
        EXPECT_EQ("error,transferring", Eval("seen.join()"));
    });
}

TEST_F(JsFileTransfer, CancelWaitsForTheServiceAndThenIgnoresReports) {
    AsApp([&] {
        Start();
        Eval("var outbox = require('file-transfer').outbox; var seen = [];");
        ASSERT_EQ("ok:c.bin/pending", Settle("outbox.enqueue('c.bin', new ArrayBuffer(1))"));
        Eval("var c = got; c.onchange = function () { seen.push(c.readyState); };");
        EXPECT_EQ("undefined", Eval("String(c.cancel())"));
        EXPECT_EQ("pending", Eval("c.readyState"));
        AsSystem([&] { EXPECT_EQ(0u, Qx_AppFileTransferOutgoing_Count()); });
        Pump();  // the service's own report of the removal
        EXPECT_EQ("canceled", Eval("c.readyState"));
        Report(1, 1);
        Report(2, 1);
        EXPECT_EQ("canceled", Eval("seen.join()"));
        EXPECT_EQ("canceled", Eval("c.readyState"));
        EXPECT_EQ("undefined", Eval("String(c.cancel())"));  // nothing left to unstage
    });
}

TEST_F(JsFileTransfer, AnAnnouncementBeforeTheFirstRequireFiresRightAfterIt) {
    AsApp([&] {
        Start();
        Deliver("early.txt", "early");
        Pump();  // the announcement finds no module
        EXPECT_TRUE(Qx_Plumoport_FileTransfer_IsInboxPending());
        Eval(
            "var seen = []; var inbox = require('file-transfer').inbox;"
            "inbox.onnewfile = function () { seen.push('on'); };"
            "inbox.addEventListener('newfile', function () { seen.push('ev'); });");
        EXPECT_FALSE(Qx_Plumoport_FileTransfer_IsInboxPending());
        EXPECT_EQ("", Eval("seen.join()"));
        Pump();
        EXPECT_EQ("on,ev", Eval("seen.join()"));
        EXPECT_EQ("early.txt", Eval("inbox.nextFile()"));
        EXPECT_EQ("early", Eval("require('fs').readFileSync('/private/data/early.txt', 'ascii')"));
        EXPECT_EQ("undefined", Eval("String(inbox.nextFile())"));
    });
}

TEST_F(JsFileTransfer, NextFileTakesEachReceivedFile) {
    AsApp([&] {
        Start({2, 0, 0, ""});
        Eval("var ft = require('file-transfer'); var seen = 0; ft.inbox.onnewfile = function () { ++seen; };");
        EXPECT_EQ("true undefined", Eval("(ft.default === ft.inbox) + ' ' + typeof ft.outbox"));
        EXPECT_EQ("undefined", Eval("String(ft.inbox.nextFile())"));
        Deliver("one.txt", "1");
        Deliver("two.txt", "2");
        Pump();
        EXPECT_EQ("2", Eval("seen"));
        // Either may come first; each lands where it was asked to go, under its own content.
        std::string first = Eval("ft.inbox.nextFile('/private/data/renamed.txt')");
        std::string second = Eval("ft.inbox.nextFile()");
        std::vector<std::string> names = {first, second};
        std::sort(names.begin(), names.end());
        EXPECT_EQ((std::vector<std::string>{"one.txt", "two.txt"}), names);
        auto content = [](const std::string& name) { return name == "one.txt" ? "1" : "2"; };
        EXPECT_EQ(content(first), Eval("require('fs').readFileSync('/private/data/renamed.txt', 'ascii')"));
        EXPECT_EQ(content(second), Eval("require('fs').readFileSync('/private/data/" + second + "', 'ascii')"));
        EXPECT_EQ("undefined", Eval("String(ft.inbox.nextFile())"));
        Deliver("three.txt", "3");
        // The assets are read only: the file is refused there and stays in the inbox.
        EXPECT_EQ("throw Error: Couldn't write file: /mnt/assets/three.txt",
                  Eval("ft.inbox.nextFile('/mnt/assets/three.txt')"));
        EXPECT_EQ("throw Error: Couldn't stat file: /mnt/assets/three.txt",
                  Eval("require('fs').statSync('/mnt/assets/three.txt')"));
        EXPECT_EQ("three.txt", Eval("ft.inbox.nextFile()"));
        EXPECT_EQ("3", Eval("require('fs').readFileSync('/private/data/three.txt', 'ascii')"));
    });
}

}  // namespace
