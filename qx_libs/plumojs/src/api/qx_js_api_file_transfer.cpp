/*
 * Lets a script receive files from a companion and send data or files to it, with one script
 * object per staged file. Qx_JsAPI_FileTransfer_Init sets up the shared tFtState and the classes,
 * and Qx_JsAPI_FileTransfer_Get then constructs the module, whose constructor creates the inbox
 * and, from API 4 on, the outbox. Enqueued data goes through a temporary file while an enqueued
 * file is taken where it lies; both are staged through the port and settle a promise with a
 * FileTransfer object. Its record stays in the state's list, where progress reports find it by
 * file id, until it finishes or the module is torn down.
 */
#include "qx_libs/plumojs/src/api/qx_js_api_file_transfer.h"

#include <cstdio>
#include <cstring>

#include "products/common/src/vimo_stubs/qxpub_file_stub.h"
#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/qx_js_api_events.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/common/plumo_list.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_filetransfer.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_fs.h"
#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_file_transfer.cpp";
// Accepted in an outgoing name besides ASCII letters and digits. There is no slash, which keeps a
// name inside the folder it is appended to, and no space.
static constexpr char kNameChars[] = "!#$%&'()-@^_`{}~+,.;=[]";
// Indexed by eQxJsFileTransferState, so the order must follow that enum: state 3 gives "canceled".
static const char* const kStateNames[5] = {"pending", "transferring", "transferred", "canceled", "error"};

// API 2 brings the module's "default" property and API 4 the whole outbox.
static const tQxJsApiVersion kV2 = {2, 0, 0, ""};
static const tQxJsApiVersion kV4 = {4, 0, 0, ""};

// The native side of one FileTransfer object. The object owns the record, which prv_record_free
// releases, while the list holds a counted reference to the object, so a listed record cannot lose
// its object.
struct tFtRecord {
    // Must stay the first member: the list functions get the record cast to tPlumoListNode.
    tFtRecord* next;
    char* name;
    // kQxJsNoValue once the record has left the list through prv_prune or
    // Qx_JsAPI_FileTransfer_Deinit.
    tQxJsValue object;  // held while the record is listed
    // Filled from a 16-bit id, so narrowing it again in prv_cancel loses nothing.
    uint64_t file_id;
    uint32_t state;
};

struct tFtState {
    tPlumoList records;
    // kQxJsNoValue until Qx_JsAPI_FileTransfer_Get has run; plumo_filetransfer_new_inbound reads
    // that as "not loaded yet".
    tQxJsValue module;
    tQxJsValue prototype;  // of FileTransfer objects
};

static uint32_t prv_id(const char* text) { return plumo_magic_id_of(text); }

static tFtState* prv_state() { return static_cast<tFtState*>(Qx_JsAPI_ModuleState_Get(kqx_jsapi_slot_file_transfer)); }

// The engine's free callback for a FileTransfer object. A script may hold the object past
// Qx_JsAPI_FileTransfer_Deinit; the state is then null and there is no list to leave, so just the
// name and the record are freed.
static void prv_record_free(void* native) {
    tFtRecord* record = static_cast<tFtRecord*>(native);
    if (record == nullptr) {
        return;
    }
    tFtState* s = prv_state();
    if (s != nullptr) {
        plumo_list_remove(&s->records, reinterpret_cast<tPlumoListNode*>(record));
    }
    Qx_Plumoport_Free(record->name);
    Qx_Plumoport_Free(record);
}

// Its address also serves as the type tag by which prv_record_of tells a FileTransfer object from
// other native objects.
static const tQxJsNativeInfo kRecordInfo = {prv_record_free};

