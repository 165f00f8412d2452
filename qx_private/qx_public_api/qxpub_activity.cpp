#include "qx_private/qx_public_api/qxpub_activity.h"

uint32_t Qxpub_Activity_GetDistance(uint8_t day) { return Qxsys_ActivitySim_GetDistance(day); }
uint16_t Qxpub_Activity_GetCalories(uint8_t day) { return Qxsys_ActivitySim_GetCaloriesTotal(day); }
uint32_t Qxpub_Activity_GetSteps(uint8_t day) { return Qxsys_ActivitySim_GetSteps(day); }
uint16_t Qxpub_Activity_GetElevation(uint8_t day) { return Qxsys_ActivitySim_GetFloors(day); }
uint16_t Qxpub_Activity_GetActiveMinutes(uint8_t day) { return Qxsys_ActivitySim_GetActiveMinutes(day); }
uint32_t Qxpub_Activity_GetReferenceValue() { return Qxsys_ActivitySim_GetReferenceValue(); }
uint16_t Qxpub_Activity_ElevationToFloors(uint16_t elevation) { return elevation / 10; }
uint16_t Qxpub_Activity_GetActiveZoneMinutes(uint8_t day) { return Qxsys_ActivitySim_GetAzm(kqx_azm_total, day); }

eQxStatus Qxpub_Activity_GetAzmRecord(uint8_t day, tQxAzmRecord* out) {
    return out == nullptr ? kqx_invalid_param : Qxsys_ActivitySim_GetAzmAll(day, out);
}

uint16_t Qxpub_Activity_GetFatBurnMinutes() { return Qxsys_ActivitySim_GetAzm(kqx_azm_fat_burn, 0); }
uint16_t Qxpub_Activity_GetCardioMinutes() { return Qxsys_ActivitySim_GetAzm(kqx_azm_cardio, 0); }
uint16_t Qxpub_Activity_GetPeakMinutes() { return Qxsys_ActivitySim_GetAzm(kqx_azm_peak, 0); }
uint16_t Qxpub_Activity_GetAzmTotal(uint8_t ignored) { return Qxsys_ActivitySim_GetAzmTotal(); }

static eQxStatus prv_minute_record(uint32_t kind, uint8_t minute, void* buffer, uint32_t length) {
    const uint8_t capped = minute > QXPUB_ACTIVITY_MINUTE_MAX ? QXPUB_ACTIVITY_MINUTE_MAX : minute;
    return Qx_ActivitySim_GetMinuteRecord(capped, kind, buffer, length);
}

eQxStatus Qxpub_Activity_GetMinuteRecord0(uint8_t m, void* b, uint32_t l) { return prv_minute_record(0, m, b, l); }
eQxStatus Qxpub_Activity_GetMinuteRecord1(uint8_t m, void* b, uint32_t l) { return prv_minute_record(1, m, b, l); }
eQxStatus Qxpub_Activity_GetMinuteRecord2(uint8_t m, void* b, uint32_t l) { return prv_minute_record(2, m, b, l); }
eQxStatus Qxpub_Activity_GetMinuteRecord3(uint8_t m, void* b, uint32_t l) { return prv_minute_record(3, m, b, l); }
eQxStatus Qxpub_Activity_GetMinuteRecord4(uint8_t m, void* b, uint32_t l) { return prv_minute_record(4, m, b, l); }
eQxStatus Qxpub_Activity_GetMinuteRecord5(uint8_t m, void* b, uint32_t l) { return prv_minute_record(5, m, b, l); }

// Kinds 0 and 2 are series of u32, the others of u16.
static eQxStatus prv_series(uint32_t kind, void* buffer, uint32_t count) {
    const uint32_t element = kind == 0 || kind == 2 ? 4 : 2;
    return Qx_ActivitySim_GetSeries(kind, buffer, count * element);
}

eQxStatus Qxpub_Activity_GetSeries0(void* b, uint32_t c) { return prv_series(0, b, c); }
eQxStatus Qxpub_Activity_GetSeries1(void* b, uint32_t c) { return prv_series(1, b, c); }
eQxStatus Qxpub_Activity_GetSeries2(void* b, uint32_t c) { return prv_series(2, b, c); }
eQxStatus Qxpub_Activity_GetSeries3(void* b, uint32_t c) { return prv_series(3, b, c); }
eQxStatus Qxpub_Activity_GetSeries4(void* b, uint32_t c) { return prv_series(4, b, c); }
eQxStatus Qxpub_Activity_GetSeries5(void* b, uint32_t c) { return prv_series(5, b, c); }
eQxStatus Qxpub_Activity_GetSeries6(void* b, uint32_t c) { return prv_series(6, b, c); }

eQxStatus Qxpub_Activity_GetMinuteRecords(uint8_t, void*, uint16_t) { return kqx_ok; }
eQxStatus Qxpub_Activity_GetDailyHistory0(int32_t* v, uint32_t c) { return Qx_ActivitySim_GetDailyHistory(0, v, c); }
eQxStatus Qxpub_Activity_GetDailyHistory1(int32_t* v, uint32_t c) { return Qx_ActivitySim_GetDailyHistory(1, v, c); }
eQxStatus Qxpub_Activity_GetDailyHistory2(int32_t* v, uint32_t c) { return Qx_ActivitySim_GetDailyHistory(2, v, c); }
eQxStatus Qxpub_Activity_GetDailyHistory3(int32_t* v, uint32_t c) { return Qx_ActivitySim_GetDailyHistory(3, v, c); }
eQxStatus Qxpub_Activity_GetDailyHistory4(int32_t* v, uint32_t c) { return Qx_ActivitySim_GetDailyHistory(4, v, c); }
eQxStatus Qxpub_Activity_GetDailyHistory5(int32_t* v, uint32_t c) { return Qx_ActivitySim_GetDailyHistory(5, v, c); }
eQxStatus Qxpub_Activity_GetDailyHistory6(int32_t* v, uint32_t c) { return Qx_ActivitySim_GetDailyHistory(6, v, c); }
