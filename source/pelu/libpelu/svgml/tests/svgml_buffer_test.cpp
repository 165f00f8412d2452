// The element buffer: blocks, insertion, removal, resizing, copies, moves and
// compaction, with the fix-ups of parents, subtree sizes, handles and pins.
#include "source/pelu/libpelu/svgml/svgml_buffer.h"

#include "source/pelu/libpelu/svgml/tests/svgml_test_doc.h"

namespace {

// One hundred of these records make exactly 20000 bytes, the allocation the first block gets, so
// record 100 is the first that needs a second block.
constexpr uint32_t kRec = 200;
// The mark lies beyond the header fields that raw_at writes, so a test can tell which record it
// has reached even after its offset, parent or block has changed.
constexpr uint32_t kMarkAt = 16;

// Gives the offset of record i while all records before it are still kRec bytes long: with the
// start at 4, at(30) is 6004. After an edit, tests add or subtract the size change themselves.
uint32_t at(uint32_t i) { return PELU_SVGML_START_OFFSET + kRec * i; }

// The full-block tree: record 0 the root; 1 (A) holds 2-49; 50 (B) holds 51-98;
// 98 holds 99. Each record carries its number at kMarkAt.
uint32_t full_block_parent(uint32_t i) {
    // The result is an offset in the unedited layout, not a record number. After an insertion or
    // removal before a parent, the expected value has to be corrected by the same shift.
    if (i == 0) return PELUundefined;
    if (i == 1 || i == 50) return at(0);
    if (i < 50) return at(1);
    if (i == 99) return at(98);
    return at(50);
}

// Builds documents from raw records of chosen sizes instead of real element kinds, so block fill
// levels can be computed by hand. Contents are compared through marks or through the joined bytes
// of all blocks.
class SvgmlBuffer : public SvgmlDoc {
protected:
    // Opens `size` raw bytes at `where` and writes a closed record header there.
    void raw_at(uint32_t where, uint32_t size, uint32_t parent, uint32_t mark) {
        // The insertion itself extends the subtree sizes of the ancestors, so the code below fills
        // in only the new record. A failed ASSERT leaves just this helper, and the calling test
        // continues with its next statement.
        ASSERT_EQ(insert_svgml_block(view_, where, parent, size, nullptr, 0), 0);
        uint8_t* r = get_svgml_buffer_pointer(view_, where);
        ASSERT_NE(r, nullptr);
        std::memset(r, 0, size);
        pelu_wr32(r, 0x2740C | PELU_ELEM_CLOSED);
        pelu_wr32(r + PELU_REC_PARENT, parent);
        // A new record has no children yet, so its subtree size equals its own size. Later
        // insertions that name it as parent enlarge this field.
        pelu_wr32(r + PELU_REC_SUBTREE, size);
        pelu_wr16(r + PELU_REC_OWN, static_cast<uint16_t>(size));
        pelu_wr32(r + kMarkAt, mark);
    }
    void build_full_block() {
        // Records are appended in document order, so a parent always exists before its children,
        // and each parent's subtree still ends at the document end when a child is added to it.
        for (uint32_t i = 0; i < 100; i++) raw_at(view_->end, kRec, full_block_parent(i), i);
    }
    uint32_t mark(PELUelementHandle h) {
        const uint8_t* r = rec(h);
        // A handle whose record is gone yields a value that no test uses as a mark, so a lost
        // record fails the comparison instead of being read through a null pointer.
        return r != nullptr ? pelu_rd32(r + kMarkAt) : 0xFFFFFFFFu;
    }
    const uint8_t* at_offset(uint32_t o) { return get_svgml_buffer_pointer(view_, o); }
    // The element bytes in document order.
    std::vector<uint8_t> content() {
        // Only the used part of each block is joined, so two results are equal whenever the
        // records are the same, however they are divided among blocks.
        std::vector<uint8_t> bytes;
        for (svgmlbuffer* b = get_svgml_first_buffer(view_); b != nullptr; b = b->next) {
            bytes.insert(bytes.end(), b->data, b->data + b->used);
        }
        return bytes;
    }
};

TEST_F(SvgmlBuffer, TheFirstBlockStartsAtTheDocumentsStartOffset) {
    raw_at(view_->end, 24, PELUundefined, 7);
    svgmlbuffer* b = get_svgml_first_buffer(view_);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->start, 4u);
    EXPECT_EQ(b->allocated, 20000u);
    EXPECT_EQ(view_->end, 28u);
}

