#pragma once
// Dials: "dial" spreads its "dial-segment" arcs and "dial-dot" markers around
// the circle from a start angle and hands them its value as an absolute angle;
// "segmented-dial" lights 0 to 14 arcs through a mask image; and
// "stat-progress-dial" sweeps its arcs with a per-cent value.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// The private block of a "dial" (data-size 12).
struct tQxDialData {
    uint8_t dots;
    uint8_t free_dots;
    uint8_t segments;
    uint8_t free_segments;
    int32_t radius_offset;
    int32_t start_angle;
};
static_assert(sizeof(tQxDialData) == 12, "dial data is 12 bytes");

// The private block of a "dial-segment" (data-size 8); 0x8000 = not set.
struct tQxDialSegmentData {
    int16_t range_begin;
    int16_t range_end;
    int16_t visual_gap;
    int16_t reserved;
};
static_assert(sizeof(tQxDialSegmentData) == 8, "segment data is 8 bytes");
constexpr int16_t QX_DIAL_UNSET = static_cast<int16_t>(0x8000);

// The flag word of a "dial-dot" (data-size 4).
constexpr uint32_t QX_DIAL_DOT_REACHED = 1u << 1;
constexpr uint32_t QX_DIAL_DOT_DISABLED = 1u << 2;

// The mask image of a segmented dial with n lit segments.
constexpr char QX_SEGMENTED_DIAL_MASK_DIR[] = "/mnt/sysassets/widgets/images/segmented_dial/";
constexpr char QX_SEGMENTED_DIAL_MASK_STEM[] = "segments_0";
constexpr int32_t QX_SEGMENTED_DIAL_MAX = 14;

#define QX_DIAL_HANDLER(fn)                                                                                  \
    int32_t fn(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t length, \
               int64_t argument, int64_t data)
QX_DIAL_HANDLER(Dial_Event);
QX_DIAL_HANDLER(DialSegment_Event);
QX_DIAL_HANDLER(DialDot_Event);
QX_DIAL_HANDLER(SegmentedDialWidgetEvent);
QX_DIAL_HANDLER(SegmentedDialWidgetItemEvent);
QX_DIAL_HANDLER(StatProgressDial_Event);
