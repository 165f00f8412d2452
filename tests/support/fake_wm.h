#pragma once
// The window manager as the services see it: display on, off and always-on mode
// switched at once, every call counted. Installed as the services' hooks.
#include <cstdint>

struct tFakeWmCalls {
    uint32_t display_on;
    uint32_t display_off;
    uint32_t enter_aod;
};

// Installs the fake with the display on and not in always-on mode.
void FakeWm_Install();
void FakeWm_Uninstall();
tFakeWmCalls FakeWm_Calls();
bool FakeWm_IsOn();
bool FakeWm_IsAod();
// Runs once inside the next display-off call (then forgotten).
void FakeWm_OnNextDisplayOff(void (*call)());
