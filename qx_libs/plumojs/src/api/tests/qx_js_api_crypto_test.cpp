// The "crypto" module on a full JavaScript context: random values, digests, raw
// keys, AES-GCM and HMAC against vectors computed with an independent library,
// the argument and key errors, the version gates and a failing device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_crypto.h"
#include "tests/support/qx_test_js_env.h"

namespace {

// Shows what a promise settled with: "ok:" or "no:", then hex of an ArrayBuffer,
// "string:" and a string, or the value's own text.
const char kPrelude[] =
    "var crypto = require('crypto'); var subtle = crypto.subtle;"
    "function hex(b) { return Array.from(new Uint8Array(b)).map(function (x) {"
    "  return ('0' + x.toString(16)).slice(-2); }).join(''); }"
    "function show(v) { if (v instanceof ArrayBuffer) return hex(v);"
    "  if (typeof v === 'string') return 'string:' + v; return String(v); }"
    "function bytes(text) { return new Uint8Array(text.split('').map(function (c) { return c.charCodeAt(0); }));}"
    "function range(n) { var a = new Uint8Array(n); for (var i = 0; i < n; ++i) a[i] = i; return a; }"
    "var out, got; function track(p) { out = 'unsettled'; p.then(function (v) { got = v; out = 'ok:' + show(v); },"
    "  function (e) { got = e; out = 'no:' + show(e); }); return 'tracked'; }";

// Unlike a fixture that builds its context in SetUp, this one leaves that to Start, because the
// version test needs several contexts with different API versions. Tests call Start first, then
// Eval for plain results or Settle for promises; a test that forgets Start has no context to
// evaluate in.
class JsCrypto : public ::testing::Test {
protected:
    void SetUp() override { QxTestJsEnv_Init(); }
    // Runs after every test, including one that stopped its context itself. Resetting the service
    // keeps a table installed by one test from being used by the next.
    void TearDown() override {
        Stop();
        Qx_Plumoport_Crypto_SetService(nullptr);
    }
    // Creates the context for one API version, 8.2.0 unless told otherwise, and loads the prelude.
    // A failed ASSERT in here returns from Start only; the calling test carries on and fails at
    // its next check.
    void Start(tQxJsApiVersion version = {8, 2, 0, ""}) {
        tQxJContextOptions options = {};
        options.api_version = version;
        options.main_script_path = strdup("./index.js");
        ASSERT_EQ(kqx_ok, Qx_JContext_Create(&options));
        // Set before the prelude runs, so that a context whose prelude fails is still destroyed by
        // Stop.
        running_ = true;
        // The prelude begins with require('crypto'), which throws where the module does not exist,
        // so older versions start without it and have none of its helper functions.
        if (version.major >= 3) {
            ASSERT_EQ("undefined", Eval(std::string(kPrelude) + "; undefined"));
        }
    }
    // Does nothing when no context is running, so a test may stop early and TearDown can still
    // call it.
    void Stop() {
        if (running_) {
            Qx_JContext_Destroy();
            running_ = false;
        }
    }
    std::string Eval(const std::string& source) { return QxTestJsEnv_Eval(source); }
    // The settled outcome of a promise-returning expression ("throw ..." when it threw).
    std::string Settle(const std::string& expression) {
        // The expression is evaluated as the argument of track, so if it throws, track is never
        // entered and the "throw ..." text comes back at once. This is how the tables tell a call
        // that throws ("throw ") from one whose promise is rejected ("no:").
        std::string r = Eval("track(" + expression + ")");
        if (r != "tracked") {
            return r;
        }
        // The promise is settled already; only its reactions wait as jobs.
        while (Qx_JsEngine_HasPendingJobs()) {
            // Looped because a reaction can queue another: encrypt(...).then(decrypt) needs its
            // first reaction to run before the second promise exists.
            Qx_JsAPI_Promises_RunJobs();
        }
        // track resets out to 'unsettled' on each call, so a promise that never settles gives that
        // text and not the outcome of an earlier one. The settled value itself stays in the global
        // got for later scripts.
        return Eval("out");
    }
    // Holds std::string and not const char*, as many calls are put together at run time from
    // shared pieces of script.
    struct tCase {
        std::string call;
        std::string result;
    };
    // Runs the rows in order in the current context, so a row can use globals set earlier. A
    // mismatch is reported with its call and the other rows still run.
    void RunSettled(const std::vector<tCase>& cases) {
        for (const tCase& c : cases) {
            EXPECT_EQ(c.result, Settle(c.call)) << c.call;
        }
    }
    // True from a successful create until the matching destroy, and the only thing that decides
    // whether Stop has work to do.
    bool running_ = false;
};

// These calls are synchronous, so the rows go through Eval and failures show as "throw" and not as
// "no:". A successful call gives undefined and fills the array in place.
TEST_F(JsCrypto, RandomValuesFillOnlyIntegerViewsBelowTheQuota) {
    Start();
    // The limit counts bytes, not elements: 65535 bytes pass, 65536 do not, and a Uint32Array of
    // 16384 is refused because 16384 * 4 = 65536. Of 65535 random bytes about 256 are expected to
    // be zero, so more than 60000 non-zero ones shows the whole array was filled. Order matters,
    // as the row that sets big to null frees the buffer made by the row before it. In the 24-byte
    // row, eight random bytes could all be 0x55 only with a chance of 1 in 2^64.
    struct {
        const char* script;
        const char* result;
    } const cases[] = {
        {"crypto.getRandomValues(new Float32Array(4))",
         "throw TypeError: Invalid argument: Expected an integer-based TypedArray"},
        {"crypto.getRandomValues(new Float64Array(4))",
         "throw TypeError: Invalid argument: Expected an integer-based TypedArray"},
        {"crypto.getRandomValues(new ArrayBuffer(4))", "throw TypeError: Invalid argument: Expected a TypedArray"},
        {"crypto.getRandomValues()", "throw TypeError: Not enough arguments"},
        {"crypto.getRandomValues(new Uint8Array(65536))",
         "throw TypeError: QuotaExceededError: TypedArray is too large"},
        {"crypto.getRandomValues(new Uint32Array(16384))",
         "throw TypeError: QuotaExceededError: TypedArray is too large"},
        // Counted in place: an array of 65535 numbers is beyond the heap budget.
        {"var big = new Uint8Array(65535); String(crypto.getRandomValues(big)) + ' ' + "
         "((function () { var n = 0; for (var i = 0; i < big.length; ++i) if (big[i] !== 0) ++n; return n; })() > 60000)",
         "undefined true"},
        // A view of a buffer beyond the quota is measured by its own bytes (the
        // earlier buffer let go first: buffers count against the heap budget).
        {"big = null; String(crypto.getRandomValues(new Uint8Array(new ArrayBuffer(70000), 65536, 16)))", "undefined"},
        // Only bytes 8 to 15 of b change.
        {"var b = new ArrayBuffer(24); var all = new Uint8Array(b); all.fill(0x55);"
         "crypto.getRandomValues(new Uint8Array(b, 8, 8));"
         "hex(b.slice(0, 8)) + ' ' + hex(b.slice(16)) + ' ' + (hex(b.slice(8, 16)) !== '5555555555555555')",
         "5555555555555555 5555555555555555 true"},
        {"String(crypto.getRandomValues(new Int16Array(3)))", "undefined"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, Eval(c.script)) << c.script;
    }
}

// An API version is fixed when a context is created, so each step stops one context and starts
// another.
TEST_F(JsCrypto, VersionGatesOfTheModuleAndItsFunctions) {
    // Below version 3 Start skips the prelude, so the script calls require itself and cannot use
    // the globals crypto or subtle.
    Start({2, 0, 0, ""});
    EXPECT_EQ("throw Error: Cannot find module 'crypto'", Eval("require('crypto')"));
    Stop();
    // Version 4 has the module, so the prelude loads, but of the names asked for only digest is
    // there. typeof is used because it gives "undefined" for an undeclared name such as CryptoKey,
    // where a plain mention would throw.
    Start({4, 0, 0, ""});
    EXPECT_EQ("undefined function undefined undefined",
              Eval("typeof crypto.getRandomValues + ' ' + typeof subtle.digest + ' ' + typeof subtle.importKey + ' ' "
                   "+ typeof CryptoKey"));
    Stop();
    // At version 5 random values, key import and verify are all present.
    Start({5, 0, 0, ""});
    EXPECT_EQ("function function function",
              Eval("typeof crypto.getRandomValues + ' ' + typeof subtle.importKey + ' ' + typeof subtle.verify"));
}

// Digest reports errors in two ways. Wrong argument types, a missing argument and an unusable name
// property throw from the call, while an unknown algorithm or a failed hash rejects the promise,
// and does so with a plain string instead of an Error, hence "no:string:".
TEST_F(JsCrypto, DigestArgumentsAndResults) {
    Start();
    // Only an ArrayBuffer is accepted as data, so the 'abc' row passes the .buffer of its
    // Uint8Array, and a typed array is refused. An empty buffer counts as a failed hash, although
    // SHA-256 defines a digest for empty input. In the getter row the thrown 1 does not reach the
    // caller; the module's own error takes its place.
    RunSettled({
        {"subtle.digest('SHA-256', new ArrayBuffer(3))",
         "ok:709e80c88487a2411e1ee4dfb9f22a861492d20c4765150c0c794abd70f8147c"},
        {"subtle.digest({name: 'SHA-256'}, bytes('abc').buffer)",
         "ok:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"subtle.digest('SHA-1', new ArrayBuffer(3))", "no:string:Unrecognized algorithm"},
        {"subtle.digest('SHA-256', new ArrayBuffer(0))", "no:string:Failed to hash buffer"},
        {"subtle.digest('SHA-256', new Uint8Array(3))", "throw TypeError: Argument at index 1 is not a ArrayBuffer"},
        {"subtle.digest(5, new ArrayBuffer(3))", "throw TypeError: Argument at index 0 is not a string or object"},
        {"subtle.digest({name: 5}, new ArrayBuffer(3))", "throw TypeError: Expected property `name` to be a string"},
        {"subtle.digest({}, new ArrayBuffer(3))", "throw TypeError: Expected property `name` to be a string"},
        {"subtle.digest({get name() { throw 1; }}, new ArrayBuffer(3))",
         "throw Error: Expected algorithm object to have `name` property"},
        {"subtle.digest('SHA-256')", "throw TypeError: Not enough arguments"},
    });
}

// In contrast to digest, importKey never throws in these rows: even too few arguments give a
// rejected promise.
TEST_F(JsCrypto, ImportKeyRejections) {
    Start();
    const std::string hmac = "{name: 'HMAC', hash: 'SHA-256'}";
    // The index in "usage entry 1" counts from zero, so it names 'bogus', the second entry. The
    // row with 'sign' in place of an array checks only the class of the error, by turning the
    // rejection into a true or false result, so its message is not pinned down.
    RunSettled({
        {"subtle.importKey('jwk', range(32), " + hmac + ", false, ['sign'])",
         "no:TypeError: Argument at index 1 is invalid: Only 'raw' format supported"},
        {"subtle.importKey('raw', range(32), {name: 'RSA'}, false, ['sign'])", "no:Error: Unrecognized algorithm"},
        {"subtle.importKey('raw', range(32), {name: 'HMAC'}, false, ['sign'])",
         "no:Error: Invalid HMAC algorithm object"},
        {"subtle.importKey('raw', range(32), {name: 'HMAC', hash: 'MD5'}, false, ['sign'])",
         "no:Error: Unrecognized algorithm"},
        {"subtle.importKey('raw', range(32), 7, false, ['sign'])", "no:TypeError: Argument is not a string or object"},
        {"subtle.importKey('raw', range(32), {}, false, ['sign'])",
         "no:Error: Expected algorithm object to have `name` property"},
        {"subtle.importKey('raw', range(16), 'AES-GCM', false, ['encrypt', 'bogus'])",
         "no:Error: usage entry 1 is invalid"},
        {"subtle.importKey('raw', range(16), 'AES-GCM', false, 'sign').then(null, function (e) { return e instanceof "
         "TypeError; })",
         "ok:true"},
        {"subtle.importKey('raw', new ArrayBuffer(0), 'AES-GCM', false, ['encrypt'])",
         "no:Error: Cannot create a key of length zero"},
        {"subtle.importKey('raw', 'bytes', 'AES-GCM', false, ['encrypt'])",
         "no:TypeError: Value is not an ArrayBuffer or ArrayBufferView"},
        {"subtle.importKey('raw', range(16), 'AES-GCM', false)", "no:TypeError: Not enough arguments"},
    });
}

// Works with two keys, h (HMAC, extractable) and a (AES-GCM, not extractable), so that each
// property and the export rule are seen with both settings.
TEST_F(JsCrypto, KeysShowWhatTheyWereImportedWith) {
    Start();
    // Only the "ok" prefix is compared, because the rest is just the key object's text. The key
    // itself is now in got, and has to be saved under another name before the next Settle
    // overwrites it.
    ASSERT_EQ("ok", Settle("subtle.importKey('raw', range(32), {name: 'HMAC', hash: {name: 'SHA-256'}}, true, "
                           "['sign', 'encrypt'])")
                        .substr(0, 2));
    EXPECT_EQ("true", Eval("got instanceof CryptoKey"));
    // Imported as sign, encrypt and listed as encrypt, sign: the order of usages comes from the
    // module and not from the caller.
    EXPECT_EQ("encrypt,sign 2", Eval("var h = got; h.usages.join() + ' ' + h.usages.length"));
    EXPECT_EQ("{\"name\":\"HMAC\",\"hash\":{\"name\":\"SHA-256\"}} secret true",
              Eval("JSON.stringify(h.algorithm) + ' ' + h.type + ' ' + h.extractable"));
    // The 32 bytes 00 to 1f made by range(32) come back unchanged, which needs the key to be
    // extractable.
    EXPECT_EQ("ok:" + std::string("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"),
              Settle("subtle.exportKey('raw', h)"));
    ASSERT_EQ("ok", Settle("subtle.importKey('raw', range(16), {name: 'AES-GCM'}, false, ['decrypt'])").substr(0, 2));
    EXPECT_EQ("{\"name\":\"AES-GCM\"} false decrypt",
              Eval("var a = got; JSON.stringify(a.algorithm) + ' ' + a.extractable + ' ' + a.usages.join()"));
    // Scripts can call new CryptoKey() themselves, but the result has no native key behind it, so
    // export has to reject it instead of using a missing pointer.
    RunSettled({
        {"subtle.exportKey('raw', a)", "no:TypeError: Invalid argument: Crypto key is not extractable"},
        {"subtle.exportKey('jwk', h)", "no:TypeError: Argument at index 1 is invalid: Only 'raw' format supported"},
        {"subtle.exportKey('raw', 5)", "no:TypeError: Argument at index 2 is invalid: object"},
        {"subtle.exportKey('raw', new CryptoKey())",
         "no:TypeError: Invalid argument: Could not get native pointer from key object"},
    });
    // Reading a property of such an empty key throws, whichever of the four it is.
    for (const char* member : {"type", "algorithm", "usages", "extractable"}) {
        EXPECT_EQ("throw TypeError: Invalid CryptoKey object", Eval(std::string("new CryptoKey().") + member))
            << member;
    }
    // The key holds its own copy: changing the imported bytes later changes nothing.
    EXPECT_EQ("ok:000102", Settle("(function () { var raw = range(3); var p = subtle.importKey('raw', raw, "
                                  "'AES-GCM', true, []); raw[0] = 9; return p.then(function (k) { return "
                                  "subtle.exportKey('raw', k); }); })()"));
}

// Covers known results, a round trip, tampering and argument errors. The plaintext is 17 bytes,
// one more than an AES block, so the last block is a partial one.
TEST_F(JsCrypto, AesGcmMatchesTheReferenceAndChecksItsArguments) {
    Start();
    // iv is a view of the last 12 bytes of a 112-byte buffer, so every use of it also checks that
    // the view's offset is respected. The plaintext is copied to offset 5 of wide for the same
    // check on data. Each key reaches its variable only when the reaction of its import runs.
    Eval(
        "var iv = range(112).subarray(100); var plain = bytes('quorix plaintext!'); var aad = bytes('header');"
        "var k16, k32, k24, kdec; var wide = new Uint8Array(40); wide.set(plain, 5);"
        "subtle.importKey('raw', range(16), 'AES-GCM', false, ['encrypt', 'decrypt']).then(function (k) { k16 = k; });"
        "subtle.importKey('raw', range(32), 'AES-GCM', false, ['encrypt']).then(function (k) { k32 = k; });"
        "subtle.importKey('raw', range(24), 'AES-GCM', false, ['encrypt']).then(function (k) { k24 = k; });"
        "subtle.importKey('raw', range(16), 'AES-GCM', false, ['decrypt']).then(function (k) { kdec = k; });");
    // Called for its side effect: Settle runs the pending jobs, among them the reactions that
    // store the four keys. Without it k16 and the others would still be undefined below.
    Settle("Promise.resolve()");
    // Shared by encrypt and decrypt, since decryption succeeds only with the same iv, additional
    // data and tag length.
    const std::string gcm16 = "{name: 'AES-GCM', iv: iv, additionalData: aad, tagLength: 12}";
    // The output is the ciphertext followed by the tag, and tagLength counts bytes: 17 + 12 gives
    // 29 bytes, and with no tagLength the tag takes 16, giving 33. Additional data changes only
    // the tag, so the first 17 bytes are equal with and without it. In the tampering row t is a
    // view of c, so flipping a bit in t changes what decrypt receives. The error for k24 comes
    // from encrypting, which shows that a 24-byte key can be imported and is refused only when
    // used.
    RunSettled({
        {"subtle.encrypt(" + gcm16 + ", k16, plain)", "ok:6b1721d7b27a988af75f3e7ef2af539811a14404e5fba02abc54747066"},
        {"subtle.encrypt({name: 'AES-GCM', iv: iv}, k32, plain)",
         "ok:396eb114109176ee52033686ae00128963cde4a236fdaca13f83be70ef404002c9"},
        // Empty additional data is the same as none.
        {"subtle.encrypt({name: 'AES-GCM', iv: iv, additionalData: new ArrayBuffer(0), tagLength: 12}, k16, plain)",
         "ok:6b1721d7b27a988af75f3e7ef2af53981119bbdf98437aecb4342381db"},
        {"subtle.encrypt({name: 'AES-GCM', iv: iv, tagLength: 12}, k16, plain)",
         "ok:6b1721d7b27a988af75f3e7ef2af53981119bbdf98437aecb4342381db"},
        // A view of a larger buffer encrypts only its own bytes.
        {"subtle.encrypt(" + gcm16 + ", k16, wide.subarray(5, 5 + plain.length))",
         "ok:6b1721d7b27a988af75f3e7ef2af539811a14404e5fba02abc54747066"},
        {"subtle.encrypt(" + gcm16 + ", k16, plain).then(function (c) { return subtle.decrypt(" + gcm16 +
             ", k16, c); })",
         "ok:" + std::string("71756f72697820706c61696e7465787421")},
        {"subtle.encrypt(" + gcm16 +
             ", k16, plain).then(function (c) { var t = new Uint8Array(c); t[3] ^= 1;"
             " return subtle.decrypt(" +
             gcm16 + ", k16, c); })",
         "no:Error: Failed to decrypt and authenticate buffer"},
        {"subtle.decrypt(" + gcm16 + ", k16, new ArrayBuffer(5))",
         "no:Error: Failed to decrypt and authenticate buffer"},
        {"subtle.encrypt({name: 'AES-GCM', iv: range(11)}, k16, plain)",
         "no:TypeError: Invalid argument: Invalid `iv` buffer length"},
        {"subtle.encrypt({name: 'AES-GCM'}, k16, plain)", "no:TypeError: Argument is not a BufferSource"},
        {"subtle.encrypt({name: 'AES-GCM', iv: iv, tagLength: 17}, k16, plain)",
         "no:TypeError: Invalid argument: Invalid tag length"},
        {"subtle.encrypt({name: 'AES-GCM', iv: iv, tagLength: '12'}, k16, plain)",
         "no:TypeError: Argument is not a number"},
        {"subtle.encrypt({name: 'AES-GCM', iv: iv, additionalData: 'x'}, k16, plain)",
         "no:TypeError: Argument is not a BufferSource"},
        {"subtle.encrypt({name: 'AES-GCM', iv: iv}, k24, plain)",
         "no:Error: Failed to encrypt and authenticate buffer"},
        {"subtle.encrypt({name: 'AES-GCM', iv: iv}, kdec, plain)",
         "no:TypeError: Invalid argument: Invalid crypto key usage"},
        {"subtle.decrypt({name: 'AES-GCM', iv: iv}, k32, plain)",
         "no:TypeError: Invalid argument: Invalid crypto key usage"},
        {"subtle.encrypt({name: 'AES-CBC', iv: iv}, k16, plain)", "no:Error: Unrecognized algorithm"},
        {"subtle.encrypt({name: 'AES-GCM', iv: iv}, 'key', plain)",
         "no:TypeError: Argument at index 2 is invalid: object"},
        {"subtle.encrypt({name: 'AES-GCM', iv: iv}, k16, 'text')",
         "no:TypeError: Argument at index 3 is invalid: BufferSource"},
        {"subtle.encrypt({name: 'AES-GCM', iv: iv}, k16)", "no:TypeError: Not enough arguments"},
    });
}

// Import is more lenient than signing: the 31-byte key and the SHA-1 key are both imported without
// error, and sign or verify is what refuses them.
TEST_F(JsCrypto, HmacMatchesTheReferenceAndRefusesOtherKeys) {
    Start();
    // Each key but k differs from it in what one refusal needs: length, algorithm, hash or usages.
    // kaes is given the 'sign' usage on purpose, so that its refusal can come only from its
    // algorithm.
    Eval(
        "var k, k31, kaes, ksha1, kverify;"
        "subtle.importKey('raw', range(32), {name: 'HMAC', hash: 'SHA-256'}, false, ['sign', 'verify'])"
        "  .then(function (x) { k = x; });"
        "subtle.importKey('raw', range(31), {name: 'HMAC', hash: 'SHA-256'}, false, ['sign']).then(function (x) "
        "{ k31 = x; });"
        "subtle.importKey('raw', range(32), 'AES-GCM', false, ['sign']).then(function (x) { kaes = x; });"
        "subtle.importKey('raw', range(32), {name: 'HMAC', hash: 'SHA-1'}, false, ['sign', 'verify'])"
        "  .then(function (x) { ksha1 = x; });"
        "subtle.importKey('raw', range(32), {name: 'HMAC', hash: 'SHA-256'}, false, ['verify'])"
        "  .then(function (x) { kverify = x; });");
    // Runs the import reactions, so the five key variables are set before the table uses them.
    Settle("Promise.resolve()");
    // 64 hex digits, the 32 bytes of an HMAC-SHA-256 result. The same value is expected for a
    // plain array and for a view into the middle of a larger one.
    const std::string mac = "f0133729c4163dede81e21cd47839256da58171238c8a0d874397c73b14e1e47";
    // A signature of the right length that does not match resolves to false, while one of the
    // wrong length, 31 bytes, rejects the promise. Callers of verify therefore have to handle both
    // outcomes. The tampering row flips a bit in byte 31, the last one, so a comparison that
    // stopped early would be noticed.
    RunSettled({
        {"subtle.sign('HMAC', k, bytes('abc'))", "ok:" + mac},
        {"subtle.sign({name: 'HMAC'}, k, new Uint8Array([0, 97, 98, 99, 0]).subarray(1, 4))", "ok:" + mac},
        {"subtle.sign('HMAC', k, bytes('abc')).then(function (s) { return subtle.verify('HMAC', k, s, "
         "bytes('abc')); })",
         "ok:true"},
        {"subtle.sign('HMAC', k, bytes('abc')).then(function (s) { new Uint8Array(s)[31] ^= 1;"
         " return subtle.verify('HMAC', k, s, bytes('abc')); })",
         "ok:false"},
        {"subtle.verify('HMAC', k, new ArrayBuffer(31), bytes('abc'))", "no:Error: Invalid signature buffer length"},
        {"subtle.verify('HMAC', k, 'sig', bytes('abc'))",
         "no:TypeError: Invalid argument: `signature` should be `BufferSource`"},
        {"subtle.sign('HMAC', k31, bytes('abc'))", "no:TypeError: Invalid argument: Invalid signing crypto key length"},
        {"subtle.sign('HMAC', kaes, bytes('abc'))",
         "no:TypeError: Invalid argument: Crypto key algorithm not supported for sign/verify"},
        {"subtle.sign('HMAC', ksha1, bytes('abc'))",
         "no:TypeError: Invalid argument: Crypto key algorithm not supported for sign/verify"},
        {"subtle.verify('HMAC', ksha1, new ArrayBuffer(32), bytes('abc'))",
         "no:TypeError: Invalid argument: Crypto key algorithm not supported for sign/verify"},
        {"subtle.sign('HMAC', kverify, bytes('abc'))", "no:TypeError: Invalid argument: Invalid crypto key usage"},
        {"subtle.sign('SHA', k, bytes('abc'))", "no:TypeError: Invalid argument: Invalid signing function"},
        {"subtle.sign(5, k, bytes('abc'))",
         "no:TypeError: Invalid argument: `algorithm` should be `string` or `object`"},
        {"subtle.sign({}, k, bytes('abc'))", "no:Error: Expected algorithm object to have `name` property"},
        {"subtle.sign('HMAC', 'k', bytes('abc'))", "no:TypeError: Invalid argument: `key` should be `object`"},
        {"subtle.sign('HMAC', k, 'abc')", "no:TypeError: Invalid argument: `data` should be `BufferSource`"},
        {"subtle.sign('HMAC', {}, bytes('abc'))",
         "no:TypeError: Invalid argument: Could not get native pointer from key object"},
    });
}

eQxStatus prv_failing_random(void*, size_t) { return kqx_error; }
eQxStatus prv_failing_sha(const void*, size_t, uint8_t*) { return kqx_error; }

TEST_F(JsCrypto, AFailingDeviceIsLoggedAndReported) {
    // The context is started before the failing service is installed, so startup does not depend
    // on it.
    Start();
    // Only the hash and random entries are filled in, as the two calls below need no others. The
    // table is a local passed by address, so it has to stay in scope while scripts run.
    tQxPlumoCryptoService failing = {prv_failing_sha, prv_failing_random, nullptr, nullptr, nullptr};
    Qx_Plumoport_Crypto_SetService(&failing);
    // Capturing starts just before the two failing calls, so the text searched below holds their
    // log lines and nothing from startup.
    testing::internal::CaptureStdout();
    // The same kind of device failure surfaces differently: getRandomValues throws from the call,
    // while digest returns a promise that is rejected with a string.
    EXPECT_EQ("throw TypeError: Failed to get random values", Eval("crypto.getRandomValues(new Uint8Array(4))"));
    EXPECT_EQ("no:string:Failed to hash buffer", Settle("subtle.digest('SHA-256', new ArrayBuffer(3))"));
    // Also ends the capture, so output printed from here on is visible again.
    std::string out = testing::internal::GetCapturedStdout();
    // The status in the log is the number of the kqx_error returned by the stubs, so the device's
    // own code is kept in the log even though the script sees only a general message.
    EXPECT_NE(std::string::npos, out.find("Qxpub_Crypto_GetRandom failed: status=3")) << out;
    EXPECT_NE(std::string::npos, out.find("Qx_Plumoport_Crypto_Sha256 failed to hash buffer: status=3")) << out;
}

}  // namespace
