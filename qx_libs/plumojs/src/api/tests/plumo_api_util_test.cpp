/*
 * Exercises the value helpers against a running engine: number and text conversion, buffers, class
 * creation, name ids, JSON, arrays and handle counts. Script snippets supply the inputs, a helper
 * is called on them, and the result is read back as a C value or as text. Handles obtained along
 * the way are released by the test that got them, before the fixture stops the runtime.
 */
#include "qx_libs/plumojs/src/api/plumo_api_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "tests/support/qx_test_js_env.h"

namespace {

class PlumoUtil : public ::testing::Test {
protected:
    void SetUp() override {
        QxTestJsEnv_Init();
        QxTestJsEnv_StartRuntime();
    }
    void TearDown() override { QxTestJsEnv_StopRuntime(); }
    plumo_value_t Eval(const char* src) { return Qx_JsEngine_Eval(src, strlen(src), "t.js"); }
};

// Text follows C-style prefixes: '0x10' is 16 and '010' is octal 8. An object without a numeric
// value gives 0. For -5 the plain form wraps to 2^64 - 5, while the nonneg form gives 0.
TEST_F(PlumoUtil, NumbersOutOfValuesFollowTheirConversionRules) {
    struct {
        const char* src;
        uint64_t as_uint;
        uint64_t as_nonneg;
    } const cases[] = {
        {"'0x10'", 16, 16},
        {"'010'", 8, 8},
        {"'12'", 12, 12},
        {"({})", 0, 0},
        {"7.9", 7, 7},
        {"-5", 0xFFFFFFFFFFFFFFFBull, 0},
        {"'-5'", 0xFFFFFFFFFFFFFFFBull, 0},
    };
    for (const auto& c : cases) {
        plumo_value_t v = Eval(c.src);
        EXPECT_EQ(c.as_uint, plumo_value_to_uint(v)) << c.src;
        EXPECT_EQ(c.as_nonneg, plumo_value_to_uint_nonneg(v)) << c.src;
        Qx_JsEngine_Release(v);
    }
    struct {
        double in;
        int32_t out;
    } const rounding[] = {{2.5, 3}, {-2.5, -3}, {2.4, 2}, {-0.5, -1}};
    for (const auto& r : rounding) {
        plumo_value_t v = Qx_JsEngine_Number(r.in);
        EXPECT_EQ(r.out, plumo_value_to_int(v)) << r.in;
        Qx_JsEngine_Release(v);
    }
}

TEST_F(PlumoUtil, CstringCopiesOnlyWhatFitsAndEllipsisCutsToTheSize) {
    plumo_value_t s = Qx_JsEngine_StringZ("abcdefghijkl");
    char buf[10];
    // Ten bytes hold nine characters and the terminator: six letters plus three dots, or nine
    // letters without the ellipsis.
    EXPECT_EQ(9u, plumo_value_to_cstring_ellipsis(s, buf, sizeof(buf), true));
    EXPECT_STREQ("abcdef...", buf);
    EXPECT_EQ(9u, plumo_value_to_cstring_ellipsis(s, buf, sizeof(buf), false));
    EXPECT_STREQ("abcdefghi", buf);
    // The plain copy does not shorten. Twelve characters do not fit in ten bytes, so it returns 0
    // and leaves an empty string.
    EXPECT_EQ(0u, plumo_value_to_cstring(s, buf, sizeof(buf)));
    EXPECT_STREQ("", buf);
    char big[32];
    EXPECT_EQ(12u, plumo_value_to_cstring(s, big, sizeof(big)));
    EXPECT_STREQ("abcdefghijkl", big);
    Qx_JsEngine_Release(s);
}

// A true result against "" therefore does not prove that the value is an empty string: a number
// and a 200-character text match it too.
TEST_F(PlumoUtil, StringEqualsTreatsNonStringsAndOverlongTextAsEmpty) {
    plumo_value_t long_text = Qx_JsEngine_StringZ(std::string(200, 'a').c_str());
    plumo_value_t number = Qx_JsEngine_Number(3);
    plumo_value_t word = Qx_JsEngine_StringZ("clock");
    EXPECT_TRUE(plumo_string_equals(long_text, ""));
    EXPECT_TRUE(plumo_string_equals(number, ""));
    EXPECT_TRUE(plumo_string_equals(word, "clock"));
    EXPECT_FALSE(plumo_string_equals(word, "clocks"));
    for (plumo_value_t v : {long_text, number, word}) {
        Qx_JsEngine_Release(v);
    }
}

TEST_F(PlumoUtil, TypedArrayViewGivesOnlyTheBytesItCovers) {
    // Three elements of two bytes, starting at byte 4 of a 16-byte buffer, so the length must be 6
    // and not 16.
    plumo_value_t view = Eval("new Uint16Array(new ArrayBuffer(16), 4, 3)");
    uint8_t* data = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(plumo_buffer_get_buffer_and_length(view, &data, &length, nullptr));
    EXPECT_EQ(6u, length);
    EXPECT_EQ(data, plumo_typedarray_data(view));
    plumo_value_t whole = Eval("new ArrayBuffer(16)");
    ASSERT_TRUE(plumo_buffer_get_buffer_and_length(whole, &data, &length, nullptr));
    EXPECT_EQ(16u, length);
    Qx_JsEngine_Release(whole);
    plumo_value_t text = Qx_JsEngine_StringZ("x");
    // Preset to no value, so the error checked below must have been set by the failing call. The
    // caller owns it and releases it.
    plumo_value_t error = kQxJsNoValue;
    EXPECT_FALSE(plumo_buffer_get_buffer_and_length(text, &data, &length, &error));
    ASSERT_TRUE(Qx_JsEngine_IsError(error));
    plumo_value_t thrown = Qx_JsEngine_ErrorValue(error);
    char buf[96];
    plumo_value_to_cstring(thrown, buf, sizeof(buf));
    EXPECT_STREQ("TypeError: Value is not an ArrayBuffer or ArrayBufferView", buf);
    for (plumo_value_t v : {view, text, error, thrown}) {
        Qx_JsEngine_Release(v);
    }
}

plumo_value_t prv_ctor(plumo_value_t, plumo_value_t, const plumo_value_t*, uint32_t) { return Qx_JsEngine_Undefined(); }

// A second creation under the same id keeps the constructor function but gives it a new prototype.
// The object made before therefore stops being an instanceof Sensor, while new ones still are.
TEST_F(PlumoUtil, CreatingAClassTwiceKeepsTheConstructorAndOldInstancesTheirPrototype) {
    const uint32_t id = plumo_magic_id_of("Sensor");
    ASSERT_NE(kPlumoMagicNone, id);
    plumo_value_t proto1 = plumo_create_class_on_global(id, prv_ctor);
    // The var declarations become globals, which the later evaluation reads.
    Qx_JsEngine_Release(Eval("var first = new Sensor(); var saved = Sensor; 0"));
    plumo_value_t proto2 = plumo_create_class_on_global(id, prv_ctor);
    // Joining the four answers into one string lets a single comparison check them all.
    plumo_value_t r = Eval(
        "[saved === Sensor, first instanceof Sensor, new Sensor() instanceof Sensor,"
        " Sensor.prototype.constructor === Sensor].join()");
    char buf[64];
    plumo_value_to_cstring(r, buf, sizeof(buf));
    EXPECT_STREQ("true,false,true,true", buf);
    for (plumo_value_t v : {proto1, proto2, r}) {
        Qx_JsEngine_Release(v);
    }
}

TEST_F(PlumoUtil, ConstructFallsBackToTheGlobalConstructorOfThatName) {
    const uint32_t date = 714;  // the engine's "Date"
    plumo_value_t cls = plumo_get_class(date);
    // No class is registered under this id, so the construction below has to use the constructor
    // found on the global object.
    EXPECT_TRUE(Qx_JsEngine_IsUndefined(cls));
    plumo_value_t d = plumo_construct(date, nullptr, 0);
    plumo_value_t ctor = plumo_get_property(plumo_get_global(), date);
    EXPECT_TRUE(plumo_instanceof(d, ctor));
    for (plumo_value_t v : {cls, d, ctor}) {
        Qx_JsEngine_Release(v);
    }
}

// The lookup wants a whole match: 'granular' is merely the start of a known name and gives no id,
// and neither does an object.
TEST_F(PlumoUtil, ReverseNameLookupKnowsOnlyTableStrings) {
    plumo_value_t own = Eval("'granularity'");
    plumo_value_t engine = Eval("'prototype'");
    plumo_value_t other = Eval("'granular'");
    plumo_value_t object = Eval("({})");
    EXPECT_STREQ("granularity", plumo_magic_id_to_cstring(plumo_magic_id_from_value(own)));
    EXPECT_EQ(689u, plumo_magic_id_from_value(engine));
    EXPECT_EQ(kPlumoMagicNone, plumo_magic_id_from_value(other));
    EXPECT_EQ(kPlumoMagicNone, plumo_magic_id_from_value(object));
    for (plumo_value_t v : {own, engine, other, object}) {
        Qx_JsEngine_Release(v);
    }
}

TEST_F(PlumoUtil, JsonFollowsTheScriptsOwnJsonObject) {
    plumo_value_t obj = Eval("({a: [1, 2]})");
    plumo_value_t text = plumo_json_stringify(obj);
    char buf[64];
    plumo_value_to_cstring(text, buf, sizeof(buf));
    EXPECT_STREQ("{\"a\":[1,2]}", buf);
    // Replaces the script's own function with a number. The helper then returns undefined, which
    // shows that it looks JSON.stringify up at call time.
    Qx_JsEngine_Release(Eval("JSON.stringify = 5"));
    plumo_value_t none = plumo_json_stringify(obj);
    EXPECT_TRUE(Qx_JsEngine_IsUndefined(none));
    for (plumo_value_t v : {obj, text, none}) {
        Qx_JsEngine_Release(v);
    }
}

TEST_F(PlumoUtil, SpliceAndArrayValuesWorkOnRealArraysOnly) {
    plumo_value_t arr = Eval("var arr = [1, 2, 3, 4]; arr");
    // Removes two elements from index 1, so [1, 2, 3, 4] becomes [1, 4].
    EXPECT_TRUE(plumo_array_splice(arr, 1, 2));
    uint32_t count = 0;
    plumo_value_t* values = plumo_array_to_values(arr, &count);
    ASSERT_EQ(2u, count);
    EXPECT_EQ(1, Qx_JsEngine_GetNumber(values[0]));
    EXPECT_EQ(4, Qx_JsEngine_GetNumber(values[1]));
    // Takes the count as well as the pointer, so both must be kept until here.
    plumo_free_values(values, count);
    // Has a length but is not an array, so splice must refuse it.
    plumo_value_t obj = Eval("({length: 2})");
    EXPECT_FALSE(plumo_array_splice(obj, 0, 1));
    Qx_JsEngine_Release(arr);
    Qx_JsEngine_Release(obj);
}

using PlumoUtilDeathTest = PlumoUtil;

// Each id needs its own EXPECT_DEATH, because the first fatal call ends its child process.
TEST_F(PlumoUtilDeathTest, InvalidNameIdLogsAndEndsTheProcess) {
    // The log line goes to standard output; the fatal assertion names this source.
    EXPECT_DEATH(plumo_magic_id_to_string(687), "plumo_api_util.cpp");
    EXPECT_DEATH(plumo_magic_id_to_string(958), "plumo_api_util.cpp");
}

TEST_F(PlumoUtil, LiveHandlesAreAllGivenBack) {
    // Taken before anything is created, so the final comparison covers the handles of this test.
    uint32_t before = Qx_JsEngine_LiveHandles();
    plumo_value_t obj = plumo_new_object(nullptr);
    const uint32_t id = plumo_magic_id_of("steps");
    bool created = false;
    plumo_value_t arr = plumo_get_or_create_property(obj, id, plumo_new_array, nullptr, &created);
    EXPECT_TRUE(created);
    // The property now exists, so the factory is not used again and created goes back to false.
    // The call still returns a handle that must be released.
    plumo_value_t again = plumo_get_or_create_property(obj, id, plumo_new_array, nullptr, &created);
    EXPECT_FALSE(created);
    for (plumo_value_t v : {obj, arr, again}) {
        Qx_JsEngine_Release(v);
    }
    EXPECT_EQ(before, Qx_JsEngine_LiveHandles());
}

}  // namespace
