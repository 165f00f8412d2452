#pragma once
// The public application interface for installed applications and the data
// models: application queries answered from the installed-application table, the
// clock-face list, forwards into the today and weather models, the exercise
// history and the cluster storage (these act for the calling application), the
// cycle-phase day counts and one number formatter. Runs on the caller's thread
// and keeps no state.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qx_handle.h"
#include "qx_private/qx_system/qxsys_exercise_history.h"
#include "qx_private/qx_system/qxsys_today_data_model.h"
#include "qx_private/qx_system/qxsys_weather_model.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr uint32_t QXPUB_APP_UUID_TEXT_SIZE = 37;
constexpr uint32_t QXPUB_APP_BUILD_ID_TEXT_SIZE = 20;
constexpr uint32_t QXPUB_APP_NAME_SIZE = 31;  // 30 characters and the terminator

// One entry of Qxpub_App_ListClockFaces.
struct tQxpubClockFace {
    uint8_t active;
    uint32_t index;
    char name[QXPUB_APP_NAME_SIZE];
    uint8_t uuid[16];
};

// A cycle phase: seconds since 1970.
struct tQxpubPhaseRecord {
    uint32_t start;
    uint32_t end;
};

// Applications (UUIDs are 16 bytes). The lookups' failures are returned.
eQxStatus Qxpub_App_GetOwnUuidText(char* text);     // QXPUB_APP_UUID_TEXT_SIZE
eQxStatus Qxpub_App_GetOwnBuildIdText(char* text);  // QXPUB_APP_BUILD_ID_TEXT_SIZE, "%016llx"
// 0 with false for an unknown UUID.
eQxStatus Qxpub_App_IsInstalled(const uint8_t* uuid, bool* installed);
eQxStatus Qxpub_App_IsHidden(const uint8_t* uuid, bool* hidden);
eQxStatus Qxpub_App_CountInstalled(uint32_t* count);
// 7 when the first installed index is not an application or system index.
eQxStatus Qxpub_App_GetFirstUuid(uint8_t* uuid);
eQxStatus Qxpub_App_GetNextUuid(const uint8_t* uuid, uint8_t* next);
// Type 17 or 19; false when unknown.
bool Qxpub_App_IsClockFace(const uint8_t* uuid);
// Type 1..15; false when unknown.
bool Qxpub_App_HasTypeBelow16(const uint8_t* uuid);
// 1 when the size is below 31.
eQxStatus Qxpub_App_GetLocalizedNameByUuid(const uint8_t* uuid, char* name, uint32_t size);
// The installed clock faces that are not sideloaded and have a name, the active
// one flagged; at most capacity entries are written.
eQxStatus Qxpub_App_ListClockFaces(tQxpubClockFace* entries, uint32_t capacity, uint32_t* count);

// Today model.
eQxStatus Qxpub_Today_GetSummary(tQxTodaySummary* out);
eQxStatus Qxpub_Today_GetHeartRate(tQxTodayHeartRate* out);
eQxStatus Qxpub_Today_GetExercises(tQxTodayExercise* out);
eQxStatus Qxpub_Today_GetExerciseBasic(tQxTodayExerciseBasic* out);
eQxStatus Qxpub_Today_GetWaterLogs(tQxTodayWater* out);
eQxStatus Qxpub_Today_GetWaterBasic(tQxTodayWaterBasic* out);
eQxStatus Qxpub_Today_GetWeight(tQxTodayWeight* out, uint32_t unit);
eQxStatus Qxpub_Today_GetWeightBasic(tQxTodayWeightBasic* out, uint32_t index);
eQxStatus Qxpub_Today_GetFoodWeek(tQxTodayFoodWeek* out);
eQxStatus Qxpub_Today_GetFoodBasic(tQxTodayFoodBasic* out);
eQxStatus Qxpub_Today_GetSleep(tQxTodaySleep* out);
eQxStatus Qxpub_Today_GetSleepBasic(tQxTodaySleepBasic* out);
eQxStatus Qxpub_Today_GetReadiness(tQxTodayReadiness* out);
eQxStatus Qxpub_Today_GetCycleDetails(tQxTodayCycleDetails* out);
eQxStatus Qxpub_Today_GetCurrentCyclePhase(tQxTodayCycle* out);
eQxStatus Qxpub_Today_Register(tQxVosMsgQueueHandle queue);
eQxStatus Qxpub_Today_Unregister();
eQxStatus Qxpub_Today_LogWater(tQxTodayLogEntry* entry);
eQxStatus Qxpub_Today_LogWeight(tQxTodayLogEntry* entry);
eQxStatus Qxpub_Today_LogTemperature(tQxTodayLogEntry* entry);

// Cycle-phase day counts; the local day of t is (t + UTC offset) / 86400.
int32_t Qxpub_Today_CountPhaseDays(const tQxpubPhaseRecord* record);
bool Qxpub_Today_IsInPhase(const tQxpubPhaseRecord* record, uint32_t now);
int32_t Qxpub_Today_DaysUntilEnd(const tQxpubPhaseRecord* record, uint32_t now);
int32_t Qxpub_Today_DaysUntilStart(const tQxpubPhaseRecord* record, uint32_t now);
int32_t Qxpub_Today_DaysSinceStart(const tQxpubPhaseRecord* record, uint32_t now);

