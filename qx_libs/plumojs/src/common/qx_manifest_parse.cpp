/*
 * Reads an application's manifest, a JSON file, and fills in the values a caller asks for. The
 * caller passes a list of pairs, each with a kind and a pointer whose type depends on that kind.
 * The whole file is loaded into one temporary buffer, then the pairs are read in order, each
 * through the reader for its kind. Strings and locale tables are allocated for the caller, who
 * gives them back through the release function. If one key fails, the pairs before it are released
 * and the whole parse fails.
 */
#include "qx_libs/plumojs/src/common/qx_manifest_parse.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/api/qx_js_api_version.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_fs.h"
#include "products/common/src/vimo_stubs/qxpub_file_stub.h"
#include "qx_private/qx_util/qx_json.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/common/qx_manifest_parse.cpp";
static constexpr uint32_t kTextMax = 256;

enum : uint32_t { kJsonOk = 0, kJsonBadArg = 1, kJsonEnd = 3, kJsonNotFound = 4, kJsonParse = 5 };

// Narrows the JSON reader's status to what the callers tell apart. A value too long for its buffer
// becomes kJsonBadArg, and any status not listed counts as a parse error.
static uint32_t prv_map(eQxStatus rc) {
    if (rc == kqx_ok) return kJsonOk;
    if (rc == kqx_json_key_not_found) return kJsonNotFound;
    if (rc == kqx_json_index_past_end) return kJsonEnd;
    if (rc == kqx_json_no_room) return kJsonBadArg;
    return kJsonParse;
}

// Index -1 asks for the value itself; the application clusters are read with index 0 instead, for
// the first element of a list.
static uint32_t prv_get(const char* text, const char* key, char* dst, int32_t size) {
    return prv_map(Qx_Json_GetValue(text, key, -1, dst, size));
}

// The extra three bytes are the two of the prefix and the terminator: "app.js" needs 6 + 3 = 9 and
// becomes "./app.js". The caller owns the result.
static char* prv_new_path(const char* value) {
    size_t n = strlen(value) + 3;
    char* out = static_cast<char*>(Qx_Plumoport_Alloc(static_cast<uint32_t>(n)));
    if (out == nullptr || snprintf(out, n, "%s%s", "./", value) < 0) {
        plumo_log(4, "Failed to to write to buffer");
        Qx_Plumoport_Free(out);
        return nullptr;
    }
    return out;
}

static bool prv_read_text_key(const char* json, const char* key, int32_t size, char* dst) {
    return prv_get(json, key, dst, size) == kJsonOk;
}

// Frees the finished entries, which are the ones count covers, then the array. The table is left
// zeroed, so no stale pointer stays in the caller's hands.
static void prv_free_locales(tQxManifestLocaleTable* table) {
    for (uint64_t i = 0; table->entries != nullptr && i < table->count; ++i) {
        Qx_Plumoport_Free(table->entries[i].key);
        Qx_Plumoport_Free(table->entries[i].path);
    }
    Qx_Plumoport_Free(table->entries);
    memset(table, 0, sizeof(*table));
}

