// The actions a response of the voice assistant service carries, run while the
// response decodes: the assistant's alerts set in and deleted from the alarm
// manager by token, do-not-disturb, the assistant's notification indicator, an
// application launch and the end of listening, each answered to the service.
#include <pb_decode.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popup_voice_assistant.h"
#include "products/common/src/qx_apps/popups/qx_voice_alerts.h"
#include "products/common/src/qx_apps/switcher/switcher_store.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "products/common/src/vimo_stubs/qx_assistant_sim.h"
#include "qx_libs/fw-voice/src/qx_voice_assistant_response.pb.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_system/qx_alarm_mgr.h"
#include "qx_private/qx_system/qx_alarms.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qxutil_app_info.h"
#include "source/pelu/libpelu/pelulib/strlcat.h"

namespace {

constexpr uint32_t kMaxTokens = 9;
constexpr uint32_t kExerciseAppId = 0x13F2;
constexpr uint8_t kSnoozeNum = 1;
constexpr uint16_t kSnoozeSec = 540;
constexpr uint8_t kDefaultPriority = 255;

// What one action's decoding collects before it is carried out.
struct tActionData {
    char* token;
    char* message;
    char* tokens[kMaxTokens];
    uint32_t token_count;
};

// The exercise application's parameter of each launch kind (1 to 23).
constexpr uint16_t kExerciseParameters[23] = {2,  2,  4,  5,  21, 22, 23, 24, 25, 26, 27,   28,
                                              29, 30, 31, 32, 33, 23, 23, 36, 37, 38, 65535};

bool prv_popup_va_read_string_callback(pb_istream_t* stream, const pb_field_t*, void** arg) {
    return QxPopupVa_ReadText(stream, static_cast<char**>(*arg), "prv_popup_va_read_string_callback");
}

// One token of a delete action; a tenth fails the action's decoding.
bool prv_popup_va_delete_alerts_callback(pb_istream_t* stream, const pb_field_t*, void** arg) {
    auto* data = static_cast<tActionData*>(*arg);
    if (data->token_count >= kMaxTokens) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Too many tokens", "prv_popup_va_delete_alerts_callback");
        return false;
    }
    char* token = nullptr;
    if (!QxPopupVa_ReadText(stream, &token, "prv_popup_va_read_string_callback")) {
        return false;
    }
    data->tokens[data->token_count++] = token;
    return true;
}

void prv_free_data(tActionData* data) {
    std::free(data->token);
    std::free(data->message);
    for (uint32_t i = 0; i < data->token_count; ++i) {
        std::free(data->tokens[i]);
    }
    *data = tActionData{};
}

const char* prv_result_text(bool success) { return success ? "success" : "failure"; }

// ---- set alert ----

uint32_t prv_reverse_days(uint32_t recurrence) {
    uint32_t flags = 0;
    for (uint32_t i = 0; i < 7; ++i) {
        if ((recurrence & (1u << i)) != 0) {
            flags |= 1u << (6 - i);
        }
    }
    return flags | 0x80u;
}

void prv_set_alert(tQxVaPopupState* s, const tQxVaSetAlert& action, const tActionData& data) {
    tQxAlarmInfo record{};
    eQxStatus result = kqx_not_found_handle;
    const tQxVaAlert& alert = action.alert;
    const char* token = data.token;
    if (action.has_alert && alert.has_scheduled_time && token != nullptr && token[0] != '\0') {
        uint64_t id = prv_popup_va_find_alarm_from_alert_id(token);
        if (id != 0) {
            if (Qxpub_AlarmMgr_GetAlarm(&id, &record) != kqx_ok) {
                record = tQxAlarmInfo{};
                id = UINT64_MAX;
            }
        } else {
            id = UINT64_MAX;
            if (alert.type == 3) {
                record.snooze_num = kSnoozeNum;
                record.snooze_sec = kSnoozeSec;
            }
        }
        record.id = id;
        record.unix_time = alert.scheduled_time;
        record.alert_type = alert.type == 1 ? alert_reminder : alert.type == 2 ? alert_timer : alert_alarm;
        record.enabled = 1;
        if (alert.has_recurrence && alert.recurrence != 0) {
            record.day_flags = static_cast<uint16_t>(prv_reverse_days(alert.recurrence));
        }
        result = Qxpub_AlarmMgr_SetAlarm(&record);
        if (result == kqx_ok) {
            uint16_t message_size = data.message != nullptr ? static_cast<uint16_t>(std::strlen(data.message) + 1) : 0;
            result = Qxpub_AlarmMgr_SetMsgAndToken(&record.id, data.message, message_size, token,
                                                   static_cast<uint16_t>(std::strlen(token) + 1));
        }
    }
    bool success = result == kqx_ok;
    Qx_DebugLog(kQxDebugLogLevel_Debug, "SetAlert directive %s, token: %s.", prv_result_text(success),
                token != nullptr ? token : "");
    (void)Qx_Voice_Assistant_SendSetAlertResponse(success, token);
    if (s != nullptr) {
        s->set_alert_failed = success ? 0 : 1;
        s->response_spoken = success ? 1 : 0;
    }
    if (!success) {
        tQxVaAlertErrorRecord error{};
        error.time = record.unix_time;
        error.day_flags = record.day_flags;
        error.alert_type = record.alert_type;
        (void)pelu_strlcpy(error.message, data.message != nullptr ? data.message : "", sizeof(error.message));
        (void)Qxgui_Popups_Show(nullptr, kqx_popup_va_alert_error, 1, kDefaultPriority, &error);
    }
}

