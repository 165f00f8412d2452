#pragma once
// What the assistant's alerts share between popups: the description of an
// alert that could not be set (the data of a show request to VAAlertError)
// and the notifications posted for the assistant.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// An alert the assistant could not set.
struct tQxVaAlertErrorRecord {
    uint64_t time;        // RTC seconds
    uint32_t day_flags;   // bits 0..6 Monday..Sunday, bit 7 repeat
    uint32_t alert_type;  // 1 alarm, 2 reminder, 3 timer
    char message[128];    // NUL-terminated, at most 127 characters
};
static_assert(sizeof(tQxVaAlertErrorRecord) == 144, "the alert error record is 144 bytes");

constexpr uint32_t QX_VA_INDICATOR_TITLE = 792689329;
constexpr uint32_t QX_VA_INDICATOR_BODY = 733418078;
constexpr uint32_t QX_VA_REMINDER_TITLE = 549048574;
constexpr uint32_t QX_VA_INDICATOR_TTL = 2592000;  // 30 days
constexpr uint32_t QX_VA_REMINDER_TTL = 86400;     // one day
constexpr uint32_t QX_VA_NOTIF_COMMON = 392958;
constexpr uint32_t QX_VA_RECORD_HOLDER = 19;  // the voice assistant's reference holder

// mode 1: the assistant's indicator notification (the one kept before is
// deleted first; the new record's id is kept in the switcher store, field 3);
// mode 0: a reminder notification with the text (length bytes). The record
// creation's status; 1 for any other mode.
eQxStatus Qx_VoiceAlerts_PostReminderNotification(uint32_t mode, const char* text, uint16_t length);
