/*
 * Encodes paths as bytes, and turns them into points and then into a stroked strip or a bounding
 * box. A path is a little-endian 16-bit length followed by one-byte commands with signed 16-bit
 * arguments. A sub-path is walked first on a copy of the cursor to count its points, then for real
 * to fill an allocation of that size. Drawing drops repeated points, offsets the line to both
 * sides with mitred joins and optional round caps, and submits the strip. The cursor carries the
 * current point and the last curve's control point from one sub-path to the next.
 */
#include "source/pelu/libpelu/graphics/graphics_path.h"

#include <cmath>
#include <cstring>

#include "source/pelu/libpelu/graphics/graphics_shapes.h"

namespace {

constexpr int32_t kAllocKindCanvas = 6;
constexpr double kPi = 3.14159265358979323846;
// A point closer than this to the last kept one on both axes counts as the same point when a path
// is drawn.
constexpr float kSamePoint = 1.0f / 8388608.0f;  // 2^-23
// More points than this in one sub-path is taken as memory running out: the
// points alone would need half a gigabyte.
constexpr int64_t kMaxSubpathPoints = int64_t{1} << 26;
// Indexed by command code. The encoder and the walker both step by these counts, so changing an
// entry would make existing paths unreadable from that command on.
constexpr int32_t kArgCounts[20] = {0, 0, 2, 2, 2, 2, 1, 1, 1, 1, 6, 6, 4, 4, 4, 4, 2, 2, 7, 7};

enum : int32_t { kKindNone = 0, kKindCubic = 1, kKindQuadratic = 2 };

// Counts the command bytes only, not the two bytes of the length word itself.
uint16_t prv_length(const uint8_t* path) { return static_cast<uint16_t>(path[0] | (path[1] << 8)); }

int16_t prv_coordinate(float value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    // The clamp keeps the cast to int64_t defined for huge floats. The fraction is then dropped
    // and only the low 16 bits are kept, so large values wrap instead of saturating: 40000 becomes
    // -25536.
    const double clamped = value < -1e15f ? -1e15 : (value > 1e15f ? 1e15 : value);
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int64_t>(clamped) & 0xFFFF));
}

