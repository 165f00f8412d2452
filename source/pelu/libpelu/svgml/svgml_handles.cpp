// Element handles: the slot table, its three lists and temporary stack frames.
#include "source/pelu/libpelu/svgml/svgml_handles.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"

namespace {

// Hands out 32-bit numbers that stand for elements and keeps them naming the right record while
// the element space is edited. A handle packs a slot number with that slot's generation, and every
// lookup passes through prv_slot_of, so a released or advanced handle stops resolving. Slots 1 to
// 3 are the heads of the free, temporary and persistent lists, and a link of 0 ends a list. Views
// of one glue context share the table, so the per-view functions compare owners. Edits are
// followed by update_xml_elem_handles and move_xml_elem_handles, which look blocks up again and
// therefore need the new block layout in place.
constexpr uint32_t k_generation_mask = 0x3FFF;

// What every invalid handle resolves to: no owner, no block, no element.
PELUhandleSlot g_invalid_slot = {nullptr, nullptr, PELUundefined, 0, 0, 0, 0, 0};

PELUhandleTable* prv_table(PELUview* view) { return view != nullptr ? view->handles : nullptr; }

// Finds the table without a view, for callers that hold only a glue context, such as the stack
// frame functions and the purge.
PELUhandleTable* prv_glue_table(PELUglueContext* ctx) {
    return ctx != nullptr ? static_cast<PELUhandleTable*>(glueGetHandleContext(ctx)) : nullptr;
}

// The slot number of a valid handle, 0 otherwise. Slots off every list (free
// ones) never validate, so a crafted value cannot release a slot twice.
uint32_t prv_slot_of(PELUhandleTable* t, PELUelementHandle h) {
    // The top two bits must be clear, which also rejects PELU_HANDLE_STACK_NONE when a failed
    // marker is passed back in.
    if (t == nullptr || (h & 0xC0000000u) != 0) return 0;
    uint32_t s = h & 0xFFFF;
    // Slot 0 and the list heads are below PELU_HANDLE_RESERVED, so handle 0 fails here and can
    // serve as "no handle".
    if (s < PELU_HANDLE_RESERVED || s >= t->slot_count) return 0;
    const PELUhandleSlot& slot = pelu_handle_slots(t)[s];
    if (((h >> 16) & k_generation_mask) != (slot.generation & k_generation_mask)) return 0;
    // The temporary bit doubles as the in-use bit: persistent handles and stack markers carry it
    // as well, and prv_forget clears it.
    if ((slot.flags & PELU_HANDLE_TEMPORARY) == 0) return 0;
    return s;
}

// An unusable handle yields the one shared g_invalid_slot, so callers may read the result
// unchecked but must not write through it.
PELUhandleSlot& prv_resolve(PELUview* view, PELUelementHandle h) {
    PELUhandleTable* t = prv_table(view);
    uint32_t s = prv_slot_of(t, h);
    return s != 0 ? pelu_handle_slots(t)[s] : g_invalid_slot;
}

// Slot 5 at generation 3 gives 0x00030005. Only the low 14 generation bits fit, which is why
// prv_slot_of masks both sides before comparing.
PELUelementHandle prv_value(PELUhandleTable* t, uint32_t s) {
    return ((pelu_handle_slots(t)[s].generation & k_generation_mask) << 16) | s;
}

// No special case is needed for the first slot of a list: its previous link is the list number, so
// the write lands in the head. The slot's own links stay stale until prv_push sets them.
void prv_unlink(PELUhandleSlot* slots, uint32_t s) {
    uint16_t prev = slots[s].previous, next = slots[s].next;
    slots[prev].next = next;
    if (next != 0) slots[next].previous = prev;
}

// Pushing at the front keeps the temporary list newest first. Stack frames depend on that:
// everything created after a marker lies between the list head and the marker.
void prv_push(PELUhandleSlot* slots, uint32_t list, uint32_t s) {
    uint16_t first = slots[list].next;
    slots[s].next = first;
    slots[s].previous = static_cast<uint16_t>(list);
    if (first != 0) slots[first].previous = static_cast<uint16_t>(s);
    slots[list].next = static_cast<uint16_t>(s);
}

// Raising the generation is what makes every copy of the old handle value fail; the links are left
// for the caller to handle.
void prv_forget(PELUhandleSlot& slot) {
    slot.generation++;
    slot.owner = nullptr;
    slot.flags = 0;
    slot.offset = PELUundefined;
    slot.block = nullptr;
}

void prv_release(PELUhandleTable* t, uint32_t s) {
    PELUhandleSlot* slots = pelu_handle_slots(t);
    prv_unlink(slots, s);
    prv_push(slots, PELU_LIST_FREE, s);
    prv_forget(slots[s]);
}

// Moves the run from the temporary list's first slot down to `last` onto the
// front of the free list, invalidating each; 22 (and no change) when the run
// holds a locked marker other than `last`.
int32_t prv_release_temporary_run(PELUhandleTable* t, uint32_t last) {
    // The first loop only checks, so a refused run leaves the lists untouched. The target is
    // compared before the locked test because the marker that closes a frame is itself locked.
    PELUhandleSlot* slots = pelu_handle_slots(t);
    bool found = last == 0;
    for (uint32_t s = slots[PELU_LIST_TEMPORARY].next; s != 0; s = slots[s].next) {
        if (s == last) {
            found = true;
            break;
        }
        if (slots[s].flags & PELU_HANDLE_LOCKED) return PELU_ERR_INVALID;
    }
    if (!found) return PELU_ERR_INVALID;
    uint32_t first = slots[PELU_LIST_TEMPORARY].next;
    if (first == 0) return 0;
    // Without a target the run extends to the tail, found by following the links until one is 0.
    if (last == 0) {
        for (last = first; slots[last].next != 0;) last = slots[last].next;
    }
    for (uint32_t s = first;; s = slots[s].next) {
        prv_forget(slots[s]);
        if (s == last) break;
    }
    // The whole run is spliced over in one go, keeping its inner links. With a temporary list 9,
    // 8, 7, 6 and last 7, the free list then begins 9, 8, 7 and the temporary list keeps only 6.
    uint16_t rest = slots[last].next;
    slots[PELU_LIST_TEMPORARY].next = rest;
    if (rest != 0) slots[rest].previous = PELU_LIST_TEMPORARY;
    uint16_t free_first = slots[PELU_LIST_FREE].next;
    slots[last].next = free_first;
    if (free_first != 0) slots[free_first].previous = static_cast<uint16_t>(last);
    slots[PELU_LIST_FREE].next = static_cast<uint16_t>(first);
    slots[first].previous = PELU_LIST_FREE;
    return 0;
}

// Returns 0 when the table is exhausted; it never grows. The slot arrives with empty fields from
// prv_forget or from the table's creation, and the caller must set its flags before the handle can
// resolve.
uint32_t prv_take_free(PELUhandleTable* t, uint32_t list) {
    PELUhandleSlot* slots = pelu_handle_slots(t);
    uint32_t s = slots[PELU_LIST_FREE].next;
    if (s == 0) return 0;
    prv_unlink(slots, s);
    prv_push(slots, list, s);
    slots[s].generation++;
    return s;
}

// When no block covers the offset, the slot keeps its offset but has no block, so pointer lookups
// on it give null.
void prv_find_block(PELUview* view, PELUhandleSlot& slot) {
    slot.block = find_svgml_buffer(view, slot.block, slot.offset);
    if (slot.block == nullptr) glueReportError(PELU_ERR_INVALID, "get_svgml_buffer_start", 918);
}

}  // namespace