// Weather model.
eQxStatus Qxpub_Weather_OpenOnPhone(uint32_t first, uint32_t second);
uint32_t Qxpub_Weather_GetTemperatureUnit();
eQxStatus Qxpub_Weather_GetLocationName(uint32_t loc, char* buffer, uint32_t size);
eQxStatus Qxpub_Weather_GetHourlyTemperature(uint32_t loc, uint32_t day, uint32_t hour, uint32_t* unit, int16_t* value);
eQxStatus Qxpub_Weather_GetCurrentTemperature(uint32_t loc, uint32_t* unit, int16_t* value);
eQxStatus Qxpub_Weather_GetDayHigh(uint32_t loc, uint32_t day, uint32_t* unit, int16_t* value);
eQxStatus Qxpub_Weather_GetDayLow(uint32_t loc, uint32_t day, uint32_t* unit, int16_t* value);
eQxStatus Qxpub_Weather_GetDayPrecipitation(uint32_t loc, uint32_t day, uint8_t* out);
eQxStatus Qxpub_Weather_GetHourlyCondition(uint32_t loc, uint32_t day, uint32_t hour, uint8_t* code);
eQxStatus Qxpub_Weather_GetDayCondition(uint32_t loc, uint32_t day, uint8_t* out);
eQxStatus Qxpub_Weather_GetCurrentCondition(uint32_t loc, uint8_t* code);
eQxStatus Qxpub_Weather_GetSunrise(uint32_t loc, uint32_t day, int16_t* minutes, bool* passed);
eQxStatus Qxpub_Weather_GetSunset(uint32_t loc, uint32_t day, int16_t* minutes);
eQxStatus Qxpub_Weather_GetUtcOffset(uint32_t loc, int32_t* out);
eQxStatus Qxpub_Weather_GetDayStart(uint32_t loc, uint32_t day, uint32_t* out);
eQxStatus Qxpub_Weather_GetCurrentTime(uint32_t loc, uint32_t* out);
eQxStatus Qxpub_Weather_GetDayOfWeek(uint32_t loc, uint32_t day, uint32_t* out);
eQxStatus Qxpub_Weather_GetCurrentForecastIndex(uint32_t loc, uint32_t* out);
eQxStatus Qxpub_Weather_GetNextHourForecastIndex(uint32_t loc, uint32_t* day, uint32_t* hour);
uint32_t Qxpub_Weather_GetLocationCount();
eQxStatus Qxpub_Weather_GetAgeMinutes(uint32_t loc, int32_t* out);
int16_t Qxpub_Weather_ConvertTemperature(int16_t eighths, uint32_t from, uint32_t to);
eQxStatus Qxpub_Weather_Register(tQxVosMsgQueueHandle queue);
eQxStatus Qxpub_Weather_Unregister();
int32_t Qxpub_Weather_GetFlags();

// Exercise history.
eQxStatus Qxpub_ExerciseHistory_Add(const tQxExerciseHistoryEntry* entry);
uint32_t Qxpub_ExerciseHistory_CountRecent();
eQxStatus Qxpub_ExerciseHistory_Get(uint32_t n, tQxExerciseHistoryEntry* out);
eQxStatus Qxpub_ExerciseHistory_GetCurrentExercise(uint64_t* out);
eQxStatus Qxpub_ExerciseHistory_SetCurrentExercise(const uint64_t* in);
// The exercise in progress (8 bytes, its type first; type 0 none), read from
// the exercise history: 0, or 1 for a null out.
struct tQxActiveExercise {
    uint16_t type;
    uint8_t reserved[6];
};
static_assert(sizeof(tQxActiveExercise) == 8, "the active exercise is 8 bytes");
eQxStatus Qxpub_Exercise_GetActive(tQxActiveExercise* out);

// Cluster storage of the calling application's cluster.
bool Qxpub_ClusterStorage_IsSubscribed(tQxHandle handle, bool owner_check);
// The handle, or the status negated.
int32_t Qxpub_ClusterStorage_Subscribe(tQxVosMsgQueueHandle queue);
eQxStatus Qxpub_ClusterStorage_Unsubscribe(tQxHandle handle);
eQxStatus Qxpub_ClusterStorage_Get(const char* key, void* buffer, uint32_t size, uint32_t* length);
eQxStatus Qxpub_ClusterStorage_GetKeySize(const char* key, uint32_t* size);
eQxStatus Qxpub_ClusterStorage_Put(const char* key, const void* data, uint32_t size);
eQxStatus Qxpub_ClusterStorage_Remove(const char* key);
eQxStatus Qxpub_ClusterStorage_Clear();
eQxStatus Qxpub_ClusterStorage_GetKeyCount(uint32_t* count);
eQxStatus Qxpub_ClusterStorage_GetKeyName(uint32_t position, char* buffer, uint32_t size);

// A signed count of sixteenths as decimal text with one rounded decimal, cut to
// the buffer; the end of the text, or null without a buffer.
char* Qxpub_Math_FormatSixteenths(int32_t value, uint32_t size, char* buffer);
