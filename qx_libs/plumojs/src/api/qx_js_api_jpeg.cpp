/*
 * Converts JPEG files to texture files for scripts, either in one blocking call or in steps that
 * settle a promise. decodeSync runs the whole conversion before it returns. decode links a record
 * into the running list and begins; while the converter reports more work, a message with the
 * record's id goes to the application's queue, and plumo_jpeg_continue uses it to find the record
 * and run the next step. prv_after_step decides after each step whether to continue, resolve or
 * reject, and it may free the record. Deinit ends whatever is still running, so the module state
 * must outlive the list.
 */
#include "qx_libs/plumojs/src/api/qx_js_api_jpeg.h"

#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_fs.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "source/pelu/galem/load_cache_picojpeg.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_jpeg.cpp";
#define JPEG_ASSERT(cond) Qx_Plumoport_Assert((cond), #cond, kQxSource, __LINE__)

// Two version gates: below the first, decodeSync does not report a failed conversion; below the
// second, the class has no decode function.
static const tQxJsApiVersion kV3 = {3, 0, 0, ""};
static const tQxJsApiVersion kV4 = {4, 0, 0, ""};

// One chunked conversion. The continuation message carries only its id, so a
// message that outlives its conversion finds nothing and is dropped.
struct tQxJpegDecode {
    tQxJpegDecode* next;
    uint32_t id;
    tQxJsValue promise;  // rooted until the conversion ends
    // Null until the work area is allocated, which Deinit checks before ending the conversion.
    PELUjpegDecoder* work;
    char* source;
    uint8_t remove_source;
};

struct tJpegState {
    tQxJsValue module;  // undefined until the first require
    tQxJpegDecode* running;
    uint32_t next_id;
};

// The continuation message's payload.
struct tJpegChunkMsg {
    // Must stay first: plumo_jpeg_continue reads the id from the start of the payload.
    uint32_t id;
    uint8_t unused[28];
};
static_assert(sizeof(tJpegChunkMsg) == 32, "one queue message");

static tJpegState* prv_state() { return static_cast<tJpegState*>(Qx_JsAPI_ModuleState_Get(kqx_jsapi_slot_jpeg)); }

static uint32_t prv_id(const char* text) { return plumo_magic_id_of(text); }

// Reads the two flags of an options value; an error value for a member that is
// there but no boolean.
static tQxJsValue prv_parse_options(tQxJsValue options, bool* remove_source, bool* overwrite) {
    *remove_source = false;
    *overwrite = false;
    // Anything that is not an object, including a missing third argument, leaves both flags false
    // and is no error.
    if (!Qx_JsEngine_IsObject(options)) {
        return Qx_JsEngine_Undefined();
    }
    tQxJsValue v = plumo_get_property(options, prv_id("delete"));
    // Only real booleans are accepted: a delete member of 1 is refused, while an absent one counts
    // as false.
    if (!Qx_JsEngine_IsUndefined(v) && !Qx_JsEngine_IsBoolean(v)) {
        Qx_JsEngine_Release(v);
        return plumo_error_create(kqx_js_error_common, "delete option needs to be true or false");
    }
    *remove_source = Qx_JsEngine_IsBoolean(v) && Qx_JsEngine_GetBoolean(v);
    Qx_JsEngine_Release(v);
    v = plumo_get_property(options, prv_id("overwrite"));
    if (!Qx_JsEngine_IsUndefined(v) && !Qx_JsEngine_IsBoolean(v)) {
        Qx_JsEngine_Release(v);
        return plumo_error_create(kqx_js_error_common, "overwrite option needs to be true or false");
    }
    *overwrite = Qx_JsEngine_IsBoolean(v) && Qx_JsEngine_GetBoolean(v);
    Qx_JsEngine_Release(v);
    return Qx_JsEngine_Undefined();
}

// An existing destination is refused, or removed first when overwriting.
static tQxJsValue prv_check_destination(const char* destination, bool overwrite) {
    tQxPlumoportFsStat st = {};
    // A failing stat is taken to mean that the destination does not exist.
    if (Qx_Plumoport_Fs_Stat(destination, &st) != 0) {
        return Qx_JsEngine_Undefined();
    }
    if (!overwrite) {
        return plumo_error_create(kqx_js_error_common, "Failed to decode: %s, overwrite option false and file exists",
                                  destination);
    }
    // The old file goes before the conversion starts, so it is gone even if the conversion then
    // fails.
    if (Qx_Plumoport_Fs_Remove(destination) != 0) {
        return plumo_error_create(kqx_js_error_common, "Couldn't delete file: %s", destination);
    }
    return Qx_JsEngine_Undefined();
}