// ---- delete alert(s) ----

uint32_t prv_delete_tokens(const tActionData& data) {
    uint32_t deleted = 0;
    for (uint32_t i = 0; i < data.token_count; ++i) {
        uint64_t id = prv_popup_va_find_alarm_from_alert_id(data.tokens[i]);
        if (id != 0 && Qxpub_AlarmMgr_Delete(&id) == kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Deleting alarm_id %16.16llx with token %s.",
                        "prv_popup_va_delete_alerts_callback", static_cast<unsigned long long>(id), data.tokens[i]);
            ++deleted;
        }
    }
    return deleted;
}

void prv_delete_alert(const tActionData& data) {
    bool success = prv_delete_tokens(data) == 1;
    const char* first = data.token_count > 0 ? data.tokens[0] : nullptr;
    Qx_DebugLog(kQxDebugLogLevel_Debug, "DeleteAlert directive %s, token: %s.", prv_result_text(success),
                first != nullptr ? first : "");
    (void)Qx_Voice_Assistant_SendDeleteAlertResponse(success, first);
}

void prv_delete_alerts(const tActionData& data) {
    uint32_t deleted = prv_delete_tokens(data);
    bool success = deleted > 0;
    Qx_DebugLog(kQxDebugLogLevel_Debug, "DeleteAlerts directive %s, success_count: %d.", prv_result_text(success),
                static_cast<int>(deleted));
    for (uint32_t i = 0; i < data.token_count; ++i) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "  Token: %s.", data.tokens[i]);
    }
    (void)Qx_Voice_Assistant_SendDeleteAlertsResponse(success, data.tokens, data.token_count);
}

// ---- settings, indicator, launch ----

void prv_do_not_disturb(bool enable) {
    QxPopupVa_SetDndEcho(true);
    uint32_t value = enable ? 1 : 0;
    (void)QxSystemSettings_Put(kqx_system_setting_voice_assistant_dnd_enabled, &value, sizeof(value));
    (void)QxSystemSettings_Put(kqx_system_setting_dnd_enabled, &value, sizeof(value));
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s: DND enable:%d.", "prv_popup_va_process_action_callback",
                static_cast<int>(value));
    (void)Qx_Voice_Assistant_SendReportDoNotDisturb(enable);
}

void prv_indicator(bool on) {
    if (on) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Notification indicator turned on.",
                    "prv_popup_va_process_action_callback");
        (void)Qx_VoiceAlerts_PostReminderNotification(1, nullptr, 0);
        return;
    }
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Notification indicator turned off.",
                "prv_popup_va_process_action_callback");
    uint32_t kept = 0;
    if (SwitcherStore_Get(kswitcher_store_orla_notif_id, &kept, sizeof(kept)) != kqx_ok) {
        kept = 0;
    }
    if (kept != 0) {
        (void)Qx_Switchboard_RecordStore_DeleteRecord(kept, QX_VA_RECORD_HOLDER);
    }
    kept = 0;
    (void)SwitcherStore_Set(kswitcher_store_orla_notif_id, &kept, sizeof(kept));
}

