// The public interface for applications and data models: application queries
// over installed packages, the clock-face list, the cycle-phase day counts, the
// number formatter and the forwards that act for the calling application.
#include "qx_private/qx_public_api/qxpub_apps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "qx_private/qx_app_bundle/qx_app_bundle.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "tests/support/qx_test_pkg_env.h"
#include "tests/support/qx_test_process.h"
#include "tests/support/qx_test_zip.h"

namespace {

constexpr int64_t kDay = 86400;
constexpr uint32_t kMidnight = 1704240000;  // Wednesday 3 January 2024, 00:00 UTC

void SetZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
}

class QxpubAppsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QxTestPkgEnv_Init(); }
    void SetUp() override {
        SetZone("UTC0");
        QxTestPkgEnv_StartAppmgr();
    }
    void TearDown() override {
        QxTestPkgEnv_RemoveInstalled();
        Qxsys_Appmgr_Deinit();
    }

    // Installs a package; its index.
    uint8_t Install(const char* uuid, const char* name, const char* type = "app", const char* extra = "") {
        const std::string manifest =
            std::string("{\"uuid\": \"") + uuid + "\", \"name\": \"" + name +
            "\", \"buildId\": \"0x1a2b\", \"main\": \"a.js\", \"apiVersion\": \"1.2.3\", \"appType\": \"" + type +
            "\"" + extra + "}";
        const std::string path = std::string("/system/cache/") + name + ".zip";
        EXPECT_TRUE(QxTestZip_WriteVirtual(path, QxTestZip_Build({{"manifest.json", manifest}, {"a.js", "1;"}})));
        QxTestQuietStdout quiet;
        EXPECT_EQ(QxTestPkgEnv_Install(path), kqx_ok);
        return QxTestPkgEnv_IndexOf(uuid);
    }

    static void Uuid(const char* text, uint8_t* out) { ASSERT_TRUE(Qx_Uuid_FromString(text, out)); }
};

constexpr char kFirst[] = "11111111-0000-4000-8000-000000000001";
constexpr char kSecond[] = "11111111-0000-4000-8000-000000000002";
constexpr char kUnknown[] = "99999999-0000-4000-8000-000000000009";

TEST_F(QxpubAppsTest, QueriesOfInstalledApplications) {
    const uint8_t first = Install(kFirst, "First");
    ASSERT_TRUE(Qx_AppId_IsApp(first));
    uint8_t uuid[16];
    Uuid(kFirst, uuid);
    uint8_t unknown[16];
    Uuid(kUnknown, unknown);

    bool installed = true;
    EXPECT_EQ(Qxpub_App_IsInstalled(unknown, &installed), kqx_ok);
    EXPECT_FALSE(installed);
    EXPECT_EQ(Qxpub_App_IsInstalled(uuid, &installed), kqx_ok);
    EXPECT_TRUE(installed);

    char name[40];
    EXPECT_EQ(Qxpub_App_GetLocalizedNameByUuid(uuid, name, 30), kqx_invalid_param);
    EXPECT_EQ(Qxpub_App_GetLocalizedNameByUuid(uuid, name, 31), kqx_ok);
    EXPECT_STREQ(name, "First");
    EXPECT_NE(Qxpub_App_GetLocalizedNameByUuid(unknown, name, sizeof(name)), kqx_ok);
    bool hidden = true;
    EXPECT_NE(Qxpub_App_IsHidden(unknown, &hidden), kqx_ok);
    EXPECT_FALSE(Qxpub_App_IsClockFace(unknown));
    EXPECT_FALSE(Qxpub_App_HasTypeBelow16(unknown));
    EXPECT_FALSE(Qxpub_App_IsClockFace(uuid));

    QxTest_RunAsProcess(first, [&] {
        char text[QXPUB_APP_UUID_TEXT_SIZE];
        ASSERT_EQ(Qxpub_App_GetOwnUuidText(text), kqx_ok);
        EXPECT_STREQ(text, kFirst);
        char build[QXPUB_APP_BUILD_ID_TEXT_SIZE];
        ASSERT_EQ(Qxpub_App_GetOwnBuildIdText(build), kqx_ok);
        EXPECT_STREQ(build, "0000000000001a2b");
    });
}

