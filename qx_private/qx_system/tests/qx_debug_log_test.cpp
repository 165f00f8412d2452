#include "qx_private/qx_system/qx_debug_log.h"

#include <gtest/gtest.h>

#include <syslog.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "source/pelu/libpelu/pelulib/pelu_log.h"

namespace {

// 2024-03-05T14:07:09.042Z
constexpr time_t kFixedSeconds = 1709647629;
constexpr long kFixedNanos = 42 * 1000000L + 999999L;  // milliseconds are truncated, not rounded

void prv_fixed_clock(struct timespec* out) {
    out->tv_sec = kFixedSeconds;
    out->tv_nsec = kFixedNanos;
}

std::string prv_stdout(const std::function<void()>& f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

class DebugLog : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetTimeSource(prv_fixed_clock);
        saved_level_ = Qx_DebugLog_GetLevel();
    }
    void TearDown() override {
        prv_stdout([&] { Qx_DebugLog_SetLevel(saved_level_); });
        Qx_Vos_SetTimeSource(nullptr);
    }
    uint32_t saved_level_ = 10;
};

}  // namespace

TEST_F(DebugLog, WarningLineIsByteExact) {
    std::string out = prv_stdout([] { Qx_DebugLog(kQxDebugLogLevel_Warning, "disk %d%% full", 93); });
    EXPECT_EQ(out, "\x1b[1;33m[W][2024-03-05T14:07:09.042Z][] disk 93% full\x1b[0m\r\n");
}

// A name from a package or a text from an application never drives the
// terminal: its control characters are shown escaped, in log lines and in
// printed text alike; tabs, line ends and other UTF-8 text stay as they are.
TEST_F(DebugLog, ControlCharactersOfTextsAreShownEscaped) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"a\x1b[31mred", "a\\x1b[31mred"},
        {"bell\x07 del\x7f", "bell\\x07 del\\x7f"},
        {"tab\tline\r\n", "tab\tline\r\n"},
        {"22 \xc2\xb0"
         "C, K\xc3\xa4"
         "se",
         "22 \xc2\xb0"
         "C, K\xc3\xa4"
         "se"},
        {"c1 \xc2\x9b"
         "2J",
         "c1 \\xc2\\x9b2J"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(prv_stdout([&] { Qx_DebugLog(kQxDebugLogLevel_Warning, "name %s", c.text); }),
                  std::string("\x1b[1;33m[W][2024-03-05T14:07:09.042Z][] name ") + c.shown + "\x1b[0m\r\n");
        EXPECT_EQ(prv_stdout([&] { Qx_Print_String(c.text); }), c.shown);
        EXPECT_EQ(prv_stdout([&] { Qx_Print_Format("<%s>", c.text); }), std::string("<") + c.shown + ">");
    }
}

