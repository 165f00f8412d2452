/*
 * Lets callers work on views, elements and attributes through view pointers and handles instead of
 * the library's own objects. To reach an attribute, a caller first turns its name into an
 * attribute handle, then passes that handle to the getter or setter for its type; the handle
 * itself carries the type, so a mismatch is refused. Undefined values cross the interface as
 * reserved numbers, NaN or a flag in PELUlengthValue. Events go through peluDispatchEvent together
 * with the caller's own table of ids and handlers. Helpers on plain values, such as
 * peluIsUndefinedValue and peluStepSpring, take no view.
 */
#pragma once
// The public interface of the UI library: everything an application thread's
// code (GUI core, widgets, script bindings, switcher, popups) calls. Every
// function takes the view first, presets its out-arguments to their nothing
// value (0, NaN or PELU_UNDEFINED_VALUE), reports refusals through the host's
// error hook and returns a status (0 or an error number), a handle (0 none) or
// a text (null none). Element handles returned here are temporary unless made
// persistent with peluCreateElementHandle. Handles 1 ("SYSTEM") and 2
// ("APPLICATION") stand for event sources outside the document.
#include <cstdint>

#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/event/pelu_event.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"

// Equals -2147483648, the smallest 32-bit integer, so that number can't be used as an ordinary
// value. The int and colour getters put it in their output before they look at the type or the
// element.
constexpr int32_t PELU_UNDEFINED_VALUE = static_cast<int32_t>(0x80000000u);

// A length as the interface exchanges it.
struct PELUlengthValue {
    // When bit 0 is set by the getter, both numbers are 0 and carry no meaning, so test it before
    // using them.
    uint32_t flags;  // bit 0 undefined, bit 1 special form
    // Whole percent once stored: the setter rounds halves away from zero, so 12.5 is kept as 13.
    // The stored field is 12 bits with a sign, which holds -2048 to 2047.
    float percentage;
    // Also rounded to a whole number by the setter, and kept in 16 bits with a sign, which hold
    // -32768 to 32767.
    float pixels;
};
// These bits are numbered for the interface only. In the stored word undefined is bit 31 and the
// special form is bit 29, and the length getter and setter translate between the two.
constexpr uint32_t PELU_LENGTH_FLAG_UNDEFINED = 1u << 0;
constexpr uint32_t PELU_LENGTH_FLAG_SPECIAL = 1u << 1;

// One row of a caller's dispatch table, sorted by id with strcmp.
// A dispatch handler: (view, element, source, time, public code, value, first, second).
typedef int32_t (*PELUdispatchHandler)(PELUview* view, PELUelementHandle element, PELUelementHandle source,
                                       int64_t time, uint32_t code, int64_t value, int64_t first, int64_t second);
// The strcmp order compares bytes, so upper-case ids come before lower-case ones: "Zoom" precedes
// "apple". The row holds only a pointer to the id, so the text must stay valid as long as the
// table is in use.
struct PELUdispatchEntry {
    const char* id;
    // Takes its eight arguments in the same order and with the same types as the first eight of
    // peluDispatchEvent.
    PELUdispatchHandler handler;
};

// What a position observer receives with "setdata".
constexpr uint32_t PELU_POSITION_DATA_TAG = 0x0004000Cu;
// Observers get this as an untyped pointer, the form that peluGetPositionObserverData accepts to
// give back x and y.
struct PELUpositionData {
    uint32_t tag;
    int32_t x;
    int32_t y;
};

// ---- element tree ----
PELUelementHandle peluGetElementById(PELUview* view, PELUelementHandle element, const char* id, const char* cls);
// Takes no starting element, unlike peluGetElementById.
PELUelementHandle peluSearchElementById(PELUview* view, const char* id, const char* cls);
PELUelementHandle peluGetFirstElement(PELUview* view, PELUelementHandle element, const char* cls);
PELUelementHandle peluGetNextElement(PELUview* view, PELUelementHandle root, PELUelementHandle element,
                                     const char* cls);
PELUelementHandle peluIterateNextElement(PELUview* view, PELUelementHandle root, PELUelementHandle element,
                                         const char* cls);
