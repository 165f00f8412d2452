// "Expired": where an expired alarm or countdown timer reaches the user. The
// popup keeps its own ordered list of expired items, shows the first item (or
// the first group of items that belong together) in the view of its kind,
// alerts, and turns the answer, or the lack of one, into calls on the alarm
// manager and messages to the timer application. Assistant alerts report
// their lifecycle to the voice-assistant layer by token.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "external_libs/vimo/glue/glue_strftime.h"
#include "products/common/src/qx_apps/popups/qx_popup_elements.h"
#include "products/common/src/qx_apps/popups/qx_popups_alerts.h"
#include "products/common/src/qx_apps/popups/qx_voice_alerts.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "products/common/src/vimo_stubs/qx_assistant_sim.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "qx_libs/fw-voice/src/qx_voice_assistant_override.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_popup_mgr_state.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_public_api/qxpub_user_config.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_system/qx_alarms.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_util/qxutil_app_info.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

// Expiry messages enter through prv_popup_expired_notice_action, become items in a singly linked
// list on the popup's private state, and yield a request that tells the popup manager whether to
// replace, refresh or leave the view. The view callback fills the view from the group at the head
// and maps taps and keys to three actions. Those actions, the deadline and the pin pad's answer
// meet in prv_popup_expired_dismiss_current_items, which acts on the head group, deletes it, then
// alerts for the next group or requests a discard. Items own their token and label, and deleting
// an item sends its closing assistant events.
static constexpr char kQxSource[] = "products/common/src/qx_apps/popups/qx_popup_expired.cpp";

namespace {

constexpr uint32_t kChannelRequest = 21;
constexpr uint32_t kChannelButtons = 5;
constexpr uint32_t kPinPadId = 5;
constexpr uint32_t kVibeAlert = 3;
constexpr uint32_t kVibeSmartWake = 25;
// Every prv_alert call sets this deadline anew. If it passes unanswered, the manager's
// secondary_deadline notice makes the head group count as ignored.
constexpr uint32_t kDeadlineMs = 60000;
// An item is shown only while its expiry lies less than 1800 seconds (30 minutes) back; exactly
// 1800 is already too old.
constexpr uint32_t kFreshSec = 1800;
// From 7200 seconds (2 hours) on, an item that is not shown also loses its token, so no Stopped
// event goes out for it.
constexpr uint32_t kStaleSec = 7200;
constexpr uint32_t kRelaxEnded = 0x80041;
// This value matches none of the cases prv_launch_timer_app tests for, so the launch carries an
// empty first parameter instead of one naming a timer.
constexpr uint32_t kOpenButtonArgument = 4;
constexpr uint32_t kTimerActionReset = 1;
constexpr uint32_t kTimerActionRemove = 2;
constexpr uint16_t kTimerMessageSubtype = 3;
constexpr int32_t kTextTime12 = 0x3CC995CE;
constexpr int32_t kTextTime24 = 0x26B83062;
constexpr int32_t kTextAmPm = 0x3F20A0CF;
constexpr int32_t kTextDefaultAlert = 0x2B2BAE4F;
constexpr uint32_t kAnimEnable = 36;
constexpr uint32_t kAnimCustom = 44;
constexpr uint32_t kAnimCollapse = 39;
constexpr uint32_t kAnimKeyup = 27;
constexpr uint32_t kEvUnhighlight = 41;
constexpr int32_t kStateExpand = 6;
constexpr int32_t kStateCollapse = 7;
constexpr int32_t kLabelMaxWidth = 192;
// prv_popup_expired_set_alert checks every row index against this limit, so a group may fill rows
// 0 to 15.
constexpr uint32_t kMaxAlertRows = 16;

// The numeric order matters: when two items expire in the same second, prv_insert puts the lower
// value first, so a classic alarm (1) goes ahead of a countdown timer (3).
enum eKind : uint32_t {
    kKindNone = 0,
    kKindClassic = 1,
    kKindAssistantAlarm = 2,
    kKindCountdown = 3,
    kKindAssistantTimer = 4,
    kKindReminder = 5,
};

// What became of the head group: kPrimary dismisses or removes, kSecondary snoozes by the user's
// choice, and kIgnored stands for no real answer and snoozes automatically. prv_run_action gives
// each its meaning per kind.
enum eAction : uint32_t { kPrimary, kSecondary, kIgnored };

enum eAlertEvent : uint32_t { kStarted, kStopped, kForeground, kBackground, kSnoozed };

// The alarm-manager message: the id (or countdown index) at byte 8, the time at byte 20.
struct tPayload {
    uint64_t id;
    uint32_t time;
};

// The fields are copied out with memcpy because the message is raw bytes with no promised
// alignment. The data must not be null and must hold at least 24 bytes, since the time occupies
// bytes 20 to 23.
tPayload prv_payload(const void* data) {
    tPayload p{};
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::memcpy(&p.id, bytes + 8, sizeof(p.id));
    std::memcpy(&p.time, bytes + 20, sizeof(p.time));
    return p;
}

// A null context gives a null state, so callers that may run without a valid popup test the result
// before using it.
tQxExpiredPopupState* prv_state(tQxPopupContext* context) {
    return context != nullptr ? static_cast<tQxExpiredPopupState*>(Qxgui_PopupMgr_GetPrivateData(context)) : nullptr;
}

// Passing a null pointer to a %s conversion is undefined, so optional texts go through here before
// they are logged.
const char* prv_text_or_null(const char* text) { return text != nullptr ? text : "(null)"; }

// The %llx conversions in the log lines need exactly this type, whatever type uint64_t is on the
// platform.
unsigned long long prv_id(const tQxExpiredItem* item) { return static_cast<unsigned long long>(item->alarm.id); }

// ---- voice-assistant events ----

void prv_report(eAlertEvent event, const char* token) {
    // Classic alarms and countdown timers have no token, and assistant items may lack one.
    // Returning here lets callers report without testing first.
    if (token == nullptr) {
        return;
    }
    // The override is looked up for each event, so the route follows its current setting and is
    // not fixed when the alert starts.
    bool direct = Qx_Voice_AssistantOverride_IsEnabled();
    switch (event) {
        case kStarted:
            (void)(direct ? Qx_Voice_AssistantOverride_SendAlertStarted(token)
                          : Qx_Voice_Assistant_SendAlertStarted(token));
            break;
        case kStopped:
            (void)(direct ? Qx_Voice_AssistantOverride_SendAlertStopped(token)
                          : Qx_Voice_Assistant_SendAlertStopped(token));
            break;
        case kForeground:
            (void)(direct ? Qx_Voice_AssistantOverride_SendAlertEnteredForeground(token)
                          : Qx_Voice_Assistant_SendAlertEnteredForeground(token));
            break;
        case kBackground:
            (void)(direct ? Qx_Voice_AssistantOverride_SendAlertEnteredBackground(token)
                          : Qx_Voice_Assistant_SendAlertEnteredBackground(token));
            break;
        case kSnoozed:
            (void)(direct ? Qx_Voice_AssistantOverride_SendAlertSnoozed(token)
                          : Qx_Voice_Assistant_SendAlertSnoozed(token));
            break;
    }
}

// ---- items ----

uint32_t prv_kind(const tQxExpiredItem* item) {
    // Null maps to kKindNone, so an empty list can be classified by passing its head directly; the
    // view path and the view callback rely on this.
    if (item == nullptr) {
        return kKindNone;
    }
    // This test must come before the alert type. A countdown item's alarm record is still all zero
    // from calloc, so its alert_type says nothing about it.
    if (item->alarm.id == 0) {
        return kKindCountdown;
    }
    switch (item->alarm.alert_type) {
        case classic_alarm: return kKindClassic;
        case alert_alarm: return kKindAssistantAlarm;
        case alert_reminder: return kKindReminder;
        case alert_timer: return kKindAssistantTimer;
        default: QX_Assert_Fatal(kQxSource, __LINE__, "prv_kind", "alert_type");
    }
}

// Deletes the item the link points to; its token's events are sent.
void prv_popup_expired_delete_item(tQxExpiredItem** link) {
    if (link == nullptr || *link == nullptr) {
        QX_Assert_Fatal(kQxSource, __LINE__, "prv_popup_expired_delete_item", "link");
    }
    // The item is unlinked before it is freed, and the link itself stays valid and now points to
    // the following item. Loops that delete while walking therefore go on with the same link and
    // must not advance it.
    tQxExpiredItem* item = *link;
    *link = item->next;
    if (item->token != nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Stopped%s event sent with token:%s.", "prv_popup_expired_delete_item",
                    item->foregrounded != 0 ? " and Foregrounded" : "", item->token);
        // An item that was in front leaves the foreground before it stops, so the assistant gets
        // Background first and Stopped second. One that never came to the front gets only Stopped.
        if (item->foregrounded != 0) {
            prv_report(kBackground, item->token);
        }
        prv_report(kStopped, item->token);
        std::free(item->token);
    }
    std::free(item->label);
    std::free(item);
}

