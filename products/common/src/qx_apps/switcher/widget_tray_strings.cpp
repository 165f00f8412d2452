/*
 * Answers string lookups for the switcher from one table pointer shared by the whole process.
 * SetBundle only stores the pointer, so the table must stay alive while lookups run; until the
 * first call they pass null on to the i18n functions.
 */
#include "products/common/src/qx_apps/switcher/widget_tray_strings.h"

#include "external_libs/vimo/source/i18n/uifwk_i18n.h"

namespace {
const void* s_switcher_bundle = nullptr;
}

void WidgetTray_Strings_SetBundle(const void* table) { s_switcher_bundle = table; }

int32_t WidgetTray_Strings_Bind(const char* key) { return Uifwk_I18n_GetKeyByName(s_switcher_bundle, key); }

const char* WidgetTray_Strings_Get(uint32_t string_id) { return Uifwk_I18n_GetTextByKey(s_switcher_bundle, string_id); }

eQxStatus WidgetTray_Strings_GetIndexed(uint32_t string_id, uint32_t* length) {
    return Uifwk_I18n_GetMaxLengthByKey(s_switcher_bundle, string_id, length);
}

uint32_t WidgetTray_Strings_Count() { return WIDGET_TRAY_STRING_COUNT; }

uint32_t WidgetTray_Strings_DataSize() { return WIDGET_TRAY_STRING_DATA_SIZE; }
