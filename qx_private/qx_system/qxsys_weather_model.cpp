/*
 * Loads the weather file into a static table of locations and answers all forecast questions from
 * that table under one lock. Qxapp_Weather_ModelInit empties the table, reads the CBOR tree and
 * passes it down from file to location to day to hours; a location counts only once it was read to
 * its end. The getters go through shared lookups that check the indexes and the output pointer,
 * then copy values out before the lock is released. The current temperature and condition come
 * from the stored current conditions or, once the data is old, from the hourly forecast. A client
 * has to register its queue before a load to be told of it, but the table is filled either way.
 */
#include "qx_private/qx_system/qxsys_weather_model.h"

#include <cstdio>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_today_data_model_files.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr uint32_t kDaySeconds = 86400;
static constexpr int32_t kFreshMinutes = 120;  // younger data answers from the current conditions

// Some functions take this lock while their caller already holds it, for example
// Qxapp_Weather_GetCurrentTemperature through Qxapp_Weather_GetAgeMinutes, so the code relies on
// the owning thread being able to enter it again.
static tQxVosLazyMutex s_lock = {{}, {}, "Weather Model Mutex"};
using tQxWeatherLock = tQxVosLazyLock<&s_lock>;

static int32_t s_app_id = QXAPPID_INVALID;
// 0 means no open channel.
static tQxVosMsgChannelHandle s_token = 0;
// Filled without gaps from index 0; the entries with valid set come first.
static tQxWeatherLocation s_locations[QX_WEATHER_LOCATIONS] = {};
// The unit the stored temperatures are in; s_user_unit below is the one to show, and the two may
// differ.
static uint32_t s_data_unit = 0;
static uint32_t s_user_unit = 0;
static uint32_t s_created = 0;
static int32_t s_flags = -1;

// A number member as a double; false when missing or not a number.
static bool prv_number(const tQxSmo* map, const char* key, double* out) {
    const tQxSmo* node = Qx_Smo_GetChildByName(map, key);
    // Both number types are accepted, so a temperature reads the same whether it was written as 21
    // or as 21.0.
    if (node == nullptr ||
        (Qx_Smo_GetType(node) != QX_SMO_TYPE_INTEGER && Qx_Smo_GetType(node) != QX_SMO_TYPE_DOUBLE)) {
        return false;
    }
    *out = Qx_Smo_GetDouble(node);
    return true;
}

// Tells a missing member from a stored 0, and leaves the output alone when it returns false.
static bool prv_int(const tQxSmo* map, const char* key, int32_t* out) {
    if (!Qxsys_Today_HasInt(map, key)) {
        return false;
    }
    *out = Qxsys_Today_GetInt(map, key);
    return true;
}

// The cast cuts toward zero: 21.3 degrees gives 170.4 and is kept as 170, and -0.3 gives -2.4 and
// is kept as -2.
static int16_t prv_eighths(double degrees) { return static_cast<int16_t>(static_cast<int32_t>(degrees * 8.0)); }

static uint32_t prv_unit(const tQxSmo* root, const char* key) {
    int32_t value = Qxsys_Today_GetInt(root, key);
    // Any value other than 1 counts as unit 0, so the units stay within 0 and 1.
    return value == 1 ? 1u : 0u;
}

// Real-time-clock seconds into the start of the location's current local hour.
static uint32_t prv_into_hour(uint32_t now, int32_t utc_offset) {
    // The sum is made in 64 bits so that a negative offset is added correctly. With now = 7200 and
    // an offset of 19800 (five and a half hours) the sum is 27000, which is 1800 seconds into the
    // local hour.
    return static_cast<uint32_t>(static_cast<int64_t>(now) + utc_offset) % 3600u;
}

static uint32_t prv_local_hour(uint32_t now, int32_t utc_offset) {
    // The remainder drops whole days before the division: now = 82800 with an offset of 7200 gives
    // 90000, then 3600, so local hour 1.
    return static_cast<uint32_t>((static_cast<int64_t>(now) + utc_offset) % kDaySeconds) / 3600u;
}

