// The Halvon assistant popups in the popup manager, the simulated service
// through its override, the countdown timers and alarms in the alarm manager.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/popups/qx_popup_halvon_asst.h"
#include "products/common/src/qx_apps/popups/tests/qx_popups_test_env.h"
#include "products/common/src/qx_apps/widgets/qx_assistant_widgets.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_halvon_asst_override.h"
#include "products/common/src/vimo_stubs/qx_music_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_alarm_mgr.h"
#include "qx_private/qx_system/qx_alarms.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_util/qxutil_app_info.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qx_test_queue.h"
#include "tests/support/qx_test_string_table.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr uint8_t kAsst = kqx_popup_halvon_assistant;
constexpr uint8_t kErr = kqx_popup_halvon_assistant_error;

// SetUp creates this queue for the test at hand and TearDown deletes it and puts 0 back. A handle
// above 0 is valid; prv_service_queue answers with an error for anything else.
tQxVosMsgQueueHandle g_service_queue = 0;
// Writes the handle out even when it is not usable, so the status has to be checked, not the
// handle.
eQxStatus prv_service_queue(tQxVosMsgQueueHandle* queue) {
    *queue = g_service_queue;
    return g_service_queue > 0 ? kqx_ok : kqx_error;
}

// Popup ids handed to the update sender, in call order. SetUp empties it, which lets the opening
// test compare the whole vector and so notice an extra update as well as a missing one.
std::vector<uint8_t> g_updates;
// Stands in for the real sender: it keeps the target popup's id, drops the context and the
// payload, and reports success, so nothing is delivered to the other popup.
eQxStatus prv_record_update(tQxPopupContext*, uint8_t popup_id, const void*) {
    g_updates.push_back(popup_id);
    return kqx_ok;
}

// The application in front, set by the test.
struct tFront {
    bool running = false;
    uint8_t index = 127;
    // With 0 the UUID lookup in kFrontHooks answers not found, which describes an application in
    // front that is not a known built-in one.
    uint32_t builtin = 0;  // the built-in app whose UUID the index has
    tQxVosMsgQueueHandle queue = 0;
} g_front;
// The lambdas capture nothing because they must convert to plain function pointers; that is why
// the front application lives in the global g_front. The hooks read it at call time, so a test may
// assign g_front after SetUp has installed them.
const tQxPopupFrontAppOps kFrontHooks = {
    [] { return g_front.running; },
    [] { return g_front.index; },
    [](uint32_t index, uint8_t* uuid) {
        // A UUID is given for the index in front alone. Any other index is not found, so code that
        // asks with a stale or wrong index fails instead of getting the front application's
        // identity.
        return index == g_front.index && g_front.builtin != 0 ? Qxutil_AppInfo_AppIdToUuid(g_front.builtin, uuid)
                                                              : kqx_not_found;
    },
    [](uint32_t index, tQxVosMsgQueueHandle* queue) {
        *queue = g_front.queue;
        // The handle has already been written at this point; the status says whether it counts.
        // The index must match and the handle must be above 0.
        return index == g_front.index && g_front.queue > 0 ? kqx_ok : kqx_object_unavailable;
    },
};

// Epoch seconds of a UTC wall-clock time (the test runs in UTC).
int64_t prv_utc(int year, int month, int day, int hour, int minute) {
    // Zeroing the struct leaves the seconds and the daylight saving flag at 0.
    struct tm t = {};
    // struct tm counts years from 1900 and months from 0, so 14 September 2020 goes in as year
    // 120, month 8, day 14.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // timegm reads the fields as UTC whatever the TZ variable holds, where mktime would apply the
    // local zone.
    return static_cast<int64_t>(timegm(&t));
}