int32_t prv_add(uint8_t* buffer, size_t capacity, int32_t code, const int16_t* values, int32_t count) {
    // Room for seven arguments, the number an arc takes. The low byte goes first whatever the
    // host's byte order.
    uint8_t bytes[14];
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t v = static_cast<uint16_t>(values[i]);
        bytes[2 * i] = static_cast<uint8_t>(v & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    return path_add_command(buffer, capacity, code, bytes);
}

float prv_distance(float ax, float ay, float bx, float by) {
    return std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
}

int64_t prv_ceil_count(double value) {
    // Zero, negative values and NaN all end here, meaning no points at all.
    if (!(value > 0.0)) {
        return 0;
    }
    const double c = std::ceil(value);
    // Capped at one above the limit: the cast cannot overflow, and count_path_points still sees a
    // total that is too large.
    return c > static_cast<double>(kMaxSubpathPoints) ? kMaxSubpathPoints + 1 : static_cast<int64_t>(c);
}

// Collects the points of one sub-path, or only counts them when out is null.
struct tPathSink {
    // The first pair is left free for the start point, which flatten_path fills in after the walk
    // because a move can still change it.
    float* out;
    int64_t capacity;  // points that fit after the start point
    int64_t count;

    void add(float x, float y) {
        if (out != nullptr && count < capacity) {
            out[2 + 2 * count] = x;
            out[3 + 2 * count] = y;
        }
        // Goes on counting past capacity, so the counting pass gets the true total and prv_walk
        // can tell whether the sub-path has points yet.
        ++count;
    }
};

void prv_curve(tPathSink* sink, const float* p, int32_t order) {
    // p holds order + 1 control points as (x, y) pairs.
    double length = 0.0;
    for (int32_t i = 0; i < order; ++i) {
        length += prv_distance(p[2 * i], p[2 * i + 1], p[2 * i + 2], p[2 * i + 3]);
    }
    // One step per 10 units of control polygon, which is never shorter than the curve. A polygon
    // 35 long gives n = 4: points at t = 0.25, 0.5 and 0.75, then the end. When all control points
    // coincide n is 0 and nothing is added.
    const int64_t n = prv_ceil_count(length / 10.0);
    for (int64_t k = 1; k < n; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(n);
        const float u = 1.0f - t;
        float x, y;
        if (order == 3) {
            const float b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
            x = b0 * p[0] + b1 * p[2] + b2 * p[4] + b3 * p[6];
            y = b0 * p[1] + b1 * p[3] + b2 * p[5] + b3 * p[7];
        } else {
            const float b0 = u * u, b1 = 2 * u * t, b2 = t * t;
            x = b0 * p[0] + b1 * p[2] + b2 * p[4];
            y = b0 * p[1] + b1 * p[3] + b2 * p[5];
        }
        sink->add(x, y);
    }
    if (n > 0) {
        // The end point is copied instead of computed at t = 1, so it matches the current point of
        // the next command exactly.
        sink->add(p[2 * order], p[2 * order + 1]);
    }
}

// An elliptic arc from (px, py) to (ex, ey), worked in the frame where the
// ellipse is a circle of radius rx.
void prv_arc(tPathSink* sink, float px, float py, float rx, float ry, float degrees, bool large, bool sweep, float ex,
             float ey) {
    if (rx <= 0.0f || !(ry / rx > 0.0f)) {
        return;
    }
    const double phi = degrees * kPi / 180.0;
    const double cp = cos(phi), sp = sin(phi);
    const double ratio = static_cast<double>(ry) / rx;
    const double dx = ex - px, dy = ey - py;
    // Turns the chord by -phi and divides y by ratio, with the start point as origin. In this
    // frame the centre follows from plain circle geometry; the loop below undoes both steps for
    // each point.
    const double fx = cp * dx + sp * dy;
    const double fy = (-sp * dx + cp * dy) / ratio;
    const double chord = sqrt(fx * fx + fy * fy);
    const double half = chord / 2.0;
    // A radius too small to span the chord grows to half of it, which also keeps the square root
    // below from going negative. Chord 10 with rx 3 gives radius 5 and h = 0, so the centre is the
    // chord's midpoint.
    const double radius = half > rx ? half : rx;
    double h = sqrt(radius * radius - half * half);
    // Two circles of this radius pass through both ends, with their centres on opposite sides of
    // the chord. Equal flags pick the side against (nx, ny), different flags the side along it.
    if ((!large) != sweep) {
        h = -h;
    }
    // A zero chord (end on the start) has no perpendicular: any will do, the
    // arc then runs the whole way round.
    const double nx = chord > 0.0 ? -fy / chord : 0.0;
    const double ny = chord > 0.0 ? fx / chord : 1.0;
    const double cx = fx / 2.0 + h * nx;
    const double cy = fy / 2.0 + h * ny;
    double start = atan2(-cy, -cx);
    double end = atan2(fy - cy, fx - cx);
    // atan2 gives angles from -pi to pi, so whole turns are added until the arc runs the requested
    // way: rising angles with sweep, falling ones without. From 170 to -170 degrees with sweep,
    // end becomes 190 and delta 20.
    if (!sweep) {
        while (start < end) {
            start += 2 * kPi;
        }
    } else {
        while (end < start) {
            end += 2 * kPi;
        }
    }
    double delta = end - start;
    if (std::fabs(delta) <= 1.0 / 8388608.0) {
        delta = 2 * kPi;
    }
    // Segments are at most 3 units long, measured on the circle: radius 10 over a quarter turn is
    // 15.7 long, which gives 6 of them.
    const int64_t n = prv_ceil_count(radius * std::fabs(delta) / 3.0);
    for (int64_t k = 1; k < n; ++k) {
        const double a = start + delta * static_cast<double>(k) / static_cast<double>(n);
        const double qx = cx + radius * cos(a);
        const double qy = (cy + radius * sin(a)) * ratio;
        sink->add(static_cast<float>(px + cp * qx - sp * qy), static_cast<float>(py + sp * qx + cp * qy));
    }
    if (n > 0) {
        sink->add(ex, ey);
    }
}

// A cubic (order 3) or quadratic (order 2) from the current point. A smooth one
// takes as its first control point the reflection of the previous curve's last
// one when that curve was of the same kind, else the current point.
void prv_walk_curve(PELUpathCursor* c, tPathSink* sink, int32_t order, bool smooth, const float* a, float ox,
                    float oy) {
    const int32_t kind = order == 3 ? kKindCubic : kKindQuadratic;
    float p[8] = {c->x, c->y};
    int32_t i = 0;
    if (smooth) {
        // Mirrors the old control point through the current point: current (10, 0) and control (8,
        // 2) give (12, -2). previous_kind still describes the command before this one, since
        // prv_walk updates it only afterwards.
        p[2] = c->previous_kind == kind ? 2 * c->x - c->control_x : c->x;
        p[3] = c->previous_kind == kind ? 2 * c->y - c->control_y : c->y;
    } else {
        p[2] = ox + a[0];
        p[3] = oy + a[1];
        i = 2;
    }
    // i goes on after the arguments already used, 0 for a smooth curve and 2 otherwise. ox and oy
    // stay fixed, so all points of a relative curve are measured from where the curve began.
    for (int32_t k = 2; k <= order; ++k, i += 2) {
        p[2 * k] = ox + a[i];
        p[2 * k + 1] = oy + a[i + 1];
    }
    prv_curve(sink, p, order);
    // Saved as an absolute position, even when it was itself a reflection, so in a chain of smooth
    // quadratics each curve reflects the one before.
    c->control_x = p[2 * order - 2];
    c->control_y = p[2 * order - 1];
    c->x = p[2 * order];
    c->y = p[2 * order + 1];
}

// Walks one sub-path from the cursor, moving it past the sub-path.
int64_t prv_walk(PELUpathCursor* c, tPathSink* sink, int32_t* closed, float* start_x, float* start_y) {
    // Without a leading move, a sub-path starts at the current point: the start of the one just
    // closed, or the target of the move that ended the one before.
    float sx = c->x, sy = c->y;
    *closed = 0;
    bool ended = false;
    while (!ended && c->offset < c->end) {
        const uint8_t code = c->path[c->offset];
        if (code > PELU_PATH_ARC_REL) {
            // An unknown code is taken as a single byte, which matches path_add_command: it stores
            // such a code without arguments.
            ++c->offset;
            continue;
        }
        const int32_t nargs = kArgCounts[code];
        if (c->offset + 1 + 2 * nargs > c->end) {
            // A command cut off by the end of the path is dropped. Moving to the end makes
            // path_cursor_done true, so the loops over sub-paths stop.
            c->offset = c->end;
            break;
        }
        float a[7] = {};
        for (int32_t i = 0; i < nargs; ++i) {
            const uint8_t* b = c->path + c->offset + 1 + 2 * i;
            // Going through uint16_t to int16_t restores the sign: bytes FF FF give -1, not 65535.
            a[i] = static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
        }
        c->offset += 1 + 2 * nargs;
        // Codes 2 to 9: the even one is relative; from 10 on, the odd one.
        const bool relative = code < PELU_PATH_CUBIC_ABS ? (code % 2 == 0) : (code % 2 == 1);
        const float ox = relative ? c->x : 0.0f;
        const float oy = relative ? c->y : 0.0f;
        int32_t kind = kKindNone;
        switch (code) {
            // Bypasses the update of previous_kind at the foot of the loop, so a smooth curve
            // after a NOP still reflects the curve before it.
            case PELU_PATH_NOP: continue;
            case PELU_PATH_CLOSE:
                c->x = sx;
                c->y = sy;
                *closed = 1;
                ended = true;
                break;
            case PELU_PATH_MOVE_REL:
            case PELU_PATH_MOVE_ABS:
                c->x = ox + a[0];
                c->y = oy + a[1];
                // Until there is a point, a move only relocates the start, so of several in a row
                // the last one counts. After that it ends the sub-path, leaving the cursor at the
                // start of the next one.
                if (sink->count == 0) {
                    sx = c->x;
                    sy = c->y;
                } else {
                    ended = true;
                }
                break;
            case PELU_PATH_LINE_REL:
            case PELU_PATH_LINE_ABS:
                c->x = ox + a[0];
                c->y = oy + a[1];
                sink->add(c->x, c->y);
                break;
            case PELU_PATH_HLINE_REL:
            case PELU_PATH_HLINE_ABS:
                c->x = ox + a[0];
                sink->add(c->x, c->y);
                break;
            case PELU_PATH_VLINE_REL:
            case PELU_PATH_VLINE_ABS:
                c->y = oy + a[0];
                sink->add(c->x, c->y);
                break;
            case PELU_PATH_CUBIC_ABS:
            case PELU_PATH_CUBIC_REL:
            case PELU_PATH_SMOOTH_CUBIC_ABS:
            case PELU_PATH_SMOOTH_CUBIC_REL:
                prv_walk_curve(c, sink, 3, code >= PELU_PATH_SMOOTH_CUBIC_ABS, a, ox, oy);
                kind = kKindCubic;
                break;
            case PELU_PATH_QUADRATIC_ABS:
            case PELU_PATH_QUADRATIC_REL:
            case PELU_PATH_SMOOTH_QUADRATIC_ABS:
            case PELU_PATH_SMOOTH_QUADRATIC_REL:
                prv_walk_curve(c, sink, 2, code >= PELU_PATH_SMOOTH_QUADRATIC_ABS, a, ox, oy);
                kind = kKindQuadratic;
                break;
            case PELU_PATH_ARC_ABS:
            case PELU_PATH_ARC_REL: {
                // The flags are 16-bit values whose low byte is 0 or 1.
                const bool large = (static_cast<int32_t>(a[3]) & 0xFF) != 0;
                const bool sweep = (static_cast<int32_t>(a[4]) & 0xFF) != 0;
                const float ex = ox + a[5];
                const float ey = oy + a[6];
                prv_arc(sink, c->x, c->y, a[0], a[1], a[2], large, sweep, ex, ey);
                c->x = ex;
                c->y = ey;
                break;
            }
            default: break;
        }
        // Lines, moves, arcs and closes store kKindNone, so a smooth curve right after one of them
        // has no control point to reflect.
        c->previous_kind = kind;
    }
    *start_x = sx;
    *start_y = sy;
    return sink->count;
}

float prv_dot(float ax, float ay, float bx, float by) { return ax * bx + ay * by; }

// Unit normal of a segment; a zero-length one stays zero.
void prv_normal(float dx, float dy, float* nx, float* ny) {
    const float len = std::sqrt(dx * dx + dy * dy);
    *nx = -dy;
    *ny = dx;
    if (len > 0.0f) {
        *nx /= len;
        *ny /= len;
    }
}

void prv_unit(float dx, float dy, float* ux, float* uy) {
    // Without length there is no direction, so +x stands in and a round cap can still be shaped.
    const float len = std::sqrt(dx * dx + dy * dy);
    *ux = len > 0.0f ? dx / len : 1.0f;
    *uy = len > 0.0f ? dy / len : 0.0f;
}

// Steps for a quarter circle of radius width / 2, at about 2 units of arc each: width 10 gives
// 3.93, so 4.
int32_t prv_cap_pairs(int32_t width) { return static_cast<int32_t>(std::ceil(kPi * width / 8.0)); }

// Emits the stroke outline as a strip: pairs across the line, caps first and
// last; a closed outline's caller repeats the first pair.
template <typename Emit>
void prv_stroke(const float* p, int32_t n, int32_t closed, int32_t width, int32_t cap, Emit emit) {
    const float hw = width / 2.0f;
    const bool caps = closed == 0 && cap == PELU_CAP_ROUND;
    const int32_t k = caps ? prv_cap_pairs(width) : 0;
    // k and a half steps fill 90 degrees. For width 10, k is 4 and step is 20 degrees: the start
    // cap's pairs lie 10, 30, 50 and 70 degrees from its tip, and the line's own first pair
    // completes it at 90.
    const float step = static_cast<float>((kPi / 2) / (k + 0.5));
    auto cap_pairs = [&](float cx, float cy, float fx, float fy, float first) {
        for (int32_t j = 0; j < k; ++j) {
            const float a = first + step / 2 + j * step;
            const float c = std::cos(a), s = std::sin(a);
            // Turning the direction by a and by -a gives two points mirrored across the line. They
            // come in the same side order as the pairs along the line; swapping them would twist
            // the strip.
            emit(cx + hw * (fx * c - fy * s), cy + hw * (fx * s + fy * c));
            emit(cx + hw * (fx * c + fy * s), cy + hw * (-fx * s + fy * c));
        }
    };
    if (caps) {
        float fx, fy;
        // Reads the second point, so n must be at least 2; both callers return early below that.
        prv_unit(p[2] - p[0], p[3] - p[1], &fx, &fy);
        cap_pairs(p[0], p[1], fx, fy, static_cast<float>(-kPi));
    }
    for (int32_t i = 0; i < n; ++i) {
        const float x = p[2 * i], y = p[2 * i + 1];
        float prev_x, prev_y, next_x, next_y;
        if (i > 0) {
            prev_x = p[2 * i - 2];
            prev_y = p[2 * i - 1];
        } else if (closed != 0) {
            prev_x = p[2 * n - 2];
            prev_y = p[2 * n - 1];
        } else {
            // An open end gets an imaginary neighbour in line with its only segment, so both
            // normals agree and the end is cut square.
            prev_x = 2 * p[0] - p[2];
            prev_y = 2 * p[1] - p[3];
        }
        if (i < n - 1) {
            next_x = p[2 * i + 2];
            next_y = p[2 * i + 3];
        } else if (closed != 0) {
            next_x = p[0];
            next_y = p[1];
        } else {
            next_x = x + (x - prev_x);
            next_y = y + (y - prev_y);
        }
        float ux, uy, vx, vy;
        prv_normal(x - prev_x, y - prev_y, &ux, &uy);
        prv_normal(next_x - x, next_y - y, &vx, &vy);
        // A zero normal means two neighbouring points coincide, as when a closed path's last point
        // lies on its first. The normal of the other side steps in, so the offset still has a
        // direction.
        if (ux == 0.0f && uy == 0.0f) {
            ux = vx;
            uy = vy;
        } else if (vx == 0.0f && vy == 0.0f) {
            vx = ux;
            vy = uy;
        }
        // The sum of the two unit normals points along the bisector of the join. The offset grows
        // by 1 / cosine to keep the edges hw away from both segments: at a right angle with hw =
        // 5, e is 5 / 0.7071 = 7.07.
        float mx = ux + vx, my = uy + vy;
        const float mlen = std::sqrt(mx * mx + my * my);
        float e = hw;
        if (mlen > 1e-6f) {
            mx /= mlen;
            my /= mlen;
            const float cosine = prv_dot(ux, uy, mx, my);
            // A miter join with no limit; a turn straight back has no miter.
            if (cosine > 1e-6f) {
                e = hw / cosine;
            }
        } else {
            mx = ux;
            my = uy;
        }
        emit(x - e * mx, y - e * my);
        emit(x + e * mx, y + e * my);
    }
    if (caps) {
        float fx, fy;
        prv_unit(p[2 * n - 2] - p[2 * n - 4], p[2 * n - 1] - p[2 * n - 3], &fx, &fy);
        cap_pairs(p[2 * n - 2], p[2 * n - 1], fx, fy, static_cast<float>(-kPi / 2));
    }
}

}  // namespace

