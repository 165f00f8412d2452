// Document records: creation, deletion and the name buffers.
#include "source/pelu/libpelu/svgml/svgml.h"
#include "source/pelu/libpelu/svgml/svgml_text.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/svgml/drawing_context.h"
#include "source/pelu/libpelu/svgml/read_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"

namespace {

// Creates and deletes document views and maps their texts to name ids and back. A view and its
// data record are allocated as a pair, and a failure late in creation goes through the same
// teardown as a normal deletion. A name id is a byte position: positions in the read-only ROM
// names come first, and positions in the growable RAM names continue after them. Lookup, text
// retrieval and statistics share one walker over the entries. Records copied between documents get
// their ids translated by way of the text.
constexpr int32_t k_mem_view = 10;
constexpr int32_t k_mem_data = 6;
constexpr int32_t k_mem_names = 4;

// The view at the bottom of the glue context's list.
PELUview* prv_bottom(PELUglueContext* ctx) {
    PELUview* v = ctx != nullptr ? glueGetSvgmlContext(ctx) : nullptr;
    while (v != nullptr && v->previous != nullptr) v = v->previous;
    return v;
}

// Walks the entries of one name buffer from `pos`; calls fn(pos, length, text)
// until it returns true. Returns the position where the walk stopped.
template <typename F>
uint32_t prv_walk_names(const uint8_t* buf, uint32_t pos, uint32_t size, F fn) {
    // An entry is a length byte, the text and a zero, so "*" at position 4 takes 3 bytes and the
    // next entry starts at 7. An entry that would run past `size` ends the walk. Both that and a
    // walk without a match return `size`, which is why callers compare the result with the size.
    while (buf != nullptr && pos < size) {
        uint32_t len = buf[pos];
        if (pos + len + 2 > size) break;
        if (fn(pos, len, reinterpret_cast<const char*>(buf + pos + 1))) return pos;
        pos += len + 2;
    }
    return size;
}

// Without ROM names the RAM buffer carries the header itself, so that no entry gets the reserved
// ids 0 or 2. With ROM names, ids are already offset by their size and entries start at 0.
uint32_t prv_ram_first(const svgmlumem* d) { return d->rom_names != nullptr ? 0 : PELU_NAME_HEADER; }

// Searches ROM before RAM and compares length and bytes, so `text` needs no terminator. With 100
// bytes of ROM names, a match at RAM position 7 yields id 107.
uint32_t prv_find(const svgmlumem* d, const char* text, size_t length) {
    auto same = [&](uint32_t, uint32_t len, const char* s) { return len == length && std::memcmp(s, text, len) == 0; };
    uint32_t pos = prv_walk_names(d->rom_names, PELU_NAME_HEADER, d->rom_name_size, same);
    if (pos < d->rom_name_size) return pos;
    pos = prv_walk_names(d->ram_names, prv_ram_first(d), d->ram_name_used, same);
    if (pos < d->ram_name_used) return d->rom_name_size + pos;
    return PELU_NAME_NONE;
}

// Capacity grows from its current value in whole steps: after compaction to 50 bytes the next
// growth gives 20050. The buffer can move, so text pointers obtained earlier must be fetched again
// after a name was added. On failure the old buffer and capacity stay in place.
bool prv_grow_names(PELUview* view, uint32_t need) {
    svgmlumem* d = view->data;
    uint32_t cap = d->ram_name_capacity;
    if (d->ram_name_used + need <= cap && d->ram_names != nullptr) return true;
    uint32_t want = cap;
    while (want < d->ram_name_used + need) want += PELU_NAME_STEP;
    // The caller has already checked that the total stays below this limit, so the clamped size
    // still holds the new entry.
    if (want > PELU_NAME_MAX_BYTES) want = PELU_NAME_MAX_BYTES;
    void* p = glueReallocMemory(view->glue, k_mem_names, d->ram_names, want);
    if (p == nullptr) return false;
    d->ram_names = static_cast<uint8_t*>(p);
    d->ram_name_capacity = want;
    return true;
}

}  // namespace

