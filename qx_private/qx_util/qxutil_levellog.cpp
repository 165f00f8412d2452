/*
 * Gives the voice layer its output and stop hooks: a levelled printf, assertion entries that end
 * in one fatal call, a debugger trap and a hex dump. The logger and the dump build each line in a
 * stack buffer, then hand it over whole in a single print call. The functions share no state.
 */
#include "qx_private/qx_util/qxutil_levellog.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>

#include "qx_private/qx_system/qx_debug_log.h"

// The voice layer logs only what matters on a device: errors and the always
// level. This cut-off is fixed and independent of the debug log's threshold.
constexpr uint32_t kLevelLogCutoff = 40;
constexpr uint32_t kLevelLogMax = 100;

static const char* prv_level_name(uint32_t level) {
    switch (level) {
        case 0: return "Verbose";
        case 10: return "Debug";
        case 20: return "Info";
        case 30: return "Warning";
        case 40: return "Error";
        case 100: return "Always";
        default: return nullptr;
    }
}

void Qxutil_LevelLog(uint32_t level, const char* format, ...) {
    if (level < kLevelLogCutoff || level > kLevelLogMax) {
        return;
    }
    const char* name = prv_level_name(level);
    char message[512];
    va_list args;
    va_start(args, format);
    // Text beyond 511 characters is cut, and a null format gives an empty message.
    std::vsnprintf(message, sizeof message, format != nullptr ? format : "", args);
    va_end(args);
    // One write per line, through the console's print path, so no other thread's
    // line lands inside it.
    if (level == kLevelLogMax) {
        Qx_Print_Format("[%-8s] %s\n", name, message);
    } else {
        // Level 40 prints as "[E]:  text"; a level without a name, such as 50, gets the letter U.
        Qx_Print_Format("[%c]:  %s\n", name != nullptr ? name[0] : 'U', message);
    }
}

// Declared noreturn, so the fatal call must not come back.
void Qx_Voice_Dep_AssertShim(const char* file, int32_t line, uint32_t value) {
    (void)value;
    Qx_Voice_Dep_AssertFatal(file, line);
}

void Qx_Voice_Dep_Assert(const char* file, int32_t line, uint32_t value) { Qx_Voice_Dep_AssertShim(file, line, value); }

void Qxutil_DebugTrap() { raise(SIGTRAP); }

void Qxutil_HexDump(const uint8_t* bytes, size_t length) {
    constexpr size_t kPerLine = 8;
    for (size_t offset = 0; offset < length; offset += kPerLine) {
        // Even a 16-digit offset fits: 20 characters of prefix, 24 of hex, 8 of text, newline and
        // terminator make 54 of 64 bytes.
        char line[64];
        size_t used = static_cast<size_t>(std::snprintf(line, sizeof line, "0x%06zx: ", offset));
        size_t n = length - offset < kPerLine ? length - offset : kPerLine;
        // Missing bytes become three blanks to keep the text column aligned: with length 10 the
        // second line has 2 bytes and 6 blank cells.
        for (size_t i = 0; i < kPerLine; ++i) {
            used +=
                static_cast<size_t>(i < n ? std::snprintf(line + used, sizeof line - used, "%02x ", bytes[offset + i])
                                          : std::snprintf(line + used, sizeof line - used, "   "));
        }
        for (size_t i = 0; i < n; ++i) {
            uint8_t c = bytes[offset + i];
            line[used++] = static_cast<char>(c >= 32 && c < 127 ? c : '.');
        }
        line[used++] = '\n';
        line[used] = '\0';
        Qx_Print_String(line);
    }
}
