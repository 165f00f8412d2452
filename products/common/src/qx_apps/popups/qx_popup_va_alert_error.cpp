// "VAAlertError" tells the user that an alert the assistant wanted to set could
// not be set; "Voice Service Setup" invites the user to set up a voice
// assistant on the phone and sends the phone a deep link to its setup page.
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popup_elements.h"
#include "products/common/src/qx_apps/popups/qx_popups_alerts.h"
#include "products/common/src/qx_apps/popups/qx_voice_alert_texts.h"
#include "products/common/src/qx_apps/popups/qx_voice_alerts.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "qx_libs/fw-voice/src/qx_voice_dep_app.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_alarms.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/pelu_event.h"

static constexpr char kQxSource[] = "products/common/src/qx_apps/popups/qx_popup_va_alert_error.cpp";

namespace {

constexpr uint32_t kChannelRequest = 21;
constexpr int32_t kFooterTimer = 495019478;
constexpr int32_t kFooterReminder = 825112889;
constexpr int32_t kFooterOther = 1069760998;
constexpr int32_t kSetupMessage = 71865080;
constexpr int32_t kSetupHelper = 236682922;
constexpr uint32_t kSetupDeadlineMs = 60000;
constexpr int64_t kHintMs = 6000;
constexpr uint64_t kHintTimer = 1;
constexpr uint32_t kTextSize = 64;

bool prv_populate(uint32_t code, int64_t second) { return code == kqx_pelu_ev_load && second == 2; }

// ---- VAAlertError ----

tQxVaAlertErrorRecord* prv_record(tQxPopupContext* context) {
    return static_cast<tQxVaAlertErrorRecord*>(Qxgui_PopupMgr_GetPrivateData(context));
}

uint32_t prv_popup_va_alert_error_notice(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t,
                                         const void* data) {
    switch (op) {
        case kqx_popup_op_inserted_show:
        case kqx_popup_op_inserted_shortcut:
        case kqx_popup_op_inserted_by_id:
            if (context != nullptr && channel == kChannelRequest && data != nullptr) {
                const auto* request = static_cast<const tQxPopupShowRecord*>(data);
                if (request->data != nullptr) {
                    std::memcpy(prv_record(context), request->data, sizeof(tQxVaAlertErrorRecord));
                    prv_record(context)->message[sizeof(prv_record(context)->message) - 1] = '\0';
                }
            }
            break;
        default: break;
    }
    return kqx_popup_req_no_change;
}

const char* prv_popup_va_alert_error_view_path(tQxPopupContext*) {
    return "./Resources/popups/popup_voice_assistant_error.view";
}

void prv_alert_error_time(PELUview* view, PELUelementHandle e, const tQxVaAlertErrorRecord* r) {
    char text[kTextSize] = "";
    auto at = static_cast<uint32_t>(r->time);
    if (r->alert_type == alert_timer) {
        uint32_t now = Qx_Vos_GetRtcSeconds(nullptr);
        uint32_t left = at > now ? at - now : 0;
        (void)prv_popup_va_format_time(view, left, text, sizeof(text), QxPopup_String(view, QX_VA_TEXT_TIMER_FORMAT),
                                       false);
    } else {
        (void)prv_popup_va_format_time(view, at, text, sizeof(text), nullptr, true);
    }
    (void)peluSetWidgetText(view, e, nullptr, nullptr, text);
}

void prv_alert_error_repeat(PELUview* view, PELUelementHandle e, const tQxVaAlertErrorRecord* r) {
    if (r->alert_type == alert_timer) {
        (void)peluAnimateWidget(view, e, kqx_pelu_ev_disable, 0);
        return;
    }
    struct tm at {};
    struct tm now {};
    prv_popup_va_time_to_tm(static_cast<uint32_t>(r->time), &at, true);
    prv_popup_va_now_tm(&now);
    char text[kTextSize] = "";
    prv_popup_va_repeat_text(view, &at, &now, r->day_flags, text, sizeof(text));
    (void)peluSetWidgetText(view, e, nullptr, nullptr, text);
}

void prv_alert_error_message(PELUview* view, PELUelementHandle e, const tQxVaAlertErrorRecord* r) {
    if (r->message[0] == '\0') {
        (void)peluAnimateWidget(view, e, kqx_pelu_ev_disable, 0);
        (void)peluSetElementAttributeValue(view, e, "display", "none");
        return;
    }
    (void)peluSetElementAttributeValue(view, e, "display", "inline");
    (void)peluSetWidgetText(view, e, nullptr, nullptr, r->message);
    if (r->alert_type != alert_timer) {
        (void)peluAnimateWidget(view, e, peluGetEventCode("highlight"), 0);
    }
}

void prv_alert_error_footer(PELUview* view, PELUelementHandle e, const tQxVaAlertErrorRecord* r) {
    int32_t id = r->alert_type == alert_timer      ? kFooterTimer
                 : r->alert_type == alert_reminder ? kFooterReminder
                                                   : kFooterOther;
    (void)peluSetWidgetText(view, e, nullptr, nullptr, QxPopup_String(view, id));
}

// The view lays itself out again with the texts: "setsize" through the event queue.
void prv_alert_error_setsize(PELUview* view, PELUelementHandle e) {
    int32_t offset = 0;
    uint32_t markup = 0;
    if (Qxgui_PopupMgr_ConvertEvent(view, e, kqx_pelu_ev_load, "prv_popup_va_alert_error_view_callback", __LINE__,
                                    &offset, &markup) != 0) {
        return;
    }
    (void)post_event_handler(view, -2, offset, glueGetTicks(), kpelu_ev_setsize, 0, 0, 0);
}

// The elements filled when the view loads ("populate").
void prv_alert_error_fill(PELUview* view, const char* id, PELUelementHandle e, const tQxVaAlertErrorRecord* r) {
    if (std::strcmp(id, "time") == 0) {
        prv_alert_error_time(view, e, r);
    } else if (std::strcmp(id, "repeat") == 0) {
        prv_alert_error_repeat(view, e, r);
    } else if (std::strcmp(id, "message") == 0) {
        prv_alert_error_message(view, e, r);
    } else if (std::strcmp(id, "footer") == 0) {
        prv_alert_error_footer(view, e, r);
    } else if (std::strcmp(id, "va-error-view") == 0) {
        prv_alert_error_setsize(view, e);
    }
}

int32_t prv_popup_va_alert_error_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time,
                                               uint32_t code, int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    const tQxVaAlertErrorRecord* r = prv_record(context);
    const char* id = QxPopup_ElementId(view, element);
    if (prv_populate(code, second)) {
        prv_alert_error_fill(view, id, element, r);
    } else if (code == kqx_pelu_ev_activate && std::strcmp(id, "swipe-back-handle") == 0) {
        (void)Qxgui_PopupMgr_SetRequest(context, kqx_popup_req_discard);
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

// ---- Voice Service Setup ----

uint32_t prv_popup_voice_service_setup_notice_action(uint32_t op, tQxPopupContext* context, uint32_t channel,
                                                     uint16_t subtype, const void* data) {
    switch (op) {
        case kqx_popup_op_show:
            if (channel == kChannelRequest && subtype == 1) {
                if (data != nullptr) {
                    const_cast<tQxPopupShowRecord*>(static_cast<const tQxPopupShowRecord*>(data))->result = 0;
                }
                return kqx_popup_req_insert;
            }
            return kqx_popup_req_no_change;
        case kqx_popup_op_shortcut:
            if (Qxgui_PopupMgr_IsLocked()) {
                eQxStatus rc =
                    Qxgui_Popups_Show(context, kqx_popup_pin_pad, 1, g_qx_popup_voice_service_setup.priority, nullptr);
                if (rc == kqx_ok) {
                    return kqx_popup_req_hold;
                }
                if (rc == kqx_not_available) {
                    return kqx_popup_req_no_change;
                }
                Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Cannot show pinpad popup, not available.",
                            "prv_popup_voice_service_setup_notice_action");
                return 0;
            }
            return kqx_popup_req_no_change;
        case kqx_popup_op_live_show:
            if (channel == kqx_msg_settings && subtype == 0) {
                QX_CHECK_AT(data != nullptr, kQxSource, 200);
                uint16_t setting = 0;
                std::memcpy(&setting, data, sizeof(setting));
                return setting == kqx_system_setting_active_voice_asst ? kqx_popup_req_discard
                                                                       : kqx_popup_req_no_change;
            }
            if (channel == kChannelRequest && subtype == 4 && data != nullptr) {
                auto* request = const_cast<tQxPopupShowRecord*>(static_cast<const tQxPopupShowRecord*>(data));
                const auto* text = static_cast<const char*>(request->data);
                if (text != nullptr && text[0] != '\0') {
                    request->result = 0;
                    return kqx_popup_req_release_hold | kqx_popup_req_hold;
                }
                request->result = 18;
                return kqx_popup_req_discard;
            }
            return kqx_popup_req_no_change;
        case kqx_popup_op_inserted_show:
        case kqx_popup_op_inserted_shortcut:
        case kqx_popup_op_inserted_by_id:
            (void)Qxgui_PopupMgr_SetTimeout(context, kSetupDeadlineMs);
            return kqx_popup_req_no_change;
        case kqx_popup_op_discard:
            (void)Qxgui_Popups_Update(context, kqx_popup_pin_pad, nullptr);
            return kqx_popup_req_no_change;
        default:
            Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Unhandled notice: %d",
                        "prv_popup_voice_service_setup_notice_action", static_cast<int>(op));
            return kqx_popup_req_no_change;
    }
}

