// The Dictation and MicConfig popups in the popup manager, with the dictation
// simulation overriding the voice service.
#include <gtest/gtest.h>

#include <string>

#include "products/common/src/qx_apps/popups/qx_popup_dictation.h"
#include "products/common/src/qx_apps/popups/tests/qx_popups_test_env.h"
#include "qx_libs/fw-voice/src/qx_voice_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_public_api/qxpub_dictation.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

namespace {

// Records the last result and how many arrived. The two 99s are values no expected result uses, so
// a field that was never delivered cannot pass for status 0 or 1.
struct Delivered {
    int calls = 0;
    void* requester = nullptr;
    std::string text;
    uint64_t length = 0;
    uint32_t status = 99;
    uint32_t end_kind = 99;
};
// Global, because the callback is a plain function that gets the requester and the result but no
// pointer to the fixture.
Delivered g_got;

// The text is copied during the call, so the tests do not depend on how long the result lives. A
// null text is stored as an empty string.
int32_t OnResult(void* requester, const tQxDictationResult* result) {
    ++g_got.calls;
    g_got.requester = requester;
    g_got.text = result->text != nullptr ? result->text : "";
    g_got.length = result->length;
    g_got.status = result->status;
    g_got.end_kind = result->end_kind;
    return 0;
}

// Puts the simulated voice service in front of the popup. A test starts a dictation, lets Service
// report state changes, and reads the outcome from the popup's State or from g_got once the popup
// has closed. The states used are 2 listening, 3 hearing speech, 4 processing and 5 text ready.
class DictationPopup : public PopupsEnv {
protected:
    void SetUp() override {
        PopupsEnv::SetUp();
        g_got = Delivered{};
        Qx_VoiceSim_DictSetOverride(1);
        Qx_VoiceSim_DictSetError(0);
        // Start expects a service that is already listening.
        Qx_VoiceSim_DictSetState(2);
        SetMicrophone(1);
    }
    void TearDown() override {
        // A popup still open is closed first, while the simulation is in charge and requester_
        // exists, since closing may still call OnResult.
        Qxgui_PopupMgr_ClearQueue();
        Settle();
        Qx_VoiceSim_DictSetOverride(0);
        Qx_VoiceSim_DictSetError(0);
        Qx_VoiceSim_DictSetState(0);
        SetMicrophone(1);
        PopupsEnv::TearDown();
    }
    static void SetMicrophone(uint32_t on) {
        ASSERT_EQ(kqx_ok, QxSystemSettings_Put(kqx_system_setting_microphone_enabled, &on, sizeof(on)));
    }
    // A dictation for this test's requester, the service listening.
    void Start(uint8_t show_errors = 1) {
        // The request only asks for the popup; Settle lets the queue work before it is checked.
        ASSERT_EQ(kqx_ok,
                  Qxgui_PopupDictation_Request(&requester_, &OnResult, Qxpub_Dictation_Locale("dede"), show_errors));
        Settle();
        ASSERT_TRUE(Queued(kqx_popup_dictation));
    }
    // The service reports a new state (and, for text, its payload).
    void Service(uint32_t state, uint32_t error = 0, const tQxDictationTextMsg* text = nullptr) {
        // State and error are set before the message is routed, because the message itself carries
        // neither and the popup has to ask the service. Subtype 1 announces a text payload, 0 a
        // bare change.
        Qx_VoiceSim_DictSetState(state);
        Qx_VoiceSim_DictSetError(error);
        Qxgui_Popups_RouteSystemMessage(kqx_msg_dictation, text != nullptr ? 1 : 0, text);
        Settle();
    }
    // Null once the popup has left the queue. The pointer is fetched again on each call, so no
    // test keeps one across a close.
    tQxDictationPopupState* State() {
        tQxPopupContext* c = Context(kqx_popup_dictation);
        return c != nullptr ? static_cast<tQxDictationPopupState*>(Qxgui_PopupMgr_GetPrivateData(c)) : nullptr;
    }
    // The address identifies the requester; the value is not used.
    int requester_ = 0;
};

TEST_F(DictationPopup, MicrophoneOffShowsMicConfigThatEnablesIt) {
    SetMicrophone(0);
    // No dictation takes place: the request is not accepted.
    EXPECT_EQ(kqx_error, Qxgui_PopupDictation_Request(&requester_, &OnResult, Qxpub_Dictation_Locale("dede"), 1));
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_dictation));
    ASSERT_TRUE(Queued(kqx_popup_mic_config));
    Deliver(kqx_popup_mic_config, "mic-enable-button", kqx_pelu_ev_activate);
    Settle();
    uint32_t on = 0;
    // Read from the settings store, so the button is known to have changed the setting and not
    // just the view.
    ASSERT_EQ(kqx_ok, QxSystemSettings_Get(kqx_system_setting_microphone_enabled, &on, sizeof(on)));
    EXPECT_EQ(1u, on);
    ASSERT_TRUE(Queued(kqx_popup_mic_config));
    // The popup stays queued and switches its view to the confirmation.
    EXPECT_STREQ("./Resources/popups/popup_mic_enable_selected.view",
                 Qxgui_Popups_GetDescriptor(kqx_popup_mic_config)->view_path(Context(kqx_popup_mic_config)));
    // Its one button closes it.
    Deliver(kqx_popup_mic_config, "primary-button", kqx_pelu_ev_activate);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_mic_config));
}

