// The application framework on the test thread, which is also the GUI thread:
// a context made by OnCreate, and the dispatcher's answer to each message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_key.h"
#include "qx_private/qx_gui/qx_gui_app.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_gui/qx_gui_wm_private.h"
#include "qx_private/qx_gui/tests/qx_gui_wm_env.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "tests/support/qx_test_fatal.h"

namespace {

// Hook names in the order they were called. No lock is needed, as the dispatcher runs on the test
// thread.
std::vector<std::string> g_hooks;
std::vector<int32_t> g_keys;  // +code down, -code up
int32_t g_touches = 0;

void prv_foreground(tQxGuiAppContext*) { g_hooks.push_back("foreground"); }
void prv_background(tQxGuiAppContext*) { g_hooks.push_back("background"); }
void prv_paused(tQxGuiAppContext*) { g_hooks.push_back("paused"); }
void prv_resumed(tQxGuiAppContext*) { g_hooks.push_back("resumed"); }
void prv_tick(tQxGuiAppContext*) { g_hooks.push_back("tick"); }
// Notes type and subtype, so a launcher message of type 12 and subtype 0 reads "message 12/0". The
// answer says not handled, which leaves the dispatcher to go on with its own treatment; the hook
// tests rely on seeing both.
eQxStatus prv_message(tQxGuiAppContext*, uint16_t type, uint16_t subtype, const void*) {
    g_hooks.push_back("message " + std::to_string(type) + "/" + std::to_string(subtype));
    return kqx_msg_not_handled;
}

// Serves as both the ordinary and the special key callback, so all key-downs land in one list
// whichever way the library reports them.
int32_t prv_key_down(PELUglueContext*, uint32_t, int32_t key, int32_t, int32_t) {
    g_keys.push_back(key);
    return 0;
}
int32_t prv_key_up(PELUglueContext*, uint32_t, int32_t key, int32_t, int32_t) {
    g_keys.push_back(-key);
    return 0;
}
int32_t prv_mouse(PELUglueContext*, uint32_t, int32_t, int32_t, int32_t, int32_t) {
    // Counts presses and releases alike: a down followed by an up makes 2.
    ++g_touches;
    return 0;
}

tQxGuiAppDescriptor prv_descriptor() {
    tQxGuiAppDescriptor d = {};
    d.foreground = prv_foreground;
    d.background = prv_background;
    d.paused = prv_paused;
    d.resumed = prv_resumed;
    d.pre_frame_tick = prv_tick;
    d.message = prv_message;
    d.heap_alloc = malloc;
    d.heap_free = free;
    // Below the framework's floor on purpose, as is the depth of 3: the context must come out with
    // 32 and 15.
    d.message_size = 20;
    d.queue_depth = 3;
    d.private_size = 16;
    return d;
}

// Tests hand messages straight to the dispatcher and then read two queues: the GUI queue for
// answers to the window manager, and owner_ for what the application posts to the launcher. Nobody
// else empties them, so each test sees its own traffic.
class GuiApp : public ::testing::Test {
protected:
    void SetUp() override {
        QxWmTest_StartHere();
        // Comes before OnCreate, which subscribes the context's queue to this service.
        Qx_ServiceKey_Init();
        owner_ = Qx_Vos_MsgQueueCreate("sysq", 60, 32);
        // The launcher has to know the owner queue before the application exists, because that is
        // where the application's posts are read.
        Qx_Gui_Launcher_Init(owner_);
        descriptor_ = prv_descriptor();
        // The descriptor is a fixture member, so it outlives the context made from it.
        context_ = OnCreate(&descriptor_, 0);
        glueKeyboardFunc(context_->glue, prv_key_down);
        glueKeyboardUpFunc(context_->glue, prv_key_up);
        glueSpecialFunc(context_->glue, prv_key_down);
        glueSpecialUpFunc(context_->glue, prv_key_up);
        glueMouseFunc(context_->glue, prv_mouse);
        // The UI library hands the thread to the host loop once it has run.
        glueMainLoop(context_->glue);
        // Creating the context and showing its window has already sent messages. Both queues and
        // the records are emptied so that the tests can compare complete lists.
        Drain(owner_);
        Drain(Qx_WM_GetGuiQueue());
        g_hooks.clear();
        g_keys.clear();
        g_touches = 0;
    }
    void TearDown() override {
        // The context goes first, while the launcher, the queue and the key service it was set up
        // with still exist.
        Qx_Gui_App_DeinitContext(context_);
        Qx_Gui_Launcher_Deinit();
        Qx_Vos_MsgQueueDelete(owner_);
        Qx_ServiceKey_Deinit();
    }

