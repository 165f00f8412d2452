// JPEG decoding into RGB565, the stepwise JPEG to ".txi" conversion, and the
// ".txi" files it writes read back through the cache.
#include "source/pelu/galem/load_cache_picojpeg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/galem/tests/test_images.h"
#include "source/pelu/libpelu/cache/load_cache_file.h"
#include "source/pelu/libpelu/cache/tests/cache_test_env.h"
#include "tests/support/qx_test_syslog.h"

namespace {

// The library log lines written while f runs, one per line.
template <typename F>
std::string prv_library_log(F f) {
    std::string out;
    for (const std::string& line : QxTestSyslog_During(f)) {
        out += line + "\n";
    }
    return out;
}

// Counts the entries of /proc/self/fd, so it needs Linux. The descriptor the iterator itself opens
// is counted too, so only a comparison of two counts means anything.
size_t prv_open_descriptors() {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

// An image of four flat quadrants, each colour given as R G B.
tTestJpeg prv_quadrants(int32_t w, int32_t h, const std::vector<std::vector<uint8_t>>& colours) {
    tTestJpeg j;
    j.width = w;
    j.height = h;
    j.quality = 100;
    j.pixels.resize(static_cast<size_t>(w) * h * 3);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // Indexes run top left, top right, bottom left, bottom right. Halves round down: at 17
            // x 9 the left part is 8 pixels wide and the top part 4 rows high.
            const auto& c = colours[(y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1)];
            memcpy(&j.pixels[(static_cast<size_t>(y) * w + x) * 3], c.data(), 3);
        }
    }
    return j;
}

// The stride is in bytes and the low byte comes first, matching the order in which the decoder
// stores RGB565.
uint16_t prv_pixel(const std::vector<uint8_t>& data, int32_t stride, int32_t x, int32_t y) {
    const size_t at = static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 2;
    return static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
}

// Colour channels of two RGB565 values differ by at most one step.
bool prv_near(uint16_t a, uint16_t b) {
    const int dr = ((a >> 11) & 31) - ((b >> 11) & 31);
    const int dg = ((a >> 5) & 63) - ((b >> 5) & 63);
    const int db = (a & 31) - (b & 31);
    // Green has 64 levels against 32 for red and blue, so two of its steps equal one of theirs.
    // The slack is needed because JPEG coding is lossy even at quality 100.
    return abs(dr) <= 1 && abs(dg) <= 2 && abs(db) <= 1;
}

// If the file is missing, the header stays all zero and the caller's check of the magic fails.
PELUtxiHeader prv_read_header(const std::string& host) {
    PELUtxiHeader h = {};
    std::ifstream in(host, std::ios::binary);
    in.read(reinterpret_cast<char*>(&h), sizeof(h));
    return h;
}

// Adds nothing of its own; ctx_ and cache_ come from the shared cache environment.
class Jpeg : public CacheTestEnv {};

}  // namespace

