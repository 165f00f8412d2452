#pragma once
// The tile list's order file: "/private/data/" + list id + "-order.csv", the
// ids of the list's entries in list order joined by ",". Saving writes a new
// file and renames it over the old one, so a failed write leaves the last
// complete order in place.
#include <cstddef>
#include <cstdint>

#include "source/pelu/libpelu/glue/glue_common.h"

constexpr uint32_t QX_TILE_ORDER_ID_MAX = 54;
constexpr uint32_t QX_TILE_ORDER_TOKEN_MAX = 41;  // a longer id in the file never matches
constexpr size_t QX_TILE_ORDER_PATH_SIZE = 96;

enum eQxTileEntryKind : uint8_t { kQxTileItem = 0, kQxTileHeader = 1, kQxTileFooter = 2 };

// One entry of the list as the order file sees it.
struct tQxTileOrderEntry {
    const char* id;  // null or "" when the entry has none
    uint8_t kind;    // eQxTileEntryKind
    bool removing;   // being removed: not written
};

// Builds the order file's path from the list id. 0; 22 for no id or an empty
// id; 7 for an id of more than 54 characters or with a character other than a
// letter, digit, "-" or "_". `message` (optional) gets the document error text.
int32_t GenerateOrderStorageFileName(const char* id, char* path, size_t size, const char** message);

// The file's content for the entries in list order; the number of bytes (the
// text is cut at `size` - 1 and ends in a NUL).
size_t TileListOrder_Format(const tQxTileOrderEntry* entries, uint32_t count, char* out, size_t size);

// Applies a file's content to the entries: `order` (count slots) gets the entry
// indexes in their new order. Ids are matched exactly; tokens that match no
// entry are skipped; later duplicates search only behind the last placed entry.
void TileListOrder_Apply(const char* content, size_t length, const tQxTileOrderEntry* entries, uint32_t count,
                         bool items_before_headers, uint32_t* order);

// Writes the order file for the list `id`: 0, the path's status, or -1 when the
// file could not be written (the old file is kept).
int32_t SaveItemOrder(PELUglueContext* ctx, const char* id, const tQxTileOrderEntry* entries, uint32_t count);
// Reads the order file and fills `order` (identity when the file is missing or
// the path cannot be built); the path's status or 0.
int32_t ReadAndSetItemOrder(PELUglueContext* ctx, const char* id, const tQxTileOrderEntry* entries, uint32_t count,
                            bool items_before_headers, uint32_t* order);
