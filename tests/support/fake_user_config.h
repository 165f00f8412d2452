#pragma once
// The public user configuration's separator, group-size and clock-type reads,
// answering with values the test sets (a failing read when told so).
#include <cstdint>

struct FakeUserConfig {
    char decimal_separator = '.';
    char group_separator = ',';
    uint16_t group_size = 3;
    uint32_t clock_type = 0;
    bool fail = false;  // every read fails
};

void FakeUserConfig_Set(const FakeUserConfig& config);
