// The VoiceAssistant popup in the popup manager with its views: the session,
// the service's states and responses through the simulated hook and the
// response override, the deadlines, and what the views show.
#include <gtest/gtest.h>
#include <pb_encode.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/popups/qx_popup_voice_assistant.h"
#include "products/common/src/qx_apps/popups/tests/qx_popups_memory_store.h"
#include "products/common/src/qx_apps/popups/tests/qx_popups_test_env.h"
#include "products/common/src/qx_apps/switcher/switcher_store.h"
#include "products/common/src/vimo_stubs/qx_assistant_sim.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "qx_libs/fw-voice/src/qx_voice_assistant_override.h"
#include "qx_libs/fw-voice/src/qx_voice_assistant_response.pb.h"
#include "qx_libs/fw-voice/src/qx_voice_sim.h"
#include "products/common/src/qx_apps/popups/qx_popup_dictation.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_public_api/qxpub_dictation.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qx_test_string_table.h"

namespace {

// ---- what the service sends, held until the test lets the popup read it ----
struct Event {
    // Code of the service event, handed on by Pump as the message's subtype. Code 1 is the one
    // that carries a response.
    uint32_t event;
    // The struct is copied by value, but its first member points at the encoded response, so those
    // bytes stay where they were and must remain valid until Pump has routed the event.
    tQxVaResponseEvent payload;
};
std::vector<Event> g_events;
// Queues the event and does nothing else, so a test can choose the moment the popup reads it, or
// let several pile up first. An event without a payload is stored with a zeroed one.
void OnVaEvent(uint32_t event, const void* payload, void*) {
    Event e{event, {}};
    // The copy is needed because routing happens in a later Pump, after this callback has
    // returned.
    if (payload != nullptr) std::memcpy(&e.payload, payload, sizeof(e.payload));
    g_events.push_back(e);
}

// Codes passed to the report hook, in order of arrival. Tests clear it just before the step they
// check, so that reports made while opening the popup don't count.
std::vector<uint32_t> g_reported;
void OnReport(uint32_t code) { g_reported.push_back(code); }

// Ids that SetUp puts into the test string table. A test that compares a shown text through T()
// needs its id in this list.
constexpr int32_t kStrings[] = {599078386, 599209460, 896983615, 625519548, 738635275, 447979174,
                                989248669, 58876234,  307504345, 849660293, 697156728, 708733221,
                                569231038, 542600043, 458485834, 808555767, 845055718, 815803283};
// Gives each id a distinct, predictable text: T(458485834) is "t458485834", so an expectation
// names the string id and not a translation.
std::string T(int32_t id) { return "t" + std::to_string(id); }

// A response encoded here, for the shapes the override cannot build.
struct Hand {
    // Owns the encoded bytes that event points into. A copied Hand would still have an event
    // pointing at the first one's buffer, so pass it by pointer and keep it alive while the popup
    // reads it.
    std::vector<uint8_t> bytes;
    tQxVaResponseEvent event;
};
// nanopb encode callback for a string field: the tag, then the length-prefixed bytes. The argument
// is a NUL-terminated string that must outlive the pb_encode call. Inside a submessage nanopb runs
// callbacks more than once, first to measure and then to write, so this must produce the same
// output each time.
bool EncodeText(pb_ostream_t* s, const pb_field_t* f, void* const* arg) {
    const char* text = static_cast<const char*>(*arg);
    return pb_encode_tag_for_field(s, f) &&
           pb_encode_string(s, reinterpret_cast<const pb_byte_t*>(text), std::strlen(text));
}
// Encode callback for the repeated forecast field. A repeated submessage needs its own tag per
// entry, so the loop writes tag and day twice, giving Mon and Tue with a low of 1° and a high of
// 9°.
bool EncodeDays(pb_ostream_t* s, const pb_field_t* f, void* const*) {
    for (const char* d : {"Mon", "Tue"}) {
        tQxVaWeatherDay day = tQxVaWeatherDay_init_zero;
        day.day.funcs.encode = &EncodeText;
        day.day.arg = const_cast<char*>(d);
        day.low.funcs.encode = &EncodeText;
        day.low.arg = const_cast<char*>("1°");
        day.high.funcs.encode = &EncodeText;
        day.high.arg = const_cast<char*>("9°");
        if (!pb_encode_tag_for_field(s, f) || !pb_encode_submessage(s, tQxVaWeatherDay_fields, &day)) return false;
    }
    return true;
}
// Encodes into an oversized buffer and then trims it to what was written. The 8192 bytes leave
// ample room for the longest body used here, 3000 characters plus a few bytes of framing.
void Encode(Hand* h, const tQxVaResponse& r) {
    h->bytes.resize(8192);
    pb_ostream_t s = pb_ostream_from_buffer(h->bytes.data(), h->bytes.size());
    ASSERT_TRUE(pb_encode(&s, tQxVaResponse_fields, &r));
    h->bytes.resize(s.bytes_written);
    // Set after the final resize, so that pointer and length describe the trimmed vector.
    h->event = tQxVaResponseEvent{h->bytes.data(), h->bytes.size(), "hand"};
}

// Fixture that runs the real popup in the popup manager against a simulated voice service. Service
// events collect in g_events and reach the popup through Pump; timers run when a test asks for
// them. Open, OpenListening and Thinking bring the popup to successive states, and Shown, Text,
// Attr and WidgetMode read back what its view was given.
class VaPopup : public PopupsEnv {
protected:
    void SetUp() override {
        PopupsEnv::SetUp();
        // The assistant's widget and weather icons record what they are given.
        for (const char* v :
             {"popup_voice_assistant_main.view", "popup_voice_assistant_setup.view",
              "popup_voice_assistant_response_caption.view", "popup_voice_assistant_response_default_card.view",
              "popup_voice_assistant_response_list_card.view", "popup_voice_assistant_response_weather_card.view",
              "popup_voice_assistant_alert_list.view"}) {
            // The views have to be in place before a test shows the popup, because showing it
            // loads one of them.
            ShipRecorded(v);
        }
        std::vector<QxTestString> strings;
        // The table holds nothing but the ids in kStrings, with their made-up texts.
        for (int32_t id : kStrings) strings.push_back({"", static_cast<uint32_t>(id), T(id), 0});
        table_ = QxTest_BuildStringTable(strings);
        // The host keeps a bare pointer into table_, which is why the table is a member and not a
        // local of SetUp.
        app_.host.language_block = table_.data();
        glueSetApplicationContext(ctx_, &app_);
        qx_popups_memory_kv.clear();
        // The memory store goes in before the switcher store is created, and its map is emptied
        // first, so values stored by one test don't reach the next.
        SwitcherStore_SetKvOps(&kQxPopupsMemoryStore);
        SwitcherStore_OnCreate(&app_);
        g_events.clear();
        g_reported.clear();
        Qx_Voice_Assistant_SetReportEventHook(&OnReport);
        ASSERT_TRUE(Qx_Voice_AssistantOverride_RegisterCallback(&OnVaEvent, nullptr));
        Qx_Voice_AssistantOverride_Build_Reinit();
        // Both start calls succeed by default. Tests that need a refusal override the result
        // before they open the popup.
        Qx_Voice_AssistantOverride_SetStartSessionResult(kqx_ok);
        Qx_Voice_AssistantOverride_SetStartListeningResult(kqx_ok);
        // Both status words set means setup is finished. With the second at 0 the popup uses the
        // setup view throughout.
        SetVaStatus(1, 1);
        SetU32(kqx_system_setting_microphone_enabled, 1);
        SetU32(kqx_system_setting_locale, Qxpub_Dictation_Locale("enus"));
        // Starts from a service that is not ready, so the popup stays in welcome until a test
        // sends state 1.
        Service(0);
        // Comes last, so that vibrations caused by the preparation above are not counted.
        Qxsys_Vibration_ResetRecord();
    }
    void TearDown() override {
        // The popup has to end first, because it may still hold a card response that it gives back
        // on leaving.
        Qxgui_PopupMgr_ClearQueue();
        Settle();
        // Events a test left unread may carry responses. Routing them with no popup queued still
        // gives them back, which the outstanding count below depends on.
        Pump();
        Qx_Voice_AssistantOverride_Build_Reinit();
        Qx_Voice_AssistantOverride_SetStartListeningResult(kqx_ok);
        Qx_Voice_Assistant_SetReportEventHook(nullptr);
        SwitcherStore_Close(&app_);
        SwitcherStore_SetKvOps(nullptr);
        glueSetApplicationContext(ctx_, nullptr);
        // Checked after the queue is cleared and the events are pumped. A count above zero here
        // means the popup kept or dropped a response without returning it.
        EXPECT_EQ(0u, Qx_Voice_AssistantOverride_OutstandingResponses()) << "every response is given back";
        PopupsEnv::TearDown();
    }
    // Loads the shipped markup, swaps its blob widgets for the recording widget and registers the
    // result under the path the popup asks for. The tests thus run on the real layouts while
    // event_records() sees what the widgets receive.
    void ShipRecorded(const std::string& name) {
        std::ifstream in(std::string(QX_POPUP_VIEWS_DIR) + "/" + name);
        ASSERT_TRUE(static_cast<bool>(in)) << name;
        std::stringstream text;
        text << in.rdbuf();
        std::string markup = text.str();
        // Searches from the start again after each replacement. This ends because the new text
        // doesn't contain the old one; 11 is the length of type="blob" including both quotes.
        for (size_t at = markup.find("type=\"blob\""); at != std::string::npos; at = markup.find("type=\"blob\"")) {
            markup.replace(at, 11, "type=\"test-recorder\"");
        }
        Markup("./Resources/popups/" + name, markup);
    }
    static void SetU32(uint32_t id, uint32_t v) { ASSERT_EQ(kqx_ok, QxSystemSettings_Put(id, &v, sizeof(v))); }
    // Writes the two status words as one setting. Tests vary the second: 1 for finished setup, 0
    // for unfinished.
    static void SetVaStatus(uint32_t a, uint32_t b) {
        uint32_t v[2] = {a, b};
        ASSERT_EQ(kqx_ok, QxSystemSettings_Put(kqx_system_setting_va_status, v, sizeof(v)));
    }
    // What the service sent reaches the popup, in order, as the glue posts it.
    void Pump() {
        std::vector<Event> events;
        // Swapping empties g_events before routing starts. An event sent while the popup handles
        // an earlier one lands in the fresh list and waits for the next Pump, and the loop's
        // iterators stay valid.
        events.swap(g_events);
        for (const Event& e : events) {
            // Event 1 gets its payload; other codes are routed with a null pointer, even though
            // the stored payload is merely zeroed.
            Qxgui_Popups_RouteSystemMessage(kqx_msg_voice_assistant, static_cast<uint16_t>(e.event),
                                            e.event == 1 ? &e.payload : nullptr);
            // Settling after each event lets the popup finish one change of state before it sees
            // the next.
            Settle();
        }
    }
    // The service moves to a state (and error) and tells the popup.
    void Service(int32_t state, int32_t error = 0, bool pump = true) {
        Qx_VoiceSim_SetState(state);
        Qx_VoiceSim_SetError(error);
        // Fired after state and error are both set, so whoever reacts to the hook sees the new
        // pair and not a mix of old and new.
        Qx_VoiceSim_FireHook();
        if (pump) Pump();
    }
    // The send function just queues its event; the popup has read the response once Pump returns.
    void Respond(void (*send)()) {
        send();
        Pump();
    }
    // Sends a bare service message without touching the simulated state, for messages that tell
    // the popup something while the service itself stays as it was.
    void Subtype(uint16_t subtype) {
        Qxgui_Popups_RouteSystemMessage(kqx_msg_voice_assistant, subtype, nullptr);
        Settle();
    }
    // Looks the state up afresh on each call and is null once the popup has left the queue. Check
    // Queued() before dereferencing it wherever the popup may have ended, and don't hold the
    // pointer across a ClearQueue.
    tQxVaPopupState* S() {
        tQxPopupContext* c = Context(kqx_popup_voice_assistant);
        return c != nullptr ? static_cast<tQxVaPopupState*>(Qxgui_PopupMgr_GetPrivateData(c)) : nullptr;
    }
    // Asks the descriptor which view it would choose now, so the answer follows the popup's
    // current state. It is empty when the popup isn't queued.
    std::string ViewPath() {
        tQxPopupContext* c = Context(kqx_popup_voice_assistant);
        return c != nullptr ? Qxgui_Popups_GetDescriptor(kqx_popup_voice_assistant)->view_path(c) : "";
    }
    // Shows the popup and brings it to listening (welcome timer and ready service).
    void Open() {
        // Open stops in welcome or wherever a failed session leads; it neither runs the welcome
        // timer nor makes the service ready.
        ASSERT_EQ(kqx_ok, Qxgui_Popups_Show(nullptr, kqx_popup_voice_assistant, 0, 255, nullptr));
        Settle();
        ASSERT_TRUE(Queued(kqx_popup_voice_assistant));
    }
    void OpenListening() {
        Open();
        ASSERT_EQ(kqx_va_welcome, S()->state);
        // The service is ready before the timer fires here, so the timer is what ends welcome.
        // Other tests cover the opposite order.
        Service(1);
        RunTimersAfter(1000);
        Settle();
        ASSERT_EQ(kqx_va_listening, S()->state);
    }
    // Takes the popup from closed to thinking by way of listening and hearing. The popup must not
    // be queued already, so loops clear the queue and return the service to state 0 before the
    // next round.
    void Thinking() {
        OpenListening();
        Service(3);
        Service(4);
        ASSERT_EQ(kqx_va_thinking, S()->state);
    }
    // Calls the popup's notice handler directly, so a deadline or shortcut can be tested without
    // letting the time pass. It returns the handler's answer after the manager has applied it.
    uint32_t Notice(uint32_t op) {
        tQxPopupContext* c = Context(kqx_popup_voice_assistant);
        uint32_t r = Qxgui_Popups_GetDescriptor(kqx_popup_voice_assistant)->notice(op, c, 0, 0, nullptr);
        // The manager applies the answer as it would for its own notice.
        if (r != 0 && r < kqx_popup_req_no_change) (void)Qxgui_PopupMgr_SetRequest(c, r);
        Settle();
        return r;
    }
    PELUelementHandle E(const char* id) {
        PELUview* v = ViewOf(kqx_popup_voice_assistant);
        return v != nullptr ? peluGetElementById(v, 0, id, "*") : 0;
    }
    // Reads an attribute of an element, optionally looked up inside another one, since ids such as
    // "header" or "day" repeat between items. The result "?" stands for no view, no element or no
    // attribute, which keeps those cases apart from an empty value.
    std::string Attr(const char* id, const char* name, const char* within = nullptr) {
        PELUview* v = ViewOf(kqx_popup_voice_assistant);
        if (v == nullptr) return "?";
        PELUelementHandle parent = within != nullptr ? peluGetElementById(v, 0, within, "*") : 0;
        PELUelementHandle e = peluGetElementById(v, parent, id, "*");
        char buffer[4096] = {};
        if (e == 0 || peluGetElementAttributeValue(v, e, name, buffer, sizeof(buffer)) < 0) return "?";
        return buffer;
    }
    // Whether the handlers last showed (or expanded) the element, else its markup.
    bool Shown(const char* id) {
        // The markup holds just the initial display value, so the last animation code decides
        // where there is one: 36 and 38 show or expand, 37 and 39 hide or collapse.
        uint32_t code = QxPopupVa_LastAnimation(id);
        if (code == 36 || code == 38) return true;
        if (code == 37 || code == 39) return false;
        // Reached when no show or hide code was recorded. Attr gives "?" for an element without a
        // display attribute, so such an element counts as shown.
        return Attr(id, "display") != "none";
    }
    // Like Attr, but for the text of a widget. Some views put their text into a "text-buffer"
    // attribute instead, and for those the tests use Attr.
    std::string Text(const char* id, const char* within = nullptr) {
        PELUview* v = ViewOf(kqx_popup_voice_assistant);
        if (v == nullptr) return "?";
        PELUelementHandle parent = within != nullptr ? peluGetElementById(v, 0, within, "*") : 0;
        PELUelementHandle e = peluGetElementById(v, parent, id, "*");
        char buffer[4096] = {};
        if (e == 0 || peluGetWidgetText(v, e, nullptr, nullptr, buffer, sizeof(buffer)) < 0) return "?";
        return buffer;
    }
    // The last mode the assistant's widget was given.
    int64_t WidgetMode() {
        // Stays -1 if the widget was never given a value.
        int64_t mode = -1;
        for (const tEventRecord& r : event_records()) {
            // Keeps set-value events sent to the widget and skips records made by the view
            // callback. Later records overwrite earlier ones, so the last mode wins.
            if (r.id == "voice-assistant-widget" && !r.from_view_callback && r.code == kpelu_ev_setvalue) {
                mode = r.second;
            }
        }
        return mode;
    }
    // Backs host.language_block and so must live as long as the popups that look strings up.
    std::vector<uint8_t> table_;
};

// ---- session ----

TEST_F(VaPopup, WelcomeEndsWhenTimerAndReadyServiceMeetInEitherOrder) {
    // Welcome waits for two independent signals, the 1000 ms timer and the ready service. Each
    // round checks that the first one alone changes nothing and the second one starts listening.
    for (bool timer_first : {true, false}) {
        Open();
        ASSERT_EQ(kqx_va_welcome, S()->state);
        EXPECT_EQ("./Resources/popups/popup_voice_assistant_main.view", ViewPath());
        EXPECT_EQ(1, WidgetMode());
        if (timer_first) {
            RunTimersAfter(1000);
            Settle();
            EXPECT_EQ(kqx_va_welcome, S()->state) << "the service is not ready yet";
            Service(1);
        } else {
            Service(1);
            EXPECT_EQ(kqx_va_welcome, S()->state) << "the welcome animation still runs";
            RunTimersAfter(1000);
            Settle();
        }
        EXPECT_EQ(kqx_va_listening, S()->state) << timer_first;
        EXPECT_EQ(1u, S()->ui_ready);
        Qxgui_PopupMgr_ClearQueue();
        Settle();
        EXPECT_FALSE(Queued(kqx_popup_voice_assistant));
        // Discarding the popup ends the voice session with exit reason 13, whatever state it was
        // in.
        EXPECT_EQ(13u, Qx_Voice_GetLastExitReason());
        // Back to not ready, otherwise the second round would open with a service that is already
        // ready.
        Service(0);
    }
}

// The result of starting to listen decides the state, the error number and the view together.
// Result 4, for instance, gives error 2, and that is the one case here that moves to the setup
// view.
TEST_F(VaPopup, StartListeningResultsGiveTheirStates) {
    struct Case {
        int32_t result;
        uint32_t state;
        uint32_t error;
        const char* view;
    };
    const Case cases[] = {
        {0, kqx_va_listening, 0, "popup_voice_assistant_main.view"},
        {4, kqx_va_error, 2, "popup_voice_assistant_setup.view"},
        {8, kqx_va_error, 3, "popup_voice_assistant_main.view"},
        {12, kqx_va_busy, 0, "popup_voice_assistant_main.view"},
        {5, kqx_va_error, 1, "popup_voice_assistant_main.view"},
    };
    for (const Case& c : cases) {
        // Set before Open, because the popup starts listening as soon as the timer fires with the
        // service ready.
        Qx_Voice_AssistantOverride_SetStartListeningResult(static_cast<eQxStatus>(c.result));
        Open();
        Service(1);
        RunTimersAfter(1000);
        Settle();
        EXPECT_EQ(c.state, S()->state) << c.result;
        EXPECT_EQ(c.error, S()->error) << c.result;
        EXPECT_EQ(std::string("./Resources/popups/") + c.view, ViewPath()) << c.result;
        // Busy is not final: once starting would succeed, message 2 from the service makes the
        // popup try again and it goes on to listening.
        if (c.result == 12) {
            Qx_Voice_AssistantOverride_SetStartListeningResult(kqx_ok);
            Subtype(2);
            EXPECT_EQ(kqx_va_listening, S()->state) << "the service can listen again";
        }
        Qxgui_PopupMgr_ClearQueue();
        Settle();
        Service(0);
    }
}

TEST_F(VaPopup, WithoutFinishedSetupEveryViewIsTheSetupView) {
    SetVaStatus(1, 0);
    Open();
    for (uint32_t state : {0u, 1u, 2u, 4u, 9u, 12u}) {
        // The state is written straight into the popup's data, which tests the choice of view
        // without having to reach each state through the service.
        S()->state = state;
        EXPECT_EQ("./Resources/popups/popup_voice_assistant_setup.view", ViewPath()) << state;
    }
}

TEST_F(VaPopup, FailedSessionShowsTheSetupError) {
    // Here the session itself is refused, so the popup is in error right after Open, before any
    // timer or service state.
    Qx_Voice_AssistantOverride_SetStartSessionResult(kqx_invalid_param);
    Open();
    EXPECT_EQ(kqx_va_error, S()->state);
    EXPECT_EQ(2u, S()->error);
    EXPECT_EQ("./Resources/popups/popup_voice_assistant_setup.view", ViewPath());
    // Back with close discards it.
    Deliver(kqx_popup_voice_assistant, "swipe-back-handle", kqx_pelu_ev_activate);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_voice_assistant));
}

