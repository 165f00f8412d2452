#include "qx_private/qx_public_api/qxpub_apps.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/switcher/switcher_clock.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_cluster_storage.h"
#include "qx_private/qx_util/qx_math.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_util/qxutil_app_info.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

namespace {

constexpr uint32_t kSecondsPerDay = 86400;

eQxStatus prv_index_of(const uint8_t* uuid, uint8_t* index) {
    *index = QXAPPID_INVALID;
    if (uuid == nullptr) {
        return kqx_invalid_param;
    }
    return Qxsys_Appmgr_GetAppIndexByUuid(uuid, index);
}

bool prv_type_of(const uint8_t* uuid, uint32_t* type) {
    uint8_t index = QXAPPID_INVALID;
    return prv_index_of(uuid, &index) == kqx_ok && Qxsys_Appmgr_GetAppType(index, type) == kqx_ok;
}

// The local day number of t: unsigned, as the phase records are.
int64_t prv_day(uint32_t t) {
    return static_cast<uint32_t>(t + static_cast<uint32_t>(Qx_Vos_GetUtcOffsetSec())) / kSecondsPerDay;
}

uint32_t prv_local(uint32_t now) { return now + static_cast<uint32_t>(Qx_Vos_GetUtcOffsetSec()); }

// The localized name cut to the entry's 30 characters; false when it cannot be read.
bool prv_short_name(uint32_t index, char* out, uint32_t size) {
    char name[QXSYS_APPMGR_LOCALIZED_NAME_SIZE] = {};
    if (Qxsys_Appmgr_GetLocalizedName(index, name) != kqx_ok) {
        return false;
    }
    std::snprintf(out, size, "%s", name);
    return true;
}

}  // namespace

eQxStatus Qxpub_App_GetOwnUuidText(char* text) {
    if (text == nullptr) {
        return kqx_invalid_param;
    }
    uint8_t uuid[QX_UUID_SIZE] = {};
    const eQxStatus status = Qxutil_AppInfo_GetUuid(Qx_Vos_GetCurrentProcessId(), uuid);
    if (status != kqx_ok) {
        return status;
    }
    Qx_Uuid_ToString(uuid, text);
    return kqx_ok;
}

eQxStatus Qxpub_App_GetOwnBuildIdText(char* text) {
    if (text == nullptr) {
        return kqx_invalid_param;
    }
    uint64_t build = 0;
    const eQxStatus status = Qxsys_Appmgr_GetBuildId(Qx_Vos_GetCurrentProcessId(), &build);
    if (status != kqx_ok) {
        return status;
    }
    std::snprintf(text, QXPUB_APP_BUILD_ID_TEXT_SIZE, "%016" PRIx64, build);
    return kqx_ok;
}

eQxStatus Qxpub_App_IsInstalled(const uint8_t* uuid, bool* installed) {
    if (uuid == nullptr || installed == nullptr) {
        return kqx_invalid_param;
    }
    uint8_t index = QXAPPID_INVALID;
    *installed = Qxsys_Appmgr_GetAppIndexByUuid(uuid, &index) == kqx_ok;
    return kqx_ok;
}

eQxStatus Qxpub_App_IsHidden(const uint8_t* uuid, bool* hidden) {
    if (hidden == nullptr) {
        return kqx_invalid_param;
    }
    uint8_t index = QXAPPID_INVALID;
    const eQxStatus status = prv_index_of(uuid, &index);
    if (status != kqx_ok) {
        return status;
    }
    return Qxsys_Appmgr_IsHidden(index, hidden);
}

eQxStatus Qxpub_App_CountInstalled(uint32_t* count) { return Qxsys_Appmgr_CountInstalledBelowSystem(count); }

eQxStatus Qxpub_App_GetFirstUuid(uint8_t* uuid) {
    if (uuid == nullptr) {
        return kqx_invalid_param;
    }
    uint32_t index = 0;
    const eQxStatus status = Qxsys_Appmgr_GetFirstInstalled(&index);
    if (status != kqx_ok) {
        return status;
    }
    if (index < QXAPPID_FIRST_APP || index > QXAPPID_LAST_SYSTEM) {
        return kqx_object_unavailable;
    }
    return Qxsys_Appmgr_GetAppUuidByIndex(index, uuid);
}

