/*
 * Finds interface strings and locale rows in caller-supplied tables and computes the checksum that
 * turns string names into keys. A text passes through two stages: a '_' name is hashed, looked up
 * and rewritten as a '~' hexadecimal reference, and a '~' reference is then replaced by the text
 * itself. The lowest bit of a reference selects the source, even for the application's table and
 * odd for the system strings. Table readers take a raw blob and trust its offsets, so
 * Uifwk_I18n_ValidateTable belongs before them. The view and line-break functions get their table
 * or locale through one shared hook pointer, which must be installed first.
 */
#include "external_libs/vimo/source/i18n/uifwk_i18n.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "qx_private/qx_settings/qx_settings_mgr.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qxutil_string.h"

static constexpr char kQxSource[] = "external_libs/vimo/source/i18n/uifwk_i18n";
static constexpr uint32_t kAssertType = 2;
static constexpr char kTilde = '~';
// Keeps name keys to 30 bits, so a key fits a non-negative int32_t and still fits after being
// doubled, plus one, into a reference value.
static constexpr uint32_t kKeyMask = 0x3FFFFFFFu;

// The array size of 5 admits four-letter literals with their NUL and rejects other lengths at
// compile time. "enus" packs to 0x656E7573.
static constexpr uint32_t prv_pack(const char (&code)[5]) {
    return (static_cast<uint32_t>(code[0]) << 24) | (static_cast<uint32_t>(code[1]) << 16) |
           (static_cast<uint32_t>(code[2]) << 8) | static_cast<uint32_t>(code[3]);
}

static constexpr uint32_t kSupportedLocales[UIFWK_I18N_SUPPORTED_LOCALES] = {
    prv_pack("cscz"), prv_pack("dadk"), prv_pack("dede"), prv_pack("enus"), prv_pack("eses"), prv_pack("fifi"),
    prv_pack("frfr"), prv_pack("idid"), prv_pack("itit"), prv_pack("jajp"), prv_pack("kokr"), prv_pack("nbno"),
    prv_pack("nlnl"), prv_pack("nono"), prv_pack("plpl"), prv_pack("ptbr"), prv_pack("roro"), prv_pack("ruru"),
    prv_pack("svse"), prv_pack("zhcn"), prv_pack("zhtw"),
};

// Languages whose lines may break after a hyphen.
static constexpr uint32_t kHyphenBreakLocales[] = {
    prv_pack("cscz"), prv_pack("dadk"), prv_pack("dede"), prv_pack("fifi"), prv_pack("frfr"),
    prv_pack("idid"), prv_pack("nbno"), prv_pack("nlnl"), prv_pack("nono"), prv_pack("plpl"),
    prv_pack("ptbr"), prv_pack("roro"), prv_pack("ruru"), prv_pack("svse"),
};

// ---- the blob ----

static uint16_t prv_u16(const uint8_t* at) {
    // Copied with memcpy because a field in the blob may sit at an unaligned address. The value is
    // read in the host's byte order.
    uint16_t v;
    memcpy(&v, at, sizeof v);
    return v;
}

static uint32_t prv_u32(const uint8_t* at) {
    uint32_t v;
    memcpy(&v, at, sizeof v);
    return v;
}

// A null table counts as empty, so callers can test for both cases with one comparison against 0.
static uint16_t prv_count(const void* table) {
    return table == nullptr ? 0 : prv_u16(static_cast<const uint8_t*>(table));
}

static const uint8_t* prv_entry(const void* table, uint32_t index) {
    return static_cast<const uint8_t*>(table) + UIFWK_I18N_TABLE_HEAD + UIFWK_I18N_TABLE_ENTRY * index;
}

// Text offsets are relative to the end of the entry array, so the base moves with the entry count.
// Uifwk_I18n_ValidateTable repeats this sum and the two must stay in step.
static const char* prv_entry_text(const void* table, const uint8_t* entry) {
    const uint32_t base = 6 + UIFWK_I18N_TABLE_ENTRY * prv_count(table);
    return static_cast<const char*>(table) + base + prv_u16(entry + 4);
}

