/*
 * Gives the runtime C-style file calls over the device's file interface. Open, existence and stat
 * lookups try the path as given and then under the assets folder, and whole-file reads, value
 * writes and copies build on them; remove and rename use the given path only. Directories are
 * opened only after their resolved path passes a check. File handles are valid from 1 but
 * directory ids from 0, so each kind has its own test. Temporary paths and the copy buffer use
 * malloc and free, while data handed to callers comes from the port allocator.
 */
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_fs.h"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/vimo_stubs/qxpub_file_stub.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_smo.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/port/galem/qx_plumoport_fs.cpp";
static constexpr char kAssets[] = "/mnt/assets/";
static constexpr char kAreaData[] = "/private/data";
static constexpr char kAreaResources[] = "/mnt/assets/resources";
static constexpr uint32_t kCopyChunk = 4096;

// The value -1 fails the validity test below, so an initialised handle counts as not open.
void Qx_Plumoport_Fs_InitHandle(int32_t* handle) {
    if (handle != nullptr) {
        *handle = -1;
    }
}

bool Qx_Plumoport_Fs_IsInvalid(int32_t handle) { return handle < 1; }

bool Qx_Plumoport_Fs_ParseMode(const char* mode, int* flags) {
    // A mode has at most three characters, such as "rb+"; longer ones are refused before their
    // letters are looked at.
    if (mode == nullptr || strlen(mode) >= 4) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Invalid file mode");
        return false;
    }
    // Read-write is "+" second, or "b" then "+"; anything else keeps the base mode.
    bool plus = mode[0] != '\0' && (mode[1] == '+' || (mode[1] == 'b' && mode[2] == '+'));
    // For example, "rb" gives O_RDONLY, "wb+" gives O_RDWR with O_CREAT and O_TRUNC, and "a" gives
    // O_WRONLY with O_APPEND and O_CREAT. An empty mode reaches the default and is refused.
    switch (mode[0]) {
        case 'r': *flags = plus ? (O_RDWR | O_CREAT) : O_RDONLY; return true;
        case 'w': *flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; return true;
        case 'a': *flags = (plus ? O_RDWR : O_WRONLY) | O_APPEND | O_CREAT; return true;
        default: Qx_DebugLog(kQxDebugLogLevel_Error, "invalid open mode:%s", mode); return false;
    }
}

// "/mnt/assets/" and the path in a new 256-byte buffer; null when too long.
static char* prv_create_asset_path(const char* path, int32_t* status) {
    // The prefix has 12 characters, so path may have up to 243: together 255, which leaves one
    // byte for the NUL.
    if (strlen(kAssets) + strlen(path) > kQxPlumoportPathMax - 1) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: %s + %s length exceeds max path length", "prv_create_asset_path",
                    kAssets, path);
        if (status != nullptr && *status != 0) {
            *status = -1;
        }
        return nullptr;
    }
    // The caller releases this with free, not with the port allocator. Null also comes back when
    // memory runs out.
    char* out = static_cast<char*>(malloc(kQxPlumoportPathMax));
    if (out != nullptr) {
        snprintf(out, kQxPlumoportPathMax, "%s%s", kAssets, path);
    }
    return out;
}

int32_t Qx_Plumoport_Fs_Open(const char* path, const char* mode) {
    int flags = 0;
    if (path == nullptr || !Qx_Plumoport_Fs_ParseMode(mode, &flags)) {
        return -1;
    }
    int fd = Qxpub_File_openMode(path, flags, 0664);
    // Results of 0 and below count as failures and lead to the attempt under assets.
    if (fd >= 1) {
        return fd;
    }
    int32_t status = fd;
    char* asset = prv_create_asset_path(path, &status);
    if (asset == nullptr) {
        return fd < 1 ? -1 : fd;
    }
    // The flags are unchanged, so a writing mode also tries to create or truncate the file under
    // assets.
    fd = Qxpub_File_openMode(asset, flags, 0664);
    free(asset);
    return fd;
}

