#pragma once
// Steps the dial and chart families share: the angle, width and colour words of
// arcs, rects and gradients, the end values and durations of animation
// elements, the transform of g elements, and finding direct children and
// enclosing widgets.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// A 16-bit attribute (sweep-angle): 0 or the library's refusal.
int32_t QxShape_SetShort(PELUview* view, int32_t element, uint32_t attribute, int16_t value);
int16_t QxShape_Short(PELUview* view, int32_t element, uint32_t attribute);  // 0x8000 when missing
// A length attribute written as whole pixels (x, width, start-angle...).
int32_t QxShape_SetPixels(PELUview* view, int32_t element, uint32_t attribute, int32_t pixels);
// A length attribute resolved against a reference size (0 when undefined or missing).
int32_t QxShape_Pixels(PELUview* view, int32_t element, uint32_t attribute, int32_t reference);
// Arcs and gradientArcs: true for either kind.
bool QxShape_IsArc(PELUview* view, int32_t element);
int32_t QxShape_SetArc(PELUview* view, int32_t arc, int32_t start, int32_t sweep);  // start undefined: kept
constexpr int32_t QX_SHAPE_KEEP = static_cast<int32_t>(0x80000000u);

// Animation elements.
bool QxShape_IsAnimation(PELUview* view, int32_t element);
// The end value of component `component` (0 x, 1 y of a translation; 0 otherwise):
// pixels or degrees for length animations, the plain number or colour else.
void QxShape_AnimSetTo(PELUview* view, int32_t anim, uint32_t component, int32_t value);
// The raw start and end words of a component (lengths as length words).
void QxShape_AnimSetFromWord(PELUview* view, int32_t anim, uint32_t component, uint32_t word);
void QxShape_AnimSetToWord(PELUview* view, int32_t anim, uint32_t component, uint32_t word);
uint32_t QxShape_AnimToWord(PELUview* view, int32_t anim, uint32_t component);
uint32_t QxShape_AnimFromWord(PELUview* view, int32_t anim, uint32_t component);
void QxShape_AnimSetDuration(PELUview* view, int32_t anim, uint32_t ms);
uint32_t QxShape_AnimDuration(PELUview* view, int32_t anim);

// g transforms: the translation words (0 x, 1 y, 2 z; length words, undefined
// 0x80000000) and a rotation about (0, 0) in whole degrees (16.16 fixed point;
// an angle outside that range is written as undefined).
bool QxShape_IsGroup(PELUview* view, int32_t element);
void QxShape_SetTranslate(PELUview* view, int32_t group, uint32_t component, uint32_t word);
uint32_t QxShape_Translate(PELUview* view, int32_t group, uint32_t component);
void QxShape_SetRotation(PELUview* view, int32_t group, int64_t degrees);
uint32_t QxShape_Rotation(PELUview* view, int32_t group);  // the 16.16 angle word

// The first direct child with this id; PELU_REF_UNDEFINED when none.
int32_t QxShape_DirectChild(PELUview* view, int32_t parent, const char* id);
// Direct children in order: the first, and the one after `child`.
int32_t QxShape_FirstChild(PELUview* view, int32_t parent);
int32_t QxShape_NextSibling(PELUview* view, int32_t parent, int32_t child);
// The nearest element of a widget type from `element` upwards (itself included).
int32_t QxShape_Enclosing(PELUview* view, int32_t element, const char* type);
