#pragma once
// The switcher's clock faces.
#include <cstdint>

// True when the installed application's type is 17 or 19; false, recorded and
// logged, when its type cannot be read.
bool Switcher_IsAppClock(uint32_t app_id);
