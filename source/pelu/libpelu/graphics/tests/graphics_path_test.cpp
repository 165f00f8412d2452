// Path buffers: building, flattening, measuring and stroking.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "source/pelu/libpelu/graphics/graphics_path.h"
#include "source/pelu/libpelu/graphics/graphics_select.h"
#include "source/pelu/libpelu/graphics/graphics_shapes.h"
#include "source/pelu/libpelu/graphics/tests/graphics_test_env.h"

namespace {

// A path buffer built with the builders.
class tPath {
public:
    // The byte vector is constructed before this body runs, so the buffer has its full size when
    // its header is set up.
    tPath() { path_init_d_buffer(bytes_.data(), bytes_.size()); }
    // Builders return the object itself for chaining. A chain on a temporary must be copied into a
    // variable, as the tests do, because the temporary dies at the end of the statement.
    tPath& Move(float x, float y) { return Check(path_move_to(bytes_.data(), bytes_.size(), x, y)); }
    tPath& Line(float x, float y) { return Check(path_line_to(bytes_.data(), bytes_.size(), x, y)); }
    tPath& Cubic(float x1, float y1, float x2, float y2, float x, float y) {
        return Check(path_cubic_to(bytes_.data(), bytes_.size(), x1, y1, x2, y2, x, y));
    }
    tPath& Quadratic(float x1, float y1, float x, float y) {
        return Check(path_quadratic_to(bytes_.data(), bytes_.size(), x1, y1, x, y));
    }
    // Takes radii, angle, flags and end point in that order, while path_arc_to wants the two flags
    // first.
    tPath& Arc(float rx, float ry, float angle, int large, int sweep, float x, float y) {
        return Check(path_arc_to(bytes_.data(), bytes_.size(), large, sweep, rx, ry, angle, x, y));
    }
    tPath& Close() { return Check(path_close(bytes_.data(), bytes_.size())); }
    // Appends a command by its numeric code, for those without a builder above. Each argument
    // becomes two bytes, low byte first, so -3 turns into FD FF. No count is passed on, so args
    // must hold as many values as the code takes.
    tPath& Raw(int code, std::vector<int16_t> args) {
        std::vector<uint8_t> b;
        for (int16_t v : args) {
            b.push_back(static_cast<uint8_t>(v & 0xFF));
            b.push_back(static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF));
        }
        return Check(path_add_command(bytes_.data(), bytes_.size(), code, b.data()));
    }
    const uint8_t* data() const { return bytes_.data(); }
    uint8_t* data() { return bytes_.data(); }

private:
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; a refused
    // command is reported and the chain goes on.
    tPath& Check(int32_t status) {
        EXPECT_EQ(status, 0);
        return *this;
    }
    std::vector<uint8_t> bytes_ = std::vector<uint8_t>(512);
};

// The point counts of every sub-path.
std::vector<int32_t> prv_counts(const tPath& path) {
    std::vector<int32_t> counts;
    PELUpathCursor cursor;
    // A path the cursor rejects gives an empty list, which differs from any expected list with
    // entries.
    if (!path_cursor_begin(&cursor, path.data())) {
        return counts;
    }
    // Counting leaves the cursor where it is. Flattening into a null buffer is what moves it on to
    // the next sub-path, so without that call the loop would not end.
    while (!path_cursor_done(&cursor)) {
        int32_t closed = 0;
        counts.push_back(count_path_points(&cursor, &closed));
        flatten_path(&cursor, nullptr, 0);
    }
    return counts;
}

std::vector<float> prv_flatten_first(const tPath& path, int32_t* closed) {
    PELUpathCursor cursor;
    EXPECT_TRUE(path_cursor_begin(&cursor, path.data()));
    const int32_t count = count_path_points(&cursor, closed);
    // The count leaves out the starting point, hence one extra pair of floats: a single line has
    // count 1 and needs 4 floats.
    std::vector<float> points(2 * (static_cast<size_t>(count) + 1));
    flatten_path(&cursor, points.data(), count);
    return points;
}

// Vertex callback for stroke_polyline_points: user is the float vector that receives x and y in
// turn.
void prv_collect(float x, float y, void* user) {
    auto* out = static_cast<std::vector<float>*>(user);
    out->push_back(x);
    out->push_back(y);
}

}  // namespace