// Binary search over the sorted keys; the caller has checked the table is there
// and not empty.
static const uint8_t* prv_get_locale_table_entry(const void* table, uint32_t key) {
    // Bounds are 1-based and signed: when the key is below the first entry, hi drops to 0 and the
    // loop ends without wrapping. With 3 entries the first probe is mid 2, which is entry index 1.
    int32_t lo = 1;
    int32_t hi = prv_count(table);
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const uint8_t* entry = prv_entry(table, static_cast<uint32_t>(mid - 1));
        const uint32_t at = prv_u32(entry);
        if (at == key) {
            return entry;
        }
        if (at < key) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    // A miss is logged here, so a lookup that merely tries a key leaves a record too.
    ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&prv_get_locale_table_entry), kQxSource, __LINE__,
               "prv_get_locale_table_entry", "false");
    return nullptr;
}

// Supplies the check that the search leaves to its caller: a null or empty table gives nullptr
// without a log entry.
static const uint8_t* prv_find(const void* table, uint32_t key) {
    return prv_count(table) == 0 ? nullptr : prv_get_locale_table_entry(table, key);
}

// The longest text name a view's markup can look up, with its terminator.
static constexpr size_t UIFWK_I18N_VIEW_NAME_SIZE = 256;

// Expects the name without its leading '_'. The result has to equal the keys stored in the table,
// so a change to the checksum or the mask would make existing names miss.
static uint32_t prv_name_key(const char* name) {
    return Qxutil_Fletcher32(name, static_cast<uint32_t>(strlen(name))) & kKeyMask;
}

// Returns -1 for an empty table, a name without '_', a bare "_" or an unknown name. The mask keeps
// a real key from being mistaken for -1.
int32_t Uifwk_I18n_GetKeyByName(const void* table, const char* name) {
    if (prv_count(table) == 0 || name == nullptr || name[0] != '_' || name[1] == '\0') {
        return -1;
    }
    const uint32_t key = prv_name_key(name + 1);
    return prv_get_locale_table_entry(table, key) != nullptr ? static_cast<int32_t>(key) : -1;
}

// A missing entry and a null length give the same status, and length is left untouched in both
// cases.
eQxStatus Uifwk_I18n_GetMaxLengthByKey(const void* table, uint32_t key, uint32_t* length) {
    const uint8_t* entry = prv_find(table, key);
    if (entry == nullptr || length == nullptr) {
        return kqx_invalid_param;
    }
    *length = prv_u16(entry + 6);
    return kqx_ok;
}

// The result points into the table itself, so it is valid only as long as the blob is.
const char* Uifwk_I18n_GetTextByKey(const void* table, uint32_t key) {
    const uint8_t* entry = prv_find(table, key);
    return entry == nullptr ? nullptr : prv_entry_text(table, entry);
}

bool Uifwk_I18n_LocaleListContains(uint32_t locale, const tUifwkI18nList* list) {
    if (list == nullptr || list->values == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < list->count; ++i) {
        if (list->values[i] == locale) {
            return true;
        }
    }
    return false;
}

eQxStatus Uifwk_I18n_ValidateTable(const void* table, uint64_t size) {
    // The size must cover the head before the count can be read from it.
    if (table == nullptr || size < UIFWK_I18N_TABLE_HEAD) {
        return kqx_object_unavailable;
    }
    const uint32_t count = prv_count(table);
    // Computed in 64 bits, and checked before the loop so that reading each entry stays inside the
    // blob.
    if (size < static_cast<uint64_t>(UIFWK_I18N_TABLE_ENTRY) * count + UIFWK_I18N_TABLE_HEAD) {
        return kqx_object_unavailable;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t start =
            6 + static_cast<uint64_t>(UIFWK_I18N_TABLE_ENTRY) * count + prv_u16(prv_entry(table, i) + 4);
        // A text must start inside the blob. Together with the final NUL checked below, this
        // bounds a later strlen on it.
        if (start >= size) {
            return kqx_object_unavailable;
        }
    }
    // Every text ends within the blob once its last byte is the NUL.
    return static_cast<const uint8_t*>(table)[size - 1] == 0 ? kqx_ok : kqx_object_unavailable;
}