// Fixture for the tests below. It puts the popup manager, the simulated service and the alarm
// manager into a known state, and wraps the usual course as Open, Service and Respond. Much of
// what it touches is process-wide, so whatever a test leaves behind there has to be undone in
// TearDown or reset in SetUp.
class HalvonPopups : public PopupsEnv {
protected:
    void SetUp() override {
        // TZ has to be in the environment before tzset reads it. The alarm tests depend on UTC,
        // since they compare local days and hours with times built by prv_utc.
        setenv("TZ", "UTC", 1);
        tzset();
        PopupsEnv::SetUp();
        ShipView("popup_halvon_assistant_main.view");
        ShipView("popup_halvon_assistant_error.view");
        ShipView("payments/payment_pad.view");
        std::vector<QxTestString> strings;
        for (uint32_t id : {0x26C2C7C0u, 0x30B0D2CCu, 0x0673B825u, 0x109A9576u, 0x39B4AB3Eu, 0x33C9A849u, 0x135918A9u,
                            0x2F9C29C3u, 0x0F19AD27u, 0x1430B004u, 0x22990133u, 0x147ACBC4u, 0x3EDBCA25u}) {
            char text[16];
            // The text is the id itself, so an expected string shows which id was looked up:
            // 0x26C2C7C0 becomes T26C2C7C0. One letter, eight hex digits and the terminator take
            // 10 of the 16 bytes.
            std::snprintf(text, sizeof(text), "T%08X", id);
            strings.push_back({"", id, text, 0});
        }
        table_ = QxTest_BuildStringTable(strings);
        app_.host.language_block = table_.data();
        glueSetApplicationContext(ctx_, &app_);
        g_service_queue = Qx_Vos_MsgQueueCreate("hvservice", 40, 16);
        // A fatal failure in SetUp makes GoogleTest skip the test body, while TearDown still runs.
        ASSERT_GT(g_service_queue, 0);
        Qxgui_PopupHalvon_SetQueueSource(&prv_service_queue);
        g_updates.clear();
        Qxgui_PopupHalvon_SetUpdateSender(&prv_record_update);
        g_front = tFront{};
        Qxgui_PopupUtils_SetFrontAppOps(&kFrontHooks);
        ASSERT_EQ(kqx_ok, Qx_HalvonAsstOverride_Enable(1));
        // The microphone is on by default for the tests; the one about the microphone setting
        // turns it off again after SetUp.
        SetSetting(kqx_system_setting_microphone_enabled, 1);
        Qxsys_Vibration_ResetRecord();
        // SetUp runs before each test, but a function static lives as long as the process, so the
        // application manager is initialised once. The flag is set before the assertion, so a
        // failed start is not repeated by the next test.
        static bool s_appmgr = false;
        if (!s_appmgr) {
            s_appmgr = true;
            ASSERT_EQ(kqx_ok, Qxsys_Appmgr_Init());
        }
        // The alarm manager starts once per process, on a queue that stays.
        static tQxVosMsgQueueHandle s_alarm_queue = 0;
        // Unlike g_service_queue this one is not deleted in TearDown, because the alarm manager
        // was given its handle at the single initialisation and goes on using it in later tests.
        if (s_alarm_queue == 0) {
            s_alarm_queue = Qx_Vos_MsgQueueCreate("hvalarmsrv", 64, 48);
            ASSERT_EQ(kqx_ok, Qx_UserAlarms_Init());
            (void)Qx_AlarmMgr_Init(QXAPPID_SWITCHER, s_alarm_queue);
        }
        // Countdown timers belong to the alarm manager and outlive the fixture. One left over
        // would change which timer a create request gets, so the three ids are freed here and
        // again in TearDown. The status is dropped because a timer may well not be in use.
        for (uint32_t id : {0u, 2u, 3u}) {
            (void)Qxpub_AlarmMgr_TimerFree(id);
        }
    }
    // Undoes SetUp from the top down: the popups are closed and settled first, while the string
    // table, the service override and the hooks they may use are still in place. The hooks, the
    // queue and the table pointer go afterwards.
    void TearDown() override {
        Qxgui_PopupMgr_SetLocked(false);
        Qxgui_PopupMgr_ClearQueue();
        Settle();
        glueSetApplicationContext(ctx_, nullptr);
        PopupsEnv::TearDown();
        // What a test scripted into the override is taken out again, so that a busy result or an
        // action set cannot turn up in the next test.
        Qx_HalvonAsstOverride_SetListeningResults(nullptr, 0);
        Qx_HalvonAsstOverride_SetTimerActionSet(nullptr);
        Qx_HalvonAsstOverride_SetAlarmActionSet(nullptr);
        Qx_HalvonAsstOverride_SetFitnessActionRecord(nullptr);
        Qx_HalvonAsstOverride_Enable(0);
        Qxgui_PopupHalvon_SetQueueSource(nullptr);
        Qxgui_PopupHalvon_SetUpdateSender(nullptr);
        Qxgui_PopupUtils_SetFrontAppOps(nullptr);
        for (uint32_t id : {0u, 2u, 3u}) {
            (void)Qxpub_AlarmMgr_TimerFree(id);
        }
        // The queue source was removed above, so by now prv_service_queue is no longer asked for
        // this handle.
        Qx_Vos_MsgQueueDelete(g_service_queue);
        g_service_queue = 0;
        app_.host.language_block = nullptr;
    }
    static void DeleteAlarms() {
        // The ids are read in one go, up to eight, and deleted afterwards, so the deletions do not
        // disturb the listing. If the listing fails nothing is deleted. Alarms stay in the alarm
        // manager from one test to the next, which is why tests that create them call this before
        // and after.
        uint64_t ids[8] = {};
        uint8_t count = 0;
        if (Qxpub_AlarmMgr_GetUpcoming(0, 8, ids, &count) == kqx_ok) {
            for (uint8_t i = 0; i < count; ++i) {
                (void)Qxpub_AlarmMgr_Delete(&ids[i]);
            }
        }
    }
    static void SetSetting(uint32_t id, uint32_t value) {
        ASSERT_EQ(kqx_ok, QxSystemSettings_Put(id, &value, sizeof(value)));
    }
    // The service's events reach the popups through the router, as on the switcher's queue.
    void Pump() {
        // Handling a message can post another one, so the queue is drained again until a round
        // finds it empty. The limit of four rounds ends the loop even if handlers keep posting.
        for (int round = 0; round < 4; ++round) {
            std::vector<QxTestMsg> messages = QxTest_Drain(g_service_queue);
            // Every message is settled before the next is routed, so a state change caused by the
            // first is complete when the second arrives. An empty payload is passed on as null.
            for (const QxTestMsg& m : messages) {
                (void)Qxgui_Popups_RouteSystemMessage(m.type, m.subtype,
                                                      m.payload.empty() ? nullptr : m.payload.data());
                Settle();
            }
            Settle();
            if (messages.empty()) {
                break;
            }
        }
    }
    // Leaves the assistant queued with its private state in place, which is what later uses of S()
    // rely on. Tests in which the popup is refused or closes during opening call Qxgui_Popups_Show
    // directly, because these assertions would fail there.
    void Open() {
        ASSERT_EQ(kqx_ok, Qxgui_Popups_Show(nullptr, kAsst, 1, 0xFF, nullptr));
        Settle();
        ASSERT_TRUE(Queued(kAsst));
        ASSERT_NE(nullptr, S());
    }
    // The simulated service moves to a state (and error) and tells the popup.
    void Service(int32_t state, int32_t error = 0, uint8_t follow_on = 0) {
        // State and error go in before the notification that reports them. The error defaults to
        // 0, so a plain Service(state) also clears an error set by an earlier call.
        Qx_HalvonAsstOverride_SetState(state);
        Qx_HalvonAsstOverride_SetError(error);
        Qx_HalvonAsstOverride_NotifyState(follow_on);
        Pump();
    }
    // Reports a response without changing the service's state. Chips, canned actions or action
    // sets that the response is to carry must be set before this call.
    void Respond() {
        Qx_HalvonAsstOverride_NotifyResponse();
        Pump();
    }
    // Open, then listening, processing and responding.
    void ToResponding() {
        // Goes through the states in the order of a spoken query and checks where it ended, so a
        // test that fails here has a problem before its own subject begins.
        Open();
        Service(kqx_hv_active_listening);
        Service(kqx_hv_processing);
        Service(kqx_hv_responding);
        ASSERT_EQ(kqx_hv_popup_responding, S()->current->id);
    }
    // Looks the state up again on every call, as the popup can close and reopen within one test.
    // The result is null without a context, so tests check that the popup is queued before they
    // dereference it.
    tQxHvAsstPopupState* S() {
        tQxPopupContext* c = Context(kAsst);
        return c != nullptr ? static_cast<tQxHvAsstPopupState*>(Qxgui_PopupMgr_GetPrivateData(c)) : nullptr;
    }
    // The error popup keeps the request itself as its private data, so the kind, detail and
    // restart flag read here are the ones the popup works with.
    tQxHvAsstErrorRequest* E() {
        tQxPopupContext* c = Context(kErr);
        return c != nullptr ? static_cast<tQxHvAsstErrorRequest*>(Qxgui_PopupMgr_GetPrivateData(c)) : nullptr;
    }
    PELUelementHandle El(uint8_t popup, const char* id) {
        PELUview* v = ViewOf(popup);
        return v != nullptr ? peluSearchElementById(v, id, "*") : 0;
    }
    std::string Text(uint8_t popup, const char* id, PELUelementHandle under = 0) {
        PELUview* v = ViewOf(popup);
        // With under set, the search is limited to that element's subtree. Chips need this: their
        // inner elements share the same ids, and a search of the whole view could not tell them
        // apart.
        PELUelementHandle e = v == nullptr ? 0 : under != 0 ? peluGetElementById(v, under, id, "*") : El(popup, id);
        char buffer[600] = "";
        if (e == 0 || peluGetWidgetText(v, e, nullptr, nullptr, buffer, sizeof(buffer)) < 0) {
            // A marker instead of an empty string, so that a missing element cannot pass a test
            // that expects an element with empty text.
            return "<none>";
        }
        return buffer;
    }
    std::string Attr(uint8_t popup, const char* id, const char* name) {
        PELUview* v = ViewOf(popup);
        PELUelementHandle e = El(popup, id);
        char buffer[128] = "";
        // A missing element and an attribute that cannot be read give the same marker, so neither
        // is mistaken for an empty value.
        if (e == 0 || peluGetElementAttributeValue(v, e, name, buffer, sizeof(buffer)) < 0) {
            return "<none>";
        }
        return buffer;
    }
    void SetAttr(uint8_t popup, const char* id, const char* name, const char* value) {
        PELUview* v = ViewOf(popup);
        ASSERT_NE(nullptr, v);
        // The change is made inside the loop, like the other direct view access here. Tests use it
        // to give a text box a chosen height, which the layout code then reads.
        InLoop([&] { ASSERT_EQ(0, peluSetElementAttributeValue(v, El(popup, id), name, value)); });
    }
    // The texts of the five chips that follow first_id.
    std::vector<std::string> ChipTexts(uint8_t popup, const char* first_id) {
        std::vector<std::string> out;
        PELUview* v = ViewOf(popup);
        PELUelementHandle chip = El(popup, first_id);
        // Starts at the given chip and steps through its siblings. The result is shorter than five
        // when the siblings run out, and empty when the first id is not found.
        for (int i = 0; i < 5 && chip != 0; ++i) {
            out.push_back(Text(popup, "conv-chip-textarea", chip));
            chip = peluGetNextSiblingElement(v, chip, "*");
        }
        return out;
    }
    // Moves the clock on and lets the manager's wake timer run its deadlines.
    void Pass(int64_t ms) {
        // The clock moves before the wake message is handled, so the handler sees the new time.
        // One call hands over one wake message: a chain of deadlines, such as two retries of 200
        // ms, takes one call per step.
        Advance(ms);
        InLoop([] { (void)Qxgui_PopupMgr_HandleMessage(kqx_msg_timer, kQxPopupWakeSubtype, nullptr); });
        Settle();
    }
    void Activate(uint8_t popup, const char* id) {
        (void)Deliver(popup, id, kqx_pelu_ev_activate);
        Settle();
    }
    // No element id is given, so the key goes to the popup as a whole.
    void Key(int64_t key) {
        (void)Deliver(kAsst, nullptr, kqx_pelu_ev_keypress, key);
        Settle();
    }
    static std::string Captured(const std::function<void()>& run) {
        // GoogleTest allows one stdout capture at a time, so run must not call Captured itself.
        testing::internal::CaptureStdout();
        run();
        return testing::internal::GetCapturedStdout();
    }

