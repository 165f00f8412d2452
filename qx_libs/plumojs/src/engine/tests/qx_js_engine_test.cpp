#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::atomic<uint32_t> s_fatal_code{0};
std::atomic<uint32_t> s_jobs_enqueued{0};
void prv_on_fatal(uint32_t code) { s_fatal_code = code; }
void prv_on_job() { ++s_jobs_enqueued; }
double prv_now() { return 1700000000123.0; }

// The engine made anew with a budget of its own, no fatal end seen yet.
eQxStatus prv_engine_anew(uint32_t budget) {
    Qx_JsEngine_Destroy();
    s_fatal_code = 0;
    const tQxJsEngineHooks hooks = {prv_on_fatal, prv_on_job, prv_now};
    return Qx_JsEngine_Create(budget, &hooks);
}

class JsEngine : public ::testing::Test {
protected:
    void SetUp() override {
        s_fatal_code = 0;
        s_jobs_enqueued = 0;
        const tQxJsEngineHooks hooks = {prv_on_fatal, prv_on_job, prv_now};
        ASSERT_EQ(kqx_ok, Qx_JsEngine_Create(128 * 1024, &hooks));
    }
    void TearDown() override { Qx_JsEngine_Destroy(); }

    tQxJsValue Eval(const char* src) { return Qx_JsEngine_Eval(src, strlen(src), "test.js"); }
    std::string Text(tQxJsValue v) {
        tQxJsValue s = Qx_JsEngine_ToString(v);
        char buf[256] = {};
        Qx_JsEngine_StringCopy(s, buf, sizeof(buf) - 1);
        Qx_JsEngine_Release(s);
        return buf;
    }
};

TEST_F(JsEngine, EveryNameIdRoundTripsThroughItsPinnedString) {
    for (uint32_t id = 0; id < 958; ++id) {
        if (id == 687) {
            continue;
        }
        tQxJsValue v = Qx_JsEngine_NameValue(id);
        ASSERT_TRUE(Qx_JsEngine_IsString(v)) << id;
        EXPECT_EQ(id, Qx_JsEngine_NameId(v)) << id;
        Qx_JsEngine_Release(v);
    }
    EXPECT_FALSE(Qx_JsEngine_IsNameId(687));
    EXPECT_FALSE(Qx_JsEngine_IsNameId(958));
}

TEST_F(JsEngine, NameOfAStringBuiltAtRunTimeIsFoundByItsText) {
    tQxJsValue built = Eval("'getElement' + 'ById'");
    uint32_t id = Qx_JsEngine_NameId(built);
    ASSERT_NE(kQxJsNameNone, id);
    EXPECT_STREQ("getElementById", Qx_JsEngine_NameText(id));
    Qx_JsEngine_Release(built);
    tQxJsValue other = Eval("'no such name'");
    EXPECT_EQ(kQxJsNameNone, Qx_JsEngine_NameId(other));
    Qx_JsEngine_Release(other);
    tQxJsValue number = Qx_JsEngine_Number(3);
    EXPECT_EQ(kQxJsNameNone, Qx_JsEngine_NameId(number));
    Qx_JsEngine_Release(number);
}

TEST_F(JsEngine, ThrowIsAnErrorValueCarryingTheThrownObject) {
    tQxJsValue r = Eval("throw new TypeError('x')");
    ASSERT_TRUE(Qx_JsEngine_IsError(r));
    tQxJsValue thrown = Qx_JsEngine_ErrorValue(r);
    EXPECT_FALSE(Qx_JsEngine_IsError(thrown));
    EXPECT_EQ("TypeError: x", Text(thrown));
    Qx_JsEngine_Release(thrown);
    Qx_JsEngine_Release(r);
}

tQxJsValue prv_add(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    if (argc < 2) {
        return Qx_JsEngine_Error(kqx_js_error_type, "two numbers");
    }
    return Qx_JsEngine_Number(Qx_JsEngine_GetNumber(args[0]) + Qx_JsEngine_GetNumber(args[1]));
}

TEST_F(JsEngine, NativeFunctionErrorThrowsIntoTheScript) {
    tQxJsValue global = Qx_JsEngine_Global();
    tQxJsValue fn = Qx_JsEngine_Function(prv_add);
    tQxJsValue name = Qx_JsEngine_StringZ("add2");
    Qx_JsEngine_Release(Qx_JsEngine_Set(global, name, fn));
    tQxJsValue sum = Eval("add2(2, 3)");
    EXPECT_EQ(5, Qx_JsEngine_GetNumber(sum));
    tQxJsValue caught = Eval("try { add2(1) } catch (e) { e instanceof TypeError && e.message }");
    EXPECT_EQ("two numbers", Text(caught));
    for (tQxJsValue v : {global, fn, name, sum, caught}) {
        Qx_JsEngine_Release(v);
    }
}