PELUview* create_svgml(PELUglueContext* ctx, const char* name, int32_t width, int32_t height, uint32_t flags,
                       uintptr_t value1, uintptr_t value2, uintptr_t value3, PELUviewCallback callback) {
    if (ctx == nullptr) return glueReportError(PELU_ERR_INVALID, "create_svgml", 60), nullptr;
    auto* view = static_cast<PELUview*>(glueAllocMemory(ctx, k_mem_view, sizeof(PELUview)));
    auto* data = static_cast<svgmlumem*>(glueAllocMemory(ctx, k_mem_data, sizeof(svgmlumem)));
    // Both allocations are attempted before the test, so either one may have to be given back.
    if (view == nullptr || data == nullptr) {
        if (view != nullptr) glueFreeMemory(ctx, view);
        if (data != nullptr) glueFreeMemory(ctx, data);
        return glueReportError(PELU_ERR_NO_MEMORY, "create_svgml", 68), nullptr;
    }
    std::memset(view, 0, sizeof(*view));
    std::memset(data, 0, sizeof(*data));
    view->glue = ctx;
    view->data = data;
    view->flags_a = flags;
    view->start = view->end = PELU_SVGML_START_OFFSET;
    // The copy stops at 255 characters; the zero-filled 256-byte field supplies the terminator.
    if (name != nullptr) std::strncpy(data->name, name, PELU_NAME_MAX_LENGTH);
    data->viewport_width = static_cast<uint32_t>(width);
    data->viewport_height = static_cast<uint32_t>(height);
    data->target_width = PELUundefined;
    data->target_height = PELUundefined;
    data->callback_values[0] = value1;
    data->callback_values[1] = value2;
    data->callback_values[2] = value3;
    data->callback = callback;
    data->first_style = PELUundefined;
    data->inspected = PELUundefined;
    for (PELUelementOffset& t : data->tracked) t = PELUundefined;
    // A later view of the same context is not linked into the list here; its `next` and `previous`
    // stay null.
    if (glueGetSvgmlContext(ctx) == nullptr) glueSetSvgmlContext(ctx, view);
    int32_t status = create_handle_context(view);
    if (status != 0) {
        // The view may already be the context's current one, so it has to be withdrawn there as
        // well as freed.
        delete_svgml(view);
        return glueReportError(status, "create_svgml", 92), nullptr;
    }
    reset_parser_state(view);
    update_svgml_view_coverage(view);
    return view;
}

void delete_svgml(PELUview* view) {
    if (view == nullptr) return;
    PELUglueContext* ctx = view->glue;
    delete_svgml_drawing_contexts(view);
    release_svgml_text_layouts(view);
    delete_svgml_handles(view);
    clear_svgml_buffer(view);
    // Other views may outlive the one that opened them. Their opener pointers are cleared while
    // this view is still linked and allocated.
    for (PELUview* v = prv_bottom(ctx); v != nullptr; v = v->next) {
        if (v->opener == view) v->opener = nullptr;
    }
    // The context moves to the view above, else to the one below, and to null when this was the
    // last view.
    if (glueGetSvgmlContext(ctx) == view) {
        glueSetSvgmlContext(ctx, view->next != nullptr ? view->next : view->previous);
    }
    if (view->previous != nullptr) view->previous->next = view->next;
    if (view->next != nullptr) view->next->previous = view->previous;
    glueFreeMemory(ctx, view->data);
    glueFreeMemory(ctx, view);
}

uint32_t find_svgml_name(PELUview* view, const char* text) {
    if (view == nullptr || text == nullptr)
        return glueReportError(PELU_NAME_NONE, "find_svgml_name", 120), PELU_NAME_NONE;
    if (text[0] == '\0') return PELU_NAME_EMPTY;
    return prv_find(view->data, text, std::strlen(text));
}

