/*
 * Creates local notification and call records and checks each result from three sides: the type of
 * each section, the messages on the popup queue and the stored bytes. A create call hands back a
 * record id, and the sections sit at small fixed offsets above it, so the tests look up r + 1 and
 * onward. The stored bytes go through protoc without a schema, so the expectations name field
 * numbers and not field names.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "qx_private/qx_switchboard/qx_switchboard_data_access.h"
#include "qx_private/qx_switchboard/qx_switchboard_local_record.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_util.h"
#include "qx_private/qx_switchboard/tests/qx_switchboard_fixture.h"
#include "tests/support/qx_test_dirs.h"

using namespace swbtest;

namespace {
// A failed lookup becomes 0, so expecting 0 means that the id has no section.
uint32_t TypeOf(uint32_t section_id) {
    uint32_t type = 0;
    return Qx_Switchboard_DataAccess_GetSectionType(section_id, &type) == kqx_ok ? type : 0;
}

// The record as protoc's own decoder reads it, without a schema.
std::string DecodeRaw(uint32_t id) {
    std::string bytes = ReadFile(RecordPath(id));
    std::string path = QxTest_MakeTempDir("raw") + "/record.bin";
    // The stream is a temporary: it is closed and flushed at the end of this statement, before the
    // shell opens the file for protoc.
    std::ofstream(path, std::ios::binary) << bytes;
    std::string out;
    FILE* p = popen(("protoc --decode_raw < " + path).c_str(), "r");
    if (p == nullptr) {
        return "<no protoc>";
    }
    char buf[512];
    while (fgets(buf, sizeof(buf), p) != nullptr) {
        out += buf;
    }
    // On a nonzero exit the marker goes in front of the output read so far, so a failing
    // expectation prints both.
    return pclose(p) == 0 ? out : "<protoc failed>\n" + out;
}

// The length leaves out the terminator: T("No") has length 2.
tQxSwbText T(const char* s) { return {static_cast<uint16_t>(strlen(s)), s}; }
}  // namespace

class SwbLocal : public SwbTest {};

TEST_F(SwbLocal, NotificationRecordHasThePartsSectionsAndShowsItsPopup) {
    tQxSwbLocalNotif d = {};
    d.ttl_seconds = 600;
    d.phone_uid = 0x1234;
    d.show_popup = 1;
    d.negative_label = T("No");
    d.title = T("Title");
    d.message = T("Body");
    uint32_t r = 0;
    ASSERT_EQ(kqx_ok, Qx_Switchboard_CreateLocalRecord(&d, &r));
    EXPECT_EQ(QX_SWB_NAMESPACE_LOCAL, r >> 30);
    EXPECT_EQ(32u, TypeOf(r + 1));
    EXPECT_EQ(33u, TypeOf(r + 2));
    EXPECT_EQ(34u, TypeOf(r + 3));
    // Offset 4 stays empty in a notification; the call record in the next test has a type 32
    // section there.
    EXPECT_EQ(0u, TypeOf(r + 4));
    EXPECT_EQ(36u, TypeOf(r + 5));
    EXPECT_EQ(37u, TypeOf(r + 6));
    EXPECT_EQ(0u, TypeOf(r + 7)) << "no app launch without has_app";
    auto msgs = PopupMessages();
    ASSERT_GE(msgs.size(), 1u);
    // The popup comes first in the queue: event 48, with the type 34 section r + 3 as its context.
    EXPECT_EQ(48u, msgs[0].As<uint32_t>(4));
    EXPECT_EQ(r + 3, msgs[0].As<uint32_t>(8));

    std::string raw = DecodeRaw(r);
    EXPECT_EQ(std::string::npos, raw.find("<protoc")) << raw;
    EXPECT_NE(std::string::npos, raw.find("2: \"0.4.7\"")) << raw;
    EXPECT_NE(std::string::npos, raw.find("5: \"Title\"")) << raw;
    EXPECT_NE(std::string::npos, raw.find("6: \"Body\"")) << raw;
    // The dismiss list carries {51, uid}: no actions but a negative label.
    EXPECT_NE(std::string::npos, raw.find("1: 51\n")) << raw;
    // The expiry is stored as an absolute time in seconds, the start time plus the 600 of
    // ttl_seconds.
    EXPECT_NE(std::string::npos, raw.find("3: " + std::to_string(kStart + 600) + "\n")) << raw;
}

TEST_F(SwbLocal, WithoutPopupNothingIsRoutedAndCallsDeleteThemselves) {
    tQxSwbLocalNotif d = {};
    d.ttl_seconds = 30;
    d.title = T("Caller");
    uint32_t r = 0;
    ASSERT_EQ(kqx_ok, Qx_Switchboard_CreateLocalCallRecord(&d, &r));
    EXPECT_TRUE(PopupMessages().size() == 1u) << "only the addition notice";
    EXPECT_EQ(32u, TypeOf(r + 4));
    std::string raw = DecodeRaw(r);
    // Here the 30 seconds appear as a duration in milliseconds, not as an absolute time.
    EXPECT_NE(std::string::npos, raw.find("3: 30000")) << raw;
    EXPECT_EQ(std::string::npos, raw.find("1: 52\n")) << "no answer events without both actions";
}

TEST_F(SwbLocal, TooLongForOneThousandBytesGives4) {
    // The message takes 990 bytes by itself, so the other fields push the record past one
    // thousand.
    std::string big(990, 'm');
    tQxSwbLocalNotif d = {};
    d.ttl_seconds = 30;
    d.message = {static_cast<uint16_t>(big.size()), big.c_str()};
    uint32_t r = 0;
    EXPECT_EQ(kqx_not_found_handle, Qx_Switchboard_CreateLocalRecord(&d, &r));
    // The id is handed out even though creation fails, and no file remains under it.
    EXPECT_NE(0u, r);
    EXPECT_EQ("<missing>", ReadFile(RecordPath(r)));
    EXPECT_EQ(kqx_invalid_param, Qx_Switchboard_CreateLocalRecord(nullptr, &r));
}

TEST_F(SwbLocal, CreationsFromTwoThreadsTakeTurns) {
    std::vector<uint32_t> ids[2];
    auto make = [](std::vector<uint32_t>* out) {
        for (int i = 0; i < 5; ++i) {
            tQxSwbLocalNotif d = {};
            d.ttl_seconds = 600;
            d.title = T("Thread");
            uint32_t r = 0;
            // Failures are just not collected here; the size checks after the joins catch them.
            // Each thread fills its own vector, so the test needs no lock.
            if (Qx_Switchboard_CreateLocalRecord(&d, &r) == kqx_ok) {
                out->push_back(r);
            }
        }
    };
    std::thread a(make, &ids[0]);
    std::thread b(make, &ids[1]);
    a.join();
    b.join();
    ASSERT_EQ(5u, ids[0].size());
    ASSERT_EQ(5u, ids[1].size());
    for (const auto& list : ids) {
        for (uint32_t r : list) {
            EXPECT_EQ(36u, TypeOf(r + 5)) << r;
            std::string raw = DecodeRaw(r);
            EXPECT_NE(std::string::npos, raw.find("5: \"Thread\"")) << raw;
        }
    }
}
