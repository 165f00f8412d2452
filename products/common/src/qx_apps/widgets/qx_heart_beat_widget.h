#pragma once
// The heart-rate widgets and their shared binding to the application's
// heart-rate library: a bound widget gets every sample as a "setvalue" whose
// words carry the rate, the zone, the position within the zone and the
// reading's status. The heart-rate dials run HeartBeat_Event first and bind
// with HeartRateWidget_Bind.
#include <cstdint>

#include "products/common/src/qx_apps/lib/qx_apps_lib_heart_rate.h"
#include "source/pelu/libpelu/event/pelu_event.h"

// The binding at the start of a widget's private data block; view null when
// not bound.
struct tQxHeartRateBinding {
    PELUview* view;
    int32_t source;
    int32_t element;
};
static_assert(sizeof(tQxHeartRateBinding) == 16, "the binding is 16 bytes");

// The parts of the packed length word of a heart-rate "setvalue".
struct tQxHeartRateValue {
    uint8_t custom;  // bit 0: the user has custom zones
    uint8_t zone;    // 0 below the zones, 1 fat burn or the custom zone, 2 cardio, 3 peak
    uint8_t status;  // 2: a valid reading
    uint8_t level;   // the active-zone level, 0 to 3
};
constexpr uint8_t QX_HR_STATUS_VALID = 2;

int64_t HeartRateValue_Pack(const tQxHeartRateValue* parts);
void HeartRateValue_Unpack(int64_t word, tQxHeartRateValue* parts);

// "load" (35) registers the binding's callback once per view, "unload" (36)
// unregisters it; other codes do nothing. 0.
int32_t HeartRateWidget_Bind(PELUview* view, int32_t source, int32_t element, uint32_t code,
                             tQxHeartRateBinding* binding);
// The callback registered for a binding: sends the sample to the bound element.
void HeartRateCallback(const tQxAppsHrSample* sample, void* binding);
// Times the beat of a "heart-beat" element from the rate in its value.
int32_t UpdateHeartBeatAnimation(PELUview* view, int32_t element, int64_t time);

// Handlers.
int32_t HeartBeat_Event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t length,
                        int64_t argument, int64_t data);
int32_t heart_rate_text_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                              int64_t length, int64_t argument, int64_t data);
int32_t heart_rate_zone_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                              int64_t length, int64_t argument, int64_t data);
int32_t update_heart_rate_zone(PELUview* view, int32_t element, int64_t time, uint32_t zone, uint32_t mode);
int32_t ActiveZoneMinutesIconEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                   int64_t length, int64_t argument, int64_t data);
int32_t ActiveZoneMinutesValueEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                    int64_t length, int64_t argument, int64_t data);

// System string ids of the active-zone subtitle, levels 0, 1 and 2 (3 shares 2).
constexpr uint32_t QX_STR_AZM_LEVEL[3] = {0x5A3C0A00u, 0x5A3C0A01u, 0x5A3C0A02u};
