#pragma once
// The scheduler of notification records: kind 0 schedules dispatch their events
// when the record enters the section cache, kinds 1 and 2 at a moment, with one
// timer armed for the nearest moment.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"
#include "qx_switchboard_record.pb.h"

constexpr uint16_t QX_SWB_SCHEDULER_TIMER_SUBTYPE = 91;
constexpr uint64_t QX_SWB_SCHEDULER_MAX_DELAY_MS = 2147483647u;

enum eQxSwbScheduleKind : uint32_t {
    kqx_swb_schedule_at_once = 0,
    kqx_swb_schedule_after_timestamp = 1,
    kqx_swb_schedule_at_time = 2,
};

eQxStatus Qx_Switchboard_Scheduler_Init();
eQxStatus Qx_Switchboard_Scheduler_HandleRecordStoreChange(uint32_t change_type, uint32_t record_id);
// The scheduler's timer (type 13, subtype 91).
eQxStatus Qx_Switchboard_Scheduler_HandleTimer(uint16_t type, uint16_t subtype, uint32_t time, const void* payload);
eQxStatus Qx_Switchboard_Scheduler_DispatchSection(uint32_t section_id);
// The configuration without its event list.
eQxStatus Qx_Switchboard_Scheduler_ParseConfig(uint32_t section_id, tQxSwbSchedulerConfig* out);
void Qx_Switchboard_Scheduler_Deinit();
tQxVosTimerHandle Qx_Switchboard_Scheduler_GetTimer();
// Milliseconds since the epoch of the last timer pass that dispatched something.
uint64_t Qx_Switchboard_Scheduler_GetLastDispatchTime();
