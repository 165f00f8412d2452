#pragma once
// The weather data model: what the phone's companion last sent for up to three
// locations (current conditions, up to six hourly forecasts from the current
// hour on, five daily forecasts), refreshed from one CBOR file whenever the
// system application initialises it. Temperatures are kept in eighths of a
// degree in the data's unit, which every temperature getter gives beside the
// value. The heap context is the allocator of the system application's UI heap
// (null: the process heap).
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_util/qx_smo.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr uint32_t QX_WEATHER_LOCATIONS = 3;
constexpr uint32_t QX_WEATHER_HOURS = 6;
constexpr uint32_t QX_WEATHER_DAYS = 5;
constexpr uint32_t QX_WEATHER_NAME_SIZE = 64;
constexpr uint32_t QX_WEATHER_OPEN_ON_PHONE_EVENT = 116;

struct tQxWeatherHour {
    uint32_t time;
    int16_t temperature;  // eighths
    uint8_t condition;
    uint8_t valid;
};

struct tQxWeatherDay {
    uint32_t start;  // epoch seconds
    int16_t high;    // eighths
    int16_t low;
    int16_t sunrise;  // minutes after the start
    int16_t sunset;
    uint8_t precipitation;
    uint8_t condition;
    int32_t day_number;
    uint8_t valid;
};

struct tQxWeatherLocation {
    char name[QX_WEATHER_NAME_SIZE];
    int32_t utc_offset;  // seconds
    uint32_t current_time;
    int16_t current_temperature;  // eighths
    uint8_t current_condition;
    uint8_t valid;  // read completely
    tQxWeatherHour hours[QX_WEATHER_HOURS];
    uint8_t hour_count;
    tQxWeatherDay days[QX_WEATHER_DAYS];
};

// Reads "weather_data.cbor" (after moving in what the weather application
// received) and tells the subscriber: 0; the read status; 3 without locations;
// 14 without a subscriber.
eQxStatus Qxapp_Weather_ModelInit(tQxSmoAllocator* heap);
int32_t Qxapp_Weather_GetAppId();
int32_t Qxapp_Weather_GetFlags();             // -1 until a file was read
uint32_t Qxapp_Weather_GetTemperatureUnit();  // the user's: 0 Celsius, 1 Fahrenheit
uint32_t Qxapp_Weather_GetLocationCount();

// Location 0..2, day 0..4: 1 outside those or for a null out; 11 for a location
// not read completely.
eQxStatus Qxapp_Weather_GetLocationName(uint32_t loc, char* buffer, uint32_t size);
eQxStatus Qxapp_Weather_GetUtcOffset(uint32_t loc, int32_t* out);
eQxStatus Qxapp_Weather_GetCurrentTime(uint32_t loc, uint32_t* out);
// 3 and -1 when the age cannot be known (the data's flags lack their three low bits).
eQxStatus Qxapp_Weather_GetAgeMinutes(uint32_t loc, int32_t* out);
// The daily forecast holding now (14 when none); the valid flag is not looked at.
eQxStatus Qxapp_Weather_GetCurrentForecastIndex(uint32_t loc, uint32_t* out);
eQxStatus Qxapp_Weather_GetNextHourForecastIndex(uint32_t loc, uint32_t* day, uint32_t* hour);
// Below 120 minutes of age (or an age that cannot be known) the current
// conditions answer, else the hourly forecast of this hour.
eQxStatus Qxapp_Weather_GetCurrentTemperature(uint32_t loc, uint32_t* unit, int16_t* value);
eQxStatus Qxapp_Weather_GetCurrentCondition(uint32_t loc, uint8_t* code);
// The hourly forecast at the day's start plus hour hours; 11 when none has that time.
eQxStatus Qxapp_Weather_GetHourlyTemperature(uint32_t loc, uint32_t day, uint32_t hour, uint32_t* unit, int16_t* value);
eQxStatus Qxapp_Weather_GetHourlyCondition(uint32_t loc, uint32_t day, uint32_t hour, uint8_t* code);
// Day getters give 1 for a day not read.
eQxStatus Qxapp_Weather_GetDayHigh(uint32_t loc, uint32_t day, uint32_t* unit, int16_t* value);
eQxStatus Qxapp_Weather_GetDayLow(uint32_t loc, uint32_t day, uint32_t* unit, int16_t* value);
eQxStatus Qxapp_Weather_GetDayPrecipitation(uint32_t loc, uint32_t day, uint8_t* out);
eQxStatus Qxapp_Weather_GetDayCondition(uint32_t loc, uint32_t day, uint8_t* out);
eQxStatus Qxapp_Weather_GetDayStart(uint32_t loc, uint32_t day, uint32_t* out);
eQxStatus Qxapp_Weather_GetDayOfWeek(uint32_t loc, uint32_t day, uint32_t* out);
// passed: the sunrise is before now.
eQxStatus Qxapp_Weather_GetSunrise(uint32_t loc, uint32_t day, int16_t* minutes, bool* passed);
eQxStatus Qxapp_Weather_GetSunset(uint32_t loc, uint32_t day, int16_t* minutes);

// Eighths of a degree in one unit to whole degrees in another, rounded.
int16_t Qxapp_Weather_ConvertTemperature(int16_t eighths, uint32_t from, uint32_t to);

eQxStatus Qxapp_Weather_Register(tQxVosMsgQueueHandle queue);
eQxStatus Qxapp_Weather_Unregister();
// Records the diagnostic event of opening the weather on the phone.
eQxStatus Qxapp_Weather_OpenOnPhone(uint32_t first, uint32_t second);
