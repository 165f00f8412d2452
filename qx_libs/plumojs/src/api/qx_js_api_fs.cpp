/*
 * Gives scripts synchronous file access on top of the port's file functions. openSync hands out
 * small numbers that index a table of open port handles, and closeSync, readSync and writeSync go
 * through that table. The whole-file and path methods take a path and leave the table alone, and
 * listDirSync returns an iterator object that owns its directory handle. Qx_JsAPI_Fs_Init must run
 * first, as it creates the table and registers the class that Qx_JsAPI_Fs_Get constructs;
 * Qx_JsAPI_Fs_Deinit closes what a script left open.
 */
#include "qx_libs/plumojs/src/api/qx_js_api_fs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_smo.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_fs.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_libc.h"
#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_fs.cpp";

// API 2 brings listDirSync and API 5 existsSync; the other methods have no version condition.
static const tQxJsApiVersion kV2 = {2, 0, 0, ""};
static const tQxJsApiVersion kV5 = {5, 0, 0, ""};

// One open file of the script. Its index in the table is the descriptor that the script sees; the
// port's handle never leaves this code.
struct tFsSlot {
    // Decides whether a descriptor is valid. It is set just before the port opens the file, so
    // handle counts only once that call has succeeded.
    uint8_t in_use;
    int64_t handle;  // port file handle, -1 when none
};

struct tFsState {
    tFsSlot slots[kQxJsFsSlots];
};

// The native record of a listDirSync iterator.
struct tFsDirIter {
    int32_t dir;
    // Set at the end of the listing and never cleared, so a finished iterator stays finished.
    uint8_t done;
};

// Runs when the engine frees the iterator object, and is the place where its directory gets
// closed: reaching the end of the listing does not close it. The record comes from calloc, hence
// free and not the port's own function.
static void prv_dir_iter_free(void* native) {
    tFsDirIter* iter = static_cast<tFsDirIter*>(native);
    if (iter == nullptr) {
        return;
    }
    Qx_Plumoport_Fs_CloseDir(iter->dir);
    free(iter);
}

// The address doubles as the type tag that prv_dir_next checks on its this value.
static const tQxJsNativeInfo kDirIterInfo = {prv_dir_iter_free};

static tFsState* prv_state() { return static_cast<tFsState*>(Qx_JsAPI_ModuleState_Get(kqx_jsapi_slot_fs)); }

// The format must contain exactly one %s, for the path.
static tQxJsValue prv_path_error(uint32_t kind, const char* format, const char* path) {
    return plumo_error_create(kind, format, path != nullptr ? path : "");
}

// Parses the arguments; on a refusal frees nothing (the caller frees its strings).
static bool prv_parse(uint32_t argc, const tQxJsValue* args, const tPlumoArgDesc* descs, uint32_t count,
                      tQxJsValue* error) {
    tQxJsValue r = plumo_args_parse(argc, args, descs, count, false);
    if (Qx_JsEngine_IsError(r)) {
        *error = r;
        return false;
    }
    Qx_JsEngine_Release(r);
    return true;
}

// Leaves the slot as Qx_JsAPI_Fs_Init made it, so closing twice is harmless: the second call finds
// in_use at 0 and does not touch the port.
static void prv_close_slot(tFsSlot* slot) {
    if (slot->in_use != 0 && !Qx_Plumoport_Fs_IsInvalid(static_cast<int32_t>(slot->handle))) {
        Qx_Plumoport_Fs_Close(static_cast<int32_t>(slot->handle));
    }
    slot->handle = -1;
    slot->in_use = 0;
}

