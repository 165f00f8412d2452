// The font system over the shipped resource fonts: name resolution, glyph and
// line metrics against values read with Debian's FreeType (load flags 0), the
// fallback walk, unusable font files and the least-recently-used face eviction.
#include "products/common/src/qx_gui/qx_gui_font_ft.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "products/common/src/qx_gui/qx_gui_font_ftsystem.h"
#include "products/common/src/qx_gui/qx_gui_font_table.h"
#include "tests/support/qx_test_fonts.h"

namespace {

constexpr uint32_t Key(const char* t) {
    return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) |
           uint32_t(uint8_t(t[3]));
}

class Fonts : public ::testing::Test {
protected:
    void SetUp() override { QxTestFonts_Install(); }
    void TearDown() override {
        Qx_Gui_FontDestroy();
        Qx_Gui_FontFt_SetPoolSize(0);
    }
    void Start(const char* locale = "enus") {
        ASSERT_EQ(Qx_Gui_FontInit(), kqx_ok);
        if (locale != nullptr) {
            ASSERT_EQ(Qx_Gui_Font_SetLocale(Key(locale)), kqx_ok);
        }
    }
    // The PostScript name of the font behind an id, read back from its file.
    std::string PsName(uint32_t id) {
        tQxHandle h = Qx_Gui_Font_OpenById(id);
        if (h <= 0) return "<no handle>";
        tQxGuiFontInfo info{};
        EXPECT_EQ(Qx_Gui_Font_GetInfo(h, &info), kqx_ok);
        Qxpub_Font_FaceRelease(h);
        return info.ps_name;
    }
    tQxHandle Open(const char* file) {
        const std::string path = std::string("./Resources/fonts/") + file;
        tQxHandle h = Qx_Gui_Font_OpenByPath(path.c_str());
        if (h == 0) h = Qx_Gui_Font_OpenByPath(("./" + path).c_str());
        EXPECT_GT(h, 0) << file;
        return h;
    }
    uint32_t Identity(tQxHandle h) {
        tQxGuiFontInfo info{};
        EXPECT_EQ(Qx_Gui_Font_GetInfo(h, &info), kqx_ok);
        return info.identity;
    }
};

TEST_F(Fonts, NamesResolve) {
    Start(nullptr);
    struct Case {
        const char* locale;
        const char* name;
        uint32_t style, weight, stretch;
        const char* want;  // PostScript name, or null for not found
    };
    const Case cases[] = {
        {"enus", "", 0, 700, 5, "Vorna-Bold"},
        {"enus", "", 0, 300, 5, "Vorna-Light"},
        {"enus", "", 0, 500, 5, "Vorna-Regular"},
        {"enus", "System-Regular", 0, 400, 5, "Vorna-Regular"},
        {"zhcn", "System-Regular", 0, 400, 5, "NotoSansCJKsc-Light"},
        {"jajp", "System-Bold", 0, 700, 5, "NotoSansCJKjp-Light"},
        {"ruru", "System-BarlowCondensedBlack", 0, 400, 5, "OpenSans-Light"},
        {"nbno", "System-Regular", 0, 400, 5, "Vorna-Regular"},
        {"engb", "System-Regular", 0, 400, 5, nullptr},
        {"enus", "Colfax-Light", 0, 400, 5, "QXNucleon-Thin"},
        {"enus", "Tungsten", 0, 400, 5, "QXCondensed-Regular"},
        {"enus", "Barlow-Regular", 1, 100, 9, "Barlow-Regular"},
        {"enus", "QXNucleon", 0, 700, 5, "QXNucleon-Bold"},
        {"enus", "QXNucleon", 0, 900, 5, "QXNucleon-Black"},
        {"enus", "Seville", 0, 700, 3, "Seville-Bold-Condensed"},
        // Ties go to the nearest weight, then to the first in registry order.
        {"enus", "Seville", 1, 400, 5, "Seville-Book-Italic"},
        {"enus", "Seville", 0, 400, 5, "Seville-Book"},
        {"enus", "Seville", 0, 250, 9, "Seville-Book"},
        // light on a family without a light face: its regular face, not its bold one
        {"enus", "Barlow", 0, 300, 5, "Barlow-Regular"},
        {"enus", "OpenSans", 0, 300, 5, "OpenSans-Light"},
        {"enus", "NoSuchFont", 0, 400, 5, nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Qx_Gui_Font_SetLocale(Key(c.locale)), kqx_ok);
        uint32_t id = 0;
        const eQxStatus rc = Qxpub_Font_Find(c.name, c.style, c.weight, c.stretch, &id);
        const std::string label = std::string(c.locale) + " \"" + c.name + "\" " + std::to_string(c.weight);
        if (c.want == nullptr) {
            EXPECT_EQ(rc, kqx_not_found) << label;
            continue;
        }
        ASSERT_EQ(rc, kqx_ok) << label;
        EXPECT_EQ(PsName(id), c.want) << label;
    }
    uint32_t id = 0;
    EXPECT_EQ(Qx_Gui_Font_Find(nullptr, 0, 400, 5, &id), kqx_not_found);
}

