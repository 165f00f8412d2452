// Reading markup documents.
#include "source/pelu/libpelu/svgml/read_svgml.h"

#include "source/pelu/libpelu/svgml/svgml_buffer.h"

void reset_parser_state(PELUview* view) {
    if (view == nullptr || view->data == nullptr) return;
    svgmlumem* d = view->data;
    d->error = 0;
    d->first_style = PELUundefined;
    d->layout_pointers[0] = nullptr;
    d->layout_pointers[1] = nullptr;
    for (auto& group : d->layout_words) {
        for (uint32_t& w : group) w = PELUundefined;
    }
    clear_svgml_buffer(view);
}