    // Owns the bytes that app_.host.language_block points to from SetUp on. It is a member so that
    // they last for the whole test; TearDown clears the pointer.
    std::vector<uint8_t> table_;
};

// ---- opening ----

TEST_F(HalvonPopups, OpeningStartsASessionAndListensWithTheInvocationPrompt) {
    std::string log = Captured([&] { Open(); });
    EXPECT_EQ(2, Qxpub_Audio_GetActiveStream());
    EXPECT_THAT(log, HasSubstr("Qx_HalvonAsstOverride_StartSession called."));
    EXPECT_THAT(log, HasSubstr("Qx_HalvonAsstOverride_StartListening called."));
    // The service's events come back on the given queue.
    Qx_HalvonAsstOverride_NotifyEnd();
    // Drained by hand instead of with Pump, so the message can be examined and does not reach the
    // popup.
    std::vector<QxTestMsg> posted = QxTest_Drain(g_service_queue);
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(kqx_msg_hv_service, posted[0].type);
    EXPECT_EQ(3, posted[0].subtype);
    // Load 1 kept the four containers and told the other assistant.
    for (const tQxHvAsstContainerSlot& slot : S()->containers) {
        EXPECT_NE(0u, slot.handle);
        EXPECT_NE(nullptr, slot.hook);
    }
    EXPECT_EQ(std::vector<uint8_t>{kqx_popup_voice_assistant}, g_updates);
    // Load 2 went to idle: listening, the focus, the first invocation text.
    EXPECT_EQ(kqx_hv_popup_idle, S()->current->id);
    EXPECT_EQ(1, S()->voice_active);
    EXPECT_EQ(1, S()->focus_held);
    EXPECT_EQ(kQxHalvonAsstWidget_Invocation, S()->widget_state);
    EXPECT_EQ("T26C2C7C0", Text(kAsst, "invocation-text"));
    // After four seconds the prompt has moved on to another text; the id in the text shows that it
    // is a different string and not a redraw.
    Pass(4000);
    EXPECT_EQ("T30B0D2CC", Text(kAsst, "invocation-text"));
}

