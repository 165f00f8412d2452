// Compiled document images.
#include "source/pelu/libpelu/svgml/svgml_cache.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "qx_private/qx_gui/qx_gui_vimo_ctx.h"
#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/svgml_text.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"

namespace {

// Memory classes passed to glueAllocMemory: 4 for the name area that stays with the document, 12
// for the temporary buffer that holds a file's body while it is checked.
constexpr int32_t k_mem_names = 4;
constexpr int32_t k_mem_scratch = 12;
// Size of the ancestor stack in check_svgml_image_elements. An element with children is refused
// when 256 ancestors are already open; a leaf takes no entry.
constexpr uint32_t k_depth_max = 256;
constexpr uint32_t k_index_text_area = 29;
constexpr uint8_t k_flag_line_cache = 0x02;
// Offsets in a line cache: its row count and the rows in use.
constexpr uint32_t k_cache_rows = 16;
constexpr uint32_t k_cache_lines = 18;

// The header fields a load needs after the magic and schema hash have been compared; those two are
// not kept.
struct tPrvHeader {
    uint32_t name_bytes;
    uint32_t element_bytes;
    uint16_t name_id;
};

// Reads fixed offsets up to byte 17 without a length check, so the caller must hold a full
// PELU_IMAGE_HEADER. An image whose stored hash differs from the running schema's is refused
// before its sizes are looked at.
int32_t prv_header(const uint8_t* h, tPrvHeader* out) {
    if (pelu_rd32(h) != PELU_IMAGE_MAGIC || pelu_rd32(h + 4) != get_svgml_schema_hash()) return PELU_ERR_INVALID;
    out->name_bytes = pelu_rd32(h + 8);
    out->element_bytes = pelu_rd32(h + 12);
    out->name_id = pelu_rd16(h + 16);
    // The upper limit keeps header plus elements within 0x7FFFFFFF, so offsets built from
    // element_bytes stay in the positive 32-bit range.
    if (out->element_bytes <= PELU_IMAGE_HEADER || out->element_bytes > 0x7FFFFFFF - PELU_IMAGE_HEADER)
        return PELU_ERR_INVALID;
    if (out->name_bytes > PELU_NAME_MAX_BYTES) return PELU_ERR_INVALID;
    return 0;
}

// The name area: the 4-byte header, then whole entries {length, text, NUL}.
bool prv_names_ok(const uint8_t* names, uint32_t length) {
    // A document without names has no name area at all, not even its header.
    if (length == 0) return true;
    if (length < PELU_NAME_HEADER) return false;
    uint32_t pos = PELU_NAME_HEADER;
    while (pos < length) {
        uint32_t n = names[pos];
        // The bounds test must come first: it is what keeps the NUL read and the memchr inside the
        // area. An entry "abc" at 4 has length 3 there, text at 5 to 7 and its NUL at 8, so the
        // next entry starts at 9. A NUL inside the text is refused because it would end the name
        // early.
        if (pos + n + 2 > length || names[pos + n + 1] != 0 || std::memchr(names + pos + 1, 0, n) != nullptr)
            return false;
        pos += n + 2;
    }
    return true;
}

// A textarea that claims a line cache must hold all of it after its buffer:
// header, and the rows the cache says it has.
bool prv_line_cache_fits(const uint8_t* r, uint32_t kind, uint32_t capacity, uint32_t own) {
    if ((kind & PELU_KIND_INDEX_MASK) != k_index_text_area || !(r[PELU_TEXT_FLAGS] & k_flag_line_cache)) return true;
    const uint32_t at = textarea_line_cache_offset(capacity);
    // The first comparison guards the second: own - at is unsigned and would wrap to a huge value
    // if the cache began past the record's end.
    if (at > own || own - at < PELU_LINE_CACHE_HEADER) return false;
    const auto rows = static_cast<int16_t>(pelu_rd16(r + at + k_cache_rows));
    const auto lines = static_cast<int16_t>(pelu_rd16(r + at + k_cache_lines));
    // The counts are read as signed 16-bit values, so a stored 0xFFFF is -1 and is refused here,
    // before rows is used to compute a size.
    if (rows < 0 || lines < 0 || lines > rows) return false;
    return static_cast<uint32_t>(text_line_cache_size(rows)) <= own - at;
}

// A layout pointer in an image is the writing process's memory: every cache
// starts without one.
void prv_forget_layouts(PELUview* view) {
    // Steps by own size rather than subtree size, so nested elements are visited too. It relies on
    // view->end being set and writes into records, so it may only run on blocks the view owns.
    for (PELUelementOffset off = view->start; off < view->end;) {
        uint8_t* r = get_svgml_buffer_pointer(view, off);
        if (r == nullptr || pelu_rec_own(r) == 0) return;
        PELUtextLineCache* cache = get_textarea_line_cache(r);
        if (cache != nullptr) set_text_line_cache_layout(cache, nullptr);
        off += pelu_rec_own(r);
    }
}

// Links a new owned block after `last` (or as the first).
svgmlbuffer* prv_add_block(PELUview* view, svgmlbuffer* last, uint32_t start, uint32_t capacity) {
    // The block is linked as soon as it exists, so that a load failing later can still reach the
    // whole chain from the view's cursor and clear it.
    svgmlbuffer* b = create_svgml_buffer(view, capacity);
    if (b == nullptr) return nullptr;
    b->start = start;
    b->previous = last;
    if (last != nullptr)
        last->next = b;
    else
        view->cursor = b;
    return b;
}

// Copies checked element bytes into owned blocks, no record split across two.
int32_t prv_fill_blocks(PELUview* view, const uint8_t* elements, uint32_t length) {
    // Contiguous mode needs the whole space in one block; its capacity is the length rounded up,
    // so 25000 bytes get a block of 40000.
    if (view->flags_a & PELU_VIEW_A_CONTIGUOUS) {
        svgmlbuffer* b = prv_add_block(view, nullptr, view->start, length);
        if (b == nullptr)
            return glueReportError(PELU_ERR_NO_MEMORY, "read_svgml_buffer_by_file_reads", 4930), PELU_ERR_NO_MEMORY;
        std::memcpy(b->data, elements, length);
        b->used = length;
        return 0;
    }
    svgmlbuffer* last = nullptr;
    uint32_t pos = 0;
    while (pos < length) {
        // Block starts follow the bytes actually taken, not the capacities, so element offsets run
        // on without gaps even when a block keeps unused room at its end.
        svgmlbuffer* b = prv_add_block(view, last, view->start + pos, PELU_BLOCK_BYTES);
        if (b == nullptr)
            return glueReportError(PELU_ERR_NO_MEMORY, "read_svgml_buffer_from_mapped_memory", 4810),
                   PELU_ERR_NO_MEMORY;
        last = b;
        uint32_t taken = 0;
        while (pos + taken < length) {
            const uint8_t* r = elements + pos + taken;
            uint32_t own = pelu_rec_own(r), subtree = pelu_rec_subtree(r);
            if (own == 0 || subtree < own)
                return glueReportError(PELU_ERR_INVALID, "read_svgml_buffer_from_mapped_memory", 4825),
                       PELU_ERR_INVALID;
            // Takes a whole subtree when it fits, otherwise only the record itself, and then tries
            // its children one at a time. With 18000 of 20000 bytes taken, a record of 200 with a
            // subtree of 5000 adds just 200. Either step lands on the start of a record, so the
            // block always ends on a record boundary.
            if (taken + subtree <= b->allocated)
                taken += subtree;
            else if (taken + own <= b->allocated)
                taken += own;
            else
                break;
        }
        // A record that does not fit even an empty block would leave pos unchanged and loop
        // forever.
        if (taken == 0)
            return glueReportError(PELU_ERR_INVALID, "read_svgml_buffer_from_mapped_memory", 4849), PELU_ERR_INVALID;
        std::memcpy(b->data, elements + pos, taken);
        b->used = taken;
        pos += taken;
    }
    return 0;
}

// Builds the element space and one RAM name area from a checked image body.
int32_t prv_load(PELUview* view, const tPrvHeader& h, const uint8_t* elements, const uint8_t* names) {
    svgmlumem* d = view->data;
    int32_t status = prv_fill_blocks(view, elements, h.element_bytes);
    if (status == 0 && h.name_bytes > 0) {
        d->ram_names = static_cast<uint8_t*>(glueAllocMemory(view->glue, k_mem_names, h.name_bytes));
        if (d->ram_names == nullptr) {
            glueReportError(PELU_ERR_NO_MEMORY, "read_svgml_buffer_by_file_reads", 5101);
            status = PELU_ERR_NO_MEMORY;
        } else {
            std::memcpy(d->ram_names, names, h.name_bytes);
            d->ram_name_capacity = d->ram_name_used = h.name_bytes;
            // The copied names now live entirely in the RAM area, so the ROM area is emptied;
            // otherwise write_svgml_buffer_to_file would put both into the next image.
            d->rom_names = nullptr;
            d->rom_name_size = 0;
        }
    }
    // Blocks may already be linked when a later step fails, so they are released here and the view
    // does not keep a partly loaded document.
    if (status != 0) {
        clear_svgml_buffer(view);
        glueReportError(status, "read_svgml_buffer_from_file", 5216);
        return status;
    }
    d->parser_name_id = h.name_id;
    // Must precede prv_forget_layouts, whose walk stops at view->end.
    view->end = view->start + h.element_bytes;
    prv_forget_layouts(view);
    return 0;
}

// The readers only fill a view that has neither blocks nor a mapped image; they do not replace a
// document.
bool prv_empty(PELUview* view) { return view->cursor == nullptr && view->data->image == nullptr; }

}  // namespace