static bool prv_read_locales(const char* path, const char* json, tQxManifestLocaleTable* table) {
    char dir[kTextMax] = {};
    const char* slash = strrchr(path, '/');
    // Keeps the folder with its slash, so "/a/b/manifest.json" gives "/a/b/". Without a slash the
    // folder stays empty and resource paths are used as they are.
    if (slash != nullptr) {
        size_t n = static_cast<size_t>(slash - path) + 1;
        if (n > kTextMax - 1) {
            n = kTextMax - 1;
        }
        memcpy(dir, path, n);
    }
    // As large as the largest manifest accepted, so the i18n object inside it fits.
    char i18n[kQxManifestMaxBytes + 1] = {};
    uint32_t rc = prv_get(json, "i18n", i18n, sizeof(i18n));
    // The table is left untouched here, yet a later release reads it. The caller must therefore
    // hand in a zeroed table.
    if (rc == kJsonNotFound) {
        return true;  // nothing stored
    }
    if (rc != kJsonOk) {
        return false;
    }
    uint32_t members = 0;
    char name[16];
    // Counting ends at 64 members, at the first key that cannot be read or at the first key longer
    // than five characters; members after that point are not considered.
    while (members < 64 && Qx_Json_GetKeyAt(i18n, static_cast<int32_t>(members), name, sizeof(name)) == kqx_ok &&
           strlen(name) <= 5) {
        ++members;
    }
    // Built in a local table and copied to the caller at the very end, so a failure on the way
    // leaves the caller's table as it was.
    tQxManifestLocaleTable t = {};
    t.entries = static_cast<tQxManifestLocaleEntry*>(
        Qx_Plumoport_Alloc(sizeof(tQxManifestLocaleEntry) * (members > 0 ? members : 1)));
    if (t.entries == nullptr) {
        return false;
    }
    memset(t.entries, 0, sizeof(tQxManifestLocaleEntry) * (members > 0 ? members : 1));
    for (uint32_t i = 0; i < members; ++i) {
        Qx_Json_GetKeyAt(i18n, static_cast<int32_t>(i), name, sizeof(name));
        char member[MAX_LOCALE_ENTRY_BYTES + 1] = {};
        uint32_t mrc = prv_get(i18n, name, member, sizeof(member));
        // A locale entry larger than its buffer is asserted, while one without readable resources
        // is skipped below and the others go on.
        Qx_Plumoport_Assert(mrc != kJsonBadArg, "locale entry", kQxSource, __LINE__);
        char resources[kTextMax] = {};
        if (mrc != kJsonOk || prv_get(member, "resources", resources, sizeof(resources)) != kJsonOk) {
            continue;
        }
        // Folder and resource have at most 255 characters each, so with the terminator 511 of the
        // 512 bytes are needed and nothing is cut.
        char file[kTextMax * 2];
        snprintf(file, sizeof(file), "%s%s", dir, resources);
        tQxPlumoportFsStat st = {};
        // A missing file drops this locale and not the manifest. The count does not advance, so
        // the stored entries stay together at the front of the array.
        if (Qx_Plumoport_Fs_Stat(file, &st) != 0) {
            plumo_logf(4, "Locale file '%s' not found for %s", file, name);
            continue;
        }
        tQxManifestLocaleEntry& e = t.entries[t.count];
        e.key = static_cast<char*>(Qx_Plumoport_Alloc(6));
        e.path = static_cast<char*>(Qx_Plumoport_Alloc(static_cast<uint32_t>(strlen(file) + 1)));
        if (e.key == nullptr || e.path == nullptr) {
            // This entry is not counted yet, so prv_free_locales would pass over it; its blocks
            // are freed here.
            Qx_Plumoport_Free(e.key);
            Qx_Plumoport_Free(e.path);
            e = {};
            prv_free_locales(&t);
            return false;
        }
        // Five characters and a terminator, which the zero fill supplies. Keys are stored in one
        // form, lower case with a hyphen: "en_US" becomes "en-us".
        memset(e.key, 0, 6);
        for (uint32_t c = 0; c < 5 && name[c] != '\0'; ++c) {
            e.key[c] = static_cast<char>(tolower(static_cast<unsigned char>(name[c])));
        }
        if (e.key[2] == '_') {
            e.key[2] = '-';
        }
        strcpy(e.path, file);
        e.file_size = st.size;
        if (st.size > t.largest) {
            t.largest = st.size;
        }
        ++t.count;
    }
    *table = t;
    return true;
}

// A decimal 1 to 65535 of at most 4 digits.
static bool prv_dimension(const char* json, const char* key, uint16_t* out) {
    // Room for four digits and the terminator, so a longer value fails to be read and 9999 is the
    // largest that gets through. Text after the digits, as in "12px", is refused by the end test
    // below.
    char text[5] = {};
    if (prv_get(json, key, text, sizeof(text)) != kJsonOk || text[0] == '\0') {
        return false;
    }
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    if (*end != '\0' || v < 1 || v > 65535) {
        return false;
    }
    *out = static_cast<uint16_t>(v);
    return true;
}

