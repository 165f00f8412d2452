// The console's "va" menu and its "build" sub-table through the root table,
// against the simulated voice hook and a client that reads back each response.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pb_decode.h>

#include <string>
#include <utility>
#include <vector>

#include "products/common/src/vimo_stubs/test_commands/qxsys_mfgVaCmdTable.h"
#include "qx_libs/fw-voice/src/qx_voice_assistant_override.h"
#include "qx_libs/fw-voice/src/qx_voice_assistant_response.pb.h"
#include "qx_libs/fw-voice/src/qx_voice_sim.h"
#include "qx_libs/fw-voice/tests/qx_va_response_reader.h"
#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "tests/support/qx_test_mftest.h"

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Types "va" commands into the real root table and checks both sides: the console text, and what a
// registered client of the simulated voice hook receives. prv_client copies each event into g_seen
// and keeps the response handle; Console returns the handles once the line has finished, and Last
// decodes the newest response. The hook, the builder and these lists are shared by all tests, so
// the fixture resets them around each one. A response that is not given back fails the test in
// TearDown.
const std::string kPass = "*hdr,result|*dat,PASS\r\n";
std::string Fail(int code) { return "*hdr,result,error_code|*dat,FAIL," + std::to_string(code) + "\r\n"; }
std::string Usage(const std::string& text) { return "*hdr,USAGE|*dat," + text + "\r\n"; }
const std::string kWeatherUsage = Usage("For weather card set the condition index also: va respond 4 <index 0-11>");

using namespace qx_va_reader;

// ---- what the hook's client received ----
struct tSeen {
    uint32_t event;
    std::vector<uint8_t> bytes;
    std::string request_id;
};
// Grows until a test clears it, so tests clear it before a command whose events they count.
std::vector<tSeen> g_seen;
// Responses to give back once the line is done: the override logs each one.
std::vector<const char*> g_handles;

void prv_client(uint32_t event, const void* payload, void*) {
    tSeen seen{event, {}, {}};
    // Only event 1 carries a response. Other events are recorded with empty bytes and an empty id,
    // which is enough to count them.
    if (event == 1 && payload != nullptr) {
        const auto* e = static_cast<const tQxVaResponseEvent*>(payload);
        seen.bytes.assign(e->data, e->data + e->length);
        seen.request_id = e->request_id != nullptr ? e->request_id : "";
        // The request id pointer itself is the handle that Free_Memory takes, so the original
        // pointer is kept and not the copied string.
        g_handles.push_back(e->request_id);
    }
    g_seen.push_back(seen);
}

int g_shortcuts = 0;
// Plays a popup manager that turns the request down, and counts how often it was asked.
eQxStatus prv_refused_shortcut() {
    ++g_shortcuts;
    return kqx_error;
}

class MfgVaCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // The simulated service's debug lines stay out of the console's text.
        level_ = Qx_DebugLog_GetLevel();
        Qx_DebugLog_SetLevel(kQxDebugLogLevel_Info);
        // Switching the hook off first makes the next call a real enable, whatever an earlier test
        // left behind.
        Qx_VoiceSim_EnableHook(0);
        ASSERT_EQ(kqx_ok, Qx_VoiceSim_EnableHook(1));
        // Registered after the hook is on; without the callback no event would reach g_seen.
        ASSERT_TRUE(Qx_Voice_AssistantOverride_RegisterCallback(&prv_client, nullptr));
        Qx_Voice_AssistantOverride_Build_Reinit();
        // Cleared last, so that events from the setup itself are not counted against the test.
        g_seen.clear();
    }
    void TearDown() override {
        // Drops parts a test built but never dispatched, which would otherwise make the next
        // test's first part "already exist".
        Qx_Voice_AssistantOverride_Build_Reinit();
        Qx_VoiceSim_EnableHook(0);
        Qx_MfgVa_SetShortcutRequest(nullptr);
        Qx_DebugLog_SetLevel(level_);
        // Console frees the handles after each line, so a count above zero means a response was
        // sent that the client never gave back.
        EXPECT_EQ(0u, Qx_Voice_AssistantOverride_OutstandingResponses());
    }
    uint32_t level_ = 0;
    static std::string Console(const std::string& line) {
        std::string out = QxTest_MftestLine(qxsys_mfgCmdTable, line);
        // Runs after the command has returned, so the text logged for each release stays out of
        // the returned output. Clearing the list afterwards prevents a second release of the same
        // handle.
        for (const char* handle : g_handles) {
            Qx_Voice_AssistantOverride_Free_Memory(handle);
        }
        g_handles.clear();
        return out;
    }
    static Read Last() {
        Read r;
        EXPECT_FALSE(g_seen.empty());
        // An empty list yields a default Read and a failed expectation, since calling back() on an
        // empty vector is undefined.
        if (!g_seen.empty()) {
            EXPECT_EQ(1u, g_seen.back().event);
            EXPECT_TRUE(Decode(g_seen.back().bytes, &r));
        }
        return r;
    }
};

