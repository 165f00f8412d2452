// The "swb" menu's test notifications and call popup on a fresh record store:
// records built from console words, listed, opened and their buttons pressed,
// records read from files, and the live Call popup's state edited through the
// popup operations (here a recording stand-in).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "products/common/src/vimo_stubs/test_commands/qxsys_mfgSimXmlTable.h"
#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "qx_private/qx_mfgtest/qxsys_mfgNotifCmdTable.h"
#include "qx_private/qx_switchboard/qx_switchboard_data_access.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/tests/qx_switchboard_fixture.h"
#include "tests/support/qx_test_mftest.h"

namespace {

using namespace swbtest;

const std::string kPass = "*hdr,result|*dat,PASS\r\n";
std::string Fail(int code) { return "*hdr,result,error_code|*dat,FAIL," + std::to_string(code) + "\r\n"; }
std::string Described(const std::string& text) {
    return "*hdr,result,description,error_code|*dat,FAIL," + text + ",4\r\n";
}
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A Call popup's fields as the console sees them, and what it asked of the popup.
struct FakeCall {
    uint32_t state = 0;
    uint32_t call_count = 0;
    uint8_t answer_pending = 0;
    uint8_t on_hold = 0;
    uint8_t battery_level = 50;
    uint8_t battery_overridden = 0;
    char active[QX_MFG_CALL_NUMBER_SIZE] = {};
    char held[QX_MFG_CALL_NUMBER_SIZE] = {};
    char ended[QX_MFG_CALL_ENDED_SIZE] = {};
    uint32_t active_start = 0;
    std::vector<uint32_t> requests;
    std::vector<uint32_t> timeouts;
};
FakeCall* g_call = nullptr;  // null: no Call popup queued
std::vector<uint32_t> g_pending;

const tQxMfgNotifPopupOps kOps = {
    [](uint32_t id) { g_pending.push_back(id); },
    [](tQxMfgCallPopupFields* out) {
        if (g_call == nullptr) return false;
        *out = {&g_call->state,         &g_call->call_count,         &g_call->answer_pending, &g_call->on_hold,
                &g_call->battery_level, &g_call->battery_overridden, g_call->active,          g_call->held,
                g_call->ended,          &g_call->active_start};
        return true;
    },
    [](uint32_t ms) { g_call->timeouts.push_back(ms); },
    [](uint32_t bits) { g_call->requests.push_back(bits); },
};

class MfgNotifMenu : public SwbTest {
protected:
    void SetUp() override {
        SwbTest::SetUp();
        static bool mutexes = false;
        if (!mutexes) {
            mutexes = true;
            Qx_MfgSimXml_Init();
        }
        g_call = nullptr;
        g_pending.clear();
        Qx_MfgNotif_SetPopupOps(&kOps);
        // Local record ids start again with every set-up: no record of an earlier test stays.
        Console("swb rs deleteall");
        ASSERT_TRUE(Records().empty());
    }
    void TearDown() override {
        Qx_MfgNotif_SetPopupOps(nullptr);
        g_call = nullptr;
        SwbTest::TearDown();
    }
    std::string Console(const std::string& line) {
        std::string out = QxTest_MftestLine(qxsys_mfgCmdTable, line);
        Pump();
        return out;
    }
    static std::set<uint32_t> Records() {
        std::set<uint32_t> ids;
        tQxSwbRecordIter iter{};
        EXPECT_EQ(kqx_ok, Qx_Switchboard_DataAccess_RecordIterInit(&iter, 0));
        for (uint32_t id = 0; Qx_Switchboard_DataAccess_RecordIterNext(&iter, &id) == kqx_ok;) ids.insert(id);
        Qx_Switchboard_DataAccess_RecordIterDeinit(&iter);
        return ids;
    }
    // The one record a command added.
    uint32_t Added(const std::set<uint32_t>& before) {
        std::vector<uint32_t> added;
        for (uint32_t id : Records()) {
            if (before.count(id) == 0) added.push_back(id);
        }
        EXPECT_EQ(1u, added.size());
        return added.empty() ? 0 : added[0];
    }
};

TEST_F(MfgNotifMenu, InstalledNotificationIsListedOpenedAndItsButtonsPressed) {
    const std::set<uint32_t> before = Records();
    EXPECT_TRUE(EndsWith(Console("swb ancs install_notif com.a Title App Message Bob Reply 7"), kPass));
    const uint32_t id = Added(before);
    ASSERT_NE(0u, id);
    const std::string ids = std::to_string(id);

    const std::string shown = Console("swb notif show");
    EXPECT_NE(std::string::npos, shown.find("*hdr,record_id,notif_title|*dat," + ids + ",Bob\r\n")) << shown;
    EXPECT_TRUE(EndsWith(shown, kPass));

    PopupMessages();
    EXPECT_EQ(kPass, Console("swb notif open_notif " + ids));
    EXPECT_EQ(std::vector<uint32_t>{id}, g_pending) << "the centre is to open this record";
    std::vector<QxTestMsg> routed = PopupMessages();
    ASSERT_EQ(1u, routed.size()) << "the record's popup event went to the popups";
    EXPECT_EQ(id, routed[0].As<uint32_t>(0));

    const std::string buttons = Console("swb notif list_buttons " + ids);
    const tQxMfgNotifButtonTable* table = Qx_MfgNotif_GetButtons();
    ASSERT_GE(table->count, 1u) << buttons;
    for (uint32_t i = 0; i < table->count; ++i) {
        EXPECT_NE(std::string::npos, buttons.find("*hdr,button,id|*dat," + std::string(table->buttons[i].text) + "," +
                                                  std::to_string(i) + "\r\n"))
            << buttons;
    }
    EXPECT_TRUE(EndsWith(buttons, kPass));
    EXPECT_EQ(50u, table->buttons[table->count - 1].actions[0].event_id) << "dismiss deletes the record";

    EXPECT_EQ(Fail(3), Console("swb notif tap_button " + ids + " " + std::to_string(table->count)));
    EXPECT_TRUE(EndsWith(Console("swb notif list_buttons 12345"), Fail(14))) << "no such record";
    PopupMessages();
}

// A record whose scheduler names a popup section with the given buttons.
std::string ButtonRecord(uint32_t id, const std::vector<std::string>& buttons) {
    std::string tmpl = VarintField(1, id + 3);
    for (const std::string& b : buttons) tmpl += LenField(2, LenField(1, b));
    return Record(id, {Section(id + 1, 32, VarintField(1, 0) + LenField(2, Event(48, id + 2)))},
                  {Section(id + 2, 34, LenField(4, tmpl)), Section(id + 3, 36, LenField(5, "Buttons"))});
}
std::string Button(const std::string& label, const std::vector<std::string>& events) {
    std::string b;
    for (const std::string& e : events) b += LenField(2, e);
    return b + LenField(1, label);
}

TEST_F(MfgNotifMenu, ButtonListingSkipsImpossibleSnoozesAndKeepsItsLimits) {
    const uint32_t id = kPhone | 0x100;
    std::vector<std::string> buttons = {
        Button("Snooze", {Event(50, id), Event(58, 0x4242)}),  // no such snooze section
        Button("Many", {Event(1, 1), Event(2, 2), Event(3, 3), Event(4, 4), Event(5, 5), Event(6, 6)}),
    };
    for (int i = 0; i < 11; ++i) buttons.push_back(Button("B" + std::to_string(i), {Event(60 + i, i)}));
    ASSERT_EQ(kqx_ok, Store(id, ButtonRecord(id, buttons)));
    Pump();
    const std::string out = Console("swb notif list_buttons " + std::to_string(id));
    EXPECT_TRUE(EndsWith(out, kPass)) << out;
    const tQxMfgNotifButtonTable* table = Qx_MfgNotif_GetButtons();
    ASSERT_EQ(10u, table->count) << "ten at most\n" << out;
    EXPECT_STREQ("Many", table->buttons[0].text) << "the impossible snooze is left out";
    EXPECT_EQ(5u, table->buttons[0].action_count) << "five actions at most";
    EXPECT_EQ(std::string::npos, out.find("Snooze"));
    EXPECT_NE(std::string::npos, out.find("*hdr,button,id|*dat,B8,9\r\n")) << out;
    EXPECT_EQ(std::string::npos, out.find("B9"));

    // Pressing a button sends its actions through the router: event 60 has no
    // handler here, so the press reads as 14.
    EXPECT_TRUE(EndsWith(Console("swb notif tap_button " + std::to_string(id) + " 1"), Fail(14)));
    EXPECT_EQ(std::vector<uint32_t>{id}, g_pending) << "the press opened the notification first";
    PopupMessages();
}

TEST_F(MfgNotifMenu, RandomAndRightToLeftNotifications) {
    std::set<uint32_t> before = Records();
    EXPECT_TRUE(EndsWith(Console("swb ancs rand_notif 0"), kPass));
    EXPECT_EQ(before, Records()) << "none asked, none stored";
    EXPECT_TRUE(EndsWith(Console("swb ancs rand_notif 3"), kPass));
    EXPECT_EQ(before.size() + 3, Records().size());

    before = Records();
    EXPECT_TRUE(EndsWith(Console("swb ancs rtl_notif"), kPass));
    std::string stored;
    for (uint32_t id : Records()) {
        if (before.count(id) == 0) stored += ReadFile(RecordPath(id)) + "\n";
    }
    const char* texts[] = {"עִברִית", "שלום עולם, הטקסט הזה צריך להיות על מספר שורות.", "عربى",
                           "مرحبًا بالعالم ، يجب أن يكون هذا النص على أسطر متعددة."};
    const size_t sizes[] = {14, 82, 8, 97};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sizes[i], strlen(texts[i]));
        EXPECT_NE(std::string::npos, stored.find(texts[i])) << i;
    }
    EXPECT_EQ(before.size() + 2, Records().size());
}

