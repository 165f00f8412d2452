#pragma once
// The value widget types: each type's formatter, its unit rows, and the row
// handlers of the widget type table (the shared value handler with the type's
// formatter; "elapsed-time-value" and "pace-value" have handlers of their own
// in front of it).
#include <cstdint>

#include "products/common/src/qx_apps/widgets/qx_value_widget.h"

// System string ids of the unit labels (the texts are the string bundle's).
enum eQxUnitString : uint32_t {
    kqx_str_calories = 0x5A3C0100u,  // + 0, 1, 2: the three forms
    kqx_str_calories_short = 0x5A3C0110u,
    kqx_str_miles = 0x5A3C0200u,
    kqx_str_miles_short = 0x5A3C0210u,
    kqx_str_kilometres = 0x5A3C0220u,
    kqx_str_kilometres_short = 0x5A3C0230u,
    kqx_str_metres = 0x5A3C0240u,
    kqx_str_yards = 0x5A3C0250u,
    kqx_str_feet = 0x5A3C0260u,
    kqx_str_elevation_metres = 0x5A3C0270u,
    kqx_str_elapsed = 0x5A3C0300u,
    kqx_str_bpm = 0x5A3C0400u,
    kqx_str_bpm_resting = 0x5A3C0410u,
    kqx_str_bpm_average = 0x5A3C0420u,
    kqx_str_length = 0x5A3C0500u,
    kqx_str_pace_mile = 0x5A3C0600u,
    kqx_str_pace_km = 0x5A3C0610u,
    kqx_str_pace_km_short = 0x5A3C0620u,
    kqx_str_mph = 0x5A3C0700u,
    kqx_str_kph = 0x5A3C0710u,
    kqx_str_mph_average = 0x5A3C0720u,
    kqx_str_kph_average = 0x5A3C0730u,
    kqx_str_steps = 0x5A3C0800u,
    kqx_str_steps_short = 0x5A3C0810u,
    kqx_str_azm = 0x5A3C0900u,
    kqx_str_azm_short = 0x5A3C0910u,
};

// The formatters (view, element, time, formatter word): 0, or 22 for an element
// that is not a widget.
int32_t CaloriesValue_ValueUpdateCallback(PELUview* view, int32_t element, int64_t time, uint32_t word);
int32_t DistanceValue_ValueUpdateCallback(PELUview* view, int32_t element, int64_t time, uint32_t word);
int32_t ElapsedTimeValue_ValueUpdateCallback(PELUview* view, int32_t element, int64_t time, uint32_t word);
int32_t FloorsValue_ValueUpdateCallback(PELUview* view, int32_t element, int64_t time, uint32_t word);
int32_t FormatTimeValue_ValueUpdateCallback(PELUview* view, int32_t element, int64_t time, uint32_t word);
int32_t HeartrateValue_ValueUpdateCallback(PELUview* view, int32_t element, int64_t time, uint32_t word);
int32_t LapCountValue_ValueUpdateCallback(PELUview* view, int32_t element, int64_t time, uint32_t word);
int32_t LengthValue_ValueUpdateCallback(PELUview* view, int32_t element, int64_t time, uint32_t word);
int32_t PaceValue_ValueUpdateCallback(PELUview* view, int32_t element, int64_t time, uint32_t word);
int32_t SpeedValue_ValueUpdateCallback(PELUview* view, int32_t element, int64_t time, uint32_t word);
int32_t StepsValue_ValueUpdateCallback(PELUview* view, int32_t element, int64_t time, uint32_t word);

// The user's distance unit (1 kilometres); a failed read counts as kilometres and
// logs a short assertion record with `caller`.
uint32_t QxValue_DistanceUnit(uintptr_t caller);

// Row handlers.
#define QX_VALUE_HANDLER(fn)                                                                                 \
    int32_t fn(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t length, \
               int64_t argument, int64_t data)
QX_VALUE_HANDLER(CaloriesValueEvent);
QX_VALUE_HANDLER(DistanceValueEvent);
QX_VALUE_HANDLER(ElapsedTimeValueEvent);
QX_VALUE_HANDLER(FloorsValueEvent);
QX_VALUE_HANDLER(FormatTimeValueEvent);
QX_VALUE_HANDLER(HeartrateValueEvent);
QX_VALUE_HANDLER(LapCountValueEvent);
QX_VALUE_HANDLER(LengthValueEvent);
QX_VALUE_HANDLER(PaceValueEvent);
QX_VALUE_HANDLER(SpeedValueEvent);
QX_VALUE_HANDLER(SpeedAvgValueEvent);
QX_VALUE_HANDLER(StepsValueEvent);