// An item that was never linked.
void prv_free_item(tQxExpiredItem* item) {
    // Deletion works through a link, so a local variable plays that part. The popup's list is
    // untouched, while the token's events and the freeing happen as for a listed item.
    tQxExpiredItem* link = item;
    item->next = nullptr;
    prv_popup_expired_delete_item(&link);
}

void prv_dismiss_alarm(tQxExpiredItem* item) {
    uint64_t id = item->alarm.id;
    // The id is passed by address, so a local copy keeps the item's own id out of the call. Both
    // kqx_ok and kqx_msg_handled count as success; another result is only logged, and callers
    // delete the item all the same.
    eQxStatus rc = Qxpub_AlarmMgr_Dismiss(&id);
    if (rc != kqx_ok && rc != kqx_msg_handled) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: dismissing alarm alarm_id:%16.16llx failed!",
                    "prv_popup_expired_dismiss", prv_id(item));
    }
}

// A reminder that nobody answered, or that came too late to show, is kept for the user as a
// notification. A null label is posted as an empty text of length 0.
void prv_post_reminder(const tQxExpiredItem* item, const char* name) {
    Qx_DebugLog(kQxDebugLogLevel_Warning, "%s: Sending reminder with label \"%s\" to the NC.", name,
                item->label != nullptr ? item->label : "");
    const char* label = item->label != nullptr ? item->label : "";
    (void)Qx_VoiceAlerts_PostReminderNotification(0, label, static_cast<uint16_t>(std::strlen(label)));
}

// Reads an alert string of the alarm into a new buffer: 0 with the buffer (null
// when the alarm has none), 2 when memory runs out, else the read's failure.
eQxStatus prv_read_alert_string(uint64_t id, bool token, char** out) {
    *out = nullptr;
    uint16_t length = 0;
    uint64_t probe = id;
    // The first call offers no room and serves only to learn the length. The "more data" status
    // with a length above zero is the sign that a text exists; any other outcome is taken as "no
    // text" and returns kqx_ok with a null buffer.
    eQxStatus rc = token ? Qxpub_AlarmMgr_GetAlertToken(&probe, 0, nullptr, &length)
                         : Qxpub_AlarmMgr_GetAlertMessage(&probe, 0, nullptr, &length);
    if (rc != kqx_kv_more_data_than_allocated || length == 0) {
        return kqx_ok;
    }
    // One byte more than the text is allocated for the terminator. The second read is told only
    // the text's length, so it cannot use that last byte.
    auto* buffer = static_cast<char*>(std::calloc(static_cast<size_t>(length) + 1, 1));
    if (buffer == nullptr) {
        return kqx_no_resources;
    }
    uint16_t got = 0;
    // The id copy is set again, so the second read does not depend on what the first call left in
    // it.
    probe = id;
    rc = token ? Qxpub_AlarmMgr_GetAlertToken(&probe, length, buffer, &got)
               : Qxpub_AlarmMgr_GetAlertMessage(&probe, length, buffer, &got);
    if (rc != kqx_ok) {
        // On a failed read the buffer is freed here and *out stays null, so the caller has nothing
        // to release.
        std::free(buffer);
        return rc;
    }
    buffer[length] = '\0';
    *out = buffer;
    return kqx_ok;
}

void prv_not_shown(tQxExpiredItem* item) {
    Qx_DebugLog(kQxDebugLogLevel_Info,
                "%s: Ignoring alert with alarm_id:%16.16llx as it is more than 30 minutes old or disabled.",
                "prv_popup_expired_create_link", prv_id(item));
    // The alarm is dismissed before the item is freed because the dismissal takes the id from the
    // item. Freeing then sends Stopped if a token is still attached.
    prv_dismiss_alarm(item);
    prv_free_item(item);
}