// Checks the ends of the range and one value that needs rounding: 128 x 31 / 255 is 15.6 and 128 x
// 63 / 255 is 31.6, so 15, 31 and 15 pack into 0x7BEF.
TEST(JpegPixels, Rgb565ConversionOfExactValues) {
    struct Case {
        uint8_t r, g, b;
        uint16_t expected;
    };
    // r5 = r * 31 / 255 and b5 likewise, g6 = g * 63 / 255, each rounded down.
    const Case cases[] = {
        {255, 255, 255, 0xFFFF}, {255, 0, 0, 0xF800}, {0, 255, 0, 0x07E0},
        {0, 0, 255, 0x001F},     {0, 0, 0, 0x0000},   {128, 128, 128, 0x7BEF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pelu_jpeg_rgb565(c.r, c.g, c.b), c.expected) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

// A width of 17 leaves one pixel column in the second MCU and two padding bytes per row, while 9
// rows fill only part of the single MCU row. That covers clipping and stride together.
TEST_F(Jpeg, OddSizedImageIsWrittenWithFourByteRowsAndReadsBack) {
    tTestJpeg j = prv_quadrants(17, 9, {{255, 255, 255}, {255, 0, 0}, {0, 0, 255}, {0, 255, 0}});
    WriteFile("/private/data/jpg/odd.jpg", TestImage_Jpeg(j));
    std::vector<uint8_t> work(convert_jpeg_to_txi_work_size());
    auto* decoder = reinterpret_cast<PELUjpegDecoder*>(work.data());
    ASSERT_EQ(convert_jpeg_to_txi_begin(decoder, ctx_, "/private/data/jpg/odd.jpg", "/private/data/jpg/odd.txi"), 35);
    EXPECT_EQ(decoder->info.mcu_width, 16);
    EXPECT_EQ(decoder->info.mcu_height, 16);
    EXPECT_EQ(decoder->info.mcus_per_row, 2);
    EXPECT_EQ(decoder->info.mcus_per_col, 1);
    EXPECT_EQ(decoder->stride, 36) << "34 bytes rounded up to 4";
    // One step decodes the one MCU row and writes the file.
    EXPECT_EQ(convert_jpeg_to_txi_step(decoder), 0);

    const std::string host = HostPath("/private/data/jpg/odd.txi");
    // The header plus nine padded rows, 364 bytes in all.
    EXPECT_EQ(std::filesystem::file_size(host), 40u + 36u * 9u);
    PELUtxiHeader h = prv_read_header(host);
    EXPECT_EQ(h.magic, 0x0A697874u);
    EXPECT_EQ(h.header_word, 0x20000028u);
    EXPECT_EQ(h.data_size, 36 * 9);
    EXPECT_EQ(h.data_offset, 0u);
    EXPECT_EQ(h.image_size, 36 * 9);
    EXPECT_EQ(h.end_marker, 0xDEADBEEFu);

    PELUcacheSlot* slot = open_cache_file(cache_, "/private/data/jpg/odd.txi", 2);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->format, 0x01100565u);
    EXPECT_EQ(slot->width, 17);
    EXPECT_EQ(slot->height, 9);
    EXPECT_EQ(slot->data_size, 36 * 9);
    // Copied while the slot is still held, so the checks below do not depend on its memory after
    // the close.
    std::vector<uint8_t> data(slot->data, slot->data + slot->data_size);
    close_cache_file(cache_, slot);
    // The bytes past the 17th pixel of each row are never written.
    EXPECT_EQ(data[34], 0);
    EXPECT_EQ(data[35], 0);
    EXPECT_TRUE(prv_near(prv_pixel(data, 36, 0, 0), 0xFFFF));
    // Pixel 16 is the only real column of the second MCU and belongs to the red top right
    // quadrant.
    EXPECT_TRUE(prv_near(prv_pixel(data, 36, 16, 0), 0xF800));
}

// The sampling changes the MCU height and with it the number of steps: 40 rows make three MCU rows
// at 4:2:0, the last half full, and five at the others. A wrong row offset would put a colour in
// the wrong quadrant.
TEST_F(Jpeg, QuadrantsLandWhereTheyBelongForEverySampling) {
    struct Case {
        const char* name;
        int32_t components, h_samp, v_samp;
        uint16_t expect[4];  // top left, top right, bottom left, bottom right
    };
    // Colour images are white, red, blue, black; the greyscale one white, black,
    // black, white.
    const Case cases[] = {
        {"420", 3, 2, 2, {0xFFFF, 0xF800, 0x001F, 0}},
        {"422", 3, 2, 1, {0xFFFF, 0xF800, 0x001F, 0}},
        {"444", 3, 1, 1, {0xFFFF, 0xF800, 0x001F, 0}},
        {"grey", 1, 1, 1, {0xFFFF, 0, 0, 0xFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tTestJpeg j = prv_quadrants(48, 40, {{255, 255, 255}, {255, 0, 0}, {0, 0, 255}, {0, 0, 0}});
        if (c.components == 1) {
            // Only the red channel is kept below as the single grey sample, so 255 there stands
            // for white and 0 for black.
            j = prv_quadrants(48, 40, {{255, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 0, 0}});
            std::vector<uint8_t> grey(48 * 40);
            for (size_t i = 0; i < grey.size(); ++i) {
                grey[i] = j.pixels[i * 3];
            }
            j.pixels = grey;
        }
        j.components = c.components;
        j.h_samp = c.h_samp;
        j.v_samp = c.v_samp;
        const std::string path = std::string("/private/data/jpg/q") + c.name + ".jpg";
        WriteFile(path, TestImage_Jpeg(j));
        PELUcacheSlot* slot = open_cache_file(cache_, path.c_str(), 2);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->format, 0x01100565u);
        EXPECT_EQ(slot->width, 48);
        EXPECT_EQ(slot->height, 40);
        // 48 pixels take 96 bytes, already a multiple of 4, so these rows have no padding.
        EXPECT_EQ(slot->data_size, 96 * 40);
        EXPECT_EQ(slot->capacity, 96 * 40);
        std::vector<uint8_t> data(slot->data, slot->data + slot->data_size);
        close_cache_file(cache_, slot);
        // The quadrants meet at x = 24 and y = 20. These points lie in other 16-pixel MCUs than
        // those borders, so colours blended there by subsampling cannot reach them.
        const int32_t xs[2] = {5, 40};
        const int32_t ys[2] = {4, 35};
        for (int32_t q = 0; q < 4; ++q) {
            // q % 2 picks the column and q / 2 the row, so q = 1 reads (40, 4) in the top right,
            // the same order as expect.
            const uint16_t got = prv_pixel(data, 96, xs[q % 2], ys[q / 2]);
            EXPECT_TRUE(prv_near(got, c.expect[q])) << "quadrant " << q << " got " << std::hex << got;
        }
    }
}

// Two layers report the refusal: setup logs and reports the progressive file, then prv_finish
// reports the failed save. The target had been opened by then, so its absence at the end shows
// that it was deleted.
TEST_F(Jpeg, ProgressiveFileIsRefusedWithBothMessagesAndNoTxi) {
    tTestJpeg j = prv_quadrants(32, 32, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}});
    j.progressive = true;
    WriteFile("/private/data/jpg/prog.jpg", TestImage_Jpeg(j));
    int32_t rc = 0;
    std::string out;
    std::string log = prv_library_log([&] {
        out = CapturedStdout(
            [&] { rc = convert_jpeg_to_txi(ctx_, "/private/data/jpg/prog.jpg", "/private/data/jpg/prog.txi"); });
    });
    EXPECT_EQ(rc, 22);
    EXPECT_NE(log.find("pjpeg_decode_init() failed with status 37"), std::string::npos) << log;
    EXPECT_NE(log.find("Progressive JPEG files are not supported."), std::string::npos) << log;
    EXPECT_NE(out.find("Progressive jpeg files are not supported."), std::string::npos) << out;
    EXPECT_NE(out.find("pjpeg_save_to_file returned Non-zero"), std::string::npos) << out;
    EXPECT_FALSE(Exists("/private/data/jpg/prog.txi"));

    // The cache refuses it the same way.
    CapturedStdout([&] {
        prv_library_log([&] { EXPECT_EQ(open_cache_file(cache_, "/private/data/jpg/prog.jpg", 2), nullptr); });
    });
}