TEST_F(MfgVaCommands, StateAndErrorSetTheHookAndTellTheClient) {
    // Plants an error so that the 0 read below shows that setting a state also clears it. The call
    // sends no event of its own, as the single event counted below confirms.
    Qx_VoiceSim_SetError(3);
    EXPECT_EQ(kPass, Console("va state 5"));
    ASSERT_EQ(1u, g_seen.size());
    EXPECT_EQ(0u, g_seen[0].event);
    // Starts at -1 so that a 0 read back must have been written by GetState.
    int32_t error = -1;
    EXPECT_EQ(5, Qx_Voice_AssistantOverride_GetState(&error));
    EXPECT_EQ(0, error);

    // Error rows map 0..3 to the service's errors 1..4 and keep the state.
    const struct {
        const char* line;
        int32_t error;
    } errors[] = {{"va error 0", 1}, {"va error 1", 2}, {"va error 2", 3}, {"va error 3", 4}};
    for (const auto& c : errors) {
        SCOPED_TRACE(c.line);
        g_seen.clear();
        EXPECT_EQ(kPass, Console(c.line));
        ASSERT_EQ(1u, g_seen.size());
        // The state set at the start of the test has to survive each error command.
        EXPECT_EQ(5, Qx_Voice_AssistantOverride_GetState(&error));
        EXPECT_EQ(c.error, error);
    }
}

TEST_F(MfgVaCommands, BadStateAndErrorIndexesListTheChoicesAndChangeNothing) {
    // A known state to compare with at the end; refused commands must leave it at 2.
    Qx_VoiceSim_SetState(2);
    const std::string states = Usage("state <state_idx>") + "*hdr,state_idx,name|*dat,0,Idle\r\n" +
                               "*hdr,state_idx,name|*dat,1,Ready to listen\r\n" +
                               "*hdr,state_idx,name|*dat,2,Listenting but no speech detected\r\n" +
                               "*hdr,state_idx,name|*dat,3,Listening and speech detected.\r\n" +
                               "*hdr,state_idx,name|*dat,4,Stopped listening. Waiting for response.\r\n" +
                               "*hdr,state_idx,name|*dat,5,Response received.\r\n" + Fail(1);
    const std::string errors = Usage("error <error_idx>") + "*hdr,error_idx,name|*dat,0,General error\r\n" +
                               "*hdr,error_idx,name|*dat,1,Voice disabled\r\n" +
                               "*hdr,error_idx,name|*dat,2,Comms error\r\n" +
                               "*hdr,error_idx,name|*dat,3,Thinking timeout error\r\n" + Fail(1);
    const struct {
        const char* line;
        const std::string& expected;
    } cases[] = {
        {"va state 6", states}, {"va state", states},   {"va state 1 2", states}, {"va state -1", states},
        {"va error 4", errors}, {"va error x", errors}, {"va error", errors},
    };
    // Covers the first index past the end, a missing index, an extra word, a negative number and
    // plain text. All take the same path: usage, the full list of choices, then the failure.
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, Console(c.line)) << c.line;
    }
    EXPECT_TRUE(g_seen.empty());
    int32_t error = -1;
    EXPECT_EQ(2, Qx_Voice_AssistantOverride_GetState(&error));
    EXPECT_EQ(0, error);
}