TEST_F(SvgmlBuffer, RecordsFillABlockExactlyAndTheNextOpensAnother) {
    build_full_block();
    EXPECT_EQ(count_blocks(view_), 1u);
    EXPECT_EQ(get_svgml_first_buffer(view_)->used, 20000u);
    raw_at(view_->end, kRec, at(0), 100);
    ASSERT_EQ(count_blocks(view_), 2u);
    EXPECT_EQ(get_svgml_first_buffer(view_)->used, 20000u);
    EXPECT_EQ(get_svgml_first_buffer(view_)->next->used, kRec);
    // Offsets run on across blocks: the second block starts at the offset where the first one's
    // 20000 bytes end, 4 + 20000 = 20004.
    EXPECT_EQ(get_svgml_first_buffer(view_)->next->start, at(100));
    expect_blocks_hold_whole_records(view_);
    EXPECT_EQ(pelu_rec_subtree(at_offset(at(0))), 101 * kRec);
}

TEST_F(SvgmlBuffer, APlainInsertionAboveOneBlockIsRefused) {
    raw_at(view_->end, 24, PELUundefined, 0);
    // The limit is the block size itself: 20001 bytes are refused both at the end and at the start
    // of the document, and the last call shows that 20000 are still accepted. The end offset in
    // between proves that the refusals reserved nothing.
    EXPECT_EQ(insert_svgml_block(view_, view_->end, at(0), 20001, nullptr, 0), 22);
    EXPECT_EQ(insert_svgml_block(view_, view_->start, PELUundefined, 20001, nullptr, 0), 22);
    EXPECT_EQ(view_->end, 28u);
    EXPECT_EQ(insert_svgml_block(view_, view_->end, at(0), 20000, nullptr, 0), 0);
}

TEST_F(SvgmlBuffer, InsertingInAFullBlockShiftsParentsSubtreesAndHandles) {
    build_full_block();
    // Temporary and persistent handles are created for the same records because both kinds must
    // follow the shift.
    std::vector<PELUelementHandle> temp, keep;
    for (uint32_t i = 0; i < 100; i++) {
        temp.push_back(create_temporary_xml_elem_handle(view_, at(i)));
        keep.push_back(create_persistent_xml_elem_handle(view_, at(i)));
    }
    // The new record goes in front of record 30, as a child of record 1. Records 30 to 99 move up
    // by 24 bytes, and a handle exactly at the insertion point follows its old record rather than
    // the new one.
    raw_at(at(30), 24, at(1), 1000);
    for (uint32_t i = 0; i < 100; i++) {
        uint32_t expected = i < 30 ? at(i) : at(i) + 24;
        ASSERT_EQ(off(temp[i]), expected) << i;
        ASSERT_EQ(off(keep[i]), expected) << i;
        ASSERT_EQ(mark(temp[i]), i);
        ASSERT_EQ(mark(keep[i]), i);
        uint32_t parent = full_block_parent(i);
        // Only parents at or behind the insertion point have moved. Record 60 now names at(50) +
        // 24, while record 40 still names at(1).
        if (parent != PELUundefined && parent >= at(30)) parent += 24;
        ASSERT_EQ(pelu_rec_parent(rec(keep[i])), parent) << i;
    }
    // Only ancestors of the new record grow: record 0 and record 1 by 24 bytes each. Record 50
    // merely shifts, so its subtree stays at 50 records, 10000 bytes.
    EXPECT_EQ(pelu_rec_subtree(rec(keep[0])), 20000u + 24);
    EXPECT_EQ(pelu_rec_subtree(rec(keep[1])), 49 * kRec + 24);
    EXPECT_EQ(pelu_rec_subtree(rec(keep[50])), 50 * kRec);
    EXPECT_EQ(view_->end, at(100) + 24);
    // the tail spilled into a second block record by record
    ASSERT_EQ(count_blocks(view_), 2u);
    // 6024 bytes up to the new record, then the 69 records that still fit
    EXPECT_EQ(get_svgml_first_buffer(view_)->used, 6024u + 69 * kRec);
    expect_blocks_hold_whole_records(view_);
    EXPECT_NE(view_->flags_b & PELU_VIEW_B_FRAGMENTED, 0u);
}

// Marks of all records in document order.
std::vector<uint32_t> marks_in_order(PELUview* view) {
    std::vector<uint32_t> out;
    for (svgmlbuffer* b = get_svgml_first_buffer(view); b != nullptr; b = b->next) {
        // Steps by each record's own size rather than its subtree size, so nested records are
        // visited as well. This relies on each block starting at a record and holding only whole
        // ones, with no own size of 0.
        for (uint32_t pos = 0; pos < b->used; pos += pelu_rec_own(b->data + pos))
            out.push_back(pelu_rd32(b->data + pos + kMarkAt));
    }
    return out;
}