const char* prv_popup_voice_service_setup_view_path(tQxPopupContext*) {
    return "./Resources/popups/popup_voice_service_setup.view";
}

void prv_display(PELUview* view, const char* id, const char* display) {
    PELUelementHandle e = QxPopup_FindElement(view, id);
    if (e != 0) {
        (void)peluSetElementAttributeValue(view, e, "display", display);
    }
}

int32_t prv_deep_link_button_event(PELUview* view, PELUelementHandle element, PELUelementHandle, int64_t, uint32_t code,
                                   int64_t, int64_t, int64_t) {
    if (code != kqx_pelu_ev_activate) {
        return 0;
    }
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s: deep link to mobile", "prv_deep_link_button_event");
    uint32_t rc = Qx_Voice_Dep_SendDeepLink(0);
    if (rc != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:  deep link failed with error %d", "prv_deep_link_button_event",
                    static_cast<int>(rc));
        glueReportError(22, "prv_deep_link_button_event", __LINE__);
        return 22;
    }
    prv_display(view, "open-mobile-message", "none");
    prv_display(view, "phone", "flexible-height");
    prv_display(view, "deeplink-text", "flexible-height");
    (void)peluAnimateWidget(view, element, kqx_pelu_ev_disable, 0);
    (void)peluReloadView(view);
    (void)peluSetTimer(view, kHintMs, kHintTimer);
    return 0;
}

