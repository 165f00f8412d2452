// The element buffer: block chain, offset lookups and structural edits.
#include "source/pelu/libpelu/svgml/svgml_buffer.h"

#include <algorithm>
#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "source/pelu/libpelu/pelulib/pelu_log.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"

namespace {

// Keeps a document's element records as bytes spread over a doubly linked chain of blocks,
// addressed by offsets that run on from one block to the next. Lookups start at view->cursor and
// leave it on the block they found. Structural edits come down to insert_svgml_block and
// remove_svgml_block, which move bytes, refresh the block starts and then call
// update_svgml_offsets to repair stored offsets, ancestor sizes and handles. Inserting first plans
// the new fill of the affected blocks in planned, then moves bytes, then commits planned to used.
// A record is kept whole within one block, and raw pointers must be fetched again after an edit
// because the bytes may have moved.
constexpr char kQxSource[] = "source/pelu/libpelu/svgml/svgml_buffer";

// Reports and hands the code back, so a caller can report and return in one statement. The line
// argument is a plain number passed on to the report.
int32_t prv_fail(int32_t code, const char* name, int32_t line) {
    glueReportError(code, name, line);
    return code;
}

// Rounds up to a multiple of PELU_BLOCK_BYTES: 0 stays 0, 1 becomes one full unit, and an exact
// multiple is unchanged.
uint32_t prv_round_capacity(uint32_t size) {
    return (size + PELU_BLOCK_BYTES - 1) / PELU_BLOCK_BYTES * PELU_BLOCK_BYTES;
}

// The range is half open, so an empty block holds no offset and the view's end offset belongs to
// no block.
bool prv_holds(const svgmlbuffer* b, uint32_t offset) { return offset >= b->start && offset < b->start + b->used; }

svgmlbuffer* prv_last(PELUview* view) {
    // Starting at the cursor is enough because only the forward direction matters; the result is
    // null when the view has no blocks.
    svgmlbuffer* b = view->cursor;
    while (b != nullptr && b->next != nullptr) b = b->next;
    return b;
}

// The last non-empty block (whose bytes reach the end), else the first block.
svgmlbuffer* prv_end_block(PELUview* view) {
    // Removal leaves emptied blocks linked, so the physical last block may hold nothing and the
    // walk has to go back past it.
    svgmlbuffer* b = prv_last(view);
    while (b != nullptr && b->used == 0 && b->previous != nullptr) b = b->previous;
    return b;
}

// Recomputes the starts after b from the used sizes. The start of b itself must already be right,
// and used must hold its final values.
void prv_restart_from(svgmlbuffer* b) {
    for (; b != nullptr && b->next != nullptr; b = b->next) b->next->start = b->start + b->used;
}

bool prv_record_ok(const uint8_t* r) {
    // A zero own length would stop a record walk from advancing, and a subtree counts its own
    // record, so it can't be smaller than that.
    uint32_t own = pelu_rec_own(r);
    return own != 0 && own <= PELU_RECORD_MAX_BYTES && pelu_rec_subtree(r) >= own;
}

// A position in the chain: a block and a byte in it.
struct tPrvPos {
    svgmlbuffer* b;
    uint32_t pos;
    uint8_t* at() const { return b->data + pos; }
    // Steps over n bytes of the current block, then over any blocks it ends.
    void step(uint32_t n) {
        pos += n;
        // Leaves the position on a real record where there is one: with 100 bytes used, stepping
        // 20 from 80 gives 100, which becomes byte 0 of the next block. Empty blocks are passed
        // over in the same loop. In the last block the position may rest at used.
        while (b != nullptr && pos >= b->used && b->next != nullptr) {
            if (pos > b->used) QX_FATAL_AT(kQxSource, __LINE__);  // a record would straddle two blocks
            pos = 0;
            b = b->next;
        }
    }
};

// Returns false and leaves out untouched when no block holds the offset, which includes the view's
// end. The lookup also moves the view's cursor.
bool prv_pos_of(PELUview* view, uint32_t offset, tPrvPos* out) {
    svgmlbuffer* b = find_svgml_buffer(view, nullptr, offset);
    if (b == nullptr) return false;
    *out = {b, offset - b->start};
    return true;
}

// The new block is empty, so linking it in leaves the starts of the blocks behind it correct.
svgmlbuffer* prv_link_new_after(PELUview* view, svgmlbuffer* after) {
    svgmlbuffer* b = create_svgml_buffer(view, PELU_BLOCK_BYTES);
    if (b == nullptr) return nullptr;
    b->previous = after;
    b->next = after->next;
    if (after->next != nullptr) after->next->previous = b;
    after->next = b;
    b->start = after->start + after->used;
    b->planned = 0;
    return b;
}

// The block after a planning target, created and linked when missing.
svgmlbuffer* prv_next_target(PELUview* view, svgmlbuffer* t) {
    // An existing next block may still hold records. That is fine while planning, because the plan
    // counts planned bytes and the old contents are moved on later.
    if (t->next != nullptr) return t->next;
    svgmlbuffer* b = prv_link_new_after(view, t);
    if (b == nullptr) glueReportError(PELU_ERR_NO_MEMORY, "get_next_target_buffer", 1677);
    return b;
}

void prv_move(PELUview* view, uint8_t* dst, uint8_t* src, uint32_t n) {
    // A move that changes nothing must not mark the view as fragmented or count towards the
    // statistics.
    if (dst == src || n == 0) return;
    // Source and destination may overlap within one block, so memcpy would not do.
    std::memmove(dst, src, n);
    shift_svgml_pinned_pointers(view, src, n, dst - src);
    view->data->bytes_moved += n;
    // compact_svgml_buffer skips the packing unless this flag is set.
    view->flags_b |= PELU_VIEW_B_FRAGMENTED;
}

// Planning state: the target block, its index from the first planned block, and
// the write position in it.
struct tPrvTarget {
    svgmlbuffer* b;
    // Lets insert_svgml_block tell whether the target lies before a source block without walking
    // the chain.
    uint32_t index;
    uint32_t pos;
};

// Places one record of `own` bytes at the target, closing it and going on in the
// next block when it lacks room.
bool prv_plan_record(PELUview* view, tPrvTarget* t, uint32_t own) {
    // With 1000 bytes allocated, pos 980 and a record of 40, only 20 bytes are left: the block is
    // closed at 980 and the record takes bytes 0 to 39 of the next one, so pos ends at 40.
    if (t->b->allocated - t->pos < own) {
        t->b->planned = t->pos;
        svgmlbuffer* next = prv_next_target(view, t->b);
        if (next == nullptr) return false;
        *t = {next, t->index + 1, 0};
    }
    t->pos += own;
    return true;
}

// Copies a run of records laid out in the source chain into the target chain
// record by record (the target room was planned so no record is split).
void prv_copy_records(tPrvPos src, tPrvPos dst, uint32_t count, uint32_t new_parent, uint32_t source_first,
                      uint32_t target_first) {
    // Both done and count are bytes, not records.
    uint32_t done = 0;
    while (done < count) {
        uint32_t own = pelu_rec_own(src.at());
        // A zero length would loop for ever, and a record reaching past count means the run was
        // not cut at a record boundary.
        if (own == 0 || done + own > count) QX_FATAL_AT(kQxSource, __LINE__);
        std::memcpy(dst.at(), src.at(), own);
        uint32_t parent = pelu_rec_parent(dst.at());
        // The first record is a root by definition. A later one is a root too when its parent lies
        // outside the copied run, so a run may hold several siblings.
        if (done == 0 || parent < source_first || parent >= source_first + count) {
            parent = new_parent;  // a root of the run
        } else {
            // Keeps the distance from the start of the run: with the source at 200 and the target
            // at 500, a parent at 240 becomes 540.
            parent = parent - source_first + target_first;
        }
        pelu_wr32(dst.at() + PELU_REC_PARENT, parent);
        done += own;
        // There is no further record to step to after the last one.
        if (done < count) {
            src.step(own);
            dst.step(own);
        }
    }
}

PELUhandleTable* prv_handles(PELUview* view) { return view->handles; }

// The handle-based edits need both conditions, whereas insert_svgml_block, remove_svgml_block and
// copy_elems_to_svgml_buffer test only the read-only flag.
bool prv_editable(PELUview* view) {
    return (view->flags_b & PELU_VIEW_B_EDITABLE) && !(view->flags_b & PELU_VIEW_B_READ_ONLY);
}

}  // namespace