// The first view of a glue context allocates the table and later views reuse it; each call gives
// the view's document a fresh id.
int32_t create_handle_context(PELUview* view) {
    if (view == nullptr || view->glue == nullptr) return PELU_ERR_INVALID;
    PELUhandleTable* t = prv_glue_table(view->glue);
    if (t == nullptr) {
        int32_t count = glueGetValue(view->glue, 13);
        // Slot numbers and links are 16 bits wide, so the limit keeps the total, reserved slots
        // included, at 0xFFFF or less.
        if (count < 1 || count > 0xFFFF - static_cast<int32_t>(PELU_HANDLE_RESERVED)) return PELU_ERR_INVALID;
        uint32_t slot_count = static_cast<uint32_t>(count) + PELU_HANDLE_RESERVED;
        size_t bytes = sizeof(PELUhandleTable) + slot_count * sizeof(PELUhandleSlot);
        t = static_cast<PELUhandleTable*>(glueAllocMemory(view->glue, PELU_MEM_HANDLES, bytes));
        if (t == nullptr) {
            glueReportError(PELU_ERR_NO_MEMORY, "create_handle_context", 1130);
            return PELU_ERR_INVALID;
        }
        std::memset(t, 0, bytes);
        t->glue = view->glue;
        t->slot_count = slot_count;
        PELUhandleSlot* slots = pelu_handle_slots(t);
        // After the memset an offset of 0 would read as a position, so each slot is marked as
        // naming nothing.
        for (uint32_t s = 0; s < slot_count; s++) slots[s].offset = PELUundefined;
        for (uint32_t s = PELU_HANDLE_RESERVED; s < slot_count; s++) {
            // Chains the usable slots in rising order, 4, 5, 6 and so on; the first points back to
            // the free list's head and the last ends with 0.
            slots[s].previous = static_cast<uint16_t>(s == PELU_HANDLE_RESERVED ? PELU_LIST_FREE : s - 1);
            slots[s].next = static_cast<uint16_t>(s + 1 < slot_count ? s + 1 : 0);
        }
        slots[PELU_LIST_FREE].next = PELU_HANDLE_RESERVED;
        if (glueSetHandleContext(view->glue, t) != 0) {
            glueFreeMemory(view->glue, t);
            glueReportError(PELU_ERR_INVALID, "create_handle_context", 1183);
            return PELU_ERR_INVALID;
        }
    }
    view->handles = t;
    // Ids start at 1, leaving 0 free for the failure result of get_svgml_handle. The first
    // document gets 1 and the counter moves to 2.
    uint64_t id = t->document_counter != 0 ? t->document_counter : 1;
    t->document_counter = id + 1;
    view->data->document_id = id;
    return 0;
}

