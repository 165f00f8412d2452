// The loop as an application thread runs it: the renderer and the canvas are
// created on the host's GL context and the host main loop draws once.
#include "source/pelu/libpelu/event/tests/event_test_env.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_window_shell.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "source/pelu/libpelu/event/event_autotest.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/cache/create_cache.h"
#include "source/pelu/libpelu/svgml/canvas.h"
#include "source/pelu/libpelu/graphics/pelu_graphics.h"
#include "tests/support/qx_test_dirs.h"
#include "tests/support/qx_test_queue.h"

namespace {

// Adds a real GL window to the event fixture. The service comes up before the base fixture and the
// GL context is taken after it; the teardown runs the other way round, so that GL objects are
// deleted while the context is still held.
class EventLoopGl : public EventTestEnv {
protected:
    void SetUp() override {
        Qx_Vos_Init(nullptr);
        // the same hidden offscreen window whatever display the developer has
        unsetenv("DISPLAY");
        // Both variables must be gone before the service starts, because the video driver is
        // chosen from them at that moment.
        unsetenv("WAYLAND_DISPLAY");
        ASSERT_EQ(Qx_ServiceSdl_Init("Quorix Simulator", 336, 336, true), kqx_ok);
        EventTestEnv::SetUp();
        Qx_ServiceSdl_GlContextAcquire();
    }
    void TearDown() override {
        // views, canvas and renderer go while the glue context and GL still live
        for (PELUview* v = pelu_first_view(ctx_); v != nullptr; v = pelu_first_view(ctx_)) delete_svgml(v);
        // Canvas and renderer are deleted only if present, since not every test makes a renderer.
        if (PELUcanvas* canvas = glueGetCanvasContext(ctx_)) delete_canvas(canvas);
        if (PELUgraphics* g = glueGetGraphicsContext(ctx_)) delete_graphics(g);
        // The glue context would otherwise still point at the deleted renderer while the base
        // fixture tears down.
        glueSetGraphicsContext(ctx_, nullptr);
        EventTestEnv::TearDown();
        Qx_ServiceSdl_GlContextRelease();
    }
};

TEST_F(EventLoopGl, EventLoopReplacesTheRootViewRegistersCallbacksAndRuns) {
    Markup("/mnt/assets/loop/main.view", one_button_markup());
    // A row gives the path of a view and its callback. The path must be one already written by
    // Markup, as the loop reads it when it starts.
    PELUviewDefinition rows[] = {{"/mnt/assets/loop/main.view", record_view, nullptr}};
    PELUapplicationDefinition def = {};
    def.header = PELU_APP_DEFINITION_HEADER;
    def.width = 336;
    def.height = 336;
    def.title = "test";
    def.views = rows;
    def.view_count = 1;
    // A nameless view that only gives the loop its context. The loop replaces it, which is why the
    // top view is compared with this pointer further down.
    PELUview* root = create_svgml(ctx_, "", 336, 336, 0, 0, 0, 0, post_event_callback);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(event_loop(root, 0, 0, nullptr, &def), 0);
    EXPECT_EQ(host_.glue.callbacks.mouse, glue_mouse);
    EXPECT_EQ(host_.glue.callbacks.signal, glue_signal);
    EXPECT_EQ(host_.glue.callbacks.execute, glue_execute_callback);
    EXPECT_EQ(glueGetTypeToTypeHandleCallback(ctx_), search_type_callback);
    // The loop starts with no element pressed.
    EXPECT_EQ(ec_->pointer_down, PELU_REF_UNDEFINED);
    EXPECT_EQ(ec_->frame_counter, 1u);  // the host main loop drew once
    // One view in its two load passes; the replaced root adds no load of its own.
    EXPECT_EQ(Of(kpelu_ev_load).size(), 2u);
    PELUview* top = pelu_last_view(ctx_);
    ASSERT_NE(top, nullptr);
    EXPECT_NE(top, root);
    EXPECT_EQ(event_loop(nullptr, 0, 0, nullptr, &def), 22);
    // The definition is spoilt only now, after the good run, so that the zero width is the single
    // reason for the 22.
    def.width = 0;
    EXPECT_EQ(event_loop(top, 0, 0, nullptr, &def), 22);
}

TEST_F(EventLoopGl, AutotestWritesTheFrameAsPngAndTheMarkupAsXmlForEachView) {
    Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
    // The queue system has to be up before a queue can be created, and the queue exists before the
    // loop can post to it.
    ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("autogl", 32, 32);
    ASSERT_GT(queue, 0);
    // Points the host at this queue, from which the test later takes the signals by hand.
    host_.queue = queue;
    Markup("/mnt/assets/loop/main.view", one_button_markup());
    Markup("/mnt/assets/atgl/x.view", "<svg id=\"shot\"><rect x=\"0\" y=\"0\" width=\"50\" height=\"50\"/></svg>");
    // The autotest needs the real directory on disk, so the mount path is translated and the file
    // name cut off. The prefix set below is the same directory as the views name it.
    const std::string input = std::filesystem::path(HostPath("/mnt/assets/atgl/x.view")).parent_path().string();
    const std::string output = QxTest_MakeTempDir("autotest-gl");
    setenv("AUTOTEST_INPUT", input.c_str(), 1);
    setenv("AUTOTEST_OUTPUT", output.c_str(), 1);
    setenv("AUTOTEST_PREFIX", "/mnt/assets/atgl", 1);
    PELUviewDefinition rows[] = {{"/mnt/assets/loop/main.view", record_view, nullptr}};
    PELUapplicationDefinition def = {};
    def.header = PELU_APP_DEFINITION_HEADER;
    def.width = 336;
    def.height = 336;
    def.title = "test";
    def.views = rows;
    def.view_count = 1;
    PELUview* root = create_svgml(ctx_, "", 336, 336, 0, 0, 0, 0, post_event_callback);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(event_loop(root, 0, 0, nullptr, &def), 0);
    // This only sets the run going. The rest happens step by step as the signals come in, so the
    // call returns before any file is complete.
    InLoop([&] { EXPECT_EQ(autotest_views(pelu_last_view(ctx_)), 0); });
    bool ended = false;
    // One message is one step: the signal is handled, a frame is drawn, and the timers get a
    // second to run. Signal 3 marks the end. The bound of 50 stops a run that never sends it, and
    // the check on ended then fails.
    for (int i = 0; i < 50 && !ended; ++i) {
        QxTestMsg msg = QxTest_Receive(queue, 30000);
        ASSERT_EQ(msg.status, kqx_ok);
        uint64_t value = msg.As<uint64_t>(16);
        glueProcessEventSignal(ctx_, value);
        glueProcessEventDisplay(ctx_);
        RunTimersAfter(1000);
        ended = value == 3;
    }
    EXPECT_TRUE(ended);
    // The results are named after the view file with .png or .xml appended, here x.view.png and
    // x.view.xml.
    std::ifstream png(output + "/x.view.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
    // A PNG file opens with a signature of eight bytes, the first being 0x89 and the next three
    // the letters PNG. A longer file therefore has something after the signature.
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    std::ifstream xml(output + "/x.view.xml");
    std::string text((std::istreambuf_iterator<char>(xml)), std::istreambuf_iterator<char>());
    // "shot" is the id of the root element in the markup, so finding it shows that this view was
    // written and not the main one.
    EXPECT_NE(text.find("shot"), std::string::npos);
    // The environment belongs to the whole process and would switch the autotest on for later
    // tests.
    unsetenv("AUTOTEST_INPUT");
    unsetenv("AUTOTEST_OUTPUT");
    unsetenv("AUTOTEST_PREFIX");
    std::filesystem::remove_all(input);
    // The host lets go of the queue before it is deleted, so the teardown cannot post to a dead
    // handle.
    host_.queue = 0;
    Qx_Vos_MsgQueueDelete(queue);
}

}  // namespace

namespace {

// Turning the display over rebuilds the renderer's projection from the canvas:
// the base model-view turns by 180 degrees about the display's centre, and
// turning it back restores the upright one.
TEST_F(EventLoopGl, AnOrientationChangeRebuildsTheProjection) {
    PELUview* view = create_svgml(ctx_, "", 336, 336, 0, 0, 0, 0, post_event_callback);
    ASSERT_NE(view, nullptr);
    // The fixture gives the canvas; the renderer is made here, on the GL window.
    ASSERT_NE(glueGetCanvasContext(ctx_), nullptr);
    if (glueGetGraphicsContext(ctx_) == nullptr) {
        ASSERT_NE(create_graphics(ctx_, 336, 336, 0, 0, 0, 0), nullptr);
    }
    PELUgraphics* g = glueGetGraphicsContext(ctx_);
    ASSERT_EQ(peluSetDisplayOrientation(view, 1), 0);
    // Elements 0 and 5 scale x and y, 12 and 13 move them. With -1 and 336 a point x lands on 336
    // - x: the corner 0 goes to 336 and the centre 168 stays where it is.
    EXPECT_FLOAT_EQ(g->modelview[0][0], -1.0f);
    EXPECT_FLOAT_EQ(g->modelview[0][5], -1.0f);
    EXPECT_FLOAT_EQ(g->modelview[0][12], 336.0f);
    EXPECT_FLOAT_EQ(g->modelview[0][13], 336.0f);
    ASSERT_EQ(peluSetDisplayOrientation(view, 0), 0);
    EXPECT_FLOAT_EQ(g->modelview[0][0], 1.0f);
    EXPECT_FLOAT_EQ(g->modelview[0][12], 0.0f);
}

// A released cache entry is read from its file again on its next use; one
// still held open stays, and an id the cache never gave is refused.
TEST_F(EventLoopGl, AReleasedResourceIsReadAgainOnItsNextUse) {
    PELUview* view = create_svgml(ctx_, "", 336, 336, 0, 0, 0, 0, post_event_callback);
    ASSERT_NE(view, nullptr);
    PELUcache* cache = glueGetCacheContext(ctx_);
    const char* path = "/mnt/assets/release/note.txt";
    Markup(path, "first");
    // An open slot counts as held until it is closed, so every open in this test is paired with a
    // close.
    PELUcacheSlot* slot = open_cache_file(cache, path, 1);
    ASSERT_NE(slot, nullptr);
    // The id that the public call takes is the index of the cache slot.
    const uint32_t id = static_cast<uint32_t>(slot->index);
    EXPECT_EQ(peluReleaseResource(view, id), PELU_ERR_BUSY) << "held open";
    close_cache_file(cache, slot);
    // Only the file changes. The cache does not look at it again by itself, so the next open still
    // finds the first text.
    WriteText(path, "second");
    slot = open_cache_file(cache, path, 1);
    ASSERT_NE(slot, nullptr);
    // The text is built from the stored size and does not rely on a terminating zero behind the
    // data.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot->data), slot->data_size), "first") << "still cached";
    close_cache_file(cache, slot);
    // The slot is no longer held, so the same call that was busy before now succeeds and the next
    // open goes to the file.
    EXPECT_EQ(peluReleaseResource(view, id), 0);
    slot = open_cache_file(cache, path, 1);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot->data), slot->data_size), "second");
    close_cache_file(cache, slot);
    // Zero and slot_count are the ids just outside the range at its two ends.
    EXPECT_EQ(peluReleaseResource(view, 0), PELU_ERR_INVALID);
    EXPECT_EQ(peluReleaseResource(view, static_cast<uint32_t>(cache->slot_count)), PELU_ERR_INVALID);
}

}  // namespace
