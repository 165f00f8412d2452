/*
 * Gives scripts hashing, random bytes and, from API 5.0.0, key import and export, AES-GCM and
 * HMAC. Imported bytes are copied into a native record attached to a CryptoKey object; later calls
 * get the record back through prv_key_of, and prv_check_key decides whether it suits the
 * operation. Results and most failures reach the script as promises that are already settled when
 * the call returns, because the work is done within the call. Helpers signal success with
 * undefined and failure with an error handle, which the caller must pass on or release.
 */
#include "qx_libs/plumojs/src/api/qx_js_api_crypto.h"

#include <cmath>
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_crypto.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_crypto.cpp";
// Lowest API version that gets keys, ciphers, signatures and random values. Both
// Qx_JsAPI_Crypto_Init and prv_module_ctor test it, and they must agree: importKey constructs the
// CryptoKey class that Init registers.
static const tQxJsApiVersion kV5 = {5, 0, 0, ""};

// A name's index is its bit number in a key's usages, so the order must stay fixed and the first
// four entries must match eKeyUsage.
static const char* const kUsageNames[8] = {"encrypt",   "decrypt",    "sign",    "verify",
                                           "deriveKey", "deriveBits", "wrapKey", "unwrapKey"};
// An index in this table is stored as the key's algorithm and compared with the kqx_crypto_alg
// constants, so the order has to follow those constants.
static const char* const kImportNames[] = {"HMAC", "AES-GCM"};
// The index becomes the key's hash value and is used by prv_get_algorithm to find the name again,
// so this order is tied to the kqx_crypto_hash constants.
static const char* const kHashNames[] = {"SHA-1", "SHA-256"};
static const char* const kEncryptionNames[] = {"AES-GCM"};
// Indexed by the key's type; prv_import_key creates secret keys.
static const char* const kTypeNames[3] = {"secret", "public", "private"};

// Bit numbers, not masks: prv_check_key shifts 1 by them, so kUseVerify tests the value 8.
enum eKeyUsage : uint32_t { kUseEncrypt = 0, kUseDecrypt = 1, kUseSign = 2, kUseVerify = 3 };

static uint32_t prv_id(const char* text) { return plumo_magic_id_of(text); }

static void prv_key_free(void* native) {
    tQxCryptoKey* key = static_cast<tQxCryptoKey*>(native);
    if (key == nullptr) {
        return;
    }
    if (key->key != nullptr) {
        // The key bytes are overwritten before the block goes back to the heap, so the secret does
        // not linger in freed memory.
        memset(key->key, 0, static_cast<size_t>(key->length));
        Qx_Plumoport_Free(key->key);
    }
    Qx_Plumoport_Free(key);
}

// The address of this object marks a native record as a crypto key. prv_import_key attaches
// records with it and prv_key_of asks for it, so another kind of native object is not mistaken for
// a key.
const tQxJsNativeInfo Qx_JsAPI_CryptoKey_NativeInfo = {prv_key_free};

// Gives null for anything that is not an object and for objects without a record, such as one a
// script made with new CryptoKey(). The record still belongs to the object, so the pointer must
// not be freed or kept beyond the object's life.
static tQxCryptoKey* prv_key_of(tQxJsValue value) {
    void* native = nullptr;
    if (!Qx_JsEngine_IsObject(value) || !plumo_object_has_native_type(value, &native, &Qx_JsAPI_CryptoKey_NativeInfo)) {
        return nullptr;
    }
    return static_cast<tQxCryptoKey*>(native);
}

// ---- promises ----

// A promise settled with value (taken over); an error handle settles with its thrown value.
static tQxJsValue prv_settled(tQxJsValue value, bool resolve) {
    tQxJsValue promise = Qx_JsEngine_Promise();
    tQxJsValue settle_with = value;
    // Scripts should see the thrown value in their catch handler, not the engine's error wrapper.
    // The inner value is taken out before the wrapper is released.
    if (Qx_JsEngine_IsError(value)) {
        settle_with = Qx_JsEngine_ErrorValue(value);
        Qx_JsEngine_Release(value);
    }
    if (resolve) {
        plumo_resolve_promise(promise, settle_with);
    } else {
        plumo_reject_promise(promise, settle_with);
    }
    // This ends the reference taken over from the caller, or the inner value that replaced it, so
    // callers must not release what they passed in.
    Qx_JsEngine_Release(settle_with);
    return promise;
}

// The value need not be an error: prv_digest rejects with plain strings.
static tQxJsValue prv_reject(tQxJsValue error) { return prv_settled(error, false); }
static tQxJsValue prv_resolve(tQxJsValue value) { return prv_settled(value, true); }

static tQxJsValue prv_invalid(const char* text) { return plumo_throw_invalid_argument(text); }

// ---- algorithm names ----

