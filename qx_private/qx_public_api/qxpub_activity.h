#pragma once
// The public daily-activity calls: thin forwards to the activity source. The
// which-day flag is 0 for today, anything else for the source's other value.
#include <cstdint>

#include "products/common/src/vimo_stubs/qx_activity_sim.h"
#include "qx_private/qx_include/qx_status.h"

// Minutes past the hour a per-minute record is asked for at most.
constexpr uint8_t QXPUB_ACTIVITY_MINUTE_MAX = 60;

uint32_t Qxpub_Activity_GetDistance(uint8_t day);
uint16_t Qxpub_Activity_GetCalories(uint8_t day);
uint32_t Qxpub_Activity_GetSteps(uint8_t day);
// Tenths of a floor.
uint16_t Qxpub_Activity_GetElevation(uint8_t day);
uint16_t Qxpub_Activity_GetActiveMinutes(uint8_t day);
uint32_t Qxpub_Activity_GetReferenceValue();
uint16_t Qxpub_Activity_ElevationToFloors(uint16_t elevation);
uint16_t Qxpub_Activity_GetActiveZoneMinutes(uint8_t day);
// 1 for a null record.
eQxStatus Qxpub_Activity_GetAzmRecord(uint8_t day, tQxAzmRecord* out);
uint16_t Qxpub_Activity_GetFatBurnMinutes();
uint16_t Qxpub_Activity_GetCardioMinutes();
uint16_t Qxpub_Activity_GetPeakMinutes();
uint16_t Qxpub_Activity_GetAzmTotal(uint8_t ignored);

// Per-minute records of kinds 0 to 5; the minute is capped at 60.
eQxStatus Qxpub_Activity_GetMinuteRecord0(uint8_t minute, void* buffer, uint32_t length);
eQxStatus Qxpub_Activity_GetMinuteRecord1(uint8_t minute, void* buffer, uint32_t length);
eQxStatus Qxpub_Activity_GetMinuteRecord2(uint8_t minute, void* buffer, uint32_t length);
eQxStatus Qxpub_Activity_GetMinuteRecord3(uint8_t minute, void* buffer, uint32_t length);
eQxStatus Qxpub_Activity_GetMinuteRecord4(uint8_t minute, void* buffer, uint32_t length);
eQxStatus Qxpub_Activity_GetMinuteRecord5(uint8_t minute, void* buffer, uint32_t length);
// Series of kinds 0 to 6: count elements of u32 (kinds 0 and 2) or u16 (the others).
eQxStatus Qxpub_Activity_GetSeries0(void* buffer, uint32_t count);
eQxStatus Qxpub_Activity_GetSeries1(void* buffer, uint32_t count);
eQxStatus Qxpub_Activity_GetSeries2(void* buffer, uint32_t count);
eQxStatus Qxpub_Activity_GetSeries3(void* buffer, uint32_t count);
eQxStatus Qxpub_Activity_GetSeries4(void* buffer, uint32_t count);
eQxStatus Qxpub_Activity_GetSeries5(void* buffer, uint32_t count);
eQxStatus Qxpub_Activity_GetSeries6(void* buffer, uint32_t count);
// Up to count (at most 60) 12-byte minute records of the last hour, newest
// last: u32 at 0 (0: no data), u8 steps at 4, u8 raw calories at 5, u8 heart
// rate at 6, u16 distance in centimetres at 8, u8 elevation in tenths of a
// floor at 10. The simulated source has none to give and fills nothing (0).
eQxStatus Qxpub_Activity_GetMinuteRecords(uint8_t count, void* buffer, uint16_t length);
// Daily history of kinds 0 to 6: at most 14 values.
eQxStatus Qxpub_Activity_GetDailyHistory0(int32_t* values, uint32_t count);
eQxStatus Qxpub_Activity_GetDailyHistory1(int32_t* values, uint32_t count);
eQxStatus Qxpub_Activity_GetDailyHistory2(int32_t* values, uint32_t count);
eQxStatus Qxpub_Activity_GetDailyHistory3(int32_t* values, uint32_t count);
eQxStatus Qxpub_Activity_GetDailyHistory4(int32_t* values, uint32_t count);
eQxStatus Qxpub_Activity_GetDailyHistory5(int32_t* values, uint32_t count);
eQxStatus Qxpub_Activity_GetDailyHistory6(int32_t* values, uint32_t count);
