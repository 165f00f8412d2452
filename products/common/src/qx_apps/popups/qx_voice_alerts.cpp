// The notifications the assistant posts: its indicator, and the reminders
// that can no longer be shown on screen.
#include "products/common/src/qx_apps/popups/qx_voice_alerts.h"

#include <cstring>

#include "products/common/src/qx_apps/switcher/switcher_store.h"
#include "products/common/src/qx_apps/switcher/widget_tray_strings.h"
#include "qx_private/qx_switchboard/qx_switchboard_local_record.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_system/qx_debug_log.h"

namespace {

// The array's size counts the closing NUL, so the length sent with a record is sizeof minus one: 4
// for this name.
constexpr char kAppName[] = "Orla";

tQxSwbText prv_text(const char* text) {
    // A null text becomes an empty one, because strlen may not be given a null pointer.
    const char* t = text != nullptr ? text : "";
    return tQxSwbText{static_cast<uint16_t>(std::strlen(t)), t};
}

}  // namespace

eQxStatus Qx_VoiceAlerts_PostReminderNotification(uint32_t mode, const char* text, uint16_t length) {
    if (mode > 1) {
        return kqx_invalid_param;
    }
    uint32_t kept = 0;
    // A failed read counts as no indicator kept, whatever the read left in the variable; 0 stands
    // for none.
    if (SwitcherStore_Get(kswitcher_store_orla_notif_id, &kept, sizeof(kept)) != kqx_ok) {
        kept = 0;
    }
    tQxSwbLocalNotif d{};
    d.app_name = tQxSwbText{static_cast<uint16_t>(sizeof(kAppName) - 1), kAppName};
    d.color = QX_VA_NOTIF_COMMON;
    if (mode == 1) {
        d.title = prv_text(WidgetTray_Strings_Get(QX_VA_INDICATOR_TITLE));
        d.message = prv_text(WidgetTray_Strings_Get(QX_VA_INDICATOR_BODY));
        d.ttl_seconds = QX_VA_INDICATOR_TTL;
        // The result is dropped, so a record that can't be deleted doesn't hold back the new
        // indicator.
        if (kept != 0) {
            (void)Qx_Switchboard_RecordStore_DeleteRecord(kept, QX_VA_RECORD_HOLDER);
        }
    } else {
        d.title = prv_text(WidgetTray_Strings_Get(QX_VA_REMINDER_TITLE));
        // The length is the caller's and isn't measured, so text needs no NUL; a null text gets
        // length 0 below.
        d.message = tQxSwbText{length, text != nullptr ? text : ""};
        if (text == nullptr) {
            d.message.length = 0;
        }
        d.ttl_seconds = QX_VA_REMINDER_TTL;
    }
    uint32_t record = 0;
    eQxStatus rc = Qx_Switchboard_CreateLocalRecord(&d, &record);
    // A reminder leaves the stored id alone, as does a creation that fails.
    if (mode == 1 && rc == kqx_ok) {
        (void)SwitcherStore_Set(kswitcher_store_orla_notif_id, &record, sizeof(record));
    }
    return rc;
}