TEST(GraphicsPath, BuildersWriteCommandsAndRefuseWhenFull) {
    // Sixteen bytes hold the 2-byte header and one move of 5 bytes, leaving 9. A cubic needs 1 + 6
    // * 2 = 13 and an arc 1 + 7 * 2 = 15, so both must be refused.
    uint8_t buffer[16] = {};
    ASSERT_EQ(path_init_d_buffer(buffer, sizeof(buffer)), 0);
    EXPECT_EQ(path_move_to(buffer, sizeof(buffer), 10.9f, -3.7f), 0);
    // The header counts the bytes after itself: 1 for the code and 4 for the arguments. Fractions
    // are cut towards zero, so 10.9 is stored as 10 and -3.7 as -3.
    const uint8_t move[] = {5, 0, 3, 10, 0, 0xFD, 0xFF};
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 7), std::vector<uint8_t>(move, move + 7));
    EXPECT_EQ(path_d_buffer_size(buffer), 7);
    EXPECT_EQ(path_arc_to(buffer, sizeof(buffer), 5, 0, 1, 2, 3, 4, 5), PELU_ERR_NO_MEMORY);
    const std::string out = CapturedStdout([&] {
        EXPECT_EQ(path_cubic_to(buffer, sizeof(buffer), 1, 2, 3, 4, 5, 6), PELU_ERR_NO_MEMORY);
        // One byte cannot hold the 2-byte header; the refusal must leave the existing header
        // alone, as the size check below shows.
        EXPECT_EQ(path_init_d_buffer(buffer, 1), PELU_ERR_NO_MEMORY);
    });
    EXPECT_EQ(path_d_buffer_size(buffer), 7);  // unchanged
    EXPECT_NE(out.find("[path_add_command:"), std::string::npos);
    EXPECT_NE(out.find("[path_init_d_buffer:"), std::string::npos);

    uint8_t arc[32] = {};
    path_init_d_buffer(arc, sizeof(arc));
    ASSERT_EQ(path_arc_to(arc, sizeof(arc), 5, 0, 30, 20, 45, 60, 0), 0);
    // The arguments are stored as radii, angle, large, sweep, end point, unlike the order of the
    // call. The large flag went in as 5 and is stored as 1.
    const uint8_t expected[] = {15, 0, 18, 30, 0, 20, 0, 45, 0, 1, 0, 0, 0, 60, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(arc, arc + 17), std::vector<uint8_t>(expected, expected + 17));
    EXPECT_EQ(path_command_arg_count(18), 7);
    EXPECT_EQ(path_command_arg_count(25), 0);
    // The parameter is a number of arguments, not a command code: 1 + 7 * 2 = 15 bytes.
    EXPECT_EQ(path_command_size(7), 15);
}

TEST(GraphicsPath, CurvesAndArcsFlattenByTheirLength) {
    struct tCase {
        const char* what;
        tPath path;
        std::vector<int32_t> counts;
    };
    std::vector<tCase> cases;
    // Control polygon 30 + 40 + 25 = 95 long.
    cases.push_back({"cubic", tPath().Move(0, 0).Cubic(30, 0, 30, 40, 55, 40), {10}});
    // The control polygon is 30 + 40 = 70 long and gives 7 points; with 95 giving 10, that is one
    // point for every 10 units, rounded up.
    cases.push_back({"quadratic", tPath().Move(0, 0).Quadratic(30, 0, 30, 40), {7}});
    // A half turn of radius 30: ceil(30 pi / 3).
    cases.push_back({"half turn", tPath().Move(0, 0).Arc(30, 30, 0, 0, 1, 60, 0), {32}});
    // The end on the start: the whole ellipse.
    cases.push_back({"full ellipse", tPath().Move(10, 10).Arc(30, 30, 0, 0, 1, 10, 10), {63}});
    // No radius: no points for the arc, the next segment starts at its end.
    cases.push_back({"no radius", tPath().Move(0, 0).Arc(0, 30, 0, 0, 1, 60, 0).Line(60, 50), {1}});
    // Close adds nothing to the count of its sub-path, and the line after it opens a second
    // sub-path without a move.
    cases.push_back({"two sub-paths", tPath().Move(0, 0).Line(10, 0).Line(10, 10).Close().Line(5, 5), {2, 1}});
    cases.push_back({"moves", tPath().Move(10, 10).Move(50, 50).Line(60, 60), {1}});
    for (const tCase& c : cases) {
        EXPECT_EQ(prv_counts(c.path), c.counts) << c.what;
    }
}

