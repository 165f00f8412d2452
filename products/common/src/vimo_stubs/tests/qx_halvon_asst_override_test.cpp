/*
 * Exercises the assistant override, which stands in for the assistant's state, actions and events.
 * While off it answers with idle and empty data and ignores setters; while on it keeps a record
 * that the setters fill and the getters and notifications read. Tests reach it both directly and
 * through the Qx_HalvonAsst_ interface, with prv_record collecting the events. The override's
 * state outlives a test, so the fixture switches it off before and after each of its tests.
 */
#include "products/common/src/vimo_stubs/qx_halvon_asst_override.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "products/common/src/vimo_stubs/qx_assistant_sim.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// One callback call as it arrived. The payload is copied, so later checks do not depend on how
// long the sender keeps its buffer.
struct tEvent {
    uint32_t event;
    std::vector<uint8_t> payload;
    void* user;
};
// Filled by prv_record without a lock, on whichever thread sends the notification. The threaded
// test at the end therefore registers a callback of its own that only bumps an atomic counter.
std::vector<tEvent> g_events;

void prv_record(uint32_t event, const void* payload, void* user) {
    tEvent e{event, {}, user};
    if (event == kqx_halvon_asst_event_state) {
        auto* p = static_cast<const uint8_t*>(payload);
        // The glue posts 16 bytes of every event: the state record comes padded.
        e.payload.assign(p, p + 16);
    } else if (event == kqx_halvon_asst_event_response) {
        auto* p = static_cast<const uint8_t*>(payload);
        e.payload.assign(p, p + 16);
    } else {
        // Any event other than state and response, such as the end event, must come without a
        // payload.
        EXPECT_EQ(payload, nullptr);
    }
    g_events.push_back(e);
}

class HalvonAsstOverride : public ::testing::Test {
protected:
    void SetUp() override {
        // Switching off also discards the record, and with it the state, options and place in the
        // transcriptions that an earlier test left behind.
        Qx_HalvonAsstOverride_Enable(0);
        g_events.clear();
    }
    void TearDown() override { Qx_HalvonAsstOverride_Enable(0); }
};

// Fetches the next transcription, or an empty string on failure. Every call moves the override on
// to its next text, so the order and number of calls matter to the tests. The 'X' fill makes a
// missing terminator show up as extra characters in the result.
std::string prv_transcription(uint32_t size, eQxStatus* status) {
    std::vector<char> buf(size + 1, 'X');
    uint32_t len = 0;
    *status = Qx_HalvonAsstOverride_GetTranscription(buf.data(), size, &len);
    return *status == kqx_ok ? std::string(buf.data()) : std::string();
}

}  // namespace

TEST_F(HalvonAsstOverride, OffAnswersIdleAndEmptyActions) {
    // Starts at 77 to prove that the getter writes 0 even while the override is off.
    int32_t error = 77;
    // State 1 is "idle". A freshly enabled record starts at 0, "session_inactive", so the two
    // cases can be told apart.
    EXPECT_EQ(Qx_HalvonAsstOverride_GetState(&error), 1);
    EXPECT_EQ(error, 0);

    EXPECT_EQ(Qx_HalvonAsstOverride_GetAlarmAction()->count, 0);
    EXPECT_EQ(Qx_HalvonAsstOverride_GetTimerAction()->count, 0);
    const tQxHalvonAsstFitnessAction* fitness = Qx_HalvonAsstOverride_GetFitnessAction();
    EXPECT_EQ(fitness->action, 0u);
    EXPECT_EQ(fitness->exercise_type, 0u);

    tQxHalvonAsstSuggestionChips chips;
    // The non-zero fill shows that the getter clears the caller's struct itself. memcmp looks at
    // every byte, padding included, which is why the reference is zeroed with memset too.
    memset(&chips, 0xAB, sizeof(chips));
    Qx_HalvonAsstOverride_GetSuggestionChips(&chips);
    tQxHalvonAsstSuggestionChips zero;
    memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(memcmp(&chips, &zero, sizeof(chips)), 0);

    // Setters and notifications do nothing while off.
    Qx_HalvonAsstOverride_SetState(4);
    Qx_HalvonAsstOverride_NotifyState(0);
    EXPECT_TRUE(g_events.empty());
    // Registering directly does not switch the override on; it returns null while off. The
    // interface's own register call behaves differently, as the next test shows.
    EXPECT_EQ(Qx_HalvonAsstOverride_RegisterCallback(prv_record, nullptr), nullptr);
}

