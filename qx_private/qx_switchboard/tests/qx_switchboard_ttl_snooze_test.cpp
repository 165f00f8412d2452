/*
 * Tests how stored notification records expire, send replies, launch apps and snooze, judged from
 * the record files, the section cache, the popup messages and the reference counts. A typical test
 * stores a hand-built record, sends an event or moves the fake clock, calls the timer handler
 * itself, and pumps the queued work before looking at the outcome. PopupMessages takes out what
 * was posted so far, so a bare call before a step keeps older messages out of the next check. Both
 * fixtures build on SwbTest, and the endpoint one also logs the length of outgoing data.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>
#include <pb_decode.h>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "qx_private/qx_switchboard/qx_switchboard_data_access.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_switchboard/qx_switchboard_endpoints.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_router.h"
#include "qx_private/qx_switchboard/qx_switchboard_snooze.h"
#include "qx_private/qx_switchboard/qx_switchboard_ttl.h"
#include "qx_private/qx_switchboard/qx_switchboard_util.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"
#include "qx_private/qx_switchboard/tests/qx_switchboard_fixture.h"
#include "tests/support/fake_clock.h"

using namespace swbtest;

namespace {
// Guards the appends to both g_sends and g_asserts, whose hooks are called from the code under
// test rather than from the test body.
std::mutex g_sends_lock;
std::vector<uint32_t> g_sends;
// Keeps only the length of each piece, in sending order, which is enough to tell how a response
// was split.
void RecordSend(const void* data, uint32_t length) {
    std::lock_guard<std::mutex> lock(g_sends_lock);
    g_sends.push_back(length);
}

// Uses a section type lookup as a presence check: the type itself is thrown away and only the
// status counts.
bool InCache(uint32_t section_id) {
    uint32_t type = 0;
    return Qx_Switchboard_DataAccess_GetSectionType(section_id, &type) == kqx_ok;
}

// Runs the record validator over the file as it stands on disk, in the namespace taken from the
// id. The stream reads straight from bytes, so that string has to live until the validator
// returns.
eQxStatus ValidateFile(uint32_t id) {
    std::string bytes = ReadFile(RecordPath(id));
    pb_istream_t s = pb_istream_from_buffer(reinterpret_cast<const pb_byte_t*>(bytes.data()), bytes.size());
    return Qx_Switchboard_Util_ValidateRecord(Qx_Swb_Namespace(id), &s, nullptr);
}
}  // namespace

class SwbTtl : public SwbTest {};

TEST_F(SwbTtl, NinetySecondTimeToLiveDeletesAndAnnounces) {
    const uint32_t R = kPhone | 100;
    ASSERT_EQ(kqx_ok, Store(R, Record(R, {Section(R + 1, 33, Ttl(2, kStart + 90))}, {Section(R + 2, 36, "")})));
    // The expiry is compared as 32-bit milliseconds, hence the cast of the product: the record's
    // limit is in seconds, and kStart + 90 has to be cut to the timer's width in the same way.
    EXPECT_EQ(static_cast<uint32_t>((kStart + 90) * 1000), Qx_Vos_TimerGetExpiryMs(Qx_Switchboard_Ttl_GetTimer()));
    // Empties the messages caused by storing the record, so the single message counted below can
    // only come from the deletion.
    PopupMessages();
    FakeClock_AdvanceMs(90000);
    // The clock now stands exactly on the expiry second, so this also shows that a record goes at
    // its limit and not one second later.
    Qx_Switchboard_Ttl_HandleTimer(13, 122, 0, nullptr);
    Pump();
    EXPECT_EQ("<missing>", ReadFile(RecordPath(R)));
    auto msgs = PopupMessages();
    ASSERT_EQ(1u, msgs.size());
    EXPECT_EQ(2, msgs[0].subtype);
    EXPECT_EQ(R, msgs[0].As<uint32_t>(0));
}

TEST_F(SwbTtl, UnreadableSectionDoesNotStopTheSweep) {
    const uint32_t Bad = kPhone | 100;
    const uint32_t Old = kPhone | 200;
    std::string bad = Record(Bad, {Section(Bad + 1, 33, Ttl(1, kStart + 1000))}, {});
    ASSERT_EQ(kqx_ok, Store(Bad, bad));
    ASSERT_EQ(kqx_ok, Store(Old, Record(Old, {Section(Old + 1, 33, Ttl(2, kStart + 50))}, {})));
    // Spoil the first record's TTL body after admission: its kind key gets wire type 7.
    std::string body = Ttl(1, kStart + 1000);
    // Finds where the TTL body starts inside the record, which is also its offset in the file,
    // since the record was stored as these same bytes.
    size_t at = bad.find(body);
    ASSERT_NE(std::string::npos, at);
    // 0x0F is (1 << 3) | 7, field 1 with a wire type that protobuf does not define, so decoding
    // stops at the first byte of the body.
    const char spoiled = 0x0F;
    // One byte replaces one byte, so the lengths around the body still add up and only the body
    // itself becomes unreadable.
    ASSERT_EQ(kqx_ok, Qx_Switchboard_RecordStore_WriteRecord(Bad, static_cast<int64_t>(at), SEEK_SET, &spoiled, 1));
    // At kStart + 60 the second record (limit + 50) is due, while the spoiled one (limit + 1000)
    // would not be even if it could be read. Its file must therefore survive, and the sweep must
    // get past it to reach the other.
    FakeClock_AdvanceMs(60000);
    EXPECT_EQ(kqx_ok, Qx_Switchboard_Ttl_ExpireRecords());
    EXPECT_EQ("<missing>", ReadFile(RecordPath(Old)));
    EXPECT_NE("<missing>", ReadFile(RecordPath(Bad)));
}

// Both records expire at kStart + 500, so only the third Ttl argument separates them: 1 for B and
// the default for A. A has the smaller id and was stored first, so choosing by either of those
// would remove the wrong record. The clock is not moved, as eviction does not wait for a record to
// be due.
TEST_F(SwbTtl, EqualExpiryEvictsTheSmallerPriorityFirst) {
    const uint32_t A = kPhone | 100;
    const uint32_t B = kPhone | 200;
    ASSERT_EQ(kqx_ok, Store(A, Record(A, {Section(A + 1, 33, Ttl(2, kStart + 500))}, {})));
    ASSERT_EQ(kqx_ok, Store(B, Record(B, {Section(B + 1, 33, Ttl(2, kStart + 500, 1))}, {})));
    ASSERT_EQ(kqx_ok, Qx_Switchboard_Ttl_EvictOldest());
    EXPECT_EQ("<missing>", ReadFile(RecordPath(B)));
    EXPECT_NE("<missing>", ReadFile(RecordPath(A)));
}

class SwbEndpoints : public SwbTest {
protected:
    void SetUp() override {
        SwbTest::SetUp();
        // The log is global and outlives a test, so lengths left by an earlier one have to go
        // before the observer is installed.
        g_sends.clear();
        Qx_Swb_SetSendObserver(RecordSend);
    }
    void TearDown() override {
        // The observer is taken out before the base fixture shuts down, so nothing sent during
        // that shutdown is logged.
        Qx_Swb_SetSendObserver(nullptr);
        SwbTest::TearDown();
    }
};

TEST_F(SwbEndpoints, ResponseOf250BytesGoesOutAs200Then50AndItsFailureEventsAreRouted) {
    const uint32_t R = kPhone | 100;
    // Field 1 of the response body holds the reply bytes and field 2 an event to route if sending
    // fails.
    std::string body = LenField(1, std::string(250, 'r')) + LenField(2, Event(48, 77));
    ASSERT_EQ(kqx_ok, Store(R, Record(R, {}, {Section(R + 1, 35, body)})));
    PopupMessages();
    ASSERT_EQ(kqx_ok, Qx_Switchboard_Router_SendEvent(R, 49, R + 1));
    Pump();
    // 250 bytes leave as a full piece of 200 and the remaining 50, in that order.
    EXPECT_EQ((std::vector<uint32_t>{200, 50}), g_sends);
    auto msgs = PopupMessages();
    ASSERT_EQ(1u, msgs.size()) << "the phone link never answers here, so the failure event goes out";
    // The payload words at byte offsets 4 and 8 are the event id and its context, so Event(48, 77)
    // must arrive as 48 and 77.
    EXPECT_EQ(48u, msgs[0].As<uint32_t>(4));
    EXPECT_EQ(77u, msgs[0].As<uint32_t>(8));
    // The failure path has to give back the record reference as well; a count left above 0 would
    // show a leaked one.
    EXPECT_EQ(0, RefCount(R));
}

TEST_F(SwbEndpoints, TypedReplyTooLongIsNotSent) {
    const uint32_t R = kPhone | 100;
    ASSERT_EQ(kqx_ok, Store(R, Record(R, {}, {Section(R + 1, 35, LenField(1, std::string(1990, 'p')))})));
    std::string text(20, 't');
    // The typed text is added to the stored 1990 bytes: 20 more make 2010, which is refused before
    // anything is sent, while 2 more make 1992, which goes out. Both calls return kqx_error, so
    // only g_sends tells a refusal from a failed link.
    EXPECT_EQ(kqx_error, Qx_Switchboard_Endpoint_SendResponseMessage(R + 1, text.c_str(), text.size()));
    EXPECT_TRUE(g_sends.empty());
    EXPECT_EQ(kqx_error, Qx_Switchboard_Endpoint_SendResponseMessage(R + 1, "ok", 2)) << "sent, phone link fails";
    EXPECT_EQ((std::vector<uint32_t>{1992}), g_sends);
    EXPECT_EQ(0, RefCount(R));
}

TEST_F(SwbEndpoints, AppLaunchOnTheWrongTypeGives7AndReleases) {
    const uint32_t R = kPhone | 100;
    ASSERT_EQ(kqx_ok, Store(R, Record(R, {}, {Section(R + 1, 36, "")})));
    // The handler is called directly here, so the test takes the reference in the router's name.
    // The count of 0 afterwards shows that the handler releases it even when it turns the section
    // down.
    ASSERT_EQ(kqx_ok, Qx_Switchboard_RecordStore_TakeReference(R, kqx_swb_client_router));
    tQxSwbEndpointMsg msg = {R, 56, R + 1};
    EXPECT_EQ(kqx_object_unavailable, Qx_Switchboard_EndpointAppLaunch_Handle(&msg));
    EXPECT_EQ(0, RefCount(R));
}

TEST_F(SwbEndpoints, SnoozeRewritesHidesAndRestores) {
    const uint32_t R = kPhone | 100;
    const uint32_t Z = R + 2;
    // The scheduler section has kind 0 and an event aimed at section R + 3. The snooze section has
    // an interval of 300 seconds in field 2 and 3 remaining snoozes in field 3. The bytes are kept
    // to compare with the rewritten file.
    std::string bytes =
        Record(R, {Section(R + 1, 32, Scheduler(0, {Event(48, R + 3)}))},
               {Section(Z, 40, VarintField(1, 9) + VarintField(2, 300) + VarintField(3, 3)), Section(R + 3, 34, "")});
    ASSERT_EQ(kqx_ok, Store(R, bytes));
    EXPECT_TRUE(Qx_Switchboard_SnoozeAvailable(Z));
    PopupMessages();
    ASSERT_EQ(kqx_ok, Qx_Switchboard_Router_SendEvent(R, 58, Z));
    Pump();
    EXPECT_FALSE(InCache(Z)) << "hidden while snoozed";
    std::string after = ReadFile(RecordPath(R));
    // The count is rewritten in place: 3 and 2 both take one varint byte, so the record keeps its
    // length and fields 1 and 2 stay as they were.
    EXPECT_EQ(bytes.size(), after.size());
    EXPECT_NE(std::string::npos, after.find(VarintField(1, 9) + VarintField(2, 300) + VarintField(3, 2)));
    EXPECT_EQ(kqx_ok, ValidateFile(R));
    EXPECT_EQ(static_cast<uint32_t>((kStart + 300) * 1000),
              Qx_Vos_TimerGetExpiryMs(Qx_Switchboard_EndpointSnooze_GetTimer()));
    PopupMessages();
    FakeClock_AdvanceMs(300000);
    Qx_Switchboard_EndpointSnooze_HandleTimer(13, 117, 0, 0);
    Pump();
    EXPECT_TRUE(InCache(Z)) << "back after the interval";
    auto msgs = PopupMessages();
    // Further messages may follow the first, so only a lower bound is checked before looking at
    // msgs[0].
    ASSERT_GE(msgs.size(), 1u);
    EXPECT_EQ(1, msgs[0].subtype) << "its kind 0 schedule shows the popup again";
    EXPECT_EQ(48u, msgs[0].As<uint32_t>(4));
    // Two more snoozes reuse the slot and count down to 0, then snoozing is refused.
    for (uint32_t left : {1u, 0u}) {
        ASSERT_EQ(kqx_ok, Qx_Switchboard_Router_SendEvent(R, 58, Z));
        Pump();
        after = ReadFile(RecordPath(R));
        EXPECT_EQ(bytes.size(), after.size());
        EXPECT_EQ(kqx_ok, ValidateFile(R)) << left;
        FakeClock_AdvanceMs(300000);
        Qx_Switchboard_EndpointSnooze_HandleTimer(13, 117, 0, 0);
        Pump();
    }
    EXPECT_FALSE(Qx_Switchboard_SnoozeAvailable(Z));
    std::string before = ReadFile(RecordPath(R));
    // With the count at 0 the handler is called directly and must refuse without side effects: the
    // file stays the same byte for byte and the section stays visible.
    tQxSwbEndpointMsg msg = {0, 58, Z};
    EXPECT_EQ(kqx_error, Qx_Switchboard_EndpointSnooze_Handle(&msg));
    EXPECT_EQ(before, ReadFile(RecordPath(R)));
    EXPECT_TRUE(InCache(Z));
    PopupMessages();
    EXPECT_EQ(0, RefCount(R));
}

std::vector<std::string> g_asserts;
void KeepAssert(const char* line) {
    std::lock_guard<std::mutex> lock(g_sends_lock);
    // Copies the text, so the entry does not depend on the pointer staying valid after the call.
    g_asserts.emplace_back(line);
}

// A snoozed record's sections are already out of the section cache: deleting
// it then is no inconsistency of the cache, and it never comes back, removed
// at once, or (deleting all, which holds a reference on each record while it
// visits it) by the clean-up that follows.
TEST_F(SwbEndpoints, DeletingASnoozedRecordIsCleanAndItDoesNotReturn) {
    const struct {
        const char* what;
        // The lambdas in the table capture nothing, which is what lets them convert to this plain
        // function pointer. The delete-all case ignores the id it is given.
        eQxStatus (*remove)(uint32_t id);
    } cases[] = {
        {"delete one",
         [](uint32_t id) {
             return Qx_Switchboard_RecordStore_DeleteRecord(id, kqx_swb_client_endpoint_record_delete);
         }},
        {"delete all",
         [](uint32_t) { return Qx_Switchboard_RecordStore_DeleteAllRecords(kqx_swb_client_endpoint_record_delete); }},
    };
    const uint32_t R = kPhone | 100;
    const uint32_t Z = R + 2;
    for (const auto& c : cases) {
        ASSERT_EQ(kqx_ok, Store(R, Record(R, {Section(R + 1, 32, Scheduler(0, {Event(48, R + 3)}))},
                                          {Section(Z, 40, VarintField(1, 9) + VarintField(2, 300) + VarintField(3, 3)),
                                           Section(R + 3, 34, "")})));
        Pump();
        PopupMessages();
        ASSERT_EQ(kqx_ok, Qx_Switchboard_Router_SendEvent(R, 58, Z));
        Pump();
        ASSERT_FALSE(InCache(Z)) << c.what;
        PopupMessages();
        // Cleared right before the sink goes in, so the list holds only what the removal and its
        // clean-up report.
        g_asserts.clear();
        Qx_DebugLog_SetAssertSink(KeepAssert);
        EXPECT_EQ(kqx_ok, c.remove(R)) << c.what;
        Pump();
        Qx_DebugLog_SetAssertSink(nullptr);
        // The streamed text is evaluated only when the expectation fails, and the list then has at
        // least one entry, so front() is never called on an empty vector.
        EXPECT_TRUE(g_asserts.empty()) << c.what << ": " << g_asserts.front();
        EXPECT_EQ("<missing>", ReadFile(RecordPath(R))) << c.what << ": the record file is gone";
        EXPECT_EQ(nullptr, Qx_Switchboard_EndpointSnooze_GetFirst()) << c.what;
        PopupMessages();  // the router's word of the removal
        // Runs past the end of the 300 second interval, the moment at which a snooze entry left
        // behind would bring the section and its popup back.
        FakeClock_AdvanceMs(300000);
        Qx_Switchboard_EndpointSnooze_HandleTimer(13, 117, 0, 0);
        Pump();
        EXPECT_FALSE(InCache(Z)) << c.what;
        EXPECT_TRUE(PopupMessages().empty()) << c.what << ": no popup of a deleted record";
    }
}

// Changes that rebuild the section cache from every record (a delete of more
// than one record, a rescan) leave a snoozed record out of it until its snooze
// ends.
TEST_F(SwbEndpoints, ASnoozedRecordStaysHiddenThroughACacheRebuild) {
    const uint32_t R = kPhone | 100;
    const uint32_t Z = R + 2;
    const uint32_t A = kPhone | 200;
    const uint32_t B = kPhone | 300;
    const struct {
        const char* what;
        void (*rebuild)();
    } cases[] = {
        {"two others deleted at once",
         [] {
             // A and B are read here only as constant values, so the lambda needs no capture and
             // can still become a function pointer.
             const uint32_t ids[] = {A, B};
             EXPECT_EQ(kqx_ok, Qx_Switchboard_RecordStore_DeleteRecords(ids, 2, kqx_swb_client_endpoint_record_delete));
         }},
        {"rescan", [] { Qx_Switchboard_NotifyRecordStoreChange(kqx_swb_change_rescan, 0); }},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(kqx_ok, Store(R, Record(R, {Section(R + 1, 32, Scheduler(0, {Event(48, R + 3)}))},
                                          {Section(Z, 40, VarintField(1, 9) + VarintField(2, 300) + VarintField(3, 3)),
                                           Section(R + 3, 34, "")})));
        ASSERT_EQ(kqx_ok, Store(A, Record(A, {}, {Section(A + 1, 34, "")})));
        ASSERT_EQ(kqx_ok, Store(B, Record(B, {}, {Section(B + 1, 34, "")})));
        Pump();
        ASSERT_EQ(kqx_ok, Qx_Switchboard_Router_SendEvent(R, 58, Z));
        Pump();
        ASSERT_FALSE(InCache(Z)) << c.what;
        c.rebuild();
        Pump();
        EXPECT_FALSE(InCache(Z)) << c.what << ": back before its snooze ended";
        // R + 3 is an ordinary section of the same record: a snooze hides the whole record and not
        // just its snooze section.
        EXPECT_FALSE(InCache(R + 3)) << c.what << ": back before its snooze ended";
        PopupMessages();
        FakeClock_AdvanceMs(300000);
        Qx_Switchboard_EndpointSnooze_HandleTimer(13, 117, 0, 0);
        Pump();
        EXPECT_TRUE(InCache(Z)) << c.what << ": back after the interval";
        PopupMessages();
        // Clears all records, since the rescan case leaves A and B behind and each round stores
        // the same three ids again.
        EXPECT_EQ(kqx_ok, Qx_Switchboard_RecordStore_DeleteAllRecords(kqx_swb_client_endpoint_record_delete));
        Pump();
        PopupMessages();
    }
}

TEST_F(SwbEndpoints, SnoozeWithoutACountCannotBeSnoozed) {
    const uint32_t R = kPhone | 100;
    // Field 3, the remaining count, is absent; that has to count as no snoozes left and not as
    // unlimited ones.
    ASSERT_EQ(kqx_ok, Store(R, Record(R, {}, {Section(R + 1, 40, VarintField(2, 300))})));
    EXPECT_FALSE(Qx_Switchboard_SnoozeAvailable(R + 1));
    tQxSwbEndpointMsg msg = {0, 58, R + 1};
    EXPECT_EQ(kqx_error, Qx_Switchboard_EndpointSnooze_Handle(&msg));
    EXPECT_TRUE(InCache(R + 1));
}

TEST_F(SwbEndpoints, SnoozeCountShrinkingAByteKeepsTheRecordsLength) {
    const uint32_t R = kPhone | 100;
    const uint32_t Z = R + 1;
    // A second section follows the snooze body, so a rewrite that made the count shorter would
    // shift it and break the enclosing lengths.
    std::string bytes = Record(
        R, {}, {Section(Z, 40, VarintField(2, 60) + VarintField(3, 128)), Section(R + 2, 36, LenField(5, "after"))});
    ASSERT_EQ(kqx_ok, Store(R, bytes));
    ASSERT_EQ(kqx_ok, Qx_Switchboard_Router_SendEvent(R, 58, Z));
    Pump();
    std::string after = ReadFile(RecordPath(R));
    ASSERT_EQ(bytes.size(), after.size());
    // 127 in two bytes (0xFF 0x00) where 128 was (0x80 0x01).
    EXPECT_NE(std::string::npos, after.find(VarintField(2, 60) + Key(3, 0) + "\xFF" + std::string(1, '\0')));
    EXPECT_EQ(kqx_ok, ValidateFile(R));
    FakeClock_AdvanceMs(60000);
    Qx_Switchboard_EndpointSnooze_HandleTimer(13, 117, 0, 0);
    Pump();
    EXPECT_TRUE(InCache(R + 2)) << "the section after the snooze body is read as before";
}

TEST_F(SwbEndpoints, AppLaunchRoutesItsLastFailureEventAndCapacitiesHold) {
    struct Case {
        const char* what;
        std::string target;
        bool decodes;
    };
    const Case cases[] = {
        {"uuid of 16 and name of 31", LenField(1, std::string(16, 'u')) + LenField(2, std::string(31, 'n')), true},
        {"name of 32 bytes", LenField(2, std::string(32, 'n')), false},
        {"uuid of 17 bytes", LenField(1, std::string(17, 'u')), false},
    };
    uint32_t R = kPhone | 100;
    for (const Case& c : cases) {
        // Two failure events are written to the same field with contexts 1 and 2; the later one
        // wins, as for any protobuf field that is not repeated.
        std::string body = LenField(1, c.target) + LenField(2, Event(48, 1)) + LenField(2, Event(48, 2));
        ASSERT_EQ(kqx_ok, Store(R, Record(R, {}, {Section(R + 1, 38, body)}))) << c.what;
        PopupMessages();
        ASSERT_EQ(kqx_ok, Qx_Switchboard_Router_SendEvent(R, 56, R + 1));
        Pump();
        auto msgs = PopupMessages();
        if (c.decodes) {
            ASSERT_EQ(1u, msgs.size()) << c.what;
            EXPECT_EQ(2u, msgs[0].As<uint32_t>(8)) << "only the last failure event: " << c.what;
        } else {
            // A target that does not decode stops the handling altogether, so not even the failure
            // event is routed.
            EXPECT_TRUE(msgs.empty()) << c.what;
        }
        EXPECT_EQ(0, RefCount(R)) << c.what;
        // Moves to a fresh record id, since the record of the previous case is still stored.
        R += 100;
    }
}
