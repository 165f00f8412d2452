// Compiled document images: written after a clean parse, used by a later load
// with ROM files enabled, and discarded for the markup when they do not check.
#include "source/pelu/libpelu/svgml/svgml_cache.h"

#include <fstream>
#include <iterator>

#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_text.h"
#include "source/pelu/libpelu/svgml/tests/svgml_load_env.h"

namespace {

// Drives the compiled image cache from both ends: loading a view from markup writes an image next
// to it, and loading it again should take the elements from that image. A rise in the parse
// counter is how a test tells a parse from an image read, and the element bytes of both loads are
// compared to show they give the same document. Other tests patch a written image at fixed offsets
// and expect one fresh parse and a rewritten image, or hand the image bytes straight to the
// reader. A view is unloaded before the same path is loaded again.
constexpr const char* kView =
    "<svg id=\"main\" width=\"100%\" height=\"100%\"><g id=\"g\"><rect id=\"r\" x=\"10\" width=\"30\" fill=\"red\"/>"
    "<text id=\"t\">a &amp; b</text></g></svg>";

class SvgmlCache : public SvgmlLoadEnv {
protected:
    void SetUp() override {
        SvgmlLoadEnv::SetUp();
        // Flag 8 on the glue context enables the compiled images; it is set after the base set-up
        // and before a test body loads its first view.
        glueSetFlag(ctx_, 8, 1);
    }
    // Reads the whole compiled file for a view path. A file that does not open gives an empty
    // vector, which the size checks in the callers turn into a failure.
    std::vector<uint8_t> Image(const std::string& view) {
        std::ifstream in(HostPath(CompiledPath(view)), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // Takes the view out of views_ before deleting it, so the list keeps no pointer to a deleted
    // view. The view must be in the list, since erasing the end iterator is undefined; views made
    // with create_svgml are therefore pushed there first.
    void Unload(PELUview* v) {
        views_.erase(std::find(views_.begin(), views_.end(), v));
        delete_svgml(v);
    }
};

TEST_F(SvgmlCache, ASecondLoadReadsTheImageWithoutParsing) {
    Markup("/mnt/assets/cached.view", kView);
    // The counter takes no view or context, so tests compare it with a reading taken just before
    // the load and not with zero.
    uint32_t parses = get_svgml_parse_count();
    PELUview* first = Load("/mnt/assets/cached.view");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(get_svgml_parse_count(), parses + 1);
    std::vector<uint8_t> image = Image("/mnt/assets/cached.view");
    // Stops here on a short or absent file, because the next lines read header words at offsets 0,
    // 4 and 12.
    ASSERT_GT(image.size(), PELU_IMAGE_HEADER);
    EXPECT_EQ(pelu_rd32(image.data()), PELU_IMAGE_MAGIC);
    EXPECT_EQ(pelu_rd32(image.data() + 4), get_svgml_schema_hash());
    // Copied out while the view is alive; the copy is what the second document is compared with
    // after the first is gone.
    std::vector<uint8_t> bytes = ElementBytes(first);
    EXPECT_EQ(pelu_rd32(image.data() + 12), bytes.size());
    Unload(first);

    PELUview* second = Load("/mnt/assets/cached.view");
    ASSERT_NE(second, nullptr);
    // Still one above the starting value: the first load accounts for it, so the second one parsed
    // nothing.
    EXPECT_EQ(get_svgml_parse_count(), parses + 1);
    EXPECT_EQ(ElementBytes(second), bytes);
    EXPECT_EQ(U32(second, "r", kTestRectX), 10u);
    EXPECT_STREQ(get_svgelem_id(second, Find(second, "t")), "t");
}

// Damage done to a written image.
struct tDamage {
    const char* name;
    // Edits the image in place and may also resize it, hence the vector and not a bare pointer.
    void (*apply)(std::vector<uint8_t>& image);
};

// Offsets used here: the schema hash is at 4, the element byte count at 12 and the root record at
// 20. Within a record, the kind is in the low 20 bits of the first word, the parent offset at 4,
// the subtree size at 8 and a text's capacity at 90. Each entry breaks one of these or the file's
// length or tail, so a failure names the check that let it through.
const tDamage kDamages[] = {
    {"magic", [](std::vector<uint8_t>& im) { im[0] = 'x'; }},
    {"schema", [](std::vector<uint8_t>& im) { pelu_wr32(im.data() + 4, pelu_rd32(im.data() + 4) ^ 1); }},
    {"elements_past_the_end",
     [](std::vector<uint8_t>& im) { pelu_wr32(im.data() + 12, pelu_rd32(im.data() + 12) + 400); }},
    {"short_file", [](std::vector<uint8_t>& im) { im.resize(im.size() - 3); }},
    {"subtree_below_own", [](std::vector<uint8_t>& im) { pelu_wr32(im.data() + 20 + 8, 8); }},
    {"child_past_parent",
     [](std::vector<uint8_t>& im) {
         uint8_t* root = im.data() + 20;
         pelu_wr32(root + 8, pelu_rec_own(root) + 4);  // the root's subtree ends inside its child
     }},
    {"wrong_parent",
     [](std::vector<uint8_t>& im) {
         // The first child directly follows its parent's own bytes, so the root's start plus its
         // own size finds it.
         uint8_t* child = im.data() + 20 + pelu_rec_own(im.data() + 20);
         pelu_wr32(child + 4, 0x1234);
     }},
    {"unknown_kind",
     [](std::vector<uint8_t>& im) { pelu_wr32(im.data() + 20, (pelu_rd32(im.data() + 20) & ~0xFFFFFu) | 0x3F); }},
    {"text_capacity",
     [](std::vector<uint8_t>& im) {
         // the text record is the last one: its capacity past the record
         size_t pos = 20, last = 20, end = 20 + pelu_rd32(im.data() + 12);
         // Records have no index, so the walk steps by each record's own size and keeps the start
         // of the latest one. In kView that is the text element, the last in document order.
         while (pos < end) {
             last = pos;
             pos += pelu_rec_own(im.data() + pos);
         }
         // 0x7000 claims 28672 bytes of text for a record that holds a few characters.
         pelu_wr16(im.data() + last + 90, 0x7000);
     }},
    {"name_entry", [](std::vector<uint8_t>& im) { im[im.size() - 1] = 'x'; }},
};

TEST_F(SvgmlCache, AnImageThatDoesNotCheckIsDiscardedAndTheMarkupParsed) {
    Markup("/mnt/assets/damaged.view", kView);
    PELUview* clean = Load("/mnt/assets/damaged.view");
    ASSERT_NE(clean, nullptr);
    std::vector<uint8_t> bytes = ElementBytes(clean);
    std::vector<uint8_t> image = Image("/mnt/assets/damaged.view");
    Unload(clean);
    for (const tDamage& d : kDamages) {
        // Starts from the good image each time, so damages do not add up and each check is tried
        // alone.
        std::vector<uint8_t> bad = image;
        d.apply(bad);
        WriteFile(CompiledPath("/mnt/assets/damaged.view"), bad);
        uint32_t parses = get_svgml_parse_count();
        PELUview* v = Load("/mnt/assets/damaged.view");
        ASSERT_NE(v, nullptr) << d.name;
        // Exactly one more parse: the image was refused and the markup was read once in its place.
        EXPECT_EQ(get_svgml_parse_count(), parses + 1) << d.name;
        EXPECT_EQ(ElementBytes(v), bytes) << d.name;
        // the parse wrote a good image again
        EXPECT_EQ(Image("/mnt/assets/damaged.view"), image) << d.name;
        Unload(v);
    }
}

// A text area's line cache goes into the image with its record; an image
// whose text area claims more cache than its record holds is refused, so
// deleting the document never takes bytes past the record for a layout.
TEST_F(SvgmlCache, TextAreaLineCachesLoadWholeAndAClaimPastTheRecordIsRefused) {
    // The first area asks for two cached rows, so its record carries a line cache; the second has
    // bidirectional, non-ASCII text, whose bytes must also survive the trip through the image.
    constexpr const char* kAreas =
        "<svg id=\"main\"><textArea id=\"a\" width=\"150\" cached-rows=\"2\">cached rows text area that wraps</textArea>"
        "<textArea id=\"b\" writing-mode=\"bidi\">Hello \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D</textArea></svg>";
    Markup("/mnt/assets/areas.view", kAreas);
    PELUview* first = Load("/mnt/assets/areas.view");
    ASSERT_NE(first, nullptr);
    const std::vector<uint8_t> bytes = ElementBytes(first);
    const std::vector<uint8_t> image = Image("/mnt/assets/areas.view");
    Unload(first);

    uint32_t parses = get_svgml_parse_count();
    PELUview* again = Load("/mnt/assets/areas.view");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(get_svgml_parse_count(), parses) << "read from the image";
    EXPECT_EQ(ElementBytes(again), bytes);
    uint8_t* a = get_svgml_buffer_pointer(again, Find(again, "a"));
    ASSERT_NE(get_textarea_line_cache(a), nullptr);
    EXPECT_EQ(get_textarea_line_cache(a)->capacity, 2);
    // The text of a text area starts 112 bytes into its record.
    EXPECT_STREQ(reinterpret_cast<const char*>(a + 112), "cached rows text area that wraps");
    Unload(again);

    // the first text area's cache claims many more rows than its record holds
    std::vector<uint8_t> bad = image;
    // Skips the 20 header bytes and the root's own record to reach the first text area.
    size_t pos = 20 + pelu_rec_own(bad.data() + 20);
    uint8_t* area = bad.data() + pos;
    // Confirms that the record is a text area before it is patched; on another kind the offsets
    // below would hit unrelated fields.
    ASSERT_EQ(pelu_rec_kind(area) & PELU_KIND_INDEX_MASK, 29u);
    // The cache's place depends on the text capacity stored at 90, so it is computed from the
    // record and not fixed.
    const uint32_t cache_at = textarea_line_cache_offset(pelu_rd16(area + 90));
    // 0x4000 is 16384 rows, against the 2 the markup asked for.
    pelu_wr16(area + cache_at + 16, 0x4000);
    WriteFile(CompiledPath("/mnt/assets/areas.view"), bad);
    parses = get_svgml_parse_count();
    PELUview* rebuilt = Load("/mnt/assets/areas.view");
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(get_svgml_parse_count(), parses + 1) << "parsed from its markup again";
    EXPECT_EQ(ElementBytes(rebuilt), bytes);
    EXPECT_EQ(Image("/mnt/assets/areas.view"), image);
    Unload(rebuilt);
}

TEST_F(SvgmlCache, ALargeImageLoadsIntoWholeRecordBlocksAtTheSameOffsets) {
    std::string markup = "<svg id=\"main\">";
    // Makes 801 elements with the root, enough to fill more than two record blocks.
    for (int i = 0; i < 400; i++) {
        markup += "<g id=\"g" + std::to_string(i) + "\"><rect x=\"" + std::to_string(i) + "\"/></g>";
    }
    markup += "</svg>";
    Markup("/mnt/assets/large.view", markup);
    PELUview* first = Load("/mnt/assets/large.view");
    ASSERT_NE(first, nullptr);
    std::vector<uint8_t> bytes = ElementBytes(first);
    ASSERT_GT(bytes.size(), 2 * PELU_BLOCK_BYTES);
    // The last group is the most telling one: its offset would move if any record before it were
    // placed differently.
    PELUelementOffset g399 = Find(first, "g399");
    Unload(first);
    PELUview* second = Load("/mnt/assets/large.view");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ElementBytes(second), bytes);
    EXPECT_EQ(Find(second, "g399"), g399);
    uint32_t blocks = 0;
    // Walks each block by record sizes. Landing exactly on used shows that no record is split
    // across two blocks, which code stepping through a block relies on.
    for (svgmlbuffer* b = get_svgml_first_buffer(second); b != nullptr; b = b->next) {
        blocks++;
        uint32_t pos = 0;
        while (pos < b->used) pos += pelu_rec_own(b->data + pos);
        EXPECT_EQ(pos, b->used);
    }
    EXPECT_GE(blocks, 3u);
}

TEST_F(SvgmlCache, TheImageReaderRefusesAViewThatHoldsElements) {
    Markup("/mnt/assets/full.view", kView);
    PELUview* v = Load("/mnt/assets/full.view");
    ASSERT_NE(v, nullptr);
    std::vector<uint8_t> image = Image("/mnt/assets/full.view");
    // The view still holds its parsed elements, so the reader returns 22 and does not replace
    // them.
    EXPECT_EQ(read_svgml_buffer_from_mapped_memory(v, image.data(), image.size()), 22);
    PELUview* empty = create_svgml(ctx_, "copy.view", 336, 336, 0, 0, 0, 0, nullptr);
    views_.push_back(empty);
    ASSERT_EQ(read_svgml_buffer_from_mapped_memory(empty, image.data(), image.size()), 0);
    // The element bytes alone: they start after the header and run for the count stored at 12,
    // which leaves out the names behind them.
    std::vector<uint8_t> elements(image.begin() + PELU_IMAGE_HEADER,
                                  image.begin() + PELU_IMAGE_HEADER + pelu_rd32(image.data() + 12));
    EXPECT_EQ(ElementBytes(empty), elements);
    EXPECT_STREQ(get_svgelem_id(empty, Find(empty, "r")), "r");
}

// Map mode uses an image in place: one block over its element bytes, not owned
// and read-only, with the image's names as the ROM names. Without the mode, or
// when the image holds text areas whose line caches drawing writes, the reader
// copies.
TEST_F(SvgmlCache, MapModeReadsAnImageInPlaceAndReadOnly) {
    struct Case {
        const char* name;
        const char* markup;
        uint32_t flags;
        bool in_place;
    };
    // The last case asks for map mode too but expects a copy, because of its line cache. Its text
    // area has the id r so that the shared lookup below works for all three cases.
    const Case cases[] = {
        {"mapped", kView, PELU_VIEW_A_MAP_MODE, true},
        {"copied", kView, 0, false},
        {"line cache", "<svg id=\"main\"><textArea id=\"r\" width=\"150\" cached-rows=\"2\">wraps</textArea></svg>",
         PELU_VIEW_A_MAP_MODE, false},
    };
    for (const Case& c : cases) {
        const std::string path = std::string("/mnt/assets/") + c.name + ".view";
        Markup(path, c.markup);
        PELUview* first = Load(path);
        ASSERT_NE(first, nullptr) << c.name;
        // In the in-place case the view's block points into this vector, so it must stay unchanged
        // and outlive the view; Unload(v) runs before the vector goes out of scope.
        const std::vector<uint8_t> image = Image(path);
        ASSERT_GT(image.size(), PELU_IMAGE_HEADER) << c.name;
        PELUview* v = create_svgml(ctx_, "image.view", 336, 336, c.flags, 0, 0, 0, nullptr);
        ASSERT_NE(v, nullptr);
        views_.push_back(v);
        ASSERT_EQ(read_svgml_buffer_from_mapped_memory(v, image.data(), image.size()), 0) << c.name;
        const std::vector<uint8_t> elements(image.begin() + PELU_IMAGE_HEADER,
                                            image.begin() + PELU_IMAGE_HEADER + pelu_rd32(image.data() + 12));
        EXPECT_EQ(ElementBytes(v), elements) << c.name;
        EXPECT_STREQ(get_svgelem_id(v, Find(v, "r")), "r") << c.name;
        svgmlbuffer* b = get_svgml_first_buffer(v);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->data == image.data() + PELU_IMAGE_HEADER, c.in_place) << c.name;
        EXPECT_EQ((v->flags_b & PELU_VIEW_B_READ_ONLY) != 0, c.in_place) << c.name;
        // Bytes used in place are not counted as block memory of the view, so zero here separates
        // a mapped image from a copied one.
        uint32_t block_data = 0;
        ASSERT_EQ(get_svgml_memory_usage(v, nullptr, nullptr, nullptr, &block_data), 0);
        EXPECT_EQ(block_data == 0, c.in_place) << c.name;
        // A document used in place takes no new names; a copy does.
        EXPECT_EQ(create_svgml_name(v, "fresh-name") == 0, c.in_place) << c.name;
        // Another image cannot be read over it until it is cleared.
        EXPECT_EQ(read_svgml_buffer_from_mapped_memory(v, image.data(), image.size()), 22) << c.name;
        // Clearing also drops the read-only flag, which is what lets the same view take the image
        // a second time.
        ASSERT_EQ(clear_svgml_buffer(v), 0);
        EXPECT_EQ(v->flags_b & PELU_VIEW_B_READ_ONLY, 0u);
        EXPECT_EQ(read_svgml_buffer_from_mapped_memory(v, image.data(), image.size()), 0) << c.name;
        Unload(v);
        Unload(first);
    }
}

}  // namespace
