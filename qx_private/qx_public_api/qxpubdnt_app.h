#pragma once
// The debug command channel: a console or test command asks a running
// application a question through its queue and waits, at most ten seconds, for
// the application's answer. One command is in flight at a time; a second sender
// waits for its turn. The same module writes the optional event log.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QXPUBDNT_APP_TIMEOUT_MS = 10000;
constexpr uint16_t QXPUBDNT_APP_LOG_VERSION = 1;
constexpr uint32_t QXPUBDNT_APP_LOG_HEADER_SIZE = 20;

// Sends the command to the application's queue and waits for the answer: 0 with
// the answer in the result buffer (zero-filled past it); 2 when the answer did
// not fit (the buffer zeroed); 259 when none came in time (the buffer zeroed);
// 14 when the application is not running; the post's status when it failed;
// 1 for a null buffer with a size or a buffer of size 0.
eQxStatus Qxpubdnt_App_SendDebugCommand(uint32_t app_id, uint16_t type, uint16_t subtype, const void* payload,
                                        size_t payload_size, void* result, size_t result_size);
// The application's answer, on its own thread: 0; 2 too large for the sender's
// buffer; 7 no command waits for this process; 1 bad arguments or no channel yet.
eQxStatus Qxpubdnt_App_DebugCommandResult(const void* result, uint32_t size);

// The event log: a 20-byte header {u16 version, device address text}, then
// records {u8 length, u8 kind, u8 subtype, u8 0, u32 ms} and their data.
eQxStatus Qxpubdnt_App_OpenLog(const char* path);
eQxStatus Qxpubdnt_App_CloseLog();
// 1 for a kind outside 1..2 or a subtype above 3; 3 without an open log or on a short write.
eQxStatus Qxpubdnt_App_LogEvent(uint8_t kind, uint8_t subtype, const void* data, uint32_t length);