std::atomic<int> s_freed{0};
void prv_free_native(void* p) {
    ++s_freed;
    delete static_cast<int*>(p);
}
const tQxJsNativeInfo kCounterType = {prv_free_native};
const tQxJsNativeInfo kOtherType = {nullptr};

tQxJsValue prv_counter_ctor(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    Qx_JsEngine_SetNative(self, new int(42), &kCounterType);
    return Qx_JsEngine_Undefined();
}

TEST_F(JsEngine, ConstructorsTypedThisSurvivesAForcedGcAndIsFreedWithTheObject) {
    s_freed = 0;
    tQxJsValue global = Qx_JsEngine_Global();
    tQxJsValue ctor = Qx_JsEngine_Function(prv_counter_ctor);
    tQxJsValue name = Qx_JsEngine_StringZ("Counter");
    Qx_JsEngine_Release(Qx_JsEngine_Set(global, name, ctor));
    Qx_JsEngine_Release(Eval("Counter.prototype = {tag: 1}"));
    tQxJsValue obj = Eval("var kept = new Counter(); for (var i = 0; i < 200; i++) new Counter(); kept");
    Qx_JsEngine_CollectGarbage();
    void* native = nullptr;
    ASSERT_TRUE(Qx_JsEngine_GetNative(obj, &kCounterType, &native));
    EXPECT_EQ(42, *static_cast<int*>(native));
    EXPECT_FALSE(Qx_JsEngine_GetNative(obj, &kOtherType, &native));
    EXPECT_GE(s_freed.load(), 1);  // the unreachable ones went
    tQxJsValue proto = Eval("Object.getPrototypeOf(kept) === Counter.prototype");
    EXPECT_TRUE(Qx_JsEngine_GetBoolean(proto));
    for (tQxJsValue v : {global, ctor, name, obj, proto}) {
        Qx_JsEngine_Release(v);
    }
}

TEST_F(JsEngine, PromiseJobsWaitUntilRunOneAtATime) {
    tQxJsValue r = Eval("var log = []; Promise.resolve(1).then(() => log.push('a')).then(() => log.push('b')); 0");
    Qx_JsEngine_Release(r);
    EXPECT_EQ(1u, s_jobs_enqueued.load());
    ASSERT_TRUE(Qx_JsEngine_HasPendingJobs());
    Qx_JsEngine_Release(Qx_JsEngine_RunOneJob());
    tQxJsValue log = Eval("log.join()");
    EXPECT_EQ("a", Text(log));
    Qx_JsEngine_Release(log);
    while (Qx_JsEngine_HasPendingJobs()) {
        Qx_JsEngine_Release(Qx_JsEngine_RunOneJob());
    }
    log = Eval("log.join()");
    EXPECT_EQ("a,b", Text(log));
    Qx_JsEngine_Release(log);
}

TEST_F(JsEngine, CompiledImageRunsAndAGarbledOneIsRefused) {
    const char* src = "var fromImage = 6 * 7; fromImage";
    std::vector<uint8_t> image;
    ASSERT_EQ(kqx_ok, Qx_JsEngine_Compile(src, strlen(src), "img.js", &image));
    ASSERT_FALSE(image.empty());
    tQxJsValue r = Qx_JsEngine_RunImage(image.data(), image.size(), "img.js");
    EXPECT_EQ(42, Qx_JsEngine_GetNumber(r));
    Qx_JsEngine_Release(r);
    std::vector<uint8_t> head(image.begin(), image.begin() + 8);
    tQxJsValue bad = Qx_JsEngine_RunImage(head.data(), head.size(), "img.js");
    EXPECT_TRUE(Qx_JsEngine_IsError(bad));
    Qx_JsEngine_Release(bad);
}

struct tFrames {
    uint32_t count;
    tQxJsFrame inner;
};
tFrames s_frames;
tQxJsValue prv_where(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    s_frames.count = Qx_JsEngine_FrameCount();
    Qx_JsEngine_GetFrame(0, &s_frames.inner);
    return Qx_JsEngine_Undefined();
}

