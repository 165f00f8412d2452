/*
 * Implements the "alarms" and "timers" test commands and the two tables that map command words to
 * them. A typical alarm handler turns its first argument into an alarm id, calls the alarm manager
 * and hands the status to dumpAlarmMgrAlarms, which prints the full listing on success and just
 * the status on failure. Timer handlers do the same through Qx_MfgTimers_Report. In a handler
 * words[0] is the command itself, so arguments start at words[1] and count includes the command.
 * The register, unregister and events commands share the monitor queue and its handle, which stay
 * set between commands.
 */
#include "qx_private/qx_mfgtest/qxsys_mfgAlarmsCmdTable.h"

#include <cerrno>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_alarms.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_mftest_records.h"
#include "qx_private/qx_vos/qx_vos_timer_utils.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

// Bit 7 of day_flags marks a repeating alarm; bits 0 to 6 are Monday to Sunday in the order of
// kDayNames. A repeating alarm on Monday and Wednesday is 0x80 + 0x01 + 0x04 = 0x85.
static constexpr uint32_t QX_MFG_ALARMS_REPEAT_BIT = 0x80;
static constexpr uint32_t QX_MFG_ALARMS_DAY_BITS = 0x7F;
// The value of snooze_remaining that means no snooze is running; any other value, 0 included,
// shows as "ZZZZ".
static constexpr uint16_t QX_MFG_ALARMS_NOT_SNOOZED = 0xFFFF;
static constexpr uint16_t QX_MFG_ALARMS_DEFAULT_SNOOZE_SEC = 30;
static constexpr uint8_t QX_MFG_ALARMS_DEFAULT_SNOOZE_NUM = 4;
// Minutes used by smart_wake_register when the alarm is not found.
static constexpr uint8_t QX_MFG_ALARMS_SMART_WAKE_DEFAULT = 30;
// Larger references are never tried as list positions. References are hexadecimal, so this limit
// is typed as "10".
static constexpr uint64_t QX_MFG_ALARMS_REFERENCE_INDEX_MAX = 16;
// Passed on to Qx_Vos_SetRtcTime when the typed time has seconds; the next constant goes there
// when it stops at minutes.
static constexpr uint32_t QX_MFG_ALARMS_RTC_SECONDS = 3;
static constexpr uint32_t QX_MFG_ALARMS_RTC_MINUTES = 4;

// Indexed by alert_type, so the order must follow the numbers that set_type accepts, 0 being the
// classic alarm.
static const char* const kTypeNames[] = {"classic_alarm", "alert_alarm", "alert_reminder", "alert_timer",
                                         "alert_max",     "all_alerts",  "all_types"};
