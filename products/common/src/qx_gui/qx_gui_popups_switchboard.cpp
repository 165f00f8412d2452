/*
 * Turns a notification record's popup expression into the descriptor of the popup that shows it,
 * and searches the other way from a popup to a record. Both directions go through prv_choose,
 * which reads the expression's fields from the section file and yields a popup id or 255. An event
 * may use up the pending record while choosing, whereas a search sets s_peek so that the same
 * decision leaves it in place. That flag is a plain static without a lock, so events and searches
 * must not overlap.
 */
#include "products/common/src/qx_gui/qx_gui_popups_switchboard.h"

#include <pb_decode.h>

#include <initializer_list>

#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_switchboard/qx_switchboard_data_access.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_util.h"
#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "products/common/src/qx_gui/qx_gui_popups_switchboard.cpp";
static constexpr uint32_t kPopupExpressionType = 34;
static constexpr uint32_t kNotifCenterType = 37;
static constexpr uint32_t kPopupEvent = 48;

// A popup event takes the pending record (it opens once as the single popup);
// looking a record up for a popup only asks.
static bool s_peek = false;

// Both branches answer whether record_id is the pending record, but only the second one changes
// the pending state. The peek branch refuses record 0 explicitly, so a pending id of 0 can't match
// it.
static uint8_t prv_pending_rule(uint32_t record_id, uint8_t if_pending, uint8_t otherwise) {
    if (s_peek) {
        return record_id != 0 && Qxgui_Popups_GetPendingRecordId() == record_id ? if_pending : otherwise;
    }
    return Qxgui_Popups_TakePendingRecordId(record_id) ? if_pending : otherwise;
}

// The alert rule: without a notification-centre section the alert shows alone.
static uint8_t prv_alert_choice(uint32_t record_id) {
    tQxSwbSectionIter iter{};
    eQxStatus rc = Qx_Switchboard_DataAccess_SectionIterInit(&iter, record_id, 0, kNotifCenterType);
    // Without an iterator the section's presence is unknown, so the pending rule decides just as
    // if a section had been found.
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Error creating section iterator, err:%u", static_cast<unsigned>(rc));
        return prv_pending_rule(record_id, kqx_popup_alert_single, kqx_popup_notif_center);
    }
    uint32_t section_id = 0;
    uint32_t owner = 0;
    rc = Qx_Switchboard_DataAccess_SectionIterNext(&iter, &section_id, &owner);
    (void)Qx_Switchboard_DataAccess_SectionIterDeinit(&iter);
    // rc still holds the result of the step, because the iterator's release result is dropped. Any
    // status but kqx_ok counts as no section: the alert shows alone and the pending record is not
    // touched.
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "iteration failed, err=%u", static_cast<unsigned>(rc));
        return kqx_popup_alert_single;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Inspecting record %u and found section_id: %u", record_id, section_id);
    return prv_pending_rule(record_id, kqx_popup_alert_single, kqx_popup_notif_center);
}

// 255 when nothing is chosen.
static uint8_t prv_choose(uint32_t record_id, uint32_t section_id) {
    // The type is checked before the section is opened, so these early returns have no file or
    // reference to give back.
    uint32_t type = 0;
    eQxStatus rc = Qx_Switchboard_DataAccess_GetSectionType(section_id, &type);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to get section type for section %u, err:%u", section_id,
                    static_cast<unsigned>(rc));
        return 255;
    }
    if (type != kPopupExpressionType) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Unexpected section type %u for PopupExpression %u", type, section_id);
        return 255;
    }
    uint32_t owner = 0;
    FILE* file = nullptr;
    uint32_t length = 0;
    rc = Qx_Switchboard_DataAccess_GetSectionById(section_id, &owner, &file, &length, kqx_swb_client_popup_mgr);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "PopupExpression section %u not found, err:%u", section_id,
                    static_cast<unsigned>(rc));
        return 255;
    }
    // From here the open file and the owner's reference must both be given back. Decoding errors
    // therefore set ok to false and fall through to the common end instead of returning.
    pb_istream_t stream{};
    uint8_t choice = 255;
    bool ok = Qx_Switchboard_Util_FileInputStream(file, length, &stream) == kqx_ok;
    // The fields are visited in their order, so with several templates the last decides.
    while (ok && stream.bytes_left > 0) {
        pb_wire_type_t wire_type{};
        uint32_t tag = 0;
        bool eof = false;
        // pb_decode_tag also returns false at the end of the stream; eof tells that clean end from
        // a damaged tag.
        if (!pb_decode_tag(&stream, &wire_type, &tag, &eof)) {
            ok = eof;
            break;
        }
        // Only the field number matters, not its content. Fields 5 then 6 end as
        // kqx_popup_notif_reply_error, and an unlisted field such as 7 keeps the choice made so
        // far.
        switch (tag) {
            case 4: choice = prv_pending_rule(owner, kqx_popup_notif_single, kqx_popup_notif_center); break;
            case 5: choice = kqx_popup_call; break;
            case 6: choice = kqx_popup_notif_reply_error; break;
            case 8: choice = prv_alert_choice(owner); break;
            default: break;
        }
        // Skipping the body by its wire type puts the stream on the next tag; without it the body
        // would be read as tags.
        if (!pb_skip_field(&stream, wire_type)) {
            ok = false;
        }
    }
    // A choice made before the error is dropped, so a half-read expression never selects a popup.
    // This also covers a stream that could not be set up, where the loop did not run.
    if (!ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to decode %u:%u [%s]", record_id, section_id,
                    PB_GET_ERROR(&stream) != nullptr ? PB_GET_ERROR(&stream) : "(none)");
        choice = 255;
    }
    (void)Qx_Switchboard_RecordStore_ReleaseReference(owner, kqx_swb_client_popup_mgr);
    std::fclose(file);
    return choice;
}

