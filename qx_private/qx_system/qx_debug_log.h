#pragma once
// The levelled log of the whole system, the console print helpers, and the fatal
// and recorded assertions.
#include <cstdarg>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

enum eQxDebugLogLevel : uint32_t {
    kQxDebugLogLevel_Verbose = 0,
    kQxDebugLogLevel_Debug = 10,
    kQxDebugLogLevel_Info = 20,
    kQxDebugLogLevel_Warning = 30,
    kQxDebugLogLevel_Error = 40,
    kQxDebugLogLevel_Always = 100,
};

// One line to standard output when level >= threshold or level is 100.
void Qx_DebugLog(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Qx_DebugLogV(uint32_t level, const char* format, va_list args);
void Qx_DebugLogVa(uint32_t level, const char* format, va_list args);
void Qx_DebugLog_SetLevel(uint32_t threshold);
uint32_t Qx_DebugLog_GetLevel();
// Every line is written whole under the log's own lock from the start; this
// creates "serial_logs" (a failure ends the process), under which every later
// line is written too. A second call changes nothing.
eQxStatus Qx_DebugLog_InitSerialMutex();
void Qx_DebugLog_Puts(uint8_t level, const char* text);

// The console's print path: the text (or the formatted text) to standard output
// as it stands (no prefix, no line end added), written whole under the log's own
// lock so that no log line of another thread splits it.
void Qx_Print_String(const char* text);
void Qx_Print_Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Qx_Print_Int(const char* label, int32_t value, bool is_unsigned);
void Qx_Print_Hex(const char* label, uint32_t value, uint8_t width);
void Qx_Print_Float(const char* label, uint32_t decimals, float value);
void Qx_Print_LineEnd();
void Qx_Print_HexBytes(const uint8_t* bytes, uint16_t count);
void Qx_Print_HexDump(uint64_t address_shown, const uint8_t* bytes, uint64_t count);

// Broken invariants end the process here; file and line are the caller's.
// Prints six lines through the assertion sink and aborts. When a sink is
// installed and standard error is not a terminal, the lines are written to
// standard error as well (the UI library's sink then sends them to the host
// system log, where nobody watching the process would see them).
[[noreturn]] void QX_Assert_Fatal(const char* file, uint32_t line, const char* func = nullptr,
                                  const char* msg = nullptr, uint32_t lr = 0);
[[noreturn]] void QX_Assert_FatalEx(const char* file, uint32_t line, const char* func, const char* msg, uint32_t lr,
                                    uint32_t extra);
int32_t ASSERT_Log(uint32_t type, uintptr_t func_addr, const char* file, uint32_t line, const char* func,
                   const char* expr);
int32_t ASSERT_Log_Data(uint32_t type, uintptr_t func_addr, const char* file, uint32_t line, const char* func,
                        const char* expr, const uint8_t* bytes, uint32_t count);
void ASSERT_Log_LowPriority(uint32_t type, uintptr_t func_addr);
void ASSERT_Log_Brief(uint32_t type, uintptr_t func_addr);
void ASSERT_Print(const char* file, uint32_t line, const char* func, const char* msg);

// Where the assertion texts go, one finished line per call (no line end). Start-up
// installs the UI library's log sink; with none installed each line goes to
// standard error followed by "\r\n".
typedef void (*tQxAssertSink)(const char* line);
void Qx_DebugLog_SetAssertSink(tQxAssertSink sink);
[[noreturn]] void Qx_Voice_Dep_AssertFatal(const char* file, int32_t line);

// A module names its own source once (static constexpr char kQxSource[] = "...")
// and ends the process at a numbered check with QX_FATAL_AT(kQxSource, line).
#define QX_FATAL_AT(source, line) QX_Assert_Fatal((source), (line))
// Ends the process when cond is false.
#define QX_CHECK_AT(cond, source, line) \
    do {                                \
        if (!(cond)) {                  \
            QX_FATAL_AT(source, line);  \
        }                               \
    } while (0)
