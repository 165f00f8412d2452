#pragma once
// Which popup shows a notification record, decided from the record's popup
// expression when the router delivers its popup event; and record changes told
// to the notification popups.
#include <cstdint>

#include "qx_private/qx_gui/qx_gui_popup_mgr.h"

// Payload of kqx_msg_switchboard subtype 1.
struct tQxPopupEvent {
    uint32_t record_id;
    uint32_t event_id;  // 48 for a popup event
    uint32_t context;   // the section id of the record's popup expression
};

// The chosen popup for event 48, NULL for any other event or when nothing
// chooses one (the event's reference is then released). NULL is fatal.
const tQxPopupDescriptor* Qxgui_PopupsSwitchboard_GetPopupForEvent(const tQxPopupEvent* event);
// Shows the record change to the notification popups (only the queued ones when asked).
void Qxgui_PopupsSwitchboard_BroadcastRecordChange(uint16_t subtype, const void* payload, bool only_queued);
// The first record (in the section cache's order) whose popup expression
// chooses this popup: 0 with the event filled in and a reference taken for the
// popup manager, which the popup releases; 1 for a null argument; 3 when the
// sections cannot be walked; 14 when no record matches or the reference fails.
eQxStatus Qxgui_PopupsSwitchboard_FindRecord(const tQxPopupDescriptor* popup, tQxPopupEvent* event);
