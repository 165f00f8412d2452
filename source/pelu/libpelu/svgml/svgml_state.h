#pragma once
// Document state: the drawing and coverage flags of a view, event-triggered
// animations and unloading with a grace period.
#include <cstdint>

#include "source/pelu/libpelu/svgml/svgml.h"

// trigger_event_animations flags.
constexpr uint32_t kPeluTriggerSkipAudio = 1u << 0;
constexpr uint32_t kPeluTriggerNoOffsets = 1u << 1;
constexpr uint32_t kPeluTriggerEnd = 1u << 2;
// Event codes the document model raises.
constexpr uint32_t kPeluEventLoad = 35;
constexpr uint32_t kPeluEventUnload = 36;
// How long an unloading document waits for its unload animations.
constexpr int64_t kPeluUnloadGraceMs = 1000;
// Flag word B: the document is unloading; a view above covers it; it has animations.
constexpr uint32_t PELU_VIEW_B_UNLOADING = 1u << 8;
constexpr uint32_t PELU_VIEW_B_COVERED = 1u << 10;
constexpr uint32_t PELU_VIEW_B_COVERS_VIEWPORT = 1u << 21;
constexpr uint32_t PELU_VIEW_B_ANIMATED = 1u << 19;

// Recomputes the view's drawing flags (flag word B bits 16-24); among them the
// editable bit, set while the document is parsed or its load event delivered.
void update_svgml_view_coverage(PELUview* view);
// Begins and ends the animations of the element's subtree for an event at `now`
// (code 0: the element itself only).
int32_t trigger_event_animations(PELUview* view, PELUelementOffset element, int64_t now, uint32_t code, uint32_t flags);
// Marks the document for unloading; flags may hold only 0x80000 (at once).
int32_t unload_svgml(PELUview* view, uint32_t flags);