static tQxJsValue prv_open(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    char* path = nullptr;
    // One byte more than the limit given to the parser, which leaves room for the terminator.
    char flags[kQxJsFsFlagsMax + 1] = {};
    tPlumoArgDesc d[2] = {{&path, kqx_plumo_arg_string_alloc, 0, 0},
                          {flags, kqx_plumo_arg_string_buffer, 0, kQxJsFsFlagsMax}};
    tQxJsValue error = kQxJsNoValue;
    if (!prv_parse(argc, args, d, 2, &error)) {
        Qx_Plumoport_Free(path);
        return error;
    }
    tFsState* s = prv_state();
    Qx_Plumoport_Assert(s != nullptr, "state", kQxSource, __LINE__);
    tQxJsValue result;
    uint32_t fd = 0;
    // Takes the lowest free slot: with 0 and 2 open, the next file gets 1. A closed descriptor's
    // number is thus soon used again, and a script that kept the old number would reach the new
    // file.
    while (fd < kQxJsFsSlots && s->slots[fd].in_use != 0) {
        ++fd;
    }
    if (fd == kQxJsFsSlots) {
        result = plumo_error_create(kqx_js_error_common, "No available fd slots");
    } else {
        s->slots[fd].in_use = 1;
        int32_t handle = Qx_Plumoport_Fs_Open(path, flags);
        if (Qx_Plumoport_Fs_IsInvalid(handle)) {
            // Gives the slot back, as otherwise each failed open would use up one descriptor for
            // good.
            s->slots[fd].in_use = 0;
            s->slots[fd].handle = -1;
            result = prv_path_error(kqx_js_error_common, "Couldn't open file: %s", path);
        } else {
            s->slots[fd].handle = handle;
            result = Qx_JsEngine_Number(fd);
        }
    }
    Qx_Plumoport_Free(path);
    return result;
}

static tQxJsValue prv_close(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    int32_t fd = -1;
    tPlumoArgDesc d[1] = {{&fd, kqx_plumo_arg_int32, 0, 0}};
    tQxJsValue error = kQxJsNoValue;
    if (!prv_parse(argc, args, d, 1, &error)) {
        return error;
    }
    tFsState* s = prv_state();
    // A descriptor out of range or already closed is ignored, and the script gets undefined either
    // way.
    if (s != nullptr && fd >= 0 && fd < static_cast<int32_t>(kQxJsFsSlots)) {
        prv_close_slot(&s->slots[fd]);
    }
    return Qx_JsEngine_Undefined();
}

// readSync and writeSync: fd, buffer, offset, length, position.
static tQxJsValue prv_read_write(const tQxJsValue* args, uint32_t argc, bool write) {
    int32_t fd = -1;
    tQxJsValue buffer = kQxJsNoValue;
    int32_t offset = 0;
    int32_t length = 0;
    int32_t position = 0;
    tPlumoArgDesc d[5] = {{&fd, kqx_plumo_arg_int32, 0, 0},
                          {&buffer, kqx_plumo_arg_any, 0, 0},
                          {&offset, kqx_plumo_arg_int32, 1, 0},
                          {&length, kqx_plumo_arg_int32, 1, 0},
                          {&position, kqx_plumo_arg_int32, 1, 0}};
    tQxJsValue error = kQxJsNoValue;
    if (!prv_parse(argc, args, d, 5, &error)) {
        return error;
    }
    tFsState* s = prv_state();
    // The range test has to come before the table is indexed, as fd comes straight from the
    // script.
    if (s == nullptr || fd < 0 || fd >= static_cast<int32_t>(kQxJsFsSlots) || s->slots[fd].in_use == 0) {
        return plumo_error_create(kqx_js_error_common, "Bad fd");
    }
    if (!Qx_JsEngine_IsObject(buffer)) {
        return plumo_error_arg_type_at(1, "ArrayBuffer");
    }
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!plumo_buffer_get_buffer_and_length(buffer, &data, &size, &error)) {
        return error;
    }
    // With no length given, the rest of the buffer after offset is used: 10 bytes and offset 4
    // give 6. An offset past the end makes this negative, which the check below refuses.
    if (argc <= 3) {
        length = static_cast<int32_t>(size) - offset;
    }
    bool bad;
    // With 10 bytes and offset 4, a length of 6 passes and 7 is refused. An offset equal to the
    // size is refused even for length 0. The comparison is done in 64 bits so that large script
    // values cannot overflow it.
    if (size > 0) {
        bad = offset < 0 || static_cast<uint32_t>(offset) >= size || length < 0 ||
              static_cast<int64_t>(length) > static_cast<int64_t>(size) - offset;
    } else {
        // An empty buffer has no valid offset by the rule above, so offset 0 with length 0 is
        // allowed here as the one exception.
        bad = offset != 0 || length != 0;
    }
    if (bad) {
        return plumo_error_create(kqx_js_error_common, "Length + Offset extends beyond bounds of buffer");
    }
    int32_t handle = static_cast<int32_t>(s->slots[fd].handle);
    // Without a fifth argument the transfer goes on from the file's current position. The seek
    // comes before the test for length 0, so an empty read with a position still moves the file
    // there.
    if (argc >= 5 && Qx_Plumoport_Fs_Seek(handle, position, SEEK_SET) != 0) {
        return plumo_error_create(kqx_js_error_common, "Seek failed");
    }
    if (length == 0) {
        return Qx_JsEngine_Number(0);
    }
    int32_t n;
    if (write) {
        // The element size is 1, so the count returned to the script is in bytes. It can be lower
        // than length, and the script has to check it.
        n = Qx_Plumoport_Fs_Write(data + offset, 1, static_cast<uint32_t>(length), handle);
    } else {
        n = Qx_Plumoport_Fs_Read(data + offset, 1, static_cast<uint32_t>(length), handle);
        if (n < 0) {
            // A refused read is a count of 0, like a refused write.
            Qx_DebugLog(kQxDebugLogLevel_Error, "Read failed");
            n = 0;
        }
    }
    return Qx_JsEngine_Number(n);
}

