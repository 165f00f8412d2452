// The jpeg module on a real JavaScript context with a UI glue context: options
// and the destination check, the one-call conversion, and the chunked one driven
// by the application queue as the host drives it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api.h"
#include "qx_libs/plumojs/src/api/qx_js_api_jpeg.h"
#include "qx_libs/plumojs/src/api/qx_js_api_promises.h"
#include "qx_libs/plumojs/src/api/qx_js_api_timers.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "source/pelu/galem/load_cache_picojpeg.h"
#include "source/pelu/galem/tests/test_images.h"
#include "source/pelu/libpelu/cache/load_cache_file.h"
#include "source/pelu/libpelu/cache/tests/cache_test_env.h"
#include "tests/support/qx_test_js_env.h"
#include "tests/support/qx_test_queue.h"

namespace {

// Drives the jpeg module through scripts in a real JavaScript context and checks the scripts' log,
// the files left on disk and the count of running decodes. The fixture writes its JPEGs and
// creates the message queue, then starts and stops contexts on that queue. A one-call decode
// finishes inside Eval, while a chunked one advances only as Pump, or a test by hand, passes its
// messages to plumo_jpeg_continue. Eval and Pump also run the promise jobs, so a settled decode
// has reached its callbacks before the test reads the log.
size_t prv_open_descriptors() {
    size_t n = 0;
    // Walking the folder itself holds one descriptor, which is counted too. Each reading carries
    // the same extra, so two readings can be compared but one alone is not exact.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

std::vector<uint8_t> prv_jpeg(int32_t w, int32_t h) {
    tTestJpeg j;
    j.width = w;
    j.height = h;
    // Three bytes a pixel: 40 by 36 gives 4320. The cast comes first so that the product is
    // computed as size_t.
    j.pixels.resize(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < j.pixels.size(); ++i) {
        // The cast wraps at 256, giving a repeating pattern: bytes 0, 1 and 2 are 0, 7 and 14, and
        // byte 37 is 259 - 256 = 3.
        j.pixels[i] = static_cast<uint8_t>(i * 7);
    }
    return TestImage_Jpeg(j);
}

class JsJpeg : public CacheTestEnv {
protected:
    void SetUp() override {
        CacheTestEnv::SetUp();
        QxTestJsEnv_Init();
        // The queue is made before any context, because Start passes its handle in the options,
        // and it outlives each context of the test.
        queue_ = Qx_Vos_MsgQueueCreate("appqjpg", 15, 32);
        ASSERT_GT(queue_, 0);
        // Leftovers must go first: a decode without overwrite refuses an existing destination, so
        // an old a.txi would fail a test's first decode.
        for (const char* name : {"a.jpg", "b.jpg", "a.txi", "b.txi", "text.jpg", "cut.jpg"}) {
            Remove(std::string("/private/data/") + name);
        }
        WriteFile("/private/data/a.jpg", prv_jpeg(40, 36));  // three block rows of 16
        WriteFile("/private/data/b.jpg", prv_jpeg(20, 20));  // two
        WriteText("/private/data/text.jpg", "not an image");
        std::vector<uint8_t> cut = prv_jpeg(64, 64);
        // The first half still begins as a JPEG, but its picture data runs out during the decode.
        cut.resize(cut.size() / 2);
        WriteFile("/private/data/cut.jpg", cut);
    }
    void TearDown() override {
        // The context ends before the queue whose handle it was given is deleted.
        Stop();
        Qx_Vos_MsgQueueDelete(queue_);
        CacheTestEnv::TearDown();
    }
    void Start(tQxJsApiVersion version = {8, 2, 0, ""}) {
        tQxJContextOptions options = {};
        options.api_version = version;
        options.app_queue = queue_;
        options.glue_context = ctx_;
        options.main_script_path = strdup("./index.js");
        ASSERT_EQ(kqx_ok, Qx_JContext_Create(&options));
        running_ = true;
        Eval("var jpeg = require('jpeg'); var log = [];");
    }
    // The flag lets a test stop its context itself and TearDown call this again without destroying
    // twice.
    void Stop() {
        if (running_) {
            Qx_JContext_Destroy();
            running_ = false;
        }
    }
    // An exception comes back as text starting with "throws ". Promise jobs run after the result
    // is taken, so what they log shows in the next Eval, not in this one.
    std::string Eval(const std::string& source) {
        std::string out = QxTestJsEnv_Eval(source, "throws ");
        Qx_JsAPI_Promises_RunJobs();
        return out;
    }
    // Plays the host: every queued message, one at a time, until the queue is
    // empty; the count of chunk messages handled.
    uint32_t Pump() {
        uint32_t chunks = 0;
        // Handling a message may queue another, so the loop goes on until a receive fails. The
        // bound ends the test even if messages never stop coming.
        for (int rounds = 0; rounds < 1000; ++rounds) {
            QxTestMsg m = QxTest_Receive(queue_);
            if (m.status != kqx_ok) {
                break;
            }
            if (m.type == kqx_msg_js_port && m.subtype == kQxJsPortJpegChunk) {
                ++chunks;
                plumo_jpeg_continue(m.payload.data());
            } else if (m.type == kqx_msg_timer && m.subtype == kqx_msg_js_timer) {
                Qx_JsAPI_Timers_Expire();
            }
            // Jobs run after each message, not once at the end, so the scripts' log keeps the
            // order in which decodes and timers finished.
            Qx_JsAPI_Promises_RunJobs();
        }
        return chunks;
    }
    // The texture file's header as the cache's loader reads it.
    PELUtxiHeader Header(const std::string& path) {
        // Zeroed first, so a missing file reads as width 0 and fails the comparison instead of
        // showing stray memory.
        PELUtxiHeader h = {};
        std::ifstream in(HostPath(path), std::ios::binary);
        in.read(reinterpret_cast<char*>(&h), sizeof(h));
        return h;
    }
    tQxVosMsgQueueHandle queue_ = 0;
    bool running_ = false;
};

TEST_F(JsJpeg, DecodeSyncOptionsAndTheDestinationCheck) {
    Start();
    EXPECT_EQ("undefined", Eval("jpeg.decodeSync('/private/data/a.jpg', '/private/data/a.txi')"));
    // The texture loads through the UI library's cache at the JPEG's size.
    PELUcacheSlot* slot = open_cache_file(cache_, "/private/data/a.txi", 2);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(40, slot->width);
    EXPECT_EQ(36, slot->height);
    close_cache_file(cache_, slot);
    // The rows depend on their order and on a.txi from the decode above: it blocks the rows
    // without overwrite until the last row replaces it. The options value 7 gives the same error
    // as no options at all.
    const struct {
        const char* source;
        const char* expected;
    } cases[] = {
        {"jpeg.decodeSync('/private/data/b.jpg', '/private/data/a.txi')",
         "throws Error: Failed to decode: /private/data/a.txi, overwrite option false and file exists"},
        {"jpeg.decodeSync('/private/data/b.jpg', '/private/data/a.txi', {delete: 1})",
         "throws Error: delete option needs to be true or false"},
        {"jpeg.decodeSync('/private/data/b.jpg', '/private/data/a.txi', {overwrite: 'yes'})",
         "throws Error: overwrite option needs to be true or false"},
        {"jpeg.decodeSync('/private/data/b.jpg', '/private/data/a.txi', 7)",
         "throws Error: Failed to decode: /private/data/a.txi, overwrite option false and file exists"},
        {"jpeg.decodeSync('/private/data/b.jpg')", "throws TypeError: Not enough arguments"},
        {"jpeg.decodeSync('/private/data/text.jpg', '/private/data/b.txi')",
         "throws Error: Couldn't decode /private/data/text.jpg"},
        {"jpeg.decodeSync('/private/data/b.jpg', '/private/data/a.txi', {overwrite: true})", "undefined"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, Eval(c.source)) << c.source;
    }
    EXPECT_EQ(20, Header("/private/data/a.txi").width) << "replaced by b.jpg";
    EXPECT_TRUE(Exists("/private/data/b.jpg"));

    // delete removes the source after a success only.
    EXPECT_EQ("throws Error: Couldn't decode /private/data/text.jpg",
              Eval("jpeg.decodeSync('/private/data/text.jpg', '/private/data/b.txi', {delete: true})"));
    EXPECT_TRUE(Exists("/private/data/text.jpg"));
    // This needs no overwrite option, which also shows that the two failed decodes into b.txi left
    // no file there.
    EXPECT_EQ("undefined", Eval("jpeg.decodeSync('/private/data/b.jpg', '/private/data/b.txi', {delete: true})"));
    EXPECT_FALSE(Exists("/private/data/b.jpg"));
    EXPECT_TRUE(Exists("/private/data/b.txi"));
}

TEST_F(JsJpeg, VersionGates) {
    // The same unreadable image that throws at 8.2.0 gives undefined at 2.0.0.
    Start({2, 0, 0, ""});
    EXPECT_EQ("undefined", Eval("jpeg.decodeSync('/private/data/text.jpg', '/private/data/b.txi')"));
    EXPECT_EQ("undefined", Eval("typeof jpeg.decode === 'function' ? 'yes' : undefined"));
    Stop();
    // 3.5.0 and 4.0.0 stand on either side of the gate: decode is absent at the first and a
    // function at the second.
    Start({3, 5, 0, ""});
    EXPECT_EQ("undefined", Eval("jpeg.decode"));
    Stop();
    Start({4, 0, 0, ""});
    EXPECT_EQ("function", Eval("typeof jpeg.decode"));
}

TEST_F(JsJpeg, ChunkedDecodeTakesOneMessagePerBlockRowAndLetsTimersRun) {
    Start();
    Eval(
        "jpeg.decode('/private/data/a.jpg', '/private/data/a.txi').then(v => log.push('done:' + v),"
        "                                                            e => log.push('fail:' + e.message));"
        "setTimeout(() => log.push('timer'), 0);");
    EXPECT_EQ("", Eval("log.join()")) << "nothing settles before the queue runs";
    // The timer's expiry waits in the queue behind the first row's message.
    ASSERT_EQ(kqx_ok, Qx_Vos_MsgQueueSend(queue_, kqx_msg_timer, kqx_msg_js_timer, 0, nullptr, 0));
    // The begin read the header; each of the three rows is one message.
    EXPECT_EQ(3u, Pump());
    const std::string log = Eval("log.join()");
    EXPECT_NE(std::string::npos, log.find("done:undefined")) << log;
    // If the timer never ran, find gives npos, the largest value, and the comparison fails as it
    // should.
    EXPECT_LT(log.find("timer"), log.find("done")) << "the timer ran between two rows: " << log;
    PELUtxiHeader h = Header("/private/data/a.txi");
    EXPECT_EQ(PELU_TXI_MAGIC, h.magic);
    EXPECT_EQ(40, h.width);
    EXPECT_EQ(36, h.height);
    EXPECT_EQ(0u, Qx_JsAPI_Jpeg_RunningCount());
}

TEST_F(JsJpeg, ChunkedDecodeFailuresRejectAndTwoRunAtOnce) {
    Start();
    // With this file in place and no overwrite option, the first decode must reject.
    WriteText("/private/data/b.txi", "old");
    Eval(
        "function track(p, name) { p.then(v => log.push(name + ':ok'), e => log.push(name + ':' + e.message)); }"
        "track(jpeg.decode('/private/data/a.jpg', '/private/data/b.txi'), 'exists');"
        "track(jpeg.decode('/private/data/cut.jpg', '/private/data/cut.txi'), 'cut');");
    // A bad option throws from the call itself; it does not become a rejected promise.
    EXPECT_EQ("throws Error: delete option needs to be true or false",
              Eval("jpeg.decode('/private/data/a.jpg', '/private/data/x.txi', {delete: 'no'})"));
    Pump();
    const std::string log = Eval("log.join('|')");
    EXPECT_NE(std::string::npos,
              log.find("exists:Failed to decode: /private/data/b.txi, overwrite option false and file exists"))
        << log;
    EXPECT_NE(std::string::npos,
              log.find("cut:Internal Error: Couldn't decode /private/data/cut.jpg. pjpeg bad status."))
        << log;
    EXPECT_EQ(0u, Qx_JsAPI_Jpeg_RunningCount());

    Eval(
        "log = []; track(jpeg.decode('/private/data/a.jpg', '/private/data/a.txi'), 'a');"
        "track(jpeg.decode('/private/data/b.jpg', '/private/data/b.txi', {overwrite: true, delete: true}), 'b');");
    // Eval only began the decodes. Both stay open until their messages are pumped.
    EXPECT_EQ(2u, Qx_JsAPI_Jpeg_RunningCount());
    EXPECT_EQ(5u, Pump());  // three rows and two
    // The decodes take turns in the queue: a, b, a, b, a. So b ends with the fourth message and a
    // with the fifth, although a was started first.
    EXPECT_EQ("b:ok,a:ok", Eval("log.join()"));
    EXPECT_FALSE(Exists("/private/data/b.jpg"));
    EXPECT_EQ(20, Header("/private/data/b.txi").width);
}

TEST_F(JsJpeg, AnApplicationEndingMidDecodeLeavesNoFileOpen) {
    // Read before Start, so the comparison after Stop covers the context's own descriptors as well
    // as the decode's two files.
    const size_t before = prv_open_descriptors();
    Start();
    Eval("jpeg.decode('/private/data/a.jpg', '/private/data/a.txi');");
    QxTestMsg first = QxTest_Receive(queue_);
    ASSERT_EQ(kqx_ok, first.status);
    plumo_jpeg_continue(first.payload.data());  // one row written, two to go
    EXPECT_EQ(1u, Qx_JsAPI_Jpeg_RunningCount());
    Stop();
    EXPECT_EQ(before, prv_open_descriptors());
    EXPECT_FALSE(Exists("/private/data/a.txi")) << "the partial texture is removed";
    // A continuation left in the queue after the end names nothing.
    Start();
    // The queue belongs to the fixture, so the message for the second row outlived the context
    // that sent it and now reaches a new one.
    for (const QxTestMsg& m : QxTest_Drain(queue_)) {
        if (m.type == kqx_msg_js_port) plumo_jpeg_continue(m.payload.data());
    }
    EXPECT_EQ(0u, Qx_JsAPI_Jpeg_RunningCount());
}

}  // namespace