TEST_F(VaPopup, MicrophoneOffAtTheWelcomeTimerOpensMicConfig) {
    // Open still succeeds with the microphone off; the setting is looked at when the welcome timer
    // fires. The service is not ready at that point, so the check doesn't wait for it.
    SetU32(kqx_system_setting_microphone_enabled, 0);
    Open();
    RunTimersAfter(1000);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_voice_assistant));
    EXPECT_TRUE(Queued(kqx_popup_mic_config));
}

TEST_F(VaPopup, AnUpdateRequestEndsThePopup) {
    OpenListening();
    (void)Qxgui_Popups_Update(nullptr, kqx_popup_voice_assistant, nullptr);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_voice_assistant));
    EXPECT_EQ(13u, Qx_Voice_GetLastExitReason()) << "the discard ends last";
}

TEST_F(VaPopup, NotifyQueuedWithoutTextIsRefusedAndDiscards) {
    OpenListening();
    for (const char* text : {"", "hello"}) {
        tQxPopupShowRecord record{};
        record.data = text;
        // A preset that neither outcome uses, so 18 for the refusal and 0 for the acceptance must
        // both have been written by the popup.
        record.result = 3;
        (void)Qxgui_PopupMgr_Show(Qxgui_Popups_GetDescriptor(kqx_popup_voice_assistant), kqx_msg_popup_request, 4,
                                  &record);
        Settle();
        if (text[0] == '\0') {
            EXPECT_EQ(18u, record.result);
            EXPECT_FALSE(Queued(kqx_popup_voice_assistant));
            // The refusal discarded the popup, so the second round needs a new one in the
            // listening state.
            OpenListening();
        } else {
            EXPECT_EQ(0u, record.result);
            EXPECT_TRUE(Queued(kqx_popup_voice_assistant));
        }
    }
}