// Walks back from the given block or the cursor until a block starts at or before the offset, then
// forward until one holds it. Nearby lookups are therefore short. An offset equal to the view's
// end finds nothing, which is why appending is handled apart in insert_svgml_block.
svgmlbuffer* find_svgml_buffer(PELUview* view, svgmlbuffer* from, PELUelementOffset offset) {
    if (view == nullptr) return nullptr;
    svgmlbuffer* b = from != nullptr ? from : view->cursor;
    while (b != nullptr && offset < b->start) b = b->previous;
    while (b != nullptr && !prv_holds(b, offset)) {
        // The offset falls between two blocks' ranges, so going further forward can't find it.
        if (offset < b->start) return nullptr;
        b = b->next;
    }
    // The cursor moves only on success; a failed lookup leaves it where it was.
    if (b != nullptr) view->cursor = b;
    return b;
}

// Unlike find_svgml_buffer, this leaves the cursor alone.
svgmlbuffer* get_svgml_first_buffer(PELUview* view) {
    svgmlbuffer* b = view != nullptr ? view->cursor : nullptr;
    while (b != nullptr && b->previous != nullptr) b = b->previous;
    return b;
}

// The pointer is good only until the bytes move, so fetch it again after an insert, a removal, a
// reallocation or a compaction. It reaches no further than the end of its block; use tPrvPos::step
// to go from record to record.
uint8_t* get_svgml_buffer_pointer(PELUview* view, PELUelementOffset offset) {
    if (view == nullptr || view->cursor == nullptr) {
        glueReportError(PELU_ERR_INVALID, "get_svgml_buffer_pointer", 988);
        return nullptr;
    }
    svgmlbuffer* b = find_svgml_buffer(view, nullptr, offset);
    if (b == nullptr) {
        glueReportError(PELU_ERR_INVALID, "get_svgml_buffer_pointer", 1003);
        return nullptr;
    }
    return b->data + (offset - b->start);
}

// The reverse of get_svgml_buffer_pointer, done by searching the whole chain for the block whose
// used bytes enclose the pointer. It gives PELUundefined when none does, and the spare room behind
// used does not count.
PELUelementOffset get_svgml_buffer_offset(PELUview* view, const void* pointer) {
    const uint8_t* p = static_cast<const uint8_t*>(pointer);
    for (svgmlbuffer* b = get_svgml_first_buffer(view); b != nullptr; b = b->next) {
        if (b->data != nullptr && p >= b->data && p < b->data + b->used) {
            return b->start + static_cast<uint32_t>(p - b->data);
        }
    }
    return PELUundefined;
}

int32_t svgelem_contains(PELUview* view, PELUelementOffset ancestor, PELUelementOffset offset) {
    svgmlbuffer* b = find_svgml_buffer(view, nullptr, ancestor);
    if (b == nullptr) {
        glueReportError(PELU_ERR_INVALID, "svgelem_contains", 1062);
        return 0;
    }
    const uint8_t* r = b->data + (ancestor - b->start);
    // The ancestor's own record is left out. With the ancestor at 100, own length 20 and subtree
    // 60, offsets 120 to 159 give 1, while 100 and 160 give 0.
    return offset >= ancestor + pelu_rec_own(r) && offset < ancestor + pelu_rec_subtree(r) ? 1 : 0;
}

// Returns a block that is not linked yet; the caller sets its start and its neighbours. A size of
// 0 gives a block without data that does not own any.
svgmlbuffer* create_svgml_buffer(PELUview* view, uint32_t size) {
    PELUglueContext* ctx = view->glue;
    auto* b = static_cast<svgmlbuffer*>(glueAllocMemory(ctx, PELU_MEM_BLOCK, sizeof(svgmlbuffer)));
    if (b == nullptr) {
        glueReportError(PELU_ERR_NO_MEMORY, "create_svgml_buffer", 1203);
        return nullptr;
    }
    // Zeroing supplies the empty state that callers rely on: nothing used, no neighbours and no
    // flags.
    std::memset(b, 0, sizeof(*b));
    uint32_t capacity = prv_round_capacity(size);
    if (capacity != 0) {
        b->data = static_cast<uint8_t*>(glueAllocMemory(ctx, PELU_MEM_BLOCK_DATA, capacity));
        if (b->data == nullptr) {
            // The block header was allocated separately and would leak if only the data failed.
            glueFreeMemory(ctx, b);
            glueReportError(PELU_ERR_NO_MEMORY, "create_svgml_buffer", 1223);
            return nullptr;
        }
        // Tells compact_svgml_buffer and clear_svgml_buffer that the data is theirs to free, and
        // realloc_svgml_buffer that it may resize it.
        b->flags = PELU_BLOCK_OWNS_DATA;
        b->allocated = capacity;
    }
    return b;
}

// Runs after the bytes have moved and the block starts are refreshed. The changed argument is the
// edit position in old offsets, first is where the records behind the edit begin now, and parent
// is the innermost element whose subtree changes size. After an insert, first lies beyond the new
// bytes, so their unset contents are never read.
int32_t update_svgml_offsets(PELUview* view, PELUelementOffset changed, PELUelementOffset first,
                             PELUelementOffset parent, int32_t delta) {
    svgmlumem* d = view->data;
    // Unsigned arithmetic wraps, so adding ud also subtracts: for a delta of -24, 1000 + ud gives
    // 976.
    uint32_t ud = static_cast<uint32_t>(delta);
    // The end comes first because the record walk below is bounded by the new end.
    view->end += ud;
    if (d->first_style != PELUundefined && d->first_style >= changed) d->first_style += ud;
    int32_t status = 0;
    tPrvPos w;
    if (first < view->end && prv_pos_of(view, first, &w)) {
        for (uint32_t o = first; o < view->end;) {
            uint8_t* r = w.at();
            uint32_t own = pelu_rec_own(r);
            if (own == 0) {
                // The walk stops, but the ancestors and handles are still updated and the error is
                // returned at the end.
                status = prv_fail(PELU_ERR_INVALID, "update_svgml_offsets", 1552);
                break;
            }
            uint32_t p = pelu_rec_parent(r);
            // Parents lie before their children, so records ahead of the edit can't have a parent
            // behind it and need no visit. For 40 bytes inserted at 300, a parent at 320 becomes
            // 360 and one at 100 stays.
            if (p != PELUundefined && p >= changed) pelu_wr32(r + PELU_REC_PARENT, p + ud);
            if (pelu_rec_kind(r) == PELU_KIND_STYLE) {
                uint32_t link = pelu_rd32(r + PELU_REC_STYLE_NEXT);
                if (link != PELUundefined && link >= changed) pelu_wr32(r + PELU_REC_STYLE_NEXT, link + ud);
            }
            o += own;
            if (o < view->end) w.step(own);
        }
    }
    // Climbs from the given parent to the root and adjusts each closed element's subtree. These
    // records lie before the edit, so their offsets are still valid.
    for (uint32_t p = parent; p != PELUundefined;) {
        svgmlbuffer* b = find_svgml_buffer(view, nullptr, p);
        if (b == nullptr) break;
        uint8_t* r = b->data + (p - b->start);
        // An element without the closed flag gets no size change, and the climb ends there, so its
        // ancestors are left as they are too.
        if (!(pelu_rd32(r) & PELU_ELEM_CLOSED)) break;
        pelu_wr32(r + PELU_REC_SUBTREE, pelu_rec_subtree(r) + ud);
        p = pelu_rec_parent(r);
    }
    // Handles refer to elements by offset as well, so both lists get the same delta from the edit
    // position upwards.
    update_xml_elem_handles(view, PELU_LIST_TEMPORARY, changed, 0x7FFFFFFF, delta);
    update_xml_elem_handles(view, PELU_LIST_PERSISTENT, changed, 0x7FFFFFFF, delta);
    return status;
}