TEST_F(DictationPopup, HearingSpeechOnlySignalsTheViewAndTheDotsFollow) {
    Start();
    ASSERT_NE(nullptr, State());
    EXPECT_EQ(kqx_dictation_listening, State()->state);
    // Kept to compare later: the same pointer means the view was not reloaded on the way from
    // listening to hearing.
    PELUview* main_view = ViewOf(kqx_popup_dictation);
    ASSERT_NE(nullptr, main_view);
    Service(3);
    ASSERT_EQ(kqx_dictation_hearing, State()->state);
    // The same view, not loaded again.
    EXPECT_EQ(main_view, ViewOf(kqx_popup_dictation));
    ASSERT_EQ(5u, State()->dot_count);
    // Mode 2 is a moving dot. Dot 0 leads, and its start time is the base for the delays of the
    // others.
    EXPECT_EQ(2u, State()->dots[0].mode);
    uint32_t leader = State()->dots[0].start;
    EXPECT_EQ(1u, State()->timer_running);
    // Each circle takes the leader's movement i x 133 ms after it.
    for (int step = 0; step < 25; ++step) {
        RunTimersAfter(30);
        uint32_t elapsed = Qx_Vos_GetTimeMs() - leader;
        for (uint32_t i = 1; i < 5; ++i) {
            // The 30 ms margin leaves out the step in which a dot may just be starting. Dot 2 is
            // due at 266 ms, so it must not move while elapsed is below 236.
            if (elapsed + 30 < i * 133) {
                EXPECT_NE(2u, State()->dots[i].mode) << "dot " << i << " at " << elapsed;
            }
        }
    }
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(2u, State()->dots[i].mode) << i;
}

// A requester that gives no accent colour (colour 0, as a popup shown by id
// has) gets dots that show on the black screen, not black ones.
TEST_F(DictationPopup, DotsWithoutAnAccentColourAreNotBlack) {
    Start();
    Service(3);
    PELUview* view = ViewOf(kqx_popup_dictation);
    ASSERT_NE(nullptr, view);
    PELUelementHandle dots = peluSearchElementById(view, "voice-animation", "*");
    ASSERT_NE(0u, dots);
    uint32_t circles = 0;
    // Walks the direct children, so a circle added to or missing from the group shows up in the
    // count at the end.
    for (PELUelementHandle e = peluGetFirstChildElement(view, dots, "*"); e != 0;
         e = peluGetNextSiblingElement(view, e, "*")) {
        PELUattributeHandle fill = peluGetAttribute(view, e, "fill");
        int32_t colour = 0;
        ASSERT_NE(0u, fill);
        ASSERT_EQ(0, peluGetColorAttributeValue(view, e, fill, &colour));
        // The mask keeps the three colour bytes, so a nonzero top byte cannot make a black dot
        // pass.
        EXPECT_NE(0, colour & 0xFFFFFF) << "dot " << circles;
        ++circles;
    }
    EXPECT_EQ(5u, circles);
}

TEST_F(DictationPopup, TextResponseIsDeliveredOnClose) {
    Start();
    char text[] = "guten tag";
    // The length is 9 for "guten tag", without the terminator.
    tQxDictationTextMsg msg{text, 9, nullptr};
    Service(5, 0, &msg);
    EXPECT_FALSE(Queued(kqx_popup_dictation));
    // The result arrives once, at the close, and names the requester that asked.
    ASSERT_EQ(1, g_got.calls);
    EXPECT_EQ(&requester_, g_got.requester);
    EXPECT_EQ(0u, g_got.status);
    EXPECT_EQ("guten tag", g_got.text);
    EXPECT_EQ(9u, g_got.length);
}