const tQxPopupDescriptor* Qxgui_PopupsSwitchboard_GetPopupForEvent(const tQxPopupEvent* event) {
    QX_CHECK_AT(event != nullptr, kQxSource, 100);
    if (event->event_id != kPopupEvent) {
        return nullptr;
    }
    uint8_t choice = prv_choose(event->record_id, event->context);
    // With no popup to take over the event, its reference is released here; when a popup is chosen
    // the reference is left untouched.
    if (choice == 255) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: No popup found that handles event: %u, record_id: 0x%08x.",
                    "prv_process_popup_show_event", event->event_id, event->record_id);
        (void)Qx_Switchboard_RecordStore_ReleaseReference(event->record_id, kqx_swb_client_popup_mgr);
        return nullptr;
    }
    return Qxgui_Popups_GetDescriptor(choice);
}

void Qxgui_PopupsSwitchboard_BroadcastRecordChange(uint16_t subtype, const void* payload, bool only_queued) {
    // These are the five ids prv_choose can return, so a new choice there needs its id here too.
    for (uint8_t id : {kqx_popup_notif_center, kqx_popup_notif_single, kqx_popup_alert_single, kqx_popup_call,
                       kqx_popup_notif_reply_error}) {
        if (!only_queued || Qxgui_Popups_IsQueued(id)) {
            (void)Qxgui_PopupMgr_Show(Qxgui_Popups_GetDescriptor(id), kqx_msg_switchboard, subtype, payload);
        }
    }
}

eQxStatus Qxgui_PopupsSwitchboard_FindRecord(const tQxPopupDescriptor* popup, tQxPopupEvent* event) {
    if (popup == nullptr || event == nullptr) {
        return kqx_invalid_param;
    }
    tQxSwbSectionIter iter{};
    eQxStatus rc = Qx_Switchboard_DataAccess_SectionIterInit(&iter, 0, 0, kPopupExpressionType);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Error creating section iterator, err:%u", static_cast<unsigned>(rc));
        return kqx_error;
    }
    // Written before the search, so a failed search still leaves 48 here while record_id and
    // context keep the caller's values.
    event->event_id = kPopupEvent;
    eQxStatus result = kqx_not_found;
    for (;;) {
        uint32_t section_id = 0;
        uint32_t record_id = 0;
        rc = Qx_Switchboard_DataAccess_SectionIterNext(&iter, &section_id, &record_id);
        // The end of the walk arrives as a failed step too, so this is the way out when nothing
        // matched and result stays kqx_not_found.
        if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "iteration failed, err=%u", static_cast<unsigned>(rc));
            Qx_DebugLog(kQxDebugLogLevel_Error,
                        "Failed to locate a record with a PopupExpression of the specified type, err=%u",
                        static_cast<unsigned>(rc));
            break;
        }
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Inspecting record %u", record_id);
        // The flag covers just this call. Without it, inspecting a record would take it from
        // pending, and its later event would choose a different popup.
        s_peek = true;
        uint8_t choice = prv_choose(record_id, section_id);
        s_peek = false;
        // An expression that can't be decoded only rules out its own record. Descriptors are
        // compared by address, so a copy of one would not match.
        if (choice == 255 || Qxgui_Popups_GetDescriptor(choice) != popup) {
            continue;
        }
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Found record %u:%u for popup [%s]", record_id, section_id, popup->name);
        // prv_choose has already released its own reference, so the caller needs a new one. The
        // event is filled in only once that is held, and a failure ends the search without trying
        // further records.
        if (Qx_Switchboard_RecordStore_TakeReference(record_id, kqx_swb_client_popup_mgr) == kqx_ok) {
            event->record_id = record_id;
            event->context = section_id;
            result = kqx_ok;
        }
        break;
    }
    (void)Qx_Switchboard_DataAccess_SectionIterDeinit(&iter);
    return result;
}
