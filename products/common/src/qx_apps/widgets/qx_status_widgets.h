#pragma once
// The status widgets: the "status-bar" type (date text, battery group and the
// status icons driven by one packed value), the "battery-indicator" class
// (sprite, percentage and low-battery animation following the battery
// library), the "gps-indicator" class and the "gps-widget" type (icon or
// sprite and text for the GPS state).
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// The status bar's value word.
constexpr uint32_t QX_STATUS_ICONS_VALID = 0x1;
constexpr uint32_t QX_STATUS_BATTERY_VALID = 0x2;
constexpr uint32_t QX_STATUS_ICON_SHIFT = 2;
constexpr uint32_t QX_STATUS_CHARGING_SHIFT = 10;
constexpr uint32_t QX_STATUS_LEVEL_SHIFT = 14;
// Icon bits.
constexpr uint32_t QX_STATUS_ICON_DND = 0x1;
constexpr uint32_t QX_STATUS_ICON_SLEEP = 0x2;
constexpr uint32_t QX_STATUS_ICON_THEATRE = 0x4;
constexpr uint32_t QX_STATUS_ICON_ONE_NOTIF = 0x8;
constexpr uint32_t QX_STATUS_ICON_NOTIFS = 0x10;

// The status bar's private data ("data-size" 16).
struct StatusBarCb {
    uint32_t icons;
    uint32_t level;
    uint32_t charging;
    uint8_t battery_shown;
};
static_assert(sizeof(StatusBarCb) <= 16, "the status bar keeps 16 bytes");

// The battery indicator's private data (class private size 32).
struct BatteryIndicatorCb {
    PELUview* view;
    uint32_t target;  // persistent element handle
    int32_t level;
    int32_t sprite;
    int32_t highlight;
    uint8_t registered;
};
static_assert(sizeof(BatteryIndicatorCb) <= 32, "the battery indicator keeps 32 bytes");
constexpr uint32_t QX_BATTERY_INDICATOR_SIZE = 32;

// GPS states (the value of both GPS widgets).
constexpr int32_t QX_GPS_CONNECTING = 0;
constexpr int32_t QX_GPS_CONNECTED = 1;
constexpr int32_t QX_GPS_NO_SIGNAL = 2;
// The timer id of the indicator's delayed "expand".
constexpr uint64_t QX_GPS_INDICATOR_TIMER = 123;

// Battery sprite index of a level (per cent) and a charger state.
int32_t Qx_Battery_SpriteIndex(int32_t level, uint32_t charger);

// Widget-type handlers (markup codes).
int32_t StatusBarEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                       int64_t first, int64_t second);
int32_t GpsWidgetEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                       int64_t first, int64_t second);

// Class handlers (element handles and library codes).
int32_t BatteryIndicatorEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                              int64_t value, int64_t first, int64_t second);
int32_t updateGpsIndicatorUI(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                             int64_t value, int64_t first, int64_t second);