PELUelementHandle peluGetFirstChildElement(PELUview* view, PELUelementHandle parent, const char* cls);
PELUelementHandle peluGetLastChildElement(PELUview* view, PELUelementHandle parent, const char* cls);
PELUelementHandle peluGetNextSiblingElement(PELUview* view, PELUelementHandle element, const char* cls);
PELUelementHandle peluGetPreviousSiblingElement(PELUview* view, PELUelementHandle element, const char* cls);
PELUelementHandle peluGetParentElement(PELUview* view, PELUelementHandle element, const char* cls);
PELUelementHandle peluGetTopmostElement(PELUview* view);
int32_t peluIsParentElement(PELUview* view, PELUelementHandle parent, PELUelementHandle element);
int32_t peluIsSameElement(PELUview* view, PELUelementHandle first, PELUelementHandle second);
int32_t peluIsEqualElement(PELUview* view, PELUelementHandle first, PELUelementHandle second);
// Position bits: 1 disconnected, 2 preceding, 4 following, 8 contains, 16 contained by.
uint32_t peluCompareElementPosition(PELUview* view, PELUelementHandle first, PELUelementHandle second);
int32_t peluElementContains(PELUview* view, PELUelementHandle first, PELUelementHandle second);
// Code that stores an element for later use needs the handle returned here, since the tree
// functions above hand out temporary ones.
PELUelementHandle peluCreateElementHandle(PELUview* view, PELUelementHandle element);
int32_t peluDeleteElementHandle(PELUview* view, PELUelementHandle element);
PELUelementHandle peluAppendChildElement(PELUview* view, PELUelementHandle parent, PELUelementHandle element);
// The element to insert comes last, after the sibling it goes in front of. All three arguments
// have the same type, so the compiler doesn't notice a swapped pair.
PELUelementHandle peluInsertBeforeElement(PELUview* view, PELUelementHandle parent, PELUelementHandle sibling,
                                          PELUelementHandle element);
int32_t peluRemoveChildElement(PELUview* view, PELUelementHandle parent, PELUelementHandle child);
const char* peluGetElementId(PELUview* view, PELUelementHandle element);
const char* peluGetElementTagName(PELUview* view, PELUelementHandle element);
const char* peluGetElementClass(PELUview* view, PELUelementHandle element);
int32_t peluGetElementSize(PELUview* view, PELUelementHandle element, int32_t* width, int32_t* height);
int32_t peluGetElementBoundingBox(PELUview* view, PELUelementHandle element, int32_t* x, int32_t* y, int32_t* width,
                                  int32_t* height, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);

// ---- attributes ----
PELUattributeHandle peluGetAttribute(PELUview* view, PELUelementHandle element, const char* name);
// The buffer is emptied before the other arguments are checked, so after a refusal it reads as an
// empty text, provided size is at least 1. A null buffer or a negative size is refused.
int32_t peluGetAttributeValue(PELUview* view, PELUelementHandle element, PELUattributeHandle attribute, char* buffer,
                              int32_t size);
// Looks the name up on every call; code that reads the same attribute often can keep the handle
// from peluGetAttribute and use peluGetAttributeValue.
int32_t peluGetElementAttributeValue(PELUview* view, PELUelementHandle element, const char* name, char* buffer,
                                     int32_t size);
// The exact text "undefined" clears the attribute instead of being parsed, and a null text is
// refused.
int32_t peluSetAttributeValue(PELUview* view, PELUelementHandle element, PELUattributeHandle attribute,
                              const char* text);
int32_t peluSetElementAttributeValue(PELUview* view, PELUelementHandle element, const char* name, const char* text);
int32_t peluSetAttributeUndefined(PELUview* view, PELUelementHandle element, PELUattributeHandle attribute);
// Accepts attributes of the short and int types only; other types are refused with the output left
// undefined.
int32_t peluGetIntAttributeValue(PELUview* view, PELUelementHandle element, PELUattributeHandle attribute,
                                 int32_t* value);
int32_t peluSetIntAttributeValue(PELUview* view, PELUelementHandle element, PELUattributeHandle attribute,
                                 int32_t value);
// Accepts the shortfixed, fixed and duration types. Durations are stored in thousandths of the
// unit exchanged here, so a stored 2500 is returned as 2.5. The output stays NaN on failure.
int32_t peluGetFloatAttributeValue(PELUview* view, PELUelementHandle element, PELUattributeHandle attribute,
                                   float* value);
int32_t peluSetFloatAttributeValue(PELUview* view, PELUelementHandle element, PELUattributeHandle attribute,
                                   float value);
// The four stored bytes are passed through without any conversion.
int32_t peluGetColorAttributeValue(PELUview* view, PELUelementHandle element, PELUattributeHandle attribute,
                                   int32_t* value);
int32_t peluSetColorAttributeValue(PELUview* view, PELUelementHandle element, PELUattributeHandle attribute,
                                   int32_t value);
// An undefined length is still a success: the status is 0 and only the flag tells, so checking the
// status alone isn't enough.
int32_t peluGetLengthAttributeValue(PELUview* view, PELUelementHandle element, PELUattributeHandle attribute,
                                    PELUlengthValue* value);
int32_t peluSetLengthAttributeValue(PELUview* view, PELUelementHandle element, PELUattributeHandle attribute,
                                    const PELUlengthValue* value);
int32_t peluIsUndefinedValue(int32_t value);
// Matches the 32-bit undefined value after sign extension, -2147483648, and not the smallest
// 64-bit integer. A value widened without its sign, 2147483648, doesn't match.
int32_t peluIsUndefinedValue64(int64_t value);

// ---- start ----
int32_t peluExec(PELUview* start, void* application, const PELUapplicationDefinition* definition);

// ---- views ----
int32_t peluLoadView(PELUview* view, void* application, PELUappViewCallback callback, PELUappScriptCallback script,
                     const char* path);
