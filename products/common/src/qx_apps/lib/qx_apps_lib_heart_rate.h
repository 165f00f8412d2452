#pragma once
// Heart-rate samples for an application, as callbacks on its own thread: the
// library keeps the application's callbacks, runs the heart-rate monitor while any
// is registered and is fed the monitor's messages by the application's loop.
#include <cstdint>

#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_include/qx_status.h"

// The sample handed to callbacks.
struct tQxAppsHrSample {
    int32_t monitor;  // the monitor subscription's handle, 0 when not started
    uint8_t bpm;      // bits 0-7 of the sample word
    uint8_t valid;    // bits 8-15 are not all 0
    uint32_t status;  // bits 19-20
    uint8_t level;    // bits 8-15
};
static_assert(sizeof(tQxAppsHrSample) == 16, "the sample record is 16 bytes");

typedef void (*tQxAppsHrCallback)(const tQxAppsHrSample* sample, void* context);

// The zone of the last heart rate: flags bit 0 custom zones, bits 1-2 the zone;
// the per cent through the zone; the custom zone of the heart rate.
struct tQxAppsHrZone {
    uint8_t flags;
    uint32_t percent;
    uint8_t custom_zone;
};

constexpr uint16_t QX_APPS_HR_SUBTYPE_SAMPLE = 128;
constexpr uint16_t QX_APPS_HR_SUBTYPE_LOST = 129;

// 0 attached (or already); 2 no memory or slots; 3 another failure; 1 null context.
eQxStatus Qxapps_Lib_HeartRateInit(tQxGuiAppContext* context);
eQxStatus Qxapps_Lib_HeartRateRegisterCallback(tQxGuiAppContext* context, tQxAppsHrCallback callback,
                                               void* callback_context, bool call_now);
eQxStatus Qxapps_Lib_HeartRateUnregisterCallback(tQxGuiAppContext* context, tQxAppsHrCallback callback,
                                                 void* callback_context);
eQxStatus Qxapps_Lib_HeartRateAddCallback(tQxGuiAppContext* context, tQxAppsHrCallback callback, void* callback_context,
                                          bool call_now);
eQxStatus Qxapps_Lib_HeartRateRemoveCallback(tQxGuiAppContext* context, tQxAppsHrCallback callback,
                                             void* callback_context);
eQxStatus Qxapps_Lib_HeartRateStart(tQxGuiAppContext* context);
eQxStatus Qxapps_Lib_HeartRateRegisterAndStart(tQxGuiAppContext* context, tQxAppsHrCallback callback,
                                               void* callback_context, bool call_now);
// 0 while clients remain; otherwise stops the monitor and returns the unregister status.
eQxStatus Qxapps_Lib_HeartRateStop(tQxGuiAppContext* context);
eQxStatus Qxapps_Lib_HeartRateUnregisterAndStop(tQxGuiAppContext* context, tQxAppsHrCallback callback,
                                                void* callback_context);
// 8 (handled) for the sample and lost subtypes, 12 for others, 1 for a sample
// without payload; every client is called once.
int32_t Qxapps_Lib_HeartRateHandleMessage(tQxGuiAppContext* context, uint16_t subtype, const void* payload);
void Qxapps_Lib_HeartRateGetLastSample(tQxGuiAppContext* context, tQxAppsHrSample* out);
void Qxapps_Lib_HeartRateGetZone(tQxGuiAppContext* context, tQxAppsHrZone* out);
uint8_t Qxapps_Lib_HeartRateGetZoneIndex(const tQxAppsHrSample* sample);
// The zone 0..3 of a sample's rate on the user's thresholds (custom zones end at
// 2); 0 for a null or invalid sample.
uint8_t Qxapps_Lib_HeartRateSampleZone(const tQxAppsHrSample* sample);
bool Qxapps_Lib_HeartRateIsAvailable();
bool Qxapps_Lib_HeartRateHasCustomZones();