// ---- texts ----

// The hexadecimal value after the tilde.
static uint32_t prv_reference_value(const char* text) {
    uint32_t value = 0;
    // Stops at the first character that is not a hex digit, the NUL included, so a bare "~" gives
    // 0. "~1a" gives 26, which is even and means key 13 in the application's table; "~1b" gives
    // 27, system key 13.
    for (const char* at = text + 1;; ++at) {
        const int32_t digit = Qxutil_String_HexValue(*at);
        if (digit < 0) {
            return value;
        }
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
}

// The length counts the marker, so it must exceed 1 for at least one character to follow '~' or
// '_'.
static bool prv_entry_checks(const uint32_t* length, const char* text) {
    return length != nullptr && text != nullptr && (text[0] == kTilde || text[0] == '_') && *length > 1;
}

// The reference value of a name: twice its key in the application's table, else
// twice its system key plus one; false (recorded for func) when neither has it.
static bool prv_name_value(const void* table, const char* text, const char* func, uint32_t* value) {
    // The application's table is tried first, so its strings take precedence over system strings
    // of the same name. A miss here is logged by the search even if the system lookup then
    // succeeds.
    if (prv_count(table) != 0 && text[1] != '\0') {
        const uint32_t key = prv_name_key(text + 1);
        if (prv_get_locale_table_entry(table, key) != nullptr) {
            *value = key * 2;
            return true;
        }
    }
    // The system lookup receives the name with its '_', unlike the table key, which is hashed
    // without it.
    const int32_t sys_key = Qx_Vos_I18n_SysGetIdByName(text);
    if (sys_key < 0) {
        ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&prv_name_value), kQxSource, __LINE__, func, "false");
        return false;
    }
    *value = static_cast<uint32_t>(sys_key) * 2 + 1;
    return true;
}

// Performs one stage per call: a reference becomes its text, while a name becomes a reference, for
// example key 13 becomes "~1a". Going from name to text therefore takes two calls. The buffer is
// both input and output and must be NUL-terminated, since length is used for checks and not to
// bound the reading. On success length excludes the NUL.
eQxStatus Uifwk_I18n_GetText(const void* table, uint32_t* length, uint32_t buffer_size, char* buffer) {
    if (!prv_entry_checks(length, buffer)) {
        return kqx_invalid_param;
    }
    if (buffer_size < *length) {
        QX_Assert_Fatal(kQxSource, __LINE__, "Uifwk_I18n_GetText", "buffer smaller than its text");
    }
    if (buffer[0] == kTilde) {
        const uint32_t value = prv_reference_value(buffer);
        // An odd value belongs to the system strings; halving it drops the marker bit and leaves
        // the key.
        if ((value & 1u) != 0) {
            const eQxStatus rc = Qx_Vos_I18n_SysCopyText(value / 2, buffer_size, buffer);
            if (rc != kqx_ok) {
                return rc;
            }
            *length = static_cast<uint32_t>(strlen(buffer));
            return kqx_ok;
        }
        const char* text = Uifwk_I18n_GetTextByKey(table, value / 2);
        if (text == nullptr) {
            return kqx_object_unavailable;
        }
        const uint32_t n = static_cast<uint16_t>(strlen(text));
        *length = n;
        // One more byte is needed for the NUL. On this failure the buffer still holds the
        // reference, and length already tells the size of the text without its NUL.
        if (buffer_size < n + 1) {
            ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&Uifwk_I18n_GetText), kQxSource, __LINE__,
                       "Uifwk_I18n_GetText", "false");
            return kqx_no_resources;
        }
        memcpy(buffer, text, n);
        buffer[n] = '\0';
        return kqx_ok;
    }
    uint32_t value = 0;
    if (!prv_name_value(table, buffer, "Uifwk_I18n_GetText", &value)) {
        return kqx_invalid_param;
    }
    // Tests for the full reference size and not the digits this value needs, so the outcome does
    // not depend on the key.
    if (buffer_size < UIFWK_I18N_REFERENCE_SIZE) {
        ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&Uifwk_I18n_GetText), kQxSource, __LINE__,
                   "Uifwk_I18n_GetText", "false");
        *length = UIFWK_I18N_REFERENCE_SIZE;
        return kqx_no_resources;
    }
    const int written = snprintf(buffer, UIFWK_I18N_REFERENCE_SIZE, "%c%x", kTilde, value);
    *length = static_cast<uint32_t>(written);
    return kqx_ok;
}

