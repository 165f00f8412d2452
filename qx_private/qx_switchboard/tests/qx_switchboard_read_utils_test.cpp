/*
 * Checks the helpers that turn ids and stored sections into values: icon paths, notification
 * titles and template buttons, and also the deletion of records by section type. The decoder tests
 * build a record from raw fields, store it, open one section as a file with a length, decode that
 * and close it again. Closing matters because an open section holds a reference on its record.
 * Buttons are reported through callbacks, which collect what they get in a Seen and can stop the
 * decoder with a nonzero result.
 */
#include <gtest/gtest.h>

#include "qx_private/qx_switchboard/qx_switchboard_endpoints.h"
#include "qx_private/qx_switchboard/qx_switchboard_read_utils.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_router.h"
#include "qx_private/qx_switchboard/tests/qx_switchboard_fixture.h"

using namespace swbtest;

TEST(SwbReadUtils, PredefinedIconPaths) {
    struct Case {
        uint32_t icon;
        uint32_t px;
        eQxStatus want;
        const char* path;
    };
    // The cases sit on the edges. Icons 131 and 184 have a path while 127 and 185 do not, and 48
    // pixels select the large folder while 47 do not. The icon number is padded to four digits.
    const Case cases[] = {
        {127, 48, kqx_not_found, ""},
        {185, 48, kqx_not_found, ""},
        {131, 48, kqx_ok, "./Resources/shared/notification_app_icons/large/icon_0131.png"},
        {131, 47, kqx_ok, "./Resources/shared/notification_app_icons/icon_0131.png"},
        {184, 20, kqx_ok, "./Resources/shared/notification_app_icons/icon_0184.png"},
    };
    for (const Case& c : cases) {
        // Zeroed for each case, so that a refused icon compares equal to an empty path.
        char buf[128] = {};
        EXPECT_EQ(c.want, Qx_Switchboard_GetPredefinedIconPath(c.icon, buf, sizeof(buf), c.px)) << c.icon;
        EXPECT_STREQ(c.path, buf) << c.icon;
    }
    char small[10];
    // A path that does not fit is cut and the call still succeeds: ten bytes hold nine characters
    // and the terminator.
    EXPECT_EQ(kqx_ok, Qx_Switchboard_GetPredefinedIconPath(131, small, sizeof(small), 10));
    EXPECT_STREQ("./Resourc", small);
}

class SwbReaders : public SwbTest {
protected:
    tQxSwbOpenSection Open(uint32_t section_id) {
        tQxSwbOpenSection open = {};
        // EXPECT is used because ASSERT needs a function that returns void; after a failure the
        // test goes on with the result. Pass the result to CloseSection, or the record's reference
        // count stays raised.
        EXPECT_EQ(kqx_ok, Qx_Switchboard_OpenSection(section_id, kqx_swb_client_mfgcmd, &open));
        return open;
    }
};

TEST_F(SwbReaders, LongTitleComesBackAsItsFirst127Bytes) {
    const uint32_t R = kPhone | 100;
    std::string title(200, 't');
    // Index 126 is the last byte that fits. A cut one byte too early would lose the X, and one
    // byte too late would add a 't'.
    title[126] = 'X';
    ASSERT_EQ(kqx_ok,
              Store(R, Record(R, {},
                              {Section(R + 1, 36, LenField(4, "App") + LenField(5, title) + LenField(6, "message"))})));
    tQxSwbOpenSection open = Open(R + 1);
    char buf[QX_SWB_TITLE_BUFFER];
    EXPECT_TRUE(Qx_Switchboard_DecodeNotifTitle(open.file, open.length, buf));
    EXPECT_EQ(title.substr(0, 127), std::string(buf));
    Qx_Switchboard_CloseSection(&open);
    EXPECT_EQ(0, RefCount(R));
}

namespace {
// With refuse_event left at 0, OnEvent accepts every event whose id is not 0.
struct Seen {
    std::vector<std::string> labels;
    std::vector<uint32_t> events;
    uint32_t refuse_event = 0;
};
int32_t OnLabel(void* user, const char* label) {
    static_cast<Seen*>(user)->labels.push_back(label);
    return 0;
}
int32_t OnEvent(void* user, const tQxSwbEvent* event) {
    Seen* seen = static_cast<Seen*>(user);
    // The id is noted before the decision, so a refused event still appears in the list.
    seen->events.push_back(event->id);
    return event->id == seen->refuse_event ? 1 : 0;
}
}  // namespace

