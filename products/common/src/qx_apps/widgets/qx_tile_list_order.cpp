// The tile list's order file.
#include "products/common/src/qx_apps/widgets/qx_tile_list_order.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"

namespace {

// Keeps the order of a list's entries in a file of comma-separated ids and restores it later.
// Saving builds a path from the list id, formats the entries in their current sequence and swaps
// the finished file into place. Reading starts from the identity order, loads the whole file and
// hands it to the apply step, which rearranges entry indexes rather than the entries themselves.
// Saving and loading derive the path through the same function, so both accept the same ids and
// meet at the same file.
constexpr char k_dir[] = "/private/data/";
constexpr char k_suffix[] = "-order.csv";
constexpr char k_temp_suffix[] = ".new";

bool prv_id_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool prv_has_id(const tQxTileOrderEntry& e) { return e.id != nullptr && e.id[0] != '\0'; }

int32_t prv_fail(int32_t status, const char* text, const char** message) {
    if (message != nullptr) *message = text;
    glueReportError(status, "GenerateOrderStorageFileName", __LINE__);
    return status;
}

// Moves the slot at `from` to `to` (positions in `order`), shifting the rest.
void prv_move(std::vector<uint32_t>& order, size_t from, size_t to) {
    uint32_t v = order[from];
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(from));
    // `to` counts positions after the erase, so passing the old last index appends: the shortened
    // vector ends exactly there.
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(to), v);
}

}  // namespace

int32_t GenerateOrderStorageFileName(const char* id, char* path, size_t size, const char** message) {
    // Both outputs are reset before any check, so a failing call leaves an empty path instead of
    // stale text.
    if (message != nullptr) *message = nullptr;
    if (path != nullptr && size > 0) path[0] = '\0';
    if (id == nullptr) return prv_fail(22, "A TileList must be assigned an ID.", message);
    size_t n = std::strlen(id);
    if (n == 0) return prv_fail(22, "A TileList must be assigned an ID.", message);
    if (n > QX_TILE_ORDER_ID_MAX) return prv_fail(7, "TileList ID is too long.", message);
    for (size_t i = 0; i < n; ++i) {
        // The set has neither "/" nor ".", which keeps the id a single name component below k_dir.
        if (!prv_id_char(id[i])) {
            return prv_fail(7, "TileList ID may hold only letters, digits, \"-\" and \"_\".", message);
        }
    }
    // Each sizeof counts a NUL, so this asks for one byte more than the text needs: a 54-character
    // id requires 80 bytes, within QX_TILE_ORDER_PATH_SIZE.
    if (path == nullptr || size < sizeof(k_dir) + n + sizeof(k_suffix)) return prv_fail(22, nullptr, message);
    std::snprintf(path, size, "%s%s%s", k_dir, id, k_suffix);
    return 0;
}

size_t TileListOrder_Format(const tQxTileOrderEntry* entries, uint32_t count, char* out, size_t size) {
    std::string text;
    for (uint32_t i = 0; i < count; ++i) {
        if (!prv_has_id(entries[i]) || entries[i].removing) continue;
        // Ids that get here are non-empty, so empty text means no id has been written yet and no
        // comma is due.
        if (!text.empty()) text += ',';
        text += entries[i].id;
    }
    // Without a buffer the full length is returned, which lets a caller measure first. With one,
    // the result is what fitted: "a,bc" with size 4 gives "a,b" and 3.
    if (out != nullptr && size > 0) {
        size_t n = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
        return n;
    }
    return text.size();
}