// Views keep their pointer to the table, so none of them may use handles after this call.
void delete_handle_context(PELUhandleTable* table) {
    if (table == nullptr) return;
    // Read before the table is freed, since the free call below still needs the context.
    PELUglueContext* ctx = table->glue;
    if (prv_glue_table(ctx) == table) glueSetHandleContext(ctx, nullptr);
    glueFreeMemory(ctx, table);
}

uint64_t get_svgml_handle(PELUview* view) {
    if (view == nullptr) return glueReportError(PELU_ERR_INVALID, "get_svgml_handle", 2630), 0;
    return view->data->document_id;
}

PELUview* find_svgml_by_handle(PELUglueContext* ctx, uint64_t document_id) {
    // The context may give a view from the middle of the chain, so the search rewinds to the first
    // one before walking forward.
    PELUview* v = ctx != nullptr ? glueGetSvgmlContext(ctx) : nullptr;
    PELUhandleTable* t = prv_glue_table(ctx);
    if (v == nullptr || t == nullptr) return nullptr;
    while (v->previous != nullptr) v = v->previous;
    for (; v != nullptr; v = v->next) {
        if (v->handles == t && v->data->document_id == document_id) return v;
    }
    return nullptr;
}

PELUelementHandle create_xml_elem_handle_to_list(PELUview* view, PELUelementOffset offset, uint32_t list) {
    // An undefined offset means there is no element to name and gives 0 without an error report.
    if (offset == PELUundefined) return 0;
    PELUhandleTable* t = prv_table(view);
    if (t == nullptr || list < PELU_LIST_FREE || list > PELU_LIST_PERSISTENT) {
        return glueReportError(PELU_ERR_INVALID, "create_xml_elem_handle_to_list", 2940), 0;
    }
    // The block is looked up before a slot is taken, so a bad offset costs no slot.
    svgmlbuffer* block = find_svgml_buffer(view, nullptr, offset);
    if (block == nullptr) {
        get_svgml_buffer_pointer(view, offset);  // reports what was missing
        return glueReportError(PELU_ERR_INVALID, "create_xml_elem_handle_to_list", 2946), 0;
    }
    uint32_t s = prv_take_free(t, list);
    if (s == 0) return glueReportError(PELU_ERR_NO_MEMORY, "create_xml_elem_handle_to_list", 2957), 0;
    PELUhandleSlot& slot = pelu_handle_slots(t)[s];
    if (list == PELU_LIST_FREE) {
        slot.owner = nullptr;
        slot.flags = 0;
    } else {
        slot.owner = view;
        // Persistent handles need the temporary bit too, or prv_slot_of would reject them.
        slot.flags =
            list == PELU_LIST_TEMPORARY ? PELU_HANDLE_TEMPORARY : PELU_HANDLE_TEMPORARY | PELU_HANDLE_PERSISTENT;
    }
    slot.offset = offset;
    slot.block = block;
    return prv_value(t, s);
}

