// The binding of a popup to one notification record's PopupExpression
// section: a reference on the record while the binding needs it, the
// section's Show and Hide events, and the record's deletion.
#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popups_system.h"
#include "qx_private/qx_switchboard/qx_switchboard_data_access.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_util.h"
#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "products/common/src/qx_apps/popups/qx_popup_switchboard_common.cpp";
static constexpr uint32_t kPopupExpressionType = 34;
static constexpr uint32_t kHolder = kqx_swb_client_popup_mgr;

static void prv_unexpected(const char* format, uint32_t state, uint32_t level, int32_t line) {
    Qx_DebugLog(level, format, static_cast<int>(state));
    (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_unexpected), kQxSource, static_cast<uint32_t>(line),
                     "Qx_PopupSwitchboardCommon", "state");
}

static eQxStatus prv_take(const tQxPopupSwitchboardCommon* common) {
    return Qx_Switchboard_RecordStore_TakeReference(common->record_id, kHolder);
}

static void prv_release(const tQxPopupSwitchboardCommon* common) {
    (void)Qx_Switchboard_RecordStore_ReleaseReference(common->record_id, kHolder);
}

eQxStatus Qx_PopupSwitchboardCommon_Initialize(tQxPopupSwitchboardCommon* common, uint32_t section_id) {
    QX_CHECK_AT(common != nullptr, kQxSource, 30);
    if (common->state != kqx_popup_swb_idle) {
        prv_unexpected("Initializing popup in unexpected state [%d]", common->state, kQxDebugLogLevel_Warning, 33);
        if (common->state == kqx_popup_swb_initialized && common->record_id != 0) {
            prv_release(common);
        }
    }
    Qx_DebugLog(kQxDebugLogLevel_Info, "Initializing popup for Switchboard PopupExpression section %u", section_id);
    // A failure leaves the binding as it was, with nothing held.
    tQxPopupSwitchboardCommon next{};
    next.section_id = section_id;
    uint32_t type = 0;
    eQxStatus rc = Qx_Switchboard_DataAccess_GetSectionType(section_id, &type);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "PopupExpression section %u not found, err=%d", section_id, rc);
        return kqx_not_found;
    }
    if (type != kPopupExpressionType) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Section %u is not a PopupExpression (type=%u)", section_id, type);
        return kqx_not_found;
    }
    rc = Qx_Switchboard_DataAccess_GetSectionRecordId(section_id, &next.record_id);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed getting record for PopupExpression section %u, err=%d", section_id,
                    rc);
        return kqx_not_found;
    }
    rc = prv_take(&next);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to reference PopupExpression section %u:%u, err=%d", next.record_id,
                    section_id, rc);
        return kqx_not_found;
    }
    uint32_t owner = 0;
    FILE* file = nullptr;
    uint32_t length = 0;
    rc = Qx_Switchboard_DataAccess_GetSectionById(section_id, &owner, &file, &length, kHolder);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error,
                    "Failed to parse Show/Hide events for PopupExpression section %u:%u, err=%d", next.record_id,
                    section_id, rc);
        prv_release(&next);
        return kqx_object_unavailable;
    }
    pb_istream_t stream{};
    (void)Qx_Switchboard_Util_FileInputStream(file, length, &stream);
    (void)Qx_Switchboard_Util_GetEventListRef(&stream, 1, &next.show_events);
    (void)Qx_Switchboard_Util_GetEventListRef(&stream, 2, &next.hide_events);
    std::fclose(file);
    (void)Qx_Switchboard_RecordStore_ReleaseReference(owner, kHolder);
    next.state = kqx_popup_swb_initialized;
    *common = next;
    return kqx_ok;
}

static void prv_dispatch(const tQxPopupSwitchboardCommon* common, const tQxSwbEventListRef* list, const char* what) {
    Qx_DebugLog(kQxDebugLogLevel_Info, "Dispatching Popup %s events for record %u:%u", what, common->record_id,
                common->section_id);
    eQxStatus rc = Qx_Switchboard_DispatchEvents(common->record_id, list);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to dispatch Popup %s events, err:%d", what, rc);
    }
}