// The position of a name is its bit number in day_flags; reordering the names would change which
// days an alarm rings. They are also the words the option parser compares exactly, so lower case
// is required.
static const char* const kDayNames[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
static const char* const kTimerNames[QX_COUNTDOWN_TIMERS] = {"Countdown", "Stopwatch", "Countdown2", "Countdown3"};
// The last entry doubles as the text for a state number beyond the table.
static const char* const kTimerStates[] = {"Stopped", "Paused", "Running", "Uninitialized"};

// The event monitor: "AlMfg" and its registration with the alarm manager.
static tQxVosMsgQueueHandle s_monitor_queue = 0;
// Meaningful only while s_monitor_queue is above 0; the two are set and cleared together.
static int32_t s_monitor_handle = 0;

// The bound matters because set_type stores whatever number was typed, which need not have a name
// here.
static const char* prv_type_name(uint32_t type) {
    return type < sizeof(kTypeNames) / sizeof(kTypeNames[0]) ? kTypeNames[type] : "invalid";
}

static bool prv_ringing(const tQxAlarmInfo* info) { return info->alert_state != 0; }

// Ringing is tested first, so an alarm that sounds shows "BUZZ" whatever its remaining snooze time
// says.
static const char* prv_snooze_text(const tQxAlarmInfo* info) {
    if (prv_ringing(info)) {
        return "BUZZ";
    }
    return info->snooze_remaining == QX_MFG_ALARMS_NOT_SNOOZED ? "OFF" : "ZZZZ";
}

// A reference word: an index into the upcoming list when small enough, else the id.
static uint64_t prv_resolve(const char* word) {
    // Read as hexadecimal, with or without a leading 0x: "10" means 16, not ten.
    const uint64_t value = strtoull(word, nullptr, 16);
    uint64_t ids[QX_MFG_ALARMS_UPCOMING_MAX] = {};
    uint8_t upcoming = 0;
    if (value <= QX_MFG_ALARMS_REFERENCE_INDEX_MAX &&
        Qxpub_AlarmMgr_GetUpcoming(all_types, QX_MFG_ALARMS_UPCOMING_MAX, ids, &upcoming) == kqx_ok &&
        value < upcoming) {
        // The listing numbers alarms by their place in this same upcoming list, so a printed index
        // can be typed back. The list is fetched anew here: if alarms changed since the listing,
        // the index may name another one.
        return ids[value];
    }
    // The help promises that the last two digits of an id are enough: a short
    // word that is no index names the one listed alarm whose id ends in it.
    if (strlen(word) <= 2 && upcoming > 0) {
        uint64_t match = 0;
        uint32_t matches = 0;
        for (uint8_t i = 0; i < upcoming; ++i) {
            if ((ids[i] & 0xFFu) == value) {
                match = ids[i];
                ++matches;
            }
        }
        // Two listed ids with the same last byte leave the word ambiguous; the value is then
        // returned as a plain id and no alarm is picked at random.
        if (matches == 1) {
            return match;
        }
    }
    return value;
}

// One of the two alert texts into a heap copy; empty when there is none.
static char* prv_alert_text(uint64_t id, bool token) {
    // The first call passes no buffer and just asks for the length. The expected answer is
    // therefore kqx_kv_more_data_than_allocated with a length above 0; anything else counts as no
    // text.
    uint16_t length = 0;
    eQxStatus rc = token ? Qxpub_AlarmMgr_GetAlertToken(&id, 0, nullptr, &length)
                         : Qxpub_AlarmMgr_GetAlertMessage(&id, 0, nullptr, &length);
    if (rc == kqx_kv_more_data_than_allocated && length > 0) {
        // One zeroed byte more than the text, and the second call is told only the text's length,
        // so the copy is terminated even if the stored text is not.
        char* text = static_cast<char*>(calloc(static_cast<size_t>(length) + 1, 1));
        if (text == nullptr) {
            Qx_DebugLog(kQxDebugLogLevel_Error,
                        token ? "Could not alloc buffer for alert id" : "Could not alloc buffer for alert msg");
        } else {
            uint16_t got = 0;
            rc = token ? Qxpub_AlarmMgr_GetAlertToken(&id, length, text, &got)
                       : Qxpub_AlarmMgr_GetAlertMessage(&id, length, text, &got);
            if (rc == kqx_ok) {
                return text;
            }
            // The half-used buffer is dropped and control falls through to the empty string, so a
            // failed read looks to the caller like an alarm without text.
            free(text);
            Qx_DebugLog(kQxDebugLogLevel_Error, token ? "Could not retrieve alert id" : "Could not retrieve alert msg");
        }
    }
    // A single zero byte on the heap instead of a literal, so the caller can free the result
    // without knowing which path produced it. It is null if even this allocation fails.
    return static_cast<char*>(calloc(1, 1));
}

// The caller owns both strings and must free them, empty ones too. Either may be null when memory
// runs out.
void Qx_MfgAlarms_GetAlertTexts(uint64_t id, char** token, char** message) {
    *token = prv_alert_text(id, true);
    *message = prv_alert_text(id, false);
}

// Turns a failed allocation into an empty text, since a null pointer for a %s conversion is
// undefined.
static const char* prv_text(const char* text) { return text != nullptr ? text : ""; }

// Writes the block meant for reading to the debug log; Qx_MfgAlarms_PrintAlarmRecord reports the
// same alarm as named fields. A new alarm field usually belongs in both.
void Qx_MfgAlarms_LogAlarm(uint8_t index, const tQxAlarmInfo* info, const char* token, const char* message) {
    const char* days[7];
    for (uint32_t d = 0; d < 7; ++d) {
        // A day that is off becomes an empty string, which keeps the number of arguments fixed for
        // the seven %s of the format.
        days[d] = (info->day_flags & (1u << d)) != 0 ? kDayNames[d] : "";
    }
    // time counts seconds from midnight: 36900 / 3600 gives 10, the remaining 900 / 60 gives 15,
    // so it prints 10:15:00.
    Qx_DebugLog(kQxDebugLogLevel_Debug, "%d: id=%16.16llx %s @%2.2d:%2.2d:%2.2d %s %s %s %s %s %s %s %s", index,
                static_cast<unsigned long long>(info->id), info->enabled != 0 ? " enable" : "disable",
                static_cast<int>(info->time / 3600), static_cast<int>(info->time % 3600 / 60),
                static_cast<int>(info->time % 60), (info->day_flags & QX_MFG_ALARMS_REPEAT_BIT) != 0 ? "rpt" : "once",
                days[0], days[1], days[2], days[3], days[4], days[5], days[6]);
    Qx_DebugLog(kQxDebugLogLevel_Debug, "\t SNOOZE # %u @ %u secs [%s] rem %4.4u sec (%2.2u/%2.2u)",
                static_cast<unsigned>(info->snooze_num), static_cast<unsigned>(info->snooze_sec), prv_snooze_text(info),
                static_cast<unsigned>(info->snooze_remaining), static_cast<unsigned>(info->snz_auto),
                static_cast<unsigned>(info->snz_count));
    Qx_DebugLog(kQxDebugLogLevel_Debug, "\t status=%s utime=%u, type=%s, id=\"%s\", msg=\"%s\"",
                prv_ringing(info) ? "Act" : "Idl", static_cast<unsigned>(info->unix_time),
                prv_type_name(info->alert_type), prv_text(token), prv_text(message));
    Qx_DebugLog(kQxDebugLogLevel_Debug, "\t creation_ts=%u smart_wake_mins=%u, is_smart_wake=%u",
                static_cast<unsigned>(info->creation_ts), static_cast<unsigned>(info->smart_wake_mins),
                static_cast<unsigned>(info->is_smart_wake));
    Qx_DebugLog(kQxDebugLogLevel_Debug, "\t date %s %04u-%02u-%02u", info->has_date != 0 ? "valid" : "invalid",
                static_cast<unsigned>(info->date.year), static_cast<unsigned>(info->date.month),
                static_cast<unsigned>(info->date.day));
}

// Emits one alarm as a test record. Both texts may be null, because they pass through prv_text.
void Qx_MfgAlarms_PrintAlarmRecord(uint8_t index, const tQxAlarmInfo* info, const char* token, const char* message) {
    const uint32_t hex = kqx_mftest_u32 | QX_MFTEST_HEX;
    // The leading number is the count of name, type and value triples that follow. The call is
    // variadic, so the compiler does not check it: adding or removing a field means changing 24 as
    // well. The 64-bit id goes out as two 32-bit halves, and "repeat" is 128 or 0, the bit's own
    // value, not 1 or 0.
    Qx_Mftest_Data(
        24, "index", kqx_mftest_u8, index, "enabled", kqx_mftest_u8, info->enabled, "time", kqx_mftest_u32, info->time,
        "idhi", hex, QxAlarm_IdHi(info->id), "idlo", hex, QxAlarm_IdLo(info->id), "repeat", kqx_mftest_u8,
        (info->day_flags & QX_MFG_ALARMS_REPEAT_BIT) != 0 ? 128 : 0, "day_flags", kqx_mftest_u16, info->day_flags,
        "snooze_num", kqx_mftest_u8, info->snooze_num, "snooze_sec", kqx_mftest_u16, info->snooze_sec, "snooze_active",
        kqx_mftest_text, prv_snooze_text(info), "alert_id", kqx_mftest_text, prv_text(token), "alert_msg",
        kqx_mftest_text, prv_text(message), "unix_time", kqx_mftest_u32, info->unix_time, "alert_type", kqx_mftest_text,
        prv_type_name(info->alert_type), "alert_state", kqx_mftest_u8, info->alert_state, "snz_auto", kqx_mftest_u16,
        info->snz_auto, "snz_count", kqx_mftest_u16, info->snz_count, "creation_ts", kqx_mftest_u32, info->creation_ts,
        "smart_wake_mins", kqx_mftest_u8, info->smart_wake_mins, "is_smart_wake", kqx_mftest_u8, info->is_smart_wake,
        "has_date", kqx_mftest_u8, info->has_date, "date.year", kqx_mftest_u16, info->date.year, "date.month",
        kqx_mftest_u8, info->date.month, "date.day", kqx_mftest_u8, info->date.day);
}

// One pass over the upcoming alarms: their blocks, or their records.
static eQxStatus prv_each_upcoming(const uint64_t* ids, uint8_t upcoming, bool records) {
    // An empty list runs no turn of the loop and returns kqx_ok.
    eQxStatus last = kqx_ok;
    for (uint8_t i = 0; i < upcoming; ++i) {
        uint64_t id = ids[i];
        tQxAlarmInfo info = {};
        last = Qxpub_AlarmMgr_GetAlarm(&id, &info);
        if (last != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Alarm error %d on index %d", "dumpAlarmMgrAlarms",
                        static_cast<int>(last), i);
            // One unreadable alarm is logged and skipped, so the others still appear. Nothing has
            // been allocated for it yet, so there is nothing to free.
            continue;
        }
        char* token = nullptr;
        char* message = nullptr;
        Qx_MfgAlarms_GetAlertTexts(info.id, &token, &message);
        if (records) {
            Qx_MfgAlarms_PrintAlarmRecord(i, &info, token, message);
        } else {
            Qx_MfgAlarms_LogAlarm(i, &info, token, message);
        }
        // Both texts belong to this turn of the loop, whichever of the two printers used them.
        free(token);
        free(message);
    }
    return last;
}