TEST_F(JsEngine, FramesAndErrorBacktracesAreOneBased) {
    tQxJsValue global = Qx_JsEngine_Global();
    tQxJsValue fn = Qx_JsEngine_Function(prv_where);
    tQxJsValue name = Qx_JsEngine_StringZ("where");
    Qx_JsEngine_Release(Qx_JsEngine_Set(global, name, fn));
    s_frames = {};
    Qx_JsEngine_Release(Eval("function f() {\n  where();\n}\nf();"));
    EXPECT_EQ(2u, s_frames.count);
    EXPECT_STREQ("test.js", s_frames.inner.resource);
    EXPECT_EQ(2u, s_frames.inner.line);
    EXPECT_EQ(3u, s_frames.inner.column);
    tQxJsValue err = Eval("function g() {\n\n  throw new Error('deep');\n}\ng();");
    tQxJsValue thrown = Qx_JsEngine_ErrorValue(err);
    EXPECT_EQ(2u, Qx_JsEngine_ErrorFrameCount(thrown));
    tQxJsFrame frame = {};
    ASSERT_TRUE(Qx_JsEngine_GetErrorFrame(thrown, 0, &frame));
    EXPECT_EQ(3u, frame.line);
    for (tQxJsValue v : {global, fn, name, err, thrown}) {
        Qx_JsEngine_Release(v);
    }
}

// The scripts' share counts what they hold, from the context's start: not
// the code they run, which the collected heap's hard limit leaves room for.
TEST_F(JsEngine, HeapUsedCountsWhatTheScriptsHoldAndNotTheirCode) {
    tQxJsHeapStats stats = {};
    Qx_JsEngine_GetHeapStats(&stats);
    EXPECT_EQ(128u * 1024, stats.budget);
    EXPECT_GE(stats.limit, stats.baseline + 2 * stats.budget);
    EXPECT_LT(stats.used, 4u * 1024);
    // One function of 2000 statements, run once so that all of it is compiled.
    std::string code = "var run = function () { var a = 0;";
    for (int i = 0; i < 2000; ++i) code += " a += " + std::to_string(i) + ";";
    code += " return a; }; run()";
    ASSERT_GT(code.size(), 20u * 1024);
    tQxJsValue sum = Eval(code.c_str());
    EXPECT_EQ("1999000", Text(sum));
    Qx_JsEngine_Release(sum);
    Qx_JsEngine_CollectGarbage();
    Qx_JsEngine_GetHeapStats(&stats);
    EXPECT_LT(stats.used, 4u * 1024);
    Qx_JsEngine_Release(Eval("var keep = []; for (var i = 0; i < 500; i++) keep.push({i: i}); 0"));
    Qx_JsEngine_GetHeapStats(&stats);
    EXPECT_GT(stats.used, 8u * 1024);
    EXPECT_GE(stats.peak, stats.used);
}

TEST_F(JsEngine, RunawayAllocationReportsOutOfMemoryOnceTheCallIsBack) {
    tQxJsValue r = Eval("var hog = []; try { for (;;) hog.push({a: hog.length}); } catch (e) { 'caught' }");
    // Whether the script saw a catchable error first or not, running out is fatal.
    EXPECT_EQ(static_cast<uint32_t>(kqx_js_fatal_out_of_memory), s_fatal_code.load());
    Qx_JsEngine_Release(r);
}

TEST_F(JsEngine, DateReadsTheContextsClock) {
    tQxJsValue now = Eval("Date.now() + ',' + new Date().getTime()");
    EXPECT_EQ("1700000000123,1700000000123", Text(now));
    Qx_JsEngine_Release(now);
}

TEST_F(JsEngine, HeapWalkVisitsTheGlobalGraph) {
    uint32_t nodes = 0;
    ASSERT_EQ(kqx_ok, Qx_JsEngine_WalkHeap(nullptr, nullptr, &nodes));
    EXPECT_GT(nodes, 10u);
}

TEST(JsEngineThreads, TwoThreadsKeepTheirOwnContextsAndGlobals) {
    std::atomic<int> ready{0};
    std::string seen[2];
    auto body = [&](int n) {
        ASSERT_EQ(kqx_ok, Qx_JsEngine_Create(256 * 1024, nullptr));
        std::string set = "var mine = " + std::to_string(n) + "; 0";
        Qx_JsEngine_Release(Qx_JsEngine_Eval(set.c_str(), set.size(), "t.js"));
        ++ready;
        while (ready.load() < 2) {
            std::this_thread::yield();
        }
        const char* read = "typeof other + ':' + mine";
        tQxJsValue v = Qx_JsEngine_Eval(read, strlen(read), "t.js");
        char buf[64] = {};
        Qx_JsEngine_StringCopy(v, buf, sizeof(buf) - 1);
        seen[n] = buf;
        Qx_JsEngine_Release(v);
        Qx_JsEngine_Destroy();
    };
    std::thread a(body, 0);
    std::thread b(body, 1);
    a.join();
    b.join();
    EXPECT_EQ("undefined:0", seen[0]);
    EXPECT_EQ("undefined:1", seen[1]);
    EXPECT_FALSE(Qx_JsEngine_Exists());
}

}  // namespace

// ---- weak references and typed arrays ----