TEST_F(HalvonAsstOverride, RegisteringThroughTheInterfaceTurnsItOn) {
    int user = 0;
    // Unlike the direct call, this one enables the override as part of registering, so the setters
    // below have a record to write to.
    EXPECT_TRUE(Qx_HalvonAsst_RegisterCallback(prv_record, &user));
    EXPECT_TRUE(Qx_HalvonAsstOverride_IsEnabled());
    Qx_HalvonAsstOverride_SetState(3);
    Qx_HalvonAsstOverride_SetError(2);
    Qx_HalvonAsstOverride_NotifyState(1);
    Qx_HalvonAsstOverride_NotifyResponse();
    Qx_HalvonAsstOverride_NotifyEnd();
    ASSERT_EQ(g_events.size(), 3u);
    tQxHalvonAsstStateEvent state;
    memcpy(&state, g_events[0].payload.data(), sizeof(state));
    EXPECT_EQ(state.state, 3);
    EXPECT_EQ(state.error, 2);
    EXPECT_EQ(state.flag, 1);
    // Bytes 12 to 15 are the padding after the state record; they must be zeros, not leftover
    // memory.
    EXPECT_EQ(std::vector<uint8_t>(g_events[0].payload.begin() + 12, g_events[0].payload.end()),
              std::vector<uint8_t>(4, 0));
    EXPECT_EQ(g_events[0].user, &user);
    EXPECT_EQ(g_events[1].event, kqx_halvon_asst_event_response);
    // The response event carries no data of its own, only 16 zero bytes.
    EXPECT_EQ(g_events[1].payload, std::vector<uint8_t>(16, 0));
    EXPECT_EQ(g_events[2].event, kqx_halvon_asst_event_end);

    int32_t error = 0;
    // Reading through the interface returns the values set directly on the override: both work on
    // the same record.
    EXPECT_EQ(Qx_HalvonAsst_GetState(&error), 3);
    EXPECT_EQ(error, 2);

    // Unregistering keeps the override on but silences the events.
    Qx_HalvonAsst_UnregisterCallback();
    EXPECT_TRUE(Qx_HalvonAsstOverride_IsEnabled());
    Qx_HalvonAsstOverride_NotifyEnd();
    EXPECT_EQ(g_events.size(), 3u);

    // A callback registered while on is not called once the override is off.
    EXPECT_TRUE(Qx_HalvonAsst_RegisterCallback(prv_record, &user));
    Qx_HalvonAsstOverride_Enable(0);
    Qx_HalvonAsstOverride_NotifyState(1);
    Qx_HalvonAsstOverride_NotifyResponse();
    Qx_HalvonAsstOverride_NotifyEnd();
    EXPECT_EQ(g_events.size(), 3u);
}

TEST_F(HalvonAsstOverride, EnableTwiceKeepsTheFirstRecordAndRestartStartsFresh) {
    ASSERT_EQ(Qx_HalvonAsstOverride_Enable(1), kqx_ok);
    Qx_HalvonAsstOverride_SetState(5);
    eQxStatus status;
    // Takes the first text so that the place in the cycle, like state 5, is something a second
    // enable could lose. Enabling again must keep both, while going off and on must reset both.
    EXPECT_EQ(prv_transcription(64, &status), "Tell me");
    ASSERT_EQ(Qx_HalvonAsstOverride_Enable(1), kqx_ok);
    EXPECT_EQ(Qx_HalvonAsstOverride_GetState(nullptr), 5);
    EXPECT_EQ(prv_transcription(64, &status), "Tell me a fact");

    Qx_HalvonAsstOverride_Enable(0);
    Qx_HalvonAsstOverride_Enable(1);
    EXPECT_EQ(Qx_HalvonAsstOverride_GetState(nullptr), 0);
    EXPECT_EQ(prv_transcription(64, &status), "Tell me");
}