eQxStatus Qxpub_App_GetNextUuid(const uint8_t* uuid, uint8_t* next) {
    if (next == nullptr) {
        return kqx_invalid_param;
    }
    uint8_t index = QXAPPID_INVALID;
    eQxStatus status = prv_index_of(uuid, &index);
    if (status != kqx_ok) {
        return status;
    }
    uint32_t following = 0;
    status = Qxsys_Appmgr_GetNextInstalled(index, &following);
    if (status != kqx_ok) {
        return status;
    }
    return Qxsys_Appmgr_GetAppUuidByIndex(following, next);
}

bool Qxpub_App_IsClockFace(const uint8_t* uuid) {
    uint32_t type = 0;
    return prv_type_of(uuid, &type) && (type == 17 || type == 19);
}

bool Qxpub_App_HasTypeBelow16(const uint8_t* uuid) {
    uint32_t type = 0;
    return prv_type_of(uuid, &type) && type >= 1 && type <= 15;
}

eQxStatus Qxpub_App_GetLocalizedNameByUuid(const uint8_t* uuid, char* name, uint32_t size) {
    if (name == nullptr || size < QXPUB_APP_NAME_SIZE) {
        return kqx_invalid_param;
    }
    uint8_t index = QXAPPID_INVALID;
    eQxStatus status = prv_index_of(uuid, &index);
    if (status != kqx_ok) {
        return status;
    }
    // The table writes a whole name buffer: read it into one and hand over what fits.
    char full[QXSYS_APPMGR_LOCALIZED_NAME_SIZE] = {};
    status = Qxsys_Appmgr_GetLocalizedName(index, full);
    if (status == kqx_ok) {
        std::snprintf(name, size, "%s", full);
    }
    return status;
}

eQxStatus Qxpub_App_ListClockFaces(tQxpubClockFace* entries, uint32_t capacity, uint32_t* count) {
    if (count == nullptr || (entries == nullptr && capacity != 0)) {
        return kqx_invalid_param;
    }
    *count = 0;
    uint8_t active_uuid[QX_UUID_SIZE] = {};
    eQxStatus status = QxSystemSettings_Get(kqx_system_setting_active_clockface, active_uuid, sizeof(active_uuid));
    if (status != kqx_ok) {
        return status;
    }
    uint8_t active = QXAPPID_INVALID;
    if (Qxsys_Appmgr_GetAppIndexByUuid(active_uuid, &active) != kqx_ok) {
        active = QXAPPID_INVALID;
    }
    uint32_t index = 0;
    for (status = Qxsys_Appmgr_GetFirstInstalled(&index); status == kqx_ok && *count < capacity;
         status = Qxsys_Appmgr_GetNextInstalled(index, &index)) {
        if (index < QXAPPID_FIRST_APP || index > QXAPPID_LAST_SYSTEM || !Switcher_IsAppClock(index)) {
            continue;
        }
        bool sideloaded = false;
        if (Qxsys_Appmgr_IsSideloaded(index, &sideloaded) != kqx_ok || sideloaded) {
            continue;
        }
        tQxpubClockFace entry{};
        if (!prv_short_name(index, entry.name, sizeof(entry.name)) ||
            Qxsys_Appmgr_GetAppUuidByIndex(index, entry.uuid) != kqx_ok) {
            continue;
        }
        entry.index = index;
        entry.active = index == active ? 1 : 0;
        entries[(*count)++] = entry;
    }
    return kqx_ok;
}