enum eNameResult : uint32_t {
    kNameOk = 0,
    kNameNotStringOrObject = 1,
    kNameUnreadable = 2,  // the getter threw
    kNameUndefined = 3,
    kNameNotString = 4,
};

// The algorithm's name: the string itself, or an object's "name" (a new reference).
static uint32_t prv_algorithm_name(tQxJsValue algorithm, tQxJsValue* name) {
    *name = kQxJsNoValue;
    // On kNameOk the caller owns *name and must release it. With any other result *name holds no
    // value and there is nothing to release.
    if (Qx_JsEngine_IsString(algorithm)) {
        *name = Qx_JsEngine_Copy(algorithm);
        return kNameOk;
    }
    if (!Qx_JsEngine_IsObject(algorithm)) {
        return kNameNotStringOrObject;
    }
    tQxJsValue value = Qx_JsEngine_GetById(algorithm, prv_id("name"));
    if (Qx_JsEngine_IsError(value)) {
        // The exception raised by the getter is dropped here; the caller makes its own error from
        // the result code.
        Qx_JsEngine_Release(value);
        return kNameUnreadable;
    }
    if (!Qx_JsEngine_IsString(value)) {
        // The test is made before the release, since the handle must not be used afterwards.
        bool undefined = Qx_JsEngine_IsUndefined(value);
        Qx_JsEngine_Release(value);
        return undefined ? kNameUndefined : kNameNotString;
    }
    *name = value;
    return kNameOk;
}

static tQxJsValue prv_name_missing() {
    return plumo_error_create(kqx_js_error_common, "Expected algorithm object to have `name` property");
}
static tQxJsValue prv_name_not_string() {
    return plumo_error_create(kqx_js_error_type, "Expected property `name` to be a string");
}

// The table index of an algorithm (import and encryption lookups); undefined or the error.
static tQxJsValue prv_lookup(tQxJsValue algorithm, const char* const* table, uint32_t count, uint32_t* index) {
    tQxJsValue name = kQxJsNoValue;
    // No name is held in the cases that return here, so they can leave without a release.
    switch (prv_algorithm_name(algorithm, &name)) {
        case kNameNotStringOrObject: return plumo_error_arg_type("string or object");
        case kNameUndefined: return prv_name_missing();
        case kNameUnreadable:
        case kNameNotString: return prv_name_not_string();
        default: break;
    }
    // The error is made first and stands unless a table entry matches. A match swaps it for
    // undefined and sets *index; on failure *index is left alone.
    tQxJsValue result = plumo_error_create(kqx_js_error_common, "Unrecognized algorithm");
    for (uint32_t i = 0; i < count; ++i) {
        if (plumo_string_equals(name, table[i])) {
            *index = i;
            Qx_JsEngine_Release(result);
            result = Qx_JsEngine_Undefined();
            break;
        }
    }
    Qx_JsEngine_Release(name);
    return result;
}

// ---- the key check ----

static tQxJsValue prv_check_key(tQxJsValue object, uint32_t usage, tQxCryptoKey** out) {
    // The checks run from the general to the specific, and *out is written after the last one, so
    // a caller must not use its key pointer when an error comes back.
    tQxCryptoKey* key = prv_key_of(object);
    if (key == nullptr) {
        return prv_invalid("Could not get native pointer from key object");
    }
    // A key imported for ["sign", "verify"] has usages 12. Signing tests 1 << 2 = 4, which is set;
    // encrypting tests 1 << 0 = 1, which is not, so the key is refused.
    if ((key->usages & (1u << usage)) == 0) {
        return prv_invalid("Invalid crypto key usage");
    }
    if (usage == kUseEncrypt || usage == kUseDecrypt) {
        if (key->algorithm != kqx_crypto_alg_aes_gcm) {
            return prv_invalid("Crypto key algorithm not supported for encrypt/decrypt");
        }
        if (key->type != kqx_crypto_key_secret) {
            return prv_invalid("Invalid encryption crypto key type");
        }
        // AES takes keys of 128, 192 or 256 bits, which is 16, 24 or 32 bytes. Import does not
        // check this, so a key of another length is first refused here.
        if (key->length != 16 && key->length != 24 && key->length != 32) {
            return prv_invalid("Invalid encryption crypto key length");
        }
    } else {
        // Signatures are always HMAC-SHA-256: a key imported for another hash
        // would give signatures no peer could verify.
        if (key->algorithm != kqx_crypto_alg_hmac || key->hash != kqx_crypto_hash_sha256) {
            // An HMAC key imported with SHA-1 therefore exists and can be exported, but not used
            // to sign or verify.
            return prv_invalid("Crypto key algorithm not supported for sign/verify");
        }
        if (key->type != kqx_crypto_key_secret) {
            return prv_invalid("Invalid signing crypto key type");
        }
        // The key has to be exactly as long as the digest, 32 bytes. Shorter and longer HMAC keys
        // can be imported but end here.
        if (key->length != kQxPlumoCryptoDigestSize) {
            return prv_invalid("Invalid signing crypto key length");
        }
    }
    if (key->key == nullptr) {
        return prv_invalid("Expected key buffer not to be NULL");
    }
    *out = key;
    return Qx_JsEngine_Undefined();
}