TEST_F(DictationPopup, CancelInTheErrorViewDeliversCancelled) {
    Start();
    // State 2 is also the listening state; it is the error code that leads to the error view.
    Service(2, 2);
    ASSERT_EQ(kqx_dictation_error, State()->state);
    EXPECT_STREQ("./Resources/popups/popup_dictation_error.view",
                 Qxgui_Popups_GetDescriptor(kqx_popup_dictation)->view_path(Context(kqx_popup_dictation)));
    Deliver(kqx_popup_dictation, "cancel-button", kqx_pelu_ev_activate);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_dictation));
    ASSERT_EQ(1, g_got.calls);
    // Status 1 reports a cancelled dictation, against 0 for a completed one.
    EXPECT_EQ(1u, g_got.status);
}

TEST_F(DictationPopup, WithoutErrorsShownTheFirstErrorCloses) {
    // With show_errors at 0 there is no error view to wait in, so the popup closes and the
    // requester still gets its one result.
    Start(0);
    Service(2, 4);
    EXPECT_FALSE(Queued(kqx_popup_dictation));
    EXPECT_EQ(1, g_got.calls);
}

TEST_F(DictationPopup, CancelKeyEndsWithKindTwo) {
    Start();
    // The key code is looked up by name, so the test does not depend on the engine's numbering.
    Deliver(kqx_popup_dictation, nullptr, kqx_pelu_ev_keypress, static_cast<int64_t>(peluGetKeyCode("cancel")));
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_dictation));
    ASSERT_EQ(1, g_got.calls);
    EXPECT_EQ(2u, g_got.end_kind);
}

TEST_F(DictationPopup, DoneTapWhileListeningDeliversNoTextEvenAfterAnEarlierDictation) {
    Start();
    char text[] = "erste";
    tQxDictationTextMsg msg{text, 5, nullptr};
    Service(5, 0, &msg);
    ASSERT_EQ("erste", g_got.text);
    // The simulation stays in the text state after the first dictation, so it must listen again
    // before the second Start.
    Qx_VoiceSim_DictSetState(2);
    Start();
    ASSERT_EQ(kqx_dictation_listening, State()->state);
    Deliver(kqx_popup_dictation, "done-touch-area", kqx_pelu_ev_activate);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_dictation));
    // g_got is not cleared between the two dictations, so the counter reaches 2 and "erste" would
    // still be there if the second result did not replace it.
    ASSERT_EQ(2, g_got.calls);
    EXPECT_EQ(0u, g_got.status);
    // Finishing by tap has end kind 3 with status 0, where the cancel key gives end kind 2.
    EXPECT_EQ(3u, g_got.end_kind);
    EXPECT_EQ("", g_got.text);
    EXPECT_EQ(0u, g_got.length);
}

TEST_F(DictationPopup, OnlyTheRequesterMayUpdateAndASecondRequestIsRefused) {
    Start();
    int other = 0;
    // One dictation at a time: a second requester is turned away and the running one is left
    // alone.
    EXPECT_EQ(kqx_not_available, Qxgui_PopupDictation_Request(&other, &OnResult, Qxpub_Dictation_Locale("dede"), 1));
    EXPECT_EQ(kqx_not_available, Qxgui_PopupDictation_Update(&other));
    Settle();
    EXPECT_TRUE(Queued(kqx_popup_dictation));
    // The same call that was refused for the stranger closes the popup when it comes from its own
    // requester.
    EXPECT_EQ(kqx_ok, Qxgui_PopupDictation_Update(&requester_));
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_dictation));
    // The requester cancelled: nobody is left to hear the result.
    EXPECT_EQ(0, g_got.calls);
    // A request without a callback is rejected for its parameters, even with no dictation running.
    EXPECT_EQ(kqx_invalid_param, Qxgui_PopupDictation_Request(&other, nullptr, 0, 1));
}

TEST_F(DictationPopup, InterruptClosesIt) {
    Start();
    // An interrupt is no cancellation by the requester, so the result is still delivered once.
    Qxgui_Popups_RouteSystemMessage(kqx_msg_popup_interrupt, 1, nullptr);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_dictation));
    EXPECT_EQ(1, g_got.calls);
}