TEST_F(SvgmlBuffer, SpillsCascadeThroughFullBlocksAndStopWhereRecordsStayInPlace) {
    struct Case {
        uint32_t records;       // flat children of record 0
        uint32_t removed_from;  // records [removed_from, removed_from + 50) removed first, 0 for none
        uint32_t insert_before;
        uint32_t blocks_after;
        uint32_t moved;  // bytes the insertion moves, 0: not checked
    } cases[] = {
        // two full blocks: block 1 spills into 2, which spills into a new block 3
        {200, 0, 30, 3, 0},
        // block 2 has room: 69 records shift in block 1, one goes to block 2, whose
        // 50 shift by its size; block 3 stays in place
        {250, 150, 30, 3, 13800 + 200 + 10000},
        // an insertion in block 2 leaves block 1 alone
        {250, 0, 120, 3, 0},
    };
    for (const Case& c : cases) {
        // Puts both case parameters into one number for failure messages; the second case shows as
        // 150030.
        SCOPED_TRACE(c.insert_before + 1000 * c.removed_from);
        clear_svgml_buffer(view_);
        svgml_test_open_editable(view_);
        for (uint32_t i = 0; i < c.records; i++) raw_at(view_->end, kRec, i == 0 ? PELUundefined : at(0), i);
        // Takes 50 records out of the second block, so that it can absorb the spilled record
        // without passing anything on to the third.
        if (c.removed_from != 0) ASSERT_EQ(remove_svgml_block(view_, at(c.removed_from), at(0), 50 * kRec), 0);
        svgmlbuffer* first = get_svgml_first_buffer(view_);
        svgmlbuffer* last = first;
        while (last->next != nullptr) last = last->next;
        uint32_t keep = c.insert_before < 100 ? c.insert_before * kRec : 20000;  // bytes of block 1 before the point
        // Record 0 is left out of the comparison because its subtree size grows with the
        // insertion. The other records before the point must stay identical byte for byte.
        std::vector<uint8_t> first_block(first->data + kRec, first->data + keep);
        std::vector<uint8_t> last_block(last->data, last->data + last->used);
        // The counter runs on over the life of the document, so the insertion's share is the
        // difference from this value, taken after the setup and the removal.
        uint32_t moved = view_->data->bytes_moved;
        raw_at(at(c.insert_before), 24, at(0), 9999);
        std::vector<uint32_t> expected;
        for (uint32_t i = 0; i < c.records; i++) {
            if (c.removed_from != 0 && i >= c.removed_from && i < c.removed_from + 50) continue;
            if (i == c.insert_before) expected.push_back(9999);
            expected.push_back(i);
        }
        EXPECT_EQ(marks_in_order(view_), expected);
        EXPECT_EQ(count_blocks(view_), c.blocks_after);
        expect_blocks_hold_whole_records(view_);
        EXPECT_EQ(std::vector<uint8_t>(first->data + kRec, first->data + keep), first_block);
        if (c.moved != 0) {
            EXPECT_EQ(view_->data->bytes_moved - moved, c.moved);
            // The last block may only be compared in the case where the spill ends before it. In
            // the other two cases it takes part in the spill, so its contents change.
            EXPECT_EQ(std::vector<uint8_t>(last->data, last->data + last->used), last_block);
        }
    }
}

TEST_F(SvgmlBuffer, ResizingARecordOfAFullBlockRelocatesItAndItsFollowers) {
    build_full_block();
    PELUelementHandle h = create_persistent_xml_elem_handle(view_, at(98));
    PELUelementHandle child = create_persistent_xml_elem_handle(view_, at(99));
    PELUelementHandle b = create_persistent_xml_elem_handle(view_, at(50));
    uint8_t* pinned = rec(h);
    uint8_t* before = pinned;
    // Pinning registers the address of the variable, and the buffer rewrites the variable when the
    // record moves. The separate copy in before is not registered and keeps the old address for
    // comparison.
    ASSERT_EQ(pin_svgml_pointer(view_, &pinned), 0);
    // The full block has no room for 400 more bytes, so record 98 leaves it together with record
    // 99 behind it. Its document offset stays the same although its address changes.
    ASSERT_EQ(resize_xml_elem_in_svgml_buffer(view_, h, 600), 0);
    EXPECT_EQ(unpin_svgml_pointer(view_, &pinned), 0);
    EXPECT_EQ(off(h), at(98));
    EXPECT_NE(rec(h), before);
    EXPECT_EQ(pinned, rec(h));
    EXPECT_EQ(mark(h), 98u);
    EXPECT_EQ(pelu_rec_own(rec(h)), 600u);
    // The subtree is the new own size plus the unchanged child, 600 + 200. Record 50, the parent,
    // grows by the same 400 bytes.
    EXPECT_EQ(pelu_rec_subtree(rec(h)), 800u);
    EXPECT_EQ(off(child), at(98) + 600);
    EXPECT_EQ(pelu_rec_parent(rec(child)), at(98));
    EXPECT_EQ(mark(child), 99u);
    EXPECT_EQ(pelu_rec_subtree(rec(b)), 50 * kRec + 400);
    EXPECT_EQ(view_->end, at(100) + 400);
    expect_blocks_hold_whole_records(view_);
}