static tQxJsValue prv_read(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_read_write(args, argc, false);
}

static tQxJsValue prv_write(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_read_write(args, argc, true);
}

// The one-path methods share their argument handling.
static bool prv_one_path(const tQxJsValue* args, uint32_t argc, char** path, tQxJsValue* error) {
    *path = nullptr;
    tPlumoArgDesc d[1] = {{path, kqx_plumo_arg_string_alloc, 0, 0}};
    if (!prv_parse(argc, args, d, 1, error)) {
        // Freed and cleared here, so a caller can return the error at once. After a success the
        // path belongs to the caller.
        Qx_Plumoport_Free(*path);
        *path = nullptr;
        return false;
    }
    return true;
}

static tQxJsValue prv_stat(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    char* path = nullptr;
    tQxJsValue error = kQxJsNoValue;
    if (!prv_one_path(args, argc, &path, &error)) {
        return error;
    }
    tQxPlumoportFsStat st = {};
    tQxJsValue result;
    if (Qx_Plumoport_Fs_Stat(path, &st) != 0) {
        result = prv_path_error(kqx_js_error_common, "Couldn't stat file: %s", path);
    } else {
        result = Qx_JsEngine_Object();
        // Script numbers are doubles, which hold each whole number up to 2^53 exactly, far more
        // than a file size here needs.
        tQxJsValue size = Qx_JsEngine_Number(static_cast<double>(st.size));
        plumo_set_property(result, plumo_magic_id_of("size"), size);
        Qx_JsEngine_Release(size);
        // plumo_create_date takes calendar fields, so the seconds are first split into local time.
        int64_t seconds = st.mtime;
        struct tm parts = {};
        Qx_localtime(&seconds, &parts);
        tQxJsValue date = plumo_create_date(&parts);
        plumo_set_property(result, plumo_magic_id_of("mtime"), date);
        Qx_JsEngine_Release(date);
    }
    Qx_Plumoport_Free(path);
    return result;
}

static tQxJsValue prv_unlink(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    char* path = nullptr;
    tQxJsValue error = kQxJsNoValue;
    if (!prv_one_path(args, argc, &path, &error)) {
        return error;
    }
    tQxJsValue result = Qx_Plumoport_Fs_Remove(path) != 0
                            ? prv_path_error(kqx_js_error_common, "Couldn't open file: %s", path)
                            : Qx_JsEngine_Undefined();
    Qx_Plumoport_Free(path);
    return result;
}

static tQxJsValue prv_rename(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    char* from = nullptr;
    char* to = nullptr;
    tPlumoArgDesc d[2] = {{&from, kqx_plumo_arg_string_alloc, 0, 0}, {&to, kqx_plumo_arg_string_alloc, 0, 0}};
    tQxJsValue result = kQxJsNoValue;
    // On a refusal prv_parse puts its error into result, which is then returned as it is. Both
    // strings are freed below on either path, since the parser may have filled one before it
    // refused the other.
    if (prv_parse(argc, args, d, 2, &result)) {
        result = Qx_Plumoport_Fs_Rename(from, to) != 0
                     ? prv_path_error(kqx_js_error_common, "Couldn't rename file: %s", from)
                     : Qx_JsEngine_Undefined();
    }
    Qx_Plumoport_Free(from);
    Qx_Plumoport_Free(to);
    return result;
}