// Opens count bytes at offset and leaves their contents unset for the caller to fill. Without a
// source the space lies in one block. With a source nothing is copied here: its records are only
// measured, so that the space may spread over several blocks with each break falling between two
// records. The parent is the element whose subtree grows, or PELUundefined for none.
int32_t insert_svgml_block(PELUview* view, PELUelementOffset offset, PELUelementOffset parent, uint32_t count,
                           PELUview* source, PELUelementOffset source_offset) {
    if (view == nullptr || offset < view->start || offset > view->end || (view->flags_b & PELU_VIEW_B_READ_ONLY)) {
        return prv_fail(PELU_ERR_INVALID, "insert_svgml_block", 1590);
    }
    if (count == 0) return 0;
    bool copy = source != nullptr;
    // A plain gap is meant for one record and has to fit into one block, so its size is limited; a
    // copied run may be longer.
    if (!copy && count > PELU_RECORD_MAX_BYTES)
        return prv_fail(PELU_ERR_INVALID, "prepare_buffer_moves_for_bytes", 1712);
    bool contiguous = (view->flags_a & PELU_VIEW_A_CONTIGUOUS) != 0;
    uint32_t size = view->end - view->start;
    if (view->cursor == nullptr) {
        svgmlbuffer* b = create_svgml_buffer(view, contiguous ? count + size : PELU_BLOCK_BYTES);
        if (b == nullptr) {
            view->data->error = PELU_ERR_NO_MEMORY;
            return PELU_ERR_NO_MEMORY;
        }
        b->start = view->start;
        view->cursor = b;
    } else if (contiguous && count + size > view->cursor->allocated) {
        // A contiguous view stays in a single block, so room is made by enlarging that block
        // before any planning. The data may get a new address here.
        int32_t status = realloc_svgml_buffer(view, count + size);
        if (status != 0) return status;
    }
    view->data->bytes_inserted += count;

    // Appending moves no existing bytes. The search starts at the last non-empty block and takes
    // the first one with room for all of count; blocks it passes over after that are empty, so the
    // offsets still run on without a gap.
    if (offset == view->end) {
        svgmlbuffer* e = prv_end_block(view);
        svgmlbuffer* room = e;
        while (room != nullptr && room->allocated - room->used < count) room = room->next;
        // Only a plain gap gets a new block here. A copied run that fits nowhere in one piece goes
        // on to the planning below, which can spread it over blocks.
        if (room == nullptr && !copy) room = prv_link_new_after(view, prv_last(view));
        if (room != nullptr) {
            room->used += count;
            prv_restart_from(e);
            // The first record behind the edit would be at the new end, so the update only has to
            // deal with ancestors, the style list head and handles.
            return update_svgml_offsets(view, offset, offset + count, parent, static_cast<int32_t>(count));
        }
        if (!copy) {
            view->data->error = PELU_ERR_NO_MEMORY;
            return prv_fail(PELU_ERR_NO_MEMORY, "insert_svgml_block", 1642);
        }
    }

    // Plan: every block from q on gets the used size it will have.
    svgmlbuffer* q = offset == view->end ? prv_end_block(view) : find_svgml_buffer(view, nullptr, offset);
    if (q == nullptr) return prv_fail(PELU_ERR_INVALID, "get_svgml_buffer_start", 890);
    // The g bytes in front of the insertion point stay where they are.
    uint32_t g = offset - q->start;
    // Blocks the plan doesn't reach keep their present size when planned is committed.
    for (svgmlbuffer* b = q; b != nullptr; b = b->next) b->planned = b->used;
    q->planned = g;
    tPrvTarget t{q, 0, g};
    if (!copy) {
        // With 1000 bytes allocated, g = 900 and count = 200, the gap doesn't fit: q is closed at
        // 900 and the gap takes bytes 0 to 199 of the next block. The relocation in
        // resize_xml_elem_in_svgml_buffer relies on this.
        while (t.b->allocated < t.pos + count) {
            t.b->planned = t.pos;
            svgmlbuffer* next = prv_next_target(view, t.b);
            if (next == nullptr) return PELU_ERR_INVALID;
            t = {next, t.index + 1, 0};
        }
        t.pos += count;
    } else {
        tPrvPos s;
        // Nothing has moved yet, so source_offset is still valid even when source and view are the
        // same.
        if (!prv_pos_of(source, source_offset, &s)) return prv_fail(PELU_ERR_INVALID, "get_svgml_buffer_start", 918);
        for (uint32_t done = 0; done < count;) {
            const uint8_t* r = s.at();
            uint32_t own = pelu_rec_own(r);
            // The run must end exactly at a record boundary; a record reaching beyond count is
            // refused before any byte has moved.
            if (!prv_record_ok(r) || done + own > count) {
                return prv_fail(PELU_ERR_INVALID, "prepare_buffer_moves_for_elements", 1845);
            }
            if (!prv_plan_record(view, &t, own)) return PELU_ERR_INVALID;
            done += own;
            if (done < count) s.step(own);
        }
    }
    tPrvTarget dest_end = t;
    svgmlbuffer* src_end_block = nullptr;
    uint32_t src_end_pos = 0;
    // The old offset at which moving can stop. It stays at the end of the view unless the loop
    // finds records that are already in place.
    uint32_t stop = view->end;
    if (offset < view->end) {
        // The tail follows the new bytes, never into a block before its own, so
        // the planning ends where a block's records are already in place.
        svgmlbuffer* k = q;
        uint32_t k_index = 0, spos = g;
        bool in_place = false;
        while (k != nullptr) {
            if (spos < k->used) {
                // The target has fallen behind the source block. It is closed and restarted at the
                // source block, so the tail never moves towards the front; the room left behind is
                // for compact_svgml_buffer to recover.
                if (t.index < k_index) {
                    t.b->planned = t.pos;
                    t = {k, k_index, 0};
                }
                // Target and source meet, so this block and those behind it keep their contents
                // and their planned sizes.
                if (t.b == k && t.pos == spos) {
                    in_place = true;
                    // The block starts have not been refreshed yet, so this is an offset from
                    // before the insert, as the length of the tail requires.
                    stop = k->start + spos;
                    src_end_block = k;
                    src_end_pos = spos;
                    dest_end = t;
                    break;
                }
                uint32_t rem = k->used - spos;
                // The rest of the block fits as a whole, so its records need not be walked.
                if (t.b->allocated - t.pos >= rem) {
                    t.pos += rem;
                } else {
                    // Otherwise the rest is split between records. With 1000 allocated, t.pos 700
                    // and four records of 100 left, three stay up to 1000 and the fourth opens the
                    // next block.
                    while (spos < k->used) {
                        const uint8_t* r = k->data + spos;
                        if (!prv_record_ok(r) || spos + pelu_rec_own(r) > k->used) {
                            return prv_fail(PELU_ERR_INVALID, "prepare_buffer_moves_for_elements", 1845);
                        }
                        if (!prv_plan_record(view, &t, pelu_rec_own(r))) return PELU_ERR_INVALID;
                        spos += pelu_rec_own(r);
                    }
                }
                // Remembers where the last source bytes end, which is where the backward move
                // begins.
                src_end_block = k;
                src_end_pos = k->used;
            }
            spos = 0;
            k = k->next;
            k_index++;
        }
        if (!in_place) {
            t.b->planned = t.pos;
            dest_end = t;
        }
        // Move the tail back to front: every byte goes to the same or a later place.
        uint32_t left = stop - offset;
        svgmlbuffer* sb = src_end_block;
        uint32_t sp = src_end_pos;
        svgmlbuffer* db = dest_end.b;
        uint32_t dp = dest_end.pos;
        while (left > 0) {
            // Goes back over used up or empty blocks. Source positions are measured by used and
            // destination positions by planned, so used must keep its old values until the move is
            // over.
            while (sp == 0) {
                sb = sb->previous;
                sp = sb->used;
            }
            while (dp == 0) {
                db = db->previous;
                dp = db->planned;
            }
            // The chunk is limited to what one source block and one destination block can give and
            // take.
            uint32_t n = std::min({sp, dp, left});
            prv_move(view, db->data + dp - n, sb->data + sp - n, n);
            sp -= n;
            dp -= n;
            left -= n;
        }
    } else {
        t.b->planned = t.pos;
    }
    // Only now do the planned sizes become real; the starts and the stored offsets follow in that
    // order.
    for (svgmlbuffer* b = q; b != nullptr; b = b->next) b->used = b->planned;
    prv_restart_from(q);
    return update_svgml_offsets(view, offset, offset + count, parent, static_cast<int32_t>(count));
}

