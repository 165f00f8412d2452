// The popup manager on the test thread as its owner, with test popups whose
// notice handlers record every call and answer from a script.
#include "qx_private/qx_gui/qx_gui_popup_mgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_gui/qx_gui_fwup.h"
#include "qx_private/qx_gui/qx_gui_popup_mgr_state.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_libs/fw-voice/src/qx_voice_sim.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_util/qxutil_app_info.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "source/pelu/libpelu/glue/glue_common.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qx_test_fatal.h"
#include "tests/support/qx_test_queue.h"
#include "tests/support/qx_test_sysapp_services.h"

namespace {

// One notice call as the handler saw it. The popup is "?" when no name could be found, live tells
// whether a context was passed, and data keeps the pointer's value because state notices carry a
// number in it, such as 0x4. The default word is read during the call, as it changes back
// afterwards.
struct Call {
    std::string popup;
    uint32_t op;
    bool live;
    uintptr_t data;
    uint32_t default_word;
};

// Tests clear this just before the step they examine, so index 0 is the first call which that step
// caused.
std::vector<Call> g_calls;
// The popup of the show in progress (a handler without context cannot tell).
const tQxPopupDescriptor* g_showing = nullptr;
// Every context a handler has seen, by popup name.
std::map<std::string, tQxPopupContext*> g_contexts;
// What a popup answers, by name (absent: 0xFFFF0000, the default word).
std::map<std::string, uint32_t> g_answer;

// Declared ahead of its body because the descriptors below take its address.
uint32_t RecordingNotice(uint32_t op, tQxPopupContext* context, uint32_t, uint16_t, const void* data);

const char* Path(tQxPopupContext*) { return "./Resources/popups/popup_template.view"; }
int32_t ViewCb(PELUview*, uint32_t, void*, int64_t, uint32_t, int64_t, int64_t, int64_t) { return 0; }

// The values are positional, so their order must follow the descriptor's fields. The test popups
// differ only in name and priority.
#define TEST_POPUP(name, priority) \
    tQxPopupDescriptor { name, &RecordingNotice, &Path, nullptr, priority, 0, 1, &ViewCb }

// A smaller priority stands nearer the front. Three popups share 4 so that the order among equals
// can be tested.
const tQxPopupDescriptor kP4a = TEST_POPUP("P4a", 4);
const tQxPopupDescriptor kP4b = TEST_POPUP("P4b", 4);
const tQxPopupDescriptor kP4c = TEST_POPUP("P4c", 4);
const tQxPopupDescriptor kP2 = TEST_POPUP("P2", 2);
const tQxPopupDescriptor kP3 = TEST_POPUP("P3", 3);
const tQxPopupDescriptor kP5 = TEST_POPUP("P5", 5);
const tQxPopupDescriptor kP6 = TEST_POPUP("P6", 6);
const tQxPopupDescriptor kP0 = TEST_POPUP("P0", 0);
const tQxPopupDescriptor kP9 = TEST_POPUP("P9", 9);
const tQxPopupDescriptor kP1 = TEST_POPUP("P1", 1);

// With a context, the name comes from its descriptor and the context is kept for later requests.
// Without one, as in the first question of a show, only g_showing can tell which popup is meant,
// so it must be set before the manager is called. The answer is looked up by that name, and a
// popup without an entry leaves the default word in force.
uint32_t RecordingNotice(uint32_t op, tQxPopupContext* context, uint32_t, uint16_t, const void* data) {
    const tQxPopupDescriptor* d = context != nullptr ? Qxgui_PopupMgr_GetDescriptor(context) : nullptr;
    std::string name = d != nullptr ? d->name : "?";
    if (d == nullptr) {
        name = g_showing != nullptr ? g_showing->name : "?";
    } else {
        g_contexts[name] = context;
    }
    g_calls.push_back(
        {name, op, context != nullptr, reinterpret_cast<uintptr_t>(data), Qxgui_PopupMgr_GetLastResult()});
    auto it = g_answer.find(name);
    return it == g_answer.end() ? kqx_popup_req_no_change : it->second;
}

// Links the application context to the glue, the glue to the host record and both ends to one
// queue, then starts the manager on it. The members outlive the manager, which TearDown stops
// first.
class PopupMgr : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is replaced before the manager starts, so the deadline tests can move time by
        // exact milliseconds without waiting.
        FakeClock_Install(1700000000, 0);
        Qx_Vos_MsgQueueInit();
        queue_ = Qx_Vos_MsgQueueCreate("popuptest", 60, 32);
        std::memset(&host_, 0, sizeof(host_));
        host_.queue = queue_;
        std::memset(&glue_, 0, sizeof(glue_));
        glue_.magic = PELU_GLUE_MAGIC;
        glue_.system = &host_;
        app_ = std::make_unique<tQxGuiAppContext>();
        app_->glue = &glue_;
        app_->queue = queue_;
        app_->window = 1;
        g_calls.clear();
        g_answer.clear();
        g_contexts.clear();
        QxTest_StartSysAppServices();
        ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_Init(app_.get()));
    }
    void TearDown() override {
        // The manager is stopped while the queue still exists, because the application context it
        // works with holds the queue's handle.
        Qxgui_PopupMgr_Deinit(app_.get());
        Qx_Vos_MsgQueueDelete(queue_);
        FakeClock_Uninstall();
    }
    // Tests should show popups through this helper, not directly, because RecordingNotice needs
    // g_showing to name a popup that has no context yet.
    eQxStatus Show(const tQxPopupDescriptor* d, uint32_t channel = 0, uint16_t subtype = 0,
                   const void* data = nullptr) {
        g_showing = d;
        return Qxgui_PopupMgr_Show(d, channel, subtype, data);
    }
    // Lists the names from front to back. A slot that returns an error is skipped and the loop
    // goes on, so all kQxPopupQueueSize slots are looked at.
    std::vector<std::string> Queue() {
        std::vector<std::string> names;
        for (uint8_t i = 0; i < kQxPopupQueueSize; ++i) {
            const tQxPopupDescriptor* d = nullptr;
            if (Qxgui_PopupMgr_GetQueueEntry(i, &d, nullptr, nullptr) == kqx_ok) {
                names.push_back(d->name);
            }
        }
        return names;
    }
    tQxVosMsgQueueHandle queue_ = 0;
    tQxGuiVimoCtx host_;
    PELUglueContext glue_;
    std::unique_ptr<tQxGuiAppContext> app_;
};