// Each input fails at a different stage: the text while the header is read, the half file while
// rows are decoded, and the missing file before any decoding. None may leave a target behind.
TEST_F(Jpeg, BrokenInputFailsAndLeavesNoTxi) {
    // Noise, so that half the file is well inside the coded data.
    tTestJpeg j = prv_quadrants(64, 64, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}});
    for (size_t i = 0; i < j.pixels.size(); ++i) {
        // 37 and 251 share no factor, so the values run through all of 0 to 250 before repeating.
        // Such pixels compress badly, which makes the coded data large beside the headers.
        j.pixels[i] = static_cast<uint8_t>(i * 37 % 251);
    }
    std::vector<uint8_t> whole = TestImage_Jpeg(j);
    std::vector<uint8_t> half(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    WriteFile("/private/data/jpg/half.jpg", half);
    WriteText("/private/data/jpg/text.jpg", "this is not a JPEG file at all");
    struct Case {
        const char* jpeg;
        const char* log;
    };
    const Case cases[] = {
        {"/private/data/jpg/text.jpg", "pjpeg_decode_init() failed with status"},
        {"/private/data/jpg/half.jpg", "pjpeg_decode_mcu() failed with status 33"},
        {"/private/data/jpg/missing.jpg", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jpeg);
        int32_t rc = 0;
        std::string log = prv_library_log(
            [&] { CapturedStdout([&] { rc = convert_jpeg_to_txi(ctx_, c.jpeg, "/private/data/jpg/broken.txi"); }); });
        EXPECT_EQ(rc, 22);
        // An empty expected text is found in any log, so the missing file is checked only by its
        // result and the absent target.
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
        EXPECT_FALSE(Exists("/private/data/jpg/broken.txi"));
    }
}

