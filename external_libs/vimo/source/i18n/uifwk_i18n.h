#pragma once
// The localisation library: per-locale string tables and their lookups.
// Packed locales are four letters in a u32, the first in the top byte ("enus").
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// One row of a per-locale table: the locale text and its two data pointers; a
// row without data counts as absent.
struct tUifwkI18nLocaleRow {
    const char* locale;
    const void* data;
    const void* extra;
};

struct tUifwkI18nList {
    uint32_t count;
    const uint32_t* values;
};

// Packed "enus".
constexpr uint32_t UIFWK_I18N_LOCALE_ENUS = ('e' << 24) | ('n' << 16) | ('u' << 8) | 's';

const tUifwkI18nLocaleRow* Uifwk_I18n_FindLocaleEntry(uint64_t count, const tUifwkI18nLocaleRow* rows,
                                                      uint32_t* current_locale);
eQxStatus Uifwk_I18n_ValidateTable(const void* table, uint64_t size);
eQxStatus Uifwk_I18n_GetTextLength(const void* table, int32_t string_id, uint32_t* length);
const char* Uifwk_I18n_GetTextPtr(const void* table, int32_t string_id);
int32_t Uifwk_I18n_GetIdByName(const void* table, const char* key);
bool Uifwk_I18n_ListContains(uint32_t value, const tUifwkI18nList* list);
// Replaces the key held in buffer ("_name" or "~hex id") by its text.
eQxStatus Uifwk_I18n_GetText(const void* table, uint32_t* length, uint32_t buffer_size, char* buffer);
eQxStatus Uifwk_I18n_GetTextMaxLength(const void* table, uint32_t* length, const char* key);
// Writes "%c%c_%c%c"; kqx_invalid_param for a null buffer.
eQxStatus Uifwk_I18n_LocaleToString(uint32_t locale, char* buffer);
eQxStatus Uifwk_I18n_SysLocaleGetText(uint32_t string_id, char* buffer, uint64_t size, uint32_t* length);
uint32_t Uifwk_I18n_GetLocale();

// The 32-bit Fletcher-style checksum over 16-bit words in blocks of 358 words,
// the key of string names and the id of font names.
uint32_t Qxutil_Fletcher32(const void* data, uint32_t length);

struct PELUview;
// The localisation service of the UI library: translates the '_' key or '~' id
// held in buffer in place; the new text length, or -1 (also for a view without
// a system context).
int32_t Uifwk_I18n_LocalizeViewText(PELUview* view, uint32_t length, uint32_t capacity, char* buffer);
// Bytes the translation of a key needs over all locales; 0 for no key, an
// unknown key or a view without a system context.
uint32_t Uifwk_I18n_ViewTextMaxLength(PELUview* view, uint32_t length, const char* text);