TEST_F(PopupMgr, EqualPrioritiesStandNewestFirst) {
    for (const tQxPopupDescriptor* d : {&kP4a, &kP4b, &kP4c}) {
        ASSERT_EQ(kqx_ok, Show(d));
    }
    // Each popup goes in ahead of those with the same priority: P4b lands before P4a, then P4c
    // before both.
    EXPECT_EQ((std::vector<std::string>{"P4c", "P4b", "P4a"}), Queue());
    // Each show asked the popup first (op 1, default word 0x20000), then told it of its insertion (op 49).
    ASSERT_EQ(6u, g_calls.size());
    EXPECT_EQ(1u, g_calls[0].op);
    EXPECT_EQ(0x20000u, g_calls[0].default_word);
    EXPECT_EQ(49u, g_calls[1].op);
    EXPECT_TRUE(g_calls[1].live);
}

TEST_F(PopupMgr, SixthPopupPushesTheLastOutOrIsRefused) {
    // Five popups fill the queue, so the next show has to displace one or be turned away.
    for (const tQxPopupDescriptor* d : {&kP2, &kP3, &kP4a, &kP5, &kP6}) {
        ASSERT_EQ(kqx_ok, Show(d));
    }
    // Larger than all five: refused with op 4 and status 2, queue unchanged.
    g_calls.clear();
    EXPECT_EQ(kqx_no_resources, Show(&kP9));
    // The refused popup is asked first and then told with op 4. It never got a place, so that
    // second call has no context.
    ASSERT_EQ(2u, g_calls.size());
    EXPECT_EQ(4u, g_calls[1].op);
    EXPECT_FALSE(g_calls[1].live);
    EXPECT_EQ((std::vector<std::string>{"P2", "P3", "P4a", "P5", "P6"}), Queue());
    // Smaller than the last: the last one is dropped (discarded with op 80).
    g_calls.clear();
    EXPECT_EQ(kqx_ok, Show(&kP1));
    // P1 takes the front and the others move back by one, which leaves no slot for P6.
    EXPECT_EQ((std::vector<std::string>{"P1", "P2", "P3", "P4a", "P5"}), Queue());
    bool p6_discarded = false;
    // The whole record is searched, since the discard of P6 may come before or after the calls
    // made for P1.
    for (const Call& c : g_calls) {
        p6_discarded |= c.popup == "P6" && c.op == 80;
    }
    EXPECT_TRUE(p6_discarded);
}

TEST_F(PopupMgr, FrontInsertionRefusedBehindLivePriorityZero) {
    ASSERT_EQ(kqx_ok, Show(&kP0));
    g_answer["P5"] = kqx_popup_req_front;
    g_calls.clear();
    // The show returns ok although the popup was refused. This differs from a full queue, which
    // returns kqx_no_resources, so here only the op 4 notice tells of the refusal.
    EXPECT_EQ(kqx_ok, Show(&kP5));
    EXPECT_EQ((std::vector<std::string>{"P0"}), Queue());
    ASSERT_EQ(2u, g_calls.size());
    EXPECT_EQ(4u, g_calls[1].op);
}

TEST_F(PopupMgr, FrontInsertionAheadOfOrdinaryFront) {
    ASSERT_EQ(kqx_ok, Show(&kP2));
    g_answer["P9"] = kqx_popup_req_front;
    ASSERT_EQ(kqx_ok, Show(&kP9));
    // A front request overrides the numbers: P9 with priority 9 stands before P2 with priority 2.
    EXPECT_EQ((std::vector<std::string>{"P9", "P2"}), Queue());
}

struct WordCase {
    const char* what;
    uint32_t answer;
    uint32_t expected_word;  // request bits that end up on the live popup before the pass
    bool expect_queued;
};

// A live popup's answer to a show (default 0x20000) decides what is requested;
// the pass then applies it.
TEST_F(PopupMgr, HandlerWordCombinesWithDefaultWord) {
    // The last two rows show the difference between replacing and doing nothing: 0x20000000 drops
    // the default 0x20000 and takes the popup out of the queue in the pass, while zero also drops
    // the default but leaves the popup where it is.
    const WordCase cases[] = {
        {"exactly 0xFFFF0000 leaves the default", 0xFFFF0000u, 0x20000u, true},
        {"no-change ORs its low bits", 0xFFFF0001u, 0x20001u, true},
        {"a plain word replaces the default", 0x20000000u, 0, false},
        {"zero does nothing", 0, 0, true},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The answers are cleared so that the first show inserts P4a by default. Only the second
        // show, with P4a already live, meets the answer under test.
        g_answer.clear();
        ASSERT_EQ(kqx_ok, Show(&kP4a));
        g_calls.clear();
        g_answer["P4a"] = c.answer;
        EXPECT_EQ(kqx_ok, Show(&kP4a));
        ASSERT_FALSE(g_calls.empty());
        // A popup that is already live is asked with op 17, where one that is not yet queued gets
        // op 1. The default word is the same for both.
        EXPECT_EQ(17u, g_calls[0].op);
        EXPECT_EQ(0x20000u, g_calls[0].default_word);
        // Outside a call the published word is back to 0xFFFE0000.
        EXPECT_EQ(0xFFFE0000u, Qxgui_PopupMgr_GetLastResult());
        Qxgui_PopupMgr_HandleSignal();
        // The index 255 means that the popup is not in the queue.
        EXPECT_EQ(c.expect_queued, Qxgui_PopupMgr_GetQueueIndex(&kP4a) != 255);
        // P4a has to be gone before the next row, or that row's first show would already find it
        // live.
        Qxgui_PopupMgr_ClearQueue();
    }
}

