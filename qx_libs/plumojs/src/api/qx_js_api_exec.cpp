#include "qx_libs/plumojs/src/api/qx_js_api_exec.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_crypto_sim.h"
#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_fs.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_small.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_exec.cpp";
static constexpr char kCacheFolder[] = "/mnt/cache/";
static constexpr uint32_t kNameKeep = 107;  // characters of a path kept in its snapshot name
static constexpr uint32_t kResourceMax = 512;

static uint64_t prv_now_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

static void prv_annotate_time(uint16_t subtype, uint64_t ms) {
    tQxPlumoAnnotation a = {};
    a.type = 1;
    a.subtype = subtype;
    a.header[0] = 14;
    memcpy(a.data, &ms, sizeof(ms));
    a.length = sizeof(ms);
    Qx_Plumoport_WriteAnnotation(&a);
}

// A name of at most 107 characters: the name itself when it fits; a longer one
// keeps its last 98 characters behind 8 hexadecimal digits of the whole name's
// SHA-256, so two long paths with one ending do not share a snapshot.
static void prv_fit_name(const char* name, char* out) {
    size_t n = strlen(name);
    if (n <= kNameKeep) {
        memcpy(out, name, n + 1);
        return;
    }
    uint8_t digest[QX_CRYPTO_SHA256_SIZE] = {};
    Qxpub_Crypto_Sha256(name, n, digest);
    snprintf(out, 10, "%02x%02x%02x%02x~", digest[0], digest[1], digest[2], digest[3]);
    memcpy(out + 9, name + n - (kNameKeep - 9), kNameKeep - 9 + 1);
}

void Qx_JsAPI_MainSnapshotName(const char* path, char* buffer) {
    const char* slash = strrchr(path, '/');
    const char* base = slash != nullptr ? slash + 1 : path;
    if (slash == nullptr || *base == '\0') {
        base = "index.js";
    }
    char name[kNameKeep + 1];
    prv_fit_name(base, name);
    snprintf(buffer, kQxSnapshotNameSize, "%s%s.snapshot", kCacheFolder, name);
}

void Qx_JsAPI_FileSnapshotName(const char* path, char* buffer) {
    Qx_Plumoport_Assert(strlen(path) >= 2, "strlen(path) >= 2", kQxSource, __LINE__);
    char name[kNameKeep + 1];
    prv_fit_name(path, name);
    for (char* p = name; *p != '\0'; ++p) {
        if (*p == '/') {
            *p = '#';
        }
    }
    snprintf(buffer, kQxSnapshotNameSize, "%s%s.snapshot", kCacheFolder, name);
}

tQxJsValue Qx_JsAPI_FileError(uint32_t kind, const char* path) {
    Qx_Plumoport_Assert(kind != 0, "kind != 0", kQxSource, __LINE__);
    switch (kind) {
        case 1: return plumo_error_create(kqx_js_error_common, "%s not found\n", path);
        case 2: return plumo_error_create(kqx_js_error_common, "Not enough mem to alloc buffer for %s\n", path);
        case 3: return plumo_error_create(kqx_js_error_common, "Failure reading %s", path);
        default: return plumo_error_create(kqx_js_error_common, "Unknown file error");
    }
}

static bool prv_digest_ok(const uint8_t* file, uint32_t size) {
    uint8_t digest[QX_CRYPTO_SHA256_SIZE] = {};
    if (Qxpub_Crypto_Sha256(file + kQxSnapshotHeaderSize, size - kQxSnapshotHeaderSize, digest) != kqx_ok) {
        return false;
    }
    return memcmp(digest, file + 4, kQxSnapshotDigestSize) == 0;
}

