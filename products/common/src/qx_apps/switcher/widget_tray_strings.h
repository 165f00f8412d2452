#pragma once
// The switcher's own string bundle, which the widget tray, its widgets, the quick
// settings and the voice-assistant popup read.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t WIDGET_TRAY_STRING_COUNT = 263;
// Bytes of the switcher's language buffer: the largest language file.
constexpr uint32_t WIDGET_TRAY_STRING_DATA_SIZE = 34349;

// Installs the switcher's string table (null: none).
void WidgetTray_Strings_SetBundle(const void* table);
// Id of a "_NAME" key, -1 when absent.
int32_t WidgetTray_Strings_Bind(const char* key);
// The text of a switcher string, or null.
const char* WidgetTray_Strings_Get(uint32_t string_id);
eQxStatus WidgetTray_Strings_GetIndexed(uint32_t string_id, uint32_t* length);
uint32_t WidgetTray_Strings_Count();
uint32_t WidgetTray_Strings_DataSize();