TEST_F(HalvonPopups, MicrophoneOffOpensMicConfigInstead) {
    SetSetting(kqx_system_setting_microphone_enabled, 0);
    // The call succeeds although the assistant does not end up in the queue: another popup takes
    // its place, which is not reported as a failure.
    ASSERT_EQ(kqx_ok, Qxgui_Popups_Show(nullptr, kAsst, 1, 0xFF, nullptr));
    Settle();
    EXPECT_FALSE(Queued(kAsst));
    EXPECT_TRUE(Queued(kqx_popup_mic_config));
}

TEST_F(HalvonPopups, ShortcutWhileLockedAsksForThePinFirst) {
    Qxgui_PopupMgr_SetLocked(true);
    Settle();
    (void)Qxgui_PopupMgr_TriggerShortcut(4, 0);
    Settle();
    EXPECT_TRUE(Queued(kqx_popup_pin_pad));
    ASSERT_TRUE(Queued(kAsst));
    // The assistant is not lost behind the PIN pad. It stays in the queue, marked as deferred.
    EXPECT_NE(0u, Qxgui_PopupMgr_GetFlagsByDescriptor(Qxgui_Popups_GetDescriptor(kAsst)) & kqx_popup_st_deferred);
}

// ---- listening starts ----

TEST_F(HalvonPopups, BusyVoiceRetriesEvery200Ms) {
    // Two busy answers make three tries: the one at opening and the one at 200 ms fail, and the
    // one at 400 ms finds the script used up and succeeds.
    const eQxStatus busy[] = {kqx_msg_not_handled, kqx_msg_not_handled};
    Qx_HalvonAsstOverride_SetListeningResults(busy, 2);
    std::string log = Captured([&] { Open(); });
    EXPECT_THAT(log, HasSubstr("Voice busy, retrying in 200 ms!"));
    EXPECT_EQ(0, S()->voice_active);
    EXPECT_NE(0, S()->states[kqx_hv_popup_idle]->flags & kqx_hv_idle_retry);
    Pass(200);
    EXPECT_EQ(0, S()->voice_active) << "the second try is busy too";
    Pass(200);
    EXPECT_EQ(1, S()->voice_active);
    EXPECT_EQ(1, S()->focus_held);
}

TEST_F(HalvonPopups, NoSessionStartsOneAndTriesOnce) {
    // A single pending answer is enough: the popup starts a session and listens again within the
    // opening itself, so no clock step is needed.
    const eQxStatus no_session[] = {kqx_pending};
    Qx_HalvonAsstOverride_SetListeningResults(no_session, 1);
    std::string log = Captured([&] { Open(); });
    EXPECT_EQ(1, S()->voice_active);
    // One start at the queue entry and one for the retry.
    size_t first = log.find("Qx_HalvonAsstOverride_StartSession called.");
    ASSERT_NE(std::string::npos, first);
    // The search resumes one character after the first hit, so it cannot find the same line twice.
    EXPECT_NE(std::string::npos, log.find("Qx_HalvonAsstOverride_StartSession called.", first + 1));
}

TEST_F(HalvonPopups, ListeningFailureShowsThePhoneConnectionError) {
    const eQxStatus failed[] = {kqx_not_found_handle};
    Qx_HalvonAsstOverride_SetListeningResults(failed, 1);
    ASSERT_EQ(kqx_ok, Qxgui_Popups_Show(nullptr, kAsst, 1, 0xFF, nullptr));
    Settle();
    EXPECT_FALSE(Queued(kAsst));
    ASSERT_TRUE(Queued(kErr));
    EXPECT_EQ(kqx_hv_err_phone_connection, E()->kind);
    // No restart is asked for, in contrast to the general error, because the assistant popup has
    // closed and has nothing to go back to.
    EXPECT_EQ(0, E()->restart);
}

// ---- the service course ----

TEST_F(HalvonPopups, ServiceCourseFromListeningToAnAnswerWithChips) {
    Open();
    Service(kqx_hv_active_listening);
    ASSERT_EQ(kqx_hv_popup_listening, S()->current->id);
    EXPECT_EQ(kQxHalvonAsstWidget_Listening, S()->widget_state);
    EXPECT_EQ("", Text(kAsst, "query-textarea"));
    // Each notification brings a longer transcription that replaces the one before. At their
    // normal height the texts leave the container at 0.
    for (const char* said : {"Tell me", "Tell me a fact", "Tell me a fact about pandas"}) {
        Qx_HalvonAsstOverride_NotifyEnd();
        Pump();
        EXPECT_EQ(said, Text(kAsst, "query-textarea"));
        EXPECT_EQ("0", Attr(kAsst, "query-container", "y"));
    }
    // A tall transcription moves the container up by half the excess.
    SetAttr(kAsst, "query-textarea", "height", "200");
    // Changing the height alone moves nothing; the next transcription makes the popup measure the
    // box again.
    Qx_HalvonAsstOverride_NotifyEnd();
    Pump();
    EXPECT_EQ("-24", Attr(kAsst, "query-container", "y"));

    Service(kqx_hv_processing);
    EXPECT_EQ(kqx_hv_popup_processing, S()->current->id);
    EXPECT_EQ(kQxHalvonAsstWidget_Thinking, S()->widget_state);
    Service(kqx_hv_responding);
    ASSERT_EQ(kqx_hv_popup_responding, S()->current->id);
    // Set before Respond, since the chips arrive together with the answer.
    Qx_HalvonAsstOverride_SetSuggestionChipsMock(1);
    Respond();
    EXPECT_EQ("Giant pandas spend up to fourteen hours a day eating, mostly bamboo.",
              Text(kAsst, "text", El(kAsst, "response-textarea")));
    EXPECT_EQ(5, S()->chip_count);
    std::vector<std::string> chips = ChipTexts(kAsst, "first-suggestion-chip");
    ASSERT_EQ(5u, chips.size());
    EXPECT_EQ("Tell me a fact about pandas.", chips[0]);
    EXPECT_EQ("Set a timer for 10 minutes.", chips[4]);
    // With chips the answer scrolls from the top.
    EXPECT_EQ("0", Attr(kAsst, "response-textarea", "y"));

    // A follow-on goes back to idle with the service listening by itself.
    Service(kqx_hv_idle, 0, 1);
    EXPECT_EQ(kqx_hv_popup_idle, S()->current->id);
    EXPECT_EQ(1, S()->multi_turn);
}