TEST_F(SvgmlBuffer, ResizingInPlaceGrowsAndShrinksTheRecord) {
    build_full_block();
    PELUelementHandle a = create_persistent_xml_elem_handle(view_, at(1));
    PELUelementHandle next = create_persistent_xml_elem_handle(view_, at(2));
    ASSERT_EQ(resize_xml_elem_in_svgml_buffer(view_, a, 240), 0);
    EXPECT_EQ(off(next), at(2) + 40);
    EXPECT_EQ(pelu_rec_parent(rec(next)), at(1));
    EXPECT_EQ(pelu_rec_subtree(rec(a)), 49 * kRec + 40);
    // The new size is absolute, not relative to the previous call: going from 240 to 160 moves the
    // next record back 80 bytes, which leaves it 40 below its original offset.
    ASSERT_EQ(resize_xml_elem_in_svgml_buffer(view_, a, 160), 0);
    EXPECT_EQ(off(next), at(2) - 40);
    EXPECT_EQ(pelu_rec_subtree(rec(a)), 49 * kRec - 40);
    EXPECT_EQ(mark(next), 2u);
    // A size of 162, no multiple of four, gives 14 instead of the 22 seen for other refusals.
    EXPECT_EQ(resize_xml_elem_in_svgml_buffer(view_, a, 162), 14);
    expect_blocks_hold_whole_records(view_);
}

TEST_F(SvgmlBuffer, ARelocatedLastRecordReturnsToTheBlockBeforeWhenItShrinks) {
    build_full_block();
    PELUelementHandle last = create_persistent_xml_elem_handle(view_, at(99));
    ASSERT_EQ(resize_xml_elem_in_svgml_buffer(view_, last, 400), 0);
    svgmlbuffer* first = get_svgml_first_buffer(view_);
    // At 400 bytes the record no longer fits behind the other 99, so it moves out and leaves 200
    // bytes free. Shrunk to 200 it fills that gap exactly and must come back.
    EXPECT_EQ(first->used, 20000u - kRec);
    ASSERT_EQ(resize_xml_elem_in_svgml_buffer(view_, last, kRec), 0);
    const uint8_t* r = rec(last);
    EXPECT_TRUE(r >= first->data && r < first->data + first->used);
    EXPECT_EQ(first->used, 20000u);
    EXPECT_EQ(mark(last), 99u);
    expect_blocks_hold_whole_records(view_);
}

TEST_F(SvgmlBuffer, RemovingASubtreeEmptiesItsHandlesAndShiftsLaterOnes) {
    build_full_block();
    std::vector<PELUelementHandle> h;
    for (uint32_t i = 0; i < 100; i++) h.push_back(create_persistent_xml_elem_handle(view_, at(i)));
    PELUelementHandle a = create_temporary_xml_elem_handle(view_, at(1));
    // Removing record 1 takes its whole subtree of 49 records, 9800 bytes. Handles inside it lose
    // their offset, and later ones drop by 9800, which puts record 50 at at(1).
    ASSERT_EQ(remove_xml_elem_from_svgml_buffer(view_, a), 0);
    for (uint32_t i = 1; i < 50; i++) {
        ASSERT_EQ(off(h[i]), PELUundefined) << i;
        ASSERT_EQ(rec(h[i]), nullptr);
        EXPECT_EQ(get_xml_elem_handle_svgml(view_, h[i]), view_);  // still held until released
    }
    for (uint32_t i = 50; i < 100; i++) {
        ASSERT_EQ(off(h[i]), at(i) - 49 * kRec) << i;
        ASSERT_EQ(mark(h[i]), i);
    }
    // The stored parent offset follows the shift when the parent itself moved, as for record 51,
    // and stays when the parent lies before the gap, as for record 50.
    EXPECT_EQ(pelu_rec_parent(rec(h[51])), at(50) - 49 * kRec);
    EXPECT_EQ(pelu_rec_parent(rec(h[50])), at(0));
    EXPECT_EQ(pelu_rec_subtree(rec(h[0])), 51 * kRec);
    EXPECT_EQ(get_xml_elem_handle_offset(view_, a), PELUundefined);
    expect_blocks_hold_whole_records(view_);
}

