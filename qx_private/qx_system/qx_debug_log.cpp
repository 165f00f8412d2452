#include "qx_private/qx_system/qx_debug_log.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_log_hook_sim.h"
#include "qx_private/qx_util/qxutil_iso8601.h"
#include "qx_private/qx_util/qxutil_string.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

// The C library's assertion failure, called directly: it must abort with its
// usual message even in builds where assert() itself is compiled out.
extern "C" void __assert_fail(const char* expr, const char* file, unsigned int line, const char* func) noexcept
    __attribute__((__noreturn__));

static constexpr char kQxSource[] = "qx_private/qx_system/qx_debug_log";
static constexpr uint32_t QX_DEBUG_LOG_INITIAL_LEVEL = 10;
static constexpr size_t QX_DEBUG_LOG_PREFIX_SIZE = 50;
static constexpr size_t QX_DEBUG_LOG_MESSAGE_SIZE = 512;
static constexpr size_t QX_ASSERT_LINE_SIZE = 1024;
static constexpr char kQxColourWarning[] = "\x1b[1;33m";
static constexpr char kQxColourError[] = "\x1b[1;31m";
static constexpr char kQxColourReset[] = "\x1b[0m";

static std::atomic<uint32_t> s_threshold{QX_DEBUG_LOG_INITIAL_LEVEL};
static tQxVosMutex s_serial_mutex;
static std::atomic<bool> s_serial_on{false};
// Every line is written whole under this lock, whether or not "serial_logs"
// exists yet, so lines of different threads never mix. Recursive so that a log
// call made while a line is being built (the OS layer logs its own failures)
// cannot deadlock.
static tQxVosLazyMutex s_line_lock = {{}, {}, "log_lines"};
static thread_local int s_line_depth = 0;

static char prv_level_letter(uint32_t level) {
    switch (level) {
        case kQxDebugLogLevel_Verbose: return 'V';
        case kQxDebugLogLevel_Debug: return 'D';
        case kQxDebugLogLevel_Info: return 'I';
        case kQxDebugLogLevel_Warning: return 'W';
        case kQxDebugLogLevel_Error: return 'E';
        case kQxDebugLogLevel_Always: return 'A';
        default: return '?';
    }
}

static void prv_build_prefix(uint32_t level, char* prefix) {
    uint64_t now_ms = 0;
    Qx_Vos_GetTimeMs64(&now_ms);
    char time_text[40];
    Qxutil_FormatIso8601(time_text, sizeof time_text, now_ms, true);
    const char* name = "";
    int32_t width = 0;
    if (Qx_Vos_ThreadGetCurrentName(&name, &width) != kqx_ok || name == nullptr) {
        name = "";
        width = 0;
    }
    std::snprintf(prefix, QX_DEBUG_LOG_PREFIX_SIZE, "[%c][%s][%-*s] ", prv_level_letter(level), time_text,
                  static_cast<int>(width), name);
}

static void prv_write_text(const char* text, size_t size);

// The length of a control character at p (0 when there is none): the C0
// controls but tab, line feed and carriage return, DEL, and the C1 controls
// in their UTF-8 form.
static size_t prv_control_length(const unsigned char* p, size_t left) {
    if ((p[0] < 0x20 && p[0] != '\t' && p[0] != '\n' && p[0] != '\r') || p[0] == 0x7F) {
        return 1;
    }
    if (p[0] == 0xC2 && left > 1 && p[1] >= 0x80 && p[1] <= 0x9F) {
        return 2;
    }
    return 0;
}

// Names and texts of packages and applications reach the terminal through the
// log and the print functions: a control character among them (an escape
// sequence in a member's name, say) would act on the terminal, so each is shown
// as \xNN. The text itself when it has none; else its shown form, in storage.
static const char* prv_shown(const char* text, size_t* size, std::string* storage) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < *size && prv_control_length(p + i, *size - i) == 0) {
        ++i;
    }
    if (i == *size) {
        return text;
    }
    storage->assign(text, i);
    while (i < *size) {
        const size_t n = prv_control_length(p + i, *size - i);
        if (n == 0) {
            storage->push_back(text[i++]);
            continue;
        }
        for (size_t k = 0; k < n; ++k) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", p[i + k]);
            storage->append(escaped);
        }
        i += n;
    }
    *size = storage->size();
    return storage->data();
}

