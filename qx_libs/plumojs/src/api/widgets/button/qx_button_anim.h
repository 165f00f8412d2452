#pragma once
// The widget library's button animations the button bindings play: the press
// animations ("expand" when pressed, "collapse" when released; at once when
// `animate` is 0) and the active ones ("enable" or "disable").
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

int32_t Qxgui_Button_AnimatePress(PELUview* view, int32_t element, int32_t pressed, int32_t animate);
int32_t Qxgui_Button_AnimateActive(PELUview* view, int32_t element, int32_t active);