TEST_F(SvgmlBuffer, ABrokenRecordInTheTailStopsThePlanBeforeAnyChange) {
    build_full_block();
    struct Case {
        uint32_t field;
        uint32_t value;
    } cases[] = {
        {PELU_REC_OWN, 0},        // own size 0
        {PELU_REC_SUBTREE, 100},  // subtree smaller than the record
        {PELU_REC_OWN, 20004},    // above the largest record
    };
    // The insertion at record 10 has to shift everything behind it, so it meets the damaged record
    // 80 on the way. It must find the damage before moving a byte, or the document would be left
    // half shifted.
    for (const Case& c : cases) {
        uint8_t* r = get_svgml_buffer_pointer(view_, at(80));
        uint8_t saved[4];
        // Four bytes are saved whichever field is damaged; the own size takes only two of them,
        // and restoring all four covers both widths. The next case therefore starts from an intact
        // document.
        std::memcpy(saved, r + c.field, 4);
        if (c.field == PELU_REC_OWN)
            pelu_wr16(r + c.field, static_cast<uint16_t>(c.value));
        else
            pelu_wr32(r + c.field, c.value);
        std::vector<uint8_t> before = content();
        EXPECT_EQ(insert_svgml_block(view_, at(10), at(0), 24, nullptr, 0), 22) << c.value;
        EXPECT_EQ(content(), before);
        EXPECT_EQ(view_->end, at(100));
        std::memcpy(get_svgml_buffer_pointer(view_, at(80)) + c.field, saved, 4);
    }
}

TEST_F(SvgmlBuffer, RemovalsOutsideTheSpaceAreRefused) {
    build_full_block();
    // A size of 0 is refused, and so is 204, because record 99 is the last one and only 200 bytes
    // remain up to the document end.
    EXPECT_EQ(remove_svgml_block(view_, at(99), at(98), 0), 22);
    EXPECT_EQ(remove_svgml_block(view_, at(99), at(98), kRec + 4), 22);
    EXPECT_EQ(view_->end, at(100));
}

TEST_F(SvgmlBuffer, CompactionPacksTheBlocksAndKeepsEveryElement) {
    build_full_block();
    for (uint32_t i = 100; i < 150; i++) raw_at(view_->end, kRec, at(0), i);
    std::vector<PELUelementHandle> h;
    // Handles go to every seventh record from 50 to 148, which covers both blocks, so the check at
    // the end can compute each mark from its index.
    for (uint32_t i = 50; i < 150; i += 7) h.push_back(create_persistent_xml_elem_handle(view_, at(i)));
    ASSERT_EQ(remove_xml_elem_from_svgml_buffer(view_, create_temporary_xml_elem_handle(view_, at(1))), 0);
    ASSERT_EQ(get_svgml_first_buffer(view_)->used, 20000u - 49 * kRec);
    std::vector<uint8_t> before = content();
    // The last handle belongs to record 148. Compaction carries it from the second block into the
    // first, so the pinned pointer has to be rewritten across blocks.
    uint8_t* pinned = rec(h.back());
    ASSERT_EQ(pin_svgml_pointer(view_, &pinned), 0);
    ASSERT_EQ(compact_svgml_buffer(view_), 0);
    EXPECT_EQ(pinned, rec(h.back()));
    EXPECT_EQ(unpin_svgml_pointer(view_, &pinned), 0);
    // Compaction changes where records are stored but not their offsets, so even the parent fields
    // inside the bytes stay equal.
    EXPECT_EQ(content(), before);
    ASSERT_EQ(count_blocks(view_), 2u);
    // The first block holds 51 records after the removal and has room for 49 of the 50 in the
    // second. Only record 149 stays behind.
    EXPECT_EQ(get_svgml_first_buffer(view_)->used, 20000u);
    EXPECT_EQ(get_svgml_first_buffer(view_)->next->used, kRec);
    EXPECT_EQ(view_->flags_b & PELU_VIEW_B_FRAGMENTED, 0u);
    for (size_t k = 0; k < h.size(); k++) EXPECT_EQ(mark(h[k]), 50 + k * 7);
    expect_blocks_hold_whole_records(view_);
}

TEST_F(SvgmlBuffer, CompactionFreesTheBlocksLeftEmpty) {
    build_full_block();
    for (uint32_t i = 100; i < 250; i++) raw_at(view_->end, kRec, at(0), i);
    ASSERT_EQ(count_blocks(view_), 3u);
    PELUelementHandle last = create_persistent_xml_elem_handle(view_, at(249));
    // These are exactly the 100 records of the second block. The 50 records of the third remain,
    // so two blocks are enough afterwards.
    remove_svgml_block(view_, at(100), at(0), 100 * kRec);
    ASSERT_EQ(compact_svgml_buffer(view_), 0);
    EXPECT_EQ(count_blocks(view_), 2u);
    EXPECT_EQ(mark(last), 249u);
    expect_blocks_hold_whole_records(view_);
}

