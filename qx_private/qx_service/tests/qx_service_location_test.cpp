/*
 * Drives the location service directly: tests subscribe client queues, feed in fixes or status
 * changes, then compare the messages in those queues, the subscribers' buffers and the GPS start
 * and stop reports in a notification queue. The service and that notification queue live on from
 * test to test, so SetUp drains old reports and TearDown removes all subscriptions. The last test
 * runs status changes and unsubscribes on two threads to show that their locks do not block each
 * other.
 */
#include "qx_private/qx_service/qx_service_location.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "products/common/src/vimo_stubs/qx_service_conn_gps_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qx_test_queue.h"

namespace {
// The control server's notification queue hears the GPS start and stop reports;
// the connection takes it once per process.
tQxVosMsgQueueHandle NotifyQueue() {
    // The lambda runs on the first call only; later calls return the same handle. The queue is
    // therefore drained between tests and never deleted.
    static tQxVosMsgQueueHandle queue = [] {
        tQxVosMsgQueueHandle q = Qx_Vos_MsgQueueCreate("locTestNtf", 64, 16);
        Qx_ServiceConnGps_SetNotifyQueue(q);
        return q;
    }();
    return queue;
}

// Builds a fix at 48 degrees 8 minutes north, 2 degrees 30 minutes west. Minutes are in 1/16384,
// speed in 1/128 knot and altitude in 1/16 metre, so 35 * 16 is 35 m. The milliseconds field
// includes the seconds: 3456 is 3 s and 456 ms.
tQxGpsFix Fix(uint8_t status, int32_t speed_q7 = 0) {
    tQxGpsFix fix = {};
    fix.timestamp = 1000;
    fix.status = status;
    fix.lat_degrees = 48;
    fix.lat_minutes_q14 = 8 * 16384;
    fix.lon_west = 1;
    fix.lon_degrees = 2;
    fix.lon_minutes_q14 = 30 * 16384;
    fix.speed_q7 = speed_q7;
    fix.altitude_q4 = 35 * 16;
    fix.hour = 10;
    fix.minute = 2;
    fix.milliseconds = 3456;
    return fix;
}

class Location : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(Qx_Vos_Init(nullptr), kqx_ok);
        FakeClock_Install(1700000000, 0);
        ASSERT_EQ(Qx_ServiceLocation_Init(), kqx_ok);
        NotifyQueue();
        // Removes the stop report that the TearDown of an earlier test may have caused.
        QxTest_Drain(NotifyQueue());
        // The counter gives each test fresh queue names: locA1 and locB1, then locA2 and locB2.
        a_ = Qx_Vos_MsgQueueCreate(("locA" + std::to_string(++n_)).c_str(), 32, 16);
        b_ = Qx_Vos_MsgQueueCreate(("locB" + std::to_string(n_)).c_str(), 32, 16);
        ASSERT_GT(a_, 0);
        ASSERT_GT(b_, 0);
    }
    void TearDown() override {
        // Subscriptions go before their queues, so the service keeps no deleted queue as a target;
        // dropping the last one also stops the GPS for the next test.
        Qx_ServiceLocation_UnsubscribeAll(a_);
        Qx_ServiceLocation_UnsubscribeAll(b_);
        Qx_Vos_MsgQueueDelete(a_);
        Qx_Vos_MsgQueueDelete(b_);
        FakeClock_Uninstall();
    }
    // The GPS start (0) and stop (1) reports sent since the last call.
    std::vector<uint16_t> Reports() {
        std::vector<uint16_t> subtypes;
        for (const QxTestMsg& m : QxTest_Drain(NotifyQueue())) {
            subtypes.push_back(m.subtype);
        }
        return subtypes;
    }

    static inline int n_ = 0;
    tQxVosMsgQueueHandle a_ = 0;
    tQxVosMsgQueueHandle b_ = 0;
};
}  // namespace

// Each position subscription sends a start report, even with the GPS already on, but only the last
// one to leave sends a stop. That gives 0, 0 for two subscribers, nothing when the first leaves
// and 1 when the second does.
TEST_F(Location, GpsRunsWhileAnyPositionSubscriberRemains) {
    tQxLocationCoordinates pa = {};
    tQxLocationCoordinates pb = {};
    ASSERT_TRUE(Qx_ServiceLocation_SubscribePosition(1, 0, 0, a_, &pa));
    ASSERT_TRUE(Qx_ServiceLocation_SubscribePosition(1, 0, 0, b_, &pb));
    EXPECT_EQ(Reports(), (std::vector<uint16_t>{0, 0}));
    EXPECT_TRUE(Qx_ServiceLocation_IsGpsOn());
    EXPECT_TRUE(Qx_ServiceLocation_Unsubscribe(a_, kqx_location_position));
    EXPECT_EQ(Reports(), std::vector<uint16_t>{});
    EXPECT_TRUE(Qx_ServiceLocation_IsGpsOn());
    EXPECT_TRUE(Qx_ServiceLocation_Unsubscribe(b_, kqx_location_position));
    EXPECT_EQ(Reports(), std::vector<uint16_t>{1});
    EXPECT_FALSE(Qx_ServiceLocation_IsGpsOn());
    // The subscription is already gone, so there is nothing to remove.
    EXPECT_FALSE(Qx_ServiceLocation_Unsubscribe(b_, kqx_location_position));
    // A distance subscription (mode 3) is no GPS user.
    ASSERT_TRUE(Qx_ServiceLocation_SubscribeDistance(0, 0, a_));
    EXPECT_EQ(Reports(), std::vector<uint16_t>{});
    EXPECT_FALSE(Qx_ServiceLocation_IsGpsOn());
}