uint32_t create_svgml_name_n(PELUview* view, const char* text, size_t length) {
    if (view == nullptr || text == nullptr) return glueReportError(PELU_ERR_INVALID, "create_svgml_name_n", 140), 0;
    // A document whose bytes belong to a mapped image takes no new names unless it is being
    // parsed. The check precedes the lookup, so even a known name is refused then.
    bool mapped = (view->flags_b & PELU_VIEW_B_READ_ONLY) && !(view->flags_b & PELU_VIEW_B_PARSING);
    if (mapped || length > PELU_NAME_MAX_LENGTH)
        return glueReportError(PELU_ERR_INVALID, "create_svgml_name_n", 146), 0;
    // Empty text gives 0, the same value as failure; a caller that must tell them apart has to
    // check the text itself.
    if (length == 0) return PELU_NAME_EMPTY;
    svgmlumem* d = view->data;
    uint32_t id = prv_find(d, text, length);
    if (id != PELU_NAME_NONE) return id;
    uint32_t need = static_cast<uint32_t>(length) + 2;
    // Must be read before growing, which sets the buffer pointer.
    bool fresh = d->ram_names == nullptr;
    uint32_t prefix = fresh && d->rom_names == nullptr ? PELU_NAME_HEADER + 3 : 0;
    // Keeps ids below 65280 (0xFF00), so they fit the 16-bit record fields and stay clear of the
    // values above 0xFF00 that `prv_copy_name` leaves untouched in type attributes.
    if (d->rom_name_size + d->ram_name_used + prefix + need >= PELU_NAME_MAX_BYTES ||
        !prv_grow_names(view, prefix + need)) {
        return glueReportError(PELU_ERR_NO_MEMORY, "create_svgml_name_n", 160), 0;
    }
    if (fresh && prefix != 0) {
        // the first buffer opens with its header and the entry "*" (id 4)
        static constexpr uint8_t k_head[] = {0, 0, 0, 0, 1, '*', 0};
        std::memcpy(d->ram_names, k_head, sizeof(k_head));
        d->ram_name_used = sizeof(k_head);
    }
    // In a document without any names, "svg" is written at position 7 after the header and "*". It
    // gets id 7, and the used length becomes 12.
    uint8_t* e = d->ram_names + d->ram_name_used;
    e[0] = static_cast<uint8_t>(length);
    std::memcpy(e + 1, text, length);
    e[length + 1] = 0;
    id = d->rom_name_size + d->ram_name_used;
    d->ram_name_used += need;
    return id;
}

uint32_t create_svgml_name(PELUview* view, const char* text) {
    return create_svgml_name_n(view, text, text != nullptr ? std::strlen(text) : 0);
}

int32_t compact_svgml_names(PELUview* view) {
    if (view == nullptr) return PELU_ERR_INVALID;
    svgmlumem* d = view->data;
    if (d->ram_names == nullptr) return 0;
    // An empty buffer keeps 8 bytes, so the reallocation is not asked for size zero.
    uint32_t want = d->ram_name_used != 0 ? d->ram_name_used : 8;
    if (want == d->ram_name_capacity) return 0;
    void* p = glueReallocMemory(view->glue, k_mem_names, d->ram_names, want);
    if (p == nullptr) return glueReportError(PELU_ERR_NO_MEMORY, "compact_svgml_names", 205), PELU_ERR_NO_MEMORY;
    d->ram_names = static_cast<uint8_t*>(p);
    d->ram_name_capacity = want;
    return 0;
}

const char* get_svgml_name_string(PELUview* view, uint32_t id) {
    if (view == nullptr || id == PELU_NAME_EMPTY) return "";
    const svgmlumem* d = view->data;
    // Stops at the first entry at or after the id; an id pointing into the middle of an entry
    // therefore compares unequal and gives "".
    auto at = [&](uint32_t pos, uint32_t, const char*) { return pos >= id; };
    if (id < d->rom_name_size) {
        uint32_t pos = prv_walk_names(d->rom_names, PELU_NAME_HEADER, d->rom_name_size, at);
        return pos == id ? reinterpret_cast<const char*>(d->rom_names + pos + 1) : "";
    }
    uint32_t local = id - d->rom_name_size;
    auto at_local = [&](uint32_t pos, uint32_t, const char*) { return pos >= local; };
    uint32_t pos = prv_walk_names(d->ram_names, prv_ram_first(d), d->ram_name_used, at_local);
    // A walk without a match returns the used length, which can equal the id sought: with 12 bytes
    // used, id 12 needs the second test.
    return pos == local && pos < d->ram_name_used ? reinterpret_cast<const char*>(d->ram_names + pos + 1) : "";
}