// Closes the gap within each block only. Blocks that lose all their bytes stay linked with used 0,
// to be filled by a later insert or freed by compact_svgml_buffer. The range may be whole records
// or the tail end of one, as when a record shrinks.
int32_t remove_svgml_block(PELUview* view, PELUelementOffset offset, PELUelementOffset parent, uint32_t count) {
    if (view == nullptr || count == 0 || offset < view->start || count > view->end - offset ||
        (view->flags_b & PELU_VIEW_B_READ_ONLY)) {
        return prv_fail(PELU_ERR_INVALID, "remove_svgml_block", 1930);
    }
    svgmlbuffer* first = find_svgml_buffer(view, nullptr, offset);
    if (first == nullptr) return prv_fail(PELU_ERR_INVALID, "get_svgml_buffer_start", 918);
    view->data->bytes_deleted += count;
    view->flags_b |= PELU_VIEW_B_FRAGMENTED;
    svgmlbuffer* b = first;
    uint32_t pos = offset - b->start;
    for (uint32_t left = count; left > 0;) {
        if (b == nullptr) QX_FATAL_AT(kQxSource, __LINE__);  // the chain ends before the space does
        uint32_t avail = b->used - pos;
        // The removal ends inside this block, so the bytes behind it slide down to pos.
        if (left < avail) {
            prv_move(view, b->data + pos, b->data + pos + left, avail - left);
            b->used -= left;
            left = 0;
        } else {
            // Everything from pos on goes, so nothing has to move. Removing 900 bytes at pos 300
            // of a block with 1000 used sets used to 300 and leaves 200 to take from the front of
            // the next block.
            b->used = pos;
            left -= avail;
            b = b->next;
            pos = 0;
        }
    }
    prv_restart_from(first);
    // The records behind the gap now begin at offset itself, so it serves both as the old edit
    // position and as the start of the walk.
    return update_svgml_offsets(view, offset, offset, parent, -static_cast<int32_t>(count));
}

// Opens room for one record of the kind's size, writes its header, sets its defaults and returns a
// temporary handle, or 0 on failure. A parent handle of 0 makes an element without a parent. The
// offset must be a record boundary or the view's end.
PELUelementHandle alloc_xml_elem_to_svgml_buffer(PELUview* view, PELUelementOffset offset, PELUelementHandle parent,
                                                 uint32_t kind) {
    if (view == nullptr || !prv_editable(view))
        return glueReportError(PELU_ERR_INVALID, "alloc_xml_elem_to_svgml_buffer", 3465), 0;
    uint32_t size = get_svgml_kind_record_size(kind);
    // Record sizes are multiples of 4, which resize_xml_elem_in_svgml_buffer also insists on and
    // the loop guard in remove_xml_elem_from_svgml_buffer counts on.
    if (size % 4 != 0) return glueReportError(14, "alloc_xml_elem_to_svgml_buffer", 3489), 0;
    // an unknown kind would fail its defaults: refuse it before the space changes
    if (get_svgml_kind_class(kind) == nullptr) return glueReportError(14, "reset_xml_elem", 5730), 0;
    uint32_t parent_offset = PELUundefined;
    if (parent != 0) {
        parent_offset = get_xml_elem_handle_offset(view, parent);
        if (parent_offset == PELUundefined)
            return glueReportError(PELU_ERR_INVALID, "alloc_xml_elem_to_svgml_buffer", 3478), 0;
    }
    if (insert_svgml_block(view, offset, parent_offset, size, nullptr, 0) != 0) return 0;
    // Fetched after the insert, since the space may have opened in another block.
    uint8_t* r = get_svgml_buffer_pointer(view, offset);
    if (r == nullptr) QX_FATAL_AT(kQxSource, __LINE__);
    // The opened bytes are unset, so the header has to be in place before a handle is made and the
    // defaults are applied.
    pelu_wr32(r + PELU_REC_KIND, kind);
    pelu_wr32(r + PELU_REC_PARENT, parent_offset);
    // A new element has no children, so its subtree is just its own record.
    pelu_wr32(r + PELU_REC_SUBTREE, size);
    pelu_wr16(r + PELU_REC_OWN, static_cast<uint16_t>(size));
    PELUelementHandle h = create_temporary_xml_elem_handle(view, offset);
    if (h == 0 || reset_xml_elem(view, h) != 0) return 0;
    return h;
}

PELUelementHandle append_xml_elem_to_svgml_buffer(PELUview* view, PELUelementHandle parent, uint32_t kind) {
    if (view == nullptr) return 0;
    // The closed flag lets update_svgml_offsets adjust the size of this element when children are
    // added later.
    return alloc_xml_elem_to_svgml_buffer(view, view->end, parent, kind | PELU_ELEM_PARSED | PELU_ELEM_CLOSED);
}