// Builds the item of an expiry (subtype 1 alarm, 2 countdown timer); null when
// it is not to be shown.
tQxExpiredItem* prv_popup_expired_create_link(uint16_t subtype, const void* data) {
    static const char* const kName = "prv_popup_expired_create_link";
    // calloc matters here: the null token, label and next, the cleared flags and the alarm id of 0
    // are all states that later code reads as "not set".
    auto* item = static_cast<tQxExpiredItem*>(std::calloc(1, sizeof(tQxExpiredItem)));
    if (item == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Unable to malloc memory", kName);
        return nullptr;
    }
    tPayload p = prv_payload(data);
    item->expire_time = p.time;
    // For a countdown timer the message's id field carries the timer's index. The alarm record
    // stays zero, which is what makes prv_kind call the item a countdown, and no age test applies.
    if (subtype == kqx_alarm_event_timer_expired) {
        item->timer_id = static_cast<uint32_t>(p.id);
        return item;
    }
    uint64_t id = p.id;
    if (Qxpub_AlarmMgr_GetAlarm(&id, &item->alarm) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Unable to lookup alarm data for alarm_id:%16.16llx", kName,
                    static_cast<unsigned long long>(p.id));
        // Plain free is enough here, since the item does not own a token or label yet.
        std::free(item);
        return nullptr;
    }
    uint32_t now = Qx_Vos_GetRtcSeconds(nullptr);
    // With now at 10000 the limit is 8200: an expiry at 8500 is fresh, one at 8200 is not.
    bool fresh = item->expire_time > now - kFreshSec;
    uint32_t kind = prv_kind(item);
    if (kind == kKindClassic) {
        // A classic alarm has no token or label to read, and only its age decides whether it is
        // shown. The enabled flag is tested further down, for the assistant kinds alone.
        if (fresh) {
            return item;
        }
        prv_not_shown(item);
        return nullptr;
    }
    eQxStatus rc = prv_read_alert_string(item->alarm.id, true, &item->token);
    // The token decides which events can be sent, so failing to read it gives the item up. Having
    // no token is not a failure: the read then succeeds with null and the item goes on without
    // events.
    if (rc == kqx_no_resources) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Unable to malloc memory", kName);
        std::free(item);
        return nullptr;
    }
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Unable to retrieve token for alarm_id:%16.16llx", kName, prv_id(item));
        std::free(item);
        return nullptr;
    }
    // The label is less important than the token. If it is absent or cannot be read, an empty
    // string takes its place and the alert is still shown, with the default text where one is
    // needed.
    if (prv_read_alert_string(item->alarm.id, false, &item->label) != kqx_ok || item->label == nullptr) {
        item->label = static_cast<char*>(std::calloc(1, 1));
    }
    // Started is sent only for an item that will be handed back for showing, or for the refused
    // case to snooze. Its matching Stopped comes later, when the item is deleted.
    if (fresh && item->alarm.enabled != 0) {
        if (item->token != nullptr) {
            Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Started event sent with token:%s.", kName, item->token);
            prv_report(kStarted, item->token);
        }
        return item;
    }
    // With now at 10000, an expiry at 5000 is not shown but keeps its token, so freeing the item
    // sends Stopped without a Started. An expiry at 2800 or earlier loses the token first and
    // sends nothing.
    if (item->expire_time <= now - kStaleSec) {
        std::free(item->token);  // too old to tell the assistant it stopped
        item->token = nullptr;
    }
    if (kind == kKindReminder) {
        Qx_DebugLog(kQxDebugLogLevel_Info,
                    "%s: Ignoring alert with alarm_id:%16.16llx as it is more than 30 minutes old or disabled.", kName,
                    prv_id(item));
        // The label must be posted while the item still exists. The alarm is dismissed after that,
        // and the item is freed last.
        prv_post_reminder(item, kName);
        uint64_t dismiss = item->alarm.id;
        (void)Qxpub_AlarmMgr_Dismiss(&dismiss);
        prv_free_item(item);
        return nullptr;
    }
    prv_not_shown(item);
    return nullptr;
}

// The head's group: the items that follow the head while they keep its kind
// (never a countdown timer) and, for alarms, its expiry time.
bool prv_same_group(uint32_t head_kind, uint32_t head_time, const tQxExpiredItem* item) {
    // The head's kind and time come in as values, not as a pointer, because
    // prv_popup_expired_dismiss_current_items has already deleted the old head when it asks about
    // the next item.
    if (item == nullptr || head_kind == kKindCountdown || prv_kind(item) != head_kind) {
        return false;
    }
    // Assistant timers and reminders group whatever their times. Two assistant alarms at 07:00
    // share one view, while one at 07:01 waits for its own turn.
    return head_kind == kKindAssistantTimer || head_kind == kKindReminder || item->expire_time == head_time;
}

uint32_t prv_group_size(const tQxExpiredItem* head) {
    if (head == nullptr) {
        return 0;
    }
    // The head always counts, so a countdown timer gives 1. Counting stops at the first item that
    // does not belong, even if a matching one stands further back.
    uint32_t n = 1;
    for (const tQxExpiredItem* i = head->next; prv_same_group(prv_kind(head), head->expire_time, i); i = i->next) {
        ++n;
    }
    return n;
}

// ---- alerting ----

void prv_alert(tQxPopupContext* context, uint32_t pattern) {
    (void)Qxsys_Vibration_Play(pattern);
    (void)Qxpub_Backlight_Poke();
    (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, kDeadlineMs);
}

void prv_alerting_step(tQxPopupContext* context, uint16_t subtype, const void* data) {
    // While a relax session runs the alert is held back; the state_changed notice for its end then
    // calls prv_alert instead.
    if (Qxgui_PopupMgr_IsRelaxInProgress() || data == nullptr) {
        return;
    }
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Vibe+poke+timeout as no relax", "prv_popup_expired_notice_action");
    uint32_t pattern = kVibeAlert;
    // Only an alarm can ask for the smart wake pattern. If the lookup fails, the ordinary alert
    // pattern is used, so the user is alerted either way.
    if (subtype == kqx_alarm_event_expired) {
        uint64_t id = prv_payload(data).id;
        tQxAlarmInfo alarm{};
        if (Qxpub_AlarmMgr_GetAlarm(&id, &alarm) == kqx_ok && alarm.is_smart_wake != 0) {
            pattern = kVibeSmartWake;
        }
    }
    prv_alert(context, pattern);
}

// ---- list changes ----

uint32_t prv_insert(tQxExpiredPopupState* s, tQxExpiredItem* n) {
    // The result tells the manager what the new item does to the view: replace_over when it
    // becomes the head, refresh when it joins the run that starts at the head, and 0 when it waits
    // further back and the view stays as it is.
    uint32_t k = prv_kind(n);
    uint32_t t = n->expire_time;
    uint32_t result = 0;
    int position = 0;
    if (s->head == nullptr) {
        s->head = n;
        result = kqx_popup_req_replace_over;
    } else {
        // Walking by link rather than by item lets the new item go in before the head, in the
        // middle or at the end with the same assignment.
        tQxExpiredItem** link = &s->head;
        for (;;) {
            tQxExpiredItem* c = *link;
            if (c == nullptr) {
                *link = n;  // the end of the list
                break;
            }
            uint32_t ck = prv_kind(c);
            // With a classic alarm at 100 and a countdown at 200 in the list, a new countdown at
            // 100 passes the alarm (same time, but 3 is not below 1) and goes in before the
            // countdown, at position 1 with result 0.
            if (t < c->expire_time || (t == c->expire_time && k < ck)) {
                n->next = c;
                *link = n;
                result = position == 0 ? kqx_popup_req_replace_over : 0;
                break;
            }
            // An item that can share a view with the one reached here is placed behind its run of
            // the same kind. An assistant timer at 150 joining a lone head timer at 100 lands at
            // position 1 and asks for a refresh. Countdown timers are excluded because each is
            // shown alone.
            if (k != kKindCountdown && ck == k &&
                (k == kKindAssistantTimer || k == kKindReminder || c->expire_time == t)) {
                // This has to be noted before the inner loop, which moves position past the run
                // and would hide that the run began at the head.
                bool at_head = position == 0;
                while (*link != nullptr && prv_kind(*link) == k) {
                    link = &(*link)->next;
                    ++position;
                }
                n->next = *link;
                *link = n;
                result = at_head ? kqx_popup_req_refresh : 0;
                break;
            }
            link = &c->next;
            ++position;
        }
    }
    Qx_DebugLog(kQxDebugLogLevel_Info,
                "%s: inserting item to position %d of queue. alarm_id:%16.16llx, type:%d, expire_time:%u, token_id:%s, "
                "label:%s",
                "prv_popup_expired_handle_new_expiration", position, prv_id(n), static_cast<int>(n->alarm.alert_type),
                n->expire_time, prv_text_or_null(n->token), prv_text_or_null(n->label));
    return result;
}

