#pragma once
// Time to live of notification records: expired records are refused when stored
// and deleted when their time comes; the record that expires first is the one
// evicted when the store needs room.
#include <cstdint>

#include <pb.h>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"
#include "qx_switchboard_record.pb.h"

constexpr uint16_t QX_SWB_TTL_TIMER_SUBTYPE = 122;
constexpr uint32_t QX_SWB_TTL_MAX_DELAY_MS = 86400000;
constexpr uint32_t QX_SWB_TTL_NO_EXPIRY = 0xFFFFFFFFu;
constexpr uint32_t QX_SWB_TTL_KIND_EXPIRES = 2;

eQxStatus Qx_Switchboard_Ttl_Init();
// The time-to-live timer (type 13, subtype 122).
eQxStatus Qx_Switchboard_Ttl_HandleTimer(uint16_t type, uint16_t subtype, uint32_t time, const void* payload);
eQxStatus Qx_Switchboard_Ttl_ExpireRecords();
eQxStatus Qx_Switchboard_Ttl_EvictOldest();
// Over a whole record file: 0 and whether it expired; 7 kind 2 without an
// expiry; 3 when it does not decode; 1 for a missing argument.
eQxStatus Qx_Switchboard_Ttl_CheckRecord(pb_istream_t* stream, bool* out_expired);
eQxStatus Qx_Switchboard_Ttl_ParseConfig(uint32_t section_id, tQxSwbTtlConfig* out);
eQxStatus Qx_Switchboard_Ttl_GetNextExpiry(uint32_t* out_seconds);
tQxVosTimerHandle Qx_Switchboard_Ttl_GetTimer();
// Tests: deletes the timer.
void Qx_Switchboard_Ttl_ResetForTest();
