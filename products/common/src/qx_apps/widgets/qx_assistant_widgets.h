#pragma once
// The voice assistant screens' element classes: "halvon-assistant" (the six
// states of a Halvon conversation) and "voice-assistant" (indicator bars,
// blink patterns, fills and background through fourteen states). Both take
// their state as "value" through "setvalue" and turn a change into markup
// events on named parts. The class handlers themselves are declared with the
// other class handlers (qx_widget_classes.h).
#include <cstdint>

// Halvon assistant states.
enum eQxHalvonAsstWidgetState : int32_t {
    kQxHalvonAsstWidget_None = 0,
    kQxHalvonAsstWidget_Invocation = 1,
    kQxHalvonAsstWidget_Listening = 2,
    kQxHalvonAsstWidget_Thinking = 3,
    kQxHalvonAsstWidget_Timeout = 4,
    kQxHalvonAsstWidget_Reinvocation = 5,
};

// The private data of "halvon-assistant" (class private size 4).
struct HalvonAssistantCb {
    int32_t state;
};
// The private data of "voice-assistant" (class private size 12).
struct VoiceAssistantCb {
    int16_t pattern;
    int16_t fill;
    int16_t background;
    int32_t previous;
};
static_assert(sizeof(HalvonAssistantCb) == 4, "halvon-assistant private size");
static_assert(sizeof(VoiceAssistantCb) == 12, "voice-assistant private size");

// The name of a Halvon state for the popups' logs; any other value records a
// non-fatal assertion and gives "unknown".
const char* Qx_HalvonAsst_Widget_StateToString(int32_t state);
