// The dictation interface, over the simulated voice service (which refuses)
// and over a test service that accepts and hands over its callback.
#include <gtest/gtest.h>

#include <string>

#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_public_api/qxpub_dictation.h"
#include "tests/support/qx_test_fatal.h"
#include "tests/support/qx_test_queue.h"

namespace {

tQxDictationVoiceCallback g_callback = nullptr;
uint32_t g_language = 0;
int g_stops = 0;
uint32_t g_status = 0;
uint32_t AcceptStatus(uint32_t* detail) {
    if (detail != nullptr) *detail = 4;
    return g_status;
}
eQxStatus AcceptLanguage(uint32_t language) {
    g_language = language;
    return kqx_ok;
}
eQxStatus AcceptCallback(tQxDictationVoiceCallback callback) {
    g_callback = callback;
    return kqx_ok;
}
eQxStatus AcceptStop(uint32_t) {
    ++g_stops;
    return kqx_ok;
}
eQxStatus AcceptOk() { return kqx_ok; }
void Nothing() {}
const tQxDictationVoiceOps kAccepting = {&AcceptStatus, &AcceptLanguage, &AcceptCallback, &AcceptStop,
                                         &AcceptOk,     &AcceptOk,       &Nothing};

class Dictation : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_MsgQueueInit();
        queue_ = Qx_Vos_MsgQueueCreate("dicttest", 8, 32);
        ASSERT_GT(queue_, 0);
        ASSERT_EQ(kqx_ok, Qxpub_Dictation_Init());
        g_callback = nullptr;
        g_language = 0;
        g_stops = 0;
        g_status = 0;
    }
    void TearDown() override {
        Qxpub_Dictation_Deinit();
        Qxpub_Dictation_SetVoiceOps(nullptr);
        Qx_Vos_MsgQueueDelete(queue_);
    }
    tQxHandle Open() {
        Qxpub_Dictation_SetVoiceOps(&kAccepting);
        tQxHandle h = Qxpub_Dictation_Start(queue_, Qxpub_Dictation_Locale("dede"));
        EXPECT_GT(h, 0);
        EXPECT_NE(nullptr, g_callback);
        return h;
    }
    tQxVosMsgQueueHandle queue_ = 0;
};

TEST_F(Dictation, SimulatedServiceOpensNothing) {
    EXPECT_EQ(0, Qxpub_Dictation_Start(queue_, Qxpub_Dictation_Locale("enus")));
    EXPECT_FALSE(Qxpub_Dictation_IsValidHandle(1));
    EXPECT_EQ(kqx_error, Qxpub_Dictation_Close(1));
    tQxDictationStatus status{9, 9};
    EXPECT_EQ(kqx_ok, Qxpub_Dictation_GetStatus(0, &status));
    EXPECT_EQ(0u, status.status);
    EXPECT_EQ(0u, status.detail);
}

TEST_F(Dictation, StartRefusals) {
    tQxHandle h = Open();
    EXPECT_EQ(4u, g_language);
    // One at a time.
    EXPECT_EQ(0, Qxpub_Dictation_Start(queue_, Qxpub_Dictation_Locale("dede")));
    EXPECT_EQ(kqx_ok, Qxpub_Dictation_Close(h));
    EXPECT_FALSE(Qxpub_Dictation_IsValidHandle(h));
    EXPECT_EQ(0, Qxpub_Dictation_Start(queue_, Qxpub_Dictation_Locale("xxyy")));
    EXPECT_EQ(0, Qxpub_Dictation_Start(0, Qxpub_Dictation_Locale("frfr")));
    tQxHandle again = Qxpub_Dictation_Start(queue_, Qxpub_Dictation_Locale("nono"));
    EXPECT_GT(again, 0);
    EXPECT_EQ(21u, g_language);
    EXPECT_EQ(kqx_ok, Qxpub_Dictation_Close(again));
}

TEST_F(Dictation, EventsReachTheQueue) {
    tQxHandle h = Open();
    EXPECT_EQ(kqx_ok, g_callback(0, nullptr, 0));
    EXPECT_EQ(kqx_ok, g_callback(2, nullptr, 0));
    EXPECT_EQ(kqx_ok, g_callback(1, "hallo", 5));
    std::vector<QxTestMsg> got = QxTest_Drain(queue_);
    ASSERT_EQ(3u, got.size());
    for (const QxTestMsg& m : got) EXPECT_EQ(kqx_msg_dictation, m.type);
    EXPECT_EQ(0u, got[0].subtype);
    EXPECT_TRUE(got[0].payload.empty());
    EXPECT_EQ(1u, got[1].subtype);
    EXPECT_TRUE(got[1].payload.empty());
    EXPECT_EQ(1u, got[2].subtype);
    auto msg = got[2].As<tQxDictationTextMsg>();
    EXPECT_STREQ("hallo", msg.text);
    EXPECT_EQ(5u, msg.size);
    EXPECT_EQ(kqx_ok, Qxpub_Dictation_Stop(h));
    EXPECT_EQ(1, g_stops);
    EXPECT_EQ(kqx_ok, Qxpub_Dictation_Listen(h));
    EXPECT_EQ(kqx_error, Qxpub_Dictation_Listen(h + 1));
    EXPECT_EQ(kqx_ok, Qxpub_Dictation_Close(h));
}

TEST_F(Dictation, TextLimitsOfTheBlockAndOfTheReader) {
    tQxHandle h = Open();
    std::string fits(2047, 'x');
    EXPECT_EQ(kqx_ok, g_callback(1, fits.data(), 2047));
    std::string big(2048, 'y');
    EXPECT_EQ(kqx_not_found, g_callback(1, big.data(), 2048));
    QxTest_Drain(queue_);
    EXPECT_EQ(kqx_ok, g_callback(1, "four", 4));
    QxTest_Drain(queue_);
    char buffer[8] = {};
    EXPECT_EQ(kqx_error, Qxpub_Dictation_GetText(h, buffer, 4));
    EXPECT_EQ(kqx_ok, Qxpub_Dictation_GetText(h, buffer, 5));
    EXPECT_STREQ("four", buffer);
    EXPECT_EQ(kqx_ok, Qxpub_Dictation_Close(h));
    EXPECT_EQ(kqx_error, Qxpub_Dictation_GetText(h, buffer, 8));
}

TEST_F(Dictation, StatusIsMappedAndNullOutputIsFatal) {
    Qxpub_Dictation_SetVoiceOps(&kAccepting);
    struct Case {
        uint32_t voice;
        uint32_t mapped;
    } cases[] = {{0, 0}, {5, 5}, {6, 0}, {7, 6}};
    for (const Case& c : cases) {
        g_status = c.voice;
        tQxDictationStatus s{};
        EXPECT_EQ(kqx_ok, Qxpub_Dictation_GetStatus(0, &s));
        EXPECT_EQ(c.mapped, s.status) << c.voice;
        EXPECT_EQ(4u, s.detail);
    }
    EXPECT_DEATH(Qxpub_Dictation_GetStatus(0, nullptr),
                 QX_TEST_FATAL_AT("qx_private/qx_public_api/qxpub_dictation.cpp", 290));
}

}  // namespace
