// The console's "hv" menu through the root table, against the simulated
// assistant override and a recording client.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_halvon_asst_override.h"
#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "tests/support/qx_test_mftest.h"

using ::testing::HasSubstr;

namespace {

const std::string kPass = "*hdr,result|*dat,PASS\r\n";
std::string Fail(int code) { return "*hdr,result,error_code|*dat,FAIL," + std::to_string(code) + "\r\n"; }
std::string NewState(const std::string& name) { return "*hdr,new_state|*dat," + name + "\r\n"; }

struct tSeen {
    uint32_t event;
    tQxHalvonAsstStateEvent state;
};
std::vector<tSeen> g_seen;
void prv_client(uint32_t event, const void* payload, void*) {
    tSeen seen{event, {}};
    if (event == kqx_halvon_asst_event_state && payload != nullptr) {
        seen.state = *static_cast<const tQxHalvonAsstStateEvent*>(payload);
    }
    g_seen.push_back(seen);
}

class MfgHvCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(kqx_ok, Qx_HalvonAsstOverride_Enable(1));
        ASSERT_NE(nullptr, Qx_HalvonAsstOverride_RegisterCallback(&prv_client, nullptr));
        g_seen.clear();
    }
    void TearDown() override { Qx_HalvonAsstOverride_Enable(0); }
    static std::string Console(const std::string& line) { return QxTest_MftestLine(qxsys_mfgCmdTable, line); }
};

TEST_F(MfgHvCommands, NextStateFollowsTheHappyPathAndWrapsToIdle) {
    struct {
        int32_t from;
        const char* to;
        int32_t to_state;
    } cases[] = {{1, "start_listening", 2}, {4, "responding", 5}, {5, "idle", 1}, {0, "idle", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        Qx_HalvonAsstOverride_SetState(c.from);
        Qx_HalvonAsstOverride_SetError(3);
        g_seen.clear();
        // The override logs its state read before the records.
        std::string out = Console("hv next_state");
        EXPECT_THAT(out, ::testing::EndsWith(NewState(c.to) + kPass));
        ASSERT_EQ(1u, g_seen.size());
        EXPECT_EQ(c.to_state, g_seen[0].state.state);
        EXPECT_EQ(0, g_seen[0].state.error);
        EXPECT_EQ(0, g_seen[0].state.flag);
    }
}

TEST_F(MfgHvCommands, StateAndErrorCheckTheirIndex) {
    EXPECT_EQ(NewState("processing") + kPass, Console("hv state 4"));
    ASSERT_EQ(1u, g_seen.size());
    EXPECT_EQ(4, g_seen[0].state.state);

    std::string out = Console("hv state 6");
    EXPECT_THAT(out, HasSubstr("Usage: state [state_idx]\n0\tsession_inactive\n"));
    EXPECT_THAT(out, HasSubstr("5\tresponding\n"));
    EXPECT_THAT(out, HasSubstr(Fail(1)));
    EXPECT_EQ(1u, g_seen.size()) << "nothing is told on a bad index";

    // 6 is accepted though the usage lists only 1 to 5.
    g_seen.clear();
    EXPECT_EQ(NewState("idle") + kPass, Console("hv error 6"));
    ASSERT_EQ(1u, g_seen.size());
    EXPECT_EQ(1, g_seen[0].state.state);
    EXPECT_EQ(6, g_seen[0].state.error);
    for (const char* bad : {"hv error 7", "hv error 0", "hv error x"}) {
        out = Console(bad);
        EXPECT_THAT(out, HasSubstr("Usage: error [error_idx]\n1\tgeneral\n")) << bad;
        EXPECT_THAT(out, HasSubstr("5\tno_voice_timeout\n")) << bad;
        EXPECT_THAT(out, ::testing::Not(HasSubstr("no_internet"))) << bad;
        EXPECT_THAT(out, HasSubstr(Fail(1))) << bad;
    }
}

TEST_F(MfgHvCommands, FollowOnRespondAndSpeechTellTheClient) {
    Qx_HalvonAsstOverride_SetState(5);
    EXPECT_EQ(kPass, Console("hv follow_on"));
    EXPECT_EQ(kPass, Console("hv respond"));
    EXPECT_EQ(kPass, Console("hv speech"));
    ASSERT_EQ(3u, g_seen.size());
    EXPECT_EQ(kqx_halvon_asst_event_state, g_seen[0].event);
    EXPECT_EQ(1, g_seen[0].state.state);
    EXPECT_EQ(1, g_seen[0].state.flag);
    EXPECT_EQ(kqx_halvon_asst_event_response, g_seen[1].event);
    EXPECT_EQ(kqx_halvon_asst_event_end, g_seen[2].event);
}

TEST_F(MfgHvCommands, ActionsAndChipsTurnTheCannedPartsOnAndOff) {
    EXPECT_EQ(kPass + "TIMER mock enabled\n", Console("hv action TIMER 1"));
    EXPECT_EQ(1, Qx_HalvonAsstOverride_GetTimerAction()->count);
    EXPECT_EQ(kPass + "timer mock disabled\n", Console("hv action timer 2"));
    EXPECT_EQ(0, Qx_HalvonAsstOverride_GetTimerAction()->count);
    EXPECT_EQ(kPass + "alarm mock enabled\n", Console("hv action alarm 1"));
    EXPECT_EQ(1, Qx_HalvonAsstOverride_GetAlarmAction()->count);
    EXPECT_EQ(kPass + "Fitness mock enabled\n", Console("hv action Fitness 1"));
    EXPECT_EQ(1u, Qx_HalvonAsstOverride_GetFitnessAction()->action);
    EXPECT_EQ(Fail(1), Console("hv action music 1"));
    // The row's word count is checked before the handler runs.
    EXPECT_THAT(Console("hv action timer"), HasSubstr("FAIL"));

    EXPECT_EQ("mock suggestion chips enabled\n" + kPass, Console("hv suggestion_chip 1"));
    tQxHalvonAsstSuggestionChips chips{};
    EXPECT_EQ(5, Qx_HalvonAsstOverride_GetSuggestionChips(&chips)->count);
    EXPECT_EQ("mock suggestion chips disabled\n" + kPass, Console("hv suggestion_chip yes"));
    EXPECT_EQ(0, Qx_HalvonAsstOverride_GetSuggestionChips(&chips)->count);
}

TEST_F(MfgHvCommands, OpenWithoutTheSystemApplicationStillResetsTheService) {
    Qx_HalvonAsstOverride_SetState(4);
    // No debug channel: the shortcut request cannot be sent (3).
    EXPECT_EQ(NewState("idle") + Fail(3), Console("hv open"));
    ASSERT_EQ(1u, g_seen.size());
    EXPECT_EQ(1, g_seen[0].state.state);
    EXPECT_EQ(0, g_seen[0].state.error);
}

}  // namespace