int32_t path_command_arg_count(int32_t code) { return code >= 0 && code <= PELU_PATH_ARC_REL ? kArgCounts[code] : 0; }

int32_t path_command_size(int32_t arg_count) { return 2 * arg_count + 1; }

int32_t path_init_d_buffer(uint8_t* buffer, size_t capacity) {
    if (buffer == nullptr || capacity < 2) {
        glueReportError(PELU_ERR_NO_MEMORY, "path_init_d_buffer", __LINE__);
        return PELU_ERR_NO_MEMORY;
    }
    buffer[0] = 0;
    buffer[1] = 0;
    return 0;
}

int32_t path_add_command(uint8_t* buffer, size_t capacity, int32_t code, const uint8_t* arguments) {
    const int32_t size = path_command_size(path_command_arg_count(code));
    // The length is read only when its two bytes exist.
    const uint32_t length = buffer != nullptr && capacity >= 2 ? prv_length(buffer) : 0xFFFFu;
    // The length word keeps bit 15 for an invalid path.
    if (buffer == nullptr || capacity < 2 || 2 + static_cast<size_t>(length) + size > capacity ||
        length + size >= PELU_PATH_INVALID) {
        // Refused before any byte is written, so the path stays as it was. An invalid path fails
        // too, as its length already has bit 15 set. With capacity 12, two line commands of 5
        // bytes fit (2 + 5 + 5) and a third does not.
        glueReportError(PELU_ERR_NO_MEMORY, "path_add_command", __LINE__);
        return PELU_ERR_NO_MEMORY;
    }
    uint8_t* at = buffer + 2 + length;
    at[0] = static_cast<uint8_t>(code);
    // path_close passes null arguments, and its size of 1 keeps that pointer away from memcpy.
    if (size > 1) {
        memcpy(at + 1, arguments, static_cast<size_t>(size - 1));
    }
    const uint32_t grown = length + static_cast<uint32_t>(size);
    buffer[0] = static_cast<uint8_t>(grown & 0xFF);
    buffer[1] = static_cast<uint8_t>(grown >> 8);
    return 0;
}