// Reads the rest of an open file into data, in as many reads as it takes.
static bool prv_read_all(int32_t fd, uint8_t* data, uint64_t size) {
    uint64_t done = 0;
    while (done < size) {
        // A read may return less than was asked for: for 100 bytes, a first read of 60 leads to a
        // second one for the remaining 40.
        int32_t n = Qx_Plumoport_Fs_Read(data + done, 1, static_cast<uint32_t>(size - done), fd);
        // A read of 0 before size is reached means the file ended earlier than its stat said, so
        // that counts as a failure too. A size of 0 succeeds without reading at all.
        if (n <= 0) {
            return false;
        }
        done += static_cast<uint64_t>(n);
    }
    return true;
}

// Turns the bytes of a file into the value the encoding asks for: a string for plain text, a
// parsed value for JSON or CBOR. bytes stays with the caller, who frees it afterwards.
static tQxJsValue prv_decode_text(const char* path, const char* encoding, uint8_t* bytes, uint64_t size) {
    uint32_t kind = plumo_file_parse_encoding(encoding);
    if (plumo_file_encoding_is_text(kind)) {
        tQxJsValue text = Qx_JsEngine_String(reinterpret_cast<const char*>(bytes), static_cast<uint32_t>(size));
        // A string that could not be created is returned as its error and never reaches the JSON
        // parser.
        if (plumo_file_encoding_is_plain(kind) || Qx_JsEngine_IsError(text)) {
            return text;
        }
        tQxJsValue parsed = plumo_json_parse(text);  // a parse error goes to the script
        Qx_JsEngine_Release(text);
        return parsed;
    }
    if (kind == kqx_plumo_encoding_cbor) {
        // The decoder's frames and keys come from the CBOR library's own heap.
        tQxJsValue value = kQxJsNoValue;
        // Success needs both the kqx_ok code and a value; either one missing gives the script an
        // error naming the file.
        if (Qx_JsCbor_Decode(nullptr, bytes, static_cast<uint32_t>(size), &value) != kqx_ok || value == kQxJsNoValue) {
            return prv_path_error(kqx_js_error_common, "Failed to deserialize CBOR file: %s", path);
        }
        return value;
    }
    return plumo_throw_invalid_argument_at(2, "Invalid encoding");
}

// Returns an ArrayBuffer when called with the path alone, and a decoded value when a second
// argument is present. The tests run in a fixed order: stat gives the size, the size is compared
// with the script's remaining room, and memory is taken after that.
static tQxJsValue prv_read_file(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    char* path = nullptr;
    char* encoding = nullptr;
    tPlumoArgDesc d[2] = {{&path, kqx_plumo_arg_string_alloc, 0, 0}, {&encoding, kqx_plumo_arg_string_alloc, 1, 0}};
    tQxJsValue result = kQxJsNoValue;
    if (!prv_parse(argc, args, d, 2, &result)) {
        Qx_Plumoport_Free(path);
        Qx_Plumoport_Free(encoding);
        return result;
    }
    tQxPlumoportFsStat st = {};
    // Stays -1 when stat fails and no open is tried. The check at the end relies on this to tell
    // whether there is a file to close.
    int32_t fd = -1;
    if (Qx_Plumoport_Fs_Stat(path, &st) != 0) {
        result = prv_path_error(kqx_js_error_common, "Couldn't find file: %s", path);
    } else if (Qx_Plumoport_Fs_IsInvalid(fd = Qx_Plumoport_Fs_Open(path, "r"))) {
        result = prv_path_error(kqx_js_error_common, "Couldn't open file: %s", path);
    } else if (!Qx_JsEngine_HasRoomFor(st.size)) {
        // The whole file would take the script past its budget: it is not read.
        result = plumo_error_out_of_memory("Couldn't create buffer");
    } else if (argc < 2) {
        // The buffer is made with the script's global ArrayBuffer constructor, and the file is
        // read straight into its memory, so the content is not held twice.
        tQxJsValue ctor = plumo_get_property(plumo_get_global(), plumo_magic_id_of("ArrayBuffer"));
        tQxJsValue size = Qx_JsEngine_Number(static_cast<double>(st.size));
        result = Qx_JsEngine_Construct(ctor, &size, 1);
        Qx_JsEngine_Release(size);
        Qx_JsEngine_Release(ctor);
        uint8_t* data = nullptr;
        uint32_t length = 0;
        if (!Qx_JsEngine_IsError(result) && Qx_JsEngine_BufferData(result, &data, &length) &&
            !prv_read_all(fd, data, st.size)) {
            // The partly filled buffer is dropped, so the script gets either the complete content
            // or an error.
            Qx_JsEngine_Release(result);
            result = prv_path_error(kqx_js_error_common, "Failed to read entire file: %s", path);
        }
    } else {
        // One extra byte for the terminator: a 5-byte file takes 6 bytes, with the zero at index
        // 5. The size passed to the decoder stays 5.
        uint8_t* bytes = static_cast<uint8_t*>(Qx_Plumoport_Alloc(static_cast<uint32_t>(st.size + 1)));
        if (bytes == nullptr) {
            result = plumo_error_out_of_memory("Couldn't create buffer");
        } else if (!prv_read_all(fd, bytes, st.size)) {
            result = prv_path_error(kqx_js_error_common, "Failed to read entire file: %s", path);
        } else {
            bytes[st.size] = 0;
            result = prv_decode_text(path, encoding != nullptr ? encoding : "", bytes, st.size);
        }
        Qx_Plumoport_Free(bytes);
    }
    // The one place where the file is closed, reached from each branch above, including the ones
    // that failed after the open.
    if (!Qx_Plumoport_Fs_IsInvalid(fd)) {
        Qx_Plumoport_Fs_Close(fd);
    }
    Qx_Plumoport_Free(path);
    Qx_Plumoport_Free(encoding);
    return result;
}