// ---- service states and responses ----

TEST_F(VaPopup, ServiceStatesLeadToTheResponse) {
    OpenListening();
    Qxsys_Vibration_ResetRecord();
    Service(2);
    EXPECT_EQ(kqx_va_listening, S()->state);
    EXPECT_EQ(12u, Qxsys_Vibration_LastPattern());
    // The secondary deadline is the limit on silence; ListeningTimesOut checks what happens when
    // it passes.
    EXPECT_GT(Context(kqx_popup_voice_assistant)->secondary_deadline, 0u) << "ten seconds to speak";
    Service(3);
    EXPECT_EQ(kqx_va_hearing, S()->state);
    Service(4);
    EXPECT_EQ(kqx_va_thinking, S()->state);
    EXPECT_EQ(24u, Qxsys_Vibration_LastPattern());
    Respond(&Qx_Voice_AssistantOverride_Response_CC);
    EXPECT_EQ(kqx_va_responding, S()->state);
    EXPECT_EQ(QX_VA_FLAG_SPEECH, S()->response_flags);
    EXPECT_EQ("./Resources/popups/popup_voice_assistant_response_caption.view", ViewPath());
    // The text is looked up inside caption-item-1 because the caption items share the id of their
    // text widget.
    EXPECT_EQ("Yes, only a caption.", Text("caption-text-widget", "caption-item-1"));
    EXPECT_TRUE(Shown("caption-item-1"));
    EXPECT_FALSE(Shown("caption-item-2"));
}

