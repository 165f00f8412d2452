#include "products/common/src/qx_apps/switcher/switcher_strings.h"

#include "external_libs/vimo/source/i18n/uifwk_i18n.h"

namespace {
const void* s_system_bundle = nullptr;
}

void Switcher_Strings_SetBundle(const void* table) { s_system_bundle = table; }

int32_t Switcher_Strings_Bind(const char* key) { return Uifwk_I18n_GetKeyByName(s_system_bundle, key); }

const char* Switcher_Strings_Get(uint32_t string_id) { return Uifwk_I18n_GetTextByKey(s_system_bundle, string_id); }

eQxStatus Switcher_Strings_GetIndexed(uint32_t string_id, uint32_t* length) {
    return Uifwk_I18n_GetMaxLengthByKey(s_system_bundle, string_id, length);
}

uint32_t Switcher_Strings_Count() { return SWITCHER_SYSTEM_STRING_COUNT; }

uint32_t Switcher_Strings_DataSize() { return SWITCHER_SYSTEM_STRING_DATA_SIZE; }