TEST_F(DebugLog, LetterAndColourFollowLevel) {
    struct {
        uint32_t level;
        const char* expected;
    } cases[] = {
        {kQxDebugLogLevel_Debug, "[D][2024-03-05T14:07:09.042Z][] m\x1b[0m\r\n"},
        {kQxDebugLogLevel_Info, "[I][2024-03-05T14:07:09.042Z][] m\x1b[0m\r\n"},
        {kQxDebugLogLevel_Error, "\x1b[1;31m[E][2024-03-05T14:07:09.042Z][] m\x1b[0m\r\n"},
        {kQxDebugLogLevel_Always, "[A][2024-03-05T14:07:09.042Z][] m\x1b[0m\r\n"},
        {55, "[?][2024-03-05T14:07:09.042Z][] m\x1b[0m\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(prv_stdout([&] { Qx_DebugLog(c.level, "m"); }), c.expected) << c.level;
    }
}

TEST_F(DebugLog, ThresholdFiltersButAlwaysPrints) {
    prv_stdout([] { Qx_DebugLog_SetLevel(10); });
    struct {
        uint32_t level;
        bool printed;
    } cases[] = {{0, false}, {9, false}, {10, true}, {20, true}, {30, true}, {40, true}, {100, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(!prv_stdout([&] { Qx_DebugLog(c.level, "x"); }).empty(), c.printed) << c.level;
    }
    EXPECT_EQ(prv_stdout([] { Qx_DebugLog_SetLevel(200); }), "");
    EXPECT_EQ(prv_stdout([] { Qx_DebugLog(kQxDebugLogLevel_Error, "x"); }), "");
    EXPECT_NE(prv_stdout([] { Qx_DebugLog(kQxDebugLogLevel_Always, "x"); }), "");
}

TEST_F(DebugLog, SetLevelAnnouncesLowThresholdsOnly) {
    EXPECT_EQ(prv_stdout([] { Qx_DebugLog_SetLevel(0); }),
              "[D][2024-03-05T14:07:09.042Z][] Hurray! All norelease *_LOGs enabled of level >= 0!\x1b[0m\r\n");
    EXPECT_EQ(Qx_DebugLog_GetLevel(), 0u);
    // Announced at level 10, which a threshold of 50 hides.
    EXPECT_EQ(prv_stdout([] { Qx_DebugLog_SetLevel(50); }), "");
    EXPECT_EQ(prv_stdout([] { Qx_DebugLog_SetLevel(150); }), "");
    EXPECT_EQ(Qx_DebugLog_GetLevel(), 150u);
}

TEST_F(DebugLog, LongMessageIsNotCut) {
    std::string message(3000, 'q');
    std::string out = prv_stdout([&] { Qx_DebugLog(kQxDebugLogLevel_Info, "%s|", message.c_str()); });
    EXPECT_NE(out.find(message + "|\x1b[0m\r\n"), std::string::npos);
}

TEST_F(DebugLog, PutsOfNullPrintsMarkerAtAnyLevel) {
    prv_stdout([] { Qx_DebugLog_SetLevel(200); });
    EXPECT_EQ(prv_stdout([] { Qx_DebugLog_Puts(0, nullptr); }), "[NULL]\r\n");
    EXPECT_EQ(prv_stdout([] { Qx_DebugLog_Puts(0, "hidden"); }), "");
    EXPECT_EQ(prv_stdout([] { Qx_DebugLog_Puts(100, "50% shown"); }),
              "[A][2024-03-05T14:07:09.042Z][] 50% shown\x1b[0m\r\n");
}

// Lines of many threads must come out whole, each on its own, with or without
// the "serial_logs" mutex.
static void prv_check_lines_whole(bool serial) {
    if (serial) {
        ASSERT_EQ(Qx_DebugLog_InitSerialMutex(), kqx_ok);
        ASSERT_EQ(Qx_DebugLog_InitSerialMutex(), kqx_ok);  // a second call changes nothing
    }
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    std::string out = prv_stdout([&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; t++) {
            threads.emplace_back([t] {
                std::string body(150, static_cast<char>('a' + t));
                for (int i = 0; i < kLines; i++) {
                    Qx_DebugLog(kQxDebugLogLevel_Warning, "%d:%s", t, body.c_str());
                }
            });
        }
        for (auto& th : threads) {
            th.join();
        }
    });
    std::regex line_re("\x1b\\[1;33m\\[W\\]\\[2024-03-05T14:07:09\\.042Z\\]\\[\\] ([0-7]):([a-h]{150})\x1b\\[0m\r");
    std::istringstream lines(out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, line_re)) << "mixed line: " << line;
        EXPECT_EQ(m[2].str(), std::string(150, static_cast<char>('a' + std::stoi(m[1].str()))));
        count++;
    }
    EXPECT_EQ(count, kThreads * kLines);
}

TEST_F(DebugLog, LinesOfThreadsNeverInterleave) { prv_check_lines_whole(false); }

TEST_F(DebugLog, LinesStayWholeUnderSerialMutex) { prv_check_lines_whole(true); }

