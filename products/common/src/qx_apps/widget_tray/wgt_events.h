#pragma once
// The UI library's event codes the tray and its widgets act on.
#include <cstdint>

constexpr uint32_t kWgtEvSignal = 4, kWgtEvPreload = 5, kWgtEvLoad = 8, kWgtEvUnload = 9, kWgtEvReload = 10;
constexpr uint32_t kWgtEvKeyUp = 27, kWgtEvKeypress = 28, kWgtEvTimer = 34, kWgtEvEnable = 36, kWgtEvDisable = 37;
constexpr uint32_t kWgtEvActivate = 45, kWgtEvSelect = 46, kWgtEvUnselect = 47, kWgtEvPositionObserver = 61;
constexpr int32_t kWgtStateEnable = 8, kWgtStateDisable = 9;
