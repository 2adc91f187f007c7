// Tools of the depth look's oblique drawing: extents and back-to-front
// order of boxes, point-array rotations and projection, and two tools for
// items that are moved or whose text turns.
#include <cmath>
#include <cstdint>

#include "graph.h"
#include "vz_scale.h"

namespace {

constexpr REAL kDegreesToRadians = 0.002777777777777778 * 6.283185307179586;

bool AllEqual(const BoxSortRecord &r) { return r.nMinX == r.nMaxX && r.nMaxX == r.nMaxY && r.nMaxY == r.nMinY; }

struct Extents {
    INT16 minX, maxX, maxY, minY;
};

Extents FrontExtents(const BoxSortRecord &r) {
    Extents e{};
    GetExtents(r.pBox, r.pBox ? 4 : 0, &e.minX, &e.maxX, &e.maxY, &e.minY);
    return e;
}

// Each new coordinate pair from the old pair of the same point.
template <typename Turn>
void Rotate(Point3 *points, INT16 n, INT16 degrees, Turn turn) {
    if (!points) return;
    const REAL phi = degrees * kDegreesToRadians, c = std::cos(phi), s = std::sin(phi);
    for (INT16 i = 0; i < n; ++i) turn(points[i], c, s);
}

// Half away from zero, as positions are rounded elsewhere in the layout.
INT32 RoundAway(REAL v) {
    const REAL r = v >= 0 ? v + 0.5 : v - 0.5;
    if (!(std::fabs(r) < 2147483647.0)) return 0;
    return static_cast<INT32>(r);
}

}  // namespace