int32_t path_move_to(uint8_t* buffer, size_t capacity, float x, float y) {
    const int16_t v[2] = {prv_coordinate(x), prv_coordinate(y)};
    return prv_add(buffer, capacity, PELU_PATH_MOVE_ABS, v, 2);
}

int32_t path_line_to(uint8_t* buffer, size_t capacity, float x, float y) {
    const int16_t v[2] = {prv_coordinate(x), prv_coordinate(y)};
    return prv_add(buffer, capacity, PELU_PATH_LINE_ABS, v, 2);
}

int32_t path_quadratic_to(uint8_t* buffer, size_t capacity, float x1, float y1, float x, float y) {
    const int16_t v[4] = {prv_coordinate(x1), prv_coordinate(y1), prv_coordinate(x), prv_coordinate(y)};
    return prv_add(buffer, capacity, PELU_PATH_QUADRATIC_ABS, v, 4);
}

int32_t path_cubic_to(uint8_t* buffer, size_t capacity, float x1, float y1, float x2, float y2, float x, float y) {
    const int16_t v[6] = {prv_coordinate(x1), prv_coordinate(y1), prv_coordinate(x2),
                          prv_coordinate(y2), prv_coordinate(x),  prv_coordinate(y)};
    return prv_add(buffer, capacity, PELU_PATH_CUBIC_ABS, v, 6);
}

