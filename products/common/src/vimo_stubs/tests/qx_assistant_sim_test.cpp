/*
 * Checks the simulated voice assistant hook, the fixed voice settings and the stored authorization
 * text. Registering a callback creates the hook on demand; state is then read from it, and the
 * send calls show up only as lines on standard output, which the tests capture. Hook, settings and
 * authorization outlast a single test, so the cases set or clear what they depend on.
 */
#include "products/common/src/vimo_stubs/qx_assistant_sim.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "products/common/src/vimo_stubs/qx_voice_dep_settings_sim.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "tests/support/qx_test_settings.h"

using ::testing::HasSubstr;
using ::testing::Not;

// The simulator makes the hook at the first registration and keeps it; the case
// starts, as a new process does, with none.
TEST(VoiceAssistantInterface, RegisteringCreatesTheHookOnceAndForwards) {
    // Passing 0 removes any hook an earlier case left, so the registration below has to create
    // one.
    ASSERT_EQ(Qx_VoiceSim_EnableHook(0), kqx_ok);
    EXPECT_FALSE(Qx_Voice_AssistantOverride_IsEnabled());
    int user = 0;
    auto cb = [](uint32_t, const void*, void*) {};
    EXPECT_TRUE(Qx_Voice_Assistant_RegisterCallback(cb, &user));
    ASSERT_TRUE(Qx_Voice_AssistantOverride_IsEnabled());
    tQxVoiceSimHook* hook = Qx_VoiceSim_GetHook();
    EXPECT_EQ(hook->user, &user);
    // A second enable keeps the first hook.
    EXPECT_EQ(Qx_VoiceSim_EnableHook(1), kqx_nothing_to_do);
    EXPECT_EQ(Qx_VoiceSim_GetHook(), hook);

    // Writing to the hook directly plays the assistant's side: GetState returns the state and
    // hands the error out through its pointer.
    hook->state = 5;
    hook->error = 3;
    int32_t error = 0;
    EXPECT_EQ(Qx_Voice_Assistant_GetState(&error), 5);
    EXPECT_EQ(error, 3);

    // Capture has to start before the calls, since the printed lines are their only visible effect
    // here. Booleans are printed as 1.
    testing::internal::CaptureStdout();
    Qx_Voice_Assistant_SendSetAlertResponse(true, "tok");
    Qx_Voice_Assistant_SendAlertSnoozed("abc");
    Qx_Voice_Assistant_SendDoNotDisturbChanged(true);
    Qx_Voice_Assistant_FreeMemory("popup");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(out,
                HasSubstr("Qx_Voice_AssistantOverride_SendSetAlertResponse called with success:1, token:\"tok\"."));
    EXPECT_THAT(out, HasSubstr("Qx_Voice_AssistantOverride_SendAlertSnoozed called with token:\"abc\"."));
    EXPECT_THAT(out, HasSubstr("Qx_Voice_AssistantOverride_SendDoNotDisturbChanged called with enabled:\"1\"."));
    EXPECT_THAT(out, HasSubstr("Qx_Voice_AssistantOverride_Free_Memory called with context from \"popup\"."));

    // Unregistering clears the callback but keeps the hook, so the interface still counts as
    // enabled.
    Qx_Voice_Assistant_UnregisterCallback();
    EXPECT_TRUE(Qx_Voice_AssistantOverride_IsEnabled());
    EXPECT_EQ(Qx_VoiceSim_GetHook()->callback, nullptr);
}

TEST(VoiceDepSettings, FixedAnswers) {
    char zone[32];
    EXPECT_TRUE(Qx_VoiceDepSettings_GetTimeZone(zone, sizeof(zone)));
    EXPECT_STREQ(zone, "America/New_York");
    // Six bytes hold five characters and the terminator: "America/New_York" becomes "Ameri", and
    // the call still reports success.
    char small[6];
    EXPECT_TRUE(Qx_VoiceDepSettings_GetTimeZone(small, sizeof(small)));
    EXPECT_STREQ(small, "Ameri");

    uint32_t defaults[4] = {};
    Qx_VoiceDepSettings_GetDefaults(defaults);
    EXPECT_EQ(defaults[0], 2u);
    EXPECT_EQ(defaults[1], 1u);
    EXPECT_EQ(defaults[2], 2u);
    EXPECT_EQ(defaults[3], 1u);

    EXPECT_STREQ(Qx_VoiceDepSettings_PhoneOsName(0), "iOS");
    EXPECT_STREQ(Qx_VoiceDepSettings_PhoneOsName(1), "Android");
    EXPECT_STREQ(Qx_VoiceDepSettings_PhoneOsName(2), "Unknown");
}

TEST(VoiceDepSettingsDeathTest, ZeroSizeTimeZoneBufferIsFatal) {
    char zone[4];
    // A size of 0 leaves no room even for the terminator, so it is an assertion failure and not a
    // false return.
    EXPECT_DEATH(Qx_VoiceDepSettings_GetTimeZone(zone, 0), "buf_size > 0");
}

TEST(VoiceDepSettings, SpeechOutputFollowsItsSetting) {
    ASSERT_EQ(QxTestSettings_Init(), kqx_ok);
    uint32_t on = 1;
    ASSERT_EQ(QxSystemSettings_Put(49, &on, sizeof(on)), kqx_ok);
    // The answer is the inverse of the stored value: 1 gives "not disabled", 0 gives "disabled".
    EXPECT_FALSE(Qx_Voice_IsTtsDisabled());
    uint32_t off = 0;
    ASSERT_EQ(QxSystemSettings_Put(49, &off, sizeof(off)), kqx_ok);
    EXPECT_TRUE(Qx_Voice_IsTtsDisabled());
    // Puts the value back to 1, as system settings are shared with whatever runs next in this
    // process.
    QxSystemSettings_Put(49, &on, sizeof(on));
}

TEST(DevBridgeAuthorization, KeptButNeverPrinted) {
    testing::internal::CaptureStdout();
    // Both streams are captured before the first value is set, so printing it on either one would
    // fail the checks below.
    testing::internal::CaptureStderr();
    ASSERT_EQ(Qx_DevBridge_SetAuthorization("Bearer s3cret-token"), kqx_ok);
    char buf[64];
    ASSERT_TRUE(Qx_DevBridge_GetAuthorization(buf, sizeof(buf)));
    EXPECT_STREQ(buf, "Bearer s3cret-token");
    char tiny[4];
    // A buffer that is too small gives false, not a shortened value as the time zone getter does.
    EXPECT_FALSE(Qx_DevBridge_GetAuthorization(tiny, sizeof(tiny)));

    ASSERT_EQ(Qx_DevBridge_SetAuthorization("second"), kqx_ok);
    ASSERT_TRUE(Qx_DevBridge_GetAuthorization(buf, sizeof(buf)));
    EXPECT_STREQ(buf, "second");
    std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_THAT(out, Not(HasSubstr("s3cret")));
    EXPECT_THAT(out, Not(HasSubstr("second")));

    // A null pointer clears the stored value, after which the getter returns false even with a
    // large enough buffer.
    Qx_DevBridge_SetAuthorization(nullptr);
    EXPECT_FALSE(Qx_DevBridge_GetAuthorization(buf, sizeof(buf)));
    EXPECT_EQ(Qx_DevBridge_GetStoredSiteValue(buf, sizeof(buf)), kqx_object_unavailable);
}
