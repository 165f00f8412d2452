#pragma once
// Calendar arithmetic on unsigned 32-bit seconds since 1970 (no time zone), the
// wrap-safe time compares, and the weekday masks of daily timers.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Weekday mask: bit n is weekday n (0 Monday .. 6 Sunday).
constexpr uint16_t kQxVosDayMaskDays = 0x7F;
constexpr uint16_t kQxVosDayMaskRepeat = 0x80;
constexpr uint16_t kQxVosDayMaskOnce = 0x200;

uint32_t Qx_Vos_TimeAdd(uint32_t a, uint32_t b);
uint32_t Qx_Vos_TimeSub(uint32_t a, uint32_t b);
// Whether a is after b, reading both as points on a wrapping 32-bit clock.
bool Qx_Vos_TimeGt(uint32_t a, uint32_t b);
bool Qx_Vos_TimeLt(uint32_t a, uint32_t b);
bool Qx_Vos_TimeGe(uint32_t a, uint32_t b);
bool Qx_Vos_TimeLe(uint32_t a, uint32_t b);
bool Qx_Vos_TimeEq(uint32_t a, uint32_t b);

// Every out may be null; month 1..12.
eQxStatus Qx_Vos_SecondsToDateTime(uint32_t seconds, uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* hour,
                                   uint8_t* minute, uint8_t* second);
// Host local time of those seconds, full year.
eQxStatus Qx_Vos_SecondsToLocalDateTime(uint32_t seconds, uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* hour,
                                        uint8_t* minute, uint8_t* second);
// Returns the seconds and also stores them in out (may be null).
uint32_t Qx_Vos_DateTimeToSeconds(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                                  uint8_t second, uint32_t* out);
// 0 Monday .. 6 Sunday.
uint8_t Qx_Vos_DayOfWeek(uint16_t year, uint8_t month, uint8_t day);
bool Qx_Vos_IsSameDay(uint32_t a, uint32_t b);
// The next second since 1970 at local second of day t on a day the mask allows:
// 0, or 1 when there is none (the out then holds 0).
eQxStatus Qx_Vos_NextTimeOfDay(uint32_t second_of_day, uint16_t mask, uint32_t* out);
bool Qx_Vos_IsValidDayMask(uint16_t mask);
// Adds whole days to ms up to the next weekday after today that the mask names.
eQxStatus Qx_Vos_AdvanceToNextMaskedDay(uint16_t mask, uint32_t* ms);
