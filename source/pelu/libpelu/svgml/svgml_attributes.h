#pragma once
// Setting element attributes through their descriptors.
#include <cstdint>

#include "source/pelu/libpelu/svgml/svgml_elems.h"

// Stores a value of the descriptor's type in the element's record; with no
// data the attribute becomes undefined (the value type's undefined pattern).
int32_t set_xml_elem_attribute(PELUview* view, PELUelementHandle handle, PELUattributeHandle descriptor,
                               const void* data, uint32_t length);