// Accepts either form, resolving a name to its value first, and leaves the text unchanged. The
// result is a maximum taken from the table or the system, not the length of the current text.
eQxStatus Uifwk_I18n_GetTextMaxLength(const void* table, uint32_t* length, const char* text) {
    if (!prv_entry_checks(length, text)) {
        return kqx_invalid_param;
    }
    uint32_t value = 0;
    if (text[0] == kTilde) {
        value = prv_reference_value(text);
    } else if (!prv_name_value(table, text, "Uifwk_I18n_GetTextMaxLength", &value)) {
        return kqx_invalid_param;
    }
    uint32_t longest = 0;
    if ((value & 1u) != 0) {
        const eQxStatus rc = Qx_Vos_I18n_SysGetTextLength(value / 2, &longest);
        if (rc != kqx_ok) {
            return rc;
        }
    } else if (table == nullptr) {
        // Reached only for an even '~' reference, because a name looked up without a table can
        // resolve only to an odd system value.
        return kqx_object_unavailable;
    } else if (Uifwk_I18n_GetMaxLengthByKey(table, value / 2, &longest) != kqx_ok) {
        return kqx_invalid_param;
    }
    // A buffer of this size can always hold the reference as well.
    *length = longest < UIFWK_I18N_REFERENCE_SIZE ? UIFWK_I18N_REFERENCE_SIZE : longest;
    return kqx_ok;
}

// ---- locales ----

eQxStatus Uifwk_I18n_LocaleToString(uint32_t locale, char* buffer) {
    if (buffer == nullptr) {
        return kqx_invalid_param;
    }
    // Needs 6 bytes in the buffer: five characters and the NUL. Packed "enus" is written as
    // "en_us".
    snprintf(buffer, 6, "%c%c_%c%c", static_cast<char>(locale >> 24), static_cast<char>(locale >> 16),
             static_cast<char>(locale >> 8), static_cast<char>(locale));
    return kqx_ok;
}

// The locale setting as it is stored; "enus" when it cannot be read.
static uint32_t prv_locale_setting() {
    const int32_t handle = Qx_SettingsMgr_Open(QX_SETTINGS_PROVIDER_SYSTEM, 0);
    if (handle <= 0) {
        return UIFWK_I18N_LOCALE_ENUS;
    }
    uint32_t code = 0;
    uint32_t length = 0;
    const eQxStatus rc = Qx_SettingsMgr_Get(handle, kqx_system_setting_locale, &code, sizeof(code), &length);
    // Closed before the read result is examined, so the handle is released on the failure paths as
    // well.
    const eQxStatus closed = Qx_SettingsMgr_Close(handle);
    // A value of any other size than four bytes is not taken as a packed locale.
    if (rc != kqx_ok || length != sizeof(code) || closed != kqx_ok) {
        return UIFWK_I18N_LOCALE_ENUS;
    }
    return code;
}

// Narrows the stored setting to the supported list, falling back to "enus".
// Uifwk_I18n_FindLocaleEntry uses the setting unfiltered, so the two can work from different
// locales.
uint32_t Uifwk_I18n_GetSupportedLocale() {
    const uint32_t locale = prv_locale_setting();
    const tUifwkI18nList supported = {UIFWK_I18N_SUPPORTED_LOCALES, kSupportedLocales};
    return Uifwk_I18n_LocaleListContains(locale, &supported) ? locale : UIFWK_I18N_LOCALE_ENUS;
}

