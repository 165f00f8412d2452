#pragma once
// Heart-rate dials and the zone background: "hr-dial", "hr-quad" and
// "hr-triad" follow the bound heart-rate events with arcs, a four-zone dial
// and zone animations; "zone-background-widget" moves a coloured group so that
// its colour follows the rate.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// The vertical offset of the zone background for a heart rate: a length of
// 0 pixels and a whole per cent (bits 16 to 27). An undefined rate
// (0x80000000) or unreadable thresholds give 100 per cent.
uint32_t ZoneBackground_HueForRate(int32_t rate);

#define QX_HR_DIAL_HANDLER(fn)                                                                               \
    int32_t fn(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t length, \
               int64_t argument, int64_t data)
QX_HR_DIAL_HANDLER(HrDial_Event);
QX_HR_DIAL_HANDLER(HrQuad_Event);
QX_HR_DIAL_HANDLER(HrTriad_Event);
QX_HR_DIAL_HANDLER(zone_background_widget_event);
