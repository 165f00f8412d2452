#pragma once
// Local application ids: 1 to 111 are installed applications, 112 to 126 system
// processes, 127 means none.
#include <cstdint>

constexpr uint32_t QXAPPID_FIRST_APP = 1;
constexpr uint32_t QXAPPID_LAST_APP = 111;
constexpr uint32_t QXAPPID_SYSTEM = 112;
constexpr uint32_t QXAPPID_SWITCHER = 116;
constexpr uint32_t QXAPPID_LAST_SYSTEM = 126;
constexpr uint32_t QXAPPID_INVALID = 127;

constexpr bool Qx_AppId_IsSystem(uint32_t id) { return id >= QXAPPID_SYSTEM && id <= QXAPPID_LAST_SYSTEM; }
constexpr bool Qx_AppId_IsApp(uint32_t id) { return id >= QXAPPID_FIRST_APP && id <= QXAPPID_LAST_APP; }