static bool prv_write_snapshot(const char* path, const std::vector<uint8_t>& image, const uint8_t* source_digest) {
    uint8_t header[kQxSnapshotHeaderSize] = {};
    const uint32_t word = kQxSnapshotFormat;
    memcpy(header, &word, 4);  // little-endian host
    if (Qxpub_Crypto_Sha256(image.data(), image.size(), header + 4) != kqx_ok) {
        return false;
    }
    memcpy(header + kQxSnapshotSourceDigestAt, source_digest, kQxSnapshotDigestSize);
    int32_t fd = Qx_Plumoport_Fs_Open(path, "w+");
    if (Qx_Plumoport_Fs_IsInvalid(fd)) {
        return false;
    }
    bool ok = Qx_Plumoport_Fs_Write(header, 1, sizeof(header), fd) == static_cast<int32_t>(sizeof(header)) &&
              Qx_Plumoport_Fs_Write(image.data(), 1, static_cast<uint32_t>(image.size()), fd) ==
                  static_cast<int32_t>(image.size());
    Qx_Plumoport_Fs_Close(fd);
    return ok;
}

tQxJsValue Qx_JsAPI_CreateSnapshot(const char* source, const char* snapshot, uint8_t** buffer, uint32_t* size) {
    *buffer = nullptr;
    *size = 0;
    uint64_t start = prv_now_ms();
    char* text = nullptr;
    uint32_t length = 0;
    uint32_t rc = Qx_Plumoport_Fs_ReadWholeFile(source, &text, &length);
    if (rc != 0) {
        return Qx_JsAPI_FileError(rc, source);
    }
    if (Qx_JContext_GetRecord() == nullptr) {
        Qx_Plumoport_Fs_FreeWholeFile(text);
        return plumo_error_create(kqx_js_error_common, "Failed to get jerry context");
    }
    char resource[kResourceMax + 1];
    snprintf(resource, sizeof(resource), "%s", source);
    uint8_t source_digest[kQxSnapshotDigestSize] = {};
    Qxpub_Crypto_Sha256(text, length, source_digest);
    std::vector<uint8_t> image;
    tQxJsValue compile_error = kQxJsNoValue;
    eQxStatus compiled = Qx_JsEngine_Compile(text, length, resource, &image, &compile_error);
    Qx_Plumoport_Fs_FreeWholeFile(text);
    bool ok = compiled == kqx_ok;
    if (!ok && compile_error != kQxJsNoValue) {
        plumo_print_value(compile_error);
    }
    Qx_JsEngine_Release(compile_error);
    if (ok) {
        ok = prv_write_snapshot(snapshot, image, source_digest);
    }
    if (!ok) {
        return plumo_error_create(kqx_js_error_common, "failed to pre-parse snapshot");
    }
    prv_annotate_time(2, prv_now_ms() - start);
    Qx_Plumoport_NotifySnapshotCreated();
    char* file = nullptr;
    rc = Qx_Plumoport_Fs_ReadWholeFile(snapshot, &file, size);
    if (rc != 0) {
        return Qx_JsAPI_FileError(rc, snapshot);
    }
    *buffer = reinterpret_cast<uint8_t*>(file);
    return Qx_JsEngine_Undefined();
}

// A snapshot is only as new as its source's modification time in seconds; one
// made from other source text (a change within the same second) is outdated
// too, and so is one whose source is gone or cannot be read: a snapshot only
// ever runs in place of the very text it was made from.
static bool prv_made_from_source(const char* source, const uint8_t* file) {
    char* text = nullptr;
    uint32_t length = 0;
    if (Qx_Plumoport_Fs_ReadWholeFile(source, &text, &length) != 0) {
        return false;
    }
    uint8_t digest[kQxSnapshotDigestSize] = {};
    bool hashed = Qxpub_Crypto_Sha256(text, length, digest) == kqx_ok;
    Qx_Plumoport_Fs_FreeWholeFile(text);
    return hashed && memcmp(digest, file + kQxSnapshotSourceDigestAt, kQxSnapshotDigestSize) == 0;
}

