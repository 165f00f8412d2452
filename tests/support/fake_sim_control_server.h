#pragma once
// Stands in for the simulator control server's display stream: a client that
// streams every presented frame, counted, with the last frame's first pixel kept.
#include <cstdint>
#include <vector>

// Whether the pretend client streams the display or is absent; the first call
// installs it as the window shell's display stream.
void FakeSimControl_SetStreaming(bool streaming);
uint32_t FakeSimControl_FramesSent();
uint64_t FakeSimControl_LastByteCount();
// A copy of the last frame sent.
std::vector<uint8_t> FakeSimControl_LastFrame();
