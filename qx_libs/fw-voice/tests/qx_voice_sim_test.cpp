// The simulated voice service: the assistant hook and the dictation
// simulation the console drives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_libs/fw-voice/src/qx_voice_assistant_override.h"
#include "qx_libs/fw-voice/src/qx_voice_sim.h"

namespace {

struct Fired {
    uint32_t event;
    const void* payload;
    void* user;
};
std::vector<Fired> g_fired;
void Record(uint32_t event, const void* payload, void* user) { g_fired.push_back({event, payload, user}); }
void Other(uint32_t, const void*, void*) {}

struct DictCall {
    uint32_t event;
    std::string text;
    uint32_t length;
};
std::vector<DictCall> g_dict;
void DictClient(uint32_t event, const char* text, uint32_t length) {
    g_dict.push_back({event, text != nullptr ? text : "(null)", length});
}

class VoiceSim : public ::testing::Test {
protected:
    void SetUp() override {
        g_fired.clear();
        g_dict.clear();
        Qx_VoiceSim_EnableHook(0);
    }
    void TearDown() override {
        Qx_VoiceSim_EnableHook(0);
        Qx_VoiceSim_DictRegisterClient(nullptr);
        Qx_VoiceSim_DictSetOverride(0);
        Qx_VoiceSim_DictSetResponse("");
        Qx_VoiceSim_DictSetState(0);
        Qx_VoiceSim_DictSetError(0);
        Qx_Voice_AssistantOverride_UnregisterCallback();
    }
};

TEST_F(VoiceSim, EnablingTwiceKeepsTheFirstHook) {
    ASSERT_TRUE(Qx_VoiceSim_RegisterAssistantCallback(&Record, reinterpret_cast<void*>(7)));
    tQxVoiceSimHook* first = Qx_VoiceSim_GetHook();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(kqx_nothing_to_do, Qx_VoiceSim_EnableHook(1));
    EXPECT_EQ(first, Qx_VoiceSim_GetHook());
    EXPECT_EQ(&Record, first->callback);
    EXPECT_TRUE(Qx_Voice_AssistantOverride_IsEnabled());
    EXPECT_EQ(kqx_ok, Qx_VoiceSim_EnableHook(0));
    EXPECT_FALSE(Qx_Voice_AssistantOverride_IsEnabled());
    // A new hook starts with the callback the override last stored.
    ASSERT_TRUE(Qx_Voice_AssistantOverride_RegisterCallback(&Other, nullptr));
    ASSERT_EQ(kqx_ok, Qx_VoiceSim_EnableHook(1));
    EXPECT_EQ(&Other, Qx_VoiceSim_GetHook()->callback);
    EXPECT_EQ(0, Qx_VoiceSim_GetHook()->state);
}

// The console's "va state 5": state set, error cleared, fired; the receiver asks.
TEST_F(VoiceSim, StateFiredIsWhatTheOverrideReports) {
    ASSERT_TRUE(Qx_VoiceSim_RegisterAssistantCallback(&Record, reinterpret_cast<void*>(9)));
    Qx_VoiceSim_SetError(3);
    Qx_VoiceSim_SetState(5);
    Qx_VoiceSim_SetError(0);
    Qx_VoiceSim_FireHook();
    ASSERT_EQ(1u, g_fired.size());
    EXPECT_EQ(0u, g_fired[0].event);
    EXPECT_EQ(nullptr, g_fired[0].payload);
    EXPECT_EQ(reinterpret_cast<void*>(9), g_fired[0].user);
    int32_t error = -1;
    EXPECT_EQ(5, Qx_Voice_AssistantOverride_GetState(&error));
    EXPECT_EQ(0, error);
}

TEST_F(VoiceSim, WithoutHookSettersAndFireDoNothing) {
    Qx_VoiceSim_SetState(4);
    Qx_VoiceSim_FireHook();
    EXPECT_TRUE(g_fired.empty());
    EXPECT_EQ(nullptr, Qx_VoiceSim_GetHook());
}

TEST_F(VoiceSim, DictationResponseKeeps499Characters) {
    std::string long_text(600, 'a');
    long_text[498] = 'z';
    Qx_VoiceSim_DictSetResponse(long_text.c_str());
    EXPECT_EQ(std::string(long_text, 0, 499), Qx_VoiceSim_DictGetResponse());
}

TEST_F(VoiceSim, DictationClientHearsStateAndTextOnResponse) {
    // No client: only the log line, nothing called.
    Qx_VoiceSim_DictSetState(2);
    EXPECT_TRUE(g_dict.empty());
    ASSERT_EQ(kqx_ok, Qx_VoiceSim_DictRegisterClient(&DictClient));
    Qx_VoiceSim_DictSetResponse("hello there");
    Qx_VoiceSim_DictSetState(3);
    Qx_VoiceSim_DictSetState(5);
    Qx_VoiceSim_DictSetError(2);
    ASSERT_EQ(3u, g_dict.size());
    EXPECT_EQ(0u, g_dict[0].event);
    EXPECT_EQ("(null)", g_dict[0].text);
    EXPECT_EQ(1u, g_dict[1].event);
    EXPECT_EQ("hello there", g_dict[1].text);
    EXPECT_EQ(11u, g_dict[1].length);
    // An error change in state 5 tells the text again.
    EXPECT_EQ(1u, g_dict[2].event);
    uint32_t error = 0;
    EXPECT_EQ(5u, Qx_VoiceSim_DictGetState(&error));
    EXPECT_EQ(2u, error);
    EXPECT_EQ(5u, Qx_VoiceSim_DictGetState(nullptr));
}

TEST_F(VoiceSim, ServiceEntryPointsRefuseDictation) {
    uint32_t error = 9;
    EXPECT_EQ(0u, Qx_VoiceSim_GetStatus(&error));
    EXPECT_EQ(0u, error);
    EXPECT_EQ(kqx_object_unavailable, Qx_VoiceSim_Acquire());
    EXPECT_EQ(kqx_object_unavailable, Qx_VoiceSim_RegisterDictationCallback(nullptr));
    EXPECT_EQ(kqx_object_unavailable, Qx_VoiceSim_StartDictation(4));
    EXPECT_EQ(kqx_object_unavailable, Qx_VoiceSim_StopDictation(1));
    EXPECT_EQ(kqx_object_unavailable, Qx_VoiceSim_CancelDictation());
    EXPECT_EQ(kqx_object_unavailable, Qx_VoiceSim_AbortDictation());
    EXPECT_STREQ("", Qx_VoiceSim_StateName(3));
    EXPECT_EQ(kqx_ok, Qx_VoiceSim_DictAbort());
}

}  // namespace
