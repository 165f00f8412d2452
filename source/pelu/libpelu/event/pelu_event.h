#pragma once
// The UI runtime's records: one application's event context, queued events,
// event timers, pointer captures, the application definition, the widget type
// and class rows, the handler conventions, and the view and loop flag bits the
// runtime keeps. Every runtime module includes this header.
#include <cstddef>
#include <cstdint>

#include "source/pelu/libpelu/glue/glue_common.h"
#include "source/pelu/libpelu/svgml/svgml.h"

// ---- element references in events ----
constexpr int32_t PELU_REF_SYSTEM = -1;           // the system
constexpr int32_t PELU_REF_APPLICATION = -2;      // the application, also the view itself
constexpr int32_t PELU_REF_SYSTEM_CALLBACK = -3;  // the host's system callback (target only)
constexpr int32_t PELU_REF_UNDEFINED = static_cast<int32_t>(0x80000000u);
constexpr int64_t PELU_WORD_UNDEFINED = 0x80000000LL;
// A time argument meaning "now".
constexpr int64_t PELU_TIME_NOW = static_cast<int64_t>(0x8000000000000000ull);
// Public element handles of the two roles.
constexpr uint32_t PELU_HANDLE_SYSTEM = 1;
constexpr uint32_t PELU_HANDLE_APPLICATION = 2;

// ---- status numbers beyond the glue's ----
constexpr int32_t PELU_ERR_OUTSIDE_LOOP = 13;
constexpr int32_t PELU_ERR_STACK = 14;
constexpr int32_t PELU_ERR_QUEUE_FULL = 35;
constexpr int32_t PELU_ERR_REFUSED = 9;
constexpr int32_t PELU_ERR_TOO_LONG_NAME = 7;

// ---- internal (markup) event codes ----
enum ePeluEventCode : uint32_t {
    kpelu_ev_null = 0,
    kpelu_ev_reset = 1,
    kpelu_ev_keydown = 2,
    kpelu_ev_keyup = 3,
    kpelu_ev_keypress = 4,
    kpelu_ev_mousemove = 5,
    kpelu_ev_mousedown = 6,
    kpelu_ev_mouseup = 7,
    kpelu_ev_mouseover = 8,
    kpelu_ev_mouseout = 9,
    kpelu_ev_click = 10,
    kpelu_ev_longtap = 11,
    kpelu_ev_wheelbegin = 12,
    kpelu_ev_wheelend = 13,
    kpelu_ev_wheel = 14,
    kpelu_ev_activate = 17,
    kpelu_ev_focusin = 18,
    kpelu_ev_focusout = 19,
    kpelu_ev_select = 20,
    kpelu_ev_unselect = 21,
    kpelu_ev_custom = 30,
    kpelu_ev_preload = 33,
    kpelu_ev_finish = 34,
    kpelu_ev_load = 35,
    kpelu_ev_unload = 36,
    kpelu_ev_reload = 37,
    kpelu_ev_orientate = 38,
    kpelu_ev_contextmenu = 39,
    kpelu_ev_pause = 40,
    kpelu_ev_resume = 41,
    kpelu_ev_error = 48,
    kpelu_ev_signal = 49,
    kpelu_ev_timer = 50,
    kpelu_ev_paint = 51,
    kpelu_ev_change = 52,
    kpelu_ev_setposition = 53,
    kpelu_ev_setsize = 54,
    kpelu_ev_setstate = 55,
    kpelu_ev_setvalue = 56,
    kpelu_ev_getvalue = 57,
    kpelu_ev_settext = 58,
    kpelu_ev_gettext = 59,
    kpelu_ev_setimage = 60,
    kpelu_ev_getimage = 61,
    kpelu_ev_setmode = 62,
    kpelu_ev_getmode = 63,
    kpelu_ev_setdata = 64,
};
constexpr uint32_t PELU_INTERNAL_EVENT_COUNT = 65;
constexpr uint32_t PELU_PUBLIC_EVENT_COUNT = 62;

// ---- view flags the runtime keeps (flag word B) ----
constexpr uint32_t PELU_VIEW_WAITS_READ = 0x4;
constexpr uint32_t PELU_VIEW_LOADING = 0x10;
constexpr uint32_t PELU_VIEW_RESET_REQUESTED = 0x20;
constexpr uint32_t PELU_VIEW_UNLOADING = 0x80;
constexpr uint32_t PELU_VIEW_CLOSING = 0x100;
constexpr uint32_t PELU_VIEW_REMOVED = 0x200;
constexpr uint32_t PELU_VIEW_REFRESH = 0x400;
constexpr uint32_t PELU_VIEW_NEEDS_REREAD = 0x2000;  // read later, once nothing animates
constexpr uint32_t PELU_VIEW_REDRAW = 0x4000;
constexpr uint32_t PELU_VIEW_ANIMATING = 0x80000;
constexpr uint32_t PELU_VIEW_SHOWN = 0x100000;
constexpr uint32_t PELU_VIEW_COVERING = 0x200000;
constexpr uint32_t PELU_VIEW_INTERACTIVE = 0x400000;