uint32_t prv_popup_expired_handle_new_expiration(tQxPopupContext* context, uint16_t subtype, const void* data) {
    static const char* const kName = "prv_popup_expired_handle_new_expiration";
    tQxExpiredPopupState* s = prv_state(context);
    QX_CHECK_AT(s != nullptr, kQxSource, __LINE__);
    tPayload p = prv_payload(data);
    // A countdown message carries a timer index in the id field, so comparing it with alarm ids
    // would be meaningless.
    if (subtype == kqx_alarm_event_expired && p.id != 0) {
        for (tQxExpiredItem** link = &s->head; *link != nullptr; link = &(*link)->next) {
            tQxExpiredItem* i = *link;
            // The low part of the id is compared first. An item that agrees there but differs in
            // the full id is an earlier entry for the alarm and gives way to the new one; one that
            // agrees in full is a repeated message and is dropped.
            if (prv_kind(i) == kKindCountdown || QxAlarm_IdLo(i->alarm.id) != QxAlarm_IdLo(p.id)) {
                continue;
            }
            if (i->alarm.id == p.id) {
                Qx_DebugLog(kQxDebugLogLevel_Debug,
                            "%s: Ignoring alarm_id: %16.16llx expired message as it is already in queue", kName,
                            static_cast<unsigned long long>(p.id));
                return 0;
            }
            Qx_DebugLog(kQxDebugLogLevel_Warning, "%s: Replacing existing item for alarm_id: %16.16llx", kName,
                        static_cast<unsigned long long>(p.id));
            // The old item's Stopped event goes out here, before the new item is built and its
            // Started is sent. The walk ends at once, since the link now points to a different
            // item.
            prv_popup_expired_delete_item(link);
            break;
        }
    }
    tQxExpiredItem* item = prv_popup_expired_create_link(subtype, data);
    if (item == nullptr) {
        if (s->head == nullptr) {
            // Nothing to show (the first expiry was too old): an empty popup has no view.
            (void)Qxgui_PopupMgr_RequestDiscard(context);
        }
        return 0;
    }
    uint32_t result = prv_insert(s, item);
    // An item that waits behind the head group makes no vibration of its own and leaves the
    // deadline alone. It gets its alert when the groups before it have been dismissed.
    if (result == 0) {
        return 0;
    }
    prv_alerting_step(context, subtype, data);
    return result;
}

uint32_t prv_popup_expired_handle_alarm_change(tQxPopupContext* context, const void* data) {
    static const char* const kName = "prv_popup_expired_handle_alarm_change";
    tQxExpiredPopupState* s = prv_state(context);
    QX_CHECK_AT(s != nullptr, kQxSource, __LINE__);
    if (s->head == nullptr) {
        return kqx_popup_req_discard;
    }
    // An id of 0 is the signal to purge all alarms, and missing data is treated the same way.
    uint64_t id = data != nullptr ? prv_payload(data).id : 0;
    uint32_t result = 0;
    tQxExpiredItem** link = &s->head;
    while (*link != nullptr) {
        tQxExpiredItem* i = *link;
        // Countdown timers do not belong to these alarm records, so neither a purge nor a change
        // message removes them.
        if (prv_kind(i) == kKindCountdown) {
            link = &i->next;
            continue;
        }
        // Whether this is the head must be known before the deletion, because afterwards the link
        // points to the next item.
        bool head = link == &s->head;
        if (id == 0) {
            Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Deleting item for alarm_id: %16.16llx as we got the purge signal.",
                        kName, prv_id(i));
            prv_popup_expired_delete_item(link);
            result = kqx_popup_req_replace_under;
            continue;
        }
        if (i->alarm.id == id) {
            uint64_t probe = id;
            eQxStatus rc = Qxpub_AlarmMgr_GetAlarm(&probe, &i->alarm);
            // The item stays only if the alarm can still be looked up and its alert state is not
            // 0. The lookup writes straight into the item, so a surviving item also takes on the
            // alarm's new data.
            if (rc != kqx_ok || i->alarm.alert_state == 0) {
                Qx_DebugLog(kQxDebugLogLevel_Info,
                            "%s: Deleting item for alarm_id: %16.16llx. Lookup status: %d, is_active: %d.", kName,
                            static_cast<unsigned long long>(id), static_cast<int>(rc),
                            static_cast<int>(i->alarm.alert_state));
                if (rc != kqx_ok) {
                    i->alarm.id = id;  // the failed lookup cleared the record
                }
                prv_popup_expired_delete_item(link);
                // Losing the head may call for the view of another kind, so the view is replaced.
                // Losing a later item changes at most the rows of the present view, so a refresh
                // will do.
                result = head ? kqx_popup_req_replace_under : kqx_popup_req_refresh;
                continue;
            }
        }
        link = &i->next;
    }
    // An empty list overrides whatever the loop decided, since there is no view path for an empty
    // popup.
    return s->head == nullptr ? kqx_popup_req_discard : result;
}

// ---- the timer application ----

void prv_send_timer_app(const char* name, uint32_t timer, uint32_t action) {
    tQxVosMsgQueueHandle queue = 0;
    // The message goes to the queue of whichever app is in front. Callers must therefore have
    // checked that this is the timer app.
    eQxStatus rc = Qxgui_PopupUtils_GetFrontAppQueue(&queue);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Cannot get Timer queue: %d", name, static_cast<int>(rc));
        return;
    }
    uint8_t payload[24] = {};
    // The layout matches what prv_payload reads for the id: the timer index starts at byte 8. The
    // action follows at byte 16, and the remaining bytes are zero.
    std::memcpy(payload + 8, &timer, sizeof(timer));
    std::memcpy(payload + 16, &action, sizeof(action));
    rc = Qx_Vos_MsgQueueSend(queue, kqx_msg_alarm, kTimerMessageSubtype, 0, payload, sizeof(payload));
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Cannot send message to Timer app: %d", name, static_cast<int>(rc));
    }
}

void prv_launch_timer_app(uint32_t argument) {
    const char* first = argument == 0 ? "cd-0" : argument == 2 ? "cd-1" : argument == 3 ? "cd-2" : "";
    char second[4] = {};
    std::snprintf(second, sizeof(second), "%d", 1);
    uint8_t uuid[16] = {};
    (void)Qxutil_AppInfo_AppIdToUuid(QX_TIMER_APP_ID, uuid);
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s:%d: Launching Timer app with params: '%s'", "prv_launch_timer_app", __LINE__,
                first);
    eQxStatus rc = Qxgui_Popups_LaunchApp(uuid, first, second);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Failed to launch timer app: %d", "prv_launch_timer_app",
                    static_cast<int>(rc));
    }
}

void prv_reset_timer(tQxExpiredPopupState* s) {
    static const char* const kName = "prv_reset_timer";
    if (s == nullptr || s->head == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: data or data->head is NULL", kName);
        return;
    }
    tQxExpiredItem* head = s->head;
    // The flag outlives this call on purpose. The reset button dismisses the head straight
    // afterwards, and the flag keeps that dismissal from removing the timer that was just reset.
    head->reset_requested = 1;
    bool another = false;
    for (const tQxExpiredItem* i = head->next; i != nullptr; i = i->next) {
        // The search covers the whole list, not just the next item, because alarms may stand
        // between two countdown timers.
        another |= prv_kind(i) == kKindCountdown;
    }
    // With another expired countdown still waiting, the timer is only paused, so the app is
    // neither messaged nor launched while the popup has more to show. Otherwise a running timer
    // app is told to reset it, or the app is launched for it.
    if (Qxgui_PopupUtils_IsBuiltinAppInFront(QX_TIMER_APP_ID)) {
        if (another) {
            (void)Qxpub_AlarmMgr_TimerPause(head->timer_id);
        } else {
            prv_send_timer_app(kName, head->timer_id, kTimerActionReset);
        }
        return;
    }
    if (another) {
        (void)Qxpub_AlarmMgr_TimerPause(head->timer_id);
    } else {
        prv_launch_timer_app(head->timer_id);
    }
}