TEST_F(DictationPopup, RetriesUntilOnlyCancelRemains) {
    Start();
    // Reads an attribute inside the loop context. An empty string comes back when there is no
    // view, which fails the comparisons instead of crashing.
    auto attr = [&](const char* id, const char* name) {
        PELUview* v = ViewOf(kqx_popup_dictation);
        char text[64] = {};
        if (v != nullptr) {
            InLoop([&] { peluGetElementAttributeValue(v, peluGetElementById(v, 0, id, "*"), name, text, 64); });
        }
        return std::string(text);
    };
    // A comms error (kind 1) offers a retry; the service keeps failing.
    Service(2, 3);
    ASSERT_EQ(kqx_dictation_error, State()->state);
    EXPECT_EQ(1u, State()->error_kind);
    // The first failure already counts as one. Two presses of retry bring it to 3, because the
    // simulation keeps reporting error 3.
    EXPECT_EQ(1u, State()->retries);
    EXPECT_EQ("inline", attr("retry-button", "display"));
    Deliver(kqx_popup_dictation, "retry-button", kqx_pelu_ev_activate);
    Settle();
    EXPECT_EQ(2u, State()->retries);
    Deliver(kqx_popup_dictation, "retry-button", kqx_pelu_ev_activate);
    Settle();
    ASSERT_EQ(3u, State()->retries);
    // At the third failure the kind drops from 1 to 0, which has no retry: the button is hidden
    // and cancel takes the bottom style.
    EXPECT_EQ(0u, State()->error_kind);
    EXPECT_EQ("none", attr("retry-button", "display"));
    EXPECT_EQ("text-button bottom", attr("cancel-button", "class"));
    Deliver(kqx_popup_dictation, "cancel-button", kqx_pelu_ev_activate);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_dictation));
    EXPECT_EQ(1u, g_got.status);
}

TEST_F(DictationPopup, ProcessingTooLongBecomesTheErrorView) {
    Start();
    Service(4);
    ASSERT_EQ(kqx_dictation_processing, State()->state);
    // The manager's wake timer, as it would arrive on the queue once the deadline passed.
    for (int i = 0; i < 110 && State()->state == kqx_dictation_processing; ++i) {
        RunTimersAfter(100);
        // The wake message is handed over by hand, since time passing in the test does not by
        // itself put it on the queue.
        InLoop([] { Qxgui_PopupMgr_HandleMessage(kqx_msg_timer, kQxPopupWakeSubtype, nullptr); });
        Settle();
    }
    ASSERT_TRUE(Queued(kqx_popup_dictation));
    EXPECT_EQ(kqx_dictation_error, State()->state);
    EXPECT_EQ(3u, State()->error_kind);
}

TEST_F(DictationPopup, SessionHoldersOverTheSimulatedService) {
    // The simulated service opens no session, so holding one fails.
    EXPECT_EQ(kqx_error, Qxgui_PopupDictation_Acquire(1u << 3, Qxpub_Dictation_Locale("dede")));
    // Release succeeds for a holder bit whose Acquire failed.
    EXPECT_EQ(kqx_ok, Qxgui_PopupDictation_Release(1u << 3));
}

// Checks plain lookup functions, so no popup environment is set up.
TEST(DictationTables, LanguagesAndErrorKinds) {
    struct Lang {
        const char* code;
        uint32_t index;
        int32_t name;
    } langs[] = {{"dede", 4, 599225128}, {"nono", 21, 842307413}, {"enus", 1, 228668886}, {"xxyy", 1, 228668886}};
    for (const Lang& l : langs) {
        // Packs four letters with the first in the highest byte: "dede" becomes 0x64656465. Going
        // through uint8_t keeps a negative char from spilling into the higher bytes.
        uint32_t code = (uint32_t(uint8_t(l.code[0])) << 24) | (uint32_t(uint8_t(l.code[1])) << 16) |
                        (uint32_t(uint8_t(l.code[2])) << 8) | uint8_t(l.code[3]);
        EXPECT_EQ(l.index, Qxgui_PopupDictation_LanguageIndex(code)) << l.code;
        EXPECT_EQ(l.name, Qxgui_PopupDictation_LanguageNameId(l.index)) << l.code;
    }
    // Index 13 has no name, and 0 says so.
    EXPECT_EQ(0, Qxgui_PopupDictation_LanguageNameId(13));
    // The position is the service's error code. Error 3 gives kind 1, the one with a retry in the
    // test above; error 2 gives kind 0.
    const uint32_t kinds[] = {0, 3, 0, 1, 3, 0, 2, 0};
    for (uint32_t e = 0; e < 8; ++e) EXPECT_EQ(kinds[e], Qxgui_PopupDictation_ErrorKind(e)) << e;
}

}  // namespace