// The day's hours, in order, while the location holds fewer than six.
static void prv_read_hours(const tQxSmo* day, tQxWeatherLocation* loc, uint32_t now) {
    // The instant at which the current local hour began. Subtracting the local remainder keeps
    // this right for offsets that are not whole hours.
    const uint32_t hour_start = now - prv_into_hour(now, loc->utc_offset);
    for (const tQxSmo* map = Qx_Smo_FindChild(day, "HRS"); map != nullptr && loc->hour_count < QX_WEATHER_HOURS;
         map = Qx_Smo_GetNext(map)) {
        int32_t h = 0;
        int32_t time = 0;
        if (!prv_int(map, "H", &h) || h > 23 || !prv_int(map, "TM", &time)) {
            // A malformed hour ends this day's list but does not fail the location; the hours
            // stored so far stay.
            return;
        }
        // Hours that are already over are skipped without using a slot, so the few slots start at
        // the current hour.
        if (static_cast<uint32_t>(time) < hour_start) {
            continue;
        }
        int32_t condition = 0;
        double temperature = 0;
        // Checked only for hours that would be kept, so a gap in a past hour does no harm.
        if (!prv_int(map, "WC", &condition) || !prv_number(map, "T", &temperature)) {
            return;
        }
        // The count goes up only after all members were read, so each counted entry is complete.
        tQxWeatherHour& slot = loc->hours[loc->hour_count++];
        slot.time = static_cast<uint32_t>(time);
        slot.temperature = prv_eighths(temperature);
        slot.condition = static_cast<uint8_t>(condition);
        slot.valid = 1;
    }
}

// All eight members are required, and the day is written only after the last of them was read, so
// a rejected day stays as it was.
static bool prv_read_day(const tQxSmo* map, tQxWeatherDay* day) {
    int32_t start = 0;
    int32_t number = 0;
    int32_t condition = 0;
    int32_t precipitation = 0;
    int32_t sunrise = 0;
    int32_t sunset = 0;
    double high = 0;
    double low = 0;
    if (!prv_int(map, "TM", &start) || !prv_int(map, "D", &number) || !prv_int(map, "WC", &condition) ||
        !prv_int(map, "P", &precipitation) || !prv_number(map, "TH", &high) || !prv_number(map, "TL", &low) ||
        !prv_int(map, "SR", &sunrise) || !prv_int(map, "SS", &sunset)) {
        return false;
    }
    day->start = static_cast<uint32_t>(start);
    day->day_number = number;
    day->condition = static_cast<uint8_t>(condition);
    day->precipitation = static_cast<uint8_t>(precipitation);
    day->high = prv_eighths(high);
    day->low = prv_eighths(low);
    // Sunrise and sunset arrive as absolute seconds and are kept as whole minutes after the day's
    // start: a sunrise 23400 seconds after it becomes 390, that is 06:30 on a day that starts at
    // midnight.
    day->sunrise = static_cast<int16_t>((sunrise - start) / 60);
    day->sunset = static_cast<int16_t>((sunset - start) / 60);
    day->valid = 1;
    return true;
}

// One location into loc; false (loc then cleared) when a required member is missing.
static bool prv_read_location(const tQxSmo* map, tQxWeatherLocation* loc, uint32_t now) {
    *loc = {};
    const tQxSmo* name = Qx_Smo_GetChildByName(map, "LN");
    const tQxSmo* current = Qx_Smo_GetChildByName(map, "CUR");
    const tQxSmo* days = Qx_Smo_FindChild(map, "DAYS");
    int32_t time = 0;
    int32_t condition = 0;
    double temperature = 0;
    // The name may be absent but must be a string when present. The offset is read straight into
    // loc because prv_read_hours needs it for the days below.
    if (!prv_int(map, "UOFF", &loc->utc_offset) || (name != nullptr && Qx_Smo_GetType(name) != QX_SMO_TYPE_STRING) ||
        current == nullptr || !prv_int(current, "TM", &time) || !prv_int(current, "WC", &condition) ||
        !prv_number(current, "T", &temperature) || days == nullptr) {
        return false;
    }
    const char* text = Qx_Smo_GetString(name);
    // A missing or empty name shows as "--"; a longer one is cut to the buffer, terminator
    // included.
    snprintf(loc->name, sizeof(loc->name), "%s", text != nullptr && text[0] != '\0' ? text : "--");
    loc->current_time = static_cast<uint32_t>(time);
    loc->current_condition = static_cast<uint8_t>(condition);
    loc->current_temperature = prv_eighths(temperature);
    uint32_t count = 0;
    // Fewer days than the limit are accepted, but one bad day rejects the whole location. The
    // hours run on from day to day: at 22:00 local time today can give 22 and 23 and tomorrow 0 to
    // 3, which fills the six slots.
    for (const tQxSmo* day = days; day != nullptr && count < QX_WEATHER_DAYS; day = Qx_Smo_GetNext(day), ++count) {
        if (!prv_read_day(day, &loc->days[count])) {
            return false;
        }
        prv_read_hours(day, loc, now);
    }
    // Set last, so a location whose reading stopped midway is refused by prv_location.
    loc->valid = 1;
    return true;
}

