#pragma once
// What the text tests share: the resource fonts under the test's watch root, a
// glue context on a host record, its font context with fonts created, and the
// shaper installed in its shaper slot, as the renderer sets them up.
#include <gtest/gtest.h>

#include <string>

#include "source/pelu/libpelu/text/text_layout.h"

// The family of the resource fonts made from DejaVu Sans.
constexpr const char kTestFamily[] = "Barlow";

class TextTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The application's language, as its settings name it ("kokr", "dede").
    void SetLanguage(const char* code);
    // A style for kTestFamily at size with the given flags and box.
    static PELUtextStyle Style(int16_t size, uint32_t flags, int32_t max_width, int32_t max_height = 0);

public:
    // The same for code outside the fixture (threads of their own).
    static PELUtextStyle StyleFor(int16_t size, uint32_t flags, int32_t max_width) {
        return Style(size, flags, max_width);
    }

protected:
    // Width of one character at size, measured through the font layer.
    int32_t Advance(uint32_t c, uint32_t size);

    tQxGuiVimoCtx host_ = {};
    PELUglueContext* glue_ = nullptr;
    PELUfontContext fonts_ = {};
    PELUshaperContext shaper_ = {};
};

// The UTF-8 form of code points.
std::string Utf8(const std::u32string& text);