// ---- getRandomValues ----

static tQxJsValue prv_get_random_values(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    if (argc < 1) {
        return plumo_error_not_enough_args();
    }
    if (!Qx_JsEngine_IsTypedArray(args[0])) {
        return prv_invalid("Expected a TypedArray");
    }
    // Float arrays are refused because random bytes would give them arbitrary bit patterns, NaN
    // and infinity among them.
    if (!Qx_JsEngine_IsIntegerTypedArray(args[0])) {
        return prv_invalid("Expected an integer-based TypedArray");
    }
    uint8_t* data = nullptr;
    uint32_t length = 0;
    tQxJsValue error = kQxJsNoValue;
    if (!plumo_buffer_get_buffer_and_length(args[0], &data, &length, &error)) {
        return error;
    }
    // The limit itself is refused as well: the largest accepted length is kQxCryptoRandomMax - 1
    // bytes.
    if (length >= kQxCryptoRandomMax) {
        return plumo_error_create(kqx_js_error_type, "QuotaExceededError: TypedArray is too large");
    }
    // The bytes are written straight into the script's array. An empty array succeeds without
    // asking the port.
    if (length > 0 && !Qx_Plumoport_Crypto_GetRandom(data, length)) {
        return plumo_error_create(kqx_js_error_type, "Failed to get random values");
    }
    return Qx_JsEngine_Undefined();
}

// ---- subtle ----

static tQxJsValue prv_digest(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    // Wrong arguments are returned as errors from the call itself; from the algorithm check on,
    // failures come as rejected promises. prv_import_key and the other key operations reject in
    // both cases.
    if (argc < 2) {
        return plumo_error_not_enough_args();
    }
    tQxJsValue name = kQxJsNoValue;
    switch (prv_algorithm_name(args[0], &name)) {
        case kNameNotStringOrObject: return plumo_error_arg_type_at(0, "string or object");
        case kNameUnreadable: return prv_name_missing();
        case kNameUndefined:
        case kNameNotString: return prv_name_not_string();
        default: break;
    }
    if (!Qx_JsEngine_IsArrayBuffer(args[1])) {
        // The name is already owned at this point, so this early return has to release it.
        Qx_JsEngine_Release(name);
        return plumo_error_arg_type_at(1, "ArrayBuffer");
    }
    bool sha256 = plumo_string_equals(name, "SHA-256");
    Qx_JsEngine_Release(name);
    // SHA-256 is the one digest offered here. SHA-1 appears in kHashNames for key import, yet it
    // is rejected by this test.
    if (!sha256) {
        return prv_reject(Qx_JsEngine_StringZ("Unrecognized algorithm"));
    }
    uint8_t* data = nullptr;
    uint32_t length = 0;
    Qx_JsEngine_BufferData(args[1], &data, &length);
    // The digest is made on the stack first, so a script buffer is created just for a hash that
    // succeeded.
    uint8_t digest[kQxPlumoCryptoDigestSize] = {};
    if (!Qx_Plumoport_Crypto_Sha256(data, length, digest)) {
        return prv_reject(Qx_JsEngine_StringZ("Failed to hash buffer"));
    }
    tQxJsValue out = Qx_JsEngine_ArrayBuffer(kQxPlumoCryptoDigestSize);
    if (Qx_JsEngine_IsError(out)) {
        // The error handle in out is handed over to the promise, which unwraps and releases it.
        return prv_reject(out);
    }
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    Qx_JsEngine_BufferData(out, &bytes, &size);
    memcpy(bytes, digest, sizeof(digest));
    return prv_resolve(out);
}

static bool prv_is_raw(tQxJsValue format) { return Qx_JsEngine_IsString(format) && plumo_string_equals(format, "raw"); }