// The image of a snapshot the engine refused as another build's or as no image.
static bool prv_is_version_mismatch(tQxJsValue result) {
    if (!Qx_JsEngine_IsError(result)) {
        return false;
    }
    tQxJsValue thrown = Qx_JsEngine_ErrorValue(result);
    char text[96] = {};
    plumo_value_to_cstring(thrown, text, sizeof(text) - 1);
    Qx_JsEngine_Release(thrown);
    return strcmp(text, "TypeError: Invalid snapshot version or unsupported features present") == 0 ||
           strcmp(text, "TypeError: Invalid snapshot format") == 0;
}

static tQxJsValue prv_run(const char* source, const uint8_t* file, uint32_t size,
                          tQxJsDecodedImage* decoded = nullptr) {
    uint64_t start = prv_now_ms();
    tQxJsValue r = decoded != nullptr
                       ? Qx_JsEngine_RunDecoded(decoded, source)
                       : Qx_JsEngine_RunImage(file + kQxSnapshotHeaderSize, size - kQxSnapshotHeaderSize, source);
    if (!Qx_JsEngine_IsError(r)) {
        prv_annotate_time(3, prv_now_ms() - start);
    }
    return r;
}

// ---- the main script read ahead ----

struct tQxReadAhead {
    std::string source;
    std::string snapshot;
    char* file = nullptr;  // the snapshot's bytes, format word and digests included
    uint32_t size = 0;
    char* text = nullptr;  // the source's
    uint32_t length = 0;
    tQxJsDecodedImage* decoded = nullptr;
};
static thread_local tQxReadAhead* t_read_ahead = nullptr;

static void prv_free_read_ahead(tQxReadAhead* ahead) {
    if (ahead == nullptr) {
        return;
    }
    Qx_JsEngine_FreeDecoded(ahead->decoded);
    Qx_Plumoport_Fs_FreeWholeFile(ahead->file);
    Qx_Plumoport_Fs_FreeWholeFile(ahead->text);
    delete ahead;
}

void Qx_JsAPI_DropReadAhead() {
    prv_free_read_ahead(t_read_ahead);
    t_read_ahead = nullptr;
}

bool Qx_JsAPI_HasReadAhead() { return t_read_ahead != nullptr; }

// What the launch would find usable (as Qx_JsAPI_ExecWithSnapshot judges it),
// read and decoded; nothing is kept for a snapshot the launch would make anew.
eQxStatus Qx_JsAPI_ReadAheadMainScript(const char* path) {
    Qx_JsAPI_DropReadAhead();
    if (path == nullptr || !Qx_JsEngine_Exists()) {
        return kqx_invalid_param;
    }
    std::unique_ptr<tQxReadAhead> ahead(new tQxReadAhead());
    char snapshot[kQxSnapshotNameSize];
    Qx_JsAPI_MainSnapshotName(path, snapshot);
    ahead->source = path;
    ahead->snapshot = snapshot;
    tQxPlumoportFsStat snap_stat = {};
    tQxPlumoportFsStat source_stat = {};
    if (Qx_Plumoport_Fs_Stat(snapshot, &snap_stat) != 0 ||
        (Qx_Plumoport_Fs_Stat(path, &source_stat) == 0 && snap_stat.mtime < source_stat.mtime)) {
        return kqx_not_found;
    }
    eQxStatus rc = kqx_ok;
    uint32_t word = 0;
    if (Qx_Plumoport_Fs_ReadWholeFile(snapshot, &ahead->file, &ahead->size) != 0 ||
        Qx_Plumoport_Fs_ReadWholeFile(path, &ahead->text, &ahead->length) != 0) {
        rc = kqx_not_found;
    } else if (ahead->size < kQxSnapshotHeaderSize || (memcpy(&word, ahead->file, 4), word != kQxSnapshotFormat) ||
               !prv_digest_ok(reinterpret_cast<const uint8_t*>(ahead->file), ahead->size)) {
        rc = kqx_error;
    } else {
        uint8_t digest[kQxSnapshotDigestSize] = {};
        const uint8_t* file = reinterpret_cast<const uint8_t*>(ahead->file);
        if (Qxpub_Crypto_Sha256(ahead->text, ahead->length, digest) != kqx_ok ||
            memcmp(digest, file + kQxSnapshotSourceDigestAt, kQxSnapshotDigestSize) != 0 ||
            Qx_JsEngine_DecodeImage(file + kQxSnapshotHeaderSize, ahead->size - kQxSnapshotHeaderSize,
                                    &ahead->decoded) != kqx_ok) {
            rc = kqx_error;
        }
    }
    if (rc != kqx_ok) {
        prv_free_read_ahead(ahead.release());
        return rc;
    }
    t_read_ahead = ahead.release();
    return kqx_ok;
}