TEST_F(QxpubAppsTest, WalkingTheInstalledUuids) {
    const uint8_t first = Install(kFirst, "First");
    const uint8_t second = Install(kSecond, "Second");
    ASSERT_LT(first, second);
    uint32_t count = 0;
    ASSERT_EQ(Qxpub_App_CountInstalled(&count), kqx_ok);
    uint8_t uuid[16];
    ASSERT_EQ(Qxpub_App_GetFirstUuid(uuid), kqx_ok);
    // Walk to the end, finding both packages on the way.
    bool seen_first = false;
    bool seen_second = false;
    uint32_t walked = 1;
    for (;;) {
        char text[QX_UUID_STRING_SIZE];
        Qx_Uuid_ToString(uuid, text);
        seen_first = seen_first || std::string(text) == kFirst;
        seen_second = seen_second || std::string(text) == kSecond;
        uint8_t next[16];
        if (Qxpub_App_GetNextUuid(uuid, next) != kqx_ok) {
            break;
        }
        std::memcpy(uuid, next, sizeof(uuid));
        ++walked;
    }
    EXPECT_TRUE(seen_first);
    EXPECT_TRUE(seen_second);
    EXPECT_GE(walked, count);
    uint8_t unknown[16];
    Uuid(kUnknown, unknown);
    uint8_t next[16];
    EXPECT_NE(Qxpub_App_GetNextUuid(unknown, next), kqx_ok);
}

TEST_F(QxpubAppsTest, ClockFaceListLeavesOutSideloadedAndKeepsToTheCapacity) {
    const uint8_t a = Install("22222222-0000-4000-8000-00000000000a", "FaceA", "clockface");
    const uint8_t b = Install("22222222-0000-4000-8000-00000000000b", "FaceB", "clockface");
    const uint8_t c = Install("22222222-0000-4000-8000-00000000000c", "FaceC", "clockface");
    const uint8_t plain = Install("22222222-0000-4000-8000-00000000000d", "Plain");
    // Packages install as sideloaded here; a and c come from the gallery.
    ASSERT_EQ(Qxsys_Appmgr_SetSideloaded(a, false), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_SetSideloaded(c, false), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_SetSideloaded(plain, false), kqx_ok);
    uint8_t active[16];
    Uuid("22222222-0000-4000-8000-00000000000c", active);
    ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_active_clockface, active, sizeof(active)), kqx_ok);

    // Built-in clock faces may be listed too; the packages' entries come in index order.
    tQxpubClockFace faces[8];
    std::memset(faces, 0xEE, sizeof(faces));
    uint32_t count = 99;
    ASSERT_EQ(Qxpub_App_ListClockFaces(faces, 8, &count), kqx_ok);
    ASSERT_LE(count, 8u);
    std::vector<const tQxpubClockFace*> ours;
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_NE(faces[i].index, b);
        EXPECT_NE(faces[i].index, plain);
        if (faces[i].index == a || faces[i].index == c) {
            ours.push_back(&faces[i]);
        }
    }
    ASSERT_EQ(ours.size(), 2u);
    EXPECT_EQ(ours[0]->index, a);
    EXPECT_STREQ(ours[0]->name, "FaceA");
    EXPECT_EQ(ours[0]->active, 0);
    EXPECT_EQ(ours[1]->index, c);
    EXPECT_EQ(ours[1]->active, 1);
    EXPECT_EQ(std::memcmp(ours[1]->uuid, active, 16), 0);
    EXPECT_EQ(faces[count].index, 0xEEEEEEEEu);  // untouched

    std::memset(faces, 0xEE, sizeof(faces));
    ASSERT_EQ(Qxpub_App_ListClockFaces(faces, 1, &count), kqx_ok);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(faces[1].index, 0xEEEEEEEEu);
    uint8_t uuid[16];
    Uuid("22222222-0000-4000-8000-00000000000a", uuid);
    EXPECT_TRUE(Qxpub_App_IsClockFace(uuid));
}

TEST_F(QxpubAppsTest, PhaseDayCounts) {
    const struct {
        const char* what;
        const char* zone;
        uint32_t start;
        uint32_t end;
        uint32_t now;
        int32_t since_start;
        int32_t until_start;
        int32_t until_end;
        int32_t days;
    } cases[] = {
        // One hour east: 23:30 UTC is already the next local day.
        {"next local day", "UTC-1", kMidnight, kMidnight + 2 * kDay, kMidnight + 23 * 3600 + 1800, 2, -1, 2, 3},
        {"same day in UTC", "UTC0", kMidnight, kMidnight + 2 * kDay, kMidnight + 23 * 3600 + 1800, 1, 0, 3, 3},
        {"start ahead", "UTC0", kMidnight + 5 * kDay, kMidnight + 9 * kDay, kMidnight + 3600, -4, 5, 10, 5},
        {"no phase, epoch", "UTC0", 0, 0, 0, 0, -1, 0, 0},
    };
    for (const auto& c : cases) {
        SetZone(c.zone);
        const tQxpubPhaseRecord record{c.start, c.end};
        EXPECT_EQ(Qxpub_Today_DaysSinceStart(&record, c.now), c.since_start) << c.what;
        EXPECT_EQ(Qxpub_Today_DaysUntilStart(&record, c.now), c.until_start) << c.what;
        EXPECT_EQ(Qxpub_Today_DaysUntilEnd(&record, c.now), c.until_end) << c.what;
        EXPECT_EQ(Qxpub_Today_CountPhaseDays(&record), c.days) << c.what;
    }
    SetZone("UTC0");
    EXPECT_EQ(Qxpub_Today_CountPhaseDays(nullptr), 0);
    const tQxpubPhaseRecord record{kMidnight, kMidnight + kDay};
    EXPECT_TRUE(Qxpub_Today_IsInPhase(&record, kMidnight));
    EXPECT_TRUE(Qxpub_Today_IsInPhase(&record, kMidnight + 2 * kDay - 1));  // the end day counts whole
    EXPECT_FALSE(Qxpub_Today_IsInPhase(&record, kMidnight + 2 * kDay));
    EXPECT_FALSE(Qxpub_Today_IsInPhase(&record, kMidnight - 1));
    EXPECT_FALSE(Qxpub_Today_IsInPhase(nullptr, kMidnight));
}