TEST_F(HalvonPopups, AShortAnswerIsCentredAndALongOneStartsAtTheTop) {
    ToResponding();
    // A box of at most 125 px makes a short answer.
    SetAttr(kAsst, "response-textarea", "height", "124");
    Respond();
    // A 124 px text box, a 40 px volume container: placed at (336 - 124) / 2 - 40 + 20,
    // from where it rises by 20 px.
    EXPECT_EQ("86", Attr(kAsst, "response-textarea", "y"));
    EXPECT_EQ("86", Attr(kAsst, "response-motion", "from"));
    EXPECT_EQ("66", Attr(kAsst, "response-motion", "to"));
    EXPECT_EQ(0, S()->chip_count);
    // The chip elements exist without suggestions too; their texts are empty.
    for (const std::string& chip : ChipTexts(kAsst, "first-suggestion-chip")) {
        EXPECT_EQ("", chip);
    }
    SetAttr(kAsst, "response-textarea", "height", "200");
    // Showing the container again is enough to repeat the placement, with no second response. At
    // 200 px the box is over the 125 px limit, so it goes to the top.
    Qxgui_PopupHalvon_ShowContainer(Context(kAsst), kqx_hv_container_response);
    EXPECT_EQ("0", Attr(kAsst, "response-textarea", "y"));
}

TEST_F(HalvonPopups, ResponseWhileNotQueuedIsDroppedAndSettingChangeCloses) {
    std::string log = Captured([&] {
        tQxHvResponseEvent event{};
        (void)Qxgui_Popups_RouteSystemMessage(kqx_msg_hv_service, kqx_hv_event_response_ready, &event);
        Settle();
    });
    EXPECT_THAT(log, HasSubstr("Dropping unexpected HV voice response"));
    EXPECT_FALSE(Queued(kAsst));

    Open();
    // The payload of a settings message is the id of the setting that changed. The microphone id
    // leaves the popup open, the active assistant's id closes it.
    const uint32_t other = kqx_system_setting_microphone_enabled;
    (void)Qxgui_Popups_RouteSystemMessage(kqx_msg_settings, 0, &other);
    Settle();
    EXPECT_TRUE(Queued(kAsst));
    const uint32_t active = kqx_system_setting_active_voice_asst;
    (void)Qxgui_Popups_RouteSystemMessage(kqx_msg_settings, 0, &active);
    Settle();
    EXPECT_FALSE(Queued(kAsst));
}

// ---- errors ----

