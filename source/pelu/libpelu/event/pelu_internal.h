#pragma once
// What the public interface's modules share: handle checks and class filters.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// The element offset of a handle in this view: -1 and -2 for handles 1 and 2;
// undefined for 0, a stale handle or one of another view (no report).
int32_t pelu_api_offset(PELUview* view, PELUelementHandle handle);
// The same for arguments that must be real elements: 0, 1, 2, a stale handle
// or a missing view are reported with 22 under `name` and give undefined.
int32_t pelu_api_element(PELUview* view, PELUelementHandle handle, const char* name, int32_t line);

// A class filter: any class ("*"), or one class text ("" for no class).
struct tPeluClassFilter {
    bool any = false;
    const char* text = "";
};
// NULL and "" take the reference element's class.
tPeluClassFilter pelu_class_filter(PELUview* view, const char* cls, int32_t reference);
bool pelu_class_matches(PELUview* view, const tPeluClassFilter& filter, int32_t element);
