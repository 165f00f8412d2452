#pragma once
// The voice layer's glue to the rest of the watch: service callbacks become
// queue messages for the assistant popups, application UUIDs, alarm
// recurrences, the clock, deep links to the phone and the phone link's result
// codes; beside it the recorders of the JavaScript service events.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QX_VOICE_DEP_VA_PAYLOAD = 24;
constexpr uint32_t QX_VOICE_DEP_HV_PAYLOAD = 16;
constexpr uint32_t QX_VOICE_DEP_DEEP_LINKS = 3;
constexpr uint32_t QX_VOICE_DEP_ERROR_COUNT = 18;
constexpr uint32_t QX_SVC_EVENT_ID = 111;
constexpr uint32_t QX_SVC_EVENT_DATA = 14;

// kqx_msg_voice_assistant (105) with the 24-byte payload (none for null); the
// user value is the queue. False for a queue below 1 or a failed send.
bool Qx_Voice_Dep_PostVaEvent(uint32_t event, const void* payload, void* queue);
// kqx_msg_hv_service (118) with a 16-byte payload.
bool Qx_Voice_Dep_PostHvEvent(uint32_t event, const void* payload, void* queue);
// kind 0: the exercise application's UUID, true; any other kind false (out untouched).
bool Qx_Voice_Dep_GetAppUuid(uint32_t kind, uint8_t* uuid);
// Both pointers must be given (37 bytes of text).
void Qx_Voice_Dep_UuidToString(const uint8_t* uuid, char* text);
// 0 stays 0 (one time); else the low 8 bits with the repeat bit 7.
uint16_t Qx_Voice_Dep_RecurrenceToDayFlags(uint32_t weekdays);
uint32_t Qx_Voice_Dep_GetRtcSeconds(uint16_t* ms);
eQxStatus Qx_Voice_Dep_GetTimeMs64(uint64_t* out);
int32_t Qx_Voice_Dep_GetUtcOffsetSec();
uint32_t Qx_Voice_Dep_GetTimeUs();
uint32_t Qx_Voice_Dep_GetTimeMs();
uint32_t Qx_Voice_Dep_GetTimeSec();
// The text of deep link index (0 setup, 1 the assistant app, 2 permissions); null from 3.
const char* Qx_Voice_Dep_DeepLinkText(uint32_t index);
// Index 3 or more: 1 without contacting the phone; else the mapped send result.
uint32_t Qx_Voice_Dep_SendDeepLink(uint32_t index);
// 0 sent, -10003 -> 1, -10000 -> 2, anything else 3.
uint32_t Qx_Voice_Dep_DeepLinkResult(int32_t result);
// The phone-link code of an error index; -1 above 17 and for unlisted ones.
int32_t Qx_Voice_Dep_MapError(uint32_t index);

// ---- JavaScript service events (event 111, 14 data bytes) ----
void Qx_SvcEvent_Record(uint32_t subtype, const uint8_t* data);
void Qx_SvcEvent_QueueCreated(int32_t process_id, uint8_t queue_created);
void Qx_SvcEvent_InitDone(int32_t process_id, int32_t status);
void Qx_SvcEvent_LauncherAck(int32_t process_id);
void Qx_SvcEvent_LoopEnded(int32_t process_id, int32_t status);
void Qx_SvcEvent_ProcessStarted(uint32_t app_id, uint16_t process_id, uint32_t status);
void Qx_SvcEvent_ProcessStopped(uint32_t app_id, uint16_t process_id, uint32_t stop_status, uint32_t kill_status);
void Qx_SvcEvent_PingStop(uint32_t app_id, uint32_t result);
void Qx_SvcEvent_Restarted(uint32_t app_id, uint32_t status);