// The common ending of the alarm commands. The status passed in is that of the command just run:
// if it failed, it is reported alone and no listing follows; if it is kqx_ok, the returned status
// is that of the listing itself.
eQxStatus dumpAlarmMgrAlarms(eQxStatus status) {
    if (status != kqx_ok) {
        Qx_Mftest_Result(static_cast<int32_t>(status));
        return status;
    }
    eQxStatus result = kqx_ok;
    {
        // Held from the search for the next alarm to the last record, so that the log blocks and
        // the records describe the same alarms. The inner braces end it before the final result is
        // printed.
        tQxUserAlarmsGuard lock;
        const uint32_t now = Qx_Vos_GetRtcSeconds(nullptr);
        tQxAlarmNext next = {};
        // Having nothing due is not a failure; it only changes this log line, and the listing goes
        // on.
        if (Qx_UserAlarms_FindNext(now, 0, &next, false) != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Debug, "No alarms due.");
        } else {
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Next alarm is due at: %d; current time is: %d. Difference is %d.",
                        static_cast<int>(next.time), static_cast<int>(now), static_cast<int>(next.time - now));
        }
        Qx_DebugLog(kQxDebugLogLevel_Debug, "NOTE: detached-snooze alarm is listed separately at index 255 if in use.");
        uint16_t year = 0;
        uint8_t month = 0;
        uint8_t day = 0;
        uint8_t hour = 0;
        uint8_t minute = 0;
        uint8_t second = 0;
        Qx_Vos_GetLocalDateTime(&year, &month, &day, &hour, &minute, &second);
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Local time is %d-%2.2d-%2.2d  %2.2d:%2.2d:%2.2d", year, month, day, hour,
                    minute, second);
        // Cleared first because the status of the next call is not looked at: if nothing is filled
        // in, enabled and alert_state stay 0 and detached is false.
        tQxAlarmInfo triggered = {};
        Qxpub_AlarmMgr_GetTriggeredAlarm(&triggered);
        const bool detached = triggered.enabled != 0 || prv_ringing(&triggered);
        uint64_t ids[QX_MFG_ALARMS_UPCOMING_MAX] = {};
        uint8_t upcoming = 0;
        result = Qxpub_AlarmMgr_GetUpcoming(all_types, QX_MFG_ALARMS_UPCOMING_MAX, ids, &upcoming);
        if (result != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: AlarmMgr error: %d", "dumpAlarmMgrAlarms",
                        static_cast<int>(result));
        } else {
            // This pass's status is dropped; the record pass below reads the same ids again and
            // sets the result.
            prv_each_upcoming(ids, upcoming, false);
            if (detached) {
                // The detached alarm has no place in the upcoming list, so it gets a reserved
                // index and is printed without texts.
                Qx_MfgAlarms_LogAlarm(QX_MFG_ALARMS_DETACHED_INDEX, &triggered, "", "");
            }
            result = prv_each_upcoming(ids, upcoming, true);
            if (detached) {
                Qx_MfgAlarms_PrintAlarmRecord(QX_MFG_ALARMS_DETACHED_INDEX, &triggered, "", "");
            }
        }
    }
    // Printed after the records, so the result line closes the command's output.
    Qx_Mftest_Result(static_cast<int32_t>(result));
    return result;
}

// Sets day only on a match, so a caller may read it only when this returns true.
static bool prv_is_weekday(const char* word, uint32_t* day) {
    for (uint32_t d = 0; d < 7; ++d) {
        if (strcmp(word, kDayNames[d]) == 0) {
            *day = d;
            return true;
        }
    }
    return false;
}

// A whole decimal number of at most max; false for anything else, so that a
// value the alarm's field cannot hold is refused rather than cut to its low bits.
static bool prv_read_number(const char* word, uint32_t max, uint32_t* value) {
    // strtoull would skip leading blanks and accept a sign, turning "-1" into a huge number.
    // Requiring a digit first shuts out both, and the empty word too.
    if (word[0] < '0' || word[0] > '9') {
        return false;
    }
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    const unsigned long long n = strtoull(word, &end, 10);
    // Compared with max before the value is narrowed: with a maximum of 65535, "65536" is refused
    // and not stored as 0. A word with a tail, such as "12x", stops early and fails the test on
    // end.
    if (errno != 0 || *end != '\0' || n > max) {
        return false;
    }
    *value = static_cast<uint32_t>(n);
    return true;
}

// "HH:MM" with HH 0 to 23 and MM 0 to 59, as seconds into the day.
static bool prv_read_time(const char* word, uint32_t* seconds) {
    // Copies two characters before the length is tested, so the caller must pass a word of at
    // least two; the option parser only sends words of three or more.
    char hours[3] = {word[0], word[1], '\0'};
    uint32_t h = 0;
    uint32_t m = 0;
    // The length test comes first and guards the accesses after it. "10:15" gives 10 * 3600 + 15 *
    // 60 = 36900; "24:00" fails on the hour.
    if (strlen(word) != 5 || word[2] != ':' || !prv_read_number(hours, 23, &h) || !prv_read_number(word + 3, 59, &m)) {
        return false;
    }
    *seconds = h * 3600 + m * 60;
    return true;
}

// Returns false so that the parser can print the reason and refuse in one statement. The flush
// pushes the reason out before the command's result follows.
static bool prv_refuse_option(const char* word, const char* wanted) {
    Qx_Print_Format("alarms: \"%s\" is not %s\r\n", word, wanted);
    fflush(stdout);
    return false;
}

