#pragma once
// The animation engine's step for one animation record. The engine is not in
// the tree yet: until it lands, applying an animation does nothing.
#include <cstdint>

#include "source/pelu/libpelu/svgml/svgml.h"

int32_t animate_one_svgml(PELUview* view, PELUelementOffset animation, int64_t now);
