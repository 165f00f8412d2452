#pragma once
// A glue context with one document for the document model's tests, and the
// few steps that build or inspect element records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/svgml/svgml.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"

// Opens a document for edits the way the runtime does while it delivers the
// document's load event.
inline void svgml_test_open_editable(PELUview* view) {
    view->flags_b |= PELU_VIEW_B_LOADING;
    update_svgml_view_coverage(view);
}

class SvgmlDoc : public ::testing::Test {
protected:
    void SetUp() override {
        ctx_ = glueCreateContext(&host_);
        ASSERT_NE(ctx_, nullptr);
        view_ = create_svgml(ctx_, "test.view", 336, 336, 0, 0, 0, 0, nullptr);
        ASSERT_NE(view_, nullptr);
        svgml_test_open_editable(view_);
    }
    void TearDown() override {
        for (PELUview* v : extra_) delete_svgml(v);
        delete_svgml(view_);
        delete_handle_context(static_cast<PELUhandleTable*>(glueGetHandleContext(ctx_)));
        glueDeleteContext(ctx_);
    }
    // A second document of the same glue context, deleted with the fixture.
    PELUview* other(bool editable = true) {
        PELUview* v = create_svgml(ctx_, "other.view", 336, 336, 0, 0, 0, 0, nullptr);
        if (editable) svgml_test_open_editable(v);
        extra_.push_back(v);
        return v;
    }
    // Appends a complete element; its persistent handle.
    PELUelementHandle add(uint32_t kind, PELUelementHandle parent = 0, PELUview* v = nullptr) {
        v = v != nullptr ? v : view_;
        PELUelementHandle h = append_xml_elem_to_svgml_buffer(v, parent, kind);
        EXPECT_NE(h, 0u);
        return promote_to_persistent_xml_elem_handle(v, h);
    }
    uint8_t* rec(PELUelementHandle h, PELUview* v = nullptr) {
        return get_xml_elem_handle_pointer(v != nullptr ? v : view_, h, nullptr);
    }
    PELUelementOffset off(PELUelementHandle h, PELUview* v = nullptr) {
        return get_xml_elem_handle_offset(v != nullptr ? v : view_, h);
    }

    tQxGuiVimoCtx host_ = {};
    PELUglueContext* ctx_ = nullptr;
    PELUview* view_ = nullptr;
    std::vector<PELUview*> extra_;
};

// Every block holds whole records: stepping own sizes from a block's first byte
// lands exactly on its used size, and the starts are running sums.
inline void expect_blocks_hold_whole_records(PELUview* view) {
    uint32_t expected_start = view->start;
    for (svgmlbuffer* b = get_svgml_first_buffer(view); b != nullptr; b = b->next) {
        EXPECT_EQ(b->start, expected_start);
        uint32_t pos = 0;
        while (pos < b->used) {
            uint32_t own = pelu_rec_own(b->data + pos);
            ASSERT_GT(own, 0u);
            pos += own;
        }
        EXPECT_EQ(pos, b->used) << "a record crosses the end of the block at " << b->start;
        EXPECT_LE(b->used, b->allocated);
        expected_start += b->used;
    }
    EXPECT_EQ(expected_start, view->end);
}

inline uint32_t count_blocks(PELUview* view) {
    uint32_t n = 0;
    for (svgmlbuffer* b = get_svgml_first_buffer(view); b != nullptr; b = b->next) n++;
    return n;
}