// ---- construction flags (flag word A) ----
constexpr uint32_t PELU_BUILD_INITIAL = 0x1;
constexpr uint32_t PELU_BUILD_NO_CALLBACKS = 0x2;
constexpr uint32_t PELU_BUILD_KEEP_AT_EXIT = 0x4;
constexpr uint32_t PELU_BUILD_DEFINITIONS = 0x8;
constexpr uint32_t PELU_BUILD_OPENED = 0x40;
constexpr uint32_t PELU_BUILD_READ_LATER = 0x10000;
constexpr uint32_t PELU_BUILD_LOAD_MODE3 = 0x40000;
constexpr uint32_t PELU_BUILD_NO_CLOSE_ANIMATION = 0x80000;
constexpr uint32_t PELU_BUILD_ANIMATES_HIDDEN = 0x200000;
constexpr uint32_t PELU_BUILD_DEFINITION_FILE = 39;
constexpr uint32_t PELU_BUILD_PLACEHOLDER = 47;

// ---- loop flags ----
constexpr uint32_t PELU_LOOP_INSIDE = 0x1;
constexpr uint32_t PELU_LOOP_ANIMATE = 0x2;
constexpr uint32_t PELU_LOOP_CHECK_VIEWS = 0x4;
constexpr uint32_t PELU_LOOP_REDRAW_REQUESTED = 0x8;

// ---- option bits of the glue context the runtime reads ----
constexpr uint32_t PELU_OPT_PUBLIC_EVENTS = 2;
constexpr uint32_t PELU_OPT_ROM_FILES = 8;
constexpr uint32_t PELU_OPT_DRAW_TEST = 11;
constexpr uint32_t PELU_OPT_GRID = 17;
constexpr uint32_t PELU_OPT_AUTOTEST = 21;
constexpr uint32_t PELU_OPT_ROTATED = 26;
constexpr uint32_t PELU_OPT_RELOADING = 27;

// ---- handler conventions ----
// Internal: (view, source offset, own element offset, time, internal code, value, first, second).
typedef int32_t (*PELUinternalHandler)(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                       int64_t value, int64_t first, int64_t second);
// Public: (view, source handle, own element handle, time, public code, value, first, second).
typedef int32_t (*PELUpublicHandler)(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                                     int64_t value, int64_t first, int64_t second);
// The application's view callback: (view, element, application context, time, code, value, first, second).
typedef int32_t (*PELUappViewCallback)(PELUview* view, uint32_t element, void* application, int64_t time, uint32_t code,
                                       int64_t value, int64_t first, int64_t second);
// The script callback: (view, source, element, application context, time, code, value, first, second).
typedef int32_t (*PELUappScriptCallback)(PELUview* view, uint32_t source, uint32_t element, void* application,
                                         int64_t time, uint32_t code, int64_t value, int64_t first, int64_t second);
// The host's system callback: (view, element handle, 1, user data, time, code, value, first, second).
typedef int32_t (*PELUsystemCallback)(PELUview* view, uint32_t element, uint32_t one, void* user, int64_t time,
                                      uint32_t code, int64_t value, int64_t first, int64_t second);
// Pointer capture callbacks.
typedef int32_t (*PELUcaptureInternal)(PELUview* view, int32_t element, void* user, int64_t time, uint32_t code,
                                       int64_t x, int64_t y, int64_t value);
typedef int32_t (*PELUcapturePublic)(PELUview* view, uint32_t system, uint32_t element, void* user, int64_t time,
                                     uint32_t code, int64_t x, int64_t y, int64_t value);

// ---- records ----

// One queued event.
struct PELUevent {
    PELUview* view;
    int32_t source;
    int32_t target;
    int64_t time;
    uint32_t code;  // internal numbering
    int64_t value;
    int64_t first;
    int64_t second;
};

// One event timer slot; active while it has a view or is armed.
struct PELUeventTimer {
    int64_t due;
    PELUview* view;
    uint64_t value;
    int32_t target;  // element offset, or -2 for the view itself
    int32_t armed;   // a glue timer is pending for this due time
};