// Walks the flat records in document order and rebuilds the nesting on a stack, comparing it with
// the stored parents. Those are element offsets that include start, so nested records pass only
// for the start they were stored with. With start 0, a record of 400 with subtree 1000 opens {0,
// 1000}; a child of 600 at 400 must name parent 0 and ends exactly at 1000; a record at 1000 pops
// the entry and must have parent PELUundefined.
int32_t check_svgml_image_elements(const uint8_t* elements, uint32_t length, uint32_t start) {
    struct tOpen {
        uint32_t offset, end;
    } open[k_depth_max];
    uint32_t depth = 0;
    uint32_t pos = 0;
    while (pos < length) {
        if (length - pos < PELU_REC_HEADER) return PELU_ERR_INVALID;
        const uint8_t* r = elements + pos;
        uint32_t own = pelu_rec_own(r), subtree = pelu_rec_subtree(r);
        // Sizes are compared with length - pos, which cannot overflow as pos + own could. The
        // limit of PELU_RECORD_MAX_BYTES equals one block's capacity, which prv_fill_blocks needs
        // to place every record whole.
        if (own < PELU_REC_HEADER || own % 4 != 0 || own > PELU_RECORD_MAX_BYTES || own > length - pos)
            return PELU_ERR_INVALID;
        if (subtree < own || subtree > length - pos) return PELU_ERR_INVALID;
        uint32_t at = start + pos;
        while (depth > 0 && open[depth - 1].end <= at) depth--;
        uint32_t parent = depth > 0 ? open[depth - 1].offset : PELUundefined;
        if (pelu_rec_parent(r) != parent) return PELU_ERR_INVALID;
        // A child may end together with its parent but not beyond it.
        if (depth > 0 && at + subtree > open[depth - 1].end) return PELU_ERR_INVALID;
        uint32_t kind = pelu_rec_kind(r);
        const PELUelementClass* cls = get_svgml_kind_class(kind);
        // The record must be at least as large as its class, so that the class's fields lie inside
        // the checked bytes.
        if (cls == nullptr || cls->kind != (kind & PELU_KIND_VALUE_MASK) || own < cls->size) return PELU_ERR_INVALID;
        if (!(pelu_rd32(r) & PELU_ELEM_CLOSED)) return PELU_ERR_INVALID;
        uint32_t buf = get_text_buffer_offset(kind);
        if (buf != 0) {
            uint32_t cap = pelu_rd16(r + PELU_TEXT_CAPACITY), len = pelu_rd16(r + PELU_TEXT_LENGTH);
            // Room for a terminator must remain: a capacity of 16 accepts lengths 0 to 15.
            if (cap < 1 || buf + cap > own || (len != 0 && len >= cap)) return PELU_ERR_INVALID;
            if (!prv_line_cache_fits(r, kind, cap, own)) return PELU_ERR_INVALID;
        }
        if (subtree > own) {
            if (depth == k_depth_max) return PELU_ERR_INVALID;
            open[depth++] = {at, at + subtree};
        }
        pos += own;
    }
    return 0;
}