static eQxStatus prv_read_file(const tQxSmo* root) {
    const tQxSmo* data = Qx_Smo_GetChildByName(root, "data");
    // The members may sit directly in the root or inside a "data" object; from here on root is
    // whichever holds them.
    if (data != nullptr && Qx_Smo_GetType(data) == QX_SMO_TYPE_OBJECT) {
        root = data;
    }
    s_data_unit = prv_unit(root, "TU");
    s_user_unit = prv_unit(root, "UTU");
    // Without a creation time this is 0, and without flags s_flags is 0, which makes
    // Qxapp_Weather_GetAgeMinutes report the age as unknown.
    s_created = Qxsys_Today_HasInt(root, "CTS") ? static_cast<uint32_t>(Qxsys_Today_GetInt(root, "CTS")) : 0;
    s_flags = Qxsys_Today_HasInt(root, "PRM") ? Qxsys_Today_GetInt(root, "PRM") : 0;
    const tQxSmo* item = Qx_Smo_FindChild(root, "LOCS");
    if (item == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Failed to deserialize file, error: %d", kqx_error);
        // Leaves without telling the subscriber; the units, creation time and flags above have
        // already been replaced.
        return kqx_error;
    }
    // Taken once, so that the hours of all locations are cut at the same instant.
    const uint32_t now = Qx_Vos_GetRtcSeconds(nullptr);
    uint32_t kept = 0;
    for (; item != nullptr && kept < QX_WEATHER_LOCATIONS; item = Qx_Smo_GetNext(item)) {
        // A rejected item does not advance kept, and the next item reuses its slot: good, bad,
        // good fills slots 0 and 1.
        if (prv_read_location(item, &s_locations[kept], now)) {
            ++kept;
        }
    }
    // The result is that of the notification, so a status other than ok can come back although the
    // table was filled.
    return Qxsys_Model_Notify(s_token, reinterpret_cast<uintptr_t>(&Qxapp_Weather_ModelInit),
                              "Qxapp_Weather_ModelInit");
}

eQxStatus Qxapp_Weather_ModelInit(tQxSmoAllocator* heap) {
    // Held through the file read and the notification, so getters on other threads wait and do not
    // see a half-filled table.
    tQxWeatherLock lock;
    // Old data goes before the read, so after a failed load the getters have no location to answer
    // from.
    memset(s_locations, 0, sizeof(s_locations));
    s_data_unit = 0;
    s_user_unit = 0;
    s_created = 0;
    s_flags = -1;
    s_app_id = static_cast<int32_t>(Qx_Vos_GetCurrentProcessId());
    // Has to run before the read below, which would otherwise miss a file that has just arrived.
    Qxsys_Today_MoveReceivedFiles(static_cast<uint32_t>(s_app_id));
    char path[QX_TODAY_PATH_SIZE];
    snprintf(path, sizeof(path), "/system/approot/%d%sweather_data.cbor", s_app_id, QX_TODAY_PRIVATE_DATA);
    tQxSmo* tree = nullptr;
    eQxStatus status = Qxsys_Today_ReadCborFile(heap, path, &tree);
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Failed to deserialize file, error: %d", status);
        return status;
    }
    status = prv_read_file(tree);
    // The table holds copies, the name included, so the tree can go as soon as it was parsed.
    Qx_Smo_Delete(tree);
    return status;
}

