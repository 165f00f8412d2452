#include "products/common/src/qx_apps/switcher/switcher_strings.h"

#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"

namespace {
const void* s_system_bundle = nullptr;
}

void Switcher_Strings_SetBundle(const void* table) { s_system_bundle = table; }

int32_t Switcher_Strings_Bind(const char* key) { return Qx_Vos_I18n_GetIdByName(s_system_bundle, key); }

const char* Switcher_Strings_Get(uint32_t string_id) {
    return Qx_Vos_I18n_GetTextPtr(s_system_bundle, static_cast<int32_t>(string_id));
}

eQxStatus Switcher_Strings_GetIndexed(uint32_t string_id, uint32_t* length) {
    return Qx_Vos_I18n_GetTextLength(s_system_bundle, static_cast<int32_t>(string_id), length);
}

uint32_t Switcher_Strings_Count() { return SWITCHER_SYSTEM_STRING_COUNT; }