// Applies option words to info in place. Words are recognised by their form, so their order
// matters only for plain numbers: the first is the snooze time, a later one the snooze count.
// "10:15 540 1 rep mon" on a cleared info gives time 36900, snooze_sec 540, snooze_num 1 and
// day_flags 0x81. On false the words before the bad one have already been applied, so the caller
// must discard info.
bool Qx_MfgAlarms_ParseOptions(int32_t count, char** words, tQxAlarmInfo* info) {
    bool snooze_seconds_given = false;
    for (int32_t i = 0; i < count; ++i) {
        const char* word = words[i];
        uint32_t day = 0;
        uint32_t value = 0;
        // Any word with a colon in third place is held to be a time, and a bad one is refused as
        // such. "9:15" has its colon in second place, so it falls through to the number branches
        // and is refused there; the hour needs two digits.
        if (strlen(word) >= 3 && word[2] == ':') {
            if (!prv_read_time(word, &value)) {
                return prv_refuse_option(word, "a time HH:MM of 00:00 to 23:59");
            }
            info->time = value;
        } else if (strcmp(word, "norep") == 0) {
            info->day_flags = static_cast<uint16_t>(info->day_flags & ~QX_MFG_ALARMS_REPEAT_BIT);
        } else if (strcmp(word, "rep") == 0) {
            info->day_flags = static_cast<uint16_t>(info->day_flags | QX_MFG_ALARMS_REPEAT_BIT);
        } else if ((word[0] == '+' || word[0] == '-') && prv_is_weekday(word + 1, &day)) {
            // Clears or sets one day's bit and leaves the other days and the repeat bit as they
            // are.
            if (word[0] == '-') {
                info->day_flags = static_cast<uint16_t>(info->day_flags & ~(1u << day));
            } else {
                info->day_flags = static_cast<uint16_t>(info->day_flags | (1u << day));
            }
        } else if (prv_is_weekday(word, &day)) {
            // A bare day name adds to the days already set. Updating a Monday alarm with "tue"
            // makes it ring on both days; "-mon" is needed to drop Monday.
            info->day_flags = static_cast<uint16_t>(info->day_flags | (1u << day));
        } else if (!snooze_seconds_given) {
            // Words that match nothing above end up here as well, so a misspelt day is reported as
            // a bad snooze time.
            if (!prv_read_number(word, UINT16_MAX, &value)) {
                return prv_refuse_option(word, "a snooze time of 0 to 65535 seconds");
            }
            info->snooze_sec = static_cast<uint16_t>(value);
            // Sends later numbers to the snooze count; with three or more numbers the last one
            // wins.
            snooze_seconds_given = true;
        } else {
            if (!prv_read_number(word, UINT8_MAX, &value)) {
                return prv_refuse_option(word, "a snooze count of 0 to 255");
            }
            info->snooze_num = static_cast<uint8_t>(value);
        }
    }
    // Tested after the loop, since a later word may add or remove days. If no day is left, for
    // instance after "-mon" on a Monday alarm, today is used; the repeat bit is masked out here
    // because it names no day.
    if ((info->day_flags & QX_MFG_ALARMS_DAY_BITS) == 0) {
        uint16_t year = 0;
        uint8_t month = 0;
        uint8_t today = 0;
        Qx_Vos_GetLocalDateTime(&year, &month, &today, nullptr, nullptr, nullptr);
        // Qx_Vos_DayOfWeek has to count from Monday as 0 for this bit to agree with kDayNames.
        info->day_flags = static_cast<uint16_t>(info->day_flags | (1u << Qx_Vos_DayOfWeek(year, month, today)));
    }
    return true;
}

eQxStatus Qx_MfgCmd_alarms_list(int32_t count, char** words) {
    (void)count;
    (void)words;
    // Listing changes nothing, so there is no earlier status to pass on.
    return dumpAlarmMgrAlarms(kqx_ok);
}

eQxStatus Qx_MfgCmd_alarms_clear(int32_t count, char** words) {
    (void)count;
    (void)words;
    {
        // Clearing, deleting the triggered alarm and saving run under one guard, so no
        // half-cleared list is seen in between. The block ends before the listing, which takes the
        // guard itself.
        tQxUserAlarmsGuard lock;
        Qx_UserAlarms_Clear(Qx_Vos_GetRtcSeconds(nullptr));
        tQxAlarmInfo triggered = {};
        Qxpub_AlarmMgr_GetTriggeredAlarm(&triggered);
        // The triggered alarm may exist outside the list just cleared, so it is fetched and
        // deleted by its own id. The status is ignored, as there may be no such alarm.
        Qxpub_AlarmMgr_Delete(&triggered.id);
        // Saved after both removals, so the stored list lacks the triggered alarm too.
        Qx_UserAlarms_Save();
    }
    return dumpAlarmMgrAlarms(kqx_ok);
}

// The commands that take one alarm reference and nothing else.
static eQxStatus prv_on_one_alarm(int32_t count, char** words, eQxStatus (*operation)(uint64_t* id)) {
    // The command word counts, so 2 means exactly one argument. A refusal here is logged and
    // returned without listing or result record.
    if (count != 2) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Invalid format. Specify alarm-id.");
        return kqx_invalid_param;
    }
    uint64_t id = prv_resolve(words[1]);
    // The operation runs first and its status decides whether the listing appears. It receives a
    // pointer to a local, valid only during the call.
    return dumpAlarmMgrAlarms(operation(&id));
}

// Qxpub_AlarmMgr_SetEnabled takes a second argument, so these two wrappers give it the shape that
// prv_on_one_alarm calls. Delete, snooze, autosnooze and dismiss already have that shape and are
// passed directly.
static eQxStatus prv_enable(uint64_t* id) { return Qxpub_AlarmMgr_SetEnabled(id, true); }
static eQxStatus prv_disable(uint64_t* id) { return Qxpub_AlarmMgr_SetEnabled(id, false); }

eQxStatus Qx_MfgCmd_alarms_enable(int32_t count, char** words) { return prv_on_one_alarm(count, words, prv_enable); }
eQxStatus Qx_MfgCmd_alarms_disable(int32_t count, char** words) { return prv_on_one_alarm(count, words, prv_disable); }
eQxStatus Qx_MfgCmd_alarms_delete(int32_t count, char** words) {
    return prv_on_one_alarm(count, words, Qxpub_AlarmMgr_Delete);
}
eQxStatus Qx_MfgCmd_alarms_snooze(int32_t count, char** words) {
    return prv_on_one_alarm(count, words, Qxpub_AlarmMgr_Snooze);
}
eQxStatus Qx_MfgCmd_alarms_autosnooze(int32_t count, char** words) {
    return prv_on_one_alarm(count, words, Qxpub_AlarmMgr_AutoSnooze);
}
eQxStatus Qx_MfgCmd_alarms_dismiss(int32_t count, char** words) {
    return prv_on_one_alarm(count, words, Qxpub_AlarmMgr_Dismiss);
}