static void prv_write_line(uint32_t level, const char* prefix, const char* message) {
    const char* colour = level == kQxDebugLogLevel_Warning ? kQxColourWarning
                         : level == kQxDebugLogLevel_Error ? kQxColourError
                                                           : "";
    std::string storage;
    size_t message_size = std::strlen(message);
    const char* shown = prv_shown(message, &message_size, &storage);
    std::string line;
    line.reserve(std::strlen(prefix) + message_size + 16);
    line.append(colour).append(prefix).append(shown, message_size).append(kQxColourReset).append("\r\n");
    prv_write_text(line.data(), line.size());
}

// Console text, shown as prv_shown says.
static void prv_write_console_text(const char* text, size_t size) {
    std::string storage;
    const char* shown = prv_shown(text, &size, &storage);
    prv_write_text(shown, size);
}

static void prv_write_text(const char* text, size_t size) {
    // "serial_logs" is taken first (once it exists) so the order with other holders
    // of that OS mutex stays as it always was. The outermost log or print call on
    // this thread (depth 1) takes it; a nested call (the OS layer logging a failure
    // of its own while the line is written) already holds it.
    bool take_serial = s_serial_on.load() && s_line_depth == 1;
    // As everywhere, a lock that cannot be taken ends the process.
    if (take_serial && Qx_Vos_MutexLock(&s_serial_mutex, QX_VOS_WAIT_FOREVER) != kqx_ok) {
        QX_Assert_Fatal(kQxSource, __LINE__);
    }
    {
        tQxVosLock guard(&s_line_lock);
        std::fwrite(text, 1, size, stdout);
        std::fflush(stdout);
    }
    if (take_serial && Qx_Vos_MutexUnlock(&s_serial_mutex) != kqx_ok) {
        QX_Assert_Fatal(kQxSource, __LINE__);
    }
}

void Qx_DebugLogV(uint32_t level, const char* format, va_list args) {
    s_line_depth++;
    char prefix[QX_DEBUG_LOG_PREFIX_SIZE];
    bool built = false;
    if (level >= kQxDebugLogLevel_Info) {
        prv_build_prefix(level, prefix);
        built = true;
        va_list copy;
        va_copy(copy, args);
        Qx_Sim_DeviceLogHook(level, prefix, format, copy);
        va_end(copy);
    }
    if (level != kQxDebugLogLevel_Always && level < s_threshold.load(std::memory_order_relaxed)) {
        s_line_depth--;
        return;
    }
    if (!built) {
        prv_build_prefix(level, prefix);
    }
    char stack_message[QX_DEBUG_LOG_MESSAGE_SIZE];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(stack_message, sizeof stack_message, format != nullptr ? format : "", copy);
    va_end(copy);
    if (n < 0) {
        stack_message[0] = '\0';
        prv_write_line(level, prefix, stack_message);
    } else if (static_cast<size_t>(n) < sizeof stack_message) {
        prv_write_line(level, prefix, stack_message);
    } else {
        std::vector<char> long_message(static_cast<size_t>(n) + 1);
        va_copy(copy, args);
        std::vsnprintf(long_message.data(), long_message.size(), format, copy);
        va_end(copy);
        prv_write_line(level, prefix, long_message.data());
    }
    s_line_depth--;
}

void Qx_DebugLog(uint32_t level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Qx_DebugLogV(level, format, args);
    va_end(args);
}

void Qx_DebugLogVa(uint32_t level, const char* format, va_list args) { Qx_DebugLogV(level, format, args); }

void Qx_DebugLog_SetLevel(uint32_t threshold) {
    s_threshold.store(threshold);
    if (threshold <= 99) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Hurray! All norelease *_LOGs enabled of level >= %d!",
                    static_cast<int>(threshold));
    }
}

uint32_t Qx_DebugLog_GetLevel() { return s_threshold.load(); }

eQxStatus Qx_DebugLog_InitSerialMutex() {
    tQxVosLock guard(&s_line_lock);
    if (s_serial_on.load()) {
        return kqx_ok;  // a second call must not re-create a mutex lines may be using
    }
    if (Qx_Vos_MutexCreate(&s_serial_mutex, "serial_logs") != kqx_ok) {
        QX_Assert_Fatal(kQxSource, 323);
    }
    s_serial_on.store(true);
    return kqx_ok;
}

void Qx_DebugLog_Puts(uint8_t level, const char* text) {
    if (text == nullptr) {
        Qx_Print_String("[NULL]\r\n");
        return;
    }
    Qx_DebugLog(level, "%s", text);
}

