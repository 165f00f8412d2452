#pragma once
// The snooze endpoint: hides a record for its snooze interval, counts one snooze
// off in the record file, and brings the record back when the interval is over.
#include <cstdint>
#include <cstdio>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_switchboard/qx_switchboard_router.h"
#include "qx_private/qx_util/qxutil_list.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"
#include "qx_switchboard_record.pb.h"

constexpr uint32_t QX_SWB_SNOOZE_SLOTS = 25;
constexpr uint16_t QX_SWB_SNOOZE_TIMER_SUBTYPE = 117;
constexpr uint32_t QX_SWB_SNOOZE_BUFFER = 18;
constexpr uint32_t QX_SWB_NOTIFICATION_CENTER_POPUP = 3;

struct tQxSwbSnoozeSlot {
    tQxutilListNode node;
    uint32_t trigger_second;  // sort key, right after the node; 0xFFFFFFFF while idle
    uint32_t record_id;       // 0 while free
    uint8_t has_field1;
    uint32_t field1;
    uint32_t section_id;
    uint32_t snoozes_left;
    uint32_t interval_ms;
    uint64_t trigger_time_ms;  // all ones while idle
};

eQxStatus Qx_Switchboard_EndpointSnooze_Init();
eQxStatus Qx_Switchboard_EndpointSnooze_Handle(const tQxSwbEndpointMsg* msg);
// The snooze timer (type 13, subtype 117).
eQxStatus Qx_Switchboard_EndpointSnooze_HandleTimer(uint16_t type, uint16_t subtype, uint32_t time, uint64_t payload);
void Qx_Switchboard_EndpointSnooze_RemoveRecord(uint32_t record_id);
// Whether a snooze of the record is running: its sections are out of the section cache.
bool Qx_Switchboard_EndpointSnooze_IsRecordHidden(uint32_t record_id);
const tQxSwbSnoozeSlot* Qx_Switchboard_EndpointSnooze_GetFirst();
void Qx_Switchboard_EndpointSnooze_ClearAll();
tQxVosTimerHandle Qx_Switchboard_EndpointSnooze_GetTimer();
// Tests: forgets every snoozed record and deletes the timer.
void Qx_Switchboard_EndpointSnooze_ResetForTest();

typedef int32_t (*tQxSwbSnoozeFn)(void* user_data, const tQxSwbSnooze* body);
// 0 when the function returned 0, -2 when not, -1 missing argument or decode failure.
int32_t Qx_Switchboard_DecodeSnooze(FILE* file, uint32_t length, tQxSwbSnoozeFn fn, void* user_data);
// Writes the body at file_offset (its one-byte length prefix), padded to
// old_length bytes so the record keeps its layout. -1 encoding, -2 writing.
int32_t Qx_Switchboard_UpdateSnooze(uint64_t file_offset, const tQxSwbSnooze* body, uint32_t record_id,
                                    uint32_t old_length);
bool Qx_Switchboard_SnoozeAvailable(uint32_t section_id);

// Closing the notification-centre popup belongs to the GUI, which installs its
// Qxgui_Popups_Discard here at start-up; without it there is no popup to close.
typedef eQxStatus (*tQxSwbPopupDiscardFn)(uint32_t popup_id);
void Qx_Switchboard_SetPopupDiscardHook(tQxSwbPopupDiscardFn hook);
