#pragma once
// Document state: the drawing and coverage flags of a view.
#include "source/pelu/libpelu/svgml/svgml.h"

// Recomputes the view's drawing flags (flag word B bits 16-24); among them the
// editable bit, set while the document is parsed or its load event delivered.
void update_svgml_view_coverage(PELUview* view);
