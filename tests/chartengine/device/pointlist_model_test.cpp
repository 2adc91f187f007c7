// Seeded model test of point lists: appends across growth steps and clones
// against a std::vector of points with bounds recomputed from scratch.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "drawenv.h"

namespace {

// Runs the same random operations on a point list and on a plain vector, and compares the two
// after each step. A step is a clone about once in twenty, otherwise an append; ExpectSame then
// checks count, byte size, bounds and the points themselves. A clone replaces the handle but
// leaves the vector as it was, so the copy must hold the same points.
struct Model {
    std::vector<Point32> points;

    Rect32 Bounds() const {
        if (points.empty()) return {};
        // Starting at the first point rather than at zero keeps the origin out of the bounds; top
        // is the larger y, since y runs upward.
        Rect32 b{points[0].x, points[0].y, points[0].x, points[0].y};
        for (const Point32 &p : points) {
            b.left = std::min(b.left, p.x);
            b.right = std::max(b.right, p.x);
            b.top = std::max(b.top, p.y);
            b.bottom = std::min(b.bottom, p.y);
        }
        return b;
    }
};

void ExpectSame(PolyHandle h, const Model &m) {
    const INT16 n = GetPolyPointCount(h);
    ASSERT_EQ(n, static_cast<INT16>(m.points.size()));
    // A 20-byte head and 8 bytes per point: three points make 44. The block itself may be larger.
    EXPECT_EQ(h->nByteSize, 20 + 8 * n);
    EXPECT_GE(SizeOfPtr(h), h->nByteSize);
    Rect32 b{};
    GetPolyBounds(h, &b);
    if (n > 0) {
        const Rect32 want = m.Bounds();
        EXPECT_EQ(b.left, want.left);
        EXPECT_EQ(b.top, want.top);
        EXPECT_EQ(b.right, want.right);
        EXPECT_EQ(b.bottom, want.bottom);
    }
    // Goes one index past either end; there the call must return 0 and overwrite the preset zeros
    // with -1.
    for (INT16 i = -1; i <= n; ++i) {
        INT16 x = 0, y = 0;
        const INT16 ok = GetPolyPoint(&h, i, &x, &y);
        if (i < 0 || i >= n) {
            EXPECT_EQ(ok, 0);
            EXPECT_EQ(x, -1);
            EXPECT_EQ(y, -1);
        } else {
            ASSERT_EQ(ok, 1);
            EXPECT_EQ(x, m.points[i].x);
            EXPECT_EQ(y, m.points[i].y);
        }
    }
}

TEST(PointListModel, RandomAppendsAndClonesMatchAVector) {
    for (uint32_t seed : {1u, 42u, 20261214u}) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> op(0, 19), expected(-3, 40), edge(0, 3);
        std::uniform_int_distribution<int32_t> coord(-32768, 32767);
        for (int list = 0; list < 12; ++list) {
            // The expected count runs from -3 to 40, and even a negative or zero one must yield
            // room for five points, 60 bytes.
            PolyHandle h = AllocPolyHandle(static_cast<INT16>(expected(rng)));
            ASSERT_NE(h, nullptr);
            EXPECT_GE(SizeOfPtr(h), 20 + 8 * 5);
            Model m;
            for (int step = 0; step < 250; ++step) {
                SCOPED_TRACE(::testing::Message() << "seed " << seed << " list " << list << " step " << step);
                if (op(rng) == 0) {
                    PolyHandle original = h;
                    ASSERT_EQ(ClonePolyHandle(&h), 1);
                    ASSERT_NE(h, original);
                    // Freed before the next comparison, so the clone has to stand on its own
                    // storage.
                    FreePolyHandle(original);
                } else {
                    const INT16 extremes[] = {-32768, 32767, 0, -1};
                    const INT16 x = edge(rng) == 0 ? extremes[edge(rng)] : static_cast<INT16>(coord(rng));
                    const INT16 y = edge(rng) == 0 ? extremes[edge(rng)] : static_cast<INT16>(coord(rng));
                    const INT32 before = SizeOfPtr(h);
                    // Taken before the append: five points use 60 bytes and a sixth needs 68, so a
                    // block of 60 or 64 bytes then counts as full.
                    const bool full = before < h->nByteSize + 8;
                    ASSERT_EQ(AddPolyPoint(&h, x, y, 0), 1);
                    // A full block asks for 128 bytes more; the allocator
                    // may round the request up to its 8-byte granularity.
                    if (full) {
                        EXPECT_GE(SizeOfPtr(h), before + 128);
                        EXPECT_LE(SizeOfPtr(h), before + 128 + 8);
                    } else {
                        EXPECT_EQ(SizeOfPtr(h), before);
                    }
                    m.points.push_back({x, y});
                }
                ExpectSame(h, m);
            }
            FreePolyHandle(h);
        }
    }
}

}  // namespace
