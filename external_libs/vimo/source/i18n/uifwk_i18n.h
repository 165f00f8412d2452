#pragma once
// The localisation library: per-locale string tables and their lookups, the
// supported locales, and the text lookups the UI library makes for its documents.
// Packed locales are four letters in a u32, the first in the top byte ("enus").
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

struct PELUview;
struct PELUglueContext;

// One row of a table family's language files: the locale in its text form
// ("en_us"), the file's size and path; a row without a size or path is absent.
struct tUifwkI18nLocaleRow {
    const char* locale;
    uint32_t size;
    const char* path;
};

struct tUifwkI18nList {
    uint32_t count;
    const uint32_t* values;
};

// Packed "enus".
constexpr uint32_t UIFWK_I18N_LOCALE_ENUS = ('e' << 24) | ('n' << 16) | ('u' << 8) | 's';
constexpr uint32_t UIFWK_I18N_SUPPORTED_LOCALES = 21;
// A reference ("~" and up to eight hex digits) always fits in this many bytes.
constexpr uint32_t UIFWK_I18N_REFERENCE_SIZE = 10;
constexpr uint32_t UIFWK_I18N_SYS_TEXT_COUNT = 155;

// String table blob, little-endian: u16 count, u16 unused, count entries of
// {u32 key, u16 text offset, u16 longest length over all locales}, then the
// NUL-terminated texts, an entry's text at 6 + 8 * count + offset.
constexpr uint32_t UIFWK_I18N_TABLE_HEAD = 4;
constexpr uint32_t UIFWK_I18N_TABLE_ENTRY = 8;

// The key of "_name": the checksum of "name", low 30 bits; -1 for an absent or
// empty table, a text without the underscore or with nothing after it, or a key
// not in the table.
int32_t Uifwk_I18n_GetKeyByName(const void* table, const char* name);
// 0 and the key's longest length; 1 for an absent or empty table, a missing key,
// or a null length.
eQxStatus Uifwk_I18n_GetMaxLengthByKey(const void* table, uint32_t key, uint32_t* length);
const char* Uifwk_I18n_GetTextByKey(const void* table, uint32_t key);
bool Uifwk_I18n_LocaleListContains(uint32_t locale, const tUifwkI18nList* list);
// Replaces the text held in buffer, "_name" or a "~hex" reference: a name becomes
// a reference (even: the application's table, odd: the system table), a reference
// becomes its text. 1 bad argument or unknown name, 2 buffer too small, 7 unknown
// key. A buffer smaller than the declared length ends the process.
eQxStatus Uifwk_I18n_GetText(const void* table, uint32_t* length, uint32_t buffer_size, char* buffer);
// The longest length of the text's key over all locales, at least 10.
eQxStatus Uifwk_I18n_GetTextMaxLength(const void* table, uint32_t* length, const char* text);
// Writes "%c%c_%c%c"; kqx_invalid_param for a null buffer.
eQxStatus Uifwk_I18n_LocaleToString(uint32_t locale, char* buffer);
// The locale setting when it is one of the 21 supported locales, else "enus".
uint32_t Uifwk_I18n_GetSupportedLocale();
// The row for the current locale (stored in current_locale when given): the first
// row of the same four letters, else the first of the same language; null when
// that row has no file.
const tUifwkI18nLocaleRow* Uifwk_I18n_FindLocaleEntry(uint64_t count, const tUifwkI18nLocaleRow* rows,
                                                      uint32_t* current_locale);
// 0 for a well-formed blob, 7 otherwise.
eQxStatus Uifwk_I18n_ValidateTable(const void* table, uint64_t size);

// ---- the system string table (uifwk_i18n_sys.cpp) ----

// Copies the system text of a key: 0; 1 unknown key; 2 when it does not fit
// (nothing written). The length goes to length when given.
eQxStatus Uifwk_I18n_SysLocaleGetText(uint32_t key, char* buffer, uint64_t size, uint32_t* length);
uint32_t Uifwk_I18n_SysLocaleGetTextCount();

// The 32-bit Fletcher-style checksum over 16-bit words in blocks of 358 words,
// the key of string names and the id of font names.
uint32_t Qxutil_Fletcher32(const void* data, uint32_t length);

// ---- what the UI library calls for its documents ----

// What the library needs of a document's owner, which only the UI glue knows: the
// string table of the application that owns a view (false when the view has no
// GUI context), and the locale of a glue context's application ("enus" without
// one). The glue installs them at start-up; without them no view has a context.
struct tUifwkI18nGlueHooks {
    bool (*view_string_table)(PELUview* view, const void** table);
    uint32_t (*context_locale)(PELUglueContext* ctx);
};
void Uifwk_I18n_SetGlueHooks(const tUifwkI18nGlueHooks* hooks);

// The text of a document's "_name" or "~hex" text, in place: the new length, or
// -1 on any failure (the buffer then keeps its text).
int32_t Uifwk_I18n_LocalizeViewText(PELUview* view, uint32_t length, uint32_t capacity, char* buffer);
// The bytes the text's translation may need (at least 10), or 0 on failure.
uint32_t Uifwk_I18n_ViewTextMaxLength(PELUview* view, uint32_t length, const char* text);
// Whether the context's language breaks lines after hyphens, and whether it is
// Korean; a null context leaves both alone, null outputs are skipped.
void get_line_break_language_flags(PELUglueContext* ctx, int32_t* hyphen_breaking, int32_t* korean);
