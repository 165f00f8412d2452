// libFuzzer target for the markup parser, the text decoder and the compiled
// image reader: any input gives reports, never a crash or a read past it.
// The first byte picks what the rest is fed to.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_cache.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"

namespace {

PELUglueContext* prv_context() {
    static tQxGuiVimoCtx host = {};
    static PELUglueContext* ctx = glueCreateContext(&host);
    return ctx;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x7FFF) return 0;
    PELUglueContext* ctx = prv_context();
    switch (data[0] % 4) {
    case 0: prv_parse(ctx, 0, data + 1, size - 1); break;
    case 1: prv_parse(ctx, 0x6, data + 1, size - 1); break;
    case 2: {
        char out[64];
        parse_svgml_string(nullptr, out, sizeof(out), reinterpret_cast<const char*>(data + 1), static_cast<int32_t>(size - 1));
        break;
    }
    default: prv_image(ctx, data + 1, size - 1); break;
    }
    purge_temporary_xml_elem_handles(ctx);
    return 0;
}