static tQxJsValue prv_import_key(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    // The arguments are format, key bytes, algorithm, extractable and usages, in that order. All
    // five are required.
    if (argc < 5) {
        return prv_reject(plumo_error_not_enough_args());
    }
    if (!prv_is_raw(args[0])) {
        return prv_reject(plumo_throw_invalid_argument_at(1, "Only 'raw' format supported"));
    }
    uint32_t algorithm = 0;
    tQxJsValue error = prv_lookup(args[2], kImportNames, 2, &algorithm);
    if (Qx_JsEngine_IsError(error)) {
        return prv_reject(error);
    }
    // Here the handle is undefined, the success result of prv_lookup; it is released like any
    // other handle.
    Qx_JsEngine_Release(error);
    int32_t hash = kqx_crypto_hash_none;
    if (algorithm == kqx_crypto_alg_hmac) {
        tQxJsValue hash_value =
            Qx_JsEngine_IsObject(args[2]) ? plumo_get_property(args[2], prv_id("hash")) : Qx_JsEngine_Undefined();
        // HMAC needs an object such as {name: "HMAC", hash: "SHA-256"}. The bare string "HMAC"
        // passes the lookup above but has no hash and is rejected here.
        if (Qx_JsEngine_IsUndefined(hash_value)) {
            Qx_JsEngine_Release(hash_value);
            return prv_reject(plumo_error_create(kqx_js_error_common, "Invalid HMAC algorithm object"));
        }
        uint32_t index = 0;
        // The hash may be a string or an object with a name, since prv_lookup takes both forms.
        error = prv_lookup(hash_value, kHashNames, 2, &index);
        Qx_JsEngine_Release(hash_value);
        if (Qx_JsEngine_IsError(error)) {
            return prv_reject(error);
        }
        Qx_JsEngine_Release(error);
        hash = static_cast<int32_t>(index);
    }
    if (!Qx_JsEngine_IsArray(args[4])) {
        return prv_reject(plumo_error_create(kqx_js_error_type, "Expected `usages` to be an array"));
    }
    // An empty list is accepted and leaves 0, which gives a key that prv_check_key refuses for
    // every use.
    uint32_t usages = 0;
    uint32_t count = Qx_JsEngine_ArrayLength(args[4]);
    for (uint32_t i = 0; i < count; ++i) {
        tQxJsValue entry = Qx_JsEngine_GetIndex(args[4], i);
        int32_t bit = -1;
        // The search stops at the first match. An entry that is not a string skips the loop, keeps
        // -1 and is rejected with its position.
        for (uint32_t b = 0; b < 8 && bit < 0 && Qx_JsEngine_IsString(entry); ++b) {
            if (plumo_string_equals(entry, kUsageNames[b])) {
                bit = static_cast<int32_t>(b);
            }
        }
        Qx_JsEngine_Release(entry);
        if (bit < 0) {
            return prv_reject(
                plumo_error_create(kqx_js_error_common, "usage entry %d is invalid", static_cast<int>(i)));
        }
        // ["encrypt", "decrypt"] gives 1 | 2 = 3. Naming a usage twice sets the same bit again and
        // changes nothing.
        usages |= 1u << bit;
    }
    bool extractable = Qx_JsEngine_GetBoolean(args[3]);
    uint8_t* data = nullptr;
    uint32_t length = 0;
    // The data pointer is fetched after the algorithm and usages have been read, so no script
    // property is read between getting it and copying the bytes.
    if (!plumo_buffer_get_buffer_and_length(args[1], &data, &length, &error)) {
        return prv_reject(error);
    }
    if (length == 0) {
        return prv_reject(plumo_error_create(kqx_js_error_common, "Cannot create a key of length zero"));
    }
    // The record needs its own copy: the script can change or drop its buffer after the call, and
    // prv_key_free frees this block.
    uint8_t* copy = static_cast<uint8_t*>(Qx_Plumoport_Alloc(length));
    if (copy == nullptr) {
        return prv_reject(plumo_error_out_of_memory("Couldn't allocate CryptoKey buffer"));
    }
    memcpy(copy, data, length);
    tQxCryptoKey* key = static_cast<tQxCryptoKey*>(Qx_Plumoport_Alloc(sizeof(tQxCryptoKey)));
    tQxJsValue object = key != nullptr ? plumo_construct(prv_id("CryptoKey"), nullptr, 0) : kQxJsNoValue;
    // The order of the tests matters: without a record there is no object, and an error handle
    // must not be given a native pointer.
    if (key == nullptr || Qx_JsEngine_IsError(object) ||
        !Qx_JsEngine_SetNative(object, key, &Qx_JsAPI_CryptoKey_NativeInfo)) {
        if (object != kQxJsNoValue) {
            Qx_JsEngine_Release(object);
        }
        // The record was not attached, so prv_key_free will not run for it and both blocks are
        // freed by hand.
        Qx_Plumoport_Free(key);
        Qx_Plumoport_Free(copy);
        return prv_reject(plumo_error_out_of_memory("Couldn't create CryptoKey object"));
    }
    // From here the object owns the record, and prv_key_free would read these fields. All of them
    // must be set before anything that could release the object.
    key->type = kqx_crypto_key_secret;
    key->extractable = extractable ? 1 : 0;
    key->algorithm = algorithm;
    key->hash = hash;
    key->usages = usages;
    key->key = copy;
    key->length = length;
    return prv_resolve(object);
}

