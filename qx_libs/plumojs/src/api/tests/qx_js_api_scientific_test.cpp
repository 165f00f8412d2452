// The scientific and scientific/signal modules on a real JavaScript context:
// element-wise arithmetic, reductions and their precision, stride/range/clip,
// the version gates, and LinearFilter's normalisation, state and errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "tests/support/qx_test_js_env.h"

namespace {

// Runs small script snippets in a fresh JavaScript context and compares the string form of each
// result with an expected text. Start builds the context for a chosen API version and evaluates a
// prelude that leaves the globals s, F and show behind, so a test calls it before its first Eval.
// Variables that one table row declares stay visible to the later rows of the same context. Stop
// destroys the context and is harmless to repeat, because running_ records whether there is one;
// TearDown relies on that after a test that has stopped its own.
class JsScientific : public ::testing::Test {
protected:
    void TearDown() override { Stop(); }
    // The assertion inside leaves only this function when creation fails, so the test body carries
    // on; running_ then stays false and Stop does not destroy a context that was not created.
    void Start(tQxJsApiVersion version = {8, 2, 0, ""}) {
        QxTestJsEnv_Init();
        tQxJContextOptions options = {};
        options.api_version = version;
        options.main_script_path = strdup("./index.js");
        ASSERT_EQ(kqx_ok, Qx_JContext_Create(&options));
        running_ = true;
        // The result is dropped on purpose of the flow: for a version without the scientific
        // module, require throws here, s, F and show stay undefined, and Start still leaves a
        // usable context.
        Eval(
            "var s = require('scientific'); var F = a => new Float32Array(a);"
            "var show = v => Array.from(v).join(',');");
    }
    void Stop() {
        if (running_) {
            Qx_JContext_Destroy();
            running_ = false;
        }
    }
    // The value's string form, or "throws " and the thrown value's.
    std::string Eval(const std::string& source) { return QxTestJsEnv_Eval(source, "throws "); }
    bool running_ = false;
};

// One script and the text it must produce. A source with several statements yields the value of
// its last expression, which is why the longer rows end in a join or a comparison.
struct tCase {
    const char* source;
    const char* expected;
};

TEST_F(JsScientific, ElementWiseOperationsAndTheirErrors) {
    Start();
    // Results print as doubles, so the printed rows use values that single precision holds
    // exactly, such as 3 * 0.5 = 1.5; 0.1 would print its rounding tail and is compared with
    // Math.fround instead. Negative zero needs Object.is, since join prints it as 0.
    const tCase cases[] = {
        {"show(s.add(F([1, 2, 3]), 1))", "2,3,4"},
        {"show(s.sub(10, F([1, 2, 3])))", "9,8,7"},
        {"show(s.mul(F([1, 2, 3]), F([2, 2, 0.5])))", "2,4,1.5"},
        {"show(s.div(F([1, -1, 0]), 0))", "Infinity,-Infinity,NaN"},
        {"s.add(1, 2)", "throws TypeError: Invalid argument: Both arguments cannot be numbers"},
        {"s.add(F([1]))", "throws TypeError: Invalid argument: Expected exactly 2 arguments"},
        {"s.add(F([1, 2, 3]), F([1, 2]))",
         "throws TypeError: Invalid argument: Both array arguments must have the same length"},
        {"s.add([1, 2], 1)", "throws TypeError: Argument is not a Float32Array or number"},
        {"s.add(new Float64Array(2), 1)", "throws TypeError: Argument is not a Float32Array or number"},
        // Single precision: 0.1 + 0.2 rounds as floats do.
        {"s.add(F([0.1]), 0.2)[0] === Math.fround(Math.fround(0.1) + Math.fround(0.2))", "true"},
        {"var r = s.abs(F([-2, -0, NaN, 3])); [r[0], Object.is(r[1], -0), isNaN(r[2]), r[3]].join()", "2,true,true,3"},
        {"var q = s.sqrt(F([4, -1, -0])); [q[0], isNaN(q[1]), Object.is(q[2], -0)].join()", "2,true,true"},
        {"show(s.square(F([3, -2])))", "9,4"},
        {"s.abs(F([1]), 2)", "throws TypeError: Invalid argument: Expected exactly 1 argument"},
        {"s.abs([1])", "throws TypeError: Argument is not a Float32Array"},
        // A view uses its own elements only.
        {"var b = new Float32Array([1, 2, 3, 4, 5]); show(s.add(b.subarray(1, 3), 10))", "12,13"},
        {"show(s.cumsum(F([1, 2, 3])))", "1,3,6"},
        {"s.diff(F([7])).length", "0"},
        {"show(s.diff(F([1, 4, 9])))", "3,5"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed
    // source names the row that failed.
    for (const tCase& c : cases) {
        EXPECT_EQ(c.expected, Eval(c.source)) << c.source;
    }
}

TEST_F(JsScientific, ReductionsInDoublePrecisionAndEmptyArrays) {
    Start();
    // The variance divides by the element count: for 1, 2, 3, 4 the mean is 2.5, the squared
    // deviations add up to 5, and 5 / 4 = 1.25. On a tie argmax gives the first index, and with a
    // NaN present min gives NaN while argmin gives the NaN's index, here 1.
    const tCase cases[] = {
        {"s.mean(F([]))", "NaN"},
        {"s.sum(F([]))", "0"},
        {"s.min(F([]))", "Infinity"},
        {"s.max(F([]))", "-Infinity"},
        {"s.argmax(F([]))", "NaN"},
        {"s.min(F([3, NaN, 1]))", "NaN"},
        {"s.argmin(F([3, NaN, 1]))", "1"},
        {"s.argmax(F([1, 5, 5, 2]))", "1"},
        {"s.std(F([1, 2, 3, 4])) === Math.sqrt(1.25)", "true"},
        {"s.variance(F([1, 2, 3, 4]))", "1.25"},
        {"s.mean(F([1, 2, 3, 4]))", "2.5"},
        // The sum is a double of the single-precision elements.
        {"s.sum(F([0.1, 0.2])) === Math.fround(0.1) + Math.fround(0.2)", "true"},
        {"s.sum(F([1, 2, 3, 4]).subarray(2))", "7"},
    };
    for (const tCase& c : cases) {
        EXPECT_EQ(c.expected, Eval(c.source)) << c.source;
    }
}

TEST_F(JsScientific, StrideRangeAndClip) {
    Start();
    // A negative stride starts at the last element, so -2 over five elements picks indexes 4, 2
    // and 0. An infinite stride keeps just its starting element, yet on an empty array it is
    // refused. A range excludes its end: 0 to 1 by 0.25 gives four values. When clip's minimum
    // exceeds its maximum, the maximum wins: with 3 and 1, 0 rises to 3 and then falls to 1.
    const tCase cases[] = {
        {"show(s.stride(F([0, 1, 2, 3, 4]), 2))", "0,2,4"},
        {"show(s.stride(F([0, 1, 2, 3, 4]), -2))", "4,2,0"},
        {"show(s.stride(F([0, 1, 2, 3, 4]), -1))", "4,3,2,1,0"},
        {"show(s.stride(F([0, 1, 2, 3, 4])))", "0,1,2,3,4"},
        {"s.stride(F([0, 1, 2, 3, 4]), 0.5)",
         "throws TypeError: Argument at index 1 is invalid: Stride value is invalid."},
        {"s.stride(F([0, 1]), NaN)", "throws TypeError: Argument at index 1 is invalid: Stride value is invalid."},
        {"s.stride(F([]), Infinity)", "throws TypeError: Argument at index 1 is invalid: Stride value is invalid."},
        {"show(s.stride(F([0, 1, 2, 3, 4]), Infinity))", "0"},
        {"show(s.stride(F([0, 1, 2, 3, 4]), -Infinity))", "4"},
        {"s.stride(F([0]), '2')", "throws TypeError: Argument at index 1 is not a Number"},
        {"s.stride([0], 2)", "throws TypeError: Argument at index 0 is not a Float32Array"},
        {"s.stride()", "throws TypeError: Not enough arguments"},
        {"show(s.range(5))", "0,1,2,3,4"},
        {"show(s.range(0, 1, 0.25))", "0,0.25,0.5,0.75"},
        {"s.range(5, 0).length", "0"},
        {"show(s.range(5, 0, -1))", "5,4,3,2,1"},
        {"s.range(0, 5, 0)", "throws TypeError: Argument at index 2 is invalid: Step argument must not be zero"},
        {"s.range(0, Infinity)", "throws TypeError: Invalid argument: Cannot compute length"},
        {"s.range('a', 2)", "throws TypeError: Argument at index 0 is not a Number"},
        {"show(s.clip(F([-2, 0.5, 7]), 0, 1))", "0,0.5,1"},
        {"show(s.clip(F([-2, 0.5, 7]), undefined, 1))", "-2,0.5,1"},
        {"show(s.clip(F([-2, 0.5, 7]), 0))", "0,0.5,7"},
        {"show(s.clip(F([NaN, 3]), 0, 1))", "NaN,1"},
        {"show(s.clip(F([0, 5]), 3, 1))", "1,1"},
        {"s.clip(F([1]))", "throws TypeError: min and max may not both be undefined"},
        {"s.clip(F([1]), 'x', 1)", "throws TypeError: Argument at index 1 is not a Number"},
    };
    for (const tCase& c : cases) {
        EXPECT_EQ(c.expected, Eval(c.source)) << c.source;
    }
}

TEST_F(JsScientific, VersionGates) {
    // Each row pins which functions exist at one version. Between 5.0 and 5.2 the name var gives
    // way to variance, and clip, cumsum and diff are there at 6.0 but not at 5.2.
    const struct {
        tQxJsApiVersion version;
        const char* present;
    } cases[] = {
        {{5, 0, 0, ""}, "var:true variance:false clip:false cumsum:false diff:false"},
        {{5, 2, 0, ""}, "var:false variance:true clip:false cumsum:false diff:false"},
        {{6, 0, 0, ""}, "var:false variance:true clip:true cumsum:true diff:true"},
    };
    for (const auto& c : cases) {
        // A new context per row is needed because s is loaded by the prelude and carries the
        // functions of the version it was loaded for.
        Start(c.version);
        EXPECT_EQ(c.present, Eval("['var', 'variance', 'clip', 'cumsum', 'diff']"
                                  ".map(n => n + ':' + (typeof s[n] === 'function')).join(' ')"))
            << c.version.major << "." << c.version.minor;
        // Ends this row's context before the next Start creates another.
        Stop();
    }
    // The prelude's own require has already thrown unnoticed, so the module is asked for again
    // here. Comparing six characters checks that it throws without fixing the message.
    Start({3, 0, 0, ""});
    EXPECT_EQ("throws", Eval("require('scientific')").substr(0, 6));
}

TEST_F(JsScientific, LinearFilterNormalisesAndKeepsItsState) {
    Start();
    Eval("var L = require('scientific/signal').LinearFilter;");
    // With b = 0.5, 0.5 and a = 1, the input 2, 4, 6 gives 1, 3, 5 and leaves 0.5 * 6 = 3 in z for
    // the next block. Coefficients are divided by a[0], so b = 1 with a = 2 reads back as 0.5 and
    // 1. Three b and one a need a zi of length 2. Passing undefined as zi is a type error, whereas
    // leaving it out is accepted.
    const tCase cases[] = {
        {"show(new L(F([1]), F([1])).update(F([1, -2, 3.5])))", "1,-2,3.5"},
        {"var m = new L(F([0.5, 0.5]), F([1])); show(m.update(F([2, 4, 6]))) + '|' + show(m.z)", "1,3,5|3"},
        {"var h = new L(F([1]), F([2])); show(h.b) + '|' + show(h.a)", "0.5|1"},
        {"new L(F([1]), F([0]))", "throws TypeError: Argument at index 1 is invalid: a[0] cannot be zero or empty"},
        {"new L(F([1]), F([]))", "throws TypeError: Argument at index 1 is invalid: a[0] cannot be zero or empty"},
        {"new L(F([1]), F([Infinity]))", "throws TypeError: Argument at index 1 is invalid: a[0] must be finite"},
        {"new L(F([1, 2, 3]), F([1]), F([0]))",
         "throws TypeError: Argument at index 2 is invalid: zi has incorrect length"},
        {"new L(F([1, 2, 3]), F([1]), undefined)", "throws TypeError: Argument at index 2 is not a Float32Array"},
        {"show(new L(F([1, 2, 3]), F([1]), F([1, 2])).z)", "1,2"},
        {"new L(F([1]))", "throws TypeError: Not enough arguments"},
        {"new L([1], F([1]))", "throws TypeError: Argument at index 0 is not a Float32Array"},
        // The whole block at once equals two halves on one filter.
        {"var w = new L(F([0.2, 0.3]), F([1, -0.5])), p = new L(F([0.2, 0.3]), F([1, -0.5]));"
         "show(w.update(F([1, 2, 3, 4]))) === show(p.update(F([1, 2]))) + ',' + show(p.update(F([3, 4])))",
         "true"},
        {"var e = new L(F([0.5, 0.5]), F([1])); e.update(F([2])); var before = show(e.z);"
         "e.update(F([])).length + '|' + (show(e.z) === before)",
         "0|true"},
        {"var f = new L(F([1]), F([1])); f.update.call({}, F([1]))",
         "throws TypeError: Argument is not a LinearFilter"},
        {"Object.getOwnPropertyDescriptor(L.prototype, 'b').get.call({})",
         "throws TypeError: Argument is not a LinearFilter"},
        {"new L(F([1]), F([1])).update([1])", "throws TypeError: Argument at index 0 is not a Float32Array"},
    };
    for (const tCase& c : cases) {
        EXPECT_EQ(c.expected, Eval(c.source)) << c.source;
    }
    // A filter that failed half-way is still freed with its object.
    Eval("for (var i = 0; i < 50; ++i) { try { new L(F([1, 2]), F([1]), F([1, 2, 3])); } catch (e) {} }");
    // The fifty objects above failed on a zi of length 3 where 1 was due, and nothing refers to
    // them now. No value is asserted: the check is that finalising them completes.
    Qx_JsEngine_CollectGarbage();
}

}  // namespace