TEST_F(JsEngine, WeakReferenceFollowsItsObjectThroughCompactingCollections) {
    // The object sits among neighbours that die once they are tenured, behind
    // arenas with holes, so that compacting empties its arena and moves it.
    Qx_JsEngine_Release(
        Eval("var keep = []; for (var i = 0; i < 1000; ++i) { var o = {n: i}; if (i % 2) keep.push(o); }"
             "var around = []; for (var i = 0; i < 300; ++i) around.push({n: i});"
             "var target = {tag: 'kept'};"
             "for (var i = 0; i < 300; ++i) around.push({n: i});"));
    tQxJsValue target = Eval("target");
    ASSERT_TRUE(Qx_JsEngine_IsObject(target));
    tQxJsWeak weak = Qx_JsEngine_WeakCreate(target);
    ASSERT_NE(kQxJsNoWeak, weak);
    Qx_JsEngine_Release(target);
    Qx_JsEngine_CollectGarbage();
    Qx_JsEngine_Release(Eval("around = null;"));
    for (int i = 0; i < 3; ++i) {
        Qx_JsEngine_CollectGarbageCompacting();
    }
    tQxJsValue back = Qx_JsEngine_WeakGet(weak);
    tQxJsValue again = Eval("target");
    EXPECT_TRUE(Qx_JsEngine_StrictEquals(back, again));
    tQxJsValue name = Qx_JsEngine_StringZ("tag");
    tQxJsValue tag = Qx_JsEngine_Get(back, name);
    EXPECT_EQ("kept", Text(tag));
    Qx_JsEngine_Release(tag);
    Qx_JsEngine_Release(name);
    Qx_JsEngine_Release(again);
    Qx_JsEngine_Release(back);
    Qx_JsEngine_WeakRelease(weak);
}

TEST_F(JsEngine, WeakReferenceDoesNotKeepItsObjectAlive) {
    tQxJsValue object = Eval("({tag: 'dropped'})");
    tQxJsWeak weak = Qx_JsEngine_WeakCreate(object);
    tQxJsValue kept = Eval("var held = {tag: 'held'}; held");
    tQxJsWeak kept_weak = Qx_JsEngine_WeakCreate(kept);
    Qx_JsEngine_Release(object);
    Qx_JsEngine_Release(kept);
    Qx_JsEngine_CollectGarbage();
    tQxJsValue gone = Qx_JsEngine_WeakGet(weak);
    EXPECT_TRUE(Qx_JsEngine_IsUndefined(gone));
    tQxJsValue still = Qx_JsEngine_WeakGet(kept_weak);
    EXPECT_TRUE(Qx_JsEngine_IsObject(still));
    Qx_JsEngine_Release(still);
    Qx_JsEngine_WeakRelease(weak);
    Qx_JsEngine_WeakRelease(kept_weak);
    // A released slot is taken again and reads its new object.
    tQxJsValue fresh = Eval("held");
    tQxJsWeak reused = Qx_JsEngine_WeakCreate(fresh);
    tQxJsValue back = Qx_JsEngine_WeakGet(reused);
    EXPECT_TRUE(Qx_JsEngine_StrictEquals(fresh, back));
    Qx_JsEngine_Release(back);
    Qx_JsEngine_Release(fresh);
    Qx_JsEngine_WeakRelease(reused);
    tQxJsValue number = Qx_JsEngine_Number(3);
    EXPECT_EQ(kQxJsNoWeak, Qx_JsEngine_WeakCreate(number));
    Qx_JsEngine_Release(number);
}

TEST_F(JsEngine, TypedArraysAreFoundOnlyAsTheirOwnKind) {
    struct Case {
        eQxJsTypedArrayKind kind;
        const char* constructor;
    } cases[] = {{kqx_js_typed_float32, "Float32Array"},
                 {kqx_js_typed_uint32, "Uint32Array"},
                 {kqx_js_typed_uint8, "Uint8Array"}};
    for (const Case& c : cases) {
        tQxJsValue array = Qx_JsEngine_TypedArray(c.kind, 5);
        tQxJsValue global = Qx_JsEngine_Global();
        tQxJsValue name = Qx_JsEngine_StringZ(c.constructor);
        tQxJsValue ctor = Qx_JsEngine_Get(global, name);
        tQxJsValue is = Qx_JsEngine_InstanceOf(array, ctor);
        EXPECT_TRUE(Qx_JsEngine_GetBoolean(is)) << c.constructor;
        for (const Case& other : cases) {
            uint8_t* data = nullptr;
            uint32_t count = 0;
            EXPECT_EQ(&other == &c, Qx_JsEngine_TypedArrayOfKind(array, other.kind, &data, &count))
                << c.constructor << " as " << other.constructor;
            if (&other == &c) {
                EXPECT_EQ(5u, count);
            }
        }
        Qx_JsEngine_Release(is);
        Qx_JsEngine_Release(ctor);
        Qx_JsEngine_Release(name);
        Qx_JsEngine_Release(array);
    }
}