void prv_launch_app(const tQxVaLaunchApp& action) {
    Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: received launch app \n", "prv_popup_va_process_action_callback");
    uint8_t exercise[16] = {};
    (void)Qxutil_AppInfo_AppIdToUuid(kExerciseAppId, exercise);
    char first[6] = "";
    if (std::memcmp(action.app_uuid, exercise, sizeof(exercise)) == 0 && action.has_params && action.params.has_kind) {
        uint32_t kind = action.params.kind;
        uint32_t parameter = kind >= 1 && kind <= 23 ? kExerciseParameters[kind - 1] : 0;
        std::snprintf(first, sizeof(first), "%d", static_cast<int>(parameter));
    }
    if (Qxgui_Popups_LaunchApp(action.app_uuid, first, "1") == kqx_ok) {
        tQxPopupContext* context = Qxgui_PopupMgr_GetQueuedContext(&g_qx_popup_voice_assistant);
        if (context != nullptr) {
            (void)Qxgui_PopupMgr_RequestDiscard(context);
        }
    }
}

}  // namespace

uint64_t prv_popup_va_find_alarm_from_alert_id(const char* token) {
    static constexpr char kName[] = "prv_popup_va_find_alarm_from_alert_id";
    if (token == nullptr) {
        return 0;
    }
    uint64_t ids[kMaxTokens] = {};
    uint8_t count = 0;
    if (Qxpub_AlarmMgr_GetUpcoming(all_alerts, kMaxTokens, ids, &count) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Could not get list of alerts", kName);
        return 0;
    }
    char* buffer = nullptr;
    uint16_t capacity = 0;
    uint64_t found = 0;
    for (uint8_t i = 0; i < count && found == 0; ++i) {
        uint64_t id = ids[i];
        uint16_t length = 0;
        if (Qxpub_AlarmMgr_GetAlertToken(&id, 0, nullptr, &length) != kqx_kv_more_data_than_allocated) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Could not get alert token length", kName);
            break;
        }
        if (length + 1u > capacity) {
            auto* grown = static_cast<char*>(std::realloc(buffer, length + 1u));
            if (grown == nullptr) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Could not allocate memory for token", kName);
                break;
            }
            buffer = grown;
            capacity = static_cast<uint16_t>(length + 1u);
        }
        uint16_t read = 0;
        std::memset(buffer, 0, capacity);
        if (Qxpub_AlarmMgr_GetAlertToken(&id, length, buffer, &read) != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Could not get alert token", kName);
            continue;
        }
        buffer[length] = '\0';
        if (std::strcmp(buffer, token) == 0) {
            found = id;
        }
    }
    std::free(buffer);
    return found;
}

bool prv_popup_va_process_action_callback(pb_istream_t* stream, const pb_field_t*, void** arg) {
    auto* s = arg != nullptr ? static_cast<tQxVaPopupState*>(*arg) : nullptr;
    tActionData data{};
    tQxVaDirective action = tQxVaDirective_init_zero;
    action.set_alert.alert.token.funcs.decode = &prv_popup_va_read_string_callback;
    action.set_alert.alert.token.arg = &data.token;
    action.set_alert.alert.label.funcs.decode = &prv_popup_va_read_string_callback;
    action.set_alert.alert.label.arg = &data.message;
    action.delete_alert.token.funcs.decode = &prv_popup_va_delete_alerts_callback;
    action.delete_alert.token.arg = &data;
    action.delete_alerts.tokens.funcs.decode = &prv_popup_va_delete_alerts_callback;
    action.delete_alerts.tokens.arg = &data;
    if (!pb_decode(stream, tQxVaDirective_fields, &action)) {
        prv_free_data(&data);
        return false;
    }
    if (action.has_set_alert) {
        prv_set_alert(s, action.set_alert, data);
    } else if (action.has_delete_alert) {
        prv_delete_alert(data);
    } else if (action.has_delete_alerts) {
        prv_delete_alerts(data);
    } else if (action.has_do_not_disturb) {
        prv_do_not_disturb(action.do_not_disturb.has_enabled && action.do_not_disturb.enabled);
    } else if (action.has_notification_indicator) {
        prv_indicator(action.notification_indicator.has_enabled && action.notification_indicator.enabled);
    } else if (action.has_launch_app && action.launch_app.has_app_uuid) {
        prv_launch_app(action.launch_app);
    } else if (action.has_end_listening) {
        (void)Qx_Voice_Assistant_EndListeningAndStreaming();
    }
    prv_free_data(&data);
    return true;
}