// Shrinks in place, grows in place, or moves the record to another block when the new size doesn't
// fit where it is. The handle stays valid and the element keeps its offset in all three cases.
int32_t resize_xml_elem_in_svgml_buffer(PELUview* view, PELUelementHandle handle, uint32_t size) {
    if (view == nullptr || !prv_editable(view))
        return prv_fail(PELU_ERR_INVALID, "resize_xml_elem_in_svgml_buffer", 3756);
    if (size % 4 != 0 || size < PELU_REC_HEADER || size > PELU_RECORD_MAX_BYTES) {
        return prv_fail(14, "resize_xml_elem_in_svgml_buffer", 3768);
    }
    PELUelementOffset off;
    uint8_t* r = get_xml_elem_handle_pointer(view, handle, &off);
    if (r == nullptr) return prv_fail(PELU_ERR_INVALID, "resize_xml_elem_in_svgml_buffer", 3762);
    // These values are read before any edit, because r no longer points at the record once bytes
    // have moved.
    uint32_t old = pelu_rec_own(r);
    uint32_t subtree = pelu_rec_subtree(r);
    uint32_t parent = pelu_rec_parent(r);
    if (size == old) return 0;
    if (size < old) {
        uint32_t k = old - size;
        // Passes the element's parent, not the element, so the sizes of the ancestors are adjusted
        // there and the element's own two lengths are set by hand below.
        int32_t status = remove_svgml_block(view, off + size, parent, k);
        if (status != 0) return status;
        r = get_xml_elem_handle_pointer(view, handle, nullptr);
        pelu_wr16(r + PELU_REC_OWN, static_cast<uint16_t>(size));
        pelu_wr32(r + PELU_REC_SUBTREE, subtree - k);
        // A relocated last record that opens its block goes back to the block before.
        svgmlbuffer* b = find_svgml_buffer(view, nullptr, off);
        svgmlbuffer* prev = b->previous;
        // Being last and opening its block means that the record is alone there and has no
        // children, so it can be moved without touching others.
        if (off + size == view->end && off == b->start && prev != nullptr && prev->data != nullptr &&
            prev->allocated - prev->used >= size) {
            uint8_t* dst = prev->data + prev->used;
            std::memcpy(dst, r, size);
            shift_svgml_pinned_pointers(view, r, size, dst - r);
            view->data->bytes_moved += size;
            // The record keeps its document offset: the previous block now ends where this record
            // ends, and the emptied block starts there.
            prev->used += size;
            b->used -= size;
            b->start += size;
            // The offset is now held by the previous block, so the cursor follows.
            view->cursor = prev;
            // The bytes have a new address but their offsets are unchanged, hence the delta of 0.
            update_xml_elem_handles(view, PELU_LIST_TEMPORARY, 0, 0, 0);
            update_xml_elem_handles(view, PELU_LIST_PERSISTENT, 0, 0, 0);
        }
        return 0;
    }
    uint32_t k = size - old;
    svgmlbuffer* b = find_svgml_buffer(view, nullptr, off);
    // With 1000 bytes allocated and a record of 100 at position 600, growing to 300 needs 900 and
    // stays in the block; growing to 500 would need 1100 and takes the relocation below.
    if ((view->flags_a & PELU_VIEW_A_CONTIGUOUS) || (off - b->start) + size <= b->allocated) {
        int32_t status = insert_svgml_block(view, off + old, parent, k, nullptr, 0);
        if (status != 0) return status;
        r = get_xml_elem_handle_pointer(view, handle, nullptr);
        std::memset(r + old, 0, k);
        pelu_wr16(r + PELU_REC_OWN, static_cast<uint16_t>(size));
        pelu_wr32(r + PELU_REC_SUBTREE, subtree + k);
        return 0;
    }
    // Relocation: open the new size after the record (it lands at the start of
    // a block), copy the record there, then remove the old copy.
    uint32_t m = off + old;
    // Old and new copy exist side by side for a while, so the ancestors grow by size here and
    // shrink by old at the end. Going from 100 to 500 adds 500 and takes off 100, which leaves the
    // wanted 400.
    int32_t status = insert_svgml_block(view, m, parent, size, nullptr, 0);
    if (status != 0) return status;
    uint8_t* src = get_svgml_buffer_pointer(view, off);
    uint8_t* dst = get_svgml_buffer_pointer(view, m);
    if (src == nullptr || dst == nullptr) QX_FATAL_AT(kQxSource, __LINE__);
    std::memcpy(dst, src, old);
    std::memset(dst + old, 0, k);
    pelu_wr16(dst + PELU_REC_OWN, static_cast<uint16_t>(size));
    pelu_wr32(dst + PELU_REC_SUBTREE, subtree + k);
    shift_svgml_pinned_pointers(view, src, old, dst - src);
    // Handles go over to the new copy before the old one is removed. The removal then shifts them
    // from m down by old, which is off again.
    move_xml_elem_handles(view, off, m);
    tPrvPos child;
    uint32_t c = m + size;
    // The children now follow the new copy but still name off as their parent. Walking them by
    // subtree size visits direct children only; each gets m, which the final removal turns back
    // into off.
    if (c < m + subtree + k && prv_pos_of(view, c, &child)) {
        while (true) {
            pelu_wr32(child.at() + PELU_REC_PARENT, m);
            uint32_t st = pelu_rec_subtree(child.at());
            // A zero size would keep the walk on the same child for ever.
            if (st == 0) QX_FATAL_AT(kQxSource, __LINE__);
            c += st;
            if (c >= m + subtree + k || !prv_pos_of(view, c, &child)) break;
        }
    }
    src = get_svgml_buffer_pointer(view, off);
    // The old copy has lost its children to the new one, so only its own record is left to remove.
    pelu_wr32(src + PELU_REC_SUBTREE, old);
    return remove_svgml_block(view, off, parent, old);
}

// Takes the element and its whole subtree out. The handle is deleted on every path, including the
// failing ones, so a caller must not use it afterwards. Tracked offsets are not adjusted here;
// delete_xml_elem does that.
int32_t remove_xml_elem_from_svgml_buffer(PELUview* view, PELUelementHandle handle) {
    if (view == nullptr || !prv_editable(view)) {
        delete_xml_elem_handle(view, handle);
        return prv_fail(PELU_ERR_INVALID, "remove_xml_elem_from_svgml_buffer", 4047);
    }
    PELUelementOffset off;
    const uint8_t* r = get_xml_elem_handle_pointer(view, handle, &off);
    if (r == nullptr) {
        delete_xml_elem_handle(view, handle);
        return prv_fail(PELU_ERR_INVALID, "remove_xml_elem_from_svgml_buffer", 4055);
    }
    uint32_t subtree = pelu_rec_subtree(r);
    uint32_t parent = pelu_rec_parent(r);
    // Unlink the removed style elements from the document's style list.
    svgmlumem* d = view->data;
    uint32_t prev = PELUundefined;
    // Bounds the walk in case the list runs in a circle: records take at least 4 bytes, so 400
    // bytes can't hold more than 100 of them and 101 steps are enough.
    uint32_t guard = (view->end - view->start) / 4 + 1;
    for (uint32_t cur = d->first_style; cur != PELUundefined && guard-- > 0;) {
        uint8_t* s = get_svgml_buffer_pointer(view, cur);
        if (s == nullptr) break;
        uint32_t next = pelu_rd32(s + PELU_REC_STYLE_NEXT);
        // The whole subtree counts, so style elements nested below the removed element are
        // unlinked as well. This must come before the removal, while the offsets still match the
        // bytes.
        if (cur >= off && cur < off + subtree) {
            if (prev == PELUundefined) {
                d->first_style = next;
            } else {
                pelu_wr32(get_svgml_buffer_pointer(view, prev) + PELU_REC_STYLE_NEXT, next);
            }
        } else {
            // Advances only over elements that stay, so several removed ones in a row are bridged
            // by a single link.
            prev = cur;
        }
        cur = next;
    }
    // Deleted before the bytes go, because the offset would afterwards belong to whatever record
    // moves up.
    delete_xml_elem_handle(view, handle);
    return remove_svgml_block(view, off, parent, subtree);
}

// Copies count bytes of whole records, opening the room first and filling it afterwards. Records
// whose parent is not part of the run become children of parent. Source and view may be the same.
int32_t copy_elems_to_svgml_buffer(PELUview* view, PELUelementOffset target, PELUelementOffset parent, PELUview* source,
                                   PELUelementOffset source_offset, uint32_t count) {
    if (view == nullptr || source == nullptr || (view->flags_b & PELU_VIEW_B_READ_ONLY)) {
        return prv_fail(PELU_ERR_INVALID, "copy_elems_to_svgml_buffer", 3577);
    }
    if (count == 0) return 0;
    if (source_offset < source->start || count > source->end - source_offset) {
        return prv_fail(PELU_ERR_INVALID, "copy_elems_to_svgml_buffer", 3583);
    }
    // A gap strictly inside the run would cut the source in two. Either end of the run is allowed
    // as a target.
    if (source == view && target > source_offset && target < source_offset + count) {
        return prv_fail(PELU_ERR_INVALID, "copy_elems_to_svgml_buffer", 3590);
    }
    int32_t status = insert_svgml_block(view, target, parent, count, source, source_offset);
    if (status != 0) return status;
    // In the same view, opening the room has pushed a run at or behind the target along. With the
    // run at 300, the target at 100 and 50 bytes, it is now read from 350.
    uint32_t from = source == view && source_offset >= target ? source_offset + count : source_offset;
    tPrvPos src, dst;
    if (!prv_pos_of(source, from, &src) || !prv_pos_of(view, target, &dst)) QX_FATAL_AT(kQxSource, __LINE__);
    prv_copy_records(src, dst, count, parent, from, target);
    // A copy within one view goes on using the names of that view, so names are carried over only
    // between two views.
    if (source != view) return copy_svgml_names(view, target, source, from, count);
    return 0;
}