TEST_F(Fonts, InfoAndLineMetricsOfAShippedFont) {
    Start();
    tQxHandle h = Open("Vorna-Regular.ttf");
    tQxGuiFontInfo info{};
    ASSERT_EQ(Qxpub_Font_FaceGetInfo(h, &info), kqx_ok);
    EXPECT_STREQ(info.path, "./Resources/fonts/Vorna-Regular.ttf");
    EXPECT_STREQ(info.ps_name, "Vorna-Regular");
    EXPECT_STREQ(info.family_name, "Vorna");
    EXPECT_EQ(info.weight, 400u);
    EXPECT_EQ(info.width, 5u);
    EXPECT_EQ(info.style, 0u);
    EXPECT_EQ(info.kerning, 1);
    tQxGuiFontLineMetrics m{};
    ASSERT_EQ(Qxpub_Font_FaceSetSize(h, 24, &m), kqx_ok);
    // Size metrics at 24 px: height 1792, ascender 1472, descender -384 (26.6).
    EXPECT_EQ(m.actual_size, 24);
    EXPECT_EQ(m.line_height, 28);
    EXPECT_EQ(m.ascender, 23);
    EXPECT_EQ(m.descender, -6);
    EXPECT_EQ(m.identity, info.identity);
    EXPECT_EQ(Qxpub_Font_FaceSetSize(h, 0, &m), kqx_invalid_param);
    EXPECT_EQ(Qxpub_Font_FaceSetSize(h, 24, nullptr), kqx_invalid_param);
    Qxpub_Font_FaceRelease(h);
    EXPECT_EQ(Qxpub_Font_FaceSetSize(h, 24, &m), kqx_object_unavailable);
    EXPECT_EQ(Qxpub_Font_FaceGetInfo(h, &info), kqx_object_unavailable);

    tQxHandle italic = Open("Seville-Italic.ttf");
    ASSERT_EQ(Qx_Gui_Font_GetInfo(italic, &info), kqx_ok);
    EXPECT_EQ(info.style, 1u);
    EXPECT_STREQ(info.family_name, "Seville");
    Qxpub_Font_FaceRelease(italic);
}

