// The console's "popup" menu with the request sender replaced by a recorder:
// the requests it builds, how it reports the replies, the queue and state
// records, and the system messages it posts to the system application.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "qx_private/qx_gui/qx_gui_popup_mgr.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "qx_private/qx_mfgtest/qxsys_mfgPopupCmdTable.h"
#include "tests/support/qx_test_mftest.h"

namespace {

const std::string kPass = "*hdr,result|*dat,PASS\r\n";
std::string Fail(int code) { return "*hdr,result,error_code|*dat,FAIL," + std::to_string(code) + "\r\n"; }

struct tSent {
    uint32_t app;
    uint16_t type;
    uint16_t subtype;
    tQxPopupMgrDebugRequest request;
};

std::vector<tSent> g_sent;
eQxStatus g_send_status = kqx_ok;
std::deque<tQxPopupMgrDebugReply> g_replies;  // one per request; empty: status 0

eQxStatus RecordingSender(uint32_t app_id, uint16_t type, uint16_t subtype, const void* payload, size_t size,
                          void* result, size_t result_size) {
    tSent sent{app_id, type, subtype, {}};
    EXPECT_EQ(size, sizeof(tQxPopupMgrDebugRequest));
    memcpy(&sent.request, payload, sizeof(sent.request));
    g_sent.push_back(sent);
    EXPECT_EQ(result_size, sizeof(tQxPopupMgrDebugReply));
    tQxPopupMgrDebugReply reply{};
    if (!g_replies.empty()) {
        reply = g_replies.front();
        g_replies.pop_front();
    }
    memcpy(result, &reply, sizeof(reply));
    return g_send_status;
}

tQxPopupMgrDebugReply Reply(uint32_t status, uint16_t word = 0, uint8_t priority = 0,
                            const tQxPopupDescriptor* descriptor = nullptr) {
    tQxPopupMgrDebugReply reply{};
    reply.status = status;
    reply.word = word;
    reply.priority = priority;
    reply.descriptor = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(descriptor));
    return reply;
}

class MfgPopupMenu : public ::testing::Test {
protected:
    void SetUp() override {
        g_sent.clear();
        g_replies.clear();
        g_send_status = kqx_ok;
        Qx_MfgPopup_SetSender(RecordingSender);
        Qx_MfgPopup_SetCatalogue(&kCatalogue);
    }
    void TearDown() override {
        Qx_MfgPopup_SetSender(nullptr);
        Qx_MfgPopup_SetCatalogue(nullptr);
    }
    static constexpr tQxMfgPopupCatalogue kCatalogue = {Qxgui_Popups_GetDescriptor, Qxgui_Popups_TriggerShortcut};
    static std::string Console(const std::string& line) { return QxTest_MftestLine(qxsys_mfgCmdTable, line); }
};

TEST_F(MfgPopupMenu, RequestsCarryTheirOpIdFlagAndValue) {
    struct {
        const char* line;
        uint32_t op;
        uint8_t id;
        uint8_t flag;
        int64_t value;
    } const rows[] = {
        {"popup show 0", 1, 0, 0, 0},
        {"popup hide 7", 0, 7, 0, 0},
        {"popup shortcut 3 5", 2, 3, 0, 5},
        {"popup shortcut 3", 2, 3, 0, 0},
        {"popup set_display 1", 5, 0, 1, 0},
        {"popup set_lock 0", 6, 0, 0, 0},
        {"popup set_charger_state 2", 8, 2, 0, 0},
        {"popup set_notif_supp_sleep 5", 16, 0, 1, 0},
        {"popup set_touch_timeout", 17, 0, 0, 0},
        {"popup set_battery_cold 1", 21, 0, 1, 0},
        {"popup clear", 4, 0, 0, 0},
    };
    for (const auto& r : rows) {
        g_sent.clear();
        EXPECT_EQ(Console(r.line), kPass) << r.line;
        ASSERT_EQ(g_sent.size(), 1u) << r.line;
        const tSent& s = g_sent[0];
        EXPECT_EQ(s.app, QXAPPID_SWITCHER);
        EXPECT_EQ(s.type, kqx_msg_qa_command);
        EXPECT_EQ(s.subtype, 40);
        EXPECT_EQ(s.request.op, r.op) << r.line;
        EXPECT_EQ(s.request.index, r.id) << r.line;
        EXPECT_EQ(s.request.flag, r.flag) << r.line;
        EXPECT_EQ(static_cast<int64_t>(s.request.value), r.value) << r.line;
    }
}

TEST_F(MfgPopupMenu, SendAndReplyFailuresAreReportedWithTheirStatus) {
    g_replies.push_back(Reply(18));
    EXPECT_EQ(Console("popup show 0"), Fail(18));
    g_send_status = kqx_timeout;
    EXPECT_EQ(Console("popup show 0"), Fail(259));
    g_send_status = kqx_not_found;
    EXPECT_EQ(Console("popup state"), Fail(14));
    // wrong word counts list the choices and send nothing
    g_sent.clear();
    const std::string usage = Console("popup show");
    EXPECT_EQ(usage.rfind("*hdr,USAGE|*dat,show idx\r\n", 0), 0u) << usage;
    EXPECT_NE(usage.find("*hdr,idx,name|*dat,"), std::string::npos) << usage;
    EXPECT_NE(usage.find(Fail(1)), std::string::npos);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(MfgPopupMenu, QueueListsEntriesUntilNothingIsThereAndStateSplitsTheWord) {
    static const tQxPopupDescriptor first = {"First"};
    static const tQxPopupDescriptor second = {"Second"};
    g_replies.push_back(Reply(0, 0x0001 | 0x0008, 4, &first));
    g_replies.push_back(Reply(0, 0x0040 | 0x0400, 2, &second));
    g_replies.push_back(Reply(18));
    const std::string header = "*hdr,q_idx,name,view_loaded,priority,displayed,suppressed,focus_suppressed|*dat,";
    EXPECT_EQ(Console("popup queue"), header + "0,First,1,4,1,0,0\r\n" + header + "1,Second,0,2,0,1,1\r\n" + kPass);
    ASSERT_EQ(g_sent.size(), 3u);
    EXPECT_EQ(g_sent[2].request.op, 3u);
    EXPECT_EQ(g_sent[2].request.index, 2);
    g_replies.push_back(Reply(18));
    EXPECT_EQ(Console("popup queue"), kPass) << "an empty queue";

    g_replies.push_back(Reply(0, 0x0402));
    EXPECT_EQ(Console("popup state"),
              "*hdr,display_on,device_locked,off_wrist,power_good,voltage_low,exercise_in_prog,relax_in_prog,"
              "app_running,sleep_detected,notif_suppressed,touch_timeout|*dat,1,0,0,0,0,0,0,0,0,0,1\r\n" +
                  kPass);
}

TEST_F(MfgPopupMenu, MsgListsItsRowsAndNeedsTheSystemApplication) {
    const std::string listing = Console("popup msg 46");
    EXPECT_EQ(listing.rfind("*hdr,USAGE|*dat,msg idx\r\n*hdr,idx,name|*dat,0,AlarmMgr-Alarm Expired\r\n", 0), 0u)
        << listing;
    EXPECT_NE(listing.find("*hdr,idx,name|*dat,45,Run-Detect-Stop\r\n" + Fail(1)), std::string::npos) << listing;
    EXPECT_EQ(Console("popup msg 17"), Fail(2)) << "no system application runs here";
    EXPECT_TRUE(g_sent.empty()) << "messages are posted, not requested";
}

}  // namespace
