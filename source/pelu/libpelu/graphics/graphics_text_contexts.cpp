#include "source/pelu/libpelu/graphics/graphics_text_contexts.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_vimo_ctx.h"
#include "source/pelu/libpelu/text/text_shaper.h"

namespace {

constexpr int32_t kAllocKindCanvas = 6;
// The font record is six zeroed words, the glue context, then the font state;
// the shaper record starts with its glue context.
constexpr size_t kFontGlueOffset = 6 * sizeof(void*);
constexpr size_t kShaperGlueOffset = 0;

void* prv_new_record(PELUglueContext* glue, size_t size, size_t glue_offset) {
    auto* record = static_cast<uint8_t*>(glueAllocMemory(glue, kAllocKindCanvas, size));
    if (record != nullptr) {
        memset(record, 0, size);
        memcpy(record + glue_offset, &glue, sizeof(glue));
    }
    return record;
}

}  // namespace

int32_t create_graphics_text_contexts(PELUglueContext* glue) {
    void* font = prv_new_record(glue, PELU_FONT_CONTEXT_SIZE, kFontGlueOffset);
    if (font == nullptr) {
        return PELU_ERR_NO_MEMORY;
    }
    glueSetFontContext(glue, static_cast<PELUfontContext*>(font));
    void* shaper = prv_new_record(glue, PELU_SHAPER_CONTEXT_SIZE, kShaperGlueOffset);
    if (shaper == nullptr) {
        return PELU_ERR_NO_MEMORY;
    }
    glueSetShaperContext(glue, static_cast<PELUshaperContext*>(shaper));
    return 0;
}

int32_t create_graphics_fonts(PELUglueContext* glue) {
    PELUfontContext* font = glueGetFontContext(glue);
    if (font == nullptr) {
        return PELU_ERR_INVALID;
    }
    const int32_t rc = create_fonts(font);
    if (rc != 0) {
        return rc;
    }
    // Every application gets the shaper with its renderer, so that text areas
    // lay out bidirectionally wherever they are shown.
    return install_text_shaper_for(glue);
}

void delete_graphics_text_contexts(PELUglueContext* glue) {
    remove_text_shaper_for(glue);
    PELUfontContext* font = glueGetFontContext(glue);
    if (font != nullptr) {
        delete_fonts(font);
        glueFreeMemory(glue, font);
        glueSetFontContext(glue, nullptr);
    }
    PELUshaperContext* shaper = glueGetShaperContext(glue);
    if (shaper != nullptr) {
        glueFreeMemory(glue, shaper);
        glueSetShaperContext(glue, nullptr);
    }
}
