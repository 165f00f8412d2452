/*
 * Turns markup strings into live documents and cleans up after them. Load writes the text under a
 * fresh numbered path, drops that path from the cache, loads it at display size and updates the
 * view's coverage. Find and Rec then resolve element ids inside the returned view. Loaded views
 * collect in views_, and TearDown deletes them newest first, then the canvas, then the handle
 * context, before the base class ends the GL context they all use.
 */
#pragma once
// Documents loaded from markup on an offscreen GL window, with a canvas over
// the renderer: what the drawing and the hit-testing tests share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/pelu/libpelu/cache/load_cache_file.h"
#include "source/pelu/libpelu/graphics/tests/graphics_test_env.h"
#include "source/pelu/libpelu/svgml/canvas.h"
#include "source/pelu/libpelu/svgml/read_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"

class SvgmlGlDoc : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        canvas_ = create_canvas(ctx_, kDisplay, kDisplay, 32, 0, 0);
        ASSERT_NE(canvas_, nullptr);
    }
    void TearDown() override {
        for (auto it = views_.rbegin(); it != views_.rend(); ++it) delete_svgml(*it);
        if (canvas_ != nullptr) delete_canvas(canvas_);
        delete_handle_context(static_cast<PELUhandleTable*>(glueGetHandleContext(ctx_)));
        GraphicsTest::TearDown();
    }
    PELUview* Load(const std::string& text) {
        const std::string path = "/mnt/assets/draw" + std::to_string(serial_++) + ".view";
        WriteText(path, text);
        invalidate_cache_file(cache_, path.c_str());
        PELUview* v = load_svgml(nullptr, ctx_, path.c_str(), kDisplay, kDisplay, 0, 0, 0, 0, nullptr);
        // A failed load is recorded but does not end the test, since a fatal assertion cannot be
        // used in a function that returns a value; callers get the null view.
        EXPECT_NE(v, nullptr) << text;
        if (v != nullptr) {
            views_.push_back(v);
            update_svgml_view_coverage(v);
        }
        return v;
    }
    PELUelementOffset Find(PELUview* v, const char* id) {
        return find_relative_svgml_elem(v, 0, 0, PELU_FIND_FOLLOWING, 0, id);
    }
    uint8_t* Rec(PELUview* v, const char* id) { return get_svgml_buffer_pointer(v, Find(v, id)); }

    PELUcanvas* canvas_ = nullptr;
    std::vector<PELUview*> views_;
    int serial_ = 0;
};