eQxStatus Qxpub_Today_GetSummary(tQxTodaySummary* out) { return Qxapp_Today_GetSummary(out); }
eQxStatus Qxpub_Today_GetHeartRate(tQxTodayHeartRate* out) { return Qxapp_Today_GetHeartRate(out); }
eQxStatus Qxpub_Today_GetExercises(tQxTodayExercise* out) { return Qxapp_Today_GetExercises(out); }
eQxStatus Qxpub_Today_GetExerciseBasic(tQxTodayExerciseBasic* out) { return Qxapp_Today_GetExerciseBasic(out); }
eQxStatus Qxpub_Today_GetWaterLogs(tQxTodayWater* out) { return Qxapp_Today_GetWaterLogs(out); }
eQxStatus Qxpub_Today_GetWaterBasic(tQxTodayWaterBasic* out) { return Qxapp_Today_GetWaterBasic(out); }
eQxStatus Qxpub_Today_GetWeight(tQxTodayWeight* out, uint32_t unit) { return Qxapp_Today_GetWeight(out, unit); }
eQxStatus Qxpub_Today_GetWeightBasic(tQxTodayWeightBasic* out, uint32_t index) {
    return Qxapp_Today_GetWeightBasic(out, index);
}
eQxStatus Qxpub_Today_GetFoodWeek(tQxTodayFoodWeek* out) { return Qxapp_Today_GetFoodWeek(out); }
eQxStatus Qxpub_Today_GetFoodBasic(tQxTodayFoodBasic* out) { return Qxapp_Today_GetFoodBasic(out); }
eQxStatus Qxpub_Today_GetSleep(tQxTodaySleep* out) { return Qxapp_Today_GetSleep(out); }
eQxStatus Qxpub_Today_GetSleepBasic(tQxTodaySleepBasic* out) { return Qxapp_Today_GetSleepBasic(out); }
eQxStatus Qxpub_Today_GetReadiness(tQxTodayReadiness* out) { return Qxapp_Today_GetReadiness(out); }
eQxStatus Qxpub_Today_GetCycleDetails(tQxTodayCycleDetails* out) { return Qxapp_Today_GetCycleDetails(out); }
eQxStatus Qxpub_Today_GetCurrentCyclePhase(tQxTodayCycle* out) { return Qxapp_Today_GetCurrentCycle(out); }
eQxStatus Qxpub_Today_Register(tQxVosMsgQueueHandle queue) { return Qxapp_Today_Register(queue); }
eQxStatus Qxpub_Today_Unregister() { return Qxapp_Today_Unregister(); }
eQxStatus Qxpub_Today_LogWater(tQxTodayLogEntry* entry) { return Qxapp_Today_LogWater(entry); }
eQxStatus Qxpub_Today_LogWeight(tQxTodayLogEntry* entry) { return Qxapp_Today_LogWeight(entry); }
eQxStatus Qxpub_Today_LogTemperature(tQxTodayLogEntry* entry) { return Qxapp_Today_LogTemperature(entry); }

int32_t Qxpub_Today_CountPhaseDays(const tQxpubPhaseRecord* record) {
    if (record == nullptr || (record->start == 0 && record->end == 0)) {
        return 0;
    }
    return static_cast<int32_t>(prv_day(record->end) - prv_day(record->start) + 1);
}

bool Qxpub_Today_IsInPhase(const tQxpubPhaseRecord* record, uint32_t now) {
    if (record == nullptr) {
        return false;
    }
    const int64_t local = prv_local(now);
    return record->start <= local && local <= static_cast<int64_t>(record->end) + kSecondsPerDay - 1;
}

int32_t Qxpub_Today_DaysUntilEnd(const tQxpubPhaseRecord* record, uint32_t now) {
    if (record == nullptr || (prv_local(now) == 0 && record->end == 0)) {
        return 0;
    }
    return static_cast<int32_t>(prv_day(record->end) - prv_day(now) + 1);
}

int32_t Qxpub_Today_DaysUntilStart(const tQxpubPhaseRecord* record, uint32_t now) {
    if (record == nullptr || (prv_local(now) == 0 && record->start == 0)) {
        return -1;
    }
    return static_cast<int32_t>(prv_day(record->start) - prv_day(now));
}

int32_t Qxpub_Today_DaysSinceStart(const tQxpubPhaseRecord* record, uint32_t now) {
    if (record == nullptr || (prv_local(now) == 0 && record->start == 0)) {
        return 0;
    }
    return static_cast<int32_t>(prv_day(now) - prv_day(record->start) + 1);
}

