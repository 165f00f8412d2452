#include "qx_private/qx_mfgtest/qxsys_mfgPopupCmdTable.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_gui/qx_gui_popup_mgr.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "qx_private/qx_public_api/qxpubdnt_app.h"
#include "qx_private/qx_system/qxsys_mftest_records.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

const tQxMfgPopupMsg qxsys_mfgPopupMsgTable[QX_MFG_POPUP_MSG_ROWS] = {
    {"AlarmMgr-Alarm Expired", 31, 1, {0, 0, 0, 0}},
    {"AlarmMgr-Timer Expired", 31, 2, {0, 0, 0, 0}},
    {"Notification-Added", 34, 1, {0, 0, 0, 0}},
    {"Notification-Removed", 34, 2, {0, 0, 0, 0}},
    {"Notification-New Call", 34, 4, {0, 0, 0, 0}},
    {"Notification-End Call", 34, 8, {0, 0, 0, 0}},
    {"BT-Audio Connected-New Pair", 4, 4, {0x01, 0, 0, 0}},
    {"BT-Audio Connected-Paired", 4, 4, {0, 0, 0, 0}},
    {"BT-Audio Connection failed-New Pair", 4, 6, {0x01, 0, 0, 0}},
    {"BT-Audio Connection failed-Paired", 4, 6, {0, 0, 0, 0}},
    {"BT-Show Pairing code", 4, 0, {0, 0, 0, 0}},
    {"BT-Hide Pairing code", 4, 1, {0, 0, 0, 0}},
    {"BT-Status Unpaired", 4, 2, {0, 0, 0, 0}},
    {"BT-Status Paired", 4, 3, {0, 0, 0, 0}},
    {"RTM-Alert", 48, 0, {0, 0, 0, 0}},
    {"RTM-Goal Met", 48, 1, {0, 0, 0, 0}},
    {"RTM-Perfect Day", 48, 2, {0, 0, 0, 0}},
    {"Goal-Celebration-Steps", 17, 0, {0x01, 0, 0, 0}},
    {"Goal-Celebration-calorie", 17, 0, {0x02, 0, 0, 0}},
    {"Goal-Celebration-distance", 17, 0, {0x04, 0, 0, 0}},
    {"Goal-Celebration-altitude", 17, 0, {0x08, 0, 0, 0}},
    {"Goal-Celebration-activeMin", 17, 0, {0x10, 0, 0, 0}},
    {"Music-Transfer Ended", 27, 64, {0x01, 0x01, 0x01, 0}},
    {"Music-Play", 27, 4, {0, 0, 0, 0}},
    {"Music-Paused", 27, 2, {0, 0, 0, 0}},
    {"Music-Stopped", 27, 8, {0, 0, 0, 0}},
    {"Music-Track Changed", 27, 1, {0, 0, 0, 0}},
    {"Music-Unplayable File", 27, 128, {0x01, 0x01, 0x0d, 0}},
    {"Music-Failed Due Wifi", 27, 128, {0x01, 0x01, 0x0f, 0}},
    {"Payment-Transaction Success", 47, 1, {0x01, 0, 0, 0}},
    {"Payment-Transaction Failed", 47, 1, {0, 0, 0, 0}},
    {"Payment-Field Detect", 47, 4, {0x01, 0, 0, 0}},
    {"Payment-Pin Change", 47, 12, {0, 0, 0, 0}},
    {"Payment-Off Wrist", 47, 8, {0, 0, 0, 0}},
    {"Payment-On Wrist", 47, 9, {0, 0, 0, 0}},
    {"Payment-Device Unlocked", 47, 6, {0, 0, 0, 0}},
    {"Payment-Device Locked", 47, 7, {0, 0, 0, 0}},
    {"Payment-Device SE in use", 47, 15, {0, 0, 0, 0}},
    {"Payment-Device SE available", 47, 16, {0, 0, 0, 0}},
    {"Payment-New-Card-Added", 47, 10, {0, 0, 0, 0}},
    {"WiFi-Connection success", 53, 4, {0, 0, 0, 0}},
    {"WiFi-Connection failure", 53, 8, {0, 0, 0, 0}},
    {"WiFi-Connection config start", 53, 16, {0, 0, 0, 0}},
    {"WiFi-Connection config end", 53, 32, {0, 0, 0, 0}},
    {"Run-Detect-Start", 68, 16, {0, 0, 0, 0}},
    {"Run-Detect-Stop", 68, 4, {0, 0, 0, 0}},
};