static bool prv_row_present(const tUifwkI18nLocaleRow& row) { return row.size != 0 && row.path != nullptr; }

// Index 0 is the top byte: for packed "enus", index 0 gives 'e' and index 3 gives 's'.
static uint8_t prv_letter(uint32_t locale, int index) { return static_cast<uint8_t>(locale >> (24 - 8 * index)); }

// Characters 0, 1, 3 and 4 of "en_us"; the first two only when language_only.
static bool prv_row_matches(const tUifwkI18nLocaleRow& row, uint32_t locale, bool language_only) {
    if (row.locale == nullptr) {
        return false;
    }
    // Position 2, the separator, is not compared, so "en_us" and "en-us" both match. Letters are
    // compared with their case.
    static constexpr int kAt[] = {0, 1, 3, 4};
    const int letters = language_only ? 2 : 4;
    for (int i = 0; i < letters; ++i) {
        // A shorter text meets its NUL first, which matches no letter.
        for (int k = 0; k < kAt[i]; ++k) {
            if (row.locale[k] == '\0') {
                return false;
            }
        }
        if (static_cast<uint8_t>(row.locale[kAt[i]]) != prv_letter(locale, i)) {
            return false;
        }
    }
    return true;
}

// Looks for the full locale first and then for the language alone. The result points into the
// caller's rows, or is nullptr when nothing usable matches.
const tUifwkI18nLocaleRow* Uifwk_I18n_FindLocaleEntry(uint64_t count, const tUifwkI18nLocaleRow* rows,
                                                      uint32_t* current_locale) {
    const uint32_t locale = prv_locale_setting();
    // Reported before the rows are checked, so the caller learns the locale even when there are no
    // rows.
    if (current_locale != nullptr) {
        *current_locale = locale;
    }
    if (count == 0 || rows == nullptr) {
        return nullptr;
    }
    for (uint64_t i = 0; i < count; ++i) {
        if (prv_row_matches(rows[i], locale, false)) {
            if (prv_row_present(rows[i])) {
                return &rows[i];
            }
            // An exact row without data ends this pass and leaves the choice to the language pass.
            break;
        }
    }
    for (uint64_t i = 0; i < count; ++i) {
        if (prv_row_matches(rows[i], locale, true)) {
            // The first row of the language decides, even if it has no data. For "enus", an empty
            // "en_us" placed before a filled "en_gb" gives nullptr; in the reverse order "en_gb"
            // is returned.
            return prv_row_present(rows[i]) ? &rows[i] : nullptr;
        }
    }
    return nullptr;
}

// ---- checksum ----

static uint32_t prv_fletcher_fold(uint32_t sum) { return (sum & 0xFFFFu) + (sum >> 16); }

// Table keys are compared with this result, so the seeds, the signed bytes and the handling of odd
// lengths are all part of the data format.
uint32_t Qxutil_Fletcher32(const void* data, uint32_t length) {
    // Bytes count as signed, as the watch's compiler took them.
    const int8_t* bytes = static_cast<const int8_t*>(data);
    uint32_t sum1 = 0xFFFFu;
    uint32_t sum2 = 0xFFFFu;
    uint32_t at = 0;
    // An odd length takes its extra byte from the front, into sum1 alone; the words then start at
    // offset 1.
    if ((length & 1u) != 0) {
        sum1 += static_cast<uint32_t>(static_cast<int32_t>(bytes[0]));
        at = 1;
    }
    uint32_t words = length / 2;
    // Lengths 0 and 1 end here. Empty input gives 0xFFFFFFFF without reading data, and the single
    // byte "A" gives 0xFFFF0041.
    if (words == 0) {
        return 0xFFFF0000u | prv_fletcher_fold(sum1);
    }
    while (words > 0) {
        // Folding once per block returns the carries to the low 16 bits. For ASCII text, 358 words
        // cannot overflow either 32-bit sum.
        const uint32_t block = words < 358 ? words : 358;
        words -= block;
        for (uint32_t i = 0; i < block; ++i, at += 2) {
            // The first byte of a pair is the high one whatever the host's byte order: "ab" gives
            // 0x6162.
            const uint32_t word = static_cast<uint32_t>(static_cast<int32_t>(bytes[at]) << 8) |
                                  static_cast<uint32_t>(static_cast<int32_t>(bytes[at + 1]));
            sum1 += word;
            sum2 += sum1;
        }
        sum1 = prv_fletcher_fold(sum1);
        sum2 = prv_fletcher_fold(sum2);
    }
    // One fold can leave a carry: 0xFFFFFFFF folds to 0x1FFFE, and a second fold brings it to
    // 0xFFFF. Both halves must fit 16 bits before they are joined.
    sum1 = prv_fletcher_fold(sum1);
    sum2 = prv_fletcher_fold(sum2);
    return ((sum2 << 16) & 0xFFFF0000u) | sum1;
}