eQxStatus Qxpub_Weather_OpenOnPhone(uint32_t first, uint32_t second) {
    return Qxapp_Weather_OpenOnPhone(first, second);
}
uint32_t Qxpub_Weather_GetTemperatureUnit() { return Qxapp_Weather_GetTemperatureUnit(); }
eQxStatus Qxpub_Weather_GetLocationName(uint32_t loc, char* buffer, uint32_t size) {
    return Qxapp_Weather_GetLocationName(loc, buffer, size);
}
eQxStatus Qxpub_Weather_GetHourlyTemperature(uint32_t loc, uint32_t day, uint32_t hour, uint32_t* unit,
                                             int16_t* value) {
    return Qxapp_Weather_GetHourlyTemperature(loc, day, hour, unit, value);
}
eQxStatus Qxpub_Weather_GetCurrentTemperature(uint32_t loc, uint32_t* unit, int16_t* value) {
    return Qxapp_Weather_GetCurrentTemperature(loc, unit, value);
}
eQxStatus Qxpub_Weather_GetDayHigh(uint32_t loc, uint32_t day, uint32_t* unit, int16_t* value) {
    return Qxapp_Weather_GetDayHigh(loc, day, unit, value);
}
eQxStatus Qxpub_Weather_GetDayLow(uint32_t loc, uint32_t day, uint32_t* unit, int16_t* value) {
    return Qxapp_Weather_GetDayLow(loc, day, unit, value);
}
eQxStatus Qxpub_Weather_GetDayPrecipitation(uint32_t loc, uint32_t day, uint8_t* out) {
    return Qxapp_Weather_GetDayPrecipitation(loc, day, out);
}
eQxStatus Qxpub_Weather_GetHourlyCondition(uint32_t loc, uint32_t day, uint32_t hour, uint8_t* code) {
    return Qxapp_Weather_GetHourlyCondition(loc, day, hour, code);
}
eQxStatus Qxpub_Weather_GetDayCondition(uint32_t loc, uint32_t day, uint8_t* out) {
    return Qxapp_Weather_GetDayCondition(loc, day, out);
}
eQxStatus Qxpub_Weather_GetCurrentCondition(uint32_t loc, uint8_t* code) {
    return Qxapp_Weather_GetCurrentCondition(loc, code);
}
eQxStatus Qxpub_Weather_GetSunrise(uint32_t loc, uint32_t day, int16_t* minutes, bool* passed) {
    return Qxapp_Weather_GetSunrise(loc, day, minutes, passed);
}
eQxStatus Qxpub_Weather_GetSunset(uint32_t loc, uint32_t day, int16_t* minutes) {
    return Qxapp_Weather_GetSunset(loc, day, minutes);
}
eQxStatus Qxpub_Weather_GetUtcOffset(uint32_t loc, int32_t* out) { return Qxapp_Weather_GetUtcOffset(loc, out); }
eQxStatus Qxpub_Weather_GetDayStart(uint32_t loc, uint32_t day, uint32_t* out) {
    return Qxapp_Weather_GetDayStart(loc, day, out);
}
eQxStatus Qxpub_Weather_GetCurrentTime(uint32_t loc, uint32_t* out) { return Qxapp_Weather_GetCurrentTime(loc, out); }
eQxStatus Qxpub_Weather_GetDayOfWeek(uint32_t loc, uint32_t day, uint32_t* out) {
    return Qxapp_Weather_GetDayOfWeek(loc, day, out);
}
eQxStatus Qxpub_Weather_GetCurrentForecastIndex(uint32_t loc, uint32_t* out) {
    return Qxapp_Weather_GetCurrentForecastIndex(loc, out);
}
eQxStatus Qxpub_Weather_GetNextHourForecastIndex(uint32_t loc, uint32_t* day, uint32_t* hour) {
    return Qxapp_Weather_GetNextHourForecastIndex(loc, day, hour);
}
uint32_t Qxpub_Weather_GetLocationCount() { return Qxapp_Weather_GetLocationCount(); }
eQxStatus Qxpub_Weather_GetAgeMinutes(uint32_t loc, int32_t* out) { return Qxapp_Weather_GetAgeMinutes(loc, out); }
int16_t Qxpub_Weather_ConvertTemperature(int16_t eighths, uint32_t from, uint32_t to) {
    return Qxapp_Weather_ConvertTemperature(eighths, from, to);
}
eQxStatus Qxpub_Weather_Register(tQxVosMsgQueueHandle queue) { return Qxapp_Weather_Register(queue); }
eQxStatus Qxpub_Weather_Unregister() { return Qxapp_Weather_Unregister(); }
int32_t Qxpub_Weather_GetFlags() { return Qxapp_Weather_GetFlags(); }