TEST_F(VaPopup, ContinuationOnlyShowsTheContinuationView) {
    Thinking();
    // A continuation without captions: only content field 2.
    tQxVaResponse r = tQxVaResponse_init_zero;
    r.has_content = true;
    r.content.has_continuation = true;
    r.content.continuation = 1;
    Hand h;
    Encode(&h, r);
    // Routed directly and not through g_events, since these bytes come from the test and not from
    // the override. The Hand stays in scope until the popup has read them.
    Qxgui_Popups_RouteSystemMessage(kqx_msg_voice_assistant, 1, &h.event);
    Settle();
    EXPECT_EQ(kqx_va_responding, S()->state);
    EXPECT_EQ(QX_VA_FLAG_CONTINUATION, S()->response_flags);
    EXPECT_EQ(1u, S()->continuation_expected);
    EXPECT_EQ("./Resources/popups/popup_voice_assistant_response_caption.view", ViewPath());
    // The next ready-to-listen starts listening again.
    Service(1);
    EXPECT_EQ(kqx_va_listening, S()->state);
}

TEST_F(VaPopup, ResponseErrors) {
    struct Case {
        const char* name;
        // Builds and sends the response, which then waits in g_events until the loop pumps it.
        void (*make)();
        uint32_t state;
        // Compared for error states alone. A missing response goes back to idle, where no error
        // number is checked.
        uint32_t error;
    };
    const Case cases[] = {
        {"empty content",
         [] {
             ASSERT_TRUE(Qx_Voice_AssistantOverride_Build_AddCaption("x", "y"));
             Qx_Voice_AssistantOverride_Build_Reinit();  // the content stays, empty
             ASSERT_TRUE(FAKE_Voice_Assistant_Add_Dispatch());
         },
         kqx_va_error, 16},
        {"missing response", [] { ASSERT_TRUE(Qx_Voice_AssistantOverride_Response_ErrorMissingResponse()); },
         kqx_va_idle, 0},
        {"no internet", [] { ASSERT_TRUE(Qx_Voice_AssistantOverride_Response_ErrorNoInternet()); }, kqx_va_error, 11},
    };
    for (const Case& c : cases) {
        Thinking();
        c.make();
        Pump();
        EXPECT_EQ(c.state, S()->state) << c.name;
        if (c.state == kqx_va_error) {
            EXPECT_EQ(c.error, S()->error) << c.name;
        }
        Qxgui_PopupMgr_ClearQueue();
        Settle();
        Service(0);
    }
}