void prv_remove_timer(const tQxExpiredItem* item) {
    // If the timer app is in front, it is asked to remove the timer itself. Otherwise the alarm
    // manager frees it directly.
    if (!Qxgui_PopupUtils_IsBuiltinAppInFront(QX_TIMER_APP_ID)) {
        (void)Qxpub_AlarmMgr_TimerFree(item->timer_id);
        return;
    }
    prv_send_timer_app("prv_remove_timer", item->timer_id, kTimerActionRemove);
}

// ---- answers ----

void prv_popup_expired_snooze_action_internal(tQxExpiredItem* item, uint32_t kind, bool automatic) {
    static const char* const kName = "prv_popup_expired_snooze_action_internal";
    uint64_t id = item->alarm.id;
    eQxStatus rc = kqx_ok;
    switch (kind) {
        case kKindClassic:
        case kKindAssistantAlarm:
            // The id is passed by address, hence the local copy. An automatic snooze uses a
            // different call from one the user chose, so the alarm manager can tell them apart.
            rc = automatic ? Qxpub_AlarmMgr_AutoSnooze(&id) : Qxpub_AlarmMgr_Snooze(&id);
            // Snoozed is reported only once the alarm manager has accepted the snooze. The caller
            // deletes the item afterwards, so Stopped still follows it.
            if (kind == kKindAssistantAlarm && rc == kqx_ok && item->token != nullptr) {
                Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Sending Snoozed event with token:%s.", kName, item->token);
                prv_report(kSnoozed, item->token);
            }
            break;
        case kKindCountdown:
            // A countdown timer cannot be snoozed, so an unanswered one is removed, unless
            // prv_reset_timer has already dealt with it.
            if (item->reset_requested == 0) {
                prv_remove_timer(item);
            }
            return;
        // Assistant timers are not snoozed either; an unanswered one is simply dismissed.
        case kKindAssistantTimer: rc = Qxpub_AlarmMgr_Dismiss(&id); break;
        case kKindReminder:
            // An ignored reminder moves to the notifications before it is dismissed, so its text
            // is not lost along with the alert.
            prv_post_reminder(item, kName);
            (void)Qxpub_AlarmMgr_Dismiss(&id);
            return;
        default: return;
    }
    if (rc != kqx_ok && rc != kqx_msg_handled) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Snoozing alarm alarm_id:%16.16llx failed!", kName, prv_id(item));
    }
}

void prv_run_action(tQxExpiredItem* item, uint32_t kind, eAction action) {
    switch (action) {
        case kPrimary:
            Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Dismissing item with alarm_id:%16.16llx.",
                        "prv_popup_expired_primary_action", prv_id(item));
            // A countdown timer has no alarm id to dismiss, so it takes the timer route.
            if (kind == kKindCountdown) {
                prv_remove_timer(item);
            } else {
                prv_dismiss_alarm(item);
            }
            break;
        case kSecondary:
            Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Snoozing item with alarm_id:%16.16llx.",
                        "prv_popup_expired_secondary_action", prv_id(item));
            prv_popup_expired_snooze_action_internal(item, kind, false);
            break;
        case kIgnored:
            Qx_DebugLog(kQxDebugLogLevel_Info, "%s: AutoSnoozing item with alarm_id:%16.16llx.",
                        "prv_popup_expired_ignored_action", prv_id(item));
            prv_popup_expired_snooze_action_internal(item, kind, true);
            break;
    }
}

void prv_popup_expired_dismiss_current_items(tQxPopupContext* context, eAction action) {
    tQxExpiredPopupState* s = prv_state(context);
    if (s == nullptr) {
        return;
    }
    if (s->head != nullptr) {
        (void)Qxsys_Vibration_Stop();
        // Kind and time are saved before the loop because the item they come from is deleted in
        // the first round, and the rest of the group is still matched against them.
        uint32_t kind = prv_kind(s->head);
        uint32_t time = s->head->expire_time;
        do {
            // The action runs while the item still exists, and the deletion then moves the next
            // item to the head. Three reminders in a row are thus answered with one tap, and the
            // loop stops at the first item of another group.
            prv_run_action(s->head, kind, action);
            prv_popup_expired_delete_item(&s->head);
        } while (prv_same_group(kind, time, s->head));
    }
    // This also covers a call with an already empty list, which goes straight to the discard.
    if (s->head == nullptr) {
        (void)Qxgui_PopupMgr_RequestDiscard(context);
        return;
    }
    (void)Qxgui_PopupMgr_SetRequest(context, kqx_popup_req_replace_under);
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Vibe+poke+timeout as we have another item to display",
                "prv_popup_expired_dismiss_current_items");
    // The vibration was stopped above and the old deadline belonged to the previous group, so the
    // next group gets a full alert and its own 60 seconds.
    prv_alert(context, kVibeAlert);
}

void prv_popup_expired_forground_current_items(tQxExpiredPopupState* s) {
    if (s->head == nullptr) {
        return;
    }
    uint32_t kind = prv_kind(s->head);
    uint32_t time = s->head->expire_time;
    for (tQxExpiredItem* i = s->head; i != nullptr; i = i->next) {
        if (i != s->head && !prv_same_group(kind, time, i)) {
            break;
        }
        // The flag limits this to one event per stay in front, so the function may be called again
        // after new items have joined the group. Items without a token are marked as well.
        if (i->foregrounded == 0) {
            Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Foregrounding alarm_id:%16.16llx, token:%s (event sent if token).",
                        "prv_popup_expired_forground_current_items", prv_id(i), prv_text_or_null(i->token));
            prv_report(kForeground, i->token);
            i->foregrounded = 1;
        }
    }
}

void prv_background_all(tQxExpiredPopupState* s) {
    // The whole list is walked, not just the head group, because an item that was in front may
    // since have been pushed back by a new head.
    for (tQxExpiredItem* i = s->head; i != nullptr; i = i->next) {
        if (i->foregrounded != 0) {
            Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Backgrounding alarm_id:%16.16llx, token:%s (event sent if token).",
                        "prv_popup_expired_view_callback", prv_id(i), prv_text_or_null(i->token));
            prv_report(kBackground, i->token);
            i->foregrounded = 0;
        }
    }
}

void prv_pin_pad_answer(tQxPopupContext* context, const void* data) {
    tQxExpiredPopupState* s = prv_state(context);
    // The const is cast away because the record carries the reply as well: the pin pad's caller
    // reads the outcome from its result field.
    auto* record = const_cast<tQxPopupShowRecord*>(static_cast<const tQxPopupShowRecord*>(data));
    if (record == nullptr) {
        return;
    }
    // An answer counts only if it comes from the pin pad and this popup is waiting for one.
    // Anything else gets result 18 and leaves the items alone.
    if (record->caller_id != kPinPadId || s == nullptr || s->launch_pending == 0) {
        record->result = 18;
        return;
    }
    record->result = 0;
    s->launch_pending = 0;
    const auto* proceed = static_cast<const uint8_t*>(record->data);
    // Missing data or a first byte of 0 means the timer app is not launched. The head group is
    // dismissed in both cases.
    if (proceed != nullptr && *proceed != 0) {
        prv_launch_timer_app(kOpenButtonArgument);
    }
    prv_popup_expired_dismiss_current_items(context, kPrimary);
}