TEST(PrintHelpers, WriteTheirTexts) {
    const uint8_t seventeen[17] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                   0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0xAB, 0xFF};
    const uint8_t five[5] = {'H', 'i', 0x00, 0x7F, '~'};
    struct {
        const char* name;
        std::function<void()> call;
        const char* expected;
    } cases[] = {
        {"hex width 2", [] { Qx_Print_Hex("v=", 0xAB, 2); }, "v=00AB"},
        {"hex width 0", [] { Qx_Print_Hex("v=", 0xAB, 0); }, "v=AB"},
        {"hex full word", [] { Qx_Print_Hex("", 0xDEADBEEF, 0); }, "DEADBEEF"},
        {"int signed", [] { Qx_Print_Int("n=", -42, false); }, "n=-42"},
        {"int unsigned", [] { Qx_Print_Int("n=", -1, true); }, "n=4294967295"},
        {"string null", [] { Qx_Print_String(nullptr); }, "[NULL]"},
        {"float small negative", [] { Qx_Print_Float("f=", 2, -0.5f); }, "f=-0.50"},
        {"float keeps leading zeros", [] { Qx_Print_Float(nullptr, 3, 12.0625f); }, "[NULL]12.062"},
        {"float truncates", [] { Qx_Print_Float("", 1, -3.99f); }, "-3.9"},
        {"line end", [] { Qx_Print_LineEnd(); }, "\r\n"},
        {"format as it stands", [] { Qx_Print_Format("%s:%u:  oops\r\n", "src", 7u); }, "src:7:  oops\r\n"},
        {"format without line end", [] { Qx_Print_Format("%d%%", 50); }, "50%"},
        {"format empty", [] { Qx_Print_Format("%s", ""); }, ""},
        {"hex bytes 17", [&] { Qx_Print_HexBytes(seventeen, 17); },
         " 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E AB\n FF\n"},
        {"hex bytes none", [&] { Qx_Print_HexBytes(seventeen, 0); }, ""},
        {"hex dump 5", [&] { Qx_Print_HexDump(0x1000, five, 5); },
         "00001000 48 69 00 7F 7E                                  \tHi..~\r\n"},
        {"hex dump none", [&] { Qx_Print_HexDump(0, five, 0); }, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(prv_stdout(c.call), c.expected) << c.name;
    }
}

TEST(PrintHelpers, LongFormattedTextIsNotCut) {
    const std::string body(2000, 'x');
    EXPECT_EQ(prv_stdout([&] { Qx_Print_Format("<%s>\n", body.c_str()); }), "<" + body + ">\n");
}

// Printed lines share standard output with log lines of other threads: neither
// may split the other.
TEST_F(DebugLog, PrintedLinesAndLogLinesNeverInterleave) {
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    std::string out = prv_stdout([&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; t++) {
            threads.emplace_back([t] {
                std::string body(150, static_cast<char>('a' + t));
                for (int i = 0; i < kLines; i++) {
                    if (t % 2 == 0) {
                        Qx_Print_Format("%d:%s\r\n", t, body.c_str());
                    } else {
                        Qx_DebugLog(kQxDebugLogLevel_Warning, "%d:%s", t, body.c_str());
                    }
                }
            });
        }
        for (auto& th : threads) {
            th.join();
        }
    });
    std::regex line_re(
        "(?:\x1b\\[1;33m\\[W\\]\\[2024-03-05T14:07:09\\.042Z\\]\\[\\] )?([0-7]):([a-h]{150})(?:\x1b\\[0m)?\r");
    std::istringstream lines(out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, line_re)) << "mixed line: " << line;
        const int t = std::stoi(m[1].str());
        EXPECT_EQ(m[2].str(), std::string(150, static_cast<char>('a' + t)));
        EXPECT_EQ(line.rfind("\x1b", 0) == 0, t % 2 == 1) << "a printed line has no prefix: " << line;
        count++;
    }
    EXPECT_EQ(count, kThreads * kLines);
}