TEST_F(MfgNotifMenu, RecordsFromFiles) {
    const uint32_t id = kPhone | 0x55;
    const std::string record = Record(id, {}, {Section(id + 1, 36, LenField(5, "From file"))});
    ASSERT_EQ(kqx_ok, Qxutil_FileSystem_WriteFile("/system/switchboard/record.bin", record.data(),
                                                  static_cast<uint32_t>(record.size())));
    char host[1024];
    eQxVfsAccess access;
    ASSERT_EQ(kqx_ok, Qx_Vfs_ResolveHostPath("/system/switchboard/empty.bin", host, &access));
    FILE* empty = fopen(host, "wb");
    ASSERT_NE(nullptr, empty);
    fclose(empty);
    const struct {
        std::string line;
        std::string result;
    } cases[] = {
        {"swb ancs add_notif 9 /system/switchboard/missing.bin", Fail(7)},
        {"swb ancs add_notif 9 /system/switchboard/empty.bin", Fail(4)},
        {"swb ancs add_notif " + std::to_string(id) + " /system/switchboard/record.bin", kPass},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(EndsWith(Console(c.line), c.result)) << c.line;
    }
    EXPECT_EQ(record, ReadFile(RecordPath(id)));
    EXPECT_NE(std::string::npos, Console("swb notif show").find("|*dat," + std::to_string(id) + ",From file\r\n"));
}