// ---- notice handler ----

uint32_t prv_popup_expired_notice_action(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype,
                                         const void* data) {
    switch (op) {
        case kqx_popup_op_show: return kqx_popup_req_no_change;
        case kqx_popup_op_refused:
            // Nobody would answer an alarm now: it is snoozed at once rather than
            // lost. A countdown timer refused this way is dropped.
            if (channel == kqx_msg_alarm && subtype == kqx_alarm_event_expired && data != nullptr) {
                // There is no list to join here, so the item lives only for this block. If it has
                // a token, the assistant gets Started on creation, Snoozed for an assistant alarm
                // whose snooze succeeds, and Stopped when the item is freed.
                tQxExpiredItem* item = prv_popup_expired_create_link(subtype, data);
                if (item != nullptr) {
                    Qx_DebugLog(kQxDebugLogLevel_Warning,
                                "%s: Item of type:%d with alarm_id:%16.16llx \"auto-snoozed\" as the popup manager was "
                                "full!",
                                "prv_popup_expired_notice_action", static_cast<int>(item->alarm.alert_type),
                                prv_id(item));
                    prv_popup_expired_snooze_action_internal(item, prv_kind(item), true);
                    prv_free_item(item);
                }
            }
            return kqx_popup_req_no_change;
        case kqx_popup_op_live_show:
            if (channel == kChannelButtons) {
                if (subtype == 17 || subtype == 129) {
                    prv_popup_expired_dismiss_current_items(context, kIgnored);
                }
                return 0;
            }
            if (channel == kChannelRequest) {
                if (subtype == 4) {
                    prv_pin_pad_answer(context, data);
                }
                return 0;
            }
            [[fallthrough]];
        case kqx_popup_op_inserted_show:
            // A live popup gets here through the fallthrough, so the first expiry and later ones
            // take the same path. The null test is needed because prv_payload reads the data
            // unconditionally.
            if (channel == kqx_msg_alarm && data != nullptr &&
                (subtype == kqx_alarm_event_expired || subtype == kqx_alarm_event_timer_expired)) {
                return prv_popup_expired_handle_new_expiration(context, subtype, data);
            }
            // Missing data is let through here, unlike for an expiry, because the change handler
            // reads it as a purge.
            if (channel == kqx_msg_alarm && subtype == kqx_alarm_event_changed) {
                return prv_popup_expired_handle_alarm_change(context, data);
            }
            return 0;
        case kqx_popup_op_secondary_deadline: prv_popup_expired_dismiss_current_items(context, kIgnored); return 0;
        case kqx_popup_op_state_changed:
            // For this notice the data pointer is not an address but the state value itself, so it
            // is converted back to a number and never dereferenced.
            if (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)) == kRelaxEnded) {
                Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Vibe+poke+timeout done now as relax ended",
                            "prv_popup_expired_notice_action");
                prv_alert(context, kVibeAlert);
            }
            return kqx_popup_req_no_change;
        case kqx_popup_op_inserted_shortcut:
        case kqx_popup_op_inserted_by_id:
            // An insertion during a relax session stays quiet; the alert is made up for when the
            // session ends.
            if (data != nullptr && !Qxgui_PopupMgr_IsRelaxInProgress()) {
                prv_alert(context, kVibeAlert);
            }
            return kqx_popup_req_no_change;
        case kqx_popup_op_discard: {
            tQxExpiredPopupState* s = prv_state(context);
            // Items left when the popup goes away are deleted one by one and not just freed, so
            // each token still gets its closing events. No alarm is dismissed or snoozed here.
            while (s != nullptr && s->head != nullptr) {
                prv_popup_expired_delete_item(&s->head);
            }
            (void)Qxsys_Vibration_Stop();
            return kqx_popup_req_no_change;
        }
        default: return kqx_popup_req_no_change;
    }
}

const char* prv_popup_expired_get_view_path(tQxPopupContext* context) {
    tQxExpiredPopupState* s = Qxgui_PopupMgr_IsPopupValid(context) ? prv_state(context) : nullptr;
    // The view always follows the head. With no valid popup or no items the kind is kKindNone and
    // the path is null.
    switch (prv_kind(s != nullptr ? s->head : nullptr)) {
        case kKindClassic: return "./Resources/popups/alarms_alert.view";
        case kKindAssistantAlarm: return "./Resources/popups/popup_voice_assistant_alarm.view";
        case kKindCountdown: return "./Resources/popups/countdown_complete.view";
        case kKindAssistantTimer: return "./Resources/popups/popup_voice_assistant_timer.view";
        case kKindReminder: return "./Resources/popups/popup_voice_assistant_reminder.view";
        default: return nullptr;
    }
}

// ---- view ----

PELUelementHandle prv_find(PELUview* view, const char* id) { return peluSearchElementById(view, id, "*"); }

// The time of day an alarm is shown with: its own, or the expiry's once snoozed.
struct tm prv_shown_time(const tQxExpiredItem* item) {
    // Seconds of the day are split into hours and minutes: 27000 gives hour 7 and 1800 left over,
    // which is minute 30. The day is set to 1 because a zeroed tm has no valid day of the month.
    uint32_t seconds = item->alarm.snz_count != 0 ? Qxsys_Alarm_LocalSecondsOfDay(item->expire_time) : item->alarm.time;
    struct tm t {};
    t.tm_hour = static_cast<int>(seconds / 3600);
    t.tm_min = static_cast<int>(seconds % 3600 / 60);
    t.tm_mday = 1;
    return t;
}

// The time and AM/PM texts of an alarm (24 bytes each).
void prv_time_texts(PELUview* view, const struct tm* t, char* time_text, char* ampm_text, size_t size) {
    auto* glue = static_cast<PELUglueContext*>(Qxgui_PopupMgr_GetGlueContext());
    if (glue == nullptr) {
        QX_Assert_Fatal(kQxSource, __LINE__, "prv_time_texts", "glue context");
    }
    uint32_t clock = 0;
    // If the clock setting cannot be read, the 12-hour form is used. In the 24-hour form the AM/PM
    // format is empty, so that text stays empty too.
    bool twelve = Qxpub_UserConfig_ClockTypeGet(&clock, sizeof(clock), nullptr) != kqx_ok || clock == 0;
    const char* format = appCommon_GetText(view, twelve ? kTextTime12 : kTextTime24);
    const char* ampm = twelve ? appCommon_GetText(view, kTextAmPm) : "";
    // Both buffers start as empty strings, so they can be shown even if the formatting writes
    // nothing. The one size given applies to both of them.
    time_text[0] = '\0';
    ampm_text[0] = '\0';
    (void)glue_strftime(glue, time_text, size, format != nullptr ? format : "", t);
    (void)glue_strftime(glue, ampm_text, size, ampm != nullptr ? ampm : "", t);
}

void prv_set_text(PELUview* view, PELUelementHandle e, const char* text) {
    if (e != 0) {
        (void)peluSetWidgetText(view, e, nullptr, nullptr, text);
        (void)peluAnimateWidget(view, e, kAnimEnable, 0);
    }
}