PELUelementHandle create_temporary_xml_elem_handle(PELUview* view, PELUelementOffset offset) {
    return create_xml_elem_handle_to_list(view, offset, PELU_LIST_TEMPORARY);
}

PELUelementHandle create_persistent_xml_elem_handle(PELUview* view, PELUelementOffset offset) {
    return create_xml_elem_handle_to_list(view, offset, PELU_LIST_PERSISTENT);
}

// The copy is always temporary, even when the source is persistent, and it belongs to the frame
// open at the time of the call.
PELUelementHandle duplicate_xml_elem_handle(PELUview* view, PELUelementHandle handle) {
    PELUhandleSlot& slot = prv_resolve(view, handle);
    if (slot.offset == PELUundefined || slot.block == nullptr) return 0;
    return create_temporary_xml_elem_handle(view, slot.offset);
}

PELUelementOffset get_xml_elem_handle_offset(PELUview* view, PELUelementHandle handle) {
    return prv_resolve(view, handle).offset;
}

uint8_t* get_xml_elem_handle_pointer(PELUview* view, PELUelementHandle handle, PELUelementOffset* offset) {
    PELUhandleSlot& slot = prv_resolve(view, handle);
    if (offset != nullptr) *offset = slot.offset;
    if (slot.block == nullptr) return nullptr;
    // Offsets count through the whole element space, so the block's start is subtracted: offset
    // 1040 in a block starting at 1000 is byte 40 of its data. The result is a raw address, and
    // the table adjusts such addresses only when they are pinned.
    return slot.block->data + (slot.offset - slot.block->start);
}

PELUview* get_xml_elem_handle_svgml(PELUview* view, PELUelementHandle handle) {
    return prv_resolve(view, handle).owner;
}

// Each successful call takes another temporary slot. The result is 0 for a top-level element as
// well as for a handle that doesn't resolve.
PELUelementHandle get_xml_elem_parent_handle(PELUview* view, PELUelementHandle handle) {
    const uint8_t* p = get_xml_elem_handle_pointer(view, handle, nullptr);
    if (p == nullptr || pelu_rec_parent(p) == PELUundefined) return 0;
    return create_temporary_xml_elem_handle(view, pelu_rec_parent(p));
}

// A handle that doesn't resolve gives 0, the same answer as for a nested element.
int32_t is_top_level_xml_elem(PELUview* view, PELUelementHandle handle) {
    const uint8_t* p = get_xml_elem_handle_pointer(view, handle, nullptr);
    return p != nullptr && pelu_rec_parent(p) == PELUundefined ? 1 : 0;
}

uint32_t get_xml_elem_handle_kind(PELUview* view, PELUelementHandle handle) {
    const uint8_t* p = get_xml_elem_handle_pointer(view, handle, nullptr);
    return p != nullptr ? pelu_rec_kind(p) : PELUundefined;
}