namespace {

constexpr uint16_t kPopupRequestSubtype = 40;
constexpr uint8_t kPopupIds = 49;
constexpr uint8_t kShortcuts = 12;
constexpr int kHammerRounds = 500;
constexpr uint32_t kHammerPauseMs = 10;
constexpr uint32_t kNothingThere = 18;

std::atomic<tQxMfgPopupSender> s_sender{nullptr};
std::atomic<const tQxMfgPopupCatalogue*> s_catalogue{nullptr};

const tQxPopupDescriptor* prv_descriptor(uint8_t popup_id) {
    const tQxMfgPopupCatalogue* c = s_catalogue.load();
    return c != nullptr && c->descriptor != nullptr ? c->descriptor(popup_id) : nullptr;
}

const tQxPopupDescriptor* prv_shortcut(uint8_t index) {
    const tQxMfgPopupCatalogue* c = s_catalogue.load();
    return c != nullptr && c->shortcut != nullptr ? c->shortcut(index) : nullptr;
}

// Carries one request to the system application: the send's status.
eQxStatus prv_deliver(const tQxPopupMgrDebugRequest& request, tQxPopupMgrDebugReply* reply) {
    tQxMfgPopupSender sender = s_sender.load();
    if (sender == nullptr) {
        sender = Qxpubdnt_App_SendDebugCommand;
    }
    memset(reply, 0, sizeof(*reply));
    return sender(QXAPPID_SWITCHER, kqx_msg_qa_command, kPopupRequestSubtype, &request, sizeof(request), reply,
                  sizeof(*reply));
}

// The send's status, else the reply's.
eQxStatus prv_send(const tQxPopupMgrDebugRequest& request, tQxPopupMgrDebugReply* reply) {
    const eQxStatus sent = prv_deliver(request, reply);
    return sent != kqx_ok ? sent : static_cast<eQxStatus>(reply->status);
}

tQxPopupMgrDebugRequest prv_request(uint32_t op) {
    tQxPopupMgrDebugRequest request{};
    request.op = op;
    return request;
}

// The USAGE record, then one record per choice, then FAIL 1.
eQxStatus prv_popup_usage(const char* usage) {
    (void)Qx_Mftest_Data(1, "USAGE", static_cast<uint32_t>(kqx_mftest_text), usage);
    for (uint8_t id = 0; id < kPopupIds; ++id) {
        const tQxPopupDescriptor* descriptor = prv_descriptor(id);
        if (descriptor != nullptr) {
            (void)Qx_Mftest_Data(2, "idx", static_cast<uint32_t>(kqx_mftest_u32), static_cast<int>(id), "name",
                                 static_cast<uint32_t>(kqx_mftest_text), descriptor->name);
        }
    }
    Qx_Mftest_Fail(1);
    return kqx_invalid_param;
}

const char* prv_name(uint64_t descriptor) {
    const auto* d = reinterpret_cast<const tQxPopupDescriptor*>(static_cast<uintptr_t>(descriptor));
    return d != nullptr && d->name != nullptr ? d->name : "";
}

int prv_bit(uint32_t word, uint32_t bit) { return static_cast<int>((word >> bit) & 1u); }

}  // namespace

void Qx_MfgPopup_SetSender(tQxMfgPopupSender sender) { s_sender.store(sender); }

void Qx_MfgPopup_SetCatalogue(const tQxMfgPopupCatalogue* catalogue) { s_catalogue.store(catalogue); }

eQxStatus Qx_MfgPopup_SendRequest(int32_t count, char** words, uint32_t op) {
    tQxPopupMgrDebugRequest request = prv_request(op);
    const int32_t number = count >= 2 ? atoi(words[1]) : 0;
    switch (op) {
        case kqx_popupmgr_req_hide:
        case kqx_popupmgr_req_show:
        case kqx_popupmgr_req_charger_state: request.index = static_cast<uint8_t>(number); break;
        case kqx_popupmgr_req_shortcut:
            request.index = static_cast<uint8_t>(number);
            if (count >= 3) {
                request.value = static_cast<uint64_t>(static_cast<int64_t>(atoi(words[2])));
            }
            break;
        case kqx_popupmgr_req_clear:
        case kqx_popupmgr_req_touch_timeout: break;
        default: request.flag = number != 0 ? 1 : 0; break;
    }
    tQxPopupMgrDebugReply reply{};
    return Qx_Mftest_Result(prv_send(request, &reply));
}