TEST_F(PopupMgr, NoChangeOrsLowBitsForNotLivePopup) {
    // 0xFFFF0000 on a popup that is not live applies 0x20000: inserted at its default priority.
    ASSERT_EQ(kqx_ok, Show(&kP5));
    uint8_t priority = 0;
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_GetQueueEntry(0, nullptr, nullptr, &priority));
    EXPECT_EQ(5, priority);
    // A word without insertion bits leaves it out.
    g_answer["P6"] = kqx_popup_req_focus;
    ASSERT_EQ(kqx_ok, Show(&kP6));
    EXPECT_EQ(255, Qxgui_PopupMgr_GetQueueIndex(&kP6));
    // A priority nibble names the insertion priority.
    g_answer["P9"] = Qxgui_PopupMgr_MakeRequest(kqx_popup_req_insert, 1);
    ASSERT_EQ(kqx_ok, Show(&kP9));
    EXPECT_EQ(0, Qxgui_PopupMgr_GetQueueIndex(&kP9));
}

// The setup stands inside the death statement because that runs in a child process, and the
// fixture is not used here. The answer 0xFFFE0000 is the word published outside a call, and a
// handler must not return it. Since Show() is not available, g_showing is set by hand.
TEST(PopupMgrDeath, FinalWordOfInvalidRangeIsFatal) {
    EXPECT_DEATH(
        {
            FakeClock_Install(1700000000, 0);
            Qx_Vos_MsgQueueInit();
            tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("popupdeath", 8, 32);
            static tQxGuiVimoCtx host{};
            host.queue = queue;
            static PELUglueContext glue{};
            glue.magic = PELU_GLUE_MAGIC;
            glue.system = &host;
            static tQxGuiAppContext app{};
            app.glue = &glue;
            app.queue = queue;
            app.window = 1;
            QxTest_StartSysAppServices();
            Qxgui_PopupMgr_Init(&app);
            g_answer["P4a"] = 0xFFFE0000u;
            g_showing = &kP4a;
            Qxgui_PopupMgr_Show(&kP4a, 0, 0, nullptr);
        },
        QX_TEST_FATAL_AT("qx_private/qx_gui/qx_gui_popup_mgr.cpp", 400));
}

TEST(PopupCatalogue, DescriptorsByIdAndShortcutSlots) {
    // 48 is the highest id with a descriptor. Ids beyond it give null, and a null descriptor gives
    // id 0.
    EXPECT_EQ(nullptr, Qxgui_Popups_GetDescriptor(49));
    EXPECT_EQ(nullptr, Qxgui_Popups_GetDescriptor(255));
    EXPECT_EQ(0, Qxgui_Popups_GetPopupId(nullptr));
    ASSERT_NE(nullptr, Qxgui_Popups_GetDescriptor(48));
    EXPECT_STREQ("Keypad", Qxgui_Popups_GetDescriptor(48)->name);
    EXPECT_EQ(760u, Qxgui_Popups_GetDescriptor(kqx_popup_notif_single)->state_size);
    EXPECT_EQ(760u, Qxgui_Popups_GetDescriptor(kqx_popup_alert_single)->state_size);
    EXPECT_EQ(0u, Qxgui_Popups_GetDescriptor(kqx_popup_pin_pad)->event_interface);
    // A descriptor can lack a notice handler, so the pointer has to be checked before it is
    // called.
    EXPECT_EQ(nullptr, Qxgui_Popups_GetDescriptor(kqx_popup_reset_fail)->notice);
    // A shortcut slot shares its popup's descriptor; the popup's id is the first entry.
    EXPECT_EQ(Qxgui_Popups_GetDescriptor(kqx_popup_music), Qxgui_Popups_TriggerShortcut(6));
    EXPECT_EQ(kqx_popup_music, Qxgui_Popups_GetPopupId(Qxgui_Popups_TriggerShortcut(6)));
    EXPECT_EQ(nullptr, Qxgui_Popups_TriggerShortcut(12));
    Qxgui_Popups_CheckCatalogue();
}

// Moving the fake clock is not enough for a deadline to take effect: the tests hand the timer
// message to the manager themselves after each step.
void FireTimer() { EXPECT_EQ(kqx_msg_handled, Qxgui_PopupMgr_HandleMessage(kqx_msg_timer, 1010, nullptr)); }

TEST_F(PopupMgr, DeadlinePassDiscardsWithClosingBit) {
    ASSERT_EQ(kqx_ok, Show(&kP5));
    tQxPopupContext* c = g_contexts["P5"];
    // The map's index operator adds a null entry for a popup that no handler call has recorded, so
    // the pointer is checked before use.
    ASSERT_NE(nullptr, c);
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetTimeout(c, 1000));
    // One millisecond short of the 1000, the timer message must change nothing: the popup stays
    // and 1 ms remains. The next millisecond ends it.
    FakeClock_AdvanceMs(999);
    FireTimer();
    EXPECT_EQ(0, Qxgui_PopupMgr_GetQueueIndex(&kP5));
    EXPECT_EQ(1u, Qxgui_PopupMgr_GetTimeoutRemaining(c));
    g_calls.clear();
    FakeClock_AdvanceMs(1);
    FireTimer();
    EXPECT_EQ(255, Qxgui_PopupMgr_GetQueueIndex(&kP5));
    // The expiry discards the popup within the timer message, without a further pass, and op 80 is
    // the only call it makes.
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(80u, g_calls[0].op);
    // The discard call sees the word with the closing bit.
    EXPECT_NE(0u, g_calls[0].data & kqx_popup_st_closing);
}