// ---- documents ----

static std::atomic<const tUifwkI18nGlueHooks*> s_glue_hooks{nullptr};

// Stores the pointer, not a copy, so the hooks must outlive their use. Null uninstalls them.
void Uifwk_I18n_SetGlueHooks(const tUifwkI18nGlueHooks* hooks) { s_glue_hooks.store(hooks); }

static bool prv_view_table(PELUview* view, const void** table) {
    // Loaded once into a local, so the null checks and the call use the same hooks even if another
    // thread replaces them meanwhile.
    const tUifwkI18nGlueHooks* hooks = s_glue_hooks.load();
    return hooks != nullptr && hooks->view_string_table != nullptr && hooks->view_string_table(view, table);
}

int32_t Uifwk_I18n_LocalizeViewText(PELUview* view, uint32_t length, uint32_t capacity, char* buffer) {
    const void* table = nullptr;
    // Rejecting a capacity below length here keeps Uifwk_I18n_GetText from reaching its fatal
    // assert.
    if (!prv_view_table(view, &table) || buffer == nullptr || capacity < length) {
        return -1;
    }
    uint32_t n = length;
    if (Uifwk_I18n_GetText(table, &n, capacity, buffer) != kqx_ok) {
        return -1;
    }
    return static_cast<int32_t>(n);
}

// Returns 0 for every failure, so a caller cannot tell an unknown name from a missing table.
uint32_t Uifwk_I18n_ViewTextMaxLength(PELUview* view, uint32_t length, const char* text) {
    const void* table = nullptr;
    if (text == nullptr || !prv_view_table(view, &table)) {
        return 0;
    }
    // The markup's text is a run of length bytes inside the parser's buffer,
    // with no terminator of its own: the name is looked up from a copy.
    char name[UIFWK_I18N_VIEW_NAME_SIZE];
    // The equal case is refused too, because the copy needs a byte for its NUL: 255 bytes is the
    // longest name accepted.
    if (length >= sizeof(name)) {
        return 0;
    }
    memcpy(name, text, length);
    name[length] = '\0';
    uint32_t n = length;
    return Uifwk_I18n_GetTextMaxLength(table, &n, name) == kqx_ok ? n : 0;
}

// Either output may be null and is then skipped; a null context leaves both untouched. Without a
// locale hook "enus" is assumed, which sets both flags to 0.
void get_line_break_language_flags(PELUglueContext* ctx, int32_t* hyphen_breaking, int32_t* korean) {
    if (ctx == nullptr) {
        return;
    }
    const tUifwkI18nGlueHooks* hooks = s_glue_hooks.load();
    const uint32_t locale =
        hooks != nullptr && hooks->context_locale != nullptr ? hooks->context_locale(ctx) : UIFWK_I18N_LOCALE_ENUS;
    if (hyphen_breaking != nullptr) {
        const tUifwkI18nList list = {sizeof(kHyphenBreakLocales) / sizeof(kHyphenBreakLocales[0]), kHyphenBreakLocales};
        *hyphen_breaking = Uifwk_I18n_LocaleListContains(locale, &list) ? 1 : 0;
    }
    if (korean != nullptr) {
        *korean = locale == prv_pack("kokr") ? 1 : 0;
    }
}