static eQxStatus Qx_MfgCmd_popup_show(int32_t count, char** words) {
    if (count != 2) {
        return prv_popup_usage("show idx");
    }
    return Qx_MfgPopup_SendRequest(count, words, kqx_popupmgr_req_show);
}

static eQxStatus Qx_MfgCmd_popup_hide(int32_t count, char** words) {
    if (count != 2) {
        return prv_popup_usage("hide idx");
    }
    return Qx_MfgPopup_SendRequest(count, words, kqx_popupmgr_req_hide);
}

static eQxStatus Qx_MfgCmd_popup_hammer(int32_t, char**) {
    for (int i = 0; i < kHammerRounds; ++i) {
        const auto id = static_cast<uint8_t>(rand() % kPopupIds);
        if (prv_descriptor(id) != nullptr) {
            tQxPopupMgrDebugRequest show = prv_request(kqx_popupmgr_req_show);
            show.index = id;
            tQxPopupMgrDebugReply reply{};
            if (prv_send(show, &reply) != kqx_ok) {
                (void)Qx_Mftest_Result(prv_send(prv_request(kqx_popupmgr_req_clear), &reply));
            }
        }
        (void)Qx_Vos_Sleep(kHammerPauseMs);
    }
    Qx_Mftest_Pass();
    return kqx_ok;
}

static eQxStatus Qx_MfgCmd_popup_shortcut(int32_t count, char** words) {
    if (count != 2 && count != 3) {
        (void)Qx_Mftest_Data(1, "USAGE", static_cast<uint32_t>(kqx_mftest_text), "shortcut idx (optional value)");
        for (uint8_t index = 0; index < kShortcuts; ++index) {
            const tQxPopupDescriptor* descriptor = prv_shortcut(index);
            if (descriptor != nullptr) {
                (void)Qx_Mftest_Data(2, "idx", static_cast<uint32_t>(kqx_mftest_u32), static_cast<int>(index), "name",
                                     static_cast<uint32_t>(kqx_mftest_text), descriptor->name);
            }
        }
        Qx_Mftest_Fail(1);
        return kqx_invalid_param;
    }
    return Qx_MfgPopup_SendRequest(count, words, kqx_popupmgr_req_shortcut);
}

static eQxStatus Qx_MfgCmd_popup_msg(int32_t count, char** words) {
    const int32_t index = count == 2 ? atoi(words[1]) : -1;
    if (index < 0 || index >= static_cast<int32_t>(QX_MFG_POPUP_MSG_ROWS)) {
        (void)Qx_Mftest_Data(1, "USAGE", static_cast<uint32_t>(kqx_mftest_text), "msg idx");
        for (uint32_t i = 0; i < QX_MFG_POPUP_MSG_ROWS; ++i) {
            (void)Qx_Mftest_Data(2, "idx", static_cast<uint32_t>(kqx_mftest_u8), static_cast<int>(i), "name",
                                 static_cast<uint32_t>(kqx_mftest_text), qxsys_mfgPopupMsgTable[i].name);
        }
        Qx_Mftest_Fail(1);
        return kqx_invalid_param;
    }
    tQxVosMsgQueueHandle queue = 0;
    if (Qx_Gui_Launcher_GetAppQueue(QXAPPID_SWITCHER, &queue) != kqx_ok) {
        Qx_Mftest_Fail(2);
        return kqx_error;
    }
    const tQxMfgPopupMsg& row = qxsys_mfgPopupMsgTable[index];
    if (Qx_Vos_MsgQueueSend(queue, row.type, row.subtype, 0, row.payload, sizeof(row.payload)) != kqx_ok) {
        Qx_Mftest_Fail(3);
        return kqx_error;
    }
    Qx_Mftest_Pass();
    return kqx_ok;
}