static tQxJsValue prv_write_file(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    char* path = nullptr;
    tQxJsValue data = kQxJsNoValue;
    char* encoding = nullptr;
    tPlumoArgDesc d[3] = {{&path, kqx_plumo_arg_string_alloc, 0, 0},
                          {&data, kqx_plumo_arg_any, 0, 0},
                          {&encoding, kqx_plumo_arg_string_alloc, 1, 0}};
    tQxJsValue result = kQxJsNoValue;
    if (prv_parse(argc, args, d, 3, &result)) {
        // Conversion and writing both happen in this helper; its result or error goes to the
        // script unchanged.
        result = plumo_file_write_value(path, data, encoding);
    }
    Qx_Plumoport_Free(path);
    Qx_Plumoport_Free(encoding);
    return result;
}

// One step of the script iterator protocol. A directory with entries a and b gives a, then b, each
// with done false, and after that done true with an undefined value on each further call.
static tQxJsValue prv_dir_next(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    void* native = nullptr;
    // next is an ordinary function that a script can detach and call on something else, so the
    // type tag is checked before the pointer is used.
    if (!plumo_object_has_native_type(this_value, &native, &kDirIterInfo) || native == nullptr) {
        return plumo_error_create(kqx_js_error_common, "failed to get dir_iter_obj");
    }
    tFsDirIter* iter = static_cast<tFsDirIter*>(native);
    char* name = iter->done != 0 ? nullptr : Qx_Plumoport_Fs_ReadDir(iter->dir);
    if (name == nullptr) {
        iter->done = 1;  // the platform is not asked again after the end
    }
    tQxJsValue result = Qx_JsEngine_Object();
    // done and value both follow from name, so an entry and the end can never be reported
    // together.
    tQxJsValue done = Qx_JsEngine_Boolean(name == nullptr);
    tQxJsValue value = name != nullptr ? Qx_JsEngine_StringZ(name) : Qx_JsEngine_Undefined();
    plumo_set_property(result, plumo_magic_id_of("done"), done);
    plumo_set_property(result, plumo_magic_id_of("value"), value);
    Qx_JsEngine_Release(done);
    Qx_JsEngine_Release(value);
    // The entry name belongs to this function and is freed once the result has been built from it.
    Qx_Plumoport_Free(name);
    return result;
}

