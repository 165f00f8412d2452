#pragma once
// The console's "alarms" menu and its "timers" menu: list, create, change, snooze
// and dismiss the user alarms, fake smart-wake events, watch the alarm manager's
// events, and run the four countdown and stopwatch timers. Every command ends
// with the whole alarm or timer list and a result record. Console thread only.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qx_alarm_mgr.h"
#include "qx_private/qx_system/qxsys_mftest_cli.h"

constexpr uint32_t QX_MFG_ALARMS_ROW_COUNT = 22;
constexpr uint32_t QX_MFG_TIMERS_ROW_COUNT = 8;
constexpr uint8_t QX_MFG_ALARMS_UPCOMING_MAX = 17;
constexpr uint8_t QX_MFG_ALARMS_DETACHED_INDEX = 255;
constexpr int16_t QX_MFG_ALARMS_MONITOR_DEPTH = 20;
constexpr uint32_t QX_MFG_ALARMS_MONITOR_SIZE = 24;
constexpr uint32_t QX_MFG_TIMERS_LABEL_SIZE = 128;

extern const tQxMftestCmd qxsys_mfgAlarmsCmdTable[QX_MFG_ALARMS_ROW_COUNT + 1];
extern const tQxMftestCmd qxsys_mfgTimersCmdTable[QX_MFG_TIMERS_ROW_COUNT + 1];

eQxStatus Qx_MfgCmd_alarms_list(int32_t count, char** words);
eQxStatus Qx_MfgCmd_alarms_clear(int32_t count, char** words);
eQxStatus Qx_MfgCmd_alarms_enable(int32_t count, char** words);
eQxStatus Qx_MfgCmd_alarms_disable(int32_t count, char** words);
eQxStatus Qx_MfgCmd_alarms_create(int32_t count, char** words);
eQxStatus Qx_MfgCmd_alarms_update(int32_t count, char** words);
eQxStatus Qx_MfgCmd_alarms_set_type(int32_t count, char** words);
eQxStatus Qx_MfgCmd_alarms_set_unix_time(int32_t count, char** words);
eQxStatus Qx_MfgCmd_alarms_set_creation_time(int32_t count, char** words);
eQxStatus Qx_MfgCmd_alarms_set_date(int32_t count, char** words);
eQxStatus Qx_MfgCmd_alarms_delete(int32_t count, char** words);
eQxStatus Qx_MfgCmd_alarms_snooze(int32_t count, char** words);
eQxStatus Qx_MfgCmd_alarms_autosnooze(int32_t count, char** words);
eQxStatus Qx_MfgCmd_alarms_dismiss(int32_t count, char** words);
eQxStatus Qx_MfgCmd_alarms_trigger(int32_t count, char** words);
eQxStatus Qx_MfgCmd_alarms_settime(int32_t count, char** words);
eQxStatus Qx_MfgCmd_alarms_register(int32_t count, char** words);
eQxStatus Qx_MfgCmd_alarms_unregister(int32_t count, char** words);
eQxStatus Qx_MfgCmd_alarms_events(int32_t count, char** words);
eQxStatus Qx_MfgCmd_alarms_smart_wake_callback(int32_t count, char** words);
eQxStatus Qx_MfgCmd_alarms_smart_wake_register(int32_t count, char** words);
eQxStatus Qx_MfgMenu_timers(int32_t count, char** words);

eQxStatus Qx_MfgCmd_timers_list(int32_t count, char** words);
eQxStatus Qx_MfgCmd_timers_start(int32_t count, char** words);
eQxStatus Qx_MfgCmd_timers_start_labeled(int32_t count, char** words);
eQxStatus Qx_MfgCmd_timers_setlast(int32_t count, char** words);
eQxStatus Qx_MfgCmd_timers_pause(int32_t count, char** words);
eQxStatus Qx_MfgCmd_timers_resume(int32_t count, char** words);
eQxStatus Qx_MfgCmd_timers_stop(int32_t count, char** words);
eQxStatus Qx_MfgCmd_timers_free(int32_t count, char** words);

// The alarm listing ending in a result for status; a status other than 0 prints
// only its FAIL. The status of the last alarm read (0 when all were read).
eQxStatus dumpAlarmMgrAlarms(eQxStatus status);
// The timer listing ending in a result for status.
eQxStatus Qx_MfgTimers_Report(eQxStatus status);
// Applies the option words of "create" and "update" to info.
// False (with the reason printed) for a time, snooze time or count out of range.
bool Qx_MfgAlarms_ParseOptions(int32_t count, char** words, tQxAlarmInfo* info);
// The alarm's token and message, heap copies (empty texts when none); free both.
void Qx_MfgAlarms_GetAlertTexts(uint64_t id, char** token, char** message);
void Qx_MfgAlarms_LogAlarm(uint8_t index, const tQxAlarmInfo* info, const char* token, const char* message);
void Qx_MfgAlarms_PrintAlarmRecord(uint8_t index, const tQxAlarmInfo* info, const char* token, const char* message);
