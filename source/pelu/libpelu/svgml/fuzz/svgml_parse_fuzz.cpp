// libFuzzer target for the markup parser, the text decoder and the compiled
// image reader: any input gives reports, never a crash or a read past it.
// The first byte picks what the rest is fed to. Text areas are parsed and
// measured with the resource fonts loaded, and their images read back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "products/common/src/qx_gui/qx_gui_font_ft.h"
#include "qx_private/qx_gui/qx_gui_vimo_ctx.h"
#include "source/pelu/libpelu/svgml/svgml_text.h"
#include "source/pelu/libpelu/text/text_shaper.h"

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_cache.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"

namespace {

// The fonts live under "Resources/fonts" of the working folder, as the
// simulator's root keeps them.
void prv_install_fonts(PELUglueContext* ctx, tQxGuiVimoCtx* host) {
    std::error_code ec;
    std::filesystem::create_directories("Resources/fonts", ec);
    for (const auto& e : std::filesystem::directory_iterator(QX_FUZZ_FONT_DIR, ec)) {
        if (e.path().extension() == ".ttf") {
            std::filesystem::create_symlink(e.path(), std::filesystem::path("Resources/fonts") / e.path().filename(),
                                            ec);
        }
    }
    if (Qx_Gui_FontInit() != kqx_ok) return;
    Qx_Gui_Font_SetLocale(('e' << 24) | ('n' << 16) | ('u' << 8) | 's');
    static PELUfontContext fonts = {};
    static PELUshaperContext shaper = {};
    glueSetSystemContext(ctx, host, nullptr);
    host->glue_context = ctx;
    fonts.glue = ctx;
    shaper.glue = ctx;
    if (create_fonts(&fonts) != 0) return;
    glueSetFontContext(ctx, &fonts);
    glueSetShaperContext(ctx, &shaper);
    install_text_shaper(host);
}

PELUglueContext* prv_context() {
    static tQxGuiVimoCtx host = {};
    static PELUglueContext* ctx = [] {
        PELUglueContext* c = glueCreateContext(&host);
        if (c != nullptr) prv_install_fonts(c, &host);
        return c;
    }();
    return ctx;
}

// Every text area of the document measured, its full layout included.
void prv_measure(PELUview* view) {
    for (PELUelementOffset off = view->start; off < view->end;) {
        const uint8_t* r = get_svgml_buffer_pointer(view, off);
        if (r == nullptr || pelu_rec_own(r) == 0) return;
        if ((pelu_rec_kind(r) & PELU_KIND_INDEX_MASK) == 29) {
            int32_t w = 0, h = 0, shown = 0;
            calculate_textarea_metrics(view, off, &w, &h, &shown, 0x80000000u, 0x8000);
            calculate_textarea_metrics(view, off, &w, &h, &shown, 40, 2);
        }
        off += pelu_rec_own(get_svgml_buffer_pointer(view, off));
    }
}

// The document's image, as the compiled cache writes it.
std::vector<uint8_t> prv_write_image(PELUview* view) {
    char* bytes = nullptr;
    size_t length = 0;
    FILE* file = open_memstream(&bytes, &length);
    if (file == nullptr) return {};
    const int32_t rc = write_svgml_buffer_to_file(view, file);
    std::fclose(file);
    std::vector<uint8_t> image;
    if (rc == 0) image.assign(bytes, bytes + length);
    std::free(bytes);
    return image;
}

void prv_parse(PELUglueContext* ctx, uint32_t flags, const uint8_t* data, size_t size) {
    PELUview* view = create_svgml(ctx, "fuzz.view", 336, 336, flags, 0, 0, 0, nullptr);
    if (view == nullptr) return;
    if (create_parser(view) == 0) {
        // the text arrives in two pieces, as a linked file would
        size_t half = size / 2;
        parse_svgml_buffer(view, static_cast<int32_t>(half), reinterpret_cast<const char*>(data));
        parse_svgml_buffer(view, static_cast<int32_t>(size - half), reinterpret_cast<const char*>(data + half));
        parse_svgml_finish(view);
        delete_parser(view);
    }
    delete_svgml(view);
}

void prv_image(PELUglueContext* ctx, const uint8_t* data, size_t size) {
    // a header that passes the magic and schema checks, then the input
    std::vector<uint8_t> image(PELU_IMAGE_HEADER + size);
    pelu_wr32(image.data(), PELU_IMAGE_MAGIC);
    pelu_wr32(image.data() + 4, get_svgml_schema_hash());
    uint32_t elements = size >= 4 ? pelu_rd32(data) % (static_cast<uint32_t>(size) + 1) : 0;
    pelu_wr32(image.data() + 8, static_cast<uint32_t>(size) - elements);
    pelu_wr32(image.data() + 12, elements);
    if (size > 0) std::memcpy(image.data() + PELU_IMAGE_HEADER, data, size);
    PELUview* view = create_svgml(ctx, "fuzz.view", 336, 336, 0, 0, 0, 0, nullptr);
    if (view == nullptr) return;
    if (read_svgml_buffer_from_mapped_memory(view, image.data(), image.size()) == 0) {
        for (PELUelementOffset off = view->start; off < view->end;) {
            const uint8_t* r = get_svgml_buffer_pointer(view, off);
            get_svgml_name_string(view, pelu_rd16(r + 14));
            off += pelu_rec_own(r);
        }
    }
    delete_svgml(view);
}

// The input as the text of text areas with a line cache, bidirectional text
// and inline runs; the document measured, written as an image and read back.
void prv_text_areas(PELUglueContext* ctx, const uint8_t* data, size_t size) {
    static const char* const kOpen[] = {
        "<textArea width=\"120\" font-family=\"Barlow\" cached-rows=\"2\">",
        "<textArea width=\"120\" height=\"50\" font-size=\"18\" writing-mode=\"bidi\">",
        "<textArea rows=\"2\" cached-rows=\"3\" max-tspans=\"2\" writing-mode=\"bidi\">",
        "<text max-tspans=\"3\" font-family=\"Barlow\">A<tspan fill=\"red\">",
    };
    static const char* const kClose[] = {"</textArea>", "</textArea>", "</textArea>", "</tspan>C</text>"};
    const size_t pick = size > 0 ? data[0] % 4 : 0;
    std::string markup = std::string("<svg id=\"m\" font-family=\"Barlow\">") + kOpen[pick];
    if (size > 1) markup.append(reinterpret_cast<const char*>(data + 1), size - 1);
    markup += kClose[pick];
    markup += "</svg>";
    PELUview* view = create_svgml(ctx, "fuzz.view", 336, 336, 0, 0, 0, 0, nullptr);
    if (view == nullptr) return;
    std::vector<uint8_t> image;
    if (create_parser(view) == 0) {
        parse_svgml_buffer(view, static_cast<int32_t>(markup.size()), markup.c_str());
        parse_svgml_finish(view);
        delete_parser(view);
        prv_measure(view);
        if (view->end > view->start) image = prv_write_image(view);
    }
    delete_svgml(view);
    if (image.empty()) return;
    PELUview* again = create_svgml(ctx, "fuzz.view", 336, 336, 0, 0, 0, 0, nullptr);
    if (again == nullptr) return;
    if (read_svgml_buffer_from_mapped_memory(again, image.data(), image.size()) == 0) prv_measure(again);
    delete_svgml(again);
}

// An image of text areas with line caches, its element bytes changed by the
// input (offset and value pairs): the reader must refuse what does not check.
void prv_cached_image(PELUglueContext* ctx, const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> base = [ctx] {
        static const char kMarkup[] =
            "<svg id=\"m\"><textArea width=\"120\" cached-rows=\"3\">three rows of text</textArea>"
            "<textArea writing-mode=\"bidi\">Hello \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D</textArea></svg>";
        std::vector<uint8_t> out;
        PELUview* view = create_svgml(ctx, "fuzz.view", 336, 336, 0, 0, 0, 0, nullptr);
        if (view != nullptr && create_parser(view) == 0) {
            parse_svgml_buffer(view, -1, kMarkup);
            parse_svgml_finish(view);
            delete_parser(view);
            out = prv_write_image(view);
        }
        if (view != nullptr) delete_svgml(view);
        return out;
    }();
    if (base.size() <= PELU_IMAGE_HEADER) return;
    std::vector<uint8_t> image = base;
    const size_t body = image.size() - PELU_IMAGE_HEADER;
    for (size_t i = 0; i + 2 < size; i += 3) {
        const size_t at = PELU_IMAGE_HEADER + ((static_cast<size_t>(data[i]) << 8 | data[i + 1]) % body);
        image[at] = data[i + 2];
    }
    PELUview* view = create_svgml(ctx, "fuzz.view", 336, 336, 0, 0, 0, 0, nullptr);
    if (view == nullptr) return;
    if (read_svgml_buffer_from_mapped_memory(view, image.data(), image.size()) == 0) prv_measure(view);
    delete_svgml(view);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x7FFF) return 0;
    PELUglueContext* ctx = prv_context();
    switch (data[0] % 6) {
        case 0: prv_parse(ctx, 0, data + 1, size - 1); break;
        case 1: prv_parse(ctx, 0x6, data + 1, size - 1); break;
        case 2: {
            char out[64];
            parse_svgml_string(nullptr, out, sizeof(out), reinterpret_cast<const char*>(data + 1),
                               static_cast<int32_t>(size - 1));
            break;
        }
        case 3: prv_image(ctx, data + 1, size - 1); break;
        case 4: prv_text_areas(ctx, data + 1, size - 1); break;
        default: prv_cached_image(ctx, data + 1, size - 1); break;
    }
    purge_temporary_xml_elem_handles(ctx);
    return 0;
}