TEST_F(Jpeg, EndingAConversionEarlyClosesAndRemovesEverything) {
    tTestJpeg j = prv_quadrants(64, 64, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}});
    WriteFile("/private/data/jpg/big.jpg", TestImage_Jpeg(j));
    // Taken before the conversion opens its two files, so the later comparisons show whether both
    // were closed.
    const size_t before = prv_open_descriptors();
    std::vector<uint8_t> work(convert_jpeg_to_txi_work_size());
    auto* decoder = reinterpret_cast<PELUjpegDecoder*>(work.data());
    ASSERT_EQ(convert_jpeg_to_txi_begin(decoder, ctx_, "/private/data/jpg/big.jpg", "/private/data/jpg/big.txi"), 35);
    // 64 rows make more than one MCU row, so this step leaves the conversion unfinished with both
    // files still open.
    EXPECT_EQ(convert_jpeg_to_txi_step(decoder), 35);
    // The file exists from the moment begin opens it, but header and pixels are written only after
    // the last row.
    EXPECT_TRUE(Exists("/private/data/jpg/big.txi"));
    EXPECT_EQ(convert_jpeg_to_txi_end(decoder), 0);
    EXPECT_EQ(prv_open_descriptors(), before);
    EXPECT_FALSE(Exists("/private/data/jpg/big.txi"));
    EXPECT_EQ(decoder->output, nullptr);
    // Nothing more to end, and a finished conversion has nothing to end either.
    EXPECT_EQ(convert_jpeg_to_txi_end(decoder), 0);
    // The same paths can be used again after an ended conversion, and this time the target stays.
    EXPECT_EQ(convert_jpeg_to_txi(ctx_, "/private/data/jpg/big.jpg", "/private/data/jpg/big.txi"), 0);
    EXPECT_EQ(prv_open_descriptors(), before);
    EXPECT_TRUE(Exists("/private/data/jpg/big.txi"));
}

// 50 rows fill three MCU rows of 16 and leave 2 rows for a fourth. The fourth step both decodes
// those and returns 0, so no further step is needed to learn that the conversion is done.
TEST_F(Jpeg, StepsCountMcuRows) {
    tTestJpeg j = prv_quadrants(40, 50, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}});
    WriteFile("/private/data/jpg/rows.jpg", TestImage_Jpeg(j));
    std::vector<uint8_t> work(convert_jpeg_to_txi_work_size());
    auto* decoder = reinterpret_cast<PELUjpegDecoder*>(work.data());
    int32_t rc = convert_jpeg_to_txi_begin(decoder, ctx_, "/private/data/jpg/rows.jpg", "/private/data/jpg/rows.txi");
    int32_t steps = 0;
    while (rc == 35) {
        rc = convert_jpeg_to_txi_step(decoder);
        ++steps;
    }
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(steps, 4) << "50 rows in 16-row MCUs";
    // A null work area is refused with the invalid-argument result and not dereferenced.
    CapturedStdout([&] { EXPECT_EQ(convert_jpeg_to_txi_step(nullptr), 22); });
}
