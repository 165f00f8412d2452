#pragma once
// Charts that arrange markup rather than draw: "bar-chart" lays out, colours
// and highlights its "bar-chart-item" bars from per-cent values; "chart" sets
// up its columns from values the application hands over, and moves its
// "indicator" to the column the user taps or drags to.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// The private block of a "chart" (data-size 48).
struct tQxChartData {
    int32_t x;
    int16_t width;
    int16_t height;
    int16_t pitch;
    uint8_t selected;
    uint8_t left, right, top, bottom;
    uint8_t direction;  // 2: right to left
    uint8_t style;
    uint8_t pending;  // animation ends still expected
    uint16_t count;
    uint32_t value_colour, min_colour, max_colour, indicator_colour;  // 0x80000000: none
    int32_t press_x, press_y;
    uint8_t touching;
    uint8_t dragging;
    uint8_t selection_events;
    uint8_t began;
};
static_assert(sizeof(tQxChartData) == 48, "chart data is 48 bytes");
constexpr uint32_t QX_CHART_DATA_SIZE = 48;
constexpr uint8_t QX_CHART_RIGHT_TO_LEFT = 2;
constexpr uint32_t QX_CHART_NO_ANIMATION = 1u << 1;  // StartSelectAnimation flag

// Lays out a chart's columns from `count` values: 0 (also for a count below
// 1), or 22 for an element that is not a chart; the column pitch into *pitch.
// A missing view, chart or value array is fatal.
int32_t ChartWidget_CreateChart(PELUview* view, int32_t chart, const char* image, const int32_t* values, int32_t count,
                                uint8_t direction, uint8_t style, uint8_t selection_events, int32_t* pitch);
int32_t ChartWidget_CreateChartForHandle(PELUview* view, PELUelementHandle chart, const char* image,
                                         const int32_t* values, int32_t count, uint8_t direction, uint8_t style,
                                         uint8_t selection_events, int32_t* pitch);
// True with the chart's private block (copied into *data) when the element is an
// svg or use element with data-size 48; otherwise reported (a wrong size also as
// a brief assertion record).
bool GetChartAndCb(PELUview* view, int32_t element, tQxChartData* data);
// Moves the indicator to column `column` (below the count); flags bit 1: at once.
void StartSelectAnimation(tQxChartData* data, PELUview* view, int32_t chart, int64_t time, uint32_t column,
                          uint32_t flags);

#define QX_CHART_HANDLER(fn)                                                                                 \
    int32_t fn(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t length, \
               int64_t argument, int64_t data)
QX_CHART_HANDLER(BarChartWidgetEvent);
QX_CHART_HANDLER(BarChartWidgetItemEvent);
QX_CHART_HANDLER(ChartWidgetEvent);

// The colour at position p of a gradient from p0 (colour c0) to p1 (colour c1),
// channel by channel; 0 when p0 equals p1.
uint32_t QxChart_GradientColour(int32_t p, int32_t p0, uint32_t c0, int32_t p1, uint32_t c1);
