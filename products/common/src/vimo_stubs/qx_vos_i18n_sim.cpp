/*
 * Forwards string-table lookups to the Uifwk_I18n functions with their results unchanged, and
 * answers system-string lookups through a table of function pointers held in one shared atomic
 * pointer. Qx_Vos_I18n_SetSysStrings sets that pointer, and the system lookups read it on every
 * call, so a newly installed record takes effect from the next lookup. Only the copy function does
 * work of its own, fitting the text to the caller's buffer.
 */
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"

#include <atomic>
#include <cstring>

const tUifwkI18nLocaleRow* Qx_Vos_I18n_FindLocaleEntry(uint64_t count, const tUifwkI18nLocaleRow* rows,
                                                       uint32_t* current_locale) {
    return Uifwk_I18n_FindLocaleEntry(count, rows, current_locale);
}

eQxStatus Qx_Vos_I18n_ValidateTable(const void* table, uint64_t size) { return Uifwk_I18n_ValidateTable(table, size); }

eQxStatus Qx_Vos_I18n_GetTextLength(const void* table, int32_t string_id, uint32_t* length) {
    // The cast does no range check: an id of -1 is passed on as 4294967295.
    return Uifwk_I18n_GetMaxLengthByKey(table, static_cast<uint32_t>(string_id), length);
}

const char* Qx_Vos_I18n_GetTextPtr(const void* table, int32_t string_id) {
    return Uifwk_I18n_GetTextByKey(table, static_cast<uint32_t>(string_id));
}

int32_t Qx_Vos_I18n_GetIdByName(const void* table, const char* key) { return Uifwk_I18n_GetKeyByName(table, key); }

bool Qx_Vos_I18n_ListContains(uint32_t value, const tUifwkI18nList* list) {
    return Uifwk_I18n_LocaleListContains(value, list);
}

eQxStatus Qx_Vos_I18n_GetText(const void* table, uint32_t* length, uint32_t buffer_size, char* buffer) {
    return Uifwk_I18n_GetText(table, length, buffer_size, buffer);
}

eQxStatus Qx_Vos_I18n_GetTextMaxLength(const void* table, uint32_t* length, const char* key) {
    return Uifwk_I18n_GetTextMaxLength(table, length, key);
}

eQxStatus Qx_Vos_I18n_LocaleToString(uint32_t locale, char* buffer) {
    return Uifwk_I18n_LocaleToString(locale, buffer);
}

eQxStatus Qx_Vos_I18n_SysLocaleGetText(uint32_t string_id, char* buffer, uint64_t size, uint32_t* length) {
    return Uifwk_I18n_SysLocaleGetText(string_id, buffer, size, length);
}

uint32_t Qx_Vos_I18n_GetLocale() { return Uifwk_I18n_GetSupportedLocale(); }

// The atomic covers the pointer, not the record behind it. Each reader loads it once into a local,
// so the null check and the call use the same record even if another is installed in between.
static std::atomic<const tQxVosI18nSysStrings*> s_sys_strings{nullptr};

void Qx_Vos_I18n_SetSysStrings(const tQxVosI18nSysStrings* strings) { s_sys_strings = strings; }

int32_t Qx_Vos_I18n_SysGetIdByName(const char* key) {
    const tQxVosI18nSysStrings* strings = s_sys_strings.load();
    return strings != nullptr ? strings->bind(key) : -1;
}

const char* Qx_Vos_I18n_SysGetTextPtr(uint32_t string_id) {
    const tQxVosI18nSysStrings* strings = s_sys_strings.load();
    return strings != nullptr ? strings->get(string_id) : nullptr;
}

eQxStatus Qx_Vos_I18n_SysGetTextLength(uint32_t string_id, uint32_t* length) {
    const tQxVosI18nSysStrings* strings = s_sys_strings.load();
    return strings != nullptr ? strings->get_length(string_id, length) : kqx_invalid_param;
}

eQxStatus Qx_Vos_I18n_SysCopyText(uint32_t string_id, uint32_t size, char* buffer) {
    // Null means either no bundle or an id the bundle has no text for; both end as
    // kqx_object_unavailable.
    const char* text = Qx_Vos_I18n_SysGetTextPtr(string_id);
    if (text == nullptr) {
        return kqx_object_unavailable;
    }
    // Must come before the cut below, where size - 1 would wrap to 4294967295 for size 0.
    if (buffer == nullptr || size == 0) {
        return kqx_no_resources;
    }
    // Counts the terminator: "Hello" needs 6, so size 6 fits whole, while size 4 stores "Hel" plus
    // NUL.
    const size_t needed = strlen(text) + 1;
    if (needed > size) {
        memcpy(buffer, text, size - 1);
        buffer[size - 1] = '\0';
        return kqx_no_resources;
    }
    memcpy(buffer, text, needed);
    return kqx_ok;
}

uint32_t Qx_Vos_I18n_SysTextCount() {
    const tQxVosI18nSysStrings* strings = s_sys_strings.load();
    return strings != nullptr ? strings->count() : 0;
}
