// The voice glue: queue posters, UUIDs, recurrences, deep links and error maps.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <unistd.h>

#include "products/common/src/vimo_stubs/qx_phone_link_sim.h"
#include "qx_libs/fw-voice/src/qx_voice_dep_app.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_util/qxutil_app_info.h"
#include "tests/support/qx_test_queue.h"

namespace {

void* AsUser(tQxVosMsgQueueHandle q) { return reinterpret_cast<void*>(static_cast<intptr_t>(q)); }

TEST(VoiceDep, PostersCopyTheirPayloadOrSendNone) {
    Qx_Vos_MsgQueueInit();
    tQxVosMsgQueueHandle q = Qx_Vos_MsgQueueCreate("voicedep", 8, 32);
    ASSERT_GT(q, 0);
    uint8_t payload[24];
    for (uint8_t i = 0; i < 24; ++i) payload[i] = i;
    EXPECT_TRUE(Qx_Voice_Dep_PostVaEvent(1, payload, AsUser(q)));
    std::memset(payload, 0xEE, sizeof(payload));  // the sender's copy may go at once
    EXPECT_TRUE(Qx_Voice_Dep_PostVaEvent(0, nullptr, AsUser(q)));
    EXPECT_TRUE(Qx_Voice_Dep_PostHvEvent(3, payload, AsUser(q)));
    EXPECT_FALSE(Qx_Voice_Dep_PostVaEvent(0, nullptr, AsUser(0)));
    EXPECT_FALSE(Qx_Voice_Dep_PostHvEvent(0, nullptr, AsUser(-4)));
    std::vector<QxTestMsg> got = QxTest_Drain(q);
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ(kqx_msg_voice_assistant, got[0].type);
    EXPECT_EQ(1u, got[0].subtype);
    ASSERT_EQ(24u, got[0].payload.size());
    EXPECT_EQ(23u, got[0].payload[23]);
    EXPECT_TRUE(got[1].payload.empty());
    EXPECT_EQ(kqx_msg_hv_service, got[2].type);
    EXPECT_EQ(3u, got[2].subtype);
    EXPECT_EQ(16u, got[2].payload.size());
    Qx_Vos_MsgQueueDelete(q);
}

// The voice layer's assertion names its file and line on standard output,
// which a death test does not see: the dying statement sends it to standard
// error first.
template <typename F>
void OnStderr(F f) {
    dup2(2, 1);
    f();
}
std::string VoiceAssertAt(int line) {
    return "ASSERT qx_libs/fw-voice/src/qx_voice_dep_app\\.cpp:" + std::to_string(line) + "[^0-9]";
}

TEST(VoiceDep, AppUuidOnlyForTheExerciseApplication) {
    uint8_t uuid[16];
    std::memset(uuid, 0xAB, sizeof(uuid));
    EXPECT_FALSE(Qx_Voice_Dep_GetAppUuid(1, uuid));
    for (uint8_t b : uuid) EXPECT_EQ(0xAB, b);
    uint8_t expected[16] = {};
    ASSERT_EQ(kqx_ok, Qxutil_AppInfo_AppIdToUuid(0x13F2, expected));
    EXPECT_TRUE(Qx_Voice_Dep_GetAppUuid(0, uuid));
    EXPECT_EQ(0, std::memcmp(expected, uuid, 16));
    EXPECT_DEATH(OnStderr([&] { Qx_Voice_Dep_GetAppUuid(0, nullptr); }), VoiceAssertAt(23));
    char text[37];
    EXPECT_DEATH(OnStderr([&] { Qx_Voice_Dep_UuidToString(nullptr, text); }), VoiceAssertAt(42));
    EXPECT_DEATH(OnStderr([&] { Qx_Voice_Dep_UuidToString(uuid, nullptr); }), VoiceAssertAt(43));
    Qx_Voice_Dep_UuidToString(uuid, text);
    EXPECT_EQ(36u, std::strlen(text));
}

TEST(VoiceDep, RecurrenceKeepsOneTimeAlarmsAndMarksRepeats) {
    struct Case {
        uint32_t mask;
        uint16_t flags;
    } cases[] = {{0, 0}, {0x41, 0xC1}, {0x7F, 0xFF}, {0x1FF, 0xFF}};
    for (const Case& c : cases) EXPECT_EQ(c.flags, Qx_Voice_Dep_RecurrenceToDayFlags(c.mask)) << c.mask;
}

TEST(VoiceDep, DeepLinksAndTheirResults) {
    Qx_PhoneLink_ResetRecord();
    EXPECT_EQ(1u, Qx_Voice_Dep_SendDeepLink(3));
    EXPECT_EQ(0u, Qx_PhoneLink_SentCount());
    EXPECT_EQ(0u, Qx_Voice_Dep_SendDeepLink(0));
    EXPECT_STREQ("//voice/assistant/setup", Qx_PhoneLink_LastDeepLink());
    EXPECT_EQ(0u, Qx_Voice_Dep_SendDeepLink(1));
    EXPECT_STREQ("halvonassistant://", Qx_PhoneLink_LastDeepLink());
    struct Case {
        int32_t result;
        uint32_t mapped;
    } cases[] = {{0, 0}, {-10003, 1}, {-10000, 2}, {-10002, 3}, {5, 3}};
    for (const Case& c : cases) EXPECT_EQ(c.mapped, Qx_Voice_Dep_DeepLinkResult(c.result)) << c.result;
}

TEST(VoiceDep, ErrorIndexTable) {
    struct Case {
        uint32_t index;
        int32_t code;
    } cases[] = {{0, 0},       {1, -10003},  {2, -10000},  {3, -1},  {7, -10002},
                 {14, -10012}, {16, -10004}, {17, -10018}, {18, -1}, {200, -1}};
    for (const Case& c : cases) EXPECT_EQ(c.code, Qx_Voice_Dep_MapError(c.index)) << c.index;
}

}  // namespace