int32_t Qx_Plumoport_Fs_Close(int32_t handle) { return Qxpub_File_close(handle); }

int32_t Qx_Plumoport_Fs_Read(void* buffer, uint32_t size, uint32_t count, int32_t handle) {
    // The result is passed on as it is and not divided by size, unlike the item count of fread.
    return Qxpub_File_read(handle, buffer, size * count);
}

int32_t Qx_Plumoport_Fs_Write(const void* buffer, uint32_t size, uint32_t count, int32_t handle) {
    uint32_t total = size * count;
    uint32_t done = 0;
    // A write may accept only part of the data, so the rest is offered again. If the first call
    // takes 1000 of 4096 bytes, the next one passes 3096 bytes from offset 1000. An error or a
    // zero result ends the loop, and the caller gets the bytes written so far, not a negative
    // status, so it must compare them with the total.
    while (done < total) {
        int32_t n = Qxpub_File_write(handle, static_cast<const uint8_t*>(buffer) + done, total - done);
        if (n < 0) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Write failed");
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<uint32_t>(n);
    }
    return static_cast<int32_t>(done);
}

int32_t Qx_Plumoport_Fs_Seek(int32_t handle, int32_t offset, int whence) {
    // Success is 0, as with fseek; the new offset is not reported.
    return Qxpub_File_lseek(handle, offset, whence) < 0 ? -1 : 0;
}

bool Qx_Plumoport_Fs_Exists(const char* path) {
    if (path == nullptr) {
        return false;
    }
    if (Qxpub_File_exists(path)) {
        return true;
    }
    char* asset = prv_create_asset_path(path, nullptr);
    bool found = asset != nullptr && Qxpub_File_exists(asset);
    // asset is null when the path was too long or memory ran out, which free accepts.
    free(asset);
    return found;
}

int32_t Qx_Plumoport_Fs_Stat(const char* path, tQxPlumoportFsStat* stat) {
    if (path == nullptr) {
        return -1;
    }
    tQxpubFileInfo info = {};
    int rc = Qxpub_File_stat(path, &info);
    // Any failure of the first lookup leads to the assets, so the code returned is then that of
    // the second attempt, or -1 when no asset path could be built.
    if (rc != 0) {
        char* asset = prv_create_asset_path(path, nullptr);
        rc = asset != nullptr ? Qxpub_File_stat(asset, &info) : -1;
        free(asset);
    }
    // stat may be null when only the result code matters, and it is left unchanged on failure.
    if (rc == 0 && stat != nullptr) {
        stat->size = info.size;
        stat->mtime = info.mtime;
    }
    return rc;
}

int32_t Qx_Plumoport_Fs_Remove(const char* path) { return Qxpub_File_remove(path); }
int32_t Qx_Plumoport_Fs_Rename(const char* old_path, const char* new_path) {
    return Qxpub_File_rename(old_path, new_path);
}

// buffer and size are set only on success, so the caller must look at the result before using
// them. Once opened, the file is closed on success and failure alike.
uint32_t Qx_Plumoport_Fs_ReadWholeFile(const char* path, char** buffer, uint32_t* size) {
    int32_t fd = Qx_Plumoport_Fs_Open(path, "rb");
    if (Qx_Plumoport_Fs_IsInvalid(fd)) {
        return 1;
    }
    tQxpubFileInfo info = {};
    uint32_t rc = 0;
    char* data = nullptr;
    // The size is taken from the open handle, so it belongs to the file actually opened, be it the
    // given path or the asset.
    if (Qxpub_File_fstat(fd, &info) != 0) {
        rc = 3;
    } else if ((data = static_cast<char*>(Qx_Plumoport_Alloc(info.size + 1))) == nullptr) {
        rc = 2;
    } else if (Qx_Plumoport_Fs_Read(data, 1, info.size, fd) != static_cast<int32_t>(info.size)) {
        // A short read counts as a failure, so a partial file does not reach the caller.
        Qx_Plumoport_Free(data);
        data = nullptr;
        rc = 3;
    } else {
        // The extra byte allocated above holds this NUL, which size does not count: a 10-byte file
        // takes 11 bytes and reports 10.
        data[info.size] = '\0';
        *buffer = data;
        *size = info.size;
    }
    Qx_Plumoport_Fs_Close(fd);
    return rc;
}