// Whether the file holds exactly these bytes now.
static bool prv_still_holds(const char* path, const char* bytes, uint32_t size) {
    char* data = nullptr;
    uint32_t length = 0;
    if (Qx_Plumoport_Fs_ReadWholeFile(path, &data, &length) != 0) {
        return false;
    }
    const bool same = length == size && memcmp(data, bytes, size) == 0;
    Qx_Plumoport_Fs_FreeWholeFile(data);
    return same;
}

// The read-ahead serves this run when it was made for these two files and
// both still hold its bytes: then the checks it passed hold for them too, and
// its decoded image is what decoding them now would give.
static bool prv_read_ahead_serves(const tQxReadAhead* ahead, const char* source, const char* snapshot) {
    return ahead != nullptr && ahead->source == source && ahead->snapshot == snapshot &&
           prv_still_holds(snapshot, ahead->file, ahead->size) && prv_still_holds(source, ahead->text, ahead->length);
}

static tQxJsValue prv_exec(const char* source, const char* snapshot, tQxReadAhead* ahead) {
    uint64_t start = prv_now_ms();
    tQxPlumoportFsStat snap_stat = {};
    tQxPlumoportFsStat source_stat = {};
    bool missing = Qx_Plumoport_Fs_Stat(snapshot, &snap_stat) != 0;
    bool outdated = !missing && Qx_Plumoport_Fs_Stat(source, &source_stat) == 0 && snap_stat.mtime < source_stat.mtime;
    uint8_t* file = nullptr;
    uint32_t size = 0;
    const char* reason = nullptr;
    tQxJsDecodedImage* decoded = nullptr;
    if (missing || (outdated && snap_stat.size == 0)) {
        reason = "No snapshot found";
    } else if (outdated) {
        reason = "Snapshot outdated";
    } else if (prv_read_ahead_serves(ahead, source, snapshot)) {
        // The run owns the bytes and the decoded image from here on.
        file = reinterpret_cast<uint8_t*>(ahead->file);
        size = ahead->size;
        decoded = ahead->decoded;
        ahead->file = nullptr;
        ahead->decoded = nullptr;
        Qx_Js_LogMessage(3, "Snapshot found: %s\n", snapshot);
    } else {
        char* data = nullptr;
        if (Qx_Plumoport_Fs_ReadWholeFile(snapshot, &data, &size) != 0) {
            reason = "Snapshot outdated";
        } else {
            file = reinterpret_cast<uint8_t*>(data);
            uint32_t word = 0;
            if (size >= 4) {
                memcpy(&word, file, 4);
            }
            if (size < kQxSnapshotHeaderSize || word != kQxSnapshotFormat || !prv_digest_ok(file, size)) {
                reason = "Snapshot format outdated/corrupt";
                Qx_Plumoport_Fs_FreeWholeFile(data);
                file = nullptr;
            } else if (!prv_made_from_source(source, file)) {
                reason = "Snapshot outdated";
                Qx_Plumoport_Fs_FreeWholeFile(data);
                file = nullptr;
            } else {
                Qx_Js_LogMessage(3, "Snapshot found: %s\n", snapshot);
            }
        }
    }
    if (reason != nullptr) {
        Qx_Js_LogMessage(3, "%s, creating new snapshot...\n", reason);
        tQxJsValue made = Qx_JsAPI_CreateSnapshot(source, snapshot, &file, &size);
        if (Qx_JsEngine_IsError(made)) {
            Qx_Js_LogMessage(3, "Failed to create new snapshot\n");
            return made;
        }
        Qx_JsEngine_Release(made);
        Qx_Js_LogMessage(3, "Snapshot saved: %s\n", snapshot);
    }
    tQxJsValue result = prv_run(source, file, size, decoded);
    Qx_JsEngine_FreeDecoded(decoded);
    if (prv_is_version_mismatch(result)) {
        Qx_Plumoport_Fs_FreeWholeFile(reinterpret_cast<char*>(file));
        file = nullptr;
        tQxJsValue made = Qx_JsAPI_CreateSnapshot(source, snapshot, &file, &size);
        if (Qx_JsEngine_IsError(made)) {
            Qx_Js_LogMessage(3, "Failed to re-generate new snapshot\n");
            Qx_JsEngine_Release(result);
            return made;
        }
        Qx_JsEngine_Release(made);
        Qx_JsEngine_Release(result);
        result = prv_run(source, file, size);
    }
    uint64_t total = prv_now_ms() - start;
    Qx_Js_LogMessage(3, "Snapshot loaded and executed (total time: %llu ms)\n", static_cast<unsigned long long>(total));
    prv_annotate_time(1, total);
    Qx_Plumoport_Fs_FreeWholeFile(reinterpret_cast<char*>(file));
    return result;
}

