// Argument and property conversion: the checks, conversions and messages of
// every kind, and the colour parser.
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_console.h"
#include "tests/support/qx_test_js_env.h"

namespace {

// Console lines seen since the last clear. Global because the observer is a plain function without
// a context argument.
std::vector<std::string> g_lines;
void prv_line(uint32_t, const char* line) { g_lines.push_back(line); }

// Runs each test inside a started JavaScript runtime and records the console lines that argument
// parsing prints.
class PlumoArgs : public ::testing::Test {
protected:
    void SetUp() override {
        QxTestJsEnv_Init();
        QxTestJsEnv_StartRuntime();
        Qx_Plumoport_Console_SetLineObserver(prv_line);
        // Cleared last, so lines printed while the runtime starts do not count for the test.
        g_lines.clear();
    }
    void TearDown() override {
        // Detached before the runtime stops, so shutdown output is not recorded.
        Qx_Plumoport_Console_SetLineObserver(nullptr);
        QxTestJsEnv_StopRuntime();
    }
    // Evaluates a source text and returns a handle the caller must release. An object literal
    // needs parentheses, as in "({})", or it would be parsed as a block.
    static tQxJsValue Value(const char* source) {
        return Qx_JsEngine_Eval(source, static_cast<uint32_t>(strlen(source)), "t.js");
    }
    // Turns a parse result into comparable text: empty for success, otherwise the message of the
    // thrown value. It does not release r; the caller still owns it.
    static std::string ErrorText(tQxJsValue r) {
        if (Qx_JsEngine_IsUndefined(r)) {
            return "";
        }
        tQxJsValue thrown = Qx_JsEngine_ErrorValue(r);
        // Expected messages have to fit this buffer, because plumo_value_to_cstring gives an empty
        // text for one that does not fit, and empty means success here.
        char text[256] = {};
        plumo_value_to_cstring(thrown, text, sizeof(text) - 1);
        Qx_JsEngine_Release(thrown);
        return text;
    }
    // Matches part of a line, so text printed around the message does not matter.
    bool Logged(const std::string& text) const {
        for (const std::string& l : g_lines) {
            if (l.find(text) != std::string::npos) return true;
        }
        return false;
    }
};

// Fill pattern for destinations. Finding it intact in all eight bytes shows that parsing wrote
// nothing.
constexpr uint64_t kUntouched = 0xA5A5A5A5A5A5A5A5ull;

// The row with the null name ends the table and carries the fallback value: 'hiking' stores 2,
// while the unlisted 'swim' stores 9 without an error.
const tPlumoEnumRow kExerciseTypes[] = {{"run", 0}, {"treadmill", 1}, {"hiking", 2}, {nullptr, 9}};

// Drives plumo_args_parse through a table of single arguments and checks both the error text and
// the destination bytes. Messages depend on position and use: a lone argument has no index in its
// message, a second one is named "at index 1", and a setter's value gives "Cannot set property
// to".
TEST_F(PlumoArgs, EveryKindChecksConvertsAndNamesItsFailure) {
    struct Case {
        int32_t kind;
        const char* arg;  // the argument's source; null: no argument at all
        bool second;      // the descriptor follows another one (its argument 0)
        bool property;    // a setter's single value
        // Nonzero lets a missing argument succeed, with the destination left as it was.
        uint8_t optional;
        const char* error;  // "" for success
        uint64_t stored;    // the destination's bytes afterwards
        // Number of destination bytes to compare. Rows that expect no write use 8, so that a
        // partial write would show too.
        uint32_t width;
    };
    // Integers are rounded, yet the range has its own edges: 255.4 stores 255, 255.6 fails, and
    // -0.4 fails for uint8 although it is nearer to 0 than to -1. For int8, -127.5 becomes -128,
    // stored as 0x80. A colour is stored with red in the lowest byte, so '#FF000080' gives
    // 0x800000FF. A unit fraction is scaled by 256, so 0.5 gives 128. An unset int16 is 0x8000,
    // and 70000 keeps its low 16 bits, 4464. Unknown display values succeed without writing.
    const Case cases[] = {
        {kqx_plumo_arg_uint8, "256", false, false, 0,
         "TypeError: Invalid argument: Value out of bounds for native type", kUntouched, 8},
        {kqx_plumo_arg_uint8, "255.4", false, false, 0, "", 255, 1},
        {kqx_plumo_arg_uint8, "255.6", false, false, 0,
         "TypeError: Invalid argument: Value out of bounds for native type", kUntouched, 8},
        {kqx_plumo_arg_uint8, "-0.4", false, false, 0,
         "TypeError: Invalid argument: Value out of bounds for native type", kUntouched, 8},
        {kqx_plumo_arg_uint8, "'x'", false, false, 0, "TypeError: Argument is not a Number", kUntouched, 8},
        {kqx_plumo_arg_uint8, "'x'", true, false, 0, "TypeError: Argument at index 1 is not a Number", kUntouched, 8},
        {kqx_plumo_arg_uint8, "300", true, false, 0,
         "TypeError: Argument at index 1 is invalid: Value out of bounds for native type", kUntouched, 8},
        {kqx_plumo_arg_uint8, nullptr, false, false, 0, "TypeError: Not enough arguments", kUntouched, 8},
        {kqx_plumo_arg_uint8, nullptr, false, false, 1, "", kUntouched, 8},
        {kqx_plumo_arg_int8, "-127.5", false, false, 0, "", 0x80, 1},
        {kqx_plumo_arg_int8, "-128.5", false, false, 0,
         "TypeError: Invalid argument: Value out of bounds for native type", kUntouched, 8},
        {kqx_plumo_arg_int32, "-2147483648", false, false, 0, "", 0x80000000u, 4},
        {kqx_plumo_arg_uint64, "2 ** 64", false, false, 0,
         "TypeError: Invalid argument: Value out of bounds for native type", kUntouched, 8},
        {kqx_plumo_arg_int64, "2 ** 63", false, false, 0,
         "TypeError: Invalid argument: Value out of bounds for native type", kUntouched, 8},
        {kqx_plumo_arg_double, "NaN", false, false, 0,
         "TypeError: Invalid argument: Value out of bounds for native type", kUntouched, 8},
        {kqx_plumo_arg_double, "Infinity", false, false, 0, "", 0x7FF0000000000000ull, 8},
        {kqx_plumo_arg_boolean, "'x'", false, false, 0, "", 1, 1},
        {kqx_plumo_arg_boolean, "0", false, false, 0, "", 0, 1},
        {kqx_plumo_arg_enum, "'hiking'", false, false, 0, "", 2, 1},
        {kqx_plumo_arg_enum, "'swim'", false, false, 0, "", 9, 1},
        {kqx_plumo_arg_color, "'#FF000080'", false, false, 0, "", 0x800000FFu, 4},
        {kqx_plumo_arg_color, "'qx-red'", false, false, 0, "", 0xFF614DFAu, 4},
        {kqx_plumo_arg_color, "({})", false, true, 0,
         "TypeError: Cannot set property to '[object Object]': Unexpected type. Expected a String ('color name' or '#hex') or Number",
         kUntouched, 8},
        {kqx_plumo_arg_color, "'nocolour'", false, true, 0,
         "TypeError: Cannot set property to 'nocolour'. Invalid value: Expecting String ('color name' or '#hex') or Number",
         kUntouched, 8},
        {kqx_plumo_arg_display, "3", false, false, 0, "", kUntouched, 8},
        {kqx_plumo_arg_display, "'bogus'", false, false, 0, "", kUntouched, 8},
        {kqx_plumo_arg_display, "'none'", false, false, 0, "", 0xE0, 1},
        {kqx_plumo_arg_display, "''", false, false, 0, "", 0x80, 1},
        {kqx_plumo_arg_font_weight, "'bold'", false, false, 0, "", 77, 1},
        {kqx_plumo_arg_text_decoration, "'underline'", false, false, 0, "", 0x4F, 1},
        {kqx_plumo_arg_visibility, "'hidden'", false, false, 0, "", 0, 1},
        {kqx_plumo_arg_unit_fraction, "0.5", false, false, 0, "", 128, 2},
        {kqx_plumo_arg_unit_fraction, "undefined", false, false, 0, "TypeError: Argument is not a Number", kUntouched,
         8},
        {kqx_plumo_arg_int16_or_unset, "undefined", false, false, 0, "", 0x8000, 2},
        {kqx_plumo_arg_int16_or_unset, "70000", false, false, 0, "", 70000 & 0xFFFF, 2},
        {kqx_plumo_arg_int16_or_unset, "'x'", false, false, 0, "", 0, 2},
        {kqx_plumo_arg_clamped_0_32, "40.5", false, false, 0, "", 32, 4},
        {kqx_plumo_arg_clamped_0_32, "NaN", false, false, 0, "", 0, 4},
        {kqx_plumo_arg_unit_fraction, "NaN", false, false, 0, "", 0, 2},
        {kqx_plumo_arg_function, "5", false, false, 0, "TypeError: Argument is not a Function", kUntouched, 8},
        {kqx_plumo_arg_string, "5", false, true, 0,
         "TypeError: Cannot set property to '5': Unexpected type. Expected a String", kUntouched, 8},
    };
    for (const Case& c : cases) {
        // A null arg is replaced first, since a std::string cannot be built from a null pointer.
        std::string label = std::string(c.arg != nullptr ? c.arg : "(none)") + " kind " + std::to_string(c.kind);
        uint64_t first = 0;
        uint64_t dest = kUntouched;
        // The first descriptor exists to push the tested one to index 1. It takes the number 0
        // added below and its destination is not checked.
        tPlumoArgDesc descs[2] = {{&first, kqx_plumo_arg_uint64, 0, 0}, {&dest, c.kind, c.optional, 0}};
        if (c.kind == kqx_plumo_arg_enum) {
            // For the enum kind, extra carries the address of the name table.
            descs[1].extra = reinterpret_cast<uintptr_t>(kExerciseTypes);
        }
        std::vector<tQxJsValue> args;
        if (c.second) {
            args.push_back(Qx_JsEngine_Number(0));
        }
        if (c.arg != nullptr) {
            args.push_back(Value(c.arg));
        }
        tQxJsValue r =
            c.second ? plumo_args_parse(static_cast<uint32_t>(args.size()), args.data(), descs, 2, c.property)
                     : plumo_args_parse(static_cast<uint32_t>(args.size()), args.data(), descs + 1, 1, c.property);
        EXPECT_EQ(c.error, ErrorText(r)) << label;
        uint64_t seen = 0;
        // Takes the first width bytes, which are the low bytes on a little-endian host; the rest
        // of dest may still hold the fill pattern.
        memcpy(&seen, &dest, c.width);
        // Width 8 is handled apart because shifting a 64-bit value by 64 is undefined. For width 1
        // the mask is 0xFF.
        uint64_t want = c.width == 8 ? c.stored : (c.stored & ((1ull << (8 * c.width)) - 1));
        EXPECT_EQ(want, seen) << label;
        Qx_JsEngine_Release(r);
        for (tQxJsValue v : args) {
            Qx_JsEngine_Release(v);
        }
    }
}

// Out-of-range numbers are pulled to the nearest limit for these kinds, with a console line in
// place of an error: 1.5 becomes 1.0, stored as 256.
TEST_F(PlumoArgs, ClampingKindsLogAndSucceed) {
    struct {
        int32_t kind;
        double value;
        uint32_t stored;
        const char* line;
    } const cases[] = {
        {kqx_plumo_arg_unit_fraction, 1.5, 256, "Value too large, clamping"},
        {kqx_plumo_arg_unit_fraction, -1, 0, "Value too small, clamping"},
        {kqx_plumo_arg_clamped_0_32, -3, 0, "Value too small, clamping"},
    };
    for (const auto& c : cases) {
        // Two rows expect the same line, so lines from an earlier row must not be left to satisfy
        // a later one.
        g_lines.clear();
        uint32_t dest = 0xFFFF;
        tPlumoArgDesc desc = {&dest, c.kind, 0, 0};
        tQxJsValue v = Qx_JsEngine_Number(c.value);
        tQxJsValue r = plumo_args_parse(1, &v, &desc, 1, false);
        EXPECT_TRUE(Qx_JsEngine_IsUndefined(r)) << c.value;
        // The unit fraction is a 16-bit destination, so the upper half of dest is left out of the
        // comparison.
        uint32_t seen = c.kind == kqx_plumo_arg_unit_fraction ? static_cast<uint16_t>(dest) : dest;
        EXPECT_EQ(c.stored, seen) << c.value;
        EXPECT_TRUE(Logged(c.line)) << c.value;
        Qx_JsEngine_Release(r);
        Qx_JsEngine_Release(v);
    }
}

// Covers both string outputs: a caller's buffer of fixed size and an allocated copy that the
// caller frees.
TEST_F(PlumoArgs, StringsAreCopiedWhenTheyFitAndAllocatedCopiesAreTheirOwn) {
    struct {
        const char* arg;
        // Text that is too long gives an empty string, not a shortened one: 'abcd' stores "". The
        // number 12 is converted to text.
        const char* text;
    } const cases[] = {{"'abc'", "abc"}, {"'abcd'", ""}, {"12", "12"}};
    for (const auto& c : cases) {
        char buffer[4];
        // Filled with a nonzero letter so that the terminator must come from the parser.
        memset(buffer, 'z', sizeof(buffer));
        // For this kind extra is the number of characters that fit, one less than the buffer size.
        tPlumoArgDesc desc = {buffer, kqx_plumo_arg_string_buffer, 0, 3};
        tQxJsValue v = Value(c.arg);
        Qx_JsEngine_Release(plumo_args_parse(1, &v, &desc, 1, false));
        EXPECT_STREQ(c.text, buffer) << c.arg;
        Qx_JsEngine_Release(v);
    }
    char* copy = nullptr;
    // The destination is the pointer itself, which parsing sets to new memory. The array arrives
    // as its JavaScript string form, "1,2".
    tPlumoArgDesc desc = {&copy, kqx_plumo_arg_string_alloc, 0, 0};
    tQxJsValue v = Value("[1, 2]");
    Qx_JsEngine_Release(plumo_args_parse(1, &v, &desc, 1, false));
    ASSERT_NE(nullptr, copy);
    EXPECT_STREQ("1,2", copy);
    // Freed through the port, separately from the script value it was made from.
    Qx_Plumoport_Free(copy);
    Qx_JsEngine_Release(v);
}

TEST_F(PlumoArgs, ColourTextsAndNumbers) {
    // Short forms double each digit and missing alpha means opaque, so "#F00" gives 0xFFFF0000.
    // Alpha comes last in the text but ends up in the top byte. Zero alpha turns the whole colour
    // into 0, as "#F000" shows. Hex digits may be in either case, while names must match exactly:
    // "red" parses and "Red" does not.
    struct {
        const char* text;
        bool ok;
        uint32_t colour;
    } const cases[] = {
        {"#F00", true, 0xFFFF0000u},
        {"#F000", true, 0},
        {"#FF000080", true, 0x80FF0000u},
        {"#ff8000", true, 0xFFFF8000u},
        {"#FF000000", true, 0},
        {"#12345", false, 0},
        {"Red", false, 0},
        {"red", true, 0xFFFF0000u},
        {"grey", true, 0xFF808080u},
        {"rebeccapurple", true, 0xFF663399u},
        {"transparent", true, 0},
        {"inherit", true, kPlumoColorInherit},
        {"#GGG", false, 0},
        {"device-pink-sec", true, 0xFF660000u},
        {"qx-slate", true, 0xFF7090B5u},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        uint32_t colour = 0x12345678;
        EXPECT_EQ(c.ok, plumo_color_parse(c.text, &colour)) << c.text;
        // The output is compared on success only; a failed parse is judged by its return value.
        if (c.ok) {
            EXPECT_EQ(c.colour, colour) << c.text;
        }
    }
    // Numbers are taken unchanged, so 0xFF0000 keeps a zero top byte, unlike the text "#F00". A
    // 61-character string and a boolean are both refused.
    struct {
        const char* source;
        bool ok;
        uint32_t colour;
    } const values[] = {
        {"0xFF0000", true, 0x00FF0000u},
        {"0xFFFF0000", true, 0xFFFF0000u},
        {"'#F00'", true, 0xFFFF0000u},
        {"'#F00' + ' '.repeat(57)", false, 0},
        {"true", false, 0},
    };
    for (const auto& c : values) {
        uint32_t colour = 0;
        tQxJsValue v = Value(c.source);
        EXPECT_EQ(c.ok, plumo_color_from_value(v, &colour)) << c.source;
        if (c.ok) {
            EXPECT_EQ(c.colour, colour) << c.source;
        }
        Qx_JsEngine_Release(v);
    }
    // The alpha byte is left out of the text: 0x80FF8000 prints as "#FF8000".
    tQxJsValue s = plumo_color_to_string(0x80FF8000u);
    char text[16] = {};
    plumo_value_to_cstring(s, text, sizeof(text) - 1);
    EXPECT_STREQ("#FF8000", text);
    Qx_JsEngine_Release(s);
}

}  // namespace

namespace {

using PlumoArgsDeathTest = PlumoArgs;

// kqx_plumo_arg_kind_count is used as a kind to show that it ends the process instead of returning
// an error. The expected output is matched on the source file name. GoogleTest runs suites named
// DeathTest before the others.
TEST_F(PlumoArgsDeathTest, AKindBeyondTheTableIsFatal) {
    uint8_t dest = 0;
    tPlumoArgDesc desc = {&dest, kqx_plumo_arg_kind_count, 0, 0};
    tQxJsValue v = Qx_JsEngine_Number(1);
    EXPECT_DEATH(plumo_args_parse(1, &v, &desc, 1, false), "plumo_api_util_args.cpp");
    // The death happens in a child process, so this process still owns the handle.
    Qx_JsEngine_Release(v);
}

}  // namespace