TEST_F(PopupMgr, HeldDeadlineRestartsWithTimeLeft) {
    ASSERT_EQ(kqx_ok, Show(&kP5));
    tQxPopupContext* c = g_contexts["P5"];
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetTimeout(c, 1000));
    FakeClock_AdvanceMs(400);
    // The request takes effect in the pass below. By then 400 of the 1000 ms are used, so the time
    // left is frozen at 600.
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_Request(c, kqx_popup_req_hold));
    Qxgui_PopupMgr_HandleSignal();
    EXPECT_EQ(600u, Qxgui_PopupMgr_GetTimeoutRemaining(c));
    // Held, the deadline does not run.
    FakeClock_AdvanceMs(5000);
    FireTimer();
    EXPECT_EQ(0, Qxgui_PopupMgr_GetQueueIndex(&kP5));
    EXPECT_EQ(600u, Qxgui_PopupMgr_GetTimeoutRemaining(c));
    // The release is sent with the hold bit and the release bit together. The 5000 ms spent on
    // hold are not counted, so the full 600 remain afterwards.
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_Request(c, kqx_popup_req_hold | kqx_popup_req_release_hold));
    Qxgui_PopupMgr_HandleSignal();
    EXPECT_EQ(600u, Qxgui_PopupMgr_GetTimeoutRemaining(c));
    FakeClock_AdvanceMs(600);
    FireTimer();
    EXPECT_EQ(255, Qxgui_PopupMgr_GetQueueIndex(&kP5));
}

// P5 has no view in this test, so the expiry passes without a notice. Unlike the main deadline,
// the secondary one leaves the popup in the queue.
TEST_F(PopupMgr, SecondaryDeadlineCallsOp20OnlyWithView) {
    ASSERT_EQ(kqx_ok, Show(&kP5));
    tQxPopupContext* c = g_contexts["P5"];
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetSecondaryTimeout(c, 100));
    g_calls.clear();
    FakeClock_AdvanceMs(100);
    FireTimer();
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(0, Qxgui_PopupMgr_GetQueueIndex(&kP5));
}

TEST_F(PopupMgr, FocusSuppressesBehindAndDiscardReleases) {
    ASSERT_EQ(kqx_ok, Show(&kP2));
    ASSERT_EQ(kqx_ok, Show(&kP5));
    ASSERT_EQ(kqx_ok, Show(&kP6));
    // P2 is at the front, with P5 and P6 behind it at indexes 1 and 2. The focus is only requested
    // here, and the pass on the next line grants it and marks the two behind as suppressed.
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_RequestFocus(g_contexts["P2"], 0, 255, 1));
    Qxgui_PopupMgr_HandleSignal();
    EXPECT_TRUE(Qxgui_PopupMgr_IsPopupFocused());
    EXPECT_NE(0u, Qxgui_PopupMgr_GetQueueWord(1) & kqx_popup_st_suppressed);
    EXPECT_NE(0u, Qxgui_PopupMgr_GetQueueWord(2) & kqx_popup_st_suppressed);
    g_calls.clear();
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_RequestDiscard(g_contexts["P2"]));
    Qxgui_PopupMgr_HandleSignal();
    EXPECT_FALSE(Qxgui_PopupMgr_IsPopupFocused());
    // With P2 gone, P5 and P6 have moved up to indexes 0 and 1, so these are the same two popups
    // that were checked at 1 and 2 above.
    EXPECT_EQ(0u, Qxgui_PopupMgr_GetQueueWord(0) & kqx_popup_st_suppressed);
    EXPECT_EQ(0u, Qxgui_PopupMgr_GetQueueWord(1) & kqx_popup_st_suppressed);
    // Each released popup is told (op 22, data 0x20000, default word 0x40000).
    int released = 0;
    // The record also holds the discard of P2, so the release notices are counted by their content
    // and not by position.
    for (const Call& call : g_calls) {
        if (call.op == 22 && call.data == 0x20000 && call.default_word == 0x40000) {
            ++released;
        }
    }
    EXPECT_EQ(2, released);
}

// One step in a sequence: the setter and its argument, and whether notifications are suppressed
// once that step and all earlier ones have been applied.
struct SuppressionCase {
    const char* what;
    eQxStatus (*setter)(bool);
    bool on;
    bool suppressed;
};

TEST_F(PopupMgr, SuppressionRule) {
    EXPECT_EQ(kqx_ok, Qxgui_PopupMgr_SetSleepMode(true));
    EXPECT_TRUE(Qxgui_PopupMgr_AreNotificationsSuppressed());
    ASSERT_EQ(kqx_ok, Show(&kP5));
    g_calls.clear();
    EXPECT_EQ(kqx_ok, Qxgui_PopupMgr_SetSleepMode(false));
    EXPECT_FALSE(Qxgui_PopupMgr_AreNotificationsSuppressed());
    // The setting itself is not broadcast, only the suppression change.
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(22u, g_calls[0].op);
    // The low bit marks the end of a state, as with the lock, where 0x4 is sent when it is set and
    // 0x5 when it is released.
    EXPECT_EQ(0x201u, g_calls[0].data);

    // The order matters, because each step keeps the flags of those before it. Do not disturb for
    // exercise has no effect until an exercise runs. The suppression flag for exercise stays set
    // when the exercise ends, but no longer counts. The sleep flag depends on detected sleep in
    // the same way, while plain do not disturb and disabled notifications work alone.
    const SuppressionCase steps[] = {
        {"exercise dnd without exercise", &Qxgui_PopupMgr_SetExerciseDnd, true, false},
        {"exercise starts", &Qxgui_PopupMgr_SetExerciseInProgress, true, true},
        {"exercise dnd off", &Qxgui_PopupMgr_SetExerciseDnd, false, false},
        {"suppress in exercise", &Qxgui_PopupMgr_SetNotifSuppressedExercise, true, true},
        {"exercise ends", &Qxgui_PopupMgr_SetExerciseInProgress, false, false},
        {"suppress in sleep without sleep", &Qxgui_PopupMgr_SetNotifSuppressedSleep, true, false},
        {"sleep detected", &Qxgui_PopupMgr_SetSleepDetected, true, true},
        {"sleep ends", &Qxgui_PopupMgr_SetSleepDetected, false, false},
        {"dnd", &Qxgui_PopupMgr_SetDndMode, true, true},
        {"dnd off", &Qxgui_PopupMgr_SetDndMode, false, false},
        {"notifications disabled", &Qxgui_PopupMgr_SetNotifDisabled, true, true},
    };
    for (const SuppressionCase& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(kqx_ok, step.setter(step.on));
        EXPECT_EQ(step.suppressed, Qxgui_PopupMgr_AreNotificationsSuppressed());
    }
    // Notifications are still disabled here, yet that does not count as do not disturb. The
    // exercise setting does, once an exercise is in progress.
    EXPECT_TRUE(Qxgui_PopupMgr_IsDndActive() == false);
    Qxgui_PopupMgr_SetExerciseDnd(true);
    Qxgui_PopupMgr_SetExerciseInProgress(true);
    EXPECT_TRUE(Qxgui_PopupMgr_IsDndActive());
}