eQxStatus Qxpub_ExerciseHistory_Add(const tQxExerciseHistoryEntry* entry) { return Qxsys_ExerciseHistory_Add(entry); }
uint32_t Qxpub_ExerciseHistory_CountRecent() { return Qxsys_ExerciseHistory_CountRecent(); }
eQxStatus Qxpub_ExerciseHistory_Get(uint32_t n, tQxExerciseHistoryEntry* out) {
    return Qxsys_ExerciseHistory_Get(n, out);
}
eQxStatus Qxpub_ExerciseHistory_GetCurrentExercise(uint64_t* out) {
    return Qxsys_ExerciseHistory_GetCurrentExercise(out);
}

eQxStatus Qxpub_Exercise_GetActive(tQxActiveExercise* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    uint64_t word = 0;
    eQxStatus status = Qxsys_ExerciseHistory_GetCurrentExercise(&word);
    *out = tQxActiveExercise{};
    if (status == kqx_ok) {
        out->type = static_cast<uint16_t>(word & 0xFFFFu);
    }
    return status;
}
eQxStatus Qxpub_ExerciseHistory_SetCurrentExercise(const uint64_t* in) {
    return Qxsys_ExerciseHistory_SetCurrentExercise(in);
}

bool Qxpub_ClusterStorage_IsSubscribed(tQxHandle handle, bool owner_check) {
    return Qxsys_ClusterStorage_IsSubscribed(handle, owner_check);
}

int32_t Qxpub_ClusterStorage_Subscribe(tQxVosMsgQueueHandle queue) {
    tQxHandle handle = 0;
    const eQxStatus status = Qxsys_ClusterStorage_Subscribe(queue, &handle);
    return status == kqx_ok ? handle : -static_cast<int32_t>(status);
}

eQxStatus Qxpub_ClusterStorage_Unsubscribe(tQxHandle handle) { return Qxsys_ClusterStorage_Unsubscribe(handle); }

eQxStatus Qxpub_ClusterStorage_Get(const char* key, void* buffer, uint32_t size, uint32_t* length) {
    return Qxsys_ClusterStorage_Get(Qx_Vos_GetCurrentProcessId(), key, buffer, size, length);
}
eQxStatus Qxpub_ClusterStorage_GetKeySize(const char* key, uint32_t* size) {
    return Qxsys_ClusterStorage_GetKeySize(Qx_Vos_GetCurrentProcessId(), key, size);
}
eQxStatus Qxpub_ClusterStorage_Put(const char* key, const void* data, uint32_t size) {
    return Qxsys_ClusterStorage_Put(Qx_Vos_GetCurrentProcessId(), key, data, size);
}
eQxStatus Qxpub_ClusterStorage_Remove(const char* key) {
    return Qxsys_ClusterStorage_Remove(Qx_Vos_GetCurrentProcessId(), key);
}
eQxStatus Qxpub_ClusterStorage_Clear() { return Qxsys_ClusterStorage_Clear(Qx_Vos_GetCurrentProcessId()); }
eQxStatus Qxpub_ClusterStorage_GetKeyCount(uint32_t* count) {
    return Qxsys_ClusterStorage_GetKeyCount(Qx_Vos_GetCurrentProcessId(), count);
}
eQxStatus Qxpub_ClusterStorage_GetKeyName(uint32_t position, char* buffer, uint32_t size) {
    return Qxsys_ClusterStorage_GetKeyName(Qx_Vos_GetCurrentProcessId(), position, buffer, size);
}

char* Qxpub_Math_FormatSixteenths(int32_t value, uint32_t size, char* buffer) {
    if (buffer == nullptr || size == 0) {
        return nullptr;
    }
    // The formatter ends the process on a short buffer; an application's buffer
    // gets what fits instead.
    char text[16];
    Qx_Math_FixedToString(value, sizeof(text), text, 10, 1, 16);
    std::snprintf(buffer, size, "%s", text);
    return buffer + std::strlen(buffer);
}
