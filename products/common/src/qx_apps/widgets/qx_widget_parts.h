#pragma once
// Steps the small widget families share: finding a named part below a widget,
// showing and hiding it, writing its geometry words, and firing a markup event
// on it so that the animations the markup binds to the event run. Tests may
// watch every fired event through an observer.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// Length words: low 16 bits signed pixels, bits 16 to 27 signed per cent;
// relative positions continue after the previous sibling.
constexpr uint32_t QX_LENGTH_RELATIVE = 1u << 29;
constexpr uint32_t QX_LENGTH_UNDEFINED = 0x80000000u;
constexpr uint32_t Qx_Length(int32_t percent, int32_t pixels) {
    return ((static_cast<uint32_t>(percent) & 0xFFFu) << 16) | (static_cast<uint32_t>(pixels) & 0xFFFFu);
}
// A length resolved against a reference size (undefined: 0).
int32_t Qx_Widget_Resolve(uint32_t length, int32_t reference);

// The first element below root (in document order, root excluded) whose id is
// `id`; PELU_REF_UNDEFINED when none.
int32_t Qx_Widget_FindBelow(PELUview* view, int32_t root, const char* id);
// The display value, and writing it (2 shown, 224 hidden).
uint8_t Qx_Widget_Display(PELUview* view, int32_t element);
void Qx_Widget_SetDisplay(PELUview* view, int32_t element, uint8_t display);
// A raw 32-bit attribute word (lengths, ints): 0, or the library's refusal.
int32_t Qx_Widget_SetWord(PELUview* view, int32_t element, uint32_t attribute, uint32_t word);
uint32_t Qx_Widget_Word(PELUview* view, int32_t element, uint32_t attribute);
// A float attribute by name ("opacity", "rotate"...): 0 or the refusal.
int32_t Qx_Widget_SetFloat(PELUview* view, int32_t element, const char* name, float value);
// A text attribute by name: 0 or the refusal.
int32_t Qx_Widget_SetAttrText(PELUview* view, int32_t element, const char* name, const char* text);

// Fires a markup event on the element's subtree at `time` (flags 0x1 no
// sounds, 0x2 end state at once); the library's status.
int32_t Qx_Widget_Fire(PELUview* view, int32_t element, int64_t time, uint32_t code, uint32_t flags);
using tQxWidgetFireObserver = void (*)(PELUview* view, int32_t element, uint32_t code, uint32_t flags);
void Qx_Widget_SetFireObserver(tQxWidgetFireObserver observer);