PELUelementHandle get_first_child_xml_elem(PELUview* view, PELUelementHandle handle) {
    if (view == nullptr) return 0;
    if (handle == 0) return view->start < view->end ? create_temporary_xml_elem_handle(view, view->start) : 0;
    PELUelementOffset off;
    const uint8_t* p = get_xml_elem_handle_pointer(view, handle, &off);
    // Children follow directly after the element's own record. At offset 100 with an own size of
    // 40 and a subtree of 120 the first child is at 140; a subtree of 40 would mean no children.
    if (p == nullptr || pelu_rec_subtree(p) <= pelu_rec_own(p)) return 0;
    return create_temporary_xml_elem_handle(view, off + pelu_rec_own(p));
}

// Each step replaces the iterator's value, so the caller must carry on with the returned one. The
// scope needs a handle of its own, because stepping would invalidate a shared one. A persistent
// iterator is released at the end of the walk like a temporary one.
PELUelementHandle get_next_xml_elem(PELUview* view, uint32_t mode, PELUelementHandle scope,
                                    PELUelementHandle iterator) {
    PELUhandleTable* t = prv_table(view);
    uint32_t s = prv_slot_of(t, iterator);
    if (s == 0) return 0;
    PELUhandleSlot& it = pelu_handle_slots(t)[s];
    if (it.offset == PELUundefined || it.block == nullptr) {
        prv_release(t, s);
        return 0;
    }
    uint32_t limit = view->end;
    if (scope != 0) {
        PELUelementOffset scope_off;
        const uint8_t* sp = get_xml_elem_handle_pointer(view, scope, &scope_off);
        if (sp == nullptr) {
            prv_release(t, s);
            return 0;
        }
        // The walk ends where the scope's subtree ends, and an iterator that starts outside it is
        // an error that also costs the iterator.
        limit = scope_off + pelu_rec_subtree(sp);
        if (it.offset < scope_off || it.offset >= limit) {
            prv_release(t, s);
            return glueReportError(PELU_ERR_INVALID, "get_next_xml_elem", 3275), 0;
        }
    }
    const uint8_t* p = it.block->data + (it.offset - it.block->start);
    // From offset 100 with own size 40 and subtree 120, mode 1 goes to 140 and any other mode to
    // 220.
    uint32_t next = it.offset + (mode == 1 ? pelu_rec_own(p) : pelu_rec_subtree(p));
    if (next >= limit) {
        prv_release(t, s);
        return 0;
    }
    // The slot is reused in place, so a walk of any length takes one slot and the iterator keeps
    // its position relative to stack markers.
    it.generation++;
    it.offset = next;
    // The search starts at the current block and only goes forward, since the new offset lies
    // behind the old one. If no block covers it, the next call finds a null block and ends the
    // walk.
    svgmlbuffer* b = it.block;
    while (b != nullptr && !(next >= b->start && next < b->start + b->used)) b = b->next;
    it.block = b;
    return prv_value(t, s);
}

// Moving the slot off the temporary list lets it outlive its stack frame and the purge. The old
// value becomes invalid, so the caller must keep the returned one; stack markers are refused.
PELUelementHandle promote_to_persistent_xml_elem_handle(PELUview* view, PELUelementHandle handle) {
    PELUhandleTable* t = prv_table(view);
    uint32_t s = prv_slot_of(t, handle);
    if (s == 0 || (pelu_handle_slots(t)[s].flags & PELU_HANDLE_LOCKED)) {
        return glueReportError(PELU_ERR_INVALID, "promote_to_persistent_xml_elem_handle", 3036), 0;
    }
    PELUhandleSlot* slots = pelu_handle_slots(t);
    prv_unlink(slots, s);
    prv_push(slots, PELU_LIST_PERSISTENT, s);
    slots[s].generation++;
    slots[s].flags = PELU_HANDLE_TEMPORARY | PELU_HANDLE_PERSISTENT;
    return prv_value(t, s);
}