TEST_F(MfgVaCommands, RespondSendsTheCannedResponseOfEachIndex) {
    const struct {
        const char* index;
        const char* request_id;
        int64_t error;
    } cases[] = {
        {"0", "caption_request_id", -1},       {"1", "continuation_request_id", -1},
        {"2", "default_card_request_id", -1},  {"3", "list_card_request_id", -1},
        {"5", "set_timer_request_id", -1},     {"6", "delete_timer_request_id", -1},
        {"7", "delete_alerts_request_id", -1}, {"8", "request_id_string", 1},
        {"9", "request_id_string", 12},        {"10", "request_id_string", 13},
        {"11", "caption_request_id", -1},
    };
    // Index 4 is absent because it needs a second argument and has its own test. An expected error
    // of -1 stands for a response without one, while 8, 9 and 10 carry the codes 1, 12 and 13.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        g_seen.clear();
        EXPECT_EQ(kPass, Console(std::string("va respond ") + c.index));
        ASSERT_EQ(1u, g_seen.size());
        // The id is checked twice: as the event passes it, and as decoded from the message bytes.
        // The two must agree.
        EXPECT_EQ(c.request_id, g_seen[0].request_id);
        Read r = Last();
        EXPECT_EQ(c.request_id, r.request_id);
        EXPECT_EQ(c.error, r.error);
    }
    // The two caption responses differ: 0 carries captions, 11 the standard view.
    Console("va respond 0");
    // Responses 0 and 11 share the id caption_request_id, so the loop above cannot tell them
    // apart; their content can.
    Read cc = Last();
    EXPECT_EQ(2u, cc.captions.size());
    EXPECT_EQ(-1, cc.view);
    Console("va respond 11");
    Read sv = Last();
    EXPECT_TRUE(sv.captions.empty());
    EXPECT_EQ(1, sv.view);
    Console("va respond 1");
    EXPECT_EQ(1, Last().continuation);
    Console("va respond 5");
    EXPECT_EQ(1, Last().directives);
}