// The manager may refuse the new alarm (a kind at its limit): the listing then
// reports that refusal rather than a pass.
eQxStatus Qx_MfgCmd_alarms_create(int32_t count, char** words) {
    tQxAlarmInfo info = {};
    // A new alarm has no id yet, so this value goes to the manager, where update passes the id it
    // has read.
    info.id = UINT64_MAX;
    // Defaults are set before parsing so that the option words can override them.
    info.snooze_sec = QX_MFG_ALARMS_DEFAULT_SNOOZE_SEC;
    info.snooze_num = QX_MFG_ALARMS_DEFAULT_SNOOZE_NUM;
    info.alert_type = classic_alarm;
    // Skips the command word. When a word is refused, the manager has not been called and no alarm
    // is created.
    if (!Qx_MfgAlarms_ParseOptions(count - 1, words + 1, &info)) {
        return Qx_Mftest_Fail(1);
    }
    return dumpAlarmMgrAlarms(Qxpub_AlarmMgr_SetAlarm(&info));
}

// The alarm named by word 1, read into info.
static eQxStatus prv_read_referenced(char** words, tQxAlarmInfo* info) {
    // Reads words[1] without looking at the count, so the callers' table rows must ensure that an
    // argument is there. If the status is not kqx_ok, info must not be used.
    uint64_t id = prv_resolve(words[1]);
    return Qxpub_AlarmMgr_GetAlarm(&id, info);
}

eQxStatus Qx_MfgCmd_alarms_update(int32_t count, char** words) {
    // Starts from the stored alarm, so whatever the options do not mention keeps its value and the
    // id stays the same.
    tQxAlarmInfo info = {};
    eQxStatus rc = prv_read_referenced(words, &info);
    if (rc == kqx_ok) {
        // Options start behind the command and the reference, at words[2]. With no options the
        // alarm is written back as read, unless it has no day set, in which case today is added.
        if (!Qx_MfgAlarms_ParseOptions(count - 2, words + 2, &info)) {
            return Qx_Mftest_Fail(1);
        }
        // Reached only with a completely parsed set of options; the partly changed info of a
        // refused line is dropped above.
        rc = Qxpub_AlarmMgr_SetAlarm(&info);
    }
    return dumpAlarmMgrAlarms(rc);
}

eQxStatus Qx_MfgCmd_alarms_set_type(int32_t count, char** words) {
    tQxAlarmInfo info = {};
    eQxStatus rc = prv_read_referenced(words, &info);
    if (rc == kqx_ok) {
        // Decimal, unlike the alarm reference before it. The number is not compared with the known
        // types here; an unknown one would be listed as "invalid".
        info.alert_type = static_cast<uint32_t>(strtoul(words[2], nullptr, 10));
        rc = Qxpub_AlarmMgr_SetAlarm(&info);
    }
    // The texts are optional and are written only once the type has been stored, so a refused type
    // leaves the old texts alone.
    if (rc == kqx_ok && count >= 4) {
        const char* token = words[3];
        // The command line gives the id string first and the message second, while the call below
        // takes the message first. An id string alone passes a null message with length 0.
        const char* message = count >= 5 ? words[4] : nullptr;
        // Lengths include the terminator, so "abc" is passed with length 4.
        rc = Qxpub_AlarmMgr_SetMsgAndToken(&info.id, message,
                                           message != nullptr ? static_cast<uint16_t>(strlen(message) + 1) : 0, token,
                                           static_cast<uint16_t>(strlen(token) + 1));
    }
    return dumpAlarmMgrAlarms(rc);
}

static eQxStatus prv_set_time_field(int32_t count, char** words, bool creation) {
    tQxAlarmInfo info = {};
    // The reference is resolved before the missing time word is noticed, so an unknown alarm is
    // reported as that, not as a format error.
    eQxStatus rc = prv_read_referenced(words, &info);
    // The row lets an id come alone; without its time word there is nothing to set.
    if (rc == kqx_ok && count < 3) {
        Qx_Print_String("Invalid format. Specify alarm-id unix_time.");
        Qx_Print_LineEnd();
        return Qx_Mftest_Fail(static_cast<int32_t>(kqx_error));
    }
    if (rc == kqx_ok) {
        // Decimal seconds; text that is no number reads as 0.
        const uint32_t value = static_cast<uint32_t>(strtoul(words[2], nullptr, 10));
        // The flag selects which one of the two time fields is replaced. The whole alarm is then
        // written back, so the other keeps its value.
        if (creation) {
            info.creation_ts = value;
        } else {
            info.unix_time = value;
        }
        rc = Qxpub_AlarmMgr_SetAlarm(&info);
    }
    return dumpAlarmMgrAlarms(rc);
}

eQxStatus Qx_MfgCmd_alarms_set_unix_time(int32_t count, char** words) {
    return prv_set_time_field(count, words, false);
}

eQxStatus Qx_MfgCmd_alarms_set_creation_time(int32_t count, char** words) {
    return prv_set_time_field(count, words, true);
}

// Unlike its neighbours it prints the result itself when the lookup or the date fails, and uses
// the common listing only after the manager has been called.
eQxStatus Qx_MfgCmd_alarms_set_date(int32_t count, char** words) {
    tQxAlarmInfo info = {};
    const eQxStatus rc = prv_read_referenced(words, &info);
    if (rc != kqx_ok) {
        Qx_Mftest_Result(static_cast<int32_t>(rc));
        return rc;
    }
    // sscanf's %u needs plain unsigned targets; the values are narrowed to the alarm's fields
    // afterwards. "2013-04-25" scans as 2013, 4 and 25.
    unsigned year = 0;
    unsigned month = 0;
    unsigned day = 0;
    // A missing date word gives no three numbers either.
    if (count < 3 || sscanf(words[2], "%04u-%02u-%02u", &year, &month, &day) != 3) {
        Qx_Mftest_Fail(static_cast<int32_t>(kqx_error));
        return kqx_error;
    }
    // Set only once three numbers were read; without this flag the listing calls the date invalid.
    info.has_date = 1;
    info.date.year = static_cast<uint16_t>(year);
    info.date.month = static_cast<uint8_t>(month);
    info.date.day = static_cast<uint8_t>(day);
    return dumpAlarmMgrAlarms(Qxpub_AlarmMgr_SetAlarm(&info));
}

eQxStatus Qx_MfgCmd_alarms_trigger(int32_t count, char** words) {
    (void)count;
    (void)words;
    Qx_Print_String("Trigger Alarm Manager not yet supported. Can't trigger");
    Qx_Print_LineEnd();
    return kqx_ok;
}