// Works on real element kinds through the element functions, with a small nested tree whose circle
// is the last record. Inserting after the circle therefore means inserting at the document end.
class SvgmlEdits : public SvgmlDoc {
protected:
    void SetUp() override {
        SvgmlDoc::SetUp();
        // svg { symbol { rect } g { rect } circle }
        root_ = add(PELU_KIND_SVG);
        symbol_ = add(PELU_KIND_SYMBOL, root_);
        inner_ = add(0x23415, symbol_);
        g_ = add(0x2740C, root_);
        grect_ = add(0x23415, g_);
        circle_ = add(0x23408, root_);
    }
    std::vector<PELUelementOffset> children(PELUelementHandle parent) {
        std::vector<PELUelementOffset> out;
        // Walks siblings only, skipping their subtrees, until a handle of 0 ends the list. Offsets
        // are collected because two handles for the same element need not be equal.
        for (PELUelementHandle it = get_first_child_xml_elem(view_, parent); it != 0;
             it = get_next_xml_elem(view_, 0, parent, it)) {
            out.push_back(get_xml_elem_handle_offset(view_, it));
        }
        return out;
    }
    PELUelementHandle root_ = 0, symbol_ = 0, inner_ = 0, g_ = 0, grect_ = 0, circle_ = 0;
};

TEST_F(SvgmlEdits, CopyingASymbolProducesAUseWithTheGivenId) {
    uint32_t end = view_->end;
    // The circle ends the document, so the copy starts at the old end offset. The parent offsets
    // in the copied records are rebased, so the copied child names the copy and not the symbol.
    PELUelementHandle copy = insert_xml_elem_after(view_, circle_, root_, "copied", view_, symbol_);
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(off(copy), end);
    EXPECT_EQ(get_xml_elem_handle_kind(view_, copy), PELU_KIND_USE);
    EXPECT_STREQ(get_svgml_name_string(view_, pelu_rd16(rec(copy) + 14)), "copied");
    EXPECT_EQ(pelu_rec_parent(rec(copy)), off(root_));
    PELUelementHandle child = get_first_child_xml_elem(view_, copy);
    EXPECT_EQ(pelu_rec_parent(rec(child)), off(copy));
    EXPECT_EQ(get_xml_elem_handle_kind(view_, child), 0x23415u);
    EXPECT_EQ(get_xml_elem_handle_kind(view_, symbol_), PELU_KIND_SYMBOL);  // the source stays
    // The root covered everything up to the old end and grows by the copied record of 120 bytes
    // and its child of 76.
    EXPECT_EQ(pelu_rec_subtree(rec(root_)), end - off(root_) + 120 + 76);
}

TEST_F(SvgmlEdits, CopyingASubtreeIntoItselfIsRefused) {
    uint32_t end = view_->end;
    // The target lies inside the source subtree, which the insertion itself would alter. Both
    // levels refuse it: the element function with handle 0, the raw copy with 22.
    EXPECT_EQ(insert_xml_elem(view_, off(grect_), g_, nullptr, view_, g_), 0u);
    EXPECT_EQ(copy_elems_to_svgml_buffer(view_, off(grect_), off(g_), view_, off(g_), pelu_rec_subtree(rec(g_))), 22);
    EXPECT_EQ(view_->end, end);
}

TEST_F(SvgmlEdits, CopiesGoOnlyToTheParentsChildBoundaries) {
    // inside the circle's record is no place of the root's children
    EXPECT_EQ(insert_xml_elem(view_, off(circle_) + 4, root_, nullptr, view_, grect_), 0u);
    // a definitions kind is no content
    PELUelementHandle defs = add(0x81409, root_);
    EXPECT_EQ(insert_xml_elem_after(view_, circle_, root_, nullptr, view_, defs), 0u);
    PELUelementHandle copy = insert_xml_elem_before(view_, g_, root_, nullptr, view_, grect_);
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(children(root_).size(), 5u);
    // The copy was inserted in front of the source, so both the source and its parent moved, and
    // the stored parent offset had to move with them.
    EXPECT_EQ(pelu_rec_parent(rec(grect_)), off(g_));  // the source followed the shift
}

TEST_F(SvgmlEdits, MovingAnElementKeepsItsSubtreeAndReturnsTheNewHandle) {
    // A move inserts a copy and then removes the original. Handles to the old element and its
    // children end up without an offset, so callers have to go on with the returned handle.
    PELUelementHandle moved = move_xml_elem_after(view_, circle_, root_, g_);
    ASSERT_NE(moved, 0u);
    EXPECT_EQ(children(root_), (std::vector<PELUelementOffset>{off(symbol_), off(circle_), off(moved)}));
    EXPECT_EQ(get_xml_elem_handle_kind(view_, moved), 0x2740Cu);
    PELUelementHandle child = get_first_child_xml_elem(view_, moved);
    EXPECT_EQ(get_xml_elem_handle_kind(view_, child), 0x23415u);
    EXPECT_EQ(off(grect_), PELUundefined);  // it went with the old copy
    EXPECT_EQ(get_xml_elem_handle_offset(view_, g_), PELUundefined);
}