int32_t write_svgml_buffer_to_file(PELUview* view, FILE* file) {
    if (view == nullptr || view->data == nullptr || file == nullptr) return PELU_ERR_INVALID;
    PELUglueContext* ctx = view->glue;
    svgmlumem* d = view->data;
    uint8_t header[PELU_IMAGE_HEADER] = {};
    pelu_wr32(header, PELU_IMAGE_MAGIC);
    pelu_wr32(header + 4, get_svgml_schema_hash());
    pelu_wr32(header + 8, d->rom_name_size + d->ram_name_used);
    pelu_wr32(header + 12, view->end - view->start);
    pelu_wr16(header + 16, d->parser_name_id);
    bool ok = glueFileWrite(ctx, header, 1, sizeof(header), file) == sizeof(header);
    if (view->end > view->start) {
        // Only the used bytes of each block are written, so the elements are contiguous in the
        // file whatever the block layout was. The ROM names and then the RAM names follow, forming
        // the single name area whose size the header gives.
        for (svgmlbuffer* b = get_svgml_first_buffer(view); ok && b != nullptr; b = b->next) {
            if (b->used > 0) ok = glueFileWrite(ctx, b->data, 1, b->used, file) == b->used;
        }
    }
    if (ok && d->rom_name_size > 0)
        ok = glueFileWrite(ctx, d->rom_names, 1, d->rom_name_size, file) == d->rom_name_size;
    if (ok && d->ram_name_used > 0)
        ok = glueFileWrite(ctx, d->ram_names, 1, d->ram_name_used, file) == d->ram_name_used;
    // a short write is a failure: the caller must not trust the file
    return ok ? 0 : PELU_ERR_INVALID;
}

