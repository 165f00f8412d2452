#pragma once
// The system string bundle the switcher loads and shares with the whole system.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t SWITCHER_SYSTEM_STRING_COUNT = 155;
// Bytes of the system string buffer: the largest language file.
constexpr uint32_t SWITCHER_SYSTEM_STRING_DATA_SIZE = 9308;

// Installs the system string table (null: none).
void Switcher_Strings_SetBundle(const void* table);
// Id of a "_NAME" key, -1 when absent.
int32_t Switcher_Strings_Bind(const char* key);
// The text of a system string, or null.
const char* Switcher_Strings_Get(uint32_t string_id);
eQxStatus Switcher_Strings_GetIndexed(uint32_t string_id, uint32_t* length);
uint32_t Switcher_Strings_Count();
// The buffer size of the system strings' language record.
uint32_t Switcher_Strings_DataSize();
