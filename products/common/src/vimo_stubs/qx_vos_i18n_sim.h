#pragma once
// One place for system code to reach the string tables: the localisation
// library's lookups, and the system string bundle the switcher keeps.
#include <cstdint>

#include "external_libs/vimo/source/i18n/uifwk_i18n.h"
#include "qx_private/qx_include/qx_status.h"

const tUifwkI18nLocaleRow* Qx_Vos_I18n_FindLocaleEntry(uint64_t count, const tUifwkI18nLocaleRow* rows,
                                                       uint32_t* current_locale);
eQxStatus Qx_Vos_I18n_ValidateTable(const void* table, uint64_t size);
eQxStatus Qx_Vos_I18n_GetTextLength(const void* table, int32_t string_id, uint32_t* length);
const char* Qx_Vos_I18n_GetTextPtr(const void* table, int32_t string_id);
int32_t Qx_Vos_I18n_GetIdByName(const void* table, const char* key);
bool Qx_Vos_I18n_ListContains(uint32_t value, const tUifwkI18nList* list);
eQxStatus Qx_Vos_I18n_GetText(const void* table, uint32_t* length, uint32_t buffer_size, char* buffer);
eQxStatus Qx_Vos_I18n_GetTextMaxLength(const void* table, uint32_t* length, const char* key);
eQxStatus Qx_Vos_I18n_LocaleToString(uint32_t locale, char* buffer);
eQxStatus Qx_Vos_I18n_SysLocaleGetText(uint32_t string_id, char* buffer, uint64_t size, uint32_t* length);
uint32_t Qx_Vos_I18n_GetLocale();

// The system string bundle: the switcher's (Switcher_Strings_*), installed at
// start-up; the record must outlive its use. Until one is installed no string is
// known: ids are -1, texts null, lengths kqx_invalid_param and the count 0.
struct tQxVosI18nSysStrings {
    int32_t (*bind)(const char* key);
    const char* (*get)(uint32_t string_id);
    eQxStatus (*get_length)(uint32_t string_id, uint32_t* length);
    uint32_t (*count)();
};
void Qx_Vos_I18n_SetSysStrings(const tQxVosI18nSysStrings* strings);
int32_t Qx_Vos_I18n_SysGetIdByName(const char* key);
const char* Qx_Vos_I18n_SysGetTextPtr(uint32_t string_id);
eQxStatus Qx_Vos_I18n_SysGetTextLength(uint32_t string_id, uint32_t* length);
// Copies the text into buffer (at most size bytes): 0; 2 when it had to be cut
// (the last byte becomes NUL); 7 for an unknown id (the buffer is left alone).
eQxStatus Qx_Vos_I18n_SysCopyText(uint32_t string_id, uint32_t size, char* buffer);
uint32_t Qx_Vos_I18n_SysTextCount();