extern "C" {

void GetExtents(const Point3 *points, INT16 n, INT16 *minX, INT16 *maxX, INT16 *maxY, INT16 *minY) {
    INT16 lx = 32767, hx = -32768, hy = -32768, ly = 32767;
    for (INT16 i = 0; points && i < n; ++i) {
        if (points[i].x < lx) lx = points[i].x;
        if (points[i].x > hx) hx = points[i].x;
        if (points[i].y > hy) hy = points[i].y;
        if (points[i].y < ly) ly = points[i].y;
    }
    if (minX) *minX = lx;
    if (maxX) *maxX = hx;
    if (maxY) *maxY = hy;
    if (minY) *minY = ly;
}

INT16 BarConflictIM(const Graph *graph, const BoxSortRecord *a, const BoxSortRecord *b) {
    if (!graph || !a || !b || !a->pBox || !b->pBox) return 0;
    if (AllEqual(*a) || AllEqual(*b)) return 0;
    if (!(a->nMaxX >= b->nMinX && b->nMaxX >= a->nMinX && a->nMaxY >= b->nMinY && b->nMaxY >= a->nMinY)) return 0;
    const INT16 dx = graph->opt2D.nShearDX, dy = graph->opt2D.nShearDY;
    const Extents af = FrontExtents(*a), bf = FrontExtents(*b);
    const bool c1 = af.minX >= bf.maxX, c2 = bf.minX >= af.maxX;
    if (!c1 && !c2) return dy > 0 ? bf.maxY < af.maxY : af.maxY < bf.maxY;
    const bool c3 = af.minY >= bf.maxY, c4 = bf.minY >= af.maxY;
    if (!c3 && !c4) return dx > 0 ? bf.maxX < af.maxX : af.maxX < bf.maxX;
    if (c1 && c4) return dx > 0 && dy < 0;
    if (c2 && c4) return dx < 0 && dy < 0;
    if (c2 && c3) return dx < 0 && dy > 0;
    if (c1 && c3) return dx > 0 && dy > 0;
    return 0;
}

void CheckOrder(const Graph *graph, BoxSortRecord *records, INT16 n, INT16 k) {
    if (!graph || !records || k < 0 || k >= n) return;
    // Conflicts can form a cycle; n x n exchanges are more than any
    // consistent order needs.
    INT32 budget = static_cast<INT32>(n) * n;
    for (INT16 i = k; i < n;) {
        if (BarConflictIM(graph, &records[k], &records[i])) {
            if (budget-- <= 0) return;
            const BoxSortRecord t = records[k];
            records[k] = records[i];
            records[i] = t;
            i = k;
        } else {
            ++i;
        }
    }
}

void RotatePointArrayX(Point3 *points, INT16 n, INT16 degrees) {
    Rotate(points, n, degrees, [](Point3 &p, REAL c, REAL s) {
        const REAL y = p.y, z = p.z;
        p.y = vzlayout::TruncPos(y * c - z * s);
        p.z = vzlayout::TruncPos(z * c + y * s);
    });
}

void RotatePointArrayY(Point3 *points, INT16 n, INT16 degrees) {
    Rotate(points, n, degrees, [](Point3 &p, REAL c, REAL s) {
        const REAL x = p.x, z = p.z;
        p.x = vzlayout::TruncPos(x * c + z * s);
        p.z = vzlayout::TruncPos(z * c - x * s);
    });
}

void RotatePointArrayZ(Point3 *points, INT16 n, INT16 degrees) {
    Rotate(points, n, degrees, [](Point3 &p, REAL c, REAL s) {
        const REAL x = p.x, y = p.y;
        p.x = vzlayout::TruncPos(x * c - y * s);
        p.y = vzlayout::TruncPos(x * s + y * c);
    });
}

void ProjectPointArray(Point3 *points, INT16 n, INT16 a, INT16 b, INT16 c, INT16 d) {
    for (INT16 i = 0; points && i < n; ++i) {
        Point3 &p = points[i];
        // 64-bit so that no INT16 input overflows; the 32-bit results of
        // inputs in range are the same.
        const int64_t q = c - 3 * p.z / 2;
        if (q == 0) continue;  // the point lies at the eye
        const int64_t scale = c - d;
        p.x = static_cast<INT16>(a + 3 * (p.x - a) / 2 * scale / q);
        p.y = static_cast<INT16>(b + scale * (3 * (p.y - b) / 2) / q);
    }
}

void ScaleRect(const Rect32 *from, const Rect32 *to, Point32 *points) {
    if (!from || !to || !points) return;
    if (from->right == from->left || from->bottom == from->top) return;
    const REAL sx = (static_cast<REAL>(to->right) - to->left) / (static_cast<REAL>(from->right) - from->left);
    const REAL sy = (static_cast<REAL>(to->bottom) - to->top) / (static_cast<REAL>(from->bottom) - from->top);
    for (int i = 0; i < 2; ++i) {
        // The offsets are 16-bit values, as item coordinates are.
        const INT16 ox = static_cast<INT16>(static_cast<UINT16>(static_cast<int64_t>(points[i].x) - from->left));
        const INT16 oy = static_cast<INT16>(static_cast<UINT16>(static_cast<int64_t>(points[i].y) - from->top));
        points[i].x = static_cast<INT32>(static_cast<int64_t>(to->left) + RoundAway(ox * sx));
        points[i].y = static_cast<INT32>(static_cast<int64_t>(to->top) + RoundAway(oy * sy));
    }
}

// Code 478 only: a box turned from horizontal to vertical text, or back,
// keeps its left and top and exchanges its width and height.
INT16 CheckSwapBox(INT16 code, const INT16 *value, const FontInst *font, Box16 *box) {
    if (code != 478 || !value || !font || !box) return 0;
    const INT16 v = *value, o = font->nOrient;
    const bool toVertical = (v == 1 || v == 2 || v == 4) && (o == 0 || o == 16);
    const bool toHorizontal = (v == 0 || v == 3) && (o == 2 || o == 8 || o == 32);
    if (!toVertical && !toHorizontal) return 0;
    const INT32 width = box->right - box->left, height = box->top - box->bottom;
    box->right = static_cast<INT16>(box->left + height);
    box->bottom = static_cast<INT16>(box->top - width);
    return 1;
}

}  // extern "C"