namespace {

// The target must be the end of the parent's subtree or the start of one of its
// direct children.
bool prv_target_ok(PELUview* view, PELUelementOffset parent, const uint8_t* pr, PELUelementOffset target) {
    // Going from child to child by subtree size skips grandchildren. For a parent at 100 with own
    // length 20, subtree 100 and children at 120 and 150, the targets 120, 150 and 200 are
    // accepted and 130 is refused.
    uint32_t end = parent + pelu_rec_subtree(pr);
    if (target == end) return true;
    for (uint32_t c = parent + pelu_rec_own(pr); c < end;) {
        if (c == target) return true;
        const uint8_t* r = get_svgml_buffer_pointer(view, c);
        // A zero size would stop the walk from advancing.
        if (r == nullptr || pelu_rec_subtree(r) == 0) return false;
        c += pelu_rec_subtree(r);
    }
    return false;
}

}  // namespace

// Copies an element with its subtree from source to target and returns a temporary handle to the
// copy, or 0. The checks on kind, parent and target all come before the first change to the view.
PELUelementHandle insert_xml_elem(PELUview* view, PELUelementOffset target, PELUelementHandle parent, const char* id,
                                  PELUview* source, PELUelementHandle element) {
    if (view == nullptr || !prv_editable(view)) return glueReportError(PELU_ERR_INVALID, "insert_xml_elem", 6178), 0;
    PELUelementOffset so;
    const uint8_t* sr = get_xml_elem_handle_pointer(source, element, &so);
    if (sr == nullptr) return glueReportError(PELU_ERR_INVALID, "insert_xml_elem", 6185), 0;
    uint32_t kind = pelu_rec_kind(sr);
    if (!(kind & PELU_KIND_CONTENT) && kind != PELU_KIND_SYMBOL)
        return glueReportError(PELU_ERR_INVALID, "insert_xml_elem", 6188), 0;
    if (parent == 0) return glueReportError(PELU_ERR_INVALID, "insert_xml_elem", 6193), 0;
    PELUelementOffset po;
    const uint8_t* pr = get_xml_elem_handle_pointer(view, parent, &po);
    if (pr == nullptr) return glueReportError(PELU_ERR_INVALID, "insert_xml_elem", 6197), 0;
    if (!prv_target_ok(view, po, pr, target))
        return glueReportError(PELU_ERR_INVALID, "check_target_and_owner_offsets", 813), 0;
    // Read before the copy, which may move the source record when both views are the same.
    uint32_t count = pelu_rec_subtree(sr);
    if (copy_elems_to_svgml_buffer(view, target, po, source, so, count) != 0) return 0;
    uint8_t* r = get_svgml_buffer_pointer(view, target);
    if (r == nullptr) QX_FATAL_AT(kQxSource, __LINE__);
    // A copied symbol becomes a use element. Only the kind bits are replaced and the other flags
    // in that word are kept; symbols deeper in the subtree are not changed.
    if (pelu_rec_kind(r) == PELU_KIND_SYMBOL) pelu_wr32(r, (pelu_rd32(r) & ~PELU_KIND_VALUE_MASK) | PELU_KIND_USE);
    if (id != nullptr && (pelu_rec_kind(r) & PELU_KIND_CORE)) {
        uint32_t name = create_svgml_name(view, id);
        // Fetched again in case making the name has moved the record; a name of 0 leaves the
        // record's name field as it was copied.
        r = get_svgml_buffer_pointer(view, target);
        if (name != 0) pelu_wr16(r + 14, static_cast<uint16_t>(name));
    }
    // The lower-level insert does not touch the tracked offsets, so those at or behind the target
    // are moved here.
    for (PELUelementOffset& t : view->data->tracked) {
        if (t != PELUundefined && t >= target) t += count;
    }
    return create_temporary_xml_elem_handle(view, target);
}

PELUelementHandle insert_xml_elem_after(PELUview* view, PELUelementHandle reference, PELUelementHandle parent,
                                        const char* id, PELUview* source, PELUelementHandle element) {
    PELUelementOffset off;
    const uint8_t* r = get_xml_elem_handle_pointer(view, reference, &off);
    if (r == nullptr) return glueReportError(PELU_ERR_INVALID, "insert_xml_elem_after", 6230), 0;
    // The target is the end of the reference's subtree, so the copy lands behind all its
    // descendants. The reference must be a direct child of parent for the target check to pass.
    return insert_xml_elem(view, off + pelu_rec_subtree(r), parent, id, source, element);
}

PELUelementHandle insert_xml_elem_before(PELUview* view, PELUelementHandle reference, PELUelementHandle parent,
                                         const char* id, PELUview* source, PELUelementHandle element) {
    PELUelementOffset off = get_xml_elem_handle_offset(view, reference);
    if (off == PELUundefined) return glueReportError(PELU_ERR_INVALID, "insert_xml_elem_before", 6254), 0;
    // Uses the reference's own offset as the target, so the copy takes its place and the reference
    // moves back.
    return insert_xml_elem(view, off, parent, id, source, element);
}

int32_t delete_xml_elem(PELUview* view, PELUelementHandle handle) {
    PELUelementOffset off;
    const uint8_t* r = get_xml_elem_handle_pointer(view, handle, &off);
    if (r == nullptr) {
        delete_xml_elem_handle(view, handle);
        return prv_fail(PELU_ERR_INVALID, "delete_xml_elem", 6314);
    }
    // Needed after the removal for the tracked offsets, when the record is gone.
    uint32_t subtree = pelu_rec_subtree(r);
    int32_t status = remove_xml_elem_from_svgml_buffer(view, handle);
    if (status != 0) return status;
    for (PELUelementOffset& t : view->data->tracked) {
        if (t == PELUundefined || t < off) continue;
        // For an element at 200 with a subtree of 50, a tracked 220 becomes PELUundefined, 300
        // becomes 250 and 150 is left alone.
        t = t < off + subtree ? PELUundefined : t - subtree;
    }
    return 0;
}

namespace {

// Moves by copying first and deleting the original afterwards; the handle still finds the original
// because the insert updates handles. The result is a new handle and the old one is gone. If the
// copy fails, the element stays in the document but its handle is deleted.
PELUelementHandle prv_move_elem(PELUview* view, PELUelementHandle reference, PELUelementHandle parent,
                                PELUelementHandle element, bool after, int32_t line) {
    PELUelementHandle copy = after ? insert_xml_elem_after(view, reference, parent, nullptr, view, element)
                                   : insert_xml_elem_before(view, reference, parent, nullptr, view, element);
    if (copy == 0) {
        delete_xml_elem_handle(view, element);
        return glueReportError(PELU_ERR_INVALID, after ? "move_xml_elem_after" : "move_xml_elem_before", line), 0;
    }
    if (delete_xml_elem(view, element) != 0) {
        return glueReportError(PELU_ERR_INVALID, after ? "move_xml_elem_after" : "move_xml_elem_before", line), 0;
    }
    return copy;
}

}  // namespace

PELUelementHandle move_xml_elem_before(PELUview* view, PELUelementHandle reference, PELUelementHandle parent,
                                       PELUelementHandle element) {
    return prv_move_elem(view, reference, parent, element, false, 6364);
}