eQxStatus Qx_PopupSwitchboardCommon_Shown(tQxPopupSwitchboardCommon* common, tQxPopupContext* context) {
    QX_CHECK_AT(common != nullptr, kQxSource, 100);
    if (common->state == kqx_popup_swb_shown) {
        Qx_DebugLog(kQxDebugLogLevel_Warning, "Popup already shown");
        eQxStatus rc = prv_take(common);
        if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to reference PopupExpression section %u:%u, err=%d",
                        common->record_id, common->section_id, rc);
            (void)Qxgui_PopupMgr_RequestDiscard(context);
            return rc;
        }
    } else if (common->state != kqx_popup_swb_initialized) {
        prv_unexpected("Popup shown in unexpected state [%d]", common->state, kQxDebugLogLevel_Error, 112);
        (void)Qxgui_PopupMgr_RequestDiscard(context);
        return kqx_error;
    }
    prv_dispatch(common, &common->show_events, "Show");
    prv_release(common);
    common->state = kqx_popup_swb_shown;
    return kqx_ok;
}

void Qx_PopupSwitchboardCommon_Dismissed(tQxPopupSwitchboardCommon* common) {
    QX_CHECK_AT(common != nullptr, kQxSource, 125);
    if (common->state != kqx_popup_swb_initialized && common->state != kqx_popup_swb_shown &&
        common->state != kqx_popup_swb_deleted) {
        prv_unexpected("Popup dismissed in unexpected state [%d]", common->state, kQxDebugLogLevel_Warning, 128);
    }
    Qx_DebugLog(kQxDebugLogLevel_Info, "Dismissed popup for Switchboard PopupExpression section %u:%u",
                common->record_id, common->section_id);
    if (common->state == kqx_popup_swb_shown) {
        eQxStatus rc = prv_take(common);
        if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Warning, "Unable to dispatch Hide events for PopupExpression %u:%u, err=%d",
                        common->record_id, common->section_id, rc);
        } else {
            prv_dispatch(common, &common->hide_events, "Hide");
            prv_release(common);
        }
    } else if (common->state == kqx_popup_swb_initialized) {
        prv_release(common);
    }
    *common = tQxPopupSwitchboardCommon{};
}

eQxStatus Qx_PopupSwitchboardCommon_CheckIfDeleted(tQxPopupSwitchboardCommon* common, const void* payload) {
    QX_CHECK_AT(common != nullptr && payload != nullptr, kQxSource, 150);
    uint32_t deleted = 0;
    std::memcpy(&deleted, payload, sizeof(deleted));
    if (common->state == kqx_popup_swb_shown || common->state == kqx_popup_swb_initialized) {
        // A bound popup (shown, or about to show) judges the message alike: its
        // own record goes, another record leaves it alone, several at once are
        // probed.
        if (deleted != common->record_id) {
            if (deleted != 0) {
                return kqx_ok;
            }
            if (prv_take(common) == kqx_ok) {
                prv_release(common);
                return kqx_ok;
            }
        }
    } else {
        prv_unexpected("Popup delete check in unexpected state [%d]", common->state, kQxDebugLogLevel_Warning, 170);
        return kqx_nothing_there;
    }
    Qx_DebugLog(kQxDebugLogLevel_Info, "PopupExpression section %u:%u deleted", common->record_id, common->section_id);
    // An initialized binding still holds its reference from Initialize; the
    // dismissal has nothing to give back once the record is gone.
    if (common->state == kqx_popup_swb_initialized) {
        prv_release(common);
    }
    common->state = kqx_popup_swb_deleted;
    return kqx_nothing_there;
}

eQxStatus Qx_PopupSwitchboardCommon_TryReferenceRecord(tQxPopupSwitchboardCommon* common, tQxPopupContext* context) {
    QX_CHECK_AT(common != nullptr, kQxSource, 190);
    if (common->state == kqx_popup_swb_shown) {
        eQxStatus rc = prv_take(common);
        if (rc == kqx_ok) {
            return kqx_ok;
        }
        Qx_DebugLog(kQxDebugLogLevel_Info, "Failed to reference PopupExpression %u:%u, err=%d, discarding popup",
                    common->record_id, common->section_id, rc);
    } else {
        prv_unexpected("Popup record reference in unexpected state [%d]", common->state, kQxDebugLogLevel_Warning, 200);
    }
    (void)Qxgui_PopupMgr_RequestDiscard(context);
    return kqx_nothing_there;
}