int32_t Qxapp_Weather_GetAppId() { return s_app_id; }
int32_t Qxapp_Weather_GetFlags() { return s_flags; }

uint32_t Qxapp_Weather_GetTemperatureUnit() {
    tQxWeatherLock lock;
    // This is the unit to display. The getters return values in the data's unit, and the caller
    // converts with Qxapp_Weather_ConvertTemperature.
    return s_user_unit;
}

uint32_t Qxapp_Weather_GetLocationCount() {
    tQxWeatherLock lock;
    uint32_t count = 0;
    for (const tQxWeatherLocation& loc : s_locations) {
        // Since the valid entries come first, the count is also one past the last usable index.
        count += loc.valid ? 1u : 0u;
    }
    return count;
}

// The location behind a getter: 1 for an index past the last or a null out, 11 when not read.
static eQxStatus prv_location(uint32_t loc, const void* out, const tQxWeatherLocation** found) {
    // The caller must hold the lock for as long as it uses the result, which points into
    // s_locations. out is only tested for null, so getters with two outputs pass null here when
    // either one is missing.
    if (loc >= QX_WEATHER_LOCATIONS || out == nullptr) {
        return kqx_invalid_param;
    }
    if (!s_locations[loc].valid) {
        return kqx_pending;
    }
    *found = &s_locations[loc];
    return kqx_ok;
}

static eQxStatus prv_day(uint32_t loc, uint32_t day, const void* out, const tQxWeatherDay** found) {
    const tQxWeatherLocation* location = nullptr;
    eQxStatus status = prv_location(loc, out, &location);
    if (status != kqx_ok) {
        return status;
    }
    // Days are filled from index 0, so with three days read, indexes 3 and 4 fail here just like
    // an index out of range.
    if (day >= QX_WEATHER_DAYS || !location->days[day].valid) {
        return kqx_invalid_param;
    }
    *found = &location->days[day];
    return kqx_ok;
}

eQxStatus Qxapp_Weather_GetLocationName(uint32_t loc, char* buffer, uint32_t size) {
    tQxWeatherLock lock;
    const tQxWeatherLocation* location = nullptr;
    // A size of 0 is turned into a null buffer and so refused; there would be no room even for the
    // terminator.
    eQxStatus status = prv_location(loc, size > 0 ? buffer : nullptr, &location);
    if (status == kqx_ok) {
        snprintf(buffer, size, "%s", location->name);
    }
    return status;
}

// One member of a location through a getter's checks.
template <typename T>
static eQxStatus prv_location_value(uint32_t loc, T* out, T tQxWeatherLocation::*member) {
    tQxWeatherLock lock;
    const tQxWeatherLocation* location = nullptr;
    eQxStatus status = prv_location(loc, out, &location);
    if (status == kqx_ok) {
        *out = location->*member;
    }
    return status;
}

eQxStatus Qxapp_Weather_GetUtcOffset(uint32_t loc, int32_t* out) {
    return prv_location_value(loc, out, &tQxWeatherLocation::utc_offset);
}

eQxStatus Qxapp_Weather_GetCurrentTime(uint32_t loc, uint32_t* out) {
    return prv_location_value(loc, out, &tQxWeatherLocation::current_time);
}

eQxStatus Qxapp_Weather_GetAgeMinutes(uint32_t loc, int32_t* out) {
    tQxWeatherLock lock;
    const tQxWeatherLocation* location = nullptr;
    eQxStatus status = prv_location(loc, out, &location);
    if (status != kqx_ok) {
        return status;
    }
    const uint32_t now = Qx_Vos_GetRtcSeconds(nullptr);
    // A clock up to 60 seconds behind the creation time is tolerated and gives age 0. With
    // s_created = 1000, now = 950 gives 0, while now = 900 gives -1 and an error. The 64-bit sum
    // cannot wrap. The creation time belongs to the file, so all its locations have the same age.
    if (static_cast<uint64_t>(now) + 60 >= s_created && (s_flags & 7) == 7) {
        *out = now < s_created ? 0 : static_cast<int32_t>((now - s_created) / 60);
        return kqx_ok;
    }
    *out = -1;
    return kqx_error;
}

