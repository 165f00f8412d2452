#pragma once
// The built-in application table: rows of 224 bytes whose first word is an
// application id. The first row's application is launched at start-up.
#include <cstdint>

constexpr uint32_t QX_PREINSTALLED_ROW_SIZE = 224;
constexpr uint32_t QX_PREINSTALLED_ROWS = 1;

struct tQxPreinstalledApp {
    uint32_t app_id;
    uint8_t rest[QX_PREINSTALLED_ROW_SIZE - sizeof(uint32_t)];
};
static_assert(sizeof(tQxPreinstalledApp) == QX_PREINSTALLED_ROW_SIZE, "rows are 224 bytes");

extern const tQxPreinstalledApp qx_preinstalled_app_table[QX_PREINSTALLED_ROWS];