TEST_F(PopupMgr, StateChangesBroadcastOnlyTheirWords) {
    ASSERT_EQ(kqx_ok, Show(&kP5));
    g_calls.clear();
    EXPECT_EQ(kqx_ok, Qxgui_PopupMgr_SetLocked(true));
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(22u, g_calls[0].op);
    EXPECT_EQ(0x4u, g_calls[0].data);
    g_calls.clear();
    // Setting a state to the value it already has returns kqx_not_available and sends nothing, so
    // the popups hear of real changes only.
    EXPECT_EQ(kqx_not_available, Qxgui_PopupMgr_SetLocked(true));
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(kqx_ok, Qxgui_PopupMgr_SetLocked(false));
    EXPECT_EQ(0x5u, g_calls.back().data);
    // Relax holds every popup by default and releases on the end.
    EXPECT_EQ(kqx_ok, Qxgui_PopupMgr_SetRelaxInProgress(true));
    // The deferred bit is already on the queued popup when the setter returns; no separate pass is
    // needed.
    EXPECT_NE(0u, Qxgui_PopupMgr_GetQueueWord(0) & kqx_popup_st_deferred);
    EXPECT_EQ(kqx_ok, Qxgui_PopupMgr_SetRelaxInProgress(false));
    EXPECT_EQ(0u, Qxgui_PopupMgr_GetQueueWord(0) & kqx_popup_st_deferred);
    // The application flag is what key routing asks.
    EXPECT_EQ(kqx_ok, Qxgui_PopupMgr_SetAppRunning(true));
    EXPECT_TRUE(Qxgui_PopupMgr_IsAppRunning());
}

TEST_F(PopupMgr, DebugRequests) {
    ASSERT_EQ(kqx_ok, Show(&kP2));
    ASSERT_EQ(kqx_ok, Show(&kP5));
    tQxPopupMgrDebugRequest request{};
    tQxPopupMgrDebugReply reply{};
    request.op = kqx_popupmgr_req_queue_entry;
    std::vector<std::string> names;
    // The loop has no bound of its own and relies on status 18 for the first index past the queue.
    // With two popups queued it reads 0 and 1 and stops at 2.
    for (request.index = 0;; ++request.index) {
        Qxgui_PopupMgr_DebugExecute(&request, app_.get(), nullptr, &reply);
        uint32_t status = reply.status;
        if (status == 18) {
            break;
        }
        ASSERT_EQ(0u, status);
        // The reply carries the descriptor as an integer, which is cast back to a pointer. That
        // works only because the request runs in the same process.
        names.push_back(reinterpret_cast<const tQxPopupDescriptor*>(static_cast<uintptr_t>(reply.descriptor))->name);
    }
    EXPECT_EQ((std::vector<std::string>{"P2", "P5"}), names);
    request.op = kqx_popupmgr_req_charger_state;
    // The charger states used by the other tests run from 0 to 3. A 4 is answered with status 1,
    // and the charger still counts as not connected.
    request.index = 4;
    Qxgui_PopupMgr_DebugExecute(&request, app_.get(), nullptr, &reply);
    EXPECT_EQ(1u, static_cast<uint32_t>(reply.status));
    EXPECT_FALSE(Qxgui_PopupMgr_IsChargerConnected());
    // Cleared so that the index left by the charger request does not go along with the next one.
    request = {};
    request.op = kqx_popupmgr_req_enable;
    Qxgui_PopupMgr_DebugExecute(&request, app_.get(), nullptr, &reply);
    EXPECT_EQ(0u, static_cast<uint32_t>(reply.status));
    request.op = kqx_popupmgr_req_state;
    Qxgui_PopupMgr_SetBatteryHot(true);
    Qxgui_PopupMgr_DebugExecute(&request, app_.get(), nullptr, &reply);
    EXPECT_EQ(0u, static_cast<uint32_t>(reply.status));
    uint16_t word = reply.word;
    // The reply has room for the low 16 bits of the state only, so the full state is masked before
    // the comparison.
    EXPECT_EQ(static_cast<uint16_t>(Qxgui_PopupMgr_GetState() & 0xFFFF), word);
    EXPECT_EQ(0x1002u, word);
    request.op = 99;
    Qxgui_PopupMgr_DebugExecute(&request, app_.get(), nullptr, &reply);
    // Status 18 answers an unknown op as well as an index past the end of the queue.
    EXPECT_EQ(18u, static_cast<uint32_t>(reply.status));
}

// The expected value is the manager's answer: 8 for a message it took, 12 for one it leaves to
// others.
struct RouteCase {
    uint32_t type;
    uint16_t subtype;
    uint32_t expected;
    int shows;  // popup id that ends up queued, -1 none
};

TEST_F(PopupMgr, RoutingTable) {
    // The Bluetooth rows depend on their order. Subtype 2 gives 12 in the first row, but 8 once
    // subtype 0 has come before it, so moving or removing a row changes what the following ones
    // should return.
    const RouteCase cases[] = {
        {4, 2, 12, -1},                // Bluetooth 2 without 0
        {4, 0, 8, kqx_popup_pairing},  // pairing started
        {4, 2, 8, kqx_popup_confirm},  // the first 2 after 0
        {4, 3, 12, -1},                // the second one is not handled
        {60, 0, 12, -1},               // settings always 12
        {63, 2, 8, kqx_popup_fwup},
        {8, 1, 12, -1},
        {68, 16, 8, kqx_popup_run_detect},  // an exercise detected
        {68, 4, 8, -1},                     // its end alone opens nothing
        {68, 5, 12, -1},
        {3, 0, 12, -1},
        {127, 0, 12, -1},
        {105, 1, 8, -1},  // a response to an assistant popup that is not open is read and given back
        {105, 7, 12, -1},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.subtype);
        // This removes the popups of the previous row but not what the manager remembers of
        // earlier messages, which the Bluetooth rows need.
        Qxgui_PopupMgr_ClearQueue();
        EXPECT_EQ(c.expected, static_cast<uint32_t>(Qxgui_PopupMgr_HandleMessage(c.type, c.subtype, nullptr)));
        // Rows with -1 check the returned value alone. Every row passes a null payload.
        if (c.shows >= 0) {
            EXPECT_NE(255, Qxgui_PopupMgr_GetQueueIndex(Qxgui_Popups_GetDescriptor(static_cast<uint8_t>(c.shows))));
        }
    }
}