// With a 5 s minimum interval, the fix at 5 s is sent, the one at 6 s is held back as only 1 s has
// passed, and the one at 10 s is sent again.
TEST_F(Location, MinimumIntervalHoldsBackFixesBetweenMessages) {
    tQxLocationCoordinates position = {};
    ASSERT_TRUE(Qx_ServiceLocation_SubscribePosition(1, 5, 0, a_, &position));
    FakeClock_AdvanceMs(5000);
    const tQxGpsFix fix = Fix(1);
    Qx_ServiceLocation_OnGpsFix(&fix);
    FakeClock_AdvanceMs(1000);
    Qx_ServiceLocation_OnGpsFix(&fix);
    std::vector<QxTestMsg> sent = QxTest_Drain(a_);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, kqx_msg_location);
    EXPECT_EQ(sent[0].subtype, kqx_location_position);
    // The message carries the buffer's address, not the coordinates. The service writes into the
    // caller's memory, which must stay valid as long as fixes can arrive for the subscription.
    EXPECT_EQ(sent[0].As<uint64_t>(), reinterpret_cast<uintptr_t>(&position)) << "the message names the buffer";
    EXPECT_EQ(position.latitude.degrees, 48);
    EXPECT_EQ(position.longitude.south_or_west, 1);
    EXPECT_EQ(position.longitude.minutes_q14, 30u * 16384);
    FakeClock_AdvanceMs(4000);
    Qx_ServiceLocation_OnGpsFix(&fix);
    EXPECT_EQ(QxTest_Drain(a_).size(), 1u);
    // A fix without a fix status serves nobody.
    FakeClock_AdvanceMs(10000);
    // The 10 s step is past the 5 s interval, so only the status of 0 can be what holds this fix
    // back.
    const tQxGpsFix no_fix = Fix(0);
    Qx_ServiceLocation_OnGpsFix(&no_fix);
    EXPECT_EQ(QxTest_Drain(a_).size(), 0u);
}

TEST_F(Location, SnapshotAndValuesOfAFix) {
    tQxLocationPosition snapshot = {};
    const bool had_position = Qx_ServiceLocation_GetPosition(&snapshot) == kqx_ok;
    (void)had_position;
    tQxLocationCoordinates position = {};
    ASSERT_TRUE(Qx_ServiceLocation_SubscribePosition(1, 0, 0, a_, &position));
    const tQxGpsFix fix = Fix(1, 128);  // one knot
    Qx_ServiceLocation_OnGpsFix(&fix);
    ASSERT_EQ(Qx_ServiceLocation_GetPosition(&snapshot), kqx_ok);
    // One knot is 0.514444 m/s; times 128 that is 65.85, rounded to 66.
    EXPECT_EQ(snapshot.speed_q7, 66);
    // The 3456 ms are split: 3 s go into the time of day, 36123 in all, and 456 stay as
    // milliseconds.
    EXPECT_EQ(snapshot.time_of_day, 10u * 3600 + 2 * 60 + 3);
    EXPECT_EQ(snapshot.milliseconds, 456);
    double speed = 0;
    ASSERT_TRUE(Qx_ServiceLocation_GetSpeedValue(&speed));
    // Computed from the fix's own speed: 66 / 128 would give 0.5156, outside this tolerance.
    EXPECT_NEAR(speed, 0.514444, 1e-6);
    double altitude = 0;
    ASSERT_TRUE(Qx_ServiceLocation_GetAltitudeValue(&altitude));
    EXPECT_DOUBLE_EQ(altitude, 35.0);
    double latitude = 0;
    double longitude = 0;
    uint32_t stamp = 0;
    ASSERT_TRUE(Qx_ServiceLocation_GetDegrees(&stamp, &latitude, &longitude));
    EXPECT_EQ(stamp, 1000u);
    EXPECT_NEAR(latitude, 48 + 8 / 60.0, 1e-9);
    // The west flag makes the value negative: -2.5 degrees.
    EXPECT_NEAR(longitude, -(2 + 30 / 60.0), 1e-9);
    uint8_t status = 9;
    ASSERT_TRUE(Qxpub_Location_GetGpsStatus(&status));
    EXPECT_EQ(status, 1);
    // The last user leaving forgets the position and, through the stop report,
    // records the fix again with status 0.
    ASSERT_TRUE(Qx_ServiceLocation_Unsubscribe(a_, kqx_location_position));
    EXPECT_EQ(Qx_ServiceLocation_GetPosition(&snapshot), kqx_object_unavailable);
    ASSERT_TRUE(Qxpub_Location_GetGpsStatus(&status));
    EXPECT_EQ(status, 0);
    int32_t raw = 0;
    EXPECT_FALSE(Qx_ServiceLocation_GetSpeed(&raw)) << "no values while the status is 0";
}

