#include "external_libs/vimo/source/i18n/uifwk_i18n.h"

#include <cstdio>

// Until the string tables are read, every table is empty: lookups find nothing
// and the locale is the default one.

const tUifwkI18nLocaleRow* Uifwk_I18n_FindLocaleEntry(uint64_t count, const tUifwkI18nLocaleRow* rows,
                                                      uint32_t* current_locale) {
    (void)count;
    (void)rows;
    if (current_locale != nullptr) {
        *current_locale = Uifwk_I18n_GetLocale();
    }
    return nullptr;
}

eQxStatus Uifwk_I18n_ValidateTable(const void* table, uint64_t size) {
    (void)table;
    (void)size;
    return kqx_object_unavailable;
}

eQxStatus Uifwk_I18n_GetTextLength(const void* table, int32_t string_id, uint32_t* length) {
    (void)table;
    (void)string_id;
    (void)length;
    return kqx_invalid_param;
}

const char* Uifwk_I18n_GetTextPtr(const void* table, int32_t string_id) {
    (void)table;
    (void)string_id;
    return nullptr;
}

int32_t Uifwk_I18n_GetIdByName(const void* table, const char* key) {
    (void)table;
    (void)key;
    return -1;
}

bool Uifwk_I18n_ListContains(uint32_t value, const tUifwkI18nList* list) {
    if (list == nullptr || list->values == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < list->count; ++i) {
        if (list->values[i] == value) {
            return true;
        }
    }
    return false;
}

eQxStatus Uifwk_I18n_GetText(const void* table, uint32_t* length, uint32_t buffer_size, char* buffer) {
    (void)table;
    (void)length;
    (void)buffer_size;
    (void)buffer;
    return kqx_object_unavailable;
}

eQxStatus Uifwk_I18n_GetTextMaxLength(const void* table, uint32_t* length, const char* key) {
    (void)table;
    (void)length;
    (void)key;
    return kqx_object_unavailable;
}

eQxStatus Uifwk_I18n_LocaleToString(uint32_t locale, char* buffer) {
    if (buffer == nullptr) {
        return kqx_invalid_param;
    }
    snprintf(buffer, 6, "%c%c_%c%c", static_cast<char>(locale >> 24), static_cast<char>(locale >> 16),
             static_cast<char>(locale >> 8), static_cast<char>(locale));
    return kqx_ok;
}

eQxStatus Uifwk_I18n_SysLocaleGetText(uint32_t string_id, char* buffer, uint64_t size, uint32_t* length) {
    (void)string_id;
    (void)buffer;
    (void)size;
    (void)length;
    return kqx_invalid_param;
}

uint32_t Uifwk_I18n_GetLocale() { return UIFWK_I18N_LOCALE_ENUS; }

static uint32_t prv_fletcher_fold(uint32_t sum) { return (sum & 0xFFFFu) + (sum >> 16); }

uint32_t Qxutil_Fletcher32(const void* data, uint32_t length) {
    // Bytes count as signed, as the watch's compiler took them.
    const int8_t* bytes = static_cast<const int8_t*>(data);
    uint32_t sum1 = 0xFFFFu;
    uint32_t sum2 = 0xFFFFu;
    uint32_t at = 0;
    if ((length & 1u) != 0) {
        sum1 += static_cast<uint32_t>(static_cast<int32_t>(bytes[0]));
        at = 1;
    }
    uint32_t words = length / 2;
    if (words == 0) {
        return 0xFFFF0000u | prv_fletcher_fold(sum1);
    }
    while (words > 0) {
        const uint32_t block = words < 358 ? words : 358;
        words -= block;
        for (uint32_t i = 0; i < block; ++i, at += 2) {
            const uint32_t word = static_cast<uint32_t>(static_cast<int32_t>(bytes[at]) << 8) |
                                  static_cast<uint32_t>(static_cast<int32_t>(bytes[at + 1]));
            sum1 += word;
            sum2 += sum1;
        }
        sum1 = prv_fletcher_fold(sum1);
        sum2 = prv_fletcher_fold(sum2);
    }
    sum1 = prv_fletcher_fold(sum1);
    sum2 = prv_fletcher_fold(sum2);
    return ((sum2 << 16) & 0xFFFF0000u) | sum1;
}

int32_t Uifwk_I18n_LocalizeViewText(PELUview* view, uint32_t length, uint32_t capacity, char* buffer) {
    // No view reaches an application's string table yet: nothing is translated.
    (void)view;
    (void)length;
    (void)capacity;
    (void)buffer;
    return -1;
}

uint32_t Uifwk_I18n_ViewTextMaxLength(PELUview* view, uint32_t length, const char* text) {
    (void)view;
    (void)length;
    (void)text;
    return 0;
}
