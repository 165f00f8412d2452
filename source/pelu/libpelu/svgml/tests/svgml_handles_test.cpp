// Element handles: validity, the slot lists, walks and temporary frames.
#include "source/pelu/libpelu/svgml/svgml_handles.h"

#include "source/pelu/libpelu/svgml/tests/svgml_test_doc.h"

namespace {

class SvgmlHandles : public SvgmlDoc {
protected:
    void SetUp() override {
        SvgmlDoc::SetUp();
        // svg { g { rect rect { circle } } rect }
        root_ = add(PELU_KIND_SVG);
        // Parents are added before their children, and siblings in document order, which is the
        // order the walk tests expect.
        g_ = add(0x2740C, root_);
        r1_ = add(0x23415, g_);
        r2_ = add(0x23415, g_);
        c_ = add(0x23408, r2_);
        r3_ = add(0x23415, root_);
    }
    PELUelementHandle root_ = 0, g_ = 0, r1_ = 0, r2_ = 0, c_ = 0, r3_ = 0;
};

TEST_F(SvgmlHandles, ADeletedHandleNamesNothingAndASecondDeleteFails) {
    PELUelementHandle h = create_temporary_xml_elem_handle(view_, off(r1_));
    ASSERT_NE(h, 0u);
    EXPECT_EQ(get_xml_elem_handle_offset(view_, h), off(r1_));
    EXPECT_EQ(delete_xml_elem_handle(view_, h), 0);
    // Once released, the value resolves to no offset, pointer or kind, and the second delete
    // returns 22 instead of 0.
    EXPECT_EQ(get_xml_elem_handle_offset(view_, h), PELUundefined);
    EXPECT_EQ(get_xml_elem_handle_pointer(view_, h, nullptr), nullptr);
    EXPECT_EQ(get_xml_elem_handle_kind(view_, h), PELUundefined);
    EXPECT_EQ(delete_xml_elem_handle(view_, h), 22);
    // The values 0 to 3 name no element, so 0 can stand for "no handle" in creations and walks.
    for (PELUelementHandle reserved : {0u, 1u, 2u, 3u})
        EXPECT_EQ(get_xml_elem_handle_offset(view_, reserved), PELUundefined);
}

// Creates temporaries until one is refused. The refusal shows in two ways, a zero handle and error
// 12 on stdout, so stdout is captured around each creation on its own.
TEST_F(SvgmlHandles, AFullTableRefusesTheNextHandleWith12) {
    std::vector<PELUelementHandle> held;
    for (;;) {
        testing::internal::CaptureStdout();
        PELUelementHandle h = create_temporary_xml_elem_handle(view_, off(g_));
        std::string out = testing::internal::GetCapturedStdout();
        if (h == 0) {
            EXPECT_NE(out.find("PELU error = 12"), std::string::npos) << out;
            break;
        }
        held.push_back(h);
        // Keeps the loop finite if creation should go on succeeding past the table's size.
        ASSERT_LE(held.size(), 300u);
    }
    // The loop ends with 294 temporaries, which with root_, g_, r1_, r2_, c_ and r3_ make 300.
    EXPECT_EQ(held.size() + 6, 300u);  // the fixture holds six persistent handles
    EXPECT_EQ(purge_temporary_xml_elem_handles(ctx_), 0);
    EXPECT_NE(create_temporary_xml_elem_handle(view_, off(g_)), 0u);
    // The purge makes room for a new handle, yet a value from before it stays stale even if the
    // new handle took over its slot.
    EXPECT_EQ(get_xml_elem_handle_offset(view_, held.front()), PELUundefined);
}

TEST_F(SvgmlHandles, PurgeEndsTemporariesButKeepsPersistentHandles) {
    PELUelementHandle t = create_temporary_xml_elem_handle(view_, off(r2_));
    // Promotion takes the temporary's value and returns the one to keep; p comes through the purge
    // while t, left temporary, does not. Promoting t afterwards gives 0, as it no longer names an
    // element.
    PELUelementHandle p =
        promote_to_persistent_xml_elem_handle(view_, create_temporary_xml_elem_handle(view_, off(c_)));
    EXPECT_EQ(purge_temporary_xml_elem_handles(ctx_), 0);
    EXPECT_EQ(get_xml_elem_handle_offset(view_, t), PELUundefined);
    EXPECT_EQ(get_xml_elem_handle_offset(view_, p), off(c_));
    EXPECT_EQ(get_xml_elem_handle_svgml(view_, p), view_);
    EXPECT_EQ(promote_to_persistent_xml_elem_handle(view_, t), 0u);
}

// Each temporary belongs to the frame open at its creation: a to outer, b to inner. Closing a
// frame ends its own temporaries and leaves those of the frame around it.
TEST_F(SvgmlHandles, FramesCloseInnermostFirst) {
    uint32_t outer = create_temporary_handle_stack(ctx_);
    PELUelementHandle a = create_temporary_xml_elem_handle(view_, off(r1_));
    uint32_t inner = create_temporary_handle_stack(ctx_);
    PELUelementHandle b = create_temporary_xml_elem_handle(view_, off(r2_));
    ASSERT_NE(outer, PELU_HANDLE_STACK_NONE);
    ASSERT_NE(inner, PELU_HANDLE_STACK_NONE);
    // With inner still open, neither closing outer nor purging all temporaries is allowed; both
    // return 22.
    EXPECT_EQ(delete_temporary_handle_stack(ctx_, outer), 22);
    EXPECT_EQ(purge_temporary_xml_elem_handles(ctx_), 22);
    // the refused close left both frames as they were
    EXPECT_EQ(get_xml_elem_handle_offset(view_, a), off(r1_));
    EXPECT_EQ(delete_temporary_handle_stack(ctx_, inner), 0);
    EXPECT_EQ(get_xml_elem_handle_offset(view_, b), PELUundefined);
    EXPECT_EQ(get_xml_elem_handle_offset(view_, a), off(r1_));
    EXPECT_EQ(delete_temporary_handle_stack(ctx_, inner), 22);  // already closed
    EXPECT_EQ(delete_temporary_handle_stack(ctx_, outer), 0);
    EXPECT_EQ(get_xml_elem_handle_offset(view_, a), PELUundefined);
    EXPECT_EQ(get_xml_elem_handle_offset(view_, g_), off(g_));  // persistent handles stay
}

// Mode 1 goes down into children before moving to the next sibling. From r1_ the walk goes to r2_,
// then to its child c_, then ends; r3_ follows in the document but lies outside the scope g_.
TEST_F(SvgmlHandles, ModeOneWalkVisitsTheSubtreeInOrderAndEndsOnce) {
    std::vector<PELUelementOffset> seen;
    PELUelementHandle it = get_first_child_xml_elem(view_, g_);
    uint32_t zeros = 0;
    while (it != 0) {
        seen.push_back(get_xml_elem_handle_offset(view_, it));
        // The step uses up the iterator it is given, so the offset has to be read before this call
        // and the loop must carry on with the returned handle.
        PELUelementHandle next = get_next_xml_elem(view_, 1, g_, it);
        if (next == 0)
            zeros++;
        else
            EXPECT_EQ(get_xml_elem_handle_offset(view_, it), PELUundefined);  // the old value is stale
        it = next;
    }
    EXPECT_EQ(zeros, 1u);
    EXPECT_EQ(seen, (std::vector<PELUelementOffset>{off(r1_), off(r2_), off(c_)}));
}

// In mode 0 the walk stays among siblings: it goes from g_ straight to r3_, passing over r1_, r2_
// and c_.
TEST_F(SvgmlHandles, OtherModesSkipSubtrees) {
    std::vector<PELUelementOffset> seen;
    for (PELUelementHandle it = get_first_child_xml_elem(view_, root_); it != 0;
         it = get_next_xml_elem(view_, 0, root_, it)) {
        seen.push_back(get_xml_elem_handle_offset(view_, it));
    }
    EXPECT_EQ(seen, (std::vector<PELUelementOffset>{off(g_), off(r3_)}));
}

TEST_F(SvgmlHandles, AWalkOutsideItsScopeIsRefused) {
    // A duplicate is walked because the call releases its iterator even when it refuses the step,
    // which would otherwise end the fixture's own r3_.
    PELUelementHandle it = duplicate_xml_elem_handle(view_, r3_);
    EXPECT_EQ(get_next_xml_elem(view_, 1, g_, it), 0u);
    EXPECT_EQ(get_xml_elem_handle_offset(view_, it), PELUundefined);  // the iterator was released
}

// A handle carries its slot's generation, which tells a stale value from the current one until the
// count wraps. After 16384 steps, 2 to the power of 14, the slot is back at its first generation
// and the old value matches again.
TEST_F(SvgmlHandles, GenerationsCompareOnFourteenBits) {
    PELUelementHandle h = create_temporary_xml_elem_handle(view_, off(r1_));
    PELUelementHandle first = h;
    // each creation and each release steps the slot once; 8192 cycles are 16384 steps
    for (int i = 0; i < 8192; i++) {
        ASSERT_EQ(delete_xml_elem_handle(view_, h), 0);
        // The new handles point at r2_ instead of r1_, so the last check can tell that the old
        // value now resolves to the slot's new holder.
        h = create_temporary_xml_elem_handle(view_, off(r2_));
        // The low 16 bits must stay the same, or the cycles would be spread over several slots and
        // the count of steps per slot would be wrong.
        ASSERT_EQ(h & 0xFFFF, first & 0xFFFF);
        // The last cycle, i = 8191, is left out because there the generation has wrapped and the
        // first value is valid again.
        if (i < 8191) ASSERT_EQ(get_xml_elem_handle_offset(view_, first), PELUundefined) << i;
    }
    EXPECT_EQ(h, first);
    EXPECT_EQ(get_xml_elem_handle_offset(view_, first), off(r2_));
}

TEST_F(SvgmlHandles, ParentsChildrenAndTopLevel) {
    PELUelementHandle parent = get_xml_elem_parent_handle(view_, c_);
    EXPECT_EQ(get_xml_elem_handle_offset(view_, parent), off(r2_));
    // The top-level element has no parent handle, and an element without children gives 0 as its
    // first child.
    EXPECT_EQ(get_xml_elem_parent_handle(view_, root_), 0u);
    EXPECT_EQ(is_top_level_xml_elem(view_, root_), 1);
    EXPECT_EQ(is_top_level_xml_elem(view_, g_), 0);
    EXPECT_EQ(get_first_child_xml_elem(view_, r1_), 0u);
    // A parent of 0 stands for the document itself, so its first child is the element at the
    // document's start offset.
    EXPECT_EQ(get_xml_elem_handle_offset(view_, get_first_child_xml_elem(view_, 0)), view_->start);
    EXPECT_EQ(get_xml_elem_handle_kind(view_, c_), 0x23408u);
}

TEST_F(SvgmlHandles, DocumentsGetIdsAndAreFoundByThem) {
    PELUview* second = other();
    EXPECT_EQ(get_svgml_handle(second), get_svgml_handle(view_) + 1);
    EXPECT_EQ(find_svgml_by_handle(ctx_, get_svgml_handle(view_)), view_);
    // only documents on the list are found; link the second above the first
    view_->next = second;
    // Both directions are linked, since view_ and second are neighbours on a doubly linked list.
    second->previous = view_;
    EXPECT_EQ(find_svgml_by_handle(ctx_, get_svgml_handle(second)), second);
    // An id that belongs to no listed document gives null.
    EXPECT_EQ(find_svgml_by_handle(ctx_, 999), nullptr);
}

TEST_F(SvgmlHandles, DeletingADocumentReleasesItsHandles) {
    PELUview* second = other();
    PELUelementHandle h = add(PELU_KIND_SVG, 0, second);
    EXPECT_EQ(get_xml_elem_handle_svgml(second, h), second);
    // Emptied before the delete so that it holds no pointer to the deleted document.
    extra_.clear();
    delete_svgml(second);
    // The lookup goes through view_ because second no longer exists; h must be stale there too,
    // while the handles of view_ itself still resolve.
    EXPECT_EQ(get_xml_elem_handle_offset(view_, h), PELUundefined);
    EXPECT_EQ(get_xml_elem_handle_offset(view_, c_), off(c_));
    // The comparison above would also hold if both sides were undefined; this rules that out.
    EXPECT_NE(off(c_), PELUundefined);
}

}  // namespace