int32_t path_arc_to(uint8_t* buffer, size_t capacity, int32_t large, int32_t sweep, float rx, float ry, float angle,
                    float x, float y) {
    // The stored order differs from the parameter order: radii and angle come first, then the
    // flags. The angle loses its fraction like a coordinate, so 22.5 is stored as 22.
    const int16_t v[7] = {prv_coordinate(rx),
                          prv_coordinate(ry),
                          prv_coordinate(angle),
                          static_cast<int16_t>(large != 0 ? 1 : 0),
                          static_cast<int16_t>(sweep != 0 ? 1 : 0),
                          prv_coordinate(x),
                          prv_coordinate(y)};
    return prv_add(buffer, capacity, PELU_PATH_ARC_ABS, v, 7);
}

int32_t path_close(uint8_t* buffer, size_t capacity) {
    return path_add_command(buffer, capacity, PELU_PATH_CLOSE, nullptr);
}

int32_t path_d_buffer_size(const uint8_t* buffer) {
    const uint16_t length = prv_length(buffer);
    // For an invalid path the other bits are not used as a size; only the length word itself
    // counts.
    return (length & PELU_PATH_INVALID) != 0 ? 2 : length + 2;
}

// The cursor is cleared first, so after a failed begin offset and end are both 0 and
// path_cursor_done is true. It keeps the pointer, so the path bytes must outlive the cursor.
bool path_cursor_begin(PELUpathCursor* cursor, const uint8_t* path) {
    *cursor = {};
    cursor->path = path;
    if (path == nullptr || (prv_length(path) & PELU_PATH_INVALID) != 0) {
        return false;
    }
    cursor->offset = 2;
    cursor->end = 2 + prv_length(path);
    return true;
}