TEST_F(SvgmlEdits, DeletingAnElementUpdatesTheTrackedOffsets) {
    svgmlumem* d = view_->data;
    // The size and the offsets below must be read before the deletion, since the handle of the
    // deleted group no longer leads to a record afterwards.
    uint32_t size = pelu_rec_subtree(rec(g_));
    d->tracked[0] = off(grect_);
    d->tracked[1] = off(circle_);
    d->tracked[2] = off(inner_);
    uint32_t circle = off(circle_), inner = off(inner_);
    ASSERT_EQ(delete_xml_elem(view_, g_), 0);
    // The three tracked offsets stand for the three possible positions: inside the deleted range,
    // which empties the entry, behind it, which lowers it by the removed size, and before it,
    // which leaves it alone.
    EXPECT_EQ(d->tracked[0], PELUundefined);
    EXPECT_EQ(d->tracked[1], circle - size);
    EXPECT_EQ(d->tracked[2], inner);
    EXPECT_EQ(off(circle_), circle - size);
    EXPECT_EQ(delete_xml_elem(view_, g_), 22);
}

TEST_F(SvgmlEdits, EditsOfADocumentThatIsNotEditableChangeNothing) {
    view_->flags_b &= ~PELU_VIEW_B_LOADING;
    // Clearing the loading flag is not enough by itself; the editable flag is derived here, and
    // the assertion makes sure the refusals below are really tested in that state.
    update_svgml_view_coverage(view_);
    ASSERT_EQ(view_->flags_b & PELU_VIEW_B_EDITABLE, 0u);
    struct Snapshot {
        uint32_t end;
        uint32_t subtree;
    } before{view_->end, pelu_rec_subtree(rec(root_))};
    EXPECT_EQ(append_xml_elem_to_svgml_buffer(view_, root_, 0x23415), 0u);
    EXPECT_EQ(resize_xml_elem_in_svgml_buffer(view_, grect_, 80), 22);
    EXPECT_EQ(insert_xml_elem_after(view_, circle_, root_, nullptr, view_, g_), 0u);
    PELUelementHandle t = duplicate_xml_elem_handle(view_, circle_);
    EXPECT_EQ(remove_xml_elem_from_svgml_buffer(view_, t), 22);
    EXPECT_EQ(view_->end, before.end);
    EXPECT_EQ(pelu_rec_subtree(rec(root_)), before.subtree);
    EXPECT_EQ(get_xml_elem_handle_kind(view_, circle_), 0x23408u);
}

TEST_F(SvgmlEdits, EditsOfAReadOnlyDocumentChangeNothing) {
    view_->flags_b |= PELU_VIEW_B_READ_ONLY;
    uint32_t end = view_->end;
    // The raw block functions refuse as well, not just the element functions above them. Functions
    // returning a status give 22, those returning a handle give 0.
    EXPECT_EQ(insert_svgml_block(view_, end, PELUundefined, 24, nullptr, 0), 22);
    EXPECT_EQ(remove_svgml_block(view_, off(circle_), off(root_), 64), 22);
    EXPECT_EQ(copy_elems_to_svgml_buffer(view_, end, off(root_), view_, off(g_), pelu_rec_subtree(rec(g_))), 22);
    EXPECT_EQ(append_xml_elem_to_svgml_buffer(view_, root_, 0x23415), 0u);
    EXPECT_EQ(insert_xml_elem_after(view_, circle_, root_, nullptr, view_, g_), 0u);
    EXPECT_EQ(view_->end, end);
}

TEST_F(SvgmlEdits, ContainsIsStrictlyInsideTheSubtree) {
    uint32_t g = off(g_);
    EXPECT_EQ(svgelem_contains(view_, g, g), 0);
    EXPECT_EQ(svgelem_contains(view_, g, off(grect_)), 1);
    // The end of the subtree is exclusive: that offset is already the circle, the next sibling. An
    // offset without a record, such as the document end, contains nothing.
    EXPECT_EQ(svgelem_contains(view_, g, g + pelu_rec_subtree(rec(g_))), 0);
    EXPECT_EQ(svgelem_contains(view_, view_->end, g), 0);
}