// Tests the half-open range from "from" up to but not including "to". The caller must have checked
// the length first, since nothing here stops at the end of the string except that a terminator is
// no digit.
static bool prv_digits(const char* text, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

// The platform may not set its clock: the command reports a failure in any case.
eQxStatus Qx_MfgCmd_alarms_settime(int32_t count, char** words) {
    if (count == 3) {
        const char* date = words[1];
        const char* time = words[2];
        const size_t time_length = strlen(time);
        // The length test stands first, so the fixed positions after it are read only in a string
        // long enough to have them.
        const bool date_ok = strlen(date) == 10 && date[4] == '-' && date[7] == '-' && prv_digits(date, 0, 4) &&
                             prv_digits(date, 5, 7) && prv_digits(date, 8, 10);
        // "13:45:30" has eight characters and sets this; "13:45" has five and is accepted without
        // seconds.
        const bool with_seconds = time_length == 8 && time[5] == ':' && prv_digits(time, 6, 8);
        const bool time_ok =
            (time_length == 5 || with_seconds) && time[2] == ':' && prv_digits(time, 0, 2) && prv_digits(time, 3, 5);
        if (date_ok && time_ok) {
            uint32_t seconds = 0;
            // atoi stops at the first character that is no digit, so the separators end the
            // fields: for "2013-04-25" the three calls read 2013, 04 and 25 without cutting the
            // string up.
            Qx_Vos_DateTimeToSeconds(static_cast<uint16_t>(atoi(date)), static_cast<uint8_t>(atoi(date + 5)),
                                     static_cast<uint8_t>(atoi(date + 8)), static_cast<uint8_t>(atoi(time)),
                                     static_cast<uint8_t>(atoi(time + 3)),
                                     static_cast<uint8_t>(with_seconds ? atoi(time + 6) : 0), &seconds);
            // The typed time is local and the clock gets UTC. A negative offset wraps when cast,
            // and unsigned subtraction wraps back: an offset of -3600 adds 3600.
            seconds -= static_cast<uint32_t>(Qx_Vos_GetUtcOffsetSec());
            Qx_Vos_SetRtcTime(seconds, with_seconds ? QX_MFG_ALARMS_RTC_SECONDS : QX_MFG_ALARMS_RTC_MINUTES, 0);
        }
    }
    Qx_Mftest_Fail(1);
    return kqx_error;
}

// A monitor already present is unregistered before its queue goes, so repeated
// "register" lines do not use up the manager's client places.
eQxStatus Qx_MfgCmd_alarms_register(int32_t count, char** words) {
    (void)count;
    (void)words;
    if (s_monitor_queue > 0) {
        Qxpub_AlarmMgr_Unregister(s_monitor_handle);
        Qx_Vos_MsgQueueDelete(s_monitor_queue);
        s_monitor_queue = 0;
        s_monitor_handle = 0;
    }
    eQxStatus status = kqx_ok;
    // The new queue stays in a local until registration has succeeded, so a failure leaves the
    // statics at "no monitor".
    tQxVosMsgQueueHandle queue =
        Qx_Vos_MsgQueueCreate("AlMfg", QX_MFG_ALARMS_MONITOR_DEPTH, QX_MFG_ALARMS_MONITOR_SIZE);
    if (queue <= 0) {
        status = kqx_error;
    } else {
        const int32_t handle = Qxpub_AlarmMgr_Register(queue);
        if (handle < 1) {
            // Without a registration nothing would refer to this queue any more, so it is deleted
            // here.
            Qx_Vos_MsgQueueDelete(queue);
            // A failed registration returns its status negated: -3 becomes kqx_error.
            status = static_cast<eQxStatus>(-handle);
        } else {
            // Both are stored together, and only here, so a queue above 0 implies a handle from
            // the manager.
            s_monitor_queue = queue;
            s_monitor_handle = handle;
        }
    }
    return dumpAlarmMgrAlarms(status);
}

eQxStatus Qx_MfgCmd_alarms_unregister(int32_t count, char** words) {
    (void)count;
    (void)words;
    // No monitor to remove counts as success and simply gives the listing.
    if (s_monitor_queue <= 0) {
        return dumpAlarmMgrAlarms(kqx_ok);
    }
    // Unregistered before the queue is deleted, so the manager does not keep a client whose queue
    // is gone.
    const uint32_t unregistered = static_cast<uint32_t>(Qxpub_AlarmMgr_Unregister(s_monitor_handle));
    const uint32_t deleted = static_cast<uint32_t>(Qx_Vos_MsgQueueDelete(s_monitor_queue));
    // Cleared whatever the two calls returned, so later commands do not use a deleted queue.
    s_monitor_queue = 0;
    s_monitor_handle = 0;
    // The combined value is 0, and so kqx_ok, only when both calls succeeded. When both fail their
    // bits mix, so the number then need not be either one's status.
    return dumpAlarmMgrAlarms(static_cast<eQxStatus>(unregistered | deleted));
}

eQxStatus Qx_MfgCmd_alarms_events(int32_t count, char** words) {
    (void)count;
    (void)words;
    if (s_monitor_queue <= 0) {
        return dumpAlarmMgrAlarms(kqx_ok);
    }
    eQxStatus status = kqx_ok;
    // Takes messages out until the queue is empty, so events shown once do not appear again in the
    // next call.
    for (;;) {
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint32_t time = 0;
        // Cleared for every message, so that a short one leaves zeros and not bytes of the one
        // before.
        uint8_t payload[QX_MFG_ALARMS_MONITOR_SIZE] = {};
        const eQxStatus rc =
            Qx_Vos_MsgQueueReceive(s_monitor_queue, 0, &type, &subtype, &time, payload, sizeof(payload), nullptr);
        if (rc != kqx_ok) {
            // An empty queue is the normal end of the loop; any other status is a real failure and
            // is reported instead of the listing.
            status = rc == kqx_queue_empty ? kqx_ok : rc;
            break;
        }
        if (type != kqx_msg_alarm) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "<Unexpected Message>");
            // A message of another type has already been taken out of the queue, so it is dropped
            // and the loop goes on.
            continue;
        }
        // The bytes at offset 8 hold a 64-bit alarm id or a 32-bit timer number, depending on the
        // subtype, so both readings are made and the branches below pick one. memcpy is used
        // because the byte array need not be aligned for either type. QX_MFG_ALARMS_MONITOR_SIZE
        // must therefore be at least 16.
        uint64_t id = 0;
        memcpy(&id, payload + 8, sizeof(id));
        uint32_t timer = 0;
        memcpy(&timer, payload + 8, sizeof(timer));
        if (subtype == kqx_alarm_event_timer_expired) {
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Timer expired: %x.", static_cast<unsigned>(timer));
        } else if (subtype == kqx_alarm_event_expired) {
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Alarm expired: %16.16llx.", static_cast<unsigned long long>(id));
        } else if (subtype == kqx_alarm_event_changed) {
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Alarms changed: %16.16llx.", static_cast<unsigned long long>(id));
        } else {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Unknown message subtype.");
        }
    }
    return dumpAlarmMgrAlarms(status);
}

