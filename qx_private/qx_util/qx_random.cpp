#include "qx_private/qx_util/qx_random.h"

#include <cstdlib>

#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "qx_private/qx_util/qx_random";
static constexpr uint64_t QX_RANDOM_SPAN = 1ull << 31;

int32_t Qx_Random_Get() { return std::rand(); }

int32_t Qx_Random_Uniform(int32_t max) {
    QX_CHECK_AT(max >= 0, kQxSource, __LINE__);
    uint64_t m = static_cast<uint64_t>(max) + 1;
    // Draws at or above the largest multiple of m are redrawn, so every bucket
    // of 2^31 / m values is equally likely.
    uint64_t limit = QX_RANDOM_SPAN - (QX_RANDOM_SPAN % m);
    uint64_t r;
    do {
        r = static_cast<uint64_t>(std::rand());
    } while (r >= limit);
    return static_cast<int32_t>(r / (QX_RANDOM_SPAN / m));
}