void Qx_Plumoport_Fs_FreeWholeFile(char* buffer) { Qx_Plumoport_Free(buffer); }

bool Qx_Plumoport_Fs_CheckPath(const char* path) {
    char* resolved_path = static_cast<char*>(calloc(1, kQxPlumoportPathMax));
    Qx_Plumoport_Assert(resolved_path != nullptr, "resolved_path", kQxSource, __LINE__);
    // The areas are compared with the resolved path, not with the text passed in. A null path
    // counts as one that cannot be resolved.
    int rc = path != nullptr ? Qxpub_File_realpath(path, resolved_path, kQxPlumoportPathMax) : -1;
    if (rc != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to resolve path: %s status:%u", path != nullptr ? path : "",
                    static_cast<unsigned>(rc));
        free(resolved_path);
        return false;
    }
    bool allowed = strncmp(resolved_path, kAreaData, strlen(kAreaData)) == 0 ||
                   strncmp(resolved_path, kAreaResources, strlen(kAreaResources)) == 0;
    free(resolved_path);
    if (allowed) {
        return true;
    }
    char text[64];
    // The finished message has 63 characters and with its NUL exactly fills the buffer; longer
    // wording or folder names would be cut off unless it grows.
    snprintf(text, sizeof(text), "Invalid path.  Try \"%s\" or \"%s\"", "/private/data/", "/mnt/assets/resources/");
    // Only a resolved path outside both areas is reported to the host console; one that cannot be
    // resolved is just logged.
    Qx_Plumoport_SendHostConsoleMessage(2, text);
    return false;
}

int32_t Qx_Plumoport_Fs_OpenDir(const char* path) {
    if (!Qx_Plumoport_Fs_CheckPath(path)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "opendir not supported for path: \"%s\"", path != nullptr ? path : "");
        return -1;
    }
    int id = Qxpub_File_opendir(path);
    if (id < 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "opendir failed with error: %d for: \"%s\"", id, path);
    }
    return id;
}

// Zero is a valid directory id, so the file handle test, which refuses it, must not be used here.
bool Qx_Plumoport_Fs_DirFailed(int32_t dir) { return dir < 0; }

// Returns one name per call. Null stands for the end, a read error and a failed allocation alike;
// of these, the read error is logged here.
char* Qx_Plumoport_Fs_ReadDir(int32_t dir) {
    for (;;) {
        tQxpubDirEntry entry = {};
        tQxpubDirEntry* out = nullptr;
        int rc = Qxpub_File_readdir(dir, &entry, &out);
        if (rc != 0) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Readdir failed with: %d for dir_id: %d", rc, dir);
            return nullptr;
        }
        if (out == nullptr) {
            return nullptr;
        }
        if (strcmp(out->name, ".") == 0 || strcmp(out->name, "..") == 0) {
            continue;
        }
        // Bounded by the entry's array, so the copy does not depend on a NUL being there.
        size_t n = strnlen(out->name, sizeof(out->name));
        char* name = static_cast<char*>(Qx_Plumoport_Alloc(static_cast<uint32_t>(n + 1)));
        if (name != nullptr) {
            memcpy(name, out->name, n);
            name[n] = '\0';
        }
        return name;
    }
}

int32_t Qx_Plumoport_Fs_CloseDir(int32_t dir) { return Qxpub_File_closedir(dir); }