TEST_F(HalvonAsstOverride, TranscriptionsComeInTurnAndTooSmallStillAdvances) {
    Qx_HalvonAsstOverride_Enable(1);
    eQxStatus status;
    EXPECT_EQ(prv_transcription(64, &status), "Tell me");
    EXPECT_EQ(prv_transcription(64, &status), "Tell me a fact");
    EXPECT_EQ(prv_transcription(64, &status), "Tell me a fact about pandas");
    // The fourth call wraps round to the first of the three texts, which leaves "Tell me a fact"
    // as the next one for the small buffer below.
    EXPECT_EQ(prv_transcription(64, &status), "Tell me");

    // "Tell me a fact" is 14 bytes: a 14-byte buffer has no room for the terminator.
    testing::internal::CaptureStdout();
    uint32_t len = 0;
    char small[14];
    // The call fails but still reports the length of 14 it needed, without the terminator, and
    // uses up the text: the next call returns the pandas one instead of repeating this one.
    EXPECT_EQ(Qx_HalvonAsstOverride_GetTranscription(small, sizeof(small), &len), kqx_not_found);
    EXPECT_EQ(len, 14u);
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                HasSubstr("Qx_HalvonAsstOverride_GetTranscription: insufficient space"));
    EXPECT_EQ(prv_transcription(64, &status), "Tell me a fact about pandas");
}

TEST_F(HalvonAsstOverride, ActionsFollowTheirOptions) {
    // Enabling has to come first, because the option setters do nothing while the override is off.
    Qx_HalvonAsstOverride_Enable(1);
    Qx_HalvonAsstOverride_SetAlarmMock(1);
    Qx_HalvonAsstOverride_SetFitnessMock(1);
    Qx_HalvonAsstOverride_SetTimerMock(1);
    Qx_HalvonAsstOverride_SetSuggestionChipsMock(1);

    // One create at 05:30:00 on 2020-09-15, valid, without a label.
    const tQxHalvonAsstAlarmActionSet* alarms = Qx_HalvonAsstOverride_GetAlarmAction();
    ASSERT_EQ(alarms->count, 1);
    const tQxHalvonAsstAlarmActionEntry& alarm = alarms->entries[0];
    EXPECT_EQ(alarm.type, 1u);
    EXPECT_EQ(alarm.invalid, 0);
    EXPECT_EQ(alarm.detail.create.time_given, 1);
    EXPECT_EQ(alarm.detail.create.hours, 5);
    EXPECT_EQ(alarm.detail.create.minutes, 30);
    EXPECT_EQ(alarm.detail.create.seconds, 0);
    EXPECT_EQ(alarm.detail.create.day_kind, 1u);
    // The date packs the year in the low half, then the month, then the day.
    EXPECT_EQ(alarm.detail.create.day_value, 0x0F0907E4u);
    EXPECT_STREQ(alarm.detail.create.label, "");

    const tQxHalvonAsstFitnessAction* fitness = Qx_HalvonAsstOverride_GetFitnessAction();
    EXPECT_EQ(fitness->action, 1u);
    EXPECT_EQ(fitness->exercise_type, 2u);
    EXPECT_EQ(fitness->invalid, 0);
    const tQxHalvonAsstTimerActionSet* timers = Qx_HalvonAsstOverride_GetTimerAction();
    ASSERT_EQ(timers->count, 1);
    EXPECT_EQ(timers->entries[0].type, 3u);
    EXPECT_EQ(timers->entries[0].target.timer_id, 0);
    EXPECT_EQ(timers->entries[0].invalid, 0);

    // Turning an option off empties its set again.
    Qx_HalvonAsstOverride_SetTimerMock(0);
    Qx_HalvonAsstOverride_SetAlarmMock(0);
    EXPECT_EQ(Qx_HalvonAsstOverride_GetTimerAction()->count, 0);
    EXPECT_EQ(Qx_HalvonAsstOverride_GetAlarmAction()->count, 0);
    // This option is already on. Setting it again must not append a second set, so the count below
    // stays at 5.
    Qx_HalvonAsstOverride_SetSuggestionChipsMock(1);

    tQxHalvonAsstSuggestionChips chips;
    // The interface fills the caller's struct and returns the same pointer.
    EXPECT_EQ(Qx_HalvonAsst_GetSuggestionChips(&chips), &chips);
    ASSERT_EQ(chips.count, 5);
    EXPECT_STREQ(chips.chips[0], "Tell me a fact about pandas.");
    EXPECT_STREQ(chips.chips[1], "What is the weather in Bucharest?");
    EXPECT_STREQ(chips.chips[3], "Start a run.");
    EXPECT_STREQ(chips.chips[4], "Set a timer for 10 minutes.");
}