bool path_cursor_done(const PELUpathCursor* cursor) { return cursor->offset >= cursor->end; }

int32_t count_path_points(const PELUpathCursor* cursor, int32_t* closed) {
    // Walking a copy leaves the caller's cursor at the start of the sub-path, so flatten_path can
    // then cover the same commands.
    PELUpathCursor copy = *cursor;
    tPathSink sink = {nullptr, 0, 0};
    float sx = 0.0f, sy = 0.0f;
    const int64_t count = prv_walk(&copy, &sink, closed, &sx, &sy);
    return count > kMaxSubpathPoints ? -1 : static_cast<int32_t>(count);
}

// points needs room for count + 1 pairs, the start point included. With null points nothing is
// stored, but the cursor still moves past the sub-path.
int32_t flatten_path(PELUpathCursor* cursor, float* points, int32_t count) {
    tPathSink sink = {points, points != nullptr ? count : 0, 0};
    int32_t closed = 0;
    float sx = 0.0f, sy = 0.0f;
    const int64_t written = prv_walk(cursor, &sink, &closed, &sx, &sy);
    if (points != nullptr) {
        points[0] = sx;
        points[1] = sy;
    }
    return static_cast<int32_t>(written < count ? written : count);
}

// Has to agree with what prv_stroke emits. Three points in an open line of width 10 with round
// caps give 6 + 4 * 4 = 22 vertices: two per point, and four pairs for each cap.
int32_t get_stroke_vertex_count(int32_t count, int32_t closed, int32_t width, int32_t cap) {
    if (closed != 0) {
        return 2 * count + 2;
    }
    return cap == PELU_CAP_ROUND ? 2 * count + 4 * prv_cap_pairs(width) : 2 * count;
}