TEST_F(PopupMgr, MusicMessageLeftToOthersWhileCornerKeysQueued) {
    EXPECT_EQ(kqx_ok, Qxgui_PopupMgr_ShowById(kqx_popup_corner_keys, 1));
    // The same message type would concern the music popup, but with the corner keys queued the
    // manager answers 12 and opens nothing.
    EXPECT_EQ(12u, static_cast<uint32_t>(Qxgui_PopupMgr_HandleMessage(27, 1, nullptr)));
    EXPECT_EQ(255, Qxgui_PopupMgr_GetQueueIndex(Qxgui_Popups_GetDescriptor(kqx_popup_music)));
}

TEST_F(PopupMgr, ChargerRules) {
    EXPECT_EQ(kqx_ok, Qxgui_Popups_SetChargerState(2, 0));
    EXPECT_TRUE(Qxgui_PopupMgr_IsChargerConnected());
    EXPECT_NE(255, Qxgui_PopupMgr_GetQueueIndex(Qxgui_Popups_GetDescriptor(kqx_popup_battery)));
    Qxgui_PopupMgr_ClearQueue();
    // Nothing changed and no force: nothing shown.
    EXPECT_EQ(kqx_ok, Qxgui_Popups_SetChargerState(1, 0));
    EXPECT_FALSE(Qxgui_PopupMgr_HasQueuedPopups());
    EXPECT_EQ(kqx_ok, Qxgui_Popups_SetChargerState(1, 1));
    EXPECT_NE(255, Qxgui_PopupMgr_GetQueueIndex(Qxgui_Popups_GetDescriptor(kqx_popup_battery)));
    Qxgui_PopupMgr_ClearQueue();
    // State 3 is a charger whose voltage is too low. It does not count as connected, and it opens
    // the fault popup in place of the battery one.
    EXPECT_EQ(kqx_ok, Qxgui_Popups_SetChargerState(3, 0));
    EXPECT_TRUE(Qxgui_PopupMgr_IsChargerVoltageLow());
    EXPECT_FALSE(Qxgui_PopupMgr_IsChargerConnected());
    EXPECT_NE(255, Qxgui_PopupMgr_GetQueueIndex(Qxgui_Popups_GetDescriptor(kqx_popup_charger_fault)));
    Qxgui_PopupMgr_ClearQueue();
    // Removing the charger is a change as well, but it opens no popup.
    EXPECT_EQ(kqx_ok, Qxgui_Popups_SetChargerState(0, 0));
    EXPECT_FALSE(Qxgui_PopupMgr_HasQueuedPopups());
}

TEST_F(PopupMgr, ShortcutRules) {
    // (A queued Call, which needs its call record, is only notified: the Call
    // popup's tests show it.)
    // A shortcut with a popup opens it at the front.
    EXPECT_EQ(kqx_ok, Qxgui_PopupMgr_TriggerShortcut(6, 0));
    EXPECT_EQ(0, Qxgui_PopupMgr_GetQueueIndex(Qxgui_Popups_GetDescriptor(kqx_popup_music)));
    // One without a popup (the mode-button hold switched off) discards all but
    // AppCloseConfirm, and does not vibrate.
    ASSERT_EQ(kqx_ok, QxSystemSettings_Set_Primitive(kqx_system_setting_long_press, 0));
    // The record is reset so that the count of zero below belongs to this shortcut and not to the
    // one triggered above.
    Qxsys_Vibration_ResetRecord();
    // The music popup from the first shortcut is still queued, so both popups are present when the
    // next shortcut discards one and spares the other.
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_ShowById(kqx_popup_app_close_confirm, 1));
    EXPECT_EQ(kqx_msg_not_handled, Qxgui_PopupMgr_TriggerShortcut(2, 0));
    EXPECT_EQ(0, Qxgui_PopupMgr_GetQueueIndex(Qxgui_Popups_GetDescriptor(kqx_popup_app_close_confirm)));
    EXPECT_EQ(255, Qxgui_PopupMgr_GetQueueIndex(Qxgui_Popups_GetDescriptor(kqx_popup_music)));
    EXPECT_EQ(0u, Qxsys_Vibration_PlayCount());
    // The setting is stored outside the fixture, so the hold is switched on again for later tests.
    ASSERT_EQ(kqx_ok, QxSystemSettings_Set_Primitive(kqx_system_setting_long_press, 1));
}

struct ModeHoldCase {
    const char* what;
    uint32_t kind;
    uint32_t app_id;     // for kind 12: the built-in application of the setting, 0 none
    uint32_t assistant;  // kqx_system_setting_active_voice_asst
    int popup;           // the popup that opens, -1 none (an application was launched)
};