// Garbage made quickly through the engine's calls, with the collections the
// budget starts, grows the engine's young generation, whose objects the budget
// sees only once they leave it.
void prv_make_garbage() {
    Qx_JsEngine_EnableLimitGc();
    for (int i = 0; i < 20000 && s_fatal_code == 0; ++i) {
        tQxJsValue o = Qx_JsEngine_Object();
        tQxJsValue a = Qx_JsEngine_TypedArray(kqx_js_typed_float32, 25);
        Qx_JsEngine_Release(Qx_JsEngine_SetIndex(o, 0, a));
        Qx_JsEngine_Release(a);
        Qx_JsEngine_Release(o);
    }
}

TEST_F(JsEngine, LimitTriggeredCollectionsKeepSteadyGarbageWithinTheBudget) {
    // Far more than the 128 KB budget in total, little of it alive at a time.
    prv_make_garbage();
    EXPECT_EQ(0u, s_fatal_code.load());
    uint64_t major = 0, minor = 0;
    Qx_JsEngine_GetGcCounts(&major, &minor);
    EXPECT_GT(major, 0u);
}

// Memory outside the collected heap counts against the budget too: the engine
// keeps array buffer contents and long strings' characters in the C heap.
TEST_F(JsEngine, BuffersAndStringsOutsideTheCollectedHeapCountAgainstTheBudget) {
    struct Case {
        const char* name;
        const char* script;
    } cases[] = {
        {"typed arrays", "var keep = []; for (var i = 0; i < 400; i++) keep.push(new Uint8Array(1 << 20)); 'done'"},
        {"array buffers", "var keep = []; for (var i = 0; i < 400; i++) keep.push(new ArrayBuffer(1 << 20)); 'done'"},
        {"strings",
         "var keep = []; var s = 'x'.repeat(1 << 20);"
         " for (var i = 0; i < 400; i++) { var t = s + i; t.indexOf('y'); keep.push(t); } 'done'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(kqx_ok, prv_engine_anew(256 * 1024));
        tQxJsValue r = Eval(c.script);
        EXPECT_TRUE(Qx_JsEngine_IsError(r));
        EXPECT_EQ(static_cast<uint32_t>(kqx_js_fatal_out_of_memory), s_fatal_code.load());
        Qx_JsEngine_Release(r);
        tQxJsHeapStats stats = {};
        Qx_JsEngine_GetHeapStats(&stats);
        // Stopped at the first step past the budget, not hundreds of steps later.
        EXPECT_LT(stats.peak, 4u << 20);
        EXPECT_GT(stats.peak, 256u * 1024);
    }
}

tQxJsValue prv_read_stats(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    tQxJsHeapStats stats = {};
    Qx_JsEngine_GetHeapStats(&stats);
    return Qx_JsEngine_Number(static_cast<double>(stats.used));
}

// Native code asks before it takes bytes for the scripts: a refusal ends the
// script that called it, even inside try, and counts as running out.
tQxJsValue prv_take(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    const double bytes = argc > 0 ? Qx_JsEngine_GetNumber(args[0]) : 0;
    if (!Qx_JsEngine_HasRoomFor(static_cast<uint64_t>(bytes))) {
        return Qx_JsEngine_Error(kqx_js_error_range, "Out of memory: no room");
    }
    return Qx_JsEngine_ArrayBuffer(static_cast<uint32_t>(bytes));
}

TEST_F(JsEngine, NativeCodeRefusedRoomEndsItsScriptUncatchably) {
    struct Case {
        const char* name;
        uint32_t bytes;
        bool room;
    } cases[] = {
        {"a small take", 16 * 1024, true},
        {"more than what is left", 120 * 1024, false},
        {"far more than the budget", 100u << 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(kqx_ok, prv_engine_anew(128 * 1024));
        tQxJsValue take = Qx_JsEngine_Function(prv_take);
        Qx_JsEngine_Release(Qx_JsEngine_Set(Qx_JsEngine_Global(), Qx_JsEngine_StringZ("take"), take));
        Qx_JsEngine_Release(take);
        const std::string src =
            "var first = new Uint8Array(24 * 1024); var after = 'not run';"
            " try { take(" +
            std::to_string(c.bytes) +
            "); after = 'ran'; }"
            " catch (e) { after = 'caught'; } after";
        tQxJsValue r = Eval(src.c_str());
        if (c.room) {
            EXPECT_EQ("ran", Text(r));
            EXPECT_EQ(0u, s_fatal_code.load());
        } else {
            EXPECT_TRUE(Qx_JsEngine_IsError(r));
            EXPECT_EQ(static_cast<uint32_t>(kqx_js_fatal_out_of_memory), s_fatal_code.load());
        }
        Qx_JsEngine_Release(r);
    }
}

// Many small takes add up: each asks the share as last measured and grown
// since, and the one that would cross the budget is refused, however many
// came before it without a measurement.
TEST_F(JsEngine, SmallNativeTakesAddUpToTheBudgetAndNoFurther) {
    tQxJsValue take = Qx_JsEngine_Function(prv_take);
    Qx_JsEngine_Release(Qx_JsEngine_Set(Qx_JsEngine_Global(), Qx_JsEngine_StringZ("take"), take));
    Qx_JsEngine_Release(take);
    tQxJsValue r = Eval("var kept = []; for (var i = 0; i < 1000; i++) kept.push(take(1024)); 'all taken'");
    EXPECT_TRUE(Qx_JsEngine_IsError(r));
    EXPECT_EQ(static_cast<uint32_t>(kqx_js_fatal_out_of_memory), s_fatal_code.load());
    Qx_JsEngine_Release(r);
    tQxJsHeapStats stats = {};
    Qx_JsEngine_GetHeapStats(&stats);
    // The buffers taken before the refusal, and no more than the budget.
    EXPECT_GT(stats.used, 96u * 1024);
    EXPECT_LE(stats.used, stats.budget);
}

// A source compiles only with room for twice its bytes: the runtime's
// own compile is refused with a RangeError, and eval or a Function body in a
// script ends the scripts out of memory, before anything of it is compiled.
TEST_F(JsEngine, SourcesWithoutRoomToCompileAreRefused) {
    // 50 KB fit the 128 KB budget twice over; 70 KB do not.
    const std::string fits = "var x = 1;\n" + std::string(50 * 1024, ' ') + "x + 1";
    tQxJsValue r = Eval(fits.c_str());
    EXPECT_EQ("2", Text(r));
    Qx_JsEngine_Release(r);
    const std::string big = "var x = 1;\n" + std::string(70 * 1024, ' ');
    r = Eval(big.c_str());
    ASSERT_TRUE(Qx_JsEngine_IsError(r));
    tQxJsValue thrown = Qx_JsEngine_ErrorValue(r);
    EXPECT_EQ("RangeError: Out of memory: Source too large to compile", Text(thrown));
    Qx_JsEngine_Release(thrown);
    Qx_JsEngine_Release(r);
    EXPECT_EQ(0u, s_fatal_code.load()) << "the runtime's refusal leaves the context running";
    r = Eval("eval('6 * 7') + new Function('a', 'return a + 1')(1)");
    EXPECT_EQ("44", Text(r));
    Qx_JsEngine_Release(r);
    struct Case {
        const char* what;
        const char* script;
    } cases[] = {
        {"eval",
         "var s = 'x = 1;\\n'; while (s.length < (1 << 20)) s = s + s;"
         " try { eval(s); } catch (e) {} 'went on'"},
        {"a Function body",
         "var s = 'x = 1;\\n'; while (s.length < (1 << 20)) s = s + s;"
         " try { new Function(s); } catch (e) {} 'went on'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(kqx_ok, prv_engine_anew(128 * 1024));
        r = Eval(c.script);
        EXPECT_TRUE(Qx_JsEngine_IsError(r));
        EXPECT_EQ(static_cast<uint32_t>(kqx_js_fatal_out_of_memory), s_fatal_code.load());
        Qx_JsEngine_Release(r);
    }
}

// What a script takes and then only holds counts as much as what it takes in
// a loop: a timer's callback that makes two buffers and returns ends the
// context once the call is back, before any more script runs.
TEST_F(JsEngine, HeldStorageOverTheBudgetEndsTheContextOnceTheCallIsBack) {
    struct Case {
        const char* name;
        const char* script;
    } cases[] = {
        {"two array buffers", "keep = [new ArrayBuffer(1 << 20), new ArrayBuffer(4 << 20)];"},
        {"small typed arrays", "keep = []; for (var i = 0; i < 2447; i++) keep.push(new Uint8Array(4096));"},
        // The figure a script reads is a measurement like any other.
        {"a read figure", "keep = new ArrayBuffer(1 << 20); stats();"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(kqx_ok, prv_engine_anew(256 * 1024));
        const std::string define = std::string("var keep; function tick() { ") + c.script + " }";
        Qx_JsEngine_Release(Eval(define.c_str()));
        tQxJsValue stats = Qx_JsEngine_Function(prv_read_stats);
        Qx_JsEngine_Release(Qx_JsEngine_Set(Qx_JsEngine_Global(), Qx_JsEngine_StringZ("stats"), stats));
        Qx_JsEngine_Release(stats);
        ASSERT_EQ(0u, s_fatal_code.load());
        tQxJsValue tick = Eval("tick");
        tQxJsValue r = Qx_JsEngine_Call(tick, Qx_JsEngine_Undefined(), nullptr, 0);
        EXPECT_EQ(static_cast<uint32_t>(kqx_js_fatal_out_of_memory), s_fatal_code.load());
        Qx_JsEngine_Release(r);
        Qx_JsEngine_Release(tick);
    }
}

TEST_F(JsEngine, SmallBuffersWithinTheBudgetRunToTheEnd) {
    tQxJsValue r = Eval(
        "var keep = []; for (var i = 0; i < 20; i++) keep.push(new Uint8Array(2048));"
        " for (var j = 0; j < 2000; j++) new Uint8Array(4096); keep.length");
    EXPECT_EQ(0u, s_fatal_code.load());
    EXPECT_EQ("20", Text(r));
    Qx_JsEngine_Release(r);
    tQxJsHeapStats stats = {};
    Qx_JsEngine_GetHeapStats(&stats);
    EXPECT_GE(stats.used, 20u * 2048);
}

// A thread's contexts one after another: the next one runs in the runtime the
// last one left, with a global of its own, so it must start as the first did.
class JsEngineNextContext : public ::testing::Test {
protected:
    void TearDown() override { Qx_JsEngine_Destroy(); }
    void Start(uint32_t budget) {
        s_fatal_code = 0;
        const tQxJsEngineHooks hooks = {prv_on_fatal, prv_on_job, prv_now};
        ASSERT_EQ(kqx_ok, Qx_JsEngine_Create(budget, &hooks));
    }
    static std::string Run(const char* src) {
        tQxJsValue r = Qx_JsEngine_Eval(src, strlen(src), "test.js");
        tQxJsValue s = Qx_JsEngine_ToString(Qx_JsEngine_IsError(r) ? Qx_JsEngine_ErrorValue(r) : r);
        char buf[4096] = {};
        Qx_JsEngine_StringCopy(s, buf, sizeof(buf) - 1);
        Qx_JsEngine_Release(s);
        Qx_JsEngine_Release(r);
        return buf;
    }
};

// What a script sees of its global and the built-ins before it has run a line.
constexpr char kFirstSight[] =
    "Object.getOwnPropertyNames(globalThis).sort().join() + '|' +"
    " Object.getOwnPropertyNames(Object.prototype).sort().join() + '|' +"
    " [1, 2].map(function (x) { return x * 2; }).join() + '|' + JSON.stringify({a: [1]}) + '|' +"
    " typeof Symbol.for('kept') + '|' + Object.keys(globalThis).length";

TEST_F(JsEngineNextContext, SeesNoneOfTheLastOnesGlobalsObjectsOrChangedBuiltIns) {
    Start(128 * 1024);
    const std::string fresh = Run(kFirstSight);
    Run("var leftover = {n: 1}; globalThis.extra = [leftover]; Object.prototype.polluted = 1;"
        " Array.prototype.map = function () { return ['changed']; }; JSON.stringify = null;"
        " Symbol.for('kept'); 0");
    tQxJsValue global = Qx_JsEngine_Global();
    tQxJsValue ctor = Qx_JsEngine_Function(prv_counter_ctor);
    tQxJsValue name = Qx_JsEngine_StringZ("Counter");
    Qx_JsEngine_Release(Qx_JsEngine_Set(global, name, ctor));
    Run("var counters = [new Counter(), new Counter(), new Counter()]");
    for (tQxJsValue v : {global, ctor, name}) {
        Qx_JsEngine_Release(v);
    }
    s_freed = 0;
    Qx_JsEngine_Destroy();
    // Its objects are finalised when the context ends, not later with the thread.
    EXPECT_EQ(3, s_freed.load());

    Start(128 * 1024);
    EXPECT_EQ(fresh, Run(kFirstSight));
    EXPECT_EQ("undefined undefined undefined undefined",
              Run("typeof leftover + ' ' + typeof extra + ' ' + typeof ({}).polluted + ' ' + typeof Counter"));
    // The runtime's names still resolve.
    tQxJsValue built = Qx_JsEngine_Eval("'getElement' + 'ById'", 21, "test.js");
    EXPECT_STREQ("getElementById", Qx_JsEngine_NameText(Qx_JsEngine_NameId(built)));
    Qx_JsEngine_Release(built);
}

TEST_F(JsEngineNextContext, TakesItsOwnBudgetAndRunsOutOfItAsAFirstContextDoes) {
    const char kSum[] = "var a = [1, 2, 3]; a.reduce(function (p, q) { return p + q; }, 0)";
    const char kObjects[] = "var hog = []; for (;;) hog.push({a: hog.length});";
    struct Case {
        const char* name;
        uint32_t last_budget;
        const char* last_script;
        const char* last_result;
        uint32_t budget;
        const char* script;
    } cases[] = {
        {"objects in 256 KB", 512 * 1024, kSum, "6", 256 * 1024, kObjects},
        {"objects in 64 KB", 512 * 1024, kSum, "6", 64 * 1024, kObjects},
        {"buffers in 128 KB", 512 * 1024, kSum, "6", 128 * 1024,
         "var hog = []; for (;;) hog.push(new Uint8Array(1 << 16));"},
        {"strings in 128 KB", 512 * 1024, kSum, "6", 128 * 1024,
         "var hog = [], s = 'x'.repeat(1 << 16); for (;;) hog.push(s + hog.length);"},
        // The last context made much garbage through the engine's calls (no
        // script), which grows the young generation far past either budget.
        {"objects in 256 KB after much garbage", 128 * 1024, nullptr, nullptr, 256 * 1024, kObjects},
    };
    // Settled or not (its set-up collected and measured before its scripts, with
    // room left for their code to load), a context ends at its budget alike.
    for (const Case& c : cases) {
        for (bool settled : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (settled ? ", settled" : ""));
            // One context that ends normally leaves its runtime to the next one.
            Start(c.last_budget);
            if (c.last_script != nullptr) {
                EXPECT_EQ(c.last_result, Run(c.last_script));
            } else {
                prv_make_garbage();
                EXPECT_EQ(0u, s_fatal_code.load());
            }
            Qx_JsEngine_Destroy();

            Start(c.budget);
            if (settled) {
                ASSERT_EQ(kqx_ok, Qx_JsEngine_SettleBudget());
            }
            tQxJsHeapStats stats = {};
            Qx_JsEngine_GetHeapStats(&stats);
            EXPECT_EQ(c.budget, stats.budget);
            EXPECT_GE(stats.limit, stats.baseline + stats.budget);
            EXPECT_LT(stats.used, 16u * 1024);
            EXPECT_EQ(0u, stats.peak > stats.used ? stats.peak - stats.used : 0u);
            Run(c.script);
            EXPECT_EQ(static_cast<uint32_t>(kqx_js_fatal_out_of_memory), s_fatal_code.load());
            Qx_JsEngine_GetHeapStats(&stats);
            EXPECT_GT(stats.peak, c.budget);
            EXPECT_LT(stats.peak, 4u << 20);
            Qx_JsEngine_Destroy();

            // The runtime that ran out is not handed on: the next context works.
            Start(c.budget);
            EXPECT_EQ("2", Run("1 + 1"));
            EXPECT_EQ(0u, s_fatal_code.load());
            Qx_JsEngine_Destroy();
        }
    }
}

TEST_F(JsEngineNextContext, ThreadsKeepTheirOwnAndEndThemWithTheThread) {
    Start(128 * 1024);
    Run("var mine = 1");
    Qx_JsEngine_Destroy();
    for (int i = 0; i < 3; ++i) {
        std::string seen;
        std::thread t([&seen] {
            const tQxJsEngineHooks hooks = {prv_on_fatal, prv_on_job, prv_now};
            if (Qx_JsEngine_Create(64 * 1024, &hooks) != kqx_ok) {
                return;
            }
            seen = Run("var theirs = 2; typeof mine");
            Qx_JsEngine_Destroy();
            // The thread ends with its runtime kept: it goes with the thread.
        });
        t.join();
        EXPECT_EQ("undefined", seen);
    }
    Start(128 * 1024);
    EXPECT_EQ("undefined undefined", Run("typeof mine + ' ' + typeof theirs"));
}

namespace {

// The process may end while an application thread starts or ends its
// context (the window closed as an application is relaunched): the engine's
// process-wide teardown must not run under a thread that is inside the
// engine, or it destroys locks that thread holds and the process dies on its
// way out.
TEST(JsEngineProcessEnd, EndingTheProcessWhileThreadsStartAndEndContextsExitsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<bool> started{false};
            std::thread([&started] {
                for (;;) {
                    // Each context on a thread of its own, as each launch of
                    // an application is: the runtime it keeps ends with it.
                    std::thread([] {
                        if (Qx_JsEngine_Create(64 * 1024, nullptr) == kqx_ok) {
                            Qx_JsEngine_Release(Qx_JsEngine_Eval("1", 1, "t.js"));
                            Qx_JsEngine_Destroy();
                        }
                    }).join();
                    started = true;
                }
            }).detach();
            while (!started.load()) {
                std::this_thread::yield();
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
