// The notification content fill: limited texts on view elements, the colour,
// icon, nudge and timestamp rules, over records of a temporary store.
#include <gtest/gtest.h>

#include <string>

#include "products/common/src/qx_apps/popups/qx_popups_system.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "products/common/src/vimo_stubs/qx_service_thread_queue_sim.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_router.h"
#include "qx_private/qx_switchboard/tests/qx_switchboard_fixture.h"
#include "source/pelu/libpelu/event/tests/event_test_env.h"
#include "tests/support/qx_test_queue.h"

using namespace swbtest;

namespace {

// A text-length of 41 leaves room for 40 bytes and the terminating zero, which is the limit the
// title cases measure. The element "bare" has no text-length at all, so the limited setter has no
// bound to work with there.
constexpr char kNotifView[] =
    "<svg id=\"root\"><g id=\"popup\" fill=\"white\" class=\"default\">"
    "<image id=\"app-icon\" width=\"40\" height=\"40\" href=\"x.png\"/>"
    "<text id=\"title\" text-length=\"41\">-</text><text id=\"subtitle\" text-length=\"41\">-</text>"
    "<text id=\"app-name\" text-length=\"41\">-</text><text id=\"notif-content\" text-length=\"201\">-</text>"
    "<text id=\"timestamp\" text-length=\"81\">-</text>"
    "<text id=\"nudge-title\" text-length=\"41\">-</text><text id=\"nudge-message\" text-length=\"201\">-</text>"
    "<text id=\"bare\">-</text></g></svg>";

// Stored sections drive the content code against a live view, and the results are read back from
// the view's elements. View access goes through InLoop, while store messages are handled by Pump
// on the test's side.
class NotifContent : public EventTestEnv {
protected:
    // The message queues exist before the records start, and Pump then handles what the start-up
    // queued. The counter in the path gives the view of each test a name of its own.
    void SetUp() override {
        EventTestEnv::SetUp();
        Qx_Vos_MsgQueueInit();
        StartRecords();
        Pump();
        view_ = Open("/mnt/assets/popups/notif" + std::to_string(++n_) + ".view", kNotifView);
        ASSERT_NE(nullptr, view_);
    }
    // Deleting a record may only queue work, so Pump runs once more while the store is still up.
    // StopRecords and the base teardown come after it.
    void TearDown() override {
        for (uint32_t id : stored_) Qx_Switchboard_RecordStore_DeleteRecord(id, kqx_swb_client_mfgcmd);
        Pump();
        StopRecords();
        EventTestEnv::TearDown();
    }
    // Empties queue 0 without waiting and stops at the first receive that is not ok. Scheduler
    // messages go to the record store; messages of another type are taken off the queue and
    // dropped.
    void Pump() {
        tQxVosMsgQueueHandle queue = Qxsys_ServiceThread_GetQueue(0);
        for (QxTestMsg m = QxTest_Receive(queue, 0); m.status == kqx_ok; m = QxTest_Receive(queue, 0)) {
            // The handler gets a bare pointer without a length, so the payload is brought to 48
            // bytes first and a shorter message is filled up with zeros.
            m.payload.resize(48);
            if (m.type == kqx_msg_switchboard_scheduler) {
                Qx_Switchboard_RecordStore_HandleMsg(m.type, m.subtype, m.time, m.payload.data());
            }
        }
    }
    // A record whose NotificationCommon section (id + 1) has the given body.
    uint32_t StoreCommon(const std::string& body) {
        // Ids are ten apart so that a record and its section never meet the next one: the first
        // record is 600 with section 601, the second 610 with section 611. The kPhone bits are
        // added to both.
        uint32_t id = kPhone | (600 + static_cast<uint32_t>(stored_.size()) * 10);
        std::string bytes = Record(id, {}, {Section(id + 1, 36, body)});
        EXPECT_EQ(kqx_ok, Qx_Switchboard_RecordStore_StoreRecord(id, bytes.data(), static_cast<uint32_t>(bytes.size()),
                                                                 kqx_swb_client_mfgcmd));
        Pump();
        stored_.push_back(id);
        // Callers get the section id, which the populate functions take. The record id itself
        // stays in stored_, for the teardown and for calls that want a record.
        return id + 1;
    }
    std::string Text(const char* id) {
        char text[1024] = {};
        InLoop([&] {
            peluGetWidgetText(view_, peluGetElementById(view_, 0, id, "*"), nullptr, nullptr, text, sizeof(text));
        });
        return text;
    }
    std::string Attr(const char* id, const char* name) {
        char text[256] = {};
        InLoop([&] { peluGetElementAttributeValue(view_, peluGetElementById(view_, 0, id, "*"), name, text, 256); });
        return text;
    }
    // The text is copied into a writable buffer of the size the setter is told about. The return
    // code starts at -1, so a call that never ran cannot pass for success, and the shown text is
    // read back from the element itself.
    int32_t Limited(const char* id, const std::string& text, uint32_t flags, std::string* shown) {
        char buffer[QX_POPUP_NOTIF_TEXT_BUFFER] = {};
        std::snprintf(buffer, sizeof(buffer), "%s", text.c_str());
        int32_t rc = -1;
        InLoop([&] {
            rc = PopupNotifCommon_SetTextLimited(view_, peluGetElementById(view_, 0, id, "*"), sizeof(buffer), buffer,
                                                 flags);
        });
        *shown = Text(id);
        return rc;
    }
    int32_t Populate(uint32_t section, uint64_t* timestamp = nullptr) {
        int32_t rc = -1;
        InLoop([&] { rc = PopupNotifPopulate(view_, peluGetElementById(view_, 0, "popup", "*"), timestamp, section); });
        return rc;
    }
    PELUview* view_ = nullptr;
    std::vector<uint32_t> stored_;
    static int n_;
};
int NotifContent::n_ = 0;

const std::string kEllipsis = "\xE2\x80\xA6";

TEST_F(NotifContent, LimitedTexts) {
    // Thirty characters of two bytes make 60 bytes, well over the 40 that fit, and put a character
    // boundary only at even offsets.
    std::string ae;
    for (int i = 0; i < 30; ++i) ae += "\xC3\xA4";
    // With 0x60 twelve characters become nine and the ellipsis, ten in all. With 0x40 alone the
    // bytes decide: 37 and the three of the ellipsis make 40. For the two-byte text 37 would split
    // a character, so 36 bytes remain and the result has 39. In the last case 0xC3 is followed by
    // a bracket instead of a continuation byte.
    struct Case {
        const char* name;
        std::string text;
        uint32_t flags;
        std::string shown;
    } cases[] = {
        {"characters limit then ellipsis", "abcdefghijkl", 0x60, "abcdefghi" + kEllipsis},
        {"short text stays", "abcdefghi", 0x60, "abcdefghi"},
        {"bytes limit without ellipsis", std::string(50, 'x'), 0, std::string(40, 'x')},
        {"bytes limit with ellipsis", std::string(50, 'x'), 0x40, std::string(37, 'x') + kEllipsis},
        {"whole characters only", ae, 0x40, ae.substr(0, 36) + kEllipsis},
        {"a broken sequence ends the text", "ab\xC3(cd", 0, "ab"},
    };
    for (const Case& c : cases) {
        std::string shown;
        EXPECT_EQ(0, Limited("title", c.text, c.flags, &shown)) << c.name;
        EXPECT_EQ(c.shown, shown) << c.name;
        EXPECT_LE(shown.size(), 40u) << c.name;
    }
    std::string shown;
    // Without a text-length attribute the setter returns 22 instead of choosing a limit itself.
    EXPECT_EQ(22, Limited("bare", "text", 0x60, &shown));
}

// An icon without a colour gives -1, which no 24-bit colour can equal, so a caller can tell it
// from black. Templates 72 and 78 lie on either side of those with a class of their own and give
// "default".
TEST(NotifTables, IconColoursAndNudgeClasses) {
    EXPECT_EQ(0xF2A11D, PopupNotifCommon_IconColour(150));
    EXPECT_EQ(0x14B372, PopupNotifCommon_IconColour(131));
    EXPECT_EQ(0x2D75FF, PopupNotifCommon_IconColour(180));
    EXPECT_EQ(-1, PopupNotifCommon_IconColour(132));
    EXPECT_STREQ("sleep", PopupNotifCommon_NudgeClass(74));
    EXPECT_STREQ("default", PopupNotifCommon_NudgeClass(72));
    EXPECT_STREQ("heart-rate", PopupNotifCommon_NudgeClass(77));
    EXPECT_STREQ("default", PopupNotifCommon_NudgeClass(78));
}

TEST_F(NotifContent, WithoutIconTheAppNameBecomesTheTitle) {
    // Field 4 is the app name, field 5 the title and field 6 the body. Field 3, the icon, is left
    // out on purpose. The three blanks after the title must be gone in the shown text.
    uint32_t section = StoreCommon(LenField(4, "App") + LenField(5, "Title   ") + LenField(6, "Body"));
    ASSERT_EQ(0, Populate(section));
    EXPECT_EQ("App", Text("title"));
    EXPECT_EQ("Title", Text("subtitle"));
    EXPECT_EQ("Body", Text("notif-content"));
    EXPECT_EQ("none", Attr("app-icon", "display"));
}

TEST_F(NotifContent, ColourFromTheIconOrTheNotification) {
    struct Case {
        uint32_t icon;
        int32_t fill;
    } cases[] = {{150, 0xF2A11D}, {131, 0x14B372}, {132, 0x332211}};
    // Icons 150 and 131 have a colour in the table and override field 2. Icon 132 has none, so the
    // notification's own 0x112233 is used, with its outer bytes swapped: 0x332211.
    for (const Case& c : cases) {
        uint32_t section = StoreCommon(VarintField(2, 0x112233) + VarintField(3, c.icon) + LenField(4, "App"));
        ASSERT_EQ(0, Populate(section)) << c.icon;
        int32_t fill = 0;
        InLoop([&] {
            PELUelementHandle popup = peluGetElementById(view_, 0, "popup", "*");
            peluGetColorAttributeValue(view_, popup, peluGetAttribute(view_, popup, "fill"), &fill);
        });
        // Only the low 24 bits are compared, so whatever the view keeps in the top byte does not
        // matter.
        EXPECT_EQ(c.fill, fill & 0xFFFFFF) << c.icon;
        // An icon-bearing notification without title shows the app name as title.
        EXPECT_EQ("App", Text("title")) << c.icon;
    }
}

TEST_F(NotifContent, TimestampTexts) {
    // The clock is read once and the ages are taken from it. They stay clear of the next step: 119
    // minutes plus a few seconds are still one hour, and 86400 seconds can only grow further into
    // the date range.
    uint32_t now = Qx_Vos_GetRtcSeconds(nullptr);
    auto text_of = [&](int32_t id) {
        const char* t = nullptr;
        InLoop([&] { t = appCommon_GetText(view_, id); });
        return std::string(t != nullptr ? t : "");
    };
    uint64_t stamp = 0;
    // 119 minutes: one whole hour.
    uint32_t section = StoreCommon(LenField(4, "A") + VarintField(7, now - 119 * 60));
    ASSERT_EQ(0, Populate(section, &stamp));
    // The out value is the raw timestamp of the record, not the age that was worked out for the
    // text.
    EXPECT_EQ(now - 119 * 60, stamp);
    EXPECT_EQ(text_of(1044465345) + "1" + text_of(987413961), Text("timestamp"));
    // 30 minutes.
    section = StoreCommon(LenField(4, "A") + VarintField(7, now - 30 * 60));
    ASSERT_EQ(0, Populate(section));
    EXPECT_EQ(text_of(180922675) + "30" + text_of(25767980), Text("timestamp"));
    // Under two minutes: the system's "now" text.
    char now_text[128] = {};
    uint32_t length = 0;
    // If the system has no such text, the expected text is empty, and the element is then expected
    // to be empty as well.
    if (Qx_Vos_I18n_SysLocaleGetText(745353770, now_text, sizeof(now_text), &length) != kqx_ok) now_text[0] = '\0';
    section = StoreCommon(LenField(4, "A") + VarintField(7, now - 59));
    ASSERT_EQ(0, Populate(section));
    EXPECT_EQ(now_text, Text("timestamp"));
    // A day or more: the date formatted with the view's format text.
    section = StoreCommon(LenField(4, "A") + VarintField(7, now - 86400));
    ASSERT_EQ(0, Populate(section));
    // This view has no string table: its format text is the stand-in text, which
    // holds no conversion and so is the date's whole text.
    const std::string format = text_of(133615742);
    ASSERT_EQ("NO SVGML", format);
    EXPECT_EQ(format, Text("timestamp"));
    // The hour form ends before a full day: 86400 seconds must not appear as 24 hours.
    EXPECT_NE(text_of(1044465345) + "24" + text_of(987413961), Text("timestamp"));
    // Without a timestamp the out value is 0.
    section = StoreCommon(LenField(4, "A"));
    ASSERT_EQ(0, Populate(section, &stamp));
    // stamp still holds the value from the first case, so reading 0 here shows that it was written
    // and not merely left alone.
    EXPECT_EQ(0u, stamp);
    EXPECT_EQ("", Text("timestamp"));
}

TEST_F(NotifContent, NudgeClassAndHiddenTitle) {
    uint32_t section = StoreCommon(LenField(5, "Sleep well") + LenField(6, "Go to bed") + VarintField(9, 74));
    int32_t rc = -1;
    InLoop([&] { rc = PopupNudgeTemplatePopulate(view_, peluGetElementById(view_, 0, "popup", "*"), section); });
    ASSERT_EQ(0, rc);
    EXPECT_EQ("sleep", Attr("popup", "class"));
    EXPECT_EQ("Sleep well", Text("nudge-title"));
    // The same view is filled a second time, so the class has to go back from "sleep" to "default"
    // and the title element shown before has to be hidden.
    section = StoreCommon(LenField(5, "x") + VarintField(9, 72));
    InLoop([&] { rc = PopupNudgeTemplatePopulate(view_, peluGetElementById(view_, 0, "popup", "*"), section); });
    ASSERT_EQ(0, rc);
    EXPECT_EQ("default", Attr("popup", "class"));
    EXPECT_EQ("none", Attr("nudge-title", "display"));
    // Without a template the section is no nudge.
    section = StoreCommon(LenField(5, "x"));
    InLoop([&] { rc = PopupNudgeTemplatePopulate(view_, peluGetElementById(view_, 0, "popup", "*"), section); });
    EXPECT_EQ(22, rc);
    // The flag starts at 9, a value the function does not give, so the 0 below proves that it is
    // written for a record that is no nudge too.
    uint8_t nudge = 9;
    uint32_t pattern = 1;
    EXPECT_EQ(kqx_ok, PopupNotifCommon_GetNudgeReqInfo(stored_.back(), &nudge, &pattern));
    EXPECT_EQ(0u, nudge);
    EXPECT_EQ(1u, pattern);
    // This call takes record ids, not section ids. The first stored record is the one with
    // template 74, which is a nudge and vibrates with pattern 32.
    EXPECT_EQ(kqx_ok, PopupNotifCommon_GetNudgeReqInfo(stored_[0], &nudge, &pattern));
    EXPECT_EQ(1u, nudge);
    EXPECT_EQ(32u, pattern);
}

}  // namespace
