// The assistant response override: what each canned response, the built
// response and the errors carry when read back with the response decoder, and
// how each response's block is given back.
#include <gtest/gtest.h>
#include <pb_decode.h>

#include <string>
#include <utility>
#include <vector>

#include "qx_libs/fw-voice/src/qx_voice_assistant_override.h"
#include "qx_libs/fw-voice/src/qx_voice_assistant_response.pb.h"
#include "qx_libs/fw-voice/src/qx_voice_sim.h"
#include "qx_libs/fw-voice/tests/qx_va_response_reader.h"
#include "tests/support/fake_clock.h"

namespace {

using namespace qx_va_reader;

// ---- what the hook's callback received ----
struct Sent {
    // A copy, as the block it comes from may be gone by the time a test looks.
    std::vector<uint8_t> bytes;
    std::string request_id;
    // The raw pointer by which the block is given back. Its text may be read only while the block
    // is outstanding.
    const char* handle;
};
std::vector<Sent> g_sent;
bool g_keep = false;  // leave the blocks with the receiver (given back by the test)

// Only event 1 is taken as a response. The plain hook call sends event 0 with a null payload, so
// the check has to come before the payload is read.
void OnEvent(uint32_t event, const void* payload, void*) {
    if (event != 1) return;
    const auto* e = static_cast<const tQxVaResponseEvent*>(payload);
    g_sent.push_back({std::vector<uint8_t>(e->data, e->data + e->length), e->request_id, e->request_id});
    // Comes last, because the copies above read from the block that this gives back.
    if (!g_keep) Qx_Voice_AssistantOverride_Free_Memory(e->request_id);
}

// Gives each test a known clock time, a new hook with OnEvent behind it and an empty builder, and
// checks at the end that no response block is still out. A test that sets g_keep has to give its
// blocks back itself.
class VaOverride : public ::testing::Test {
protected:
    void SetUp() override {
        FakeClock_Install(1700000000, 0);
        g_sent.clear();
        g_keep = false;
        // Drops a leftover hook first: enabling an existing one answers kqx_nothing_to_do, and the
        // assertion below would fail.
        Qx_VoiceSim_EnableHook(0);
        ASSERT_EQ(kqx_ok, Qx_VoiceSim_EnableHook(1));
        ASSERT_TRUE(Qx_Voice_AssistantOverride_RegisterCallback(&OnEvent, nullptr));
        Qx_Voice_AssistantOverride_Build_ResetForTest();
    }
    void TearDown() override {
        Qx_Voice_AssistantOverride_Build_Reinit();
        Qx_VoiceSim_EnableHook(0);
        FakeClock_Uninstall();
        EXPECT_EQ(0u, Qx_Voice_AssistantOverride_OutstandingResponses());
    }
    // Decodes the newest response. It uses EXPECT because ASSERT returns without a value and
    // cannot stand in a function returning Read. With nothing sent, the test is marked failed and
    // the caller gets a default Read.
    Read Last() {
        Read r;
        EXPECT_FALSE(g_sent.empty());
        if (!g_sent.empty()) {
            EXPECT_TRUE(Decode(g_sent.back().bytes.data(), g_sent.back().bytes.size(), &r));
        }
        return r;
    }
};

TEST_F(VaOverride, WeatherCardCarriesTheConditionAndTheWeek) {
    Qx_Voice_AssistantOverride_Response_Weather_Display_Card(7);
    ASSERT_EQ(1u, g_sent.size());
    EXPECT_EQ("weather_request_id", g_sent[0].request_id);
    Read r = Last();
    EXPECT_EQ("weather_request_id", r.request_id);
    ASSERT_TRUE(r.has_weather);
    EXPECT_EQ("Helsinki, Finland", r.title);
    EXPECT_EQ("Friday, May 3, 2019", r.subtitle);
    ASSERT_TRUE(r.has_current);
    // The 7 passed in above comes back as the condition of the current weather, not of a forecast
    // day.
    EXPECT_EQ(7u, r.condition);
    EXPECT_EQ("4°", r.temperature);
    EXPECT_EQ("4°", r.low);
    EXPECT_EQ("-3°", r.high);
    ASSERT_EQ(7u, r.forecast.size());
    const char* days[] = {"Sat", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri"};
    // The week starts on the day after the card's Friday, so entry 6 is the next Friday,
    // 10.5.2019.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(days[i], r.forecast[i].day);
    EXPECT_EQ("Partly cloudyn", r.forecast[5].description);
    EXPECT_EQ(8u, r.forecast[6].condition);
    EXPECT_EQ("10.5.2019", r.forecast[6].date);
    ASSERT_EQ(1u, r.captions.size());
    EXPECT_EQ("Weather_token", r.captions[0].second);
}

TEST_F(VaOverride, CannedResponsesReadBack) {
    // The table takes senders without parameters, so the weather card, which needs a condition,
    // cannot be listed here.
    struct Case {
        void (*send)();
        const char* request_id;
        size_t captions;
        const char* first_token;
    };
    const Case cases[] = {
        {&Qx_Voice_AssistantOverride_Response_CC, "caption_request_id", 2, "cc_token_1"},
        {&Qx_Voice_AssistantOverride_Response_SV, "caption_request_id", 0, nullptr},
        {&Qx_Voice_AssistantOverride_Response_Default_Display_Card, "default_card_request_id", 2, "DS_token_1"},
        {&Qx_Voice_AssistantOverride_Response_Continuation, "continuation_request_id", 2, "continuation_token_1"},
        {&Qx_Voice_AssistantOverride_Response_DeleteTimer, "delete_timer_request_id", 1, "delete_timer_token"},
        {&Qx_Voice_AssistantOverride_Response_DeleteAlerts, "delete_alerts_request_id", 1, "delete_alerts_token"},
        {&Qx_Voice_AssistantOverride_Response_LaunchApp, "launch_app_request_id", 1, "set_timer_token"},
    };
    for (const Case& c : cases) {
        // Without the clear, a sender that sent nothing would be judged by the response before it.
        g_sent.clear();
        c.send();
        Read r = Last();
        EXPECT_EQ(c.request_id, r.request_id);
        EXPECT_TRUE(r.has_content) << c.request_id;
        // ASSERT, since the lookup of captions[0] below needs at least one entry. The response
        // with 0 captions has a null token and skips that lookup.
        ASSERT_EQ(c.captions, r.captions.size()) << c.request_id;
        if (c.first_token != nullptr) {
            EXPECT_EQ(c.first_token, r.captions[0].second) << c.request_id;
        }
    }
    g_sent.clear();
    Qx_Voice_AssistantOverride_Response_SV();
    // view starts at -1, so 1 shows that the field was really sent. The same holds for
    // continuation below.
    EXPECT_EQ(1, Last().view);
    g_sent.clear();
    Qx_Voice_AssistantOverride_Response_Continuation();
    EXPECT_EQ(1, Last().continuation);
    g_sent.clear();
    Qx_Voice_AssistantOverride_Response_Default_Display_Card();
    Read d = Last();
    EXPECT_TRUE(d.has_default);
    EXPECT_EQ("Tell me a fact about Giant Pandas", d.title);
    EXPECT_EQ("Pandas are super cool!", d.subtitle);
    g_sent.clear();
    Qx_Voice_AssistantOverride_Response_DeleteAlerts();
    // Several tokens arrive as a list whose order is checked too, while the single-timer response
    // below uses a separate field for its one token.
    EXPECT_EQ((std::vector<std::string>{"1234567890", "0123456789"}), Last().delete_tokens);
    g_sent.clear();
    Qx_Voice_AssistantOverride_Response_DeleteTimer();
    EXPECT_EQ("1234567890", Last().delete_token);
    g_sent.clear();
    Qx_Voice_AssistantOverride_Response_LaunchApp();
    Read l = Last();
    EXPECT_TRUE(l.has_launch);
    EXPECT_EQ(15u, l.launch_kind);
}

TEST_F(VaOverride, ListCardFitsItsLimitWithTheTenItems) {
    Qx_Voice_AssistantOverride_Response_List_Display_Card();
    ASSERT_EQ(1u, g_sent.size());
    // The limit applies to the encoded bytes, so the captured size is compared rather than the
    // decoded text.
    EXPECT_LE(g_sent[0].bytes.size(), QX_VA_LIST_RESPONSE_LIMIT);
    Read r = Last();
    EXPECT_EQ("list_card_request_id", r.request_id);
    EXPECT_TRUE(r.has_list);
    EXPECT_EQ("List Display Card", r.title);
    ASSERT_EQ(10u, r.items.size());
    for (int i = 0; i < 10; ++i) {
        // Labels count from 0: entry 3 reads "3." and "List item 3".
        EXPECT_EQ(std::to_string(i) + ".", r.items[i].first);
        EXPECT_EQ("List item " + std::to_string(i), r.items[i].second);
    }
}

TEST_F(VaOverride, SetTimerSchedulesTenSecondsFromNow) {
    Qx_Voice_AssistantOverride_Response_SetTimer();
    Read r = Last();
    EXPECT_EQ("set_timer_request_id", r.request_id);
    ASSERT_EQ(1, r.directives);
    ASSERT_TRUE(r.has_set_alert);
    EXPECT_EQ("1234567890", r.alert_token);
    EXPECT_EQ(2u, r.alert_type);
    // The fixture sets the clock to 1700000000, and ten seconds more gives this time.
    EXPECT_EQ(1700000010u, r.alert_time);
    EXPECT_EQ("Times up!", r.alert_label);
}

TEST_F(VaOverride, ErrorsCarryOnlyTheRequestIdAndTheNumber) {
    const std::pair<bool (*)(), int64_t> cases[] = {{&Qx_Voice_AssistantOverride_Response_ErrorNoInternet, 1},
                                                    {&Qx_Voice_AssistantOverride_Response_ErrorUnsupportedMedia, 12},
                                                    {&Qx_Voice_AssistantOverride_Response_ErrorMissingResponse, 13}};
    for (const auto& c : cases) {
        g_sent.clear();
        EXPECT_TRUE(c.first());
        Read r = Last();
        EXPECT_EQ("request_id_string", r.request_id);
        // An absent error would read as -1, so this checks presence and value together.
        EXPECT_EQ(c.second, r.error);
        EXPECT_FALSE(r.has_content);
        EXPECT_EQ(0, r.directives);
    }
}

TEST_F(VaOverride, WithoutTheHookNothingIsSent) {
    // Takes away the hook that SetUp made. TearDown turns it off once more, which does nothing.
    Qx_VoiceSim_EnableHook(0);
    Qx_Voice_AssistantOverride_Response_CC();
    EXPECT_FALSE(Qx_Voice_AssistantOverride_Response_ErrorNoInternet());
    // The builder accepts parts without a hook, and the missing hook shows only at dispatch.
    EXPECT_TRUE(Qx_Voice_AssistantOverride_Build_AddCaption("a", "b"));
    EXPECT_FALSE(FAKE_Voice_Assistant_Add_Dispatch());
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(VaOverride, BuilderRefusesFullSlotsAndDuplicates) {
    // Five captions fit, and the loop uses up the slots so that the sixth call is refused.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Qx_Voice_AssistantOverride_Build_AddCaption("text", "token")) << i;
    EXPECT_FALSE(Qx_Voice_AssistantOverride_Build_AddCaption("sixth", "token"));
    EXPECT_TRUE(Qx_Voice_AssistantOverride_Build_SetListCardTitle("first"));
    // The title can be set once. The refused call must leave the first value, as checked after the
    // dispatch.
    EXPECT_FALSE(Qx_Voice_AssistantOverride_Build_SetListCardTitle("second"));
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(Qx_Voice_AssistantOverride_Build_AddListItem(std::to_string(i).c_str(), "item")) << i;
    }
    EXPECT_FALSE(Qx_Voice_AssistantOverride_Build_AddListItem("11", "eleventh"));
    // Refused calls must not spoil the build: the dispatch still succeeds with what was accepted.
    ASSERT_TRUE(FAKE_Voice_Assistant_Add_Dispatch());
    Read r = Last();
    EXPECT_EQ(5u, r.captions.size());
    EXPECT_EQ("first", r.title);
    ASSERT_EQ(10u, r.items.size());
    EXPECT_EQ("9", r.items[9].first);
}

TEST_F(VaOverride, ReinitKeepsTheRequestIdAndGivesAnEmptyListTheCannedItems) {
    ASSERT_TRUE(Qx_Voice_AssistantOverride_Build_SetRequestId("built_id"));
    ASSERT_TRUE(Qx_Voice_AssistantOverride_Build_AddCaption("gone", "soon"));
    ASSERT_TRUE(Qx_Voice_AssistantOverride_Build_AddListItem("x", "y"));
    // Clears the caption and the list item but not the request id.
    Qx_Voice_AssistantOverride_Build_Reinit();
    // Setting only a title makes a list card without items of its own, and the response then
    // carries the ten canned ones. The earlier x and y must not return.
    ASSERT_TRUE(Qx_Voice_AssistantOverride_Build_SetListCardTitle("after"));
    ASSERT_TRUE(FAKE_Voice_Assistant_Add_Dispatch());
    Read r = Last();
    EXPECT_EQ("built_id", r.request_id);
    EXPECT_EQ("built_id", g_sent.back().request_id);
    EXPECT_TRUE(r.captions.empty());
    ASSERT_EQ(10u, r.items.size());
    EXPECT_EQ("List item 0", r.items[0].second);
}

TEST_F(VaOverride, BuiltAlertAndWeatherParts) {
    ASSERT_TRUE(Qx_Voice_AssistantOverride_Build_SetWeatherCardTitle("Oulu"));
    ASSERT_TRUE(Qx_Voice_AssistantOverride_Build_SetAlertToken("t1"));
    ASSERT_TRUE(Qx_Voice_AssistantOverride_Build_SetAlertLabel("wake"));
    // The argument is an offset in seconds: 60 becomes 1700000060 in the response. The second call
    // is refused, so 30 never counts.
    ASSERT_TRUE(Qx_Voice_AssistantOverride_Build_SetAlertTime(60));
    EXPECT_FALSE(Qx_Voice_AssistantOverride_Build_SetAlertTime(30));
    ASSERT_TRUE(FAKE_Voice_Assistant_Add_Dispatch());
    Read r = Last();
    EXPECT_TRUE(r.has_weather);
    EXPECT_EQ("Oulu", r.title);
    // Only the weather title was built, so the card comes without a current-conditions part.
    EXPECT_FALSE(r.has_current);
    ASSERT_TRUE(r.has_set_alert);
    EXPECT_EQ("t1", r.alert_token);
    EXPECT_EQ(1700000060u, r.alert_time);
}

// A dispatch before any build (the fixture starts from a fresh module's state).
TEST_F(VaOverride, DispatchOfNothingSendsAnEmptyResponse) {
    ASSERT_TRUE(FAKE_Voice_Assistant_Add_Dispatch());
    ASSERT_EQ(1u, g_sent.size());
    EXPECT_EQ(0u, g_sent[0].bytes.size());
    EXPECT_EQ("", g_sent[0].request_id);
}

// Each response has a block of its own: one sent before the receiver read the
// previous one leaves the previous bytes as they were, and each block is
// given back once (a second give-back or a foreign handle only logs).
TEST_F(VaOverride, ResponsesKeepTheirOwnBlocksUntilGivenBack) {
    // OnEvent now leaves the blocks out, so two can exist at the same time.
    g_keep = true;
    Qx_Voice_AssistantOverride_Response_Default_Display_Card();
    Qx_Voice_AssistantOverride_Response_Weather_Display_Card(3);
    ASSERT_EQ(2u, g_sent.size());
    EXPECT_EQ(2u, Qx_Voice_AssistantOverride_OutstandingResponses());
    EXPECT_NE(g_sent[0].handle, g_sent[1].handle);
    // Read through the raw handle after the second send, which checks that the first block still
    // holds its own text.
    EXPECT_STREQ("default_card_request_id", g_sent[0].handle);
    Qx_Voice_AssistantOverride_Free_Memory(g_sent[0].handle);
    // Neither the repeated give-back nor the unknown handle may lower the count: it drops from 2
    // to 1 and stays there.
    Qx_Voice_AssistantOverride_Free_Memory(g_sent[0].handle);
    Qx_Voice_AssistantOverride_Free_Memory("popup");
    EXPECT_EQ(1u, Qx_Voice_AssistantOverride_OutstandingResponses());
    Qx_Voice_AssistantOverride_Free_Memory(g_sent[1].handle);
    EXPECT_EQ(0u, Qx_Voice_AssistantOverride_OutstandingResponses());
}

}  // namespace