static tQxJsValue prv_export_key(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    if (argc < 2) {
        return prv_reject(plumo_error_not_enough_args());
    }
    if (!prv_is_raw(args[0])) {
        return prv_reject(plumo_throw_invalid_argument_at(1, "Only 'raw' format supported"));
    }
    if (!Qx_JsEngine_IsObject(args[1])) {
        return prv_reject(plumo_throw_invalid_argument_at(2, "object"));
    }
    tQxCryptoKey* key = prv_key_of(args[1]);
    if (key == nullptr) {
        return prv_reject(prv_invalid("Could not get native pointer from key object"));
    }
    // The flag is fixed at import and has no setter, so a script cannot turn a key exportable
    // later.
    if (key->extractable == 0) {
        return prv_reject(prv_invalid("Crypto key is not extractable"));
    }
    tQxJsValue out = Qx_JsEngine_ArrayBuffer(static_cast<uint32_t>(key->length));
    if (Qx_JsEngine_IsError(out)) {
        return prv_reject(out);
    }
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    Qx_JsEngine_BufferData(out, &bytes, &size);
    // The script receives a copy, so changing the exported buffer leaves the key as it was.
    memcpy(bytes, key->key, static_cast<size_t>(key->length));
    return prv_resolve(out);
}

// An optional buffer property of the algorithm object; undefined leaves *present false.
static tQxJsValue prv_buffer_property(tQxJsValue object, const char* name, bool required, uint8_t** data,
                                      uint32_t* length, bool* present) {
    *present = false;
    tQxJsValue value =
        Qx_JsEngine_IsObject(object) ? plumo_get_property(object, prv_id(name)) : Qx_JsEngine_Undefined();
    tQxJsValue result = Qx_JsEngine_Undefined();
    // A missing optional property is success, with the caller's pointer and length unchanged. They
    // must therefore be set to null and 0 beforehand.
    if (!Qx_JsEngine_IsUndefined(value) || required) {
        tQxJsValue error = kQxJsNoValue;
        if (!plumo_buffer_get_buffer_and_length(value, data, length, &error)) {
            // The detailed error is replaced by one common message, so its handle is released here
            // instead of being returned.
            Qx_JsEngine_Release(error);
            Qx_JsEngine_Release(result);
            result = plumo_error_arg_type("BufferSource");
        } else {
            *present = true;
        }
    }
    Qx_JsEngine_Release(value);
    return result;
}