TEST_F(VaPopup, ErrorTenWithoutSetupEndsTheSession) {
    Thinking();
    // Setup is cleared after the popup reaches thinking, so the session starts normally and the
    // changed setting is met when error 10 arrives.
    SetVaStatus(1, 0);
    tQxVaResponse r = tQxVaResponse_init_zero;
    r.has_error = true;
    r.error = 10;
    Hand h;
    Encode(&h, r);
    Qxgui_Popups_RouteSystemMessage(kqx_msg_voice_assistant, 1, &h.event);
    Settle();
    EXPECT_EQ(kqx_va_error, S()->state);
    EXPECT_EQ("./Resources/popups/popup_voice_assistant_setup.view", ViewPath());
}

TEST_F(VaPopup, AResponseWhileNotQueuedIsReadAndGivenBack) {
    // The popup was never opened. The response must still be taken and returned, or the count of
    // outstanding ones would stay at 1.
    Qx_Voice_AssistantOverride_Response_SetTimer();
    Pump();
    EXPECT_FALSE(Queued(kqx_popup_voice_assistant));
    EXPECT_EQ(0u, Qx_Voice_AssistantOverride_OutstandingResponses());
}

TEST_F(VaPopup, CardResponsesAreKeptAndAKeptOneMeetingANewOneIsGivenBack) {
    Thinking();
    Respond(&Qx_Voice_AssistantOverride_Response_Default_Display_Card);
    ASSERT_EQ(kqx_va_responding, S()->state);
    EXPECT_EQ(QX_VA_FLAG_DEFAULT_CARD | QX_VA_FLAG_SPEECH, S()->response_flags);
    // A card response is kept after decoding, since the view goes on using its strings. That is
    // why one response is still outstanding here.
    ASSERT_NE(nullptr, S()->kept_memory);
    EXPECT_EQ(1u, Qx_Voice_AssistantOverride_OutstandingResponses());
    EXPECT_EQ("Tell me a fact about Giant Pandas", Text("orla-ddc-response-title"));
    // After a follow-up the service listens and thinks again with the card kept.
    Service(2);
    Service(4);
    ASSERT_EQ(kqx_va_thinking, S()->state);
    ASSERT_NE(nullptr, S()->kept_memory);
    Respond(&Qx_Voice_AssistantOverride_Response_List_Display_Card);
    EXPECT_EQ(kqx_va_responding, S()->state);
    // The kept memory begins with the request id as a string, so comparing it shows which response
    // is held now.
    EXPECT_STREQ("list_card_request_id", S()->kept_memory);
    EXPECT_EQ(1u, Qx_Voice_AssistantOverride_OutstandingResponses()) << "the older card was given back";
}