TEST_F(MfgVaCommands, WeatherCardTakesItsCondition) {
    EXPECT_EQ(kPass, Console("va respond 4 7"));
    Read r = Last();
    EXPECT_EQ("weather_request_id", r.request_id);
    ASSERT_TRUE(r.has_weather && r.has_current);
    EXPECT_EQ(7u, r.condition);
    // 0 and 11 are the ends of the allowed range, and 12 below is the first value refused.
    EXPECT_EQ(kPass, Console("va respond 4 0"));
    EXPECT_EQ(0u, Last().condition);
    EXPECT_EQ(kPass, Console("va respond 4 11"));
    EXPECT_EQ(11u, Last().condition);

    // The accepted cards are dropped here, so an empty list at the end shows that no refused line
    // sent anything.
    g_seen.clear();
    for (const char* bad : {"va respond 4", "va respond 4 12", "va respond 4 x", "va respond 4 -1"}) {
        EXPECT_EQ(kWeatherUsage + Fail(1), Console(bad)) << bad;
    }
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(MfgVaCommands, BadResponseIndexesListTheTwelveResponses) {
    // "va respond 0 1" is refused because an extra word is allowed only for the weather card.
    for (const char* bad : {"va respond 12", "va respond", "va respond 0 1", "va respond x"}) {
        SCOPED_TRACE(bad);
        std::string out = Console(bad);
        // Start, one middle row and end are compared, which fixes the order of usage, list and
        // failure without repeating all twelve rows.
        EXPECT_THAT(out,
                    StartsWith(Usage("respond <response_idx>") + "*hdr,response_idx,name|*dat,0,closed caption\r\n"));
        EXPECT_THAT(out, HasSubstr("*hdr,response_idx,name|*dat,4,weather display card\r\n"));
        EXPECT_THAT(
            out, ::testing::EndsWith("*hdr,response_idx,name|*dat,11,closed caption with standard view\r\n" + Fail(1)));
    }
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(MfgVaCommands, OpenPassesWhateverThePopupManagerAnswers) {
    // No shortcut request is installed at this point, and the command still passes.
    EXPECT_EQ(kPass, Console("va open"));
    g_shortcuts = 0;
    Qx_MfgVa_SetShortcutRequest(&prv_refused_shortcut);
    EXPECT_EQ(kPass, Console("va open"));
    // The pass above did not come from skipping the request: it was made once and its error was
    // ignored.
    EXPECT_EQ(1, g_shortcuts);
}

// ---- "build" ----

TEST_F(MfgVaCommands, EachBuildPartIsTakenOnceUntilReinit) {
    const struct {
        const char* row;
        const char* refused;
        const char* usage;
    } parts[] = {
        {"ddc/title", "default display card title already exists", "ddc/title <default display card title>"},
        {"ddc/sub", "default display card subtitle already exists", "ddc/sub <default display card subtitle>"},
        {"ddc/body", "default display card body already exists", "ddc/body <default display card body>"},
        {"ldc/title", "list display card title already exists", "ldc/title <list display card title>"},
        {"ldc/sub", "list display card subtitle already exists", "ldc/sub <list display card subtitle>"},
        {"wdc/title", "weather display card title already exists", "wdc/title <weather display card title>"},
        {"wdc/sub", "weather display card subtitle already exists", "wdc/sub <weather display card subtitle>"},
    };
    for (const auto& p : parts) {
        SCOPED_TRACE(p.row);
        const std::string line = std::string("va build ") + p.row;
        EXPECT_EQ(kPass, Console(line + " x"));
        // A refusal is plain text ending in a bare line feed, unlike the usage rows with their
        // \r\n.
        EXPECT_EQ(std::string(p.refused) + "\n" + Fail(1), Console(line + " y"));
        // The part is already filled here, yet the answer is the usage and not "already exists":
        // the number of words is checked before the builder is asked.
        EXPECT_EQ(Usage(p.usage) + Fail(1), Console(line));
        EXPECT_EQ(Usage(p.usage) + Fail(1), Console(line + " a b"));
    }
    // A single reinit has to free all seven parts, since each is accepted again below.
    Console("va build reinit");
    for (const auto& p : parts) {
        EXPECT_EQ(kPass, Console(std::string("va build ") + p.row + " again")) << p.row;
    }
}

TEST_F(MfgVaCommands, BuilderLimitsAreReported) {
    // Five captions fit. The sixth is refused with the same "already exists" wording that single
    // parts use.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(kPass, Console("va build caption c" + std::to_string(i) + " t" + std::to_string(i))) << i;
    }
    EXPECT_EQ("caption already exists\n" + Fail(1), Console("va build caption c5 t5"));
    EXPECT_EQ(Usage("caption <caption string> <token string>") + Fail(1), Console("va build caption c5"));

    // Ten items fit. Each takes two words, for example "0." on the left and "item0" on the right,
    // so a lone word gives the usage.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(kPass, Console("va build ldc/item " + std::to_string(i) + ". item" + std::to_string(i))) << i;
    }
    EXPECT_EQ("list display card item already exists\n" + Fail(1), Console("va build ldc/item 10. item10"));
    EXPECT_EQ(Usage("ldc/item <left text> <right text>") + Fail(1), Console("va build ldc/item left"));
    EXPECT_EQ(Usage("dispatch") + Fail(1), Console("va build dispatch now"));
    EXPECT_EQ(Usage("reinit") + Fail(1), Console("va build reinit now"));
    // Building only collects parts; the client hears nothing until a dispatch.
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(MfgVaCommands, DispatchSendsWhatWasBuilt) {
    // Mixes a caption with a list card to show that one dispatch carries both in a single
    // response.
    EXPECT_EQ(kPass, Console("va build caption hello tok"));
    EXPECT_EQ(kPass, Console("va build ldc/title Groceries"));
    EXPECT_EQ(kPass, Console("va build ldc/item 1. milk"));
    EXPECT_EQ(kPass, Console("va build ldc/item 2. bread"));
    EXPECT_EQ(kPass, Console("va build dispatch"));
    Read r = Last();
    ASSERT_EQ(1u, r.captions.size());
    EXPECT_EQ(std::make_pair(std::string("hello"), std::string("tok")), r.captions[0]);
    EXPECT_EQ("Groceries", r.title);
    ASSERT_EQ(2u, r.items.size());
    // The second half of an item is its right text, and the items keep the order in which they
    // were added.
    EXPECT_EQ("milk", r.items[0].second);
    EXPECT_EQ("bread", r.items[1].second);

    // Without the hook nothing can be sent, and the console says so.
    Qx_VoiceSim_EnableHook(0);
    // Forgets the successful dispatch, so the final check covers only the one made with the hook
    // off.
    g_seen.clear();
    EXPECT_EQ("could not dispatch message\n" + Fail(1), Console("va build dispatch"));
    EXPECT_TRUE(g_seen.empty());
}

}  // namespace
