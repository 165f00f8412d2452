#pragma once
// The product's element classes: the three rows appended to the UI library's
// own classes, the 15-row application class table of the system application,
// and the class handlers (class form: view, source handle, own element handle,
// time, library event code, length word, argument word, data word).
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

constexpr uint32_t QX_PRODUCT_CLASSES = 3;
constexpr uint32_t QX_APPLICATION_CLASSES = 15;

// Library event codes the class handlers use.
constexpr uint32_t QX_LIB_LOAD = 8;
constexpr uint32_t QX_LIB_UNLOAD = 9;
constexpr uint32_t QX_LIB_MOUSEMOVE = 12;
constexpr uint32_t QX_LIB_MOUSEDOWN = 13;
constexpr uint32_t QX_LIB_MOUSEUP = 14;
constexpr uint32_t QX_LIB_CLICK = 19;
constexpr uint32_t QX_LIB_LONGTAP = 22;
constexpr uint32_t QX_LIB_KEYPRESS = 28;
constexpr uint32_t QX_LIB_ANIMATIONSTART = 29;
constexpr uint32_t QX_LIB_ANIMATIONEND = 30;
constexpr uint32_t QX_LIB_ANIMATIONITERATION = 31;
constexpr uint32_t QX_LIB_TIMER = 34;
constexpr uint32_t QX_LIB_EXPAND = 38;
constexpr uint32_t QX_LIB_BACKWARD = 43;
constexpr uint32_t QX_LIB_CUSTOM = 44;
constexpr uint32_t QX_LIB_ACTIVATE = 45;
constexpr uint32_t QX_LIB_SELECT = 46;
constexpr uint32_t QX_LIB_UNSELECT = 47;
constexpr uint32_t QX_LIB_SETSTATE = 48;
constexpr uint32_t QX_LIB_SETMODE = 49;
constexpr uint32_t QX_LIB_GETMODE = 50;
constexpr uint32_t QX_LIB_SETVALUE = 51;
constexpr uint32_t QX_LIB_SETSIZE = 57;
constexpr uint32_t QX_LIB_SETDATA = 61;

// The three rows the UI library searches right after its own classes.
const PELUwidgetClass* Qx_Widgets_ProductClasses();
// The system application's class table: 15 row pointers sorted by name.
const PELUwidgetClass* const* Qx_Widgets_ApplicationClasses();
// The row of a product class by name (any of the 18), or null.
const PELUwidgetClass* Qx_Widgets_ClassRow(const char* name);
// Hands the three rows to the UI library; 0, or the library's refusal.
int32_t Qx_Widgets_InstallClasses();

// ---- handlers of this library ----
int32_t ApplicationPopupEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                              int64_t value, int64_t first, int64_t second);
int32_t CircleWipeViewEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                            int64_t value, int64_t first, int64_t second);
int32_t LongtapMonitorEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                            int64_t value, int64_t first, int64_t second);
int32_t PositionObserverActionTrayEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                                        int64_t value, int64_t first, int64_t second);
int32_t PositionObserverAnimateInEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                                       int64_t value, int64_t first, int64_t second);
int32_t PopupTrayEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                       int64_t first, int64_t second);
int32_t dynamic_resize_event(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                             int64_t value, int64_t first, int64_t second);
int32_t swipe_right_event(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                          int64_t first, int64_t second);
// Pointer steps, also the callbacks of their pointer captures.
int32_t MouseCallback(PELUview* view, uint32_t system, uint32_t element, void* user, int64_t time, uint32_t code,
                      int64_t x, int64_t y, int64_t value);
int32_t SwipeRight_Track(PELUview* view, uint32_t system, uint32_t element, void* user, int64_t time, uint32_t code,
                         int64_t x, int64_t y, int64_t value);
// The "animation-event-view" widget type (widget handler form).
int32_t AnimationEventViewEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                int64_t value, int64_t first, int64_t second);
// Sets a tray's tracking element and recomputes its reach: 0, or 22.
int32_t setPopupTrayTrackingWidgetv2(PELUview* view, uint32_t tray, uint32_t tracking);

// ---- handlers other families fill (least bodies until they land) ----
int32_t BatteryIndicatorEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                              int64_t value, int64_t first, int64_t second);
int32_t updateGpsIndicatorUI(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                             int64_t value, int64_t first, int64_t second);
int32_t SwitcherGridEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                          int64_t first, int64_t second);
int32_t GridItemEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                      int64_t first, int64_t second);
int32_t GridPageEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                      int64_t first, int64_t second);
int32_t GridScrollObserverEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                                int64_t value, int64_t first, int64_t second);
int32_t SwitcherWidgetEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                            int64_t value, int64_t first, int64_t second);
int32_t SkeletonTileEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                          int64_t first, int64_t second);
int32_t halvon_assistant_event(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                               int64_t value, int64_t first, int64_t second);
int32_t voice_assistant_event(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                              int64_t value, int64_t first, int64_t second);

// Register hooks of the class files: registration is by the constant tables alone.
int32_t Qx_WidgetClasses_Register();
int32_t PopupTray_Register();
int32_t DynamicResize_Register();
