#pragma once
// Calls the attribute code makes into modules of the markup engine, the text
// layout, the element search and the fonts that are not in the tree yet. Each
// has the smallest body that keeps the attribute code working; the module that
// owns the call replaces it when it lands.
#include <cstddef>
#include <cstdint>

#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/svgml.h"
#include "qx_private/qx_gui/qx_gui_vimo_ctx.h"
#include "source/pelu/libpelu/svgml/svgml_text.h"

// Marks the element's rendering surface for redrawing.
void invalidate_svgml_rendering_surface(PELUview* view, PELUelementHandle element);