void prv_alarm_popup_event(PELUview* view, const tQxExpiredItem* item) {
    struct tm t = prv_shown_time(item);
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s: populating alarm with alarm_id:%16.16llx to hour:%d, min:%d",
                "alarmPopupEvent", prv_id(item), t.tm_hour, t.tm_min);
    char time_text[24];
    char ampm_text[24];
    prv_time_texts(view, &t, time_text, ampm_text, sizeof(time_text));
    prv_set_text(view, prv_find(view, "time-text"), time_text);
    prv_set_text(view, prv_find(view, "time-text-ampm"), ampm_text);
}

void prv_popup_set_timer_label(PELUview* view, const tQxExpiredItem* item) {
    static const char* const kName = "prv_popup_set_timer_label";
    PELUelementHandle label = prv_find(view, "timer-label");
    if (label == 0) {
        return;
    }
    tQxCountdownTimerInfo info{};
    // A timer that is no longer known has no duration to show, so the label is left as the view
    // defines it.
    if (Qxpub_AlarmMgr_TimerGet(item->timer_id, &info) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Timer with ID = %d not found", kName,
                    static_cast<int>(item->timer_id));
        return;
    }
    char name[128] = "";
    uint16_t length = 0;
    // A missing name is logged but does not end the function: the name is shown empty and the
    // duration still appears. The read gets 127 of the 128 bytes, and the last one is set to the
    // terminator below.
    if (Qxpub_AlarmMgr_TimerGetLabel(item->timer_id, sizeof(name) - 1, name, &length) != kqx_ok || name[0] == '\0') {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Label for timer ID = %d not found in KV store", kName,
                    static_cast<int>(item->timer_id));
        name[0] = '\0';
    }
    name[sizeof(name) - 1] = '\0';
    char duration[24] = "";
    // The rollover is in milliseconds: 90000 gives 1 full minute and 90 % 60 = 30 seconds, so
    // "(1:30)". Minutes are not carried into hours, so 5400000 shows as "(90:00)".
    std::snprintf(duration, sizeof(duration), "(%d:%02d)", static_cast<int>(info.rollover / 60000),
                  static_cast<int>(info.rollover / 1000 % 60));
    PELUelementHandle name_el = peluGetElementById(view, label, "timer-label-name", "*");
    if (name_el == 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: timer label name element not found", kName);
    }
    PELUelementHandle time_el = peluGetElementById(view, label, "timer-label-time", "*");
    if (time_el == 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: timer label time element not found", kName);
    }
    if (name_el != 0) {
        (void)peluSetElementAttributeValue(view, name_el, "text-buffer", name);
        int32_t width = 0;
        if (peluCalculateTextMetrics(view, name_el, &width, nullptr, nullptr, nullptr, nullptr) == 0 &&
            width < kLabelMaxWidth) {
            char number[16];
            std::snprintf(number, sizeof(number), "%d", static_cast<int>(width));
            (void)peluSetElementAttributeValue(view, name_el, "width", number);
        }
    }
    if (time_el != 0) {
        (void)peluSetWidgetText(view, time_el, nullptr, nullptr, duration);
    }
}

void prv_popup_expired_set_alert(PELUview* view, PELUelementHandle element, const tQxExpiredPopupState* s) {
    static const char* const kName = "prv_popup_expired_set_alert";
    uint32_t n = prv_group_size(s->head);
    const tQxExpiredItem* item = s->head;
    // Only the head group has rows here. Rows are named from 0, so the second of three items goes
    // to "alert-item-1" and is numbered "2/3"; a single item gets no number.
    for (uint32_t i = 0; i < n && item != nullptr; ++i, item = item->next) {
        QX_CHECK_AT(i < kMaxAlertRows, kQxSource, __LINE__);
        char row_id[24];
        std::snprintf(row_id, sizeof(row_id), "alert-item-%u", static_cast<unsigned>(i));
        PELUelementHandle row = peluGetElementById(view, element, row_id, "*");
        if (row == 0) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Alert item %s not found", kName, row_id);
            // A missing row skips only its own item; the loop still advances, so later items keep
            // their own row numbers.
            continue;
        }
        (void)peluAnimateWidget(view, row, kAnimEnable, 0);
        if (n > 1) {
            char number[16];
            std::snprintf(number, sizeof(number), "%d/%d", static_cast<int>(i + 1), static_cast<int>(n));
            PELUelementHandle e = peluGetElementById(view, row, "alert-number", "*");
            if (e != 0) {
                (void)peluSetWidgetText(view, e, nullptr, nullptr, number);
                (void)peluAnimateWidget(view, e, kAnimCustom, 0);
            }
        }
        // An empty label falls back to a text from the system's strings, so a timer or reminder
        // row still says what it is.
        const char* content =
            item->label != nullptr && item->label[0] != '\0' ? item->label : appCommon_GetText(view, kTextDefaultAlert);
        // An assistant timer shows only its content, with no time of day. Assistant alarms show
        // only the time, and reminders show both.
        if (item->alarm.alert_type == alert_timer) {
            PELUelementHandle e = peluGetElementById(view, row, "alert-content", "*");
            if (e != 0) {
                (void)peluSetWidgetText(view, e, nullptr, nullptr, content);
            }
        } else {
            struct tm t = prv_shown_time(item);
            Qx_DebugLog(kQxDebugLogLevel_Info, "%s: populating alert with alarm_id:%16.16llx to hour:%d, min:%d", kName,
                        prv_id(item), t.tm_hour, t.tm_min);
            char time_text[24];
            char ampm_text[24];
            prv_time_texts(view, &t, time_text, ampm_text, sizeof(time_text));
            PELUelementHandle time_el = peluGetElementById(view, row, "alert-time", "*");
            if (time_el != 0) {
                (void)peluSetWidgetText(view, time_el, nullptr, nullptr, time_text);
            }
            PELUelementHandle ampm_el = peluGetElementById(view, row, "alert-time-ampm", "*");
            if (ampm_el != 0) {
                (void)peluSetWidgetText(view, ampm_el, nullptr, nullptr, ampm_text);
            }
            time_t now = static_cast<time_t>(Qx_Vos_GetRtcSeconds(nullptr));
            struct tm local {};
            (void)localtime_r(&now, &local);
            // The time gets this extra step only when it differs from the clock's present hour or
            // minute, so an alert seen in the very minute it fell due goes without it.
            if ((local.tm_hour != t.tm_hour || local.tm_min != t.tm_min) && time_el != 0) {
                (void)peluAnimateWidget(view, time_el, kAnimCustom, 0);
            }
            if (item->alarm.alert_type == alert_reminder) {
                PELUelementHandle e = peluGetElementById(view, row, "alert-content", "*");
                if (e != 0) {
                    (void)peluSetWidgetText(view, e, nullptr, nullptr, content);
                }
            }
        }
        // The last row of the group is marked on its own, by index. With one item the first row is
        // also the last.
        if (i + 1 == n) {
            (void)peluAnimateWidget(view, row, kAnimCollapse, 0);
        }
    }
    char first_hidden[24];
    // The view has a fixed set of rows, and those from index n on are unused: with 3 items the
    // walk starts at "alert-item-3". The id prefix is tested because the following siblings may
    // include other elements.
    std::snprintf(first_hidden, sizeof(first_hidden), "alert-item-%u", static_cast<unsigned>(n));
    PELUelementHandle row = peluGetElementById(view, element, first_hidden, "*");
    while (row != 0) {
        const char* id = QxPopup_ElementId(view, row);
        if (std::strncmp(id, "alert-item", 10) == 0) {
            (void)peluAnimateWidget(view, row, kAnimKeyup, 0);
        }
        row = peluGetNextSiblingElement(view, row, "*");
    }
}