// The first of the leading valid days that holds t.
static eQxStatus prv_day_holding(const tQxWeatherLocation& location, uint32_t t, uint32_t* out) {
    // Stops at the first day that is not valid, so an empty location ends in kqx_not_found.
    for (uint32_t i = 0; i < QX_WEATHER_DAYS && location.days[i].valid; ++i) {
        const uint32_t start = location.days[i].start;
        // The start belongs to the day and the end does not: a start of 1000 holds 87399 but not
        // 87400. The end is computed in 64 bits so that it cannot wrap.
        if (start <= t && static_cast<uint64_t>(t) < static_cast<uint64_t>(start) + kDaySeconds) {
            *out = i;
            return kqx_ok;
        }
    }
    return kqx_not_found;
}

eQxStatus Qxapp_Weather_GetCurrentForecastIndex(uint32_t loc, uint32_t* out) {
    // Checks the index itself instead of calling prv_location, so a location that was not read
    // gives kqx_not_found here and not kqx_pending.
    if (loc >= QX_WEATHER_LOCATIONS || out == nullptr) {
        return kqx_invalid_param;
    }
    tQxWeatherLock lock;
    return prv_day_holding(s_locations[loc], Qx_Vos_GetRtcSeconds(nullptr), out);
}

eQxStatus Qxapp_Weather_GetNextHourForecastIndex(uint32_t loc, uint32_t* day, uint32_t* hour) {
    if (loc >= QX_WEATHER_LOCATIONS || day == nullptr || hour == nullptr) {
        return kqx_invalid_param;
    }
    const uint32_t now = Qx_Vos_GetRtcSeconds(nullptr);
    tQxWeatherLock lock;
    const tQxWeatherLocation& location = s_locations[loc];
    *hour = (prv_local_hour(now, location.utc_offset) + 1) % 24;
    // Looks up the day that holds the start of the next local hour, not the day that holds now. At
    // 23:40 local time the hour becomes 0 and the time is midnight, so the index is that of the
    // following day. The hour is written even when no day is found.
    return prv_day_holding(location, now + 3600 - prv_into_hour(now, location.utc_offset), day);
}

// The valid hourly forecast at exactly that day's start plus hour hours.
static eQxStatus prv_hourly(uint32_t loc, uint32_t day, uint32_t hour, const void* out, const tQxWeatherHour** found) {
    const tQxWeatherDay* daily = nullptr;
    eQxStatus status = prv_day(loc, day, out, &daily);
    if (status != kqx_ok) {
        return status;
    }
    if (hour > 23) {
        return kqx_invalid_param;
    }
    // Hours are matched by exact time and not by position, because the stored list starts at the
    // hour of the load. For a day starting at 1000000, hour 3 looks for 1010800.
    const uint32_t wanted = daily->start + hour * 3600u;
    const tQxWeatherLocation& location = s_locations[loc];
    for (uint32_t i = 0; i < location.hour_count; ++i) {
        if (location.hours[i].valid && location.hours[i].time == wanted) {
            *found = &location.hours[i];
            return kqx_ok;
        }
    }
    // The day is known but this hour is not stored, for example because it was over at load time
    // or lies behind the last slot.
    return kqx_pending;
}

eQxStatus Qxapp_Weather_GetHourlyTemperature(uint32_t loc, uint32_t day, uint32_t hour, uint32_t* unit,
                                             int16_t* value) {
    tQxWeatherLock lock;
    const tQxWeatherHour* found = nullptr;
    eQxStatus status = prv_hourly(loc, day, hour, unit != nullptr ? value : nullptr, &found);
    if (status == kqx_ok) {
        *unit = s_data_unit;
        *value = found->temperature;
    }
    return status;
}

eQxStatus Qxapp_Weather_GetHourlyCondition(uint32_t loc, uint32_t day, uint32_t hour, uint8_t* code) {
    tQxWeatherLock lock;
    const tQxWeatherHour* found = nullptr;
    eQxStatus status = prv_hourly(loc, day, hour, code, &found);
    if (status == kqx_ok) {
        *code = found->condition;
    }
    return status;
}

