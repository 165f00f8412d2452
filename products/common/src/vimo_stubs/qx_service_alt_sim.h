#pragma once
// The simulated barometric altimeter: one subscriber, the last injected reading.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

struct tQxAltimeterReading {
    uint32_t timestamp;
    int32_t pressure;
    uint32_t reserved;  // 0
};
static_assert(sizeof(tQxAltimeterReading) == 12, "altimeter readings are 12 bytes");

// kqx_busy when a subscriber exists; else stores it and reports subtype 0.
eQxStatus Qx_ServiceAlt_Start(tQxVosMsgQueueHandle queue);
// kqx_object_unavailable without a subscriber; else clears it and reports subtype 1.
eQxStatus Qx_ServiceAlt_Stop();
// 1 (0 after Qx_ServiceAlt_SetAvailable(false)); kqx_object_unavailable for a null out.
eQxStatus Qx_ServiceAlt_IsAvailable(uint8_t* available);
// The seam of a device without an altimeter (tests); the simulator has one.
void Qx_ServiceAlt_SetAvailable(bool available);
// The last injected reading (all zero before the first).
eQxStatus Qx_ServiceAlt_GetReading(tQxAltimeterReading* out);
// Stores it and wakes the subscriber (subtype 0); that post's status, 0 without one.
eQxStatus Qx_ServiceAlt_InjectReading(const tQxAltimeterReading* reading);
eQxStatus Qx_ServiceAlt_SetNotifyQueue(tQxVosMsgQueueHandle queue);
// Nothing to calibrate in the simulation.
eQxStatus Qx_ServiceAlt_Calibrate();

// No subscriber, no notify queue, no reading, available. For tests.
void Qx_ServiceAlt_ResetForTest();
