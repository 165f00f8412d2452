#pragma once
// Stat widgets (today's activity figures with their goal progress, and the
// current heart rate with its zone) and the data updater that refreshes the
// stat widgets of its view on a timer.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// Kinds of the shared stat handler.
enum eQxStatKind : uint32_t {
    kqx_stat_steps = 0,
    kqx_stat_distance = 1,
    kqx_stat_calories = 2,
    kqx_stat_floors = 3,
    kqx_stat_active_zone_minutes = 4,
    kqx_stat_heart_rate = 5,
};

// The private block of a stat widget (data-size 8).
struct tQxStatWidgetData {
    int32_t last_value;     // -1 after load pass 1
    uint8_t last_progress;  // 255 after load pass 1: none yet
    uint8_t reserved[3];
};
static_assert(sizeof(tQxStatWidgetData) == 8, "stat widget data is 8 bytes");

int32_t default_stat_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                  int64_t length, int64_t argument, int64_t data, uint32_t kind);
int32_t floors_stat_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                 int64_t length, int64_t argument, int64_t data);
int32_t data_updater_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                  int64_t length, int64_t argument, int64_t data);
// Row handlers of the other stat types.
#define QX_STAT_HANDLER(fn)                                                                                  \
    int32_t fn(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t length, \
               int64_t argument, int64_t data)
QX_STAT_HANDLER(StepsStatWidgetEvent);
QX_STAT_HANDLER(DistanceStatWidgetEvent);
QX_STAT_HANDLER(CaloriesStatWidgetEvent);
QX_STAT_HANDLER(ActiveZoneMinutesStatWidgetEvent);
QX_STAT_HANDLER(HeartRateStatWidgetEvent);

// The progress across the heart-rate zones of a rate (0 for a rate at or below
// the low threshold minus 1).
uint8_t QxStat_HeartRateProgress(uint32_t rate);

// Calls back (view, element, widget type handle, user) for every svg or use
// element of the view in document order, skipping style, defs, mask, symbol and
// var subtrees; a callback error stops the walk and is returned; 22 without a
// callback or for an unreadable element.
typedef int32_t (*tQxSvgIteratorFn)(PELUview* view, int32_t element, uint16_t type, void* user);
int32_t svg_iterator(PELUview* view, tQxSvgIteratorFn callback, void* user);