eQxStatus Qx_MfgCmd_alarms_smart_wake_callback(int32_t count, char** words) {
    (void)count;
    // Calls the same function that smart_wake_register hands to the sleep service, so a smart wake
    // can be tried without the service. It needs words[1].
    Qx_AlarmMgr_SmartAlarmCallback(prv_resolve(words[1]));
    return dumpAlarmMgrAlarms(kqx_ok);
}

eQxStatus Qx_MfgCmd_alarms_smart_wake_register(int32_t count, char** words) {
    (void)count;
    uint64_t id = prv_resolve(words[1]);
    // Stays in force when no alarm has the id; registration goes ahead in that case too.
    uint8_t minutes = QX_MFG_ALARMS_SMART_WAKE_DEFAULT;
    {
        // The pointer found below leads to an alarm of the guarded list, so the minutes are copied
        // out before the guard ends. The service is then called without the guard held.
        tQxUserAlarmsGuard lock;
        uint64_t lookup = id;
        const tQxAlarm* alarm = Qx_UserAlarms_FindById(&lookup, false);
        if (alarm != nullptr) {
            minutes = alarm->smart_wake_mins;
        }
    }
    // The service receives just the low 32 bits of the alarm's id.
    return dumpAlarmMgrAlarms(
        Qxpub_SleepService_RegisterSmartWake(QxAlarm_IdLo(id), minutes, Qx_AlarmMgr_SmartAlarmCallback));
}

eQxStatus Qx_MfgMenu_timers(int32_t count, char** words) {
    // count and words go on unchanged, so picking the subcommand is left to the menu runner and
    // the timers table.
    return Qx_Mftest_RunSubMenu(qxsys_mfgTimersCmdTable, count, words);
}

// ---- timers ----