int32_t stroke_polyline_points(const float* points, int32_t count, int32_t closed, PELUstrokeVertexCallback callback,
                               void* user, int32_t width, int32_t cap) {
    if (count < 2 || callback == nullptr) {
        return 0;
    }
    int32_t emitted = 0;
    float first[4] = {};
    prv_stroke(points, count, closed, width, cap, [&](float x, float y) {
        // Remembers the first pair, so a closed outline can repeat it at the end and join up
        // without a gap.
        if (emitted < 2) {
            first[2 * emitted] = x;
            first[2 * emitted + 1] = y;
        }
        ++emitted;
        callback(x, y, user);
    });
    if (closed != 0) {
        callback(first[0], first[1], user);
        callback(first[2], first[3], user);
    }
    return 0;
}

int32_t stroke_polyline(PELUgraphics* graphics, const float* points, int32_t count, int32_t closed, int32_t width,
                        int32_t cap, uint32_t colour, int32_t brightness) {
    if (count < 2) {
        return 0;
    }
    // Computed in 64 bits, because doubling a large count could overflow int32_t. The formula is
    // that of get_stroke_vertex_count.
    const int64_t total =
        closed != 0 ? 2 * int64_t{count} + 2
                    : (cap == PELU_CAP_ROUND ? 2 * int64_t{count} + 4 * prv_cap_pairs(width) : 2 * int64_t{count});
    auto* vertices = static_cast<PELUvertex*>(
        glueCallocMemory(graphics->glue, kAllocKindCanvas, static_cast<size_t>(total), sizeof(PELUvertex)));
    if (vertices == nullptr) {
        return PELU_ERR_NO_MEMORY;
    }
    int64_t n = 0;
    prv_stroke(points, count, closed, width, cap, [&](float x, float y) {
        if (n < total) {
            vertices[n].x = x;
            vertices[n].y = y;
        }
        ++n;
    });
    if (closed != 0 && n + 2 <= total) {
        vertices[n++] = vertices[0];
        vertices[n++] = vertices[1];
    }
    const int32_t result =
        draw_graphics_strip(graphics, vertices, static_cast<int32_t>(n < total ? n : total), colour, brightness);
    // Released whether or not the draw succeeded; result carries the status past this point.
    glueFreeMemory(graphics->glue, vertices);
    return result;
}