TEST(GraphicsPath, FlattenedPointsFollowTheCommands) {
    int32_t closed = 0;
    // Only the last of several moves in a row counts: (10, 10) leaves no point behind.
    std::vector<float> p = prv_flatten_first(tPath().Move(10, 10).Move(50, 50).Line(60, 60), &closed);
    EXPECT_EQ(p, (std::vector<float>{50, 50, 60, 60}));
    EXPECT_EQ(closed, 0);

    // Relative commands add to the current point: h 5, v -3, l 1 1 (codes 6, 8, 4).
    p = prv_flatten_first(tPath().Move(1, 2).Raw(6, {5}).Raw(8, {-3}).Raw(4, {1, 1}).Close(), &closed);
    // Traced from (1, 2): h 5 gives (6, 2), v -3 gives (6, -1), l 1 1 gives (7, 0). Close sets the
    // flag and does not repeat the first point.
    EXPECT_EQ(p, (std::vector<float>{1, 2, 6, 2, 6, -1, 7, 0}));
    EXPECT_EQ(closed, 1);

    // The half turn from (0, 0) to (60, 0) with sweep 1 runs clockwise on the
    // y-down display: over the top, through (30, -30).
    p = prv_flatten_first(tPath().Move(0, 0).Arc(30, 30, 0, 0, 1, 60, 0), &closed);
    // 32 steps plus the start make 33 points. This must be an ASSERT, since the checks below index
    // up to the last of them.
    ASSERT_EQ(p.size(), 2u * 33);
    // Point 16 of 32 is the middle of the arc. There the curve runs nearly level, about 2.9 in x
    // per step, so x gets a wider tolerance than y.
    EXPECT_NEAR(p[2 * 16], 30.0f, 1.5f);
    EXPECT_NEAR(p[2 * 16 + 1], -30.0f, 0.5f);
    EXPECT_FLOAT_EQ(p[2 * 32], 60.0f);
    EXPECT_FLOAT_EQ(p[2 * 32 + 1], 0.0f);

    // A smooth cubic reflects the previous control point.
    p = prv_flatten_first(tPath().Move(0, 0).Cubic(0, 20, 20, 20, 20, 0).Raw(12, {40, 0, 40, 0}), &closed);
    // The control point (20, 20) mirrored in the joint (20, 0) is (20, -20), which pulls the
    // second curve to about y = -8.9. Without the reflection that curve would stay at y = 0.
    // "Below" means less than zero, which is up on the display.
    bool below = false;
    for (size_t i = 0; i + 1 < p.size(); i += 2) {
        below = below || (p[i] > 25 && p[i + 1] < -5);
    }
    EXPECT_TRUE(below);
}

TEST(GraphicsPath, InvalidPathDrawsAndMeasuresNothing) {
    // The header reads 0x8000, which is negative as a signed 16-bit number; the size then covers
    // the two header bytes alone.
    uint8_t invalid[4] = {0x00, 0x80, 3, 0};
    EXPECT_EQ(path_d_buffer_size(invalid), 2);
    // Starting from 1 proves that the call writes the zeros itself. It returns 0 even so, and the
    // null context shows that none is needed for such a path.
    int32_t l = 1, t = 1, r = 1, b = 1;
    EXPECT_EQ(get_graphics_path_bounds(nullptr, invalid, 4, &l, &t, &r, &b), 0);
    EXPECT_EQ(std::vector<int32_t>({l, t, r, b}), std::vector<int32_t>({0, 0, 0, 0}));
    PELUpathCursor cursor;
    EXPECT_FALSE(path_cursor_begin(&cursor, invalid));
}

TEST(GraphicsPath, StrokeVertexCountsAndMiterTips) {
    EXPECT_EQ(get_stroke_vertex_count(2, 0, 10, PELU_CAP_BUTT), 4);
    EXPECT_EQ(get_stroke_vertex_count(2, 0, 10, PELU_CAP_ROUND), 4 + 4 * 4);  // ceil(10 pi / 8) = 4 pairs an end
    // A closed outline has no ends, so the round cap adds nothing: 4 corners and the repeated
    // first one make 5 pairs.
    EXPECT_EQ(get_stroke_vertex_count(4, 1, 10, PELU_CAP_ROUND), 10);

    const float square[8] = {10, 10, 50, 10, 50, 50, 10, 50};
    std::vector<float> v;
    stroke_polyline_points(square, 4, 1, prv_collect, &v, 4, PELU_CAP_BUTT);
    ASSERT_EQ(v.size(), 2u * 10);
    // Each edge moves out by half the width, 2, so at a right angle the miter tip lies 2 * sqrt(2)
    // from the corner.
    const float diagonal = 2.0f * std::sqrt(2.0f);
    for (int corner = 0; corner < 4; ++corner) {
        for (int side = 0; side < 2; ++side) {
            // Every corner emits two vertices of two floats, so its pair starts at index 4 *
            // corner.
            const float dx = v[4 * corner + 2 * side] - square[2 * corner];
            const float dy = v[4 * corner + 2 * side + 1] - square[2 * corner + 1];
            EXPECT_NEAR(std::hypot(dx, dy), diagonal, 1e-4f) << corner;
            EXPECT_NEAR(std::fabs(dx), std::fabs(dy), 1e-4f) << corner;  // along the diagonal
        }
    }
    // The strip closes on its first pair.
    EXPECT_EQ(v[16], v[0]);
    EXPECT_EQ(v[19], v[3]);
}