TEST_F(SvgmlEdits, PointersAndOffsetsTranslateBothWays) {
    const uint8_t* r = rec(circle_);
    EXPECT_EQ(get_svgml_buffer_pointer(view_, off(circle_)), r);
    // Offsets inside a record translate too, not only record starts. The document end is one past
    // the last byte and has no pointer.
    EXPECT_EQ(get_svgml_buffer_offset(view_, r + 5), off(circle_) + 5);
    int outside = 0;
    EXPECT_EQ(get_svgml_buffer_offset(view_, &outside), PELUundefined);
    EXPECT_EQ(get_svgml_buffer_pointer(view_, view_->end), nullptr);
}

TEST_F(SvgmlEdits, CopiesFromAnotherDocumentBringTheirNames) {
    PELUview* source = other();
    PELUelementHandle src = add(PELU_KIND_SVG, 0, source);
    add(0x23415, src, source);
    uint32_t id = create_svgml_name(source, "panel");
    pelu_wr16(rec(src, source) + 14, static_cast<uint16_t>(id));
    create_svgml_name(view_, "something-else");  // so the ids of both documents differ
    PELUelementHandle copy = insert_xml_elem_after(view_, circle_, root_, nullptr, source, src);
    ASSERT_NE(copy, 0u);
    // Name ids are valid only within their own document, so the copy must look up or create the
    // name in the target and store that id instead of the source's.
    uint32_t mine = pelu_rd16(rec(copy) + 14);
    EXPECT_NE(mine, id);
    EXPECT_STREQ(get_svgml_name_string(view_, mine), "panel");
    EXPECT_EQ(get_xml_elem_handle_kind(view_, get_first_child_xml_elem(view_, copy)), 0x23415u);
}

TEST_F(SvgmlEdits, ANewDocumentTakesOneSubtreeOfAnother) {
    PELUview* fresh = other();
    ASSERT_EQ(copy_svgml_to_new_svgml_buffer(fresh, view_, off(g_)), 0);
    PELUelementHandle top = get_first_child_xml_elem(fresh, 0);
    EXPECT_EQ(get_xml_elem_handle_kind(fresh, top), 0x2740Cu);
    EXPECT_EQ(is_top_level_xml_elem(fresh, top), 1);
    EXPECT_EQ(fresh->end - fresh->start, pelu_rec_subtree(rec(g_)));
    PELUelementHandle child = get_first_child_xml_elem(fresh, top);
    // The subtree becomes the top level of the new document, so its group lands at the start
    // offset and the child's parent field is rebased to it.
    EXPECT_EQ(pelu_rec_parent(rec(child, fresh)), fresh->start);
    EXPECT_EQ(copy_svgml_to_new_svgml_buffer(fresh, view_, off(g_)), 22);  // no longer empty
}

TEST_F(SvgmlEdits, ClearingReleasesTheSpaceAndEmptiesTheHandles) {
    ASSERT_EQ(clear_svgml_buffer(view_), 0);
    EXPECT_EQ(view_->end, view_->start);
    EXPECT_EQ(view_->cursor, nullptr);
    EXPECT_EQ(off(g_), PELUundefined);
    // Clearing leaves a usable document: a new root can be appended straight away.
    EXPECT_NE(append_xml_elem_to_svgml_buffer(view_, 0, PELU_KIND_SVG), 0u);
}

TEST(SvgmlContiguous, TheSingleBlockGrowsInPlaceOfAChain) {
    tQxGuiVimoCtx host = {};
    PELUglueContext* ctx = glueCreateContext(&host);
    PELUview* view = create_svgml(ctx, "c.view", 336, 336, PELU_VIEW_A_CONTIGUOUS, 0, 0, 0, nullptr);
    svgml_test_open_editable(view);
    PELUelementHandle root = append_xml_elem_to_svgml_buffer(view, 0, PELU_KIND_SVG);
    // The loop purges temporary handles after every element, so the root handle has to be
    // persistent to serve as parent throughout.
    root = promote_to_persistent_xml_elem_handle(view, root);
    for (int i = 0; i < 300; i++) {
        ASSERT_NE(append_xml_elem_to_svgml_buffer(view, root, 0x23415), 0u);
        purge_temporary_xml_elem_handles(ctx);
    }
    EXPECT_EQ(count_blocks(view), 1u);
    // The root and 300 children need 120 + 22800 = 22920 bytes, more than the first 20000, so the
    // one block must have been enlarged to 40000.
    EXPECT_EQ(get_svgml_first_buffer(view)->allocated, 40000u);
    EXPECT_EQ(view->end - view->start, 120u + 300 * 76);
    delete_svgml(view);
    // The handle table is fetched through the context, so it has to be deleted before the context
    // is.
    delete_handle_context(static_cast<PELUhandleTable*>(glueGetHandleContext(ctx)));
    glueDeleteContext(ctx);
}

}  // namespace