// Works for temporary and persistent handles, but not for stack markers, which
// delete_temporary_handle_stack closes.
int32_t delete_xml_elem_handle(PELUview* view, PELUelementHandle handle) {
    PELUhandleTable* t = prv_table(view);
    uint32_t s = prv_slot_of(t, handle);
    if (s == 0 || (pelu_handle_slots(t)[s].flags & PELU_HANDLE_LOCKED)) {
        return glueReportError(PELU_ERR_INVALID, "delete_xml_elem_handle", 3077), PELU_ERR_INVALID;
    }
    prv_release(t, s);
    return 0;
}

uint32_t create_temporary_handle_stack(PELUglueContext* ctx) {
    PELUhandleTable* t = prv_glue_table(ctx);
    if (t == nullptr)
        return glueReportError(PELU_ERR_INVALID, "create_temporary_handle_stack", 2685), PELU_HANDLE_STACK_NONE;
    uint32_t s = prv_take_free(t, PELU_LIST_TEMPORARY);
    if (s == 0)
        return glueReportError(PELU_ERR_NO_MEMORY, "create_temporary_handle_stack", 2697), PELU_HANDLE_STACK_NONE;
    PELUhandleSlot& slot = pelu_handle_slots(t)[s];
    // Without an owner the marker is passed over by the functions that work on one view's handles,
    // so deleting a document doesn't remove an open frame.
    slot.owner = nullptr;
    slot.block = nullptr;
    slot.offset = PELUundefined;
    slot.flags = PELU_HANDLE_LOCKED | PELU_HANDLE_TEMPORARY;
    return prv_value(t, s);
}

// Frames must be closed innermost first: a newer marker still open makes the call fail with
// nothing released. Handles promoted to persistent have left the list and survive.
int32_t delete_temporary_handle_stack(PELUglueContext* ctx, uint32_t marker) {
    PELUhandleTable* t = prv_glue_table(ctx);
    if (t == nullptr) return glueReportError(14, "delete_temporary_handle_stack", 2745), 14;
    uint32_t s = prv_slot_of(t, marker);
    PELUhandleSlot* slots = pelu_handle_slots(t);
    // only an open marker closes a frame
    if (s == 0 || !(slots[s].flags & PELU_HANDLE_LOCKED) || (slots[s].flags & PELU_HANDLE_PERSISTENT)) {
        return glueReportError(PELU_ERR_INVALID, "delete_temporary_handle_stack", 2752), PELU_ERR_INVALID;
    }
    if (prv_release_temporary_run(t, s) != 0) {
        return glueReportError(PELU_ERR_INVALID, "delete_temporary_handle_stack", 2771), PELU_ERR_INVALID;
    }
    return 0;
}

// Fails and releases nothing while a stack frame is open, because the run to the list's end then
// meets a locked marker.
int32_t purge_temporary_xml_elem_handles(PELUglueContext* ctx) {
    PELUhandleTable* t = prv_glue_table(ctx);
    if (t == nullptr) return 0;
    if (prv_release_temporary_run(t, 0) != 0) {
        return glueReportError(PELU_ERR_INVALID, "purge_temporary_xml_elem_handles", 2812), PELU_ERR_INVALID;
    }
    return 0;
}

void update_xml_elem_handles(PELUview* view, uint32_t list, PELUelementOffset from, PELUelementOffset to,
                             int32_t delta) {
    PELUhandleTable* t = prv_table(view);
    if (t == nullptr) return;
    PELUhandleSlot* slots = pelu_handle_slots(t);
    for (uint32_t s = slots[list].next; s != 0; s = slots[s].next) {
        PELUhandleSlot& slot = slots[s];
        if (slot.owner != view || slot.offset == PELUundefined) continue;
        if (delta != 0 && slot.offset >= from && slot.offset < to) {
            // A negative delta removes the first -delta bytes of the range. With from 100 and
            // delta -40, a handle at 120 becomes empty and one at 140 moves to 100. An emptied
            // handle still validates and keeps its slot until it is released.
            if (delta < 0 && slot.offset < from + static_cast<uint32_t>(-delta)) {
                slot.offset = PELUundefined;
                slot.block = nullptr;
                continue;
            }
            slot.offset += static_cast<uint32_t>(delta);
        }
        // Handles outside the range are looked up too, since their block can change even when
        // their offset doesn't.
        prv_find_block(view, slot);
    }
}