PELUelementHandle move_xml_elem_after(PELUview* view, PELUelementHandle reference, PELUelementHandle parent,
                                      PELUelementHandle element) {
    return prv_move_elem(view, reference, parent, element, true, 6393);
}

int32_t realloc_svgml_buffer(PELUview* view, uint32_t size) {
    svgmlbuffer* b = get_svgml_first_buffer(view);
    // Works only on a view with exactly one block that owns its data, which is the layout of a
    // contiguous view.
    if (b == nullptr || b->next != nullptr || b->data == nullptr || !(b->flags & PELU_BLOCK_OWNS_DATA)) {
        return prv_fail(PELU_ERR_INVALID, "realloc_svgml_buffer", 1392);
    }
    uint32_t capacity = prv_round_capacity(size);
    // never below the bytes in use: they would be cut off
    if (capacity < b->used) return prv_fail(PELU_ERR_INVALID, "realloc_svgml_buffer", 1398);
    if (capacity == b->allocated) return 0;
    uint8_t* old = b->data;
    auto* data = static_cast<uint8_t*>(glueReallocMemory(view->glue, PELU_MEM_BLOCK_DATA, old, capacity));
    if (data == nullptr) {
        view->data->error = PELU_ERR_NO_MEMORY;
        return prv_fail(PELU_ERR_NO_MEMORY, "realloc_svgml_buffer", 1410);
    }
    // Pinned pointers into the old data must follow to the new address; old serves here only as
    // the base for that distance.
    if (data != old) shift_svgml_pinned_pointers(view, old, b->used, data - old);
    b->data = data;
    b->allocated = capacity;
    return 0;
}

// Packs the records towards the front of the chain in their present order and frees the blocks
// left over. Document offsets don't change, only addresses. Names in RAM are compacted first, even
// when the blocks are not fragmented.
int32_t compact_svgml_buffer(PELUview* view) {
    if (view == nullptr) return PELU_ERR_INVALID;
    if (view->flags_b & PELU_VIEW_B_READ_ONLY) return 0;
    if (view->data->ram_names != nullptr) compact_svgml_names(view);
    if (!(view->flags_b & PELU_VIEW_B_FRAGMENTED)) return 0;
    svgmlbuffer* first = get_svgml_first_buffer(view);
    if (view->flags_a & PELU_VIEW_A_CONTIGUOUS) {
        // A contiguous view has nothing to pack, so its one block is just cut down to the rounded
        // size in use.
        int32_t status = first != nullptr ? realloc_svgml_buffer(view, first->used) : 0;
        if (status == 0) view->flags_b &= ~PELU_VIEW_B_FRAGMENTED;
        return status;
    }
    if (view->start == view->end || first == nullptr) {
        view->flags_b &= ~PELU_VIEW_B_FRAGMENTED;
        return 0;
    }
    // Plan every record from the first block on, packing blocks in order.
    for (svgmlbuffer* b = first; b != nullptr; b = b->next) b->planned = 0;
    tPrvTarget t{first, 0, 0};
    for (svgmlbuffer* k = first; k != nullptr; k = k->next) {
        // With blocks of 1000 holding 600, 300 and 500, the second fits behind the first at 900.
        // Of the third, made up of records of 100, one fills the first block and four go to the
        // second, so the third block is freed.
        if (t.b->allocated - t.pos >= k->used) {
            t.pos += k->used;
            continue;
        }
        for (uint32_t spos = 0; spos < k->used;) {
            const uint8_t* r = k->data + spos;
            if (!prv_record_ok(r) || spos + pelu_rec_own(r) > k->used) {
                return prv_fail(PELU_ERR_INVALID, "prepare_buffer_moves_for_elements", 1845);
            }
            if (t.b->allocated - t.pos < pelu_rec_own(r)) {
                t.b->planned = t.pos;
                t = {t.b->next, t.index + 1, 0};
                if (t.b == nullptr) QX_FATAL_AT(kQxSource, __LINE__);  // packing never needs more blocks
            }
            t.pos += pelu_rec_own(r);
            spos += pelu_rec_own(r);
        }
    }
    t.b->planned = t.pos;
    // Move front to back: every byte goes to the same or an earlier place.
    svgmlbuffer* sb = first;
    svgmlbuffer* db = first;
    uint32_t sp = 0, dp = 0;
    for (uint32_t left = view->end - view->start; left > 0;) {
        // Skips blocks that are empty or finished. As in insert_svgml_block, the source side is
        // measured by used and the destination side by planned.
        while (sp == sb->used) {
            sb = sb->next;
            sp = 0;
        }
        while (dp == db->planned) {
            db = db->next;
            dp = 0;
        }
        uint32_t n = std::min({sb->used - sp, db->planned - dp, left});
        prv_move(view, db->data + dp, sb->data + sp, n);
        sp += n;
        dp += n;
        left -= n;
    }
    for (svgmlbuffer* b = first; b != nullptr; b = b->next) b->used = b->planned;
    prv_restart_from(first);
    // The cursor may be on a block that is about to be freed, so it goes to the first one, which
    // is kept.
    view->cursor = first;
    update_xml_elem_handles(view, PELU_LIST_TEMPORARY, 0, 0, 0);
    update_xml_elem_handles(view, PELU_LIST_PERSISTENT, 0, 0, 0);
    // The plan ended in this block, so the blocks behind it are empty by now.
    svgmlbuffer* last = t.b;
    while (last->next != nullptr) {
        svgmlbuffer* b = last->next;
        last->next = b->next;
        if (b->next != nullptr) b->next->previous = last;
        if (b->flags & PELU_BLOCK_OWNS_DATA) glueFreeMemory(view->glue, b->data);
        glueFreeMemory(view->glue, b);
    }
    view->flags_b &= ~PELU_VIEW_B_FRAGMENTED;
    return 0;
}

namespace {

// Another document of the same list holding `p` as its image or names.
bool prv_shared(PELUview* view, const void* p) {
    if (p == nullptr || view->glue == nullptr) return false;
    // The context may be anywhere in the list, so the search first goes back to its head.
    PELUview* v = glueGetSvgmlContext(view->glue);
    if (v == nullptr) return false;
    while (v->previous != nullptr) v = v->previous;
    for (; v != nullptr; v = v->next) {
        if (v == view || v->data == nullptr) continue;
        if (v->data->image == p || v->data->ram_names == p || v->data->rom_names == p) return true;
    }
    return false;
}

}  // namespace

// Returns the view to an empty state at its present start. The read-only flag is cleared too, and
// the handles are emptied while the blocks still exist.
int32_t clear_svgml_buffer(PELUview* view) {
    if (view == nullptr) return PELU_ERR_INVALID;
    svgmlumem* d = view->data;
    empty_svgml_handles(view);
    for (svgmlbuffer* b = get_svgml_first_buffer(view); b != nullptr;) {
        // The link has to be read before the block is freed.
        svgmlbuffer* next = b->next;
        if (b->flags & PELU_BLOCK_OWNS_DATA) glueFreeMemory(view->glue, b->data);
        glueFreeMemory(view->glue, b);
        b = next;
    }
    view->cursor = nullptr;
    view->flags_b &= ~(PELU_VIEW_B_READ_ONLY | PELU_VIEW_B_FRAGMENTED | PELU_VIEW_B_SKIP_TEXT_REFRESH | PELU_VIEW_B_12);
    // Names still used by another document are left to it, and only this view's pointer is
    // dropped.
    if (d->ram_names != nullptr && !prv_shared(view, d->ram_names)) glueFreeMemory(view->glue, d->ram_names);
    d->ram_names = nullptr;
    d->ram_name_capacity = 0;
    d->ram_name_used = 0;
    d->rom_names = nullptr;
    d->rom_name_size = 0;
    // The host maps no files, so an image is never ours to release here; a
    // shared one stays with the documents that use it.
    d->image = nullptr;
    d->image_length = 0;
    d->image_element_base = 0;
    view->flags_b &= ~PELU_VIEW_B_MAPPED;
    d->first_style = PELUundefined;
    view->end = view->start;
    update_svgml_view_coverage(view);
    return 0;
}

