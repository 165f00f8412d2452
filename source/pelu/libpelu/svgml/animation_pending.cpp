// Smallest body of the animation engine's step until the engine lands.
#include "source/pelu/libpelu/svgml/animation_pending.h"

int32_t animate_one_svgml(PELUview* view, PELUelementOffset animation, int64_t now) {
    (void)view;
    (void)animation;
    (void)now;
    return 0;
}