TEST_F(Fonts, GlyphMetricsMatchFreeType) {
    Start();
    tQxHandle h = Open("Vorna-Regular.ttf");
    // 26.6 metrics at 24 px from Debian's FreeType: A adv 1024 bx 0 by 1152 w 1088 h 1152;
    // g adv 960 bx 64 by 832 w 832 h 1152; 0 adv 960 bx 64 by 1152 w 832 h 1152.
    struct Case {
        uint32_t code_point;
        int16_t advance, left, top, width, rows;
    };
    const Case cases[] = {
        {'A', 16, 0, 18, 17, 18}, {'g', 15, 1, 13, 13, 18},
        {'0', 15, 1, 18, 13, 18}, {16, 15, 1, 18, 13, 18},  // stands for "0"
        {' ', 8, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        tQxGuiGlyph g{};
        ASSERT_EQ(Qx_Gui_Font_LoadGlyph(h, 24, c.code_point, &g), kqx_ok) << c.code_point;
        EXPECT_EQ(g.code_point, c.code_point);
        EXPECT_EQ(g.font_identity, Identity(h));
        EXPECT_EQ(g.size, 24);
        EXPECT_EQ(g.advance, c.advance) << c.code_point;
        EXPECT_EQ(g.left, c.left) << c.code_point;
        EXPECT_EQ(g.top, c.top) << c.code_point;
        EXPECT_EQ(g.width, c.width) << c.code_point;
        EXPECT_EQ(g.rows, c.rows) << c.code_point;
        EXPECT_EQ(g.format, QX_GUI_GLYPH_FORMAT_RLE8);
        EXPECT_EQ(g.pitch, 0);
        EXPECT_EQ(g.data_size, c.rows * (c.width + 1)) << "size-only query " << c.code_point;
    }
    Qxpub_Font_FaceRelease(h);
}

// A test decoder of the coverage coding, stopping at the grid's end.
std::vector<uint8_t> Decode(const uint8_t* data, int32_t size, int32_t pixels) {
    std::vector<uint8_t> grid;
    for (int32_t at = 0; at < size && static_cast<int32_t>(grid.size()) < pixels;) {
        const uint8_t header = data[at++];
        const int32_t count = (header & 0x7F) == 0 ? 64 : header & 0x7F;
        for (int32_t i = 0; i < count && static_cast<int32_t>(grid.size()) < pixels; ++i) {
            grid.push_back((header & 0x80) ? data[at] : data[at + i]);
        }
        at += (header & 0x80) ? 1 : count;
    }
    return grid;
}

TEST_F(Fonts, GlyphBuffers) {
    Start();
    tQxHandle h = Open("Vorna-Regular.ttf");
    tQxGuiGlyph g{};
    ASSERT_EQ(Qx_Gui_Font_LoadGlyph(h, 24, 'A', &g), kqx_ok);
    const int32_t needed = g.data_size;
    ASSERT_EQ(needed, 18 * 18);
    std::vector<uint8_t> buffer(needed);
    g.data = buffer.data();
    g.data_size = 2;
    EXPECT_EQ(Qx_Gui_Font_LoadGlyph(h, 24, 'A', &g), kqx_no_resources);
    g.data_size = needed;
    ASSERT_EQ(Qx_Gui_Font_LoadGlyph(h, 24, 'A', &g), kqx_ok);
    ASSERT_GT(g.data_size, 0);
    EXPECT_LT(g.data_size, needed) << "an A codes smaller than the worst case";
    std::vector<uint8_t> grid = Decode(buffer.data(), g.data_size, 17 * 18);

    ASSERT_EQ(grid.size(), 17u * 18u);
    // The apex is in the top row's middle, the bottom row has both feet, and the
    // counter between the legs is empty just above the crossbar's row.
    int full = 0;
    for (uint8_t v : grid) full += v == 255;
    EXPECT_GT(full, 40);
    EXPECT_GT(grid[8], 0);
    EXPECT_EQ(grid[0], 0);
    EXPECT_GT(grid[17 * 17 + 0] + grid[17 * 17 + 1], 0);
    EXPECT_GT(grid[17 * 17 + 15] + grid[17 * 17 + 16], 0);
    EXPECT_EQ(grid[17 * 17 + 8], 0);
    // A space needs no bytes and renders none.
    tQxGuiGlyph space{};
    space.data = buffer.data();
    space.data_size = needed;
    ASSERT_EQ(Qx_Gui_Font_LoadGlyph(h, 24, ' ', &space), kqx_ok);
    EXPECT_EQ(space.data_size, 0);
    EXPECT_EQ(Qx_Gui_Font_LoadGlyph(h, 0, 'A', &g), kqx_invalid_param);
    EXPECT_EQ(Qx_Gui_Font_LoadGlyph(h, 24, 'A', nullptr), kqx_invalid_param);
    EXPECT_EQ(Qx_Gui_Font_LoadGlyph(0, 24, 'A', &g), kqx_object_unavailable);
    Qxpub_Font_FaceRelease(h);
}

TEST_F(Fonts, ColourBitmapFontGivesPixelsAtItsStrike) {
    Start();
    tQxHandle h = Open("Pictella.ttf");
    // Debian's FreeType: one strike of 109 px; U+1F600 adv 8704 by 6464 w 8704 h 8192.
    tQxGuiGlyph g{};
    ASSERT_EQ(Qx_Gui_Font_LoadGlyph(h, 20, 0x1F600, &g), kqx_ok);
    EXPECT_EQ(g.font_identity, Identity(h));
    EXPECT_EQ(g.size, 109);
    EXPECT_EQ(g.format, QX_GUI_GLYPH_FORMAT_BGRA);
    EXPECT_EQ(g.width, 136);
    EXPECT_EQ(g.top, 101);
    EXPECT_EQ(g.rows, 128);
    EXPECT_EQ(g.pitch, 136 * 4);
    EXPECT_EQ(g.data_size, 128 * 136 * 4);
    std::vector<uint8_t> pixels(g.data_size);
    g.data = pixels.data();
    ASSERT_EQ(Qx_Gui_Font_LoadGlyph(h, 20, 0x1F600, &g), kqx_ok);
    EXPECT_EQ(g.data_size, 128 * 136 * 4);
    // The face's middle is opaque.
    EXPECT_EQ(pixels[(64 * 136 + 68) * 4 + 3], 255);
    Qxpub_Font_FaceRelease(h);
}

TEST(FontStrike, ChoosesLargestAtMostTheSizeElseTheSmallest) {
    struct Case {
        std::vector<uint32_t> strikes;
        uint32_t n;
        int32_t want;
    };
    const Case cases[] = {
        {{16, 24, 32}, 20, 0}, {{16, 24, 32}, 12, 0}, {{16, 24, 32}, 24, 1}, {{16, 24, 32}, 40, 2},
        {{32, 24, 16}, 20, 2}, {{32, 8, 16}, 20, 2},  {{109}, 20, 0},        {{}, 20, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Qx_Gui_Font_ChooseStrike(c.strikes.data(), static_cast<uint32_t>(c.strikes.size()), c.n), c.want)
            << c.n;
    }
}

TEST_F(Fonts, FallbackWalksTheLocaleFontsInRegistryOrder) {
    Start();
    tQxHandle vorna = Open("Vorna-Regular.ttf");
    tQxHandle cjk = Open("NotoSansCJK-Light.ttf");
    tQxHandle pictella = Open("Pictella.ttf");
    tQxGuiGlyph g{};
    // 中 is not in Vorna: the first fallback font in registry order that has it draws it.
    ASSERT_EQ(Qx_Gui_Font_LoadGlyph(vorna, 24, 0x4E2D, &g), kqx_ok);
    EXPECT_EQ(g.font_identity, Identity(cjk));
    EXPECT_EQ(g.code_point, 0x4E2Du);
    // "A" is in two fallback fonts; NotoSansCJK-Light comes before OpenSans-Regular
    // in the registry, though not in the locale's fallback list.
    ASSERT_EQ(Qx_Gui_Font_LoadGlyph(pictella, 24, 'A', &g), kqx_ok);
    EXPECT_EQ(g.font_identity, Identity(cjk));
    // Without a locale no font is a fallback: Vorna draws its missing-glyph shape.
    ASSERT_EQ(Qx_Gui_Font_ResetLocale(), kqx_ok);
    ASSERT_EQ(Qx_Gui_Font_LoadGlyph(vorna, 24, 0x4E2D, &g), kqx_ok);
    EXPECT_EQ(g.font_identity, Identity(vorna));
    Qxpub_Font_FaceRelease(vorna);
    Qxpub_Font_FaceRelease(cjk);
    Qxpub_Font_FaceRelease(pictella);
}

TEST_F(Fonts, FilesThatDoNotOpenAreUnusableNotFatal) {
    QxTestFonts_Replace("Vorna-Regular.ttf", "not a font at all");
    QxTestFonts_Replace("Vorna-Bold.ttf", "");
    QxTestFonts_Replace("NotoSansCJK-Light.ttf", "");
    Start();
    uint32_t id = 0;
    EXPECT_EQ(Qx_Gui_Font_Find("Vorna-Regular", 0, 400, 5, &id), kqx_not_found);
    EXPECT_EQ(Qx_Gui_Font_Find("System-Regular", 0, 400, 5, &id), kqx_not_found);
    EXPECT_EQ(Qx_Gui_Font_Find("", 0, 700, 5, &id), kqx_not_found);
    EXPECT_EQ(Qx_Gui_Font_OpenByPath("./Resources/fonts/Vorna-Regular.ttf"), 0);
    // The family still resolves to the fonts that did open.
    ASSERT_EQ(Qx_Gui_Font_Find("Vorna", 0, 400, 5, &id), kqx_ok);
    // Vorna-ExtraBold and Vorna-Light tie on style and stretch; the nearer weight wins.
    EXPECT_EQ(PsName(id), "Vorna-Light");
    // The unusable fallback font is skipped: no loaded fallback has 中.
    tQxHandle light = Open("Vorna-Light.ttf");
    tQxGuiGlyph g{};
    ASSERT_EQ(Qx_Gui_Font_LoadGlyph(light, 24, 0x4E2D, &g), kqx_ok);
    EXPECT_EQ(g.font_identity, Identity(light));
    Qxpub_Font_FaceRelease(light);
}

TEST_F(Fonts, SmallPoolEvictsLeastRecentlyUsedFaces) {
    // A registry of three usable fonts, all the same face, so that a pool of a
    // few faces is enough to start and each face takes the same room.
    const char* files[] = {"Barlow-Regular.ttf", "QXNucleon-Regular.ttf", "Vorna-Regular.ttf"};
    uint32_t count = 0;
    const char* const* registry = Qx_Gui_FontTable_GetFiles(&count);
    for (uint32_t i = 0; i < count; ++i) {
        const std::string name = std::string(registry[i]).substr(std::string(registry[i]).rfind('/') + 1);
        if (name != files[0] && name != files[1] && name != files[2]) QxTestFonts_Replace(name, "");
    }
    // Measure what one face at 24 px takes, with the default pool.
    Start();
    uint64_t before = 0, after = 0, peak = 0;
    Qx_Gui_FontFt_GetPoolUse(&before, &peak, nullptr);
    tQxHandle h = Open(files[0]);
    tQxGuiGlyph g{};
    std::vector<uint8_t> reference(400);
    g.data = reference.data();
    g.data_size = 400;
    ASSERT_EQ(Qx_Gui_Font_LoadGlyph(h, 24, 'A', &g), kqx_ok);
    reference.resize(g.data_size);
    Qx_Gui_FontFt_GetPoolUse(&after, nullptr, nullptr);
    Qxpub_Font_FaceRelease(h);
    Qx_Gui_FontDestroy();
    const uint64_t face = after - before;
    // Room for the records and two and a half such faces (and for the most that
    // opening one face took at start-up).
    ASSERT_LT(peak, before + 2 * face);
    Qx_Gui_FontFt_SetPoolSize(before + 2 * face + face / 2);
    Start();
    tQxHandle fonts[3];
    FT_Face faces[3];
    auto render = [&](int i) {
        std::vector<uint8_t> out(400);
        tQxGuiGlyph glyph{};
        glyph.data = out.data();
        glyph.data_size = 400;
        ASSERT_EQ(Qx_Gui_Font_LoadGlyph(fonts[i], 24, 'A', &glyph), kqx_ok) << files[i];
        out.resize(glyph.data_size);
        EXPECT_EQ(out, reference) << files[i];
    };
    for (int i = 0; i < 3; ++i) fonts[i] = Open(files[i]);
    render(0);
    render(1);
    render(0);
    EXPECT_EQ(Qx_Gui_Font_GetOpenFaceCount(), 2);
    render(2);
    // The second font was used least recently: its face went.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Qx_Gui_Font_GetFace(fonts[i], &faces[i]), kqx_ok);
    EXPECT_NE(faces[0], nullptr);
    EXPECT_EQ(faces[1], nullptr);
    EXPECT_NE(faces[2], nullptr);
    EXPECT_EQ(Qx_Gui_Font_GetOpenFaceCount(), 2);
    // It opens again on demand, evicting the next one.
    render(1);
    ASSERT_EQ(Qx_Gui_Font_GetFace(fonts[0], &faces[0]), kqx_ok);
    EXPECT_EQ(faces[0], nullptr);
    for (tQxHandle f : fonts) Qxpub_Font_FaceRelease(f);
}

TEST_F(Fonts, KerningHintingAndHandles) {
    Start();
    tQxHandle h = Open("Vorna-Regular.ttf");
    int32_t px = 99;
    // Debian's FreeType: A-V kerning at 24 px is -64 (26.6).
    ASSERT_EQ(Qx_Gui_Font_GetKerning(h, 24, 'A', 'V', &px), kqx_ok);
    EXPECT_EQ(px, -1);
    ASSERT_EQ(Qx_Gui_Font_GetKerning(h, 24, 0, 'V', &px), kqx_ok);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(Qx_Gui_Font_GetKerning(h, 0, 'A', 'V', &px), kqx_invalid_param);
    EXPECT_EQ(Qx_Gui_Font_GetKerning(0, 24, 'A', 'V', &px), kqx_object_unavailable);
    for (uint32_t mode : {0u, 5u}) EXPECT_EQ(Qx_Gui_Font_SetHinting(mode), kqx_invalid_param);
    EXPECT_EQ(Qx_Gui_Font_SetHinting(2), kqx_ok);
    tQxGuiGlyph g{};
    ASSERT_EQ(Qx_Gui_Font_LoadGlyph(h, 24, 'A', &g), kqx_ok);
    EXPECT_EQ(Qx_Gui_Font_SetHinting(1), kqx_ok);
    EXPECT_TRUE(Qx_Gui_Font_IsHandle(h));
    EXPECT_EQ(Qxpub_Font_FaceOpen(0x12345678), -14);
    // The system may hold 4 font handles.
    tQxHandle more[3];
    for (tQxHandle& m : more) m = Open("Vorna-Bold.ttf");
    EXPECT_LT(Qx_Gui_Font_OpenByPath("./Resources/fonts/Vorna-Bold.ttf"), 0);
    for (tQxHandle m : more) Qxpub_Font_FaceRelease(m);
    Qxpub_Font_FaceRelease(h);
    EXPECT_FALSE(Qx_Gui_Font_IsHandle(h));
    EXPECT_EQ(Qx_Gui_FontInit(), kqx_error) << "already started";
}

TEST_F(Fonts, DestroyReleasesHandlesAndStartsAgain) {
    Start();
    tQxHandle h = Open("Vorna-Regular.ttf");
    tQxGuiGlyph g{};
    ASSERT_EQ(Qx_Gui_Font_LoadGlyph(h, 24, 'A', &g), kqx_ok);
    Qx_Gui_FontDestroy();
    EXPECT_FALSE(Qx_Gui_Font_IsHandle(h));
    EXPECT_EQ(Qx_Gui_Font_LoadGlyph(h, 24, 'A', &g), kqx_object_unavailable);
    Start();
    h = Open("Vorna-Regular.ttf");
    ASSERT_EQ(Qx_Gui_Font_LoadGlyph(h, 24, 'A', &g), kqx_ok);
    EXPECT_EQ(g.width, 17);
    Qxpub_Font_FaceRelease(h);
}

}  // namespace