namespace {

// Flattens each sub-path that has points into one allocation and hands the
// start point and its points (written + 1 in all) to use, which returns 0 to go
// on. Returns 0, 12 when memory runs out, or what use returned; the cursor ends
// on the final current point.
template <typename Use>
int32_t prv_each_subpath(PELUglueContext* glue, PELUpathCursor* cursor, Use use) {
    while (!path_cursor_done(cursor)) {
        int32_t closed = 0;
        const int32_t count = count_path_points(cursor, &closed);
        if (count < 0) {
            return PELU_ERR_NO_MEMORY;
        }
        if (count == 0) {
            // A sub-path without points, such as a lone move, must still be consumed, or the loop
            // would meet the same commands for ever.
            flatten_path(cursor, nullptr, 0);
            continue;
        }
        auto* points = static_cast<float*>(
            glueAllocMemory(glue, kAllocKindCanvas, (static_cast<size_t>(count) + 1) * 2 * sizeof(float)));
        if (points == nullptr) {
            return PELU_ERR_NO_MEMORY;
        }
        const int32_t written = flatten_path(cursor, points, count);
        const int32_t result = use(points, written, closed);
        // Freed before result is examined, so stopping early does not leak the points.
        glueFreeMemory(glue, points);
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

}  // namespace

int32_t draw_graphics_path(PELUgraphics* graphics, const uint8_t* path, int32_t width, int32_t cap, uint32_t colour,
                           int32_t brightness, int32_t* out_x, int32_t* out_y) {
    PELUpathCursor cursor;
    // Both cases count as success with nothing drawn, and out_x and out_y are left untouched.
    if (graphics->selection_mode != 0 || !path_cursor_begin(&cursor, path)) {
        return 0;
    }
    const int32_t status =
        prv_each_subpath(graphics->glue, &cursor, [&](float* points, int32_t written, int32_t closed) {
            // Points on top of the previous one would give joins no direction.
            int32_t kept = 1;
            // Compacts in place: kept never exceeds i, so no unread point is overwritten. The
            // start is always kept; if no other point differs from it, kept stays 1 and
            // stroke_polyline draws nothing.
            for (int32_t i = 1; i <= written; ++i) {
                const float dx = std::fabs(points[2 * i] - points[2 * kept - 2]);
                const float dy = std::fabs(points[2 * i + 1] - points[2 * kept - 1]);
                if (dx >= kSamePoint || dy >= kSamePoint) {
                    points[2 * kept] = points[2 * i];
                    points[2 * kept + 1] = points[2 * i + 1];
                    ++kept;
                }
            }
            const int32_t result = stroke_polyline(graphics, points, kept, closed, width, cap, colour, brightness);
            if (result != 0) {
                glueReportError(result, "draw_graphics_path", __LINE__);
            }
            // A non-zero result ends the walk, so later sub-paths are not drawn, while those
            // before it already have been.
            return result;
        });
    if (status != 0) {
        return status;
    }
    // Reached only on success. The fraction is cut off, and after a closing command the position
    // is the start of that sub-path.
    if (out_x != nullptr) {
        *out_x = static_cast<int32_t>(cursor.x);
    }
    if (out_y != nullptr) {
        *out_y = static_cast<int32_t>(cursor.y);
    }
    return 0;
}

int32_t get_graphics_path_bounds(PELUglueContext* glue, const uint8_t* path, int32_t width, int32_t* left, int32_t* top,
                                 int32_t* right, int32_t* bottom) {
    *left = *top = *right = *bottom = 0;
    PELUpathCursor cursor;
    if (!path_cursor_begin(&cursor, path)) {
        return 0;
    }
    // The first point seen seeds all four limits; starting them from 0 would pull the origin into
    // every box.
    bool any = false;
    float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    const int32_t status = prv_each_subpath(glue, &cursor, [&](float* points, int32_t written, int32_t closed) {
        (void)closed;
        for (int32_t i = 0; i <= written; ++i) {
            const float x = points[2 * i], y = points[2 * i + 1];
            if (!any) {
                min_x = max_x = x;
                min_y = max_y = y;
                any = true;
            }
            min_x = x < min_x ? x : min_x;
            max_x = x > max_x ? x : max_x;
            min_y = y < min_y ? y : min_y;
            max_y = y > max_y ? y : max_y;
        }
        return 0;
    });
    // The outputs were zeroed at the top, so a failure, like an invalid path or one without
    // points, leaves an all-zero rectangle.
    if (status != 0) {
        return status;
    }
    if (any) {
        // The line reaches half its width to each side: points from x = 10 to 20 with width 4 give
        // left 8 and right 22.
        const float half = width / 2.0f;
        *left = static_cast<int32_t>(min_x - half);
        *top = static_cast<int32_t>(min_y - half);
        *right = static_cast<int32_t>(max_x + half);
        *bottom = static_cast<int32_t>(max_y + half);
    }
    return 0;
}
