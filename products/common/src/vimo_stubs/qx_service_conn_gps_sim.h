#pragma once
// The simulated connected GPS: the phone never sends a fix, so the last fix stays
// all zero; the location service's start and stop are reported to the test tool.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr uint32_t QX_CONN_GPS_SLOTS = 3;
// The slot the location service uses.
constexpr uint32_t QX_CONN_GPS_SLOT_LOCATION = 1;

struct tQxConnGpsFix {
    uint8_t bytes[80];
};

struct tQxConnGpsCallbacks {
    void (*status)(int32_t status);
    void (*fix)(const tQxConnGpsFix* fix);
};

// Stores the pair in slot 0..2 (null clears it); kqx_invalid_param for another slot.
eQxStatus Qx_ServiceConnGps_SetCallbacks(const tQxConnGpsCallbacks* pair, uint32_t slot);
// Reports subtype 0.
eQxStatus Qx_ServiceConnGps_NotifyStart();
// Calls every filled slot's status callback with 0, then reports subtype 1.
eQxStatus Qx_ServiceConnGps_NotifyStop();
// Set once by the control server; a second call ends the process.
eQxStatus Qx_ServiceConnGps_SetNotifyQueue(tQxVosMsgQueueHandle queue);
// Forgets the notify queue and every client's callbacks. For tests.
void Qx_ServiceConnGps_ResetForTest();
const tQxConnGpsFix* Qx_ServiceConnGps_GetLastFix();
// The location service hands over every fix it records; nothing to do here.
void Qx_ServiceConnGps_FixHook(const tQxConnGpsFix* fix);
