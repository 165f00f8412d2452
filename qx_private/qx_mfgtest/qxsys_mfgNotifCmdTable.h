#pragma once
// The "swb" menu's test notifications and call popup: records built from
// console words ("ancs"), stored notifications listed, opened and their buttons
// pressed ("notif"), text replies ("send_text_reply"), and the live Call popup's
// state changed directly ("popup_call").
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qxsys_mftest_cli.h"

constexpr uint32_t QX_MFG_NOTIF_MAX_BUTTONS = 10;
constexpr uint32_t QX_MFG_NOTIF_MAX_ACTIONS = 5;
constexpr uint32_t QX_MFG_NOTIF_BUTTON_TEXT = 128;
constexpr uint32_t QX_MFG_CALL_NUMBER_SIZE = 20;
constexpr uint32_t QX_MFG_CALL_ENDED_SIZE = 200;

// One action of a button: {event id, a word the console does not use, argument}.
struct tQxMfgNotifAction {
    uint32_t event_id;
    uint32_t unused;
    uint32_t argument;
};
struct tQxMfgNotifButton {
    char text[QX_MFG_NOTIF_BUTTON_TEXT];
    uint32_t action_count;
    tQxMfgNotifAction actions[QX_MFG_NOTIF_MAX_ACTIONS];
};
// The buttons of the last listing (module-wide, rebuilt by every listing).
struct tQxMfgNotifButtonTable {
    tQxMfgNotifButton buttons[QX_MFG_NOTIF_MAX_BUTTONS];
    uint32_t count;
};
const tQxMfgNotifButtonTable* Qx_MfgNotif_GetButtons();

// The fields of the live Call popup's state the console writes, as pointers
// into it.
struct tQxMfgCallPopupFields {
    uint32_t* state;
    uint32_t* call_count;
    uint8_t* answer_pending;
    uint8_t* on_hold;
    uint8_t* battery_level;
    uint8_t* battery_overridden;
    char* active_number;     // QX_MFG_CALL_NUMBER_SIZE bytes
    char* held_number;       // QX_MFG_CALL_NUMBER_SIZE bytes
    char* ended_text;        // QX_MFG_CALL_ENDED_SIZE bytes
    uint32_t* active_start;  // the active call's start, RTC seconds (0: not started)
};

// What the console reaches of the popups, installed at start-up; the calls are
// made while the console holds the system application's console mutex.
struct tQxMfgNotifPopupOps {
    // The record whose popup expression the catalogue sends to NotifSingle.
    void (*set_pending_record)(uint32_t record_id);
    // The live Call popup's fields; false when no Call popup is in the queue.
    bool (*call_fields)(tQxMfgCallPopupFields* out);
    // The live Call popup's auto-dismiss deadline (0 clears it).
    void (*call_set_timeout)(uint32_t ms);
    // Request bits for the live Call popup (0x400000: change the view).
    void (*call_request)(uint32_t bits);
};
// Null leaves the console without popups: "popup_call" finds no Call popup.
void Qx_MfgNotif_SetPopupOps(const tQxMfgNotifPopupOps* ops);

// The record steps of "notif", for the rows and their tests.
eQxStatus Qx_MfgNotif_Open(uint32_t record_id);
eQxStatus Qx_MfgNotif_ListButtons(uint32_t record_id);

// Rows of qxsys_mfgSwbCmdTable.
eQxStatus Qx_MfgMenu_ancs(int32_t count, char** words);
eQxStatus Qx_MfgCmd_swb_send_text_reply(int32_t count, char** words);
eQxStatus Qx_MfgMenu_notif(int32_t count, char** words);
eQxStatus Qx_MfgMenu_popup_call(int32_t count, char** words);

extern const tQxMftestCmd qxsys_mfgAncsCmdTable[];
extern const tQxMftestCmd qxsys_mfgNotifCmdTable[];
extern const tQxMftestCmd qxsys_mfgPopupCallCmdTable[];