TEST_F(HalvonPopups, ServiceErrorsPickTheErrorPopupAndItsContent) {
    struct {
        int32_t error;
        int32_t kind;
        const char* cls;
        bool assistant_stays;
    } cases[] = {
        {kqx_hv_error_comms, kqx_hv_err_phone_connection, "le", false},
        {kqx_hv_error_no_internet, kqx_hv_err_no_internet, "internet", false},
        {kqx_hv_error_general, kqx_hv_err_general, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // Without the reset, a pattern played in an earlier case could still be the last one and
        // hide that this case played none.
        Qxsys_Vibration_ResetRecord();
        Open();
        Service(kqx_hv_active_listening);
        Service(kqx_hv_idle, c.error);
        ASSERT_TRUE(Queued(kErr));
        EXPECT_EQ(c.kind, E()->kind);
        EXPECT_EQ(0, E()->deep_link);
        EXPECT_EQ(c.assistant_stays, Queued(kAsst));
        std::string cls = Attr(kErr, "popup-halvon-assistant-err", "class");
        // An empty class needs its own check, because HasSubstr with an empty string matches
        // everything.
        if (c.cls[0] != '\0') {
            EXPECT_THAT(cls, HasSubstr(c.cls));
        } else {
            EXPECT_THAT(cls, Not(HasSubstr("le")));
        }
        EXPECT_EQ(c.kind == kqx_hv_err_general ? 23u : 0u, Qxsys_Vibration_LastPattern());
        // The general error leaves both popups queued, so the queue is emptied before the next
        // case opens the assistant.
        Qxgui_PopupMgr_ClearQueue();
        Settle();
    }
}

TEST_F(HalvonPopups, GeneralErrorListensAgainWhenTheErrorPopupCloses) {
    Open();
    Service(kqx_hv_active_listening);
    Service(kqx_hv_idle, kqx_hv_error_general);
    ASSERT_TRUE(Queued(kErr));
    ASSERT_TRUE(Queued(kAsst));
    EXPECT_EQ(1, E()->restart);
    // Cleared by hand, so the 1 expected at the end can only come from listening having been
    // started again.
    S()->voice_active = 0;
    Activate(kErr, "swipe-back-handle");
    EXPECT_FALSE(Queued(kErr));
    ASSERT_TRUE(Queued(kAsst));
    EXPECT_EQ(kqx_hv_popup_idle, S()->current->id);
    EXPECT_EQ(1, S()->voice_active);
}

TEST_F(HalvonPopups, NoVoiceTimeoutShowsFiveStartersAndNoErrorPopup) {
    Open();
    Service(kqx_hv_active_listening);
    Service(kqx_hv_idle, kqx_hv_error_no_voice_timeout);
    EXPECT_FALSE(Queued(kErr));
    ASSERT_TRUE(Queued(kAsst));
    std::vector<std::string> starters = ChipTexts(kAsst, "first-conv-start");
    ASSERT_EQ(5u, starters.size());
    // Six starters are known and five are shown, so one is left out. The test does not fix which
    // one or in what order: it checks that each text is known and that none is repeated.
    std::vector<std::string> known = {"T0673B825", "T109A9576", "T39B4AB3E", "T33C9A849", "T135918A9", "T2F9C29C3"};
    for (size_t i = 0; i < starters.size(); ++i) {
        EXPECT_NE(known.end(), std::find(known.begin(), known.end(), starters[i])) << starters[i];
        for (size_t j = 0; j < i; ++j) {
            EXPECT_NE(starters[i], starters[j]);
        }
    }
    // Showing the starters set the widget to none after the timeout.
    EXPECT_EQ(1, S()->timeout);
}

// ---- barge-in, hiding and keys ----

TEST_F(HalvonPopups, ShortcutWhileSpeakingMarksBargeInAndIdleStartsAFreshQuery) {
    ToResponding();
    ASSERT_EQ(1, S()->voice_active);
    (void)Qxgui_PopupMgr_TriggerShortcut(4, 0);
    Settle();
    // The shortcut just leaves a mark while the answer is running. The state changes when the
    // service itself reports idle, and that also clears the mark.
    EXPECT_EQ(1, S()->barge_in_pending);
    EXPECT_EQ(kqx_hv_popup_responding, S()->current->id);
    Service(kqx_hv_idle);
    EXPECT_EQ(0, S()->barge_in_pending);
    EXPECT_EQ(kqx_hv_popup_idle, S()->current->id);
}

TEST_F(HalvonPopups, HiddenWhileListeningShowsTheStartersOnTheNextIdle) {
    Open();
    Service(kqx_hv_active_listening);
    (void)Deliver(kAsst, nullptr, kqx_pelu_ev_signal, kqx_popup_sig_hidden);
    // Hiding the popup sets a flag and no more; the next idle uses it up and shows the starters in
    // place of the invocation prompt.
    EXPECT_EQ(1, S()->reinvocation_pending);
    Service(kqx_hv_idle);
    EXPECT_EQ(0, S()->reinvocation_pending);
    EXPECT_EQ(kQxHalvonAsstWidget_None, S()->widget_state);
    EXPECT_NE("", ChipTexts(kAsst, "first-conv-start")[0]);
}

TEST_F(HalvonPopups, KeysForceTheWidgetPrintItOrClose) {
    Open();
    for (char key = '0'; key <= '5'; ++key) {
        Key(key);
        // The digit's value is the widget state: '3' minus '0' is 3. The loop ends on '5', so the
        // state that '9' prints below is state 5.
        EXPECT_EQ(key - '0', S()->widget_state);
    }
    std::string log = Captured([&] { Key('9'); });
    EXPECT_THAT(log, HasSubstr("Halvon Assistant widget state: reinvocation"));
    Key(peluGetKeyCode("cancel"));
    EXPECT_FALSE(Queued(kAsst));
}

TEST_F(HalvonPopups, MicButtonIsInertDuringAChipQuery) {
    ToResponding();
    Qx_HalvonAsstOverride_SetSuggestionChipsMock(1);
    Respond();
    PELUview* v = ViewOf(kAsst);
    ASSERT_NE(0u, El(kAsst, "first-suggestion-chip"));
    std::string log = Captured([&] {
        // Activate takes a bare id, and the button id occurs in more than one chip. The button is
        // therefore looked up under the first chip and its event is passed to the callback
        // directly, inside the loop.
        InLoop([&] {
            PELUelementHandle button =
                peluGetElementById(v, El(kAsst, "first-suggestion-chip"), "conv-chip-button", "*");
            (void)PopupCallback(v, button, Context(kAsst), Now(), kqx_pelu_ev_activate, 0, 0, 0);
        });
        Settle();
    });
    EXPECT_THAT(log, HasSubstr("Qx_HalvonAsstOverride_StartTextQuery called."));
    EXPECT_EQ(1, S()->chip_pressed);
    // The chip query is still pending, so the press changes nothing and the popup stays in the
    // responding state.
    Activate(kAsst, "mic-button");
    EXPECT_EQ(kqx_hv_popup_responding, S()->current->id);
}

TEST_F(HalvonPopups, WidgetsFollowTheStateAndOnlyOneOfThemShows) {
    Open();
    (void)Deliver(kAsst, "halvon-assistant-main-widget", kqx_pelu_ev_reload);
    (void)Deliver(kAsst, "halvon-assistant-response-widget", kqx_pelu_ev_reload);
    Settle();
    EXPECT_FALSE(*Qxgui_PopupHalvon_InvocationShown());
    EXPECT_EQ("inline", Attr(kAsst, "main-widget-holder", "display"));
    // The response container is not "inline": the response widget is the hidden one.
    EXPECT_EQ("none", Attr(kAsst, "response-widget-holder", "display"));
    // With the widget state none the main widget's holder goes too.
    Key('0');
    (void)Deliver(kAsst, "halvon-assistant-main-widget", kqx_pelu_ev_reload);
    EXPECT_EQ("none", Attr(kAsst, "main-widget-holder", "display"));
}

// ---- timers ----

tQxHalvonAsstTimerActionSet prv_one_timer(uint32_t type, int16_t id, uint32_t duration = 0) {
    tQxHalvonAsstTimerActionSet set{};
    set.count = 1;
    set.entries[0].type = type;
    // One target member is filled in, chosen by the type: type 1 carries a duration and ignores
    // id, the other types name a timer. The rest of the set stays zero.
    if (type == 1) {
        set.entries[0].target.duration_ms = duration;
    } else {
        set.entries[0].target.timer_id = id;
    }
    return set;
}

TEST_F(HalvonPopups, CreateWithEveryTimerInUseShowsTooManyTimers) {
    // These three ids are all the timers there are to hand out, so the create request below finds
    // none free.
    for (uint32_t id : {0u, 2u, 3u}) {
        ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerStart(id, 0, 60000, true, true));
    }
    tQxHalvonAsstTimerActionSet set = prv_one_timer(1, 0, 60000);
    Qx_HalvonAsstOverride_SetTimerActionSet(&set);
    ToResponding();
    Respond();
    EXPECT_FALSE(Queued(kAsst));
    ASSERT_TRUE(Queued(kErr));
    EXPECT_EQ(kqx_hv_err_too_many, E()->kind);
    EXPECT_EQ(kqx_hv_detail_timer, E()->detail);
    EXPECT_THAT(Attr(kErr, "popup-halvon-assistant-err", "class"), HasSubstr("timer"));
    // The button opens the timer application and closes.
    std::string log = Captured([&] { Activate(kErr, "button"); });
    // The leading group 000013ed is the same number as 0x13ED, which the next tests put in
    // g_front.builtin for the timer application.
    EXPECT_THAT(log, HasSubstr("Fake launching app uuid 000013ed-0000-4000-8000-0000005c0a93"));
    EXPECT_FALSE(Queued(kErr));
}

