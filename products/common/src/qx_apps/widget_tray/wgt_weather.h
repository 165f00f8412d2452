#pragma once
// The weather widget's pure rules, open to tests: which tiles show, the
// time-ago text's parts and the hours of the hourly forecast.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

struct tWgtWeatherTiles {
    uint8_t age_class;  // 0 unknown, 1 under 30 min, 2 under 240, 3 under 720, 4 older
    bool permissions;
    bool empty;
    bool primary;
    bool second;
    bool third;
    bool hourly;
    bool last_sync;
    bool needs_sync;
};

uint8_t Wgt_Weather_AgeClass(eQxStatus status, int32_t minutes);
tWgtWeatherTiles Wgt_Weather_Derive(uint32_t locations, int32_t permission_bits, eQxStatus age_status,
                                    int32_t age_minutes, uint32_t mode);
// The number and the unit (0 minutes, 1 hours, 2 days) of a time-ago text.
void Wgt_Weather_TimeAgoParts(int32_t minutes, int32_t* number, uint32_t* unit);
// The five (day, hour) pairs from the next full hour on, and the day reached after them.
void Wgt_Weather_HourlySteps(uint32_t day, uint32_t hour, uint32_t days[5], uint32_t hours[5], uint32_t* after);
// The display mode kept in the weather's settings area (0 reads as 3); 0 without an area.
uint32_t Wgt_Weather_GetMode();