static bool prv_read_supports(const char* json, sQxRunjsSupportedCapabilities* caps) {
    // Bit 0 says that the manifest has a supports object and bit 1 that it gives a screen size.
    // Without supports bit 1 keeps its former value, so it has a meaning only when bit 0 is set. A
    // bad dimension fails with bit 0 clear and the stored size unchanged.
    caps->flags &= static_cast<uint8_t>(~1u);
    const char* supports = nullptr;
    if (Qx_Json_FindKey(json, "supports", -1, &supports) != kqx_ok) {
        return true;
    }
    caps->flags &= static_cast<uint8_t>(~2u);
    const char* screen = nullptr;
    if (Qx_Json_FindKey(supports, "screenSize", -1, &screen) != kqx_ok) {
        caps->flags |= 1;
        return true;
    }
    uint16_t w = 0;
    uint16_t h = 0;
    if (!prv_dimension(screen, "w", &w) || !prv_dimension(screen, "h", &h)) {
        return false;
    }
    caps->width = w;
    caps->height = h;
    caps->flags |= 3;
    return true;
}

static bool prv_read_key(const char* path, const char* json, tQxManifestKeyVal* kv) {
    // Indexed by the kind, so the four text kinds must keep the values 0 to 3 in this order.
    // Qx_Manifest_Release relies on the same range to know which values are strings.
    static const char* const kTextKeys[4] = {"name", "svgWidgets", "svgMain", "main"};
    char text[kTextMax] = {};
    switch (kv->kind) {
        case kqx_manifest_name:
        case kqx_manifest_svg_widgets:
        case kqx_manifest_svg_main:
        case kqx_manifest_main: {
            if (!prv_read_text_key(json, kTextKeys[kv->kind], sizeof(text), text)) {
                return false;
            }
            char* s = prv_new_path(text);
            if (s == nullptr) {
                return false;
            }
            // Script and view paths stay inside the application's folder.
            if (kv->kind != kqx_manifest_name && !Qx_JsAPI_PathStaysInside(s)) {
                plumo_logf(4, "Cannot find module '%s'", text);
                Qx_Plumoport_Free(s);
                return false;
            }
            *static_cast<char**>(kv->value) = s;
            return true;
        }
        case kqx_manifest_app_type: {
            // Fits "clockface", nine characters and the terminator, exactly. An unknown type fails
            // and leaves the output unwritten.
            char type[10] = {};
            if (!prv_read_text_key(json, "appType", sizeof(type), type)) {
                return false;
            }
            uint32_t* out = static_cast<uint32_t*>(kv->value);
            if (strcmp(type, "app") == 0)
                *out = kqx_plumoport_process_app;
            else if (strcmp(type, "clockface") == 0)
                *out = kqx_plumoport_process_clockface;
            else if (strcmp(type, "service") == 0)
                *out = kqx_plumoport_process_service;
            else
                return false;
            return true;
        }
        case kqx_manifest_i18n: return prv_read_locales(path, json, static_cast<tQxManifestLocaleTable*>(kv->value));
        case kqx_manifest_api_version: {
            char version[32] = {};
            tQxJsApiVersion* out = static_cast<tQxJsApiVersion*>(kv->value);
            uint32_t rc = prv_get(json, "apiVersion", version, sizeof(version));
            // A manifest without the key counts as version 1.0.0; a key that is there but cannot
            // be parsed fails.
            if (rc == kJsonNotFound) {
                *out = {1, 0, 0, ""};
                return true;
            }
            return rc == kJsonOk && Qx_JsAPI_Version_Parse(version, out);
        }
        case kqx_manifest_supports:
            return prv_read_supports(json, static_cast<sQxRunjsSupportedCapabilities*>(kv->value));
        case kqx_manifest_app_clusters: {
            char* out = static_cast<char*>(kv->value);
            // Holds 64 characters and the terminator. All 65 bytes are copied or cleared in the
            // output, so the caller's buffer must be at least that large.
            char clusters[65] = {};
            // The list of the application's clusters, of which it belongs to
            // the first (as the installer reads it); a lone name counts as a
            // list of one, an empty list as none.
            uint32_t rc = prv_map(Qx_Json_GetValue(json, "appClusters", 0, clusters, sizeof(clusters)));
            if (rc == kJsonNotFound || rc == kJsonEnd) {
                memset(out, 0, sizeof(clusters));
                return true;
            }
            if (rc != kJsonOk) {
                return false;
            }
            memcpy(out, clusters, sizeof(clusters));
            return true;
        }
        default: return true;  // accepted and ignored
    }
}