TEST_F(HalvonPopups, TooManyTimersSwipeBackReopensTheAssistant) {
    // Apart from the kind and the detail everything is zero, so the assistant reopens because of
    // the error kind and not through the restart flag.
    tQxHvAsstErrorRequest request{kqx_hv_err_too_many, kqx_hv_detail_timer, 0, 0, {0, 0}};
    (void)Qxgui_Popups_Show(nullptr, kErr, 1, 11, &request);
    Settle();
    ASSERT_TRUE(Queued(kErr));
    Activate(kErr, "swipe-back-handle");
    EXPECT_FALSE(Queued(kErr));
    EXPECT_TRUE(Queued(kAsst));
}

TEST_F(HalvonPopups, CreateCapsTheDurationAndLaunchesWithTheTimerItMade) {
    // Timer 0 is taken, so the created timer gets the next id, 2.
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerStart(0, 0, 60000, true, true));
    tQxHalvonAsstTimerActionSet set = prv_one_timer(1, 0, 60000000);
    Qx_HalvonAsstOverride_SetTimerActionSet(&set);
    ToResponding();
    std::string log = Captured([&] { Respond(); });
    tQxCountdownTimerInfo info{};
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerGet(2, &info));
    // The 60000000 ms asked for are 60000 s, or 16:40:00. The timer is held to 59999 s, which is
    // 16:39:59.
    EXPECT_EQ(59999000u, info.rollover);
    // Timer 2 is launched as 'cd-1', while timer 0 is 'cd-0' in a later test, so the number in the
    // name is not the timer id.
    EXPECT_THAT(log, HasSubstr("with params: 'cd-1' '1'"));
    EXPECT_FALSE(Queued(kAsst));
}

TEST_F(HalvonPopups, ShowWithTheTimerAppInFrontTellsIt) {
    struct {
        // Timer 0 is passed on as parameter 0, the marker for all timers as 4.
        int16_t id;
        uint32_t parameter;
    } cases[] = {{0, 0}, {QX_HALVON_ASST_ALL_TIMERS, 4}};
    tQxVosMsgQueueHandle timer_app = Qx_Vos_MsgQueueCreate("timerapp", 8, 24);
    // The index is arbitrary; the hooks only compare it with itself. The built-in id makes this
    // the timer application, and the valid queue lets it be told directly.
    g_front = tFront{true, 9, 0x13ED, timer_app};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        tQxHalvonAsstTimerActionSet set = prv_one_timer(3, c.id);
        Qx_HalvonAsstOverride_SetTimerActionSet(&set);
        ToResponding();
        Respond();
        std::vector<QxTestMsg> sent = QxTest_Drain(timer_app);
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(kqx_msg_alarm, sent[0].type);
        EXPECT_EQ(3, sent[0].subtype);
        // The size is asserted before the words at offsets 8 and 16 are read, so a short payload
        // ends the test instead of being read past its end.
        ASSERT_EQ(24u, sent[0].payload.size());
        EXPECT_EQ(c.parameter, sent[0].As<uint32_t>(8));
        EXPECT_EQ(0u, sent[0].As<uint32_t>(16));
        EXPECT_FALSE(Queued(kAsst));
    }
    Qx_Vos_MsgQueueDelete(timer_app);
}

TEST_F(HalvonPopups, AnotherAppInFrontOffersTheTimerButton) {
    // A different built-in application is in front, so the popup stays and offers a button. The
    // launch happens only once that button is activated.
    g_front = tFront{true, 9, 0x13F1, 0};
    Qx_HalvonAsstOverride_SetTimerMock(1);  // the canned show of timer 0
    ToResponding();
    std::string log = Captured([&] { Respond(); });
    EXPECT_THAT(log, Not(HasSubstr("Fake launching")));
    ASSERT_TRUE(Queued(kAsst));
    EXPECT_EQ(0, S()->timer_parameter);
    log = Captured([&] { Activate(kAsst, "timer-button"); });
    EXPECT_THAT(log, HasSubstr("000013ed-0000-4000-8000-0000005c0a93 with params: 'cd-0' '1'"));
    EXPECT_FALSE(Queued(kAsst));
}

// ---- alarms and fitness ----

