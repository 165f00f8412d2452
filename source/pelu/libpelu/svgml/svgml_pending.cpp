// Smallest bodies of the calls into modules that are not in the tree yet.
#include "source/pelu/libpelu/svgml/svgml_pending.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"

namespace {

constexpr uint32_t k_tspan_kind = 0xC742A;
constexpr int32_t k_subject_max = 511;

}  // namespace

void invalidate_svgml_rendering_surface(PELUview* view, PELUelementHandle element) {
    (void)view;
    (void)element;
}