// Fresh data (or data whose age cannot be known) answers from the current
// conditions: true; else the hourly forecast of this hour is the answer.
static bool prv_current_answers(uint32_t loc) {
    int32_t age = -1;
    // The status is ignored on purpose of the -1: an unknown age is below the limit and so picks
    // the current conditions. An age of 119 does too, and 120 is the first that does not.
    Qxapp_Weather_GetAgeMinutes(loc, &age);
    return age < kFreshMinutes;
}

// This hour's forecast of the location's current day.
static eQxStatus prv_this_hour(uint32_t loc, uint32_t* day, uint32_t* hour) {
    // Also checks loc, so the access to s_locations below happens only with an index in range.
    eQxStatus status = Qxapp_Weather_GetCurrentForecastIndex(loc, day);
    if (status == kqx_ok) {
        *hour = prv_local_hour(Qx_Vos_GetRtcSeconds(nullptr), s_locations[loc].utc_offset);
    }
    return status;
}

eQxStatus Qxapp_Weather_GetCurrentTemperature(uint32_t loc, uint32_t* unit, int16_t* value) {
    tQxWeatherLock lock;
    const tQxWeatherLocation* location = nullptr;
    eQxStatus status = prv_location(loc, unit != nullptr ? value : nullptr, &location);
    if (status != kqx_ok) {
        return status;
    }
    if (prv_current_answers(loc)) {
        *unit = s_data_unit;
        *value = location->current_temperature;
        return kqx_ok;
    }
    uint32_t day = 0;
    uint32_t hour = 0;
    status = prv_this_hour(loc, &day, &hour);
    // Old data can fail in two further ways: no day holds now (kqx_not_found), or this hour has no
    // stored forecast (kqx_pending).
    return status == kqx_ok ? Qxapp_Weather_GetHourlyTemperature(loc, day, hour, unit, value) : status;
}

eQxStatus Qxapp_Weather_GetCurrentCondition(uint32_t loc, uint8_t* code) {
    tQxWeatherLock lock;
    const tQxWeatherLocation* location = nullptr;
    eQxStatus status = prv_location(loc, code, &location);
    if (status != kqx_ok) {
        return status;
    }
    if (prv_current_answers(loc)) {
        *code = location->current_condition;
        return kqx_ok;
    }
    uint32_t day = 0;
    uint32_t hour = 0;
    status = prv_this_hour(loc, &day, &hour);
    return status == kqx_ok ? Qxapp_Weather_GetHourlyCondition(loc, day, hour, code) : status;
}

// One value of a day through a getter's checks.
template <typename T, typename Fn>
static eQxStatus prv_day_value(uint32_t loc, uint32_t day, T* out, Fn value) {
    tQxWeatherLock lock;
    const tQxWeatherDay* found = nullptr;
    eQxStatus status = prv_day(loc, day, out, &found);
    // The callable runs under the lock and only for a day that was read, so it may use the day's
    // fields without checks.
    if (status == kqx_ok) {
        *out = value(*found);
    }
    return status;
}

static eQxStatus prv_day_temperature(uint32_t loc, uint32_t day, uint32_t* unit, int16_t* value,
                                     int16_t tQxWeatherDay::*member) {
    // prv_day_value checks only the value pointer, so the unit pointer is checked here.
    if (unit == nullptr) {
        return kqx_invalid_param;
    }
    // Spans the lookup and the read of the unit, so both come from the same load.
    tQxWeatherLock lock;
    eQxStatus status = prv_day_value(loc, day, value, [member](const tQxWeatherDay& d) { return d.*member; });
    if (status == kqx_ok) {
        *unit = s_data_unit;
    }
    return status;
}

eQxStatus Qxapp_Weather_GetDayHigh(uint32_t loc, uint32_t day, uint32_t* unit, int16_t* value) {
    return prv_day_temperature(loc, day, unit, value, &tQxWeatherDay::high);
}

eQxStatus Qxapp_Weather_GetDayLow(uint32_t loc, uint32_t day, uint32_t* unit, int16_t* value) {
    return prv_day_temperature(loc, day, unit, value, &tQxWeatherDay::low);
}

eQxStatus Qxapp_Weather_GetDayPrecipitation(uint32_t loc, uint32_t day, uint8_t* out) {
    return prv_day_value(loc, day, out, [](const tQxWeatherDay& d) { return d.precipitation; });
}