// `list` stays a permutation of 0..count-1 because it changes only through prv_move, so no entry
// is lost or doubled whatever the content holds. Entries the file does not name end up behind the
// placed ones: A,B,C,D with content "C,A" becomes C,A,B,D.
void TileListOrder_Apply(const char* content, size_t length, const tQxTileOrderEntry* entries, uint32_t count,
                         bool items_before_headers, uint32_t* order) {
    std::vector<uint32_t> list(count);
    for (uint32_t i = 0; i < count; ++i) list[i] = i;
    size_t placed = 0;  // entries [0, placed) are placed
    // Holds an entry index, not a position, so it stays valid while slots shift; the signed 64-bit
    // type leaves -1 free for "none".
    int64_t first_header = -1;
    bool item_found = false, header_before_item = false;
    size_t pos = 0;
    while (content != nullptr && pos < length) {
        size_t end = pos;
        while (end < length && content[end] != ',') ++end;
        size_t n = end - pos;
        const char* token = content + pos;
        // Steps over the comma, or past `length` after the last token, which ends the loop.
        pos = end + 1;
        if (n == 0 || n > QX_TILE_ORDER_TOKEN_MAX) continue;
        for (size_t p = placed; p < list.size(); ++p) {
            const tQxTileOrderEntry& e = entries[list[p]];
            if (!prv_has_id(e) || std::strlen(e.id) != n || std::memcmp(e.id, token, n) != 0) continue;
            // A named footer goes to the very end and `placed` stays as it is, so the next match
            // still lands directly behind the placed entries.
            if (e.kind == kQxTileFooter) {
                if (p != list.size() - 1) prv_move(list, p, list.size() - 1);
            } else {
                if (e.kind == kQxTileHeader && first_header < 0) first_header = list[p];
                if (e.kind == kQxTileItem && !item_found) {
                    item_found = true;
                    // Settled once, at the first matched item: did the file name a known header
                    // before it?
                    header_before_item = first_header >= 0;
                }
                prv_move(list, p, placed);
                ++placed;
            }
            break;
        }
    }
    if (!items_before_headers && item_found && !header_before_item && first_header >= 0) {
        // move what stands before the first header behind it, keeping its order
        size_t h = 0;
        while (list[h] != static_cast<uint32_t>(first_header)) ++h;
        // Each pass sends the front slot to position h, so after h passes the header leads.
        // I1,I2,H,I3 has h = 2 and goes through I2,H,I1,I3 to H,I1,I2,I3.
        for (size_t k = 0; k < h; ++k) prv_move(list, 0, h);
    }
    for (uint32_t i = 0; i < count; ++i) order[i] = list[i];
}

int32_t SaveItemOrder(PELUglueContext* ctx, const char* id, const tQxTileOrderEntry* entries, uint32_t count) {
    char path[QX_TILE_ORDER_PATH_SIZE];
    int32_t status = GenerateOrderStorageFileName(id, path, sizeof(path), nullptr);
    if (status != 0) {
        glueReportError(status, "SaveItemOrder", __LINE__);
        return status;
    }
    std::string text;
    // The first call only measures; the second fills a buffer of that size plus the NUL, so
    // nothing is cut.
    text.resize(TileListOrder_Format(entries, count, nullptr, 0));
    std::vector<char> buffer(text.size() + 1);
    TileListOrder_Format(entries, count, buffer.data(), buffer.size());
    char temp[QX_TILE_ORDER_PATH_SIZE + sizeof(k_temp_suffix)];
    std::snprintf(temp, sizeof(temp), "%s%s", path, k_temp_suffix);
    FILE* f = glueFileOpen(ctx, temp, "wb");
    if (f == nullptr) {
        glueReportError(glueFileError(ctx), "SaveItemOrder", __LINE__);
        return -1;
    }
    size_t want = buffer.size() - 1;
    // With no ids to write the call is skipped and an empty file is still put in place; reading it
    // back gives the identity order.
    size_t wrote = want > 0 ? glueFileWrite(ctx, buffer.data(), 1, want, f) : 0;
    // Closed before the rename, and a failing close counts like a short write: the temporary file
    // is deleted, not renamed.
    int32_t closed = glueFileClose(ctx, f);
    if (wrote != want || closed != 0) {
        glueReportError(glueFileError(ctx), "SaveItemOrder", __LINE__);
        glueFileDelete(ctx, temp);
        return -1;
    }
    if (glueFileRename(ctx, temp, path) != 0) {
        glueReportError(glueFileError(ctx), "SaveItemOrder", __LINE__);
        glueFileDelete(ctx, temp);
        return -1;
    }
    return 0;
}

int32_t ReadAndSetItemOrder(PELUglueContext* ctx, const char* id, const tQxTileOrderEntry* entries, uint32_t count,
                            bool items_before_headers, uint32_t* order) {
    // Filled first so that each early return below leaves a usable order.
    for (uint32_t i = 0; i < count; ++i) order[i] = i;
    char path[QX_TILE_ORDER_PATH_SIZE];
    int32_t status = GenerateOrderStorageFileName(id, path, sizeof(path), nullptr);
    if (status != 0) {
        glueReportError(status, "ReadAndSetItemOrder", __LINE__);
        return status;
    }
    FILE* f = glueFileOpen(ctx, path, "rb");
    // Any failure to open counts as "no saved order" and still returns 0.
    if (f == nullptr) return 0;
    std::string content;
    char chunk[42];
    for (;;) {
        size_t n = glueFileRead(ctx, chunk, 1, sizeof(chunk) - 1, f);
        if (n == 0) break;
        // Parsing waits for the complete content, so an id split across two 41-byte reads is
        // matched whole.
        content.append(chunk, n);
    }
    glueFileClose(ctx, f);
    TileListOrder_Apply(content.data(), content.size(), entries, count, items_before_headers, order);
    return 0;
}