// Has no parameter for a script callback, unlike peluLoadView.
int32_t peluLoadViewSync(PELUview* view, void* application, PELUappViewCallback callback, const char* path);
int32_t peluUnloadView(PELUview* view);
int32_t peluReloadView(PELUview* view);
int32_t peluResetView(PELUview* view);
int32_t peluMoveViewTop(PELUview* view);
PELUview* peluGetNextView(PELUview* view);
PELUview* peluGetPreviousView(PELUview* view);
PELUview* peluGetParentView(PELUview* view);
const char* peluGetViewId(PELUview* view);
const char* peluGetViewHref(PELUview* view);
// Bits: 0 and 1 the state flags 0x10000 and 0x20000, 2 topmost active view,
// 3 no callbacks (definitions document), 4 on its way out.
uint32_t peluGetViewState(PELUview* view);
int32_t peluGetViewportSize(PELUview* view, int32_t* width, int32_t* height);
int32_t peluSetViewportSize(PELUview* view, int32_t width, int32_t height, int32_t display_width,
                            int32_t display_height);
int32_t peluPostRedisplay(PELUview* view);
int32_t peluReleaseResource(PELUview* view, uint32_t resource);

// ---- widgets ----
int32_t peluGetWidgetText(PELUview* view, PELUelementHandle element, const char* id, const char* cls, char* buffer,
                          int32_t size);
int32_t peluSetWidgetText(PELUview* view, PELUelementHandle element, const char* id, const char* cls, const char* text);
int32_t peluSetWidgetImage(PELUview* view, PELUelementHandle element, const char* id, const char* cls,
                           const char* path);
int32_t peluGetWidgetValue(PELUview* view, PELUelementHandle element, int32_t* value);
int32_t peluSetWidgetValue(PELUview* view, PELUelementHandle element, int32_t value, uint8_t flag);
int32_t peluSetWidgetState(PELUview* view, PELUelementHandle element, int32_t state, uint8_t flag);
int32_t peluGetWidgetMode(PELUview* view, PELUelementHandle element, int32_t* mode);
const char* peluGetWidgetType(PELUview* view, PELUelementHandle element);
int32_t peluSetWidgetForward(PELUview* view, PELUelementHandle element, uint8_t flag);
int32_t peluSetWidgetBackward(PELUview* view, PELUelementHandle element, uint8_t flag);
int32_t peluReloadWidget(PELUview* view, PELUelementHandle element);
int32_t peluAnimateWidget(PELUview* view, PELUelementHandle element, uint32_t code, uint8_t flag);
int32_t peluBeginElementAnimation(PELUview* view, PELUelementHandle element);
int32_t peluGetFloatAnimationValue(PELUview* view, PELUelementHandle element, float* value, float progress);
// Here the source comes before the target, while a PELUdispatchHandler gets its element before the
// source. Both are element handles, so a handler that forwards its arguments in its own order
// compiles but passes them the wrong way round.
int32_t peluDefaultWidgetEventHandler(PELUview* view, PELUelementHandle source, PELUelementHandle target, int64_t time,
                                      uint32_t code, int64_t value, int64_t first, int64_t second);

// ---- events ----
int32_t peluDispatchEvent(PELUview* view, PELUelementHandle element, PELUelementHandle source, int64_t time,
                          uint32_t code, int64_t value, int64_t first, int64_t second, const PELUdispatchEntry* table,
                          int32_t count, uint32_t reserved);
const char* peluGetEventName(uint32_t code);
uint32_t peluGetEventCode(const char* name);
int32_t peluIsPointerEvent(PELUview* view, uint32_t code);
uint32_t peluGetKeyCode(const char* name);

// ---- pointer ----
int32_t peluCapturePointer(PELUview* view, PELUelementHandle element, void* user, PELUcapturePublic callback);
int32_t peluReleasePointer(PELUview* view, PELUelementHandle element);
int32_t peluResetPointer(PELUview* view);
int32_t peluGetPointerVelocity(PELUview* view, float* x, float* y);
int32_t peluIsPositionObserver(PELUview* view, PELUelementHandle element);
// The sender comes first and the receiving observer second, again two handles of one type.
int32_t peluSendPositionObserverData(PELUview* view, PELUelementHandle source, PELUelementHandle observer, int64_t time,
                                     uint32_t kind, int32_t x, int32_t y);
int32_t peluGetPositionObserverData(PELUview* view, const void* data, int32_t* x, int32_t* y);

// ---- timers, threads, display, text ----
int32_t peluSetTimer(PELUview* view, int64_t delay, uint64_t value);
int32_t peluSignalMainThread(PELUview* view, uint64_t value);
int32_t peluSetDisplayOrientation(PELUview* view, int32_t orientation);
int32_t peluCalculateTextMetrics(PELUview* view, PELUelementHandle element, int32_t* width, int32_t* line_height,
                                 int32_t* shown, int32_t* lines, int32_t* height);
// No view or handle is involved, so the spring's state lives with the caller: position and
// velocity go in, the new pair comes back through the two pointers, and the next step starts from
// that pair.
int32_t peluStepSpring(int64_t time_step, float* position_out, float* velocity_out, int32_t preset, float position,
                       float velocity);