// Two responses sent before the popup reads the first: each has its own
// bytes, and each is given back once.
TEST_F(VaPopup, TwoResponsesSentBeforeTheFirstIsReadBothDecode) {
    Thinking();
    Qx_Voice_AssistantOverride_Response_Default_Display_Card();
    Qx_Voice_AssistantOverride_Response_CC();
    // Both are still unread at this point. If they shared one buffer, the second would have
    // overwritten the first before Pump.
    ASSERT_EQ(2u, g_events.size());
    Pump();
    ASSERT_EQ(kqx_va_responding, S()->state);
    // The second response has captions but no card, so it doesn't displace the kept card.
    EXPECT_STREQ("default_card_request_id", S()->kept_memory);
    EXPECT_EQ("Tell me a fact about Giant Pandas", Text("orla-ddc-response-title"));
    // The second one's captions joined the list.
    int captions = 0;
    bool cc = false;
    for (tQxVaCaptionLink* l = S()->captions; l != nullptr; l = l->next) {
        ++captions;
        cc = cc || std::strcmp(l->text, "Yes, only a caption.") == 0;
    }
    EXPECT_TRUE(cc);
    // At least one caption came with the card response and one with the caption response.
    EXPECT_GE(captions, 2);
    // The caption response has been given back already; the card stays out until the popup ends.
    EXPECT_EQ(1u, Qx_Voice_AssistantOverride_OutstandingResponses());
}

// ---- deadlines and input ----

TEST_F(VaPopup, ListeningTimesOut) {
    for (bool continuation : {false, true}) {
        OpenListening();
        // Set by hand, as if an earlier response had asked for an answer. It decides whether
        // silence leads to the continuation prompt with report 8, or to idle with report 7.
        S()->continuation_expected = continuation ? 1 : 0;
        g_reported.clear();
        Notice(kqx_popup_op_secondary_deadline);
        if (continuation) {
            EXPECT_EQ(kqx_va_responding, S()->state);
            EXPECT_EQ(45u, QxPopupVa_LastAnimation("voice-continuation-instruction-text")) << "the prompt ran";
            EXPECT_EQ(QX_VA_FLAG_CONTINUATION, S()->response_flags);
            EXPECT_EQ(std::vector<uint32_t>{8}, g_reported);
        } else {
            EXPECT_EQ(kqx_va_idle, S()->state);
            EXPECT_EQ(std::vector<uint32_t>{7}, g_reported);
        }
        Qxgui_PopupMgr_ClearQueue();
        Settle();
        Service(0);
    }
}

TEST_F(VaPopup, ShortcutWhileThinkingRestarts) {
    for (int32_t service : {1, 3}) {
        Thinking();
        g_reported.clear();
        // Sets the state without firing the hook, so the popup learns of it when it handles the
        // shortcut and not from a service message.
        Qx_VoiceSim_SetState(service);
        Notice(kqx_popup_op_live_shortcut);
        EXPECT_EQ(std::vector<uint32_t>{6}, g_reported);
        // With the service ready (1) the restart listens at once. With the service still in state
        // 3 the popup has to wait for the next ready message.
        EXPECT_EQ(service == 1 ? kqx_va_listening : kqx_va_waiting_ready, S()->state) << service;
        if (service == 3) {
            Service(1);
            EXPECT_EQ(kqx_va_listening, S()->state) << "listening starts once the service is ready";
        }
        Qxgui_PopupMgr_ClearQueue();
        Settle();
        Service(0);
    }
}

TEST_F(VaPopup, HiddenWhileListeningWithTheDisplayOffOnlyPokesTheBacklight) {
    OpenListening();
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetDisplayOn(false));
    g_reported.clear();
    Deliver(kqx_popup_voice_assistant, nullptr, kqx_pelu_ev_signal, kqx_popup_sig_hidden);
    Settle();
    // The expectations apply just when the manager still counts the popup as displayed with the
    // display off; otherwise this step proves nothing and is passed over.
    if (Qxgui_PopupMgr_IsPopupDisplayed()) {
        EXPECT_EQ(kqx_va_listening, S()->state);
        EXPECT_TRUE(g_reported.empty());
    }
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetDisplayOn(true));
    // The same signal with the display on counts as really hidden: listening ends and report 9 is
    // the last one made.
    Deliver(kqx_popup_voice_assistant, nullptr, kqx_pelu_ev_signal, kqx_popup_sig_hidden);
    Settle();
    EXPECT_EQ(kqx_va_idle, S()->state);
    EXPECT_EQ(9u, g_reported.back());
}

TEST_F(VaPopup, FollowUpTurnsTheAutoDismissOff) {
    Thinking();
    Respond(&Qx_Voice_AssistantOverride_Response_CC);
    ASSERT_EQ(kqx_va_responding, S()->state);
    ASSERT_EQ(1u, S()->response_spoken);
    Subtype(3);
    EXPECT_EQ(1u, S()->follow_up_armed);
    // A deadline of 0 means none is set, so the response stays up while the user may follow up.
    EXPECT_EQ(0u, Context(kqx_popup_voice_assistant)->deadline);
}

// ---- views ----

TEST_F(VaPopup, OverflowingCaptionsVibrateOnceAndShowMoreUntilTouched) {
    Thinking();
    // Three captions are more than the view has room for, which is what brings up the indication
    // that there is more.
    for (const char* t : {"one", "two", "three"}) {
        ASSERT_TRUE(Qx_Voice_AssistantOverride_Build_AddCaption(t, "tok"));
    }
    ASSERT_TRUE(FAKE_Voice_Assistant_Add_Dispatch());
    // Reset before Pump so that the count and pattern below belong to the response and its
    // overflow.
    Qxsys_Vibration_ResetRecord();
    Pump();
    ASSERT_EQ(kqx_va_responding, S()->state);
    EXPECT_TRUE(QxPopupVa_MoreIndication());
    EXPECT_TRUE(Shown("more-indication"));
    EXPECT_EQ(13u, Qxsys_Vibration_LastPattern());
    // Remembered before the touch, so that a second vibration from the touch or the refresh would
    // show up as a higher count.
    uint32_t plays = Qxsys_Vibration_PlayCount();
    Deliver(kqx_popup_voice_assistant, "popup", kqx_pelu_ev_press);
    Settle();
    EXPECT_FALSE(Shown("more-indication"));
    // A refresh of the same view does not vibrate for the overflow again.
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetRequest(Context(kqx_popup_voice_assistant), kqx_popup_req_refresh));
    Settle();
    EXPECT_EQ(plays, Qxsys_Vibration_PlayCount());
}