// The mode-button hold follows the long-press shortcut setting.
TEST_F(PopupMgr, ModeHoldOpensThePopupOfTheShortcutSetting) {
    // Kind 3 opens the popup of whichever assistant is active. Kind 12 names an application: two
    // of the ids lead to a popup of the manager, and another id such as 0x1234 is launched.
    const ModeHoldCase cases[] = {
        {"select", 0, 0, 0, kqx_popup_mode_hold_select},
        {"music", 1, 0, 0, kqx_popup_music},
        {"payments", 4, 0, 0, kqx_popup_payment},
        {"notifications", 5, 0, 0, kqx_popup_notif_center},
        {"first assistant", 3, 0, 1, kqx_popup_voice_assistant},
        {"second assistant", 3, 0, 2, kqx_popup_halvon_assistant},
        {"stopwatch launches", 7, 0, 0, -1},
        {"fixed application launches", 11, 0, 0, -1},
        {"payments application", 12, 0x1418, 0, kqx_popup_payment},
        {"assistant application", 12, 0x1412, 1, kqx_popup_voice_assistant},
        {"other application launches", 12, 0x1234, 0, -1},
    };
    ASSERT_EQ(kqx_ok, QxSystemSettings_Set_Primitive(kqx_system_setting_long_press, 1));
    for (const ModeHoldCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The setting is 24 bytes: the kind in the first four, then the application's 16-byte UUID
        // from offset 4, with the rest zero. Kinds that name no application leave the UUID zero
        // too.
        uint8_t setting[24] = {};
        std::memcpy(setting, &c.kind, 4);
        if (c.app_id != 0) {
            ASSERT_EQ(kqx_ok, Qxutil_AppInfo_AppIdToUuid(c.app_id, setting + 4));
        }
        ASSERT_EQ(kqx_ok, QxSystemSettings_Put(kqx_system_setting_long_press_shortcut, setting, sizeof(setting)));
        // Written for every row, zero included, so that the assistant of an earlier row cannot
        // carry over.
        ASSERT_EQ(kqx_ok, QxSystemSettings_Set_Primitive(kqx_system_setting_active_voice_asst, c.assistant));
        Qxsys_Vibration_ResetRecord();
        eQxStatus rc = Qxgui_PopupMgr_TriggerShortcut(2, 0);
        if (c.popup < 0) {
            // A launch also returns kqx_msg_not_handled, so this value alone does not mean that
            // nothing happened. The vibration tells the cases apart: one here, none when the hold
            // is switched off.
            EXPECT_EQ(kqx_msg_not_handled, rc);
            EXPECT_FALSE(Qxgui_PopupMgr_HasQueuedPopups());
        } else {
            EXPECT_EQ(kqx_ok, rc);
            EXPECT_EQ(0, Qxgui_PopupMgr_GetQueueIndex(Qxgui_Popups_GetDescriptor(static_cast<uint8_t>(c.popup))));
        }
        // The hold vibrates whenever it does something (pattern 20).
        EXPECT_EQ(1u, Qxsys_Vibration_PlayCount());
        EXPECT_EQ(20u, Qxsys_Vibration_LastPattern());
        // An empty queue is needed by the next row, which expects either its popup at the front or
        // no popup at all.
        Qxgui_PopupMgr_ClearQueue();
    }
    ASSERT_EQ(kqx_ok, QxSystemSettings_Set_Primitive(kqx_system_setting_active_voice_asst, 0));
}

// The channel as the switcher sees it: the command is carried out at once on this
// thread and its answer copied back to the sender.
std::vector<uint8_t> g_answer_bytes;
// Only the latest request is kept. Where one call sends two, as hiding the assistant does, the
// tests see the second.
tQxPopupMgrDebugRequest g_last_request{};
// The manager calls this while it carries out a command. The bytes are copied because FakeSend
// needs them after that call has returned.
eQxStatus FakeResult(const void* result, uint32_t size) {
    const auto* bytes = static_cast<const uint8_t*>(result);
    g_answer_bytes.assign(bytes, bytes + size);
    return kqx_ok;
}
// The payload must hold a whole request, since that many bytes are copied whatever payload_size
// says. The command has to run before the result is copied, because FakeResult fills
// g_answer_bytes during it.
eQxStatus FakeSend(uint32_t app_id, uint16_t type, uint16_t subtype, const void* payload, size_t payload_size,
                   void* result, size_t result_size) {
    EXPECT_EQ(116u, app_id);
    EXPECT_EQ(kqx_msg_qa_command, type);
    EXPECT_EQ(40, subtype);
    std::memcpy(&g_last_request, payload, sizeof(g_last_request));
    Qxgui_PopupMgr_HandleDebugCommand(payload, payload_size, nullptr, nullptr);
    if (result != nullptr) {
        // The sender's buffer has to match the size of the stored answer, as the copy below takes
        // its length from the sender.
        EXPECT_EQ(24u, result_size);
        std::memcpy(result, g_answer_bytes.data(), result_size);
    }
    return kqx_ok;
}

TEST_F(PopupMgr, AssistantRequestSenders) {
    // No channel: the request cannot be sent.
    EXPECT_EQ(kqx_error, Qxgui_Popups_RequestVoiceAssistantShortcut());
    Qxgui_Popups_SetDebugChannel(&FakeSend, &FakeResult);
    EXPECT_EQ(kqx_ok, Qxgui_Popups_RequestHalvonAssistantShortcut());
    uint32_t op = g_last_request.op;
    EXPECT_EQ(2u, op);
    EXPECT_EQ(4, g_last_request.index);
    // FakeSend carries the command out on this thread, so the popup is already at the front when
    // the request returns.
    EXPECT_EQ(0, Qxgui_PopupMgr_GetQueueIndex(Qxgui_Popups_GetDescriptor(kqx_popup_halvon_assistant)));
    // Hiding sends op 0 for 38 and then 37, whose status is the answer.
    EXPECT_EQ(kqx_ok, Qxgui_Popups_RequestHideHalvonAssistant());
    op = g_last_request.op;
    EXPECT_EQ(0u, op);
    EXPECT_EQ(kqx_popup_halvon_assistant, g_last_request.index);
    EXPECT_FALSE(Qxgui_PopupMgr_HasQueuedPopups());
    // TearDown does not touch the channel, and the check at the top of this test relies on there
    // being none.
    Qxgui_Popups_SetDebugChannel(nullptr, nullptr);
}