// Opens the directory at once, so a bad path fails here and not at the first next(). Entries are
// read one at a time as the script asks for them.
static tQxJsValue prv_list_dir(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    char* path = nullptr;
    tQxJsValue error = kQxJsNoValue;
    if (!prv_one_path(args, argc, &path, &error)) {
        return error;
    }
    int32_t dir = Qx_Plumoport_Fs_OpenDir(path);
    tQxJsValue result;
    tFsDirIter* iter = nullptr;
    if (Qx_Plumoport_Fs_DirFailed(dir)) {
        result = prv_path_error(kqx_js_error_common, "opendir failed for: \"%s\"", path);
    } else if ((iter = static_cast<tFsDirIter*>(calloc(1, sizeof(tFsDirIter)))) == nullptr) {
        // No iterator exists yet to own the directory, so it must be closed here or it would stay
        // open.
        Qx_Plumoport_Fs_CloseDir(dir);
        result = plumo_error_out_of_memory("Couldn't create directory iterator");
    } else {
        // calloc left done at 0. From SetNative on, prv_dir_iter_free is responsible for both the
        // record and the directory handle.
        iter->dir = dir;
        result = Qx_JsEngine_NativeObject();
        Qx_JsEngine_SetNative(result, iter, &kDirIterInfo);
        tQxJsValue next = Qx_JsEngine_Function(prv_dir_next);
        plumo_set_property(result, plumo_magic_id_of("next"), next);
        Qx_JsEngine_Release(next);
    }
    Qx_Plumoport_Free(path);
    return result;
}

// A path that does not exist gives false and no error; an error comes back just for wrong
// arguments.
static tQxJsValue prv_exists(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    char* path = nullptr;
    tQxJsValue error = kQxJsNoValue;
    if (!prv_one_path(args, argc, &path, &error)) {
        return error;
    }
    tQxJsValue result = Qx_JsEngine_Boolean(Qx_Plumoport_Fs_Exists(path));
    Qx_Plumoport_Free(path);
    return result;
}

// Nothing to set up: the methods sit on the prototype and the open files in the module state, not
// in the object.
static tQxJsValue prv_module_ctor(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Undefined();
}

void Qx_JsAPI_Fs_Init() {
    tFsState* s = static_cast<tFsState*>(Qx_JsAPI_ModuleState_Alloc(kqx_jsapi_slot_fs, sizeof(tFsState)));
    Qx_Plumoport_Assert(s != nullptr, "state", kQxSource, __LINE__);
    for (tFsSlot& slot : s->slots) {
        slot.in_use = 0;
        // -1 marks a slot without a handle; a zeroed slot would hold 0, which could be taken for a
        // real one.
        slot.handle = -1;
    }
    // A null since means the method is there for every application. A new method needs just a row
    // here, with its version if it came later.
    struct {
        const char* name;
        tQxJsNativeHandler handler;
        const tQxJsApiVersion* since;
    } const methods[] = {
        {"openSync", prv_open, nullptr},
        {"closeSync", prv_close, nullptr},
        {"readSync", prv_read, nullptr},
        {"writeSync", prv_write, nullptr},
        {"statSync", prv_stat, nullptr},
        {"unlinkSync", prv_unlink, nullptr},
        {"renameSync", prv_rename, nullptr},
        {"readFileSync", prv_read_file, nullptr},
        {"writeFileSync", prv_write_file, nullptr},
        {"listDirSync", prv_list_dir, &kV2},
        {"existsSync", prv_exists, &kV5},
    };
    tQxJsValue proto = plumo_create_global_class(plumo_magic_id_of("FileSystemModule"), prv_module_ctor);
    for (const auto& m : methods) {
        // A method newer than the application's API is left out altogether, so a script can test
        // for it by looking at the property.
        if (m.since == nullptr || Qx_JsAPI_Version_IsSupportedByApp(m.since)) {
            plumo_add_function_if_absent(proto, plumo_magic_id_of(m.name), m.handler);
        }
    }
    Qx_JsEngine_Release(proto);
}

// Builds a new object on each call and keeps no reference to it. All such objects share one
// descriptor table, so a descriptor opened through one works through another.
tQxJsValue Qx_JsAPI_Fs_Get() { return plumo_construct(plumo_magic_id_of("FileSystemModule"), nullptr, 0); }

// Closes the files a script left open before the table that records them is freed. Directory
// iterators are not in the table; each closes its directory when the engine frees the object.
void Qx_JsAPI_Fs_Deinit() {
    tFsState* s = prv_state();
    if (s == nullptr) {
        return;
    }
    for (tFsSlot& slot : s->slots) {
        prv_close_slot(&slot);
    }
    Qx_JsAPI_ModuleState_Free(kqx_jsapi_slot_fs);
}