// The three arguments: two strings (each value's string form) and any options
// value, which is optional.
static tQxJsValue prv_arguments(const tQxJsValue* args, uint32_t argc, char** source, char** destination) {
    *source = nullptr;
    *destination = nullptr;
    const tPlumoArgDesc descs[] = {
        {source, kqx_plumo_arg_string_alloc, 0, 0},
        {destination, kqx_plumo_arg_string_alloc, 0, 0},
    };
    tQxJsValue parsed = plumo_args_parse(argc, args, descs, 2, false);
    // One string may have been allocated before the other failed, so both are freed and cleared
    // here. On success the caller owns both and has to free them.
    if (Qx_JsEngine_IsError(parsed)) {
        Qx_Plumoport_Free(*source);
        Qx_Plumoport_Free(*destination);
        *source = nullptr;
        *destination = nullptr;
    }
    return parsed;
}

static PELUglueContext* prv_glue() { return static_cast<PELUglueContext*>(Qx_JContext_GetGlueContext()); }

// ---- decodeSync ----

static tQxJsValue prv_decode_sync(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    char* source = nullptr;
    char* destination = nullptr;
    tQxJsValue result = prv_arguments(args, argc, &source, &destination);
    if (Qx_JsEngine_IsError(result)) {
        return result;
    }
    bool remove_source = false;
    bool overwrite = false;
    // From here an error skips the remaining steps and falls through to the common frees at the
    // end, so both paths are released on each route.
    result = prv_parse_options(argc >= 3 ? args[2] : Qx_JsEngine_Undefined(), &remove_source, &overwrite);
    if (!Qx_JsEngine_IsError(result)) {
        result = prv_check_destination(destination, overwrite);
    }
    if (!Qx_JsEngine_IsError(result)) {
        // The source is deleted only after a finished conversion; a failed one keeps it. Apps
        // below the first version gate get undefined for a failure instead of an error.
        if (convert_jpeg_to_txi(prv_glue(), source, destination) != PELU_JPEG_DONE) {
            if (Qx_JsAPI_Version_IsSupportedByApp(&kV3)) {
                result = plumo_error_create(kqx_js_error_common, "Couldn't decode %s", source);
            }
        } else if (remove_source && Qx_Plumoport_Fs_Remove(source) != 0) {
            result = plumo_error_create(kqx_js_error_common, "Couldn't delete file: %s", source);
        }
    }
    Qx_Plumoport_Free(source);
    Qx_Plumoport_Free(destination);
    return result;
}

// ---- decode ----

// Posts the continuation of one conversion to the application's own queue.
bool Qx_Plumoport_RegisterJpegDecodeCallback(const tQxJpegDecode* decode) {
    // Zeroed first, so the unused bytes of the message have a defined content.
    tJpegChunkMsg msg = {};
    msg.id = decode->id;
    eQxStatus rc =
        Qx_Vos_MsgQueueSend(Qx_Plumoport_GetAppQueue(), kqx_msg_js_port, kQxJsPortJpegChunk, 0, &msg, sizeof(msg));
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error,
                    "Qx_Plumoport_RegisterJpegDecodeCallback failed to register chunked decode: status=%d",
                    static_cast<int>(rc));
        return false;
    }
    return true;
}

static void prv_unlink(tQxJpegDecode* decode) {
    tJpegState* state = prv_state();
    if (state == nullptr) {
        return;
    }
    // Walks the links rather than the records, so removing the head needs no special case. A
    // record that is not in the list changes nothing.
    for (tQxJpegDecode** at = &state->running; *at != nullptr; at = &(*at)->next) {
        if (*at == decode) {
            *at = decode->next;
            return;
        }
    }
}