    struct Msg {
        uint16_t type;
        uint16_t subtype;
        uint32_t words[8];
    };
    static std::vector<Msg> Drain(tQxVosMsgQueueHandle q) {
        std::vector<Msg> out;
        // Cleared here and again after each message, so a short payload leaves zeros in the unused
        // words instead of those of the message before.
        Msg m = {};
        uint32_t time = 0;
        while (Qx_Vos_MsgQueueReceive(q, 0, &m.type, &m.subtype, &time, m.words, sizeof(m.words), nullptr) == kqx_ok) {
            out.push_back(m);
            m = {};
        }
        return out;
    }
    // The window-message codes the window manager was answered with (and the first data word).
    static std::vector<uint32_t> Answers(uint32_t* verdict = nullptr) {
        std::vector<uint32_t> codes;
        for (const Msg& m : Drain(Qx_WM_GetGuiQueue())) {
            if (m.type == kqx_msg_window) {
                codes.push_back(m.words[0]);
                // Written only when a verdict is found. Callers set their variable to 0
                // beforehand, so a missing verdict cannot pass for a 1.
                if (verdict != nullptr && m.words[0] == kqx_wm_msg_input_verdict) {
                    *verdict = m.words[4];
                }
            }
        }
        return codes;
    }
    // The launcher subtypes the application posted.
    std::vector<uint32_t> Posted() {
        std::vector<uint32_t> out;
        for (const Msg& m : Drain(owner_)) {
            if (m.type == kqx_msg_launcher) {
                out.push_back(m.subtype);
                if (m.subtype == kqx_launcher_msg_terminate) {
                    // A termination adds two entries, the subtype and then its reason, so the
                    // expected list for one request has two elements.
                    out.push_back(m.words[1]);
                }
            }
        }
        return out;
    }
    eQxStatus Window(uint32_t code, std::vector<uint32_t> data = {}) {
        // Zeroed, so data words a test does not give are 0. The list must fit into msg.data, as
        // the copy below takes its length from the list.
        tQxWmMsg msg{};
        msg.code = code;
        msg.target = context_->window;
        if (!data.empty()) {
            memcpy(msg.data, data.data(), data.size() * 4);
        }
        return Qx_Gui_App_DispatchMessage(context_, kqx_msg_window, 0, &msg);
    }
    eQxStatus Touch(uint32_t kind, int16_t x, int16_t y) {
        // Puts x in the low half and y in the high half: 10 and 20 give 0x0014000A. Going through
        // uint16_t keeps the sign of a negative x from spilling into y.
        const uint32_t xy = static_cast<uint16_t>(x) | (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
        return Window(kqx_wm_msg_touch, {xy, kind, 500});
    }
    eQxStatus Launcher(uint16_t subtype) {
        return Qx_Gui_App_DispatchMessage(context_, kqx_msg_launcher, subtype, nullptr);
    }

    tQxVosMsgQueueHandle owner_ = 0;
    tQxGuiAppDescriptor descriptor_ = {};
    tQxGuiAppContext* context_ = nullptr;
};

TEST_F(GuiApp, ContextTakesTheDescriptorsSizesWithTheirFloors) {
    EXPECT_EQ(context_->message_size, 32u) << "20 counts as 32";
    uint32_t used = 0, depth = 0;
    Qx_Vos_MsgQueueGetCounts(context_->queue, &used, &depth);
    // The sum is compared because it does not depend on how many messages happen to be waiting.
    EXPECT_EQ(used + depth, 15u) << "a depth of 3 counts as 15";
    EXPECT_EQ(context_->state, kqx_gui_app_state_created);
    EXPECT_NE(appCommon_GetPrivateData(context_), nullptr);
    EXPECT_EQ(Qx_Gui_App_GetAppContext(), context_);
    bool shown = false;
    Qx_WM_IsWindowShown(context_->window, &shown);
    EXPECT_TRUE(shown) << "the view loaded, so the window is shown";
}

TEST_F(GuiApp, PrivateDataSlotsAreKeyedByOwner) {
    // Only the addresses serve as keys. Four elements of one array are four different owners,
    // whatever they contain.
    static const int owners[4] = {};
    EXPECT_EQ(Qx_Gui_App_AttachPrivateData(context_, &owners[0], 8), kqx_ok);
    EXPECT_EQ(Qx_Gui_App_AttachPrivateData(context_, &owners[0], 8), kqx_busy);
    EXPECT_EQ(Qx_Gui_App_AttachPrivateData(context_, &owners[1], 8), kqx_ok);
    EXPECT_EQ(Qx_Gui_App_AttachPrivateData(context_, &owners[2], 8), kqx_ok);
    EXPECT_EQ(Qx_Gui_App_AttachPrivateData(context_, &owners[3], 8), kqx_not_available)
        << "the context's own block holds the first slot";
    // The slots are all taken by now, yet the answer is about the parameter: a size of 0 is
    // refused before a slot is looked for.
    EXPECT_EQ(Qx_Gui_App_AttachPrivateData(context_, &owners[3], 0), kqx_invalid_param);
    EXPECT_NE(appCommon_GetPrivateDataFor(context_, &owners[1]), nullptr);
    EXPECT_EQ(appCommon_GetPrivateDataFor(context_, &owners[3]), nullptr);
}

TEST_F(GuiApp, EveryWindowMessageIsAnsweredAsTheWindowManagerWaitsForIt) {
    struct Case {
        const char* name;
        uint32_t code;
        std::vector<uint32_t> data;
        // An empty list is a requirement too: the message must send nothing to the window manager.
        std::vector<uint32_t> answers;
    };
    const Case cases[] = {
        {"paint", kqx_wm_msg_paint, {}, {kqx_wm_msg_paint_done}},
        {"pre-frame tick", kqx_wm_msg_tick, {}, {kqx_wm_msg_tick_done}},
        {"pause", kqx_wm_msg_pause, {}, {}},
        {"resume", kqx_wm_msg_resume, {}, {}},
        {"touch down", kqx_wm_msg_touch, {0, 1, 0}, {kqx_wm_msg_input_verdict}},
        {"touch up", kqx_wm_msg_touch, {0, 2, 0}, {}},
        {"touch of kind 3", kqx_wm_msg_touch, {0, 3, 0}, {}},
        {"button 1 click", kqx_wm_msg_button, {33}, {kqx_wm_msg_input_verdict}},
        {"unknown button word", kqx_wm_msg_button, {0x88}, {kqx_wm_msg_input_verdict}},
        {"focus", kqx_wm_msg_focus, {1}, {}},
        {"always-on enter", kqx_wm_msg_aod_enter, {}, {}},
        {"code nobody knows", 77, {}, {}},
    };
    // The cases run in order on one context, so the resume follows the pause and the touch-up
    // follows its touch-down. Answers empties the queue after each case.
    for (const Case& c : cases) {
        const eQxStatus result = Window(c.code, c.data);
        EXPECT_EQ(Answers(), c.answers) << c.name;
        if (c.code != kqx_wm_msg_focus && c.code != kqx_wm_msg_aod_enter) {
            EXPECT_EQ(result, kqx_msg_handled) << c.name;
        }
    }
}

// The second paint is handled like the first, but the launcher hears only of the first.
TEST_F(GuiApp, FirstPaintIsReportedOnce) {
    Window(kqx_wm_msg_paint);
    Window(kqx_wm_msg_paint);
    EXPECT_EQ(Posted(), std::vector<uint32_t>{kqx_launcher_msg_first_paint});
}

TEST_F(GuiApp, TouchDownTakenByAnOrdinaryApplicationAndPassedOnWhenInputIsOff) {
    uint32_t verdict = 0;
    Touch(1, 10, 20);
    EXPECT_EQ(Answers(&verdict), std::vector<uint32_t>{kqx_wm_msg_input_verdict});
    EXPECT_EQ(verdict, 1u);
    EXPECT_EQ(g_touches, 1);
    // The release is counted as well, so g_touches stands at 2 before touch is switched off and
    // must still be 2 at the end.
    Touch(2, 10, 20);
    Qx_Gui_App_EnableTouch(context_, 0);
    // Reset so that the 1 checked below can only come from the second verdict.
    verdict = 0;
    Touch(1, 10, 20);
    EXPECT_EQ(Answers(&verdict), std::vector<uint32_t>{kqx_wm_msg_input_verdict}) << "still answered";
    EXPECT_EQ(verdict, 1u);
    EXPECT_EQ(g_touches, 2) << "nothing reaches the UI library";
}

TEST_F(GuiApp, ButtonWordsBecomeKeys) {
    struct Case {
        uint32_t word;
        std::vector<int32_t> keys;
    };
    // Adding 2 to 8 or 64 selects key 4030 in place of 4031; 8 and 10 are downs, 64 and 66 ups. 33
    // produces a down and an up of key 27 from a single message, and the last four words produce
    // no key.
    const Case cases[] = {{8, {4031}}, {10, {4030}}, {64, {-4031}}, {66, {-4030}}, {33, {27, -27}},
                          {9, {}},     {17, {}},     {65, {}},      {129, {}}};
    for (const Case& c : cases) {
        g_keys.clear();
        Window(kqx_wm_msg_button, {c.word});
        EXPECT_EQ(g_keys, c.keys) << "word " << c.word;
    }
}

TEST_F(GuiApp, LauncherRequestsRunHooksOnceAndAreAlwaysAcknowledged) {
    Launcher(kqx_launcher_msg_to_foreground);
    // The application is already in front, so the foreground hook is not run again, but the
    // launcher still gets its acknowledgement; the expected lists show one hook call and two
    // reports.
    Launcher(kqx_launcher_msg_to_foreground);
    Launcher(kqx_launcher_msg_to_background);
    EXPECT_EQ(g_hooks,
              (std::vector<std::string>{"message 12/0", "foreground", "message 12/0", "message 12/1", "background"}));
    EXPECT_EQ(Posted(), (std::vector<uint32_t>{kqx_launcher_msg_foreground_done, kqx_launcher_msg_foreground_done,
                                               kqx_launcher_msg_background_done}));
}

TEST_F(GuiApp, FailedApplicationAnswersEveryRequestByAskingToBeEnded) {
    // Set by hand to stand for a failed start. The request is then answered with a termination,
    // and the foreground hook stays silent.
    context_->state = kqx_gui_app_state_failed;
    Launcher(kqx_launcher_msg_to_foreground);
    EXPECT_EQ(Posted(), (std::vector<uint32_t>{kqx_launcher_msg_terminate, kqx_term_reason_requested}));
    EXPECT_EQ(std::count(g_hooks.begin(), g_hooks.end(), "foreground"), 0);
}

TEST_F(GuiApp, CloseHandsTheWindowOverAndTheClosingNoticeEndsTheLoop) {
    Launcher(kqx_launcher_msg_close);
    // Closing has two steps: the request gives the window away and sets this flag, while the loop
    // flag stays 0 until the closing notice arrives and clears this one.
    EXPECT_EQ(context_->window_deleted, 1);
    EXPECT_EQ(context_->closing, 0);
    Launcher(kqx_launcher_msg_close);
    EXPECT_EQ(context_->window_deleted, 1) << "a second close does nothing";
    Window(kqx_wm_msg_paint);
    EXPECT_EQ(Answers(), std::vector<uint32_t>{kqx_wm_msg_paint_done}) << "still answered";
    // A paint that was carried out would have posted the first-paint report here.
    EXPECT_EQ(Posted(), std::vector<uint32_t>{}) << "but not painted";
    Window(kqx_wm_msg_closing);
    EXPECT_EQ(context_->closing, 1);
    EXPECT_EQ(context_->window_deleted, 0);
}

TEST_F(GuiApp, PauseAndResumeFollowTheWindow) {
    Window(kqx_wm_msg_pause);
    EXPECT_EQ(context_->paused, 1);
    Window(kqx_wm_msg_resume);
    EXPECT_EQ(context_->paused, 0);
    EXPECT_EQ(g_hooks, (std::vector<std::string>{"paused", "resumed"}));
}

TEST_F(GuiApp, OtherMessagesReachTheApplicationsHook) {
    g_hooks.clear();
    // Type 18 is neither a window nor a launcher message. The payload may be null because this
    // hook does not look at it.
    Qx_Gui_App_DispatchMessage(context_, kqx_msg_battery, 3, nullptr);
    EXPECT_EQ(g_hooks, std::vector<std::string>{"message 18/3"});
}

TEST_F(GuiApp, KeyUpsReachTheLibraryAndKeyDownsOnlyTheContextThatHasTheKeyboard) {
    // No application runs according to the popup manager: key-downs belong to
    // the system application.
    Window(kqx_wm_msg_key, {9, 65, 0});
    EXPECT_TRUE(g_keys.empty());
    // The first word is the kind and the second the key: 65 is a key-up, which arrives as -66,
    // while the 9 above was a key-down and was withheld.
    Window(kqx_wm_msg_key, {65, 66, 0});
    EXPECT_EQ(g_keys, std::vector<int32_t>{-66});
    Window(kqx_wm_msg_key, {3, 66, 0});
    EXPECT_EQ(Answers(), std::vector<uint32_t>{}) << "other kinds are answered as unhandled, which sends nothing";
}

TEST_F(GuiApp, FocusIndexAboveTwoIsFatal) {
    // Indexes up to 2 are accepted, so 3 is the first bad one. The statement runs in a child
    // process, which leaves this context intact. The expected position names a source line and has
    // to follow when that file's lines move.
    EXPECT_DEATH(Window(kqx_wm_msg_focus, {3}), QX_TEST_FATAL_AT("qx_private/qx_gui/qx_gui_app", 644));
}

std::vector<size_t> g_heap_asks;
void* prv_small_heap(size_t size) {
    g_heap_asks.push_back(size);
    // Exactly 6144 bytes are still granted, so the smaller request is the first to succeed.
    return size > 6144 ? nullptr : malloc(size);
}

// Uses no fixture, because the context must be built with this test's own allocator; it therefore
// starts and ends the services itself.
TEST(GuiAppContext, RefusedHeapIsAskedAgainForTheSmallBlock) {
    QxWmTest_StartHere();
    Qx_ServiceKey_Init();
    tQxGuiAppDescriptor d = prv_descriptor();
    d.heap_alloc = prv_small_heap;
    g_heap_asks.clear();
    tQxGuiAppContext* small = appCommon_InitContext(&d);
    Qx_ServiceKey_Subscribe(small->queue);  // as OnCreate does, for the teardown
    // First the full block of 120832 bytes, which is refused, then the small one, and no further
    // attempt.
    EXPECT_EQ(g_heap_asks, (std::vector<size_t>{0x1d800, 6144}));
    EXPECT_EQ(small->heap_block, static_cast<void*>(small)) << "the context sits at the start of the block";
    EXPECT_NE(appCommon_GetPrivateData(small), nullptr);
    Qx_Gui_App_DeinitContext(small);
    Qx_ServiceKey_Deinit();
}

TEST(GuiAppContext, MessageSizeOf48IsTakenAnd49EndsTheProcess) {
    QxWmTest_StartHere();
    Qx_ServiceKey_Init();
    tQxGuiAppDescriptor d = prv_descriptor();
    d.message_size = 48;
    tQxGuiAppContext* wide = appCommon_InitContext(&d);
    Qx_ServiceKey_Subscribe(wide->queue);
    EXPECT_EQ(wide->message_size, 48u);
    // Taken down before the next attempt, so the death test starts with no context from this test
    // alive.
    Qx_Gui_App_DeinitContext(wide);
    d.message_size = 49;
    EXPECT_DEATH(appCommon_InitContext(&d), QX_TEST_FATAL_AT("qx_private/qx_gui/qx_gui_app_common", 85));
    Qx_ServiceKey_Deinit();
}

TEST_F(GuiApp, WindowsAreNamedAfterTheirApplication) {
    char name[QX_WM_NAME_SIZE] = {};
    // Held until the end of the body, so the window cannot change while w is read, and given back
    // before TearDown deletes it.
    QxWmLock lock;
    tQxWmWindow* w = WM_Resolve(context_->window);
    ASSERT_NE(w, nullptr);
    memcpy(name, w->name, sizeof(name));
    // The id is written in decimal, so an application with id 5 would own a window called "app5".
    EXPECT_EQ(std::string(name), "app" + std::to_string(context_->app_id));
}

}  // namespace
