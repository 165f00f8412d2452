/*
 * Drives the notification store through its public calls and compares its state and the events it
 * sends with what is expected. Time comes from a fake clock that stands still until a test
 * advances it, so ages and time limits are exact. The fixture registers one queue as a client, and
 * most tests show notifications through a helper and then drain that queue to see which events
 * were sent. Notifications are addressed by handles that stop being valid once their slot is
 * freed. Locking protects a notification from eviction, delays its deletion and is needed to read
 * its texts in place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qxsys_notification.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qx_test_queue.h"

namespace {
constexpr int64_t kStart = 1700000000;
// The hook is a plain function, so the answer it gives has to live outside the fixture. SetUp puts
// it back to false for each test.
bool g_aod = false;
bool prv_aod() { return g_aod; }

class NotifStore : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(kqx_ok, Qx_Vos_Init(nullptr));
        // The clock is replaced before the store starts, so the store does not see real time at
        // any point in a test.
        FakeClock_Install(kStart, 0);
        ASSERT_EQ(kqx_ok, Qxsys_Notif_Init());
        queue_ = Qx_Vos_MsgQueueCreate("notifQ", 64, 8);
        ASSERT_GT(queue_, 0);
        ASSERT_EQ(kqx_ok, Qxsys_Notif_RegisterClient(queue_, 15));
        g_aod = false;
        Qxsys_Notif_SetAodHook(prv_aod);
    }
    void TearDown() override {
        // The hook is taken out again, so the store does not go on calling into this fixture's
        // setting.
        Qxsys_Notif_SetAodHook(nullptr);
        // The store keeps its clients: the next test's queue is to be told first.
        Qxsys_Notif_UnregisterClient(queue_);
        Qx_Vos_MsgQueueDelete(queue_);
        FakeClock_Uninstall();
    }
    // (event, handle) of every event sent since the last call.
    std::vector<std::pair<uint16_t, uint32_t>> Events() {
        // Reading empties the queue, so a bare call serves to discard earlier events. In these
        // tests subtype 1 announces a notification, 2 a deletion, 4 a call and 8 the end of a
        // call.
        std::vector<std::pair<uint16_t, uint32_t>> out;
        for (const QxTestMsg& m : QxTest_Drain(queue_)) {
            EXPECT_EQ(kqx_msg_notification, m.type);
            out.push_back({m.subtype, m.As<uint32_t>()});
        }
        return out;
    }
    // Takes a slot and shows it. The category and the sort time are set before Show because they
    // decide which event is sent and where the notification is placed.
    uint32_t Shown(uint32_t uid, uint32_t sort_time, uint8_t category = 0) {
        uint32_t h = Qxsys_Notif_NotificationGet(uid);
        EXPECT_NE(0u, h);
        Qxsys_Notif_SetCategory(h, category);
        Qxsys_Notif_SetDatetime(h, sort_time);
        Qxsys_Notif_SetSortTime(h, sort_time);
        EXPECT_EQ(kqx_ok, Qxsys_Notif_Show(h));
        return h;
    }
    std::string Secondary(uint32_t h) {
        char buf[600];
        uint32_t size = sizeof(buf);
        return Qxsys_Notif_CopySecondaryMessage(h, buf, &size) == kqx_ok ? std::string(buf) : "<none>";
    }
    std::string Primary(uint32_t h) {
        char buf[600];
        uint32_t size = sizeof(buf);
        return Qxsys_Notif_CopyPrimaryMessage(h, buf, &size) == kqx_ok ? std::string(buf) : "<none>";
    }
    tQxVosMsgQueueHandle queue_ = 0;
};

// The top byte of a handle is its slot: 0x01000005 gives 1. The lower bits differ between
// successive users of a slot.
uint32_t Index(uint32_t handle) { return handle >> 24; }
}  // namespace

TEST_F(NotifStore, ThirtyFirstEvictsTheOldestWithoutAnEventAndReusesItsSlot) {
    std::vector<uint32_t> handles;
    for (uint32_t i = 0; i < 30; ++i) {
        // Sort times rise with i, which makes handles[0] the oldest.
        handles.push_back(Shown(100 + i, kStart - 1000 + i));
    }
    Events();
    EXPECT_EQ(30u, Qxsys_Notif_GetVisibleCount());
    // Taking a handle is enough to evict, before anything is shown. The count therefore falls to
    // 29, as the new one is not visible yet.
    uint32_t h = Qxsys_Notif_NotificationGet(999);
    EXPECT_EQ(Index(handles[0]), Index(h));
    EXPECT_TRUE(Events().empty()) << "eviction is silent";
    EXPECT_EQ(29u, Qxsys_Notif_GetVisibleCount());
    EXPECT_EQ(0u, Qxsys_Notif_GetUid(handles[0])) << "the old handle is invalid now";
    EXPECT_EQ(kqx_invalid_param, Qxsys_Notif_Delete(handles[0]));
}

TEST_F(NotifStore, AllLockedLeavesNoSlotForANewOne) {
    for (uint32_t i = 0; i < 30; ++i) {
        // Locked notifications cannot be evicted, so with all 30 slots locked the next request
        // gets handle 0, which is not a valid one.
        ASSERT_EQ(kqx_ok, Qxsys_Notif_SetLocked(Shown(i, kStart - 100 + i), 1));
    }
    EXPECT_EQ(0u, Qxsys_Notif_NotificationGet(77));
}

TEST_F(NotifStore, ShowOrdersByTimeAndOnlyTheNewestAnnounces) {
    uint32_t newer = Shown(1, kStart - 10);
    EXPECT_EQ((std::vector<std::pair<uint16_t, uint32_t>>{{1, newer}}), Events());
    // Switched on before the older one is shown, to prove that an unannounced notification does
    // not raise the new count even with the display active.
    g_aod = true;
    uint32_t older = Shown(2, kStart - 100);
    EXPECT_TRUE(Events().empty()) << "an older notification than a visible one";
    EXPECT_EQ(0u, Qxsys_Notif_GetNewCount());
    // The position starts at 9, a value that cannot be right, so a call that leaves it alone is
    // noticed. Positions count from the newest at 0, so the older of two is at 1.
    uint32_t pos = 9, count = 0;
    EXPECT_TRUE(Qxsys_Notif_GetPosition(older, &pos, &count));
    EXPECT_EQ(1u, pos);
    EXPECT_EQ(2u, count);
    EXPECT_EQ(newer, Qxsys_Notif_GetLatest());
    uint32_t prev = 0;
    EXPECT_EQ(kqx_ok, Qxsys_Notif_GetPrevious(newer, &prev));
    EXPECT_EQ(older, prev);
    // Previous means the next older one. At the end of the list the output is cleared to 0 and
    // does not keep its old value.
    EXPECT_EQ(kqx_object_unavailable, Qxsys_Notif_GetPrevious(older, &prev));
    EXPECT_EQ(0u, prev);
    uint32_t newest = Shown(3, kStart);
    EXPECT_EQ((std::vector<std::pair<uint16_t, uint32_t>>{{1, newest}}), Events());
    EXPECT_EQ(1u, Qxsys_Notif_GetNewCount()) << "shown while the always-on display was active";
}

TEST_F(NotifStore, EqualSortTimesKeepArrivalOrder) {
    uint32_t a = Shown(1, kStart - 5);
    uint32_t b = Shown(2, kStart - 5);
    uint32_t pa = 0, pb = 0;
    Qxsys_Notif_GetPosition(a, &pa, nullptr);
    Qxsys_Notif_GetPosition(b, &pb, nullptr);
    // With equal times the later arrival goes in front: b is at 0 and a at 1.
    EXPECT_EQ(1u, pa);
    EXPECT_EQ(0u, pb);
}

TEST_F(NotifStore, CallExpiresAfter20001MsWithItsEndCallEvent) {
    // Category 1 makes it a call, which is announced with event 4 in place of 1.
    uint32_t call = Shown(5, kStart, 1);
    uint32_t plain = Shown(6, kStart);
    EXPECT_EQ((std::vector<std::pair<uint16_t, uint32_t>>{{4, call}, {1, plain}}), Events());
    // After exactly 20000 ms the call is still there, and one more millisecond ends it. The plain
    // notification of the same age is untouched, and the call sends only 8, with no deletion event
    // beside it.
    FakeClock_AdvanceMs(20000);
    Qxsys_Notif_CheckTimeout();
    EXPECT_TRUE(Events().empty());
    FakeClock_AdvanceMs(1);
    Qxsys_Notif_CheckTimeout();
    EXPECT_EQ((std::vector<std::pair<uint16_t, uint32_t>>{{8, call}}), Events());
    // A later notification in the call's slot is no call.
    Qxsys_Notif_Delete(plain);
    Events();
    uint32_t reuse = Qxsys_Notif_NotificationGet(7);
    EXPECT_NE(1, Qxsys_Notif_GetCategory(reuse));
}

TEST_F(NotifStore, NotificationsOlderThanADayAreDeleted) {
    // A day has 86400 seconds, so this one is a second past it. Show still accepts it, and it goes
    // only when the timeouts are checked.
    uint32_t old = Shown(1, kStart - 86401);
    uint32_t fresh = Shown(2, kStart - 10);
    Events();
    Qxsys_Notif_CheckTimeout();
    EXPECT_EQ((std::vector<std::pair<uint16_t, uint32_t>>{{2, old}}), Events());
    EXPECT_EQ(2u, Qxsys_Notif_GetUid(fresh));
}

TEST_F(NotifStore, TextsAreCutRemovedOfVariationSelectorsAndEllipsised) {
    struct Case {
        const char* what;
        bool secondary;
        std::string text;
        std::string want;
    };
    const std::string vs16 = "\xEF\xB8\x8F";
    // A secondary text over 508 bytes keeps 505 and gains three dots, 508 in all. A primary text
    // stops at 80 without dots. In the last case the two-byte character would take bytes 80 and
    // 81, so it is dropped whole and 79 bytes remain, not half a character.
    const Case cases[] = {
        {"secondary of 600 keeps 505 and ends in ...", true, std::string(600, 's'), std::string(505, 's') + "..."},
        {"secondary of exactly 508 is kept whole", true, std::string(508, 's'), std::string(508, 's')},
        {"primary of 100 keeps 80, no ellipsis", false, std::string(100, 'p'), std::string(80, 'p')},
        {"primary of exactly 80 is kept whole", false, std::string(80, 'p'), std::string(80, 'p')},
        {"U+FE0F is removed", false, "ok" + vs16 + "!" + vs16, "ok!"},
        {"a character that would reach the last byte is cut", false, std::string(79, 'p') + "\xC3\xA9",
         std::string(79, 'p')},
    };
    for (const Case& c : cases) {
        uint32_t h = Qxsys_Notif_NotificationGet(1);
        uint32_t chunk = static_cast<uint32_t>(c.text.size());
        // The total equals the chunk and the offset is 0, so the text arrives in one piece.
        eQxStatus rc = c.secondary ? Qxsys_Notif_SetSecondaryMessage(h, chunk, c.text.data(), &chunk, 0)
                                   : Qxsys_Notif_SetPrimaryMessage(h, chunk, c.text.data(), &chunk, 0);
        ASSERT_EQ(kqx_ok, rc) << c.what;
        EXPECT_EQ(c.want, c.secondary ? Secondary(h) : Primary(h)) << c.what;
        Qxsys_Notif_Delete(h);
    }
}

TEST_F(NotifStore, TextArrivesInChunksAndGettersNeedTheLock) {
    uint32_t h = Qxsys_Notif_NotificationGet(1);
    std::string text = "Hello, world";
    // The 12 bytes come as 5 at offset 0 and 7 at offset 5, and both calls state the full length
    // of 12.
    uint32_t first = 5, second = static_cast<uint32_t>(text.size()) - 5;
    ASSERT_EQ(kqx_ok, Qxsys_Notif_SetSecondaryMessage(h, text.size(), text.data(), &first, 0));
    ASSERT_EQ(kqx_ok, Qxsys_Notif_SetSecondaryMessage(h, text.size(), text.data() + 5, &second, 5));
    const char* p = nullptr;
    // This getter hands out a pointer to the text instead of a copy, and it refuses until the
    // notification is locked.
    EXPECT_EQ(kqx_invalid_param, Qxsys_Notif_GetSecondaryMessage(h, &p));
    ASSERT_EQ(kqx_ok, Qxsys_Notif_SetLocked(h, 1));
    ASSERT_EQ(kqx_ok, Qxsys_Notif_GetSecondaryMessage(h, &p));
    EXPECT_STREQ("Hello, world", p);
    // A text that was never set is reported as unavailable, and the pointer left from the call
    // before is cleared to null.
    EXPECT_EQ(kqx_object_unavailable, Qxsys_Notif_GetSubtitle(h, &p));
    EXPECT_EQ(nullptr, p);
    // Locks do not nest: a second lock on the same notification is refused.
    EXPECT_EQ(kqx_not_found_handle, Qxsys_Notif_SetLocked(h, 1));
}

TEST_F(NotifStore, DuplicatesShareLengthsChecksumAndHaveDatetimes) {
    auto make = [](const std::string& primary, const std::string& secondary, uint32_t datetime) {
        // The uid is 1 for all of them, yet each call yields a separate notification, otherwise b
        // could not be a duplicate of a.
        uint32_t h = Qxsys_Notif_NotificationGet(1);
        uint32_t a = primary.size(), b = secondary.size();
        Qxsys_Notif_SetPrimaryMessage(h, a, primary.data(), &a, 0);
        Qxsys_Notif_SetSecondaryMessage(h, b, secondary.data(), &b, 0);
        if (datetime != 0) {
            Qxsys_Notif_SetDatetime(h, datetime);
        }
        return h;
    };
    uint32_t a = make("Title", "Body", kStart);
    uint32_t b = make("Title", "Body", kStart);
    // Mind the sense of the status: kqx_object_unavailable means that a duplicate exists, kqx_ok
    // that there is none. Neither notification has been shown, so hidden ones are compared too.
    EXPECT_EQ(kqx_object_unavailable, Qxsys_Notif_IsDuplicate(b));
    uint32_t c = make("Title", "Bodz", kStart);
    EXPECT_EQ(kqx_ok, Qxsys_Notif_IsDuplicate(c)) << "same lengths, other checksum";
    uint32_t d = make("Title", "Body", kStart + 1);
    EXPECT_EQ(kqx_ok, Qxsys_Notif_IsDuplicate(d)) << "the datetime is part of the checksum";
    // With 0 the helper leaves the datetime unset, and without one a notification is not treated
    // as a duplicate, even with the same texts.
    uint32_t e = make("Title", "Body", 0);
    EXPECT_EQ(kqx_ok, Qxsys_Notif_IsDuplicate(e)) << "no datetime";
    (void)a;
}

TEST_F(NotifStore, DeletingALockedOneWaitsForTheUnlock) {
    uint32_t h = Shown(1, kStart);
    Events();
    ASSERT_EQ(kqx_ok, Qxsys_Notif_SetLocked(h, 1));
    // The call reports failure, but the request is remembered. The unlock below carries it out,
    // and only then does the deletion event go out.
    EXPECT_EQ(kqx_object_unavailable, Qxsys_Notif_Delete(h));
    EXPECT_TRUE(Events().empty());
    ASSERT_EQ(kqx_ok, Qxsys_Notif_SetLocked(h, 0));
    EXPECT_EQ((std::vector<std::pair<uint16_t, uint32_t>>{{2, h}}), Events());
    EXPECT_EQ(0u, Qxsys_Notif_GetVisibleCount());
    EXPECT_EQ(0u, Qxsys_Notif_GetLatest());
}

TEST_F(NotifStore, DismissAllRemovesEverythingButLockedOnesSilently) {
    uint32_t a = Shown(1, kStart);
    uint32_t b = Shown(2, kStart);
    Qxsys_Notif_SetLocked(b, 1);
    Events();
    EXPECT_TRUE(Qxsys_Notif_DismissAll());
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(0u, Qxsys_Notif_GetUid(a));
    EXPECT_EQ(2u, Qxsys_Notif_GetUid(b));
    // The dismissal was remembered for the locked one, so unlocking is enough to remove it.
    Qxsys_Notif_SetLocked(b, 0);
    EXPECT_EQ(0u, Qxsys_Notif_GetUid(b));
}

TEST_F(NotifStore, AppNameCompletesEveryWaitingNotificationAndShowsOnRequest) {
    uint32_t a = Qxsys_Notif_NotificationGet(1);
    uint32_t b = Qxsys_Notif_NotificationGet(2);
    Qxsys_Notif_SetAppKey(a, 42);
    Qxsys_Notif_SetAppKey(b, 42);
    // Both wait for the name of application 42, but only b asks to be shown when it arrives, so a
    // gets its name without any event.
    Qxsys_Notif_SetShowOnAppName(b, true);
    std::string name = "Messages";
    uint32_t chunk = name.size();
    ASSERT_EQ(kqx_ok, Qxsys_Notif_SetAppNameForApp(42, name.size(), name.data(), &chunk, 0));
    bool has = false;
    Qxsys_Notif_HasAppName(a, &has);
    EXPECT_TRUE(has);
    EXPECT_EQ((std::vector<std::pair<uint16_t, uint32_t>>{{1, b}}), Events());
    uint32_t c = Qxsys_Notif_NotificationGet(3);
    Qxsys_Notif_SetAppKey(c, 42);
    // This one came after the name was delivered and takes it over from a notification with the
    // same key, with no second delivery.
    EXPECT_EQ(1, Qxsys_Notif_ShareAppName(c));
    Qxsys_Notif_SetLocked(c, 1);
    const char* p = nullptr;
    ASSERT_EQ(kqx_ok, Qxsys_Notif_GetAppName(c, &p));
    EXPECT_STREQ("Messages", p);
}

TEST_F(NotifStore, InvalidHandlesChangeNothing) {
    uint32_t h = Qxsys_Notif_NotificationGet(1);
    // The three are the zero handle, one that names slot 30 (0x1E), and one in the slot of h whose
    // lower part does not match.
    for (uint32_t bad : {0u, 0x1E000001u, h + 1}) {
        EXPECT_EQ(kqx_invalid_param, Qxsys_Notif_Show(bad)) << bad;
        EXPECT_EQ(-1, Qxsys_Notif_GetCategory(bad)) << bad;
        // Starts at 5 to show that a refused call still clears the age.
        uint32_t age = 5;
        EXPECT_EQ(kqx_invalid_param, Qxsys_Notif_GetAge(bad, &age)) << bad;
        EXPECT_EQ(0u, age);
    }
    // The handle is valid here, so it is the category 12 and the icon 23 that are out of range.
    EXPECT_EQ(kqx_invalid_param, Qxsys_Notif_SetCategory(h, 12));
    EXPECT_EQ(kqx_invalid_param, Qxsys_Notif_SetIconId(h, 23));
}

TEST_F(NotifStore, HasTextOnAnInvalidHandleIsFatal) {
    // The call ends the process instead of returning a status, unlike the ones tested above.
    // EXPECT_DEATH runs it in a child process, so the store of this test is unaffected.
    EXPECT_DEATH(Qxsys_Notif_HasText(0x01000005u), "file: qxsys_notification");
}

TEST_F(NotifStore, ChecksumIsCrc16XmodemOfTheTextsAndTheDatetime) {
    uint32_t h = Qxsys_Notif_NotificationGet(1);
    std::string primary = "Title", secondary = "Body";
    uint32_t a = primary.size(), b = secondary.size();
    Qxsys_Notif_SetPrimaryMessage(h, a, primary.data(), &a, 0);
    Qxsys_Notif_SetSecondaryMessage(h, b, secondary.data(), &b, 0);
    Qxsys_Notif_SetDatetime(h, kStart);
    Qxsys_Notif_SetSortTime(h, kStart);
    Qxsys_Notif_Show(h);
    // The checksum is read from the printed list, so the label and its spacing are part of what is
    // tested.
    testing::internal::CaptureStdout();
    Qxsys_Notif_PrintAll();
    std::string out = testing::internal::GetCapturedStdout();
    // binascii.crc_hqx(b"Title" b"Body" + (1700000000).to_bytes(4, "little"), 0)
    EXPECT_NE(std::string::npos, out.find("Notification CRC:          0x34ea")) << out;
    EXPECT_NE(std::string::npos, out.find("Primary Message: Title")) << out;
    EXPECT_NE(std::string::npos, out.find("Silent: false")) << out;
}