bool plumo_filetransfer_name_valid(const char* name) {
    size_t n = name != nullptr ? strlen(name) : 0;
    // Both ends are inclusive: 64 characters pass and 65 are refused. A null name counts as length
    // 0 and is refused here, before the string calls below could read it.
    if (n < 1 || n > kQxJsFtNameMax) {
        plumo_logf(3, "Filename length must be between 1 and %d", static_cast<int>(kQxJsFtNameMax));
        return false;
    }
    if (strcmp(name, ".") == 0) {
        plumo_log(3, "Filename cannot be '.'");
        return false;
    }
    // Refuses the whole prefix and not just the parent folder's name: "..a" fails as ".." does,
    // while ".a" passes.
    if (strncmp(name, "..", 2) == 0) {
        plumo_log(3, "Filename cannot start with '..'");
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        // Checked byte by byte, so a name with non-ASCII text fails at its first UTF-8 byte. For
        // "é" that byte is 0xC3, logged as -61 because of the signed cast.
        char c = name[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  (c != '\0' && strchr(kNameChars, c) != nullptr);
        if (!ok) {
            plumo_logf(3, "Invalid character in filename:[%d]", static_cast<int>(static_cast<signed char>(c)));
            return false;
        }
    }
    return true;
}

// Never yields the pending state, which a record has from its creation until the first report.
// Statuses 3 and 4 both become canceled, so a script cannot tell them apart.
uint32_t plumo_filetransfer_state_of_status(uint32_t status) {
    switch (status) {
        case 1: return kqx_jsft_transferring;
        case 2: return kqx_jsft_transferred;
        case 3:
        case 4: return kqx_jsft_canceled;
        default:
            Qx_DebugLog(kQxDebugLogLevel_Error, "Unexpected file transfer status %u", static_cast<unsigned>(status));
            return kqx_jsft_error;
    }
}

// ---- FileTransfer objects ----

static tFtRecord* prv_record_of(tQxJsValue object) {
    void* native = nullptr;
    if (!Qx_JsEngine_IsObject(object) || !plumo_object_has_native_type(object, &native, &kRecordInfo)) {
        return nullptr;
    }
    return static_cast<tFtRecord*>(native);
}

static tQxJsValue prv_invalid_object() {
    return plumo_error_create(kqx_js_error_common, "Invalid FileTransfer object");
}

static tQxJsValue prv_get_name(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    tFtRecord* r = prv_record_of(this_value);
    return r != nullptr ? Qx_JsEngine_StringZ(r->name) : prv_invalid_object();
}

static tQxJsValue prv_get_options(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    if (prv_record_of(this_value) == nullptr) {
        return prv_invalid_object();
    }
    return plumo_error_create(kqx_js_error_common, "no options available");
}

static tQxJsValue prv_get_ready_state(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    tFtRecord* r = prv_record_of(this_value);
    if (r == nullptr) {
        return prv_invalid_object();
    }
    // The clamp keeps the index inside kStateNames: a state of 7, say, reads as "error".
    return Qx_JsEngine_StringZ(kStateNames[r->state <= kqx_jsft_error ? r->state : kqx_jsft_error]);
}

static tQxJsValue prv_cancel(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    tFtRecord* r = prv_record_of(this_value);
    if (r == nullptr) {
        return prv_invalid_object();
    }
    // The state moves only when the service reports the cancellation.
    if (r->state == kqx_jsft_pending || r->state == kqx_jsft_transferring) {
        Qx_Plumoport_FileTransfer_Cancel(static_cast<uint16_t>(r->file_id));
    }
    return Qx_JsEngine_Undefined();
}

// A new FileTransfer object (a new reference) with its record listed, or null.
static tQxJsValue prv_new_transfer(tFtState* s, const char* name, uint16_t file_id) {
    tFtRecord* record = static_cast<tFtRecord*>(Qx_Plumoport_Alloc(sizeof(tFtRecord)));
    if (record == nullptr) {
        return kQxJsNoValue;
    }
    // Zeroing also clears next, so the record starts out unlinked.
    memset(record, 0, sizeof(*record));
    size_t n = strlen(name);
    record->name = static_cast<char*>(Qx_Plumoport_Alloc(static_cast<uint32_t>(n + 1)));
    if (record->name == nullptr) {
        Qx_Plumoport_Free(record);
        return kQxJsNoValue;
    }
    // The length n + 1 takes the terminator along. The record has its own copy because callers
    // free or give back their string right after.
    memcpy(record->name, name, n + 1);
    record->file_id = file_id;
    record->state = kqx_jsft_pending;
    tQxJsValue object = Qx_JsEngine_NativeObject();
    // Until SetNative succeeds the record belongs to this function, so the failure path frees name
    // and record by hand. Afterwards the object owns both, and freeing them here would free them
    // twice.
    if (Qx_JsEngine_IsError(object) || !Qx_JsEngine_SetNative(object, record, &kRecordInfo)) {
        Qx_JsEngine_Release(object);
        Qx_Plumoport_Free(record->name);
        Qx_Plumoport_Free(record);
        return kQxJsNoValue;
    }
    Qx_JsEngine_Release(Qx_JsEngine_SetPrototype(object, s->prototype));
    // A second reference, for the list. With it a transfer goes on receiving reports after the
    // script has dropped its own reference; the first one goes to the caller, who must release or
    // hand on what is returned.
    record->object = Qx_JsEngine_Copy(object);
    plumo_list_append(&s->records, reinterpret_cast<tPlumoListNode*>(record));
    return object;
}

// Drops the finished records from the list; their objects live on while a script holds them.
static void prv_prune(tFtState* s) {
    tFtRecord* r = reinterpret_cast<tFtRecord*>(s->records.first);
    while (r != nullptr) {
        // Read before the release below, which can drop the last reference to the object and so
        // free r through prv_record_free.
        tFtRecord* next = r->next;
        // A record in the error state is not dropped here, so a later report can still find it.
        if (r->state == kqx_jsft_transferred || r->state == kqx_jsft_canceled) {
            plumo_list_remove(&s->records, reinterpret_cast<tPlumoListNode*>(r));
            tQxJsValue object = r->object;
            // Cleared before the release, so the record no longer names a reference that the list
            // has given up.
            r->object = kQxJsNoValue;
            Qx_JsEngine_Release(object);
        }
        r = next;
    }
}

void plumo_filetransfer_state_changed(uint16_t file_id, uint32_t state) {
    tFtState* s = prv_state();
    if (s == nullptr) {
        return;
    }
    tFtRecord* found = nullptr;
    for (tFtRecord* r = reinterpret_cast<tFtRecord*>(s->records.first); r != nullptr && found == nullptr; r = r->next) {
        if (r->file_id == file_id) {
            found = r;
        }
    }
    // A repeated report of the same state raises no event, and canceled is final: "transferred"
    // arriving after "canceled" changes nothing. An id without a record is ignored too.
    if (found != nullptr && found->state != state && found->state != kqx_jsft_canceled) {
        // Set before the handlers run, so that a script reading readyState in onchange sees the
        // new state.
        found->state = state;
        // The handlers may drop the last script reference: hold one meanwhile.
        tQxJsValue object = Qx_JsEngine_Copy(found->object);
        tQxJsValue handler = plumo_get_property(object, prv_id("onchange"));
        // The onchange property is called first and the "change" listeners after it. Without a
        // function in onchange the event is still emitted.
        if (Qx_JsEngine_IsFunction(handler)) {
            tQxJsValue undefined = Qx_JsEngine_Undefined();
            plumo_call_and_report(handler, object, &undefined, 1);
            Qx_JsEngine_Release(undefined);
        }
        Qx_JsEngine_Release(handler);
        Qx_JsAPI_Events_Emit(object, prv_id("change"), kQxJsNoValue);
        Qx_JsEngine_Release(object);
    }
    // Comes after the handlers, so a finished transfer is still listed while they run. It also
    // means found must not be used from here on.
    prv_prune(s);
}

// ---- promises ----

// Settles the promise; false when the engine refused.
static bool prv_settle(tQxJsValue promise, tQxJsValue value, bool resolve) {
    return resolve ? plumo_resolve_promise(promise, value) : plumo_reject_promise(promise, value);
}

// Takes over both references: value is released whatever happens, and promise is either returned
// or, when settling fails, released and replaced by an error. Callers must therefore go on with
// the returned value and not with the promise they passed in.
static tQxJsValue prv_settle_and_return(tQxJsValue promise, tQxJsValue value, bool resolve, const char* failure) {
    bool ok = prv_settle(promise, value, resolve);
    Qx_JsEngine_Release(value);
    if (!ok) {
        Qx_JsEngine_Release(promise);
        return plumo_error_create(kqx_js_error_common, "%s", failure);
    }
    return promise;
}

static tQxJsValue prv_reject_text(tQxJsValue promise, const char* text) {
    return prv_settle_and_return(promise, Qx_JsEngine_StringZ(text), false, "Failed to resolve/reject promise\n");
}

// Stages path under name and settles the promise with a new FileTransfer.
static tQxJsValue prv_stage_and_settle(tQxJsValue promise, const char* path, const char* name, bool remove_after) {
    uint16_t file_id = 0;
    uint32_t rc = Qx_Plumoport_FileTransfer_StageOutbound(path, name, &file_id);
    // Removed whether or not staging worked, so no temporary file is left behind. It has to wait
    // until the port call has returned, as that call is given the path. enqueueFile passes false
    // because its source is the script's own file.
    if (remove_after) {
        Qxpub_File_remove(path);
    }
    if (rc != 0) {
        return prv_reject_text(promise, "Failed to stage file for transfer");
    }
    tFtState* s = prv_state();
    // The new reference returned here is passed on to prv_settle_and_return below, which releases
    // it once the promise has been resolved with it.
    tQxJsValue transfer = s != nullptr ? prv_new_transfer(s, name, file_id) : kQxJsNoValue;
    if (transfer == kQxJsNoValue) {
        return prv_reject_text(promise, "Not enough memory to create file transfer object");
    }
    return prv_settle_and_return(promise, transfer, true, "Failed to resolve/reject promise\n");
}

// ---- Outbox ----

static tQxJsValue prv_enqueue(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    char* name = nullptr;
    tQxJsValue data = kQxJsNoValue;
    tQxJsValue options = kQxJsNoValue;
    tPlumoArgDesc d[3] = {{&name, kqx_plumo_arg_string_alloc, 0, 0},
                          {&data, kqx_plumo_arg_any, 0, 0},
                          {&options, kqx_plumo_arg_any, 1, 0}};
    tQxJsValue r = plumo_args_parse(argc, args, d, 3, false);
    if (Qx_JsEngine_IsError(r)) {
        Qx_Plumoport_Free(name);
        return r;
    }
    Qx_JsEngine_Release(r);
    char* encoding = nullptr;
    // An explicit undefined counts as leaving the options out.
    if (options != kQxJsNoValue && !Qx_JsEngine_IsUndefined(options)) {
        if (!Qx_JsEngine_IsObject(options)) {
            Qx_Plumoport_Free(name);
            return plumo_throw_invalid_argument_at(3, "Expected options object");
        }
        tQxJsValue value = plumo_get_property(options, prv_id("encoding"));
        if (!Qx_JsEngine_IsUndefined(value) && !Qx_JsEngine_IsString(value)) {
            Qx_JsEngine_Release(value);
            Qx_Plumoport_Free(name);
            return plumo_error_create(kqx_js_error_common, "'encoding' is not a string");
        }
        encoding = plumo_string_dup(value);
        Qx_JsEngine_Release(value);
    }
    tQxJsValue promise = Qx_JsEngine_Promise();
    if (!plumo_filetransfer_name_valid(name)) {
        promise = prv_reject_text(promise, "Invalid filename");
    } else {
        char path[kQxPlumoportPathMax];
        // The name was checked above, so joining it to the staging folder cannot lead to another
        // directory.
        int n = snprintf(path, sizeof(path), "%s%s", Qx_Plumoport_FileTransfer_GetStagingFolder(), name);
        // snprintf returns the full length without the terminator, so a result equal to the array
        // size already means that the last character was cut off. Such a path is not written to,
        // and kQxJsNoValue stands for that case below.
        tQxJsValue written =
            n < static_cast<int>(sizeof(path)) ? plumo_file_write_value(path, data, encoding) : kQxJsNoValue;
        if (written == kQxJsNoValue || Qx_JsEngine_IsError(written)) {
            // The script just gets the general rejection text, so the write error's own details
            // are printed here before it is released. A path that was too long has no error value
            // to print.
            if (written != kQxJsNoValue) {
                plumo_print_unhandled(written);
                Qx_JsEngine_Release(written);
            }
            promise = prv_reject_text(promise, "Failed to write data to file for transfer");
        } else {
            Qx_JsEngine_Release(written);
            promise = prv_stage_and_settle(promise, path, name, true);
        }
    }
    Qx_Plumoport_Free(encoding);
    Qx_Plumoport_Free(name);
    return promise;
}

static tQxJsValue prv_enqueue_file(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    char* source = nullptr;
    char* destination = nullptr;
    tPlumoArgDesc d[2] = {{&source, kqx_plumo_arg_string_alloc, 0, 0},
                          {&destination, kqx_plumo_arg_string_alloc, 1, 0}};
    tQxJsValue r = plumo_args_parse(argc, args, d, 2, false);
    if (Qx_JsEngine_IsError(r)) {
        Qx_Plumoport_Free(source);
        Qx_Plumoport_Free(destination);
        return r;
    }
    Qx_JsEngine_Release(r);
    tQxJsValue promise = Qx_JsEngine_Promise();
    if (!Qx_Plumoport_Fs_CheckPath(source)) {
        promise = prv_reject_text(promise, "Invalid source file path");
    } else {
        // Without a destination the part after the last slash is used: "logs/a.bin" gives "a.bin",
        // and "a.bin" stays as it is. A source ending in a slash gives an empty name, which the
        // length check below refuses.
        if (destination == nullptr) {
            const char* slash = strrchr(source, '/');
            const char* base = slash != nullptr ? slash + 1 : source;
            size_t n = strlen(base);
            destination = static_cast<char*>(Qx_Plumoport_Alloc(static_cast<uint32_t>(n + 1)));
            Qx_Plumoport_Assert(destination != nullptr, "dst_file != NULL", kQxSource, __LINE__);
            memcpy(destination, base, n + 1);
        }
        // Applies to a derived name as well: a source whose own name holds a space is refused
        // unless the script supplies another destination.
        if (!plumo_filetransfer_name_valid(destination)) {
            promise = prv_reject_text(promise, "Invalid destination filename");
        } else {
            promise = prv_stage_and_settle(promise, source, destination, false);
        }
    }
    Qx_Plumoport_Free(source);
    Qx_Plumoport_Free(destination);
    return promise;
}

static tQxJsValue prv_enumerate(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    tQxJsValue promise = Qx_JsEngine_Promise();
    tFtState* s = prv_state();
    if (s == nullptr) {
        return prv_settle_and_return(promise, Qx_JsEngine_Undefined(), false, "Failed to resolve/reject promise");
    }
    // Filled with the very objects the list holds, so a script gets back the same FileTransfer
    // that enqueue gave it, along with any handlers set on it.
    tQxJsValue array = Qx_JsEngine_Array(0);
    uint32_t index = 0;
    for (tFtRecord* r = reinterpret_cast<tFtRecord*>(s->records.first); r != nullptr; r = r->next) {
        // Skipped records do not advance index, which leaves no holes: pending, error,
        // transferring fills places 0 and 1.
        if (r->state != kqx_jsft_pending && r->state != kqx_jsft_transferring) {
            continue;
        }
        tQxJsValue set = Qx_JsEngine_SetIndex(array, index, r->object);
        bool failed = Qx_JsEngine_IsError(set);
        Qx_JsEngine_Release(set);
        // The loop ends early, but the promise is still resolved with the entries added so far.
        if (failed) {
            plumo_log(3, "Failed to add FileTransfer object to list\n");
            break;
        }
        ++index;
    }
    return prv_settle_and_return(promise, array, true, "Failed to resolve/reject promise");
}

static tQxJsValue prv_outbox_ctor(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    tFtState* s = prv_state();
    if (s == nullptr) {
        return Qx_JsEngine_Undefined();
    }
    // Files staged by an earlier run of the application are still with the service.
    tQxPlumoFtOutbound* files = nullptr;
    // The port owns the array and its names; prv_new_transfer copies each name, so the array can
    // be given back after the loop.
    uint32_t count = Qx_Plumoport_FileTransfer_Enumerate(&files);
    for (uint32_t i = 0; i < count; ++i) {
        // These start as pending, whatever progress they had made, until the next report moves
        // them.
        tQxJsValue transfer = prv_new_transfer(s, files[i].name, static_cast<uint16_t>(files[i].file_id));
        Qx_Plumoport_Assert(transfer != kQxJsNoValue, "success", kQxSource, __LINE__);
        // Drops just the caller's reference; the list's own keeps the object until prv_prune or
        // Deinit.
        Qx_JsEngine_Release(transfer);
    }
    Qx_Plumoport_FileTransfer_FreeEnumeration(files, count);
    return Qx_JsEngine_Undefined();
}

// ---- Inbox ----

static tQxJsValue prv_next_file(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    char* destination = nullptr;
    tPlumoArgDesc d[1] = {{&destination, kqx_plumo_arg_string_alloc, 1, 0}};
    tQxJsValue r = plumo_args_parse(argc, args, d, 1, false);
    if (Qx_JsEngine_IsError(r)) {
        Qx_Plumoport_Free(destination);
        return r;
    }
    Qx_JsEngine_Release(r);
    char* name = nullptr;
    uint32_t rc = Qx_Plumoport_FileTransfer_NextInbound(destination, &name);
    tQxJsValue result;
    if (rc == kqx_plumoft_inbound_none) {
        result = Qx_JsEngine_Undefined();
    } else if (rc == kqx_plumoft_inbound_failed) {
        // The message names the destination if there was one, else the port's name, else nothing,
        // so that %s never gets a null pointer.
        result = plumo_error_create(kqx_js_error_common, "Couldn't write file: %s",
                                    destination != nullptr ? destination : (name != nullptr ? name : ""));
    } else {
        result = Qx_JsEngine_StringZ(name);
    }
    // Freed after the result has been built, since both the string and the error message are made
    // from it.
    Qx_Plumoport_Free(name);
    Qx_Plumoport_Free(destination);
    return result;
}

void plumo_filetransfer_new_inbound() {
    tFtState* s = prv_state();
    // Also holds while the module's constructor is still running, because module is assigned when
    // construction has returned. The flag in the port keeps the arrival from being lost.
    if (s == nullptr || s->module == kQxJsNoValue) {
        Qx_Plumoport_FileTransfer_SetInboxPending(true);
        return;
    }
    tQxJsValue inbox = plumo_get_property(s->module, prv_id("inbox"));
    if (Qx_JsEngine_IsObject(inbox)) {
        tQxJsValue handler = plumo_get_property(inbox, prv_id("onnewfile"));
        if (Qx_JsEngine_IsFunction(handler)) {
            tQxJsValue undefined = Qx_JsEngine_Undefined();
            plumo_call_and_report(handler, inbox, &undefined, 1);
            Qx_JsEngine_Release(undefined);
        }
        Qx_JsEngine_Release(handler);
        Qx_JsAPI_Events_Emit(inbox, prv_id("newfile"), kQxJsNoValue);
    }
    Qx_JsEngine_Release(inbox);
}

// ---- module ----

static tQxJsValue prv_plain_ctor(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_module_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    tQxJsValue inbox = plumo_construct(prv_id("Inbox"), nullptr, 0);
    plumo_define_data_property(this_value, prv_id("inbox"), inbox, false);
    if (Qx_JsAPI_Version_IsSupportedByApp(&kV2)) {
        // The same object as "inbox", so a handler set through either name is found by
        // plumo_filetransfer_new_inbound, which looks up "inbox".
        plumo_define_data_property(this_value, prv_id("default"), inbox, false);
    }
    Qx_JsEngine_Release(inbox);
    // Must be the same version test as in Qx_JsAPI_FileTransfer_Init, which registers the Outbox
    // class; otherwise this would construct a class that was never created.
    if (Qx_JsAPI_Version_IsSupportedByApp(&kV4)) {
        tQxJsValue outbox = plumo_construct(prv_id("Outbox"), nullptr, 0);
        plumo_define_data_property(this_value, prv_id("outbox"), outbox, false);
        Qx_JsEngine_Release(outbox);
    }
    return Qx_JsEngine_Undefined();
}

// Runs before Qx_JsAPI_FileTransfer_Get, which constructs by name the class registered here and
// asserts that the state exists.
void Qx_JsAPI_FileTransfer_Init() {
    tFtState* s = static_cast<tFtState*>(Qx_JsAPI_ModuleState_Alloc(kqx_jsapi_slot_file_transfer, sizeof(tFtState)));
    Qx_Plumoport_Assert(s != nullptr, "state", kQxSource, __LINE__);
    s->records.first = nullptr;
    s->module = kQxJsNoValue;
    Qx_JsEngine_Release(plumo_create_global_class(prv_id("FileTransferModule"), prv_module_ctor));
    tQxJsValue inbox = plumo_create_global_class(prv_id("Inbox"), prv_plain_ctor);
    Qx_JsAPI_Events_InheritEventTarget(inbox);
    plumo_add_function_if_absent(inbox, prv_id("nextFile"), prv_next_file);
    Qx_JsEngine_Release(inbox);
    if (Qx_JsAPI_Version_IsSupportedByApp(&kV4)) {
        tQxJsValue outbox = plumo_create_global_class(prv_id("Outbox"), prv_outbox_ctor);
        plumo_add_function_if_absent(outbox, prv_id("enqueue"), prv_enqueue);
        plumo_add_function_if_absent(outbox, prv_id("enqueueFile"), prv_enqueue_file);
        plumo_add_function_if_absent(outbox, prv_id("enumerate"), prv_enumerate);
        Qx_JsEngine_Release(outbox);
    }
    // Shared by all FileTransfer objects and kept in the state, because prv_new_transfer needs it
    // for each object it creates.
    s->prototype = Qx_JsEngine_Object();
    Qx_JsAPI_Events_InheritEventTarget(s->prototype);
    plumo_define_accessor(s->prototype, prv_id("name"), prv_get_name, nullptr);
    plumo_define_accessor(s->prototype, prv_id("options"), prv_get_options, nullptr);
    plumo_define_accessor(s->prototype, prv_id("readyState"), prv_get_ready_state, nullptr);
    plumo_add_function_if_absent(s->prototype, prv_id("cancel"), prv_cancel);
    // Started last: the port's reports look up the state and its list, which are ready by now.
    Qx_Plumoport_FileTransfer_Init();
}

tQxJsValue Qx_JsAPI_FileTransfer_Get() {
    tFtState* s = prv_state();
    Qx_Plumoport_Assert(s != nullptr, "state", kQxSource, __LINE__);
    // At most one call per Init; a second would overwrite the reference held in module.
    Qx_Plumoport_Assert(s->module == kQxJsNoValue, "jerry_value_is_undefined(state->module)", kQxSource, __LINE__);
    s->module = plumo_construct(prv_id("FileTransferModule"), nullptr, 0);
    return Qx_JsEngine_Copy(s->module);
}

void Qx_JsAPI_FileTransfer_Deinit() {
    // Shut down first, before the state that its reports work on is taken apart.
    Qx_Plumoport_FileTransfer_Deinit();
    tFtState* s = prv_state();
    if (s == nullptr) {
        return;
    }
    if (s->module != kQxJsNoValue) {
        Qx_JsEngine_Release(s->module);
    }
    tFtRecord* r = reinterpret_cast<tFtRecord*>(s->records.first);
    // The list is emptied before any object is released. A release can run prv_record_free, which
    // removes the record from the list, and that must not meddle with the chain being walked here.
    s->records.first = nullptr;
    while (r != nullptr) {
        tFtRecord* next = r->next;
        r->next = nullptr;
        tQxJsValue object = r->object;
        r->object = kQxJsNoValue;
        Qx_JsEngine_Release(object);
        r = next;
    }
    Qx_JsEngine_Release(s->prototype);
    // Freed last, since prv_record_free may look up the state during the releases above.
    Qx_JsAPI_ModuleState_Free(kqx_jsapi_slot_file_transfer);
}