TEST_F(PopupMgr, FirmwareUpdateMessageReachesTheQueueAndShowsItsPopup) {
    // The pass and the drain clear out whatever starting the manager left in the queue, so the
    // next message received is the one from the firmware update.
    Qxgui_PopupMgr_HandleSignal();
    QxTest_Drain(queue_);
    ASSERT_EQ(kqx_ok, Qx_gui_fwup_Begin());
    QxTestMsg m = QxTest_Receive(queue_);
    ASSERT_EQ(kqx_ok, m.status);
    ASSERT_EQ(kqx_msg_fwup, m.type);
    // The test plays the part of the message loop: it takes the message from the queue and hands
    // it to the manager, which then opens the popup.
    EXPECT_EQ(8u, static_cast<uint32_t>(Qxgui_PopupMgr_HandleMessage(m.type, m.subtype, m.payload.data())));
    EXPECT_EQ(0, Qxgui_PopupMgr_GetQueueIndex(Qxgui_Popups_GetDescriptor(kqx_popup_fwup)));
    Qx_gui_fwup_SetState(5);
}

// A show from a handler while the manager is inside an entry cannot shift the
// queue under the walk: it waits in the pending slot and is placed afterwards.
uint32_t ShowsP2OnStateChange(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype,
                              const void* data) {
    // Op 22 is the notice of a state change, sent while the manager walks its queue.
    if (op == 22) {
        g_showing = &kP2;
        EXPECT_EQ(kqx_ok, Qxgui_PopupMgr_Show(&kP2, 0, 0, nullptr));
        // The waiting popup has no queue index yet, but its flags can already be found through the
        // descriptor.
        EXPECT_EQ(255, Qxgui_PopupMgr_GetQueueIndex(&kP2));
        EXPECT_NE(0u, Qxgui_PopupMgr_GetFlagsByDescriptor(&kP2));
    }
    return RecordingNotice(op, context, channel, subtype, data);
}

TEST_F(PopupMgr, ShowDuringBusyEntryGoesPendingThenIntoTheQueue) {
    // Static because the popup is still queued when the test body returns, and TearDown stops the
    // manager only after that.
    static const tQxPopupDescriptor kShower = {"Shower", &ShowsP2OnStateChange, &Path, nullptr, 5, 0, 1, &ViewCb};
    ASSERT_EQ(kqx_ok, Show(&kShower));
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetLocked(true));
    // The waiting popup has been placed by the time SetLocked returns, without a separate pass.
    // With priority 2 it goes ahead of the popup with 5 whose handler showed it.
    EXPECT_EQ((std::vector<std::string>{"P2", "Shower"}), Queue());
}

// The sources the manager's start registered the system queue with deliver to it.
TEST_F(PopupMgr, RegisteredSourcesReachTheSystemQueue) {
    // The voice assistant's events arrive as messages of type 105 and reach the
    // assistant's popup (a response while it is not open opens nothing).
    tQxVoiceSimHook* hook = Qx_VoiceSim_GetHook();
    ASSERT_NE(nullptr, hook);
    // The callback is there because the manager's start registered it, so the test can raise an
    // event as the voice service would.
    ASSERT_NE(nullptr, hook->callback);
    QxTest_Drain(queue_);
    uint8_t payload[24] = {7};
    hook->callback(1, payload, hook->user);
    QxTestMsg m = QxTest_Receive(queue_);
    ASSERT_EQ(kqx_ok, m.status);
    EXPECT_EQ(kqx_msg_voice_assistant, m.type);
    EXPECT_EQ(24u, m.payload.size());
    EXPECT_EQ(8u, static_cast<uint32_t>(Qxgui_PopupMgr_HandleMessage(m.type, m.subtype, m.payload.data())));
    EXPECT_FALSE(Qxgui_Popups_IsQueued(kqx_popup_voice_assistant));
    Qxgui_PopupMgr_ClearQueue();
    // The battery callback follows the charger.
    Qxgui_Popups_OnBatteryChange(50, 2, nullptr);
    EXPECT_TRUE(Qxgui_PopupMgr_IsChargerConnected());
    EXPECT_TRUE(Qxgui_Popups_IsQueued(kqx_popup_battery));
    Qxgui_Popups_OnBatteryChange(50, 0, nullptr);
    EXPECT_FALSE(Qxgui_PopupMgr_IsChargerConnected());
}

// Collects what the manager passes to the switcher's lock hook, in order.
std::vector<bool> g_locks;
void RecordLock(bool lock) { g_locks.push_back(lock); }

// Op 6 is the switcher's own lock; op 5 turns the display on before telling the manager.
TEST_F(PopupMgr, DebugLockAndDisplayRequestsReachTheSwitcher) {
    g_locks.clear();
    tQxPopupMgrDebugRequest request{};
    tQxPopupMgrDebugReply reply{};
    request.op = kqx_popupmgr_req_lock;
    request.flag = 1;
    // Without a switcher the manager's own lock state answers.
    Qxgui_PopupMgr_DebugExecute(&request, app_.get(), nullptr, &reply);
    EXPECT_EQ(0u, static_cast<uint32_t>(reply.status));
    EXPECT_TRUE(Qxgui_PopupMgr_IsLocked());
    // From here on a lock request goes to the hook, so the unlock below is looked for in g_locks.
    Qxgui_PopupMgr_SetSwitcherLockHook(&RecordLock);
    request.flag = 0;
    Qxgui_PopupMgr_DebugExecute(&request, app_.get(), nullptr, &reply);
    EXPECT_EQ(0u, static_cast<uint32_t>(reply.status));
    EXPECT_EQ((std::vector<bool>{false}), g_locks);
    // The hook is set for the whole process and TearDown leaves it alone, so it is removed here.
    Qxgui_PopupMgr_SetSwitcherLockHook(nullptr);
    request.op = kqx_popupmgr_req_display;
    request.flag = 0;
    Qxgui_PopupMgr_DebugExecute(&request, app_.get(), nullptr, &reply);
    EXPECT_EQ(0u, static_cast<uint32_t>(reply.status));
    EXPECT_FALSE(Qxgui_PopupMgr_IsDisplayOn());
    request.flag = 1;
    Qxgui_PopupMgr_DebugExecute(&request, app_.get(), nullptr, &reply);
    EXPECT_EQ(0u, static_cast<uint32_t>(reply.status));
    EXPECT_TRUE(Qxgui_PopupMgr_IsDisplayOn());
}

}  // namespace