TEST_F(HalvonPopups, CannedAlarmCreateTakesItsDayFromTheClock) {
    struct {
        int64_t now;
        bool dated;
        uint16_t day_flags;
    } cases[] = {
        {prv_utc(2020, 9, 14, 10, 0), false, 0x02},  // a Monday, the alarm is within a day
        {prv_utc(2020, 9, 1, 10, 0), true, 0},
    };
    Qx_HalvonAsstOverride_SetAlarmMock(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        // The clock is set before the response, because the day is worked out when the alarm is
        // created. The canned alarm is for 05:30 on 15 September 2020: from the 14th at 10:00 that
        // is 19.5 hours away and becomes a weekday flag, from the 1st it is two weeks away and
        // keeps its date.
        FakeClock_Set(c.now, 0);
        DeleteAlarms();
        ToResponding();
        Respond();
        uint64_t ids[4] = {};
        uint8_t count = 0;
        ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_GetUpcoming(0, 4, ids, &count));
        ASSERT_EQ(1, count);
        tQxAlarmInfo info{};
        ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_GetAlarm(&ids[0], &info));
        EXPECT_EQ(5u * 3600u + 30u * 60u, info.time);
        EXPECT_EQ(c.dated ? 1 : 0, info.has_date);
        EXPECT_EQ(c.day_flags, info.day_flags);
        if (c.dated) {
            EXPECT_EQ(2020, info.date.year);
            EXPECT_EQ(9, info.date.month);
            EXPECT_EQ(15, info.date.day);
        }
        Qxgui_PopupMgr_ClearQueue();
        Settle();
    }
    DeleteAlarms();
}

TEST_F(HalvonPopups, AlarmOnAPastDateIsRefusedAndLateSundayGoesToMonday) {
    Qx_HalvonAsstOverride_SetAlarmMock(1);
    // The canned date, 15 September, is now five days in the past.
    FakeClock_Set(prv_utc(2020, 9, 20, 10, 0), 0);
    DeleteAlarms();
    ToResponding();
    Respond();
    ASSERT_TRUE(Queued(kErr));
    EXPECT_EQ(kqx_hv_err_general, E()->kind);
    EXPECT_EQ(kqx_hv_detail_alarm, E()->detail);
    uint64_t ids[4] = {};
    uint8_t count = 0;
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_GetUpcoming(0, 4, ids, &count));
    // Refusal means that no alarm is made at all, not that one is moved to a later day.
    EXPECT_EQ(0, count);
    Qxgui_PopupMgr_ClearQueue();
    Settle();

    // 23:00 asked on a Sunday at 23:30: the next 23:00 is Monday's.
    tQxHalvonAsstAlarmActionSet set{};
    set.count = 1;
    set.entries[0].type = 1;
    tQxHalvonAsstAlarmCreate& create = set.entries[0].detail.create;
    create.time_given = 1;
    create.hours = 23;
    create.day_kind = 1;
    create.day_value = Qx_HalvonAsst_PackDate(2020, 9, 20);
    std::strcpy(create.label, "Bins");
    Qx_HalvonAsstOverride_SetAlarmActionSet(&set);
    // Half an hour after the time asked for. The alarm becomes a weekday alarm without a date, and
    // flag 0x01 is Monday, next to 0x02 for Tuesday in the test above.
    FakeClock_Set(prv_utc(2020, 9, 20, 23, 30), 0);
    ToResponding();
    Respond();
    EXPECT_FALSE(Queued(kErr));
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_GetUpcoming(0, 4, ids, &count));
    ASSERT_EQ(1, count);
    tQxAlarmInfo info{};
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_GetAlarm(&ids[0], &info));
    EXPECT_EQ(0, info.has_date);
    EXPECT_EQ(0x01, info.day_flags);
    char message[16] = "";
    uint16_t length = 0;
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_GetAlertMessage(&ids[0], sizeof(message), message, &length));
    EXPECT_STREQ("Bins", message);
    DeleteAlarms();
}

TEST_F(HalvonPopups, AlarmSnoozeIsRefusedAndListensAgainAfterTheErrorPopup) {
    tQxHalvonAsstAlarmActionSet set{};
    set.count = 1;
    set.entries[0].type = 5;
    Qx_HalvonAsstOverride_SetAlarmActionSet(&set);
    ToResponding();
    Respond();
    ASSERT_TRUE(Queued(kErr));
    EXPECT_EQ(kqx_hv_err_action_failed, E()->kind);
    EXPECT_EQ(kqx_hv_detail_alarm, E()->detail);
    EXPECT_THAT(Attr(kErr, "popup-halvon-assistant-err", "class"), HasSubstr("request"));
    ASSERT_TRUE(Queued(kAsst));
    // As with the general error, clearing this makes the final check prove that listening started
    // anew.
    S()->voice_active = 0;
    Activate(kErr, "swipe-back-handle");
    ASSERT_TRUE(Queued(kAsst));
    EXPECT_EQ(kqx_hv_popup_idle, S()->current->id);
    EXPECT_EQ(1, S()->voice_active);
}

TEST_F(HalvonPopups, CannedFitnessLaunchesTheExerciseAndCloses) {
    Qx_HalvonAsstOverride_SetFitnessMock(1);
    ToResponding();
    std::string log = Captured([&] { Respond(); });
    EXPECT_THAT(log, HasSubstr("000013f2-0000-4000-8000-0000005c0a93 with params: '2' '1'"));
    EXPECT_FALSE(Queued(kAsst));
}

// ---- the error popup on its own ----

TEST_F(HalvonPopups, AppNotInstalledJoinsItsCopyAndInterruptsDiscard) {
    tQxHvAsstErrorRequest request{kqx_hv_err_app_not_installed, kqx_hv_detail_alarm, 0, 0, {0, 0}};
    (void)Qxgui_Popups_Show(nullptr, kErr, 1, 11, &request);
    Settle();
    ASSERT_TRUE(Queued(kErr));
    PELUview* v = ViewOf(kErr);
    ASSERT_NE(nullptr, v);
    char buffer[128] = "";
    PELUelementHandle copy = peluGetElementById(v, El(kErr, "copy"), "text", "*");
    ASSERT_EQ(0, peluGetElementAttributeValue(v, copy, "text-buffer", buffer, sizeof(buffer)));
    // Three strings are joined with no separator. Each is nine characters long, so the ids can be
    // read off the result in order.
    EXPECT_STREQ("T1430B004T3EDBCA25T22990133", buffer);
    const uint32_t interrupt = 0;
    (void)Qxgui_Popups_RouteSystemMessage(kqx_msg_popup_interrupt, 1, &interrupt);
    Settle();
    EXPECT_FALSE(Queued(kErr));
}

}  // namespace