eQxStatus Qxapp_Weather_GetDayCondition(uint32_t loc, uint32_t day, uint8_t* out) {
    return prv_day_value(loc, day, out, [](const tQxWeatherDay& d) { return d.condition; });
}

eQxStatus Qxapp_Weather_GetDayStart(uint32_t loc, uint32_t day, uint32_t* out) {
    return prv_day_value(loc, day, out, [](const tQxWeatherDay& d) { return d.start; });
}

eQxStatus Qxapp_Weather_GetDayOfWeek(uint32_t loc, uint32_t day, uint32_t* out) {
    // The weekday is the day number's remainder by 7: 15 gives 1.
    return prv_day_value(loc, day, out, [](const tQxWeatherDay& d) { return static_cast<uint32_t>(d.day_number % 7); });
}

eQxStatus Qxapp_Weather_GetSunrise(uint32_t loc, uint32_t day, int16_t* minutes, bool* passed) {
    // The shared check sees only minutes. passed is written inside the callable, so it stays
    // untouched when the day is refused.
    if (passed == nullptr) {
        return kqx_invalid_param;
    }
    const int64_t now = Qx_Vos_GetRtcSeconds(nullptr);
    // A sunrise 390 minutes into a day starting at 1000000 lies at 1023400; it counts as passed
    // from 1023401 on, not at the exact second.
    return prv_day_value(loc, day, minutes, [passed, now](const tQxWeatherDay& d) {
        *passed = static_cast<int64_t>(d.start) + d.sunrise * 60 < now;
        return d.sunrise;
    });
}

eQxStatus Qxapp_Weather_GetSunset(uint32_t loc, uint32_t day, int16_t* minutes) {
    return prv_day_value(loc, day, minutes, [](const tQxWeatherDay& d) { return d.sunset; });
}

int16_t Qxapp_Weather_ConvertTemperature(int16_t eighths, uint32_t from, uint32_t to) {
    double x = eighths;
    if (from != to) {
        // The offset of 32 degrees is 256 in eighths. 160 eighths Celsius (20 degrees) become 288
        // + 256 = 544, which is 68 Fahrenheit.
        x = to == 1 ? eighths * 1.8 + 256.0 : (eighths - 256.0) * 0.5555555555555556;
    }
    const int16_t cut = static_cast<int16_t>(static_cast<int32_t>(x));
    // Adding half a degree before the shift rounds halves up: 164 (20.5) gives 21 and -12 (-1.5)
    // gives -1.
    return static_cast<int16_t>((cut + 4) >> 3);
}

static void prv_on_channel_closed(void* ctx) {
    (void)ctx;
    // The token is changed under the same lock that loading, registering and unregistering use, so
    // none of them works with a closed channel's token.
    tQxWeatherLock lock;
    s_token = 0;
}

eQxStatus Qxapp_Weather_Register(tQxVosMsgQueueHandle queue) {
    tQxWeatherLock lock;
    // Receives the address of s_token, so the token is kept and changed in one place for loading
    // and unregistering too.
    return Qxsys_Model_Subscribe(&s_token, queue, prv_on_channel_closed,
                                 reinterpret_cast<uintptr_t>(&Qxapp_Weather_Register), "Qxapp_Weather_Register",
                                 "!QX_HANDLE_IS_VALID(weather_state.token)");
}

eQxStatus Qxapp_Weather_Unregister() {
    tQxWeatherLock lock;
    return Qxsys_Model_Unsubscribe(&s_token, reinterpret_cast<uintptr_t>(&Qxapp_Weather_Unregister),
                                   "Qxapp_Weather_Unregister", "Qx_Vos_MsgChannelClose(weather_state.token) == kqx_ok");
}

eQxStatus Qxapp_Weather_OpenOnPhone(uint32_t first, uint32_t second) {
    // Takes no lock because it uses nothing of the model; the two numbers form the event's payload
    // in this order.
    const uint32_t values[2] = {first, second};
    return Qxsys_EventLog_Record(nullptr, QX_WEATHER_OPEN_ON_PHONE_EVENT, 0, values, sizeof(values));
}