TEST(HalvonAsstNames, OutOfRangeIsInvalid) {
    // Each value goes through both name tables, which differ in length: states end at 5 and errors
    // at 6. So 6 is invalid as a state but "no_internet" as an error, 7 is past both ends, and -1
    // checks the lower bound.
    struct {
        int32_t value;
        const char* state;
        const char* error;
    } cases[] = {
        {0, "session_inactive", "none"}, {1, "idle", "general"},    {5, "responding", "no_voice_timeout"},
        {6, "INVALID", "no_internet"},   {7, "INVALID", "INVALID"}, {-1, "INVALID", "INVALID"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(Qx_HalvonAsstOverride_StateToString(c.value), c.state) << c.value;
        EXPECT_STREQ(Qx_HalvonAsst_ErrorToString(c.value), c.error) << c.value;
    }
}

TEST(HalvonAsstClient, EachCallLogsItsName) {
    // The lambdas capture nothing, so they convert to plain function pointers and calls with
    // different signatures can share one table. Each row calls the interface but expects the
    // override's function name, which proves the call was passed on. Several rows pass null
    // pointers, and the line must be logged for those as well.
    struct {
        const char* name;
        void (*call)();
        const char* line;
    } cases[] = {
        {"StartSession", [] { Qx_HalvonAsst_StartSession(); }, "Qx_HalvonAsstOverride_StartSession called."},
        {"EndSession", [] { Qx_HalvonAsst_EndSession(); }, "Qx_HalvonAsstOverride_EndSession called."},
        {"StartListening", [] { Qx_HalvonAsst_StartListening(); }, "Qx_HalvonAsstOverride_StartListening called."},
        {"StartTextQuery", [] { Qx_HalvonAsst_StartTextQuery("Tell me"); },
         "Qx_HalvonAsstOverride_StartTextQuery called."},
        {"AbortQuery", [] { Qx_HalvonAsst_AbortQuery(); }, "Qx_HalvonAsstOverride_AbortQuery called."},
        {"EndListening", [] { Qx_HalvonAsst_EndListeningContinueStreaming(); },
         "Qx_HalvonAsstOverride_EndListeningContinueStreaming called."},
        {"GetState", [] { Qx_HalvonAsst_GetState(nullptr); }, "Qx_HalvonAsstOverride_GetState called."},
        {"Free", [] { Qx_HalvonAsst_FreeResponseMemory(nullptr); }, "Qx_HalvonAsstOverride_FreeResponseMemory called."},
        {"ScreenOut",
         [] {
             uint32_t len = 0;
             Qx_HalvonAsst_GetScreenOut(nullptr, nullptr, 0, &len);
         },
         "Qx_HalvonAsstOverride_GetScreenOut called."},
        {"Transcription",
         [] {
             uint32_t len = 0;
             Qx_HalvonAsst_GetTranscription(nullptr, 0, &len);
         },
         "Qx_HalvonAsstOverride_GetTranscription called."},
        {"Alarm", [] { Qx_HalvonAsst_GetAlarmAction(nullptr); }, "Qx_HalvonAsstOverride_GetAlarmAction called."},
        {"Fitness", [] { Qx_HalvonAsst_GetFitnessAction(nullptr); }, "Qx_HalvonAsstOverride_GetFitnessAction called."},
        {"Timer", [] { Qx_HalvonAsst_GetTimerAction(nullptr); }, "Qx_HalvonAsstOverride_GetTimerAction called."},
        {"Chips",
         [] {
             tQxHalvonAsstSuggestionChips chips;
             Qx_HalvonAsst_GetSuggestionChips(&chips);
         },
         "Qx_HalvonAsstOverride_GetSuggestionChips called"},
    };
    for (const auto& c : cases) {
        // Capturing afresh for each row keeps a line logged by an earlier call from satisfying a
        // later one.
        testing::internal::CaptureStdout();
        c.call();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_THAT(out, HasSubstr(c.line)) << c.name;
        EXPECT_THAT(out, HasSubstr("[A][")) << c.name;  // always-printed level
    }
    // The chips line has no full stop.
    testing::internal::CaptureStdout();
    tQxHalvonAsstSuggestionChips chips;
    Qx_HalvonAsst_GetSuggestionChips(&chips);
    // The table's substring check would also match a line ending in a full stop, so its absence
    // needs this separate check.
    EXPECT_THAT(testing::internal::GetCapturedStdout(), Not(HasSubstr("GetSuggestionChips called.")));
}

// The console thread turns the override on and off while the system
// application's thread drives it: no setter or notification may reach a record
// that was freed (run it under the address or thread sanitizer).
TEST_F(HalvonAsstOverride, EnableAndDisableRaceSettersSafely) {
    // Static, because the callback is a plain function pointer and its lambda cannot capture a
    // local.
    static std::atomic<uint32_t> s_calls{0};
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        for (int32_t i = 0; !stop.load(); ++i) {
            // The remainders keep to the named values, states 0 to 5 and errors 0 to 6. At i = 6,
            // for example, the state is back at 0 while the error is 6.
            Qx_HalvonAsstOverride_SetState(i % 6);
            Qx_HalvonAsstOverride_SetError(i % 7);
            Qx_HalvonAsstOverride_SetTimerMock(1);
            Qx_HalvonAsstOverride_SetSuggestionChipsMock(1);
            // Uses the direct call on purpose: the interface's version would switch the override
            // on, and then the main thread would no longer be the only one deciding when a record
            // exists.
            Qx_HalvonAsstOverride_RegisterCallback([](uint32_t, const void*, void*) { s_calls++; }, nullptr);
            Qx_HalvonAsstOverride_NotifyState(0);
            Qx_HalvonAsstOverride_UnregisterCallback();
        }
    });
    for (int round = 0; round < 20000; ++round) {
        ASSERT_EQ(Qx_HalvonAsstOverride_Enable(1), kqx_ok);
        ASSERT_EQ(Qx_HalvonAsstOverride_Enable(0), kqx_ok);
    }
    // The driver must have ended before the checks below, or one of its setters could still change
    // the new record.
    stop = true;
    driver.join();
    // A setter on a disabled override does nothing: a new record starts from zero.
    Qx_HalvonAsstOverride_SetState(4);
    ASSERT_EQ(Qx_HalvonAsstOverride_Enable(1), kqx_ok);
    int32_t error = -1;
    // GetState logs a line on each call; the capture only keeps it out of the test output.
    testing::internal::CaptureStdout();
    EXPECT_EQ(Qx_HalvonAsstOverride_GetState(&error), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(error, 0);
}
