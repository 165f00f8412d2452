#pragma once
// Builds string table blobs in the language files' layout, for tests that need
// an application's table or the system's.
#include <cstdint>
#include <string>
#include <vector>

struct QxTestString {
    std::string name;  // "_name" gives the key of the name; empty uses key
    uint32_t key;      // used when name is empty
    std::string text;
    uint16_t max_length;  // the longest text over all locales; 0 takes the text's length
};

// Entries sorted by key, texts in entry order, the blob ending in the last NUL.
std::vector<uint8_t> QxTest_BuildStringTable(const std::vector<QxTestString>& strings);
// The key of "_name" as the tables hold it.
uint32_t QxTest_StringKey(const std::string& name);