tQxJsValue Qx_JsAPI_ExecWithSnapshot(const char* source, const char* snapshot) {
    return prv_exec(source, snapshot, nullptr);
}

// Runs an existing snapshot without a source to compile it from; annotate:
// write the execution and total-time annotations as a script run does.
static void prv_run_existing(const char* snapshot, bool annotate) {
    uint64_t start = prv_now_ms();
    Qx_Js_LogMessage(3, "Looking for snapshot: %s\n", snapshot);
    tQxPlumoportFsStat stat = {};
    char* data = nullptr;
    uint32_t size = 0;
    if (Qx_Plumoport_Fs_Stat(snapshot, &stat) != 0) {
        Qx_Js_LogMessage(3, "No snapshot found\n");
    } else if (Qx_Plumoport_Fs_ReadWholeFile(snapshot, &data, &size) != 0) {
        Qx_Js_LogMessage(3, "Snapshot outdated\n");
    } else {
        const uint8_t* file = reinterpret_cast<const uint8_t*>(data);
        uint32_t word = 0;
        if (size >= 4) {
            memcpy(&word, file, 4);
        }
        if (size < kQxSnapshotHeaderSize || word != kQxSnapshotFormat || !prv_digest_ok(file, size)) {
            Qx_Js_LogMessage(3, "Snapshot format outdated/corrupt\n");
        } else {
            Qx_Js_LogMessage(3, "Snapshot found: %s\n", snapshot);
            uint64_t run_start = prv_now_ms();
            tQxJsValue r = Qx_JsEngine_RunImage(file + kQxSnapshotHeaderSize, size - kQxSnapshotHeaderSize, snapshot);
            if (Qx_JsEngine_IsError(r)) {
                plumo_print_unhandled(r);
            } else if (annotate) {
                prv_annotate_time(3, prv_now_ms() - run_start);
            }
            Qx_JsEngine_Release(r);
        }
        Qx_Plumoport_Fs_FreeWholeFile(data);
    }
    uint64_t total = prv_now_ms() - start;
    Qx_Js_LogMessage(3, "Snapshot loaded and executed (total time: %llu ms)\n", static_cast<unsigned long long>(total));
    if (annotate) {
        prv_annotate_time(1, total);
    }
}

void Qx_JsAPI_RunSnapshot(const char* snapshot) { prv_run_existing(snapshot, true); }
void Qx_JsAPI_RunSnapshotOnly(const char* snapshot) { prv_run_existing(snapshot, false); }

tQxJsValue Qx_JsAPI_ParseFile(const char* path) {
    char* text = nullptr;
    uint32_t length = 0;
    uint32_t rc = Qx_Plumoport_Fs_ReadWholeFile(path, &text, &length);
    if (rc != 0) {
        return Qx_JsAPI_FileError(rc, path);
    }
    tQxJsValue parsed = Qx_JsEngine_Parse(text, length);
    Qx_Plumoport_Fs_FreeWholeFile(text);
    return parsed;
}

