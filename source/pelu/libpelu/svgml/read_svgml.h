#pragma once
// Reading markup documents into views.
#include "source/pelu/libpelu/svgml/svgml.h"

// Clears the first error, the last-style offset and the layout bookkeeping, and
// empties the element buffer.
void reset_parser_state(PELUview* view);
