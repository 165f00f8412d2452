#pragma once
// Pointer input: the host's button and motion callbacks, the pointer history
// and velocity, long taps, captures, hit testing by the renderer's pick mode,
// the inherited event properties of elements and the delivery of pointer
// events inside a view.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// Stored values of the event properties.
constexpr uint8_t PELU_PROP_MISSING = 128;
constexpr uint8_t PELU_PROP_INHERIT = 192;
constexpr uint8_t PELU_PROP_NONE = 224;
constexpr uint8_t PELU_PE_VISIBLE = 1, PELU_PE_VISIBLE_PAINTED = 41, PELU_PE_VISIBLE_FILL = 42, PELU_PE_PAINTED = 43,
                  PELU_PE_FILL = 44, PELU_PE_ALL = 45, PELU_PE_INTERIOR = 46, PELU_PE_MONITOR = 47,
                  PELU_PE_PASSTHROUGH = 48;
constexpr uint8_t PELU_FOCUSABLE_TRUE = 31, PELU_FOCUSABLE_FALSE = 32;
constexpr uint8_t PELU_SYSTEM_EVENTS_ALL = 45;
constexpr uint8_t PELU_CURSOR_DEFAULT = 5, PELU_CURSOR_POINTER = 6;
constexpr uint32_t PELU_COLOUR_NONE = 0xE0000000u;
constexpr uint32_t PELU_LONGTAP_MS = 500;
constexpr int32_t PELU_LONGTAP_SLOP = 10;

// The host's wheel record; -32768 marks an undefined field.
constexpr uint32_t PELU_WHEEL_BEGIN = 0x10000, PELU_WHEEL_END = 0x20000, PELU_WHEEL_STEP = 0x40000;
constexpr int16_t PELU_WHEEL_UNDEFINED = -32768;
struct PELUwheelRecord {
    uint32_t flags;
    uint32_t reserved;
    int16_t x;
    int16_t y;
    int16_t dx;
    int16_t dy;
    int16_t end_vx;
    int16_t end_vy;
};

int32_t glue_mouse(PELUglueContext* ctx, uint32_t tick, int32_t button, int32_t state, int32_t x, int32_t y);
int32_t glue_motion(PELUglueContext* ctx, uint32_t tick, int32_t x, int32_t y);
int32_t glue_passive_motion(PELUglueContext* ctx, uint32_t tick, int32_t x, int32_t y);
// Not called on this host (no wheel hook); hosts with a wheel or crown call it.
int32_t glue_wheel(PELUglueContext* ctx, uint32_t tick, const PELUwheelRecord* record);
int32_t longtap_timer_callback(PELUglueContext* ctx, uint32_t tick, uint32_t argument);

// The entry for events from the platform (pointer, keys, orientation).
int32_t dispatch_system_event(PELUview* list, int64_t time, uint32_t code, int64_t x, int64_t y, int64_t value);
int32_t send_mouse_event(PELUview* view, int64_t time, uint32_t code, int64_t x, int64_t y, int64_t value);

int32_t capture_event_pointer(PELUview* view, int32_t element, void* user, PELUcaptureInternal callback);
int32_t capture_pointer_events(PELUview* view, int32_t element, void* user, PELUcapturePublic callback);
int32_t release_event_pointer(PELUview* view, int32_t element);
int32_t cancel_event_pointer_captures(PELUview* view);

void reset_event_pointer(PELUview* view);
void reset_longtap_detection(PELUglueContext* ctx);
int32_t get_pointer_position(PELUview* view, int32_t* x, int32_t* y);
int32_t get_pointer_velocity(PELUview* view, int32_t* vx, int32_t* vy);

// Inherited and own event properties of an element (stored codes).
uint8_t get_svgml_focusable(PELUview* view, int32_t element);
uint8_t get_svgml_system_events(PELUview* view, int32_t element);
uint8_t get_svgml_script_events(PELUview* view, int32_t element);
uint8_t get_svgml_cursor(PELUview* view, int32_t element);
uint8_t get_svgml_display(PELUview* view, int32_t element);
uint8_t get_svgml_visibility(PELUview* view, int32_t element);
uint32_t get_svgml_fill(PELUview* view, int32_t element);
// The element a pointer on E targets, 0x80000000 when none.
int32_t get_pointer_event_target(PELUview* view, int32_t element);
bool element_accepts_event(PELUview* view, int32_t element, uint32_t code);
// The element hit at a point of the view, 0x80000000 when none.
int32_t pelu_hit_test(PELUview* view, int32_t x, int32_t y);