int32_t prv_popup_voice_service_setup_popup_event(PELUview* view, PELUelementHandle, PELUelementHandle, int64_t,
                                                  uint32_t code, int64_t, int64_t, int64_t) {
    if (code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) {
        QxPopup_SetText(view, "open-mobile-message", QxPopup_String(view, kSetupMessage));
        QxPopup_SetText(view, "deeplink-helper", QxPopup_String(view, kSetupHelper));
    }
    return 0;
}

tQxPopupContext* s_setup_context = nullptr;

int32_t prv_setup_swipe_back(PELUview* view, PELUelementHandle element, PELUelementHandle, int64_t time, uint32_t code,
                             int64_t value, int64_t first, int64_t second) {
    return Qxgui_PopupUtils_SwipeBackDiscards(view, element, s_setup_context, time, code, value, first, second);
}

constexpr PELUdispatchEntry kSetupElements[] = {
    {"open-mobile", &prv_deep_link_button_event},
    {"popup", &prv_popup_voice_service_setup_popup_event},
    {"swipe-back-handle", &prv_setup_swipe_back},
};

int32_t prv_popup_voice_service_setup_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time,
                                                    uint32_t code, int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    // View timers come to the view itself, which no row names.
    if (code != kqx_pelu_ev_timer) {
        tQxPopupContext* saved = s_setup_context;
        s_setup_context = context;
        int32_t rc = peluDispatchEvent(view, element, element, time, code, value, first, second, kSetupElements,
                                       static_cast<int32_t>(sizeof(kSetupElements) / sizeof(kSetupElements[0])), 0);
        s_setup_context = saved;
        if (rc != 0) {
            return rc;
        }
    }
    if (code == kqx_pelu_ev_timer && static_cast<uint64_t>(QxPopup_TimerValue(value, second)) == kHintTimer) {
        prv_display(view, "open-mobile-message", "flexible-height");
        prv_display(view, "phone", "none");
        prv_display(view, "deeplink-text", "none");
        PELUelementHandle button = QxPopup_FindElement(view, "open-mobile");
        if (button != 0) {
            (void)peluAnimateWidget(view, button, kqx_pelu_ev_enable, 0);
        }
        (void)peluReloadView(view);
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

}  // namespace

const tQxPopupDescriptor g_qx_popup_va_alert_error = {"VAAlertError",
                                                      &prv_popup_va_alert_error_notice,
                                                      &prv_popup_va_alert_error_view_path,
                                                      nullptr,
                                                      3,
                                                      sizeof(tQxVaAlertErrorRecord),
                                                      1,
                                                      &prv_popup_va_alert_error_view_callback};

const tQxPopupDescriptor g_qx_popup_voice_service_setup = {"Voice Service Setup",
                                                           &prv_popup_voice_service_setup_notice_action,
                                                           &prv_popup_voice_service_setup_view_path,
                                                           nullptr,
                                                           11,
                                                           0,
                                                           1,
                                                           &prv_popup_voice_service_setup_view_callback};
