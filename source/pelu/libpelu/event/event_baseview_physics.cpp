// The scrolling list's arithmetic (see the header).
#include "source/pelu/libpelu/event/event_baseview_physics.h"

#include <cmath>
#include <cstdlib>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/pelu_event.h"

namespace {

// Plain arithmetic that holds no state between calls: each function works from its arguments and
// writes its results through pointers that may be null. The mode record filled by
// baseview_read_mode steers the axis tests and the overscroll correction, while the spring
// functions all rest on spring_step. Products and differences that could outgrow 32 bits are
// mostly formed in 64 bits and narrowed at the end.
struct tDigitRange {
    uint8_t low;
    uint8_t high;
};

// Digits 1..9 from the right: wrap, axis, section unit, snap, end limit,
// alignment, highlight (any), step, overscroll.
constexpr tDigitRange k_digit_range[9] = {{1, 2}, {0, 4}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {0, 9}, {1, 2}, {1, 8}};

int32_t prv_sign(int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

}  // namespace

int32_t baseview_read_mode(int64_t mode, PELUbaseviewModes* out) {
    if (out == nullptr) return PELU_ERR_INVALID;
    *out = PELUbaseviewModes{1, 1, 1, 1, 1, 1, 1, 1, false};
    if (mode == PELU_WORD_UNDEFINED) return 0;
    // The sign is dropped, so -21 reads like 21: digit 1 gives wrap 1 and digit 2 gives axis 2,
    // with the others at their default.
    uint64_t rest = static_cast<uint64_t>(mode < 0 ? -mode : mode);
    // Digits are collected here first, so a bad one returns before any field of the record has
    // changed from its default.
    uint8_t digit[9];
    for (int i = 0; i < 9; ++i) {
        digit[i] = static_cast<uint8_t>(rest % 10);
        rest /= 10;
        if (digit[i] == 0) continue;
        if (digit[i] < k_digit_range[i].low || digit[i] > k_digit_range[i].high) return PELU_ERR_INVALID;
    }
    auto pick = [](uint8_t d) { return d == 0 ? static_cast<uint8_t>(1) : d; };
    out->wrap = pick(digit[0]);
    out->axis = pick(digit[1]);
    out->section = pick(digit[2]);
    out->snap = pick(digit[3]);
    out->end_limit = pick(digit[4]);
    out->alignment = pick(digit[5]);
    out->highlight_set = digit[6] != 0;
    out->step = pick(digit[7]);
    out->overscroll = pick(digit[8]);
    return 0;
}

bool baseview_vertical(const PELUbaseviewModes& modes) { return modes.axis != 2 && modes.axis != 4; }
bool baseview_wheel_input(const PELUbaseviewModes& modes) { return modes.axis == 3 || modes.axis == 4; }

void spring_step(int32_t* displacement, int32_t* velocity, int32_t p, int32_t q, int64_t t, int32_t damping) {
    int32_t d = damping < 1 ? PELU_BASEVIEW_DEFAULT_DAMPING : damping;
    float e = std::exp(-static_cast<float>(d) * static_cast<float>(t) / 1024.0f);
    // With k = q + d * p, the motion is x = (p + k * t) * e and v = (q - d * k * t) * e, and f is
    // the k * t term scaled to 1024 ms. For p = 100, q = 0, t = 100 and d = 7, e is about 0.505
    // and f about 68.4, giving x = 85 and v = -242.
    int64_t product = t * (static_cast<int64_t>(q) + static_cast<int64_t>(d) * p);
    float f = static_cast<float>(product) / 1024.0f;
    int32_t x = static_cast<int32_t>(std::nearbyint((static_cast<float>(p) + f) * e));
    int32_t v = static_cast<int32_t>(std::nearbyint((static_cast<float>(q) - static_cast<float>(d) * f) * e));
    // A displacement that rounds to 0 may be the end of the motion or just a pass through the
    // target. Only when e * f is below one pixel is the velocity dropped too, which lets
    // baseview_spring_position report rest.
    if (x == 0 && std::fabs(e * f) < 1.0f) v = 0;
    if (displacement != nullptr) *displacement = x;
    if (velocity != nullptr) *velocity = v;
}

void spring_step_default(int32_t* displacement, int32_t* velocity, int32_t p, int32_t q, int64_t t) {
    spring_step(displacement, velocity, p, q, t, PELU_BASEVIEW_DEFAULT_DAMPING);
}

bool baseview_spring_position(bool step_mode, int32_t p, int32_t q, int64_t t, int32_t damping, int32_t* displacement,
                              int32_t* velocity) {
    int32_t x = 0, v = 0;
    spring_step(&x, &v, p, q, t, damping);
    // Both signs must be strict, so a spring that starts on its target (p = 0) with some velocity
    // never counts as crossed.
    bool crossed = step_mode && ((x < 0 && p > 0) || (x > 0 && p < 0));
    if (crossed) x = v = 0;
    if (displacement != nullptr) *displacement = x;
    if (velocity != nullptr) *velocity = v;
    return crossed || (x == 0 && v == 0);
}

int32_t fling_distance(int32_t velocity, int32_t factor) {
    float k = static_cast<float>(factor > 0 ? factor : PELU_BASEVIEW_DEFAULT_DISTANCE);
    return static_cast<int32_t>(k * static_cast<float>(velocity) / 1000.0f);
}

int32_t fling_distance_default(int32_t velocity) { return fling_distance(velocity, PELU_BASEVIEW_DEFAULT_DISTANCE); }

int32_t baseview_overscroll_correction(const PELUbaseviewModes& modes, int32_t m, int32_t M, int32_t V, int32_t o) {
    if (modes.wrap == 2) return 0;
    int32_t rule = modes.overscroll;
    int64_t view = V > 0 ? V : 1;
    if (o > M) {
        int64_t a = static_cast<int64_t>(o) - M;
        if (rule == 1 || rule == 3) return 0;
        if (rule == 5 || rule == 6) {
            // The two formulas meet at a = V, where both take back V / 2. With V = 400, a pull of
            // 100 is corrected by -12 and one of 600 by -400, so the list shows at most about half
            // a view of gap.
            return static_cast<int32_t>(a <= V ? -((a * a / 2) / view) : -a + V / 2);
        }
        return static_cast<int32_t>(-a);
    }
    if (o < m) {
        int64_t a = static_cast<int64_t>(m) - o;
        if (rule == 1 || rule == 4) return 0;
        if (rule == 5 || rule == 7) {
            return static_cast<int32_t>(a <= V ? (a * a / 2) / view : a - V / 2);
        }
        return static_cast<int32_t>(a);
    }
    // Inside the range, the correction grows with the square of the distance from M: for M = 200,
    // o = 100 and V = 400 it is -25, and at o = M it is 0.
    if (rule == 8 && o > 0 && o <= M) {
        int64_t b = static_cast<int64_t>(M) - o;
        return static_cast<int32_t>(-(b * b) / view);
    }
    return 0;
}

ePeluDragDecision baseview_detect_drag_decision(int32_t along, int32_t across, int32_t* anchor_shift) {
    if (anchor_shift != nullptr) *anchor_shift = 0;
    int32_t a = std::abs(along);
    int32_t c = std::abs(across);
    // Giving up needs strictly more movement across than along, so 25 by 25 still starts a drag,
    // with 5 pixels left after the anchor shift.
    if (c > PELU_BASEVIEW_DRAG_THRESHOLD && c > a) return kPeluDragGiveUp;
    if (a < PELU_BASEVIEW_DRAG_THRESHOLD + 1) return kPeluDragUndecided;
    if (anchor_shift != nullptr) *anchor_shift = prv_sign(along) * PELU_BASEVIEW_DRAG_THRESHOLD;
    return kPeluDragStart;
}

int32_t baseview_limit_position16(int64_t position) {
    if (position > 32767) return 32767;
    if (position < -32767) return -32767;
    return static_cast<int32_t>(position);
}

int16_t baseview_clamp_extent(int64_t extent) {
    if (extent > 32767) return 32767;
    if (extent < -32767) return -32767;
    return static_cast<int16_t>(extent);
}

void baseview_content_extents(int64_t view, int64_t content, int16_t* minimum, int16_t* maximum) {
    int64_t low = view - content;
    if (low > 0) low = 0;
    if (minimum != nullptr) *minimum = baseview_clamp_extent(low);
    if (maximum != nullptr) *maximum = 0;
}

void scrollbar_thumb(int32_t f, int32_t position, int32_t visible, int32_t total, int32_t* length, int32_t* offset) {
    int32_t s = 0;
    int32_t shown = 0;
    if (total < 1) {
        shown = f < 0 ? f : 0;
    } else {
        int64_t o = static_cast<int64_t>(f) * position / total;
        s = static_cast<int32_t>(static_cast<int64_t>(f) * visible / total);
        // The offset stops at f - s to keep the thumb's end on the track. For f = 200, visible 400
        // of 1000 and position 300, the thumb is 80 long at offset 60.
        shown = o < 0 ? 0 : static_cast<int32_t>(o < f - s ? o : f - s);
    }
    if (length != nullptr) *length = s;
    if (offset != nullptr) *offset = shown;
}

int32_t scroll_pages_lit_dot(int32_t n, int32_t g, int32_t h, int32_t L) {
    int32_t page = h == 0 ? 0 : g / h;
    // At rest at the end the remaining length equals the visible one: that is the end too.
    int32_t place = g < h ? 1 : (L - g <= h ? 3 : 2);
    // Three dots stand for start, middle and end instead of page numbers, so any middle page
    // lights dot 1.
    if (n == 3) return place - 1;
    int32_t last = n - 1;
    return page < last ? (page < 0 ? 0 : page) : last;
}

ePeluCommandChange baseview_command_change(int32_t revealed, int32_t length, bool enabled) {
    // The gap between the two limits stops flicker around a single threshold: at length 80 it
    // disables below 30, enables above 50 and otherwise keeps its state.
    if (enabled && revealed < length * 3 / 8) return kPeluCommandDisable;
    if (!enabled && revealed > length * 5 / 8) return kPeluCommandEnable;
    return kPeluCommandKeep;
}

int32_t baseview_sticky_header_position(int32_t position, int32_t length, int32_t walk_start, int32_t next_position) {
    int32_t shown = position;
    if (static_cast<int64_t>(position) + walk_start < 0) shown = 0;
    if (next_position != PELU_BASEVIEW_NO_HEADER) {
        // A negative gap is the overlap with the next header: with shown 0, length 50 and the next
        // at 30, the header moves to -20.
        int64_t gap = static_cast<int64_t>(next_position) - shown - length;
        if (gap < 0) shown = static_cast<int32_t>(gap);
    }
    return shown;
}

int32_t baseview_background_position(int32_t G, int64_t value, int32_t offset, int32_t m, int32_t M, int32_t V,
                                     int32_t L) {
    int64_t p = 0;
    if (value != PELU_WORD_UNDEFINED) {
        // Adding 50 rounds non-negative percentages to the nearest pixel: 25 percent of 30 gives
        // 8.
        p = (static_cast<int64_t>(G) * value + 50) / 100;
    } else if (L != V && M != m) {
        // The background's spare length is spread over the list's travel. With G = 600, V = 400, m
        // = -1000 and M = 0, offset -500 gives -100; the limits below hold it at an edge when the
        // list is pulled past its ends.
        p = (static_cast<int64_t>(G) - V) * (static_cast<int64_t>(offset) - M) / (static_cast<int64_t>(M) - m);
        if (p > 0) {
            p = 0;
        } else if (p + G < V) {
            p = static_cast<int64_t>(V) - G;
        }
    }
    return baseview_limit_position16(p);
}

void baseview_cyclic_scroll(int32_t offset, int32_t h, int32_t L, int32_t x, int32_t* distance, int32_t* new_offset) {
    int64_t d = -(static_cast<int64_t>(offset) + h);
    int64_t turn = L > 0 ? L : 1;
    d %= turn;
    // The remainder keeps the sign of d, so both directions need folding to the shorter way round.
    // From offset -100 to h = 900 with L = 1000, d goes from -800 to 200 and the new offset is
    // -900.
    if (d > turn / 2) d -= turn;
    if (d < -turn / 2) d += turn;
    // If the running animation has further to go the same way than d, a whole turn is added so the
    // movement isn't cut short: x = 300 turns 200 into 1200. The new offset is unaffected, being
    // taken modulo the turn.
    if (x != 0 && (x < 0) == (d < 0) && d != 0 && std::llabs(x) > std::llabs(d)) d += d < 0 ? -turn : turn;
    int64_t o = (static_cast<int64_t>(offset) + d) % turn;
    if (o > 0) o -= turn;
    if (distance != nullptr) *distance = static_cast<int32_t>(d);
    if (new_offset != nullptr) *new_offset = static_cast<int32_t>(o);
}
