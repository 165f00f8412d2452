#pragma once
// Stands in for the switcher's system string bundle: texts by string id.
#include <cstdint>

void FakeSwitcherStrings_Set(uint32_t string_id, const char* text);
void FakeSwitcherStrings_Clear();
// The text set for an id, null when none: the form a module's string hook takes.
const char* FakeSwitcherStrings_Get(uint32_t string_id);