TEST_F(MfgNotifMenu, CallRecordsAndTextReplies) {
    std::set<uint32_t> before = Records();
    EXPECT_TRUE(EndsWith(Console("swb ancs install_call Bob 1"), kPass));
    EXPECT_EQ(before.size() + 1, Records().size());
    before = Records();
    EXPECT_TRUE(EndsWith(Console("swb ancs install_call " + std::string(1090, 'c') + " 2"), Fail(4)))
        << "a caller too long to encode is no call";
    EXPECT_EQ(before, Records());
    EXPECT_TRUE(EndsWith(Console("swb send_text_reply 5"), Fail(1)));
    PopupMessages();
}

TEST_F(MfgNotifMenu, CallPopupRowsNeedALiveCallPopup) {
    for (const char* line : {"swb popup_call no_timeout", "swb popup_call set_state 1", "swb popup_call battery 5"}) {
        EXPECT_EQ(Described("Popup call must be in queue. Use `swb ancs install_call <x> <y>`"), Console(line)) << line;
    }
}

TEST_F(MfgNotifMenu, CallPopupRowsEditTheLiveState) {
    const uint32_t kView = 0x400000;
    const std::string range = Described("Battery percentage not in range. Use [1..100]");
    const struct {
        const char* line;
        std::string result;
        uint32_t state, call_count, battery;
        uint8_t on_hold, answer_pending, overridden;
        std::vector<uint32_t> requests, timeouts;
    } cases[] = {
        {"set_state 13", Described("Requested state not valid"), 0, 0, 50, 0, 0, 0, {}, {}},
        {"set_state 1", kPass, 1, 0, 50, 0, 0, 0, {kView}, {}},
        {"multicall 3", Described("Use: `multicall with 0 / 1 / 2"), 0, 0, 50, 0, 0, 0, {}, {}},
        {"multicall 2", kPass, 0, 2, 50, 0, 0, 0, {}, {}},
        {"pause ON", kPass, 0, 0, 50, 1, 0, 0, {kView}, {}},
        {"pause maybe", Described("Use: `pause on / off"), 0, 0, 50, 0, 0, 0, {}, {}},
        {"connecting on", kPass, 0, 0, 50, 0, 1, 0, {kView}, {}},
        {"connecting 1", Described("Use: `connecting on / off"), 0, 0, 50, 0, 0, 0, {}, {}},
        {"battery 0", range, 0, 0, 50, 0, 0, 0, {}, {}},
        {"battery 101", range, 0, 0, 50, 0, 0, 0, {}, {}},
        {"battery 15", kPass, 0, 0, 15, 0, 0, 1, {}, {}},
        {"no_timeout", kPass, 0, 1, 50, 0, 0, 0, {}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        FakeCall call;
        g_call = &call;
        EXPECT_EQ(c.result, Console(std::string("swb popup_call ") + c.line));
        EXPECT_EQ(c.state, call.state);
        EXPECT_EQ(c.call_count, call.call_count);
        EXPECT_EQ(c.battery, call.battery_level);
        EXPECT_EQ(c.on_hold, call.on_hold);
        EXPECT_EQ(c.answer_pending, call.answer_pending);
        EXPECT_EQ(c.overridden, call.battery_overridden);
        EXPECT_EQ(c.requests, call.requests);
        EXPECT_EQ(c.timeouts, call.timeouts);
    }
    FakeCall call;
    call.call_count = 2;
    g_call = &call;
    EXPECT_EQ(kPass, Console("swb popup_call no_timeout"));
    EXPECT_EQ(2u, call.call_count) << "a counted call stays as it is";
    EXPECT_EQ(kPass, Console("swb popup_call call_active 1234567890123456789012345"));
    EXPECT_STREQ("1234567890123456789", call.active);
    // The active call starts now, and a second number does not restart it.
    EXPECT_NE(0u, call.active_start) << "the active call has no start for its timer";
    call.active_start = 7;
    EXPECT_EQ(kPass, Console("swb popup_call call_active 555"));
    EXPECT_EQ(7u, call.active_start);
    EXPECT_EQ(kPass, Console("swb popup_call call_held 555"));
    EXPECT_STREQ("555", call.held);
    EXPECT_EQ(kPass, Console("swb popup_call call_end " + std::string(250, 'e')));
    EXPECT_EQ(std::string(199, 'e'), call.ended);
}

}  // namespace
