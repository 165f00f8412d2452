#pragma once
// The application debug log ("DNT_APP") and the replies of application debug
// commands, as the test tools keep them.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QX_DNT_APP_LOG_ENTRIES = 32;
constexpr uint32_t QX_DNT_APP_LOG_DATA = 12;


struct tQxDntAppLogEntry {
    uint32_t kind;
    uint32_t subtype;
    uint32_t length;
    uint8_t data[QX_DNT_APP_LOG_DATA];
};

// Appends a record (data beyond 12 bytes is cut); 0, 1 for null data with a length.
eQxStatus Qxpubdnt_App_LogEvent(uint32_t kind, uint32_t subtype, const void* data, uint32_t length);
// Records written so far (the log keeps the last 32) and the one back from the newest (0).
uint32_t Qxpubdnt_App_LogCount();
eQxStatus Qxpubdnt_App_LogEntry(uint32_t back, tQxDntAppLogEntry* out);
// Debug command replies go through the debug command channel
// (qx_private/qx_public_api/qxpubdnt_app.h).