// The view must have no blocks, no content and no image. The element at source_offset is copied
// with its subtree and becomes a root without a parent.
int32_t copy_svgml_to_new_svgml_buffer(PELUview* view, PELUview* source, PELUelementOffset source_offset) {
    if (view == nullptr || source == nullptr || view->cursor != nullptr || view->start != view->end ||
        view->data->image != nullptr) {
        return prv_fail(PELU_ERR_INVALID, "copy_svgml_to_new_svgml_buffer", 4598);
    }
    if (source->data->image != nullptr) {
        view->data->image = source->data->image;
        view->data->image_length = source->data->image_length;
        view->data->rom_names = source->data->rom_names;
        view->data->rom_name_size = source->data->rom_name_size;
        // Shifts the base by the distance into the source: with a base of 1000, a source start of
        // 0 and an offset of 240 it becomes 1240.
        view->data->image_element_base = source->data->image_element_base + (source_offset - source->start);
        view->flags_b |= source->flags_b & PELU_VIEW_B_MAPPED;
        // The mapped flag is handed over, so it is not set on both views at once.
        source->flags_b &= ~PELU_VIEW_B_MAPPED;
    }
    // Looking the block up first avoids the extra error report that get_svgml_buffer_pointer would
    // make for an offset nobody holds.
    const uint8_t* r = find_svgml_buffer(source, nullptr, source_offset) != nullptr
                           ? get_svgml_buffer_pointer(source, source_offset)
                           : nullptr;
    int32_t status = r != nullptr ? copy_elems_to_svgml_buffer(view, view->start, PELUundefined, source, source_offset,
                                                               pelu_rec_subtree(r))
                                  : PELU_ERR_INVALID;
    if (status != 0) return prv_fail(status, "copy_svgml_to_new_svgml_buffer", 4623);
    return 0;
}

// Each output may be null when the caller doesn't want it.
int32_t get_svgml_memory_usage(PELUview* view, uint32_t* fixed, uint32_t* names, uint32_t* block_records,
                               uint32_t* block_data) {
    if (view == nullptr) return PELU_ERR_INVALID;
    uint32_t count = 0, data = 0;
    for (svgmlbuffer* b = get_svgml_first_buffer(view); b != nullptr; b = b->next) {
        count++;
        // Data a block doesn't own is left out here, while print_svgml_memory_usage counts the
        // allocated size of all blocks.
        if (b->flags & PELU_BLOCK_OWNS_DATA) data += b->allocated;
    }
    if (fixed != nullptr) *fixed = PELU_VIEW_RECORD_BYTES + PELU_VIEW_DATA_BYTES;
    if (names != nullptr) *names = view->data->ram_name_capacity;
    if (block_records != nullptr) *block_records = count * static_cast<uint32_t>(sizeof(svgmlbuffer));
    if (block_data != nullptr) *block_data = data;
    return 0;
}

namespace {

uint32_t prv_percent(uint32_t part, uint32_t whole) {
    // The product is formed in 64 bits because part * 100 exceeds 32 bits from about 43 million
    // on. The result is cut, not rounded, so 2 of 3 gives 66.
    return whole == 0 ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(part) * 100 / whole);
}

}  // namespace

int32_t print_svgml_memory_usage(PELUview* view) {
    if (view == nullptr) return PELU_ERR_INVALID;
    svgmlumem* d = view->data;
    uint32_t rom = d->rom_name_size, used = d->ram_name_used, cap = d->ram_name_capacity;
    pelu_log("");
    pelu_log("%42s:", d->name);
    pelu_log("%42s:            offsets,    used/alloc,  unused", "memory allocations for name buffers");
    pelu_log("%42s: %7u .. %7u,  %6u/%6u, %6u (%2u%%)", "ROM name buffer", 0u, rom, rom, rom, 0u, 0u);
    // RAM name offsets continue where the ROM names end: with 500 bytes of ROM names and 200 used
    // in RAM, the line shows 500 to 700.
    pelu_log("%42s: %7u .. %7u,  %6u/%6u, %6u (%2u%%)", "RAM name buffer", rom, rom + used, used, cap, cap - used,
             prv_percent(cap - used, cap));
    pelu_log("%23u name buffer in RAM: %u bytes used / %u bytes available, %u unused bytes (%2u%%)", 1u, used, cap,
             cap - used, prv_percent(cap - used, cap));
    pelu_log("");
    pelu_log("%42s:            offsets,    used/alloc,  unused", "memory allocations for SVG buffers");
    uint32_t n = 0, total_used = 0, total_alloc = 0;
    for (svgmlbuffer* b = get_svgml_first_buffer(view); b != nullptr; b = b->next) {
        n++;
        pelu_log("%42u: %7u .. %7u,  %6u/%6u, %6u (%2u%%)", n, b->start, b->start + b->used, b->used, b->allocated,
                 b->allocated - b->used, prv_percent(b->allocated - b->used, b->allocated));
        total_used += b->used;
        total_alloc += b->allocated;
    }
    pelu_log("%22u SVG content buffers: %u bytes used / %u bytes available, %u unused bytes (%2u%%)", n, total_used,
             total_alloc, total_alloc - total_used, prv_percent(total_alloc - total_used, total_alloc));
    pelu_log("");
    uint32_t all_used = total_used + used, all_alloc = total_alloc + cap;
    pelu_log("%42s: %u bytes used / %u bytes available, %u unused bytes (%2u%%)", "total buffer allocations for XML",
             all_used, all_alloc, all_alloc - all_used, prv_percent(all_alloc - all_used, all_alloc));
    pelu_log("");
    pelu_log("%42s:", "auxiliary buffer allocations");
    // The 48 is a fixed figure for the log, whereas get_svgml_memory_usage multiplies by
    // sizeof(svgmlbuffer).
    pelu_log("%21u * struct svgmlbuffer: %u * %u = %u bytes allocated", n, n, 48u, n * 48u);
    pelu_log("%27u * struct svgml: %u * %u = %u bytes allocated", 1u, 1u, PELU_VIEW_RECORD_BYTES,
             PELU_VIEW_RECORD_BYTES);
    pelu_log("%23u * struct svgmlumem: %u * %u = %u bytes allocated", 1u, 1u, PELU_VIEW_DATA_BYTES,
             PELU_VIEW_DATA_BYTES);
    if (PELUhandleTable* t = prv_handles(view)) {
        // The handle count leaves out the reserved slots, but the byte total includes them.
        pelu_log("%20u shared handle context: %u handles * %u bytes per handle, total of %u bytes allocated", 1u,
                 t->slot_count - PELU_HANDLE_RESERVED, 32u, t->slot_count * 32u + 64u);
    }
    pelu_log("");
    // These counters add up over many edits while the base is what is in use now, so the
    // percentage can pass 100: 3000 bytes inserted with 1000 in use gives 300.
    pelu_log("%42s: %9u (%3u%% relative to used bytes )", "total bytes inserted", d->bytes_inserted,
             prv_percent(d->bytes_inserted, total_used));
    pelu_log("%42s: %9u (%3u%% relative to used bytes )", "total bytes deleted", d->bytes_deleted,
             prv_percent(d->bytes_deleted, total_used));
    pelu_log("%42s: %9u (%3u%% relative to used bytes )", "total bytes memmoved", d->bytes_moved,
             prv_percent(d->bytes_moved, total_used));
    pelu_log("");
    return 0;
}