bool prv_is_alarm_kind(uint32_t kind) { return kind == kKindClassic || kind == kKindAssistantAlarm; }

int32_t prv_popup_expired_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                        int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    tQxExpiredPopupState* s = prv_state(context);
    // The id is never null, so the comparisons below need no check of their own.
    const char* id = QxPopup_ElementId(view, element);
    bool populate = (code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) && second == 2;
    uint32_t head_kind = prv_kind(s->head);
    // Signals are handled before any element is looked at and are passed on to the shared default
    // callback, which the other events of this view are not.
    if (code == kqx_pelu_ev_signal) {
        switch (value) {
            // A return to the front vibrates again, then shares the steps of a first showing. The
            // first showing does not vibrate here, because the alert was already started when the
            // item was inserted.
            case kqx_popup_sig_shown_again: (void)Qxsys_Vibration_Play(kVibeAlert); [[fallthrough]];
            case kqx_popup_sig_first_shown:
                s->view_shown = 1;
                // A ringing alert keeps the display on while it is in front, so
                // the tap that answers it is not taken for a wake-up.
                (void)Qxpub_Display_OverrideTimeout(true);
                prv_popup_expired_forground_current_items(s);
                break;
            case kqx_popup_sig_hidden:
            case kqx_popup_sig_deleted:
            case kqx_popup_sig_unloaded:
            case kqx_popup_sig_replaced: {
                s->view_shown = 0;
                (void)Qxpub_Display_OverrideTimeout(false);
                PELUelementHandle button = prv_find(view, "secondary-button");
                if (button != 0) {
                    (void)peluAnimateWidget(view, button, kAnimKeyup, 0);
                }
                prv_background_all(s);
                // When the view goes because the display went dark, the vibration carries on, so
                // the alert is still felt.
                if (Qxgui_PopupMgr_IsDisplayOn()) {
                    (void)Qxsys_Vibration_Stop();
                }
                break;
            }
            default: break;
        }
        return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
    }
    // The cancel key counts as no answer: alarms are snoozed automatically, not dismissed.
    if (code == kqx_pelu_ev_keypress && static_cast<uint64_t>(value) == peluGetKeyCode("cancel")) {
        prv_popup_expired_dismiss_current_items(context, kIgnored);
        return 0;
    }
    if (std::strcmp(id, "popup") == 0) {
        if (populate && s->head != nullptr) {
            // A reload while the view is in front comes without a new shown signal, so items that
            // joined the group since then are brought to the foreground here. Items already there
            // are skipped by their flag.
            if (code == kqx_pelu_ev_reload && s->view_shown != 0) {
                prv_popup_expired_forground_current_items(s);
            }
            if (head_kind == kKindCountdown) {
                // The head is a countdown timer: nothing of the alarm manager's
                // is touched (its alarm id 0 would name the detached snooze).
                prv_popup_set_timer_label(view, s->head);
            } else if (head_kind == kKindClassic) {
                prv_alarm_popup_event(view, s->head);
            }
        }
    } else if (std::strcmp(id, "va-expired-alert") == 0) {
        if (populate && s->head != nullptr) {
            prv_popup_expired_set_alert(view, element, s);
        }
    } else if (std::strcmp(id, "top-padding") == 0) {
        if (code == kEvUnhighlight) {
            PELUelementHandle text = prv_find(view, "secondary-button-text");
            if (text != 0) {
                (void)peluAnimateWidget(view, text, kAnimCollapse, 0);
            }
        }
    } else if (std::strcmp(id, "primary-button") == 0) {
        if (code == kqx_pelu_ev_activate) {
            prv_popup_expired_dismiss_current_items(context, kPrimary);
        }
    } else if (std::strcmp(id, "secondary-button") == 0) {
        // Only alarms can be snoozed, so for them this button means snooze. For a countdown timer
        // the same element opens the timer app instead.
        if (prv_is_alarm_kind(head_kind) && code == kqx_pelu_ev_activate) {
            prv_popup_expired_dismiss_current_items(context, kSecondary);
        } else if (head_kind == kKindCountdown) {
            if (populate) {
                (void)peluSetWidgetState(view, element, Qxgui_PopupMgr_IsAppRunning() ? kStateCollapse : kStateExpand,
                                         code == kqx_pelu_ev_reload ? 1 : 0);
            } else if (code == kqx_pelu_ev_activate) {
                // On a locked device the pin pad comes first. The item stays in the list with
                // launch_pending set, and prv_pin_pad_answer completes the launch and the
                // dismissal once the reply arrives.
                if (Qxgui_PopupMgr_IsLocked() &&
                    Qxgui_Popups_Show(context, kqx_popup_pin_pad, 1, 255, nullptr) != kqx_not_available) {
                    s->launch_pending = 1;
                    (void)Qxsys_Vibration_Stop();
                } else {
                    prv_launch_timer_app(kOpenButtonArgument);
                    prv_popup_expired_dismiss_current_items(context, kPrimary);
                }
            }
        }
    } else if (std::strcmp(id, "swipe-back-handle") == 0) {
        if (code == kqx_pelu_ev_activate) {
            const char* view_id = peluGetViewId(view);
            bool alarm_view = view_id != nullptr && std::strcmp(view_id, "alarms-alert") == 0;
            // Swiping an alarm away must not silence it for good, so it counts as ignored and is
            // snoozed. In the other views the same swipe dismisses.
            prv_popup_expired_dismiss_current_items(context, alarm_view ? kIgnored : kPrimary);
        }
    } else if (std::strcmp(id, "reset-button") == 0) {
        if (code == kqx_pelu_ev_activate) {
            // The order matters: the reset marks the head and needs its timer index, and the
            // dismissal then deletes it. kIgnored is used because only that route honours the
            // reset mark; kPrimary would remove the timer.
            prv_reset_timer(s);
            prv_popup_expired_dismiss_current_items(context, kIgnored);
        }
    }
    return 0;
}

}  // namespace

// Gives code outside this namespace the same classification the popup itself uses. Null gives 0
// and an item with alarm id 0 gives 3.
uint32_t Qxgui_PopupExpired_Kind(const tQxExpiredItem* item) { return prv_kind(item); }

const tQxPopupDescriptor g_qx_popup_expired = {
    "Expired", &prv_popup_expired_notice_action, &prv_popup_expired_get_view_path, nullptr, 3, 16,
    1,         &prv_popup_expired_view_callback};

// Covers only the three alert popups; for another id the caller gets null and must be ready for
// it.
const tQxPopupDescriptor* Qxgui_PopupsAlerts_Descriptor(uint8_t popup_id) {
    switch (popup_id) {
        case kqx_popup_expired: return &g_qx_popup_expired;
        case kqx_popup_voice_service_setup: return &g_qx_popup_voice_service_setup;
        case kqx_popup_va_alert_error: return &g_qx_popup_va_alert_error;
        default: return nullptr;
    }
}
