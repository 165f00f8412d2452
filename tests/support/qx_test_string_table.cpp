/*
 * Lays out a string table as a count, sorted 8-byte entries and then the NUL-terminated texts.
 */
#include "tests/support/qx_test_string_table.h"

#include <algorithm>
#include <cstring>

#include "external_libs/vimo/source/i18n/uifwk_i18n.h"

uint32_t QxTest_StringKey(const std::string& name) {
    // Drops the first character, whatever it is; an empty name would throw here. The hash keeps
    // its low 30 bits, so 0xC0000001 becomes 1.
    const std::string bare = name.substr(1);
    return Qxutil_Fletcher32(bare.data(), static_cast<uint32_t>(bare.size())) & 0x3FFFFFFFu;
}

std::vector<uint8_t> QxTest_BuildStringTable(const std::vector<QxTestString>& strings) {
    struct Row {
        uint32_t key;
        const QxTestString* s;
    };
    std::vector<Row> rows;
    for (const QxTestString& s : strings) {
        rows.push_back({s.name.empty() ? s.key : QxTest_StringKey(s.name), &s});
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.key < b.key; });
    const uint16_t count = static_cast<uint16_t>(rows.size());
    // Two entries give 6 + 16 = 22 bytes: entries at 4 and 12, texts from 22.
    std::vector<uint8_t> blob(6 + 8u * count, 0);
    std::memcpy(blob.data(), &count, 2);
    std::string texts;
    for (uint16_t i = 0; i < count; ++i) {
        // Counted from the first text, not from the blob's start: "ab" then "c" get 0 and 3.
        // Offsets are 16 bits wide, so every text must start below 65536.
        const uint16_t offset = static_cast<uint16_t>(texts.size());
        const uint16_t longest =
            rows[i].s->max_length != 0 ? rows[i].s->max_length : static_cast<uint16_t>(rows[i].s->text.size());
        std::memcpy(blob.data() + 4 + 8 * i, &rows[i].key, 4);
        std::memcpy(blob.data() + 8 + 8 * i, &offset, 2);
        std::memcpy(blob.data() + 10 + 8 * i, &longest, 2);
        texts += rows[i].s->text;
        texts.push_back('\0');
    }
    // The texts start at 6 + 8 * count: the last entry's maximum length field
    // ends at 4 + 8 * count, and two more bytes lie between.
    blob.insert(blob.end(), texts.begin(), texts.end());
    return blob;
}