// Frees a decode record once: out of the list, its work area, path and promise.
static void prv_free_decode(tQxJpegDecode* decode) {
    // Does not end the converter. A caller that drops a conversion still in progress must call
    // convert_jpeg_to_txi_end first, while the work area exists.
    prv_unlink(decode);
    Qx_Plumoport_Free(decode->work);
    Qx_Plumoport_Free(decode->source);
    Qx_JsEngine_Release(decode->promise);
    Qx_Plumoport_Free(decode);
}

// Settles the promise and frees the record.
static void prv_finish(tQxJpegDecode* decode, tQxJsValue error) {
    if (Qx_JsEngine_IsError(error)) {
        // The promise is rejected with the value inside the error, not with the error wrapper.
        // This function also takes over the error reference, and the record is gone when it
        // returns.
        tQxJsValue thrown = Qx_JsEngine_ErrorValue(error);
        plumo_reject_promise(decode->promise, thrown);
        Qx_JsEngine_Release(thrown);
    } else {
        plumo_resolve_promise(decode->promise, Qx_JsEngine_Undefined());
    }
    Qx_JsEngine_Release(error);
    prv_free_decode(decode);
}

// After the begin and after every step: continue, finish or fail.
static void prv_after_step(tQxJpegDecode* decode, int32_t status) {
    // One message is posted per step, so other messages in the application's queue get their turn
    // between steps. Callers must not touch the record after this function, since the other
    // outcomes free it.
    if (status == PELU_JPEG_MORE) {
        if (!Qx_Plumoport_RegisterJpegDecodeCallback(decode)) {
            // With no continuation queued nothing would ever resume this conversion, so it is
            // ended and rejected at once. The error text is built from the source path before
            // prv_finish frees that path.
            convert_jpeg_to_txi_end(decode->work);
            prv_finish(decode, plumo_error_create(kqx_js_error_common,
                                                  "Internal Error: Couldn't decode %s. Failed to continue decode.",
                                                  decode->source));
        }
        return;
    }
    if (status == PELU_JPEG_DONE) {
        // The promise is rejected if the source cannot be deleted, even though the conversion
        // itself finished.
        if (decode->remove_source != 0 && Qx_Plumoport_Fs_Remove(decode->source) != 0) {
            prv_finish(decode, plumo_error_create(kqx_js_error_common, "Couldn't decode %s. Failed to delete jpeg.",
                                                  decode->source));
        } else {
            prv_finish(decode, Qx_JsEngine_Undefined());
        }
        return;
    }
    prv_finish(decode, plumo_error_create(kqx_js_error_common, "Internal Error: Couldn't decode %s. pjpeg bad status.",
                                          decode->source));
}

static tQxJsValue prv_decode(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    tJpegState* state = prv_state();
    JPEG_ASSERT(state != nullptr);
    char* source = nullptr;
    char* destination = nullptr;
    tQxJsValue error = prv_arguments(args, argc, &source, &destination);
    if (Qx_JsEngine_IsError(error)) {
        return error;
    }
    bool remove_source = false;
    bool overwrite = false;
    error = prv_parse_options(argc >= 3 ? args[2] : Qx_JsEngine_Undefined(), &remove_source, &overwrite);
    tQxJpegDecode* decode = nullptr;
    if (!Qx_JsEngine_IsError(error)) {
        decode = static_cast<tQxJpegDecode*>(Qx_Plumoport_Alloc(sizeof(tQxJpegDecode)));
        if (decode == nullptr) {
            error = plumo_error_out_of_memory("Couldn't allocate JPEG decode state");
        }
    }
    // Failures up to this point are returned as errors from the call itself. Once the promise
    // exists, later failures reject it instead.
    if (Qx_JsEngine_IsError(error)) {
        Qx_Plumoport_Free(source);
        Qx_Plumoport_Free(destination);
        return error;
    }
    // Leaves the work pointer null until the allocation below succeeds.
    memset(decode, 0, sizeof(*decode));
    decode->id = ++state->next_id;
    // The record owns the source path from here on, which is why only the destination is freed at
    // the end.
    decode->source = source;
    decode->remove_source = remove_source ? 1 : 0;
    decode->promise = Qx_JsEngine_Promise();
    decode->next = state->running;
    state->running = decode;
    // The caller's own reference, taken early: a conversion that fails or finishes during this
    // call releases the record together with its promise reference.
    tQxJsValue promise = Qx_JsEngine_Copy(decode->promise);

    error = prv_check_destination(destination, overwrite);
    // The record is already linked, so this failure takes the same prv_finish route as the later
    // ones.
    if (Qx_JsEngine_IsError(error)) {
        prv_finish(decode, error);
    } else {
        decode->work =
            static_cast<PELUjpegDecoder*>(Qx_Plumoport_Alloc(static_cast<uint32_t>(convert_jpeg_to_txi_work_size())));
        if (decode->work == nullptr) {
            prv_finish(decode,
                       plumo_error_create(kqx_js_error_common, "Internal Error: Could not allocate JPEG context."));
        } else {
            memset(decode->work, 0, convert_jpeg_to_txi_work_size());
            // The first step runs inside this call, so a conversion can be settled and its record
            // freed before decode returns.
            prv_after_step(decode, convert_jpeg_to_txi_begin(decode->work, prv_glue(), source, destination));
        }
    }
    Qx_Plumoport_Free(destination);
    return promise;
}