TEST(PrintHelpers, HexDumpAdvancesAddressPerRow) {
    uint8_t bytes[20];
    for (int i = 0; i < 20; i++) {
        bytes[i] = static_cast<uint8_t>('A' + i);
    }
    std::string out = prv_stdout([&] { Qx_Print_HexDump(0xFFF0, bytes, 20); });
    EXPECT_EQ(out.substr(0, 9), "0000FFF0 ");
    size_t second = out.find("\r\n") + 2;
    EXPECT_EQ(out.substr(second, 9), "00010000 ");
    EXPECT_NE(out.find("\tABCDEFGHIJKLMNOP\r\n"), std::string::npos);
    EXPECT_NE(out.find("\tQRST\r\n"), std::string::npos);
}

TEST(FatalAssert, PrintsItsLinesToStandardErrorAndAborts) {
    // An exit with some status would also count as a death; the process must abort.
    EXPECT_EXIT(QX_Assert_Fatal("qx_private/qx_util/qxutil_cache", 42, "Qxutil_Cache_Insert", "full", 0x1234),
                testing::KilledBySignal(SIGABRT),
                "Calling QX_Assert_Fatal:\r\n  file: qx_private/qx_util/qxutil_cache\r\n  line: 42\r\n"
                "  func: Qxutil_Cache_Insert\r\n  msg : full\r\n  LR  : 0x00001234\r\n");
}

// The host system log as these tests see it: while QX_TEST_SYSLOG names a file,
// every line handed to syslog is appended there instead.
extern "C" void __wrap_syslog(int priority, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const char* path = std::getenv("QX_TEST_SYSLOG");
    if (path == nullptr) {
        vsyslog(priority, format, args);
    } else if (FILE* f = std::fopen(path, "a")) {
        std::vfprintf(f, format, args);
        std::fputc('\n', f);
        std::fclose(f);
    }
    va_end(args);
}

TEST(FatalAssert, LinesStillReachTheSystemLog) {
    // The UI library's sink, as start-up installs it.
    Qx_DebugLog_SetAssertSink([](const char* line) { pelu_log("%s", line); });
    // The death test's child runs this body again in a working folder of its own,
    // so it keeps the file its parent named.
    if (std::getenv("QX_TEST_SYSLOG") == nullptr) {
        setenv("QX_TEST_SYSLOG", (std::filesystem::current_path() / "syslog.txt").c_str(), 1);
    }
    const std::string path = std::getenv("QX_TEST_SYSLOG");
    EXPECT_EXIT(QX_Assert_Fatal("qx_private/somewhere", 7, "fn", "m", 0x10), testing::KilledBySignal(SIGABRT),
                "line: 7");
    unsetenv("QX_TEST_SYSLOG");
    std::ifstream in(path);
    std::stringstream logged;
    logged << in.rdbuf();
    EXPECT_EQ(logged.str(),
              "Calling QX_Assert_Fatal:\n  file: qx_private/somewhere\n  line: 7\n  func: fn\n  msg : m\n"
              "  LR  : 0x00000010\n");
}

TEST(FatalAssert, AbsentTextsPrintAsNull) {
    EXPECT_DEATH(QX_FATAL_AT("qx_private/somewhere", 7),
                 "  file: qx_private/somewhere\r\n  line: 7\r\n  func: \\(null\\)\r\n  msg : \\(null\\)\r\n"
                 "  LR  : 0x00000000");
    EXPECT_DEATH(QX_Assert_FatalEx("f.cpp", 9, "fn", "m", 1, 99), "  line: 9\r\n  func: fn\r\n  msg : m\r\n");
}

TEST(FatalAssert, CheckPassesWhenConditionHolds) {
    QX_CHECK_AT(1 + 1 == 2, "qx_private/somewhere", 1);
    EXPECT_DEATH(QX_CHECK_AT(1 + 1 == 3, "qx_private/somewhere", 3), "  line: 3");
}