int32_t read_svgml_buffer_from_file(PELUview* view, FILE* file) {
    if (view == nullptr || view->data == nullptr || file == nullptr || !prv_empty(view)) return PELU_ERR_INVALID;
    PELUglueContext* ctx = view->glue;
    // The image may start at the file's current position; this is remembered before the header
    // read moves it and is needed for the size check.
    long at = glueFileTell(ctx, file);
    if (at < 0) return glueReportError(PELU_ERR_INVALID, "read_svgml_buffer_from_file", 5151), PELU_ERR_INVALID;
    uint8_t head[PELU_IMAGE_HEADER];
    tPrvHeader h{};
    if (glueFileRead(ctx, head, 1, sizeof(head), file) != sizeof(head) || prv_header(head, &h) != 0)
        return PELU_ERR_INVALID;
    // the body must be exactly what the header announces
    int64_t size = glueFileSize(ctx, file);
    uint64_t body = static_cast<uint64_t>(h.element_bytes) + h.name_bytes;
    // The image must reach exactly to the end of the file: trailing bytes are refused just like
    // missing ones.
    if (size < 0 || static_cast<uint64_t>(size) - static_cast<uint64_t>(at) != PELU_IMAGE_HEADER + body)
        return PELU_ERR_INVALID;
    // The body goes through a scratch buffer so that the view stays untouched until elements and
    // names have passed their checks. prv_load copies what it keeps, so the buffer is freed on
    // success and failure alike.
    auto* data = static_cast<uint8_t*>(glueAllocMemory(ctx, k_mem_scratch, body));
    if (data == nullptr)
        return glueReportError(PELU_ERR_NO_MEMORY, "read_svgml_buffer_by_file_reads", 4957), PELU_ERR_NO_MEMORY;
    int32_t status = glueFileRead(ctx, data, 1, body, file) == body ? 0 : PELU_ERR_INVALID;
    if (status == 0 && (check_svgml_image_elements(data, h.element_bytes, view->start) != 0 ||
                        !prv_names_ok(data + h.element_bytes, h.name_bytes))) {
        status = PELU_ERR_INVALID;
    }
    if (status == 0) status = prv_load(view, h, data, data + h.element_bytes);
    glueFreeMemory(ctx, data);
    return status;
}