TEST_F(SwbReaders, TemplateButtonsInOrderAndARefusedEventStopsBeforeItsLabel) {
    const uint32_t R = kPhone | 100;
    // The label comes first in the bytes, yet the decoder reports it after the button's events.
    // That is why refusing event 52 below leaves the labels empty.
    std::string yes = LenField(1, LenField(1, "Yes") + LenField(2, Event(50, 1)) + LenField(2, Event(52, 2)));
    // A menu holds its items one level deeper. Its own label "More" is reported, "Inner" is not.
    std::string menu = LenField(2, LenField(1, "More") + LenField(2, LenField(1, "Inner")));
    std::string dismiss = LenField(1, LenField(1, "Dismiss") + LenField(2, Event(50, 1)) + VarintField(3, 2));
    std::string tmpl = VarintField(1, R + 5) + LenField(2, yes) + LenField(2, menu) + LenField(2, dismiss);
    ASSERT_EQ(kqx_ok, Store(R, Record(R, {}, {Section(R + 3, 34, LenField(4, tmpl))})));
    Seen seen;
    tQxSwbEventHandler events = {OnEvent, &seen};
    tQxSwbButtonHandlers handlers = {OnLabel, &events, &seen};
    tQxSwbOpenSection open = Open(R + 3);
    EXPECT_TRUE(Qx_Switchboard_DecodeNotifTemplateButtons(open.file, open.length, &handlers));
    Qx_Switchboard_CloseSection(&open);
    EXPECT_EQ((std::vector<std::string>{"Yes", "More", "Dismiss"}), seen.labels) << "menu items are not visited";
    EXPECT_EQ((std::vector<uint32_t>{50, 52, 50}), seen.events);

    Seen refused;
    refused.refuse_event = 52;
    tQxSwbEventHandler refusing = {OnEvent, &refused};
    tQxSwbButtonHandlers stop = {OnLabel, &refusing, &refused};
    open = Open(R + 3);
    EXPECT_FALSE(Qx_Switchboard_DecodeNotifTemplateButtons(open.file, open.length, &stop));
    Qx_Switchboard_CloseSection(&open);
    EXPECT_EQ((std::vector<uint32_t>{50, 52}), refused.events);
    EXPECT_TRUE(refused.labels.empty());
}

TEST_F(SwbReaders, DismissAllDeletesNotificationCentreRecordsOnly) {
    const uint32_t A = kPhone | 100;
    const uint32_t B = kPhone | 200;
    const uint32_t Keep = kPhone | 300;
    // A and B both have a type 37 section, with different contents, and Keep has just a type 36
    // one. The choice therefore rests on the section type, not on what the section holds.
    ASSERT_EQ(kqx_ok, Store(A, Record(A, {}, {Section(A + 6, 37, LenField(3, Event(51, 9)))})));
    ASSERT_EQ(kqx_ok, Store(B, Record(B, {}, {Section(B + 6, 37, VarintField(1, B + 5))})));
    ASSERT_EQ(kqx_ok, Store(Keep, Record(Keep, {}, {Section(Keep + 1, 36, "")})));
    ASSERT_EQ(kqx_ok, Qx_Switchboard_Router_SendEvent(0, 55, 0));
    // Sending puts the event in a queue; the deletion happens when the queue is pumped.
    Pump();
    EXPECT_EQ("<missing>", ReadFile(RecordPath(A)));
    EXPECT_EQ("<missing>", ReadFile(RecordPath(B)));
    EXPECT_NE("<missing>", ReadFile(RecordPath(Keep)));
    tQxSwbEndpointMsg zero = {0, 54, 0};
    // Event 54 with zeros around it names no section type and is refused, so Keep survives.
    EXPECT_EQ(kqx_invalid_param, Qx_Switchboard_EndpointRecordDelete_HandleDeleteBySectionType(&zero));
    EXPECT_NE("<missing>", ReadFile(RecordPath(Keep)));
}