static eQxStatus Qx_MfgCmd_popup_queue(int32_t, char**) {
    for (uint32_t index = 0;; ++index) {
        tQxPopupMgrDebugRequest request = prv_request(kqx_popupmgr_req_queue_entry);
        request.index = static_cast<uint8_t>(index);
        tQxPopupMgrDebugReply reply{};
        const eQxStatus sent = prv_deliver(request, &reply);
        if (sent != kqx_ok) {
            return Qx_Mftest_Result(sent);
        }
        if (reply.status == kNothingThere) {
            Qx_Mftest_Pass();
            return kqx_ok;
        }
        if (reply.status != 0) {
            return Qx_Mftest_Result(static_cast<eQxStatus>(reply.status));
        }
        const uint32_t word = reply.word;
        (void)Qx_Mftest_Data(7, "q_idx", static_cast<uint32_t>(kqx_mftest_u8), static_cast<int>(index), "name",
                             static_cast<uint32_t>(kqx_mftest_text), prv_name(reply.descriptor), "view_loaded",
                             static_cast<uint32_t>(kqx_mftest_u8), prv_bit(word, 0), "priority",
                             static_cast<uint32_t>(kqx_mftest_u8), static_cast<int>(reply.priority), "displayed",
                             static_cast<uint32_t>(kqx_mftest_u8), prv_bit(word, 3), "suppressed",
                             static_cast<uint32_t>(kqx_mftest_u8), prv_bit(word, 6), "focus_suppressed",
                             static_cast<uint32_t>(kqx_mftest_u8), prv_bit(word, 10));
    }
}

static eQxStatus Qx_MfgCmd_popup_state(int32_t, char**) {
    tQxPopupMgrDebugReply reply{};
    const eQxStatus status = prv_send(prv_request(kqx_popupmgr_req_state), &reply);
    if (status != kqx_ok) {
        return Qx_Mftest_Result(status);
    }
    const uint32_t w = reply.word;
    const uint32_t u8 = static_cast<uint32_t>(kqx_mftest_u8);
    (void)Qx_Mftest_Data(11, "display_on", u8, prv_bit(w, 1), "device_locked", u8, prv_bit(w, 2), "off_wrist", u8,
                         prv_bit(w, 3), "power_good", u8, prv_bit(w, 4), "voltage_low", u8, prv_bit(w, 11),
                         "exercise_in_prog", u8, prv_bit(w, 5), "relax_in_prog", u8, prv_bit(w, 6), "app_running", u8,
                         prv_bit(w, 7), "sleep_detected", u8, prv_bit(w, 8), "notif_suppressed", u8, prv_bit(w, 9),
                         "touch_timeout", u8, prv_bit(w, 10));
    Qx_Mftest_Pass();
    return kqx_ok;
}

#define QX_MFG_POPUP_REQUEST(name, op) \
    static eQxStatus name(int32_t count, char** words) { return Qx_MfgPopup_SendRequest(count, words, op); }

QX_MFG_POPUP_REQUEST(Qx_MfgCmd_popup_clear, kqx_popupmgr_req_clear)
QX_MFG_POPUP_REQUEST(Qx_MfgCmd_popup_set_display, kqx_popupmgr_req_display)
QX_MFG_POPUP_REQUEST(Qx_MfgCmd_popup_set_lock, kqx_popupmgr_req_lock)
QX_MFG_POPUP_REQUEST(Qx_MfgCmd_popup_set_off_wrist, kqx_popupmgr_req_off_wrist)
QX_MFG_POPUP_REQUEST(Qx_MfgCmd_popup_set_charger_state, kqx_popupmgr_req_charger_state)
QX_MFG_POPUP_REQUEST(Qx_MfgCmd_popup_set_exercise_in_prog, kqx_popupmgr_req_exercise)
QX_MFG_POPUP_REQUEST(Qx_MfgCmd_popup_set_relax_in_prog, kqx_popupmgr_req_relax)
QX_MFG_POPUP_REQUEST(Qx_MfgCmd_popup_set_app_running, kqx_popupmgr_req_app_running)
QX_MFG_POPUP_REQUEST(Qx_MfgCmd_popup_set_sleep_detected, kqx_popupmgr_req_sleep_detected)
QX_MFG_POPUP_REQUEST(Qx_MfgCmd_popup_set_notif_disabled, kqx_popupmgr_req_notif_disabled)
QX_MFG_POPUP_REQUEST(Qx_MfgCmd_popup_set_notif_supp_exer, kqx_popupmgr_req_notif_supp_exercise)
QX_MFG_POPUP_REQUEST(Qx_MfgCmd_popup_set_notif_supp_sleep, kqx_popupmgr_req_notif_supp_sleep)
QX_MFG_POPUP_REQUEST(Qx_MfgCmd_popup_set_touch_timeout, kqx_popupmgr_req_touch_timeout)
QX_MFG_POPUP_REQUEST(Qx_MfgCmd_popup_set_enable, kqx_popupmgr_req_enable)
QX_MFG_POPUP_REQUEST(Qx_MfgCmd_popup_set_orla, kqx_popupmgr_req_orla_mode_hold)
QX_MFG_POPUP_REQUEST(Qx_MfgCmd_popup_set_battery_hot, kqx_popupmgr_req_battery_hot)
QX_MFG_POPUP_REQUEST(Qx_MfgCmd_popup_set_battery_cold, kqx_popupmgr_req_battery_cold)