int32_t get_svgml_name_stats(PELUview* view, tPeluNameStats* stats) {
    if (view == nullptr || stats == nullptr) return PELU_ERR_INVALID;
    const svgmlumem* d = view->data;
    *stats = {};
    // The callback returns false to make the walk visit every entry.
    prv_walk_names(d->rom_names, PELU_NAME_HEADER, d->rom_name_size, [&](uint32_t, uint32_t, const char*) {
        stats->rom_names++;
        return false;
    });
    prv_walk_names(d->ram_names, prv_ram_first(d), d->ram_name_used, [&](uint32_t, uint32_t, const char*) {
        stats->ram_names++;
        return false;
    });
    stats->rom_bytes = d->rom_name_size;
    stats->ram_capacity = d->ram_name_capacity;
    stats->ram_used = d->ram_name_used;
    return 0;
}

namespace {

// A name id stored at `off` re-created from the source document's text.
int32_t prv_copy_name(PELUview* view, uint8_t* r, uint32_t off, PELUview* source, bool type_value) {
    uint32_t id = pelu_rd16(r + off);
    // Ids 0 and 2 mean the same in every document and need no translation.
    if (id == PELU_NAME_EMPTY || id == PELU_NAME_NONE || (type_value && id > 0xFF00)) return 0;
    uint32_t mine = create_svgml_name(view, get_svgml_name_string(source, id));
    if (mine == 0) return PELU_ERR_NO_MEMORY;
    pelu_wr16(r + off, static_cast<uint16_t>(mine));
    return 0;
}

int32_t prv_copy_names_of(PELUview* view, uint8_t* r, const PELUattributeHandle* list, uint32_t count,
                          PELUview* source) {
    for (uint32_t i = 0; i < count; i++) {
        uint32_t type = pelu_attr_type(list[i]);
        if (type != kpelu_type_name && type != kpelu_type_type) continue;
        // A record may be too short to contain this attribute; reading on would touch the next
        // record.
        if (pelu_attr_offset(list[i]) + 2 > pelu_rec_own(r)) continue;
        int32_t status = prv_copy_name(view, r, pelu_attr_offset(list[i]), source, type == kpelu_type_type);
        if (status != 0) return status;
    }
    return 0;
}

}  // namespace

// Steps by each record's own size, so children are visited as records of their own. On an error
// the records already passed carry new ids while the rest still hold the source's.
int32_t copy_svgml_names(PELUview* view, PELUelementOffset first, PELUview* source, PELUelementOffset source_first,
                         uint32_t bytes) {
    (void)source_first;
    for (uint32_t o = first; o < first + bytes;) {
        uint8_t* r = get_svgml_buffer_pointer(view, o);
        // A record of size zero would keep the loop from advancing.
        if (r == nullptr || pelu_rec_own(r) == 0) return PELU_ERR_INVALID;
        uint32_t kind = pelu_rec_kind(r);
        const PELUelementClass* cls = get_svgml_kind_class(kind);
        if (cls != nullptr) {
            for (uint32_t g = 0; g < PELU_GROUP_COUNT; g++) {
                const PELUattributeGroup* grp = get_svgml_attribute_group(g);
                if (!(kind & grp->kind_mask)) continue;
                int32_t status = prv_copy_names_of(view, r, grp->attributes, grp->count, source);
                if (status != 0) return status;
                r = get_svgml_buffer_pointer(view, o);  // names never move records, but stay safe
            }
            int32_t status = prv_copy_names_of(view, r, cls->own, cls->own_count, source);
            if (status != 0) return status;
        }
        o += pelu_rec_own(get_svgml_buffer_pointer(view, o));
    }
    return 0;
}