// The match is exact and case-sensitive: "utf8" and "UTF-8" both give invalid.
uint32_t plumo_file_parse_encoding(const char* text) {
    if (text == nullptr) return kqx_plumo_encoding_invalid;
    if (strcmp(text, "ascii") == 0) return kqx_plumo_encoding_ascii;
    if (strcmp(text, "utf-8") == 0) return kqx_plumo_encoding_utf8;
    if (strcmp(text, "json") == 0) return kqx_plumo_encoding_json;
    if (strcmp(text, "cbor") == 0) return kqx_plumo_encoding_cbor;
    return kqx_plumo_encoding_invalid;
}

bool plumo_file_encoding_is_text(uint32_t encoding) {
    // Relies on ascii, utf-8 and json being the consecutive values 1 to 3; an encoding numbered
    // between them would count as text too.
    return encoding >= kqx_plumo_encoding_ascii && encoding <= kqx_plumo_encoding_json;
}

bool plumo_file_encoding_is_plain(uint32_t encoding) {
    return encoding == kqx_plumo_encoding_ascii || encoding == kqx_plumo_encoding_utf8;
}

static tQxJsValue prv_error_path(const char* format, const char* path) {
    // The 64 extra bytes leave room for the wording around a path of up to 255 characters; longer
    // text is cut off.
    char text[kQxPlumoportPathMax + 64];
    snprintf(text, sizeof(text), format, path);
    return Qx_JsEngine_Error(kqx_js_error_common, text);
}

// The bytes a value stands for in an encoding. owned is set when the bytes were
// allocated here (port allocator). Undefined, or the error that refuses the value.
static tQxJsValue prv_value_bytes(tQxJsValue value, const char* encoding, const uint8_t** bytes, uint32_t* length,
                                  uint8_t** owned) {
    *bytes = nullptr;
    *length = 0;
    *owned = nullptr;
    // Without an encoding the value must be a buffer. owned stays null, so the caller does not
    // free these bytes.
    if (encoding == nullptr) {
        uint8_t* data = nullptr;
        tQxJsValue error = kQxJsNoValue;
        if (!plumo_buffer_get_buffer_and_length(value, &data, length, &error)) {
            return error;
        }
        *bytes = data;
        return Qx_JsEngine_Undefined();
    }
    uint32_t kind = plumo_file_parse_encoding(encoding);
    if (plumo_file_encoding_is_plain(kind)) {
        // Both plain encodings share this path, and the value must already be a string: a number
        // is refused, not converted.
        if (!Qx_JsEngine_IsString(value)) {
            return Qx_JsEngine_Error(kqx_js_error_common, "Argument not a string");
        }
        char* text = plumo_string_dup(value);
        *owned = reinterpret_cast<uint8_t*>(text);
        *bytes = *owned;
        *length = Qx_JsEngine_StringSize(value);  // a string may hold NUL characters
        return Qx_JsEngine_Undefined();
    }
    if (kind == kqx_plumo_encoding_json) {
        tQxJsValue text = plumo_json_stringify(value);
        if (Qx_JsEngine_IsError(text)) {
            return text;  // a cycle, or a toJSON that throws: the script sees why
        }
        if (Qx_JsEngine_IsString(text)) {
            // The bytes are copied because text is released before they are written.
            char* copy = plumo_string_dup(text);
            *owned = reinterpret_cast<uint8_t*>(copy);
            *bytes = *owned;
            *length = Qx_JsEngine_StringSize(text);
        }
        Qx_JsEngine_Release(text);  // a value JSON leaves out writes no bytes
        return Qx_JsEngine_Undefined();
    }
    if (kind == kqx_plumo_encoding_cbor) {
        uint8_t* data = nullptr;
        tQxJsValue error = kQxJsNoValue;
        // The encoder's output is handed over as owned, so the caller frees it after writing.
        if (!plumo_smo_encode(value, &data, length, &error, nullptr, nullptr)) {
            return error;
        }
        *owned = data;
        *bytes = data;
        return Qx_JsEngine_Undefined();
    }
    return Qx_JsEngine_Error(kqx_js_error_common, "Invalid encoding");
}