TEST_F(Location, StatusSubscribersHearEachChangeOnce) {
    // Starts at a value that the test never sends, so each write to the buffer shows.
    uint8_t status = 7;
    ASSERT_TRUE(Qx_ServiceLocation_SubscribeGpsStatus(a_, &status));
    EXPECT_EQ(Reports(), std::vector<uint16_t>{0}) << "a status subscriber is a GPS user";
    const tQxGpsFix fix = Fix(1);
    Qx_ServiceLocation_OnGpsFix(&fix);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(QxTest_Drain(a_).size(), 1u);
    // The fix set the status to 1, so this 0 is a change and is sent; the same 0 once more below
    // is none and sends nothing.
    Qx_ServiceLocation_OnGpsStatus(0);
    std::vector<QxTestMsg> sent = QxTest_Drain(a_);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].subtype, kqx_location_gps_status);
    EXPECT_EQ(status, 0);
    Qx_ServiceLocation_OnGpsStatus(0);
    EXPECT_EQ(QxTest_Drain(a_).size(), 0u);
    // The status is delivered through the buffer, so a subscription without one is refused.
    EXPECT_FALSE(Qx_ServiceLocation_SubscribeGpsStatus(a_, nullptr));
}

// The slots are shared by all queues and kinds of subscription: with a_ and b_ filling them in
// turn, neither a position nor a distance subscription gets in.
TEST_F(Location, ASixthSubscriptionFindsNoSlot) {
    tQxLocationCoordinates positions[QX_LOCATION_SLOTS + 1] = {};
    for (uint32_t i = 0; i < QX_LOCATION_SLOTS; ++i) {
        ASSERT_TRUE(Qx_ServiceLocation_SubscribePosition(2, 0, 0, i % 2 ? a_ : b_, &positions[i])) << i;
    }
    EXPECT_FALSE(Qx_ServiceLocation_SubscribePosition(2, 0, 0, a_, &positions[QX_LOCATION_SLOTS]));
    EXPECT_FALSE(Qx_ServiceLocation_SubscribeDistance(0, 0, a_));
    EXPECT_TRUE(Qx_ServiceLocation_UnsubscribeAll(a_));
    EXPECT_TRUE(Qx_ServiceLocation_SubscribeDistance(0, 0, a_)) << "the freed slots are taken again";
    EXPECT_TRUE(Qx_ServiceLocation_UnsubscribeAll(b_));
    // Five starts, one for each accepted position subscription and none for the refused one.
    // Removing a_'s subscriptions sends no stop, because b_ still has some; the distance
    // subscription left at the end is no GPS user, so b_ leaving stops the GPS.
    EXPECT_EQ(Reports(), (std::vector<uint16_t>{0, 0, 0, 0, 0, 1}));
}

TEST_F(Location, StatusChangesRaceTheLastUnsubscribeWithoutDeadlock) {
    std::mutex m;
    std::condition_variable cv;
    int finished = 0;
    std::atomic<bool> stop{false};
    std::thread status_thread([&] {
        for (int i = 0; !stop.load(); ++i) {
            // Alternates 0 and 1, so that nearly every call is a real change and takes the
            // notifying path.
            Qx_ServiceLocation_OnGpsStatus(i & 1);
        }
        std::lock_guard<std::mutex> lock(m);
        ++finished;
        cv.notify_all();
    });
    std::thread subscriber_thread([&] {
        tQxLocationCoordinates position = {};
        // This is the only subscriber, so each round starts the GPS and closes it again while the
        // other thread reports changes.
        for (int i = 0; i < 300; ++i) {
            Qx_ServiceLocation_SubscribePosition(1, 0, 0, a_, &position);
            Qx_ServiceLocation_Unsubscribe(a_, kqx_location_position);
        }
        // Set before this thread counts itself finished, as the status thread loops until it sees
        // the flag.
        stop.store(true);
        std::lock_guard<std::mutex> lock(m);
        ++finished;
        cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(m);
    // Waits with a limit instead of joining at once, since a join on a blocked thread would never
    // return.
    if (!cv.wait_for(lock, std::chrono::seconds(60), [&] { return finished == 2; })) {
        ADD_FAILURE() << "the status path and the close step deadlocked";
        // Blocked threads can be neither joined nor destroyed while joinable, so the process ends
        // here without running destructors.
        std::_Exit(1);
    }
    lock.unlock();
    status_thread.join();
    subscriber_thread.join();
}