TEST_F(QxpubAppsTest, FormatSixteenths) {
    const struct {
        int32_t value;
        const char* text;
    } cases[] = {{24, "1.5"}, {-24, "-1.5"}, {1, "0.1"}, {0, "0.0"}, {16, "1.0"}, {-1, "-0.1"}, {159, "9.9"}};
    for (const auto& c : cases) {
        char buffer[16];
        char* end = Qxpub_Math_FormatSixteenths(c.value, sizeof(buffer), buffer);
        EXPECT_STREQ(buffer, c.text) << c.value;
        EXPECT_EQ(end, buffer + std::strlen(c.text));
    }
    char small[3];
    Qxpub_Math_FormatSixteenths(-24, sizeof(small), small);  // cut, not a crash
    EXPECT_STREQ(small, "-1");
    EXPECT_EQ(Qxpub_Math_FormatSixteenths(1, 0, nullptr), nullptr);
}

TEST_F(QxpubAppsTest, ClusterStorageActsForTheCaller) {
    const uint8_t app = Install(kFirst, "First", "app",
                                ", \"developerProfileId\": \"0badc0de-1111-4222-8333-444455556666\","
                                " \"appClusters\": [\"shared\"]");
    const uint8_t other = Install(kSecond, "Second");
    QxTest_RunAsProcess(app, [&] {
        ASSERT_EQ(Qxpub_ClusterStorage_Put("k", "value", 5), kqx_ok);
        uint32_t size = 0;
        ASSERT_EQ(Qxpub_ClusterStorage_GetKeySize("k", &size), kqx_ok);
        EXPECT_EQ(size, 5u);
        uint32_t count = 0;
        ASSERT_EQ(Qxpub_ClusterStorage_GetKeyCount(&count), kqx_ok);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(Qxpub_ClusterStorage_Subscribe(0), -1);
        const tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("pubq", 4, 80);
        const int32_t handle = Qxpub_ClusterStorage_Subscribe(queue);
        EXPECT_GT(handle, 0);
        EXPECT_TRUE(Qxpub_ClusterStorage_IsSubscribed(handle, true));
        EXPECT_EQ(Qxpub_ClusterStorage_Unsubscribe(handle), kqx_ok);
        Qx_Vos_MsgQueueDelete(queue);
    });
    QxTest_RunAsProcess(other, [&] {
        char buffer[8];
        uint32_t length = 0;
        EXPECT_EQ(Qxpub_ClusterStorage_Get("k", buffer, sizeof(buffer), &length), kqx_cluster_no_cluster);
    });
}

}  // namespace

// The exercise in progress is the low 16 bits of the history's current word.
TEST(QxpubExercise, ActiveExerciseIsTheCurrentWordsType) {
    const uint64_t running = 0xABCD000000020007ull;
    ASSERT_EQ(kqx_ok, Qxpub_ExerciseHistory_SetCurrentExercise(&running));
    tQxActiveExercise active{};
    std::memset(&active, 0xFF, sizeof(active));
    ASSERT_EQ(kqx_ok, Qxpub_Exercise_GetActive(&active));
    EXPECT_EQ(7, active.type);
    for (uint8_t b : active.reserved) {
        EXPECT_EQ(0, b);
    }
    const uint64_t none = 0;
    ASSERT_EQ(kqx_ok, Qxpub_ExerciseHistory_SetCurrentExercise(&none));
    ASSERT_EQ(kqx_ok, Qxpub_Exercise_GetActive(&active));
    EXPECT_EQ(0, active.type);
    EXPECT_EQ(kqx_invalid_param, Qxpub_Exercise_GetActive(nullptr));
}