namespace {

// True when an image has text areas with a line cache: drawing writes their
// lines and layout into the record, so only a copy of the image can hold them.
bool prv_image_needs_copy(const uint8_t* elements, uint32_t length) {
    for (uint32_t pos = 0; pos < length;) {
        const uint8_t* r = elements + pos;
        const uint32_t own = pelu_rec_own(r);
        // A zero size would stop the walk from advancing, so it ends the loop with the answer that
        // leads to a copy.
        if (own == 0 || get_textarea_line_cache(const_cast<uint8_t*>(r)) != nullptr) return true;
        pos += own;
    }
    return false;
}

// Map mode: one block over the image's element bytes, not owned and read-only;
// the image's name area is the ROM name buffer. The image must outlive the view.
int32_t prv_map(PELUview* view, const tPrvHeader& h, const uint8_t* image, size_t length) {
    svgmlumem* d = view->data;
    svgmlbuffer* b = create_svgml_buffer(view, 0);
    if (b == nullptr)
        return glueReportError(PELU_ERR_NO_MEMORY, "read_svgml_buffer_from_mapped_memory", 4751), PELU_ERR_NO_MEMORY;
    const uint8_t* elements = image + PELU_IMAGE_HEADER;
    // The cast only satisfies the field's type. These bytes belong to the caller and must not be
    // written, which is why the view is marked read-only below.
    b->data = const_cast<uint8_t*>(elements);
    b->start = view->start;
    // Used equals allocated, so the mapped block offers no spare room for an insert.
    b->used = b->allocated = h.element_bytes;
    view->cursor = b;
    view->flags_b |= PELU_VIEW_B_READ_ONLY;
    // From here on prv_empty is false for this view, and a second read into it is refused.
    d->image = image;
    d->image_length = static_cast<uint32_t>(length);
    d->image_element_base = PELU_IMAGE_HEADER;
    d->rom_names = h.name_bytes > 0 ? elements + h.element_bytes : nullptr;
    d->rom_name_size = h.name_bytes;
    d->parser_name_id = h.name_id;
    view->end = view->start + h.element_bytes;
    return 0;
}

int32_t prv_read_image(PELUview* view, const uint8_t* image, size_t length) {
    tPrvHeader h{};
    // The length test has to come first, because prv_header reads its fields unchecked.
    if (length < PELU_IMAGE_HEADER || prv_header(image, &h) != 0) return PELU_ERR_INVALID;
    // The sum is formed in 64 bits so that two large sizes cannot wrap around to a matching
    // length.
    if (length - PELU_IMAGE_HEADER != static_cast<uint64_t>(h.element_bytes) + h.name_bytes) return PELU_ERR_INVALID;
    const uint8_t* elements = image + PELU_IMAGE_HEADER;
    if (check_svgml_image_elements(elements, h.element_bytes, view->start) != 0 ||
        !prv_names_ok(elements + h.element_bytes, h.name_bytes)) {
        return PELU_ERR_INVALID;
    }
    // Clears a flag left from an earlier mapped document, since a copied load is editable; prv_map
    // sets it again.
    view->flags_b &= ~PELU_VIEW_B_READ_ONLY;
    if ((view->flags_a & PELU_VIEW_A_MAP_MODE) && !prv_image_needs_copy(elements, h.element_bytes)) {
        return prv_map(view, h, image, length);
    }
    return prv_load(view, h, elements, elements + h.element_bytes);
}

}  // namespace

// A copied load keeps no pointer into the image, but a mapped one does. Which of the two happens
// depends on the view's map mode and on the image's text areas, so a caller using map mode should
// keep the image alive either way.
int32_t read_svgml_buffer_from_mapped_memory(PELUview* view, const uint8_t* image, size_t length) {
    if (view == nullptr || view->data == nullptr || image == nullptr || !prv_empty(view)) return PELU_ERR_INVALID;
    return prv_read_image(view, image, length);
}

int32_t read_svgml_buffer_from_rom_file(PELUview* view, const PELUcacheSlot* entry) {
    if (entry == nullptr || entry->data == nullptr || entry->data_size < 0) return PELU_ERR_INVALID;
    int32_t status = read_svgml_buffer_from_mapped_memory(view, entry->data, static_cast<size_t>(entry->data_size));
    // An image that does not match is returned as PELU_ERR_INVALID without a report here; other
    // failures, such as lack of memory, are reported.
    if (status != 0 && status != PELU_ERR_INVALID) glueReportError(status, "read_svgml_buffer_from_rom_file", 5277);
    return status;
}