// Several handles may name the same element, so both lists are searched to the end.
void move_xml_elem_handles(PELUview* view, PELUelementOffset from, PELUelementOffset to) {
    PELUhandleTable* t = prv_table(view);
    if (t == nullptr) return;
    PELUhandleSlot* slots = pelu_handle_slots(t);
    for (uint32_t list : {PELU_LIST_TEMPORARY, PELU_LIST_PERSISTENT}) {
        for (uint32_t s = slots[list].next; s != 0; s = slots[s].next) {
            if (slots[s].owner != view || slots[s].offset != from) continue;
            slots[s].offset = to;
            prv_find_block(view, slots[s]);
        }
    }
}

// The slots stay on their lists with their owner, so delete_svgml_handles can still find and
// release them.
void empty_svgml_handles(PELUview* view) {
    PELUhandleTable* t = prv_table(view);
    if (t == nullptr) return;
    PELUhandleSlot* slots = pelu_handle_slots(t);
    for (uint32_t list : {PELU_LIST_TEMPORARY, PELU_LIST_PERSISTENT}) {
        for (uint32_t s = slots[list].next; s != 0; s = slots[s].next) {
            if (slots[s].owner != view) continue;
            slots[s].offset = PELUundefined;
            slots[s].block = nullptr;
        }
    }
}

void delete_svgml_handles(PELUview* view) {
    PELUhandleTable* t = prv_table(view);
    if (t == nullptr) return;
    PELUhandleSlot* slots = pelu_handle_slots(t);
    for (uint32_t list : {PELU_LIST_TEMPORARY, PELU_LIST_PERSISTENT}) {
        for (uint32_t s = slots[list].next; s != 0;) {
            // Read before the release, which relinks the slot into the free list; following its
            // link afterwards would walk the wrong list.
            uint32_t next = slots[s].next;
            if (slots[s].owner == view) prv_release(t, s);
            s = next;
        }
    }
}

// Stores the variable's address, not its value, so the variable must stay alive until it is
// unpinned. The few entries are shared by all views using the table.
int32_t pin_svgml_pointer(PELUview* view, uint8_t** variable) {
    PELUhandleTable* t = prv_table(view);
    if (t == nullptr || variable == nullptr)
        return glueReportError(PELU_ERR_INVALID, "pin_svgml_pointer", 3130), PELU_ERR_INVALID;
    if (t->pinned_count >= PELU_PINNED_MAX)
        return glueReportError(PELU_ERR_BUSY, "pin_svgml_pointer", 3134), PELU_ERR_BUSY;
    t->pinned[t->pinned_count++] = variable;
    return 0;
}

// Pins come off in reverse order: only the most recent one is accepted, and any other variable is
// an error that changes nothing.
int32_t unpin_svgml_pointer(PELUview* view, uint8_t** variable) {
    PELUhandleTable* t = prv_table(view);
    if (t == nullptr || t->pinned_count == 0 || t->pinned[t->pinned_count - 1] != variable) {
        return glueReportError(PELU_ERR_INVALID, "unpin_svgml_pointer", 3150), PELU_ERR_INVALID;
    }
    t->pinned[--t->pinned_count] = nullptr;
    return 0;
}

// The range is compared with the addresses held before the move, so it must describe the old
// location of the bytes.
void shift_svgml_pinned_pointers(PELUview* view, const uint8_t* from, uint32_t length, ptrdiff_t delta) {
    PELUhandleTable* t = prv_table(view);
    if (t == nullptr || delta == 0) return;
    for (uint32_t i = 0; i < t->pinned_count; i++) {
        uint8_t* p = *t->pinned[i];
        if (p >= from && p < from + length) *t->pinned[i] = p + delta;
    }
}
