// Document state.
#include "source/pelu/libpelu/svgml/svgml_state.h"

void update_svgml_view_coverage(PELUview* view) {
    if (view == nullptr) return;
    view->flags_b &= ~PELU_VIEW_B_DRAWING_MASK;
    if (view->flags_a & PELU_VIEW_A_ALL_DRAWN) {
        view->flags_b |= 0x1Fu << 16;
        return;
    }
    // Edits are allowed while the parser builds the document and while its load
    // event runs, unless its records are a loaded image used in place.
    bool parsing = (view->flags_b & PELU_VIEW_B_PARSING) != 0;
    bool loading = (view->flags_b & PELU_VIEW_B_LOADING) && !(view->flags_a & PELU_VIEW_A_MAP_MODE);
    if (parsing || loading) view->flags_b |= PELU_VIEW_B_EDITABLE;
}