tQxJsValue Qx_JsAPI_ExecFile(const char* path) {
    char snapshot[kQxSnapshotNameSize];
    Qx_JsAPI_FileSnapshotName(path, snapshot);
    return Qx_JsAPI_ExecWithSnapshot(path, snapshot);
}

void Qx_JsAPI_RunMainScript() {
    tQxJContext* record = Qx_JContext_GetRecord();
    if (record == nullptr || record->main_script_path == nullptr) {
        return;
    }
    char snapshot[kQxSnapshotNameSize];
    Qx_JsAPI_MainSnapshotName(record->main_script_path, snapshot);
    // Whatever was read ahead serves this run or none.
    tQxReadAhead* ahead = t_read_ahead;
    t_read_ahead = nullptr;
    tQxJsValue r = prv_exec(record->main_script_path, snapshot, ahead);
    prv_free_read_ahead(ahead);
    if (Qx_JsEngine_IsError(r)) {
        plumo_print_unhandled(r);
    }
    Qx_JsEngine_Release(r);
}

// ---- the numbers' toLocaleString ----

static double prv_this_number(tQxJsValue this_value) {
    if (Qx_JsEngine_IsNumber(this_value)) {
        return Qx_JsEngine_GetNumber(this_value);
    }
    tQxJsValue v = plumo_call_method(this_value, plumo_magic_id_of("valueOf"));
    double d = Qx_JsEngine_IsNumber(v) ? Qx_JsEngine_GetNumber(v) : NAN;
    Qx_JsEngine_Release(v);
    return d;
}

static tQxJsValue prv_to_locale_string(tQxJsValue, tQxJsValue this_value, const tQxJsValue* args, uint32_t argc) {
    double number = prv_this_number(this_value);
    bool distance = false;
    uint32_t glyphs = 0;
    if (argc > 1 && Qx_JsEngine_IsObject(args[1])) {
        tQxJsValue style = plumo_get_property(args[1], plumo_magic_id_of("style"));
        distance = plumo_string_equals(style, "distance");
        Qx_JsEngine_Release(style);
        tQxJsValue g = plumo_get_property(args[1], plumo_magic_id_of("glyphs"));
        if (plumo_string_equals(g, "monospace")) {
            glyphs = 1;
        } else if (plumo_string_equals(g, "monospace-skip-leading-1")) {
            glyphs = 2;
        }
        Qx_JsEngine_Release(g);
    }
    if (!std::isfinite(number) || std::fabs(number) >= 1e15) {
        // Beyond the locale formatter's digits: the engine's own form.
        tQxJsValue n = Qx_JsEngine_Number(number);
        tQxJsValue s = Qx_JsEngine_ToString(n);
        Qx_JsEngine_Release(n);
        return s;
    }
    char text[32] = {};
    if (distance) {
        double mm = std::round(number);
        uint32_t whole = !(mm > 0) ? 0 : (mm >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(mm));
        Qx_Plumoport_FormatDistance(text, sizeof(text), whole, glyphs);
    } else {
        Qx_Plumoport_FormatNumber(text, sizeof(text), glyphs, number);
    }
    text[sizeof(text) - 1] = '\0';
    return Qx_JsEngine_StringZ(text);
}

void Qx_JsAPI_ScriptEntry_Init() {
    plumo_value_t number = plumo_get_property(plumo_get_global(), plumo_magic_id_of("Number"));
    plumo_value_t proto = plumo_get_property(number, plumo_magic_id_of("prototype"));
    plumo_value_t fn = Qx_JsEngine_Function(prv_to_locale_string);
    plumo_set_property(proto, plumo_magic_id_of("toLocaleString"), fn);
    Qx_JsEngine_Release(fn);
    Qx_JsEngine_Release(proto);
    Qx_JsEngine_Release(number);
}
