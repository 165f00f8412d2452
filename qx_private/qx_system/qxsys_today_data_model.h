#pragma once
// The today data model: the user's day as the phone's companion last sent it.
// The system application initialises it at its start and after the today
// application received files; the snapshot answers the quick getters, the file
// getters read a file again, one subscriber hears of every refresh, and water,
// weight and temperature logs go back to the phone as files.
//
// The heap context of the initialisation is the allocator of the system
// application's UI heap: the caller wraps its own heap calls in it (this layer
// does not reach the UI library), and a null context means the process heap.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qxsys_today_data_model_types.h"
#include "qx_private/qx_util/qx_smo.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

// The today application's UUID, which the companion request is staged for.
constexpr char QX_TODAY_APP_UUID[] = "000013ec-0000-4000-8000-0000005c0a93";
constexpr char QX_TODAY_INFORM_FILE[] = "inform_companion.cbor";

// Moves what the today application received into its private data folder and,
// on the first call or when something moved, reads every file and tells the
// subscriber (14 when there is none).
eQxStatus Qxapp_Today_ModelInit(tQxSmoAllocator* heap);
int32_t Qxapp_Today_GetAppId();
eQxStatus Qxapp_Today_Register(tQxVosMsgQueueHandle queue);
eQxStatus Qxapp_Today_Unregister();
// Back to before the first initialisation: the subscriber's channel closes and
// the snapshot is forgotten. For tests.
void Qxapp_Today_ResetForTest();

// Snapshot getters; the basic ones answer fixed sample values (see each).
eQxStatus Qxapp_Today_GetSummary(tQxTodaySummary* out);
eQxStatus Qxapp_Today_GetExerciseBasic(tQxTodayExerciseBasic* out);
eQxStatus Qxapp_Today_GetWaterBasic(tQxTodayWaterBasic* out);
eQxStatus Qxapp_Today_GetWeightBasic(tQxTodayWeightBasic* out, uint32_t index);
eQxStatus Qxapp_Today_GetFoodBasic(tQxTodayFoodBasic* out);
eQxStatus Qxapp_Today_GetSleepBasic(tQxTodaySleepBasic* out);
eQxStatus Qxapp_Today_GetReadiness(tQxTodayReadiness* out);
eQxStatus Qxapp_Today_GetCurrentCycle(tQxTodayCycle* out);
eQxStatus Qxapp_Today_GetCycleDetails(tQxTodayCycleDetails* out);

// The snapshot as the files and logs left it, without the getters' sample
// values (for the test console and tests).
eQxStatus Qxsys_Today_CopySnapshot(tQxTodayData* out);

// File getters: 3 before the first initialisation, else the reader's result.
eQxStatus Qxapp_Today_GetHeartRate(tQxTodayHeartRate* out);
eQxStatus Qxapp_Today_GetExercises(tQxTodayExercise* out);
eQxStatus Qxapp_Today_GetWaterLogs(tQxTodayWater* out);
eQxStatus Qxapp_Today_GetWeight(tQxTodayWeight* out, uint32_t unit);
eQxStatus Qxapp_Today_GetFoodWeek(tQxTodayFoodWeek* out);
eQxStatus Qxapp_Today_GetSleep(tQxTodaySleep* out);

// Logs for the phone, staged for the calling application or, ViaToday, for the
// today application. Water units: 0 fluid ounces, 1 millilitres, 2 cups; any
// other unit gives 1 and logs nothing. Weight unit 0 is block 1's.
eQxStatus Qxapp_Today_LogWater(tQxTodayLogEntry* entry);
eQxStatus Qxapp_Today_LogWeight(tQxTodayLogEntry* entry);
eQxStatus Qxapp_Today_LogTemperature(tQxTodayLogEntry* entry);
eQxStatus Qxapp_Today_LogWaterViaToday(tQxTodayLogEntry* entry);
eQxStatus Qxapp_Today_LogWeightViaToday(tQxTodayLogEntry* entry);
eQxStatus Qxapp_Today_LogTemperatureViaToday(tQxTodayLogEntry* entry);

// Writes "inform_companion.cbor", asking the companion for every file, and stages it.
eQxStatus Qxapp_Today_InformCompanion(tQxSmoAllocator* heap);
