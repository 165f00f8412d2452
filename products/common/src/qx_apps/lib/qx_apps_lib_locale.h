#pragma once
// Locale-aware numbers, distances, speeds, paces, durations and ages for the
// product's widgets and popups, shaped by the user's decimal and group separators,
// group size and the locale's time separator. Every routine writes into the
// caller's buffer and returns the bytes written (0 when nothing fits) unless said.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// The last argument of most routines: 0 leaves digits alone, 1 maps every ASCII
// digit to the font's alternate digit glyphs (32 lower), 2 the same except for a
// leading "1".
enum eQxLocaleDigits : uint32_t {
    kqx_locale_digits_plain = 0,
    kqx_locale_digits_alternate = 1,
    kqx_locale_digits_alternate_but_leading_one = 2,
};

constexpr uint32_t QX_LOCALE_TIME_SEPARATOR_KEY = 0x179588C8u;
// Distance and speed units: 1 kilometres (per hour), anything else miles.
constexpr uint32_t QX_LOCALE_UNIT_KM = 1;

uint32_t Qxapps_Lib_LocaleGetDecimalSeparator(char* buffer, uint32_t size);
uint32_t Qxapps_Lib_LocaleGetTimeSeparator(char* buffer, uint32_t size);
// Groups the integer digits of text (length after an optional "-"; frac counts
// the trailing fraction characters with the "."); 0 when it stopped before the
// last digit.
uint32_t Qxapps_Lib_LocaleGroupDigits(const char* text, uint32_t length, uint32_t frac, char* buffer, uint32_t size,
                                      uint32_t mode);
uint32_t Qxapps_Lib_LocaleFormatInt(char* buffer, uint32_t size, int32_t value, uint32_t mode);
uint32_t Qxapps_Lib_LocaleFormatUint(char* buffer, uint32_t size, uint32_t value, uint32_t mode);
uint32_t Qxapps_Lib_LocaleFormatUintPadded(char* buffer, uint32_t size, uint32_t integer, uint32_t tenths,
                                           uint32_t hundredths, uint32_t decimals, uint32_t mode);
// value in 1/128 units, 0..2 decimals.
uint32_t Qxapps_Lib_LocaleFormatFixed(char* buffer, uint32_t size, int32_t value, uint32_t decimals, uint32_t mode);
// Millimetres with two decimals; unit 1 kilometres, other miles.
uint32_t Qxapps_Lib_LocaleFormatDistance(char* buffer, uint32_t size, uint32_t millimetres, uint32_t mode,
                                         uint32_t unit);
// Metres in 1/128 with 0..2 decimals; unit 1 miles, other kilometres.
uint32_t Qxapps_Lib_LocaleFormatDistanceQ7(char* buffer, uint32_t size, uint32_t metres_q7, uint32_t decimals,
                                           uint32_t unit, uint32_t mode);
bool Qxapps_Lib_LocaleDistanceIsZero(uint32_t millimetres, uint32_t unit);
bool Qxapps_Lib_LocaleDistanceIsOne(uint32_t millimetres, uint32_t unit);
// The system text id of a distance's unit label: zero, one or many
// kilometres (unit 1) or miles, as the distance reads with two decimals.
uint32_t Qxapps_Lib_LocaleDistanceUnitStrId(uint32_t millimetres, uint32_t unit);
// mm/s with one decimal; unit 1 km/h, other mph.
uint32_t Qxapps_Lib_LocaleFormatSpeed(char* buffer, uint32_t size, uint32_t speed, uint32_t mode, uint32_t unit);
// Minutes and seconds per kilometre (unit 1) or mile, rounded to step seconds
// when step is 2..60; "--" from 100 minutes on.
uint32_t Qxapps_Lib_LocaleFormatPace(char* buffer, uint32_t size, uint32_t speed, uint32_t mode, uint32_t unit,
                                     uint32_t step);
// Up to three decimals with "." as the decimal mark.
uint32_t Qxapps_Lib_LocaleFormatDouble(char* buffer, uint32_t size, uint32_t mode, double value);
// The main text and the fraction text of a stopwatch; the fraction's length.
uint32_t Qxapps_Lib_LocaleFormatStopwatch(char* main, uint32_t main_size, char* fraction, uint32_t fraction_size,
                                          bool hundredths, uint32_t milliseconds);
uint32_t Qxapps_Lib_LocaleFormatMinSec(char* buffer, uint32_t size, const char* format, int32_t minutes,
                                       int32_t seconds);
uint32_t Qxapps_Lib_LocaleFormatHourMinSec(char* buffer, uint32_t size, const char* format, int32_t hours,
                                           int32_t minutes, int32_t seconds);
uint32_t Qxapps_Lib_LocaleFormatDuration(char* buffer, uint32_t size, uint32_t seconds);
// 0; 1 for a null or empty buffer; 3 when a text is missing.
eQxStatus Qxapps_Lib_LocaleFormatTimeAgo(uint32_t seconds, char* buffer, uint32_t size);
// Applies the mode in place; the bytes walked (0 for a null text, size 0 or mode 0).
uint32_t Qxapps_Lib_LocaleToAltDigits(char* text, uint32_t size, uint32_t mode);
