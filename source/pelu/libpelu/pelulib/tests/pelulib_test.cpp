// The support library: error lines, calendar, hash, pixel rows, mutexes and the
// checked copies with their reports.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "source/pelu/libpelu/pelulib/pelu_error.h"
#include "source/pelu/libpelu/pelulib/pelu_hash.h"
#include "source/pelu/libpelu/pelulib/pelu_math.h"
#include "source/pelu/libpelu/pelulib/pelu_pixel.h"
#include "source/pelu/libpelu/pelulib/pelu_profiler.h"
#include "source/pelu/libpelu/pelulib/pelu_thread.h"
#include "source/pelu/libpelu/pelulib/pelu_time.h"
#include "source/pelu/libpelu/pelulib/strlcat.h"
#include "tests/support/qx_test_syslog.h"

namespace {

using Lines = std::vector<std::string>;

// ---- error lines ----

TEST(PeluReportError, EachCombinationHasItsLine) {
    struct Case {
        const char* message;
        const char* text;
        const char* where;
        const char* line;
    };
    // A null message, text or place drops out together with its own space, quotes or "in", so no
    // row has a gap or a trailing blank.
    const Case cases[] = {
        {"Bad value", "abc", "load", "PELU: x.c:12: Error 7 Bad value 'abc' in load"},
        {"Bad value", "abc", nullptr, "PELU: x.c:12: Error 7 Bad value 'abc'"},
        {"Bad value", nullptr, "load", "PELU: x.c:12: Error 7 Bad value in load"},
        {"Bad value", nullptr, nullptr, "PELU: x.c:12: Error 7 Bad value"},
        {nullptr, "abc", nullptr, "PELU: x.c:12: Error 7 'abc'"},
        {nullptr, nullptr, "load", "PELU: x.c:12: Error 7 in load"},
        {nullptr, nullptr, nullptr, "PELU: x.c:12: Error 7"},
    };
    for (const Case& c : cases) {
        int32_t result = 0;
        // The last argument, 99, is the result the caller wants back; the error number 7 appears
        // just in the line. This lets a caller report and return in one expression.
        Lines lines =
            QxTestSyslog_During([&] { result = pelu_report_error("x.c", 12, 7, c.message, c.text, c.where, 99); });
        EXPECT_EQ(result, 99);
        EXPECT_EQ(lines, Lines{c.line});
    }
}

// How much is dropped depends on the path: "../../source/pelu/a.c" keeps "source", while a path
// that starts with "source/" loses it and one that starts with "qx_private/" stays whole. The
// strlcat tests below expect their file name in this shortened form.
TEST(PeluReportError, FileLosesOnlyTheLeadingFolders) {
    struct Case {
        const char* file;
        const char* shown;
    };
    const Case cases[] = {
        {"../../source/pelu/a.c", "source/pelu/a.c"},
        {"source/pelu/libpelu/pelulib/strlcat", "pelu/libpelu/pelulib/strlcat"},
        {"qx_private/qx_gui/qx_gui_glue_galem_common", "qx_private/qx_gui/qx_gui_glue_galem_common"},
        {"..\\src\\lib\\b.c", "lib\\b.c"},
        {"a.c", "a.c"},
    };
    for (const Case& c : cases) {
        Lines lines = QxTestSyslog_During([&] { pelu_report_error(c.file, 3, 22, nullptr, nullptr, nullptr, 0); });
        EXPECT_EQ(lines, Lines{std::string("PELU: ") + c.shown + ":3: Error 22"}) << c.file;
    }
}

TEST(PeluReportError, NoFileWritesNothingAndGives22) {
    int32_t result = 0;
    // The 0 passed last is not handed back here: a missing file name replaces the caller's result
    // with 22.
    Lines lines = QxTestSyslog_During([&] { result = pelu_report_error(nullptr, 3, 7, "m", nullptr, nullptr, 0); });
    EXPECT_EQ(result, 22);
    EXPECT_TRUE(lines.empty());
}

// ---- calendar ----

TEST(PeluGmtime, CalendarFieldsAtTheEdges) {
    struct Case {
        int64_t seconds;
        int year, mon, mday, hour, min, sec, wday, yday;
    };
    // Years count from 1900 and months from 0, so 2000-02-29 reads 100, 1, 29. The rows sit where
    // a cycle step could go one too far: the first second accepted, the leap day of a 400th year,
    // both sides of the end of February 2100, and the last day of a leap year.
    const Case cases[] = {
        {0, 70, 0, 1, 0, 0, 0, 4, 0},                  // 1970-01-01, a Thursday
        {-62135596800, -1899, 0, 1, 0, 0, 0, 1, 0},    // 0001-01-01, a Monday
        {951782400, 100, 1, 29, 0, 0, 0, 2, 59},       // 2000-02-29: a leap 400th year
        {4107542399, 200, 1, 28, 23, 59, 59, 0, 58},   // 2100-02-28 23:59:59: 2100 is not leap
        {4107542400, 200, 2, 1, 0, 0, 0, 1, 59},       // and the next day is 1 March
        {978307199, 100, 11, 31, 23, 59, 59, 0, 365},  // 2000-12-31, day 366 of a leap year
        {-1, 69, 11, 31, 23, 59, 59, 3, 364},          // 1969-12-31 23:59:59
    };
    for (const Case& c : cases) {
        struct tm tm;
        // The nonzero fill shows that the function clears the whole struct: without that,
        // tm_isdst, tm_gmtoff and tm_zone would keep the pattern and fail the last three checks.
        memset(&tm, 0x5A, sizeof tm);
        ASSERT_EQ(pelu_gmtime_r(&c.seconds, &tm), &tm) << c.seconds;
        EXPECT_EQ(tm.tm_year, c.year) << c.seconds;
        EXPECT_EQ(tm.tm_mon, c.mon) << c.seconds;
        EXPECT_EQ(tm.tm_mday, c.mday) << c.seconds;
        EXPECT_EQ(tm.tm_hour, c.hour) << c.seconds;
        EXPECT_EQ(tm.tm_min, c.min) << c.seconds;
        EXPECT_EQ(tm.tm_sec, c.sec) << c.seconds;
        EXPECT_EQ(tm.tm_wday, c.wday) << c.seconds;
        EXPECT_EQ(tm.tm_yday, c.yday) << c.seconds;
        EXPECT_EQ(tm.tm_isdst, 0);
        EXPECT_EQ(tm.tm_gmtoff, 0);
        EXPECT_EQ(tm.tm_zone, nullptr);
    }
}

TEST(PeluGmtime, BeforeYearOneAndNullArgumentsAreRefused) {
    struct tm tm;
    // One second before the earliest time accepted, which is the second row of the table above.
    const int64_t too_early = -62135596801;
    const int64_t zero = 0;
    // These reports arrive on standard output, unlike the lines of pelu_report_error, which the
    // tests collect from the system log.
    testing::internal::CaptureStdout();
    EXPECT_EQ(pelu_gmtime_r(&too_early, &tm), nullptr);
    EXPECT_EQ(pelu_gmtime_r(nullptr, &tm), nullptr);
    EXPECT_EQ(pelu_gmtime_r(&zero, nullptr), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    // The match stops at the colon because the number after it comes from __LINE__ and moves with
    // each edit of pelu_time.cpp.
    EXPECT_NE(out.find("[pelu_gmtime_r:"), std::string::npos) << out;
    EXPECT_NE(out.find("] PELU error = 22\r\n"), std::string::npos) << out;
}

// ---- hash ----

TEST(PeluHash, BytesAreSignedAndWrap) {
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t hash;
    };
    // Each step multiplies by 131 and adds the next byte as a signed value: 0xFF, 0x01 gives -1 *
    // 131 + 1 = -130. In the last row 28786234585 mod 2^32 is 3016430809, which reads as
    // -1278536487 in an int32_t.
    const Case cases[] = {
        {{0x80}, -128},
        {{'a'}, 97},
        {{'a', 'b'}, 97 * 131 + 98},
        {{0xFF, 0x01}, -1 * 131 + 1},
        // 'a' x 5: 97 * (131^4 + 131^3 + 131^2 + 131 + 1) = 28786234585 mod 2^32.
        {{'a', 'a', 'a', 'a', 'a'}, static_cast<int32_t>(28786234585ull & 0xFFFFFFFFull)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pelu_hash(c.bytes.data(), static_cast<int64_t>(c.bytes.size())), c.hash);
        uint32_t h = 0;
        // Feeding the bytes one by one must give the same hash as the single call. The cast to
        // int8_t keeps bytes from 0x80 up negative, as the single call treats them.
        pelu_hash_init(&h, 0);
        for (uint8_t b : c.bytes) {
            pelu_hash_add(&h, static_cast<int8_t>(b));
        }
        EXPECT_EQ(pelu_hash_get(&h), c.hash);
    }
    // A null pointer gives 0 even with a length of 4, and so does a length of zero or less.
    EXPECT_EQ(pelu_hash(nullptr, 4), 0);
    EXPECT_EQ(pelu_hash("abc", 0), 0);
    EXPECT_EQ(pelu_hash("abc", -1), 0);
}

// ---- pixel rows ----

TEST(PeluRowLayout, StrideIsPaddedToFourUnlessTheFormatSaysOtherwise) {
    struct Case {
        uint32_t format;
        int32_t width, a, b;
        int32_t first, second, stride;
    };
    // The two pads are added to the width separately: width 5 with pads 2 and 1 gives 7 and 6. The
    // stride follows the first, 7 * 4 = 28 bytes. Sizes below one byte round up before the
    // padding: 3 pixels of 4 bits are 12 bits, so 2 bytes, then 4.
    const Case cases[] = {
        {0x00100565, 3, 0, 0, 3, 3, 8},   // 16 bpp: 6 bytes -> 8
        {0x30100565, 3, 0, 0, 3, 3, 6},   // unpadded: 6
        {0x10100565, 3, 0, 0, 3, 3, 6},   // bit 28 alone is enough
        {0x20100565, 3, 0, 0, 3, 3, 6},   // and bit 29 alone
        {0x00208888, 5, 2, 1, 7, 6, 28},  // 32 bpp, the pad widens the row
        {0x00180888, 3, 0, 0, 3, 3, 12},  // 24 bpp: 9 bytes -> 12
        {0x00040004, 3, 0, 0, 3, 3, 4},   // 4 bpp: 1.5 bytes -> 2 -> 4
        {0x30040004, 3, 0, 0, 3, 3, 2},   // unpadded 4 bpp rounds up to whole bytes
        {0x00080008, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that each output is written, even in the row where all three
        // results are 0.
        int32_t first = -1;
        int32_t second = -1;
        int32_t stride = -1;
        pelu_row_layout(c.format, c.width, c.a, c.b, &first, &second, &stride);
        EXPECT_EQ(first, c.first) << std::hex << c.format;
        EXPECT_EQ(second, c.second) << std::hex << c.format;
        EXPECT_EQ(stride, c.stride) << std::hex << c.format;
    }
    pelu_row_layout(0x00100565, 3, 0, 0, nullptr, nullptr, nullptr);  // outputs are optional
}

TEST(PeluRowAlignment, SixteenPixelsOfTheKnownFormats) {
    struct Case {
        uint32_t format;
        uint32_t bytes;
    };
    // The expected value is the size of 16 pixels: 16 * 2 = 32 bytes at 16 bits, 8 bytes at 4
    // bits. The 24-bit and the zero format get 4 instead, so a format that falls out of the known
    // set shows up here.
    const Case cases[] = {
        {0x00040004, 8},  {0x00080008, 16}, {0x00082000, 16}, {0x00082222, 16}, {0x01082222, 16},
        {0x00100565, 32}, {0x00104000, 32}, {0x00104444, 32}, {0x01100565, 32}, {0x01104444, 32},
        {0x00208000, 64}, {0x00208888, 64}, {0x01208888, 64}, {0x30100565, 32},  // the padding bits are not part of the identity
        {0x00180888, 4},                                                         // 24-bit formats keep the default
        {0x00000000, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pelu_row_alignment(c.format), c.bytes) << std::hex << c.format;
    }
}

// ---- mutexes and threads ----

TEST(PeluThreadMutex, TryOnAHeldMutexIsBusyWithoutAReport) {
    PELUthreadMutex mutex;
    ASSERT_EQ(create_thread_mutex(&mutex), 0);
    ASSERT_EQ(lock_thread_mutex(&mutex, PELU_MUTEX_LOCK), 0);
    int32_t busy = 0;
    // Reports go to standard output, so an empty capture proves that the busy answer went round
    // the reporting step.
    testing::internal::CaptureStdout();
    // The try runs on a second thread so that someone other than the owner meets the held mutex.
    // The join comes before busy is read, which is why a plain int is enough.
    std::thread([&] { busy = lock_thread_mutex(&mutex, PELU_MUTEX_TRY); }).join();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(busy, 16);
    EXPECT_EQ(unlock_thread_mutex(&mutex), 0);
    // This try succeeds and takes the mutex, so it owes an unlock; POSIX leaves destroying a
    // locked mutex undefined.
    EXPECT_EQ(lock_thread_mutex(&mutex, PELU_MUTEX_TRY), 0);
    EXPECT_EQ(unlock_thread_mutex(&mutex), 0);
    testing::internal::CaptureStdout();
    // A bad mode is refused before the mutex is touched, so these two calls owe no unlock.
    EXPECT_EQ(lock_thread_mutex(&mutex, 3), 22);
    EXPECT_EQ(lock_thread_mutex(&mutex, 0), 22);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[lock_thread_mutex:"), std::string::npos);
    EXPECT_EQ(delete_thread_mutex(&mutex), 0);
}

TEST(PeluThread, CreatedThreadRunsDetached) {
    // The thread is detached and may still run after this function returns, so what it uses must
    // be static and not on this stack.
    static std::atomic<int> ran{0};
    // Set again on each run, so that repeating the test in one process does not start with the 5
    // of the last run.
    ran = 0;
    static int five = 5;
    ASSERT_EQ(create_thread(
                  [](void* arg) -> void* {
                      ran.store(*static_cast<int*>(arg));
                      return nullptr;
                  },
                  &five),
              0);
    // A detached thread cannot be joined, so the test polls: up to 10000 sleeps of 1 ms, at least
    // ten seconds in all, ending as soon as the value appears.
    for (int i = 0; i < 10000 && ran.load() == 0; ++i) {
        pelu_sleep(1);
    }
    EXPECT_EQ(ran.load(), 5);
    EXPECT_NE(start_thread(), nullptr);
    EXPECT_EQ(end_thread(start_thread()), 0);
}

// ---- checked copies ----

TEST(PeluStrlcat, UnterminatedDestinationIsReportedAndLeftAlone) {
    // Four letters fill the array and leave no terminator. The result is then size plus
    // strlen(src), 4 + 2, and no byte changes.
    char dst[4] = {'a', 'b', 'c', 'd'};
    size_t result = 0;
    Lines lines = QxTestSyslog_During([&] { result = pelu_strlcat(dst, "xy", sizeof dst); });
    EXPECT_EQ(result, 4u + 2u);
    EXPECT_EQ(memcmp(dst, "abcd", 4), 0);
    // The 76 is a literal passed by pelu_strlcat, not its real line, so it stays the same when
    // that file is edited.
    EXPECT_EQ(lines, Lines{"PELU: pelu/libpelu/pelulib/strlcat:76: Error 7 Unterminated destination string"});
}

TEST(PeluStrlcat, CutAppendIsReportedAndTerminated) {
    struct Case {
        const char* start;
        const char* src;
        size_t size;
        const char* after;
        size_t result;
        bool truncated;
    };
    // The result is the full length whether or not it fits, and a row is cut when that length
    // reaches size: 6 in 5 bytes is cut, 4 in 5 is not. With size 1 just the terminator fits.
    const Case cases[] = {
        {"ab", "cdef", 5, "abcd", 6, true},
        {"ab", "cd", 5, "abcd", 4, false},  // exactly fits
        {"", "hello", 1, "", 5, true},
        {"abcd", "", 5, "abcd", 4, false},
    };
    for (const Case& c : cases) {
        char dst[16];
        memset(dst, '#', sizeof dst);
        strcpy(dst, c.start);
        size_t result = 0;
        Lines lines = QxTestSyslog_During([&] { result = pelu_strlcat(dst, c.src, c.size); });
        EXPECT_EQ(result, c.result) << c.start << "+" << c.src;
        EXPECT_STREQ(dst, c.after);
        // This is the first byte beyond the stated size; the array is larger than each size, so an
        // overrun lands in the fill and shows.
        EXPECT_EQ(dst[c.size], '#') << "wrote past size";
        Lines expected;
        if (c.truncated) {
            expected.push_back("PELU: pelu/libpelu/pelulib/strlcat:63: Error 7 Truncated output string");
        }
        EXPECT_EQ(lines, expected) << c.start << "+" << c.src;
    }
}

TEST(PeluStrlcpy, CopiesOverOldTextAndRefusesNulls) {
    char dst[8] = "old";
    EXPECT_EQ(pelu_strlcpy(dst, "new", sizeof dst), 3u);
    EXPECT_STREQ(dst, "new");
    // Seven of the 11 letters fit beside the terminator. The single report comes from
    // pelu_strlcat, through which the copy is made.
    Lines lines = QxTestSyslog_During([&] { EXPECT_EQ(pelu_strlcpy(dst, "toolongtext", sizeof dst), 11u); });
    EXPECT_STREQ(dst, "toolong");
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(pelu_strlcpy(nullptr, "x", 4), 22u);
    EXPECT_EQ(pelu_strlcpy(dst, nullptr, 4), 22u);
    EXPECT_EQ(pelu_strlcat(nullptr, "x", 4), 22u);
    // A size that would run past the end of the address space is cut, not trusted.
    char near[4] = "ab";
    // The result fills the array exactly: three letters and the terminator. The limit is far
    // beyond the array, so the end of the old text is found by its terminator.
    EXPECT_EQ(pelu_strlcat(near, "c", SIZE_MAX), 3u);
    EXPECT_STREQ(near, "abc");
}

TEST(PeluCheckedCopies, FortifiedFormsRefuseWhatDoesNotFit) {
    char dst[8] = "ab";
    testing::internal::CaptureStdout();
    // The cut copies also write to the system log; those lines are collected and dropped here,
    // because this test checks the reports on standard output.
    QxTestSyslog_During([&] {
        // The sizes are compared before any copying, so dst keeps "ab".
        EXPECT_EQ(__strlcat_chk(dst, "cd", 8, 4), 0u);  // size claims more than the object
        EXPECT_STREQ(dst, "ab");
        // Here the append has already run when the length is checked: 0 is returned, but the cut
        // text stays in dst.
        EXPECT_EQ(__strlcat_chk(dst, "cdefghij", 8, 8), 0u);  // cut
        EXPECT_STREQ(dst, "abcdefg");
        strcpy(dst, "ab");
        EXPECT_EQ(__strlcat_chk(dst, "cd", 8, 8), 4u);
        EXPECT_EQ(__strlcpy_chk(dst, "0123456789", 8, 8), 10u);  // reported, result kept
        EXPECT_STREQ(dst, "0123456");
        EXPECT_EQ(__strcpy_chk(dst, "1234567", 8), dst);
        EXPECT_EQ(__strcpy_chk(dst, "12345678", 8), nullptr);
    });
    std::string out = testing::internal::GetCapturedStdout();
    // The reports come in call order, one for each call that does not fit. The numbers are
    // literals in strlcat.cpp, so the whole text can be compared.
    EXPECT_EQ(out,
              "[__strlcat_chk:96] PELU error = 22\r\n"
              "[__strlcat_chk:100] PELU error = 22\r\n"
              "[__strlcpy_chk:43] PELU error = 22\r\n"
              "[__strcpy_chk:55] PELU error = 22\r\n");
}

// ---- fast math ----

TEST(PeluMath, RoundingFunctions) {
    struct Case {
        float x;
        float floor, ceil, round;
    };
    // Halves round up and not away from zero: 2.5 gives 3, but -2.5 gives -2 and -1.5 gives -1.
    // The value 3e9 does not fit an int32_t, so it fails if a function relies on a 32-bit
    // conversion for large input.
    const Case
        cases
            [] =
                {
                    {1.5f, 1, 2, 2},     {-1.5f, -2, -1, -2}, {2.5f, 2, 3, 3},
                    {-2.5f, -3, -2, -3}, {2.4f, 2, 3, 2},     {-2.0f, -2, -2, -2},
                    {0.0f, 0, 0, 0},     {-0.4f, -1, 0, 0},   {3e9f, 3e9f, 3e9f, 3e9f},  // past 32 bits, still whole
                };
    for (const Case& c : cases) {
        EXPECT_EQ(pelu_floorf(c.x), c.floor) << c.x;
        EXPECT_EQ(pelu_ceilf(c.x), c.ceil) << c.x;
        EXPECT_EQ(pelu_roundf(c.x), c.round) << c.x;
        EXPECT_EQ(pelu_floor(static_cast<double>(c.x)), static_cast<double>(c.floor)) << c.x;
    }
}

TEST(PeluMath, DivRoundGoesAwayFromZeroAtHalves) {
    struct Case {
        int32_t a, b, q;
    };
    // Halves go away from zero here, unlike pelu_roundf: -7 / 2 gives -4. A divisor of zero or
    // below gives the first number back, as in 9 / 0 and 9 / -3. The last row is the smallest
    // int32_t, where adding half the divisor with the wrong sign or in too few bits would show.
    const Case cases[] = {{7, 2, 4}, {-7, 2, -4}, {5, 3, 2}, {-5, 3, -2}, {4, 3, 1},
                          {0, 5, 0}, {9, 1, 9},   {9, 0, 9}, {9, -3, 9},  {-2147483647 - 1, 2, -1073741824}};
    for (const Case& c : cases) {
        EXPECT_EQ(pelu_div_round(c.a, c.b), c.q) << c.a << "/" << c.b;
    }
}

TEST(PeluMath, ApproximationsStayClose) {
    struct Case {
        const char* name;
        float (*f)(float);
        float x;
        float expected;
        float tolerance;
    };
    const float pi = 3.14159265f;
    // Each row has its own tolerance because the error grows with the result: exp(5) may be off by
    // 1.5, about one percent. Some rows pin the approximation and not the true value: exp(0) gives
    // 1.0017247 and asin(0) gives 0.0000676. A tolerance of 0 asks for an exact match.
    const Case cases[] = {
        {"exp", pelu_fast_expf, 0.0f, 1.0017247f, 1e-6f},  // the quadratic at f = 0
        {"exp", pelu_fast_expf, 1.0f, 2.7182818f, 0.01f},
        {"exp", pelu_fast_expf, -1.0f, 0.3678794f, 0.003f},
        {"exp", pelu_fast_expf, 5.0f, 148.41316f, 1.5f},
        {"sqrt", pelu_fast_sqrtf, 1.00005f, 1.0f, 0.0f},  // exactly 1 near 1
        {"sqrt", pelu_fast_sqrtf, 4.0f, 2.0f, 1e-4f},
        {"sqrt", pelu_fast_sqrtf, 2.0f, 1.4142136f, 1e-4f},
        {"sqrt", pelu_fast_sqrtf, 10000.0f, 100.0f, 0.01f},
        {"sin", pelu_fast_sinf, pi / 2, 1.0f, 1e-4f},
        {"sin", pelu_fast_sinf, pi / 6, 0.5f, 1e-4f},
        {"sin", pelu_fast_sinf, -pi / 2, -1.0f, 1e-4f},
        {"sin", pelu_fast_sinf, pi + 0.1f, -0.0998334f, 2e-4f},
        {"sin", pelu_fast_sinf, 4.0f, -0.7568025f, 2e-4f},
        {"sin", pelu_fast_sinf, 7.0f, 0.6569866f, 2e-4f},  // past one turn
        {"cos", pelu_fast_cosf, 0.0f, 1.0f, 1e-4f},
        {"cos", pelu_fast_cosf, pi, -1.0f, 1e-4f},
        {"asin", pelu_fast_asinf, 1.0f, 1.5707964f, 1e-6f},
        {"asin", pelu_fast_asinf, 0.0f, 0.0000676f, 1e-6f},  // 1.5707964 - 1.5707288
        {"asin", pelu_fast_asinf, -0.5f, -0.5235988f, 1e-4f},
        {"fabs", pelu_fabsf, -2.5f, 2.5f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.f(c.x), c.expected, c.tolerance) << c.name << "(" << c.x << ")";
    }
}

TEST(PeluMath, FmodMirrorsNegativeValues) {
    // The result takes the sign of the first number, so -7 by 3 gives -1 and not 2.
    EXPECT_FLOAT_EQ(pelu_fmodf(7.0f, 3.0f), 1.0f);
    EXPECT_FLOAT_EQ(pelu_fmodf(-7.0f, 3.0f), -1.0f);
    EXPECT_FLOAT_EQ(pelu_fmodf(7.5f, 2.0f), 1.5f);
    EXPECT_FLOAT_EQ(pelu_fmodf(6.0f, 3.0f), 0.0f);
}

// ---- profiler ----

int32_t DeepProbe(int depth) {
    // The volatile array keeps at least 512 bytes in each frame. Reading it after the recursive
    // call, where it adds 0, keeps the call from being turned into a jump that reuses the frame.
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    int32_t d = depth == 0 ? probe_stack(0) : DeepProbe(depth - 1);
    return d + pad[0] * 0;
}

TEST(PeluProfiler, PeakStackIsTheDeepestProbeBelowTheFirst) {
    reset_profiler(2);
    EXPECT_EQ(probe_stack(0), 0) << "the first probe only marks the top";
    // Depth 8 makes nine frames, from 8 down to 0, so the deepest probe must lie more than 4096
    // bytes below the mark.
    int32_t deep = DeepProbe(8);
    EXPECT_GT(deep, 8 * 512);
    EXPECT_LT(probe_stack(0), deep) << "back up, the depth shrinks";
    Lines lines = QxTestSyslog_During([] { print_profiler(); });
    ASSERT_EQ(lines.size(), 2u) << "no slot has hits";
    int peak = 0;
    ASSERT_EQ(sscanf(lines[0].c_str(), "PELU: Peak stack size: %d", &peak), 1) << lines[0];
    // The later, shallower probe must not lower the stored peak.
    EXPECT_GE(peak, deep);
    EXPECT_EQ(lines[1], "PELU:    TIME,  COUNT, OFFSET, NAME");
    // A reset also clears the peak, so the next print starts from 0 again.
    reset_profiler(0);
    lines = QxTestSyslog_During([] { print_profiler(); });
    EXPECT_EQ(lines[0], "PELU: Peak stack size: 0");
}

}  // namespace

namespace {
// Goes down `frames` frames of at least 1 KiB each and reads the meter there.
__attribute__((noinline)) uint32_t prv_depth_below(int frames) {
    volatile char pad[1024];
    pad[0] = static_cast<char>(frames);
    if (frames == 0) {
        // pad[0] is 0 in this last frame, so the sum is the plain depth.
        return get_stack_depth(0) + static_cast<uint32_t>(pad[0]);
    }
    // Read the pad after the call, so the frame stays (no tail call).
    const uint32_t below = prv_depth_below(frames - 1);
    // The difference is 0 as long as frames fits a char, up to 127, so the depth comes back
    // unchanged.
    return below + static_cast<uint32_t>(pad[0] - frames);
}
}  // namespace

// The event queue's guard reads this meter: it must measure the stack really
// in use below the thread's baseline, and only on a thread that set one.
TEST(PeluStackMeter, MeasuresTheStackInUseBelowTheThreadsBaseline) {
    // A fresh thread is used because another test may have set a baseline on the main one.
    std::thread([] { EXPECT_EQ(get_stack_depth(0), 0u) << "no baseline on this thread yet"; }).join();
    std::thread([] {
        // Argument 1 sets the baseline at this point, so the depth is 0; the calls with 0 just
        // read it.
        EXPECT_EQ(get_stack_depth(1), 0u);
        // The counts give two and thirteen frames, so the bounds of 1024 and 10240 bytes leave
        // some slack below the real use.
        const uint32_t shallow = prv_depth_below(1);
        const uint32_t deep = prv_depth_below(12);
        EXPECT_GE(shallow, 1024u);
        EXPECT_GT(deep, 10240u) << "twelve frames of 1 KiB each";
        EXPECT_GT(deep, shallow);
        // The outer thread still has its baseline while this one runs, so a value shared between
        // threads would give a nonzero depth.
        std::thread([] { EXPECT_EQ(get_stack_depth(0), 0u) << "another thread's baseline says nothing here"; }).join();
    }).join();
}