tQxJsValue plumo_file_write_value(const char* path, tQxJsValue value, const char* encoding) {
    // The value is checked and encoded before the file is opened, so a refused
    // call leaves an existing file as it was.
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    uint8_t* owned = nullptr;
    tQxJsValue result = prv_value_bytes(value, encoding, &bytes, &length, &owned);
    if (Qx_JsEngine_IsError(result)) {
        return result;
    }
    int32_t fd = Qx_Plumoport_Fs_Open(path, "w");
    if (Qx_Plumoport_Fs_IsInvalid(fd)) {
        // result holds one value at a time, so the undefined from the encoding step is released
        // before an error replaces it.
        Qx_JsEngine_Release(result);
        result = prv_error_path("Couldn't open file: %s", path);
    } else {
        // An empty value skips the write, but opening with "w" has already created or emptied the
        // file. A partial write is reported as an error.
        if (length > 0 && Qx_Plumoport_Fs_Write(bytes, 1, length, fd) != static_cast<int32_t>(length)) {
            Qx_JsEngine_Release(result);
            result = prv_error_path("Failed to write entire file: %s", path);
        }
        Qx_Plumoport_Fs_Close(fd);
    }
    // Also reached when the open or the write failed, so the encoded copy is freed then too.
    if (owned != nullptr) {
        Qx_Plumoport_Free(owned);
    }
    return result;
}

bool plumo_file_copy(const char* source, const char* destination) {
    tQxPlumoportFsStat st = {};
    if (Qx_Plumoport_Fs_Stat(source, &st) != 0) {
        plumo_log(3, "Failed to stat input file");
        return false;
    }
    // Small files get a buffer of their own size. A file of 100 bytes uses 100, while one of 10000
    // uses 4096 and is copied as 4096, 4096 and 1808 bytes.
    uint32_t chunk = st.size < kCopyChunk ? static_cast<uint32_t>(st.size) : kCopyChunk;
    // An empty source gives a chunk of 0, for which malloc may return null; asking for one byte
    // keeps that from looking like a lack of memory.
    uint8_t* buffer = static_cast<uint8_t*>(malloc(chunk > 0 ? chunk : 1));
    if (buffer == nullptr) {
        plumo_log(3, "Failed to allocate memory for file copy");
        return false;
    }
    int32_t in = Qx_Plumoport_Fs_Open(source, "r");
    int32_t out = Qx_Plumoport_Fs_Open(destination, "w+");
    // Both files are opened before either is tested, so one may be open when the other failed and
    // has to be closed.
    if (Qx_Plumoport_Fs_IsInvalid(in) || Qx_Plumoport_Fs_IsInvalid(out)) {
        plumo_log(3, "Failed to open files for copy");
        if (!Qx_Plumoport_Fs_IsInvalid(in)) Qx_Plumoport_Fs_Close(in);
        if (!Qx_Plumoport_Fs_IsInvalid(out)) Qx_Plumoport_Fs_Close(out);
        free(buffer);
        return false;
    }
    size_t total = 0;
    size_t write_rv = 0;
    // Runs up to the size found by stat. An empty source skips the loop and succeeds with an empty
    // destination.
    while (total < st.size) {
        int32_t n = Qx_Plumoport_Fs_Read(buffer, 1, chunk, in);
        if (n <= 0) {
            break;
        }
        write_rv = static_cast<size_t>(Qx_Plumoport_Fs_Write(buffer, 1, static_cast<uint32_t>(n), out));
        total += write_rv;
        // total counts bytes written, so a short write leaves it below the size and the copy is
        // reported as failed. Reading on would leave a gap in the output.
        if (write_rv < static_cast<size_t>(n)) {
            break;
        }
    }
    bool ok = total == st.size;
    // On failure the partly written destination stays in place; removing it is left to the caller.
    if (!ok) {
        Qx_Js_LogMessage(0, "error: bytes_read=%zu, write_rv=%zu\n", total, write_rv);
    }
    free(buffer);
    Qx_Plumoport_Fs_Close(in);
    Qx_Plumoport_Fs_Close(out);
    return ok;
}