void Qx_Print_String(const char* text) {
    const char* shown = text != nullptr ? text : "[NULL]";
    s_line_depth++;
    prv_write_console_text(shown, std::strlen(shown));
    s_line_depth--;
}

void Qx_Print_Format(const char* format, ...) {
    s_line_depth++;
    char stack_text[QX_DEBUG_LOG_MESSAGE_SIZE];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(stack_text, sizeof stack_text, format != nullptr ? format : "", args);
    va_end(args);
    if (n > 0 && static_cast<size_t>(n) < sizeof stack_text) {
        prv_write_console_text(stack_text, static_cast<size_t>(n));
    } else if (n > 0) {
        std::vector<char> long_text(static_cast<size_t>(n) + 1);
        va_start(args, format);
        std::vsnprintf(long_text.data(), long_text.size(), format, args);
        va_end(args);
        prv_write_console_text(long_text.data(), static_cast<size_t>(n));
    }
    s_line_depth--;
}

void Qx_Print_Int(const char* label, int32_t value, bool is_unsigned) {
    char digits[12];
    Qx_Print_String(label);
    if (Qxutil_String_FromInt(value, digits, sizeof digits, 10, !is_unsigned, false) != nullptr) {
        Qx_Print_String(digits);
    }
}

void Qx_Print_Hex(const char* label, uint32_t value, uint8_t width) {
    char digits[256];
    uint32_t size = width > 0 ? 2u * width + 1u : 9u;
    if (size > sizeof digits - 1) {
        size = sizeof digits - 1;
    }
    Qx_Print_String(label);
    if (Qxutil_String_FromInt(static_cast<int32_t>(value), digits, static_cast<uint8_t>(size), 16, false, width > 0) !=
        nullptr) {
        Qx_Print_String(digits);
    }
}

void Qx_Print_Float(const char* label, uint32_t decimals, float value) {
    Qx_Print_String(label);
    int32_t integer = static_cast<int32_t>(value);
    if (value < 0.0f && integer == 0) {
        Qx_Print_String("-");
    }
    Qx_Print_Int("", integer, false);
    Qx_Print_String(".");
    float fraction = value - static_cast<float>(integer);
    if (fraction < 0.0f) {
        fraction = -fraction;
    }
    uint32_t shown = decimals > 10 ? 10 : decimals;
    char digits[11];
    for (uint32_t i = 0; i < shown; i++) {
        fraction *= 10.0f;
        int digit = static_cast<int>(fraction);
        if (digit > 9) {
            digit = 9;
        }
        digits[i] = static_cast<char>('0' + digit);
        fraction -= static_cast<float>(digit);
    }
    digits[shown] = '\0';
    Qx_Print_String(digits);
}

void Qx_Print_LineEnd() { Qx_Print_String("\r\n"); }

void Qx_Print_HexBytes(const uint8_t* bytes, uint16_t count) {
    if (bytes == nullptr) {
        return;
    }
    char hex[3];
    for (uint16_t i = 0; i < count; i++) {
        Qxutil_String_FromInt(bytes[i], hex, sizeof hex, 16, false, true);
        Qx_Print_String(" ");
        Qx_Print_String(hex);
        if (i % 16 == 15 || i + 1 == count) {
            Qx_Print_String("\n");
        }
    }
}

void Qx_Print_HexDump(uint64_t address_shown, const uint8_t* bytes, uint64_t count) {
    if (bytes == nullptr) {
        return;
    }
    // Each row is put together first and written whole, as every console line is.
    for (uint64_t row = 0; row < count; row += 16) {
        char line[96];
        size_t used = static_cast<size_t>(
            std::snprintf(line, sizeof line, "%08lX ", static_cast<unsigned long>(address_shown + row)));
        for (uint64_t i = row; i < row + 16; i++) {
            if (i < count) {
                used += static_cast<size_t>(std::snprintf(line + used, sizeof line - used, "%02X ", bytes[i]));
            } else {
                used += static_cast<size_t>(std::snprintf(line + used, sizeof line - used, "   "));
            }
        }
        line[used++] = '\t';
        for (uint64_t i = row; i < row + 16 && i < count; i++) {
            line[used++] = static_cast<char>(bytes[i] >= 32 && bytes[i] <= 126 ? bytes[i] : '.');
        }
        line[used++] = '\r';
        line[used++] = '\n';
        line[used] = '\0';
        Qx_Print_String(line);
    }
}