void plumo_jpeg_continue(const void* payload) {
    JPEG_ASSERT(payload != nullptr);
    tJpegState* state = prv_state();
    // A continuation can arrive after Deinit; without state it is ignored.
    if (state == nullptr) {
        return;
    }
    uint32_t id = 0;
    memcpy(&id, payload, sizeof(id));
    for (tQxJpegDecode* d = state->running; d != nullptr; d = d->next) {
        if (d->id == id) {
            prv_after_step(d, convert_jpeg_to_txi_step(d->work));
            // Returns at once because the step may have freed d, and the loop would otherwise read
            // its next link.
            return;
        }
    }
}

// Counts conversions whose promise is not settled yet; without module state the answer is 0.
uint32_t Qx_JsAPI_Jpeg_RunningCount() {
    tJpegState* state = prv_state();
    uint32_t n = 0;
    for (tQxJpegDecode* d = state != nullptr ? state->running : nullptr; d != nullptr; d = d->next) {
        ++n;
    }
    return n;
}

// ---- the module ----

static tQxJsValue prv_nothing(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) { return Qx_JsEngine_Undefined(); }

void Qx_JsAPI_Jpeg_Init() {
    tJpegState* state = static_cast<tJpegState*>(Qx_JsAPI_ModuleState_Alloc(kqx_jsapi_slot_jpeg, sizeof(tJpegState)));
    state->module = Qx_JsEngine_Undefined();
    tQxJsValue proto = plumo_create_global_class(prv_id("JpegModule"), prv_nothing);
    plumo_add_function_if_absent(proto, prv_id("decodeSync"), prv_decode_sync);
    // Scripts of older apps do not find decode on the class at all, rather than a function that
    // fails.
    if (Qx_JsAPI_Version_IsSupportedByApp(&kV4)) {
        plumo_add_function_if_absent(proto, prv_id("decode"), prv_decode);
    }
    Qx_JsEngine_Release(proto);
}

tQxJsValue Qx_JsAPI_Jpeg_Get() {
    tJpegState* state = prv_state();
    JPEG_ASSERT(state);
    // The module is constructed once per Init; the state keeps one reference and the caller gets
    // another.
    JPEG_ASSERT(Qx_JsEngine_IsUndefined(state->module));
    state->module = plumo_construct(prv_id("JpegModule"), nullptr, 0);
    return Qx_JsEngine_Copy(state->module);
}

void Qx_JsAPI_Jpeg_Deinit() {
    tJpegState* state = prv_state();
    if (state == nullptr) {
        return;
    }
    // Conversions the application did not wait for: both files closed, the
    // partial texture removed.
    while (state->running != nullptr) {
        // Takes the head each time, as prv_free_decode unlinks it; the loop ends when the list is
        // empty. The promises are released without being resolved or rejected.
        tQxJpegDecode* d = state->running;
        if (d->work != nullptr) {
            convert_jpeg_to_txi_end(d->work);
        }
        prv_free_decode(d);
    }
    Qx_JsEngine_Release(state->module);
    // Comes last, because prv_unlink looks up the state for each record freed above.
    Qx_JsAPI_ModuleState_Free(kqx_jsapi_slot_jpeg);
}
