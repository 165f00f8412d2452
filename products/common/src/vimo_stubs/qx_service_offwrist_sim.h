#pragma once
// The simulated wrist-presence detector: one subscriber, told when the test tool
// puts the watch on or takes it off the wrist.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr uint16_t QX_OFFWRIST_SUBTYPE_OFF = 3;
constexpr uint16_t QX_OFFWRIST_SUBTYPE_ON = 4;

// 1 when stored; -17 when a subscriber exists.
int32_t Qx_ServiceOffWrist_Register(tQxVosMsgQueueHandle queue);
// kqx_object_unavailable without a subscriber.
eQxStatus Qx_ServiceOffWrist_Unregister();
// Report subtype 0 / 1 to the notify queue.
eQxStatus Qx_ServiceOffWrist_NotifyStart();
eQxStatus Qx_ServiceOffWrist_NotifyStop();
// Writes 1 when out is not null.
eQxStatus Qx_ServiceOffWrist_IsCalibrated(uint8_t* calibrated);
// 1 on the wrist, 0 off (initially 0); kqx_invalid_param for a null out.
eQxStatus Qx_ServiceOffWrist_GetState(uint8_t* present);
// Stores it and tells the subscriber (subtype 4 on, 3 off); that post's status,
// 0 without one.
eQxStatus Qx_ServiceOffWrist_SetState(uint8_t present);
// The control server's name for SetState.
eQxStatus Qx_ServiceOffWrist_SetPresent(uint8_t present);
eQxStatus Qx_ServiceOffWrist_SetNotifyQueue(tQxVosMsgQueueHandle queue);

// No subscriber, no notify queue, off the wrist. For tests.
void Qx_ServiceOffWrist_ResetForTest();
