/*
 * Builds and takes down the environment in which the text tests run, and holds their small
 * helpers. SetUp brings up the font layer first, then ties the host record, font context and
 * shaper context together through one glue context, and only then creates the fonts and installs
 * the shaper, which need those links. TearDown goes the opposite way, so the glue context is
 * deleted after what was attached to it.
 */
#include "source/pelu/libpelu/text/tests/text_test_env.h"

#include <cstring>

#include "products/common/src/qx_gui/qx_gui_font_ft.h"
#include "qx_private/qx_gui/qx_gui_vimo_localtime_r.h"
#include "source/pelu/libpelu/text/text_shaper.h"
#include "tests/support/qx_test_fonts.h"

namespace {

// Packs the first four characters with the first in the highest byte: "enus" becomes 0x656E7573.
// The code must have at least four.
uint32_t prv_pack(const char* code) {
    return (static_cast<uint32_t>(code[0]) << 24) | (static_cast<uint32_t>(code[1]) << 16) |
           (static_cast<uint32_t>(code[2]) << 8) | static_cast<uint32_t>(code[3]);
}

}  // namespace

void TextTest::SetUp() {
    QxTestFonts_Install();
    ASSERT_EQ(Qx_Gui_FontInit(), kqx_ok);
    ASSERT_EQ(Qx_Gui_Font_SetLocale(prv_pack("enus")), kqx_ok);
    QxGuiGlue_InstallLocaleHooks();
    glue_ = glueCreateContext(&host_);
    ASSERT_NE(glue_, nullptr);
    glueSetSystemContext(glue_, &host_, nullptr);
    host_.glue_context = glue_;
    host_.language_code = prv_pack("enus");
    fonts_.glue = glue_;
    shaper_.glue = glue_;
    glueSetFontContext(glue_, &fonts_);
    glueSetShaperContext(glue_, &shaper_);
    ASSERT_EQ(create_fonts(&fonts_), 0);
    ASSERT_EQ(install_text_shaper(&host_), 0);
    ASSERT_NE(shaper_.font, nullptr);
}

void TextTest::TearDown() {
    remove_text_shaper(&host_);
    delete_fonts(&fonts_);
    glueSetFontContext(glue_, nullptr);
    glueSetShaperContext(glue_, nullptr);
    glueDeleteContext(glue_);
    Qx_Gui_FontDestroy();
}

// Changes the host record only; the font layer's locale stays as SetUp set it.
void TextTest::SetLanguage(const char* code) { host_.language_code = prv_pack(code); }

PELUtextStyle TextTest::Style(int16_t size, uint32_t flags, int32_t max_width, int32_t max_height) {
    PELUtextStyle style;
    memset(&style, 0, sizeof(style));
    // Copying one byte less than the field leaves its last byte at the 0 from memset, so the name
    // is terminated.
    strncpy(style.family, kTestFamily, sizeof(style.family) - 1);
    style.size = size;
    style.flags = flags;
    style.max_width = max_width;
    style.max_height = max_height;
    return style;
}

int32_t TextTest::Advance(uint32_t c, uint32_t size) {
    const uint32_t font = get_font(&fonts_, kTestFamily, size, 0);
    // The record starts at zero because the result of the lookup is not checked.
    PELUglyphMetrics m = {};
    get_glyph_metrics(&fonts_, font, c, &m);
    return m.advance;
}

// Picks the shortest form for each code point: U+AC00 becomes EA B0 80.
std::string Utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