// One pointer capture; free while both callbacks are null.
struct PELUcaptureSlot {
    PELUview* view;
    PELUelementHandle element;  // persistent
    void* user;
    PELUcapturePublic public_callback;
    PELUcaptureInternal internal_callback;
};

// One named event handler.
struct PELUregisteredHandler {
    const char* name;
    PELUinternalHandler handler;
};

constexpr uint32_t PELU_EVENT_RING = 40;
constexpr uint32_t PELU_EVENT_TIMERS = 256;
constexpr uint32_t PELU_CAPTURES = 10;
constexpr uint32_t PELU_HISTORY = 4;
constexpr uint32_t PELU_HANDLER_ROWS = 50;
constexpr uint32_t PELU_HANDLER_POOL = 600;

// One application's UI runtime state (the glue context's event slot),
// zero-filled by whoever creates it.
struct PELUeventContext {
    PELUglueContext* glue;
    PELUview* topmost;
    int64_t tick_due;   // 0: no animation tick armed
    int64_t last_tick;  // 0 until the first tick
    int32_t pointer_x;
    int32_t pointer_y;
    int32_t pointer_down;  // 0x80000000 undefined
    uint32_t loop_flags;
    int64_t history_time[PELU_HISTORY];
    int16_t history_x[PELU_HISTORY];
    int16_t history_y[PELU_HISTORY];
    int32_t history_newest;
    int32_t capture_depth;
    PELUcaptureSlot captures[PELU_CAPTURES];
    int64_t longtap_due;  // 0 none
    int16_t longtap_x;
    int16_t longtap_y;
    uint8_t keyboard_mode;
    int64_t hold_start;
    uint16_t held_key;
    uint16_t hold_state;
    uint16_t pressed_key;
    uint16_t wheel_active;
    int32_t utf8_accumulator;
    int32_t utf8_left;
    PELUeventTimer timers[PELU_EVENT_TIMERS];
    uint32_t frame_counter;
    int32_t queue_hold;
    int32_t queue_write;
    int32_t queue_read;
    int32_t nesting;
    PELUevent ring[PELU_EVENT_RING];
    PELUregisteredHandler handlers[PELU_HANDLER_ROWS];
    char name_pool[PELU_HANDLER_POOL];
    // The host's system callback lives here on this host (the trace hook is the glue's).
    PELUsystemCallback system_callback;
    void* system_user;
};

// One row of an application definition.
struct PELUviewDefinition {
    const char* path;
    PELUappViewCallback view_callback;
    PELUappScriptCallback script_callback;
};

struct PELUwidgetClass;

// What the host hands to event_loop; it stays the host's.
constexpr uint32_t PELU_APP_DEFINITION_HEADER = 0x20000060u;
struct PELUapplicationDefinition {
    uint32_t header;  // PELU_APP_DEFINITION_HEADER
    int32_t width;
    int32_t height;
    int32_t depth;  // 0x80000000: the host's
    const char* title;
    const PELUviewDefinition* views;
    uint32_t view_count;
    const PELUwidgetClass* const* classes;  // sorted by name
    uint32_t class_count;
    uint8_t reserved[44];  // zero
};
static_assert(sizeof(PELUapplicationDefinition) == 96, "the definition record is 96 bytes");

// A widget type row (internal convention).
struct PELUwidgetType {
    const char* name;
    PELUinternalHandler handler;
};

// A composite class row (public convention).
constexpr uint32_t PELU_CLASS_VERSION = 2;
struct PELUwidgetClass {
    uint32_t version;
    uint32_t private_size;
    const char* name;
    PELUpublicHandler handler;
    const char* base;  // type or class name, null for none
};

// ---- per-view pointer bookkeeping: the view data's tracked element fields ----
enum ePeluTracked : uint32_t {
    kpelu_tracked_pointer_target = 0,
    kpelu_tracked_pressed = 1,
    kpelu_tracked_hovered = 2,
    kpelu_tracked_click_candidate = 3,
    kpelu_tracked_focused = 4,
    kpelu_tracked_wheel_target = 5,
};
inline PELUelementOffset& pelu_view_tracked(PELUview* view, ePeluTracked which) { return view->data->tracked[which]; }

// The event context of a glue context, or null when it has none or the back
// link does not match.
PELUeventContext* pelu_event_context(PELUglueContext* ctx);
inline PELUeventContext* pelu_view_event_context(PELUview* view) {
    return view != nullptr ? pelu_event_context(view->glue) : nullptr;
}