static std::atomic<tQxAssertSink> s_assert_sink{nullptr};

void Qx_DebugLog_SetAssertSink(tQxAssertSink sink) { s_assert_sink = sink; }

static void prv_stderr_line(const char* line) {
    std::fputs(line, stderr);
    std::fputs("\r\n", stderr);
    std::fflush(stderr);
}

// One assertion line through the sink, or to standard error when none is
// installed. With a sink installed, a fatal line goes to standard error as well
// when an installed sink (the UI library's) sends it to the host system log, that
// is when standard error is not a terminal (CI, a pipe, a death test): nobody
// watching the process would see why it ended.
static void prv_vsink(bool fatal, const char* format, va_list args) {
    char line[QX_ASSERT_LINE_SIZE];
    std::vsnprintf(line, sizeof line, format, args);
    tQxAssertSink sink = s_assert_sink.load();
    if (sink == nullptr) {
        prv_stderr_line(line);
        return;
    }
    sink(line);
    if (fatal && !isatty(STDERR_FILENO)) {
        prv_stderr_line(line);
    }
}

static void prv_sink(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void prv_sink(const char* format, ...) {
    va_list args;
    va_start(args, format);
    prv_vsink(false, format, args);
    va_end(args);
}

static void prv_fatal_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void prv_fatal_line(const char* format, ...) {
    va_list args;
    va_start(args, format);
    prv_vsink(true, format, args);
    va_end(args);
}

void QX_Assert_Fatal(const char* file, uint32_t line, const char* func, const char* msg, uint32_t lr) {
    std::fflush(stdout);
    prv_fatal_line("Calling QX_Assert_Fatal:");
    prv_fatal_line("  file: %s", file);
    prv_fatal_line("  line: %d", static_cast<int>(line));
    prv_fatal_line("  func: %s", func);
    prv_fatal_line("  msg : %s", msg);
    prv_fatal_line("  LR  : 0x%08x", lr);
    std::abort();
}

void QX_Assert_FatalEx(const char* file, uint32_t line, const char* func, const char* msg, uint32_t lr,
                       uint32_t extra) {
    QX_Assert_Fatal(file, line, func, msg, lr);
}

int32_t ASSERT_Log(uint32_t type, uintptr_t func_addr, const char* file, uint32_t line, const char* func,
                   const char* expr) {
    prv_sink("ASSERT_Log: Type: %d func_addr: 0x%08x lr: 0x%08x, file: %s, line: %d, func: %s, expr: %s",
             static_cast<int>(type), static_cast<uint32_t>(func_addr), 0u, file, static_cast<int>(line), func, expr);
    return 0;
}

int32_t ASSERT_Log_Data(uint32_t type, uintptr_t func_addr, const char* file, uint32_t line, const char* func,
                        const char* expr, const uint8_t* bytes, uint32_t count) {
    ASSERT_Log(type, func_addr, file, line, func, expr);
    if (bytes != nullptr && count > 0) {
        prv_sink("data: ");
        for (uint32_t i = 0; i < count; i++) {
            prv_sink("%hhu", static_cast<unsigned int>(bytes[i]));
        }
    }
    return 0;
}

void ASSERT_Log_LowPriority(uint32_t type, uintptr_t func_addr) {
    prv_sink("ASSERT_Log_LowPriority: Type: %d func_addr: 0x%08x", static_cast<int>(type),
             static_cast<uint32_t>(func_addr));
}

void ASSERT_Log_Brief(uint32_t type, uintptr_t func_addr) {
    prv_sink("ASSERT_Log: Type: %d func_addr: 0x%08x", static_cast<int>(type), static_cast<uint32_t>(func_addr));
}

void ASSERT_Print(const char* file, uint32_t line, const char* func, const char* msg) {
    prv_sink("ASSERT: %s:%d", file, static_cast<int>(line));
    if (func != nullptr) {
        prv_sink(" func: %s", func);
    }
    if (msg != nullptr) {
        prv_sink(" msg:  %s", msg);
    }
}

void Qx_Voice_Dep_AssertFatal(const char* file, int32_t line) {
    Qx_Print_Format("\xF0\x9F\x92\xA3 ASSERT %s:%d\n", file, static_cast<int>(line));
    __assert_fail("0", "qx_libs/fw-voice/tests/fakes/fake_qx_voice_dep_assert", 14, "Qx_Voice_Dep_AssertFatal");
}