static tQxJsValue prv_aes_gcm(const tQxJsValue* args, uint32_t argc, bool encrypt) {
    if (argc < 3) {
        return prv_reject(plumo_error_not_enough_args());
    }
    uint32_t index = 0;
    // The lookup accepts a bare "AES-GCM" string too, but a string carries no iv and is rejected
    // in the next steps.
    tQxJsValue error = prv_lookup(args[0], kEncryptionNames, 1, &index);
    if (Qx_JsEngine_IsError(error)) {
        return prv_reject(error);
    }
    Qx_JsEngine_Release(error);
    uint8_t* iv = nullptr;
    uint32_t iv_length = 0;
    bool present = false;
    error = prv_buffer_property(args[0], "iv", true, &iv, &iv_length, &present);
    if (Qx_JsEngine_IsError(error)) {
        return prv_reject(error);
    }
    // Just one iv size is accepted, and an empty iv fails here as well.
    if (iv_length != kQxCryptoIvSize) {
        return prv_reject(prv_invalid("Invalid `iv` buffer length"));
    }
    uint8_t* aad = nullptr;
    uint32_t aad_length = 0;
    // When the property is absent, aad stays null and aad_length stays 0.
    error = prv_buffer_property(args[0], "additionalData", false, &aad, &aad_length, &present);
    if (Qx_JsEngine_IsError(error)) {
        return prv_reject(error);
    }
    if (aad_length == 0) {
        aad = nullptr;  // empty additional data is none: the device refuses a pointer without bytes
    }
    // Counted in bytes, and 16 when the script does not set tagLength.
    uint32_t tag_length = 16;
    tQxJsValue tag_value =
        Qx_JsEngine_IsObject(args[0]) ? plumo_get_property(args[0], prv_id("tagLength")) : Qx_JsEngine_Undefined();
    if (!Qx_JsEngine_IsUndefined(tag_value)) {
        if (!Qx_JsEngine_IsNumber(tag_value)) {
            Qx_JsEngine_Release(tag_value);
            return prv_reject(plumo_error_arg_type("number"));
        }
        // Fractions are cut off before the range test: 12.7 becomes 12 and 16.9 becomes 16, both
        // accepted. NaN and negative numbers become 0 and are refused.
        double d = std::trunc(Qx_JsEngine_GetNumber(tag_value));
        d = std::isnan(d) || d < 0 ? 0 : d;
        // Checking the range on the double keeps the later cast to uint32_t within bounds, even
        // for infinity.
        if (d < 12 || d > 16) {
            Qx_JsEngine_Release(tag_value);
            return prv_reject(prv_invalid("Invalid tag length"));
        }
        tag_length = static_cast<uint32_t>(d);
    }
    Qx_JsEngine_Release(tag_value);
    if (!Qx_JsEngine_IsObject(args[1])) {
        return prv_reject(plumo_throw_invalid_argument_at(2, "object"));
    }
    tQxCryptoKey* key = nullptr;
    // The usage is checked by direction, so a key imported for "encrypt" alone cannot decrypt.
    error = prv_check_key(args[1], encrypt ? kUseEncrypt : kUseDecrypt, &key);
    if (Qx_JsEngine_IsError(error)) {
        return prv_reject(error);
    }
    uint8_t* data = nullptr;
    uint32_t length = 0;
    if (!plumo_buffer_get_buffer_and_length(args[2], &data, &length, &error)) {
        Qx_JsEngine_Release(error);
        return prv_reject(plumo_throw_invalid_argument_at(3, "BufferSource"));
    }
    // The name is read a second time and must still be AES-GCM, since a getter may answer
    // differently on each read.
    tQxJsValue name =
        Qx_JsEngine_IsObject(args[0]) ? plumo_get_property(args[0], prv_id("name")) : Qx_JsEngine_Undefined();
    bool chosen = Qx_JsEngine_IsString(name) && plumo_string_equals(name, "AES-GCM");
    Qx_JsEngine_Release(name);
    if (!chosen) {
        return prv_reject(plumo_error_create(kqx_js_error_common,
                                             encrypt ? "Invalid encryption function" : "Invalid decryption function"));
    }
    // Without this test the unsigned subtraction below would wrap: 10 - 16 gives 4294967290. The
    // message is the same as for a failed authentication.
    if (!encrypt && length < tag_length) {
        return prv_reject(plumo_error_create(kqx_js_error_common, "Failed to decrypt and authenticate buffer"));
    }
    // The tag follows the ciphertext in one buffer. Encrypting 20 bytes with a 16-byte tag gives
    // 36 bytes; decrypting those 36 gives 20 again.
    uint32_t out_length = encrypt ? length + tag_length : length - tag_length;
    tQxJsValue out = Qx_JsEngine_ArrayBuffer(out_length);
    if (Qx_JsEngine_IsError(out)) {
        return prv_reject(out);
    }
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    Qx_JsEngine_BufferData(out, &bytes, &size);
    bool ok;
    if (encrypt) {
        // The ciphertext goes to the start of the output and the tag right behind it, at bytes +
        // length.
        ok = Qx_Plumoport_Crypto_EncryptAesGcm(data, bytes, length, key->key, static_cast<size_t>(key->length), iv,
                                               iv_length, aad, aad_length, bytes + length, tag_length);
    } else {
        // The tag is read from the end of the input, at data + out_length, which is where
        // encryption put it.
        ok = Qx_Plumoport_Crypto_DecryptAesGcm(data, bytes, out_length, key->key, static_cast<size_t>(key->length), iv,
                                               iv_length, aad, aad_length, data + out_length, tag_length);
    }
    if (!ok) {
        // After a failed decryption the output is dropped, so the script never gets plaintext that
        // did not authenticate.
        Qx_JsEngine_Release(out);
        return prv_reject(plumo_error_create(kqx_js_error_common, encrypt
                                                                      ? "Failed to encrypt and authenticate buffer"
                                                                      : "Failed to decrypt and authenticate buffer"));
    }
    return prv_resolve(out);
}

static tQxJsValue prv_encrypt(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_aes_gcm(args, argc, true);
}

static tQxJsValue prv_decrypt(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_aes_gcm(args, argc, false);
}