TEST_F(GraphicsTest, StrokedPathsHaveTheirWidthAndCaps) {
    ClearDisplay();
    tPath butt = tPath().Move(20, 100).Line(120, 100);
    tPath round = tPath().Move(20, 200).Line(120, 200);
    int32_t x = 0, y = 0;
    EXPECT_EQ(draw_graphics_path(g_, butt.data(), 10, PELU_CAP_BUTT, kRed, kOne, &x, &y), 0);
    // The call hands back the end point of the path.
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 100);
    EXPECT_EQ(draw_graphics_path(g_, round.data(), 10, PELU_CAP_ROUND, kGreen, kOne, &x, &y), 0);
    // A closed square: the strip must face the viewer all the way round.
    tPath square = tPath().Move(200, 50).Line(300, 50).Line(300, 150).Line(200, 150).Close();
    EXPECT_EQ(draw_graphics_path(g_, square.data(), 6, PELU_CAP_BUTT, kBlue, kOne, &x, &y), 0);
    const tDisplayImage image = Snapshot();
    EXPECT_EQ(image.At(70, 99), kRgbRed);
    EXPECT_EQ(image.At(70, 96), kRgbRed);
    // A width of 10 around y = 100 covers 95 to 105, so 106 lies just outside.
    EXPECT_EQ(image.At(70, 106), kRgbBackground);
    EXPECT_EQ(image.At(17, 100), kRgbBackground);
    EXPECT_EQ(image.At(70, 200), kRgbGreen);
    // The cap has a radius of 5 and reaches from x = 20 back to x = 15.
    EXPECT_EQ(image.At(16, 199), kRgbGreen);  // the half disc past the start
    EXPECT_EQ(image.At(13, 199), kRgbBackground);
    EXPECT_EQ(image.At(250, 50), kRgbBlue);
    EXPECT_EQ(image.At(300, 100), kRgbBlue);
    EXPECT_EQ(image.At(302, 52), kRgbBlue);  // inside the miter
    EXPECT_EQ(image.At(250, 100), kRgbBackground);

    int32_t l = 0, t = 0, r = 0, b = 0;
    EXPECT_EQ(get_graphics_path_bounds(ctx_, square.data(), 6, &l, &t, &r, &b), 0);
    // The square spans 200 to 300 and 50 to 150, and grows by half the width, 3, on each side.
    EXPECT_EQ(std::vector<int32_t>({l, t, r, b}), std::vector<int32_t>({197, 47, 303, 153}));
}

TEST_F(GraphicsTest, HugeArcDrawsInSeveralStripsWithinItsPoints) {
    // Radius 32767 all the way round: more points than a 16-bit count holds.
    tPath path = tPath().Move(0, 0).Arc(32767, 32767, 0, 0, 1, 0, 0);
    const std::vector<int32_t> counts = prv_counts(path);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0], static_cast<int32_t>(std::ceil(32767 * 2 * M_PI / 3)));
    EXPECT_GT(counts[0], 65535);
    GlCallCounter draws(GlCallCounter::kDrawElements);
    // Non-zero start values show that the end point, here (0, 0), is really written.
    int32_t x = 1, y = 1;
    EXPECT_EQ(draw_graphics_path(g_, path.data(), 2, PELU_CAP_BUTT, kRed, kOne, &x, &y), 0);
    // Two full strips hold 131072 vertices, fewer than the 137256 needed, so at least a third draw
    // call must follow.
    EXPECT_GE(draws.count(), 3);  // 2 x 68628 vertices in strips of at most 65536
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(GraphicsTest, SelectionNeverStrokesPaths) {
    tPath path = tPath().Move(20, 100).Line(120, 100);
    GlCallCounter draws(GlCallCounter::kDrawElements);
    // The point lies on the line itself, so a miss cannot be the reason that nothing is drawn.
    begin_graphics_selection(g_, 50, 100);
    int32_t x = 7, y = 7;
    EXPECT_EQ(draw_graphics_path(g_, path.data(), 10, PELU_CAP_BUTT, kRed, kOne, &x, &y), 0);
    end_graphics_selection(g_);
    EXPECT_EQ(draws.count(), 0);
    // The value set before the call survives: during selection the call reports success without
    // writing the end point.
    EXPECT_EQ(x, 7);
}