eQxStatus Qx_MfgTimers_Report(eQxStatus status) {
    // The timers' counterpart of dumpAlarmMgrAlarms: a failed command reports its status alone, a
    // successful one is followed by a record for each timer and a pass.
    if (status != kqx_ok) {
        Qx_Mftest_Result(static_cast<int32_t>(status));
        return status;
    }
    tQxCountdownTimerInfo last = {};
    // Kept as a flag because a cleared last has id 0, which would mark timer 0 as last used when
    // there is none.
    const bool have_last = Qxpub_AlarmMgr_TimerGetLastUsed(&last) == kqx_ok;
    // One buffer serves every timer in turn and is freed once after the loop.
    char* label = static_cast<char*>(Qxutil_Malloc(QX_MFG_TIMERS_LABEL_SIZE));
    if (label == nullptr) {
        Qx_Mftest_Fail(2);
        return kqx_no_resources;
    }
    for (uint32_t timer = 0; timer < QX_COUNTDOWN_TIMERS; ++timer) {
        tQxCountdownTimerInfo info = {};
        Qxpub_AlarmMgr_TimerGet(timer, &info);
        uint16_t length = 0;
        if (Qxpub_AlarmMgr_TimerGetLabel(timer, QX_MFG_TIMERS_LABEL_SIZE, label, &length) != kqx_ok) {
            // Without this a timer whose label cannot be read would show the label of the timer
            // before it.
            label[0] = '\0';
        }
        // Ends the text even if a label fills the whole buffer.
        label[QX_MFG_TIMERS_LABEL_SIZE - 1] = '\0';
        // A state number outside the table is shown as "Uninitialized" and not used as an index.
        const char* state =
            info.state < sizeof(kTimerStates) / sizeof(kTimerStates[0]) ? kTimerStates[info.state] : kTimerStates[3];
        // As in the alarm record, the number must match the triples that follow, here nine.
        Qx_Mftest_Data(9, "timer", kqx_mftest_u16, timer, "name", kqx_mftest_text, kTimerNames[timer], "state",
                       kqx_mftest_text, state, "value", kqx_mftest_u16, info.value, "rollover", kqx_mftest_u16,
                       info.rollover, "stop", kqx_mftest_u16, info.stop, "notify", kqx_mftest_u16, info.notify,
                       "lastused", kqx_mftest_u16, have_last && last.id == timer ? 1 : 0, "label", kqx_mftest_text,
                       label);
    }
    Qxutil_Free(label);
    Qx_Mftest_Pass();
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_timers_list(int32_t count, char** words) {
    (void)count;
    (void)words;
    return Qx_MfgTimers_Report(kqx_ok);
}

// The flag words after the numbers (and label): stop, notify, anything else ignored.
static void prv_timer_flags(int32_t count, char** words, int32_t from, bool* stop, bool* notify) {
    // "from" is the first word behind the fixed arguments. The flags are only ever switched on
    // here, so the caller must start them at false.
    for (int32_t i = from; i < count; ++i) {
        if (strcmp(words[i], "notify") == 0) {
            *notify = true;
        } else if (strcmp(words[i], "stop") == 0) {
            *stop = true;
        } else {
            // An unknown word is announced but does not stop the command.
            Qx_Print_String(" Ignoring extra parameter\r\n");
        }
    }
}

eQxStatus Qx_MfgCmd_timers_start(int32_t count, char** words) {
    bool stop = false;
    bool notify = false;
    // The command, id, value and rollover take words 0 to 3, so flags start at 4. "start 1 300 0
    // notify" starts timer 1 with value 300, rollover 0 and notify set. Those first four words are
    // read without a count test and must be present.
    prv_timer_flags(count, words, 4, &stop, &notify);
    return Qx_MfgTimers_Report(Qxpub_AlarmMgr_TimerStart(static_cast<uint32_t>(atoi(words[1])),
                                                         static_cast<uint32_t>(atoi(words[2])),
                                                         static_cast<uint32_t>(atoi(words[3])), stop, notify));
}

eQxStatus Qx_MfgCmd_timers_start_labeled(int32_t count, char** words) {
    bool stop = false;
    bool notify = false;
    // The label takes words[4], so flags start one word later than in start. In "start_labeled 1
    // 300 0 stop" the word "stop" is the label and not a flag.
    prv_timer_flags(count, words, 5, &stop, &notify);
    return Qx_MfgTimers_Report(
        Qxpub_AlarmMgr_TimerStartWithLabel(static_cast<uint32_t>(atoi(words[1])), static_cast<uint32_t>(atoi(words[2])),
                                           static_cast<uint32_t>(atoi(words[3])), stop, notify, words[4]));
}

// Like prv_on_one_alarm, but a timer is named directly by its decimal number, with no index or id
// lookup, and the operation takes it by value. A wrong count is refused before the report, so no
// records follow.
static eQxStatus prv_on_one_timer(int32_t count, char** words, eQxStatus (*operation)(uint32_t id)) {
    if (count != 2) {
        Qx_Print_String("Invalid format. Specify timer-id.");
        Qx_Print_LineEnd();
        return kqx_invalid_param;
    }
    return Qx_MfgTimers_Report(operation(static_cast<uint32_t>(atoi(words[1]))));
}

eQxStatus Qx_MfgCmd_timers_setlast(int32_t count, char** words) {
    return prv_on_one_timer(count, words, Qxpub_AlarmMgr_TimerSetLastUsed);
}
eQxStatus Qx_MfgCmd_timers_pause(int32_t count, char** words) {
    return prv_on_one_timer(count, words, Qxpub_AlarmMgr_TimerPause);
}
eQxStatus Qx_MfgCmd_timers_resume(int32_t count, char** words) {
    return prv_on_one_timer(count, words, Qxpub_AlarmMgr_TimerResume);
}
eQxStatus Qx_MfgCmd_timers_stop(int32_t count, char** words) {
    return prv_on_one_timer(count, words, Qxpub_AlarmMgr_TimerStop);
}
eQxStatus Qx_MfgCmd_timers_free(int32_t count, char** words) {
    return prv_on_one_timer(count, words, Qxpub_AlarmMgr_TimerFree);
}

// Rows tie a command word to its help text and handler, and a row of nulls closes the table. The
// row count in the header has to move with the rows: too small a count does not compile, too large
// a one leaves extra empty rows at the end. Handlers that read words without checking count, such
// as update, set_type and the smart wake pair, depend on the last value of their row.
const tQxMftestCmd qxsys_mfgAlarmsCmdTable[QX_MFG_ALARMS_ROW_COUNT + 1] = {
    {"list", "List all alarm manager timers", Qx_MfgCmd_alarms_list, 0x00},
    {"clear", "Clear all alarms for testing", Qx_MfgCmd_alarms_clear, 0x00},
    {"enable", "Enable an existing alarm", Qx_MfgCmd_alarms_enable, 0x00},
    {"disable", "Disable an existing alarm", Qx_MfgCmd_alarms_disable, 0x00},
    {"create",
     "Create a new alarm. In any order, specify: \r\n\tHH:MM snooze_sec num_snooze rep|norep [one or more of: mon "
     "tue wed thu fri sat sun]\r\n\tDefault is rep current_day",
     Qx_MfgCmd_alarms_create, 0x00},
    {"update",
     "Update an existing alarm. Specify same options as for creation except need to pass id 1st\r\n\taka 'alarms "
     "update 0 10:15 540 1 rep mon'. Only need last 2 digits of id\r\n\tPut '-' before a day of week to remove it, "
     "ie -mon to remove monday",
     Qx_MfgCmd_alarms_update, 0x02},
    {"set_type",
     "Set the type and strings for an existing alarm\r\n\talarm_id type (0=classic, 1=alert_alarm, "
     "2=alert_reminder, 3=alert_timer) id_string msg_string",
     Qx_MfgCmd_alarms_set_type, 0x03},
    {"set_unix_time",
     "Set the unix timestamp to expire for an existing alarm\r\n\talarm_id unix_time, single shot times must be in "
     "the future.",
     Qx_MfgCmd_alarms_set_unix_time, 0x02},
    {"set_creation_time",
     "Set the creation timestamp for an existing alarm\r\n\talarm_id unix_time, single shot times must be in the "
     "future.",
     Qx_MfgCmd_alarms_set_creation_time, 0x02},
    {"set_date", "Set the expiration date for oneshot date alarms.\r\n\talarm_id yyyy-mm-dd", Qx_MfgCmd_alarms_set_date,
     0x02},
    {"delete", "Delete an existing alarm", Qx_MfgCmd_alarms_delete, 0x00},
    {"snooze", "Snooze the indicated alarm, by ID", Qx_MfgCmd_alarms_snooze, 0x00},
    {"autosnooze", "Autosnooze the indicated alarm, by ID", Qx_MfgCmd_alarms_autosnooze, 0x00},
    {"dismiss", "Dismiss the indicated alarm, by ID", Qx_MfgCmd_alarms_dismiss, 0x00},
    {"trigger", "Advances the system time to trigger the next alarm", Qx_MfgCmd_alarms_trigger, 0x00},
    {"settime", "Set local system date and time, e.g. set 2013-04-25 13:45", Qx_MfgCmd_alarms_settime, 0x00},
    {"register", "Register for alarm manager events", Qx_MfgCmd_alarms_register, 0x00},
    {"unregister", "Unregister for alarm manager events", Qx_MfgCmd_alarms_unregister, 0x00},
    {"events", "Dump and clear monitored events", Qx_MfgCmd_alarms_events, 0x00},
    {"smart_wake_callback", "Fake a smartwake callback, by ID or index", Qx_MfgCmd_alarms_smart_wake_callback, 0x22},
    {"smart_wake_register", "Fake a smartwake registration, by ID or index", Qx_MfgCmd_alarms_smart_wake_register,
     0x22},
    {"timers", "Timers subcommands", Qx_MfgMenu_timers, 0x00},
    {nullptr, nullptr, nullptr, 0},
};

// Reached through the "timers" row of the alarms table and closed in the same way. The argument
// order in the help texts is the order in which the handlers read their words, so the two must
// change together.
const tQxMftestCmd qxsys_mfgTimersCmdTable[QX_MFG_TIMERS_ROW_COUNT + 1] = {
    {"list", "List all timers", Qx_MfgCmd_timers_list, 0x00},
    {"start", "Start a timer. Format is: timer-id value rollover [stop] [notify]", Qx_MfgCmd_timers_start, 0x04},
    {"start_labeled", "Start a labeled timer. Format is: timer-id value rollover label [stop] [notify]",
     Qx_MfgCmd_timers_start_labeled, 0x05},
    {"setlast", "Set the last used timer.", Qx_MfgCmd_timers_setlast, 0x00},
    {"pause", "Pause a timer", Qx_MfgCmd_timers_pause, 0x00},
    {"resume", "Resume a timer", Qx_MfgCmd_timers_resume, 0x00},
    {"stop", "Stop a timer", Qx_MfgCmd_timers_stop, 0x00},
    {"free", "Free a timer. Sets it to uninitialized state and It won't be displayed in the timer app.",
     Qx_MfgCmd_timers_free, 0x00},
    {nullptr, nullptr, nullptr, 0},
};