// HMAC-SHA-256 of data under key into out (32 bytes); undefined or the error.
static tQxJsValue prv_hmac(tQxJsValue algorithm, tQxJsValue key_object, tQxJsValue data_value, uint32_t usage,
                           uint8_t* out) {
    tQxJsValue name = kQxJsNoValue;
    switch (prv_algorithm_name(algorithm, &name)) {
        case kNameNotStringOrObject: return prv_invalid("`algorithm` should be `string` or `object`");
        case kNameUndefined:
        case kNameUnreadable: return prv_name_missing();
        case kNameNotString: return prv_name_not_string();
        default: break;
    }
    // The result is kept but reported after the key and data checks, so with several wrong
    // arguments the error about the key or data comes first.
    bool chosen = plumo_string_equals(name, "HMAC");
    Qx_JsEngine_Release(name);
    if (!Qx_JsEngine_IsObject(key_object)) {
        return prv_invalid("`key` should be `object`");
    }
    tQxCryptoKey* key = nullptr;
    tQxJsValue error = prv_check_key(key_object, usage, &key);
    if (Qx_JsEngine_IsError(error)) {
        return error;
    }
    uint8_t* data = nullptr;
    uint32_t length = 0;
    if (!plumo_buffer_get_buffer_and_length(data_value, &data, &length, &error)) {
        // The caller sees one fixed message for bad data; the detailed error ends here.
        Qx_JsEngine_Release(error);
        return prv_invalid("`data` should be `BufferSource`");
    }
    if (!chosen) {
        return prv_invalid("Invalid signing function");
    }
    // The port writes to out directly, so it must have room for kQxPlumoCryptoDigestSize bytes. On
    // an error its content must not be used.
    if (!Qx_Plumoport_Crypto_SignHmacSha256(data, length, key->key, static_cast<size_t>(key->length), out)) {
        return plumo_error_create(kqx_js_error_common, "Failed to sign buffer");
    }
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_sign(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    if (argc < 3) {
        return prv_reject(plumo_error_not_enough_args());
    }
    // The result buffer is made first so that prv_hmac can write the signature straight into it,
    // without a copy.
    tQxJsValue out = Qx_JsEngine_ArrayBuffer(kQxPlumoCryptoDigestSize);
    if (Qx_JsEngine_IsError(out)) {
        return prv_reject(out);
    }
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    Qx_JsEngine_BufferData(out, &bytes, &size);
    tQxJsValue error = prv_hmac(args[0], args[1], args[2], kUseSign, bytes);
    if (Qx_JsEngine_IsError(error)) {
        // An error leaves the buffer without a signature, so it is released and the promise
        // carries the error.
        Qx_JsEngine_Release(out);
        return prv_reject(error);
    }
    return prv_resolve(out);
}

static tQxJsValue prv_verify(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    // The arguments are algorithm, key, signature and data; the signature comes before the data,
    // hence args[3] below.
    if (argc < 4) {
        return prv_reject(plumo_error_not_enough_args());
    }
    uint8_t* signature = nullptr;
    uint32_t signature_length = 0;
    tQxJsValue error = kQxJsNoValue;
    if (!plumo_buffer_get_buffer_and_length(args[2], &signature, &signature_length, &error)) {
        Qx_JsEngine_Release(error);
        return prv_reject(prv_invalid("`signature` should be `BufferSource`"));
    }
    // The expected signature goes to a block of its own and is never handed to the script, because
    // for a mismatch it would be the valid one.
    uint8_t* expected = static_cast<uint8_t*>(Qx_Plumoport_Alloc(kQxPlumoCryptoDigestSize));
    if (expected == nullptr) {
        return prv_reject(plumo_error_out_of_memory("Couldn't allocate signature buffer"));
    }
    // Recomputes the signature under the verify usage, so a key imported for "sign" alone is
    // refused. Errors found here win over a wrong signature length.
    error = prv_hmac(args[0], args[1], args[3], kUseVerify, expected);
    tQxJsValue result;
    if (Qx_JsEngine_IsError(error)) {
        result = prv_reject(error);
    } else if (signature_length != kQxPlumoCryptoDigestSize) {
        result = prv_reject(plumo_error_create(kqx_js_error_common, "Invalid signature buffer length"));
    } else {
        // Every byte is compared, so the time taken says nothing about where they differ.
        uint8_t differ = 0;
        for (uint32_t i = 0; i < kQxPlumoCryptoDigestSize; ++i) {
            differ |= static_cast<uint8_t>(signature[i] ^ expected[i]);
        }
        // A mismatch is a normal answer: the promise resolves to false. Rejections are kept for
        // bad arguments and failures.
        result = prv_resolve(Qx_JsEngine_Boolean(differ == 0));
    }
    // All outcomes after the allocation pass through here, so the block is cleared and freed in
    // each of them.
    memset(expected, 0, kQxPlumoCryptoDigestSize);
    Qx_Plumoport_Free(expected);
    return result;
}

// ---- CryptoKey ----

static tQxJsValue prv_invalid_key() { return plumo_error_create(kqx_js_error_type, "Invalid CryptoKey object"); }

// Builds the {name: ...} form that prv_algorithm_name can read, so what prv_get_algorithm returns
// can be used as an algorithm again.
static tQxJsValue prv_named(const char* name) {
    tQxJsValue object = Qx_JsEngine_Object();
    tQxJsValue text = Qx_JsEngine_StringZ(name);
    plumo_set_property(object, prv_id("name"), text);
    Qx_JsEngine_Release(text);
    return object;
}

static tQxJsValue prv_get_algorithm(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    tQxCryptoKey* key = prv_key_of(this_value);
    // The upper bound protects the index into kImportNames below.
    if (key == nullptr || key->algorithm > kqx_crypto_alg_aes_gcm) {
        return prv_invalid_key();
    }
    tQxJsValue object = prv_named(kImportNames[key->algorithm]);
    // AES-GCM keys are imported with no hash, so their object has just a name. An HMAC key gives
    // {name: "HMAC", hash: {name: "SHA-256"}}, for example.
    if (key->hash == kqx_crypto_hash_sha1 || key->hash == kqx_crypto_hash_sha256) {
        tQxJsValue hash = prv_named(kHashNames[key->hash]);
        plumo_set_property(object, prv_id("hash"), hash);
        Qx_JsEngine_Release(hash);
    }
    return object;
}

static tQxJsValue prv_get_extractable(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    tQxCryptoKey* key = prv_key_of(this_value);
    return key != nullptr ? Qx_JsEngine_Boolean(key->extractable != 0) : prv_invalid_key();
}

static tQxJsValue prv_get_type(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    tQxCryptoKey* key = prv_key_of(this_value);
    if (key == nullptr || key->type > kqx_crypto_key_private) {
        return prv_invalid_key();
    }
    return Qx_JsEngine_StringZ(kTypeNames[key->type]);
}

static tQxJsValue prv_get_usages(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    tQxCryptoKey* key = prv_key_of(this_value);
    if (key == nullptr) {
        return prv_invalid_key();
    }
    tQxJsValue array = Qx_JsEngine_Array(0);
    uint32_t n = 0;
    // Names come out in table order without duplicates, whatever order the script used at import:
    // ["verify", "sign"] reads back as ["sign", "verify"].
    for (uint32_t b = 0; b < 8; ++b) {
        if (key->usages & (1u << b)) {
            tQxJsValue name = Qx_JsEngine_StringZ(kUsageNames[b]);
            // n advances just for bits that are set, so the array has no gaps. The call's own
            // result is released as well.
            Qx_JsEngine_Release(Qx_JsEngine_SetIndex(array, n++, name));
            Qx_JsEngine_Release(name);
        }
    }
    return array;
}

// ---- module ----

static tQxJsValue prv_plain_ctor(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_module_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    tQxJsValue subtle = Qx_JsEngine_Object();
    // digest is there for every API version; the rest of subtle needs 5.0.0.
    plumo_add_function_if_absent(subtle, prv_id("digest"), prv_digest);
    if (Qx_JsAPI_Version_IsSupportedByApp(&kV5)) {
        plumo_add_function_if_absent(subtle, prv_id("importKey"), prv_import_key);
        plumo_add_function_if_absent(subtle, prv_id("exportKey"), prv_export_key);
        plumo_add_function_if_absent(subtle, prv_id("encrypt"), prv_encrypt);
        plumo_add_function_if_absent(subtle, prv_id("decrypt"), prv_decrypt);
        plumo_add_function_if_absent(subtle, prv_id("sign"), prv_sign);
        plumo_add_function_if_absent(subtle, prv_id("verify"), prv_verify);
    }
    plumo_set_property(this_value, prv_id("subtle"), subtle);
    Qx_JsEngine_Release(subtle);
    return Qx_JsEngine_Undefined();
}

void Qx_JsAPI_Crypto_Init() {
    // The constructor adds subtle to each module object, whereas getRandomValues sits on the
    // shared prototype.
    tQxJsValue proto = plumo_create_global_class(prv_id("CryptoModule"), prv_module_ctor);
    if (Qx_JsAPI_Version_IsSupportedByApp(&kV5)) {
        plumo_add_function_if_absent(proto, prv_id("getRandomValues"), prv_get_random_values);
        // Scripts see the class (instanceof, and a key made with new has no record).
        tQxJsValue key_proto = plumo_create_class_on_global(prv_id("CryptoKey"), prv_plain_ctor);
        // The null setter goes with all four accessors: a script can read a key's properties but
        // has no way to change the record through them.
        plumo_define_accessor(key_proto, prv_id("algorithm"), prv_get_algorithm, nullptr);
        plumo_define_accessor(key_proto, prv_id("extractable"), prv_get_extractable, nullptr);
        plumo_define_accessor(key_proto, prv_id("type"), prv_get_type, nullptr);
        plumo_define_accessor(key_proto, prv_id("usages"), prv_get_usages, nullptr);
        Qx_JsEngine_Release(key_proto);
    }
    Qx_JsEngine_Release(proto);
}

// No state is kept, so each call constructs a new module object and the caller owns it.
tQxJsValue Qx_JsAPI_Crypto_Get() { return plumo_construct(prv_id("CryptoModule"), nullptr, 0); }