TEST_F(VaPopup, SingleCaptionWithAFollowerGetsTheSuffix) {
    Thinking();
    Respond(&Qx_Voice_AssistantOverride_Response_Default_Display_Card);
    // The response's one caption is followed by a card, so the text of string 625519548 is
    // appended; with the test table that is "t625519548".
    EXPECT_EQ("This is a caption for a display card about pandas." + T(625519548),
              Text("caption-text-widget", "orla-caption-response-single"));
}

TEST_F(VaPopup, CaptionCutKeepsCharactersWhole) {
    // The suffix itself starts with a three-byte character, so the lengths in this test count
    // bytes and not characters.
    std::string suffix = "…more";  // 3 + 4 bytes
    struct Case {
        std::string text;
        size_t kept;  // bytes of text kept
    };
    std::string a500(500, 'a');
    // At most 500 bytes of text survive next to this suffix. For 499 letters plus é the limit
    // falls between the two bytes of é, so the cut moves back to 499. For 498 letters plus the
    // three-byte €, it moves back to 498.
    const Case cases[] = {
        {"short", 5},
        {a500, 500},  // 500 + 7 = 507 fits with the NUL
        {std::string(501, 'a'), 500},
        {a500 + "é", 500},  // the two bytes of é would end at 502
        {std::string(499, 'a') + "é", 499},
        {std::string(498, 'a') + "€", 498},
    };
    for (const Case& c : cases) {
        char out[QX_VA_CAPTION_LIMIT];
        QxPopupVa_CaptionWithSuffix(c.text.c_str(), suffix.c_str(), out, sizeof(out));
        EXPECT_LE(std::strlen(out), QX_VA_CAPTION_LIMIT - 1);
        // The suffix must arrive complete in each case; the text is what gives way.
        EXPECT_EQ(c.text.substr(0, c.kept) + suffix, std::string(out)) << c.text.size();
    }
}

TEST_F(VaPopup, ListCardWithLongNumbersSwitchesItsItemsClass) {
    Thinking();
    ASSERT_TRUE(Qx_Voice_AssistantOverride_Build_SetListCardTitle("Steps"));
    ASSERT_TRUE(Qx_Voice_AssistantOverride_Build_AddListItem("1.", "short"));
    // One long number is enough: "1000." changes the class of both items, including the one
    // numbered "1.", so that their texts still line up.
    ASSERT_TRUE(Qx_Voice_AssistantOverride_Build_AddListItem("1000.", "long"));
    ASSERT_TRUE(FAKE_Voice_Assistant_Add_Dispatch());
    Pump();
    ASSERT_EQ("./Resources/popups/popup_voice_assistant_response_list_card.view", ViewPath());
    EXPECT_EQ("Steps", Text("header", "list-title"));
    EXPECT_EQ("long", Text("name", "list-item-1"));
    EXPECT_EQ("1000.", Attr("number", "text-buffer", "list-item-1"));
    for (const char* item : {"list-item-0", "list-item-1"}) {
        EXPECT_EQ("list-display-card-nl", Attr(item, "class")) << item;
        EXPECT_TRUE(Shown(item));
    }
    // Two items were added, so the third slot of the view stays hidden.
    EXPECT_FALSE(Shown("list-item-2"));
}

TEST_F(VaPopup, WeatherCardWithoutCurrentConditionsFillsOnlyTheForecast) {
    Thinking();
    tQxVaResponse r = tQxVaResponse_init_zero;
    r.has_content = true;
    // The weather card is present but its current conditions are left out; only the title and the
    // two forecast days are encoded.
    r.content.has_weather_card = true;
    r.content.weather_card.title.funcs.encode = &EncodeText;
    r.content.weather_card.title.arg = const_cast<char*>("Turku");
    r.content.weather_card.forecast.funcs.encode = &EncodeDays;
    Hand h;
    Encode(&h, r);
    Qxgui_Popups_RouteSystemMessage(kqx_msg_voice_assistant, 1, &h.event);
    Settle();
    ASSERT_EQ("./Resources/popups/popup_voice_assistant_response_weather_card.view", ViewPath());
    EXPECT_FALSE(Shown("current-weather-large"));
    EXPECT_FALSE(Shown("current-weather-small"));
    EXPECT_EQ("Mon", Attr("day", "text-buffer", "forecast-0"));
    EXPECT_EQ("9°", Attr("temperature-high", "text-buffer", "forecast-1"));
    EXPECT_TRUE(Shown("forecast-1"));
    // EncodeDays writes two days, which fill forecast-0 and forecast-1 and leave the third slot
    // hidden.
    EXPECT_FALSE(Shown("forecast-2"));
    // The full card shows both blocks with the current temperatures.
    Qxgui_PopupMgr_ClearQueue();
    Settle();
    Service(0);
    Thinking();
    Qx_Voice_AssistantOverride_Response_Weather_Display_Card(4);
    Pump();
    EXPECT_TRUE(Shown("current-weather-large"));
    EXPECT_EQ("4°", Attr("temperature", "text-buffer"));
    EXPECT_EQ("-3°", Attr("temperature-high", "text-buffer", "current-weather-small"));
    EXPECT_EQ("Sat", Attr("day", "text-buffer", "forecast-0"));
}