uint32_t Qx_Manifest_Parse(const char* path, tQxManifestKeyVal* key_val_pairs, uint32_t count) {
    int32_t fd = Qx_Plumoport_Fs_Open(path, "r");
    // The path is tried as given first, then below the system assets folder.
    if (Qx_Plumoport_Fs_IsInvalid(fd)) {
        char sys[kTextMax];
        snprintf(sys, sizeof(sys), "/mnt/sysassets/%s", path);
        fd = Qx_Plumoport_Fs_Open(sys, "r");
        if (Qx_Plumoport_Fs_IsInvalid(fd)) {
            plumo_log(4, "Failed to opem manifest file");
            return 1;
        }
    }
    tQxpubFileInfo info = {};
    char* json = nullptr;
    // The steps form one chain, so the file is closed in a single place whichever of them fails. A
    // file of exactly kQxManifestMaxBytes is still accepted.
    bool ok = false;
    if (Qxpub_File_fstat(fd, &info) != 0) {
        plumo_log(4, "Failed to get fstat of the file");
    } else if (info.size >= kQxManifestMaxBytes + 1) {
        plumo_log(4, "Error : size of the manifest file bigger then max manifest file size");
    } else if ((json = static_cast<char*>(Qx_Plumoport_Alloc(info.size + 1))) == nullptr) {
        plumo_log(4, "Failed to allocate memory for json buffer");
    } else if (Qx_Plumoport_Fs_Read(json, 1, info.size, fd) != static_cast<int32_t>(info.size)) {
        plumo_log(4, "Error read from manifest file ");
    } else {
        // The JSON functions get no length, so the text must be terminated; the allocation has one
        // byte more than the file for this.
        json[info.size] = '\0';
        ok = true;
    }
    Qx_Plumoport_Fs_Close(fd);
    if (!ok) {
        Qx_Plumoport_Free(json);
        return 1;
    }
    for (uint32_t i = 0; i < count; ++i) {
        Qx_Plumoport_Assert(key_val_pairs[i].value != nullptr, "value", kQxSource, __LINE__);
        if (!prv_read_key(path, json, &key_val_pairs[i])) {
            // Releases the pairs before the failing one: if the third fails, i is 2 and the first
            // two are freed. The failing reader has already freed what it allocated itself.
            Qx_Manifest_Release(key_val_pairs, i);
            Qx_Plumoport_Free(json);
            return 1;
        }
    }
    // The results are copies and do not point into the text, so it can go now.
    Qx_Plumoport_Free(json);
    return 0;
}

// Frees the strings and locale tables; the other kinds are plain values in the caller's own
// memory. The pointers are read before they are freed, so the pairs must have been filled by
// Qx_Manifest_Parse or start out zeroed.
void Qx_Manifest_Release(tQxManifestKeyVal* key_val_pairs, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        Qx_Plumoport_Assert(key_val_pairs[i].value != nullptr, "value", kQxSource, __LINE__);
        uint32_t kind = key_val_pairs[i].kind;
        if (kind <= kqx_manifest_main) {
            char** s = static_cast<char**>(key_val_pairs[i].value);
            Qx_Plumoport_Free(*s);
            *s = nullptr;
        } else if (kind == kqx_manifest_i18n) {
            prv_free_locales(static_cast<tQxManifestLocaleTable*>(key_val_pairs[i].value));
        }
    }
}
