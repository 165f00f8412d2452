#pragma once
// The name tables behind property-name ids.
#include <cstdint>

constexpr uint32_t kPlumoMagicStringCount = 687;  // ids 0 to 686
constexpr uint32_t kPlumoEngineNameCount = 270;   // ids 688 to 957

extern const char* const kPlumoMagicStrings[kPlumoMagicStringCount];
extern const char* const kPlumoEngineNames[kPlumoEngineNameCount];