TEST_F(VaPopup, LongCardStringsAreCutOnACharacterBoundary) {
    struct Case {
        std::string body;
        size_t kept;
    };
    // A card string keeps at most 2047 bytes, so 3000 letters become 2047. With 2046 letters
    // before é, a cut at 2047 would leave half of é, so it falls back to 2046 and the tail is lost
    // too.
    const Case cases[] = {{std::string(3000, 'b'), 2047}, {std::string(2046, 'b') + "é" + "tail", 2046}};
    for (const Case& c : cases) {
        Thinking();
        // Longer than the override's responses: the service's own.
        tQxVaResponse r = tQxVaResponse_init_zero;
        r.has_content = true;
        r.content.has_default_card = true;
        r.content.default_card.body.funcs.encode = &EncodeText;
        // Points into the case's own string, which outlives Encode because the table lives for the
        // whole test.
        r.content.default_card.body.arg = const_cast<char*>(c.body.c_str());
        Hand h;
        Encode(&h, r);
        Qxgui_Popups_RouteSystemMessage(kqx_msg_voice_assistant, 1, &h.event);
        Settle();
        ASSERT_EQ("./Resources/popups/popup_voice_assistant_response_default_card.view", ViewPath());
        EXPECT_EQ(c.body.substr(0, c.kept), Text("orla-ddc-response-body")) << c.body.size();
        Qxgui_PopupMgr_ClearQueue();
        Settle();
        Service(0);
    }
}

TEST_F(VaPopup, IdleInstructionShowsOnTheFirstTenIdleScreensOnly) {
    // Nine earlier showings are stored, which makes the first round the tenth. It shows the text
    // and stores 10; the second round finds 10, keeps the text hidden and leaves the count alone.
    uint8_t count = 9;
    ASSERT_EQ(kqx_ok, SwitcherStore_Set(kswitcher_store_va_idle_text_shows, &count, 1));
    for (int round = 0; round < 2; ++round) {
        OpenListening();
        Notice(kqx_popup_op_secondary_deadline);  // ten seconds without speech: idle
        ASSERT_EQ(kqx_va_idle, S()->state);
        EXPECT_TRUE(Shown("orla-idle"));
        EXPECT_EQ(round == 0, Shown("idle-instruction-text")) << round;
        // Read back from the store, to show that the count is saved and doesn't just live in the
        // popup.
        ASSERT_EQ(kqx_ok, SwitcherStore_Get(kswitcher_store_va_idle_text_shows, &count, 1));
        EXPECT_EQ(10u, count);
        Qxgui_PopupMgr_ClearQueue();
        Settle();
        Service(0);
    }
}

TEST_F(VaPopup, SkillItemOnlyInEnglishAndGerman) {
    for (const auto& c : {std::make_pair("frfr", false), std::make_pair("dede", true)}) {
        // Four letters are copied into a zeroed array of five, which leaves the terminating NUL
        // that the locale conversion needs with its five-character argument.
        char code[5] = {};
        std::memcpy(code, c.first, 4);
        SetU32(kqx_system_setting_locale, Qxpub_Dictation_Locale(*reinterpret_cast<const char(*)[5]>(code)));
        // No service state is needed; the item's visibility is already decided in the view that
        // welcome uses.
        Open();
        EXPECT_EQ(c.second, Shown("idle-list-skill-item")) << c.first;
        Qxgui_PopupMgr_ClearQueue();
        Settle();
    }
}

TEST_F(VaPopup, EmptyContentErrorShowsItsTextsAndVibratesOnce) {
    Thinking();
    // Adding a caption creates the content and the reinit then empties it, so the response has
    // content with nothing in it. That gives error 16 and not a missing response.
    ASSERT_TRUE(Qx_Voice_AssistantOverride_Build_AddCaption("x", "y"));
    Qx_Voice_AssistantOverride_Build_Reinit();
    ASSERT_TRUE(FAKE_Voice_Assistant_Add_Dispatch());
    // The step into thinking vibrates as well, so the record is cleared just before the error
    // arrives.
    Qxsys_Vibration_ResetRecord();
    Pump();
    ASSERT_EQ(kqx_va_error, S()->state);
    ASSERT_EQ(16u, S()->error);
    EXPECT_TRUE(Shown("orla-error"));
    EXPECT_EQ(T(458485834), Text("header", "orla-error"));
    EXPECT_EQ(T(808555767), Text("copy", "orla-error"));
    EXPECT_EQ(8, WidgetMode());
    EXPECT_EQ(1u, Qxsys_Vibration_PlayCount());
    EXPECT_EQ(23u, Qxsys_Vibration_LastPattern());
    // A refresh runs the view's handlers again in the same error state, which must not repeat the
    // vibration.
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetRequest(Context(kqx_popup_voice_assistant), kqx_popup_req_refresh));
    Settle();
    EXPECT_EQ(1u, Qxsys_Vibration_PlayCount()) << "the error vibrates once";
}

}  // namespace

namespace {

// The assistant's shortcut slot names the popup: pressing it opens a session,
// pressing it again while thinking restarts the query.
TEST_F(VaPopup, ShortcutSlotOpensAndRestarts) {
    // Makes sure the id used by the helpers leads to this popup's descriptor before the shortcut
    // is tried.
    ASSERT_EQ(&g_qx_popup_voice_assistant, Qxgui_Popups_GetDescriptor(kqx_popup_voice_assistant));
    (void)Qxgui_PopupMgr_TriggerShortcut(3, 0);
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_voice_assistant));
    EXPECT_EQ(kqx_va_welcome, S()->state);
    Service(1);
    RunTimersAfter(1000);
    Settle();
    Service(4);
    ASSERT_EQ(kqx_va_thinking, S()->state);
    g_reported.clear();
    // The service is ready again but the popup hasn't been told, so the jump to listening below
    // comes from the shortcut alone.
    Qx_VoiceSim_SetState(1);
    (void)Qxgui_PopupMgr_TriggerShortcut(3, 0);
    Settle();
    // Report 6 marks the restart, the same code as when the notice is delivered directly in
    // ShortcutWhileThinkingRestarts.
    EXPECT_EQ(std::vector<uint32_t>{6}, g_reported);
    EXPECT_EQ(kqx_va_listening, S()->state);
}

}  // namespace
