// Loading by extension: companions, PNG decoding and 9-patch insets, ".txi"
// textures, fonts and text; and the names of compiled markup files.
#include "source/pelu/libpelu/cache/load_cache_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/galem/load_cache_picojpeg.h"
#include "source/pelu/galem/tests/test_images.h"
#include "source/pelu/libpelu/cache/tests/cache_test_env.h"

namespace {

std::vector<uint8_t> prv_txi(uint32_t format, int32_t width, int32_t height, const std::vector<uint8_t>& data,
                             uint32_t offset = 0) {
    PELUtxiHeader h = {};
    h.magic = PELU_TXI_MAGIC;
    h.header_word = PELU_TXI_HEADER_WORD;
    h.data_size = static_cast<int32_t>(data.size());
    h.data_offset = offset;
    h.format = format;
    h.width = width;
    h.height = height;
    h.image_size = static_cast<int32_t>(data.size());
    h.end_marker = PELU_TXI_END_MARKER;
    std::vector<uint8_t> out(reinterpret_cast<uint8_t*>(&h), reinterpret_cast<uint8_t*>(&h) + sizeof(h));
    if (offset > sizeof(h)) {
        out.resize(offset, 0xEE);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<uint8_t> prv_bytes(const PELUcacheSlot* slot) {
    return std::vector<uint8_t>(slot->data, slot->data + slot->data_size);
}

class CacheLoad : public CacheTestEnv {
protected:
    // Opens, copies what the test needs and closes again.
    struct Loaded {
        bool ok = false;
        uint32_t format = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t data_size = 0;
        int32_t capacity = 0;
        uint8_t insets[4] = {};
        std::vector<uint8_t> data;
    };
    Loaded Load(const std::string& path) {
        Loaded l;
        PELUcacheSlot* slot = open_cache_file(cache_, path.c_str(), 2);
        if (slot == nullptr) {
            return l;
        }
        l.ok = true;
        l.format = slot->format;
        l.width = slot->width;
        l.height = slot->height;
        l.data_size = slot->data_size;
        l.capacity = slot->capacity;
        memcpy(l.insets, slot->insets, 4);
        l.data = prv_bytes(slot);
        close_cache_file(cache_, slot);
        return l;
    }
};

const std::vector<uint8_t> kTexel = {0x1F, 0x00, 0xE0, 0x07};  // two RGB565 pixels

}  // namespace

TEST_F(CacheLoad, PngPrefersItsTxiCompanionAndFallsBackWithoutIt) {
    const std::string png = "/private/data/img/icon.png";
    WriteFile(png, TestImage_RgbaPng(1, 1, {1, 2, 3, 4}));
    WriteFile(png + ".txi", prv_txi(PELU_FORMAT_RGB565, 2, 1, kTexel));
    Loaded tex = Load(png);
    ASSERT_TRUE(tex.ok);
    EXPECT_EQ(tex.format, PELU_FORMAT_RGB565);
    EXPECT_EQ(tex.width, 2);
    EXPECT_EQ(tex.data, kTexel);

    Remove(png + ".txi");
    invalidate_cache_file(cache_, png.c_str());
    Loaded image = Load(png);
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.format, PELU_FORMAT_RGBA8888);
    EXPECT_EQ(image.data, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(CacheLoad, ExtensionsAreMatchedExactly) {
    const std::vector<uint8_t> png = TestImage_RgbaPng(1, 1, {9, 9, 9, 9});
    WriteFile("/private/data/img/PIC.PNG", png);
    Loaded upper = Load("/private/data/img/PIC.PNG");
    ASSERT_TRUE(upper.ok);
    EXPECT_EQ(upper.format, PELU_CACHE_FORMAT_TEXT);
    EXPECT_EQ(upper.data, png);

    WriteText("/private/data/img/notes", "no extension");
    EXPECT_EQ(OpenText("/private/data/img/notes"), "no extension");
}

TEST_F(CacheLoad, BmpLoadsOnlyThroughItsCompanion) {
    const std::string bmp = "/private/data/img/pic.bmp";
    WriteText(bmp, "BM not a format this cache decodes");
    std::string out = CapturedStdout([&] { EXPECT_FALSE(Load(bmp).ok); });
    EXPECT_NE(out.find("Invalid file type"), std::string::npos) << out;

    WriteFile(bmp + ".txi", prv_txi(PELU_FORMAT_RGB565, 2, 1, kTexel));
    invalidate_cache_file(cache_, bmp.c_str());
    Loaded tex = Load(bmp);
    ASSERT_TRUE(tex.ok);
    EXPECT_EQ(tex.data, kTexel);
}

TEST_F(CacheLoad, MissingFileIsAnInvalidPath) {
    std::string out = CapturedStdout([&] { EXPECT_FALSE(Load("/private/data/img/none.txt").ok); });
    EXPECT_NE(out.find("Invalid path"), std::string::npos) << out;
}

TEST_F(CacheLoad, RelativePathsAreReadUnderTheWorkPath) {
    WriteText("/mnt/assets/rel/note.txt", "relative");
    EXPECT_EQ(OpenText("rel/note.txt"), "relative");
}

TEST_F(CacheLoad, TxiFilesAreCheckedAndReadWhole) {
    // A header that says more than the file holds, one shorter than 40 bytes, a
    // wrong magic, sizes larger than the data: none of them loads.
    std::vector<uint8_t> cut = prv_txi(PELU_FORMAT_RGB565, 2, 1, kTexel);
    cut.pop_back();
    WriteFile("/private/data/img/cut.txi", cut);
    WriteFile("/private/data/img/short.txi", std::vector<uint8_t>(39, 0));
    std::vector<uint8_t> bad = prv_txi(PELU_FORMAT_RGB565, 2, 1, kTexel);
    bad[0] = 'X';
    WriteFile("/private/data/img/bad.txi", bad);
    // Rows the data does not hold: drawing it would read past the buffer.
    WriteFile("/private/data/img/small.txi", prv_txi(PELU_FORMAT_RGB565, 4, 4, kTexel));
    CapturedStdout([&] {
        EXPECT_FALSE(Load("/private/data/img/cut.txi").ok);
        EXPECT_FALSE(Load("/private/data/img/short.txi").ok);
        EXPECT_FALSE(Load("/private/data/img/bad.txi").ok);
        EXPECT_FALSE(Load("/private/data/img/small.txi").ok);
    });

    // The loader itself answers 22 for the short header.
    FILE* file = glueFileOpen(ctx_, "/private/data/img/short.txi", "rb");
    ASSERT_NE(file, nullptr);
    uint32_t format = 0;
    uint32_t pad = 0;
    int16_t w = 0;
    int16_t h = 0;
    int32_t size = 0;
    int32_t capacity = 0;
    uint8_t* buffer = nullptr;
    CapturedStdout([&] {
        EXPECT_EQ(load_cache_txi(cache_, file, PELU_SOURCE_FILE, &format, &w, &h, &size, &capacity, &pad, &buffer), 22);
    });
    glueFileClose(ctx_, file);
    glueFreeMemory(ctx_, buffer);

    // Data placed after a gap is found through the header's offset.
    WriteFile("/private/data/img/gap.txi", prv_txi(PELU_FORMAT_RGB565, 2, 1, kTexel, 64));
    Loaded gap = Load("/private/data/img/gap.txi");
    ASSERT_TRUE(gap.ok);
    EXPECT_EQ(gap.data, kTexel);
}

TEST_F(CacheLoad, FontGrowsItsBufferInSteps) {
    std::vector<uint8_t> font(45000);
    for (size_t i = 0; i < font.size(); ++i) {
        font[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    WriteFile("/private/data/fonts/Big.ttf", font);
    PELUcacheSlot* slot = open_cache_file(cache_, "/private/data/fonts/Big.ttf", 2);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->format, PELU_CACHE_FORMAT_BINARY);
    EXPECT_EQ(slot->data_size, 45000);
    EXPECT_EQ(slot->capacity, 60000);
    EXPECT_EQ(cache_->held_bytes, 60000);
    EXPECT_EQ(prv_bytes(slot), font);
    EXPECT_EQ(slot->data[45000], 0);
    close_cache_file(cache_, slot);
}

// ---- PNG ----

struct PngCase {
    const char* name;
    tTestPng png;
    uint32_t format;
    std::vector<uint8_t> expected;  // the slot's data: rows at the format's stride
};

TEST_F(CacheLoad, PngColourTypesBecomeRgbaOrGrey) {
    tTestPng rgb{2, 1, PNG_COLOR_TYPE_RGB, 8, false, {10, 20, 30, 40, 50, 60}, {}, {}};
    tTestPng palette{2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {0, 1}, {200, 100, 50, 1, 2, 3}, {0}};
    tTestPng grey1{8, 1, PNG_COLOR_TYPE_GRAY, 1, false, {0xA0}, {}, {}};
    tTestPng grey_alpha{2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {200, 0, 200, 255}, {}, {}};
    tTestPng deep{1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, false, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF}, {}, {}};
    const PngCase cases[] = {
        {"rgb gets an opaque filler", rgb, PELU_FORMAT_RGBA8888, {10, 20, 30, 255, 40, 50, 60, 255}},
        {"palette with tRNS", palette, PELU_FORMAT_RGBA8888, {200, 100, 50, 0, 1, 2, 3, 255}},
        {"1-bit grey expanded", grey1, PELU_FORMAT_GREY8, {255, 0, 255, 0, 0, 0, 0, 0}},
        // Transparent parts composited onto black; rows padded to 4 bytes.
        {"grey with alpha", grey_alpha, PELU_FORMAT_GREY8, {0, 200, 0, 0}},
        {"16-bit stripped", deep, PELU_FORMAT_RGBA8888, {0x12, 0x56, 0x9A, 0xFF}},
    };
    int32_t n = 0;
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/private/data/png/c" + std::to_string(n++) + ".png";
        WriteFile(path, TestImage_Png(c.png));
        Loaded l = Load(path);
        ASSERT_TRUE(l.ok);
        EXPECT_EQ(l.format, c.format);
        EXPECT_EQ(l.width, c.png.width);
        EXPECT_EQ(l.height, c.png.height);
        EXPECT_EQ(l.data, c.expected);
    }
}

TEST_F(CacheLoad, InterlacedPngMatchesTheSameImageStoredPlainly) {
    std::vector<uint8_t> rgba(9 * 7 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) {
        rgba[i] = static_cast<uint8_t>(i * 13);
    }
    tTestPng plain{9, 7, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, rgba, {}, {}};
    tTestPng interlaced = plain;
    interlaced.interlaced = true;
    WriteFile("/private/data/png/plain.png", TestImage_Png(plain));
    WriteFile("/private/data/png/adam7.png", TestImage_Png(interlaced));
    Loaded a = Load("/private/data/png/plain.png");
    Loaded b = Load("/private/data/png/adam7.png");
    ASSERT_TRUE(a.ok);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(a.data, rgba);
    EXPECT_EQ(b.data, rgba);
}

TEST_F(CacheLoad, TruncatedPngDoesNotLoad) {
    std::vector<uint8_t> rgba(32 * 32 * 4, 0x55);
    std::vector<uint8_t> file = TestImage_RgbaPng(32, 32, rgba);
    file.resize(file.size() / 2);
    WriteFile("/private/data/png/half.png", file);
    CapturedStdout([&] { EXPECT_FALSE(Load("/private/data/png/half.png").ok); });
    EXPECT_EQ(cache_->held_bytes, 0);
}

TEST_F(CacheLoad, NinePatchMarkersGiveTheInsets) {
    constexpr int32_t kW = 16;
    constexpr int32_t kH = 8;
    const std::vector<uint8_t> black = {0, 0, 0, 255};
    std::vector<uint8_t> rgba(kW * kH * 4, 0xFF);
    auto put = [&](int32_t x, int32_t y) { memcpy(&rgba[(y * kW + x) * 4], black.data(), 4); };
    for (int32_t x = 5; x <= 9; ++x) {
        put(x, 0);
    }
    std::vector<uint8_t> no_column = rgba;
    for (int32_t y = 2; y <= 4; ++y) {
        put(0, y);
    }
    WriteFile("/private/data/png/btn.9.png", TestImage_RgbaPng(kW, kH, rgba));
    Loaded l = Load("/private/data/png/btn.9.png");
    ASSERT_TRUE(l.ok);
    // top, bottom, left, right: the marker row and column themselves excluded.
    EXPECT_EQ(std::vector<uint8_t>(l.insets, l.insets + 4), (std::vector<uint8_t>{1, 2, 4, 5}));
    EXPECT_EQ(memcmp(&l.data[5 * 4], black.data(), 4), 0) << "markers stay in the image";

    WriteFile("/private/data/png/flat.9.png", TestImage_RgbaPng(kW, kH, no_column));
    Loaded flat;
    std::string out = CapturedStdout([&] { flat = Load("/private/data/png/flat.9.png"); });
    ASSERT_TRUE(flat.ok) << "the image still loads";
    EXPECT_EQ(std::vector<uint8_t>(flat.insets, flat.insets + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_NE(out.find("Invalid 9-patch file"), std::string::npos) << out;
}

TEST_F(CacheLoad, NinePatchTxiCompanionGetsInsetsToo) {
    // RGB565 markers are 0; the other pixels are white.
    std::vector<uint8_t> data(4 * 4 * 2, 0xFF);
    data[2 * 2] = 0;
    data[2 * 2 + 1] = 0;
    data[2 * 8] = 0;
    data[2 * 8 + 1] = 0;
    WriteFile("/private/data/png/k.9.png", TestImage_RgbaPng(1, 1, {0, 0, 0, 0}));
    WriteFile("/private/data/png/k.9.png.txi", prv_txi(PELU_FORMAT_RGB565, 4, 4, data));
    Loaded l = Load("/private/data/png/k.9.png");
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.format, PELU_FORMAT_RGB565);
    // Column 0: row 2 is the marker; row 0: pixel 2.
    EXPECT_EQ(std::vector<uint8_t>(l.insets, l.insets + 4), (std::vector<uint8_t>{1, 0, 1, 0}));
}

// ---- compiled markup paths ----

TEST(CompiledXmlPath, NamesTheCacheFileAfterTheMarkupPath) {
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"/mnt/assets/views/main.view", "/mnt/cache/#mnt-assets-views-main.view.cache"},
        {"views/a:b\\c.view", "/mnt/cache/views-a-b-c.view.cache"},
        {"x.view#part", "/mnt/cache/x.view.cache"},
        {"http://host/v.view", "/mnt/cache/host-v.view.cache"},
    };
    for (const Case& c : cases) {
        char out[255];
        memset(out, 'Z', sizeof(out));
        EXPECT_EQ(make_compiled_xml_path(nullptr, c.path, out, sizeof(out), 1, 0), 0) << c.path;
        EXPECT_STREQ(out, c.expected);
        EXPECT_EQ(out[sizeof(out) - 1], 0) << "the rest is zero-filled";
    }
}

TEST(CompiledXmlPath, HashFormAndOverruns) {
    char out[32];
    // h = 'a' * 131 + 'b' = 12805 = 0x3205.
    EXPECT_EQ(make_compiled_xml_path(nullptr, "ab", out, sizeof(out), 1, 1), 0);
    EXPECT_STREQ(out, "/mnt/cache/00003205");
    EXPECT_EQ(make_compiled_xml_path(nullptr, "ab", out, sizeof(out), 0, 0), 0);
    EXPECT_STREQ(out, "ab.cache");
    std::string printed = CapturedStdout([&] {
        EXPECT_EQ(make_compiled_xml_path(nullptr, "ab", out, 8, 0, 0), 7) << "ab.cache and its NUL need 9";
        EXPECT_EQ(make_compiled_xml_path(nullptr, "ab", out, 19, 1, 1), 22) << "8 digits after the folder";
    });
    EXPECT_NE(printed.find("[make_compiled_xml_path:"), std::string::npos);
    EXPECT_EQ(make_compiled_xml_path(nullptr, "ab", out, 9, 0, 0), 0);
}