const tQxMftestCmd qxsys_mfgPopupCmdTable[] = {
    {"show", "\t\tShow a popup by index", Qx_MfgCmd_popup_show, 0x01},
    {"hammer", "\t\tShow a lot of popups", Qx_MfgCmd_popup_hammer, 0x01},
    {"hide", "\t\thide a popup by index", Qx_MfgCmd_popup_hide, 0x01},
    {"shortcut", "\tTrigger a shortcut by index", Qx_MfgCmd_popup_shortcut, 0x01},
    {"msg", "\t\tSend the PopupMgr a msg", Qx_MfgCmd_popup_msg, 0x01},
    {"queue", "\t\tDisplay the popup queue", Qx_MfgCmd_popup_queue, 0x11},
    {"clear", "\t\tClear popup queue (hide all popups)", Qx_MfgCmd_popup_clear, 0x11},
    {"set_display", "\tOverride PopupMgr display state <0|1>", Qx_MfgCmd_popup_set_display, 0x22},
    {"set_lock", "\tOverride PopupMgr lock state <0|1>", Qx_MfgCmd_popup_set_lock, 0x22},
    {"set_off_wrist", "\tOverride PopupMgr off-wrist state", Qx_MfgCmd_popup_set_off_wrist, 0x22},
    {"set_charger_state",
     "Override PopupMgr charger state "
     "<0=unconnected/1=connected_not_charging/2=connected_charging/3=charger_voltage_low>",
     Qx_MfgCmd_popup_set_charger_state, 0x22},
    {"set_exercise_in_prog", "Override PopupMgr exercise-in-prog state <0|1>", Qx_MfgCmd_popup_set_exercise_in_prog,
     0x22},
    {"set_relax_in_prog", "Override PopupMgr relax-in-prog state <0|1>", Qx_MfgCmd_popup_set_relax_in_prog, 0x22},
    {"set_app_running", "\tOverride PopupMgr app-running state <0|1>", Qx_MfgCmd_popup_set_app_running, 0x22},
    {"set_sleep_detected", "Override PopupMgr sleep-detected state <0|1>", Qx_MfgCmd_popup_set_sleep_detected, 0x22},
    {"set_notif_disabled", "Override PopupMgr notif-disabled state <0|1>", Qx_MfgCmd_popup_set_notif_disabled, 0x22},
    {"set_notif_supp_exer", "Override PopupMgr notif-suppressed-exercise state <0|1>",
     Qx_MfgCmd_popup_set_notif_supp_exer, 0x22},
    {"set_notif_supp_sleep", "Override PopupMgr notif-suppressed-sleep state <0|1>",
     Qx_MfgCmd_popup_set_notif_supp_sleep, 0x22},
    {"set_touch_timeout", "Set PopupMgr touch-timeout state, clear with (set_display 1)",
     Qx_MfgCmd_popup_set_touch_timeout, 0x11},
    {"set_enable", "\tSet PopupMgr enable state <0|1>", Qx_MfgCmd_popup_set_enable, 0x22},
    {"set_orla", "\tSet the Orla popup to show when mode button is held <0|1>", Qx_MfgCmd_popup_set_orla, 0x22},
    {"set_battery_hot", "Override PopupMgr battery-hot state <0|1>", Qx_MfgCmd_popup_set_battery_hot, 0x22},
    {"set_battery_cold", "Override PopupMgr battery-cold state <0|1>", Qx_MfgCmd_popup_set_battery_cold, 0x22},
    {"state", "\t\tDisplay the PopupMgr state", Qx_MfgCmd_popup_state, 0x11},
    {nullptr, nullptr, nullptr, 0},
};
